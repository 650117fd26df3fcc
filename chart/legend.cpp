/*
 * Lays out and draws a chart's legend and answers which item lies under a point. A drawing pass
 * resolves the style, counts the items, measures their texts, fits rows and columns, places the
 * frame and draws title and items, then takes the room used off the chart rectangle. The row and
 * column counts, the last item shown, the column stride and the bounds stay in the legend after
 * the pass, and hit testing reads them, so it answers for the last drawing. Item records hold the
 * drawn texts and positions; once a text is changed by hand they are kept and drawn in place of
 * the computed ones.
 */
#include "chart/legend.h"

#include <algorithm>
#include <cmath>

#include "chart/chart.h"
#include "chart/chart_messages.h"
#include "chart/series.h"
#include "chart/series_function.h"
#include "chart/tagged_text.h"

namespace {
// Parts the two columns within one item text; SplitItemText cuts at it.
constexpr char ColumnSeparator = '\x06';
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int NearestInt(double V) { return int(std::nearbyint(V)); }
}  // namespace

void InvalidateLegendChart(TCustomChart* Chart) {
  if (Chart) Chart->Invalidate();
}

// ---- symbol ----

TChartLegendGradient::TChartLegendGradient(TNotifyEvent OnChange) : TPlotGradient(nullptr) {
  SetDirection(gdRightLeft);
  SetEndColor(clWhite);
  SetStartColor(TColor(0xC0C0C0));
  // Installed last, and the base gets no handler, so that the defaults set above notify nobody
  // while the owner is still being built.
  FOnChange = std::move(OnChange);
}

TLegendSymbol::TLegendSymbol(TCustomChart* Chart)
    : FChart(Chart), Gradient([this](TObject*) { Changed(); }), Shadow([this](TObject*) { Changed(); }) {
  Pen.OnChange = [this](TObject*) { Changed(); };
  Shadow.SetShadowDefaults(TColor(0xC0C0C0), 3);
}

void TLegendSymbol::Changed() {
  // Not while the chart draws (the symbol's gradient takes each item's colour then).
  if (!FChart || !FChart->AutoRepaint) return;
  FChart->Invalidate();
  FChart->Update();
}

void TLegendSymbol::Assign(TPersistent* Source) {
  // The chart and the item height source are not copied: they tie the symbol to its own legend.
  auto* s = dynamic_cast<TLegendSymbol*>(Source);
  if (!s) return TPersistent::Assign(Source);
  Continuous = s->Continuous;
  Gradient.Assign(&s->Gradient);
  Pen.Assign(&s->Pen);
  Position = s->Position;
  Shadow.Assign(&s->Shadow);
  Squared = s->Squared;
  Width = s->Width;
  WidthUnits = s->WidthUnits;
  Visible = s->Visible;
}

int TLegendSymbol::PixelWidth(int Reference) const {
  if (!Visible) return 0;
  // A squared symbol follows the row height, which depends on the font selected in the canvas, so
  // the legend's font must be in force when this is called.
  if (Squared) return (ItemHeightSource ? ItemHeightSource() : 0) - 5;
  if (WidthUnits == lcsPixels) return Width;
  // The width is a percentage of the reference, the text width: 20 percent of 84 is 16.8 and gives
  // 17 pixels.
  return NearestInt(Width * Reference * 0.01);
}

void TLegendSymbol::DrawSymbolRect(TColor Colour, TRect R) {
  TPlotCanvas* c = FChart->Canvas3D();
  if (Shadow.Visible() && Shadow.OffsetSize() != 0) Shadow.DrawShadow(*c, R);
  if (!DefaultPen) c->ApplyPen(Pen, Pen.Color());
  bool clearBrush = false;
  if (Gradient.Visible()) {
    // The setter fires the change handler; Changed ignores it while the chart's AutoRepaint is
    // off, otherwise drawing would ask for another drawing.
    Gradient.SetEndColor(Colour);
    Gradient.DrawGradient(*c, R, 0);
    clearBrush = true;
  }
  // After a gradient the brush is clear, so the rectangle below adds just the outline and does not
  // paint over the fill.
  c->ApplyBrushColor(Colour, clearBrush);
  // The pen in force: the symbol's own, or the one the series selected.
  const bool clearPen = DefaultPen ? c->CurrentPen().Kind == 3 : !Pen.Visible() || Pen.Style() == psClear;
  if (clearPen) {
    // With neither fill nor outline left to draw, the gradient alone is the symbol.
    if (clearBrush) return;
    // without an outline the fill reaches the rectangle's right and bottom edges
    R.Right += 1;
    R.Bottom += 1;
  }
  c->DrawRectangle(R);
}

// ---- items ----

TLegendItem& TLegendItems::Item(int i) {
  // Slots are indexed by item number, not by place on screen, and are filled on demand. A legend
  // that starts at item 20 leaves the slots below 20 null.
  if (i >= int(FItems.size())) FItems.resize(size_t(i) + 1);
  if (!FItems[size_t(i)]) {
    FItems[size_t(i)] = std::make_unique<TLegendItem>();
    FItems[size_t(i)]->Owner = this;
  }
  return *FItems[size_t(i)];
}

void TLegendItems::Clear() {
  FreeAll();
  if (FChart) FChart->Invalidate();
}

void TLegendItems::ItemChanged() {
  // From here on DrawLegend keeps the records between passes, and DrawItem takes texts, positions
  // and symbol rectangles from them.
  Customised = true;
  if (FChart) FChart->Invalidate();
}

void TLegendItem::SetText(const std::string& Value) {
  if (Value == Text) return;
  Text = Value;
  if (Owner) Owner->ItemChanged();
}

void TLegendItem::SetText2(const std::string& Value) {
  if (Value == Text2) return;
  Text2 = Value;
  if (Owner) Owner->ItemChanged();
}

// ---- title ----

TLegendTitle::TLegendTitle(TCustomPlotPanel* Chart) : TPlotShape(Chart) {
  Transparent = true;
  Font.SetStyle(TFontStyles{fsBold});
  Shadow.SetShadowDefaults(TColor(0xC0C0C0), 2);
  Text.OnChange = [this](TObject*) { Repaint(); };
}

void TLegendTitle::Assign(TPersistent* Source) {
  // Copies just what a title adds; the base class handles the shared settings and any source that
  // is not a title.
  if (auto* t = dynamic_cast<TLegendTitle*>(Source)) {
    Text.Assign(&t->Text);
    TextAlignment = t->TextAlignment;
  }
  TPlotShape::Assign(Source);
}

// A title whose lines are all empty counts as hidden, so it takes no room in the legend.
bool TLegendTitle::Shown() const {
  if (!Visible()) return false;
  for (int i = 0; i < Text.Count(); ++i)
    if (!Text[i].empty()) return true;
  return false;
}

int TLegendTitle::MeasureHeight(TPlotCanvas* C) {
  // Leaves the title's font selected; the caller has to select the legend's font again before
  // measuring items.
  C->ApplyFont(Font);
  int h = Text.Count() * C->FontHeight();
  if (!Transparent) {
    h += 2;
    if (Pen.Visible()) h += 2 * Pen.Width();
  }
  // The height is kept through Bounds, where ItemsTop and PlaceInLegend read it back. Bounds.Top
  // must therefore be set before this call.
  Bounds.Bottom = Bounds.Top + h - 1;
  return h;
}

int TLegendTitle::BlockWidth(TPlotCanvas* C) {
  C->ApplyFont(Font);
  int w = 0;
  for (int i = 0; i < Text.Count(); ++i) w = std::max(w, C->MeasureTextWidth(Text[i]));
  // The width of one W is the side margin, half on each side; DrawLines insets the text by the
  // same half.
  w += C->MeasureTextWidth("W");
  if (!Transparent) {
    if (Pen.Visible()) w += 2 * Pen.Width();
    if (Shadow.Visible()) w += Shadow.HorizSize();
  }
  return w;
}

void TLegendTitle::PlaceInLegend(const TRect& R) {
  // Read before Bounds is overwritten, since the measured height is stored nowhere else.
  const int h = BoundsHeight();
  Bounds = TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Top + 2 + h);
  if (!Transparent && Shadow.Visible()) {
    if (Shadow.HorizSize() > 0) Bounds.Right -= Shadow.HorizSize();
    // The size is negative here, so subtracting it moves the left edge right and keeps a shadow
    // that falls to the left inside the legend. The top edge works likewise.
    if (Shadow.HorizSize() < 0) Bounds.Left -= Shadow.HorizSize();
    if (Shadow.VertSize() < 0) Bounds.Top -= Shadow.VertSize();
  }
}

void TLegendTitle::DrawLines(TPlotCanvas* C) {
  C->ApplyFont(Font);
  C->SetTextAlignment(TA_LEFT | TA_TOP);
  const int h = C->FontHeight();
  C->SetBackgroundMode(TRANSPARENT);
  const int w = C->MeasureTextWidth("W");
  const bool tagged = TextFormat == ttfHtml;
  // Left-aligned tagged lines need no width of their own, so they are joined and drawn in one
  // call; other alignments have to place each line separately.
  if (tagged && TextAlignment == TAlignment::taLeftJustify) {
    std::string all;
    for (int i = 0; i < Text.Count(); ++i) all += (i ? "\r\n" : "") + Text[i];
    DrawTaggedText(*C, Font, Bounds.Left + w / 2, Bounds.Top + 1, all);
    return;
  }
  for (int i = 0; i < Text.Count(); ++i) {
    // a tagged line is placed by the width its runs take
    int lw = 0;
    if (tagged) {
      lw = MeasureTaggedText(*C, Font, Text[i]).cx;
      // Measuring tagged text leaves another font selected.
      C->ApplyFont(Font);
    } else {
      lw = C->MeasureTextWidth(Text[i]);
    }
    int x;
    if (TextAlignment == TAlignment::taLeftJustify)
      x = Bounds.Left + w / 2;
    else if (TextAlignment == TAlignment::taRightJustify)
      x = Bounds.Right - lw - w / 2;
    else
      x = (Bounds.Left + Bounds.Right) / 2 - lw / 2;
    const int y = Bounds.Top + 1 + h * i;
    if (tagged) {
      DrawTaggedText(*C, Font, x, y, Text[i]);
      C->ApplyFont(Font);
    } else {
      C->DrawTextAt(x, y, Text[i]);
    }
  }
}

// ---- legend: settings and items ----

TChartLegend::TChartLegend(TCustomChart* Chart)
    : TPlotCustomShapePosition(Chart), FChart(Chart), Symbol(Chart), Title(Chart) {
  DividingLines.OnChange = [this](TObject* s) {
    if (FChart) FChart->ChildChanged(s);
  };
  // A squared symbol needs the row height, which the legend alone can work out from its font,
  // spacing and check boxes.
  Symbol.ItemHeightSource = [this] { return ItemHeight(); };
}

std::unique_ptr<TPlotGradient> TChartLegend::CreateGradient() {
  return std::make_unique<TChartLegendGradient>([this](TObject*) { FChart->Invalidate(); });
}

void TChartLegend::Assign(TPersistent* Source) {
  // The fields behind setters are copied directly, so no range check or style resolution runs
  // here; the next drawing pass resolves the style.
  if (auto* l = dynamic_cast<TChartLegend*>(Source)) {
    Alignment = l->Alignment;
    CheckBoxes = l->CheckBoxes;
    FCheckBoxesStyle = l->FCheckBoxesStyle;
    CurrentPage = l->CurrentPage;
    DividingLines.Assign(&l->DividingLines);
    FFirstValue = l->FFirstValue;
    FontSeriesColor = l->FontSeriesColor;
    HorizMargin = l->HorizMargin;
    Inverted = l->Inverted;
    LeftPercent = l->LeftPercent;
    FLegendStyle = l->FLegendStyle;
    MaxNumRows = l->MaxNumRows;
    PositionUnits = l->PositionUnits;
    ResizeChart = l->ResizeChart;
    Symbol.Assign(&l->Symbol);
    TextStyle = l->TextStyle;
    Title.Assign(&l->Title);
    TopPos = l->TopPos;
    TopPercent = l->TopPercent;
    VertMargin = l->VertMargin;
    VertSpacing = l->VertSpacing;
  }
  TPlotCustomShapePosition::Assign(Source);
}

void TChartLegend::SetFirstValue(int Value) {
  // A negative first value is refused before anything is stored, as item numbers are counted from
  // it and later used as indices.
  if (Value < 0) throw LegendException(chartmsg::LegendFirstValue);
  FChart->Store(FFirstValue, Value);
}

void TChartLegend::SetLegendStyle(TLegendStyle Value) {
  if (FLegendStyle == Value) return;
  FLegendStyle = Value;
  ResolveStyle();
  FChart->Invalidate();
}

void TChartLegend::SetCheckBoxesStyle(TCheckBoxesStyle Value) {
  if (FCheckBoxesStyle == Value) return;
  FCheckBoxesStyle = Value;
  // Radio style allows one active series, so the first active one shown in the legend stays and
  // the others shown there are switched off. With A, C and D active, C and D go off.
  if (Value == cbsRadio) {
    bool first = true;
    for (TChartSeries* s : FChart->SeriesList())
      if (s->Active() && s->ShowInLegend) {
        if (!first) s->SetActive(false);
        first = false;
      }
  }
  FChart->Invalidate();
}

bool TChartLegend::ShouldDraw() const {
  // With check boxes the legend is drawn even when no series is active, otherwise there would be
  // no box left to switch one on again. A values legend has no such boxes to offer and needs an
  // active series.
  return Visible() && ((CheckBoxes && ResolvedStyle != lsValues) || FChart->NumActiveSeries() > 0);
}

void TChartLegend::ResolveStyle() {
  if (FLegendStyle != lsAuto)
    ResolvedStyle = FLegendStyle;
  else
    ResolvedStyle = CheckBoxes || FChart->NumActiveSeries() > 1 ? lsSeries : lsValues;
}

TChartSeries* TChartLegend::ValuesSeries() const {
  TChartSeries* first = FChart->FirstActiveSeries();
  // The first active series is preferred; if it is kept out of the legend, the next active one
  // that is shown takes its place. Without any, the hidden one or null is returned, and CountItems
  // then gives 0.
  if (first && first->ShowInLegend) return first;
  for (TChartSeries* s : FChart->SeriesList())
    if (s->Active() && s->ShowInLegend) return s;
  return first;
}

int TChartLegend::CountItems() const {
  int n = 0;
  switch (ResolvedStyle) {
    case lsSeriesGroups:
      n = int(FChart->SeriesGroups.size());
      break;
    case lsValues: {
      TChartSeries* s = ValuesSeries();
      n = s && s->ShowInLegend ? s->NumPoints() : 0;
      break;
    }
    default:
      for (TChartSeries* s : FChart->SeriesList())
        if (s->ShowInLegend && (CheckBoxes || s->Active())) ++n;
      break;
  }
  // Counts from the first value on: 12 points with a first value of 5 leave 7 items, and a first
  // value past the end leaves 0.
  return std::max(0, n - FFirstValue);
}

std::string TChartLegend::ValueText(TChartSeries* Series, int Index) const {
  if (!Series || Index < 0) return std::string();
  // A carriage return inside a label would break the one-line rows, so it becomes a space.
  return ReplaceChar(Series->LegendItemText(Index, TextStyle), '\r', ' ');
}

std::string TChartLegend::ItemText(int Index) const {
  switch (ResolvedStyle) {
    case lsSeriesGroups:
      return Index >= 0 && Index < int(FChart->SeriesGroups.size()) ? FChart->SeriesGroups[size_t(Index)].Name
                                                                      : std::string();
    case lsValues:
      return FChart->PointLegendText(ValuesSeries(), Index);
    case lsLastValues: {
      TChartSeries* s = FChart->LegendSeriesAt(Index, !CheckBoxes);
      return s ? FChart->PointLegendText(s, s->NumPoints() - 1) : std::string();
    }
    default: {
      TChartSeries* s = FChart->LegendSeriesAt(Index, !CheckBoxes);
      return s ? s->SeriesTitleText() : std::string();
    }
  }
}

void TChartLegend::SplitItemText(const std::string& Text, std::string& Column0, std::string& Column1) {
  const size_t a = Text.find(ColumnSeparator);
  // Without a separator the position is npos and the whole text goes to the first column.
  Column0 = Text.substr(0, a);
  Column1.clear();
  if (a == std::string::npos) return;
  const size_t b = Text.find(ColumnSeparator, a + 1);
  // The second column ends at the next separator, and what follows is dropped: three parts a, b
  // and c give a and b.
  Column1 = Text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

bool TChartLegend::ToggleCheckBox(int Index) {
  // The result tells whether the click was taken by the check boxes, not whether anything changed:
  // a group index out of range still returns true.
  if (!ShowsCheckBoxes() || Index == -1) return false;
  if (ResolvedStyle == lsSeriesGroups) {
    auto& groups = FChart->SeriesGroups;
    if (Index < 0 || Index >= int(groups.size())) return true;
    if (CheckBoxesStyle() == cbsCheck) {
      TSeriesGroup& g = groups[size_t(Index)];
      // Any state other than gaNo is switched to gaNo, so a group that is not plainly off goes off
      // at the first click.
      g.SetActive(g.Active() == gaNo ? gaYes : gaNo);
    } else {
      for (size_t k = 0; k < groups.size(); ++k) groups[k].SetActive(int(k) == Index ? gaYes : gaNo);
    }
    return true;
  }
  if (CheckBoxesStyle() == cbsCheck) {
    if (TChartSeries* s = FChart->LegendSeriesAt(Index, false)) s->SetActive(!s->Active());
  } else {
    // Radio style switches on the series at the clicked place and off those at the other places.
    // Places are counted with inactive series included, hence the false.
    for (int k = 0; k < FChart->NumSeries(); ++k)
      if (TChartSeries* s = FChart->LegendSeriesAt(k, false)) s->SetActive(k == Index);
  }
  return true;
}

// ---- legend: the drawing pass ----

// Working values of one pass.
struct TChartLegend::TPass {
  TPlotCanvas* C = nullptr;
  // Fw is the thickness of the frame, Ih the height of a row, Pad the space above and below the
  // rows, Blank the width of a space and TextW the width of both text columns together.
  int Fw = 0, Ih = 0, Pad = 0, Blank = 0, TextW = 0;
  // Extra room between the columns of a horizontal legend (see LayoutHorizontal).
  int ColumnGap = 0;
  // Positions for the first column of items; DrawItem adds the offset of the item's own column.
  int SymbolX = 0, TextX = 0, CheckX = 0;
  std::vector<std::pair<std::string, std::string>> Texts;  // by place
  TChartSeries* Values = nullptr;
  TColor ItemColour = clNone;  // FontSeriesColor: the colour of the item being drawn
};

int TChartLegend::TextWidth(TPlotCanvas* C, const std::string& Text) {
  if (TextFormat != ttfHtml) return C->MeasureTextWidth(Text);
  const int w = MeasureTaggedText(*C, Font, Text).cx;
  C->ApplyFont(Font);  // the tags leave their own font selected
  return w;
}

// Uses whatever font the canvas has selected, so callers select the legend's font first. A row
// with a check box is at least 17 pixels high before the spacing is added.
int TChartLegend::ItemHeight() {
  int h = FChart->Canvas3D()->FontHeight();
  if (ShowsCheckBoxes()) h = std::max(h, 17);
  h += VertSpacing;
  if (IsVertical() && DividingLines.Visible()) h += DividingLines.Width();
  return h;
}

int TChartLegend::ItemsTop() const {
  int t = Bounds.Top;
  // Relies on TitleShown and the title's measured height, so it is valid only after DrawLegend has
  // measured the title.
  if (TitleShown) {
    t += Title.BoundsHeight() + 2;
    if (!Title.Transparent && Title.Shadow.Visible()) t += std::abs(Title.Shadow.VertSize());
  }
  return t;
}

int TChartLegend::RowAt(int Y) {
  FChart->Canvas3D()->ApplyFont(Font);
  const int ih = ItemHeight();
  for (int r = 0; r < RowCount; ++r) {
    const int top = ItemsTop() + 1 + ih * r;
    // A pixel shared by two rows belongs to the upper one, as the first match returns. In an
    // inverted legend the row is turned round: the top one of 3 rows gives 2.
    if (top <= Y && Y <= top + ih) return Inverted ? RowCount - 1 - r : r;
  }
  return -1;
}

void TChartLegend::CollectTexts(TPass& P) {
  P.Texts.clear();
  const int first = FFirstValue, last = LastItemShown;
  for (int k = 0; k <= last - first; ++k) {
    // Texts are stored by place on screen. Inverted, place 0 holds the last item, and DrawLegend
    // passes DrawItem its places in the same order.
    const int i = Inverted ? last - k : first + k;
    std::string a, b;
    SplitItemText(FChart->FormattedLegendText(i), a, b);
    P.Texts.emplace_back(a, b);
  }
  for (int c = 0; c < 2; ++c) {
    int w = 0;
    for (int k = 0; k <= last - first; ++k) {
      const int i = Inverted ? last - k : first + k;
      std::string t = c == 0 ? P.Texts[size_t(k)].first : P.Texts[size_t(k)].second;
      // Texts changed by hand are the ones drawn, so they also decide the column width.
      if (Items.Customised && Items.Has(i)) t = c == 0 ? Items.Item(i).Text : Items.Item(i).Text2;
      if (!t.empty()) w = std::max(w, TextWidth(P.C, t));
    }
    TextColumnWidths[c] = w;
  }
  P.TextW = 0;
  for (int w : TextColumnWidths)
    if (w > 0) P.TextW += w + P.Blank - 1;
}

void TChartLegend::SetXPositions(TPass& P, int X) {
  const int a = X + 6;
  if (Symbol.Visible && Symbol.Position == spLeft) {
    P.SymbolX = a;
    // With X at 100 and a symbol 20 wide, the symbol starts at 106 and the text at 132.
    P.TextX = a + SymbolPixels + 6;
    const int s = std::abs(Symbol.Shadow.HorizSize());
    if (Symbol.Shadow.Visible() && s > 0) {
      // The text makes way for the symbol's shadow on either side; a shadow falling to the left
      // also pushes the symbol right by the same amount.
      P.TextX += s;
      if (Symbol.Shadow.HorizSize() < 0) P.SymbolX += s;
    }
  } else {
    P.TextX = Symbol.Visible ? a : a + 2;
    // A symbol on the right starts where the text columns end.
    P.SymbolX = P.TextX + P.TextW;
  }
}

void TChartLegend::LayoutVertical(TPass& P) {
  const TRect db = FChart->DrawingRectangle();
  const TRect& cr = FChart->ChartRect;
  if (!CustomPosition()) {
    // A chart shadow that goes upwards takes twice its height off the top: a size of -3 reserves 6
    // pixels.
    const int sd = FChart->Shadow.Visible && FChart->Shadow.VertSize < 0 ? -2 * FChart->Shadow.VertSize : 0;
    Bounds.Top = NearestInt(TopPos * (db.Height() - sd) * 0.01) + sd + db.Top;
  }
  ColumnCount = 1;
  const int top = ItemsTop();
  // Counts the whole rows between the top of the items and the bottom of the chart. For a chart
  // from 0 to 300, a frame of 1, a top of 30 and rows of 16, 268 / 16 gives 16. The test in front
  // also keeps a zero height out of the division.
  RowCount = (top >= cr.Bottom || P.Ih <= 0) ? 0 : std::min(ItemCount, (cr.Height() - 2 * P.Fw - top + cr.Top) / P.Ih);
  // With no row this is one below the first value, which DrawLegend takes as nothing to draw.
  LastItemShown = std::min(ItemCount, RowCount) + FFirstValue - 1;
  CollectTexts(P);
}

void TChartLegend::LayoutHorizontal(TPass& P) {
  const TRect& cr = FChart->ChartRect;
  // How many columns fit depends on the widest text, so all items are measured first as if they
  // were all shown.
  LastItemShown = FFirstValue + ItemCount - 1;
  CollectTexts(P);
  SymbolPixels = Symbol.PixelWidth(P.TextW);
  if (!CustomPosition()) {
    if (Alignment == laBottom)
      Bounds.Bottom = cr.Bottom - (P.Fw + 1) - (Shadow.Visible() ? Shadow.VertSize() : 0);
    else
      Bounds.Top = cr.Top + P.Fw + 1;
  }
  // A symbol drawn with a thick pen of its own reaches out of its rectangle by half the pen on
  // each side: the widest text of a column keeps that much and a little more from the next
  // column's symbol.
  P.ColumnGap = Symbol.Visible && !Symbol.DefaultPen && Symbol.Pen.Visible() ? Symbol.Pen.Width() / 2 + 2 : 0;
  const int cw = SymbolPixels + P.TextW + 8 + P.ColumnGap + (ShowsCheckBoxes() ? 27 : 0);
  // The last column needs no gap behind it, so one gap is added to the room. With a width of 400,
  // a frame of 1, symbols of 20, texts of 60 and no gap or boxes, a column takes 88 and 390 / 88
  // gives 4.
  ColumnCount = (cr.Right <= 8 || cw <= 0) ? 0 : std::min(ItemCount, (cr.Width() - 2 * P.Fw - 8 + P.ColumnGap) / cw);
  if (ColumnCount >= 1) {
    // A partly filled row counts as a row: 10 items in 4 columns need 3, which MaxNumRows may then
    // cut.
    RowCount = ItemCount / ColumnCount + (ItemCount % ColumnCount ? 1 : 0);
    RowCount = std::min(RowCount, MaxNumRows.Value());
  } else {
    RowCount = 0;
  }
  LastItemShown = std::min(ItemCount, ColumnCount * RowCount) + FFirstValue - 1;
  // Texts are gathered again because the last item may have moved: 4 columns and 2 rows show 8 of
  // 10 items. Inverted places count from that last item, and the column widths may shrink.
  if (LastItemShown >= FFirstValue) CollectTexts(P);
}

void TChartLegend::DrawLegend() {
  TPass P;
  P.C = FChart->Canvas3D();
  // Comes first, since paging, counting and the item texts all depend on the resolved style.
  ResolveStyle();
  P.Fw = Pen.Visible() ? Pen.Width() : 0;
  if (Bevel != TBevelCut::bvNone) P.Fw = BevelWidth;
  const TRect db = FChart->DrawingRectangle();
  int dx = 0, dy = 0;
  if (CustomPosition()) {
    if (PositionUnits == muPercent) {
      const int w = Bounds.Width(), h = Bounds.Height();
      Bounds.Left = NearestInt(LeftPercent * FChart->Width() * 0.01);
      Bounds.Top = NearestInt(TopPercent * FChart->Height() * 0.01);
      Bounds.Right = Bounds.Left + w;
      Bounds.Bottom = Bounds.Top + h;
    }
    // A custom position is kept relative to the drawing rectangle. It is shifted for the pass and
    // shifted back at the end; leaving without the second step would move the legend with each
    // drawing.
    dx = db.Left;
    dy = db.Top;
    Bounds = TRect(Bounds.Left + dx, Bounds.Top + dy, Bounds.Right + dx, Bounds.Bottom + dy);
  }
  // A paged chart: a values legend lists the points of the current page (or keeps its own first
  // item without CurrentPage), any other starts at its first item.
  const int perPage = FChart->Pages.MaxPointsPerPage();
  // With 10 points a page, page 3 starts at item 20. The first value must be set before
  // CountItems, which subtracts it: 45 points leave 25, cut to 10 below.
  const bool paged = ResolvedStyle == lsValues && CurrentPage && perPage > 0;
  if (paged)
    SetFirstValue((FChart->Pages.Current() - 1) * perPage);
  else if (perPage > 0 && ResolvedStyle != lsValues)
    SetFirstValue(0);
  ItemCount = CountItems();
  if (paged) ItemCount = std::min(ItemCount, perPage);
  FChart->LegendColor = Color;
  P.C->ApplyFont(Font);
  P.Blank = P.C->MeasureTextWidth(" ");
  P.Ih = ItemHeight();
  P.Pad = NearestInt(P.Ih * 0.1);
  TitleShown = Title.Shown();
  if (TitleShown) {
    // Measured before the layout because the title's height decides where the items start. Its
    // final place is set once the legend's bounds are known.
    Title.Bounds.Top = 0;
    Title.MeasureHeight(P.C);
    P.C->ApplyFont(Font);
  }
  if (IsVertical())
    LayoutVertical(P);
  else
    LayoutHorizontal(P);

  // When no item fits, nothing is drawn and no chart room is taken, but the closing steps after
  // this block still run.
  if (LastItemShown >= FFirstValue) {
    // height
    int h = P.Ih * RowCount + 2 + 2 * P.Pad;
    if (TitleShown) {
      h += Title.BoundsHeight() + 4;
      if (!Title.Transparent && Title.Shadow.Visible()) h += std::abs(Title.Shadow.VertSize());
    }
    // A sixth of the row height already covers part of the symbol's shadow; only the excess is
    // added. Rows of 18 and a shadow of 5 add 2 pixels.
    if (Symbol.Visible && Symbol.Shadow.Visible() && P.Ih / 6 < Symbol.Shadow.VertSize())
      h += Symbol.Shadow.VertSize() - P.Ih / 6;
    // A bottom legend has its lower edge fixed by LayoutHorizontal and grows upwards.
    if (Alignment == laBottom && !CustomPosition())
      Bounds.Top = Bounds.Bottom - h;
    else
      Bounds.Bottom = Bounds.Top + h;
    // placement
    const TRect& cr = FChart->ChartRect;
    const bool checks = ShowsCheckBoxes();
    if (IsVertical()) {
      // Besides returning the width this sets SymbolPixels, so it has to run before SetXPositions
      // and before the column stride is worked out.
      auto width = [&] {
        int w = P.TextW + 12;
        if (ResolvedStyle == lsSeriesGroups) {
          SymbolPixels = 0;
        } else {
          SymbolPixels = Symbol.PixelWidth(P.TextW + 12);
          w += SymbolPixels;
          if (Symbol.Visible) {
            w += 2;
            if (Symbol.Shadow.Visible()) w += std::abs(Symbol.Shadow.HorizSize());
          }
        }
        if (TitleShown) w = std::max(w, Title.BlockWidth(P.C));
        return w;
      };
      int w = 0;
      if (CustomPosition() || Alignment == laLeft) {
        if (!CustomPosition()) Bounds.Left = cr.Left + P.Fw + 1;
        w = width();
      } else {
        Bounds.Right = cr.Right - (Shadow.Visible() ? Shadow.HorizSize() : 0) - (P.Fw + 1);
        w = width();
        // The right edge is fixed and the left one follows. With a right edge of 390, a width of
        // 100 and check boxes, the left is 275, the content starts at 290 and the right edge comes
        // out at 390 again.
        Bounds.Left = Bounds.Right - w - (checks ? 15 : 0);
      }
      int x = Bounds.Left;
      if (checks) {
        P.CheckX = x + 4;
        x += 15;
      }
      Bounds.Right = x + w;
      SetXPositions(P, x);
    } else {
      // Gaps lie between columns, so one fewer than the columns is counted. Four columns of 88
      // without gaps give 358.
      int w = ColumnCount * (P.TextW + SymbolPixels + 8 + P.ColumnGap) - P.ColumnGap + 6;
      if (checks) w += ColumnCount * 15 + 4;
      if (TitleShown) w = std::max(w, Title.BlockWidth(P.C));
      w = std::min<int>(w, cr.Width());
      const int half = w / 2;
      // TopPos shifts a horizontal legend sideways as a percentage of the free width; 0 centres it
      // on the chart rectangle.
      if (!CustomPosition()) Bounds.Left = NearestInt(TopPos * (db.Width() - 2 * half) * 0.01) + (cr.Left + cr.Right) / 2 - half;
      Bounds.Right = Bounds.Left + 2 * half;
      int x = Bounds.Left;
      if (checks) {
        P.CheckX = Bounds.Left + 4;
        x = Bounds.Left + 15;
      }
      SetXPositions(P, x);
    }
    // Kept in the legend, not in the pass, because ItemAtPoint needs the same stride after the
    // drawing.
    FColumnStride = P.TextW + SymbolPixels + 8 + P.ColumnGap + (checks ? 15 : 0);
    // Runs before the frame is drawn and the title placed, as both work from Bounds.
    if (FChart->OnGetLegendRect) FChart->OnGetLegendRect(FChart, Bounds);
    DrawAtBounds(P.C);
    if (TitleShown) {
      Title.PlaceInLegend(Bounds);
      Title.DrawAtBounds(P.C);
      Title.DrawLines(P.C);
      P.C->ApplyFont(Font);
    }
    // the items
    if (!Items.Customised) Items.FreeAll();
    P.Values = ValuesSeries();
    // The first number names the item, the second its place on screen, which selects the text and
    // the row.
    if (Inverted)
      for (int i = LastItemShown; i >= FFirstValue; --i) DrawItem(P, i, LastItemShown - i);
    else
      for (int i = FFirstValue; i <= LastItemShown; ++i) DrawItem(P, i, i - FFirstValue);
    // Comes after the items, since the layout and placement above still needed the full chart
    // rectangle.
    TakeChartRoom();
  }
  FChart->NormaliseChartRect();
  if (CustomPosition()) Bounds = TRect(Bounds.Left - dx, Bounds.Top - dy, Bounds.Right - dx, Bounds.Bottom - dy);
  FChart->LegendPen = nullptr;
}

void TChartLegend::DrawItem(TPass& P, int i, int n) {
  TPlotCanvas* c = P.C;
  const bool checks = ShowsCheckBoxes();
  c->ApplyBrushColor(Color, true);
  c->SetBackgroundMode(TRANSPARENT);
  FChart->LegendPen = Symbol.DefaultPen ? nullptr : &Symbol.Pen;
  int y = ItemsTop() + 1 + P.Pad;
  int row = n, co = 0;
  if (!IsVertical()) {
    // Items fill a row before the next one starts: place 5 in 4 columns is row 1, column 1.
    row = n / std::max(1, ColumnCount);
    co = (n % std::max(1, ColumnCount)) * FColumnStride;
  }
  int tx = P.TextX + co, sx = P.SymbolX + co;
  y += P.Ih * row + VertSpacing / 2;
  if (FChart->OnGetLegendPos) FChart->OnGetLegendPos(FChart, i, tx, y, sx);
  c->ApplyFont(Font);
  P.ItemColour = clNone;
  if (FontSeriesColor) {
    if (ResolvedStyle == lsSeries || ResolvedStyle == lsLastValues) {
      // Looks the series up with the same choice about inactive ones as CountItems made, so colour
      // and text belong together.
      if (TChartSeries* s = FChart->LegendSeriesAt(i, !CheckBoxes)) P.ItemColour = s->SeriesColor();
    } else if (ResolvedStyle == lsValues && P.Values) {
      P.ItemColour = P.Values->PointColor(i);
    }
    if (P.ItemColour != clNone) c->SetFontColor(P.ItemColour);
  }
  // Tagged texts start from the legend's font in the item's colour.
  auto write = [&](int X, int Y, const std::string& Text) {
    if (TextFormat != ttfHtml) return c->DrawTextAt(X, Y, Text);
    // Tagged text selects fonts of its own, so the item's colour has to travel in a copy of the
    // font instead of the canvas setting.
    TFont f;
    f.Assign(&Font);
    if (P.ItemColour != clNone) f.SetColor(P.ItemColour);
    DrawTaggedText(*c, f, X, Y, Text);
    c->ApplyFont(f);
  };
  // the two text columns
  const auto& pair = P.Texts[size_t(n)];
  const bool custom = Items.Customised && Items.Has(i);
  int x = tx - 2;
  for (int col = 0; col < 2; ++col) {
    bool right = false;
    // Series names stay left-aligned in both columns; for other styles the text style decides
    // which columns hold figures and are set flush right.
    if (ResolvedStyle != lsSeries) {
      if (col == 0)
        right = TextStyle == ltsLeftValue || TextStyle == ltsLeftPercent || TextStyle == ltsXValue ||
                TextStyle == ltsValue || TextStyle == ltsPercent || TextStyle == ltsXAndValue ||
                TextStyle == ltsXAndPercent;
      else
        right = TextStyle == ltsRightValue || TextStyle == ltsRightPercent || TextStyle == ltsXAndValue ||
                TextStyle == ltsXAndPercent;
    }
    const UINT align = right ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP;
    c->SetTextAlignment(align);
    // Right-aligned text is anchored at the column's right edge, so the width is added before
    // drawing; for left-aligned text it is added afterwards. From 100 with a width of 40 and a
    // blank of 4, the next column starts at 144 either way.
    if (right) x += TextColumnWidths[col];
    const std::string& text = col == 0 ? pair.first : pair.second;
    if (!text.empty() || (custom && !(col == 0 ? Items.Item(i).Text : Items.Item(i).Text2).empty())) {
      const int ty = y + (checks ? 1 : 0);
      if (custom) {
        TLegendItem& it = Items.Item(i);
        if (col == 0) {
          // The first text of a customised item uses its recorded position and alignment; the
          // second still follows the computed columns.
          c->SetTextAlignment(it.Align);
          write(it.Left, it.Top, it.Text);
        } else {
          write(x, ty, it.Text2);
        }
      } else {
        if (col == 0) {
          TLegendItem& it = Items.Item(i);
          it.Left = x;
          it.Top = ty;
          // Assigned directly and not through SetText, which would mark the items as customised
          // and freeze the layout.
          it.Text = pair.first;
          it.Text2 = pair.second;
          it.Align = align;
        }
        write(x, ty, text);
      }
    }
    if (!right) x += TextColumnWidths[col];
    x += P.Blank;
  }
  // the symbol's rectangle
  TRect r;
  if (Items.Customised && Items.Has(i)) {
    r = Items.Item(i).SymbolRect;
  } else {
    r = TRect(sx, y, sx + SymbolPixels, y + P.Ih + 1);
    // Symbols are inset by 2 pixels at the top and by the spacing plus 3 at the bottom. Continuous
    // ones drop the insets where they meet a neighbour, so the column looks unbroken. With y at
    // 50, rows of 16 and no spacing, a symbol runs from 52 to 64, a continuous middle one from 50
    // to 67.
    if (!(Symbol.Continuous && n > 0)) r.Top += 2;
    if (!(Symbol.Continuous && n != LastItemShown - FFirstValue)) r.Bottom -= VertSpacing + 3;
    Items.Item(i).SymbolRect = r;
  }
  // Centres a height of 11 pixels in the row without its spacing, then lifts it by one: a row of
  // 17 without spacing starts the box 2 pixels down.
  const int boxTop = y + (P.Ih - VertSpacing - 11) / 2 - 1;
  switch (ResolvedStyle) {
    case lsSeriesGroups:
      if (CheckBoxes && i < int(FChart->SeriesGroups.size()))
        DrawCheckBox(c, P.CheckX + co, boxTop, CheckBoxesStyle() == cbsCheck,
                     FChart->SeriesGroups[size_t(i)].Active() != gaNo);
      break;
    case lsValues:
      // A values legend passes the point's index; the series styles pass -1, as their symbol
      // stands for no single point.
      DrawItemSymbol(P.Values, i, r);
      break;
    default:
      if (CheckBoxes) {
        TChartSeries* s = FChart->LegendSeriesAt(i, false);
        DrawCheckBox(c, P.CheckX + co, boxTop, CheckBoxesStyle() == cbsCheck, s && s->Active());
        DrawItemSymbol(s, -1, r);
      } else {
        DrawItemSymbol(FChart->LegendSeriesAt(i, true), -1, r);
      }
      break;
  }
  // dividing lines
  if (n > 0 && DividingLines.Visible() && (IsVertical() || row == 0)) {
    c->ApplyPen(DividingLines, DividingLines.Color());
    c->SetBackgroundMode(TRANSPARENT);
    // Half the frame's pen, rounded up, keeps the line ends off the frame: a pen of 3 gives 2.
    const int f = Pen.Visible() ? (Pen.Width() + 1) / 2 : 0;
    if (IsVertical()) {
      const int ly = y - VertSpacing / 2;
      c->DrawHorizontalLine(Bounds.Left + f, Bounds.Right - f, ly);
    } else {
      c->DrawVerticalLine(Bounds.Left + co + 2, Bounds.Top + f, Bounds.Bottom - f);
    }
  }
}

void TChartLegend::DrawItemSymbol(TChartSeries* S, int ValueIndex, const TRect& R) {
  // The handler replaces the drawing altogether and is called even when the symbol has no width.
  if (Symbol.OnDraw) {
    Symbol.OnDraw(&Symbol, S, ValueIndex, R);
    return;
  }
  if (SymbolPixels <= 0) return;
  if (S)
    S->DrawLegendSymbol(ValueIndex, R);
  else
    Symbol.DrawSymbolRect(clWhite, R);
}

void TChartLegend::TakeChartRoom() {
  // A custom position, a fixed chart rectangle or ResizeChart switched off leaves the plot its
  // full size, and the legend may then lie over it.
  if (FChart->CustomChartRect || !ResizeChart || CustomPosition()) return;
  TRect& ch = FChart->ChartRect;
  // Taken before an edge moves, so the default margins are shares of the old size: 3 percent of a
  // width of 400 is 12, and a legend ending at 90 puts the chart's left edge at 102.
  const int cw = ch.Width(), chh = ch.Height();
  switch (Alignment) {
    case laLeft: ch.Left = Bounds.Right + (HorizMargin ? HorizMargin : 3 * cw / 100); break;
    case laRight: ch.Right = Bounds.Left - (HorizMargin ? HorizMargin : 3 * cw / 100); break;
    case laTop:
      ch.Top = Bounds.Bottom + (FChart->Shadow.Visible ? FChart->Shadow.VertSize : 0) +
               (VertMargin ? VertMargin : 4 * chh / 100);
      break;
    case laBottom: ch.Bottom = Bounds.Top - (VertMargin ? VertMargin : 4 * chh / 100); break;
  }
}

int TChartLegend::ItemAtPoint(int X, int Y) {
  if (X < Bounds.Left || X > Bounds.Right || Y < Bounds.Top || Y > Bounds.Bottom) return -1;
  if (IsVertical()) {
    const int r = RowAt(Y);
    // RowAt has already turned the row round for an inverted legend, so the first value is all
    // that is missing.
    return r == -1 ? -1 : r + FFirstValue;
  }
  if (ColumnCount <= 0) return -1;
  // The columns as they were drawn: column k starts k strides right of the legend's left edge;
  // the last one reaches the right edge.
  const int stride = std::max(1, FColumnStride);
  int c = -1;
  for (int k = 0; k < ColumnCount; ++k) {
    const int x0 = Bounds.Left + k * stride;
    const int x1 = k == ColumnCount - 1 ? Bounds.Right : x0 + stride;
    // On a border shared by two columns the later one wins, because the loop goes on after a
    // match.
    if (x0 <= X && X <= x1) c = k;
  }
  if (c < 0) return -1;
  const int r = RowAt(Y);
  if (r == -1) return -1;
  int idx = r * ColumnCount + c;
  if (Inverted) {
    idx = r * ColumnCount + ColumnCount - c - 1;
    // An inverted legend fills its places from the last item down, so the empty cells of the last
    // row shift the numbers. With 10 items in 4 columns the top left cell gives 2 * 4 + 3 = 11,
    // less the 2 empty cells, which is 9, the last item.
    const int m = (LastItemShown - FFirstValue + 1) % ColumnCount;
    if (m > 0) idx -= ColumnCount - m;
  }
  // Empty cells of the last row, and items cut off by the row limit, count as no hit.
  if (idx < 0 || idx >= ItemCount || idx > LastItemShown - FFirstValue) return -1;
  return idx + FFirstValue;
}

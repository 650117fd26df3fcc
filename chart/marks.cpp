/*
 * Lays out, draws and hit-tests the text boxes shown beside the points of a chart series, together
 * with their callout arrows, symbols and streaming. DrawAllMarks takes each visible point through
 * LayoutMark, the arrow offset and DrawMark, and stores the result in Positions, which MarkAtPoint
 * later searches. Positions and Items are both indexed by point and may be shorter than the series
 * or hold empty slots. LayoutMark must run before DrawMark, because it fills the pixel margins
 * that DrawMark reads. Callout, symbol and gradient are made on first request, and an absent one
 * means the feature is not in use.
 */
#include "chart/marks.h"

#include <algorithm>
#include <cmath>

#include "chart/axis_panel.h"
#include "chart/plot_canvas.h"
#include "chart/series.h"
#include "chart/shape.h"
#include "classlib/filer.h"
#include "classlib/controls.h"
#include "classlib/streams.h"
#include "classlib/typinfo.h"

// Turns the margin settings into pixels. W and H are the size of the bare text and F is its font
// height. In font units 50 stands for one full font height: a Left of 25 with F = 16 gives 25 *
// 0.02 * 16 = 8 pixels. In size units the value is a percentage, so 5 of a width of 120 gives 6.
// Pixel settings are copied unchanged.
void TMargins::ComputeMargins(int W, int H, int F) {
  auto r = [](double v) { return int(std::nearbyint(v)); };
  switch (Units) {
    case maPercentFont:
      PxLeft = r(Left * 0.02 * F);
      PxTop = r(Top * 0.02 * F);
      PxRight = r(Right * 0.02 * F);
      PxBottom = r(Bottom * 0.02 * F);
      break;
    case maPercentSize:
      PxLeft = r(Left * 0.01 * W);
      PxRight = r(Right * 0.01 * W);
      PxTop = r(Top * 0.01 * H);
      PxBottom = r(Bottom * 0.01 * H);
      break;
    case maPixels:
      PxLeft = Left;
      PxTop = Top;
      PxRight = Right;
      PxBottom = Bottom;
      break;
  }
}

// ---- callouts ----

TCallout::TCallout(TChartSeries* Series) : TSeriesPointer(Series), FOwnerSeries(Series) {
  // The handler keeps a pointer to this callout, so the object must stay at the address where it
  // was built.
  Arrow.OnChange = [this](TObject*) { Changed(); };
  SetDraw3D(false);
  Brush.SetColor(clBlack);
}

// Setters call this only after a real change, so assigning the current value costs no repaint. A
// callout may have no owner series, and then nothing happens.
void TCallout::Changed() {
  if (FOwnerSeries) FOwnerSeries->Repaint();
}

void TCallout::SetArrowHead(TArrowHeadStyle Value) {
  if (FArrowHead == Value) return;
  FArrowHead = Value;
  Changed();
}

void TCallout::SetArrowHeadSize(int Value) {
  if (FArrowHeadSize == Value) return;
  FArrowHeadSize = Value;
  Changed();
}

void TCallout::SetDistance(int Value) {
  if (FDistance == Value) return;
  FDistance = Value;
  Changed();
}

// The callout's own numbers are written straight to the fields, past the setters and their repaint
// requests. The pointer part is copied last by the base class.
void TCallout::Assign(const TCallout& Source) {
  FDistance = Source.FDistance;
  Arrow.Assign(const_cast<TWhitePen*>(&Source.Arrow));
  FArrowHead = Source.FArrowHead;
  FArrowHeadSize = Source.FArrowHeadSize;
  TSeriesPointer::Assign(Source);
}

// Draws the arrow from the anchor A at the point to the end E at the box, with an optional bend B,
// and then the pointer shape at A. An arrow with a head is one straight stroke from E to A and
// ignores the bend. The pointer shape appears only when there is no head, since both would sit on
// the same spot.
void TCallout::DrawCallout(TPlotCanvas& S, TColor, TPoint A, TPoint B, TPoint E, int Z, bool HasBend, bool In3D) {
  const TColor own = Brush.Color();
  if (Arrow.Visible()) {
    PreparePointer(S, own);
    S.ApplyBrushColor(own, true);
    S.ApplyPen(Arrow, Arrow.Color());
    if (FArrowHead != ahNone) {
      // the head points at the data point
      S.DrawArrow(FArrowHead == ahSolid, E, A, FArrowHeadSize, FArrowHeadSize, Z);
    } else {
      // With a bend the line runs A, B, E; without one B is not read and the line runs straight
      // from A to E.
      const TPoint to = HasBend ? B : E;
      if (In3D) {
        S.PenMoveTo3D(A.X, A.Y, Z);
        S.PenLineTo3D(to.X, to.Y, Z);
        if (HasBend) S.PenLineTo3D(E.X, E.Y, Z);
      } else {
        S.DrawLine(A.X, A.Y, to.X, to.Y);
        if (HasBend) S.DrawLine(B.X, B.Y, E.X, E.Y);
      }
    }
  }
  if (FArrowHead == ahNone && Visible()) {
    // Prepared again because the arrow branch may have replaced the brush and pen with its own.
    PreparePointer(S, own);
    TPoint p = A;
    // The pointer shape is drawn in flat screen coordinates, so in 3D its centre has to be
    // projected first.
    if (In3D) p = S.Project(A, Z);
    DrawPointerShape(S, p.X, p.Y, HorizSize(), VertSize(), own, Style());
  }
}

TMarksCallout::TMarksCallout(TChartSeries* Series) : TCallout(Series) {
  SetVisible(false);
  Arrow.SetColor(clWhite);
}

void TMarksCallout::SetLength(int Value) {
  if (FLength == Value) return;
  FLength = Value;
  Changed();
}

void TMarksCallout::Assign(const TMarksCallout& Source) {
  FLength = Source.FLength;
  TCallout::Assign(Source);
}

// Lifts the box and the arrow end by length plus distance, but the anchor by the distance alone,
// so the arrow keeps its full length and the distance becomes a gap at the point. With length 8,
// distance 3 and a point at Y = 100, the arrow end goes to 89 and the anchor to 97, which are 8
// apart.
void TMarksCallout::ApplyArrowLength(TSeriesMarkPosition& P) const {
  const int d = FLength + FDistance;
  P.BoxTopLeft.Y -= d;
  P.ArrowEnd.Y -= d;
  P.AnchorPoint.Y -= FDistance;
}

// ---- the symbol and the gradient of the boxes ----

TSeriesMarksSymbol::TSeriesMarksSymbol(TCustomPlotPanel* Chart) : TPlotCustomShape(Chart) {
  SetVisible(false);
  Transparent = false;
  Shadow.SetShadowDefaults(Shadow.Color(), 1);
}

TSeriesMarksGradient::TSeriesMarksGradient(TNotifyEvent OnChange) : TPlotGradient(nullptr) {
  // the defaults are set before anyone listens
  SetDirection(gdRightLeft);
  SetEndColor(clWhite);
  SetStartColor(TColor(0xC0C0C0));
  FOnChange = std::move(OnChange);
}

// ---- the items of single points ----

TMarksItem::TMarksItem() {
  Shadow.Color = TColor(0x808080);
  Shadow.SetSize(3);
}

TMarksItem::~TMarksItem() = default;

// Makes the gradient on first use, so merely asking for it gives the item one. Code that only
// wants to know whether there is one must test for it without calling this.
TSeriesMarksGradient* TMarksItem::Gradient() {
  if (!FGradient) FGradient = std::make_unique<TSeriesMarksGradient>();
  return FGradient.get();
}

// Null removes the gradient. Passing the item's own gradient back changes nothing, which avoids
// assigning it to itself.
void TMarksItem::SetGradient(TCustomPlotGradient* Value) {
  if (!Value) FGradient.reset();
  else if (Value != FGradient.get()) Gradient()->Assign(Value);
}

void TMarksItem::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The text is streamed as a list of strings, one per line, and left out when there are no lines.
  // Reading clears the old lines first, so the stream replaces them instead of adding to them.
  Filer->DefineProperty(
      "Text",
      [this](TReader* R) {
        Text.clear();
        R->ReadListBegin();
        while (!R->EndOfList()) Text.push_back(R->ReadString());
        R->ReadListEnd();
      },
      [this](TWriter* W) {
        W->WriteListBegin();
        for (const std::string& line : Text) W->WriteString(line);
        W->WriteListEnd();
      },
      !Text.empty());
}

void TMarksItem::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TMarksItem*>(Source);
  if (!s) return TPersistent::Assign(Source);
  Text = s->Text;
  Visible = s->Visible;
  Color = s->Color;
  Transparent = s->Transparent;
  Font.Assign(&s->Font);
  Bevel = s->Bevel;
  BevelWidth = s->BevelWidth;
  ShapeStyle = s->ShapeStyle;
  Transparency = s->Transparency;
  Shadow = s->Shadow;
  // Reads the source's field directly: a source without a gradient removes the one here, and the
  // copy does not create one in the source.
  SetGradient(s->FGradient.get());
}

// ---- marks ----

TSeriesMarks::TSeriesMarks(TChartSeries* Series) : FSeries(Series) {
  Shadow.Color = TColor(0x808080);
  Shadow.SetSize(3);
  // Changes to the frame or font repaint the series through this handler, which uses FSeries
  // unchecked, so marks need a series for their whole life.
  auto changed = [this](TObject*) { FSeries->Repaint(); };
  Frame.OnChange = changed;
  Font.OnChange = changed;
}

TSeriesMarks::~TSeriesMarks() = default;

TMarksCallout* TSeriesMarks::Callout() {
  if (!FCallout) FCallout = std::make_unique<TMarksCallout>(FSeries);
  return FCallout.get();
}

void TSeriesMarks::SetCallout(const TMarksCallout* Value) {
  if (!Value) {
    FCallout.reset();
    FSeries->Repaint();
  } else if (Value != FCallout.get()) {
    Callout()->Assign(*Value);
  }
}

TSeriesMarksSymbol* TSeriesMarks::Symbol() {
  if (!FSymbol) FSymbol = std::make_unique<TSeriesMarksSymbol>(FSeries->ParentChart());
  return FSymbol.get();
}

void TSeriesMarks::SetSymbol(const TSeriesMarksSymbol* Value) {
  if (!Value) {
    FSymbol.reset();
    FSeries->Repaint();
  } else if (Value != FSymbol.get()) {
    Symbol()->Assign(const_cast<TSeriesMarksSymbol*>(Value));
    FSeries->Repaint();
  }
}

TSeriesMarksGradient* TSeriesMarks::Gradient() {
  if (!FGradient) FGradient = std::make_unique<TSeriesMarksGradient>([this](TObject*) { FSeries->Repaint(); });
  return FGradient.get();
}

void TSeriesMarks::SetGradient(TCustomPlotGradient* Value) {
  if (!Value) {
    FGradient.reset();
    FSeries->Repaint();
  } else if (Value != FGradient.get()) {
    Gradient()->Assign(Value);
  }
}

// Returns the width of the widest line of a mark's text in the marks' font, or 0 when the series
// is on no chart. For "ab", CR, LF, "cd" the first pass measures "ab" and finds the CR at 2, start
// becomes 3 and then 4 past the LF, and the last pass measures "cd".
int TSeriesMarks::MarkTextWidth(int i) {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  if (!chart) return 0;
  TPlotCanvas* c = chart->Canvas3D();
  c->ApplyFont(Font);
  const std::string t = FSeries->MarkText(i);
  int widest = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = t.find('\r', start);
    widest = std::max(widest, c->MeasureTextWidth(t.substr(start, end == std::string::npos ? end : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
    if (start < t.size() && t[start] == '\n') ++start;  // an item's line break is CR LF
  }
  return widest;
}

void TSeriesMarks::ApplyArrowLength(TSeriesMarkPosition& Position) const {
  if (FCallout) FCallout->ApplyArrowLength(Position);
}

// Erases the deleted point's slot from both lists, so the entries of later points move down with
// their points. Each list is checked on its own, because either may end before index i.
void TSeriesMarks::PointDeleted(int i) {
  if (i >= 0 && size_t(i) < Positions.size()) Positions.erase(Positions.begin() + i);
  if (i >= 0 && size_t(i) < Items.size()) Items.erase(Items.begin() + i);
}

void TSeriesMarks::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Items", [this](TStream& S) { ReadItems(S); }, [this](TStream& S) { WriteItems(S); }, !Items.empty());
}

// Writes the number of items as four bytes, lowest first (258 becomes 2, 1, 0, 0), then each
// item's properties as a list. MarkItem fills an empty slot with a default item, so each item's
// place in the stream stays equal to its point index.
void TSeriesMarks::WriteItems(TStream& Stream) {
  const int32_t n = int32_t(Items.size());
  uint8_t count[4];
  for (int k = 0; k < 4; ++k) count[k] = uint8_t(uint32_t(n) >> (8 * k));
  Stream.WriteBuffer(count, 4);
  TWriter w(Stream);
  for (int32_t i = 0; i < n; ++i) {
    w.WriteListBegin();
    w.WriteProperties(&MarkItem(i));
    w.WriteListEnd();
  }
}

void TSeriesMarks::ReadItems(TStream& Stream) {
  uint8_t count[4];
  Stream.ReadBuffer(count, 4);
  const int32_t n = int32_t(uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                            uint32_t(count[3]) << 24);
  // Every item takes at least its list's two bytes: a larger count is damage, not a reason to
  // make millions of empty items.
  if (n < 0 || int64_t(n) * 2 > Stream.Size() - Stream.Position()) throw EReadError("Stream read error");
  // The old items are dropped only after the count has passed the check, so a damaged count throws
  // with them still in place.
  Items.clear();
  // Remembers that the items came from a layout, which keeps ResetPositions from discarding them.
  ItemsFromStream = n > 0;
  TReader r(Stream);
  for (int32_t i = 0; i < n; ++i) {
    r.ReadListBegin();
    r.ReadProperties(&MarkItem(i));
    r.ReadListEnd();
  }
  FSeries->Repaint();
}

void TSeriesMarks::Assign(TPersistent* Source) {
  auto* m = dynamic_cast<TSeriesMarks*>(Source);
  if (!m) return TPersistent::Assign(Source);
  Angle = m->Angle;
  // The fields are passed instead of the creating accessors, so a part the source lacks is removed
  // here and not created there.
  SetCallout(m->FCallout.get());
  SetSymbol(m->FSymbol.get());
  SetGradient(m->FGradient.get());
  Clip = m->Clip;
  FDrawEvery = m->FDrawEvery;
  Style = m->Style;
  Margins = m->Margins;
  MultiLine = m->MultiLine;
  TextAlign = m->TextAlign;
  Items.clear();
  // MarkItem is used on both sides, so an empty slot in the source is filled with a default item
  // before it is copied.
  for (int i = 0; i < int(m->Items.size()); ++i) MarkItem(i).Assign(&m->MarkItem(i));
  // the box settings
  Visible = m->Visible;
  Color = m->Color;
  Transparent = m->Transparent;
  Frame.Assign(&m->Frame);
  Font.Assign(&m->Font);
  ShapeStyle = m->ShapeStyle;
  Shadow = m->Shadow;
  FSeries->Repaint();
}

void RegisterMarksClasses() {
  // The work is done on the first call only; later calls return at once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterVisualClasses();  // the items' fonts
  RegisterEnum<TSeriesMarksStyle>(
      "TSeriesMarksStyle", {"smsValue", "smsPercent", "smsLabel", "smsLabelPercent", "smsLabelValue", "smsLegend",
                            "smsPercentTotal", "smsLabelPercentTotal", "smsXValue", "smsXY", "smsSeriesTitle",
                            "smsPointIndex", "smsPercentRelative"});
  // This enum and the next may already have been registered elsewhere, so they are added only when
  // unknown.
  if (!EnumInfoOf<TSeriesPointerStyle>())
    RegisterEnum<TSeriesPointerStyle>(
        "TSeriesPointerStyle", {"psRectangle", "psCircle", "psTriangle", "psDownTriangle", "psCross", "psDiagCross",
                                "psStar", "psDiamond", "psSmallDot", "psNothing", "psLeftTriangle",
                                "psRightTriangle", "psHexagon"});
  if (!EnumInfoOf<TChartObjectShapeStyle>())
    RegisterEnum<TChartObjectShapeStyle>("TChartObjectShapeStyle", {"fosRectangle", "fosRoundRectangle", "fosEllipse"});
  RegisterEnum<TArrowHeadStyle>("TArrowHeadStyle", {"ahNone", "ahLine", "ahSolid"});
  // The callouts: a layout keeps the arrow's head, the distance, the anchor pointer and the
  // marks' arrow length. Visible is always written: a marks callout starts hidden, others shown.
  DefineClass<TCallout, TPersistent>("TCallout")
      .NoFactory()
      .Property("ArrowHead", &TCallout::ArrowHead, &TCallout::SetArrowHead).Default(ahNone)
      .Property("ArrowHeadSize", &TCallout::ArrowHeadSize, &TCallout::SetArrowHeadSize).Default(8)
      .Property("Distance", &TCallout::Distance, &TCallout::SetDistance).Default(0)
      .Property("Draw3D", &TCallout::GetDraw3D, &TCallout::SetDraw3D).Default(false)
      .Property("InflateMargins", &TCallout::GetInflateMargins, &TCallout::SetInflateMargins).Default(true)
      .Property("Style", &TCallout::GetStyle, &TCallout::SetStyle).Default(psRectangle)
      .Property("Visible", &TCallout::GetVisible, &TCallout::SetVisible);
  DefineClass<TMarksCallout, TCallout>("TMarksCallout")
      .NoFactory()
      .Property("Length", &TMarksCallout::Length, &TMarksCallout::SetLength).Default(8);
  DefineClass<TMarksItem, TPersistent>("TMarksItem")
      .Field("Bevel", &TMarksItem::Bevel).Default(TBevelCut::bvNone)
      .Field("BevelWidth", &TMarksItem::BevelWidth).Default(2)
      .Property("Color", &TMarksItem::GetColor, &TMarksItem::SetColor).Default(TColor(0xFF000018))
      .ObjectProperty("Font", &TMarksItem::GetFont, &TMarksItem::SetFont)
      .Field("ShapeStyle", &TMarksItem::ShapeStyle).Default(fosRectangle)
      .Field("Transparency", &TMarksItem::Transparency).Default(0)
      .Field("Transparent", &TMarksItem::Transparent).Default(false);
  DefineClass<TSeriesMarks, TPersistent>("TSeriesMarks")
      .NoFactory()
      .Field("Angle", &TSeriesMarks::Angle).Default(0)
      .ObjectProperty("Callout", &TSeriesMarks::GetCallout, &TSeriesMarks::SetCalloutObject)
      .Field("Clip", &TSeriesMarks::Clip).Default(false)
      .Field("Color", &TSeriesMarks::Color).Default(TColor(0xFF000018))
      .Property("DrawEvery", &TSeriesMarks::DrawEvery, &TSeriesMarks::SetDrawEvery).Default(1)
      .Field("MultiLine", &TSeriesMarks::MultiLine).Default(false)
      .Field("ShapeStyle", &TSeriesMarks::ShapeStyle).Default(fosRectangle)
      .Field("Style", &TSeriesMarks::Style).Default(smsLabel)
      .Field("Transparent", &TSeriesMarks::Transparent).Default(false)
      .Field("Visible", &TSeriesMarks::Visible).Default(false);
}

// Returns the item of point i, making it if needed; i must not be negative. A new item starts with
// the marks' font, colour and transparency, so it looks like the others until changed. With two
// slots and i = 5 the list grows to six, and slots 2 to 4 stay empty. Items are held by pointer,
// so a returned reference survives growth of the list, but not the removal of the item.
TMarksItem& TSeriesMarks::MarkItem(int i) {
  if (i >= int(Items.size())) Items.resize(size_t(i) + 1);
  if (!Items[size_t(i)]) {
    Items[size_t(i)] = std::make_unique<TMarksItem>();
    Items[size_t(i)]->Font.Assign(&Font);
    Items[size_t(i)]->Color = Color;
    Items[size_t(i)]->Transparent = Transparent;
  }
  return *Items[size_t(i)];
}

void TSeriesMarks::ClearItems() {
  Items.clear();
  FSeries->Repaint();
}

// Forgets all box positions, including custom ones, and drops items unless they were read from a
// stream.
void TSeriesMarks::ResetPositions() {
  Positions.clear();
  if (!Items.empty() && !ItemsFromStream) ClearItems();
}

// Computes the box for a text at screen point (X, Y), before any arrow offset; the series must be
// on a chart. The box is centred on X and its last pixel row lies on Y. A box 40 wide and 16 high
// at (200, 100) gets its top left at (180, 85) and covers rows 85 to 100.
void TSeriesMarks::LayoutMark(const std::string& Text, int X, int Y, TSeriesMarkPosition& P) {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  TPlotCanvas* c = chart->Canvas3D();
  // The font has to be selected first, as the text width and font height below are measured with
  // it.
  ApplyMarkFont(Font);
  int lines = 1;
  int w = chart->TextBlockWidth(Text, &lines);
  const int f = c->FontHeight();
  int h = lines * f;
  // The margins are worked out from the bare text size, so this must come before w and h are
  // enlarged.
  Margins.ComputeMargins(w, h, f);
  w += Margins.HorizMarginTotal();
  h += Margins.VertMarginTotal();
  if (FSymbol && FSymbol->ShowsSymbol()) w += f - 4;
  // A visible frame 3 wide adds 2 pixels to each dimension, a hidden one adds 1.
  const int grow = Frame.Visible() ? Frame.Width() - 1 : 1;
  w += grow;
  h += grow;
  P.BoxWidth = w;
  P.BoxHeight = h;
  P.ArrowEnd = P.AnchorPoint = TPoint(X, Y);
  P.BoxTopLeft = TPoint(X - w / 2, Y - h + 1);
  if (FSymbol) FSymbol->Bounds = TRect(P.BoxTopLeft.X + 2, P.BoxTopLeft.Y + 2, P.BoxTopLeft.X + 2 + f, P.BoxTopLeft.Y + 2 + f);
}

// Selects the font for measuring and drawing, scaled by the zoom when a 3D chart zooms its text:
// size 10 at 150 percent becomes 15, and never less than 1.
void TSeriesMarks::ApplyMarkFont(const TFont& F) {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  TPlotCanvas* c = chart->Canvas3D();
  const TView3DOptions& o = chart->View3DOptions;
  if (!chart->View3D() || !o.ZoomText() || o.Zoom() == 100) {
    c->ApplyFont(F);
    return;
  }
  // The size is changed on a copy; scaling F itself would alter the stored setting and grow it
  // again with each draw.
  TFont scaled;
  scaled.Assign(const_cast<TFont*>(&F));
  scaled.SetSize(std::max(1, int(std::nearbyint(F.Size() * o.ZoomValue() * 0.01))));
  c->ApplyFont(scaled);
}

// Gives the top left corner of the box on screen. In 3D only the arrow end is projected and the
// box keeps its pixel offset from it, so the box is neither scaled nor skewed. With the arrow end
// at (200, 92), the box at (180, 77) and a projected end at (230, 80), the result is (210, 65).
TPoint TSeriesMarks::MarkToScreen(const TSeriesMarkPosition& P) const {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  if (!chart || !chart->View3D()) return P.BoxTopLeft;
  const TPoint e = chart->Canvas3D()->Project(P.ArrowEnd, ZPosition);
  return TPoint(e.X + P.BoxTopLeft.X - P.ArrowEnd.X, e.Y + P.BoxTopLeft.Y - P.ArrowEnd.Y);
}

// Draws one mark from a finished layout. Where the point has an item, its colour, transparency,
// shape, shadow and font replace those of the marks; an index outside Items or an empty slot uses
// the marks' settings.
void TSeriesMarks::DrawMark(int Index, const TSeriesMarkPosition& P, const std::string& Text) {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  TPlotCanvas* c = chart->Canvas3D();
  TMarksItem* item = Index >= 0 && Index < int(Items.size()) ? Items[size_t(Index)].get() : nullptr;
  const bool transparent = item ? item->Transparent : Transparent;
  // The callout comes before the box, so the box covers whatever part of the arrow reaches under
  // it.
  if (FCallout && (FCallout->Visible() || FCallout->Arrow.Visible()))
    FCallout->DrawCallout(*c, FSeries->PointColor(Index), P.AnchorPoint, P.BendPoint, P.ArrowEnd, ZPosition, P.HasBend,
                          chart->View3D());
  c->ApplyBrushColor(item ? item->Color : Color, transparent);
  c->ApplyPen(Frame, Frame.Color());
  const TPoint at = MarkToScreen(P);
  const TRect r(at.X, at.Y, at.X + P.BoxWidth, at.Y + P.BoxHeight);
  const int angle = Angle % 360;
  const TChartObjectShapeStyle style = item ? item->ShapeStyle : ShapeStyle;
  if (!transparent && angle == 0) (item ? item->Shadow : Shadow).DrawRect(c, r, style == fosEllipse);
  // A transparent mark still draws its outline when the frame is visible; with neither fill nor
  // frame only the symbol and text remain.
  if (!transparent || Frame.Visible()) {
    if (angle != 0) {
      // the box turned with its text about its centre
      const auto corners = RotatedCorners(r, angle);
      c->DrawPolygon(std::vector<TPoint>(corners.begin(), corners.end()));
    } else {
      switch (style) {
        case fosEllipse: c->DrawEllipse(r); break;
        case fosRoundRectangle: c->DrawRoundRectangle(r, 16, 16); break;
        default: c->DrawRectangle(r); break;
      }
    }
  }
  // the fill gradient inside the frame of a plain box
  TSeriesMarksGradient* gradient = item && item->HasGradient() ? item->Gradient() : FGradient.get();
  // Painted after the box, or the box's fill would cover it. The rectangle is one pixel smaller on
  // each side to leave the outline showing.
  if (!transparent && angle == 0 && style == fosRectangle && gradient && gradient->Visible())
    gradient->DrawGradient(*c, TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
  TRect textBox = r;
  textBox.Left += 2;
  if (FSymbol && FSymbol->ShowsSymbol()) {
    // the square in the point's colour before the text
    const int f = c->FontHeight();
    FSymbol->Color = FSeries->PointColor(Index);
    FSymbol->Transparent = false;
    // The symbol may have been made while the series was on another chart or on none, so the
    // current chart is set before drawing.
    FSymbol->SetParentChart(chart);
    FSymbol->Bounds = TRect(r.Left + 4, r.Top + 3, r.Left + f - 1, r.Top + f - 2);
    FSymbol->DrawShape(c, FSymbol->Bounds, 0, angle);
    // Moves the left edge of the text area past the symbol, so that centred and left-aligned text
    // both make room for it.
    textBox.Left += FSymbol->BoundsWidth() + 4;
  }
  ApplyMarkFont(item ? item->Font : Font);
  c->SetBackgroundMode(TRANSPARENT);
  // The middle of what the margins leave free. A text box from 102 to 160 with margins of 6 and 4
  // gives (102 + 6 + 160 - 4) / 2 = 132.
  const int xc = (textBox.Left + Margins.PxLeft + textBox.Right - Margins.PxRight) / 2;
  int x = xc;
  UINT align = TA_CENTER;
  if (TextAlign == TAlignment::taRightJustify) {
    align = TA_RIGHT;
    x = textBox.Right - Margins.PxRight;
  } else if (TextAlign == TAlignment::taLeftJustify) {
    align = TA_LEFT;
    x = textBox.Left + Margins.PxLeft;
  }
  c->SetTextAlignment(align | TA_TOP);
  const int h = c->FontHeight();
  const int penShift = Frame.Visible() ? (Frame.Width() - 1) / 2 : 0;
  const int yc = (r.Top + Margins.PxTop + r.Bottom - Margins.PxBottom) / 2;
  size_t start = 0;
  for (int n = 0; start <= Text.size(); ++n) {
    const size_t end = Text.find('\r', start);
    const std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A line break at the very end starts no further line, while an empty line in the middle still
    // takes up its height because n counts it.
    if (end == std::string::npos && line.empty() && n > 0) break;
    if (angle != 0) {
      // each line turned about the box's centre
      const double a = Angle * M_PI / 180;
      const double d = n * h + yc - r.Bottom - Margins.PxBottom + penShift;
      // Sine and cosine turn the downward line offset along with the box: at 90 degrees the sine
      // is 1 and the cosine 0, so following lines move to the right instead of down.
      const int px = xc + int(std::nearbyint(d * std::sin(a))) + (Angle == 90 ? 1 : 0);
      const int py = yc + int(std::nearbyint(d * std::cos(a)));
      c->DrawRotatedText(px, py, line, Angle);
    } else {
      c->DrawTextAt(x, r.Top + Margins.PxTop + n * h + penShift, line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
    if (start < Text.size() && Text[start] == '\n') ++start;  // the line feed of an item's line break
  }
}

// Draws the marks of the visible points in index order, so a later mark covers an earlier one.
// Nothing is drawn when the visible range is empty or unset.
void TSeriesMarks::DrawAllMarks() {
  TChartSeries* s = FSeries;
  if (s->LastShown < s->FirstShown || s->FirstShown < 0) return;
  // Line series draw their marks at the front of their depth.
  if (s->YMandatory) ZPosition = s->StartZ;
  for (int32_t i = s->FirstShown; i <= s->LastShown; ++i) {
    // Counting starts at point 0 and not at the first visible point, so scrolling does not change
    // which points are marked. With FDrawEvery = 3 they are 0, 3, 6 and so on; the value must not
    // be 0.
    if (i % FDrawEvery != 0 || s->IsNullPoint(i)) continue;
    if (i < int32_t(Items.size()) && Items[size_t(i)] && !Items[size_t(i)]->Visible) continue;
    const std::string t = s->MarkText(i);
    if (t.empty()) continue;
    TSeriesMarkPosition p;
    LayoutMark(t, s->PointScreenX(i), s->PointScreenY(i), p);
    // Line series lift the box above the point by the callout's length and distance.
    if (s->YMandatory) Callout()->ApplyArrowLength(p);
    // Points that were skipped leave empty slots here, which MarkAtPoint has to test for.
    if (Positions.size() <= size_t(i)) Positions.resize(size_t(i) + 1);
    if (!Positions[size_t(i)]) Positions[size_t(i)] = std::make_unique<TSeriesMarkPosition>();
    // A custom position replaces the fresh layout and is not overwritten. With KeepAnchor the
    // anchor still comes from the fresh layout, so the arrow follows the point while the box stays
    // where it was put.
    if (Positions[size_t(i)]->IsCustom) {
      const TPoint anchor = p.AnchorPoint;
      p = *Positions[size_t(i)];
      if (p.KeepAnchor) p.AnchorPoint = anchor;
    } else {
      *Positions[size_t(i)] = p;
    }
    DrawMark(int(i), p, t);
  }
}

// Returns the index of the mark under a screen point, or -1. It goes from the last mark to the
// first, so where boxes overlap the one drawn on top wins. The boxes are those stored by the last
// drawing, so before any drawing nothing is found.
int TSeriesMarks::MarkAtPoint(int X, int Y) const {
  for (int i = int(Positions.size()) - 1; i >= 0; --i) {
    if (i % FDrawEvery != 0 || !Positions[size_t(i)]) continue;
    const TSeriesMarkPosition& p = *Positions[size_t(i)];
    // Uses the same conversion as DrawMark, so in 3D the tested box matches the drawn one.
    const TPoint at = MarkToScreen(p);
    const TRect r(at.X, at.Y, at.X + p.BoxWidth, at.Y + p.BoxHeight);
    if (Angle > 0) {
      const auto corners = RotatedCorners(r, Angle % 360);
      if (PointInPolygon(TPoint(X, Y), std::vector<TPoint>(corners.begin(), corners.end()), 3)) return i;
    } else if (PointInRect(r, X, Y)) {
      return i;
    }
  }
  return -1;
}

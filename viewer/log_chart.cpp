/*
 * Drives one chart as the display of a flight log: builds its axes and series, attaches a log's
 * curve values, and fits, zooms and pans the view. Value axes are addressed by slot, 0 being the
 * left axis and 1 to 4 the custom ones, and AxisSlots decides which curves share a slot. A new log
 * is fitted through the chart's undo-zoom event, so ShowLog and a user's undo take the same path.
 * View changes run between Changing and Changed, and Changed redraws the marker lines because
 * their ends lie on the current axis limits.
 */
#include "viewer/log_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "classlib/printers.h"
#include "common/text_helpers.h"

namespace {
// The units the read-out writes after a curve's value.
const char* const UnitTexts[31] = {" ",    " ",    " ", " ",  "g",    "g",    "g",    "град/с", "град/с", "град/с", "м",
                                   "град", "град", "м", "мс", "град", "град", "град", "В",      "В",      " ",      " ",
                                   " ",    " ",    "g", "м",  "м/с",  "g",    "g",    "g",      "g"};
// The curves' colours (0x00BBGGRR): markers dark, curves distinct on the button-face background.
const std::array<TColor, LogSeriesCount> CurveColors = {
    0x000000, 0x000000, 0x0000A0, 0x00A000, 0x0000FF, 0x008000, 0xFF0000, 0x008080, 0x800080, 0x808000,
    0x004080, 0x4000C0, 0xC04000, 0x00A0A0, 0xA000A0, 0x0060FF, 0x60A000, 0xA06000, 0x2020A0, 0x20A020,
    0xA02020, 0x006060, 0x600060, 0x606000, 0x3050D0, 0x008040, 0x804000, 0x0000C0, 0x00C000, 0xC00000,
    0x00C0C0, 0x808080, 0xC000C0, 0xC0C000, 0x000080, 0x008000, 0x800000, 0x404040, 0x808080};
// MarkerSeries indexes this by TMarkerLine, so the order has to follow that enumeration.
constexpr std::array<TLogSeriesIndex, 4> MarkerLineSeries = {lsStartMarker, lsEndMarker, lsLevelMarker1,
                                                             lsLevelMarker2};
bool IsCurve(int32_t i) { return LogSeriesInfo(i).Role == srCurve; }
// The curves a read-out under the cursor reads: all but the four servos.
bool IsReadOutCurve(int32_t i) { return IsCurve(i) && !(i >= lsServo1 && i <= lsServo4); }
}  // namespace

// An axis kind is shown as soon as one checked series belongs to it. With Twin set, a series
// without the twin mark does not count even when it is checked, which matches ApplyModelSeries
// hiding it.
std::array<bool, AxisKindCount> GroupsShown(const TModelSettings& M, bool Twin) {
  std::array<bool, AxisKindCount> shown{};
  for (int32_t k = 0; k < SettingsSeriesCount; ++k) {
    const TSettingsSeriesKey& key = SettingsSeriesKey(k);
    if (!M.Series[size_t(k)].Checked || (Twin && !key.Twin)) continue;
    for (int32_t kind = 0; kind < AxisKindCount; ++kind)
      for (int32_t s : AxisKindInfo(kind).Series)
        if (s == key.Series) shown[size_t(kind)] = true;
  }
  return shown;
}

TLogChart::TLogChart(TChart& Chart, TComponent* SeriesOwner, const TFlightLog& Log, const TViewOptions& View)
    : FChart(Chart), FLog(Log), FView(View) {
  Build(SeriesOwner);
}

// The handlers set here in Build capture this object. They are taken off so that a later repaint
// or zoom of the chart cannot call into a destroyed one.
TLogChart::~TLogChart() {
  FChart.OnZoom = nullptr;
  FChart.OnUndoZoom = nullptr;
  FChart.OnScroll = nullptr;
  FChart.OnAllowZoom = nullptr;
  FChart.OnGetAxisLabel = nullptr;
  FChart.OnAfterDraw = nullptr;
}

TLogCurves TLogChart::Curves() const {
  TLogCurves c{};
  for (int i = 0; i < LogSeriesCount; ++i) c[size_t(i)] = FSeries[size_t(i)];
  return c;
}

// Slot 3, for example, is custom axis 2.
TChartAxis* TLogChart::SlotAxis(int Slot) const {
  return Slot == 0 ? FChart.LeftAxis() : FChart.CustomAxes.AxisAt(Slot - 1);
}

TLineSeries* TLogChart::MarkerSeries(TMarkerLine Line) const { return FSeries[size_t(MarkerLineSeries[size_t(Line)])]; }

void TLogChart::Changing() const {
  if (ViewChanging) ViewChanging();
}

// The marker lines are redrawn before the listener is told, so it finds them already fitted to the
// new axis ranges.
void TLogChart::Changed() {
  RedrawMarkerLines();
  if (ViewChanged) ViewChanged();
}

// The chart as the viewer keeps it: 2D, axes fixed by the program, four custom value axes
// placed in pixels, a horizontal legend at the top, 39 line series.
void TLogChart::Build(TComponent* SeriesOwner) {
  TChart* c = &FChart;
  // Repainting stays off until the end of Build, so the settings in between do not each ask for a
  // redraw.
  c->AutoRepaint = false;
  c->SetView3D(false);
  c->View3DWalls = false;
  c->Title.SetVisible(false);
  c->SetMarginUnits(muPixels);
  c->SetMarginLeft(5);
  c->SetMarginTop(0);
  c->SetMarginRight(LogChartMarginRight);
  c->SetMarginBottom(10);
  // A printed chart has no summary panels on it: the page's plot runs to its right margin. The
  // chart gives the window its own margins back once the page is drawn.
  c->OnBeforePrint = [c](TObject*, HDC, TRect&) { c->SetMarginRight(LogChartMarginRight); };
  c->Zoom.Pen.SetStyle(psDash);
  c->Zoom.Pen.SetWidth(2);
  c->Zoom.Pen.SetColor(clBlack);
  TChartAxis* bottom = c->BottomAxis();
  bottom->SetAutomatic(false);
  bottom->AxisValuesFormat = "0";
  // labels a whole hundredth apart at least: the texts show hundredths, so a finer step on a
  // very short log would write the same time several times
  bottom->SetIncrement(1);
  bottom->SetLabelsAngle(90);
  bottom->Title.Caption = "мин : сек , сотые сек";
  bottom->Title.Font.SetStyle(TFontStyles{fsBold});
  c->LeftAxis()->SetAutomatic(false);
  for (int i = 0; i < 5; ++i) {
    TChartAxis* a = c->CustomAxes.Add();
    a->SetAutomatic(false);
    a->PositionUnits = muPixels;
    a->Grid.SetVisible(false);
    a->SetVisible(false);
  }
  c->Legend.Alignment = laTop;
  c->Legend.SetLegendStyle(lsSeries);
  c->Legend.HorizMargin = 9;
  c->Legend.LeftPercent = 6;
  c->Legend.TopPos = 0;
  c->Legend.VertMargin = 2;
  c->Legend.VertSpacing = -1;
  c->Legend.Font.SetStyle(TFontStyles{fsBold});
  c->Legend.FontSeriesColor = true;
  c->Legend.Shadow.SetOffsetSize(0);
  c->Legend.Symbol.Width = 25;
  c->Legend.Symbol.WidthUnits = lcsPixels;
  c->Legend.Symbol.DefaultPen = false;
  c->Legend.Symbol.Pen.SetWidth(5);
  c->Legend.SetVisible(false);
  for (int i = 0; i < LogSeriesCount; ++i) {
    auto* s = new TLineSeries(SeriesOwner);
    s->SetTitle(LogSeriesInfo(i).Title);
    s->LinePen.SetWidth(2);
    s->SetSeriesColor(CurveColors[size_t(i)]);
    s->ShowInLegend = IsCurve(i) || i == lsZeroLine;
    s->SetParentChart(c);
    FSeries[size_t(i)] = s;
    const TLogSeriesInfo& info = LogSeriesInfo(i);
    // Marker numbers start at 1, so marker 1 goes to index 0. DrawEventMarkers hands the series
    // out in this order.
    if (info.Role == srEventMarker) FEventMarkerSeries[size_t(info.MarkerNumber - 1)] = s;
  }
  // the marker lines: start orange, end in the chart's own colour, level 1 dark grey with
  // square ends, level 2 blue
  Series(lsStartMarker)->SetSeriesColor(0x0080FF);
  Series(lsEndMarker)->SetSeriesColor(AutoColor);
  Series(lsLevelMarker1)->SetSeriesColor(0x414141);
  Series(lsLevelMarker1)->LinePen.SetEndStyle(esSquare);
  Series(lsLevelMarker2)->SetSeriesColor(clBlue);
  Series(lsStartMarker)->SetActive(false);
  Series(lsEndMarker)->SetActive(false);
  Series(lsZeroLine)->SetSeriesColor(clGray);
  Series(lsZeroLine)->LinePen.SetWidth(2);
  c->OnZoom = [this](TObject*) { Zoomed(); };
  c->OnUndoZoom = [this](TObject*) { UndoneZoom(); };
  c->OnScroll = [this](TObject*) { Scrolled(); };
  c->OnAllowZoom = [this](TCustomChart*, const TChartZoomRanges& Ranges, bool& Allow) { Allow = ZoomAllowed(Ranges); };
  c->OnGetAxisLabel = [this](TChartAxis* a, TChartSeries*, int32_t, std::string& t) { LabelTime(a, t); };
  c->OnAfterDraw = [this](TObject*) { DrawCaptions(); };
  c->BottomAxis()->SetVisible(false);
  c->LeftAxis()->SetVisible(false);
  AxisSlots.OnAssignAxisKind = [this](int32_t Slot, int32_t Kind) {
    TChartAxis* axis = SlotAxis(Slot);
    axis->Title.Caption = AxisKindInfo(Kind).Title;
    // the axis wears the colour of the last shown curve of its kind; with none shown it keeps its own
    for (int32_t s : AxisKindInfo(Kind).Series) {
      if (!FSeries[size_t(s)]->Active()) continue;
      const TColor colour = FSeries[size_t(s)]->SeriesColor();
      axis->LabelsFont.SetColor(colour);
      axis->Title.Font.SetColor(colour);
      axis->Axis.SetColor(colour);
      axis->Ticks.SetColor(colour);
      axis->MinorTicks.SetColor(colour);
    }
    // Slot 0 is the standard left axis, so its series get no custom axis. FitSlotAxes relies on
    // this: it counts a curve on none of the four custom axes as belonging to slot 0.
    for (int32_t s : AxisKindInfo(Kind).Series) FSeries[size_t(s)]->SetCustomVertAxis(Slot == 0 ? nullptr : axis);
  };
  c->AutoRepaint = true;
}

// Visibility and colours are set before the slots are derived and applied, because the
// OnAssignAxisKind handler colours an axis from the series active at that moment.
void TLogChart::ApplyModelSeries(const TModelSettings& M, bool Twin) {
  for (int32_t k = 0; k < SettingsSeriesCount; ++k) {
    const TSettingsSeriesKey& key = SettingsSeriesKey(k);
    TLineSeries* s = Series(key.Series);
    if (Twin && !key.Twin) {
      // the twins' windows have no such series: they stay hidden, whatever a Morvin log showed
      s->SetActive(false);
      continue;
    }
    s->SetActive(M.Series[size_t(k)].Checked);
    s->SetSeriesColor(M.Series[size_t(k)].Color);
  }
  AxisSlots.DeriveAxisSlots(GroupsShown(M, Twin), Twin);
  AxisSlots.ApplyAxisSlots();
}

// Widths holds the time and level markers' width, then the event markers', then the curves'.
// Series of other roles keep the width Build gave them.
void TLogChart::ApplyLineWidths(const std::array<int32_t, 3>& Widths) {
  for (int i = 0; i < LogSeriesCount; ++i) {
    const TLogSeriesRole role = LogSeriesInfo(i).Role;
    if (role == srTimeMarker || role == srLevelMarker) FSeries[size_t(i)]->LinePen.SetWidth(Widths[0]);
    else if (role == srEventMarker) FSeries[size_t(i)]->LinePen.SetWidth(Widths[1]);
    else if (role == srCurve) FSeries[size_t(i)]->LinePen.SetWidth(Widths[2]);
  }
}

void TLogChart::HideAxes() {
  FChart.LeftAxis()->SetVisible(false);
  for (int k = 0; k < 4; ++k) FChart.CustomAxes.AxisAt(k)->SetVisible(false);
  FChart.BottomAxis()->SetVisible(false);
  FChart.Legend.SetVisible(false);
  FChart.View3DWalls = false;
}

void TLogChart::ShowEmpty() {
  Series(lsStartMarker)->ClearPoints();
  Series(lsEndMarker)->ClearPoints();
  HideAxes();
}

TSlotAxesLayout TLogChart::PlaceSlotAxes() {
  const TSlotAxesLayout layout = AxisSlots.LayoutSlotAxes();
  FChart.SetMarginLeft(layout.MarginLeft);
  // Build set these axes to pixel units, so the value is a pixel position in spite of its name.
  for (int k = 0; k < 4; ++k) FChart.CustomAxes.AxisAt(k)->PositionPercent = layout.PositionPercent[size_t(k)];
  return layout;
}

void TLogChart::LayoutSlotAxes() {
  if (!PlaceSlotAxes().AnyInUse) {
    HideAxes();
    return;
  }
  // until the chart holds a flight, showing an axis would show an empty frame
  if (!(Series(lsAccZ)->LargestX() > 0)) return;
  ShowSlotAxes();
}

// Every axis of a slot in use is shown, and with it the time axis, the legend and the walls.
void TLogChart::ShowSlotAxes() {
  for (int k = 0; k < AxisSlotCount; ++k) {
    if (!AxisSlots.Slots[size_t(k)].InUse) continue;
    SlotAxis(k)->SetVisible(true);
    FChart.BottomAxis()->SetVisible(true);
    FChart.View3DWalls = true;
    FChart.Legend.SetVisible(true);
  }
}

// The order matters: the new values must be attached before FitToData measures them, and the zero
// line needs the time axis that FitToData has set.
void TLogChart::ShowLog(TLogCurveSet& CurveValues) {
  // the markers and curves of the last log go; the curves show the new log's values
  for (int32_t i = lsStartMarker; i <= lsAccSpeed; ++i) FSeries[size_t(i)]->ClearPoints();
  for (TLineSeries* s : FEventMarkerSeries) s->ClearPoints();
  FEventMarkers.clear();
  AttachCurveValues(CurveValues, Curves());
  for (int k = 0; k < 4; ++k) FChart.CustomAxes.AxisAt(k)->Grid.SetVisible(false);
  FChart.LeftAxis()->Grid.SetVisible(true);
  FChart.LeftAxis()->Title.Font.SetStyle(TFontStyles{fsUnderline});
  for (TLineSeries* s : FEventMarkerSeries) s->ShowInLegend = false;
  FChart.SetColor(clBtnFace);
  FChart.AutoRepaint = true;
  FitToData();
  PlaceSlotAxes();
  ShowSlotAxes();
  TLineSeries* zero = Series(lsZeroLine);
  zero->ClearPoints();
  zero->AddPointXY(0, 0);
  zero->AddPointXY(FChart.BottomAxis()->Maximum(), 0);
}

// Fills DataRange as first time, last time, lowest value, highest value over the active curves.
// With no curve active it stays all zero, which makes UndoneZoom leave the time axis alone and
// WheelStep do nothing.
void TLogChart::UpdateDataRange() {
  DataRange = {0, 0, 0, 0};
  bool first = true;
  for (int i = 0; i < LogSeriesCount; ++i) {
    TLineSeries* s = FSeries[size_t(i)];
    if (!IsCurve(i) || !s->Active()) continue;
    const float x0 = float(s->SmallestX()), x1 = float(s->LargestX()), y0 = float(s->SmallestY()),
                y1 = float(s->LargestY());
    if (first) {
      DataRange = {x0, x1, y0, y1};
      first = false;
    } else {
      DataRange[0] = std::min(DataRange[0], x0);
      DataRange[1] = std::max(DataRange[1], x1);
      DataRange[2] = std::min(DataRange[2], y0);
      DataRange[3] = std::max(DataRange[3], y1);
    }
  }
}

// UndoZoom raises the event that runs UndoneZoom, which reads DataRange, so the range has to be
// measured first.
void TLogChart::FitToData() {
  UpdateDataRange();
  FChart.UndoZoom();
}

// Sets both ends without letting the minimum pass the maximum on the way. Moving an axis from
// 0..100 to 150..200 sets the maximum first, since a minimum of 150 would lie above the old 100;
// in other cases the minimum goes first. A reversed range is ignored and the axis keeps its old
// one. Note that Max comes before Min in the arguments.
void TLogChart::SetAxisRange(TChartAxis* Axis, double Max, double Min) {
  if (Min > Max) return;
  if (Min > Axis->Maximum()) {
    Axis->SetMaximum(Max);
    Axis->SetMinimum(Min);
  } else {
    Axis->SetMinimum(Min);
    Axis->SetMaximum(Max);
  }
}

// Gives every slot in use a range from the lowest and highest values of its active curves. With
// AxisViewMode 0 the ranges are chosen so that zero lies at the same height on each axis; in the
// other modes each axis fits its own data.
void TLogChart::FitSlotAxes() {
  PlaceSlotAxes();
  double g = 100000;
  // Indexed by slot. The starting values are reversed, so the first curve of a slot replaces both.
  std::array<double, 5> mn, mx;
  mn.fill(100000);
  mx.fill(-100000);
  for (int i = 0; i < LogSeriesCount; ++i) {
    TLineSeries* s = FSeries[size_t(i)];
    if (!IsCurve(i) || !s->Active()) continue;
    g = std::min(g, s->SmallestY());
    int k = 0;
    for (int a = 0; a < 4; ++a)
      if (s->CustomVertAxis() == FChart.CustomAxes.AxisAt(a)) k = a + 1;
    mn[size_t(k)] = std::min(mn[size_t(k)], s->SmallestY());
    mx[size_t(k)] = std::max(mx[size_t(k)], s->LargestY());
  }
  const int mode = FLog.DisplaySettings.AxisViewMode;
  double r = 0.0000001;
  // r becomes the greatest depth below zero relative to the height above it, over the slots in
  // use. A highest value of 0 is left out because it would be the divisor.
  for (int k = 0; k < 5; ++k)
    if (AxisSlots.AxisInUseFlags[size_t(k)] && mn[size_t(k)] < 0 && mx[size_t(k)] != 0)
      r = std::max(r, std::fabs(mn[size_t(k)] / mx[size_t(k)]));
  for (int k = 0; k < 5; ++k) {
    if (!AxisSlots.AxisInUseFlags[size_t(k)]) continue;
    const double lo = mn[size_t(k)], hi = mx[size_t(k)];
    double a, b;
    // The margin is 5 % of the end with the larger magnitude: -10..100 becomes -15..105, and
    // -100..10 becomes -105..15.
    if (mode != 0) {
      if (std::fabs(hi) > std::fabs(lo)) {
        a = lo - 0.05 * hi;
        b = 1.05 * hi;
      } else {
        a = 1.05 * lo;
        b = hi - 0.05 * lo;
      }
      // Slot 4 takes its margins from each end separately, so 200..300 becomes 190..315.
      if (k == 4) {
        a = 0.95 * lo;
        b = 1.05 * hi;
      }
    } else if (g >= 0) {
      // Nothing is negative, so zero sits 1/21 of the way up each axis: a highest value of 100
      // gives -5.25..105.
      a = -0.0525 * hi;
      b = 1.05 * hi;
    } else {
      // The deepest axis sets the share below zero for all. With data of -20..100 and 0..50, r is
      // 0.2 and the axes run -25..105 and -12.5..52.5, both with zero at about 19 % of their
      // height.
      a = -r * hi - 0.05 * hi;
      b = 1.05 * hi;
    }
    SetAxisRange(SlotAxis(k), b, a);
  }
  // The fitted span of the left axis is the measure WheelStep uses to limit zooming out.
  FRememberedLeftRange = {float(FChart.LeftAxis()->Maximum()), float(FChart.LeftAxis()->Minimum())};
}

void TLogChart::UndoneZoom() {
  Changing();
  const float sx = DataRange[1] - DataRange[0], sy = DataRange[3] - DataRange[2];
  // Time gets a margin of 2 % of the span at each end, so 0..1000 is shown as -20..1020. Spans of
  // 1 or less leave the time axis as it was.
  if (sx > 1 && sy > 1) {
    TChartAxis* b = FChart.BottomAxis();
    b->SetAutomatic(false);
    SetAxisRange(b, DataRange[1] + sx / 50, DataRange[0] - sx / 50);
  }
  FitSlotAxes();
  Changed();
}

// The values at the zoom rectangle's two edges if an active curve uses the axis, otherwise the
// present range, since the rectangle would not change that axis. The pair is not sorted by size;
// ZoomAllowed uses only the distance.
std::pair<double, double> TLogChart::ZoomedCustomRange(int Slot) const {
  TChartAxis* a = SlotAxis(Slot);
  for (int i = 0; i < LogSeriesCount; ++i) {
    TLineSeries* s = FSeries[size_t(i)];
    if (IsCurve(i) && s->Active() && s->GetVertAxis() == a)
      return {a->AxisPixelToValue(FChart.Zoom.Y0), a->AxisPixelToValue(FChart.Zoom.Y1)};
  }
  return {a->Minimum(), a->Maximum()};
}

// One slot in use whose new range still reaches its ZoomLimit is enough to allow the zoom. It is
// refused when all of them would become too narrow, or when none is in use.
bool TLogChart::ZoomAllowed(const TChartZoomRanges& Ranges) const {
  for (int k = 0; k < AxisSlotCount; ++k) {
    const TAxisSlot& slot = AxisSlots.Slots[size_t(k)];
    if (!slot.InUse) continue;
    const auto [lo, hi] = k == 0 ? std::make_pair(Ranges.LeftMin, Ranges.LeftMax) : ZoomedCustomRange(k);
    if (std::fabs(float(hi - lo)) >= slot.ZoomLimit) return true;
  }
  return false;
}

// The chart zoomed its standard axes to the rectangle (the veto allowed it): the custom axes
// zoom with the left axis.
void TLogChart::Zoomed() {
  Changing();
  const TPlotZoom& z = FChart.Zoom;
  for (int i = 0; i < LogSeriesCount; ++i) {
    TLineSeries* s = FSeries[size_t(i)];
    if (!IsCurve(i) || !s->Active()) continue;
    TChartAxis* v = s->GetVertAxis();
    if (v != FChart.LeftAxis()) v->FixRange(v->AxisPixelToValue(z.Y0), v->AxisPixelToValue(z.Y1));
  }
  Changed();
}

// A pan step: the time axis kept within 5 % of the data span beyond the data, the markers
// following the view.
void TLogChart::Scrolled() {
  Changing();
  // Without a flight of at least a few points there is no span to hold the view to.
  if (FSeries[lsAccZ]->LargestX() >= 5) {
    const float S = DataRange[1] - DataRange[0];
    bool clamped = false;
    TChartAxis* b = FChart.BottomAxis();
    // With data from 0 to 1000 the view may start as early as -50. Once it passes that, its start
    // is put at about -49.98, just inside the limit, so the next step does not count as beyond it.
    if (DataRange[0] - S / 20 > b->Minimum()) {
      SetAxisRange(b, FPanLimitMax, DataRange[0] - S / 20.01);
      clamped = true;
    } else {
      // Remembers the right end from the last step within the left limit. Clamping restores this
      // end too, so the view stops there instead of shrinking as the drag goes on.
      FPanLimitMax = float(b->Maximum());
    }
    if (DataRange[1] + S / 20 < b->Maximum()) {
      SetAxisRange(b, DataRange[1] + S / 19.99, FPanLimitMin);
      clamped = true;
    } else {
      FPanLimitMin = float(b->Minimum());
    }
    // After a clamp only vertical panning stays on, until a step within both limits or a new
    // StartPanning allows both directions again.
    FChart.AllowPanning = clamped ? pmVertical : pmBoth;
  }
  Changed();
}

// Turns the whole number the axis would write into a time text, counted from TimeOrigin in
// hundredths. With the origin at 800, the label 500 becomes a minus sign and the text for 300,
// because FormatTimeText is given the magnitude only.
void TLogChart::LabelTime(TChartAxis* Axis, std::string& Text) {
  if (!TimeOriginOn()) TimeOrigin = 0;
  if (Axis != FChart.BottomAxis()) return;
  int v = 0;
  try {
    // A label that is not a number throws here and keeps its text.
    v = std::stoi(Text);
  } catch (...) {
    return;
  }
  const int t = int(std::nearbyint(v - TimeOrigin));
  Text = t >= 0 ? FormatTimeText(t) : "-" + FormatTimeText(-t);
}

void TLogChart::StartPanning() {
  RightButtonHeld = true;
  FChart.AllowPanning = pmBoth;
  // Scrolled may clamp on its very first step, before it has recorded a right end of its own, so
  // the present one is stored now.
  FPanLimitMax = float(FChart.BottomAxis()->Maximum());
}

// Moves the grid and the underlined title to the axis under X, taking 60 pixels for each slot in
// use. The strips run from the highest used slot on the left to the lowest on the right: with
// slots 0, 1 and 3 in use, X = 10 picks slot 3 and X = 70 picks slot 1. Beyond the last strip
// nothing changes.
void TLogChart::HighlightSlotAxisAt(int X) {
  std::vector<int> used;
  for (int k = 0; k < AxisSlotCount; ++k)
    if (AxisSlots.AxisInUseFlags[size_t(k)]) used.push_back(k);
  const int i = X / 60;
  if (i >= int(used.size())) return;
  for (int k = 0; k < AxisSlotCount; ++k) {
    SlotAxis(k)->Grid.SetVisible(false);
    SlotAxis(k)->Title.Font.SetStyle(TFontStyles{});
  }
  TChartAxis* a = SlotAxis(used[used.size() - 1 - size_t(i)]);
  a->Grid.SetVisible(true);
  a->Title.Font.SetStyle(TFontStyles{fsUnderline});
}

// Finds a curve passing near the cursor and writes its value with the unit. When several are near,
// the one with the highest series index wins, since each hit overwrites Text.
bool TLogChart::ReadCurvesAt(int X, int Y, std::string& Text) const {
  bool found = false;
  for (int32_t curve = 0; curve < LogSeriesCount; ++curve) {
    if (!IsReadOutCurve(curve)) continue;
    TLineSeries* s = FSeries[size_t(curve)];
    if (!s->Active() || s->LargestX() <= 0) continue;
    const double t = s->HorizPixelToValue(X);
    if (t < 0) continue;
    // Points are one hundredth apart from time 0, so the rounded time is also the point's index.
    const int i = int(std::nearbyint(t));
    if (!(i < s->LargestX()) || i >= s->PointCount()) continue;
    TChartAxis* v = s->GetVertAxis();
    // The cursor may be off by 2 % of the visible range: on an axis of 0..100 a point at 50 is
    // found between 48 and 52.
    const double tol = (v->Maximum() - v->Minimum()) / 50;
    const double y = s->PointY(i), at = s->VertPixelToValue(Y);
    if (y - tol < at && at < y + tol) {
      Text = FormatFixedComma(2, y) + UnitTexts[curve];
      found = true;
    }
  }
  return found;
}

// Scales the value axes by F about the value under the mouse, which therefore keeps its place on
// the screen. For an axis of 0..100 with the mouse at 20, F = 0.95 gives 1..96. All new ranges are
// worked out first, and they are applied if at least one slot in use still reaches its ZoomLimit;
// otherwise no axis moves.
void TLogChart::ZoomValueAxes(float F) {
  std::array<double, 5> lo{}, hi{};
  bool accepted = false;
  for (int k = 0; k < AxisSlotCount; ++k) {
    TChartAxis* a = SlotAxis(k);
    TLineSeries* through = nullptr;
    for (int i = 0; i < LogSeriesCount; ++i)
      if (IsCurve(i) && FSeries[size_t(i)]->GetVertAxis() == a) through = FSeries[size_t(i)];
    const double c = through ? through->VertPixelToValue(LastMouseY) : a->AxisPixelToValue(LastMouseY);
    lo[size_t(k)] = float(c - F * (c - a->Minimum()));
    hi[size_t(k)] = float(c + F * (a->Maximum() - c));
    if (AxisSlots.Slots[size_t(k)].InUse &&
        std::fabs(hi[size_t(k)] - lo[size_t(k)]) >= AxisSlots.Slots[size_t(k)].ZoomLimit)
      accepted = true;
  }
  if (!accepted) return;
  for (int k = 0; k < AxisSlotCount; ++k)
    if (AxisSlots.Slots[size_t(k)].InUse) SetAxisRange(SlotAxis(k), hi[size_t(k)], lo[size_t(k)]);
}

// The listener hears of the coming change at every step, but Changed runs only when WheelStep
// returns true.
void TLogChart::Wheel(int WheelDelta, bool Ctrl) {
  Changing();
  if (WheelStep(WheelDelta, Ctrl)) Changed();
}

// A delta of 0 or less zooms out, a positive one zooms in. The plain wheel works on the time axis,
// the wheel with the right button held on the value axes, and with Ctrl on both. A false result
// means the step was refused.
bool TLogChart::WheelStep(int WheelDelta, bool Ctrl) {
  TChartAxis* b = FChart.BottomAxis();
  const double p = Series(lsAccZ)->HorizPixelToValue(LastMouseX);
  const float S = DataRange[1] - DataRange[0];
  // DataRange is all zero while no curve is shown, and there is nothing to zoom.
  if (S < 0.01f) return false;
  const double L = std::fabs(FChart.LeftAxis()->Maximum() - FChart.LeftAxis()->Minimum());
  // Value axes may be zoomed out while the left axis spans less than three times its fitted range.
  const double R = 3 * std::fabs(FRememberedLeftRange[0] - FRememberedLeftRange[1]);
  // Keeps the time under the mouse in place: a view of 0..1000 with the mouse at 400 and f = 0.95
  // becomes 20..970.
  auto zoomBottom = [&](double f) {
    b->SetAutomatic(false);
    const double mx = p + (b->Maximum() - p) * f, mn = p - (p - b->Minimum()) * f;
    SetAxisRange(b, mx, mn);
  };
  if (WheelDelta <= 0) {
    if (!Ctrl && RightButtonHeld) {
      if (L < R) ZoomValueAxes(1.05f);
      return true;
    }
    // An earlier step may have passed the 5 % limit, so the start is first pulled back to it. If
    // the end is also past its limit the view is fully zoomed out and the step stops there, with
    // Ctrl as well.
    if (DataRange[0] - S / 20 > b->Minimum()) SetAxisRange(b, b->Maximum(), DataRange[0] - S / 20);
    if (DataRange[1] + S / 20 < b->Maximum()) return true;
    zoomBottom(1.05);
    if (Ctrl && L < R) ZoomValueAxes(1.05f);
    return true;
  }
  if (Ctrl) {
    // A time axis showing less than 4 hundredths refuses the whole step, value axes included.
    if (b->Maximum() - b->Minimum() < 4) return false;
    // Labels are at least one hundredth apart, so at a label step of 1 the time axis has reached
    // its finest view. The value axes may still go on.
    if (b->AxisLabelStep() > 1) zoomBottom(0.95);
    ZoomValueAxes(0.95f);
    return true;
  }
  if (RightButtonHeld) {
    ZoomValueAxes(0.95f);
    return true;
  }
  if (b->Maximum() - b->Minimum() >= 4 && b->AxisLabelStep() > 1) {
    zoomBottom(0.95);
    return true;
  }
  return false;
}

// ---- the marker lines ----

bool TLogChart::MarkerShown(TMarkerLine Line) const {
  // A line is tested along the direction it runs. A time line may stand at time 0 but reaches up
  // the value axis, and a level may be 0 or negative but its line reaches along the time axis.
  TLineSeries* s = MarkerSeries(Line);
  return s->Active() && (Line == mlStart || Line == mlEnd ? s->LargestY() > 0 : s->LargestX() > 0);
}

// Replaces the line with a vertical one at T. For an axis of -10..100, tlExact runs from -10 to
// 100, tlPlacing half a span further at each end, from -65 to 155, and tlTyped from -15 to 150.
// The next Changed redraws it as tlExact.
void TLogChart::DrawTimeLine(TMarkerLine Line, float T, TTimeLineShape Shape) {
  const double lo = FChart.LeftAxis()->Minimum(), hi = FChart.LeftAxis()->Maximum();
  double p = std::fabs(hi - lo);
  if (p == 0) p = 0.1;
  double y0 = lo, y1 = hi;
  if (Shape == tlPlacing) {
    y0 = lo - p / 2;
    y1 = hi + p / 2;
  } else if (Shape == tlTyped) {
    y0 = 1.5 * lo;
    y1 = 1.5 * hi;
  }
  TLineSeries* s = MarkerSeries(Line);
  s->ClearPoints();
  s->AddPointXY(T, y0);
  s->AddPointXY(T, y1);
}

void TLogChart::DrawLevelLine(TMarkerLine Line, float L) {
  TLineSeries* s = MarkerSeries(Line);
  s->ClearPoints();
  s->AddPointXY(FChart.BottomAxis()->Minimum(), L);
  s->AddPointXY(FChart.BottomAxis()->Maximum(), L);
}

// Time lines are redrawn even while hidden, their series' active state keeping them out of sight.
// Level lines are redrawn only if they have points, so a cleared one does not come back.
void TLogChart::RedrawMarkerLines() {
  DrawTimeLine(mlStart, StartMarkerTime, tlExact);
  DrawTimeLine(mlEnd, EndMarkerTime, tlExact);
  if (MarkerSeries(mlLevel1)->LargestX() > 0) DrawLevelLine(mlLevel1, LevelMarker1);
  if (MarkerSeries(mlLevel2)->LargestX() > 0) DrawLevelLine(mlLevel2, LevelMarker2);
  DrawEventMarkers();
}

void TLogChart::ShowEventMarkers(TEventMarkerChoice Choice) {
  // The choice maps an event code to its colour and is kept, because each change of view draws the
  // markers again from it.
  FEventMarkerChoice = std::move(Choice);
  DrawEventMarkers();
}

void TLogChart::ShowEventMarkerLines(bool Show) {
  for (TLineSeries* s : FEventMarkerSeries) s->SetActive(Show);
}

// Draws one vertical line for each chosen event, in point order, until the marker series run out;
// later events then get no line. FEventMarkers is filled in step, so its entry n describes the
// line in series n.
void TLogChart::DrawEventMarkers() {
  for (TLineSeries* s : FEventMarkerSeries) s->ClearPoints();
  FEventMarkers.clear();
  if (!FLog.LogLoaded) return;
  const auto [lo, hi] = LeftAxisRange();
  const TPointEventCodes& codes = FLog.PointEventCodes;
  // The count is held at 0 or above before it becomes unsigned, where a negative one would turn
  // into a huge limit.
  const size_t points = std::min(codes.size(), size_t(std::max(0, FLog.LogPointCount())));
  for (const TPointEventCodes::TEntry& entry : codes.Entries()) {
    // Entries are in point order, so the first one past the end finishes the loop.
    if (size_t(entry.Point) >= points || FEventMarkers.size() >= FEventMarkerSeries.size()) break;
    const auto chosen = FEventMarkerChoice.find(entry.Code);
    // An event whose code was not chosen uses up no series.
    if (chosen == FEventMarkerChoice.end()) continue;
    const TColor colour = chosen->second;
    TLineSeries* s = FEventMarkerSeries[FEventMarkers.size()];
    s->SetSeriesColor(colour);
    s->AddPointXY(double(entry.Point), lo, std::string(), colour);
    s->AddPointXY(double(entry.Point), hi, std::string(), colour);
    FEventMarkers.push_back({int32_t(entry.Point), entry.Code, colour});
  }
}

void TLogChart::ClearTimeLines() {
  // The times go back to 0 as well, because RedrawMarkerLines draws from them and not from the
  // series' points.
  StartMarkerTime = EndMarkerTime = TimeOrigin = 0;
  for (TMarkerLine line : {mlStart, mlEnd}) {
    MarkerSeries(line)->ClearPoints();
    MarkerSeries(line)->SetActive(false);
  }
  FChart.Invalidate();
}

void TLogChart::ClearLevelLines() {
  LevelMarker1 = LevelMarker2 = 0;
  for (TMarkerLine line : {mlLevel1, mlLevel2}) {
    MarkerSeries(line)->ClearPoints();
    MarkerSeries(line)->SetActive(false);
  }
  FChart.Invalidate();
}

// The repaint makes LabelTime write the time labels anew from this origin.
void TLogChart::ApplyTimeOrigin() {
  TimeOrigin = TimeOriginOn() ? StartMarkerTime : 0;
  FChart.Invalidate();
}

// ---- the printed page ----

TRect TLogChart::PageRectangle(int PageWidth, int PageHeight, int DpiX, int DpiY) const {
  const TRect chart = FChart.DrawingRectangle();
  // At least 1 each, as both are divisors below.
  const double w = std::max<LONG>(1, chart.Width()), h = std::max<LONG>(1, chart.Height());
  // printer pixels across per chart pixel; down it is the same length on paper
  const double down = DpiX > 0 && DpiY > 0 ? double(DpiY) / DpiX : 1;
  // The larger scale that keeps the chart within 90 % of the page's width and 80 % of its height.
  // A 1000 x 500 chart on a 6000 x 4000 page with equal resolutions gets 5.4, the smaller of 5.4
  // and 6.4, and becomes 5400 x 2700 with its corner at 300, 400.
  const double scale = std::min(PageWidth * 0.9 / w, PageHeight * 0.8 / (h * down));
  const int width = int(std::lround(w * scale)), height = int(std::lround(h * scale * down));
  const int left = (PageWidth - width) / 2, top = int(std::lround(PageHeight * 0.1));
  return TRect(left, top, left + width, top + height);
}

void TLogChart::Print(const std::string& Title) {
  TPrinter* printer = Printer();
  const HDC dc = printer->Handle();
  FChart.PrintChart(PageRectangle(printer->PageWidth(), printer->PageHeight(), GetDeviceCaps(dc, LOGPIXELSX),
                                  GetDeviceCaps(dc, LOGPIXELSY)),
                    Title);
}

// ---- captions and ticks after the chart is drawn ----

void TLogChart::DrawCaptions() {
  // Runs after the chart is drawn, so the pixel positions asked of series and axes belong to this
  // drawing, and what is drawn here lies over the curves.
  TPlotCanvas* c = FChart.Canvas3D();
  if (!c) return;
  const int leftLine = FChart.LeftAxis()->PosAxis;
  const int legendHeight = FChart.Legend.Visible() ? FChart.Legend.BoundsHeight() : 0;
  // from the top of the chart's drawing, which on a page is the top of the chart's rectangle
  const int captionY = c->Bounds.Top + (FView.ViewListListGraphics ? legendHeight + 6 : 3);
  TFont font;
  font.SetColor(clBlack);
  // A caption that would run into the one drawn before it goes a line lower.
  int takenRight = INT32_MIN;
  // Writes Text beside the first point of a marker line, on an opaque background so that curves do
  // not run through the letters. Nothing is written for an empty line or one left of the value
  // axis.
  auto caption = [&](TLineSeries* s, const char* Text, bool Zero) {
    if (s->LargestX() <= 0 || s->PointCount() < 1) return;
    const int x = s->PointScreenX(0);
    if (x < leftLine) return;
    c->ApplyPlainPen(clBlack);
    font.SetStyle(TFontStyles{fsBold});
    c->ApplyFont(font);
    c->SetFontColor(clBlack);
    c->SetTextAlignment(TA_LEFT | TA_TOP);
    c->SetBackgroundMode(OPAQUE);
    c->SetBackgroundColor(TColor(0xFFFFFE));
    c->ApplyBrushColor(TColor(0xFFFFFE));
    // Less than 4 pixels after the previous caption counts as running into it. The starting
    // INT32_MIN keeps the first caption on the upper line.
    const int y = x + 2 < takenRight + 4 ? captionY + c->FontHeight() + 2 : captionY;
    c->DrawTextAt(x + 2, y, Text);
    takenRight = x + 2 + c->MeasureTextWidth(Text);
    c->ApplyBrushColor(clBtnFace);
    c->SetBackgroundColor(clBtnFace);
    if (Zero) c->DrawTextAt(x - 10, FChart.BottomAxis()->PosAxis - 16, "0");
    c->SetBackgroundMode(TRANSPARENT);
    font.SetStyle(TFontStyles{});
    c->ApplyFont(font);
  };
  // The start goes first, so when the two are close it is the end's caption that moves down. The
  // "0" above the time axis marks the start as the origin of the time labels.
  caption(MarkerSeries(mlStart), "Начало", TimeOriginOn());
  caption(MarkerSeries(mlEnd), "Конец ", false);
  // where the acceleration first reached zero, on the barometric altitude
  TLineSeries* alt = Series(lsAltBaro);
  const int32_t zero = FLog.ZeroAccelPoint;
  if (alt->Active() && zero >= 0 && zero < alt->PointCount()) {
    const int x = alt->PointScreenX(zero), y = alt->PointScreenY(zero);
    if (x >= leftLine) {
      c->ApplyPlainPen(clBlack);
      c->DrawLine(x - 8, y, x + 8, y);
      c->DrawLine(x - 8, y + 1, x + 8, y + 1);
    }
  }
  // where the log's records change to ten points each
  const int32_t slow = FLog.FirstSlowPoint;
  TLineSeries* accZ = Series(lsAccZ);
  // The point has to exist in both curves: the acceleration curve decides whether the tick is
  // shown, the altitude curve gives its position.
  if (slow > 0 && accZ->Active() && slow < accZ->PointCount() && slow < alt->PointCount()) {
    // The tick stands at the height of the first altitude point, not at the curve's height at that
    // time.
    const int x = alt->PointScreenX(slow), y = alt->PointScreenY(0);
    c->ApplyPlainPen(clBlack);
    c->DrawLine(x, y + 8, x, y - 8);
    c->DrawLine(x + 1, y + 8, x + 1, y - 8);
  }
  // level markers: a tick on the left axis and on every custom axis in use
  for (TMarkerLine line : {mlLevel1, mlLevel2}) {
    TLineSeries* s = MarkerSeries(line);
    // The second point is read below, so a line with fewer than two is passed over.
    if (s->LargestX() <= 0 || s->PointCount() < 2) continue;
    const int y = s->PointScreenY(1) - 1;
    c->ApplyPlainPen(s->SeriesColor());
    c->ApplyBrushColor(clWhite);
    std::vector<int> lines = {leftLine};
    for (int k = 1; k < AxisSlotCount; ++k)
      if (AxisSlots.AxisInUseFlags[size_t(k)]) lines.push_back(SlotAxis(k)->PosAxis);
    for (int a : lines) {
      c->DrawLine(a - 1, y, a + 8, y);
      c->DrawLine(a - 1, y + 1, a + 8, y + 1);
    }
  }
}

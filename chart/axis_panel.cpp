/*
 * Keeps a chart's series and axes and turns them into one drawing pass. DrawChart drives the pass:
 * it settles the depth order, lays the axes out inside ChartRect, adds the margins the series ask
 * for, and then draws walls, axes, series and marks. The scales come from the bounds of the series
 * values, narrowed to the current page when paging is on. The axis list starts with six standard
 * axes in a fixed order, followed by the custom ones, and several loops rely on those positions.
 * Series are held as plain pointers, while the axes are owned here.
 */
#include "chart/axis_panel.h"

#include "chart/marks.h"

#include <algorithm>
#include <cmath>

#include "chart/chart_messages.h"
#include "chart/series.h"
#include "classlib/filer.h"
#include "chart/sort_helpers.h"

// The custom list owns the new axis. The returned pointer stays good when the list grows, because
// only the owning pointers move, not the axis itself.
TChartAxis* TChartCustomAxes::Add() {
  auto a = std::make_unique<TChartAxis>(FChart, false, false);
  TChartAxis* r = a.get();
  FItems.push_back(std::move(a));
  FChart->AxisAdded(r);
  return r;
}

// An empty list is left as it is. The axis must still exist while the chart and the series let go
// of it, so pop_back, which destroys it, comes last; a series keeping the pointer would be left
// with a dangling one.
void TChartCustomAxes::RemoveLast() {
  if (FItems.empty()) return;
  TChartAxis* a = FItems.back().get();
  FChart->AxisRemoved(a);
  for (TChartSeries* s : FChart->SeriesList()) {
    if (s->CustomVertAxis() == a) s->SetCustomVertAxis(nullptr);
    if (s->CustomHorizAxis() == a) s->SetCustomHorizAxis(nullptr);
  }
  FItems.pop_back();
}

TChartAxis* TChartCustomAxes::AxisAt(int i) const {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FItems[size_t(i)].get();
}

// The order of the add calls is a contract: LayoutAxes lets indexes 0 to 4 reserve space, and the
// destructor keeps the first six entries. A new standard axis would need both places changed.
TCustomAxisPanel::TCustomAxisPanel(TComponent* AOwner) : TCustomPlotPanel(AOwner) {
  AutoRepaint = false;
  auto add = [&](bool h, bool other) {
    FStandardAxes.push_back(std::make_unique<TChartAxis>(this, h, other));
    FAxes.push_back(FStandardAxes.back().get());
  };
  add(true, false);   // bottom
  add(true, true);    // top
  add(false, false);  // left
  add(false, true);   // right
  add(false, true);   // depth
  add(false, false);  // depth top
  // AxisShown and SeriesBound test this flag: a depth axis is shown only in 3D, and its range
  // comes from the depth orders instead of series values.
  DepthAxis()->IsDepthAxis = DepthTopAxis()->IsDepthAxis = true;
  DepthAxis()->SetVisible(false);
  DepthTopAxis()->SetVisible(false);
  // the depth axes run along the floor (depth) and the top of the left wall (depth top)
  DepthAxis()->SetZPosition(0);
  DepthTopAxis()->SetZPosition(0);
  AutoRepaint = true;
}

// The loop ends only because SetParentChart(nullptr) takes the series out of FSeries. Cutting the
// axis list to six then drops the custom entries while the standard ones stay.
TCustomAxisPanel::~TCustomAxisPanel() {
  AutoRepaint = false;
  while (!FSeries.empty()) FSeries.back()->SetParentChart(nullptr);
  // Custom axes leave the list before they go.
  FAxes.resize(6);
}

// Attaching a series twice has no effect. The series enters the list before SetParentChart is
// called, so a nested AttachSeries for the same series returns at the first check instead of
// adding it again.
void TCustomAxisPanel::AttachSeries(TChartSeries* S) {
  if (std::find(FSeries.begin(), FSeries.end(), S) != FSeries.end()) return;
  FSeries.push_back(S);
  if (S->ParentChart() != this) S->SetParentChart(this);
  if (OnAddSeries) OnAddSeries(S);
  Invalidate();
}

// An unknown series is ignored without an event. OnRemoveSeries runs after the erase, so its
// handler sees the list without the series.
void TCustomAxisPanel::DetachSeries(TChartSeries* S) {
  auto it = std::find(FSeries.begin(), FSeries.end(), S);
  if (it == FSeries.end()) return;
  FSeries.erase(it);
  if (OnRemoveSeries) OnRemoveSeries(S);
  Invalidate();
}

int TCustomAxisPanel::NumActiveSeries() const {
  return int(std::count_if(FSeries.begin(), FSeries.end(), [](TChartSeries* s) { return s->Active(); }));
}

// The index counts only series that pass the filter, not positions in FSeries: with A hidden from
// the legend and B and C shown, index 1 gives C. An index past the last match gives nullptr.
TChartSeries* TCustomAxisPanel::LegendSeriesAt(int i, bool OnlyActive) const {
  int n = 0;
  for (TChartSeries* s : FSeries) {
    if (!s->ShowInLegend || (OnlyActive && !s->Active())) continue;
    if (n++ == i) return s;
  }
  return nullptr;
}

void TCustomAxisPanel::AxisRemoved(TChartAxis* A) { FAxes.erase(std::remove(FAxes.begin(), FAxes.end(), A), FAxes.end()); }

// The test c != A keeps an axis that names itself as Master from being set from its own range.
void TCustomAxisPanel::FollowMasterRange(TChartAxis* A) {
  for (int i = 0; i < CustomAxes.Count(); ++i) {
    TChartAxis* c = CustomAxes.AxisAt(i);
    if (c->Master == A && c != A) c->FixRange(A->Minimum(), A->Maximum());
  }
}

// List order matters: the first active series that either uses no axes at all or uses A decides
// the answer. With no active series the result is true, so an empty chart still shows its axes.
bool TCustomAxisPanel::AxisHasSeries(TChartAxis* A) const {
  bool anyActive = false;
  for (TChartSeries* s : FSeries) {
    if (!s->Active()) continue;
    anyActive = true;
    if (!s->UsesAxes()) return false;
    if (s->UsesAxis(A)) return true;
  }
  return !anyActive;
}

bool TCustomAxisPanel::AxisShown(TChartAxis* A) const {
  if (!AxisVisible || !A->Visible()) return false;
  if (A->IsDepthAxis) return const_cast<TCustomAxisPanel*>(this)->View3D();
  return AxisHasSeries(A);
}

int32_t TCustomAxisPanel::LargestPointCount() const {
  int32_t n = 0;
  for (TChartSeries* s : FSeries)
    if (s->Active()) n = std::max(n, s->PointCount());
  return n;
}

// FirstSeriesOnAxis, FullestSeriesOnAxis and SeriesBound use this as a fallback switch: when no
// active series uses the axis, they let inactive ones supply the values.
bool TCustomAxisPanel::NoActiveSeriesOn(TChartAxis* A) const {
  for (TChartSeries* s : FSeries)
    if (s->Active() && s->UsesAxis(A)) return false;
  return true;
}

TChartSeries* TCustomAxisPanel::FirstSeriesOnAxis(TChartAxis* A) const {
  const bool any = NoActiveSeriesOn(A);
  for (TChartSeries* s : FSeries)
    if ((any || s->Active()) && s->UsesAxis(A)) return s;
  return nullptr;
}

// On equal point counts the earlier series wins, because only a strictly larger count replaces it.
TChartSeries* TCustomAxisPanel::FullestSeriesOnAxis(TChartAxis* A) const {
  const bool any = NoActiveSeriesOn(A);
  TChartSeries* r = nullptr;
  for (TChartSeries* s : FSeries)
    if ((any || s->Active()) && s->UsesAxis(A) && (!r || s->PointCount() > r->PointCount())) r = s;
  return r;
}

// Works in two ways: the axis along the X values takes the bounds of the current page from the
// fullest series, while other axes take the extreme over all their series. The result is 0 when
// nothing contributes. For a depth axis with MaxZOrder 2 the range is -0.5 to 2.5, half a step
// beyond the outer layers.
double TCustomAxisPanel::SeriesBound(TChartAxis* A, bool Smallest) const {
  // Depth axes span the depth orders (one in 2D).
  if (A->IsDepthAxis) return Smallest ? -0.5 : MaxZOrder + 0.5;
  const int perPage = Pages.MaxPointsPerPage();
  if (perPage >= 1) {
    // The axis that carries the X values shows the current page.
    TChartSeries* first = FirstSeriesOnAxis(A);
    // YMandatory means the X values run horizontally, so the two flags being equal marks the X
    // axis in both orientations. With no series on the axis, the horizontal one is assumed.
    const bool carriesX = first ? (first->YMandatory == A->Horizontal) : A->Horizontal;
    if (carriesX) {
      TChartSeries* s = FullestSeriesOnAxis(A);
      if (!s || s->PointCount() == 0) return 0;
      int32_t lo = 0, hi = 0;
      SeriesPageRange(s, lo, hi);
      TChartValueList* list = A->Horizontal ? s->XValues() : s->YValues();
      const double a = list->Value(lo), b = list->Value(hi);
      if (Smallest) return a;
      // With 10 points per page and a last page of 4 points from 20 to 23, the upper bound becomes
      // 20 + 10 * 3 / 4 = 27.5. A single point has no spread to scale, so perPage / d is added
      // instead, giving 30 for a point at 20.
      const int32_t d = hi - lo + 1;
      // a short last page keeps the scale of a full one
      if (!Pages.ScaleLastPage() && d < perPage) return a == b ? a + double(perPage) / d : a + perPage * (b - a) / d;
      return b;
    }
  }
  const bool any = NoActiveSeriesOn(A);
  // With AutoScale the value axis fits only the points on the current page, not the whole series.
  const bool pageOnly = perPage >= 1 && Pages.AutoScale();
  bool first = true;
  double r = 0;
  for (TChartSeries* s : FSeries) {
    if ((!any && !s->Active()) || s->PointCount() == 0 || !s->UsesAxis(A)) continue;
    double v;
    if (pageOnly) {
      // A series that ends before the page starts has nothing to measure and is skipped; the end
      // index is also limited to its last point.
      const int32_t n = s->PointCount(), from = PageStart();
      if (from >= n) continue;
      double lo = 0, hi = 0;
      (A->Horizontal ? s->XValues() : s->YValues())->RangeExtremes(from, std::min(from + perPage, n) - 1, lo, hi);
      v = Smallest ? lo : hi;
    } else if (A->Horizontal) {
      v = Smallest ? s->SmallestX() : s->LargestX();
    } else {
      v = Smallest ? s->SmallestY() : s->LargestY();
    }
    // The flag lets the first value in whatever it is; starting the comparison from r = 0 would
    // give 0 as the minimum of all-positive data.
    if (first || (Smallest ? v < r : v > r)) r = v;
    first = false;
  }
  return r;
}

// Never less than 1, even without paging, series or points. The fullest active series counts and
// the division rounds up: 25 points at 10 per page give (25 + 9) / 10 = 3. The sum is made in 64
// bits so that it cannot overflow.
int TCustomAxisPanel::PageCount() const {
  const int perPage = Pages.MaxPointsPerPage();
  if (perPage <= 0 || FSeries.empty()) return 1;
  auto pagesOn = [&](TChartAxis* A) {
    int32_t n = 0;
    for (TChartSeries* s : FSeries)
      if (s->Active() && s->UsesAxis(A)) n = std::max(n, s->PointCount());
    return n == 0 ? 1 : int((int64_t(n) + perPage - 1) / perPage);
  };
  // the axes along the X values of the first series
  if (FSeries.front()->YMandatory) return std::max(pagesOn(BottomAxis()), pagesOn(TopAxis()));
  return std::max(pagesOn(RightAxis()), pagesOn(LeftAxis()));
}

// Both indexes are inclusive, and -1 for an empty series, so callers must test for that before
// reading values. With 25 points, 10 per page and page 3, First is 20 and Last is 24.
void TCustomAxisPanel::SeriesPageRange(TChartSeries* S, int32_t& First, int32_t& Last) const {
  const int32_t n = S->PointCount();
  const int32_t perPage = Pages.MaxPointsPerPage();
  if (n == 0) {
    First = Last = -1;
    return;
  }
  if (perPage <= 0) {
    First = 0;
    Last = n - 1;
    return;
  }
  First = perPage * (Pages.Current() - 1);
  // Reached when this series has fewer points than the page needs, since the page count follows
  // the longest series. It then shows its last full page, or starts at 0 when it has none.
  if (First >= n) First = perPage * std::max(0, n / perPage - 1);
  Last = First + perPage - 1;
  // The remainder cannot be 0 here: First is a multiple of perPage below n, and a full page would
  // have kept Last below n.
  if (Last >= n) Last = First + (n % perPage) - 1;
}

// A source of another type goes to the base class alone. The custom axis lists are brought to
// equal length before copying, as AxisAt throws for an index outside the list.
void TCustomAxisPanel::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TCustomAxisPanel*>(Source);
  if (!p) return TCustomPlotPanel::Assign(Source);
  FChart3DPercent = p->FChart3DPercent;
  AxisBehind = p->AxisBehind;
  AxisVisible = p->AxisVisible;
  BottomAxis()->Assign(p->BottomAxis());
  ClipPoints = p->ClipPoints;
  ColorPalette = p->ColorPalette;
  // the custom axes: as many as the other has, each copied
  while (CustomAxes.Count() > p->CustomAxes.Count()) CustomAxes.RemoveLast();
  while (CustomAxes.Count() < p->CustomAxes.Count()) CustomAxes.Add();
  for (int i = 0; i < CustomAxes.Count(); ++i) CustomAxes.AxisAt(i)->Assign(p->CustomAxes.AxisAt(i));
  LeftAxis()->Assign(p->LeftAxis());
  DepthAxis()->Assign(p->DepthAxis());
  DepthTopAxis()->Assign(p->DepthTopAxis());
  Pages.Assign(&p->Pages);
  RightAxis()->Assign(p->RightAxis());
  TopAxis()->Assign(p->TopAxis());
  View3DWalls = p->View3DWalls;
  TCustomPlotPanel::Assign(Source);
}

// These three names have a reader but no writer: a stream that holds them at panel level is
// accepted and its values pass through the page setters with their checks, but they are not
// written back.
void TCustomAxisPanel::DefineProperties(TFiler* Filer) {
  TCustomPlotPanel::DefineProperties(Filer);
  Filer->DefineProperty(
      "MaxPointsPerPage", [this](TReader* R) { Pages.SetMaxPointsPerPage(R->ReadInteger()); }, nullptr, false);
  Filer->DefineProperty(
      "Page", [this](TReader* R) { Pages.SetCurrent(R->ReadInteger()); }, nullptr, false);
  Filer->DefineProperty(
      "ScaleLastPage", [this](TReader* R) { Pages.SetScaleLastPage(R->ReadBoolean()); }, nullptr, false);
}

void TCustomAxisPanel::SetChart3DPercent(int Value) {
  if (Value < 1 || Value > 100) throw Exception(FormatChartMessage(chartmsg::Def3DPercent, {"1", "100"}));
  Store(FChart3DPercent, Value);
}

void TChartPage::SetAutoScale(bool Value) { FChart->Store(FAutoScale, Value); }
void TChartPage::SetScaleLastPage(bool Value) { FChart->Store(FScaleLastPage, Value); }

// Out-of-range pages are limited instead of refused: with 3 pages, 7 becomes 3 and 0 becomes 1.
// The comparison follows the limiting, so asking again for the last page raises no event.
void TChartPage::SetCurrent(int Value) {
  Value = std::max(1, std::min(Value, FChart->PageCount()));
  if (Value == FCurrent) return;
  FChart->Store(FCurrent, Value);
  if (FChart->OnPageChange) FChart->OnPageChange(this);
}

// Zero turns paging off, and a negative value throws before anything changes. PageCount reads the
// stored value, so it must be called after Store; the current page is then lowered if it no longer
// exists, without OnPageChange.
void TChartPage::SetMaxPointsPerPage(int Value) {
  if (Value < 0) throw ChartException(chartmsg::MaxPointsPerPage);
  FChart->Store(FMaxPointsPerPage, Value);
  const int pages = FChart->PageCount();
  if (pages < FCurrent) FCurrent = pages;
}

// Copies the fields directly, so the page is not limited to this chart's PageCount and
// OnPageChange does not run.
void TChartPage::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TChartPage*>(Source);
  if (!p) return TPersistent::Assign(Source);
  FAutoScale = p->FAutoScale;
  FCurrent = p->FCurrent;
  FMaxPointsPerPage = p->FMaxPointsPerPage;
  FScaleLastPage = p->FScaleLastPage;
}

// Lines are separated by carriage returns. Empty text counts as one line and a closing separator
// adds none, so "ab\r" gives 1, while empty lines in between count: "a\r\rb" gives 3.
int TCustomAxisPanel::TextBlockWidth(const std::string& Text, int* Lines) {
  int w = 0, n = 0;
  size_t start = 0;
  while (start <= Text.size()) {
    const size_t end = Text.find('\r', start);
    const std::string piece = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!(end == std::string::npos && piece.empty() && n > 0)) {
      w = std::max(w, Canvas3D()->MeasureTextWidth(piece));
      ++n;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (Lines) *Lines = n;
  return w;
}

int TCustomAxisPanel::WidestMarkText() {
  int w = 0;
  for (TChartSeries* s : FSeries) {
    if (!s->Active() || !s->Marks || !s->Marks->Visible) continue;
    const auto& items = s->Marks->Items;
    for (int32_t i = 0; i < s->PointCount(); ++i) {
      // The item list may be shorter than the points or hold null entries; such marks count as
      // visible. Only an item that says otherwise is left out of the width.
      if (i < int32_t(items.size()) && items[size_t(i)] && !items[size_t(i)]->Visible) continue;
      w = std::max(w, s->Marks->MarkTextWidth(i));
    }
  }
  return w;
}

void TCustomAxisPanel::UpdateAllPixelRanges() {
  for (TChartAxis* a : FAxes) a->UpdatePixelRange(ChartRect);
}

// The pixel ranges are set twice: first so that the labels can be measured against the starting
// rectangle, then again because the reserved space has changed ChartRect.
void TCustomAxisPanel::LayoutAxes() {
  UpdateAllPixelRanges();
  for (TChartAxis* a : FAxes) {
    a->AxisVisibleNow = AxisShown(a);
    a->ComputeWorkingRange();
  }
  TRect r = ChartRect;
  for (size_t i = 0; i < FAxes.size(); ++i) {
    TChartAxis* a = FAxes[i];
    if (!a->AxisVisibleNow) continue;
    TRect copy = r;
    // Each axis works on a copy of the rectangle. Only the first five may take space from it; the
    // depth top axis and the custom axes are placed without shrinking the chart.
    a->LayOut(copy, i < 5);
    if (i < 5) {
      // Intersecting with the previous rectangle means an axis can only shrink it. An empty result
      // is dropped, so oversized labels cannot make the chart area vanish.
      TRect both(std::max(r.Left, copy.Left), std::max(r.Top, copy.Top), std::min(r.Right, copy.Right),
                 std::min(r.Bottom, copy.Bottom));
      if (!both.IsEmpty()) r = both;
    }
  }
  if (!CustomChartRect) ChartRect = r;
  NormaliseChartRect();
  UpdateAllPixelRanges();
}

// AutoRepaint is off for the whole pass so that changes made while drawing do not ask for another
// repaint, and its old value returns on the exception path too.
void TCustomAxisPanel::DrawChart(const TRect& R) {
  const bool oldAuto = AutoRepaint;
  AutoRepaint = false;
  try {
    DrawPanelBackground(R);
    if (OnBeforeDrawChart) OnBeforeDrawChart(this);
    DrawTitlesAndLegend(true);
    // Sets MaxZOrder, which Compute3DSizes and the depth axes' bounds read, so it must come before
    // the rectangle and the ranges are worked out.
    OrderSeriesDepth();
    PrepareChartRect();
    LayoutAxes();
    for (TChartSeries* s : FSeries) s->ComputeDepthPositions(SeriesWidth3D);
    for (TChartAxis* a : FAxes) ApplySeriesMargins(a);
    // In 3D the chart turns about the middle of its rectangle and half its depth.
    if (View3D()) Canvas3D()->Projection.SetProjection(&View3DOptions, Width3D, ChartRect);
    DrawWalls();
    if (AxisBehind) DrawAllAxes();
    if (OnBeforeDrawSeries) OnBeforeDrawSeries(this);
    DrawAllSeries();
    if (!AxisBehind) DrawAllAxes();
    DrawTitlesAndLegend(false);
    if (Zoom.Active) DrawZoomRectangle();
    Canvas3D()->ResetDrawingState();
    if (OnAfterDraw) OnAfterDraw(this);
  } catch (...) {
    AutoRepaint = oldAuto;
    throw;
  }
  AutoRepaint = oldAuto;
}

// Takes the largest margin that the active series on the axis need, but only at ends that scale
// automatically; a fixed end keeps its value at the edge of the rectangle.
void TCustomAxisPanel::ApplySeriesMargins(TChartAxis* A) {
  int l = 0, rr = 0, t = 0, b = 0;
  TRect m(0, 0, 0, 0);
  for (TChartSeries* s : FSeries) {
    if (!s->Active() || !s->UsesAxis(A)) continue;
    if (A->Horizontal) {
      s->HorizontalMarginsNeeded(l, rr);
      if (A->Automatic() || A->AutomaticMinimum) m.Left = std::max<LONG>(m.Left, l);
      if (A->Automatic() || A->AutomaticMaximum) m.Right = std::max<LONG>(m.Right, rr);
    } else {
      s->VerticalMarginsNeeded(t, b);
      if (A->Automatic() || A->AutomaticMaximum) m.Top = std::max<LONG>(m.Top, t);
      if (A->Automatic() || A->AutomaticMinimum) m.Bottom = std::max<LONG>(m.Bottom, b);
    }
  }
  // pixels kept free at the ends (swapped on an inverted axis)
  const int lo = int(A->MinimumOffset), hi = int(A->MaximumOffset);
  // The offsets are added to the margins whether or not the end is automatic, and their fractions
  // are cut off. On an inverted horizontal axis with offsets 5 and 10, the left side gets 10 and
  // the right side 5.
  if (lo != 0 || hi != 0) {
    if (A->Horizontal) {
      m.Left += A->Inverted ? hi : lo;
      m.Right += A->Inverted ? lo : hi;
    } else {
      m.Bottom += A->Inverted ? hi : lo;
      m.Top += A->Inverted ? lo : hi;
    }
  }
  A->ShrinkToMargins(m, ChartRect);
  A->RoundWorkingRange();
}

// Projects the rectangle at depth Z and judges by the turning direction of three of its corners.
// In 2D, and on a canvas with full 3D support, the answer is always false.
bool TCustomAxisPanel::FacesViewer(int Z) {
  TPlotCanvas* c = Canvas3D();
  if (!View3D() || c->SupportsFull3D) return false;
  const std::vector<TPoint> p = c->ProjectRectCorners(ChartRect, Z);
  return !IsBackFacing(p[0], p[1], p[2]);
}

void TCustomAxisPanel::DrawAllAxes() {
  if (!AxisVisible) return;
  if (OnBeforeDrawAxes) OnBeforeDrawAxes(this);
  // seen from the front's other side the walls draw the bottom axis
  const bool wallsDrawBottom = FacesViewer(0);
  for (TChartAxis* a : FAxes)
    if (a->AxisVisibleNow && !(wallsDrawBottom && a == BottomAxis())) a->RenderAxis(true);
}

// Later drawing covers earlier drawing, so the direction through the list decides what is on top.
// In 2D FacesViewer gives false, and the list order holds unless the depth axis is inverted.
void TCustomAxisPanel::DrawAllSeries() {
  // The series furthest from the viewer first.
  if (DepthAxis()->Inverted != FacesViewer(Width3D)) {
    for (auto it = FSeries.rbegin(); it != FSeries.rend(); ++it)
      if ((*it)->Active()) DrawOneSeries(*it);
    return;
  }
  for (TChartSeries* s : FSeries)
    if (s->Active()) DrawOneSeries(s);
}

namespace {
// The active series after S at S's depth, and whether one before it shares it.
std::vector<TChartSeries*> DepthGroup(const std::vector<TChartSeries*>& All, TChartSeries* S, bool& First) {
  // Holds S itself, active or not, and the active series with the same effective order, before or
  // after it in the list. First turns false as soon as one of them precedes S.
  std::vector<TChartSeries*> group;
  First = true;
  bool seen = false;
  for (TChartSeries* t : All) {
    if (t == S) {
      seen = true;
      group.push_back(t);
    } else if (t->Active() && t->EffectiveZOrder() == S->EffectiveZOrder()) {
      if (!seen) First = false;
      group.push_back(t);
    }
  }
  return group;
}
}  // namespace

// Draws series that share a depth point by point instead of one after another, so that point i of
// each is drawn before the next index and neighbours overlap correctly in 3D.
void TCustomAxisPanel::DrawSeriesGroup(TChartSeries* S) {
  bool first = true;
  std::vector<TChartSeries*> group = DepthGroup(FSeries, S, first);
  if (!first) return;  // the first of them drew them all
  const bool clip = S->UsesAxes() && ClipPoints;
  std::vector<TChartSeries*> shown;
  int32_t from = -1, to = -1;
  for (TChartSeries* t : group) {
    t->ComputeVisibleRange();
    if (t->FirstShown == -1) continue;
    t->BeforeDrawPoints();
    // The clip is set once, by the first series that has points in view, and removed once after
    // the points. If none has any, the function returns without having set one.
    if (clip && shown.empty())
      Canvas3D()->ClipToBox(TRect(ChartRect.Left, ChartRect.Top - 1, ChartRect.Right, ChartRect.Bottom + 1), 0, Width3D);
    // every series from its own first point in view (no segment from a stale start)
    from = shown.empty() ? t->FirstShown : std::min(from, t->FirstShown);
    // The loop covers the union of the ranges and drawAt tests each series against its own: for 0
    // to 4 and 3 to 9 it runs from 0 to 9, and at index 2 only the first series draws.
    to = shown.empty() ? t->LastShown : std::max(to, t->LastShown);
    shown.push_back(t);
  }
  if (shown.empty()) return;
  // the rotation turned round draws the series in reverse list order
  const TView3DOptions& o = View3DOptions;
  const bool turned = o.Orthogonal() ? o.OrthoAngle() > 90 : o.Rotation() < 180;
  if (turned) std::reverse(shown.begin(), shown.end());
  auto drawAt = [&](int32_t i) {
    for (TChartSeries* t : shown)
      if (i >= t->FirstShown && i <= t->LastShown) t->DrawPoint(i);
  };
  if (S->DrawsForward()) {
    for (int32_t i = from; i <= to; ++i) drawAt(i);
  } else {
    for (int32_t i = to; i >= from; --i) drawAt(i);
  }
  // The points' clip must end before the marks are drawn, as these may extend beyond the chart box
  // unless Marks->Clip is set.
  if (clip) Canvas3D()->RemoveClipping();
  // Back to list order, so the marks and AfterDrawPoints do not depend on the rotation.
  if (turned) std::reverse(shown.begin(), shown.end());
  for (TChartSeries* t : shown) {
    if (t->PointCount() > 0 && t->Marks->Visible) {
      if (t->Marks->Clip)
        Canvas3D()->ClipToBox(TRect(ChartRect.Left, ChartRect.Top - 1, ChartRect.Right, ChartRect.Bottom + 1), 0,
                              Width3D);
      t->Marks->DrawAllMarks();
      if (t->Marks->Clip) Canvas3D()->RemoveClipping();
    }
    t->AfterDrawPoints();
  }
}

// A series that shares its depth with another active one is handed to DrawSeriesGroup; a series
// alone at its depth takes the direct path below.
void TCustomAxisPanel::DrawOneSeries(TChartSeries* S) {
  if (View3D() && ApplyZOrder) {
    bool first = true;
    if (DepthGroup(FSeries, S, first).size() > 1) {
      DrawSeriesGroup(S);
      return;
    }
  }
  S->ComputeVisibleRange();
  // No point in view: neither the marks nor the before and after hooks run.
  if (S->FirstShown == -1) return;
  S->BeforeDrawPoints();
  const bool clip = S->UsesAxes() && ClipPoints;
  // In 2D the series are clipped to the chart rectangle less its left edge column; in 3D to
  // the box of the rectangle over the whole depth.
  if (clip && View3D())
    Canvas3D()->ClipToBox(TRect(ChartRect.Left, ChartRect.Top - 1, ChartRect.Right, ChartRect.Bottom + 1), 0, Width3D);
  else if (clip)
    Canvas3D()->ClipToRectangle(TRect(ChartRect.Left + 1, ChartRect.Top, ChartRect.Right, ChartRect.Bottom));
  S->DrawVisiblePoints();
  if (clip) Canvas3D()->RemoveClipping();
  if (S->PointCount() > 0 && S->Marks->Visible) {
    if (S->Marks->Clip && View3D())
      Canvas3D()->ClipToBox(TRect(ChartRect.Left, ChartRect.Top - 1, ChartRect.Right, ChartRect.Bottom + 1), 0, Width3D);
    else if (S->Marks->Clip)
      Canvas3D()->ClipToRectangle(ChartRect);
    S->Marks->DrawAllMarks();
    if (S->Marks->Clip) Canvas3D()->RemoveClipping();
  }
  S->AfterDrawPoints();
}

// There is no early exit on a hit: each active series gets the position, so one that the mouse has
// just left can notice it too. The last in the list is asked first.
bool TCustomAxisPanel::TrackSeriesMouse(int X, int Y) {
  bool over = false;
  for (auto it = FSeries.rbegin(); it != FSeries.rend(); ++it)
    if ((*it)->Active() && (*it)->TrackMouse(X, Y)) over = true;
  return over;
}

void TCustomAxisPanel::OrderSeriesDepth() {
  MaxZOrder = 0;
  const bool ordered = ApplyZOrder && View3D();
  if (ordered) {
    // Starting at -1 makes the first automatic order 0. Settings of -1, 3 and -1 give 0, 3 and 4,
    // since a fixed order raises the count that the next automatic one continues from.
    MaxZOrder = -1;
    for (TChartSeries* s : FSeries) {
      if (!s->Active()) continue;
      if (s->ZOrderSetting == -1)
        s->ZIndex = ++MaxZOrder;
      else
        MaxZOrder = std::max(MaxZOrder, s->ZOrderSetting);
    }
  }
  // The pass below mirrors the orders, so that the highest gets index 0; an inverted depth axis
  // keeps them unmirrored.
  if (DepthAxis()->Inverted) return;
  for (TChartSeries* s : FSeries)
    if (s->Active()) s->ZIndex = ordered ? MaxZOrder - s->EffectiveZOrder() : 0;
}

// With a width of 600, 15 percent and an orthogonal view, one layer is 600 * 0.015 = 9 pixels
// deep, otherwise 18. A ratio of 3 cuts the 9 to 3 and makes the height 9. The totals multiply
// this by the number of layers, at least one even when MaxZOrder is -1. In 2D all four sizes are
// 0.
void TCustomAxisPanel::Compute3DSizes() {
  SeriesWidth3D = SeriesHeight3D = Width3D = Height3D = 0;
  if (!View3D()) return;
  const double a = FChart3DPercent * 0.001;
  const double width = ChartRect.Width();
  SeriesWidth3D = int(std::nearbyint(width * (View3DOptions.Orthogonal() ? a : 2 * a)));
  const double f = View3DOptions.OrthoRatio();
  if (f > 1) SeriesWidth3D = int(std::nearbyint(SeriesWidth3D / f));
  SeriesHeight3D = int(std::nearbyint(SeriesWidth3D * f));
  const int k = ApplyZOrder ? std::max(1, MaxZOrder + 1) : 1;
  Height3D = k * SeriesHeight3D;
  Width3D = k * SeriesWidth3D;
}

// Indexes past the end wrap round: in a palette of 3, index 4 gives entry 1. The index must not be
// negative.
TColor TCustomAxisPanel::PaletteColor(int i) const {
  if (ColorPalette.empty()) return DefaultSeriesColor(i);
  return ColorPalette[size_t(i) % ColorPalette.size()];
}

// Inactive series count as well. Except is the series being coloured, whose present colour must
// not block its own choice.
bool TCustomAxisPanel::IsFreeSeriesColor(TColor Colour, bool CheckBackground, const TChartSeries* Except) const {
  for (TChartSeries* s : FSeries)
    if (s != Except && s->SeriesColor() == Colour) return false;
  if (CheckBackground && Colour == const_cast<TCustomAxisPanel*>(this)->Color()) return false;
  return true;
}

// When every candidate is taken, the last one is returned, so colours repeat once there are more
// series than entries.
TColor TCustomAxisPanel::FreeSeriesColor(bool CheckBackground, const TChartSeries* Except) const {
  const int n = ColorPalette.empty() ? 20 : int(ColorPalette.size());
  for (int i = 0; i < n; ++i)
    if (IsFreeSeriesColor(PaletteColor(i), CheckBackground, Except)) return PaletteColor(i);
  return PaletteColor(n - 1);
}

// Works in list order, and the colours of series still waiting for their turn count as taken.
void TCustomAxisPanel::ReassignAutoColors() {
  for (TChartSeries* s : FSeries)
    if (s->HasAutomaticColor()) s->AssignedColor = FreeSeriesColor(true, s);
  Invalidate();
}

// The second drawing happens only when the brush has the legend's colour. On black the pen turns
// white first, at least 1 pixel wide, so that the border shows. Pen and brush are left changed for
// the caller.
void TCustomAxisPanel::DrawLegendRectangle(const TRect& R) {
  TPlotCanvas* c = Canvas3D();
  c->DrawRectangle(R);
  const TColor b = c->BrushColor();
  if (b != LegendColor) return;
  if (b == clBlack) {
    const TPlotCanvas::TPenState p = c->CurrentPen();
    c->ApplyPlainPen(clWhite, std::max(1, p.Width));
  }
  c->ApplyBrushColor(b, true);
  c->DrawRectangle(R);
}

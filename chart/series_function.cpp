/*
 * Computes the points of a series from other series, links a component to the series it fills, and
 * switches groups of series together. A changed setting goes through FunctionChanged to the
 * series; RecalculateFrom clears that series and either combines several sources point by point or
 * hands a single source to AddFunctionPoints, which works by period or over the whole range. The
 * link between a function or source and its series is held on both sides, so a change to one side
 * has to keep the other in step.
 */
#include "chart/series_function.h"

#include <algorithm>
#include <cmath>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/shape.h"
#include "classlib/typinfo.h"

namespace {
// The calendar step a period stands for: half a month (20), one to six months (21..25), a year
// (26); 27 for a period that is none of them (plain steps).
int CalendarStepOf(double Period) {
  static const double days[] = {15, 30, 60, 90, 120, 182, 365};
  const double microsecond = 1.0 / 86400000000.0;
  // The match allows a microsecond of difference, as periods are counted in days: 30 is found at k
  // = 1 and gives 21, while 31 matches nothing and gives 27.
  for (int k = 6; k >= 0; --k)
    if (std::fabs(days[k] - Period) < microsecond) return 20 + k;
  return 27;
}
}  // namespace

// ---- functions ----

TPlotFunction::TPlotFunction(TComponent* AOwner) : TComponent(AOwner) {
  // Owned by a series: its function from now on. The points are computed at the next change
  // (a derived function is not complete while this constructor runs).
  if (auto* s = dynamic_cast<TChartSeries*>(AOwner)) {
    if (s->FFunction && s->FFunction != this) {
      TPlotFunction* old = s->FFunction;
      // Unlinked before the delete, so that the old function's destructor does not reach back into
      // the series.
      old->FSeries = nullptr;
      delete old;
    }
    s->FFunction = this;
    s->DataFromStream = false;
    FSeries = s;
  }
}

TPlotFunction::~TPlotFunction() {
  // The series is cleared only if it still points here; it may already have taken another
  // function.
  if (FSeries && FSeries->FFunction == this) FSeries->FFunction = nullptr;
  FSeries = nullptr;
}

void TPlotFunction::SetPeriod(double Value) {
  // Written as a negated test because every comparison with NaN is false: Value < 0 would let NaN
  // through.
  if (!(Value >= 0)) throw ChartException(chartmsg::FunctionPeriod);
  if (FPeriod == Value) return;
  FPeriod = Value;
  FunctionChanged();
}

void TPlotFunction::SetPeriodStyle(TFunctionPeriodStyle Value) {
  if (PeriodStyle == Value) return;
  PeriodStyle = Value;
  FunctionChanged();
}

void TPlotFunction::SetPeriodAlign(TFunctionPeriodAlign Value) {
  if (PeriodAlign == Value) return;
  PeriodAlign = Value;
  FunctionChanged();
}

void TPlotFunction::SetFunctionSeries(TChartSeries* Value) {
  if (FSeries == Value) return;
  // The old link goes first, so the two series never both name this function while AttachFunction
  // runs.
  if (FSeries && FSeries->FFunction == this) FSeries->FFunction = nullptr;
  FSeries = nullptr;
  if (Value) Value->AttachFunction(this);
}

void TPlotFunction::FunctionChanged() {
  if (!FunctionSuspended && FSeries) FSeries->DataSourceChanged();
}

void TPlotFunction::Assign(TPersistent* Source) {
  auto* f = dynamic_cast<TPlotFunction*>(Source);
  if (!f) return TComponent::Assign(Source);
  // The fields are written directly instead of through the setters, so the series recalculates
  // once and not up to three times.
  FPeriod = f->FPeriod;
  PeriodStyle = f->PeriodStyle;
  PeriodAlign = f->PeriodAlign;
  FunctionChanged();
}

TComponent* TPlotFunction::GetParentComponent() const { return FSeries; }

void TPlotFunction::SetParentComponent(TComponent* Value) {
  // A parent that is null or no series is ignored, and the present link stays.
  if (auto* s = dynamic_cast<TChartSeries*>(Value)) SetFunctionSeries(s);
}

void TPlotFunction::PreviewAllSeries(TCustomAxisPanel* Chart) {
  if (!Chart) return;
  for (TChartSeries* s : Chart->SeriesList()) s->PreparePreview(true);
}

void TPlotFunction::AddFunctionPoint(bool SourceVertical, double Position, double Value) {
  // Position goes on the axis that holds the source's positions: X for a source with its values in
  // Y, otherwise Y.
  if (SourceVertical)
    FSeries->AddPointXY(Position, Value);
  else
    FSeries->AddPointXY(Value, Position);
}

void TPlotFunction::AddPeriodPoint(TChartSeries* Source, int32_t First, int32_t Last, double Position) {
  AddFunctionPoint(Source->YMandatory, Position, FunctionValue(Source, First, Last));
}

void TPlotFunction::RecalculateFrom(TChartSeries* Source) {
  if (FunctionSuspended || !Source || !FSeries) return;
  // Cleared before the sources are looked at, so an empty source leaves the series empty instead
  // of with old points.
  FSeries->ClearPoints();
  const std::vector<TComponent*>& sources = FSeries->DataSources();
  if (sources.size() > 1) {
    // Point by point across the sources, over the one with the most points.
    TChartSeries* s = Source;
    // Sources that are no series are skipped here, and on equal counts the earlier choice stays.
    // The longest one sets the number of points, the positions and the labels.
    for (TComponent* c : sources)
      if (auto* o = dynamic_cast<TChartSeries*>(c); o && o->PointCount() > s->PointCount()) s = o;
    TChartValueList* L = s->OtherList();
    for (int32_t i = 0; i < s->PointCount(); ++i) {
      // With sources of 3 and 5 points, i runs from 0 to 4, so an override has to cope with an
      // index past the end of the shorter source.
      const double v = FunctionValueAcross(sources, i);
      if (s->YMandatory)
        FSeries->AddPointXY(L->Value(i), v, s->PointLabel(i));
      else
        FSeries->AddPointXY(v, L->Value(i), s->PointLabel(i));
    }
    return;
  }
  if (Source->PointCount() > 0) AddFunctionPoints(Source, Source->OtherList());
}

void TPlotFunction::AddFunctionPoints(TChartSeries* Source, TChartValueList* L) {
  if (FPeriod != 0)
    AddPointsByPeriod(Source, L);
  else
    AddWholeRangePoint(Source, L);
}

void TPlotFunction::AddWholeRangePoint(TChartSeries* Source, TChartValueList* L) {
  const double v = FunctionValue(Source, -1, -1);
  if (FSeries->SinglePointRange) {
    // One point in the middle of the range: a lowest position of 2 and a spread of 6 give 5.
    const double m = L->Lowest() + L->Spread() * 0.5;
    if (FSeries->YMandatory)
      FSeries->AddPointXY(m, v);
    else
      FSeries->AddPointXY(v, m);
    return;
  }
  // The same value at both ends of the range makes a level line across the source.
  AddFunctionPoint(Source->YMandatory, L->Lowest(), v);
  AddFunctionPoint(Source->YMandatory, L->Highest(), v);
}

// Walks the source from its first point, with e as the first index of the current group and i as
// its last. By range, each group takes positions from g up to but not including b, which relies on
// L being in ascending order. An override of AddPeriodPoint sees the groups that hold points, not
// the empty ranges.
void TPlotFunction::AddPointsByPeriod(TChartSeries* Source, TChartValueList* L) {
  const int32_t n = Source->PointCount();
  const bool vertical = Source->YMandatory;
  double b = L->Value(0);
  const int calendar = CalendarStepOf(FPeriod);
  // A period that rounds to no points at all counts one point per group, so that the loop
  // always moves on.
  const int32_t count = std::max<int32_t>(1, int32_t(std::nearbyint(FPeriod)));
  int32_t e = 0;
  while (e <= n - 1) {
    int32_t i;
    double g, f;
    bool hasPoint = true;
    if (PeriodStyle == psNumPoints) {
      // With 7 points and a period of 3 the groups are 0..2 and 3..5; the third would end at index
      // 8, so it fails the i < n test below and adds no point.
      i = e + count - 1;
      g = L->Value(e);
      f = i < n ? L->Value(i) : 0;
    } else {
      g = b;
      // Calendar periods (months, years) step by the calendar.
      const double next = StepLabelValue(b, FPeriod, calendar, true);
      // A step that does not move the start (too small far from zero, or a half month that
      // stays on the 15th) would never end: stop instead.
      if (!(next > b)) break;
      b = next;
      // The last position lies just inside the range: from 0 to 10 with a period of 10, f is 9.99
      // and the centre 4.995.
      f = b - 0.001 * FPeriod;
      i = e;
      while (i < n - 1 && L->Value(i + 1) < b) ++i;
      // False when the next point lies beyond this range. The range then gets a point of value 0.
      hasPoint = L->Value(e) < b;
    }
    if (i < n) {
      const double position = PeriodAlign == paFirst ? g : PeriodAlign == paLast ? f : (g + f) * 0.5;
      if (hasPoint)
        AddPeriodPoint(Source, e, i, position);
      else
        AddFunctionPoint(vertical, position, 0);
    }
    // After an empty range e stays, so the same source point is tried against the next range; b
    // has already moved on.
    if (PeriodStyle == psNumPoints || hasPoint) e = i + 1;
  }
}

// ---- series sources ----

TPlotSeriesSource::~TPlotSeriesSource() {
  // The series forgets its source through the free notification of the component.
  Destroying();
  // Inside a destructor this reaches the CloseSource of this class, not an override, so a derived
  // source has to release its own resources in its own destructor.
  CloseSource();
}

void TPlotSeriesSource::SetSourceActive(bool Value) {
  if (FActive == Value) return;
  if (FSeries) {
    if (Value) {
      if (!ComponentState().Contains(csLoading)) {
        // Set before the load, so that code run by LoadSource already finds the source active.
        // While a form is being read only the flag is kept, and Loaded does the loading later.
        FActive = true;
        LoadSource();
      }
    } else if (!ComponentState().Contains(csDestroying) && !FSeries->ComponentState().Contains(csDestroying)) {
      FSeries->ClearPoints();
    }
  }
  FActive = Value;
}

void TPlotSeriesSource::CloseSource() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  SetSourceActive(false);
}

void TPlotSeriesSource::OpenSource() { SetSourceActive(true); }

void TPlotSeriesSource::RefreshSource() {
  // The series is not tested here, so an override of LoadSource may be called with none linked.
  if (FActive && !ComponentState().Contains(csLoading)) LoadSource();
}

void TPlotSeriesSource::Loaded() {
  TComponent::Loaded();
  RefreshSource();
}

void TPlotSeriesSource::SetSourceSeries(TChartSeries* Value) {
  if (FSeries == Value) return;
  // Closed while FSeries is still the old series, so it is the old one whose points are cleared.
  // During form reading CloseSource does nothing, which keeps an Active flag that was read before
  // the series.
  CloseSource();
  TChartSeries* old = FSeries;
  if (old) old->RemoveFreeNotification(this);
  FSeries = Value;
  if (Value) {
    Value->FreeNotification(this);
    try {
      Value->SetDataSource(this);
    } catch (...) {
      // the series refused this source: no link on either side
      Value->RemoveFreeNotification(this);
      // After a refusal the source has no series at all; it does not go back to the old one.
      FSeries = nullptr;
      throw;
    }
  } else if (old && old->DataSource() == this) {
    // Done only if the old series still names this source, so a data source it was given since is
    // left alone.
    old->SetDataSource(nullptr);
  }
}

bool TPlotSeriesSource::FeedsSeries(TChartSeries* S) {
  // A series without a data source is fed by no source.
  return S && S->DataSource() && S->DataSource()->ClassName() == ClassName();
}

void TPlotSeriesSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Relies on the FreeNotification made in SetSourceSeries; without this the pointer would outlive
  // the series.
  if (Operation == opRemove && AComponent == FSeries) FSeries = nullptr;
}

// ---- series groups ----

TSeriesGroupActive TSeriesGroup::Active() const {
  size_t on = 0;
  for (TChartSeries* s : Series) on += s->Active() ? 1 : 0;
  // An empty group counts as gaYes, since 0 equals 0; with 2 of 3 series on the result is gaSome.
  if (on == Series.size()) return gaYes;
  return on == 0 ? gaNo : gaSome;
}

void TSeriesGroup::SetActive(TSeriesGroupActive Value) {
  if (Value == gaSome || Value == Active()) return;
  for (TChartSeries* s : Series) s->SetActive(Value == gaYes);
}

TSeriesGroup& AddSeriesGroup(std::vector<TSeriesGroup>& Groups) {
  Groups.emplace_back();
  // The new group is already counted, so the first is "Group1". The returned reference holds only
  // until the vector next grows.
  Groups.back().Name = "Group" + std::to_string(Groups.size());
  return Groups.back();
}

void RegisterSeriesLinkClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnum<TFunctionPeriodStyle>("TFunctionPeriodStyle", {"psNumPoints", "psRange"});
  RegisterEnum<TFunctionPeriodAlign>("TFunctionPeriodAlign", {"paFirst", "paCenter", "paLast"});
  // The defaults given here have to agree with the initial values of the fields in the class.
  DefineClass<TPlotFunction, TComponent>("TPlotFunction")
      .Property("Period", &TPlotFunction::Period, &TPlotFunction::SetPeriod).Default(0.0)
      .Property("PeriodAlign", [](TPlotFunction* F) { return F->PeriodAlign; }, &TPlotFunction::SetPeriodAlign)
      .Default(paCenter)
      .Property("PeriodStyle", [](TPlotFunction* F) { return F->PeriodStyle; }, &TPlotFunction::SetPeriodStyle)
      .Default(psNumPoints);
  DefineClass<TPlotSeriesSource, TComponent>("TPlotSeriesSource")
      .Property("Active", &TPlotSeriesSource::SourceActive, &TPlotSeriesSource::SetSourceActive).Default(false)
      .ObjectProperty("Series", &TPlotSeriesSource::SourceSeries, &TPlotSeriesSource::SetSourceSeries);
}

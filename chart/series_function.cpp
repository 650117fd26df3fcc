#include "chart/series_function.h"

#include <cmath>

#include "chart/chart_messages.h"

void TPlotFunction::SetPeriod(double Value) {
  if (!(Value >= 0)) throw ChartException(chartmsg::FunctionPeriod);
  FPeriod = Value;
}

void TPlotFunction::AddFunctionPoint(bool SourceVertical, double Position, double Value) {
  if (SourceVertical)
    FSeries->AddPointXY(Position, Value);
  else
    FSeries->AddPointXY(Value, Position);
}

void TPlotFunction::RecalculateFrom(TChartSeries* Source) {
  if (FunctionSuspended || !Source) return;
  FSeries->ClearPoints();
  if (Source->PointCount() == 0) return;
  TChartValueList* L = Source->OtherList();
  if (FPeriod != 0)
    AddPointsByPeriod(Source, L);
  else
    AddWholeRangePoint(Source, L);
}

void TPlotFunction::AddWholeRangePoint(TChartSeries* Source, TChartValueList* L) {
  const double v = FunctionValue(Source, -1, -1);
  if (SinglePointRange) {
    const double m = L->Lowest() + L->Spread() * 0.5;
    if (FSeries->YMandatory)
      FSeries->AddPointXY(m, v);
    else
      FSeries->AddPointXY(v, m);
    return;
  }
  AddFunctionPoint(Source->YMandatory, L->Lowest(), v);
  AddFunctionPoint(Source->YMandatory, L->Highest(), v);
}

void TPlotFunction::AddPointsByPeriod(TChartSeries* Source, TChartValueList* L) {
  const int32_t n = Source->PointCount();
  const bool vertical = Source->YMandatory;
  double b = L->Value(0);
  // A period that rounds to no points at all counts one point per group, so that the loop
  // always moves on.
  const int32_t count = std::max<int32_t>(1, int32_t(std::nearbyint(FPeriod)));
  int32_t e = 0;
  while (e <= n - 1) {
    int32_t i;
    double g, f;
    bool hasPoint = true;
    if (PeriodStyle == psNumPoints) {
      i = e + count - 1;
      g = L->Value(e);
      f = i < n ? L->Value(i) : 0;
    } else {
      g = b;
      const double next = b + FPeriod;
      // A step too small to change b (far from zero) would never end: stop instead.
      if (!(next > b)) break;
      b = next;
      f = b - 0.001 * FPeriod;
      i = e;
      while (i < n - 1 && L->Value(i + 1) < b) ++i;
      hasPoint = L->Value(e) < b;
    }
    if (i < n) {
      const double position = PeriodAlign == paFirst ? g : PeriodAlign == paLast ? f : (g + f) * 0.5;
      if (hasPoint)
        AddFunctionPoint(vertical, position, FunctionValue(Source, e, i));
      else
        AddFunctionPoint(vertical, position, 0);
    }
    if (PeriodStyle == psNumPoints || hasPoint) e = i + 1;
  }
}

TSeriesGroupActive TSeriesGroup::Active() const {
  size_t on = 0;
  for (TChartSeries* s : Series) on += s->Active() ? 1 : 0;
  if (on == Series.size()) return gaYes;
  return on == 0 ? gaNo : gaSome;
}

void TSeriesGroup::SetActive(TSeriesGroupActive Value) {
  if (Value == gaSome || Value == Active()) return;
  for (TChartSeries* s : Series) s->SetActive(Value == gaYes);
}

TSeriesGroup& AddSeriesGroup(std::vector<TSeriesGroup>& Groups) {
  Groups.emplace_back();
  Groups.back().Name = "Group" + std::to_string(Groups.size());
  return Groups.back();
}

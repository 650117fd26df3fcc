/*
 * Splits the points of a chart's series into pages and works out which indexes belong to the
 * current one. The page count is not stored but computed from the series on each call, so it
 * follows their points, while the current page is cut to it only when a setter runs. Changes go
 * through the chart's Store.
 */
#include "chart/chart_page.h"

#include <algorithm>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/series.h"

void TChartPage::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TChartPage*>(Source);
  if (!p) return TPersistent::Assign(Source);
  FAutoScale = p->FAutoScale;
  FCurrent = p->FCurrent;
  FMaxPointsPerPage = p->FMaxPointsPerPage;
  FScaleLastPage = p->FScaleLastPage;
}

void TChartPage::SetAutoScale(bool Value) { FChart->Store(FAutoScale, Value); }
void TChartPage::SetScaleLastPage(bool Value) { FChart->Store(FScaleLastPage, Value); }

void TChartPage::SetCurrent(int Value) {
  Value = std::max(1, std::min(Value, PageCount()));
  if (Value == FCurrent) return;
  FChart->Store(FCurrent, Value);
  if (OnPageChange) OnPageChange(this);
}

void TChartPage::SetMaxPointsPerPage(int Value) {
  if (Value < 0) throw ChartException(chartmsg::MaxPointsPerPage);
  FChart->Store(FMaxPointsPerPage, Value);
  // The new size must be stored first because PageCount reads it; a current page now past the end
  // moves back through SetCurrent, which also fires OnPageChange.
  const int n = PageCount();
  if (n < FCurrent) SetCurrent(n);
}

int TChartPage::AxisPageCount(const TChartAxis* A) const {
  int n = 0;
  for (TChartSeries* s : FChart->SeriesList())
    if (s->Active() && s->UsesAxis(A)) n = std::max(n, int(s->PointCount()));
  if (n == 0) return 1;
  // Rounds up: 25 points at 10 a page give 34 / 10 = 3 pages. PageCount calls this only with a
  // positive page size.
  return (n + FMaxPointsPerPage - 1) / FMaxPointsPerPage;
}

int TChartPage::PageCount() const {
  if (FMaxPointsPerPage <= 0 || FChart->NumSeries() == 0) return 1;
  const bool horizontal = !FChart->SeriesAt(0)->YMandatory;
  const TChartAxis* a = horizontal ? FChart->RightAxis() : FChart->BottomAxis();
  const TChartAxis* b = horizontal ? FChart->LeftAxis() : FChart->TopAxis();
  return std::max(AxisPageCount(a), AxisPageCount(b));
}

void TChartPage::SeriesPageRange(const TChartSeries* S, int& First, int& Last) const {
  const int n = int(S->PointCount());
  if (n == 0) {
    First = Last = -1;
    return;
  }
  if (FMaxPointsPerPage <= 0) {
    First = 0;
    Last = n - 1;
    return;
  }
  const int m = FMaxPointsPerPage;
  First = m * (FCurrent - 1);
  if (First >= n) First = m * std::max(0, n / m - 1);
  Last = First + m - 1;
  // A partly filled last page ends at its remainder: with 25 points, 10 a page and page 3, First
  // is 20 and Last becomes 20 + 5 - 1 = 24.
  if (Last >= n) Last = First + n % m - 1;
}

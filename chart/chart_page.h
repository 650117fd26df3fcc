#pragma once
// Paging of a chart: at most MaxPointsPerPage points of each series on a page, Current the
// page shown (from 1). The legend of a paged chart lists the points of the current page.
#include <functional>

#include "chart/chart_types.h"
#include "classlib/persistent.h"
#include "classlib/strings.h"

class TCustomAxisPanel;
class TChartAxis;
class TChartSeries;

class TChartPage : public TPersistent {
public:
  explicit TChartPage(TCustomAxisPanel* Chart) : FChart(Chart) {}
  void Assign(TPersistent* Source) override;

  bool AutoScale() const { return FAutoScale; }
  void SetAutoScale(bool Value);
  // Cut to 1 .. PageCount; a change repaints and fires OnPageChange.
  int Current() const { return FCurrent; }
  void SetCurrent(int Value);
  // 0: no paging. A negative value raises ChartException.
  int MaxPointsPerPage() const { return FMaxPointsPerPage; }
  void SetMaxPointsPerPage(int Value);
  bool ScaleLastPage() const { return FScaleLastPage; }
  void SetScaleLastPage(bool Value);

  // 1 without paging or series; else the pages of the axis that carries the X values.
  int PageCount() const;
  int PageStart() const { return (FCurrent - 1) * FMaxPointsPerPage; }
  // The indexes of S's points on the current page (-1, -1 without points).
  void SeriesPageRange(const TChartSeries* S, int& First, int& Last) const;

  // Sender is the page object.
  TNotifyEvent OnPageChange;

private:
  int AxisPageCount(const TChartAxis* A) const;
  TCustomAxisPanel* FChart;
  bool FAutoScale = false;
  int FCurrent = 1;
  int FMaxPointsPerPage = 0;
  bool FScaleLastPage = true;
};

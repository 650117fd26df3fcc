#pragma once
// Series computed from other series: the function base with its period loop (groups of points
// or of X range, one computed point per group), and named groups of series switched together.
#include <cstdint>
#include <string>
#include <vector>

#include "chart/series.h"

enum TFunctionPeriodStyle { psNumPoints, psRange };
enum TFunctionPeriodAlign { paFirst, paCenter, paLast };

class TPlotFunction {
public:
  explicit TPlotFunction(TChartSeries* FunctionSeries) : FSeries(FunctionSeries) {}
  virtual ~TPlotFunction() = default;

  double Period() const { return FPeriod; }
  // Raises "Function Period should be >= 0" for a negative value or one that is not a number.
  void SetPeriod(double Value);
  TFunctionPeriodStyle PeriodStyle = psNumPoints;
  TFunctionPeriodAlign PeriodAlign = paCenter;
  // The function's series adds one point over the whole range instead of a level line.
  bool SinglePointRange = false;
  bool FunctionSuspended = false;
  TChartSeries* FunctionSeries() const { return FSeries; }

  // Clears the function's series and computes its points from Source.
  void RecalculateFrom(TChartSeries* Source);

  // The value of points First..Last of Source (-1, -1: all points). The base computes nothing.
  virtual double FunctionValue(TChartSeries*, int32_t, int32_t) { return 0; }

protected:
  void AddFunctionPoint(bool SourceVertical, double Position, double Value);
  void AddWholeRangePoint(TChartSeries* Source, TChartValueList* L);
  void AddPointsByPeriod(TChartSeries* Source, TChartValueList* L);

private:
  TChartSeries* FSeries;
  double FPeriod = 0;
};

enum TSeriesGroupActive { gaYes, gaNo, gaSome };

class TSeriesGroup {
public:
  std::string Name;
  std::vector<TChartSeries*> Series;
  TSeriesGroupActive Active() const;
  // gaYes shows every series of the group, gaNo hides them; gaSome changes nothing.
  void SetActive(TSeriesGroupActive Value);
};

// A new group named "Group" and its number among the groups.
TSeriesGroup& AddSeriesGroup(std::vector<TSeriesGroup>& Groups);

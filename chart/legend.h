#pragma once
// The chart legend: which items it lists (one per series shown in the legend), how they are
// laid out in rows (aligned left or right) or in rows of columns (at the top or bottom), how
// they are drawn, the room taken from the chart rectangle, and the item under a point.
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_pen.h"
#include "classlib/graphics.h"

class TCustomChart;

enum TLegendAlignment { laLeft, laRight, laTop, laBottom };
enum TLegendStyle { lsAuto, lsSeries, lsValues, lsLastValues, lsSeriesGroups };

class TChartLegend {
public:
  explicit TChartLegend(TCustomChart* Chart);

  bool Visible = true;
  TLegendAlignment Alignment = laRight;
  TLegendStyle LegendStyle = lsAuto;
  TPlotFont Font;
  bool FontSeriesColor = false;
  int TopPos = 10;
  // Position in percent of the control when CustomPosition and PositionUnits is muPercent.
  int LeftPercent = 0, TopPercent = 0;
  int HorizMargin = 0, VertMargin = 0;
  int MaxNumRows = 10;
  int VertSpacing = 0;
  bool Inverted = false;
  bool ResizeChart = true;
  bool CustomPosition = false;
  TColor Color = clWhite;
  TChartPen Frame;
  bool Transparent = false;
  // Symbol width in pixels and the pen the symbols draw with (default: the series' own).
  int SymbolWidth = 20;
  bool SymbolDefaultPen = true;
  TChartPen SymbolPen;

  // Results of the last pass.
  TRect Bounds;
  int ItemCount = 0, ColumnCount = 0, RowCount = 0, LastItemShown = -1, FirstValue = 0;
  int ColumnWidth = 0, TextWidth = 0, ItemHeightPx = 0;
  int BoundsHeight() const { return Bounds.Height(); }

  bool Vertical() const { return Alignment == laLeft || Alignment == laRight; }
  // The items the legend lists now (series shown in the legend and active).
  int CountItems() const;
  std::string ItemText(int Index) const;
  bool HasItems() const { return Visible && CountItems() > 0; }
  void DrawLegend();
  // The item under the point, or -1. Horizontal legends test the column rectangles as drawn.
  int ItemAtPoint(int X, int Y) const;

private:
  int ItemsTop() const { return Bounds.Top; }
  TCustomChart* FChart;
  int FTextX = 0, FSymbolX = 0, FPad = 0;
};

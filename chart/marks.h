#pragma once
// Series marks: framed text boxes above the points, the text a point shows in a mark (13
// styles) and in a legend line (10 styles), their layout, drawing and hit test.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "classlib/extctrls.h"

class TChartSeries;

enum TSeriesMarksStyle {
  smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal,
  smsLabelPercentTotal, smsXValue, smsXY, smsSeriesTitle, smsPointIndex, smsPercentRelative
};
enum TLegendTextStyle {
  ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue, ltsValue, ltsPercent,
  ltsXAndValue, ltsXAndPercent
};
enum TMarginUnits { maPercentFont, maPercentSize, maPixels };

class TMargins {
public:
  int Left = 20, Top = 5, Right = 20, Bottom = 5;
  TMarginUnits Units = maPercentFont;
  // Pixel margins of the last ComputeMargins.
  int PxLeft = 0, PxTop = 0, PxRight = 0, PxBottom = 0;
  void ComputeMargins(int TextWidth, int TextHeight, int FontHeight);
  int HorizMarginTotal() const { return PxLeft + PxRight; }
  int VertMarginTotal() const { return PxTop + PxBottom; }
};

struct TSeriesMarkPosition {
  TPoint AnchorPoint, ArrowEnd, BoxTopLeft;
  bool KeepAnchor = false, IsCustom = false;
  int BoxWidth = 0, BoxHeight = 0;
};

// The settings of one point's mark that override the marks' own: its text lines, colour,
// font, frame and visibility.
struct TMarksItem {
  std::vector<std::string> Text;
  bool Visible = true;
  TColor Color = TColor(0xFF000018);  // clInfoBk
  bool Transparent = false;
  TPlotFont Font;
};

class TSeriesMarks {
public:
  explicit TSeriesMarks(TChartSeries* Series);

  bool Visible = false;
  TSeriesMarksStyle Style = smsLabel;
  bool MultiLine = false;
  int Angle = 0;
  bool Clip = false;
  TAlignment TextAlign = TAlignment::taCenter;
  TColor Color = TColor(0xFF000018);  // clInfoBk
  bool Transparent = false;
  TChartPen Frame;
  TPlotFont Font;
  TMargins Margins;
  int ArrowLength = 8;
  int DrawEvery() const { return FDrawEvery; }
  // Values below 1 count as 1 (every point).
  void SetDrawEvery(int Value) { FDrawEvery = Value < 1 ? 1 : Value; }
  std::vector<std::unique_ptr<TSeriesMarkPosition>> Positions;
  // Per-point items: entry i belongs to point i and may be empty.
  std::vector<std::unique_ptr<TMarksItem>> Items;
  // Item i, created (with empty entries before it) on first use.
  TMarksItem& MarkItem(int i);
  void ClearItems();
  bool ItemsFromStream = false;
  // Forgets the laid-out positions, and the items unless they came from a stored form.
  void ResetPositions();

  // Sizes the box of a text and places it centred on X with its bottom row at Y.
  void LayoutMark(const std::string& Text, int X, int Y, TSeriesMarkPosition& Position);
  void DrawAllMarks();
  // The index of the point whose mark box contains (X, Y), or -1.
  int MarkAtPoint(int X, int Y) const;

private:
  void DrawMark(int Index, const TSeriesMarkPosition& Position, const std::string& Text);
  TChartSeries* FSeries;
  int FDrawEvery = 1;
};

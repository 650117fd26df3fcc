#pragma once
// Line series: a line through the points in X order, with null points, stairs and the legend
// symbol. A dense curve is drawn per screen column (first, lowest, highest and last point of
// the points that share a column): the same pixels as drawing every segment.
#include <cstdint>

#include "chart/chart_pen.h"
#include "chart/series.h"
#include "chart/series_pointer.h"

enum TTreatNulls { tnDontPaint, tnSkip, tnIgnore };

class TCustomSeries : public TChartSeries {
public:
  explicit TCustomSeries(TComponent* AOwner = nullptr);

  TChartPen LinePen;
  TSeriesPointer Pointer{this};
  bool Stairs = false;
  bool InvertedStairs = false;
  TTreatNulls TreatNulls = tnDontPaint;
  bool ColorEachLine = true;
  // In 3D, ribbons that climb steeper than the chart's depth slope are drawn darker.
  bool Dark3D = true;

  // The line's settings (pen, pointer, stairs, nulls, colours per line) of another line
  // series, then the series' own copying.
  void Assign(TPersistent* Source) override;

  // Extremes over the non-null points (null points count with tnIgnore); cached by the value
  // lists when the series has no null points.
  double LargestY() override;
  double SmallestY() override;
  double ExtremeValue(bool Smallest);

  void DrawVisiblePoints() override;
  void DrawPoint(int32_t i) override;
  void DrawLegendSymbol(int32_t ValueIndex, const TRect& R) override;
  void HorizontalMarginsNeeded(int& Left, int& Right) override;
  void VerticalMarginsNeeded(int& Top, int& Bottom) override;

  // Program-wide switch: draw dense curves per screen column (on) or segment by segment.
  static bool Decimation;

protected:
  int EdgeEntryY(int32_t A, int32_t B, double X) const;
  void SelectLinePen(TColor Colour);
  void DrawSegment(int X, int Y, TColor Colour, int32_t Index, bool WithPointers);
  // The segment in 3D: a ribbon across the series' depth.
  void DrawSegment3D(int X, int Y, TColor Colour);
  void DrawPointer(int X, int Y, TColor Colour);
  bool CanDecimate() const;
  void DrawDecimated();

  int FPrevX = 0, FPrevY = 0;
  TColor FPrevColor = AutoColor;
};

class TLineSeries : public TCustomSeries {
public:
  // A line series shows no pointer until asked to.
  explicit TLineSeries(TComponent* AOwner = nullptr) : TCustomSeries(AOwner) {
    Pointer.SetVisible(false);
    SinglePointRange = false;
  }
  // A source of another kind leaves the pointer hidden.
  void Assign(TPersistent* Source) override {
    TCustomSeries::Assign(Source);
    if (!dynamic_cast<TLineSeries*>(Source)) Pointer.SetVisible(false);
  }
};

#pragma once
// Line series: a line through the points in X order, with null points, stairs, areas, stacking,
// shadow and outline passes, pointers, the hit test and the legend symbol. A dense curve is drawn
// per screen column (first, lowest, highest and last point of the points that share a column):
// the same pixels as drawing every segment.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/gradient.h"
#include "chart/series.h"
#include "chart/series_pointer.h"
#include "chart/shadow.h"

enum TTreatNulls { tnDontPaint, tnSkip, tnIgnore };
enum TCustomSeriesStack { cssNone, cssOverlap, cssStack, cssStack100 };

// A series whose line breaks, skips or ignores its null points.
class TCustomLineSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  TTreatNulls TreatNulls() const { return FTreatNulls; }
  void SetTreatNulls(TTreatNulls Value);
  // Copies TreatNulls, then the series.
  void Assign(TPersistent* Source) override;

protected:
  TTreatNulls FTreatNulls = tnDontPaint;
};

class TCustomSeries : public TCustomLineSeries {
public:
  using TSeriesClickPointerEvent = std::function<void(TCustomSeries* Sender, int32_t ValueIndex, int X, int Y)>;
  using TOnGetPointerStyle = std::function<TSeriesPointerStyle(TCustomSeries* Sender, int32_t ValueIndex)>;

  explicit TCustomSeries(TComponent* AOwner = nullptr);

  TChartPen LinePen;
  TChartBrush FillBrush;
  TColor FillColor = AutoColor;
  TChartPen FillLinesPen;
  TChartHiddenPen OutLine;
  TSeriesPointer Pointer{this};
  TPlotShadow Shadow;
  TPlotGradient Gradient;
  TSeriesClickPointerEvent OnClickPointer;
  TOnGetPointerStyle OnGetPointerStyle;

  bool ClickableLine() const { return FClickableLine; }
  void SetClickableLine(bool Value) { Store(FClickableLine, Value); }
  bool ColorEachLine() const { return FColorEachLine; }
  void SetColorEachLine(bool Value) { Store(FColorEachLine, Value); }
  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool Value) { Store(FDark3D, Value); }
  bool InvertedStairs() const { return FInvertedStairs; }
  void SetInvertedStairs(bool Value) { Store(FInvertedStairs, Value); }
  int LineHeight() const { return FLineHeight; }
  void SetLineHeight(int Value) { Store(FLineHeight, Value); }
  bool Stairs() const { return FStairs; }
  void SetStairs(bool Value) { Store(FStairs, Value); }
  int Transparency() const { return FTransparency; }
  void SetTransparency(int Value) { Store(FTransparency, std::clamp(Value, 0, 100)); }
  bool FillsArea() const { return FFillsArea; }
  bool DrawsLine() const { return FDrawsLine; }
  TCustomSeriesStack Stacked() const { return FStacked; }
  // Every series of the chart whose class this series' class inherits from stacks alike.
  void SetStacked(TCustomSeriesStack Value);
  // The style of the element brush (the area and 3D fill).
  TBrushStyle LineBrush() const { return Brush.Style(); }
  void SetLineBrush(TBrushStyle Value) { Brush.SetStyle(Value); }
  TChartBrush Brush;

  // Copies the line settings, then the series.
  void Assign(TPersistent* Source) override;

  // Extremes over the non-null points (null points count with tnIgnore); cached by the value
  // lists when the series has no null points. Stacked series reach over their stack.
  double LargestY() override;
  double SmallestY() override;
  double LargestX() override;
  double SmallestX() override;
  double ExtremeValue(bool Smallest);

  // Stacking: the sum of the values of point i of the same-kind series before this one (all of
  // them with All), counting only values of the sign of this series' own value.
  double StackBase(int32_t i, bool All) const;
  int StackedPosition(int32_t i, double Value) const;
  int BaselinePosition(int32_t i) const;
  int PointScreenX(int32_t i) const override;
  int PointScreenY(int32_t i) const override;
  // Series of the same class (or one this one's class inherits from) stack together.
  virtual bool SameKindAs(const TChartSeries* Other) const;

  void DrawVisiblePoints() override;
  void DrawPoint(int32_t i) override;
  void DrawLegendSymbol(int32_t ValueIndex, const TRect& R) override;
  void HorizontalMarginsNeeded(int& Left, int& Right) override;
  void VerticalMarginsNeeded(int& Top, int& Bottom) override;
  // The point under (X, Y): a pointer hit, the point itself, or the segment leading to it.
  int32_t Clicked(int X, int Y) override;
  int32_t PointAtScreen(int X, int Y) { return Clicked(X, Y); }
  bool PointerHit(int32_t i, int Px, int Py, int X, int Y);
  bool HasClickHandlers() const override { return TChartSeries::HasClickHandlers() || (Pointer.Visible() && OnClickPointer); }
  int MarksMarginNeeded() const;
  TSeriesPointerStyle PointerStyleOf(int32_t i);

  // Program-wide switch: draw dense curves per screen column (on) or segment by segment.
  static bool Decimation;

protected:
  template <class T>
  void Store(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Repaint();
  }
  TColor PointColor(int32_t i) const override;
  int EdgeEntryY(int32_t A, int32_t B, double X) const;
  void SelectLinePen(TColor Colour);
  void DrawSegment(int X, int Y, TColor Colour, int32_t Index, bool WithPointers);
  void DrawAreaSegment(int X, int Y);
  void DrawSegment3D(int X, int Y, TColor Colour);
  // How much darker a riser, and a ribbon steeper than the depth's own slope, are drawn.
  static constexpr int DarkRiser = 64, DarkSlopeAmount = 64;
  double FDarkSlope = 1;
  void DrawPointer(int X, int Y, int32_t Index, TColor Colour);
  bool CanDecimate() const;
  void DrawDecimated();
  void DrawPass();

  int FPrevX = 0, FPrevY = 0, FPrevBaseline = 0, FBaselinePos = 0;
  TColor FPrevColor = AutoColor;
  bool FClickableLine = true, FColorEachLine = true, FDark3D = true, FInvertedStairs = false, FStairs = false;
  bool FFillsArea = false, FDrawsLine = false;
  int FLineHeight = 0, FTransparency = 0;
  TCustomSeriesStack FStacked = cssNone;
  // While a shadow or outline pass runs: the colour that stands for the series colour.
  TColor FPassColour = AutoColor;
};

class TLineSeries : public TCustomSeries {
public:
  // A line series draws its line and shows no pointer until asked to.
  explicit TLineSeries(TComponent* AOwner = nullptr);
  // After the line settings: a source of another kind leaves the pointer hidden; a line series
  // never fills an area.
  void Assign(TPersistent* Source) override;
  // The sub-styles a series of this kind offers, and applying style k to a series.
  std::vector<std::string> ListSubStyles() const override;
  void ApplySubStyle(TChartSeries* Series, int Index) override;
};

// Makes TCustomLineSeries, TCustomSeries and TLineSeries and their published settings known to
// layouts (after the series base classes).
void RegisterLineSeriesClasses();

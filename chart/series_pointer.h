#pragma once
// The small marker a series may draw at each point: its settings, the room it asks of the axes,
// the pen and brush for a point's colour, and the 13 shapes, flat or as solids, with shadow,
// transparency and gradient.
#include <cstdint>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "chart/gradient.h"
#include "chart/shadow.h"

class TPlotCanvas;
class TChartSeries;

enum TSeriesPointerStyle {
  psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot,
  psNothing, psLeftTriangle, psRightTriangle, psHexagon
};

class TSeriesPointer {
public:
  explicit TSeriesPointer(TChartSeries* Series);
  TSeriesPointer(const TSeriesPointer&) = delete;
  TSeriesPointer& operator=(const TSeriesPointer&) = delete;

  TChartBrush Brush;
  TChartPen Pen;
  // Hidden; a drop shadow of size 3 when shown.
  TPlotShadow Shadow;
  // Hidden; over the shape, ending in the point's colour unless FullGradient.
  TPlotGradient Gradient;
  bool FullGradient = false;

  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool Value) { Store(FDark3D, Value); }
  bool Draw3D() const { return FDraw3D; }
  void SetDraw3D(bool Value) { Store(FDraw3D, Value); }
  bool InflateMargins() const { return FInflateMargins; }
  void SetInflateMargins(bool Value) { Store(FInflateMargins, Value); }
  int Transparency() const { return FTransparency; }
  void SetTransparency(int Value) { Store(FTransparency, Value); }
  TSeriesPointerStyle Style() const { return FStyle; }
  void SetStyle(TSeriesPointerStyle Value) { Store(FStyle, Value); }
  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int Value);
  int VertSize() const { return FVertSize; }
  void SetVertSize(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { Store(FVisible, Value); }
  // The pointer's colour is its brush colour.
  TColor Color() const { return Brush.Color(); }
  void SetColor(TColor Value) { Brush.SetColor(Value); }

  // Copies the settings, the brush, the pen and Visible.
  void Assign(const TSeriesPointer& Source);

  // Raises "Pointer size must be greater than zero" for a size of 0 or less.
  static void CheckPointerSize(int Value);
  void PointerHorizMargins(int& Left, int& Right) const;
  void PointerVertMargins(int& Top, int& Bottom) const;
  void PreparePointer(TPlotCanvas& Surface, TColor Colour);
  void PreparePointer(TPlotCanvas& Surface) { PreparePointer(Surface, Color()); }
  // One pointer centred at (X, Y); pen and brush come from PreparePointer.
  void DrawPointerShape(TPlotCanvas& Surface, bool Is3D, int X, int Y, int HSize, int VSize, TColor Colour,
                        TSeriesPointerStyle Style);
  void DrawPointerShape(TPlotCanvas& Surface, int X, int Y, int HSize, int VSize, TColor Colour,
                        TSeriesPointerStyle Style) {
    DrawPointerShape(Surface, ChartIs3D(), X, Y, HSize, VSize, Colour, Style);
  }
  void DrawPointerAt(TPlotCanvas& Surface, int X, int Y, TColor Colour) {
    DrawPointerShape(Surface, X, Y, FHorizSize, FVertSize, Colour, FStyle);
  }

private:
  template <class T>
  void Store(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Changed();
  }
  void Changed();
  bool ChartIs3D() const;
  void DrawGradientOver(TPlotCanvas& S, bool Is3D, int X, int Y, int L, int T, int R, int B, int VSize,
                        TColor Colour, TSeriesPointerStyle Style);
  TChartSeries* FSeries;
  TColor FFillColour = clBlack;  // the brush colour PreparePointer chose
  TSeriesPointerStyle FStyle = psRectangle;
  int FHorizSize = 4, FVertSize = 4;
  int FTransparency = 0;
  bool FVisible = true, FDark3D = true, FDraw3D = true, FInflateMargins = true;
};

#pragma once
// The small marker a series may draw at each point: its settings, the room it asks of the axes,
// the pen and brush for a point's colour, and the 13 shapes (drawn flat).
#include <cstdint>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"

class TPlotCanvas;
class TChartSeries;

enum TSeriesPointerStyle {
  psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot,
  psNothing, psLeftTriangle, psRightTriangle, psHexagon
};

class TSeriesPointer {
public:
  explicit TSeriesPointer(TChartSeries* Series);

  TChartBrush Brush;
  TChartPen Pen;
  bool Dark3D = true;
  bool Draw3D = true;
  bool InflateMargins = true;
  int Transparency = 0;
  TSeriesPointerStyle Style() const { return FStyle; }
  void SetStyle(TSeriesPointerStyle Value);
  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int Value);
  int VertSize() const { return FVertSize; }
  void SetVertSize(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  // Brush, pen, 3D and margin flags, transparency, style, sizes and visibility of another pointer.
  void Assign(const TSeriesPointer& Source);
  // Raises "Pointer size must be greater than zero" for a size of 0 or less.
  static void CheckPointerSize(int Value);
  void PointerHorizMargins(int& Left, int& Right) const;
  void PointerVertMargins(int& Top, int& Bottom) const;
  void PreparePointer(TPlotCanvas& Surface, TColor Colour);
  void DrawPointerShape(TPlotCanvas& Surface, int X, int Y, int HSize, int VSize, TColor Colour,
                        TSeriesPointerStyle Style);
  void DrawPointerAt(TPlotCanvas& Surface, int X, int Y, TColor Colour) {
    DrawPointerShape(Surface, X, Y, FHorizSize, FVertSize, Colour, FStyle);
  }

private:
  void Changed();
  TChartSeries* FSeries;
  TColor FFillColour = clBlack;  // the brush colour PreparePointer chose
  TSeriesPointerStyle FStyle = psRectangle;
  int FHorizSize = 4, FVertSize = 4;
  bool FVisible = true;
};

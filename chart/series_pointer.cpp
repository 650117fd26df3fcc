#include "chart/series_pointer.h"

#include <vector>

#include "chart/chart_messages.h"
#include "chart/plot_canvas.h"
#include "chart/series.h"

TSeriesPointer::TSeriesPointer(TChartSeries* Series) : FSeries(Series) {
  auto changed = [this](TObject*) { Changed(); };
  Brush.OnChange = changed;
  Pen.OnChange = changed;
}

void TSeriesPointer::Changed() {
  if (FSeries) FSeries->Repaint();
}

void TSeriesPointer::Assign(const TSeriesPointer& Source) {
  Brush.Assign(const_cast<TChartBrush*>(&Source.Brush));
  Pen.Assign(const_cast<TChartPen*>(&Source.Pen));
  Dark3D = Source.Dark3D;
  Draw3D = Source.Draw3D;
  InflateMargins = Source.InflateMargins;
  Transparency = Source.Transparency;
  FStyle = Source.FStyle;
  FHorizSize = Source.FHorizSize;
  FVertSize = Source.FVertSize;
  FVisible = Source.FVisible;
  Changed();
}

void TSeriesPointer::CheckPointerSize(int Value) {
  if (Value <= 0) throw ChartException(chartmsg::PointerSize);
}

void TSeriesPointer::SetHorizSize(int Value) {
  CheckPointerSize(Value);
  if (FHorizSize == Value) return;
  FHorizSize = Value;
  Changed();
}

void TSeriesPointer::SetVertSize(int Value) {
  CheckPointerSize(Value);
  if (FVertSize == Value) return;
  FVertSize = Value;
  Changed();
}

void TSeriesPointer::SetStyle(TSeriesPointerStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

void TSeriesPointer::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TSeriesPointer::PointerHorizMargins(int& Left, int& Right) const {
  if (!FVisible || !InflateMargins) return;
  Left = std::max(Left, FHorizSize + 1);
  Right = std::max(Right, FHorizSize + 1);
}

void TSeriesPointer::PointerVertMargins(int& Top, int& Bottom) const {
  if (!FVisible || !InflateMargins) return;
  Top = std::max(Top, FVertSize + 1);
  Bottom = std::max(Bottom, FVertSize + 1);
}

void TSeriesPointer::PreparePointer(TPlotCanvas& Surface, TColor Colour) {
  if (Pen.Visible())
    Surface.ApplyPen(Pen, Pen.Color() == AutoColor ? Colour : Pen.Color());
  else
    Surface.ApplyPen(Pen, Colour);  // a hidden pen selects no outline
  TColor c = Brush.Color();
  if (c == AutoColor) c = Brush.Style() != bsSolid ? Brush.BackColor() : Colour;
  FFillColour = c;
  // Hatches and pictures show the series colour behind them.
  Surface.ApplyBrushColor(Brush, c, Colour);
}

void TSeriesPointer::DrawPointerShape(TPlotCanvas& S, int X, int Y, int HSize, int VSize, TColor,
                                      TSeriesPointerStyle Style) {
  const int L = X - HSize, R = X + HSize, T = Y - VSize, B = Y + VSize;
  auto cross = [&] {
    S.DrawLine(X, T, X, B + 1);
    S.DrawLine(L, Y, R + 1, Y);
  };
  auto diagCross = [&] {
    S.DrawLine(L, T, R + 1, B + 1);
    S.DrawLine(R, T, L - 1, B + 1);
  };
  switch (Style) {
    case psRectangle: S.DrawRectangle(TRect(L, T, R + 1, B + 1)); break;
    case psCircle: S.DrawEllipse(TRect(L, T, R, B)); break;
    case psTriangle: S.DrawPolygon({TPoint(L, Y + VSize), TPoint(R, Y + VSize), TPoint(X, Y - VSize)}); break;
    case psDownTriangle: S.DrawPolygon({TPoint(L, Y - VSize), TPoint(R, Y - VSize), TPoint(X, Y + VSize)}); break;
    case psCross: cross(); break;
    case psDiagCross: diagCross(); break;
    case psStar:
      cross();
      diagCross();
      break;
    case psDiamond: S.DrawPolygon({TPoint(L, Y), TPoint(X, T), TPoint(R, Y), TPoint(X, B)}); break;
    case psSmallDot: S.SetPixel(X, Y, FFillColour); break;
    case psNothing: break;
    case psLeftTriangle: S.DrawPolygon({TPoint(L, Y), TPoint(R, B), TPoint(R, T)}); break;
    case psRightTriangle: S.DrawPolygon({TPoint(R, Y), TPoint(L, B), TPoint(L, T)}); break;
    case psHexagon:
      S.DrawPolygon({TPoint(X, T), TPoint(R, Y - VSize / 2), TPoint(R, Y + VSize / 2), TPoint(X, B),
                     TPoint(L, Y + VSize / 2), TPoint(L, Y - VSize / 2)});
      break;
  }
}

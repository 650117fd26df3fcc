/*
 * Holds the settings of the symbol that marks a series point and draws it. Changes to its parts
 * arrive at Changed, which repaints the series. For drawing, PreparePointer has to run first: it
 * sets pen and brush on the canvas and keeps the fill colour. DrawPointerShape then lays down the
 * shadow, the shape and the gradient in that order, with the last two inside one blending when the
 * pointer is transparent.
 */
#include "chart/series_pointer.h"

#include <vector>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/plot_canvas.h"
#include "chart/series.h"
#include "chart/shape.h"

namespace {
// The series keeps no depth of its own in this engine: a pointer lies at depth 0.
constexpr int StartZ = 0, MiddleZ = 0, EndZ = 0;

// Six corners, with points at top and bottom and upright sides half as high as the whole. For a
// centre of (10, 10) and both sizes 4 they are (10, 6), (14, 8), (14, 12), (10, 14), (6, 12) and
// (6, 8).
std::vector<TPoint> HexagonPoints(int X, int L, int T, int R, int B, int Y, int VSize) {
  return {TPoint(X, T), TPoint(R, Y - VSize / 2), TPoint(R, Y + VSize / 2), TPoint(X, B), TPoint(L, Y + VSize / 2),
          TPoint(L, Y - VSize / 2)};
}
}  // namespace

// The handlers capture this, so they are tied to the address of this very object; a member-wise
// copy would go on notifying the first one. Use Assign to take over settings.
TSeriesPointer::TSeriesPointer(TChartSeries* Series)
    : Shadow([this](TObject*) { Changed(); }), Gradient([this](TObject*) { Changed(); }), FSeries(Series) {
  auto changed = [this](TObject*) { Changed(); };
  Brush.OnChange = changed;
  Pen.OnChange = changed;
  // Hidden, of size 3: the values a stored form leaves out.
  Shadow.SetShadowDefaults(Shadow.Color(), 3);
  Shadow.SetVisible(false);
  Shadow.SetDefaultVisible(false);
}

// A pointer without a series simply keeps its new settings.
void TSeriesPointer::Changed() {
  if (FSeries) FSeries->Repaint();
}

bool TSeriesPointer::ChartIs3D() const { return FSeries && FSeries->ParentChart() && FSeries->ParentChart()->View3D(); }

// Takes the look of another pointer but stays with its own series. The fields are written
// directly, and the closing Changed covers them together.
void TSeriesPointer::Assign(const TSeriesPointer& Source) {
  FDark3D = Source.FDark3D;
  FDraw3D = Source.FDraw3D;
  Gradient.Assign(const_cast<TPlotGradient*>(&Source.Gradient));
  FHorizSize = Source.FHorizSize;
  FInflateMargins = Source.FInflateMargins;
  Shadow.Assign(const_cast<TPlotShadow*>(&Source.Shadow));
  FStyle = Source.FStyle;
  FTransparency = Source.FTransparency;
  FVertSize = Source.FVertSize;
  Brush.Assign(const_cast<TChartBrush*>(&Source.Brush));
  Pen.Assign(const_cast<TChartPen*>(&Source.Pen));
  FVisible = Source.FVisible;
  Changed();
}

// Zero is refused as well as negative sizes. The setters call this before storing, so a refused
// value leaves the old size in place.
void TSeriesPointer::CheckPointerSize(int Value) {
  if (Value <= 0) throw ChartException(chartmsg::PointerSize);
}

void TSeriesPointer::SetHorizSize(int Value) {
  CheckPointerSize(Value);
  Store(FHorizSize, Value);
}

void TSeriesPointer::SetVertSize(int Value) {
  CheckPointerSize(Value);
  Store(FVertSize, Value);
}

// Only ever widens the margins passed in, so one pair of variables can be handed from pointer to
// pointer. A size of 4 asks for at least 5 pixels: a margin of 3 becomes 5, one of 8 stays.
void TSeriesPointer::PointerHorizMargins(int& Left, int& Right) const {
  if (!FVisible || !FInflateMargins) return;
  Left = std::max(Left, FHorizSize + 1);
  Right = std::max(Right, FHorizSize + 1);
}

void TSeriesPointer::PointerVertMargins(int& Top, int& Bottom) const {
  if (!FVisible || !FInflateMargins) return;
  Top = std::max(Top, FVertSize + 1);
  Bottom = std::max(Bottom, FVertSize + 1);
}

// AutoColor on the pen stands for the colour of the point. On the brush it does so only for a
// solid style; other styles take the brush's back colour instead.
void TSeriesPointer::PreparePointer(TPlotCanvas& Surface, TColor Colour) {
  if (Pen.Visible())
    Surface.ApplyPen(Pen, Pen.Color() == AutoColor ? Colour : Pen.Color());
  else
    Surface.SetPenStyle(psClear);
  TColor c = Brush.Color();
  if (c == AutoColor) c = Brush.Style() != bsSolid ? Brush.BackColor() : Colour;
  // Kept for psSmallDot, which sets a pixel directly and does not use the canvas brush.
  FFillColour = c;
  Surface.ApplyBrushColor(c, Brush.Style() == bsClear);
}

void TSeriesPointer::DrawPointerShape(TPlotCanvas& S, bool Is3D, int X, int Y, int HSize, int VSize, TColor Colour,
                                      TSeriesPointerStyle Style) {
  if (Style == psNothing) return;
  // The sizes reach out from the centre to each side: X = 50 with HSize = 4 gives L = 46 and R =
  // 54, and the rectangle is drawn with a right edge of 55.
  const int L = X - HSize, R = X + HSize, T = Y - VSize, B = Y + VSize;
  // 1. The shadow of the shapes that have one.
  if (Shadow.Visible() && Shadow.OffsetSize() != 0 &&
      (Style == psRectangle || Style == psCircle || Style == psHexagon)) {
    // The shadow may change the brush and pen that PreparePointer set, so they are saved here and
    // put back before the shape is drawn.
    const TColor brush = S.BrushColor();
    const bool clear = S.BrushIsClear();
    const auto pen = S.CurrentPen();
    if (Style == psRectangle)
      Shadow.DrawShadow(S, TRect(L, T, R, B), 0, StartZ);
    else if (Style == psCircle)
      Shadow.DrawEllipseShadow(S, TRect(L, T, R, B), StartZ);
    else
      Shadow.DrawPolygonShadow(S, HexagonPoints(X, L, T, R, B, Y, VSize));
    S.ApplyBrushColor(brush, clear);
    S.RestorePen(pen);
  }
  // 2. Blending over what lies below.
  std::unique_ptr<TPlotBlend> blend;
  // Blending has to begin before the shape and end after the gradient, so that both are blended
  // together. The shadow is drawn earlier and stays outside it.
  if (FTransparency > 0) {
    TRect r(L, T, R + 1, B + 1);
    if (Is3D && FDraw3D && Style == psRectangle) {
      // A box also covers its depth, to the right and upwards; with the depth constants at 0 this
      // adds nothing.
      r.Right += EndZ - StartZ;
      r.Top -= EndZ - StartZ;
    }
    blend = S.StartBlending(Is3D ? S.ProjectedBounds(r, StartZ) : r, FTransparency);
  }
  // 3. The shape.
  auto poly = [&](const std::vector<TPoint>& P) {
    if (Is3D)
      S.DrawPolygonAtZ(P, StartZ);
    else
      S.DrawPolygon(P);
  };
  auto cross = [&] {
    if (Is3D) {
      S.DrawVerticalLine3D(X, T, B + 1, StartZ);
      S.DrawHorizontalLine3D(L, R + 1, Y, StartZ);
    } else {
      S.DrawLine(X, T, X, B + 1);
      S.DrawLine(L, Y, R + 1, Y);
    }
  };
  auto diagCross = [&] {
    if (Is3D) {
      S.DrawLineAtZ(L, T, R + 1, B + 1, StartZ);
      // This line runs leftwards, so its end goes one past L, just as the other goes one past R.
      S.DrawLineAtZ(R, T, L - 1, B + 1, StartZ);
    } else {
      S.DrawLine(L, T, R + 1, B + 1);
      S.DrawLine(R, T, L - 1, B + 1);
    }
  };
  switch (Style) {
    case psRectangle:
      if (!Is3D)
        S.DrawRectangle(TRect(L, T, R + 1, B + 1));
      else if (FDraw3D)
        S.DrawBox(L, R, T, B, StartZ, EndZ, FDark3D);
      else
        S.DrawRectangleAtZ(TRect(L, T, R + 1, B + 1), StartZ);
      break;
    case psCircle:
      if (!Is3D)
        S.DrawEllipse(TRect(L, T, R, B));
      else if (FDraw3D && S.SupportsFull3D)
        S.DrawSphere(X, Y, MiddleZ, HSize);
      else
        S.DrawEllipseAtZ(L, T, R, B, StartZ);
      break;
    case psTriangle:
      if (Is3D && FDraw3D)
        S.DrawPyramid(true, L, Y - VSize, R, Y + VSize, StartZ, EndZ, FDark3D);
      else
        poly({TPoint(L, Y + VSize), TPoint(R, Y + VSize), TPoint(X, Y - VSize)});
      break;
    case psDownTriangle:
      // Same call as for psTriangle with the two Y values exchanged, which turns the pyramid
      // upside down.
      if (Is3D && FDraw3D)
        S.DrawPyramid(true, L, Y + VSize, R, Y - VSize, StartZ, EndZ, FDark3D);
      else
        poly({TPoint(L, Y - VSize), TPoint(R, Y - VSize), TPoint(X, Y + VSize)});
      break;
    case psCross: cross(); break;
    case psDiagCross: diagCross(); break;
    case psStar:
      cross();
      diagCross();
      break;
    case psDiamond: poly({TPoint(L, Y), TPoint(X, T), TPoint(R, Y), TPoint(X, B)}); break;
    case psSmallDot:
      // One pixel whatever the sizes are, in the colour left by PreparePointer.
      if (Is3D)
        S.WritePixel3D(X, Y, MiddleZ, FFillColour);
      else
        S.SetPixel(X, Y, FFillColour);
      break;
    case psNothing: break;
    case psLeftTriangle: poly({TPoint(L, Y), TPoint(R, B), TPoint(R, T)}); break;
    case psRightTriangle: poly({TPoint(R, Y), TPoint(L, B), TPoint(L, T)}); break;
    case psHexagon: poly(HexagonPoints(X, L, T, R, B, Y, VSize)); break;
  }
  // 4. The gradient over the shape.
  if (Gradient.Visible()) DrawGradientOver(S, Is3D, X, Y, L, T, R, B, VSize, Colour, Style);
  // 5. The blending ends.
  if (blend) S.FinishBlending(std::move(blend));
}

// Fills the shape again with the gradient, limited to its outline by clipping. The colour passed
// in becomes the end colour unless FullGradient is set, and it stays in the gradient afterwards.
void TSeriesPointer::DrawGradientOver(TPlotCanvas& S, bool Is3D, int X, int Y, int L, int T, int R, int B, int VSize,
                                      TColor Colour, TSeriesPointerStyle Style) {
  const int w = Pen.Visible() ? Pen.Width() : 0;
  // Left and top move in by the pen width so that the outline there is not painted over: with L =
  // 46 and a pen of 1 the fill starts at 47.
  TRect r(L + w, T + w, R, B);
  if (!FullGradient) {
    // The chart does not repaint for this change.
    TCustomAxisPanel* chart = FSeries ? FSeries->ParentChart() : nullptr;
    const bool oldAuto = chart ? chart->AutoRepaint : false;
    // SetEndColor can reach Changed through the gradient's handler and so ask for a repaint in the
    // middle of painting.
    if (chart) chart->AutoRepaint = false;
    Gradient.SetEndColor(Colour);
    if (chart) chart->AutoRepaint = oldAuto;
  }
  // Only the rectangle is projected here; clipFill projects its polygon itself, so its callers
  // pass plain points.
  if (Is3D) r = S.ProjectRect(r, StartZ);
  auto clipFill = [&](const std::vector<TPoint>& P, const TRect& Fill) {
    S.ClipToPolygon(Is3D ? S.ProjectPoints(P, StartZ) : P);
    Gradient.DrawGradient(S, Fill);
    // Without this, whatever is drawn next would still be cut to this pointer's shape.
    S.RemoveClipping();
  };
  switch (Style) {
    case psRectangle:
      S.ClipToRectangle(r);
      Gradient.DrawGradient(S, r);
      S.RemoveClipping();
      break;
    case psCircle:
      S.ClipToEllipse(r);
      Gradient.DrawGradient(S, r);
      S.RemoveClipping();
      break;
    case psTriangle:
    case psDownTriangle: {
      // Triangles drawn as pyramids get no gradient.
      if (FDraw3D && Is3D) break;
      // For Y = 50 and VSize = 4, psTriangle has its tip at 46 and its base at 54; psDownTriangle
      // has them the other way round.
      const int tip = Style == psTriangle ? Y - VSize : Y + VSize, base = Style == psTriangle ? Y + VSize : Y - VSize;
      const std::vector<TPoint> p = {TPoint(L, base), TPoint(R, base), TPoint(X, tip)};
      clipFill(p, PointsBoundsExclusive(p.data(), 3));
      break;
    }
    case psLeftTriangle:
    case psRightTriangle: {
      const std::vector<TPoint> p = Style == psLeftTriangle
                                        ? std::vector<TPoint>{TPoint(L, Y), TPoint(R, B), TPoint(R, T)}
                                        : std::vector<TPoint>{TPoint(R, Y), TPoint(L, B), TPoint(L, T)};
      clipFill(p, PointsBoundsExclusive(p.data(), 3));
      break;
    }
    case psHexagon: clipFill(HexagonPoints(X, L, T, R, B, Y, VSize), r); break;
    // Needs no clipping, because the four corners themselves are handed to the gradient.
    case psDiamond: {
      const TPoint q[4] = {TPoint(L, Y), TPoint(X, T), TPoint(R, Y), TPoint(X, B)};
      if (Is3D)
        Gradient.DrawGradientQuad(S, q, StartZ);
      else
        Gradient.DrawGradientQuad(S, q);
      break;
    }
    // Crosses, the star and the small dot get no gradient.
    default: break;
  }
}

// The operations of the drawing surface that are built on its other operations, and the
// defaults of the optional ones (a recording surface draws them through its basic operations).
#include <algorithm>
#include <cmath>

#include "chart/blend.h"
#include "chart/gradient.h"
#include "chart/plot_canvas.h"
#include "chart/plot_panel.h"


// A list of one point just moves the pen; an empty one returns before Points[0] is read.
void TPlotCanvas::DrawPolyline(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  MoveTo(Points[0].X, Points[0].Y);
  for (size_t i = 1; i < Points.size(); ++i) LineTo(Points[i].X, Points[i].Y);
}

void TPlotCanvas::DrawRoundRectangle(const TRect& R, int, int) { DrawRectangle(R); }
void TPlotCanvas::DrawArcByPoints(int, int, int, int, int, int, int, int) {}
void TPlotCanvas::DrawPieByPoints(int, int, int, int, int, int, int, int) {}

// Angles are in degrees and run counter-clockwise from the right, since y is subtracted. In the
// box 0, 0, 100, 50 an angle of 90 gives the point (50, 0), the middle of the top edge.
void TPlotCanvas::DrawArcByAngles(int Left, int Top, int Right, int Bottom, double StartAngle, double EndAngle) {
  const int w = (Right - Left) / 2, h = (Bottom - Top) / 2;
  const int cx = Left + w, cy = Top + h;
  auto at = [&](double a, int& x, int& y) {
    a *= M_PI / 180;
    x = cx + RoundI(std::cos(a) * w);
    y = cy - RoundI(std::sin(a) * h);
  };
  int x3, y3, x4, y4;
  at(StartAngle, x3, y3);
  at(EndAngle, x4, y4);
  DrawArcByPoints(Left, Top, Right, Bottom, x3, y3, x4, y4);
}

// Start and End are radians here, unlike in DrawArcByAngles. Each rim gets about one point per two
// degrees: a sweep of 1 radian, 57.3 degrees, gives 28 + 2 = 30 points.
void TPlotCanvas::DrawDonutSlice(int CX, int CY, int RX, int RY, double Start, double End, double HolePercent) {
  // Without paths: the outline as a polygon of the two rims.
  const int steps = std::max(2, int(std::abs(End - Start) * 180 / M_PI / 2) + 2);
  std::vector<TPoint> p;
  for (int i = 0; i < steps; ++i) {
    const double a = Start + (End - Start) * i / (steps - 1);
    p.emplace_back(CX + RoundI(std::cos(a) * RX), CY - RoundI(std::sin(a) * RY));
  }
  const double ix = HolePercent * RX * 0.01, iy = HolePercent * RY * 0.01;
  if (HolePercent > 0) {
    // The inner rim is walked backwards, so the outline goes on from the end of the outer rim
    // without crossing itself.
    for (int i = steps - 1; i >= 0; --i) {
      const double a = Start + (End - Start) * i / (steps - 1);
      p.emplace_back(CX + RoundI(std::cos(a) * ix), CY - RoundI(std::sin(a) * iy));
    }
  } else {
    p.emplace_back(CX, CY);
  }
  DrawPolygon(p);
}

// R is changed for the caller: it comes back smaller by Width on each side, so 0, 0, 100, 50 with
// Width 2 returns as 2, 2, 98, 48. Inside the loop Right and Bottom are the last pixels drawn, not
// one past them.
void TPlotCanvas::DrawBevel(TRect& R, TColor TopLeft, TColor BottomRight, int Width) {
  --R.Right;
  --R.Bottom;
  for (int i = 0; i < Width; ++i) {
    ApplyPlainPen(TopLeft, 1, psSolid);
    DrawPolyline({TPoint(R.Left, R.Bottom), TPoint(R.Left, R.Top), TPoint(R.Right, R.Top)});
    ApplyPlainPen(BottomRight, 1, psSolid);
    // The end point lies one past the left edge because GDI lines leave out their last pixel.
    DrawPolyline({TPoint(R.Right, R.Top), TPoint(R.Right, R.Bottom), TPoint(R.Left - 1, R.Bottom)});
    ++R.Left;
    ++R.Top;
    --R.Right;
    --R.Bottom;
  }
  ++R.Right;
  ++R.Bottom;
}

// The default clips to the bounding box, so drawing can still reach the corners outside the
// polygon.
void TPlotCanvas::ClipToPolygon(const std::vector<TPoint>& Points, bool) {
  ClipToRectangle(PointsBoundsExclusive(Points.data(), int(Points.size())));
}
void TPlotCanvas::ClipToEllipse(const TRect& R, bool) { ClipToRectangle(R); }
void TPlotCanvas::ClipToRoundRectangle(const TRect& R, int) { ClipToRectangle(R); }

void TPlotCanvas::DrawRotatedText(int X, int Y, const std::string& Text, double) { DrawTextAt(X, Y, Text); }

TRect TPlotCanvas::TextBoxAt(int X, int Y, const std::string& Text) {
  const int w = MeasureTextWidth(Text), h = MeasureTextHeight(Text);
  const UINT flags = TextAlignment();
  // The TA_CENTER bits include the TA_RIGHT bit, so the masked value is compared as a whole.
  const UINT horiz = flags & (TA_RIGHT | TA_CENTER);
  int left = X, right = X + w;
  if (horiz == TA_CENTER) {
    left = X - w / 2;
    right = X + w / 2;
  } else if (horiz == TA_RIGHT) {
    left = X - w;
    right = X;
  }
  // The box follows the vertical reference too: a bottom or baseline reference has the text
  // above the point (the box of a top reference would lie below the text).
  int top = Y;
  // TA_BASELINE includes the TA_BOTTOM bit and has to be tested first.
  if ((flags & TA_BASELINE) == TA_BASELINE)
    top = Y - TextAscent();
  else if (flags & TA_BOTTOM)
    top = Y - h;
  return TRect(left, top, right, top + h);
}

int TPlotCanvas::TextAscent() { return FontHeight() * 4 / 5; }

void TPlotCanvas::FillGradientAt(const TRect& R, TColor A, TColor B, int Direction, int Balance, int RadialX,
                                 int RadialY) {
  if (Direction != gdRadial) return FillGradient(R, A, B, Direction, Balance);
  TCustomPlotGradient g;
  g.SetDirection(gdRadial);
  g.SetStartColor(A);
  g.SetEndColor(B);
  g.SetBalance(Balance);
  g.SetRadialX(RadialX);
  g.SetRadialY(RadialY);
  g.DrawRadialGradient(*this, NormalizeRect(R));
}

// Fills the bounding box under a polygon clip, then draws the outline once the clip is gone, with
// a clear brush so that it does not cover the gradient. The brush gets its colour and clear state
// back.
void TPlotCanvas::FillPolygonGradient(const std::vector<TPoint>& Points, TCustomPlotGradient& Gradient) {
  ClipToPolygon(Points, false);
  Gradient.DrawGradient(*this, PointsBoundsExclusive(Points.data(), int(Points.size())), 0);
  RemoveClipping();
  if (CurrentPen().Kind != 3) {
    const bool clear = BrushIsClear();
    const TColor c = BrushColor();
    ApplyBrushColor(c, true);
    DrawPolygon(Points);
    ApplyBrushColor(c, clear);
  }
}

// Makes no copy: the null result tells FinishBlending to return at once.
std::unique_ptr<TPlotBlend> TPlotCanvas::StartBlending(const TRect&, int Transparency) {
  BlendTransparency = Transparency;
  return nullptr;
}

void TPlotCanvas::FinishBlending(std::unique_ptr<TPlotBlend> Blend) {
  if (!Blend) return;
  const UINT align = TextAlignment();
  Blend->BlendBack(BlendTransparency);
  if (TextAlignment() != align) SetTextAlignment(align);
}

void TPlotCanvas::ApplyDarkColor(TColor Colour, int Amount) {
  const TColor c = DarkenColor(Colour, Amount);
  // With a patterned brush the darkened colour goes to the background, which shows between the
  // lines of the pattern.
  if (BrushIsSolid())
    ApplyBrushColor(c, false);
  else
    SetBackgroundColor(c);
}

void TPlotCanvas::ApplyBrushColor(TBrush& Brush, TColor Colour, TColor Background) {
  if (IsMonochrome) Colour = clWhite;
  // The picture of a chart brush, else the brush's own pattern bitmap, fills with its pixels.
  TBitmap* pattern = nullptr;
  std::unique_ptr<TBitmap> drawn;
  auto* chartBrush = dynamic_cast<TChartBrush*>(&Brush);
  if (chartBrush && chartBrush->HasImage()) {
    TGraphic* g = chartBrush->ImageIfAny()->Graphic();
    pattern = dynamic_cast<TBitmap*>(g);
    if (!pattern) {
      // Another kind of picture is drawn into a bitmap first.
      drawn = std::make_unique<TBitmap>(g->Width(), g->Height(), TPixelFormat::pf24bit);
      g->Draw(*drawn->Canvas(), TRect(0, 0, g->Width(), g->Height()));
      pattern = drawn.get();
    }
  } else if (Brush.Bitmap() && !Brush.Bitmap()->Empty()) {
    pattern = Brush.Bitmap();
  }
  if (pattern) {
    SelectBrush(bsClear, Colour, pattern);
    // GDI paints a monochrome pattern in the text and background colours, so both are set. The
    // font colour stays changed afterwards, and text drawn next needs its font applied again.
    SetFontColor(Colour);
    SetBackgroundMode(OPAQUE);
    SetBackgroundColor(Background);
    return;
  }
  SelectBrush(Brush.Style(), Colour, nullptr);
  if (Background == clNone) {
    SetBackgroundMode(TRANSPARENT);
  } else {
    SetBackgroundMode(OPAQUE);
    SetBackgroundColor(Background);
  }
}

void TPlotCanvas::SetMonochrome(bool Value) {
  if (IsMonochrome == Value) return;
  IsMonochrome = Value;
  BufferOutdated = true;
  if (View3DOptions && View3DOptions->Panel()) View3DOptions->Panel()->Invalidate();
}

void TPlotCanvas::CopySettingsFrom(const TPlotCanvas& Other) {
  // Comes before View3DOptions is replaced, so a change repaints the panel this surface belonged
  // to until now. The options are shared by pointer, not copied.
  SetMonochrome(Other.IsMonochrome);
  View3DOptions = Other.View3DOptions;
}

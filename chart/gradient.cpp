/*
 * Holds a gradient's settings and paints them on a canvas. DrawGradient is the main entry: a
 * nonzero angle sends it to DrawRotatedGradient, which calls it again on a bitmap with the angle
 * set to 0; otherwise it fills the rectangle and then blends a visible sub-gradient over it. A
 * sub-gradient is itself a gradient, so the drawing can nest. FOnChange reports edits made through
 * the setters, and FHasMid, not the colour value, tells whether there is a middle colour.
 */
#include "chart/gradient.h"

#include <algorithm>
#include <cmath>

#include "chart/blend.h"
#include "chart/filter_framework.h"

// Destroying the unique_ptr in FSub needs the full TSubGradient type at this point.
TCustomPlotGradient::~TCustomPlotGradient() = default;

// Removing the middle colour leaves the old value in FMidColor. Setting that same colour again
// must still report a change, so this path notifies without comparing.
void TCustomPlotGradient::SetMidColor(TColor V) {
  if (FHasMid) {
    if (V == clNone) {
      FHasMid = false;
      if (FOnChange) FOnChange(this);
    } else {
      Store(FMidColor, V);
    }
  } else if (V != clNone) {
    FHasMid = true;
    FMidColor = V;
    if (FOnChange) FOnChange(this);
  }
}

// Creates the sub-gradient on first use, so merely asking for it makes FSub non-null. The gradient
// keeps ownership, and the pointer dies when Assign resets FSub.
TSubGradient* TCustomPlotGradient::SubGradient() {
  if (!FSub) {
    FSub = std::make_unique<TSubGradient>(FOnChange);
    FSub->Transparency = 50;
  }
  return FSub.get();
}

void TCustomPlotGradient::SetSubGradient(TCustomPlotGradient* Value) {
  TSubGradient* sub = SubGradient();
  sub->Assign(Value);  // nil: the assignment error
  // Transparency is copied separately because the common gradient Assign leaves it out.
  if (auto* t = dynamic_cast<TSubGradient*>(Value)) sub->Transparency = t->Transparency;
}

void TPlotFontGradient::Assign(TPersistent* Source) {
  if (auto* g = dynamic_cast<TPlotFontGradient*>(Source)) FOutline = g->FOutline;
  TPlotGradient::Assign(Source);
}

// Copies the fields directly and does not call FOnChange itself; the handler is not copied either.
// Nested sub-gradients follow through the recursive Assign.
void TCustomPlotGradient::Assign(TPersistent* Source) {
  auto* g = dynamic_cast<TCustomPlotGradient*>(Source);
  if (!g) return TPersistent::Assign(Source);
  FAngle = g->FAngle;
  FBalance = g->FBalance;
  FDirection = g->FDirection;
  FEndColor = g->FEndColor;
  FMidColor = g->FMidColor;
  FRadialX = g->FRadialX;
  FRadialY = g->FRadialY;
  FStartColor = g->FStartColor;
  FVisible = g->FVisible;
  FHasMid = g->FHasMid;
  if (g->FSub) {
    SubGradient()->Assign(g->FSub.get());
    FSub->Transparency = g->FSub->Transparency;
  } else {
    FSub.reset();
  }
}

namespace {
TColor Mono(const TPlotCanvas& S, TColor C) {
  // clNone means no colour, so it must not be averaged into a grey. Pure red becomes 85 in all
  // channels.
  if (!S.IsMonochrome || C == clNone) return C;
  const COLORREF rgb = ColorToRGB(C);
  const int g = (int(rgb & 0xFF) + int((rgb >> 8) & 0xFF) + int((rgb >> 16) & 0xFF)) / 3;
  return TColor(g | (g << 8) | (g << 16));
}
}  // namespace

void TCustomPlotGradient::DrawGradient(TPlotCanvas& S, const TRect& R, int CornerSize) {
  if (FAngle != 0) return DrawRotatedGradient(S, R);
  const TColor start = Mono(S, FStartColor), end = Mono(S, FEndColor), mid = Mono(S, MidColor());
  // The rounded clip is removed before the sub-gradient is drawn, which receives CornerSize and
  // sets its own.
  if (CornerSize > 0) S.ClipToRoundRectangle(R, CornerSize);
  if (FDirection == gdRadial) {
    S.FillGradientAt(R, start, end, gdRadial, FBalance, FRadialX, FRadialY);
  } else if (FHasMid && FDirection <= gdRightLeft) {
    // Two halves, each linear; the middle colour meets at the middle row or column.
    const int my = (R.Top + R.Bottom) / 2, mx = (R.Left + R.Right) / 2;
    const bool first = FDirection == gdTopBottom || FDirection == gdLeftRight;
    const bool vertical = FDirection == gdTopBottom || FDirection == gdBottomTop;
    const TRect a = vertical ? TRect(R.Left, R.Top, R.Right, my) : TRect(R.Left, R.Top, mx, R.Bottom);
    const TRect b = vertical ? TRect(R.Left, my, R.Right, R.Bottom) : TRect(mx, R.Top, R.Right, R.Bottom);
    // For gdTopBottom the upper half takes mid and end and the lower half start and mid; the
    // opposite direction uses start and mid above. Both halves use a fixed balance of 50. The
    // branch test relies on the linear directions coming first in the enum.
    S.FillGradient(a, first ? mid : start, first ? end : mid, int(FDirection), 50);
    S.FillGradient(b, first ? start : mid, first ? mid : end, int(FDirection), 50);
  } else if (FHasMid && FDirection != gdDiagonalUp && FDirection != gdDiagonalDown) {
    S.FillGradient(R, start, end, int(FDirection), 50);
  } else {
    S.FillGradient(R, start, end, int(FDirection), FBalance);
  }
  if (CornerSize > 0) S.RemoveClipping();
  if (FSub && FSub->Visible()) DrawSubGradient(S, R, CornerSize);
}

// Blending must be finished on failure too, or the canvas would stay in it. A radial sub-gradient
// skips DrawGradient, so its angle and the corner size do not apply.
void TCustomPlotGradient::DrawSubGradient(TPlotCanvas& S, const TRect& R, int CornerSize) {
  auto blend = S.StartBlending(R, FSub->Transparency);
  try {
    if (FSub->Direction() == gdRadial)
      FSub->DrawRadialGradient(S, R);
    else
      FSub->DrawGradient(S, R, CornerSize);
  } catch (...) {
    S.FinishBlending(std::move(blend));
    throw;
  }
  S.FinishBlending(std::move(blend));
}

// Paints filled ellipses from the largest to the smallest, since each covers the middle of the one
// before. The first fill gives the corners outside the ellipses the end colour, and the clip holds
// back ellipses moved by FRadialX and FRadialY. For 100 x 60 there are 100 steps, with radii
// shrinking by 0.5 and 0.3.
void TCustomPlotGradient::DrawRadialGradient(TPlotCanvas& S, const TRect& R) {
  const TRect n = NormalizeRect(R);
  S.ClipToRectangle(n);
  const int w = n.Width(), h = n.Height();
  int a = std::min(255, std::max(w, h));
  auto chan = [](TColor c, int k) { return int((uint32_t(c) >> (8 * k)) & 0xFF); };
  const TPlotCanvas::TPenState pen = S.CurrentPen();
  const TColor brush = S.BrushColor();
  const bool clear = S.BrushIsClear();
  S.SetPenStyle(psClear);
  S.ApplyBrushColor(FEndColor, false);
  S.FillRect(n);
  if ((w % 2) || (h % 2)) --a;
  // A rectangle a pixel wide or high has no rings: it stays in the end colour.
  if (a > 0) {
    const double cx = (n.Left + n.Right) * 0.5 + FRadialX + 1, cy = (n.Top + n.Bottom) * 0.5 + FRadialY + 1;
    const double rx = w * 0.5 / a, ry = h * 0.5 / a;
    for (int k = a; k >= 0; --k) {
      int c[3];
      for (int j = 0; j < 3; ++j) {
        const int s = chan(FStartColor, j), e = chan(FEndColor, j);
        if (FBalance == 50)
          c[j] = s + int(std::nearbyint(double(k) * (e - s) / a));
        else
          c[j] = s + int(std::nearbyint((e - s) * std::pow((k + 1.0) / (a + 1.0), 0.5 + 0.015 * FBalance)));
      }
      S.ApplyBrushColor(TColor(c[0] | (c[1] << 8) | (c[2] << 16)), false);
      S.DrawEllipse(TRect(int(std::nearbyint(cx - k * rx)), int(std::nearbyint(cy - k * ry)),
                          int(std::nearbyint(cx + k * rx)), int(std::nearbyint(cy + k * ry))));
    }
  }
  S.ApplyBrushColor(brush, clear);
  S.RestorePen(pen);
  S.RemoveClipping();
  if (FSub && FSub->Visible()) DrawSubGradient(S, R, 0);
}

void TCustomPlotGradient::DrawRotatedGradient(TPlotCanvas& S, const TRect& R) {
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  const double theta = (360 - FAngle) * M_PI / 180, s = std::sin(theta), c = std::cos(theta);
  auto rnd = [](double v) { return std::abs(int(std::nearbyint(v))) + 2; };
  // The bitmap gets the size of the box around the turned rectangle plus 2 pixels: 100 x 50 at 30
  // degrees gives 114 x 95.
  const int bw = s * c > 0 ? rnd(w * c + h * s) : rnd(w * c - h * s);
  const int bh = s * c > 0 ? rnd(w * s + h * c) : rnd(w * s - h * c);
  const int angle = FAngle;
  // With the angle left in place, DrawGradient would come straight back here without end. It is
  // restored on failure as well, and before the hook receives this gradient.
  FAngle = 0;
  TFilterBitmap bitmap;
  try {
    bitmap = PaintOnBitmap(bw, bh, S.IsMonochrome, [&](TPlotCanvas& T) { DrawGradient(T, TRect(0, 0, bw, bh), 0); });
  } catch (...) {
    FAngle = angle;
    throw;
  }
  FAngle = angle;
  // The filter module installs the rotation when its filters are registered.
  if (!GradientRotationHook) RegisterStandardFilters();
  if (GradientRotationHook) GradientRotationHook(*this, bitmap);
  S.ClipToRectangle(R);
  // Centres the bitmap by its present size, which the hook may have changed; the clip cuts off the
  // surplus.
  S.DrawBitmap(R.Left - (bitmap.Width - w) / 2, R.Top - (bitmap.Height - h) / 2, bitmap);
  const TColor brush = S.BrushColor();
  const bool clear = S.BrushIsClear();
  // A clear brush makes the rectangle an outline in the current pen without covering the gradient.
  S.ApplyBrushColor(brush, true);
  S.DrawRectangle(R);
  S.ApplyBrushColor(brush, clear);
  S.RemoveClipping();
}

void TCustomPlotGradient::DrawGradientQuad(TPlotCanvas& S, const TPoint (&P)[4]) {
  // Without this the polygon's edges would be outlined. The pen is not put back here.
  S.SetPenStyle(psClear);
  S.FillPolygonGradient({P[0], P[1], P[2], P[3]}, *this);
}

void TCustomPlotGradient::DrawGradientQuad(TPlotCanvas& S, const TPoint (&P)[4], int Z) {
  const TPoint q[4] = {S.Project(P[0], Z), S.Project(P[1], Z), S.Project(P[2], Z), S.Project(P[3], Z)};
  DrawGradientQuad(S, q);
}

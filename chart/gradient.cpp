#include "chart/gradient.h"

#include <algorithm>
#include <cmath>

#include "chart/blend.h"

TCustomPlotGradient::~TCustomPlotGradient() = default;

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

TSubGradient* TCustomPlotGradient::SubGradient() {
  if (!FSub) {
    FSub = std::make_unique<TSubGradient>(FOnChange);
    FSub->Transparency = 50;
  }
  return FSub.get();
}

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
  if (!S.IsMonochrome || C == clNone) return C;
  const COLORREF rgb = ColorToRGB(C);
  const int g = (int(rgb & 0xFF) + int((rgb >> 8) & 0xFF) + int((rgb >> 16) & 0xFF)) / 3;
  return TColor(g | (g << 8) | (g << 16));
}
}  // namespace

void TCustomPlotGradient::DrawGradient(TPlotCanvas& S, const TRect& R, int CornerSize) {
  const TColor start = Mono(S, FStartColor), end = Mono(S, FEndColor), mid = Mono(S, MidColor());
  if (CornerSize > 0) S.ClipToRectangle(R);
  if (FDirection == gdRadial) {
    TPlotGradient g;
    g.FStartColor = start;
    g.FEndColor = end;
    g.FBalance = FBalance;
    g.FRadialX = FRadialX;
    g.FRadialY = FRadialY;
    g.DrawRadialGradient(S, R);
  } else if (FHasMid && FDirection != gdDiagonalUp && FDirection != gdDiagonalDown &&
             FDirection <= gdRightLeft) {
    const int my = (R.Top + R.Bottom) / 2, mx = (R.Left + R.Right) / 2;
    const bool first = FDirection == gdTopBottom || FDirection == gdLeftRight;
    const bool vertical = FDirection == gdTopBottom || FDirection == gdBottomTop;
    const TRect a = vertical ? TRect(R.Left, R.Top, R.Right, my) : TRect(R.Left, R.Top, mx, R.Bottom);
    const TRect b = vertical ? TRect(R.Left, my, R.Right, R.Bottom) : TRect(mx, R.Top, R.Right, R.Bottom);
    S.FillGradient(a, first ? mid : start, first ? end : mid, int(FDirection), 50);
    S.FillGradient(b, first ? start : mid, first ? mid : end, int(FDirection), 50);
  } else {
    S.FillGradient(R, start, end, int(FDirection), FHasMid ? 50 : FBalance);
  }
  if (CornerSize > 0) S.RemoveClipping();
  if (FSub && FSub->Visible()) {
    auto* surface = dynamic_cast<TPlotCanvas3D*>(&S);
    std::unique_ptr<TPlotBlend> blend;
    if (surface) blend = std::make_unique<TPlotBlend>(*surface, R);
    if (FSub->Direction() == gdRadial)
      FSub->DrawRadialGradient(S, R);
    else
      FSub->DrawGradient(S, R, CornerSize);
    if (blend) blend->BlendBack(FSub->Transparency);
  }
}

void TCustomPlotGradient::DrawRadialGradient(TPlotCanvas& S, const TRect& R) {
  const TRect n = NormalizeRect(R);
  S.ClipToRectangle(n);
  const int w = n.Width(), h = n.Height();
  int a = std::min(255, std::max(w, h));
  auto chan = [](TColor c, int k) { return int((uint32_t(c) >> (8 * k)) & 0xFF); };
  S.ApplyPlainPen(clBlack, 1, psClear);
  S.ApplyBrushColor(FEndColor);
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
      S.ApplyBrushColor(TColor(c[0] | (c[1] << 8) | (c[2] << 16)));
      S.DrawEllipse(TRect(int(std::nearbyint(cx - k * rx)), int(std::nearbyint(cy - k * ry)),
                          int(std::nearbyint(cx + k * rx)), int(std::nearbyint(cy + k * ry))));
    }
  }
  S.RemoveClipping();
  if (FSub && FSub->Visible()) DrawGradient(S, R, 0);
}

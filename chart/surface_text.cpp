// Text with the chart font's effects (shadow, blurred shadow, outline, gradient and picture
// fills) and the surface's gradient fills (bands, rings, corners, diagonals).
#include <algorithm>
#include <cmath>

#include "chart/filter_framework.h"
#include "chart/gradient.h"
#include "chart/plot_canvas.h"
#include "chart/shadow.h"


// The share of the way to the end colour, exactly 1 at I = T. Balance 0 gives exponent 0.5 and 100
// gives 2, so a higher Balance holds the start colour longer: at I = 0, T = 3 the share is 0.5 or
// 0.0625.
double BalanceCurve(int T, int Balance, int I) { return std::pow((I + 1.0) / (T + 1.0), 0.5 + 0.015 * Balance); }

// Mixes the three colour bytes separately. Balance 50 is a linear integer mix: from 0 to 255, step
// 1 of T = 3 gives 85. T must not be 0 there; FillGradient keeps it at 1 or more.
COLORREF GradientColorAt(COLORREF S, COLORREF E, int Balance, int I, int T) {
  COLORREF out = 0;
  const double x = Balance == 50 ? 0 : BalanceCurve(T, Balance, I);
  for (int k = 0; k < 24; k += 8) {
    const int s = int((S >> k) & 0xFF), d = int((E >> k) & 0xFF) - s;
    const int v = Balance == 50 ? s + (I * d) / T : s + RoundI(d * x);
    out |= COLORREF(std::clamp(v, 0, 255)) << k;
  }
  return out;
}

int TPlotCanvas3D::ShadowTerm(bool Horizontal) const {
  const TPlotShadow* sh = ChartFont ? ChartFont->ShadowIfAny() : nullptr;
  if (!sh || !sh->Visible()) return 0;
  return std::abs(Horizontal ? sh->HorizSize() : sh->VertSize());
}

int TPlotCanvas3D::MeasureTextHeight(const std::string& Text) {
  if (!FDc) return 0;
  SIZE s{};
  GetTextExtentPoint32A(FDc, Text.c_str(), int(Text.size()), &s);
  return s.cy + ShadowTerm(false);
}

// Works from back to front: the shadow, then the effects, then plain text if no effect took over.
// DrawTextShadow takes X and Y by reference and may move them.
void TPlotCanvas3D::DrawTextAt(int X, int Y, const std::string& Text) {
  if (ChartFont) {
    const TPlotShadow* sh = ChartFont->ShadowIfAny();
    if (sh && sh->Visible() && (sh->HorizSize() != 0 || sh->VertSize() != 0)) {
      // The shadow changes the DC's text colour, and DrawTextEffects reads that colour as the
      // font's, so it is put back first.
      const COLORREF text = GetTextColor(FDc);
      DrawTextShadow(X, Y, Text);
      SetTextColor(FDc, text);
    }
    if (DrawTextEffects(X, Y, Text)) return;
  }
  TextOutA(FDc, X, Y, Text.c_str(), int(Text.size()));
}

void TPlotCanvas3D::DrawTextShadow(int& X, int& Y, const std::string& Text) {
  TPlotShadow& sh = *ChartFont->ShadowIfAny();
  const int H = sh.HorizSize(), V = sh.VertSize();
  int sx, sy;
  // A negative size moves the text instead of the shadow, so neither is placed left of X: H = -3
  // at X = 10 puts the shadow at 10 and the text at 13.
  if (H < 0) {
    sx = X;
    X += -H;
  } else {
    sx = X + H;
  }
  if (V < 0) {
    sy = Y;
    Y += -V;
  } else {
    sy = Y + V;
  }
  std::unique_ptr<TPlotBlend> blend;
  if (sh.Transparency() > 0) blend = StartBlending(TextBoxAt(sx, sy, Text), sh.Transparency());
  SetTextColor(FDc, ColorToRGB(sh.Color()));
  TextOutA(FDc, sx, sy, Text.c_str(), int(Text.size()));
  if (sh.Smooth() && sh.SmoothBlur() > 0 && BufferPixels()) {
    SIZE ext{};
    GetTextExtentPoint32A(FDc, Text.c_str(), int(Text.size()), &ext);
    const int w = ext.cx, h = ext.cy;
    const UINT align = TextAlignment();
    int x = sx;
    // TA_CENTER contains the TA_RIGHT bit, so both bits are masked and compared as a whole.
    if ((align & (TA_CENTER | TA_RIGHT)) == TA_RIGHT) x -= w;
    if ((align & (TA_CENTER | TA_RIGHT)) == TA_CENTER) x -= w / 2;
    // The rows of the text, wherever the vertical reference puts them.
    const int top = TextBoxAt(sx, sy, Text).Top;
    // Right and Bottom are inclusive here, and clamping to the surface keeps the FBits indexes
    // below in range.
    TFilterRect r{std::max(0, x - 1), std::max(0, top), std::min(FWidth - 1, x + w), std::min(FHeight - 1, top + h - 1)};
    if (r.Left <= r.Right && r.Top <= r.Bottom) {
      // The blur reads one pixel around the rectangle: copy that much of the buffer.
      const int l = std::max(0, r.Left - 1), t = std::max(0, r.Top - 1), rr = std::min(FWidth - 1, r.Right + 1),
                b = std::min(FHeight - 1, r.Bottom + 1);
      TFilterBitmap part(rr - l + 1, b - t + 1);
      for (int yy = t; yy <= b; ++yy)
        for (int xx = l; xx <= rr; ++xx) {
          const uint32_t p = FBits[size_t(yy) * size_t(FWidth) + size_t(xx)];
          uint8_t* d = part.At(xx - l, yy - t);
          d[0] = uint8_t(p), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p >> 16);
        }
      TBlurFilter blur;
      blur.Steps = sh.SmoothBlur();
      blur.FilterRect(part, TFilterRect{r.Left - l, r.Top - t, r.Right - l, r.Bottom - t});
      for (int yy = r.Top; yy <= r.Bottom; ++yy)
        for (int xx = r.Left; xx <= r.Right; ++xx) {
          const uint8_t* s = part.At(xx - l, yy - t);
          uint32_t& p = FBits[size_t(yy) * size_t(FWidth) + size_t(xx)];
          p = (p & 0xFF000000u) | uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16);
        }
    }
    SetBkMode(FDc, TRANSPARENT);
  }
  if (blend) FinishBlending(std::move(blend));
}

// Draws the text as a path, used as a clip for a gradient or picture and as the shape of the
// outline. A gradient wins over a picture. False means no effect is active and DrawTextAt draws
// plainly.
bool TPlotCanvas3D::DrawTextEffects(int X, int Y, const std::string& Text) {
  TChartHiddenPen* outline = ChartFont->OutLineIfAny();
  TPlotFontGradient* gradient = ChartFont->GradientIfAny();
  TPlotPicture* picture = ChartFont->PictureIfAny();
  const bool lined = outline && outline->Visible();
  const bool graded = gradient && gradient->Visible();
  const bool pictured = picture && !picture->Empty();
  if (!lined && !graded && !pictured) return false;
  auto textPath = [&] {
    BeginPath(FDc);
    TextOutA(FDc, X, Y, Text.c_str(), int(Text.size()));
    EndPath(FDc);
  };
  auto clipToPath = [&] {
    HRGN r = PathToRegion(FDc);
    // When no region can be made, clipping to an empty rectangle paints nothing and still gives
    // RemoveClipping a clip to remove.
    if (r)
      SaveAndClip(r, RGN_AND);
    else
      ClipToRectangle(TRect(0, 0, 0, 0));
  };
  const TColor fontColour = TColor(GetTextColor(FDc));
  if (lined)
    ApplyPen(*outline, outline->Color());
  else
    SetPenStyle(psClear);
  ApplyBrushColor(fontColour, false);
  // With an opaque background the character boxes would become part of the path.
  SetBkMode(FDc, TRANSPARENT);
  textPath();
  if (graded) {
    // Turns the path into the area the pen would stroke, so the gradient colours only the outline.
    if (gradient->Outline()) WidenPath(FDc);
    clipToPath();
    gradient->DrawGradient(*this, TextBoxAt(X, Y, Text), 0);
    RemoveClipping();
    if (gradient->Outline()) return true;
    if (lined) {
      // PathToRegion used up the first path, so the outline needs a new one.
      textPath();
      ApplyBrushColor(fontColour, true);
    }
  } else if (pictured) {
    clipToPath();
    StretchBitmap(TextBoxAt(X, Y, Text), picture->FilteredGraphic());
    RemoveClipping();
    if (lined) {
      textPath();
      ApplyBrushColor(fontColour, true);
    }
  }
  if (!lined) return true;
  if (ChartFont->Color() == clNone)
    StrokePath(FDc);
  else
    StrokeAndFillPath(FDc);
  return true;
}

void TPlotCanvas3D::FillGradient(const TRect& R0, TColor A, TColor B, int Direction, int Balance) {
  const TRect R = NormalizeRect(R0);
  const int w = R.Width(), h = R.Height();
  if (Direction == gdRadial) return FillGradientAt(R, A, B, gdRadial, Balance, 0, 0);
  if (Direction == gdBottomTop || Direction == gdRightLeft || Direction == gdFromCenter ||
      Direction == gdFromTopLeft || Direction == gdFromBottomLeft)
    std::swap(A, B);
  const COLORREF s = ColorToRGB(A), e = ColorToRGB(B);
  if (Direction == gdDiagonalUp || Direction == gdDiagonalDown) {
    const TPenState pen = CurrentPen();
    const int n = w + h, T = std::max(1, std::min(255, n - 1));
    const bool up = Direction == gdDiagonalUp;
    const int bottom = up ? R.Bottom : R.Bottom - 1;
    TPoint p(R.Left, up ? bottom : R.Top), q = p;
    for (int k = 0; k < n; ++k) {
      ApplyPlainPen(TColor(GradientColorAt(s, e, Balance, (k * T) / n, T)), 1, psSolid, pmCopy);
      // p and q walk the edges in opposite ways from one corner: q along the horizontal edge
      // first, p along the vertical one, so the lines between them sweep across to the far corner.
      DrawLine(p.X, p.Y, q.X, q.Y);
      if (q.X < R.Right)
        ++q.X;
      else if (up ? q.Y > R.Top : q.Y < bottom)
        q.Y += up ? -1 : 1;
      if (up ? p.Y > R.Top : p.Y < bottom)
        p.Y += up ? -1 : 1;
      else if (p.X < R.Right)
        ++p.X;
    }
    RestorePen(pen);
    return;
  }
  // Bands, rings and corners paint with the stock brush recoloured per step.
  HGDIOBJ old = SelectObject(FDc, GetStockObject(DC_BRUSH));
  // No result of GradientColorAt has the top byte set, so the first step always sets the brush.
  COLORREF last = 0xFFFFFFFFu;
  auto paint = [&](int x, int y, int pw, int ph, int I, int T) {
    const COLORREF c = GradientColorAt(s, e, Balance, I, T);
    if (c != last) SetDCBrushColor(FDc, c);
    last = c;
    if (pw > 0 && ph > 0) PatBlt(FDc, x, y, pw, ph, PATCOPY);
  };
  if (Direction <= gdRightLeft) {
    const bool rows = Direction == gdTopBottom || Direction == gdBottomTop;
    const int size = rows ? h : w, n = std::min(size, 256), T = n - 1;
    for (int i = 0; T > 0 && i < n; ++i) {
      // Both bounds come from the full product, so the bands meet without gaps: size 1000 in 256
      // bands gives 0 to 3, then 3 to 7.
      const int b = (size * i) / n, c = (size * (i + 1)) / n;
      // Step 0 lies at the bottom (rows) or the right edge (columns).
      if (rows)
        paint(R.Left, R.Bottom - c, w, c - b, i, T);
      else
        paint(R.Right - c, R.Top, c - b, h, i, T);
    }
  } else if (Direction == gdFromCenter) {
    const int T = std::max(1, w / 2 + h / 2);
    int c = 0, d = 0;
    while (true) {
      // Draws frames from the outside in. The inset that reaches its half first stops while the
      // other goes on: 10 by 4 stops c at 2 and takes d on to 5.
      paint(R.Left + d, R.Top + c, 1, h - 2 * c, c + d, T);
      paint(R.Right - d - 1, R.Top + c, 1, h - 2 * c, c + d, T);
      paint(R.Left + d, R.Top + c, w - 2 * d, 1, c + d, T);
      paint(R.Left + d, R.Bottom - c - 1, w - 2 * d, 1, c + d, T);
      if (c < h / 2) ++c;
      if (d < w / 2) ++d;
      if (c >= h / 2 && d >= w / 2) break;
    }
  } else {
    const bool fromTop = Direction == gdFromTopLeft;
    const int T = std::max(1, w + h);
    int i = 0, j = 0, y = fromTop ? R.Top : R.Bottom;
    // Each pass adds one column and one row, which widen the painted area from the chosen corner;
    // the longer side goes on alone.
    while (!(i >= w && j >= h)) {
      // The column stays inside the rectangle once all columns are done.
      if (i < w) {
        if (fromTop)
          paint(R.Left + i, R.Top, 1, y - R.Top, i + j, T);
        else
          paint(R.Left + i, y, 1, R.Bottom - y, i + j, T);
      }
      if (j < h) {
        ++j;
        if (fromTop) {
          // j has already moved on, so i + j - 1 gives the row the same step as the column of this
          // pass.
          paint(R.Left, y, std::min(i + 1, w), 1, i + j - 1, T);
          if (y < R.Bottom) ++y;
        } else {
          paint(R.Left, y - 1, std::min(i + 1, w), 1, i + j - 1, T);
          if (y > R.Top) --y;
        }
      }
      if (i < w) ++i;
    }
  }
  SelectObject(FDc, old);
}

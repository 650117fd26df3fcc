/*
 * Changes 24-bit bitmaps in place, each filter class doing its work in FilterRect. Most filters
 * first cut the rectangle to the bitmap through Clip, so an empty one changes nothing, while
 * mirror, rotate and crop ignore it and take the whole bitmap. The 3x3 filters load Weights and
 * then run the shared pass in TConvolveFilter; crop, zoom and tile rest on StretchBitmap, with
 * zoom handing its work to a crop. Mirror and rotate can leave B with another size, so callers
 * must read Width and Height again afterwards. A run can also write to the filter object itself,
 * as with Weights, Angle and NumCols.
 */
#include "chart/filters.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes 64 bits so that a large product is compared before it is narrowed to int.
int Clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

// The rectangle cut to the bitmap; false when nothing of it is left.
bool Clip(const TFilterBitmap& B, TFilterRect& R) {
  R.Left = std::max(R.Left, 0);
  R.Top = std::max(R.Top, 0);
  R.Right = std::min(R.Right, B.Width - 1);
  R.Bottom = std::min(R.Bottom, B.Height - 1);
  return B.Width > 0 && B.Height > 0 && R.Left <= R.Right && R.Top <= R.Bottom;
}

// R is a copy, so clipping it here does not reach the caller. f receives a pointer to the three
// bytes of one pixel in the order blue, green, red and may change them in place.
template <class F>
void EachPixel(TFilterBitmap& B, TFilterRect R, F f) {
  if (!Clip(B, R)) return;
  for (int y = R.Top; y <= R.Bottom; ++y)
    for (int x = R.Left; x <= R.Right; ++x) f(B.At(x, y));
}

// Copies without blending and drops pixels that fall outside Dest, so X and Y may be negative or
// place Src partly over the edge.
void Draw(TFilterBitmap& Dest, const TFilterBitmap& Src, int X, int Y) {
  for (int y = 0; y < Src.Height; ++y)
    for (int x = 0; x < Src.Width; ++x)
      if (X + x >= 0 && X + x < Dest.Width && Y + y >= 0 && Y + y < Dest.Height)
        std::copy_n(Src.At(x, y), 3, Dest.At(X + x, Y + y));
}

}  // namespace

TFilterRect WholeBitmap(const TFilterBitmap& B) { return TFilterRect{0, 0, B.Width - 1, B.Height - 1}; }

TFilterBitmap StretchBitmap(const TFilterBitmap& S, int SLeft, int STop, int SWidth, int SHeight, int Width,
                            int Height) {
  TFilterBitmap d(std::max(0, Width), std::max(0, Height));
  // An empty source or source rectangle gives a white bitmap of the requested size, not an empty
  // one.
  if (S.Width <= 0 || S.Height <= 0 || SWidth <= 0 || SHeight <= 0) return d;
  for (int y = 0; y < d.Height; ++y) {
    // The added half picks the source row under the target row's centre: 4 rows scaled to 2 take
    // rows 1 and 3. With equal heights it is an exact copy. The clamp repeats the bitmap's edge
    // row where the source rectangle reaches outside, which the crop and a negative zoom use.
    const int sy = std::clamp(STop + int((y + 0.5) * SHeight / d.Height), 0, S.Height - 1);
    for (int x = 0; x < d.Width; ++x) {
      const int sx = std::clamp(SLeft + int((x + 0.5) * SWidth / d.Width), 0, S.Width - 1);
      std::copy_n(S.At(sx, sy), 3, d.At(x, y));
    }
  }
  return d;
}

void TInvertFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  EachPixel(B, R, [](uint8_t* p) {
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(255 - p[k]);
  });
}

void TGrayScaleFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  EachPixel(B, R, [this](uint8_t* p) {
    const int b = p[0], g = p[1], r = p[2];
    int v;
    switch (Method) {
      case gmEye: v = RoundI(0.3 * r + 0.59 * g + 0.11 * b); break;
      // The weights add up to 32, so the shift by 5 divides by their sum and white stays 255.
      case gmEye2: v = (11 * r + 16 * g + 5 * b) >> 5; break;
      default: v = (b + g + r) / 3; break;
    }
    p[0] = p[1] = p[2] = uint8_t(Clamp255(v));
  });
}

void TBrightnessFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (Amount == 0) return;
  // The fraction is held in single precision and the product taken in double, as the
  // stated results (+10 % adds 26) need.
  const int d = Percent ? RoundI(255.0 * double(float(Amount * 0.01))) : Amount;
  EachPixel(B, R, [d](uint8_t* p) {
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(Clamp255(p[k] + d));
  });
}

void TContrastFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  const double k = double(float(Amount * 0.01));
  EachPixel(B, R, [&](uint8_t* p) {
    for (int i = 0; i < 3; ++i) {
      const int64_t c = p[i];
      // In percent mode the factor grows with the channel's own value. Amount 50 turns 200 into
      // 228: f is 100, and 100 * 72 / 256 truncates to 28. It turns 100 into 95, since 50 * -28 /
      // 256 truncates to -5. The value 128 never moves.
      const int64_t f = Percent ? int64_t(std::nearbyint(double(c) * k)) : Amount;
      p[i] = uint8_t(Clamp255(c + (f * (c - 128)) / 256));
    }
  });
}

void TGammaCorrectionFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  // The sign of Amount is dropped and the lower limit keeps the division by g below away from
  // zero. Percent has no effect here.
  const double g = double(std::max(float(std::abs(Amount) * 0.01), 0.001f));
  uint8_t t[256];
  t[0] = 0;
  // The table holds 255 * (i / 255) ^ (1 / g), so the costly functions run 255 times and not per
  // pixel. Entry 0 is set apart because log(0) is not finite. Amounts below 100 darken: 70 maps
  // 128 to 95.
  for (int i = 1; i < 256; ++i) t[i] = uint8_t(Clamp255(RoundI(255 * std::exp(std::log(i / 255.0) / g))));
  EachPixel(B, R, [&](uint8_t* p) {
    for (int k = 0; k < 3; ++k) p[k] = t[p[k]];
  });
}

void TColorFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (Red == 0 && Green == 0 && Blue == 0) return;
  EachPixel(B, R, [this](uint8_t* p) {
    if (Blue) p[0] = uint8_t(Clamp255(p[0] + Blue));
    if (Green) p[1] = uint8_t(Clamp255(p[1] + Green));
    if (Red) p[2] = uint8_t(Clamp255(p[2] + Red));
  });
}

// All three results use a scale of 0 to 240, with red at hue 0, green at 80 and blue at 160.
// Yellow (255, 255, 0) gets hue 40, as bd is 40.5 and gd is 0.5.
void RgbToHls(int R, int G, int B, int& H, int& L, int& S) {
  const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
  const float sum = float(mx + mn);
  float l = (sum * 240 + 255) / 510;
  // A grey has no hue, and leaving here also avoids dividing by a zero difference below. HlsToRgb
  // tests the zero saturation first, so the 160 does not affect the colour.
  if (mx == mn) {
    H = 160;
    S = 0;
    L = RoundI(l);
    return;
  }
  const float d = float(mx - mn);
  // Neither divisor can be zero: the channels differ, so sum is above 0 and below 510.
  const float s = l <= 120 ? (d * 240 + sum / 2) / sum : (d * 240 + (255 - sum / 2)) / (510 - sum);
  const float r = 1 / d;
  const float rd = ((mx - R) * 40 + d / 2) * r, gd = ((mx - G) * 40 + d / 2) * r, bd = ((mx - B) * 40 + d / 2) * r;
  float h = mx == R ? bd - gd : mx == G ? 80 + rd - bd : 160 + gd - rd;
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  H = RoundI(h);
  L = RoundI(l);
  S = RoundI(s);
}

namespace {
// One channel's level around the hue circle: it climbs from m1 to m2 over 0 to 40, holds m2 up to
// 120, falls back until 160 and then stays at m1. The factor 0.025 divides by the 40 units of a
// ramp, and the 20 is half of that.
int HueValue(float m1, float m2, float h) {
  if (h < 40) return RoundI(m1 + ((m2 - m1) * h + 20) * 0.025f);
  if (h < 120) return RoundI(m2);
  if (h < 160) return RoundI(m1 + ((m2 - m1) * (160 - h) + 20) * 0.025f);
  return RoundI(m1);
}
}  // namespace

void HlsToRgb(int H, int L, int S, int& R, int& G, int& B) {
  if (S == 0) {
    // The cap matters because the luminance filter lets L reach 255, which would scale to about
    // 271.
    R = G = B = std::min(255, RoundI(L * 255.0 / 240));
    return;
  }
  // m2 and m1 are the upper and lower channel levels, placed evenly around L because m1 is 2 * L -
  // m2. The three channels read the same curve a third of the circle, 80 units, apart.
  const float m2 = L <= 120 ? (L * (S + 240.0f) + 120) / 240 : L + S - (L * float(S) + 120) / 240;
  const float m1 = 2.0f * L - m2;
  auto channel = [&](float h) {
    if (h < 0) h += 240;
    if (h > 240) h -= 240;
    // The added 120 is half the divisor, so a full level of 240 gives 255.5 before rounding and
    // needs the cap.
    return std::min(255, RoundI((HueValue(m1, m2, h) * 255.0 + 120) / 240));
  };
  R = channel(float(H + 80));
  G = channel(float(H));
  B = channel(float(H - 80));
}

void THueLumSatFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  // The trip through whole numbers on the 240 scale can alter a colour even with no shift, so an
  // idle filter must not start it.
  if (Hue == 0 && Luminance == 0 && Saturation == 0) return;
  EachPixel(B, R, [this](uint8_t* p) {
    int h, l, s;
    RgbToHls(p[2], p[1], p[0], h, l, s);
    if (Hue) h = Clamp255(h + Hue);
    if (Luminance) l = Clamp255(l + Luminance);
    if (Saturation) s = Clamp255(s + Saturation);
    int r, g, b;
    HlsToRgb(h, l, s, r, g, b);
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
  });
}

// Each result goes to a copy, so every sum reads neighbours that this pass has not changed. The
// outermost pixels of the rectangle are read but never written, and a rectangle less than 3 pixels
// wide or high stays as it is. Weights runs row by row with the centre at index 4.
void TConvolveFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (!Clip(B, R)) return;
  float sum = 0;
  for (float w : Weights) sum += w;
  // A kernel whose weights cancel out is used as it is, unscaled.
  const float inv = sum == 0 ? 1.0f : 1 / sum;
  TFilterBitmap work = B;
  for (int y = R.Top + 1; y <= R.Bottom - 1; ++y)
    for (int x = R.Left + 1; x <= R.Right - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        float s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) s += Weights[(dy + 1) * 3 + dx + 1] * B.At(x + dx, y + dy)[c];
        work.At(x, y)[c] = uint8_t(Clamp255(RoundI(s * inv)));
      }
  for (int y = R.Top + 1; y <= R.Bottom - 1; ++y)
    for (int x = R.Left + 1; x <= R.Right - 1; ++x) std::copy_n(work.At(x, y), 3, B.At(x, y));
}

// Weights is rebuilt on each call, so a changed Amount takes effect. Amount weighs the centre: 1
// gives the plain mean of nine pixels, and larger values blur less. Each step blurs the result of
// the step before.
void TBlurFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  const float k[9] = {1, 1, 1, 1, float(Amount), 1, 1, 1, 1};
  std::copy(k, k + 9, Weights);
  for (int i = 0; i < Steps; ++i) TConvolveFilter::FilterRect(B, R);
}

void TSharpenFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  const float e = -0.125f;
  // The weights add up to 1, so flat areas keep their value while differences grow: 120 among
  // neighbours of 100 becomes 240 - 100 = 140.
  const float k[9] = {e, e, e, e, 2, e, e, e, e};
  std::copy(k, k + 9, Weights);
  TConvolveFilter::FilterRect(B, R);
}

void TEmbossFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  // These weights add up to -1, so the scaling in the shared pass turns every sign round. A flat
  // area therefore keeps its value.
  const float k[9] = {0, -1, 0, -1, 1, 1, 0, -1, 0};
  std::copy(k, k + 9, Weights);
  TConvolveFilter::FilterRect(B, R);
}

void TSoftenFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  // Averages the pixel with its right, lower and lower right neighbours; the shared pass divides
  // by 4.
  const float k[9] = {0, 0, 0, 0, 1, 1, 0, 1, 1};
  std::copy(k, k + 9, Weights);
  TConvolveFilter::FilterRect(B, R);
}

// Amount is the block side in pixels whether or not Percent is set. Blocks do not overlap, and
// each is summed in full before it is overwritten, so no copy of the bitmap is needed.
void TMosaicFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  const int A = Amount;
  if (A < 1 || !Clip(B, R)) return;
  auto block = [&](int x0, int x1, int y0, int y1) {
    int64_t s[3] = {};
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int c = 0; c < 3; ++c) s[c] += B.At(x, y)[c];
    const float k = 1.0f / float((x1 - x0 + 1) * (y1 - y0 + 1));
    uint8_t v[3];
    for (int c = 0; c < 3; ++c) v[c] = uint8_t(Clamp255(RoundI(s[c] * k)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) std::copy_n(v, 3, B.At(x, y));
  };
  auto band = [&](int y0, int y1) {
    int x = R.Left;
    // Stopping short of Right - A lets the last block take the remainder, so it is 2 to A + 1
    // pixels wide. With A = 4, columns 0 to 9 split into 0-3, 4-7 and 8-9, while columns 0 to 8
    // split into 0-3 and 4-8. The rows in the loop below split the same way.
    for (; x < R.Right - A; x += A) block(x, x + A - 1, y0, y1);
    if (x < R.Right) block(x, R.Right, y0, y1);
  };
  int y = R.Top;
  for (; y < R.Bottom - A; y += A) band(y, y + A - 1);
  if (y < R.Bottom) band(y, R.Bottom);
}

void TBevelFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (!Clip(B, R)) return;
  // The limit keeps a negative Bright from swapping the light and dark sides.
  const int bright = std::clamp(Bright, 0, 255);
  auto lighten = [&](int x, int y) {
    for (int c = 0; c < 3; ++c) B.At(x, y)[c] = uint8_t(std::min(255, B.At(x, y)[c] + bright));
  };
  auto darken = [&](int x, int y) {
    for (int c = 0; c < 3; ++c) B.At(x, y)[c] = uint8_t(std::max(0, B.At(x, y)[c] - bright));
  };
  for (int k = 0; k < Size; ++k) {
    // Rings stop before opposite sides meet: 10 rows allow k up to 3 and leave the two middle rows
    // alone.
    if (k < (R.Bottom - R.Top) / 2)
      for (int x = R.Left + k; x <= R.Right - k; ++x) {
        lighten(x, R.Top + k);
        darken(x, R.Bottom - k);
      }
    // The columns start one row below the ring's top row, which has already lightened both upper
    // corners.
    if (k < (R.Right - R.Left) / 2)
      for (int y = R.Top + k + 1; y <= R.Bottom - k; ++y) {
        lighten(R.Left + k, y);
        darken(R.Right - k, y);
      }
  }
}

void TFlipFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (!Clip(B, R)) return;
  const int h = R.Bottom - R.Top + 1;
  // Swapping stops at half the height, as going on would undo it; an odd middle row stays in
  // place.
  for (int k = 0; k < h / 2; ++k)
    for (int x = R.Left; x <= R.Right; ++x) std::swap_ranges(B.At(x, R.Top + k), B.At(x, R.Top + k) + 3, B.At(x, R.Bottom - k));
}

void TReverseFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (!Clip(B, R)) return;
  const int w = R.Right - R.Left + 1;
  for (int k = 0; k < w / 2; ++k)
    for (int y = R.Top; y <= R.Bottom; ++y) std::swap_ranges(B.At(R.Left + k, y), B.At(R.Left + k, y) + 3, B.At(R.Right - k, y));
}

void TMirrorFilter::FilterRect(TFilterBitmap& B, TFilterRect) {
  if (B.Width <= 0 || B.Height <= 0) return;
  const int W = B.Width, H = B.Height;
  TFilterBitmap copy = B;
  TFilterBitmap work;
  if (Direction == mdDown || Direction == mdUp) {
    work = TFilterBitmap(W, 2 * H);
    Draw(work, copy, 0, Direction == mdDown ? 0 : H);
    // The copy may be flipped only after its upright half has been drawn.
    TFlipFilter().Apply(copy);
    Draw(work, copy, 0, Direction == mdDown ? H : 0);
  } else {
    work = TFilterBitmap(2 * W, H);
    Draw(work, copy, Direction == mdRight ? 0 : W, 0);
    TReverseFilter().Apply(copy);
    Draw(work, copy, Direction == mdRight ? W : 0, 0);
  }
  B = work;
}

// Positive angles turn the picture clockwise. Angle is reduced in the member itself, and exactly
// 360 stays 360 and runs through the general path with its size unchanged.
void TRotateFilter::FilterRect(TFilterBitmap& B, TFilterRect) {
  if (B.Width <= 0 || B.Height <= 0) return;
  while (Angle > 360) Angle -= 360;
  if (Angle == 180) {
    TFlipFilter().Apply(B);
    TReverseFilter().Apply(B);
    return;
  }
  if (Angle == 0) return;
  const int W = B.Width, H = B.Height;
  int nw = W, nh = H;
  const float theta = float((360 - Angle) * 0.0174532924);
  const float S = std::sin(theta), C = std::cos(theta);
  if (Angle == 90 || Angle == 270) {
    nw = H;
    nh = W;
  } else if (AutoSize) {
    // Gives the box around the turned picture. The sign test makes both terms add up in size: 100
    // x 50 at 30 degrees has S = -0.5 and C = 0.866, so nw is 86.6 + 25, rounded to 112, and nh is
    // 93.
    if (S * C > 0) {
      nw = std::abs(RoundI(W * C + H * S));
      nh = std::abs(RoundI(W * S + H * C));
    } else {
      nw = std::abs(RoundI(W * C - H * S));
      nh = std::abs(RoundI(W * S - H * C));
    }
  }
  if (W <= 1 || H <= 1) return;
  TFilterBitmap n(nw, nh);
  // A new bitmap is already white, so only another colour needs filling in. COLORREF keeps blue in
  // its third byte, hence the shifts.
  if (BackColor != clWhite && BackColor != clNone) {
    const COLORREF c = ColorToRGB(BackColor);
    for (int i = 0; i < nw * nh; ++i) {
      n.Pixels[size_t(i) * 3] = uint8_t(c >> 16);
      n.Pixels[size_t(i) * 3 + 1] = uint8_t(c >> 8);
      n.Pixels[size_t(i) * 3 + 2] = uint8_t(c);
    }
  }
  if (Angle == 90) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) std::copy_n(B.At(x, y), 3, n.At(H - 1 - y, x));
  } else if (Angle == 270) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) std::copy_n(B.At(x, y), 3, n.At(y, W - 1 - x));
  } else {
    // Walks the target and looks up the source pixel for each place, which leaves no holes as
    // pushing source pixels forward would. Places that map outside the source keep the background.
    // P and Q hold the part that is constant along a row.
    const int cxN = nw / 2, cyN = nh / 2, cx = W / 2, cy = H / 2;
    for (int r = 0; r < nh; ++r) {
      const float v = float(r - cyN);
      const float P = v * S - cx, Q = v * C + cy;
      for (int q = 0; q < nw; ++q) {
        const float u = float(q - cxN);
        const int sx = RoundI(u * C - P);
        if (sx < 0 || sx >= W) continue;
        const int sy = RoundI(u * S + Q);
        if (sy < 0 || sy >= H) continue;
        std::copy_n(B.At(sx, sy), 3, n.At(q, r));
      }
    }
  }
  B = n;
}

// The source rectangle is taken whole (Left..Left+Width-1 inclusive) and the result covers the
// whole bitmap, so no row or column keeps stale pixels.
void TCropFilter::FilterRect(TFilterBitmap& B, TFilterRect) {
  if (Width < 1 || Height < 1 || B.Width <= 0 || B.Height <= 0) return;
  // The cut-out is a copy because B is replaced next. Where it reaches past the bitmap,
  // StretchBitmap repeats the edge pixels.
  const TFilterBitmap part = StretchBitmap(B, Left, Top, Width, Height, Width, Height);
  B = StretchBitmap(part, 0, 0, Width, Height, B.Width, B.Height);
}

TCropFilter TZoomFilter::CropFor(const TFilterRect& R, int X0, int Y0) const {
  const int w = R.Right - R.Left + 1, h = R.Bottom - R.Top + 1;
  // Half of the percentage comes off each side: a width of 200 at 10 percent gives dx = 10 and a
  // crop 180 wide. The lower limit of 1 keeps the crop from doing nothing at 100 percent or more.
  const int dx = RoundI(w * Percent * 0.005), dy = RoundI(h * Percent * 0.005);
  TCropFilter c;
  c.Left = X0 + dx;
  c.Top = Y0 + dy;
  c.Width = std::max(1, w - 2 * dx);
  c.Height = std::max(1, h - 2 * dy);
  c.Smooth = Smooth;
  return c;
}

void TZoomFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (!Clip(B, R)) return;
  const int w = R.Right - R.Left + 1, h = R.Bottom - R.Top + 1;
  if (B.Width == w && B.Height == h) {
    CropFor(R, R.Left, R.Top).Apply(B);
    return;
  }
  // A crop fills the whole bitmap it is given, so a partial rectangle is zoomed in a bitmap of its
  // own, with origin 0, 0, and then drawn back.
  TFilterBitmap work = StretchBitmap(B, R.Left, R.Top, w, h, w, h);
  CropFor(R, 0, 0).Apply(work);
  Draw(B, work, R.Left, R.Top);
}

void TTileFilter::FilterRect(TFilterBitmap& B, TFilterRect R) {
  if (NumCols < 1) NumCols = 1;
  if (NumRows < 1) NumRows = 1;
  if (!Clip(B, R)) return;
  const int tw = (R.Right - R.Left) / NumCols, th = (R.Bottom - R.Top) / NumRows;
  if (tw < 1 || th < 1) return;
  // The tile is taken before any drawing, since the copies overwrite the bitmap it comes from.
  const TFilterBitmap tile = StretchBitmap(B, 0, 0, B.Width, B.Height, tw, th);
  for (int i = 0; i < NumCols; ++i)
    for (int j = 0; j < NumRows; ++j) Draw(B, tile, tw * i, th * j);
}

/*
 * Changes colours by hue, saturation and grey level, for single values and whole bitmaps, and
 * measures contrast. Two channel orders meet here: bitmap pixels hold red in bits 16 to 23, TColor
 * holds it in the low byte. The pixel functions keep the high byte, and the hue and saturation
 * loops skip the key pixel so that it can still be recognised. ApplyDisabledKind combines greying
 * and blending for disabled controls.
 */
#include "skin/core/colors.h"

#include <algorithm>
#include <cmath>

namespace skin {

namespace {
double Clamp255(double v) { return std::clamp(v, 0.0, 255.0); }
bool IsGrey(uint32_t P) {
  return PixelChannel(P, 0) == PixelChannel(P, 8) && PixelChannel(P, 8) == PixelChannel(P, 16);
}

// Channels by sector as both HSV conversions pick them.
void Sector(int i, double V, double p, double q, double t, double& R, double& G, double& B) {
  // V is the largest channel and p the smallest; within a sector t rises towards V while q falls
  // from it.
  switch (i) {
    case 0: R = V; G = t; B = p; break;
    case 1: R = q; G = V; B = p; break;
    case 2: R = p; G = V; B = t; break;
    case 3: R = p; G = q; B = V; break;
    case 4: R = t; G = p; B = V; break;
    default: R = V; G = p; B = q; break;
  }
}
}  // namespace

uint32_t ShiftColorHue(int Offset, uint32_t C) {
  const int R = int(PixelChannel(C, 16)), G = int(PixelChannel(C, 8)), B = int(PixelChannel(C, 0));
  const int mx = std::max({R, G, B}), mn = std::min({R, G, B}), delta = mx - mn;
  const double S = mx != 0 ? double(delta) / mx : 0.0;
  // Greys have no hue, and returning here also avoids dividing by a zero delta below.
  if (S == 0) return C;
  const double k = 60.0 / delta;
  const double xB = mx - k * B, xG = mx - k * G;
  double H;
  if (R == mx) {
    H = xB - xG;
  } else {
    const double xR = mx - k * R;
    H = G == mx ? xR + 120 - xB : xG + 240 - xR;
  }
  // A red with more blue than green comes out negative: (255, 0, 128) gives about -30, which
  // becomes 330.
  if (H < 0) H += 360;
  // Pure red has H = 0; an offset of 120 selects sector 2 with f = 0, where p and t are 0, so the
  // result is pure green.
  const int H2 = RoundEven(H + Offset) % 360;
  const double r = H2 / 60.0;
  const int i = int(r);
  const double f = r - i, V = mx;
  const double p = Clamp255(V * (1 - S)), q = Clamp255(V * (1 - f * S)), t = Clamp255(V * (1 - (1 - f) * S));
  double Rr, Gg, Bb;
  Sector(i, V, p, q, t, Rr, Gg, Bb);
  return (C & 0xFF000000u) | (uint32_t(RoundEven(Rr)) << 16) | (uint32_t(RoundEven(Gg)) << 8) |
         uint32_t(RoundEven(Bb));
}

TColor ChangeColorHue(int Offset, TColor Color) {
  if (Offset == 0) return Color;
  // The channels are exchanged on the way in and back out, because ShiftColorHue expects the pixel
  // order.
  return TColor(ExchangeRedBlue(ShiftColorHue(Offset, ExchangeRedBlue(uint32_t(Color)))));
}

uint32_t SaturateColor(int Amount, uint32_t C) {
  const double g = (double(PixelChannel(C, 0)) + PixelChannel(C, 8) + PixelChannel(C, 16)) / 3.0;
  uint32_t v = C & 0xFF000000u;
  for (int k = 0; k < 24; k += 8) {
    const double c = PixelChannel(C, k);
    // Moves each channel away from the mean, or towards it for a negative amount. With a mean of
    // 100, amount 50 turns 200 into 250, and -100 makes every channel equal the mean.
    v |= uint32_t(std::clamp(RoundEven(c + (c - g) * Amount / 100.0), 0, 255)) << k;
  }
  return v;
}

TColor ChangeColorSaturation(TColor Color, int Amount) {
  // No exchange is needed, since all three channels are treated alike.
  return Amount == 0 ? Color : TColor(SaturateColor(Amount, uint32_t(Color)));
}

TColor ColorFromHsv(double H, double S, double V) {
  if (S == 0) {
    const uint32_t g = uint32_t(RoundEven(V * 255));
    return TColor(g | (g << 8) | (g << 16));
  }
  // 360 degrees is the same hue as 0 and would otherwise select a sector past the last one.
  const double h = H == 360 ? 0 : H / 60;
  const int i = RoundEven(std::trunc(h));
  const double f = h - i, V2 = V * 255;
  const double p = Clamp255(V2 * (1 - S)), q = Clamp255(V2 * (1 - S * f)), t = Clamp255(V2 * (1 - (1 - f) * S));
  double R, G, B;
  Sector(i, V2, p, q, t, R, G, B);
  return TColor(uint32_t(RoundEven(R)) | (uint32_t(RoundEven(G)) << 8) | (uint32_t(RoundEven(B)) << 16));
}

void ColorToHsvRecord(TColor Color, THsvColor& Hsv) {
  const uint32_t c = uint32_t(Color);
  const int R = int(PixelChannel(c, 0)), G = int(PixelChannel(c, 8)), B = int(PixelChannel(c, 16));
  const int mx = std::max({R, G, B}), mn = std::min({R, G, B}), delta = mx - mn;
  Hsv.S = mx != 0 ? double(delta) / mx : 0.0;
  Hsv.V = mx / 255.0;
  if (Hsv.S == 0) {
    Hsv.H = 0;
    return;
  }
  const double xR = mx - 60.0 * R / delta, xG = mx - 60.0 * G / delta, xB = mx - 60.0 * B / delta;
  double H;
  if (R == mx) H = xB - xG;
  else if (G == mx) H = xR + 120 - xB;
  else H = xG + 240 - xR;
  if (H < 0) H += 360;
  // Rounding can yield 360, for example from 359.8; ColorFromHsv accepts that as 0.
  Hsv.H = RoundEven(H);
}

void ShiftBitmapHue(TkBitmap32& Bmp, int Offset) {
  for (auto& p : Bmp.Pixels())
    if (p != KeyPixel && !IsGrey(p)) p = ShiftColorHue(Offset, p);
}

void AdjustBitmapSaturation(TkBitmap32& Bmp, int Amount) {
  for (auto& p : Bmp.Pixels())
    if (p != KeyPixel && !IsGrey(p)) p = SaturateColor(Amount, p);
}

void GrayscaleBitmapExceptKey(TkBitmap32& Bmp, uint32_t Key) {
  for (auto& p : Bmp.Pixels()) {
    if (p == Key) continue;
    const uint32_t g = (PixelChannel(p, 0) + PixelChannel(p, 8) + PixelChannel(p, 16)) / 3;
    p = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
  }
}

void GrayscaleBitmap(TkBitmap32& Bmp) {
  for (auto& p : Bmp.Pixels()) {
    const uint32_t g = (PixelChannel(p, 0) + PixelChannel(p, 8) + PixelChannel(p, 16)) / 3;
    p = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
  }
}

int32_t ReverseRgbBytes(int32_t A) {
  const uint32_t a = uint32_t(A);
  // Turns 0x112233 into 0x332211. The top byte should be zero, as it would be added into the
  // middle one.
  return int32_t((a % 256) * 65536 + ((a >> 8) % 256) * 256 + (a >> 16));
}

double RelativeLuminance(TColor C) {
  auto lin = [](uint32_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const uint32_t c = uint32_t(C);
  // The weights add up to 1, so black gives 0 and white gives 1.
  return 0.2126 * lin(PixelChannel(c, 0)) + 0.7152 * lin(PixelChannel(c, 8)) + 0.0722 * lin(PixelChannel(c, 16));
}

double ContrastRatio(TColor A, TColor B) {
  const double a = RelativeLuminance(A), b = RelativeLuminance(B);
  // The order of the arguments does not matter. Black against white gives 1.05 / 0.05 = 21, and
  // equal colours give 1.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

void ApplyDisabledKind(TkBitmap32& Bmp, uint8_t Kind, TColor ControlColor, const TkcCacheInfo& BgInfo, TPoint Offset) {
  // Greying comes before blending, so the background mixed in afterwards keeps its own colour.
  if (Kind & dkGrayed) GrayscaleBitmap(Bmp);
  if (!(Kind & dkBlended)) return;
  if (BgInfo.Ready && BgInfo.Bmp) {
    const int x = BgInfo.X + Offset.X, y = BgInfo.Y + Offset.Y;
    // The background pixels mixed in, 0.4 the weight of the control's own.
    BlendBitmapKeyed(Bmp, 0, 0, *BgInfo.Bmp, TRect(x, y, x + Bmp.Width(), y + Bmp.Height()), 0.4, KeyPixel);
  } else {
    // Without a ready background bitmap a flat colour stands in; clSkinKey as the fill means none
    // was given, and the control's own colour is used.
    const TColor c = BgInfo.FillColor != clSkinKey ? BgInfo.FillColor : ControlColor;
    BlendRectTowardColor(Bmp, TRect(0, 0, Bmp.Width(), Bmp.Height()), 50, c);
  }
}

}  // namespace skin

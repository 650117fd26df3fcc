#pragma once
// Skin bitmaps: 32 bits per pixel, memory order blue, green, red, alpha (a pixel read as a
// little-endian word is A<<24 | R<<16 | G<<8 | B), straight alpha. The word 0x00FF00FF (magenta
// with alpha 0) is the key pixel that marks holes. Rows are stored top-down and handed out whole.
#include <cmath>
#include <cstdint>
#include <vector>

#include "classlib/graphics.h"

namespace skin {

using TColor = int32_t;

inline constexpr uint32_t KeyPixel = 0x00FF00FF;
inline constexpr TColor clSkinKey = 0xFF00FF;    // magenta: "no colour" in colour answers
inline constexpr TColor clNoTint = 0x1FFFFFFF;   // no tint / no colour key

class TkBitmap32 {
public:
  TkBitmap32() = default;
  TkBitmap32(int W, int H, uint32_t Fill = 0) { SetSize(W, H, Fill); }
  void SetSize(int W, int H, uint32_t Fill = 0);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  uint32_t* ScanLine(int Y) { return FPixels.data() + size_t(Y) * size_t(FWidth); }
  const uint32_t* ScanLine(int Y) const { return FPixels.data() + size_t(Y) * size_t(FWidth); }
  uint32_t& At(int X, int Y) { return FPixels[size_t(Y) * size_t(FWidth) + size_t(X)]; }
  uint32_t At(int X, int Y) const { return FPixels[size_t(Y) * size_t(FWidth) + size_t(X)]; }
  bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }
  std::vector<uint32_t>& Pixels() { return FPixels; }
  const std::vector<uint32_t>& Pixels() const { return FPixels; }

private:
  int FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FPixels;
};

// An 8-bit grey bitmap (one byte per pixel, rows top-down): glow masks and channel copies.
struct TkBitmap8 {
  TkBitmap8() = default;
  TkBitmap8(int W, int H, uint8_t Fill = 0) : Width(W), Height(H), Pixels(size_t(W) * size_t(H), Fill) {}
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  uint8_t* ScanLine(int Y) { return Pixels.data() + size_t(Y) * size_t(Width); }
  const uint8_t* ScanLine(int Y) const { return Pixels.data() + size_t(Y) * size_t(Width); }
};

// Where the finished background under a painted area lies (see the background queries).
struct TkcCacheInfo {
  TkBitmap32* Bmp = nullptr;
  int X = -99, Y = -99;
  TColor FillColor = clSkinKey;
  bool Ready = false;
};
// The default record: no parent background.
inline const TkcCacheInfo EmptyCacheInfo{};
TkcCacheInfo BuildCacheInfo(TkBitmap32* Bmp, int X, int Y);

// The one mixing step of all blending: W is the weight of S, the divisor is 256.
inline uint32_t MixChannel(uint32_t D, uint32_t S, uint32_t W) {
  return uint32_t((int32_t(S) - int32_t(D)) * int32_t(W) + int32_t(D) * 256) >> 8;
}

// Pixel helpers.
// The byte of P at Shift bits (0, 8, 16, 24).
inline uint32_t PixelChannel(uint32_t P, int Shift) { return (P >> Shift) & 0xFF; }
uint32_t ExchangeRedBlue(uint32_t Value);
inline uint32_t ColorToPixel(TColor C, uint8_t Alpha) {
  return (uint32_t(Alpha) << 24) | (ExchangeRedBlue(uint32_t(C)) & 0xFFFFFF);
}
inline TColor PixelToColor(uint32_t P) { return TColor(ExchangeRedBlue(P) & 0xFFFFFF); }
uint32_t GetArgbPixel(const TkBitmap32& Bmp, int X, int Y);
void SetArgbPixel(TkBitmap32& Bmp, int X, int Y, uint32_t Value);
void FillDwords(uint32_t* P, int Count, uint32_t Value);
void FillArgbRect(TkBitmap32& Bmp, TRect R, TColor Color, uint8_t Alpha);
void FillArgbFrame(TkBitmap32& Bmp, TRect R, int Left, int Top, int Right, int Bottom, TColor Color);
void SetArgbRectAlpha(TkBitmap32& Bmp, TRect R, uint8_t Alpha, bool SkipKey);
void BlendRectTowardColor(TkBitmap32& Bmp, TRect R, uint8_t Percent, TColor Color);
// The per-channel results of BlendRectTowardColor, worked out once: Apply gives the mixed pixel
// (alpha kept); Percent 100 or more leaves pixels as they are.
class TkTowardColor {
public:
  TkTowardColor(uint8_t Percent, TColor Color);
  uint32_t Apply(uint32_t P) const {
    return (P & 0xFF000000u) | Lut[0][P & 0xFF] | Lut[1][(P >> 8) & 0xFF] | Lut[2][(P >> 16) & 0xFF];
  }

private:
  uint32_t Lut[3][256];
};
void BlendRectTowardColorAlpha(TkBitmap32& Bmp, TRect R, TColor Color, uint8_t Alpha, uint8_t Percent);
void PremultiplyRect(TkBitmap32& Bmp, TRect R);
void PremultiplyBitmap(TkBitmap32& Bmp);
// Pixels equal to 0x00FFFFFF (transparent white) become 0.
void ClearTransparentWhite(TkBitmap32& Bmp);

// Plain copies (the BitBlt SRCCOPY and StretchBlt COLORONCOLOR of skin bitmaps), clipped to both.
void CopyRect(TkBitmap32& Dst, int DstX, int DstY, const TkBitmap32& Src, TRect SrcRect);
void StretchRect(TkBitmap32& Dst, TRect DstRect, const TkBitmap32& Src, TRect SrcRect);

// Composition.
void AlphaBlendRect(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32* Src,
                    const TkcCacheInfo& BgInfo, bool FillKeyFromBg);
void DrawAlphaImage(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32* Src,
                    const TkcCacheInfo& BgInfo, bool FillKeyFromBg, TColor TintColor, int Transparency,
                    bool Reflection);
// SrcRect is inclusive (Right and Bottom are the last column and row).
void CopyRectKeyed(TkBitmap32& Dst, const TkBitmap32& Src, int X, int Y, TRect SrcRect, uint32_t Key,
                   TkcCacheInfo BgInfo, bool FillKeyFromBg);
// One image area whose mask lies MaskHeight/2 rows below it in Src (mask 0 shows the image).
void BlendImageByMaskHalf(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32& Src,
                          const TkcCacheInfo& BgInfo, bool FillKey, int MaskRectHeight);
void BlendBitmapRgb(TkBitmap32& Dst, const TkBitmap32& Src, uint8_t W);
void BlendBitmapRect(TkBitmap32& Dst, const TkBitmap32& Src, uint8_t W, TRect SrcRect, TPoint DstPoint);
void MixBitmapsByWeight(TkBitmap32& Result, const TkBitmap32& A, const TkBitmap32& B,
                        const TkBitmap32* WeightMap, uint16_t W);

// Derived bitmaps.
// A quarter turn (source (x, y) goes to (H-1-y, x) clockwise, to (y, W-1-x) otherwise).
TkBitmap32 RotateBitmap90(const TkBitmap32& Bmp, bool Clockwise);
// The upper half of R with alpha 255 minus the red channel of the mask pixel half the height below.
TkBitmap32 ImageWithMaskAlpha(const TkBitmap32& Bmp, TRect R);

// More compositions.
// Src over Dst inside R through Mask's red channel (0 composes, 255 keeps); Dst alpha kept.
void BlendArgbThroughMask(TkBitmap32& Dst, const TkBitmap32& Src, const TkBitmap32& Mask, TRect R);
// Every pixel of Src other than Key at (X, Y) of Dst with alpha 255.
void CopyBitmapKeyed(TkBitmap32& Dst, const TkBitmap32& Src, int X, int Y, TColor Key);
// Inclusive SrcRect, skipping pixels equal to Color (alpha 0); copied pixels keep their alpha.
void CopyRectSkipColor(TkBitmap32& Dst, const TkBitmap32& Src, int X, int Y, TRect SrcRect, TColor Color);
// Inclusive SrcRect mixed in, W the weight of the existing destination; Key pixels skipped.
void BlendBitmapKeyed(TkBitmap32& Dst, int X, int Y, const TkBitmap32& Src, TRect SrcRect, double W, uint32_t Key);
// Mask 255 keeps the pixel, 0 gives the colour.
void ShadeTowardColorByMask(TkBitmap32& Bmp, const TkBitmap32& Mask, TColor Color);
// Every pixel other than the key word toward Color, K the weight of the old pixel.
void TintBitmap(TkBitmap32& Bmp, TColor Color, double K);

// Shades R toward Color, strongest in the middle: Depth nested rounded rectangles (corner size
// Radius) of a mask step from white at the edge to the grey Level percent at the centre.
void PaintSoftShadeRect(TkBitmap32& Bmp, TRect R, int Level, TColor Color, int Depth, int Radius);
// Byte Channel (0 blue .. 3 alpha) of every pixel of Argb to Gray (ToGray) or back; the width of
// Argb is used for both, and both must be as high.
void CopyChannel(TkBitmap32& Argb, TkBitmap8& Gray, int Channel, bool ToGray);

// Colour mixing.
TColor MixColorsEvenly(TColor A, TColor B);
TColor BlendColors(TColor A, TColor B, double W);

// Round half to even, as every painter rounds.
inline int RoundEven(double V) { return int(std::nearbyint(V)); }

}  // namespace skin

#pragma once
// Colour arithmetic of skins: hue rotation through HSV, saturation relative to the grey value,
// HSV conversions and grey bitmaps. Colours are TColor (red in the low byte) unless a routine
// says "pixel order" (red in the third byte).
#include "skin/core/skin_bitmap.h"

namespace skin {

struct THsvColor {
  int32_t H = 0;
  double S = 0, V = 0;
};

TColor ChangeColorHue(int Offset, TColor Color);
uint32_t ShiftColorHue(int Offset, uint32_t C);  // pixel order
TColor ChangeColorSaturation(TColor Color, int Amount);
uint32_t SaturateColor(int Amount, uint32_t C);
TColor ColorFromHsv(double H, double S, double V);
void ColorToHsvRecord(TColor Color, THsvColor& Hsv);
void ShiftBitmapHue(TkBitmap32& Bmp, int Offset);
void AdjustBitmapSaturation(TkBitmap32& Bmp, int Amount);
void GrayscaleBitmap(TkBitmap32& Bmp);
void GrayscaleBitmapExceptKey(TkBitmap32& Bmp, uint32_t Key);
int32_t ReverseRgbBytes(int32_t A);

// The disabled look of a control image: dkGrayed turns it grey first, dkBlended then shows 60 %
// of the background behind it (a ready BgInfo, read at its X, Y moved by Offset) or mixes it
// half and half with FillColor (ControlColor when FillColor is the key colour).
inline constexpr uint8_t dkBlended = 1, dkGrayed = 2;
void ApplyDisabledKind(TkBitmap32& Bmp, uint8_t Kind, TColor ControlColor, const TkcCacheInfo& BgInfo, TPoint Offset);


// Relative luminance and contrast ratio of two colours (the accessibility guidelines' formula).
double RelativeLuminance(TColor C);
double ContrastRatio(TColor A, TColor B);

}  // namespace skin

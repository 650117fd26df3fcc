#pragma once
// Section gradients: the "c1;c2;percent;mode;x" description, band fills and the one-pass
// gradient mixed with a tiled texture.
#include <string>
#include <vector>

#include "skin/core/skin_bitmap.h"

namespace skin {

struct TkGradGroup {
  TColor Color1 = 0, Color2 = 0;
  uint8_t Percent = 0;
  int32_t Mode = 0;
  int32_t Reserved = 0;
};
using TkGradArray = std::vector<TkGradGroup>;

// Raises EConvertError for a word that is not a decimal integer.
void ParseGradientData(const std::string& Data, TkGradArray& Arr);
void GradientFillBitmap(TkBitmap32& Bmp, TRect R, const TkGradArray& Arr);
void GradientWithTexture(TkBitmap32& Bmp, TRect R, const TkGradArray& Arr, const TkBitmap32& TexBmp, TRect TexRect,
                         uint8_t Weight);

}  // namespace skin

#pragma once
// Windows bitmap files for skins: a reader (1, 4, 8, 24 and 32 bits, uncompressed) into a 32-bit
// skin bitmap with the skin's alpha rule, and a 24-bit writer for the skin generator.
#include <string>

#include "skin/core/skin_bitmap.h"

namespace skin {

// Decodes a BMP. False for data that is not a readable uncompressed bitmap (nothing raised).
// A file of fewer than 32 bits gets alpha 255 on every pixel except magenta, which becomes the
// key word 0x00FF00FF; a 32-bit file keeps its alpha.
bool DecodeBmp(const std::string& Data, TkBitmap32& Out);
// The same alpha rule for a bitmap that came from a picture without alpha.
void ApplySkinAlphaRule(TkBitmap32& Bmp);
// A bottom-up 24-bit BMP of Bmp's colours.
std::string EncodeBmp24(const TkBitmap32& Bmp);

}  // namespace skin

#pragma once
// Icons for image lists made from skin bitmaps, one keyed by its top-left pixel and one with the
// bitmap's alpha. The caller owns the icon (DestroyIcon once an image list has taken it); null
// when the platform refuses to make it.
#include "platform/user/icon.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

// Transparent exactly where a pixel word equals the word at (0, 0); every other pixel keeps its
// colour and, when the bitmap has an alpha channel, its alpha.
HICON IconFromKeyedBitmap(const TkBitmap32& Bmp);

// Is32Bit false: Bmp came from a bitmap without alpha, so it first gets alpha in place, 0 on
// magenta and 255 elsewhere. The icon keeps the alpha of every pixel (alpha 0 is transparent);
// BackColor does not change it.
HICON IconFromArgbBitmap(TkBitmap32& Bmp, TColor BackColor, bool Is32Bit = true);

}  // namespace skin

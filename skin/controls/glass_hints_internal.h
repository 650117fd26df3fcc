#pragma once
// What the balloon component and its windows share inside the library.
#include <memory>

#include "classlib/graphics.h"
#include "skin/controls/glass_hints.h"
#include "skin/core/skin_bitmap.h"

namespace skin::glass_detail {

extern TkGlassHints* ActiveHints;        // the component all balloons consult
extern TkcHintTemplate* CurrentTemplate;  // chosen by the last size computation
extern TkcHintImage* CurrentImage;

// 32-bit pictures between skin bitmaps and class-library bitmaps (rows top-down, alpha kept).
void ToTBitmap(const TkBitmap32& Src, TBitmap& Dst);
TkBitmap32 FromTBitmap(TBitmap& Src);
std::unique_ptr<TBitmap> NewBitmap(int W, int H);
int ScreenWidth();

}  // namespace skin::glass_detail

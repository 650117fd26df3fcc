#pragma once
// Small drawing operations on device contexts: solid rectangles and frames, and copying the
// frame of a window image from one device context to another.
#include "platform/gdi/gdi.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

void FillDcRect(HDC Dc, TRect R, TColor Color);
void FillDcFrame(HDC Dc, TRect R, int LeftW, int TopW, int RightW, int BottomW, TColor Color);
void CopyDcFrame(HDC DstDc, int X, int Y, int Width, int Height, HDC SrcDc, int SrcX, int SrcY, int BorderWidth);

}  // namespace skin

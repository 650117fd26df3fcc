#pragma once
// Small drawing operations on device contexts: solid rectangles and frames, and copying the
// frame of a window image from one device context to another.
#include "classlib/controls.h"
#include "platform/gdi/gdi.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

void FillDcRect(HDC Dc, TRect R, TColor Color);
void FillDcFrame(HDC Dc, TRect R, int LeftW, int TopW, int RightW, int BottomW, TColor Color);
void CopyDcFrame(HDC DstDc, int X, int Y, int Width, int Height, HDC SrcDc, int SrcX, int SrcY, int BorderWidth);
// Takes the visible graphic (window-less) children of Parent, moved by the offset, out of Dc's
// clip region; windowed and hidden children stay.
void ClipOutGraphicControls(HDC Dc, const TWinControl* Parent, int OffsetX, int OffsetY);

// A skin bitmap selected into a memory device context for the length of a copy: the pixels are
// put into a DIB section on construction, and Dc() is null when the platform cannot make one.
class TkBitmapDc {
public:
  explicit TkBitmapDc(const TkBitmap32& Bmp);
  ~TkBitmapDc();
  TkBitmapDc(const TkBitmapDc&) = delete;
  TkBitmapDc& operator=(const TkBitmapDc&) = delete;
  HDC Dc() const { return FDc; }
  // The pixels as drawing through Dc() left them, into Bmp (of the size given at construction).
  void StoreInto(TkBitmap32& Bmp) const;

private:
  uint32_t* FBits = nullptr;
  HDC FDc = nullptr;
  HBITMAP FDib = nullptr;
  HGDIOBJ FOld = nullptr;
};

}  // namespace skin

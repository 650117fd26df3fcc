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
// The four bands of a frame BorderWidth wide round a Width x Height image, as (x, y, w, h) from its
// top-left: the left column whole, then the top, right and bottom bands between; empty bands skipped.
template <class Fn>
void ForEachFrameBand(int Width, int Height, int BorderWidth, Fn&& Band) {
  const int bw = BorderWidth;
  const int bands[4][4] = {{0, 0, bw, Height}, {bw, 0, Width - bw, bw}, {Width - bw, bw, bw, Height - bw},
                           {bw, Height - bw, Width - bw, bw}};
  for (const auto& b : bands)
    if (b[2] > 0 && b[3] > 0) Band(b[0], b[1], b[2], b[3]);
}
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

/*
 * Fills, copies and clips on device contexts, and lends a skin bitmap to GDI through a memory
 * context. TkBitmapDc works on a copy of the pixels, so drawing reaches a bitmap only through
 * StoreInto.
 */
#include "skin/core/dc_helpers.h"

#include <algorithm>
#include <cstring>

namespace skin {

namespace {
// Fills the rectangles with one solid brush and leaves the DC as it was.
void FillRects(HDC Dc, TColor Color, std::initializer_list<TRect> Rects) {
  const int saved = SaveDC(Dc);
  HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(Color)));
  HGDIOBJ old = SelectObject(Dc, ToObj(brush));
  for (const TRect& r : Rects) {
    const RECT rc = r;
    FillRect(Dc, &rc, brush);
  }
  // GDI objects must not be deleted while selected, so the old brush goes back first.
  SelectObject(Dc, old);
  DeleteObject(brush);
  RestoreDC(Dc, saved);
}
}  // namespace

void FillDcRect(HDC Dc, TRect R, TColor Color) { FillRects(Dc, Color, {R}); }

void FillDcFrame(HDC Dc, TRect R, int LeftW, int TopW, int RightW, int BottomW, TColor Color) {
  // The bands meet without overlapping: for (0, 0, 100, 50) and widths of 2 they are (0, 0, 100,
  // 2), (0, 2, 2, 50), (2, 48, 100, 50) and (98, 2, 100, 48).
  FillRects(Dc, Color,
            {TRect(R.Left, R.Top, R.Right, R.Top + TopW), TRect(R.Left, R.Top + TopW, R.Left + LeftW, R.Bottom),
             TRect(R.Left + LeftW, R.Bottom - BottomW, R.Right, R.Bottom),
             TRect(R.Right - RightW, R.Top + TopW, R.Right, R.Bottom - BottomW)});
}

void CopyDcFrame(HDC DstDc, int X, int Y, int Width, int Height, HDC SrcDc, int SrcX, int SrcY, int BW) {
  ForEachFrameBand(Width, Height, BW, [&](int dx, int dy, int w, int h) {
    BitBlt(DstDc, X + dx, Y + dy, w, h, SrcDc, SrcX + dx, SrcY + dy, SRCCOPY);
  });
}

void ClipOutGraphicControls(HDC Dc, const TWinControl* Parent, int OffsetX, int OffsetY) {
  if (!Dc || !Parent) return;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    const TControl* c = Parent->Controls(i);
    if (!c || !c->Visible() || !dynamic_cast<const TGraphicControl*>(c)) continue;
    // The clip region stays reduced on return; a caller that needs the old one must save and
    // restore it.
    ExcludeClipRect(Dc, c->Left() + OffsetX, c->Top() + OffsetY, c->Left() + c->Width() + OffsetX,
                    c->Top() + c->Height() + OffsetY);
  }
}

TkBitmapDc::TkBitmapDc(const TkBitmap32& Bmp) {
  if (Bmp.Empty()) return;
  const BITMAPINFO bi = TopDownInfo32(Bmp.Width(), Bmp.Height());
  void* bits = nullptr;
  FDib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  FDc = FDib && bits ? CreateCompatibleDC(nullptr) : nullptr;
  if (!FDc) return;
  // One block copy is enough because 32-bit rows carry no padding.
  std::memcpy(bits, Bmp.Pixels().data(), Bmp.Pixels().size() * sizeof(uint32_t));
  FBits = static_cast<uint32_t*>(bits);
  FOld = SelectObject(FDc, ToObj(FDib));
}

void TkBitmapDc::StoreInto(TkBitmap32& Bmp) const {
  // The count comes from Bmp, so a larger bitmap than the one given at construction would read
  // past the section.
  if (FDc && FBits) std::copy_n(FBits, Bmp.Pixels().size(), Bmp.Pixels().data());
}

TkBitmapDc::~TkBitmapDc() {
  if (FDc) {
    // Releases FDib from the context so that it can be deleted below.
    SelectObject(FDc, FOld);
    DeleteDC(FDc);
  }
  if (FDib) DeleteObject(FDib);
}

}  // namespace skin

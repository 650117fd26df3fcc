#include "skin/core/skin_icons.h"

#include <cstring>

#include "skin/core/skin_png.h"

namespace skin {

namespace {

// A 32-bit device-independent bitmap holding Pixels (W x H words); null when it cannot be made.
HBITMAP NewDibOf(int W, int H, const uint32_t* Pixels, uint32_t** BitsOut = nullptr) {
  BITMAPINFO bi = TopDownInfo32(W, H);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!b || !bits) {
    if (b) DeleteObject(b);
    return nullptr;
  }
  if (Pixels) std::memcpy(bits, Pixels, size_t(W) * size_t(H) * sizeof(uint32_t));
  if (BitsOut) *BitsOut = static_cast<uint32_t*>(bits);
  return b;
}

// A monochrome mask (rows padded to 16 bits) with a set bit, see-through, where SeeThrough says.
template <class F>
HBITMAP NewMask(int W, int H, F SeeThrough) {
  const int stride = ((W + 15) / 16) * 2;
  std::vector<uint8_t> m(size_t(stride) * size_t(H), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (SeeThrough(x, y)) m[size_t(y) * size_t(stride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  return CreateBitmap(W, H, 1, 1, m.data());
}

// Both bitmaps are freed whatever the platform answers.
HICON MakeIcon(HBITMAP Color, HBITMAP Mask) {
  HICON icon = nullptr;
  if (Color && Mask) {
    ICONINFO ii;
    ii.fIcon = TRUE;
    ii.hbmColor = Color;
    ii.hbmMask = Mask;
    icon = CreateIconIndirect(&ii);
  }
  if (Color) DeleteObject(Color);
  if (Mask) DeleteObject(Mask);
  return icon;
}

}  // namespace

HICON IconFromKeyedBitmap(const TkBitmap32& Bmp) {
  if (Bmp.Empty()) return nullptr;
  const int w = Bmp.Width(), h = Bmp.Height();
  const uint32_t key = Bmp.At(0, 0);
  // A colour bitmap with alpha decides by its alpha, not by the mask: key pixels get alpha 0 so
  // that the key is see-through whatever alpha it carried.
  std::vector<uint32_t> px = Bmp.Pixels();
  for (uint32_t& p : px)
    if (p == key) p &= 0x00FFFFFFu;
  return MakeIcon(NewDibOf(w, h, px.data()), NewMask(w, h, [&](int x, int y) { return Bmp.At(x, y) == key; }));
}

HICON IconFromArgbBitmap(TkBitmap32& Bmp, TColor /*BackColor*/, bool Is32Bit) {
  if (Bmp.Empty()) return nullptr;
  if (!Is32Bit)
    for (uint32_t& p : Bmp.Pixels()) p = (p & 0xFFFFFF) == (KeyPixel & 0xFFFFFF) ? KeyPixel : (p | 0xFF000000u);
  const int w = Bmp.Width(), h = Bmp.Height();
  return MakeIcon(NewDibOf(w, h, Bmp.Pixels().data()),
                  NewMask(w, h, [&](int x, int y) { return (Bmp.At(x, y) >> 24) == 0; }));
}

void TPNGGraphic::Draw(HDC Dc, TRect Rect) const {
  const int w = Rect.Width(), h = Rect.Height();
  if (!Dc || w <= 0 || h <= 0 || Bitmap.Empty()) return;
  const int workH = Reflection ? h + h / 2 : h;
  HDC mem = CreateCompatibleDC(Dc);
  uint32_t* bits = nullptr;
  HBITMAP dib = NewDibOf(w, workH, nullptr, &bits);
  if (!mem || !dib) {
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    return;
  }
  HGDIOBJ old = SelectObject(mem, ToObj(dib));
  BitBlt(mem, 0, 0, w, workH, Dc, Rect.Left, Rect.Top, SRCCOPY);
  TkBitmap32 work(w, workH);
  std::memcpy(work.Pixels().data(), bits, work.Pixels().size() * sizeof(uint32_t));

  const TRect full(0, 0, w, h);
  if (!HasAlpha) {
    StretchRect(work, full, Bitmap, TRect(0, 0, Bitmap.Width(), Bitmap.Height()));
  } else if (w == Bitmap.Width() && h == Bitmap.Height()) {
    DrawAlphaImage(full, full, work, &Bitmap, EmptyCacheInfo, false, clNoTint, 0, Reflection);
  } else {
    // Nearest-pixel stretching moves each word whole, so colour and alpha stretch alike.
    TkBitmap32 stretched(w, h);
    StretchRect(stretched, full, Bitmap, TRect(0, 0, Bitmap.Width(), Bitmap.Height()));
    DrawAlphaImage(full, full, work, &stretched, EmptyCacheInfo, false, clNoTint, 0, false);
  }

  std::memcpy(bits, work.Pixels().data(), work.Pixels().size() * sizeof(uint32_t));
  BitBlt(Dc, Rect.Left, Rect.Top, w, workH, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

}  // namespace skin

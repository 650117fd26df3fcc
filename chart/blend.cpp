/*
 * Makes drawing see-through after the fact. A TPlotBlend copies a rectangle of the surface when it
 * is constructed, the caller then draws over that rectangle, and BlendBack mixes the copy back
 * over the result. Both steps work on the surface's pixel buffer when it has one and otherwise go
 * through its device context. The mixing itself is BlendBitmapOver, which changes the target in
 * place and leaves the saved copy as it was.
 */
#include "chart/blend.h"

#include <algorithm>
#include <cmath>

// Percent is the share of the target that stays: 100 leaves the target's colours to it, 0 gives
// the source's. The block is cut at the target's right and bottom edges, but a negative X or Y
// only moves it to 0, with the source still read from its first pixel.
void BlendBitmapOver(const TBlendPixels& S, uint32_t* T, int TW, int TH, int X, int Y, int Percent) {
  X = std::max(X, 0);
  Y = std::max(Y, 0);
  const int w = std::min(S.Width, TW - X), h = std::min(S.Height, TH - Y);
  if (w <= 0 || h <= 0) return;
  if (AlphaBlendAvailable) {
    // Constant source alpha, source over.
    const int alpha = 255 - int(std::nearbyint(Percent * 2.55));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        uint32_t& t = T[size_t(Y + r) * size_t(TW) + size_t(X + c)];
        const uint32_t s = S.Pixels[size_t(r) * size_t(S.Width) + size_t(c)];
        uint32_t out = 0;
        for (int k = 0; k < 24; k += 8) {
          const int sv = int((s >> k) & 0xFF), tv = int((t >> k) & 0xFF);
          out |= uint32_t((sv * alpha + tv * (255 - alpha)) / 255) << k;
        }
        t = out;
      }
    return;
  }
  // The same mix in whole percents: Percent 40 gives m = 60, and 100 + 60 * (200 - 100) / 100 =
  // 160.
  const int m = 100 - int(std::nearbyint(Percent));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      uint32_t& t = T[size_t(Y + r) * size_t(TW) + size_t(X + c)];
      if ((t & 0xFFFFFF) == 0xFFFFFF) t = (t & 0xFF00FFFF) | 0x00FE0000;  // red 254
      const uint32_t s = S.Pixels[size_t(r) * size_t(S.Width) + size_t(c)];
      uint32_t out = 0;
      for (int k = 0; k < 24; k += 8) {
        const int sv = int((s >> k) & 0xFF), tv = int((t >> k) & 0xFF);
        out |= uint32_t(tv + m * (sv - tv) / 100) << k;
      }
      t = out;
    }
}

namespace {
// The W x H pixels of DC at (X, Y), through a 32-bit top-down bitmap.
bool ReadDc(HDC Dc, int X, int Y, int W, int H, TBlendPixels& Out) {
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = W;
  // The negative height puts the top row first, the row order BlendBitmapOver indexes by.
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!b || !bits) {
    if (b) DeleteObject(ToObj(b));
    return false;
  }
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, ToObj(b));
  BitBlt(mem, 0, 0, W, H, Dc, X, Y, SRCCOPY);
  // GDI may batch the BitBlt, so it has to be flushed before the bits are read directly.
  GdiFlush();
  Out.Width = W;
  Out.Height = H;
  const auto* p = static_cast<const uint32_t*>(bits);
  Out.Pixels.assign(p, p + size_t(W) * size_t(H));
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(ToObj(b));
  return true;
}

// The pixels back onto DC at (X, Y).
void WriteDc(HDC Dc, int X, int Y, const TBlendPixels& In) {
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = In.Width;
  bi.bmiHeader.biHeight = -In.Height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(Dc, X, Y, In.Width, In.Height, 0, 0, In.Width, In.Height, In.Pixels.data(), &bi, DIB_RGB_COLORS,
                SRCCOPY);
}
}  // namespace

TPlotBlend::TPlotBlend(TPlotCanvas3D& Surface, TRect R) : FSurface(Surface) {
  R = NormalizeRect(R);
  R.Left = std::max<LONG>(R.Left, 0);
  R.Top = std::max<LONG>(R.Top, 0);
  R.Right = std::max<LONG>(R.Right, 0);
  R.Bottom = std::max<LONG>(R.Bottom, 0);
  // An empty rectangle grows to one pixel before the cut to Bounds, so one lying wholly beyond the
  // right or bottom edge still ends up invalid.
  if (R.Right - R.Left <= 0) R.Right = R.Left + 1;
  if (R.Bottom - R.Top <= 0) R.Bottom = R.Top + 1;
  R.Right = std::min<LONG>(R.Right, Surface.Bounds.Right);
  R.Bottom = std::min<LONG>(R.Bottom, Surface.Bounds.Bottom);
  FRect = R;
  FValid = R.Width() > 0 && R.Height() > 0;
  if (!FValid) return;
  // From the buffer when the surface draws into it, else from what it draws on.
  const uint32_t* b = Surface.BufferPixels();
  if (!b) {
    FValid = Surface.Handle() && ReadDc(Surface.Handle(), R.Left, R.Top, R.Width(), R.Height(), FCopy);
    return;
  }
  R.Right = std::min<LONG>(R.Right, Surface.BufferPixelsWidth());
  R.Bottom = std::min<LONG>(R.Bottom, Surface.BufferPixelsHeight());
  // FRect must match the size of FCopy, since BlendBack puts the copy at its corner.
  FRect = R;
  FValid = R.Width() > 0 && R.Height() > 0;
  if (!FValid) return;
  FCopy.Width = R.Width();
  FCopy.Height = R.Height();
  FCopy.Pixels.resize(size_t(FCopy.Width) * size_t(FCopy.Height));
  for (int y = 0; y < FCopy.Height; ++y)
    std::copy_n(b + size_t(R.Top + y) * size_t(Surface.BufferPixelsWidth()) + size_t(R.Left), FCopy.Width,
                FCopy.Pixels.begin() + size_t(y) * size_t(FCopy.Width));
}

void TPlotBlend::BlendBack(int Transparency) {
  if (!FValid || FSurface.IsMetafile) return;
  if (uint32_t* b = FSurface.BufferPixels()) {
    BlendBitmapOver(FCopy, b, FSurface.BufferPixelsWidth(), FSurface.BufferPixelsHeight(), FRect.Left, FRect.Top,
                    100 - Transparency);
    return;
  }
  // Without a buffer: the rectangle as it is now, mixed, and drawn back.
  HDC dc = FSurface.Handle();
  TBlendPixels now;
  if (!dc || !ReadDc(dc, FRect.Left, FRect.Top, FCopy.Width, FCopy.Height, now)) return;
  // now holds just the rectangle, so the mix starts at 0, 0 and only WriteDc needs the surface
  // position.
  BlendBitmapOver(FCopy, now.Pixels.data(), now.Width, now.Height, 0, 0, 100 - Transparency);
  WriteDc(dc, FRect.Left, FRect.Top, now);
}

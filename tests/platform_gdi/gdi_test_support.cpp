/*
 * Provides a drawing target whose pixels tests can check directly. The constructor creates a DIB
 * section, selects it into a memory DC and fills it; the readers then index the section's memory
 * row by row from the top, without going through GetPixel.
 */
#include "platform_gdi/gdi_test_support.h"

TestCanvas::TestCanvas(int Width, int Height, COLORREF Fill) : W_(Width), H_(Height) {
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = Width;
  bi.bmiHeader.biHeight = -Height;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  Bmp_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  Bits_ = static_cast<uint32_t*>(bits);
  Dc_ = CreateCompatibleDC(nullptr);
  Old_ = SelectObject(Dc_, ToObj(Bmp_));
  Clear(Fill);
}

TestCanvas::~TestCanvas() {
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(Dc_, Old_);
  DeleteDC(Dc_);
  DeleteObject(Bmp_);
}

COLORREF TestCanvas::At(int X, int Y) const {
  uint32_t p = Bits_[size_t(Y) * W_ + X];
  return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

std::vector<uint32_t> TestCanvas::Snapshot() const { return std::vector<uint32_t>(Bits_, Bits_ + size_t(W_) * H_); }

void TestCanvas::Clear(COLORREF C) {
  // A COLORREF keeps red in its lowest byte, the pixel in bits 16 to 23.
  uint32_t p = (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) | GetBValue(C);
  for (int i = 0; i < W_ * H_; ++i) Bits_[i] = p;
}

std::vector<std::string> TestCanvas::PixelsNot(COLORREF C) const {
  std::vector<std::string> out;
  for (int y = 0; y < H_; ++y)
    for (int x = 0; x < W_; ++x)
      if (At(x, y) != C) out.push_back(std::to_string(x) + "," + std::to_string(y));
  return out;
}

int TestCanvas::CountOf(COLORREF C) const {
  int n = 0;
  for (int y = 0; y < H_; ++y)
    for (int x = 0; x < W_; ++x) n += At(x, y) == C;
  return n;
}

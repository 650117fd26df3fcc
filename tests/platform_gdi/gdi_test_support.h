#pragma once
// A 32-bit top-down DIB selected into a memory DC, with pixel read-back, for drawing tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

constexpr COLORREF White = 0xFFFFFF;
constexpr COLORREF Black = 0;

class TestCanvas {
 public:
  TestCanvas(int Width, int Height, COLORREF Fill = 0xFFFFFF);
  ~TestCanvas();
  TestCanvas(const TestCanvas&) = delete;
  TestCanvas& operator=(const TestCanvas&) = delete;
  HDC Dc() const { return Dc_; }
  HBITMAP Bitmap() const { return Bmp_; }
  int Width() const { return W_; }
  int Height() const { return H_; }
  COLORREF At(int X, int Y) const;  // COLORREF of a pixel
  std::vector<uint32_t> Snapshot() const;
  void Clear(COLORREF C);
  // Pixels that differ from C, as "x,y" strings in row order.
  std::vector<std::string> PixelsNot(COLORREF C) const;
  int CountOf(COLORREF C) const;

 private:
  int W_, H_;
  HDC Dc_;
  HBITMAP Bmp_;
  HGDIOBJ Old_;
  uint32_t* Bits_ = nullptr;
};

#pragma once
// Shared by the button-family tests: a headless screen, small pictures made by code, and
// pixel reads of skin bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_image.h"
#include "skin/core/skin_bitmap.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace buttonstest {

// A PNG of W x H whose pixel (x, y) is Pixel(x, y) as 0xAARRGGBB.
template <class F>
std::string MakeArgbPng(int W, int H, F Pixel) {
  std::vector<uint8_t> rgba(size_t(W) * size_t(H) * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = Pixel(x, y);
      uint8_t* d = &rgba[(size_t(y) * size_t(W) + size_t(x)) * 4];
      d[0] = uint8_t(p >> 16), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p), d[3] = uint8_t(p >> 24);
    }
  TPngImage img;
  img.CopyFromRGBA(uint32_t(W), uint32_t(H), rgba.data());
  TMemoryStream m;
  img.SaveToStream(m);
  return std::string(reinterpret_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A bottom-up BMP of W x H with Bits 24 or 32; Pixel gives 0xAARRGGBB (alpha only kept at 32 bits).
template <class F>
std::string MakeBmpFile(int W, int H, int Bits, F Pixel) {
  const int stride = ((W * Bits / 8) + 3) & ~3;
  const uint32_t size = uint32_t(54 + stride * H);
  std::string s(size, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
  };
  s[0] = 'B', s[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(W), 4), put(22, uint32_t(H), 4);
  put(26, 1, 2), put(28, uint32_t(Bits), 2), put(34, uint32_t(stride * H), 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = Pixel(x, y);
      const size_t at = 54 + size_t(H - 1 - y) * size_t(stride) + size_t(x) * size_t(Bits / 8);
      put(at, p & 0xFFFFFF, 3);
      if (Bits == 32) s[at + 3] = char(uint8_t(p >> 24));
    }
  return s;
}

}  // namespace buttonstest

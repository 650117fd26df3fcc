// Icons made from pictures: alpha from the colour bitmap or from the mask, drawing with alpha,
// taking apart and copying, the application icon, and handles that are no icons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/user/icon.h"

namespace {

BITMAPINFO Info32(int W, int H) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = W;
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}

// A top-down 32-bit bitmap with the given pixels (straight BGRA).
HBITMAP Bitmap32(int W, int H, const std::vector<uint32_t>& Px) {
  BITMAPINFO bi = Info32(W, H);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memcpy(bits, Px.data(), Px.size() * 4);
  return b;
}

// A 1-bit mask of a 2x1 picture: bit 1 = see-through.
HBITMAP Mask2x1(bool FirstSeeThrough, bool SecondSeeThrough) {
  uint8_t row[2] = {uint8_t((FirstSeeThrough ? 0x80 : 0) | (SecondSeeThrough ? 0x40 : 0)), 0};
  return CreateBitmap(2, 1, 1, 1, row);
}

// A white 32-bit surface to draw on, and its pixels.
struct TSurface {
  HDC Dc = CreateCompatibleDC(nullptr);
  uint32_t* Bits = nullptr;
  HBITMAP Bmp;
  HBITMAP Old;
  TSurface(int W, int H) {
    BITMAPINFO bi = Info32(W, H);
    void* b = nullptr;
    Bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &b, nullptr, 0);
    Bits = static_cast<uint32_t*>(b);
    for (int i = 0; i < W * H; ++i) Bits[i] = 0xFFFFFFFF;
    Old = SelectObject(Dc, Bmp);
    Width = W;
  }
  ~TSurface() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
  uint32_t At(int X, int Y) const { return Bits[Y * Width + X] & 0xFFFFFF; }
  int Width;
};

void ExpectNear(uint32_t Got, uint32_t Want, const char* What) {
  for (int s = 0; s < 24; s += 8) {
    int g = int((Got >> s) & 0xFF), w = int((Want >> s) & 0xFF);
    EXPECT_LE(std::abs(g - w), 1) << What << std::hex << ": got " << Got << " want " << Want;
  }
}

TEST(Icons, AlphaComesFromTheColourBitmapOrFromTheMask) {
  struct TCase {
    const char* Name;
    std::vector<uint32_t> Color;  // 2x1, straight BGRA
    bool Seethrough[2];
    uint32_t DrawnOverWhite[2];  // 0x00RRGGBB
  };
  const TCase cases[] = {
      // half-transparent red and an opaque blue: the mask is ignored when alpha is present
      {"32-bit with alpha", {0x80FF0000u, 0xFF0000FFu}, {true, true}, {0xFF7F7F, 0x0000FF}},
      // no alpha at all: the mask decides
      {"mask", {0x0000FF00u, 0x00FF0000u}, {false, true}, {0x00FF00, 0xFFFFFF}},
  };
  // the table's colours are 0xAARRGGBB; in memory a DIB pixel is B, G, R, A
  for (const TCase& c : cases) {
    HBITMAP color = Bitmap32(2, 1, c.Color);
    HBITMAP mask = Mask2x1(c.Seethrough[0], c.Seethrough[1]);
    ICONINFO ii;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr) << c.Name;
    TSurface s(4, 1);
    ASSERT_TRUE(DrawIconEx(s.Dc, 1, 0, icon, 0, 0, 0, nullptr, DI_NORMAL)) << c.Name;
    EXPECT_EQ(s.At(0, 0), 0xFFFFFFu) << c.Name;
    ExpectNear(s.At(1, 0), c.DrawnOverWhite[0], c.Name);
    ExpectNear(s.At(2, 0), c.DrawnOverWhite[1], c.Name);
    EXPECT_EQ(s.At(3, 0), 0xFFFFFFu) << c.Name;
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));  // gone
    DeleteObject(color);
    DeleteObject(mask);
  }
}

TEST(Icons, IconInfoGivesBitmapsThatMakeTheSameIcon) {
  HBITMAP color = Bitmap32(2, 1, {0x80FF0000u, 0x00000000u});
  HBITMAP mask = Mask2x1(false, true);
  ICONINFO ii;
  ii.fIcon = FALSE;
  ii.xHotspot = 1;
  ii.hbmColor = color;
  ii.hbmMask = mask;
  HICON cursor = CreateIconIndirect(&ii);
  ASSERT_NE(cursor, nullptr);
  ICONINFO back;
  ASSERT_TRUE(GetIconInfo(cursor, &back));
  EXPECT_FALSE(back.fIcon);
  EXPECT_EQ(back.xHotspot, 1u);
  HICON again = CreateIconIndirect(&back);
  std::vector<uint32_t> a, b;
  int w = 0, h = 0;
  ASSERT_TRUE(GetIconPixels(cursor, &w, &h, &a));
  ASSERT_TRUE(GetIconPixels(again, nullptr, nullptr, &b));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ExpectNear(a[i], b[i], "pixel");
  EXPECT_EQ(a[0] >> 24, 0x80u);
  EXPECT_EQ(a[1], 0u);
  for (HBITMAP x : {color, mask, back.hbmColor, back.hbmMask}) DeleteObject(x);
  DestroyIcon(cursor);
  DestroyIcon(again);
}

TEST(Icons, CopiesScaleAndTheApplicationIconIsAPicture) {
  HICON app = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDI_APPLICATION)));
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(GetIconPixels(app, &w, &h, &px));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(px[16 * 32 + 16] >> 24, 0xFFu);  // opaque in the middle
  EXPECT_EQ(px[0] >> 24, 0u);                 // see-through in the corner
  EXPECT_TRUE(DestroyIcon(app));               // shared: it stays
  EXPECT_TRUE(GetIconPixels(app, nullptr, nullptr, nullptr));

  auto* big = static_cast<HICON>(CopyImage(app, IMAGE_ICON, 64, 48, 0));
  ASSERT_TRUE(GetIconPixels(big, &w, &h, nullptr));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  auto* same = static_cast<HICON>(CopyImage(big, IMAGE_ICON, 0, 0, LR_COPYDELETEORG));
  ASSERT_TRUE(GetIconPixels(same, &w, &h, nullptr));
  EXPECT_EQ(w, 64);
  EXPECT_FALSE(GetIconPixels(big, nullptr, nullptr, nullptr));  // the original went
  DestroyIcon(same);
}

// The program's icon at the sizes the desktop entry installs: the same picture, the one the
// windows carry at 32 pixels.
TEST(Icons, TheApplicationIconIsDrawnAtAnySize) {
  HICON app = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDI_APPLICATION)));
  std::vector<uint32_t> windows;
  ASSERT_TRUE(GetIconPixels(app, nullptr, nullptr, &windows));
  EXPECT_EQ(ApplicationIconPixels(32), windows);
  for (int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    std::vector<uint32_t> px = ApplicationIconPixels(size);
    ASSERT_EQ(px.size(), size_t(size) * size_t(size));
    auto at = [&](int x32, int y32) { return px[size_t(y32 * size / 32) * size_t(size) + size_t(x32 * size / 32)]; };
    EXPECT_EQ(at(0, 0), 0u);              // see-through corner
    EXPECT_EQ(at(2, 3), 0xFF202020u);     // the frame
    EXPECT_EQ(at(16, 6), 0xFF1E5AB0u);    // the blue title bar
    EXPECT_EQ(at(8, 20), 0xFFFFFFFFu);    // the white window
    EXPECT_EQ(at(15, 18), 0xFFD02020u);   // the red mark
  }
  EXPECT_TRUE(ApplicationIconPixels(0).empty());
}

TEST(Icons, WhatIsNoIconIsRefused) {
  HCURSOR arrow = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)));
  EXPECT_FALSE(GetIconPixels(arrow, nullptr, nullptr, nullptr));
  TSurface s(2, 2);
  EXPECT_FALSE(DrawIconEx(s.Dc, 0, 0, arrow, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  ICONINFO noMask;
  noMask.hbmColor = Bitmap32(1, 1, {0xFF000000u});
  EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);
  ICONINFO info;
  EXPECT_FALSE(GetIconInfo(arrow, &info));
  EXPECT_EQ(CopyImage(arrow, IMAGE_ICON, 0, 0, 0), nullptr);
  DeleteObject(noMask.hbmColor);
}

}  // namespace

// Drawing decoded PNG pictures onto device contexts, and icons made from skin bitmaps.
#include <gtest/gtest.h>

#include <cstring>

#include "skin/core/skin_icons.h"
#include "skin/core/skin_png.h"

using namespace skin;

namespace {

constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu;

// A memory device context over a 32-bit bitmap whose pixels the test reads back.
struct TCanvasDc {
  TCanvasDc(int W, int H, uint32_t Fill) : W(W) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    Dc = CreateCompatibleDC(nullptr);
    Bmp = CreateDIBSection(Dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    Bits = static_cast<uint32_t*>(p);
    std::fill(Bits, Bits + size_t(W) * size_t(H), Fill);
    Old = SelectObject(Dc, ToObj(Bmp));
  }
  ~TCanvasDc() {
    SelectObject(Dc, Old);
    DeleteObject(Bmp);
    DeleteDC(Dc);
  }
  uint32_t Rgb(int X, int Y) const { return Bits[size_t(Y) * size_t(W) + size_t(X)] & 0xFFFFFF; }
  int W;
  HDC Dc = nullptr;
  HBITMAP Bmp = nullptr;
  HGDIOBJ Old = nullptr;
  uint32_t* Bits = nullptr;
};

TPNGGraphic Picture(int W, int H, std::initializer_list<uint32_t> Pixels, bool Reflection = false) {
  TPNGGraphic g;
  g.Bitmap.SetSize(W, H);
  std::copy(Pixels.begin(), Pixels.end(), g.Bitmap.Pixels().begin());
  g.HasAlpha = true;
  g.ColorType = 6;
  g.Reflection = Reflection;
  return g;
}

struct TIconPixels {
  int W = 0, H = 0;
  std::vector<uint32_t> Px;
};
TIconPixels Pixels(HICON Icon) {
  TIconPixels r;
  EXPECT_TRUE(GetIconPixels(Icon, &r.W, &r.H, &r.Px));
  DestroyIcon(Icon);
  return r;
}

}  // namespace

TEST(SkinPngDraw, BlendsAtOwnSizeAndStretchesColourAndAlphaAlike) {
  // Half-transparent blue, opaque green, a hole, opaque blue.
  const TPNGGraphic g = Picture(2, 2, {0x800000FFu, Green, 0x00000000u, Blue});
  // The blend divides by 256: weight 128 gives 127 of each, an opaque 255 gives 254.
  const uint32_t mix = 0x7F007F, green = 0x00FE00u, blue = 0x0000FEu;
  {
    TCanvasDc c(6, 4, Red);
    g.Draw(c.Dc, TRect(1, 1, 3, 3));
    EXPECT_EQ(c.Rgb(1, 1), mix);
    EXPECT_EQ(c.Rgb(2, 1), green);
    EXPECT_EQ(c.Rgb(1, 2), 0xFF0000u);  // alpha 0 leaves the canvas
    EXPECT_EQ(c.Rgb(2, 2), blue);
    EXPECT_EQ(c.Rgb(0, 1), 0xFF0000u);
    EXPECT_EQ(c.Rgb(3, 1), 0xFF0000u);
    EXPECT_EQ(c.Rgb(1, 3), 0xFF0000u);
  }
  {
    TCanvasDc c(6, 4, Red);
    g.Draw(c.Dc, TRect(1, 1, 5, 3));  // twice as wide
    const uint32_t row0[] = {mix, mix, green, green}, row1[] = {0xFF0000u, 0xFF0000u, blue, blue};
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(c.Rgb(1 + x, 1), row0[x]) << x;
      EXPECT_EQ(c.Rgb(1 + x, 2), row1[x]) << x;
    }
    EXPECT_EQ(c.Rgb(5, 1), 0xFF0000u);
  }
}

TEST(SkinPngDraw, ReflectionOnlyBelowAPictureDrawnAtItsOwnSize) {
  const struct {
    const char* Name;
    bool Reflection;
    TRect Rect;
    bool BelowChanges;
  } cases[] = {
      {"own size, reflection", true, TRect(0, 0, 2, 4), true},
      {"stretched, reflection", true, TRect(0, 0, 4, 4), false},
      {"own size, no reflection", false, TRect(0, 0, 2, 4), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    const TPNGGraphic g = Picture(2, 4, {Green, Green, Green, Green, Green, Green, Green, Green}, k.Reflection);
    TCanvasDc c(4, 8, Red);
    g.Draw(c.Dc, k.Rect);
    EXPECT_EQ(c.Rgb(0, 3), 0x00FE00u);
    bool changed = false;
    for (int y = 4; y < 8; ++y)
      for (int x = 0; x < 4; ++x) changed |= c.Rgb(x, y) != 0xFF0000u;
    EXPECT_EQ(changed, k.BelowChanges);
    if (k.BelowChanges) {
      EXPECT_NE(c.Rgb(0, 5), 0xFF0000u);  // a faint mirror image
      EXPECT_EQ(c.Rgb(0, 6), 0xFF0000u);  // only Rect.Height()/2 rows are touched
    }
  }
}

TEST(SkinIcons, KeyedIconIsSeeThroughExactlyAtTheTopLeftWord) {
  const uint32_t Magenta = KeyPixel;
  const struct {
    const char* Name;
    std::vector<uint32_t> Bmp;  // 3 x 1
    std::vector<uint32_t> Icon;
  } cases[] = {
      // as a 24-bit bitmap reaches the skin: no alpha at all, the mask decides
      {"no alpha, magenta key", {Magenta, 0x00123456u, Magenta}, {0, 0xFF123456u, 0}},
      // as the loader leaves it: opaque pixels, magenta with alpha 0
      {"loaded, magenta key", {Magenta, Red, Magenta}, {0, Red, 0}},
      // an opaque key colour: the bitmap's alpha must not make the key show
      {"opaque white key", {0xFFFFFFFFu, Blue, 0xFFFFFFFFu}, {0, Blue, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    TkBitmap32 b(3, 1);
    b.Pixels() = k.Bmp;
    HICON icon = IconFromKeyedBitmap(b);
    ASSERT_NE(icon, nullptr);
    TIconPixels p = Pixels(icon);
    EXPECT_EQ(p.W, 3);
    EXPECT_EQ(p.H, 1);
    EXPECT_EQ(p.Px, k.Icon);
    EXPECT_EQ(b.Pixels(), k.Bmp);
  }
}

TEST(SkinIcons, ArgbIconKeepsAlphaOrTakesItFromMagenta) {
  {
    // Without an alpha channel: magenta is the hole, everything else opaque, Bmp changed in place.
    TkBitmap32 b(3, 1);
    b.Pixels() = {0x00FF00FFu, 0x00123456u, 0x00FFFFFFu};
    TIconPixels p = Pixels(IconFromArgbBitmap(b, 0x00FF00, false));
    EXPECT_EQ(p.Px, (std::vector<uint32_t>{0, 0xFF123456u, 0xFFFFFFFFu}));
    EXPECT_EQ(b.Pixels(), (std::vector<uint32_t>{KeyPixel, 0xFF123456u, 0xFFFFFFFFu}));
  }
  {
    // With alpha: kept per pixel (premultiplied in the icon), whatever BackColor says.
    TkBitmap32 b(4, 1);
    b.Pixels() = {0x00FF00FFu, 0x80FF0000u, Green, 0x00FFFFFFu};
    const std::vector<uint32_t> want{0, 0x80800000u, Green, 0};
    TIconPixels p = Pixels(IconFromArgbBitmap(b, 0x000000));
    EXPECT_EQ(p.Px, want);
    TIconPixels q = Pixels(IconFromArgbBitmap(b, 0xFFFFFF));
    EXPECT_EQ(q.Px, want);
  }
  TkBitmap32 empty;
  EXPECT_EQ(IconFromArgbBitmap(empty, 0), nullptr);
  EXPECT_EQ(IconFromKeyedBitmap(empty), nullptr);
}

TEST(SkinIcons, ClearTransparentWhiteTouchesOnlyTransparentWhite) {
  TkBitmap32 b(4, 1);
  b.Pixels() = {0x00FFFFFFu, 0xFFFFFFFFu, KeyPixel, 0x00FFFFFEu};
  ClearTransparentWhite(b);
  EXPECT_EQ(b.Pixels(), (std::vector<uint32_t>{0, 0xFFFFFFFFu, KeyPixel, 0x00FFFFFEu}));
}

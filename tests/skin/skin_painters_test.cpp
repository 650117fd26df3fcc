// Section painters, borders, glyphs, text glow and the pixel-format converter.
#include <gtest/gtest.h>

#include "skin/core/gradients.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_paint.h"
#include "skin_test_util.h"

using namespace skin;

namespace {

// A 4x4 texture tile of distinct pixels.
TkBitmap32 Tile4() {
  TkBitmap32 t(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) t.At(x, y) = 0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8 | 0x20;
  return t;
}

// Texture, gradient and plain colour layered: texture tiled, the gradient blended over it with
// the texture's weight, then the colour mixed in; checked against the same steps done one by one.
TEST(SkinSectionBackground, LayeredTextureGradientAndColourMatchTheSteps) {
  struct Case {
    int IP, GP, Mode;
  } cases[] = {{30, 40, 0}, {30, 40, 1}, {50, 60, 0}, {50, 20, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.IP << "/" << c.GP << " mode " << c.Mode);
    const std::string grad = "255;16711680;50;" + std::to_string(c.Mode) + ";0;65280;255;50;" +
                             std::to_string(c.Mode) + ";0";
    TkSkinManager M;
    ASSERT_EQ(skintest::LoadStoredSkin(M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\n[F]\nCOLOR=8421504\n"
                                       "PATTERN=~0000~0000~0004~0004~00\nIMAGEPERCENT=" +
                                           std::to_string(c.IP) + "\nGRADIENTPERCENT=" + std::to_string(c.GP) +
                                           "\nGRADIENTDATA=" + grad + "\n",
                                       {{"M.BMP", EncodeBmp24(Tile4())}}),
              "");
    const TRect R(3, 2, 40, 27);
    TkBitmap32 got(45, 30, 0xFF123456u);
    PaintSectionBackground(M.FindSectionIndex("F"), "F", EmptyCacheInfo, 0, R, TPoint(0, 0), got, &M);

    TkBitmap32 want(45, 30, 0xFF123456u), tex = Tile4();
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) want.At(x, y) = tex.At((x - R.Left) % 4, (y - R.Top) % 4);
    TkGradArray arr;
    ParseGradientData(grad, arr);
    TkBitmap32 g(R.Width(), R.Height());
    GradientFillBitmap(g, TRect(0, 0, g.Width(), g.Height()), arr);
    BlendBitmapRect(want, g, uint8_t(c.IP * 255 / 100), TRect(0, 0, g.Width(), g.Height()), TPoint(R.Left, R.Top));
    if (c.IP + c.GP < 100)
      BlendRectTowardColor(want, TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), uint8_t(c.IP + c.GP), 8421504);
    EXPECT_EQ(got.Pixels(), want.Pixels());
  }
}

// IP 30 without a gradient: texture, then each channel Round(0.3 x texture + 0.7 x C).
TEST(SkinSectionBackground, TexturePercentMixesThePlainColour) {
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M,
                                     "[GLOBALINFO]\nMASTERBITMAP=M.BMP\n[F]\nCOLOR=0\n"
                                     "PATTERN=~0000~0000~0004~0004~00\nIMAGEPERCENT=30\n",
                                     {{"M.BMP", skintest::MakeBmp(4, 4, 0xC8C8C8)}}),
            "");
  TkBitmap32 b(8, 8);
  PaintSectionBackground(M.FindSectionIndex("F"), "F", EmptyCacheInfo, 0, TRect(0, 0, 8, 8), TPoint(0, 0), b, &M);
  EXPECT_EQ(b.At(5, 5), 0xFF3C3C3Cu);  // Round(0.3 x 200) = 60
}

}  // namespace

// Pixel arithmetic, colours, gradients and nine-slice painting.
#include <gtest/gtest.h>

#include "skin/core/colors.h"
#include "skin/core/gradients.h"
#include "skin/core/skin_paint.h"
#include "skin_test_util.h"

using namespace skin;

namespace {

TEST(SkinPixels, MixingRules) {
  EXPECT_EQ(MixChannel(0, 255, 255), 254u);
  EXPECT_EQ(MixChannel(77, 77, 255), 77u);
  EXPECT_EQ(MixChannel(12, 200, 0), 12u);
  EXPECT_EQ(MixColorsEvenly(0x000000, 0xFFFFFF), 0x808080);
  EXPECT_EQ(MixColorsEvenly(0xFFFFFF, 0x000000), 0x7E7E7E);
  EXPECT_EQ(BlendColors(TColor(0x12345678), 0x000000, 1.0), TColor(0x12345678));
  EXPECT_EQ(ExchangeRedBlue(0x11223344u), 0x11443322u);
}

TEST(SkinPixels, AlphaBlendRules) {
  TkBitmap32 dst(1, 1, 0x00102030u), src(1, 1, 0x00FFFFFFu);
  AlphaBlendRect(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), dst, &src, EmptyCacheInfo, false);
  EXPECT_EQ(dst.At(0, 0), 0x00102030u);  // alpha 0 changes nothing
  src.At(0, 0) = 0xFF405060u;
  AlphaBlendRect(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), dst, &src, EmptyCacheInfo, false);
  EXPECT_EQ(dst.At(0, 0) >> 24, 255u);
  // A key pixel is a hole only over a ready background.
  TkBitmap32 bg(1, 1, 0xFF0000FFu), d2(1, 1, 0xFF00FF00u), key(1, 1, KeyPixel);
  AlphaBlendRect(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), d2, &key, BuildCacheInfo(&bg, 0, 0), true);
  EXPECT_EQ(d2.At(0, 0), 0xFF0000FFu);
}

TEST(SkinPixels, RectangleFillsPremultiplyAndTextureBlend) {
  TkBitmap32 b(20, 20, 0xFFFFFFFFu);
  FillArgbRect(b, TRect(-5, -5, 3, 3), 0x0000FF, 255);
  EXPECT_EQ(b.At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(b.At(3, 3), 0xFFFFFFFFu);
  FillArgbRect(b, TRect(0, 20, 5, 30), 0, 255);  // below the bitmap: nothing
  TkBitmap32 c(20, 20, 0xFFFFFFFFu);
  BlendRectTowardColor(c, TRect(0, 0, 10, 10), 0, 0x000000);
  int changed = 0;
  for (auto p : c.Pixels()) changed += p != 0xFFFFFFFFu;
  EXPECT_EQ(changed, 11 * 11);
  TkBitmap32 p(3, 1);
  p.At(0, 0) = 0x00FFFFFFu;
  p.At(1, 0) = KeyPixel;
  p.At(2, 0) = 0x80FF8040u;
  PremultiplyBitmap(p);
  EXPECT_EQ(p.At(0, 0), 0u);
  EXPECT_EQ(p.At(1, 0), 0u);
  EXPECT_EQ(p.At(2, 0), 0x807F4020u);
}

TEST(SkinColours, HueSaturationAndHsv) {
  EXPECT_EQ(ChangeColorHue(120, 0x0000FF), 0x00FF00);
  EXPECT_EQ(ChangeColorHue(240, 0x0000FF), 0xFF0000);
  EXPECT_EQ(ChangeColorHue(90, 0x808080), 0x808080);
  EXPECT_EQ(ChangeColorSaturation(0x204060, -100), 0x404040);
  EXPECT_EQ(ColorFromHsv(0, 0, 1), 0xFFFFFF);
  EXPECT_EQ(ColorFromHsv(360, 1, 1), 0x0000FF);
  EXPECT_EQ(ReverseRgbBytes(0x123456), 0x563412);
  THsvColor h;
  ColorToHsvRecord(0x00FF00, h);
  EXPECT_EQ(h.H, 120);
  TkBitmap32 b(3, 1);
  b.At(0, 0) = KeyPixel;
  b.At(1, 0) = 0xFF808080u;
  b.At(2, 0) = 0xFFFF00FFu;  // magenta with alpha is an ordinary colour
  ShiftBitmapHue(b, 120);
  EXPECT_EQ(b.At(0, 0), KeyPixel);
  EXPECT_EQ(b.At(1, 0), 0xFF808080u);
  EXPECT_NE(b.At(2, 0), 0xFFFF00FFu);
}

TEST(SkinGradients, ParsingAndBands) {
  TkGradArray a;
  ParseGradientData("15397362;16777215;87;1;0;16777215;15791607;12;1;0;15791607;15791607;0;1;0", a);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].Percent, 87);
  EXPECT_EQ(a[2].Percent, 0);
  EXPECT_EQ(a[0].Mode, 1);
  ParseGradientData("16638406;14132857;110;0;0;14132857;14132857;0;0;0", a);
  EXPECT_EQ(a[0].Percent, 100);
  ParseGradientData("-5;1;2;0;0", a);
  EXPECT_EQ(a[0].Color1, 0);
  ParseGradientData("1;2;3;4", a);
  EXPECT_TRUE(a.empty());
  ParseGradientData("N/A", a);
  EXPECT_TRUE(a.empty());
  ParseGradientData(";;0;255;100;0;0;;", a);
  ASSERT_EQ(a.size(), 1u);
  TkBitmap32 b(5, 11);
  GradientFillBitmap(b, TRect(0, 0, 5, 11), a);
  const int red[] = {0, 26, 51, 76, 102, 128, 153, 178, 204, 230, 255};
  for (int y = 0; y < 11; ++y) EXPECT_EQ(int((b.At(2, y) >> 16) & 0xFF), red[y]) << y;
  // Wider than the bitmap: only the inside is painted, nothing outside is touched.
  TkBitmap32 c(4, 4);
  ParseGradientData("255;65280;100;1;0", a);
  GradientFillBitmap(c, TRect(-10, 0, 100, 4), a);
  EXPECT_EQ(c.At(3, 3) >> 24, 255u);
}

// A manager holding one 3-frame mask of 10 x 10 frames (frame i has colour 10*(i+1)) whose
// corners are magenta, margins given.
struct TMaskFixture {
  TkSkinManager M;
  int Index = -1;
  explicit TMaskFixture(const std::string& Margins, int PieceMode, int FrameW = 10) {
    std::vector<std::tuple<int, int, uint32_t>> px;
    skin::TkBitmap32 master(3 * FrameW, 10);
    for (int f = 0; f < 3; ++f)
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < FrameW; ++x) px.emplace_back(f * FrameW + x, y, uint32_t(10 * (f + 1)) * 0x010101u);
    px.emplace_back(0, 0, 0xFF00FFu);
    const std::string w = std::to_string(3 * FrameW);
    const std::string value = "^0000^0000^00" + std::string(w.size() < 2 ? "0" : "") + w + "^0010^" + Margins + "^3^0^" +
                              std::to_string(PieceMode) + "^0";
    EXPECT_EQ(skintest::LoadStoredSkin(M, "[GLOBALINFO]\nMASTERBITMAP=M.BMP\n[S]\nBORDERSMASK=" + value + "\n",
                                       {{"M.BMP", skintest::MakeBmp(3 * FrameW, 10, 0, px)}}),
              "");
    Index = M.FindMaskExact("S", "BORDERSMASK");
    EXPECT_GE(Index, 0);
  }
  const TkMaskData& Mask() { return M.ma()[size_t(Index)]; }
};

TEST(SkinNineSlice, MarginsShrinkWithTheOddPixelOffTheRight) {
  // Frame 10 wide with margins 4/0/3/0: a destination of 5 gives left 3 and right 2 columns.
  TMaskFixture F("0004^0000^0003^0000", 0);
  TkBitmap32 d(5, 10, 0xFF000001u);
  PaintMaskNineSlice(d, TRect(0, 0, 5, 10), EmptyCacheInfo, F.Mask(), 0, false);
  // Left piece from the frame's left margin, right piece from its right margin; no middle.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d.At(x, 5), 0xFF0A0A0Au) << x;
}

TEST(SkinNineSlice, StatesRunsAndCentre) {
  TMaskFixture F("0002^0002^0002^0002", 0);
  // A run of 25 with a 6-pixel source piece: whole pieces then the cut one, all from frame 2.
  TkBitmap32 d(29, 10, 0xFF000001u);
  PaintMaskNineSlice(d, TRect(0, 0, 29, 10), EmptyCacheInfo, F.Mask(), 7, false);  // beyond the frames: the last
  EXPECT_EQ(d.At(15, 0), 0xFF1E1E1Eu);
  EXPECT_EQ(d.At(15, 5), 0xFF000001u);  // no centre without draw mode 4
  EXPECT_EQ(d.At(28, 5), 0xFF1E1E1Eu);
  TkBitmap32 one(1, 10, 0xFF000001u);
  PaintMaskNineSlice(one, TRect(0, 0, 1, 10), EmptyCacheInfo, F.Mask(), 0, false);
  EXPECT_EQ(one.At(0, 5), 0xFF000001u);  // under 2 pixels: nothing
  TMaskFixture G("0002^0002^0002^0002", 4 | 2);
  TkBitmap32 e(20, 20, 0xFF000001u);
  PaintMaskNineSlice(e, TRect(0, 0, 20, 20), EmptyCacheInfo, G.Mask(), 0, false);
  EXPECT_EQ(e.At(10, 10), 0xFF000001u);  // draw mode 2: nothing in state 0
  PaintMaskNineSlice(e, TRect(0, 0, 20, 20), EmptyCacheInfo, G.Mask(), 1, false);
  EXPECT_EQ(e.At(10, 10), 0xFF141414u);  // the centre of frame 1
}

TEST(SkinNineSlice, MagentaCornersShowTheBackgroundOnlyWithFillCorners) {
  TMaskFixture F("0002^0002^0002^0002", 0);
  TkBitmap32 bg(10, 10, 0xFF0000FFu);
  TkBitmap32 d(10, 10, 0xFF000001u);
  PaintMaskNineSlice(d, TRect(0, 0, 10, 10), BuildCacheInfo(&bg, 0, 0), F.Mask(), 0, true);
  EXPECT_EQ(d.At(0, 0), 0xFF0000FFu);
  TkBitmap32 e(10, 10, 0xFF000001u);
  PaintMaskNineSlice(e, TRect(0, 0, 10, 10), BuildCacheInfo(&bg, 0, 0), F.Mask(), 0, false);
  EXPECT_EQ(e.At(0, 0), 0xFF000001u);
}

TEST(SkinSectionBackground, TransparencyAndCustomColours) {
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[OPAQUE]\nCOLOR=255\n[HALF]\nCOLOR=255\nTRANSPARENCY=50\n"
                                        "[THIRD]\nSTATES=1\nCOLOR=0\nTRANSPARENCY=1\n"),
            "");
  TkBitmap32 parent(4, 4, 0xFF00FF00u);
  TkBitmap32 b(4, 4, 0xFF000000u);
  // An opaque section never reads the background.
  PaintSectionBackground(M.FindSectionIndex("OPAQUE"), "OPAQUE", BuildCacheInfo(nullptr, 0, 0), 0, TRect(0, 0, 4, 4),
                         TPoint(0, 0), b, &M);
  EXPECT_EQ(b.At(1, 1), 0xFFFF0000u);
  // Half over a ready green background: W = Round(50 * 2.55) = 127.
  PaintSectionBackground(M.FindSectionIndex("HALF"), "HALF", BuildCacheInfo(&parent, 0, 0), 0, TRect(0, 0, 4, 4),
                         TPoint(0, 0), b, &M);
  EXPECT_EQ(b.At(1, 1), 0xFF807E00u);
  // A partly transparent plain colour over an unknown background shows its own colour, never magenta.
  TkBitmap32 c(4, 4, 0xFF000000u);
  PaintSectionBackground(M.FindSectionIndex("HALF"), "HALF", EmptyCacheInfo, 0, TRect(0, 0, 4, 4), TPoint(0, 0), c, &M);
  EXPECT_EQ(c.At(1, 1), 0xFFFF0000u);
  // A custom colour replaces the section's look.
  PaintSectionBackground(M.FindSectionIndex("HALF"), "HALF", BuildCacheInfo(&parent, 0, 0), 0, TRect(0, 0, 4, 4),
                         TPoint(0, 0), c, &M, -1, -1, 0x00FFFF);
  EXPECT_EQ(c.At(1, 1), 0xFFFFFF00u);
}

}  // namespace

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

// Mode 2 shades the area as four triangles: each corner takes its group's first colour, the
// centre group 1's, and the colours run smoothly between them; a missing group repeats the
// colour before it; only the given rectangle is painted.
TEST(SkinGradients, TriangleModeShadesFromTheCornersToTheCentre) {
  TkGradArray a;
  // top left red, centre white, top right green, bottom right blue, bottom left black
  ParseGradientData("255;0;0;2;0;16777215;0;0;2;0;65280;0;0;2;0;16711680;0;0;2;0;0;0;0;2;0", a);
  ASSERT_EQ(a.size(), 5u);
  TkBitmap32 b(103, 83, 0x12345678);
  GradientFillBitmap(b, TRect(1, 1, 102, 82), a);
  auto rgb = [&](int x, int y) { return b.At(x, y) & 0xFFFFFF; };
  auto near = [](uint32_t Got, uint32_t Want) {
    for (int s : {0, 8, 16})
      if (std::abs(int((Got >> s) & 0xFF) - int((Want >> s) & 0xFF)) > 16) return false;
    return true;
  };
  EXPECT_TRUE(near(rgb(1, 1), 0xFF0000)) << std::hex << rgb(1, 1);      // red
  EXPECT_TRUE(near(rgb(100, 1), 0x00FF00)) << std::hex << rgb(100, 1);  // green
  EXPECT_TRUE(near(rgb(100, 80), 0x0000FF)) << std::hex << rgb(100, 80);  // blue
  EXPECT_TRUE(near(rgb(1, 80), 0x000000)) << std::hex << rgb(1, 80);    // black
  EXPECT_TRUE(near(rgb(51, 41), 0xFFFFFF)) << std::hex << rgb(51, 41);  // white centre
  // halfway from the centre to the top edge: between white and the top edge's red-green middle
  const uint32_t mid = rgb(51, 21);
  EXPECT_GT((mid >> 16) & 0xFF, 150u);
  EXPECT_GT((mid >> 8) & 0xFF, 150u);
  EXPECT_LT(mid & 0xFF, 200u);
  EXPECT_GT(mid & 0xFF, 60u);
  for (int y = 1; y < 82; ++y)
    for (int x = 1; x < 102; ++x) ASSERT_EQ(b.At(x, y) >> 24, 255u) << x << "," << y;
  EXPECT_EQ(b.At(0, 0), 0x12345678u);
  EXPECT_EQ(b.At(102, 82), 0x12345678u);
  // two groups only: the corners after the second repeat its colour
  ParseGradientData("255;0;0;2;0;65280;0;0;2;0", a);
  TkBitmap32 c(40, 40);
  GradientFillBitmap(c, TRect(0, 0, 40, 40), a);
  EXPECT_TRUE(near(c.At(39, 39) & 0xFFFFFF, 0x00FF00)) << std::hex << c.At(39, 39);
  EXPECT_TRUE(near(c.At(0, 0) & 0xFFFFFF, 0xFF0000)) << std::hex << c.At(0, 0);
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

#include "skin/core/resample.h"

namespace {

TEST(SkinResample, ContributorVectorsAndErrors) {
  const auto tri = BuildContributors(4, 2, ResampleFilter::Triangle);
  ASSERT_EQ(tri[1].size(), 2u);
  EXPECT_EQ(tri[1][0].Index, 0);
  EXPECT_EQ(tri[1][0].Weight, 32768);
  EXPECT_EQ(tri[1][1].Index, 1);
  EXPECT_EQ(tri[1][1].Weight, 32768);
  const auto box = BuildContributors(2, 4, ResampleFilter::Box);
  ASSERT_EQ(box[0].size(), 2u);
  EXPECT_EQ(box[0][0].Index, 1);  // j = -1 mirrored
  EXPECT_EQ(box[0][1].Index, 0);
  EXPECT_EQ(box[0][0].Weight, 32768);
  TkBitmap32 src(4, 4, 0xFF112233u), dst;
  ResampleBitmap(src, dst, 4, 4, ResampleFilter::Mitchell);
  EXPECT_EQ(dst.Pixels(), src.Pixels());
  for (auto [w, h] : {std::pair{1, 10}, std::pair{10, 1}}) {
    TkBitmap32 small(w, h);
    try {
      ResampleBitmap(small, dst, 5, 5, ResampleFilter::Mitchell);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Source bitmap is too small");
    }
  }
  // A flat image stays flat (weights clamp overshoot); alpha is resampled too.
  ResampleBitmap(src, dst, 9, 7, ResampleFilter::Mitchell);
  for (int s = 0; s < 32; s += 8) EXPECT_NEAR(int((dst.At(4, 3) >> s) & 0xFF), int((0xFF112233u >> s) & 0xFF), 1);
}

}  // namespace

#include "skin/core/skin_regions.h"

namespace {

TEST(SkinRegions, KeyRunsAndCornerRuns) {
  TkBitmap32 b(3, 1, 0xFF000000u);
  b.At(1, 0) = KeyPixel;
  TAOR runs;
  CollectKeyRuns(runs, b, KeyPixel);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], TRect(1, 0, 2, 1));
  HRGN rgn = MakeBitmapRegion(b, KeyPixel);
  EXPECT_TRUE(PtInRegion(rgn, 0, 0));
  EXPECT_FALSE(PtInRegion(rgn, 1, 0));
  EXPECT_TRUE(PtInRegion(rgn, 2, 0));
  DeleteObject(rgn);
  // A magenta alpha pixel is not a key pixel.
  b.At(1, 0) = 0xFFFF00FFu;
  runs.clear();
  CollectKeyRuns(runs, b, KeyPixel);
  EXPECT_TRUE(runs.empty());
  // The corners of a 10-wide frame with magenta at its two top corners, placed for a 50-wide window.
  TMaskFixture F("0002^0002^0002^0002", 0);
  runs.clear();
  AddMaskCornerRects(runs, 50, F.Mask(), 100, false);
  ASSERT_EQ(runs.size(), 1u);  // only the master's pixel (0,0) is magenta
  EXPECT_EQ(runs[0], TRect(0, 100, 1, 101));
  TkcBackgroundInfo info;
  info.Kind = 1;
  info.Color = 0x123456;
  const TkcCacheInfo c = BackgroundToPaintInfo(info);
  EXPECT_FALSE(c.Ready);
  EXPECT_EQ(c.FillColor, 0x123456);
}

}  // namespace

#include "skin/core/dc_helpers.h"

namespace {

// A memory DC over a 32-bit top-down DIB, pixels readable.
struct TDibDc {
  HDC Dc = nullptr;
  HBITMAP Bmp = nullptr;
  HGDIOBJ Old = nullptr;
  uint32_t* Px = nullptr;
  int W, H;
  TDibDc(int w, int h, uint32_t fill) : W(w), H(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    Dc = CreateCompatibleDC(nullptr);
    Bmp = CreateDIBSection(Dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    Old = SelectObject(Dc, ToObj(Bmp));
    Px = static_cast<uint32_t*>(bits);
    std::fill(Px, Px + w * h, fill);
  }
  ~TDibDc() {
    SelectObject(Dc, Old);
    DeleteObject(Bmp);
    DeleteDC(Dc);
  }
  uint32_t At(int x, int y) const { return Px[y * W + x] & 0xFFFFFF; }
};

TEST(SkinDcHelpers, FramesAndFrameCopies) {
  TDibDc d(10, 10, 0);
  FillDcFrame(d.Dc, TRect(0, 0, 10, 10), 1, 1, 1, 1, 0x0000FF);
  int edge = 0, inside = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) (d.At(x, y) == 0xFF0000 ? edge : inside) += 1;
  EXPECT_EQ(edge, 36);
  EXPECT_EQ(d.At(5, 5), 0u);
  TDibDc src(200, 100, 0x00FF00), dst(200, 100, 0);
  CopyDcFrame(dst.Dc, 10, 20, 100, 50, src.Dc, 10, 20, 3);
  int changed = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool inFrame = x >= 10 && x < 110 && y >= 20 && y < 70 && !(x >= 13 && x < 107 && y >= 23 && y < 67);
      EXPECT_EQ(dst.At(x, y) != 0, inFrame) << x << "," << y;
      changed += dst.At(x, y) != 0;
    }
  EXPECT_EQ(changed, 100 * 50 - 94 * 44);
}

}  // namespace

namespace {

TEST(SkinPixels, DerivedBitmapsAndMaskedMixes) {
  TkBitmap32 b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.At(x, y) = uint32_t(10 * y + x);
  const TkBitmap32 cw = RotateBitmap90(b, true), ccw = RotateBitmap90(b, false);
  EXPECT_EQ(cw.Width(), 2);
  EXPECT_EQ(cw.At(1, 0), 0u);   // (0,0) -> (H-1-0, 0)
  EXPECT_EQ(cw.At(0, 2), 12u);  // (2,1) -> (0, 2)
  EXPECT_EQ(ccw.At(0, 2), 0u);  // (0,0) -> (0, W-1)
  // Black mask rows give alpha 255, white ones 0.
  TkBitmap32 m(1, 4, 0xFF123456u);
  m.At(0, 2) = 0xFF000000u;
  m.At(0, 3) = 0xFFFFFFFFu;
  const TkBitmap32 a = ImageWithMaskAlpha(m, TRect(0, 0, 1, 4));
  EXPECT_EQ(a.At(0, 0), 0xFF123456u);
  EXPECT_EQ(a.At(0, 1) >> 24, 0u);
  // Shading: mask 255 keeps, 0 gives the colour; tinting skips the key word.
  TkBitmap32 s(2, 1, 0xFFFFFFFFu), mask(2, 1);
  mask.At(0, 0) = 0xFFFFFFFFu;
  mask.At(1, 0) = 0;
  ShadeTowardColorByMask(s, mask, 0x000000);
  EXPECT_EQ(s.At(0, 0), 0xFFFEFEFEu);  // (255 * 255 + 0) shr 8
  EXPECT_EQ(s.At(1, 0), 0xFF000000u);
  TkBitmap32 t(2, 1, 0xFF808080u);
  t.At(1, 0) = KeyPixel;
  TintBitmap(t, 0x000000, 0.5);
  EXPECT_EQ(t.At(0, 0), 0xFF404040u);
  EXPECT_EQ(t.At(1, 0), KeyPixel);
  // Keyed copies.
  TkBitmap32 src(2, 1, 0x00123456u), dst(2, 1, 0xFF000000u);
  src.At(1, 0) = KeyPixel;
  CopyBitmapKeyed(dst, src, 0, 0, 0xFF00FF);
  EXPECT_EQ(dst.At(0, 0), 0xFF123456u);
  EXPECT_EQ(dst.At(1, 0), 0xFF000000u);
}

}  // namespace

namespace {

TEST(SkinNineSlice, MaskHalfShowsTheImageWhereBlackAndKeepsTheDestinationWhereWhite) {
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      px.emplace_back(x, y, 0x404040u);
      px.emplace_back(x, 10 + y, x < 5 ? 0x000000u : 0xFFFFFFu);
    }
  TkSkinManager M;
  // (VERSION 8: older skins recompute the stretch bit of masks with a mask half.)
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[GLOBALINFO]\nVERSION=8\nMASTERBITMAP=M.BMP\n[S]\nBORDERSMASK="
                                        "^0000^0000^0010^0020^0002^0002^0002^0002^1^1^5^0\n",
                                     {{"M.BMP", skintest::MakeBmp(10, 20, 0, px)}}),
            "");
  const TkMaskData& m = M.ma()[size_t(M.FindMaskExact("S", "BORDERSMASK"))];
  TkBitmap32 d(30, 30, 0xFF0000FFu);
  PaintMaskNineSlice(d, TRect(0, 0, 30, 30), EmptyCacheInfo, m, 0, false);
  EXPECT_EQ(d.At(0, 15), 0xFF404040u);   // left side: black mask, the image
  EXPECT_EQ(d.At(29, 15), 0xFF0000FEu);  // right side: white mask keeps (almost exactly) the destination
  EXPECT_EQ(d.At(4, 15), 0xFF404040u);   // the smooth centre, far from the mask's edge
  EXPECT_EQ(d.At(26, 15) & 0xFFFFFF, 0x0000FEu);

}

}  // namespace

namespace {

TEST(SkinSectionArgb, LayeredImagesKeepTransparentCornersAndPremultiply) {
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[HALF]\nSTATES=1\nCOLOR=255\nTRANSPARENCY=50\n[GONE]\nTRANSPARENCY=100\n"), "");
  // Over transparent pixels a half-transparent plain colour gets alpha 127, premultiplied.
  TkBitmap32 b(4, 4, 0);
  PaintSectionArgb(M.FindSectionIndex("HALF"), 0, TRect(0, 0, 4, 4), b, &M);
  EXPECT_EQ(b.At(1, 1), 0x7F7E0000u);
  // Only part of the bitmap: not premultiplied.
  TkBitmap32 c(8, 4, 0);
  PaintSectionArgb(M.FindSectionIndex("HALF"), 0, TRect(0, 0, 4, 4), c, &M);
  EXPECT_EQ(c.At(1, 1), 0x7FFF0000u);
  EXPECT_EQ(c.At(6, 1), 0u);
  // A fully transparent section clears a whole bitmap.
  TkBitmap32 d(4, 4, 0xFFFFFFFFu);
  PaintSectionArgb(M.FindSectionIndex("GONE"), 0, TRect(0, 0, 4, 4), d, &M);
  EXPECT_EQ(d.At(2, 2), 0u);
  // Magenta corners of a keyed mask show the pixels that were there.
  TMaskFixture F("0002^0002^0002^0002", 0);
  TkBitmap32 e(10, 10, 0x40102030u);
  PaintMaskNineSliceArgb(e, TRect(0, 0, 10, 10), BuildCacheInfo(&e, 0, 0), F.Mask(), 0);
  EXPECT_EQ(e.At(0, 0), 0x40102030u);
  EXPECT_EQ(e.At(5, 0), 0xFF0A0A0Au);
}

}  // namespace

#include "skin/core/glyphs.h"

namespace {

TEST(SkinGlyphs, FramesLayoutAndArrows) {
  EXPECT_EQ(GlyphFrameIndex(4, true, 2, 1, false), 3);
  EXPECT_EQ(GlyphFrameIndex(3, true, 2, 1, false), 1);
  EXPECT_EQ(GlyphFrameIndex(3, true, 1, 0, true), 0);
  EXPECT_EQ(GlyphFrameIndex(4, false, 2, 0, false), 0);
  EXPECT_EQ(GlyphFrameIndex(4, true, 5, 0, false), -1);
  TPoint glyph;
  TRect text;
  LayoutGlyphAndCaption(TRect(0, 0, 100, 30), TPoint(16, 16), TPoint(40, 13), 0, 0, -1, -1, glyph, text, 0);
  EXPECT_EQ(glyph.X, 14);
  EXPECT_EQ(text.Left, 44);
  EXPECT_EQ(glyph.Y, 7);
  // Right to left: the glyph goes to the right of the text.
  LayoutGlyphAndCaption(TRect(0, 0, 100, 30), TPoint(16, 16), TPoint(40, 13), 0, 0, -1, -1, glyph, text, 2);
  EXPECT_GT(glyph.X, text.Left);
  TkBitmap32 b(10, 10);
  DrawTinyArrow(b, 0x0000FF, TRect(0, 0, 10, 10), 4);
  int n = 0;
  for (auto p : b.Pixels()) n += p != 0;
  EXPECT_EQ(n, 7 + 5 + 3 + 1);
}

}  // namespace

namespace {

TEST(SkinButtonFace, MarginsAndRegionCuts) {
  struct Case {
    int W, WL, WR;
  } cases[] = {{10, 6, 5}, {11, 6, 4}, {20, 8, 7}};
  for (const auto& c : cases) {
    int wl = 8, wt = 1, wr = 7, wb = 1;
    BlendMaskNineSliceMargins(c.W, 10, wl, wt, wr, wb);
    EXPECT_EQ(wl, c.WL) << c.W;
    EXPECT_EQ(wr, c.WR) << c.W;
  }
  // The magenta corner pixel (0,0) of the fixture's frame is cut out of the region and left alone.
  TMaskFixture F("0002^0002^0002^0002", 0);
  TkBitmap32 face(20, 12, 0xFF123456u);
  HRGN rgn = CreateRectRgn(0, 0, 20, 12);
  BlendMaskNineSlice(face, rgn, true, 0, F.Mask());
  EXPECT_EQ(face.At(0, 0), 0xFF123456u);
  EXPECT_FALSE(PtInRegion(rgn, 0, 0));
  EXPECT_TRUE(PtInRegion(rgn, 1, 0));
  EXPECT_EQ(face.At(1, 0), 0xFF0A0A0Au);
  EXPECT_EQ(face.At(10, 0), 0xFF0A0A0Au);  // the top side
  DeleteObject(rgn);
}

}  // namespace

// Section painters, borders, glyphs, text glow and the pixel-format converter.
#include <gtest/gtest.h>

#include <cmath>

#include "skin/core/color_manager.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/gradients.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_message.h"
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

// A skin of one master bitmap (W x H of Fill with some pixels set) and an Options.dat body.
struct TSkin {
  TkSkinManager M;
  TSkin(const std::string& Body, int W, int H, uint32_t Fill, const std::vector<std::tuple<int, int, uint32_t>>& Px = {}) {
    EXPECT_EQ(skintest::LoadStoredSkin(M, "[GLOBALINFO]\nMASTERBITMAP=M.BMP\n" + Body,
                                       {{"M.BMP", skintest::MakeBmp(W, H, Fill, Px)}}),
              "");
  }
  const TkMaskData& Mask(const std::string& Section, const std::string& Key) {
    const int i = M.FindMaskExact(Section, Key);
    EXPECT_GE(i, 0) << Section << "." << Key;
    return M.ma()[size_t(std::max(i, 0))];
  }
};

// A glyph partly left of the bitmap draws only its visible columns, shifted to x = 0.
TEST(SkinGlyphMasks, GlyphCutAtTheLeftEdge) {
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int x = 0; x < 8; ++x) px.emplace_back(x, 0, uint32_t(0x10 * (x + 1)));
  TSkin S("[G]\nBORDERSMASK=^0000^0000^0008^0001^0000^0000^0000^0000^2^0^0^0\n", 8, 1, 0, px);
  TkBitmap32 d(6, 1, 0xFF777777u);
  DrawMaskGlyph(d, -3, 0, S.Mask("G", "BORDERSMASK"), 0, BuildCacheInfo(&d, 0, 0));
  EXPECT_EQ(d.At(0, 0), 0xFF000040u);  // column 3 of frame 0
  EXPECT_EQ(d.At(1, 0), 0xFF777777u);  // nothing beyond the frame's last column
}

// A glyph with a mask half: the mask weights each channel, the disabled look raises the weight
// by 100, and the alpha grows toward opaque.
TEST(SkinGlyphMasks, MaskWeightsAndTheDisabledLook) {
  struct Case {
    int Mode;
    uint32_t MaskGrey, Want;
  } cases[] = {
      {1, 0x00, 0xFE000000u},    // mask black: the (black) image, alpha 0 + 255 * 255 >> 8
      {2, 0x00, 0xFE4E4E4Eu},    // disabled: weight 100 keeps 100/256 of the destination
      {1, 0x80, 0x7E646464u},    // half: (200 * 128) >> 8; alpha (255 * 127) >> 8
      {1, 0xFF, 0x00C8C8C8u},    // mask white: the destination stays
  };
  for (const Case& c : cases) {
    TSkin S("[G]\nBORDERSMASK=^0000^0000^0001^0002^0000^0000^0000^0000^1^1^0^0\n", 1, 2, 0,
            {{0, 1, c.MaskGrey * 0x010101u}});
    TkBitmap32 d(1, 1, 0x00C8C8C8u);
    DrawMaskGlyph(d, 0, 0, S.Mask("G", "BORDERSMASK"), 0, EmptyCacheInfo, c.Mode);
    EXPECT_EQ(d.At(0, 0), c.Want) << c.Mode << " " << c.MaskGrey;
  }
}

// A small skinned control: section colour red, a border mask of margins 5 (frame 12 x 12).
struct TBorderFixture {
  TSkin S{"[S]\nCOLOR=255\nBORDERSMASK=^0000^0000^0012^0012^0005^0005^0005^0005^1^0^0^0\n", 12, 12, 0x0000FF};
  TkCommonData Data{nullptr};
  TBorderFixture() {
    Data.SetSkinManager(&S.M);
    Data.SetSkinSection("S");
  }
};

TEST(SkinBorder, FrameWidthsAndClientRectangles) {
  const TRect R(0, 0, 30, 20);
  struct Case {
    bool WithMask;
    int F;
    TRect Client;
    uint32_t ScreenAt1, CacheAt6;  // screen pixel (1, 1); cache pixel (6, 10)
  } cases[] = {
      // The mask is blue, the section red, the screen green.
      {true, 0, TRect(5, 5, 25, 15), 0xFF00FF00u, 0u},           // DC untouched, client inside the margins
      {true, 3, TRect(3, 3, 27, 17), 0xFF0000FFu, 0u},           // strips all 0: no inner frame; frame copied
      {true, 8, TRect(8, 8, 22, 12), 0xFF0000FFu, 0xFFFF0000u},  // inner frame 3 wide in the colour
      {false, 2, TRect(-1, -1, -1, -1), 0xFFFF0000u, 0u},        // no mask: a frame straight into DC
  };
  for (const Case& c : cases) {
    TBorderFixture F;
    if (!c.WithMask) F.Data.BorderMaskIndex = -1;
    TkBitmap32 screen(30, 20, 0xFF00FF00u);
    TRect client(-1, -1, -1, -1);
    {
      const TkBitmapDc dc(screen);
      ASSERT_NE(dc.Dc(), nullptr);
      PaintSkinBorder(dc.Dc(), R, c.F, F.Data, 0, client);
      dc.StoreInto(screen);
    }
    EXPECT_EQ(client, c.Client) << c.F;
    EXPECT_EQ(screen.At(1, 1) | 0xFF000000u, c.ScreenAt1) << c.F;
    if (c.WithMask) {
      EXPECT_EQ(F.Data.CacheBitmap->At(1, 1), 0xFF0000FFu) << c.F;
      EXPECT_EQ(F.Data.CacheBitmap->At(6, 10), c.CacheAt6) << c.F;
    } else {
      EXPECT_EQ(screen.At(2, 2), 0xFF00FF00u);  // only 2 pixels wide
    }
  }
}

// A parent whose background is a picture (its answer to the background query).
class TParentPanel : public TWinControl {
public:
  explicit TParentPanel(TkBitmap32* Picture) : TWinControl(nullptr), Picture(Picture) {}
  TkBitmap32* Picture;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == SuiteMessage && SuiteSubCommand(uint32_t(M.WParam)) == scAskBgInfo) {
      auto& Info = *reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
      Info.Kind = 2;
      Info.Bmp = Picture;
      Info.X = Info.Y = 0;
      M.Result = 1;
      return;
    }
    TWinControl::WndProc(M);
  }
};

// Transparent corner pixels of a control's border take the parent's picture behind the control.
TEST(SkinBorder, ControlCornersShowTheParent) {
  TkBitmap32 parent(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) parent.At(x, y) = 0xFF000000u | uint32_t(x << 8 | y);
  TSkin S("[S]\nBORDERSMASK=^0000^0000^0012^0012^0005^0005^0005^0005^1^0^0^0^1\n", 12, 12, 0x0000FF,
          {{0, 0, 0xFF00FF}, {11, 11, 0xFF00FF}});
  TParentPanel panel(&parent);
  TGraphicControl control(nullptr);
  control.SetBounds(4, 2, 20, 16);
  control.SetParent(&panel);
  TkCommonData data(&control);
  data.SetSkinManager(&S.M);
  data.SetSkinSection("S");
  ASSERT_GE(data.BorderMaskIndex, 0);
  S.M.ma()[size_t(data.BorderMaskIndex)].CornerKind = 1;
  data.CacheBitmap = std::make_unique<TkBitmap32>(20, 16, 0xFF123456u);
  CopyRect(*data.CacheBitmap, 0, 0, S.M.MasterBitmap(), TRect(0, 0, 1, 1));  // the magenta pixel at (0, 0)
  data.CacheBitmap->At(19, 15) = KeyPixel;
  FillControlCorners(data, 0, CornerTopLeft | CornerTopRight | CornerBottomLeft | CornerBottomRight);
  EXPECT_EQ(data.CacheBitmap->At(0, 0), parent.At(4, 2) & 0xFFFFFF);      // the parent at the control's place
  EXPECT_EQ(data.CacheBitmap->At(19, 15), parent.At(23, 17) & 0xFFFFFF);  // bottom-right corner's key pixel
  EXPECT_EQ(data.CacheBitmap->At(1, 0), 0xFF123456u);                      // not a key pixel of the mask
  // A window corner without a mask: its own magenta pixels take the source.
  TkBitmap32 win(4, 4, 0xFFFF00FFu), src(4, 4, 0xFF010203u);
  win.At(1, 1) = 0xFF000000u;
  FillFormCorner(win, src, TRect(0, 0, 2, 2), TPoint(0, 0), -1, nullptr, 13);
  EXPECT_EQ(win.At(0, 0), 0xFF010203u);
  EXPECT_EQ(win.At(1, 1), 0xFF000000u);
  EXPECT_EQ(win.At(2, 2), 0xFFFF00FFu);  // outside the corner area
}

// Corners whole when the band is as thick as the margins, L-shaped when thinner; sides tiled.
TEST(SkinNineSliceCopy, BandsCornersAndTiledSides) {
  TkBitmap32 src(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src.At(x, y) = 0xFF000000u | uint32_t(x << 8 | y);
  TkBitmap32 d(25, 10, 0xFFFFFFFFu);
  CopyNineSliceBitmap(d, src, TRect(0, 0, 25, 10), TRect(0, 0, 10, 10), TRect(3, 3, 3, 3), TRect(1, 1, 1, 1),
                      TRect(0, 0, 0, 0), 0, false);
  EXPECT_EQ(d.At(2, 0), src.At(2, 0));        // corner top row, ML wide
  EXPECT_EQ(d.At(0, 2), src.At(0, 2));        // corner left column, MT high
  EXPECT_EQ(d.At(2, 2), 0xFFFFFFFFu);         // inside the L: untouched
  EXPECT_EQ(d.At(3 + 4, 0), src.At(3, 0));    // top side tiled with the 4-wide centre piece
  EXPECT_EQ(d.At(22, 0), src.At(7, 0));       // the top-right corner
  EXPECT_EQ(d.At(12, 5), 0xFFFFFFFFu);        // no centre without DrawCenter
}

TEST(SkinPixels, SoftShadeChannelsAndDisabledLooks) {
  // Level 100 makes the whole mask white: (255 * p + c) >> 8.
  TkBitmap32 b(10, 10, 0xFFFFFFFFu);
  PaintSoftShadeRect(b, TRect(0, 0, 10, 10), 100, 0x000000, 3, 4);
  EXPECT_EQ(b.At(5, 5) & 0xFFFFFF, 0xFEFEFEu);
  // Level 0 turns the centre into the colour.
  TkBitmap32 c(20, 20, 0xFFFFFFFFu);
  PaintSoftShadeRect(c, TRect(0, 0, 20, 20), 0, 0x000000, 3, 4);
  EXPECT_EQ(c.At(10, 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(c.At(0, 10) & 0xFFFFFF, 0xFEFEFEu);

  TkBitmap32 argb(2, 1, 0x11223344u);
  TkBitmap8 grey(2, 1);
  CopyChannel(argb, grey, 3, true);
  EXPECT_EQ(grey.Pixels[0], 0x11);
  grey.Pixels[1] = 0x99;
  CopyChannel(argb, grey, 0, false);
  EXPECT_EQ(argb.At(1, 0), 0x11223399u);

  // Both kinds: grey first, then half and half with the fill colour.
  TkBitmap32 ctl(1, 1, 0xFF0000FFu);  // pure blue
  TkcCacheInfo bg;
  bg.FillColor = 0xFFFFFF;
  ApplyDisabledKind(ctl, dkGrayed | dkBlended, 0, bg, TPoint(0, 0));
  const uint32_t g = ctl.At(0, 0) & 0xFF;
  EXPECT_EQ(ctl.At(0, 0) & 0xFFFFFF, g * 0x010101u);
  EXPECT_GT(g, 0x80u);
  // Over a ready background the control shows 60 % of it.
  TkBitmap32 behind(3, 3, 0xFF646464u), ctl2(1, 1, 0xFF000000u);
  ApplyDisabledKind(ctl2, dkBlended, 0, BuildCacheInfo(&behind, 1, 1), TPoint(0, 0));
  EXPECT_EQ(ctl2.At(0, 0), 0xFF3C3C3Cu);  // Round(0.6 * 100)
}

TEST(SkinPixels, TintedImagesAndReflections) {
  // A white tint turns a pixel into its grey (R + G + B) div 3; transparency 100 changes nothing.
  TkBitmap32 src(1, 1, 0xFF306090u), d(1, 1, 0xFF000000u);
  DrawAlphaImage(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), d, &src, EmptyCacheInfo, false, 0xFFFFFF, 0, false);
  EXPECT_EQ(d.At(0, 0) & 0xFFFFFF, 0x5F5F5Fu);  // 96 * 255 >> 8 = 95
  TkBitmap32 e(1, 1, 0xFF000000u);
  DrawAlphaImage(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), e, &src, EmptyCacheInfo, false, clNoTint, 100, false);
  EXPECT_EQ(e.At(0, 0), 0xFF000000u);
  // A 10-row image reflected below itself: the row under it untouched, then 4 rows, fading.
  TkBitmap32 img(1, 10, 0xFFFFFFFFu), dst(1, 20, 0xFF000000u);
  DrawAlphaImage(TRect(0, 0, 1, 10), TRect(0, 0, 1, 10), dst, &img, EmptyCacheInfo, false, clNoTint, 0, true);
  EXPECT_EQ(dst.At(0, 10), 0xFF000000u);
  EXPECT_EQ(dst.At(0, 11) & 0xFF, 85u * 255 >> 8);                   // level 255: alpha 255 div 3
  EXPECT_EQ(dst.At(0, 12) & 0xFF, uint32_t(85 * 204 / 255) * 255 >> 8);  // level 204
  EXPECT_NE(dst.At(0, 14), 0xFF000000u);
  EXPECT_EQ(dst.At(0, 15), 0xFF000000u);
}

TEST(SkinGlyphStrips, StatesBlendsAndDisabledLooks) {
  // A single 2 x 1 glyph whose bottom-left pixel (the transparent colour) is magenta.
  TkBitmap32 glyph(2, 1);
  glyph.At(0, 0) = 0xFFFF00FFu;
  glyph.At(1, 0) = 0xFF0000C8u;
  struct Case {
    bool Enabled;
    uint8_t Kind;
    int State, Blend;
    uint32_t Want;  // destination pixel 1 over 0xFF646464
  } cases[] = {
      {true, 0, 1, 30, 0xFF0000C8u},           // hot: copied
      {true, 0, 0, 30, 0xFF1E1EAAu},           // normal with Blend 30: Round(0.7 glyph + 0.3 dest)
      {false, dgGrayed | dgBlended, 0, 0, 0},  // the grey glyph mixed half and half (below)
  };
  TkBitmap32 grey = glyph;
  GrayscaleBitmap(grey);
  const int g = int(grey.At(1, 0) & 0xFF), half = RoundEven(g - (g - 100) * 0.5);
  cases[2].Want = 0xFF000000u | uint32_t(half) * 0x010101u;
  for (const Case& c : cases) {
    TkBitmap32 d(2, 1, 0xFF646464u);
    DrawGlyphForState(glyph, d, TRect(0, 0, 2, 1), 1, c.Enabled, c.Kind, c.State, c.Blend, 0);
    EXPECT_EQ(d.At(0, 0), 0xFF646464u) << c.State;  // the transparent colour
    EXPECT_EQ(d.At(1, 0), c.Want) << c.State;
  }
  // A strip of four frames: pressed with Down 1 shows frame 3.
  TkBitmap32 strip(8, 1);
  for (int x = 0; x < 8; ++x) strip.At(x, 0) = 0xFF000000u | uint32_t(x + 1);
  TkBitmap32 d(2, 1, 0xFF646464u);
  DrawGlyphForState(strip, d, TRect(0, 0, 2, 1), 4, true, 0, 2, 0, 1);
  EXPECT_EQ(d.At(0, 0), 0xFF646464u);  // frame 3's bottom-left colour is its transparent colour
  EXPECT_EQ(d.At(1, 0), 0xFF000008u);
}

TEST(SkinGlyphStrips, BevelAndDottedFrames) {
  TkBitmap32 b(10, 10);
  TRect r(0, 0, 10, 10);
  int count = 2;
  DrawBevelFrame(b, r, 0x0000FF, 0xFF0000, count);
  EXPECT_EQ(r, TRect(2, 2, 8, 8));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(b.At(0, 5), 0xFFFF0000u);  // left side in the first colour (pixel order)
  EXPECT_EQ(b.At(9, 5), 0xFF0000FFu);  // right side in the second
  EXPECT_EQ(b.At(1, 5), 0xFFFF0000u);  // the second frame
  EXPECT_EQ(b.At(2, 5), 0u);
  TkBitmap32 f(7, 7);
  DrawDottedFocusRect(f, TRect(0, 0, 7, 7), 0x0000FF, 0x00FF00);
  EXPECT_EQ(f.At(3, 0), 0xFF00FF00u);
  EXPECT_EQ(f.At(2, 0), 0xFFFF0000u);
  EXPECT_EQ(f.At(1, 0), 0u);
}

TEST(SkinCheckBoxes, SkinnedBoxCentredInTheRectangle) {
  TSkin S("SMALLCHECKED=^0000^0000^0004^0004^0000^0000^0000^0000^1^0^0^0\n"
          "SMALLUNCHECKED=^0000^0000^0004^0004^0000^0000^0000^0000^1^0^0^0\n",
          4, 4, 0x00FF00);
  EXPECT_EQ(SmallCheckBoxWidth(&S.M), 6);
  EXPECT_EQ(SmallCheckBoxHeight(&S.M), 4);
  TkBitmap32 b(20, 20, 0xFF000000u);
  DrawSmallCheckBox(TRect(0, 10, 10, 20), 1, true, b, BuildCacheInfo(&b, 0, 0), &S.M);
  EXPECT_EQ(b.At(2, 13), 0xFF00FF00u);  // left 0 + (10 - 6) div 2, top 10 + (10 - 4) div 2
  EXPECT_EQ(b.At(2, 12), 0xFF000000u);
  EXPECT_EQ(b.At(6, 13), 0xFF000000u);
  // Without a skin the system box is drawn over the fill colour.
  TkcCacheInfo bg;
  bg.FillColor = 0xFFFFFF;
  TkBitmap32 sys(20, 20, 0xFF000000u);
  DrawSmallCheckBox(TRect(0, 0, 20, 20), 2, false, sys, bg, nullptr);
  EXPECT_EQ(sys.At(0, 0), 0xFFFFFFFFu);
  EXPECT_NE(sys.At(10, 10), sys.At(0, 0));
  // Grayed and disabled: the system's checked, three-state, inactive box in the middle.
  TkBitmap32 want(20, 20, 0xFF000000u);
  FillArgbRect(want, TRect(0, 0, 15, 20), 0xFFFFFF, 255);
  {
    const TkBitmapDc dc(want);
    RECT box{3, 3, 16, 16};
    DrawFrameControl(dc.Dc(), &box, DFC_BUTTON, DFCS_CHECKED | DFCS_BUTTON3STATE | DFCS_INACTIVE);
    dc.StoreInto(want);
  }
  EXPECT_EQ(sys.Pixels(), want.Pixels());
}

TEST(SkinText, GaussKernelAndBlur) {
  const TGaussKernel K = MakeGaussKernel(3);
  double sum = 0;
  for (int i = -K.Size; i <= K.Size; ++i) sum += K.Weight(i);
  EXPECT_NEAR(sum, 1.0, 1e-5);
  EXPECT_LT(K.Size, 100);
  EXPECT_GT(K.Size, 3);
  // A flat area stays flat: sums of 255.0 give 255.
  TkBitmap8 flat(9, 9, 255);
  BlurGrayBitmap(flat, 3);
  for (uint8_t v : flat.Pixels) EXPECT_EQ(v, 255);
  TkBitmap8 dot(21, 21, 255);
  dot.Pixels[10 * 21 + 10] = 0;
  BlurGrayBitmap(dot, 2);
  EXPECT_LT(dot.Pixels[10 * 21 + 10], dot.Pixels[10 * 21 + 12]);
  EXPECT_EQ(dot.Pixels[0], 255);
}

TEST(SkinText, GlowMaskGrowsAroundTheTextAndLeavesTheRest) {
  TkBitmap32 b(60, 30, 0x00FFFFFFu);
  TkBitmap8 mask;
  DrawTextGlow(b, "Ж", TRect(20, 8, 40, 22), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 15, 3, 0x0000FF, mask);
  EXPECT_EQ(mask.Width, 20 + 2 * 7);
  EXPECT_EQ(mask.Height, 14 + 2 * 7);
  EXPECT_EQ(b.At(0, 0), 0x00FFFFFFu);  // far from the text
  uint32_t reddest = 0;
  for (auto p : b.Pixels())
    if ((p & 0xFFFFFF) != 0xFFFFFF) reddest = std::max(reddest, p >> 24);
  EXPECT_GT(reddest, 0u);  // the glow raised the alpha somewhere
}

TEST(SkinText, SectionColoursAndDisabledCaptions) {
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[S]\nCOLOR=16777215\nFONTCOLOR=0\nTCLEFT=255\n"), "");
  const int s = M.FindSectionIndex("S");
  const unsigned fmt = DT_LEFT | DT_TOP | DT_SINGLELINE;
  auto darkest = [](const TkBitmap32& B, int Shift) {
    uint32_t v = 255;
    for (auto p : B.Pixels()) v = std::min(v, (p >> Shift) & 0xFF);
    return v;
  };
  TkBitmap32 a(40, 20, 0xFFFFFFFFu);
  DrawSectionText(a, "Ш", true, TRect(2, 2, 40, 20), fmt, s, 0, &M);
  EXPECT_LT(darkest(a, 16), 40u);  // black text
  // Some pixel left of the text shows the red left contour.
  bool red = false;
  for (auto p : a.Pixels()) red |= ((p >> 16) & 0xFF) > 150 && (p & 0xFF) < 100;
  EXPECT_TRUE(red);
  // Disabled: 40 % of black over white, no darker.
  TkBitmap32 b(40, 20, 0xFFFFFFFFu);
  DrawSectionText(b, "Ш", false, TRect(2, 2, 40, 20), fmt, s, 0, &M);
  EXPECT_GE(darkest(b, 0), 150u);
  EXPECT_LT(darkest(b, 0), 255u);
}

TEST(ColorManager, SampleConversionsAndMasks) {
  TColorManager cm;
  // Grey 2 bits to 4 bits: 0, 1, 2, 3 become 0, 5, 10, 15.
  cm.SetSourceLayout(TPixelLayout::plGray);
  cm.SetTargetLayout(TPixelLayout::plGray);
  cm.SetSourceDepth(2);
  cm.SetTargetDepth(4);
  cm.SetSourceSampleCount(1);
  cm.SetTargetSampleCount(1);
  const uint8_t packed[1] = {0x1B};  // 00 01 10 11
  uint8_t out[2] = {};
  cm.ConvertLine({packed}, out, 4, 0xFF);
  EXPECT_EQ(out[0], 0x05);
  EXPECT_EQ(out[1], 0xAF);
  const auto grey = cm.GrayPaletteEntries(false);
  ASSERT_EQ(grey.size(), 16u);
  EXPECT_EQ(grey[1].peRed, 17);
  EXPECT_EQ(grey[15].peBlue, 255);
  EXPECT_EQ(cm.GrayPaletteEntries(true)[0].peRed, 255);
  // Four colours of a 2-bit palette spread over 16 entries.
  const uint8_t pal[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  const auto e = cm.LogPaletteEntries({pal}, 0, 4, false);
  ASSERT_EQ(e.size(), 16u);
  const int want[16] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4};
  for (int j = 0; j < 16; ++j) EXPECT_EQ(e[size_t(j)].peGreen, want[j]) << j;

  // RGB rows to BGR with alpha; mask 0x22 writes pixels 2 and 6 of 8 and reads two source pixels.
  TColorManager rgb;
  rgb.SetSourceLayout(TPixelLayout::plRGBA);
  rgb.SetTargetLayout(TPixelLayout::plBGRA);
  rgb.SetSourceSampleCount(4);
  rgb.SetTargetSampleCount(4);
  const uint8_t px[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  uint32_t row[8] = {};
  rgb.ConvertLine({px}, row, 8, 0x22);
  for (int i = 0; i < 8; ++i) {
    const uint32_t want = i == 2 ? 0x280A141Eu : (i == 6 ? 0x50323C46u : 0u);
    EXPECT_EQ(row[i], want) << i;
  }
  // A big-endian 16-bit sample 0xFF00 becomes 254.
  TColorManager wide;
  wide.SetSourceLayout(TPixelLayout::plRGB);
  wide.SetTargetLayout(TPixelLayout::plBGR);
  wide.SetSourceDepth(16);
  wide.SetSourceOptions(TColorManager::coNeedByteSwap);
  const uint8_t w16[6] = {0xFF, 0x00, 0, 0, 0, 0};
  uint8_t w8[3] = {};
  wide.ConvertLine({w16}, w8, 1, 0xFF);
  EXPECT_EQ(w8[2], 254);
  // Colour models: YCbCr grey stays grey; cyan from CMYK.
  TColorManager ycc;
  ycc.SetSourceLayout(TPixelLayout::plYCbCr);
  const uint8_t y[3] = {100, 128, 128};
  uint8_t yo[3] = {};
  ycc.ConvertLine({y}, yo, 1, 0xFF);
  EXPECT_EQ(yo[0], 100);
  EXPECT_EQ(yo[2], 100);
  TColorManager cmyk;
  cmyk.SetSourceLayout(TPixelLayout::plCMYK);
  cmyk.SetSourceSampleCount(4);
  const uint8_t k[4] = {255, 0, 0, 0};
  uint8_t ko[3] = {};
  cmyk.ConvertLine({k}, ko, 1, 0xFF);
  EXPECT_EQ(ko[2], 0);    // red
  EXPECT_EQ(ko[1], 255);  // green
  EXPECT_EQ(ko[0], 255);  // blue
}

TEST(ColorManager, SettingsGammaAndErrors) {
  TColorManager cm;
  uint8_t px[4] = {1, 2, 3, 0}, out[4] = {};
  cm.ConvertLine({px}, out, 1, 0xFF);
  EXPECT_FALSE(cm.Changed());
  cm.SetSourceDepth(8);  // the same value again
  EXPECT_FALSE(cm.Changed());
  cm.SetSourceDepth(16);
  EXPECT_TRUE(cm.Changed());
  // A file gamma of 1/2.2 gives the identity table.
  cm.SetGammaPair(float(1 / 2.2), 2.2f);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(cm.GammaTable()[i], i);
  EXPECT_EQ(cm.TargetPixelFormat(true), pf24bit);
  struct Case {
    std::function<void(TColorManager&)> Set;
    std::string Text;
  } cases[] = {
      {[](TColorManager& c) { c.SetSourceDepth(0); }, "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16."},
      {[](TColorManager& c) { c.SetTargetDepth(17); }, "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16."},
      {[](TColorManager& c) { c.SetSourceSampleCount(5); },
       "Sample count per pixel does not correspond to the given color scheme."},
      {[](TColorManager& c) {
         c.SetSourceLayout(TPixelLayout::plGray);
         c.SetTargetLayout(TPixelLayout::plRGB);
         uint8_t b[4] = {};
         c.ConvertLine({b}, b, 1, 0xFF);
       },
       "Conversion between indexed and non-indexed pixel formats is not supported."},
      {[](TColorManager& c) {
         c.SetSourceLayout(TPixelLayout::plCMY);
         uint8_t b[4] = {};
         c.ConvertLine({b}, b, 1, 0xFF);
       },
       "Color conversion failed. Could not find a proper method."},
  };
  for (const Case& c : cases) {
    TColorManager m;
    try {
      c.Set(m);
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const EColorConversionError& e) {
      EXPECT_EQ(std::string(e.what()), c.Text);
    }
  }
}

// Control items: corner images at R's corners, a border mask that skips state 0, states clamped.
TEST(SkinControlItems, CornersBordersAndStates) {
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) px.emplace_back(9 + x, y, 0x00FF00);  // corner image, green
  TSkin S("[S]\nSTATES=3\nCOLOR=255\nHOTCOLOR=16711680\n"
          "IMGBTMLEFT=^0009^0000^0013^0004^0000^0000^0000^0000^1^0^0^0\n"
          "BORDERSMASK=^0000^0000^0009^0001^0001^0000^0001^0000^3^0^2^0\n",
          13, 4, 0x000000, px);
  TkCommonData data(nullptr);
  data.SetSkinManager(&S.M);
  data.SetSkinSection("S");
  TkBitmap32 b(70, 20);
  PaintSkinDataItem(data, EmptyCacheInfo, 0, TRect(10, 0, 60, 20), TPoint(0, 0), b, true);
  EXPECT_EQ(b.At(10, 19), 0xFF00FF00u);  // the bottom-left corner image at x = 10
  EXPECT_EQ(b.At(9, 19), 0u);
  EXPECT_EQ(b.At(30, 0), 0xFFFF0000u);   // state 0: the border mask (draw mode 2) is not drawn
  PaintSkinDataItem(data, EmptyCacheInfo, 5, TRect(10, 0, 60, 20), TPoint(0, 0), b, true);
  EXPECT_EQ(b.At(30, 10), 0xFF0000FFu);  // state 5 paints state 2: the hot colour
  EXPECT_EQ(b.At(10, 5), 0xFF000000u);   // and the border's left column
}

// Pieces of a larger area mix the background with weight T * 255 div 100 (T 1 gives 2, where the
// whole-section painter gives 3).
TEST(SkinSectionBackground, PiecesMixTheBackgroundWithTruncatedWeights) {
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[P]\nCOLOR=0\nTRANSPARENCY=1\n[Q]\nCOLOR=0\nTRANSPARENCY=100\n"), "");
  TkBitmap32 parent(4, 4, 0xFFFFFFFFu), part(4, 4), whole(4, 4);
  const int p = M.FindSectionIndex("P");
  PaintSectionBackgroundPart(p, -1, -1, "P", BuildCacheInfo(&parent, 0, 0), false, TRect(0, 0, 4, 4), TPoint(0, 0),
                             part, &M);
  PaintSectionBackground(p, "P", BuildCacheInfo(&parent, 0, 0), 0, TRect(0, 0, 4, 4), TPoint(0, 0), whole, &M);
  EXPECT_EQ(part.At(1, 1) & 0xFF, 1u);   // (2 * 255) >> 8
  EXPECT_EQ(whole.At(1, 1) & 0xFF, 2u);  // (3 * 255) >> 8
  // A fully transparent piece over nothing known shows the fill colour.
  TkcCacheInfo bg;
  bg.FillColor = 0x00FF00;
  TkBitmap32 q(2, 2);
  PaintSectionBackgroundPart(M.FindSectionIndex("Q"), -1, -1, "Q", bg, false, TRect(0, 0, 2, 2), TPoint(0, 0), q, &M);
  EXPECT_EQ(q.At(0, 0), 0xFF00FF00u);
}

// A magenta pixel of a masked texture tile: the background where one is known, else its fill colour.
TEST(SkinSectionBackground, MaskedTextureTileKeyPixels) {
  TSkin S("[S]\nBORDERSMASK=^0000^0000^0001^0002^0000^0000^0000^0000^1^1^0^0\n", 1, 2, 0xFF00FF, {{0, 1, 0}});
  TkBitmap32 behind(1, 1, 0x55667788u);
  struct Case {
    bool Ready;
    TColor Fill;
    uint32_t Want;
  } cases[] = {{true, clSkinKey, 0x55667788u}, {true, 0x0000FF, 0x11FF0000u}, {false, 0x0000FF, 0x00FF0000u},
               {false, clSkinKey, 0x11223344u}};
  for (const Case& c : cases) {
    TkcCacheInfo bg = BuildCacheInfo(&behind, 0, 0);
    bg.Ready = c.Ready;
    bg.FillColor = c.Fill;
    TkBitmap32 d(1, 1, 0x11223344u);
    BlendTextureTileByMask(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), d, bg, S.Mask("S", "BORDERSMASK"));
    EXPECT_EQ(d.At(0, 0), c.Want) << c.Ready << " " << c.Fill;
  }
}

// Visible window-less children are taken out of the clip region; hidden ones stay paintable.
TEST(SkinDcHelpers, GraphicChildrenClippedOut) {
  TWinControl parent(nullptr);
  TGraphicControl shown(nullptr), hidden(nullptr);
  shown.SetBounds(2, 2, 4, 4);
  hidden.SetBounds(10, 2, 4, 4);
  hidden.SetVisible(false);
  shown.SetParent(&parent);
  hidden.SetParent(&parent);
  TkBitmap32 b(20, 10, 0xFF000000u);
  const TkBitmapDc dc(b);
  ASSERT_NE(dc.Dc(), nullptr);
  ClipOutGraphicControls(dc.Dc(), &parent, 1, 0);
  FillDcRect(dc.Dc(), TRect(0, 0, 20, 10), 0x0000FF);
  dc.StoreInto(b);
  EXPECT_EQ(b.At(4, 3) & 0xFFFFFF, 0u);        // under the shown child, moved by the offset
  EXPECT_EQ(b.At(2, 3) & 0xFFFFFF, 0xFF0000u);  // left of it (offset 1)
  EXPECT_EQ(b.At(11, 3) & 0xFFFFFF, 0xFF0000u); // the hidden child's place is painted
}

// Texture fill modes: what each paints and the part it reports uncovered.
TEST(SkinTextures, FillModesAndUncoveredParts) {
  TSkin S("[S]\nBORDERSMASK=^0000^0000^0004^0004^0000^0000^0000^0000^1^0^0^0\n", 4, 4, 0x00FF00);
  const TkMaskData& m = S.Mask("S", "BORDERSMASK");
  const TRect none(-1, -1, -1, -1);
  struct Case {
    int Mode;
    TRect Left;
    TPoint Painted, Untouched;
  } cases[] = {
      {0, none, {9, 9}, {-1, -1}},          {1, none, {9, 9}, {-1, -1}},
      {2, TRect(0, 4, 10, 10), {9, 3}, {9, 4}}, {3, TRect(4, 0, 10, 10), {3, 9}, {4, 9}},
      {4, TRect(0, 4, 10, 10), {9, 3}, {9, 4}}, {5, TRect(4, 0, 10, 10), {3, 9}, {4, 9}},
      {6, TRect(0, 0, 10, 6), {9, 6}, {9, 5}},  {7, TRect(0, 0, 6, 10), {6, 9}, {5, 9}},
      {9, TRect(0, 0, 6, 10), {6, 9}, {5, 9}},
  };
  for (const Case& c : cases) {
    TkBitmap32 b(10, 10);
    TRect r(0, 0, 10, 10);
    FillRectWithTexture(b, r, nullptr, &m, c.Mode);
    EXPECT_EQ(r, c.Left) << c.Mode;
    EXPECT_EQ(b.At(c.Painted.X, c.Painted.Y), 0xFF00FF00u) << c.Mode;
    if (c.Untouched.X >= 0) {
      EXPECT_EQ(b.At(c.Untouched.X, c.Untouched.Y), 0u) << c.Mode;
    }
  }
  // Mode 10 over exactly two tiles' height: only the first row, nothing reported uncovered.
  TkBitmap32 b(10, 8);
  TRect r(0, 0, 10, 8);
  FillRectWithTexture(b, r, nullptr, &m, 10);
  EXPECT_EQ(r, none);
  EXPECT_EQ(b.At(9, 3), 0xFF00FF00u);
  EXPECT_EQ(b.At(0, 4), 0u);
}

// The one-pass gradient with texture: each channel (t x W + g x (256 - W)) >> 8, opaque, for band
// (mode 0) and column (mode 1) gradients alike.
TEST(SkinGradients, OnePassGradientWithTextureMatchesTheFormula) {
  TkBitmap32 tex(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tex.At(x, y) = 0xFF000000u | uint32_t(x * 90) << 16 | uint32_t(y * 200) << 8 | 7;
  for (int mode : {0, 1}) {
    TkGradArray arr;
    ParseGradientData("255;16711680;50;" + std::to_string(mode) + ";0;65280;255;50;" + std::to_string(mode) + ";0", arr);
    const TRect R(1, 1, 12, 7);
    TkBitmap32 got(13, 8), grad(13, 8);
    GradientWithTexture(got, R, arr, tex, TRect(0, 0, 3, 2), 100);
    GradientFillBitmap(grad, R, arr);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) {
        const uint32_t t = tex.At(x % 3, y % 2), g = grad.At(x, y);
        uint32_t want = 0xFF000000u;
        for (int k = 0; k < 24; k += 8) want |= ((((t >> k) & 0xFF) * 100 + ((g >> k) & 0xFF) * 156) >> 8) << k;
        ASSERT_EQ(got.At(x, y), want) << mode << " at " << x << "," << y;
      }
  }
}

// Captions: a skinned control in its section's colours with its glow; disabled ones blended toward
// the skin's global colour; without a skin the engraved look.
TEST(SkinText, ControlCaptions) {
  const unsigned fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  auto count = [](const TkBitmap32& B, uint32_t Colour) {
    int n = 0;
    for (auto p : B.Pixels()) n += (p & 0xFFFFFF) == Colour;
    return n;
  };
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[GLOBALINFO]\nCOLOR=16777215\n[S]\nFONTCOLOR=255\nGSIZE=3\nGCOL=65280\n"), "");
  TkCommonData data(nullptr);
  data.SetSkinManager(&M);
  data.SetSkinSection("S");
  TkBitmap32 b(60, 30, 0xFFFFFFFFu);
  DrawControlCaption(b, "ЖЖ", true, TRect(10, 5, 50, 25), fmt, data, false);
  EXPECT_GT(count(b, 0xFF0000u), 0);  // red text (pixel order)
  bool green = false;
  for (auto p : b.Pixels()) green |= ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 20;
  EXPECT_TRUE(green);  // the glow
  for (int y = 0; y < 30; ++y) EXPECT_EQ(b.At(0, y), 0xFFFFFFFFu);  // clipped to R: nothing left of it
  // Disabled: 40 % red over the white global colour.
  TkBitmap32 d(60, 30, 0xFFFFFFFFu);
  DrawControlCaption(d, "ЖЖ", false, TRect(10, 5, 50, 25), fmt, data, false);
  EXPECT_EQ(count(d, 0xFF0000u), 0);
  EXPECT_GT(count(d, 0xFF9999u), 0);  // Round(0.4 * 255 + 0.6 * 255), Round(0.6 * 255)
  // Without a skin, disabled: highlight one pixel down and right, then the shadow colour.
  TkCommonData none(nullptr);
  TkBitmap32 e(60, 30, 0xFF000000u);
  DrawControlCaption(e, "ЖЖ", false, TRect(10, 5, 50, 25), fmt, none, false);
  EXPECT_GT(count(e, ExchangeRedBlue(uint32_t(ColorToRGB(clBtnHighlight))) & 0xFFFFFF), 0);
  EXPECT_GT(count(e, ExchangeRedBlue(uint32_t(ColorToRGB(clBtnShadow))) & 0xFFFFFF), 0);
}

}  // namespace

TEST(SkinCheckBoxes, SystemBoxSizeIsWhatTheSystemDraws) {
  // The platform draws its check box 13 x 13 inside any larger rectangle.
  const TSize s = MeasureSystemCheckBox();
  EXPECT_EQ(s.cx, 13);
  EXPECT_EQ(s.cy, 13);
  EXPECT_EQ(SystemCheckBoxSize().cx, s.cx);
  // Without a skin mask the small boxes take the measured size.
  EXPECT_EQ(SmallCheckBoxWidth(nullptr), s.cx);
  EXPECT_EQ(SmallCheckBoxHeight(nullptr), s.cy);
  TkSkinManager M;
  M.SetActive(false);
  EXPECT_EQ(SmallCheckBoxWidth(&M), s.cx);
}

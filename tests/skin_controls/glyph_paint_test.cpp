/*
 * Paints small glyphs onto 8 x 8 surfaces and reads single pixels back to see what arrived. The
 * painting tests fill a TkButtonGlyphParams, pass it to DrawButtonGlyph and then look at the
 * canvas, or at the skin data's CacheBitmap when the glyph goes there. Frames of a strip differ in
 * colour, so one pixel also tells which frame was taken. The other tests paint nothing: they check
 * the look derived from a tool button's state, the rectangle its glyph gets, and which window
 * class names are recognised.
 */
#include "skin/controls/glyph_paint.h"

#include "skin/controls/glass_image_list.h"
#include "skin/core/glyphs.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;
using buttonstest::MakeArgbPng;

namespace {

class GlyphPaintTest : public VisualTest {
protected:
  // A 32-bit strip of Frames frames of W x H; frame f is colour Colours[f] with alpha Alpha.
  static std::unique_ptr<TBitmap> Strip(int Frames, int W, int H, const std::vector<uint32_t>& Colours, uint8_t Alpha) {
    auto b = std::make_unique<TBitmap>(Frames * W, H, pf32bit);
    for (int y = 0; y < H; ++y) {
      auto* row = static_cast<uint32_t*>(b->ScanLine(y));
      // Integer division turns the column into a frame number: with W = 4, x = 9 gives frame 2.
      // Colours therefore needs at least Frames entries, written as 0xRRGGBB with the top byte
      // clear, because the alpha is ORed in above them.
      for (int x = 0; x < Frames * W; ++x) row[x] = (uint32_t(Alpha) << 24) | Colours[size_t(x / W)];
    }
    return b;
  }
  // A white canvas of 8 x 8 to draw on without a skin.
  static std::unique_ptr<TBitmap> WhiteCanvas() {
    auto c = std::make_unique<TBitmap>(8, 8, pf24bit);
    c->Canvas()->Brush()->SetColor(TColor(0xFFFFFF));
    c->Canvas()->FillRect(TRect(0, 0, 8, 8));
    return c;
  }
  // The result is in COLORREF order, 0xBBGGRR, while strips and CacheBitmap are 0xRRGGBB. White
  // and pure green read the same in both; red and blue change places.
  static uint32_t CanvasPixel(TBitmap* B, int X, int Y) { return uint32_t(ColorToRGB(B->Canvas()->Pixels(X, Y))); }
};

TEST_F(GlyphPaintTest, OwnGlyphTransparencyWithoutSkin) {
  struct Case {
    int Blend;
    bool Enabled;
    int Look;
    // Green is the telling channel: the red glyph has none and the white canvas has 255, so what
    // remains is the share of canvas showing through. Blend 30 leaves 255 * 0.30 = 77, blend 70
    // leaves 179, and the disabled case with blend 30 is raised to 50, which leaves 128.
    int WantGreen;  // over white, a red glyph keeps this much green
  } cases[] = {
      {0, true, 0, 0},       // opaque
      {30, true, 0, 77},     // 70 % of the alpha
      {30, true, 1, 0},      // only the normal look is see-through
      {30, false, 0, 128},   // disabled and blended: at most half
      {70, false, 0, 179},   // a higher transparency stays
  };
  for (const Case& c : cases) {
    auto glyph = Strip(1, 4, 4, {0xFF0000}, 255);
    auto canvas = WhiteCanvas();
    TkButtonGlyphParams p;
    p.Glyph = glyph.get();
    p.GlyphRect = TRect(2, 2, 6, 6);
    p.Blend = c.Blend;
    p.Enabled = c.Enabled;
    p.Look = c.Look;
    p.ControlWidth = p.ControlHeight = 8;
    DrawButtonGlyph(p, canvas->Canvas());
    // COLORREF: red in the low byte.
    const uint32_t px = CanvasPixel(canvas.get(), 3, 3);
    EXPECT_NEAR(int((px >> 8) & 0xFF), c.WantGreen, 2) << c.Blend << " " << c.Enabled << " " << c.Look;
    // The corner lies outside GlyphRect, so it has to stay white whatever the transparency.
    EXPECT_EQ(CanvasPixel(canvas.get(), 0, 0), 0xFFFFFFu);
  }
}

TEST_F(GlyphPaintTest, DisabledGlyphWithoutAlphaIsDrawnAsAColourStrip) {
  // All alpha bytes 0: as a 32-bit picture it would be invisible.
  auto glyph = Strip(1, 4, 4, {0x0000FF}, 0);
  // Row 3 is the last of the four, so this is the bottom-left pixel, whose colour acts as the
  // transparent key. Drawn at (2, 2) it lands on (2, 2 + 3) = (2, 5), the pixel expected to stay
  // white below.
  static_cast<uint32_t*>(glyph->ScanLine(3))[0] = 0x00FF00;  // the strip's transparent colour
  auto canvas = WhiteCanvas();
  TkButtonGlyphParams p;
  p.Glyph = glyph.get();
  p.GlyphRect = TRect(2, 2, 6, 6);
  p.Enabled = false;
  p.DisabledKind = 0;
  p.ControlWidth = p.ControlHeight = 8;
  DrawButtonGlyph(p, canvas->Canvas());
  // Drawing changes the caller's bitmap: it went in as pf32bit and comes out as pf24bit, so a
  // glyph passed here must not be relied on to keep its format.
  EXPECT_EQ(glyph->PixelFormat(), pf24bit);
  EXPECT_NE(CanvasPixel(canvas.get(), 3, 3), 0xFFFFFFu);
  EXPECT_EQ(CanvasPixel(canvas.get(), 2, 5), 0xFFFFFFu);
}

TEST_F(GlyphPaintTest, DownButtonTakesFrameTwoOfItsBitmapButStateThreeOfAnAlphaList) {
  const std::vector<uint32_t> colours{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  TPanel host(nullptr);
  TkCommonData data(&host, nullptr, true);
  // An opaque black background adds nothing to any channel, so the colour read back comes from the
  // glyph alone.
  data.CacheBitmap->SetSize(8, 8, 0xFF000000u);
  auto glyph = Strip(4, 4, 4, colours, 255);
  TkButtonGlyphParams p;
  p.Glyph = glyph.get();
  p.NumGlyphs = 4;
  p.Down = true;
  p.Look = 2;
  p.GlyphRect = TRect(0, 0, 4, 4);
  p.SkinData = &data;
  p.ControlWidth = p.ControlHeight = 8;
  // With skin data set, the bitmap glyph is painted into CacheBitmap, which is why this call gets
  // by without a canvas.
  DrawButtonGlyph(p, nullptr);
  EXPECT_NEAR(int(data.CacheBitmap->At(1, 1) & 0xFF), 0xFF, 1);  // blue: frame 2
  EXPECT_EQ(data.CacheBitmap->At(1, 1) & 0xFFFF00, 0u);

  TkGlassImageList list(nullptr);
  list.SetWidth(16);
  list.SetHeight(4);
  list.Items()->AddItem()->SetImgData(MakeArgbPng(16, 4, [&](int x, int y) {
    // The single half-transparent pixel gives the picture real alpha. It sits in the corner of
    // frame 0, away from the pixel that is read.
    return x == 0 && y == 0 ? 0x80000000u : 0xFF000000u | colours[size_t(x / 4)];
  }));
  auto canvas = WhiteCanvas();
  // The parameters are reused with only the image source exchanged. Down and Look stay the same,
  // so the different frame comes from drawing a list instead of a bitmap.
  p.Glyph = nullptr;
  p.Images = &list;
  p.ImageIndex = 0;
  DrawButtonGlyph(p, canvas->Canvas());
  const uint32_t px = CanvasPixel(canvas.get(), 2, 2);  // COLORREF of yellow: frame 3
  EXPECT_NEAR(int(px & 0xFF), 0xFF, 1);
  EXPECT_NEAR(int((px >> 8) & 0xFF), 0xFF, 1);
  EXPECT_EQ((px >> 16) & 0xFF, 0u);
}

TEST_F(GlyphPaintTest, NothingDrawsForAnIndexOutsideTheListOrANonButton) {
  TkGlassImageList list(nullptr);
  list.SetWidth(4);
  list.SetHeight(4);
  list.Items()->AddItem()->SetImgData(MakeArgbPng(4, 4, [](int, int) { return 0x80FF0000u; }));
  // The list holds one image, so -1 and 1 are the nearest invalid indexes on either side of 0.
  for (int index : {-1, 1}) {
    auto canvas = WhiteCanvas();
    TkButtonGlyphParams p;
    p.Images = &list;
    p.ImageIndex = index;
    p.GlyphRect = TRect(0, 0, 4, 4);
    p.ControlWidth = p.ControlHeight = 8;
    DrawButtonGlyph(p, canvas->Canvas());
    EXPECT_EQ(CanvasPixel(canvas.get(), 1, 1), 0xFFFFFFu) << index;
  }
  TPanel panel(nullptr);
  auto canvas = WhiteCanvas();
  DrawButtonGlyph(&panel, canvas->Canvas());
  EXPECT_EQ(CanvasPixel(canvas.get(), 1, 1), 0xFFFFFFu);
}

TEST_F(GlyphPaintTest, ToolButtonLookAndPlace) {
  using S = TCustomDrawStateItem;
  // Disabled alone keeps the normal look, and hot wins over disabled. Checked counts like selected
  // and wins over hot.
  struct LookCase {
    TCustomDrawState State;
    int Look;
  } looks[] = {{{}, 0}, {{S::cdsDisabled}, 0}, {{S::cdsHot}, 1}, {{S::cdsDisabled, S::cdsHot}, 1},
               {{S::cdsSelected}, 2}, {{S::cdsChecked, S::cdsHot}, 2}};
  for (const LookCase& c : looks) EXPECT_EQ(ToolButtonLook(c.State), c.Look) << c.State.Bits();

  struct RectCase {
    bool List, Captions, DropDown;
    int Look;
    // The button is 23 x 22, the glyph 16 x 16 and the text 13 high. Negative edges are expected
    // results: the rectangle is not clamped to the button, and it keeps its 16 x 16 size in each
    // case.
    TRect Want;
  } rects[] = {
      {false, false, false, 0, TRect(4, 3, 20, 19)},   // centred: (23 - 16) / 2 + 1
      {false, true, false, 0, TRect(4, -5, 20, 11)},   // (22 - 16 - (13 + 3)) / 2
      {false, false, true, 0, TRect(-4, 3, 12, 19)},   // drop-down arrow room
      {true, true, false, 0, TRect(5, 3, 21, 19)},     // list style: at 5, captions beside
      {false, false, false, 2, TRect(5, 4, 21, 20)},   // pressed moves by one
  };
  for (const RectCase& c : rects) {
    TRect r = ToolButtonGlyphRect(c.List, c.Captions, c.DropDown, 23, 22, 16, 16, 13, c.Look);
    EXPECT_EQ(r, c.Want) << c.List << c.Captions << c.DropDown << c.Look;
  }
}

TEST_F(GlyphPaintTest, DialogHookPassesTheApplicationAndPopupClassesBy) {
  // The match is case-sensitive, as the lower-case spelling further down shows.
  EXPECT_TRUE(IsNoProviderWindowClass("TApplication"));
  EXPECT_TRUE(IsNoProviderWindowClass("TfcPopup"));
  EXPECT_FALSE(IsNoProviderWindowClass("tapplication"));
  EXPECT_FALSE(IsNoProviderWindowClass("TForm"));
}

}  // namespace

#include "skin/controls/glass_image_list.h"

#include "classlib/streaming.h"
#include "platform/controls/controls.h"
#include "skin/core/skin_png.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;
using buttonstest::MakeArgbPng;
using buttonstest::MakeBmpFile;

namespace {

// 4 x 2: left half half-transparent red, right half opaque blue.
std::string GlassTwoColourPng() {
  return MakeArgbPng(4, 2, [](int x, int) { return x < 2 ? 0x80FF0000u : 0xFF0000FFu; });
}

class GlassImageListTest : public VisualTest {};

TEST_F(GlassImageListTest, PngAtItsOwnSizeIsExactAndOtherSizesAreResampledOnceAndCached) {
  TkGlassImageList list(nullptr);
  list.SetWidth(4);
  list.SetHeight(2);
  TkImgListItem* item = list.Items()->AddItem();
  item->SetImgData(GlassTwoColourPng());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(item->SourceWidth, 4);
  EXPECT_EQ(item->SourceHeight, 2);

  auto own = list.GetBitmap32(0, 4, 2);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->At(0, 0), 0x80FF0000u);
  EXPECT_EQ(own->At(3, 1), 0xFF0000FFu);

  auto big = list.GetBitmap32(0, 8, 4);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Width(), 8);
  ASSERT_TRUE(item->ScaledCache);
  EXPECT_EQ(item->ScaledCache->Width(), 8);
  // The second request at that size is served from the cache, not decoded again.
  item->ScaledCache->At(0, 0) = 0x12345678u;
  EXPECT_EQ(list.GetBitmap32(0, 8, 4)->At(0, 0), 0x12345678u);

  for (bool v : {true, false}) {
    list.GetBitmap32(0, 8, 4);
    list.SetUseCache(v);
    EXPECT_FALSE(item->ScaledCache) << "UseCache := " << v;
  }
}

TEST_F(GlassImageListTest, BitmapsWithoutAlphaTakeItFromTheBottomLeftColour) {
  struct Case {
    int Bits;
    uint32_t Corner, Other;
    uint32_t WantCorner, WantOther;
  } cases[] = {
      {24, 0x00FF00, 0x123456, 0x0000FF00u, 0xFF123456u},          // key: transparent, rest opaque
      {32, 0x4000FF00, 0x80123456, 0x4000FF00u, 0x80123456u},      // own alpha kept
      {32, 0x0000FF00, 0x00123456, 0x0000FF00u, 0xFF123456u},      // all-zero alpha: the key rule
  };
  for (const Case& c : cases) {
    TkGlassImageList list(nullptr);
    list.SetWidth(2);
    list.SetHeight(2);
    TkImgListItem* item = list.Items()->AddItem();
    item->SetImageFormat(ifBMP32);
    item->SetImgData(MakeBmpFile(2, 2, c.Bits, [&](int x, int y) { return x == 0 && y == 1 ? c.Corner : c.Other; }));
    auto bmp = list.GetBitmap32(0, 2, 2);
    ASSERT_TRUE(bmp) << c.Bits;
    EXPECT_EQ(bmp->At(0, 1), c.WantCorner) << c.Bits;
    EXPECT_EQ(bmp->At(1, 0), c.WantOther) << c.Bits;
  }
}

TEST_F(GlassImageListTest, OutOfRangeEmptyAndBrokenItems) {
  TkGlassImageList list(nullptr);
  list.SetWidth(4);
  list.SetHeight(2);
  list.Items()->AddItem();  // no data yet: keeps its place, draws nothing
  list.Items()->AddItem()->SetImgData(GlassTwoColourPng());
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.GetBitmap32(0, 4, 2));
  EXPECT_TRUE(list.GetBitmap32(1, 4, 2));
  EXPECT_FALSE(list.GetBitmap32(2, 4, 2));
  EXPECT_FALSE(list.GetBitmap32(-1, 4, 2));
  // A file the decoder rejects raises its error; the items stay as they were.
  TkImgListItem* bad = list.Items()->AddItem();
  EXPECT_THROW(bad->SetImgData("\x89PNG not really"), skin::EInvalidGraphic);
  EXPECT_EQ(list.Items()->Count(), 3);
  EXPECT_TRUE(list.GetBitmap32(1, 4, 2));
}

TEST_F(GlassImageListTest, AssignCopiesItemsAndRebuildsAndListsWithoutItemsDrawAsIcons) {
  TkGlassImageList a(nullptr), b(nullptr);
  a.SetWidth(4);
  a.SetHeight(2);
  a.Items()->AddItem()->SetImgData(GlassTwoColourPng());
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 4);
  ASSERT_EQ(b.Items()->Count(), 1);
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b.GetBitmap32(0, 4, 2)->At(3, 0), 0xFF0000FFu);

  // Images added through the ordinary list interface have no item: drawn and read as icons.
  TkGlassImageList plain(nullptr);
  plain.SetWidth(2);
  plain.SetHeight(2);
  TBitmap pic(2, 2, pf24bit);
  pic.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  pic.Canvas()->FillRect(TRect(0, 0, 2, 2));
  plain.AddMasked(&pic, clFuchsia);
  TkBitmap32 out(2, 2);
  ASSERT_TRUE(GetImageAsBitmap(&plain, 0, out));
  EXPECT_EQ(out.At(1, 1) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GlassImageListTest, GlyphHelperTakesTheFrameOfTheState) {
  TkGlassImageList list(nullptr);
  list.SetWidth(6);
  list.SetHeight(2);
  // Three 2 x 2 frames: red, green, blue, opaque but for one corner that keeps the file RGBA.
  list.Items()->AddItem()->SetImgData(MakeArgbPng(6, 2, [](int x, int y) {
    return x == 5 && y == 0 ? 0x800000FFu : x < 2 ? 0xFFFF0000u : x < 4 ? 0xFF00FF00u : 0xFF0000FFu;
  }));
  struct Case {
    int State;
    uint32_t Want;
  } cases[] = {{0, 0xFF0000}, {1, 0x00FF00}, {2, 0x0000FF}, {7, 0x0000FF}};
  for (const Case& c : cases) {
    TkBitmap32 dst(4, 4, 0xFF000000u);
    TSize size{};
    DrawImageListGlyph(&list, dst, 1, 1, 0, 0, clNoTint, c.State, 3, false, size);
    EXPECT_EQ(size.cx, 2);
    // An opaque pixel mixes to within one step of its colour (the painters divide by 256).
    for (int k = 0; k < 24; k += 8)
      EXPECT_NEAR(int((dst.At(1, 1) >> k) & 0xFF), int((c.Want >> k) & 0xFF), 1) << c.State;
    EXPECT_EQ(dst.At(3, 3) & 0xFFFFFF, 0u);
  }
  // Half transparency mixes the frame with what lies below.
  TkBitmap32 dst(2, 2, 0xFF000000u);
  TSize size{};
  DrawImageListGlyph(&list, dst, 0, 0, 0, 50, clNoTint, 0, 3, false, size);
  EXPECT_NEAR(int((dst.At(0, 0) >> 16) & 0xFF), 127, 1);
}

TEST_F(GlassImageListTest, ItemsTravelThroughLayouts) {
  TForm* f = NewForm();
  f->SetName("GlyphForm");
  auto* list = new TkGlassImageList(f);
  list->SetName("Glyphs");
  list->SetWidth(4);
  list->SetHeight(2);
  TkImgListItem* item = list->Items()->AddItem();
  item->SetImgData(GlassTwoColourPng());
  const std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("ImgData = #"), std::string::npos) << text;

  TForm* g = NewForm();
  TLayoutBindings none;
  ReadComponentText(g, text, none);
  auto* back = dynamic_cast<TkGlassImageList*>(g->FindComponent("Glyphs"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Items()->Count(), 1);
  EXPECT_EQ(back->Items()->Item(0)->ImgData(), item->ImgData());
  EXPECT_EQ(back->Count(), 1);
  EXPECT_TRUE(back->StdListGenerated);
  EXPECT_EQ(back->GetBitmap32(0, 4, 2)->At(0, 0), 0x80FF0000u);
}

// An image list made outside the program's lists: 3 x 2 images, image i opaque in Colours[i];
// it says when it is destroyed.
class TOutsideImages : public TImageListSource {
public:
  explicit TOutsideImages(bool& Destroyed) : FDestroyed(Destroyed) {}
  ~TOutsideImages() override { FDestroyed = true; }
  int ImageWidth() const override { return 3; }
  int ImageHeight() const override { return 2; }
  int ImageCount() const override { return 2; }
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    HBRUSH b = CreateSolidBrush(Colours[index]);
    RECT r{x, y, x + 3, y + 2};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  static constexpr COLORREF Colours[2] = {RGB(200, 30, 40), RGB(20, 160, 90)};

private:
  bool& FDestroyed;
};

// A handle the list does not share goes with the list, with Clear and with the next handle; a
// shared one stays in every case.
TEST_F(GlassImageListTest, ASharedHandleOutlivesTheListThatLetsItGo) {
  enum TLetGo { kListEnds, kCleared, kNewHandle };
  struct TCase {
    bool Share;
    TLetGo How;
    bool Destroyed;
  } cases[] = {{false, kListEnds, true}, {false, kCleared, true}, {false, kNewHandle, true},
               {true, kListEnds, false}, {true, kCleared, false}, {true, kNewHandle, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "share " << c.Share << ", way " << c.How);
    bool destroyed = false;
    auto* outside = new TOutsideImages(destroyed);
    {
      TkGlassImageList list(nullptr);
      list.ShareImages = c.Share;
      list.SetHandle(outside);
      EXPECT_EQ(list.Handle(), static_cast<HIMAGELIST>(outside));
      if (c.How == kCleared) list.Clear();
      if (c.How == kNewHandle) list.SetHandle(nullptr);
      if (c.How != kListEnds) {
        EXPECT_EQ(list.Count(), 0);
      }
    }
    EXPECT_EQ(destroyed, c.Destroyed);
    if (!destroyed) delete outside;
  }
}

// Assign takes the source's flag; the destination's own handle goes under the flag it had.
TEST_F(GlassImageListTest, AssignCopiesShareImages) {
  for (bool share : {false, true}) {
    SCOPED_TRACE(share);
    TkGlassImageList a(nullptr), b(nullptr);
    a.ShareImages = share;
    b.ShareImages = !share;
    bool destroyed = false;
    auto* outside = new TOutsideImages(destroyed);
    b.SetHandle(outside);
    b.Assign(&a);
    EXPECT_EQ(b.ShareImages, share);
    EXPECT_EQ(destroyed, share);  // b did not share it when a does
    if (!destroyed) delete outside;
  }
}

// A list whose shared handle comes from outside has no items: it takes size and count from the
// handle and draws every image as an icon; so does a list sharing another list's handle.
TEST_F(GlassImageListTest, AListOnAnOutsideHandleDrawsEachImageAsAnIcon) {
  bool destroyed = false;
  TOutsideImages outside(destroyed);
  TkGlassImageList list(nullptr);
  list.ShareImages = true;
  list.SetHandle(&outside);
  EXPECT_EQ(list.Width(), 3);
  EXPECT_EQ(list.Height(), 2);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items()->Count(), 0);
  EXPECT_FALSE(list.GetBitmap32(0, 3, 2));  // no item: no 32-bit picture of its own

  TBitmap canvas(10, 4, pf32bit);
  canvas.Canvas()->Brush()->SetColor(clWhite);
  canvas.Canvas()->FillRect(TRect(0, 0, 10, 4));
  list.DoDraw(0, canvas.Canvas(), 1, 1);
  list.DoDraw(1, canvas.Canvas(), 5, 1);
  HDC dc = canvas.Canvas()->Handle();
  EXPECT_EQ(GetPixel(dc, 1, 1), TOutsideImages::Colours[0]);
  EXPECT_EQ(GetPixel(dc, 3, 2), TOutsideImages::Colours[0]);
  EXPECT_EQ(GetPixel(dc, 5, 1), TOutsideImages::Colours[1]);
  EXPECT_EQ(GetPixel(dc, 4, 1), RGB(255, 255, 255));
  TkBitmap32 out(3, 2);
  ASSERT_TRUE(GetImageAsBitmap(&list, 1, out));
  EXPECT_EQ(out.At(2, 1), 0xFF000000u | TOutsideImages::Colours[1] >> 16 | (TOutsideImages::Colours[1] & 0xFF00) |
                              (TOutsideImages::Colours[1] & 0xFF) << 16);

  // another list's handle, shared: the same images; the list going leaves the first intact
  {
    TkGlassImageList second(nullptr);
    second.ShareImages = true;
    second.SetHandle(list.Handle());
    EXPECT_EQ(second.Count(), 2);
    TBitmap small(3, 2, pf32bit);
    second.DoDraw(1, small.Canvas(), 0, 0);
    EXPECT_EQ(GetPixel(small.Canvas()->Handle(), 1, 1), TOutsideImages::Colours[1]);
  }
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(list.Count(), 2);

  // adding an image copies the handle's images into the list's own first
  TBitmap pic(3, 2, pf24bit);
  pic.Canvas()->Brush()->SetColor(clBlue);
  pic.Canvas()->FillRect(TRect(0, 0, 3, 2));
  list.AddMasked(&pic, clFuchsia);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.HandleFromElsewhere());
  EXPECT_FALSE(destroyed);
  TBitmap again(3, 2, pf32bit);
  list.DoDraw(0, again.Canvas(), 0, 0);
  EXPECT_EQ(GetPixel(again.Canvas()->Handle(), 2, 1), TOutsideImages::Colours[0]);
}

}  // namespace

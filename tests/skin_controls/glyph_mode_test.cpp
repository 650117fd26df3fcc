// The combo edits' glyph settings: which list the button measures and shows, the size it gives the
// button, the built-in strips (and that they are the generator's output), and the button's glyph
// on a skinned number edit.
#include "skin/controls/glyph_mode.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "classlib/streaming.h"
#include "skin/controls/calc_form.h"
#include "skin/controls/num_edit.h"
#include "tests/skin_controls/boxes_fixture.h"

using namespace skin;

namespace {

// Colours equal but for the rounding of blending (each channel within 2).
bool NearColour(uint32_t A, uint32_t B) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF)) > 2) return false;
  return true;
}

class GlyphModeTest : public BoxesTest {
protected:
  // An image list of Count images of W x H.
  TImageList* NewList(TComponent* Owner, int W, int H, int Count) {
    auto* l = new TImageList(Owner);
    l->SetWidth(W);
    l->SetHeight(H);
    TBitmap b(W * Count, H, TPixelFormat::pf24bit);
    l->Add(&b, nullptr);
    return l;
  }
};

TEST_F(GlyphModeTest, MeasuresItsOwnListOnlyWhenItsImageIndexIsUsable) {
  TForm* f = NewForm();
  TImageList* wide = NewList(f, 60, 20, 2);    // 3 frames of 20 x 20
  TImageList* odd = NewList(f, 30, 20, 1);     // width not a multiple: one frame
  struct Case {
    const char* Name;
    TImageList* Images;
    int ImageIndex;
    int Frames, GlyphW, GlyphH, ButtonW;
  } cases[] = {
      {"no images", nullptr, -1, 3, 16, 16, 18},
      {"images, index -1", wide, -1, 3, 16, 16, 18},
      {"images, index past the count", wide, 2, 3, 16, 16, 18},
      {"images, valid index", wide, 1, 3, 20, 20, 22},
      {"width no multiple of height", odd, 0, 1, 30, 20, 32},
  };
  for (const Case& c : cases) {
    auto* e = new TkCustomNumEdit(f);
    e->SetParent(f);
    e->GlyphMode()->SetImages(c.Images);
    e->GlyphMode()->SetImageIndex(c.ImageIndex);
    EXPECT_EQ(e->GlyphMode()->FrameCount(), c.Frames) << c.Name;
    EXPECT_EQ(e->GlyphMode()->GlyphWidth(), c.GlyphW) << c.Name;
    EXPECT_EQ(e->GlyphMode()->GlyphHeight(), c.GlyphH) << c.Name;
    EXPECT_EQ(e->EmbeddedButton()->Width(), c.ButtonW) << c.Name;
    EXPECT_EQ(e->EmbeddedButton()->NumGlyphs(), c.Frames) << c.Name;
  }
  // a currency edit shows no button: no glyph width, so Alt+Down opens nothing there (tested
  // with the number edits); a number edit's glyph has a width, and Alt+Down opens its calculator
  auto* money = new TkCurrencyEdit(f);
  money->SetParent(f);
  EXPECT_EQ(money->GlyphMode()->GlyphWidth(), 0);
  auto* number = new TkCustomNumEdit(f);
  number->SetParent(f);
  number->SetBounds(10, 200, 120, 21);
  f->Show();
  number->SetFocus();
  Pump();
  InjectKey(VK_MENU, true);
  InjectKey(VK_DOWN, true);
  InjectKey(VK_DOWN, false);
  InjectKey(VK_MENU, false);
  Pump();
  ASSERT_NE(number->Calculator(), nullptr);
  EXPECT_TRUE(number->Calculator()->Visible());
  number->ClosePopup();
  Pump();
}

TEST_F(GlyphModeTest, HotAndPressedImagesFallBackToTheNormalOne) {
  TForm* f = NewForm();
  auto* e = new TkCustomNumEdit(f);
  TImageList* l = NewList(f, 16, 16, 4);
  e->GlyphMode()->SetImages(l);
  e->GlyphMode()->SetImageIndex(1);
  e->GlyphMode()->SetImageIndexHot(3);
  e->GlyphMode()->SetImageIndexPressed(9);
  EXPECT_EQ(e->GlyphMode()->ImageIndexForLook(0), 1);
  EXPECT_EQ(e->GlyphMode()->ImageIndexForLook(1), 3);
  EXPECT_EQ(e->GlyphMode()->ImageIndexForLook(2), 1) << "9 is past the list";
  // the button shows the list only while it paints
  EXPECT_EQ(e->EmbeddedButton()->Images(), nullptr);
  e->EmbeddedButton()->AttachGlyph();
  EXPECT_EQ(e->EmbeddedButton()->Images(), l);
  EXPECT_EQ(e->EmbeddedButton()->ImageIndex(), 1);
  EXPECT_EQ(e->EmbeddedButton()->NumGlyphs(), 1);
  e->EmbeddedButton()->DetachGlyph();
  EXPECT_EQ(e->EmbeddedButton()->Images(), nullptr);
  // a list that goes away is dropped, and the button measures the built-in strips again
  delete l;
  EXPECT_EQ(e->GlyphMode()->Images(), nullptr);
  EXPECT_EQ(e->EmbeddedButton()->Width(), 18);
  e->EmbeddedButton()->AttachGlyph();
  EXPECT_EQ(e->EmbeddedButton()->Images(), DefaultEditGlyphs());
  EXPECT_EQ(e->EmbeddedButton()->ImageIndex(), int(degCalculator));
  EXPECT_EQ(e->EmbeddedButton()->NumGlyphs(), 3);
  e->EmbeddedButton()->DetachGlyph();
}

TEST_F(GlyphModeTest, BlendGrayedAndHintLiveInTheButton) {
  TForm* f = NewForm();
  auto* e = new TkCustomNumEdit(f);
  e->SetParent(f);
  TkGlyphMode* m = e->GlyphMode();
  m->SetBlend(140);
  m->SetGrayed(true);
  m->SetHint("Калькулятор");
  EXPECT_EQ(e->EmbeddedButton()->Blend(), 100);
  EXPECT_TRUE(e->EmbeddedButton()->Grayed());
  EXPECT_EQ(e->EmbeddedButton()->Hint(), "Калькулятор");
  EXPECT_EQ(m->Blend(), 100);
  EXPECT_EQ(m->Hint(), "Калькулятор");
  // without a button there is nowhere to keep them
  TkGlyphMode loose(e);
  loose.SetBlend(30);
  EXPECT_EQ(loose.Blend(), 0);
  EXPECT_FALSE(loose.Grayed());
}

TEST_F(GlyphModeTest, GlyphModeTravelsThroughLayouts) {
  TForm* f = NewForm();
  f->SetName("GlyphForm");
  TImageList* l = NewList(f, 16, 16, 3);
  l->SetName("Images1");
  auto* e = new TkCurrencyEdit(f);
  e->SetName("Money");
  e->SetParent(f);
  e->GlyphMode()->SetImages(l);
  e->GlyphMode()->SetImageIndex(2);
  e->GlyphMode()->SetImageIndexHot(1);
  e->GlyphMode()->SetBlend(40);
  const std::string text = WriteComponentText(f);
  size_t at = 0;
  for (const char* s : {"GlyphMode.Blend = 40", "GlyphMode.Grayed = False", "GlyphMode.Images = Images1",
                        "GlyphMode.ImageIndex = 2", "GlyphMode.ImageIndexHot = 1"}) {
    const size_t p = text.find(s, at);
    ASSERT_NE(p, std::string::npos) << s << "\n" << text;
    at = p;
  }
  EXPECT_EQ(text.find("ImageIndexPressed"), std::string::npos) << "-1 is the default";
  TForm* g = NewForm();
  ReadComponentText(g, text, TLayoutBindings());
  auto* e2 = dynamic_cast<TkCurrencyEdit*>(g->FindComponent("Money"));
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->GlyphMode()->Images(), g->FindComponent("Images1"));
  EXPECT_EQ(e2->GlyphMode()->ImageIndex(), 2);
  EXPECT_EQ(e2->GlyphMode()->ImageIndexHot(), 1);
  EXPECT_EQ(e2->GlyphMode()->Blend(), 40);
}

// The five strips: three frames each, the hot one differing from the normal one, the pressed one
// the hot one a shade darker.
TEST_F(GlyphModeTest, BuiltInStripsAreThreeFramesOfSixteenPixels) {
  TkGlassImageList* list = DefaultEditGlyphs();
  ASSERT_EQ(list->Items()->Count(), 5);
  EXPECT_EQ(list->Width(), 48);
  EXPECT_EQ(list->Height(), 16);
  for (int i = 0; i < 5; ++i) {
    auto strip = list->GetBitmap32(i, 48, 16);
    ASSERT_TRUE(strip) << i;
    int changed = 0, opaque = 0;
    long hot = 0, pressed = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t n = strip->At(x, y), h = strip->At(x + 16, y), p = strip->At(x + 32, y);
        changed += n != h;
        if ((h >> 24) == 0xFF) {
          ++opaque;
          hot += (h & 0xFF) + ((h >> 8) & 0xFF) + ((h >> 16) & 0xFF);
          pressed += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
        }
        EXPECT_EQ(h >> 24, p >> 24) << "pressed keeps the hot frame's shape";
      }
    EXPECT_GT(changed, 0) << "strip " << i << ": the hot frame looks different";
    EXPECT_GT(opaque, 60) << i;
    EXPECT_LT(pressed, hot * 9 / 10) << "strip " << i << ": pressed is darker than hot";
  }
  EXPECT_EQ(DefaultEditGlyphPng("XX"), "");

  const std::string tool = std::string(ORVALIN_BINARY_DIR) + "/tools/editglyphgen/editglyphgen";
  const std::string dir = ::testing::TempDir() + "editglyphs";
  ASSERT_EQ(std::system(("mkdir -p " + dir + "/edit_glyphs && " + tool + " " + dir).c_str()), 0) << tool;
  for (const char* name : {"edit_glyphs/SF.png", "edit_glyphs/SR.png", "edit_glyphs/SD.png", "edit_glyphs/SE.png",
                           "edit_glyphs/SC.png", "edit_glyphs_png.inc"}) {
    std::ifstream a(dir + "/" + name, std::ios::binary),
        b(std::string(ORVALIN_SOURCE_DIR) + "/skin/controls/" + name, std::ios::binary);
    const std::string made((std::istreambuf_iterator<char>(a)), {}), kept((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == kept) << name << " is out of date: run editglyphgen skin/controls";
  }
  EXPECT_EQ(DefaultEditGlyphPng("SC"), [&] {
    std::ifstream in(std::string(ORVALIN_SOURCE_DIR) + "/skin/controls/edit_glyphs/SC.png", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }());
}

// On a skinned, idle number edit the calculator strip's normal frame sits inside the field at its
// right edge; hovering the button shows the hot frame.
TEST_F(GlyphModeTest, SkinnedNumberEditShowsTheCalculatorGlyph) {
  LoadProgramSkin();
  TForm* f = NewForm(300, 100);
  auto* e = new TkCustomNumEdit(f);
  e->SetParent(f);
  e->SetBounds(20, 20, 150, 21);
  e->SetValue(42);
  auto* other = new TkCustomNumEdit(f);
  other->SetParent(f);
  other->SetBounds(20, 60, 150, 21);
  f->Show();
  other->SetFocus();
  Pump();
  TkEditButton* b = e->EmbeddedButton();
  ASSERT_TRUE(b->Visible());
  EXPECT_EQ(b->Width(), 18);
  EXPECT_LE(b->Left() + b->Width(), e->ClientWidth()) << "inside the field";
  // the display of the calculator (blue) inside the button's area
  auto strip = DefaultEditGlyphs()->GetBitmap32(degCalculator, 48, 16);
  b->AttachGlyph();
  const TRect glyph = b->GlyphRect();
  b->DetachGlyph();
  EXPECT_EQ(glyph.Width(), 16);
  const uint32_t want = strip->At(8, 4) & 0xFFFFFF;
  const uint32_t shown = PixelOf(e, b->Left() + glyph.Left + 8, b->Top() + glyph.Top + 4);
  EXPECT_TRUE(NearColour(shown, want)) << std::hex << shown << " " << want;
  Shot(f, "number_edit_glyph");
  // the mouse over the button: the hot frame's lighter display
  InjectMouseMove(At(b, 9, 8));
  Pump();
  const uint32_t hot = PixelOf(e, b->Left() + glyph.Left + 8, b->Top() + glyph.Top + 4);
  EXPECT_TRUE(NearColour(hot, strip->At(16 + 8, 4))) << std::hex << hot;
  Shot(f, "number_edit_glyph_hot");
  // held down: the pressed frame
  InjectMouseButton(At(b, 9, 8), TInputButton::Left, true);
  Pump();
  const uint32_t pressed = PixelOf(e, b->Left() + glyph.Left + 8, b->Top() + glyph.Top + 4);
  EXPECT_TRUE(NearColour(pressed, strip->At(32 + 8, 4))) << std::hex << pressed;
  Shot(f, "number_edit_glyph_pressed");
  InjectMouseButton(At(b, 9, 8), TInputButton::Left, false);
  Pump();
  ASSERT_NE(e->Calculator(), nullptr) << "the click opens the calculator";
  EXPECT_TRUE(e->Calculator()->Visible());
  e->ClosePopup();
  InjectMouseMove(At(f, 250, 50));
  other->SetFocus();
  Pump();
  EXPECT_EQ(e->DisplayText(), e->FormatDisplay(42)) << "left the editing state";
  // read only or disabled: the glyph is blended into the face
  for (int look = 0; look < 2; ++look) {
    if (look == 0) e->SetReadOnly(true);
    else e->SetEnabled(false);
    e->Invalidate();
    Pump();
    const uint32_t faded = PixelOf(e, b->Left() + glyph.Left + 8, b->Top() + glyph.Top + 4);
    EXPECT_FALSE(NearColour(faded, want)) << look << " " << std::hex << faded;
    Shot(f, look == 0 ? "number_edit_glyph_readonly" : "number_edit_glyph_disabled");
  }
}

}  // namespace

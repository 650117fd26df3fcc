#include "skin/controls/button.h"

#include "classlib/streaming.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_png.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

TEST(PushButtonGeometry, CaptionAndGlyphPlaces) {
  using A = TImageAlignment;
  struct Case {
    const char* Name;
    TImageAlignment Align;
    bool Image;
    bool Pressed;
    TButtonStyle Style;
    TRect Caption, Glyph;
  } cases[] = {
      // 100 x 40 button, caption 30 x 14, images 32 x 32, content margin 6, no image margins
      {"left", A::iaLeft, true, false, TButtonStyle::bsPushButton, TRect(38, 13, 94, 27), TRect(6, 4, 38, 36)},
      {"right", A::iaRight, true, false, TButtonStyle::bsPushButton, TRect(6, 13, 62, 27), TRect(62, 4, 94, 36)},
      {"top", A::iaTop, true, false, TButtonStyle::bsPushButton, TRect(6, 32, 94, 46), TRect(34, 6, 66, 38)},
      {"bottom", A::iaBottom, true, false, TButtonStyle::bsPushButton, TRect(6, -6, 94, 8), TRect(34, 2, 66, 34)},
      {"centre", A::iaCenter, true, false, TButtonStyle::bsPushButton, TRect(34, 13, 66, 27), TRect(34, 4, 66, 36)},
      {"no image", A::iaLeft, false, false, TButtonStyle::bsPushButton, TRect(34, 13, 66, 27), TRect(0, 0, 0, 0)},
      {"pressed", A::iaLeft, true, true, TButtonStyle::bsPushButton, TRect(39, 14, 95, 28), TRect(7, 5, 39, 37)},
      {"link", A::iaLeft, true, false, TButtonStyle::bsCommandLink, TRect(44, 6, 94, 20), TRect(6, 6, 38, 38)},
  };
  for (const Case& c : cases) {
    TkButtonLayout L;
    L.Width = 100;
    L.Height = 40;
    L.HasImage = c.Image;
    L.Alignment = c.Align;
    L.Pressed = c.Pressed;
    L.Style = c.Style;
    EXPECT_EQ(ButtonCaptionBox(L, TSize{30, 14}), c.Caption) << c.Name;
    EXPECT_EQ(ButtonGlyphRect(L), c.Glyph) << c.Name;
  }
}

TEST(PushButtonGeometry, LookToSectionState) {
  struct Case {
    int Look, States, Want;
  } cases[] = {{0, 3, 0}, {1, 3, 1}, {2, 3, 2}, {3, 3, 1}, {3, 4, 3}, {2, 2, 1}, {3, 1, 0}, {2, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ButtonSkinStateIndex(c.Look, c.States), c.Want) << c.Look << "/" << c.States;
}

class PushButtonTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    ButtonPressPause = [this](int Ms) { Pauses.push_back(Ms); };
  }
  void TearDown() override {
    VisualTest::TearDown();
    ButtonPressPause = [](int) {};
    FadingBlocked = false;
  }
  TkButton* AddButton(TForm* F, int X, int Y, const char* Caption) {
    auto* b = new TkButton(F);
    b->SetParent(F);
    b->SetBounds(X, Y, 90, 28);
    b->SetCaption(Caption);
    return b;
  }
  uint32_t At(TForm* F, TControl* C, int X, int Y) {
    POINT p = ImagePoint(F, C->Left() + X, C->Top() + Y);
    return Pixel(F, p.x, p.y);
  }
  std::vector<int> Pauses;
};

TEST_F(PushButtonTest, ProgramSkinLooksMatchTheSkinsOwnPainting) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(320, 200);
  TkButton* normal = AddButton(f, 10, 10, "Пуск");
  TkButton* def = AddButton(f, 110, 10, "По умолчанию");
  def->SetDefault(true);
  TkButton* off = AddButton(f, 210, 10, "Стоп");
  off->SetEnabled(false);
  TkButton* focus = AddButton(f, 10, 60, "Фокус");
  f->Show();
  Pump();
  focus->SetFocus();
  Pump();
  Shot(f, "button_looks");

  // Away from the caption every pixel is what the skin's own painter gives for the section and
  // state over the form's colour (seen in the corners); the disabled button is blended with it.
  const uint32_t back = At(f, normal, -3, 5);
  EXPECT_EQ(back, Rgb(ColorToRGB(f->Color())));
  struct Case {
    TkButton* B;
    int State;
    bool Same;
  } cases[] = {{normal, 0, true}, {def, 1, true}, {focus, 1, true}, {off, 0, false}};
  for (const Case& c : cases) {
    TkBitmap32 ref = buttonstest::SkinShot("BUTTON", c.State, 90, 28, back);
    ASSERT_FALSE(ref.Empty());
    int differ = 0;
    for (int y : {0, 1, 2, 4, 24, 26, 27})
      for (int x = 0; x < 90; ++x) {
        const bool d = At(f, c.B, x, y) != (ref.At(x, y) & 0xFFFFFF);
        differ += d;
      }
    if (c.Same)
      EXPECT_EQ(differ, 0) << c.B->Caption();
    else
      EXPECT_GT(differ, 300) << c.B->Caption();
  }
}

TEST_F(PushButtonTest, MouseMakesItHotAndPressedAndClicks) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(200, 100);
  TkButton* b = AddButton(f, 20, 20, "Пуск");
  b->SetTabStop(false);  // not focused: focus alone makes it hot
  int clicks = 0, enters = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->OnMouseEnter = [&](TObject*) { ++enters; };
  f->Show();
  Pump();
  EXPECT_EQ(b->ButtonState(), 0) << b->Focused() << b->SkinData()->HasFocus << b->SkinData()->IsMouseOver;
  POINT p = VisualTest::At(b, 30, 14);
  InjectMouseMove(p);
  Pump();
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(b->ButtonState(), 1);
  Shot(f, "button_hot");
  InjectMouseButton(p, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(b->ButtonState(), 2);
  Shot(f, "button_pressed");
  const uint32_t pressedFace = At(f, b, 8, 5);
  InjectMouseButton(p, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->ButtonState(), 1);
  EXPECT_NE(At(f, b, 8, 5), pressedFace);
  InjectMouseMove(VisualTest::At(b, 100, 40));
  Pump();
  EXPECT_FALSE(b->SkinData()->IsMouseOver);
  EXPECT_EQ(b->ButtonState(), 1);  // the click gave it the focus
  b->SetTabStop(true);
  TkButton* other = AddButton(f, 20, 60, "Другая");
  other->SetFocus();
  Pump();
  EXPECT_EQ(b->ButtonState(), 0);
}

// A skin whose button section fades in five steps between a white and a black face.
const char* kFadeSkin =
    "[GLOBALINFO]\nCOLOR=12632256\n"
    "[BUTTON]\nSTATES=3\nCOLOR=16777215\nHOTCOLOR=0\nFONTCOLOR=0\nHOTFONTCOLOR=16777215\n"
    "FADINGENABLED=1\nFADINGITERATIONS=5\n";

TEST_F(PushButtonTest, MouseEnterFadesInTenMillisecondSteps) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadTextSkin(m, kFadeSkin), "");
  TForm* f = NewForm(200, 100);
  TkButton* b = AddButton(f, 20, 20, "");
  b->SetTabStop(false);
  f->Show();
  Pump();
  EXPECT_EQ(At(f, b, 45, 14), 0xFFFFFFu);
  const int before = FadeTimerCount;
  InjectMouseMove(VisualTest::At(b, 45, 14));
  Pump();
  ASSERT_TRUE(b->FadeTimer());
  EXPECT_EQ(FadeTimerCount, before + 1);
  // The first step comes with the first tick (real time may already have brought it).
  EXPECT_TRUE(At(f, b, 45, 14) == 0xFFFFFFu || At(f, b, 45, 14) == 0xCBCBCBu);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 5; ++i) {
    AdvanceMessageClock(10);
    Pump();
    seen.push_back(At(f, b, 45, 14) & 0xFF);
  }
  // c = (w * (old - new) + 256 * new) >> 8 with old white and new black: w * 255 >> 8 for the
  // weights 204, 153, 102, 51, 0. The message clock moves on with real time as well, so a slow
  // run may see two ticks in one step: every frame shown is one of the steps, in order.
  const std::vector<uint32_t> steps{203, 152, 101, 50, 0};
  size_t at = 0;
  for (uint32_t v : seen) {
    while (at < steps.size() && steps[at] != v) ++at;
    EXPECT_LT(at, steps.size()) << "frame " << v << " is no step of the fade";
  }
  EXPECT_EQ(seen.back(), 0u);
  EXPECT_GE(seen.size(), 2u);

  AdvanceMessageClock(10);
  Pump();
  EXPECT_FALSE(b->FadeTimer());
  EXPECT_EQ(FadeTimerCount, before);
  EXPECT_EQ(At(f, b, 45, 14), 0u);

  // While fading is blocked the steps paint nothing.
  FadingBlocked = true;
  InjectMouseMove(VisualTest::At(b, 100, 40));
  Pump();
  AdvanceMessageClock(30);
  Pump();
  EXPECT_FALSE(b->FadeTimer());  // no fade starts: the look changes at once
  EXPECT_EQ(At(f, b, 45, 14), 0xFFFFFFu);
}

TEST_F(PushButtonTest, QuickClickStillShowsThePressedLook) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadTextSkin(m, kFadeSkin), "");
  TForm* f = NewForm(200, 100);
  TkButton* b = AddButton(f, 20, 20, "");
  b->SetTabStop(false);
  f->Show();
  Pump();
  POINT p = VisualTest::At(b, 45, 14);
  InjectMouseMove(p);
  Pump();
  AdvanceMessageClock(100);
  Pump();
  // the release comes before the fade's next step, however slowly the machine runs the test
  HoldMessageClock(true);
  InjectMouseButton(p, TInputButton::Left, true);
  Pump();
  EXPECT_TRUE(b->FadeTimer());  // the fade into the pressed look runs
  InjectMouseButton(p, TInputButton::Left, false);
  Pump();
  HoldMessageClock(false);
  EXPECT_EQ(Pauses, std::vector<int>{30});
}

TEST_F(PushButtonTest, WithoutSkinItDrawsAClassicButton) {
  TForm* f = NewForm(200, 100);
  TkButton* b = AddButton(f, 20, 20, "Пуск");
  f->Show();
  Pump();
  Shot(f, "button_unskinned");
  EXPECT_EQ(At(f, b, 45, 3), Rgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_NE(At(f, b, 0, 0), Rgb(GetSysColor(COLOR_BTNFACE)));  // the frame
}

TEST_F(PushButtonTest, PropertiesTravelThroughLayouts) {
  TForm* f = NewForm();
  f->SetName("ButtonForm");
  TkButton* b = AddButton(f, 10, 10, "Ок");
  b->SetName("Button1");
  b->SkinData()->SetSkinSection("button_huge");
  b->SetContentMargin(3);
  b->SetImageAlignment(TImageAlignment::iaTop);
  b->ImageMargins()->SetLeft(2);
  b->SetDisabledKind(TkDisabledKind{TkDisabledKindItem::dkGrayed});
  b->AnimatEvents = TkcAnimatEvents{aeMouseEnter};
  b->SetWordWrap(false);
  const std::string text = WriteComponentText(f);
  TForm* g = NewForm();
  TLayoutBindings none;
  ReadComponentText(g, text, none);
  auto* c = dynamic_cast<TkButton*>(g->FindComponent("Button1"));
  ASSERT_TRUE(c) << text;
  EXPECT_EQ(c->SkinData()->SkinSection(), "BUTTON_HUGE");
  EXPECT_EQ(c->ContentMargin(), 3);
  EXPECT_EQ(c->ImageAlignment(), TImageAlignment::iaTop);
  EXPECT_EQ(c->ImageMargins()->Left(), 2);
  EXPECT_EQ(c->DisabledKind(), (TkDisabledKind{TkDisabledKindItem::dkGrayed}));
  EXPECT_EQ(c->AnimatEvents, (TkcAnimatEvents{aeMouseEnter}));
  EXPECT_FALSE(c->WordWrap());
  EXPECT_EQ(c->Caption(), "Ок");
}

}  // namespace

namespace {

class BitBtnTest : public VisualTest {};

TEST_F(BitBtnTest, GlyphBesideTheCaptionInEveryLook) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(260, 120);
  auto* b = new TkBitBtn(f);
  b->SetParent(f);
  b->SetBounds(10, 10, 120, 30);
  b->SetCaption("Выбрать");
  b->SetTabStop(false);
  // Two 16 x 16 frames: red (normal), green (the others); the bottom-left pixel is the
  // transparent colour of a colour strip.
  TBitmap glyph(32, 16, pf24bit);
  glyph.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
  glyph.Canvas()->Brush()->SetColor(TColor(0x00FF00));
  glyph.Canvas()->FillRect(TRect(16, 0, 32, 16));
  SetPixel(glyph.Canvas()->Handle(), 0, 15, 0xFF00FF);
  SetPixel(glyph.Canvas()->Handle(), 16, 15, 0xFF00FF);
  b->SetGlyph(&glyph);
  b->SetNumGlyphs(2);
  f->Show();
  Pump();
  Shot(f, "bitbtn");
  const TRect g = b->GlyphRect();
  EXPECT_EQ(g.Width(), 16);
  EXPECT_EQ(g.Height(), 16);
  EXPECT_LT(g.Right, b->CaptionBox().Left + 1);  // glyph left of the caption
  POINT p = ImagePoint(f, b->Left() + g.Left + 4, b->Top() + g.Top + 4);
  EXPECT_EQ(Pixel(f, p.x, p.y), 0xFF0000u);
  InjectMouseMove(VisualTest::At(b, 60, 15));
  Pump();
  EXPECT_EQ(b->ButtonState(), 1);
  EXPECT_EQ(Pixel(f, p.x, p.y), 0x00FF00u);  // the hot look takes the second frame
}

}  // namespace

// The speed-button handler: a window-less button painted from the skin into its parent's device
// context through the control's WindowProc; glyph and caption layout, the hot, pressed and
// disabled looks, and giving the control back when the skin goes, also under a later hook.
#include <algorithm>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/button_wnd.h"
#include "skin/forms/speed_button_handler.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

constexpr uint32_t SpeedFace = 0x008080;  // SPEEDBUTTON's COLOR 8421376 as a pixel
constexpr uint32_t SpeedHot = 0x808000;   // its HOTCOLOR 32896

class SpeedButtonHandler : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() +
                                           "[SPEEDBUTTON]\nSTATES=3\nCOLOR=8421376\nHOTCOLOR=32896\nFONTCOLOR=0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
    Form = NewForm(320, 200);
    Form->SetColor(TColor(0xFFFFFF));
    Btn = new TSpeedButton(Form);
    Btn->SetParent(Form);
    Btn->SetBounds(20, 20, 100, 40);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Handler.reset();
    Data.reset();
    FormsTest::TearDown();
  }
  void Attach() {
    Data = std::make_unique<TkCommonData>(Btn);
    Data->HostControl = Btn;
    Data->HostObject = Btn;
    Data->OwnManager = M;
    Handler = std::make_unique<TkcSpeedButtonHandler>(Btn, Data.get(), M, "SPEEDBUTTON", true);
    Repaint();
  }
  void Repaint() {
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
  }
  uint32_t At(int X, int Y) { return orvalin_test::ClientPixel(Form->Handle(), Btn->Left() + X, Btn->Top() + Y); }
  LRESULT Suite(uint16_t Sub, TkSkinManager* From) {
    return Btn->Perform(SuiteMessage, SuiteWParam(Sub), reinterpret_cast<LPARAM>(From));
  }
  TForm* Form = nullptr;
  TSpeedButton* Btn = nullptr;
  std::unique_ptr<TkCommonData> Data;
  std::unique_ptr<TkcSpeedButtonHandler> Handler;
};

TEST_F(SpeedButtonHandler, CaptionAndGlyphLayout) {
  Btn->SetCaption("Пуск");
  Btn->SetGroupIndex(1);
  Btn->SetAllowAllUp(true);
  Attach();
  const TSize t = Handler->CaptionSize();
  ASSERT_GT(t.cx, 0);
  auto press = [&](bool Down) { Btn->SetDown(Down); };

  // No glyph, Margin -1: centred, and the pressed caption moves by (1, 1).
  const TRect up = Handler->CaptionBounds();
  EXPECT_EQ(up.Left, (100 - t.cx) / 2);
  EXPECT_EQ(up.Top, (40 - t.cy) / 2);
  press(true);
  EXPECT_EQ(Handler->ButtonState(), 2);
  const TRect down = Handler->CaptionBounds();
  EXPECT_EQ(down.Left, up.Left + 1);
  EXPECT_EQ(down.Top, up.Top + 1);
  press(false);

  // No glyph, glyph-left layout, Margin 4: the left edge stays at 4; only the top moves.
  Btn->SetMargin(4);
  EXPECT_EQ(Handler->CaptionBounds().Left, 4);
  press(true);
  EXPECT_EQ(Handler->CaptionBounds().Left, 4);
  EXPECT_EQ(Handler->CaptionBounds().Top, up.Top + 1);
  press(false);

  // A glyph without a caption, Margin -1: Spacing does not count, the glyph alone is centred.
  TBitmap g(16, 12, TPixelFormat::pf24bit);
  Btn->SetGlyph(&g);
  Btn->SetCaption("");
  Btn->SetMargin(-1);
  Btn->SetSpacing(10);
  EXPECT_EQ(Handler->GlyphRect(), TRect(42, 14, 58, 26));
  // With a caption the glyph goes left of it, Spacing between.
  Btn->SetCaption("Пуск");
  const TRect gr = Handler->GlyphRect(), cr = Handler->CaptionBounds();
  EXPECT_EQ(cr.Left, gr.Right + 10);
  EXPECT_EQ(gr.Left, (100 - 16 - 10 - t.cx) / 2);
}

TEST_F(SpeedButtonHandler, LongCaptionWrapsAt255Pixels) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "слово ";
  Btn->SetCaption(text);
  Attach();
  const TSize s = Handler->CaptionSize();
  EXPECT_LE(s.cx, 255);
  EXPECT_GE(s.cy, 2 * MeasureTextRect(TextFontOfControl(Btn), "W", 1000, 0).cy) << "several lines";
}

TEST_F(SpeedButtonHandler, PaintsFaceHotPressedAndDisabled) {
  Btn->SetGroupIndex(1);
  Btn->SetAllowAllUp(true);
  Btn->SetCaption("Пуск");
  TBitmap glyph(16, 16, TPixelFormat::pf24bit);
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
  glyph.Canvas()->SetPixels(0, 15, clFuchsia);
  Btn->SetGlyph(&glyph);
  Attach();
  EXPECT_EQ(At(3, 3), SpeedFace) << "painted into the parent from the skin";
  const TRect g = Handler->GlyphRect();
  EXPECT_EQ(At(g.Left + 4, g.Top + 4), 0xFF0000u) << "the glyph";
  formstest::ShotWindow(Form->Handle(), "speed_button");
  Btn->Perform(0xB013, 0, 0);  // the mouse comes in
  Pump();
  EXPECT_TRUE(Data->IsMouseOver);
  EXPECT_EQ(At(3, 3), SpeedHot);
  Btn->Perform(0xB014, 0, 0);
  Pump();
  EXPECT_EQ(At(3, 3), SpeedFace);
  Btn->SetDown(true);
  Pump();
  EXPECT_NE(At(3, 3), SpeedFace) << "state 2";
  Btn->SetDown(false);
  Btn->SetEnabled(false);
  Repaint();
  // Blended toward the plain white form behind it: every channel between the face and white.
  const uint32_t d = At(3, 3);
  for (int s : {0, 8, 16}) {
    const uint32_t got = (d >> s) & 0xFF, face = (SpeedFace >> s) & 0xFF;
    EXPECT_GT(got, face) << "channel " << s;
    EXPECT_LT(got, 0xFFu) << "channel " << s;
  }
  formstest::ShotWindow(Form->Handle(), "speed_button_disabled");
}

TEST_F(SpeedButtonHandler, SkinUnloadGivesTheControlBack) {
  Attach();
  EXPECT_EQ(Suite(scIsSkinned, M), 1);
  TkSkinManager other;
  Suite(scSkinUnloaded, &other);
  EXPECT_FALSE(Handler->Released) << "another manager's unload is passed on";
  Suite(scSkinUnloaded, M);
  EXPECT_TRUE(Handler->Released);
  EXPECT_EQ(Suite(scIsSkinned, M), 0) << "the button answers for itself again";
  Repaint();
  EXPECT_NE(At(3, 3), SpeedFace) << "and paints itself";
  Handler.reset();  // restores nothing twice
  EXPECT_EQ(Suite(scIsSkinned, M), 0);
}

// A hook installed after the handler stays in place when the handler goes, and messages still
// reach the button through it.
TEST_F(SpeedButtonHandler, LaterHookSurvivesTheHandler) {
  Attach();
  int heard = 0;
  TWndMethod below = Btn->WindowProc;
  Btn->WindowProc = [&heard, below](TMessage& M) {
    ++heard;
    below(M);
  };
  EXPECT_EQ(Suite(scIsSkinned, M), 1) << "through the later hook to the handler";
  Handler.reset();
  const int before = heard;
  EXPECT_EQ(Suite(scIsSkinned, M), 0) << "the handler's place passes straight on";
  EXPECT_GT(heard, before);
  Repaint();
  EXPECT_NE(At(3, 3), SpeedFace);
}

// A button freed before its handler: the handler lets it go instead of touching freed memory.
TEST_F(SpeedButtonHandler, ButtonFreedFirst) {
  Attach();
  delete Btn;
  Btn = nullptr;
  EXPECT_EQ(Handler->Ctrl, nullptr);
  Handler.reset();
  Repaint();
}

}  // namespace

// The colour form, shown without its dialog: editors, field, bar, palettes and screen picking.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "dialog_steps.h"
#include "skin/controls/button.h"
#include "skin/controls/color_dialog.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/edit.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/panel.h"
#include "platform/user/display_backend.h"
#include "skin/controls/speed_button.h"

using namespace skin;

namespace {

class ColorFormTest : public ctltest::SkinControlTest {
protected:
  // Opens the form without running it as a dialog, so the test goes on while it is visible. The
  // form is entered in Forms before anything else is done with it, so the fixture knows of it even
  // if a later step fails.
  TkColorDialogForm* OpenForm() {
    auto* f = new TkColorDialogForm(Application);
    Forms.push_back(f);
    f->ApplyCaptions();
    f->Show();
    Pump();
    return f;
  }
  // Puts all eight editors in one string as "R G B | H S V | decimal | hex", so one comparison
  // shows whether any editor fell out of step.
  static std::string Editors(TkColorDialogForm* F) {
    return F->kREdit->Text() + " " + F->kGEdit->Text() + " " + F->kBEdit->Text() + " | " + F->kHEdit->Text() + " " +
           F->kSEdit->Text() + " " + F->kVEdit->Text() + " | " + F->kEditDecimal->Text() + " | " + F->kEditHex->Text();
  }
};

TEST(ColorFormMaths, BrightnessBarRunsFromWhiteThroughTheColourToBlack) {
  struct Case {
    // Row 0 is white, row 128 of 260 is the base colour itself and row 259 is black. Rows outside
    // the bar, such as -1 and 260, give white.
    TColor Base;
    int Height, Row;
    TColor Want;
  } cases[] = {
      {clRed, 260, 0, 0xFFFFFF},   {clRed, 260, 128, clRed},       {clRed, 260, 259, 0},
      {clRed, 260, 260, 0xFFFFFF}, {clRed, 260, -1, 0xFFFFFF},     {clAqua, 260, 128, clAqua},
      {clAqua, 260, 0, 0xFFFFFF},  {TColor(0xFF8000), 260, 259, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GradientColorAt(c.Base, c.Height, c.Row), c.Want) << std::hex << c.Base << std::dec << " row " << c.Row;
  // a middle channel lands within one of the colour at the middle row
  const TColor mid = GradientColorAt(TColor(0xFF8000), 260, 128);
  // A TColor holds blue, green and red from the high byte to the low one. Here blue must be
  // exactly FF and red exactly 0; only green, the middle channel, may be rounded.
  EXPECT_EQ(mid & 0xFF00FF, 0xFF0000u);
  EXPECT_NEAR(int((mid >> 8) & 0xFF), 0x80, 1);
  // the bar is monotone in every channel above and below the middle
  const std::vector<TColor> rows = BrightnessBarRows(TColor(0x40C0FF), 260);
  // Each row is compared with the one above it, channel by channel, so no channel may grow on the
  // way down to black.
  for (size_t y = 1; y < rows.size(); ++y)
    for (int s : {0, 8, 16}) ASSERT_LE((rows[y] >> s) & 0xFF, (rows[y - 1] >> s) & 0xFF) << y;
  EXPECT_EQ(GradientRowOfColor(clRed, 260, clRed), 128);
  EXPECT_EQ(GradientRowOfColor(clRed, 260, 0xFFFFFF), 0);
  // a darker shade that the bar's rounding misses still finds its row in the lower half
  TColor base = 0;
  THsvColor hsv;
  ColorToHsvRecord(TColor(0xC08030), hsv);
  // The base is the same hue and saturation at full brightness. The brightest channel of 0xC08030
  // is C0, or 192 of 255, about 0.75. The lower part has 131 rows from the base to black, so the
  // match lies near 128 + 0.25 * 131, about row 160.
  base = ColorFromHsv(hsv.H, hsv.S, 1);
  const int row = GradientRowOfColor(base, 260, TColor(0xC08030));
  EXPECT_GT(row, 150);
  EXPECT_LT(row, 175);
  for (int s : {0, 8, 16})
    EXPECT_NEAR(int((GradientColorAt(base, 260, row) >> s) & 0xFF), int((0xC08030 >> s) & 0xFF), 3) << s;
  EXPECT_TRUE(BrightnessBarRows(clRed, 0).empty());
}

TEST(ColorFormMaths, HexAndDecimalTextsOfAColour) {
  struct Case {
    // Hex text is written red first while TColor keeps red in the low byte, so "102030" becomes
    // 0x302010. Leading blanks and a remark after a blank are accepted. A wrong digit, an empty
    // text or a seventh digit gives 0.
    std::string Hex;
    TColor Color;
  } cases[] = {
      {"FF0000", clRed}, {"0000FF", clBlue}, {"102030 comment", TColor(0x302010)}, {"  00ff00", clLime},
      {"GG0000", 0},     {"", 0},            {"1234567", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorFromHexText(c.Hex), c.Color) << c.Hex;
  EXPECT_EQ(ColorToHexText(TColor(0x302010)), "102030");
  EXPECT_EQ(ColorFromDecimalText(" 255 "), clRed);
  // The largest colour is 0xFFFFFF, or 16777215, so 16777216 is one too many. Bad text gives 0,
  // which cannot be told apart from black.
  for (const char* bad : {"-1", "16777216", "12x", ""}) EXPECT_EQ(ColorFromDecimalText(bad), 0) << bad;
}

TEST_F(ColorFormTest, EachEditorShowsTheColourInTheOthers) {
  TkColorDialogForm* f = OpenForm();
  struct Case {
    std::function<void()> Type;
    TColor Want;
    // The cases run on one form in turn, each starting from the colour the last one left. That is
    // why the RGB and HSV cases set all three of their editors.
    std::string Editors;
  } cases[] = {
      {[&] { f->kEditHex->SetText("FF0000"); }, clRed, "255 0 0 | 0 100 100 | 255 | FF0000"},
      {[&] { f->kEditDecimal->SetText("65280"); }, clLime, "0 255 0 | 120 100 100 | 65280 | 00FF00"},
      {[&] { f->kREdit->SetText("0"); f->kGEdit->SetText("0"); f->kBEdit->SetText("128"); }, TColor(0x800000),
       "0 0 128 | 240 100 50 | 8388608 | 000080"},
      {[&] { f->kHEdit->SetText("0"); f->kSEdit->SetText("0"); f->kVEdit->SetText("100"); }, clWhite,
       "255 255 255 | 0 0 100 | 16777215 | FFFFFF"},
      // text that is no colour shows black rather than failing
      {[&] { f->kEditDecimal->SetText("зелёный"); }, clBlack, "0 0 0 | 0 0 0 | зелёный | 000000"},
  };
  for (const Case& c : cases) {
    // Setting the text is enough to update the others; no key press or loss of focus is needed.
    // The editor typed into keeps its own text, as the last case shows with a word that is no
    // number.
    c.Type();
    Pump();
    EXPECT_EQ(f->SelectedColor(), c.Want) << c.Editors;
    EXPECT_EQ(Editors(f), c.Editors);
  }
}

TEST_F(ColorFormTest, HexEditorTakesOnlyHexDigitsAndClipboardKeys) {
  TkColorDialogForm* f = OpenForm();
  f->kEditHex->SetFocus();
  // 0x0436 is a Cyrillic letter, 22 is what Ctrl+V sends and 3 is what Ctrl+C sends.
  for (char32_t k : {char32_t('G'), char32_t('z'), char32_t(' '), char32_t(0x0436), char32_t('a'), char32_t('9'),
                     char32_t(22), char32_t(3)}) {
    char32_t key = k;
    // The handler takes the key by reference and sets it to 0 to swallow it, so the local copy
    // shows the verdict.
    f->kEditHex->OnKeyPress(f->kEditHex, key);
    const bool kept = k == 'a' || k == '9' || k == 22 || k == 3;
    EXPECT_EQ(key, kept ? k : 0) << unsigned(k);
  }
}

TEST_F(ColorFormTest, FieldAndBarPickHueSaturationAndBrightness) {
  TkColorDialogForm* f = OpenForm();
  f->FieldPick(0, 0, true);  // hue 0, full saturation
  f->ColorPanel->OnMouseUp(f->ColorPanel, mbLeft, {}, 0, 0);
  EXPECT_EQ(f->BaseColor(), clRed);
  const int h = f->GradPanel->Height();
  struct Case {
    int Row;
    // The middle row is counted as (h - 1) / 2 - 1, which for a height of 260 is 129 - 1 = 128. A
    // row below the bar is held at its bottom and gives black, unlike GradientColorAt, which gives
    // white there.
    TColor Want;
  } cases[] = {{0, clWhite}, {h - 1, clBlack}, {(h - 1) / 2 - 1, clRed}, {h + 40, clBlack}};
  for (const Case& c : cases) {
    f->BarPick(c.Row, true);
    // Each pick is ended by its release, as a real mouse drag would be, before the next one
    // begins.
    f->BarRelease();
    EXPECT_EQ(f->SelectedColor(), c.Want) << c.Row;
    EXPECT_EQ(f->kEditHex->Text(), ColorToHexText(c.Want)) << c.Row;
  }
  // the bar keeps its row while the field changes the hue: the middle row of cyan is cyan
  f->BarPick((h - 1) / 2 - 1, true);
  f->BarRelease();
  // The hue runs across the width of the field, so the middle column is 180 degrees, and row 0 is
  // full saturation.
  f->FieldPick(f->ColorPanel->Width() / 2, 0, true);
  f->ColorPanel->OnMouseUp(f->ColorPanel, mbLeft, {}, 0, 0);
  EXPECT_EQ(f->kHEdit->Text(), "180");
  EXPECT_EQ(f->SelectedColor(), clAqua);
}

TEST_F(ColorFormTest, AddButtonFillsFreeSlotsThenKeepsTheLastAndPaletteRules) {
  TkColorDialogForm* f = OpenForm();
  f->kEditHex->SetText("102030");
  for (int i = 0; i < 3; ++i) f->kBitBtn3->Click();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f->AddPal->Colors()->Strings(i), "102030") << i;
  // A free slot holds "FFFFFF", so this shows that the three clicks filled three slots and no
  // more.
  EXPECT_EQ(f->AddPal->Colors()->Strings(3), "FFFFFF");
  EXPECT_EQ(f->NextCustomIndex(), 3);
  // With the 3 before, this makes 23 clicks for 16 slots. The index stops at 15, so later colours
  // overwrite the last slot and leave slot 14 alone.
  for (int i = 0; i < 20; ++i) f->kBitBtn3->Click();
  EXPECT_EQ(f->NextCustomIndex(), 15) << "the last slot stays the next one";
  f->kEditHex->SetText("405060");
  f->kBitBtn3->Click();
  EXPECT_EQ(f->AddPal->Colors()->Strings(15), "405060");
  EXPECT_EQ(f->AddPal->Colors()->Strings(14), "102030");

  // an empty slot chooses nothing; a filled one shows its colour; the main palette's colour too
  TkColorDialogForm* g = OpenForm();
  g->kEditHex->SetText("0000FF");
  // Slot 4 is still empty on this second form, though the first one has filled all of its own: the
  // two do not share their colours. The blue typed before stays selected.
  g->AddPal->SetItemIndex(4);
  EXPECT_EQ(g->SelectedColor(), clBlue);
  g->AddPal->SetItemIndex(-1);
  g->kEditHex->SetText("ABCDEF");
  g->kBitBtn3->Click();
  // Black is set in between so that choosing slot 0 has a visible effect.
  g->kEditHex->SetText("000000");
  g->AddPal->SetItemIndex(0);
  EXPECT_EQ(g->SelectedColor(), TColor(0xEFCDAB));
  g->MainPal->SetItemIndex(28);  // "FF0000"
  EXPECT_EQ(g->SelectedColor(), clRed);
  // Choosing in the main palette clears the choice in the other one, so at most one palette shows
  // a chosen colour.
  EXPECT_EQ(g->AddPal->ItemIndex(), -1);
}

TEST_F(ColorFormTest, FullFormButtonWidensToTheConstraint) {
  TkColorDialogForm* f = OpenForm();
  // The form is first made narrow, as the button has work to do only when there is width to gain.
  f->SetWidth(235);
  EXPECT_EQ(f->Width(), 235);
  f->kBitBtn4->Click();
  EXPECT_EQ(f->Width(), 541);
  EXPECT_FALSE(f->kBitBtn4->Enabled());
  // Asking for more than 541 still gives 541, so the limit holds for direct resizing as well as
  // for the button.
  f->SetWidth(545);
  EXPECT_EQ(f->Width(), 541);
  f->kEditHex->SetText("3080C0");
  Pump();
  Shot(f, "color_dialog_form");
  ApplySkin();
  Pump();
  Shot(f, "color_dialog_form_skinned");
}

TEST_F(ColorFormTest, ScreenPickingTakesTheClickedColourAndEscapeChangesNothing) {
  TkColorDialogForm* f = OpenForm();
  f->kEditHex->SetText("123456");
  Pump();
  const TPoint red = f->ColorPanel->ClientToScreen(TPoint(1, 1));
  // Pixel (1, 1) of the image is the one shown at the screen point taken above, so it is the
  // colour the picker should find there.
  const TColor fieldColor = f->HueSatImage()->Canvas()->Pixels(1, 1);
  // The picker form does not exist until the button is clicked, hence the null test before its
  // handle is compared.
  auto isPicker = [f](HWND W) { return f->PickerForm() && f->PickerForm()->Handle() == W; };
  {
    // The steps must be in place before the click, because they run while the picker is open and
    // Click returns only once it has closed.
    ctltest::DialogSteps steps(isPicker, {[](HWND) {
                                 InjectKey(VK_ESCAPE, true);
                                 InjectKey(VK_ESCAPE, false);
                               }});
    f->kSpeedButton1->Click();
    EXPECT_TRUE(steps.AllRan());
  }
  EXPECT_EQ(f->SelectedColor(), TColor(0x563412));
  TColor previewed = 0;
  {
    ctltest::DialogSteps steps(isPicker, {[&](HWND) {
                                            // Moving and reading are separate steps, so the move
                                            // has been handled and the preview repainted by the
                                            // time its colour is read.
                                            InjectMouseMove(POINT{red.X, red.Y});
                                          },
                                          [&](HWND) {
                                            previewed = f->PreviewSwatch()->Color();
                                            InjectMouseButton(POINT{red.X, red.Y}, TInputButton::Left, true);
                                            InjectMouseButton(POINT{red.X, red.Y}, TInputButton::Left, false);
                                          }});
    f->kSpeedButton1->Click();
    EXPECT_TRUE(steps.AllRan());
  }
  EXPECT_EQ(previewed, fieldColor);
  EXPECT_EQ(f->SelectedColor(), fieldColor);
  // The form lets go of its picker after use, so each click on the button starts with a new one.
  EXPECT_EQ(f->PickerForm(), nullptr);
}

}  // namespace

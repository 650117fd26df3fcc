// Button and check-box adapters in a system dialog: the button state from default style, the
// check glyph by state and side, the disabled look, the owner-drawn button left alone, and the
// native look back after detaching.
#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/button_wnd.h"
#include "skin/forms/dialog_hook.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// The check glyphs: three 13 x 13 frames each, checked in red at the top, unchecked in green
// below, greyed in blue at the bottom.
std::string ButtonTestMaster() {
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int x = 0; x < 39; ++x)
    for (int y = 0; y < 13; ++y) {
      px.emplace_back(x, y, 0xFF0000);
      px.emplace_back(x, y + 15, 0x00FF00);
      px.emplace_back(x, y + 30, 0x0000FF);
    }
  return skintest::MakeBmp(40, 45, 0x808080, px);
}

class ButtonAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(
                  *M,
                  "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                  "BOXCHECKED=@0000@0000@0039@0013@3@0\nBOXUNCHECKED=@0000@0015@0039@0028@3@0\n"
                  "BOXGRAYED=@0000@0030@0039@0043@3@0\n"
                  "[DIALOG]\nCOLOR=12632256\n[EDIT]\nCOLOR=16777215\n"
                  "[BUTTON]\nSTATES=3\nCOLOR=8421376\nHOTCOLOR=32896\nFONTCOLOR=0\n"
                  "[CHECKBOX]\nSTATES=1\nCOLOR=12632256\nFONTCOLOR=0\n",
                  {{"M.BMP", ButtonTestMaster()}}),
              "");
    InstallFormSkinningServices();
  }
  void TearDown() override {
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    SetDialogAdapterFactory(TkcDialogAdapterKind::Button, nullptr);
    SetDialogAdapterFactory(TkcDialogAdapterKind::CheckBox, nullptr);
    SkinServices() = TkSkinServices();
  }
  uint32_t At(HWND Child, int X, int Y) { return orvalin_test::WindowPartPixel(Child, X, Y); }
  HWND MakeDialog(const std::vector<std::tuple<const char*, DWORD>>& Buttons) {
    TDialogTemplate t;
    t.Caption = "Кнопки";
    t.Style |= WS_VISIBLE;
    t.Add("Edit", "", 9, WS_BORDER | WS_TABSTOP, 10, 10, 100, 22);  // takes the focus
    int id = 10, y = 40;
    for (const auto& [text, style] : Buttons) {
      t.Add("BUTTON", text, id++, style, 10, y, 120, 24);
      y += 30;
    }
    Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    SetFocus(GetDlgItem(Dialog, 9));
    Pump();
    return Dialog;
  }
  HWND Dialog = nullptr;
};

TEST_F(ButtonAdapters, PushButtonsPaintTheirStateFromTheSkin) {
  MakeDialog({{"Обычная", BS_PUSHBUTTON}, {"По умолчанию", BS_DEFPUSHBUTTON}, {"Нет", BS_PUSHBUTTON | WS_DISABLED}});
  HWND plain = GetDlgItem(Dialog, 10), def = GetDlgItem(Dialog, 11), off = GetDlgItem(Dialog, 12);
  ASSERT_NE(dynamic_cast<TkcBtnWnd*>(GetWindowAdapter(plain)), nullptr);
  ASSERT_NE(dynamic_cast<TkcBtnWnd*>(GetWindowAdapter(def)), nullptr);
  EXPECT_EQ(At(plain, 3, 3), 0x008080u) << "state 0: COLOR";
  EXPECT_EQ(At(def, 3, 3), 0x808000u) << "a default button: state 1, HOTCOLOR";
  // Disabled: tinted toward the dialog's grey, neither the skin's colour nor the grey.
  const uint32_t d = At(off, 3, 3);
  EXPECT_NE(d, 0x008080u);
  EXPECT_NE(d, 0xC0C0C0u);
  // Pressed: state 2 (no PRESSEDCOLOR here, so not the normal colour).
  SendMessageA(plain, BM_SETSTATE, TRUE, 0);
  Pump();
  EXPECT_EQ(static_cast<TkcBtnWnd*>(GetWindowAdapter(plain))->ButtonState(), 2);
  SendMessageA(plain, BM_SETSTATE, FALSE, 0);
  formstest::ShotWindow(Dialog, "dialog_buttons");
  // Without the skin the window paints itself again.
  M->SetActive(false);
  Pump();
  EXPECT_EQ(GetWindowAdapter(plain), nullptr);
  InvalidateRect(plain, nullptr, TRUE);
  Pump();
  EXPECT_NE(At(plain, 3, 3), 0x008080u);
}

TEST_F(ButtonAdapters, CheckGlyphFollowsStateAndSide) {
  MakeDialog({{"Флажок", BS_AUTOCHECKBOX}, {"Слева", BS_AUTOCHECKBOX | BS_LEFTTEXT}, {"Три", BS_AUTO3STATE},
              {"Выбор", BS_AUTORADIOBUTTON}});
  HWND box = GetDlgItem(Dialog, 10), left = GetDlgItem(Dialog, 11), three = GetDlgItem(Dialog, 12),
       radio = GetDlgItem(Dialog, 13);
  ASSERT_NE(dynamic_cast<TkcCheckBoxWnd*>(GetWindowAdapter(box)), nullptr);
  SendMessageA(left, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  Pump();
  struct {
    HWND W;
    int X;
    uint32_t Colour;
    const char* What;
  } cases[] = {{box, 6, 0x00FF00, "unchecked glyph at the left"},
               {left, 120 - 7, 0xFF0000, "checked glyph at the right edge with the text on the left"},
               {three, 6, 0x0000FF, "indeterminate: the greyed glyph"},
               {radio, 6, 0xC0C0C0, "a radio button without radio glyphs draws none"}};
  for (const auto& c : cases) EXPECT_EQ(At(c.W, c.X, 12), c.Colour) << c.What;
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  Pump();
  EXPECT_EQ(At(box, 6, 12), 0xFF0000u) << "checked";
  formstest::ShotWindow(Dialog, "dialog_check_boxes");
}

TEST_F(ButtonAdapters, OwnerDrawnButtonIsNeverPainted) {
  MakeDialog({{"", BS_OWNERDRAW}});
  HWND b = GetDlgItem(Dialog, 10);
  auto* a = dynamic_cast<TkcCheckBoxWnd*>(GetWindowAdapter(b));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->OwnerDrawn);
  InvalidateRect(b, nullptr, TRUE);
  Pump();
  EXPECT_EQ(At(b, 5, 12), 0xC0C0C0u) << "only the parent's background";
}

}  // namespace

namespace {

// A multi-line caption taller than the check box starts at the top (moved up a pixel) instead of
// being centred off both edges; a single line stays centred.
TEST_F(ButtonAdapters, TallMultiLineCheckBoxCaptionStartsAtTheTop) {
  MakeDialog({{"Очень длинная подпись флажка, которая не помещается в одну строку", BS_AUTOCHECKBOX | BS_MULTILINE},
              {"Коротко", BS_AUTOCHECKBOX}});
  HWND multi = GetDlgItem(Dialog, 10), single = GetDlgItem(Dialog, 11);
  ASSERT_NE(dynamic_cast<TkcCheckBoxWnd*>(GetWindowAdapter(multi)), nullptr);
  auto firstInkRow = [&](HWND W) {
    for (int y = 0; y < 24; ++y)
      for (int x = 20; x < 120; ++x)
        if (const uint32_t p = At(W, x, y); (p >> 16) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) return y;
    return -1;
  };
  EXPECT_GE(firstInkRow(multi), 0);
  EXPECT_LE(firstInkRow(multi), 2) << "from the top";
  EXPECT_GT(firstInkRow(single), 4) << "centred";
  formstest::ShotWindow(Dialog, "dialog_check_multiline");
}

// A button of a system dialog has no class-library control to take a font from: its caption is drawn
// in the font the window holds, as the dialog's labels beside it are.
TEST_F(ButtonAdapters, CaptionsAreDrawnInTheFontTheButtonHolds) {
  MakeDialog({{"Открыть", BS_PUSHBUTTON}, {"Флажок", BS_AUTOCHECKBOX}});
  auto inkWidth = [&](HWND W) {
    int left = 1000, right = -1;
    for (int y = 0; y < 24; ++y)
      for (int x = 16; x < 120; ++x)
        if (const uint32_t p = At(W, x, y); (p >> 16) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return right - left + 1;
  };
  for (const int id : {10, 11}) {
    SCOPED_TRACE(id == 10 ? "push button" : "check box");
    HWND b = GetDlgItem(Dialog, id);
    ASSERT_NE(GetWindowAdapter(b), nullptr);
    const int small = inkWidth(b);
    LOGFONTA lf{};
    lf.lfHeight = -18;
    lf.lfWeight = FW_NORMAL;
    strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT big = CreateFontIndirectA(&lf);
    SendMessageA(b, WM_SETFONT, WPARAM(big), TRUE);
    Pump();
    EXPECT_GT(inkWidth(b), small * 5 / 4) << "the caption follows the font set on the button";
    SendMessageA(b, WM_SETFONT, 0, FALSE);
    DeleteObject(ToObj(big));
  }
}

}  // namespace

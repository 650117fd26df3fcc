// Static text and the edge of an image static in a system dialog: the text over the skin's
// section, a tab-stop static left alone, and only a 2-pixel edge around the native image.
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/static_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// Builds a dialog of three statics under a small in-memory skin, then judges the adapters by their
// types and by pixels read back from the windows. The form-skinning services go in before the
// dialog is created, because no adapter is attached by hand.
class StaticAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                                       "[DIALOG]\nCOLOR=12632256\n[EDIT]\nCOLOR=65535\n"
                                       "[CHECKBOX]\nSTATES=1\nCOLOR=11184810\nFONTCOLOR=128\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    InstallFormSkinningServices();
    TDialogTemplate t;
    t.Caption = "Подписи";
    t.Style |= WS_VISIBLE;
    t.Add("STATIC", "Подпись поля", 10, SS_LEFT, 10, 10, 150, 20);
    t.Add("STATIC", "С остановкой", 11, SS_LEFT | WS_TABSTOP, 10, 40, 150, 20);
    t.Add("STATIC", "", 12, SS_ICON, 10, 70, 40, 40, WS_EX_STATICEDGE);
    Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    Pump();
  }
  void TearDown() override {
    // SetUp can stop at its assertion before the dialog exists, and TearDown still runs then,
    // hence the null check.
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    // These registrations live outside the fixture object and would otherwise carry over into the
    // next test.
    SetDialogAdapterFactory(TkcDialogAdapterKind::Static, nullptr);
    SetDialogAdapterFactory(TkcDialogAdapterKind::Edge, nullptr);
    SkinServices() = TkSkinServices();
  }
  uint32_t At(HWND Child, int X, int Y) { return orvalin_test::WindowPartPixel(Child, X, Y); }
  // Pixels of the text: the font colour (dark red) blended into the grey section.
  int CountTextPixels(HWND Child, int W, int H) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t c = At(Child, x, y);
        const int r = int(c >> 16) & 255, g = int(c >> 8) & 255;
        // Plain section grey gives 170 > 200, false; pure font colour gives 128 > 30, true; an
        // even blend, about 149 against 85, still counts.
        n += r > g + 30;
      }
    return n;
  }
  HWND Dialog = nullptr;
};

TEST_F(StaticAdapters, TextOverTheSectionAndTheEdgeAroundTheImage) {
  HWND text = GetDlgItem(Dialog, 10), stop = GetDlgItem(Dialog, 11), icon = GetDlgItem(Dialog, 12);
  // The cast gives null both for a missing adapter and for one of another type.
  ASSERT_NE(dynamic_cast<TkcStaticWnd*>(GetWindowAdapter(text)), nullptr);
  // Near the right end of the 150-pixel control, clear of the short left-aligned caption.
  EXPECT_EQ(At(text, 148, 2), 0xAAAAAAu) << "the section behind the text";
  EXPECT_GT(CountTextPixels(text, 150, 20), 10) << "the text in the section's font colour";
  EXPECT_NE(At(stop, 148, 2), 0xAAAAAAu) << "a tab-stop static paints itself";

  ASSERT_NE(dynamic_cast<TkcEdgeWnd*>(GetWindowAdapter(icon)), nullptr);
  // Skin colours keep red in the low byte: EDIT's 65535 is 0x00FFFF there and reads back as
  // 0xFFFF00.
  EXPECT_EQ(At(icon, 0, 20), 0xFFFF00u) << "the skin's edge";
  EXPECT_EQ(At(icon, 1, 20), 0xFFFF00u);
  EXPECT_NE(At(icon, 20, 20), 0xFFFF00u) << "the native image inside stays";
  formstest::ShotWindow(Dialog, "dialog_statics");

  // A new text repaints at once.
  SetWindowTextA(text, "Другая");
  Pump();
  EXPECT_GT(CountTextPixels(text, 150, 20), 10);
}

}  // namespace

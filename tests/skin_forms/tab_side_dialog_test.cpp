// A system dialog ("#32770") with tab controls whose tabs stand in a column on the left and on the
// right, skinned by the dialog hook with the program's skin: the tab faces are the skin tool's
// TABLEFT and TABRIGHT, and the captions are turned a quarter, reading upwards on the left and
// downwards on the right.
#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/tab_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

class SideTabsDialog : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(formstest::UseProgramSkin(M), "");
    InstallFormSkinningServices();
    TDialogTemplate t;
    t.Caption = "Боковые вкладки";
    t.Style |= WS_VISIBLE;
    t.Width = 330;
    t.Height = 210;
    t.Add("SysTabControl32", "", 20, TCS_VERTICAL, 8, 8, 150, 190);
    t.Add("SysTabControl32", "", 21, TCS_VERTICAL | TCS_RIGHT, 170, 8, 150, 190);
    Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(Dialog, nullptr);
    for (int id : {20, 21}) {
      HWND tab = GetDlgItem(Dialog, id);
      // a wide letter first and low dots after it show which way the caption reads
      for (const char* caption : {"Ш.......", "Журнал"}) {
        std::string text = caption;
        TCITEMA it{};
        it.mask = TCIF_TEXT;
        it.pszText = text.data();
        SendMessageA(tab, TCM_INSERTITEMA, WPARAM(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0)), LPARAM(&it));
      }
      SendMessageA(tab, TCM_SETCURSEL, 1, 0);
    }
    InjectMouseMove(POINT{1000, 900});  // nothing hot
    RedrawWindow(Dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
  }
  void TearDown() override {
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    SkinServices() = TkSkinServices();
  }
  // One pixel of Wnd's client area on the dialog's window image.
  uint32_t Shown(HWND Wnd, int X, int Y) { return orvalin_test::ClientPixel(Wnd, X, Y); }
  HWND Dialog = nullptr;
};

TEST_F(SideTabsDialog, TabsComeFromTheSidesSectionsWithCaptionsTurnedTowardsThePage) {
  formstest::ShotWindow(Dialog, "dialog_side_tabs");
  struct Case {
    int Id;
    const char* Section;
    bool Upwards;
  } cases[] = {{20, "TABLEFT", true}, {21, "TABRIGHT", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Section);
    HWND tab = GetDlgItem(Dialog, c.Id);
    auto* a = dynamic_cast<TkcTabControlWnd*>(GetWindowAdapter(tab));
    ASSERT_NE(a, nullptr) << "the dialog hook adapts the tab control";
    const TRect r = a->TabRect(0, false);
    ASSERT_GT(r.Height(), r.Width()) << "a tab in a column is longer than it is wide";
    const TkBitmap32 ref = formstest::Skinshot(c.Section, 0, r.Width(), r.Height(), "#F0F0F0");
    ASSERT_EQ(ref.Width(), r.Width());
    // The caption is whatever differs from the skin's face; away from the corners everything else matches.
    TRect ink(r.Width(), r.Height(), -1, -1);
    int faceDiffers = 0, faceCompared = 0;
    std::vector<std::pair<int, int>> inkPixels;
    for (int y = 3; y < r.Height() - 3; ++y)
      for (int x = 3; x < r.Width() - 3; ++x) {
        const bool differs = Shown(tab, r.Left + x, r.Top + y) != (ref.At(x, y) & 0xFFFFFF);
        if (!differs) continue;
        inkPixels.emplace_back(x, y);
        ink = TRect(std::min<int>(ink.Left, x), std::min<int>(ink.Top, y), std::max<int>(ink.Right, x + 1),
                    std::max<int>(ink.Bottom, y + 1));
      }
    ASSERT_FALSE(inkPixels.empty()) << "the caption is drawn";
    for (int y = 3; y < r.Height() - 3; ++y)
      for (int x = 3; x < r.Width() - 3; ++x) {
        if (x >= ink.Left - 1 && x <= ink.Right && y >= ink.Top - 1 && y <= ink.Bottom) continue;
        ++faceCompared;
        faceDiffers += Shown(tab, r.Left + x, r.Top + y) != (ref.At(x, y) & 0xFFFFFF);
      }
    EXPECT_GT(faceCompared, 0);
    EXPECT_EQ(faceDiffers, 0) << "the tab's face is the section's";
    EXPECT_GT(ink.Height(), 2 * ink.Width()) << "the caption runs along the tab";
    // The wide letter starts the caption: at the bottom when it reads upwards, at the top when
    // downwards; the dots sit on the baseline, which faces the page on the left (glyph tops
    // point away from it) and the outside on the right.
    int wideSum = 0, wideRows = 0;
    for (int y = ink.Top; y < ink.Bottom; ++y) {
      int lo = ink.Right, hi = -1;
      for (auto [x, py] : inkPixels)
        if (py == y) lo = std::min(lo, x), hi = std::max(hi, x);
      if (hi - lo + 1 >= ink.Width() * 3 / 4) wideSum += y, ++wideRows;
    }
    ASSERT_GT(wideRows, 0);
    const int letterY = wideSum / wideRows, midY = (ink.Top + ink.Bottom) / 2;
    EXPECT_EQ(letterY > midY, c.Upwards) << "letter at " << letterY << ", ink " << ink.Top << ".." << ink.Bottom;
    int dotSum = 0, dots = 0;
    for (auto [x, y] : inkPixels)
      if (c.Upwards ? y < midY : y > midY) dotSum += x, ++dots;
    ASSERT_GT(dots, 0);
    const int dotX2 = 2 * dotSum / dots, midX2 = ink.Left + ink.Right - 1;
    EXPECT_EQ(dotX2 > midX2, c.Upwards) << "dots at " << dotX2 / 2 << ", ink " << ink.Left << ".." << ink.Right;
  }
}

}  // namespace

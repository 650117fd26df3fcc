// The adapters with the program's own skin, checked against what tools/skinshot paints for the
// same section, state and size: the tab control's selected and unselected tabs, the system
// toolbar's buttons and the status bar.

#include "classlib/comctrls.h"
#include "classlib/forms.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_png.h"
#include "skin/forms/statusbar_wnd.h"
#include "skin/forms/tab_wnd.h"
#include "skin/forms/toolbar_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// Holds one popup, Parent, in which each test creates its native controls and attaches adapters to
// them. Expected pixels are rendered by Skinshot at test time from the section, state and size, so
// the tests hold no skin colours of their own and keep working when the skin's palette changes.
class ProgramSkinAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    // An empty string means the skin loaded; otherwise the returned text shows up in the failure.
    // A fatal failure here makes gtest skip the test body but still run TearDown.
    ASSERT_EQ(formstest::UseProgramSkin(M), "");
    ASSERT_TRUE(M->Active());
    RegisterControlClasses();
    Parent = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 420, 200);
    // A control under the pointer would paint in its hot state, while the comparisons ask for
    // fixed states, so the pointer is moved before any control exists.
    InjectMouseMove(POINT{1000, 900});  // nothing hot
    Pump();
  }
  void TearDown() override {
    // Destroying the parent also destroys the child controls, so the tests detach their adapters
    // before they return.
    DestroyWindow(Parent);
    FormsTest::TearDown();
  }
  uint32_t Shown(HWND Wnd, int X, int Y) {  // in Wnd's client coordinates
    return orvalin_test::ClientPixel(Wnd, X, Y);
  }
  // The face of R on screen against skinshot's picture of Section at R's size: the centre and
  // the middle of the top and bottom edges.
  void ExpectLikeSkinshot(HWND Wnd, const TRect& R, const std::string& Section, int State) {
    const TkBitmap32 ref = formstest::Skinshot(Section, State, R.Width(), R.Height(), "#F0F0F0");
    // Stops the pixel reads below if the picture has another width. ASSERT leaves just this
    // helper, so the calling test carries on.
    ASSERT_EQ(ref.Width(), R.Width()) << Section;
    const int mx = R.Width() / 2;
    // For a 40 by 34 button this reads column 20 at rows 0, 17 and 33.
    for (int y : {0, R.Height() / 2, R.Height() - 1}) {
      if (Section == "TABTOP" && y == R.Height() - 1) continue;  // the tab's foot meets the page
      // The mask drops the top byte of the reference pixel, leaving the 24-bit colour to compare.
      EXPECT_EQ(Shown(Wnd, R.Left + mx, R.Top + y), ref.At(mx, y) & 0xFFFFFF) << Section << " " << State << " row " << y;
    }
  }
  HWND Parent = nullptr;
};

TEST_F(ProgramSkinAdapters, TabsLikeSkinshot) {
  HWND tab = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 150, Parent, nullptr, nullptr,
                             nullptr);
  for (int i = 0; i < 3; ++i) {
    std::string text = "Вкладка " + std::to_string(i + 1);
    TCITEMA it;
    it.mask = TCIF_TEXT;
    it.pszText = text.data();
    SendMessageA(tab, TCM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&it));
  }
  // Selecting tab 1 leaves tab 0 unselected, so one control supplies both looks.
  SendMessageA(tab, TCM_SETCURSEL, 1, 0);
  auto* a = NewAdapter<TkcTabControlWnd>(tab, nullptr, M, "", true);
  RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Pump();
  // Tabs carry captions in their middle: compare a column clear of the text.
  TRect sel = a->TabRect(1, true), other = a->TabRect(0, false);
  sel.Right = sel.Left + 8;
  other.Right = other.Left + 8;
  // The picture is rendered at the tab's full size, not the 8-pixel strip, so that its column 4
  // lines up with Left + 4 on screen.
  const TkBitmap32 refSel = formstest::Skinshot("TABTOP", 2, a->TabRect(1, true).Width(), a->TabRect(1, true).Height(), "#F0F0F0");
  ASSERT_FALSE(refSel.Empty());
  for (int y : {0, 6}) EXPECT_EQ(Shown(tab, sel.Left + 4, sel.Top + y), refSel.At(4, y) & 0xFFFFFF) << "selected, row " << y;
  const TkBitmap32 refOther = formstest::Skinshot("TABTOP", 0, a->TabRect(0, false).Width(), a->TabRect(0, false).Height(), "#F0F0F0");
  for (int y : {0, 6}) EXPECT_EQ(Shown(tab, other.Left + 4, other.Top + y), refOther.At(4, y) & 0xFFFFFF) << "row " << y;
  formstest::ShotWindow(Parent, "program_skin_tabs");
  DetachAdapter(tab, true, false, a);
}

TEST_F(ProgramSkinAdapters, ToolBarAndStatusBarLikeSkinshot) {
  HWND bar = CreateWindowExA(0, "ToolbarWindow32", "",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 10,
                             10, 300, 40, Parent, nullptr, nullptr, nullptr);
  SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(40, 34));
  TBBUTTON b[2];
  b[0].idCommand = 1, b[0].fsState = TBSTATE_ENABLED, b[0].iString = INT_PTR("");
  // The pressed flag gives the second button state 2, against state 0 for the first.
  b[1].idCommand = 2, b[1].fsState = TBSTATE_ENABLED | TBSTATE_PRESSED, b[1].iString = INT_PTR("");
  SendMessageA(bar, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(b));
  // The adapter is given BAR, yet the buttons are compared with TOOLBUTTON: their faces come from
  // a different section than the bar's.
  auto* ta = NewAdapter<TkcToolBarWnd>(bar, nullptr, M, "BAR", true);
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  Pump();
  // Asking the toolbar for each rectangle avoids assuming its layout, and the same rectangle sets
  // the size of the reference picture.
  for (int i : {0, 1}) {
    RECT r{};
    SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    ExpectLikeSkinshot(bar, TRect(r.left, r.top, r.right, r.bottom), "TOOLBUTTON", i == 0 ? 0 : 2);
  }

  HWND status = CreateWindowExA(0, "msctls_statusbar32", "Готово", WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE,
                                10, 120, 300, 22, Parent, nullptr, nullptr, nullptr);
  auto* sa = NewAdapter<TkcStatusBarWnd>(status, nullptr, M, "", true);
  RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  Pump();
  const TkBitmap32 ref = formstest::Skinshot("STATUSBAR", 0, 300, 22, "#F0F0F0");
  ASSERT_FALSE(ref.Empty());
  // Column 290 of 300 is far from the left-aligned text; rows 11 and 0 are the middle and the top
  // edge.
  EXPECT_EQ(Shown(status, 290, 11), ref.At(290, 11) & 0xFFFFFF);
  EXPECT_EQ(Shown(status, 290, 0), ref.At(290, 0) & 0xFFFFFF);
  formstest::ShotWindow(Parent, "program_skin_bars");
  DetachAdapter(status, true, false, sa);
  DetachAdapter(bar, true, false, ta);
}

}  // namespace

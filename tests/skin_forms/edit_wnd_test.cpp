// Edit-like adapters in a system dialog: the memo and the list box reached by the dialog hook get
// the skin's border and bars; a list box that gains items updates its bars at once.
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/edit_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

class EditAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    // Dialog children take the flat look (window colour, one pixel of BORDERCOLOR); controls of
    // the class library the border mask (the master bitmap's colour here).
    ASSERT_EQ(skintest::LoadStoredSkin(
                  *M,
                  "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\nBORDERCOLOR=10053171\n"
                  "[DIALOG]\nCOLOR=12632256\n"
                  "[SCROLLBAR1V]\nCOLOR=255\n[SCROLLBAR2V]\nCOLOR=65280\n[SCROLLSLIDERV]\nCOLOR=16711680\n"
                  "[SCROLLBTNTOP]\nCOLOR=0\n[SCROLLBTNBOTTOM]\nCOLOR=0\n"
                  "[EDIT]\nCOLOR=16777215\nBORDERSMASK=^0000^0000^0040^0010^0002^0002^0002^0002^1^0^0^0\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    InstallFormSkinningServices();
    RegisterEditDialogAdapters();
  }
  void TearDown() override {
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    SetDialogAdapterFactory(TkcDialogAdapterKind::Edit, nullptr);
    SetDialogAdapterFactory(TkcDialogAdapterKind::ComboList, nullptr);
    SkinServices() = TkSkinServices();
    ScrollTrackState() = TkcScrollTrackState();
  }
  uint32_t Shown(int X, int Y) { return orvalin_test::WindowPixel(Dialog, X, Y); }
  // A window's top-left in its dialog's window image.
  POINT InImage(HWND Child) { return orvalin_test::InImage(Child); }
  HWND Dialog = nullptr;
};

TEST_F(EditAdapters, MemoAndListInADialogGetTheSkinsBorderAndBars) {
  TDialogTemplate t;
  t.Caption = "Проба";
  t.Style |= WS_VISIBLE;
  t.Add("Edit", "первая строка\r\nвторая", 10, ES_MULTILINE | WS_VSCROLL | WS_BORDER, 10, 10, 160, 80);
  t.Add("LISTBOX", "", 11, WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 180, 10, 100, 80);
  Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
  Pump();
  HWND memo = GetDlgItem(Dialog, 10), list = GetDlgItem(Dialog, 11);
  ASSERT_NE(dynamic_cast<TkcEditWnd*>(GetWindowAdapter(memo)), nullptr);
  ASSERT_NE(dynamic_cast<TkcEditWnd*>(GetWindowAdapter(list)), nullptr);
  EXPECT_EQ(SendMessageA(list, SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);

  // The one-pixel border is the skin's border colour, not the system's.
  const POINT m = InImage(memo);
  EXPECT_EQ(Shown(m.x + 40, m.y), 0x336699u);
  EXPECT_EQ(Shown(m.x, m.y + 40), 0x336699u);

  // Items that overflow the list show its skinned bar at once.
  for (int i = 0; i < 30; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("строка"));
  Pump();
  RECT lr{};
  GetClientRect(list, &lr);
  const POINT l = InImage(list);
  const int barX = l.x + 1 + lr.right + 8;  // inside the vertical bar
  EXPECT_EQ(Shown(barX, l.y + 5), 0x000000u) << "the top arrow";
  EXPECT_EQ(Shown(barX, l.y + 1 + 17 + 2), 0x0000FFu) << "the thumb at the top";
  EXPECT_EQ(Shown(barX, l.y + 60), 0x00FF00u) << "the track after the thumb";
  formstest::ShotWindow(Dialog, "dialog_memo_list");
}

TEST_F(EditAdapters, DetachingGivesTheSystemLookBack) {
  TDialogTemplate t;
  t.Style |= WS_VISIBLE;
  t.Add("Edit", "текст", 10, WS_BORDER, 10, 10, 160, 24);
  Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
  Pump();
  HWND edit = GetDlgItem(Dialog, 10);
  auto* a = dynamic_cast<TkcEditWnd*>(GetWindowAdapter(edit));
  ASSERT_NE(a, nullptr);
  const POINT e = InImage(edit);
  EXPECT_EQ(Shown(e.x + 40, e.y), 0x336699u);
  // The dialog's provider frees its adapters when the hook goes.
  M->SetActive(false);
  Pump();
  EXPECT_EQ(GetWindowAdapter(edit), nullptr);
  EXPECT_NE(Shown(e.x + 40, e.y), 0x336699u);
}

}  // namespace

namespace {

// A memo of the class library keeps an edit adapter through the skinned controls' service: its
// frame comes from the section's border mask, and it goes again with the skin.
TEST_F(EditAdapters, ControlKeepsItsAdapterWhileTheSkinIsActive) {
  TForm* f = NewForm(300, 200);
  auto* memo = new TMemo(f);
  memo->SetParent(f);
  memo->SetBounds(10, 10, 200, 100);
  f->Show();
  Pump();
  TkCommonData data(memo);
  data.HostControl = memo;
  data.HostObject = memo;
  data.OwnManager = M;
  data.SetSkinSection("EDIT");
  TkcEditWnd* a = nullptr;
  RefreshEditWndAdapter(&data, a);
  ASSERT_NE(a, nullptr);
  TkcEditWnd* first = a;
  RefreshEditWndAdapter(&data, a);
  EXPECT_EQ(a, first) << "kept, not made again";
  Pump();
  const POINT p = ImagePoint(f, 10, 10);
  EXPECT_EQ(Pixel(f, p.x + 50, p.y), 0x224466u);
  Shot(f, "memo_border");
  M->SetActive(false);
  RefreshEditWndAdapter(&data, a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(memo->WindowProc.template target<TkcAdapterMethod>(), nullptr);
}

}  // namespace

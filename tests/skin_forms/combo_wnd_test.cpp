// Combo adapters: the combo's skinned button and text, the list adapter made at the first
// drop-down, the list colours answered with one kept brush, and item texts of any length.
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/combo_wnd.h"
#include "skin/forms/dialog_hook.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

class ComboAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(
                  *M,
                  formstest::TestSkinOptions() +
                      "[COMBOBOX]\nCOLOR=16777215\nBORDERSMASK=^0000^0000^0040^0010^0002^0002^0002^0002^1^0^0^0\n"
                      "[COMBOBTN]\nCOLOR=255\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    RegisterControlClasses();
    Parent = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 300, 200);
  }
  void TearDown() override {
    TkcScrollWnd* a = A;
    if (a) DetachScrollAdapter(Combo, true, false, a);
    DestroyWindow(Parent);
    FormsTest::TearDown();
    SetDialogAdapterFactory(TkcDialogAdapterKind::ComboBox, nullptr);
    SkinServices() = TkSkinServices();
  }
  void NewCombo(DWORD Type) {
    Combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | Type, 20, 20, 150, 24, Parent, nullptr, nullptr, nullptr);
    for (const char* s : {"первый", "второй", "третий"}) SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(Combo, CB_SETCURSEL, 1, 0);
    A = NewAdapter<TkcComboBoxWnd>(Combo, nullptr, M, "COMBOBOX", true);
    Pump();
  }
  uint32_t Shown(int X, int Y) { return orvalin_test::WindowPixel(Parent, X, Y); }
  HWND Parent = nullptr, Combo = nullptr;
  TkcComboBoxWnd* A = nullptr;
};

TEST_F(ComboAdapters, ButtonAndBorderComeFromTheSkin) {
  NewCombo(CBS_DROPDOWNLIST);
  RECT w{};
  GetWindowRect(Combo, &w);
  TRect b;
  A->GetButtonRect(b);
  EXPECT_EQ(b.Right, w.right - w.left - 2);
  EXPECT_EQ(b.Width(), 17);
  // Parent's image: the combo sits at (20, 20).
  EXPECT_EQ(Shown(20 + b.Left + 2, 20 + b.Top + 2), 0xFF0000u) << "the COMBOBTN colour";
  EXPECT_EQ(Shown(20 + 40, 20), 0x224466u) << "the border mask";
  formstest::ShotWindow(Parent, "combo");
}

TEST_F(ComboAdapters, FirstDropDownMakesTheListAdapter) {
  NewCombo(CBS_DROPDOWNLIST);
  EXPECT_EQ(A->ListAdapter, nullptr);
  SendMessageA(Combo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  ASSERT_NE(A->ListAdapter, nullptr);
  HWND list = A->ListWnd;
  EXPECT_EQ(GetWindowAdapter(list), A->ListAdapter);
  EXPECT_EQ(SendMessageA(list, SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
  formstest::ShotWindow(list, "combo_list");
  SendMessageA(Combo, CB_SHOWDROPDOWN, FALSE, 0);
  Pump();
  // Removing the skin gives the list a plain bordered frame and no adapter.
  SendSuiteCommand(Combo, scSkinUnloaded, reinterpret_cast<LPARAM>(M));
  EXPECT_EQ(A->ListAdapter, nullptr);
  EXPECT_EQ(GetWindowAdapter(list), nullptr);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_BORDER);
}

// The list asks for its colours at every paint: the answer is one kept brush, not a new one
// each time, so a long session does not run out of drawing objects.
TEST_F(ComboAdapters, ListColoursDoNotLeakBrushes) {
  NewCombo(CBS_DROPDOWNLIST);
  SendMessageA(Combo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  ASSERT_NE(A->ListWnd, nullptr);
  HDC dc = GetDC(A->ListWnd);
  HBRUSH probe = CreateSolidBrush(0);
  DeleteObject(probe);
  LRESULT first = 0;
  for (int i = 0; i < 10000; ++i) {
    const LRESULT b = SendMessageA(Combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(A->ListWnd));
    if (i == 0) first = b;
    ASSERT_EQ(b, first) << i;
  }
  ASSERT_NE(first, 0);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(first)), DWORD(OBJ_BRUSH));
  HBRUSH after = CreateSolidBrush(0);
  // Handles reuse free slots: the index of a new object shows how many are alive.
  EXPECT_LT((reinterpret_cast<uintptr_t>(after) & 0xFFFFF), (reinterpret_cast<uintptr_t>(probe) & 0xFFFFF) + 100);
  DeleteObject(after);
  ReleaseDC(A->ListWnd, dc);
  SendMessageA(Combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboAdapters, SelectedTextOfAnyLength) {
  NewCombo(CBS_DROPDOWNLIST);
  const std::string longText(10000, 'x');
  const LRESULT i = SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  SendMessageA(Combo, CB_SETCURSEL, WPARAM(i), 0);
  EXPECT_EQ(ComboSelectedText(Combo), longText);
  SendMessageA(Combo, CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_EQ(ComboSelectedText(Combo), "");
  InvalidateRect(Combo, nullptr, TRUE);
  Pump();  // painting the long selection neither overruns nor fails
}

// A "#32770" dialog with a memo, a list and a combo, all reached by the dialog hook.
TEST_F(ComboAdapters, DialogWithMemoListAndCombo) {
  InstallFormSkinningServices();
  RegisterEditDialogAdapters();
  RegisterComboDialogAdapters();
  TDialogTemplate t;
  t.Caption = "Проба";
  t.Style |= WS_VISIBLE;
  t.Add("Edit", "первая строка\r\nвторая", 10, ES_MULTILINE | WS_VSCROLL | WS_BORDER, 10, 10, 160, 80);
  t.Add("LISTBOX", "", 11, WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 180, 10, 100, 80);
  t.Add("COMBOBOX", "", 12, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 100, 160, 24);
  HWND d = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
  HWND combo = GetDlgItem(d, 12);
  for (const char* s : {"Тарво", "Селка", "Морвин"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  for (int i = 0; i < 20; ++i) SendDlgItemMessageA(d, 11, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("строка"));
  Pump();
  EXPECT_NE(dynamic_cast<TkcComboBoxWnd*>(GetWindowAdapter(combo)), nullptr);
  EXPECT_NE(dynamic_cast<TkcEditWnd*>(GetWindowAdapter(GetDlgItem(d, 10))), nullptr);
  EXPECT_NE(dynamic_cast<TkcEditWnd*>(GetWindowAdapter(GetDlgItem(d, 11))), nullptr);
  InvalidateRect(d, nullptr, TRUE);
  RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  formstest::ShotWindow(d, "dialog_memo_list_combo");
  DestroyWindow(d);
}

}  // namespace

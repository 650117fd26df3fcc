// Dialogs from templates, keyboard navigation and message boxes driven by queued input.
#include "tests/platform_controls/fixture.h"

namespace {

INT_PTR EndOnButtons(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

TDialogTemplate Form() {
  TDialogTemplate t;
  t.Caption = "Настройки";
  auto add = [&](const char* cls, const char* text, int id, DWORD style, int y) {
    TDialogItem i;
    i.ClassName = cls;
    i.Text = text;
    i.Id = id;
    i.Style = WS_VISIBLE | style;
    i.X = 10;
    i.Y = y;
    i.Width = 150;
    i.Height = 22;
    t.Items.push_back(i);
  };
  add("EDIT", "имя", 100, WS_TABSTOP | WS_BORDER | WS_GROUP, 10);
  add("BUTTON", "&Один", 101, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 40);
  add("BUTTON", "&Два", 102, BS_AUTORADIOBUTTON, 62);
  add("BUTTON", "ОК", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 100);
  add("BUTTON", "Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 130);
  return t;
}

HWND g_dlg = nullptr;
std::vector<std::string> g_focusTrail;

INT_PTR Recording(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) g_dlg = h;
  if (m == WM_COMMAND && (HIWORD(w) == BN_SETFOCUS || HIWORD(w) == EN_SETFOCUS)) g_focusTrail.push_back(std::to_string(LOWORD(w)));
  return EndOnButtons(h, m, w, l);
}

TEST_F(ControlTest, DialogKeyboardNavigationAndDefaultButton) {
  // queued before the modal loop starts: the edit has the focus first, Tab to the radio group,
  // arrow to the second button, Tab to OK and on to Cancel's neighbour order, then Enter in
  // the edit presses the default button
  g_focusTrail.clear();
  for (UINT vk : {VK_TAB, VK_DOWN, VK_TAB, VK_TAB, VK_TAB}) {
    InjectKey(vk, true);
    InjectKey(vk, false);
  }
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  INT_PTR r = DialogBoxIndirectParamA(nullptr, Form(), Parent, &Recording, 0);
  EXPECT_EQ(r, IDOK);
  // the checked radio button is the group's tab stop; Tab wraps round to the edit
  EXPECT_EQ(g_focusTrail, (std::vector<std::string>{"100", "101", "102", "1", "2", "100"}));
  EXPECT_TRUE(IsWindowEnabled(Parent));  // the owner is given back
}

TEST_F(ControlTest, DialogEscapeCancelsAndMnemonicsClick) {
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, Form(), Parent, &EndOnButtons, 0), IDCANCEL);
  // Alt+Д checks the second radio button; then Escape
  InjectKey(VK_MENU, true);
  InjectKey('L', true, "д");
  InjectKey('L', false);
  InjectKey(VK_MENU, false);
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  UINT checked = 0;
  struct P {
    static INT_PTR Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) *reinterpret_cast<UINT*>(GetPropA(h, "out")) = IsDlgButtonChecked(h, 102);
      if (m == WM_INITDIALOG) SetPropA(h, "out", reinterpret_cast<HANDLE>(l));
      return EndOnButtons(h, m, w, l);
    }
  };
  DialogBoxIndirectParamA(nullptr, Form(), Parent, &P::Proc, LPARAM(&checked));
  EXPECT_EQ(checked, BST_CHECKED);
}

TEST_F(ControlTest, MessageBoxAnswersByKeys) {
  struct Case {
    UINT Type;
    std::vector<UINT> Keys;
    int Expect;
  } cases[] = {
      {MB_OK | MB_ICONINFORMATION, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_YESNO | MB_ICONQUESTION, {VK_RETURN}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {MB_YESNO, {VK_ESCAPE, VK_TAB, VK_SPACE}, IDNO},  // no Cancel: Escape does nothing
      {MB_YESNOCANCEL | MB_ICONWARNING, {VK_ESCAPE}, IDCANCEL},
      {MB_RETRYCANCEL | MB_ICONERROR, {VK_RIGHT, VK_RETURN}, IDCANCEL},
  };
  for (auto& c : cases) {
    for (UINT k : c.Keys) {
      InjectKey(k, true);
      InjectKey(k, false);
    }
    EXPECT_EQ(MessageBoxA(Parent, "Сохранить изменения?", "Орвалин", c.Type), c.Expect) << c.Type;
  }
}

TEST_F(ControlTest, MessageBoxButtonCaptionsCanBeReplaced) {
  SetMessageBoxButtonText(IDYES, "&Сохранить");
  std::string seen;
  HHOOK hook = SetWindowsHookExA(WH_CBT, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    if (code == HCBT_ACTIVATE) {
      HWND yes = GetDlgItem(reinterpret_cast<HWND>(w), IDYES);
      if (yes) PostMessageA(yes, WM_USER + 77, 0, 0);
    }
    return CallNextHookEx(nullptr, code, w, l);
  }, nullptr, GetCurrentUiThreadId());
  // press the button through its mnemonic in the new caption
  InjectKey(VK_MENU, true);
  InjectKey('C', true, "с");
  InjectKey('C', false);
  InjectKey(VK_MENU, false);
  EXPECT_EQ(MessageBoxA(Parent, "Текст", "Заголовок", MB_YESNO), IDYES);
  UnhookWindowsHookEx(hook);
  SetMessageBoxButtonText(IDYES, "");
  EXPECT_EQ(GetMessageBoxButtonText(IDYES), "&Да");
  (void)seen;
}

}  // namespace

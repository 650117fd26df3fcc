// Dialogs from templates, keyboard navigation and message boxes driven by queued input.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/platform_controls/fixture.h"
#include "tests/support/ui/keys.h"
#include "tests/test_watchdog.h"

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
  INT_PTR r = orvalin_test::Watched([&] { return DialogBoxIndirectParamA(nullptr, Form(), Parent, &Recording, 0); });
  EXPECT_EQ(r, IDOK);
  // the checked radio button is the group's tab stop; Tab wraps round to the edit
  EXPECT_EQ(g_focusTrail, (std::vector<std::string>{"100", "101", "102", "1", "2", "100"}));
  EXPECT_TRUE(IsWindowEnabled(Parent));  // the owner is given back
}

TEST_F(ControlTest, DialogEscapeCancelsAndMnemonicsClick) {
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  EXPECT_EQ(orvalin_test::Watched([&] { return DialogBoxIndirectParamA(nullptr, Form(), Parent, &EndOnButtons, 0); }), IDCANCEL);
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
  orvalin_test::Watched([&] { return DialogBoxIndirectParamA(nullptr, Form(), Parent, &P::Proc, LPARAM(&checked)); });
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
    EXPECT_EQ(orvalin_test::Watched([&] { return MessageBoxA(Parent, "Сохранить изменения?", "Орвалин", c.Type); }), c.Expect) << c.Type;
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
  EXPECT_EQ(orvalin_test::Watched([&] { return MessageBoxA(Parent, "Текст", "Заголовок", MB_YESNO); }), IDYES);
  UnhookWindowsHookEx(hook);
  SetMessageBoxButtonText(IDYES, "");
  EXPECT_EQ(GetMessageBoxButtonText(IDYES), "&Да");
  (void)seen;
}

}  // namespace

namespace {

struct TBoxSeen {
  std::string Caption;
  uintptr_t Icon = 0;
  std::vector<int> Buttons;
};
TBoxSeen g_box;
int g_helpCalls = 0;
bool g_pressHelp = false;

LRESULT InspectBox(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE && GetDlgItem(reinterpret_cast<HWND>(w), IDC_MSGBOX_TEXT)) {
    HWND dlg = reinterpret_cast<HWND>(w);
    char cap[128] = {};
    GetWindowTextA(dlg, cap, sizeof cap);
    g_box.Caption = cap;
    HWND ic = GetDlgItem(dlg, IDC_MSGBOX_ICON);
    g_box.Icon = ic ? uintptr_t(SendMessageA(ic, STM_GETICON, 0, 0)) : 0;
    g_box.Buttons.clear();
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP})
      if (GetDlgItem(dlg, id)) g_box.Buttons.push_back(id);
    if (g_pressHelp) PostMessageA(GetDlgItem(dlg, IDHELP), BM_CLICK, 0, 0);
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Escape
  }
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(ControlTest, MessageBoxIndirectShowsTheIconButtonsAndHelpAsked) {
  struct Case {
    UINT Style;
    uintptr_t Icon;
    std::vector<int> Buttons;
    int Escape;  // the answer Escape gives
  } cases[] = {
      {MB_OK | MB_ICONERROR, 32513, {IDOK}, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, 32514, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONWARNING, 32515, {IDABORT, IDRETRY, IDIGNORE}, 0},
      {MB_YESNOCANCEL | MB_ICONINFORMATION | MB_HELP, 32516, {IDCANCEL, IDYES, IDNO, IDHELP}, IDCANCEL},
      {MB_YESNO, 0, {IDYES, IDNO}, 0},
  };
  HHOOK hook = SetWindowsHookExA(WH_CBT, InspectBox, nullptr, GetCurrentUiThreadId());
  for (auto& c : cases) {
    MSGBOXPARAMSA p;
    p.hwndOwner = Parent;
    p.lpszText = "Файл журнала повреждён";
    p.lpszCaption = "Орвалин";
    p.dwStyle = c.Style;
    p.lpfnMsgBoxCallback = [](void*) { ++g_helpCalls; };
    g_pressHelp = (c.Style & MB_HELP) != 0;
    g_helpCalls = 0;
    int got = 0;
    if (c.Escape) {
      got = MessageBoxIndirectA(&p);
    } else {
      // Escape does nothing in a box without Cancel: a key answers it instead
      InjectKey(VK_RETURN, true);
      InjectKey(VK_RETURN, false);
      got = MessageBoxIndirectA(&p);
    }
    EXPECT_EQ(g_box.Caption, "Орвалин") << c.Style;
    EXPECT_EQ(g_box.Icon, c.Icon) << c.Style;
    EXPECT_EQ(g_box.Buttons, c.Buttons) << c.Style;
    if (c.Escape) EXPECT_EQ(got, c.Escape) << c.Style;
    else EXPECT_EQ(got, int(c.Buttons.front())) << c.Style;
    EXPECT_EQ(g_helpCalls, g_pressHelp ? 1 : 0) << "the help button calls back and leaves the box open";
  }
  // no caption given: the box says it is an error
  MSGBOXPARAMSA p;
  p.hwndOwner = Parent;
  p.lpszText = "Нет связи";
  p.dwStyle = MB_OK;
  g_pressHelp = false;
  EXPECT_EQ(MessageBoxIndirectA(&p), IDOK);
  EXPECT_EQ(g_box.Caption, "Ошибка");
  UnhookWindowsHookEx(hook);
}

RECT g_boxRect, g_textRect, g_okRect;

LRESULT MeasureBox(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE && GetDlgItem(reinterpret_cast<HWND>(w), IDC_MSGBOX_TEXT)) {
    HWND dlg = reinterpret_cast<HWND>(w);
    GetWindowRect(dlg, &g_boxRect);
    GetWindowRect(GetDlgItem(dlg, IDC_MSGBOX_TEXT), &g_textRect);
    GetWindowRect(GetDlgItem(dlg, IDOK), &g_okRect);
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

// A box fits the screen whatever its text: a name longer than a line is broken (it has no
// spaces to wrap at), and a text of more lines than the screen holds is cut, its button kept.
TEST_F(ControlTest, MessageBoxFitsTheScreenWithALongNameOrManyLines) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "строка " + std::to_string(i) + "\n";
  const std::string texts[] = {"Не удалось записать файл настроек \"/home/user/" + std::string(250, 'n') + ".cfg\".",
                               lines};
  HHOOK hook = SetWindowsHookExA(WH_CBT, MeasureBox, nullptr, GetCurrentUiThreadId());
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    EXPECT_EQ(MessageBoxA(Parent, t.c_str(), "Орвалин", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_LE(g_boxRect.right - g_boxRect.left, work.right - work.left);
    EXPECT_LE(g_boxRect.bottom - g_boxRect.top, work.bottom - work.top);
    EXPECT_LE(g_textRect.right - g_textRect.left, 430);
    EXPECT_LT(g_okRect.bottom, g_boxRect.bottom);
    EXPECT_GT(g_textRect.bottom - g_textRect.top, 20);  // more than one line
  }
  UnhookWindowsHookEx(hook);
}

}  // namespace

namespace {

// Steps run one by one from a thread timer while the modal file dialog is up.
std::vector<std::function<void(HWND)>> g_steps;
size_t g_step = 0;

void RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = GetActiveWindow();
  if (!dlg || !GetDlgItem(dlg, IDC_FD_LIST)) return;  // not up yet
  if (g_step < g_steps.size()) g_steps[g_step++](dlg);
  if (g_step >= g_steps.size()) KillTimer(nullptr, id);
}

// The names the file list shows, in its order; a folder (drawn with the folder picture, the
// list's first image) in brackets.
std::vector<std::string> Listed(HWND dlg) {
  std::vector<std::string> out;
  HWND list = GetDlgItem(dlg, IDC_FD_LIST);
  int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[256] = {};
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = i;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&it));
    out.push_back(it.iImage == 0 ? "[" + std::string(buf) + "]" : std::string(buf));
  }
  return out;
}

void TypeText(const std::string& s) { orvalin_test::Type(s); }

// An open dialog's request over File, starting in Dir, owned by Owner.
OPENFILENAMEA OpenRequest(HWND Owner, char (&File)[512], const std::filesystem::path& Dir, const char* Filter) {
  OPENFILENAMEA o;
  o.hwndOwner = Owner;
  o.lpstrFile = File;
  o.nMaxFile = sizeof File;
  o.lpstrFilter = Filter;
  o.nFilterIndex = 1;
  o.lpstrInitialDir = Dir.c_str();
  return o;
}

TEST_F(ControlTest, FileDialogListsTheInitialFolderThroughTheChosenFilter) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("orvalin-fd-" + std::to_string(getpid()));
  fs::create_directories(dir / "логи");
  for (const char* f : {"полёт1.LOG", "полёт2.log", "отчёт.txt", "ё.bin"}) std::ofstream(dir / f) << "x";
  char file[512] = "";
  OPENFILENAMEA o =
      OpenRequest(Parent, file, dir, "Журналы (*.log)\0*.log\0Текст и данные\0*.txt; *.bin\0Все файлы\0*.*\0");
  std::vector<std::vector<std::string>> seen;
  std::string folder;
  g_step = 0;
  g_steps = {
      [&](HWND d) {
        seen.push_back(Listed(d));
        char buf[512] = {};
        GetDlgItemTextA(d, IDC_FD_FOLDER, buf, sizeof buf);
        folder = buf;
        // the second type, chosen from the keyboard
        SetFocus(GetDlgItem(d, IDC_FD_TYPES));
        InjectKey(VK_DOWN, true);
        InjectKey(VK_DOWN, false);
      },
      [&](HWND d) {
        seen.push_back(Listed(d));
        SetFocus(GetDlgItem(d, IDC_FD_NAME));
        TypeText("?.bin");  // a wildcard filters by itself; '?' is one letter
        InjectKey(VK_RETURN, true);
        InjectKey(VK_RETURN, false);
      },
      [&](HWND d) {
        seen.push_back(Listed(d));
        SetDlgItemTextA(d, IDC_FD_NAME, "ё.bin");
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
      },
  };
  SetTimer(nullptr, 0, 20, RunStep);
  BOOL ok = orvalin_test::WatchedSteps([&] { return GetOpenFileNameA(&o); });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(folder, fs::weakly_canonical(dir).string());
  EXPECT_EQ(seen[0], (std::vector<std::string>{"[логи]", "полёт1.LOG", "полёт2.log"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"[логи]", "ё.bin", "отчёт.txt"}));
  EXPECT_EQ(seen[2], (std::vector<std::string>{"[логи]", "ё.bin"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(file), (fs::weakly_canonical(dir) / "ё.bin").string());
  EXPECT_EQ(o.nFilterIndex, 2u);
  fs::remove_all(dir);
}

// The open dialog starts with the file-name box focused: a full path typed there and Enter open
// that file, whatever folder the dialog shows.
TEST_F(ControlTest, FileDialogOpensAFullPathTypedIntoTheFocusedNameBox) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("orvalin-fp-" + std::to_string(getpid()));
  fs::create_directories(dir / "полёты");
  fs::path target = dir / "полёты" / "полёт 7.log";
  std::ofstream(target) << "x";
  char file[512] = "";
  OPENFILENAMEA o = OpenRequest(Parent, file, dir, "Журналы (*.log)\0*.log\0");
  bool nameFocused = false;
  g_step = 0;
  g_steps = {
      [&](HWND d) {
        nameFocused = GetFocus() == GetDlgItem(d, IDC_FD_NAME);
        TypeText(target.string().c_str());
        InjectKey(VK_RETURN, true);
        InjectKey(VK_RETURN, false);
      },
  };
  SetTimer(nullptr, 0, 20, RunStep);
  BOOL ok = orvalin_test::WatchedSteps([&] { return GetOpenFileNameA(&o); });
  EXPECT_TRUE(nameFocused);
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(file), target.string());
  fs::remove_all(dir);
}

// A folder chosen in the list from the keyboard opens with Enter, as with a double click.
TEST_F(ControlTest, FileDialogEnterOpensTheFolderSelectedInTheList) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("orvalin-fe-" + std::to_string(getpid()));
  fs::create_directories(dir / "полёты");
  std::ofstream(dir / "полёты" / "полёт 8.log") << "x";
  char file[512] = "";
  OPENFILENAMEA o = OpenRequest(Parent, file, dir, "Журналы (*.log)\0*.log\0");
  std::vector<std::vector<std::string>> seen;
  g_step = 0;
  g_steps = {
      [&](HWND d) {
        SetFocus(GetDlgItem(d, IDC_FD_LIST));
        for (UINT k : {UINT(VK_DOWN), UINT(VK_RETURN)}) {
          InjectKey(k, true);
          InjectKey(k, false);
        }
      },
      [&](HWND d) {
        seen.push_back(Listed(d));
        // the file chosen in the opened folder, then Enter again
        for (UINT k : {UINT(VK_DOWN), UINT(VK_RETURN)}) {
          InjectKey(k, true);
          InjectKey(k, false);
        }
      },
  };
  SetTimer(nullptr, 0, 20, RunStep);
  BOOL ok = orvalin_test::WatchedSteps([&] { return GetOpenFileNameA(&o); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"полёт 8.log"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(file), (fs::weakly_canonical(dir) / "полёты" / "полёт 8.log").string());
  fs::remove_all(dir);
}

}  // namespace

namespace {

std::vector<int> g_commands;
INT_PTR RecordCommands(HWND, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) g_commands.push_back(LOWORD(w));
  return m == WM_COMMAND;
}

TEST_F(ControlTest, SetDefIdMovesTheDefaultButtonAndEnterFollowsIt) {
  TDialogTemplate t;
  t.Caption = "Связь";
  t.Style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  auto add = [&](const char* cls, const char* text, int id, DWORD style) {
    TDialogItem i;
    i.ClassName = cls;
    i.Text = text;
    i.Id = id;
    i.Style = WS_VISIBLE | WS_TABSTOP | style;
    i.Width = 120;
    i.Height = 22;
    t.Items.push_back(i);
  };
  add("EDIT", "", 100, WS_BORDER);
  add("BUTTON", "Подключить", 201, BS_DEFPUSHBUTTON);
  add("BUTTON", "Проверить", 202, BS_PUSHBUTTON);
  HWND dlg = CreateDialogIndirectParamA(nullptr, t, Parent, &RecordCommands, 0);
  ASSERT_NE(dlg, nullptr);
  auto kind = [&](int id) { return GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & BS_TYPEMASK; };
  // keys reach the modeless dialog through IsDialogMessage, as an application's loop does it
  auto press = [&](UINT vk) {
    InjectKey(vk, true);
    InjectKey(vk, false);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    PumpMessagesUntilIdle();
  };
  SendMessageA(dlg, DM_SETDEFID, 202, 0);
  EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), LRESULT(MAKELONG(202, DC_HASDEFID)));
  SetFocus(GetDlgItem(dlg, 100));
  PumpMessagesUntilIdle();
  EXPECT_EQ(kind(202), DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(kind(201), DWORD(BS_PUSHBUTTON));
  g_commands.clear();
  press(VK_RETURN);
  EXPECT_EQ(g_commands, std::vector<int>{202}) << "Enter in the edit presses the new default";
  // a focused push button is the default while it has the focus, then the look goes back
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 201));
  EXPECT_EQ(kind(201), DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(kind(202), DWORD(BS_PUSHBUTTON));
  g_commands.clear();
  press(VK_RETURN);
  EXPECT_EQ(g_commands, std::vector<int>{201});
  press(VK_TAB);
  press(VK_TAB);  // round to the edit
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 100));
  EXPECT_EQ(kind(202), DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(kind(201), DWORD(BS_PUSHBUTTON));
  DestroyWindow(dlg);
}

}  // namespace

// Paints one of each standard control into a window on the headless display and writes the
// window's image as a PPM file, for looking at the plain look: snapshot <out.ppm>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"
#include "tests/support/ui/ppm.h"

namespace {
// Draws controls on a headless display and writes one window to the path in argv[1]. With "color"
// or "file" as second argument it opens that modal dialog: a timer started beforehand fires inside
// the dialog's message loop, and its callback dumps the active window and cancels it. Otherwise it
// fills a window of its own with controls, lets them paint and dumps that, returning 1 if the
// image could not be read or written and 2 if no path was given. g_out hands the path to the timer
// callback, so it is set before the timer starts.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
}  // namespace

const char* g_out = nullptr;
bool Dump(HWND w, const char* path);

void CaptureAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat, so this one is stopped first. The id has to come from the parameter: for a
  // timer without a window, SetTimer chooses its own id.
  KillTimer(nullptr, id);
  // The main function is still blocked in the dialog call and has no handle to pass, so the dialog
  // is found as the active window.
  HWND dlg = GetActiveWindow();
  Dump(dlg, g_out);
  // The same command a click on Cancel sends. It is posted, so the dialog handles it after this
  // callback has returned, and the blocked call then ends.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dlg, IDCANCEL)));
}

bool Dump(HWND w, const char* path) {
  std::vector<uint32_t> px;
  int width = 0, height = 0;
  // If the image cannot be read, no file is written.
  return ReadWindowImage(w, &px, &width, &height) && orvalin_test::WritePpm(path, px.data(), width, height);
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[2]) == "color") {
    UseHeadlessDisplay(1024, 768);
    g_out = argv[1];
    SetTimer(nullptr, 1, 100, &CaptureAndClose);
    CHOOSECOLORA cc;
    cc.rgbResult = RGB(0, 128, 255);
    // Makes the dialog start with the colour in rgbResult.
    cc.Flags = CC_RGBINIT;
    ChooseColorA(&cc);
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "file") {
    // the file dialog, captured once it is up: snapshot <out.ppm> file
    UseHeadlessDisplay(1024, 768);
    g_out = argv[1];
    SetTimer(nullptr, 1, 100, &CaptureAndClose);
    // Used both ways: it holds the suggested name on entry and receives the chosen path.
    char name[512] = "запись.csv";
    OPENFILENAMEA o;
    o.lpstrFile = name;
    o.nMaxFile = sizeof name;
    // Pairs of caption and pattern. The list ends with two zero bytes: the written one and the
    // literal's own terminator.
    o.lpstrFilter = "Таблицы (*.csv)\0*.csv\0Все файлы (*.*)\0*.*\0";
    o.lpstrInitialDir = ".";  // the folder it is started in
    GetSaveFileNameA(&o);
    return 0;
  }
  if (argc < 2) return 2;
  UseHeadlessDisplay(1024, 768);
  RegisterControlClasses();
  WNDCLASSA wc;
  wc.lpfnWndProc = &Proc;
  wc.lpszClassName = "SnapshotHost";
  // A class background may be a system colour index plus one instead of a real brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, "SnapshotHost", "Элементы", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 560, 420,
                             nullptr, nullptr, nullptr, nullptr);
  HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h, DWORD ex = 0) {
    HWND c = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top, nullptr, nullptr, nullptr);
    SendMessageA(c, WM_SETFONT, WPARAM(font), TRUE);
    return c;
  };
  // The group box is a sibling of the buttons drawn inside it, not their parent, so their
  // coordinates are still those of the host window.
  make("BUTTON", "Группа", BS_GROUPBOX, 10, 10, 200, 150);
  make("BUTTON", "Кнопка", BS_DEFPUSHBUTTON, 20, 30, 85, 25);
  HWND chk = make("BUTTON", "Флажок", BS_AUTOCHECKBOX, 20, 62, 150, 20);
  SendMessageA(chk, BM_SETCHECK, BST_CHECKED, 0);
  HWND three = make("BUTTON", "Три состояния", BS_AUTO3STATE, 20, 84, 150, 20);
  SendMessageA(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  HWND r1 = make("BUTTON", "Выбор 1", BS_AUTORADIOBUTTON | WS_GROUP, 20, 106, 150, 20);
  make("BUTTON", "Выбор 2", BS_AUTORADIOBUTTON, 20, 128, 150, 20);
  SendMessageA(r1, BM_SETCHECK, BST_CHECKED, 0);
  make("STATIC", "Надпись: текст метки", SS_LEFT, 230, 14, 200, 16);
  HWND e = make("EDIT", "Привет, мир", ES_AUTOHSCROLL, 230, 34, 200, 22, WS_EX_CLIENTEDGE);
  HWND memo = make("EDIT", "Первая строка\r\nВторая строка\r\nТретья", ES_MULTILINE | WS_VSCROLL, 230, 62, 200, 70,
                   WS_EX_CLIENTEDGE);
  (void)memo;
  HWND lb = make("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, 10, 170, 150, 90, WS_EX_CLIENTEDGE);
  for (const char* s : {"Альфа", "Бета", "Гамма", "Дельта", "Эпсилон", "Дзета", "Эта"}) SendMessageA(lb, LB_ADDSTRING, 0, LPARAM(s));
  SendMessageA(lb, LB_SETCURSEL, 1, 0);
  HWND cb = make("COMBOBOX", "", CBS_DROPDOWNLIST, 170, 170, 160, 24);
  for (const char* s : {"Красный", "Зелёный", "Синий"}) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(s));
  SendMessageA(cb, CB_SETCURSEL, 1, 0);
  HWND cb2 = make("COMBOBOX", "", CBS_DROPDOWN, 340, 170, 160, 24);
  SetWindowTextA(cb2, "правка");
  HWND pb = make("msctls_progress32", "", PBS_SMOOTH, 170, 210, 200, 18);
  SendMessageA(pb, PBM_SETPOS, 60, 0);
  HWND pb2 = make("msctls_progress32", "", 0, 170, 235, 200, 18);
  SendMessageA(pb2, PBM_SETPOS, 40, 0);
  make("msctls_updown32", "", 0, 380, 210, 18, 30);
  make("SCROLLBAR", "", SBS_HORZ, 10, 270, 200, 17);
  make("STATIC", "", SS_ETCHEDHORZ, 10, 300, 500, 2);
  HWND ic = make("STATIC", "", SS_ICON, 10, 310, 32, 32);
  SendMessageA(ic, STM_SETICON, 32515, 0);
  make("BUTTON", "Недоступна", BS_PUSHBUTTON | WS_DISABLED, 60, 315, 100, 25);
  // tabs in rows and two running marquees
  HWND tabs = make("SysTabControl32", "", TCS_MULTILINE, 180, 310, 200, 80);
  for (const char* t : {"Высота", "Скорость", "Ускорение", "Давление", "Заряд"}) {
    TCITEMA it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>(t);
    SendMessageA(tabs, TCM_INSERTITEMA, 99, LPARAM(&it));
  }
  SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
  HWND mq = make("msctls_progress32", "", PBS_MARQUEE | PBS_SMOOTH, 395, 320, 150, 16);
  HWND mq2 = make("msctls_progress32", "", PBS_MARQUEE, 395, 345, 150, 16);
  SendMessageA(mq, PBM_SETMARQUEE, TRUE, 10);
  SendMessageA(mq2, PBM_SETMARQUEE, TRUE, 10);
  // One pump returns as soon as the queue is idle. Thirty rounds with 5 ms pauses give the marquee
  // timers at least 150 ms to move the bars.
  for (int i = 0; i < 30; ++i) {
    PumpMessagesUntilIdle();
    usleep(5000);
  }
  // An edit control normally hides its selection without the focus, so the focus is set before
  // selecting.
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 0, 6);
  // "color" and "file" have already returned, so any other second argument adds the open drop-down
  // list to the picture.
  if (argc > 2) SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessagesUntilIdle();
  bool ok = Dump(top, argv[1]);
  DestroyWindow(top);
  PumpMessagesUntilIdle();
  return ok ? 0 : 1;
}

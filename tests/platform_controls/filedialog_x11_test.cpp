// The open and save dialogs on the X server, driven as a user drives them: XTest presses keys
// and clicks on the dialog's own windows, over a small temporary folder.
//
// A step runs from a thread timer inside the dialog's modal loop. Under a window manager input
// passes through the manager first: a click on a window it has not yet focused is held (the
// pointer frozen) until it has focused and raised that window, and a new window gets the keyboard
// only once the manager gives it. So a step runs only once the server holds no key or button
// down (all that was pressed has reached its window) and the keyboard goes to the active window,
// and that was already so at the tick before: the loop reads the X connection before it gives
// out a timer message, so the step sees what the input before it did.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/filedialog.h"
#include "platform/display/x11_display.h"
#include "platform/user/display_backend.h"
#include "platform/user/user.h"
#include "tests/test_watchdog.h"

namespace {

namespace fs = std::filesystem;

Display* g_peer = nullptr;

// One user action on the server: keys (with modifiers held) or a click.
struct TInput {
  std::vector<KeySym> Held;
  KeySym Key = 0;
};
TInput K(KeySym key) { return {{}, key}; }
TInput Shift(KeySym key) { return {{XK_Shift_L}, key}; }
TInput Alt(KeySym key) { return {{XK_Alt_L}, key}; }
TInput Ctrl(KeySym key) { return {{XK_Control_L}, key}; }

void Press(const TInput& in) {
  for (KeySym m : in.Held) XTestFakeKeyEvent(g_peer, XKeysymToKeycode(g_peer, m), True, CurrentTime);
  KeyCode k = XKeysymToKeycode(g_peer, in.Key);
  XTestFakeKeyEvent(g_peer, k, True, CurrentTime);
  XTestFakeKeyEvent(g_peer, k, False, CurrentTime);
  for (auto m = in.Held.rbegin(); m != in.Held.rend(); ++m)
    XTestFakeKeyEvent(g_peer, XKeysymToKeycode(g_peer, *m), False, CurrentTime);
  XSync(g_peer, False);
}

// Clicks (twice for a double click) at a point of a window's client area.
void Click(HWND w, int x, int y, int times = 1) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  XTestFakeMotionEvent(g_peer, -1, p.x, p.y, CurrentTime);
  for (int i = 0; i < times; ++i) {
    XTestFakeButtonEvent(g_peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(g_peer, 1, False, CurrentTime);
  }
  XSync(g_peer, False);
}

// The steps of one dialog run: each gets the active window (the dialog, or a message box over it).
std::vector<std::function<void(HWND)>> g_steps;
size_t g_next = 0;
int g_idle = 0;
int g_unsettled = 0;   // ticks since the last step that the server was not yet settled
bool g_settled = false;  // it was at the tick before

// Where the server's keyboard goes: true when it follows the pointer (no window manager) or
// goes to the X window covering Active's rectangle.
bool KeyboardGoesTo(HWND Active) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(g_peer, &focus, &revert);
  if (focus == PointerRoot) return true;
  XWindowAttributes a;
  ::Window child;
  int x = 0, y = 0;
  if (focus == 0 || !XGetWindowAttributes(g_peer, focus, &a) ||
      !XTranslateCoordinates(g_peer, focus, DefaultRootWindow(g_peer), 0, 0, &x, &y, &child))
    return false;
  RECT r;
  GetWindowRect(Active, &r);
  return x == r.left && y == r.top && a.width == r.right - r.left && a.height == r.bottom - r.top;
}

// Nothing is held down on the server: every key and click sent has been let through.
bool NothingHeld() {
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(g_peer, DefaultRootWindow(g_peer), &root, &child, &rx, &ry, &wx, &wy, &mask);
  char keys[32];
  XQueryKeymap(g_peer, keys);
  return !(mask & (Button1Mask | Button2Mask | Button3Mask)) &&
         std::all_of(std::begin(keys), std::end(keys), [](char k) { return k == 0; });
}

void Tick(HWND, UINT, UINT_PTR id, DWORD) {
  HWND active = GetActiveWindow();
  if (!active) {
    // the dialog never came up, or is gone while steps remain: give up (the watchdog closes
    // what is left open) rather than wait
    if (++g_idle > 400) KillTimer(nullptr, id);
    return;
  }
  // without a window manager the keys go to the window under the pointer: it rests on the
  // active window's frame, where it touches nothing
  RECT r;
  GetWindowRect(active, &r);
  XTestFakeMotionEvent(g_peer, -1, r.left + 3, r.top + 3, CurrentTime);
  XSync(g_peer, False);
  bool settled = NothingHeld() && KeyboardGoesTo(active);
  bool ready = settled && g_settled;
  g_settled = settled;
  if (!ready && ++g_unsettled < 400) return;
  if (!ready) ADD_FAILURE() << "the server did not settle before step " << g_next << ": a key or button stays held, "
                            << "or the keyboard goes to another window than the active one";
  g_unsettled = 0;
  g_settled = false;
  if (g_next < g_steps.size()) g_steps[g_next++](active);
  if (g_next >= g_steps.size()) KillTimer(nullptr, id);
}

// What the dialog shows: its folder, the list's rows (folders in brackets), the chosen row.
std::string Folder(HWND d) {
  char buf[1024] = {};
  GetDlgItemTextA(d, IDC_FD_FOLDER, buf, sizeof buf);
  return buf;
}
std::string Cell(HWND list, int i, int column) {
  char buf[256] = {};
  LVITEMA it;
  it.iSubItem = column;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&it));
  return buf;
}
std::vector<std::string> Rows(HWND d) {
  HWND list = GetDlgItem(d, IDC_FD_LIST);
  std::vector<std::string> out;
  int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    LVITEMA it;
    it.mask = LVIF_IMAGE;
    it.iItem = i;
    SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&it));
    out.push_back(it.iImage == 0 ? "[" + Cell(list, i, 0) + "]" : Cell(list, i, 0));
  }
  return out;
}
std::string Chosen(HWND d) {
  HWND list = GetDlgItem(d, IDC_FD_LIST);
  int i = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  return i < 0 ? std::string() : Cell(list, i, 0);
}
// The centre of a list row, in the list's client coordinates.
POINT RowPoint(HWND list, int i) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r));
  return {r.left + 40, (r.top + r.bottom) / 2};
}
int RowOf(HWND list, const std::string& name) {
  int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (Cell(list, i, 0) == name) return i;
  return -1;
}

class FileDialogX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X server: DISPLAY is not set (./test.sh starts Xvfb)";
    for (int i = 0; i < 100 && !Display_; ++i) {
      Display_ = TX11Display::Open();
      if (!Display_) usleep(20000);  // an Xvfb resetting after the last test's connection
    }
    ASSERT_TRUE(Display_) << "the X server cannot be opened";
    SetDisplayBackend(Display_.get());
    RegisterControlClasses();
    g_peer = XOpenDisplay(nullptr);
    ASSERT_NE(g_peer, nullptr);
    int ev, err, major, minor;
    ASSERT_TRUE(XTestQueryExtension(g_peer, &ev, &err, &major, &minor)) << "the X server has no XTEST";
    // keys go to the window under the pointer, or to the one the program focuses
    XSetInputFocus(g_peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(g_peer, False);

    Root = fs::temp_directory_path() / ("orvalin_fdx_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    Home = fs::temp_directory_path() / ("orvalin_fdx_home_" + std::to_string(::getpid()));
    fs::remove_all(Home);
    for (const char* f : {"bravo", "alpha"}) fs::create_directories(Root / f);
    for (const char* f : {"Desktop", ".config"}) fs::create_directories(Home / f);
    auto file = [&](const fs::path& p, size_t size, int year) {
      std::ofstream(p) << std::string(size, 'x');
      std::tm tm{};
      tm.tm_year = year - 1900;
      tm.tm_mon = 5;
      tm.tm_mday = 1;
      tm.tm_hour = 12;
      tm.tm_isdst = -1;
      // exactly noon: a time taken from two clocks read one after the other lands a little
      // before it, and the list shows the minute before
      auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
      fs::last_write_time(p, fs::file_time_type::clock::from_sys(when));
    };
    file(Root / "charlie.log", 3000, 2020);
    file(Root / "delta.log", 10, 2024);
    file(Root / "Bad.log", 500, 2022);
    file(Root / "echo.txt", 1, 2021);
    file(Root / ".hidden.log", 1, 2021);
    file(Root / "bravo" / "inner.log", 1, 2021);
    std::ofstream(Home / ".config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    SaveEnv("HOME", Home.string());
    SaveEnv("XDG_CONFIG_HOME", (Home / ".config").string());
    g_steps.clear();
    g_next = 0;
    g_idle = 0;
  }
  void TearDown() override {
    for (auto& [k, v] : Saved_) v.empty() ? unsetenv(k.c_str()) : setenv(k.c_str(), v.c_str(), 1);
    std::error_code ec;
    if (!Root.empty()) fs::remove_all(Root, ec);
    if (!Home.empty()) fs::remove_all(Home, ec);
    if (g_peer) XCloseDisplay(g_peer);
    g_peer = nullptr;
    if (Display_) {
      SetDisplayBackend(nullptr);
      Display_.reset();
    }
  }
  void SaveEnv(const char* k, const std::string& v) {
    const char* old = std::getenv(k);
    Saved_.emplace_back(k, old ? old : "");
    setenv(k, v.c_str(), 1);
  }

  // Runs a dialog over Steps; the path chosen, "" when cancelled. A run whose steps are all
  // taken and that is still open is cancelled and fails.
  std::string Run(bool Save, const char* Title, std::vector<std::function<void(HWND)>> Steps, DWORD Flags = 0,
                  const std::string& InitialDir = {}) {
    std::string dir = InitialDir.empty() ? Root.string() : InitialDir;
    Steps.push_back([](HWND d) {
      ADD_FAILURE() << "the dialog is still open after its last step";
      PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    g_steps = std::move(Steps);
    g_next = 0;
    g_idle = 0;
    g_unsettled = 0;
    g_settled = false;
    char file[1024] = "";
    OPENFILENAMEA o;
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    o.lpstrFilter = "Журналы (*.log)\0*.log\0Все файлы\0*.*\0";
    o.lpstrDefExt = "log";
    o.lpstrInitialDir = dir.c_str();
    o.lpstrTitle = Title;
    o.Flags = Flags;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, &Tick);
    BOOL ok = orvalin_test::WatchedSteps([&] { return Save ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o); });
    KillTimer(nullptr, timer);
    return ok ? std::string(file) : std::string();
  }
  // A step that ends the run from the keyboard.
  static std::function<void(HWND)> Escape() {
    return [](HWND) { Press(K(XK_Escape)); };
  }
  std::string R(const std::string& rel) const { return rel.empty() ? Root.string() : (Root / rel).string(); }

  fs::path Root, Home;

 private:
  std::unique_ptr<TX11Display> Display_;
  std::vector<std::pair<std::string, std::string>> Saved_;
};

// Key sequences typed into a dialog that opens on the fixture folder with the name field
// focused, and where they lead: the folder shown, the row chosen, the window with the focus.
TEST_F(FileDialogX11Test, KeySequencesAndWhereTheyLead) {
  struct TCase {
    const char* Name;
    std::vector<TInput> Keys;
    std::string Folder;  // under the fixture; "..": its parent; "~": the home folder
    std::string Chosen;
    int FocusId;
  };
  const std::string parent = Root.parent_path().string(), self = Root.filename().string();
  const std::vector<TCase> cases = {
      {"Shift+Tab goes back to the list, the first Down takes the first row", {Shift(XK_Tab), K(XK_Down)}, "", "alpha",
       IDC_FD_LIST},
      {"Enter on a chosen folder opens it", {Shift(XK_Tab), K(XK_Down), K(XK_Down), K(XK_Return)}, "bravo", "",
       IDC_FD_LIST},
      {"Backspace in the list goes up with the folder left chosen",
       {Shift(XK_Tab), K(XK_Down), K(XK_Down), K(XK_Return), K(XK_BackSpace)}, "", "bravo", IDC_FD_LIST},
      {"Alt+Up from the name field goes up", {Alt(XK_Up)}, "..", self, IDC_FD_NAME},
      {"Alt+Up in the list goes up", {Shift(XK_Tab), Alt(XK_Up)}, "..", self, IDC_FD_LIST},
      {"Backspace in the name field only edits the name", {K(XK_BackSpace)}, "", "", IDC_FD_NAME},
      {"typing in the list finds the row", {Shift(XK_Tab), K(XK_d)}, "", "delta.log", IDC_FD_LIST},
      {"typing finds regardless of case", {Shift(XK_Tab), K(XK_b), K(XK_a)}, "", "Bad.log", IDC_FD_LIST},
      {"End takes the last row", {Shift(XK_Tab), K(XK_End)}, "", "delta.log", IDC_FD_LIST},
      {"Tab from the name goes to the types", {K(XK_Tab)}, "", "", IDC_FD_TYPES},
      {"Shift+Tab twice reaches the places, Down opens the first (home)",
       {Shift(XK_Tab), Shift(XK_Tab), K(XK_Down)}, "~", "", IDC_FD_PLACES},
      {"the next place down is the desktop", {Shift(XK_Tab), Shift(XK_Tab), K(XK_Down), K(XK_Down)}, "~/Desktop", "",
       IDC_FD_PLACES},
      {"Ctrl+H shows hidden files", {Ctrl(XK_h), Shift(XK_Tab), K(XK_Down), K(XK_Down), K(XK_Down)}, "",
       ".hidden.log", IDC_FD_LIST},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string folder, chosen;
    int focus = 0;
    std::vector<std::function<void(HWND)>> steps;
    // the pointer rests on the dialog's folder line, away from the lists
    steps.push_back([](HWND d) { Click(GetDlgItem(d, IDC_FD_FOLDER), 4, 4); });
    steps.push_back([](HWND d) { SetFocus(GetDlgItem(d, IDC_FD_NAME)); });
    for (const TInput& k : c.Keys) steps.push_back([k](HWND) { Press(k); });
    steps.push_back([&](HWND d) {
      folder = Folder(d);
      chosen = Chosen(d);
      focus = GetDlgCtrlID(GetFocus());
      Press(K(XK_Escape));
    });
    EXPECT_EQ(Run(false, "Ключи", steps), "");
    EXPECT_EQ(folder, c.Folder == ".." ? parent : c.Folder[0] == '~' ? Home.string() + c.Folder.substr(1) : R(c.Folder));
    EXPECT_EQ(chosen, c.Chosen);
    EXPECT_EQ(focus, c.FocusId);
  }
}

// The list's columns: name, size and date; a header click sorts by that column, a second click
// turns the order round; folders stay first. The arrow in the header shows the order.
TEST_F(FileDialogX11Test, HeaderClicksSortTheColumns) {
  std::vector<std::vector<std::string>> orders;
  std::vector<std::string> cells;
  std::vector<int> arrows;
  auto clickHeader = [](HWND d, int column) {
    HWND header = reinterpret_cast<HWND>(SendDlgItemMessageA(d, IDC_FD_LIST, LVM_GETHEADER, 0, 0));
    RECT r{};
    SendMessageA(header, HDM_GETITEMRECT, WPARAM(column), LPARAM(&r));
    Click(header, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto note = [&](HWND d) {
    orders.push_back(Rows(d));
    HWND header = reinterpret_cast<HWND>(SendDlgItemMessageA(d, IDC_FD_LIST, LVM_GETHEADER, 0, 0));
    int arrow = 0;
    for (int c = 0; c < 3; ++c) {
      HDITEMA it;
      it.mask = HDI_FORMAT;
      SendMessageA(header, HDM_GETITEMA, WPARAM(c), LPARAM(&it));
      if (it.fmt & HDF_SORTUP) arrow = c + 1;
      if (it.fmt & HDF_SORTDOWN) arrow = -(c + 1);
    }
    arrows.push_back(arrow);
  };
  Run(false, "Столбцы",
      {[&](HWND d) {
         note(d);
         HWND list = GetDlgItem(d, IDC_FD_LIST);
         int i = RowOf(list, "charlie.log");
         cells = {Cell(list, i, 1), Cell(list, i, 2), Cell(list, RowOf(list, "delta.log"), 1),
                  Cell(list, RowOf(list, "alpha"), 1)};
         clickHeader(d, 1);
       },
       [&](HWND d) {
         note(d);
         clickHeader(d, 1);
       },
       [&](HWND d) {
         note(d);
         clickHeader(d, 2);
       },
       [&](HWND d) {
         note(d);
         clickHeader(d, 0);
       },
       [&](HWND d) {
         note(d);
         Press(K(XK_Escape));
       }});
  using V = std::vector<std::string>;
  ASSERT_EQ(orders.size(), 5u);
  EXPECT_EQ(orders[0], (V{"[alpha]", "[bravo]", "Bad.log", "charlie.log", "delta.log"})) << "by name, case-blind";
  EXPECT_EQ(orders[1], (V{"[alpha]", "[bravo]", "delta.log", "Bad.log", "charlie.log"})) << "by size";
  EXPECT_EQ(orders[2], (V{"[bravo]", "[alpha]", "charlie.log", "Bad.log", "delta.log"})) << "by size, largest first";
  EXPECT_EQ(orders[3][2], "charlie.log") << "by date, oldest first";
  EXPECT_EQ(orders[3][4], "delta.log");
  EXPECT_EQ(orders[4], orders[0]);
  EXPECT_EQ(arrows, (std::vector<int>{1, 2, -2, 3, 1}));
  EXPECT_EQ(cells, (V{"2,9 КБ", "01.06.2020 12:00", "10 байт", ""}));
}

// Places and the list with the mouse: a place opens with one click, a folder with a double
// click, and a double-clicked file is the answer.
TEST_F(FileDialogX11Test, PlacesAndDoubleClicksWithTheMouse) {
  std::vector<std::string> placeNames;
  std::string afterPlace;
  std::string chosen = Run(
      false, "Мышь",
      {[&](HWND d) {
         HWND places = GetDlgItem(d, IDC_FD_PLACES);
         int n = int(SendMessageA(places, LVM_GETITEMCOUNT, 0, 0));
         for (int i = 0; i < n; ++i) placeNames.push_back(Cell(places, i, 0));
         POINT p = RowPoint(places, 1);
         Click(places, p.x, p.y);
       },
       [&](HWND d) {
         afterPlace = Folder(d);
         // back to the fixture by its path in the name field
         SetFocus(GetDlgItem(d, IDC_FD_NAME));
         SetDlgItemTextA(d, IDC_FD_NAME, Root.c_str());
         Press(K(XK_Return));
       },
       [&](HWND d) {
         HWND list = GetDlgItem(d, IDC_FD_LIST);
         POINT p = RowPoint(list, RowOf(list, "bravo"));
         Click(list, p.x, p.y, 2);
       },
       [&](HWND d) {
         HWND list = GetDlgItem(d, IDC_FD_LIST);
         POINT p = RowPoint(list, RowOf(list, "inner.log"));
         Click(list, p.x, p.y, 2);
       }});
  ASSERT_GE(placeNames.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(placeNames.begin(), placeNames.begin() + 3)),
            (std::vector<std::string>{"Домашняя папка", "Рабочий стол", "Файловая система"}));
  EXPECT_EQ(afterPlace, (Home / "Desktop").string());
  EXPECT_EQ(chosen, R("bravo/inner.log"));
}

// Saving over an existing file asks first when the caller wants that (the question defaults to
// No, which keeps the dialog open); without the flag the caller asks itself, so the dialog does not.
TEST_F(FileDialogX11Test, SavingOverAnExistingFileAsksOnlyWhenAskedTo) {
  std::string question;
  bool stillOpen = false;
  auto typeDelta = [](HWND d) {
    SetFocus(GetDlgItem(d, IDC_FD_NAME));
    SetDlgItemTextA(d, IDC_FD_NAME, "delta");
    Press(K(XK_Return));
  };
  std::string saved = Run(true, "Сохранить с вопросом",
                          {typeDelta,
                           [&](HWND box) {
                             char text[256] = {};
                             GetDlgItemTextA(box, IDC_MSGBOX_TEXT, text, sizeof text);
                             question = text;
                             Press(K(XK_Return));  // No, the default
                           },
                           [&](HWND d) {
                             stillOpen = GetDlgItem(d, IDC_FD_LIST) != nullptr;
                             Press(K(XK_Return));
                           },
                           [&](HWND box) {
                             HWND yes = GetDlgItem(box, IDYES);
                             RECT r;
                             GetClientRect(yes, &r);
                             Click(yes, r.right / 2, r.bottom / 2);
                           }},
                          OFN_OVERWRITEPROMPT);
  EXPECT_EQ(question, "Файл «delta.log» уже существует.\nЗаменить его?");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(saved, R("delta.log"));
  EXPECT_EQ(Run(true, "Сохранить без вопроса", {typeDelta}), R("delta.log"));
}

// Each dialog comes back where its user last chose a file, unless the caller asks for another
// folder; another dialog keeps its own.
TEST_F(FileDialogX11Test, EachDialogRemembersItsLastFolder) {
  auto chooseInner = std::vector<std::function<void(HWND)>>{
      [](HWND d) {
        SetFocus(GetDlgItem(d, IDC_FD_NAME));
        SetDlgItemTextA(d, IDC_FD_NAME, "bravo");
        Press(K(XK_Return));
      },
      [](HWND d) {
        SetDlgItemTextA(d, IDC_FD_NAME, "inner.log");
        Press(K(XK_Return));
      }};
  ASSERT_EQ(Run(false, "Память", chooseInner), R("bravo/inner.log"));
  std::vector<std::string> starts;
  auto startsIn = [&](const char* title, const std::string& dir) {
    Run(false, title,
        {[&](HWND d) {
          starts.push_back(Folder(d));
          Press(K(XK_Escape));
        }},
        0, dir);
  };
  startsIn("Память", Root.string());
  startsIn("Другой диалог", Root.string());
  startsIn("Память", R("alpha"));
  startsIn("Память", Root.string());  // a cancelled run remembers nothing
  EXPECT_EQ(starts, (std::vector<std::string>{R("bravo"), R(""), R("alpha"), R("bravo")}));
}

}  // namespace

// The X11 display against an X server (Xvfb in CTest): what the window system shows appears on
// the screen, and X input comes back as window messages.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/synch.h"
#include "platform/display/x11_display.h"
#include "platform/user/user.h"
#include "tests/platform_display/x11_private_server.h"

namespace {

using x11test::TPrivateServer;
using x11test::WaitFor;

std::vector<std::pair<UINT, WPARAM>> g_log;
std::map<HWND, COLORREF> g_colours;  // windows painted in another colour than the default
std::vector<WPARAM> g_commands;      // the system commands windows received
std::map<HWND, POINT> g_minTrack;    // the smallest size windows answer to WM_GETMINMAXINFO
std::vector<std::pair<HWND, UINT>> g_input;  // presses and keys, with the window that got them
int g_activations = 0;                       // WM_ACTIVATE that made a window active
std::vector<HWND> g_closes;                  // WM_CLOSE, in order
std::vector<HWND> g_keepOnClose;             // windows that refuse to close

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      HBRUSH b = CreateSolidBrush(g_colours.count(h) ? g_colours[h] : RGB(200, 20, 40));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_KEYDOWN: case WM_CHAR:
      g_log.push_back({m, w});
      g_input.push_back({h, m});
      break;
    case WM_NCLBUTTONDOWN:
      g_input.push_back({h, m});
      break;
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) ++g_activations;
      break;
    case WM_SYSCOMMAND:
      g_commands.push_back(w & 0xFFF0);
      break;
    case WM_CLOSE:
      g_closes.push_back(h);
      if (std::find(g_keepOnClose.begin(), g_keepOnClose.end(), h) != g_keepOnClose.end()) return 0;
      break;
    case WM_GETMINMAXINFO:
      if (g_minTrack.count(h)) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = g_minTrack[h];
      return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

class X11Test : public ::testing::Test {
 protected:
  // Tests that need a server of their own start one before the fixture opens the display.
  virtual bool OwnServer(std::string* Why) { return true; }
  void SetUp() override {
    std::string why;
    if (!OwnServer(&why)) FAIL() << why;
    const char* d = getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X server: DISPLAY is not set (./test.sh starts Xvfb)";
    // an Xvfb started without -noreset resets when the previous test's last connection closes,
    // and refuses connections for that moment
    WaitFor([&] { return (Display_ = TX11Display::Open()) != nullptr; }, 3);
    if (!Display_) GTEST_SKIP() << "the X server cannot be opened";
    SetDisplayBackend(Display_.get());
    Peer = XOpenDisplay(nullptr);
    ASSERT_NE(Peer, nullptr);
    static bool registered = false;
    if (!registered) {
      registered = true;
      WNDCLASSA wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "X11TestWindow";
      RegisterClassA(&wc);
    }
    g_log.clear();
    g_commands.clear();
    g_input.clear();
    g_activations = 0;
    g_closes.clear();
    g_keepOnClose.clear();
  }
  void TearDown() override {
    for (HWND h : Windows)
      if (IsWindow(h)) DestroyWindow(h);
    g_colours.clear();
    g_minTrack.clear();
    if (Peer) XCloseDisplay(Peer);
    if (Display_) {
      SetDisplayBackend(nullptr);
      Display_.reset();
    }
  }
  // Lets both sides of the connection settle.
  void Settle(int ms = 300) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      PumpMessagesUntilIdle();
      Display_->Flush();
      XSync(Peer, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // WM_NAME read as the X conventions have it (STRING is Latin-1, COMPOUND_TEXT anything), as UTF-8.
  std::string WmName(::Window W, Atom* Encoding = nullptr) {
    XTextProperty prop{};
    if (!XGetWMName(Peer, W, &prop) || !prop.value) return {};
    if (Encoding) *Encoding = prop.encoding;
    char** list = nullptr;
    int count = 0;
    std::string name;
    if (Xutf8TextPropertyToTextList(Peer, &prop, &list, &count) >= Success && count > 0) name = list[0];
    if (list) XFreeStringList(list);
    XFree(prop.value);
    return name;
  }
  // The X window that shows a top-level window: the one whose name is Title, a child of the
  // root or of the frame a window manager put it in.
  ::Window FindByTitle(const char* Title, ::Window Under = 0, int Depth = 0) {
    ::Window root = Under ? Under : DefaultRootWindow(Peer), parent, *kids = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    if (XQueryTree(Peer, root, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; ++i)
        if (WmName(kids[i]) == Title) found = kids[i];
      for (unsigned i = 0; i < n && !found && Depth < 1; ++i) found = FindByTitle(Title, kids[i], Depth + 1);
      if (kids) XFree(kids);
    }
    return found;
  }
  // The X window that has the keyboard.
  ::Window XFocus() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(Peer, &focus, &revert);
    return focus;
  }
  bool WindowManagerRuns() { return XGetSelectionOwner(Peer, XInternAtom(Peer, "WM_S0", False)) != None; }
  // A press and release of the left button at a screen point, as a user's hand makes them.
  void ClickAt(POINT At) {
    XTestFakeMotionEvent(Peer, -1, At.x, At.y, CurrentTime);
    XTestFakeButtonEvent(Peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(Peer, 1, False, CurrentTime);
    XSync(Peer, False);
  }
  HWND Make(const char* Title, DWORD Style, DWORD Ex, int X, int Y, int W, int H) {
    HWND h = CreateWindowExA(Ex, "X11TestWindow", Title, Style, X, Y, W, H, nullptr, nullptr, nullptr, nullptr);
    Windows.push_back(h);
    return h;
  }
  // The screen pixel at (X, Y) as the X server shows it, RGB.
  uint32_t RootPixel(int X, int Y) {
    XImage* img = XGetImage(Peer, DefaultRootWindow(Peer), X, Y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xDEADBEEF;
    unsigned long px = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return uint32_t(px & 0xFFFFFF);
  }
  // Waits (without running the program's message loop) until the screen shows Want at (X, Y),
  // each channel within Tolerance.
  bool RootShows(int X, int Y, uint32_t Want, int Tolerance = 0) {
    return WaitFor([&] {
      uint32_t got = RootPixel(X, Y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((Want >> shift) & 0xFF)) > Tolerance) return false;
      return true;
    }, 5);
  }
  std::unique_ptr<TX11Display> Display_;
  ::Display* Peer = nullptr;
  std::vector<HWND> Windows;
};

// The test's own X server named by DISPLAY while the test runs.
class X11PrivateTest : public X11Test {
 protected:
  X11PrivateTest(bool Compositor, const char* Screen) : Compositor_(Compositor), Screen_(Screen) {}
  bool OwnServer(std::string* Why) override {
    const char* was = getenv("DISPLAY");
    Saved_ = was ? was : "";
    HadDisplay_ = was != nullptr;
    if (!Server_.Start(Compositor_, Screen_, Why)) return false;
    setenv("DISPLAY", Server_.Name.c_str(), 1);
    return true;
  }
  void TearDown() override {
    X11Test::TearDown();
    if (HadDisplay_) setenv("DISPLAY", Saved_.c_str(), 1);
    else unsetenv("DISPLAY");
  }
  TPrivateServer Server_;

 private:
  bool Compositor_;
  const char* Screen_;
  std::string Saved_;
  bool HadDisplay_ = false;
};

class X11CompositedTest : public X11PrivateTest {
 protected:
  X11CompositedTest() : X11PrivateTest(true, "320x240x24") {}
};

class X11MonitorsTest : public X11PrivateTest {
 protected:
  X11MonitorsTest() : X11PrivateTest(false, "1600x600x24") {}
};

// A 32-bit picture: the left half one BGRA pixel, the right half another.
struct THalves {
  THalves(int W, int H, uint32_t Left, uint32_t Right) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    Bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) px[y * W + x] = x < W / 2 ? Left : Right;
    Dc = CreateCompatibleDC(nullptr);
    Old = SelectObject(Dc, ToObj(Bmp));
  }
  ~THalves() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
  HBITMAP Bmp;
  HDC Dc;
  HGDIOBJ Old;
};

// Shows a 40 x 40 layered window at (40, 40) over a blue one, its left half green at half alpha
// (premultiplied), its right half opaque red; returns the layered window.
HWND ShowHalves(std::function<HWND(const char*, DWORD, DWORD, int, int, int, int)> Make) {
  HWND back = Make("Фон", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 20, 20, 100, 100);
  g_colours[back] = RGB(0, 0, 255);
  InvalidateRect(back, nullptr, TRUE);
  HWND top = Make("Слой", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_LAYERED, 40, 40, 40, 40);
  THalves pic(40, 40, 0x80008000u, 0xFFFF0000u);
  SIZE size{40, 40};
  POINT at{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(UpdateLayeredWindow(top, nullptr, nullptr, &size, pic.Dc, &at, 0x1FFFFFFF, &blend, ULW_ALPHA));
  ShowWindow(top, SW_SHOWNOACTIVATE);
  return top;
}

TEST_F(X11Test, WindowsAppearWithTheirPixelsTitleAndNoDecorations) {
  HWND h = Make("Окно X11", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 50, 300, 200);
  Settle();
  ::Window xw = FindByTitle("Окно X11");
  ASSERT_NE(xw, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(Peer, xw, &a);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_FALSE(a.override_redirect);
  // the client area shows what the window painted
  POINT c{150, 120};
  ScreenToClient(h, &c);
  POINT s{150, 120};
  XImage* img = XGetImage(Peer, DefaultRootWindow(Peer), s.x, s.y, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  unsigned long px = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  EXPECT_EQ(px & 0xFFFFFF, 0xC81428u);
  // the UTF-8 title and the "no decorations" hint for the desktop
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(Peer, xw, XInternAtom(Peer, "_NET_WM_NAME", False), 0, 256, False, AnyPropertyType, &type, &format, &n,
                     &after, &data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), "Окно X11");
  XFree(data);
  data = nullptr;
  // WM_NAME for the tools that read only it: Cyrillic cannot be a Latin-1 STRING; a Latin title
  // can, and stays one
  Atom encoding = 0;
  EXPECT_EQ(WmName(xw, &encoding), "Окно X11");
  EXPECT_EQ(encoding, XInternAtom(Peer, "COMPOUND_TEXT", False));
  SetWindowTextA(h, "Fenêtre");
  Settle(150);
  EXPECT_EQ(WmName(xw, &encoding), "Fenêtre");
  EXPECT_EQ(encoding, XA_STRING);
  SetWindowTextA(h, "Окно X11");
  XGetWindowProperty(Peer, xw, XInternAtom(Peer, "_MOTIF_WM_HINTS", False), 0, 5, False, AnyPropertyType, &type, &format,
                     &n, &after, &data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0);  // decorations: none
  XFree(data);
  // moving the window moves the X window
  SetWindowPos(h, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Settle();
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(Peer, xw, DefaultRootWindow(Peer), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  // hiding unmaps it
  ShowWindow(h, SW_HIDE);
  Settle(150);
  XGetWindowAttributes(Peer, xw, &a);
  EXPECT_NE(a.map_state, IsViewable);
}

TEST_F(X11Test, PopupsFloatFreeOfTheDesktop) {
  Make("Всплывающее", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 10, 10, 80, 60);
  Settle(200);
  ::Window xw = FindByTitle("Всплывающее");
  ASSERT_NE(xw, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(Peer, xw, &a);
  EXPECT_TRUE(a.override_redirect);
}

TEST_F(X11Test, XInputBecomesWindowMessages) {
  HWND h = Make("Ввод", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  Settle();
  ::Window xw = FindByTitle("Ввод");
  ASSERT_NE(xw, 0u);
  SetFocus(h);
  POINT in{0, 0};
  ClientToScreen(h, &in);
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xbutton.type = ButtonPress;
  e.xbutton.window = xw;
  e.xbutton.root = DefaultRootWindow(Peer);
  e.xbutton.x_root = in.x + 10;
  e.xbutton.y_root = in.y + 10;
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  XSendEvent(Peer, xw, False, ButtonPressMask, &e);
  e.xbutton.type = ButtonRelease;
  XSendEvent(Peer, xw, False, ButtonReleaseMask, &e);
  memset(&e, 0, sizeof e);
  e.xkey.type = KeyPress;
  e.xkey.window = xw;
  e.xkey.root = DefaultRootWindow(Peer);
  e.xkey.keycode = XKeysymToKeycode(Peer, XK_a);
  e.xkey.same_screen = True;
  XSendEvent(Peer, xw, False, KeyPressMask, &e);
  e.xkey.type = KeyRelease;
  XSendEvent(Peer, xw, False, KeyReleaseMask, &e);
  XFlush(Peer);
  Settle();
  std::vector<std::pair<UINT, WPARAM>> want = {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}};
  EXPECT_EQ(g_log, want);
}

// Alt pressed in the program and released while another client held the keyboard (a window
// manager's Alt+Tab or Alt+Space): the program follows the server, so typing goes on as text
// and the bare Alt's release never opens the menu bar.
TEST_F(X11Test, AKeyReleasedInAnotherClientIsNotHeldOn) {
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  HWND h = Make("Клавиатура", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  Settle();
  ::Window xw = FindByTitle("Клавиатура");
  ASSERT_NE(xw, 0u);
  XSetInputFocus(Peer, xw, RevertToParent, CurrentTime);
  Settle(150);
  SetFocus(h);
  const KeyCode alt = XKeysymToKeycode(Peer, XK_Alt_L), a = XKeysymToKeycode(Peer, XK_a);
  XTestFakeKeyEvent(Peer, alt, True, CurrentTime);
  XSync(Peer, False);
  ASSERT_TRUE(WaitFor([&] { PumpMessagesUntilIdle(); return GetKeyState(VK_MENU) < 0; }, 3));
  // the manager takes the keyboard, the release goes there, and it gives the keyboard back
  ASSERT_EQ(XGrabKeyboard(Peer, DefaultRootWindow(Peer), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XTestFakeKeyEvent(Peer, alt, False, CurrentTime);
  XUngrabKeyboard(Peer, CurrentTime);
  XSync(Peer, False);
  Settle(200);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  g_log.clear();
  XTestFakeKeyEvent(Peer, a, True, CurrentTime);
  XTestFakeKeyEvent(Peer, a, False, CurrentTime);
  XSync(Peer, False);
  Settle();
  std::vector<std::pair<UINT, WPARAM>> want = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}};
  EXPECT_EQ(g_log, want);
}

// Under a real window manager (this test runs again with openbox on its screen): Alt+Tab goes to
// the manager, which grabs the keyboard and takes Alt's release; typing afterwards must reach the
// window as plain keys, not as Alt held on.
TEST_F(X11Test, UnderAWindowManagerTypingFollowsAltTab) {
  Atom check = XInternAtom(Peer, "_NET_SUPPORTING_WM_CHECK", True);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  if (check == None || XGetWindowProperty(Peer, DefaultRootWindow(Peer), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &data) != Success || items == 0)
    GTEST_SKIP() << "no window manager on this screen";
  XFree(data);
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  HWND h = Make("Клавиатура под менеджером", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  SetFocus(h);
  // the manager maps the window into its frame and gives it the focus
  ASSERT_TRUE(WaitFor([&] {
    PumpMessagesUntilIdle();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(Peer, &focus, &revert);
    return focus != None && focus != PointerRoot && GetFocus() == h;
  }, 5));
  const KeyCode alt = XKeysymToKeycode(Peer, XK_Alt_L), tab = XKeysymToKeycode(Peer, XK_Tab),
                a = XKeysymToKeycode(Peer, XK_a);
  // each key once the manager has taken the one before, as a hand is slower than the manager
  for (auto [key, down] : {std::pair{alt, True}, {tab, True}, {tab, False}, {alt, False}}) {
    XTestFakeKeyEvent(Peer, key, down, CurrentTime);
    XSync(Peer, False);
    Settle(150);
  }
  g_log.clear();
  XTestFakeKeyEvent(Peer, a, True, CurrentTime);
  XTestFakeKeyEvent(Peer, a, False, CurrentTime);
  XSync(Peer, False);
  std::vector<std::pair<UINT, WPARAM>> want = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}};
  EXPECT_TRUE(WaitFor([&] { PumpMessagesUntilIdle(); return g_log.size() >= want.size(); }, 5));
  EXPECT_EQ(g_log, want);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

// On a bare server nobody gives the keyboard to a window: it follows the pointer. The program
// gives it to its active window itself, so typing reaches that window wherever the pointer is.
TEST_F(X11Test, WithoutAWindowManagerTheActiveWindowTakesTheKeyboard) {
  if (XGetSelectionOwner(Peer, XInternAtom(Peer, "WM_S0", False)) != None)
    GTEST_SKIP() << "a window manager gives the keyboard on this screen";
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  // as a bare server starts: the keyboard goes where the pointer is, here away from the window
  XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
  XTestFakeMotionEvent(Peer, -1, 1200, 1000, CurrentTime);
  XSync(Peer, False);
  HWND h = Make("Активное окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  SetFocus(h);
  Settle();
  ::Window xw = FindByTitle("Активное окно");
  ASSERT_NE(xw, 0u);
  ASSERT_EQ(GetActiveWindow(), h);
  ::Window focus = 0;
  int revert = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        XGetInputFocus(Peer, &focus, &revert);
        return focus == xw;
      },
      3));
  g_log.clear();
  const KeyCode a = XKeysymToKeycode(Peer, XK_a);
  XTestFakeKeyEvent(Peer, a, True, CurrentTime);
  XTestFakeKeyEvent(Peer, a, False, CurrentTime);
  XSync(Peer, False);
  std::vector<std::pair<UINT, WPARAM>> want = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}};
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return g_log.size() >= want.size();
      },
      3));
  EXPECT_EQ(g_log, want);
  // the program's own windows pass it on as they are activated
  HWND other = Make("Второе окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 400, 60, 200, 150);
  SetFocus(other);
  Settle();
  ::Window xo = FindByTitle("Второе окно");
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        XGetInputFocus(Peer, &focus, &revert);
        return focus == xo;
      },
      3));
  XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(Peer, False);
}

// A box over one window of the program closes while the pointer rests on another, disabled
// until then (a click there was refused): on a bare server the keyboard goes where the pointer is
// as the box goes, and the program gives it to the box's owner. What the server said before the
// program's choice must not undo that choice: each such undoing answers an older event in turn,
// and the two windows would trade the keyboard without end.
TEST_F(X11Test, WithoutAWindowManagerTheKeyboardSettlesWhenAModalBoxCloses) {
  if (WindowManagerRuns()) GTEST_SKIP() << "a window manager gives the keyboard on this screen";
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  HWND main = Make("Главное окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 40, 300, 200);
  HWND settings = Make("Окно настроек", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 400, 40, 300, 200);
  HWND box = CreateWindowExA(0, "X11TestWindow", "Вопрос", WS_POPUP | WS_CAPTION | WS_VISIBLE, 450, 100, 200, 100,
                             settings, nullptr, nullptr, nullptr);
  Windows.push_back(box);
  EnableWindow(main, FALSE);
  EnableWindow(settings, FALSE);
  SetFocus(box);
  Settle(100);
  const ::Window xs = FindByTitle("Окно настроек"), xb = FindByTitle("Вопрос");
  ASSERT_NE(xb, 0u);
  ASSERT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return XFocus() == xb;
      },
      3));
  ClickAt(POINT{150, 150});
  Settle(100);
  g_activations = 0;
  EnableWindow(main, TRUE);
  EnableWindow(settings, TRUE);
  DestroyWindow(box);
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return XFocus() == xs && GetActiveWindow() == settings;
      },
      3));
  // settled: nothing moves the keyboard any more
  const int settledAt = g_activations;
  Settle(300);
  EXPECT_EQ(g_activations, settledAt);
  EXPECT_LE(g_activations, 2);
  EXPECT_EQ(XFocus(), xs);
  EXPECT_EQ(GetActiveWindow(), settings);
  XTestFakeMotionEvent(Peer, -1, 1200, 1000, CurrentTime);
  XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(Peer, False);
}

// A click on a window that a modal one blocks leaves the keyboard with the modal window and starts
// nothing in either: no press, no move. A window manager is told which window the modal one
// belongs to; one that activates the clicked window anyway (it need not know the two belong
// together) sees the program hand the keyboard on. Typing goes on in the modal window. The test
// runs again under openbox.
TEST_F(X11Test, AClickOnAWindowAModalOneBlocksLeavesTheKeyboardWithIt) {
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  for (bool owned : {true, false}) {
    SCOPED_TRACE(owned ? "the modal window belongs to the blocked one" : "the modal window belongs to no window");
    HWND main = Make("Заблокированное окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 40, 500, 400);
    HWND box = CreateWindowExA(0, "X11TestWindow", "Модальное окно", WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 120, 200,
                               120, owned ? main : nullptr, nullptr, nullptr, nullptr);
    Windows.push_back(box);
    EnableWindow(main, FALSE);
    ShowWindow(box, SW_SHOW);
    SetFocus(box);
    ::Window xb = 0, xm = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          PumpMessagesUntilIdle();
          xb = FindByTitle("Модальное окно");
          xm = FindByTitle("Заблокированное окно");
          return xb && XFocus() == xb && GetActiveWindow() == box;
        },
        5));
    if (owned) {
      ::Window transientFor = 0;
      EXPECT_TRUE(XGetTransientForHint(Peer, xb, &transientFor) && transientFor == xm);
      Atom type = None;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      const Atom modal = XInternAtom(Peer, "_NET_WM_STATE_MODAL", False);
      bool marked = false;
      if (XGetWindowProperty(Peer, xb, XInternAtom(Peer, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM, &type, &format,
                             &items, &left, &data) == Success &&
          data) {
        for (unsigned long i = 0; i < items; ++i) marked |= Atom(reinterpret_cast<long*>(data)[i]) == modal;
        XFree(data);
      }
      EXPECT_TRUE(marked) << "no _NET_WM_STATE_MODAL";
    }
    const RECT placed = [&] {
      RECT r;
      GetWindowRect(box, &r);
      return r;
    }();
    g_input.clear();
    g_commands.clear();
    ClickAt(POINT{100, 300});  // on the blocked window, away from the modal one
    Settle(300);
    EXPECT_TRUE(WaitFor(
        [&] {
          PumpMessagesUntilIdle();
          return XFocus() == xb && GetActiveWindow() == box;
        },
        3));
    const KeyCode a = XKeysymToKeycode(Peer, XK_a);
    XTestFakeKeyEvent(Peer, a, True, CurrentTime);
    XTestFakeKeyEvent(Peer, a, False, CurrentTime);
    XSync(Peer, False);
    EXPECT_TRUE(WaitFor(
        [&] {
          PumpMessagesUntilIdle();
          return g_input.size() >= 2;
        },
        3));
    const std::vector<std::pair<HWND, UINT>> want = {{box, WM_KEYDOWN}, {box, WM_CHAR}};
    EXPECT_EQ(g_input, want);
    EXPECT_TRUE(g_commands.empty());
    RECT now;
    GetWindowRect(box, &now);
    EXPECT_TRUE(EqualRect(&now, &placed));
    DestroyWindow(box);
    DestroyWindow(main);
    Settle(100);
  }
}

// A window the user opens (shown and activated by the program) while a stay-on-top window of the
// program is open comes in front of it and has the keyboard; the stay-on-top window stays in front
// of the main window, also when the main window is clicked. Runs again under openbox, which keeps
// stay-on-top windows in a layer of their own.
TEST_F(X11Test, AWindowOpenedOverAStayOnTopOneIsInFrontWithTheKeyboard) {
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  HWND main = Make("Главное окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 40, 700, 500);
  HWND settings = CreateWindowExA(WS_EX_TOPMOST, "X11TestWindow", "Настройки", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                  60, 400, 400, main, nullptr, nullptr, nullptr);
  HWND tool = CreateWindowExA(0, "X11TestWindow", "Тестирование", WS_OVERLAPPEDWINDOW, 150, 120, 300, 200, main,
                              nullptr, nullptr, nullptr);
  g_colours[main] = RGB(0, 0, 255);
  g_colours[settings] = RGB(0, 255, 0);
  g_colours[tool] = RGB(255, 0, 0);
  for (HWND h : {main, settings}) InvalidateRect(h, nullptr, TRUE);
  Settle(150);
  ASSERT_TRUE(RootShows(200, 200, 0x00FF00)) << std::hex << RootPixel(200, 200);
  ShowWindow(tool, SW_SHOW);
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return GetActiveWindow() == tool && XFocus() == FindByTitle("Тестирование");
      },
      5));
  Settle(100);
  EXPECT_TRUE(RootShows(200, 200, 0xFF0000)) << std::hex << RootPixel(200, 200);
  EXPECT_TRUE(RootShows(480, 420, 0x00FF00)) << std::hex << RootPixel(480, 420);
  ClickAt(POINT{60, 500});  // the main window, beside the others
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return GetActiveWindow() == main;
      },
      3));
  Settle(100);
  EXPECT_TRUE(RootShows(200, 200, 0xFF0000)) << std::hex << RootPixel(200, 200);
  EXPECT_TRUE(RootShows(480, 420, 0x00FF00)) << std::hex << RootPixel(480, 420);
  EXPECT_TRUE(RootShows(60, 500, 0x0000FF)) << std::hex << RootPixel(60, 500);
  XTestFakeMotionEvent(Peer, -1, 1200, 1000, CurrentTime);
  XSync(Peer, False);
}

// A second start of the program asks the running one forward: its window comes back from the
// task bar and becomes active.
TEST_F(X11Test, ASecondStartBringsTheRunningProgramForward) {
  HWND h = Make("Уже запущена", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  Settle();
  ShowWindow(h, SW_MINIMIZE);
  InjectActivation(h, false);
  Settle();
  ASSERT_TRUE(IsIconic(h));
  ASSERT_EQ(GetActiveWindow(), nullptr);
  // the second start is another process
  const pid_t second = fork();
  if (second == 0) _exit(TX11Display::BringOtherInstanceForward() ? 0 : 1);
  ASSERT_GT(second, 0);
  int status = -1;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running program's window was not found";
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return GetActiveWindow() == h;
      },
      3));
  EXPECT_FALSE(IsIconic(h));
  // the program's own windows are not another instance
  EXPECT_FALSE(TX11Display::BringOtherInstanceForward());
}

// Another client may write the program's _NET_WM_PID in any shape; a second start reads it only as
// the one CARDINAL it is, and takes any other shape for no process id (the window then counts as
// another program's and is asked forward), never reading past what was written.
TEST_F(X11Test, ASecondStartReadsTheProcessIdOnlyInItsOwnShape) {
  Make("Чужой PID", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  Settle(100);
  ::Window x = FindByTitle("Чужой PID");
  ASSERT_NE(x, 0u);
  const Atom pidAtom = XInternAtom(Peer, "_NET_WM_PID", False);
  const long own = long(getpid());
  const unsigned char byte = 7;
  const unsigned short half = 7;
  struct Case {
    const char* What;
    Atom Type;
    int Format;
    const unsigned char* Data;
    int Items;
    bool Forward;
  } cases[] = {
      {"the program's own id", XA_CARDINAL, 32, reinterpret_cast<const unsigned char*>(&own), 1, false},
      {"one item of format 8", XA_CARDINAL, 8, &byte, 1, true},
      {"one item of format 16", XA_CARDINAL, 16, reinterpret_cast<const unsigned char*>(&half), 1, true},
      {"no items", XA_CARDINAL, 32, reinterpret_cast<const unsigned char*>(&own), 0, true},
      {"the own id as another type", XA_INTEGER, 32, reinterpret_cast<const unsigned char*>(&own), 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    XChangeProperty(Peer, x, pidAtom, c.Type, c.Format, PropModeReplace, c.Data, c.Items);
    XSync(Peer, False);
    EXPECT_EQ(TX11Display::BringOtherInstanceForward(), c.Forward);
  }
}

// A window given another owner (a modal window opened from a stay-on-top one) tells the window
// manager, which keeps it above that owner.
TEST_F(X11Test, ANewOwnerIsTheWindowManagersTransientFor) {
  HWND owner = Make("Владелец", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOPMOST, 40, 40, 200, 150);
  HWND dialog = Make("Диалог", WS_OVERLAPPEDWINDOW, 0, 80, 80, 150, 100);
  Settle(150);
  ::Window xo = FindByTitle("Владелец"), xd = FindByTitle("Диалог"), got = 0;
  ASSERT_NE(xd, 0u);
  EXPECT_FALSE(XGetTransientForHint(Peer, xd, &got));
  SetWindowLongPtrA(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  Settle(100);
  ASSERT_TRUE(XGetTransientForHint(Peer, xd, &got));
  EXPECT_EQ(got, xo);
  SetWindowLongPtrA(dialog, GWLP_HWNDPARENT, 0);
  Settle(100);
  EXPECT_FALSE(XGetTransientForHint(Peer, xd, &got));
}

// A taskbar says where it shows a window's button in _NET_WM_ICON_GEOMETRY on the client window;
// the program reads it as it is at the moment, and nothing while no taskbar has set it (or one
// has set an empty place).
TEST_F(X11Test, TheTaskbarButtonIsWhereTheTaskbarSaysItIs) {
  HWND h = Make("Кнопка", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 60, 60, 200, 150);
  Settle(100);
  ::Window x = FindByTitle("Кнопка");
  ASSERT_NE(x, 0u);
  RECT r{};
  EXPECT_FALSE(GetTaskbarButtonRect(h, &r));
  const Atom geometry = XInternAtom(Peer, "_NET_WM_ICON_GEOMETRY", False);
  struct Case {
    long Place[4];
    bool Told;
  } cases[] = {{{300, 740, 120, 28}, true}, {{420, 740, 0, 0}, false}, {{10, 2, 40, 30}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Place[0]);
    XChangeProperty(Peer, x, geometry, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(c.Place), 4);
    XSync(Peer, False);
    r = RECT{};
    ASSERT_EQ(GetTaskbarButtonRect(h, &r) != FALSE, c.Told);
    if (c.Told) {
      EXPECT_EQ(r.left, c.Place[0]);
      EXPECT_EQ(r.top, c.Place[1]);
      EXPECT_EQ(r.right, c.Place[0] + c.Place[2]);
      EXPECT_EQ(r.bottom, c.Place[1] + c.Place[3]);
    }
  }
  XDeleteProperty(Peer, x, geometry);
  XSync(Peer, False);
  EXPECT_FALSE(GetTaskbarButtonRect(h, &r));
}

// The X stacking order follows the window system's z-order, so an overlay placed below or
// above a window by SetWindowPos is seen there.
TEST_F(X11Test, TheStackingOrderFollowsTheZOrder) {
  HWND a = Make("Нижнее", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 300, 300, 60, 60);
  HWND b = Make("Верхнее", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 330, 330, 60, 60);
  g_colours[a] = RGB(0, 0, 255);
  g_colours[b] = RGB(0, 255, 0);
  InvalidateRect(a, nullptr, TRUE);
  InvalidateRect(b, nullptr, TRUE);
  Settle(100);
  EXPECT_TRUE(RootShows(345, 345, 0x00FF00)) << std::hex << RootPixel(345, 345);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Settle(100);
  EXPECT_TRUE(RootShows(345, 345, 0x0000FF)) << std::hex << RootPixel(345, 345);
  // placed right after (below) the other window
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Settle(100);
  EXPECT_TRUE(RootShows(345, 345, 0x00FF00)) << std::hex << RootPixel(345, 345);
}

// Another client destroys the program's X windows (xkill, a broken tool): the program goes on.
// A shown window is closed as the window manager's close does; one that refuses the close, a
// hidden window and a popup are shown by X windows of their own again. Requests already on their
// way to the old windows (a title, a picture, a property read) end nothing.
TEST_F(X11Test, AWindowAnotherClientDestroysClosesAndTheProgramGoesOn) {
  struct Case {
    const char* Title;
    DWORD Style, Ex;
    bool Refuses;  // answers its close with no
    bool Closed;   // a close reaches it
  } cases[] = {
      {"Уничтожено", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, false, true},
      {"Не закрывается", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, true, true},
      {"Скрытое", WS_OVERLAPPEDWINDOW, 0, false, false},
      {"Всплывающее", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, false, false},
  };
  std::vector<HWND> made;
  std::vector<::Window> old;
  int x = 20;
  for (const Case& c : cases) {
    made.push_back(Make(c.Title, c.Style, c.Ex, x, 420, 200, 150));
    if (c.Refuses) g_keepOnClose.push_back(made.back());
    x += 240;
  }
  Settle(150);
  for (const Case& c : cases) {
    old.push_back(FindByTitle(c.Title));
    ASSERT_NE(old.back(), 0u) << c.Title;
    XDestroyWindow(Peer, old.back());
  }
  XSync(Peer, False);
  RECT r;
  for (HWND h : made) {
    char title[64];
    GetWindowTextA(h, title, sizeof title);
    SetWindowTextA(h, (std::string(title) + " ").c_str());
    SetWindowTextA(h, title);
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    GetTaskbarButtonRect(h, &r);
  }
  Settle(300);
  for (size_t i = 0; i < made.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Title);
    const bool closed = std::find(g_closes.begin(), g_closes.end(), made[i]) != g_closes.end();
    EXPECT_EQ(closed, c.Closed);
    EXPECT_EQ(IsWindow(made[i]) != FALSE, !c.Closed || c.Refuses);
    if (!IsWindow(made[i])) {
      EXPECT_EQ(FindByTitle(c.Title), 0u);
      continue;
    }
    const ::Window now = FindByTitle(c.Title);
    EXPECT_NE(now, 0u);
    EXPECT_NE(now, old[i]);
    if (c.Style & WS_VISIBLE) {  // seen again, painted
      const int cx = 20 + int(i) * 240 + 100;
      EXPECT_TRUE(RootShows(cx, 420 + 100, 0xC81428)) << std::hex << RootPixel(cx, 520);
    }
  }
}

// A click on a window that has a dialog open over it brings the window forward and the dialog with
// it: on a bare server nothing else keeps the dialog in front, and it would be lost behind.
TEST_F(X11Test, AClickOnAnOwnerKeepsItsDialogInFront) {
  int ev, err, major, minor;
  if (!XTestQueryExtension(Peer, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
  HWND owner = Make("Главное окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 300, 300, 250);
  HWND dialog = CreateWindowExA(0, "X11TestWindow", "Диалог", WS_POPUP | WS_CAPTION | WS_VISIBLE, 380, 380, 140, 100,
                                owner, nullptr, nullptr, nullptr);
  Windows.push_back(dialog);
  HWND other = Make("Другое окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 700, 300, 200, 150);
  g_colours[owner] = RGB(0, 0, 255);
  g_colours[dialog] = RGB(0, 255, 0);
  g_colours[other] = RGB(255, 0, 0);
  for (HWND h : {owner, dialog, other}) InvalidateRect(h, nullptr, TRUE);
  Settle(100);
  ASSERT_EQ(GetActiveWindow(), other);
  ASSERT_TRUE(RootShows(450, 450, 0x00FF00)) << std::hex << RootPixel(450, 450);
  ClickAt(POINT{320, 520});  // the owner, beside its dialog
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return GetActiveWindow() == owner;
      },
      3));
  Settle(100);
  EXPECT_TRUE(RootShows(450, 450, 0x00FF00)) << std::hex << RootPixel(450, 450);
  XTestFakeMotionEvent(Peer, -1, 1200, 1000, CurrentTime);
  XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(Peer, False);
}

TEST_F(X11CompositedTest, LayeredWindowsShowPerPixelAlphaUnderACompositor) {
  EXPECT_TRUE(LayeredWindowsAvailable());
  HWND top = ShowHalves([this](const char* t, DWORD s, DWORD e, int x, int y, int w, int h) {
    return Make(t, s, e, x, y, w, h);
  });
  Settle(100);
  ::Window xw = FindByTitle("Слой");
  ASSERT_NE(xw, 0u);
  // the window keeps its alpha: a 32-bit visual holding the premultiplied picture
  XWindowAttributes a;
  XGetWindowAttributes(Peer, xw, &a);
  EXPECT_EQ(a.depth, 32);
  XImage* img = XGetImage(Peer, xw, 0, 0, 40, 40, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(uint32_t(XGetPixel(img, 5, 20)), 0x80008000u);
  EXPECT_EQ(uint32_t(XGetPixel(img, 30, 20)), 0xFFFF0000u);
  XDestroyImage(img);
  // the compositing manager blends it over the blue window: green at half alpha over blue
  EXPECT_TRUE(RootShows(45, 60, 0x00807F, 2)) << std::hex << RootPixel(45, 60);
  EXPECT_TRUE(RootShows(70, 60, 0xFF0000)) << std::hex << RootPixel(70, 60);
  EXPECT_TRUE(RootShows(30, 30, 0x0000FF)) << std::hex << RootPixel(30, 30);
  // WS_EX_TRANSPARENT: the X window takes no input, the mouse reaches what lies beneath
  SetWindowLongA(top, GWL_EXSTYLE, GetWindowLongA(top, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  Settle(50);
  int count = -1, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(Peer, xw, ShapeInput, &count, &ordering);
  if (rects) XFree(rects);
  EXPECT_EQ(count, 0);
  // a constant alpha of zero hides it
  BLENDFUNCTION none{AC_SRC_OVER, 0, 0, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(top, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &none, ULW_ALPHA));
  EXPECT_TRUE(RootShows(70, 60, 0x0000FF)) << std::hex << RootPixel(70, 60);
}

TEST_F(X11Test, WithoutACompositorLayeredWindowsAreNotAvailableAndShownOpaque) {
  Atom cm = XInternAtom(Peer, "_NET_WM_CM_S0", False);
  if (XGetSelectionOwner(Peer, cm) != 0) GTEST_SKIP() << "a compositing manager runs on this display";
  EXPECT_FALSE(LayeredWindowsAvailable());
  ShowHalves([this](const char* t, DWORD s, DWORD e, int x, int y, int w, int h) {
    return Make(t, s, e, x, y, w, h);
  });
  Settle(100);
  ::Window xw = FindByTitle("Слой");
  ASSERT_NE(xw, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(Peer, xw, &a);
  EXPECT_EQ(a.depth, DefaultDepth(Peer, DefaultScreen(Peer)));
  EXPECT_TRUE(RootShows(45, 60, 0x008000)) << std::hex << RootPixel(45, 60);  // as on black
  EXPECT_TRUE(RootShows(70, 60, 0xFF0000)) << std::hex << RootPixel(70, 60);
}

// An animation drawing on a held DC and stepping with Sleep: each step is on the screen while
// the program still sleeps, before its message loop runs again.
TEST_F(X11Test, EachSleepSteppedFrameReachesTheScreen) {
  HWND h = Make("Шаги", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 200, 200, 40, 40);
  Settle(100);
  HDC dc = GetDC(h);
  for (int i = 1; i <= 4; ++i) {
    HBRUSH b = CreateSolidBrush(RGB(0, i * 60, 0));
    RECT r{0, 0, 40, 40};
    FillRect(dc, &r, b);
    DeleteObject(b);
    Sleep(1);
    EXPECT_TRUE(RootShows(220, 220, uint32_t(i * 60) << 8)) << "step " << i << ": " << std::hex << RootPixel(220, 220);
  }
  ReleaseDC(h, dc);
}

TEST_F(X11MonitorsTest, MonitorsAndWorkAreasComeFromRandr) {
  // two monitors side by side on the private server, as a desktop with two screens has them
  ::Window root = DefaultRootWindow(Peer);
  // the left monitor takes over the server's one output, so that no automatic monitor remains
  XRRScreenResources* res = XRRGetScreenResources(Peer, root);
  ASSERT_NE(res, nullptr);
  ASSERT_GE(res->noutput, 1) << "Xvfb offers no RandR output";
  RROutput output = res->outputs[0];
  XRRFreeScreenResources(res);
  const struct {
    const char* Name;
    int X;
    bool Primary;
    int Outputs;
  } defs[] = {{"ORVALIN-LEFT", 0, false, 1}, {"ORVALIN-RIGHT", 800, true, 0}};
  for (const auto& d : defs) {
    XRRMonitorInfo* m = XRRAllocateMonitor(Peer, d.Outputs);
    if (d.Outputs) m->outputs[0] = output;
    m->name = XInternAtom(Peer, d.Name, False);
    m->primary = d.Primary;
    m->automatic = False;
    m->x = d.X;
    m->y = 0;
    m->width = 800;
    m->height = 600;
    m->mwidth = 200;
    m->mheight = 150;
    XRRSetMonitor(Peer, root, m);
    XRRFreeMonitors(m);
  }
  long work[4] = {0, 0, 1600, 570};
  XChangeProperty(Peer, root, XInternAtom(Peer, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(work), 4);
  XSync(Peer, False);
  // the display reads them again when the server reports the change
  ASSERT_TRUE(WaitFor([&] {
    Display_->ProcessEvents();
    RECT w;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &w, 0);
    return GetSystemMetrics(SM_CMONITORS) == 2 && w.bottom == 570;
  }));
  HMONITOR left = MonitorFromPoint(POINT{100, 100}, MONITOR_DEFAULTTONULL);
  HMONITOR right = MonitorFromPoint(POINT{900, 100}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_NE(left, right);
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfoA(right, &mi));
  EXPECT_EQ(mi.rcMonitor.left, 800);
  EXPECT_EQ(mi.rcMonitor.right, 1600);
  EXPECT_EQ(mi.rcWork.bottom, 570);
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  ASSERT_TRUE(GetMonitorInfoA(left, &mi));
  EXPECT_EQ(mi.dwFlags, 0u);
  RECT work0;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work0, 0);
  EXPECT_EQ(work0.left, 800);  // the primary monitor's work area
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1600);
  HWND h = Make("Справа", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 1000, 100, 100, 100);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), right);
}

// ---- a window manager's messages, sent from a second connection as a manager sends them ----

class X11WindowManagerTest : public X11PrivateTest {
 protected:
  X11WindowManagerTest() : X11PrivateTest(false, "800x600x24") {}
  void SetUp() override {
    X11PrivateTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // requests to the manager go to the root window; the peer listens there as a manager would
    XSelectInput(Peer, DefaultRootWindow(Peer), SubstructureNotifyMask | PropertyChangeMask);
    Atom a = PeerAtom("_NET_WORKAREA");
    long work[4] = {0, 0, 800, 570};
    XChangeProperty(Peer, DefaultRootWindow(Peer), a, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(work), 4);
    XSync(Peer, False);
  }
  Atom PeerAtom(const char* Name) { return XInternAtom(Peer, Name, False); }
  // Runs the program's loop until Condition holds (or a few seconds pass).
  bool PumpUntil(const std::function<bool()>& Condition) {
    return WaitFor([&] {
      XSync(Peer, False);
      PumpMessagesUntilIdle();
      return Condition();
    }, 5);
  }
  // What the manager set on a window: WM_STATE and _NET_WM_STATE.
  void SetWmState(::Window X, long State) {
    long v[2] = {State, 0};
    Atom a = PeerAtom("WM_STATE");
    XChangeProperty(Peer, X, a, a, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 2);
  }
  void SetNetState(::Window X, std::vector<const char*> Names) {
    std::vector<long> v;
    for (const char* n : Names) v.push_back(long(PeerAtom(n)));
    XChangeProperty(Peer, X, PeerAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(v.data()), int(v.size()));
  }
  // The client messages the program sent to the manager about window X since the last call:
  // the message's atom name and its first three data words.
  struct TRequest {
    std::string Type;
    long Data[3];
  };
  std::vector<TRequest> Requests(::Window X) {
    std::vector<TRequest> out;
    XSync(Peer, False);
    while (XPending(Peer)) {
      XEvent e;
      XNextEvent(Peer, &e);
      if (e.type != ClientMessage || e.xclient.window != X) continue;
      char* name = XGetAtomName(Peer, e.xclient.message_type);
      out.push_back(TRequest{name ? name : "", {e.xclient.data.l[0], e.xclient.data.l[1], e.xclient.data.l[2]}});
      if (name) XFree(name);
    }
    return out;
  }
  static RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  // Where the server has the X window, in root coordinates.
  RECT XRect(::Window X) {
    XWindowAttributes a;
    XGetWindowAttributes(Peer, X, &a);
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(Peer, X, DefaultRootWindow(Peer), 0, 0, &x, &y, &child);
    return RECT{x, y, x + a.width, y + a.height};
  }
  void SendButton(::Window X, int Type, POINT Root) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.type = Type;
    e.xbutton.window = X;
    e.xbutton.root = DefaultRootWindow(Peer);
    e.xbutton.x_root = Root.x;
    e.xbutton.y_root = Root.y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    if (Type == MotionNotify) {
      e.xmotion.x_root = Root.x;
      e.xmotion.y_root = Root.y;
      e.xmotion.state = Button1Mask;
    }
    long mask = Type == ButtonPress ? ButtonPressMask : Type == ButtonRelease ? ButtonReleaseMask : PointerMotionMask;
    XSendEvent(Peer, X, False, mask, &e);
  }
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Iconify and deiconify (WM_STATE and an unmap, as the task bar does it), maximise (the placement
// before _NET_WM_STATE, as some managers send them) and restore reach the window as SC_ commands.
TEST_F(X11WindowManagerTest, TheManagersChangesArriveAsSystemCommands) {
  HWND h = Make("Окно под менеджером", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 300, 200);
  Settle(100);
  ::Window x = FindByTitle("Окно под менеджером");
  ASSERT_NE(x, 0u);
  const RECT normal{50, 50, 350, 250};
  SetWmState(x, 1);
  Settle(50);
  g_commands.clear();

  SetWmState(x, 3);
  XUnmapWindow(Peer, x);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(h) != FALSE; }));
  EXPECT_EQ(g_commands, std::vector<WPARAM>{SC_MINIMIZE});
  EXPECT_TRUE(Requests(x).empty()) << "the program asks the manager for what it did itself";

  XMapWindow(Peer, x);
  SetWmState(x, 1);
  ASSERT_TRUE(PumpUntil([&] { return !IsIconic(h); }));
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE}));
  EXPECT_TRUE(Same(Rect(h), normal));

  XMoveResizeWindow(Peer, x, 0, 0, 800, 570);
  SetNetState(x, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  ASSERT_TRUE(PumpUntil([&] { return IsZoomed(h) && Same(Rect(h), RECT{0, 0, 800, 570}); }));
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE, SC_MAXIMIZE}));

  SetNetState(x, {});
  XMoveResizeWindow(Peer, x, 50, 50, 300, 200);
  ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(h) && Same(Rect(h), normal); }));
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE, SC_MAXIMIZE, SC_RESTORE}));
  Settle(50);
  EXPECT_TRUE(Same(XRect(x), normal));
  EXPECT_TRUE(Requests(x).empty());
}

// The manager moves and sizes the window (snapped, or by its own keys) and asks it to close.
TEST_F(X11WindowManagerTest, TheManagersPlacementsAndCloseReachTheWindow) {
  HWND h = Make("Окно двигают", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 300, 200);
  Settle(100);
  ::Window x = FindByTitle("Окно двигают");
  ASSERT_NE(x, 0u);
  struct TStep {
    RECT To;
  } steps[] = {{{120, 90, 420, 290}}, {{120, 90, 440, 330}}, {{0, 0, 400, 570}}};
  for (const TStep& s : steps) {
    XMoveResizeWindow(Peer, x, s.To.left, s.To.top, unsigned(s.To.right - s.To.left), unsigned(s.To.bottom - s.To.top));
    EXPECT_TRUE(PumpUntil([&] { return Same(Rect(h), s.To); })) << s.To.left << "," << s.To.top;
    EXPECT_FALSE(IsZoomed(h));
  }
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = x;
  e.xclient.message_type = PeerAtom("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(PeerAtom("WM_DELETE_WINDOW"));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(Peer, x, False, NoEventMask, &e);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
  EXPECT_EQ(g_commands, std::vector<WPARAM>{SC_CLOSE});
}

// A manager frames a window the program has just placed: the frame is made where the manager
// likes (the corner) and only then moved to the window's place. The placement the program asked
// for, reported before the framing, is where the window stays; the manager's own report of a
// move (a synthetic ConfigureNotify in root coordinates) still moves it. The hints tell the
// manager the place is the program's.
TEST_F(X11WindowManagerTest, AWindowKeepsItsPlaceWhileTheManagerFramesIt) {
  HWND h = Make("Окно в рамке", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 300, 200);
  Settle(100);
  ::Window x = FindByTitle("Окно в рамке");
  ASSERT_NE(x, 0u);
  SetWindowPos(h, nullptr, 160, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Display_->Flush();
  XSync(Peer, False);  // the program's move is done, its report not yet read
  ::Window frame = XCreateSimpleWindow(Peer, DefaultRootWindow(Peer), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(Peer, frame);
  XReparentWindow(Peer, x, frame, 0, 0);
  XSync(Peer, False);
  Settle(100);
  EXPECT_TRUE(Same(Rect(h), RECT{160, 120, 460, 320}));
  XSizeHints hints;
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(Peer, x, &hints, &supplied));
  EXPECT_EQ(hints.flags & (USPosition | PPosition), USPosition | PPosition);

  XMoveWindow(Peer, frame, 200, 150);
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xconfigure.type = ConfigureNotify;
  e.xconfigure.event = x;
  e.xconfigure.window = x;
  e.xconfigure.x = 200;
  e.xconfigure.y = 150;
  e.xconfigure.width = 300;
  e.xconfigure.height = 200;
  XSendEvent(Peer, x, False, StructureNotifyMask, &e);
  EXPECT_TRUE(PumpUntil([&] { return Same(Rect(h), RECT{200, 150, 500, 350}); }));
  XReparentWindow(Peer, x, DefaultRootWindow(Peer), 200, 150);
  XDestroyWindow(Peer, frame);
  XSync(Peer, False);
}

// ShowWindow asks the manager: _NET_WM_STATE to maximise and restore, WM_CHANGE_STATE to
// iconify; what the manager then does comes back without a second command.
TEST_F(X11WindowManagerTest, ShowWindowAsksTheManager) {
  HWND h = Make("Окно просит", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 300, 200);
  Settle(100);
  ::Window x = FindByTitle("Окно просит");
  ASSERT_NE(x, 0u);
  SetWmState(x, 1);
  Settle(50);
  Requests(x);
  g_commands.clear();
  const long add = 1, remove = 0;
  const long maxVert = long(PeerAtom("_NET_WM_STATE_MAXIMIZED_VERT"));
  const long maxHorz = long(PeerAtom("_NET_WM_STATE_MAXIMIZED_HORZ"));

  ShowWindow(h, SW_MAXIMIZE);
  Settle(50);
  std::vector<TRequest> got = Requests(x);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Type, "_NET_WM_STATE");
  EXPECT_EQ(got[0].Data[0], add);
  EXPECT_EQ(got[0].Data[1], maxVert);
  EXPECT_EQ(got[0].Data[2], maxHorz);
  EXPECT_TRUE(Same(Rect(h), RECT{0, 0, 800, 570})) << "the work area the desktop publishes";
  // the manager does it
  SetNetState(x, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  Settle(50);

  ShowWindow(h, SW_MINIMIZE);
  Settle(50);
  got = Requests(x);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Type, "WM_CHANGE_STATE");
  EXPECT_EQ(got[0].Data[0], 3) << "IconicState";
  SetWmState(x, 3);
  XUnmapWindow(Peer, x);
  Settle(50);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_FALSE(IsZoomed(h));

  // back from the program's side: the window maps itself again and stays maximised
  ShowWindow(h, SW_RESTORE);
  Settle(50);
  XWindowAttributes a;
  XGetWindowAttributes(Peer, x, &a);
  EXPECT_EQ(a.map_state, IsViewable);
  SetWmState(x, 1);
  Settle(50);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_TRUE(Requests(x).empty());

  ShowWindow(h, SW_RESTORE);
  Settle(50);
  got = Requests(x);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Type, "_NET_WM_STATE");
  EXPECT_EQ(got[0].Data[0], remove);
  SetNetState(x, {});
  Settle(50);
  EXPECT_TRUE(Same(Rect(h), RECT{50, 50, 350, 250}));
  EXPECT_TRUE(Same(XRect(x), RECT{50, 50, 350, 250}));
  EXPECT_TRUE(g_commands.empty()) << "none of it came back as a command";

  // a window shown minimised from the start asks through its hints, before it is mapped
  HWND later = Make("Сразу свёрнутое", WS_OVERLAPPEDWINDOW, 0, 60, 60, 200, 100);
  ShowWindow(later, SW_SHOWMINIMIZED);
  Settle(50);
  ::Window lx = FindByTitle("Сразу свёрнутое");
  ASSERT_NE(lx, 0u);
  XWMHints* wh = XGetWMHints(Peer, lx);
  ASSERT_NE(wh, nullptr);
  EXPECT_TRUE(wh->flags & StateHint);
  EXPECT_EQ(wh->initial_state, IconicState);
  XFree(wh);
  EXPECT_TRUE(IsIconic(later));
}

// A press on the caption or a border: _NET_WM_MOVERESIZE when the manager announces it (with the
// window's smallest size in its size hints), else the window system's own loop moves the X window.
TEST_F(X11WindowManagerTest, MovingAndSizingFromTheFrame) {
  HWND h = Make("Рамка", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 100, 300, 200);
  g_minTrack[h] = POINT{250, 150};
  Settle(100);
  ::Window x = FindByTitle("Рамка");
  ASSERT_NE(x, 0u);
  POINT caption{160, 110}, right{399, 200};
  ASSERT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
  ASSERT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(right.x, right.y)), HTRIGHT);
  Requests(x);

  // a bare server: our own loop follows the mouse
  SendButton(x, ButtonPress, caption);
  SendButton(x, MotionNotify, POINT{caption.x + 30, caption.y + 20});
  SendButton(x, ButtonRelease, POINT{caption.x + 30, caption.y + 20});
  ASSERT_TRUE(PumpUntil([&] { return Same(Rect(h), RECT{130, 120, 430, 320}); }));
  Settle(50);
  EXPECT_TRUE(Same(XRect(x), RECT{130, 120, 430, 320}));
  EXPECT_TRUE(Requests(x).empty());

  // a manager that moves and sizes windows says so in _NET_SUPPORTED
  Atom supported[] = {PeerAtom("_NET_WM_STATE"), PeerAtom("_NET_WM_MOVERESIZE")};
  XChangeProperty(Peer, DefaultRootWindow(Peer), PeerAtom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(supported), 2);
  Settle(50);
  struct TCase {
    POINT At;
    long Direction;  // _NET_WM_MOVERESIZE_MOVE 8, _SIZE_RIGHT 3
  } cases[] = {{{caption.x + 30, caption.y + 20}, 8}, {{right.x + 30, right.y + 20}, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Direction);
    SendButton(x, ButtonPress, c.At);
    Settle(50);
    std::vector<TRequest> got = Requests(x);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Type, "_NET_WM_MOVERESIZE");
    EXPECT_EQ(got[0].Data[0], c.At.x);
    EXPECT_EQ(got[0].Data[1], c.At.y);
    EXPECT_EQ(got[0].Data[2], c.Direction);
    EXPECT_TRUE(Same(Rect(h), RECT{130, 120, 430, 320})) << "the manager moves it, not we";
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(Peer, x, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 250);
    EXPECT_EQ(hints.min_height, 150);
  }
}

// The drag outline is a frame above every window, its pixels black and white in turn (seen on
// any desktop), with the desktop showing through its middle.
TEST_F(X11WindowManagerTest, TheDragOutlineIsAShapedFrameAboveEverything) {
  HWND back = Make("Под рамкой", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 80, 80, 300, 250);
  g_colours[back] = RGB(0, 0, 255);
  InvalidateRect(back, nullptr, TRUE);
  Settle(100);
  ASSERT_TRUE(RootShows(101, 150, 0x0000FF));
  // the outline's own pixel at a screen point of its frame
  auto frame = [](const RECT& o, int X, int Y) { return ((X - o.left) + (Y - o.top)) % 2 ? 0xFFFFFFu : 0u; };
  const RECT first{100, 100, 300, 250}, second{120, 110, 320, 260};
  ShowDragOutline(first);
  Settle(50);
  for (POINT p : {POINT{100, 150}, POINT{101, 150}, POINT{102, 151}, POINT{200, 248}, POINT{299, 101}})
    EXPECT_TRUE(RootShows(p.x, p.y, frame(first, p.x, p.y))) << p.x << "," << p.y << ": " << std::hex
                                                            << RootPixel(p.x, p.y);
  EXPECT_TRUE(RootShows(200, 175, 0x0000FF)) << "the middle shows what lies beneath";
  ShowDragOutline(second);  // moves with the drag
  Settle(50);
  EXPECT_TRUE(RootShows(101, 150, 0x0000FF)) << std::hex << RootPixel(101, 150);
  EXPECT_TRUE(RootShows(121, 150, frame(second, 121, 150))) << std::hex << RootPixel(121, 150);
  HideDragOutline();
  Settle(50);
  EXPECT_TRUE(RootShows(121, 150, 0x0000FF)) << std::hex << RootPixel(121, 150);
}

// A server that refuses the first connections (busy, resetting, still starting) is asked again
// for as long as the caller's patience lasts; the caller decides at each refusal. Here the server
// starts at the refusal named, or never.
TEST(X11Open, AServerThatRefusesAtFirstIsAskedAgainWhileTheCallerWaits) {
  const char* was = getenv("DISPLAY");
  const std::string saved = was ? was : "";
  struct Case {
    int StartsAtRefusal;  // 0: never
    int Patience;         // refusals the caller waits through
    bool Opens;
  } cases[] = {{1, 4, true}, {3, 4, true}, {0, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.StartsAtRefusal);
    TPrivateServer server;
    const std::string name = TPrivateServer::FreeDisplay();
    setenv("DISPLAY", name.c_str(), 1);
    int refusals = 0;
    std::string why;
    auto display = TX11Display::Open([&](int Refusals) {
      refusals = Refusals;
      if (Refusals == c.StartsAtRefusal && !server.Start(false, "320x240x24", &why, name)) ADD_FAILURE() << why;
      return Refusals < c.Patience;
    });
    EXPECT_EQ(display != nullptr, c.Opens);
    EXPECT_EQ(refusals, c.Opens ? c.StartsAtRefusal : c.Patience);
  }
  if (was) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

class X11ServerGoneTest : public X11PrivateTest {
protected:
  X11ServerGoneTest() : X11PrivateTest(false, "640x480x24") {}
};

// The server goes away under the program: Xlib's way (ending the process) is not taken. The
// program hears that its desktop is gone: its main window (shown, belonging to no other) is
// closed as the desktop closes it, and whatever is asked of the display afterwards asks nothing
// of the connection and ends nothing.
TEST_F(X11ServerGoneTest, TheProgramHearsItsDesktopIsGoneAndItsMainWindowCloses) {
  HWND main = Make("Главное", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 20, 20, 300, 200);
  HWND owned = CreateWindowExA(0, "X11TestWindow", "Своё", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 200, 150, main,
                               nullptr, nullptr, nullptr);
  HWND hidden = Make("Скрытое", WS_OVERLAPPEDWINDOW, 0, 100, 100, 200, 150);
  Settle(100);
  ASSERT_FALSE(DesktopGone());
  XCloseDisplay(Peer);  // the test's own connection goes with the server
  Peer = nullptr;
  Server_.Stop();
  // the loop finds the connection ended when it next reads from it
  EXPECT_TRUE(WaitFor(
      [&] {
        PumpMessagesUntilIdle();
        return DesktopGone();
      },
      10));
  PumpMessagesUntilIdle();
  EXPECT_EQ(g_closes, std::vector<HWND>{main});
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_EQ(Display_->EventFd(), -1);
  ShowWindow(hidden, SW_SHOW);
  SetWindowTextA(hidden, "Ещё");
  UpdateWindow(hidden);
  std::string text;
  EXPECT_FALSE(Display_->GetClipboard(&text));
  PumpMessagesUntilIdle();
  EXPECT_TRUE(IsWindow(hidden));
}

}  // namespace

// The X11 display against an X server (Xvfb in CTest): what the window system shows appears on
// the screen, and X input comes back as window messages.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/display/x11_display.h"
#include "platform/user/user.h"

namespace {

std::vector<std::pair<UINT, WPARAM>> g_log;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      HBRUSH b = CreateSolidBrush(RGB(200, 20, 40));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_KEYDOWN: case WM_CHAR:
      g_log.push_back({m, w});
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X server";
    Display_ = TX11Display::Open();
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
  }
  void TearDown() override {
    for (HWND h : Windows)
      if (IsWindow(h)) DestroyWindow(h);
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
  // The X window that shows a top-level window: the one whose name is Title.
  ::Window FindByTitle(const char* Title) {
    ::Window root = DefaultRootWindow(Peer), parent, *kids = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    if (XQueryTree(Peer, root, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(Peer, kids[i], &name) && name) {
          if (strcmp(name, Title) == 0) found = kids[i];
          XFree(name);
        }
      }
      if (kids) XFree(kids);
    }
    return found;
  }
  HWND Make(const char* Title, DWORD Style, DWORD Ex, int X, int Y, int W, int H) {
    HWND h = CreateWindowExA(Ex, "X11TestWindow", Title, Style, X, Y, W, H, nullptr, nullptr, nullptr, nullptr);
    Windows.push_back(h);
    return h;
  }
  std::unique_ptr<TX11Display> Display_;
  ::Display* Peer = nullptr;
  std::vector<HWND> Windows;
};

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

}  // namespace

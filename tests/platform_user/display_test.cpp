// What reaches the display: layered windows with and without a compositing manager, the screen
// as the program's windows compose it, blocking work showing its steps, click-through and
// several monitors, all on the headless display.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/core/synch.h"
#include "tests/platform_user/window_log.h"

namespace {

// A 32-bit top-down picture of one colour (a BGRA pixel, alpha included) in a memory DC.
struct TPicture {
  TPicture(int w, int h, uint32_t pixel) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    Bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::fill(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * size_t(h), pixel);
    Dc = CreateCompatibleDC(nullptr);
    Old = SelectObject(Dc, ToObj(Bmp));
  }
  ~TPicture() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
  HBITMAP Bmp;
  HDC Dc;
  HGDIOBJ Old;
};

// The screen pixel as GetDC(0) reads it, RGB only.
uint32_t ScreenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

class DisplayTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Display = UseHeadlessDisplay(1280, 1024);
    Log().Handler = [this](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m == WM_NCHITTEST && Transparent.count(h)) {
        *r = HTTRANSPARENT;
        return true;
      }
      if (m != WM_PAINT || !Colours.count(h)) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      HBRUSH b = CreateSolidBrush(Colours[h]);
      FillRect(dc, &c, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      *r = 0;
      return true;
    };
  }
  // A borderless top-level window painted in one colour.
  HWND Painted(int x, int y, int w, int h, COLORREF c, DWORD ex = 0) {
    HWND hw = Make(WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, ex);
    Colours[hw] = c;
    InvalidateRect(hw, nullptr, TRUE);
    PumpMessagesUntilIdle();
    return hw;
  }
  uint32_t Shown(HWND h, int x, int y) {
    uint32_t p = 0xDEADBEEF;
    Display->ShownPixel(h, x, y, &p);
    return p;
  }
  THeadlessDisplay* Display = nullptr;
  std::map<HWND, COLORREF> Colours;
  std::set<HWND> Transparent;
};

// One picture handed to UpdateLayeredWindow over a blue window: what the display gets
// (premultiplied) and what the screen shows, with and without a compositing manager.
struct TLayeredCase {
  const char* Name;
  DWORD Flags;
  BYTE ConstantAlpha;
  BYTE Format;
  uint32_t Source;    // BGRA pixel of the picture
  uint32_t Shown;     // premultiplied pixel the display gets
  uint32_t Blended;   // screen RGB over blue under a compositor
};

TEST_F(DisplayTest, UpdateLayeredWindowShowsPerPixelAlphaOnlyUnderACompositor) {
  const TLayeredCase cases[] = {
      {"per-pixel alpha, premultiplied", ULW_ALPHA, 255, AC_SRC_ALPHA, 0x80008000u, 0x80008000u, 0x00807F},
      {"constant alpha scales the picture", ULW_ALPHA, 128, AC_SRC_ALPHA, 0xFFFF0000u, 0x80800000u, 0x80007F},
      {"both alphas multiply", ULW_ALPHA, 128, AC_SRC_ALPHA, 0x80008000u, 0x40004000u, 0x0040BF},
      {"without AC_SRC_ALPHA the picture is opaque", ULW_ALPHA, 255, 0, 0x00FF0000u, 0xFFFF0000u, 0xFF0000},
      {"the colour key cuts a hole", ULW_COLORKEY, 255, 0, 0x00FF00FFu, 0x00000000u, 0x0000FF},
      {"other colours stay with a key", ULW_COLORKEY, 255, 0, 0x0000FF00u, 0xFF00FF00u, 0x00FF00},
      {"ULW_OPAQUE ignores alpha", ULW_OPAQUE, 255, AC_SRC_ALPHA, 0x10123456u, 0xFF123456u, 0x123456},
  };
  for (bool compositor : {false, true}) {
    for (const TLayeredCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (compositor ? " (compositor)" : " (none)"));
      Display->Compositor = compositor;
      EXPECT_EQ(LayeredWindowsAvailable() != FALSE, compositor);
      HWND back = Painted(100, 100, 60, 60, RGB(0, 0, 255));
      HWND top = Make(WS_POPUP, 110, 110, 20, 20, nullptr, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
      ShowWindow(top, SW_SHOWNOACTIVATE);
      TPicture pic(20, 20, c.Source);
      SIZE size{20, 20};
      POINT at{0, 0};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, c.ConstantAlpha, c.Format};
      ASSERT_TRUE(UpdateLayeredWindow(top, nullptr, nullptr, &size, pic.Dc, &at, RGB(255, 0, 255), &blend, c.Flags));
      if (compositor) {
        EXPECT_EQ(Shown(top, 5, 5), c.Shown);
        EXPECT_EQ(ScreenPixel(115, 115), c.Blended);
      } else {
        // no compositor: the picture is shown opaque, as it would be on black
        EXPECT_EQ(Shown(top, 5, 5) & 0xFFFFFFu, c.Shown & 0xFFFFFFu);
        EXPECT_EQ(ScreenPixel(115, 115), c.Shown & 0xFFFFFFu);
      }
      EXPECT_EQ(ScreenPixel(105, 105), 0x0000FFu);  // beside the overlay
      DestroyWindow(top);
      DestroyWindow(back);
    }
  }
}

TEST_F(DisplayTest, LayeredAttributesBlendThePaintedWindowUnderACompositor) {
  struct TCase {
    const char* Name;
    DWORD Flags;
    BYTE Alpha;
    COLORREF Key;
    uint32_t Blended;  // over blue under a compositor
  } cases[] = {
      {"constant alpha", LWA_ALPHA, 128, 0, 0x80007F},
      {"the key colour is a hole", LWA_COLORKEY, 0, RGB(255, 0, 0), 0x0000FF},
      {"another key leaves it opaque", LWA_COLORKEY, 0, RGB(1, 2, 3), 0xFF0000},
      {"key and alpha together", LWA_COLORKEY | LWA_ALPHA, 64, RGB(255, 0, 0), 0x0000FF},
  };
  for (bool compositor : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (compositor ? " (compositor)" : " (none)"));
      Display->Compositor = compositor;
      HWND back = Painted(100, 100, 60, 60, RGB(0, 0, 255));
      HWND top = Painted(110, 110, 20, 20, RGB(255, 0, 0), WS_EX_LAYERED);
      ASSERT_TRUE(SetLayeredWindowAttributes(top, c.Key, c.Alpha, c.Flags));
      UpdateWindow(top);
      EXPECT_EQ(ScreenPixel(115, 115), compositor ? c.Blended : 0xFF0000u);
      DestroyWindow(top);
      DestroyWindow(back);
    }
  }
  // a layered window that was given neither is not seen under a compositor
  Display->Compositor = true;
  Painted(100, 100, 60, 60, RGB(0, 0, 255));
  Painted(110, 110, 20, 20, RGB(255, 0, 0), WS_EX_LAYERED);
  EXPECT_EQ(ScreenPixel(115, 115), 0x0000FFu);
}

TEST_F(DisplayTest, APictureFedWindowTakesNoPaintingUntilItIsNoLongerLayered) {
  Display->Compositor = true;
  HWND h = Painted(50, 50, 40, 40, RGB(255, 0, 0), WS_EX_LAYERED);
  TPicture pic(40, 40, 0xFF00FF00u);
  SIZE size{40, 40};
  POINT at{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  InvalidateRect(h, nullptr, TRUE);  // pending before the picture comes: dropped with it
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, &size, pic.Dc, &at, 0, &blend, ULW_ALPHA));
  Log().Clear();
  InvalidateRect(h, nullptr, TRUE);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  UpdateWindow(h);
  SetWindowPos(h, nullptr, 60, 60, 40, 40, SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Only({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}, h), std::vector<UINT>{});
  EXPECT_EQ(Shown(h, 20, 20), 0xFF00FF00u);
  EXPECT_EQ(ScreenPixel(80, 80), 0x00FF00u);
  // a new constant alpha without a new picture
  blend.SourceConstantAlpha = 0;
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(Shown(h, 20, 20), 0u);
  // no longer layered: the window paints itself again
  SetWindowLongA(h, GWL_EXSTYLE, 0);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_PAINT, h), 1);
  EXPECT_EQ(ScreenPixel(80, 80), 0xFF0000u);
}

TEST_F(DisplayTest, UpdateLayeredWindowRefusesWhatItCannotShow) {
  HWND plain = Painted(10, 10, 20, 20, RGB(1, 2, 3));
  HWND layered = Make(WS_POPUP, 10, 10, 20, 20, nullptr, WS_EX_LAYERED);
  TPicture pic(20, 20, 0xFF000000u);
  SIZE size{20, 20}, empty{0, 5};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, &size, pic.Dc, nullptr, 0, &blend, ULW_ALPHA));
  EXPECT_FALSE(UpdateLayeredWindow(layered, nullptr, nullptr, &empty, pic.Dc, nullptr, 0, &blend, ULW_ALPHA));
  EXPECT_FALSE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, pic.Dc, nullptr, 0, nullptr, ULW_ALPHA));
  // nothing shown yet, so a change of alpha alone has nothing to work on
  EXPECT_FALSE(UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA));
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
}

TEST_F(DisplayTest, TheScreenDCReadsTheWindowsAsTheyCompose) {
  HWND low = Painted(100, 100, 100, 100, RGB(0, 0, 255));
  HWND high = Painted(150, 150, 100, 100, RGB(255, 0, 0));
  HWND shaped = Painted(300, 100, 50, 50, RGB(0, 255, 0));
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 25, 50), TRUE);
  PumpMessagesUntilIdle();
  uint32_t desktop = uint32_t(GetRValue(GetSysColor(COLOR_BACKGROUND))) << 16 |
                     uint32_t(GetGValue(GetSysColor(COLOR_BACKGROUND))) << 8 | GetBValue(GetSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(ScreenPixel(120, 120), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(175, 175), 0xFF0000u);  // the front window covers the back one
  EXPECT_EQ(ScreenPixel(310, 120), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(340, 120), desktop);     // outside the window region
  EXPECT_EQ(ScreenPixel(10, 10), desktop);
  // what a held DC drew is read before any message loop ran
  HDC dc = GetDC(low);
  RECT r{0, 0, 10, 10};
  HBRUSH b = CreateSolidBrush(RGB(9, 8, 7));
  FillRect(dc, &r, b);
  DeleteObject(b);
  EXPECT_EQ(ScreenPixel(105, 105), 0x090807u);
  ReleaseDC(low, dc);
  // a snapshot with BitBlt from the screen DC, as a cover window takes it
  TPicture snap(2, 1, 0);
  HDC screen = GetDC(nullptr);
  BitBlt(snap.Dc, 0, 0, 2, 1, screen, 199, 175, SRCCOPY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetPixel(snap.Dc, 0, 0), RGB(255, 0, 0));
  SetWindowPos(high, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW | SWP_NOACTIVATE);
  EXPECT_EQ(ScreenPixel(175, 175), 0x0000FFu);
}

// Each way of blocking work makes the step it drew reach the display before it returns,
// without a message loop running.
TEST_F(DisplayTest, EachSteppedFrameReachesTheDisplay) {
  struct TCase {
    const char* Name;
    std::function<void(HWND, HDC, COLORREF)> Step;
  } cases[] = {
      {"Sleep after drawing on a held DC",
       [](HWND, HDC dc, COLORREF c) {
         HBRUSH b = CreateSolidBrush(c);
         RECT r{0, 0, 40, 40};
         FillRect(dc, &r, b);
         DeleteObject(b);
         Sleep(0);
       }},
      {"GdiFlush after drawing on a held DC",
       [](HWND, HDC dc, COLORREF c) {
         HBRUSH b = CreateSolidBrush(c);
         RECT r{0, 0, 40, 40};
         FillRect(dc, &r, b);
         DeleteObject(b);
         GdiFlush();
       }},
      {"UpdateWindow", [this](HWND h, HDC, COLORREF c) {
         Colours[h] = c;
         InvalidateRect(h, nullptr, FALSE);
         UpdateWindow(h);
       }},
      {"RedrawWindow with RDW_UPDATENOW", [this](HWND h, HDC, COLORREF c) {
         Colours[h] = c;
         RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Painted(10, 10, 40, 40, RGB(0, 0, 0));
    std::vector<uint32_t> seen;
    Display->OnPresent = [&](HWND top, const RECT&) {
      if (top == h) seen.push_back(Shown(h, 20, 20) & 0xFFFFFFu);
    };
    HDC dc = GetDC(h);
    std::vector<uint32_t> want;
    for (int i = 1; i <= 4; ++i) {
      COLORREF colour = RGB(i * 50, 0, 0);
      c.Step(h, dc, colour);
      want.push_back(uint32_t(i * 50) << 16);
      EXPECT_EQ(Shown(h, 20, 20) & 0xFFFFFFu, want.back()) << "step " << i;
    }
    ReleaseDC(h, dc);
    Display->OnPresent = nullptr;
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, want);
    DestroyWindow(h);
  }
}

TEST_F(DisplayTest, ClickThroughPassesTheMouseToTheWindowBeneath) {
  struct TCase {
    const char* Name;
    DWORD TopEx;
    bool TopAnswersTransparent;
    bool Child;  // the clicked window is a child over a sibling, not a top-level window
    int Receiver;  // 0 the upper window, 1 the one beneath
  } cases[] = {
      {"an ordinary window takes the click", 0, false, false, 0},
      {"layered and WS_EX_TRANSPARENT", WS_EX_LAYERED | WS_EX_TRANSPARENT, false, false, 1},
      {"WS_EX_TRANSPARENT alone on a top-level window does not", WS_EX_TRANSPARENT, false, false, 0},
      {"a top-level window answering HTTRANSPARENT", 0, true, false, 1},
      {"a child answering HTTRANSPARENT gives way to its sibling", 0, true, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND lower, upper, host = nullptr;
    if (c.Child) {
      host = Painted(100, 100, 200, 200, RGB(1, 1, 1));
      lower = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, host);
      upper = Make(WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, host);  // made last: in front
    } else {
      lower = Painted(100, 100, 200, 200, RGB(0, 0, 255));
      upper = Painted(120, 120, 50, 50, RGB(255, 0, 0), c.TopEx);
      if (c.TopEx & WS_EX_LAYERED) SetLayeredWindowAttributes(upper, 0, 255, LWA_ALPHA);
    }
    if (c.TopAnswersTransparent) Transparent.insert(upper);
    PumpMessagesUntilIdle();
    Log().Clear();
    POINT p{135, 135};
    InjectMouseButton(p, TInputButton::Left, true);
    InjectMouseButton(p, TInputButton::Left, false);
    PumpMessagesUntilIdle();
    HWND want = c.Receiver ? lower : upper;
    EXPECT_EQ(Log().Count(WM_LBUTTONDOWN, want), 1);
    EXPECT_EQ(Log().Count(WM_LBUTTONDOWN, c.Receiver ? upper : lower), 0);
    Transparent.clear();
    for (HWND h : {upper, lower, host})
      if (h && IsWindow(h) && !GetParent(h)) DestroyWindow(h);
    if (host) DestroyWindow(host);
  }
}

TEST_F(DisplayTest, TwoMonitorsAnswerForPointsRectanglesAndWindows) {
  Display->FakeMonitors({RECT{0, 0, 1280, 1024}, RECT{1280, 0, 3200, 1080}});
  Display->TaskbarHeight = 30;
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1080);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 994);  // the primary monitor's
  HMONITOR first = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
  HMONITOR second = MonitorFromPoint(POINT{1280, 0}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  struct TCase {
    const char* Name;
    RECT Rect;
    DWORD Flags;
    HMONITOR Want;
  } cases[] = {
      {"inside the first", {10, 10, 20, 20}, MONITOR_DEFAULTTONULL, first},
      {"inside the second", {2000, 500, 2100, 600}, MONITOR_DEFAULTTONULL, second},
      {"mostly on the second", {1200, 10, 1400, 20}, MONITOR_DEFAULTTONULL, second},
      {"mostly on the first", {1100, 10, 1300, 20}, MONITOR_DEFAULTTONULL, first},
      {"below the second only: nowhere", {2000, 1080, 2100, 1100}, MONITOR_DEFAULTTONULL, nullptr},
      {"nowhere, nearest", {2000, 1100, 2100, 1200}, MONITOR_DEFAULTTONEAREST, second},
      {"nowhere, primary", {2000, 1100, 2100, 1200}, MONITOR_DEFAULTTOPRIMARY, first},
      {"left of everything, nearest", {-500, 10, -400, 20}, MONITOR_DEFAULTTONEAREST, first},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MonitorFromRect(&c.Rect, c.Flags), c.Want);
  }
  HWND w = Make(WS_POPUP | WS_VISIBLE, 1500, 100, 300, 200);
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), second);
  MONITORINFOEXA mi;
  ASSERT_TRUE(GetMonitorInfoA(second, &mi));
  EXPECT_EQ(mi.rcMonitor.left, 1280);
  EXPECT_EQ(mi.rcMonitor.right, 3200);
  EXPECT_EQ(mi.rcWork.bottom, 1050);
  EXPECT_EQ(mi.dwFlags, 0u);
  EXPECT_STREQ(mi.szDevice, "\\\\.\\DISPLAY2");
  MONITORINFO primary;
  ASSERT_TRUE(GetMonitorInfoA(first, &primary));
  EXPECT_EQ(primary.dwFlags, MONITORINFOF_PRIMARY);
  int count = 0;
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR, HDC, RECT*, LPARAM n) -> BOOL {
    ++*reinterpret_cast<int*>(n);
    return TRUE;
  }, LPARAM(&count));
  EXPECT_EQ(count, 2);
  // back to one monitor: the second handle is no longer valid
  Display->FakeMonitors({});
  EXPECT_FALSE(GetMonitorInfoA(second, &mi));
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

}  // namespace

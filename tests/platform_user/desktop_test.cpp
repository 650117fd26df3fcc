// A top-level window living on a desktop with a window manager: the manager's minimise,
// maximise and restore reach the window as system commands, the program's own requests reach the
// manager, the frame moves and sizes the window by mouse and keyboard, maximising fills the work
// area of the window's monitor, and a wait at session end has a bound. All on the headless
// display and its window-manager emulation.
#include <gtest/gtest.h>

#include "tests/platform_user/window_log.h"

namespace {

class DesktopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Display = UseHeadlessDisplay(1280, 1024);
    // The timer ticks at session end are counted against a bound on the message clock, and two
    // clicks in a row must stay a double click: only the test's steps move the clock.
    HoldMessageClock(true);
  }
  void TearDown() override {
    HoldMessageClock(false);
    WindowTest::TearDown();
  }
  // A framed, sizable window at (100, 100), 400 x 300.
  HWND Framed() {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    PumpMessagesUntilIdle();
    Log().Clear();
    return h;
  }
  static RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  // The system commands the window received since the log was last cleared.
  std::vector<WPARAM> Commands(HWND h) {
    std::vector<WPARAM> out;
    for (auto& e : Log().Entries)
      if (e.Hwnd == h && e.Msg == WM_SYSCOMMAND) out.push_back(e.WParam & 0xFFF0);
    return out;
  }
  // A point of the window's frame (window coordinates) where the hit test answers Want.
  static POINT FramePoint(HWND h, int X, int Y, int Want) {
    RECT r = Rect(h);
    POINT p{r.left + (X < 0 ? r.right - r.left + X : X), r.top + (Y < 0 ? r.bottom - r.top + Y : Y)};
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(p.x), WORD(p.y))), Want);
    return p;
  }
  static void Key(UINT Vk) {
    InjectKey(Vk, true);
    InjectKey(Vk, false);
  }
  THeadlessDisplay* Display = nullptr;
};

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// The manager's requests in a row, each with the commands the window hears (none when it is in
// that state already) and the state it ends in.
TEST_F(DesktopTest, WindowManagerRequestsArriveAsSystemCommands) {
  enum TAction { Minimize, Maximize, Restore };
  struct TStep {
    TAction Action;
    std::vector<WPARAM> Commands;
    bool Iconic, Zoomed;
    bool NormalPlace;  // back at (100, 100), 400 x 300
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
  } cases[] = {
      {"minimise and restore from the task bar",
       {{Minimize, {SC_MINIMIZE}, true, false, true}, {Restore, {SC_RESTORE}, false, false, true}}},
      {"maximise and restore keep the restored place",
       {{Maximize, {SC_MAXIMIZE}, false, true, false}, {Restore, {SC_RESTORE}, false, false, true}}},
      {"a maximised window restored from the task bar comes back maximised",
       {{Maximize, {SC_MAXIMIZE}, false, true, false},
        {Minimize, {SC_MINIMIZE}, true, false, false},
        {Restore, {SC_RESTORE}, false, true, false},
        {Restore, {SC_RESTORE}, false, false, true}}},
      {"maximised straight from the task bar",
       {{Minimize, {SC_MINIMIZE}, true, false, true},
        {Maximize, {SC_RESTORE, SC_MAXIMIZE}, false, true, false},
        {Restore, {SC_RESTORE}, false, false, true}}},
      {"a request for the state the window is in is not repeated",
       {{Minimize, {SC_MINIMIZE}, true, false, true}, {Minimize, {}, true, false, true},
        {Restore, {SC_RESTORE}, false, false, true}, {Restore, {}, false, false, true}}},
  };
  const RECT normal{100, 100, 500, 400};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Framed();
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      const TStep& s = c.Steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      Log().Clear();
      if (s.Action == Minimize) Display->DesktopMinimize(h);
      if (s.Action == Maximize) Display->DesktopMaximize(h);
      if (s.Action == Restore) Display->DesktopRestore(h);
      PumpMessagesUntilIdle();
      EXPECT_EQ(Commands(h), s.Commands);
      EXPECT_EQ(IsIconic(h) != FALSE, s.Iconic);
      EXPECT_EQ(IsZoomed(h) != FALSE, s.Zoomed);
      if (!s.Iconic) {
        EXPECT_EQ(SameRect(Rect(h), normal), s.NormalPlace);
      }
    }
    DestroyWindow(h);
  }
}

// The manager's requests go through the frame's own commands: a frame that refuses one (as a
// fixed-size dialog refuses to maximise) stays as it is, and nothing more is asked of it.
TEST_F(DesktopTest, AFrameThatRefusesTheCommandKeepsItsState) {
  HWND h = Framed();
  UINT refused = SC_MAXIMIZE;
  Log().Handler = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != WM_SYSCOMMAND || (wp & 0xFFF0) != refused) return false;
    *r = 0;
    return true;
  };
  Display->DesktopMaximize(h);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Commands(h), std::vector<WPARAM>{SC_MAXIMIZE});
  EXPECT_FALSE(IsZoomed(h));
  // minimised, then the restore refused: no maximise follows
  refused = SC_RESTORE;
  Display->DesktopMinimize(h);
  Log().Clear();
  Display->DesktopMaximize(h);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Commands(h), std::vector<WPARAM>{SC_RESTORE});
  EXPECT_TRUE(IsIconic(h));
}

// The program's ShowWindow reaches the manager, and the window's styles say what is shown.
TEST_F(DesktopTest, ShowWindowTellsTheWindowManagerAndKeepsTheStylesTrue) {
  struct TStep {
    int Show;
    bool Iconic, Zoomed;        // the window's styles afterwards
    bool WmIconic, WmMaximized; // what the manager was told
  } steps[] = {
      {SW_MAXIMIZE, false, true, false, true},
      {SW_MINIMIZE, true, false, true, true},   // minimised is not maximised as well
      {SW_RESTORE, false, true, false, true},   // back to maximised
      {SW_RESTORE, false, false, false, false},
      {SW_MINIMIZE, true, false, true, false},
      {SW_MAXIMIZE, false, true, false, true},  // straight from minimised to maximised
      {SW_SHOWNORMAL, false, false, false, false},
  };
  HWND h = Framed();
  for (const TStep& s : steps) {
    SCOPED_TRACE("ShowWindow " + std::to_string(s.Show));
    ShowWindow(h, s.Show);
    PumpMessagesUntilIdle();
    EXPECT_EQ(IsIconic(h) != FALSE, s.Iconic);
    EXPECT_EQ(IsZoomed(h) != FALSE, s.Zoomed);
    EXPECT_EQ(Display->WmState(h).Iconic, s.WmIconic);
    EXPECT_EQ(Display->WmState(h).Maximized, s.WmMaximized);
  }
  EXPECT_TRUE(SameRect(Rect(h), RECT{100, 100, 500, 400}));
}

// Maximising fills the work area of the monitor the window is on, and WM_GETMINMAXINFO offers
// that monitor's area.
TEST_F(DesktopTest, MaximiseFillsTheWorkAreaOfTheWindowsMonitor) {
  Display->FakeMonitors({RECT{0, 0, 1280, 1024}, RECT{1280, 0, 3200, 1080}});
  Display->TaskbarHeight = 30;
  struct TCase {
    const char* Name;
    RECT Place;
    RECT Work;
  } cases[] = {
      {"on the primary monitor", {100, 100, 500, 400}, {0, 0, 1280, 994}},
      {"on the second monitor", {1500, 200, 1900, 500}, {1280, 0, 3200, 1050}},
      {"mostly on the second monitor", {1200, 100, 1600, 400}, {1280, 0, 3200, 1050}},
  };
  MINMAXINFO offered{};
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_GETMINMAXINFO) offered = *reinterpret_cast<MINMAXINFO*>(lp);
    return false;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, c.Place.left, c.Place.top, c.Place.right - c.Place.left,
                  c.Place.bottom - c.Place.top);
    ShowWindow(h, SW_MAXIMIZE);
    EXPECT_TRUE(SameRect(Rect(h), c.Work));
    EXPECT_EQ(offered.ptMaxPosition.x, c.Work.left);
    EXPECT_EQ(offered.ptMaxSize.x, c.Work.right - c.Work.left);
    EXPECT_EQ(offered.ptMaxSize.y, c.Work.bottom - c.Work.top);
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(SameRect(Rect(h), c.Place));
    DestroyWindow(h);
  }
}

// A CBT hook that forbids moving and sizing.
LRESULT ForbidMoveSize(int Code, WPARAM, LPARAM) { return Code == HCBT_MOVESIZE ? 1 : 0; }

// A press on the caption or a border moves or sizes the window: by the window manager when it
// offers to, else by the window system's own loop following the mouse; a CBT hook can forbid both.
TEST_F(DesktopTest, TheFrameMovesAndSizesTheWindowByMouse) {
  struct TCase {
    const char* Name;
    int X, Y;  // window coordinates; negative from the right or bottom
    int Hit;
    RECT After;  // after dragging by (+30, +20) with our own loop
  } cases[] = {
      {"caption", 60, 10, HTCAPTION, {130, 120, 530, 420}},
      {"left border", 1, 150, HTLEFT, {130, 100, 500, 400}},
      {"bottom border", 200, -2, HTBOTTOM, {100, 100, 500, 420}},
      {"bottom right corner", -2, -2, HTBOTTOMRIGHT, {100, 100, 530, 420}},
  };
  enum TMode { OwnLoop, Manager, Forbidden };
  for (TMode mode : {OwnLoop, Manager, Forbidden}) {
    bool manager = mode != OwnLoop;
    Display->MovesWindows = manager;
    HHOOK hook =
        mode == Forbidden ? SetWindowsHookExA(WH_CBT, ForbidMoveSize, nullptr, GetCurrentUiThreadId()) : nullptr;
    const char* modeName = mode == OwnLoop ? " (own loop)" : mode == Manager ? " (window manager)" : " (forbidden)";
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + modeName);
      HWND h = Framed();
      Display->MoveSizeRequests.clear();
      POINT p = FramePoint(h, c.X, c.Y, c.Hit);
      InjectMouseMove(p);
      InjectMouseButton(p, TInputButton::Left, true);
      InjectMouseMove(POINT{p.x + 15, p.y + 10});
      InjectMouseMove(POINT{p.x + 30, p.y + 20});
      InjectMouseButton(POINT{p.x + 30, p.y + 20}, TInputButton::Left, false);
      PumpMessagesUntilIdle();
      if (mode == Forbidden) {
        EXPECT_TRUE(Display->MoveSizeRequests.empty());
        EXPECT_TRUE(SameRect(Rect(h), RECT{100, 100, 500, 400}));
      } else if (manager) {
        // the manager has it: one request where the press was, and the window is not moved by us
        ASSERT_EQ(Display->MoveSizeRequests.size(), 1u);
        EXPECT_EQ(Display->MoveSizeRequests[0].Top, h);
        EXPECT_EQ(Display->MoveSizeRequests[0].Hit, c.Hit);
        EXPECT_EQ(Display->MoveSizeRequests[0].Screen.x, p.x);
        EXPECT_EQ(Display->MoveSizeRequests[0].Screen.y, p.y);
        EXPECT_TRUE(SameRect(Rect(h), RECT{100, 100, 500, 400}));
        EXPECT_GE(GetKeyState(VK_LBUTTON), 0) << "the button is not left held";
        EXPECT_EQ(GetCapture(), nullptr);
      } else {
        EXPECT_TRUE(Display->MoveSizeRequests.empty());
        EXPECT_TRUE(SameRect(Rect(h), c.After));
        EXPECT_EQ(Log().Count(WM_ENTERSIZEMOVE, h), 1);
        EXPECT_EQ(Log().Count(WM_EXITSIZEMOVE, h), 1);
      }
      DestroyWindow(h);
    }
    if (hook) UnhookWindowsHookEx(hook);
  }
}

TEST_F(DesktopTest, DoubleClickOnTheCaptionMaximisesAndRestores) {
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "window manager" : "own loop");
    Display->MovesWindows = manager;
    HWND h = Framed();
    POINT p = FramePoint(h, 60, 10, HTCAPTION);
    for (bool zoomed : {true, false}) {
      for (int i = 0; i < 2; ++i) {
        InjectMouseButton(p, TInputButton::Left, true);
        InjectMouseButton(p, TInputButton::Left, false);
      }
      PumpMessagesUntilIdle();
      EXPECT_EQ(IsZoomed(h) != FALSE, zoomed);
      // the maximised window's caption is elsewhere
      p = FramePoint(h, 60, 10, HTCAPTION);
      AdvanceMessageClock(1000);  // the next pair is a double click of its own
    }
    EXPECT_TRUE(SameRect(Rect(h), RECT{100, 100, 500, 400}));
    DestroyWindow(h);
  }
}

// SC_MOVE and SC_SIZE without a mouse: arrows steer, Enter keeps, Escape puts the window back.
TEST_F(DesktopTest, KeyboardMoveAndSize) {
  struct TCase {
    const char* Name;
    UINT Command;
    std::vector<UINT> Keys;
    RECT After;
  } cases[] = {
      {"move right twice and down, Enter", SC_MOVE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {116, 108, 516, 408}},
      {"move and Escape", SC_MOVE, {VK_LEFT, VK_UP, VK_ESCAPE}, {100, 100, 500, 400}},
      {"size: the first arrow picks the right edge", SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN},
       {100, 100, 516, 400}},
      {"size: left edge out, then top edge", SC_SIZE, {VK_LEFT, VK_LEFT, VK_UP, VK_UP, VK_RETURN}, {92, 92, 500, 400}},
      {"size and Escape", SC_SIZE, {VK_DOWN, VK_DOWN, VK_ESCAPE}, {100, 100, 500, 400}},
      // the right edge picked, then pushed left far past the smallest width the window takes
      {"size: never below the smallest track size", SC_SIZE, std::vector<UINT>(62, VK_LEFT),
       {100, 100, 100 + GetSystemMetrics(SM_CXMINTRACK), 400}},
  };
  cases[5].Keys.front() = VK_RIGHT;
  cases[5].Keys.back() = VK_RETURN;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Framed();
    for (UINT k : c.Keys) Key(k);
    SendMessageA(h, WM_SYSCOMMAND, c.Command, 0);
    EXPECT_TRUE(SameRect(Rect(h), c.After)) << Rect(h).left << "," << Rect(h).top << "," << Rect(h).right << ","
                                            << Rect(h).bottom;
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Log().Count(WM_EXITSIZEMOVE, h), 1);
    DestroyWindow(h);
  }
}

// Alt+Space asks the window for SC_KEYMENU, the system menu opens, and "Переместить" in it moves
// the window by keys.
TEST_F(DesktopTest, AltSpaceOpensTheSystemMenuAndItsMoveSteersByKeys) {
  HWND h = Framed();
  SetFocus(h);
  InjectKey(VK_LMENU, true);
  Key(VK_SPACE);
  InjectKey(VK_LMENU, false);
  // opened from the keyboard, the menu selects its first item the keyboard can reach: "Переместить",
  // past the greyed "Восстановить" of a window that is not maximised
  Key(VK_RETURN);
  Key(VK_RIGHT);
  Key(VK_RETURN);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Commands(h), (std::vector<WPARAM>{SC_KEYMENU, SC_MOVE}));
  EXPECT_TRUE(SameRect(Rect(h), RECT{108, 100, 508, 400}));
}

// A window answering WM_QUERYENDSESSION waits for its animations for a bounded time only: an idle
// timer that never goes away cannot hold the session up.
TEST_F(DesktopTest, TheWaitAtSessionEndIsBounded) {
  struct TCase {
    const char* Name;
    int TicksUntilDone;  // -1: never
    bool Settled;
    int Ticks;
  } cases[] = {
      {"the animations end on the third tick", 3, true, 3},
      {"an idle timer that lives on", -1, false, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Framed();
    int ticks = 0;
    bool settled = false;
    Log().Handler = [&](HWND hw, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m == WM_TIMER) {
        ++ticks;
        AdvanceMessageClock(50);  // each step of the animation takes its time
        if (ticks == c.TicksUntilDone) KillTimer(hw, 1);
        *r = 0;
        return true;
      }
      if (m != WM_QUERYENDSESSION) return false;
      settled = PumpMessagesWhile([&] { return c.TicksUntilDone < 0 || ticks < c.TicksUntilDone; }, 500) != FALSE;
      *r = TRUE;
      return true;
    };
    SetTimer(h, 1, 10, nullptr);
    AdvanceMessageClock(10);
    EXPECT_EQ(SendMessageA(h, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(settled, c.Settled);
    EXPECT_EQ(ticks, c.Ticks);
    Log().Handler = nullptr;
    KillTimer(h, 1);
    DestroyWindow(h);
  }
}

// A window the program opens (shows and activates) while a stay-on-top window of it is shown is
// the one the user asked for from a menu or a button: it comes in front of the stay-on-top window
// and has the keyboard. The stay-on-top window
// still stands in front of the window it belongs to, also when that one is clicked, and comes in
// front again when it is clicked itself. A window shown without activation, or opened while no
// stay-on-top window is shown, stays an ordinary window behind it.
TEST_F(DesktopTest, AWindowOpenedOverAStayOnTopWindowComesInFrontOfIt) {
  HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600);
  HWND settings = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 0, 400, 500, main, WS_EX_TOPMOST);
  HWND tool = Make(WS_OVERLAPPEDWINDOW, 150, 100, 300, 200, main);
  HWND quiet = Make(WS_OVERLAPPEDWINDOW, 150, 350, 300, 100, main);
  PumpMessagesUntilIdle();
  ShowWindow(quiet, SW_SHOWNOACTIVATE);
  ShowWindow(tool, SW_SHOW);
  PumpMessagesUntilIdle();
  EXPECT_EQ(GetActiveWindow(), tool);
  EXPECT_EQ(GetFocus(), tool);
  EXPECT_EQ(WindowFromPoint(POINT{200, 150}), tool) << "the opened window is in front";
  EXPECT_EQ(WindowFromPoint(POINT{200, 400}), settings) << "a window shown quietly stays behind";
  auto click = [](POINT At) {
    AdvanceMessageClock(1000);
    InjectMouseButton(At, TInputButton::Left, true);
    InjectMouseButton(At, TInputButton::Left, false);
    PumpMessagesUntilIdle();
  };
  click(POINT{20, 300});  // the main window, beside the others
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(WindowFromPoint(POINT{200, 150}), tool);
  EXPECT_EQ(WindowFromPoint(POINT{480, 450}), settings) << "the stay-on-top window stays in front of the main one";
  click(POINT{480, 450});  // the stay-on-top window
  EXPECT_EQ(GetActiveWindow(), settings);
  EXPECT_EQ(WindowFromPoint(POINT{200, 150}), settings);
  // opened again while no stay-on-top window is shown: an ordinary window
  ShowWindow(tool, SW_HIDE);
  ShowWindow(settings, SW_HIDE);
  ShowWindow(tool, SW_SHOW);
  ShowWindow(settings, SW_SHOWNOACTIVATE);
  PumpMessagesUntilIdle();
  EXPECT_EQ(GetActiveWindow(), tool);
  EXPECT_EQ(WindowFromPoint(POINT{200, 150}), settings);
}

}  // namespace

// Mouse and keyboard input, capture, the modal move and size loops, menus and scroll bars.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/controls/controls.h"  // MessageBoxA
#include "tests/platform_user/window_log.h"
#include "tests/test_watchdog.h"

namespace {

POINT ScreenOf(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  return p;
}

void Click(POINT p, TInputButton b = TInputButton::Left) {
  InjectMouseMove(p);
  InjectMouseButton(p, b, true);
  InjectMouseButton(p, b, false);
}

TEST_F(WindowTest, ClicksBecomeClientMessagesWithDoubleClicks) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, top);
  PumpMessagesUntilIdle();
  Log().Clear();
  POINT p = ScreenOf(child, 5, 6);
  Click(p);
  Click(p);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}, child),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  for (auto& e : Log().Entries)
    if (e.Hwnd == child && e.Msg == WM_LBUTTONDOWN) {
      EXPECT_EQ(GET_X_LPARAM(e.LParam), 5);
      EXPECT_EQ(GET_Y_LPARAM(e.LParam), 6);
      EXPECT_EQ(e.WParam, WPARAM(MK_LBUTTON));
    }
  // a press on the caption is a non-client message carrying the hit code
  Log().Clear();
  RECT wr;
  GetWindowRect(top, &wr);
  POINT cap{wr.left + 100, wr.top + 10};
  InjectMouseMove(cap);
  PumpMessagesUntilIdle();
  bool ncMove = false;
  for (auto& e : Log().Entries) ncMove |= e.Hwnd == top && e.Msg == WM_NCMOUSEMOVE && e.WParam == HTCAPTION;
  EXPECT_TRUE(ncMove);
}

TEST_F(WindowTest, CaptureGetsMovesOutsideAndLosesThemOnRelease) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  Log().Handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  PumpMessagesUntilIdle();
  Log().Clear();
  POINT in = ScreenOf(child, 5, 5);
  InjectMouseMove(in);
  InjectMouseButton(in, TInputButton::Left, true);
  InjectMouseMove(POINT{in.x + 500, in.y + 300});  // far outside every window
  InjectMouseButton(POINT{in.x + 500, in.y + 300}, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  std::vector<std::pair<UINT, int>> got;
  for (auto& e : Log().Entries)
    if (e.Hwnd == child && (e.Msg == WM_MOUSEMOVE || e.Msg == WM_LBUTTONUP)) got.push_back({e.Msg, GET_X_LPARAM(e.LParam)});
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], (std::pair<UINT, int>{WM_MOUSEMOVE, 505}));
  EXPECT_EQ(got.back(), (std::pair<UINT, int>{WM_LBUTTONUP, 505}));
  EXPECT_EQ(Log().Count(WM_CAPTURECHANGED, child), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, MoveLoopFollowsTheMouseUntilRelease) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  PumpMessagesUntilIdle();
  Log().Clear();
  POINT cap{250, 110};
  InjectMouseMove(cap);
  InjectMouseButton(cap, TInputButton::Left, true);
  InjectMouseMove(POINT{260, 130});
  InjectMouseMove(POINT{290, 160});
  InjectMouseButton(POINT{290, 160}, TInputButton::Left, false);
  InjectMouseMove(POINT{400, 400});  // after release: no more moving
  PumpMessagesUntilIdle();
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(Log().Only({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}, top), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
  bool sawCommand = false;
  for (auto& e : Log().Entries) sawCommand |= e.Msg == WM_SYSCOMMAND && e.WParam == (SC_MOVE | HTCAPTION);
  EXPECT_TRUE(sawCommand);
}

TEST_F(WindowTest, SizeLoopRespectsTheSmallestTrackingSize) {
  Log().Handler = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{250, 150};
    return false;
  };
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  PumpMessagesUntilIdle();
  POINT corner{100 + 300 - 2, 100 + 200 - 2};
  InjectMouseMove(corner);
  InjectMouseButton(corner, TInputButton::Left, true);
  InjectMouseMove(POINT{corner.x + 40, corner.y + 10});
  InjectMouseMove(POINT{corner.x - 200, corner.y - 200});
  InjectMouseButton(POINT{corner.x - 200, corner.y - 200}, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(WindowTest, KeysGoToTheFocusWithUnicodeCharacters) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  SetFocus(child);
  PumpMessagesUntilIdle();
  Log().Clear();
  InjectKey('A', true, "ф");
  InjectKey('A', false);
  InjectKey(VK_SHIFT, true);
  InjectKey('B', true);
  InjectKey('B', false);
  InjectKey(VK_SHIFT, false);
  PumpMessagesUntilIdle();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (auto& e : Log().Entries)
    if (e.Hwnd == child && (e.Msg == WM_KEYDOWN || e.Msg == WM_CHAR || e.Msg == WM_KEYUP)) got.push_back({e.Msg, e.WParam});
  std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 0x444}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'B'},
      {WM_CHAR, 'B'},    {WM_KEYUP, 'B'},  {WM_KEYUP, VK_SHIFT}};
  EXPECT_EQ(got, want);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(WindowTest, WheelGoesToTheFocusAndBubblesToParents) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  SetFocus(child);
  PumpMessagesUntilIdle();
  Log().Clear();
  InjectMouseWheel(ScreenOf(top, 200, 100), -WHEEL_DELTA);
  PumpMessagesUntilIdle();
  ASSERT_EQ(Log().Count(WM_MOUSEWHEEL, child), 1);
  ASSERT_EQ(Log().Count(WM_MOUSEWHEEL, top), 1);  // the default procedure hands it up
  for (auto& e : Log().Entries) {
    if (e.Msg == WM_MOUSEWHEEL) {
      EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(e.WParam), -WHEEL_DELTA);
    }
  }
}

TEST_F(WindowTest, MouseLeaveComesOnceWhenTrackedAndLeft) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  InjectMouseMove(ScreenOf(child, 5, 5));
  PumpMessagesUntilIdle();
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = child;
  TrackMouseEvent(&t);
  Log().Clear();
  InjectMouseMove(ScreenOf(child, 6, 6));
  InjectMouseMove(ScreenOf(top, 200, 150));
  InjectMouseMove(ScreenOf(top, 210, 150));
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_MOUSELEAVE, child), 1);
}

TEST_F(WindowTest, MenuBarClickRunsTheMenuAndPostsTheCommand) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "Открыть файл");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "Печать");
  AppendMenuA(file, MF_STRING, 103, "Выход");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "   Файл   ");
  AppendMenuA(bar, MF_STRING, 200, "   О программе   ");
  HWND top = CreateWindowExA(0, "LoggedWindow", "Menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, bar,
                             nullptr, nullptr);
  Created.push_back(top);
  PumpMessagesUntilIdle();
  RECT item;
  ASSERT_TRUE(GetMenuItemRect(top, bar, 0, &item));
  POINT title{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  HMENU opened = nullptr;
  Log().Handler = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_INITMENUPOPUP) opened = reinterpret_cast<HMENU>(w);
    return false;
  };
  // press on the title opens the popup; the disabled item does nothing; the first item is chosen
  InjectMouseMove(title);
  InjectMouseButton(title, TInputButton::Left, true);
  InjectMouseButton(title, TInputButton::Left, false);
  Log().Clear();
  // the popup appears just under the title: item rows start 3 pixels in
  POINT disabled{item.left + 30, item.bottom + 3 + 19 + 9 + 8};
  POINT first{item.left + 30, item.bottom + 3 + 8};
  InjectMouseMove(disabled);
  InjectMouseButton(disabled, TInputButton::Left, true);
  InjectMouseButton(disabled, TInputButton::Left, false);
  InjectMouseMove(first);
  InjectMouseButton(first, TInputButton::Left, true);
  InjectMouseButton(first, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  EXPECT_EQ(opened, file);
  std::vector<WPARAM> commands;
  for (auto& e : Log().Entries)
    if (e.Msg == WM_COMMAND) commands.push_back(e.WParam);
  EXPECT_EQ(commands, std::vector<WPARAM>{101});
  EXPECT_EQ(Log().Count(WM_EXITMENULOOP, top), 1);
  EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);  // the popup is gone
}

TEST_F(WindowTest, PopupMenuReturnsTheCommandOrZeroWhenCancelled) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU pm = CreatePopupMenu();
  AppendMenuA(pm, MF_STRING, 7, "Один");
  AppendMenuA(pm, MF_STRING, 8, "Два");
  PumpMessagesUntilIdle();
  // keyboard: down, down, enter picks the second item
  InjectKey(VK_DOWN, true);
  InjectKey(VK_DOWN, true);
  InjectKey(VK_RETURN, true);
  EXPECT_EQ(orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 50, 0, top, nullptr); }), 8);
  InjectKey(VK_ESCAPE, true);
  EXPECT_EQ(orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 50, 0, top, nullptr); }), 0);
  // a click outside cancels too
  InjectMouseButton(POINT{390, 290}, TInputButton::Left, true);
  EXPECT_EQ(orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 50, 0, top, nullptr); }), 0);
  InjectMouseButton(POINT{390, 290}, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  DestroyMenu(pm);
}

TEST_F(WindowTest, ScrollInfoClampsAndShowsTheBarWhenThereIsSomethingToScroll) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  RECT before;
  GetClientRect(h, &before);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 999;
  si.nPage = 100;
  si.nPos = 5000;
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 900);  // pos stops at max - page + 1
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(h, &after);
  EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO got;
  got.fMask = SIF_ALL;
  GetScrollInfo(h, SB_VERT, &got);
  EXPECT_EQ(got.nPos, 900);
  EXPECT_EQ(got.nPage, 100u);
  // no thumb is dragged: the track position is the position (a skinned bar that drives the window
  // sets the position and sends SB_THUMBTRACK, and the window reads the track position back)
  EXPECT_EQ(got.nTrackPos, 900);
  si.nMax = 50;  // everything fits: the bar goes away
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
  // a click on the lower arrow scrolls a line
  si.nMax = 999;
  si.nPos = 0;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  Log().Clear();
  RECT wr;
  GetWindowRect(h, &wr);
  POINT arrow{wr.right - GetSystemMetrics(SM_CXFRAME) - 8, wr.bottom - GetSystemMetrics(SM_CYFRAME) - 8};
  Click(arrow);
  PumpMessagesUntilIdle();
  std::vector<int> codes;
  for (auto& e : Log().Entries)
    if (e.Msg == WM_VSCROLL) codes.push_back(LOWORD(e.WParam));
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
}

}  // namespace

namespace {

// The text is counted once the box is idle; the watchdog starts only then, for the key sent after.
std::optional<orvalin_test::ModalWatchdog> g_countDog;
int g_textPixels = -1;
void CountBoxText(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND box = FindWindowA("#32770", nullptr);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (box && ReadWindowImage(box, &px, &w, &h)) {
    COLORREF t = GetSysColor(COLOR_WINDOWTEXT);
    uint32_t text = uint32_t(GetRValue(t)) << 16 | uint32_t(GetGValue(t)) << 8 | GetBValue(t);
    g_textPixels = 0;
    for (int y = 0; y < h / 2; ++y)
      for (int x = w / 4; x < w; ++x) g_textPixels += px[size_t(y) * size_t(w) + size_t(x)] == text;
  }
  InjectKey(VK_RETURN, true);
  g_countDog.emplace();
}

TEST_F(WindowTest, MessageBoxesAnswerWithTheButtonChosen) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  struct Case {
    UINT Type;
    std::vector<UINT> Keys;
    int Answer;
  } cases[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_YESNO, {VK_RIGHT, VK_RETURN}, IDNO},
      {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},  // no Cancel: Escape does nothing
      {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
  };
  for (auto& c : cases) {
    PumpMessagesUntilIdle();
    for (UINT k : c.Keys) InjectKey(k, true);
    EXPECT_EQ(orvalin_test::Watched([&] { return MessageBoxA(owner, "Вопрос?", "Заголовок", c.Type); }), c.Answer)
        << c.Type;
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
  }
  // the text is drawn in the window text colour; the count is taken once the box is idle
  UINT_PTR count = SetTimer(nullptr, 0, 0, CountBoxText);
  MessageBoxA(owner, "Настройки были изменены.", "Внимание!", MB_OK | MB_ICONINFORMATION);
  KillTimer(nullptr, count);
  ASSERT_TRUE(g_countDog.has_value());
  EXPECT_EQ(g_countDog->Closed(), 0);
  g_countDog.reset();
  EXPECT_GT(g_textPixels, 20);
}

// A modal window that its queued keys do not close must fail its case, not hang the run.
TEST_F(WindowTest, AStrayModalWindowIsClosedAndFailsTheCase) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 5, "Пункт");
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;  // too few to close the window
    std::function<void()> Open;
  } cases[] = {
      {"message box", {}, [&] { MessageBoxA(owner, "Вопрос?", "Заголовок", MB_YESNO); }},
      {"message box, a key short", {VK_RIGHT}, [&] { MessageBoxA(owner, "Вопрос?", "Заголовок", MB_YESNO); }},
      {"popup menu", {VK_DOWN}, [&] { TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PumpMessagesUntilIdle();
    for (UINT k : c.Keys) InjectKey(k, true);
    int closed = 0;
    EXPECT_NONFATAL_FAILURE(
        {
          orvalin_test::ModalWatchdog dog;
          c.Open();
          closed = dog.Closed();
        },
        "stayed open");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  DestroyMenu(menu);
}

// A modal window driven by its own steps is given a grace on the message clock: the watchdog
// leaves it open while the clock is short of the grace and closes it once the clock passes it.
int g_graceTicks = 0;
bool g_openAtGrace = false;
void StepTheClock(HWND, UINT, UINT_PTR id, DWORD) {
  ++g_graceTicks;
  if (g_graceTicks == 1) AdvanceMessageClock(900);
  if (g_graceTicks == 2) {
    g_openAtGrace = FindWindowA("#32770", nullptr) != nullptr;
    AdvanceMessageClock(200);
    KillTimer(nullptr, id);
  }
}

TEST_F(WindowTest, AWatchdogWithAGraceClosesTheWindowOnlyOnceTheGraceHasPassed) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  PumpMessagesUntilIdle();
  g_graceTicks = 0;
  g_openAtGrace = false;
  SetTimer(nullptr, 0, 0, StepTheClock);
  int closed = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        orvalin_test::ModalWatchdog dog(std::chrono::milliseconds(1000));
        MessageBoxA(owner, "Вопрос?", "Заголовок", MB_YESNO);
        closed = dog.Closed();
      },
      "stayed open");
  EXPECT_EQ(g_graceTicks, 2);
  EXPECT_TRUE(g_openAtGrace) << "900 ms into a grace of 1000 the window was left alone";
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace

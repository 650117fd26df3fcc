// Message sequences, sending and posting, subclassing, hooks, timers, activation and focus.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <thread>

#include "platform/user/display_backend.h"
#include "tests/platform_user/window_log.h"
#include "tests/test_watchdog.h"

namespace {

std::vector<UINT> Without(std::vector<UINT> v, std::initializer_list<UINT> drop) {
  std::vector<UINT> out;
  for (UINT m : v) {
    bool skip = false;
    for (UINT d : drop) skip |= m == d;
    if (!skip) out.push_back(m);
  }
  return out;
}

LRESULT LoggingCbt(int code, WPARAM wp, LPARAM lp) {
  TWindowLog::Instance().Add(reinterpret_cast<HWND>(wp), HOOK_BASE + UINT(code), wp, lp);
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(WindowTest, CreationSequencesForTopLevelAndChild) {
  HHOOK hook = SetWindowsHookExA(WH_CBT, LoggingCbt, nullptr, GetCurrentUiThreadId());
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
  ASSERT_TRUE(top);
  std::vector<UINT> expectTop = {HOOK_BASE + HCBT_CREATEWND, WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                 WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                                 HOOK_BASE + HCBT_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                                 HOOK_BASE + HCBT_SETFOCUS, WM_SETFOCUS, WM_WINDOWPOSCHANGED};
  EXPECT_EQ(Without(Log().Of(top), {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), expectTop);
  Log().Clear();
  HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, top);
  std::vector<UINT> expectChild = {HOOK_BASE + HCBT_CREATEWND, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                   WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
  EXPECT_EQ(Log().Of(child), expectChild);
  EXPECT_EQ(Log().Only({WM_PARENTNOTIFY}, top), std::vector<UINT>{WM_PARENTNOTIFY});
  UnhookWindowsHookEx(hook);
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, a);
  Log().Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<TLoggedMessage> seq;
  for (auto& e : Log().Entries)
    if (e.Msg == WM_DESTROY || e.Msg == WM_NCDESTROY) seq.push_back(e);
  ASSERT_EQ(seq.size(), 6u);
  std::vector<std::pair<HWND, UINT>> got, want = {{top, WM_DESTROY}, {a, WM_DESTROY}, {b, WM_DESTROY},
                                                 {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  for (auto& e : seq) got.push_back({e.Hwnd, e.Msg});
  EXPECT_EQ(got, want);
  // the visible window was hidden and deactivated before it went away
  auto before = Log().Of(top);
  auto firstDestroy = std::find(before.begin(), before.end(), WM_DESTROY);
  EXPECT_NE(std::find(before.begin(), firstDestroy, WM_WINDOWPOSCHANGED), firstDestroy);
  EXPECT_NE(std::find(before.begin(), firstDestroy, WM_ACTIVATE), firstDestroy);
  EXPECT_FALSE(IsWindow(top) || IsWindow(a) || IsWindow(b));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, CreateFailsCleanlyWhenHandlersRefuse) {
  struct Case {
    UINT Msg;
    LRESULT Answer;
  } cases[] = {{WM_NCCREATE, FALSE}, {WM_CREATE, -1}};
  for (auto c : cases) {
    Log().Handler = [c](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m != c.Msg) return false;
      *r = c.Answer;
      return true;
    };
    Log().Clear();
    HWND h = Make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    EXPECT_EQ(h, nullptr) << c.Msg;
    EXPECT_EQ(Log().Count(WM_NCDESTROY), 1) << c.Msg;
  }
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExA(0, "LoggedWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, SendMessageIsReentrantOnTheSameWindow) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  int depth = 0, maxDepth = 0;
  Log().Handler = [&](HWND hw, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_USER + 1) return false;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    *r = w == 0 ? 0 : LRESULT(w) + SendMessageA(hw, WM_USER + 1, w - 1, 0);
    --depth;
    return true;
  };
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 10, 0), 55);
  EXPECT_EQ(maxDepth, 11);
}

TEST_F(WindowTest, SendMessageFromAnotherThreadRunsOnTheOwnerAndWaits) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  DWORD ownerThread = GetCurrentUiThreadId();
  std::atomic<DWORD> ranOn{0};
  Log().Handler = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_USER + 2) return false;
    ranOn = GetCurrentUiThreadId();
    *r = LRESULT(w * 2);
    return true;
  };
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessageA(h, WM_USER + 2, 21, 0);
    done = true;
  });
  orvalin_test::SpinUntil("the worker's send", [&] { return done.load(); }, [] {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::this_thread::yield();
  });
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ranOn, ownerThread);
}

TEST_F(WindowTest, CrossThreadSendsDoNotDeadlockWhenBothSidesSend) {
  // the UI thread sends to a worker's window while that worker sends to a UI window
  HWND uiWnd = Make(WS_POPUP, 0, 0, 10, 10);
  Log().Handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 3) return false;
    *r = 7;
    return true;
  };
  std::atomic<HWND> workerWnd{nullptr};
  std::atomic<LRESULT> fromUi{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND w = CreateWindowExA(0, "LoggedWindow", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    workerWnd = w;
    fromUi = SendMessageA(uiWnd, WM_USER + 3, 0, 0);  // blocks until the UI thread serves it
    orvalin_test::SpinUntil("the UI thread's send", [&] { return stop.load(); }, [] {
      MSG m;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      std::this_thread::yield();
    });
    DestroyWindow(w);
  });
  orvalin_test::SpinUntil("the worker's window", [&] { return workerWnd.load() != nullptr; });
  // this send waits on the worker, which is itself waiting on us: we serve its call meanwhile
  LRESULT r = SendMessageA(workerWnd, WM_USER + 3, 0, 0);
  stop = true;
  worker.join();
  EXPECT_EQ(r, 7);
  EXPECT_EQ(fromUi, 7);
}

// subclass procedures record themselves and chain to what they replaced
std::vector<std::string>* g_chain = nullptr;
WNDPROC g_prevA = nullptr;
LRESULT SubA(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 4) g_chain->push_back("A");
  return CallWindowProcA(g_prevA, h, m, w, l);
}
struct TObjectProc {
  std::string Name;
  WNDPROC Prev = nullptr;
  static LRESULT Call(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* me = static_cast<TObjectProc*>(self);
    if (m == WM_USER + 4) g_chain->push_back(me->Name);
    return CallWindowProcA(me->Prev, h, m, w, l);
  }
};

// Detaching puts the old procedure back only while ours is still the window's procedure.
void Detach(HWND h, WNDPROC mine, WNDPROC prev) {
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWL_WNDPROC)) == mine)
    SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
}

TEST_F(WindowTest, SubclassChainsAttachAndDetachInEitherOrder) {
  std::vector<std::string> chain;
  g_chain = &chain;
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER + 4) chain.push_back("class");
    return false;
  };
  struct Case {
    bool OuterFirst;
    std::vector<std::string> AfterFirst, AfterBoth;
  } cases[] = {
      {true, {"A", "class"}, {"class"}},
      // the inner one cannot unhook while the object sits above it: it stays as a pass-through
      {false, {"obj", "A", "class"}, {"A", "class"}},
  };
  for (auto& c : cases) {
    HWND h = Make(WS_POPUP, 0, 0, 10, 10);
    g_prevA = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SubA)));
    TObjectProc obj{"obj"};
    WNDPROC stub = CreateProcInstance(&TObjectProc::Call, &obj);
    obj.Prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(stub)));
    chain.clear();
    SendMessageA(h, WM_USER + 4, 0, 0);
    EXPECT_EQ(chain, (std::vector<std::string>{"obj", "A", "class"}));
    if (c.OuterFirst) Detach(h, stub, obj.Prev);
    else Detach(h, &SubA, g_prevA);
    chain.clear();
    SendMessageA(h, WM_USER + 4, 0, 0);
    EXPECT_EQ(chain, c.AfterFirst) << c.OuterFirst;
    if (c.OuterFirst) Detach(h, &SubA, g_prevA);
    else Detach(h, stub, obj.Prev);
    chain.clear();
    SendMessageA(h, WM_USER + 4, 0, 0);
    EXPECT_EQ(chain, c.AfterBoth) << c.OuterFirst;
    FreeProcInstance(stub);
    DestroyWindow(h);
  }
  g_chain = nullptr;
}

std::vector<std::string>* g_hookOrder = nullptr;
HHOOK g_h1 = nullptr, g_h2 = nullptr;
LRESULT Hook1(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lp);
    g_hookOrder->push_back(std::string("1:") + (IS_INTRESOURCE(cbt->lpcs->lpszClass) ? "#" : cbt->lpcs->lpszClass));
  }
  return CallNextHookEx(g_h1, code, wp, lp);
}
LRESULT Hook2(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    g_hookOrder->push_back("2");
    auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lp);
    if (cbt->lpcs->lpszName && std::string(cbt->lpcs->lpszName) == "refuse") return 1;
    cbt->lpcs->cx = 77;  // a hook may change the placement
  }
  return CallNextHookEx(g_h2, code, wp, lp);
}

TEST_F(WindowTest, CbtHooksRunNewestFirstBeforeCreationAndCanRefuse) {
  std::vector<std::string> order;
  g_hookOrder = &order;
  g_h1 = SetWindowsHookExA(WH_CBT, Hook1, nullptr, GetCurrentUiThreadId());
  g_h2 = SetWindowsHookExA(WH_CBT, Hook2, nullptr, GetCurrentUiThreadId());
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(order, (std::vector<std::string>{"2", "1:LoggedWindow"}));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 77);
  EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, "refuse"), nullptr);
  UnhookWindowsHookEx(g_h2);
  order.clear();
  Make(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(order, std::vector<std::string>{"1:LoggedWindow"});
  UnhookWindowsHookEx(g_h1);
  g_hookOrder = nullptr;
}

TEST_F(WindowTest, PeekByRangeRemoveAndQuitAfterPostedMessages) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  PumpMessagesUntilIdle();
  PostMessageA(h, WM_USER + 10, 1, 0);
  PostMessageA(h, 0xBCB3, 2, 0);
  PostMessageA(h, 0xBCB4, 3, 0);
  PostThreadMessageA(GetCurrentUiThreadId(), WM_APP, 4, 0);
  PostQuitMessage(5);
  MSG m;
  // a range picks out the deferred pair, oldest first, leaving the rest
  ASSERT_TRUE(PeekMessageA(&m, h, 0xBCB3, 0xBCB4, PM_NOREMOVE));
  EXPECT_EQ(m.message, 0xBCB3u);
  ASSERT_TRUE(PeekMessageA(&m, h, 0xBCB3, 0xBCB4, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, h, 0xBCB3, 0xBCB4, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&m, h, 0xBCB3, 0xBCB4, PM_REMOVE));
  // quit comes only after the posted messages
  std::vector<UINT> order;
  while (GetMessageA(&m, nullptr, 0, 0)) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 10, WM_APP}));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

int g_timerProcCalls = 0;
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }

TEST_F(WindowTest, TimersRepeatUntilKilledAndTimerProcsAreCalled) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  SetTimer(h, 0xFFF2, 15, nullptr);
  g_timerProcCalls = 0;
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, CountingTimerProc);
  ASSERT_NE(threadTimer, 0u);
  MSG m;
  int fired = 0;
  while (fired < 3 && GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER && m.hwnd == h) {
      EXPECT_EQ(m.wParam, 0xFFF2u);
      ++fired;
    }
    DispatchMessageA(&m);
  }
  EXPECT_EQ(fired, 3);
  EXPECT_GE(g_timerProcCalls, 1);
  EXPECT_TRUE(KillTimer(h, 0xFFF2));
  EXPECT_FALSE(KillTimer(h, 0xFFF2));
  KillTimer(nullptr, threadTimer);
  Log().Clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_TIMER, h), 0);
  // timers die with their window
  SetTimer(h, 1, 10, nullptr);
  DestroyWindow(h);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowTest, ActivationMovesBetweenWindowsInOrder) {
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Make(WS_OVERLAPPEDWINDOW, 50, 50, 200, 200);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  Log().Clear();
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b);
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& e : Log().Entries)
    if (e.Msg == WM_NCACTIVATE || e.Msg == WM_ACTIVATE || e.Msg == WM_KILLFOCUS || e.Msg == WM_SETFOCUS)
      got.push_back({e.Hwnd, e.Msg});
  std::vector<std::pair<HWND, UINT>> want = {
      {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}};
  EXPECT_EQ(got, want);
  // hiding the active window hands activation back
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a);
  // no-activate shows leave it alone
  ShowWindow(b, SW_SHOWNA);
  EXPECT_EQ(GetActiveWindow(), a);
}

// The desktop activates a window that a modal one blocks (a window manager activates what was
// clicked): the modal window stays or becomes active instead, whichever window it belongs to.
// Owners that own each other in a ring do not keep the search from ending.
TEST_F(WindowTest, TheDesktopActivatingABlockedWindowActivatesTheModalOne) {
  HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 320, 0, 300, 200);
  struct TCase {
    const char* Name;
    HWND Owner;
    bool Ring;
  };
  for (const TCase& c : {TCase{"owned by the clicked window", main, false}, TCase{"owned by another", other, false},
                         TCase{"owners in a ring", other, true}}) {
    SCOPED_TRACE(c.Name);
    HWND box = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, 150, 100, c.Owner);
    if (c.Ring) SetWindowLongPtrA(other, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(box));
    EnableWindow(main, FALSE);
    EnableWindow(other, FALSE);
    SetActiveWindow(box);
    // the manager takes the keyboard from the box for the window clicked, or gives it there at once
    for (bool leftFirst : {true, false}) {
      if (leftFirst) InjectActivation(box, false);
      InjectActivation(main, true);
      PumpMessagesUntilIdle();
      EXPECT_EQ(GetActiveWindow(), box);
    }
    SetWindowLongPtrA(other, GWLP_HWNDPARENT, 0);
    EnableWindow(main, TRUE);
    EnableWindow(other, TRUE);
    DestroyWindow(box);
  }
  // with no window to take it, nothing is activated
  EnableWindow(other, FALSE);
  EnableWindow(main, FALSE);
  InjectActivation(GetActiveWindow(), false);
  InjectActivation(main, true);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, FocusMovesBetweenChildrenWithKillBeforeSet) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND c1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top);
  HWND c2 = Make(WS_CHILD | WS_VISIBLE, 30, 0, 20, 20, top);
  SetFocus(c1);
  Log().Clear();
  EXPECT_EQ(SetFocus(c2), c1);
  ASSERT_EQ(Log().Entries.size(), 2u);
  EXPECT_EQ(Log().Entries[0].Hwnd, c1);
  EXPECT_EQ(Log().Entries[0].Msg, WM_KILLFOCUS);
  EXPECT_EQ(Log().Entries[0].WParam, WPARAM(c2));
  EXPECT_EQ(Log().Entries[1].Hwnd, c2);
  EXPECT_EQ(Log().Entries[1].Msg, WM_SETFOCUS);
  // a disabled window refuses focus; hiding the focused window drops the focus
  EnableWindow(c1, FALSE);
  EXPECT_EQ(SetFocus(c1), nullptr);
  EXPECT_EQ(GetFocus(), c2);
  ShowWindow(c2, SW_HIDE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, SizeRulesFromMinMaxInfoApplyToSetWindowPosAndMaximise) {
  Log().Handler = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      mmi->ptMinTrackSize = POINT{800, 500};
    }
    return false;
  };
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 1100, 700);
  SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 500);
  SetWindowPos(h, nullptr, 100, 100, 1100, 700, SWP_NOZORDER);
  Log().Clear();
  SendMessageA(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(h));
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(h, &r);
  EXPECT_TRUE(EqualRect(&r, &work));
  bool sawMaxSize = false;
  for (auto& e : Log().Entries) sawMaxSize |= e.Msg == WM_SIZE && e.WParam == SIZE_MAXIMIZED;
  EXPECT_TRUE(sawMaxSize);
  SendMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 1100);
  EXPECT_FALSE(IsZoomed(h));
}

// Places as large as an integer holds (a layout read from a file can ask for them) are kept
// within the window system's range, so that nested windows' sums stay integers.
TEST_F(WindowTest, PlacesAsLargeAsAnIntegerAreKeptWithinRange) {
  const LONG Big = std::numeric_limits<LONG>::max(), Most = 1 << 24;
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Big, Big, Big, Big);
  HWND child = Make(WS_CHILD | WS_VISIBLE, Big, -Big, 10, Big, top);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, Most);
  EXPECT_EQ(r.top, Most);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, 10);
  SetWindowPos(child, nullptr, -Big, Big, Big, -5, SWP_NOZORDER);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.bottom - r.top, 0);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  EXPECT_EQ(r.left, origin.x - Most);
  SetWindowPos(child, nullptr, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 20);
}

TEST_F(WindowTest, WindowLongsPropertiesAndTree) {
  HWND top = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
  HWND c1 = Make(WS_CHILD, 0, 0, 10, 10, top);
  HWND c2 = Make(WS_CHILD, 0, 0, 10, 10, top);
  HWND g = Make(WS_CHILD, 0, 0, 5, 5, c1);
  EXPECT_EQ(GetParent(c1), top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c2);  // newest on top
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);
  EXPECT_TRUE(IsChild(top, g));
  std::vector<HWND> all;
  EnumChildWindows(top, [](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, LPARAM(&all));
  EXPECT_EQ(all, (std::vector<HWND>{c2, c1, g}));
  EXPECT_EQ(FindWindowExA(top, nullptr, "loggedwindow", nullptr), c2);
  EXPECT_EQ(FindWindowExA(top, c2, "LoggedWindow", nullptr), c1);
  char name[32];
  EXPECT_EQ(GetClassNameA(g, name, sizeof name), 12);
  EXPECT_STREQ(name, "LoggedWindow");
  SetWindowLongPtrA(g, GWL_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrA(g, GWL_USERDATA), 1234);
  SetPropA(g, "KCSBSC", reinterpret_cast<HANDLE>(uintptr_t(99)));
  EXPECT_EQ(GetPropA(g, "kcsbsc"), reinterpret_cast<HANDLE>(uintptr_t(99)));
  EXPECT_EQ(RemovePropA(g, "KCSBSC"), reinterpret_cast<HANDLE>(uintptr_t(99)));
  EXPECT_EQ(GetPropA(g, "KCSBSC"), nullptr);
  Log().Clear();
  SetWindowLongA(g, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(Log().Of(g), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  SetWindowTextA(top, "Орвалин — окно");
  char text[64];
  EXPECT_EQ(GetWindowTextLengthA(top), int(strlen("Орвалин — окно")));
  GetWindowTextA(top, text, 5);  // a short buffer never splits a character
  EXPECT_STREQ(text, "Ор");
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(g));
  EXPECT_EQ(GetWindowLongPtrA(g, GWL_USERDATA), 0);
}

}  // namespace

// A window owned by a stay-on-top window (a message box over such a form) opens above its owner
// and keeps in front of the ordinary windows, like the topmost windows do.
TEST_F(WindowTest, WindowsOwnedByATopmostWindowShareItsBand) {
  HWND plain = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, nullptr, WS_EX_TOPMOST);
  HWND otherTopmost = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 20, 300, 200, nullptr, WS_EX_TOPMOST);
  HWND box = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 120, 80, owner);
  ASSERT_EQ(GetWindow(box, GW_OWNER), owner);
  auto order = [&] {
    std::vector<HWND> out;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (h == plain || h == owner || h == otherTopmost || h == box) out.push_back(h);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{box, otherTopmost, owner, plain})) << "the new box opens at the very front";
  EXPECT_EQ(WindowFromPoint(POINT{100, 65}), box) << "clicks reach the box, not its owner";
  SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{box, otherTopmost, owner, plain})) << "an ordinary window stays behind the band";
  SetWindowPos(otherTopmost, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{box, otherTopmost, owner, plain})) << "the box comes back to the front of the band";
}

// A window brought to the front brings the windows it owns with it and keeps them in front of it
// (a click on the main window must not bury its open dialogs: with no window manager nothing would
// bring them back); windows it does not own stay behind it.
TEST_F(WindowTest, AWindowBroughtForwardKeepsItsOwnedWindowsInFrontOfIt) {
  HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400);
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 300, 200, main);
  HWND box = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 80, 120, 80, dialog);
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  auto order = [&] {
    std::vector<HWND> out;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (h == main || h == dialog || h == box || h == other) out.push_back(h);
    return out;
  };
  ASSERT_EQ(order(), (std::vector<HWND>{other, box, dialog, main}));
  SetActiveWindow(main);
  EXPECT_EQ(order(), (std::vector<HWND>{box, dialog, main, other})) << "activated";
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{box, dialog, other, main})) << "an owned window brought up alone";
  SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{box, dialog, main, other})) << "placed on top";
  EXPECT_EQ(WindowFromPoint(POINT{100, 100}), box) << "clicks reach the front window";
}

namespace {
// A screen that counts the loop's passes (each pass asks it for input first). Armed, its next
// sending reads input that came meanwhile, as an X connection's flush does: the input is then in
// the program's hands and no longer shows on the descriptor the loop waits on.
class TFakeScreen : public TDisplayBackend {
 public:
  TFakeScreen() : Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~TFakeScreen() override { close(Fd); }
  const char* Name() const override { return "fake"; }
  RECT ScreenRect() override { return RECT{0, 0, 640, 480}; }
  int EventFd() override { return Fd; }  // never signalled
  void Flush() override {
    Queued = Queued || ReadOnNextFlush;
    ReadOnNextFlush = false;
  }
  bool EventsQueued() override { return Queued; }
  void ProcessEvents() override {
    ++Passes;
    if (!Queued) return;
    Queued = false;
    PostThreadMessageA(GetCurrentUiThreadId(), WM_APP + 1, 0, 0);
  }
  int Fd;
  bool ReadOnNextFlush = false;
  bool Queued = false;
  int Passes = 0;
};
}  // namespace

// Input read while the loop sent what was drawn is taken before the loop waits: the wait would
// otherwise sleep until something else came (here the bound's timer) with the input in hand.
TEST_F(WindowTest, InputReadWhileSendingIsTakenBeforeTheLoopWaits) {
  TFakeScreen Screen;
  SetDisplayBackend(&Screen);
  const UINT_PTR Bound = SetTimer(nullptr, 0, 5000, nullptr);
  PumpMessagesWhile([] { return true; }, 1);  // takes the wake-ups made so far
  Screen.ReadOnNextFlush = true;
  MSG m{};
  GetMessageA(&m, nullptr, 0, 0);
  MSG t{};
  const bool BoundCame = PeekMessageA(&t, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE);
  KillTimer(nullptr, Bound);
  UseHeadlessDisplay(1280, 1024);
  EXPECT_EQ(m.message, UINT(WM_APP + 1));
  EXPECT_FALSE(BoundCame) << "the loop slept with the input in hand";
}

// Two timers falling due a few milliseconds apart are served by one wake of the thread: the
// second is due when the loop comes back for it, and the loop does not sleep again.
TEST_F(WindowTest, TimersDueCloseTogetherTakeOneWake) {
  TFakeScreen Screen;
  SetDisplayBackend(&Screen);
  const UINT_PTR First = SetTimer(nullptr, 0, 20, nullptr);
  const UINT_PTR Second = SetTimer(nullptr, 0, 27, nullptr);
  MSG m{};
  GetMessageA(&m, nullptr, 0, 0);
  const UINT_PTR FirstTaken = m.wParam;
  const int PassesBefore = Screen.Passes;
  GetMessageA(&m, nullptr, 0, 0);
  const int PassesForTheSecond = Screen.Passes - PassesBefore;
  KillTimer(nullptr, First);
  KillTimer(nullptr, Second);
  UseHeadlessDisplay(1280, 1024);
  EXPECT_EQ(FirstTaken, First);
  EXPECT_EQ(m.wParam, Second);
  EXPECT_EQ(PassesForTheSecond, 1);  // taken at once, no second wait
}

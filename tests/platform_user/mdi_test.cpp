// Multiple-document windows: a frame, its MDI client and children made through WM_MDICREATE;
// activation, the next/previous order, maximising with the child's buttons in the frame's menu
// line, tiling and cascading, and the window menu's list of children.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/user/mdi.h"
#include "tests/platform_user/window_log.h"

namespace {

// The window menu's child entries get command ids from here up. SetUp hands this value to the
// client in CLIENTCREATESTRUCT, and a WM_COMMAND carrying it, sent to the frame, activates the
// child listed first.
constexpr UINT kFirstChild = 0xFF00;
// The frame procedure is a free function and cannot reach the fixture, so the client's handle is
// shared through this global. It is null while the frame and the client are being created.
HWND g_client = nullptr;

LRESULT MdiTestFrameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefFrameProcA(h, g_client, m, w, l); }
// The message is logged before the default procedure handles it, so a test can count what a child
// was sent, WM_MDIACTIVATE for example.
LRESULT MdiTestChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  TWindowLog::Instance().Add(h, m, w, l);
  return DefMDIChildProcA(h, m, w, l);
}

// Gives each test a new frame with a menu bar, a window menu and an MDI client that fills the
// frame. The window classes are shared by all tests of the process.
class MdiTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // SetUp runs again for every test, while a window class is registered once per process, hence
    // the static flag.
    static bool registered = false;
    if (!registered) {
      registered = true;
      WNDCLASSA wc;
      wc.lpfnWndProc = &MdiTestFrameProc;
      wc.lpszClassName = "MdiTestFrame";
      // A system colour index is stored plus one in hbrBackground, as Win32 expects, so that
      // colour 0 is not mistaken for a null brush.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
      RegisterClassA(&wc);
      wc.lpfnWndProc = &MdiTestChildProc;
      wc.lpszClassName = "MdiTestChild";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
      RegisterClassA(&wc);
    }
    // Both menus must exist before the windows: the frame takes Bar at creation, and the client
    // gets WindowMenu through its creation data.
    Bar = CreateMenu();
    WindowMenu = CreatePopupMenu();
    AppendMenuA(WindowMenu, MF_STRING, 100, "&Упорядочить");
    AppendMenuA(Bar, MF_STRING, 101, "&Файл");
    AppendMenuA(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(WindowMenu), "&Окно");
    Frame = CreateWindowExA(0, "MdiTestFrame", "Рамка", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 640, 480, nullptr,
                            Bar, nullptr, nullptr);
    // The client and the MDI children need no entry of their own here, because destroying the
    // frame destroys its descendants.
    Created.push_back(Frame);
    CLIENTCREATESTRUCT ccs{WindowMenu, kFirstChild};
    RECT r;
    GetClientRect(Frame, &r);
    // The client edge makes the MDI client's own client area smaller than r, so the tests measure
    // against GetClientRect(Client) and not against the frame.
    Client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             r.right, r.bottom, Frame, nullptr, nullptr, &ccs);
    // From here on DefFrameProcA knows the client. Without it the frame could not pass on the
    // window menu's commands or show a maximised child in its title and menu line.
    g_client = Client;
    PumpMessagesUntilIdle();
  }
  void TearDown() override {
    // The windows are torn down while g_client is still set. Clearing it afterwards lets the next
    // test's frame start without a stale handle.
    WindowTest::TearDown();
    g_client = nullptr;
  }
  // Creates a child by message, as an MDI program does, and returns the client's answer, null for
  // a refusal. Pumping afterwards lets posted work finish before the test looks at the result.
  HWND Child(const char* title, DWORD style = WS_VISIBLE) {
    MDICREATESTRUCTA mcs;
    mcs.szClass = "MdiTestChild";
    mcs.szTitle = title;
    mcs.style = style;
    HWND h = reinterpret_cast<HWND>(SendMessageA(Client, WM_MDICREATE, 0, LPARAM(&mcs)));
    PumpMessagesUntilIdle();
    return h;
  }
  // The optional flag travels as the lParam, through which the client reports whether the active
  // child is maximised. A null pointer asks for the handle alone.
  HWND Active(BOOL* maximized = nullptr) {
    return reinterpret_cast<HWND>(SendMessageA(Client, WM_MDIGETACTIVE, 0, LPARAM(maximized)));
  }
  // Turns a menu into one comparable list: a separator becomes "-", a checked item gets a leading
  // "*", and the "&" of a mnemonic stays. The active second child thus reads "*&2 Второй", and one
  // comparison covers order, text and check marks.
  std::vector<std::string> MenuTexts(HMENU m) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      char t[128] = {0};
      GetMenuStringA(m, UINT(i), t, sizeof t, MF_BYPOSITION);
      bool sep = GetMenuState(m, UINT(i), MF_BYPOSITION) & MF_SEPARATOR;
      bool checked = GetMenuState(m, UINT(i), MF_BYPOSITION) & MF_CHECKED;
      out.push_back(sep ? "-" : std::string(checked ? "*" : "") + t);
    }
    return out;
  }
  RECT ClientOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    // A null source window means screen coordinates. The rectangle is passed as two points, its
    // top left and bottom right corners.
    MapWindowPoints(nullptr, Client, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  HMENU Bar = nullptr, WindowMenu = nullptr;
  HWND Frame = nullptr, Client = nullptr;
};

TEST_F(MdiTest, ChildrenActivateInTurnAndTheNextOneTakesOverFromAClosedChild) {
  HWND a = Child("А"), b = Child("Б"), c = Child("В");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Active(), c);  // the newest child is active, on top
  EXPECT_EQ(GetWindow(Client, GW_CHILD), c);
  EXPECT_TRUE(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_MDICHILD);
  // every step of "next" visits another child and three steps come back; "previous" goes back
  std::vector<HWND> seen;
  // Three children need exactly three steps for a full round, so the last step must arrive at c
  // again.
  for (int i = 0; i < 3; ++i) {
    SendMessageA(Client, WM_MDINEXT, 0, 0);
    seen.push_back(Active());
  }
  EXPECT_EQ(seen.back(), c);
  // std::unique removes equal neighbours only, so the handles are sorted first. Three distinct
  // values prove that no child was skipped or visited twice.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 3);
  HWND before = Active();
  SendMessageA(Client, WM_MDINEXT, 0, 0);
  // A non-zero lParam asks for the previous child, so this step has to undo the one before it.
  SendMessageA(Client, WM_MDINEXT, 0, 1);
  EXPECT_EQ(Active(), before);
  // the deactivated and the activated child both hear of it, naming both
  Log().Clear();
  SendMessageA(Client, WM_MDIACTIVATE, WPARAM(a), 0);
  // Both counts are asserted first: with no logged message the loop below would check nothing and
  // still pass.
  ASSERT_EQ(Log().Count(WM_MDIACTIVATE, before), 1);
  ASSERT_EQ(Log().Count(WM_MDIACTIVATE, a), 1);
  for (auto& e : Log().Entries)
    if (e.Msg == WM_MDIACTIVATE) {
      EXPECT_EQ(reinterpret_cast<HWND>(e.WParam), before);
      EXPECT_EQ(reinterpret_cast<HWND>(e.LParam), a);
    }
  // closing the active child through its system command hands activation on
  SendMessageA(a, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(a));
  HWND now = Active();
  // Either remaining child is accepted, since the test does not fix which one stands next after
  // the steps through the order above.
  EXPECT_TRUE(now == b || now == c);
  // bad requests change nothing
  EXPECT_EQ(SendMessageA(Client, WM_MDICREATE, 0, 0), 0);
  MDICREATESTRUCTA unknown;
  // The class was never registered, so the creation has to fail and the client must answer zero.
  unknown.szClass = "НетТакогоКласса";
  EXPECT_EQ(SendMessageA(Client, WM_MDICREATE, 0, LPARAM(&unknown)), 0);
  // The frame is a window but no child of this client. Destroying or activating it through the
  // client must be ignored, leaving the same child active.
  SendMessageA(Client, WM_MDIDESTROY, WPARAM(Frame), 0);
  EXPECT_TRUE(IsWindow(Frame));
  SendMessageA(Client, WM_MDIACTIVATE, WPARAM(Frame), 0);
  EXPECT_EQ(Active(), now);
}

TEST_F(MdiTest, AMaximisedChildFillsTheClientAndPutsItsButtonsInTheFramesMenuLine) {
  HWND a = Child("А");
  HWND b = Child("Б");
  // Counted before anything is maximised. The bar holds two titles, so the three buttons are
  // expected at positions 2, 3 and 4.
  int items = GetMenuItemCount(Bar);
  SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  PumpMessagesUntilIdle();
  BOOL maximized = FALSE;
  EXPECT_EQ(Active(&maximized), b);
  EXPECT_TRUE(maximized);
  // the child's client area is the MDI client's, its frame outside
  RECT cc, mc;
  GetClientRect(b, &cc);
  GetClientRect(Client, &mc);
  EXPECT_EQ(cc.right, mc.right);
  EXPECT_EQ(cc.bottom, mc.bottom);
  // Equal sizes alone would also fit a shifted child. Mapping its client origin to (0, 0) of the
  // MDI client settles the position too.
  POINT o{0, 0};
  MapWindowPoints(b, Client, &o, 1);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  // minimise, restore and close stand at the right end of the menu line, in that order
  ASSERT_EQ(GetMenuItemCount(Bar), items + 3);
  UINT ids[3] = {GetMenuItemID(Bar, items), GetMenuItemID(Bar, items + 1), GetMenuItemID(Bar, items + 2)};
  EXPECT_EQ(ids[0], UINT(SC_MINIMIZE));
  EXPECT_EQ(ids[1], UINT(SC_RESTORE));
  EXPECT_EQ(ids[2], UINT(SC_CLOSE));
  RECT frame, close, title;
  GetWindowRect(Frame, &frame);
  GetMenuItemRect(Frame, Bar, UINT(items + 2), &close);
  GetMenuItemRect(Frame, Bar, 0, &title);
  // The right edge of the close button may stay short of the frame's edge by the sizing border and
  // one more pixel.
  EXPECT_LE(frame.right - close.right, GetSystemMetrics(SM_CXFRAME) + 1);
  EXPECT_EQ(close.top, title.top);
  // activating another child hands the maximised state on; the buttons stay once
  SendMessageA(Client, WM_MDIACTIVATE, WPARAM(a), 0);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_FALSE(IsZoomed(b));
  EXPECT_EQ(GetMenuItemCount(Bar), items + 3);
  // the close button in the menu line closes the maximised child
  RECT r;
  GetMenuItemRect(Frame, Bar, UINT(items + 2), &r);
  // The click goes through injected mouse input at the button's centre, so it tests the frame's
  // hit testing and menu handling as well as the command.
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  InjectMouseMove(p);
  InjectMouseButton(p, TInputButton::Left, true);
  InjectMouseButton(p, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(a));
  // the one left is restored through its system command, and the buttons go
  SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  SendMessageA(b, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsZoomed(b));
  EXPECT_EQ(GetMenuItemCount(Bar), items);
}

TEST_F(MdiTest, TheChildAfterAClosedMaximisedOneComesUpMaximised) {
  auto title = [this] {
    char t[256] = {0};
    GetWindowTextA(Frame, t, sizeof t);
    return std::string(t);
  };
  const int items = GetMenuItemCount(Bar);
  HWND a = Child("А");
  HWND fixed = Child("Без развёртывания", WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  HWND b = Child("Б"), c = Child("В");
  // Taking the style bit from the finished window makes sure this child has no maximise box,
  // whatever styles it was created with.
  SetWindowLongA(fixed, GWL_STYLE, GetWindowLongA(fixed, GWL_STYLE) & ~LONG(WS_MAXIMIZEBOX));
  SendMessageA(c, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  PumpMessagesUntilIdle();
  // The rows run in order on the same four windows, each starting from the state the previous one
  // left. Creation order a, fixed, b, c puts c in front, so closing the front child each time
  // brings up b, then fixed, then a, then none.
  struct {
    const char* What;
    HWND Close;
    HWND Next;
    bool Maximized;
    const char* Title;
  } steps[] = {
      // the front one left takes over, maximised: title and buttons follow it
      {"the maximised child closed", c, b, true, "Рамка – [Б]"},
      // a child that cannot be maximised comes up as it is, and the buttons go
      {"the next maximised child closed", b, fixed, false, "Рамка"},
      // a restored child closed hands on a restored state
      {"a restored child closed", fixed, a, false, "Рамка"},
      {"the last child closed", a, nullptr, false, "Рамка"},
  };
  for (auto& st : steps) {
    SendMessageA(st.Close, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessagesUntilIdle();
    BOOL maximized = FALSE;
    EXPECT_FALSE(IsWindow(st.Close)) << st.What;
    EXPECT_EQ(Active(&maximized), st.Next) << st.What;
    EXPECT_EQ(bool(maximized), st.Maximized) << st.What;
    if (st.Next) {
      EXPECT_EQ(bool(IsZoomed(st.Next)), st.Maximized) << st.What;
    }
    EXPECT_EQ(title(), st.Title) << st.What;
    // With the two titles of this bar, that is five items while a child is maximised and two
    // otherwise.
    EXPECT_EQ(GetMenuItemCount(Bar), items + (st.Maximized ? 3 : 0)) << st.What;
  }
}

TEST_F(MdiTest, TilingSharesTheClientWithoutOverlapAndCascadingStepsByCaption) {
  RECT area;
  GetClientRect(Client, &area);
  // Three children tiled vertically have two left and two top edges, for instance one full-height
  // column beside one split in two. Five tiled horizontally have two left and three top edges,
  // which fits rows of two, two and one.
  struct {
    int Children;
    UINT How;
    int Columns;  // distinct left edges
    int Rows;     // distinct top edges
  } cases[] = {
      {1, MDITILE_VERTICAL, 1, 1},   {2, MDITILE_VERTICAL, 2, 1},   {2, MDITILE_HORIZONTAL, 1, 2},
      {3, MDITILE_VERTICAL, 2, 2},   {4, MDITILE_HORIZONTAL, 2, 2}, {5, MDITILE_HORIZONTAL, 2, 3},
  };
  for (auto& c : cases) {
    std::vector<HWND> kids;
    for (int i = 0; i < c.Children; ++i) kids.push_back(Child("Окно"));
    EXPECT_TRUE(SendMessageA(Client, WM_MDITILE, c.How, 0));
    long covered = 0;
    std::vector<LONG> lefts, tops;
    for (size_t i = 0; i < kids.size(); ++i) {
      RECT r = ClientOf(kids[i]);
      // The areas are added up because the overlap check cannot see a gap. When no two children
      // overlap and the sum equals the client's area, an uncovered strip would show as a
      // shortfall.
      covered += (r.right - r.left) * (r.bottom - r.top);
      lefts.push_back(r.left);
      tops.push_back(r.top);
      for (size_t j = 0; j < i; ++j) {
        RECT o = ClientOf(kids[j]), x;
        EXPECT_FALSE(IntersectRect(&x, &r, &o)) << c.Children << " children, " << i << " and " << j;
      }
    }
    EXPECT_EQ(covered, long(area.right) * area.bottom) << c.Children;
    std::sort(lefts.begin(), lefts.end());
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(std::unique(lefts.begin(), lefts.end()) - lefts.begin(), c.Columns) << c.Children << " " << c.How;
    EXPECT_EQ(std::unique(tops.begin(), tops.end()) - tops.begin(), c.Rows) << c.Children << " " << c.How;
    // The children are destroyed so that the next case tiles nothing but its own.
    for (HWND h : kids) SendMessageA(Client, WM_MDIDESTROY, WPARAM(h), 0);
  }
  // cascading: the back one at the corner, each next one a caption further, the active one last
  HWND a = Child("А"), b = Child("Б"), c = Child("В");
  SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);  // a maximised child is restored first
  // Activation hands the maximised state from b to c, so c is the child that cascading has to
  // restore.
  SendMessageA(Client, WM_MDIACTIVATE, WPARAM(c), 0);
  EXPECT_TRUE(SendMessageA(Client, WM_MDICASCADE, 0, 0));
  EXPECT_FALSE(IsZoomed(c));
  std::vector<HWND> stack;
  // Walks the children from front to back. The loop below reads the list backwards: i = 0 is the
  // rearmost child at (0, 0) and i = 2 the front one at twice the step.
  for (HWND h = GetWindow(Client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) stack.push_back(h);
  ASSERT_EQ(stack.size(), 3u);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  for (size_t i = 0; i < 3; ++i) {
    RECT r = ClientOf(stack[2 - i]);
    EXPECT_EQ(r.left, LONG(i) * step);
    EXPECT_EQ(r.top, LONG(i) * step);
  }
  EXPECT_EQ(stack.front(), c);
  (void)a;
}

TEST_F(MdiTest, TheWindowMenuListsTheChildrenOnceAndItsCommandsActivateThem) {
  HWND a = Child("Первый"), b = Child("Второй");
  PumpMessagesUntilIdle();
  // The client has added the separator itself. Entries are numbered in creation order, and the
  // check mark shows the active child.
  EXPECT_EQ(MenuTexts(WindowMenu), (std::vector<std::string>{"&Упорядочить", "-", "&1 Первый", "*&2 Второй"}));
  SendMessageA(Frame, WM_COMMAND, kFirstChild, 0);
  EXPECT_EQ(Active(), a);
  // Activation moves the check mark but not the entries, although the order of the windows on the
  // screen has changed.
  EXPECT_EQ(MenuTexts(WindowMenu), (std::vector<std::string>{"&Упорядочить", "-", "*&1 Первый", "&2 Второй"}));
  SendMessageA(Client, WM_MDIREFRESHMENU, 0, 0);
  // The refresh above must not add a second list, and the new title has to appear without another
  // refresh.
  SetWindowTextA(b, "Новое имя");
  EXPECT_EQ(MenuTexts(WindowMenu), (std::vector<std::string>{"&Упорядочить", "-", "*&1 Первый", "&2 Новое имя"}));
  SendMessageA(Client, WM_MDIDESTROY, WPARAM(a), 0);
  SendMessageA(Client, WM_MDIDESTROY, WPARAM(b), 0);
  // With the last child gone its separator goes too, which leaves the menu as its owner built it.
  EXPECT_EQ(MenuTexts(WindowMenu), (std::vector<std::string>{"&Упорядочить"}));
  EXPECT_EQ(Active(), nullptr);
}

TEST_F(MdiTest, OnlyTheActiveChildsCaptionLooksActive) {
  HWND a = Child("А"), b = Child("Б");
  // Side by side, neither child covers the caption of the other, so both can be sampled from the
  // frame's image.
  SendMessageA(Client, WM_MDITILE, MDITILE_VERTICAL, 0);
  SetActiveWindow(Frame);
  PumpMessagesUntilIdle();
  // Reads one pixel from the middle of a child's caption, two pixels below its sizing border.
  // Screen coordinates become image coordinates by subtracting the frame's corner, and the mask
  // drops the byte above the colour.
  auto caption = [&](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    RECT f;
    GetWindowRect(Frame, &f);
    int w = 0, ht = 0;
    std::vector<uint32_t> px;
    ReadWindowImage(Frame, &px, &w, &ht);
    int x = (r.left + r.right) / 2 - f.left, y = r.top - f.top + GetSystemMetrics(SM_CYFRAME) + 2;
    return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
  };
  ASSERT_EQ(Active(), b);
  uint32_t active = caption(b), inactive = caption(a);
  EXPECT_NE(active, inactive);
  SendMessageA(Client, WM_MDIACTIVATE, WPARAM(a), 0);
  PumpMessagesUntilIdle();
  // The two colours must swap exactly, which also rules out a caption left unpainted after the
  // change of activation.
  EXPECT_EQ(caption(a), active);
  EXPECT_EQ(caption(b), inactive);
}

TEST_F(MdiTest, TheFrameTitleNamesTheMaximisedChild) {
  auto title = [](HWND h) {
    char t[256] = {0};
    GetWindowTextA(h, t, sizeof t);
    return std::string(t);
  };
  HWND a = Child("Первый"), b = Child("Второй");
  EXPECT_EQ(title(Frame), "Рамка");
  // The steps build on each other: the frame's new name from the third row, for example, is part
  // of every later title. Each row performs one action, and the title is compared once the
  // messages are handled.
  struct {
    const char* What;
    std::function<void()> Step;
    const char* Title;
  } steps[] = {
      {"maximise", [&] { SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }, "Рамка – [Второй]"},
      {"the child renamed", [&] { SetWindowTextA(b, "Новый"); }, "Рамка – [Новый]"},
      {"the frame renamed", [&] { SetWindowTextA(Frame, "Окно"); }, "Окно – [Новый]"},
      {"another child takes over", [&] { SendMessageA(Client, WM_MDIACTIVATE, WPARAM(a), 0); }, "Окно – [Первый]"},
      {"a child behind renamed", [&] { SetWindowTextA(b, "Сзади"); }, "Окно – [Первый]"},
      {"restore", [&] { SendMessageA(a, WM_SYSCOMMAND, SC_RESTORE, 0); }, "Окно"},
      {"maximised again", [&] { SendMessageA(Client, WM_MDIMAXIMIZE, WPARAM(a), 0); }, "Окно – [Первый]"},
      {"the maximised child closed: the next one takes its place", [&] { SendMessageA(Client, WM_MDIDESTROY, WPARAM(a), 0); },
       "Окно – [Сзади]"},
      {"the last child closed", [&] { SendMessageA(Client, WM_MDIDESTROY, WPARAM(b), 0); }, "Окно"},
  };
  for (auto& s : steps) {
    s.Step();
    PumpMessagesUntilIdle();
    EXPECT_EQ(title(Frame), s.Title) << s.What;
  }
  // the client going leaves the frame its own title
  HWND c = Child("Третий");
  SendMessageA(c, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // No messages are pumped here, so the title must already be right when the sent command returns.
  EXPECT_EQ(title(Frame), "Окно – [Третий]");
  DestroyWindow(Client);
  EXPECT_EQ(title(Frame), "Окно");
}

TEST_F(MdiTest, AnOwnerRebuildingItsMenusKeepsItsItemsAndGetsTheButtonsBack) {
  // items that carry data are the owner's: a separator of its own at the end is never taken
  MENUITEMINFOA own;
  own.fMask = MIIM_FTYPE | MIIM_DATA;
  // The item carries a separator type and a data value, and that value is what tells it apart from
  // the separator the client adds.
  own.fType = MF_SEPARATOR;
  own.dwItemData = 7;
  HWND a = Child("Первый");
  InsertMenuItemA(WindowMenu, 3, TRUE, &own);  // after the list: "Упорядочить", "-", "1 Первый", own "-"
  SendMessageA(Client, WM_MDIDESTROY, WPARAM(a), 0);
  ASSERT_EQ(MenuTexts(WindowMenu), (std::vector<std::string>{"&Упорядочить", "-"}));
  MENUITEMINFOA left;
  left.fMask = MIIM_DATA;
  // The text list shows a separator but not whose it is, so its data is read back to prove that
  // the owner's one survived.
  GetMenuItemInfoA(WindowMenu, 1, TRUE, &left);
  EXPECT_EQ(left.dwItemData, 7u);
  // the owner takes the menu line apart and builds it anew: the refresh brings the buttons back
  HWND b = Child("Второй");
  SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  PumpMessagesUntilIdle();
  const int withButtons = GetMenuItemCount(Bar);
  while (GetMenuItemCount(Bar) > 0) RemoveMenu(Bar, 0, MF_BYPOSITION);
  // RemoveMenu detaches a popup without destroying it, as DeleteMenu would, so WindowMenu can be
  // appended to the emptied bar again.
  AppendMenuA(Bar, MF_STRING, 101, "&Файл");
  AppendMenuA(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(WindowMenu), "&Окно");
  SendMessageA(Client, WM_MDIREFRESHMENU, 0, 0);
  ASSERT_EQ(GetMenuItemCount(Bar), withButtons);
  EXPECT_EQ(GetMenuItemID(Bar, withButtons - 1), UINT(SC_CLOSE));
  SendMessageA(Client, WM_MDIREFRESHMENU, 0, 0);
  EXPECT_EQ(GetMenuItemCount(Bar), withButtons);  // never twice
}

}  // namespace

// Menu windows as a skin meets them: class atoms seen by the CBT hook, the popup window's layers,
// mnemonics, owner-draw states, and frames painted only through WM_NCPAINT.
#include <gtest/gtest.h>

#include <functional>

#include "platform/controls/controls.h"  // MessageBoxA
#include "tests/platform_user/window_log.h"
#include "tests/support/ui/keys.h"
#include "tests/test_watchdog.h"

namespace {

// Red and blue are equal in this colour, so its value is the same as a COLORREF and as an image
// pixel, although the two store the channels in opposite order.
constexpr uint32_t kMagenta = 0xFF00FF;

// Returns the window's image row by row from the top, frame included. The pixel at (x, y) is
// element y * w + x, counted from the window's corner and not from the client's.
std::vector<uint32_t> Image(HWND h, int* w, int* ht) {
  std::vector<uint32_t> px;
  ReadWindowImage(h, &px, w, ht);
  return px;
}

// The client rectangle of h in its own window coordinates.
RECT ClientInWindow(HWND h) {
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  // The client origin is taken to the screen and the window's corner subtracted. For a popup at
  // (50, 60) with a 3-pixel frame this gives (53, 63) and an offset of (3, 3).
  POINT o{0, 0};
  ClientToScreen(h, &o);
  OffsetRect(&cr, o.x - wr.left, o.y - wr.top);
  return cr;
}

// How many frame pixels (outside the client area) differ from colour.
int FramePixelsNot(HWND h, uint32_t colour) {
  int w = 0, ht = 0;
  std::vector<uint32_t> px = Image(h, &w, &ht);
  RECT c = ClientInWindow(h);
  int bad = 0;
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < w; ++x) {
      POINT p{x, y};
      // PtInRect counts the right and bottom edges as outside, so the first row and column past
      // the client area are checked as frame.
      if (!PtInRect(&c, p) && px[size_t(y) * size_t(w) + size_t(x)] != colour) ++bad;
    }
  return bad;
}

// Fills the frame and leaves the client area alone by clipping it out of the window's device
// context. It draws directly and sends no WM_NCPAINT, so a test can also use it to prepare a
// window.
void PaintFrame(HWND h, COLORREF colour) {
  HDC dc = GetWindowDC(h);
  RECT wr;
  GetWindowRect(h, &wr);
  // A window device context has its origin at the window's corner, so the rectangle starts at (0,
  // 0) and not at the screen position.
  RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  RECT c = ClientInWindow(h);
  ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &all, b);
  DeleteObject(b);
  ReleaseDC(h, dc);
}

// Input is only queued here. It takes effect when a message loop runs, either the pump or the loop
// inside TrackPopupMenu, so a click may be prepared before or during a menu.
void MenuClick(POINT p) {
  InjectMouseMove(p);
  InjectMouseButton(p, TInputButton::Left, true);
  InjectMouseButton(p, TInputButton::Left, false);
}
// The text is the character the key produces. Keys such as the arrows have none, which is the
// default.
void Key(UINT vk, const char* text = "") { orvalin_test::Key(vk, text); }
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// ---- the CBT hook sees the system classes by atom ----
std::vector<uintptr_t>* g_classes = nullptr;
// Kept for CallNextHookEx in both hook procedures and for unhooking. One hook is installed at a
// time.
HHOOK g_hook = nullptr;
// Notes the class of each window about to be created. A class given by atom is a small number in
// the pointer itself, so it must not be read as a string; IS_INTRESOURCE tells the two apart.
LRESULT RecordClass(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && g_classes) {
    LPCSTR cls = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs->lpszClass;
    g_classes->push_back(IS_INTRESOURCE(cls) ? reinterpret_cast<uintptr_t>(cls) : 1);  // 1: a name
  }
  // A message box runs its own loop until it is answered, so the hook has to close it. WM_CLOSE is
  // posted, not sent, so that it arrives after the activation has finished.
  if (code == HCBT_ACTIVATE && GetClassAtom(reinterpret_cast<HWND>(wp)) == DIALOG_CLASS_ATOM)
    PostMessageA(reinterpret_cast<HWND>(wp), WM_CLOSE, 0, 0);  // answer the message box
  return CallNextHookEx(g_hook, code, wp, lp);
}

TEST_F(WindowTest, CbtHookSeesMenusAndDialogsByTheirClassAtoms) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU pm = CreatePopupMenu();
  AppendMenuA(pm, MF_STRING, 7, "Один");
  PumpMessagesUntilIdle();
  std::vector<uintptr_t> seen;
  // The hook writes into this local list. The pointer is cleared at the end of the test, before
  // the list goes out of scope.
  g_classes = &seen;
  g_hook = SetWindowsHookExA(WH_CBT, RecordClass, nullptr, GetCurrentUiThreadId());
  // Each row creates a window in its own way and names the expected class value: an atom, or 1 for
  // a class given by name.
  struct {
    const char* What;
    std::function<void()> Create;
    uintptr_t Expect;
  } cases[] = {
      {"popup menu", [&] {
         // Escape is queued before the menu opens, because TrackPopupMenu does not return until
         // its menu has ended.
         Key(VK_ESCAPE);
         orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 50, 0, top, nullptr); });
       }, MENU_CLASS_ATOM},
      {"message box", [&] { orvalin_test::Watched([&] { return MessageBoxA(top, "Текст", "Заголовок", MB_OK); }); }, DIALOG_CLASS_ATOM},
      {"dialog by name", [&] { Created.push_back(CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr)); },
       DIALOG_CLASS_ATOM},
      {"dialog by atom", [&] { Created.push_back(CreateWindowExA(0, MAKEINTATOM(DIALOG_CLASS_ATOM), "", WS_POPUP, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr)); },
       DIALOG_CLASS_ATOM},
      {"own class", [&] { Make(WS_POPUP, 0, 0, 9, 9); }, 1},
  };
  for (auto& c : cases) {
    seen.clear();
    c.Create();
    ASSERT_FALSE(seen.empty()) << c.What;
    // Only the first creation counts, since a box may go on to create windows of its own, such as
    // its button.
    EXPECT_EQ(seen.front(), c.Expect) << c.What;
  }
  UnhookWindowsHookEx(g_hook);
  g_classes = nullptr;
  DestroyMenu(pm);
}

// ---- a subclassed popup window owns the layer it takes ----
struct TPopupSpy {
  // Also serves as a guard: while it is null the hook takes the next menu window, and afterwards
  // it leaves others alone.
  HWND Popup = nullptr;
  // The window's own procedure, to which SpyProc passes everything except the frame painting.
  WNDPROC Old = nullptr;
  std::vector<UINT> Order;  // the paint messages the popup received
};
TPopupSpy* g_spy = nullptr;

// Stands in for a skin. It answers WM_NCPAINT itself and never passes it on, so the menu's own
// frame painting does not run and each frame pixel has to come from here.
LRESULT SpyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCPAINT || m == WM_ERASEBKGND || m == WM_PAINT) g_spy->Order.push_back(m);
  if (m == WM_NCPAINT) {  // the skin's frame
    PaintFrame(h, RGB(255, 0, 255));
    return 0;
  }
  return CallWindowProcA(g_spy->Old, h, m, w, l);
}

LRESULT SubclassMenus(int code, WPARAM wp, LPARAM lp) {
  auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lp);
  // The order of the tests matters: lp points to creation data only for HCBT_CREATEWND. The class
  // is compared as an atom value, without reading through the pointer.
  if (code == HCBT_CREATEWND && cbt->lpcs->lpszClass == MAKEINTATOM(MENU_CLASS_ATOM) && g_spy && !g_spy->Popup) {
    HWND h = reinterpret_cast<HWND>(wp);
    g_spy->Popup = h;
    // The hook runs before the window gets its creation messages, so the subclass is in place
    // before any size or paint message arrives.
    g_spy->Old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
  }
  return CallNextHookEx(g_hook, code, wp, lp);
}

TEST_F(WindowTest, SubclassedPopupMenuPaintsItsOwnFrameAroundClientItems) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU pm = CreatePopupMenu();
  AppendMenuA(pm, MF_STRING, 7, "Один");
  AppendMenuA(pm, MF_STRING, 8, "Два");
  PumpMessagesUntilIdle();
  TPopupSpy spy;
  g_spy = &spy;
  g_hook = SetWindowsHookExA(WH_CBT, SubclassMenus, nullptr, GetCurrentUiThreadId());
  RECT wr{}, cr{}, item0{}, item1{};
  POINT origin{0, 0};
  LRESULT shown = 0;
  // Starts at a value that a pixel count cannot have, so the check for zero fails if the handler
  // never ran.
  int framePixelsNotOurs = -1;
  uint32_t itemPixel = 0;
  // Looks at the menu from inside its own loop. TrackPopupMenu blocks the test, so the message
  // posted beforehand is what brings control back here while the popup is on the screen.
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != WM_USER + 1) return false;
    // the menu is open: look at its window, then click the second item by its reported rectangle
    GetWindowRect(spy.Popup, &wr);
    GetClientRect(spy.Popup, &cr);
    ClientToScreen(spy.Popup, &origin);
    shown = SendMessageA(spy.Popup, MN_GETHMENU, 0, 0);
    // The item rectangles are asked for once without a window and once with the owner. Both
    // answers are checked against screen positions below.
    GetMenuItemRect(nullptr, pm, 0, &item0);
    GetMenuItemRect(top, pm, 1, &item1);
    framePixelsNotOurs = FramePixelsNot(spy.Popup, kMagenta);
    int w = 0, h = 0;
    std::vector<uint32_t> px = Image(spy.Popup, &w, &h);
    // Samples the first item two pixels from its top and three from its right edge, away from the
    // short text, to get the plain background.
    itemPixel = px[size_t(item0.top - wr.top + 2) * size_t(w) + size_t(item0.right - wr.left - 3)];
    // The click is handled when this handler returns to the menu loop. It chooses the second item,
    // which makes TrackPopupMenu return 8.
    MenuClick(Centre(item1));
    return true;
  };
  PostMessageA(top, WM_USER + 1, 0, 0);
  EXPECT_EQ(orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 60, 0, top, nullptr); }), 8);
  UnhookWindowsHookEx(g_hook);
  // Unhooking comes first, so no new window can be subclassed once the spy is gone.
  g_spy = nullptr;
  ASSERT_NE(spy.Popup, nullptr);
  EXPECT_EQ(shown, reinterpret_cast<LRESULT>(pm));
  // a 3-pixel frame on every side, the items in client coordinates, reported on the screen
  EXPECT_EQ(origin.x - wr.left, 3);
  EXPECT_EQ(origin.y - wr.top, 3);
  // Two frame edges of 3 pixels each make the client area 6 pixels smaller than the window in both
  // directions.
  EXPECT_EQ(cr.right, wr.right - wr.left - 6);
  EXPECT_EQ(cr.bottom, wr.bottom - wr.top - 6);
  EXPECT_EQ(item0.left, origin.x);
  EXPECT_EQ(item0.top, origin.y);
  EXPECT_EQ(item1.top, item0.bottom);
  EXPECT_EQ(framePixelsNotOurs, 0);
  COLORREF menu = GetSysColor(COLOR_MENU);
  // A COLORREF keeps red in its lowest byte and an image pixel keeps blue there, so the channels
  // are put together again in the other order before comparing.
  EXPECT_EQ(itemPixel, uint32_t(GetRValue(menu)) << 16 | uint32_t(GetGValue(menu)) << 8 | GetBValue(menu));
  // the items' WM_PAINT asks, in BeginPaint, for the frame and then the background
  ASSERT_GE(spy.Order.size(), 3u);
  // Only the first three messages are compared, because later repaints may add more.
  EXPECT_EQ(std::vector<UINT>(spy.Order.begin(), spy.Order.begin() + 3),
            (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
  DestroyMenu(pm);
}

// ---- mnemonics, with WM_MENUCHAR for what the texts do not answer ----
TEST_F(WindowTest, TypedLettersChooseItemsByMnemonicOrAskTheOwner) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU pm = CreatePopupMenu();
  AppendMenuA(pm, MF_STRING, 7, "&Открыть");
  AppendMenuA(pm, MF_STRING, 8, "&Печать");
  AppendMenuA(pm, MF_STRING, 9, "&Параметры");
  // This item has no text and so no mnemonic. It can be reached by a letter only if the owner
  // names its position in answer to WM_MENUCHAR.
  AppendMenuA(pm, MF_OWNERDRAW, 10, nullptr);
  PumpMessagesUntilIdle();
  LRESULT answer = 0;
  std::vector<WPARAM> asked;
  // Answers the measuring of the owner-drawn item and the question about an unknown letter, and
  // leaves everything else to the default handling.
  Log().Handler = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (m == WM_MEASUREITEM) {
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemWidth = 60;
      *r = TRUE;
      return true;
    }
    if (m != WM_MENUCHAR) return false;
    asked.push_back(w);
    *r = answer;
    return true;
  };
  // The owner's answer holds a position in its low word and an action in its high word.
  // MAKELRESULT(3, MNC_EXECUTE) therefore runs the fourth item, whose id is 10, while MNC_CLOSE
  // ends the menu with 0.
  struct {
    const char* Typed;
    UINT Vk;
    LRESULT Answer;
    std::vector<UINT> Then;  // keys after the letter
    BOOL Expect;
  } cases[] = {
      {"о", 'J', 0, {}, 7},                                     // a Cyrillic letter, any case
      {"П", 'G', 0, {VK_RETURN}, 8},                             // two items share it: the first is selected
      {"ж", 'L', MAKELRESULT(3, MNC_EXECUTE), {}, 10},           // no text has it: the owner answers
      {"ж", 'L', MAKELRESULT(0, MNC_CLOSE), {}, 0},
  };
  for (auto& c : cases) {
    answer = c.Answer;
    asked.clear();
    // The letter and the keys after it are queued in advance and read by the menu loop once the
    // menu is open.
    InjectKey(c.Vk, true, c.Typed);
    for (UINT k : c.Then) Key(k);
    Key(VK_ESCAPE);  // ends a menu still open
    EXPECT_EQ(orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 50, 0, top, nullptr); }), c.Expect)
        << c.Typed;
    // If the letter already chose an item, the Escape is still waiting. It is used up here so that
    // it cannot close the next case's menu.
    PumpMessagesUntilIdle();
    // A non-zero answer marks the rows in which the owner must be asked. MNC_CLOSE counts too, as
    // it sits in the high word even with position 0.
    if (c.Answer) {
      ASSERT_EQ(asked.size(), 1u) << c.Typed;
      // The high word tells the owner that the letter was typed in a popup and not in the system
      // menu.
      EXPECT_EQ(HIWORD(asked[0]), MF_POPUP);
      // The character arrives as its Unicode value and not as a byte of a code page.
      EXPECT_EQ(LOWORD(asked[0]), 0x436);  // ж
    }
  }
  DestroyMenu(pm);
}

// ---- the keyboard model of the menu bar and the system menu ----
// Each row is what a user types and the command it reaches (0: none). A menu opened from the
// keyboard selects its first item the keyboard can reach; separators and greyed items are passed
// over; Escape goes back one level at a time.
TEST_F(WindowTest, KeysReachMenuItemsAsOnADesktop) {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), exportMenu = CreatePopupMenu(), view = CreatePopupMenu();
  AppendMenuA(exportMenu, MF_STRING, 111, "Формат *.&CSV");
  AppendMenuA(exportMenu, MF_STRING, 112, "Формат *.&KML");
  AppendMenuA(file, MF_STRING, 101, "&Открыть");
  AppendMenuA(file, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(exportMenu), "&Експорт");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING | MF_GRAYED, 103, "&Печать");
  AppendMenuA(file, MF_STRING, 104, "В&ыход");
  // With the break before 203 this menu has two columns, 201 over 202 and 203 over 204. Right from
  // 202 thus lands on 204, the same row of the next column.
  AppendMenuA(view, MF_STRING, 201, "&Графики");
  AppendMenuA(view, MF_STRING, 202, "&Маркеры");
  // a second column
  AppendMenuA(view, MF_STRING | MF_MENUBARBREAK, 203, "&Таблица");
  AppendMenuA(view, MF_STRING, 204, "&Сетка");
  AppendMenuA(bar, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
  AppendMenuA(bar, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&Вид");
  // This title has no popup, so choosing it sends its command at once.
  AppendMenuA(bar, MF_STRING, 300, "О &программе");
  std::vector<WPARAM> commands;
  // The else belongs to the second condition: a WM_COMMAND is recorded and still passed on, while
  // a system command is recorded and stopped here, so SC_CLOSE does not really close the window.
  // SC_KEYMENU must go through, as it is the command by which the keyboard enters the menus. The
  // low four bits are masked off because the system uses them itself.
  Log().Handler = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m == WM_COMMAND) commands.push_back(LOWORD(w));
    if (m == WM_SYSCOMMAND && (w & 0xFFF0) != SC_KEYMENU) commands.push_back(w & 0xFFF0);
    else return false;
    *r = 0;
    return true;
  };
  HWND top = CreateWindowExA(0, "LoggedWindow", "Меню", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, bar,
                             nullptr, nullptr);
  Created.push_back(top);
  // The window has to be active and hold the focus, or the injected keys would not reach its menu
  // bar.
  SetActiveWindow(top);
  SetFocus(top);
  PumpMessagesUntilIdle();
  // Ordinary virtual keys fit in one byte, so these markers cannot collide with them in the same
  // list.
  constexpr UINT AltSpace = 0x10000, F = 0x20000, E = 0x20001;  // keys with a character of their own
  // As an example, the End row goes from the first item to 104, then Up passes the greyed item and
  // the separator to the export item. The first Return opens its sub-menu with 111 selected and
  // the second Return chooses it.
  struct {
    const char* What;
    std::vector<UINT> Keys;
    WPARAM Reached;
  } cases[] = {
      {"Alt, Down opens the first title with its first item", {VK_MENU, VK_DOWN, VK_RETURN}, 101},
      {"F10 does the same", {VK_F10, VK_DOWN, VK_RETURN}, 101},
      {"Right into a submenu selects its first item", {VK_MENU, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 111},
      {"Return into a submenu too", {VK_MENU, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}, 112},
      {"Down passes the separator and the greyed item", {VK_F10, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 104},
      {"Down goes round", {VK_F10, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 101},
      {"End, then Up past the greyed item", {VK_F10, VK_DOWN, VK_END, VK_UP, VK_RETURN, VK_RETURN}, 111},
      {"Home", {VK_F10, VK_DOWN, VK_END, VK_HOME, VK_RETURN}, 101},
      {"Up on a title opens its menu at the last item", {VK_F10, VK_UP, VK_RETURN}, 104},
      {"Right on a hot title moves without opening", {VK_MENU, VK_RIGHT, VK_DOWN, VK_RETURN}, 201},
      {"Right in an open menu opens the next title's", {VK_MENU, VK_DOWN, VK_RIGHT, VK_RETURN}, 201},
      {"Left goes round to a title without a menu", {VK_MENU, VK_DOWN, VK_LEFT, VK_RETURN}, 300},
      {"Right moves to the next column, on the same row", {VK_MENU, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 204},
      {"Left moves back a column", {VK_MENU, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_LEFT, VK_RETURN}, 201},
      {"Right in the last column goes on to the next title", {VK_MENU, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RETURN}, 300},
      {"Down runs through the columns in order", {VK_MENU, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 203},
      {"Left leaves a submenu only", {VK_MENU, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 101},
      {"Escape leaves a submenu only", {VK_MENU, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}, 101},
      {"Escape closes the menu, its title stays hot", {VK_MENU, VK_DOWN, VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN}, 201},
      {"a second Escape leaves the menu bar", {VK_MENU, VK_DOWN, VK_ESCAPE, VK_ESCAPE, VK_RETURN}, 0},
      {"Alt leaves the menus at once", {VK_MENU, VK_DOWN, VK_DOWN, VK_RIGHT, VK_MENU, VK_RETURN}, 0},
      {"mnemonics open a title and a submenu", {VK_F10, F, E, VK_RETURN}, 111},
      {"the system menu from Alt+Space selects past greyed Restore", {AltSpace, VK_RETURN}, SC_MOVE},
      {"and Up from there goes round to Close", {AltSpace, VK_UP, VK_RETURN}, SC_CLOSE},
  };
  for (auto& c : cases) {
    commands.clear();
    for (UINT k : c.Keys) {
      if (k == AltSpace) {
        // Alt is held down while Space is pressed and released. Pressed one after the other, the
        // keys would mean something else to the menu.
        InjectKey(VK_LMENU, true);
        Key(VK_SPACE, " ");
        InjectKey(VK_LMENU, false);
      } else if (k == F || k == E) {
        // The virtual keys are those that give these letters on a Russian keyboard. The characters
        // match "&Файл" in the bar and then "&Експорт" in its menu.
        Key(k == F ? 'A' : 'T', k == F ? "ф" : "е");
      } else {
        Key(k);
      }
    }
    PumpMessagesUntilIdle();
    // A sub-menu, its menu and the hot title each need one Escape, so three are enough from the
    // deepest level these menus have.
    for (int i = 0; i < 3; ++i) Key(VK_ESCAPE);  // ends a menu a failing case left open
    PumpMessagesUntilIdle();
    // The whole list is compared, so a second or a stray command fails the case just as a missing
    // one does.
    EXPECT_EQ(commands, c.Reached ? std::vector<WPARAM>{c.Reached} : std::vector<WPARAM>{}) << c.What;
  }
}

// ---- owner-draw states ----
TEST_F(WindowTest, OwnerDrawnItemsGetHotLightNoAccelAndDefaultStates) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_OWNERDRAW | MF_DEFAULT, 101, nullptr);
  AppendMenuA(file, MF_OWNERDRAW, 102, nullptr);
  AppendMenuA(bar, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(file), nullptr);
  AppendMenuA(bar, MF_OWNERDRAW, 200, nullptr);
  // Tells the handler when to leave the menu loop for the current case: not at all, once the loop
  // has started, or once a popup is about to open.
  enum { KeepOpen, EndAtOnce, EndWhenOpened } end = KeepOpen;
  std::map<UINT, UINT> last;  // item id -> the state it was last drawn with
  std::map<UINT, UINT> inLoop;  // the same, as the menu loop had painted them
  // Records the state with which the owner is asked to draw each item. A later drawing overwrites
  // an earlier one, so the maps hold the latest state.
  Log().Handler = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    switch (m) {
      case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        mis->itemWidth = 50;
        mis->itemHeight = 18;
        *r = TRUE;
        return true;
      }
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        last[dis->itemID] = dis->itemState;
        *r = TRUE;
        return true;
      }
      // the menu loop is left once it has painted what the case looks at
      case WM_ENTERMENULOOP:
        // The message is posted so that the menu loop can get on with its work first. Ending the
        // menu right here would leave nothing to look at.
        if (end == EndAtOnce) PostMessageA(h, WM_USER + 2, 0, 0);
        return false;
      case WM_INITMENUPOPUP:
        if (end == EndWhenOpened) PostMessageA(h, WM_USER + 2, 0, 0);
        return false;
      case WM_USER + 2:
        // The copy is taken before EndMenu, because leaving the menus repaints the titles and
        // would overwrite the states in question.
        inLoop = last;
        EndMenu();
        return true;
    }
    return false;
  };
  HWND top = CreateWindowExA(0, "LoggedWindow", "Меню", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, bar,
                             nullptr, nullptr);
  Created.push_back(top);
  SetActiveWindow(top);
  PumpMessagesUntilIdle();
  RECT title0, title1;
  ASSERT_TRUE(GetMenuItemRect(top, bar, 0, &title0));
  ASSERT_TRUE(GetMenuItemRect(top, bar, 1, &title1));
  // A title that opens a popup was appended with the popup's handle in place of an id, so its
  // drawing requests are looked up under that handle, cut to a UINT.
  UINT fileId = UINT(reinterpret_cast<UINT_PTR>(file));
  // All bits of Want must be set and all bits of DontWant clear. Bits named in neither are not
  // checked.
  struct {
    const char* What;
    decltype(end) End;
    std::function<void()> Act;
    UINT Item;
    UINT Want, DontWant;
  } cases[] = {
      {"mouse over a title", KeepOpen, [&] { InjectMouseMove(Centre(title1)); }, 200, ODS_HOTLIGHT | ODS_NOACCEL, ODS_SELECTED},
      {"mouse gone", KeepOpen, [&] { InjectMouseMove(POINT{200, 200}); }, 200, ODS_NOACCEL, ODS_HOTLIGHT},
      {"Alt: the first title is hot, cues shown", EndAtOnce, [&] { Key(VK_MENU); }, fileId, ODS_HOTLIGHT,
       ODS_SELECTED | ODS_NOACCEL},
      {"its menu opened by a key", EndWhenOpened, [&] { Key(VK_MENU); Key(VK_DOWN); }, fileId, ODS_SELECTED, ODS_HOTLIGHT},
      {"the default item, cues shown", EndWhenOpened, [&] { Key(VK_MENU); Key(VK_DOWN); }, 101, ODS_DEFAULT, ODS_NOACCEL},
      {"menu opened by the mouse", EndWhenOpened, [&] { MenuClick(Centre(title0)); }, 101, ODS_DEFAULT | ODS_NOACCEL, 0},
      {"an inactive window's bar", KeepOpen, [&] { SetActiveWindow(Make(WS_POPUP | WS_VISIBLE, 500, 500, 50, 50)); },
       200, ODS_INACTIVE, 0},
  };
  for (auto& c : cases) {
    last.clear();
    inLoop.clear();
    end = c.End;
    c.Act();
    PumpMessagesUntilIdle();
    // Cases that stay out of the menu loop are judged by the final state, the others by the copy
    // made inside the loop.
    std::map<UINT, UINT>& states = c.End == KeepOpen ? last : inLoop;
    // Checked first because operator[] would insert a state of 0 for an item that was never drawn.
    ASSERT_TRUE(states.count(c.Item)) << c.What;
    EXPECT_EQ(states[c.Item] & c.Want, c.Want) << c.What;
    EXPECT_EQ(states[c.Item] & c.DontWant, 0u) << c.What;
  }
}

// ---- every pixel of the frame goes through WM_NCPAINT ----
TEST_F(WindowTest, AWindowThatOwnsNcPaintGetsNoDefaultFramePixels) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "Открыть");
  HMENU view = CreatePopupMenu();
  AppendMenuA(view, MF_STRING, 111, "Масштаб");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&Вид");
  HWND top = CreateWindowExA(0, "LoggedWindow", "Рамка", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 0, 0, 400,
                             300, nullptr, bar, nullptr, nullptr);
  Created.push_back(top);
  // A second window to which activation can move, needed by the last case.
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 0, 200, 200);
  SCROLLINFO si;
  // All three parts are set at first. A range of 0 to 99 with a page of 10 lets the position run
  // from 0 to 90, so the later move to 50 lies inside it.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(top, SB_VERT, &si, TRUE);
  SetActiveWindow(top);
  PumpMessagesUntilIdle();
  // the skin paints its frame once and then ignores WM_NCPAINT: any default pixel would show
  int ncPaints = 0;
  // Claims the message for the tested window without painting anything. Other windows, the popups
  // among them, keep their normal frames.
  Log().Handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (h != top || m != WM_NCPAINT) return false;
    ++ncPaints;
    return true;
  };
  RECT t0, t1;
  ASSERT_TRUE(GetMenuItemRect(top, bar, 0, &t0));
  ASSERT_TRUE(GetMenuItemRect(top, bar, 1, &t1));
  struct {
    const char* What;
    std::function<void()> Act;
  } cases[] = {
      {"menu bar by the mouse", [&] {
         // The click opens the first menu and moving to the second title switches to the other
         // one. Of the two Escapes, one closes the popup and one leaves the bar.
         MenuClick(Centre(t0));
         InjectMouseMove(Centre(t1));
         Key(VK_ESCAPE);
         Key(VK_ESCAPE);
       }},
      {"menu bar by the keyboard", [&] {
         Key(VK_MENU);
         Key(VK_RIGHT);
         Key(VK_DOWN);
         Key(VK_ESCAPE);
         Key(VK_ESCAPE);
       }},
      {"menu bar by a mnemonic", [&] {
         // Alt stays down while the letter is typed, which makes it a mnemonic of the bar. The
         // letter matches "&Вид".
         InjectKey(VK_MENU, true);
         InjectKey('D', true, "в");
         InjectKey(VK_MENU, false);
         Key(VK_ESCAPE);
         Key(VK_ESCAPE);
       }},
      {"hover over the bar", [&] {
         InjectMouseMove(Centre(t1));
         InjectMouseMove(POINT{200, 200});
       }},
      {"DrawMenuBar", [&] { DrawMenuBar(top); }},
      {"SetScrollInfo", [&] {
         // With only SIF_POS set, the range and page given earlier stay as they are.
         si.fMask = SIF_POS;
         si.nPos = 50;
         SetScrollInfo(top, SB_VERT, &si, TRUE);
       }},
      {"EnableScrollBar", [&] { EnableScrollBar(top, SB_VERT, ESB_DISABLE_BOTH); }},
      {"activation", [&] {
         SetActiveWindow(other);
         SetActiveWindow(top);
       }},
  };
  for (auto& c : cases) {
    // The frame is painted afresh for each case, so a wrong pixel is blamed on the action that
    // caused it.
    PaintFrame(top, RGB(255, 0, 255));
    ncPaints = 0;
    c.Act();
    PumpMessagesUntilIdle();
    // Shows that the action did ask for the frame. Without this, an action that repaints nothing
    // would pass the pixel check for no reason.
    EXPECT_GT(ncPaints, 0) << c.What;
    EXPECT_EQ(FramePixelsNot(top, kMagenta), 0) << c.What;
  }
  // The name is that of the menu window class: no popup may be left on the screen after the cases.
  EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
}

}  // namespace

namespace {

// The owner of owner-drawn items 80 x 20, each painted green (0x00C800 on the screen).
bool GreenItems(UINT m, LPARAM l, LRESULT* r) {
  // Handles the two owner-draw messages and returns false for others, so a handler can call it
  // first and go on with its own messages. The brush is created and deleted for each item.
  if (m == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    mis->itemWidth = 80;
    mis->itemHeight = 20;
  } else if (m == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    HBRUSH b = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(dis->hDC, &dis->rcItem, b);
    DeleteObject(b);
  } else {
    return false;
  }
  *r = TRUE;
  return true;
}

}  // namespace

// An owner-drawn item that opens a sub-menu gets the system's arrow at its right end after the
// owner painted it (a skinned menu paints the item, not the arrow); other items get nothing.
TEST_F(WindowTest, OwnerDrawnSubMenuItemsGetTheArrow) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU pm = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 9, "Внутри");
  AppendMenuA(pm, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), nullptr);
  AppendMenuA(pm, MF_OWNERDRAW, 8, nullptr);
  // If the handler never runs, -1 fails both checks at the end.
  int arrowInk[2] = {-1, -1};
  Log().Handler = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (GreenItems(m, l, r)) return true;
    if (m != WM_USER + 1 || h != top) return false;
    // One popup is open here, as the sub-menu is never entered, so looking it up by class is
    // unambiguous.
    HWND popup = FindWindowA("#32768", nullptr);
    RECT wr{};
    GetWindowRect(popup, &wr);
    int w = 0, ht = 0;
    std::vector<uint32_t> px = Image(popup, &w, &ht);
    // Counts the pixels in the last 16 columns of each item that are not the owner's green. Item
    // rectangles are in screen coordinates, so the popup's corner is subtracted to index the
    // image.
    for (int i = 0; i < 2; ++i) {
      RECT ir{};
      GetMenuItemRect(top, pm, UINT(i), &ir);
      arrowInk[i] = 0;
      for (int y = ir.top; y < ir.bottom; ++y)
        for (int x = ir.right - 16; x < ir.right; ++x)
          arrowInk[i] += (px[size_t(y - wr.top) * size_t(w) + size_t(x - wr.left)] & 0xFFFFFF) != 0x00C800u;
    }
    EndMenu();
    return true;
  };
  PostMessageA(top, WM_USER + 1, 0, 0);
  orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 50, 60, 0, top, nullptr); });
  // More than a few stray pixels are required, but neither the exact shape nor the size of the
  // arrow is fixed.
  EXPECT_GT(arrowInk[0], 8) << "the sub-menu item shows its arrow";
  EXPECT_EQ(arrowInk[1], 0) << "a plain item keeps the owner's pixels";
  DestroyMenu(pm);
}

// A popup whose items read right to left is mirrored: its first column stands at the right, an
// item's sub-menu arrow at its left end, the sub-menu opens to the left of its item, and Left
// is the key that opens it.
TEST_F(WindowTest, RightToLeftPopupsAreMirrored) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  SetActiveWindow(top);
  SetFocus(top);
  PumpMessagesUntilIdle();
  HMENU pm = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING | MFT_RIGHTORDER, 9, "Внутри");
  AppendMenuA(pm, MF_OWNERDRAW | MF_POPUP | MFT_RIGHTORDER, reinterpret_cast<UINT_PTR>(sub), nullptr);
  AppendMenuA(pm, MF_OWNERDRAW | MFT_RIGHTORDER, 8, nullptr);
  // The break starts a second column, so items 0 and 1 stand in the first column and item 2 in the
  // second.
  AppendMenuA(pm, MF_OWNERDRAW | MF_MENUBREAK | MFT_RIGHTORDER, 7, nullptr);
  RECT first{}, second{}, inner{};
  int arrowLeft = -1, arrowRight = -1;
  UINT selected = 0xFFFF;
  // Works in two steps. The selection inside the sub-menu posts a message, and the measuring is
  // done when that message arrives, with both popups open.
  Log().Handler = [&](HWND h, UINT m, WPARAM wp, LPARAM l, LRESULT* r) {
    if (GreenItems(m, l, r)) return true;
    // the sub-menu is open with its item selected: look at both
    if (m == WM_MENUSELECT && reinterpret_cast<HMENU>(l) == sub) {
      selected = HIWORD(wp);
      PostMessageA(top, WM_USER + 1, 0, 0);
    }
    if (m != WM_USER + 1 || h != top) return false;
    GetMenuItemRect(top, pm, 0, &first);
    GetMenuItemRect(top, pm, 2, &second);
    GetMenuItemRect(top, sub, 0, &inner);
    // Two menu windows of the same class are open, so the outer one is found through a point
    // inside its first item and not by class name.
    HWND popup = WindowFromPoint(Centre(first));
    RECT wr{};
    GetWindowRect(popup, &wr);
    int w = 0, ht = 0;
    std::vector<uint32_t> px = Image(popup, &w, &ht);
    arrowLeft = arrowRight = 0;
    for (int y = first.top; y < first.bottom; ++y)
      for (int x = 0; x < 16; ++x) {
        // Compares the 16 columns at each end of the item. For x = 0 these are the pixel at the
        // left edge and the last one before the right edge.
        arrowLeft += (px[size_t(y - wr.top) * size_t(w) + size_t(first.left + x - wr.left)] & 0xFFFFFF) != 0x00C800u;
        arrowRight += (px[size_t(y - wr.top) * size_t(w) + size_t(first.right - 1 - x - wr.left)] & 0xFFFFFF) != 0x00C800u;
      }
    EndMenu();
    return true;
  };
  // The keys wait in the queue until the menu opens. Down selects the first item, which has the
  // sub-menu.
  Key(VK_DOWN);
  Key(VK_LEFT);    // towards the sub-menu: opens it
  Key(VK_ESCAPE);  // ends the menu should it not have opened
  orvalin_test::Watched([&] { return TrackPopupMenu(pm, TPM_RETURNCMD, 200, 60, 0, top, nullptr); });
  // Uses up the Escape if the menu ended before reading it, along with any message still posted to
  // the owner.
  PumpMessagesUntilIdle();
  EXPECT_LE(second.right, first.left) << "the first column at the right";
  EXPECT_GT(arrowLeft, 8) << "the arrow at the item's left end";
  EXPECT_EQ(arrowRight, 0);
  EXPECT_LE(inner.right, first.left) << "the sub-menu opens to the left";
  // The rectangle starts out as zeros, which would satisfy the check above, so a positive edge
  // proves that it was really filled in.
  EXPECT_GT(inner.right, 0);
  // MFT_RIGHTORDER and MF_SYSMENU are the same bit, so passing an item's type on unfiltered would
  // make it look like a system-menu item to the owner.
  EXPECT_EQ(selected & MF_SYSMENU, 0u) << "the reading order is not told as a system-menu item";
  DestroyMenu(pm);
}

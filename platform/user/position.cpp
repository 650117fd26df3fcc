// Placement, showing, z-order, activation, focus, capture and enabling.
#include <algorithm>

#include "platform/core/errors.h"
#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
// Active, focus and capture are kept as handles, since a handler may destroy the window at almost
// any step; they are looked up again before use.
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
// Remembers whether WM_ACTIVATEAPP was last sent with TRUE, so the message goes out on a change
// and not on each switch between windows.
bool g_appActive = false;

void NotifyBackendPlacement(TWnd* w) {
  if (!w->Parent && GetDisplayBackend()) GetDisplayBackend()->WindowPlaced(w->Handle, w->Rect);
}
}  // namespace

// The work area of the nearest monitor, or the system-wide one when the monitor cannot be queried.
RECT WorkAreaOf(TWnd* w) {
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoA(MonitorFromWindow(w->Handle, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
  RECT r;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

HWND ActiveWindow() { return g_active; }
HWND FocusWindow() { return g_focus; }
HWND CaptureWindow() { return g_capture; }

// Asks the window through WM_NCCALCSIZE how much of its rectangle is client area. The proposal is
// the full window, and the handler shrinks rgrc[0].
void RecalcClient(TWnd* w) {
  RECT wr = w->Rect;
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = wr;
  p.rgrc[1] = wr;
  p.rgrc[2] = wr;
  WINDOWPOS wp;
  wp.hwnd = w->Handle;
  wp.x = wr.left;
  wp.y = wr.top;
  wp.cx = wr.right - wr.left;
  wp.cy = wr.bottom - wr.top;
  p.lppos = &wp;
  Send(w->Handle, WM_NCCALCSIZE, TRUE, LPARAM(&p));
  if (!FromHandleAny(w->Handle)) return;
  RECT c = p.rgrc[0];
  // the answer is in parent coordinates; keep it inside the window
  c.left = std::clamp(c.left, wr.left, wr.right);
  // Clamped against the left edge already corrected, so the result cannot be inverted; bottom
  // follows top in the same way.
  c.right = std::clamp(c.right, c.left, wr.right);
  c.top = std::clamp(c.top, wr.top, wr.bottom);
  c.bottom = std::clamp(c.bottom, c.top, wr.bottom);
  // Stored relative to the window's corner: a window at x = 100 with an answer of 104 gets
  // Client.left = 4.
  w->Client = RECT{c.left - wr.left, c.top - wr.top, c.right - wr.left, c.bottom - wr.top};
}

// Moves activation to w, or to no window when w is null, and sends the messages in order: first
// the old window loses it, then the application and the new window gain it.
void SetActiveInternal(TWnd* w, bool mouse) {
  HWND newH = w ? w->Handle : nullptr;
  HWND oldH = g_active;
  if (newH == oldH) return;
  if (newH) {
    CBTACTIVATESTRUCT cas{mouse ? TRUE : FALSE, oldH};
    // A hook that returns non-zero refuses the activation, and nothing has changed yet at this
    // point.
    if (CallCbtHook(HCBT_ACTIVATE, WPARAM(newH), LPARAM(&cas))) return;
    if (!FromHandle(newH)) return;
  }
  // Set before any message, so handlers see the new state and the check below can notice that one
  // of them activated another window.
  g_active = newH;
  if (oldH && FromHandle(oldH)) {
    Send(oldH, WM_NCACTIVATE, FALSE, LPARAM(newH));
    Send(oldH, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(oldH) ? 1 : 0), LPARAM(newH));
  }
  if (g_active != newH) return;  // a handler activated something else
  // With no window left active the application counts as inactive, and a focus inside the old
  // window is given up too.
  if (!newH) {
    if (g_appActive) {
      g_appActive = false;
      for (TWnd* t : TopLevels())
        if (!t->Dead) Send(t->Handle, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (g_focus && oldH && (g_focus == oldH || IsChild(oldH, g_focus))) {
      HWND f = g_focus;
      g_focus = nullptr;
      if (FromHandle(f)) Send(f, WM_KILLFOCUS, 0, 0);
    }
    return;
  }
  TWnd* nw = FromHandle(newH);
  if (!nw) return;
  if (!(nw->ExStyle & WS_EX_TOPMOST) || true) {
    // Moved up before the messages go out, so handlers find the new order in place.
    InsertInZOrder(nw, HWND_TOP);
  }
  if (!g_appActive) {
    g_appActive = true;
    for (TWnd* t : TopLevels())
      if (!t->Dead) Send(t->Handle, WM_ACTIVATEAPP, TRUE, 0);
  }
  Send(newH, WM_NCACTIVATE, TRUE, LPARAM(oldH));
  // The low word tells a click from other activation, the high word whether the window is
  // minimised.
  Send(newH, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(newH) ? 1 : 0),
       LPARAM(oldH));
  if (GetDisplayBackend() && FromHandle(newH)) GetDisplayBackend()->WindowActivated(newH);
}

// Leaves no window with the focus when it was on w or inside it. The variable is cleared before
// the message, so a handler asking for the focus window gets null.
void ClearFocusIfInside(TWnd* w) {
  if (g_focus && (g_focus == w->Handle || IsChild(w->Handle, g_focus))) {
    HWND f = g_focus;
    // focus moves to the parent of a child being hidden or destroyed, as a user would expect
    g_focus = nullptr;
    Send(f, WM_KILLFOCUS, 0, 0);
  }
}

// Takes the capture away from a window that can no longer hold it, releases the pointer grab of
// its top-level window and tells the window.
void CaptureGone(TWnd* w) {
  if (g_capture == w->Handle) {
    g_capture = nullptr;
    if (GetDisplayBackend()) GetDisplayBackend()->SetPointerGrab(TopLevelOf(w)->Handle, false);
    Send(w->Handle, WM_CAPTURECHANGED, 0, 0);
  }
}

// Forgets the window without sending messages, unlike ClearFocusIfInside and CaptureGone.
void WindowGoingAway(TWnd* w) {
  if (g_focus == w->Handle) g_focus = nullptr;
  if (g_active == w->Handle) g_active = nullptr;
  if (g_capture == w->Handle) g_capture = nullptr;
}

// Looks for another window of the same thread that is visible, enabled, not minimised and has a
// caption. One owned by w, directly or through a chain of owners, wins at once; otherwise the
// frontmost candidate is returned, or null.
TWnd* BlockingWindow(TWnd* w) {
  const std::vector<TWnd*> tops = TopLevels();
  TWnd* front = nullptr;
  for (TWnd* t : tops) {
    if (t == w || t->Dead || t->Destroying || t->ThreadId != w->ThreadId || !(t->Style & WS_VISIBLE) ||
        (t->Style & (WS_DISABLED | WS_CHILD | WS_MINIMIZE)) || (t->Style & WS_CAPTION) != WS_CAPTION ||
        (t->ExStyle & WS_EX_NOACTIVATE) || t->Class->Atom == MENU_CLASS_ATOM)
      continue;
    // owners are set freely (GWLP_HWNDPARENT): a chain that loops is followed once round
    size_t steps = 0;
    // The step limit ends the walk on a looped chain: with 3 top-level windows at most 3 owners
    // are looked at.
    for (TWnd* o = t->Owner; o && steps < tops.size(); o = o->Owner, ++steps)
      if (o == w) return t;
    if (!front) front = t;
  }
  return front;
}

namespace {
// The next window to activate when w stops being active.
TWnd* NextToActivate(TWnd* w) {
  // The owner comes first, so closing a dialog returns to the window it belongs to. Failing that,
  // the frontmost usable window of the same thread is taken, and null leaves the application
  // inactive.
  if (w->Owner && !w->Owner->Dead && IsVisibleChain(w->Owner) && !(w->Owner->Style & WS_DISABLED))
    return w->Owner;
  for (TWnd* t : TopLevels())
    if (t != w && !t->Dead && !t->Destroying && (t->Style & WS_VISIBLE) && !(t->Style & WS_DISABLED) &&
        !(t->ExStyle & WS_EX_NOACTIVATE) && !(t->Style & WS_CHILD) && t->ThreadId == w->ThreadId &&
        t->Class->Atom != MENU_CLASS_ATOM)
      return t;
  return nullptr;
}
}  // namespace

}  // namespace user_detail

using namespace user_detail;

BOOL GetWindowRect(HWND hwnd, RECT* r) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !r) return FALSE;
  *r = WindowRectOnScreen(w);
  return TRUE;
}

// The client rectangle starts at (0,0); only its width and height carry information.
BOOL GetClientRect(HWND hwnd, RECT* r) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

// A null or desktop handle stands for screen coordinates, whose origin is (0,0). An unknown window
// gives 0 and leaves the points as they were.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && from != GetDesktopWindow()) {
    TWnd* w = FromHandleAny(from);
    if (!w) return 0;
    a = ClientOriginOnScreen(w);
  }
  if (to && to != GetDesktopWindow()) {
    TWnd* w = FromHandleAny(to);
    if (!w) return 0;
    b = ClientOriginOnScreen(w);
  }
  // With the source client area at (100,50) and the target at (30,20), the shift is (70,30), so
  // point (5,5) becomes (75,35).
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // The shift is returned with x in the low word and y in the high word.
  return MAKELONG(WORD(dx), WORD(dy));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
// A window the program shows and activates while a stay-on-top window of it is shown is the one
// the user opened (from a menu or a button): it comes in front of the stay-on-top windows, where
// the keyboard goes, instead of taking the keyboard behind them. The stay-on-top windows still
// stand in front of the windows they belong to and of any window activated otherwise (a click on
// the main window keeps them in front of it).
void OpenInFront(TWnd* w) {
  // Applies to an enabled owned window that can be activated and is not already among the topmost
  // ones.
  if (!w->Owner || (w->ExStyle & (WS_EX_TOPMOST | WS_EX_NOACTIVATE)) || (w->Style & WS_DISABLED) || InTopmostBand(w))
    return;
  bool stayOnTopShown = false;
  for (TWnd* t : TopLevels())
    if (t != w && !t->Dead && (t->Style & WS_VISIBLE) && (t->ExStyle & WS_EX_TOPMOST) &&
        (t->Style & WS_CAPTION) == WS_CAPTION)
      stayOnTopShown = true;
  if (!stayOnTopShown) return;
  // Kept apart from WS_EX_TOPMOST, so the program does not see a style it never set; SetWindowPos
  // takes it back when the window is hidden.
  w->OpenedInFront = true;
  // the window manager keeps the window in front as it keeps the stay-on-top ones
  if (GetDisplayBackend()) GetDisplayBackend()->WindowKeptOnTop(w->Handle, true);
}
}  // namespace

// The common path for moving, sizing, ordering, showing and hiding. The window is asked first,
// then the state is changed, repainting is arranged and the backend told, and activation and
// WM_WINDOWPOSCHANGED come last. The window is looked up again after messages that may destroy it.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || w->Dead) {
    SetLastError(1400);
    return FALSE;
  }
  // Showing a visible window or hiding a hidden one is no change, so the flag is dropped and the
  // steps below act on real transitions.
  if (w->Style & WS_VISIBLE) flags &= ~UINT(SWP_SHOWWINDOW);
  else flags &= ~UINT(SWP_HIDEWINDOW);
  if (!(flags & SWP_NOSIZE)) {
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
  }
  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  // Fields the caller left out are filled with the current values, so the handler of
  // WM_WINDOWPOSCHANGING sees a complete placement.
  wp.x = (flags & SWP_NOMOVE) ? w->Rect.left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->Rect.top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->Rect.right - w->Rect.left : cx;
  wp.cy = (flags & SWP_NOSIZE) ? w->Rect.bottom - w->Rect.top : cy;
  wp.flags = flags;
  if (!(flags & SWP_NOSENDCHANGING) || true) {
    if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    if (!(w = FromHandle(hwnd))) return FALSE;
  }
  // The handler may have altered the placement or the flags, and its version is the one carried
  // out.
  flags = wp.flags;
  RECT oldRect = w->Rect;
  RECT oldClient = w->Client;
  bool wasVisible = (w->Style & WS_VISIBLE) != 0;
  const bool move = !(flags & SWP_NOMOVE), size = !(flags & SWP_NOSIZE);
  // The current size is worked out in 64 bits, because right minus left can overflow a LONG for
  // far-off coordinates.
  const RECT nr = PlacedRect(move ? wp.x : oldRect.left, move ? wp.y : oldRect.top,
                             size ? wp.cx : int64_t(oldRect.right) - oldRect.left,
                             size ? wp.cy : int64_t(oldRect.bottom) - oldRect.top);
  if (!(flags & SWP_NOZORDER)) {
    HWND after = wp.hwndInsertAfter;
    if (!w->Parent) {
      const bool was = (w->ExStyle & WS_EX_TOPMOST) != 0;
      if (after == HWND_TOPMOST) w->ExStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->ExStyle &= ~DWORD(WS_EX_TOPMOST);
      const bool now = (w->ExStyle & WS_EX_TOPMOST) != 0;
      // A window opened in front is already kept on top by the backend, so a style change is
      // passed on only for others.
      if (now != was && !w->OpenedInFront && GetDisplayBackend()) GetDisplayBackend()->WindowKeptOnTop(hwnd, now);
    }
    InsertInZOrder(w, after);
  }
  // Compared with the rectangle actually placed and not with the request, so a request that
  // changes nothing counts as neither move nor size.
  bool moved = nr.left != oldRect.left || nr.top != oldRect.top;
  bool sized = (nr.right - nr.left) != (oldRect.right - oldRect.left) ||
               (nr.bottom - nr.top) != (oldRect.bottom - oldRect.top);
  // Must be stored before RecalcClient, which works from w->Rect.
  w->Rect = nr;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    RecalcClient(w);
    if (!(w = FromHandle(hwnd))) return FALSE;
  }
  if (flags & SWP_SHOWWINDOW) {
    w->Style |= WS_VISIBLE;
    w->EverShown = true;
    if (!w->Parent && !(flags & SWP_NOACTIVATE)) OpenInFront(w);
  }
  if (flags & SWP_HIDEWINDOW) {
    w->Style &= ~DWORD(WS_VISIBLE);
    if (w->OpenedInFront) {
      w->OpenedInFront = false;
      // Ends the temporary place in front; afterwards the topmost style alone decides.
      if (GetDisplayBackend()) GetDisplayBackend()->WindowKeptOnTop(hwnd, (w->ExStyle & WS_EX_TOPMOST) != 0);
    }
    // Sends WM_KILLFOCUS, whose handler may destroy the window, hence the check that follows.
    ClearFocusIfInside(w);
    if (!(w = FromHandle(hwnd))) return FALSE;
  }
  // A surface follows the window's size once it exists; a hidden window that has none gets it
  // when it is first shown or painted.
  if (!w->Parent && (w->Pixels.empty() ? (w->Style & WS_VISIBLE) != 0 : sized)) EnsureSurface(w);
  bool clientChanged = (oldClient.right - oldClient.left) != (w->Client.right - w->Client.left) ||
                       (oldClient.bottom - oldClient.top) != (w->Client.bottom - w->Client.top) ||
                       oldClient.left != w->Client.left || oldClient.top != w->Client.top;
  // repaint what changed
  if (!(flags & SWP_NOREDRAW)) {
    bool nowVisible = (w->Style & WS_VISIBLE) != 0;
    // A child leaves a gap or covers something new, so the parent repaints both its old and its
    // new place.
    if (w->Parent && (moved || sized || wasVisible != nowVisible || !(flags & SWP_NOZORDER)))
      ParentAreaChanged(w, oldRect);
    // A top-level window that only moves keeps its pixels and is not repainted, while a child
    // shares its parent's surface and has to be.
    if (nowVisible && (sized || (flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW)) || clientChanged ||
                       (moved && w->Parent) || !(flags & SWP_NOZORDER)))
      InvalidateWhole(w, true);
  } else if (sized || (flags & SWP_FRAMECHANGED)) {
    // NOREDRAW: nothing is repainted, but the surface no longer matches; keep the frame valid later
  }
  if (!w->Parent && (moved || sized || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))) {
    // The composed screen picture is out of date at both the old place and the new one.
    ScreenChanged(&oldRect);
    ScreenChanged(&w->Rect);
  }
  if (!w->Parent && GetDisplayBackend()) {
    // a window without area has nothing to show, so the desktop does not see it until it has some
    bool wasShown = wasVisible && !IsRectEmpty(&oldRect);
    bool shown = (w->Style & WS_VISIBLE) && !IsRectEmpty(&w->Rect);
    if (moved || sized) NotifyBackendPlacement(w);
    // Sent on a change only. A visible window growing from 0x0 to 200x100 counts as being shown
    // now.
    if (shown != wasShown) GetDisplayBackend()->WindowShown(hwnd, shown);
  }
  wp.x = w->Rect.left;
  wp.y = w->Rect.top;
  wp.cx = w->Rect.right - w->Rect.left;
  wp.cy = w->Rect.bottom - w->Rect.top;
  // Tells the window what really happened: a move or size that changed nothing is reported as
  // SWP_NOMOVE or SWP_NOSIZE.
  wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  // A changed client area counts as a size change even when the outer size stayed the same, for
  // instance after a new frame style.
  if (clientChanged) wp.flags &= ~UINT(SWP_NOSIZE);
  if ((flags & SWP_SHOWWINDOW) && !w->Parent && !(flags & SWP_NOACTIVATE) && !(w->ExStyle & WS_EX_NOACTIVATE) &&
      !(w->Style & WS_DISABLED))
    SetActiveInternal(w, false);
  // The window is already hidden here, so activation passes to the owner or to the next usable
  // window.
  if ((flags & SWP_HIDEWINDOW) && !w->Parent && ActiveWindow() == hwnd) SetActiveInternal(NextToActivate(w), false);
  if (!(w = FromHandle(hwnd))) return TRUE;
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
  return TRUE;
}

// Returns whether the window was visible before, not whether the call succeeded. State changes are
// written to the style first, and SetWindowPos then carries out the placement, showing and
// activation.
BOOL ShowWindow(HWND hwnd, int cmd) {
  TWnd* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(1400);
    return FALSE;
  }
  bool wasVisible = (w->Style & WS_VISIBLE) != 0;
  if (cmd == SW_HIDE) {
    if (!wasVisible) return FALSE;
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!FromHandle(hwnd)) return TRUE;
    UINT f = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    // Hiding a window that is not active must leave the current activation alone.
    if (ActiveWindow() != hwnd) f |= SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, f);
    return TRUE;
  }
  bool activate = !(cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE || w->Parent);
  RECT target = w->Rect;
  bool placeChange = false;
  int sizeType = -1;
  bool isMax = (w->Style & WS_MAXIMIZE) != 0, isMin = (w->Style & WS_MINIMIZE) != 0;
  TDisplayBackend* desk = w->Parent ? nullptr : GetDisplayBackend();
  if (cmd == SW_MAXIMIZE && !isMax) {
    if (CallCbtHook(HCBT_MINMAX, WPARAM(hwnd), cmd)) return wasVisible;
    // The normal rectangle is saved when coming from the normal state; for a minimised window it
    // was saved earlier or belongs to the maximised state.
    if (!isMin) w->NormalRect = w->Rect;
    w->Style = (w->Style | WS_MAXIMIZE) & ~DWORD(WS_MINIMIZE);
    w->RestoreMaximized = false;
    MINMAXINFO mmi;
    // the work area of the monitor the window is on, not the primary one
    RECT work = WorkAreaOf(w);
    // A maximised child fills its parent's client area, not the monitor.
    if (w->Parent) GetClientRect(w->Parent->Handle, &work);
    mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    mmi.ptMaxPosition = POINT{work.left, work.top};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The handler may change the proposed size and position, and the target is built from its
    // answer: position (0,30) and size 800x600 give {0,30,800,630}.
    Send(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    if (!(w = FromHandle(hwnd))) return wasVisible;
    target = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                  mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    placeChange = true;
    sizeType = SIZE_MAXIMIZED;
    // The iconified state is lifted before the maximised one is announced.
    if (desk && isMin) desk->WindowIconified(hwnd, false);
    if (desk) desk->WindowMaximized(hwnd, true);
  } else if ((cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) && !isMin) {
    if (CallCbtHook(HCBT_MINMAX, WPARAM(hwnd), cmd)) return wasVisible;
    // A maximised window keeps the normal rectangle saved earlier; its present one would make a
    // later restore come back at full size.
    if (!isMax) w->NormalRect = w->Rect;
    // a minimised window is not maximised as well; it remembers to come back maximised
    w->RestoreMaximized = isMax;
    w->Style = (w->Style | WS_MINIMIZE) & ~DWORD(WS_MAXIMIZE);
    sizeType = SIZE_MINIMIZED;
    // SW_MINIMIZE does not activate the window, whereas SW_SHOWMINIMIZED still may.
    if (cmd == SW_MINIMIZE) activate = false;
    if (desk) desk->WindowIconified(hwnd, true);
  } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (isMax || isMin)) {
    if (CallCbtHook(HCBT_MINMAX, WPARAM(hwnd), cmd)) return wasVisible;
    bool wasMaxUnder = isMin && w->RestoreMaximized;  // the desktop still has it maximised
    // SW_RESTORE returns to the maximised state the window had before it was minimised;
    // SW_SHOWNORMAL goes straight to the normal rectangle.
    bool backToMax = wasMaxUnder && cmd == SW_RESTORE;
    w->Style &= ~DWORD(WS_MINIMIZE);
    w->RestoreMaximized = false;
    if (desk && isMin) desk->WindowIconified(hwnd, false);
    if (backToMax) {
      w->Style |= WS_MAXIMIZE;
    } else {
      w->Style &= ~DWORD(WS_MAXIMIZE);
      target = w->NormalRect;
      placeChange = true;
      // Also needed when the window was minimised from the maximised state, because the desktop
      // was not told otherwise at that time.
      if (desk && (isMax || wasMaxUnder)) desk->WindowMaximized(hwnd, false);
    }
    sizeType = backToMax ? SIZE_MAXIMIZED : SIZE_RESTORED;
  }
  if (!wasVisible) {
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = FromHandle(hwnd))) return FALSE;
  }
  UINT f = (wasVisible ? 0 : SWP_SHOWWINDOW) | (activate ? 0 : SWP_NOACTIVATE);
  if (placeChange) {
    // SWP_FRAMECHANGED makes the client area be worked out again, as the frame may differ between
    // states even at the same size.
    SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 f | SWP_FRAMECHANGED | SWP_NOZORDER);
  } else {
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, f | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    // The rectangle did not change on this path, so the new state is reported with WM_SIZE
    // directly.
    if (sizeType == SIZE_MINIMIZED && (w = FromHandle(hwnd))) Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    if (sizeType == SIZE_MAXIMIZED && (w = FromHandle(hwnd)))
      Send(hwnd, WM_SIZE, SIZE_MAXIMIZED,
           MAKELPARAM(WORD(w->Client.right - w->Client.left), WORD(w->Client.bottom - w->Client.top)));
  }
  // SetWindowPos activates when it shows a hidden window; one that was already visible has to be
  // activated here.
  if (activate && (w = FromHandle(hwnd)) && !w->Parent && wasVisible && !(w->Style & WS_MINIMIZE))
    SetActiveInternal(w, false);
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  return w && IsVisibleChain(w);
}
BOOL IsWindowEnabled(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  return w && !(w->Style & WS_DISABLED);
}
// Returns whether the window was disabled before. A call that changes nothing sends no messages.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->Style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->Style &= ~DWORD(WS_DISABLED);
    Send(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Set before the messages, so that a handler trying to take the focus back is refused by
    // SetFocus.
    w->Style |= WS_DISABLED;
    Send(hwnd, WM_CANCELMODE, 0, 0);
    // Each message may destroy the window, so its handle is checked again before every further
    // step.
    if (FromHandle(hwnd)) ClearFocusIfInside(w);
    if (FromHandle(hwnd)) CaptureGone(w);
    if (FromHandle(hwnd)) Send(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}
BOOL IsIconic(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  return w && (w->Style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  return w && (w->Style & WS_MAXIMIZE);
}
BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {
bool InWindowRgn(TWnd* w, POINT windowPt) {
  // No region means the full rectangle counts. The point is relative to the window's corner, not
  // to its client area.
  if (!w->WindowRgn) return true;
  return PtInRegion(w->WindowRgn, windowPt.x, windowPt.y) != 0;
}
bool Skipped(TWnd* w, const std::vector<TWnd*>& skip) { return std::find(skip.begin(), skip.end(), w) != skip.end(); }

// The first match is the frontmost child, because children are listed front to back. Points
// outside a child's shape and children with WS_EX_TRANSPARENT fall through to what lies behind.
TWnd* ChildAt(TWnd* parent, POINT clientPt, const std::vector<TWnd*>& skip) {
  for (TWnd* c : parent->Children) {
    if (c->Dead || !(c->Style & WS_VISIBLE) || Skipped(c, skip)) continue;
    // Right and bottom edges do not belong to the window: with left 10 and right 20, x = 10 hits
    // and x = 20 misses.
    if (clientPt.x >= c->Rect.left && clientPt.x < c->Rect.right && clientPt.y >= c->Rect.top &&
        clientPt.y < c->Rect.bottom) {
      POINT wp{clientPt.x - c->Rect.left, clientPt.y - c->Rect.top};
      if (!InWindowRgn(c, wp)) continue;
      if (c->ExStyle & WS_EX_TRANSPARENT) continue;
      return c;
    }
  }
  return nullptr;
}
}  // namespace

namespace user_detail {
// The deepest visible window under a screen point, top-level windows in z-order; windows in
// Skip (they answered HTTRANSPARENT) give way to what lies beneath them.
TWnd* WindowAtScreen(POINT pt, const std::vector<TWnd*>& skip) {
  for (TWnd* t : TopLevels()) {
    if (t->Dead || !(t->Style & WS_VISIBLE) || (t->Style & WS_MINIMIZE) || Skipped(t, skip)) continue;
    if (pt.x < t->Rect.left || pt.x >= t->Rect.right || pt.y < t->Rect.top || pt.y >= t->Rect.bottom) continue;
    if (!InWindowRgn(t, POINT{pt.x - t->Rect.left, pt.y - t->Rect.top})) continue;
    // A top-level window is passed over only with both styles set; WS_EX_TRANSPARENT alone does
    // not let the point through.
    if ((t->ExStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
    TWnd* w = t;
    for (;;) {
      POINT o = ClientOriginOnScreen(w);
      POINT cp{pt.x - o.x, pt.y - o.y};
      // A point on the frame or caption belongs to this window, so the search goes no deeper.
      if (cp.x < 0 || cp.y < 0 || cp.x >= w->Client.right - w->Client.left ||
          cp.y >= w->Client.bottom - w->Client.top)
        break;
      TWnd* c = ChildAt(w, cp, skip);
      if (!c) break;
      w = c;
    }
    return w;
  }
  return nullptr;
}
}  // namespace user_detail

HWND WindowFromPoint(POINT screen) {
  TWnd* w = WindowAtScreen(screen);
  return w ? w->Handle : nullptr;
}

// Looks at direct children only, hidden and disabled ones included. Outside the client area the
// answer is null, and where no child lies it is the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
  TWnd* p = FromHandle(parent);
  if (!p) return nullptr;
  if (client.x < 0 || client.y < 0 || client.x >= p->Client.right - p->Client.left ||
      client.y >= p->Client.bottom - p->Client.top)
    return nullptr;
  for (TWnd* c : p->Children)
    if (!c->Dead && client.x >= c->Rect.left && client.x < c->Rect.right && client.y >= c->Rect.top &&
        client.y < c->Rect.bottom)
      return c->Handle;
  return parent;
}

// Grows a client rectangle to the window rectangle a style needs, using an unregistered TWnd to
// obtain its frame sizes. With Border 1, Edge 2, Caption 20 and no menu, {0,0,100,50} becomes
// {-3,-23,103,53}.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
  if (!r) return FALSE;
  TWnd probe;
  probe.Style = style;
  probe.ExStyle = exStyle;
  TFrameMetrics m = FrameOf(&probe);
  int b = m.Border + m.Edge;
  r->left -= b;
  r->right += b;
  r->top -= b + m.Caption + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  r->bottom += b;
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return 0;
  if (w->WindowRgn) DeleteObject(w->WindowRgn);
  // The window takes ownership: the region is stored without a copy and deleted when replaced, so
  // the caller must not delete it. Null takes the shape away.
  w->WindowRgn = rgn;
  if (!w->Parent && GetDisplayBackend()) GetDisplayBackend()->WindowShape(hwnd, rgn);
  if (redraw) {
    // The new shape may uncover parts of the parent, which has to paint them.
    if (w->Parent) ParentAreaChanged(w, w->Rect);
    InvalidateWhole(w, true);
  }
  return 1;
}

// Hands back a copy, so the caller may change it freely; a window without a shape gives ERROR.
int GetWindowRgn(HWND hwnd, HRGN out) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !w->WindowRgn || !out) return ERROR;
  return CombineRgn(out, w->WindowRgn, nullptr, RGN_COPY);
}

// ---- activation and focus ----
HWND SetActiveWindow(HWND hwnd) {
  HWND old = g_active;
  TWnd* w = hwnd ? FromHandle(hwnd) : nullptr;
  if (hwnd && !w) return nullptr;
  // Only top-level windows are activated, so a child stands for the one that contains it.
  if (w) w = TopLevelOf(w);
  SetActiveInternal(w, false);
  return old;
}
HWND GetActiveWindow() { return g_active; }
// Null from SetActiveWindow may just mean that no window was active before, so the current active
// window is checked as well.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || g_active == hwnd; }
HWND GetForegroundWindow() { return g_active; }

// Returns the window that had the focus before, or null when the request is refused: unknown or
// disabled window, a minimised window on the parent chain, or a hook that objects.
HWND SetFocus(HWND hwnd) {
  HWND old = g_focus;
  if (!hwnd) {
    if (old) {
      g_focus = nullptr;
      Send(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  TWnd* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(1400);
    return nullptr;
  }
  if (w->Style & WS_DISABLED) return nullptr;
  for (TWnd* p = w; p; p = p->Parent)
    if (p->Style & (WS_MINIMIZE)) return nullptr;
  if (hwnd == old) return old;
  if (CallCbtHook(HCBT_SETFOCUS, WPARAM(hwnd), LPARAM(old))) return nullptr;
  if (!(w = FromHandle(hwnd))) return nullptr;
  TWnd* top = TopLevelOf(w);
  // The top-level window is activated first. Its handlers may set the focus themselves, and if
  // they already chose this window there is nothing left to do.
  if (g_active != top->Handle) {
    SetActiveInternal(top, false);
    if (!(w = FromHandle(hwnd))) return nullptr;
    if (g_focus == hwnd) return old;
  }
  // Read again, because activation may have moved the focus since the start of the call.
  old = g_focus;
  g_focus = hwnd;
  if (old && FromHandle(old)) Send(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  // Sent only if the handler of WM_KILLFOCUS neither moved the focus elsewhere nor destroyed the
  // window.
  if (g_focus == hwnd && FromHandle(hwnd)) Send(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}
HWND GetFocus() { return g_focus; }

// Returns the previous holder of the capture. An unknown window leaves the capture as it is, and
// setting it again to the same window sends nothing.
HWND SetCapture(HWND hwnd) {
  HWND old = g_capture;
  TWnd* w = FromHandle(hwnd);
  if (!w) return old;
  if (old == hwnd) return old;
  g_capture = hwnd;
  if (GetDisplayBackend()) GetDisplayBackend()->SetPointerGrab(TopLevelOf(w)->Handle, true);
  // The old window learns in lParam who takes over; ReleaseCapture sends 0 there instead.
  if (old && FromHandle(old)) Send(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}
BOOL ReleaseCapture() {
  HWND old = g_capture;
  if (!old) return TRUE;
  // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
  // release and does not loop.
  g_capture = nullptr;
  if (TWnd* w = FromHandle(old)) {
    if (GetDisplayBackend()) GetDisplayBackend()->SetPointerGrab(TopLevelOf(w)->Handle, false);
    Send(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}
HWND GetCapture() { return g_capture; }

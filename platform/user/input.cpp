// Mouse and keyboard input: raw events become window messages when the loop reaches them,
// key state, the cursor, mouse tracking and carets.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/user/user_internal.h"

namespace user_detail {

std::string TakeKeyText(DWORD serial);
DWORD StoreKeyText(const std::string& text);

namespace {
// Events as injected, from any thread, so both ends take Lock() around it. They stay raw until
// NextInputMessage reaches them.
std::deque<TRawInput> g_raw;
// Window messages made from raw events and not fetched yet. One raw event may add none, one or
// several, such as a leave followed by a move.
std::deque<MSG> g_cooked;
// Per virtual key: 0x80 means held down, 0x01 is the toggle that flips with each new press. It
// follows the events resolved so far, not those still in g_raw.
BYTE g_keys[256] = {};
POINT g_cursor{0, 0};
HCURSOR g_cursorHandle = reinterpret_cast<HCURSOR>(uintptr_t(IDC_ARROW));
int g_cursorShow = 0;
// double clicks
UINT g_lastDownMsg = 0;
HWND g_lastDownHwnd = nullptr;
DWORD g_lastDownTime = 0;
POINT g_lastDownPt{0, 0};
// mouse tracking
HWND g_leaveTrack = nullptr;
// Whether the leave was asked for the frame or for the client area; passing from one to the other
// counts as leaving.
bool g_leaveNonClient = false;
HWND g_hoverTrack = nullptr;
DWORD g_hoverTime = 400;
// The NowMs time at which the hover is complete; 0 when none is pending.
uint64_t g_hoverDue = 0;
RECT g_hoverRect{0, 0, 0, 0};
// caret
HWND g_caretHwnd = nullptr;
POINT g_caretPos{0, 0};
SIZE g_caretSize{0, 0};
// Hide calls still to be balanced by ShowCaret; CreateCaret starts it at 1.
int g_caretHide = 0;

// ResolveMouse updates the buttons before calling this, so a left press carries MK_LBUTTON and its
// release does not.
WPARAM MouseKeyFlags() {
  WPARAM f = 0;
  if (g_keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (g_keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (g_keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (g_keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (g_keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// Appends to the queue without calling any window procedure. priv carries the number under which
// StoreKeyText keeps a key's text, 0 for none.
void Cook(HWND h, UINT msg, WPARAM wp, LPARAM lp, DWORD time, POINT pt, DWORD priv = 0) {
  MSG m;
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = time;
  m.pt = pt;
  m.lPrivate = priv;
  g_cooked.push_back(m);
}

// A window counts as disabled when it or any window up its parent chain is.
bool TopDisabled(TWnd* w) {
  for (TWnd* x = w; x; x = x->Parent)
    if (x->Style & WS_DISABLED) return true;
  return false;
}

void LeaveCheck(TWnd* target, bool nonClient, DWORD time, POINT pt) {
  if (!g_leaveTrack) return;
  HWND now = target ? target->Handle : nullptr;
  if (now == g_leaveTrack && nonClient == g_leaveNonClient) return;
  HWND h = g_leaveTrack;
  bool nc = g_leaveNonClient;
  // A leave is reported once per TrackMouseEvent request, so the request is cleared here; the
  // window must ask again. A window destroyed meanwhile gets nothing.
  g_leaveTrack = nullptr;
  if (FromHandle(h)) Cook(h, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, time, pt);
}

// Updates position and buttons, finds the target, lets a press activate it, sets the cursor, and
// then queues the message. The messages sent on the way run window procedures that may destroy the
// target, so its handle is looked up again after them.
void ResolveMouse(const TRawInput& e) {
  POINT pt = e.Pt;
  {
    // workers read the position when they post (GetCursorPos); the display thread alone writes it
    std::lock_guard<std::recursive_mutex> g(Lock());
    g_cursor = pt;
  }
  UINT base = WM_MOUSEMOVE;
  if (e.Kind == TRawInput::MouseButton) {
    UINT vk = e.Button == TInputButton::Left ? VK_LBUTTON : e.Button == TInputButton::Right ? VK_RBUTTON : VK_MBUTTON;
    // Recorded before any of the returns below, so the button state is right even when no window
    // gets the message.
    if (e.Down) g_keys[vk] |= 0x80;
    else g_keys[vk] &= ~0x80;
    switch (e.Button) {
      case TInputButton::Left: base = e.Down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
      case TInputButton::Right: base = e.Down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
      case TInputButton::Middle: base = e.Down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    }
  }
  if (e.Kind == TRawInput::Wheel) {
    // The wheel follows the keyboard focus, then the active window, and only without either the
    // window under the pointer. A disabled target drops it.
    HWND f = FocusWindow() ? FocusWindow() : ActiveWindow();
    TWnd* t = FromHandle(f);
    if (!t) t = WindowAtScreen(pt);
    if (!t || TopDisabled(t)) return;
    // Delta sits in the high word as a signed 16-bit value, -120 as 0xFF88; the position stays in
    // screen coordinates.
    Cook(t->Handle, WM_MOUSEWHEEL, MAKEWPARAM(WORD(MouseKeyFlags()), WORD(SHORT(e.Delta))),
         MAKELPARAM(WORD(pt.x), WORD(pt.y)), e.Time, pt);
    return;
  }
  TWnd* w = nullptr;
  int hit = HTCLIENT;
  // With capture there is no hit test: the capture window gets everything as client messages, even
  // with the pointer outside it.
  if (HWND cap = CaptureWindow()) {
    w = FromHandle(cap);
    if (!w) return;
  } else {
    // a window answering HTTRANSPARENT gives the point to whatever lies beneath it: a sibling
    // behind it, its parent, or another top-level window
    std::vector<TWnd*> through;
    w = WindowAtScreen(pt);
    while (w) {
      HWND h = w->Handle;
      hit = int(Send(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(pt.x), WORD(pt.y))));
      if (!(w = FromHandle(h))) return;
      if (hit != HTTRANSPARENT) break;
      through.push_back(w);
      w = WindowAtScreen(pt, through);
    }
    if (!w) {
      LeaveCheck(nullptr, false, e.Time, pt);
      return;
    }
  }
  HWND h = w->Handle;
  // A disabled window gets no mouse message. It beeps on a press, and HTERROR in WM_SETCURSOR lets
  // its procedure react to the click.
  if (TopDisabled(w)) {
    if (e.Kind == TRawInput::MouseButton && e.Down) MessageBeep(0);
    Send(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(WORD(SHORT(HTERROR)), WORD(base)));
    return;
  }
  TWnd* top = TopLevelOf(w);
  // Only a press on an inactive top-level window asks for activation. Menus are left out, so
  // clicking in one does not take activation from the window that opened it.
  if (e.Kind == TRawInput::MouseButton && e.Down && ActiveWindow() != top->Handle &&
      !(top->ExStyle & WS_EX_NOACTIVATE) && top->Class->Atom != MENU_CLASS_ATOM) {
    LRESULT r = Send(h, WM_MOUSEACTIVATE, WPARAM(top->Handle), MAKELPARAM(WORD(hit), WORD(base)));
    if (!FromHandle(h)) return;
    if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) SetActiveInternal(top, true);
    // The two ANDEAT answers swallow the click; MA_ACTIVATEANDEAT has activated the window by
    // then.
    if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
    if (!FromHandle(h)) return;
  }
  if (!CaptureWindow()) {
    Send(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(WORD(SHORT(hit)), WORD(base)));
    if (!(w = FromHandle(h))) return;
  }
  bool client = hit == HTCLIENT || CaptureWindow() == h;
  LeaveCheck(w, !client, e.Time, pt);
  // Frame messages run parallel to the client ones: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1,
  // WM_NCLBUTTONDOWN.
  UINT msg = client ? base : base - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  if (e.Kind == TRawInput::MouseButton && e.Down) {
    // The frame accepts double clicks for any class; the client area needs CS_DBLCLKS.
    bool dblAllowed = !client || (w->Class->Style & CS_DBLCLKS);
    int dx = abs(pt.x - g_lastDownPt.x), dy = abs(pt.y - g_lastDownPt.y);
    // The second press must match in message and window, come within 500 ms and lie within half
    // the metric on each axis. The unsigned time difference stays right when the tick count wraps.
    if (dblAllowed && g_lastDownMsg == msg && g_lastDownHwnd == h && e.Time - g_lastDownTime <= 500 &&
        dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
      msg += 2;  // ...DOWN -> ...DBLCLK
      // Forgetting the press makes a third quick click an ordinary press instead of another double
      // click.
      g_lastDownMsg = 0;
    } else {
      g_lastDownMsg = msg;
      g_lastDownHwnd = h;
      g_lastDownTime = e.Time;
      g_lastDownPt = pt;
    }
  }
  if (g_hoverTrack == h) {
    // Small jitter does not restart the hover. The box is 5 pixels wide with exclusive far edges:
    // around x = 100 it covers 98 to 102.
    if (pt.x < g_hoverRect.left || pt.x >= g_hoverRect.right || pt.y < g_hoverRect.top || pt.y >= g_hoverRect.bottom) {
      g_hoverRect = RECT{pt.x - 2, pt.y - 2, pt.x + 3, pt.y + 3};
      g_hoverDue = NowMs() + g_hoverTime;
    }
  }
  if (client) {
    // Client messages carry client coordinates, which under capture may be negative: 5 pixels left
    // of the origin is sent as 0xFFFB.
    POINT o = ClientOriginOnScreen(w);
    Cook(h, msg, MouseKeyFlags(), MAKELPARAM(WORD(pt.x - o.x), WORD(pt.y - o.y)), e.Time, pt);
  } else {
    Cook(h, msg, WPARAM(hit), MAKELPARAM(WORD(pt.x), WORD(pt.y)), e.Time, pt);
  }
  // mouse moves pile up: keep only the latest for the same window
  if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) {
    // The new move is last, so the entry before it is dropped when it is the same kind of move for
    // the same window. Only neighbours merge: a click between two moves keeps its place.
    if (g_cooked.size() >= 2) {
      MSG& prev = g_cooked[g_cooked.size() - 2];
      if (prev.message == msg && prev.hwnd == h) g_cooked.erase(g_cooked.end() - 2);
    }
  }
}

void ResolveKey(const TRawInput& e) {
  UINT vk = e.Vk & 0xFF;
  // Read before the state changes; a press of a key already down is auto-repeat and is marked so
  // in lParam.
  bool wasDown = (g_keys[vk] & 0x80) != 0;
  auto setKey = [](UINT k, bool down) {
    if (down) {
      // The toggle flips only on the change from up to down, so holding Caps Lock does not make it
      // flicker.
      if (!(g_keys[k] & 0x80)) g_keys[k] ^= 0x01;
      g_keys[k] |= 0x80;
    } else {
      g_keys[k] &= ~0x80;
    }
  };
  setKey(vk, e.Down);
  // A sided key updates its own entry and the side-less one, and the message carries the side-less
  // code. Control and Alt below work the same way.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) setKey(VK_SHIFT, e.Down), vk = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) setKey(VK_CONTROL, e.Down), vk = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) setKey(VK_MENU, e.Down), vk = VK_MENU;
  HWND target = FocusWindow();
  bool sys = false;
  // Without a focus window the active window gets the key as a system key.
  if (!target) {
    target = ActiveWindow();
    sys = true;
  }
  bool alt = (g_keys[VK_MENU] & 0x80) != 0;
  // Alt makes a system key, but Ctrl+Alt does not, as AltGr text arrives that way. Alt's own
  // release needs its own test because its down bit is already cleared here.
  if ((alt && !(g_keys[VK_CONTROL] & 0x80)) || vk == VK_F10 || (vk == VK_MENU && !e.Down)) sys = true;
  TWnd* w = FromHandle(target);
  // The key state above has been updated even when no enabled window takes the message.
  if (!w || TopDisabled(w)) return;
  // Bits 0 to 15 hold the repeat count 1, bit 29 Alt held, bit 30 the key was down before, bit 31
  // a release. A release without Alt is therefore 0xC0000001.
  LPARAM lp = 1;
  if (alt) lp |= LPARAM(1) << 29;
  if (e.Down ? wasDown : true) lp |= LPARAM(1) << 30;
  if (!e.Down) lp |= LPARAM(1u << 31);
  UINT msg = e.Down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  DWORD priv = (e.Down && !e.Text.empty()) ? StoreKeyText(e.Text) : 0;
  Cook(target, msg, WPARAM(vk), lp, e.Time, g_cursor, priv);
}
// The desktop's word on what is held: a key or button the program still believes down whose
// release went to another client comes up, and one held while the program had no input goes down.
// A left or right key stands for its side-less one; one without a side known becomes the left.
void ResolveHeld(const TRawInput& e) {
  struct TPair {
    UINT Bit, Vk, Left, Right;
  } pairs[] = {{HeldShift, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
               {HeldControl, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
               {HeldAlt, VK_MENU, VK_LMENU, VK_RMENU},
               {HeldLeft, VK_LBUTTON, 0, 0},
               {HeldRight, VK_RBUTTON, 0, 0},
               {HeldMiddle, VK_MBUTTON, 0, 0}};
  for (const TPair& p : pairs) {
    bool held = (e.Vk & p.Bit) != 0;
    // Entries that already agree are left alone, so a side known from a real key press survives
    // the report.
    if (held == ((g_keys[p.Vk] & 0x80) != 0)) continue;
    if (p.Vk == VK_MENU) ForgetAltAlone();
    if (held) {
      // Only the down bit is set, not the toggle, because this is no new key press.
      g_keys[p.Vk] |= 0x80;
      // Mouse buttons have 0 for Left and skip the side keys.
      if (p.Left && !(g_keys[p.Left] & 0x80) && !(g_keys[p.Right] & 0x80)) g_keys[p.Left] |= 0x80;
    } else {
      g_keys[p.Vk] &= ~0x80;
      if (p.Left) g_keys[p.Left] &= ~0x80, g_keys[p.Right] &= ~0x80;
    }
  }
}
}  // namespace

// Changes the down bit alone: no toggle, no message.
void SetKeyDown(UINT vk, bool down) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (down) g_keys[vk & 0xFF] |= 0x80;
  else g_keys[vk & 0xFF] &= ~0x80;
}

// Delivers input strictly in order. Just the front message is considered, and if it belongs to
// another thread or fails the filter the call returns false instead of looking past it. The next
// raw event is resolved only when no cooked message is left, so a capture or focus change made
// while handling one message steers the next.
bool NextInputMessage(TThreadQueue* q, HWND filter, UINT mn, UINT mx, bool remove, MSG* out) {
  for (;;) {
    if (!g_cooked.empty()) {
      MSG& m = g_cooked.front();
      TWnd* w = FromHandle(m.hwnd);
      if (!w) {
        // The window was destroyed after its message was queued; the message is dropped, or it
        // would block the queue.
        g_cooked.pop_front();
        continue;
      }
      if (w->ThreadId != q->ThreadId) return false;
      bool hwndOk = !filter || m.hwnd == filter || IsChild(filter, m.hwnd);
      if (!hwndOk || !IsMatch(m.message, mn, mx)) return false;
      *out = m;
      if (remove) g_cooked.pop_front();
      return true;
    }
    TRawInput e;
    {
      // The lock covers just the removal: resolving sends messages, and window procedures should
      // not run with it held.
      std::lock_guard<std::recursive_mutex> g(Lock());
      if (g_raw.empty()) break;
      e = g_raw.front();
      g_raw.pop_front();
    }
    if (e.Kind == TRawInput::Key) ResolveKey(e);
    else if (e.Kind == TRawInput::Held) ResolveHeld(e);
    else ResolveMouse(e);
  }
  // Reached only when no raw input is left, so a waiting move can still restart the hover first.
  if (g_hoverTrack && g_hoverDue && NowMs() >= g_hoverDue) {
    HWND h = g_hoverTrack;
    // Cleared before the message is queued: a hover fires once per request, and the nested call
    // below, which applies the caller's filter, cannot come back here.
    g_hoverTrack = nullptr;
    g_hoverDue = 0;
    if (TWnd* w = FromHandle(h)) {
      POINT o = ClientOriginOnScreen(w);
      Cook(h, WM_MOUSEHOVER, MouseKeyFlags(), MAKELPARAM(WORD(g_cursor.x - o.x), WORD(g_cursor.y - o.y)), TickMs(),
           g_cursor);
      return NextInputMessage(q, filter, mn, mx, remove, out);
    }
  }
  return false;
}

}  // namespace user_detail

using namespace user_detail;

namespace {
void PushRaw(const TRawInput& e) {
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    g_raw.push_back(e);
  }
  // One wake for the thread of the first top-level window, then one for the calling thread, both
  // after the lock is released.
  for (TWnd* t : TopLevels()) {
    Wake(QueueOf(t->ThreadId, false));
    break;
  }
  Wake(MyQueue());
}
}  // namespace

void InjectMouseMove(POINT screen) {
  TRawInput e{TRawInput::MouseMove, screen, TInputButton::Left, false, 0, 0, {}, 0};
  // Stamped on arrival, not when resolved, so a slow message loop does not stretch the
  // double-click interval.
  e.Time = TickMs();
  PushRaw(e);
}
void InjectMouseButton(POINT screen, TInputButton button, bool down) {
  TRawInput e{TRawInput::MouseButton, screen, TInputButton::Left, false, 0, 0, {}, 0};
  e.Button = button;
  e.Down = down;
  e.Time = TickMs();
  PushRaw(e);
}
void InjectMouseWheel(POINT screen, int delta) {
  TRawInput e{TRawInput::Wheel, screen, TInputButton::Left, false, 0, 0, {}, 0};
  e.Delta = delta;
  e.Time = TickMs();
  PushRaw(e);
}
void InjectKey(UINT vk, bool down, const std::string& text) {
  TRawInput e{TRawInput::Key, POINT{0, 0}, TInputButton::Left, false, 0, 0, {}, 0};
  e.Vk = vk;
  e.Down = down;
  e.Text = text;
  e.Time = TickMs();
  PushRaw(e);
}
void InjectHeldKeys(UINT held) {
  TRawInput e{TRawInput::Held, POINT{0, 0}, TInputButton::Left, false, 0, 0, {}, 0};
  // The THeld bits travel in the Vk field; ResolveHeld reads them from there.
  e.Vk = held;
  e.Time = TickMs();
  PushRaw(e);
}

void InjectDesktopPlacement(HWND top, const RECT& r) {
  TWnd* w = FromHandle(top);
  if (!w || w->Parent) return;
  // A report of the place the window already has ends here, so a move the program made itself is
  // not answered with another one.
  if (EqualRect(&w->Rect, &r)) return;
  SetWindowPos(top, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
void InjectCloseRequest(HWND top) {
  // Posted as the system command, so the window closes through its own handling and may refuse.
  if (FromHandle(top)) PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}
void InjectDesktopState(HWND top, bool iconic, bool maximized) {
  // the frame (a skin's provider included) sees the desktop's request as its own title button's
  auto command = [top](UINT sc, DWORD wantSet, DWORD wantClear) {
    // Sent, not posted, so the style can be checked right after. The window may be gone by then,
    // which counts as a refusal.
    Send(top, WM_SYSCOMMAND, sc, 0);
    TWnd* w = FromHandle(top);
    return w && (w->Style & wantSet) == wantSet && !(w->Style & wantClear);
  };
  TWnd* w = FromHandle(top);
  if (!w || w->Parent) return;
  // Minimised takes precedence: Maximized is not looked at until the window comes back.
  if (iconic) {
    if (!(w->Style & WS_MINIMIZE)) command(SC_MINIMIZE, WS_MINIMIZE, 0);
    return;
  }
  // A minimised window is restored first. If it comes back maximised and the desktop wants it
  // normal, the last line sends a second SC_RESTORE.
  if ((w->Style & WS_MINIMIZE) && !command(SC_RESTORE, 0, WS_MINIMIZE)) return;
  // back from the task bar a window comes as it was; the desktop may want it otherwise
  w = FromHandle(top);
  if (maximized && !(w->Style & WS_MAXIMIZE)) command(SC_MAXIMIZE, WS_MAXIMIZE, 0);
  else if (!maximized && (w->Style & WS_MAXIMIZE)) command(SC_RESTORE, 0, WS_MAXIMIZE);
}
void InjectActivation(HWND top, bool active) {
  TWnd* w = FromHandle(top);
  if (!w) return;
  if (!active) {
    // A deactivation that arrives after another window became active is ignored, so it cannot take
    // activation from that one.
    if (ActiveWindow() == top) SetActiveInternal(nullptr, false);
    return;
  }
  if (!(w->Style & WS_DISABLED)) {
    if (ActiveWindow() != top) SetActiveInternal(w, false);
    return;
  }
  // The desktop activated a window a modal one blocks (a window manager gives the keyboard to the
  // window clicked): the modal window comes forward and takes the keyboard instead. It is enabled,
  // so its own activation ends here.
  TWnd* modal = BlockingWindow(w);
  if (!modal) return;
  // When the modal window is active already, the program has nothing to change, but the desktop
  // has given the keyboard to the blocked window; the backend is told so it can bring the modal
  // one forward.
  if (ActiveWindow() != modal->Handle) SetActiveInternal(modal, false);
  else if (GetDisplayBackend()) GetDisplayBackend()->WindowActivated(modal->Handle);
}

namespace user_detail {
std::atomic<bool> g_desktopGone{false};
}  // namespace user_detail

bool DesktopGone() { return g_desktopGone; }

namespace {
// The windows the desktop asked to close when it went. One that refused (a job it runs goes on
// to its end first) is asked again, every kAskAgainMs, until it is gone or hidden.
std::vector<HWND> g_askedToClose;
constexpr UINT kAskAgainMs = 200;

void AskAgainToClose(HWND, UINT, UINT_PTR Id, DWORD) {
  // With the flag down the list is emptied, and the timer then ends below.
  if (!g_desktopGone) g_askedToClose.clear();
  // Hidden counts as closed, since a window may answer a close request by hiding.
  std::erase_if(g_askedToClose, [](HWND h) { return !IsWindow(h) || !IsWindowVisible(h); });
  for (HWND h : g_askedToClose) PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The timer has no window, so it is ended by its id.
  if (g_askedToClose.empty()) KillTimer(nullptr, Id);
}
}  // namespace

void InjectDesktopGone() {
  // Set first, so that procedures run by the calls below already see DesktopGone.
  g_desktopGone = true;
  // loops that wait for the mouse or the keyboard (a menu, a drag, a move) would wait for ever
  EndMenu();
  if (HWND held = GetCapture()) Send(held, WM_CANCELMODE, 0, 0);
  g_askedToClose.clear();
  // WS_CAPTION consists of two style bits, so both are compared; a window with just a border does
  // not count. Owned windows are not asked themselves.
  for (TWnd* t : TopLevels())
    if (!t->Dead && !t->Owner && (t->Style & WS_VISIBLE) && (t->Style & WS_CAPTION) == WS_CAPTION) {
      PostMessageA(t->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      g_askedToClose.push_back(t->Handle);
    }
  // With no window to close, nothing would end the loop, so the quit is posted at once. Otherwise
  // the timer repeats the request while any window refuses.
  if (g_askedToClose.empty()) PostQuitMessage(0);
  else SetTimer(nullptr, 0, kAskAgainMs, &AskAgainToClose);
}

HWND InjectComeForward() {
  // the front window that takes input: a modal window runs above the windows it disabled
  TWnd* target = nullptr;
  // The first match in TopLevels order wins. A minimised window still has WS_VISIBLE and
  // qualifies.
  for (TWnd* t : TopLevels())
    if (!t->Dead && (t->Style & WS_VISIBLE) && !(t->Style & WS_DISABLED) && (t->Style & WS_CAPTION) == WS_CAPTION) {
      target = t;
      break;
    }
  if (!target) return nullptr;
  HWND h = target->Handle;
  if (target->Style & WS_MINIMIZE) Send(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  // Restoring ran the window's own code, which may have destroyed it.
  TWnd* w = FromHandle(h);
  if (!w) return nullptr;
  if (ActiveWindow() == h) {
    // No activation change is due inside the program, so the backend is told directly to bring the
    // window forward.
    if (GetDisplayBackend()) GetDisplayBackend()->WindowActivated(h);
  } else {
    SetActiveInternal(w, false);
  }
  return h;
}

// The result is negative while the key is down, and bit 0 is the toggle. It reflects the input
// resolved so far, as does GetAsyncKeyState, which leaves the toggle out.
SHORT GetKeyState(int vk) {
  BYTE k = g_keys[vk & 0xFF];
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}
SHORT GetAsyncKeyState(int vk) { return (g_keys[vk & 0xFF] & 0x80) ? SHORT(0x8000) : 0; }

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  std::lock_guard<std::recursive_mutex> g(Lock());
  *p = g_cursor;
  return TRUE;
}
// Moves the recorded position only: no mouse message is queued and the backend is not told.
BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  g_cursor = POINT{x, y};
  return TRUE;
}

HCURSOR SetCursor(HCURSOR c) {
  HCURSOR old = g_cursorHandle;
  g_cursorHandle = c;
  // The backend hears of a cursor only when it changes, for the top-level window under the
  // pointer.
  if (GetDisplayBackend() && c != old) {
    TWnd* w = WindowAtScreen(g_cursor);
    if (w) GetDisplayBackend()->SetCursorShape(TopLevelOf(w)->Handle, reinterpret_cast<uintptr_t>(c));
  }
  return old;
}
HCURSOR GetCursor() { return g_cursorHandle; }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (!IS_INTRESOURCE(name)) return nullptr;
  switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO: case IDC_HAND:
    case IDC_APPSTARTING: case IDC_HELP:
      // A stock cursor's handle is its id, so it needs no destruction. Names given as strings and
      // other ids return null.
      return reinterpret_cast<HCURSOR>(id);
  }
  return nullptr;
}
HICON ApplicationIconHandle();  // icons.cpp

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) == IDI_APPLICATION) return ApplicationIconHandle();
  return nullptr;
}
// Returns the new count; from the start value 0 the first hide gives -1.
int ShowCursor(BOOL show) { return show ? ++g_cursorShow : --g_cursorShow; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* t) {
  if (!t) return FALSE;
  if (t->dwFlags & TME_QUERY) {
    // The request flags are replaced by the answer. When both kinds are tracked, hwndTrack ends up
    // as the hover window.
    t->dwFlags = 0;
    if (g_leaveTrack) {
      t->dwFlags |= TME_LEAVE;
      t->hwndTrack = g_leaveTrack;
    }
    if (g_hoverTrack) {
      t->dwFlags |= TME_HOVER;
      t->hwndTrack = g_hoverTrack;
      t->dwHoverTime = g_hoverTime;
    }
    return TRUE;
  }
  if (t->dwFlags & TME_CANCEL) {
    // Cancelling takes effect only for the window that holds the request, so one window cannot end
    // another's tracking.
    if ((t->dwFlags & TME_LEAVE) && g_leaveTrack == t->hwndTrack) g_leaveTrack = nullptr;
    if ((t->dwFlags & TME_HOVER) && g_hoverTrack == t->hwndTrack) g_hoverTrack = nullptr;
    return TRUE;
  }
  TWnd* w = FromHandle(t->hwndTrack);
  if (!w) return FALSE;
  TWnd* under = WindowAtScreen(g_cursor);
  if (t->dwFlags & TME_LEAVE) {
    if (under != w) {
      // already outside: the leave comes at once
      PostMessageA(t->hwndTrack, (t->dwFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    } else {
      // A new request replaces the previous one, since there is a single slot for the whole
      // program; hover below has one too.
      g_leaveTrack = t->hwndTrack;
      g_leaveNonClient = (t->dwFlags & TME_NONCLIENT) != 0;
    }
  }
  if (t->dwFlags & TME_HOVER) {
    g_hoverTrack = t->hwndTrack;
    g_hoverTime = t->dwHoverTime == HOVER_DEFAULT ? 400 : t->dwHoverTime;
    g_hoverDue = NowMs() + g_hoverTime;
    // The same 5 by 5 box that ResolveMouse uses, centred on the pointer at the time of the
    // request.
    g_hoverRect = RECT{g_cursor.x - 2, g_cursor.y - 2, g_cursor.x + 3, g_cursor.y + 3};
  }
  return TRUE;
}

BOOL DragDetect(HWND hwnd, POINT pt) {
  // follows the mouse until release or until it leaves the drag rectangle
  int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  // Converted because the message position m.pt is in screen coordinates.
  ClientToScreen(hwnd, &pt);
  for (;;) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      // With no mouse message waiting the button may still have come up, as a held-keys report
      // clears it without a message. Without this test the loop would wait for a release that
      // never comes.
      if (GetKeyState(VK_LBUTTON) >= 0) return FALSE;
      WaitMessage();
      continue;
    }
    if (m.message == WM_LBUTTONUP) return FALSE;
    // The distance must exceed the metric: with 4, a move of 4 pixels is still a click and 5
    // starts the drag.
    if (m.message == WM_MOUSEMOVE && (abs(m.pt.x - pt.x) > cx || abs(m.pt.y - pt.y) > cy)) return TRUE;
  }
}

BOOL CreateCaret(HWND hwnd, HBITMAP, int w, int h) {
  if (!FromHandle(hwnd)) return FALSE;
  g_caretHwnd = hwnd;
  // Zero sizes get defaults: 1 pixel wide, one border thickness high.
  g_caretSize = SIZE{w ? w : 1, h ? h : GetSystemMetrics(SM_CYBORDER)};
  // A new caret is hidden until the first ShowCaret brings the count to 0.
  g_caretHide = 1;
  return TRUE;
}
BOOL DestroyCaret() {
  // Position, size and hide count stay behind; SetCaretPos, ShowCaret and HideCaret fail until a
  // new caret is created.
  g_caretHwnd = nullptr;
  return TRUE;
}
BOOL SetCaretPos(int x, int y) {
  if (!g_caretHwnd) return FALSE;
  g_caretPos = POINT{x, y};
  return TRUE;
}
BOOL GetCaretPos(POINT* p) {
  if (!p) return FALSE;
  *p = g_caretPos;
  return TRUE;
}
BOOL ShowCaret(HWND hwnd) {
  // A null window means whichever window has the caret; any other must be its owner.
  if (!g_caretHwnd || (hwnd && hwnd != g_caretHwnd)) return FALSE;
  // The count stops at 0, so surplus shows are not saved up. After creation and one HideCaret it
  // is 2, and two ShowCaret calls are needed.
  if (g_caretHide > 0) --g_caretHide;
  return TRUE;
}
BOOL HideCaret(HWND hwnd) {
  if (!g_caretHwnd || (hwnd && hwnd != g_caretHwnd)) return FALSE;
  ++g_caretHide;
  return TRUE;
}

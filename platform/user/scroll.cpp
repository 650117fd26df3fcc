// Standard scroll bars of windows with WS_HSCROLL/WS_VSCROLL: state, drawing and tracking.
#include <algorithm>

#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
struct TBarGeometry {
  RECT Bar{0, 0, 0, 0};  // window coordinates
  RECT Arrow1{0, 0, 0, 0}, Arrow2{0, 0, 0, 0}, Thumb{0, 0, 0, 0};
  // Lengths and offsets run along the bar's axis. TrackStart is measured from the start of the
  // bar, and a ThumbLen of 0 means there is no thumb, which callers treat as a bar that cannot
  // scroll.
  int TrackStart = 0, TrackLen = 0, ThumbLen = 0;
  bool Vertical = true;
};

// Recomputes the layout from the frame metrics and scroll state on each call, so drawing and hit
// testing agree. A bar that takes no space in the frame comes back with an empty Bar.
TBarGeometry GeometryOf(TWnd* w, int bar) {
  TBarGeometry g;
  TFrameMetrics m = FrameOf(w);
  int W = w->Rect.right - w->Rect.left, H = w->Rect.bottom - w->Rect.top;
  RECT inner{m.Border + m.Edge, m.Border + m.Caption + m.MenuBar + m.Edge, W - m.Border - m.Edge, H - m.Border - m.Edge};
  g.Vertical = bar == SB_VERT;
  if (g.Vertical) {
    if (!m.VScroll) return g;
    // Stops short of the horizontal bar, and that bar stops short of this one, so the corner
    // square belongs to neither.
    g.Bar = RECT{inner.right - m.VScroll, inner.top, inner.right, inner.bottom - m.HScroll};
  } else {
    if (!m.HScroll) return g;
    g.Bar = RECT{inner.left, inner.bottom - m.HScroll, inner.right - m.VScroll, inner.bottom};
  }
  int len = g.Vertical ? g.Bar.bottom - g.Bar.top : g.Bar.right - g.Bar.left;
  int thick = g.Vertical ? g.Bar.right - g.Bar.left : g.Bar.bottom - g.Bar.top;
  // On a very short bar the two arrows share the length: with len 20 and thick 16 each gets 10,
  // and no track remains.
  int arrow = std::min(thick, len / 2);
  if (g.Vertical) {
    g.Arrow1 = RECT{g.Bar.left, g.Bar.top, g.Bar.right, g.Bar.top + arrow};
    g.Arrow2 = RECT{g.Bar.left, g.Bar.bottom - arrow, g.Bar.right, g.Bar.bottom};
  } else {
    g.Arrow1 = RECT{g.Bar.left, g.Bar.top, g.Bar.left + arrow, g.Bar.bottom};
    g.Arrow2 = RECT{g.Bar.right - arrow, g.Bar.top, g.Bar.right, g.Bar.bottom};
  }
  g.TrackStart = arrow;
  g.TrackLen = std::max(0, len - 2 * arrow);
  const TScrollState& s = w->Scroll[bar];
  int range = s.Max - s.Min + 1;
  if (range <= 0 || s.Disabled || g.TrackLen < 8) return g;
  // The thumb takes the page's share of the track. A 200-pixel bar 16 thick has a track of 168, so
  // range 0 to 99 with page 10 gives 168 * 10 / 100 = 16. Without a page size the thumb is as long
  // as the bar is thick.
  int thumb = s.Page ? int(int64_t(g.TrackLen) * int64_t(s.Page) / range) : thick;
  thumb = std::clamp(thumb, 8, g.TrackLen);
  g.ThumbLen = thumb;
  int maxPos = s.Max - std::max<int>(int(s.Page) - 1, 0);
  int span = maxPos - s.Min;
  // Maps Pos onto the free part of the track, in 64 bits so the product cannot overflow. In the
  // same example maxPos is 90, so Pos 45 gives 152 * 45 / 90 = 76.
  int off = span > 0 ? int(int64_t(g.TrackLen - thumb) * (s.Pos - s.Min) / span) : 0;
  off = std::clamp(off, 0, g.TrackLen - thumb);
  int a = g.TrackStart + off;
  if (g.Vertical) g.Thumb = RECT{g.Bar.left, g.Bar.top + a, g.Bar.right, g.Bar.top + a + thumb};
  else g.Thumb = RECT{g.Bar.left + a, g.Bar.top, g.Bar.left + a + thumb, g.Bar.bottom};
  return g;
}

// The last position still shows a full page: range 0 to 99 with page 10 ends at 90. The floor at
// Min keeps the bounds valid for the clamp in SetScrollInfo.
int MaxPos(const TScrollState& s) { return std::max(s.Min, s.Max - std::max<int>(int(s.Page) - 1, 0)); }

// The bars are part of the frame: whoever paints WM_NCPAINT paints them.
void RedrawBars(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  if (w && (w->Style & (WS_VSCROLL | WS_HSCROLL))) RedrawFrameNow(w);
}

void SetBarVisible(HWND hwnd, int bar, bool show) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return;
  DWORD bits = 0;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  DWORD ns = show ? (w->Style | bits) : (w->Style & ~bits);
  // Avoids a needless frame change, since SetScrollInfo comes here on range and page updates even
  // when visibility stays the same.
  if (ns == w->Style) return;
  w->Style = ns;
  // A bar takes room from the client area, so the frame has to be recalculated, not just
  // repainted.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
}  // namespace

void DrawScrollBars(TWnd* w, HDC dc) {
  for (int bar : {SB_VERT, SB_HORZ}) {
    TBarGeometry g = GeometryOf(w, bar);
    if (IsRectEmpty(&g.Bar)) continue;
    HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
    FillRect(dc, &g.Bar, track);
    bool disabled = w->Scroll[bar].Disabled || g.ThumbLen == 0;
    RECT a1 = g.Arrow1, a2 = g.Arrow2;
    UINT st = (disabled ? DFCS_INACTIVE : 0) | (w->FlatScrollBars ? DFCS_FLAT : 0);
    DrawFrameControl(dc, &a1, DFC_SCROLL, (g.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | st);
    DrawFrameControl(dc, &a2, DFC_SCROLL, (g.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | st);
    if (!disabled && !IsRectEmpty(&g.Thumb)) {
      RECT t = g.Thumb;
      DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE | (w->FlatScrollBars ? BF_FLAT : 0));
    }
  }
  TFrameMetrics m = FrameOf(w);
  if (m.VScroll && m.HScroll) {
    TBarGeometry v = GeometryOf(w, SB_VERT), h = GeometryOf(w, SB_HORZ);
    // Fills the square where the bars would cross, taking its width from the vertical bar and its
    // height from the horizontal one.
    RECT corner{v.Bar.left, h.Bar.top, v.Bar.right, h.Bar.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// Runs its own message loop from the button press until release, loss of capture or quit. Handlers
// called from the loop may destroy the window, so it is looked up again by handle.
void TrackScrollBar(TWnd* w, int bar, POINT screen) {
  HWND hwnd = w->Handle;
  TBarGeometry g = GeometryOf(w, bar);
  RECT wr = WindowRectOnScreen(w);
  POINT p{screen.x - wr.left, screen.y - wr.top};
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  int code = -1;
  bool thumb = false;
  if (w->Scroll[bar].Disabled || g.ThumbLen == 0) return;
  if (PtInRect(&g.Arrow1, p)) code = SB_LINEUP;
  else if (PtInRect(&g.Arrow2, p)) code = SB_LINEDOWN;
  else if (PtInRect(&g.Thumb, p)) thumb = true;
  else {
    int c = g.Vertical ? p.y : p.x;
    int t = g.Vertical ? g.Thumb.top : g.Thumb.left;
    code = c < t ? SB_PAGEUP : SB_PAGEDOWN;
  }
  // An arrow or page click sends its one command here; the loop then only waits for the button to
  // come up.
  if (!thumb) Send(hwnd, msg, MAKEWPARAM(WORD(code), 0), 0);
  SetCapture(hwnd);
  int startCoord = g.Vertical ? screen.y : screen.x;
  // Thumb offset within the track at the press. Adding the mouse movement to it keeps the thumb
  // from jumping to the pointer.
  int startOff = g.Vertical ? g.Thumb.top - g.TrackStart - g.Bar.top : g.Thumb.left - g.TrackStart - g.Bar.left;
  int trackPos = w->Scroll[bar].Pos;
  w->Scroll[bar].TrackPos = trackPos;
  w->Scroll[bar].Tracking = thumb;
  for (;;) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // Posts the quit again so that the outer message loop sees it too.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (!(w = FromHandle(hwnd))) return;
    bool mouse = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                 (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK);
    if (!mouse) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      // A dispatched message may have moved the capture elsewhere, which ends the tracking. Mouse
      // messages are consumed here and never dispatched.
      if (GetCapture() != hwnd) break;
      continue;
    }
    if (thumb && (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)) {
      const TScrollState& s = w->Scroll[bar];
      int c = g.Vertical ? m.pt.y : m.pt.x;
      int off = std::clamp(startOff + (c - startCoord), 0, std::max(0, g.TrackLen - g.ThumbLen));
      int span = MaxPos(s) - s.Min;
      int room = g.TrackLen - g.ThumbLen;
      // Inverse of the mapping in GeometryOf, with room / 2 added to round to nearest. With span
      // 90 and room 152, offset 77 gives (6930 + 76) / 152 = 46, where plain division would give
      // 45.
      trackPos = room > 0 ? s.Min + int((int64_t(off) * span + room / 2) / room) : s.Min;
      w->Scroll[bar].TrackPos = trackPos;
      // The message carries only 16 bits of the position; a handler can read the full value
      // through GetScrollInfo with SIF_TRACKPOS.
      Send(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, WORD(trackPos)), 0);
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!FromHandle(hwnd)) return;
  if (thumb) Send(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, WORD(trackPos)), 0);
  if (TWnd* still = FromHandle(hwnd)) {
    // Cleared only after SB_THUMBPOSITION, so that handler can still read TrackPos, while the
    // SB_ENDSCROLL handler gets Pos instead.
    still->Scroll[bar].Tracking = false;
    Send(hwnd, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  }
}

}  // namespace user_detail

using namespace user_detail;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !si || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  TScrollState& s = w->Scroll[bar];
  if (si->fMask & SIF_RANGE) {
    s.Min = si->nMin;
    s.Max = std::max(si->nMin, si->nMax);
  }
  if (si->fMask & SIF_PAGE) s.Page = std::min<UINT>(si->nPage, UINT(std::max(0, s.Max - s.Min + 1)));
  if (si->fMask & SIF_POS) s.Pos = si->nPos;
  // Runs for every mask, because a new range or page can leave the old Pos out of bounds.
  s.Pos = std::clamp(s.Pos, s.Min, MaxPos(s));
  int pos = s.Pos;
  if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
    // There is something to scroll only if the page is smaller than the range: for 0 to 9, page 9
    // needs a bar and page 10 does not.
    bool needed = s.Max > s.Min && (s.Page == 0 || int(s.Page) <= s.Max - s.Min);
    if (si->fMask & SIF_DISABLENOSCROLL) {
      s.Disabled = !needed;
      if (!needed) SetBarVisible(hwnd, bar, true);
    } else {
      s.Disabled = false;
      // Without SIF_DISABLENOSCROLL a bar that is not needed is hidden instead of being shown
      // disabled.
      SetBarVisible(hwnd, bar, needed);
    }
  }
  if (redraw) RedrawBars(hwnd);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !si || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  const TScrollState& s = w->Scroll[bar];
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.Min;
    si->nMax = s.Max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.Page;
  if (si->fMask & SIF_POS) si->nPos = s.Pos;
  // Outside a thumb drag TrackPos may be left over from an earlier one, so Pos is reported.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.Tracking ? s.TrackPos : s.Pos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  TWnd* w = FromHandle(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int old = w->Scroll[bar].Pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  // SIF_POS alone clamps the position but leaves visibility and the disabled state as they are.
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}
int GetScrollPos(HWND hwnd, int bar) {
  TWnd* w = FromHandle(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return w->Scroll[bar].Pos;
}
// Follows the SetScrollInfo rules without SIF_DISABLENOSCROLL, so an empty range such as 0 to 0
// hides the bar.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  return FromHandle(hwnd) && SetScrollInfo(hwnd, bar, &si, redraw) >= 0;
}
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!FromHandle(hwnd)) return FALSE;
  SetBarVisible(hwnd, bar, show != 0);
  return TRUE;
}
namespace {
BOOL SetFlatBars(HWND hwnd, bool flat) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return FALSE;
  w->FlatScrollBars = flat;
  RedrawBars(hwnd);
  return TRUE;
}
}  // namespace
BOOL InitializeFlatSB(HWND hwnd) { return SetFlatBars(hwnd, true); }
BOOL UninitializeFlatSB(HWND hwnd) { return SetFlatBars(hwnd, false); }
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return FALSE;
  // Disabled lasts until SetScrollInfo next receives a range or page, which sets it afresh.
  for (int b : {SB_HORZ, SB_VERT})
    if (int(bar) == b || int(bar) == SB_BOTH) w->Scroll[b].Disabled = arrows == ESB_DISABLE_BOTH;
  RedrawBars(hwnd);
  return TRUE;
}

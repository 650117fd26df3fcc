// "msctls_trackbar32": a thumb on a channel between Min and Max, moved by the mouse and keys;
// every move tells the parent (WM_HSCROLL or WM_VSCROLL with a TB_ code).
#include <algorithm>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

struct TTrackState {
  // Pos stays between Min and the larger of Min and Max, because Move, TrackSetPos and
  // TrackSetRange clamp it. Line and Page are the steps for arrow keys and for page keys or clicks
  // beside the thumb.
  int Min = 0, Max = 100, Pos = 0, Line = 1, Page = 20, Freq = 1;
  bool Dragging = false, Focus = false;
};
TStateMap<TTrackState> g_trackbarState;

bool TrackVert(HWND h) { return StyleOf(h) & TBS_VERT; }

// A strip 4 pixels thick along the middle, 8 pixels short of both ends. A client area of 200 by 30
// gives 8, 13, 192, 17. The limit of 9 keeps the length at 1 or more in a tiny window.
RECT Channel(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  if (TrackVert(h)) return RECT{rc.right / 2 - 2, 8, rc.right / 2 + 2, std::max<LONG>(9, rc.bottom - 8)};
  return RECT{8, rc.bottom / 2 - 2, std::max<LONG>(9, rc.right - 8), rc.bottom / 2 + 2};
}

RECT Thumb(HWND h, TTrackState* s) {
  RECT c = Channel(h);
  // An empty range would otherwise divide by zero. The products are computed in 64 bits because
  // length times position can exceed an int.
  int span = std::max(1, s->Max - s->Min);
  if (TrackVert(h)) {
    int y = c.top + int(int64_t(c.bottom - c.top) * (s->Pos - s->Min) / span);
    return RECT{c.left - 8, y - 5, c.right + 8, y + 5};
  }
  // The thumb is centred on the position: in a channel from 8 to 192 with the range 0 to 100,
  // position 50 gives x = 100 and a thumb from 95 to 105.
  int x = c.left + int(int64_t(c.right - c.left) * (s->Pos - s->Min) / span);
  return RECT{x - 5, c.top - 8, x + 5, c.bottom + 8};
}

// The message has 16 bits for the position, so larger values arrive cut off; TBM_GETPOS returns
// the full number.
void Notify(HWND h, UINT code, int pos) {
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, TrackVert(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), LPARAM(h));
}

// The parent is told even if the position did not change, for example on a key press at the end of
// the range. The inner max keeps the upper limit from falling below the lower one, which
// std::clamp does not allow.
void Move(HWND h, TTrackState* s, int pos, UINT code) {
  pos = std::clamp(pos, s->Min, std::max(s->Min, s->Max));
  if (pos != s->Pos) {
    s->Pos = pos;
    InvalidateRect(h, nullptr, TRUE);
  }
  Notify(h, code, s->Pos);
}

int PosAt(HWND h, TTrackState* s, POINT p) {
  RECT c = Channel(h);
  int len = TrackVert(h) ? c.bottom - c.top : c.right - c.left;
  int at = TrackVert(h) ? p.y - c.top : p.x - c.left;
  // The reverse of Thumb, rounded to the nearest position by adding half the length. On a channel
  // of 184 pixels with the range 0 to 100, pixel 93 gives 9392 / 184 = 51. Points beyond the ends
  // count as the ends.
  return s->Min + int((int64_t(std::clamp(at, 0, len)) * (s->Max - s->Min) + len / 2) / std::max(1, len));
}

void Paint(HWND h, HDC dc, TTrackState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, br);
  RECT c = Channel(h);
  RECT e = c;
  DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  // A frequency of 0 must not reach the loop, which would then never advance, and an empty range
  // would divide by zero.
  if (!(StyleOf(h) & TBS_NOTICKS) && s->Freq > 0 && s->Max > s->Min) {
    HBRUSH tick = GetSysColorBrush(COLOR_BTNTEXT);
    int span = s->Max - s->Min;
    // Ticks start at Min, so Max gets one only if the frequency divides the range: 20 on 0 to 100
    // draws six, 30 draws four.
    for (int v = s->Min; v <= s->Max; v += s->Freq) {
      RECT t;
      if (TrackVert(h)) {
        int y = c.top + int(int64_t(c.bottom - c.top) * (v - s->Min) / span);
        t = RECT{c.right + 10, y, c.right + 14, y + 1};
      } else {
        int x = c.left + int(int64_t(c.right - c.left) * (v - s->Min) / span);
        t = RECT{x, c.bottom + 10, x + 1, c.bottom + 14};
      }
      FillRect(dc, &t, tick);
    }
  }
  // Drawn after the channel so that it lies on top.
  RECT th = Thumb(h, s);
  DrawFrameControl(dc, &th, DFC_BUTTON, DFCS_BUTTONPUSH | (s->Dragging ? DFCS_PUSHED : 0));
  if (s->Focus) {
    RECT f = rc;
    DrawFocusRect(dc, &f);
  }
}

// ---- the message handlers ----

void TrackFocus(HWND h, TTrackState* s, bool focused) {
  s->Focus = focused;
  InvalidateRect(h, nullptr, TRUE);
}

// On the thumb a drag starts; beside it the thumb moves a page towards the click.
void TrackLButtonDown(HWND h, TTrackState* s, LPARAM l) {
  // Without the focus the keys would go to another control after the click.
  if (GetFocus() != h) SetFocus(h);
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  RECT th = Thumb(h, s);
  if (PtInRect(&th, p)) {
    s->Dragging = true;
    SetCapture(h);
    InvalidateRect(h, nullptr, TRUE);
  } else {
    bool before = PosAt(h, s, p) < s->Pos;
    Move(h, s, s->Pos + (before ? -s->Page : s->Page), before ? TB_PAGEUP : TB_PAGEDOWN);
    // Ends the move for parents that wait for the final position.
    Notify(h, TB_ENDTRACK, s->Pos);
  }
}

void TrackMouseMove(HWND h, TTrackState* s, LPARAM l) {
  // The thumb's centre follows the pointer, also outside the window, because the mouse is
  // captured.
  if (s->Dragging && GetCapture() == h) Move(h, s, PosAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}), TB_THUMBTRACK);
}

void TrackLButtonUp(HWND h, TTrackState* s) {
  if (s->Dragging) {
    s->Dragging = false;
    ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    // Sent after the drag state is gone: first the final position, then the end of the tracking.
    Notify(h, TB_THUMBPOSITION, s->Pos);
    Notify(h, TB_ENDTRACK, s->Pos);
  }
}

void TrackKeyDown(HWND h, TTrackState* s, WPARAM w) {
  int p = s->Pos;
  UINT code;
  switch (w) {
    case VK_LEFT: case VK_UP: p -= s->Line; code = TB_LINEUP; break;
    case VK_RIGHT: case VK_DOWN: p += s->Line; code = TB_LINEDOWN; break;
    case VK_PRIOR: p -= s->Page; code = TB_PAGEUP; break;
    case VK_NEXT: p += s->Page; code = TB_PAGEDOWN; break;
    case VK_HOME: p = s->Min; code = TB_TOP; break;
    case VK_END: p = s->Max; code = TB_BOTTOM; break;
    // Other keys send no notification.
    default: return;
  }
  // Steps past the end are cut off in Move: position 95 plus a page of 20 stops at 100.
  Move(h, s, p, code);
  Notify(h, TB_ENDTRACK, s->Pos);
}

// A position set by the program is clamped like the others, but the parent is not notified.
void TrackSetPos(HWND h, TTrackState* s, WPARAM redraw, LPARAM l) {
  s->Pos = std::clamp(int(l), s->Min, std::max(s->Min, s->Max));
  if (redraw) InvalidateRect(h, nullptr, TRUE);
}

// A new range keeps the position inside it.
void TrackSetRange(HWND h, TTrackState* s, WPARAM redraw, int lo, int hi) {
  s->Min = lo;
  s->Max = hi;
  // Position 80 becomes 50 when the range shrinks to 0 to 50. If hi is below lo, the position is
  // lo.
  s->Pos = std::clamp(s->Pos, s->Min, std::max(s->Min, s->Max));
  if (redraw) InvalidateRect(h, nullptr, TRUE);
}

LRESULT TrackSetSize(int& field, LPARAM l) {
  int old = field;
  field = int(l);
  return old;
}

void TrackOut(LPARAM l, const RECT& r) {
  if (l) *reinterpret_cast<RECT*>(l) = r;
}

}  // namespace

LRESULT TrackProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TTrackState* s = g_trackbarState.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    // Lets the arrow keys reach the trackbar in a dialog, which would otherwise use them to change
    // the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: TrackFocus(h, s, true); return 0;
    case WM_KILLFOCUS: TrackFocus(h, s, false); return 0;
    case WM_LBUTTONDOWN: TrackLButtonDown(h, s, l); return 0;
    case WM_MOUSEMOVE: TrackMouseMove(h, s, l); return 0;
    case WM_LBUTTONUP: TrackLButtonUp(h, s); return 0;
    case WM_KEYDOWN: TrackKeyDown(h, s, w); return 0;
    case TBM_GETPOS: return s->Pos;
    case TBM_SETPOS: TrackSetPos(h, s, w, l); return 0;
    case TBM_GETRANGEMIN: return s->Min;
    case TBM_GETRANGEMAX: return s->Max;
    // Both limits come as signed 16-bit halves of l, so a low word of 0xFFF6 means -10. The two
    // messages below take a full int.
    case TBM_SETRANGE: TrackSetRange(h, s, w, SHORT(LOWORD(l)), SHORT(HIWORD(l))); return 0;
    case TBM_SETRANGEMIN: TrackSetRange(h, s, w, int(l), s->Max); return 0;
    case TBM_SETRANGEMAX: TrackSetRange(h, s, w, s->Min, int(l)); return 0;
    // 0 or a negative frequency turns the ticks off.
    case TBM_SETTICFREQ: s->Freq = std::max(0, int(w)); InvalidateRect(h, nullptr, TRUE); return 0;
    case TBM_SETPAGESIZE: return TrackSetSize(s->Page, l);
    case TBM_GETPAGESIZE: return s->Page;
    case TBM_SETLINESIZE: return TrackSetSize(s->Line, l);
    case TBM_GETLINESIZE: return s->Line;
    case TBM_GETTHUMBRECT: TrackOut(l, Thumb(h, s)); return 0;
    case TBM_GETCHANNELRECT: TrackOut(l, Channel(h)); return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

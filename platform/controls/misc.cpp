// The small classes: "SCROLLBAR" controls, "msctls_progress32" and "msctls_updown32".
// A PBS_MARQUEE progress bar shows no position: once PBM_SETMARQUEE starts it, a block runs
// along the bar on a window timer and enters again from the start when it has left.
#include <algorithm>
#include <string>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// ---- scroll bar control: arrows and a thumb; it tells its parent WM_HSCROLL/WM_VSCROLL ----
struct TScrollState {
  // Min and Max are both valid positions. Whatever changes the range, the page or Pos passes Pos
  // through ClampPos, so it stays where the page still fits.
  int Min = 0, Max = 100, Pos = 0;
  // 0 means no page: the thumb is then as long as the bar is thick, and Pos can reach Max itself.
  UINT Page = 0;
  int Dragging = 0;  // 0 none, 1 thumb
  // Distance from the thumb's leading edge to the mouse at the press, so the thumb does not jump
  // to the pointer when a drag starts.
  int DragOffset = 0;
  int Held = 0;  // the arrow or paging part held down (a TScrollPart), repeating on a timer
  bool Repeating = false;
};
enum TScrollPart { kNowhere, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };
constexpr UINT_PTR kScrollRepeat = 0x5342;
TStateMap<TScrollState> g_scroll;

bool ScrollVert(HWND h) { return StyleOf(h) & SBS_VERT; }

// Painting, hit testing and dragging all take their layout from here, so they must agree. A
// horizontal bar of 200 by 16 with range 0..100, no page and Pos 50 gives arrows of 16, a track of
// 168 and a thumb of 16 starting at 16 + 152 * 50 / 100 = 92.
void ScrollGeometry(HWND h, TScrollState* s, RECT* arrow1, RECT* arrow2, RECT* thumb, int* track, int* trackLen) {
  RECT rc;
  GetClientRect(h, &rc);
  bool v = ScrollVert(h);
  int len = v ? rc.bottom : rc.right, thick = v ? rc.right : rc.bottom;
  // Arrows are square, but on a bar too short for two squares each takes half the length, so they
  // never overlap.
  int a = std::min(thick, len / 2);
  *arrow1 = v ? RECT{0, 0, rc.right, a} : RECT{0, 0, a, rc.bottom};
  *arrow2 = v ? RECT{0, len - a, rc.right, len} : RECT{len - a, 0, len, rc.bottom};
  *track = a;
  *trackLen = std::max(0, len - 2 * a);
  // The ends are inclusive, hence + 1: a page of 10 in 0..99 is a tenth of the range, so on a
  // track of 168 the thumb is 16 long.
  int range = std::max(1, s->Max - s->Min + 1);
  int tl = s->Page ? std::max(8, int(int64_t(*trackLen) * int(s->Page) / range)) : std::min(thick, *trackLen);
  // The minimum of 8 pixels above can be more than a very short track holds.
  tl = std::min(tl, *trackLen);
  // Counts the steps up to the last reachable position, so the thumb touches the far arrow exactly
  // there: 0..99 with page 10 gives 90, and Pos 90 uses all the free track. The floor of 1 avoids
  // a division by zero when everything fits on one page.
  int span = std::max(1, s->Max - s->Min - int(s->Page ? s->Page - 1 : 0));
  int off = int(int64_t(*trackLen - tl) * (s->Pos - s->Min) / span);
  *thumb = v ? RECT{0, a + off, rc.right, a + off + tl} : RECT{a + off, 0, a + off + tl, rc.bottom};
}

// The arrows and the thumb are tested first; a point inside the bar that hits none of them must be
// on the track, and its side of the thumb decides the paging direction.
TScrollPart PartAt(HWND h, TScrollState* s, POINT p) {
  RECT a1, a2, th, rc;
  int track, trackLen;
  ScrollGeometry(h, s, &a1, &a2, &th, &track, &trackLen);
  GetClientRect(h, &rc);
  if (!PtInRect(&rc, p)) return kNowhere;
  if (PtInRect(&a1, p)) return kLineUp;
  if (PtInRect(&a2, p)) return kLineDown;
  if (PtInRect(&th, p)) return kThumb;
  return (ScrollVert(h) ? p.y < th.top : p.x < th.left) ? kPageUp : kPageDown;
}

// Only for the arrows and the paging parts: anything else would come out as SB_PAGEDOWN, so
// callers deal with kThumb and kNowhere before.
int CodeOf(int part) {
  return part == kLineUp ? SB_LINEUP : part == kLineDown ? SB_LINEDOWN : part == kPageUp ? SB_PAGEUP : SB_PAGEDOWN;
}

// The bar never moves itself on user input. It sends a request, and Pos changes only when a
// position, range or scroll info message comes back. The message has 16 bits for the position.
void ScrollNotify(HWND h, int code, int pos = 0) {
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, ScrollVert(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), LPARAM(h));
}

// With 0..100 and a page of 10 the last position is 91, where the page ends on 100. A page larger
// than the range would put the limit below Min, which std::clamp does not allow, so Min is then
// the only position.
int ClampPos(TScrollState* s, int p) {
  int maxPos = s->Max - int(s->Page ? s->Page - 1 : 0);
  return std::clamp(p, s->Min, std::max(s->Min, maxPos));
}

// RGB() leaves the top byte zero, so no colour built with it equals this value. Setting it again
// brings the highlight colour back.
constexpr COLORREF kBarDefault = 0xFF000000u;  // no colour set: the highlight colour

// ---- progress bar ----
struct TProgressState {
  int Min = 0, Max = 100, Pos = 0, Step = 10;
  COLORREF Bar = kBarDefault;
  bool Running = false;  // marquee started
  int Offset = 0;        // where the marquee block starts, in pixels from the bar's start
};
constexpr UINT_PTR kMarqueeTimer = 0x4D51;
constexpr UINT kMarqueeDefaultMs = 30;
bool IsMarquee(HWND h) { return StyleOf(h) & PBS_MARQUEE; }
// The length of the running block: a fifth of the bar, never less than a few pixels.
int MarqueeBlock(int len) { return std::max(6, len / 5); }
TStateMap<TProgressState> g_progress;

// ---- up-down ----
struct TUpDownState {
  // Min may be greater than Max: the range then runs backwards and the up arrow lowers Pos. Code
  // that clamps has to sort the two first.
  int Min = 0, Max = 100, Pos = 0;
  HWND Buddy = nullptr;
  // On a horizontal control 1 is the right arrow and -1 the left one.
  int Pressed = 0;  // 1 up, -1 down
  bool Repeating = false;
};
// Held down, an arrow steps again after a pause, then quickly while the mouse stays on it.
constexpr UINT_PTR kRepeatTimer = 0x5544;
constexpr UINT kRepeatFirstMs = 400, kRepeatNextMs = 60;
TStateMap<TUpDownState> g_updown;

// Does nothing unless there is a buddy and UDS_SETBUDDYINT is set. The number is written without
// thousands separators.
void SyncBuddy(HWND h, TUpDownState* s) {
  if (s->Buddy && (StyleOf(h) & UDS_SETBUDDYINT)) SetWindowTextA(s->Buddy, std::to_string(s->Pos).c_str());
}

// A number the user typed into the buddy is where the next step starts; text that is no
// number (thousands separated by spaces or commas is) leaves the position alone.
void ReadBuddy(HWND h, TUpDownState* s) {
  if (!s->Buddy || !(StyleOf(h) & UDS_SETBUDDYINT)) return;
  std::string t = WindowText(s->Buddy), digits;
  // Dropping the separators turns "1,234" into 1234.
  for (char c : t)
    if (c != ' ' && c != ',' && c != '.') digits += c;
  // Ten characters always fit a long long, so std::stoll below cannot overflow.
  if (digits.empty() || digits.size() > 10) return;
  size_t i = digits[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and would make std::stoll throw.
  if (i == digits.size()) return;
  // std::stoll stops quietly at the first bad character and would take "12a" as 12, so each
  // character is checked here.
  for (size_t k = i; k < digits.size(); ++k)
    if (digits[k] < '0' || digits[k] > '9') return;
  long long v = std::stoll(digits);
  // Clamped while still a long long: 9999999999 in a range of 0..100 becomes 100 rather than being
  // cut to an int first.
  s->Pos = int(std::clamp<long long>(v, std::min(s->Min, s->Max), std::max(s->Min, s->Max)));
}

void PaintScrollBar(HWND h, HDC dc, TScrollState* s) {
  RECT rc, a1, a2, th;
  int track, trackLen;
  GetClientRect(h, &rc);
  ScrollGeometry(h, s, &a1, &a2, &th, &track, &trackLen);
  // WM_ERASEBKGND is answered without drawing, so the whole client area has to be filled here.
  FillRect(dc, &rc, CtlColor(h, dc, WM_CTLCOLORSCROLLBAR));
  bool v = ScrollVert(h);
  DrawFrameControl(dc, &a1, DFC_SCROLL, v ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  DrawFrameControl(dc, &a2, DFC_SCROLL, v ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  // A disabled bar, or one with no room between its arrows, shows no thumb.
  if (IsWindowEnabled(h) && trackLen > 0) DrawFrameControl(dc, &th, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void PaintProgress(HWND h, HDC dc, TProgressState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = rc;
  DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  RECT in = rc;
  // Keeps the bar clear of the sunken edge. ProgressMarqueeTick takes off the same 2 pixels at
  // each end to get the same length.
  InflateRect(&in, -2, -2);
  bool vert = StyleOf(h) & PBS_VERTICAL;
  int len = vert ? in.bottom - in.top : in.right - in.left;
  // At least 1, so an empty range does not divide by zero.
  int range = std::max(1, s->Max - s->Min);
  int from = 0, to = int(int64_t(len) * (s->Pos - s->Min) / range);
  if (IsMarquee(h)) {  // the running block, or nothing while stopped
    // Offset marks the leading end of the block: at 0 the block is still wholly before the bar,
    // and it slides in as Offset grows. from can be negative, which fillSpan clips.
    from = s->Running ? s->Offset - MarqueeBlock(len) : 0;
    to = s->Running ? s->Offset : 0;
  }
  // System colour brushes belong to the system and must not be deleted; one made here must be, so
  // the same test is repeated at the end.
  HBRUSH bar = s->Bar == kBarDefault ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s->Bar);
  // [a, b) along the bar, clipped to it; vertical bars grow from the bottom
  auto fillSpan = [&](int a, int b) {
    a = std::max(a, 0);
    b = std::min(b, len);
    if (a >= b) return;
    RECT f = vert ? RECT{in.left, in.bottom - b, in.right, in.bottom - a} : RECT{in.left + a, in.top, in.left + b, in.bottom};
    FillRect(dc, &f, bar);
  };
  if (StyleOf(h) & PBS_SMOOTH) {
    fillSpan(from, to);
  } else {
    int thick = vert ? in.right - in.left : in.bottom - in.top;
    // Segments start at multiples of step, whatever from is. A thickness of 16 gives segments of
    // 10 and a step of 12; with from at -20 the loop starts at -24, because the double remainder
    // rounds down where % alone would round towards zero. The last segment is cut off at to.
    int seg = std::max(3, thick * 2 / 3), step = seg + 2;
    // segments keep their places on the bar; a moving marquee lights the ones it covers
    for (int o = from - ((from % step) + step) % step; o < to; o += step) fillSpan(std::max(o, from), std::min(o + seg, to));
  }
  if (s->Bar != kBarDefault) DeleteObject(bar);
}

void PaintUpDown(HWND h, HDC dc, TUpDownState* s) {
  bool horz = StyleOf(h) & UDS_HORZ;
  RECT rc;
  GetClientRect(h, &rc);
  RECT a = rc, b = rc;
  // The halves are split at the same point as in UpDownArrowAt, so the arrow drawn as pushed is
  // the one the mouse hits.
  if (horz) {
    a.right = b.left = rc.right / 2;
  } else {
    a.bottom = b.top = rc.bottom / 2;
  }
  DrawFrameControl(dc, &a, DFC_SCROLL, (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (s->Pressed == (horz ? -1 : 1) ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &b, DFC_SCROLL, (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | (s->Pressed == (horz ? 1 : -1) ? DFCS_PUSHED : 0));
}

// The scroll bar's message handlers.

LRESULT OnScrollLButtonDown(HWND h, TScrollState* s, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  TScrollPart part = PartAt(h, s, p);
  if (part == kNowhere) return 0;
  if (part == kThumb) {
    RECT a1, a2, th;
    int track, trackLen;
    ScrollGeometry(h, s, &a1, &a2, &th, &track, &trackLen);
    s->Dragging = 1;
    // With the thumb at 92 and the press at 97 this is 5, which OnScrollMouseMove takes off again.
    s->DragOffset = ScrollVert(h) ? p.y - th.top : p.x - th.left;
    SetCapture(h);
    return 0;
  }
  // an arrow or the track: one step now, more while it is held (SB_ENDSCROLL at the release)
  s->Held = part;
  // The first wait is 400 ms; OnScrollRepeat sees the cleared flag and then shortens the interval
  // to 60.
  s->Repeating = false;
  SetCapture(h);
  SetTimer(h, kScrollRepeat, 400, nullptr);
  // Comes last because the parent runs inside this call. If it takes the capture,
  // OnScrollCaptureChanged finds Held and the timer already set and can end both.
  ScrollNotify(h, CodeOf(part));
  return 0;
}

LRESULT OnScrollRepeat(HWND h, TScrollState* s) {
  // Without a held part or the capture there is no press left to repeat, so the timer stops
  // itself.
  if (!s->Held || GetCapture() != h) {
    KillTimer(h, kScrollRepeat);
    return 0;
  }
  if (!s->Repeating) {
    s->Repeating = true;
    // The same timer id replaces the running timer instead of adding a second one.
    SetTimer(h, kScrollRepeat, 60, nullptr);
  }
  POINT p;
  // A timer message carries no mouse position, so the cursor is asked for. Held stays set while
  // the mouse is off the part, and the scrolling goes on when it returns.
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  if (PartAt(h, s, p) == s->Held) ScrollNotify(h, CodeOf(s->Held));  // paging stops at the thumb
  return 0;
}

LRESULT OnScrollMouseMove(HWND h, TScrollState* s, LPARAM l) {
  if (s->Dragging && GetCapture() == h) {
    RECT a1, a2, th;
    int track, trackLen;
    ScrollGeometry(h, s, &a1, &a2, &th, &track, &trackLen);
    int tl = ScrollVert(h) ? th.bottom - th.top : th.right - th.left;
    // Where the thumb's leading edge would be along the track. It can be negative or past the end,
    // since the capture reports the mouse outside the bar too.
    int at = (ScrollVert(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l)) - s->DragOffset - track;
    int span = std::max(1, trackLen - tl);
    int range = s->Max - s->Min - int(s->Page ? s->Page - 1 : 0);
    // The reverse of ScrollGeometry: at 76 with a span of 152 and a range of 100 gives 50.
    // ClampPos holds the result when the mouse runs past an end.
    ScrollNotify(h, SB_THUMBTRACK, ClampPos(s, s->Min + int(int64_t(at) * range / span)));
  }
  return 0;
}

LRESULT OnScrollLButtonUp(HWND h, TScrollState* s) {
  if (s->Held) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: OnScrollCaptureChanged
    // would otherwise send a second SB_ENDSCROLL.
    s->Held = 0;
    KillTimer(h, kScrollRepeat);
    ReleaseCapture();
    ScrollNotify(h, SB_ENDSCROLL);
  }
  if (s->Dragging) {
    s->Dragging = 0;
    ReleaseCapture();
    ScrollNotify(h, SB_THUMBPOSITION, s->Pos);
    ScrollNotify(h, SB_ENDSCROLL);
  }
  return 0;
}

LRESULT OnScrollCaptureChanged(HWND h, TScrollState* s) {
  if (s->Held) {  // taken away while held: the scrolling ends
    s->Held = 0;
    KillTimer(h, kScrollRepeat);
    ScrollNotify(h, SB_ENDSCROLL);
  }
  return 0;
}

LRESULT OnScrollSetPos(HWND h, TScrollState* s, WPARAM w, LPARAM l) {
  int old = s->Pos;
  s->Pos = ClampPos(s, int(w));
  // l is the redraw flag; a caller about to change more can pass 0 and save a repaint.
  if (l) InvalidateRect(h, nullptr, TRUE);
  return old;
}

LRESULT OnScrollSetRange(HWND h, TScrollState* s, WPARAM w, LPARAM l) {
  s->Min = int(w);
  s->Max = int(l);
  // The old position may lie outside the new range.
  s->Pos = ClampPos(s, s->Pos);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT OnScrollGetRange(TScrollState* s, WPARAM w, LPARAM l) {
  if (w) *reinterpret_cast<int*>(w) = s->Min;
  if (l) *reinterpret_cast<int*>(l) = s->Max;
  return 0;
}

LRESULT OnScrollSetInfo(HWND h, TScrollState* s, WPARAM w, LPARAM l) {
  auto* si = reinterpret_cast<const SCROLLINFO*>(l);
  if (!si) return s->Pos;
  if (si->fMask & SIF_RANGE) {
    s->Min = si->nMin;
    s->Max = si->nMax;
  }
  if (si->fMask & SIF_PAGE) s->Page = si->nPage;
  if (si->fMask & SIF_POS) s->Pos = si->nPos;
  // Clamped once, after all the fields are in, since range and page both move the limit. Setting
  // only a page of 10 on 0..100 with Pos 100 moves Pos to 91, and the caller gets that value back.
  s->Pos = ClampPos(s, s->Pos);
  if (w) InvalidateRect(h, nullptr, TRUE);
  return s->Pos;
}

LRESULT OnScrollGetInfo(TScrollState* s, LPARAM l) {
  auto* si = reinterpret_cast<SCROLLINFO*>(l);
  // Without a structure to fill the answer is FALSE; otherwise it gets the values as stored, so
  // nPos is the clamped position.
  if (!si) return FALSE;
  si->nMin = s->Min;
  si->nMax = s->Max;
  si->nPage = s->Page;
  si->nPos = si->nTrackPos = s->Pos;
  return TRUE;
}

LRESULT OnScrollKeyDown(HWND h, WPARAM w) {
  // a focused scroll bar takes the keys and asks its parent like a click would
  int code = -1;
  switch (w) {
    case VK_LEFT: case VK_UP: code = SB_LINEUP; break;
    case VK_RIGHT: case VK_DOWN: code = SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
  }
  // SB_LINEUP is 0, so -1 has to stand for a key that does not scroll.
  if (code >= 0) {
    ScrollNotify(h, code);
    ScrollNotify(h, SB_ENDSCROLL);
  }
  return 0;
}

}  // namespace

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TScrollState* s = g_scroll.Enter(h, msg, w, l, &answer);
  // No state means that Enter has dealt with the message and left the result in answer.
  if (!s) return answer;
  switch (msg) {
    // Claims the background is erased; painting covers the whole client area, so erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { PaintScrollBar(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: PaintScrollBar(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_LBUTTONDOWN: return OnScrollLButtonDown(h, s, l);
    case WM_TIMER: if (w == kScrollRepeat) return OnScrollRepeat(h, s); break;
    case WM_MOUSEMOVE: return OnScrollMouseMove(h, s, l);
    case WM_LBUTTONUP: return OnScrollLButtonUp(h, s);
    case WM_CAPTURECHANGED: return OnScrollCaptureChanged(h, s);
    case SBM_SETPOS: return OnScrollSetPos(h, s, w, l);
    case SBM_GETPOS: return s->Pos;
    case SBM_SETRANGE: return OnScrollSetRange(h, s, w, l);
    case SBM_GETRANGE: return OnScrollGetRange(s, w, l);
    case SBM_SETSCROLLINFO: return OnScrollSetInfo(h, s, w, l);
    case SBM_GETSCROLLINFO: return OnScrollGetInfo(s, l);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // In a dialog the arrow keys would otherwise move the focus and never reach OnScrollKeyDown.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: return OnScrollKeyDown(h, w);
    // A quick second click counts as another press, so fast clicking on an arrow loses no steps.
    case WM_LBUTTONDBLCLK: return ScrollBarProc(h, WM_LBUTTONDOWN, w, l);
  }
  return DefWindowProcA(h, msg, w, l);
}

namespace {
// The progress bar's message handlers.

// Moves the bar to p (kept in the range) and answers the old position.
LRESULT ProgressSetPos(HWND h, TProgressState* s, int p) {
  int old = s->Pos;
  // The inner max keeps the upper limit from falling below Min, which std::clamp does not allow.
  s->Pos = std::clamp(p, s->Min, std::max(s->Min, s->Max));
  if (old != s->Pos) InvalidateRect(h, nullptr, TRUE);
  return old;
}

LRESULT ProgressSetRange(HWND h, TProgressState* s, int lo, int hi) {
  // The answer has 16 bits for each end, so larger limits are cut here; PBM_GETRANGE gives them
  // whole.
  LRESULT old = MAKELONG(WORD(s->Min), WORD(s->Max));
  s->Min = lo;
  s->Max = hi;
  ProgressSetPos(h, s, s->Pos);
  // Needed even if Pos stays the same: ProgressSetPos redraws only on a change, but the filled
  // share depends on the range.
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

LRESULT ProgressSetStep(TProgressState* s, WPARAM w) {
  int old = s->Step;
  s->Step = int(w);
  return old;
}

LRESULT ProgressStepIt(HWND h, TProgressState* s) {
  int p = s->Pos + s->Step;
  // On 0..100 with a step of 10, 95 goes to 105 and so to 5, while reaching 100 exactly stays
  // there. A negative step does not wrap; ProgressSetPos stops it at Min.
  if (p > s->Max) p = s->Min + (p - s->Max);  // wraps round
  return ProgressSetPos(h, s, p);
}

LRESULT ProgressSetBarColor(HWND h, TProgressState* s, LPARAM l) {
  COLORREF old = s->Bar;
  s->Bar = COLORREF(l);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

LRESULT ProgressSetMarquee(HWND h, TProgressState* s, WPARAM w, LPARAM l) {
  if (w && IsMarquee(h)) {
    // A second start while running keeps the block where it is and only sets the new interval.
    if (!s->Running) s->Offset = 0;
    s->Running = true;
    // l is the interval in milliseconds; zero or less takes the default.
    SetTimer(h, kMarqueeTimer, l > 0 ? UINT(l) : kMarqueeDefaultMs, nullptr);
  } else if (!w && s->Running) {
    s->Running = false;
    KillTimer(h, kMarqueeTimer);
    InvalidateRect(h, nullptr, TRUE);
  }
  return TRUE;
}

LRESULT ProgressMarqueeTick(HWND h, TProgressState* s) {
  if (!s->Running || !IsMarquee(h)) {  // the style was taken away while it ran
    s->Running = false;
    KillTimer(h, kMarqueeTimer);
    InvalidateRect(h, nullptr, TRUE);
    return 0;
  }
  RECT rc;
  GetClientRect(h, &rc);
  // The length inside the edge, as PaintProgress measures it; the two must match for the block to
  // leave the bar fully before it restarts.
  int len = std::max(0, (StyleOf(h) & PBS_VERTICAL ? rc.bottom : rc.right) - 4);
  // At least 2 pixels, so short bars move too. A length of 196 moves 3 a tick with a block of 39,
  // and the block starts over once Offset reaches 237, after 79 ticks.
  s->Offset += std::max(2, len / 50);
  if (s->Offset - MarqueeBlock(len) >= len) s->Offset = 0;  // gone out: enter again
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

void ProgressDestroy(HWND h, TProgressState* s) {
  if (s->Running) KillTimer(h, kMarqueeTimer);
  s->Running = false;
}
}  // namespace

LRESULT ProgressProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TProgressState* s = g_progress.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { PaintProgress(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: PaintProgress(h, reinterpret_cast<HDC>(w), s); return 0;
    // The limits come as unsigned 16-bit halves; negative or larger ones need PBM_SETRANGE32.
    case PBM_SETRANGE: return ProgressSetRange(h, s, LOWORD(l), HIWORD(l));
    case PBM_SETRANGE32: return ProgressSetRange(h, s, int(w), int(l));
    case PBM_GETRANGE: return w ? s->Min : s->Max;
    case PBM_SETPOS: return ProgressSetPos(h, s, int(w));
    case PBM_GETPOS: return s->Pos;
    // The amount is signed, so a negative one moves the bar back.
    case PBM_DELTAPOS: return ProgressSetPos(h, s, s->Pos + int(w));
    case PBM_SETSTEP: return ProgressSetStep(s, w);
    case PBM_STEPIT: return ProgressStepIt(h, s);
    case PBM_SETBARCOLOR: return ProgressSetBarColor(h, s, l);
    case PBM_SETMARQUEE: return ProgressSetMarquee(h, s, w, l);
    case WM_TIMER: if (w == kMarqueeTimer) return ProgressMarqueeTick(h, s); break;
    case WM_DESTROY: ProgressDestroy(h, s); break;
  }
  return DefWindowProcA(h, msg, w, l);
}

namespace {
// The up-down control's message handlers.

// +1 or -1: the arrow at p (on the control), 0 off it.
int UpDownArrowAt(HWND h, POINT p) {
  RECT rc;
  GetClientRect(h, &rc);
  if (!PtInRect(&rc, p)) return 0;
  // In a vertical control the upper half counts up; in a horizontal one the left half counts down.
  return (StyleOf(h) & UDS_HORZ) ? (p.x < rc.right / 2 ? -1 : 1) : (p.y < rc.bottom / 2 ? 1 : -1);
}

void UpDownTellParent(HWND h, TUpDownState* s, WORD code) {
  SendMessageA(GetParent(h), (StyleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(s->Pos)),
               LPARAM(h));
}

// One step of delta: the parent may refuse it (UDN_DELTAPOS) or change the delta.
void UpDownStep(HWND h, TUpDownState* s, int delta) {
  // Comes first, so that the parent is told the number the user typed and the step starts from it.
  ReadBuddy(h, s);
  NMUPDOWN nm;
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = UINT_PTR(IdOf(h));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = s->Pos;
  nm.iDelta = delta;
  // The parent may change iDelta in place, so the step below uses nm.iDelta and not delta.
  if (SendMessageA(GetParent(h), WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm))) return;  // refused
  int lo = std::min(s->Min, s->Max), hi = std::max(s->Min, s->Max);
  // In a reversed range such as 100..0 the up arrow still moves towards Max, so the delta changes
  // sign.
  int dir = s->Min <= s->Max ? 1 : -1;
  int p = s->Pos + nm.iDelta * dir;
  // Passing an end lands on the opposite end and the excess is dropped: in 0..100 a step of 5 from
  // 98 gives 0, not 2.
  if (StyleOf(h) & UDS_WRAP) {
    if (p > hi) p = lo;
    if (p < lo) p = hi;
  }
  p = std::clamp(p, lo, hi);
  // At a limit the buddy's text is not rewritten, but the parent still gets its scroll message.
  if (p != s->Pos) {
    s->Pos = p;
    SyncBuddy(h, s);
  }
  UpDownTellParent(h, s, SB_THUMBPOSITION);
}

LRESULT UpDownLButtonDown(HWND h, TUpDownState* s, LPARAM l) {
  RECT rc;
  GetClientRect(h, &rc);
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  int delta = (StyleOf(h) & UDS_HORZ) ? (x < rc.right / 2 ? -1 : 1) : (y < rc.bottom / 2 ? 1 : -1);
  s->Pressed = delta;
  InvalidateRect(h, nullptr, TRUE);
  // With the capture the release arrives even if the mouse has left the control.
  SetCapture(h);
  s->Repeating = false;
  SetTimer(h, kRepeatTimer, kRepeatFirstMs, nullptr);
  // The step comes after the capture and the timer are set: the parent runs inside it and may take
  // the capture, and UpDownCaptureChanged then has a complete press to undo.
  UpDownStep(h, s, delta);
  return 0;
}

LRESULT UpDownRepeat(HWND h, TUpDownState* s) {
  if (!s->Pressed || GetCapture() != h) {
    KillTimer(h, kRepeatTimer);
    return 0;
  }
  if (!s->Repeating) {
    s->Repeating = true;
    SetTimer(h, kRepeatTimer, kRepeatNextMs, nullptr);
  }
  // only while the mouse is still over the arrow that was pressed
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  if (UpDownArrowAt(h, p) == s->Pressed) UpDownStep(h, s, s->Pressed);
  return 0;
}

LRESULT UpDownLButtonUp(HWND h, TUpDownState* s) {
  KillTimer(h, kRepeatTimer);
  if (s->Pressed) {
    // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds nothing to do.
    s->Pressed = 0;
    ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    UpDownTellParent(h, s, SB_ENDSCROLL);
  }
  return 0;
}

LRESULT UpDownCaptureChanged(HWND h, TUpDownState* s) {
  if (s->Pressed) {  // taken away while held: the arrow comes up and stops repeating
    s->Pressed = 0;
    KillTimer(h, kRepeatTimer);
    InvalidateRect(h, nullptr, TRUE);
  }
  return 0;
}

// Works only with UDS_ARROWKEYS and needs no timer: a key held down sends WM_KEYDOWN again and
// again.
LRESULT UpDownKeyDown(HWND h, TUpDownState* s, WPARAM w) {
  if (StyleOf(h) & UDS_ARROWKEYS) {
    if (w == VK_UP || w == VK_RIGHT) UpDownStep(h, s, 1);
    if (w == VK_DOWN || w == VK_LEFT) UpDownStep(h, s, -1);
  }
  return 0;
}

// Stores the limits in the order given, reversed or not. Pos is left alone until the next step or
// set clamps it.
LRESULT UpDownSetRange(TUpDownState* s, int lo, int hi) {
  s->Min = lo;
  s->Max = hi;
  return 0;
}

LRESULT UpDownGetRange32(TUpDownState* s, WPARAM w, LPARAM l) {
  if (w) *reinterpret_cast<int*>(w) = s->Min;
  if (l) *reinterpret_cast<int*>(l) = s->Max;
  return 0;
}

// A position set by the program goes to the buddy only; the parent gets no message, unlike after a
// step.
LRESULT UpDownSetPos(HWND h, TUpDownState* s, int p) {
  int old = s->Pos;
  s->Pos = std::clamp(p, std::min(s->Min, s->Max), std::max(s->Min, s->Max));
  SyncBuddy(h, s);
  return old;
}

LRESULT UpDownGetPos(HWND h, TUpDownState* s) {
  ReadBuddy(h, s);
  // Only the low 16 bits are returned, so -1 comes back as 65535 and the caller has to read it as
  // a short. UDM_GETPOS32 gives the whole number.
  return LRESULT(WORD(s->Pos));
}

LRESULT UpDownGetPos32(HWND h, TUpDownState* s, LPARAM l) {
  ReadBuddy(h, s);
  // FALSE tells the caller that there was no error.
  if (l) *reinterpret_cast<BOOL*>(l) = FALSE;
  return s->Pos;
}

LRESULT UpDownSetBuddy(HWND h, TUpDownState* s, WPARAM w) {
  HWND old = s->Buddy;
  s->Buddy = reinterpret_cast<HWND>(w);
  // A new buddy shows the current number at once; a null handle just detaches the old one.
  SyncBuddy(h, s);
  return LRESULT(old);
}
}  // namespace

LRESULT UpDownProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TUpDownState* s = g_updown.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { PaintUpDown(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: PaintUpDown(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_LBUTTONDOWN: return UpDownLButtonDown(h, s, l);
    case WM_TIMER: if (w == kRepeatTimer) return UpDownRepeat(h, s); break;
    case WM_LBUTTONUP: return UpDownLButtonUp(h, s);
    case WM_CAPTURECHANGED: return UpDownCaptureChanged(h, s);
    case WM_KEYDOWN: return UpDownKeyDown(h, s, w);
    // The SHORT casts keep the sign, so a limit packed as 0xFFFF is -1 and not 65535.
    case UDM_SETRANGE: return UpDownSetRange(s, SHORT(HIWORD(l)), SHORT(LOWORD(l)));  // the maximum in the low word
    case UDM_SETRANGE32: return UpDownSetRange(s, int(w), int(l));
    case UDM_GETRANGE: return LRESULT(MAKELONG(WORD(s->Max), WORD(s->Min)));
    case UDM_GETRANGE32: return UpDownGetRange32(s, w, l);
    case UDM_SETPOS: return UpDownSetPos(h, s, SHORT(LOWORD(l)));
    case UDM_SETPOS32: return UpDownSetPos(h, s, int(l));
    case UDM_GETPOS: return UpDownGetPos(h, s);
    case UDM_GETPOS32: return UpDownGetPos32(h, s, l);
    case UDM_SETBUDDY: return UpDownSetBuddy(h, s, w);
    case UDM_GETBUDDY: return LRESULT(s->Buddy);
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

// System metrics, colours and parameters, monitors, the clipboard, beeps and rectangles.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/user/user_internal.h"

using namespace user_detail;

namespace {
// The program's own copy of the clipboard text. GetClipboardText falls back on it when there is no
// display backend or the backend yields no text.
std::string g_clipboard;
// One flag for the whole program, with no owner recorded: a second OpenClipboard fails until
// CloseClipboard, even for the same window. EmptyClipboard and SetClipboardData require it; the
// text functions do not look at it.
bool g_clipboardOpen = false;
// The picture formats on the clipboard: the bitmap and its palette, owned here.
HANDLE g_clipboardBitmap = nullptr, g_clipboardPalette = nullptr;

// Takes the slot by reference so that it is null after the delete; a handle left behind would be
// lent out or deleted again.
void DropClipboardObject(HANDLE& Object) {
  if (Object) DeleteObject(HGDIOBJ(Object));
  Object = nullptr;
}
BOOL g_animation = TRUE;

// Asks the backend anew on each call, so a changed screen layout shows at the next query. With no
// backend the desktop is 1280 by 1024 at the origin.
RECT ScreenRectNow() {
  if (TDisplayBackend* b = GetDisplayBackend()) return b->ScreenRect();
  return RECT{0, 0, 1280, 1024};
}
RECT WorkAreaNow() {
  if (TDisplayBackend* b = GetDisplayBackend()) return b->WorkArea();
  return RECT{0, 0, 1280, 1024};
}

// The result is never empty, and callers rely on it: they use front() or index 0 without a check.
// An empty backend list becomes one primary monitor covering the screen rectangle.
std::vector<TMonitorDesc> MonitorsNow() {
  if (TDisplayBackend* b = GetDisplayBackend()) {
    std::vector<TMonitorDesc> m = b->Monitors();
    if (!m.empty()) return m;
  }
  return {TMonitorDesc{ScreenRectNow(), WorkAreaNow(), true}};
}
void DefaultFont(LOGFONTA* f, int height, int weight) {
  *f = LOGFONTA{};
  // By the Windows convention a negative height gives the character height and a positive one the
  // cell height, so -11 asks for 11-pixel characters.
  f->lfHeight = height;
  f->lfWeight = weight;
  f->lfCharSet = DEFAULT_CHARSET;
  strcpy(f->lfFaceName, "Tahoma");
}
}  // namespace

int GetSystemMetrics(int index) {
  RECT s = ScreenRectNow();
  RECT w = WorkAreaNow();
  switch (index) {
    case SM_CXSCREEN: case SM_CYSCREEN: {
      // the primary monitor; the virtual screen spans them all
      std::vector<TMonitorDesc> m = MonitorsNow();
      RECT p = m.front().Bounds;
      // If no monitor is flagged primary, the first in the list keeps its place as the answer.
      for (const TMonitorDesc& d : m)
        if (d.Primary) p = d.Bounds;
      return index == SM_CXSCREEN ? p.right - p.left : p.bottom - p.top;
    }
    case SM_CXVIRTUALSCREEN: return s.right - s.left;
    case SM_CYVIRTUALSCREEN: return s.bottom - s.top;
    case SM_XVIRTUALSCREEN: return s.left;
    case SM_YVIRTUALSCREEN: return s.top;
    case SM_CXFULLSCREEN: return w.right - w.left;
    // The client height left under a 19-pixel caption (SM_CYCAPTION): a work area 1024 high gives
    // 1005.
    case SM_CYFULLSCREEN: return w.bottom - w.top - 19;
    // The extra 8 equals two SM_CXFRAME borders of 4, as a maximised window hangs over the work
    // area by its frame on both sides: 1280 gives 1288.
    case SM_CXMAXIMIZED: return w.right - w.left + 8;
    case SM_CYMAXIMIZED: return w.bottom - w.top + 8;
    case SM_CXMAXTRACK: return s.right - s.left + 12;
    case SM_CYMAXTRACK: return s.bottom - s.top + 12;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 16;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMONITORS: return int(MonitorsNow().size());
    case SM_SWAPBUTTON: case SM_MENUDROPALIGNMENT: return 0;
  }
  // An unknown index gives 0, which a caller cannot tell from a metric whose value is 0, such as
  // SM_SWAPBUTTON.
  return 0;
}

DWORD GetSysColor(int index) { return GdiGetSysColor(index); }
HBRUSH GetSysColorBrush(int index) { return GdiGetSysColorBrush(index); }
UINT GetDoubleClickTime() { return 500; }

// Answers from constants, the work area and g_animation; SPI_SETANIMATION is the one action that
// changes state. An action without a case returns FALSE and leaves the caller's buffer untouched.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pv, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pv) return FALSE;
      *static_cast<RECT*>(pv) = WorkAreaNow();
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
      if (!m) return FALSE;
      // Fields not assigned below keep the defaults of the struct, for example the scroll bar
      // width of 17.
      NONCLIENTMETRICSA n;
      DefaultFont(&n.lfCaptionFont, -11, FW_BOLD);
      DefaultFont(&n.lfSmCaptionFont, -11, FW_BOLD);
      DefaultFont(&n.lfMenuFont, -11, FW_NORMAL);
      DefaultFont(&n.lfStatusFont, -11, FW_NORMAL);
      DefaultFont(&n.lfMessageFont, -11, FW_NORMAL);
      // SM_CYCAPTION counts one border line that this field leaves out, so 19 becomes 18; the menu
      // height follows the same rule.
      n.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
      n.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
      n.iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
      n.iBorderWidth = 1;
      // A caller built with a shorter struct gets just the leading bytes it has room for, and a
      // larger size is capped. A size of 0 is taken as the full struct.
      UINT size = m->cbSize ? std::min<UINT>(m->cbSize, sizeof n) : sizeof n;
      // The copy starts at cbSize itself, so the caller's value is put in first to survive it.
      n.cbSize = m->cbSize;
      memcpy(m, &n, size);
      return TRUE;
    }
    case SPI_GETANIMATION:
      if (!pv) return FALSE;
      // The buffer is laid out as ANIMATIONINFO: element 0 is its size field, element 1 the
      // animation switch.
      static_cast<UINT*>(pv)[1] = UINT(g_animation);
      return TRUE;
    case SPI_SETANIMATION:
      if (pv) g_animation = BOOL(static_cast<UINT*>(pv)[1]);
      return TRUE;
    case SPI_GETMENUANIMATION: case SPI_GETCOMBOBOXANIMATION: case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE: case SPI_GETFLATMENU: case SPI_GETKEYBOARDCUES:
      if (pv) *static_cast<BOOL*>(pv) = FALSE;
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
      if (pv) *static_cast<BOOL*>(pv) = TRUE;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (pv) *static_cast<UINT*>(pv) = 3;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (pv) *static_cast<UINT*>(pv) = 400;
      return TRUE;
    case SPI_GETBORDER:
      if (pv) *static_cast<int*>(pv) = 1;
      return TRUE;
  }
  (void)uiParam;
  return FALSE;
}

namespace {
// The handle is the list index plus one, so that monitor 0 does not become a null handle.
// GetMonitorInfoA reverses this, and a handle therefore has meaning only against the same monitor
// order.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(uintptr_t(index + 1)); }
size_t PrimaryIndex(const std::vector<TMonitorDesc>& m) {
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i].Primary) return i;
  return 0;
}
// Area shared by two rectangles in square pixels; rectangles that merely touch at an edge share 0.
LONG Overlap(const RECT& a, const RECT& b) {
  RECT r;
  if (!IntersectRect(&r, &a, &b)) return 0;
  return (r.right - r.left) * (r.bottom - r.top);
}
// Squared distance from a point to a rectangle (0 inside).
long long Distance(const RECT& r, POINT p) {
  // Right and bottom edges lie outside the rectangle, hence the +1: with right = 1280, x = 1279
  // gives 0 and x = 1280 gives 1.
  long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}
// Chooses a monitor when the rectangle overlaps none. The flags are compared as whole values, so
// anything but the two defaults gives null.
HMONITOR Fallback(const std::vector<TMonitorDesc>& m, DWORD flags, const RECT& r) {
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(PrimaryIndex(m));
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  // Nearness is measured from the centre of the rectangle, and a tie keeps the lower index.
  POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  size_t best = 0;
  for (size_t i = 1; i < m.size(); ++i)
    if (Distance(m[i].Bounds, c) < Distance(m[best].Bounds, c)) best = i;
  return MonitorHandle(best);
}
}  // namespace

HMONITOR MonitorFromRect(const RECT* r, DWORD flags) {
  if (!r) return nullptr;
  std::vector<TMonitorDesc> m = MonitorsNow();
  // the monitor that holds the largest part of the rectangle; an empty rectangle counts as its corner
  RECT probe = *r;
  // Widened to one pixel because an empty rectangle would overlap nothing: left = right = 50
  // becomes 50 to 51.
  if (probe.right <= probe.left) probe.right = probe.left + 1;
  if (probe.bottom <= probe.top) probe.bottom = probe.top + 1;
  LONG bestArea = 0;
  size_t best = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    LONG a = Overlap(m[i].Bounds, probe);
    // The strict comparison keeps the earlier monitor on a tie and leaves bestArea at 0 when
    // nothing overlaps, which selects the fallback.
    if (a > bestArea) {
      bestArea = a;
      best = i;
    }
  }
  return bestArea ? MonitorHandle(best) : Fallback(m, flags, probe);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  TWnd* w = FromHandle(hwnd);
  // With no window there is no position to measure, so even MONITOR_DEFAULTTONEAREST gives the
  // primary monitor.
  if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(PrimaryIndex(MonitorsNow()));
  // a minimised window belongs where it will be restored
  RECT r = WindowRectOnScreen(TopLevelOf(w));
  if (TopLevelOf(w)->Style & WS_MINIMIZE) r = TopLevelOf(w)->NormalRect;
  if (w->Parent) r = WindowRectOnScreen(w);
  return MonitorFromRect(&r, flags);
}

BOOL GetTaskbarButtonRect(HWND hwnd, RECT* r) {
  TWnd* w = FromHandle(hwnd);
  TDisplayBackend* b = GetDisplayBackend();
  if (!w || !r || !b) return FALSE;
  // Filled locally first, so that the caller's rectangle stays unchanged when the backend has no
  // answer.
  RECT button{0, 0, 0, 0};
  if (!b->TaskbarButton(TopLevelOf(w)->Handle, &button)) return FALSE;
  *r = button;
  return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR mon, MONITORINFO* mi) {
  if (!mon || !mi || mi->cbSize < sizeof(MONITORINFO)) return FALSE;
  std::vector<TMonitorDesc> m = MonitorsNow();
  // Handle 1 is index 0. A handle past the end of the present list, as after a monitor was
  // removed, fails on the next line.
  size_t i = size_t(reinterpret_cast<uintptr_t>(mon)) - 1;
  if (i >= m.size()) return FALSE;
  mi->rcMonitor = m[i].Bounds;
  mi->rcWork = m[i].Work;
  mi->dwFlags = m[i].Primary ? MONITORINFOF_PRIMARY : 0;
  if (mi->cbSize >= sizeof(MONITORINFOEXA))
    snprintf(static_cast<MONITORINFOEXA*>(mi)->szDevice, sizeof(MONITORINFOEXA::szDevice), "\\\\.\\DISPLAY%zu", i + 1);
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  std::vector<TMonitorDesc> m = MonitorsNow();
  for (size_t i = 0; i < m.size(); ++i) {
    RECT r = m[i].Bounds;
    // Narrows the rectangle handed to the callback to the clipped part and skips monitors outside
    // it. IntersectRect may write over its own input because it computes the result before storing
    // it.
    if (clip && !IntersectRect(&r, &r, clip)) continue;
    if (!proc(MonitorHandle(i), nullptr, &r, data)) break;
  }
  return TRUE;
}

BOOL MessageBeep(UINT) {
  if (TDisplayBackend* b = GetDisplayBackend()) b->Beep();
  return TRUE;
}

BOOL OpenClipboard(HWND) {
  if (g_clipboardOpen) return FALSE;
  g_clipboardOpen = true;
  return TRUE;
}
BOOL CloseClipboard() {
  bool was = g_clipboardOpen;
  g_clipboardOpen = false;
  return was ? TRUE : FALSE;
}
BOOL EmptyClipboard() {
  if (!g_clipboardOpen) return FALSE;
  g_clipboard.clear();
  DropClipboardObject(g_clipboardBitmap);
  DropClipboardObject(g_clipboardPalette);
  return TRUE;
}
HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!g_clipboardOpen || !data) return nullptr;
  HANDLE* slot = format == CF_BITMAP ? &g_clipboardBitmap : format == CF_PALETTE ? &g_clipboardPalette : nullptr;
  if (!slot) return nullptr;
  // Setting the handle that is already held must not delete it, or the slot would keep a dead
  // object.
  if (*slot != data) DropClipboardObject(*slot);
  *slot = data;
  return data;
}
HANDLE GetClipboardData(UINT format) {
  if (format == CF_BITMAP) return g_clipboardBitmap;
  if (format == CF_PALETTE) return g_clipboardPalette;
  return nullptr;
}
BOOL IsClipboardFormatAvailable(UINT format) {
  if (format == CF_BITMAP) return g_clipboardBitmap ? TRUE : FALSE;
  if (format == CF_PALETTE) return g_clipboardPalette ? TRUE : FALSE;
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  std::string t;
  // Empty text counts as not available, although GetClipboardText itself succeeds with it.
  return GetClipboardText(&t) && !t.empty();
}
bool SetClipboardText(const std::string& text) {
  g_clipboard = text;
  if (TDisplayBackend* b = GetDisplayBackend()) b->SetClipboard(text);
  return true;
}
bool GetClipboardText(std::string* text) {
  if (!text) return false;
  if (TDisplayBackend* b = GetDisplayBackend()) {
    std::string fromDesktop;
    // The desktop's text wins over the local copy, so text copied in another program is seen.
    if (b->GetClipboard(&fromDesktop)) {
      *text = fromDesktop;
      return true;
    }
  }
  *text = g_clipboard;
  return true;
}

// ---- rectangles ----
BOOL SetRect(RECT* r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rt, b};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Negative amounts shrink: 10 to 20 with dx = -3 becomes 13 to 17. With dx = -6 it becomes 16 to
// 14, which IsRectEmpty reports as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
// An empty input is left out, since its coordinates would otherwise stretch the result.
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *d = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *d = *a;
  } else {
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(d);
}
BOOL SubtractRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  *d = *a;
  RECT i;
  if (!IntersectRect(&i, a, b)) return !IsRectEmpty(d);
  if (i.top == a->top && i.bottom == a->bottom) {
    if (i.left == a->left) d->left = i.right;
    else if (i.right == a->right) d->right = i.left;
  } else if (i.left == a->left && i.right == a->right) {
    if (i.top == a->top) d->top = i.bottom;
    else if (i.bottom == a->bottom) d->bottom = i.top;
  }
  return !IsRectEmpty(d);
}
// Left and top are inside, right and bottom outside, so adjoining rectangles never both claim a
// point.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

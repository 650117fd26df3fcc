// System metrics, colours and parameters, monitors, the clipboard, beeps and rectangles.
#include <algorithm>
#include <cstring>

#include "platform/user/user_internal.h"

using namespace user_detail;

namespace {
std::string g_clipboard;
bool g_clipboardOpen = false;
BOOL g_animation = TRUE;

RECT ScreenRectNow() {
  if (TDisplayBackend* b = GetDisplayBackend()) return b->ScreenRect();
  return RECT{0, 0, 1280, 1024};
}
RECT WorkAreaNow() {
  if (TDisplayBackend* b = GetDisplayBackend()) return b->WorkArea();
  return RECT{0, 0, 1280, 1024};
}

void DefaultFont(LOGFONTA* f, int height, int weight) {
  *f = LOGFONTA{};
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
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return s.right - s.left;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return s.bottom - s.top;
    case SM_XVIRTUALSCREEN: return s.left;
    case SM_YVIRTUALSCREEN: return s.top;
    case SM_CXFULLSCREEN: return w.right - w.left;
    case SM_CYFULLSCREEN: return w.bottom - w.top - 19;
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
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: case SM_MENUDROPALIGNMENT: return 0;
  }
  return 0;
}

DWORD GetSysColor(int index) { return GdiGetSysColor(index); }
HBRUSH GetSysColorBrush(int index) { return GdiGetSysColorBrush(index); }
UINT GetDoubleClickTime() { return 500; }

BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pv, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pv) return FALSE;
      *static_cast<RECT*>(pv) = WorkAreaNow();
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
      if (!m) return FALSE;
      NONCLIENTMETRICSA n;
      DefaultFont(&n.lfCaptionFont, -11, FW_BOLD);
      DefaultFont(&n.lfSmCaptionFont, -11, FW_BOLD);
      DefaultFont(&n.lfMenuFont, -11, FW_NORMAL);
      DefaultFont(&n.lfStatusFont, -11, FW_NORMAL);
      DefaultFont(&n.lfMessageFont, -11, FW_NORMAL);
      n.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
      n.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
      n.iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
      n.iBorderWidth = 1;
      UINT size = m->cbSize ? std::min<UINT>(m->cbSize, sizeof n) : sizeof n;
      n.cbSize = m->cbSize;
      memcpy(m, &n, size);
      return TRUE;
    }
    case SPI_GETANIMATION:
      if (!pv) return FALSE;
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

HMONITOR MonitorFromWindow(HWND, DWORD) { return reinterpret_cast<HMONITOR>(uintptr_t(1)); }
HMONITOR MonitorFromPoint(POINT, DWORD) { return reinterpret_cast<HMONITOR>(uintptr_t(1)); }
BOOL GetMonitorInfoA(HMONITOR mon, MONITORINFO* mi) {
  if (!mon || !mi) return FALSE;
  mi->rcMonitor = ScreenRectNow();
  mi->rcWork = WorkAreaNow();
  mi->dwFlags = 1;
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
  return TRUE;
}
BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  std::string t;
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
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// "msctls_statusbar32": parts with texts (or drawn by the owner), a simple mode with one text
// across the bar, and a size grip at the right end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

struct TPart {
  int Right = -1;  // -1: to the end of the bar
  std::string Text;
  UINT Flags = 0;
  LPARAM Data = 0;
};

struct TStatusState {
  std::vector<TPart> Parts{TPart{}};
  bool Simple = false;
  TPart SimplePart;
};
TStateMap<TStatusState> g_statusbarState;

bool Grip(HWND h) { return (StyleOf(h) & SBARS_SIZEGRIP) != 0; }
// The grip works while the window holding the bar can be sized: it has a sizing frame and is
// not maximized.
bool GripSizes(HWND h) {
  HWND top = GetAncestor(h, GA_ROOT);
  return Grip(h) && top && top != h && (StyleOf(top) & WS_THICKFRAME) && !IsZoomed(top);
}

RECT PartRect(HWND h, TStatusState* s, int i) {
  RECT rc;
  GetClientRect(h, &rc);
  int gripW = Grip(h) ? rc.bottom : 0;
  if (s->Simple) return RECT{0, 2, rc.right - gripW, rc.bottom};
  int left = i == 0 ? 0 : s->Parts[size_t(i - 1)].Right + 2;
  int right = s->Parts[size_t(i)].Right < 0 ? rc.right - gripW : s->Parts[size_t(i)].Right;
  return RECT{left, 2, std::max(left, right), rc.bottom};
}

void Paint(HWND h, HDC dc, TStatusState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int n = s->Simple ? 1 : int(s->Parts.size());
  for (int i = 0; i < n; ++i) {
    TPart& p = s->Simple ? s->SimplePart : s->Parts[size_t(i)];
    RECT r = PartRect(h, s, i);
    if (!(p.Flags & SBT_NOBORDERS)) {
      RECT e = r;
      DrawEdge(dc, &e, (p.Flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    if (p.Flags & SBT_OWNERDRAW) {
      SendDrawItem(h, 0, UINT(s->Simple ? SB_SIMPLEID : i), 0, dc, r, ULONG_PTR(p.Data));
      continue;
    }
    RECT t = r;
    InflateRect(&t, -3, -1);
    std::string text = p.Text;
    UINT align = DT_LEFT;
    // a tab moves the rest of the text to the centre, a second tab to the right
    size_t tab = text.find('\t');
    if (tab != std::string::npos) {
      text = text.substr(tab + 1);
      align = DT_CENTER;
      tab = text.find('\t');
      if (tab != std::string::npos) {
        text = text.substr(tab + 1);
        align = DT_RIGHT;
      }
    }
    DrawTextA(dc, text.c_str(), -1, &t, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (Grip(h)) {
    // the grip: three diagonal ridges in the bottom-right corner
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, ToObj(dark));
    for (int k = 0; k < 3; ++k) {
      int o = 4 + k * 4;
      SelectObject(dc, ToObj(dark));
      MoveToEx(dc, rc.right - o, rc.bottom - 1, nullptr);
      LineTo(dc, rc.right - 1, rc.bottom - o);
      SelectObject(dc, ToObj(light));
      MoveToEx(dc, rc.right - o - 1, rc.bottom - 1, nullptr);
      LineTo(dc, rc.right - 1, rc.bottom - o - 1);
    }
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
  }
  SelectObject(dc, oldFont);
}

// ---- the message handlers ----

// Part i, or the simple part (SB_SIMPLEID, or part 0 while the bar is simple when simpleZero is
// set); null when there is no such part.
TPart* PartOf(TStatusState* s, int i, bool simpleZero) {
  if (i == int(SB_SIMPLEID) || (s->Simple && i == 0 && simpleZero)) return &s->SimplePart;
  if (i < 0 || i >= int(s->Parts.size())) return nullptr;
  return &s->Parts[size_t(i)];
}

LRESULT OnNcCreate(HWND h, TStatusState* s, WPARAM w, LPARAM l) {
  auto* cs = reinterpret_cast<CREATESTRUCTA*>(l);
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->Parts[0].Text = cs->lpszName;
  return DefWindowProcA(h, WM_NCCREATE, w, l);
}

// The grip sizes the window the bar sits in, not the bar; false when the click is not the grip's.
bool StatusGripDown(HWND h, WPARAM w, LPARAM l) {
  if (w != HTBOTTOMRIGHT || !GripSizes(h)) return false;
  SendMessageA(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_SIZE + 8, l);
  return true;
}

bool InStatusGrip(HWND h, LPARAM l) {
  if (!GripSizes(h)) return false;
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  ScreenToClient(h, &p);
  RECT rc;
  GetClientRect(h, &rc);
  return p.x >= rc.right - rc.bottom && p.y >= 0;
}

LRESULT OnSetText(HWND h, TStatusState* s, LPARAM l) {
  s->Parts[0].Text = l ? reinterpret_cast<const char*>(l) : "";
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT OnSetPartText(HWND h, TStatusState* s, WPARAM w, LPARAM l) {
  TPart* p = PartOf(s, LOBYTE(w), false);
  if (!p) return FALSE;
  p->Flags = UINT(w) & 0xFF00;
  if (p->Flags & SBT_OWNERDRAW) p->Data = l;
  else p->Text = l ? reinterpret_cast<const char*>(l) : "";
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// SB_GETTEXTA (with a buffer to fill) and SB_GETTEXTLENGTHA (without).
LRESULT OnGetPartText(TStatusState* s, WPARAM w, char* buffer) {
  TPart* p = PartOf(s, int(w), true);
  if (!p) return 0;
  if (buffer) memcpy(buffer, p->Text.c_str(), p->Text.size() + 1);
  return LRESULT(MAKELONG(WORD(p->Text.size()), WORD(p->Flags)));
}

LRESULT OnSetParts(HWND h, TStatusState* s, WPARAM w, LPARAM l) {
  int count = std::clamp(int(w), 1, 256);
  const int* rights = reinterpret_cast<const int*>(l);
  if (!rights) return FALSE;
  s->Parts.resize(size_t(count));
  for (int i = 0; i < count; ++i) s->Parts[size_t(i)].Right = rights[i];
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetParts(TStatusState* s, WPARAM w, LPARAM l) {
  int* out = reinterpret_cast<int*>(l);
  for (int i = 0; out && i < int(w) && i < int(s->Parts.size()); ++i) out[i] = s->Parts[size_t(i)].Right;
  return LRESULT(s->Parts.size());
}

LRESULT OnGetRect(HWND h, TStatusState* s, WPARAM w, LPARAM l) {
  if (!l) return FALSE;
  int i = int(w);
  if (!s->Simple && (i < 0 || i >= int(s->Parts.size()))) return FALSE;
  *reinterpret_cast<RECT*>(l) = PartRect(h, s, s->Simple ? 0 : i);
  return TRUE;
}

LRESULT OnSimple(HWND h, TStatusState* s, WPARAM w) {
  s->Simple = w != 0;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

}  // namespace

LRESULT StatusProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TStatusState* s = g_statusbarState.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(h, s, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_NCLBUTTONDOWN: if (StatusGripDown(h, w, l)) return 0; break;
    case WM_NCHITTEST: if (InStatusGrip(h, l)) return HTBOTTOMRIGHT; break;
    case WM_SETTEXT: return OnSetText(h, s, l);
    case WM_GETTEXT: return CopyOut(s->Parts[0].Text, w, l);
    case WM_GETTEXTLENGTH: return LRESULT(s->Parts[0].Text.size());
    case SB_SETTEXTA: return OnSetPartText(h, s, w, l);
    case SB_GETTEXTA: return OnGetPartText(s, w, reinterpret_cast<char*>(l));
    case SB_GETTEXTLENGTHA: return OnGetPartText(s, w, nullptr);
    case SB_SETPARTS: return OnSetParts(h, s, w, l);
    case SB_GETPARTS: return OnGetParts(s, w, l);
    case SB_GETRECT: return OnGetRect(h, s, w, l);
    case SB_SIMPLE: return OnSimple(h, s, w);
    case SB_ISSIMPLE: return s->Simple;
    case SB_SETMINHEIGHT: return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

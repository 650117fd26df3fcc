// "SysTabControl32": a row of tabs over a frame. Tabs that do not fit scroll with an
// "msctls_updown32" arrow pair at the right end of the row; with TCS_MULTILINE they wrap into
// rows instead, stretched to the full width, and the row holding the selected tab moves next to
// the frame. A change asks the parent first (TCN_SELCHANGING; a non-zero answer refuses it) and
// reports itself after (TCN_SELCHANGE). TCS_OWNERDRAWFIXED tabs get their faces from the
// parent (WM_DRAWITEM, ODT_TAB) inside the frame the control draws. The tabs lie on top, on the
// bottom (TCS_BOTTOM) or in a column on the left or right (TCS_VERTICAL, TCS_RIGHT; a column
// wraps like TCS_MULTILINE and its captions read upwards); an image list (TCM_SETIMAGELIST) puts
// each tab's image before its caption. TCS_BUTTONS shows the tabs as push buttons apart from each
// other (the selected one pushed in), TCS_FLATBUTTONS as flat buttons with etched separators
// between them; neither draws a frame round the page. TCM_SETITEMSIZE fixes the row height, and
// with TCS_FIXEDWIDTH the width of every tab.
#include <algorithm>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

struct TTab {
  std::string Text;
  int Image = -1;
  LPARAM Param = 0;
  int Width = 0;
};

struct TTabState {
  std::vector<TTab> Tabs;
  int Cur = -1;
  int First = 0;  // the first tab shown when they do not all fit
  bool Focus = false;
  int PadX = 6, PadY = 3;
  int MinWidth = 0;
  int FixedWidth = 0, FixedHeight = 0;
  HWND Scroller = nullptr;
  std::vector<RECT> Rects;  // of each tab as laid out last (empty when scrolled away)
  int Rows = 1;
  HIMAGELIST Images = nullptr;
};
TStateMap<TTabState> g_tabState;

constexpr int kScrollerId = 1;

enum class TTabSide { Top, Bottom, Left, Right };
TTabSide TabSideOf(HWND h) {
  const DWORD st = StyleOf(h);
  if (st & TCS_VERTICAL) return (st & TCS_RIGHT) ? TTabSide::Right : TTabSide::Left;
  return (st & TCS_BOTTOM) ? TTabSide::Bottom : TTabSide::Top;
}
bool TabsVertical(HWND h) { return StyleOf(h) & TCS_VERTICAL; }

enum class TTabLook { Tabs, Buttons, FlatButtons };
TTabLook TabLookOf(HWND h) {
  const DWORD st = StyleOf(h);
  if (st & TCS_BUTTONS) return (st & TCS_FLATBUTTONS) ? TTabLook::FlatButtons : TTabLook::Buttons;
  return TTabLook::Tabs;
}
// Buttons stand apart; flat buttons leave room for the separator between them.
int TabGap(HWND h) {
  switch (TabLookOf(h)) {
    case TTabLook::Tabs: break;
    case TTabLook::Buttons: return 3;
    case TTabLook::FlatButtons: return 10;
  }
  return 0;
}

SIZE TabImageSize(TTabState* s) {
  int w = 0, ht = 0;
  if (!ImageList_GetIconSize(s->Images, &w, &ht)) return SIZE{0, 0};
  return SIZE{w, ht};
}
bool TabHasImage(TTabState* s, const TTab& t) {
  return s->Images && t.Image >= 0 && t.Image < ImageList_GetImageCount(s->Images);
}
constexpr int kTabImageGap = 6;  // between a tab's image and its caption

// Turns a rectangle laid out as if the tabs were on top (x along the row, y away from the edge)
// into the control's coordinates for the side the tabs are on.
RECT FromTopLayout(TTabSide Side, const RECT& r, const RECT& client) {
  switch (Side) {
    case TTabSide::Top: return r;
    case TTabSide::Bottom: return RECT{r.left, client.bottom - r.bottom, r.right, client.bottom - r.top};
    case TTabSide::Left: return RECT{r.top, r.left, r.bottom, r.right};
    case TTabSide::Right: return RECT{client.right - r.bottom, r.left, client.right - r.top, r.right};
  }
  return r;
}

int RowHeight(HWND h, TTabState* s) {
  if (s->FixedHeight) return s->FixedHeight;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = std::max<int>(LineHeight(dc), TabImageSize(s).cy);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return lh + 2 * s->PadY + 2;
}

void Measure(HWND h, TTabState* s) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  const int imageWidth = TabImageSize(s).cx;
  for (TTab& t : s->Tabs) {
    int w = s->FixedWidth ? s->FixedWidth
                          : TextWidth(dc, t.Text) + 2 * s->PadX + (TabHasImage(s, t) ? imageWidth + kTabImageGap : 0);
    t.Width = std::max(w, s->MinWidth);
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
}

bool MultiLine(HWND h) { return (StyleOf(h) & TCS_MULTILINE) || TabsVertical(h); }

// Places every tab (s->Rects, s->Rows) from the measured widths, the first tab shown, the
// selection, the client size and the side the tabs are on.
void LayoutAlong(HWND h, TTabState* s, const RECT& rc);
void Layout(HWND h, TTabState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  LayoutAlong(h, s, rc);
  const TTabSide side = TabSideOf(h);
  if (side == TTabSide::Top) return;
  for (RECT& r : s->Rects)
    if (r.right > r.left) r = FromTopLayout(side, r, rc);
}

// The layout as if the tabs were on top; a column of tabs runs along the client height.
void LayoutAlong(HWND h, TTabState* s, const RECT& rc) {
  int rowH = RowHeight(h, s);
  size_t n = s->Tabs.size();
  s->Rects.assign(n, RECT{0, 0, 0, 0});
  s->Rows = 1;
  if (!MultiLine(h)) {
    const int gap = TabGap(h);
    int x = 2;
    for (size_t i = size_t(std::max(0, s->First)); i < n; ++i) {
      s->Rects[i] = RECT{x, 2, x + s->Tabs[i].Width, 2 + rowH};
      x += s->Tabs[i].Width + gap;
    }
    return;
  }
  int avail = std::max(1, int(TabsVertical(h) ? rc.bottom : rc.right) - 4);
  const int gap = TabGap(h);
  std::vector<std::pair<size_t, size_t>> rows;  // [first, end) of each row
  size_t start = 0;
  int x = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x > 0 && x + s->Tabs[i].Width > avail) {
      rows.emplace_back(start, i);
      start = i;
      x = 0;
    }
    x += s->Tabs[i].Width + gap;
  }
  if (n) rows.emplace_back(start, n);
  int count = std::max(1, int(rows.size()));
  s->Rows = count;
  int selRow = 0;
  for (int r = 0; r < int(rows.size()); ++r)
    if (s->Cur >= int(rows[size_t(r)].first) && s->Cur < int(rows[size_t(r)].second)) selRow = r;
  for (int r = 0; r < int(rows.size()); ++r) {
    auto [first, end] = rows[size_t(r)];
    int place = (r - selRow + count - 1) % count;  // rows turn round so the selected one is last
    int used = int(end - first - 1) * gap;
    for (size_t i = first; i < end; ++i) used += s->Tabs[i].Width;
    int extra = count > 1 ? std::max(0, avail - used) : 0;
    int left = 2, k = 0, tabs = int(end - first);
    for (size_t i = first; i < end; ++i, ++k) {
      int w = s->Tabs[i].Width + extra / tabs + (k < extra % tabs ? 1 : 0);
      s->Rects[i] = RECT{left, 2 + place * rowH, left + w, 2 + (place + 1) * rowH};
      left += w + gap;
    }
  }
}

// The rectangle of tab i as drawn when not selected (empty when scrolled away).
RECT TabRect(HWND h, TTabState* s, int i) {
  Layout(h, s);
  if (i < 0 || i >= int(s->Rects.size())) return RECT{0, 0, 0, 0};
  return s->Rects[size_t(i)];
}

// Height of the tab rows above the frame.
int TabsHeight(HWND h, TTabState* s) {
  Layout(h, s);
  return s->Rows * RowHeight(h, s);
}

void UpdateScroller(HWND h, TTabState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  int total = 4 + std::max(0, int(s->Tabs.size()) - 1) * TabGap(h);
  for (auto& t : s->Tabs) total += t.Width;
  bool need = total > rc.right && !MultiLine(h);
  if (need && !s->Scroller) {
    s->Scroller = CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | UDS_HORZ, 0, 0, 10, 10, h,
                                  MenuFromId(kScrollerId), nullptr, nullptr);
  }
  if (!s->Scroller) return;
  if (!need) {
    ShowWindow(s->Scroller, SW_HIDE);
    s->First = 0;
    return;
  }
  int rowH = RowHeight(h, s);
  int sw = std::max(2 * GetSystemMetrics(SM_CXVSCROLL) - 4, 24);
  const int sh = std::min(rowH, 20);
  MoveWindow(s->Scroller, rc.right - sw, TabSideOf(h) == TTabSide::Bottom ? rc.bottom - 2 - sh : 2, sw, sh, TRUE);
  SendMessageA(s->Scroller, UDM_SETRANGE32, 0, std::max<LPARAM>(0, LPARAM(s->Tabs.size()) - 1));
  SendMessageA(s->Scroller, UDM_SETPOS32, 0, s->First);
  ShowWindow(s->Scroller, SW_SHOWNA);
}

void Relayout(HWND h, TTabState* s) {
  Measure(h, s);
  if (s->First >= int(s->Tabs.size())) s->First = std::max(0, int(s->Tabs.size()) - 1);
  UpdateScroller(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT Notify(HWND h, UINT code) {
  NMHDR n;
  return SendNotify(h, &n, code);
}

void EnsureVisible(HWND h, TTabState* s, int i) {
  if (i < 0 || MultiLine(h)) return;
  RECT rc;
  GetClientRect(h, &rc);
  int limit = rc.right - (s->Scroller && IsWindowVisible(s->Scroller) ? 40 : 2);
  if (i < s->First) s->First = i;
  while (s->First < i && TabRect(h, s, i).right > limit) ++s->First;
  if (s->Scroller) SendMessageA(s->Scroller, UDM_SETPOS32, 0, s->First);
}

// A change the user asks for: the parent may refuse it.
void UserSelect(HWND h, TTabState* s, int i) {
  if (i < 0 || i >= int(s->Tabs.size()) || i == s->Cur) return;
  if (Notify(h, TCN_SELCHANGING)) return;
  s->Cur = i;
  EnsureVisible(h, s, i);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, TCN_SELCHANGE);
}

// The frame around the page: the client area less the tab rows on their side.
RECT TabPageFrame(HWND h, TTabState* s, const RECT& rc) {
  const int band = 2 + TabsHeight(h, s);
  switch (TabSideOf(h)) {
    case TTabSide::Top: return RECT{0, band, rc.right, rc.bottom};
    case TTabSide::Bottom: return RECT{0, 0, rc.right, rc.bottom - band};
    case TTabSide::Left: return RECT{band, 0, rc.right, rc.bottom};
    case TTabSide::Right: return RECT{0, 0, rc.right - band, rc.bottom};
  }
  return rc;
}

// The selected tab stands 2 pixels out on its three open sides and 1 into the page frame.
RECT RaisedTab(TTabSide Side, RECT r) {
  InflateRect(&r, 2, 2);
  switch (Side) {
    case TTabSide::Top: r.bottom -= 1; break;
    case TTabSide::Bottom: r.top += 1; break;
    case TTabSide::Left: r.right -= 1; break;
    case TTabSide::Right: r.left += 1; break;
  }
  return r;
}

// The edges of a tab on the sides away from the page.
UINT OpenTabEdges(TTabSide Side) {
  switch (Side) {
    case TTabSide::Top: return BF_LEFT | BF_TOP | BF_RIGHT;
    case TTabSide::Bottom: return BF_LEFT | BF_BOTTOM | BF_RIGHT;
    case TTabSide::Left: return BF_LEFT | BF_TOP | BF_BOTTOM;
    case TTabSide::Right: return BF_TOP | BF_RIGHT | BF_BOTTOM;
  }
  return BF_RECT;
}

// The image and the caption of tab i centred in r: in a row side by side, in a column the image
// at the bottom and the caption above it reading upwards.
void PaintTabFace(HWND h, HDC dc, TTabState* s, int i, const RECT& r) {
  const TTab& t = s->Tabs[size_t(i)];
  const bool image = TabHasImage(s, t);
  const SIZE is = image ? TabImageSize(s) : SIZE{0, 0};
  const int textW = TextWidth(dc, t.Text), textH = LineHeight(dc);
  const int along = textW + (image ? is.cx + kTabImageGap : 0);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (!TabsVertical(h)) {
    const int x = r.left + (r.right - r.left - along) / 2;
    if (image) ImageList_Draw(s->Images, t.Image, dc, x, (r.top + r.bottom - is.cy) / 2, ILD_NORMAL);
    RECT tr{x + (image ? is.cx + kTabImageGap : 0), r.top, r.right, r.bottom};
    if (!image) tr = r;
    DrawTextA(dc, t.Text.c_str(), -1, &tr, (image ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  const int bottom = r.bottom - (r.bottom - r.top - along) / 2;
  if (image) ImageList_Draw(s->Images, t.Image, dc, (r.left + r.right - is.cx) / 2, bottom - is.cy, ILD_NORMAL);
  LOGFONTA lf{};
  GetObjectA(ToObj(FontOf(h)), sizeof lf, &lf);
  lf.lfEscapement = lf.lfOrientation = 900;
  HFONT upright = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, ToObj(upright));
  const int textBottom = bottom - (image ? is.cy + kTabImageGap : 0);
  TextOutA(dc, (r.left + r.right - textH) / 2, textBottom, t.Text.c_str(), int(t.Text.size()));
  SelectObject(dc, old);
  DeleteObject(ToObj(upright));
}

// A button tab: raised, or pushed in when selected; a flat one shows only its pushed state, with
// an etched line in the gap before it.
void PaintButtonTab(HWND h, HDC dc, TTabLook Look, bool Selected, const RECT& r, HBRUSH Face) {
  RECT e = r;
  if (Look == TTabLook::Buttons) {
    FillRect(dc, &e, Face);
    DrawEdge(dc, &e, Selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    return;
  }
  if (Selected) {
    FillRect(dc, &e, GetSysColorBrush(COLOR_3DLIGHT));
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  } else {
    FillRect(dc, &e, Face);
  }
  if (TabsVertical(h)) {
    if (r.top > 6) {
      RECT sep{r.left, r.top - 6, r.right, r.top - 4};
      DrawEdge(dc, &sep, EDGE_ETCHED, BF_TOP);
    }
  } else if (r.left > 6) {
    RECT sep{r.left - 6, r.top, r.left - 4, r.bottom};
    DrawEdge(dc, &sep, EDGE_ETCHED, BF_LEFT);
  }
}

void Paint(HWND h, HDC dc, TTabState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, br);
  Layout(h, s);
  const TTabSide side = TabSideOf(h);
  const TTabLook look = TabLookOf(h);
  if (look == TTabLook::Tabs) {
    RECT frame = TabPageFrame(h, s, rc);
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  }
  SetBkMode(dc, TRANSPARENT);
  const bool scroller = s->Scroller && IsWindowVisible(s->Scroller);
  int clipRight = rc.right - (scroller ? 44 : 0);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < int(s->Tabs.size()); ++i) {
      bool sel = i == s->Cur;
      if ((pass == 1) != sel) continue;  // the selected tab last, over its neighbours
      RECT r = s->Rects[size_t(i)];
      if (r.right <= r.left || r.left >= clipRight) continue;
      RECT t = r;
      if (look == TTabLook::Tabs) {
        if (sel) r = RaisedTab(side, r);
        FillRect(dc, &r, br);
        RECT e = r;
        DrawEdge(dc, &e, EDGE_RAISED, OpenTabEdges(side) | BF_SOFT);
        t = r;  // inside the outer edge, one pixel further in on a raised tab
        const int in = sel ? 2 : 1;
        switch (side) {
          case TTabSide::Top: t.top += in; break;
          case TTabSide::Bottom: t.bottom -= in; break;
          case TTabSide::Left: t.left += in; break;
          case TTabSide::Right: t.right -= in; break;
        }
      } else {
        PaintButtonTab(h, dc, look, sel, r, br);
        if (sel) OffsetRect(&t, 1, 1);  // a pushed button's face moves with it
      }
      if (StyleOf(h) & TCS_OWNERDRAWFIXED) {
        int saved = SaveDC(dc);
        RECT face = t;
        InflateRect(&face, -2, -1);
        SendDrawItem(h, ODT_TAB, UINT(i), sel ? ODS_SELECTED : 0, dc, face, ULONG_PTR(s->Tabs[size_t(i)].Param));
        RestoreDC(dc, saved);
        continue;
      }
      const int savedFace = SaveDC(dc);  // a caption longer than its tab stays inside it
      IntersectClipRect(dc, t.left, t.top, t.right, t.bottom);
      PaintTabFace(h, dc, s, i, t);
      RestoreDC(dc, savedFace);
      if (sel && s->Focus) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
      }
    }
  }
  SelectObject(dc, oldFont);
}

int HitTest(HWND h, TTabState* s, POINT p) {
  Layout(h, s);
  for (int i = 0; i < int(s->Tabs.size()); ++i) {
    RECT r = s->Rects[size_t(i)];
    if (i == s->Cur && TabLookOf(h) == TTabLook::Tabs) InflateRect(&r, 2, 2);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// The message handlers: each takes the control, its state and the message's parameters and returns
// the message's result.

LRESULT TabFocus(HWND h, TTabState* s, bool focused) {
  s->Focus = focused;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT TabLButtonDown(HWND h, TTabState* s, LPARAM l) {
  int i = HitTest(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
  if (i >= 0) {
    if (!(StyleOf(h) & TCS_FOCUSNEVER) && GetFocus() != h) SetFocus(h);
    UserSelect(h, s, i);
  }
  return 0;
}

LRESULT TabKeyDown(HWND h, TTabState* s, WPARAM w) {
  if (w == VK_LEFT) UserSelect(h, s, s->Cur - 1);
  else if (w == VK_RIGHT) UserSelect(h, s, s->Cur + 1);
  else if (w == VK_HOME) UserSelect(h, s, 0);
  else if (w == VK_END) UserSelect(h, s, int(s->Tabs.size()) - 1);
  return 0;
}

LRESULT TabHScroll(HWND h, TTabState* s, WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) == s->Scroller && LOWORD(w) == SB_THUMBPOSITION) {
    s->First = std::clamp(int(SHORT(HIWORD(w))), 0, std::max(0, int(s->Tabs.size()) - 1));
    InvalidateRect(h, nullptr, TRUE);
  }
  return 0;
}

LRESULT TabInsertItem(HWND h, TTabState* s, WPARAM w, LPARAM l) {
  auto* it = reinterpret_cast<const TCITEMA*>(l);
  if (!it) return -1;
  int at = std::clamp(int(w), 0, int(s->Tabs.size()));
  TTab t;
  if ((it->mask & TCIF_TEXT) && it->pszText) t.Text = it->pszText;
  if (it->mask & TCIF_IMAGE) t.Image = it->iImage;
  if (it->mask & TCIF_PARAM) t.Param = it->lParam;
  s->Tabs.insert(s->Tabs.begin() + at, t);
  if (s->Cur >= at) ++s->Cur;
  if (s->Cur < 0) s->Cur = 0;  // the first tab is selected when it arrives
  Relayout(h, s);
  return at;
}

bool IsTab(const TTabState* s, WPARAM w) { return int(w) >= 0 && int(w) < int(s->Tabs.size()); }

LRESULT TabSetItem(HWND h, TTabState* s, WPARAM w, LPARAM l) {
  auto* it = reinterpret_cast<const TCITEMA*>(l);
  if (!it || !IsTab(s, w)) return FALSE;
  TTab& t = s->Tabs[w];
  if ((it->mask & TCIF_TEXT) && it->pszText) t.Text = it->pszText;
  if (it->mask & TCIF_IMAGE) t.Image = it->iImage;
  if (it->mask & TCIF_PARAM) t.Param = it->lParam;
  Relayout(h, s);
  return TRUE;
}

LRESULT TabGetItem(TTabState* s, WPARAM w, LPARAM l) {
  auto* it = reinterpret_cast<TCITEMA*>(l);
  if (!it || !IsTab(s, w)) return FALSE;
  const TTab& t = s->Tabs[w];
  if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) CopyOut(t.Text, WPARAM(it->cchTextMax), LPARAM(it->pszText));
  if (it->mask & TCIF_IMAGE) it->iImage = t.Image;
  if (it->mask & TCIF_PARAM) it->lParam = t.Param;
  return TRUE;
}

LRESULT TabDeleteItem(HWND h, TTabState* s, WPARAM w) {
  if (!IsTab(s, w)) return FALSE;
  int i = int(w);
  s->Tabs.erase(s->Tabs.begin() + i);
  if (s->Cur == i) s->Cur = -1;
  else if (s->Cur > i) --s->Cur;
  Relayout(h, s);
  return TRUE;
}

LRESULT TabDeleteAllItems(HWND h, TTabState* s) {
  s->Tabs.clear();
  s->Cur = -1;
  s->First = 0;
  Relayout(h, s);
  return TRUE;
}

LRESULT TabGetItemRect(HWND h, TTabState* s, WPARAM w, LPARAM l) {
  if (!IsTab(s, w) || !l) return FALSE;
  *reinterpret_cast<RECT*>(l) = TabRect(h, s, int(w));
  return TRUE;
}

LRESULT TabSetCurSel(HWND h, TTabState* s, WPARAM w) {
  int old = s->Cur;
  if (!IsTab(s, w)) return -1;
  s->Cur = int(w);
  EnsureVisible(h, s, s->Cur);
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

LRESULT TabHitTest(HWND h, TTabState* s, LPARAM l) {
  auto* hi = reinterpret_cast<TCHITTESTINFO*>(l);
  if (!hi) return -1;
  int i = HitTest(h, s, hi->pt);
  hi->flags = i >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
  return i;
}

LRESULT TabAdjustRect(HWND h, TTabState* s, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<RECT*>(l);
  if (!r) return 0;
  // 4 on every side, and the tab rows on theirs
  const int band = 2 + TabsHeight(h, s);
  const int sign = w ? -1 : 1;  // display to window, or window to display
  r->left += sign * (4 + (TabSideOf(h) == TTabSide::Left ? band : 0));
  r->top += sign * (4 + (TabSideOf(h) == TTabSide::Top ? band : 0));
  r->right -= sign * (4 + (TabSideOf(h) == TTabSide::Right ? band : 0));
  r->bottom -= sign * (4 + (TabSideOf(h) == TTabSide::Bottom ? band : 0));
  return 0;
}

LRESULT TabSetItemSize(HWND h, TTabState* s, LPARAM l) {
  LRESULT old = MAKELONG(WORD(s->FixedWidth), WORD(s->FixedHeight));
  if (StyleOf(h) & TCS_FIXEDWIDTH) s->FixedWidth = LOWORD(l);
  s->FixedHeight = HIWORD(l);
  Relayout(h, s);
  return old;
}

LRESULT TabSetPadding(HWND h, TTabState* s, LPARAM l) {
  s->PadX = LOWORD(l);
  s->PadY = HIWORD(l);
  Relayout(h, s);
  return 0;
}

LRESULT TabSetMinTabWidth(HWND h, TTabState* s, LPARAM l) {
  int old = s->MinWidth;
  s->MinWidth = std::max(0, int(l));
  Relayout(h, s);
  return old;
}

LRESULT TabSetImageList(HWND h, TTabState* s, LPARAM l) {
  HIMAGELIST old = s->Images;
  s->Images = reinterpret_cast<HIMAGELIST>(l);
  Relayout(h, s);
  return LRESULT(old);
}

LRESULT TabGetRowCount(HWND h, TTabState* s) {
  Layout(h, s);
  return s->Rows;
}

}  // namespace

LRESULT TabProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TTabState* s = g_tabState.Enter(h, msg, w, l, &answer, false);
  if (!s) return answer;
  if (HandleFont(h, msg, w, l, &answer)) {
    if (msg == WM_SETFONT) Relayout(h, s);
    return answer;
  }
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_SIZE: UpdateScroller(h, s); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: return TabFocus(h, s, true);
    case WM_KILLFOCUS: return TabFocus(h, s, false);
    case WM_LBUTTONDOWN: return TabLButtonDown(h, s, l);
    case WM_LBUTTONDBLCLK: return TabLButtonDown(h, s, l);  // a quick second click on another tab is a click too
    case WM_KEYDOWN: return TabKeyDown(h, s, w);
    case WM_HSCROLL: return TabHScroll(h, s, w, l);
    case WM_NOTIFY: return 0;  // the scroller's UDN_DELTAPOS: always allowed
    case TCM_GETITEMCOUNT: return LRESULT(s->Tabs.size());
    case TCM_INSERTITEMA: return TabInsertItem(h, s, w, l);
    case TCM_SETITEMA: return TabSetItem(h, s, w, l);
    case TCM_GETITEMA: return TabGetItem(s, w, l);
    case TCM_DELETEITEM: return TabDeleteItem(h, s, w);
    case TCM_DELETEALLITEMS: return TabDeleteAllItems(h, s);
    case TCM_GETITEMRECT: return TabGetItemRect(h, s, w, l);
    case TCM_GETCURSEL: return s->Cur;
    case TCM_SETCURSEL: return TabSetCurSel(h, s, w);
    case TCM_GETCURFOCUS: return s->Cur;
    case TCM_SETCURFOCUS: UserSelect(h, s, int(w)); return 0;
    case TCM_HITTEST: return TabHitTest(h, s, l);
    case TCM_ADJUSTRECT: return TabAdjustRect(h, s, w, l);
    case TCM_SETITEMSIZE: return TabSetItemSize(h, s, l);
    case TCM_SETPADDING: return TabSetPadding(h, s, l);
    case TCM_SETMINTABWIDTH: return TabSetMinTabWidth(h, s, l);
    case TCM_SETIMAGELIST: return TabSetImageList(h, s, l);
    case TCM_GETIMAGELIST: return LRESULT(s->Images);
    case TCM_GETROWCOUNT: return TabGetRowCount(h, s);
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

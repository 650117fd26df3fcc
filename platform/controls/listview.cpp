// "SysListView32" in its list and report views: items with sub-items, single and multiple
// selection, custom-draw stages and item-change notifications. The list view lays items out
// in columns from top to bottom and scrolls sideways; the report view has one row per item,
// its columns side by side (no header window), and scrolls down.
#include <algorithm>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

struct TLvItem {
  std::vector<std::string> Texts{std::string()};
  UINT State = 0;
  LPARAM Param = 0;
};
struct TLvColumn {
  std::string Text;
  int Width = 100;
};

struct TLvState {
  std::vector<TLvItem> Items;
  std::vector<TLvColumn> Columns;
  int ListWidth = 0;  // column width of the list view, 0 = from the texts
  int Scroll = 0;     // first column (list) or first row (report) shown
  int Anchor = -1;
  bool Focus = false;
};
TStateMap<TLvState> g_state;

DWORD View(HWND h) { return StyleOf(h) & LVS_TYPEMASK; }
bool Report(HWND h) { return View(h) == LVS_REPORT; }

int RowHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return lh + 2;
}

int RowsPerColumn(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max(1, int(rc.bottom) / RowHeight(h));
}

int ListColumnWidth(HWND h, TLvState* s) {
  if (s->ListWidth > 0) return s->ListWidth;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int w = 60;
  for (auto& it : s->Items) w = std::max(w, TextWidth(dc, it.Texts[0]) + 16);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return w;
}

RECT ItemRect(HWND h, TLvState* s, int i) {
  int rh = RowHeight(h);
  if (Report(h)) {
    RECT rc;
    GetClientRect(h, &rc);
    int w = 0;
    for (auto& c : s->Columns) w += c.Width;
    if (s->Columns.empty()) w = rc.right;
    int y = (i - s->Scroll) * rh;
    return RECT{0, y, w, y + rh};
  }
  int rows = RowsPerColumn(h), cw = ListColumnWidth(h, s);
  int col = i / rows - s->Scroll, row = i % rows;
  return RECT{col * cw, row * rh, col * cw + cw, row * rh + rh};
}

void UpdateScroll(HWND h, TLvState* s) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  RECT rc;
  GetClientRect(h, &rc);
  int n = int(s->Items.size());
  if (Report(h)) {
    si.nMax = std::max(0, n - 1);
    si.nPage = UINT(RowsPerColumn(h));
    si.nPos = s->Scroll;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  } else {
    int rows = RowsPerColumn(h), cols = (n + rows - 1) / rows;
    si.nMax = std::max(0, cols - 1);
    si.nPage = UINT(std::max(1, int(rc.right) / ListColumnWidth(h, s)));
    si.nPos = s->Scroll;
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
  }
}

int ScrollLimit(HWND h, TLvState* s) {
  int n = int(s->Items.size());
  RECT rc;
  GetClientRect(h, &rc);
  if (Report(h)) return std::max(0, n - RowsPerColumn(h));
  int rows = RowsPerColumn(h), cols = (n + rows - 1) / rows;
  return std::max(0, cols - std::max(1, int(rc.right) / ListColumnWidth(h, s)));
}

void SetScroll(HWND h, TLvState* s, int v) {
  v = std::clamp(v, 0, ScrollLimit(h, s));
  if (v == s->Scroll) return;
  s->Scroll = v;
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void EnsureVisible(HWND h, TLvState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return;
  RECT rc;
  GetClientRect(h, &rc);
  if (Report(h)) {
    int vis = RowsPerColumn(h);
    if (i < s->Scroll) SetScroll(h, s, i);
    else if (i >= s->Scroll + vis) SetScroll(h, s, i - vis + 1);
  } else {
    int col = i / RowsPerColumn(h), vis = std::max(1, int(rc.right) / ListColumnWidth(h, s));
    if (col < s->Scroll) SetScroll(h, s, col);
    else if (col >= s->Scroll + vis) SetScroll(h, s, col - vis + 1);
  }
}

LRESULT SendNotify(HWND h, NMHDR* n, UINT code) {
  n->hwndFrom = h;
  n->idFrom = UINT_PTR(IdOf(h));
  n->code = code;
  HWND parent = GetParent(h);
  return parent ? SendMessageA(parent, WM_NOTIFY, n->idFrom, LPARAM(n)) : 0;
}

// Changes an item's state with LVN_ITEMCHANGING (which may refuse) and LVN_ITEMCHANGED.
bool SetState(HWND h, TLvState* s, int i, UINT state, UINT mask) {
  TLvItem& it = s->Items[size_t(i)];
  UINT now = (it.State & ~mask) | (state & mask);
  if (now == it.State) return true;
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.uOldState = it.State;
  nm.uNewState = now;
  nm.uChanged = LVIF_STATE;
  nm.lParam = it.Param;
  if (SendNotify(h, &nm.hdr, LVN_ITEMCHANGING)) return false;
  if (i >= int(s->Items.size())) return false;
  s->Items[size_t(i)].State = now;
  RECT r = ItemRect(h, s, i);
  InvalidateRect(h, &r, TRUE);
  SendNotify(h, &nm.hdr, LVN_ITEMCHANGED);
  return true;
}

void SelectOnly(HWND h, TLvState* s, int keep) {
  for (int k = 0; k < int(s->Items.size()); ++k)
    if (k != keep && (s->Items[size_t(k)].State & LVIS_SELECTED)) SetState(h, s, k, 0, LVIS_SELECTED);
}

int Focused(TLvState* s) {
  for (int k = 0; k < int(s->Items.size()); ++k)
    if (s->Items[size_t(k)].State & LVIS_FOCUSED) return k;
  return -1;
}

void MoveFocus(HWND h, TLvState* s, int i) {
  int f = Focused(s);
  if (f >= 0 && f != i) SetState(h, s, f, 0, LVIS_FOCUSED);
  if (i >= 0) SetState(h, s, i, LVIS_FOCUSED, LVIS_FOCUSED);
}

void UserSelect(HWND h, TLvState* s, int i, bool shift, bool ctrl) {
  bool single = StyleOf(h) & LVS_SINGLESEL;
  if (i < 0) {
    if (!ctrl && !shift) SelectOnly(h, s, -1);
    return;
  }
  if (single || (!shift && !ctrl)) {
    SelectOnly(h, s, i);
    SetState(h, s, i, LVIS_SELECTED, LVIS_SELECTED);
    s->Anchor = i;
  } else if (shift && s->Anchor >= 0) {
    int a = std::min(s->Anchor, i), b = std::max(s->Anchor, i);
    for (int k = 0; k < int(s->Items.size()); ++k) {
      bool on = k >= a && k <= b;
      if (on || !ctrl) SetState(h, s, k, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  } else {
    SetState(h, s, i, (s->Items[size_t(i)].State & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    s->Anchor = i;
  }
  MoveFocus(h, s, i);
  EnsureVisible(h, s, i);
}

int HitTest(HWND h, TLvState* s, POINT p) {
  for (int i = 0; i < int(s->Items.size()); ++i) {
    RECT r = ItemRect(h, s, i);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

void Paint(HWND h, HDC dc, TLvState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  NMLVCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  LRESULT want = SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (!(want & CDRF_SKIPDEFAULT)) {
    HBRUSH bg = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &rc, bg);
    SetBkMode(dc, TRANSPARENT);
    bool showSel = s->Focus || (StyleOf(h) & LVS_SHOWSELALWAYS);
    for (int i = 0; i < int(s->Items.size()); ++i) {
      RECT r = ItemRect(h, s, i);
      if (r.right <= 0 || r.bottom <= 0 || r.left >= rc.right || r.top >= rc.bottom) continue;
      TLvItem& it = s->Items[size_t(i)];
      bool sel = (it.State & LVIS_SELECTED) != 0;
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.rc = r;
      cd.nmcd.dwItemSpec = DWORD_PTR(i);
      cd.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | ((it.State & LVIS_FOCUSED) && s->Focus ? CDIS_FOCUS : 0);
      cd.nmcd.lItemlParam = it.Param;
      cd.clrText = GetSysColor(sel && showSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
      cd.clrTextBk = GetSysColor(sel && showSel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
      LRESULT itemWant = (want & CDRF_NOTIFYITEMDRAW) ? SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW) : CDRF_DODEFAULT;
      if (!(itemWant & CDRF_SKIPDEFAULT)) {
        RECT label = r;
        if (!Report(h)) {
          label.right = label.left + std::min<LONG>(r.right - r.left, TextWidth(dc, it.Texts[0]) + 6);
        }
        if ((sel && showSel) || cd.clrTextBk != GetSysColor(COLOR_WINDOW)) {
          HBRUSH b = CreateSolidBrush(cd.clrTextBk);
          FillRect(dc, &label, b);
          DeleteObject(b);
        }
        SetTextColor(dc, cd.clrText);
        if (Report(h) && !s->Columns.empty()) {
          int x = 0;
          for (size_t c = 0; c < s->Columns.size(); ++c) {
            RECT cell{x + 2, r.top, x + s->Columns[c].Width - 2, r.bottom};
            if (c < it.Texts.size())
              DrawTextA(dc, it.Texts[c].c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += s->Columns[c].Width;
          }
        } else {
          RECT t = label;
          t.left += 3;
          DrawTextA(dc, it.Texts[0].c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if ((it.State & LVIS_FOCUSED) && s->Focus) DrawFocusRect(dc, &label);
      }
      if (itemWant & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      }
    }
  }
  if (want & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    cd.nmcd.rc = rc;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
}

}  // namespace

LRESULT ListViewProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TLvState* s = g_state.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  int n = int(s->Items.size());
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); });
      return 0;
    case WM_SIZE:
      SetScroll(h, s, s->Scroll);
      UpdateScroll(h, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->Focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      if (GetFocus() != h) SetFocus(h);
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      int i = HitTest(h, s, p);
      bool keep = msg == WM_RBUTTONDOWN && i >= 0 && (s->Items[size_t(i)].State & LVIS_SELECTED);
      if (!keep) UserSelect(h, s, i, (w & MK_SHIFT) != 0, (w & MK_CONTROL) != 0);
      NMHDR nm;
      SendNotify(h, &nm, msg == WM_RBUTTONDOWN ? NM_RCLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
      return 0;
    }
    case WM_MOUSEWHEEL:
      SetScroll(h, s, s->Scroll - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * (Report(h) ? 3 : 1));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      int v = s->Scroll;
      switch (LOWORD(w)) {
        case SB_LINEUP: --v; break;
        case SB_LINEDOWN: ++v; break;
        case SB_PAGEUP: v -= 3; break;
        case SB_PAGEDOWN: v += 3; break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: v = int(HIWORD(w)); break;
      }
      SetScroll(h, s, v);
      return 0;
    }
    case WM_KEYDOWN: {
      if (!n) return 0;
      int f = std::max(0, Focused(s));
      int rows = RowsPerColumn(h), to = f;
      switch (w) {
        case VK_UP: to = f - 1; break;
        case VK_DOWN: to = f + 1; break;
        case VK_LEFT: to = Report(h) ? f : f - rows; break;
        case VK_RIGHT: to = Report(h) ? f : f + rows; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = f - rows; break;
        case VK_NEXT: to = f + rows; break;
        case VK_SPACE:
          UserSelect(h, s, f, false, GetKeyState(VK_CONTROL) < 0);
          return 0;
        default: return 0;
      }
      to = std::clamp(to, 0, n - 1);
      bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
      if (ctrl && !shift) {
        MoveFocus(h, s, to);
        EnsureVisible(h, s, to);
      } else {
        UserSelect(h, s, to, shift, false);
      }
      return 0;
    }
    case LVM_GETITEMCOUNT:
      return n;
    case LVM_INSERTITEMA: {
      auto* it = reinterpret_cast<const LVITEMA*>(l);
      if (!it) return -1;
      int at = std::clamp(it->iItem, 0, n);
      TLvItem item;
      if ((it->mask & LVIF_TEXT) && it->pszText) item.Texts[0] = it->pszText;
      if (it->mask & LVIF_PARAM) item.Param = it->lParam;
      if (it->mask & LVIF_STATE) item.State = it->state & it->stateMask;
      s->Items.insert(s->Items.begin() + at, item);
      if (s->Anchor >= at) ++s->Anchor;
      UpdateScroll(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case LVM_DELETEITEM:
      if (int(w) < 0 || int(w) >= n) return FALSE;
      s->Items.erase(s->Items.begin() + int(w));
      if (s->Anchor >= int(w)) --s->Anchor;
      SetScroll(h, s, s->Scroll);
      UpdateScroll(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->Items.clear();
      s->Anchor = -1;
      s->Scroll = 0;
      UpdateScroll(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_SETITEMA:
    case LVM_GETITEMA: {
      auto* it = reinterpret_cast<LVITEMA*>(l);
      if (!it || it->iItem < 0 || it->iItem >= n) return FALSE;
      TLvItem& item = s->Items[size_t(it->iItem)];
      size_t sub = size_t(std::max(0, it->iSubItem));
      if (msg == LVM_SETITEMA) {
        if ((it->mask & LVIF_TEXT) && it->pszText) {
          if (item.Texts.size() <= sub) item.Texts.resize(sub + 1);
          item.Texts[sub] = it->pszText;
        }
        if (it->mask & LVIF_PARAM) item.Param = it->lParam;
        if (it->mask & LVIF_STATE) SetState(h, s, it->iItem, it->state, it->stateMask);
        InvalidateRect(h, nullptr, TRUE);
      } else {
        if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0)
          CopyOut(sub < item.Texts.size() ? item.Texts[sub] : std::string(), WPARAM(it->cchTextMax), LPARAM(it->pszText));
        if (it->mask & LVIF_PARAM) it->lParam = item.Param;
        if (it->mask & LVIF_STATE) it->state = item.State & it->stateMask;
      }
      return TRUE;
    }
    case LVM_SETITEMTEXTA:
    case LVM_GETITEMTEXTA: {
      auto* it = reinterpret_cast<LVITEMA*>(l);
      if (!it || int(w) < 0 || int(w) >= n) return 0;
      it->iItem = int(w);
      it->mask = LVIF_TEXT;
      return ListViewProc(h, msg == LVM_SETITEMTEXTA ? LVM_SETITEMA : LVM_GETITEMA, 0, l);
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMA*>(l);
      if (!it) return FALSE;
      if (int(w) == -1) {
        for (int k = 0; k < n; ++k) SetState(h, s, k, it->state, it->stateMask);
        return TRUE;
      }
      if (int(w) < 0 || int(w) >= n) return FALSE;
      return SetState(h, s, int(w), it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE:
      if (int(w) < 0 || int(w) >= n) return 0;
      return s->Items[w].State & UINT(l);
    case LVM_GETNEXTITEM: {
      UINT want = UINT(LOWORD(l)) & (LVNI_SELECTED | LVNI_FOCUSED);
      for (int k = int(w) + 1; k < n; ++k) {
        UINT st = s->Items[size_t(k)].State;
        if ((!(want & LVNI_SELECTED) || (st & LVIS_SELECTED)) && (!(want & LVNI_FOCUSED) || (st & LVIS_FOCUSED))) return k;
      }
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->Items.begin(), s->Items.end(), [](const TLvItem& it) { return it.State & LVIS_SELECTED; });
    case LVM_GETITEMRECT: {
      if (int(w) < 0 || int(w) >= n || !l) return FALSE;
      RECT* r = reinterpret_cast<RECT*>(l);
      UINT code = UINT(r->left);
      *r = ItemRect(h, s, int(w));
      if (code == LVIR_LABEL && !Report(h)) {
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
        r->right = r->left + std::min<LONG>(r->right - r->left, TextWidth(dc, s->Items[w].Texts[0]) + 6);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
      }
      return TRUE;
    }
    case LVM_ENSUREVISIBLE:
      EnsureVisible(h, s, int(w));
      return TRUE;
    case LVM_REDRAWITEMS:
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETTOPINDEX:
      return Report(h) ? s->Scroll : s->Scroll * RowsPerColumn(h);
    case LVM_INSERTCOLUMNA: {
      auto* c = reinterpret_cast<const LVCOLUMNA*>(l);
      if (!c) return -1;
      TLvColumn col;
      if ((c->mask & LVCF_TEXT) && c->pszText) col.Text = c->pszText;
      if (c->mask & LVCF_WIDTH) col.Width = c->cx;
      int at = std::clamp(int(w), 0, int(s->Columns.size()));
      s->Columns.insert(s->Columns.begin() + at, col);
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case LVM_SETCOLUMNWIDTH:
      if (!Report(h)) {
        s->ListWidth = std::max(0, int(SHORT(LOWORD(l))));
      } else if (int(w) >= 0 && int(w) < int(s->Columns.size())) {
        s->Columns[w].Width = std::max(0, int(SHORT(LOWORD(l))));
      } else {
        return FALSE;
      }
      UpdateScroll(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      if (!Report(h)) return ListColumnWidth(h, s);
      return int(w) >= 0 && int(w) < int(s->Columns.size()) ? s->Columns[w].Width : 0;
    case LVM_HITTEST: {
      auto* p = reinterpret_cast<POINT*>(l);
      return p ? HitTest(h, s, *p) : -1;
    }
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

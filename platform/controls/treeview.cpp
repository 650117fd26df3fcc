// "SysTreeView32": items under items, expanded and collapsed, one selected; a change of the
// selection or of an item's expansion asks the parent first (TVN_SELCHANGING,
// TVN_ITEMEXPANDING: non-zero refuses) and reports itself after.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

struct TNode {
  std::string Text;
  LPARAM Param = 0;
  int Image = 0, SelImage = 0;
  int Children = -1;  // the TVIF_CHILDREN answer; -1: from the item's children
  bool Expanded = false;
  TNode* Parent = nullptr;
  std::vector<TNode*> Kids;
};

struct TTreeState {
  std::vector<std::unique_ptr<TNode>> All;
  TNode Root;
  TNode* Sel = nullptr;
  int Indent = 19;
  int Top = 0;  // first visible row
  bool Focus = false;
  LPARAM ImageList = 0;
};
TStateMap<TTreeState> g_state;

TNode* N(HTREEITEM h) { return reinterpret_cast<TNode*>(h); }
HTREEITEM H(TNode* n) { return reinterpret_cast<HTREEITEM>(n); }

bool HasKids(TNode* n) { return n->Children >= 0 ? n->Children > 0 : !n->Kids.empty(); }

void Visible(TNode* n, std::vector<TNode*>* out) {
  for (TNode* k : n->Kids) {
    out->push_back(k);
    if (k->Expanded) Visible(k, out);
  }
}
std::vector<TNode*> Rows(TTreeState* s) {
  std::vector<TNode*> v;
  Visible(&s->Root, &v);
  return v;
}
int Level(TNode* n) {
  int l = -1;
  for (; n; n = n->Parent) ++l;
  return l;
}

int RowHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max(16, lh + 2);
}

bool Valid(TTreeState* s, TNode* n) {
  if (!n) return false;
  for (auto& p : s->All)
    if (p.get() == n) return true;
  return false;
}

int IndentOf(HWND h, TTreeState* s, TNode* n) {
  bool atRoot = StyleOf(h) & (TVS_LINESATROOT);
  return (Level(n) + (atRoot ? 1 : 0)) * s->Indent;
}

LRESULT SendTv(HWND h, UINT code, TNode* oldN, TNode* newN, UINT action) {
  NMTREEVIEWA nm;
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = UINT_PTR(IdOf(h));
  nm.hdr.code = code;
  nm.action = action;
  if (oldN) {
    nm.itemOld.hItem = H(oldN);
    nm.itemOld.lParam = oldN->Param;
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  }
  if (newN) {
    nm.itemNew.hItem = H(newN);
    nm.itemNew.lParam = newN->Param;
    nm.itemNew.state = newN->Expanded ? TVIS_EXPANDED : 0;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  }
  HWND parent = GetParent(h);
  return parent ? SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, LPARAM(&nm)) : 0;
}

void UpdateScroll(HWND h, TTreeState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = std::max(0, int(Rows(s).size()) - 1);
  si.nPage = UINT(std::max(1, int(rc.bottom) / RowHeight(h)));
  si.nPos = s->Top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void SetTop(HWND h, TTreeState* s, int top) {
  RECT rc;
  GetClientRect(h, &rc);
  int rows = int(Rows(s).size()), vis = std::max(1, int(rc.bottom) / RowHeight(h));
  top = std::clamp(top, 0, std::max(0, rows - vis));
  if (top != s->Top) {
    s->Top = top;
    InvalidateRect(h, nullptr, TRUE);
  }
  UpdateScroll(h, s);
}

void EnsureVisible(HWND h, TTreeState* s, TNode* n) {
  for (TNode* p = n->Parent; p && p != &s->Root; p = p->Parent) p->Expanded = true;
  auto rows = Rows(s);
  int i = int(std::find(rows.begin(), rows.end(), n) - rows.begin());
  RECT rc;
  GetClientRect(h, &rc);
  int vis = std::max(1, int(rc.bottom) / RowHeight(h));
  if (i < s->Top) SetTop(h, s, i);
  else if (i >= s->Top + vis) SetTop(h, s, i - vis + 1);
  InvalidateRect(h, nullptr, TRUE);
}

bool Select(HWND h, TTreeState* s, TNode* n, UINT action) {
  if (n == s->Sel) return true;
  if (SendTv(h, TVN_SELCHANGINGA, s->Sel, n, action)) return false;
  TNode* old = s->Sel;
  s->Sel = n;
  if (n) EnsureVisible(h, s, n);
  InvalidateRect(h, nullptr, TRUE);
  SendTv(h, TVN_SELCHANGEDA, old, n, action);
  return true;
}

bool Expand(HWND h, TTreeState* s, TNode* n, UINT how) {
  if (!n || n == &s->Root) return false;
  bool want = how == TVE_TOGGLE ? !n->Expanded : how == TVE_EXPAND;
  if (want == n->Expanded) return true;
  UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
  if (SendTv(h, TVN_ITEMEXPANDINGA, nullptr, n, action)) return false;
  n->Expanded = want;
  // a collapse that hides the selection moves it to the collapsed item
  if (!want && s->Sel)
    for (TNode* p = s->Sel->Parent; p; p = p->Parent)
      if (p == n) {
        Select(h, s, n, TVC_UNKNOWN);
        break;
      }
  SetTop(h, s, s->Top);
  InvalidateRect(h, nullptr, TRUE);
  SendTv(h, TVN_ITEMEXPANDEDA, nullptr, n, action);
  return true;
}

void Delete(TTreeState* s, TNode* n) {
  while (!n->Kids.empty()) Delete(s, n->Kids.back());
  if (n->Parent) {
    auto& k = n->Parent->Kids;
    k.erase(std::remove(k.begin(), k.end(), n), k.end());
  }
  if (s->Sel == n) s->Sel = nullptr;
  s->All.erase(std::remove_if(s->All.begin(), s->All.end(), [n](auto& p) { return p.get() == n; }), s->All.end());
}

void Paint(HWND h, HDC dc, TTreeState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  int rh = RowHeight(h);
  auto rows = Rows(s);
  bool buttons = StyleOf(h) & TVS_HASBUTTONS;
  bool showSel = s->Focus || (StyleOf(h) & TVS_SHOWSELALWAYS);
  for (int i = s->Top; i < int(rows.size()); ++i) {
    int y = (i - s->Top) * rh;
    if (y >= rc.bottom) break;
    TNode* n = rows[size_t(i)];
    int x = IndentOf(h, s, n);
    if (buttons && HasKids(n) && x >= s->Indent) {
      RECT b{x - s->Indent + (s->Indent - 9) / 2, y + (rh - 9) / 2, 0, 0};
      b.right = b.left + 9;
      b.bottom = b.top + 9;
      FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
      HBRUSH t = GetSysColorBrush(COLOR_WINDOWTEXT);
      RECT hb{b.left + 2, b.top + 4, b.right - 2, b.top + 5};
      FillRect(dc, &hb, t);
      if (!n->Expanded) {
        RECT vb{b.left + 4, b.top + 2, b.left + 5, b.bottom - 2};
        FillRect(dc, &vb, t);
      }
    }
    RECT label{x + 2, y, x + 6 + TextWidth(dc, n->Text), y + rh};
    bool sel = n == s->Sel;
    if (sel && showSel) {
      FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    RECT t = label;
    t.left += 2;
    DrawTextA(dc, n->Text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (sel && s->Focus) DrawFocusRect(dc, &label);
  }
  SelectObject(dc, oldFont);
}

TNode* HitTest(HWND h, TTreeState* s, POINT p, UINT* flags) {
  auto rows = Rows(s);
  int rh = RowHeight(h);
  int i = s->Top + (p.y < 0 ? -1 : p.y / rh);
  *flags = TVHT_NOWHERE;
  if (i < 0 || i >= int(rows.size())) return nullptr;
  TNode* n = rows[size_t(i)];
  int x = IndentOf(h, s, n);
  if (p.x < x) *flags = (p.x >= x - s->Indent && HasKids(n)) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else *flags = TVHT_ONITEMLABEL;
  return n;
}

}  // namespace

LRESULT TreeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TTreeState* s = g_state.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); });
      return 0;
    case WM_SIZE:
      SetTop(h, s, s->Top);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->Focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != h) SetFocus(h);
      UINT flags;
      TNode* n = HitTest(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &flags);
      if (!n) return 0;
      if (flags == TVHT_ONITEMBUTTON || msg == WM_LBUTTONDBLCLK) Expand(h, s, n, TVE_TOGGLE);
      else Select(h, s, n, TVC_BYMOUSE);
      NMHDR nm;
      nm.hwndFrom = h;
      nm.idFrom = UINT_PTR(IdOf(h));
      nm.code = msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK;
      SendMessageA(GetParent(h), WM_NOTIFY, nm.idFrom, LPARAM(&nm));
      return 0;
    }
    case WM_MOUSEWHEEL:
      SetTop(h, s, s->Top - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3);
      return 0;
    case WM_VSCROLL: {
      int v = s->Top;
      switch (LOWORD(w)) {
        case SB_LINEUP: --v; break;
        case SB_LINEDOWN: ++v; break;
        case SB_PAGEUP: v -= 10; break;
        case SB_PAGEDOWN: v += 10; break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: v = int(HIWORD(w)); break;
      }
      SetTop(h, s, v);
      return 0;
    }
    case WM_KEYDOWN: {
      auto rows = Rows(s);
      if (rows.empty()) return 0;
      int i = s->Sel ? int(std::find(rows.begin(), rows.end(), s->Sel) - rows.begin()) : -1;
      TNode* n = s->Sel;
      switch (w) {
        case VK_UP: if (i > 0) Select(h, s, rows[size_t(i - 1)], TVC_BYKEYBOARD); break;
        case VK_DOWN: if (i + 1 < int(rows.size())) Select(h, s, rows[size_t(i + 1)], TVC_BYKEYBOARD); break;
        case VK_HOME: Select(h, s, rows.front(), TVC_BYKEYBOARD); break;
        case VK_END: Select(h, s, rows.back(), TVC_BYKEYBOARD); break;
        case VK_LEFT:
          if (n && n->Expanded) Expand(h, s, n, TVE_COLLAPSE);
          else if (n && n->Parent && n->Parent != &s->Root) Select(h, s, n->Parent, TVC_BYKEYBOARD);
          break;
        case VK_RIGHT:
          if (n && HasKids(n) && !n->Expanded) Expand(h, s, n, TVE_EXPAND);
          else if (n && !n->Kids.empty()) Select(h, s, n->Kids.front(), TVC_BYKEYBOARD);
          break;
        case VK_ADD: if (n) Expand(h, s, n, TVE_EXPAND); break;
        case VK_SUBTRACT: if (n) Expand(h, s, n, TVE_COLLAPSE); break;
      }
      return 0;
    }
    case TVM_INSERTITEMA: {
      auto* ins = reinterpret_cast<const TVINSERTSTRUCTA*>(l);
      if (!ins) return 0;
      TNode* parent = (!ins->hParent || ins->hParent == TVI_ROOT) ? &s->Root : N(ins->hParent);
      if (parent != &s->Root && !Valid(s, parent)) return 0;
      auto node = std::make_unique<TNode>();
      const TVITEMA& it = ins->item;
      if ((it.mask & TVIF_TEXT) && it.pszText) node->Text = it.pszText;
      if (it.mask & TVIF_PARAM) node->Param = it.lParam;
      if (it.mask & TVIF_IMAGE) node->Image = it.iImage;
      if (it.mask & TVIF_SELECTEDIMAGE) node->SelImage = it.iSelectedImage;
      if (it.mask & TVIF_CHILDREN) node->Children = it.cChildren;
      if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_EXPANDED)) node->Expanded = it.state & TVIS_EXPANDED;
      node->Parent = parent;
      TNode* raw = node.get();
      auto& kids = parent->Kids;
      if (ins->hInsertAfter == TVI_FIRST) {
        kids.insert(kids.begin(), raw);
      } else if (ins->hInsertAfter == TVI_SORT) {
        auto at = std::find_if(kids.begin(), kids.end(), [&](TNode* k) { return CompareNoCase(k->Text, raw->Text) > 0; });
        kids.insert(at, raw);
      } else if (ins->hInsertAfter && ins->hInsertAfter != TVI_LAST) {
        auto at = std::find(kids.begin(), kids.end(), N(ins->hInsertAfter));
        kids.insert(at == kids.end() ? kids.end() : at + 1, raw);
      } else {
        kids.push_back(raw);
      }
      s->All.push_back(std::move(node));
      UpdateScroll(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return LRESULT(raw);
    }
    case TVM_DELETEITEM: {
      TNode* n = N(reinterpret_cast<HTREEITEM>(l));
      if (!n || n == N(TVI_ROOT)) {
        while (!s->Root.Kids.empty()) Delete(s, s->Root.Kids.back());
        s->Sel = nullptr;
        s->Top = 0;
      } else if (Valid(s, n)) {
        bool hadSel = false;
        for (TNode* p = s->Sel; p; p = p->Parent) hadSel |= p == n;
        TNode* parent = n->Parent;
        Delete(s, n);
        if (hadSel) Select(h, s, parent != &s->Root ? parent : nullptr, TVC_UNKNOWN);
      } else {
        return FALSE;
      }
      SetTop(h, s, s->Top);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_EXPAND: {
      TNode* n = N(reinterpret_cast<HTREEITEM>(l));
      return Valid(s, n) ? Expand(h, s, n, UINT(w) & 3) : FALSE;
    }
    case TVM_GETCOUNT:
      return LRESULT(s->All.size());
    case TVM_GETINDENT:
      return s->Indent;
    case TVM_SETINDENT:
      s->Indent = std::max(8, int(w));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TVM_GETIMAGELIST:
      return s->ImageList;
    case TVM_SETIMAGELIST: {
      LPARAM old = s->ImageList;
      s->ImageList = l;
      return old;
    }
    case TVM_GETNEXTITEM: {
      TNode* n = N(reinterpret_cast<HTREEITEM>(l));
      if (w != TVGN_ROOT && w != TVGN_CARET && w != TVGN_FIRSTVISIBLE && !Valid(s, n)) return 0;
      switch (w) {
        case TVGN_ROOT: return s->Root.Kids.empty() ? 0 : LRESULT(s->Root.Kids.front());
        case TVGN_CARET: return LRESULT(s->Sel);
        case TVGN_CHILD: return n->Kids.empty() ? 0 : LRESULT(n->Kids.front());
        case TVGN_PARENT: return n->Parent == &s->Root ? 0 : LRESULT(n->Parent);
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          auto& k = n->Parent->Kids;
          auto it = std::find(k.begin(), k.end(), n);
          if (w == TVGN_NEXT) return it + 1 < k.end() ? LRESULT(*(it + 1)) : 0;
          return it != k.begin() ? LRESULT(*(it - 1)) : 0;
        }
        case TVGN_FIRSTVISIBLE: {
          auto rows = Rows(s);
          return s->Top < int(rows.size()) ? LRESULT(rows[size_t(s->Top)]) : 0;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
          auto rows = Rows(s);
          auto it = std::find(rows.begin(), rows.end(), n);
          if (it == rows.end()) return 0;
          if (w == TVGN_NEXTVISIBLE) return it + 1 < rows.end() ? LRESULT(*(it + 1)) : 0;
          return it != rows.begin() ? LRESULT(*(it - 1)) : 0;
        }
      }
      return 0;
    }
    case TVM_SELECTITEM: {
      TNode* n = N(reinterpret_cast<HTREEITEM>(l));
      if (n && !Valid(s, n)) return FALSE;
      if (w == TVGN_CARET) return Select(h, s, n, TVC_UNKNOWN);
      if (w == TVGN_FIRSTVISIBLE && n) {
        auto rows = Rows(s);
        SetTop(h, s, int(std::find(rows.begin(), rows.end(), n) - rows.begin()));
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEMA:
    case TVM_SETITEMA: {
      auto* it = reinterpret_cast<TVITEMA*>(l);
      if (!it || !Valid(s, N(it->hItem))) return FALSE;
      TNode* n = N(it->hItem);
      if (msg == TVM_SETITEMA) {
        if ((it->mask & TVIF_TEXT) && it->pszText) n->Text = it->pszText;
        if (it->mask & TVIF_PARAM) n->Param = it->lParam;
        if (it->mask & TVIF_IMAGE) n->Image = it->iImage;
        if (it->mask & TVIF_SELECTEDIMAGE) n->SelImage = it->iSelectedImage;
        if (it->mask & TVIF_CHILDREN) n->Children = it->cChildren;
        if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_EXPANDED)) n->Expanded = it->state & TVIS_EXPANDED;
        InvalidateRect(h, nullptr, TRUE);
      } else {
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) CopyOut(n->Text, WPARAM(it->cchTextMax), LPARAM(it->pszText));
        if (it->mask & TVIF_PARAM) it->lParam = n->Param;
        if (it->mask & TVIF_IMAGE) it->iImage = n->Image;
        if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->SelImage;
        if (it->mask & TVIF_CHILDREN) it->cChildren = HasKids(n) ? 1 : 0;
        if (it->mask & TVIF_STATE) it->state = (n->Expanded ? TVIS_EXPANDED : 0) | (n == s->Sel ? TVIS_SELECTED : 0);
      }
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return FALSE;
      TNode* n = *reinterpret_cast<TNode**>(r);
      if (!Valid(s, n)) return FALSE;
      auto rows = Rows(s);
      auto it = std::find(rows.begin(), rows.end(), n);
      if (it == rows.end()) return FALSE;
      int rh = RowHeight(h), y = (int(it - rows.begin()) - s->Top) * rh;
      RECT rc;
      GetClientRect(h, &rc);
      if (w) {  // the text only
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
        int x = IndentOf(h, s, n);
        *r = RECT{x + 2, y, x + 6 + TextWidth(dc, n->Text), y + rh};
        SelectObject(dc, old);
        ReleaseDC(h, dc);
      } else {
        *r = RECT{0, y, rc.right, y + rh};
      }
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      TNode* n = N(reinterpret_cast<HTREEITEM>(l));
      if (!Valid(s, n)) return FALSE;
      EnsureVisible(h, s, n);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* hi = reinterpret_cast<TVHITTESTINFO*>(l);
      if (!hi) return 0;
      hi->hItem = H(HitTest(h, s, hi->pt, &hi->flags));
      return LRESULT(hi->hItem);
    }
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

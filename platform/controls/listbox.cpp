// "LISTBOX" (and "ComboLBox", the drop-down list of a combo box): items with data, single,
// multiple and extended selection, owner-drawn fixed and variable items, scrolling.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// Runs a list box on one TListState per window. ListBoxProc fetches the state and hands input,
// painting and LB_ messages to small handlers that share Items, Cur and Top. Clicks and typed
// characters go through UserSelect, which changes the selection, scrolls, repaints and then
// notifies; the LB_ messages change the state without a selection notice. Top counts items, not
// pixels, so places come from adding up item heights from Top. Code that changes the number of
// items must call UpdateScroll itself, because SetTop does nothing while Top stays the same.
struct TItem {
  std::string Text;
  // In an owner-drawn list without LBS_HASSTRINGS, the value passed in place of the text pointer
  // is kept here and Text stays empty.
  LPARAM Data = 0;
  bool Sel = false;
  // 0 means not measured; HeightOf then uses the list's common ItemHeight.
  int Height = 0;
};

struct TListState {
  std::vector<TItem> Items;
  int Cur = -1;     // single selection: the selected item; otherwise the focus (caret) item
  int Anchor = -1;  // extended selection: where Shift ranges start
  // Index of the first item shown; SetTop keeps it within range.
  int Top = 0;
  // Common item height in pixels: a font line plus 1 at first, until WM_MEASUREITEM or
  // LB_SETITEMHEIGHT replaces it.
  int ItemHeight = 0;
  bool Focus = false;
  // Set by a button press in the list, so that a combo's list accepts only a release that follows
  // a press of its own.
  bool Tracking = false;
  bool InCombo = false;  // the drop-down list of a combo box
  bool WantsBar = false;  // WS_VSCROLL at creation: the bar comes and goes with the need
  // Comes from the creation parameter and may be null, which is why the drawing code tests it
  // together with InCombo.
  HWND Combo = nullptr;
};
TStateMap<TListState> g_listboxState;

DWORD Style(HWND h) { return StyleOf(h); }
bool MultiSel(HWND h) { return Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool ListOwnerDraw(HWND h) { return Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
// Decides what the text pointer of an insertion means: a string to copy, or a plain value to keep
// in Data.
bool HasStrings(HWND h) { return !ListOwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }

// Where owner-draw requests go: the combo box's parent for a drop-down list.
HWND DrawTarget(HWND h, TListState* s) { return s->InCombo && s->Combo ? GetParent(s->Combo) : GetParent(h); }
// The parent of a combo box knows the combo's ID, not that of the list inside it, so requests
// carry the combo's.
UINT CtlIdFor(HWND h, TListState* s) { return UINT(IdOf(s->InCombo && s->Combo ? s->Combo : h)); }

// The list's font must be selected before measuring, as a fresh DC holds another one, and the old
// font goes back before the DC is released.
int DefaultItemHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return lh + 1;
}

// The index must be valid; nothing is checked here. Per-item heights count only with
// LBS_OWNERDRAWVARIABLE.
int HeightOf(HWND h, TListState* s, int i) {
  if ((Style(h) & LBS_OWNERDRAWVARIABLE) && s->Items[size_t(i)].Height > 0) return s->Items[size_t(i)].Height;
  return s->ItemHeight;
}

// Counts the items that fit completely, starting from Top. With a client height of 100 and items
// of 16, six fit (96) and the seventh would end at 112, so the answer is 6.
int VisibleCount(HWND h, TListState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  int y = 0, n = 0;
  for (int i = s->Top; i < int(s->Items.size()); ++i) {
    y += HeightOf(h, s, i);
    if (y > rc.bottom) break;
    ++n;
  }
  // Reached when no whole item fits or there are no items. The answer is at least 1, so paging
  // still moves and the scroll bar gets a page size.
  if (n == 0) n = std::max(1, int(rc.bottom) / std::max(1, s->ItemHeight));
  return n;
}

// Walks the heights between Top and the item, so items above Top get a negative place: with Top 3
// and heights of 16, item 1 starts at -32.
RECT ItemRect(HWND h, TListState* s, int i) {
  RECT rc;
  GetClientRect(h, &rc);
  int y = 0;
  if (i >= s->Top) {
    for (int k = s->Top; k < i; ++k) y += HeightOf(h, s, k);
  } else {
    for (int k = i; k < s->Top; ++k) y -= HeightOf(h, s, k);
  }
  return RECT{0, y, rc.right, y + HeightOf(h, s, i)};
}

void UpdateScroll(HWND h, TListState* s) {
  // A list created without a scroll bar is left alone. WantsBar remembers the wish, because the
  // style bit may be gone while everything fits and the bar must still be able to return.
  if (!s->WantsBar && !(Style(h) & WS_VSCROLL)) return;
  s->WantsBar = true;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range includes its last value, so 10 items give 0 to 9.
  si.nMax = std::max(0, int(s->Items.size()) - 1);
  si.nPage = UINT(VisibleCount(h, s));
  si.nPos = s->Top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Accepts any value and clamps it so that the last page stays filled: 20 items with 6 visible give
// 14 as the highest top. Callers rely on this for out-of-range requests.
void SetTop(HWND h, TListState* s, int top) {
  int maxTop = std::max(0, int(s->Items.size()) - VisibleCount(h, s));
  top = std::clamp(top, 0, std::max(maxTop, 0));
  if (top == s->Top) return;
  s->Top = top;
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

// Scrolls as little as possible. With Top 0 and 6 items visible, item 8 gives Top 3, which shows
// items 3 to 8.
void EnsureVisible(HWND h, TListState* s, int i) {
  if (i < 0) return;
  if (i < s->Top) SetTop(h, s, i);
  else {
    int vis = VisibleCount(h, s);
    if (i >= s->Top + vis) SetTop(h, s, i - vis + 1);
  }
}

// With i at -1 this asks for the common height, otherwise for the height of one item, which must
// already be in Items because its Data is sent along.
void Measure(HWND h, TListState* s, int i) {
  if (!ListOwnerDraw(h)) return;
  MEASUREITEMSTRUCT mi;
  mi.CtlType = s->InCombo ? ODT_COMBOBOX : ODT_LISTBOX;
  mi.CtlID = CtlIdFor(h, s);
  mi.itemID = UINT(i);
  // The current height goes out as the default, so it remains when the parent does not fill in
  // another.
  mi.itemHeight = UINT(s->ItemHeight);
  mi.itemData = ULONG_PTR(i >= 0 ? s->Items[size_t(i)].Data : 0);
  SendMessageA(DrawTarget(h, s), WM_MEASUREITEM, WPARAM(mi.CtlID), LPARAM(&mi));
  if (i < 0) s->ItemHeight = int(mi.itemHeight);
  else s->Items[size_t(i)].Height = int(mi.itemHeight);
}

// Multiple and extended lists keep a flag per item; in a single-selection list Cur itself is the
// selection and Sel is not consulted.
bool IsSelected(HWND h, TListState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return false;
  return MultiSel(h) ? s->Items[size_t(i)].Sel : i == s->Cur;
}

void PaintItem(HWND h, HDC dc, TListState* s, int i, HBRUSH bg) {
  RECT r = ItemRect(h, s, i);
  bool sel = IsSelected(h, s, i);
  bool focus = s->Focus && i == s->Cur && !s->InCombo;
  if (ListOwnerDraw(h)) {
    DRAWITEMSTRUCT di;
    di.CtlType = s->InCombo ? ODT_COMBOBOX : ODT_LISTBOX;
    di.CtlID = CtlIdFor(h, s);
    di.itemID = UINT(i);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    di.hwndItem = s->InCombo && s->Combo ? s->Combo : h;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = ULONG_PTR(s->Items[size_t(i)].Data);
    // The parent draws the whole item, background and selection included, so nothing else is
    // painted here.
    SendMessageA(DrawTarget(h, s), WM_DRAWITEM, WPARAM(di.CtlID), LPARAM(&di));
    return;
  }
  // A selected item changes the text colour of the DC, which the next items share, so the colour
  // is put back after the text.
  COLORREF text = GetTextColor(dc);
  if (sel) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    FillRect(dc, &r, bg);
  }
  RECT t = r;
  t.left += 2;
  DrawTextA(dc, s->Items[size_t(i)].Text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  SetTextColor(dc, text);
  if (focus) DrawFocusRect(dc, &r);
}

void Paint(HWND h, HDC dc, TListState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH bg = nullptr;
  if (s->InCombo && s->Combo) {
    // a combo's list asks its combo, so whoever subclasses the combo may colour the list
    bg = reinterpret_cast<HBRUSH>(SendMessageA(s->Combo, WM_CTLCOLORLISTBOX, WPARAM(dc), LPARAM(h)));
    if (!bg) bg = CtlColor(s->Combo, dc, WM_CTLCOLORLISTBOX);
  } else {
    bg = CtlColor(h, dc, WM_CTLCOLORLISTBOX);
  }
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  int y = 0;
  for (int i = s->Top; i < int(s->Items.size()) && y < rc.bottom; ++i) {
    PaintItem(h, dc, s, i, bg);
    y += HeightOf(h, s, i);
  }
  RECT rest{0, y, rc.right, rc.bottom};
  // WM_ERASEBKGND is answered without erasing, so the area below the last item has to be filled
  // here.
  if (rest.bottom > rest.top) FillRect(dc, &rest, bg);
  // An empty list still shows that it has the focus, with a rectangle one item high at the top.
  if (s->Focus && s->Items.empty() && !s->InCombo) {
    RECT f{0, 0, rc.right, s->ItemHeight};
    DrawFocusRect(dc, &f);
  }
  SelectObject(dc, oldFont);
}

// Looks at the height only, not at p.x. A point below the window still finds the item that would
// lie there, and with clampOutside a point above the window gives the item just before Top, so
// dragging out of the window scrolls the list.
int ItemAt(HWND h, TListState* s, POINT p, bool clampOutside) {
  RECT rc;
  GetClientRect(h, &rc);
  if (s->Items.empty()) return -1;
  if (p.y < 0) return clampOutside ? std::max(0, s->Top - 1) : -1;
  int y = 0;
  for (int i = s->Top; i < int(s->Items.size()); ++i) {
    int ih = HeightOf(h, s, i);
    if (p.y < y + ih) return i;
    y += ih;
  }
  return clampOutside ? int(s->Items.size()) - 1 : -1;
}

// A combo's list stays silent here; its combo hears of the choice through CBP_LISTDONE instead.
void SelChange(HWND h, TListState* s) {
  if (s->InCombo) return;
  if (Style(h) & LBS_NOTIFY) Notify(h, LBN_SELCHANGE);
}

// Selection by the user: a click or a key on item i with the given modifiers.
void UserSelect(HWND h, TListState* s, int i, bool shift, bool ctrl, bool toggle) {
  if (i < 0 || i >= int(s->Items.size()) || (Style(h) & LBS_NOSEL)) return;
  DWORD st = Style(h);
  bool changed = false;
  // A multiple-selection list flips the item only on request, but the caret moves in either case.
  if (st & LBS_MULTIPLESEL) {
    if (toggle) {
      s->Items[size_t(i)].Sel = !s->Items[size_t(i)].Sel;
      changed = true;
    }
    s->Cur = i;
  } else if (st & LBS_EXTENDEDSEL) {
    // The range runs from Anchor to i, and Anchor stays put so the next Shift click pivots on the
    // same item. With Anchor 5 and a click on 2, items 2 to 5 are selected and the others cleared,
    // unless Ctrl keeps them.
    if (shift && s->Anchor >= 0) {
      int a = std::min(s->Anchor, i), b = std::max(s->Anchor, i);
      for (int k = 0; k < int(s->Items.size()); ++k) {
        bool v = (k >= a && k <= b) || (ctrl && s->Items[size_t(k)].Sel);
        if (s->Items[size_t(k)].Sel != v) changed = true;
        s->Items[size_t(k)].Sel = v;
      }
    } else if (ctrl) {
      s->Items[size_t(i)].Sel = !s->Items[size_t(i)].Sel;
      s->Anchor = i;
      changed = true;
    } else {
      for (int k = 0; k < int(s->Items.size()); ++k) {
        bool v = k == i;
        if (s->Items[size_t(k)].Sel != v) changed = true;
        s->Items[size_t(k)].Sel = v;
      }
      s->Anchor = i;
    }
    s->Cur = i;
  } else {
    changed = s->Cur != i;
    s->Cur = i;
  }
  EnsureVisible(h, s, i);
  InvalidateRect(h, nullptr, TRUE);
  // Sent last, so a parent that reads the selection while handling the notice sees the finished
  // state.
  if (changed) SelChange(h, s);
}

int Insert(HWND h, TListState* s, int at, const char* text, LPARAM data) {
  TItem it;
  if (HasStrings(h)) it.Text = text ? text : "";
  else it.Data = LPARAM(text);
  if (HasStrings(h)) it.Data = data;
  int n = int(s->Items.size());
  // A negative or too large position appends, which is how LB_INSERTSTRING with -1 adds at the
  // end.
  if (at < 0 || at > n) at = n;
  s->Items.insert(s->Items.begin() + at, it);
  // The caret and the anchor stay with their items when those move down by one; -1 is below every
  // position and stays as it is.
  if (s->Cur >= at) ++s->Cur;
  if (s->Anchor >= at) ++s->Anchor;
  // Measured after the insertion, because Measure reads the item's Data from Items.
  if (Style(h) & LBS_OWNERDRAWVARIABLE) Measure(h, s, at);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

// Passes equal texts, so a duplicate goes after those already there: "b" put into a, b, b, c lands
// at 3. The scan stops at the first greater text and so expects a sorted list.
int SortedPlace(TListState* s, const std::string& text) {
  int i = 0;
  while (i < int(s->Items.size()) && CompareNoCase(s->Items[size_t(i)].Text, text) <= 0) ++i;
  return i;
}

// Starts after the given item and wraps round, so that item is tried last: with 5 items and after
// 3 the order is 4, 0, 1, 2, 3. An index out of range starts at 0.
int Find(TListState* s, int after, const std::string& text, bool exact) {
  int n = int(s->Items.size());
  if (n == 0) return int(LB_ERR);
  int start = (after < -1 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::string& t = s->Items[size_t(i)].Text;
    if (exact ? CompareNoCase(t, text) == 0 : StartsWithNoCase(t, text)) return i;
  }
  return int(LB_ERR);
}

// ---- message handlers ----

void OnNcCreate(HWND h, TListState* s, const CREATESTRUCTA* cs) {
  // One procedure serves both window classes, so the class name decides whether this is a combo's
  // list, whose creation parameter is the combo's handle.
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  s->InCombo = std::string(cls) == "ComboLBox";
  if (s->InCombo && cs) s->Combo = reinterpret_cast<HWND>(cs->lpCreateParams);
  if (cs) s->WantsBar = (cs->style & WS_VSCROLL) != 0;
}

void OnCreate(HWND h, TListState* s) {
  s->ItemHeight = DefaultItemHeight(h);
  // Fixed owner-drawn items are measured once, here; variable ones are measured as each is
  // inserted.
  if (Style(h) & LBS_OWNERDRAWFIXED) Measure(h, s, -1);
  UpdateScroll(h, s);
}

void OnFocus(HWND h, TListState* s, bool focus) {
  s->Focus = focus;
  InvalidateRect(h, nullptr, TRUE);
  if (Style(h) & LBS_NOTIFY) Notify(h, focus ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

bool InClient(HWND h, POINT p) {
  RECT rc;
  GetClientRect(h, &rc);
  return PtInRect(&rc, p);
}

void OnLeftDown(HWND h, TListState* s, WPARAM w, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  if (s->InCombo) {
    // A press outside the list closes it without accepting a choice.
    if (!InClient(h, p)) {
      SendMessageA(s->Combo, CBP_LISTDONE, FALSE, 0);
      return;
    }
    // the always-open list of a simple combo hands the focus to its combo (and edit)
    if (!(Style(h) & WS_POPUP) && GetFocus() != s->Combo && GetParent(GetFocus()) != s->Combo) SetFocus(s->Combo);
    s->Tracking = true;
    int i = ItemAt(h, s, p, false);
    if (i >= 0) UserSelect(h, s, i, false, false, false);
    return;
  }
  if (GetFocus() != h) SetFocus(h);
  int i = ItemAt(h, s, p, false);
  // Toggling is asked for here and by Space; a multiple-selection list changes no item without it.
  if (i >= 0) UserSelect(h, s, i, (w & MK_SHIFT) != 0, (w & MK_CONTROL) != 0, true);
  s->Tracking = true;
  // The capture keeps mouse moves coming while the pointer is dragged outside the window.
  SetCapture(h);
}

void OnMouseMove(HWND h, TListState* s, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  if (s->InCombo) {
    // In a drop-down the highlight follows the mouse without a button press. Cur is set directly,
    // so nothing scrolls.
    if ((Style(h) & WS_POPUP) && InClient(h, p)) {
      int i = ItemAt(h, s, p, false);
      if (i >= 0 && i != s->Cur) {
        s->Cur = i;
        InvalidateRect(h, nullptr, TRUE);
      }
    }
    return;
  }
  if (s->Tracking && GetCapture() == h && !(Style(h) & LBS_MULTIPLESEL)) {
    int i = ItemAt(h, s, p, true);
    // Dragging in an extended list acts like Shift and selects from the anchor to the item under
    // the mouse; in a single-selection list the selection just follows.
    if (i >= 0 && i != s->Cur) UserSelect(h, s, i, (Style(h) & LBS_EXTENDEDSEL) != 0, false, false);
  }
}

void OnLeftUp(HWND h, TListState* s, LPARAM l) {
  if (s->InCombo) {
    if (s->Tracking && InClient(h, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)})) SendMessageA(s->Combo, CBP_LISTDONE, TRUE, 0);
    s->Tracking = false;
    return;
  }
  s->Tracking = false;
  if (GetCapture() == h) ReleaseCapture();
}

void OnVScroll(HWND h, TListState* s, WPARAM w) {
  int vis = VisibleCount(h, s);
  switch (LOWORD(w)) {
    case SB_LINEUP: SetTop(h, s, s->Top - 1); break;
    case SB_LINEDOWN: SetTop(h, s, s->Top + 1); break;
    case SB_PAGEUP: SetTop(h, s, s->Top - vis); break;
    case SB_PAGEDOWN: SetTop(h, s, s->Top + vis); break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: SetTop(h, s, int(HIWORD(w))); break;
    case SB_TOP: SetTop(h, s, 0); break;
    // One past the last item is beyond the limit on purpose; SetTop brings it back.
    case SB_BOTTOM: SetTop(h, s, int(s->Items.size())); break;
  }
}

void OnKeyDown(HWND h, TListState* s, WPARAM w) {
  int n = int(s->Items.size());
  if (n == 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int cur = s->Cur, vis = VisibleCount(h, s), to = cur;
  switch (w) {
    case VK_UP: to = cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    // Paging keeps one item of overlap: from item 10 with 6 visible, Page Up goes to 5.
    case VK_PRIOR: to = cur - vis + 1; break;
    case VK_NEXT: to = cur + vis - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (Style(h) & LBS_MULTIPLESEL) UserSelect(h, s, std::max(cur, 0), false, false, true);
      else if ((Style(h) & LBS_EXTENDEDSEL) && cur >= 0) UserSelect(h, s, cur, false, true, false);
      return;
    case VK_RETURN:
      if (s->InCombo) SendMessageA(s->Combo, CBP_LISTDONE, TRUE, 0);
      return;
    case VK_ESCAPE:
      if (s->InCombo) SendMessageA(s->Combo, CBP_LISTDONE, FALSE, 0);
      return;
    default: return;
  }
  // Without a current item every moving key goes to the first one, End included.
  if (cur < 0) to = 0;
  to = std::clamp(to, 0, n - 1);
  // In a multiple-selection list the arrows move the caret only; Space changes the selection.
  if (Style(h) & LBS_MULTIPLESEL) {
    s->Cur = to;
    EnsureVisible(h, s, to);
    InvalidateRect(h, nullptr, TRUE);
  } else {
    UserSelect(h, s, to, shift, ctrl && false, false);
  }
}

// Each character is a search of its own that starts after the current item, so typing the same
// letter again steps through the items beginning with it.
void OnChar(HWND h, TListState* s, WPARAM w) {
  if (w < 0x20 || (ListOwnerDraw(h) && !HasStrings(h))) return;
  std::string prefix = EncodeUtf8(char32_t(w));
  int i = Find(s, s->Cur, prefix, false);
  if (i >= 0) UserSelect(h, s, i, false, false, false);
}

LRESULT AddString(HWND h, TListState* s, const char* t) {
  // LBS_SORT counts only when the list holds strings, as there is nothing to compare otherwise.
  // LB_INSERTSTRING goes to Insert directly and keeps the position it was given.
  int at = (Style(h) & LBS_SORT) && HasStrings(h) ? SortedPlace(s, t ? t : "") : int(s->Items.size());
  return Insert(h, s, at, t, 0);
}

LRESULT DeleteString(HWND h, TListState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return LB_ERR;
  s->Items.erase(s->Items.begin() + i);
  // Deleting the current item leaves none current, while an anchor on it moves to the item before,
  // or to -1 from the first.
  if (s->Cur == i) s->Cur = -1;
  else if (s->Cur > i) --s->Cur;
  if (s->Anchor >= i) --s->Anchor;
  // Setting the same top again clamps it to the shorter list.
  SetTop(h, s, s->Top);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(s->Items.size());
}

LRESULT ResetContent(HWND h, TListState* s) {
  s->Items.clear();
  s->Cur = s->Anchor = -1;
  s->Top = 0;
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT GetText(HWND h, TListState* s, int i, LPARAM l) {
  if (i < 0 || i >= int(s->Items.size()) || !l) return LB_ERR;
  const TItem& it = s->Items[size_t(i)];
  if (!HasStrings(h)) {
    *reinterpret_cast<LPARAM*>(l) = it.Data;
    return sizeof(LPARAM);
  }
  // Copies the terminating zero too, so the caller's buffer needs one byte more than the returned
  // length.
  memcpy(reinterpret_cast<char*>(l), it.Text.c_str(), it.Text.size() + 1);
  return LRESULT(it.Text.size());
}

LRESULT SetCurSel(HWND h, TListState* s, WPARAM w) {
  if (MultiSel(h)) return LB_ERR;
  int i = int(w);
  // An index out of range clears the selection, as -1 does.
  if (i < -1 || i >= int(s->Items.size())) i = -1;
  if (i != s->Cur) {
    s->Cur = i;
    InvalidateRect(h, nullptr, TRUE);
  }
  EnsureVisible(h, s, i);
  return i < 0 && int(w) != -1 ? LB_ERR : i;
}

LRESULT SetSel(HWND h, TListState* s, bool on, int i) {
  if (!MultiSel(h)) return LB_ERR;
  // -1 changes every item and leaves the caret alone; a single index moves the caret there too.
  if (i == -1) {
    for (auto& it : s->Items) it.Sel = on;
  } else {
    if (i < 0 || i >= int(s->Items.size())) return LB_ERR;
    s->Items[size_t(i)].Sel = on;
    s->Cur = i;
  }
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT GetSelItems(HWND h, TListState* s, int max, int* out) {
  if (!MultiSel(h)) return LB_ERR;
  int k = 0;
  for (int i = 0; i < int(s->Items.size()) && k < max; ++i)
    if (s->Items[size_t(i)].Sel) out[k++] = i;
  return k;
}

LRESULT SetCaretIndex(HWND h, TListState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return LB_ERR;
  s->Cur = i;
  EnsureVisible(h, s, s->Cur);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT SetItemHeight(HWND h, TListState* s, int i, LPARAM l) {
  // Only the low word counts, and it must be from 1 to 255.
  if (LOWORD(l) == 0 || LOWORD(l) > 255) return LB_ERR;
  if ((Style(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < int(s->Items.size())) s->Items[size_t(i)].Height = LOWORD(l);
  else s->ItemHeight = LOWORD(l);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT GetItemHeight(HWND h, TListState* s, int i) {
  if ((Style(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < int(s->Items.size())) return HeightOf(h, s, i);
  return s->ItemHeight;
}

LRESULT SelectString(HWND h, TListState* s, int after, LPARAM l) {
  int i = Find(s, after, l ? reinterpret_cast<const char*>(l) : "", false);
  // With multiple selection the match is reported but not selected.
  if (i >= 0 && !MultiSel(h)) {
    s->Cur = i;
    EnsureVisible(h, s, i);
    InvalidateRect(h, nullptr, TRUE);
  }
  return i;
}

LRESULT ItemFromPoint(HWND h, TListState* s, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  int i = ItemAt(h, s, p, true);
  // The low word is the nearest item, 0 for an empty list; the high word is 1 when the point lies
  // outside the client area.
  return LRESULT(MAKELONG(WORD(std::max(i, 0)), WORD(InClient(h, p) ? 0 : 1)));
}

void OnSize(HWND h, TListState* s) {
  SetTop(h, s, s->Top);  // a taller list may show more from the top
  UpdateScroll(h, s);
}

// In a combo box's list a double click is a click; elsewhere the parent may hear of it.
void OnDoubleClick(HWND h, TListState* s, WPARAM w, LPARAM l) {
  if (s->InCombo) OnLeftDown(h, s, w, l);
  else if (Style(h) & LBS_NOTIFY) Notify(h, LBN_DBLCLK);
}

// Item i's text length; a list without strings holds only the items' data.
LRESULT TextLength(HWND h, TListState* s, int i) {
  return HasStrings(h) ? LRESULT(s->Items[size_t(i)].Text.size()) : LRESULT(sizeof(LPARAM));
}

LRESULT SelCount(const TListState* s) {
  return std::count_if(s->Items.begin(), s->Items.end(), [](const TItem& it) { return it.Sel; });
}

LRESULT GetItemRect(HWND h, TListState* s, int i, RECT* out) {
  if (!out) return LB_ERR;
  *out = ItemRect(h, s, i);
  return 1;
}

LRESULT SetTopIndex(HWND h, TListState* s, int i) {
  const int n = int(s->Items.size());
  if (i < 0 || (n && i >= n)) return LB_ERR;
  SetTop(h, s, i);
  return 0;
}

}  // namespace

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TListState* s = g_listboxState.Enter(h, msg, w, l, &answer, false);
  if (!s) return answer;
  if (HandleFont(h, msg, w, l, &answer)) {
    // The default height follows the font, but in an owner-drawn list the height belongs to the
    // parent and is kept.
    if (msg == WM_SETFONT && !ListOwnerDraw(h)) s->ItemHeight = DefaultItemHeight(h);
    return answer;
  }
  int n = int(s->Items.size());
  bool index = int(w) >= 0 && int(w) < n;  // wParam names an item
  switch (msg) {
    case WM_NCCREATE: OnNcCreate(h, s, reinterpret_cast<const CREATESTRUCTA*>(l)); return DefWindowProcA(h, msg, w, l);
    case WM_CREATE: OnCreate(h, s); return 0;
    case WM_MOUSEACTIVATE: if (s->InCombo) return MA_NOACTIVATE; break;  // the combo box keeps the focus
    // Claims the background as erased, since Paint covers the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_SIZE: OnSize(h, s); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: OnFocus(h, s, true); return 0;
    case WM_KILLFOCUS: OnFocus(h, s, false); return 0;
    case WM_LBUTTONDOWN: OnLeftDown(h, s, w, l); return 0;
    case WM_MOUSEMOVE: OnMouseMove(h, s, l); return 0;
    case WM_LBUTTONUP: OnLeftUp(h, s, l); return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(h, s, w, l); return 0;
    // One wheel notch moves three items; a positive delta turns towards the top.
    case WM_MOUSEWHEEL: SetTop(h, s, s->Top - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3); return 0;
    case WM_VSCROLL: OnVScroll(h, s, w); return 0;
    case WM_KEYDOWN: OnKeyDown(h, s, w); return 0;
    case WM_CHAR: OnChar(h, s, w); return 0;
    case LB_ADDSTRING: return AddString(h, s, reinterpret_cast<const char*>(l));
    case LB_INSERTSTRING: return int(w) > n ? LB_ERR : Insert(h, s, int(w), reinterpret_cast<const char*>(l), 0);
    case LB_DELETESTRING: return DeleteString(h, s, int(w));
    case LB_RESETCONTENT: return ResetContent(h, s);
    case LB_GETCOUNT: return n;
    case LB_GETTEXT: return GetText(h, s, int(w), l);
    case LB_GETTEXTLEN: return index ? TextLength(h, s, int(w)) : LB_ERR;
    case LB_GETITEMDATA: return index ? s->Items[w].Data : LB_ERR;
    case LB_SETITEMDATA: if (!index) return LB_ERR; s->Items[w].Data = l; return TRUE;
    case LB_SETCURSEL: return SetCurSel(h, s, w);
    case LB_GETCURSEL: return s->Cur;
    case LB_SETSEL: return SetSel(h, s, w != 0, int(l));
    case LB_GETSEL: return index ? (IsSelected(h, s, int(w)) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: return MultiSel(h) ? SelCount(s) : LB_ERR;
    case LB_GETSELITEMS: return GetSelItems(h, s, int(w), reinterpret_cast<int*>(l));
    case LB_SETCARETINDEX: return SetCaretIndex(h, s, int(w));
    case LB_GETCARETINDEX: return s->Cur;
    case LB_GETTOPINDEX: return s->Top;
    case LB_SETTOPINDEX: return SetTopIndex(h, s, int(w));
    case LB_GETITEMRECT: return index ? GetItemRect(h, s, int(w), reinterpret_cast<RECT*>(l)) : LB_ERR;
    case LB_SETITEMHEIGHT: return SetItemHeight(h, s, int(w), l);
    case LB_GETITEMHEIGHT: return GetItemHeight(h, s, int(w));
    case LB_FINDSTRING: return Find(s, int(w), l ? reinterpret_cast<const char*>(l) : "", false);
    case LB_FINDSTRINGEXACT: return Find(s, int(w), l ? reinterpret_cast<const char*>(l) : "", true);
    case LB_SELECTSTRING: return SelectString(h, s, int(w), l);
    case LB_ITEMFROMPOINT: return ItemFromPoint(h, s, l);
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

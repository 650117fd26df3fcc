// "SysListView32" in its four views: large icons with their labels below, wrapped in rows
// (icon view); small icons in rows (small-icon view); columns filled from top to bottom that
// scroll sideways (list view); one row per item with sub-items in columns under a real header
// child (report view). Items keep sub-items, images, states and an owner's value; selection is
// single or multiple; painting goes through the custom-draw stages; labels are renamed in place.
// Items may carry a state image before them (a LVSIL_STATE list, or with LVS_EX_CHECKBOXES the
// control's own check box, toggled by a click on it or Space); LVS_EX_GRIDLINES rules the report.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// Runs a list view on one TLvState per window: ListViewProc offers each message to three tables in
// turn, whose handlers change the items, columns or scroll position and then usually call
// UpdateScroll and repaint. Item geometry comes from Rects, which painting, hit testing, scrolling
// and label editing share, so items are clicked where they are drawn. Scroll counts rows or
// columns, XScroll and YScroll pixels. A notification can run parent code that changes the items
// or destroys the window, so after one the state is fetched again or indexes are checked before
// further use.
struct TLvItem {
  // Entry 0 is the label and the others are sub-items by column. Much of the code reads entry 0
  // unchecked, so the vector must not become empty.
  std::vector<std::string> Texts{std::string()};
  // LVIS_ bits together with the state image index, which is packed in the bits of
  // LVIS_STATEIMAGEMASK.
  UINT State = 0;
  LPARAM Param = 0;
  int Image = -1;
  bool Placed = false;  // icon views: Pos was given by LVM_SETITEMPOSITION
  bool Ask = false;     // owner data: texts and image are still to be asked of the parent
  POINT Pos{};          // icon views: the item's cell origin in view coordinates
};
struct TLvColumn {
  std::string Text;
  int Width = 100;
  int Fmt = LVCFMT_LEFT;
};

struct TLvState {
  std::vector<TLvItem> Items;
  std::vector<TLvColumn> Columns;
  int ListWidth = 0;  // column width of the list view, 0 = from the texts
  int Scroll = 0;     // first column (list) or first row (report) shown
  int XScroll = 0;    // report: pixels scrolled sideways
  int YScroll = 0;    // icon views: pixels scrolled down
  // The fixed end of Shift ranges, -1 while there is none.
  int Anchor = -1;
  bool Focus = false;
  HWND Header = nullptr;
  bool Syncing = false;  // the list view itself is changing the header
  HIMAGELIST Large = nullptr, Small = nullptr, StateImages = nullptr;
  DWORD ExStyle = 0;  // LVS_EX_*
  COLORREF Bk = CLR_NONE, Text = CLR_NONE, TextBk = CLR_NONE;  // CLR_NONE: the system colours
  int Editing = -1;       // item whose label is being edited
  int PendingEdit = -1;   // item a click on its selected label will rename after a pause
  int Hot = -1;           // the item under the mouse (drawn hot with LVS_EX_TRACKSELECT)
  TTypeToFind Typed;
};
TStateMap<TLvState> g_listviewState;

// The two timer IDs let OnTimer tell the pauses apart; timers with other IDs go to the default
// procedure.
constexpr UINT_PTR kListEditTimer = 0x4C56;
constexpr UINT_PTR kTrackSelectTimer = 0x4C57;

DWORD View(HWND h) { return StyleOf(h) & LVS_TYPEMASK; }
bool Report(HWND h) { return View(h) == LVS_REPORT; }
bool IconViews(HWND h) { return View(h) == LVS_ICON || View(h) == LVS_SMALLICON; }

// An owner-data item's texts (one per column) and image, asked of the parent once until the
// owner says they changed. Answers the state again: the parent may have destroyed the window.
TLvState* AskOwner(HWND h, TLvState* s, int i);

int FontLine(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return lh;
}

int Measure(HWND h, const std::string& text) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int w = TextWidth(dc, text);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return w;
}

// A width of 0 means no icon, and Rects then leaves out the gap beside it as well.
SIZE SmallSize(HWND h, TLvState* s) {
  int w = 0, hh = 0;
  if (ImageList_GetIconSize(s->Small, &w, &hh)) return SIZE{w, hh};
  // the small-icon view keeps the icon's place even without images
  return View(h) == LVS_SMALLICON ? SIZE{16, 16} : SIZE{0, 0};
}
SIZE LargeSize(TLvState* s) {
  // The size used when the image list supplies none.
  int w = 32, hh = 32;
  ImageList_GetIconSize(s->Large, &w, &hh);
  return SIZE{w, hh};
}

// The state image's place before each item: the state list's size, or the built-in check box's.
constexpr int kCheckBoxCell = 16;
// A state image list of the owner takes precedence over the built-in check box.
SIZE StateSize(TLvState* s) {
  int w = 0, hh = 0;
  if (s->StateImages && ImageList_GetIconSize(s->StateImages, &w, &hh)) return SIZE{w, hh};
  return (s->ExStyle & LVS_EX_CHECKBOXES) ? SIZE{kCheckBoxCell, kCheckBoxCell} : SIZE{0, 0};
}

// The tallest of text, icon and state image decides, with 2 pixels to spare: a 13-pixel line and
// 16-pixel icons give max(15, 18) = 18.
int RowHeight(HWND h, TLvState* s) {
  return std::max({FontLine(h) + 2, int(SmallSize(h, s).cy) + 2, int(StateSize(s).cy) + 2});
}

// A hidden or missing header takes no room, so the items then start at the top of the client area.
int HeaderHeight(HWND h, TLvState* s) {
  if (!s->Header || !Report(h) || !IsWindowVisible(s->Header)) return 0;
  RECT r;
  GetWindowRect(s->Header, &r);
  return r.bottom - r.top;
}

// The client area the items use: below the header in report view.
RECT ItemArea(HWND h, TLvState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  rc.top += HeaderHeight(h, s);
  // A window shorter than its header gives an empty area rather than a negative height.
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

int RowsPerColumn(HWND h, TLvState* s) {
  RECT rc = ItemArea(h, s);
  // Whole rows only, so 100 pixels with rows of 18 give 5. It is at least 1 because other methods
  // divide by it.
  return std::max(1, int(rc.bottom - rc.top) / RowHeight(h, s));
}

int ListColumnWidth(HWND h, TLvState* s) {
  if (s->ListWidth > 0) return s->ListWidth;
  // An owner-data view must have all its texts before the widest can be found. AskOwner may answer
  // null when the window is gone, which ends the loop.
  for (int i = 0; s && i < int(s->Items.size()); ++i) s = AskOwner(h, s, i);
  if (!s) return 60;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int w = 60;
  // Without a fixed ListWidth every text is measured on every call; at least 60 pixels result,
  // before icon and state image are added.
  for (auto& it : s->Items) w = std::max(w, TextWidth(dc, it.Texts[0]) + 16);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int sw = SmallSize(h, s).cx, st = StateSize(s).cx;
  return w + (sw ? sw + 2 : 0) + (st ? st + 1 : 0);
}

int TotalColumnsWidth(TLvState* s) {
  int w = 0;
  for (auto& c : s->Columns) w += c.Width;
  return w;
}

// Cell size of the icon views.
SIZE CellSize(HWND h, TLvState* s) {
  // Small-icon cells follow the widest label but stop at 200 pixels, so one long name does not
  // spread out the whole view.
  if (View(h) == LVS_SMALLICON) return SIZE{std::min(ListColumnWidth(h, s), 200), RowHeight(h, s)};
  SIZE icon = LargeSize(s);
  int lh = FontLine(h);
  // Room for the icon and two label lines: a 32-pixel icon with 13-pixel lines gives a cell 76
  // wide and 32 + 4 + 26 + 10 = 72 high.
  return SIZE{std::max(int(icon.cx), 32) + 44, int(icon.cy) + 4 + 2 * lh + 10};
}

int CellsPerRow(HWND h, TLvState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  // At least one cell, even in a window narrower than a cell, because item indexes are divided by
  // this.
  return std::max(1, int(rc.right) / int(CellSize(h, s).cx));
}

// Cell origin of an icon-view item in view coordinates (before scrolling).
POINT CellOrigin(HWND h, TLvState* s, int i) {
  const TLvItem& it = s->Items[size_t(i)];
  // A placed item keeps its own position; the others flow by index. With 4 cells of 76 by 72 in a
  // row, item 5 starts at (76, 72).
  if (it.Placed) return it.Pos;
  SIZE cell = CellSize(h, s);
  int per = CellsPerRow(h, s);
  return POINT{(i % per) * cell.cx, (i / per) * cell.cy};
}

struct TItemRects {
  // Client coordinates with scrolling already applied. Select is icon plus label, and Bounds
  // covers the whole cell or row.
  RECT Bounds, Icon, Label, Select;
  RECT State{};  // empty without state images
};

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The label of the icon view: up to two centred lines below the icon.
RECT IconLabel(HWND h, const std::string& text, int cx, int top, int width) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  RECT calc{0, 0, width - 4, 0};
  // An empty text is measured as a space, so the label still gets the height of one line to draw
  // and click on.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int w = std::min(int(calc.right), width - 4) + 4;
  // A text that would wrap to three lines of 13 measures 39 pixels, which is 3 lines, and is cut
  // to 2; the label is then 28 high.
  int lines = std::clamp(int(calc.bottom) / std::max(1, lh), 1, 2);
  return RECT{cx - w / 2, top, cx - w / 2 + w, top + lines * lh + 2};
}

TItemRects Rects(HWND h, TLvState* s, int i) {
  TItemRects r;
  // the labels of the views other than the report are as wide as their texts
  if (View(h) != LVS_REPORT && s->Items[size_t(i)].Ask) {
    s = AskOwner(h, s, i);
    if (!s || i >= int(s->Items.size())) return r;
  }
  const TLvItem& it = s->Items[size_t(i)];
  DWORD view = View(h);
  if (view == LVS_ICON) {
    POINT o = CellOrigin(h, s, i);
    SIZE cell = CellSize(h, s), icon = LargeSize(s);
    // The icon views scroll only downwards, so x needs no correction.
    int x = o.x, y = o.y - s->YScroll;
    int cx = x + cell.cx / 2;
    r.Icon = RECT{cx - icon.cx / 2, y + 2, cx - icon.cx / 2 + icon.cx, y + 2 + icon.cy};
    r.Label = IconLabel(h, it.Texts[0], cx, r.Icon.bottom + 4, cell.cx);
    r.Select = Union(r.Icon, r.Label);
    if (SIZE st = StateSize(s); st.cx > 0)  // beside the icon's lower left corner
      r.State = RECT{r.Icon.left - st.cx - 1, r.Icon.bottom - st.cy, r.Icon.left - 1, r.Icon.bottom};
    // A label that reaches below its cell stretches the bounds, so it is repainted and scrolled
    // into view as a whole.
    r.Bounds = RECT{x, y, x + cell.cx, std::max(r.Label.bottom, y + int(cell.cy))};
    return r;
  }
  int rh = RowHeight(h, s);
  SIZE sm = SmallSize(h, s);
  int x, y, cw;
  if (view == LVS_REPORT) {
    RECT area = ItemArea(h, s);
    x = -s->XScroll;
    // Rows above the first one shown get places above the area. With a header of 20, rows of 18
    // and Scroll 10, item 12 starts at 20 + 2 * 18 = 56.
    y = area.top + (i - s->Scroll) * rh;
    // Without columns, a row is as wide as the client area.
    cw = s->Columns.empty() ? int(area.right) : s->Columns[0].Width;
  } else if (view == LVS_SMALLICON) {
    POINT o = CellOrigin(h, s, i);
    x = o.x;
    y = o.y - s->YScroll;
    cw = CellSize(h, s).cx;
  } else {
    // Items fill a column downwards before the next begins: with 5 rows and Scroll 1, item 12 is
    // in column 2, row 2, and so is drawn one column width from the left.
    int rows = RowsPerColumn(h, s);
    cw = ListColumnWidth(h, s);
    x = (i / rows - s->Scroll) * cw;
    y = (i % rows) * rh;
  }
  int iconLeft = x + (sm.cx ? 2 : 0);
  // The state image comes first and pushes the icon, and with it the label, to the right.
  if (SIZE st = StateSize(s); st.cx > 0) {
    r.State = RECT{x + 1, y + (rh - st.cy) / 2, x + 1 + st.cx, y + (rh - st.cy) / 2 + st.cy};
    iconLeft = r.State.right + 1 + (sm.cx ? 2 : 0);
  }
  r.Icon = RECT{iconLeft, y, iconLeft + sm.cx, y + rh};
  int labelLeft = r.Icon.right + (sm.cx ? 2 : 0);
  int labelRight = x + cw;
  // Outside the report the label ends with its text, so a click on the blank rest of a cell misses
  // the item.
  if (view != LVS_REPORT) labelRight = std::min(labelRight, labelLeft + Measure(h, it.Texts[0]) + 6);
  // A column narrower than its icon gives an empty label instead of one with its sides swapped.
  r.Label = RECT{labelLeft, y, std::max(labelLeft, labelRight), y + rh};
  r.Select = Union(r.Icon, r.Label);
  if (view == LVS_REPORT) {
    int total = s->Columns.empty() ? int(ItemArea(h, s).right) : TotalColumnsWidth(s);
    r.Bounds = RECT{x, y, x + total, y + rh};
  } else {
    // The state image lies outside Select, so it is added here for repainting to cover it.
    r.Bounds = IsRectEmpty(&r.State) ? r.Select : Union(r.State, r.Select);
  }
  return r;
}

RECT ItemRect(HWND h, TLvState* s, int i) { return Rects(h, s, i).Bounds; }

// Height of everything the icon views show, for their vertical scroll bar.
int ContentHeight(HWND h, TLvState* s) {
  int bottom = 0;
  // Placed items may lie anywhere, so each one is looked at; the last need not be the lowest.
  for (int i = 0; i < int(s->Items.size()); ++i) {
    POINT o = CellOrigin(h, s, i);
    bottom = std::max(bottom, int(o.y + CellSize(h, s).cy));
  }
  return bottom;
}

void PlaceHeader(HWND h, TLvState* s) {
  if (!s->Header) return;
  // Only a report without LVS_NOCOLUMNHEADER shows the header; in other views it is hidden but
  // kept, with its sections.
  if (!Report(h) || (StyleOf(h) & LVS_NOCOLUMNHEADER)) {
    ShowWindow(s->Header, SW_HIDE);
    return;
  }
  RECT rc;
  GetClientRect(h, &rc);
  WINDOWPOS wp;
  HDLAYOUT lay{&rc, &wp};
  // The header works out its own height and place for this client area and answers them in wp.
  SendMessageA(s->Header, HDM_LAYOUT, 0, LPARAM(&lay));
  // scrolled sideways, the header moves with the items and still reaches the right edge
  SetWindowPos(s->Header, nullptr, wp.x - s->XScroll, wp.y, wp.cx + s->XScroll, wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void UpdateScroll(HWND h, TLvState* s) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  RECT rc = ItemArea(h, s);
  int n = int(s->Items.size());
  DWORD view = View(h);
  if (view == LVS_REPORT) {
    // The end of the range is inclusive, so it is the last row's index and not the count.
    si.nMax = std::max(0, n - 1);
    si.nPage = UINT(RowsPerColumn(h, s));
    si.nPos = s->Scroll;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    si.nMax = std::max(0, TotalColumnsWidth(s) - 1);
    si.nPage = UINT(std::max<LONG>(1, rc.right));
    si.nPos = s->XScroll;
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
  } else if (view == LVS_LIST) {
    // Rounded up, so a part-filled column counts: 12 items in 5 rows make 3 columns.
    int rows = RowsPerColumn(h, s), cols = (n + rows - 1) / rows;
    si.nMax = std::max(0, cols - 1);
    si.nPage = UINT(std::max(1, int(rc.right) / ListColumnWidth(h, s)));
    si.nPos = s->Scroll;
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
  } else {
    si.nMax = std::max(0, ContentHeight(h, s) - 1);
    si.nPage = UINT(std::max<LONG>(1, rc.bottom));
    si.nPos = s->YScroll;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  }
  // Scrolling and resizing come through here, which keeps the header in line with the columns
  // below it.
  PlaceHeader(h, s);
}

// The highest value for ScrollOf, in the unit of the view: rows, list columns or pixels. A report
// of 100 items with 5 visible rows stops at 95, so the last page stays full.
int ScrollLimit(HWND h, TLvState* s) {
  int n = int(s->Items.size());
  RECT rc = ItemArea(h, s);
  if (Report(h)) return std::max(0, n - RowsPerColumn(h, s));
  if (View(h) == LVS_LIST) {
    int rows = RowsPerColumn(h, s), cols = (n + rows - 1) / rows;
    return std::max(0, cols - std::max(1, int(rc.right) / ListColumnWidth(h, s)));
  }
  return std::max(0, ContentHeight(h, s) - int(rc.bottom));
}

int XScrollLimit(HWND h, TLvState* s) {
  RECT rc = ItemArea(h, s);
  return std::max(0, TotalColumnsWidth(s) - int(rc.right));
}

void EndEdit(HWND h, TLvState* s, bool accept) {
  // Finishing an edit calls back into BeginEdit's completion at once, which notifies the parent,
  // so the state may have changed when this returns.
  if (s->Editing >= 0) EndLabelEdit(h, accept);
}

// The scroll position of the current view: rows, list columns or pixels.
int& ScrollOf(HWND h, TLvState* s) { return IconViews(h) ? s->YScroll : s->Scroll; }

void SetScroll(HWND h, TLvState* s, int v) {
  // Callers pass values out of range freely, and repeat the present one to have it checked against
  // a new limit.
  v = std::clamp(v, 0, ScrollLimit(h, s));
  int& now = ScrollOf(h, s);
  // Nothing is updated when the position stays, so callers that changed the contents call
  // UpdateScroll as well.
  if (v == now) return;
  // The editor is a child window that would stay in place while its label moves away, so the edit
  // is accepted first.
  EndEdit(h, s, true);
  now = v;
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void SetXScroll(HWND h, TLvState* s, int v) {
  v = std::clamp(v, 0, XScrollLimit(h, s));
  if (v == s->XScroll) return;
  EndEdit(h, s, true);
  s->XScroll = v;
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void EnsureVisible(HWND h, TLvState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return;
  RECT rc = ItemArea(h, s);
  DWORD view = View(h);
  if (view == LVS_REPORT) {
    int vis = RowsPerColumn(h, s);
    if (i < s->Scroll) SetScroll(h, s, i);
    else if (i >= s->Scroll + vis) SetScroll(h, s, i - vis + 1);
  } else if (view == LVS_LIST) {
    // The list view scrolls by whole columns, so the item's column is compared, not its index.
    int col = i / RowsPerColumn(h, s), vis = std::max(1, int(rc.right) / ListColumnWidth(h, s));
    if (col < s->Scroll) SetScroll(h, s, col);
    else if (col >= s->Scroll + vis) SetScroll(h, s, col - vis + 1);
  } else {
    // The smallest move wins, and the top of an item taller than the area takes priority. For an
    // area of 0 to 200 and bounds of 150 to 222 the move is min(22, 150) = 22.
    RECT b = Rects(h, s, i).Bounds;
    if (b.top < rc.top) SetScroll(h, s, s->YScroll + int(b.top - rc.top));
    else if (b.bottom > rc.bottom) SetScroll(h, s, s->YScroll + int(std::min(b.bottom - rc.bottom, b.top - rc.top)));
  }
}

// Changes an item's state with LVN_ITEMCHANGING (which may refuse) and LVN_ITEMCHANGED.
bool SetState(HWND h, TLvState* s, int i, UINT state, UINT mask) {
  TLvItem& it = s->Items[size_t(i)];
  // Only the bits in mask change; the rest of the state is carried over.
  UINT now = (it.State & ~mask) | (state & mask);
  // Setting what is already set counts as success and sends no notice.
  if (now == it.State) return true;
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.uOldState = it.State;
  nm.uNewState = now;
  nm.uChanged = LVIF_STATE;
  nm.lParam = it.Param;
  if (SendNotify(h, &nm.hdr, LVN_ITEMCHANGING)) return false;
  // The parent may have removed items while it was asked, so the index is checked again and the
  // item looked up anew, as the earlier reference may no longer be valid.
  if (i >= int(s->Items.size())) return false;
  s->Items[size_t(i)].State = now;
  RECT r = ItemRect(h, s, i);
  InvalidateRect(h, &r, TRUE);
  SendNotify(h, &nm.hdr, LVN_ITEMCHANGED);
  return true;
}

// Goes through SetState, so the parent hears of each item that is cleared and may refuse. The item
// to keep is merely left alone, not selected; -1 clears them all.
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
  // The old item loses the focus before the new one gets it, so two items are not shown focused at
  // once.
  if (f >= 0 && f != i) SetState(h, s, f, 0, LVIS_FOCUSED);
  if (i >= 0) SetState(h, s, i, LVIS_FOCUSED, LVIS_FOCUSED);
}

void UserSelect(HWND h, TLvState* s, int i, bool shift, bool ctrl) {
  bool single = StyleOf(h) & LVS_SINGLESEL;
  // A click on empty space clears the selection unless a modifier is held; focus and anchor stay
  // where they were.
  if (i < 0) {
    if (!ctrl && !shift) SelectOnly(h, s, -1);
    return;
  }
  if (single || (!shift && !ctrl)) {
    SelectOnly(h, s, i);
    SetState(h, s, i, LVIS_SELECTED, LVIS_SELECTED);
    s->Anchor = i;
  } else if (shift && s->Anchor >= 0) {
    // The anchor stays, so later Shift clicks pivot on it. With anchor 5 and a click on 2, items 2
    // to 5 are selected and the others cleared, unless Ctrl is held too.
    int a = std::min(s->Anchor, i), b = std::max(s->Anchor, i);
    for (int k = 0; k < int(s->Items.size()); ++k) {
      bool on = k >= a && k <= b;
      if (on || !ctrl) SetState(h, s, k, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  } else {
    // Ctrl flips the one item and makes it the anchor. Shift without an anchor ends up here as
    // well.
    SetState(h, s, i, (s->Items[size_t(i)].State & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    s->Anchor = i;
  }
  MoveFocus(h, s, i);
  EnsureVisible(h, s, i);
}

// The item at a point: the whole row in report view, the icon or label elsewhere.
int HitTest(HWND h, TLvState* s, POINT p, bool* onLabel = nullptr, bool* onState = nullptr) {
  if (Report(h) && p.y < ItemArea(h, s).top) return -1;
  // Runs from the last item back, because later items are painted over earlier ones and the
  // topmost should be hit where placed icons overlap.
  for (int i = int(s->Items.size()) - 1; i >= 0; --i) {
    TItemRects r = Rects(h, s, i);
    RECT& hit = Report(h) ? r.Bounds : r.Select;
    if (PtInRect(&hit, p) || PtInRect(&r.State, p)) {
      // Both answers are written only on a hit, so callers set them to false beforehand.
      if (onLabel) *onLabel = PtInRect(&r.Label, p) != 0;
      if (onState) *onState = PtInRect(&r.State, p) != 0;
      return i;
    }
  }
  return -1;
}

COLORREF BkColour(TLvState* s) { return s->Bk != CLR_NONE ? s->Bk : GetSysColor(COLOR_WINDOW); }

void DrawLabel(HDC dc, const std::string& text, RECT r, UINT flags) {
  DrawTextA(dc, text.c_str(), -1, &r, flags | DT_NOPREFIX | DT_END_ELLIPSIS);
}

UINT AlignOf(int fmt) {
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
  }
  return DT_LEFT;
}

// The item's state image from the state list, or the built-in check box (1 unchecked, 2 checked).
void PaintStateImage(HDC dc, TLvState* s, const TLvItem& it, const RECT& r) {
  // State image indexes start at 1 and 0 means none, while image lists count from 0, hence the
  // subtraction below.
  const UINT index = STATEIMAGEMASKTOINDEX(it.State);
  if (!index || IsRectEmpty(&r)) return;
  if (s->StateImages) {
    ImageList_Draw(s->StateImages, int(index) - 1, dc, r.left, r.top, ILD_NORMAL);
    return;
  }
  if (!(s->ExStyle & LVS_EX_CHECKBOXES) || index > 2) return;
  RECT box{r.left + 1, r.top + 1, r.right - 2, r.bottom - 2};
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (index == 2 ? DFCS_CHECKED : 0));
}

// Report-view rules: a line under every row down the item area and one at every column's right.
void PaintGridLines(HWND h, HDC dc, TLvState* s) {
  RECT area = ItemArea(h, s);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, ToObj(pen));
  const int rh = RowHeight(h, s);
  // The line takes the bottom pixel of each row and goes on below the last item to the end of the
  // area: with rows of 18 and the top at 20, at 37, 55 and so on.
  for (int y = area.top + rh - 1; y < area.bottom; y += rh) {
    MoveToEx(dc, area.left, y, nullptr);
    LineTo(dc, area.right, y);
  }
  int x = -s->XScroll;
  for (const TLvColumn& c : s->Columns) {
    x += c.Width;
    MoveToEx(dc, x - 1, area.top, nullptr);
    LineTo(dc, x - 1, area.bottom);
  }
  // The pen must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(ToObj(pen));
}

// Mark: the focus rectangle goes on this item (the focused one, or the first while none is).
void PaintItem(HWND h, HDC dc, TLvState* s, int i, const TItemRects& r, const NMLVCUSTOMDRAW& cd, bool showSel,
               bool Mark) {
  TLvItem& it = s->Items[size_t(i)];
  bool sel = (it.State & LVIS_SELECTED) != 0;
  DWORD view = View(h);
  bool editing = s->Editing == i;
  // a report row is highlighted across its columns only with LVS_EX_FULLROWSELECT
  const bool fullRow = view == LVS_REPORT && (s->ExStyle & LVS_EX_FULLROWSELECT);
  RECT fill = fullRow ? RECT{r.Label.left, r.Bounds.top, r.Bounds.right, r.Bounds.bottom} : r.Label;
  // The background is filled only for a shown selection or when the colour differs from the view's
  // own, for example after the parent changed it in custom draw.
  if (((sel && showSel) || cd.clrTextBk != BkColour(s)) && !editing) {
    HBRUSH b = CreateSolidBrush(cd.clrTextBk);
    FillRect(dc, &fill, b);
    DeleteObject(b);
  }
  PaintStateImage(dc, s, it, r.State);
  HIMAGELIST images = view == LVS_ICON ? s->Large : s->Small;
  int iw = 0, ih = 0;
  // The icon keeps its size and is centred vertically, since the icon rectangle of a row is as
  // high as the row.
  if (it.Image >= 0 && ImageList_GetIconSize(images, &iw, &ih))
    ImageList_Draw(images, it.Image, dc, r.Icon.left, (r.Icon.top + r.Icon.bottom - ih) / 2, ILD_NORMAL);
  SetTextColor(dc, cd.clrText);
  if (editing) {
    // the editor covers the label
  } else if (view == LVS_ICON) {
    RECT t = r.Label;
    InflateRect(&t, -2, -1);
    DrawLabel(dc, it.Texts[0], t, DT_CENTER | DT_WORDBREAK);
  } else if (view == LVS_REPORT && !s->Columns.empty()) {
    int x = -s->XScroll;
    for (size_t c = 0; c < s->Columns.size(); ++c) {
      RECT cell{x + 2, r.Bounds.top, x + s->Columns[c].Width - 2, r.Bounds.bottom};
      // The first column's text starts after the state image and the icon, not at the column's
      // edge.
      if (c == 0) cell.left = r.Label.left + 2;
      // Without full-row selection the highlight ends with the label, so from the second column on
      // the text returns to its normal colour; highlighted text could be unreadable on the plain
      // background.
      if (c == 1 && !fullRow && sel && showSel) SetTextColor(dc, s->Text != CLR_NONE ? s->Text : GetSysColor(COLOR_WINDOWTEXT));
      if (c < it.Texts.size() && cell.right > cell.left)
        DrawLabel(dc, it.Texts[c], cell, DT_SINGLELINE | DT_VCENTER | AlignOf(s->Columns[c].Fmt));
      x += s->Columns[c].Width;
    }
  } else {
    RECT t = r.Label;
    t.left += 3;
    DrawLabel(dc, it.Texts[0], t, DT_SINGLELINE | DT_VCENTER);
  }
  if (Mark && !editing) DrawFocusRect(dc, &fill);
}

void Paint(HWND h, HDC dc, TLvState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  // Undoes the clipping and the colours set below when painting ends, which matters for a DC
  // supplied by a caller.
  int saved = SaveDC(dc);
  // the header child paints itself; the rows never reach under it
  if (int top = HeaderHeight(h, s)) ExcludeClipRect(dc, 0, 0, rc.right, top);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  NMLVCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  // The answer steers the rest: whether the view paints at all, whether each item is announced and
  // whether a closing notice is sent.
  LRESULT want = SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (!(want & CDRF_SKIPDEFAULT)) {
    HBRUSH bg = CreateSolidBrush(BkColour(s));
    FillRect(dc, &rc, bg);
    DeleteObject(bg);
    SetBkMode(dc, TRANSPARENT);
    bool showSel = s->Focus || (StyleOf(h) & LVS_SHOWSELALWAYS);
    // a list with the focus always shows where the keyboard is: on the first item while no item
    // has the focus yet (nothing chosen in a fresh file list)
    const int markRow = !s->Focus ? -1 : Focused(s) >= 0 ? Focused(s) : 0;
    RECT area = ItemArea(h, s);
    for (int i = 0; i < int(s->Items.size()); ++i) {
      TItemRects r = Rects(h, s, i);
      RECT b = Union(r.Bounds, r.Label);
      // Items out of sight are skipped before the next line asks the owner, so a long owner-data
      // report fetches only the rows it shows.
      if (b.right <= area.left || b.bottom <= area.top || b.left >= area.right || b.top >= area.bottom) continue;
      if (!(s = AskOwner(h, s, i)) || i >= int(s->Items.size())) break;
      TLvItem& it = s->Items[size_t(i)];
      bool sel = (it.State & LVIS_SELECTED) != 0;
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.rc = r.Bounds;
      cd.nmcd.dwItemSpec = DWORD_PTR(i);
      cd.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | (i == markRow ? CDIS_FOCUS : 0) | (i == s->Hot ? CDIS_HOT : 0);
      cd.nmcd.lItemlParam = it.Param;
      // Selection comes before the hot colour, then the view's own text colour, then the system's.
      // The colours are set before the notice so that the parent can replace them, and PaintItem
      // uses what comes back.
      cd.clrText = sel && showSel ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                   : i == s->Hot && (s->ExStyle & LVS_EX_TRACKSELECT) ? GetSysColor(COLOR_HOTLIGHT)
                   : s->Text != CLR_NONE ? s->Text
                                         : GetSysColor(COLOR_WINDOWTEXT);
      cd.clrTextBk = sel && showSel ? GetSysColor(COLOR_HIGHLIGHT) : s->TextBk != CLR_NONE ? s->TextBk : BkColour(s);
      LRESULT itemWant = (want & CDRF_NOTIFYITEMDRAW) ? SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW) : CDRF_DODEFAULT;
      // The parent may have removed items while handling the notice.
      if (i >= int(s->Items.size())) break;
      if (!(itemWant & CDRF_SKIPDEFAULT)) PaintItem(h, dc, s, i, r, cd, showSel, i == markRow);
      if (itemWant & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      }
    }
    // Drawn after the rows, whose background fills would otherwise cover the lines.
    if (Report(h) && (s->ExStyle & LVS_EX_GRIDLINES)) PaintGridLines(h, dc, s);
  }
  if (want & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    cd.nmcd.rc = rc;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
  RestoreDC(dc, saved);
}

// ---- the header child ----

HDITEMA HeaderItemOf(const TLvColumn& c, std::string& text) {
  // The header item points into this string, which belongs to the caller and must live until the
  // message has been sent.
  text = c.Text;
  HDITEMA it;
  it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  it.pszText = text.data();
  it.cxy = c.Width;
  // The list view and the header use the same values for left, right and centre, so the bits can
  // be copied over.
  it.fmt = (c.Fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  return it;
}

void EnsureHeader(HWND h, TLvState* s) {
  // Safe to repeat: an existing header is kept.
  if (s->Header || (StyleOf(h) & LVS_NOCOLUMNHEADER)) return;
  DWORD style = WS_CHILD | HDS_HORZ | HDS_FULLDRAG | ((StyleOf(h) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
  // Created hidden and without a size; UpdateScroll at the end places and shows it through
  // PlaceHeader.
  HWND header = CreateWindowExA(0, "SysHeader32", "", style, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
  s = g_listviewState.Get(h);  // the creation notice may have reached code that changed us
  if (!s || !header) return;
  s->Header = header;
  SendMessageA(header, WM_SETFONT, WPARAM(FontOf(h)), 0);
  // Filling the header makes it send notices back to this window; the flag keeps HeaderNotify from
  // taking them for a resize by the user.
  s->Syncing = true;
  // Columns may have been added before there was a header, so they are all copied now.
  for (size_t c = 0; c < s->Columns.size(); ++c) {
    std::string text;
    HDITEMA it = HeaderItemOf(s->Columns[c], text);
    SendMessageA(header, HDM_INSERTITEMA, WPARAM(c), LPARAM(&it));
  }
  SendMessageA(header, HDM_SETIMAGELIST, 0, LPARAM(s->Small));
  s->Syncing = false;
  UpdateScroll(h, s);
}

void SyncHeaderItem(HWND h, TLvState* s, int c, UINT msg) {
  if (!s->Header) return;
  std::string text;
  HDITEMA it = HeaderItemOf(s->Columns[size_t(c)], text);
  if (msg == HDM_SETITEMA) {
    // what the owner put on the section itself (sort arrows, images, owner drawing) stays
    HDITEMA now;
    now.mask = HDI_FORMAT;
    if (SendMessageA(s->Header, HDM_GETITEMA, WPARAM(c), LPARAM(&now)))
      it.fmt = (now.fmt & ~HDF_JUSTIFYMASK) | (it.fmt & HDF_JUSTIFYMASK);
  }
  // The header may answer with a change notice during the send. The caller does the layout itself,
  // so HeaderNotify must skip it.
  s->Syncing = true;
  SendMessageA(s->Header, msg, WPARAM(c), LPARAM(&it));
  s->Syncing = false;
  (void)h;
}

// A column got a new width (from the owner or a header drag): the rows follow.
void ColumnResized(HWND h, TLvState* s) {
  // The editor was placed for the old widths, so it is closed before anything moves.
  EndEdit(h, s, true);
  // Narrower columns can leave the view scrolled past their end. This is set directly, since the
  // update and repaint follow anyway.
  s->XScroll = std::clamp(s->XScroll, 0, XScrollLimit(h, s));
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

int AutoWidth(HWND h, TLvState* s, int c, bool withHeader = true) {
  // The heading gets 16 pixels of padding and item texts 12: a 30-pixel heading asks for 46 and a
  // 40-pixel text for 52, so the column becomes 52 wide.
  int w = withHeader ? Measure(h, s->Columns[size_t(c)].Text) + 16 : 0;
  for (int i = 0; s && i < int(s->Items.size()); ++i) s = AskOwner(h, s, i);
  if (!s) return w;
  for (auto& it : s->Items)
    if (size_t(c) < it.Texts.size()) w = std::max(w, Measure(h, it.Texts[size_t(c)]) + 12);
  if (c == 0) {
    // The first column also holds the icon, which takes its width plus 4 pixels.
    int sw = SmallSize(h, s).cx;
    w += sw ? sw + 4 : 0;
  }
  return w;
}

LRESULT HeaderNotify(HWND h, TLvState* s, NMHDR* n) {
  auto* nm = reinterpret_cast<NMHEADERA*>(n);
  int c = nm->iItem;
  bool valid = c >= 0 && c < int(s->Columns.size());
  switch (n->code) {
    case HDN_BEGINTRACKA:
      EndEdit(h, s, true);
      return 0;
    case HDN_ITEMCHANGEDA:
      // The new width is copied into Columns in every case; the layout follows only when the
      // change did not come from this view.
      if (valid && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
        s->Columns[size_t(c)].Width = std::max(0, nm->pitem->cxy);
        if (!s->Syncing) ColumnResized(h, s);
      }
      return 0;
    case HDN_ITEMCLICKA:
      if (valid) {
        NMLISTVIEW lv;
        // A click on a column belongs to no item, so the item is -1 and the column travels as the
        // sub-item.
        lv.iItem = -1;
        lv.iSubItem = c;
        SendNotify(h, &lv.hdr, LVN_COLUMNCLICK);
      }
      return 0;
    case HDN_DIVIDERDBLCLICKA:
      if (valid) {
        HDITEMA it;
        it.mask = HDI_WIDTH;
        // The width is set on the header alone and reaches Columns through the HDN_ITEMCHANGEDA
        // notice that follows.
        it.cxy = AutoWidth(h, s, c);
        SendMessageA(s->Header, HDM_SETITEMA, WPARAM(c), LPARAM(&it));
      }
      return 0;
  }
  return 0;
}

// ---- label editing ----

HWND BeginEdit(HWND h, TLvState* s, int i) {
  EndEdit(h, s, true);
  // Closing the earlier edit notified the parent, so the state is fetched again before anything is
  // read.
  s = g_listviewState.Get(h);
  if (!s || i < 0 || i >= int(s->Items.size())) return nullptr;
  // The list takes the focus before the editor does; the editor hands it back to its owner when it
  // closes.
  if (GetFocus() != h) SetFocus(h);
  EnsureVisible(h, s, i);
  if (!(s = AskOwner(h, s, i))) return nullptr;
  NMLVDISPINFOA di;
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  // The notice gets a copy, so the parent cannot write into the stored label through the pointer.
  std::string text = s->Items[size_t(i)].Texts[0];
  di.item.pszText = text.data();
  di.item.cchTextMax = int(text.size()) + 1;
  di.item.lParam = s->Items[size_t(i)].Param;
  di.item.state = s->Items[size_t(i)].State;
  // A nonzero answer forbids the edit.
  if (SendNotify(h, &di.hdr, LVN_BEGINLABELEDITA)) return nullptr;
  s = g_listviewState.Get(h);
  if (!s || i >= int(s->Items.size())) return nullptr;
  // Computed after the notice, as the parent may have changed or scrolled the items.
  TItemRects r = Rects(h, s, i);
  RECT at = r.Label;
  if (View(h) == LVS_ICON) {
    // the editor gets the whole cell width so the name reads on one line
    SIZE cell = CellSize(h, s);
    int cx = (r.Bounds.left + r.Bounds.right) / 2;
    at = RECT{cx - cell.cx / 2, r.Label.top, cx + cell.cx / 2, r.Label.top + FontLine(h) + 4};
  }
  // Kept so that the end of the edit can tell whether index i still holds the same item.
  LPARAM param = s->Items[size_t(i)].Param;
  // Set before the editor is created, so painting leaves the label out from the start; it is taken
  // back below if creation fails.
  s->Editing = i;
  // The completion holds the window handle rather than the state pointer, because the window may
  // be destroyed before the edit ends, and looks the state up when it runs.
  HWND edit = BeginLabelEdit(h, at, s->Items[size_t(i)].Texts[0], [h, i, param](bool accepted, const std::string& typed) {
    TLvState* st = g_listviewState.Get(h);
    if (!st) return;
    // Cleared before the parent is told, so items it changes in its handler do not try to end this
    // edit again.
    st->Editing = -1;
    NMLVDISPINFOA end;
    end.item.mask = LVIF_TEXT | LVIF_PARAM;
    end.item.iItem = i;
    end.item.lParam = param;
    std::string text = typed;
    // A null text tells the parent that the edit was cancelled.
    end.item.pszText = accepted ? text.data() : nullptr;
    end.item.cchTextMax = accepted ? int(text.size()) + 1 : 0;
    LRESULT take = SendNotify(h, &end.hdr, LVN_ENDLABELEDITA);
    st = g_listviewState.Get(h);
    if (!st) return;
    // The text is stored only if the parent agreed and the item at i still carries the same value,
    // so an item that moved into this place with another value is not renamed.
    if (accepted && take && i < int(st->Items.size()) && st->Items[size_t(i)].Param == param) {
      st->Items[size_t(i)].Texts[0] = typed;
      UpdateScroll(h, st);
    }
    InvalidateRect(h, nullptr, TRUE);
  });
  // Creating the editor and moving the focus can run other code, so the state is looked up again.
  s = g_listviewState.Get(h);
  if (s && !edit) s->Editing = -1;
  if (s) InvalidateRect(h, nullptr, TRUE);
  return edit;
}

void CancelPendingEdit(HWND h, TLvState* s) {
  if (s->PendingEdit < 0) return;
  s->PendingEdit = -1;
  KillTimer(h, kListEditTimer);
}

// Index changes while an edit or a pending edit refers to an item.
void ItemsMoved(HWND h, TLvState* s, int at, int delta) {
  CancelPendingEdit(h, s);
  // An insertion behind the edited item leaves the edit running. An insertion at or before it, and
  // any deletion, cancels it, because the completion refers to the item by index.
  if (s->Editing >= 0 && (s->Editing >= at || delta < 0)) EndEdit(h, s, false);
  // An anchor at or behind the change moves with its item. Deleting item 3 while it is the anchor
  // makes item 2 the anchor, and the result does not fall below -1.
  if (s->Anchor >= at) s->Anchor = std::max(-1, s->Anchor + delta);
  // The index may now name another item; the next mouse move finds the hot item again.
  s->Hot = -1;
}

// ---- hot tracking (LVS_EX_TRACKSELECT) ----

void SetHot(HWND h, TLvState* s, int i) {
  if (i == s->Hot) return;
  // Both the item left and the one entered need repainting. The old index is checked too, as the
  // list may have become shorter.
  for (int k : {s->Hot, i})
    if (k >= 0 && k < int(s->Items.size())) {
      RECT r = ItemRect(h, s, k);
      InvalidateRect(h, &r, TRUE);
    }
  s->Hot = i;
  // Each new hot item starts the wait afresh, so only an item the mouse rests on gets selected.
  KillTimer(h, kTrackSelectTimer);
  if (i < 0 || !(s->ExStyle & LVS_EX_TRACKSELECT)) return;
  UINT hover = 0;
  SystemParametersInfoA(SPI_GETMOUSEHOVERTIME, 0, &hover, 0);
  // 400 milliseconds stand in when the system reports no hover time.
  SetTimer(h, kTrackSelectTimer, hover ? hover : 400, nullptr);
}

// The hot item follows the mouse (custom draw hears it as CDIS_HOT, as in the themed look).
void OnMouseMove(HWND h, TLvState* s, LPARAM l) {
  // While some window has the mouse captured, as in a drag, the hot item stays as it is.
  if (GetCapture()) return;
  TRACKMOUSEEVENT t;
  // A leave request is used up once WM_MOUSELEAVE has come, so it is renewed on each move.
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = h;
  TrackMouseEvent(&t);
  SetHot(h, s, HitTest(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}));
}

// The mouse rested on the hot item: it becomes the selection.
void OnTrackSelectTimer(HWND h, TLvState* s) {
  KillTimer(h, kTrackSelectTimer);
  const int i = s->Hot;
  // Hot may have been reset since the timer started. An item already selected is left alone, so a
  // multiple selection is not reduced by hovering.
  if (i < 0 || i >= int(s->Items.size()) || (s->Items[size_t(i)].State & LVIS_SELECTED)) return;
  UserSelect(h, s, i, false, false);
}

// ---- drag images ----

// The one image of a drag: a copy of the item as the control painted it.
class TDragImage : public TImageListSource {
 public:
  // Takes over the bitmap, which the destructor deletes; the caller must not delete it or keep it
  // selected in a DC.
  TDragImage(HBITMAP Bitmap, int W, int H) : FBitmap(Bitmap), FWidth(W), FHeight(H) {}
  ~TDragImage() override { DeleteObject(ToObj(FBitmap)); }
  int ImageWidth() const override { return FWidth; }
  int ImageHeight() const override { return FHeight; }
  int ImageCount() const override { return 1; }
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    if (index != 0) return;
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, ToObj(FBitmap));
    BitBlt(dc, x, y, FWidth, FHeight, src, 0, 0, SRCCOPY);
    // The bitmap leaves the temporary DC before that is deleted, so the next draw can select it
    // again.
    SelectObject(src, old);
    DeleteDC(src);
  }

 private:
  HBITMAP FBitmap;
  int FWidth, FHeight;
};

LRESULT CreateDragImage(HWND h, TLvState* s, int i, POINT* upperLeft) {
  if (i < 0 || i >= int(s->Items.size())) return 0;
  const RECT b = ItemRect(h, s, i);
  RECT rc;
  GetClientRect(h, &rc);
  const int w = b.right - b.left, ht = b.bottom - b.top;
  // A column or row of no size would give a bitmap with nothing in it, so 0 is answered instead of
  // an image.
  if (w <= 0 || ht <= 0 || rc.right <= 0 || rc.bottom <= 0) return 0;
  // the whole client painted as it shows, then the item's piece of it
  HDC screen = GetDC(h);
  HDC all = CreateCompatibleDC(screen), piece = CreateCompatibleDC(screen);
  // Created from the window's DC, because a new memory DC holds a monochrome bitmap and would
  // yield one without colours.
  HBITMAP allBmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom), pieceBmp = CreateCompatibleBitmap(screen, w, ht);
  ReleaseDC(h, screen);
  HGDIOBJ oldAll = SelectObject(all, ToObj(allBmp)), oldPiece = SelectObject(piece, ToObj(pieceBmp));
  // The view paints itself through its ordinary Paint, custom draw included, so the image looks
  // like the item on screen.
  SendMessageA(h, WM_PRINTCLIENT, WPARAM(all), PRF_CLIENT | PRF_ERASEBKGND);
  BitBlt(piece, 0, 0, w, ht, all, b.left, b.top, SRCCOPY);
  // Both bitmaps are deselected before their DCs go: one is deleted here and the other passes to
  // TDragImage.
  SelectObject(all, oldAll);
  SelectObject(piece, oldPiece);
  DeleteDC(all);
  DeleteDC(piece);
  DeleteObject(ToObj(allBmp));
  if (upperLeft) *upperLeft = POINT{b.left, b.top};
  // The view keeps no reference to the new image list, so it is the caller's from here on.
  return LRESULT(static_cast<HIMAGELIST>(new TDragImage(pieceBmp, w, ht)));
}

// ---- message handlers ----

LRESULT OnSetFont(HWND h, TLvState* s, WPARAM w, LPARAM l) {
  LRESULT answer;
  HandleFont(h, WM_SETFONT, w, l, &answer);
  if (s->Header) SendMessageA(s->Header, WM_SETFONT, w, l);
  // Row heights depend on the font, so the page size and the scroll range change with it.
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT OnGetFont(HWND h) {
  LRESULT answer;
  HandleFont(h, WM_GETFONT, 0, 0, &answer);
  return answer;
}

void OnStyleChanged(HWND h, TLvState* s, WPARAM w) {
  // Changes of the extended window style do not affect the layout.
  if (int(w) != GWL_STYLE) return;
  EndEdit(h, s, true);
  if (Report(h)) EnsureHeader(h, s);
  // The positions count in different units from view to view, so an old one means nothing in the
  // new view.
  s->Scroll = s->YScroll = s->XScroll = 0;
  // Hides what the former view used; UpdateScroll then sets up the bars of the new one.
  if (!Report(h)) ShowScrollBar(h, SB_HORZ, FALSE);
  ShowScrollBar(h, SB_VERT, FALSE);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void OnSize(HWND h, TLvState* s) {
  // Passing the present position again clamps it to the limits of the new size. UpdateScroll still
  // has to run, as the page size changes even when the position does not.
  SetScroll(h, s, ScrollOf(h, s));
  SetXScroll(h, s, s->XScroll);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void OnEditTimer(HWND h, TLvState* s) {
  // Read first, because cancelling resets the index. The cancel is needed to stop the timer, which
  // would otherwise fire again.
  int i = s->PendingEdit;
  CancelPendingEdit(h, s);
  // Checked anew, since the style, the items or the focus may have changed during the pause.
  if (i >= 0 && i < int(s->Items.size()) && (StyleOf(h) & LVS_EDITLABELS) && GetFocus() == h) BeginEdit(h, s, i);
}

// A check box turns between its two state images; the parent hears it as a state change.
bool ToggleCheck(HWND h, TLvState* s, int i) {
  if (!(s->ExStyle & LVS_EX_CHECKBOXES) || i < 0 || i >= int(s->Items.size())) return false;
  const UINT index = STATEIMAGEMASKTOINDEX(s->Items[size_t(i)].State);
  if (index != 1 && index != 2) return false;
  // 3 - index swaps 1 and 2. The answer is true even if the parent refuses the change, because the
  // click or key has been dealt with.
  SetState(h, s, i, INDEXTOSTATEIMAGEMASK(3 - index), LVIS_STATEIMAGEMASK);
  return true;
}

void OnMouseDown(HWND h, TLvState* s, UINT msg, WPARAM w, LPARAM l) {
  CancelPendingEdit(h, s);
  // Noted before the focus moves, so a click that merely brings the focus to the list does not
  // start a rename.
  bool hadFocus = GetFocus() == h;
  if (!hadFocus) SetFocus(h);
  // Setting the focus runs handlers in other windows, which may have destroyed this one.
  s = g_listviewState.Get(h);
  if (!s) return;
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  bool onLabel = false, onState = false;
  int i = HitTest(h, s, p, &onLabel, &onState);
  // The second press of a double click arrives as another message and does not toggle the box
  // again.
  if (onState && msg == WM_LBUTTONDOWN && ToggleCheck(h, s, i)) {
    s = g_listviewState.Get(h);
    if (!s) return;
  }
  // Taken before UserSelect changes it; the rename below needs to know the state from before this
  // click.
  bool wasSelected = i >= 0 && (s->Items[size_t(i)].State & LVIS_SELECTED);
  // A right click on a selected item keeps the whole selection, so a context menu can act on all
  // of it.
  bool keep = msg == WM_RBUTTONDOWN && wasSelected;
  bool mods = (w & (MK_SHIFT | MK_CONTROL)) != 0;
  if (!keep) UserSelect(h, s, i, (w & MK_SHIFT) != 0, (w & MK_CONTROL) != 0);
  // a second click on the label of the one selected item renames it after a pause, unless
  // it turns into a double click
  if (msg == WM_LBUTTONDOWN && hadFocus && wasSelected && onLabel && !mods && (StyleOf(h) & LVS_EDITLABELS) &&
      SendMessageA(h, LVM_GETSELECTEDCOUNT, 0, 0) == 1) {
    s->PendingEdit = i;
    SetTimer(h, kListEditTimer, GetDoubleClickTime(), nullptr);
  }
  NMHDR nm;
  // Sent after the selection has changed, so the parent finds the clicked item already selected.
  SendNotify(h, &nm, msg == WM_RBUTTONDOWN ? NM_RCLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
}

void OnWheel(HWND h, TLvState* s, WPARAM w) {
  int steps = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
  // Each wheel notch moves three rows, or one column in the list view. Icon views scroll by
  // pixels, so three rows are converted.
  int unit = View(h) == LVS_REPORT ? 3 : View(h) == LVS_LIST ? 1 : RowHeight(h, s) * 3;
  SetScroll(h, s, ScrollOf(h, s) - steps * unit);
}

void OnScroll(HWND h, TLvState* s, UINT msg, WPARAM w) {
  bool pixels = IconViews(h) || (Report(h) && msg == WM_HSCROLL);
  int v = pixels && msg == WM_HSCROLL ? s->XScroll : ScrollOf(h, s);
  int line = pixels ? (msg == WM_HSCROLL ? 16 : RowHeight(h, s)) : 1;
  RECT area = ItemArea(h, s);
  // A pixel page leaves one line in sight: an area 200 high with lines of 18 moves by 182.
  int page = pixels ? std::max(line, int(msg == WM_HSCROLL ? area.right : area.bottom - area.top) - line)
                    : Report(h) ? RowsPerColumn(h, s) : 3;
  switch (LOWORD(w)) {
    case SB_LINEUP: v -= line; break;
    case SB_LINEDOWN: v += line; break;
    case SB_PAGEUP: v -= page; break;
    case SB_PAGEDOWN: v += page; break;
    case SB_TOP: v = 0; break;
    // Beyond any expected limit; SetScroll or SetXScroll clamps it to the end.
    case SB_BOTTOM: v = 1 << 28; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: v = int(HIWORD(w)); break;
  }
  if (Report(h) && msg == WM_HSCROLL) SetXScroll(h, s, v);
  else SetScroll(h, s, v);
}

void OnKeyDown(HWND h, TLvState* s, WPARAM w) {
  int n = int(s->Items.size());
  if (!n) return;
  CancelPendingEdit(h, s);
  // With nothing focused, the keys reckon from the first item.
  int f = std::max(0, Focused(s));
  DWORD view = View(h);
  int rows = RowsPerColumn(h, s), per = IconViews(h) ? CellsPerRow(h, s) : 1, to = f;
  // sideways and between rows of icons the focus moves only where an item is drawn that
  // way; the last column or row may be short, so its last item is taken
  bool icons = IconViews(h);
  switch (w) {
    case VK_UP: to = !icons ? f - 1 : f >= per ? f - per : f; break;
    // Down stays put in the last row and otherwise takes that row's last item if there is none
    // below. With 10 items, 4 to a row, item 7 would go to 11 and so goes to 9.
    case VK_DOWN: to = !icons ? f + 1 : f / per < (n - 1) / per ? std::min(f + per, n - 1) : f; break;
    case VK_LEFT:
      // In the list view Left goes back one whole column; in the icon views it stops at the start
      // of the row.
      to = view == LVS_REPORT ? f : view == LVS_LIST ? (f >= rows ? f - rows : f) : (f % per ? f - 1 : f);
      break;
    case VK_RIGHT:
      to = view == LVS_REPORT ? f
           : view == LVS_LIST ? (f / rows < (n - 1) / rows ? std::min(f + rows, n - 1) : f)
                              : (f % per != per - 1 && f + 1 < n ? f + 1 : f);
      break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // A page is one screen of rows in report view and one column in list view; the icon views move
    // three rows of icons.
    case VK_PRIOR: to = f - (IconViews(h) ? per * 3 : rows); break;
    case VK_NEXT: to = f + (IconViews(h) ? per * 3 : rows); break;
    case VK_SPACE:
      // With check boxes on, Space toggles the box and leaves the selection alone; otherwise it
      // selects, or flips the item when Ctrl is held.
      if (ToggleCheck(h, s, f)) return;
      UserSelect(h, s, f, false, GetKeyState(VK_CONTROL) < 0);
      return;
    case VK_F2:
      // Without a focused item this passes -1, which BeginEdit turns down.
      if (StyleOf(h) & LVS_EDITLABELS) BeginEdit(h, s, Focused(s));
      return;
    default: return;
  }
  // The report moves the view by 16 pixels instead of the focus.
  if (view == LVS_REPORT && (w == VK_LEFT || w == VK_RIGHT)) {
    SetXScroll(h, s, s->XScroll + (w == VK_LEFT ? -16 : 16));
    return;
  }
  // with no item focused yet, the first key that moves starts at the first item
  if (Focused(s) < 0 && w != VK_END) to = 0;
  to = std::clamp(to, 0, n - 1);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Ctrl alone moves the focus and leaves the selection, so Ctrl with Space can pick separate
  // items. With Shift held as well, the move counts as a Shift move.
  if (ctrl && !shift) {
    MoveFocus(h, s, to);
    EnsureVisible(h, s, to);
  } else {
    UserSelect(h, s, to, shift, false);
  }
}

LRESULT InsertItem(HWND h, TLvState* s, const LVITEMA* it) {
  if (!it) return -1;
  int at = std::clamp(it->iItem, 0, int(s->Items.size()));
  TLvItem item;
  if ((it->mask & LVIF_TEXT) && it->pszText) item.Texts[0] = it->pszText;
  if (it->mask & LVIF_PARAM) item.Param = it->lParam;
  // Bits outside stateMask are ignored, so a new item does not pick up stray states.
  if (it->mask & LVIF_STATE) item.State = it->state & it->stateMask;
  if (it->mask & LVIF_IMAGE) item.Image = it->iImage;
  // With check boxes on, an item without a state image gets the unchecked one, or it would have no
  // box to click.
  if ((s->ExStyle & LVS_EX_CHECKBOXES) && !STATEIMAGEMASKTOINDEX(item.State)) item.State |= INDEXTOSTATEIMAGEMASK(1);
  // Called while the old indexes still hold, so the edit and the anchor are judged against the
  // list as it was.
  ItemsMoved(h, s, at, 1);
  s->Items.insert(s->Items.begin() + at, item);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

LRESULT DeleteItem(HWND h, TLvState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return FALSE;
  ItemsMoved(h, s, i, -1);
  // Cancelling an edit notifies the parent, which may have deleted items or the window, so both
  // are checked before erasing.
  s = g_listviewState.Get(h);
  if (!s || i >= int(s->Items.size())) return FALSE;
  s->Items.erase(s->Items.begin() + i);
  // Clamps the position to the shorter list; the scroll bar is updated separately because the
  // position often stays the same.
  SetScroll(h, s, ScrollOf(h, s));
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT DeleteAllItems(HWND h, TLvState* s) {
  ItemsMoved(h, s, 0, -1);
  s = g_listviewState.Get(h);
  if (!s) return FALSE;
  s->Items.clear();
  s->Anchor = -1;
  // XScroll keeps its value, as it depends on the columns, which remain.
  s->Scroll = s->YScroll = 0;
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// LVM_SETITEMA and LVM_GETITEMA.
LRESULT ItemInfo(HWND h, TLvState* s, bool set, LVITEMA* it) {
  if (!it || it->iItem < 0 || it->iItem >= int(s->Items.size())) return FALSE;
  // Reading makes an owner-data item fetch its texts first; writing needs no such question.
  if (!set && (!(s = AskOwner(h, s, it->iItem)) || it->iItem >= int(s->Items.size()))) return FALSE;
  TLvItem& item = s->Items[size_t(it->iItem)];
  size_t sub = size_t(std::max(0, it->iSubItem));
  if (set) {
    if ((it->mask & LVIF_TEXT) && it->pszText) {
      // Sub-items come into being on demand, with empty texts in any gap: setting sub-item 3 of an
      // item with one text leaves 1 and 2 empty.
      if (item.Texts.size() <= sub) item.Texts.resize(sub + 1);
      item.Texts[sub] = it->pszText;
    }
    if (it->mask & LVIF_PARAM) item.Param = it->lParam;
    if ((it->mask & LVIF_IMAGE) && sub == 0) item.Image = it->iImage;
    // Comes after the other fields because it notifies the parent, which may change the items; the
    // reference is not used after it.
    if (it->mask & LVIF_STATE) SetState(h, s, it->iItem, it->state, it->stateMask);
    InvalidateRect(h, nullptr, TRUE);
  } else {
    if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0)
      CopyOut(sub < item.Texts.size() ? item.Texts[sub] : std::string(), WPARAM(it->cchTextMax), LPARAM(it->pszText));
    if (it->mask & LVIF_PARAM) it->lParam = item.Param;
    if (it->mask & LVIF_STATE) it->state = item.State & it->stateMask;
    if (it->mask & LVIF_IMAGE) it->iImage = item.Image;
  }
  return TRUE;
}

LRESULT SetItemState(HWND h, TLvState* s, int i, const LVITEMA* it) {
  if (!it) return FALSE;
  int n = int(s->Items.size());
  // -1 addresses all items. The answer is then TRUE even if the parent refused some of the
  // changes.
  if (i == -1) {
    for (int k = 0; k < n; ++k) SetState(h, s, k, it->state, it->stateMask);
    return TRUE;
  }
  if (i < 0 || i >= n) return FALSE;
  return SetState(h, s, i, it->state, it->stateMask);
}

LRESULT NextItem(TLvState* s, int after, UINT flags) {
  // Just these two flags are honoured. If both are asked for, an item must have both; with
  // neither, the next item matches.
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  // The item itself is passed over, so -1 starts at the first and repeated calls step through the
  // matches.
  for (int k = after + 1; k < int(s->Items.size()); ++k) {
    UINT st = s->Items[size_t(k)].State;
    if ((!(want & LVNI_SELECTED) || (st & LVIS_SELECTED)) && (!(want & LVNI_FOCUSED) || (st & LVIS_FOCUSED))) return k;
  }
  return -1;
}

LRESULT GetItemRect(HWND h, TLvState* s, int i, RECT* r) {
  if (i < 0 || i >= int(s->Items.size()) || !r) return FALSE;
  TItemRects all = Rects(h, s, i);
  // The caller names the wanted rectangle in the left field, which the answer then overwrites.
  switch (UINT(r->left)) {
    case LVIR_BOUNDS: *r = all.Bounds; break;
    case LVIR_ICON: *r = all.Icon; break;
    case LVIR_LABEL: *r = all.Label; break;
    case LVIR_SELECTBOUNDS: *r = all.Select; break;
    default: return FALSE;
  }
  return TRUE;
}

LRESULT GetItemPosition(HWND h, TLvState* s, int i, POINT* p) {
  if (!p || i < 0 || i >= int(s->Items.size())) return FALSE;
  RECT b = ItemRect(h, s, i);
  *p = POINT{b.left, b.top};
  return TRUE;
}

LRESULT SetItemPosition(HWND h, TLvState* s, int i, LPARAM l) {
  if (!IconViews(h) || i < 0 || i >= int(s->Items.size())) return FALSE;
  TLvItem& it = s->Items[size_t(i)];
  it.Placed = true;
  // Positions are stored independent of scrolling: with the view scrolled down 40, a point at y 10
  // is kept as 50.
  it.Pos = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l) + s->YScroll};
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT Arrange(HWND h, TLvState* s) {
  if (!IconViews(h)) return FALSE;
  // Drops the owner's positions, so CellOrigin lets the items flow by index again.
  for (auto& it : s->Items) it.Placed = false;
  SetScroll(h, s, s->YScroll);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT TopIndex(HWND h, TLvState* s) {
  if (View(h) == LVS_REPORT) return s->Scroll;
  // The list view scrolls by columns, so the first item shown is the first one of its leftmost
  // column: column 2 with 5 rows gives item 10.
  if (View(h) == LVS_LIST) return s->Scroll * RowsPerColumn(h, s);
  return 0;
}

// LVM_SCROLL: pixels, rounded up to whole rows or columns where the view scrolls by those.
LRESULT ScrollBy(HWND h, TLvState* s, int dx, int dy) {
  if (View(h) == LVS_REPORT) {
    SetXScroll(h, s, s->XScroll + dx);
    int rh = RowHeight(h, s);
    // Rounds away from zero in both directions: with rows of 18, a dy of 20 gives 2 rows and -20
    // gives -2, so even a small distance moves the view.
    SetScroll(h, s, s->Scroll + (dy >= 0 ? (dy + rh - 1) / rh : -((-dy + rh - 1) / rh)));
  } else if (View(h) == LVS_LIST) {
    int cw = ListColumnWidth(h, s);
    SetScroll(h, s, s->Scroll + (dx >= 0 ? (dx + cw - 1) / cw : -((-dx + cw - 1) / cw)));
  } else {
    SetScroll(h, s, s->YScroll + dy);
  }
  return TRUE;
}

LRESULT SetView(HWND h, WPARAM view) {
  if (view > LV_VIEW_LIST) return -1;
  // The first four view numbers match the LVS_ type bits. Changing the style brings
  // WM_STYLECHANGED, whose handler resets the scrolling and lays the view out again.
  SetWindowLongA(h, GWL_STYLE, LONG((StyleOf(h) & ~LVS_TYPEMASK) | DWORD(view)));
  return 1;
}

// LVM_SETBKCOLOR, LVM_SETTEXTCOLOR, LVM_SETTEXTBKCOLOR.
LRESULT SetColour(HWND h, COLORREF& field, LPARAM l) {
  // The field is the state's own colour, passed by reference; CLR_NONE brings the system colour
  // back.
  field = COLORREF(l);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT SetImageList(HWND h, TLvState* s, WPARAM which, LPARAM l) {
  // The former list is returned and not destroyed, so it stays the caller's to deal with.
  HIMAGELIST list = reinterpret_cast<HIMAGELIST>(l), old;
  if (which == LVSIL_NORMAL) {
    old = s->Large;
    s->Large = list;
  } else if (which == LVSIL_SMALL) {
    old = s->Small;
    s->Small = list;
    // The header draws its images from the small list, so the two change together.
    if (s->Header) SendMessageA(s->Header, HDM_SETIMAGELIST, 0, l);
  } else if (which == LVSIL_STATE) {
    old = s->StateImages;
    s->StateImages = list;
  } else {
    return 0;
  }
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

// Turning check boxes on gives every item an unchecked box; turning them off takes the boxes away.
LRESULT SetExtendedStyle(HWND h, TLvState* s, WPARAM mask, LPARAM l) {
  // A mask of 0 stands for all bits, so the new style then replaces the old one entirely.
  // Otherwise the bits outside the mask keep their value.
  const DWORD old = s->ExStyle, change = mask ? DWORD(mask) : ~DWORD(0);
  s->ExStyle = (old & ~change) | (DWORD(l) & change);
  if ((old ^ s->ExStyle) & LVS_EX_FLATSB) {
    if (s->ExStyle & LVS_EX_FLATSB) InitializeFlatSB(h);
    else UninitializeFlatSB(h);
  }
  if ((old ^ s->ExStyle) & LVS_EX_TRACKSELECT) SetHot(h, s, -1);
  if ((old ^ s->ExStyle) & LVS_EX_CHECKBOXES) {
    const bool on = s->ExStyle & LVS_EX_CHECKBOXES;
    for (TLvItem& it : s->Items) {
      const UINT index = STATEIMAGEMASKTOINDEX(it.State);
      // The states are changed directly, so the parent gets no notice for each item.
      if (on && !index) it.State |= INDEXTOSTATEIMAGEMASK(1);
      // Indexes above 2 are not the built-in box's, so they survive turning the check boxes off.
      if (!on && index <= 2) it.State &= ~LVIS_STATEIMAGEMASK;
    }
  }
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

LRESULT GetHeader(HWND h, TLvState* s) {
  // Asking for the header creates it if the style allows one; outside report view it stays hidden
  // until the view changes.
  EnsureHeader(h, s);
  s = g_listviewState.Get(h);
  return s ? LRESULT(s->Header) : 0;
}

LRESULT InsertColumn(HWND h, TLvState* s, int where, const LVCOLUMNA* c) {
  if (!c) return -1;
  TLvColumn col;
  if ((c->mask & LVCF_TEXT) && c->pszText) col.Text = c->pszText;
  if (c->mask & LVCF_WIDTH) col.Width = std::max(0, c->cx);
  if (c->mask & LVCF_FMT) col.Fmt = c->fmt;
  // A position out of range goes to the nearest end.
  int at = std::clamp(where, 0, int(s->Columns.size()));
  s->Columns.insert(s->Columns.begin() + at, col);
  // sub-item texts stay under their columns: a new column in their midst starts empty
  for (auto& it : s->Items)
    if (at > 0 && it.Texts.size() > size_t(at)) it.Texts.insert(it.Texts.begin() + at, std::string());
  // Sent after Columns has been changed, because the header item is built from that entry.
  SyncHeaderItem(h, s, at, HDM_INSERTITEMA);
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

// LVM_SETCOLUMNA and LVM_GETCOLUMNA.
LRESULT ColumnInfo(HWND h, TLvState* s, bool set, int i, LVCOLUMNA* c) {
  if (!c || i < 0 || i >= int(s->Columns.size())) return FALSE;
  TLvColumn& col = s->Columns[size_t(i)];
  if (!set) {
    if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) CopyOut(col.Text, WPARAM(c->cchTextMax), LPARAM(c->pszText));
    if (c->mask & LVCF_WIDTH) c->cx = col.Width;
    if (c->mask & LVCF_FMT) c->fmt = col.Fmt;
    return TRUE;
  }
  // Only the fields named in the mask change, and the header section is then rewritten from the
  // complete column.
  if ((c->mask & LVCF_TEXT) && c->pszText) col.Text = c->pszText;
  if (c->mask & LVCF_WIDTH) col.Width = std::max(0, c->cx);
  if (c->mask & LVCF_FMT) col.Fmt = c->fmt;
  SyncHeaderItem(h, s, i, HDM_SETITEMA);
  ColumnResized(h, s);
  return TRUE;
}

LRESULT DeleteColumn(HWND h, TLvState* s, WPARAM w) {
  if (int(w) < 0 || int(w) >= int(s->Columns.size())) return FALSE;
  // Removing column 0 leaves the item texts as they are, since entry 0 is the label that every
  // view needs.
  s->Columns.erase(s->Columns.begin() + int(w));
  if (s->Header) SendMessageA(s->Header, HDM_DELETEITEM, w, 0);
  for (auto& it : s->Items)
    if (it.Texts.size() > size_t(w) && w > 0) it.Texts.erase(it.Texts.begin() + int(w));
  ColumnResized(h, s);
  return TRUE;
}

LRESULT SetColumnWidth(HWND h, TLvState* s, WPARAM w, LPARAM l) {
  if (View(h) == LVS_LIST) {
    // All columns of the list view share one width, so the index is not looked at; 0 or a negative
    // value goes back to measuring the texts.
    s->ListWidth = std::max(0, int(SHORT(LOWORD(l))));
  } else if (int(w) >= 0 && int(w) < int(s->Columns.size())) {
    // Read as a signed 16-bit value, so the negative LVSCW_ codes are recognised.
    int width = int(SHORT(LOWORD(l)));
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
      width = AutoWidth(h, s, int(w), width == LVSCW_AUTOSIZE_USEHEADER);
    s->Columns[w].Width = std::max(0, width);
    SyncHeaderItem(h, s, int(w), HDM_SETITEMA);
  } else {
    return FALSE;
  }
  ColumnResized(h, s);
  return TRUE;
}

LRESULT GetColumnWidth(HWND h, TLvState* s, int i) {
  if (View(h) == LVS_LIST) return ListColumnWidth(h, s);
  return i >= 0 && i < int(s->Columns.size()) ? s->Columns[size_t(i)].Width : 0;
}

LRESULT EditLabel(HWND h, TLvState* s, int i) {
  // A negative index cancels the edit in progress instead of starting one.
  if (i < 0) {
    EndEdit(h, s, false);
    return 0;
  }
  return LRESULT(BeginEdit(h, s, i));
}

TLvState* AskOwner(HWND h, TLvState* s, int i) {
  // Items already fetched return at once, so callers can ask before every use at no cost.
  if (!s || i < 0 || i >= int(s->Items.size()) || !s->Items[size_t(i)].Ask) return s;
  // marked first: the parent may look at the item while it answers
  s->Items[size_t(i)].Ask = false;
  const size_t columns = std::max<size_t>(1, s->Columns.size());
  // The texts are gathered aside and stored at the end, as the parent's handlers may change the
  // items in between.
  std::vector<std::string> texts(columns);
  int image = -1;
  for (size_t c = 0; c < columns; ++c) {
    char buffer[260] = "";
    NMLVDISPINFOA di;
    // The image belongs to the whole item, so it is asked for once, along with the first column.
    di.item.mask = LVIF_TEXT | (c == 0 ? LVIF_IMAGE : 0);
    di.item.iItem = i;
    di.item.iSubItem = int(c);
    di.item.pszText = buffer;
    di.item.cchTextMax = int(sizeof buffer);
    di.item.iImage = -1;
    SendNotify(h, &di.hdr, LVN_GETDISPINFOA);
    s = g_listviewState.Get(h);
    // The window or the item has gone in the meantime: the texts are dropped and the caller gets
    // the present state, or null.
    if (!s || i >= int(s->Items.size())) return s;
    // the parent wrote into the buffer or pointed at a text of its own
    if (di.item.pszText == buffer) texts[c].assign(buffer, strnlen(buffer, sizeof buffer));
    else if (di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKA) texts[c] = di.item.pszText;
    if (c == 0) image = di.item.iImage;
  }
  s->Items[size_t(i)].Texts = std::move(texts);
  s->Items[size_t(i)].Image = image;
  return s;
}

// LVM_SETITEMCOUNT: an owner-data view has that many items, each asked for again; the states of
// those that remain are kept. Other views only take it as a hint.
LRESULT SetItemCount(HWND h, TLvState* s, int n) {
  if (!(StyleOf(h) & LVS_OWNERDATA)) return TRUE;
  n = std::max(0, n);
  // An edit of an item beyond the new end is cancelled; one within the new count goes on.
  if (s->Editing >= n) EndEdit(h, s, false);
  if (!(s = g_listviewState.Get(h))) return FALSE;
  s->Items.resize(size_t(n));
  // Marks every item, the kept ones too, since any text of the owner's may have changed; the
  // fetching waits until an item is needed.
  for (TLvItem& it : s->Items) it.Ask = true;
  if (s->Anchor >= n) s->Anchor = -1;
  if (s->PendingEdit >= n) s->PendingEdit = -1;
  // Keeps the first row within the new count. In the icon views Scroll is not the position in use.
  s->Scroll = std::min(s->Scroll, std::max(0, n - 1));
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// LVM_REDRAWITEMS: items First to Last are painted again, asked of an owner anew.
LRESULT RedrawItems(HWND h, TLvState* s, int First, int Last) {
  // The range is cut to the existing items, so an oversized last index does no harm.
  if (StyleOf(h) & LVS_OWNERDATA)
    for (int i = std::max(0, First); i <= Last && i < int(s->Items.size()); ++i) s->Items[size_t(i)].Ask = true;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// LVM_FINDITEMA.
LRESULT FindItem(HWND h, TLvState* s, int after, const LVFINDINFOA* f) {
  const int n = int(s->Items.size());
  if (!f || n == 0) return -1;
  // -1 starts at the first item. After the last item nothing is left to try here, and only
  // LVFI_WRAP looks further.
  const int from = std::clamp(after + 1, 0, n);
  // The view may not have the texts of an owner-data list, so the parent searches; an answer
  // outside the list counts as not found.
  if (StyleOf(h) & LVS_OWNERDATA) {
    NMLVFINDITEMA nm;
    nm.iStart = from;
    nm.lvfi = *f;
    const LRESULT r = SendNotify(h, &nm.hdr, LVN_ODFINDITEMA);
    return r >= 0 && r < n ? r : -1;
  }
  const std::string want = f->psz ? f->psz : "";
  auto matches = [&](const TLvItem& it) {
    // A search by value takes precedence and ignores the texts.
    if (f->flags & LVFI_PARAM) return it.Param == f->lParam;
    if (!(f->flags & (LVFI_STRING | LVFI_PARTIAL))) return false;
    return (f->flags & LVFI_PARTIAL) ? StartsWithNoCase(it.Texts[0], want) : CompareNoCase(it.Texts[0], want) == 0;
  };
  for (int i = from; i < n; ++i)
    if (matches(s->Items[size_t(i)])) return i;
  // Continues from the top as far as the starting item, which is thereby tried last.
  if (f->flags & LVFI_WRAP)
    for (int i = 0; i < from; ++i)
      if (matches(s->Items[size_t(i)])) return i;
  return -1;
}

// The header's notes; the list's other children have nothing to say here.
LRESULT OnNotify(HWND h, TLvState* s, NMHDR* nm) {
  return nm && s->Header && nm->hwndFrom == s->Header ? HeaderNotify(h, s, nm) : 0;
}

void OnParentNotify(TLvState* s, WPARAM w, LPARAM l) {
  // Forgets a destroyed header, so that no message goes to a dead window and EnsureHeader can
  // create a new one.
  if (LOWORD(w) == WM_DESTROY && reinterpret_cast<HWND>(l) == s->Header) s->Header = nullptr;
}

void OnFocus(HWND h, TLvState* s, bool focused) {
  s->Focus = focused;
  InvalidateRect(h, nullptr, TRUE);
}

// The list's own timers: the hot item's selection after a pause, and the label edit's start.
bool OnTimer(HWND h, TLvState* s, WPARAM id) {
  if (id == kTrackSelectTimer) OnTrackSelectTimer(h, s);
  else if (id == kListEditTimer) OnEditTimer(h, s);
  else return false;
  return true;
}

// LVM_SETITEMTEXTA / LVM_GETITEMTEXTA: the text of item i's subitem it->iSubItem.
LRESULT ItemText(HWND h, TLvState* s, bool set, int i, LVITEMA* it) {
  if (!it || i < 0 || i >= int(s->Items.size())) return 0;
  // Overwrites the caller's item and mask, so that ItemInfo transfers the text and nothing else
  // from the structure.
  it->iItem = i;
  it->mask = LVIF_TEXT;
  return ItemInfo(h, s, set, it);
}

LRESULT SelectedCount(const TLvState* s) {
  return std::count_if(s->Items.begin(), s->Items.end(), [](const TLvItem& it) { return it.State & LVIS_SELECTED; });
}

HIMAGELIST ImageListOf(const TLvState* s, WPARAM which) {
  return which == LVSIL_NORMAL ? s->Large : which == LVSIL_SMALL ? s->Small : which == LVSIL_STATE ? s->StateImages : nullptr;
}

// Type-to-find over the items from the one after the focused one, round to the top.
void OnChar(HWND h, TLvState* s, WPARAM w) {
  // Control characters, with Delete at 127, are not part of a name and do not start a search.
  if (w < 32 || w == 127 || s->Items.empty()) return;
  const int row = FindTypedRow(s->Typed, EncodeUtf8(char32_t(w)), Focused(s), [&](const std::string& text, int from) {
    LVFINDINFOA f;
    f.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    f.psz = text.c_str();
    // Looked up on every search, because in an owner-data list the search itself goes to the
    // parent.
    TLvState* now = g_listviewState.Get(h);
    // FindItem begins after the index it is given, so one less makes it begin at from itself.
    return now ? int(FindItem(h, now, from - 1, &f)) : -1;
  });
  if ((s = g_listviewState.Get(h)) && row >= 0 && row < int(s->Items.size())) UserSelect(h, s, row, false, false);
}

void OnCreate(HWND h, TLvState* s) {
  // A view that starts as another kind gets its header when it is switched to a report or when the
  // header is asked for.
  if (Report(h)) EnsureHeader(h, s);
}

// LVM_GETITEMSTATE: the asked bits of item i's state.
LRESULT ItemState(const TLvState* s, int i, UINT mask) {
  // An index out of range answers 0, like an item with none of the asked bits set.
  return i < 0 || i >= int(s->Items.size()) ? 0 : s->Items[size_t(i)].State & mask;
}

// LVM_SETHOTITEM: the hot item i (none when out of range); the one before is the answer.
LRESULT SetHotItem(HWND h, TLvState* s, int i) {
  const int old = s->Hot;
  // An index out of range clears the hot item, and SetHot stops the selection timer.
  SetHot(h, s, i >= 0 && i < int(s->Items.size()) ? i : -1);
  return old;
}

// The window messages: creation, painting, focus, the mouse and the keyboard.
std::optional<LRESULT> WindowMessage(HWND h, TLvState* s, UINT msg, WPARAM w, LPARAM l) {
  // The tables answer nullopt for messages that are not theirs, so a real answer of 0 still counts
  // as handled.
  switch (msg) {
    case WM_SETFONT: return OnSetFont(h, s, w, l);
    case WM_GETFONT: return OnGetFont(h);
    case WM_CREATE: OnCreate(h, s); return 0;
    case WM_STYLECHANGED: OnStyleChanged(h, s, w); return 0;
    case WM_NOTIFY: return OnNotify(h, s, reinterpret_cast<NMHDR*>(l));
    case WM_PARENTNOTIFY: OnParentNotify(s, w, l); return 0;
    // Paint fills the background itself, so erasing beforehand would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_SIZE: OnSize(h, s); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: OnFocus(h, s, true); return 0;
    case WM_KILLFOCUS: OnFocus(h, s, false); return 0;
    // Timers that are not the view's own still reach the default procedure.
    case WM_TIMER: return OnTimer(h, s, w) ? 0 : DefWindowProcA(h, msg, w, l);
    case WM_MOUSEMOVE: OnMouseMove(h, s, l); return 0;
    case WM_MOUSELEAVE: SetHot(h, s, -1); return 0;
    case WM_LBUTTONDOWN: OnMouseDown(h, s, msg, w, l); return 0;
    case WM_LBUTTONDBLCLK: OnMouseDown(h, s, msg, w, l); return 0;
    case WM_RBUTTONDOWN: OnMouseDown(h, s, msg, w, l); return 0;
    case WM_MOUSEWHEEL: OnWheel(h, s, w); return 0;
    case WM_HSCROLL: OnScroll(h, s, msg, w); return 0;
    case WM_VSCROLL: OnScroll(h, s, msg, w); return 0;
    case WM_KEYDOWN: OnKeyDown(h, s, w); return 0;
    case WM_CHAR: OnChar(h, s, w); return 0;
    default: return std::nullopt;
  }
}

// The item messages: the items, their texts, states and places, scrolling to them and editing.
std::optional<LRESULT> ItemMessage(HWND h, TLvState* s, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case LVM_FINDITEMA: return FindItem(h, s, int(w), reinterpret_cast<const LVFINDINFOA*>(l));
    case LVM_GETITEMCOUNT: return LRESULT(s->Items.size());
    case LVM_INSERTITEMA: return InsertItem(h, s, reinterpret_cast<const LVITEMA*>(l));
    case LVM_DELETEITEM: return DeleteItem(h, s, int(w));
    case LVM_DELETEALLITEMS: return DeleteAllItems(h, s);
    case LVM_SETITEMA: return ItemInfo(h, s, true, reinterpret_cast<LVITEMA*>(l));
    case LVM_GETITEMA: return ItemInfo(h, s, false, reinterpret_cast<LVITEMA*>(l));
    case LVM_SETITEMTEXTA: return ItemText(h, s, true, int(w), reinterpret_cast<LVITEMA*>(l));
    case LVM_GETITEMTEXTA: return ItemText(h, s, false, int(w), reinterpret_cast<LVITEMA*>(l));
    case LVM_SETITEMSTATE: return SetItemState(h, s, int(w), reinterpret_cast<const LVITEMA*>(l));
    case LVM_GETITEMSTATE: return ItemState(s, int(w), UINT(l));
    case LVM_GETNEXTITEM: return NextItem(s, int(w), UINT(LOWORD(l)));
    case LVM_GETSELECTEDCOUNT: return SelectedCount(s);
    case LVM_GETITEMRECT: return GetItemRect(h, s, int(w), reinterpret_cast<RECT*>(l));
    case LVM_GETITEMPOSITION: return GetItemPosition(h, s, int(w), reinterpret_cast<POINT*>(l));
    case LVM_SETITEMPOSITION: return SetItemPosition(h, s, int(w), l);
    case LVM_ARRANGE: return Arrange(h, s);
    case LVM_ENSUREVISIBLE: EnsureVisible(h, s, int(w)); return TRUE;
    case LVM_REDRAWITEMS: return RedrawItems(h, s, int(w), int(l));
    case LVM_SETITEMCOUNT: return SetItemCount(h, s, int(w));
    case LVM_GETTOPINDEX: return TopIndex(h, s);
    case LVM_SCROLL: return ScrollBy(h, s, int(w), int(l));
    case LVM_HITTEST: return l ? HitTest(h, s, *reinterpret_cast<POINT*>(l)) : -1;
    case LVM_EDITLABELA: return EditLabel(h, s, int(w));
    case LVM_GETHOTITEM: return s->Hot;
    case LVM_SETHOTITEM: return SetHotItem(h, s, int(w));
    case LVM_CREATEDRAGIMAGE: return CreateDragImage(h, s, int(w), reinterpret_cast<POINT*>(l));
    case LVM_GETEDITCONTROL: return LRESULT(LabelEditOf(h));
    default: return std::nullopt;
  }
}

// The view's own messages: its kind, colours, image lists, extended style, header and columns.
std::optional<LRESULT> ViewMessage(HWND h, TLvState* s, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case LVM_GETVIEW: return View(h);
    case LVM_SETVIEW: return SetView(h, w);
    case LVM_GETBKCOLOR: return BkColour(s);
    case LVM_SETBKCOLOR: return SetColour(h, s->Bk, l);
    // Reports the colour in effect, so the parent receives the system colour and not CLR_NONE
    // while none is set.
    case LVM_GETTEXTCOLOR: return s->Text != CLR_NONE ? s->Text : GetSysColor(COLOR_WINDOWTEXT);
    case LVM_SETTEXTCOLOR: return SetColour(h, s->Text, l);
    case LVM_GETTEXTBKCOLOR: return s->TextBk != CLR_NONE ? s->TextBk : BkColour(s);
    case LVM_SETTEXTBKCOLOR: return SetColour(h, s->TextBk, l);
    case LVM_SETIMAGELIST: return SetImageList(h, s, w, l);
    case LVM_GETIMAGELIST: return LRESULT(ImageListOf(s, w));
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(h, s, w, l);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return LRESULT(s->ExStyle);
    case LVM_GETHEADER: return GetHeader(h, s);
    case LVM_INSERTCOLUMNA: return InsertColumn(h, s, int(w), reinterpret_cast<const LVCOLUMNA*>(l));
    case LVM_SETCOLUMNA: return ColumnInfo(h, s, true, int(w), reinterpret_cast<LVCOLUMNA*>(l));
    case LVM_GETCOLUMNA: return ColumnInfo(h, s, false, int(w), reinterpret_cast<LVCOLUMNA*>(l));
    case LVM_DELETECOLUMN: return DeleteColumn(h, s, w);
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(h, s, w, l);
    case LVM_GETCOLUMNWIDTH: return GetColumnWidth(h, s, int(w));
    default: return std::nullopt;
  }
}

}  // namespace

// The list view's procedure: each message goes to its handler in one of the three tables; what
// none of them answers goes to the default procedure.
LRESULT ListViewProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TLvState* s = g_listviewState.Enter(h, msg, w, l, &answer, false);
  // Without a state the message has already been answered.
  if (!s) return answer;
  // The first table that knows the message settles it, and the state is not touched after that,
  // since a handler may have led to the window's destruction.
  if (const std::optional<LRESULT> r = WindowMessage(h, s, msg, w, l)) return *r;
  if (const std::optional<LRESULT> r = ItemMessage(h, s, msg, w, l)) return *r;
  if (const std::optional<LRESULT> r = ViewMessage(h, s, msg, w, l)) return *r;
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

// "SysTreeView32": items under items, expanded and collapsed, one selected; a change of the
// selection or of an item's expansion asks the parent first (TVN_SELCHANGING,
// TVN_ITEMEXPANDING: non-zero refuses) and reports itself after. Labels can be renamed in
// place (TVS_EDITLABELS or TVM_EDITLABEL) through the shared label editor; texts, images and
// the children flag may be left to the parent (TVN_GETDISPINFO).
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// Serves the tree-view messages of a window from a tree of heap nodes kept in per-window state.
// TreeProc fetches that state and hands each message to a handler. Handlers flatten the expanded
// part of the tree with Rows; an item's index there, less the scroll position Top, gives the pixel
// row that painting and hit testing share through Parts. Item handles are node addresses. Select
// and Expand ask the parent and report to it, while inserting, setting or revealing an item writes
// Expanded directly. Notifications run parent code that may change the tree, hence the repeated
// state lookups and Valid checks.
struct TNode {
  std::string Text;
  bool TextCallback = false;
  LPARAM Param = 0;
  int Image = 0, SelImage = 0;
  int Children = -1;  // the TVIF_CHILDREN answer; -1: from the item's children
  bool Expanded = false;
  bool Bold = false;
  UINT Overlay = 0;  // TVIS_OVERLAYMASK bits, kept for the owner
  // Top items point at the state's Root once inserted, so only Root itself has a null Parent; the
  // upward walks rely on that to stop.
  TNode* Parent = nullptr;
  // Display order, without ownership: the nodes belong to TTreeState::All, so removing a pointer
  // here frees nothing.
  std::vector<TNode*> Kids;
};

constexpr UINT_PTR kTreeEditTimer = 0x7E1;

struct TTreeState {
  // Owns the inserted nodes, keyed by their own address, so a handle can be looked up without
  // being followed. Erasing an entry frees the node.
  std::unordered_map<TNode*, std::unique_ptr<TNode>> All;
  // Hidden parent of the top items. It is not in All, so Valid is false for it and handlers that
  // accept it test for it separately.
  TNode Root;
  TNode* Sel = nullptr;
  // The node whose label editor is open. It is set just before the editor starts and cleared first
  // thing when the editor reports back.
  TNode* Editing = nullptr;
  TNode* PendingEdit = nullptr;  // a click on the selected label waits for a double click
  int Indent = 19;
  // An index into Rows, not a pixel offset; SetTop keeps it within the range that still fills the
  // page.
  int Top = 0;  // first visible row
  bool Focus = false;
  HIMAGELIST Images = nullptr;
  UINT LastKey = 0;  // the last WM_KEYDOWN, so a keypad '+' does not act twice
  COLORREF Bk = CLR_NONE, Text = CLR_NONE;
  TTypeToFind Typed;
};
TStateMap<TTreeState> g_treeviewState;

// CLR_NONE stands for no colour set. The system colour is then looked up at each use, so a change
// of the system colours shows at the next paint.
COLORREF BkColour(TTreeState* s) { return s->Bk != CLR_NONE ? s->Bk : GetSysColor(COLOR_WINDOW); }
COLORREF TextColour(HWND h, TTreeState* s) {
  // A disabled window is grey even when the owner has set a text colour of its own.
  if (!IsWindowEnabled(h)) return GetSysColor(COLOR_GRAYTEXT);
  return s->Text != CLR_NONE ? s->Text : GetSysColor(COLOR_WINDOWTEXT);
}

TNode* N(HTREEITEM h) { return reinterpret_cast<TNode*>(h); }
HTREEITEM H(TNode* n) { return reinterpret_cast<HTREEITEM>(n); }

// Looks the address up without following it, so a pointer to an item already deleted may be
// passed. Null and the hidden Root both give false.
bool Valid(TTreeState* s, TNode* n) { return n && s->All.count(n); }

// Asks the parent for what an item leaves to it (TVN_GETDISPINFO) and keeps nothing.
void AskParent(HWND h, TNode* n, UINT mask, TVITEMA* out, char* buf, int size) {
  // The request starts out with the node's own values, so a field the parent leaves alone comes
  // back unchanged: an unanswered image request returns the stored value, and an unanswered text
  // is the emptied buffer.
  NMTVDISPINFOA di;
  di.item.mask = mask;
  di.item.hItem = H(n);
  di.item.lParam = n->Param;
  di.item.state = n->Expanded ? TVIS_EXPANDED : 0;
  di.item.pszText = buf;
  di.item.cchTextMax = size;
  di.item.iImage = n->Image;
  di.item.iSelectedImage = n->SelImage;
  di.item.cChildren = n->Children;
  if (buf && size > 0) buf[0] = 0;
  SendNotify(h, &di.hdr, TVN_GETDISPINFOA);
  *out = di.item;
}

std::string TextOf(HWND h, TNode* n) {
  if (!n->TextCallback) return n->Text;
  char buf[1024];
  TVITEMA it;
  AskParent(h, n, TVIF_TEXT, &it, buf, int(sizeof buf));
  if (!it.pszText) return std::string();
  // the parent may answer with a text of its own instead of filling the buffer
  const char* t = it.pszText;
  // The length is bounded by the buffer because a parent may fill all 1024 bytes and leave no
  // terminator.
  return it.pszText == buf ? std::string(buf, strnlen(buf, sizeof buf)) : std::string(t);
}

// Tells whether an item counts as having children, which need not match Kids: a stored count of 1
// with no Kids gives true, so the button shows before the parent has inserted anything.
bool HasKids(HWND h, TNode* n) {
  if (n->Children == I_CHILDRENCALLBACK) {
    TVITEMA it;
    AskParent(h, n, TVIF_CHILDREN, &it, nullptr, 0);
    // An untouched answer still holds the callback value, and then the real children decide. An
    // answer of 0 means none, even if Kids is not empty.
    return it.cChildren > 0 || (it.cChildren == I_CHILDRENCALLBACK && !n->Kids.empty());
  }
  return n->Children >= 0 ? n->Children > 0 : !n->Kids.empty();
}

int ImageOf(HWND h, TNode* n, bool selected) {
  int i = selected ? n->SelImage : n->Image;
  if (i != I_IMAGECALLBACK) return i;
  TVITEMA it;
  AskParent(h, n, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, &it, nullptr, 0);
  return selected ? it.iSelectedImage : it.iImage;
}

// Walks depth first, so a branch's rows come directly after the item itself. A collapsed item is
// listed but its descendants are not, even those marked Expanded. The flag of the starting node is
// not tested, so Root needs none.
void Visible(TNode* n, std::vector<TNode*>* out) {
  for (TNode* k : n->Kids) {
    out->push_back(k);
    if (k->Expanded) Visible(k, out);
  }
}
// Built afresh on each call. The result is a snapshot of raw pointers and goes out of date with
// the next insertion, deletion, sort or expansion.
std::vector<TNode*> Rows(TTreeState* s) {
  std::vector<TNode*> v;
  Visible(&s->Root, &v);
  return v;
}
// Gives -1 for an item inside a collapsed branch as well as for one not in the tree; callers use
// that to detect hidden items.
int RowOf(TTreeState* s, TNode* n) {
  auto rows = Rows(s);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : int(it - rows.begin());
}
// 0 for the top items.
int Level(TNode* n) {
  // Counts the ancestors below Root. For a top item p starts at Root, whose Parent is null, giving
  // 0; for its child the loop counts the top item once and stops, giving 1.
  int l = 0;
  for (TNode* p = n->Parent; p && p->Parent; p = p->Parent) ++l;
  return l;
}

// The largest of 16, the font's line plus 2 and the icon plus 1: a 13-pixel line with 16-pixel
// icons gives max(16, 15, 17) = 17. Changing the font or the image list therefore changes how many
// rows fit.
int RowHeight(HWND h, TTreeState* s) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int ih = 0;
  if (s->Images) ImageList_GetIconSize(s->Images, nullptr, &ih);
  return std::max({16, lh + 2, ih + 1});
}
// Counts whole rows only: 100 pixels at 16 a row give 6. The minimum of 1 keeps paging and
// scrolling moving in a window lower than one row.
int PageRows(HWND h, TTreeState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max(1, int(rc.bottom) / RowHeight(h, s));
}

// With an Indent of 19, a child of a top item starts at 19, or at 38 with TVS_LINESATROOT. A top
// item without that style starts at 0 and has no column for a button.
int IndentOf(HWND h, TTreeState* s, TNode* n) {
  bool atRoot = StyleOf(h) & (TVS_LINESATROOT);
  return (Level(n) + (atRoot ? 1 : 0)) * s->Indent;
}

// The parts of a visible item's row, in client coordinates.
struct TRowParts {
  int Top = 0, Bottom = 0;
  int X = 0;              // where the item's own part starts (after the indent and button)
  int IconLeft = 0;       // == LabelLeft without images
  RECT Label{};           // the text and its margins
};
// Row 5 with Top 3 and 16-pixel rows spans 32 to 48. With X at 19 and 16-pixel icons the icon
// starts at 21 and the label at 39. The row is not checked against the window, so results may lie
// outside it.
TRowParts Parts(HWND h, TTreeState* s, TNode* n, int row) {
  TRowParts p;
  int rh = RowHeight(h, s);
  p.Top = (row - s->Top) * rh;
  p.Bottom = p.Top + rh;
  p.X = IndentOf(h, s, n);
  p.IconLeft = p.X + 2;
  int cx = 0;
  if (s->Images) ImageList_GetIconSize(s->Images, &cx, nullptr);
  int left = p.IconLeft + (cx ? cx + 2 : 0);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int tw = TextWidth(dc, TextOf(h, n));
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // The 4 extra pixels are a margin of 2 on each side of the text; Paint starts the text 2 pixels
  // in to match.
  p.Label = RECT{left, p.Top, left + tw + 4, p.Bottom};
  return p;
}

// Returns the parent's answer, which matters for the asking codes. A null item leaves its half of
// the structure unfilled, as when the selection is cleared or an expansion has no old item.
LRESULT SendTv(HWND h, UINT code, TNode* oldN, TNode* newN, UINT action, POINT pt = POINT{0, 0}) {
  NMTREEVIEWA nm;
  nm.action = action;
  nm.ptDrag = pt;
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
  return SendNotify(h, &nm.hdr, code);
}

void UpdateScroll(HWND h, TTreeState* s) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The range ends at the last row's index. With 20 rows and a page of 6, nMax is 19 and the bar's
  // furthest position is 19 - 6 + 1 = 14, the same limit that SetTop clamps to.
  si.nMax = std::max(0, int(Rows(s).size()) - 1);
  si.nPage = UINT(PageRows(h, s));
  si.nPos = s->Top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Callers may pass any row, since it is clamped here. Passing the current Top is useful too: after
// the row count or the page size changes it pulls the position back into range and refreshes the
// scroll bar. With 10 rows and a page of 6, Top is at most 4.
void SetTop(HWND h, TTreeState* s, int top) {
  int rows = int(Rows(s).size()), vis = PageRows(h, s);
  top = std::clamp(top, 0, std::max(0, rows - vis));
  if (top != s->Top) {
    // a label editor would be left over the wrong row
    if (s->Editing) EndLabelEdit(h, true);
    s->Top = top;
    InvalidateRect(h, nullptr, TRUE);
  }
  UpdateScroll(h, s);
}

void EnsureVisible(HWND h, TTreeState* s, TNode* n) {
  // The ancestors are opened directly, without the expanding notifications, so the parent cannot
  // refuse this. It has to precede RowOf, which gives -1 for a hidden item.
  for (TNode* p = n->Parent; p && p != &s->Root; p = p->Parent) p->Expanded = true;
  int i = RowOf(s, n);
  int vis = PageRows(h, s);
  // Scrolls as little as possible: an item above the page becomes its first row, one below becomes
  // its last. Row 12 with a page of 6 gives Top 7, showing rows 7 to 12.
  if (i < s->Top) SetTop(h, s, i);
  else if (i >= s->Top + vis) SetTop(h, s, i - vis + 1);
  else UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

bool Contains(TNode* branch, TNode* n);
void SingleExpand(HWND h, TTreeState* s, TNode* old, TNode* n);

// The one path that announces a change of selection; a null item clears it. True means that the
// item is selected, also when it already was and nothing was sent. False means that the parent
// refused or that the item or the window's state has gone.
bool Select(HWND h, TTreeState* s, TNode* n, UINT action) {
  if (n == s->Sel) return true;
  if (SendTv(h, TVN_SELCHANGINGA, s->Sel, n, action)) return false;
  if (n && !Valid(s, n)) return false;  // gone while the parent was asked
  if (s->Editing) {
    // the rename ends first; its notification may change the tree
    EndLabelEdit(h, true);
    // Ending the rename notifies the parent, so both the state and the item are looked up again
    // before the selection is written.
    if (!(s = g_treeviewState.Get(h)) || (n && !Valid(s, n))) return false;
  }
  // The old item is read only now, because the parent may have deleted it while it was being
  // asked.
  TNode* old = Valid(s, s->Sel) ? s->Sel : nullptr;
  s->Sel = n;
  s->PendingEdit = nullptr;
  if (n) EnsureVisible(h, s, n);
  InvalidateRect(h, nullptr, TRUE);
  SendTv(h, TVN_SELCHANGEDA, old, n, action);
  // TVC_UNKNOWN marks changes made by messages or by this code itself, such as the move out of a
  // collapsing branch; those must not open and close branches in turn. The selection is compared
  // again because the parent may have moved it during TVN_SELCHANGED.
  if ((StyleOf(h) & TVS_SINGLEEXPAND) && action != TVC_UNKNOWN && (s = g_treeviewState.Get(h)) && s->Sel == n)
    SingleExpand(h, s, old, n);
  return true;
}

// Anything other than toggle or expand is taken as a collapse. True also covers an item already in
// the wanted state, for which nothing is sent; ExpandAll relies on this to go on through branches
// that are already open.
bool Expand(HWND h, TTreeState* s, TNode* n, UINT how) {
  if (!n || n == &s->Root) return false;
  bool want = how == TVE_TOGGLE ? !n->Expanded : how == TVE_EXPAND;
  if (want == n->Expanded) return true;
  UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
  if (SendTv(h, TVN_ITEMEXPANDINGA, nullptr, n, action)) return false;
  if (!Valid(s, n)) return false;
  // Set before the selection moves: Select reveals the collapsed item by opening only its
  // ancestors, so the branch itself stays closed.
  n->Expanded = want;
  // a collapse that hides the selection moves it to the collapsed item
  if (!want && s->Sel)
    for (TNode* p = s->Sel->Parent; p; p = p->Parent)
      if (p == n) {
        Select(h, s, n, TVC_UNKNOWN);
        break;
      }
  // An editor whose item has just been hidden has no row left to sit on, so the rename ends as
  // accepted.
  if (s->Editing && RowOf(s, s->Editing) < 0) EndLabelEdit(h, true);
  // The row count has changed, so the scroll position is clamped again and the scroll bar updated.
  SetTop(h, s, s->Top);
  InvalidateRect(h, nullptr, TRUE);
  SendTv(h, TVN_ITEMEXPANDEDA, nullptr, n, action);
  return true;
}

// TVS_SINGLEEXPAND: the branch left closes up to the common ancestor, the new item opens.
void SingleExpand(HWND h, TTreeState* s, TNode* old, TNode* n) {
  // Going from C in A/B/C to D in A/D closes C and B if they are open and stops at A, which
  // contains D. The new item is already selected and lies outside the branches closed, so Expand
  // does not move the selection here.
  for (TNode* p = Valid(s, old) ? old : nullptr; p && p != &s->Root; p = p->Parent) {
    if (Contains(p, n)) break;
    if (p->Expanded) Expand(h, s, p, TVE_COLLAPSE);
  }
  if (Valid(s, n) && HasKids(h, n)) Expand(h, s, n, TVE_EXPAND);
}

// Expands an item and everything below it (the '*' key).
void ExpandAll(HWND h, TTreeState* s, TNode* n) {
  if (!Valid(s, n) || !HasKids(h, n)) return;
  // A refusal by the parent stops the descent into this branch only; the caller goes on with the
  // siblings.
  if (!Expand(h, s, n, TVE_EXPAND)) return;
  std::vector<TNode*> kids = n->Kids;  // expanding may fill or empty a branch
  for (TNode* k : kids)
    if (Valid(s, k)) ExpandAll(h, s, k);
}

// Removes an item and everything below it, children first; the parent hears of each item
// (TVN_DELETEITEM with itemOld) while it still exists.
void Delete(HWND h, TTreeState* s, TNode* n) {
  while (!n->Kids.empty()) Delete(h, s, n->Kids.back());
  NMTREEVIEWA nm;
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  nm.itemOld.hItem = H(n);
  nm.itemOld.lParam = n->Param;
  SendNotify(h, &nm.hdr, TVN_DELETEITEMA);
  // Unlinking is also what ends the loop at the top: each recursive call takes the last child out
  // of its parent's list.
  if (n->Parent) {
    auto& k = n->Parent->Kids;
    k.erase(std::remove(k.begin(), k.end(), n), k.end());
  }
  if (s->Sel == n) s->Sel = nullptr;
  if (s->PendingEdit == n) s->PendingEdit = nullptr;
  // Frees the node, so it comes after the pointers to it are cleared. Editing is not among those:
  // DeleteItem ends a rename inside the branch before it calls this.
  s->All.erase(n);
}

// An item counts as part of its own branch, and a null item is in none, so callers can pass an
// empty selection.
bool Contains(TNode* branch, TNode* n) {
  for (; n; n = n->Parent)
    if (n == branch) return true;
  return false;
}

// ---- label editing ----

HWND BeginEdit(HWND h, TTreeState* s, TNode* n) {
  // Starts a rename in stages: end an earlier one, select and reveal the item, ask the parent,
  // then open the shared editor over the label. The outcome arrives later through the callback, so
  // this returns only the editor's window, or null if the rename did not start.
  if (s->Editing) EndLabelEdit(h, true);
  s = g_treeviewState.Get(h);
  if (!s || !Valid(s, n)) return nullptr;
  s->PendingEdit = nullptr;
  KillTimer(h, kTreeEditTimer);
  if (n != s->Sel) Select(h, s, n, TVC_UNKNOWN);
  if (!Valid(s, n)) return nullptr;
  EnsureVisible(h, s, n);
  std::string text = TextOf(h, n);
  NMTVDISPINFOA di;
  di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  di.item.hItem = H(n);
  di.item.pszText = text.data();
  di.item.cchTextMax = int(text.size()) + 1;
  di.item.lParam = n->Param;
  di.item.state = (n->Expanded ? TVIS_EXPANDED : 0) | (n == s->Sel ? TVIS_SELECTED : 0);
  if (SendNotify(h, &di.hdr, TVN_BEGINLABELEDITA)) return nullptr;
  s = g_treeviewState.Get(h);
  if (!s || !Valid(s, n)) return nullptr;
  // The row is worked out only after the parent has answered, as its handler may have inserted,
  // removed or collapsed items.
  int row = RowOf(s, n);
  if (row < 0) return nullptr;
  RECT at = Parts(h, s, n, row).Label;
  // Copied now because the node may be gone when the rename ends, and the closing notification
  // still reports this value.
  LPARAM param = n->Param;
  s->Editing = n;
  HWND edit = BeginLabelEdit(h, at, text, [h, n, param](bool accepted, const std::string& typed) {
    TTreeState* st = g_treeviewState.Get(h);
    if (!st) return;
    // Cleared before the parent is told, so that a handler which selects, scrolls or deletes does
    // not try to end the same rename again.
    st->Editing = nullptr;
    bool alive = Valid(st, n);
    NMTVDISPINFOA end;
    end.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    // An item deleted during the rename is reported with a null handle.
    end.item.hItem = alive ? H(n) : nullptr;
    end.item.lParam = param;
    std::string text = typed;
    // A null text tells the parent that the rename was cancelled.
    end.item.pszText = accepted ? text.data() : nullptr;
    end.item.cchTextMax = accepted ? int(text.size()) + 1 : 0;
    LRESULT keep = SendNotify(h, &end.hdr, TVN_ENDLABELEDITA);
    st = g_treeviewState.Get(h);
    if (!st) return;
    // The typed text is stored only if the rename was accepted, the parent answered non-zero and
    // the item still exists. What is stored is the text as typed, not changes the parent made in
    // the copy it was given.
    if (accepted && keep && Valid(st, n)) {
      n->Text = typed;
      // From here on the item has its own text, even if the parent supplied it before.
      n->TextCallback = false;
    }
    InvalidateRect(h, nullptr, TRUE);
  });
  s = g_treeviewState.Get(h);
  // No editor was opened, so the mark set just above is taken back; otherwise Paint would go on
  // leaving out this label.
  if (s && !edit) s->Editing = nullptr;
  if (s) InvalidateRect(h, nullptr, TRUE);
  return edit;
}

void CancelPendingEdit(HWND h, TTreeState* s) {
  if (!s->PendingEdit) return;
  s->PendingEdit = nullptr;
  KillTimer(h, kTreeEditTimer);
}

// ---- painting ----

void PaintButton(HDC dc, int left, int top, int rh, int indent, bool expanded, HBRUSH bg) {
  // Centres a 9 by 9 box in the indent column: an indent of 19 and a row of 16 put it 5 pixels in
  // and 3 down.
  RECT b{left + (indent - 9) / 2, top + (rh - 9) / 2, 0, 0};
  b.right = b.left + 9;
  b.bottom = b.top + 9;
  FillRect(dc, &b, bg);
  FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
  HBRUSH t = GetSysColorBrush(COLOR_WINDOWTEXT);
  // The horizontal bar alone is the minus of an open branch; a closed one gets a vertical bar
  // through the same centre, making a plus.
  RECT hb{b.left + 2, b.top + 4, b.right - 2, b.top + 5};
  FillRect(dc, &hb, t);
  if (!expanded) {
    RECT vb{b.left + 4, b.top + 2, b.left + 5, b.bottom - 2};
    FillRect(dc, &vb, t);
  }
}

// Dotted connecting lines (TVS_HASLINES): from the parent down to each item, across to it.
void PaintLines(HWND h, HDC dc, TTreeState* s, TNode* n, int x, int top, int rh) {
  COLORREF c = GetSysColor(COLOR_BTNSHADOW);
  bool atRoot = StyleOf(h) & TVS_LINESATROOT;
  auto dots = [&](int x0, int y0, int x1, int y1) {
    for (int yy = y0; yy <= y1; yy += 2)
      for (int xx = x0; xx <= x1; xx += 2) SetPixel(dc, xx, yy, c);
  };
  int mid = top + rh / 2;
  if (n->Parent == &s->Root && !atRoot) return;
  // The middle of the column just left of the item: x = 38 and an indent of 19 give 38 - 19 + 9 =
  // 28.
  int cx = x - s->Indent + s->Indent / 2;
  auto& sib = n->Parent->Kids;
  bool last = sib.back() == n;
  // The first top item has nothing above it, so its line starts at the middle of the row; a last
  // sibling's line ends there.
  bool first = sib.front() == n && n->Parent == &s->Root;
  dots(cx, first ? mid : top, cx, last ? mid : top + rh - 1);
  dots(cx, mid, x - 1, mid);
  // the lines of the ancestors that have siblings still to come
  int ax = cx;
  for (TNode* p = n->Parent; p && p != &s->Root; p = p->Parent) {
    // Each ancestor's line lies one indent further left, and is drawn only if that ancestor has a
    // later sibling for it to reach.
    ax -= s->Indent;
    if (p->Parent == &s->Root && !atRoot) break;
    if (p->Parent->Kids.back() != p) dots(ax, top, ax, top + rh - 1);
  }
}

void Paint(HWND h, HDC dc, TTreeState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  NMTVCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  // The parent can take over the whole drawing or ask for a call per item. Its handler may also
  // end the window's state, so the state is fetched again before use.
  LRESULT want = SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  s = g_treeviewState.Get(h);
  if (!s) {
    // The device context belongs to the caller, so every way out has to put the old font back.
    SelectObject(dc, oldFont);
    return;
  }
  if (!(want & CDRF_SKIPDEFAULT)) {
    COLORREF bkColour = BkColour(s);
    HBRUSH bg = CreateSolidBrush(bkColour);
    FillRect(dc, &rc, bg);
    SetBkMode(dc, TRANSPARENT);
    int rh = RowHeight(h, s);
    auto rows = Rows(s);
    DWORD style = StyleOf(h);
    bool buttons = style & TVS_HASBUTTONS;
    bool showSel = s->Focus || (style & TVS_SHOWSELALWAYS);
    for (int i = s->Top; i < int(rows.size()); ++i) {
      TNode* n = rows[size_t(i)];
      TRowParts p = Parts(h, s, n, i);
      // Tested on the row's top edge, so a row cut off by the bottom of the window is still drawn.
      if (p.Top >= rc.bottom) break;
      bool sel = n == s->Sel;
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.rc = RECT{0, p.Top, rc.right, p.Bottom};
      cd.nmcd.dwItemSpec = DWORD_PTR(n);
      cd.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | (sel && s->Focus ? CDIS_FOCUS : 0);
      cd.nmcd.lItemlParam = n->Param;
      cd.iLevel = Level(n);
      // The colours are filled in before the parent is asked and read back from the same structure
      // afterwards, so a handler can replace them for a single item.
      cd.clrText = sel && showSel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : TextColour(h, s);
      cd.clrTextBk = sel && showSel ? GetSysColor(COLOR_HIGHLIGHT) : bkColour;
      LRESULT itemWant = (want & CDRF_NOTIFYITEMDRAW) ? SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW) : CDRF_DODEFAULT;
      s = g_treeviewState.Get(h);
      if (!s || !Valid(s, n)) {
        DeleteObject(bg);
        SelectObject(dc, oldFont);
        return;
      }
      if (!(itemWant & CDRF_SKIPDEFAULT)) {
        if (style & TVS_HASLINES) PaintLines(h, dc, s, n, p.X, p.Top, rh);
        // The test on p.X leaves out top items without a root column, whose button would fall left
        // of the window.
        if (buttons && HasKids(h, n) && p.X >= s->Indent) PaintButton(dc, p.X - s->Indent, p.Top, rh, s->Indent, n->Expanded, bg);
        int ih = 0;
        if (s->Images && ImageList_GetIconSize(s->Images, nullptr, &ih))
          ImageList_Draw(s->Images, ImageOf(h, n, sel), dc, p.IconLeft, p.Top + (rh - ih) / 2, ILD_NORMAL);
        // The editor window covers the label of the item being renamed, so its text is not drawn
        // beneath.
        if (n != s->Editing) {
          RECT label = p.Label;
          // The row already has the tree's background, so the label is filled only for a selection
          // colour or one the parent chose.
          if (cd.clrTextBk != bkColour) {
            HBRUSH b = CreateSolidBrush(cd.clrTextBk);
            FillRect(dc, &label, b);
            DeleteObject(b);
          }
          SetTextColor(dc, cd.clrText);
          RECT t = label;
          t.left += 2;
          std::string text = TextOf(h, n);
          DrawTextA(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
          if (sel && s->Focus) DrawFocusRect(dc, &label);
        }
      }
      if (itemWant & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        s = g_treeviewState.Get(h);
        if (!s) {
          DeleteObject(bg);
          SelectObject(dc, oldFont);
          return;
        }
      }
    }
    DeleteObject(bg);
  }
  if (want & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    cd.nmcd.rc = rc;
    cd.nmcd.dwItemSpec = 0;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
}

// ---- hit testing ----

TNode* HitTest(HWND h, TTreeState* s, POINT p, UINT* flags) {
  RECT rc;
  GetClientRect(h, &rc);
  UINT out = 0;
  if (p.y < 0) out |= TVHT_ABOVE;
  if (p.y >= rc.bottom) out |= TVHT_BELOW;
  if (p.x < 0) out |= TVHT_TOLEFT;
  if (p.x >= rc.right) out |= TVHT_TORIGHT;
  // A point outside the window can carry two flags, such as above and to the left, and never
  // yields an item.
  if (out) {
    *flags = out;
    return nullptr;
  }
  auto rows = Rows(s);
  // With Top at 3 and 16-pixel rows, y = 40 falls in row 3 + 2 = 5.
  int i = s->Top + p.y / RowHeight(h, s);
  *flags = TVHT_NOWHERE;
  if (i < 0 || i >= int(rows.size())) return nullptr;
  TNode* n = rows[size_t(i)];
  TRowParts parts = Parts(h, s, n, i);
  // Only the column directly left of the item can be its button; the columns further left count as
  // indent.
  if (p.x < parts.X)
    *flags = (p.x >= parts.X - s->Indent && HasKids(h, n) && (StyleOf(h) & TVS_HASBUTTONS)) ? TVHT_ONITEMBUTTON
                                                                                           : TVHT_ONITEMINDENT;
  else if (p.x < parts.Label.left)
    *flags = s->Images ? TVHT_ONITEMICON : TVHT_ONITEMLABEL;
  else if (p.x < parts.Label.right)
    *flags = TVHT_ONITEMLABEL;
  else
    *flags = TVHT_ONITEMRIGHT;
  // The item is returned for its entire row, including the indent and the space right of the
  // label, so a caller that cares about the exact place must read the flags.
  return n;
}

// ---- keyboard ----

// Type-to-find over the visible items from the one after the selection, round to the top.
void FindTyped(HWND h, TTreeState* s, const std::string& ch) {
  auto rows = Rows(s);
  if (rows.empty()) return;
  const int n = int(rows.size());
  const int row = FindTypedRow(s->Typed, ch, s->Sel ? RowOf(s, s->Sel) : -1, [&](const std::string& text, int from) {
    for (int k = 0; k < n; ++k) {
      // Wraps any start into 0 to n - 1, including a negative one: with 5 rows, -1 becomes (-1 +
      // 5) % 5 = 4, and a start of 4 with k = 2 becomes 1.
      const int r = ((from + k) % n + n) % n;
      if (StartsWithNoCase(TextOf(h, rows[size_t(r)]), text)) return r;
    }
    return -1;
  });
  if (row >= 0) Select(h, s, rows[size_t(row)], TVC_BYKEYBOARD);
}

void KeyDown(HWND h, TTreeState* s, UINT vk) {
  auto rows = Rows(s);
  if (rows.empty()) return;
  // -1 without a selection and also when the selected item is hidden in a collapsed branch; the
  // movement keys then start from the first row, except End.
  int i = s->Sel ? RowOf(s, s->Sel) : -1;
  TNode* n = s->Sel;
  int last = int(rows.size()) - 1;
  auto go = [&](int row) {
    row = std::clamp(row, 0, last);
    Select(h, s, rows[size_t(row)], TVC_BYKEYBOARD);
  };
  switch (vk) {
    case VK_UP: if (i > 0) go(i - 1); else if (i < 0) go(0); break;
    case VK_DOWN: if (i < last) go(i + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(last); break;
    // A page moves one row less than fits, so one row stays in view for orientation: 6 visible
    // rows move 5. The minimum of 1 keeps the key working in a very low window.
    case VK_PRIOR: go(i < 0 ? 0 : i - std::max(1, PageRows(h, s) - 1)); break;
    case VK_NEXT: go(i < 0 ? 0 : i + std::max(1, PageRows(h, s) - 1)); break;
    case VK_LEFT:
      // The first press closes an open branch; on a closed or childless item the key goes to the
      // parent, though not beyond the top items. VK_RIGHT mirrors this by opening first and then
      // entering the first child.
      if (n && n->Expanded && HasKids(h, n)) Expand(h, s, n, TVE_COLLAPSE);
      else if (n && n->Parent && n->Parent != &s->Root) Select(h, s, n->Parent, TVC_BYKEYBOARD);
      break;
    case VK_BACK:
      if (n && n->Parent && n->Parent != &s->Root) Select(h, s, n->Parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (n && HasKids(h, n) && !n->Expanded) Expand(h, s, n, TVE_EXPAND);
      else if (n && n->Expanded && !n->Kids.empty()) Select(h, s, n->Kids.front(), TVC_BYKEYBOARD);
      break;
    case VK_ADD: if (n && HasKids(h, n)) Expand(h, s, n, TVE_EXPAND); break;
    case VK_SUBTRACT: if (n) Expand(h, s, n, TVE_COLLAPSE); break;
    case VK_MULTIPLY: if (n) ExpandAll(h, s, n); break;
  }
}

// ---- message handlers ----

void OnFocus(HWND h, TTreeState* s, bool focus) {
  s->Focus = focus;
  if (!s->Focus) CancelPendingEdit(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void OnLeftDown(HWND h, TTreeState* s, UINT msg, LPARAM l) {
  // Read before SetFocus below, so that a click which merely brings the focus to the tree does not
  // start a rename.
  bool hadFocus = GetFocus() == h;
  if (s->Editing) EndLabelEdit(h, true);
  if (!(s = g_treeviewState.Get(h))) return;
  CancelPendingEdit(h, s);
  if (GetFocus() != h) SetFocus(h);
  UINT flags;
  TNode* n = HitTest(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &flags);
  if (!n) return;
  // Remembered before Select changes it: only a click on an item that was already selected may
  // rename it.
  TNode* wasSel = s->Sel;
  if (flags == TVHT_ONITEMBUTTON || msg == WM_LBUTTONDBLCLK) {
    Expand(h, s, n, TVE_TOGGLE);
  } else {
    Select(h, s, n, TVC_BYMOUSE);
    // a second click on the selected label renames it, unless a double click follows
    if (n == wasSel && hadFocus && flags == TVHT_ONITEMLABEL && (StyleOf(h) & TVS_EDITLABELS)) {
      s->PendingEdit = n;
      // The rename waits out the double-click time. A second press within it comes back through
      // this function, which cancels the pending edit before toggling the branch.
      SetTimer(h, kTreeEditTimer, GetDoubleClickTime(), nullptr);
    }
  }
  if (!(s = g_treeviewState.Get(h))) return;
  NMHDR nm;
  SendNotify(h, &nm, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
}

void OnEditTimer(HWND h, TTreeState* s) {
  // A window timer repeats until it is killed, and this one should fire once.
  KillTimer(h, kTreeEditTimer);
  TNode* n = s->PendingEdit;
  s->PendingEdit = nullptr;
  // The item, the selection or the focus may have changed while the timer ran, so all three are
  // checked again.
  if (Valid(s, n) && n == s->Sel && GetFocus() == h) BeginEdit(h, s, n);
}

void OnRightDown(HWND h, TTreeState* s) {
  if (s->Editing) EndLabelEdit(h, true);
  if (!(s = g_treeviewState.Get(h))) return;
  CancelPendingEdit(h, s);
  if (GetFocus() != h) SetFocus(h);
}

void OnRightUp(HWND h, LPARAM l) {
  NMHDR nm;
  // the parent may act on the click itself (select the item under the mouse, show a menu
  // of its own: non-zero); unanswered, the click asks for a context menu
  if (!SendNotify(h, &nm, NM_RCLICK) && IsWindow(h)) {
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    ClientToScreen(h, &p);
    // The casts keep the low 16 bits of each coordinate. A point at x = -10, on a screen left of
    // the main one, travels as 0xFFF6 and reads as -10 again when taken as signed.
    SendMessageA(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(WORD(p.x), WORD(p.y)));
  }
}

void OnVScroll(HWND h, TTreeState* s, WPARAM w) {
  // The cases compute a position without checking the range; SetTop clamps it, which is why
  // SB_BOTTOM can simply pass the row count.
  int v = s->Top, page = std::max(1, PageRows(h, s) - 1);
  switch (LOWORD(w)) {
    case SB_LINEUP: --v; break;
    case SB_LINEDOWN: ++v; break;
    case SB_PAGEUP: v -= page; break;
    case SB_PAGEDOWN: v += page; break;
    case SB_TOP: v = 0; break;
    case SB_BOTTOM: v = int(Rows(s).size()); break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: v = int(HIWORD(w)); break;
  }
  SetTop(h, s, v);
}

void OnKeyDown(HWND h, TTreeState* s, WPARAM w) {
  NMTVKEYDOWN kd;
  kd.wVKey = WORD(w);
  // The parent hears of the key before it acts, and its answer is not used here, unlike in OnChar.
  SendNotify(h, &kd.hdr, TVN_KEYDOWN);
  if (!(s = g_treeviewState.Get(h))) return;
  CancelPendingEdit(h, s);
  s->LastKey = UINT(w);
  KeyDown(h, s, UINT(w));
}

void OnChar(HWND h, TTreeState* s, WPARAM w) {
  if (w < 32 || w == 127) return;
  // '+', '-' and '*' of the main keyboard act like the keypad's
  if (w == '+' || w == '-' || w == '*') {
    UINT vk = w == '+' ? VK_ADD : w == '-' ? VK_SUBTRACT : VK_MULTIPLY;
    if (s->LastKey != vk) KeyDown(h, s, vk);  // the keypad's key acted already
    return;
  }
  NMTVKEYDOWN kd;
  // The same notification as for a key press, but carrying the character's code instead of a
  // virtual key.
  kd.wVKey = WORD(w);
  if (SendNotify(h, &kd.hdr, TVN_KEYDOWN)) return;  // the parent took the character
  if (!(s = g_treeviewState.Get(h))) return;
  FindTyped(h, s, EncodeUtf8(char32_t(w)));
}

LRESULT InsertItem(HWND h, TTreeState* s, const TVINSERTSTRUCTA* ins) {
  if (!ins) return 0;
  TNode* parent = (!ins->hParent || ins->hParent == TVI_ROOT) ? &s->Root : N(ins->hParent);
  if (parent != &s->Root && !Valid(s, parent)) return 0;
  auto node = std::make_unique<TNode>();
  const TVITEMA& it = ins->item;
  if ((it.mask & TVIF_TEXT) && it.pszText == LPSTR_TEXTCALLBACKA) node->TextCallback = true;
  else if ((it.mask & TVIF_TEXT) && it.pszText) node->Text = it.pszText;
  if (it.mask & TVIF_PARAM) node->Param = it.lParam;
  if (it.mask & TVIF_IMAGE) node->Image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) node->SelImage = it.iSelectedImage;
  if (it.mask & TVIF_CHILDREN) node->Children = it.cChildren;
  // A state bit is taken only if both TVIF_STATE and its bit in stateMask are set. An item can
  // thus be inserted already expanded, without the expanding notifications.
  if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_EXPANDED)) node->Expanded = it.state & TVIS_EXPANDED;
  if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_BOLD)) node->Bold = it.state & TVIS_BOLD;
  if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_OVERLAYMASK)) node->Overlay = it.state & TVIS_OVERLAYMASK;
  node->Parent = parent;
  TNode* raw = node.get();
  auto& kids = parent->Kids;
  if (ins->hInsertAfter == TVI_FIRST) {
    kids.insert(kids.begin(), raw);
  } else if (ins->hInsertAfter == TVI_SORT) {
    std::string t = TextOf(h, raw);
    // Finds the first sibling that sorts after the new text, so b goes between a and c, and an
    // equal text goes behind the existing ones. The result is in order only if the siblings
    // already were.
    auto at = std::find_if(kids.begin(), kids.end(), [&](TNode* k) { return CompareNoCase(TextOf(h, k), t) > 0; });
    kids.insert(at, raw);
  } else if (ins->hInsertAfter && ins->hInsertAfter != TVI_LAST) {
    auto at = std::find(kids.begin(), kids.end(), N(ins->hInsertAfter));
    // An unknown sibling is no error: the item goes to the end.
    kids.insert(at == kids.end() ? kids.end() : at + 1, raw);
  } else {
    kids.push_back(raw);
  }
  // Moving the pointer into the map does not move the node, so the raw address already linked into
  // Kids, and returned as the handle, stays the same.
  s->All.emplace(raw, std::move(node));
  UpdateScroll(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(raw);
}

LRESULT DeleteItem(HWND h, TTreeState* s, TNode* n) {
  // A null handle and TVI_ROOT both mean the whole tree.
  bool all = !n || n == N(TVI_ROOT);
  if (!all && !Valid(s, n)) return FALSE;
  // an item renamed while it goes: the rename is dropped
  if (s->Editing && (all || Contains(n, s->Editing))) EndLabelEdit(h, false);
  if (!(s = g_treeviewState.Get(h))) return FALSE;
  // The parent may have deleted the item itself when told that the rename ended; the request is
  // then already met.
  if (!all && !Valid(s, n)) return TRUE;
  if (all) {
    while (!s->Root.Kids.empty()) Delete(h, s, s->Root.Kids.back());
    s->Sel = nullptr;
    s->Top = 0;
  } else {
    // Both values are taken before Delete, which frees the node and clears the selection.
    bool hadSel = Contains(n, s->Sel);
    TNode* parent = n->Parent;
    Delete(h, s, n);
    // The selection passes to the parent item. For a deleted top item Select gets null, which
    // equals the already cleared selection, so no notification is sent.
    if (hadSel) Select(h, s, parent != &s->Root ? parent : nullptr, TVC_UNKNOWN);
  }
  SetTop(h, s, s->Top);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT SetIndent(HWND h, TTreeState* s, WPARAM w) {
  // At least 8 pixels, whatever is asked for.
  s->Indent = std::max(8, int(w));
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT SetImageList(HWND h, TTreeState* s, LPARAM l) {
  HIMAGELIST old = s->Images;
  s->Images = reinterpret_cast<HIMAGELIST>(l);
  // The icon height is part of the row height, so the page size may have changed. The old list is
  // returned, not destroyed.
  SetTop(h, s, s->Top);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

LRESULT NextItem(TTreeState* s, WPARAM w, TNode* n) {
  // Children of no item are the top items. Of the other queries, only those that do not depend on
  // an item go on without a valid one.
  if (w == TVGN_CHILD && (!n || n == N(TVI_ROOT))) n = &s->Root;
  else if (w != TVGN_ROOT && w != TVGN_CARET && w != TVGN_FIRSTVISIBLE && w != TVGN_LASTVISIBLE && !Valid(s, n))
    return 0;
  switch (w) {
    case TVGN_ROOT: return s->Root.Kids.empty() ? 0 : LRESULT(s->Root.Kids.front());
    case TVGN_CARET: return LRESULT(s->Sel);
    case TVGN_CHILD: return n->Kids.empty() ? 0 : LRESULT(n->Kids.front());
    // A top item reports no parent, so the hidden Root never gets out as a handle.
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
    case TVGN_LASTVISIBLE: {
      auto rows = Rows(s);
      // The last row of the expanded tree, which may lie below the visible page.
      return rows.empty() ? 0 : LRESULT(rows.back());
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

LRESULT SelectItem(HWND h, TTreeState* s, WPARAM w, TNode* n) {
  if (n && !Valid(s, n)) return FALSE;
  if (w == TVGN_CARET) return Select(h, s, n, TVC_UNKNOWN);
  if (w == TVGN_FIRSTVISIBLE && n) {
    // Opens the ancestors so that the item has a row. SetTop may still stop short of it: with 10
    // rows and a page of 6, asking for row 8 gives Top 4.
    EnsureVisible(h, s, n);
    SetTop(h, s, RowOf(s, n));
    return TRUE;
  }
  return FALSE;
}

// TVM_SETITEMA and TVM_GETITEMA.
LRESULT ItemInfo(HWND h, TTreeState* s, bool set, TVITEMA* it) {
  if (!it || !Valid(s, N(it->hItem))) return FALSE;
  TNode* n = N(it->hItem);
  if (set) {
    if ((it->mask & TVIF_TEXT) && it->pszText == LPSTR_TEXTCALLBACKA) {
      n->TextCallback = true;
    } else if ((it->mask & TVIF_TEXT) && it->pszText) {
      n->Text = it->pszText;
      n->TextCallback = false;
    }
    if (it->mask & TVIF_PARAM) n->Param = it->lParam;
    if (it->mask & TVIF_IMAGE) n->Image = it->iImage;
    if (it->mask & TVIF_SELECTEDIMAGE) n->SelImage = it->iSelectedImage;
    if (it->mask & TVIF_CHILDREN) n->Children = it->cChildren;
    // Written directly, without asking or telling the parent; the steps after these assignments
    // deal with an editor that is now hidden and a changed row count.
    if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_EXPANDED)) n->Expanded = it->state & TVIS_EXPANDED;
    if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_BOLD)) n->Bold = it->state & TVIS_BOLD;
    if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_OVERLAYMASK)) n->Overlay = it->state & TVIS_OVERLAYMASK;
    if (s->Editing && RowOf(s, s->Editing) < 0) EndLabelEdit(h, true);
    SetTop(h, s, s->Top);
    InvalidateRect(h, nullptr, TRUE);
  } else {
    if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0)
      CopyOut(TextOf(h, n), WPARAM(it->cchTextMax), LPARAM(it->pszText));
    if (it->mask & TVIF_PARAM) it->lParam = n->Param;
    // Images, text and the children flag left to the parent are resolved by asking it, so the
    // caller gets actual values where the parent supplies them.
    if (it->mask & TVIF_IMAGE) it->iImage = ImageOf(h, n, false);
    if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = ImageOf(h, n, true);
    if (it->mask & TVIF_CHILDREN) it->cChildren = HasKids(h, n) ? 1 : 0;
    if (it->mask & TVIF_STATE)
      it->state = (n->Expanded ? TVIS_EXPANDED : 0) | (n == s->Sel ? TVIS_SELECTED : 0) |
                  (n == s->Sel && s->Focus ? TVIS_FOCUSED : 0) | (n->Bold ? TVIS_BOLD : 0) | n->Overlay;
  }
  return TRUE;
}

LRESULT GetItemRect(HWND h, TTreeState* s, bool labelOnly, RECT* r) {
  if (!r) return FALSE;
  TNode* n;
  std::memcpy(&n, r, sizeof n);  // the item comes in the rectangle's first bytes
  if (!Valid(s, n)) return FALSE;
  int row = RowOf(s, n);
  if (row < 0) return FALSE;  // inside a collapsed branch
  TRowParts p = Parts(h, s, n, row);
  RECT rc;
  GetClientRect(h, &rc);
  *r = labelOnly ? p.Label : RECT{0, p.Top, rc.right, p.Bottom};
  return TRUE;
}

LRESULT EnsureItemVisible(HWND h, TTreeState* s, TNode* n) {
  if (!Valid(s, n)) return FALSE;
  EnsureVisible(h, s, n);
  return TRUE;
}

LRESULT HitTestInfo(HWND h, TTreeState* s, TVHITTESTINFO* hi) {
  if (!hi) return 0;
  hi->hItem = H(HitTest(h, s, hi->pt, &hi->flags));
  return LRESULT(hi->hItem);
}

// TVM_SORTCHILDREN (by text, recursively with w) and TVM_SORTCHILDRENCB (by the caller's
// comparison, one level).
LRESULT SortChildren(HWND h, TTreeState* s, UINT msg, WPARAM w, LPARAM l) {
  const TVSORTCB* cb = msg == TVM_SORTCHILDRENCB ? reinterpret_cast<const TVSORTCB*>(l) : nullptr;
  if (msg == TVM_SORTCHILDRENCB && (!cb || !cb->lpfnCompare)) return FALSE;
  // The two messages carry the parent item differently: in the structure for a comparison by
  // callback, directly in l for a sort by text.
  HTREEITEM item = cb ? cb->hParent : reinterpret_cast<HTREEITEM>(l);
  TNode* parent = (!item || item == TVI_ROOT) ? &s->Root : N(item);
  if (parent != &s->Root && !Valid(s, parent)) return FALSE;
  // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
  auto sortKids = [&](TNode* p, auto& self) -> void {
    if (cb) {
      // Stable, so children that compare equal keep their order; the callback sees only the items'
      // lParam values.
      std::stable_sort(p->Kids.begin(), p->Kids.end(), [&](TNode* a, TNode* b) {
        return cb->lpfnCompare(a->Param, b->Param, cb->lParam) < 0;
      });
    } else {
      std::stable_sort(p->Kids.begin(), p->Kids.end(),
                       [&](TNode* a, TNode* b) { return CompareNoCase(TextOf(h, a), TextOf(h, b)) < 0; });
      if (w)
        for (TNode* k : p->Kids) self(k, self);
    }
  };
  sortKids(parent, sortKids);
  // The rows may have moved under an open editor, so the rename ends as accepted.
  if (s->Editing) EndLabelEdit(h, true);
  if ((s = g_treeviewState.Get(h))) InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT SetColour(HWND h, COLORREF& c, LPARAM l) {
  COLORREF old = c;
  // Stored as given, so passing CLR_NONE brings the system colour back.
  c = COLORREF(l);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

}  // namespace

LRESULT TreeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TTreeState* s = g_treeviewState.Enter(h, msg, w, l, &answer);
  // Without a state there is nothing to serve, and Enter has supplied the result to return.
  if (!s) return answer;
  auto item = [l] { return N(reinterpret_cast<HTREEITEM>(l)); };
  switch (msg) {
    // Paint fills the background itself, so erasing beforehand would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_SETREDRAW:
      // a batch of item changes ends (the tree's own answer: a hidden tree filled meanwhile stays
      // hidden, which the default procedure's visibility bit would not keep)
      if (w) InvalidateRect(h, nullptr, TRUE);
      return 0;
    // The number of rows that fit may have changed, so the position is clamped again and the
    // scroll bar refreshed.
    case WM_SIZE: SetTop(h, s, s->Top); return 0;
    // In a dialog the arrow keys would otherwise move the focus between controls instead of
    // reaching the tree.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: OnFocus(h, s, msg == WM_SETFOCUS); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnLeftDown(h, s, msg, l); return 0;
    case WM_TIMER:
      if (w != kTreeEditTimer) break;
      OnEditTimer(h, s);
      return 0;
    case WM_RBUTTONDOWN: OnRightDown(h, s); return 0;
    case WM_RBUTTONUP: OnRightUp(h, l); return 0;
    // Three rows for each notch: a delta of 120 scrolls up 3 and one of -240 down 6.
    case WM_MOUSEWHEEL: SetTop(h, s, s->Top - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3); return 0;
    case WM_VSCROLL: OnVScroll(h, s, w); return 0;
    case WM_KEYDOWN: OnKeyDown(h, s, w); return 0;
    case WM_CHAR: OnChar(h, s, w); return 0;
    case TVM_INSERTITEMA: return InsertItem(h, s, reinterpret_cast<const TVINSERTSTRUCTA*>(l));
    case TVM_DELETEITEM: return DeleteItem(h, s, item());
    // The mask keeps the collapse, expand or toggle action and drops the modifier bits above it.
    case TVM_EXPAND: return Valid(s, item()) ? Expand(h, s, item(), UINT(w) & 3) : FALSE;
    case TVM_GETCOUNT: return LRESULT(s->All.size());
    case TVM_GETVISIBLECOUNT: return PageRows(h, s);
    case TVM_GETINDENT: return s->Indent;
    case TVM_SETINDENT: return SetIndent(h, s, w);
    case TVM_GETIMAGELIST: return LRESULT(s->Images);
    case TVM_SETIMAGELIST: return SetImageList(h, s, l);
    case TVM_GETNEXTITEM: return NextItem(s, w, item());
    case TVM_SELECTITEM: return SelectItem(h, s, w, item());
    case TVM_GETITEMA:
    case TVM_SETITEMA: return ItemInfo(h, s, msg == TVM_SETITEMA, reinterpret_cast<TVITEMA*>(l));
    case TVM_GETITEMRECT: return GetItemRect(h, s, w != 0, reinterpret_cast<RECT*>(l));
    case TVM_ENSUREVISIBLE: return EnsureItemVisible(h, s, item());
    case TVM_HITTEST: return HitTestInfo(h, s, reinterpret_cast<TVHITTESTINFO*>(l));
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: return SortChildren(h, s, msg, w, l);
    case TVM_SETBKCOLOR: return SetColour(h, s->Bk, l);
    case TVM_SETTEXTCOLOR: return SetColour(h, s->Text, l);
    case TVM_GETBKCOLOR: return LRESULT(s->Bk);
    case TVM_GETTEXTCOLOR: return LRESULT(s->Text);
    case TVM_EDITLABELA: return LRESULT(BeginEdit(h, s, item()));
    // A zero w accepts the typed text, anything else cancels the rename.
    case TVM_ENDEDITLABELNOW: return EndLabelEdit(h, w == 0);
    case TVM_GETEDITCONTROL: return LRESULT(LabelEditOf(h));
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

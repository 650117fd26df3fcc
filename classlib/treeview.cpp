// TCustomTreeView/TTreeView with TTreeNodes/TTreeNode (the nodes live in the window).
#include "classlib/treeview.h"

#include <algorithm>
#include <cstring>

#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TTreeNode / TTreeNodes ----

namespace {
// Nodes store no window handle; these helpers reach the window through the tree view that owns the
// node list.
HWND TreeHandle(const TTreeNodes* N) { return N->Owner()->Handle(); }
LRESULT TreeSend(const TTreeNodes* N, UINT Msg, WPARAM W, LPARAM L) { return SendMessageA(TreeHandle(N), Msg, W, L); }
}  // namespace

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }
std::string TTreeNode::Text() const {
  // The zeroed buffer yields an empty string if the query fails. At most 1023 bytes of text come
  // back, since the terminator takes one.
  char buf[1024] = {};
  TVITEMA it;
  it.mask = TVIF_TEXT;
  it.hItem = FItem;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  TreeSend(FOwner, TVM_GETITEMA, 0, LPARAM(&it));
  return buf;
}
void TTreeNode::SetText(const std::string& V) {
  TVITEMA it;
  it.mask = TVIF_TEXT;
  it.hItem = FItem;
  it.pszText = const_cast<char*>(V.c_str());
  TreeSend(FOwner, TVM_SETITEMA, 0, LPARAM(&it));
}
TTreeNode* TTreeNode::Parent() const {
  // A top-level item has no native parent; NodeOf turns that null handle into nullptr, which ends
  // the upward walks in Level and GetNext.
  return FOwner->NodeOf(reinterpret_cast<HTREEITEM>(TreeSend(FOwner, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(FItem))));
}
TTreeNode* TTreeNode::GetFirstChild() const {
  return FOwner->NodeOf(reinterpret_cast<HTREEITEM>(TreeSend(FOwner, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(FItem))));
}
TTreeNode* TTreeNode::GetNextSibling() const {
  return FOwner->NodeOf(reinterpret_cast<HTREEITEM>(TreeSend(FOwner, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(FItem))));
}
TTreeNode* TTreeNode::GetPrevSibling() const {
  return FOwner->NodeOf(reinterpret_cast<HTREEITEM>(TreeSend(FOwner, TVM_GETNEXTITEM, TVGN_PREVIOUS, LPARAM(FItem))));
}
int TTreeNode::Count() const {
  int n = 0;
  // Counts direct children only, by walking the sibling chain, so the cost grows with the number
  // of children.
  for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling()) ++n;
  return n;
}
TTreeNode* TTreeNode::Item(int I) const {
  TTreeNode* c = GetFirstChild();
  for (; c && I > 0; --I) c = c->GetNextSibling();
  if (!c) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
  return c;
}
TTreeNode* TTreeNode::GetNext() const {
  // Steps in reading order: first child, then next sibling, then the next sibling of the nearest
  // ancestor that has one. For A with child A1, followed by B, the order is A, A1, B, nullptr.
  if (TTreeNode* c = GetFirstChild()) return c;
  for (const TTreeNode* n = this; n; n = n->Parent())
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}
int TTreeNode::Index() const {
  int i = 0;
  for (TTreeNode* p = GetPrevSibling(); p; p = p->GetPrevSibling()) ++i;
  return i;
}
int TTreeNode::Level() const {
  int l = 0;
  // A top-level node is level 0, its child level 1.
  for (TTreeNode* p = Parent(); p; p = p->Parent()) ++l;
  return l;
}
bool TTreeNode::HasChildren() const {
  TVITEMA it;
  it.mask = TVIF_CHILDREN;
  it.hItem = FItem;
  TreeSend(FOwner, TVM_GETITEMA, 0, LPARAM(&it));
  // Reads the item's own children flag, which SetHasChildren can set independently of the nodes
  // actually present. Use Count or GetFirstChild to learn about real children.
  return it.cChildren != 0;
}
void TTreeNode::SetHasChildren(bool V) {
  TVITEMA it;
  it.mask = TVIF_CHILDREN;
  it.hItem = FItem;
  // Changes the flag and adds or removes no node, so an expand button can be shown before the
  // children are filled in.
  it.cChildren = V ? 1 : 0;
  TreeSend(FOwner, TVM_SETITEMA, 0, LPARAM(&it));
}
bool TTreeNode::Expanded() const {
  TVITEMA it;
  it.mask = TVIF_STATE;
  it.hItem = FItem;
  it.stateMask = TVIS_EXPANDED;
  TreeSend(FOwner, TVM_GETITEMA, 0, LPARAM(&it));
  return it.state & TVIS_EXPANDED;
}
void TTreeNode::SetExpanded(bool V) { TreeSend(FOwner, TVM_EXPAND, V ? TVE_EXPAND : TVE_COLLAPSE, LPARAM(FItem)); }
void TTreeNode::Expand(bool Recurse) {
  // The node opens before its children are listed, so children that appear during the expansion
  // are walked too.
  SetExpanded(true);
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling()) c->Expand(true);
}
void TTreeNode::Collapse(bool Recurse) {
  // Works from the bottom up: the descendants close first, this node last.
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling()) c->Collapse(true);
  SetExpanded(false);
}
bool TTreeNode::Selected() const {
  return reinterpret_cast<HTREEITEM>(TreeSend(FOwner, TVM_GETNEXTITEM, TVGN_CARET, 0)) == FItem;
}
void TTreeNode::SetSelected(bool V) {
  if (V) TreeSend(FOwner, TVM_SELECTITEM, TVGN_CARET, LPARAM(FItem));
  else if (Selected()) TreeSend(FOwner, TVM_SELECTITEM, TVGN_CARET, 0);
}
void TTreeNode::SetImageIndex(int V) {
  FImageIndex = V;
  // The index is not sent to the window. Items are inserted with image callbacks, so the repaint
  // asks again and TVNGetDispInfo returns the new value; SetSelectedIndex works the same way.
  TreeView()->Invalidate();
}
void TTreeNode::SetSelectedIndex(int V) {
  FSelectedIndex = V;
  TreeView()->Invalidate();
}
void TTreeNode::SetOverlayIndex(int V) {
  FOverlayIndex = V;
  TVITEMA it;
  it.mask = TVIF_STATE;
  it.hItem = FItem;
  it.stateMask = TVIS_OVERLAYMASK;
  // Native overlays count from 1 and 0 means none, so indexes 0..14 become 1..15 and other values
  // remove the overlay. INDEXTOOVERLAYMASK moves the number into the state bits: V = 2 gives 3,
  // stored as 0x300.
  it.state = V >= 0 && V < 15 ? INDEXTOOVERLAYMASK(UINT(V) + 1) : 0;
  TreeSend(FOwner, TVM_SETITEMA, 0, LPARAM(&it));
}
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  RECT r{};
  std::memcpy(static_cast<void*>(&r), &FItem, sizeof FItem);  // the item goes in the rectangle's first bytes
  // The query fails for an item that is not visible, for example under a collapsed parent, and the
  // result is then an empty rectangle.
  if (!TreeSend(FOwner, TVM_GETITEMRECT, TextOnly, LPARAM(&r))) return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}
// This object is destroyed during the call, so neither the node nor a pointer to it may be used
// afterwards.
void TTreeNode::Delete() { FOwner->Delete(this); }
namespace {
// AlphaSort's comparison: OnCompare, else the texts without regard to case.
int AlphaCompare(LPARAM A, LPARAM B, LPARAM Data) {
  // The native sort hands over the lParam of the two items, which InsertAt set to their TTreeNode
  // pointers.
  auto* a = reinterpret_cast<TTreeNode*>(A);
  auto* b = reinterpret_cast<TTreeNode*>(B);
  TCustomTreeView* tv = a->TreeView();
  if (tv->OnCompare) {
    // A handler that leaves r untouched reports the two nodes as equal.
    int r = 0;
    tv->OnCompare(tv, a, b, int(Data), r);
    return r;
  }
  return AnsiCompareText(a->Text(), b->Text());
}
bool SortBelow(TTreeNodes* Nodes, HTREEITEM Parent, PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse) {
  TVSORTCB cb;
  cb.hParent = Parent;
  cb.lpfnCompare = SortProc;
  cb.lParam = Data;
  // The message sorts one level, the direct children of Parent. A failure here ends this branch,
  // while failures deeper down do not change the result for the caller.
  if (!TreeSend(Nodes, TVM_SORTCHILDRENCB, 0, LPARAM(&cb))) return false;
  // The children are walked after their own level is sorted. The recursion reorders only lower
  // levels, so the sibling chain being followed stays put.
  if (Recurse)
    for (auto c = reinterpret_cast<HTREEITEM>(TreeSend(Nodes, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(Parent))); c;
         c = reinterpret_cast<HTREEITEM>(TreeSend(Nodes, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
      SortBelow(Nodes, c, SortProc, Data, true);
  return true;
}
}  // namespace
bool TTreeNode::CustomSort(PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse) {
  // Sorts what lies below this node; the node keeps its place among its siblings. A null SortProc
  // gives false without touching the window.
  return SortProc && SortBelow(FOwner, FItem, SortProc, Data, Recurse);
}
bool TTreeNode::AlphaSort(bool Recurse) { return CustomSort(&AlphaCompare, 0, Recurse); }
bool TCustomTreeView::CustomSort(PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse) {
  // Starting from TVI_ROOT makes the top-level nodes the first level sorted. Without a window
  // there are no items to sort and the answer is false.
  return SortProc && HandleAllocated() && SortBelow(FItems.get(), TVI_ROOT, SortProc, Data, Recurse);
}
bool TCustomTreeView::AlphaSort(bool Recurse) { return CustomSort(&AlphaCompare, 0, Recurse); }
// The message answers with the edit control's handle, or null when editing did not start, as when
// CanEdit refuses in TVNBeginLabelEdit.
bool TTreeNode::EditText() { return TreeSend(FOwner, TVM_EDITLABELA, 0, LPARAM(FItem)) != 0; }
void TTreeNode::EndEdit(bool Cancel) {
  // Ending an edit raises the end-label notification, which reaches Edit: with Cancel the text
  // pointer is null and OnCancelEdit runs, otherwise OnEdited does.
  if (FOwner->Owner()->HandleAllocated()) TreeSend(FOwner, TVM_ENDEDITLABELNOW, Cancel ? TRUE : FALSE, 0);
}
void TTreeNode::DeleteChildren() {
  while (TTreeNode* c = GetFirstChild()) c->Delete();
}

TTreeNodes::~TTreeNodes() = default;
TTreeNode* TTreeNodes::NodeOf(HTREEITEM Item) const {
  // Maps a native handle to its node by linear search; FNodes is in insertion order, not tree
  // order. Callers must expect nullptr for a null handle and for an item without an entry, such as
  // one whose insertion is still under way.
  if (!Item) return nullptr;
  for (auto& n : FNodes)
    if (n->FItem == Item) return n.get();
  return nullptr;
}
TTreeNode* TTreeNodes::GetFirstNode() const {
  return NodeOf(reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}
TTreeNode* TTreeNodes::Item(int Index) const {
  // Index counts nodes of all levels in GetNext order, not just the top level. With A holding A1,
  // followed by B, Item(1) is A1 and Item(2) is B.
  TTreeNode* n = GetFirstNode();
  for (; n && Index > 0; --Index) n = n->GetNext();
  if (!n) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return n;
}
TTreeNode* TTreeNodes::InsertAt(HTREEITEM Parent, HTREEITEM After, const std::string& S) {
  TVINSERTSTRUCTA ins;
  ins.hParent = Parent;
  ins.hInsertAfter = After;
  // the images are asked for as the tree paints (GetImageIndex, GetSelectedIndex)
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<char*>(S.c_str());
  ins.item.iImage = I_IMAGECALLBACK;
  ins.item.iSelectedImage = I_IMAGECALLBACK;
  auto* h = reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_INSERTITEMA, 0, LPARAM(&ins)));
  // Nothing has been added to FNodes yet, so a failed insertion leaves the list matching the
  // window.
  if (!h) throw EInvalidOperation("Failed to insert the tree node");
  // The node is built after the native item because it needs the item's handle. FNodes owns it
  // through a unique_ptr, so its address survives growth of the vector and the pointer stored in
  // lParam below stays valid.
  FNodes.push_back(std::make_unique<TTreeNode>(this, h));
  TTreeNode* node = FNodes.back().get();
  TVITEMA it;
  it.mask = TVIF_PARAM;
  it.hItem = h;
  // AlphaCompare relies on this pointer; without it the sort could not get from an item to its
  // node.
  it.lParam = LPARAM(node);
  TreeSend(this, TVM_SETITEMA, 0, LPARAM(&it));
  return node;
}
TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) {
  // Sibling only chooses the level: the new node goes to the end of that level, not next to
  // Sibling. A null Sibling means the top level.
  TTreeNode* p = Sibling ? Sibling->Parent() : nullptr;
  return InsertAt(p ? p->FItem : TVI_ROOT, TVI_LAST, S);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  TTreeNode* p = Sibling ? Sibling->Parent() : nullptr;
  return InsertAt(p ? p->FItem : TVI_ROOT, TVI_FIRST, S);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) {
  return InsertAt(Parent ? Parent->FItem : TVI_ROOT, TVI_LAST, S);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
  return InsertAt(Parent ? Parent->FItem : TVI_ROOT, TVI_FIRST, S);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  if (!Sibling) return Add(nullptr, S);
  TTreeNode* p = Sibling->Parent();
  // The native insertion takes the item to insert after, so placing a node before Sibling means
  // placing it after Sibling's predecessor. In A, B, inserting at B goes after A; inserting at A
  // has no predecessor and uses TVI_FIRST.
  TTreeNode* prev = Sibling->GetPrevSibling();
  return InsertAt(p ? p->FItem : TVI_ROOT, prev ? prev->FItem : TVI_FIRST, S);
}
void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  HTREEITEM h = Node->FItem;
  // Collects the handles of the whole subtree while the window can still be walked. The list grows
  // as it is read: for A with children B and C, and D under B, it becomes A, B, C, D. Indexing is
  // needed because push_back may move the storage.
  std::vector<HTREEITEM> gone{h};
  for (size_t i = 0; i < gone.size(); ++i)
    for (HTREEITEM c = reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(gone[i]))); c;
         c = reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
      gone.push_back(c);
  // The window deletes first, while the nodes still exist, so TVNDeleteItem can find each one and
  // OnDeletion receives a live node.
  TreeSend(this, TVM_DELETEITEM, 0, LPARAM(h));
  // Frees the nodes of the entire subtree, so pointers to Node and its descendants are invalid
  // from here on.
  FNodes.erase(std::remove_if(FNodes.begin(), FNodes.end(),
                              [&](auto& n) { return std::find(gone.begin(), gone.end(), n->FItem) != gone.end(); }),
               FNodes.end());
}
void TTreeNodes::Clear() {
  // As in Delete, the window empties first so that OnDeletion still gets live nodes; the objects
  // are freed afterwards.
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
  FNodes.clear();
}
void TTreeNodes::BeginUpdate() { BeginRedrawLock(FOwner, FUpdate); }
void TTreeNodes::EndUpdate() { EndRedrawLock(FOwner, FUpdate); }

// ---- TCustomTreeView ----


TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 121, 97);
  FTabStop = true;
  SetColor(clWindow);
  FControlStyle = TControlStyle{csClickEvents, csDoubleClicks};
  FItems = std::make_unique<TTreeNodes>(this);
  // The canvas has no device context of its own; NMCustomDraw lends it one for the length of a
  // notification.
  FCanvas = std::make_unique<TCanvas>();
}
TCustomTreeView::~TCustomTreeView() {
  // a rename under way is dropped without events: the tree is going
  FDestroying = true;
  if (HandleAllocated()) {
    SendMessageA(FHandle, TVM_ENDEDITLABELNOW, TRUE, 0);
    // Detaches the image list before FImageSource, which owns it, is destroyed with the members.
    SendMessageA(FHandle, TVM_SETIMAGELIST, 0, 0);
  }
  // an image list of the same owner may already be gone when the owner frees everything
  if (FImagesLinked) FImages->RemoveFreeNotification(this);
  LeaveParent(this);
  // The nodes are freed last, so notifications raised by the steps above can still look them up;
  // FDestroying keeps those from reaching the selection, expansion, deletion and edit events.
  FItems->FNodes.clear();
}

void TCustomTreeView::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysTreeView32");
  // Two options are inverted: FHideSelection withholds TVS_SHOWSELALWAYS and FReadOnly withholds
  // TVS_EDITLABELS. The setters must flip the same bits the same way on a live window, or
  // recreating it would change its behaviour.
  P.Style |= WS_VSCROLL | (FShowButtons ? TVS_HASBUTTONS : 0) | (FShowRoot ? TVS_LINESATROOT : 0) |
             (FHideSelection ? 0 : TVS_SHOWSELALWAYS) | (FReadOnly ? 0 : TVS_EDITLABELS) | (FShowLines ? TVS_HASLINES : 0) |
             (FAutoExpand ? TVS_SINGLEEXPAND : 0);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}
void TCustomTreeView::CreateWnd() {
  // the nodes live in the window: a new window starts empty
  FItems->FNodes.clear();
  TWinControl::CreateWnd();
  // Indent, images and colours may have been set before there was a window, so they are sent to
  // each new one here.
  SendMessageA(FHandle, TVM_SETINDENT, WPARAM(FIndent), 0);
  if (FImageSource) SendMessageA(FHandle, TVM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(FImageSource.get())));
  PushColours();
}
void TCustomTreeView::PushColours() {
  // Doing nothing without a window is enough, because CreateWnd calls this again. ColorToRGB is
  // needed since system colours such as clWindow are not plain RGB values.
  if (!HandleAllocated()) return;
  SendMessageA(FHandle, TVM_SETBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
  SendMessageA(FHandle, TVM_SETTEXTCOLOR, 0, LPARAM(ColorToRGB(Font()->Color())));
}
void TCustomTreeView::SetStyleBit(DWORD Bit, bool On) {
  // Without a window the setter's field is sufficient, as CreateParams builds the style from it.
  // Otherwise one bit is changed in the current style and the others are kept.
  if (!HandleAllocated()) return;
  DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
  SetWindowLongA(FHandle, GWL_STYLE, LONG(On ? (st | Bit) : (st & ~Bit)));
  Invalidate();
}
void TCustomTreeView::SetReadOnly(bool V) {
  FReadOnly = V;
  // The native bit permits editing, so it is the opposite of read-only.
  SetStyleBit(TVS_EDITLABELS, !V);
}
void TCustomTreeView::SetShowLines(bool V) {
  FShowLines = V;
  SetStyleBit(TVS_HASLINES, V);
}
void TCustomTreeView::SetAutoExpand(bool V) {
  FAutoExpand = V;
  SetStyleBit(TVS_SINGLEEXPAND, V);
}
void TCustomTreeView::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  // Must come before FImages is replaced, since the old list is the one to unlink from.
  if (FImagesLinked) FImages->RemoveFreeNotification(this);
  FImages = V;
  // a list of another owner is linked both ways and tells us when it goes; one of the same
  // owner is heard of through the owner
  FImagesLinked = V && !(Owner() && Owner() == V->Owner());
  auto source = V ? NewImageListSource(V) : nullptr;
  if (V) V->FreeNotification(this);
  if (HandleAllocated()) SendMessageA(FHandle, TVM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(source.get())));
  FImageSource = std::move(source);  // the window holds the new source before the old one goes
}
void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FImages) {
    // The list is already on its way out; clearing the flag first stops SetImages from calling
    // RemoveFreeNotification on it.
    FImagesLinked = false;
    SetImages(nullptr);
  }
}
bool TCustomTreeView::IsEditing() const {
  return HandleAllocated() && SendMessageA(FHandle, TVM_GETEDITCONTROL, 0, 0) != 0;
}
TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
  if (!HandleAllocated()) return nullptr;
  TVHITTESTINFO hi;
  hi.pt = POINT{X, Y};
  SendMessageA(FHandle, TVM_HITTEST, 0, LPARAM(&hi));
  // X and Y are client coordinates. A hit on the button, the indent or the space right of the
  // label counts as the node's row; the empty area below the last item gives nullptr.
  return (hi.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)) ? FItems->NodeOf(hi.hItem)
                                                                                              : nullptr;
}

TTreeNode* TCustomTreeView::Selected() const {
  if (!HandleAllocated()) return nullptr;
  return FItems->NodeOf(reinterpret_cast<HTREEITEM>(SendMessageA(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}
void TCustomTreeView::SetSelected(TTreeNode* Node) {
  // A null Node clears the selection.
  SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, LPARAM(Node ? Node->FItem : nullptr));
}
TTreeNode* TCustomTreeView::TopItem() const {
  if (!HandleAllocated()) return nullptr;
  // This is the node at the top of the visible area, which after scrolling differs from
  // GetFirstNode.
  return FItems->NodeOf(reinterpret_cast<HTREEITEM>(SendMessageA(FHandle, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}
void TCustomTreeView::SetShowRoot(bool V) {
  FShowRoot = V;
  if (HandleAllocated()) {
    DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
    SetWindowLongA(FHandle, GWL_STYLE, LONG(V ? (st | TVS_LINESATROOT) : (st & ~DWORD(TVS_LINESATROOT))));
    Invalidate();
  }
}
void TCustomTreeView::SetShowButtons(bool V) {
  FShowButtons = V;
  if (HandleAllocated()) {
    DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
    SetWindowLongA(FHandle, GWL_STYLE, LONG(V ? (st | TVS_HASBUTTONS) : (st & ~DWORD(TVS_HASBUTTONS))));
    Invalidate();
  }
}
void TCustomTreeView::SetIndent(int V) {
  FIndent = V;
  if (HandleAllocated()) SendMessageA(FHandle, TVM_SETINDENT, WPARAM(V), 0);
}
void TCustomTreeView::SetHideSelection(bool V) {
  FHideSelection = V;
  if (HandleAllocated()) {
    DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
    // Inverted like the bit in CreateParams: hiding the selection means removing
    // TVS_SHOWSELALWAYS.
    SetWindowLongA(FHandle, GWL_STYLE, LONG(V ? (st & ~DWORD(TVS_SHOWSELALWAYS)) : (st | TVS_SHOWSELALWAYS)));
    Invalidate();
  }
}
void TCustomTreeView::FullExpand() {
  // Covers the top-level nodes; Expand(true) takes care of everything beneath them.
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNextSibling()) n->Expand(true);
}
void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNextSibling()) n->Collapse(true);
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  // Permission is the default, so a missing handler or one that leaves allow untouched lets the
  // change happen. CanExpand, CanCollapse and CanEdit follow the same rule.
  bool allow = true;
  if (OnChanging) OnChanging(this, Node, allow);
  return allow;
}
void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}
bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, Node, allow);
  return allow;
}
bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, allow);
  return allow;
}
void TCustomTreeView::Delete(TTreeNode* Node) {
  // Only raises the event for a node that is going; removing a node is the work of
  // TTreeNodes::Delete.
  if (OnDeletion) OnDeletion(this, Node);
}
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
  // A handler answers by setting the node's image index, which TVNGetDispInfo reads straight after
  // this call.
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}
void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}
bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  bool allow = true;
  if (OnEditing) OnEditing(this, Node, allow);
  return allow;
}
void TCustomTreeView::Edit(const TVITEMA& Item) {
  TTreeNode* node = FItems->NodeOf(Item.hItem);
  // A null text is the window's way of saying that the edit was cancelled, so the node keeps its
  // old text.
  if (!Item.pszText) {
    if (OnCancelEdit) OnCancelEdit(this, node);
    return;
  }
  // The copy lets OnEdited replace the text before it is stored: if the user types "abc" and the
  // handler makes it "ABC", the node gets "ABC".
  std::string s = Item.pszText;
  if (OnEdited) OnEdited(this, node, s);
  if (node) node->SetText(s);
}

void TCustomTreeView::WndProc(TMessage& M) {
  // Mouse messages are offered to the native control first, and a message it takes gets no further
  // handling here.
  if (RouteMouseToNativeControl(M)) return;
  switch (M.Msg) {
    case CM_COLORCHANGED: PushColours(); break;  // and on to the default handling
    case CM_FONTCHANGED: PushColours(); break;
    // A notification that CNNotify handles stops here, keeping the M.Result it set; the others go
    // on to the default handling.
    case CN_NOTIFY: if (CNNotify(M)) return; break;
  }
  TWinControl::WndProc(M);
}

namespace {
NMTVDISPINFOA* DispInfoOf(TMessage& M) { return reinterpret_cast<NMTVDISPINFOA*>(M.LParam); }
}  // namespace

// The window's own notifications; false for those the control leaves to the default handling.
bool TCustomTreeView::CNNotify(TMessage& M) {
  switch (reinterpret_cast<NMHDR*>(M.LParam)->code) {
    case TVN_SELCHANGINGA: case TVN_SELCHANGEDA: case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDEDA: TVNSelectOrExpand(M); return true;
    case TVN_DELETEITEMA: TVNDeleteItem(M); return true;
    case TVN_GETDISPINFOA: TVNGetDispInfo(M); return true;
    case TVN_BEGINLABELEDITA: TVNBeginLabelEdit(M); return true;
    case TVN_ENDLABELEDITA: TVNEndLabelEdit(M); return true;
    case NM_RCLICK: NMRClick(M); return true;
    case NM_CUSTOMDRAW: NMCustomDraw(M); return true;
  }
  return false;
}

// A selection about to change or changed, a node about to expand or collapse or done.
void TCustomTreeView::TVNSelectOrExpand(TMessage& M) {
  auto* nm = reinterpret_cast<NMTREEVIEWA*>(M.LParam);
  const UINT code = nm->hdr.code;
  TTreeNode* node = FItems->NodeOf(nm->itemNew.hItem);
  // During destruction no event is raised and M.Result stays as it came in.
  if (FDestroying) return;
  // For the two "about to" notifications a result of 1 forbids the action, so the handlers'
  // permission is inverted. The "done" notifications carry no answer.
  if (code == TVN_SELCHANGINGA) M.Result = CanChange(node) ? 0 : 1;
  else if (code == TVN_SELCHANGEDA) Change(node);
  else if (code == TVN_ITEMEXPANDINGA)
    M.Result = (nm->action == TVE_EXPAND ? CanExpand(node) : CanCollapse(node)) ? 0 : 1;
  else if (nm->action == TVE_EXPAND && OnExpanded) OnExpanded(this, node);
  else if (nm->action == TVE_COLLAPSE && OnCollapsed) OnCollapsed(this, node);
}

void TCustomTreeView::TVNDeleteItem(TMessage& M) {
  // A deletion names its item in itemOld, unlike the selection and expansion notifications, which
  // use itemNew.
  TTreeNode* node = FItems->NodeOf(reinterpret_cast<NMTREEVIEWA*>(M.LParam)->itemOld.hItem);
  if (node && !FDestroying) Delete(node);
}

void TCustomTreeView::TVNGetDispInfo(TMessage& M) {
  auto* di = DispInfoOf(M);
  TTreeNode* node = FItems->NodeOf(di->item.hItem);
  // The window may ask about an item that has no entry in FNodes yet, since InsertAt adds the node
  // after the native insertion.
  if (!node || FDestroying) return;
  if (di->item.mask & TVIF_IMAGE) {
    // The event runs before the field is read, so an index chosen by the handler is used for this
    // very paint.
    GetImageIndex(node);
    di->item.iImage = node->FImageIndex;
  }
  if (di->item.mask & TVIF_SELECTEDIMAGE) {
    GetSelectedIndex(node);
    di->item.iSelectedImage = node->FSelectedIndex;
  }
}

void TCustomTreeView::TVNBeginLabelEdit(TMessage& M) {
  // A result of 1 stops the edit box from opening.
  M.Result = CanEdit(FItems->NodeOf(DispInfoOf(M)->item.hItem)) ? 0 : 1;
}

void TCustomTreeView::TVNEndLabelEdit(TMessage& M) {
  // the node takes the text itself (Edit): the window keeps nothing on its own
  M.Result = 0;
  if (!FDestroying) Edit(DispInfoOf(M)->item);
}

void TCustomTreeView::NMRClick(TMessage& M) {
  if (RightClickSelect) {
    POINT p;
    GetCursorPos(&p);
    ::ScreenToClient(FHandle, &p);
    // A right click does not move the native selection by itself, so the node under the cursor is
    // selected here. The cursor position is in screen coordinates and is converted for GetNodeAt.
    if (TTreeNode* node = GetNodeAt(p.x, p.y)) node->SetSelected(true);
  }
  M.Result = 0;  // the context menu follows
}

void TCustomTreeView::NMCustomDraw(TMessage& M) {
  auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(M.LParam);
  M.Result = CDRF_DODEFAULT;
  DWORD stage = cd->nmcd.dwDrawStage;
  bool def = true;
  TRect r(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
  // The canvas draws on the notification's device context and starts from the control's font, so
  // handlers see the right defaults.
  FCanvas->SetHandle(cd->nmcd.hdc);
  FCanvas->Font()->Assign(Font());
  if (stage == CDDS_PREPAINT || stage == CDDS_POSTPAINT) {
    if (OnAdvancedCustomDraw)
      OnAdvancedCustomDraw(this, r, stage == CDDS_PREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint,
                           def);
    // The pre-paint answer decides what follows: def = false suppresses the native drawing, and
    // item notifications are requested only if there is an item handler. The post-paint stage
    // leaves the default result.
    if (stage == CDDS_PREPAINT)
      M.Result = (def ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT) | (OnAdvancedCustomDrawItem ? CDRF_NOTIFYITEMDRAW : 0);
  } else if ((stage == CDDS_ITEMPREPAINT || stage == CDDS_ITEMPOSTPAINT) && OnAdvancedCustomDrawItem) {
    TTreeNode* node = FItems->NodeOf(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec));
    TCustomDrawState st;
    // Translates the native selected and focus bits into the state set the handler receives; both
    // can be present at once.
    if (cd->nmcd.uItemState & CDIS_SELECTED) st.Include(TCustomDrawStateItem::cdsSelected);
    if (cd->nmcd.uItemState & CDIS_FOCUS) st.Include(TCustomDrawStateItem::cdsFocused);
    bool images = true;
    if (node)
      OnAdvancedCustomDrawItem(this, node, st,
                               stage == CDDS_ITEMPREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint,
                               images, def);
    // the post-paint stage is always asked for: a handler may paint over the item
    if (stage == CDDS_ITEMPREPAINT) M.Result = (def ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT) | CDRF_NOTIFYPOSTPAINT;
  }
  // The device context is valid only for this notification, so the canvas must let go of it before
  // returning.
  FCanvas->SetHandle(nullptr);
}

// TCustomListView/TListView with TListItems/TListItem and the TListColumns of its report view.
#include "classlib/listview.h"

#include <algorithm>
#include <cstring>

#include "classlib/comctrls.h"
#include "classlib/imagelistslot.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TListItem / TListItems ----


TCustomListView* TListItem::ListView() const { return FOwner->FOwner; }
// Found by scanning the owner's vector, since inserts and deletes shift positions and no index is
// stored. ShowChange pays for this scan on each property change while a window exists. Gives -1
// when the vector does not hold this item.
int TListItem::Index() const {
  auto& v = FOwner->FItems;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return int(i);
  return -1;
}
void TListItem::SetCaption(const std::string& V) {
  FCaption = V;
  ShowChange();
}
void TListItem::SetImageIndex(int V) {
  FImageIndex = V;
  ShowChange();
}
void TListItem::SetStateIndex(int V) {
  FStateIndex = V;
  ShowChange();
}
void TListItem::SetChecked(bool V) {
  FChecked = V;
  ShowChange();
}
bool TListItem::Selected() const { return HasState(LVIS_SELECTED); }
void TListItem::SetSelected(bool V) { SetState(LVIS_SELECTED, V); }
bool TListItem::Focused() const { return HasState(LVIS_FOCUSED); }
void TListItem::SetFocused(bool V) { SetState(LVIS_FOCUSED, V); }
// Without a window there is nothing to do: the fields already hold the new value, and PushAll
// reads them when CreateWnd runs.
void TListItem::ShowChange() const {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) lv->PushItem(Index());
}
// Selection and focus are asked of the native window and not kept in fields, so both read as false
// while there is no handle.
bool TListItem::HasState(uint32_t State) const {
  TCustomListView* lv = ListView();
  return lv->HandleAllocated() && SendMessageA(lv->Handle(), LVM_GETITEMSTATE, WPARAM(Index()), LPARAM(State));
}
void TListItem::SetState(uint32_t State, bool On) {
  LVITEMA it;
  it.state = On ? State : 0;
  // The mask confines the change to the given bit: clearing LVIS_SELECTED sends state 0 under that
  // mask and leaves LVIS_FOCUSED as it was.
  it.stateMask = State;
  SendMessageA(ListView()->Handle(), LVM_SETITEMSTATE, WPARAM(Index()), LPARAM(&it));
}
TRect TListItem::DisplayRect() const {
  // LVM_GETITEMRECT reads from r.left which part of the item is wanted before it fills the
  // rectangle. The 0 there is LVIR_BOUNDS, the whole item, so the initializer is part of the
  // request.
  RECT r{0, 0, 0, 0};
  SendMessageA(ListView()->Handle(), LVM_GETITEMRECT, WPARAM(Index()), LPARAM(&r));
  return TRect(r.left, r.top, r.right, r.bottom);
}
bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  if (lv->FReadOnly) return false;
  // The message answers with the edit control's handle, so the result is also false when
  // LVNBeginLabelEdit refuses the edit.
  return SendMessageA(lv->Handle(), LVM_EDITLABELA, WPARAM(Index()), 0) != 0;
}

TListItems::~TListItems() = default;
// An index out of range, negative ones included, makes at() throw std::out_of_range. In owner-data
// mode each call asks OwnerDataFetch to fill the item again, so code that must not trigger a fetch
// reads FItems directly, as LVNGetDispInfo does.
TListItem* TListItems::Item(int I) const {
  TListItem* item = FItems.at(size_t(I)).get();
  if (FOwner->FOwnerData) FOwner->OwnerDataFetch(item, {TItemRequestKind::irText, TItemRequestKind::irImage});
  return item;
}
void TListItems::SetCount(int N) {
  // Items are dropped or added at the end only, so pointers to the items that remain stay valid. A
  // negative count is taken as zero.
  N = std::max(0, N);
  while (int(FItems.size()) > N) FItems.pop_back();
  while (int(FItems.size()) < N) FItems.push_back(std::make_unique<TListItem>(this));
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), LVM_SETITEMCOUNT, WPARAM(N), 0);
}
TListItem* TListItems::Add() { return Insert(Count()); }
TListItem* TListItems::Insert(int Index) {
  Index = std::clamp(Index, 0, Count());
  // The item enters the vector before the window hears of it, so a notification sent during the
  // insertion finds an entry at that index.
  FItems.insert(FItems.begin() + Index, std::make_unique<TListItem>(this));
  TListItem* item = FItems[size_t(Index)].get();
  // The raw pointer is captured by a handler that the item's own sub-item list holds. A changed
  // sub-item thereby pushes the whole row again through ShowChange.
  item->FSubItems->OnChange = [item](TObject*) { item->ShowChange(); };
  if (FOwner->HandleAllocated()) {
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = Index;
    // The native row starts with empty text; the caption follows through PushItem once a setter is
    // called.
    it.pszText = const_cast<char*>("");
    it.lParam = LPARAM(item);
    SendMessageA(FOwner->Handle(), LVM_INSERTITEMA, 0, LPARAM(&it));
  }
  return item;
}
void TListItems::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // The reverse order of Insert: the native row goes first, while the object its lParam points to
  // is still alive.
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), LVM_DELETEITEM, WPARAM(Index), 0);
  FItems.erase(FItems.begin() + Index);
}
void TListItems::Clear() {
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), LVM_DELETEALLITEMS, 0, 0);
  FItems.clear();
}
// PushItem looks at the same FUpdate and leaves the columns unmeasured while it is not zero.
void TListItems::BeginUpdate() { BeginRedrawLock(FOwner, FUpdate); }
void TListItems::EndUpdate() { EndRedrawLock(FOwner, FUpdate); }

// ---- TListColumn / TListColumns ----

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {
  // By now the object is a complete TListColumn, so the cast test in TListColumns::Update passes.
  // During the base constructor it was still a plain TCollectionItem and Update returned early.
  if (Collection) Changed(false);
}
void TListColumn::SetCaption(const std::string& V) {
  FCaption = V;
  Changed(false);
}
void TListColumn::SetWidth(int V) {
  FWidth = std::max(0, V);
  Changed(false);
}
void TListColumn::SetAlignment(TAlignment V) {
  FAlignment = V;
  Changed(false);
}
void TListColumn::SetAutoSize(bool V) {
  FAutoSize = V;
  Changed(false);
}
void TListColumn::Assign(TPersistent* Source) {
  // The fields are copied directly and reported once; going through the setters would report four
  // changes. Sources of other types are left to the base class.
  if (auto* c = dynamic_cast<TListColumn*>(Source)) {
    FCaption = c->FCaption;
    FWidth = c->FWidth;
    FAlignment = c->FAlignment;
    FAutoSize = c->FAutoSize;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

TListColumns::TListColumns(TCustomListView* Owner)
    : TOwnedCollection(Owner, TCollection::ItemsOf<TListColumn>()), FListView(Owner) {
  PropName = "Columns";
}

void TListColumns::Update(TCollectionItem* Item) {
  // Columns set up before the window exists stay in the collection until CreateWnd calls
  // PushColumns.
  if (!FListView->HandleAllocated()) return;
  // a column still being made is announced by its base class; it reports itself once made
  for (int i = 0; i < Count(); ++i)
    if (!dynamic_cast<TListColumn*>(TCollection::Items(i))) return;
  // A null Item makes the cast give null as well, which leads to the full rebuild below.
  auto* c = dynamic_cast<TListColumn*>(Item);
  // a changed column is pushed alone; added, removed or moved ones rebuild the native columns
  int count = 0;
  // Counts the native columns by asking for 0, 1, 2 and so on until the window refuses.
  for (;;) {
    LVCOLUMNA probe;
    probe.mask = LVCF_WIDTH;
    if (!SendMessageA(FListView->FHandle, LVM_GETCOLUMNA, WPARAM(count), LPARAM(&probe))) break;
    ++count;
  }
  // Equal counts mean the window already knows this column. When a third column has just been
  // made, the window still has 2 against a Count() of 3, so all of them are rebuilt.
  if (c && count == Count()) {
    FListView->PushColumn(c->Index());
    FListView->AutoSizeColumns();
  } else {
    FListView->PushColumns();
  }
}

// ---- TCustomListView ----

TCustomListView::TCustomListView(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 250, 150);
  FTabStop = true;
  SetColor(clWindow);
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  FControlStyle.Exclude(csCaptureMouse);
  FItems = std::make_unique<TListItems>(this);
  FColumns = std::make_unique<TListColumns>(this);
  FCanvas = std::make_unique<TCanvas>();
}
TCustomListView::~TCustomListView() {
  LeaveParent(this);
  // Each setter swaps the list out through ExchangeImageList, so the control lets go of its image
  // lists before its members are destroyed.
  SetLargeImages(nullptr);
  SetSmallImages(nullptr);
  SetStateImages(nullptr);
  // The vector is emptied directly because TListItems::Clear could still send a message to the
  // window.
  FItems->FItems.clear();
}

// False means nobody supplied data; LVNGetDispInfo then leaves the window's request unanswered.
bool TCustomListView::OwnerDataFetch(TListItem* Item, TItemRequest) {
  if (!OnData) return false;
  OnData(this, Item);
  return true;
}

// With -1 the window is told that no item matches.
int TCustomListView::OwnerDataFind(TItemFind, const std::string&, int, bool) { return -1; }

void TCustomListView::SetOwnerData(bool V) {
  if (V == FOwnerData) return;
  // Items of one mode have no meaning in the other, so they are cleared first and the count has to
  // be set again afterwards. The window is recreated because LVS_OWNERDATA cannot be switched on a
  // living list view.
  FItems->Clear();
  FOwnerData = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListView::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysListView32");
  // Indexed by the numeric value of FViewStyle, so the entries must stay in the order of the
  // TViewStyle enumerators.
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  P.Style |= views[int(FViewStyle)];
  // The first five of these styles switch a feature off, or keep the selection visible, or allow
  // editing, so each is added when its property is false.
  if (!FShowColumnHeaders) P.Style |= LVS_NOCOLUMNHEADER;
  if (!FColumnClick) P.Style |= LVS_NOSORTHEADER;
  if (!FMultiSelect) P.Style |= LVS_SINGLESEL;
  if (!FHideSelection) P.Style |= LVS_SHOWSELALWAYS;
  if (!FReadOnly) P.Style |= LVS_EDITLABELS;
  if (FOwnerData) P.Style |= LVS_OWNERDATA;
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window knows none of the settings, so they are all applied again here. PushColumns comes
  // while the window has no rows: with items present its count test fails, and PushAll hands the
  // texts over just once. The saved states are dropped only after PushAll has used them.
  HeaderStyleChanged();
  ImagesChanged();
  ExtendedStyleChanged();
  PushColumns();
  PushAll();
  FSavedStates.clear();
}

void TCustomListView::DestroyWnd() {
  // Selection and focus live only in the window, so they are read out before the base class
  // destroys it. Entry i belongs to item i, and PushAll gives it back by the same index.
  FSavedStates.clear();
  if (HandleAllocated())
    for (int i = 0; i < FItems->Count(); ++i)
      FSavedStates.push_back(UINT(SendMessageA(FHandle, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED | LVIS_FOCUSED)));
  TWinControl::DestroyWnd();
}

void TCustomListView::PushColumns() {
  if (!HandleAllocated()) return;
  // While this counter is raised, WMNotifyFromHeader ignores width changes, so the deletions and
  // insertions below do not write back into FWidth.
  ++FPushingColumns;
  // from the last one down, so the native sub-items go with their columns; the items' texts are
  // handed over again below
  for (;;) {
    int count = 0;
    LVCOLUMNA probe;
    probe.mask = LVCF_WIDTH;
    while (SendMessageA(FHandle, LVM_GETCOLUMNA, WPARAM(count), LPARAM(&probe))) ++count;
    // With three columns this deletes 2, 1 and 0, counting afresh each time. A refused deletion
    // also ends the loop, which would otherwise never finish.
    if (!count || !SendMessageA(FHandle, LVM_DELETECOLUMN, WPARAM(count - 1), 0)) break;
  }
  for (int c = 0; c < FColumns->Count(); ++c) {
    TListColumn* col = FColumns->Items(c);
    LVCOLUMNA nc;
    nc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    nc.pszText = col->FCaption.data();
    nc.cx = col->FWidth;
    nc.fmt = col->FAlignment == TAlignment::taRightJustify ? LVCFMT_RIGHT
             : col->FAlignment == TAlignment::taCenter     ? LVCFMT_CENTER
                                                           : LVCFMT_LEFT;
    SendMessageA(FHandle, LVM_INSERTCOLUMNA, WPARAM(c), LPARAM(&nc));
  }
  // the list view's one column of names takes the first column's width
  if (FViewStyle == TViewStyle::vsList && FColumns->Count() > 0)
    SendMessageA(FHandle, LVM_SETCOLUMNWIDTH, 0, FColumns->Items(0)->FWidth);
  --FPushingColumns;
  // Rows are refilled only when the window holds as many as the collection; during CreateWnd it
  // has none yet and PushAll does the work. FPushingAll keeps each PushItem from measuring the
  // columns and holds back OnChange, so one AutoSizeColumns at the end is enough.
  if (int(SendMessageA(FHandle, LVM_GETITEMCOUNT, 0, 0)) == FItems->Count()) {
    ++FPushingAll;
    for (int i = 0; i < FItems->Count(); ++i) PushItem(i);
    --FPushingAll;
  }
  AutoSizeColumns();
}

void TCustomListView::PushColumn(int Index) {
  TListColumn* col = FColumns->Items(Index);
  LVCOLUMNA nc;
  nc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  nc.pszText = col->FCaption.data();
  nc.cx = col->FWidth;
  nc.fmt = col->FAlignment == TAlignment::taRightJustify ? LVCFMT_RIGHT
           : col->FAlignment == TAlignment::taCenter     ? LVCFMT_CENTER
                                                         : LVCFMT_LEFT;
  // Raised for the same reason as in PushColumns: the header's echo of this width must not be
  // taken for a user's drag.
  ++FPushingColumns;
  SendMessageA(FHandle, LVM_SETCOLUMNA, WPARAM(Index), LPARAM(&nc));
  if (FViewStyle == TViewStyle::vsList && Index == 0) SendMessageA(FHandle, LVM_SETCOLUMNWIDTH, 0, col->FWidth);
  --FPushingColumns;
}

void TCustomListView::AutoSizeColumns() {
  // Only the report view has columns to fit. While FPushingAll is raised the rows are incomplete,
  // and the code that raised it measures once when it is done.
  if (!HandleAllocated() || FViewStyle != TViewStyle::vsReport || FPushingAll) return;
  bool any = false;
  for (int c = 0; c < FColumns->Count(); ++c) any = any || FColumns->Items(c)->FAutoSize;
  // Leaves before any text is measured, since the loops below visit every item for each auto-sized
  // column. In owner-data mode every visit is also a fetch.
  if (!any) return;
  HDC dc = GetDC(FHandle);
  // Text is measured in the window's own font; the previous font is put back before the DC is
  // released.
  HGDIOBJ old = SelectObject(dc, ToObj(reinterpret_cast<HFONT>(SendMessageA(FHandle, WM_GETFONT, 0, 0))));
  auto width = [&](const std::string& s) {
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &sz);
    return int(sz.cx);
  };
  for (int c = 0; c < FColumns->Count(); ++c) {
    TListColumn* col = FColumns->Items(c);
    if (!col->FAutoSize) continue;
    // The width is the largest of the caption plus 16 and each cell plus 12, with the first column
    // also leaving room for a small image plus 4. A caption of 40 pixels gives 56; an item text of
    // 50 beside 16-pixel images gives 50 + 12 + 20 = 82, so the column becomes 82.
    int w = width(col->FCaption) + 16;
    for (int i = 0; i < FItems->Count(); ++i) {
      TListItem* it = FItems->Item(i);
      if (c == 0) w = std::max(w, width(it->FCaption) + 12 + (FSmallImages ? FSmallImages->Width() + 4 : 0));
      else if (c - 1 < it->FSubItems->Count()) w = std::max(w, width(it->FSubItems->Strings(c - 1)) + 12);
    }
    if (w == col->FWidth) continue;
    // FWidth is stored directly, because SetWidth would call Changed and lead back into Update and
    // this method.
    col->FWidth = w;
    ++FPushingColumns;
    SendMessageA(FHandle, LVM_SETCOLUMNWIDTH, WPARAM(c), w);
    --FPushingColumns;
  }
  SelectObject(dc, old);
  ReleaseDC(FHandle, dc);
}

void TCustomListView::PushAll() {
  if (FOwnerData) {
    // The window gets only the number of rows here and asks for their contents through
    // LVN_GETDISPINFO. States come after the count, since a row must exist before it can be
    // selected.
    SendMessageA(FHandle, LVM_SETITEMCOUNT, WPARAM(FItems->Count()), 0);
    for (size_t i = 0; i < FSavedStates.size() && int(i) < FItems->Count(); ++i) {
      LVITEMA it;
      it.state = FSavedStates[i];
      it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(FHandle, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&it));
    }
    return;
  }
  // Marks the whole refill, so that LVNItemChanged raises no events for it and the columns are
  // measured once at the end.
  ++FPushingAll;
  for (int i = 0; i < FItems->Count(); ++i) {
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    it.iItem = i;
    it.pszText = const_cast<char*>("");
    it.lParam = LPARAM(FItems->Item(i));
    // Items beyond the saved entries start neither selected nor focused. PushItem then adds
    // caption, images and sub-items to the row just inserted.
    it.state = i < int(FSavedStates.size()) ? FSavedStates[size_t(i)] : 0;
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(FHandle, LVM_INSERTITEMA, 0, LPARAM(&it));
    PushItem(i);
  }
  --FPushingAll;
  AutoSizeColumns();
}

void TCustomListView::PushItem(int Index) {
  // the owner's items are asked for by the window, never handed to it
  if (FOwnerData) return;
  TListItem* item = FItems->Item(Index);
  LVITEMA it;
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
  it.iItem = Index;
  it.iImage = item->FImageIndex;
  it.state = StateImageOf(item);
  // Only the state image bits are written, so pushing a changed caption leaves selection and focus
  // alone.
  it.stateMask = LVIS_STATEIMAGEMASK;
  it.pszText = const_cast<char*>(item->FCaption.c_str());
  SendMessageA(FHandle, LVM_SETITEMA, 0, LPARAM(&it));
  for (int k = 0; k < item->FSubItems->Count(); ++k) {
    // A local copy gives the message a writable buffer that lives until SendMessageA returns.
    std::string t = item->FSubItems->Strings(k);
    LVITEMA sub;
    // Native sub-item 0 is the caption, so Strings(0) goes to sub-item 1 and lands in the second
    // column.
    sub.iSubItem = k + 1;
    sub.pszText = t.data();
    SendMessageA(FHandle, LVM_SETITEMTEXTA, WPARAM(Index), LPARAM(&sub));
  }
  // Measuring runs over all items, so a batch that has raised FUpdate is spared a full pass for
  // each row.
  if (FItems->FUpdate == 0) AutoSizeColumns();
}

TListColumn* TCustomListView::AddColumn(const std::string& Caption, int Width) {
  FColumns->BeginUpdate();
  TListColumn* c = FColumns->Add();
  // The fields are set directly inside the update bracket, not through the setters, so the clamp
  // from SetWidth is repeated here.
  c->FCaption = Caption;
  c->FWidth = std::max(0, Width);
  FColumns->EndUpdate();
  return c;
}

void TCustomListView::SetShowColumnHeaders(bool V) {
  if (FShowColumnHeaders == V) return;
  FShowColumnHeaders = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListView::SetColumnClick(bool V) {
  if (FColumnClick == V) return;
  FColumnClick = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListView::SetFullDrag(bool V) {
  if (FFullDrag == V) return;
  FFullDrag = V;
  HeaderStyleChanged();
}
// Applies FFullDrag to the header, which the list view has only in report view. CreateWnd calls
// this again because a new window brings a new header with its own style.
void TCustomListView::HeaderStyleChanged() {
  if (!HandleAllocated() || FViewStyle != TViewStyle::vsReport) return;
  HWND header = reinterpret_cast<HWND>(SendMessageA(FHandle, LVM_GETHEADER, 0, 0));
  if (!header) return;
  DWORD st = DWORD(GetWindowLongA(header, GWL_STYLE));
  SetWindowLongA(header, GWL_STYLE, LONG(FFullDrag ? (st | HDS_FULLDRAG) : (st & ~HDS_FULLDRAG)));
}
void TCustomListView::SetViewStyle(TViewStyle V) {
  if (FViewStyle == V) return;
  FViewStyle = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListView::SetMultiSelect(bool V) {
  if (FMultiSelect == V) return;
  FMultiSelect = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListView::SetReadOnly(bool V) {
  if (FReadOnly == V) return;
  FReadOnly = V;
  if (!HandleAllocated()) return;
  // An index of -1 cancels an edit in progress, so no editor stays open on a list that has just
  // become read-only.
  if (V) SendMessageA(FHandle, LVM_EDITLABELA, WPARAM(-1), 0);
  DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
  // LVS_EDITLABELS is switched in place; unlike the view style or multiple selection, this needs
  // no new window.
  SetWindowLongA(FHandle, GWL_STYLE, LONG(V ? (st & ~LVS_EDITLABELS) : (st | LVS_EDITLABELS)));
}
void TCustomListView::SetHideSelection(bool V) {
  if (FHideSelection == V) return;
  FHideSelection = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListView::SetLargeImages(TCustomImageList* V) {
  if (FLargeImages == V) return;
  // the window draws with the old source until it is told of the new one
  auto Old = ExchangeImageList(this, FLargeImages, FLargeSource, V);
  ImagesChanged();
}
void TCustomListView::SetSmallImages(TCustomImageList* V) {
  if (FSmallImages == V) return;
  // the window draws with the old source until it is told of the new one
  auto Old = ExchangeImageList(this, FSmallImages, FSmallSource, V);
  ImagesChanged();
}
void TCustomListView::SetStateImages(TCustomImageList* V) {
  if (FStateImages == V) return;
  // Old looks unused but has to live until the function ends: the window keeps drawing with that
  // source until ImagesChanged has replaced it.
  auto Old = ExchangeImageList(this, FStateImages, FStateSource, V);
  ImagesChanged();
}
void TCustomListView::SetGridLines(bool V) {
  if (FGridLines == V) return;
  FGridLines = V;
  ExtendedStyleChanged();
}
void TCustomListView::SetCheckboxes(bool V) {
  if (FCheckboxes == V) return;
  FCheckboxes = V;
  ExtendedStyleChanged();
  if (HandleAllocated())
    for (int i = 0; i < FItems->Count(); ++i) PushItem(i);  // the boxes show the items' Checked
}
void TCustomListView::SetRowSelect(bool V) {
  if (FRowSelect == V) return;
  FRowSelect = V;
  ExtendedStyleChanged();
}
void TCustomListView::SetHotTrack(bool V) {
  if (FHotTrack == V) return;
  FHotTrack = V;
  ExtendedStyleChanged();
}
void TCustomListView::SetFlatScrollBars(bool V) {
  if (FFlatScrollBars == V) return;
  FFlatScrollBars = V;
  ExtendedStyleChanged();
}
// State images are numbered from 1 and sit in bits 12 to 15, with 0 for none. Check boxes take
// over the field: unchecked is image 1 (0x1000), checked is image 2 (0x2000), and FStateIndex is
// ignored.
UINT TCustomListView::StateImageOf(const TListItem* Item) const {
  if (FCheckboxes) return INDEXTOSTATEIMAGEMASK(Item->FChecked ? 2 : 1);
  // Index 0 becomes image 1 and index 14 becomes 15 (0xF000), the highest that four bits can hold.
  // A negative index, or 15 and above, shows no image.
  return Item->FStateIndex >= 0 && Item->FStateIndex < 15 ? INDEXTOSTATEIMAGEMASK(UINT(Item->FStateIndex) + 1) : 0;
}
void TCustomListView::ExtendedStyleChanged() {
  if (!HandleAllocated()) return;
  // The mask names the five styles managed here, so those that are off get cleared and other
  // extended styles stay untouched.
  const DWORD mask = LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_FLATSB;
  SendMessageA(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, mask,
               LPARAM((FGridLines ? LVS_EX_GRIDLINES : 0) | (FCheckboxes ? LVS_EX_CHECKBOXES : 0) |
                      (FRowSelect ? LVS_EX_FULLROWSELECT : 0) | (FHotTrack ? LVS_EX_TRACKSELECT : 0) |
                      (FFlatScrollBars ? LVS_EX_FLATSB : 0)));
}
// Called on each change of a list and again for a new window. A list that is not set goes over as
// null, which takes the old one out of the window.
void TCustomListView::ImagesChanged() {
  if (!HandleAllocated()) return;
  SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_STATE, LPARAM(static_cast<HIMAGELIST>(FStateSource.get())));
  SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(static_cast<HIMAGELIST>(FLargeSource.get())));
  SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(static_cast<HIMAGELIST>(FSmallSource.get())));
}
void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Three separate tests, since one component may serve as more than one of the lists and each
  // pointer to it has to be dropped.
  if (AComponent == FLargeImages) SetLargeImages(nullptr);
  if (AComponent == FSmallImages) SetSmallImages(nullptr);
  if (AComponent == FStateImages) SetStateImages(nullptr);
}

TListItem* TCustomListView::Selected() const {
  if (!HandleAllocated()) return nullptr;
  // Searching from -1 starts before the first row, so with several rows selected this gives the
  // topmost by index.
  int i = int(SendMessageA(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  return i >= 0 ? FItems->Item(i) : nullptr;
}
void TCustomListView::SetSelected(TListItem* Item) {
  LVITEMA it;
  it.state = 0;
  it.stateMask = LVIS_SELECTED;
  // Index -1 addresses all rows, so the old selection is cleared before the new item is selected.
  // Passing null just clears it.
  SendMessageA(Handle(), LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&it));
  if (Item) Item->SetSelected(true);
}
int TCustomListView::SelCount() const {
  return HandleAllocated() ? int(SendMessageA(FHandle, LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
}
TListItem* TCustomListView::ItemFocused() const {
  if (!HandleAllocated()) return nullptr;
  int i = int(SendMessageA(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
  return i >= 0 ? FItems->Item(i) : nullptr;
}
TListItem* TCustomListView::GetNextItem(TListItem* Start, bool SelectedOnly) {
  // The search starts after Start, and null starts before row 0, so feeding each result back in
  // walks the list. With rows 1 and 4 selected, SelectedOnly gives 1, then 4, then null.
  int from = Start ? Start->Index() : -1;
  int i = int(SendMessageA(Handle(), LVM_GETNEXTITEM, WPARAM(from), SelectedOnly ? LVNI_SELECTED : LVNI_ALL));
  return i >= 0 ? FItems->Item(i) : nullptr;
}
bool TCustomListView::IsEditing() const {
  return HandleAllocated() && SendMessageA(FHandle, LVM_GETEDITCONTROL, 0, 0) != 0;
}
void TCustomListView::Arrange(TListArrangement Code) {
  if (!HandleAllocated()) return;
  UINT how = Code == TListArrangement::arAlignLeft ? LVA_ALIGNLEFT
             : Code == TListArrangement::arAlignTop ? LVA_ALIGNTOP
                                                    : LVA_DEFAULT;
  SendMessageA(FHandle, LVM_ARRANGE, how, 0);
}

// The header is a child of the list window, so its messages arrive here as WM_NOTIFY, while the
// list's own notifications come as CN_NOTIFY. A handler that returns false lets the message go on
// to the base class.
void TCustomListView::WndProc(TMessage& M) {
  if (RouteMouseToNativeControl(M)) return;
  switch (M.Msg) {
    case WM_NOTIFY: if (WMNotifyFromHeader(M)) return; break;
    case CN_NOTIFY: if (CNNotify(M)) return; break;
  }
  TWinControl::WndProc(M);
}

// The header child's notifications: a width dragged there becomes the column's width. False for
// the notifications of other children.
bool TCustomListView::WMNotifyFromHeader(TMessage& M) {
  if (!HandleAllocated()) return false;
  auto* n = reinterpret_cast<NMHDR*>(M.LParam);
  // Header codes run downward from HDN_ITEMCHANGINGA, which is -300, so this accepts -300 to -399.
  // The parent test rejects headers that belong to other windows.
  bool fromHeader = n && int(n->code) <= int(HDN_ITEMCHANGINGA) && int(n->code) > int(HDN_ITEMCHANGINGA) - 100 &&
                    GetParent(n->hwndFrom) == FHandle;
  if (!fromHeader) return false;
  // The base class handles the message first. Returning true below then keeps WndProc from passing
  // it on a second time.
  TWinControl::WndProc(M);
  auto* nm = reinterpret_cast<NMHEADERA*>(M.LParam);
  // Only widths the control did not set itself are taken over. They go straight into FWidth
  // because SetWidth would push the same width back to the window.
  if (n->code == HDN_ITEMCHANGEDA && !FPushingColumns && nm->pitem && (nm->pitem->mask & HDI_WIDTH) &&
      nm->iItem >= 0 && nm->iItem < FColumns->Count())
    FColumns->Items(nm->iItem)->FWidth = std::max(0, nm->pitem->cxy);
  return true;
}

// The window's own notifications; false for those the control leaves to the default handling.
bool TCustomListView::CNNotify(TMessage& M) {
  switch (reinterpret_cast<NMHDR*>(M.LParam)->code) {
    case LVN_GETDISPINFOA: LVNGetDispInfo(M); return true;
    case LVN_ODFINDITEMA: LVNOwnerDataFind(M); return true;
    case LVN_ITEMCHANGED: LVNItemChanged(M); return true;
    case LVN_COLUMNCLICK: LVNColumnClick(M); return true;
    case LVN_BEGINLABELEDITA: LVNBeginLabelEdit(M); return true;
    case LVN_ENDLABELEDITA: LVNEndLabelEdit(M); return true;
    case NM_CUSTOMDRAW: NMCustomDraw(M); return true;
  }
  return false;
}

// An owner-data view asks for an item's text or image.
void TCustomListView::LVNGetDispInfo(TMessage& M) {
  auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
  // Stays 0 on every path. Without owner data the texts were already handed over by PushItem, so
  // there is nothing to answer.
  M.Result = 0;
  if (!FOwnerData || di->item.iItem < 0 || di->item.iItem >= FItems->Count()) return;
  // Read from the vector directly, because Item() would fetch once for text and image before the
  // narrower request below.
  TListItem* item = FItems->FItems[size_t(di->item.iItem)].get();
  TItemRequest want;
  if (di->item.mask & LVIF_TEXT) want.Include(TItemRequestKind::irText);
  if (di->item.mask & LVIF_IMAGE) want.Include(TItemRequestKind::irImage);
  if (!OwnerDataFetch(item, want)) return;
  const int sub = di->item.iSubItem;
  if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
    const std::string text = sub == 0 ? item->FCaption
                             : sub - 1 < item->FSubItems->Count() ? item->FSubItems->Strings(sub - 1)
                                                                  : std::string();
    // One place in the window's buffer is kept for the terminating zero: with cchTextMax 5,
    // "Report" is cut to 4 characters, "Repo". The test above ensures that cchTextMax - 1 is not
    // negative.
    const size_t n = std::min(text.size(), size_t(di->item.cchTextMax - 1));
    std::memcpy(di->item.pszText, text.data(), n);
    di->item.pszText[n] = 0;
  }
  if (di->item.mask & LVIF_IMAGE) di->item.iImage = item->FImageIndex;
}

void TCustomListView::LVNOwnerDataFind(TMessage& M) {
  auto* nm = reinterpret_cast<NMLVFINDITEMA*>(M.LParam);
  const UINT f = nm->lvfi.flags;
  // The flags can be combined and the first match wins, so LVFI_STRING together with LVFI_PARTIAL
  // counts as a partial search.
  const TItemFind kind = (f & LVFI_PARAM)     ? TItemFind::ifData
                         : (f & LVFI_PARTIAL) ? TItemFind::ifPartialString
                         : (f & LVFI_STRING)  ? TItemFind::ifExactString
                                              : TItemFind::ifNearest;
  // The result is the index of the row found or -1 for none, and a missing search string is passed
  // as an empty one.
  M.Result = FOwnerData ? OwnerDataFind(kind, nm->lvfi.psz ? nm->lvfi.psz : "", nm->iStart, (f & LVFI_WRAP) != 0) : -1;
}

void TCustomListView::LVNItemChanged(TMessage& M) {
  auto* nm = reinterpret_cast<NMLISTVIEW*>(M.LParam);
  // The window can report -1 for a change that covers all rows; no single item belongs to that, so
  // it is skipped.
  if (nm->iItem < 0 || nm->iItem >= FItems->Count()) return;
  TListItem* item = FItems->Item(nm->iItem);
  // a click on the check box changes what the item says
  if (FCheckboxes && ((nm->uOldState ^ nm->uNewState) & LVIS_STATEIMAGEMASK))
    item->FChecked = STATEIMAGEMASKTOINDEX(nm->uNewState) == 2;
  if (FPushingAll) return;  // a new window taking the items' states is no change
  if (OnChange) OnChange(this, item, TItemChange::ctState);
  // Compares old and new state so the event fires only when selection itself changed: from 0 to
  // LVIS_SELECTED it reports true, the way back reports false, and a mere move of the focus
  // reports nothing.
  if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && OnSelectItem)
    OnSelectItem(this, item, (nm->uNewState & LVIS_SELECTED) != 0);
}

void TCustomListView::LVNColumnClick(TMessage& M) {
  int c = reinterpret_cast<NMLISTVIEW*>(M.LParam)->iSubItem;
  if (c >= 0 && c < FColumns->Count() && OnColumnClick) OnColumnClick(this, FColumns->Items(c));
}

void TCustomListView::LVNBeginLabelEdit(TMessage& M) {
  auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
  bool allow = !FReadOnly && di->item.iItem >= 0 && di->item.iItem < FItems->Count();
  if (allow && OnEditing) OnEditing(this, FItems->Item(di->item.iItem), allow);
  // The window's answer is inverted: TRUE forbids the edit. A read-only list or an invalid row
  // refuses without asking OnEditing.
  M.Result = allow ? FALSE : TRUE;
}

void TCustomListView::LVNEndLabelEdit(TMessage& M) {
  auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
  M.Result = FALSE;  // the caption is set here, from what OnEdited leaves
  // A null text means that the edit was cancelled, so the caption stays and OnEdited is not
  // called.
  if (!di->item.pszText || di->item.iItem < 0 || di->item.iItem >= FItems->Count()) return;
  TListItem* item = FItems->Item(di->item.iItem);
  // Copied so that the handler can change the text without touching the window's buffer.
  std::string s = di->item.pszText;
  if (OnEdited) OnEdited(this, item, s);
  // the handler may have deleted the item
  if (di->item.iItem < FItems->Count() && FItems->Item(di->item.iItem) == item) item->SetCaption(s);
}

void TCustomListView::NMCustomDraw(TMessage& M) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(M.LParam);
  M.Result = CDRF_DODEFAULT;
  bool def = true;
  DWORD stage = cd->nmcd.dwDrawStage;
  TRect r(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
  // The canvas borrows the window's DC for this one notification and is detached again at the end,
  // because the DC is not valid afterwards.
  FCanvas->SetHandle(cd->nmcd.hdc);
  if (stage == CDDS_PREPAINT || stage == CDDS_POSTPAINT) {
    if (OnAdvancedCustomDraw)
      OnAdvancedCustomDraw(this, r, stage == CDDS_PREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint, def);
    // Drawing of single rows is announced only if asked for here, so CDRF_NOTIFYITEMDRAW is added
    // just when an item handler is set. If the handler clears def, CDRF_SKIPDEFAULT stops the
    // window from painting itself.
    if (stage == CDDS_PREPAINT) M.Result = (def ? 0 : CDRF_SKIPDEFAULT) | (OnAdvancedCustomDrawItem ? CDRF_NOTIFYITEMDRAW : 0);
  } else if ((stage == CDDS_ITEMPREPAINT || stage == CDDS_ITEMPOSTPAINT) && OnAdvancedCustomDrawItem) {
    // For a list view, dwItemSpec carries the row index; it is checked against Count() before the
    // item is looked up.
    int i = int(cd->nmcd.dwItemSpec);
    TCustomDrawState st;
    if (cd->nmcd.uItemState & CDIS_SELECTED) st.Include(TCustomDrawStateItem::cdsSelected);
    if (cd->nmcd.uItemState & CDIS_FOCUS) st.Include(TCustomDrawStateItem::cdsFocused);
    if (i >= 0 && i < FItems->Count())
      OnAdvancedCustomDrawItem(this, FItems->Item(i), st,
                               stage == CDDS_ITEMPREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint, def);
    // If def is cleared, the handler has drawn this row itself and the window skips its own
    // painting of it.
    if (stage == CDDS_ITEMPREPAINT) M.Result = def ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
  }
  FCanvas->SetHandle(nullptr);
}

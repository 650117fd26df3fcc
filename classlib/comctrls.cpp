// Common controls over the native classes.
#include "classlib/comctrls.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/comboex.h"
#include "classlib/dialogs.h"
#include "classlib/datetimepicker.h"
#include "classlib/grids.h"
#include "classlib/imglist.h"
#include "classlib/toolbar.h"
#include "platform/controls/controls.h"

namespace {

// Item lists of the list and tree views stop the control's painting while they are updated and
// repaint it once when the outermost update ends.
void BeginRedrawLock(TWinControl* Owner, int& Depth) {
  if (Depth++ == 0 && Owner->HandleAllocated()) SendMessageA(Owner->Handle(), WM_SETREDRAW, FALSE, 0);
}
void EndRedrawLock(TWinControl* Owner, int& Depth) {
  if (Depth > 0 && --Depth == 0 && Owner->HandleAllocated()) {
    SendMessageA(Owner->Handle(), WM_SETREDRAW, TRUE, 0);
    Owner->Invalidate();
  }
}

}  // namespace

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_progress32");
  if (FSmooth) P.Style |= PBS_SMOOTH;
  if (FOrientation == TProgressBarOrientation::pbVertical) P.Style |= PBS_VERTICAL;
  if (FStyle == TProgressBarStyle::pbstMarquee) P.Style |= PBS_MARQUEE;
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessageA(FHandle, PBM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  SendMessageA(FHandle, PBM_SETSTEP, WPARAM(FStep), 0);
  SendMessageA(FHandle, PBM_SETPOS, WPARAM(FPosition), 0);
  if (FStyle == TProgressBarStyle::pbstMarquee) SendMessageA(FHandle, PBM_SETMARQUEE, TRUE, LPARAM(FMarqueeInterval));
}

void TProgressBar::SetStyle(TProgressBarStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (HandleAllocated()) RecreateWnd();
}

void TProgressBar::SetMarqueeInterval(int V) {
  FMarqueeInterval = V;
  if (HandleAllocated() && FStyle == TProgressBarStyle::pbstMarquee)
    SendMessageA(FHandle, PBM_SETMARQUEE, TRUE, LPARAM(FMarqueeInterval));
}

int TProgressBar::Position() {
  if (HandleAllocated()) FPosition = int(SendMessageA(FHandle, PBM_GETPOS, 0, 0));
  return FPosition;
}

void TProgressBar::SetRange(int AMin, int AMax) {
  if (AMax < AMin) std::swap(AMin, AMax);
  FMin = AMin;
  FMax = AMax;
  FPosition = std::clamp(FPosition, FMin, FMax);
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
}

void TProgressBar::SetPosition(int V) {
  FPosition = std::clamp(V, FMin, FMax);
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETPOS, WPARAM(FPosition), 0);
}

void TProgressBar::SetSmooth(bool V) {
  if (FSmooth == V) return;
  FSmooth = V;
  if (HandleAllocated()) RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  if (HandleAllocated()) RecreateWnd();
}

void TProgressBar::SetStep(int V) {
  FStep = V;
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETSTEP, WPARAM(V), 0);
}

void TProgressBar::StepIt() {
  if (HandleAllocated()) {
    SendMessageA(FHandle, PBM_STEPIT, 0, 0);
    Position();
  } else {
    int p = FPosition + FStep;
    if (p > FMax) p = FMin + (p - FMax);
    FPosition = std::clamp(p, FMin, FMax);
  }
}

// ---- TCustomUpDown ----

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 17, 25);
  FControlStyle = TControlStyle{csDoubleClicks, csFixedWidth};
}

void TCustomUpDown::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_updown32");
  if (ArrowKeys) P.Style |= UDS_ARROWKEYS;
  if (FWrap) P.Style |= UDS_WRAP;
  if (FOrientation == TUDOrientation::udHorizontal) P.Style |= UDS_HORZ;
}

void TCustomUpDown::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessageA(FHandle, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  SendMessageA(FHandle, UDM_SETPOS32, 0, LPARAM(FPosition));
}

void TCustomUpDown::SetMin(int V) {
  FMin = V;
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
}
void TCustomUpDown::SetMax(int V) {
  FMax = V;
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
}
int TCustomUpDown::Position() {
  if (HandleAllocated()) FPosition = int(SendMessageA(FHandle, UDM_GETPOS32, 0, 0));
  return FPosition;
}
void TCustomUpDown::SetPosition(int V) {
  FPosition = std::clamp(V, std::min(FMin, FMax), std::max(FMin, FMax));
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETPOS32, 0, LPARAM(FPosition));
}
void TCustomUpDown::SetOrientation(TUDOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  SetBounds(Left(), Top(), Height(), Width());
  if (HandleAllocated()) RecreateWnd();
}
void TCustomUpDown::SetWrap(bool V) {
  if (FWrap == V) return;
  FWrap = V;
  if (HandleAllocated()) RecreateWnd();
}

bool TCustomUpDown::CanChange(int NewValue, TUpDownDirection Direction) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (OnChangingEx) OnChangingEx(this, allow, NewValue, Direction);
  return allow;
}

void TCustomUpDown::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MBUTTONDBLCLK && M.Msg != WM_MOUSEWHEEL && HandleAllocated()) {
    DefaultHandler(M);
    LRESULT r = M.Result;
    TWinControl::WndProc(M);
    M.Result = r;
    return;
  }
  if (M.Msg == CN_NOTIFY) {
    auto* nm = reinterpret_cast<NMUPDOWN*>(M.LParam);
    if (nm->hdr.code == UDN_DELTAPOS) {
      nm->iDelta *= FIncrement;
      TUpDownDirection dir = nm->iDelta > 0 ? TUpDownDirection::updUp
                             : nm->iDelta < 0 ? TUpDownDirection::updDown
                                              : TUpDownDirection::updNone;
      M.Result = CanChange(nm->iPos + nm->iDelta, dir) ? 0 : 1;
      return;
    }
  }
  if (M.Msg == CN_VSCROLL || M.Msg == CN_HSCROLL) {
    if (LOWORD(M.WParam) == SB_THUMBPOSITION) {
      int old = FPosition;
      int now = Position();
      if (OnClick && now != old) OnClick(this, now > old ? TUDBtnType::btNext : TUDBtnType::btPrev);
    }
    return;
  }
  TWinControl::WndProc(M);
}

// ---- TCustomTabControl ----

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 289, 193);
  FTabStop = true;
  FControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks};
  FCanvas = std::make_unique<TCanvas>();
}
TCustomTabControl::~TCustomTabControl() { LeaveParent(this); }

void TCustomTabControl::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysTabControl32");
  P.Style |= WS_CLIPCHILDREN;
  if (FMultiLine) P.Style |= TCS_MULTILINE;
  if (FOwnerDraw) P.Style |= TCS_OWNERDRAWFIXED;
}

void TCustomTabControl::SetMultiLine(bool V) {
  if (FMultiLine == V) return;
  FMultiLine = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControl::SetOwnerDraw(bool V) {
  if (FOwnerDraw == V) return;
  FOwnerDraw = V;
  if (HandleAllocated()) RecreateWnd();
}

int TCustomTabControl::RowCount() {
  return HandleAllocated() ? int(SendMessageA(FHandle, TCM_GETROWCOUNT, 0, 0)) : 1;
}

void TCustomTabControl::DrawTab(int TabIndex, const TRect& Rect, bool Active) {
  if (OnDrawTab) {
    OnDrawTab(this, TabIndex, Rect, Active);
    return;
  }
  std::vector<std::string> caps = TabCaptions();
  if (TabIndex < 0 || TabIndex >= int(caps.size())) return;
  TRect r = Rect;
  FCanvas->TextRectEx(r, caps[size_t(TabIndex)], DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  SyncTabs();
  if (FSavedIndex >= 0) SendMessageA(FHandle, TCM_SETCURSEL, WPARAM(FSavedIndex), 0);
  FSavedIndex = -1;
  Realign();
}

void TCustomTabControl::SyncTabs() {
  if (!HandleAllocated()) return;
  int cur = int(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
  std::vector<std::string> caps = TabCaptions();
  int n = int(SendMessageA(FHandle, TCM_GETITEMCOUNT, 0, 0));
  while (n > int(caps.size())) SendMessageA(FHandle, TCM_DELETEITEM, WPARAM(--n), 0);
  for (int i = 0; i < int(caps.size()); ++i) {
    TCITEMA it;
    it.mask = TCIF_TEXT;
    it.pszText = caps[size_t(i)].data();
    if (i < n) SendMessageA(FHandle, TCM_SETITEMA, WPARAM(i), LPARAM(&it));
    else SendMessageA(FHandle, TCM_INSERTITEMA, WPARAM(i), LPARAM(&it));
  }
  if (cur >= 0 && cur < int(caps.size())) SendMessageA(FHandle, TCM_SETCURSEL, WPARAM(cur), 0);
  if (FMultiLine) Realign();  // the rows, and so the page area, follow the tabs
}

int TCustomTabControl::TabIndex() {
  if (!HandleAllocated()) return FSavedIndex;
  return int(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
}
void TCustomTabControl::SetTabIndex(int V) {
  if (!HandleAllocated()) {
    FSavedIndex = V;
    return;
  }
  SendMessageA(FHandle, TCM_SETCURSEL, WPARAM(V), 0);
}

TRect TCustomTabControl::DisplayRect() {
  RECT r{0, 0, Width(), Height()};
  if (HandleAllocated()) {
    GetClientRect(FHandle, &r);
    SendMessageA(FHandle, TCM_ADJUSTRECT, FALSE, LPARAM(&r));
  } else {
    InflateRect(&r, -4, -4);
    r.top += 22;
  }
  return TRect(r.left, r.top, r.right, r.bottom);
}

void TCustomTabControl::AdjustClientRect(TRect& R) {
  TWinControl::AdjustClientRect(R);
  R = DisplayRect();
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}
void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MBUTTONDBLCLK && M.Msg != WM_MOUSEWHEEL && HandleAllocated()) {
    DefaultHandler(M);
    LRESULT r = M.Result;
    TWinControl::WndProc(M);
    M.Result = r;
    return;
  }
  if (M.Msg == CN_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    int saved = SaveDC(d->hDC);
    FCanvas->SetHandle(d->hDC);
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetColor(Color());
    FCanvas->Brush()->SetStyle(TBrushStyle::bsClear);
    DrawTab(int(d->itemID), TRect(d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom),
            (d->itemState & ODS_SELECTED) != 0);
    FCanvas->SetHandle(nullptr);
    RestoreDC(d->hDC, saved);
    M.Result = TRUE;
    return;
  }
  if (M.Msg == CN_NOTIFY) {
    auto* n = reinterpret_cast<NMHDR*>(M.LParam);
    if (n->code == TCN_SELCHANGING) {
      M.Result = CanChange() ? 0 : 1;
      return;
    }
    if (n->code == TCN_SELCHANGE) {
      Change();
      return;
    }
  }
  if (M.Msg == WM_SIZE) {
    TWinControl::WndProc(M);
    Realign();
    return;
  }
  TWinControl::WndProc(M);
}

// ---- TTabControl ----

TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  FTabs = std::make_unique<TStringList>();
  FTabs->OnChange = [this](TObject*) { SyncTabs(); };
}
std::vector<std::string> TTabControl::TabCaptions() {
  std::vector<std::string> out;
  for (int i = 0; i < FTabs->Count(); ++i) out.push_back(FTabs->Strings(i));
  return out;
}

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  FControlStyle = TControlStyle{csAcceptsControls, csClickEvents, csSetCaption, csDoubleClicks, csParentBackground};
  FVisible = false;
  SetAlign(alClient);
}
TTabSheet::~TTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
  LeaveParent(this);
}

void TTabSheet::SetPageControl(TPageControl* V) {
  if (FPageControl == V) return;
  if (FPageControl) FPageControl->RemovePage(this);
  FPageControl = V;
  TWinControl::SetParent(V);
  if (V) V->InsertPage(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  if (auto* pc = dynamic_cast<TPageControl*>(AParent)) {
    SetPageControl(pc);
    return;
  }
  if (FPageControl) {
    TPageControl* old = FPageControl;
    FPageControl = nullptr;
    old->RemovePage(this);
  }
  TWinControl::SetParent(AParent);
}

void TTabSheet::SetTabVisible(bool V) {
  if (FTabVisible == V) return;
  FTabVisible = V;
  if (FPageControl) FPageControl->PagesChanged();
}

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  auto& p = FPageControl->FPages;
  return int(std::find(p.begin(), p.end(), this) - p.begin());
}
void TTabSheet::SetPageIndex(int V) {
  if (!FPageControl) return;
  auto& p = FPageControl->FPages;
  p.erase(std::find(p.begin(), p.end(), this));
  V = std::clamp(V, 0, int(p.size()));
  p.insert(p.begin() + V, this);
  FPageControl->PagesChanged();
}
int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  int i = 0;
  for (TTabSheet* s : FPageControl->FPages) {
    if (s == this) return i;
    if (s->FTabVisible) ++i;
  }
  return -1;
}

void TTabSheet::WndProc(TMessage& M) {
  TWinControl::WndProc(M);
  if (M.Msg == CM_TEXTCHANGED && FPageControl) FPageControl->PagesChanged();
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}
TPageControl::~TPageControl() {
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
}

std::vector<std::string> TPageControl::TabCaptions() {
  std::vector<std::string> out;
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) out.push_back(p->Caption());
  return out;
}

void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  PagesChanged();
  if (!FActivePage && Page->FTabVisible) SetActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  bool wasActive = FActivePage == Page;
  TTabSheet* next = wasActive ? FindNextPage(Page, true, true) : nullptr;
  FPages.erase(it);
  if (wasActive) {
    FActivePage = nullptr;
    SetActivePage(next != Page ? next : nullptr);
  }
  PagesChanged();
}

void TPageControl::PagesChanged() {
  SyncTabs();
  if (FActivePage && !FActivePage->FTabVisible) {
    // a page whose tab is hidden stays shown, like the class library does, with no tab selected
    if (HandleAllocated()) SendMessageA(FHandle, TCM_SETCURSEL, WPARAM(-1), 0);
  } else if (FActivePage) {
    SetTabIndex(FActivePage->TabIndex());
  }
  FActiveIndex = FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->FPageControl != this) return;
  if (FActivePage == Page) {
    if (Page) SetTabIndex(Page->TabIndex());
    return;
  }
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
  }
  if (FActivePage) FActivePage->SetVisible(false);
  FActivePage = Page;
  FActiveIndex = Page ? Page->PageIndex() : -1;
  SetTabIndex(Page ? Page->TabIndex() : -1);
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
void TPageControl::SetActivePageIndex(int V) {
  SetActivePage(V >= 0 && V < int(FPages.size()) ? FPages[size_t(V)] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* Cur, bool GoForward, bool CheckTabVisible) {
  int n = int(FPages.size());
  if (!n) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), Cur);
  int start = it == FPages.end() ? (GoForward ? n - 1 : 0) : int(it - FPages.begin());
  int i = start;
  do {
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    if (!CheckTabVisible || FPages[size_t(i)]->FTabVisible) return FPages[size_t(i)];
  } while (i != start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* p = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (p && p != FActivePage && CanChange()) {
    SetActivePage(p);
    Change();
  }
}

void TPageControl::Change() {
  int tab = TabIndex();
  for (TTabSheet* p : FPages)
    if (p->TabIndex() == tab && tab >= 0) {
      SetActivePage(p);
      break;
    }
  TCustomTabControl::Change();
}

// ---- TListItem / TListItems ----


TCustomListView* TListItem::ListView() const { return FOwner->FOwner; }
int TListItem::Index() const {
  auto& v = FOwner->FItems;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return int(i);
  return -1;
}
void TListItem::SetCaption(const std::string& V) {
  FCaption = V;
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) lv->PushItem(Index());
}
void TListItem::SetImageIndex(int V) {
  FImageIndex = V;
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) lv->PushItem(Index());
}
bool TListItem::Selected() const {
  TCustomListView* lv = ListView();
  return lv->HandleAllocated() && SendMessageA(lv->Handle(), LVM_GETITEMSTATE, WPARAM(Index()), LVIS_SELECTED);
}
void TListItem::SetSelected(bool V) {
  LVITEMA it;
  it.state = V ? LVIS_SELECTED : 0;
  it.stateMask = LVIS_SELECTED;
  SendMessageA(ListView()->Handle(), LVM_SETITEMSTATE, WPARAM(Index()), LPARAM(&it));
}
bool TListItem::Focused() const {
  TCustomListView* lv = ListView();
  return lv->HandleAllocated() && SendMessageA(lv->Handle(), LVM_GETITEMSTATE, WPARAM(Index()), LVIS_FOCUSED);
}
void TListItem::SetFocused(bool V) {
  LVITEMA it;
  it.state = V ? LVIS_FOCUSED : 0;
  it.stateMask = LVIS_FOCUSED;
  SendMessageA(ListView()->Handle(), LVM_SETITEMSTATE, WPARAM(Index()), LPARAM(&it));
}
TRect TListItem::DisplayRect() const {
  RECT r{0, 0, 0, 0};
  SendMessageA(ListView()->Handle(), LVM_GETITEMRECT, WPARAM(Index()), LPARAM(&r));
  return TRect(r.left, r.top, r.right, r.bottom);
}
bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  if (lv->FReadOnly) return false;
  return SendMessageA(lv->Handle(), LVM_EDITLABELA, WPARAM(Index()), 0) != 0;
}

TListItems::~TListItems() = default;
TListItem* TListItems::Add() { return Insert(Count()); }
TListItem* TListItems::Insert(int Index) {
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, std::make_unique<TListItem>(this));
  TListItem* item = FItems[size_t(Index)].get();
  item->FSubItems->OnChange = [this, item](TObject*) {
    if (FOwner->HandleAllocated()) FOwner->PushItem(item->Index());
  };
  if (FOwner->HandleAllocated()) {
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = Index;
    it.pszText = const_cast<char*>("");
    it.lParam = LPARAM(item);
    SendMessageA(FOwner->Handle(), LVM_INSERTITEMA, 0, LPARAM(&it));
  }
  return item;
}
void TListItems::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), LVM_DELETEITEM, WPARAM(Index), 0);
  FItems.erase(FItems.begin() + Index);
}
void TListItems::Clear() {
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), LVM_DELETEALLITEMS, 0, 0);
  FItems.clear();
}
void TListItems::BeginUpdate() { BeginRedrawLock(FOwner, FUpdate); }
void TListItems::EndUpdate() { EndRedrawLock(FOwner, FUpdate); }

// ---- TListColumn / TListColumns ----

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {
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
  if (!FListView->HandleAllocated()) return;
  // a column still being made is announced by its base class; it reports itself once made
  for (int i = 0; i < Count(); ++i)
    if (!dynamic_cast<TListColumn*>(TCollection::Items(i))) return;
  auto* c = dynamic_cast<TListColumn*>(Item);
  // a changed column is pushed alone; added, removed or moved ones rebuild the native columns
  int count = 0;
  for (;;) {
    LVCOLUMNA probe;
    probe.mask = LVCF_WIDTH;
    if (!SendMessageA(FListView->FHandle, LVM_GETCOLUMNA, WPARAM(count), LPARAM(&probe))) break;
    ++count;
  }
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
  SetLargeImages(nullptr);
  SetSmallImages(nullptr);
  FItems->FItems.clear();
}

void TCustomListView::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysListView32");
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  P.Style |= views[int(FViewStyle)];
  if (!FShowColumnHeaders) P.Style |= LVS_NOCOLUMNHEADER;
  if (!FColumnClick) P.Style |= LVS_NOSORTHEADER;
  if (!FMultiSelect) P.Style |= LVS_SINGLESEL;
  if (!FHideSelection) P.Style |= LVS_SHOWSELALWAYS;
  if (!FReadOnly) P.Style |= LVS_EDITLABELS;
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  HeaderStyleChanged();
  ImagesChanged();
  PushColumns();
  PushAll();
  FSavedStates.clear();
}

void TCustomListView::DestroyWnd() {
  FSavedStates.clear();
  if (HandleAllocated())
    for (int i = 0; i < FItems->Count(); ++i)
      FSavedStates.push_back(UINT(SendMessageA(FHandle, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED | LVIS_FOCUSED)));
  TWinControl::DestroyWnd();
}

void TCustomListView::PushColumns() {
  if (!HandleAllocated()) return;
  ++FPushingColumns;
  // from the last one down, so the native sub-items go with their columns; the items' texts are
  // handed over again below
  for (;;) {
    int count = 0;
    LVCOLUMNA probe;
    probe.mask = LVCF_WIDTH;
    while (SendMessageA(FHandle, LVM_GETCOLUMNA, WPARAM(count), LPARAM(&probe))) ++count;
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
  ++FPushingColumns;
  SendMessageA(FHandle, LVM_SETCOLUMNA, WPARAM(Index), LPARAM(&nc));
  if (FViewStyle == TViewStyle::vsList && Index == 0) SendMessageA(FHandle, LVM_SETCOLUMNWIDTH, 0, col->FWidth);
  --FPushingColumns;
}

void TCustomListView::AutoSizeColumns() {
  if (!HandleAllocated() || FViewStyle != TViewStyle::vsReport || FPushingAll) return;
  bool any = false;
  for (int c = 0; c < FColumns->Count(); ++c) any = any || FColumns->Items(c)->FAutoSize;
  if (!any) return;
  HDC dc = GetDC(FHandle);
  HGDIOBJ old = SelectObject(dc, ToObj(reinterpret_cast<HFONT>(SendMessageA(FHandle, WM_GETFONT, 0, 0))));
  auto width = [&](const std::string& s) {
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &sz);
    return int(sz.cx);
  };
  for (int c = 0; c < FColumns->Count(); ++c) {
    TListColumn* col = FColumns->Items(c);
    if (!col->FAutoSize) continue;
    int w = width(col->FCaption) + 16;
    for (int i = 0; i < FItems->Count(); ++i) {
      TListItem* it = FItems->Item(i);
      if (c == 0) w = std::max(w, width(it->FCaption) + 12 + (FSmallImages ? FSmallImages->Width() + 4 : 0));
      else if (c - 1 < it->FSubItems->Count()) w = std::max(w, width(it->FSubItems->Strings(c - 1)) + 12);
    }
    if (w == col->FWidth) continue;
    col->FWidth = w;
    ++FPushingColumns;
    SendMessageA(FHandle, LVM_SETCOLUMNWIDTH, WPARAM(c), w);
    --FPushingColumns;
  }
  SelectObject(dc, old);
  ReleaseDC(FHandle, dc);
}

void TCustomListView::PushAll() {
  ++FPushingAll;
  for (int i = 0; i < FItems->Count(); ++i) {
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    it.iItem = i;
    it.pszText = const_cast<char*>("");
    it.lParam = LPARAM(FItems->Item(i));
    it.state = i < int(FSavedStates.size()) ? FSavedStates[size_t(i)] : 0;
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(FHandle, LVM_INSERTITEMA, 0, LPARAM(&it));
    PushItem(i);
  }
  --FPushingAll;
  AutoSizeColumns();
}

void TCustomListView::PushItem(int Index) {
  TListItem* item = FItems->Item(Index);
  LVITEMA it;
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = Index;
  it.iImage = item->FImageIndex;
  it.pszText = const_cast<char*>(item->FCaption.c_str());
  SendMessageA(FHandle, LVM_SETITEMA, 0, LPARAM(&it));
  for (int k = 0; k < item->FSubItems->Count(); ++k) {
    std::string t = item->FSubItems->Strings(k);
    LVITEMA sub;
    sub.iSubItem = k + 1;
    sub.pszText = t.data();
    SendMessageA(FHandle, LVM_SETITEMTEXTA, WPARAM(Index), LPARAM(&sub));
  }
  if (FItems->FUpdate == 0) AutoSizeColumns();
}

TListColumn* TCustomListView::AddColumn(const std::string& Caption, int Width) {
  FColumns->BeginUpdate();
  TListColumn* c = FColumns->Add();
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
  if (V) SendMessageA(FHandle, LVM_EDITLABELA, WPARAM(-1), 0);
  DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
  SetWindowLongA(FHandle, GWL_STYLE, LONG(V ? (st & ~LVS_EDITLABELS) : (st | LVS_EDITLABELS)));
}
void TCustomListView::SetHideSelection(bool V) {
  if (FHideSelection == V) return;
  FHideSelection = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListView::SetLargeImages(TCustomImageList* V) {
  if (FLargeImages == V) return;
  if (FLargeImages) FLargeImages->RemoveFreeNotification(this);
  FLargeImages = V;
  // the window draws with the old source until it is told of the new one
  auto Old = std::move(FLargeSource);
  FLargeSource = V ? NewImageListSource(V) : nullptr;
  if (V) V->FreeNotification(this);
  ImagesChanged();
}
void TCustomListView::SetSmallImages(TCustomImageList* V) {
  if (FSmallImages == V) return;
  if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
  FSmallImages = V;
  // the window draws with the old source until it is told of the new one
  auto Old = std::move(FSmallSource);
  FSmallSource = V ? NewImageListSource(V) : nullptr;
  if (V) V->FreeNotification(this);
  ImagesChanged();
}
void TCustomListView::ImagesChanged() {
  if (!HandleAllocated()) return;
  SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(static_cast<HIMAGELIST>(FLargeSource.get())));
  SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(static_cast<HIMAGELIST>(FSmallSource.get())));
}
void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FLargeImages) SetLargeImages(nullptr);
  if (AComponent == FSmallImages) SetSmallImages(nullptr);
}

TListItem* TCustomListView::Selected() const {
  if (!HandleAllocated()) return nullptr;
  int i = int(SendMessageA(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  return i >= 0 ? FItems->Item(i) : nullptr;
}
void TCustomListView::SetSelected(TListItem* Item) {
  LVITEMA it;
  it.state = 0;
  it.stateMask = LVIS_SELECTED;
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

void TCustomListView::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MBUTTONDBLCLK && M.Msg != WM_MOUSEWHEEL && HandleAllocated()) {
    DefaultHandler(M);
    LRESULT r = M.Result;
    TWinControl::WndProc(M);
    M.Result = r;
    return;
  }
  if (M.Msg == WM_NOTIFY && HandleAllocated()) {
    // the header child's notifications: a width dragged there becomes the column's width
    auto* n = reinterpret_cast<NMHDR*>(M.LParam);
    bool fromHeader = n && int(n->code) <= int(HDN_ITEMCHANGINGA) && int(n->code) > int(HDN_ITEMCHANGINGA) - 100 &&
                      GetParent(n->hwndFrom) == FHandle;
    if (fromHeader) {
      TWinControl::WndProc(M);
      auto* nm = reinterpret_cast<NMHEADERA*>(M.LParam);
      if (n->code == HDN_ITEMCHANGEDA && !FPushingColumns && nm->pitem && (nm->pitem->mask & HDI_WIDTH) &&
          nm->iItem >= 0 && nm->iItem < FColumns->Count())
        FColumns->Items(nm->iItem)->FWidth = std::max(0, nm->pitem->cxy);
      return;
    }
  }
  if (M.Msg == CN_NOTIFY) {
    auto* n = reinterpret_cast<NMHDR*>(M.LParam);
    if (n->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(M.LParam);
      if (nm->iItem >= 0 && nm->iItem < FItems->Count()) {
        TListItem* item = FItems->Item(nm->iItem);
        if (OnChange) OnChange(this, item, TItemChange::ctState);
        if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && OnSelectItem)
          OnSelectItem(this, item, (nm->uNewState & LVIS_SELECTED) != 0);
      }
      return;
    }
    if (n->code == LVN_COLUMNCLICK) {
      int c = reinterpret_cast<NMLISTVIEW*>(M.LParam)->iSubItem;
      if (c >= 0 && c < FColumns->Count() && OnColumnClick) OnColumnClick(this, FColumns->Items(c));
      return;
    }
    if (n->code == LVN_BEGINLABELEDITA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
      bool allow = !FReadOnly && di->item.iItem >= 0 && di->item.iItem < FItems->Count();
      if (allow && OnEditing) OnEditing(this, FItems->Item(di->item.iItem), allow);
      M.Result = allow ? FALSE : TRUE;
      return;
    }
    if (n->code == LVN_ENDLABELEDITA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
      M.Result = FALSE;  // the caption is set here, from what OnEdited leaves
      if (!di->item.pszText || di->item.iItem < 0 || di->item.iItem >= FItems->Count()) return;
      TListItem* item = FItems->Item(di->item.iItem);
      std::string s = di->item.pszText;
      if (OnEdited) OnEdited(this, item, s);
      // the handler may have deleted the item
      if (di->item.iItem < FItems->Count() && FItems->Item(di->item.iItem) == item) item->SetCaption(s);
      return;
    }
    if (n->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(M.LParam);
      M.Result = CDRF_DODEFAULT;
      bool def = true;
      DWORD stage = cd->nmcd.dwDrawStage;
      TRect r(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
      FCanvas->SetHandle(cd->nmcd.hdc);
      if (stage == CDDS_PREPAINT || stage == CDDS_POSTPAINT) {
        if (OnAdvancedCustomDraw)
          OnAdvancedCustomDraw(this, r, stage == CDDS_PREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint, def);
        if (stage == CDDS_PREPAINT) M.Result = (def ? 0 : CDRF_SKIPDEFAULT) | (OnAdvancedCustomDrawItem ? CDRF_NOTIFYITEMDRAW : 0);
      } else if ((stage == CDDS_ITEMPREPAINT || stage == CDDS_ITEMPOSTPAINT) && OnAdvancedCustomDrawItem) {
        int i = int(cd->nmcd.dwItemSpec);
        TCustomDrawState st;
        if (cd->nmcd.uItemState & CDIS_SELECTED) st.Include(TCustomDrawStateItem::cdsSelected);
        if (cd->nmcd.uItemState & CDIS_FOCUS) st.Include(TCustomDrawStateItem::cdsFocused);
        if (i >= 0 && i < FItems->Count())
          OnAdvancedCustomDrawItem(this, FItems->Item(i), st,
                                   stage == CDDS_ITEMPREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint, def);
        if (stage == CDDS_ITEMPREPAINT) M.Result = def ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
      }
      FCanvas->SetHandle(nullptr);
      return;
    }
  }
  TWinControl::WndProc(M);
}

// ---- TStatusBar ----

void TStatusPanel::SetText(const std::string& V) {
  FText = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetWidth(int V) {
  FWidth = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetStyle(TStatusPanelStyle V) {
  FStyle = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetBevel(TStatusPanelBevel V) {
  FBevel = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetAlignment(TAlignment V) {
  FAlignment = V;
  FOwner->UpdatePanels();
}
int TStatusPanel::Index() const {
  for (int i = 0; i < FOwner->PanelCount(); ++i)
    if (FOwner->Panels(i) == this) return i;
  return -1;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FControlStyle.Exclude(csCaptureMouse);
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
  FCanvas = std::make_unique<TCanvas>();
}
TStatusBar::~TStatusBar() { LeaveParent(this); }

void TStatusBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_statusbar32");
  P.Style |= CCS_NORESIZE;
  if (FSizeGrip) P.Style |= SBARS_SIZEGRIP;
}
void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdatePanels();
}

TStatusPanel* TStatusBar::AddPanel() {
  FPanels.push_back(std::make_unique<TStatusPanel>(this));
  UpdatePanels();
  return FPanels.back().get();
}
void TStatusBar::ClearPanels() {
  FPanels.clear();
  UpdatePanels();
}
void TStatusBar::SetSimplePanel(bool V) {
  FSimplePanel = V;
  UpdatePanels();
}
void TStatusBar::SetSimpleText(const std::string& V) {
  FSimpleText = V;
  if (HandleAllocated()) SendMessageA(FHandle, SB_SETTEXTA, SB_SIMPLEID, LPARAM(V.c_str()));
}
void TStatusBar::SetSizeGrip(bool V) {
  if (FSizeGrip == V) return;
  FSizeGrip = V;
  if (HandleAllocated()) RecreateWnd();
}

void TStatusBar::UpdatePanels() {
  if (!HandleAllocated()) return;
  bool simple = FSimplePanel || FPanels.empty();
  SendMessageA(FHandle, SB_SIMPLE, simple, 0);
  SendMessageA(FHandle, SB_SETTEXTA, SB_SIMPLEID, LPARAM(FSimpleText.c_str()));
  if (FPanels.empty()) return;
  std::vector<int> rights;
  int x = 0;
  for (size_t i = 0; i < FPanels.size(); ++i) {
    x += FPanels[i]->Width();
    rights.push_back(i + 1 == FPanels.size() ? -1 : x);
  }
  SendMessageA(FHandle, SB_SETPARTS, WPARAM(rights.size()), LPARAM(rights.data()));
  for (size_t i = 0; i < FPanels.size(); ++i) {
    TStatusPanel* p = FPanels[i].get();
    UINT flags = p->Bevel() == TStatusPanelBevel::pbNone ? SBT_NOBORDERS : p->Bevel() == TStatusPanelBevel::pbRaised ? SBT_POPOUT : 0;
    if (p->Style() == TStatusPanelStyle::psOwnerDraw) {
      SendMessageA(FHandle, SB_SETTEXTA, WPARAM(i) | flags | SBT_OWNERDRAW, LPARAM(p));
    } else {
      std::string t = (p->Alignment() == TAlignment::taCenter ? "\t" : p->Alignment() == TAlignment::taRightJustify ? "\t\t" : "") + p->Text();
      SendMessageA(FHandle, SB_SETTEXTA, WPARAM(i) | flags, LPARAM(t.c_str()));
    }
  }
}

void TStatusBar::WndProc(TMessage& M) {
  if (M.Msg == CN_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    TStatusPanel* p = reinterpret_cast<TStatusPanel*>(d->itemData);
    if (OnDrawPanel && p) {
      int saved = SaveDC(d->hDC);
      FCanvas->SetHandle(d->hDC);
      FCanvas->Font()->Assign(Font());
      FCanvas->Brush()->SetColor(Color());
      OnDrawPanel(this, p, TRect(d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom));
      FCanvas->SetHandle(nullptr);
      RestoreDC(d->hDC, saved);
    }
    M.Result = TRUE;
    return;
  }
  if (M.Msg == WM_SIZE) {
    TWinControl::WndProc(M);
    Invalidate();
    return;
  }
  TWinControl::WndProc(M);
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 150, 45);
  FTabStop = true;
  FControlStyle = TControlStyle{csSetCaption};
}
void TTrackBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_trackbar32");
  P.Style |= TBS_AUTOTICKS | (FOrientation == TTrackBarOrientation::trVertical ? TBS_VERT : TBS_HORZ);
}
void TTrackBar::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessageA(FHandle, TBM_SETRANGEMIN, FALSE, FMin);
  SendMessageA(FHandle, TBM_SETRANGEMAX, FALSE, FMax);
  SendMessageA(FHandle, TBM_SETTICFREQ, WPARAM(FFrequency), 0);
  SendMessageA(FHandle, TBM_SETLINESIZE, 0, FLineSize);
  SendMessageA(FHandle, TBM_SETPAGESIZE, 0, FPageSize);
  SendMessageA(FHandle, TBM_SETPOS, TRUE, FPosition);
}
void TTrackBar::SetMin(int V) {
  FMin = V;
  if (FMax < FMin) FMax = FMin;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETRANGEMIN, TRUE, V);
  SetPosition(FPosition);
}
void TTrackBar::SetMax(int V) {
  FMax = V;
  if (FMin > FMax) FMin = FMax;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETRANGEMAX, TRUE, V);
  SetPosition(FPosition);
}
void TTrackBar::SetPosition(int V) {
  V = std::clamp(V, FMin, FMax);
  bool changed = V != FPosition;
  FPosition = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETPOS, TRUE, V);
  if (changed) {
    Changed();
    if (OnChange) OnChange(this);
  }
}
void TTrackBar::SetOrientation(TTrackBarOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  SetBounds(Left(), Top(), Height(), Width());
  if (HandleAllocated()) RecreateWnd();
}
void TTrackBar::SetLineSize(int V) {
  FLineSize = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETLINESIZE, 0, V);
}
void TTrackBar::SetPageSize(int V) {
  FPageSize = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETPAGESIZE, 0, V);
}
void TTrackBar::SetFrequency(int V) {
  FFrequency = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETTICFREQ, WPARAM(V), 0);
}
void TTrackBar::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MBUTTONDBLCLK && M.Msg != WM_MOUSEWHEEL && HandleAllocated()) {
    DefaultHandler(M);
    LRESULT r = M.Result;
    TWinControl::WndProc(M);
    M.Result = r;
    return;
  }
  if (M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL) {
    SetPosition(int(SendMessageA(FHandle, TBM_GETPOS, 0, 0)));
    return;
  }
  TWinControl::WndProc(M);
}

// ---- TTreeNode / TTreeNodes ----

namespace {
HWND TreeHandle(const TTreeNodes* N) { return N->Owner()->Handle(); }
LRESULT TreeSend(const TTreeNodes* N, UINT Msg, WPARAM W, LPARAM L) { return SendMessageA(TreeHandle(N), Msg, W, L); }
}  // namespace

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }
std::string TTreeNode::Text() const {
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
  for (TTreeNode* p = Parent(); p; p = p->Parent()) ++l;
  return l;
}
bool TTreeNode::HasChildren() const {
  TVITEMA it;
  it.mask = TVIF_CHILDREN;
  it.hItem = FItem;
  TreeSend(FOwner, TVM_GETITEMA, 0, LPARAM(&it));
  return it.cChildren != 0;
}
void TTreeNode::SetHasChildren(bool V) {
  TVITEMA it;
  it.mask = TVIF_CHILDREN;
  it.hItem = FItem;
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
  SetExpanded(true);
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling()) c->Expand(true);
}
void TTreeNode::Collapse(bool Recurse) {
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
  it.state = V >= 0 && V < 15 ? INDEXTOOVERLAYMASK(UINT(V) + 1) : 0;
  TreeSend(FOwner, TVM_SETITEMA, 0, LPARAM(&it));
}
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  RECT r{};
  std::memcpy(&r, &FItem, sizeof FItem);  // the item goes in the rectangle's first bytes
  if (!TreeSend(FOwner, TVM_GETITEMRECT, TextOnly, LPARAM(&r))) return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}
void TTreeNode::Delete() { FOwner->Delete(this); }
namespace {
// AlphaSort's comparison: OnCompare, else the texts without regard to case.
int AlphaCompare(LPARAM A, LPARAM B, LPARAM Data) {
  auto* a = reinterpret_cast<TTreeNode*>(A);
  auto* b = reinterpret_cast<TTreeNode*>(B);
  TCustomTreeView* tv = a->TreeView();
  if (tv->OnCompare) {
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
  if (!TreeSend(Nodes, TVM_SORTCHILDRENCB, 0, LPARAM(&cb))) return false;
  if (Recurse)
    for (auto c = reinterpret_cast<HTREEITEM>(TreeSend(Nodes, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(Parent))); c;
         c = reinterpret_cast<HTREEITEM>(TreeSend(Nodes, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
      SortBelow(Nodes, c, SortProc, Data, true);
  return true;
}
}  // namespace
bool TTreeNode::CustomSort(PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse) {
  return SortProc && SortBelow(FOwner, FItem, SortProc, Data, Recurse);
}
bool TTreeNode::AlphaSort(bool Recurse) { return CustomSort(&AlphaCompare, 0, Recurse); }
bool TCustomTreeView::CustomSort(PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse) {
  return SortProc && HandleAllocated() && SortBelow(FItems.get(), TVI_ROOT, SortProc, Data, Recurse);
}
bool TCustomTreeView::AlphaSort(bool Recurse) { return CustomSort(&AlphaCompare, 0, Recurse); }
bool TTreeNode::EditText() { return TreeSend(FOwner, TVM_EDITLABELA, 0, LPARAM(FItem)) != 0; }
void TTreeNode::EndEdit(bool Cancel) {
  if (FOwner->Owner()->HandleAllocated()) TreeSend(FOwner, TVM_ENDEDITLABELNOW, Cancel ? TRUE : FALSE, 0);
}
void TTreeNode::DeleteChildren() {
  while (TTreeNode* c = GetFirstChild()) c->Delete();
}

TTreeNodes::~TTreeNodes() = default;
TTreeNode* TTreeNodes::NodeOf(HTREEITEM Item) const {
  if (!Item) return nullptr;
  for (auto& n : FNodes)
    if (n->FItem == Item) return n.get();
  return nullptr;
}
TTreeNode* TTreeNodes::GetFirstNode() const {
  return NodeOf(reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}
TTreeNode* TTreeNodes::Item(int Index) const {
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
  if (!h) throw EInvalidOperation("Failed to insert the tree node");
  FNodes.push_back(std::make_unique<TTreeNode>(this, h));
  TTreeNode* node = FNodes.back().get();
  TVITEMA it;
  it.mask = TVIF_PARAM;
  it.hItem = h;
  it.lParam = LPARAM(node);
  TreeSend(this, TVM_SETITEMA, 0, LPARAM(&it));
  return node;
}
TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) {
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
  TTreeNode* prev = Sibling->GetPrevSibling();
  return InsertAt(p ? p->FItem : TVI_ROOT, prev ? prev->FItem : TVI_FIRST, S);
}
void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  HTREEITEM h = Node->FItem;
  std::vector<HTREEITEM> gone{h};
  for (size_t i = 0; i < gone.size(); ++i)
    for (HTREEITEM c = reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(gone[i]))); c;
         c = reinterpret_cast<HTREEITEM>(TreeSend(this, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
      gone.push_back(c);
  TreeSend(this, TVM_DELETEITEM, 0, LPARAM(h));
  FNodes.erase(std::remove_if(FNodes.begin(), FNodes.end(),
                              [&](auto& n) { return std::find(gone.begin(), gone.end(), n->FItem) != gone.end(); }),
               FNodes.end());
}
void TTreeNodes::Clear() {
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
  FCanvas = std::make_unique<TCanvas>();
}
TCustomTreeView::~TCustomTreeView() {
  // a rename under way is dropped without events: the tree is going
  FDestroying = true;
  if (HandleAllocated()) {
    SendMessageA(FHandle, TVM_ENDEDITLABELNOW, TRUE, 0);
    SendMessageA(FHandle, TVM_SETIMAGELIST, 0, 0);
  }
  // an image list of the same owner may already be gone when the owner frees everything
  if (FImagesLinked) FImages->RemoveFreeNotification(this);
  LeaveParent(this);
  FItems->FNodes.clear();
}

void TCustomTreeView::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysTreeView32");
  P.Style |= WS_VSCROLL | (FShowButtons ? TVS_HASBUTTONS : 0) | (FShowRoot ? TVS_LINESATROOT : 0) |
             (FHideSelection ? 0 : TVS_SHOWSELALWAYS) | (FReadOnly ? 0 : TVS_EDITLABELS) | (FShowLines ? TVS_HASLINES : 0) |
             (FAutoExpand ? TVS_SINGLEEXPAND : 0);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}
void TCustomTreeView::CreateWnd() {
  // the nodes live in the window: a new window starts empty
  FItems->FNodes.clear();
  TWinControl::CreateWnd();
  SendMessageA(FHandle, TVM_SETINDENT, WPARAM(FIndent), 0);
  if (FImageSource) SendMessageA(FHandle, TVM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(FImageSource.get())));
  PushColours();
}
void TCustomTreeView::PushColours() {
  if (!HandleAllocated()) return;
  SendMessageA(FHandle, TVM_SETBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
  SendMessageA(FHandle, TVM_SETTEXTCOLOR, 0, LPARAM(ColorToRGB(Font()->Color())));
}
void TCustomTreeView::SetStyleBit(DWORD Bit, bool On) {
  if (!HandleAllocated()) return;
  DWORD st = DWORD(GetWindowLongA(FHandle, GWL_STYLE));
  SetWindowLongA(FHandle, GWL_STYLE, LONG(On ? (st | Bit) : (st & ~Bit)));
  Invalidate();
}
void TCustomTreeView::SetReadOnly(bool V) {
  FReadOnly = V;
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
  return (hi.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)) ? FItems->NodeOf(hi.hItem)
                                                                                              : nullptr;
}

TTreeNode* TCustomTreeView::Selected() const {
  if (!HandleAllocated()) return nullptr;
  return FItems->NodeOf(reinterpret_cast<HTREEITEM>(SendMessageA(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}
void TCustomTreeView::SetSelected(TTreeNode* Node) {
  SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, LPARAM(Node ? Node->FItem : nullptr));
}
TTreeNode* TCustomTreeView::TopItem() const {
  if (!HandleAllocated()) return nullptr;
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
    SetWindowLongA(FHandle, GWL_STYLE, LONG(V ? (st & ~DWORD(TVS_SHOWSELALWAYS)) : (st | TVS_SHOWSELALWAYS)));
    Invalidate();
  }
}
void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNextSibling()) n->Expand(true);
}
void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNextSibling()) n->Collapse(true);
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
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
  if (OnDeletion) OnDeletion(this, Node);
}
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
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
  if (!Item.pszText) {
    if (OnCancelEdit) OnCancelEdit(this, node);
    return;
  }
  std::string s = Item.pszText;
  if (OnEdited) OnEdited(this, node, s);
  if (node) node->SetText(s);
}

void TCustomTreeView::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MBUTTONDBLCLK && M.Msg != WM_MOUSEWHEEL && HandleAllocated()) {
    DefaultHandler(M);
    LRESULT r = M.Result;
    TWinControl::WndProc(M);
    M.Result = r;
    return;
  }
  if (M.Msg == CM_COLORCHANGED || M.Msg == CM_FONTCHANGED) PushColours();
  if (M.Msg == CN_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(M.LParam);
    switch (hdr->code) {
      case TVN_SELCHANGINGA:
      case TVN_SELCHANGEDA:
      case TVN_ITEMEXPANDINGA:
      case TVN_ITEMEXPANDEDA: {
        auto* nm = reinterpret_cast<NMTREEVIEWA*>(M.LParam);
        TTreeNode* node = FItems->NodeOf(nm->itemNew.hItem);
        if (FDestroying) return;
        if (hdr->code == TVN_SELCHANGINGA) M.Result = CanChange(node) ? 0 : 1;
        else if (hdr->code == TVN_SELCHANGEDA) Change(node);
        else if (hdr->code == TVN_ITEMEXPANDINGA)
          M.Result = (nm->action == TVE_EXPAND ? CanExpand(node) : CanCollapse(node)) ? 0 : 1;
        else if (nm->action == TVE_EXPAND && OnExpanded) OnExpanded(this, node);
        else if (nm->action == TVE_COLLAPSE && OnCollapsed) OnCollapsed(this, node);
        return;
      }
      case TVN_DELETEITEMA: {
        TTreeNode* node = FItems->NodeOf(reinterpret_cast<NMTREEVIEWA*>(M.LParam)->itemOld.hItem);
        if (node && !FDestroying) Delete(node);
        return;
      }
      case TVN_GETDISPINFOA: {
        auto* di = reinterpret_cast<NMTVDISPINFOA*>(M.LParam);
        TTreeNode* node = FItems->NodeOf(di->item.hItem);
        if (!node || FDestroying) return;
        if (di->item.mask & TVIF_IMAGE) {
          GetImageIndex(node);
          di->item.iImage = node->FImageIndex;
        }
        if (di->item.mask & TVIF_SELECTEDIMAGE) {
          GetSelectedIndex(node);
          di->item.iSelectedImage = node->FSelectedIndex;
        }
        return;
      }
      case TVN_BEGINLABELEDITA: {
        auto* di = reinterpret_cast<NMTVDISPINFOA*>(M.LParam);
        M.Result = CanEdit(FItems->NodeOf(di->item.hItem)) ? 0 : 1;
        return;
      }
      case TVN_ENDLABELEDITA:
        // the node takes the text itself (Edit): the window keeps nothing on its own
        M.Result = 0;
        if (!FDestroying) Edit(reinterpret_cast<NMTVDISPINFOA*>(M.LParam)->item);
        return;
      case NM_RCLICK:
        if (RightClickSelect) {
          POINT p;
          GetCursorPos(&p);
          ::ScreenToClient(FHandle, &p);
          if (TTreeNode* node = GetNodeAt(p.x, p.y)) node->SetSelected(true);
        }
        M.Result = 0;  // the context menu follows
        return;
      case NM_CUSTOMDRAW: {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(M.LParam);
        M.Result = CDRF_DODEFAULT;
        DWORD stage = cd->nmcd.dwDrawStage;
        bool def = true;
        TRect r(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
        FCanvas->SetHandle(cd->nmcd.hdc);
        FCanvas->Font()->Assign(Font());
        if (stage == CDDS_PREPAINT || stage == CDDS_POSTPAINT) {
          if (OnAdvancedCustomDraw)
            OnAdvancedCustomDraw(this, r, stage == CDDS_PREPAINT ? TCustomDrawStage::cdPrePaint : TCustomDrawStage::cdPostPaint,
                                 def);
          if (stage == CDDS_PREPAINT)
            M.Result = (def ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT) | (OnAdvancedCustomDrawItem ? CDRF_NOTIFYITEMDRAW : 0);
        } else if ((stage == CDDS_ITEMPREPAINT || stage == CDDS_ITEMPOSTPAINT) && OnAdvancedCustomDrawItem) {
          TTreeNode* node = FItems->NodeOf(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec));
          TCustomDrawState st;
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
        FCanvas->SetHandle(nullptr);
        return;
      }
    }
  }
  TWinControl::WndProc(M);
}

void RegisterCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
    // the grids come with the common controls: layouts name them without a separate call
    RegisterGridControls();
    RegisterDateTimeControls();
    RegisterToolBarControls();
    RegisterComboBoxExControls();
    // layouts name the common dialogs (open, save, colour, print) like controls
    RegisterDialogs();
    RegisterEnum<TProgressBarOrientation>("TProgressBarOrientation", {"pbHorizontal", "pbVertical"});
    RegisterEnum<TProgressBarStyle>("TProgressBarStyle", {"pbstNormal", "pbstMarquee"});
    RegisterEnum<TUDOrientation>("TUDOrientation", {"udHorizontal", "udVertical"});
    DefineClass<TProgressBar, TWinControl>("TProgressBar")
        .Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100)
        .Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0)
        .Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation)
          .Default(TProgressBarOrientation::pbHorizontal)
        .Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0)
        .Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false)
        .Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10)
        .Property("Style", &TProgressBar::Style, &TProgressBar::SetStyle).Default(TProgressBarStyle::pbstNormal)
        .Property("MarqueeInterval", &TProgressBar::MarqueeInterval, &TProgressBar::SetMarqueeInterval).Default(10);
    DefineClass<TCustomUpDown, TWinControl>("TCustomUpDown")
        .NoFactory()
        .Field("ArrowKeys", &TCustomUpDown::ArrowKeys).Default(true)
        .Property("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement).Default(1)
        .Property("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax).Default(100)
        .Property("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin).Default(0)
        .Property("Orientation", &TCustomUpDown::Orientation, &TCustomUpDown::SetOrientation)
          .Default(TUDOrientation::udVertical)
        .Property("Position", &TCustomUpDown::Position, &TCustomUpDown::SetPosition).Default(0)
        .Property("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap).Default(false)
        .Event("OnChanging", &TCustomUpDown::OnChanging, "TUDChangingEvent")
        .Event("OnChangingEx", &TCustomUpDown::OnChangingEx, "TUDChangingEventEx")
        .Event("OnClick", &TCustomUpDown::OnClick, "TUDClickEvent");
    DefineClass<TUpDown, TCustomUpDown>("TUpDown");
    DefineClass<TCustomTabControl, TWinControl>("TCustomTabControl")
        .NoFactory()
        .Property("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine).Default(false)
        .Property("OwnerDraw", &TCustomTabControl::OwnerDraw, &TCustomTabControl::SetOwnerDraw).Default(false)
        .Event("OnChanging", &TCustomTabControl::OnChanging, "TTabChangingEvent")
        .Event("OnChange", &TCustomTabControl::OnChange)
        .Event("OnDrawTab", &TCustomTabControl::OnDrawTab, "TDrawTabEvent");
    DefineClass<TTabControl, TCustomTabControl>("TTabControl")
        .Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1)
        .Custom("Tabs", TTypeKind::tkString, [](TTabControl* T) { return Variant(T->Tabs()->Text()); },
                [](TTabControl* T, const Variant& V) { T->Tabs()->SetText(V.AsString()); });
    DefineClass<TTabSheet, TWinControl>("TTabSheet")
        .ObjectProperty("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
        .Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
        .Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
    RegisterEnum<TViewStyle>("TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    RegisterImageList();
    DefineClass<TListColumn, TCollectionItem>("TListColumn")
        .Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(TAlignment::taLeftJustify)
        .Property("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize).Default(false)
        .Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
        .Property("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
    DefineClass<TListColumns, TOwnedCollection>("TListColumns").NoFactory();
    DefineClass<TCustomListView, TWinControl>("TCustomListView")
        .NoFactory()
        .Property("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick).Default(true)
        .ObjectProperty("Columns", static_cast<TListColumns* (TCustomListView::*)() const>(&TCustomListView::Columns),
                        &TCustomListView::SetColumns)
        .Property("FullDrag", &TCustomListView::FullDrag, &TCustomListView::SetFullDrag).Default(false)
        .Property("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection).Default(true)
        .ObjectProperty("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages)
        .Property("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect).Default(false)
        .Property("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly).Default(false)
        .Property("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders)
          .Default(true)
        .ObjectProperty("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages)
        .Property("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle).Default(TViewStyle::vsIcon)
        .Event("OnColumnClick", &TCustomListView::OnColumnClick, "TLVColumnClickEvent")
        .Event("OnEdited", &TCustomListView::OnEdited, "TLVEditedEvent")
        .Event("OnEditing", &TCustomListView::OnEditing, "TLVEditingEvent")
        .Event("OnSelectItem", &TCustomListView::OnSelectItem, "TLVSelectItemEvent");
    DefineClass<TListView, TCustomListView>("TListView");
    DefineClass<TCustomTreeView, TWinControl>("TCustomTreeView")
        .NoFactory()
        .Property("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true)
        .Property("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19)
        .Property("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false)
        .ObjectProperty("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
        .Property("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false)
        .Field("RightClickSelect", &TCustomTreeView::RightClickSelect).Default(false)
        .Property("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true)
        .Property("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true)
        .Property("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true)
        .Event("OnChange", &TCustomTreeView::OnChange, "TTVChangedEvent")
        .Event("OnChanging", &TCustomTreeView::OnChanging, "TTVChangingEvent")
        .Event("OnExpanding", &TCustomTreeView::OnExpanding, "TTVExpandingEvent")
        .Event("OnCollapsing", &TCustomTreeView::OnCollapsing, "TTVCollapsingEvent")
        .Event("OnEdited", &TCustomTreeView::OnEdited, "TTVEditedEvent")
        .Event("OnEditing", &TCustomTreeView::OnEditing, "TTVEditingEvent")
        .Event("OnCancelEdit", &TCustomTreeView::OnCancelEdit, "TTVChangedEvent")
        .Event("OnCollapsed", &TCustomTreeView::OnCollapsed, "TTVExpandedEvent")
        .Event("OnCompare", &TCustomTreeView::OnCompare, "TTVCompareEvent")
        .Event("OnDeletion", &TCustomTreeView::OnDeletion, "TTVExpandedEvent")
        .Event("OnExpanded", &TCustomTreeView::OnExpanded, "TTVExpandedEvent")
        .Event("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex, "TTVExpandedEvent")
        .Event("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex, "TTVExpandedEvent")
        .Event("OnAdvancedCustomDraw", &TCustomTreeView::OnAdvancedCustomDraw, "TTVAdvancedCustomDrawEvent")
        .Event("OnAdvancedCustomDrawItem", &TCustomTreeView::OnAdvancedCustomDrawItem,
               "TTVAdvancedCustomDrawItemEvent");
    DefineClass<TTreeView, TCustomTreeView>("TTreeView");
    RegisterEnum<TTrackBarOrientation>("TTrackBarOrientation", {"trHorizontal", "trVertical"});
    DefineClass<TTrackBar, TWinControl>("TTrackBar")
        .Property("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency).Default(1)
        .Property("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize).Default(1)
        .Property("Max", &TTrackBar::Max, &TTrackBar::SetMax).Default(10)
        .Property("Min", &TTrackBar::Min, &TTrackBar::SetMin).Default(0)
        .Property("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation)
          .Default(TTrackBarOrientation::trHorizontal)
        .Property("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize).Default(2)
        .Property("Position", &TTrackBar::Position, &TTrackBar::SetPosition).Default(0)
        .Event("OnChange", &TTrackBar::OnChange);
    DefineClass<TStatusBar, TWinControl>("TStatusBar")
        .Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false)
        .Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText).Default(std::string())
        .Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true)
        .Event("OnDrawPanel", &TStatusBar::OnDrawPanel, "TDrawPanelEvent");
    DefineClass<TPageControl, TCustomTabControl>("TPageControl")
        .ObjectProperty("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  });
}

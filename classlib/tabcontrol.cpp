// TCustomTabControl, TTabControl and TPageControl with its TTabSheet pages.
#include "classlib/tabcontrol.h"

#include <algorithm>
#include <cstring>

#include "classlib/imagelistslot.h"
#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TCustomTabControl ----

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 289, 193);
  FTabStop = true;
  FControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks};
  FCanvas = std::make_unique<TCanvas>();
}
TCustomTabControl::~TCustomTabControl() {
  // The image list holds this control as a free-notification listener, so the link is cut before
  // the control goes away.
  if (FImages) FImages->RemoveFreeNotification(this);
  LeaveParent(this);
}

void TCustomTabControl::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysTabControl32");
  P.Style |= WS_CLIPCHILDREN;
  // These style bits are computed only here, at window creation, which is why the setters for
  // multi-line, owner draw, style and tab position recreate an existing window.
  if (FMultiLine) P.Style |= TCS_MULTILINE;
  if (FOwnerDraw) P.Style |= TCS_OWNERDRAWFIXED;
  if (FTabWidth > 0) P.Style |= TCS_FIXEDWIDTH;
  switch (FStyle) {
    case TTabStyle::tsTabs: break;
    case TTabStyle::tsButtons: P.Style |= TCS_BUTTONS; break;
    case TTabStyle::tsFlatButtons: P.Style |= TCS_BUTTONS | TCS_FLATBUTTONS; break;
  }
  switch (FTabPosition) {
    case TTabPosition::tpTop: break;
    case TTabPosition::tpBottom: P.Style |= TCS_BOTTOM; break;
    case TTabPosition::tpLeft: P.Style |= TCS_VERTICAL; break;
    case TTabPosition::tpRight: P.Style |= TCS_VERTICAL | TCS_RIGHT; break;
  }
}

void TCustomTabControl::SetTabPosition(TTabPosition V) {
  if (FTabPosition == V) return;
  FTabPosition = V;
  // A recreated window picks up the new style bits. Without a window only the layout changes,
  // since DisplayRect then works from FTabPosition.
  if (HandleAllocated()) RecreateWnd();
  else Realign();
}

void TCustomTabControl::SetStyle(TTabStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControl::SetTabWidth(int V) {
  // Width and height travel as the two 16-bit halves of one message parameter, so larger values
  // would be cut off.
  V = std::clamp(V, 0, 0xFFFF);
  if (FTabWidth == V) return;
  // Going from 0 to 80 needs a new window, because TCS_FIXEDWIDTH is set in CreateParams, and
  // CreateWnd then sends the size. Going from 80 to 100 keeps the style, so a size message is
  // enough.
  const bool fixedBefore = FTabWidth > 0;
  FTabWidth = V;
  // the window takes a width only while it has the fixed-width style
  if (HandleAllocated() && fixedBefore != (V > 0)) RecreateWnd();
  else SendTabSize();
}

void TCustomTabControl::SetTabHeight(int V) {
  V = std::clamp(V, 0, 0xFFFF);
  if (FTabHeight == V) return;
  FTabHeight = V;
  SendTabSize();
}

void TCustomTabControl::SendTabSize() {
  if (!HandleAllocated()) return;
  SendMessageA(FHandle, TCM_SETITEMSIZE, 0, LPARAM(MAKELONG(uint16_t(FTabWidth), uint16_t(FTabHeight))));
  Realign();  // the page area follows the row height
}

void TCustomTabControl::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  // the window draws with the old source until it is told of the new one
  auto Old = ExchangeImageList(this, FImages, FImageSource, V);
  if (HandleAllocated()) {
    SendMessageA(FHandle, TCM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(FImageSource.get())));
    // Every tab is rewritten because its image number depends on FImages: SyncTabs writes -1 when
    // there is no list.
    SyncTabs();
  }
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // Drops the pointer when the image list is being destroyed, so that neither SyncTabs nor the
  // destructor uses a dead object.
  if (Operation == TOperation::opRemove && AComponent == FImages) SetImages(nullptr);
}

int TCustomTabControl::GetImageIndex(int TabIndex) { return TabIndex; }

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

// The order matters: image list and tab size go in first, then SyncTabs creates the tabs, and only
// then can the index remembered by SetTabIndex be selected, because a tab must exist before it can
// be chosen.
void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  if (FImageSource) SendMessageA(FHandle, TCM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(FImageSource.get())));
  if (FTabWidth || FTabHeight) SendTabSize();
  SyncTabs();
  if (FSavedIndex >= 0) SendMessageA(FHandle, TCM_SETCURSEL, WPARAM(FSavedIndex), 0);
  FSavedIndex = -1;
  Realign();
}

// Makes the window's tabs match TabCaptions, reusing existing items. Surplus tabs are deleted from
// the end, the first n are overwritten and the rest inserted. With 2 tabs and 3 captions, tabs 0
// and 1 are rewritten and tab 2 is inserted; with 5 tabs and 3 captions, tabs 4 and 3 are deleted
// first.
void TCustomTabControl::SyncTabs() {
  if (!HandleAllocated()) return;
  int cur = int(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
  std::vector<std::string> caps = TabCaptions();
  int n = int(SendMessageA(FHandle, TCM_GETITEMCOUNT, 0, 0));
  while (n > int(caps.size())) SendMessageA(FHandle, TCM_DELETEITEM, WPARAM(--n), 0);
  for (int i = 0; i < int(caps.size()); ++i) {
    TCITEMA it;
    it.mask = TCIF_TEXT | TCIF_IMAGE;
    // Points into caps, which therefore has to outlive the message calls below.
    it.pszText = caps[size_t(i)].data();
    it.iImage = FImages ? GetImageIndex(i) : -1;
    if (i < n) SendMessageA(FHandle, TCM_SETITEMA, WPARAM(i), LPARAM(&it));
    else SendMessageA(FHandle, TCM_INSERTITEMA, WPARAM(i), LPARAM(&it));
  }
  // The selection is restored by number, not by content. If the old index no longer exists nothing
  // is selected here; TPageControl corrects the choice in PagesChanged.
  if (cur >= 0 && cur < int(caps.size())) SendMessageA(FHandle, TCM_SETCURSEL, WPARAM(cur), 0);
  if (FMultiLine) Realign();  // the rows, and so the page area, follow the tabs
}

int TCustomTabControl::TabIndex() {
  if (!HandleAllocated()) return FSavedIndex;
  return int(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
}
void TCustomTabControl::SetTabIndex(int V) {
  // Before the window exists the index is only stored. TabIndex reads it back from there and
  // CreateWnd applies it.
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
    // An estimate until the window can be asked. At the initial size of 289 by 193 with tabs on
    // top, the result is left 4, top 26, right 285, bottom 189.
    InflateRect(&r, -4, -4);
    switch (FTabPosition) {  // one row of tabs on their side
      case TTabPosition::tpTop: r.top += 22; break;
      case TTabPosition::tpBottom: r.bottom -= 22; break;
      case TTabPosition::tpLeft: r.left += 22; break;
      case TTabPosition::tpRight: r.right -= 22; break;
    }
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
  if (RouteMouseToNativeControl(M)) return;
  if (M.Msg == CN_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    // The canvas only borrows the device context for this call: its state is saved first, and the
    // canvas lets go of the handle before that state is restored.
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
      // A result of 1 tells the tab window to keep the current tab; TCN_SELCHANGE arrives only
      // after a permitted change.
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
  // Pages start hidden; TPageControl::SetActivePage shows the chosen one and hides the one before
  // it.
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
  // Must be set before InsertPage, which may activate the page: SetActivePage ignores a page whose
  // FPageControl is another control. The qualified SetParent call below avoids coming back here
  // through TTabSheet::SetParent.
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
  // Clamped after the erase, so V is the final position. With 3 pages, V = 5 becomes 2, the last
  // place.
  V = std::clamp(V, 0, int(p.size()));
  p.insert(p.begin() + V, this);
  FPageControl->PagesChanged();
}
void TTabSheet::SetImageIndex(int V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  if (FPageControl) FPageControl->SyncTabs();
}

// Counts only pages with visible tabs, so it can differ from PageIndex. With pages A, B (hidden
// tab) and C, page C has PageIndex 2 but TabIndex 1, and B has -1.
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
  // A page's destructor calls RemovePage while FPageControl is set, so pages that outlive this
  // point must no longer refer to the control.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
}

int TPageControl::GetImageIndex(int TabIndex) {
  for (TTabSheet* s : FPages)
    if (s->TabIndex() == TabIndex) return s->FImageIndex;
  return -1;
}

std::vector<std::string> TPageControl::TabCaptions() {
  std::vector<std::string> out;
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) out.push_back(p->Caption());
  return out;
}

void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  // The tab has to exist before SetActivePage can select it.
  PagesChanged();
  if (!FActivePage && Page->FTabVisible) SetActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  bool wasActive = FActivePage == Page;
  // The successor is looked up while Page is still in the list, since the search starts from its
  // position. The search can come full circle and return Page itself, which is why that result is
  // turned into no page below.
  TTabSheet* next = wasActive ? FindNextPage(Page, true, true) : nullptr;
  FPages.erase(it);
  if (wasActive) {
    FActivePage = nullptr;
    SetActivePage(next != Page ? next : nullptr);
  }
  PagesChanged();
}

// SyncTabs keeps the selected number, so the active page's tab is selected again afterwards. If A,
// B, C with B active becomes B, C, A, index 1 would now mean C; SetTabIndex moves it to 0.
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
    // The new page is shown before the old one is hidden, so the page area is not empty in
    // between. No events are raised here; callers that want them use CanChange and Change.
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
  // An index out of range leaves no page active.
  SetActivePage(V >= 0 && V < int(FPages.size()) ? FPages[size_t(V)] : nullptr);
}

// Walks the list cyclically and tests the starting page last, so Cur itself is returned when no
// other page qualifies. If Cur is not in the list, the start is chosen so that the first step
// lands on page 0 going forward, or on the last page going backward.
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

// Turns the tab the user selected into the active page before OnChange runs, so handlers already
// see the new page. The test for tab >= 0 matters because pages with hidden tabs also report -1
// and would match when nothing is selected.
void TPageControl::Change() {
  int tab = TabIndex();
  for (TTabSheet* p : FPages)
    if (p->TabIndex() == tab && tab >= 0) {
      SetActivePage(p);
      break;
    }
  TCustomTabControl::Change();
}

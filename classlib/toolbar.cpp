// TToolBar and TToolButton.
#include "classlib/toolbar.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/controls.h"


namespace {

// Components of one owner hear of each other's removal through the owner, except while the
// owner frees them all: then a partner may already be gone and must not be touched. A partner
// of another owner is linked both ways and tells us when it goes, so it is alive while held.
bool Linked(TComponent* Self, TComponent* Partner) {
  // A Self without an owner counts as linked to any partner, even an ownerless one, because no
  // shared owner exists to pass on the removal.
  return Partner && !(Self->Owner() && Self->Owner() == Partner->Owner());
}

}  // namespace

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  RegisterToolBarControls();
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
  // leave the bar while this is still a tool button, so that it forgets it
  SetParent(nullptr);
  // A menu of the same owner may already be freed at this point, so only a linked one is called.
  if (FMenuLinked) FDropdownMenu->RemoveFreeNotification(this);
}

// The position is searched for on each call instead of being stored, so moving or removing buttons
// leaves no stale number behind. Without a bar it is -1, which UpdateButton ignores.
int TToolButton::Index() const {
  if (!FToolBar) return -1;
  auto& v = FToolBar->FButtons;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void TToolButton::SetIndex(int V) {
  if (!FToolBar) return;
  auto& v = FToolBar->FButtons;
  int from = Index();
  // Out-of-range values go to the nearest end: with four buttons, 9 becomes 3 and -5 becomes 0.
  V = std::clamp(V, 0, int(v.size()) - 1);
  if (V == from) return;
  // V is the final position, counted after the removal: moving A from 0 to 2 in A B C D gives B C
  // A D. The rebuild then renumbers the native buttons, whose command ids are their positions.
  v.erase(v.begin() + from);
  v.insert(v.begin() + V, this);
  FToolBar->RebuildButtons();
}

void TToolButton::Changed() {
  if (FToolBar) FToolBar->UpdateButton(Index());
}

void TToolButton::SetImageIndex(int V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  Changed();
}

void TToolButton::SetStyle(TToolButtonStyle V) {
  if (FStyle == V) return;
  // Read before FStyle changes, so that only a button turning into a separator has its width
  // reset, not one switching between the two gap styles. The reset goes through
  // TControl::SetBounds to bypass this class's override, since the rebuild below sends the width
  // anyway.
  bool wasSep = IsSeparator();
  FStyle = V;
  // a separator is a gap, 8 pixels unless its Width says otherwise
  if (IsSeparator() && !wasSep && !ComponentState().Contains(csLoading)) TControl::SetBounds(FLeft, FTop, 8, FHeight);
  if (FToolBar) FToolBar->RebuildButtons();
}

void TToolButton::SetDown(bool V) {
  if (FDown == V) return;
  FDown = V;
  // Neighbours are released only when a button goes down. Setting Down to false touches no other
  // button, so a group may end up with none down.
  if (V && FToolBar) FToolBar->UpdateGroup(this);
  Changed();
}

void TToolButton::SetGrouped(bool V) {
  if (FGrouped == V) return;
  FGrouped = V;
  Changed();
}

void TToolButton::SetMarked(bool V) {
  if (FMarked == V) return;
  FMarked = V;
  Changed();
}

void TToolButton::SetIndeterminate(bool V) {
  if (FIndeterminate == V) return;
  FIndeterminate = V;
  Changed();
}

void TToolButton::SetDropdownMenu(TPopupMenu* V) {
  if (FDropdownMenu == V) return;
  // This must run before FMenuLinked is overwritten, because the flag still describes the old menu
  // here.
  if (FMenuLinked) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = V;
  FMenuLinked = Linked(this, V);
  if (V) V->FreeNotification(this);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FDropdownMenu) {
    FDropdownMenu = nullptr;
    // With the flag cleared, neither the destructor nor a later SetDropdownMenu calls the menu
    // that is going away.
    FMenuLinked = false;
  }
}

void TToolButton::Paint() {
  // The native bar draws the other styles. A divider adds an etched line in the middle of its gap:
  // with a width of 8 the rectangle runs from 3 to 5, and only its left edge is drawn.
  if (FStyle != tbsDivider) return;
  RECT r{FWidth / 2 - 1, 0, FWidth / 2 + 1, FHeight};
  DrawEdge(Canvas()->Handle(), &r, EDGE_ETCHED, BF_LEFT);
}

void TToolButton::SetEnabled(bool V) {
  TGraphicControl::SetEnabled(V);
  Changed();
}

void TToolButton::SetVisible(bool V) {
  TGraphicControl::SetVisible(V);
  Changed();
}

void TToolButton::SetText(const std::string& V) {
  TGraphicControl::SetText(V);
  Changed();
}

void TToolButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Worked out before the inherited call, which overwrites FWidth. The FPlacing test breaks a
  // loop: UpdateButtonBounds calls SetBounds, and without the test a changed gap would call
  // UpdateButton, which calls UpdateButtonBounds again.
  bool gapChanged = IsSeparator() && AWidth != FWidth && FToolBar && !FToolBar->FPlacing;
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (gapChanged) Changed();
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterToolBarControls();
  // the native bar captures the mouse itself (a drop-down menu may have eaten the release) and
  // paints its whole background
  FControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks, csOpaque};
  FCanvas = std::make_unique<TCanvas>();
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

TToolBar::~TToolBar() {
  // Buttons may outlive the bar or be freed later by the base class. With FToolBar null, their
  // Index and Changed no longer reach into the bar.
  for (TToolButton* b : FButtons) b->FToolBar = nullptr;
  FButtons.clear();
  // The native bar holds a plain pointer to the image source, so it is taken away before
  // FImageSource is destroyed with the other members.
  if (HandleAllocated()) SendMessageA(FHandle, TB_SETIMAGELIST, 0, 0);
  if (FImagesLinked) FImages->RemoveFreeNotification(this);
}

void TToolBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "ToolbarWindow32");
  // the class library places and sizes the bar itself
  P.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  // Flat and List are window styles read only here, which is why their setters recreate the
  // window.
  if (FFlat) P.Style |= TBSTYLE_FLAT;
  if (FList) P.Style |= TBSTYLE_LIST;
}

void TToolBar::CreateWnd() {
  TWinControl::CreateWnd();
  // The native bar needs the structure size before the first button is added.
  SendMessageA(FHandle, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(FHandle, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  SendMessageA(FHandle, TB_SETIMAGELIST, 0, LPARAM(FImageSource.get()));
  // Without images the picture size is set to zero, so that no room is kept for pictures.
  if (!FImages) SendMessageA(FHandle, TB_SETBITMAPSIZE, 0, 0);
  SendMessageA(FHandle, TB_SETBUTTONSIZE, 0, MAKELPARAM(WORD(FButtonWidth), WORD(FButtonHeight)));
  // The buttons come last because the rebuild reads their rectangles back, and those depend on the
  // images and sizes set above.
  RebuildButtons();
}

void TToolBar::Loaded() {
  TWinControl::Loaded();
  // RebuildButtons and UpdateButton do nothing while csLoading is set, so changes made during
  // loading reach the native bar here in one pass.
  RebuildButtons();
}

namespace {

// Translates a button's state into the native record. The command id is the button's position in
// FButtons, and CNCommand, DropDownNotify and CustomDrawNotify rely on this to find the button
// again.
TBBUTTON Record(TToolButton* b, int index, bool captions) {
  TBBUTTON r;
  r.idCommand = index;
  r.dwData = DWORD_PTR(b);
  switch (b->Style()) {
    case tbsButton: r.fsStyle = BTNS_BUTTON; break;
    case tbsCheck: r.fsStyle = b->Grouped() ? BTNS_CHECKGROUP : BTNS_CHECK; break;
    case tbsDropDown: r.fsStyle = BTNS_DROPDOWN; break;
    case tbsSeparator:
    case tbsDivider: r.fsStyle = BTNS_SEP; break;
  }
  // For a separator this field holds the gap's width in pixels, not an image index. It is at least
  // 1, so a width of 0 is sent as 1.
  r.iBitmap = b->IsSeparator() ? std::max(1, b->Width()) : b->ImageIndex();
  if (b->Enabled()) r.fsState |= TBSTATE_ENABLED;
  // A check button stays down as checked; the other styles have no lasting checked state and are
  // shown as pressed.
  if (b->Down()) r.fsState |= b->Style() == tbsCheck ? TBSTATE_CHECKED : TBSTATE_PRESSED;
  if (!b->Visible()) r.fsState |= TBSTATE_HIDDEN;
  if (b->Marked()) r.fsState |= TBSTATE_MARKED;
  if (b->Indeterminate()) r.fsState |= TBSTATE_INDETERMINATE;
  // -1 stands for no text: captions off, a separator or an empty caption. UpdateButton tests for
  // the same value.
  r.iString = captions && !b->IsSeparator() && !b->Caption().empty() ? INT_PTR(b->Caption().c_str()) : -1;
  return r;
}

}  // namespace

// Replaces all native buttons from FButtons. Inserting, moving or removing one button shifts the
// positions of those behind it, and with them their command ids, so a change of order comes here
// and not to UpdateButton.
void TToolBar::RebuildButtons() {
  if (!HandleAllocated() || ComponentState().Contains(csLoading)) return;
  SendMessageA(FHandle, WM_SETREDRAW, FALSE, 0);
  // Deleting from the end keeps the remaining indices valid.
  for (int i = int(SendMessageA(FHandle, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i)
    SendMessageA(FHandle, TB_DELETEBUTTON, WPARAM(i), 0);
  for (int i = 0; i < int(FButtons.size()); ++i) {
    TBBUTTON r = Record(FButtons[size_t(i)], i, FShowCaptions);
    SendMessageA(FHandle, TB_ADDBUTTONSA, 1, LPARAM(&r));
  }
  SendMessageA(FHandle, WM_SETREDRAW, TRUE, 0);
  // Nothing was painted while redraw was off, so the whole bar is marked for repainting.
  Invalidate();
  UpdateButtonBounds();
}

void TToolBar::UpdateButton(int Index) {
  // Before the window exists or while loading there is nothing to update; CreateWnd and Loaded
  // send the full set later. The range test also absorbs the -1 of a button without a bar.
  if (!HandleAllocated() || Index < 0 || Index >= int(FButtons.size()) || ComponentState().Contains(csLoading)) return;
  TToolButton* b = FButtons[size_t(Index)];
  TBBUTTON r = Record(b, Index, FShowCaptions);
  TBBUTTONINFOA info;
  // TBIF_BYINDEX makes the native bar take WPARAM as a position instead of a command id.
  info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE | TBIF_LPARAM | TBIF_TEXT;
  info.idCommand = r.idCommand;
  info.iImage = r.iBitmap;
  info.fsState = r.fsState;
  info.fsStyle = r.fsStyle;
  info.lParam = r.dwData;
  info.pszText = r.iString == -1 ? nullptr : const_cast<char*>(b->Caption().c_str());
  // Only a gap has its width sent; the native bar sizes the other buttons, and UpdateButtonBounds
  // copies the result back.
  if (b->IsSeparator()) {
    info.dwMask |= TBIF_SIZE;
    info.cx = WORD(std::max(1, b->Width()));
  }
  SendMessageA(FHandle, TB_SETBUTTONINFOA, WPARAM(Index), LPARAM(&info));
  // A new caption, gap or visibility can shift the buttons behind this one, so all rectangles are
  // read again.
  UpdateButtonBounds();
}

// Copies the native layout into the TToolButton children, so that Left, Top, Width and Height
// match what is drawn. FPlacing marks these SetBounds calls as results of the layout, not as
// requests for a new gap. A hidden button has no native rectangle and keeps its last bounds.
void TToolBar::UpdateButtonBounds() {
  if (!HandleAllocated()) return;
  FPlacing = true;
  for (int i = 0; i < int(FButtons.size()); ++i) {
    RECT r;
    if (SendMessageA(FHandle, TB_GETITEMRECT, WPARAM(i), LPARAM(&r)))
      FButtons[size_t(i)]->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  FPlacing = false;
}

// A grouped check button going down releases the grouped check buttons next to it.
void TToolBar::UpdateGroup(TToolButton* Pressed) {
  if (Pressed->Style() != tbsCheck || !Pressed->Grouped()) return;
  int at = Pressed->Index();
  // Walks outwards in both directions and stops at the first button that is not a grouped check
  // button. With grouped checks at 0, 1 and 3 and a separator at 2, pressing 1 releases 0 but
  // leaves 3 alone.
  for (int dir : {-1, 1}) {
    for (int k = at + dir; k >= 0 && k < int(FButtons.size()); k += dir) {
      TToolButton* b = FButtons[size_t(k)];
      if (b->Style() != tbsCheck || !b->Grouped()) break;
      if (b->FDown) {
        b->FDown = false;
        UpdateButton(k);
      }
    }
  }
}

// Check buttons change on the native side when clicked; their Down follows before OnClick.
void TToolBar::SyncDownStates() {
  // All check buttons are read, not just the one clicked, because the native bar may have released
  // others of its group. FDown is written directly, since the native side already shows this
  // state.
  for (int i = 0; i < int(FButtons.size()); ++i) {
    TToolButton* b = FButtons[size_t(i)];
    if (b->Style() == tbsCheck) b->FDown = SendMessageA(FHandle, TB_ISBUTTONCHECKED, WPARAM(i), 0) != 0;
  }
}

void TToolBar::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  if (FImagesLinked) FImages->RemoveFreeNotification(this);
  FImages = V;
  FImagesLinked = Linked(this, V);
  // The new source is built and handed to the native bar before the assignment to FImageSource
  // destroys the old one, so the bar never points at a freed source.
  auto fresh = V ? NewImageListSource(V) : nullptr;
  if (HandleAllocated()) {
    SendMessageA(FHandle, TB_SETIMAGELIST, 0, LPARAM(fresh.get()));
    if (!V) SendMessageA(FHandle, TB_SETBITMAPSIZE, 0, 0);
  }
  FImageSource = std::move(fresh);
  if (V) V->FreeNotification(this);
  UpdateButtonBounds();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FImages) {
    FImagesLinked = false;  // it is going: no more calls on it
    SetImages(nullptr);
  }
}

void TToolBar::SetButtonWidth(int V) {
  if (FButtonWidth == V) return;
  FButtonWidth = V;
  // Before the window exists the size is only stored; CreateWnd sends it.
  if (HandleAllocated()) SendMessageA(FHandle, TB_SETBUTTONSIZE, 0, MAKELPARAM(WORD(FButtonWidth), WORD(FButtonHeight)));
  UpdateButtonBounds();
}

void TToolBar::SetButtonHeight(int V) {
  if (FButtonHeight == V) return;
  FButtonHeight = V;
  if (HandleAllocated()) SendMessageA(FHandle, TB_SETBUTTONSIZE, 0, MAKELPARAM(WORD(FButtonWidth), WORD(FButtonHeight)));
  UpdateButtonBounds();
}

void TToolBar::SetFlat(bool V) {
  if (FFlat == V) return;
  FFlat = V;
  RecreateWnd();
}

void TToolBar::SetList(bool V) {
  if (FList == V) return;
  FList = V;
  RecreateWnd();
}

void TToolBar::SetShowCaptions(bool V) {
  if (FShowCaptions == V) return;
  FShowCaptions = V;
  // Captions enter each button's record, so a full rebuild is needed.
  RebuildButtons();
}

void TToolBar::SetEdgeBorders(TEdgeBorders V) {
  if (FEdgeBorders == V) return;
  FEdgeBorders = V;
  EdgesChanged();
}
void TToolBar::SetEdgeInner(TEdgeStyle V) {
  if (FEdgeInner == V) return;
  FEdgeInner = V;
  EdgesChanged();
}
void TToolBar::SetEdgeOuter(TEdgeStyle V) {
  if (FEdgeOuter == V) return;
  FEdgeOuter = V;
  EdgesChanged();
}
void TToolBar::EdgesChanged() {
  if (!HandleAllocated()) return;
  // Nothing is moved or resized; SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where the
  // edges take their space. Realign follows because the client area may have changed.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Realign();
}

void TToolBar::PaintEdges() {
  UINT edge = 0;
  if (FEdgeOuter == TEdgeStyle::esRaised) edge |= BDR_RAISEDOUTER;
  if (FEdgeOuter == TEdgeStyle::esLowered) edge |= BDR_SUNKENOUTER;
  if (FEdgeInner == TEdgeStyle::esRaised) edge |= BDR_RAISEDINNER;
  if (FEdgeInner == TEdgeStyle::esLowered) edge |= BDR_SUNKENINNER;
  UINT sides = (FEdgeBorders.Contains(ebLeft) ? BF_LEFT : 0) | (FEdgeBorders.Contains(ebTop) ? BF_TOP : 0) |
               (FEdgeBorders.Contains(ebRight) ? BF_RIGHT : 0) | (FEdgeBorders.Contains(ebBottom) ? BF_BOTTOM : 0);
  // Nothing is drawn unless there is at least one edge style and one side.
  if (!edge || !sides) return;
  RECT wr;
  GetWindowRect(FHandle, &wr);
  // A window DC has its origin at the window's corner, so screen coordinates become a size: a
  // window from (10, 20) to (160, 49) gives (0, 0, 150, 29).
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  HDC dc = GetWindowDC(FHandle);
  DrawEdge(dc, &r, edge, sides);
  ReleaseDC(FHandle, dc);
}

// Turns the native paint stages into events and the handlers' answers into result flags. Native
// item numbers are command ids, hence positions in FButtons.
void TToolBar::CustomDrawNotify(TMessage& M) {
  auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(M.LParam);
  M.Result = CDRF_DODEFAULT;
  DWORD stage = cd->nmcd.dwDrawStage;
  TRect r(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
  bool def = true;
  // Drawing stages for single buttons are requested only when some handler wants them.
  bool buttonEvents = OnCustomDrawButton || OnAdvancedCustomDrawButton;
  // The canvas borrows the native DC for this one notification. It is released on the normal path
  // and on an exception, so that no handler is left with a DC that is no longer valid.
  FCanvas->SetHandle(cd->nmcd.hdc);
  try {
    if (stage == CDDS_PREPAINT) {
      if (OnCustomDraw) OnCustomDraw(this, r, def);
      // Both handlers share def: the second sees the value the first left, and the final value
      // decides whether the native drawing happens.
      if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, r, TCustomDrawStage::cdPrePaint, def);
      M.Result = (def ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT) | (buttonEvents ? CDRF_NOTIFYITEMDRAW : 0) |
                 (OnAdvancedCustomDraw ? CDRF_NOTIFYPOSTPAINT : 0);
    } else if (stage == CDDS_POSTPAINT) {
      if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, r, TCustomDrawStage::cdPostPaint, def);
    } else if (stage == CDDS_ITEMPREPAINT || stage == CDDS_ITEMPOSTPAINT) {
      int i = int(cd->nmcd.dwItemSpec);
      if (i >= 0 && i < int(FButtons.size())) {
        TToolButton* b = FButtons[size_t(i)];
        UINT u = cd->nmcd.uItemState;
        TCustomDrawState st;
        if (u & CDIS_SELECTED) st.Include(TCustomDrawStateItem::cdsSelected);
        if (u & CDIS_CHECKED) st.Include(TCustomDrawStateItem::cdsChecked);
        if (u & CDIS_DISABLED) st.Include(TCustomDrawStateItem::cdsDisabled);
        if (u & CDIS_HOT) st.Include(TCustomDrawStateItem::cdsHot);
        if (u & CDIS_INDETERMINATE) st.Include(TCustomDrawStateItem::cdsGrayed);
        TTBCustomDrawFlags flags;
        if (stage == CDDS_ITEMPREPAINT) {
          if (OnCustomDrawButton) OnCustomDrawButton(this, b, st, def);
          if (OnAdvancedCustomDrawButton)
            OnAdvancedCustomDrawButton(this, b, st, TCustomDrawStage::cdPrePaint, flags, def);
          // Skipping the default drawing drops the flags, which only adjust that drawing.
          if (!def) {
            M.Result = CDRF_SKIPDEFAULT;
          } else {
            using F = TTBCustomDrawFlag;
            M.Result = (flags.Contains(F::tbNoEdges) ? TBCDRF_NOEDGES : 0) |
                       (flags.Contains(F::tbHiliteHotTrack) ? TBCDRF_HILITEHOTTRACK : 0) |
                       (flags.Contains(F::tbNoOffset) ? TBCDRF_NOOFFSET : 0) |
                       (flags.Contains(F::tbNoMark) ? TBCDRF_NOMARK : 0) |
                       (flags.Contains(F::tbNoEtchedEffect) ? TBCDRF_NOETCHEDEFFECT : 0);
          }
          // Added in both cases, so the post-paint event is also requested for a button the
          // handler painted itself.
          if (OnAdvancedCustomDrawButton) M.Result |= CDRF_NOTIFYPOSTPAINT;
        } else if (OnAdvancedCustomDrawButton) {
          // After painting, def and flags have no effect; they are passed only because the event
          // takes them.
          OnAdvancedCustomDrawButton(this, b, st, TCustomDrawStage::cdPostPaint, flags, def);
        }
      }
    }
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    throw;
  }
  FCanvas->SetHandle(nullptr);
}

// The arrow of a drop-down button: its menu drops below the button and runs until closed.
// A button without a menu takes the press as a click.
void TToolBar::DropDownNotify(TMessage& M) {
  auto* n = reinterpret_cast<NMTOOLBARA*>(M.LParam);
  int i = n->iItem;
  M.Result = TBDDRET_DEFAULT;
  if (i < 0 || i >= int(FButtons.size())) return;
  TToolButton* b = FButtons[size_t(i)];
  TPopupMenu* menu = b->DropdownMenu();
  if (!menu) {
    M.Result = TBDDRET_TREATPRESSED;
    return;
  }
  // The button's bounds are client coordinates of the bar, so its lower left corner is converted
  // to the screen: Left 23, Top 2 and Height 22 give the client point (23, 24).
  TPoint p = ClientToScreen(TPoint(b->Left(), b->Top() + b->Height()));
  menu->SetPopupComponent(b);
  menu->Popup(p.X, p.Y);
  // The handlers run by the menu may have destroyed the window, so it is checked again before the
  // message is sent.
  if (HandleAllocated()) SendMessageA(FHandle, CN_DROPDOWNCLOSED, 0, 0);
}

void TToolBar::WndProc(TMessage& M) {
  // Cases that return are finished here; the others go on to the mouse routing and then to the
  // inherited handling. For non-client painting and font changes the inherited part runs first, so
  // that the edges are drawn over its result and the rectangles are read with the new font.
  switch (M.Msg) {
    case CN_COMMAND: CNCommand(M); return;
    case CN_NOTIFY: if (CNNotify(M)) return; break;
    case CM_CONTROLLISTCHANGE: CMControlListChange(M); break;  // and on to the default handling
    case WM_NCCALCSIZE: WMNcCalcSize(M); return;
    case WM_NCPAINT: TWinControl::WndProc(M); PaintEdges(); return;
    case WM_SETFONT: TWinControl::WndProc(M); UpdateButtonBounds(); return;
    case CM_FONTCHANGED: TWinControl::WndProc(M); UpdateButtonBounds(); return;
  }
  if (RouteMouseToNativeBar(M)) return;
  TWinControl::WndProc(M);
}

// A native button's click: the command id is the button's index.
void TToolBar::CNCommand(TMessage& M) {
  int i = LOWORD(M.WParam);
  M.Result = 0;
  if (i >= 0 && i < int(FButtons.size())) {
    SyncDownStates();
    // Click comes last because its handler may add, move or remove buttons; nothing here uses the
    // index or FButtons afterwards.
    FButtons[size_t(i)]->Click();
  }
}

bool TToolBar::CNNotify(TMessage& M) {
  // True means M.Result is set and WndProc must stop; other notifications take the inherited
  // route.
  switch (reinterpret_cast<NMHDR*>(M.LParam)->code) {
    case NM_CUSTOMDRAW: CustomDrawNotify(M); return true;
    case TBN_DROPDOWN: DropDownNotify(M); return true;
  }
  return false;
}

// A tool button put on the bar (LParam set) or taken off it.
void TToolBar::CMControlListChange(TMessage& M) {
  auto* c = reinterpret_cast<TControl*>(M.WParam);
  // Controls that are not tool buttons may be put on the bar too, but they get no native button.
  if (M.LParam) {
    if (auto* b = dynamic_cast<TToolButton*>(c)) {
      b->FToolBar = this;
      FButtons.push_back(b);
      RebuildButtons();
    }
    return;
  }
  // Only addresses are compared, without a dynamic_cast: a control may leave its parent from a
  // destructor, when the cast might no longer find a TToolButton.
  auto it = std::find_if(FButtons.begin(), FButtons.end(), [c](TToolButton* b) { return static_cast<TControl*>(b) == c; });
  if (it != FButtons.end()) {
    (*it)->FToolBar = nullptr;
    FButtons.erase(it);
    RebuildButtons();
  }
}

// The edges take their width from the client area.
void TToolBar::WMNcCalcSize(TMessage& M) {
  // The inherited handling sets the client rectangle first; the edges are then cut from its
  // result.
  TWinControl::WndProc(M);
  auto* r = reinterpret_cast<RECT*>(M.LParam);
  // Each edge style other than esNone takes one pixel. A raised inner and a lowered outer edge
  // give 2, so with only ebTop the client area starts 2 pixels lower.
  int e = (FEdgeInner != TEdgeStyle::esNone) + (FEdgeOuter != TEdgeStyle::esNone);
  if (FEdgeBorders.Contains(ebLeft)) r->left += e;
  if (FEdgeBorders.Contains(ebTop)) r->top += e;
  if (FEdgeBorders.Contains(ebRight)) r->right -= e;
  if (FEdgeBorders.Contains(ebBottom)) r->bottom -= e;
  // Keeps a very small bar from getting a negative size: a width of 1 less 2 on both sides gives
  // left 2 and right -1, and right is raised to 2.
  r->right = std::max(r->right, r->left);
  r->bottom = std::max(r->bottom, r->top);
}

// The native bar takes the mouse itself (the buttons are drawn by it, not by the children); the
// control's own mouse events follow and the bar's result stands. False for other messages.
bool TToolBar::RouteMouseToNativeBar(TMessage& M) {
  if (M.Msg < WM_MOUSEFIRST || M.Msg > WM_MBUTTONDBLCLK || M.Msg == WM_MOUSEWHEEL || !HandleAllocated()) return false;
  DefaultHandler(M);
  // Saved because the control's own handling may overwrite M.Result.
  LRESULT r = M.Result;
  // TControl's version is called, not TWinControl's, which keeps the mouse message with the bar. A
  // disabled bar or parent raises no mouse events.
  if (IsEnabledChain()) TControl::WndProc(M);
  M.Result = r;
  return true;
}

void RegisterToolBarControls() {
  // Both constructors call this, so the classes are registered by the time the first bar or button
  // exists. Later calls do nothing, and concurrent callers wait for the first to finish.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterImageList();
    RegisterEnum<TToolButtonStyle>("TToolButtonStyle", {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"});
    DefineClass<TToolButton, TGraphicControl>("TToolButton")
        .Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1)
        .Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton)
        .Property("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false)
        .Property("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false)
        .Property("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(false)
        .Property("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false)
        .ObjectProperty("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
    RegisterEnum<TEdgeBorder>("TEdgeBorder", {"ebLeft", "ebTop", "ebRight", "ebBottom"});
    RegisterEnum<TEdgeStyle>("TEdgeStyle", {"esNone", "esRaised", "esLowered"});
    // The three edge defaults together describe a sunken outer and a raised inner line along the
    // top, the pair DrawEdge knows as EDGE_ETCHED.
    DefineClass<TToolBar, TWinControl>("TToolBar")
        .Property("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders).Default(TEdgeBorders{ebTop})
        .Property("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner).Default(TEdgeStyle::esRaised)
        .Property("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter).Default(TEdgeStyle::esLowered)
        .Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23)
        .Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22)
        .Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false)
        .Property("List", &TToolBar::List, &TToolBar::SetList).Default(false)
        .Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false)
        .ObjectProperty("Images", &TToolBar::Images, &TToolBar::SetImages)
        .Event("OnCustomDraw", &TToolBar::OnCustomDraw, "TTBCustomDrawEvent")
        .Event("OnCustomDrawButton", &TToolBar::OnCustomDrawButton, "TTBCustomDrawBtnEvent")
        .Event("OnAdvancedCustomDraw", &TToolBar::OnAdvancedCustomDraw, "TTBAdvancedCustomDrawEvent")
        .Event("OnAdvancedCustomDrawButton", &TToolBar::OnAdvancedCustomDrawButton, "TTBAdvancedCustomDrawBtnEvent");
  });
}

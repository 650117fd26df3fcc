/*
 * Implements a tab control with skinned tabs, button and menu tabs, close buttons and docking.
 * ComposeFace builds the face in the cache bitmap of FSkinData: frame, page background, tab band,
 * then the tabs. PaintControl and the pages copy from that cache, and BackgroundDirty makes the
 * next painting compose it again. LayoutTabContent places a tab's contents for the painters and
 * for the mouse code, so picture and hit area agree. The hot, pressed and dropped-down fields hold
 * page indexes, while the tab window's messages take tab indexes, which count visible tabs only.
 */
#include "skin/controls/page_control.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/box_shared.h"
#include "skin/controls/control_frame.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {
// A button-down on a close button arms the button-up on it; one flag for all page controls.
bool PageCloseButtonPressed = false;
// SendTabPadding runs from UpdateCloseButtonMetrics only when it is not already running.
bool PagePaddingBusy = false;

TRect OffsetTabRect(TRect R, int DX, int DY) { return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY); }

// The parent's background copied over R of Bmp (the control at Origin in its parent), or its fill colour.
void FillFromParentBackground(TkBitmap32& Bmp, const TRect& R, const TkcCacheInfo& Bg, TPoint Origin) {
  // An empty or inverted rectangle is left alone, which covers the empty TabBandRect of a control
  // without visible tabs.
  if (R.Width() <= 0 || R.Height() <= 0) return;
  if (Bg.Ready && Bg.Bmp && !Bg.Bmp->Empty()) {
    // R is relative to the control, so the source adds the control's place in its parent and the
    // cache's own offset. A control at 10 with Bg.X 0 and R.Left 30 reads from column 40.
    const int sx = Origin.X + Bg.X + R.Left, sy = Origin.Y + Bg.Y + R.Top;
    // The source is cut at the bitmap's right and bottom edges. What lies beyond them is not
    // copied, and if nothing of the source is left the fill colour below takes over for the whole
    // of R.
    const TRect src(sx, sy, std::min(sx + R.Width(), Bg.Bmp->Width()), std::min(sy + R.Height(), Bg.Bmp->Height()));
    if (src.Width() > 0 && src.Height() > 0) {
      CopyRect(Bmp, R.Left, R.Top, *Bg.Bmp, src);
      return;
    }
  }
  const uint32_t c = (Bg.FillColor == clSkinKey ? ColorToRGB(clBtnFace) : ColorToRGB(Bg.FillColor));
  // A colour value has red in its low byte, while a pixel has blue there and needs full alpha. For
  // c = 0x112233 the outer bytes change places and px becomes 0xFF332211.
  const uint32_t px = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  // Both loops are clamped to the bitmap, because R may stick out of it, as the rectangle of a
  // raised tab at the control's edge does.
  for (int y = std::max(0, int(R.Top)); y < std::min(int(R.Bottom), Bmp.Height()); ++y)
    for (int x = std::max(0, int(R.Left)); x < std::min(int(R.Right), Bmp.Width()); ++x) Bmp.At(x, y) = px;
}
}  // namespace

// ---- TkTabSheet ----

TkTabSheet::TkTabSheet(TComponent* AOwner) : TkSkinned(AOwner) {
  // Each constructor in this unit registers the types. RegisterPageControls guards itself with a
  // once flag, so only the first call does any work.
  RegisterPageControls();
  FTabSkinData = std::make_unique<TkTabSkinData>();
}

TkTabSheet::~TkTabSheet() = default;

// The result is null while the page is on no control, or on one that is not a TkPageControl. The
// property setters test for that before they touch the control.
TkPageControl* TkTabSheet::SkinnedControl() const { return dynamic_cast<TkPageControl*>(PageControl()); }

void TkTabSheet::CreateParams(TCreateParams& Params) {
  TTabSheet::CreateParams(Params);
  // With these class styles Windows would invalidate the whole page at every change of size.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TkTabSheet::Notification(TComponent* AComponent, TOperation Operation) {
  TTabSheet::Notification(AComponent, Operation);
  // The menu belongs to someone else. When it goes, the pointer is cleared, and a press on the
  // menu tab then finds no menu to open.
  if (Operation == opRemove && AComponent == FTabMenu) FTabMenu = nullptr;
}

void TkTabSheet::SetTabSkin(const std::string& V) {
  if (FTabSkin == V) return;
  FTabSkin = V;
  TkPageControl* pc = SkinnedControl();
  // The tab is drawn by the control, not by the page, so it is the control's cache that goes out
  // of date. While the control is loading, or the page is hidden at run time, only the name is
  // stored.
  if (pc && !ControlLoading(pc) && (Visible() || BoxDesigning(this))) {
    pc->FSkinData->BackgroundDirty = true;
    if (pc->HandleAllocated()) RedrawWindow(pc->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  }
}

void TkTabSheet::SetTabType(TkcTabType V) {
  if (FTabType == V) return;
  FTabType = V;
  // The default names go in only when no name is set. From ttTab with an empty name, ttButton sets
  // SPEEDBUTTON; a further change to ttMenu keeps that name, and a return to ttTab clears it.
  if (FTabSkin.empty()) {
    if (V == TkcTabType::ttButton) FTabSkin = "SPEEDBUTTON";
    else if (V == TkcTabType::ttMenu) FTabSkin = "MENUBTN";
  } else if (V == TkcTabType::ttTab) {
    FTabSkin.clear();
  }
  if (TkPageControl* pc = SkinnedControl()) {
    pc->UpdateCloseButtonMetrics();
    Perform(CM_TEXTCHANGED, 0, 0);
    // The active page may just have become a button, which cannot stay active while a real tab
    // exists. NearestTabPage returns the page itself if it is still a real tab, so the active page
    // then stays as it is.
    if (TTabSheet* a = pc->TPageControl::ActivePage()) pc->SetActivePage(pc->NearestTabPage(a->PageIndex()));
  }
}

void TkTabSheet::SetButtonSkin(const std::string& V) {
  if (FButtonSkin == V) return;
  FButtonSkin = V;
  if (TkPageControl* pc = SkinnedControl()) pc->FSkinData->RedrawOwner(false);
}

void TkTabSheet::SetUseCloseBtn(bool V) {
  if (FUseCloseBtn == V) return;
  FUseCloseBtn = V;
  // Only this page's tab is painted again, in state 2 if it is active and in state 0 otherwise.
  // During loading the flag alone is stored.
  if (TkPageControl* pc = SkinnedControl(); pc && !ControlLoading(pc))
    pc->RepaintTab(PageIndex(), pc->TPageControl::ActivePage() == this ? 2 : 0);
}

// Copies the part of the control's cache that lies under this page. False means that there is no
// control or no DC; true is returned as well when nothing was drawn, because painting is locked or
// the cache is still empty after composing.
bool TkTabSheet::PaintFromControl(HDC DC) {
  TkPageControl* pc = SkinnedControl();
  if (!pc || !DC) return false;
  TkCommonData& D = *pc->FSkinData;
  // The lock is stored in the control's data, not in the page's. The page's answer to
  // scAskUpdating and the control's RepaintTab both read it from there.
  D.PaintLocked = D.IsUpdating();
  if (D.PaintLocked) return true;
  if (!D.CacheBitmap || D.CacheBitmap->Empty() || D.BackgroundDirty) pc->ComposeFace();
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return true;
  // The page's client area starts inside its border. With Left 4, Top 24 and a border of 2, the
  // cache is read from (6, 26) and lands at (0, 0) of the page.
  const int b = BorderWidth();
  CopyCacheExceptChildren(this, &D, TRect(Left() + b, Top() + b, Left() + Width(), Top() + Height()),
                          TRect(0, 0, Width(), Height()), DC, false, 0, 0);
  PaintGraphicChildren(DC, this, false, TPoint(0, 0));
  return true;
}

// With a skin the page shows its control's cache; without one everything goes to the standard page.
bool TkTabSheet::SkinnedPath() const {
  TkPageControl* pc = SkinnedControl();
  return pc && pc->Skinned() && HandleAllocated();
}

bool TkTabSheet::SkinnedMessage(TMessage& M) {
  // Four questions of the suite are answered here. False leaves the message unanswered for the
  // caller to pass on.
  if (M.Msg != SuiteMessage) return false;
  TkPageControl* pc = SkinnedControl();
  switch (BoxSubCommand(M)) {
    case scIsSkinned: M.Result = 1; return true;
    case scAskUpdating:
      M.Result = pc->FSkinData->PaintLocked ? 1 : 0;
      return true;
    case scAskBgColor:
      // The page keeps no background colour of its own; the whole message is handed to the control
      // and its answer is returned.
      M.Result = pc->Perform(M.Msg, M.WParam, M.LParam);
      return true;
    case scAskBgInfo:
      AskBgInfo(M, pc);
      return true;
    default: return false;
  }
}

bool TkTabSheet::PaintFaceEvent(TkPaintInfo& P) {
  PAINTSTRUCT ps{};
  // A DC that came with the message is used as it is, and BeginPaint is called only without one;
  // EndPaint below must follow the same test. BeginPaint also validates the window, so WM_PAINT
  // does not keep coming back when an animation suppresses the drawing.
  HDC dc = P.DC ? P.DC : BeginPaint(Handle(), &ps);
  if (!BoxAnimating()) PaintFromControl(dc);
  if (!P.DC) EndPaint(Handle(), &ps);
  P.Message.Result = 0;
  return true;
}

bool TkTabSheet::EraseBackgroundEvent(TkPaintInfo& P) {
  if (!BoxAnimating()) PaintFromControl(P.DC);
  // A result of 1 tells Windows that the background is done, so it does not fill the page with the
  // class brush over the copied face.
  P.Message.Result = 1;
  return true;
}

bool TkTabSheet::PrintEvent(TkPaintInfo& P) {
  PaintFromControl(P.DC);
  P.Message.Result = 0;
  return true;
}

// The page's border is the control's cache under it.
bool TkTabSheet::PaintFrameEvent(TkPaintInfo& P) {
  TkPageControl* pc = SkinnedControl();
  if (BorderWidth() > 0 && Visible() && !BoxAnimating() && pc->FSkinData->CacheBitmap) {
    // A window DC has its origin at the corner of the page's window, border included. That is why
    // the cache is read from Left() and Top() here without the border offset that PaintFromControl
    // adds.
    HDC dc = GetWindowDC(Handle());
    TkBitmapDc src(*pc->FSkinData->CacheBitmap);
    if (src.Dc()) CopyDcFrame(dc, 0, 0, Width(), Height(), src.Dc(), Left(), Top(), BorderWidth());
    ReleaseDC(Handle(), dc);
  }
  P.Message.Result = 1;
  return true;
}

// The page shows the control's cache from its own position on.
void TkTabSheet::AskBgInfo(TMessage& M, TkPageControl* Control) {
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
  if (!info) return;
  TkCommonData& D = *Control->FSkinData;
  // The answer refers to the cache, so a missing or outdated one is composed before it is
  // described.
  if (!D.CacheBitmap || D.CacheBitmap->Empty() || D.BackgroundDirty) Control->ComposeFace();
  // The page's offset must be added exactly once: before the call when the asker wants the
  // background painted into its DC, and after it when the answer is a bitmap. A page at Left 4 and
  // Top 24 raises X by 4 and Y by 24.
  if (info->PaintIntoDc) {
    info->X += Left();
    info->Y += Top();
  }
  D.FillBackgroundInfo(*info, 0);
  if (info->Kind == bgkBitmap && !info->PaintIntoDc) {
    info->X += Left();
    info->Y += Top();
  }
  M.Result = 1;
}

// ---- TkPageControl ----

TkPageControl::TkPageControl(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::PageControl, true) {
  // The tabs follow the mouse and the keys with either look, so these are answered first; a double
  // click is answered once the standard window has had it.
  AskAt(TkHandler::MouseMove, {TkStep::Opening});
  // MouseDown is asked for at two steps. MouseDownEvent tells them apart by E.Step: a single press
  // is handled at Opening, a double click at After.
  AskAt(TkHandler::MouseDown, {TkStep::Opening, TkStep::After});
  AskAt(TkHandler::MouseUp, {TkStep::Opening});
  AskAt(TkHandler::KeyDown, {TkStep::Opening});
  RegisterPageControls();
  FSkinData->SetupSkinState();
}

// Resetting in the destructor's body releases the scroller's adapter while the other members and
// the base class still exist.
TkPageControl::~TkPageControl() { FUpDownAdapter.reset(); }

// Work that the setters and UpdateUpDown skip during loading is made up for here. The last step
// moves the selection off a loaded active page that turns out to be a button.
void TkPageControl::Loaded() {
  TkSkinned::Loaded();
  if (TTabSheet* a = TPageControl::ActivePage()) {
    RequestControlAdapters(a);
    UpdateUpDown();
    SetActivePage(NearestTabPage(a->PageIndex()));
  }
}

// Padding belongs to the window, so a newly created one, including the one SetRotateCaptions asks
// for, must be sent it again. Its scroller is another window too and needs its own adapter.
void TkPageControl::CreateWnd() {
  TPageControl::CreateWnd();
  UpdateCloseButtonMetrics();
  UpdateUpDown();
}

bool TkPageControl::PageChangeAnimated() const {
  // Without a skin manager there is no animation, and at design time it is off whatever the
  // manager says.
  TkSkinManager* m = FSkinData ? FSkinData->SkinManager() : nullptr;
  return m && m->AnimEffects.PageChange.Active && !BoxDesigning(this);
}

int TkPageControl::VisibleTabCount() const {
  int n = 0;
  for (int i = 0; i < PageCount(); ++i) n += Pages(i)->TabVisible();
  return n;
}

// A hidden page never counts as a button here, whatever its type. NearestTabPage relies on this
// function, so it may return a page whose tab is hidden. An index out of range gives false.
bool TkPageControl::IsButtonTab(int I) const {
  if (I < 0 || I >= PageCount()) return false;
  TkTabSheet* s = Sheet(I);
  return s && s->TabVisible() && s->TabType() != TkcTabType::ttTab;
}

// The tests run from the cheap to the costly: type first, then the enabled state, and
// OnPageChanging last, so the handler is asked only about pages that could be activated. It
// receives null for a page that is not a TkTabSheet.
bool TkPageControl::CanActivatePage(TTabSheet* Sheet) {
  if (!Sheet) return false;
  auto* s = dynamic_cast<TkTabSheet*>(Sheet);
  if (s && s->TabType() != TkcTabType::ttTab) return false;
  if (!Sheet->Enabled() && !FAccessibleDisabledPages) return false;
  bool allow = true;
  if (OnPageChanging) OnPageChanging(this, s, allow);
  return allow;
}

// Looks to the right first, then to the left. With the pages tab, button, button, tab, index 1
// gives page 3; with tab, tab, button, index 2 gives page 1. If all are buttons the page itself is
// returned, and a bad index gives null.
TTabSheet* TkPageControl::NearestTabPage(int I) const {
  if (I < 0 || I >= PageCount()) return nullptr;
  if (!IsButtonTab(I)) return Pages(I);
  for (int k = I + 1; k < PageCount(); ++k)
    if (!IsButtonTab(k)) return Pages(k);
  for (int k = I - 1; k >= 0; --k)
    if (!IsButtonTab(k)) return Pages(k);
  return Pages(I);
}

// Hidden pages have no tab, so the two counts drift apart. With page 1 of three hidden, tab 1 is
// page 2: seen reaches 2 there. A tab index that is not found gives the last page, and -1 comes
// back only when there are no pages.
int TkPageControl::PageIndexOfTab(int TabIndex) const {
  if (PageCount() == 0) return -1;
  int seen = 0;
  for (int i = 0; i < PageCount(); ++i)
    if (Pages(i)->TabVisible() && ++seen == TabIndex + 1) return i;
  return PageCount() - 1;
}

void TkPageControl::SetActivePage(TTabSheet* Page) {
  if (!Page) {
    TPageControl::SetActivePage(nullptr);
    return;
  }
  // A button page is replaced by its nearest real tab before the base class sees it. If Page has
  // no valid index in this control the search gives null, and Page is passed on unchanged.
  TTabSheet* p = NearestTabPage(Page->PageIndex());
  TPageControl::SetActivePage(p ? p : Page);
  if (p && !p->TabVisible() && !FSkinData->PaintLocked) BroadcastEndUpdate(p);
}

// ---- geometry ----

TRect TkPageControl::SkinTabRect(int TabIndex, bool Raised) {
  // The index here is a tab index, not a page index. A bad index, a missing window or a refused
  // message gives an empty rectangle, which callers recognise by its zero width and which contains
  // no point in TabAtPos.
  if (TabIndex < 0 || TabIndex >= VisibleTabCount() || !HandleAllocated()) return TRect();
  RECT r{};
  if (!SendMessageA(Handle(), TCM_GETITEMRECT, WPARAM(TabIndex), LPARAM(&r))) return TRect();
  TRect R(r.left, r.top, r.right, r.bottom);
  // only a real tab stands out of the row when active; buttons stay where they are
  if (Raised && Style() == TTabStyle::tsTabs && R.Width() > 0 && R.Height() > 0)
    R = TRect(R.Left - 2, R.Top - 2, R.Right + 2, R.Bottom + 2);
  // Raised widens a real tab by 2 pixels on each side: (20, 2, 80, 22) becomes (18, 0, 82, 24).
  // PaintTab then draws it over its neighbours, so whoever erases it must use the raised rectangle
  // as well.
  return R;
}

// The frame starts where TabBandRect ends, and both use the same offsets from DisplayRect. With
// tabs on top and D.Top 28, the band ends at 24 and the frame begins at 24. An offset changed in
// one must be changed in the other, or a gap or an overlap appears.
TRect TkPageControl::PageFrameRect() {
  TRect R(0, 0, Width(), Height());
  if (VisibleTabCount() == 0) return R;
  const TRect D = DisplayRect();
  switch (TabPosition()) {
    case TTabPosition::tpTop: R.Top = D.Top - 4; break;
    case TTabPosition::tpBottom: R.Bottom = D.Bottom + 2; break;
    case TTabPosition::tpLeft: R.Left = D.Left - 1; break;
    case TTabPosition::tpRight: R.Right = D.Right + 1; break;
  }
  return R;
}

TRect TkPageControl::TabBandRect() {
  // Without visible tabs there is no band, and PageFrameRect gives the frame the whole control.
  if (VisibleTabCount() == 0) return TRect();
  TRect R(0, 0, Width(), Height());
  const TRect D = DisplayRect();
  switch (TabPosition()) {
    case TTabPosition::tpTop: R.Bottom = D.Top - 4; break;
    case TTabPosition::tpBottom: R.Top = D.Bottom + 2; break;
    case TTabPosition::tpLeft: R.Right = D.Left - 1; break;
    case TTabPosition::tpRight: R.Left = D.Right + 1; break;
  }
  return R;
}

// Tabs at the side have turned captions by nature, and FRotateCaptions reverses whichever is
// natural. Tabs on top with the flag set are turned; side tabs with the flag set are read
// straight.
bool TkPageControl::CaptionsRotated() const { return SideTabs() != FRotateCaptions; }

const char* TkPageControl::TabSection() const {
  // The two button styles are decided first, so for them the side on which the tabs stand makes no
  // difference.
  if (Style() == TTabStyle::tsButtons) return "BUTTON";
  if (Style() == TTabStyle::tsFlatButtons) return "TOOLBUTTON";
  switch (TabPosition()) {
    case TTabPosition::tpTop: break;
    case TTabPosition::tpBottom: return "TABBOTTOM";
    case TTabPosition::tpLeft: return "TABLEFT";
    case TTabPosition::tpRight: return "TABRIGHT";
  }
  return "TABTOP";
}

bool TkPageControl::TabHasImage(TTabSheet* Sheet) const {
  // An index past the end of the image list counts as no image, so neither layout nor drawing ever
  // uses it.
  return Sheet && Images() && Sheet->ImageIndex() >= 0 && Sheet->ImageIndex() < Images()->Count();
}

// Returns a page index, or -1 where there is no tab. The rectangles are the unraised ones, so the
// 2 pixels by which an active tab overlaps its neighbours still belong to those neighbours.
int TkPageControl::TabAtPos(TPoint P) {
  for (int i = 0; i < PageCount(); ++i) {
    const int t = Pages(i)->TabIndex();
    if (t < 0) continue;
    const TRect R = SkinTabRect(t, false);
    if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) return i;
  }
  return -1;
}

// ---- close buttons and padding ----

void TkPageControl::UpdateCloseButtonMetrics() {
  // FCloseButtonIndex has two meanings: with a name in FCloseBtnSkin it is a section index,
  // otherwise a mask index. PaintCloseButton decides by the same test. The size of 15 by 15 holds
  // for a named section and without a skin; a mask brings its own size.
  FCloseButtonWidth = FCloseButtonHeight = 15;
  FCloseButtonIndex = -1;
  TkSkinManager* m = FSkinData->SkinManager();
  if (FSkinData->HasActiveSkin(false) && m) {
    if (!FCloseBtnSkin.empty()) {
      FCloseButtonIndex = m->FindSectionIndex(FCloseBtnSkin);
    } else {
      const int g = m->FindSectionIndex(GlobalInfo);
      int mask = m->FindMaskInherited(g, GlobalInfo, "SICONCLOSE");
      // BICONCLOSE is tried only when the skin has no valid SICONCLOSE. If both are missing the
      // index stays -1 and PaintCloseButton draws nothing.
      if (!m->IsMaskIndexValid(mask)) mask = m->FindMaskInherited(g, GlobalInfo, "BICONCLOSE");
      if (m->IsMaskIndexValid(mask)) {
        FCloseButtonIndex = mask;
        // The button is at least 8 pixels wide. PaintCloseButton puts a narrower glyph at the
        // right: one of 6 pixels starts 2 pixels in.
        FCloseButtonWidth = std::max(MaskImageWidth(m->ma()[size_t(mask)]), 8);
        FCloseButtonHeight = MaskImageHeight(m->ma()[size_t(mask)]);
      }
    }
  }
  // The padding is sent synchronously, so this method could be entered again before the send
  // returns. The inner call still updates the sizes but does not send a second time.
  if (!PagePaddingBusy) {
    PagePaddingBusy = true;
    SendTabPadding();
    PagePaddingBusy = false;
  }
}

void TkPageControl::SendTabPadding() {
  // tabs with images are measured with the image and its gap, so they need less padding
  const bool images = Images() != nullptr;
  // The padding applies to both sides of a tab, so half the button's width on each side makes room
  // for one button. With width 15, no images and no extra padding this gives 7 + 7 = 14; with
  // images it is 7 + 4 = 11, and without close buttons 6 or 4.
  const int pad = FShowCloseBtns ? FCloseButtonWidth / 2 + (images ? 4 : 7) + FTabPadding : (images ? 4 : 6) + FTabPadding;
  FSentPadding = uint16_t(pad);
  if (HandleAllocated()) SendMessageA(Handle(), TCM_SETPADDING, 0, LPARAM(MAKELONG(uint16_t(pad), 3)));
}

void TkPageControl::SetShowCloseBtns(bool V) {
  if (FShowCloseBtns == V) return;
  FShowCloseBtns = V;
  // The padding depends on whether close buttons are shown, so it is sent before the size message
  // and the redraw that follow.
  UpdateCloseButtonMetrics();
  if (HandleAllocated() && !ControlLoading(this)) {
    Perform(WM_SIZE, 0, 0);
    if (Skinned()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

void TkPageControl::SetCloseBtnSkin(const std::string& V) {
  if (FCloseBtnSkin == V) return;
  FCloseBtnSkin = V;
  FSkinData->RedrawOwner(false);
}

void TkPageControl::SetTabPadding(int V) {
  if (FTabPadding == V) return;
  FTabPadding = V;
  // During loading only the value is stored. CreateWnd calls UpdateCloseButtonMetrics without this
  // test, so a window created later gets the stored padding.
  if (ControlLoading(this)) return;
  UpdateCloseButtonMetrics();
  if (HandleAllocated()) Perform(WM_SIZE, 0, 0);
  FSkinData->RedrawOwner(false);
}

void TkPageControl::SetShowFocus(bool V) {
  if (FShowFocus == V) return;
  FShowFocus = V;
  FSkinData->RedrawOwner(false);
}

void TkPageControl::SetActiveIsBold(bool V) {
  if (FActiveIsBold == V) return;
  FActiveIsBold = V;
  // A bold caption concerns the look of the active tab only. A control that is loading or hidden
  // at run time just keeps the flag.
  if (ControlLoading(this) || (!Visible() && !BoxDesigning(this))) return;
  FSkinData->BackgroundDirty = true;
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TkPageControl::SetRotateCaptions(bool V) {
  if (FRotateCaptions == V) return;
  FRotateCaptions = V;
  if (ControlLoading(this) || (!Visible() && !BoxDesigning(this))) return;
  // the first tab as it stands now, before a new window may lack one
  TRect R = SkinTabRect(0, false);
  if (PageCount() == 0 || R.Width() <= 0 || R.Height() <= 0) R = TRect(0, 0, 24, 24);
  // the standard tabs leave their faces to the control while captions are turned
  if (HandleAllocated()) RecreateWnd();
  // Taken after the window was created anew, since CreateParams reads the owner-draw style only
  // then. Drawing is switched off so that the two size changes below do not show one by one.
  const bool redraw = HandleAllocated();
  if (redraw) Perform(WM_SETREDRAW, 0, 0);
  if (V) {
    // tabs as thick as they were long, and long enough for a caption across them
    SetTabWidth(SideTabs() ? R.Width() : R.Height());
    SetTabHeight(std::max<int>(R.Height(), 140));
  } else {
    // The zeros take back the fixed sizes that the other branch sets.
    SetTabHeight(0);
    SetTabWidth(0);
  }
  FSkinData->BackgroundDirty = true;
  if (redraw && HandleAllocated()) {
    // Drawing must be allowed again before RedrawWindow, because a window with redraw switched off
    // does not paint.
    Perform(WM_SETREDRAW, 1, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
}

void TkPageControl::SetShowUpDown(bool V) {
  if (FShowUpDown == V) return;
  FShowUpDown = V;
  UpdateUpDown();
}

// Brings the skin adapter in line with the scroller, the up-down window that the standard tab
// control creates as its child when the tabs do not fit. It comes and goes without notice, so the
// method looks for it afresh each time and can be called as often as needed.
void TkPageControl::UpdateUpDown() {
  if (ControlLoading(this) || !HandleAllocated()) return;
  if (!Skinned()) {
    FUpDownAdapter.reset();
    FUpDownWnd = nullptr;
    return;
  }
  HWND w = FindWindowExA(Handle(), nullptr, "msctls_updown32", nullptr);
  // No scroller at the moment means nothing to do. An adapter kept from an earlier one is dropped
  // below as soon as a different window is found.
  if (!w) return;
  if (!FShowUpDown) {
    // The adapter is released before the window it is attached to is destroyed.
    FUpDownAdapter.reset();
    FUpDownWnd = nullptr;
    DestroyWindow(w);
    return;
  }
  // A different handle means that the control has made a new scroller, and an adapter for the old
  // window is of no use to it.
  if (FUpDownAdapter && FUpDownWnd != w) FUpDownAdapter.reset();
  // The adapter comes from a service that may not be installed; without it the scroller goes
  // without an adapter.
  if (!FUpDownAdapter && SkinServices().CreateSpinAdapter) {
    TkSkinManager* m = FSkinData->SkinManager();
    const std::string section = m && m->FindSectionIndex("UPDOWNBTN") >= 0 ? "UPDOWNBTN" : "BUTTON";
    FUpDownAdapter = SkinServices().CreateSpinAdapter(w, m, section);
    FUpDownWnd = w;
  }
}

// ---- tab content ----

TkTextFont TkPageControl::TabFont(bool Bold) const {
  TkTextFont f = TextFontOf(Font());
  // Bold can only be added: a control font that is bold already stays bold for inactive tabs too.
  f.Bold = f.Bold || Bold;
  return f;
}

// Computes where image, caption, arrow, close button and focus frame go inside one tab. R and all
// results are relative to the tab's own corner, and callers add its position. State matters only
// as 2, active or pressed, or anything else. MouseMove and MouseButton call it with the painters'
// rectangles to find the close button, so a number changed here moves the picture and its hit area
// together.
void TkPageControl::LayoutTabContent(TkTabSheet* Sheet, TabContentLayout& L, bool IsButton, int State, TRect R) {
  L = TabContentLayout();
  const std::string caption = Sheet ? Sheet->Caption() : std::string();
  const bool bold = FActiveIsBold && Sheet && TPageControl::ActivePage() == Sheet;
  const TSize ext = caption.empty() ? TSize{0, 0} : FontTextSize(TabFont(bold), caption);
  // An empty caption has no height of its own; the height of a W stands in, so the text rectangle
  // keeps a line's height.
  const int TW = ext.cx, TH = caption.empty() ? FontTextSize(TabFont(bold), "W").cy : ext.cy;
  L.TextWidth = TW;
  L.TextHeight = TH;
  const bool image = TabHasImage(Sheet);
  const int IW = image ? Images()->Width() : 0, IH = image ? Images()->Height() : 0;
  const bool menu = IsButton && Sheet && Sheet->TabType() == TkcTabType::ttMenu;
  const bool close = FShowCloseBtns && !IsButton && Sheet && Sheet->UseCloseBtn();
  // This value is used for straight captions only. The branch for turned captions asks the
  // window's focus directly.
  const bool focused = (HandleAllocated() && GetFocus() == Handle()) || FSkinData->HasFocus;
  if (CaptionsRotated()) {
    // In state 2 a button moves one pixel right and down, as if pressed, while a tab moves one
    // pixel left and up.
    if (State == 2) R = OffsetTabRect(R, IsButton ? 1 : -1, IsButton ? 1 : -1);
    L.TextRect = R;
    if (menu) {
      L.ArrowKind = 4;
      // In a turned tab the arrow sits at the top, where the caption ends. With a width of 25 it
      // starts at (25 - 9) / 2 = 8; it covers rows 8 to 17, and the text may begin at row 19.
      L.ArrowRect = TRect((L.TextRect.Width() - 9) / 2 + L.TextRect.Left, R.Top + 8, 0, 0);
      L.ArrowRect.Right = L.ArrowRect.Left + 9;
      L.ArrowRect.Bottom = L.ArrowRect.Top + 9;
      L.TextRect.Top = L.ArrowRect.Top + 11;
      if (State == 2) L.ArrowRect = OffsetTabRect(L.ArrowRect, 0, -1);
    }
    if (close) {
      L.CloseRect = TRect((R.Width() - FCloseButtonWidth) / 2 + R.Left, R.Top + 4, 0, 0);
      L.CloseRect.Right = L.CloseRect.Left + FCloseButtonWidth;
      L.CloseRect.Bottom = L.CloseRect.Top + FCloseButtonHeight;
      L.TextRect.Top = L.CloseRect.Bottom + 2;
      if (State == 2) {
        // R moves only after the close button has been placed. The shift therefore raises the
        // image and the caption's lower end, while the button gets its own shift in the next
        // statement.
        R = OffsetTabRect(R, 0, -2);
        L.CloseRect = OffsetTabRect(L.CloseRect, 2, 2);
      }
    }
    if (image) {
      // Without a close button, image, gap of 6 and caption are centred as one block. In a tab 100
      // high with a caption 40 long and an image 16 high, the margin is (100 - 62) / 2 = 19: the
      // image takes 65 to 81 and the caption ends at 59. A close button pins the image to the
      // bottom instead.
      L.ImageRect.Bottom = close ? R.Bottom - 3 : std::min<LONG>(R.Bottom - (R.Height() - (TW + IH + 6)) / 2, R.Bottom - 3);
      L.ImageRect.Top = L.ImageRect.Bottom - IH;
      L.ImageRect.Left = (R.Width() - IW) / 2 + R.Left + 1;
      L.ImageRect.Right = L.ImageRect.Left + IW;
      if (IsButton && State == 2) L.ImageRect = OffsetTabRect(L.ImageRect, 3, 0);
      L.TextRect.Bottom = L.ImageRect.Top - 6;
    } else {
      L.TextRect.Bottom = close ? R.Bottom - 5 : R.Bottom - (R.Height() - TW) / 2;
    }
    // For a turned caption the rectangle's height holds the text's length and its width the line
    // height. Its top is never less than 3 pixels below the limit set by the arrow or the close
    // button, so a long caption gets a shorter rectangle and is cut when drawn.
    L.TextRect.Top = std::max<LONG>(L.TextRect.Bottom - TW - 2, L.TextRect.Top + 3);
    L.TextRect.Left = (L.TextRect.Width() - TH) / 2 + L.TextRect.Left;
    L.TextRect.Right = L.TextRect.Left + TH + 2;
    if (FShowFocus && HandleAllocated() && GetFocus() == Handle() && State == 2 && !caption.empty() && !IsButton)
      L.FocusRect = TRect(L.TextRect.Left - 1, L.TextRect.Top - 3, L.TextRect.Right + 1 + 2, L.TextRect.Bottom + 3);
    // The rectangle is TH + 2 wide, so the text starts 1 pixel inside it. TextY is the lower edge
    // because the caption is read upwards and begins there.
    L.TextX = (L.TextRect.Width() - TH) / 2 + L.TextRect.Left;
    L.TextY = L.TextRect.Bottom;
    return;
  }
  const bool top = TabPosition() == TTabPosition::tpTop;
  // Two pixels are taken off at the bottom for tabs on top, and off the top edge in the other
  // positions.
  if (top) R.Bottom -= 2;
  else R.Top += 2;
  if (!IsButton && Style() != TTabStyle::tsTabs) {
    R = OffsetTabRect(R, 0, 1);
  } else if (!IsButton) {
    // A rectangle of (0, 0, 80, 22) is now (0, 0, 80, 20). An active tab's content area becomes
    // (-1, 0, 79, 18) and an inactive one's (0, 3, 80, 21).
    if (top) R = State == 2 ? OffsetTabRect(TRect(R.Left, R.Top + 2, R.Right, R.Bottom), -1, -2)
                            : OffsetTabRect(TRect(R.Left, R.Top + 2, R.Right, R.Bottom), 0, 1);
    else R = State == 2 ? OffsetTabRect(R, -1, -2) : OffsetTabRect(R, 0, -2);
  }
  L.TextRect = R;
  bool arrowBelow = false;
  if (menu) {
    L.ArrowKind = 8;
    // The arrow goes below the caption if more than 9 pixels remain beside the text height and 6
    // pixels of margin. With R 40 high and TH 13 there are 21, so it goes below; with R 20 high
    // there is 1, so it goes to the right.
    if (R.Height() - TH - 6 > 9) {
      arrowBelow = true;
    } else {
      L.ArrowRect = TRect(L.TextRect.Right - 13, (L.TextRect.Height() - 9) / 2 + L.TextRect.Top + 1, 0, 0);
      L.ArrowRect.Right = L.ArrowRect.Left + 9;
      L.ArrowRect.Bottom = L.ArrowRect.Top + 9;
      if (State == 2) L.ArrowRect = OffsetTabRect(L.ArrowRect, 1, 1);
    }
  }
  if (close) {
    // The button keeps 4 pixels from the right edge: in a tab 80 wide a button of 15 takes 61 to
    // 76, and the caption must end at 61.
    L.CloseRect.Left = R.Right - FCloseButtonWidth - 4;
    L.CloseRect.Top = (R.Height() - FCloseButtonHeight) / 2 + R.Top;
    L.CloseRect.Right = L.CloseRect.Left + FCloseButtonWidth;
    L.CloseRect.Bottom = L.CloseRect.Top + FCloseButtonHeight;
    L.TextRect.Right = L.CloseRect.Left;
    if (State == 2) {
      // R is shifted after the button was placed, so this shift reaches the image and the
      // caption's left edge only.
      R = OffsetTabRect(R, 3, 0);
      L.CloseRect = OffsetTabRect(L.CloseRect, top ? 1 : 0, top ? 1 : 2);
    }
  }
  const bool hasArrow = L.ArrowRect.Width() > 0 || arrowBelow;
  const bool normalTab = Sheet && Sheet->TabType() == TkcTabType::ttTab;
  if (image) {
    // With a close button the image keeps to the left. Otherwise image, gap of 6 and caption are
    // centred together, but never start less than 3 pixels from the edge.
    L.ImageRect.Left = close ? R.Left + 3 : std::max<LONG>((L.TextRect.Width() - (TW + IW + 6)) / 2 + L.TextRect.Left, R.Left + 3);
    L.ImageRect.Top = (R.Height() - IH) / 2 + R.Top;
    L.ImageRect.Right = L.ImageRect.Left + IW;
    L.ImageRect.Bottom = L.ImageRect.Top + IH;
    L.TextRect.Left = L.ImageRect.Right + 6;
    if (State == 2) L.ImageRect = OffsetTabRect(L.ImageRect, 1, 1);
  } else if (close || hasArrow || (FShowCloseBtns && normalTab)) {
    // A caption that shares its tab with an arrow or a close button starts at the left. So does a
    // real tab without its own close button while the control shows them, which lines its caption
    // up with those of the other tabs.
    L.TextRect.Left = R.Left + 4;
  } else {
    L.TextRect.Left = (R.Width() - TW) / 2 + R.Left;
  }
  // The caption gets its own width plus 2, but no more than the room left over. With neither arrow
  // nor close button on the right, 3 pixels stay free there, and a longer caption ends in an
  // ellipsis.
  L.TextRect.Right = std::min<LONG>(L.TextRect.Left + TW + 2, L.TextRect.Right - (hasArrow || close ? 0 : 3));
  // The top is computed while the rectangle still has its full height; setting the bottom first
  // would spoil the centring.
  L.TextRect.Top = (L.TextRect.Height() - TH) / 2 + L.TextRect.Top;
  L.TextRect.Bottom = L.TextRect.Top + TH;
  if (arrowBelow) {
    // The caption moves up 4 pixels, and the arrow is centred directly under it. For a text
    // rectangle 40 wide the arrow begins 15 pixels in.
    L.TextRect = OffsetTabRect(L.TextRect, 0, -4);
    L.ArrowRect = TRect((L.TextRect.Width() - 9) / 2 + L.TextRect.Left, L.TextRect.Bottom, 0, 0);
    L.ArrowRect.Right = L.ArrowRect.Left + 9;
    L.ArrowRect.Bottom = L.ArrowRect.Top + 9;
    if (State == 2) L.ArrowRect = OffsetTabRect(L.ArrowRect, 1, 1);
  }
  if (FShowFocus && focused && State == 2 && !caption.empty() && !IsButton)
    L.FocusRect = TRect(L.TextRect.Left - 3, L.TextRect.Top, L.TextRect.Right + 3, L.TextRect.Bottom + 3);
  // TextX and TextY are read by DrawRotatedTabCaption alone; straight captions are drawn into
  // TextRect, which is why the shift for state 2 follows after them.
  L.TextX = L.TextRect.Left;
  L.TextY = L.TextRect.Top;
  if (State == 2) L.TextRect = OffsetTabRect(L.TextRect, 1, 1);
}

// State is the sum of hot and pressed, 0 to 2. Nothing is drawn while UpdateCloseButtonMetrics has
// found neither section nor mask.
void TkPageControl::PaintCloseButton(TkBitmap32& B, const TRect& R, int State) {
  TkSkinManager* m = FSkinData->SkinManager();
  if (FCloseButtonIndex < 0 || !m) return;
  if (!FCloseBtnSkin.empty()) {
    if (!m->IsSectionIndexValid(FCloseButtonIndex)) return;
    TkBitmap32 tmp(FCloseButtonWidth, FCloseButtonHeight);
    // The tab's own pixels go into the small bitmap first, so the section is painted over the
    // tab's face and the whole can be copied back as an opaque rectangle.
    CopyRect(tmp, 0, 0, B, R);
    PaintSectionItem(FCloseButtonIndex, FCloseBtnSkin, BuildCacheInfo(&tmp, 0, 0), State,
                     TRect(0, 0, tmp.Width(), tmp.Height()), TPoint(0, 0), tmp, m);
    TkBitmapDc dc(tmp);
    if (dc.Dc()) {
      HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
      HPEN old = SelectObject(dc.Dc(), pen);
      const int w = tmp.Width(), h = tmp.Height();
      MoveToEx(dc.Dc(), 4, 4, nullptr);
      LineTo(dc.Dc(), w - 5, h - 5);
      MoveToEx(dc.Dc(), 4, h - 5, nullptr);
      LineTo(dc.Dc(), w - 5, 4);
      // The pen is taken out of the DC before it is deleted, because GDI does not delete an object
      // that is still selected. StoreInto then brings the lines from the DC into the bitmap.
      SelectObject(dc.Dc(), old);
      DeleteObject(pen);
      dc.StoreInto(tmp);
    }
    CopyRect(B, R.Left, R.Top, tmp, TRect(0, 0, tmp.Width(), tmp.Height()));
    return;
  }
  if (!m->IsMaskIndexValid(FCloseButtonIndex)) return;
  const TkMaskData& mask = m->ma()[size_t(FCloseButtonIndex)];
  DrawMaskGlyph(B, R.Left + FCloseButtonWidth - MaskImageWidth(mask), R.Top, mask, State, BuildCacheInfo(&B, 0, 0), 1);
}

// ---- close buttons without a skin ----

void DrawStdCloseButton(HDC DC, const TRect& R, int State) {
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(DC, &r, white);
  DeleteObject(white);
  // The rectangle shrinks by one pixel after the white fill, so a white edge of that width remains
  // around the coloured face.
  InflateRect(&r, -1, -1);
  const COLORREF face = State >= 2 ? RGB(0x80, 0, 0) : State == 1 ? RGB(0xFF, 0, 0) : RGB(0xAB, 0x58, 0x58);
  HBRUSH b = CreateSolidBrush(face);
  FillRect(DC, &r, b);
  DeleteObject(b);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  HPEN old = SelectObject(DC, pen);
  MoveToEx(DC, R.Left + 3, R.Top + 3, nullptr);
  LineTo(DC, R.Right - 4, R.Bottom - 4);
  MoveToEx(DC, R.Left + 3, R.Bottom - 4, nullptr);
  LineTo(DC, R.Right - 4, R.Top + 3);
  SelectObject(DC, old);
  DeleteObject(pen);
}

// L is relative to the tab, and At is the tab's corner in the DC. Straight captions add At to the
// rectangle. The turned ones are drawn at L's own coordinates, so the viewport origin is moved for
// that call and put back afterwards.
void TkPageControl::DrawStdTabCaption(HDC DC, TkTabSheet* Sheet, const TabContentLayout& L, TPoint At, TColor Color) {
  SetTextColor(DC, ColorToRGB(Color));
  SetBkMode(DC, TRANSPARENT);
  if (CaptionsRotated()) {
    POINT old{};
    SetViewportOrgEx(DC, At.X, At.Y, &old);
    DrawRotatedTabCaption(DC, Sheet->Caption(), L, Color, false);
    SetViewportOrgEx(DC, old.x, old.y, nullptr);
    return;
  }
  RECT t{At.X + L.TextRect.Left, At.Y + L.TextRect.Top, At.X + L.TextRect.Right, At.Y + L.TextRect.Bottom};
  HFONT oldFont = SelectObject(DC, Font()->Handle());
  // DT_NOPREFIX shows an ampersand in a caption as it is instead of underlining the next letter.
  DrawTextA(DC, Sheet->Caption().c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(DC, oldFont);
}

void TkPageControl::CreateParams(TCreateParams& P) {
  TPageControl::CreateParams(P);
  // With this style the tab window leaves the drawing of its tabs to DrawTab. It is read when the
  // window is created, hence the new window in SetRotateCaptions.
  if (FRotateCaptions) P.Style |= TCS_OWNERDRAWFIXED;
}

// Draws one turned caption for a control without its own owner drawing; in every other case the
// base class draws the tab. TabIndex counts visible tabs and is translated to a page first.
void TkPageControl::DrawTab(int TabIndex, const TRect& Rect, bool Active) {
  TkTabSheet* sheet = Sheet(PageIndexOfTab(TabIndex));
  if (OwnerDraw() || !FRotateCaptions || !sheet || Rect.Width() <= 0 || Rect.Height() <= 0) {
    TPageControl::DrawTab(TabIndex, Rect, Active);
    return;
  }
  TabContentLayout L;
  LayoutTabContent(sheet, L, false, Active ? 2 : 0, TRect(0, 0, Rect.Width(), Rect.Height()));
  DrawStdTabCaption(Canvas()->Handle(), sheet, L, TPoint(Rect.Left, Rect.Top),
                    Enabled() && sheet->Enabled() ? Font()->Color() : clGrayText);
}

void TkPageControl::PaintStdTabOverlay() {
  // the standard tabs centre their captions along the tab: a tab with a close button gets its
  // caption beside it, and captions turned by RotateCaptions are drawn turned
  HDC dc = GetDC(Handle());
  // The saved state brings back the DC's font and background mode at the end, whatever was
  // selected for the single tabs.
  const int saved = SaveDC(dc);
  SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  TTabSheet* active = TPageControl::ActivePage();
  for (int i = 0; i < PageCount(); ++i) {
    TkTabSheet* sheet = Sheet(i);
    if (!sheet || !sheet->TabVisible() || IsButtonTab(i)) continue;
    const bool close = FShowCloseBtns && sheet->UseCloseBtn();
    // Only tabs with a close button are drawn over; the rest stay as the standard control painted
    // them.
    if (!close) continue;
    const bool isActive = Pages(i) == active;
    const TRect tr = SkinTabRect(sheet->TabIndex(), false);
    if (tr.Width() <= 0) continue;
    TabContentLayout L;
    LayoutTabContent(sheet, L, false, isActive ? 2 : 0, TRect(0, 0, tr.Width(), tr.Height()));
    // The fill covers the caption already drawn by the standard control, but leaves the tab's
    // edges visible.
    RECT inner{tr.Left + 2, tr.Top + 2, tr.Right - 2, tr.Bottom - 1};
    HBRUSH face = CreateSolidBrush(ColorToRGB(isActive && Style() == TTabStyle::tsFlatButtons ? cl3DLight : Color()));
    FillRect(dc, &inner, face);
    DeleteObject(face);
    DrawStdTabCaption(dc, sheet, L, TPoint(tr.Left, tr.Top), Enabled() && sheet->Enabled() ? Font()->Color() : clGrayText);
    if (L.FocusRect.Width() > 0) {
      RECT f{tr.Left + L.FocusRect.Left, tr.Top + L.FocusRect.Top, tr.Left + L.FocusRect.Right,
             std::min<LONG>(tr.Bottom - 1, tr.Top + L.FocusRect.Bottom)};
      DrawFocusRect(dc, &f);
    }
    if (close)
      DrawStdCloseButton(dc, OffsetTabRect(L.CloseRect, tr.Left, tr.Top), (FHotCloseButton == i) + (FPressedCloseButton == i));
  }
  RestoreDC(dc, saved);
  ReleaseDC(Handle(), dc);
}

// ---- painting with a skin ----

int TkPageControl::StateOfPage(int I) const {
  // The states are 0 for normal, 1 for hot and 2 for pressed or active. An open menu outranks the
  // mouse. The active page is not considered here; PaintTabs gives it state 2 itself when it is a
  // real tab.
  if (I == FDroppedDownTab) return 2;
  if (I == FHotTab) return 1;
  return 0;
}

void TkPageControl::PaintTab(int I, int State, TkBitmap32& Target, TPoint At) {
  if (I < 0 || I >= PageCount() || !Pages(I)->TabVisible()) return;
  TkSkinManager* m = FSkinData->SkinManager();
  if (!m || m->FindSectionIndex("TABTOP") < 0) return;  // a skin without tabs paints none
  TkTabSheet* sheet = Sheet(I);
  const bool button = IsButtonTab(I);
  TRect R = SkinTabRect(Pages(I)->TabIndex(), State == 2 && !button);
  if (R.Width() <= 0 || R.Height() <= 0) return;
  // A tab in the normal state that begins left of the control has been scrolled out of the row and
  // is skipped.
  if (State == 0 && R.Left < 0) return;
  std::string section;
  int si = -1;
  if (button) {
    // The page's own name comes first, then MENUBTN. If the skin lacks that section, MENUITEM
    // serves for menus and SPEEDBUTTON for plain buttons.
    section = sheet && !sheet->ButtonSkin().empty() ? sheet->ButtonSkin() : "MENUBTN";
    si = m->FindSectionIndex(section);
    if (si < 0) {
      section = sheet && sheet->TabType() == TkcTabType::ttMenu ? "MENUITEM" : "SPEEDBUTTON";
      si = m->FindSectionIndex(section);
    }
    // Buttons are drawn a little smaller than their tab, so the band shows between them. The
    // larger margin lies across the row for side tabs and along the row for the others.
    R = SideTabs() ? TRect(R.Left + 1, R.Top + 3, R.Right - 1, R.Bottom - 3)
                   : TRect(R.Left + 3, R.Top + 1, R.Right - 3, R.Bottom - 1);
  } else {
    section = sheet && !sheet->TabSkin().empty() ? sheet->TabSkin() : TabSection();
    si = m->FindSectionIndex(section);
  }
  TkBitmap32 B(R.Width(), R.Height());
  TColor color = Font()->Color();
  if (m->IsSectionIndexValid(si)) {
    // A section may have fewer states than the tab asks for: with two states, state 2 becomes 1,
    // and with a single one everything becomes 0.
    State = std::min(State, std::max(0, int(m->gd()[size_t(si)].States) - 1));
    color = SectionFontColor(*m, si, State);
  }
  TkcCacheInfo bg;
  FSkinData->GetParentCacheInfo(bg);
  if (m->IsSectionIndexValid(si))
    PaintSectionItem(si, section, bg, State, TRect(0, 0, B.Width(), B.Height()),
                     TPoint(Left() + R.Left, Top() + R.Top), B, m);
  else
    FillFromParentBackground(B, TRect(0, 0, B.Width(), B.Height()), bg, TPoint(Left() + R.Left, Top() + R.Top));
  const bool bold = FActiveIsBold && TPageControl::ActivePage() == Pages(I);
  TabContentLayout L;
  LayoutTabContent(sheet, L, button, State, TRect(0, 0, B.Width(), B.Height()));
  const std::string caption = Pages(I)->Caption();
  const bool rotated = CaptionsRotated();
  // A GDI copy of the bitmap is made only if something needs it: the image list, a turned caption
  // or the focus frame.
  if (L.ImageRect.Width() > 0 || L.FocusRect.Width() > 0 || rotated) {
    TkBitmapDc dc(B);
    if (dc.Dc()) {
      if (L.ImageRect.Width() > 0) {
        TCanvas canvas;
        canvas.SetHandle(dc.Dc());
        Images()->Draw(&canvas, L.ImageRect.Left, L.ImageRect.Top, Pages(I)->ImageIndex(),
                       Enabled() && Pages(I)->Enabled());
        // The canvas merely borrowed the DC, so the handle is taken away from it before the canvas
        // is destroyed.
        canvas.SetHandle(nullptr);
      }
      if (rotated) DrawRotatedTabCaption(dc.Dc(), caption, L, color, bold);
      if (L.FocusRect.Width() > 0) {
        RECT fr{L.FocusRect.Left, L.FocusRect.Top, L.FocusRect.Right, L.FocusRect.Bottom};
        DrawFocusRect(dc.Dc(), &fr);
      }
      dc.StoreInto(B);
    }
  }
  // A straight caption is drawn into B itself, after the GDI drawing has been stored back, so the
  // store cannot overwrite it.
  if (!rotated) {
    UINT flags = DT_SINGLELINE | DT_VCENTER;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING | DT_NOCLIP;
    // Beside an arrow the caption gets no ellipsis and is simply cut off at its rectangle.
    if (L.ArrowRect.Width() <= 0) flags |= DT_END_ELLIPSIS;
    DrawArgbTextColor(B, caption, L.TextRect, flags, color, TabFont(bold));
  }
  if (L.CloseRect.Width() > 0) PaintCloseButton(B, L.CloseRect, (FHotCloseButton == I) + (FPressedCloseButton == I));
  if (L.ArrowRect.Width() > 0) DrawTinyArrow(B, color, L.ArrowRect, L.ArrowKind);
  // A disabled tab, or any tab of a disabled control, is blended with what the cache already holds
  // at its place. The cache must therefore contain the band's background before the tab is
  // painted.
  if (!Enabled() || !Pages(I)->Enabled()) {
    if (FSkinData->CacheBitmap && !FSkinData->CacheBitmap->Empty())
      BlendBitmapKeyed(B, 0, 0, *FSkinData->CacheBitmap, R, 0.4, KeyPixel);
  }
  CopyRect(Target, At.X + R.Left, At.Y + R.Top, B, TRect(0, 0, B.Width(), B.Height()));
}

void TkPageControl::DrawRotatedTabCaption(HDC DC, const std::string& Caption, const TabContentLayout& L, TColor Color,
                                          bool Bold) {
  if (Caption.empty()) return;
  LOGFONTA lf{};
  GetObjectA(ToObj(Font()->Handle()), sizeof lf, &lf);
  // The angle is given in tenths of a degree, so 900 is a quarter turn.
  lf.lfEscapement = lf.lfOrientation = 900;  // reading upwards
  lf.lfWeight = Bold || Font()->Style().Contains(TFontStyle::fsBold) ? 700 : 400;
  // MS Sans Serif is a bitmap font, which GDI cannot turn; Arial has outlines and can be drawn at
  // any angle.
  if (std::string(lf.lfFaceName) == "MS Sans Serif") std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(DC, ToObj(f));
  const TkTextFont tf = TabFont(Bold);
  const std::string text =
      CutTextToWidth(Caption, L.TextRect.Height(), [&tf](const std::string& T) { return int(FontTextSize(tf, T).cx); });
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(Color));
  TextOutA(DC, L.TextX, L.TextY, text.c_str(), int(text.size()));
  SelectObject(DC, old);
  DeleteObject(ToObj(f));
}

// Paints all visible tabs into the cache, which must exist. An active real tab comes last, because
// its raised rectangle overlaps its neighbours and would be covered by them. An active button is
// painted in the loop like any other tab.
void TkPageControl::PaintTabs() {
  TkBitmap32& cache = *FSkinData->CacheBitmap;
  TTabSheet* active = TPageControl::ActivePage();
  const int ai = active ? active->PageIndex() : -1;
  const bool activeNormal = ai >= 0 && active->TabVisible() && !IsButtonTab(ai);
  for (int i = 0; i < PageCount(); ++i) {
    if (!Pages(i)->TabVisible() || (activeNormal && i == ai)) continue;
    PaintTab(i, StateOfPage(i), cache, TPoint(0, 0));
  }
  if (activeNormal) PaintTab(ai, 2, cache, TPoint(0, 0));
}

// Builds the face from back to front, each step covering part of the one before: frame, the active
// page's own section, the band and at last the tabs. BackgroundDirty is cleared only at the end,
// so an early return leaves the cache marked as out of date.
void TkPageControl::ComposeFace() {
  TkCommonData& D = *FSkinData;
  TkSkinManager* m = D.SkinManager();
  if (!m) return;
  TkcCacheInfo bg;
  D.GetParentCacheInfo(bg);
  D.PrepareCacheBitmap();
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return;
  FPositionSection = D.SkinSection();
  if (TabPosition() != TTabPosition::tpTop && D.SkinSection() == "PAGECONTROL") {
    // the standard frame has a variant for each side the tabs may be on
    const std::string variant = std::string("PAGECONTROL") + (TabPosition() == TTabPosition::tpBottom ? "BOTTOM"
                                                              : TabPosition() == TTabPosition::tpLeft ? "LEFT"
                                                                                                        : "RIGHT");
    const int si = m->FindSectionIndex(variant);
    if (si >= 0) {
      // The indexes now point to the variant, although SkinSection() still names the standard
      // section. The difference tells the branch below that they must be looked up again when the
      // tabs return to the top.
      D.SectionIndex = si;
      D.BorderMaskIndex = m->FindMaskInherited(si, variant, "BORDERSMASK");
      FPositionSection = variant;
    }
  } else if (D.SectionIndex != m->FindSectionIndex(D.SkinSection())) {
    D.RefreshSkinIndexes();  // back from a side's variant to the control's own section
  }
  const TRect frame = PageFrameRect();
  PaintSkinDataItem(D, bg, 0, frame, TPoint(Left() + frame.Left, Top() + frame.Top), *D.CacheBitmap, true);
  if (TTabSheet* a = TPageControl::ActivePage()) {
    auto* s = dynamic_cast<TkTabSheet*>(a);
    const std::string& sec = s ? s->SkinData()->SkinSection() : std::string();
    const int si = sec.empty() ? -1 : m->FindSectionIndex(sec);
    if (si >= 0) {
      const TRect pr(a->Left(), a->Top(), a->Left() + a->Width(), a->Top() + a->Height());
      // The page's section is painted into a bitmap of its own with the cache as background, so
      // transparent parts of it show the frame already drawn there.
      TkBitmap32 tmp(pr.Width(), pr.Height());
      PaintSectionItem(si, sec, BuildCacheInfo(D.CacheBitmap.get(), 0, 0), 0, TRect(0, 0, tmp.Width(), tmp.Height()),
                       TPoint(pr.Left, pr.Top), tmp, m);
      CopyRect(*D.CacheBitmap, pr.Left, pr.Top, tmp, TRect(0, 0, tmp.Width(), tmp.Height()));
    }
  }
  // The band comes after frame and page, so nothing they painted remains visible between the tabs.
  FillFromParentBackground(*D.CacheBitmap, TabBandRect(), bg, TPoint(Left(), Top()));
  if (VisibleTabCount() > 0) PaintTabs();
  D.BackgroundDirty = false;
}

bool TkPageControl::PaintControl(HDC DC) {
  if (ControlLoading(this) || (Parent() && ControlDestroying(Parent()))) return false;
  TkCommonData& D = *FSkinData;
  // While the parent is updating, nothing is copied and the cache stays as it is. ParentUpdateDone
  // later clears the lock and repaints.
  D.PaintLocked = Parent() && QuerySuiteCommand(Parent(), scAskUpdating);
  if (!D.PaintLocked) {
    // Evaluated before PartlyHidden is overwritten below: if the previous painting was clipped,
    // the face is composed again this time even though nothing else changed.
    const bool changed = D.BackgroundDirty || D.PartlyHidden || (Parent() && QuerySuiteCommand(Parent(), scAskHalfVisible));
    RECT clip{};
    GetClipBox(DC, &clip);
    D.PartlyHidden = clip.left != 0 || clip.top != 0 || clip.right != Width() || clip.bottom != Height();
    if (changed || !D.CacheBitmap || D.CacheBitmap->Empty()) ComposeFace();
    if (D.CacheBitmap && !D.CacheBitmap->Empty()) {
      const int saved = SaveDC(DC);
      if (FDroppedDownTab >= 0 && FDroppedDownTab < PageCount()) {
        const TRect r = SkinTabRect(Pages(FDroppedDownTab)->TabIndex(), false);
        // The tab with the open menu is left out of the copy, so the pressed look that RepaintTab
        // gave it stays on screen. RestoreDC lifts this clipping again.
        ExcludeClipRect(DC, r.Left, r.Top, r.Right, r.Bottom);
      }
      CopyCacheExceptChildren(this, &D, TRect(0, 0, Width(), Height()), TRect(0, 0, Width(), Height()), DC, false, 0, 0);
      RestoreDC(DC, saved);
      PaintGraphicChildren(DC, this, false, TPoint(0, 0));
    }
    if (TTabSheet* a = TPageControl::ActivePage(); a && VisibleTabCount() > 0) {
      // The cache may be new, and the page's border is a copy of it, so the page is told to draw
      // its border again.
      if (a->BorderWidth() > 0 && a->HandleAllocated()) SendMessageA(a->Handle(), WM_NCPAINT, 0, 0);
      BroadcastEndUpdate(a);
    }
  }
  FVisibleTabsPainted = VisibleTabCount();
  return true;
}

// Renews the band and its tabs without composing the frame again; an outdated cache goes through
// ComposeFace instead. Nothing happens while page changes are animated.
void TkPageControl::RepaintTabBand(HDC DC) {
  if (PageChangeAnimated()) return;
  TkCommonData& D = *FSkinData;
  if (!D.CacheBitmap || D.CacheBitmap->Empty() || D.BackgroundDirty) {
    ComposeFace();
  } else {
    TkcCacheInfo bg;
    D.GetParentCacheInfo(bg);
    FillFromParentBackground(*D.CacheBitmap, TabBandRect(), bg, TPoint(Left(), Top()));
    PaintTabs();
  }
  if (!D.CacheBitmap) return;
  const TRect band = TabBandRect();
  BlitToDc(DC, 0, 0, Width(), std::min(band.Height() + 2, Height()), *D.CacheBitmap, 0, 0);
}

// Paints one tab into the cache and copies just that rectangle to the screen. State comes from the
// caller, except that a tab with an open menu is always shown pressed. Without a skin the area is
// merely invalidated for the standard control.
void TkPageControl::RepaintTab(int I, int State, HDC DC) {
  if (I < 0 || I >= PageCount() || FSkinData->PaintLocked || !HandleAllocated()) return;
  if (I == FDroppedDownTab) State = 2;
  if (!Skinned()) {
    const TRect r = SkinTabRect(Pages(I)->TabIndex(), true);
    RECT rr{r.Left, r.Top, r.Right, r.Bottom};
    InvalidateRect(Handle(), &rr, TRUE);
    return;
  }
  TkCommonData& D = *FSkinData;
  if (!D.CacheBitmap || D.CacheBitmap->Empty() || D.BackgroundDirty) ComposeFace();
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return;
  const bool own = DC == nullptr;
  if (own) DC = GetDC(Handle());
  // The clipping set below must not remain in a DC that belongs to the caller, so the state is
  // saved even if the DC is not our own.
  const int saved = SaveDC(DC);
  TTabSheet* active = TPageControl::ActivePage();
  const TRect tr = SkinTabRect(Pages(I)->TabIndex(), State == 2 && !IsButtonTab(I));
  // the tab is repainted over the band's background, so that a tab that was raised leaves no trace
  TkcCacheInfo bg;
  D.GetParentCacheInfo(bg);
  // The background is refilled within the control and not past the band's lower end, so a raised
  // tab's rectangle does not erase the page's frame.
  TRect under(std::max<LONG>(tr.Left, 0), std::max<LONG>(tr.Top, 0), std::min<LONG>(tr.Right, Width()),
              std::min<LONG>(tr.Bottom, TabBandRect().Bottom));
  if (active && active != Pages(I) && !IsButtonTab(active->PageIndex()) && active->TabVisible()) {
    const TRect ar = SkinTabRect(active->TabIndex(), true);
    // The raised active tab may overlap this one. Its area is kept off the screen copy, and in the
    // cache it is painted again on top, since refilling the background may have cut into its edge.
    ExcludeClipRect(DC, ar.Left, ar.Top, ar.Right, ar.Bottom);
    FillFromParentBackground(*D.CacheBitmap, under, bg, TPoint(Left(), Top()));
    PaintTab(I, State, *D.CacheBitmap, TPoint(0, 0));
    PaintTab(active->PageIndex(), 2, *D.CacheBitmap, TPoint(0, 0));
  } else {
    FillFromParentBackground(*D.CacheBitmap, under, bg, TPoint(Left(), Top()));
    PaintTab(I, State, *D.CacheBitmap, TPoint(0, 0));
  }
  BlitToDc(DC, tr.Left, tr.Top, tr.Width(), tr.Height(), *D.CacheBitmap, tr.Left, tr.Top);
  RestoreDC(DC, saved);
  if (own) ReleaseDC(Handle(), DC);
}

void TkPageControl::RedrawAll() {
  // The mark is set before the test, so a control that cannot be redrawn now still composes its
  // face at its next painting.
  FSkinData->BackgroundDirty = true;
  if (HandleAllocated() && Showing() && !ControlLoading(this) && !ControlDestroying(this))
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
}

// ---- input ----

// The mouse and the keys are answered first, skin or not: the tabs follow them with either look.
bool TkPageControl::MouseMoveEvent(TkMouseInfo& E) { return MouseMove(E); }

bool TkPageControl::MouseDownEvent(TkMouseInfo& E) {
  if (E.Button != TMouseButton::mbLeft) return false;
  // A press is answered first; a double click once the standard window has had it.
  if (E.Step == TkStep::Opening) return !E.DoubleClick && MouseButton(E, true);
  if (E.DoubleClick) DoubleClicked();
  return false;
}

bool TkPageControl::MouseUpEvent(TkMouseInfo& E) { return E.Button == TMouseButton::mbLeft && MouseButton(E, false); }

bool TkPageControl::KeyDownEvent(TkKeyInfo& E) { return KeyDown(E); }

bool TkPageControl::MouseMove(TkMouseInfo& E) {
  if (BoxDesigning(this)) return false;
  if (TkSkinManager* m = TkSkinManager::DefaultManager(); m && HandleAllocated()) m->SetHotWindow(Handle());
  const TPoint P = E.Pos;
  const int I = TabAtPos(P);
  TTabSheet* active = TPageControl::ActivePage();
  if (I >= 0 && Pages(I)->Enabled()) {
    // The standard control goes first and may run code that removes pages, so the index is tested
    // again before it is used.
    TPageControl::WndProc(E.Message);
    if (I >= PageCount()) return true;
    TkTabSheet* sheet = Sheet(I);
    if (FShowCloseBtns && sheet && sheet->TabType() == TkcTabType::ttTab) {
      TabContentLayout L;
      const bool isActive = Pages(I) == active;
      // Rectangle and state must be those the tab was painted with, raised for the active page, or
      // the close button would be sought in the wrong place.
      const TRect tr = SkinTabRect(Pages(I)->TabIndex(), isActive);
      LayoutTabContent(sheet, L, false, isActive ? 2 : 1, TRect(0, 0, tr.Width(), tr.Height()));
      const TRect cr = OffsetTabRect(L.CloseRect, tr.Left, tr.Top);
      const bool inside = sheet->UseCloseBtn() && P.X >= cr.Left && P.X < cr.Right && P.Y >= cr.Top && P.Y < cr.Bottom;
      if (inside) {
        if (FHotCloseButton == I) return true;
        const int old = FHotCloseButton;
        FHotCloseButton = I;
        if (old >= 0) RepaintTab(old, old < PageCount() && Pages(old) == active ? 2 : 0);
        FHotTab = I;
        RepaintTab(I, isActive ? 2 : 1);
        return true;
      }
      if (FHotCloseButton != -1) {
        // Leaving the close button also disarms it: a press that slides off the button no longer
        // closes the page.
        FHotCloseButton = FPressedCloseButton = -1;
        RepaintTab(I, isActive ? 2 : 1);
      }
    }
    if (I == FHotTab) return true;
    const int old = FHotTab;
    const bool oldWasActiveNormal = old >= 0 && old < PageCount() && Pages(old) == active && !IsButtonTab(old);
    if (old >= 0 && old < PageCount()) {
      if (OnTabMouseLeave) OnTabMouseLeave(this, old);
      // The hot index changes before the old tab is painted. If RepaintTab has to compose the
      // whole face, StateOfPage then gives the old tab its normal look.
      FHotTab = I;
      if (Pages(old) == active) RepaintTab(old, 2);
      else RepaintTab(old, 0);
    }
    if (OnTabMouseEnter) OnTabMouseEnter(this, I);
    FHotTab = I;
    if (Pages(I) != active && !oldWasActiveNormal) RepaintTab(I, 1);
    else if (Pages(I) != active) RepaintTab(I, 1);
    return true;
  }
  // Reached when the mouse is over no tab or over that of a disabled page. Everything hot or
  // pressed is given up, and the tab that was hot is painted in its resting state.
  FHotCloseButton = FPressedCloseButton = -1;
  if (FHotTab >= 0 && FHotTab < PageCount()) {
    const int old = FHotTab;
    FHotTab = -1;
    if (OnTabMouseLeave) OnTabMouseLeave(this, old);
    RepaintTab(old, Pages(old) == active ? 2 : 0);
  }
  FHotTab = -1;
  PageCloseButtonPressed = false;
  return true;
}

void TkPageControl::MouseLeave() {
  FPressedCloseButton = -1;
  PageCloseButtonPressed = false;
  if (FHotTab >= 0 && FHotTab < PageCount()) {
    const int old = FHotTab;
    // Cleared before the handler runs, so another leave message arriving during it does not report
    // the same tab twice.
    FHotTab = -1;
    FHotCloseButton = -1;
    if (OnTabMouseLeave) OnTabMouseLeave(this, old);
    // While a menu is open its tab must keep the pressed look, so nothing is painted here.
    if (FDroppedDownTab < 0) RepaintTab(old, Pages(old) == TPageControl::ActivePage() ? 2 : 0);
  }
  FPressedCloseButton = FHotCloseButton = FHotTab = -1;
}

// Closes a page by request of its close button. Without a handler, canClose stays true and the
// page is deleted; a handler may refuse, or choose an action other than acaFree, which only hides
// the tab.
void TkPageControl::ClosePage(int I) {
  if (I < 0 || I >= PageCount()) return;
  bool canClose = true;
  TkcCloseAction action = TkcCloseAction::acaFree;
  TTabSheet* page = Pages(I);
  if (OnCloseBtnClick) OnCloseBtnClick(this, I, canClose, action);
  // the handler may have removed pages itself
  bool exists = false;
  // The pages are compared by address only. The pointer must not be followed until it has been
  // found in the list again.
  for (int k = 0; k < PageCount(); ++k) exists = exists || Pages(k) == page;
  if (!canClose || !exists) return;
  const int oldActive = ActivePageIndex();
  if (HandleAllocated()) Perform(WM_SETREDRAW, 0, 0);
  if (action == TkcCloseAction::acaFree) delete page;
  else page->SetTabVisible(false);
  if (oldActive >= 0 && PageCount() > 0) {
    // If page 1 of three was active and is deleted, index 1 now names the page that followed it.
    // If it was page 2, min(2, 1) picks the new last page. SetActivePage then steps over buttons.
    SetActivePage(Pages(std::min(oldActive, PageCount() - 1)));
    if (OnChange) OnChange(this);
  }
  // The page indexes may have moved, so the stored ones could now point to other tabs.
  FHotTab = FHotCloseButton = FPressedCloseButton = -1;
  if (HandleAllocated()) {
    Perform(WM_SETREDRAW, 1, 0);
    FSkinData->BackgroundDirty = true;
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

// Handles press and release of the left button over the tabs. True means that the standard control
// is not to see the message, so a refused page, a button or a menu tab never becomes selected by
// the mouse.
bool TkPageControl::MouseButton(const TkMouseInfo& E, bool Down) {
  if (BoxDesigning(this)) return false;
  if (!Enabled()) return true;
  const TPoint P = E.Pos;
  const int I = TabAtPos(P);
  if (I < 0) return false;
  TTabSheet* page = Pages(I);
  if (!page->Enabled() && !FAccessibleDisabledPages) return true;
  TkTabSheet* sheet = Sheet(I);
  const TkcTabType type = sheet ? sheet->TabType() : TkcTabType::ttTab;
  // A type other than ttTab can only have come from an existing sheet, so sheet needs no test in
  // this branch or in the one for menus.
  if (type == TkcTabType::ttButton) {
    if (Down) {
      RepaintTab(I, 2);
    } else {
      RepaintTab(I, 1);
      if (sheet->OnClickBtn) sheet->OnClickBtn(sheet);
    }
    return true;
  }
  if (type == TkcTabType::ttMenu) {
    if (Down && sheet->TabMenu()) {
      // Set for as long as Popup runs: RepaintTab draws the tab pressed, and PaintControl leaves
      // it out of its copy.
      FDroppedDownTab = I;
      RepaintTab(I, 2);
      const TRect r = SkinTabRect(page->TabIndex(), false);
      // The menu opens at the lower left corner of the tab, converted to screen coordinates.
      const TPoint s = ClientToScreen(TPoint(r.Left, r.Bottom));
      sheet->TabMenu()->SetPopupComponent(this);
      sheet->TabMenu()->Popup(s.X, s.Y);
      sheet->TabMenu()->SetPopupComponent(nullptr);
    }
    FDroppedDownTab = -1;
    FHotTab = -1;
    // A command from the menu may have removed pages, so the index is tested again.
    if (I < PageCount()) RepaintTab(I, 1);
    FSkinData->PaintLocked = false;
    if (HandleAllocated()) {
      RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
      SendMessageA(Handle(), WM_NCPAINT, 0, 0);
    }
    return true;
  }
  if (FShowCloseBtns && sheet && sheet->UseCloseBtn()) {
    TabContentLayout L;
    const bool isActive = page == TPageControl::ActivePage();
    const TRect tr = SkinTabRect(page->TabIndex(), isActive);
    LayoutTabContent(sheet, L, false, isActive ? 2 : 1, TRect(0, 0, tr.Width(), tr.Height()));
    const TRect cr = OffsetTabRect(L.CloseRect, tr.Left, tr.Top);
    if (P.X >= cr.Left && P.X < cr.Right && P.Y >= cr.Top && P.Y < cr.Bottom) {
      if (Down) {
        FPressedCloseButton = I;
        PageCloseButtonPressed = true;
        RepaintTab(I, isActive ? 2 : 1);
      } else if (PageCloseButtonPressed && FPressedCloseButton == I) {
        // Closing takes a press and a release on the same tab's button. Both marks are cleared
        // first, because ClosePage runs a handler that may let further mouse messages in.
        PageCloseButtonPressed = false;
        FPressedCloseButton = -1;
        ClosePage(I);
      } else {
        PageCloseButtonPressed = false;
        FPressedCloseButton = -1;
      }
      return true;
    }
    if (!Down) {
      // A release elsewhere on the tab cancels the press on its close button.
      FPressedCloseButton = -1;
      PageCloseButtonPressed = false;
    }
  }
  // the tab control selects on the button-down; the button-up has nothing left to ask
  return Down && !CanActivatePage(page);
}

// True swallows the key. An arrow with no visible page in its direction, or one whose page may not
// be activated, is swallowed; otherwise the standard control gets the key and makes the move
// itself.
bool TkPageControl::KeyDown(TkKeyInfo& E) {
  TTabSheet* active = TPageControl::ActivePage();
  if (E.Key == VK_TAB && GetKeyState(VK_CONTROL) < 0) return DialogKey(E.Message);
  if ((E.Key != VK_LEFT && E.Key != VK_RIGHT) || !active) return false;
  const int a = active->PageIndex();
  TTabSheet* target = nullptr;
  if (E.Key == VK_LEFT) {
    for (int k = a - 1; k >= 0 && !target; --k)
      if (Pages(k)->TabVisible()) target = Pages(k);
  } else {
    for (int k = a + 1; k < PageCount() && !target; ++k)
      if (Pages(k)->TabVisible()) target = Pages(k);
  }
  return !(target && CanActivatePage(target));
}

// Ctrl+Tab goes to the next visible page to the right and wraps around: from page 2 of three, (2 +
// 1) % 3 gives page 0. The key counts as handled even if no page was found or the change was
// refused.
bool TkPageControl::DialogKey(TMessage& M) {
  TTabSheet* active = TPageControl::ActivePage();
  if (M.WParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0 || !active) return false;
  const int a = active->PageIndex();
  TTabSheet* target = nullptr;
  for (int step = 1; step <= PageCount() && !target; ++step) {
    TTabSheet* p = Pages((a + step) % PageCount());
    if (p->TabVisible() && p != active) target = p;
  }
  // No notification from the window is involved in this change, so CanChange and Change are called
  // here around SetActivePage.
  if (target && CanActivatePage(target) && CanChange()) {
    SetActivePage(target);
    Change();
  }
  M.Result = 1;
  return true;
}

bool TkPageControl::Notify(TMessage& M) {
  auto* n = reinterpret_cast<NMHDR*>(M.LParam);
  if (!n || !Skinned() || BoxDesigning(this)) return false;
  TkSkinManager* m = FSkinData->SkinManager();
  const bool animated = m && m->AnimEffects.PageChange.Active;
  if (n->code == TCN_SELCHANGING) {
    // The cover must go up before the standard processing, while the old page is still visible;
    // the animation then leads from it to the new page.
    if (animated) ShowControlCover(this);
    TPageControl::WndProc(M);
    // A nonzero result means that the change was refused, so no TCN_SELCHANGE will follow to
    // finish the job. Redrawing is switched on and the cover removed here instead.
    if (M.Result != 0 || !ControlCoverShown()) {
      if (HandleAllocated()) Perform(WM_SETREDRAW, 1, 0);
      FreeControlCover();
      if (HandleAllocated()) Perform(WM_MOUSEMOVE, 0, 0);
    }
    return true;
  }
  if (n->code == TCN_SELCHANGE) {
    TPageControl::WndProc(M);
    // Marked before the animation, so the new page is shown with a freshly composed face and not
    // with the old tab still active.
    FSkinData->BackgroundDirty = true;
    if (animated && ControlCoverShown())
      PlayControlChangeAnimation(this, m->AnimEffects.PageChange.Time, 255, TkcAnimType::atFading);
    RedrawAll();
    return true;
  }
  return false;
}

// Docks a control on a page of its own. One that already sits on a page of this control gets no
// second page; its page just moves to the end.
void TkPageControl::DockClient(TMessage& M) {
  M.Result = 0;
  auto* m = reinterpret_cast<TCMDockClient*>(M.LParam);
  if (!m || !m->DockSource || !m->DockSource->Control) return;
  TControl* client = m->DockSource->Control;
  for (int i = 0; i < PageCount(); ++i)
    if (client->Parent() == Pages(i)) {
      Pages(i)->SetPageIndex(PageCount() - 1);
      return;
    }
  auto sheet = std::make_unique<TkTabSheet>(this);
  if (auto* form = dynamic_cast<TCustomForm*>(client)) sheet->SetCaption(form->Caption());
  sheet->SetPageControl(this);
  // Client->Dock leads to DoAddDockClient, which finds the new page through this field. It must be
  // null again on both ways out, or a later docking would use a page that is not meant for it.
  FNewDockSheet = sheet.get();
  try {
    client->Dock(this, m->DockSource->DockRect);
  } catch (...) {
    FNewDockSheet = nullptr;
    throw;  // the page goes with the unique pointer
  }
  FNewDockSheet = nullptr;
  // Docking has succeeded, so the unique pointer gives the page up; it was created with this
  // control as its owner.
  TkTabSheet* page = sheet.release();
  page->SetTabVisible(client->Visible());
  if (client->Visible()) SetActivePage(page);
  client->SetAlign(alClient);
}

void TkPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  // Outside DockClient the field is null, and the base class places the client.
  if (FNewDockSheet) Client->SetParent(FNewDockSheet);
  else TPageControl::DoAddDockClient(Client, ARect);
}

bool TkPageControl::OpeningMessage(TMessage& M) {
  // The control's own answers come first, then the general ones for skin messages. Whatever
  // neither of them answers goes on to InputMessage.
  if (M.Msg == SuiteMessage && (SuiteCommand(M) || HandleControlSuiteCommand(M, FSkinData.get()))) return true;
  return InputMessage(M);
}

bool TkPageControl::SuiteCommand(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  // Several skin managers may send messages. Those about loading, unloading and repainting count
  // only if they come from this control's manager; otherwise false is returned and the general
  // handler gets its turn.
  const bool own = FromOwnManager(*D, M.LParam);
  switch (BoxSubCommand(M)) {
    case scSkinLoaded: if (own) SkinLoaded(M); return own;
    case scSkinUnloaded: if (own) SkinUnloaded(M); return own;
    case scRepaintSkin: if (own) RepaintSkin(M); return own;
    case scParentUpdateDone: ParentUpdateDone(); return true;
    case scAskUpdating: M.Result = D->PaintLocked ? 1 : 0; return true;
    case scPrepareCache: return true;
    case scMouseOut: MouseLeave(); return true;
    case scUpdateEnds: if (!D->PaintLocked) RedrawAll(); return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    case scIsSkinned: M.Result = 1; return true;
    default: return false;
  }
}

bool TkPageControl::InputMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
      return MouseLeft(M);
    case CM_DIALOGKEY: return DialogKey(M);
    case CN_NOTIFY: return Notify(M);
    case CM_DOCKCLIENT: DockClient(M); return true;
    case TCM_SETIMAGELIST: SetImageList(M); return true;
    case CM_HINTSHOW: return HintShow(M);
    default: return false;
  }
}

bool TkPageControl::EraseBackgroundEvent(TkPaintInfo& E) {
  // Nothing is erased: PaintControl covers the area with the cached face, and a fill before it
  // would flicker.
  E.Message.Result = 1;
  return true;
}

// After the standard processing: the cached face goes out of date, the tab scroller follows.
void TkPageControl::AfterStandard(TMessage& M) {
  // These messages change captions, selection or the set of tabs. Each is looked at only once the
  // standard control has processed it, so the tab rectangles already have their new values.
  switch (M.Msg) {
    case CM_TEXTCHANGED:
      FSkinData->BackgroundDirty = true;
      break;
    case TCM_SETCURSEL:
    case TCM_DELETEITEM:
    case TCM_SETITEMA: TabsChanged(false); break;
    case TCM_INSERTITEMA:
      TabsChanged(true);
      break;
    default: break;
  }
}

void TkPageControl::ResizeEvent() {
  TkSkinned::ResizeEvent();
  // The base class must have its turn first. Only then does PassedSkinnedStandard tell whether the
  // message went through the standard control with a skin in place.
  if (PassedSkinnedStandard()) Resized();
}

void TkPageControl::FontChangeEvent() {
  TkSkinned::FontChangeEvent();
  if (PassedSkinnedStandard()) FSkinData->BackgroundDirty = true;
}

void TkPageControl::EnabledChangeEvent() {
  TkSkinned::EnabledChangeEvent();
  if (PassedSkinnedStandard()) FSkinData->BackgroundDirty = true;
}

void TkPageControl::FocusInEvent(HWND Previous) {
  TkSkinned::FocusInEvent(Previous);
  // The focus frame is drawn on the active tab alone, so repainting that tab is enough.
  if (PassedSkinnedStandard()) RepaintActiveTab();
}

void TkPageControl::FocusOutEvent(HWND Next) {
  TkSkinned::FocusOutEvent(Next);
  if (PassedSkinnedStandard()) RepaintActiveTab();
}

void TkPageControl::SkinLoaded(TMessage& M) {
  // On loading, the children hear of the skin before the control updates itself; SkinUnloaded does
  // it the other way round. The metrics are looked up after CommonControlMessage, because they
  // depend on the skin data it handles.
  BroadcastToChildControls(this, M.Msg, M.WParam, M.LParam);
  CommonControlMessage(M, FSkinData.get());
  UpdateCloseButtonMetrics();
  if (!ControlLoading(this) && HandleAllocated()) Perform(WM_SIZE, 0, 0);
  RedrawAll();
}

void TkPageControl::SkinUnloaded(TMessage& M) {
  CommonControlMessage(M, FSkinData.get());
  // Once the control is no longer skinned, this call releases the scroller's adapter.
  UpdateUpDown();
  UpdateCloseButtonMetrics();
  BroadcastToChildControls(this, M.Msg, M.WParam, M.LParam);
  RedrawAll();
}

void TkPageControl::RepaintSkin(TMessage& M) {
  CommonControlMessage(M, FSkinData.get());
  UpdateCloseButtonMetrics();
  RedrawAll();
  if (TTabSheet* a = TPageControl::ActivePage()) RequestControlAdapters(a);
  UpdateUpDown();
  // The scroller is a plain window and not one of the child controls that the broadcast addresses,
  // so it gets the message directly. The tab control may have destroyed it meanwhile, hence the
  // test of the handle.
  if (FUpDownWnd && IsWindow(FUpDownWnd)) SendMessageA(FUpDownWnd, M.Msg, M.WParam, M.LParam);
  BroadcastToChildControls(this, M.Msg, M.WParam, M.LParam);
}

void TkPageControl::ParentUpdateDone() {
  // Without a lock no painting was missed. The parent is asked once more, because it may itself
  // still be inside an update, and then the redraw waits for its end.
  if (!FSkinData->PaintLocked) return;
  FSkinData->PaintLocked = false;
  if (!(Parent() && QuerySuiteCommand(Parent(), scAskUpdating))) RedrawAll();
}

bool TkPageControl::MouseLeft(TMessage& M) {
  if (BoxDesigning(this)) return false;
  MouseLeave();
  TPageControl::WndProc(M);
  // Cleared once more, since the standard processing in between may have set the indexes again.
  FPressedCloseButton = FHotCloseButton = FHotTab = -1;
  return true;
}

// The tabs are measured with their images now, and padded less.
void TkPageControl::SetImageList(TMessage& M) {
  TPageControl::WndProc(M);
  // Done after the standard control has taken the list, since the padding depends on whether there
  // are images.
  UpdateCloseButtonMetrics();
  FSkinData->BackgroundDirty = true;
  if (HandleAllocated() && !ControlLoading(this)) Perform(WM_SIZE, 0, 0);
  UpdateUpDown();
}

// Over a tab the hint is its page's own, just under the cursor.
bool TkPageControl::HintShow(TMessage& M) {
  auto* info = reinterpret_cast<THintInfo*>(M.LParam);
  if (!info) return false;
  const int I = TabAtPos(info->CursorPos);
  if (I < 0) return false;
  const TPoint p = ClientToScreen(info->CursorPos);
  // The offset is half the cursor's size: for a cursor of 32 by 32 the hint starts 16 pixels to
  // the right of and below the mouse position.
  info->HintPos = TPoint(p.X + GetSystemMetrics(SM_CXCURSOR) / 2, p.Y + GetSystemMetrics(SM_CYCURSOR) / 2);
  info->HintStr = Pages(I)->Hint();
  M.Result = 0;
  return true;
}

void TkPageControl::UnskinnedMessage(TMessage& M) {
  TPageControl::WndProc(M);
  // The overlay is drawn over the finished standard tabs, so it must follow the base class's
  // painting. With a skin, PaintTab draws the close buttons instead.
  if (M.Msg == WM_PAINT && FShowCloseBtns && !Skinned() && HandleAllocated()) PaintStdTabOverlay();
}

bool TkPageControl::PaintFaceEvent(TkPaintInfo& E) {
  // A hidden control is not painted at run time; at design time it still is.
  if (!Visible() && !BoxDesigning(this)) return false;
  PAINTSTRUCT ps{};
  HDC dc = E.DC ? E.DC : BeginPaint(Handle(), &ps);
  // While an animation runs, nothing is drawn, but BeginPaint and EndPaint still validate the
  // window, so no further WM_PAINT follows.
  if (!BoxAnimating() || BoxDesigning(this)) PaintControl(dc);
  if (!E.DC) EndPaint(Handle(), &ps);
  E.Message.Result = 0;
  return true;
}

bool TkPageControl::PrintEvent(TkPaintInfo& E) {
  if (E.DC) PaintControl(E.DC);
  E.Message.Result = 1;
  return true;
}

void TkPageControl::Resized() {
  // The face has the size of the control, and a new width can make the scroller appear or be
  // replaced, so both are brought up to date.
  FSkinData->BackgroundDirty = true;
  UpdateUpDown();
}

void TkPageControl::RepaintActiveTab() {
  if (TTabSheet* a = TPageControl::ActivePage()) RepaintTab(a->PageIndex(), 2);
}

// Another page or other tabs: the face in the cache is out of date; the tab scroller comes when
// an added tab no longer fits.
void TkPageControl::TabsChanged(bool Inserted) {
  FSkinData->BackgroundDirty = true;
  // The area is only invalidated, without erasing, so several tab changes in a row lead to one
  // painting.
  if (!FSkinData->PaintLocked && !ControlLoading(this)) InvalidateRect(Handle(), nullptr, FALSE);
  if (Inserted) UpdateUpDown();
}

// A double-clicked button looks pressed; a real tab does not.
void TkPageControl::DoubleClicked() {
  if (FHotTab >= 0 && FHotTab < PageCount() && Sheet(FHotTab) &&
      (Style() != TTabStyle::tsTabs || Sheet(FHotTab)->TabType() == TkcTabType::ttButton))
    RepaintTab(FHotTab, 2);
}

// Describes the types of this unit to the type information. The frame types are registered first,
// and later calls return at once because of the once flag. SkinData has no setter: the object can
// be read and its own properties changed, but it cannot be replaced.
void RegisterPageControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    RegisterEnum<TkcTabType>("TkcTabType", {"ttButton", "ttMenu", "ttTab"});
    DefineClass<TkTabSkinData, TPersistent>("TkTabSkinData")
        .Property("CustomColor", &TkTabSkinData::GetCustomColor, &TkTabSkinData::SetCustomColor).Default(false)
        .Property("CustomFont", &TkTabSkinData::GetCustomFont, &TkTabSkinData::SetCustomFont).Default(false)
        .Property("SkinSection", &TkTabSkinData::SkinSection, &TkTabSkinData::SetSkinSection);
    DefineClass<TkTabSheet, TTabSheet>("TkTabSheet")
        .ObjectProperty("TabMenu", &TkTabSheet::TabMenu, &TkTabSheet::SetTabMenu)
        .Property("TabSkin", &TkTabSheet::TabSkin, &TkTabSheet::SetTabSkin)
        .Property("TabType", &TkTabSheet::TabType, &TkTabSheet::SetTabType).Default(TkcTabType::ttTab)
        .Property("ButtonSkin", &TkTabSheet::ButtonSkin, &TkTabSheet::SetButtonSkin)
        .Property("UseCloseBtn", &TkTabSheet::UseCloseBtn, &TkTabSheet::SetUseCloseBtn).Default(true)
        .ObjectProperty("SkinData", &TkTabSheet::SkinData, nullptr)
        .Event("OnClickBtn", &TkTabSheet::OnClickBtn);
    DefineClass<TkPageControl, TPageControl>("TkPageControl")
        .ObjectProperty("SkinData", &TkPageControl::SkinData, nullptr)
        .Field("AnimatEvents", &TkPageControl::AnimatEvents).Default(DefaultAnimatEvents)
        .Property("ShowCloseBtns", &TkPageControl::ShowCloseBtns, &TkPageControl::SetShowCloseBtns).Default(false)
        .Property("CloseBtnSkin", &TkPageControl::CloseBtnSkin, &TkPageControl::SetCloseBtnSkin)
        .Property("ShowUpDown", &TkPageControl::ShowUpDown, &TkPageControl::SetShowUpDown).Default(true)
        .Property("ShowFocus", &TkPageControl::ShowFocus, &TkPageControl::SetShowFocus).Default(true)
        .Property("RotateCaptions", &TkPageControl::RotateCaptions, &TkPageControl::SetRotateCaptions).Default(false)
        .Property("ActiveIsBold", &TkPageControl::ActiveIsBold, &TkPageControl::SetActiveIsBold).Default(false)
        .Property("TabPadding", &TkPageControl::TabPadding, &TkPageControl::SetTabPadding).Default(0)
        .Property("AccessibleDisabledPages", &TkPageControl::AccessibleDisabledPages,
                  &TkPageControl::SetAccessibleDisabledPages)
        .Default(true)
        .ObjectProperty("ActivePage", &TkPageControl::ActivePage, &TkPageControl::SetActivePage)
        .Event("OnCloseBtnClick", &TkPageControl::OnCloseBtnClick, "TkcCloseBtnClick")
        .Event("OnPageChanging", &TkPageControl::OnPageChanging, "TkcTabChangingEvent")
        .Event("OnTabMouseEnter", &TkPageControl::OnTabMouseEnter, "TkcTabMouseEvent")
        .Event("OnTabMouseLeave", &TkPageControl::OnTabMouseLeave, "TkcTabMouseEvent");
  });
}

}  // namespace skin

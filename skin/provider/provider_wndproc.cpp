// The provider's window procedure: the suite message, the form's life, client painting, and the
// skinned frame's input (hit testing, title buttons, moving, sizing, system commands).
#include <algorithm>

#include "platform/core/synch.h"

#include "skin/controls/fade.h"
#include "platform/user/drag_outline.h"
#include "skin/core/animations.h"
#include "skin/core/broadcasts.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/core/suite_message.h"
#include "skin/forms/skinable_menus.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {

constexpr UINT_PTR ProviderFadeTimerId = 0x5B7F;
constexpr WPARAM ScDragMove = 0xF012;

std::function<uint32_t()>& EndSessionTicks() {
  static std::function<uint32_t()> f;
  return f;
}

bool IsFrameButton(int Code) { return Code == HTMINBUTTON || Code == HTMAXBUTTON || Code == HTCLOSE || Code == HTHELP; }

TPoint CursorOf(LPARAM L) { return TPoint(GET_X_LPARAM(L), GET_Y_LPARAM(L)); }

// The client offset as one answer: X in the low word, Y in the high word.
LRESULT PackClientOffset(int X, int Y) { return LRESULT(uint32_t(uint16_t(X)) | (uint32_t(uint16_t(Y)) << 16)); }

}  // namespace

void SetEndSessionTickSource(std::function<uint32_t()> Ticks) { EndSessionTicks() = std::move(Ticks); }

LRESULT TkSkinProvider::CallWndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  m.Result = 0;
  ProviderWindowProc(m);
  return m.Result;
}

void TkSkinProvider::ProviderWindowProc(TMessage& Message) {
  // the owned border window goes before the form's window does
  if (Message.Msg == WM_DESTROY) BorderForm.reset();
  if (ShowAnimationPending && PaintHeldForAnimation(Message)) return;
  if (Stage1(Message)) return;
  if (Stage2(Message)) return;
  Stage3(Message);
}

// While the show animation is still to come the client area is validated, not painted.
bool TkSkinProvider::PaintHeldForAnimation(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(OwnerForm->Handle(), &ps);
      EndPaint(OwnerForm->Handle(), &ps);
      return true;
    }
    case WM_ERASEBKGND:
      Message.Result = 1;
      return true;
    default:
      return false;
  }
}

// ---- stage 1: the suite answers that hold whatever the skin's state ----

bool TkSkinProvider::Stage1(TMessage& Message) {
  if (Message.Msg != SuiteMessage) return false;
  TkSkinManager* sender = reinterpret_cast<TkSkinManager*>(Message.LParam);
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: if (OwnSkinNotApplied(sender)) PrepareForm(); return false;
    case scSkinUnloaded: OnSkinUnloaded(Message); return true;
    case scFindProvider: Message.Result = ProviderAnswer(this); return true;
    case scIsSkinned: Message.Result = 1; return true;
    case scUpdateEnds: return false;
    case scAskBgInfo: AnswerBackground(Message); return true;
    case scPlainBgState: Message.Result = SkinData ? SkinData->StateBits : 0; return true;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    case scAskClientOffset: Message.Result = PackClientOffset(ClientOffsetX(), ClientOffsetY()); return true;
    default: return false;
  }
}

bool TkSkinProvider::OwnSkinNotApplied(TkSkinManager* Sender) {
  return !skin::Destroying(OwnerForm) && SkinData && Sender == SkinManager() && !SkinApplied;
}

// Another manager's skin went: the form's controls hear of it. The form's own skin went: the
// form and its controls take the standard look back.
void TkSkinProvider::OnSkinUnloaded(TMessage& Message) {
  if (reinterpret_cast<TkSkinManager*>(Message.LParam) != SkinManager()) {
    BroadcastToChildControls(OwnerForm, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  FreeScrollAdapter();
  HandleControlSuiteCommand(Message, SkinData.get());
  MenuLineCount = TitleSectionIndex = CaptionSectionIndex = -1;
  // the menus take the standard look back, and the menu line its own layout
  HookFormMenus(false);
  if (OwnerForm && !skin::Destroying(OwnerForm)) RefreshMenuBar();
  BroadcastToChildControls(OwnerForm, Message.Msg, Message.WParam, Message.LParam);
  if (ControlAdapter) {
    ControlAdapter->SendToControls(Message.Msg, Message.WParam, Message.LParam);
    ControlAdapter.reset();
  }
  if (OwnerForm && !skin::Destroying(OwnerForm)) RestoreLabels();
  FreeButtonAnimations();
  SkinApplied = false;
  UpdateMdiHelper(false);
  UpdateBorderWindow(false);
  if (OwnerForm && !skin::Destroying(OwnerForm)) {
    if (OwnerForm->HandleAllocated() && HasSkinnedFrame()) SetWindowRgn(OwnerForm->Handle(), nullptr, TRUE);
    if (FUseGlobalColor && !SkinData->CustomColor) OwnerForm->SetColor(clBtnFace);
    if (OwnerForm->HandleAllocated())
      RedrawWindow(OwnerForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  SkinData->CacheBitmap.reset();
}

// The form's labels take the window text colour back, and paint their own background again.
void TkSkinProvider::RestoreLabels() {
  for (int i = 0; i < OwnerForm->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(OwnerForm->Controls(i))) {
      l->Font()->SetColor(clWindowText);
      if (!l->Transparent()) {
        TControlStyle st = l->ControlStyle();
        st.Include(csOpaque);
        l->SetControlStyle(st);
      }
    }
}

void TkSkinProvider::AnswerBackground(TMessage& Message) {
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(Message.LParam);
  if (!info || !SkinData) return;
  info->X = info->Y = 0;
  if (SkinData->BackgroundDirty && (!SkinData->PaintLocked) && SkinData->NeedsCachedPaint()) PrepareFormImage();
  const int cx = ClientOffsetX(), cy = ClientOffsetY();
  if (info->PaintIntoDc) {
    info->X += cx;
    info->Y += cy;
  }
  if (OwnerForm && OwnerForm->OnPaint && SkinData->CacheBitmap) {
    info->Bmp = SkinData->CacheBitmap.get();
    info->X = cx;
    info->Y = cy;
    info->Kind = 2;
    return;
  }
  int state = 0;
  if (TkSkinManager* M = SkinManager(); M && M->IsSectionIndexValid(SkinData->SectionIndex))
    state = std::min(IsActive ? 1 : 0, std::max(0, M->gd()[size_t(SkinData->SectionIndex)].States - 1));
  SkinData->FillBackgroundInfo(*info, state);
  if (info->Kind == 2 && !info->PaintIntoDc && !info->Bmp) {
    PrepareFormImage();
    info->Bmp = SkinData->CacheBitmap.get();
  }
  if (!info->PaintIntoDc) {
    info->X += cx;
    info->Y += cy;
  }
}

// ---- stage 2: no active skin, or the form is going ----

bool TkSkinProvider::Stage2(TMessage& Message) {
  if (!skin::Destroying(OwnerForm) && SkinActive()) return false;
  if (Message.Msg == SuiteMessage) {
    const uint16_t sub = SuiteSubCommand(uint32_t(Message.WParam));
    if (sub == scSkinLoaded) {
      if (!skin::Destroying(OwnerForm) && reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinManager()) {
        FreeButtonAnimations();
        SkinApplied = false;
        PrepareForm();
      }
      return true;
    }
  }
  PassOn(Message);
  if (Message.Msg == CM_MOUSEWHEEL) RouteMouseWheel(Message);
  return true;
}

// ---- stage 3: skin active ----

// One named handler per message; the ones not listed go to the form's own procedure (after the
// form's life messages and the editor's preview had their turn).
void TkSkinProvider::Stage3(TMessage& Message) {
  if (Message.Msg != SuiteMessage && MdiMessage(Message)) return;
  const bool fromBorder = AskBorderForHitCode(Message);
  switch (Message.Msg) {
    case SuiteMessage: SuiteStage3(Message); return;
    case WM_NCHITTEST: NcHitTest(Message); return;
    case WM_NCPAINT: WMNcPaint(Message); return;
    case WM_NCACTIVATE: NcActivate(Message); return;
    case WM_NCMOUSEMOVE: WMNcMouseMove(Message); return;
    case WM_NCMOUSELEAVE: WMMouseLeave(Message); return;
    case WM_MOUSELEAVE: WMMouseLeave(Message); return;
    case CM_MOUSELEAVE: WMMouseLeave(Message); return;
    case WM_NCLBUTTONDOWN: NcLButtonDown(Message); return;
    case WM_NCLBUTTONUP: NcLButtonUp(Message); return;
    case WM_LBUTTONUP: WMLButtonUp(Message); return;
    case WM_NCLBUTTONDBLCLK: NcLButtonDblClk(Message); return;
    case WM_NCRBUTTONDOWN: WMNcRButtonDown(Message); return;
    case WM_NCRBUTTONUP: WMNcRButtonUp(Message, fromBorder); return;
    case WM_GETMINMAXINFO: AdjustMinMaxInfo(Message); return;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(Message); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); return;
    case WM_SIZE: WMSize(Message); return;
    case WM_MOVE: WMMove(Message); return;
    case WM_SYSCOMMAND: SysCommand(Message); return;
    case WM_ERASEBKGND: EraseBackground(Message); return;
    case WM_PAINT: WMPaint(Message); return;
    case WM_PRINT: PrintForm(Message); return;
    case WM_SETTEXT: WMSetTextOrIcon(Message); return;
    case WM_SETICON: WMSetTextOrIcon(Message); return;
    case WM_SETREDRAW: WMSetRedraw(Message); return;
    case WM_QUERYENDSESSION: QueryEndSession(Message); return;
    case WM_TIMER: WMTimer(Message); return;
    case WM_SETTINGCHANGE: WMSettingChange(Message); return;
    case WM_ENTERIDLE: Message.Result = 0; return;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); return;
    case CM_MENUCHANGED: CMMenuChanged(Message); return;
    default:
      if (!FormLifeMessage(Message)) PassOn(Message);
      return;
  }
}

// The border window hands on non-client input with -1: the form asks it what lies there. True
// when the message's hit code came from the border window.
bool TkSkinProvider::AskBorderForHitCode(TMessage& Message) {
  if (!BorderForm || Message.WParam != AskBorderHitCode) return false;
  switch (Message.Msg) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCMOUSEMOVE:
      Message.WParam = WPARAM(BorderForm->BorderHitTest(Message));
      return true;
    default:
      return false;
  }
}

void TkSkinProvider::WMNcPaint(TMessage& Message) {
  if (!SkinApplied) PrepareForm();
  if (DeferredInit) {
    DeferredInit = false;
    InitAfterLoad();
  }
  if (!FDrawNonClientArea) {
    PassOn(Message);
    return;
  }
  if (IsIconic(OwnerForm->Handle())) {
    // A minimised window of its own on the taskbar is only its taskbar button: nothing of it
    // shows until it is restored, which rebuilds its region.
    if (RegionDirty && (GetWindowLongA(OwnerForm->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW)) return;
    MarkBackgroundChanged();
  }
  if (!OwnerForm->HandleAllocated() || !IsWindowVisible(OwnerForm->Handle()) || !SkinApplied ||
      OwnerForm->ComponentState().Contains(csLoading) || RedrawLockCount > 0)
    return;
  HDC dc = GetWindowDC(OwnerForm->Handle());
  if (!dc) return;
  PaintNonClient(dc);
  ReleaseDC(OwnerForm->Handle(), dc);
  Message.Result = 0;
}

void TkSkinProvider::WMNcMouseMove(TMessage& Message) {
  if (!OwnerForm->Enabled()) return;
  if (TkSkinManager* M = SkinManager()) M->SetHotWindow(OwnerForm->Handle());
  const int code = NonClientHitTest(CursorOf(Message.LParam));
  if (IsFrameButton(code) || IsTitleElementCode(code)) {
    SetHotButton(code, true);
  } else {
    SetHotButton(0, true);
    PassOn(Message);
  }
}

void TkSkinProvider::WMMouseLeave(TMessage& Message) {
  // while a press holds the mouse, leaving the frame does not end it
  if (!(TitleButtonPressed && GetCapture() == OwnerForm->Handle())) {
    SetHotButton(-1, true);
    TitleButtonPressed = false;
  }
  PassOn(Message);
}

// A press on a title button captured the mouse: its release over the client area is the
// button's release.
void TkSkinProvider::WMLButtonUp(TMessage& Message) {
  if (!(TitleButtonPressed && GetCapture() == OwnerForm->Handle())) {
    PassOn(Message);
    return;
  }
  ReleaseCapture();
  POINT p;
  GetCursorPos(&p);
  TMessage up = Message;
  up.Msg = WM_NCLBUTTONUP;
  up.WParam = WPARAM(NonClientHitTest(TPoint(p.x, p.y)));
  up.LParam = MAKELPARAM(WORD(p.x), WORD(p.y));
  NcLButtonUp(up);
}

// The right press on the caption waits for its release, which opens the system menu.
void TkSkinProvider::WMNcRButtonDown(TMessage& Message) {
  if (Message.WParam == HTCAPTION || Message.WParam == HTSYSMENU) return;
  PassOn(Message);
}

void TkSkinProvider::WMNcRButtonUp(TMessage& Message, bool FromBorder) {
  if (!HasSkinnedFrame()) {
    PassOn(Message);
    return;
  }
  const int code = FromBorder ? int(Message.WParam) : NonClientHitTest(CursorOf(Message.LParam));
  if (code == HTCAPTION || code == HTSYSMENU) {
    SetHotButton(0, true);
    TitleButtonPressed = false;
    ShowSystemMenu(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  }
}

void TkSkinProvider::WMWindowPosChanging(TMessage& Message) {
  if (Message.LParam && !OwnerForm->ComponentState().Contains(csLoading) &&
      SnapWindowPos(*reinterpret_cast<WINDOWPOS*>(Message.LParam))) {
    Message.Result = 0;
    return;
  }
  if (const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam)) {
    if (pos->flags & SWP_HIDEWINDOW) PrepareHideAnimation();
    else ShrinkBorderAhead(*pos);
    if ((pos->flags & SWP_SHOWWINDOW) && !IsWindowVisible(OwnerForm->Handle()) && ShowAnimationWanted())
      ShowAnimationPending = true;
  }
  PassOn(Message);
}

void TkSkinProvider::WMWindowPosChanged(TMessage& Message) {
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
  if (pos && (pos->flags & SWP_SHOWWINDOW) && (ProviderState & fsImageReady) && !HiddenByHook) {
    // shown again while its hide still fades: the fade ends here and the form is itself again
    if (BorderForm && BorderForm->Busy && SharedHideTimer().Running()) SharedHideTimer().Stop();
    ProviderState &= ~uint32_t(fsImageReady);
    if (BorderForm) BorderForm->Busy = false;
  }
  PassOn(Message);
  // the show's own message ends the wait (a move or activation nested in the show does not)
  const bool pending = ShowAnimationPending && pos && (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW));
  if (pending) ShowAnimationPending = false;
  if (pos && (pos->flags & SWP_HIDEWINDOW) && (ProviderState & fsImageReady) && HideAnimationWanted()) {
    RunHideAnimation();
    return;
  }
  if (pos && (pos->flags & SWP_SHOWWINDOW) && ShowAnimationWanted()) {
    RunShowAnimation();
    return;
  }
  // the animation did not come after all: the form shows itself as it is
  if (pending) RedrawWindow(OwnerForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // a form that is shown gets its border window; it follows every move, size and hide, goes
  // while the form is minimized and comes back with it
  const bool iconic = IsIconic(OwnerForm->Handle()) != 0;
  if (BorderForm && iconic && !(ProviderState & fsImageReady)) {
    BorderForm.reset();
    BorderAwayIconic = true;
  } else if (pos && ((pos->flags & SWP_SHOWWINDOW) || (BorderAwayIconic && !iconic)) && !BorderForm && SkinApplied &&
             !DeferredInit) {
    BorderAwayIconic = false;
    UpdateBorderWindow(SkinManager()->ExtendedBorders());
  } else if (BorderForm && !InAnimation) {
    BorderForm->UpdateExBorders(false, 255);
  }
}

void TkSkinProvider::WMSize(TMessage& Message) {
  PassOn(Message);
  MarkBackgroundChanged();
  RegionDirty = true;
  if (GripVisible()) {
    // the grip leaves its old place and takes the new corner
    const TkcFrameGeometry g = Geometry();
    RECT r{0, 0, g.ClientWidth, g.ClientHeight};
    if (LastClientBounds.Width() != g.ClientWidth || LastClientBounds.Height() != g.ClientHeight)
      InvalidateRect(OwnerForm->Handle(), &r, TRUE);
  }
  if (FDrawNonClientArea && HasSkinnedFrame() && IsWindowVisible(OwnerForm->Handle())) {
    UpdateRegion(false);
    CallWndProc(WM_NCPAINT, 1, 0);
  }
  const TkcFrameGeometry g = Geometry();
  LastClientBounds = TRect(0, 0, g.ClientWidth, g.ClientHeight);
}

void TkSkinProvider::WMMove(TMessage& Message) {
  FreeButtonAnimations();
  PassOn(Message);
}

// A paint copy (the form drawn into another DC) is not painted by the form's own procedure.
void TkSkinProvider::WMPaint(TMessage& Message) {
  if (!OwnerForm->ControlState().Contains(csPaintCopy)) PassOn(Message);
}

void TkSkinProvider::WMSetTextOrIcon(TMessage& Message) {
  PassOn(Message);
  if (OwnerForm->HandleAllocated() && IsWindowVisible(OwnerForm->Handle()) && FDrawNonClientArea) RepaintNonClient();
}

void TkSkinProvider::WMSetRedraw(TMessage& Message) {
  if (Message.WParam == 1) RedrawLockCount = std::max(0, RedrawLockCount - 1);
  else ++RedrawLockCount;
  PassOn(Message);
}

void TkSkinProvider::WMTimer(TMessage& Message) {
  if (Message.WParam == ProviderFadeTimerId) StepButtonFades();
  else PassOn(Message);
}

void TkSkinProvider::WMSettingChange(TMessage& Message) {
  MarkBackgroundChanged();
  PassOn(Message);
}

void TkSkinProvider::CMVisibleChanged(TMessage& Message) {
  if (DeferredInit && Message.WParam == 1) {
    DeferredInit = false;
    InitAfterLoad();
  }
  PassOn(Message);
  if (Message.WParam == 0) {
    if (SkinData->CacheBitmap && !skin::Destroying(OwnerForm)) SkinData->CacheBitmap->SetSize(0, 0);
    FreeButtonAnimations();
    // the hide animation that follows takes the border window and lets it go at its end
    if (!HideAnimationWanted() && !(BorderForm && BorderForm->Busy && (ProviderState & fsImageReady)))
      BorderForm.reset();
  } else if (SkinApplied && OwnerForm->Showing()) {
    InitMenus();
    UpdateBorderWindow(SkinManager()->ExtendedBorders());
  }
}

void TkSkinProvider::CMEnabledChanged(TMessage& Message) {
  PassOn(Message);
  if (FDrawNonClientArea && OwnerForm->HandleAllocated()) RepaintNonClient();
}

void TkSkinProvider::CMMenuChanged(TMessage& Message) {
  if (!(SkinData->StateBits & sbInUpdate)) {
    MenuLineCount = -1;
    MenuLineDirty = true;
    MarkBackgroundChanged();
  }
  PassOn(Message);
}

// The messages of the form's life that stage 3 hands on to their own handlers.
bool TkSkinProvider::FormLifeMessage(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEWHEEL:
      PassOn(Message);
      RouteMouseWheel(Message);
      return true;
    case CM_SHOWINGCHANGED:
      PassOn(Message);
      if (OwnerForm->Showing()) {
        AnnounceIfPreviewed();
        UpdateScrollAdapter();
      }
      return true;
    case WM_ACTIVATE:
      PassOn(Message);
      if (!FormScrollAdapter && FDrawNonClientArea && OwnerForm->Showing()) UpdateScrollAdapter();
      if (LOWORD(Message.WParam) == WA_ACTIVE && OwnerForm->Showing() &&
          !OwnerForm->ControlState().Contains(csCreating))
        HookFormMenus(SkinActive());
      return true;
    case WM_SYSCOLORCHANGE:
      PassOn(Message);
      RefreshMenuBar();
      return true;
    case CM_BIDIMODECHANGED:
      // the menu line reads as the form does now
      PassOn(Message);
      if (RefreshMenuBar()) RepaintNonClient();
      return true;
    case WM_PARENTNOTIFY:
      PassOn(Message);
      // a child came or went: the scroll range may have changed with it
      if ((LOWORD(Message.WParam) == WM_CREATE || LOWORD(Message.WParam) == WM_DESTROY) && FormScrollAdapter &&
          FDrawNonClientArea)
        FormScrollAdapter->UpdateScrolls(true);
      return true;
    case CM_FLOAT:
      PassOn(Message);
      FreeScrollAdapter();
      SendSuiteCommand(OwnerForm->Handle(), scRepaintSkin, reinterpret_cast<LPARAM>(SkinManager()));
      return true;
    default:
      return EditorPreviewMessage(Message);
  }
}

// The suite's commands to a form whose skin is active, one handler each; the form's controls
// never hear the provider's commands.
void TkSkinProvider::SuiteStage3(TMessage& Message) {
  const bool own = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinManager();
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: if (own) OnSkinLoaded(); return;
    case scRepaintSkin: if (own) OnRepaintSkin(); return;
    case scFindProvider: Message.Result = ProviderAnswer(this); return;
    case scParentUpdateDone: OnParentUpdateDone(); return;
    case scSetUpdating: OnSetUpdating((Message.WParam & 0xFFFF) == 1); return;
    case scAskUpdating: Message.Result = AwaitsUpdate() ? 1 : 0; return;
    case scMarkBgChanged: MarkBackgroundChanged(); return;
    case scAskBgColor: Message.Result = LRESULT(SkinData->EffectiveBackColor(0)); return;
    case scMouseOut: OnMouseOut(); return;
    case scAttachAdapters: OnAttachAdapters(Message); return;
    case scTitleItemsChanged: if (Message.LParam == 1) RepaintNonClient(); return;
    case scScrollBefore:
    case scScrollAfter: ScrollBracket(Message); return;
    case scSetUrgent: OnSetUrgent(Message); return;
    default: return;
  }
}

void TkSkinProvider::OnSkinLoaded() {
  SkinData->RefreshSkinIndexes();
  FreeButtonAnimations();
  PrepareForm();
  CallWndProc(WM_NCPAINT, 0, 0);
}

// The skin changed under the form: the controls get their adapters, the frame its region, and
// the form is painted again, border window included.
void TkSkinProvider::OnRepaintSkin() {
  if (!ControlAdapter) ControlAdapter = std::make_unique<TkcCtrlAdapter>(this);
  ControlAdapter->ScanControls(nullptr);
  if (FDrawNonClientArea && DrawClientArea) UpdateScrollAdapter();
  MenuLineCount = -1;
  if (TkSkinManager* M = SkinManager(); M && !M->Loading()) {
    RefreshMenuBar();
    HookFormMenus(SkinActive());
  }
  RegionDirty = HasSkinnedFrame();
  if (OwnerForm->Visible() && OwnerForm->HandleAllocated()) {
    MarkBackgroundChanged();
    if (!AnimationRunning)
      RedrawWindow(OwnerForm->Handle(), nullptr, nullptr,
                   RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  if (FUseGlobalColor && !SkinData->CustomColor) OwnerForm->SetColor(SkinManager()->GlobalSectionColor());
  SkinData->SetUpdatingFlag(false);
  if (OwnerForm->Visible() && OwnerForm->HandleAllocated()) UpdateBorderWindow(SkinManager()->ExtendedBorders());
}

void TkSkinProvider::OnParentUpdateDone() {
  if (!SkinData->PaintLocked) return;
  SkinData->SetUpdatingFlag(false);
  RedrawWindow(OwnerForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TkSkinProvider::OnSetUpdating(bool Updating) {
  SkinData->SetUpdatingFlag(Updating);
  if (SkinData->IsUpdating()) MarkBackgroundChanged();
}

// The form's painting waits for an update to end (none while an animation runs).
bool TkSkinProvider::AwaitsUpdate() {
  return !AnimationRunning && SkinData->NeedsCachedPaint() && SkinData->PaintLocked;
}

void TkSkinProvider::OnMouseOut() {
  SetHotButton(-1, true);
  TitleButtonPressed = false;
}

// A control that came (LParam), or all of them (nil), get their adapters.
void TkSkinProvider::OnAttachAdapters(TMessage& Message) {
  if (!ControlAdapter || OwnerForm->ComponentState().Contains(csLoading)) return;
  ControlAdapter->ScanControls(Message.LParam ? dynamic_cast<TWinControl*>(reinterpret_cast<TObject*>(Message.LParam))
                                              : nullptr);
}

void TkSkinProvider::OnSetUrgent(TMessage& Message) {
  CommonControlMessage(Message, SkinData.get());
  if (SkinData->UrgentRepaint) PrepareFormImage();
}

// ---- client painting ----

void TkSkinProvider::EraseBackground(TMessage& Message) {
  if (!OwnerForm->Showing() || !DrawClientArea) {
    PassOn(Message);
    return;
  }
  if ((SkinData->StateBits & sbInUpdate) || SkinData->PaintLocked) {
    Message.Result = 1;
    return;
  }
  PaintClientDC(reinterpret_cast<HDC>(Message.WParam));
  BroadcastEndUpdate(OwnerForm);
  Message.Result = 1;
}

// A picture of the form (animations, snapshots): the skinned frame from the form image, then
// the client area and the children through the form's own printing.
void TkSkinProvider::PrintForm(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  const LPARAM flags = Message.LParam;
  if (!dc || ComponentState().Contains(csLoading) || OwnerForm->ControlState().Contains(csCreating) ||
      skin::Destroying(OwnerForm))
    return;
  if (!(flags & PRF_NONCLIENT) || !FDrawNonClientArea || !PrepareFormImage() || !SkinData->CacheBitmap) {
    PassOn(Message);
    return;
  }
  if (!MenuHooked && RefreshMenuBar()) MenuHooked = true;
  TkBitmap32& img = *SkinData->CacheBitmap;
  if (MenuHeight() > 0) PaintMenuLine(img);
  const TkcFrameGeometry g = Geometry();
  int s = SaveDC(dc);
  ExcludeClipRect(dc, g.ClientLeft, g.ClientTop, g.ClientLeft + g.ClientWidth, g.ClientTop + g.ClientHeight);
  BlitToDc(dc, 0, 0, img.Width(), img.Height(), img, 0, 0);
  RestoreDC(dc, s);
  s = SaveDC(dc);
  OffsetViewportOrgEx(dc, g.ClientLeft, g.ClientTop, nullptr);
  IntersectClipRect(dc, 0, 0, g.ClientWidth, g.ClientHeight);
  Message.LParam = flags & ~LPARAM(PRF_NONCLIENT);
  PassOn(Message);
  Message.LParam = flags;
  RestoreDC(dc, s);
}

// ---- hit testing and the title buttons ----

int TkSkinProvider::NonClientHitTest(TPoint Screen) {
  if (!SkinApplied) PrepareForm();
  if (!SkinApplied || !OwnerForm->HandleAllocated()) return HTNOWHERE;
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap) PrepareFormImage();
  const TPoint P = ScreenToFormImage(Screen.X, Screen.Y);
  const TBorderIcons icons = OwnerForm->BorderIcons();
  const TkcSystemMenuRights r = SystemMenuRights();
  const bool minimized = IsIconic(OwnerForm->Handle()) != 0;
  auto in = [&](const TitleButtonRec& B) { return B.Rect.Width() > 0 && B.Rect.Contains(P); };
  if (icons.Contains(TBorderIcon::biSystemMenu)) {
    if (in(CloseBtn)) return HTCLOSE;
    if (r.MaxVisible && in(MaximizeBtn))
      return r.MaxEnabled || (r.RestoreEnabled && !minimized) ? HTMAXBUTTON : HTCAPTION;
    if (r.MinVisible && in(MinimizeBtn)) return minimized || r.MinEnabled ? HTMINBUTTON : HTCAPTION;
    if (icons.Contains(TBorderIcon::biHelp) && in(HelpBtn)) return HTHELP;
  }
  if (const int extra = ExtraTitleHitTest(P)) return extra;
  if (const int mdi = MdiButtonHit(P)) return mdi;
  const TkcFrameGeometry g = Geometry();
  TkcFrameHitInput h;
  h.Width = g.Width;
  h.Height = g.Height;
  h.Border = g.Border;
  h.Frame = g.Border;
  h.SysCaption = g.Caption;
  h.Caption = g.Caption;
  h.MenuHeight = MenuHeight();
  h.MenuLines = h.MenuHeight ? std::max(1, GetMenuLineCount()) : 0;
  h.Maximized = IsZoomed(OwnerForm->Handle()) != 0;
  h.ThickFrame = (GetWindowLongA(OwnerForm->Handle(), GWL_STYLE) & WS_THICKFRAME) != 0;
  h.IconRect = IconRect;
  h.GripShown = GripVisible() && SkinManager()->IsMaskIndexValid(GripMaskIndex());
  h.Grip = GripRect().TopLeft();
  return FrameHitTest(h, P);
}

void TkSkinProvider::NcHitTest(TMessage& Message) {
  if (DeferredInit) {
    DeferredInit = false;
    InitAfterLoad();
  }
  if (CaptionHeight(true) == 0 || !FDrawNonClientArea) {
    PassOn(Message);
    return;
  }
  const int code = NonClientHitTest(CursorOf(Message.LParam));
  if (code == HTCLIENT && ExtraTitleHitTest(ScreenToFormImage(CursorOf(Message.LParam).X, CursorOf(Message.LParam).Y))) {
    // a disabled user button or item, or a tab already down: neither caption nor button
    Message.Result = HTCLIENT;
    return;
  }
  switch (code) {
    case HTNOWHERE: case HTCLIENT: case HTCAPTION: case HTMENU:
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOM: case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      if (code == HTBOTTOMRIGHT && GripVisible()) {
        Message.Result = HTBOTTOMRIGHT;
        return;
      }
      PassOn(Message);
      // the skinned title owns the caption: the default frame's own buttons are not there
      if (Message.Result == HTCLOSE || Message.Result == HTMAXBUTTON || Message.Result == HTMINBUTTON ||
          Message.Result == HTHELP || Message.Result == HTSYSMENU)
        Message.Result = HTCAPTION;
      return;
    default:
      Message.Result = code;
      return;
  }
}

void TkSkinProvider::SetHotButton(int Code, bool Repaint) {
  if (Code == HotHitCode || !FDrawNonClientArea) return;
  const int old = HotHitCode;
  if (old > 0 && old != Code && !(Code == 0 && old == -1)) {
    if (TitleButtonRec* b = ButtonByCode(old)) {
      b->State = 0;
      if (Repaint) PaintTitleButton(old);
    } else {
      ExtraElementLeft(old, Repaint);
    }
  }
  HotHitCode = Code;
  if (!TitleButtonPressed && Code >= 1) {
    if (TitleButtonRec* b = ButtonByCode(Code)) {
      b->State = 1;
      if (Repaint) PaintTitleButton(Code);
    } else {
      ExtraElementEntered(Code, Repaint);
    }
  }
}

void TkSkinProvider::SetPressedButton(int Code) {
  if (Code != HotHitCode && HotHitCode > 0) {
    if (TitleButtonRec* b = ButtonByCode(HotHitCode)) {
      b->State = 0;
      PaintTitleButton(HotHitCode);
    } else {
      ExtraElementLeft(HotHitCode, true);
    }
  }
  HotHitCode = Code;
  if (IsTitleElementCode(Code)) {
    POINT c{0, 0};
    GetCursorPos(&c);
    PressExtraElement(Code, c.x, c.y);
    return;
  }
  TitleButtonRec* b = ButtonByCode(Code);
  if (!b) return;
  if (Code == HTMAXBUTTON) {
    const TkcSystemMenuRights r = SystemMenuRights();
    if (!(r.MaxEnabled || (IsZoomed(OwnerForm->Handle()) && r.RestoreEnabled))) {
      HotHitCode = 0;
      return;
    }
  }
  b->State = 2;
  TitleButtonPressed = true;
  PaintTitleButton(Code);
}

void TkSkinProvider::FreeButtonAnimations() {
  for (TitleButtonRec* b : {&MinimizeBtn, &MaximizeBtn, &CloseBtn, &HelpBtn}) {
    b->Fade.Reset();
    FreeTitleButtonGlow(b->GlowIndex);
  }
  FreeExtraElementAnimations();
  FreeButtonFadeWindows();
  if (FFadeTimer && FFadeTimerWnd && IsWindow(FFadeTimerWnd)) KillTimer(FFadeTimerWnd, FFadeTimer);
  FFadeTimer = 0;
}

void TkSkinProvider::EnsureFadeTimer() {
  if (FFadeTimer || !OwnerForm || !OwnerForm->HandleAllocated()) return;
  FFadeTimerWnd = OwnerForm->Handle();
  FFadeTimer = SetTimer(FFadeTimerWnd, ProviderFadeTimerId, 12, nullptr);
}

void TkSkinProvider::StepButtonFades() {
  bool any = false;
  for (int code : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE, HTHELP}) {
    TitleButtonRec* b = ButtonByCode(code);
    const auto cursorOver = [&] {
      POINT p;
      GetCursorPos(&p);
      return b->Rect.Contains(ScreenToFormImage(p.x, p.y));
    };
    if (StepTitleFade(
            b->Fade, b->State, cursorOver, [&](int Alpha) { ShowTitleButtonLook(code, Alpha); },
            [&] { SetHotButton(0, true); }))
      any = true;
  }
  if (StepUserButtonFades()) any = true;
  if (!any && FFadeTimer) {
    KillTimer(FFadeTimerWnd, FFadeTimer);
    FFadeTimer = 0;
  }
}

// ---- mouse on the frame ----

void TkSkinProvider::NcLButtonDown(TMessage& Message) {
  const int H = int(Message.WParam);
  const TPoint o = FormScreenOrigin();
  const TkcFrameGeometry g = Geometry();
  if (!FDrawNonClientArea) {
    if (H == HTSYSMENU) {
      SetHotButton(0, true);
      TitleButtonPressed = false;
      ShowSystemMenu(o.X + g.Border, o.Y + g.Border + IconRect.Height() + g.Border);
      return;
    }
    PassOn(Message);
    return;
  }
  if (H == HTSYSMENU) {
    SetHotButton(0, true);
    TitleButtonPressed = false;
    ShowSystemMenu(o.X + g.Border, o.Y + g.Border + g.Caption);
    return;
  }
  if (H == HTMENU) {
    PassOn(Message);
    return;
  }
  if (IsFrameButton(H) || IsTitleElementCode(H)) {
    SetPressedButton(H);
    // the release is seen wherever the mouse goes meanwhile
    if (TitleButtonPressed) SetCapture(OwnerForm->Handle());
    return;
  }
  if (IsIconic(OwnerForm->Handle())) {
    OwnerForm->Perform(WM_SYSCOMMAND, ScDragMove, 0);
    return;
  }
  SetHotButton(0, true);
  if (IsZoomed(OwnerForm->Handle()) && H == HTCAPTION) {
    // a maximized form stays where it is; a click only activates it
    if (GetActiveWindow() != OwnerForm->Handle() && OwnerForm->Enabled()) SetActiveWindow(OwnerForm->Handle());
    return;
  }
  TkSkinManager* M = SkinManager();
  if (H == HTCAPTION && M && M->AnimEffects.BlendOnMoving.Active && AllowBlendOnMoving &&
      M->AnimEffects.BlendOnMoving.BlendValue != 255 && OwnerForm->FormStyle() != TFormStyle::fsMDIChild) {
    if (!IsActive) MarkBackgroundChanged();
    IsActive = true;
    MoveWithBlend(Message);
    return;
  }
  // rmBorder: the platform's move and size loop drags an outline and places the form at the end
  SetWindowDragOutline(OwnerForm->Handle(), ResizeMode == TkResizeMode::rmBorder);
  PassOn(Message);
}

void TkSkinProvider::NcLButtonUp(TMessage& Message) {
  if (!FDrawNonClientArea || !OwnerForm->Enabled()) {
    PassOn(Message);
    return;
  }
  const int H = int(Message.WParam);
  const bool pressed = TitleButtonPressed;
  const int pressedCode = HotHitCode;
  TitleButtonPressed = false;
  if (GetCapture() == OwnerForm->Handle()) ReleaseCapture();
  if (pressed && IsTitleElementCode(pressedCode)) {
    const TPoint at = CursorOf(Message.LParam);
    ReleaseExtraElement(pressedCode, H, at.X, at.Y);
    return;
  }
  // a release runs the command of the button that was pressed, and only over it
  if (!pressed || !IsFrameButton(H) || H != pressedCode) {
    if (pressed) SetHotButton(0, true);
    if (!IsFrameButton(H)) PassOn(Message);
    return;
  }
  HWND h = OwnerForm->Handle();
  const TkcSystemMenuRights r = SystemMenuRights();
  switch (H) {
    case HTCLOSE:
      CloseBtn.State = 0;
      SetHotButton(0, true);
      SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    case HTMAXBUTTON:
      if (!(r.MaxEnabled || (IsZoomed(h) && r.RestoreEnabled))) return;
      SetHotButton(0, true);
      SendMessageA(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, 0);
      return;
    case HTMINBUTTON:
      SetHotButton(0, true);
      SendMessageA(h, WM_SYSCOMMAND, IsIconic(h) ? SC_RESTORE : SC_MINIMIZE, 0);
      return;
    case HTHELP:
      SetHotButton(0, true);
      SendMessageA(h, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
      return;
    default: return;
  }
}

void TkSkinProvider::NcLButtonDblClk(TMessage& Message) {
  const int H = int(Message.WParam);
  if (IsTitleElementCode(H) && FDrawNonClientArea) {
    // the second press of a quick pair is a press like the first
    NcLButtonDown(Message);
    return;
  }
  HWND h = OwnerForm->Handle();
  if (H == HTCAPTION) {
    const TkcSystemMenuRights r = SystemMenuRights();
    if (OwnerForm->BorderIcons().Contains(TBorderIcon::biSystemMenu) && (r.MaxEnabled || r.RestoreEnabled))
      SendMessageA(h, WM_SYSCOMMAND, IsZoomed(h) || IsIconic(h) ? SC_RESTORE : SC_MAXIMIZE, 0);
    else if (IsIconic(h))
      SendMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    Message.WParam = 0;
    return;
  }
  if (H == HTSYSMENU) {
    OwnerForm->Close();
    return;
  }
  PassOn(Message);
}

void TkSkinProvider::NcActivate(TMessage& Message) {
  if (!FDrawNonClientArea || !OwnerForm->HandleAllocated()) {
    PassOn(Message);
    return;
  }
  if (!SkinApplied) PrepareForm();
  ProviderState |= psInNcActivate;
  const bool active = Message.WParam != 0;
  if (active != IsActive) MarkBackgroundChanged();
  if (!(ProviderState & fsMovingWithBlend)) IsActive = active;
  PassOn(Message);
  ProviderState &= ~uint32_t(psInNcActivate);
  Message.Result = TRUE;
  // the shadow follows the activation
  if (BorderForm && !IsIconic(OwnerForm->Handle())) BorderForm->UpdateExBorders(true, 255);
}

void TkSkinProvider::SysCommand(TMessage& Message) {
  HWND h = OwnerForm->Handle();
  const WPARAM cmd = Message.WParam & 0xFFF0;
  if (cmd == SC_KEYMENU && LOWORD(Message.LParam) == ' ' && OwnerForm->BorderIcons().Contains(TBorderIcon::biSystemMenu) &&
      HasSkinnedFrame()) {
    // Alt+Space: the system menu under the skinned title's icon
    const TPoint o = FormScreenOrigin();
    const TkcFrameGeometry g = Geometry();
    ShowSystemMenu(o.X + g.Border, o.Y + g.Border + g.Caption);
    return;
  }
  if (cmd == SC_MOUSEMENU) {
    const TPoint o = FormScreenOrigin();
    const TkcFrameGeometry g = Geometry();
    ShowSystemMenu(o.X + g.Border, o.Y + g.Border + g.Caption);
    return;
  }
  const bool mainForm = Application && Application->MainForm() == OwnerForm;
  if (Message.WParam == SC_MINIMIZE && !mainForm && !SuppressAnimation) {
    const bool was = IsMinAnimationEnabled();
    SetMinAnimationEnabled(false);
    StartMinimizeAnimation();
    PassOn(Message);
    SetMinAnimationEnabled(was);
    return;
  }
  if (Message.WParam == SC_RESTORE && IsIconic(h) && !mainForm) {
    const bool was = IsMinAnimationEnabled();
    SetMinAnimationEnabled(false);
    StartRestoreAnimation();
    PassOn(Message);
    SetMinAnimationEnabled(was);
    return;
  }
  PassOn(Message);
  if (!IsWindow(h) || skin::Destroying(OwnerForm)) return;
  if (cmd == SC_MAXIMIZE || cmd == SC_RESTORE) {
    if (SystemMenuRights().MaxVisible) HotHitCode = HTMAXBUTTON;
    SetHotButton(0, true);
  }
  if (cmd == SC_RESTORE || cmd == SC_MAXIMIZE) {
    MarkBackgroundChanged();
    RegionDirty = true;
    if (HasSkinnedFrame()) RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
  }
}

void TkSkinProvider::QueryEndSession(TMessage& Message) {
  FadingBlocked = true;
  if (Application && !Application->Terminated()) {
    // Fade timers that stay alive while fading is blocked keep the count above 0: the wait is
    // bounded, so the session can end.
    std::function<uint32_t()> ticks = EndSessionTicks();
    if (!ticks) ticks = [] { return uint32_t(GetTickCount()); };
    const uint32_t start = ticks();
    while (FadeTimerCount > 0 && ticks() - start < EndSessionFadeWaitMs) Application->ProcessMessages();
  }
  PassOn(Message);
}

// ---- helpers ----

void TkSkinProvider::ShowSystemMenu(int X, int Y) {
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return;
  if (!SkinnedSysMenu) PrepareForm();
  HWND h = OwnerForm->Handle();
  TkSkinManager* M = SkinManager();
  if (SkinnedSysMenu && M && M->SkinnedPopups()) {
    SkinnedSysMenu->UpdateItems(SkinnedSysMenu->ExtraCount > 0);
    if (MakeSkinMenu && SkinnedSysMenu->Items()->Count() > 0) {
      if (SkinnedSysMenu->Items()->Items(0)->Name() == "SkinSelectItem") {
        // the list made for the last showing, and its separator
        for (int k = 0; k < 2 && SkinnedSysMenu->Items()->Count() > 0; ++k) {
          TMenuItem* old = SkinnedSysMenu->Items()->Items(0);
          SkinnedSysMenu->Items()->Delete(0);
          delete old;
        }
      }
      SkinnedSysMenu->BuildSkinSubMenu();
    }
    SkinableMenusOf(M)->HookMenu(SkinnedSysMenu, true);
    SkinnedSysMenu->Popup(X, Y);
    return;
  }
  HMENU menu = GetSystemMenu(h, FALSE);
  if (!menu) return;
  const TkcSystemMenuRights r = SystemMenuRights();
  const bool iconic = IsIconic(h) != 0;
  auto set = [&](UINT Cmd, bool On) { EnableMenuItem(menu, Cmd, MF_BYCOMMAND | (On ? MF_ENABLED : (MF_GRAYED | MF_DISABLED))); };
  set(SC_RESTORE, r.RestoreVisible && r.RestoreEnabled);
  set(SC_MOVE, r.MoveEnabled && !iconic);
  set(SC_SIZE, r.SizeVisible && r.SizeEnabled);
  set(SC_MINIMIZE, r.MinVisible && r.MinEnabled);
  set(SC_MAXIMIZE, r.MaxVisible && r.MaxEnabled);
  set(SC_CLOSE, r.CloseEnabled);
  const UINT cmd = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, X, Y, 0, h, nullptr));
  if (cmd && IsWindow(h)) PostMessageA(h, WM_SYSCOMMAND, cmd, 0);
}

void TkSkinProvider::AdjustMinMaxInfo(TMessage& Message) {
  auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam);
  if (mmi && FDrawNonClientArea && OwnerForm->BorderStyle() != TBorderStyle::bsNone &&
      OwnerForm->FormStyle() != TFormStyle::fsMDIChild && !OwnerForm->Parent()) {
    const TkcFrameGeometry g = Geometry();
    const TRect area = GetSnapArea(OwnerForm->Handle(), false);
    MaximizedPlacement(area, g.Border, 0, mmi->ptMaxPosition, mmi->ptMaxSize);
    Message.Result = 0;
  }
  PassOn(Message);
}

bool TkSkinProvider::SnapWindowPos(WINDOWPOS& Pos) {
  if (IsZoomed(OwnerForm->Handle()) || (Pos.flags & SWP_NOMOVE) || (Pos.x == 0 && Pos.y == 0)) return false;
  if (ScreenSnap && OwnerForm->Showing()) {
    const TRect R = GetSnapArea(OwnerForm->Handle(), OwnerForm->FormStyle() == TFormStyle::fsStayOnTop);
    const int w = (Pos.flags & SWP_NOSIZE) ? OwnerForm->Width() : Pos.cx;
    const int hgt = (Pos.flags & SWP_NOSIZE) ? OwnerForm->Height() : Pos.cy;
    // With a border window the form counts as reaching ALIGNOFFSET into its shadow, as the
    // border window's own snap has it, so a form placed where its dragged border window snapped
    // stays there.
    TkSkinManager* M = SkinManager();
    const int d = BorderForm && M ? M->SkinData().AlignOffset : 0;
    SnapCoordinate(Pos.x, R.Right, SnapBuffer, w + d);
    SnapCoordinate(Pos.y, R.Bottom, SnapBuffer, hgt + d);
    SnapCoordinate(Pos.x, R.Left, SnapBuffer, -d);
    SnapCoordinate(Pos.y, R.Top, SnapBuffer, -d);
  }
  if (!(ProviderState & (psStretchedV | psStretchedH))) return false;
  // the first position change after a border stretch ends it
  if (ProviderState & psStretchedV) {
    if (Pos.flags & SWP_NOSIZE) {
      Pos.cx = OwnerForm->Width();
      Pos.cy = OwnerForm->Height();
      Pos.flags &= ~UINT(SWP_NOSIZE);
    }
    Pos.cy = StretchedHeightAfterMove(Pos.y, Pos.cy, OwnerForm->Top(), StretchBounds);
    if (Pos.y == OwnerForm->Top()) Pos.y = StretchBounds.Top;
  }
  ProviderState &= ~uint32_t(psStretchedV | psStretchedH);
  return true;
}

}  // namespace skin

namespace skin {

// ---- window effects ----

bool TkSkinProvider::StartMinimizeAnimation() {
  TkSkinManager* M = SkinManager();
  if (!M || !M->AnimEffects.Minimizing.Active || !AllowAnimation_ || !LayeredWindowsAvailable() || !OwnerForm ||
      !OwnerForm->HandleAllocated())
    return false;
  ProviderState |= fsMinimizeAnim;
  ProviderState &= ~uint32_t(fsRestoreAnim);
  auto* t = dynamic_cast<TkcMinTimer*>(AnimTimer.get());
  if (!t) {
    AnimTimer = std::make_unique<TkcMinTimer>(this);
    t = static_cast<TkcMinTimer*>(AnimTimer.get());
  } else {
    t->PrepareSteps();
  }
  PaintFormImage(t->Snapshot);
  t->SetEnabled(true);
  return true;
}

bool TkSkinProvider::StartRestoreAnimation() {
  auto* t = dynamic_cast<TkcMinTimer*>(AnimTimer.get());
  if (!t || !t->AtTaskbar) return false;
  ProviderState |= fsRestoreAnim;
  ProviderState &= ~uint32_t(fsMinimizeAnim);
  t->PrepareSteps();
  t->SetEnabled(true);
  return true;
}

namespace {
// What the show and hide animations of a top-level skinned form both ask.
bool FormAnimationMayRun(TkSkinProvider& P, const TkcFormAnimation& Effect) {
  TkSkinManager* M = P.SkinManager();
  TCustomForm* f = P.OwnerForm;
  return M && M->Active() && LayeredWindowsAvailable() && P.DrawNonClientArea() && P.AllowAnimation() &&
         Effect.Active && Effect.Time / 12 > 0 && !P.SuppressAnimation && !AnimationRunning && f &&
         f->HandleAllocated() && !f->Parent() && f->FormStyle() != TFormStyle::fsMDIChild && !IsIconic(f->Handle()) &&
         !(Application && Application->Terminated()) && !skin::Destroying(f);
}
}  // namespace

bool TkSkinProvider::ShowAnimationWanted() {
  TkSkinManager* M = SkinManager();
  return M && SkinApplied && !DeferredInit && !InAnimation && FormAnimationMayRun(*this, M->AnimEffects.FormShow);
}

bool TkSkinProvider::HideAnimationWanted() {
  TkSkinManager* M = SkinManager();
  // a form hidden because the application is being minimized goes with it, not on its own
  return M && SkinApplied && M->LastWindowCommand != WindowCommandMinimize && FormAnimationMayRun(*this, M->AnimEffects.FormHide);
}

void TkSkinProvider::PrepareHideAnimation() {
  if ((ProviderState & fsImageReady) || !IsWindowVisible(OwnerForm->Handle()) || !HideAnimationWanted()) return;
  if (!SkinData->CacheBitmap) SkinData->CacheBitmap = std::make_unique<TkBitmap32>();
  PaintFormImage(*SkinData->CacheBitmap);
  if (SkinData->CacheBitmap->Empty()) return;
  // the cache holds the whole form now and is left alone until the form shows again
  ProviderState |= fsImageReady;
  SkinData->BackgroundDirty = false;
  // the border window shows the whole form from now, so nothing flickers when the form goes
  TkBitmap32 shown;
  if (BorderForm) BorderForm->TakeForAnimation(*SkinData->CacheBitmap, shown, false, FormAlpha());
}

void TkSkinProvider::RunHideAnimation() {
  SuppressAnimation = true;
  PlayFormHideAnimation(this);
  SuppressAnimation = false;
}

void TkSkinProvider::RunShowAnimation() {
  TkSkinManager* M = SkinManager();
  // a border window for the form is there before the animation takes it over
  if (!BorderForm && M->ExtendedBorders() && ExtBordersAllowed()) BorderForm = std::make_unique<TkcBorderForm>(this);
  const auto& show = M->AnimEffects.FormShow;
  InAnimation = true;
  PlayFormShowAnimation(this, show.Time, FormAlpha(), show.Mode);
  InAnimation = false;
}

void TkSkinProvider::ShrinkBorderAhead(const WINDOWPOS& Pos) {
  TkSkinManager* M = SkinManager();
  if (!M || !LayeredWindowsAvailable() || !FDrawNonClientArea || SuppressAnimation) return;
  if (!BorderForm || !BorderForm->Handle() || (ProviderState & fsMinimizeAnim)) return;
  if (Pos.cx == 0 || Pos.cy == 0 || !(Pos.flags & SWP_NOACTIVATE) || (Pos.flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW)))
    return;
  // Smaller than the window is now, in either direction (held against the client size instead,
  // a window shrinking by less than its frame would go unnoticed).
  if (Pos.cx >= OwnerForm->Width() && Pos.cy >= OwnerForm->Height()) return;
  const HWND b = BorderForm->Handle();
  ProviderState |= psBorderFollows;
  SetWindowRgn(b, BorderForm->CreateRegion(Pos.cx, Pos.cy), TRUE);
  SetWindowPos(OwnerForm->Handle(), b, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  ProviderState &= ~uint32_t(psBorderFollows);
}

void TkSkinProvider::MoveWithBlend(TMessage& Message) {
  StartBlendOnMoving();
  const HWND b = BorderWindow();
  if (b && (ProviderState & fsMovingWithBlend))
    SendMessageA(b, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, Message.LParam);
  else
    PassOn(Message);  // the move loop runs here, the fade ticking inside it
  EndBlendOnMoving();
}

void TkSkinProvider::StartBlendOnMoving() {
  TkSkinManager* M = SkinManager();
  if (!M || !OwnerForm || !OwnerForm->HandleAllocated() || (ProviderState & fsMovingWithBlend)) return;
  AnimTimer.reset();
  auto t = std::make_unique<TkcMoveTimer>(this);
  t->BorderOf = [this]() -> TkcBorderWindowBase* { return BorderForm.get(); };
  t->TargetAlpha = AllowBlendOnMoving ? M->AnimEffects.BlendOnMoving.BlendValue : 255;
  t->ShownAlpha = FormAlpha();
  t->AlphaStep = MoveAlphaStep(t->TargetAlpha, M->AnimEffects.BlendOnMoving.Time);
  t->FormWnd = OwnerForm->Handle();
  PrepareFormImage();  // the cache as the form looks now, held while it moves
  ProviderState |= fsMovingWithBlend;
  if (BorderForm && BorderForm->Handle()) {
    // the form hides into its border window, which shows the whole form from now on
    BorderForm->MoveLeft = BorderForm->MoveTop = -1;
    MarkBackgroundChanged();
    BorderForm->UpdateExBorders(true, t->ShownAlpha);
    SetWindowAlpha(OwnerForm->Handle(), true, 0);
  }
  t->SetEnabled(true);
  AnimTimer = std::move(t);
}

void TkSkinProvider::EndBlendOnMoving() {
  if (!dynamic_cast<TkcMoveTimer*>(AnimTimer.get())) return;
  AnimTimer.reset();
  ProviderState &= ~uint32_t(fsMovingWithBlend);
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return;
  HWND h = OwnerForm->Handle();
  // the form comes out where its border window was dragged to
  if (BorderForm && BorderForm->MoveLeft != -1)
    SetWindowPos(h, nullptr, BorderForm->MoveLeft + BorderForm->OwnerOffsetX(),
                 BorderForm->MoveTop + BorderForm->OwnerOffsetY(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (OwnerForm->AlphaBlend())
    SetWindowAlpha(h, true, OwnerForm->AlphaBlendValue());
  else
    SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  if (BorderForm) {
    BorderForm->MoveLeft = BorderForm->MoveTop = -1;
    MarkBackgroundChanged();
    BorderForm->UpdateExBorders(true, 255);
  }
}

}  // namespace skin

// The skin provider's life: construction from a layout or from the dialog hook, the window
// procedure taken over and given back, property setters and applying the skin to the form.
#include "skin/provider/skin_provider.h"
#include "skin/provider/title_bar.h"

#include "classlib/sysutils.h"
#include "skin/core/broadcasts.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/skinable_menus.h"

namespace skin {

bool TitleButtonPressed = false;
// Re-entry guard for RefreshMenuBar. It is one flag for the whole program, so while one provider
// rebuilds its menu bar, a nested call on another provider also returns false at once.
bool MenuRefreshBusy = false;

namespace {

// The provider the form answers sub-command 4 with, when it is one of ours.
TkSkinProvider* ProviderOfForm(TCustomForm* Form) {
  if (!Form) return nullptr;
  // The answer travels as an integer, so it has to be cast back to TkFormProviderLink first;
  // dynamic_cast then finds the full provider. A zero answer becomes a null link, and the result
  // is null as well.
  auto* link = reinterpret_cast<TkFormProviderLink*>(Form->Perform(SuiteMessage, SuiteWParam(scFindProvider), 0));
  return dynamic_cast<TkSkinProvider*>(link);
}

// The dialog hook remembers the run-time provider it made; a provider that goes before its form
// must not stay there.
void ForgetHookReference(TComponent* Provider) {
  for (TkcProvider* p : DialogProviders())
    if (p && p->FormSkinProvider == Provider) p->FormSkinProvider = nullptr;
}

}  // namespace

// AfterConstruction has to follow Construct, because it reads Inert, which Construct decides, and
// may run PrepareForm, which needs SkinData.
TkSkinProvider::TkSkinProvider(TComponent* AOwner) : TComponent(AOwner) {
  Construct(AOwner);
  AfterConstruction();
}

void TkSkinProvider::Construct(TComponent* AOwner) {
  auto* form = dynamic_cast<TCustomForm*>(AOwner);
  // Thrown before anything on the owner is touched, so a failed construction leaves no window
  // procedure or registration to undo.
  if (!form) throw EAbort("TkSkinProvider component may be used with forms only!");
  if (!ComponentState().Contains(csDesigning)) ReadPreviewCommandLine();
  else PreviewMode = false;
  OwnerForm = form;
  if (!ComponentState().Contains(csDesigning)) {
    // This provider has not taken the window procedure yet, so an answer here comes from one
    // already at work on the form. If that one is still deferred it is deleted and this one takes
    // its place; otherwise this one stays inert and the first keeps the form.
    if (TkSkinProvider* other = ProviderOfForm(form); other && other != this) {
      if (other->DeferredInit) {
        // the stored provider replaces the one the hook made
        ForgetHookReference(other);
        // Must happen before the form's WindowProc is saved below: the destructor puts the earlier
        // procedure back. Saved sooner, SavedWindowProc would hold a call into the deleted
        // provider.
        delete other;
      } else {
        Inert = true;
      }
    }
  }
  // The title buttons and SkinData are made for an inert provider too, so code that reaches for
  // them finds objects. Only the steps after the Inert test change the form's message handling.
  FTitleButtons = std::make_unique<TkTitleButtons>(this);
  AdoptFormTitleBar();
  SkinData = std::make_unique<TkCommonData>(nullptr, this);
  SkinData->SetSkinSection("FORM");
  SkinData->ControlKind = 224;
  if (!form->ControlState().Empty()) SkinData->SetUpdatingFlag(true);
  if (Inert) return;
  // The new procedure captures this, so it must not outlive the provider. FWindowProcTaken records
  // that the swap took place, and the destructor restores SavedWindowProc only when it is set.
  SavedWindowProc = form->WindowProc;
  form->WindowProc = [this](TMessage& M) { ProviderWindowProc(M); };
  FWindowProcTaken = true;
  RegisterSkinnedForm(form);
  IsActive = true;
}

// The form becomes the component's owner. While DeferredInit is set, Loaded does nothing and a
// provider constructed later on the same form may delete this one and take over.
TkSkinProvider* TkSkinProvider::CreateRuntime(TCustomForm* AForm) {
  auto* p = new TkSkinProvider(AForm);
  p->DeferredInit = !p->Inert;
  return p;
}

// The helpers go first, while the form still runs through this provider, and the window procedure
// is given back near the end. An inert provider never took the procedure, so it leaves the form's
// registration and WindowProc alone.
TkSkinProvider::~TkSkinProvider() {
  BorderForm.reset();
  MdiSupport.reset();
  // These two references are shared between providers; each is cleared only if it points here, so
  // another provider's entry survives.
  if (MDIParentProvider() == this) MDIParentProvider() = nullptr;
  if (ActiveMdiChildProvider() == this) ActiveMdiChildProvider() = nullptr;
  AnimTimer.reset();
  ControlAdapter.reset();
  // the scroll adapter chained itself onto the form's WindowProc after the provider did
  FormScrollAdapter.reset();
  // The timer belongs to a window that may already be gone, hence the IsWindow test before
  // KillTimer.
  if (FFadeTimer && FFadeTimerWnd && IsWindow(FFadeTimerWnd)) KillTimer(FFadeTimerWnd, FFadeTimer);
  FreeButtonAnimations();
  if (OwnerForm && FWindowProcTaken) {
    UnregisterSkinnedForm(OwnerForm);
    OwnerForm->WindowProc = SavedWindowProc;
    FWindowProcTaken = false;
  }
  ForgetHookReference(this);
}

// Prepares the form at once when the manager is already active. Loaded can reach PrepareForm again
// through InitAfterLoad, so PrepareForm has to stand being run more than once.
void TkSkinProvider::AfterConstruction() {
  if (Inert || DeferredInit) return;
  TkSkinManager* M = SkinManager();
  if (M && M->Active() && !ComponentState().Contains(csDesigning)) PrepareForm();
}

void TkSkinProvider::Loaded() {
  TComponent::Loaded();
  if (Inert || DeferredInit) return;
  if (SkinManager() && SkinData->HasActiveSkin(true)) InitAfterLoad();
}

// Keeps the raw pointers to other components valid: each is dropped when its component is removed.
// Insertions work the other way: the first title bar is adopted if none is set, and a skinnable
// control added at run time is attached to the existing adapter.
void TkSkinProvider::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == SkinnedSysMenu) SkinnedSysMenu = nullptr;
  if (Operation == TOperation::opRemove && AComponent == TitleBar) TitleBar = nullptr;
  // AdjustBiDiBehavior recognizes a menu by its address, so the record must go with the menu. A
  // new menu at the same address would otherwise inherit the old one's remembered mode.
  if (Operation == TOperation::opRemove && AComponent == MenuBiDi.Menu) MenuBiDi = TkcInheritedMenuBiDi();
  if (Operation == TOperation::opInsert && !TitleBar)
    if (auto* bar = dynamic_cast<TkTitleBar*>(AComponent)) SetTitleBar(bar);
  if (Operation == TOperation::opInsert && ControlAdapter)
    if (auto* w = dynamic_cast<TWinControl*>(AComponent); w && ControlAdapter->IsControlSkinnable(w))
      ControlAdapter->AttachControl(w);
  if (Operation == TOperation::opRemove && SysSubMenu && AComponent == SysSubMenu->PopupMenu) SysSubMenu->PopupMenu = nullptr;
}

// ---- properties ----

void TkSkinProvider::SetCaptionAlignment(TAlignment Value) {
  if (FCaptionAlignment == Value) return;
  FCaptionAlignment = Value;
  MarkBackgroundChanged();
  if (OwnerForm && OwnerForm->Visible() && SkinActive()) RepaintNonClient();
}

void TkSkinProvider::SetShowAppIcon(bool Value) {
  if (FShowAppIcon == Value) return;
  FShowAppIcon = Value;
  MarkBackgroundChanged();
  if (OwnerForm && OwnerForm->Visible() && OwnerForm->HandleAllocated()) SendMessageA(OwnerForm->Handle(), WM_NCPAINT, 0, 0);
}

void TkSkinProvider::SetTitleSkin(const std::string& Value) {
  if (FTitleSkin == Value) return;
  FTitleSkin = Value;
  // The stored index belongs to the previous section name. PrepareForm looks it up afresh and uses
  // FORMTITLE when no name is set.
  TitleSectionIndex = -1;
  MarkBackgroundChanged();
  if (OwnerForm && OwnerForm->Visible() && OwnerForm->HandleAllocated()) SendMessageA(OwnerForm->Handle(), WM_NCPAINT, 0, 0);
}

void TkSkinProvider::SetUseGlobalColor(bool Value) {
  if (FUseGlobalColor == Value) return;
  FUseGlobalColor = Value;
  if (!OwnerForm) return;
  // The section colour is applied only with an active skin and no custom colour. In the other
  // cases the form goes to clBtnFace; no earlier colour is remembered here.
  if (SkinActive() && Value && !SkinData->CustomColor)
    OwnerForm->SetColor(SkinManager()->GlobalSectionColor());
  else if (OwnerForm->Color() != clBtnFace)
    OwnerForm->SetColor(clBtnFace);
}

// The border window is dropped even before the form has a handle. The remaining work needs a real
// window, so without one only the field changes and later painting picks it up.
void TkSkinProvider::SetDrawNonClientArea(bool Value) {
  if (FDrawNonClientArea == Value) return;
  FDrawNonClientArea = Value;
  if (!Value) BorderForm.reset();
  if (ComponentState().Contains(csDesigning) || !OwnerForm || !OwnerForm->HandleAllocated()) return;
  if (Value) {
    MarkBackgroundChanged();
    RegionDirty = true;
  } else {
    // A null region removes the shaped outline and gives the window its full rectangle again.
    SetWindowRgn(OwnerForm->Handle(), nullptr, TRUE);
    FreeScrollAdapter();
  }
  RedrawWindow(OwnerForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  if (Value && SkinActive() && OwnerForm->Showing()) {
    UpdateBorderWindow(SkinManager()->ExtendedBorders());
    UpdateScrollAdapter();
  }
}

// ---- skin application ----

void TkSkinProvider::PrepareForm() {
  // Runs at construction, after loading and possibly again later. The system menu and the control
  // adapter are therefore created only when absent, while section indexes, button masks and menu
  // hooks are worked out anew each time.
  if (!OwnerForm || !SkinData || skin::Destroying(OwnerForm)) return;
  SkinData->RefreshSkinIndexes();
  if (!SkinActive()) return;
  TkSkinManager* M = SkinManager();
  // a main menu the application draws itself keeps doing so
  SavedMenuOwnerDraw = OwnerForm->Menu() && OwnerForm->Menu()->OwnerDraw();
  // With MenuHooked already true, InitMenus returns at once and does not hook the application's
  // own menu bar.
  if (SavedMenuOwnerDraw) MenuHooked = true;
  TitleSectionIndex = M->FindSectionIndex(FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin);
  CaptionSectionIndex = M->FindSectionIndex("CAPTION");
  InitTitleButtonMasks();
  InitTitleBarItems();
  if (!SkinnedSysMenu) SkinnedSysMenu = new TkSystemMenu(this);
  if (!ControlAdapter) ControlAdapter = std::make_unique<TkcCtrlAdapter>(this);
  ControlAdapter->ScanControls(nullptr);
  if (FUseGlobalColor && !SkinData->CustomColor) OwnerForm->SetColor(M->GlobalSectionColor());
  HookFormMenus(true);
  MarkBackgroundChanged();
  // A count of -1 and the dirty flags discard what was measured for the previous skin, so the menu
  // line and the window region are not reused from it.
  MenuLineCount = -1;
  MenuLineDirty = true;
  RegionDirty = true;
  SkinApplied = true;
  if (OwnerForm->FormStyle() == TFormStyle::fsMDIForm) UpdateMdiHelper(true);
  if (!OwnerForm->ComponentState().Contains(csLoading) && OwnerForm->Showing()) UpdateBorderWindow(M->ExtendedBorders());
}

// ---- menus ----

void TkSkinProvider::InitMenus() {
  // MenuHooked becomes true only when RefreshMenuBar found a menu with items. A form whose menu is
  // still empty can therefore call this again and be hooked once items exist.
  if (MenuHooked || !OwnerForm) return;
  TkSkinManager* M = SkinManager();
  if (TMainMenu* menu = OwnerForm->Menu(); menu && M) SkinableMenusOf(M)->HookMenuBar(menu, FDrawNonClientArea);
  MenuHooked = RefreshMenuBar();
}

bool TkSkinProvider::RefreshMenuBar() {
  if (MenuRefreshBusy) return false;
  MenuRefreshBusy = true;
  bool built = false;
  if (TMainMenu* menu = OwnerForm ? OwnerForm->Menu() : nullptr; menu && menu->Items()->Count() > 0) {
    menu->MenuChanged();
    // The reading direction is changed inside a skin update bracket, which is closed with false as
    // its argument before the busy flag is released.
    SkinData->BeginSkinUpdate();
    AdjustBiDiBehavior(menu, OwnerForm, MenuBiDi);
    SkinData->EndSkinUpdate(false);
    built = true;
  }
  MenuRefreshBusy = false;
  return built;
}

void TkSkinProvider::HookFormMenus(bool Active) {
  TkSkinManager* M = SkinManager();
  // Only the default manager hooks menus. A form skinned by another manager leaves its menus as
  // they are.
  if (ComponentState().Contains(csDesigning) || !OwnerForm || !M || M != TkSkinManager::DefaultManager()) return;
  TkSkinableMenus* menus = SkinableMenusOf(M);
  const bool popups = Active && M->SkinnedPopups();
  // Walks the owned components and descends into frames, whose menus belong to the frame and not
  // to the form. With Active false the same walk passes false to every hook call, which is how the
  // menus are handed back.
  std::function<void(TComponent*)> hand = [&](TComponent* Owner) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
      TComponent* c = Owner->Components(i);
      if (dynamic_cast<TFrame*>(c)) {
        hand(c);
      } else if (auto* line = dynamic_cast<TMainMenu*>(c)) {
        menus->HookMenuBar(line, Active && FDrawNonClientArea);
        for (int k = 0; k < line->Items()->Count(); ++k) menus->HookSubItems(line->Items()->Items(k), popups);
      } else if (auto* popup = dynamic_cast<TPopupMenu*>(c)) {
        menus->HookMenu(popup, popups);
      } else if (auto* item = dynamic_cast<TMenuItem*>(c)) {
        // An item of a main menu is not hooked here, since its bar's own branch covers the
        // sub-items; only the components it owns are searched. Items of other menus have their
        // sub-items hooked directly.
        if (dynamic_cast<TMainMenu*>(item->GetParentMenu())) hand(item);
        else menus->HookSubItems(item, popups);
      }
    }
  };
  hand(OwnerForm);
}

// Lets a menu follow the form's direction unless the application chose its own. For a
// left-to-right menu on a right-to-left form, Given starts as left-to-right, matches, and both
// become right-to-left; when the form changes back, the menu still matches Given and follows. A
// menu set to right-to-left beforehand differs from Given and is left alone.
void AdjustBiDiBehavior(TMenu* Menu, const TCustomForm* Form, TkcInheritedMenuBiDi& Inherited) {
  if (!Menu || !Form) return;
  if (Inherited.Menu != Menu) Inherited = TkcInheritedMenuBiDi{Menu, TBiDiMode::bdLeftToRight};
  if (Menu->BiDiMode() != Inherited.Given) return;  // the menu's own mode
  Inherited.Given = Form->BiDiMode();
  Menu->SetBiDiMode(Inherited.Given);
}

void TkSkinProvider::SetAllowExtBorders(bool Value) {
  if (FAllowExtBorders == Value) return;
  FAllowExtBorders = Value;
  if (OwnerForm && SkinActive() && OwnerForm->Showing()) UpdateBorderWindow(SkinManager()->ExtendedBorders());
}

// All conditions must hold: a form placed inside a parent or used as an MDI child has no outer
// border window of its own.
bool TkSkinProvider::ExtBordersAllowed() {
  // a minimized form shows nothing on the desktop, so it has no shadow either (owned windows do
  // not go with their owner here)
  return OwnerForm && !Inert && HasSkinnedFrame() && FDrawNonClientArea && !OwnerForm->Parent() &&
         OwnerForm->FormStyle() != TFormStyle::fsMDIChild && FAllowExtBorders &&
         !(OwnerForm->HandleAllocated() && IsIconic(OwnerForm->Handle()));
}

// The single place that creates the border window. Calling it with false, or when the form no
// longer qualifies, destroys the window, so callers can use it after any change of state.
void TkSkinProvider::UpdateBorderWindow(bool Allowed) {
  if (Allowed && ExtBordersAllowed() && !skin::Destroying(OwnerForm)) {
    if (!BorderForm) BorderForm = std::make_unique<TkcBorderForm>(this);
    MarkBackgroundChanged();
    BorderForm->UpdateExBorders(true, 255);
  } else {
    BorderForm.reset();
  }
}

void TkSkinProvider::ShowInBorderWindow(const TkBitmap32& Image, uint8_t Alpha) {
  if (BorderForm) BorderForm->ShowOwnerImage(Image, Alpha);
}

void TkSkinProvider::SetBorderRegion() {
  // After a successful SetWindowRgn the system owns the region, so it must not be deleted here.
  if (BorderForm && BorderForm->Handle()) SetWindowRgn(BorderForm->Handle(), BorderForm->CreateRegion(0, 0), TRUE);
}

void TkSkinProvider::UpdateExBorders(bool Repaint, uint8_t Alpha) {
  if (BorderForm) BorderForm->UpdateExBorders(Repaint, Alpha);
}

HWND TkSkinProvider::TakeBorderWindow(const TkBitmap32& FormImage, TkBitmap32& Snapshot, bool AboveForm) {
  if (!BorderForm) return nullptr;
  // A border window placed above the form starts with alpha 0; one below it starts with the form's
  // own alpha. Null tells the caller there is no border window to animate.
  return BorderForm->TakeForAnimation(FormImage, Snapshot, AboveForm, AboveForm ? 0 : FormAlpha());
}

void TkSkinProvider::ReleaseBorderWindow(bool Showing) {
  if (!BorderForm) return;
  BorderForm->Busy = false;
  // The actual visibility decides, not the Showing argument alone. If a hide ended with the form
  // still visible, the border window is kept and redrawn.
  const bool shown = OwnerForm && OwnerForm->HandleAllocated() && IsWindowVisible(OwnerForm->Handle());
  if (!Showing && !shown) {
    // the hide is over: the shadow goes with the form
    BorderForm.reset();
    MarkBackgroundChanged();
    return;
  }
  MarkBackgroundChanged();
  BorderForm->UpdateExBorders(true, 255);
}

void TkSkinProvider::AfterAnimation(bool Showing) {
  // A hide with HiddenByHook set keeps both the ready image and the border window. The event below
  // is raised in either case, after any release, so a handler sees the final state.
  if (!Showing && !HiddenByHook) {
    ProviderState &= ~uint32_t(fsImageReady);
    ReleaseBorderWindow(false);
  }
  if (OnAfterAnimation) OnAfterAnimation(Showing ? TkcAnimEvent::aeShowing : TkcAnimEvent::aeHiding);
}

void TkSkinProvider::GetShadowSize(TRect& R) const {
  R = BorderForm ? BorderForm->ShadowSize() : TRect();
}

// ---- the title's option objects ----

void TkTitleIcon::SetGlyph(TBitmap* Value) {
  // The bitmap is copied, so the caller keeps ownership of Value. Null replaces the glyph with a
  // new empty bitmap, which keeps FGlyph non-null.
  if (Value) FGlyph->Assign(Value);
  else FGlyph = std::make_unique<TBitmap>();
}

void TkTitleIcon::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FProvider && !FProvider->ComponentState().Contains(csLoading) && !FProvider->ComponentState().Contains(csDesigning))
    FProvider->RedrawNonClientNow();
}

TkcAddedTitle::TkcAddedTitle(TkSkinProvider* AOwner) : FOwner(AOwner), FFont(std::make_unique<TFont>()) {
  FFont->SetColor(clNone);
}

void TkcAddedTitle::SetShowMainCaption(bool Value) {
  if (FShowMainCaption == Value) return;
  FShowMainCaption = Value;
  Changed();
}

void TkcAddedTitle::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed();
}

// The font is copied and there is no equality test, so each call repaints, even one with null.
void TkcAddedTitle::SetFont(TFont* Value) {
  if (Value) FFont->Assign(Value);
  Changed();
}

// The background is marked as changed before the redraw, so the title is not painted from the
// stale image. During loading nothing is drawn, since further properties are still arriving.
void TkcAddedTitle::Changed() {
  if (!FOwner || FOwner->ComponentState().Contains(csLoading)) return;
  FOwner->MarkBackgroundChanged();
  FOwner->RedrawNonClientNow();
}

void TkSkinProvider::InitAfterLoad() {
  PrepareForm();
  // a provider the hook made starts once its form shows: what showing brings is done now
  if (OwnerForm && OwnerForm->Showing()) {
    AnnounceIfPreviewed();
    UpdateScrollAdapter();
  }
  // Child windows are included because they may show the form's background, which has just
  // changed.
  if (OwnerForm && OwnerForm->HandleAllocated() && IsWindowVisible(OwnerForm->Handle()))
    RedrawWindow(OwnerForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Chooses mask names by border style: sizeable and single borders use the BICON set, others the
// SICON set. It needs the manager's GlobalInfo section and leaves the buttons unchanged when there
// is none.
void TkSkinProvider::InitTitleButtonMasks() {
  TkSkinManager* M = SkinManager();
  if (!M || !OwnerForm) return;
  const TBorderStyle bs = OwnerForm->BorderStyle();
  LargeTitleButtons = bs == TBorderStyle::bsSingle || bs == TBorderStyle::bsSizeable;
  const int gi = M->FindSectionIndex(GlobalInfo);
  if (gi < 0) return;
  auto mask = [&](const char* Name) { return M->FindMaskInherited(gi, GlobalInfo, Name); };
  MinimizeBtn.HitCode = 8;
  MaximizeBtn.HitCode = 9;
  CloseBtn.HitCode = 20;
  HelpBtn.HitCode = 21;
  const TBorderIcons icons = OwnerForm->BorderIcons();
  const bool boxes = icons.Contains(TBorderIcon::biMinimize) || icons.Contains(TBorderIcon::biMaximize);
  if (LargeTitleButtons) {
    MinimizeBtn.ImageIndex = mask("BICONMIN");
    MaximizeBtn.ImageIndex = mask("BICONMAX");
    // With neither a minimize nor a maximize icon, the close button stands alone and prefers
    // BICLOSEALONE; a skin lacking that mask falls back to BICONCLOSE.
    CloseBtn.ImageIndex = boxes ? mask("BICONCLOSE") : mask("BICLOSEALONE");
    if (CloseBtn.ImageIndex < 0) CloseBtn.ImageIndex = mask("BICONCLOSE");
    HelpBtn.ImageIndex = mask("BICONHELP");
  } else {
    CloseBtn.ImageIndex = mask("SICONCLOSE");
    MinimizeBtn.ImageIndex = mask("SICONMIN");
    MaximizeBtn.ImageIndex = mask("SICONMAX");
    HelpBtn.ImageIndex = mask("SICONHELP");
    if (HelpBtn.ImageIndex < 0) HelpBtn.ImageIndex = mask("BICONHELP");
  }
  MinimizeBtn.Large = MaximizeBtn.Large = CloseBtn.Large = LargeTitleButtons;
  HelpBtn.Large = false;
  // A missing close mask means the chosen set is unusable, so all four buttons switch to the large
  // set together. A dialog with a skin that has no SICONCLOSE ends up with BICON images and Large
  // set on each button.
  if (CloseBtn.ImageIndex < 0) {
    MinimizeBtn.ImageIndex = mask("BICONMIN");
    MaximizeBtn.ImageIndex = mask("BICONMAX");
    CloseBtn.ImageIndex = mask("BICONCLOSE");
    HelpBtn.ImageIndex = mask("BICONHELP");
    MinimizeBtn.Large = MaximizeBtn.Large = CloseBtn.Large = HelpBtn.Large = true;
  }
  UserButtonMaskIndex = mask("TITLEBUTTON");
}

// Gathers the live window state for SystemMenuRightsOf, which makes the decision. Without a window
// handle the result is a default-constructed value.
TkcSystemMenuRights TkSkinProvider::SystemMenuRights() {
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return {};
  HWND h = OwnerForm->Handle();
  const TBorderIcons icons = OwnerForm->BorderIcons();
  TkcSysMenuInput in;
  in.SystemMenu = icons.Contains(TBorderIcon::biSystemMenu);
  in.Minimize = icons.Contains(TBorderIcon::biMinimize);
  in.Maximize = icons.Contains(TBorderIcon::biMaximize);
  in.Help = icons.Contains(TBorderIcon::biHelp);
  in.Style = OwnerForm->BorderStyle();
  in.Iconic = IsIconic(h) != 0;
  // Iconic is tested first, so a minimized window counts as minimized whatever IsZoomed reports.
  in.State = in.Iconic ? TWindowState::wsMinimized : IsZoomed(h) ? TWindowState::wsMaximized : TWindowState::wsNormal;
  in.MdiChild = OwnerForm->FormStyle() == TFormStyle::fsMDIChild;
  in.MainForm = Application && Application->MainForm() == OwnerForm;
  HMENU sys = GetSystemMenu(h, FALSE);
  // GetMenuState returns -1 only when the command is absent; a greyed Close item still counts as
  // present.
  in.HasCloseCommand = sys && GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) != UINT(-1);
  return SystemMenuRightsOf(in);
}

// ---- the factory the dialog hook calls ----

void InstallSkinProvider() {
  RegisterSkinProviderComponents();
  SetRuntimeProviderFactory([](TCustomForm* Form) -> TComponent* {
    if (!Form) return nullptr;
    auto* p = TkSkinProvider::CreateRuntime(Form);
    // The form already has a working provider. The inert one never took the window procedure, so
    // deleting it leaves the form as it was, and null tells the hook that nothing was made.
    if (p->Inert) {
      delete p;
      return nullptr;
    }
    p->SetUseGlobalColor(false);
    p->MakeSkinMenu = false;
    return p;
  });
}

}  // namespace skin

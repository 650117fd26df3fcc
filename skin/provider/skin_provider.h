#pragma once
// The skin provider: the per-form component that takes over a form's window procedure and draws
// the whole window from the skin (frame, title, title buttons, menu line, size grip and client
// background). It is placed on a form by its layout, or made at run time by the dialog hook for
// every form without one; the skin is then applied at the form's first non-client message.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "skin/core/animations.h"
#include "skin/core/common_data.h"
#include "skin/core/provider_link.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/forms/mdi_wnd.h"
#include "skin/forms/scroll_wnd.h"
#include "skin/provider/border_window.h"
#include "skin/provider/ctrl_adapter.h"
#include "skin/provider/form_animations.h"
#include "skin/provider/provider_geometry.h"
#include "skin/provider/system_menu.h"

namespace skin {

class TkTitleBar;
class TkTitleButtons;
class TkTitleButton;
class TkcTitleBarItem;

// The layered window a title button's fade shows in (only where layered windows are composed):
// the face of FaceState over the button, with the fade's alpha; the form image keeps the normal
// face meanwhile and takes the final one when the fade ends.


enum class TkGripMode { gmNone, gmRightBottom };
enum class TkResizeMode { rmStandard, rmBorder };

// What an animation that has just ended showed: the form appearing, going, or a skin change.
enum class TkcAnimEvent { aeShowing, aeHiding, aeSkinChanging };
using TkcAfterAnimation = std::function<void(TkcAnimEvent AnimType)>;

// The reading order a form's main menu takes from its form, as a control takes its parent's: the
// menu and the mode it was last given.
struct TkcInheritedMenuBiDi {
  TMenu* Menu = nullptr;
  TBiDiMode Given = TBiDiMode::bdLeftToRight;
};

class TkSkinProvider;

// The title icon: a picture of its own instead of the form's icon, its size (0: from the caption
// height) and whether it shows at all.
class TkTitleIcon : public TPersistent {
public:
  explicit TkTitleIcon(TkSkinProvider* AProvider) : FProvider(AProvider) {}
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  // Only stored: the next frame painting takes them.
  int32_t Width = 0;
  int32_t Height = 0;
  bool Visible() const { return FVisible; }
  // Repaints the frame at once (not while the provider is being read or designed).
  void SetVisible(bool Value);

private:
  TkSkinProvider* FProvider;
  std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
  bool FVisible = true;
};

// A text shown in the title after the form's caption (or in its place), in a font of its own.
class TkcAddedTitle : public TPersistent {
public:
  explicit TkcAddedTitle(TkSkinProvider* AOwner);
  bool ShowMainCaption() const { return FShowMainCaption; }
  void SetShowMainCaption(bool Value);
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  // A colour of clNone or clWindowText follows the title's own font colours.
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value);
  // Repaints the owner's frame unless the owner is being read.
  void Changed();

private:
  TkSkinProvider* FOwner;
  bool FShowMainCaption = true;
  std::string FText;
  std::unique_ptr<TFont> FFont;
};

// The state of one title button.
struct TitleButtonRec {
  int32_t State = 0;        // 0 normal, 1 hot, 2 pressed
  int32_t ImageIndex = -1;  // mask of the button image, negative: none
  TRect Rect;               // in the form image
  bool Large = false;
  int32_t GlowIndex = -1;
  int32_t HitCode = 0;
  TkcTitleFade Fade;        // the running fade of the button's look
};

// Bits of StateFlags owned by the provider itself (the core's are in provider_link.h).
enum : uint32_t {
  psBorderFollows = 0x1,
  psStretchedV = 0x2000,
  psStretchedH = 0x4000,
  psInNcActivate = 0x8000,
  psScrollAdapterUpdate = 0x20000,
};

class TkSkinProvider : public TComponent, public TkFormProviderLink, public TkMDIProviderLink {
public:
  // Placed on a form by its layout. A form that already has a provider that waits for its
  // deferred start loses it to this one; one that has a working provider makes this one inert.
  explicit TkSkinProvider(TComponent* AOwner);
  // Made by the dialog hook: the skin is applied at the form's first non-client message.
  static TkSkinProvider* CreateRuntime(TCustomForm* AForm);
  ~TkSkinProvider() override;

  // Applies the skin at once when the manager is active and the provider neither inert nor deferred.
  void AfterConstruction();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- published properties ----
  bool AllowAnimation_ = true;
  bool AllowBlendOnMoving = true;
  bool DrawClientArea = true;
  TkGripMode GripMode = TkGripMode::gmNone;
  bool MakeSkinMenu = false;
  TkResizeMode ResizeMode = TkResizeMode::rmStandard;
  bool ScreenSnap = false;
  int32_t SnapBuffer = 10;
  TAlignment GetCaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment Value);
  bool GetDrawNonClientArea() const { return FDrawNonClientArea; }
  void SetDrawNonClientArea(bool Value);
  bool GetShowAppIcon() const { return FShowAppIcon; }
  void SetShowAppIcon(bool Value);
  const std::string& TitleSkin() const { return FTitleSkin; }
  void SetTitleSkin(const std::string& Value);
  const std::string& MenuLineSkin() const { return FMenuLineSkin; }
  void SetMenuLineSkin(const std::string& Value) { FMenuLineSkin = Value; }
  bool GetUseGlobalColor() const { return FUseGlobalColor; }
  void SetUseGlobalColor(bool Value);
  bool GetAllowExtBorders() const { return FAllowExtBorders; }
  TkTitleIcon* TitleIcon() const { return FTitleIcon.get(); }
  TkcAddedTitle* AddedTitle() const { return FAddedTitle.get(); }
  // Told when a show or hide animation of the form has ended.
  TkcAfterAnimation OnAfterAnimation;
  // The form's shadow sizes (left, top, right, bottom) while it has a border window, else empty.
  void GetShadowSize(TRect& R) const;
  // Re-evaluates the border window of a shown, skinned form.
  void SetAllowExtBorders(bool Value);

  // ---- TkFormProviderLink ----
  TCustomForm* Form() override { return OwnerForm; }
  TkSkinManager* SkinManager() override { return SkinData ? SkinData->SkinManager() : nullptr; }
  bool DrawNonClientArea() const override { return FDrawNonClientArea; }
  bool AllowAnimation() const override { return AllowAnimation_; }
  bool AllowExtBorders() const override { return FAllowExtBorders; }
  TkBitmap32* CacheBitmap() override { return SkinData ? SkinData->CacheBitmap.get() : nullptr; }
  void PrepareCache() override { PrepareFormImage(); }
  void PaintFormImage(TkBitmap32& Bmp) override;
  void MarkBackgroundChanged() override {
    if (SkinData) SkinData->BackgroundDirty = true;
  }
  int ClientOffsetX() override;
  int ClientOffsetY() override;
  int MaximizedTitleHeight() override;
  HWND BorderWindow() override { return BorderForm ? BorderForm->Handle() : nullptr; }
  void ShowInBorderWindow(const TkBitmap32& Image, uint8_t Alpha) override;
  void SetBorderRegion() override;
  void UpdateExBorders(bool Repaint, uint8_t Alpha) override;
  HWND TakeBorderWindow(const TkBitmap32& FormImage, TkBitmap32& Snapshot, bool AboveForm) override;
  void ReleaseBorderWindow(bool Showing) override;
  void AfterAnimation(bool Showing) override;

  // ---- show and hide animations (layered windows only) ----
  // The alpha the form shows with: its AlphaBlendValue when it blends, else opaque.
  uint8_t FormAlpha() const { return FormShownAlpha(OwnerForm); }
  bool ShowAnimationWanted();
  bool HideAnimationWanted();
  // Right before the form hides: its whole picture is taken, and a border window shows it so
  // that the shadow and the form go together.
  void PrepareHideAnimation();
  // Right after the form was shown or hidden: the animation of the manager's FormShow or FormHide.
  void RunShowAnimation();
  void RunHideAnimation();
  // From the moment the form is made visible with a show animation to come until the animation
  // takes over: the form paints no client area of its own (a paint asked for meanwhile, by a
  // handler that updates the form on activation, say, would show the form before it fades in).
  bool ShowAnimationPending = false;
  bool PaintHeldForAnimation(TMessage& Message);

  // ---- the extended border window (desktops with a compositor only) ----
  // The layered window behind the form with its shadow; owned, nil without one.
  std::unique_ptr<TkcBorderForm> BorderForm;
  // The border window went when the form was minimized: the restore brings it back.
  bool BorderAwayIconic = false;
  // Makes the border window when Allowed and the form may have one, else frees it.
  void UpdateBorderWindow(bool Allowed);
  // The form may have a border window: skinned frame, drawn by the provider, top-level, allowed.
  bool ExtBordersAllowed();
  // The bounds a double click on a border stretched away from (psStretchedH / psStretchedV).
  TkcStretchBounds StretchBounds;
  // Asked first by the border window's hit test; a non-zero Result is the answer.
  std::function<void(TMessage&)> OnExtHitTest;

  // ---- state (read by tests and the other parts of the provider) ----
  std::unique_ptr<TkCommonData> SkinData;
  TCustomForm* OwnerForm = nullptr;
  bool DeferredInit = false;
  bool Inert = false;
  bool IsActive = true;
  bool RegionDirty = true;
  bool FramePainted = false;
  bool MenuLineDirty = true;
  int32_t MenuLineCount = -1;
  int32_t HotHitCode = 0;
  int32_t RedrawLockCount = 0;
  bool SkinApplied = false;  // PrepareForm ran for the current skin
  TAOR CornerRects;
  TRect IconRect;
  int32_t TitleBottom = 0, TitleCenterY = 0;
  int32_t TitleSectionIndex = -1, CaptionSectionIndex = -1;
  TitleButtonRec MinimizeBtn, MaximizeBtn, CloseBtn, HelpBtn;
  bool LargeTitleButtons = false;
  TRect LastClientBounds;
  // The skinned system menu (owned as a component) and the application's sub-menu for it.
  TkSystemMenu* SkinnedSysMenu = nullptr;
  std::unique_ptr<TkcSysSubMenu> SysSubMenu = std::make_unique<TkcSysSubMenu>();
  bool SuppressAnimation = false;
  // The running move fade or the minimize timer (kept between a minimize and its restore).
  std::unique_ptr<TkcThreadedTimer> AnimTimer;
  bool StartMinimizeAnimation();
  bool StartRestoreAnimation();
  void StartBlendOnMoving();
  void EndBlendOnMoving();
  // Gives the form's other controls their skin (created when the skin is applied).
  std::unique_ptr<TkcCtrlAdapter> ControlAdapter;
  // Offered every control the adapter would skin: it may refuse it or choose its section.
  std::function<void(TComponent* Item, bool& CanBeAdded, std::string& SkinSection)> OnSkinItem;
  // The clean title background behind the right-hand buttons.
  TkBitmap32 WorkBitmap;
  TPoint WorkBitmapOrigin;

  // ---- the window procedure ----
  void ProviderWindowProc(TMessage& Message);
  LRESULT CallWndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  TWndMethod SavedWindowProc;

  // ---- skin application ----
  // The form's main menu drew itself when the skin came (it was owner-drawn by the application).
  bool SavedMenuOwnerDraw = false;
  // The form's main menu has been handed to the menu painter and its line rebuilt.
  bool MenuHooked = false;
  // The reading order the form's main menu took from the form.
  TkcInheritedMenuBiDi MenuBiDi;
  // Hands the main menu to the menu painter once (drawn by it while the provider draws the frame)
  // and rebuilds its line; MenuHooked tells whether that was done.
  void InitMenus();
  // The menu line built again, in its form's reading order; false when there is no line to build
  // or a rebuild is already under way.
  bool RefreshMenuBar();
  // The form's menus (main menu, popup menus, those of its frames) handed to the menu painter or
  // taken back from it.
  void HookFormMenus(bool Active);
  void PrepareForm();
  void InitAfterLoad();
  void InitTitleButtonMasks();
  bool SkinActive() const { return SkinData && SkinData->HasActiveSkin(true); }

  // ---- geometry ----
  TkcFrameGeometry Geometry();
  int CaptionHeight(bool UseExTitle);
  bool HasSkinnedFrame() const;
  bool GripVisible();
  int MenuHeight();
  int GetMenuLineCount();
  int ImageWidth();
  int ImageHeight();
  TPoint FormScreenOrigin();
  TPoint ScreenToFormImage(int X, int Y);
  bool IconVisible();
  // The title icon's size: TitleIcon's Width and Height where set, else from the caption height;
  // 0 when no icon shows.
  int TitleIconWidth();
  int TitleIconHeight();
  // TitleIcon's Glyph (or the form's, the application's icon) into the form image at IconRect.
  void PaintTitleIcon(TkBitmap32& Img);
  // The added title's text after the caption ending at Left (or, without the caption, from Left).
  void PaintAddedTitle(TkBitmap32& Img, TRect R, unsigned Format);
  TRect GripRect();
  int GripMaskIndex() const;
  void BuildCornerRects();
  HRGN CreateFormRegion(int X, int Y);
  void UpdateRegion(bool Repaint);
  TkcSystemMenuRights SystemMenuRights();

  // ---- the form image and its output ----
  // Rebuilds the image when its background changed; false when nothing could be painted.
  bool PrepareFormImage();
  void LayoutTitle();
  void PaintTitleButtons();
  void PaintNonClient(HDC Dc);
  void PaintClientDC(HDC Dc);
  void PaintBorderInsideClient(HDC Dc);
  void RepaintNonClient();
  // The menu line (MENULINE and the bar's items where the menu tracking has them) into Img.
  void PaintMenuLine(TkBitmap32& Img);

  // ---- title buttons ----
  TitleButtonRec* ButtonByCode(int Code);
  int NonClientHitTest(TPoint Screen);
  void SetHotButton(int Code, bool Repaint);
  void SetPressedButton(int Code);
  void PaintTitleButton(int Code);
  // Puts one button's look on the window: its state, or with Alpha >= 0 its fade frame.
  void ShowTitleButtonLook(int Code, int Alpha);
  void FreeButtonAnimations();
  void StepButtonFades();

  // ---- user title buttons and title-bar items (title_bar.cpp) ----
  // The designer's buttons left of the system buttons (codes 1000 + n).
  TkTitleButtons* TitleButtons() const { return FTitleButtons.get(); }
  // The form's title-bar items (codes 2000 + n); the last TkTitleBar among the form's components.
  TkTitleBar* TitleBar = nullptr;
  void SetTitleBar(TkTitleBar* Value);
  void AdoptFormTitleBar();
  int UserButtonMaskIndex = -1;
  // The user button or title-bar item of a hit code, null for others.
  TkTitleButton* UserButtonByCode(int Code) const;
  TkcTitleBarItem* TitleItemByCode(int Code) const;
  static bool IsTitleElementCode(int Code);
  // Places the visible user buttons leftward from X and lays the title bar out; answers the x
  // left of them (where the caption ends).
  int LayoutExtraTitleElements(int X, int TitleRight, int TitleTop);
  // User buttons and items into the form image.
  void PaintExtraTitleElements(TkBitmap32& Img);
  // The code of a user button or item at image point P; 0 for none.
  int ExtraTitleHitTest(TPoint P) const;
  void InitTitleBarItems();
  void FreeExtraElementAnimations();
  // Shows a system button's fade frame in its layered window; false when the caller paints the
  // look into the form image itself (no compositor, no fade running, or the fade-in's last frame).
  bool ShowButtonFadeWindow(int Code, TitleButtonRec& B, int Alpha);
  void FreeButtonFadeWindows();
  // One timer step of the user buttons' fades; true while one still runs.
  bool StepUserButtonFades();
  // The layered window of a running fade and its alpha (tests look at it); null without one.
  HWND ButtonFadeWindow(int Code, int* Alpha = nullptr) const;
  // The state of an extra element changed: hints, events and its repaint.
  void ExtraElementLeft(int Code, bool Repaint);
  void ExtraElementEntered(int Code, bool Repaint);
  // A press on an extra element; false when no press is recorded (a tab already down).
  bool PressExtraElement(int Code, int X, int Y);
  void ReleaseExtraElement(int PressedCode, int Code, int X, int Y);
  void PaintExtraElement(int Code);
  // The x left of the system buttons, user buttons and items (from the last layout).
  int ExtraTitleLeft = 0;
  // The left edge of the leftmost visible user button or item; INT32_MAX without any.
  int ExtraElementsLeft() const;
  // The caption's glow from the text section's glow size and colour (hot ones on an active form).
  void PaintCaptionGlow(TkBitmap32& Img, const std::string& Text, TRect R, unsigned Format, int Section,
                        const TkTextFont& Font);
  TkBitmap8 CaptionGlowActive, CaptionGlowInactive;
  // The text rectangle's bounds and centre the title bar leaves for the caption.
  bool TitleBarCaptionBand(int& Left, int& Right, int& CenterY) const;
  // ---- multiple-document forms (provider_mdi.cpp) ----
  TkFormProviderLink* FormLink() override { return this; }
  TkCommonData* FormSkinData() override { return SkinData.get(); }
  TColor FormColor() override;
  void RedrawNonClientNow() override;
  void ResetMenuLine() override {
    MenuLineCount = -1;
    MenuLineDirty = true;
  }
  void UpdateSystemMenuItems() override;
  // The MDI support object of an fsMDIForm form (its client's adapter); owned.
  std::unique_ptr<TkMDIForm> MdiSupport;
  // The maximised MDI child's buttons drawn in this (main) form's menu line: hit codes 103, 102, 101.
  TitleButtonRec MdiButtonMin, MdiButtonRestore, MdiButtonClose;
  void UpdateMdiHelper(bool Create);
  bool ShowsMdiChildButtons();
  // The MDI child buttons' code at a point of the form image, 0 elsewhere.
  int MdiButtonHit(TPoint P);
  void PaintMdiButtons(TkBitmap32& Img);
  // The MDIAREA picture under the MDI client, in the form image.
  void PaintMdiArea(TkBitmap32& Img);
  void RepaintMdiMainForm(bool Now);
  // The MDI bookkeeping of the window procedure; true when the message was handled.
  bool MdiMessage(TMessage& Message);
  // An MDI child's system command, with the main form's painting suspended around it.
  void MdiChildSysCommand(TMessage& Message);
  // WM_NCDESTROY of an MDI child: the main form's frame is painted without it.
  void MdiChildWindowGone(TMessage& Message);
  // A child hidden behind a maximised sibling paints neither frame nor client.
  bool HiddenBehindMaximizedSibling();
  // The menu of a maximised MDI child is open (the icons window shows the menu line's right end).
  bool InMenuLoop = false;
  // The main form's window text at its last frame painting.
  std::string MdiTitleSeen;
  // WM_INITMENUPOPUP of an MDI main form: the window menu lists the visible children, the active
  // one checked (items owned by the provider, Tag = child index | 0x200).
  void BuildWindowMenu(TMessage& Message);
  void WindowMenuItemClick(TObject* Sender);
  // The right end of the menu line, where the maximised child's buttons sit, in the form image.
  TRect TitleCornerRect();
  // Paints that part of the form image onto Form's canvas at (0, 0).
  void CopyTitleCorner(TCustomForm* Form);

  // ---- the form's own scroll bars and the wheel (provider_scroll.cpp) ----
  // Skins the scroll bars of an AutoScroll form while the skin is active; owned, nil otherwise.
  std::unique_ptr<TkcScrollWnd> FormScrollAdapter;
  // Makes, keeps or frees FormScrollAdapter as the skin and the form's AutoScroll ask.
  void UpdateScrollAdapter();
  void FreeScrollAdapter();
  // A CM_MOUSEWHEEL nothing took goes to the TkScrollBox under the cursor (when it wants wheels).
  void RouteMouseWheel(TMessage& Message);
  // Sub-commands 51 and 52 around a scroll: the form stops and resumes drawing while its
  // children's background moves under them.
  void ScrollBracket(TMessage& Message);

  // ---- the skin editor's live preview (provider_preview.cpp) ----
  // WM_COPYDATA from the editor, its $A400 requests and a recreated window; false for others.
  bool EditorPreviewMessage(TMessage& Message);
  // A form shown while the program waits to announce one: the main form (or the first form when
  // there is none yet) is announced to the editor.
  void AnnounceIfPreviewed();

  // ---- helpers of the window procedure ----
  void ShowSystemMenu(int X, int Y);
  void AdjustMinMaxInfo(TMessage& Message);
  // Snaps a position change to the screen edges and ends a border stretch; true when the
  // changed record is final (the message is not passed on).
  bool SnapWindowPos(WINDOWPOS& Pos);
  // A drag by the title that fades the form: with a border window the form hides into it and the
  // drag moves the border window, the form following at the release; else the form itself fades.
  void MoveWithBlend(TMessage& Message);
  // A resize that makes the form smaller: the border window's client hole takes the new size
  // before the form shrinks, and the form goes behind it meanwhile, so the strip the form gives
  // up never shows through the hole.
  void ShrinkBorderAhead(const WINDOWPOS& Pos);

private:
  void Construct(TComponent* AOwner);
  bool Stage1(TMessage& Message);
  bool OwnSkinNotApplied(TkSkinManager* Sender);
  void OnSkinUnloaded(TMessage& Message);
  void RestoreLabels();
  bool Stage2(TMessage& Message);
  void Stage3(TMessage& Message);
  bool AskBorderForHitCode(TMessage& Message);
  void WMNcPaint(TMessage& Message);
  void WMNcMouseMove(TMessage& Message);
  void WMMouseLeave(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMNcRButtonDown(TMessage& Message);
  void WMNcRButtonUp(TMessage& Message, bool FromBorder);
  void WMWindowPosChanging(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMMove(TMessage& Message);
  void WMPaint(TMessage& Message);
  void WMSetTextOrIcon(TMessage& Message);
  void WMSetRedraw(TMessage& Message);
  void WMTimer(TMessage& Message);
  void WMSettingChange(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMMenuChanged(TMessage& Message);
  bool FormLifeMessage(TMessage& Message);
  void SuiteStage3(TMessage& Message);
  void OnSkinLoaded();
  void OnRepaintSkin();
  void OnParentUpdateDone();
  void OnSetUpdating(bool Updating);
  bool AwaitsUpdate();
  void OnMouseOut();
  void OnAttachAdapters(TMessage& Message);
  void OnSetUrgent(TMessage& Message);
  void AnswerBackground(TMessage& Message);
  void NcLButtonDown(TMessage& Message);
  void NcLButtonUp(TMessage& Message);
  void NcLButtonDblClk(TMessage& Message);
  void NcHitTest(TMessage& Message);
  void NcActivate(TMessage& Message);
  void SysCommand(TMessage& Message);
  void EraseBackground(TMessage& Message);
  void QueryEndSession(TMessage& Message);
  void PrintForm(TMessage& Message);
  // the MDI handlers (provider_mdi.cpp)
  bool MdiChildMessage(TMessage& Message);
  bool MdiFormMessage(TMessage& Message);
  void OnMdiActivate(TMessage& Message);
  bool OnMdiChildSetText(TMessage& Message);
  void OnMdiChildSize(TMessage& Message);
  bool AnswerIfHiddenBehindSibling(TMessage& Message, LRESULT Result);
  bool OnMdiChildPaint();
  void OnMdiFormNcPaint();
  bool OnMdiFormInitMenuPopup(TMessage& Message);
  void OnMdiFormEnterMenuLoop(TMessage& Message);
  void OnMdiFormExitMenuLoop(TMessage& Message);
  void OnMdiFormNcMouseMove(TMessage& Message);
  void OnMdiFormMouseMove();
  void OnMdiFormCaptureChanged(TMessage& Message);
  bool OnMdiFormButtonDown(TMessage& Message);
  bool OnMdiFormButtonUp();
  void OnMdiFormShowWindow(TMessage& Message);
  void PassOn(TMessage& Message) {
    if (SavedWindowProc) SavedWindowProc(Message);
  }
public:
  void EnsureFadeTimer();

private:
  void PaintButtonInto(TkBitmap32& Image, TitleButtonRec& B, bool Enabled, int Alpha);

  TAlignment FCaptionAlignment = TAlignment::taLeftJustify;
  bool FDrawNonClientArea = true;
  bool FShowAppIcon = true;
  bool FUseGlobalColor = true;
  bool FAllowExtBorders = true;
  std::string FTitleSkin, FMenuLineSkin;
  bool FWindowProcTaken = false;
  std::unique_ptr<TkTitleButtons> FTitleButtons;
  std::unique_ptr<TkTitleIcon> FTitleIcon = std::make_unique<TkTitleIcon>(this);
  std::unique_ptr<TkcAddedTitle> FAddedTitle = std::make_unique<TkcAddedTitle>(this);
  TkcTitleFadeWindows FFadeWindows;
  bool FInFadeWindow = false;
  UINT_PTR FFadeTimer = 0;
  HWND FFadeTimerWnd = nullptr;
};

// A title button was pressed with the left button and not yet released.
extern bool TitleButtonPressed;
// A menu line is being rebuilt (the messages the rebuild sends do not start another).
extern bool MenuRefreshBusy;
// A form's main menu reads as its form does (right to left where the form does, its line then laid
// out from the line's right end by the window system) until the menu is given a mode of its own:
// a mode other than the one it last took from the form (or, for a menu that took none yet, other
// than bdLeftToRight) stays. Menus of the class library inherit no reading order themselves.
void AdjustBiDiBehavior(TMenu* Menu, const TCustomForm* Form, TkcInheritedMenuBiDi& Inherited);
// The hidden "kcMDIIcons" window that covers the menu line's right end while the menu of a
// maximised MDI child is open; nil otherwise.
TForm*& MdiIconsWindow();
// The longest WM_QUERYENDSESSION waits for running fades to end (milliseconds).
inline constexpr uint32_t EndSessionFadeWaitMs = 500;
// The clock that bounds that wait (GetTickCount when empty); tests step their own.
void SetEndSessionTickSource(std::function<uint32_t()> Ticks);

// The provider of the MDI child whose buttons the main form shows, nil when none.
TkSkinProvider*& ActiveMdiChildProvider();
// The provider of the application's MDI parent form (MDIParentProvider as a provider).
TkSkinProvider* MainMdiProvider();

// The skin editor's message: WParam 1 closes the form, 3 announces a form (LParam its window) to
// the editor, 4 asks whether a form is there (answer 1).
inline constexpr UINT SkinEditorMessage = 0xA400;
// The title of the skin editor's window, which the announcement looks for.
inline constexpr const char* DefaultSkinEditorTitle = "Редактор скинов";
void SetSkinEditorTitle(const std::string& Title);
// PreviewMode from the command line: its first parameter is exactly "/kcpreview".
void ReadPreviewCommandLine();
// Tells the skin editor which window shows its preview: only while PreviewMode is set and no
// window was announced, and only for the main form's window (or any while there is no main form).
// Asks the editor up to 101 times until it answers 1; stops when there is no editor window.
void AnnouncePreviewWindow(HWND Wnd);

// Installs the run-time provider factory into the dialog hook, so that every form the hook sees
// gets a provider, and makes the provider's components known to layouts. Safe to call more than once.
void InstallSkinProvider();
// Makes TkSkinProvider, TkTitleBar and TkFrameAdapter known to layouts (provider_registry.cpp).
void RegisterSkinProviderComponents();

}  // namespace skin

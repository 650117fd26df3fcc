#pragma once
// The skinned frame of a system dialog ("#32770": message boxes, file, folder, colour and print
// dialogs): caption band with icon, title and title buttons, the borders and the rounded corners
// painted from the skin into one cache bitmap, the dialog's client background from the same
// bitmap, and the frame's own hit test so that the dialog is moved and closed through it. With the
// manager's extended borders a border window behind the dialog shows its shadow; a drag by the
// caption can fade the dialog, and Cancel or Yes keep its picture on the screen while it closes.
#include <memory>
#include <string>

#include "skin/core/skin_regions.h"
#include "skin/forms/ex_border.h"
#include "skin/forms/scroll_wnd.h"
#include "skin/forms/title_fade.h"

namespace skin {

class TkcProvider;
class TkcSystemMenu;
class TkcDialogWnd;

// DialogState bits.
enum : uint32_t {
  dsBorderUpdateInSize = 0x1,  // a border-window update runs inside WM_SIZE
  dsMovingWithBlend = 0x80,    // the dialog is dragged with blending
};

// The extended border window of a skinned dialog: a layered window right behind the dialog that
// shows the dialog's cache, which holds the dialog's image inside the skin's shadow. The dialog
// keeps drawing its own skinned frame (as the skinned forms do), so on the screen the window adds
// the shadow; while the dialog is dragged with blending it shows the whole dialog and the move
// loop drags it. The shadow lets the mouse through.
class TkcDialogBorder : public TkcBorderWindowBase {
public:
  explicit TkcDialogBorder(TkcDialogWnd* Owner);
  HWND OwnerHandle() const override;
  const TkBitmap32* Picture() const override;
  void BorderWndProc(TMessage& Message) override;
  // The shadow around the dialog: the manager's shadow sizes.
  TRect GetShadowSizes() const;
  // Where the dialog's window lies inside the border window.
  int OwnerOffsetX() const { return GetShadowSizes().Left; }
  int OwnerOffsetY() const { return GetShadowSizes().Top; }
  // Places the window around the dialog and right behind it (unless Frozen) and shows the
  // dialog's cache with constant Alpha; with Repaint the cache is painted again first.
  void UpdateExBorders(bool Repaint, uint8_t Alpha);
  // True when the screen point lies outside the dialog's window.
  bool InShadow(POINT Screen) const;

  TkcDialogWnd* OwnerDialog = nullptr;
  // Set while the dialog is dragged with blending or closes: the window keeps its picture and
  // its place in the z-order.
  bool Frozen = false;
};

struct TitleButtonState {
  int32_t State = -1;  // 0 normal, 1 hot, 2 pressed, -1 not in use
  int32_t ImageMaskIndex = -1;
  TRect Rect;
  bool BigImages = true;
  int32_t GlowIndex = -1;
  int32_t HitCode = 0;
  TkcTitleFade Fade;  // the running fade of the button's look (the forms' title buttons fade alike)
};

// The dialog's look by its styles: 0 dialog frame, 1 single, 2 popup without a full caption,
// 3 sizeable, 4 tool window, 5 sizeable tool window.
uint8_t DialogBorderKindOf(uint32_t Style);

// What the caption flags of a dialog allow, from its saved styles and window state.
struct TkcDialogCaptionFlags {
  bool HasSysMenu = false, HasHelp = false, HasMax = false, HasMin = false;
  bool CloseEnabled = false, MaxEnabled = false, MinEnabled = false, RestoreEnabled = false;
};
TkcDialogCaptionFlags DialogCaptionFlagsOf(uint32_t Style, uint32_t ExStyle, bool NoCloseClass, uint8_t BorderKind,
                                           bool Zoomed, bool Iconic);

// The hit code of a point in the title-button band, buttons numbered from the right in drawing
// order. Rects are the buttons' places relative to the window; unused buttons have empty rects.
struct TkcTitleHitInput {
  TPoint P;               // relative to the window's top-left corner
  int BandTop = 0, BandBottom = 0;  // the button band (bottom inclusive)
  int IconLeft = 0, IconRight = 0;  // the system-menu area (inclusive)
  TRect Close, Max, Min, Help;      // empty: not shown
  TkcDialogCaptionFlags Flags;
  bool Iconic = false, Zoomed = false;
  int Width = 0, Height = 0;
};
int DialogTitleHitCode(const TkcTitleHitInput& In);

class TkcDialogWnd : public TkcScrollWnd {
public:
  TkcDialogWnd(HWND Wnd, TkSkinManager* M, TkcProvider* Provider);
  ~TkcDialogWnd() override;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;

  void InitState();
  void ChooseButtonMasks();
  int CaptionHeight(bool UseExTitle) const;
  int FrameWidth() const;  // the system frame's width around the client area
  int TitleBandHeight() const;
  int ClientOffsetX() const;
  int ClientOffsetY() const;
  TRect GetIconRect() const;
  int ButtonWidth(const TitleButtonState& Button) const;
  int ButtonHeight(int MaskIndex) const;
  int ButtonsWidth() const;
  TkcDialogCaptionFlags CaptionFlags() const;

  // The shadow sizes of the extended border (left, top, right, bottom), all 0 without one.
  TRect GetShadowSize() const;
  // Where the window's top-left corner lies in the cache: inside the shadow.
  TPoint CacheOrigin() const;
  void PrepareCache();
  void PaintNonClient();
  void UpdateRegion(bool Repaint);
  int TitleHitTest(POINT Screen);
  void SetHotButton(int Code, bool Repaint);
  void PressButton(int Code);
  // A button's new state on the screen: faded in a layered window where the skin allows glowing
  // (layered windows composed), else painted into the frame at once.
  void RepaintTitleButton(int Code);
  // Puts one button's look on the window: its state, or with Alpha >= 0 its fade frame.
  void ShowTitleButtonLook(int Code, int Alpha);
  // One 12 ms step of the buttons' fades.
  void StepButtonFades();
  void FreeButtonAnimations();
  // The layered window of a running fade and its alpha (tests look at it); null without one.
  HWND ButtonFadeWindow(int Code, int* Alpha = nullptr) const { return FFadeWindows.WindowOf(Code, Alpha); }
  void ShowSystemMenu(int X, int Y);
  void RepaintFrame();
  // Makes (Enabled) or frees the extended border window.
  void UpdateBorderWindow(bool Enabled);
  // A drag by the caption that fades the dialog (the manager's BlendOnMoving): with a border
  // window the dialog hides into it and the move loop drags the border window, else the dialog
  // itself fades; the move loop runs inside, and StopBlendOnMoving ends it.
  void StartBlendOnMoving(LPARAM Point);
  void StopBlendOnMoving();
  TitleButtonState* ButtonByCode(int Code);

  TAOR CornerRects;
  int32_t HotHitCode = 0;
  bool ButtonPressed = false;
  bool IsActive = true;
  bool SuppressClientPaint = true;
  int32_t CaptionSectionIndex = -1;
  bool ChildrenAttached = false;
  TitleButtonState MinButtonState, MaxButtonState, CloseButtonState, HelpButtonState;
  TRect PrevClientRect;
  HICON CaptionIcon = nullptr;
  uint32_t DialogState = 0;
  uint32_t SavedStyle = 0, SavedExStyle = 0;
  bool RegionDirty = true;
  TRect DialogRect;
  int32_t DialogWidth = 0, DialogHeight = 0;
  uint8_t BorderKind = 1;
  std::unique_ptr<TkBitmap32> TitleBackground;
  std::unique_ptr<TkcSystemMenu> DialogSysMenu;
  std::unique_ptr<TkcDialogBorder> BorderFrame;
  std::unique_ptr<TkcMoveTimer> BlendTimer;
  // Keeps the dialog's picture on the screen while Cancel or Yes close it.
  std::unique_ptr<TForm> CoverSnapshot;
  TkcProvider* OwnerProvider = nullptr;
  int32_t TitleSectionIndex = -1;
  std::string TitleSectionName;

private:
  void PaintTitle(TkBitmap32& Img, int CaptionBottom);
  void PaintTitleButtons(TkBitmap32& Img);
  void PlayDialogAnimationFor(const TMessage& Message);
  // Draws the button with its top-left corner at At.
  void DrawButton(TkBitmap32& Img, TitleButtonState& B, bool Enabled, TPoint At);
  // The client area's place in the window itself.
  TPoint WindowClientOffset() const;
  bool BlendOnMovingWanted() const;
  // The image a button shows now (restore images of a zoomed or iconic dialog) and whether enabled.
  int ButtonImageIndex(int Code, const TitleButtonState& B, bool& Enabled) const;
  bool ShowButtonFadeWindow(int Code, int Alpha);
  void BuildCornerRects();
  void EraseBackground(TMessage& Message);
  // The mouse on the frame, one handler per message (true: the frame handled it).
  bool NcLButtonDown(TMessage& Message);
  bool ButtonRelease(TMessage& Message);
  void RunTitleButton(int Code);
  bool NcLButtonDblClk(TMessage& Message);
  bool NcRButtonDown(TMessage& Message);
  bool NcRButtonUp(TMessage& Message);
  bool MouseLeave(TMessage& Message);
  // The window procedure's handlers, one per message (true: the message ends here).
  bool SkinnedMessage(TMessage& Message);
  bool SuiteCommand(TMessage& Message);
  void SkinLoaded(TMessage& Message);
  void RepaintSkin();
  void SetUpdating(const TMessage& Message);
  bool BackgroundNotPlain() const;
  void RescanDialog();
  void AnswerBackgroundInfo(TkcBackgroundInfo* Info);
  bool WMTimer(TMessage& Message);
  bool WMShowWindow(TMessage& Message);
  bool WMCommand(TMessage& Message);
  bool WMDestroy(TMessage& Message);
  bool WMWindowPosChanged(TMessage& Message);
  bool WMSize(TMessage& Message);
  bool WMEnableOrSetText(TMessage& Message);
  bool WMPaint(TMessage& Message);
  bool WMNcHitTest(TMessage& Message);
  bool WMNcPaint(TMessage& Message);
  bool WMNcActivate(TMessage& Message);
  bool FrameMouse(TMessage& Message, bool (TkcDialogWnd::*Handler)(TMessage&));
  bool WMMouseMove(TMessage& Message);
  bool WMCtlColorStatic(TMessage& Message);
  bool DMSetDefId(TMessage& Message);
  void CopyFrameToWindow();
  HBRUSH StaticBrush();
  HBRUSH FStaticBrush = nullptr;
  TkcTitleFadeWindows FFadeWindows;
  bool FInFadeWindow = false;
  UINT_PTR FFadeTimer = 0;
  TColor FStaticBrushColor = clNone;
};

// True from the moment a dialog frame sets its region until the next non-client paint ends.
extern bool SettingRegion;

// Sends the message to each direct child window of Wnd.
void SendToChildWindows(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Excludes the visible children of Wnd (but group boxes and tab-stop statics) from DC's clip.
void ExcludeChildRects(HDC DC, HWND Wnd, int DX, int DY);

// The frame adapter factory of the dialog hook: the skinned frame.
void RegisterDialogFrame();

}  // namespace skin

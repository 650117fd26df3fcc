#pragma once
// The skinned push button: an owner-drawn TButton that paints its face into its cache bitmap from
// the section "BUTTON" in one of four looks (0 normal, 1 hot or focused, 2 pressed, 3 default)
// with an optional image-list glyph and its caption, fading between looks; without a skin it
// draws a classic push button itself.
#include <memory>
#include <string>

#include "classlib/extctrls.h"
#include "classlib/menus.h"
#include "classlib/stdctrls.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/fade.h"
#include "skin/controls/glyph_paint.h"
#include "skin/controls/skinned.h"

namespace skin {

enum class TButtonStyle : uint8_t { bsPushButton, bsCommandLink, bsSplitButton };
enum class TImageAlignment : uint8_t { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

// Process-wide flags the push, bitmap and speed buttons share.
extern bool ForcePressedLook;
extern bool HintSuppressed;
extern bool SavedShowHint;
// Pauses the thread after a quick click so the pressed look is seen; tests replace it.
extern std::function<void(int Ms)> ButtonPressPause;

class TImageMargins : public TPersistent {
public:
  void Assign(TPersistent* Source) override;
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Right() const { return FRight; }
  int Bottom() const { return FBottom; }
  void SetLeft(int V) { SetMargin(FLeft, V); }
  void SetTop(int V) { SetMargin(FTop, V); }
  void SetRight(int V) { SetMargin(FRight, V); }
  void SetBottom(int V) { SetMargin(FBottom, V); }
  TNotifyEvent OnChange;

private:
  void SetMargin(int& Field, int V);
  int FRight = 0, FBottom = 0, FTop = 0, FLeft = 0;
};

// The measures the push button's layout works with.
struct TkButtonLayout {
  int Width = 0, Height = 0;    // the button (less 16 for a split button's drop-down part)
  int ContentMargin = 6;
  TRect Margins;                // image margins: Left, Top, Right, Bottom
  bool HasImage = false;
  TSize ImageSize{32, 32};      // the list's image size
  TImageAlignment Alignment = TImageAlignment::iaLeft;
  TButtonStyle Style = TButtonStyle::bsPushButton;
  bool Pressed = false;
};
TRect ButtonCaptionBox(const TkButtonLayout& L, TSize CaptionSize);
TRect ButtonGlyphRect(const TkButtonLayout& L);
// The section state a look shows: at most States - 1; a default button in a section with fewer
// than four states shows the hot look.
int ButtonSkinStateIndex(int ButtonState, int SectionStates);

class TkButton : public TkSkinned<TButton, TkCtrlSkinData>, public TkGlyphOwner {
public:
  explicit TkButton(TComponent* AOwner);
  ~TkButton() override;
  void AfterConstruction();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TkcAnimatEvents AnimatEvents = DefaultAnimatEvents;
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool V);
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind V);
  bool Down() const { return FDown; }
  void SetDown(bool V);
  int FocusMargin = 1;
  const std::string& CommandLinkHint() const { return FCommandLinkHint; }
  void SetCommandLinkHint(const std::string& V);
  int DisabledImageIndex() const { return FDisabledImageIndex; }
  void SetDisabledImageIndex(int V) { SetImageField(FDisabledImageIndex, V); }
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* V);
  int HotImageIndex() const { return FHotImageIndex; }
  void SetHotImageIndex(int V) { SetImageField(FHotImageIndex, V); }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TImageAlignment ImageAlignment() const { return FImageAlignment; }
  void SetImageAlignment(TImageAlignment V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V) { SetImageField(FImageIndex, V); }
  TImageMargins* ImageMargins() const { return FImageMargins.get(); }
  void SetImageMargins(TImageMargins* V);
  int PressedImageIndex() const { return FPressedImageIndex; }
  void SetPressedImageIndex(int V) { SetImageField(FPressedImageIndex, V); }
  int SelectedImageIndex() const { return FSelectedImageIndex; }
  void SetSelectedImageIndex(int V) { SetImageField(FSelectedImageIndex, V); }
  int ContentMargin() const { return FContentMargin; }
  void SetContentMargin(int V);
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle V);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool Reflected() const { return FReflected; }
  void SetReflected(bool V);
  TNotifyEvent OnMouseEnter, OnMouseLeave;

  // The look: 0 normal, 1 hot, 2 pressed, 3 default.
  int ButtonState();
  int SkinStateIndex();
  bool ImageShown() const;
  int GlyphIndex();
  virtual TSize CaptionSize();
  virtual TRect CaptionBox();
  virtual TRect GlyphRect();
  // The cache holds the face for the current look; false when the parent's background is not ready.
  bool PrepareCache();
  TkButtonGlyphParams GlyphParams() override;
  TkFadeTimer* FadeTimer() const { return FFadeTimer; }
  bool DefaultLook() const { return FDefaultLook; }

protected:
  void CreateParams(TCreateParams& Params) override;
  void SetButtonStyle(bool ADefault) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  virtual void DrawCaption(TkBitmap32* Bmp, TCanvas* Canvas);
  virtual void DrawGlyph();
  void PaintToDC(HDC DC);
  void DrawStandard(HDC DC, UINT ItemState);
  TkButtonLayout Layout();
  bool SkinPresent() const { return FSkinData->HasActiveSkin(false); }
  bool HasDropDownPart() const { return FStyle == TButtonStyle::bsSplitButton; }
  void StopFade() { StopFadeTimer(FFadeTimer, FSkinData.get()); }
  // The window procedure's handlers (true: the message is answered).
  bool OpeningMessage(TMessage& M) override;
  bool SkinnedPath() const override { return FSkinData->HasActiveSkin(true); }
  bool SuiteCommand(TMessage& M);
  void UnskinnedMessage(TMessage& M) override;
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& M) override;
  // With a skin, after the standard window: a shown button repaints its owner's part.
  void EnabledChangeEvent() override;
  bool SkinnedSuiteCommand(TMessage& M);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool WMUpdateUIState(TMessage& M);
  void WMMove();
  void WMSize();
  void WMWindowPosChanged();
  bool FocusEntered(TMessage& M);
  bool FocusLeft(TMessage& M);
  void CMDialogChar(TMessage& M);
  void CMTextChanged();
  void MouseEnterLeave(bool Enter);

  bool FMousePressed = false;
  bool FDown = false;
  bool FRegionChanged = true;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  TkFadeTimer* FFadeTimer = nullptr;
  bool FShowFocus = true, FReflected = false, FWordWrap = true;
  TButtonStyle FStyle = TButtonStyle::bsPushButton;
  int FContentMargin = 6;
  TPopupMenu* FDropDownMenu = nullptr;
  std::string FCommandLinkHint;
  TCustomImageList* FImages = nullptr;
  TImageAlignment FImageAlignment = TImageAlignment::iaLeft;
  int FSelectedImageIndex = -1, FDisabledImageIndex = -1, FHotImageIndex = -1, FImageIndex = -1,
      FPressedImageIndex = -1;
  std::unique_ptr<TImageMargins> FImageMargins;
  bool FDefaultLook = false;
  bool FDroppedDown = false;

private:
  void SetImageField(int& Field, int V);
  void ImagesChanged(TObject*);
};

// The skinned bitmap button (section "BUTTON"): a push button whose glyph is its own strip bitmap
// (NumGlyphs frames) or an image-list image, placed with its caption by Layout, Margin and
// Spacing. It shares the push button's looks, fades, mouse and paint handling.
class TkBitBtn : public TkButton {
public:
  explicit TkBitBtn(TComponent* AOwner);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int V);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout V);
  int Margin() const { return FMargin; }
  void SetMargin(int V);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int V);
  int Blend() const { return FBlend; }
  void SetBlend(int V);
  bool Grayed = false;
  uint8_t DisabledGlyphKind = 1;  // dgBlended
  bool ShowCaption = true;
  TAlignment Alignment = TAlignment::taCenter;
  TAlignment TextAlignment = TAlignment::taCenter;

  TSize GlyphFrameSize() const;
  TSize CaptionSize() override;
  TRect CaptionBox() override;
  TRect GlyphRect() override;
  TkButtonGlyphParams GlyphParams() override;

protected:
  void DrawGlyph() override;
  void DrawCaption(TkBitmap32* Bmp, TCanvas* Canvas) override;

private:
  // The glyph's top-left and the caption rectangle for the current look.
  void LayoutContent(TPoint& GlyphAt, TRect& Text);
  bool ImageGlyphUsed() const;
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int FMargin = -1, FSpacing = 4;
  int FBlend = 0;
};

void RegisterSkinnedButtons();

}  // namespace skin

#pragma once
// The skinned check box (section "CHECKBOX"): with an active skin it paints itself into its cache
// (section, caption, box glyph from the skin's BOXUNCHECKED / BOXCHECKED / BOXGRAYED masks, two
// user bitmaps or an image list) and takes the mouse and the space key itself, so that ReadOnly
// can lock it completely. The radio button shares its layout and input rules.
#include <functional>
#include <memory>
#include <string>

#include "classlib/stdctrls.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/fade.h"
#include "skin/controls/skinned.h"

namespace skin {

enum class TvaAlign : uint8_t { vaTop, vaMiddle, vaBottom };

// Layout of a box and its caption in a control of W x H.
struct TkBoxLayout {
  int Width = 0, Height = 0;
  int Margin = 2;
  int TextIndent = 0;
  bool BoxLeft = true;  // the box stands left of the caption
  // The control's reading order: with right-to-left alignment BoxLeft is already mirrored.
  bool RightToLeftAlignment = false;
  bool RightToLeftReading = false;
  TvaAlign VerticalAlign = TvaAlign::vaMiddle;
  bool WordWrap = false;
};
TRect BoxRectFor(const TkBoxLayout& L, TSize Glyph);
// The caption rectangle for a measured caption; Flags gets the alignment and wrapping flags.
TRect BoxCaptionRect(const TkBoxLayout& L, TRect Box, TSize Text, UINT& Flags);
// The size AutoSize gives: with a skin from the box and the caption, without one the classic size.
TSize BoxAutoSize(bool Skinned, TSize Box, TSize Text, int Margin, int TextIndent);
// Frames of a glyph strip: W div H when W is a multiple of H, else 1.
int BoxFrameCount(int W, int H);

// The AutoSize answer both boxes give. With a skin: false while loading or with AutoSize off,
// else the size of the box (Box, asked only then) beside the caption. Without one: the standard
// control's answer (Standard) with AutoSize off, else the classic size.
bool BoxCanAutoSize(TControl* Control, TkCommonData& Data, bool AutoSize, int Margin, int TextIndent,
                    const std::function<TRect()>& Box, const std::function<bool(int&, int&)>& Standard,
                    int& NewWidth, int& NewHeight);
// Gives a box the size its CanAutoSize answers, when AutoSize is on and that differs.
void BoxAdjustSize(TControl* Control, bool AutoSize, const std::function<bool(int&, int&)>& CanAutoSize);
// Gives the box the focus on a click without the focus change itself counting as a click.
void BoxTakeFocus(TWinControl* Control, bool& ClicksDisabled);

// The painting steps the check box and the radio button share, into the control's cache.
// The caption (measured in the control's font) and, with FocusFrame, the dotted frame round it.
void PaintBoxCaption(TkBitmap32& Cache, TControl* Control, const std::string& Caption, TkCommonData& Data,
                     const TkBoxLayout& L, TRect Box, bool Hot, bool FocusFrame);
// Frame Frame of a user bitmap strip composed onto Box (magenta shows the background).
void PaintBoxBitmap(TkBitmap32& Cache, TBitmap* Bmp, TRect Box, int Frame);
// The mouse and focus messages both boxes answer alike once skinned: hover repaints through a
// fade, and a focus loss switches redrawing off while the class library moves the focus, so the
// box repaints once, unhot, instead of flickering. Inherited hands a message to the class
// library's window procedure. True when the message is answered and must go no further.
bool BoxHoverFocusMessage(TMessage& M, TWinControl* Control, TkCommonData& Data, TkFadeTimer*& Fade,
                          TkcAnimatEvents Events, bool& Pressed, const std::function<void(TMessage&)>& Inherited);
// The suite sub-commands both boxes answer alike: a skin applied, removed or refreshed from their
// own manager stops any fade first, so that no frame of the old look is painted over the new one.
// A removed skin hands the box's value (CheckState) back to the standard window. True when the
// message is answered and must go no further.
struct TkBoxSuiteSteps {
  std::function<WPARAM()> CheckState;
  std::function<void()> AdjustSize;
  std::function<bool()> PrepareCache;
};
bool BoxSuiteCommand(TMessage& M, TWinControl* Control, TkCommonData& Data, TkFadeTimer*& Fade,
                     const TkBoxSuiteSteps& Steps);
// The mask index of a GLOBALINFO glyph (BOXCHECKED, RADIOUNCHECKED ...) or -1.
int BoxMaskIndex(const TkCommonData& Data, const char* Name);
// The frame size of a mask.
TSize BoxMaskSize(const TkSkinManager& M, int Mask);

// What the check box and the radio button share, held once here: the input once skinned (a left
// press or Space arms the box with its pressed look, the release completes the click, ReadOnly
// locks both out; without a skin the standard window is kept from pressing or clicking a read-only
// box), the layout properties and sizing, and the cached face. A box says what a completed press
// does (PressCompleted), whether a locked release is still reported (ReportsLockedRelease), where
// its glyph stands (GlyphBox) and paints its caption and glyph (PaintContent). TBase is the class
// library's check box or radio button.
template <class TBase>
class TkBoxButton : public TkSkinned<TBase> {
public:
  // The press and release are followed without a skin too.
  TkBoxButton(TComponent* AOwner, TkControlKind Kind) : TkSkinned<TBase>(AOwner, Kind, false) {
    for (TkHandler h : {TkHandler::MouseDown, TkHandler::MouseUp, TkHandler::KeyDown, TkHandler::KeyUp})
      this->AskAt(h, {TkStep::Skinned, TkStep::Plain});
  }
  ~TkBoxButton() override { StopFade(); }
  void Loaded() override;
  TkcAnimatEvents AnimatEvents = DefaultAnimatEvents;
  virtual bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V) { FReadOnly = V; }
  bool Pressed() const { return FPressed; }
  // Gives the box the size CanAutoSize answers (BoxAdjustSize).
  void AdjustSize();
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // The properties both boxes lay out and paint alike.
  int Margin() const { return FMargin; }
  void SetMargin(int V) { SetSizingField(FMargin, V); }
  int TextIndent() const { return FTextIndent; }
  void SetTextIndent(int V) { SetSizingField(FTextIndent, V); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V) { SetSizingField(FWordWrap, V); }
  TvaAlign VerticalAlign() const { return FVerticalAlign; }
  void SetVerticalAlign(TvaAlign V);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind V);
  bool ShowFocus() const { return FShowFocus; }
  TNotifyEvent OnValueChanged;
  // The face into the cache: the section, the caption and box (PaintContent), the disabled look;
  // false while the parent's background is not ready.
  bool PrepareCache();

protected:
  // What the release of a press does; Armed: the press was the box's own and the box is not locked.
  virtual void PressCompleted(bool Armed, bool ByKey) = 0;
  // Whether a read-only box still reports the mouse release (OnMouseUp).
  virtual bool ReportsLockedRelease() const { return false; }
  // Whether the box takes skinned input at design time.
  virtual bool TakesInputAtDesignTime() const { return true; }
  // The mouse and Space input: without a skin the press flag follows the standard window, whose
  // double-click a read-only box swallows; with one the box is pressed and released by itself.
  // True when the message is answered.
  bool MouseDownEvent(TkMouseInfo& E) override;
  bool MouseUpEvent(TkMouseInfo& E) override;
  bool KeyDownEvent(TkKeyInfo& E) override;
  bool KeyUpEvent(TkKeyInfo& E) override;
  bool TakesSkinnedInput() const;
  // Without a skin: the press and click a read-only box swallows, and a font or caption change
  // sizes the box. True when the message is swallowed.
  bool StandardInputSwallowed(TMessage& M) override;
  // The hover and focus messages (BoxHoverFocusMessage) with the class library's procedure behind.
  bool HoverFocusMessage(TMessage& M) override;
  // What both boxes answer before anything else: the suite sub-commands of BoxSuiteCommand and the
  // showing change (the section is known once the box shows on a parent: that is when its size can
  // follow). True when the message is answered.
  bool OpeningMessage(TMessage& M) override;
  // The box paints itself once the skin is active, and keeps its input rules without one.
  bool SkinnedPath() const override { return FSkinData->HasActiveSkin(true); }
  bool PlainTakesSharedPath() const override { return true; }
  // The check state the standard window gets back when the skin is removed.
  virtual WPARAM StandardCheckState() const = 0;
  // A state from the class library's setter. Where a message would take the skinned path the box
  // shows it itself (ShowSkinnedState), painting once when the setter's caller repaints, instead of
  // the window being told and the box painting back; otherwise the standard window is told.
  void ShowCheckState(WPARAM State) override;
  virtual void ShowSkinnedState(WPARAM State) = 0;
  // The skinned messages both boxes answer alike besides painting and input; true when answered.
  bool SkinnedBoxMessage(TMessage& M);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  void PaintFace(HDC Given);
  // Whether the face is painted into the DC a paint message hands over (else between BeginPaint
  // and EndPaint).
  virtual bool PaintsIntoGivenDc(HDC Given) const { return Given != nullptr; }
  // Where the box stands: its size decides the control's under AutoSize.
  virtual TRect GlyphBox() = 0;
  virtual void PaintContent(TkBitmap32& Cache) = 0;
  // The box and caption layout of the control's size and properties.
  TkBoxLayout BoxLayout() const;
  // Alignment, left and right exchanged for right-to-left alignment: taRightJustify puts the box
  // at the left.
  TAlignment GetControlsAlignment() const {
    const TAlignment a = this->Alignment();
    if (!this->UseRightToLeftAlignment() || a == TAlignment::taCenter) return a;
    return a == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  }
  // The cache onto DC, unless a fade paints its own frames.
  void PaintToDC(HDC DC);
  // Stores a property the box's size follows, then sizes and repaints the box.
  template <class T>
  void SetSizingField(T& Field, T V) {
    if (Field == V) return;
    Field = V;
    AdjustSize();
    this->Invalidate();
  }
  void TakeFocus() { BoxTakeFocus(this, this->FClicksDisabled); }
  bool HotLook() const { return FSkinData->IsHotOrFocused() && !ReadOnly(); }
  int GlyphFrame() const { return FPressed ? 2 : HotLook() ? 1 : 0; }
  void StopFade() { StopFadeTimer(FFadeTimer, FSkinData.get()); }

  using TkSkinned<TBase>::FSkinData;
  TkFadeTimer* FFadeTimer = nullptr;
  bool FPressed = false;
  bool FReadOnly = false;
  int FMargin = 2;
  int FTextIndent = 0;
  bool FWordWrap = false;
  TvaAlign FVerticalAlign = TvaAlign::vaMiddle;
  bool FAutoSize = true;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  bool FShowFocus = true;

private:
  // The arming press: Space, or the mouse (a double click too).
  void ArmByKey(const TkKeyInfo& E);
  void ArmByMouse(const TkMouseInfo& E);
  // The release that ends a press; Report tells the user's handler once the state has changed.
  void Release(bool ByKey, const std::function<void()>& Report);
};
extern template class TkBoxButton<TCustomCheckBox>;
extern template class TkBoxButton<TRadioButton>;

class TkCheckBox : public TkBoxButton<TCustomCheckBox> {
public:
  explicit TkCheckBox(TComponent* AOwner);
  ~TkCheckBox() override;

  TBitmap* GlyphChecked() const { return FGlyphChecked.get(); }
  void SetGlyphChecked(TBitmap* V);
  TBitmap* GlyphUnChecked() const { return FGlyphUnChecked.get(); }
  void SetGlyphUnChecked(TBitmap* V);
  int ImgChecked() const { return FImgChecked; }
  void SetImgChecked(int V);
  int ImgUnchecked() const { return FImgUnchecked; }
  void SetImgUnchecked(int V);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  void SetShowFocus(bool V);
  // Fires OnClick through the class library, then OnValueChanged when the value changed.
  void SetChecked(bool V);
  bool Checked() const { return TCustomCheckBox::Checked(); }

  TRect BoxRect();
  TSize GlyphSize();
  TAlignment ControlsAlignment() const { return Alignment(); }
  TkFadeTimer* FadeTimer() const { return FFadeTimer; }

protected:
  // The mask name of a state (BOXUNCHECKED, BOXCHECKED, BOXGRAYED; the radio button's own).
  virtual const char* MaskName(TCheckBoxState S) const;
  virtual TCheckBoxState ShownState() const { return State(); }
  virtual void UserToggle() { Toggle(); }
  void PressCompleted(bool Armed, bool ByKey) override;
  WPARAM StandardCheckState() const override { return WPARAM(State()); }
  // The state is the box's own: the repaint comes with the click that follows (CM_CHANGED), or at
  // once when no click follows.
  void ShowSkinnedState(WPARAM State) override;
  int MaskIndex(TCheckBoxState S) const;
  void PaintGlyph(TkBitmap32& Cache);
  void PaintCaption(TkBitmap32& Cache);
  void PaintContent(TkBitmap32& Cache) override;
  bool PaintsIntoGivenDc(HDC Given) const override;
  TRect GlyphBox() override { return BoxRect(); }
  bool SkinnedMessage(TMessage& M) override;
  void ChangeEvent() override;
  // The standard window's check state (0, 1, else grayed) taken over without reaching the window.
  void SetCheckMessage(TMessage& M);
  bool ImageListSource() const;
  TBitmap* CurrentBitmap() const;
  std::unique_ptr<TBitmap> FGlyphUnChecked, FGlyphChecked;
  TCustomImageList* FImages = nullptr;
  int FImgChecked = 0, FImgUnchecked = 0;
};

void RegisterCheckBoxControls();

}  // namespace skin

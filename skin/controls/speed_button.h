#pragma once
// The window-less skinned speed button (section "SPEEDBUTTON"): a glyph strip or image-list glyph
// beside its caption, group and Down behaviour, looks 0 normal, 1 hot, 2 pressed or down painted
// into its cache bitmap and copied to its canvas; the classic flat or raised look without a skin.
// TkTimerSpeedButton repeats its click while held (400 ms, then every 100 ms).
#include <memory>
#include <string>

#include "classlib/extctrls.h"
#include "classlib/graphics.h"
#include "classlib/imglist.h"
#include "classlib/menus.h"
#include "classlib/timers.h"
#include "classlib/toolbar.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/fade.h"
#include "skin/controls/glyph_paint.h"
#include "skin/controls/skinned.h"

namespace skin {

// What the speed button's layout works with.
struct TkSpeedLayout {
  int Width = 0, Height = 0;
  int DropDownWidth = 0;           // 16 for a drop-down style, else 0
  int Margin = -1;                 // -1 automatic
  int Spacing = 4;
  TSize Glyph{0, 0};               // one glyph frame
  TSize Caption{0, 0};             // measured caption
  bool ShowCaption = true;
  bool HasCaption = false;
  TButtonLayout Layout = TButtonLayout::blGlyphLeft;
  TAlignment Alignment = TAlignment::taCenter;
  int TextOffset = 0;
  bool Pressed = false;
  bool Reflected = false;
};
TRect SpeedGlyphRect(const TkSpeedLayout& L);
TRect SpeedCaptionBox(const TkSpeedLayout& L);

class TkSpeedButton;

// The speed button whose drop-down menu is showing (nil when none), with the application's
// ShowHint it saved before the menu opened; the popup-menu painter restores the value, sends the
// button the suite sub-command 675 and clears the reference.
extern TkSpeedButton* OpenDropDownButton;
extern bool OpenDropDownSavedHint;
extern bool OpenDropDownHintSaved;

class TkSpeedButton : public TkSkinned<TGraphicControl, TkCtrlSkinData>, public TkGlyphOwner {
public:
  explicit TkSpeedButton(TComponent* AOwner);
  ~TkSpeedButton() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int V);
  bool Down() const { return FDown; }
  void SetDown(bool V);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int V) { FGroupIndex = V; }
  bool AllowAllUp = false;
  bool Flat() const { return FFlat; }
  void SetFlat(bool V);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout V);
  int Margin() const { return FMargin; }
  void SetMargin(int V);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int V);
  bool Transparent = true;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TAlignment TextAlignment = TAlignment::taCenter;
  int TextOffset = 0;
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool V);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  bool Grayed() const { return FGrayed; }
  void SetGrayed(bool V);
  int Blend() const { return FBlend; }
  void SetBlend(int V);
  uint8_t DisabledGlyphKind = 1;  // dgBlended
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind V);
  bool Reflected() const { return FReflected; }
  void SetReflected(bool V);
  TkcAnimatEvents AnimatEvents = DefaultAnimatEvents;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  std::function<void(TObject* Sender, TkBitmap32& Bmp)> OnPaint;
  TToolButtonStyle ButtonStyle() const { return FButtonStyle; }
  // A drop-down button is 16 pixels wider for its arrow part.
  void SetButtonStyle(TToolButtonStyle V);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* V);
  bool DroppedDown() const { return FDroppedDown; }

  // 0 normal, 1 hot, 2 pressed or down.
  virtual int ButtonState();
  virtual bool PrepareCache();
  virtual TRect GlyphRect();
  virtual TRect CaptionBox();
  TkButtonGlyphParams GlyphParams() override;
  // Paints the current look straight onto the canvas (skinned state changes).
  void Redraw();
  bool Pressing() const { return FPressing; }

protected:
  void Paint() override;
  // The suite's commands come first; the button paints itself skin or not: the hover at run time,
  // the shared handler, the class library, then a fresh face for a changed look.
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedPath() const override { return true; }
  bool PaintReady() override { return true; }
  bool HoverFocusMessage(TMessage& Message) override;
  void AfterStandard(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  virtual void DrawGlyph();
  virtual void DrawCaption();
  virtual void PaintStandard();
  TkSpeedLayout LayoutMeasures();
  TSize GlyphFrameSize() const;
  TSize CaptionSize();
  bool ImageGlyphUsed() const;
  void ChangeLook(TkcAnimatEvent Event, bool Fast);
  void StopAnimation();
  void UpdateExclusive();

  std::unique_ptr<TBitmap> FGlyph;
  std::unique_ptr<TkAnimTimer> FAnimTimer;
  int FNumGlyphs = 1;
  bool FDown = false;
  int FGroupIndex = 0;
  bool FFlat = false;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int FMargin = -1, FSpacing = 4;
  TAlignment FAlignment = TAlignment::taCenter;
  bool FShowCaption = true;
  TCustomImageList* FImages = nullptr;
  int FImageIndex = -1;
  bool FGrayed = false;
  int FBlend = 0;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  bool FReflected = false;
  bool FPressing = false;  // the left button went down here and is still held
  bool FLastDown = false;
  TToolButtonStyle FButtonStyle = TToolButtonStyle::tbsButton;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FDroppedDown = false;
  int DropDownWidth() const { return FButtonStyle == TToolButtonStyle::tbsDropDown ? 16 : 0; }
  bool OpenDropDown(int X);
  void PaintDropDownPart(TkBitmap32& Cache, const TkcCacheInfo& Bg);
};

class TkSpinButton;

class TkTimerSpeedButton : public TkSpeedButton {
public:
  explicit TkTimerSpeedButton(TComponent* AOwner);
  ~TkTimerSpeedButton() override;
  bool AutoRepeat = false;
  bool ShowFocusRect = false;
  bool PointsUp = false;
  TTimer* AutoRepeatTimer() const { return FRepeatTimer.get(); }
  TkSpinButton* SpinButton = nullptr;
  bool PrepareCache() override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;
  void PaintStandard() override;
  void TimerTick();
  // The arrow in the colour the skin gives the button (or its font's without one).
  void DrawArrow(TkBitmap32* Bmp, HDC Dc);

private:
  std::unique_ptr<TTimer> FRepeatTimer;
};

void RegisterSpeedButtons();

}  // namespace skin

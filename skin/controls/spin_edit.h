#pragma once
// The numeric input fields: TkSpinEdit (whole numbers) and TkDecimalSpinEdit (extended values with
// a fixed number of decimals), skinned edits with a pair of arrow buttons (TkSpinButton) inside
// their right edge. The settings windows read and write their Value, so the value, limit, typing
// and stepping rules are the heart of this unit.
#include <memory>

#include "classlib/sysutils.h"
#include "skin/controls/edit.h"
#include "skin/controls/skinned.h"
#include "skin/controls/speed_button.h"

namespace skin {

class TkBaseSpinEdit;

// The pair owns no skin data: it takes the skinned path while its spin edit has a skin.
class TkSpinButton : public TkSkinned<TWinControl> {
public:
  explicit TkSpinButton(TComponent* AOwner);
  ~TkSpinButton() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Loaded() override;

  TkTimerSpeedButton* IncrementButton() const { return FUp; }
  TkTimerSpeedButton* DecrementButton() const { return FDown; }
  TkTimerSpeedButton* ActiveArrowButton() const { return FActive; }
  void SetActiveArrowButton(TkTimerSpeedButton* B);
  TWinControl* FocusControl = nullptr;
  TNotifyEvent OnUpClick, OnDownClick;
  // The spin edit the pair lives in (nil when used alone).
  TkBaseSpinEdit* Edit() const { return FEdit; }
  void SetEdit(TkBaseSpinEdit* E) { FEdit = E; }
  void ClearGlyphs();
  // Both arrows' faces into Bmp at (X, Y): upper, then lower below it.
  void PaintArrowsTo(TkBitmap32& Bmp, int X, int Y);

protected:
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedPath() const override;
  bool PaintReady() override { return true; }
  bool PlainTakesSharedPath() const override { return true; }
  void EnabledChangeEvent() override;
  bool PaintFaceEvent(TkPaintInfo& Info) override;
  bool EraseBackgroundEvent(TkPaintInfo& Info) override;
  void AdjustButtons(int W, int H);

private:
  TkTimerSpeedButton* CreateArrowButton(bool Up);
  void ArrowMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ArrowClick(TObject* Sender);
  TkTimerSpeedButton* FUp = nullptr;
  TkTimerSpeedButton* FDown = nullptr;
  TkTimerSpeedButton* FActive = nullptr;
  TkBaseSpinEdit* FEdit = nullptr;
};

// Where a spin edit's parts lie, from one place for the sizing of the arrow pair, the edit's
// formatting rectangle, the painted text and the clipping of children.
struct TkSpinLayout {
  TRect Arrows;    // the arrow pair in the field's client
  TRect EditRect;  // the edit window's formatting rectangle
  TRect Text;      // the text of the skinned face, in window coordinates
  int Frame = 0;   // the face's frame: the arrow pair's client position plus this is its place in the face
  int ChildShift = 0;  // a child's client position plus this is its place on the clipped device context
};

class TkBaseSpinEdit : public TkEdit {
public:
  explicit TkBaseSpinEdit(TComponent* AOwner);
  ~TkBaseSpinEdit() override;
  void Loaded() override;

  TkSpinButton* Button() const { return FButton; }
  bool EditorEnabled = true;
  TNotifyEvent OnUpClick, OnDownClick;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool ShowSpinButtons() const { return FShowSpinButtons; }
  void SetShowSpinButtons(bool V);
  bool AllowNegative = true;
  TWinControl* PrevTabControl = nullptr;
  TWinControl* NextTabControl = nullptr;

  // Whether a typed character may go in; Key becomes 0 when it is swallowed.
  virtual bool AcceptsChar(char32_t& Key) = 0;
  // The arrows and the arrow keys: a read-only field beeps, an assigned OnUpClick / OnDownClick
  // runs instead of the step, otherwise the value steps by one increment.
  virtual void StepUp(TObject* Sender);
  virtual void StepDown(TObject* Sender);
  void UpdateEditRect();
  int ButtonWidth() const;
  TkSpinLayout SpinLayout();

  bool PrepareCache() override;
  void PaintText() override;
  void ExcludeChildControls(HDC DC) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  bool OpeningMessage(TMessage& Message) override;
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  void ParentUpdateDoneEvent() override;
  void ResizeEvent() override;
  void FontChangeEvent() override;
  void FocusInEvent(HWND Previous) override;
  void EnabledChangeEvent() override;
  void MouseEnterEvent() override;
  void MouseLeaveEvent() override;
  void LastWord(TMessage& Message) override;
  void KeyPress(char32_t& Key) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  // The one step of the value that the arrows, the arrow keys and the wheel all go through:
  // Steps increments up (down when negative), through the value's write.
  virtual void StepBy(int Steps) = 0;
  // Whether the field may show Text as the user's entry: a paste that would make any other text
  // is refused whole, so the field never shows a number it does not hold.
  virtual bool AcceptsText(const std::string& Text) const = 0;
  // The text as it would be with the selection replaced by Insert.
  std::string TextWithSelectionReplaced(const std::string& Insert);

  TkSpinButton* FButton = nullptr;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FShowSpinButtons = true;

private:
  void ArrowStep(int Direction);
  bool PasteRefused();
  void ArrowsFollowSkin(const TkSkinNotice& N, bool Loaded);
  void PlaceArrows();
  void ArrowsLeaveHot();
  // What the wheel turned short of a whole notch (120), kept for its next turn the same way.
  int FWheelRemainder = 0;
};

// The value of a TkSpinEdit is its text: the keys and a paste only let in text that is a whole
// number the field can hold (or on the way to one: empty, a lone minus, both reading 0), and
// leaving the field shows the value within its limits in its plain form.
class TkSpinEdit : public TkBaseSpinEdit {
public:
  explicit TkSpinEdit(TComponent* AOwner);
  int32_t MinValue = 0, MaxValue = 0, Increment = 1;
  int32_t Value();
  void SetValue(int32_t V);
  int32_t CheckValue(int32_t X) const;
  bool AcceptsChar(char32_t& Key) override;

protected:
  void ExitEvent() override;
  void StepBy(int Steps) override;
  bool AcceptsText(const std::string& Text) const override;

private:
  // The text a written value shows: the sign rule, then the limits.
  std::string ValueText(int32_t X) const;
};

// What a TkDecimalSpinEdit shows is what it holds and what is sent for it. A value the program
// writes (read from the controller or a file) is limited and kept as written, so that it goes back
// unchanged; the text shows it rounded to DecimalPlaces with halves to the even neighbour, the
// rounding the settings windows use when they scale a value to the controller's units, and a
// negative that rounds to zero shows as 0. While the user types, the value is the number the text
// makes as typed (0 while it makes none: empty, a lone sign or separator); leaving the field applies
// the limits and the decimals to text and value together, the value becoming the number shown.
// A program write ends the typing: the text then shows the written value.
class TkDecimalSpinEdit : public TkBaseSpinEdit {
public:
  explicit TkDecimalSpinEdit(TComponent* AOwner);
  long double MinValue = 0, MaxValue = 0, Increment = 1;
  long double Value();
  void SetValue(long double X) { SetValue(X, true); }
  // Every write of the value: X limited and stored, the text showing it (the typing ends), then
  // OnChange when Notify (never while the layout is read).
  void SetValue(long double X, bool Notify);
  long double CheckValue(long double X) const;
  int DecimalPlaces() const { return FDecimalPlaces; }
  virtual void SetDecimalPlaces(int V);
  bool UseSystemDecSeparator = true;
  // Whether the text is the user's typing, not yet left.
  bool Typing() const { return FTyping; }
  // The text a value shows: fixed point with DecimalPlaces decimals and the system separator.
  std::string FormatValue(long double X) const;
  bool AcceptsChar(char32_t& Key) override;
  // The stored value (what the layout stores).
  long double StoredValue() const { return FValue; }

protected:
  void ChangeEvent() override;
  void ExitEvent() override;
  void StepBy(int Steps) override;
  bool AcceptsText(const std::string& Text) const override;

private:
  // The text shows the stored value again; the typing ends.
  void ShowValue();
  // The sign rule and the limits: what a written value may become.
  long double LimitForStore(long double X) const;
  // The number the text of X stands for: X rounded as the field shows it.
  long double ShownNumber(long double X) const;
  bool ParseText(const std::string& Text, long double& Out) const;
  long double FValue = 0;
  int FDecimalPlaces = 2;
  // The control writes its own text: the edit's change is no typing.
  bool FWritingText = false;
  bool FTyping = false;
};

void RegisterSpinEditControls();

}  // namespace skin

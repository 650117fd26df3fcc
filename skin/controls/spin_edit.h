#pragma once
// The numeric input fields: TkSpinEdit (whole numbers) and TkDecimalSpinEdit (extended values with
// a fixed number of decimals), skinned edits with a pair of arrow buttons (TkSpinButton) inside
// their right edge. The settings windows read and write their Value, so the value, limit, typing
// and stepping rules are the heart of this unit.
#include <memory>

#include "classlib/sysutils.h"
#include "skin/controls/edit.h"
#include "skin/controls/speed_button.h"

namespace skin {

class TkBaseSpinEdit;

class TkSpinButton : public TWinControl {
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
  void WndProc(TMessage& Message) override;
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
  virtual void StepUp(TObject* Sender) = 0;
  virtual void StepDown(TObject* Sender) = 0;
  void UpdateEditRect();
  int ButtonWidth() const;

  bool PrepareCache() override;
  void PaintText() override;
  void ExcludeChildControls(HDC DC) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void KeyPress(char32_t& Key) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  // The wheel's step: WheelDelta div 120 increments.
  virtual void WheelStep(int Steps) = 0;
  // Whether the field may show Text as the user's entry: a paste that would make any other text
  // is refused whole, so the field never shows a number it does not hold.
  virtual bool AcceptsText(const std::string& Text) const = 0;
  // The text as it would be with the selection replaced by Insert.
  std::string TextWithSelectionReplaced(const std::string& Insert);
  int FrameInset() const;

  TkSpinButton* FButton = nullptr;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FShowSpinButtons = true;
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
  void StepUp(TObject* Sender) override;
  void StepDown(TObject* Sender) override;

protected:
  void WndProc(TMessage& Message) override;
  void WheelStep(int Steps) override;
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
  void SetValue(long double X);
  long double CheckValue(long double X) const;
  int DecimalPlaces() const { return FDecimalPlaces; }
  virtual void SetDecimalPlaces(int V);
  bool UseSystemDecSeparator = true;
  // WritingText: the control writes its own text (the edit's change is not typing).
  // ParsingText: the text is the user's typing, not yet left.
  bool WritingText = false, ParsingText = false;
  // The text a value shows: fixed point with DecimalPlaces decimals and the system separator.
  std::string FormatValue(long double X) const;
  // The text shows the stored value again; the typing ends.
  void RewriteText();
  bool AcceptsChar(char32_t& Key) override;
  void StepUp(TObject* Sender) override;
  void StepDown(TObject* Sender) override;
  // The stored value (what the layout stores).
  long double StoredValue() const { return FValue; }

protected:
  void WndProc(TMessage& Message) override;
  void WheelStep(int Steps) override;
  bool AcceptsText(const std::string& Text) const override;

private:
  // The sign rule and the limits: what a written value may become.
  long double LimitForStore(long double X) const;
  // The number the text of X stands for: X rounded as the field shows it.
  long double ShownNumber(long double X) const;
  bool ParseText(const std::string& Text, long double& Out) const;
  long double FValue = 0;
  int FDecimalPlaces = 2;
};

void RegisterSpinEditControls();

}  // namespace skin

#pragma once
// TkCalcForm: the popup calculator a number edit opens under itself: four functions without
// precedence (each operator completes the pending one), one memory register, a one-line display.
// Every button and typed character goes through ProcessKey; "=" or Enter hands the result to the
// owner edit and closes the form. The form is borderless and looks skinned through its own
// panels and speed buttons; its window is cut to the transparent corners of the main panel's
// border mask, so the skin's rounded corners show what lies under the popup.
#include <functional>
#include <string>

#include "classlib/forms.h"
#include "classlib/menus.h"
#include "skin/controls/panel.h"
#include "skin/controls/speed_button.h"
#include "skin/core/skin_regions.h"

namespace skin {

class TkCustomNumEdit;

class TkCalcForm : public TForm {
public:
  explicit TkCalcForm(TComponent* AOwner);

  // 0 a result is shown, 1 a number is being entered, 2 error.
  uint8_t EntryState = 0;
  char PendingOperator = 0;
  long double AccumulatorValue = 0, MemoryValue = 0;
  // Significant digits; at least 2 count.
  uint8_t DisplayDigits = 0;
  bool ErrorBeep = false;
  TkCustomNumEdit* OwnerEdit = nullptr;
  std::function<void(char& Key)> OnCalcKey;
  TNotifyEvent OnResult, OnError, OnDisplayChange, OnTextChange, OnOk, OnCancel;

  const std::string& ReadoutText() const { return FReadoutText; }
  void SetReadoutText(const std::string& S);
  void ShowValue(long double X);
  long double CurrentValue() const;
  void ProcessKey(char Key);
  void PasteNumber();
  // The memory buttons.
  void MemoryClear();
  void MemoryStore();
  void MemoryPlus();
  void MemoryRecall();

  // The transparent corner runs of the main panel's border mask for the form's size (empty
  // without an active skin of the owner edit or without a mask).
  const TAOR& CornerRects() const { return FCornerRects; }

  TkPanel* MainPanel = nullptr;
  TkDragBar* DragBar = nullptr;
  TkPanel* CalculatorPanel = nullptr;
  TkPanel* DisplayPanel = nullptr;
  TkPanel* MemoryPanel = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  // The button showing Caption, or nil.
  TkSpeedButton* Button(const std::string& Caption) const;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;

private:
  void BuildCornerList();
  void MakeWindowRegion();
  int DigitLimit() const { return DisplayDigits > 2 ? DisplayDigits : 2; }
  void StartEntry();
  void ClearCalculator();
  void ShowError();
  void OperatorStep(char Key);
  void TransferToOwner();
  void UpdateMemoryIndicator();
  void Beep() const;
  void BuildControls();
  std::string FReadoutText = "0";
  std::vector<TkSpeedButton*> FButtons;
  TAOR FCornerRects;
};

}  // namespace skin

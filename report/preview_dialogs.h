#pragma once
// The two dialogs of the preview's commands: the find-text dialog of Find and the page settings
// dialog of PageSetup. Each is laid out from its layout under assets/reports and made and freed by
// the preview per use.
#include <functional>
#include <string>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"

class TrptReport;
class TrptReportPage;

// Text to find, from the top or from the current page, with or without letter case. The caller
// reads TextE's text and the two check boxes after mrOk. The last confirmed text is offered
// again by the next dialog.
class TrptSearchDialog : public TForm {
public:
  explicit TrptSearchDialog(TComponent* AOwner);

  TLabel* TextL = nullptr;
  TEdit* TextE = nullptr;
  TPanel* ReplacePanel = nullptr;
  TLabel* ReplaceL = nullptr;
  TEdit* ReplaceE = nullptr;
  TGroupBox* SearchL = nullptr;
  TCheckBox* TopCB = nullptr;
  TCheckBox* CaseCB = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

  // The text the last dialog was confirmed with (empty before the first).
  static std::string& LastText();

private:
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
};

// Paper, orientation and margins of one report page. The caller sets Page and Report, runs
// ShowModal and, after mrOk, finds the page changed and asks ApplyToAll. OK takes nothing over
// until every number field holds a number.
class TrptPageSettingsForm : public TForm {
public:
  explicit TrptPageSettingsForm(TComponent* AOwner);

  TGroupBox *SizeL = nullptr, *OrientationL = nullptr, *MarginsL = nullptr, *OtherL = nullptr;
  TComboBox* SizeCB = nullptr;
  TLabel *WidthL = nullptr, *HeightL = nullptr, *LeftL = nullptr, *TopL = nullptr, *RightL = nullptr,
         *BottomL = nullptr;
  TLabel *UnitL1 = nullptr, *UnitL2 = nullptr, *UnitL3 = nullptr, *UnitL4 = nullptr, *UnitL5 = nullptr,
         *UnitL6 = nullptr;
  TEdit *WidthE = nullptr, *HeightE = nullptr, *MarginLeftE = nullptr, *MarginTopE = nullptr,
        *MarginRightE = nullptr, *MarginBottomE = nullptr;
  TRadioButton *PortraitRB = nullptr, *LandscapeRB = nullptr, *ApplyToCurRB = nullptr, *ApplyToAllRB = nullptr;
  TImage *PortraitImg = nullptr, *LandscapeImg = nullptr;
  TButton *OKB = nullptr, *CancelB = nullptr;

  TrptReportPage* Page = nullptr;
  TrptReport* Report = nullptr;
  // 0 cm, 1 inch; 2 and 3 show as cm; anything else shows no numbers.
  uint8_t DisplayUnit = 0;
  bool Updating = false;
  // Why OK was refused (a message box unless replaced); the dialog stays open.
  std::function<void(const std::string& Text)> ShowError;

  bool ApplyToAll() const { return ApplyToAllRB->Checked(); }

  // The handlers, run by the user's clicks and typing.
  void PortraitRBClick(TObject* Sender);
  void SizeCBClick(TObject* Sender);
  void WidthEChange(TObject* Sender);
  void OKBClick(TObject* Sender);

  // Millimetres as the edits show them, and back; 0 for units that show no numbers.
  std::string ToUnits(long double Millimetres) const;
  long double FromUnits(const std::string& Text) const;

private:
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void UpdateSize();
};

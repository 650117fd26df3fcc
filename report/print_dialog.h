#pragma once
// The modal print form: printer, page range, copies and collation, print mode with the paper to
// print on, which pages, order, duplex and an optional output file. It reads the report's
// print options when shown and writes them back when confirmed; choosing a printer switches
// the process-wide current printer at once, and anything but OK switches it back.
#include <functional>
#include <string>

#include "classlib/comctrls.h"
#include "classlib/dialogs.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/imglist.h"
#include "classlib/stdctrls.h"

class TrptReport;

class TrptPrintDialog : public TForm {
public:
  explicit TrptPrintDialog(TComponent* AOwner);

  TGroupBox *Label12 = nullptr, *Label1 = nullptr, *Label2 = nullptr, *ScaleGB = nullptr, *OtherGB = nullptr;
  TLabel *NameL = nullptr, *WhereL = nullptr, *WhereL1 = nullptr, *DescrL = nullptr, *CopiesL = nullptr,
         *PagSizeL = nullptr, *PrintL = nullptr, *OrderL = nullptr, *DuplexL = nullptr;
  TComboBox *PrintersCB = nullptr, *PrintModeCB = nullptr, *PagPageSizeCB = nullptr, *PrintPagesCB = nullptr,
            *OrderCB = nullptr, *DuplexCB = nullptr;
  TButton *PropButton = nullptr, *OkB = nullptr, *CancelB = nullptr;
  TCheckBox *FileCB = nullptr, *CollateCB = nullptr;
  TRadioButton *AllRB = nullptr, *CurPageRB = nullptr, *PageNumbersRB = nullptr;
  TEdit *PageNumbersE = nullptr, *CopiesE = nullptr;
  TUpDown* UpDown1 = nullptr;
  TPaintBox* CopiesPB = nullptr;
  TImage *CollateImg = nullptr, *NonCollateImg = nullptr;
  TImageList* PrintModeIL = nullptr;
  TSaveDialog* FileDlg = nullptr;

  int PrevPrinterIndex = 0;
  TrptReport* AReport = nullptr;  // set by the caller before showing
  int DuplexChoice = 0;           // a TrptDuplexMode ordinal, in and out
  // Shows why OK was refused (a message box unless replaced); the dialog stays open.
  std::function<void(const std::string& Text)> ShowError;
  // Runs the file dialog for "Print to file" (FileDlg unless replaced); false when cancelled.
  std::function<bool(std::string& FileName)> AskFileName;

  // The handlers, also run by the form's code at creation and showing.
  void PrintersCBClick(TObject* Sender);
  void PrintModeCBClick(TObject* Sender);
  void PropButtonClick(TObject* Sender);
  void CollateCBClick(TObject* Sender);
  // Checks the copies and the page numbers; OK only with both sound.
  void OkBClick(TObject* Sender);

private:
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PageNumbersEEnter(TObject* Sender);
  void PageNumbersRBClick(TObject* Sender);
  void UpDown1Click(TObject* Sender, TUDBtnType Button);
  void CopiesPBPaint(TObject* Sender);
  void PrintersCBDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void PrintModeCBDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  // The line of paper Id in PagPageSizeCB (which starts with "Default" and lacks "Custom").
  int PaperLine(int PaperId) const;
  void WriteOptions();
};

// Creates the print dialog for Report, shows it modally and frees it; true when the user
// confirmed (the report's print options and the current printer then hold the choices).
bool ExecutePrintDialog(TrptReport* Report);

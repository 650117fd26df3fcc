#pragma once
// Message dialogs and input boxes: ShowMessage, MessageDlg, InputBox and InputQuery.
#include <memory>
#include <string>

#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "classlib/sets.h"
#include "classlib/strings.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
constexpr TMsgDlgType mtWarning = TMsgDlgType::mtWarning, mtError = TMsgDlgType::mtError,
                      mtInformation = TMsgDlgType::mtInformation, mtConfirmation = TMsgDlgType::mtConfirmation,
                      mtCustom = TMsgDlgType::mtCustom;
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
constexpr TMsgDlgBtn mbYes = TMsgDlgBtn::mbYes, mbNo = TMsgDlgBtn::mbNo, mbOK = TMsgDlgBtn::mbOK,
                     mbCancel = TMsgDlgBtn::mbCancel, mbAbort = TMsgDlgBtn::mbAbort, mbRetry = TMsgDlgBtn::mbRetry,
                     mbIgnore = TMsgDlgBtn::mbIgnore, mbAll = TMsgDlgBtn::mbAll, mbNoToAll = TMsgDlgBtn::mbNoToAll,
                     mbYesToAll = TMsgDlgBtn::mbYesToAll, mbHelp = TMsgDlgBtn::mbHelp;
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

class TStrings;
class TStringList;

// The common dialogs' base: Execute shows the dialog modally and returns true when the user
// accepted it.
class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* AOwner);
  virtual bool Execute() = 0;
  int HelpContext = 0;
  TNotifyEvent OnShow, OnClose;
};

enum class TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  bool Execute() override;
  std::string FileName;
  // "Description|*.ext;*.ex2|Description 2|*.*"
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;  // without the dot
  std::string Title;
  TOpenOptions Options{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  TStrings* Files() const;

 protected:
  virtual bool DoExecute(bool Save);
  std::unique_ptr<TStringList> FFiles;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  bool Execute() override { return DoExecute(true); }
};

class TSavePictureDialog : public TSaveDialog {
 public:
  explicit TSavePictureDialog(TComponent* AOwner);
};

enum class TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TSet<TColorDialogOption>;

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  bool Execute() override;
  TColor Color = clBlack;
  // Lines "ColorA=RRGGBB" .. "ColorP=RRGGBB" (hex, blue first as the class library writes it).
  TStrings* CustomColors() const;
  TColorDialogOptions Options;

 private:
  std::unique_ptr<TStringList> FCustomColors;
};

// The print dialog. Execute shows the printers, the page range and the copies; on OK it makes
// the chosen printer current and sets its copies on Printer(), and fills the fields below.
enum class TPrintRange { prAllPages, prSelection, prPageNums };
constexpr TPrintRange prAllPages = TPrintRange::prAllPages, prSelection = TPrintRange::prSelection,
                      prPageNums = TPrintRange::prPageNums;
// poPageNums offers the page range, poSelection the selection, poPrintToFile the "print to
// file" box (poDisablePrintToFile shows it disabled).
enum class TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = TSet<TPrintDialogOption>;

class TPrintDialog : public TCommonDialog {
 public:
  explicit TPrintDialog(TComponent* AOwner);
  // False when cancelled, or when the page settings cannot be shown (MinPage above MaxPage, or
  // prPageNums with FromPage/ToPage outside MinPage..MaxPage).
  bool Execute() override;
  bool Collate = false;
  int Copies = 0;  // 0: start from the printer's copies
  int FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  TPrintDialogOptions Options;
  TPrintRange PrintRange = TPrintRange::prAllPages;
  bool PrintToFile = false;
};

// The font dialog: a face (the faces the program maps onto installed fonts, and the
// font's own), a size and the four styles. On OK Font takes the choice.
enum class TFontDialogOption {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
  fdScalableOnly, fdApplyButton
};
using TFontDialogOptions = TSet<TFontDialogOption>;
enum class TFontDialogDevice { fdScreen, fdPrinter, fdBoth };

class TFontDialog : public TCommonDialog {
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  bool Execute() override;
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value);
  TFontDialogDevice Device = TFontDialogDevice::fdScreen;
  // With fdLimitSize a size outside MinFontSize..MaxFontSize is brought to the nearer bound.
  int MinFontSize = 0, MaxFontSize = 0;
  TFontDialogOptions Options{TFontDialogOption::fdEffects};

 private:
  std::unique_ptr<TFont> FFont;
};

// The printer set-up dialog: the printers and the copies, without pages or print-to-file; on
// OK the chosen printer becomes current on Printer().
class TPrinterSetupDialog : public TCommonDialog {
 public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  bool Execute() override;
};

void RegisterDialogs();

// A modal box with the text and an OK button, titled with the application's title.
void ShowMessage(const std::string& Msg);
// A modal box with the type's icon and title and the buttons in their fixed order; returns the
// modal result of the button pressed. Escape answers Cancel, or No when there is no Cancel.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
// The same with DefaultButton (one of Buttons) as the button that Enter presses: a question
// whose Yes destroys something defaults to No.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
               TMsgDlgBtn DefaultButton);
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
// The button captions and dialog titles in use (Russian).
std::string MsgDlgButtonCaption(TMsgDlgBtn Button);
std::string MsgDlgTitle(TMsgDlgType DlgType);

// A modal box asking for one line of text; false (and Value unchanged) when cancelled.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
// The text typed, or Default when cancelled.
std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default);

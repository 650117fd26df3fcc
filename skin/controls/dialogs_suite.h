#pragma once
// The suite's message box and the dialog components placed on forms: the open and save file
// dialogs (the class library's, skinned like every system dialog when they open) and the colour
// dialog, which shows the suite's own colour form while a skin manager exists.
#include <functional>
#include <memory>
#include <string>

#include "classlib/dialogs.h"
#include "skin/core/suite_helpers.h"  // MessageBoxPosX, MessageBoxPosY

namespace skin {

// The caption a message box of the type gets when none is given (empty for mtCustom).
std::string SuiteDefaultCaption(TMsgDlgType DlgType);
// The message box style for a type and a set of buttons: the icon, the button set (the first of
// OK, abort/ignore, yes/no, retry that is asked for) and the help button.
unsigned SuiteMessageBoxStyle(TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// The message box with the type's default caption, at no particular place. The result is the
// button's identifier (IDOK, IDCANCEL, IDYES ...), 0 when the box could not be shown.
int ShowSuiteMessageBox(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The full form: an empty Caption takes the type's default; X or Y other than -1 asks for that
// screen position.
int ShowSuiteMessageBoxEx(const std::string& Caption, const std::string& Text, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);

// Where a help request with a non-zero context goes (the message box's and the colour form's help
// buttons). Empty while the program has no help to show: the request then does nothing.
extern std::function<void(int HelpContext)> SuiteHelpHandler;
void RequestSuiteHelp(int HelpContext);

enum class TkZipShowing { zsAsFolder, zsAsFile };

class TkOpenDialog : public TOpenDialog {
public:
  explicit TkOpenDialog(TComponent* AOwner);
  // Kept for layouts; nothing reads it.
  TkZipShowing ZipShowing = TkZipShowing::zsAsFolder;
};

class TkSaveDialog : public TSaveDialog {
public:
  explicit TkSaveDialog(TComponent* AOwner) : TSaveDialog(AOwner) {}
};

class TkColorDialogForm;

class TkColorDialog : public TColorDialog {
public:
  explicit TkColorDialog(TComponent* AOwner);
  ~TkColorDialog() override;
  // The suite's colour form while a skin manager exists (unless StandardDlg), else the system
  // dialog. True when the user confirmed a colour; CustomColors takes the form's custom colours
  // however it was closed.
  bool Execute() override;

  // The main palette's colours ("RRGGBB" lines); empty keeps the form's own 48.
  TStrings* MainColors() const { return FMainColors.get(); }
  void SetMainColors(TStrings* Value);
  bool StandardDlg = false;

  // Called by the form when it shows and when it closes.
  virtual void DoShow();
  virtual void DoClose();

private:
  std::unique_ptr<TStringList> FMainColors;
};

// The colour form Execute has open (nil outside Execute), so tests and the help button reach it.
TkColorDialogForm* CurrentColorDialogForm();

// Makes the dialog components known to layouts and hands the skin engine the suite's error box.
void RegisterDialogControls();

}  // namespace skin

#pragma once
// The first-stage settings window (TForm18): the flight settings of the first stage of a
// two-stage rocket, kept in settings files only (it does not talk to a controller). It starts
// on a start panel; the four blocks appear once a file is created or opened.
#include <string>

#include "classlib/escape_form.h"
#include "classlib/menus.h"
#include "controller/windows/settings_window_kit.h"
#include "skin/controls/button.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/scroll_box.h"

class TForm18 : public TEscapeForm, public ctlwin::TUnsavedSettings {
public:
  explicit TForm18(TComponent* AOwner);
  ~TForm18() override;
  // Leaving the program: shown with edits not saved, the window asks its close question.
  bool HoldsUnsavedSettings() const override;
  bool MayDropUnsavedSettings() override;

  std::string FileName;  // the current settings file, empty when none
  ctlwin::TSettingsControls Fields;
  ctlwin::TWindowPrompts Prompts;
  // A first-stage file is a Tarvo settings file with the first stage's keys.
  ctlwin::TSettingsFileCommands Files{Fields, Prompts, FileName, controller::RecordTypeTarvo,
                                      controller::FirstStageCfgKeys()};

  skin::TkScrollBox* ScrollBox1 = nullptr;
  skin::TkPanel *Panel3 = nullptr, *pnlBlock1 = nullptr, *pnlBlock2 = nullptr, *pnlBlock3 = nullptr,
                *pnlBlock4 = nullptr;
  skin::TkButton *btnCreate = nullptr, *btnOpen = nullptr, *Button6 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  TMenuItem *NCreate = nullptr, *NOpen = nullptr, *NSave = nullptr, *NSaveAs = nullptr, *NCloseFile = nullptr,
            *NExit = nullptr;

  void ShowBlocks();
  void HideBlocks();
  bool BlocksVisible() const;
  void btnCreateClick(TObject* Sender);
  bool Open();
  bool Save();
  void SaveAs();
  // The imitation timers against each other ("Mode 1" .. "Mode 4" and their errors).
  void CheckStage1Timers();

private:
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormResize(TObject* Sender);
  void BindRules();
  void ApplyEnablingRules();
  void Mark(const char* Control, bool Wrong);
};

#pragma once
// The Selka settings window (TForm14): the Selka's flight settings over USB, with the order
// rules between its timers and its two parachutes. It also carries the program's balloon
// component and timer, which it hands to the balloon service when it is made. Reads and
// writes run in a one-shot worker (TcfgLumoThread) started by the buttons; everything the
// worker does to the window runs on the UI thread (ApplySelkaTransfer).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "classlib/escape_form.h"
#include "classlib/menus.h"
#include "classlib/threads.h"
#include "classlib/timers.h"
#include "controller/settings_coding.h"
#include "controller/windows/link_window.h"
#include "controller/windows/settings_window_kit.h"
#include "skin/controls/button.h"
#include "skin/controls/glass_hints.h"
#include "skin/controls/group_box.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/scroll_box.h"

class TForm14;

// Transfer modes: 0 the status balloon, 1 and 2 copy reply block 1 or 2 into the controls,
// 3 and 4 take request block 1 or 2 from them; 100 nothing.
class TcfgLumoThread : public ctlwin::TSettingsWorker {
public:
  explicit TcfgLumoThread(TForm14* Form);
  void ApplySelkaTransfer() { ApplyTransfer(); }

protected:
  void Execute() override;
};

class TForm14 : public TEscapeForm, public controller::TLinkWindow, public ctlwin::TUnsavedSettings {
public:
  // the link's connect and disconnect notices reach the window through these
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;
  TForm14(TComponent* AOwner, controller::TLink& ALink);
  ~TForm14() override;
  // Leaving the program: shown with edits not saved, the window asks its close question.
  bool HoldsUnsavedSettings() const override;
  bool MayDropUnsavedSettings() override;

  // A worker of this window runs: its buttons start no second one.
  std::atomic<bool> Busy{false};
  std::atomic<int32_t> Operation{0};  // the worker's: 1 read, 2 write
  static std::atomic<bool> SelkaPresent;
  std::string FileName;

  ctlwin::TSettingsControls Fields;
  ctlwin::TWindowPrompts Prompts;
  ctlwin::TSettingsFileCommands Files{Fields, Prompts, FileName, controller::RecordTypeSelka,
                                      controller::SelkaCfgKeys()};

  skin::TkGlassHints* kGlassHints1 = nullptr;
  TTimer* Timer1 = nullptr;
  skin::TkScrollBox* ScrollBox1 = nullptr;
  skin::TkPanel *pnlActive = nullptr, *pnlPassive = nullptr, *pnlDescent = nullptr, *pnlLanding = nullptr;
  skin::TkGroupBox* GroupBox1 = nullptr;
  skin::TkLabel* lblUsbState = nullptr;
  skin::TkButton *btnWriteSett = nullptr, *btnReadSett = nullptr, *Button4 = nullptr, *btnCreate = nullptr,
                 *btnOpen = nullptr, *Button6 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  TMenuItem *NCreate = nullptr, *NOpen = nullptr, *NSave = nullptr, *NSaveAs = nullptr, *NCloseFile = nullptr,
            *NExit = nullptr, *NPrint = nullptr;

  // Called by the main window as it claims or loses a Selka.
  void ShowSelkaConnected();
  void ShowSelkaDisconnected();
  void EnableSelkaButtons(bool Flag);

  void ShowSelkaBlocks();
  void HideSelkaBlocks(bool Animated);
  bool BlocksVisible() const;
  // False when the user keeps the unsaved changes (no new file).
  bool NewSelkaFile();
  void SetSelkaDefaults();
  void ResetSelkaFieldColours();
  bool LoadSelkaSettingsFile();
  bool Save();
  void SaveAs();
  void Print();
  void AddMessage(const std::string& Line);
  void FormatTimedLine(const std::string& Text);

  void btnReadSettClick(TObject* Sender);
  void btnWriteSettClick(TObject* Sender);
  void Button4Click(TObject* Sender);
  void btnCreateClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);

  // The order rules between the timers and between the parachutes.
  void CheckSelkaTimerOrder();
  // The lower bound this window gives a field's hover hint, when it has one.
  std::optional<std::string> CrossFieldLowerBound(TControl* Control);

private:
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void BindRules();
  void ValueKeyUp(skin::TkDecimalSpinEdit* E);
  void ValueUp(skin::TkDecimalSpinEdit* E);
  void ValueDown(skin::TkDecimalSpinEdit* E);
  void ApplyEnablingRules();
  void DrogueClick();
  void DefaultBoxClick(skin::TkCheckBox* Box);
  void StartWorker(int32_t Op);
  // InBootloader: no Selka to read or write, but its bootloader is there (said instead of a bare
  // "НЕ ПОДКЛЮЧЕН").
  void ShowUsbState(bool Present, bool InBootloader = false);
  void FocusMessages();
  double V(const char* Control) const;
  bool On(const char* Box) const;
  std::vector<TControl*> Panels() const;
};

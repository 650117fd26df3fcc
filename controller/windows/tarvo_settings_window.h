#pragma once
// The Tarvo settings window (TForm6): the Tarvo's flight settings, reached by radio through
// the USB modem. The window never talks to the device itself: it records a pending
// operation, and a one-shot worker (TcfgThread), started by the window's timer while a link
// is wanted, pings the controller, reads or writes its three settings blocks, or sets the
// modem up; everything it does to the window runs on the UI thread (ApplyTarvoTransfer).
#include <atomic>
#include <cstdint>
#include <string>

#include "classlib/escape_form.h"
#include "classlib/menus.h"
#include "classlib/threads.h"
#include "classlib/timers.h"
#include "controller/settings_coding.h"
#include "controller/windows/link_window.h"
#include "controller/windows/settings_window_kit.h"
#include "skin/controls/button.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/scroll_box.h"

class TForm6;

// Link states of the Tarvo window.
enum TTarvoLinkState : int32_t { tlNoModem = 0, tlModem = 1, tlConnecting = 2, tlConnected = 3 };

// One job of the Tarvo window: takes the pending operation and carries it out. Transfer
// modes: 0 the status balloon, 1, 2, 5 copy reply block 1, 2, 3 into the controls, 3, 4, 6
// take request block 1, 2, 3 from them; 100 nothing.
class TcfgThread : public ctlwin::TSettingsWorker {
public:
  explicit TcfgThread(TForm6* Form);
  void ApplyTarvoTransfer() { ApplyTransfer(); }

protected:
  void Execute() override;
};

class TForm6 : public TEscapeForm, public controller::TLinkWindow, public ctlwin::TUnsavedSettings {
public:
  // the link's connect and disconnect notices reach the window through these
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;
  TForm6(TComponent* AOwner, controller::TLink& ALink);
  ~TForm6() override;
  // Leaving the program: shown with edits not saved, the window asks its close question.
  bool HoldsUnsavedSettings() const override;
  bool MayDropUnsavedSettings() override;

  // The operation the buttons leave for the next worker, and the one its worker carries out.
  std::atomic<int32_t> PendingOperation{0};
  std::atomic<int32_t> CurrentOperation{0};
  // A worker of this window runs: it starts no second one.
  std::atomic<bool> Busy{false};
  // The values checked by the write click, sent by the worker that takes the pending write (UI
  // thread).
  controller::TSettingsValues PendingValues;
  int32_t LinkState = tlNoModem;
  bool ButtonsFlag = false;
  std::string FileName;  // the current settings file, empty when none

  ctlwin::TSettingsControls Fields;
  ctlwin::TWindowPrompts Prompts;
  ctlwin::TSettingsFileCommands Files{Fields, Prompts, FileName, controller::RecordTypeTarvo,
                                      controller::TarvoCfgKeys()};

  skin::TkScrollBox* ScrollBox1 = nullptr;
  skin::TkPanel *pnlBeacon = nullptr, *pnlActive = nullptr, *pnlPassive = nullptr, *pnlDescent = nullptr,
                *pnlLanding = nullptr;
  skin::TkLabel* lblLinkState = nullptr;
  skin::TkButton *kButton1 = nullptr, *btnReadSett = nullptr, *btnWriteSett = nullptr, *Button4 = nullptr,
                 *btnCreate = nullptr, *btnOpen = nullptr, *Button6 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  TTimer* Timer1 = nullptr;
  TMenuItem *NCreate = nullptr, *NOpen = nullptr, *NSave = nullptr, *NSaveAs = nullptr, *NCloseFile = nullptr,
            *NExit = nullptr, *NPrint = nullptr, *NHelp = nullptr;

  // Called by the main window as it claims or loses the radio modem.
  void StartModemSetup();
  void ShowModemPresent();
  void ShowModemAbsent();
  void ModemGone();
  // The ping's outcomes (on the UI thread).
  void ShowControllerConnected();
  void ShowControllerDisconnected();
  // The pings of the connection went unanswered too long: the window says so and stops connecting.
  void ShowControllerNotAnswering();
  // The Tarvo went into its bootloader (In) or back to its main program (see
  // controller::BindModemBootloaderState).
  void ShowBootloaderState(bool In);
  void EnableTarvoButtons(bool Flag);

  void ShowTarvoBlocks(bool Animated = true);
  void HideTarvoBlocks(bool Animated = true);
  bool BlocksVisible() const;
  void NewTarvoFile();
  void SetTarvoDefaults();
  // Open: the dialog, the model check and the values; true when the file was taken.
  bool LoadTarvoSettingsFile();
  void SaveTarvoSettingsFile(const std::string& Name);
  bool Save();  // true when the file was written
  void SaveAs();
  void Print();
  void AddMessage(const std::string& Line);
  std::string ModelCaption() const;

  // Button handlers.
  void kButton1Click(TObject* Sender);
  void btnReadSettClick(TObject* Sender);
  void btnWriteSettClick(TObject* Sender);
  void Button4Click(TObject* Sender);
  void btnCreateClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // Starts a worker when none runs (the timer's tick and the modem set-up).
  void StartWorker();

private:
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void BindRules();
  void ApplyEnablingRules();
  void DefaultBoxClick(skin::TkCheckBox* Box);
  void ShowLinkState(int32_t State);
  bool MayLeaveOperation(int32_t Operation);
  void FocusMessages();
  std::vector<TControl*> Panels() const;
};

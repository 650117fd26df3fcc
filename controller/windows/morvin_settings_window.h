#pragma once
// The Morvin settings window (TForm12): the Morvin's flight settings over USB. The settings
// live in the window's controls only (they stay there while the window is hidden); a one-shot
// worker (TcfgKeshThread), started from the "Устройство" menu or the buttons beside the
// settings, reads the two blocks into them or writes them from them, always through the UI
// thread. The window marks protection keys that two enabled functions share and pyro
// events that would fire before the one before has finished.
#include <atomic>
#include <cstdint>
#include <string>

#include "classlib/escape_form.h"
#include "classlib/menus.h"
#include "classlib/threads.h"
#include "controller/settings_coding.h"
#include "controller/windows/link_window.h"
#include "controller/windows/settings_window_kit.h"
#include "skin/controls/button.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/scroll_box.h"

class TForm12;

class TcfgKeshThread : public ctlwin::TSettingsWorker {
public:
  explicit TcfgKeshThread(TForm12* Form);

protected:
  void Execute() override;
};

class TForm12 : public TEscapeForm, public controller::TLinkWindow, public ctlwin::TUnsavedSettings {
public:
  // the link's connect and disconnect notices reach the window through these
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;
  TForm12(TComponent* AOwner, controller::TLink& ALink);
  ~TForm12() override;
  // Leaving the program: edits that reached no file or controller, shown or hidden (closing only
  // hides the window, so they are lost only with the program), are asked about as the other
  // settings windows' close asks.
  bool HoldsUnsavedSettings() const override { return Fields.Modified; }
  bool MayDropUnsavedSettings() override;

  std::atomic<int32_t> Operation{0};  // the worker's: 1 read, 2 write
  static std::atomic<bool> Busy;
  std::string FileName;

  ctlwin::TSettingsControls Fields;
  ctlwin::TWindowPrompts Prompts;

  skin::TkPanel* Panel1 = nullptr;
  skin::TkScrollBox* ScrollBox1 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  skin::TkButton* kButton1 = nullptr;
  // Beside the settings: write, read, print (the window has no printout: disabled), close; below
  // them the start values.
  skin::TkButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button5 = nullptr, *Button4 = nullptr;
  TMenuItem *NSaveFile = nullptr, *NLoadFile = nullptr, *NExit = nullptr, *NReadDevice = nullptr,
            *NWriteDevice = nullptr, *NShowSaved = nullptr, *NSaveDefaults = nullptr, *NPrint = nullptr,
            *NHelp = nullptr;

  // Starts a read (1) or a write (2) unless a worker runs.
  void StartOperation(int32_t Op);
  // Every control back to the value it starts with ("Настройки по умолчанию"); no edit of the
  // user's, so the window counts as unchanged.
  void SetStartValues();
  // The device layer's notice that a controller or the modem went away.
  void ShowMorvinLinkUp();
  void ShowMorvinLinkDown();
  void UpdateKeshEnableRules();
  void CheckKeyAssignments();
  void CheckDelayOrder();
  bool SaveFile();
  bool LoadFile();
  void AddMessage(const std::string& Line);
  // Whether a value control is marked (bold red).
  bool Marked(const std::string& Control);

private:
  void BindRules();
  void MarkFont(TControl* C, bool Wrong);
  void AccelerationClamp();
  bool RunFileDialog(TOpenDialog& Dialog);
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
};

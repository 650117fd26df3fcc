#pragma once
// TForm21, 'Тестирование контроллера "Селка"': the test window of the Selka on USB, with the
// second igniter, the guards that keep the window open while a test runs, and the menu item
// that opens the log download.
#include "controller/windows/test_window_base.h"

// The Selka window's worker.
class TTestThread : public TTestWorker {
public:
  using TTestWorker::TTestWorker;
};

class TForm21 : public TTestWindowBase {
public:
  TForm21(TComponent* AOwner, controller::TLink& ALink);

  skin::TkGroupBox* kGroupBox4 = nullptr;  // igniter 2
  skin::TkDecimalSpinEdit* kDecimalSpinEdit2 = nullptr;
  skin::TkButton* kButton6 = nullptr;
  skin::TkProgressBar* kProgressBar3 = nullptr;
  skin::TkLabel *kLabel1 = nullptr, *kLabel2 = nullptr, *kLabel3 = nullptr, *kLabel5 = nullptr, *kLabel8 = nullptr,
                *kLabel15 = nullptr, *kLabel16 = nullptr, *Label2 = nullptr;

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void kPageControl1Changing(TObject* Sender, skin::TkTabSheet* NewPage, bool& AllowChange);
  // Disable: the second igniter's group, the igniter voltages and the igniter-2 controls go
  // grey (a Tarvo answered through the modem); otherwise they come back, the igniter-2
  // controls only while no controller counts as connected.
  void SetThirdChannelControls(bool Disable);
  void SelkaTestLinkUp();
  void SelkaTestLinkDown();
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;

protected:
  void SetLinkButtons(bool Enabled) override;
  skin::TkButton* BitButton(int Bit) override;
  TProgressBar* BarOf(int Bar) override;
  void ReadCommandValues() override;

private:
  // The refusal of a close or a page change while a test runs; empty when allowed.
  std::string RunningTestRefusal() const;
  bool MayLeaveRunningTest();
};

#pragma once
// TForm23, 'Тестирование контроллера "Тарво"': the test window of a Tarvo through the radio
// modem. It has no second igniter and no guards; the Tarvo's replies count as answers only
// while it counts as connected, and carry a battery code that warns once until reconnection.
#include "controller/windows/test_window_base.h"

// The Tarvo window's worker.
class TTestRFM69Thread : public TTestWorker {
public:
  using TTestWorker::TTestWorker;
};

class TForm23 : public TTestWindowBase {
public:
  TForm23(TComponent* AOwner, controller::TLink& ALink);

  void TarvoTestLinkUp();
  void TarvoTestLinkDown();
  // The Tarvo went into its bootloader (In) or back to its main program.
  void ShowBootloaderState(bool In);
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;
  // The two hidden buttons that show the battery warnings.
  void kButton7Click(TObject* Sender);
  void kButton8Click(TObject* Sender);

protected:
  void BatteryCode(int Code) override;
};

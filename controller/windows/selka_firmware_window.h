#pragma once
// TForm11, 'Обновление прошивки контроллера "Селка"': the Selka's firmware through its
// bootloader on USB (or through the radio modem), with the restart into the bootloader, two
// hidden buttons and the five hidden-tab step pages.
#include "controller/windows/firmware_window_base.h"
#include "skin/controls/page_control.h"

// The Selka firmware window's worker.
class TBootThread : public TFirmwareWorker {
public:
  using TFirmwareWorker::TFirmwareWorker;
};

class TForm11 : public TFirmwareWindowBase {
public:
  TForm11(TComponent* AOwner, controller::TLink& ALink);
  ~TForm11() override { StopWorker(); }

  skin::TkPageControl* PageControl1 = nullptr;  // the step pages, tabs hidden
  void Button1Click(TObject* Sender);  // hidden: the leave-the-bootloader question
  void Button4Click(TObject* Sender);  // hidden "Crc": the verify request
  // The step pages: "Далее", "Назад" and "ОК" only switch which page shows.
  void NextStepClick(TObject* Sender);
  void PreviousStepClick(TObject* Sender);
  void LastStepClick(TObject* Sender);
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;

protected:
  controller::TFirmwareCallbacks WorkerCallbacks(int Job) override;
};

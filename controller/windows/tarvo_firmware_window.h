#pragma once
// TFormUpdFwTarvo, 'Обновление прошивки контроллера "Тарво"': a Tarvo's firmware through the
// radio modem; its status poll runs every 500 ms once a connection was asked for.
#include "controller/windows/firmware_window_base.h"

// The Tarvo firmware window's worker.
class TBootTarvoThread : public TFirmwareWorker {
public:
  using TFirmwareWorker::TFirmwareWorker;
};

class TFormUpdFwTarvo : public TFirmwareWindowBase {
public:
  TFormUpdFwTarvo(TComponent* AOwner, controller::TLink& ALink);
  ~TFormUpdFwTarvo() override { StopWorker(); }
  void TarvoFirmwareLinkUp();
  void TarvoFirmwareLinkDown();
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;
};

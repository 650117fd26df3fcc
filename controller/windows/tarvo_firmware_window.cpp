#include "controller/windows/tarvo_firmware_window.h"

#include "classlib/streaming.h"

TFormUpdFwTarvo::TFormUpdFwTarvo(TComponent* AOwner) : TFirmwareWindowBase(AOwner, controller::TFirmwareWindow::Tarvo) {
  TLayoutBindings b;
  BindShared(b);
  LoadLayout("TFormUpdFwTarvo", b);
}

void TFormUpdFwTarvo::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.TarvoFirmwareLinkUp = [this] { TarvoFirmwareLinkUp(); };
  Hooks.TarvoFirmwareLinkDown = [this] { TarvoFirmwareLinkDown(); };
}

void TFormUpdFwTarvo::TarvoFirmwareLinkUp() { SetPanel(controller::kLogOrange, "Контроллер не подключен"); }
void TFormUpdFwTarvo::TarvoFirmwareLinkDown() { SetPanel(controller::kLogFuchsia, "Не подключен USB модем"); }

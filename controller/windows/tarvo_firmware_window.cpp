#include "controller/windows/tarvo_firmware_window.h"

#include "classlib/streaming.h"

TFormUpdFwTarvo::TFormUpdFwTarvo(TComponent* AOwner, controller::TLink& ALink)
    : TFirmwareWindowBase(AOwner, ALink, controller::TFirmwareWindow::Tarvo) {
  TLayoutBindings b;
  BindShared(b);
  LoadLayout("TFormUpdFwTarvo", b);
}

void TFormUpdFwTarvo::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.TarvoFirmwareLinkUp = [this] { TarvoFirmwareLinkUp(); };
  Hooks.TarvoFirmwareLinkDown = [this] { TarvoFirmwareLinkDown(); };
  controller::BindRefusals(Hooks, *this, [this](const std::string& S) { Memo1->Lines()->Add(S); });
}

// The panel no longer shows the controller connected: the status polls count their answers
// again from the first, so that the fourth in a row shows it connected once more.
void TFormUpdFwTarvo::TarvoFirmwareLinkUp() {
  SetPanel(controller::kLogOrange, "Контроллер не подключен");
  Updater().LinkChanged();
}
void TFormUpdFwTarvo::TarvoFirmwareLinkDown() {
  SetPanel(controller::kLogFuchsia, "Не подключен USB модем");
  Updater().LinkChanged();
}

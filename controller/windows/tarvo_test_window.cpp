#include "controller/windows/tarvo_test_window.h"

#include "classlib/streaming.h"
#include "controller/link.h"

TForm23::TForm23(TComponent* AOwner, controller::TLink& ALink)
    : TTestWindowBase(AOwner, ALink, controller::TTestWindow::Tarvo, controller::ProductModem) {
  TLayoutBindings b;
  BindShared(b);
  b.On("kButton7Click", this, &TForm23::kButton7Click).On("kButton8Click", this, &TForm23::kButton8Click);
  LoadLayout("TForm23", b);
}

void TForm23::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.TarvoTestLinkUp = [this] { TarvoTestLinkUp(); };
  Hooks.TarvoTestLinkDown = [this] { TarvoTestLinkDown(); };
  controller::BindModemBootloaderState(Hooks, [this](bool In) { ShowBootloaderState(In); });
  BindRefusalNotices(Hooks);
}

// The Tarvo behind a modem that comes, or came back however quickly, is connected by its own
// answers, counted from none; one in its bootloader has nothing to test.
void TForm23::TarvoTestLinkUp() {
  controller::StartConnectionOver(Link());
  SetLinkButtons(!ControllerInBootloader());
  SetPanel(controller::kLogOrange, "Контроллер не подключен");
}

// The commands go off while the Tarvo runs its bootloader, and come back with its main program,
// whose answers then connect it, counted from none as with a modem that comes.
void TForm23::ShowBootloaderState(bool In) {
  if (Link().DeviceKind.load() != controller::dkModem) return;
  controller::StartConnectionOver(Link());
  SetLinkButtons(!In);
  SetPanel(controller::kLogOrange, "Контроллер не подключен");
}

void TForm23::TarvoTestLinkDown() {
  controller::StartConnectionOver(Link());
  SetLinkButtons(false);
  SetPanel(controller::kLogFuchsia, "Не подключен USB модем");
}

void TForm23::BatteryCode(int Code) {
  if (int warn = Jobs().BatteryWarning(Code); warn && ShowBatteryWarning) ShowBatteryWarning(warn);
}

void TForm23::kButton7Click(TObject*) {
  if (ShowBatteryWarning) ShowBatteryWarning(4);
}

void TForm23::kButton8Click(TObject*) {
  if (ShowBatteryWarning) ShowBatteryWarning(8);
}

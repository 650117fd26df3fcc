#include "controller/windows/selka_firmware_window.h"

#include "classlib/streaming.h"
#include "controller/windows/selka_test_window.h"

TForm11::TForm11(TComponent* AOwner, controller::TLink& ALink)
    : TFirmwareWindowBase(AOwner, ALink, controller::TFirmwareWindow::Selka) {
  TLayoutBindings b;
  BindShared(b);
  b.Field("PageControl1", PageControl1);
  b.On("Button1Click", this, &TForm11::Button1Click)
      .On("Button4Click", this, &TForm11::Button4Click)
      .On("NextStepClick", this, &TForm11::NextStepClick)
      .On("PreviousStepClick", this, &TForm11::PreviousStepClick)
      .On("LastStepClick", this, &TForm11::LastStepClick);
  LoadLayout("TForm11", b);
  for (int i = 0; i < PageControl1->PageCount(); ++i) PageControl1->Pages(i)->SetTabVisible(false);
  PageControl1->SetActivePage(PageControl1->Pages(0));
}

void TForm11::BindLinkHooks(controller::TLinkHooks& Hooks) {
  // What the device search puts on the panel replaces what the status polls showed there: their
  // count starts again, so that the panel follows the answers that come after it.
  Hooks.SelkaFirmwarePanel = [this](uint32_t Colour, const std::string& Text) {
    SetPanel(Colour, Text);
    Updater().LinkChanged();
    // the Selka the window sent back from its bootloader is there in its main program
    if (LeavingBootloader && Link().DeviceKind.load() == controller::dkSelka) ShowBackInMainProgram();
  };
  Hooks.SelkaFirmwareVersionLabel = [this](const std::string& Text) { kLabel13->SetCaption(Text); };
  Hooks.SelkaFirmwareMessage = [this](const std::string& Text) {
    DeviceLine = Text;
    Memo1->Lines()->Add(Text);
  };
  controller::BindRefusals(Hooks, *this, [this](const std::string& S) { Memo1->Lines()->Add(S); });
}

controller::TFirmwareCallbacks TForm11::WorkerCallbacks(int Job) {
  controller::TFirmwareCallbacks c = TFirmwareWindowBase::WorkerCallbacks(Job);
  // a Tarvo answering through the modem greys the Selka test window's second igniter
  c.ThirdChannelOff = controller::OnUiThread<>([] {
    if (auto* tests = dynamic_cast<TForm21*>(controller::HostWindow("TForm21"))) tests->SetThirdChannelControls(true);
  });
  return c;
}

void TForm11::Button1Click(TObject*) {
  if (AskToLeave().value_or(false)) LeaveBootloader();
}

void TForm11::Button4Click(TObject*) { SendVerifyRequest(); }

namespace {
// The step pages' order: "Далее" goes forward, "Назад" back, "ОК" from the last to the first.
void ShowStepPage(skin::TkPageControl* Pages, int Index) {
  if (Index >= 0 && Index < Pages->PageCount()) Pages->SetActivePage(Pages->Pages(Index));
}
}  // namespace

void TForm11::NextStepClick(TObject*) { ShowStepPage(PageControl1, PageControl1->ActivePageIndex() + 1); }
void TForm11::PreviousStepClick(TObject*) { ShowStepPage(PageControl1, PageControl1->ActivePageIndex() - 1); }
void TForm11::LastStepClick(TObject*) { ShowStepPage(PageControl1, 0); }

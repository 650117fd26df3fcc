/*
 * Adds the Selka's own parts to the shared test window: the controls of a second igniter and the
 * refusal to leave a running test. The overrides take the cases they know and pass the rest to
 * TTestWindowBase. Link notices come in through the callbacks set in BindLinkHooks and end in the
 * buttons, the panel or the third-channel controls. Closing the window and changing its page both
 * go through MayLeaveRunningTest.
 */
#include "controller/windows/selka_test_window.h"

#include "classlib/streaming.h"
#include "controller/link.h"

TForm21::TForm21(TComponent* AOwner, controller::TLink& ALink)
    : TTestWindowBase(AOwner, ALink, controller::TTestWindow::Selka, controller::ProductSelka) {
  TLayoutBindings b;
  // The base's shared bindings and this window's own go into one set, which has to be complete
  // before LoadLayout receives it.
  BindShared(b);
  b.Field("kGroupBox4", kGroupBox4)
      .Field("kDecimalSpinEdit2", kDecimalSpinEdit2)
      .Field("kButton6", kButton6)
      .Field("kProgressBar3", kProgressBar3)
      .Field("kLabel1", kLabel1)
      .Field("kLabel2", kLabel2)
      .Field("kLabel3", kLabel3)
      .Field("kLabel5", kLabel5)
      .Field("kLabel8", kLabel8)
      .Field("kLabel15", kLabel15)
      .Field("kLabel16", kLabel16)
      .Field("Label2", Label2);
  b.On("FormCloseQuery", this, &TForm21::FormCloseQuery).On("kPageControl1Changing", this, &TForm21::kPageControl1Changing);
  LoadLayout("TForm21", b);
}

void TForm21::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.SelkaTestLinkUp = [this] { SelkaTestLinkUp(); };
  Hooks.SelkaTestLinkDown = [this] { SelkaTestLinkDown(); };
  Hooks.SelkaTestPanel = [this](uint32_t Colour, const std::string& Text) { SetPanel(Colour, Text); };
  Hooks.SelkaTestThirdChannel = [this](bool Disable) { SetThirdChannelControls(Disable); };
  controller::BindBootloaderState(Hooks, [this](bool In) {
    SetPanel(controller::kLogFuchsia, In ? controller::InBootloaderText : "Контроллер не подключен к USB");
  });
  BindRefusalNotices(Hooks);
}

void TForm21::SetLinkButtons(bool Enabled) {
  TTestWindowBase::SetLinkButtons(Enabled);
  kButton6->SetEnabled(Enabled);
}

// The connection is counted anew for the controller that comes (before its third channel's
// controls are set, which follow the count) and after the one that went.
void TForm21::SelkaTestLinkUp() {
  controller::StartConnectionOver(Link());
  SetLinkButtons(true);
}
void TForm21::SelkaTestLinkDown() {
  controller::StartConnectionOver(Link());
  SetLinkButtons(false);
}

skin::TkButton* TForm21::BitButton(int Bit) {
  return Bit == controller::tbIgniter2 ? kButton6 : TTestWindowBase::BitButton(Bit);
}

TProgressBar* TForm21::BarOf(int Bar) { return Bar == 3 ? kProgressBar3 : TTestWindowBase::BarOf(Bar); }

void TForm21::ReadCommandValues() {
  TTestWindowBase::ReadCommandValues();
  Jobs().BurnTime2 = double(kDecimalSpinEdit2->Value());
}

void TForm21::SetThirdChannelControls(bool Disable) {
  kGroupBox4->SetEnabled(!Disable);
  for (skin::TkLabel* l : {kLabel5, kLabel15, kLabel8, kLabel16}) l->SetEnabled(!Disable);
  if (!Disable) {
    kLabel1->SetEnabled(true);
    kLabel2->SetEnabled(true);
  }
  // With Disable false and ControllerConnected true the block below is skipped, so the igniter-2
  // controls keep the state they had while the group and its labels come back. Disable greys them
  // whatever the count says.
  bool igniter2 = !Disable && !Link().ControllerConnected.load();
  if (Disable || igniter2) {
    kProgressBar3->SetEnabled(!Disable);
    kLabel3->SetEnabled(!Disable);
    kDecimalSpinEdit2->SetEnabled(!Disable);
    Label2->SetEnabled(!Disable);
    kButton6->SetEnabled(!Disable);
  }
}

std::string TForm21::RunningTestRefusal() const {
  // Without a current device nothing is refused, even if a test flag is still set.
  if (!Link().CurrentDevice.load()) return {};
  int page = kPageControl1->GetActivePageIndex();
  auto& jobs = const_cast<TForm21*>(this)->Jobs();
  // A test holds the window only from its own page: igniters from page 0, the flash test from page
  // 3.
  if (page == 0 && jobs.IgnitersActive) return "Остановите процесс тестирования воспламенителей!";
  if (page == 3 && jobs.FlashTestActive) return "Остановите процесс тестирования флеша!";
  return {};
}

// A running igniter or flash test keeps the window and its page: the user is told to stop it first.
bool TForm21::MayLeaveRunningTest() {
  std::string refusal = RunningTestRefusal();
  if (refusal.empty()) return true;
  // The refusal stands even when no ShowNotice is set to tell the user.
  if (ShowNotice) ShowNotice(refusal);
  return false;
}

void TForm21::FormCloseQuery(TObject*, bool& CanClose) {
  if (!MayLeaveRunningTest()) CanClose = false;
}

void TForm21::kPageControl1Changing(TObject*, skin::TkTabSheet*, bool& AllowChange) {
  // AllowChange is only lowered here, so a refusal already made by the caller stays in force.
  if (!MayLeaveRunningTest()) AllowChange = false;
}

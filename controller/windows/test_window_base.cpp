#include "controller/windows/test_window_base.h"

#include "classlib/dialogs.h"
#include "classlib/streaming.h"
#include "controller/link.h"

using controller::OnUiThread;

TTestWorker::~TTestWorker() {
  if (!Suspended() && !Finished()) WaitFor();
}

void TTestWorker::Execute() {
  TTestWindowBase* w = FWindow;
  w->FJobs.RunWorker(w->Link(), FPage, FLogWindowShowing, w->WorkerCallbacks());
  w->FWorkerRunning = false;
}

TTestWindowBase::TTestWindowBase(TComponent* AOwner, controller::TLink& ALink, controller::TTestWindow Window,
                                 const char* Product)
    : TEscapeForm(AOwner), TLinkWindow(ALink), FJobs(Window), FWindowKind(Window), FProduct(Product) {
  ShowBatteryWarning = [](int Code) {
    if (Code == 4)
      Application->MessageBox("Внимание. Низкий заряд АКБ!", "Предупреждение", MB_OK | MB_ICONWARNING);
    else
      Application->MessageBox("Внимание. АКБ разряжен. Контроллер перешел в спящий режим!!", "Предупреждение",
                              MB_OK | MB_ICONERROR);
  };
  ShowNotice = [](const std::string& Text) { Application->MessageBox(Text, "Предупреждение", MB_OK | MB_ICONWARNING); };
  ConfirmFlashTest = [] {
    // Yes erases every flight log on the controller: Enter keeps them
    return MessageDlg("Тестирование флеша сотрет все записи полета в контроллере.\rВы уверены что хотите запустить "
                      "тестирование?",
                      mtConfirmation, mbYesNo, 0, mbNo) == mrYes;
  };
}

TTestWindowBase::~TTestWindowBase() {
  // the worker may be waiting for this thread: its wait serves those calls
  if (Timer1) Timer1->SetEnabled(false);
  FWorker.reset();  // waits, serving the worker's synchronised calls
}

void TTestWindowBase::BindShared(TLayoutBindings& B) {
  B.Field("kPageControl1", kPageControl1)
      .Field("panDevState", panDevState)
      .Field("kDecimalSpinEdit12", kDecimalSpinEdit12)
      .Field("kDecimalSpinEdit1", kDecimalSpinEdit1)
      .Field("kButton1", kButton1)
      .Field("kButton4", kButton4)
      .Field("kButton5", kButton5)
      .Field("kButton2", kButton2)
      .Field("kButton3", kButton3)
      .Field("kProgressBar1", kProgressBar1)
      .Field("kProgressBar2", kProgressBar2)
      .Field("kProgressBar4", kProgressBar4)
      .Field("kMemo1", kMemo1)
      .Field("Timer1", Timer1);
  B.On("FormShow", this, &TTestWindowBase::FormShow)
      .On("FormClose", this, &TTestWindowBase::FormClose)
      .On("Timer1Timer", this, &TTestWindowBase::Timer1Timer)
      .On("kButton1Click", this, &TTestWindowBase::kButton1Click)
      .On("kButton4Click", this, &TTestWindowBase::kButton4Click)
      .On("kButton6Click", this, &TTestWindowBase::kButton6Click)
      .On("kButton2Click", this, &TTestWindowBase::kButton2Click)
      .On("kButton5Click", this, &TTestWindowBase::kButton5Click)
      .On("kButton3Click", this, &TTestWindowBase::kButton3Click)
      .On("IgniterButtonMouseUp", this, &TTestWindowBase::IgniterButtonMouseUp)
      .On("LoadLogsItemClick", this, &TTestWindowBase::LoadLogsItemClick);
}

// ---- the timer and the worker ----

// Only the window's own controller is polled: a command starts a worker at once, otherwise every
// sixth tick does.
void TTestWindowBase::Timer1Timer(TObject*) {
  controller::THidDevice* dev = Link().CurrentDevice.load();
  if (!dev || controller::TDeviceLink::ReadProductString(*dev) != FProduct) return;
  if (FJobs.TestCommandPending.load() > 0 || TestTickCount > 4) {
    if (!FWorkerRunning) StartWorker();
  }
  if (++TestTickCount > 5) TestTickCount = 0;
}

void TTestWindowBase::StartWorker() {
  TCustomForm* logs = controller::HostWindow("TForm5");
  bool logsShowing = logs && logs->Visible();
  FWorkerRunning = true;
  FWorker.reset();  // the previous one has ended
  FWorker = std::make_unique<TTestWorker>(this, kPageControl1->GetActivePageIndex(), logsShowing);
  FWorker->Start();
}

// With the controller in its bootloader (the Selka's current on USB, the Tarvo's behind the modem)
// there is no controller to test, and the panel says why rather than that none is plugged in or
// connected.
bool TTestWindowBase::ControllerInBootloader() const {
  return IsTarvo() ? controller::InBootloaderBehindModem(Link()) : controller::InBootloader(Link());
}

void TTestWindowBase::SetPanel(uint32_t Colour, const std::string& Text) {
  const bool Boot = Colour != controller::kLogGreen && ControllerInBootloader();
  panDevState->SetColor(TColor(Boot ? controller::kLogOrange : Colour));
  panDevState->SetCaption(Boot ? controller::InBootloaderText : Text);
}

std::string TTestWindowBase::BitCaption(int Bit, bool On) {
  switch (Bit) {
    case controller::tbRecording: return On ? "СТОП" : "СТАРТ";
    case controller::tbFlashTest: return On ? "Остановить тестирование" : "Запустить тестирование";
    default: return On ? "Выключить" : "Включить";
  }
}

skin::TkButton* TTestWindowBase::BitButton(int Bit) {
  switch (Bit) {
    case controller::tbRecording: return kButton1;
    case controller::tbIgniter1: return kButton4;
    case controller::tbFlashTest: return kButton2;
    default: return nullptr;
  }
}

TProgressBar* TTestWindowBase::BarOf(int Bar) {
  switch (Bar) {
    case 1: return kProgressBar1;
    case 2: return kProgressBar2;
    case 4: return kProgressBar4;
    default: return nullptr;
  }
}

controller::TTestCallbacks TTestWindowBase::WorkerCallbacks() {
  controller::TTestCallbacks c;
  // A poll that ended after its device went counts for nothing (the connection started over): the
  // panel shows the controller connected only while the link's flag says so, and not connected
  // only while it does not.
  c.Panel = OnUiThread<uint32_t, const std::string&>([this](uint32_t Colour, const std::string& T) {
    if ((Colour == controller::kLogGreen) != Link().ControllerConnected.load()) return;
    SetPanel(Colour, T);
  });
  c.OutputChanged = OnUiThread<int, bool>([this](int Bit, bool On) {
    if (skin::TkButton* b = BitButton(Bit)) b->SetCaption(BitCaption(Bit, On));
  });
  c.ProgressBar = OnUiThread<int, int>([this](int Bar, int Value) {
    if (TProgressBar* p = BarOf(Bar)) p->SetPosition(Value);
  });
  c.Label = OnUiThread<const std::string&, const std::string&>([this](const std::string& Name, const std::string& T) {
    if (auto* l = dynamic_cast<skin::TkLabel*>(FindComponent(Name))) l->SetCaption(T);
  });
  c.FlashMessage = OnUiThread<const std::string&>([this](const std::string& T) { kMemo1->Lines()->Add(T); });
  c.FlashButton = OnUiThread<const std::string&>([this](const std::string& T) { kButton2->SetCaption(T); });
  c.BatteryCode = OnUiThread<int>([this](int Code) { BatteryCode(Code); });
  c.Connected = OnUiThread<>([this] { FJobs.RearmBatteryWarnings(); });
  return c;
}

// ---- the buttons ----

bool TTestWindowBase::MayLeaveCommand() {
  // a command waits behind one that runs; one still waiting to go is given only once
  return controller::MayLeaveCommand({controller::tcPoll, std::nullopt, FJobs.TestCommandPending.load(), std::nullopt},
                                     [this](const std::string& S) {
                                       if (ShowNotice) ShowNotice(S);
                                     });
}

// The button's caption changes at once; the command goes with the next worker, with the record
// time and burn time as the window shows them then.
void TTestWindowBase::ToggleBit(int Bit, int Command) {
  if (!MayLeaveCommand()) return;
  uint32_t state = FJobs.TestOutputState.load();
  bool on = !(state & (1u << Bit));
  FJobs.TestOutputState = on ? state | (1u << Bit) : state & ~(1u << Bit);
  if (on && Bit != controller::tbFlashTest) {
    if (TProgressBar* p = BarOf(Bit + 1)) p->SetPosition(5);
  }
  if (skin::TkButton* b = BitButton(Bit)) b->SetCaption(BitCaption(Bit, on));
  ReadCommandValues();  // as the window shows them now
  if (IsTarvo() && controller::WindowHost().LinkUsed) controller::WindowHost().LinkUsed();
  FJobs.TestCommandPending = Command;
  if (kPageControl1->ActivePage() && kPageControl1->ActivePage()->CanFocus()) kPageControl1->ActivePage()->SetFocus();
}

void TTestWindowBase::ReadCommandValues() {
  FJobs.RecordingMaxSeconds = double(kDecimalSpinEdit12->Value());
  FJobs.BurnTime1 = double(kDecimalSpinEdit1->Value());
}

void TTestWindowBase::kButton1Click(TObject*) { ToggleBit(controller::tbRecording, controller::tcRecording); }
void TTestWindowBase::kButton4Click(TObject*) { ToggleBit(controller::tbIgniter1, controller::tcIgniter1); }
void TTestWindowBase::kButton6Click(TObject*) { ToggleBit(controller::tbIgniter2, controller::tcIgniter2); }

// Starting the test asks first: its first stage erases the flash that holds the flight logs.
// Stopping it asks nothing.
void TTestWindowBase::kButton2Click(TObject*) {
  if (!MayLeaveCommand()) return;
  auto testRuns = [this] { return (FJobs.TestOutputState.load() & (1u << controller::tbFlashTest)) != 0; };
  bool on = !testRuns();
  if (on) {
    if (!ConfirmFlashTest || !ConfirmFlashTest()) return;
    // while the question was on screen the controller may have gone, or a poll found the test running
    if (!kButton2->Enabled() || testRuns()) return;
    // a new test starts from nothing
    FJobs.LastFlashStage = 0;
    for (const char* name : {"kLabel20", "kLabel22"})
      if (auto* l = dynamic_cast<skin::TkLabel*>(FindComponent(name))) l->SetCaption("0 байт");
  }
  ToggleBit(controller::tbFlashTest, controller::tcFlashTest);
}

void TTestWindowBase::kButton5Click(TObject*) {
  if (!MayLeaveCommand()) return;
  if (IsTarvo() && controller::WindowHost().LinkUsed) controller::WindowHost().LinkUsed();
  FJobs.TestCommandPending = controller::tcCalibrate;
}

// The timer stops when the window closes (FormClose), not before it is asked: a close the window
// refuses while a test runs leaves the polls going, so the test can still be seen and stopped.
void TTestWindowBase::kButton3Click(TObject*) { Close(); }

void TTestWindowBase::IgniterButtonMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (kDecimalSpinEdit12->CanFocus()) kDecimalSpinEdit12->SetFocus();
}

// Either window's logs are downloaded in the log window, the Tarvo's through its modem.
void TTestWindowBase::LoadLogsItemClick(TObject*) {
  if (TCustomForm* logs = controller::HostWindow("TForm5")) logs->ShowModal();
}

void TTestWindowBase::SetLinkButtons(bool Enabled) {
  for (skin::TkButton* b : {kButton1, kButton4, kButton5, kButton2}) b->SetEnabled(Enabled);
}

// The Tarvo's window starts unconnected, its pings counting from 0; the Selka's stands in the
// middle of the screen.
void TTestWindowBase::FormShow(TObject*) {
  bool current = Link().CurrentDevice.load() != nullptr && !ControllerInBootloader();
  if (!IsTarvo()) {
    controller::CentreOnWorkArea(*this);
    if (controller::InBootloader(Link())) SetPanel(controller::kLogFuchsia, "Контроллер не подключен к USB");
  } else {
    Link().PingCounter = 0;
    Link().ControllerConnected = false;
    SetPanel(controller::kLogOrange, "Контроллер не подключен");
    if (!current) SetLinkButtons(false);
  }
  Timer1->SetEnabled(true);
  kButton1->SetEnabled(current);
  kButton4->SetEnabled(current);
  if (skin::TkButton* b = BitButton(controller::tbIgniter2)) b->SetEnabled(current);
  controller::ShowRefusals(
      Link(), [this](const std::string& S) { controller::CallIfSet(ShowNotice, S); }, true);
}

// The test pages have no message list of their own: a refused device is told in a notice, after
// the device search that found it has ended.
void TTestWindowBase::BindRefusalNotices(controller::TLinkHooks& Hooks) {
  controller::BindRefusals(
      Hooks, *this,
      [this](const std::string& S) { controller::QueueToUi([this, S] { controller::CallIfSet(ShowNotice, S); }); },
      true);
}

void TTestWindowBase::FormClose(TObject*, TCloseAction&) { Timer1->SetEnabled(false); }

#include "controller/windows/firmware_window_base.h"

#include <cstdio>

#include "classlib/dialogs.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "common/remembered_folders.h"
#include "controller/link.h"
#include "platform/user/display_backend.h"  // DesktopGone
#include "skin/controls/dialogs_suite.h"

using controller::OnUiThread;

namespace {
constexpr const char* WrongFileText = "Выбран не верный файл прошивки!";
constexpr const char* LeaveText = "Выйти из загрузчика в основную программу?";
}  // namespace

TFirmwareWorker::~TFirmwareWorker() {
  if (!Suspended() && !Finished()) WaitFor();
}

void TFirmwareWorker::Execute() {
  TFirmwareWindowBase* w = FWindow;
  w->FirmwareWorkerBusy = true;
  w->RunJob(FJob, FKind);
  w->FirmwareJobRunning = TFirmwareWindowBase::fjStatusPoll;
  w->FirmwareWorkerBusy = false;
}

TFirmwareWindowBase::TFirmwareWindowBase(TComponent* AOwner, controller::TLink& ALink,
                                         controller::TFirmwareWindow Window)
    : TEscapeForm(AOwner), TLinkWindow(ALink), FUpdater(Window) {
  OpenFirmwareDialog = [this](std::string& FileName) {
    skin::TkOpenDialog d(this);
    d.Filter = "Hex Files|*.hex";
    d.InitialDir = FileName;
    if (!d.Execute()) return false;
    FileName = d.FileName;
    return true;
  };
  // A controller whose update was cut short has no whole program to go back to: Enter keeps it in
  // its bootloader.
  AskLeaveBootloader = [this] {
    if (!ProgramCut()) return Application->MessageBox(LeaveText, "Запрос действия", MB_YESNO | MB_ICONINFORMATION) == IDYES;
    return Application->MessageBox(std::string("Обновление прошивки не завершено: программа контроллера неполная, и "
                                               "контроллер может не запуститься.\r") +
                                       LeaveText,
                                   "Запрос действия", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
  };
  ShowNotice = [](const std::string& Text) { ShowMessage(Text); };
  AskStopUpdate = [] {
    return controller::AskToStopJob(
        "Идет обновление прошивки контроллера.\rЕсли прервать его, контроллер останется без основной программы "
        "и обновление придется повторить.\rПрервать обновление?");
  };
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
}

TFirmwareWindowBase::~TFirmwareWindowBase() { StopWorker(); }

void TFirmwareWindowBase::StopWorker() {
  // a running job ends at its next look at the stop flag; its synchronised calls are served
  FUpdater.FirmwareStopFlag = true;
  if (TimerThread) TimerThread->SetEnabled(false);
  FWorker.reset();
}

void TFirmwareWindowBase::BindShared(TLayoutBindings& B) {
  B.Field("Edit1", Edit1)
      .Field("Memo1", Memo1)
      .Field("LbStatus", LbStatus)
      .Field("kLabel13", kLabel13)
      .Field("panDevState3", panDevState3)
      .Field("kGauge1", kGauge1)
      .Field("Button3", Button3)
      .Field("N7", N7)
      .Field("TimerThread", TimerThread)
      .Field("Timer1", Timer1);
  B.On("FormShow", this, &TFirmwareWindowBase::FormShow)
      .On("FormClose", this, &TFirmwareWindowBase::FormClose)
      .On("N5Click", this, &TFirmwareWindowBase::N5Click)
      .On("N7Click", this, &TFirmwareWindowBase::N7Click)
      .On("N8Click", this, &TFirmwareWindowBase::N8Click)
      .On("N9Click", this, &TFirmwareWindowBase::N9Click)
      .On("D1Click", this, &TFirmwareWindowBase::D1Click)
      .On("Button3Click", this, &TFirmwareWindowBase::Button3Click)
      .On("TimerThreadTimer", this, &TFirmwareWindowBase::TimerThreadTimer)
      .On("Timer1Timer", this, &TFirmwareWindowBase::Timer1Timer);
}

void TFirmwareWindowBase::SetPanel(uint32_t Colour, const std::string& Text) {
  panDevState3->SetColor(TColor(Colour));
  panDevState3->SetCaption(Text);
}

// The jobs the program's close lets run on to their end (an update or a restore that writes, the
// leave it sends) say how they ended once the desktop is gone, each under its own name; a poll, an
// attempt to connect or a verify request the close cuts short says nothing then.
namespace {
const char* EndedJobName(int Job) {
  switch (Job) {
    case TFirmwareWindowBase::fjUpdate: return "обновление прошивки";
    case TFirmwareWindowBase::fjRestore: return "восстановление прошивки";
    case TFirmwareWindowBase::fjLeave: return "выход из загрузчика";
    default: return nullptr;
  }
}
}  // namespace

controller::TFirmwareCallbacks TFirmwareWindowBase::WorkerCallbacks(int Job) {
  controller::TFirmwareCallbacks c;
  c.Message = OnUiThread<const std::string&>(
      controller::JobLines(EndedJobName(Job), [this](const std::string& T) { Memo1->Lines()->Add(T); }));
  c.Status = OnUiThread<const std::string&>([this](const std::string& T) { LbStatus->SetCaption(T); });
  c.Progress = OnUiThread<int>([this](int P) { kGauge1->SetProgress(P); });
  c.Panel = OnUiThread<uint32_t, const std::string&>([this](uint32_t Colour, const std::string& T) { SetPanel(Colour, T); });
  c.VersionLabel = OnUiThread<const std::string&>([this](const std::string& T) { kLabel13->SetCaption(T); });
  // the user may change the check mark while the attempt runs: it is read on the UI thread
  c.CheckMark = [this] {
    bool checked = false;
    controller::SynchronizeWithUi([&] { checked = N7->Checked(); });
    return checked;
  };
  c.SetCheckMark = OnUiThread<bool>([this](bool V) { N7->SetChecked(V); });
  return c;
}

void TFirmwareWindowBase::RunJob(int Job, int Kind) {
  controller::TFirmwareCallbacks c = WorkerCallbacks(Job);
  using TSent = controller::TFirmwareUpdater::TSent;
  switch (Job) {
    case fjStatusPoll:
      if (Link().DeviceKind.load() == controller::dkModem) FUpdater.BootStatusPoll(Link(), c);
      break;
    case fjUpdate:
      FUpdater.RunFirmwareUpdate(Link(), FJobImage, c, Kind);
      break;
    case fjConnect:
      FUpdater.ConnectToBootloader(Link(), c);
      break;
    case fjRestore:
      FUpdater.RestoreFirmware(Link(), c, Kind);
      break;
    case fjLeave:
    case fjVerify: {
      // the Selka's main program may come back on USB before the send returns
      if (Job == fjLeave && Kind != controller::dkModem) LeavingBootloader = true;
      const TSent Sent =
          Job == fjLeave ? FUpdater.LeaveBootloader(Link(), Kind) : FUpdater.SendVerifyRequest(Link(), FJobImage, Kind);
      if (Sent != TSent::Sent) LeavingBootloader = false;
      switch (Sent) {
        case TSent::Sent:
          if (Job != fjLeave) break;
          controller::CallIfSet(c.Message, "> Выход из загрузчика в основную программу");
          if (Kind == controller::dkModem) ConfirmMainProgram(c);
          break;
        case TSent::Busy:
          // the user answered "Да" as the window closed and cannot give the command again: the
          // closed window's timer tries it again once the other job has let the link go
          if (Job == fjLeave && FLeaveAtClose) {
            int Idle = fjStatusPoll;
            FirmwareJobPending.compare_exchange_strong(Idle, fjLeave);
            break;
          }
          controller::CallIfSet(c.Message, controller::ControllerBusyText);
          break;
        case TSent::NotConnected:
          controller::CallIfSet(c.Message, controller::NotConnectedText);
          break;
      }
      break;
    }
    default: break;
  }
}

namespace {
constexpr const char* BackInMainProgramText = "Контроллер в основной программе";
}  // namespace

// Through the modem no device comes back to tell that the controller left its bootloader: its main
// program answers a ping, which the bootloader, speaking only its own commands, does not.
void TFirmwareWindowBase::ConfirmMainProgram(const controller::TFirmwareCallbacks& C) {
  bool Answered = false;
  {
    controller::TLinkJob Job(Link(), controller::dkModem);
    for (int Try = 0; Try < 10 && Job.Reaches() && !Answered; ++Try)
      Answered = Link().Transact(controller::PingRequest(4), 200);
  }
  if (!Answered) {
    // as far as anyone knows it is where it was (a bootloader that checks its program may refuse
    // to leave an incomplete one): the windows keep saying so
    Link().SetModemControllerInBootloader(true);
    controller::CallIfSet(C.Message, "Контроллер не ответил после выхода из загрузчика");
    return;
  }
  // the job's line, which says it on standard error too once the desktop is gone
  controller::CallIfSet(C.Message, BackInMainProgramText);
  controller::SynchronizeWithUi([this] { ShowBackInMainProgram(false); });
}

void TFirmwareWindowBase::ShowBackInMainProgram(bool AddLine) {
  LeavingBootloader = false;
  if (AddLine) Memo1->Lines()->Add(BackInMainProgramText);
  LbStatus->SetCaption(BackInMainProgramText);
  SetPanel(controller::kLogGreen, BackInMainProgramText);
  kGauge1->SetProgress(0);
}

// Each tick starts a worker when none runs; the menu commands only leave their job pending for it.
// The worker takes the pending job and leaves the status poll pending: the timer's next worker
// polls unless a menu command leaves another job. A closed window's timer runs only for a command
// left at its closing (leaving the bootloader).
void TFirmwareWindowBase::TimerThreadTimer(TObject*) {
  if (FirmwareWorkerBusy) return;
  if (!Visible() && FirmwareJobPending.load() == fjStatusPoll) {
    TimerThread->SetEnabled(false);
    return;
  }
  FirmwareWorkerBusy = true;
  FWorker.reset();  // the previous one has ended
  const int Job = FirmwareJobPending.exchange(fjStatusPoll);
  FirmwareJobRunning = Job;
  FWorker = std::make_unique<TFirmwareWorker>(this, Job, FPendingKind.load());
  FWorker->Start();
}

// A running timer's next tick takes the job; before a connection was asked for (the timer off) the
// job starts now, or on the timer's tick after a poll that still runs.
void TFirmwareWindowBase::StartPendingJob() {
  if (TimerThread->Enabled()) return;
  if (FirmwareWorkerBusy) TimerThread->SetEnabled(true);
  else TimerThreadTimer(TimerThread);
}

void TFirmwareWindowBase::N5Click(TObject*) {
  // the dialog starts in the folder of the last firmware file chosen
  std::string name = RememberedFolder(kFirmwareFileFolder, GetCurrentDir());
  if (!OpenFirmwareDialog || !OpenFirmwareDialog(name)) return;
  RememberFolderOfFile(kFirmwareFileFolder, name);
  std::vector<std::string> memo;
  std::string error;
  controller::TFirmwareImage opened;
  bool ok = controller::OpenFirmwareFile(name, opened, memo, error);
  for (const std::string& line : memo) Memo1->Lines()->Add(line);
  // a file for another controller is refused before anything is asked of the controller; the
  // file opened before stays
  if (ok && !FileSuits(opened)) {
    if (ShowNotice) ShowNotice(WrongFileText);
    return;
  }
  Edit1->SetText(name);
  FImage = std::move(opened);
  if (!ok && !error.empty() && ShowNotice) ShowNotice(error);
}

bool TFirmwareWindowBase::FileSuits(const controller::TFirmwareImage& Image) const {
  const int Current = Link().DeviceKind.load();
  const bool Own =
      Current == controller::dkSelka || Current == controller::dkBootloader || Current == controller::dkModem;
  if (FUpdater.Window() == controller::TFirmwareWindow::Selka && !Own)
    return FUpdater.AcceptsImage(Image, controller::dkBootloader) || FUpdater.AcceptsImage(Image, controller::dkModem);
  return FUpdater.AcceptsImage(Image, FUpdater.KindFor(Current));
}

bool TFirmwareWindowBase::ProgramCut() const {
  return FUpdater.ProgramCutOn.load() == FUpdater.KindFor(Link().DeviceKind.load());
}

bool TFirmwareWindowBase::ControllerInBootloader() const {
  if (Link().DeviceKind.load() == controller::dkModem) return Link().ModemControllerInBootloader();
  return FUpdater.Window() == controller::TFirmwareWindow::Selka && controller::InBootloader(Link());
}

// The update goes on while the question is on screen; a "Да" given once it has ended stops
// nothing, and the close goes on as after any update.
bool TFirmwareWindowBase::MayStopUnfinishedJob() {
  if (!controller::AskWindowQuestion(*this, AskStopUpdate).value_or(false)) return false;
  if (RunsUnfinishedJob()) FUpdater.FirmwareStopFlag = FUpdateStopped = true;
  return true;
}

bool TFirmwareWindowBase::LeavePending(TFirmwareJob Job) {
  // a command left pending is replaced by the next one given before a worker takes it
  std::optional<int> running;
  if (FirmwareWorkerBusy) running = FirmwareJobRunning.load();
  if (!controller::MayLeaveCommand({fjStatusPoll, running, std::nullopt, std::nullopt},
                                   [this](const std::string& S) { Memo1->Lines()->Add(S); }))
    return false;
  FPendingKind = FUpdater.KindFor(Link().DeviceKind.load());
  FirmwareJobPending = Job;
  return true;
}

// A click while the attempt runs removes the check mark, which ends the attempt; while another
// command runs, no attempt starts and the mark goes again.
void TFirmwareWindowBase::N7Click(TObject*) {
  // a file for another controller is refused before the controller is put in its bootloader
  if (N7->Checked() && FImage.Loaded && !FileSuits(FImage)) {
    N7->SetChecked(false);
    if (ShowNotice) ShowNotice(WrongFileText);
    return;
  }
  TimerThread->SetEnabled(true);
  if (FirmwareWorkerBusy && FirmwareJobRunning == fjConnect) return;
  if (N7->Checked()) FUpdater.Connect();  // a new attempt is not stopped by an earlier close
  if (!LeavePending(fjConnect)) N7->SetChecked(false);
}

// The update takes a copy of the opened image, so that a file opened while it runs does not
// change what is written.
void TFirmwareWindowBase::N8Click(TObject*) {
  std::vector<std::string> memo;
  std::string refusal;
  bool ok = FUpdater.CheckUpdateRequest(FImage, Link().DeviceKind.load(), memo, refusal);
  for (const std::string& line : memo) Memo1->Lines()->Add(line);
  if (!refusal.empty() && ShowNotice) ShowNotice(refusal);
  // the image is taken only for an update that will run: a running update keeps its own
  if (ok && (!FirmwareWorkerBusy || FirmwareJobRunning == fjStatusPoll)) FJobImage = FImage;
  if (ok && LeavePending(fjUpdate)) {
    FUpdater.FirmwareStopFlag = false;  // an earlier close does not stop the update asked now
    FUpdateStopped = false;
    StartPendingJob();
  }
}

void TFirmwareWindowBase::N9Click(TObject*) {
  if (LeavePending(fjRestore)) StartPendingJob();
}

void TFirmwareWindowBase::LeaveBootloader() {
  if (LeavePending(fjLeave)) StartPendingJob();
}

void TFirmwareWindowBase::SendVerifyRequest() {
  if (!LeavePending(fjVerify)) return;
  FJobImage = FImage;  // no command's job runs: the worker reads it only for the job left now
  StartPendingJob();
}

void TFirmwareWindowBase::D1Click(TObject*) { LeaveBootloader(); }

// After an update that went through the user is asked once whether to leave the bootloader, once
// the update's job has ended (its last pause), so that the answer is the window's next command.
// Another question of the window on screen (the one whether to stop the update, say, before it
// closes) goes first: this one waits for a tick after it. A close held back by the update asks it
// itself as it is carried out.
void TFirmwareWindowBase::Timer1Timer(TObject*) {
  if (!FUpdater.UpdateFinished || (FirmwareWorkerBusy && FirmwareJobRunning != fjStatusPoll)) return;
  if (controller::QuestionOnScreen(*this) || controller::CloseWaits(*this)) return;
  FUpdater.UpdateFinished = false;
  if (AskToLeave().value_or(false)) LeaveBootloader();
}

std::optional<bool> TFirmwareWindowBase::AskToLeave() {
  const std::optional<bool> Answer = controller::AskWindowQuestion(*this, AskLeaveBootloader);
  // once the desktop is gone the default answers; a controller it keeps in its bootloader is said
  if (Answer == false && DesktopGone())
    std::fprintf(stderr, "orvalin: выход из загрузчика: %sконтроллер остается в режиме загрузчика\n",
                 ProgramCut() ? "программа контроллера неполная, " : "");
  return Answer;
}

// A window shown again says where its controller is now, not what its last showing left: the
// status polls count their answers afresh, and the panel says what the link knows meanwhile.
void TFirmwareWindowBase::ShowWhereControllerIs() {
  using namespace controller;
  FUpdater.UpdateFinished = false;
  LeavingBootloader = false;
  FUpdater.LinkChanged();
  Memo1->Lines()->Clear();
  if (!DeviceLine.empty() && InBootloader(Link())) Memo1->Lines()->Add(DeviceLine);
  LbStatus->SetCaption("- - -");
  kGauge1->SetProgress(0);
  kLabel13->SetCaption("---");
  const bool Selka = FUpdater.Window() == TFirmwareWindow::Selka;
  const int Kind = Link().CurrentDevice.load() ? Link().DeviceKind.load() : int(dkNone);
  if (Kind == dkModem) SetPanel(kLogOrange, ControllerInBootloader() ? InBootloaderText : "Контроллер не подключен");
  else if (Selka && Kind == dkBootloader) SetPanel(kLogOrange, InBootloaderText);
  else if (Selka && Kind == dkSelka) SetPanel(kLogOrange, "Контроллер не в режиме загрузчика");
  else SetPanel(kLogFuchsia, Selka ? "Контроллер не подключен к USB" : "Не подключен USB модем");
  // an update cut short between the erase and a matching checksum is said at every showing until
  // one gets through
  if (FUpdater.ProgramCutOn.load() != dkNone) {
    Memo1->Lines()->Add("Обновление прошивки не завершено!");
    Memo1->Lines()->Add("Программа контроллера неполная, повторите обновление.");
    LbStatus->SetCaption("Программа контроллера неполная");
  }
}

void TFirmwareWindowBase::FormShow(TObject*) {
  FLeaveAtClose = false;
  FUpdateStopped = false;
  controller::CentreOnWorkArea(*this);
  if (!FirmwareWorkerBusy) ShowWhereControllerIs();
  // the question after an update is looked for while the window is open, not all day long
  Timer1->SetEnabled(true);
  controller::ShowRefusals(Link(), [this](const std::string& S) { Memo1->Lines()->Add(S); });
  if (Button3->CanFocus()) Button3->SetFocus();
}

// A running job stops at its next look at the stop flag, and the timer starts no more (but the
// command left at the closing).
void TFirmwareWindowBase::FormClose(TObject*, TCloseAction&) {
  FUpdater.FirmwareStopFlag = true;
  if (FirmwareJobPending.load() == fjStatusPoll) TimerThread->SetEnabled(false);
  Timer1->SetEnabled(false);
}

void TFirmwareWindowBase::FormCloseQuery(TObject*, bool& CanClose) {
  if (RunsUnfinishedJob()) {
    CanClose = controller::MayCloseOverJob(*this, *this);
    // stopped, the update left no main program to go back to
    if (!CanClose || FUpdateStopped) return;
  }
  AskLeaveAtClose();
}

bool TFirmwareWindowBase::OffersLeave() const {
  return !LeavingBootloader && FirmwareJobPending.load() != fjLeave && ControllerInBootloader();
}

// However the window closes, a controller left in its bootloader is offered back to its main
// program, every time (a "Нет" given before held for its moment only), unless it is on its way
// there. The question after an update is this one. A command's job that runs goes to its end
// first (an update that installs, an attempt to connect that the close stops): the "Да" leaves
// the command for the closed window's timer, after it.
void TFirmwareWindowBase::AskLeaveAtClose() {
  if (!OffersLeave()) return;
  FLeaveAtClose = true;
  FUpdater.UpdateFinished = false;
  if (!AskToLeave().value_or(false)) return;
  if (FirmwareWorkerBusy && FirmwareJobRunning != fjStatusPoll) {
    FPendingKind = FUpdater.KindFor(Link().DeviceKind.load());
    FirmwareJobPending = fjLeave;
    TimerThread->SetEnabled(true);
    return;
  }
  LeaveBootloader();
}

// The program's end closes the window as far as its controller goes: an open window asks what
// its close asks (not after the update the user has just stopped), and the leave asked for, now or
// at an earlier close, is sent before the link stops, after the job that runs (stopped as the
// window's close stops it: an update that installs runs to its end). The window shows its lines
// meanwhile; another window's job that holds the link is waited for a few seconds at most.
void TFirmwareWindowBase::LeaveControllerAtProgramEnd() {
  if (Visible() && !FUpdateStopped && OffersLeave()) {
    controller::BringForwardToAsk(*this);
    AskLeaveAtClose();
  }
  const bool LeaveRuns = FirmwareWorkerBusy && FirmwareJobRunning == fjLeave;
  if (FirmwareJobPending.load() != fjLeave && !LeaveRuns) return;
  FUpdater.FirmwareStopFlag = true;
  for (int Try = 0; Try < 50; ++Try) {
    while (FirmwareWorkerBusy) {
      CheckSynchronize(50);
      if (!DesktopGone() && HandleAllocated()) UpdateWindow(Handle());
    }
    if (FirmwareJobPending.load() != fjLeave) return;
    if (Try > 0) CheckSynchronize(100);  // the link was busy: the other job is given time to end
    TimerThreadTimer(TimerThread);
  }
}

void TFirmwareWindowBase::Button3Click(TObject*) { Close(); }

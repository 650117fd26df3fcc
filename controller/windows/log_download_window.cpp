#include "controller/windows/log_download_window.h"

#include "classlib/dialogs.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "common/remembered_folders.h"
#include "controller/link.h"
#include "skin/controls/controls_registry.h"

using controller::OnUiThread;

TnewThread::~TnewThread() {
  if (!Suspended() && !Finished()) WaitFor();
}

void TnewThread::Execute() {
  TForm5* w = FWindow;
  w->RunJob(FJob);
  Synchronize([w] { w->Gauge1->Invalidate(); });
  w->LogJobRunning = TForm5::ljPing;
  w->LogWorkerBusy = false;
}

TForm5::TForm5(TComponent* AOwner, controller::TLink& ALink) : TEscapeForm(AOwner), TLinkWindow(ALink) {
  TLayoutBindings b;
  b.Field("panDevState", panDevState)
      .Field("Gauge1", Gauge1)
      .Field("ListView1", ListView1)
      .Field("Button9", Button9)
      .Field("Button6", Button6)
      .Field("Button1", Button1)
      .Field("ProgressBar1", ProgressBar1)
      .Field("Memo1", Memo1)
      .Field("Panel1", Panel1)
      .Field("Label1", Label1)
      .Field("Button2", Button2)
      .Field("tmrFindDevice", tmrFindDevice)
      .Field("Timer1", Timer1)
      .Field("kPathDialog1", kPathDialog1);
  b.On("FormShow", this, &TForm5::FormShow)
      .On("FormClose", this, &TForm5::FormClose)
      .On("Button9Click", this, &TForm5::Button9Click)
      .On("Button6Click", this, &TForm5::Button6Click)
      .On("Button1Click", this, &TForm5::Button1Click)
      .On("Button2Click", this, &TForm5::Button2Click)
      .On("Panel1Click", this, &TForm5::Panel1Click)
      .On("ListView1SelectItem", this, &TForm5::ListView1SelectItem)
      .On("tmrFindDeviceTimer", this, &TForm5::tmrFindDeviceTimer)
      .On("Timer1Timer", this, &TForm5::Timer1Timer);
  RegisterCommonControls();
  skin::RegisterSkinControls();
  LoadLayout("TForm5", b);
  // Escape dismisses the status panel's "OK" while it shows; otherwise it closes the window
  Button2->SetCancel(true);
  ChooseFolder = [this](std::string& Folder) {
    kPathDialog1->Path = Folder;
    if (!kPathDialog1->Execute()) return false;
    Folder = kPathDialog1->Path;
    return true;
  };
  ConfirmErase = [](const std::string& Question) {
    // Yes erases every log on the controller: Enter keeps them
    return MessageDlg(Question, mtConfirmation, mbYesNo, 0, mbNo) == mrYes;
  };
  AskStopDownload = [] {
    return controller::AskToStopJob(
        "Идет загрузка записей полета.\rЕсли прервать ее, уже загруженная часть сохранится как неполный файл "
        "и загрузку придется повторить.\rПрервать загрузку?");
  };
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
}

TForm5::~TForm5() {
  // the worker may be waiting for this thread: its wait serves those calls
  if (tmrFindDevice) tmrFindDevice->SetEnabled(false);
  FWorker.reset();
}

void TForm5::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.LogLinkUp = [this] { LogWindowLinkUp(); };
  Hooks.LogLinkDown = [this] { LogWindowLinkDown(); };
  Hooks.LogPanel = [this](uint32_t Colour, const std::string& Text) {
    panDevState->SetColor(TColor(Colour));
    panDevState->SetCaption(Text);
  };
  controller::BindRefusals(Hooks, *this, [this](const std::string& S) { Memo1->Lines()->Add(S); });
  controller::BindBootloaderState(Hooks, [this](bool In) { ShowNoController(In); });
  // the Tarvo's main program went or came back: as with a modem that comes, its pings connect it,
  // counted from none
  controller::BindModemBootloaderState(Hooks, [this](bool) {
    if (Link().DeviceKind.load() != controller::dkModem) return;
    controller::StartConnectionOver(Link());
    if (Visible()) SetButtons(false);
    ShowTarvoNotConnected();
  });
}

void TForm5::ShowNoController(bool InBootloader) {
  if (Visible()) SetButtons(false);
  panDevState->SetColor(TColor(InBootloader ? controller::kLogOrange : controller::kLogFuchsia));
  panDevState->SetCaption(InBootloader ? controller::InBootloaderText : "Не подключен USB модем");
}

// A Tarvo in its bootloader has no logs to list: the window says where it is, and its buttons stay
// off until its main program answers.
void TForm5::ShowTarvoNotConnected() {
  const bool Boot = controller::InBootloaderBehindModem(Link());
  if (Boot) SetButtons(false);
  panDevState->SetColor(TColor(controller::kLogOrange));
  panDevState->SetCaption(Boot ? controller::InBootloaderText : "Контроллер не подключен");
}

// ---- workers ----

// The pending job is taken and a ping left pending: the timer's next worker pings unless a button
// leaves another job.
void TForm5::StartWorker() {
  LogWorkerBusy = true;
  FWorker.reset();  // the previous one has ended (its busy flag was cleared)
  const int job = LogJobPending.exchange(ljPing);
  LogJobRunning = job;
  FWorkerOutlivedDevice = false;
  FWorker = std::make_unique<TnewThread>(this, job);
  FWorker->Start();
}

// A click while the ping runs is taken when the ping ends; a list, a download or an erase is not
// queued behind another (what it works on may change under the one before it): the user asks again.
bool TForm5::MayAskLogJob(int Job) {
  std::optional<int> running;
  if (LogWorkerBusy) running = LogJobRunning.load();
  return controller::MayLeaveCommand({ljPing, running, LogJobPending.load(), Job},
                                     [this](const std::string& S) { Memo1->Lines()->Add(S); });
}

void TForm5::AskLogJob(int Job) {
  LogJobPending = Job;
  if (!LogWorkerBusy && Link().DeviceKind.load() != controller::dkModem) StartWorker();
  else tmrFindDevice->SetEnabled(true);  // its next tick after the running ping starts it
}

// The device's files are listed unless their listing runs already; the listing of a device that
// went in the meantime does not count.
void TForm5::ListFiles() {
  if (!ListingRuns()) AskLogJob(ljList);
}

controller::TLogCallbacks TForm5::WorkerCallbacks(int Job) {
  controller::TLogCallbacks c;
  // Of the window's jobs the program's close lets only a download run on to its end: once the
  // desktop is gone its lines tell how it ended. A listing, a ping or an erase the close cuts
  // short loses nothing, and nothing it says then is the controller's doing.
  c.Message = OnUiThread<const std::string&>(controller::JobLines(
      Job == ljDownload ? "загрузка записей полета" : nullptr, [this](const std::string& S) { Memo1->Lines()->Add(S); }));
  c.ShowStatus = OnUiThread<bool, const std::string&>([this](bool Ok, const std::string& S) { ShowLogStatus(Ok, S); });
  c.HideStatus = OnUiThread<>([this] { HideLogStatus(); });
  c.Gauge = OnUiThread<int>([this](int P) { Gauge1->SetProgress(P); });
  c.Progress = OnUiThread<int>([this](int P) { ProgressBar1->SetPosition(P); });
  c.ClearList = OnUiThread<>([this] { ListView1->Items()->Clear(); });
  c.AddItem = OnUiThread<const std::string&>([this](const std::string& S) { ListView1->Items()->Add()->SetCaption(S); });
  c.FileSaved = OnUiThread<const std::string&>([this](const std::string& S) { FDownloaded.insert(S); });
  // A ping that ended after its device went counts for nothing (the connection started over):
  // the window shows a connection only while the link's flag says so.
  c.Connected = OnUiThread<>([this] {
    if (!Link().ControllerConnected.load()) return;
    SetButtons(true);
    panDevState->SetColor(TColor(controller::kLogGreen));
    panDevState->SetCaption("Контроллер подключен");
    // the next timer tick lists the logs, unless a job the user asked for goes first
    int idle = ljPing;
    LogJobPending.compare_exchange_strong(idle, ljList);
    if (Link().DeviceKind.load() == controller::dkSelka) ShowLogStatus(false, "Загрузка списка файлов");
  });
  c.Disconnected = OnUiThread<>([this] {
    if (Link().ControllerConnected.load()) return;
    SetButtons(false);
    ProgressBar1->SetPosition(0);
    ListView1->Items()->Clear();
    Gauge1->SetProgress(0);
    ShowTarvoNotConnected();
  });
  return c;
}

void TForm5::RunJob(int Job) {
  controller::TLogCallbacks c = WorkerCallbacks(Job);
  switch (Job) {
    case ljPing:
      FDownloader.PollLogController(Link(), c);
      break;
    case ljList:
      FDownloader.ListLogFiles(Link(), c);
      break;
    case ljDownload:
      FDownloader.DownloadLogFiles(Link(), FSelection, FFolder, c);
      break;
    case ljErase:
      FDownloader.EraseLogFiles(Link(), c);
      break;
    default: break;
  }
}

// ---- the window ----

void TForm5::SetButtons(bool Enabled) {
  for (skin::TkButton* b : {Button1, Button6, Button9}) b->SetEnabled(Enabled);
}

// With the modem the controller is reached by the timer's pings, which start unconnected; a USB
// controller's files are listed at once. A listing that runs as the window shows (it began as the
// controller came, the window hidden) is this showing's: what it has shown so far (the files, the
// gauge, its status) stays, and it is not asked again.
void TForm5::FormShow(TObject*) {
  controller::CentreOnWorkArea(*this);
  const bool Listing = ListingRuns();
  if (!Listing) HideLogStatus();
  // The list shows the file names in columns of 180 pixels.
  if (ListView1->ColumnCount() == 0) ListView1->AddColumn("", 180);
  else ListView1->Columns(0)->SetWidth(180);
  if (!Listing) {
    Gauge1->SetProgress(0);
    ListView1->Items()->Clear();
  }
  Memo1->Lines()->Clear();
  controller::ShowRefusals(Link(), [this](const std::string& S) { Memo1->Lines()->Add(S); });
  // the Selka's bootloader has no files to list: the window says where the controller is
  bool current = Link().CurrentDevice.load() != nullptr && !controller::InBootloader(Link());
  bool modem = Link().DeviceKind.load() == controller::dkModem;
  if (controller::InBootloader(Link())) ShowNoController(true);
  if (current && !modem && !Listing) ShowLogStatus(false, "Загрузка списка файлов");
  SetButtons(Link().ControllerConnected.load());
  if (current && !modem) ListFiles();
  if (modem) {
    ShowTarvoNotConnected();
    controller::StartConnectionOver(Link());
    // the listing the last showing's connection left pending waits for this one's (the controller
    // may have gone into its bootloader meanwhile)
    LogJobPending = ljPing;
    tmrFindDevice->SetEnabled(true);
  } else if (current) {
    Timer1->SetEnabled(true);
  }
}

void TForm5::FormClose(TObject*, TCloseAction&) { tmrFindDevice->SetEnabled(false); }

void TForm5::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = controller::MayCloseOverJob(*this, *this);
}

// The download goes on while the question is on screen; a "Да" given once it has ended stops
// nothing (the window says the download ended).
bool TForm5::MayStopUnfinishedJob() {
  if (!controller::AskWindowQuestion(*this, AskStopDownload).value_or(false)) return false;
  if (RunsUnfinishedJob()) FDownloader.StopFlag = true;
  return true;
}

void TForm5::Button9Click(TObject*) {
  if (!MayAskLogJob(ljList)) return;
  ShowLogStatus(false, "Загрузка списка файлов");
  AskLogJob(ljList);
}

// Nothing to download, or nothing chosen, is said in the list and in the status panel. The folder
// is asked before the job starts; a job that started meanwhile makes the window say it is busy.
void TForm5::Button6Click(TObject*) {
  std::string refusal;
  if (ListView1->Items()->Count() == 0)
    refusal = "Нет файлов для загрузки!";
  else if (ListView1->SelCount() == 0)
    refusal = "Файлы не выбраны!";
  if (!refusal.empty()) {
    Memo1->Lines()->Add(refusal);
    ShowLogStatus(true, refusal);
    return;
  }
  // the dialog starts in the folder the last logs went to
  std::string folder = RememberedFolder(kLogDownloadFolder, GetCurrentDir());
  if (!ChooseFolder || !ChooseFolder(folder)) return;
  RememberFolder(kLogDownloadFolder, folder);
  if (!MayAskLogJob(ljDownload)) return;
  // no download runs: what it takes is not read by a worker now
  FFolder = folder;
  FDownloader.StopFlag = false;  // an earlier stop does not stop the download asked now
  FSelection.assign(size_t(ListView1->Items()->Count()), false);
  for (int i = 0; i < ListView1->Items()->Count(); ++i) FSelection[size_t(i)] = ListView1->Items()->Item(i)->Selected();
  AskLogJob(ljDownload);
}

std::string TForm5::EraseQuestion() const {
  const int Listed = ListView1->Items()->Count();
  std::string Text = "Будут стерты все файлы в контроллере";
  if (Listed > 0) {
    int NotDownloaded = 0;
    for (int i = 0; i < Listed; ++i) NotDownloaded += !FDownloaded.count(ListView1->Items()->Item(i)->Caption());
    Text += " (всего: " + std::to_string(Listed) + ", " +
            (NotDownloaded ? "не загружено: " + std::to_string(NotDownloaded) : std::string("все загружены")) + ")";
  }
  return Text + ", а не только выбранные.\rВы уверены что хотите стереть файлы?";
}

void TForm5::Button1Click(TObject*) {
  if (!ConfirmErase || !ConfirmErase(EraseQuestion()) || !MayAskLogJob(ljErase)) return;
  FDownloaded.clear();
  AskLogJob(ljErase);
}

void TForm5::Button2Click(TObject*) { HideLogStatus(); }

void TForm5::Panel1Click(TObject*) {}

void TForm5::ListView1SelectItem(TObject*, TListItem*, bool) { Button6->SetEnabled(ListView1->SelCount() > 0); }

// Only the modem's Tarvo is pinged: otherwise the timer only starts a job left pending behind a
// running one, and then rests until a job or the modem needs it again.
void TForm5::tmrFindDeviceTimer(TObject*) {
  if (LogWorkerBusy) return;
  if (Link().DeviceKind.load() != controller::dkModem && LogJobPending.load() == ljPing) {
    tmrFindDevice->SetEnabled(false);
    return;
  }
  StartWorker();
}

// The panel shows on the status timer's tick, not at once: a job that ends first hides it before
// it is ever seen.
void TForm5::ShowLogStatus(bool WithOk, const std::string& Text) {
  FStatusWithOk = WithOk;
  FStatusText = Text;
  Timer1->SetEnabled(true);
}

void TForm5::Timer1Timer(TObject*) {
  Timer1->SetEnabled(false);
  Label1->SetCaption(FStatusText);
  SetButtons(false);
  Button2->SetVisible(FStatusWithOk);
  Panel1->SetHeight(FStatusWithOk ? 97 : 57);
  Panel1->SetVisible(true);
  // The buttons under the panel went grey: its "OK" takes the keyboard (Enter, Space), which
  // would otherwise rest on no control, where Space opens the window's menu.
  if (FStatusWithOk && Button2->CanFocus()) Button2->SetFocus();
}

void TForm5::HideLogStatus() {
  // a status hidden before its timer showed it stays hidden
  Timer1->SetEnabled(false);
  const bool HadKeyboard = Button2->Focused();
  Panel1->SetVisible(false);
  Button1->SetEnabled(true);
  Button9->SetEnabled(true);
  // the files still chosen can be downloaded again without choosing them anew
  Button6->SetEnabled(ListView1->SelCount() > 0);
  if (HadKeyboard && ListView1->CanFocus()) ListView1->SetFocus();
}

// A modem that arrives waits for the pings to connect, counted from none whatever the modem before
// it had; a USB controller's files are listed at once, or as soon as a job of the device before
// it has ended.
void TForm5::LogWindowLinkUp() {
  controller::StartConnectionOver(Link());
  if (Visible()) SetButtons(true);
  if (Link().DeviceKind.load() == controller::dkModem) {
    ShowTarvoNotConnected();
    if (Visible()) tmrFindDevice->SetEnabled(true);
    return;
  }
  ShowLogStatus(false, "Загрузка списка файлов");
  ListFiles();
}

// The window starts over: the connection is counted anew, and a job asked of the device that went
// is not carried over to the next one.
void TForm5::LogWindowLinkDown() {
  FDownloaded.clear();
  controller::StartConnectionOver(Link());
  LogJobPending = ljPing;
  FWorkerOutlivedDevice = LogWorkerBusy.load();
  if (Visible()) {
    SetButtons(false);
    ProgressBar1->SetPosition(0);
    Gauge1->SetProgress(0);
    ListView1->Items()->Clear();
  }
  panDevState->SetColor(TColor(controller::kLogFuchsia));
  panDevState->SetCaption("Не подключен USB модем");
}

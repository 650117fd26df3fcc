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

// The job is taken and a ping left pending: the timer's next worker pings unless a button leaves
// another job.
void TnewThread::Execute() {
  TForm5* w = FWindow;
  w->LogWorkerBusy = true;
  int job = w->LogJobPending.exchange(TForm5::ljPing);
  w->RunJob(job);
  Synchronize([w] { w->Gauge1->Invalidate(); });
  w->LogWorkerBusy = false;
}

TForm5::TForm5(TComponent* AOwner) : TForm(AOwner) {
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
  ChooseFolder = [this](std::string& Folder) {
    kPathDialog1->Path = Folder;
    if (!kPathDialog1->Execute()) return false;
    Folder = kPathDialog1->Path;
    return true;
  };
  ConfirmErase = [] {
    return MessageDlg("Вы уверены что хотите стереть файлы?", mtConfirmation, mbYesNo) == mrYes;
  };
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
}

// ---- workers ----

void TForm5::StartWorker() {
  LogWorkerBusy = true;
  FWorker.reset();  // the previous one has ended (its busy flag was cleared)
  FWorker = std::make_unique<TnewThread>(this);
  FWorker->Start();
}

void TForm5::StartLogJob(int Job, bool FromButton) {
  if (LogWorkerBusy) return;
  LogJobPending = Job;
  if (FromButton && controller::HostLink().DeviceKind.load() == controller::dkModem) return;  // the timer starts it
  StartWorker();
}

controller::TLogCallbacks TForm5::WorkerCallbacks() {
  controller::TLogCallbacks c;
  c.Message = OnUiThread<const std::string&>([this](const std::string& S) { Memo1->Lines()->Add(S); });
  c.ShowStatus = OnUiThread<bool, const std::string&>([this](bool Ok, const std::string& S) { ShowLogStatus(Ok, S); });
  c.HideStatus = OnUiThread<>([this] { HideLogStatus(); });
  c.Gauge = OnUiThread<int>([this](int P) { Gauge1->SetProgress(P); });
  c.Progress = OnUiThread<int>([this](int P) { ProgressBar1->SetPosition(P); });
  c.ClearList = OnUiThread<>([this] { ListView1->Items()->Clear(); });
  c.AddItem = OnUiThread<const std::string&>([this](const std::string& S) { ListView1->Items()->Add()->SetCaption(S); });
  c.Connected = OnUiThread<>([this] {
    SetButtons(true);
    panDevState->SetColor(TColor(controller::kLogGreen));
    panDevState->SetCaption("Контроллер подключен");
    LogJobPending = ljList;  // the next timer tick lists the logs
    if (controller::HostLink().DeviceKind.load() == controller::dkSelka) ShowLogStatus(false, "Загрузка списка файлов");
  });
  c.Disconnected = OnUiThread<>([this] {
    SetButtons(false);
    ProgressBar1->SetPosition(0);
    ListView1->Items()->Clear();
    Gauge1->SetProgress(0);
    panDevState->SetColor(TColor(controller::kLogOrange));
    panDevState->SetCaption("Контроллер не подключен");
  });
  return c;
}

void TForm5::RunJob(int Job) {
  controller::TLogCallbacks c = WorkerCallbacks();
  switch (Job) {
    case ljPing:
      FDownloader.PollLogController(controller::HostLink(), c);
      break;
    case ljList:
      FDownloader.ListLogFiles(controller::HostLink(), c);
      break;
    case ljDownload:
      FDownloader.DownloadLogFiles(controller::HostLink(), FSelection, FFolder, c);
      break;
    case ljErase:
      FDownloader.EraseLogFiles(controller::HostLink(), c);
      break;
    default: break;
  }
}

// ---- the window ----

void TForm5::SetButtons(bool Enabled) {
  for (skin::TkButton* b : {Button1, Button6, Button9}) b->SetEnabled(Enabled);
}

// With the modem the controller is reached by the timer's pings, which start unconnected; a USB
// controller's files are listed at once.
void TForm5::FormShow(TObject*) {
  controller::CentreOnWorkArea(*this);
  HideLogStatus();
  // The list shows the file names in columns of 180 pixels.
  if (ListView1->ColumnCount() == 0) ListView1->AddColumn("", 180);
  else ListView1->Columns(0)->SetWidth(180);
  Gauge1->SetProgress(0);
  ListView1->Items()->Clear();
  Memo1->Lines()->Clear();
  bool current = controller::HostLink().CurrentDevice.load() != nullptr;
  bool modem = controller::HostLink().DeviceKind.load() == controller::dkModem;
  if (current && !modem) ShowLogStatus(false, "Загрузка списка файлов");
  SetButtons(controller::HostLink().ControllerConnected.load());
  if (current && !LogWorkerBusy && !modem) {
    LogJobPending = ljList;
    StartWorker();
  }
  if (modem) {
    panDevState->SetColor(TColor(controller::kLogOrange));
    panDevState->SetCaption("Контроллер не подключен");
    controller::HostLink().ControllerConnected = false;
    controller::HostLink().PingCounter = 0;
    tmrFindDevice->SetEnabled(true);
  } else if (current) {
    Timer1->SetEnabled(true);
  }
}

void TForm5::FormClose(TObject*, TCloseAction&) { tmrFindDevice->SetEnabled(false); }

void TForm5::Button9Click(TObject*) {
  if (LogWorkerBusy) return;
  ShowLogStatus(false, "Загрузка списка файлов");
  StartLogJob(ljList, true);
}

// Nothing to download, or nothing chosen, is said in the list and in the status panel. The folder
// is asked before the job starts; a job that started meanwhile wins.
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
  if (!ChooseFolder || !ChooseFolder(folder) || LogWorkerBusy) return;
  RememberFolder(kLogDownloadFolder, folder);
  FFolder = folder;
  FSelection.assign(size_t(ListView1->Items()->Count()), false);
  for (int i = 0; i < ListView1->Items()->Count(); ++i) FSelection[size_t(i)] = ListView1->Items()->Item(i)->Selected();
  StartLogJob(ljDownload, true);
}

void TForm5::Button1Click(TObject*) {
  if (ConfirmErase && ConfirmErase() && !LogWorkerBusy) StartLogJob(ljErase, true);
}

void TForm5::Button2Click(TObject*) { HideLogStatus(); }

void TForm5::Panel1Click(TObject*) {}

void TForm5::ListView1SelectItem(TObject*, TListItem*, bool) { Button6->SetEnabled(ListView1->SelCount() > 0); }

void TForm5::tmrFindDeviceTimer(TObject*) {
  if (!LogWorkerBusy) StartWorker();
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
}

void TForm5::HideLogStatus() {
  // a status hidden before its timer showed it stays hidden
  Timer1->SetEnabled(false);
  Panel1->SetVisible(false);
  Button1->SetEnabled(true);
  Button9->SetEnabled(true);
  // the files still chosen can be downloaded again without choosing them anew
  Button6->SetEnabled(ListView1->SelCount() > 0);
}

// A modem that arrives waits for the pings to connect; a USB controller's files are listed at once.
void TForm5::LogWindowLinkUp() {
  if (Visible()) SetButtons(true);
  if (controller::HostLink().DeviceKind.load() == controller::dkModem) {
    panDevState->SetColor(TColor(controller::kLogOrange));
    panDevState->SetCaption("Контроллер не подключен");
    return;
  }
  ShowLogStatus(false, "Загрузка списка файлов");
  if (!LogWorkerBusy) {
    LogJobPending = ljList;
    StartWorker();
  }
}

void TForm5::LogWindowLinkDown() {
  if (Visible()) {
    SetButtons(false);
    ProgressBar1->SetPosition(0);
    Gauge1->SetProgress(0);
    ListView1->Items()->Clear();
  }
  panDevState->SetColor(TColor(controller::kLogFuchsia));
  panDevState->SetCaption("Не подключен USB модем");
}

#include "viewer/main_window.h"

#include <algorithm>

#include <cmath>

#include "chart/sort_helpers.h"
#include "classlib/dialogs.h"
#include "classlib/streaming.h"
#include "classlib/threads.h"
#include "common/remembered_folders.h"
#include "common/text_helpers.h"
#include "controller/link.h"
#include "controller/windows/balloons.h"
#include "controller/windows/firmware_window_base.h"
#include "controller/windows/link_window.h"
#include "controller/windows/settings_window_kit.h"
#include "platform/print/print.h"
#include "platform/user/display_backend.h"  // DesktopGone
#include "report/report.h"
#include "viewer/event_list_window.h"
#include "viewer/marker_windows.h"
#include "viewer/view_options_window.h"

int32_t LogModel = 0;
std::atomic<int32_t> IdleConnectionTicks{0};

namespace {
constexpr int kRightPanelWidth = 318;

// The menu entries that open a window, and the window each one opens.
const std::map<std::string, std::string>& MenuWindows() {
  static const std::map<std::string, std::string> m = {
      {"MDownload", "TForm5"},       {"MTarvoSettings", "TForm6"}, {"MTarvoTest", "TForm23"},
      {"MTarvoFirmware", "TFormUpdFwTarvo"}, {"MSelkaSettings", "TForm14"}, {"MSelkaTest", "TForm21"},
      {"MSelkaFirmware", "TForm11"}, {"MMorvinSettings", "TForm12"}, {"MErrors", "TForm3"},
      {"MEvents", "TForm8"},         {"MGraphTarvo", "TFormGrpTarvo"}, {"MGraphSelka", "TFormGrpSelka"},
      {"MGraphMorvin", "TForm2"},    {"MLineWidths", "TForm9"},    {"MViewOptions", "TForm19"},
      {"MAbout", "TForm13"},
      // hidden items: the first-stage settings and the system settings are not offered
      {"MSelkaFirstStage", "TForm18"}, {"MSystemSettings", "TForm10"}};
  return m;
}
}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  WarningDialog = [this](const std::string& Text) {
    return Application->MessageBox(Text, "Предупреждение", MB_OK | MB_ICONWARNING);
  };
  LinkWindowVisible = [this] {
    for (const char* n : {"TForm23", "TForm6", "TForm5"})
      if (TCustomForm* f = WindowNamed(n); f && f->Visible()) return true;
    return false;
  };
  TLayoutBindings b;
  b.Field("Chart1", Chart1)
      .Field("SpeedButton1", SpeedButton1)
      .Field("kScrollBox1", kScrollBox1)
      .Field("PanelCgf", PanelCgf)
      .Field("kMemo1", kMemo1)
      .Field("Panel3", Panel3)
      .Field("Panel4", Panel4)
      .Field("Panel5", Panel5)
      .Field("Panel6", Panel6)
      .Field("Timer1", Timer1)
      .Field("TmrIdleConnection", TmrIdleConnection)
      .Field("tmrFindDevice", tmrFindDevice)
      .Field("MainMenu1", MainMenu1)
      .Field("U1", U1)
      .Field("MGraphTarvo", MGraphTarvo)
      .Field("MGraphSelka", MGraphSelka)
      .Field("MGraphMorvin", MGraphMorvin)
      .Field("MOpen", MOpen)
      .Field("kOpenDialog1", kOpenDialog1)
      .Field("kSaveDialog1", kSaveDialog1)
      .Field("kSaveDialogExport", kSaveDialogExport)
      .Field("SavePictureDialog1", SavePictureDialog1)
      .Field("PrintDialog1", PrintDialog1);
  b.On("FormShow", this, &TForm1::FormShow)
      .On("FormClose", this, &TForm1::FormClose)
      .On("FormResize", this, &TForm1::FormResize)
      .On("Chart1Resize", this, &TForm1::Chart1Resize)
      .On("SpeedButton1Click", this, &TForm1::SpeedButton1Click)
      .On("Timer1Timer", this, &TForm1::Timer1Timer)
      .On("TmrIdleConnectionTimer", this, &TForm1::TmrIdleConnectionTimer)
      .On("tmrFindDeviceTimer", this, &TForm1::tmrFindDeviceTimer)
      .On("U1Click", this, &TForm1::U1Click)
      .On("Panel5Click", this, &TForm1::Panel5Click)
      .On("Panel6Click", this, &TForm1::Panel6Click)
      .On("SummaryPanelMouseDown", this, &TForm1::SummaryPanelMouseDown)
      .On("RightPanelMouseWheel", this, &TForm1::RightPanelMouseWheel)
      .On("ShowWindowItemClick", this, &TForm1::ShowWindowItemClick)
      .On("N30Click", this, &TForm1::N30Click)
      .On("MExitClick", this, &TForm1::MExitClick)
      .On("N18Click", this, &TForm1::N18Click)
      .On("N51Click", this, &TForm1::N51Click)
      .On("N31Click", this, &TForm1::N31Click)
      .On("N17Click", this, &TForm1::N17Click)
      .On("N19Click", this, &TForm1::N19Click);
  BindPanelControls(b);
  RegisterChartClasses();
  RegisterCommonControls();
  RegisterMaskEdit();
  RegisterDialogs();
  LoadLayout("TForm1", b);
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
  RunFileDialog = [](TOpenDialog& Dialog) { return Dialog.Execute(); };
  RunPrintDialog = [](TPrintDialog& Dialog) { return Dialog.Execute(); };
  ShowFileError = [this](const std::string& Text) { Application->MessageBox(Text, "Ошибка", MB_OK | MB_ICONERROR); };
  ShowFileWritten = [](const std::string& Text) {
    Application->MessageBox(Text, "Печать в файл", MB_OK | MB_ICONINFORMATION);
  };
  InstallFolderStore();
  InstallPrintToFilePrompts();
  OpenLogDialog = [this](std::string& FileName) {
    // Where logs were last downloaded or opened; the last log's name where that is its folder.
    const std::string folder = RememberedFolder(kLogDownloadFolder, GetCurrentDir());
    const std::string name = !FileName.empty() && ExtractFileDir(ExpandFileName(FileName)) == folder
                                 ? ExtractFileName(FileName)
                                 : std::string();
    if (!RunRememberingDialog(*kOpenDialog1, kLogDownloadFolder, name, folder)) return false;
    FileName = kOpenDialog1->FileName;
    return true;
  };
  ShowLoadError = [this](const std::string& Text) { Application->MessageBox(Text, "Ошибка", MB_OK | MB_ICONERROR); };
  ShowLoadWarning = [this](const std::string& Text) {
    Application->MessageBox(Text, "Предупреждение", MB_OK | MB_ICONWARNING);
  };
  LogChart = std::make_unique<TLogChart>(*Chart1, this, FlightLog, Settings.View);
  BindChart();
  // The link's workers reach the windows only through the window system's dispatcher.
  controller::InstallUiDispatcher([this] {
    if (HandleAllocated()) PostMessageA(Handle(), kRunLinkCalls, 0, 0);
  });
  controller::TControllerWindowHost& host = controller::WindowHost();
  host.ConnectionLine = [this](const std::string& Line) { kMemo1->Lines()->Add(Line); };
  host.Window = [this](const std::string& Name) { return WindowNamed(Name); };
  host.LinkUsed = [] { IdleConnectionTicks = 0; };
  HID = std::make_unique<controller::THidDeviceController>();
  DeviceLink = std::make_unique<controller::TDeviceLink>(*HID, ProgramLink());
  DeviceLink->Hooks.ConnectionMessage = host.ConnectionLine;
}

controller::TLink& TForm1::ProgramLink() {
  static controller::TLink* link = new controller::TLink;
  return *link;
}

TForm1::~TForm1() {
  SetPrintToFilePrompts({});
  SetFolderStore({});
  ReportWindowHooks().PrintFileFolder = nullptr;
  ReportWindowHooks().PrintFileChosen = nullptr;
  StopDeviceLink();
  controller::WindowHost() = {};
  // the other windows' workers may still end after this window: their calls keep going to
  // the UI thread, only the wake-up through this window's messages is gone
  controller::InstallUiDispatcher(nullptr);
}

void TForm1::BindLinkWindows() {
  if (!DeviceLink) return;
  DeviceLink->Hooks.DeviceRefused.clear();  // each window adds its own again
  for (auto& [name, window] : Windows)
    if (auto* w = dynamic_cast<controller::TLinkWindow*>(window)) w->BindLinkHooks(DeviceLink->Hooks);
  DeviceLink->Hooks.SelkaTestWindowExists = [this] { return WindowNamed("TForm21") != nullptr; };
}

void TForm1::tmrFindDeviceTimer(TObject*) {
  controller::RunDeferredUiCalls();
  if (DeviceLink) DeviceLink->tmrFindDeviceTimer();
}

void TForm1::StopDeviceLink() {
  if (!HID) return;
  // The link lets go of its device first (its data handler cleared, the read thread stopping):
  // an exchange in progress ends at once without a reply, however long its wait, and the job's
  // next requests go nowhere. A worker may still be in the middle of that exchange: the device
  // is freed only once none runs (the worker's synchronised calls are served meanwhile).
  DeviceLink.reset();
  std::recursive_mutex& exchange = ProgramLink().ExchangeMutex();
  while (!exchange.try_lock()) CheckSynchronize(5);
  HID.reset();
  exchange.unlock();
}

void TForm1::ApplySelkaMarkerChoice() {
  if (auto* selka = dynamic_cast<TMarkerWindow*>(WindowNamed("TForm4"))) selka->ApplyMarkerChoice();
}

void TForm1::NoteWindowSize() {
  Settings.FormWidth = Width();
  Settings.FormHeight = Height();
}

TCustomForm* TForm1::WindowNamed(const std::string& Name) {
  auto it = Windows.find(Name);
  return it == Windows.end() ? nullptr : it->second;
}

void TForm1::FormShow(TObject*) {
  LogChart->AxisSlots.AxisInUseFlags.fill(0);
  LogChart->MarkerSeries(mlStart)->SetActive(false);
  LogChart->MarkerSeries(mlEnd)->SetActive(false);
  SetBounds(Left(), Top(), 1100, 700);
  {
    TSettingsIni ini(SettingsFile);
    ReadMainSettings(ini, Settings);
    LoadDisplaySettingsTwin(ini, 1, Settings);
    LoadDisplaySettingsTwin(ini, 2, Settings);
  }
  if (const std::string warning = TakeSettingsFileWarning(SettingsFile); !warning.empty() && WarningDialog)
    WarningDialog(warning);
  PrepareMarkerWindows();
  LogChart->AxisSlots.DeriveAxisSlots(GroupsShown(Settings.Morvin, false), false);
  LogChart->AxisSlots.ApplyAxisSlots();
  FormResize(this);
  LogChart->ApplyLineWidths(Settings.LineWidths);
  LogChart->UpdateDataRange();
  Chart1->Legend.SetVisible(Settings.View.ViewListListGraphics);
  RefreshSummaryVisibility();
  RefreshMarkerListVisibility();
  if (auto* options = dynamic_cast<TForm19*>(WindowNamed("TForm19"))) options->ShowOptions(Settings.View);
  // Until a log is loaded the chart shows no axes, legend or walls.
  LogChart->ShowEmpty();
  PlaceSummaryPanels();
  ClearMarkerList();
  if (chk1->CanFocus()) chk1->SetFocus();
  DateTimePicker1->SetDate(Date());
  BindLinkWindows();
  controller::RunDeferredUiCalls();
  // The two one-second timers start together and so tick in one wake: a program at rest wakes
  // once a second, not twice.
  TmrIdleConnection->SetEnabled(false);
  TmrIdleConnection->SetEnabled(true);
  tmrFindDevice->SetEnabled(true);
  DisplaySettingsChanged = false;
  // Without a window manager nothing activates the window once it shows: it takes the
  // activation itself, so its balloons and keys work before a first click.
  if (HandleAllocated()) PostMessageA(Handle(), kActivateSelf, 0, 0);
}

void TForm1::RefreshSummaryVisibility() {
  Panel3->SetVisible(Settings.View.ViewWndResult && MotorResult.Ok);
  PlaceSummaryPanels();
}

void TForm1::RefreshMarkerListVisibility() {
  Panel4->SetVisible(Settings.View.ViewMarker && Settings.View.ViewListMarker && FlightLog.LogLoaded);
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // a controller left in its bootloader is offered back before the link stops
  controller::LeaveControllersAtProgramEnd();
  tmrFindDevice->SetEnabled(false);
  StopDeviceLink();
  // the size to come back to; a maximised window keeps the size it had before
  if (HandleAllocated() && IsZoomed(Handle())) return;
  TSettingsIni ini(SettingsFile);
  WriteSettingsQuietly([&] { WriteFormSize(ini, Width(), Height()); });
}

// A firmware update or a download that runs is asked about first: let run, it keeps the program
// until it ends, and the close follows then (so does a close that came over a controller window's
// question, once it is answered).
// Once the desktop is gone, an update or restore that installs (no longer a job the question
// stops) is waited for too: its result, said on standard error, comes over the link the close
// would take away. The desktop asks again until it has ended.
void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = controller::MayStopUnfinishedJobs(this) && ctlwin::MayLeaveProgram();
  if (!CanClose || !DesktopGone()) return;
  for (const auto& [name, window] : Windows)
    if (auto* w = dynamic_cast<TFirmwareWindowBase*>(window); w && w->RunsFirmwareJob()) CanClose = false;
}

void TForm1::MExitClick(TObject*) { Close(); }

void TForm1::FormResize(TObject*) {
  if (!SpeedButton1 || !kScrollBox1) return;
  int W = Width(), H = Height();
  int bw = SpeedButton1->Width(), sw = kScrollBox1->Width();
  SpeedButton1->SetBounds(W - bw - sw - 20, SpeedButton1->Top(), bw, H - 65);
  kScrollBox1->SetBounds(W - bw - sw + 2, kScrollBox1->Top(), sw, H - 65);
  PanelCgf->SetHeight(std::max(H - 70, 750));
  Chart1->SetBounds(Chart1->Left(), Chart1->Top(), W - bw - sw - 30, H - 65);
  kMemo1->SetHeight(PanelCgf->Height() - 670);
  Repaint();
}

skin::TkGlassHints* TForm1::GlassHints() const { return ctlwin::Balloons().Hints(); }

void TForm1::SuspendBalloonHints() {
  FBalloonHintsOn = false;
  if (skin::TkGlassHints* h = GlassHints()) {
    h->HideHint();
    h->SetActive(false);
  }
  Timer1->SetInterval(500);
  Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(TObject*) {
  FBalloonHintsOn = true;
  if (skin::TkGlassHints* h = GlassHints()) h->SetActive(true);
  Timer1->SetEnabled(false);
}

void TForm1::PlaceSummaryPanels() {
  if (!Chart1 || !Panel3 || !Panel4) return;
  FitMarkerRows();
  for (TPanel* p : {Panel3, Panel4}) p->SetLeft(Chart1->Width() - p->Width() - 12);
  int top = FLegendHeight + Chart1->Top() + 2;
  if (Panel3->Visible() && Panel4->Visible()) {
    Panel4->SetTop(top);
    Panel3->SetTop(Panel4->Top() + Panel4->Height() + 2);
  } else if (Panel3->Visible()) {
    Panel3->SetTop(top);
  } else if (Panel4->Visible()) {
    Panel4->SetTop(top);
  }
  // The panels stand on the chart at its right edge: while one shows, the plot keeps clear of
  // that strip (its right margin), so no curve runs under a panel (the printed page has no
  // panels: see the chart's OnBeforePrint).
  int room = LogChartMarginRight;
  for (TPanel* p : {Panel3, Panel4})
    if (p->Visible()) room = std::max(room, p->Width() + 12 + LogChartMarginRight);
  Chart1->SetMarginRight(room);
}

void TForm1::Chart1Resize(TObject*) {
  SuspendBalloonHints();
  PlaceSummaryPanels();
  if (skin::TkGlassHints* h = GlassHints()) h->HideHint();
}

void TForm1::SpeedButton1Click(TObject*) {
  if (kScrollBox1->Width() > 0) {
    kScrollBox1->SetWidth(0);
    SpeedButton1->SetCaption("<");
    SpeedButton1->SetHint("Показать панель");
  } else {
    kScrollBox1->SetWidth(kRightPanelWidth);
    SpeedButton1->SetCaption(">");
    SpeedButton1->SetHint("Скрыть панель");
  }
  FormResize(this);
  if (HandleAllocated() && Visible()) ::SetFocus(Handle());
}

void TForm1::TmrIdleConnectionTimer(TObject*) {
  if (!ProgramLink().ControllerConnected || !LinkWindowVisible || !LinkWindowVisible()) return;
  if (IdleConnectionTicks == 3600) {
    IdleConnectionTicks = 3601;
    if (WarningDialog("Внимание. Контроллер включен и не используется более часа") == IDOK) IdleConnectionTicks = 0;
  } else {
    ++IdleConnectionTicks;
  }
}

void TForm1::U1Click(TObject*) {
  MGraphTarvo->SetEnabled(LogModel == 0 || LogModel == 1);
  MGraphSelka->SetEnabled(LogModel == 0 || LogModel == 2);
  MGraphMorvin->SetEnabled(LogModel == 0 || LogModel == 3);
}

void TForm1::Panel5Click(TObject*) {
  Panel3->SetVisible(false);
  PlaceSummaryPanels();
}

void TForm1::Panel6Click(TObject*) {}

void TForm1::SummaryPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft) return;
  auto* c = dynamic_cast<TControl*>(Sender);
  // the labels of a panel drag the panel they sit on
  while (c && c != Panel3 && c != Panel4) c = c->Parent();
  if (!c) return;
  ReleaseCapture();
  static_cast<TWinControl*>(c)->Perform(WM_SYSCOMMAND, 0xF012, 0);
}

void TForm1::RightPanelMouseWheel(TObject*, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled) {
  TControl* under = FindDragTarget(MousePos, false);
  if (under == Chart1) {
    ChartMouseWheel(WheelDelta, Shift.Contains(ssCtrl));
    Handled = true;
    return;
  }
  if (!under || Chart1->ContainsControl(under)) return;
  if (!kScrollBox1->ContainsControl(under)) return;
  if (!kScrollBox1->VertScrollBar()->IsScrollBarVisible()) return;
  int pos = kScrollBox1->VertScrollBar()->Position();
  kScrollBox1->VertScrollBar()->SetPosition(WheelDelta < 0 ? pos + 15 : pos - 15);
  Handled = true;
}

void TForm1::ShowWindowItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const std::string& n = item->Name();
  if (n == "MMarkersTarvo" || n == "MMarkersSelka") {
    // one marker window at a time
    TCustomForm* other = WindowNamed(n == "MMarkersTarvo" ? "TForm4" : "TForm22");
    if (other && other->Visible()) other->Close();
    if (TCustomForm* f = WindowNamed(n == "MMarkersTarvo" ? "TForm22" : "TForm4")) f->Show();
    return;
  }
  auto it = MenuWindows().find(n);
  if (it == MenuWindows().end()) return;
  if (TCustomForm* f = WindowNamed(it->second)) f->Show();
}

void TForm1::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_GETMINMAXINFO: {
      TForm::WndProc(M);
      auto* mmi = reinterpret_cast<MINMAXINFO*>(M.LParam);
      mmi->ptMinTrackSize = POINT{800, 500};
      return;
    }
    case WM_SYSCOMMAND:
      if ((M.WParam & 0xFFF0) == SC_MAXIMIZE) {
        // restoring comes back to the standard size, centred
        int x = (Screen->Width() - 1100) / 2, y = (Screen->Height() - 700) / 2;
        SetBounds(x, y, 1100, 700);
      }
      break;
    case kRunLinkCalls:
      controller::RunDeferredUiCalls();
      return;
    case kActivateSelf:
      if (IsWindowVisible(Handle()) && IsWindowEnabled(Handle())) SetForegroundWindow(Handle());
      return;
    case WM_ACTIVATE:
      // another window takes the user: no balloon of this one stays, and none comes for a while
      if (LOWORD(M.WParam) == WA_INACTIVE) SuspendBalloonHints();
      break;
    case WM_SIZE:
      TForm::WndProc(M);
      if (M.WParam == SIZE_RESTORED && Visible()) VertScrollBar()->SetPosition(0);
      return;
  }
  TForm::WndProc(M);
}

// ---- the chart ----

// The chart's own steps are the chart class's; the window adds its balloons, the event markers,
// the summary panels under the legend, the markers it places and drags, and the wheel.
void TForm1::BindChart() {
  TChart* c = Chart1;
  LogChart->ViewChanging = [this] { SuspendBalloonHints(); };
  // the chart redraws its markers after a view change; the list names those it drew
  LogChart->ViewChanged = [this] { NameEventMarkers(*this, false); };
  c->OnGetLegendPos = [this](TObject* s, int i, int& x, int& y, int& xc) { Chart1GetLegendPos(s, i, x, y, xc); };
  c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { Chart1MouseDown(s, b, sh, x, y); };
  c->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { Chart1MouseMove(s, sh, x, y); };
  c->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { Chart1MouseUp(s, b, sh, x, y); };
  c->OnClick = [this](TObject* s) { Chart1Click(s); };
  // The chart's own wheel scrolling would shift the value axes under the window's zoom: the
  // window's wheel event takes every step over the chart, also while the chart has the focus.
  c->OnMouseWheel = [this](TObject* s, TShiftState sh, int d, TPoint at, bool& handled) {
    RightPanelMouseWheel(s, sh, d, at, handled);
  };
}

TLogReadSettings TForm1::ApplyModelSettings(TLogModel Model) {
  const int32_t m = int32_t(Model);
  const bool twin = Model != lmMorvin;
  TModelSettings& ms = Model == lmTarvo ? Settings.Tarvo : (Model == lmSelka ? Settings.Selka : Settings.Morvin);
  TSettingsIni ini(SettingsFile);
  LogChart->AxisSlots.LoadAxisSlots(ini, AxisSectionOfModel(m));
  LogChart->ApplyModelSeries(ms, twin);
  WriteSettingsQuietly([&] {
    if (Model == lmMorvin) {
      // the save-all writes the window's current size with the rest
      Settings.FormWidth = Width();
      Settings.FormHeight = Height();
      SaveAllSettings(ini, Settings);
    }
    LogChart->AxisSlots.SaveAxisSlots(ini, AxisSectionOfModel(m));
  });
  TLogReadSettings read;
  MakeSmoothingFactors(ms, twin, read.Smoothing);
  read.Display = MakeDisplaySettings(ms);
  return read;
}

void TForm1::N30Click(TObject*) {
  // The folder the dialog remembers goes into settings.ini with the log's settings, in one write.
  TSettingsBatch batch;
  std::string name = FLastLogFile;
  const bool chosen = OpenLogDialog && OpenLogDialog(name);
  // the dialog had the activation: it comes back here, with or without a window manager
  if (HandleAllocated() && IsWindowVisible(Handle())) SetForegroundWindow(Handle());
  if (!chosen) return;
  LoadLogFile(name, true);
}

void TForm1::LoadLogFile(const std::string& Path, bool FromMenu) {
  FLastLogFile = Path;
  Application->ProcessMessages();
  // A file that cannot be read, or holds no log data, leaves the chart (markers, their list and
  // legend) and the settings views as they were.
  TLogFile file;
  std::string problem;
  if (!file.Open(Path, problem)) {
    WriteGatheredSettings();  // on disk before the message waits
    if (ShowLoadError) ShowLoadError(problem);
    return;
  }
  Chart1->AutoRepaint = false;
  const TLogReadSettings settings = PrepareForModel(file);
  // The settings the action changed are on disk before the load and any message it brings.
  WriteGatheredSettings();
  const TLogLoadResult r = FlightLog.Load(file, settings);
  ShowLoadedLog(r, FromMenu);
}

TLogReadSettings TForm1::PrepareForModel(const TLogFile& File) {
  const TLogModel model = File.Model();
  // a log of a model the program does not know is read as the last log was
  if (model == lmNone) return {FlightLog.DisplaySettings, FlightLog.SmoothingFactors};
  ClearLogSettingsViews();
  const TLogReadSettings settings = ApplyModelSettings(model);
  ShowLogSettingsViews(model, File.HeaderPage().data());
  return settings;
}

void TForm1::ShowLoadedLog(const TLogLoadResult& Result, bool FromMenu) {
  if (FromMenu) {
    // a log opened from the menu starts without the time and level markers of the last one
    for (skin::TkCheckBox* box : MarkerBoxes()) box->SetChecked(false);
    LogChart->StartMarkerTime = LogChart->EndMarkerTime = 0;
    LogChart->LevelMarker1 = LogChart->LevelMarker2 = 0;
  }
  SetCaption("Програмный комплекс \"Orvalin\" - " + FlightLog.FileNamePart);
  LogModel = int32_t(FlightLog.LogModel);
  LogChart->ShowLog(FlightLog.CurveValues);
  RefreshMarkerListVisibility();
  PlaceSummaryPanels();
  for (const std::string& line : FlightLog.ConnectionLines) kMemo1->Lines()->Add(line);
  if (auto* events = dynamic_cast<TForm8*>(WindowNamed("TForm8"))) events->ShowEvents(FlightLog.Events);
  if (!DisplaySettingsChanged) {
    ClearTimeMarkers();
    ClearLevelMarkers();
    // the motor results belong to the log they were computed on
    ClearMotorResults();
  }
  DisplaySettingsChanged = false;
  DrawEventMarkers(*this, true);
  Chart1->Invalidate();
  // The chart shows what could be read; the user learns what the file got wrong.
  if (!Result.Warnings.empty() && ShowLoadWarning) {
    std::string text;
    for (const std::string& warning : Result.Warnings) text += (text.empty() ? "" : "\n") + warning;
    ShowLoadWarning(text);
  }
}

void TForm1::Chart1GetLegendPos(TObject*, int, int&, int&, int&) {
  // The summary panels stand below the legend; they move only when its height changed. A
  // printed page lays its legend out at the page's size: the panels on the screen stay put.
  if (Chart1->Printing || FLegendHeight == Chart1->Legend.BoundsHeight()) return;
  FLegendHeight = Chart1->Legend.BoundsHeight();
  PlaceSummaryPanels();
}

void TForm1::Chart1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int) {
  // a click on the chart ends an entry in the right panel's edits
  if (Chart1->CanFocus() && !Chart1->Focused()) Chart1->SetFocus();
  if (Button == TMouseButton::mbRight) {
    LogChart->StartPanning();
    return;
  }
  // grabbing a shown marker near the cursor
  const double bs = Chart1->BottomAxis()->Maximum() - Chart1->BottomAxis()->Minimum();
  const double ls = Chart1->LeftAxis()->Maximum() - Chart1->LeftAxis()->Minimum();
  const double dx = bs != 0 ? bs / 300 : 0.002, dy = ls != 0 ? ls / 100 : 0.002;
  const std::array<float, 4> at = {LogChart->StartMarkerTime, LogChart->EndMarkerTime, LogChart->LevelMarker1,
                                   LogChart->LevelMarker2};
  const auto boxes = MarkerBoxes();
  for (int k = 0; k < 4; ++k) {
    const bool near = k < 2 ? std::fabs(at[size_t(k)] - CursorTime) < dx : std::fabs(at[size_t(k)] - CursorValue) < dy;
    if (!near || !LogChart->MarkerShown(TMarkerLine(k))) continue;
    boxes[size_t(k)]->SetChecked(true);
    for (int o = 0; o < 4; ++o)
      if (o != k) boxes[size_t(o)]->SetChecked(false);
    MarkerDragFlags[size_t(k)] = true;
  }
  LogChart->HighlightSlotAxisAt(X);
}

void TForm1::Chart1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  LogChart->RightButtonHeld = false;
  MarkerDragFlags.fill(false);
}

void TForm1::Chart1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  ReadOutFound = false;
  if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) ReadOutFound = LogChart->ReadCurvesAt(X, Y, ReadOutText);
  if (!ReadOutFound) ReadOutText.clear();
  ShowReadOutBalloon(X, Y);
  LogChart->LastMouseX = X;
  LogChart->LastMouseY = Y;
  CursorTime = float(std::nearbyint(std::nearbyint(Chart1->BottomAxis()->AxisPixelToValue(X) * 100) / 100));
  CursorValue = float(std::nearbyint(Chart1->LeftAxis()->AxisPixelToValue(Y) * 1000) / 1000);
  // the cursor over a shown marker, and the markers that follow the mouse
  const double bs = Chart1->BottomAxis()->Maximum() - Chart1->BottomAxis()->Minimum();
  const double ls = Chart1->LeftAxis()->Maximum() - Chart1->LeftAxis()->Minimum();
  const double dx = bs != 0 ? bs / 300 : 0.002, dy = ls != 0 ? ls / 100 : 0.002;
  auto timeShown = [&](float T, TMarkerLine Line) {
    return std::fabs(T - CursorTime) < dx && LogChart->MarkerShown(Line);
  };
  auto levelShown = [&](float L, TMarkerLine Line) {
    return std::fabs(L - CursorValue) < dy && LogChart->MarkerShown(Line);
  };
  TCursor shape = crDefault;
  if (timeShown(LogChart->StartMarkerTime, mlStart) || timeShown(LogChart->EndMarkerTime, mlEnd)) shape = crHSplit;
  else if (levelShown(LogChart->LevelMarker1, mlLevel1) || levelShown(LogChart->LevelMarker2, mlLevel2))
    shape = crVSplit;
  Chart1->Zoom.Allow = shape == crDefault;
  Chart1->SetCursor(shape);
  const auto boxes = MarkerBoxes();
  for (int k = 0; k < 4; ++k)
    if (MarkerDragFlags[size_t(k)] && LogChart->MarkerSeries(TMarkerLine(k))->Active())
      MoveMarkerToCursor(TMarkerKind(k), true);
  for (int k = 0; k < 4; ++k)
    if (boxes[size_t(k)]->Checked() && PlacingMode == k && LogChart->MarkerSeries(TMarkerLine(k))->Active())
      MoveMarkerToCursor(TMarkerKind(k), false);
}

// The value under the cursor in a balloon just below it, while balloons are on and this
// window is the one the user works in; anything else hides it.
void TForm1::ShowReadOutBalloon(int X, int Y) {
  skin::TkGlassHints* h = GlassHints();
  if (!h) return;
  if (!ReadOutFound || !FBalloonHintsOn || !h->Active() || !HandleAllocated() || GetForegroundWindow() != Handle()) {
    h->HideHint();
    return;
  }
  h->SetTemplateName("Value");
  h->ShowHintAt(Chart1->ClientToScreen(TPoint(X, Y + 20)), ReadOutText);
}

HWND TForm1::ReadOutBalloon() const {
  skin::TkGlassHints* h = GlassHints();
  skin::TkcPngHintWindow* w = h ? h->OwnHintWindow : nullptr;
  return w && w->HandleAllocated() && IsWindowVisible(w->Handle()) ? w->Handle() : nullptr;
}

// The chart's wheel step (its markers follow the view as after a zoom or a pan).
void TForm1::ChartMouseWheel(int WheelDelta, bool Ctrl) { LogChart->Wheel(WheelDelta, Ctrl); }

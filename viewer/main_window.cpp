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
#include "controller/windows/link_window.h"
#include "platform/print/print.h"
#include "report/report.h"
#include "viewer/event_list_window.h"
#include "viewer/marker_windows.h"
#include "viewer/view_options_window.h"

int32_t LogModel = 0;
std::atomic<int32_t> IdleConnectionTicks{0};

namespace {
constexpr int kRightPanelWidth = 318;
// The chart's right margin in pixels when no summary panel stands on it.
constexpr int kChartMarginRight = 10;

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
// The kinds whose group has a checked series in a display-settings window (the twins' windows
// have no GPS, second voltage or servo series).
std::array<bool, AxisKindCount> GroupsShown(const TModelSettings& M, bool Twin) {
  std::array<bool, AxisKindCount> shown{};
  for (int32_t k = 0; k < SettingsSeriesCount; ++k) {
    const TSettingsSeriesKey& key = SettingsSeriesKey(k);
    if (!M.Series[size_t(k)].Checked || (Twin && !key.Twin)) continue;
    for (int32_t kind = 0; kind < AxisKindCount; ++kind)
      for (int32_t s : AxisKindInfo(kind).Series)
        if (s == key.Series) shown[size_t(kind)] = true;
  }
  return shown;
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
  RunFileDialog = [](TOpenDialog& Dialog) { return Dialog.Execute(); };
  RunPrintDialog = [](TPrintDialog& Dialog) { return Dialog.Execute(); };
  ShowFileError = [this](const std::string& Text) { Application->MessageBox(Text, "Ошибка", MB_OK | MB_ICONERROR); };
  ShowFileWritten = [](const std::string& Text) {
    Application->MessageBox(Text, "Печать в файл", MB_OK | MB_ICONINFORMATION);
  };
  InstallFolderStore();
  InstallPrintToFilePrompts();
  OpenLogDialog = [this](std::string& FileName) {
    kOpenDialog1->InitialDir = ".";
    kOpenDialog1->FileName = FileName;
    if (!RunFileDialog(*kOpenDialog1)) return false;
    FileName = kOpenDialog1->FileName;
    return true;
  };
  ShowLoadError = [this](const std::string& Text) { Application->MessageBox(Text, "Ошибка", MB_OK | MB_ICONERROR); };
  ShowLoadWarning = [this](const std::string& Text) {
    Application->MessageBox(Text, "Предупреждение", MB_OK | MB_ICONWARNING);
  };
  BuildChart();
  // The link's workers reach the windows only through the window system's dispatcher.
  controller::InstallUiDispatcher([this] {
    if (HandleAllocated()) PostMessageA(Handle(), kRunLinkCalls, 0, 0);
  });
  controller::TControllerWindowHost& host = controller::WindowHost();
  host.ConnectionLine = [this](const std::string& Line) { kMemo1->Lines()->Add(Line); };
  host.Window = [this](const std::string& Name) { return WindowNamed(Name); };
  host.LinkUsed = [] { IdleConnectionTicks = 0; };
  host.Link = &ProgramLink();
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
  controller::WindowHost().Link = &ProgramLink();  // the windows' workers that end later still reach it
  // the other windows' workers may still end after this window: their calls keep going to
  // the UI thread, only the wake-up through this window's messages is gone
  controller::InstallUiDispatcher(nullptr);
}

void TForm1::BindLinkWindows() {
  if (!DeviceLink) return;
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
  // A worker may be in the middle of an exchange over the device: the device is freed only
  // once no exchange runs (the worker's synchronised calls are served meanwhile).
  std::recursive_mutex& exchange = ProgramLink().ExchangeMutex();
  while (!exchange.try_lock()) CheckSynchronize(5);
  DeviceLink.reset();  // clears the current device's data handler: its read thread stops
  HID.reset();
  exchange.unlock();
}

std::pair<double, double> TForm1::LeftAxisRange() const {
  return {Chart1->LeftAxis()->Minimum(), Chart1->LeftAxis()->Maximum()};
}

void TForm1::RepaintChart() { Chart1->Invalidate(); }

void TForm1::ApplySelkaMarkerChoice() {
  if (auto* selka = dynamic_cast<TMarkerWindow*>(WindowNamed("TForm4"))) selka->ApplyMarkerChoice();
}

void TForm1::ShowSeriesNames(bool Show) { Chart1->Legend.SetVisible(Show); }

void TForm1::FitChartToData() {
  UpdateDataRange();
  Chart1->UndoZoom();
}

void TForm1::NoteWindowSize() {
  Settings.FormWidth = Width();
  Settings.FormHeight = Height();
}

void TForm1::LayoutSlotAxesOnChart() {
  const TSlotAxesLayout layout = AxisSlots.LayoutSlotAxes();
  Chart1->SetMarginLeft(layout.MarginLeft);
  for (int k = 0; k < 4; ++k) Chart1->CustomAxes.AxisAt(k)->PositionPercent = layout.PositionPercent[size_t(k)];
  if (!layout.AnyInUse) {
    Chart1->LeftAxis()->SetVisible(false);
    for (int k = 0; k < 4; ++k) Chart1->CustomAxes.AxisAt(k)->SetVisible(false);
    Chart1->BottomAxis()->SetVisible(false);
    Chart1->Legend.SetVisible(false);
    Chart1->View3DWalls = false;
    return;
  }
  // until the chart holds a flight, showing an axis would show an empty frame
  if (!(Series[lsAccZ]->LargestX() > 0)) return;
  for (int k = 0; k < AxisSlotCount; ++k) {
    if (!AxisSlots.Slots[size_t(k)].InUse) continue;
    SlotAxis(k)->SetVisible(true);
    Chart1->BottomAxis()->SetVisible(true);
    Chart1->Legend.SetVisible(true);
    Chart1->View3DWalls = true;
  }
}

void TForm1::ApplyTimeOrigin() {
  TimeOrigin = TimeOriginOn() ? StartMarkerTime : 0;
  Chart1->Invalidate();
}

TCustomForm* TForm1::WindowNamed(const std::string& Name) {
  auto it = Windows.find(Name);
  return it == Windows.end() ? nullptr : it->second;
}

void TForm1::FormShow(TObject*) {
  AxisSlots.AxisInUseFlags.fill(0);
  Series[0]->SetActive(false);
  Series[1]->SetActive(false);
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
  AxisSlots.DeriveAxisSlots(GroupsShown(Settings.Morvin, false), false);
  AxisSlots.ApplyAxisSlots();
  FormResize(this);
  ApplyLineWidths();
  UpdateDataRange();
  Chart1->Legend.SetVisible(Settings.View.ViewListListGraphics);
  RefreshSummaryVisibility();
  RefreshMarkerListVisibility();
  if (auto* options = dynamic_cast<TForm19*>(WindowNamed("TForm19"))) options->ShowOptions(Settings.View);
  // Until a log is loaded the chart shows no axes, legend or walls.
  Series[0]->ClearPoints();
  Series[1]->ClearPoints();
  Chart1->LeftAxis()->SetVisible(false);
  for (int k = 0; k < 4; ++k) Chart1->CustomAxes.AxisAt(k)->SetVisible(false);
  Chart1->BottomAxis()->SetVisible(false);
  Chart1->Legend.SetVisible(false);
  Chart1->View3DWalls = false;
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

void TForm1::ApplyLineWidths() {
  for (int i = 0; i < LogSeriesCount; ++i) {
    const TLogSeriesRole role = LogSeriesInfo(i).Role;
    if (role == srTimeMarker || role == srLevelMarker)
      Series[size_t(i)]->LinePen.SetWidth(Settings.LineWidths[0]);
    else if (role == srEventMarker)
      Series[size_t(i)]->LinePen.SetWidth(Settings.LineWidths[1]);
    else if (role == srCurve)
      Series[size_t(i)]->LinePen.SetWidth(Settings.LineWidths[2]);
  }
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  tmrFindDevice->SetEnabled(false);
  StopDeviceLink();
  // the size to come back to; a maximised window keeps the size it had before
  if (HandleAllocated() && IsZoomed(Handle())) return;
  TSettingsIni ini(SettingsFile);
  WriteSettingsQuietly([&] { WriteFormSize(ini, Width(), Height()); });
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
  int room = kChartMarginRight;
  for (TPanel* p : {Panel3, Panel4})
    if (p->Visible()) room = std::max(room, p->Width() + 12 + kChartMarginRight);
  Chart1->SetMarginRight(room);
}

void TForm1::Chart1Resize(TObject*) {
  SuspendBalloonHints();
  PlaceSummaryPanels();
  if (skin::TkGlassHints* h = GlassHints()) h->HideHint();
  DrawEventMarkers(*this, false);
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

namespace {
const char* const UnitTexts[31] = {" ",      " ",      " ",      " ",      "g",      "g",    "g",    "град/с",
                                   "град/с", "град/с", "м",      "град",   "град",   "м",    "мс",   "град",
                                   "град",   "град",   "В",      "В",      " ",      " ",    " ",    " ",
                                   "g",      "м",      "м/с",    "g",      "g",      "g",    "g"};
bool IsCurve(int i) { return i >= 4 && i <= 26; }
// The curves' colours (0x00BBGGRR): markers dark, curves distinct on the button-face background.
const std::array<TColor, LogSeriesCount> CurveColors = {
    0x000000, 0x000000, 0x0000A0, 0x00A000, 0x0000FF, 0x008000, 0xFF0000, 0x008080, 0x800080, 0x808000,
    0x004080, 0x4000C0, 0xC04000, 0x00A0A0, 0xA000A0, 0x0060FF, 0x60A000, 0xA06000, 0x2020A0, 0x20A020,
    0xA02020, 0x006060, 0x600060, 0x606000, 0x3050D0, 0x008040, 0x804000, 0x0000C0, 0x00C000, 0xC00000,
    0x00C0C0, 0x808080, 0xC000C0, 0xC0C000, 0x000080, 0x008000, 0x800000, 0x404040, 0x808080};
}  // namespace

TLogCurves TForm1::Curves() const {
  TLogCurves c{};
  for (int i = 0; i < LogSeriesCount; ++i) c[size_t(i)] = Series[size_t(i)];
  return c;
}

TChartAxis* TForm1::SlotAxis(int Slot) const {
  return Slot == 0 ? Chart1->LeftAxis() : Chart1->CustomAxes.AxisAt(Slot - 1);
}

// The chart as the window keeps it: 2D, axes fixed by the window, four custom value axes
// placed in pixels, a horizontal legend at the top, 39 line series.
void TForm1::BuildChart() {
  TChart* c = Chart1;
  c->AutoRepaint = false;
  c->SetView3D(false);
  c->View3DWalls = false;
  c->Title.SetVisible(false);
  c->SetMarginUnits(muPixels);
  c->SetMarginLeft(5);
  c->SetMarginTop(0);
  c->SetMarginRight(kChartMarginRight);
  c->SetMarginBottom(10);
  // A printed chart has no summary panels on it: the page's plot runs to its right margin. The
  // chart gives the window its own margins back once the page is drawn.
  c->OnBeforePrint = [c](TObject*, HDC, TRect&) { c->SetMarginRight(kChartMarginRight); };
  c->Zoom.Pen.SetStyle(psDash);
  c->Zoom.Pen.SetWidth(2);
  c->Zoom.Pen.SetColor(clBlack);
  TChartAxis* bottom = c->BottomAxis();
  bottom->SetAutomatic(false);
  bottom->AxisValuesFormat = "0";
  // labels a whole hundredth apart at least: the texts show hundredths, so a finer step on a
  // very short log would write the same time several times
  bottom->SetIncrement(1);
  bottom->SetLabelsAngle(90);
  bottom->Title.Caption = "мин : сек , сотые сек";
  bottom->Title.Font.SetStyle(TFontStyles{fsBold});
  c->LeftAxis()->SetAutomatic(false);
  for (int i = 0; i < 5; ++i) {
    TChartAxis* a = c->CustomAxes.Add();
    a->SetAutomatic(false);
    a->PositionUnits = muPixels;
    a->Grid.SetVisible(false);
    a->SetVisible(false);
  }
  c->Legend.Alignment = laTop;
  c->Legend.SetLegendStyle(lsSeries);
  c->Legend.HorizMargin = 9;
  c->Legend.LeftPercent = 6;
  c->Legend.TopPos = 0;
  c->Legend.VertMargin = 2;
  c->Legend.VertSpacing = -1;
  c->Legend.Font.SetStyle(TFontStyles{fsBold});
  c->Legend.FontSeriesColor = true;
  c->Legend.Shadow.SetOffsetSize(0);
  c->Legend.Symbol.Width = 25;
  c->Legend.Symbol.WidthUnits = lcsPixels;
  c->Legend.Symbol.DefaultPen = false;
  c->Legend.Symbol.Pen.SetWidth(5);
  c->Legend.SetVisible(false);
  for (int i = 0; i < LogSeriesCount; ++i) {
    auto* s = new TLineSeries(this);
    s->SetTitle(LogSeriesInfo(i).Title);
    s->LinePen.SetWidth(2);
    s->SetSeriesColor(CurveColors[size_t(i)]);
    s->ShowInLegend = IsCurve(i) || i == lsZeroLine;
    s->SetParentChart(c);
    Series[size_t(i)] = s;
  }
  // the marker curves: start orange, end in the chart's own colour, level 1 dark grey with
  // square ends, level 2 blue
  Series[0]->SetSeriesColor(0x0080FF);
  Series[1]->SetSeriesColor(AutoColor);
  Series[2]->SetSeriesColor(0x414141);
  Series[2]->LinePen.SetEndStyle(esSquare);
  Series[3]->SetSeriesColor(clBlue);
  Series[0]->SetActive(false);
  Series[1]->SetActive(false);
  Series[lsZeroLine]->SetSeriesColor(clGray);
  Series[lsZeroLine]->LinePen.SetWidth(2);
  // printed on a page of any shape: 5 % of the page left and right, 10 % top and bottom
  c->PrintMargins[0] = 5;
  c->PrintMargins[1] = 10;
  c->PrintMargins[2] = 5;
  c->PrintMargins[3] = 10;
  c->PrintProportional = false;
  c->OnZoom = [this](TObject* s) { Chart1Zoom(s); };
  c->OnUndoZoom = [this](TObject* s) { Chart1UndoZoom(s); };
  c->OnScroll = [this](TObject* s) { Chart1Scroll(s); };
  c->OnAllowScroll = [this](TChartAxis* a, double& lo, double& hi, bool& allow) { Chart1AllowScroll(a, lo, hi, allow); };
  c->OnGetAxisLabel = [this](TChartAxis* a, TChartSeries* s, int32_t i, std::string& t) { Chart1GetAxisLabel(a, s, i, t); };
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
  c->OnAfterDraw = [this](TObject* s) { Chart1AfterDraw(s); };
  c->BottomAxis()->SetVisible(false);
  c->LeftAxis()->SetVisible(false);
  AxisSlots.OnAssignAxisKind = [this](int32_t Slot, int32_t Kind) {
    TChartAxis* axis = SlotAxis(Slot);
    axis->Title.Caption = AxisKindInfo(Kind).Title;
    // the axis wears the colour of the last shown curve of its kind; with none shown it keeps its own
    for (int32_t s : AxisKindInfo(Kind).Series) {
      if (!Series[size_t(s)]->Active()) continue;
      const TColor colour = Series[size_t(s)]->SeriesColor();
      axis->LabelsFont.SetColor(colour);
      axis->Title.Font.SetColor(colour);
      axis->Axis.SetColor(colour);
      axis->Ticks.SetColor(colour);
      axis->MinorTicks.SetColor(colour);
    }
    for (int32_t s : AxisKindInfo(Kind).Series)
      Series[size_t(s)]->SetCustomVertAxis(Slot == 0 ? nullptr : axis);
  };
  c->AutoRepaint = true;
}

TLogReadSettings TForm1::ApplyModelSettings(TLogModel Model) {
  const int32_t m = int32_t(Model);
  const bool twin = Model != lmMorvin;
  TModelSettings& ms = Model == lmTarvo ? Settings.Tarvo : (Model == lmSelka ? Settings.Selka : Settings.Morvin);
  TSettingsIni ini(SettingsFile);
  AxisSlots.LoadAxisSlots(ini, AxisSectionOfModel(m));
  for (int32_t k = 0; k < SettingsSeriesCount; ++k) {
    const TSettingsSeriesKey& key = SettingsSeriesKey(k);
    TLineSeries* s = Series[size_t(key.Series)];
    if (twin && !key.Twin) {
      // the twins' windows have no such series: they stay hidden, whatever a Morvin log showed
      s->SetActive(false);
      continue;
    }
    s->SetActive(ms.Series[size_t(k)].Checked);
    s->SetSeriesColor(ms.Series[size_t(k)].Color);
  }
  AxisSlots.DeriveAxisSlots(GroupsShown(ms, twin), twin);
  AxisSlots.ApplyAxisSlots();
  WriteSettingsQuietly([&] {
    if (Model == lmMorvin) {
      // the save-all writes the window's current size with the rest
      Settings.FormWidth = Width();
      Settings.FormHeight = Height();
      SaveAllSettings(ini, Settings);
    }
    AxisSlots.SaveAxisSlots(ini, AxisSectionOfModel(m));
  });
  TLogReadSettings read;
  MakeSmoothingFactors(ms, twin, read.Smoothing);
  read.Display = MakeDisplaySettings(ms);
  return read;
}

// Every axis of a slot in use is shown, and with it the time axis, the legend and the walls.
void TForm1::ShowSlotAxes() {
  const TSlotAxesLayout layout = AxisSlots.LayoutSlotAxes();
  Chart1->SetMarginLeft(layout.MarginLeft);
  for (int k = 0; k < 4; ++k) Chart1->CustomAxes.AxisAt(k)->PositionPercent = layout.PositionPercent[size_t(k)];
  for (int k = 0; k < AxisSlotCount; ++k) {
    if (!AxisSlots.Slots[size_t(k)].InUse) continue;
    SlotAxis(k)->SetVisible(true);
    Chart1->BottomAxis()->SetVisible(true);
    Chart1->View3DWalls = true;
    Chart1->Legend.SetVisible(true);
  }
}

void TForm1::N30Click(TObject*) {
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
    if (ShowLoadError) ShowLoadError(problem);
    return;
  }
  Chart1->AutoRepaint = false;
  const TLogLoadResult r = FlightLog.Load(file, PrepareForModel(file));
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
  // the markers and curves of the last log go; the curves show the new log's values
  for (int32_t i = lsStartMarker; i <= lsAccSpeed; ++i) Series[size_t(i)]->ClearPoints();
  for (int32_t i : EventMarkerSeries) Series[size_t(i)]->ClearPoints();
  AttachCurveValues(FlightLog.CurveValues, Curves());
  if (FromMenu) {
    // a log opened from the menu starts without the time and level markers of the last one
    for (skin::TkCheckBox* box : MarkerBoxes()) box->SetChecked(false);
    StartMarkerTime = EndMarkerTime = 0;
    LevelMarker1 = LevelMarker2 = 0;
  }
  for (int k = 0; k < 4; ++k) Chart1->CustomAxes.AxisAt(k)->Grid.SetVisible(false);
  Chart1->LeftAxis()->Grid.SetVisible(true);
  Chart1->LeftAxis()->Title.Font.SetStyle(TFontStyles{fsUnderline});
  for (int32_t i : EventMarkerSeries) Series[size_t(i)]->ShowInLegend = false;
  Chart1->SetColor(clBtnFace);
  SetCaption("Програмный комплекс \"Orvalin\" - " + FlightLog.FileNamePart);
  LogModel = int32_t(FlightLog.LogModel);
  Chart1->AutoRepaint = true;
  UpdateDataRange();
  Chart1->UndoZoom();
  // A refused rectangle zoom returns to the last accepted one: until there is one on this log,
  // that is the log's fitted view (not an earlier log's zoom, nor 0..0 everywhere).
  SaveZoomRanges();
  RefreshMarkerListVisibility();
  PlaceSummaryPanels();
  ShowSlotAxes();
  Series[lsZeroLine]->ClearPoints();
  Series[lsZeroLine]->AddPointXY(0, 0);
  Series[lsZeroLine]->AddPointXY(Chart1->BottomAxis()->Maximum(), 0);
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

void TForm1::UpdateDataRange() {
  DataRange = {0, 0, 0, 0};
  bool first = true;
  for (int i = 4; i <= 26; ++i) {
    TLineSeries* s = Series[size_t(i)];
    if (!s->Active()) continue;
    const float x0 = float(s->SmallestX()), x1 = float(s->LargestX()), y0 = float(s->SmallestY()),
                y1 = float(s->LargestY());
    if (first) {
      DataRange = {x0, x1, y0, y1};
      first = false;
    } else {
      DataRange[0] = std::min(DataRange[0], x0);
      DataRange[1] = std::max(DataRange[1], x1);
      DataRange[2] = std::min(DataRange[2], y0);
      DataRange[3] = std::max(DataRange[3], y1);
    }
  }
}

void TForm1::SetAxisRange(TChartAxis* Axis, double Max, double Min) {
  if (Min > Max) return;
  if (Min > Axis->Maximum()) {
    Axis->SetMaximum(Max);
    Axis->SetMinimum(Min);
  } else {
    Axis->SetMinimum(Min);
    Axis->SetMaximum(Max);
  }
}

void TForm1::FitSlotAxes() {
  const TSlotAxesLayout layout = AxisSlots.LayoutSlotAxes();
  Chart1->SetMarginLeft(layout.MarginLeft);
  for (int k = 0; k < 4; ++k) Chart1->CustomAxes.AxisAt(k)->PositionPercent = layout.PositionPercent[size_t(k)];
  double g = 100000;
  std::array<double, 5> mn, mx;
  mn.fill(100000);
  mx.fill(-100000);
  for (int i = 4; i <= 26; ++i) {
    TLineSeries* s = Series[size_t(i)];
    if (!s->Active()) continue;
    g = std::min(g, s->SmallestY());
    int k = 0;
    for (int a = 0; a < 4; ++a)
      if (s->CustomVertAxis() == Chart1->CustomAxes.AxisAt(a)) k = a + 1;
    mn[size_t(k)] = std::min(mn[size_t(k)], s->SmallestY());
    mx[size_t(k)] = std::max(mx[size_t(k)], s->LargestY());
  }
  const int mode = FlightLog.DisplaySettings.AxisViewMode;
  double r = 0.0000001;
  for (int k = 0; k < 5; ++k)
    if (AxisSlots.AxisInUseFlags[size_t(k)] && mn[size_t(k)] < 0 && mx[size_t(k)] != 0)
      r = std::max(r, std::fabs(mn[size_t(k)] / mx[size_t(k)]));
  for (int k = 0; k < 5; ++k) {
    if (!AxisSlots.AxisInUseFlags[size_t(k)]) continue;
    const double lo = mn[size_t(k)], hi = mx[size_t(k)];
    double a, b;
    if (mode != 0) {
      if (std::fabs(hi) > std::fabs(lo)) {
        a = lo - 0.05 * hi;
        b = 1.05 * hi;
      } else {
        a = 1.05 * lo;
        b = hi - 0.05 * lo;
      }
      if (k == 4) {
        a = 0.95 * lo;
        b = 1.05 * hi;
      }
    } else if (g >= 0) {
      a = -0.0525 * hi;
      b = 1.05 * hi;
    } else {
      a = -r * hi - 0.05 * hi;
      b = 1.05 * hi;
    }
    SetAxisRange(SlotAxis(k), b, a);
  }
  RememberedLeftRange = {float(Chart1->LeftAxis()->Maximum()), float(Chart1->LeftAxis()->Minimum())};
}

void TForm1::Chart1UndoZoom(TObject*) {
  SuspendBalloonHints();
  const float sx = DataRange[1] - DataRange[0], sy = DataRange[3] - DataRange[2];
  if (sx > 1 && sy > 1) {
    TChartAxis* b = Chart1->BottomAxis();
    b->SetAutomatic(false);
    SetAxisRange(b, DataRange[1] + sx / 50, DataRange[0] - sx / 50);
  }
  FitSlotAxes();
  RedrawMarkerLines();
}

void TForm1::Chart1Zoom(TObject*) {
  SuspendBalloonHints();
  const TPlotZoom& z = Chart1->Zoom;
  for (int i = 4; i <= 26; ++i) {
    TLineSeries* s = Series[size_t(i)];
    if (!s->Active()) continue;
    TChartAxis* v = s->GetVertAxis();
    if (v != Chart1->LeftAxis()) v->FixRange(v->AxisPixelToValue(z.Y0), v->AxisPixelToValue(z.Y1));
  }
  bool accepted = false;
  for (int k = 0; k < AxisSlotCount; ++k) {
    const TAxisSlot& slot = AxisSlots.Slots[size_t(k)];
    if (!slot.InUse) continue;
    TChartAxis* a = SlotAxis(k);
    if (std::fabs(float(a->Maximum() - a->Minimum())) >= slot.ZoomLimit) accepted = true;
  }
  if (accepted) {
    SaveZoomRanges();
  } else {
    const std::array<TChartAxis*, 6> axes = ZoomedAxes();
    for (size_t k = 0; k < 6; ++k) axes[k]->FixRange(SavedZoomRanges[2 * k], SavedZoomRanges[2 * k + 1]);
  }
  RedrawMarkerLines();
}

std::array<TChartAxis*, 6> TForm1::ZoomedAxes() const {
  return {Chart1->BottomAxis(), Chart1->LeftAxis(), SlotAxis(1), SlotAxis(2), SlotAxis(3), SlotAxis(4)};
}

void TForm1::SaveZoomRanges() {
  const std::array<TChartAxis*, 6> axes = ZoomedAxes();
  for (size_t k = 0; k < 6; ++k) {
    SavedZoomRanges[2 * k] = float(axes[k]->Minimum());
    SavedZoomRanges[2 * k + 1] = float(axes[k]->Maximum());
  }
}

void TForm1::Chart1AllowScroll(TChartAxis*, double&, double&, bool&) { RedrawMarkerLines(); }

void TForm1::Chart1Scroll(TObject*) {
  SuspendBalloonHints();
  if (Series[lsAccZ]->LargestX() < 5) return;
  const float S = DataRange[1] - DataRange[0];
  bool clamped = false;
  TChartAxis* b = Chart1->BottomAxis();
  if (DataRange[0] - S / 20 > b->Minimum()) {
    SetAxisRange(b, PanLimitMax, DataRange[0] - S / 20.01);
    clamped = true;
  } else {
    PanLimitMax = float(b->Maximum());
  }
  if (DataRange[1] + S / 20 < b->Maximum()) {
    SetAxisRange(b, DataRange[1] + S / 19.99, PanLimitMin);
    clamped = true;
  } else {
    PanLimitMin = float(b->Minimum());
  }
  Chart1->AllowPanning = clamped ? pmVertical : pmBoth;
}

void TForm1::Chart1GetAxisLabel(TChartAxis* Sender, TChartSeries*, int32_t, std::string& LabelText) {
  if (!TimeOriginOn()) TimeOrigin = 0;
  if (Sender != Chart1->BottomAxis()) return;
  int v = 0;
  try {
    v = std::stoi(LabelText);
  } catch (...) {
    return;
  }
  const int t = int(std::nearbyint(v - TimeOrigin));
  LabelText = t >= 0 ? FormatTimeText(t) : "-" + FormatTimeText(-t);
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
    RightButtonHeld = true;
    Chart1->AllowPanning = pmBoth;
    PanLimitMax = float(Chart1->BottomAxis()->Maximum());
    return;
  }
  // grabbing a shown marker near the cursor
  const double bs = Chart1->BottomAxis()->Maximum() - Chart1->BottomAxis()->Minimum();
  const double ls = Chart1->LeftAxis()->Maximum() - Chart1->LeftAxis()->Minimum();
  const double dx = bs != 0 ? bs / 300 : 0.002, dy = ls != 0 ? ls / 100 : 0.002;
  const std::array<float, 4> at = {StartMarkerTime, EndMarkerTime, LevelMarker1, LevelMarker2};
  const auto boxes = MarkerBoxes();
  for (int k = 0; k < 4; ++k) {
    TLineSeries* s = Series[size_t(k)];
    const bool near = k < 2 ? std::fabs(at[size_t(k)] - CursorTime) < dx && s->Active() && s->LargestY() > 0
                            : std::fabs(at[size_t(k)] - CursorValue) < dy && s->Active() && s->LargestX() > 0;
    if (!near) continue;
    boxes[size_t(k)]->SetChecked(true);
    for (int o = 0; o < 4; ++o)
      if (o != k) boxes[size_t(o)]->SetChecked(false);
    MarkerDragFlags[size_t(k)] = true;
  }
  std::vector<int> used;
  for (int k = 0; k < AxisSlotCount; ++k)
    if (AxisSlots.AxisInUseFlags[size_t(k)]) used.push_back(k);
  const int i = X / 60;
  if (i >= int(used.size())) return;
  for (int k = 0; k < AxisSlotCount; ++k) {
    SlotAxis(k)->Grid.SetVisible(false);
    SlotAxis(k)->Title.Font.SetStyle(TFontStyles{});
  }
  TChartAxis* a = SlotAxis(used[used.size() - 1 - size_t(i)]);
  a->Grid.SetVisible(true);
  a->Title.Font.SetStyle(TFontStyles{fsUnderline});
}

void TForm1::Chart1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  RightButtonHeld = false;
  MarkerDragFlags.fill(false);
}

void TForm1::ReadCurveAtCursor(int Curve, int X, int Y) {
  TLineSeries* s = Series[size_t(Curve)];
  if (!s->Active() || s->LargestX() <= 0) return;
  const double t = s->HorizPixelToValue(X);
  if (t < 0) return;
  const int i = int(std::nearbyint(t));
  if (!(i < s->LargestX()) || i >= s->PointCount()) return;
  TChartAxis* v = s->GetVertAxis();
  const double tol = (v->Maximum() - v->Minimum()) / 50;
  const double y = s->PointY(i), at = s->VertPixelToValue(Y);
  if (y - tol < at && at < y + tol) {
    ReadOutText = FormatFixedComma(2, y) + UnitTexts[Curve];
    ReadOutFound = true;
  }
}

void TForm1::Chart1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  ReadOutFound = false;
  if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) {
    for (int c = 4; c <= 19; ++c) ReadCurveAtCursor(c, X, Y);
    for (int c = 24; c <= 26; ++c) ReadCurveAtCursor(c, X, Y);
  }
  if (!ReadOutFound) ReadOutText.clear();
  ShowReadOutBalloon(X, Y);
  LastMouseX = X;
  LastMouseY = Y;
  CursorTime = float(std::nearbyint(std::nearbyint(Chart1->BottomAxis()->AxisPixelToValue(X) * 100) / 100));
  CursorValue = float(std::nearbyint(Chart1->LeftAxis()->AxisPixelToValue(Y) * 1000) / 1000);
  // the cursor over a shown marker, and the markers that follow the mouse
  const double bs = Chart1->BottomAxis()->Maximum() - Chart1->BottomAxis()->Minimum();
  const double ls = Chart1->LeftAxis()->Maximum() - Chart1->LeftAxis()->Minimum();
  const double dx = bs != 0 ? bs / 300 : 0.002, dy = ls != 0 ? ls / 100 : 0.002;
  auto timeShown = [&](float T, int k) {
    return std::fabs(T - CursorTime) < dx && Series[size_t(k)]->Active() && Series[size_t(k)]->LargestY() > 0;
  };
  auto levelShown = [&](float L, int k) {
    return std::fabs(L - CursorValue) < dy && Series[size_t(k)]->Active() && Series[size_t(k)]->LargestX() > 0;
  };
  TCursor shape = crDefault;
  if (timeShown(StartMarkerTime, 0) || timeShown(EndMarkerTime, 1))
    shape = crHSplit;
  else if (levelShown(LevelMarker1, 2) || levelShown(LevelMarker2, 3))
    shape = crVSplit;
  Chart1->Zoom.Allow = shape == crDefault;
  Chart1->SetCursor(shape);
  const auto boxes = MarkerBoxes();
  for (int k = 0; k < 4; ++k)
    if (MarkerDragFlags[size_t(k)] && Series[size_t(k)]->Active()) MoveMarkerToCursor(TMarkerKind(k), true);
  for (int k = 0; k < 4; ++k)
    if (boxes[size_t(k)]->Checked() && PlacingMode == k && Series[size_t(k)]->Active())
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

void TForm1::ZoomValueAxes(float F) {
  std::array<double, 5> lo{}, hi{};
  bool accepted = false;
  for (int k = 0; k < AxisSlotCount; ++k) {
    TChartAxis* a = SlotAxis(k);
    TLineSeries* through = nullptr;
    for (int i = 4; i <= 26; ++i)
      if (Series[size_t(i)]->GetVertAxis() == a) through = Series[size_t(i)];
    const double c = through ? through->VertPixelToValue(LastMouseY) : a->AxisPixelToValue(LastMouseY);
    lo[size_t(k)] = float(c - F * (c - a->Minimum()));
    hi[size_t(k)] = float(c + F * (a->Maximum() - c));
    if (AxisSlots.Slots[size_t(k)].InUse && std::fabs(hi[size_t(k)] - lo[size_t(k)]) >= AxisSlots.Slots[size_t(k)].ZoomLimit)
      accepted = true;
  }
  if (!accepted) return;
  for (int k = 0; k < AxisSlotCount; ++k)
    if (AxisSlots.Slots[size_t(k)].InUse) SetAxisRange(SlotAxis(k), hi[size_t(k)], lo[size_t(k)]);
}

void TForm1::ChartMouseWheel(int WheelDelta, bool Ctrl) {
  SuspendBalloonHints();
  TChartAxis* b = Chart1->BottomAxis();
  const double p = Series[lsAccZ]->HorizPixelToValue(LastMouseX);
  const float S = DataRange[1] - DataRange[0];
  if (S < 0.01f) return;
  const double L = std::fabs(Chart1->LeftAxis()->Maximum() - Chart1->LeftAxis()->Minimum());
  const double R = 3 * std::fabs(RememberedLeftRange[0] - RememberedLeftRange[1]);
  auto zoomBottom = [&](double f) {
    b->SetAutomatic(false);
    const double mx = p + (b->Maximum() - p) * f, mn = p - (p - b->Minimum()) * f;
    SetAxisRange(b, mx, mn);
  };
  if (WheelDelta <= 0) {
    if (!Ctrl && RightButtonHeld) {
      if (L < R) ZoomValueAxes(1.05f);
      RedrawMarkerLines();
      return;
    }
    if (DataRange[0] - S / 20 > b->Minimum()) SetAxisRange(b, b->Maximum(), DataRange[0] - S / 20);
    if (DataRange[1] + S / 20 < b->Maximum()) {
      if (!Ctrl) RedrawMarkerLines();
      return;
    }
    zoomBottom(1.05);
    if (Ctrl && L < R) ZoomValueAxes(1.05f);
    if (!Ctrl) RedrawMarkerLines();
  } else {
    if (Ctrl) {
      if (b->Maximum() - b->Minimum() < 4) return;
      if (b->AxisLabelStep() > 1) zoomBottom(0.95);
      ZoomValueAxes(0.95f);
      RedrawMarkerLines();
    } else if (RightButtonHeld) {
      ZoomValueAxes(0.95f);
      RedrawMarkerLines();
    } else if (b->Maximum() - b->Minimum() >= 4 && b->AxisLabelStep() > 1) {
      zoomBottom(0.95);
      RedrawMarkerLines();
    }
  }
}

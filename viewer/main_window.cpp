#include "viewer/main_window.h"

#include <algorithm>

#include "classlib/streaming.h"
#include "controller/link.h"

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
      {"MAbout", "TForm13"}};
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
      .Field("MGraphMorvin", MGraphMorvin);
  b.On("FormShow", this, &TForm1::FormShow)
      .On("FormClose", this, &TForm1::FormClose)
      .On("FormResize", this, &TForm1::FormResize)
      .On("Chart1Resize", this, &TForm1::Chart1Resize)
      .On("SpeedButton1Click", this, &TForm1::SpeedButton1Click)
      .On("Timer1Timer", this, &TForm1::Timer1Timer)
      .On("TmrIdleConnectionTimer", this, &TForm1::TmrIdleConnectionTimer)
      .On("U1Click", this, &TForm1::U1Click)
      .On("Panel5Click", this, &TForm1::Panel5Click)
      .On("Panel6Click", this, &TForm1::Panel6Click)
      .On("SummaryPanelMouseDown", this, &TForm1::SummaryPanelMouseDown)
      .On("RightPanelMouseWheel", this, &TForm1::RightPanelMouseWheel)
      .On("ShowWindowItemClick", this, &TForm1::ShowWindowItemClick);
  LoadLayout("TForm1", b);
}

TCustomForm* TForm1::WindowNamed(const std::string& Name) {
  auto it = Windows.find(Name);
  return it == Windows.end() ? nullptr : it->second;
}

void TForm1::FormShow(TObject*) {
  SetBounds(Left(), Top(), 1100, 700);
  FormResize(this);
  Panel3->SetVisible(false);
  PlaceSummaryPanels();
  tmrFindDevice->SetEnabled(true);
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // the settings file and the device controller are closed by their own units
}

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

void TForm1::SuspendBalloonHints() {
  FBalloonHintsOn = false;
  Timer1->SetInterval(500);
  Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(TObject*) {
  FBalloonHintsOn = true;
  Timer1->SetEnabled(false);
}

void TForm1::PlaceSummaryPanels() {
  if (!Chart1 || !Panel3 || !Panel4) return;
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
}

void TForm1::Chart1Resize(TObject*) {
  SuspendBalloonHints();
  PlaceSummaryPanels();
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
  if (!controller::ControllerConnected || !LinkWindowVisible || !LinkWindowVisible()) return;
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

void TForm1::RightPanelMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint MousePos, bool& Handled) {
  TControl* under = FindDragTarget(MousePos, false);
  if (!under || under == Chart1 || Chart1->ContainsControl(under)) return;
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
    case WM_SIZE:
      TForm::WndProc(M);
      if (M.WParam == SIZE_RESTORED && Visible()) VertScrollBar()->SetPosition(0);
      return;
  }
  TForm::WndProc(M);
}

#include "controller/windows/tarvo_settings_window.h"

#include <map>
#include <vector>

#include "classlib/streaming.h"
#include "controller/link.h"
#include "controller/printouts/printout_windows.h"
#include "controller/settings_exchange.h"
#include "controller/settings_files.h"
#include "controller/ui_dispatch.h"
#include "controller/windows/balloons.h"
#include "controller/windows/link_window.h"
#include "controller/windows/warning_notice.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/dialogs_suite.h"

namespace {

const char* const kTarvoBeaconButtons[] = {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"};
const char* const kTarvoCaption = "Настройки контроллера \"Тарво\"";

// The enabling check boxes: the rows (value controls with their labels) and other controls
// that follow each box.
struct TTarvoEnabling {
  const char* Box;
  std::vector<const char*> Rows;
  std::vector<const char*> Others;
  bool SetsModified;
};
const TTarvoEnabling kTarvoEnabling[] = {
    {"kCheckBox5", {"kDecimalSpinEdit9", "kDecimalSpinEdit10", "kDecimalSpinEdit11"},
     {"kCheckBox4", "kCheckBox3", "noteBaroStart"}, true},
    {"kCheckBox14", {"kDecimalSpinEdit1", "kDecimalSpinEdit16", "kDecimalSpinEdit15", "kDecimalSpinEdit23"},
     {"kCheckBox13"}, true},
    {"kCheckBox6", {"kDecimalSpinEdit18"}, {}, true},
    {"kCheckBox7", {"kDecimalSpinEdit19"}, {}, true},
    {"CheckBox2", {"kDecimalSpinEdit20", "kDecimalSpinEdit2"}, {"noteApogee"}, false},
};

// The default boxes of the groups.
const ctlwin::TDefaultBox kTarvoDefaultBoxes[] = {
    {"kCheckBox3", {{"kDecimalSpinEdit9", 5.0}, {"kDecimalSpinEdit10", 0.3}, {"kDecimalSpinEdit11", 3.0}},
     {{"kCheckBox4", true}}, {}, {}},
    {"CheckBox6",
     {{"kDecimalSpinEdit13", 2.0}, {"kDecimalSpinEdit14", 0.3}, {"kDecimalSpinEdit18", 10}, {"kDecimalSpinEdit22", 100},
      {"kDecimalSpinEdit19", 3.0}},
     {{"kCheckBox6", false}, {"kCheckBox7", false}}, {"kDecimalSpinEdit19"}, {}},
    {"kCheckBox13",
     {{"kDecimalSpinEdit1", 60}, {"kDecimalSpinEdit16", 0.3}, {"kDecimalSpinEdit23", 0.1}, {"kDecimalSpinEdit15", 2}},
     {}, {}, {}},
    {"kCheckBox8", {{"kDecimalSpinEdit24", 0.05}, {"kDecimalSpinEdit25", 0.3}, {"kDecimalSpinEdit28", 2.0}}, {}, {}, {}},
    {"kCheckBox9", {{"kDecimalSpinEdit8", 5}, {"kDecimalSpinEdit7", 0.5}, {"kDecimalSpinEdit2", 0.1}}, {}, {}, {}},
    {"kCheckBox10", {{"kDecimalSpinEdit20", 1.5}}, {}, {}, {}},
    {"kCheckBox1", {{"kDecimalSpinEdit27", 5.0}, {"kDecimalSpinEdit33", 0.5}, {"kDecimalSpinEdit26", 5}}, {}, {}, {}},
    {"kCheckBox2",
     {{"kDecimalSpinEdit12", 2}, {"kDecimalSpinEdit3", 60}, {"kDecimalSpinEdit4", 10}, {"kDecimalSpinEdit6", 120},
      {"kDecimalSpinEdit5", 2}},
     {},
     {"kDecimalSpinEdit12", "kDecimalSpinEdit3", "kDecimalSpinEdit4", "kDecimalSpinEdit6", "kDecimalSpinEdit5"},
     {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"}},
};

std::vector<const controller::TSettingsBlock*> TarvoBlocks() {
  return {&controller::TarvoBlock(1), &controller::TarvoBlock(2), &controller::TarvoBlock(3)};
}

}  // namespace

// ---- the worker

TcfgThread::TcfgThread(TForm6* Form)
    : TSettingsWorker(Form, Form->Link(), Form->Fields,
                      {&controller::TarvoBlock,
                       {ctlwin::tmReadBlock1, ctlwin::tmReadBlock2, ctlwin::tmReadBlock3},
                       {ctlwin::tmWriteBlock1, ctlwin::tmWriteBlock2, ctlwin::tmWriteBlock3}}) {}

void TcfgThread::Execute() {
  auto* Window = static_cast<TForm6*>(FForm);
  controller::TSettingsCallbacks S = TransferCallbacks([Window](const std::string& Line) { Window->AddMessage(Line); });
  controller::TPingCallbacks P;
  P.Connected = [this, Window] { Synchronize([Window] { Window->ShowControllerConnected(); }); };
  P.Disconnected = [this, Window] { Synchronize([Window] { Window->ShowControllerDisconnected(); }); };
  P.NotAnswering = [this, Window] { Synchronize([Window] { Window->ShowControllerNotAnswering(); }); };
  auto Main = [this](const std::string& Line) {
    Synchronize([&] { controller::CallIfSet(controller::WindowHost().ConnectionLine, Line); });
  };
  RunJob([&] { controller::RunTarvoOperation(FLink, Window->CurrentOperation, S, P, Main); });
  TransferMode = ctlwin::tmNone;
  ctlwin::ReleaseWorker(Window->Busy);
}

// ---- the window

TForm6::TForm6(TComponent* AOwner, controller::TLink& ALink) : TEscapeForm(AOwner), TLinkWindow(ALink) {
  skin::RegisterSkinControls();
  TLayoutBindings B;
  B.Field("ScrollBox1", ScrollBox1)
      .Field("pnlBeacon", pnlBeacon)
      .Field("pnlActive", pnlActive)
      .Field("pnlPassive", pnlPassive)
      .Field("pnlDescent", pnlDescent)
      .Field("pnlLanding", pnlLanding)
      .Field("lblLinkState", lblLinkState)
      .Field("kButton1", kButton1)
      .Field("btnReadSett", btnReadSett)
      .Field("btnWriteSett", btnWriteSett)
      .Field("Button4", Button4)
      .Field("btnCreate", btnCreate)
      .Field("btnOpen", btnOpen)
      .Field("Button6", Button6)
      .Field("Memo1", Memo1)
      .Field("Timer1", Timer1)
      .Field("NCreate", NCreate)
      .Field("NOpen", NOpen)
      .Field("NSave", NSave)
      .Field("NSaveAs", NSaveAs)
      .Field("NCloseFile", NCloseFile)
      .Field("NExit", NExit)
      .Field("NPrint", NPrint)
      .Field("NHelp", NHelp);
  LoadLayout("TForm6", B);
  Fields.Bind(this, TarvoBlocks(), {std::begin(kTarvoBeaconButtons), std::end(kTarvoBeaconButtons)});
  // fields that share their caption in a group (the packet rates of the two modes), or have none
  Fields.Apart = {{"kDecimalSpinEdit4", "активный режим"},
                  {"kDecimalSpinEdit5", "режим энергосбережения"},
                  {"kCheckBox7", ctlwin::kEngineTimerSwitch},
                  {"kCheckBox6", ctlwin::kApogeeTimerSwitch}};
  BindRules();
  OnShow = [this](TObject* S) { FormShow(S); };
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
  OnResize = [this](TObject* S) { FormResize(S); };
  ctlwin::WheelScrollsSettings(this, ScrollBox1);
  Files.Write = [this](const std::string& Name) { SaveTarvoSettingsFile(Name); };
  Files.Opened = [this](const std::string& Name) {
    ShowTarvoBlocks(true);
    SetCaption(ModelCaption() + " (Файл: " + ctlwin::FileNameOnly(Name) + ")");
  };
  Files.Written = [this](const std::string& Name) {
    SetCaption(ModelCaption() + " (Файл: " + ctlwin::FileNameOnly(Name) + ")");
  };
  SetTarvoDefaults();
  Fields.Modified = false;
}

// The timer stops first, so that no new worker starts; a running one still reaches the window
// and ends before the window goes.
TForm6::~TForm6() {
  if (Timer1) Timer1->SetEnabled(false);
  ctlwin::WaitForWorker(Busy);
}

void TForm6::BindRules() {
  Fields.BindRangeRules();
  for (const TTarvoEnabling& R : kTarvoEnabling)
    if (auto* Box = Fields.Check(R.Box))
      Box->OnClick = [this, Set = R.SetsModified](TObject*) {
        if (Set) Fields.Modified = true;
        ApplyEnablingRules();
      };
  for (const char* N : kTarvoBeaconButtons)
    if (auto* R = dynamic_cast<skin::TkRadioButton*>(FindComponent(N))) R->OnClick = [this](TObject*) { ApplyEnablingRules(); };
  for (const ctlwin::TDefaultBox& D : kTarvoDefaultBoxes)
    if (auto* Box = Fields.Check(D.Box)) Box->OnClick = [this, Box](TObject*) { DefaultBoxClick(Box); };
  kButton1->OnClick = [this](TObject* S) { kButton1Click(S); };
  btnReadSett->OnClick = [this](TObject* S) { btnReadSettClick(S); };
  btnWriteSett->OnClick = [this](TObject* S) { btnWriteSettClick(S); };
  Button4->OnClick = [this](TObject* S) { Button4Click(S); };
  btnCreate->OnClick = [this](TObject* S) { btnCreateClick(S); };
  btnOpen->OnClick = [this](TObject* S) { btnOpenClick(S); };
  Button6->OnClick = [this](TObject*) { Close(); };
  Timer1->SetOnTimer([this](TObject* S) { Timer1Timer(S); });
  NCreate->OnClick = [this](TObject* S) { btnCreateClick(S); };
  NOpen->OnClick = [this](TObject*) {
    if (LoadTarvoSettingsFile()) FocusMessages();
  };
  NSave->OnClick = [this](TObject*) { Save(); };
  NSaveAs->OnClick = [this](TObject*) { SaveAs(); };
  NCloseFile->OnClick = [this](TObject*) { HideTarvoBlocks(true); };
  NExit->OnClick = [this](TObject*) { Close(); };
  NPrint->OnClick = [this](TObject*) { Print(); };
}

void TForm6::ApplyEnablingRules() {
  for (const TTarvoEnabling& R : kTarvoEnabling) {
    bool On = Fields.Check(R.Box)->Checked();
    for (const char* N : R.Rows) ctlwin::EnableRow(this, N, On);
    for (const char* N : R.Others) ctlwin::EnableControl(this, N, On);
  }
  bool BeaconOn = Fields.BeaconChoice() != 0;
  for (const char* N : {"kDecimalSpinEdit12", "kDecimalSpinEdit3", "kDecimalSpinEdit4", "kDecimalSpinEdit6",
                        "kDecimalSpinEdit5"})
    ctlwin::EnableRow(this, N, BeaconOn);
  for (const char* N : {"noteBeaconTest", "noteBeaconMode"}) ctlwin::EnableControl(this, N, BeaconOn);
}

void TForm6::DefaultBoxClick(skin::TkCheckBox* Box) {
  for (const ctlwin::TDefaultBox& D : kTarvoDefaultBoxes) {
    if (Box->Name() != D.Box) continue;
    // The beacon's box also selects "Определен апогей" (before its buttons are locked).
    if (Box->Checked() && std::string(D.Box) == "kCheckBox2") Fields.ApplyOne(controller::BeaconConditionControl, 2);
    ctlwin::ApplyDefaultBox(Fields, this, D, Box->Checked());
  }
}

std::vector<TControl*> TForm6::Panels() const { return {pnlBeacon, pnlActive, pnlPassive, pnlDescent, pnlLanding}; }

bool TForm6::BlocksVisible() const { return pnlLanding->Visible(); }

void TForm6::ShowTarvoBlocks(bool Animated) {
  ctlwin::ShowBlocksInTurn(ScrollBox1, Panels(), true, Animated);
  EnableTarvoButtons(true);
}

void TForm6::HideTarvoBlocks(bool Animated) { ctlwin::ShowBlocksInTurn(ScrollBox1, Panels(), false, Animated); }

// Reading and writing need a connected controller whatever the flag says; the flag brings the
// connect and defaults buttons back.
void TForm6::EnableTarvoButtons(bool Flag) {
  // (another window may count a controller in its bootloader connected: its bootloader answers)
  bool Connected = Link().ControllerConnected.load() && !controller::InBootloaderBehindModem(Link());
  btnReadSett->SetEnabled(Flag && Connected);
  btnWriteSett->SetEnabled(Flag && Connected);
  if (Flag) {
    // The connect button has nothing to connect through without a modem.
    kButton1->SetEnabled(LinkState != tlNoModem);
    Button4->SetEnabled(true);
  }
}

std::string TForm6::ModelCaption() const { return kTarvoCaption; }

void TForm6::AddMessage(const std::string& Line) { Memo1->Lines()->Add(Line); }

void TForm6::FocusMessages() {
  if (Visible() && Memo1->CanFocus()) Memo1->SetFocus();
}

void TForm6::ShowLinkState(int32_t State) {
  LinkState = State;
  struct TLook {
    const char* Text;
    TColor Colour;
    const char* Button;
  };
  static const TLook Looks[] = {
      {"Не подключен USB модем", TColor(0xFF00FF), "Подключиться к контроллеру"},
      {"Контроллер не подключен", TColor(0x0080FF), "Подключиться к контроллеру"},
      {"Подключение к контроллеру", TColor(0xFF8000), "Остановить процесс подключения"},
      {"Контроллер подключен", TColor(0x008000), "Отключиться от контроллера"},
  };
  const TLook& L = Looks[State];
  // the controller behind the modem is there, but not its main program, which alone connects: the
  // window says so at once, and while its pings try (the user may have restarted the controller)
  const bool Boot = (State == tlModem || State == tlConnecting) && controller::InBootloaderBehindModem(Link());
  lblLinkState->SetCaption(Boot ? controller::InBootloaderText : L.Text);
  lblLinkState->Font()->SetColor(Boot ? Looks[tlModem].Colour : L.Colour);
  kButton1->SetCaption(L.Button);
  kButton1->SetEnabled(State != tlNoModem);
}

// The operation is taken when the worker starts, a write with the values its click checked: a
// button pressed while it runs leaves its operation pending for the next worker instead of
// changing this one.
void TForm6::StartWorker() {
  if (!ctlwin::ClaimWorker(Busy)) return;
  auto* Worker = new TcfgThread(this);
  CurrentOperation = PendingOperation.exchange(0);
  if (CurrentOperation == controller::toWrite) Worker->Checked = PendingValues;
  Worker->Start();
}

void TForm6::StartModemSetup() {
  PendingOperation = controller::toModemSetup;
  StartWorker();
}

void TForm6::ShowModemPresent() { ShowLinkState(tlModem); }

void TForm6::ShowModemAbsent() {
  ButtonsFlag = false;
  ShowLinkState(tlNoModem);
}

// The modem went: the window starts over, as after a lost controller. The pings stop, the
// connection is counted anew (a modem plugged back in, however quickly, is not taken for the
// connection before it), reading and writing wait for the user to connect again, and an
// operation asked of the controller that went is not carried over.
void TForm6::ModemGone() {
  Timer1->SetEnabled(false);
  controller::StartConnectionOver(Link());
  PendingOperation = controller::toPing;
  btnReadSett->SetEnabled(false);
  btnWriteSett->SetEnabled(false);
  ShowModemAbsent();
}

// A ping that ended after the modem went counts for nothing: the window shows what the link's
// flag says when the ping's word arrives.
void TForm6::ShowControllerConnected() {
  if (!Link().ControllerConnected.load()) return;
  ShowLinkState(tlConnected);
  ButtonsFlag = true;
  if (!btnWriteSett->Enabled()) EnableTarvoButtons(true);
}

// The pings stop with the link: after a lost controller the user connects again.
void TForm6::ShowControllerDisconnected() {
  if (Link().ControllerConnected.load()) return;
  btnReadSett->SetEnabled(false);
  btnWriteSett->SetEnabled(false);
  Timer1->SetEnabled(false);
  ShowLinkState(tlModem);
}

// Only while the window is still connecting (the user may have stopped it meanwhile).
void TForm6::ShowControllerNotAnswering() {
  if (LinkState != tlConnecting || Link().ControllerConnected.load()) return;
  Timer1->SetEnabled(false);
  AddMessage(controller::InBootloaderBehindModem(Link()) ? controller::InBootloaderText : "Контроллер не отвечает!");
  ShowLinkState(tlModem);
}

// Into its bootloader the controller takes the window's connection with it: the pings stop and
// reading and writing go off until the user connects to its main program again. Back in its main
// program, the window offers to connect as to any controller, counted from none.
void TForm6::ShowBootloaderState(bool In) {
  if (LinkState == tlNoModem) return;
  if (LinkState != tlConnecting) controller::StartConnectionOver(Link());
  if (In) {
    Timer1->SetEnabled(false);
    btnReadSett->SetEnabled(false);
    btnWriteSett->SetEnabled(false);
    ShowLinkState(tlModem);
  } else if (LinkState == tlModem || LinkState == tlConnecting) {
    ShowLinkState(LinkState);
  }
}

// The timer keeps the radio link alive: each tick starts a worker, which carries out what is
// pending or else pings. A connected controller is pinged less often.
void TForm6::Timer1Timer(TObject*) {
  StartWorker();
  Timer1->SetInterval(Link().ControllerConnected ? 300 : 100);
}

// One button walks the link states: connect (the timer's pings connect), stop connecting, or
// disconnect. The press counts as use of the link: the main window's idle warning starts again.
void TForm6::kButton1Click(TObject*) {
  controller::CallIfSet(controller::WindowHost().LinkUsed);
  switch (LinkState) {
    case tlModem:
      ShowLinkState(tlConnecting);
      if (Link().DeviceKind == controller::dkModem) Timer1->SetEnabled(true);
      break;
    case tlConnecting:
      Timer1->SetEnabled(false);
      ShowLinkState(tlModem);
      break;
    case tlConnected:
      Timer1->SetEnabled(false);
      Link().ControllerConnected = false;
      btnReadSett->SetEnabled(false);
      btnWriteSett->SetEnabled(false);
      ShowLinkState(tlModem);
      break;
    default: break;
  }
  FocusMessages();
}

// A read or write waits for the link timer's next worker, behind the ping or operation that may be
// running; one of the other kind that still waits to go is not replaced: the window says the
// controller is busy.
bool TForm6::MayLeaveOperation(int32_t Operation) {
  return controller::MayLeaveCommand({controller::toPing, std::nullopt, PendingOperation.load(), Operation},
                                     [this](const std::string& S) { AddMessage(S); });
}

// The panels are shown before the read, so that the blocks land in visible controls. The read
// itself is left pending for the link timer's next worker, behind the ping that may be running.
void TForm6::btnReadSettClick(TObject*) {
  controller::CallIfSet(controller::WindowHost().LinkUsed);
  if (!MayLeaveOperation(controller::toRead)) return;
  if (!BlocksVisible()) ShowTarvoBlocks(true);
  PendingOperation = controller::toRead;
  FocusMessages();
}

// The write, like the read, is left pending for the link timer's next worker.
void TForm6::btnWriteSettClick(TObject*) {
  controller::CallIfSet(controller::WindowHost().LinkUsed);
  if (!MayLeaveOperation(controller::toWrite)) return;
  // A value the window shows as invalid never reaches the controller.
  if (!Fields.AllValid(Prompts, ctlwin::WriteRefusedText)) return;
  PendingValues = Fields.ReadAll();
  PendingOperation = controller::toWrite;
  FocusMessages();
}

// The defaults are no edit of the user's: the window counts as unchanged.
void TForm6::Button4Click(TObject*) {
  SetTarvoDefaults();
  Fields.Modified = false;
  FocusMessages();
}

void TForm6::btnCreateClick(TObject*) {
  if (!Prompts.ConfirmNewFile(BlocksVisible())) return;
  NewTarvoFile();
  FocusMessages();
}

void TForm6::btnOpenClick(TObject*) {
  if (LoadTarvoSettingsFile()) EnableTarvoButtons(true);
  FocusMessages();
}

void TForm6::SetTarvoDefaults() {
  for (const controller::TSettingsBlock* B : Fields.Blocks()) {
    const controller::TSettingsBlock* One[] = {B};
    Fields.Apply(*B, controller::DefaultSettings(One));
  }
  ApplyEnablingRules();
}

void TForm6::NewTarvoFile() {
  if (!Prompts.MayDropUnsavedFile(Fields.Modified)) return;
  SetTarvoDefaults();
  FileName.clear();
  SetCaption(ModelCaption() + " (Файл: *Новый)");
  ShowTarvoBlocks(true);
  Fields.Modified = false;
}

// The beacon choice goes in as the window shows it: a file that sets none of the four keeps it.
bool TForm6::LoadTarvoSettingsFile() {
  return Files.Open({{controller::BeaconConditionControl, double(Fields.BeaconChoice())}});
}

void TForm6::SaveTarvoSettingsFile(const std::string& Name) {
  controller::SaveTarvoSettingsFile(Name, Fields.ReadAll());
}

bool TForm6::Save() { return Files.Save(); }

void TForm6::SaveAs() { Files.SaveAs(); }

void TForm6::Print() { ctlwin::PrintSettings<TForm24>(Prompts, Fields); }

// Every showing starts unconnected: the ping count starts again, so the controller has to answer
// seven pings in a row before reads and writes are offered.
void TForm6::FormShow(TObject*) {
  controller::CentreOnWorkArea(*this);
  ButtonsFlag = false;
  btnReadSett->SetEnabled(false);
  btnWriteSett->SetEnabled(false);
  Button4->SetEnabled(false);
  ScrollBox1->VertScrollBar()->SetPosition(0);
  HideTarvoBlocks(false);
  controller::StartConnectionOver(Link());
  if (LinkState == tlNoModem) ShowModemAbsent();
  else ShowModemPresent();
  kButton1->SetCaption("Подключиться к контроллеру");
  SetCaption(ModelCaption());
  // The last showing's messages (its reads and writes) say nothing of a controller not connected yet.
  Memo1->Lines()->Clear();
  controller::ShowRefusals(Link(), [this](const std::string& S) { AddMessage(S); });
  // The keyboard starts on the window's first action (connecting, or a file without a modem),
  // never on the button used last: a key meant to connect must not close the window.
  for (TWinControl* Action : std::initializer_list<TWinControl*>{kButton1, btnCreate})
    if (Action->CanFocus()) {
      Action->SetFocus();
      break;
    }
}

void TForm6::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = Prompts.MayCloseChangedSettings(Fields.Modified, [this] { return Save(); });
}

// A hidden window holds nothing to lose: its close asked already, and its next showing starts anew.
bool TForm6::HoldsUnsavedSettings() const { return Visible() && Fields.Modified; }

bool TForm6::MayDropUnsavedSettings() { return CloseQuery(); }

// The window is hidden, not destroyed: the close question has saved or given up the changes, the
// panels go at once and the pings stop.
void TForm6::FormClose(TObject*, TCloseAction&) {
  Fields.Modified = false;
  HideTarvoBlocks(false);
  Timer1->SetEnabled(false);
}

void TForm6::FormResize(TObject*) {
  if (!ScrollBox1 || !Memo1) return;  // while the layout is read
  ctlwin::ResizeSettingsWindow(this, ScrollBox1, Memo1, {.Width = 895, .MinHeight = 500, .BoxMargin = 66, .MemoMargin = 434});
}

void TForm6::BindLinkHooks(controller::TLinkHooks& Hooks) {
  // a modem that comes is a new link: its controller is counted from none too
  Hooks.ModemArrived = [this] {
    controller::StartConnectionOver(Link());
    StartModemSetup();
    ShowModemPresent();
  };
  Hooks.ModemGone = [this] { ModemGone(); };
  controller::BindModemBootloaderState(Hooks, [this](bool In) { ShowBootloaderState(In); });
  controller::BindRefusals(Hooks, *this, [this](const std::string& S) { AddMessage(S); });
}

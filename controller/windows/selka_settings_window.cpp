#include "controller/windows/selka_settings_window.h"

#include <cmath>
#include <vector>

#include "classlib/streaming.h"
#include "common/text_helpers.h"
#include "classlib/sysutils.h"
#include "controller/link.h"
#include "controller/printouts/printout_windows.h"
#include "controller/range_check.h"
#include "controller/settings_exchange.h"
#include "controller/settings_files.h"
#include "controller/ui_dispatch.h"
#include "controller/windows/balloons.h"
#include "controller/windows/warning_notice.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/dialogs_suite.h"

std::atomic<bool> TForm14::SelkaPresent{false};

namespace {

const char* const kSelkaCaption = "Настройки контроллера \"Селка\"";

// The fields of the order rules.
const char* const kSelkaE = "kDecimalSpinEdit5";    // engine burn-out imitation timer (kCheckBox6)
const char* const kSelkaA = "kDecimalSpinEdit14";   // apogee imitation timer (kCheckBox1)
const char* const kSelkaL = "kDecimalSpinEdit22";   // landing imitation timer
const char* const kSelkaI = "kDecimalSpinEdit15";   // igniter burn time
const char* const kSelkaD = "kDecimalSpinEdit18";   // drogue delay
const char* const kSelkaB = "kDecimalSpinEdit19";   // main parachute barometer lock
const char* const kSelkaED = "kDecimalSpinEdit16";  // emergency drogue delay
const char* const kSelkaEM = "kDecimalSpinEdit17";  // emergency main delay

constexpr double kSelkaTolerance = 0.01;
// x at or below y, and x below y, with the tolerance of the range rule.
bool SelkaAtOrBelow(double X, double Y) { return X - Y <= kSelkaTolerance; }
bool SelkaBelow(double X, double Y) { return Y - X > kSelkaTolerance; }
// The whole part, plus 1 when the fraction exceeds 0.05.
double SelkaNextWhole(double X) {
  double W = std::floor(X);
  return X - W > 0.05 ? W + 1 : W;
}
std::string SelkaWholeText(double X) { return IntToStr(int32_t(std::nearbyint(X))); }

const ctlwin::TDefaultBox kSelkaDefaultBoxes[] = {
    {"CheckBox3", {{"kDecimalSpinEdit1", 5.0}, {"kDecimalSpinEdit2", 0.3}, {"kDecimalSpinEdit4", 3.0}},
     {{"kCheckBox4", true}}, {}, {}},
    {"CheckBox6",
     {{"kDecimalSpinEdit12", 2.0}, {"kDecimalSpinEdit13", 0.3}, {"kDecimalSpinEdit14", 10}, {"kDecimalSpinEdit22", 100},
      {"kDecimalSpinEdit5", 3.0}},
     {{"kCheckBox1", false}, {"kCheckBox6", false}}, {"kDecimalSpinEdit5"}, {}},
    {"kCheckBox13",
     {{"kDecimalSpinEdit6", 30}, {"kDecimalSpinEdit23", 2}, {"kDecimalSpinEdit10", 0.3}, {"kDecimalSpinEdit16", 0.1}},
     {}, {}, {"kDecimalSpinEdit17"}},
    {"CheckBox1", {{"kDecimalSpinEdit11", 0.05}, {"kDecimalSpinEdit3", 0.3}, {"kDecimalSpinEdit9", 2.0}}, {}, {}, {}},
    {"CheckBox2", {{"kDecimalSpinEdit8", 5}, {"kDecimalSpinEdit7", 0.5}}, {}, {}, {}},
    {"kCheckBox7", {{"kDecimalSpinEdit18", 0.1}}, {}, {}, {}},
    {"CheckBox7",
     {{"kDecimalSpinEdit19", 3.0}, {"kDecimalSpinEdit31", 0.5}, {"kDecimalSpinEdit21", 200}, {"kDecimalSpinEdit20", 10}},
     {{"kCheckBox3", true}, {"kCheckBox2", true}}, {}, {}},
    {"CheckBox5", {{"kDecimalSpinEdit27", 5.0}, {"kDecimalSpinEdit33", 0.5}, {"kDecimalSpinEdit26", 5}}, {}, {}, {}},
};

}  // namespace

// ---- the worker

TcfgLumoThread::TcfgLumoThread(TForm14* Form)
    : TSettingsWorker(Form, Form->Link(), Form->Fields,
                      {&controller::SelkaBlock,
                       {ctlwin::tmReadBlock1, ctlwin::tmReadBlock2},
                       {ctlwin::tmWriteBlock1, ctlwin::tmWriteBlock2}}) {}

// After the job ApplySelkaTransfer runs once more, as the Selka's exchange always ends; the mode
// is tmNone by then, so the window stays as the job left it.
void TcfgLumoThread::Execute() {
  auto* Window = static_cast<TForm14*>(FForm);
  RunReadOrWrite(Window->Operation, controller::ReadSelkaSettings, controller::WriteSelkaSettings,
                 [Window](const std::string& Line) { Window->AddMessage(Line); });
  Synchronize([this] { ApplySelkaTransfer(); });
  ctlwin::ReleaseWorker(Window->Busy);
}

// ---- the window

TForm14::TForm14(TComponent* AOwner, controller::TLink& ALink) : TEscapeForm(AOwner), TLinkWindow(ALink) {
  skin::RegisterSkinControls();
  TLayoutBindings B;
  B.Field("kGlassHints1", kGlassHints1)
      .Field("Timer1", Timer1)
      .Field("ScrollBox1", ScrollBox1)
      .Field("pnlActive", pnlActive)
      .Field("pnlPassive", pnlPassive)
      .Field("pnlDescent", pnlDescent)
      .Field("pnlLanding", pnlLanding)
      .Field("GroupBox1", GroupBox1)
      .Field("lblUsbState", lblUsbState)
      .Field("btnWriteSett", btnWriteSett)
      .Field("btnReadSett", btnReadSett)
      .Field("Button4", Button4)
      .Field("btnCreate", btnCreate)
      .Field("btnOpen", btnOpen)
      .Field("Button6", Button6)
      .Field("Memo1", Memo1)
      .Field("NCreate", NCreate)
      .Field("NOpen", NOpen)
      .Field("NSave", NSave)
      .Field("NSaveAs", NSaveAs)
      .Field("NCloseFile", NCloseFile)
      .Field("NExit", NExit)
      .Field("NPrint", NPrint);
  LoadLayout("TForm14", B);
  Fields.Bind(this, {&controller::SelkaBlock(1), &controller::SelkaBlock(2)});
  Fields.Apart = {{"kCheckBox6", ctlwin::kEngineTimerSwitch}, {"kCheckBox1", ctlwin::kApogeeTimerSwitch}};
  BindRules();
  ctlwin::Balloons().Bind(kGlassHints1, Timer1, Fields.Value(kSelkaL));
  ctlwin::Balloons().LowerBoundText = [this](TControl* C) { return CrossFieldLowerBound(C); };
  OnShow = [this](TObject* S) { FormShow(S); };
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
  OnResize = [this](TObject* S) { FormResize(S); };
  ctlwin::WheelScrollsSettings(this, ScrollBox1);
  // The chosen file is noted at once, before its model is checked.
  Files.Chosen = [this](const std::string& Name) {
    FormatTimedLine("Открыт файл настроек:" + ctlwin::FileNameOnly(Name));
  };
  Files.Opened = [this](const std::string& Name) {
    SetCaption(std::string(kSelkaCaption) + " (Файл: " + ctlwin::FileNameOnly(Name) + ")");
    ShowSelkaBlocks();
    Button4->SetEnabled(true);
  };
  Files.Write = [this](const std::string& Name) { controller::SaveSelkaSettingsFile(Name, Fields.ReadAll()); };
  Files.Written = [this](const std::string& Name) {
    SetCaption(std::string(kSelkaCaption) + " (Файл: " + ctlwin::FileNameOnly(Name) + ")");
    FormatTimedLine("Сохранен файл настроек " + ctlwin::FileNameOnly(Name));
  };
  // The barometric imitation box and the emergency switch are not among the defaults: they
  // start ticked.
  Fields.Check("kCheckBox4")->SetChecked(true);
  Fields.Check("kCheckBox14")->SetChecked(true);
  // The barometric imitation switch travels with the settings but is not shown.
  Fields.Check("kCheckBox4")->SetVisible(false);
  SetSelkaDefaults();
  Fields.Modified = false;
}

// A running worker still reaches the window and ends first. The balloon service is given back only
// while it still uses this window's balloon component.
TForm14::~TForm14() {
  ctlwin::WaitForWorker(Busy);
  ctlwin::RemoveFocusScrollOnClick(ScrollBox1);
  if (ctlwin::Balloons().Hints() == kGlassHints1) {
    ctlwin::Balloons().LowerBoundText = nullptr;
    ctlwin::Balloons().Unbind();
  }
}

double TForm14::V(const char* Control) const { return double(Fields.Value(Control)->Value()); }
bool TForm14::On(const char* Box) const { return Fields.Check(Box)->Checked(); }

void TForm14::BindRules() {
  for (skin::TkDecimalSpinEdit* E : Fields.ValueControls()) {
    E->OnChange = [this](TObject*) { Fields.Modified = true; };
    E->OnKeyUp = [this, E](TObject*, WORD&, TShiftState) { ValueKeyUp(E); };
    E->OnUpClick = [this, E](TObject*) { ValueUp(E); };
    E->OnDownClick = [this, E](TObject*) { ValueDown(E); };
  }
  for (const char* N : {"kCheckBox5", "kCheckBox14"})
    Fields.Check(N)->OnClick = [this](TObject*) {
      Fields.Modified = true;
      ApplyEnablingRules();
    };
  for (const char* N : {"kCheckBox1", "kCheckBox6", "kCheckBox2"})
    Fields.Check(N)->OnClick = [this](TObject*) {
      Fields.Modified = true;
      ApplyEnablingRules();
      CheckSelkaTimerOrder();
    };
  Fields.Check("kCheckBox3")->OnClick = [this](TObject*) { DrogueClick(); };
  for (const ctlwin::TDefaultBox& D : kSelkaDefaultBoxes)
    if (auto* Box = Fields.Check(D.Box)) Box->OnClick = [this, Box](TObject*) { DefaultBoxClick(Box); };
  Fields.Value("kDecimalSpinEdit11")->OnClick = [this](TObject*) {
    TPoint O = Fields.Value("kDecimalSpinEdit11")->ClientOrigin();
    AddMessage(IntToStr(O.X) + "   " + IntToStr(O.Y));
  };
  btnReadSett->OnClick = [this](TObject* S) { btnReadSettClick(S); };
  btnWriteSett->OnClick = [this](TObject* S) { btnWriteSettClick(S); };
  Button4->OnClick = [this](TObject* S) { Button4Click(S); };
  btnCreate->OnClick = [this](TObject* S) { btnCreateClick(S); };
  btnOpen->OnClick = [this](TObject* S) { btnOpenClick(S); };
  Button6->OnClick = [this](TObject*) { Close(); };
  NCreate->OnClick = [this](TObject* S) { btnCreateClick(S); };
  NOpen->OnClick = [this](TObject*) { LoadSelkaSettingsFile(); };
  NSave->OnClick = [this](TObject*) { Save(); };
  NSaveAs->OnClick = [this](TObject*) { SaveAs(); };
  NCloseFile->OnClick = [this](TObject*) {
    Fields.Modified = false;
    FileName.clear();
    HideSelkaBlocks(true);
    if (Visible() && btnCreate->CanFocus()) btnCreate->SetFocus();
  };
  NExit->OnClick = [this](TObject*) { Close(); };
  NPrint->OnClick = [this](TObject*) { Print(); };
}

void TForm14::ApplyEnablingRules() {
  bool Baro = On("kCheckBox5"), Emergency = On("kCheckBox14"), Drogue = On("kCheckBox3"), Main = On("kCheckBox2");
  for (const char* N : {"kDecimalSpinEdit1", "kDecimalSpinEdit2", "kDecimalSpinEdit4"})
    ctlwin::EnableRow(this, N, Baro);
  for (const char* N : {"kCheckBox4", "CheckBox3", "noteBaroStart"}) ctlwin::EnableControl(this, N, Baro);
  for (const char* N : {"kDecimalSpinEdit6", "kDecimalSpinEdit10", "kDecimalSpinEdit23"})
    ctlwin::EnableRow(this, N, Emergency);
  ctlwin::EnableControl(this, "kCheckBox13", Emergency);
  ctlwin::EnableRow(this, kSelkaED, Emergency && Drogue);
  ctlwin::EnableRow(this, kSelkaEM, Emergency && Main);
  ctlwin::EnableRow(this, kSelkaA, On("kCheckBox1"));
  ctlwin::EnableRow(this, kSelkaE, On("kCheckBox6"));
  ctlwin::EnableRow(this, kSelkaD, Drogue);
  ctlwin::EnableControl(this, "noteDrogue", Drogue);
  ctlwin::EnableControl(this, "kCheckBox7", Drogue);
  for (const char* N : {"kDecimalSpinEdit31", "kDecimalSpinEdit21", "kDecimalSpinEdit20"})
    ctlwin::EnableRow(this, N, Main);
  ctlwin::EnableControl(this, "noteMain", Main);
  ctlwin::EnableControl(this, "CheckBox7", Main);
  ctlwin::EnableRow(this, kSelkaB, Drogue && Main);
}

// The emergency main parachute follows the drogue: without the drogue its delay drops to 0.1 s,
// with it the delay is at least 3 s.
void TForm14::DrogueClick() {
  Fields.Modified = true;
  skin::TkDecimalSpinEdit* EM = Fields.Value(kSelkaEM);
  if (!On("kCheckBox3")) EM->SetValue(0.1);
  else if (EM->Value() < 3) EM->SetValue(3.0);
  ApplyEnablingRules();
  CheckSelkaTimerOrder();
}

// The emergency box's main delay depends on whether the drogue is on, so it is put in apart from
// the box's fixed values.
void TForm14::DefaultBoxClick(skin::TkCheckBox* Box) {
  for (const ctlwin::TDefaultBox& D : kSelkaDefaultBoxes) {
    if (Box->Name() != D.Box) continue;
    ctlwin::ApplyDefaultBox(Fields, this, D, Box->Checked());
    if (Box->Checked() && std::string(D.Box) == "kCheckBox13") {
      skin::TkDecimalSpinEdit* EM = Fields.Value(kSelkaEM);
      EM->SetReadOnly(false);
      EM->SetValue(On("kCheckBox3") ? 3.0 : 0.1);
      EM->SetColor(ctlwin::FieldWhite);
      EM->SetReadOnly(true);
    }
  }
}

void TForm14::CheckSelkaTimerOrder() {
  bool E = On("kCheckBox6"), A = On("kCheckBox1");
  if (On("kCheckBox3") && On("kCheckBox2")) {
    if (SelkaBelow(V(kSelkaEM), V(kSelkaED) + V(kSelkaI) + 0.1)) Fields.Value(kSelkaEM)->SetColor(ctlwin::FieldLightRed);
    if (SelkaAtOrBelow(V(kSelkaB), V(kSelkaD) + V(kSelkaI))) Fields.Value(kSelkaB)->SetColor(ctlwin::FieldLightRed);
  }
  auto Order = [](skin::TkDecimalSpinEdit* C, bool Wrong) {
    if (Wrong) C->SetColor(ctlwin::FieldOrderRed);
    else if (C->Color() == ctlwin::FieldOrderRed) C->SetColor(ctlwin::FieldWhite);
  };
  skin::TkDecimalSpinEdit* AC = Fields.Value(kSelkaA);
  skin::TkDecimalSpinEdit* LC = Fields.Value(kSelkaL);
  if (E && A) {
    Order(AC, SelkaAtOrBelow(V(kSelkaA), V(kSelkaE) + 3));
    Order(LC, SelkaAtOrBelow(V(kSelkaL), V(kSelkaA) + 10));
  } else if (E) {
    Order(LC, SelkaAtOrBelow(V(kSelkaL), V(kSelkaE) + 10));
  } else if (A) {
    Order(AC, false);
    Order(LC, SelkaAtOrBelow(V(kSelkaL), V(kSelkaA) + 10));
  }
}

std::optional<std::string> TForm14::CrossFieldLowerBound(TControl* Control) {
  auto* C = dynamic_cast<skin::TkDecimalSpinEdit*>(Control);
  if (!C || C->Owner() != this) return std::nullopt;
  bool E = On("kCheckBox6"), A = On("kCheckBox1"), Both = On("kCheckBox3") && On("kCheckBox2");
  double Min = double(controller::ParseHintRange(C->Hint()).Min);
  const std::string N = C->Name();
  if (N == kSelkaEM && Both) return FormatFixedComma(1, V(kSelkaED) + V(kSelkaI) + 0.1);
  if (N == kSelkaB && Both) return FormatFixedComma(1, V(kSelkaD) + V(kSelkaI) + 0.1);
  if (N == kSelkaA && E) return SelkaWholeText(std::max(Min, SelkaNextWhole(V(kSelkaE) + 3.1)));
  if (N == kSelkaL && (E || A)) return SelkaWholeText(std::max(Min, (A ? V(kSelkaA) : V(kSelkaE)) + 11));
  return std::nullopt;
}

// A typed landing or apogee timer is first held against the timer it must follow: below that
// bound the balloon names the bound and the plain range check is left out.
void TForm14::ValueKeyUp(skin::TkDecimalSpinEdit* C) {
  bool E = On("kCheckBox6"), A = On("kCheckBox1");
  const std::string N = C->Name();
  auto CrossBalloon = [&](const std::string& From) {
    C->SetColor(ctlwin::FieldLightRed);
    TPoint O = C->ClientOrigin();
    ctlwin::Balloons().ShowFieldHint(C, O.X - 120, O.Y + 20,
                                     "Введено не допустимое значение\rДопустимый диапазон от " + From + " до " +
                                         controller::ParseHintRange(C->Hint()).MaxText);
  };
  if (N == kSelkaL && (E || A)) {
    double Base = (A ? V(kSelkaA) : V(kSelkaE)) + 11;
    if (SelkaBelow(V(kSelkaL), Base)) {
      CrossBalloon(SelkaWholeText(Base));
      return;
    }
  }
  if (N == kSelkaA && E && A && SelkaBelow(V(kSelkaA), V(kSelkaE) + 3.1)) {
    CrossBalloon(SelkaWholeText(SelkaNextWhole(V(kSelkaE) + 3.1)));
    return;
  }
  ctlwin::Balloons().CheckFieldRange(C);
  CheckSelkaTimerOrder();
}

// Stepping down stops where a timer would come before the one it must follow (the apogee timer 3 s
// after burn-out, landing 10 s after apogee, each main parachute delay after its drogue delay and
// the igniter's burn).
void TForm14::ValueDown(skin::TkDecimalSpinEdit* C) {
  bool E = On("kCheckBox6"), A = On("kCheckBox1"), Both = On("kCheckBox3") && On("kCheckBox2");
  const std::string N = C->Name();
  if (N == kSelkaA && E && SelkaAtOrBelow(V(kSelkaA), V(kSelkaE) + 3)) return;
  if (N == kSelkaL && (E || A) && SelkaAtOrBelow(V(kSelkaL), (A ? V(kSelkaA) : V(kSelkaE)) + 10)) return;
  if (N == kSelkaEM && Both && SelkaAtOrBelow(V(kSelkaEM), V(kSelkaED) + V(kSelkaI))) return;
  if (N == kSelkaB && Both && SelkaAtOrBelow(V(kSelkaB), V(kSelkaD) + V(kSelkaI))) return;
  ctlwin::Balloons().StepFieldDown(C);
  CheckSelkaTimerOrder();
}

// Stepping up pushes the timers that must follow along, so the order always holds.
void TForm14::ValueUp(skin::TkDecimalSpinEdit* C) {
  ctlwin::Balloons().StepFieldUp(C);
  bool E = On("kCheckBox6"), A = On("kCheckBox1");
  if (E && A && SelkaAtOrBelow(V(kSelkaA), V(kSelkaE) + 3))
    Fields.Value(kSelkaA)->SetValue(SelkaNextWhole(V(kSelkaE) + 3));
  if (A && SelkaAtOrBelow(V(kSelkaL), V(kSelkaA) + 10)) Fields.Value(kSelkaL)->SetValue(V(kSelkaA) + 11);
  CheckSelkaTimerOrder();
}

std::vector<TControl*> TForm14::Panels() const { return {pnlActive, pnlPassive, pnlDescent, pnlLanding}; }

bool TForm14::BlocksVisible() const { return pnlLanding->Visible(); }

void TForm14::ShowSelkaBlocks() { ctlwin::ShowBlocksInTurn(ScrollBox1, Panels(), true, true); }

// The panels go from the last to the first, the way they came.
void TForm14::HideSelkaBlocks(bool Animated) {
  std::vector<TControl*> P = Panels();
  std::reverse(P.begin(), P.end());
  ctlwin::ShowBlocksInTurn(ScrollBox1, P, false, Animated);
}

void TForm14::ShowSelkaConnected() { ShowUsbState(true); }

void TForm14::ShowSelkaDisconnected() { ShowUsbState(false); }

// The USB group, the status label and the read and write buttons follow whether a Selka is the
// current device, also while the window is hidden.
void TForm14::ShowUsbState(bool Present, bool InBootloader) {
  SelkaPresent = Present;
  GroupBox1->Font()->SetColor(Present ? TColor(0x008000) : TColor(0x808080));
  btnReadSett->SetEnabled(Present);
  btnWriteSett->SetEnabled(Present);
  lblUsbState->SetCaption(Present ? "ПОДКЛЮЧЕН" : InBootloader ? "В РЕЖИМЕ ЗАГРУЗЧИКА" : "НЕ ПОДКЛЮЧЕН");
  lblUsbState->Font()->SetColor(Present        ? TColor(0x008000)
                                : InBootloader ? TColor(controller::kLogOrange)
                                               : TColor(0xFF00FF));
}

// Reading and writing follow the Selka's presence whatever the flag says; the flag brings the
// defaults button.
void TForm14::EnableSelkaButtons(bool Flag) {
  btnReadSett->SetEnabled(SelkaPresent);
  btnWriteSett->SetEnabled(SelkaPresent);
  Button4->SetEnabled(Flag);
}

void TForm14::AddMessage(const std::string& Line) { Memo1->Lines()->Add(Line); }

void TForm14::FormatTimedLine(const std::string& Text) { AddMessage(ctlwin::TimedLine(Text)); }

void TForm14::FocusMessages() {
  if (Visible() && Memo1->CanFocus()) Memo1->SetFocus();
}

// The operation is set only once the worker is claimed: a press while a job runs changes nothing
// of it, and the window says the controller is busy.
void TForm14::StartWorker(int32_t Op) {
  if (!ctlwin::ClaimWorker(Busy)) {
    AddMessage(controller::ControllerBusyText);
    return;
  }
  Operation = Op;
  auto* Worker = new TcfgLumoThread(this);
  // A write sends the values just checked, whatever is typed while it runs.
  if (Op == 2) Worker->Checked = Fields.ReadAll();
  Worker->Start();
}

// Hidden blocks become a new file first, so that the read lands in shown panels.
void TForm14::btnReadSettClick(TObject*) {
  if (!BlocksVisible()) NewSelkaFile();
  StartWorker(1);
  FocusMessages();
}

// A refusal leaves the keyboard in the first refused field (AllValid), for the mending.
void TForm14::btnWriteSettClick(TObject*) {
  // A value the window shows as invalid never reaches the controller.
  if (!Fields.AllValid(Prompts, ctlwin::WriteRefusedText)) return;
  StartWorker(2);
  FocusMessages();
}

// The defaults are no edit of the user's: the window counts as unchanged.
void TForm14::Button4Click(TObject*) {
  SetSelkaDefaults();
  FormatTimedLine("Настройки сброшены по умолчанию!");
  Fields.Modified = false;
  FocusMessages();
}

// A new file the user refuses over unsaved changes leaves the settings and their changed mark
// as they are: the defaults go in only with the new file.
void TForm14::btnCreateClick(TObject*) {
  if (!Prompts.ConfirmNewFile(BlocksVisible())) return;
  if (NewSelkaFile()) {
    SetSelkaDefaults();
    Fields.Modified = false;
    EnableSelkaButtons(true);
  }
  FocusMessages();
}

void TForm14::btnOpenClick(TObject*) {
  if (LoadSelkaSettingsFile()) EnableSelkaButtons(true);
  FocusMessages();
}

void TForm14::ResetSelkaFieldColours() {
  for (skin::TkDecimalSpinEdit* E : Fields.ValueControls()) E->SetColor(ctlwin::FieldWhite);
}

void TForm14::SetSelkaDefaults() {
  // The barometric imitation box keeps its state; so do the emergency switch and its
  // defaults box, which are no part of the record's defaults here.
  bool Imitation = On("kCheckBox4"), Emergency = On("kCheckBox14");
  for (const controller::TSettingsBlock* B : Fields.Blocks()) {
    const controller::TSettingsBlock* One[] = {B};
    controller::TSettingsValues D = controller::DefaultSettings(One);
    D.erase("kCheckBox4");
    D.erase("kCheckBox14");
    // The main delay follows the drogue as it stands before the drogue box is set.
    D.erase(kSelkaEM);
    Fields.Apply(*B, D);
  }
  Fields.Value(kSelkaEM)->SetValue(3.0);
  Fields.Check("kCheckBox4")->SetChecked(Imitation);
  Fields.Check("kCheckBox14")->SetChecked(Emergency);
  ResetSelkaFieldColours();
  ApplyEnablingRules();
}

bool TForm14::NewSelkaFile() {
  if (!Prompts.MayDropUnsavedFile(Fields.Modified)) return false;
  SetSelkaDefaults();
  FileName.clear();
  SetCaption(std::string(kSelkaCaption) + " (Файл: *Новый)");
  ShowSelkaBlocks();
  FormatTimedLine("Создан файл настроек");
  Button4->SetEnabled(true);
  Fields.Modified = false;
  return true;
}

bool TForm14::LoadSelkaSettingsFile() { return Files.Open(); }

bool TForm14::Save() { return Files.Save(); }

void TForm14::SaveAs() { Files.SaveAs(); }

void TForm14::Print() { ctlwin::PrintSettings<TForm15>(Prompts, Fields); }

// Every showing starts with no file and the blocks hidden; the balloon timer gets its 5 s again
// (a status balloon leaves it at 2 s).
void TForm14::FormShow(TObject*) {
  controller::CentreOnWorkArea(*this);
  ScrollBox1->VertScrollBar()->SetPosition(0);
  Timer1->SetInterval(5000);
  ResetSelkaFieldColours();
  HideSelkaBlocks(true);
  Memo1->Lines()->Clear();
  controller::ShowRefusals(Link(), [this](const std::string& S) { AddMessage(S); });
  FileName.clear();
  Fields.Modified = false;
  FocusMessages();
  ctlwin::InstallFocusScrollOnClick(ScrollBox1);
  SetCaption(kSelkaCaption);
}

void TForm14::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = Prompts.MayCloseChangedSettings(Fields.Modified, [this] { return Save(); });
}

// A hidden window holds nothing to lose: its close asked already, and its next showing starts anew.
bool TForm14::HoldsUnsavedSettings() const { return Visible() && Fields.Modified; }

bool TForm14::MayDropUnsavedSettings() { return CloseQuery(); }

// The window is hidden, not destroyed: its field balloon goes with it, and clicks elsewhere no
// longer move the focus to its settings.
void TForm14::FormClose(TObject*, TCloseAction&) {
  ctlwin::Balloons().HideFieldHint();
  HideSelkaBlocks(false);
  ctlwin::RemoveFocusScrollOnClick(ScrollBox1);
}

void TForm14::FormResize(TObject*) {
  if (!ScrollBox1 || !Memo1) return;  // while the layout is read
  ctlwin::ResizeSettingsWindow(this, ScrollBox1, Memo1, {.Width = 895, .MinHeight = 500, .BoxMargin = 70, .MemoMargin = 440});
}

void TForm14::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.SelkaConnected = [this] { ShowSelkaConnected(); };
  Hooks.SelkaDisconnected = [this] { ShowSelkaDisconnected(); };
  controller::BindBootloaderState(Hooks, [this](bool In) { ShowUsbState(false, In); });
  controller::BindRefusals(Hooks, *this, [this](const std::string& S) { AddMessage(S); });
}

#include "controller/windows/morvin_settings_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "common/remembered_folders.h"
#include "controller/link.h"
#include "controller/settings_exchange.h"
#include "controller/settings_files.h"
#include "controller/windows/balloons.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/label.h"

std::atomic<bool> TForm12::Busy{false};

namespace {

// Every value control of the window: its permitted limits (the clamp of a typed acceleration
// and the file's stand-in for a missing key use them; reading from the controller does not,
// so that the controller's values stay as they are), start value, decimals and hint.
struct TMorvinValue {
  const char* Control;
  double Min, Max, Start;
  int Decimals;
  const char* Hint;
};
const TMorvinValue kMorvinValues[] = {
    {"kDecimalSpinEdit12", 0.01, 9.99, 2.0, 2, "от 0,01 до 9,99"},
    {"kDecimalSpinEdit13", 0.1, 1.0, 0.3, 2, "от 0,1 до 1,0"},
    {"kDecimalSpinEdit14", 1, 99, 10, 0, "от 1 до 99"},
    {"kDecimalSpinEdit22", 50, 999, 100, 0, "от 50 до 999"},
    {"kDecimalSpinEdit30", 100, 999, 200, 0, "от 10 до 70"},
    {"kDecimalSpinEdit41", 2.0, 20.0, 2.0, 1, "от 2,0 до 20,0"},
    {"kDecimalSpinEdit42", 0.2, 2.0, 0.5, 1, "от 0,2 до 2,0"},
    {"kDecimalSpinEdit43", 0.1, 9.9, 2.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit5", 10, 70, 30, 0, "от 10 до 70"},
    {"kDecimalSpinEdit10", 0.1, 9.9, 0.3, 2, "от 0,1 до 1,0"},
    {"kDecimalSpinEdit2", 0.1, 10.0, 0.3, 1, "от 0,1 до 10,0"},
    {"kDecimalSpinEdit1", 0.01, 9.99, 2.0, 2, ""},
    {"kDecimalSpinEdit11", 0.01, 0.99, 0.1, 2, "от 0,01 до 0,99"},
    {"kDecimalSpinEdit3", 0.1, 9.9, 0.3, 2, "от 0,1 до 1,0"},
    {"kDecimalSpinEdit9", 0.1, 9.9, 2.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit15", 0.5, 5.0, 1.5, 1, "от 0,5 до 5,0"},
    {"kDecimalSpinEdit17", 0.1, 9.9, 0.2, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit18", 0.1, 9.9, 1.8, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit19", 0.1, 9.9, 5.2, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit31", 0.1, 9.9, 0.5, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit21", 50, 999, 200, 0, "от 50 до 999"},
    {"kDecimalSpinEdit20", 1, 99, 20, 0, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit28", 0.1, 9.9, 2.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit32", 0.1, 9.9, 0.2, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit25", 1, 10, 5, 0, "от 10 до 999"},
    {"kDecimalSpinEdit27", 0.1, 9.9, 5.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit33", 0.1, 9.9, 0.5, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit26", 2, 5, 5, 0, "от 50 до 999"},
    {"kDecimalSpinEdit23", 10, 999, 50, 0, "от 50 до 999"},
    {"kDecimalSpinEdit24", 10, 999, 10, 0, "от 50 до 999"},
    {"kDecimalSpinEdit39", 10, 999, 10, 0, "от 50 до 999"},
    {"kDecimalSpinEdit16", 0.1, 9.9, 2.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit40", 0.1, 9.9, 5.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit34", 0.01, 9.9, 2.0, 2, "от 0,01 до 9,99"},
    {"kDecimalSpinEdit35", 0.1, 1.0, 0.3, 2, "от 0,1 до 1,0"},
    {"kDecimalSpinEdit36", 0.01, 0.99, 0.1, 2, "от 0,01 до 0,99"},
    {"kDecimalSpinEdit37", 0.1, 9.9, 0.3, 2, "от 0,1 до 1,0"},
    {"kDecimalSpinEdit38", 0.1, 9.9, 2.0, 1, "от 0,1 до 9,9"},
    {"kDecimalSpinEdit4", 10, 70, 70, 0, "от 10 до 70"},
    {"kDecimalSpinEdit6", 0.1, 900.9, 0.5, 1, "от 0,1 до 0,9"},
    {"kDecimalSpinEdit29", 10, 99, 20, 0, "от 10 до 70"},
    {"kDecimalSpinEdit8", 1, 9.9, 5, 0, "от 1 до 99"},
    {"kDecimalSpinEdit7", 0.1, 9.9, 0.5, 1, "от 0,1 до 9,9"},
};
// Check boxes ticked at start.
const char* const kMorvinTickedAtStart[] = {"kCheckBox5", "CheckBox7", "CheckBox5", "CheckBox2", "CheckBox4",
                                             "CheckBox3"};
const char* const kMorvinSelectors[] = {"ComboBox2", "ComboBox1", "ComboBox3", "ComboBox4"};

const TMorvinValue* MorvinValueOf(const std::string& Name) {
  for (const TMorvinValue& V : kMorvinValues)
    if (Name == V.Control) return &V;
  return nullptr;
}

// Rounding to two decimals on 32-bit floating point numbers, as the delay check compares.
float MorvinRound2(float X) { return float(std::nearbyint(double(X) * 100.0) / 100.0); }

}  // namespace

// ---- the worker

// The Morvin's blocks go into the controls as they are, values out of range shown red; no status
// balloon.
TcfgKeshThread::TcfgKeshThread(TForm12* Form)
    : TSettingsWorker(Form, Form->Link(), Form->Fields,
                      {&controller::MorvinBlock,
                       {ctlwin::tmReadBlock1, ctlwin::tmReadBlock2},
                       {ctlwin::tmWriteBlock1, ctlwin::tmWriteBlock2},
                       false,
                       true}) {}

// A read or write that went through leaves the window holding what the controller holds.
void TcfgKeshThread::Execute() {
  auto* Window = static_cast<TForm12*>(FForm);
  if (RunReadOrWrite(Window->Operation, controller::ReadKeshSettings, controller::WriteKeshSettings,
                     [Window](const std::string& Line) { Window->AddMessage(Line); }))
    Synchronize([Window] { Window->Fields.Modified = false; });
  ctlwin::ReleaseWorker(TForm12::Busy);
}

// ---- the window

TForm12::TForm12(TComponent* AOwner, controller::TLink& ALink) : TEscapeForm(AOwner), TLinkWindow(ALink) {
  skin::RegisterSkinControls();
  TLayoutBindings B;
  B.Field("Panel1", Panel1)
      .Field("ScrollBox1", ScrollBox1)
      .Field("Memo1", Memo1)
      .Field("kButton1", kButton1)
      .Field("Button1", Button1)
      .Field("Button2", Button2)
      .Field("Button3", Button3)
      .Field("Button4", Button4)
      .Field("Button5", Button5)
      .Field("NSaveDefaults", NSaveDefaults)
      .Field("NPrint", NPrint)
      .Field("NHelp", NHelp)
      .Field("NSaveFile", NSaveFile)
      .Field("NLoadFile", NLoadFile)
      .Field("NExit", NExit)
      .Field("NReadDevice", NReadDevice)
      .Field("NWriteDevice", NWriteDevice)
      .Field("NShowSaved", NShowSaved);
  LoadLayout("TForm12", B);
  for (const char* N : kMorvinSelectors) {
    skin::TkComboBox* K = dynamic_cast<skin::TkComboBox*>(FindComponent(N));
    for (const char* Item : {"Защ. ключ 1", "Защ. ключ 2", "Защ. ключ 3"}) K->Items()->Add(Item);
    K->SetItemIndex(0);
  }
  Fields.Bind(this, {&controller::MorvinBlock(1), &controller::MorvinBlock(2)});
  // the three "Включить" of "Пиротехника", each named with the charge it fires
  Fields.Apart = {{"CheckBox2", "разделение ракеты"}, {"CheckBox4", "тормозной парашют"}, {"CheckBox3", "основной парашют"}};
  // The hidden second acceleration threshold goes back to the controller as it came; nobody
  // can see or change it, so it never stops a write.
  Fields.Unchecked = {"kDecimalSpinEdit1"};
  for (const TMorvinValue& V : kMorvinValues) {
    auto* E = Fields.Value(V.Control);
    E->MinValue = 0;
    E->MaxValue = 0;
    E->AllowNegative = true;
    E->SetDecimalPlaces(V.Decimals);
    E->Increment = V.Decimals == 0 ? 1 : V.Decimals == 1 ? 0.1L : 0.01L;
    E->SetHint(V.Hint);
    E->SetShowHint(true);
  }
  SetStartValues();
  // The mortar launch group, with the second acceleration threshold, is never shown.
  if (auto* Mortar = dynamic_cast<TControl*>(FindComponent("gbMortar"))) Mortar->SetVisible(false);
  NShowSaved->SetVisible(false);
  Memo1->Lines()->Add("Отладка");
  BindRules();
  OnShow = [this](TObject* S) { FormShow(S); };
  OnResize = [this](TObject* S) { FormResize(S); };
  ctlwin::WheelScrollsSettings(this, ScrollBox1);
  UpdateKeshEnableRules();
  Fields.Modified = false;
}

TForm12::~TForm12() { ctlwin::WaitForWorker(Busy); }

// Every switch, key and value the user changes marks the window changed; what the program puts in
// (a read, a file) keeps the mark as it was.
void TForm12::BindRules() {
  for (const char* N : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7",
                        "CheckBox9", "kCheckBox1", "kCheckBox2", "kCheckBox3"})
    Fields.Check(N)->OnClick = [this](TObject*) {
      Fields.Modified = true;
      UpdateKeshEnableRules();
    };
  for (const char* N : {"CheckBox8", "kCheckBox4", "kCheckBox5"})
    if (skin::TkCheckBox* Box = Fields.Check(N)) Box->OnClick = [this](TObject*) { Fields.Modified = true; };
  for (const char* N : kMorvinSelectors)
    Fields.Combo(N)->OnChange = [this](TObject*) {
      Fields.Modified = true;
      CheckKeyAssignments();
    };
  for (const char* N : {"kDecimalSpinEdit15", "kDecimalSpinEdit17", "kDecimalSpinEdit18", "kDecimalSpinEdit19",
                        "kDecimalSpinEdit20"})
    Fields.Value(N)->OnChange = [this](TObject*) { CheckDelayOrder(); };
  // The launch acceleration is held inside its limits when the field is left, where every value
  // field judges what was typed: held at each key, the "0" of "0,5" became 0,01 and the "5" after
  // it made 9,99. A key release notes the typed number in the debug list and shows the range's
  // balloon, as the other fields' releases do.
  skin::TkDecimalSpinEdit* Acceleration = Fields.Value("kDecimalSpinEdit12");
  Acceleration->OnKeyUp = [this, Acceleration](TObject*, WORD&, TShiftState) {
    double X = 0;
    if (TryStrToFloat(Acceleration->Text(), X)) AddMessage("Key up = " + FloatToStr(X));
    ctlwin::Balloons().CheckFieldRange(Acceleration, Fields.RangeOf(Acceleration));
  };
  Acceleration->OnExit = [this](TObject*) { AccelerationClamp(); };
  // Every value of the two blocks shows whether it lies in its permitted range, also one read
  // from the controller or a file; a value typed out of range shows its balloon as well.
  for (skin::TkDecimalSpinEdit* E : Fields.ValueControls()) {
    E->OnChange = [this, E, Then = E->OnChange](TObject* S) {
      Fields.Modified = true;
      E->SetColor(Fields.OutOfRange(E) ? ctlwin::FieldLightRed : ctlwin::FieldWhite);
      if (Then) Then(S);
    };
    if (!E->OnKeyUp)
      E->OnKeyUp = [this, E](TObject*, WORD&, TShiftState) { ctlwin::Balloons().CheckFieldRange(E, Fields.RangeOf(E)); };
  }
  // The values no block carries stay in the window; changing them is an edit all the same.
  for (const TMorvinValue& V : kMorvinValues) {
    skin::TkDecimalSpinEdit* E = Fields.Value(V.Control);
    if (Fields.RangeOf(E).Valid) continue;
    E->OnChange = [this, Then = E->OnChange](TObject* S) {
      Fields.Modified = true;
      if (Then) Then(S);
    };
  }
  NReadDevice->OnClick = [this](TObject*) { StartOperation(1); };
  NWriteDevice->OnClick = [this](TObject*) { StartOperation(2); };
  NSaveFile->OnClick = [this](TObject*) { SaveFile(); };
  NLoadFile->OnClick = [this](TObject*) { LoadFile(); };
  NExit->OnClick = [this](TObject*) { Close(); };
  kButton1->OnClick = [this](TObject*) { Close(); };
  Button1->OnClick = [this](TObject*) { StartOperation(2); };
  Button2->OnClick = [this](TObject*) { StartOperation(1); };
  Button5->OnClick = [this](TObject*) { Close(); };
  Button4->OnClick = [this](TObject*) { SetStartValues(); };
  // Nothing to print and no defaults of the user's to keep: these say so by being greyed.
  for (TMenuItem* Item : {NSaveDefaults, NPrint, NHelp}) Item->SetEnabled(false);
  Button3->SetEnabled(false);
}

bool TForm12::MayDropUnsavedSettings() {
  return Prompts.MayCloseChangedSettings(Fields.Modified, [this] { return SaveFile(); });
}

void TForm12::SetStartValues() {
  for (const TMorvinValue& V : kMorvinValues) Fields.Value(V.Control)->SetValue(V.Start);
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Box = dynamic_cast<skin::TkCheckBox*>(Components(I))) {
      const std::string N = Box->Name();
      Box->SetChecked(std::find_if(std::begin(kMorvinTickedAtStart), std::end(kMorvinTickedAtStart),
                                   [&N](const char* T) { return N == T; }) != std::end(kMorvinTickedAtStart));
    }
  for (const char* N : kMorvinSelectors) Fields.Combo(N)->SetItemIndex(0);
  UpdateKeshEnableRules();
  Fields.Modified = false;
}

void TForm12::AddMessage(const std::string& Line) { Memo1->Lines()->Add(Line); }

// The write's check runs only when no worker is busy: a press during a job changes nothing of it
// (the window says the controller is busy), and it must not put a refusal over the running job.
void TForm12::StartOperation(int32_t Op) {
  // A value the window shows as invalid never reaches the controller.
  if (Op == 2 && !Busy && !Fields.AllValid(Prompts, ctlwin::WriteRefusedText)) return;
  if (!ctlwin::ClaimWorker(Busy)) {
    AddMessage(controller::ControllerBusyText);
    return;
  }
  Operation = Op;
  auto* Worker = new TcfgKeshThread(this);
  // A write sends the values just checked, whatever is typed while it runs.
  if (Op == 2) Worker->Checked = Fields.ReadAll();
  Worker->Start();
}

// The panel follows the Morvin's claim both ways, so that a Morvin plugged back in is shown
// present again.
void TForm12::ShowMorvinLinkUp() {
  Panel1->SetColor(TColor(controller::kLogGreen));
  Panel1->SetCaption("Контроллер подключен");
}

void TForm12::ShowMorvinLinkDown() {
  Panel1->SetColor(clYellow);
  Panel1->SetCaption("Контроллер не подключен");
}

void TForm12::UpdateKeshEnableRules() {
  auto On = [this](const char* N) { return Fields.Check(N)->Checked(); };
  ctlwin::EnableRow(this, "kDecimalSpinEdit14", On("kCheckBox1"));
  for (const char* N : {"kDecimalSpinEdit5", "kDecimalSpinEdit10", "kDecimalSpinEdit2"})
    ctlwin::EnableRow(this, N, On("CheckBox7"));
  bool Tilt = On("CheckBox5");
  for (const char* N : {"kDecimalSpinEdit4", "kDecimalSpinEdit6"}) ctlwin::EnableRow(this, N, Tilt);
  ctlwin::EnableControl(this, "kCheckBox2", Tilt);
  ctlwin::EnableRow(this, "kDecimalSpinEdit29", Tilt && On("kCheckBox2"));
  bool Second = On("CheckBox1");
  for (const char* N : {"kDecimalSpinEdit16", "kDecimalSpinEdit40", "kDecimalSpinEdit34", "kDecimalSpinEdit35",
                        "kDecimalSpinEdit36", "kDecimalSpinEdit37", "kDecimalSpinEdit38"})
    ctlwin::EnableRow(this, N, Second);
  ctlwin::EnableRow(this, "ComboBox2", Second);
  for (const char* G : {"gbStage2Engine", "gbStage2Start", "gbStage2EngineOff"})
    if (auto* C = dynamic_cast<TControl*>(FindComponent(G))) {
      C->Font()->SetColor(Second ? clBlack : TColor(0xA4A0A0));
    }
  ctlwin::EnableRow(this, "kDecimalSpinEdit9", !Second);
  ctlwin::EnableRow(this, "ComboBox1", On("CheckBox2"));
  ctlwin::EnableRow(this, "kDecimalSpinEdit17", On("CheckBox2"));
  ctlwin::EnableRow(this, "ComboBox3", On("CheckBox4"));
  ctlwin::EnableRow(this, "kDecimalSpinEdit18", On("CheckBox4"));
  for (const char* N : {"ComboBox4", "kDecimalSpinEdit19", "kDecimalSpinEdit20", "kDecimalSpinEdit21"})
    ctlwin::EnableRow(this, N, On("CheckBox3"));
  ctlwin::EnableRow(this, "kDecimalSpinEdit23", On("CheckBox6"));
  ctlwin::EnableRow(this, "kDecimalSpinEdit30", false);
  ctlwin::EnableRow(this, "kDecimalSpinEdit43", false);
  // Four pyro functions on three protection keys.
  bool AllFour = On("CheckBox1") && On("CheckBox2") && On("CheckBox4") && On("CheckBox3");
  for (const char* N : {"CheckBox1", "CheckBox2", "CheckBox4", "CheckBox3"}) MarkFont(Fields.Check(N), AllFour);
  CheckKeyAssignments();
  CheckDelayOrder();
}

void TForm12::MarkFont(TControl* C, bool Wrong) { ctlwin::MarkText(C, Wrong); }

bool TForm12::Marked(const std::string& Control) {
  auto* C = dynamic_cast<TControl*>(FindComponent(Control));
  return C && C->Font()->Color() == clRed;
}

// Two enabled functions on one protection key would fire together: their selectors are marked.
// A disabled function, or a selector without one of the three keys, shares nothing.
void TForm12::CheckKeyAssignments() {
  int Count[3] = {0, 0, 0};
  for (const char* N : kMorvinSelectors) {
    skin::TkComboBox* K = Fields.Combo(N);
    if (K->Enabled() && K->ItemIndex() >= 0 && K->ItemIndex() < 3) ++Count[K->ItemIndex()];
  }
  for (const char* N : kMorvinSelectors) {
    skin::TkComboBox* K = Fields.Combo(N);
    bool Shared = K->Enabled() && K->ItemIndex() >= 0 && K->ItemIndex() < 3 && Count[K->ItemIndex()] > 1;
    ctlwin::MarkText(K, Shared, false);
  }
  if (Visible() && kButton1->CanFocus()) kButton1->SetFocus();
}

// Each pyro event must come after the one before it has burnt out (its delay plus the igniter's
// burn time): a delay that does not is marked. Sums are rounded to hundredths, the fields'
// precision, so that a float sum compares as the values shown.
void TForm12::CheckDelayOrder() {
  auto V = [this](const char* N) { return float(Fields.Value(N)->Value()); };
  auto On = [this](const char* N) { return Fields.Check(N)->Checked(); };
  const float Igniter = V("kDecimalSpinEdit15");
  float T = 0;
  if (On("CheckBox2")) T = MorvinRound2(V("kDecimalSpinEdit17") + Igniter);
  if (On("CheckBox4")) {
    MarkFont(Fields.Value("kDecimalSpinEdit18"), T >= V("kDecimalSpinEdit18"));
    T = MorvinRound2(V("kDecimalSpinEdit18") + Igniter);
  }
  if (On("CheckBox3")) {
    MarkFont(Fields.Value("kDecimalSpinEdit19"), T >= V("kDecimalSpinEdit19"));
    float U = MorvinRound2(V("kDecimalSpinEdit19") + 0.1f);
    MarkFont(Fields.Value("kDecimalSpinEdit20"), U >= V("kDecimalSpinEdit20"));
  }
}

// A typed acceleration is held inside its limits as the field is left.
void TForm12::AccelerationClamp() {
  skin::TkDecimalSpinEdit* E = Fields.Value("kDecimalSpinEdit12");
  double X = 0;
  // Text that is not a number is left to the field; nothing is clamped.
  if (!TryStrToFloat(E->Text(), X)) return;
  const TMorvinValue* L = MorvinValueOf("kDecimalSpinEdit12");
  if (X < L->Min) E->SetValue(L->Min);
  else if (X > L->Max) E->SetValue(L->Max);
}

// A file also keeps settings that never travel to the controller: they are taken from their
// controls beside the two blocks' values. Like the other windows' files, it keeps what the window
// holds, out of range or not.
bool TForm12::SaveFile() {
  skin::TkSaveDialog Dialog(nullptr);
  if (!RunFileDialog(Dialog)) return false;
  controller::TSettingsValues Values = Fields.ReadAll();
  for (const TMorvinValue& V : kMorvinValues) Values[V.Control] = double(Fields.Value(V.Control)->Value());
  for (const char* N : {"CheckBox7", "kCheckBox3"}) Values[N] = Fields.Check(N)->Checked() ? 1 : 0;
  if (!Prompts.Attempt([&] {
        controller::SaveSettingsFile(Dialog.FileName, controller::RecordTypeMorvin, controller::MorvinCfgKeys(),
                                     Values);
      }))
    return false;
  FileName = Dialog.FileName;
  Fields.Modified = false;
  return true;
}

// The Morvin keeps no current file: every save asks for a name, so an open only fills the controls.
bool TForm12::LoadFile() {
  skin::TkOpenDialog Dialog(nullptr);
  Dialog.FileName = "Configutation";
  if (!RunFileDialog(Dialog)) return false;
  controller::TSettingsValues Values;
  std::vector<controller::TCfgRefusal> Refused;
  if (!Prompts.ReadModelFile(Dialog.FileName, controller::RecordTypeMorvin, controller::MorvinCfgKeys(),
                             Fields.Blocks(), Values, Refused))
    return false;
  Fields.ApplyFileValues(controller::MorvinCfgKeys(), Values);
  FileName = Dialog.FileName;
  Fields.Modified = false;
  Fields.TellFileRefusals(Prompts, Refused);
  return true;
}

// The Morvin's file dialogs offer its settings files and all files, from the folder of the last
// settings file chosen (the current folder before any).
bool TForm12::RunFileDialog(TOpenDialog& Dialog) {
  Dialog.Filter = "Настройки  *.cfg|*.cfg|Все файлы  *.*|*.*";
  Dialog.DefaultExt = "cfg";
  Dialog.InitialDir = RememberedFolder(kSettingsFileFolder, GetCurrentDir());
  if (!Prompts.RunDialog(Dialog)) return false;
  RememberFolderOfFile(kSettingsFileFolder, Dialog.FileName);
  return true;
}

// A window shown again starts without the last showing's messages (its settings stay).
void TForm12::FormShow(TObject*) {
  controller::CentreOnWorkArea(*this);
  Memo1->Lines()->Clear();
  Memo1->Lines()->Add("Отладка");
  UpdateKeshEnableRules();
  controller::ShowRefusals(Link(), [this](const std::string& S) { AddMessage(S); });
}

// The window grows to 970 pixels at most; the close button keeps to its bottom.
void TForm12::FormResize(TObject*) {
  if (!ScrollBox1 || !kButton1) return;  // while the layout is read
  ctlwin::ResizeSettingsWindow(this, ScrollBox1, nullptr, {.MaxHeight = 970, .BoxMargin = 120});
  kButton1->SetTop(Height() - 90);
}

void TForm12::BindLinkHooks(controller::TLinkHooks& Hooks) {
  Hooks.MorvinLinkUp = [this] { ShowMorvinLinkUp(); };
  Hooks.MorvinLinkDown = [this] { ShowMorvinLinkDown(); };
  controller::BindRefusals(Hooks, *this, [this](const std::string& S) { AddMessage(S); });
}

#include "controller/windows/first_stage_settings_window.h"

#include <vector>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "controller/settings_files.h"
#include "controller/windows/balloons.h"
#include "controller/windows/link_window.h"
#include "controller/windows/warning_notice.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/dialogs_suite.h"

namespace {

// Hints as the window writes them where the general rule would write them otherwise.
const std::pair<const char*, const char*> kFirstStageHints[] = {
    {"kDecimalSpinEdit25", "0,05/1,00"},
    {"kDecimalSpinEdit27", "2,0/20,0"},
};

const ctlwin::TDefaultBox kFirstStageDefaultBoxes[] = {
    {"CheckBox6",
     {{"kDecimalSpinEdit13", 2.0}, {"kDecimalSpinEdit14", 0.3}, {"kDecimalSpinEdit18", 10}, {"kDecimalSpinEdit22", 100},
      {"kDecimalSpinEdit19", 3.0}},
     {{"kCheckBox6", false}, {"kCheckBox7", false}}, {}, {}},
    {"kCheckBox3", {{"kDecimalSpinEdit9", 5.0}, {"kDecimalSpinEdit10", 0.5}, {"kDecimalSpinEdit11", 3.0}},
     {{"kCheckBox4", true}}, {}, {}},
    {"kCheckBox13", {{"kDecimalSpinEdit5", 30}, {"kDecimalSpinEdit3", 0.3}, {"kDecimalSpinEdit4", 0.3}}, {}, {}, {}},
    {"kCheckBox8", {{"kDecimalSpinEdit24", 0.1}, {"kDecimalSpinEdit25", 0.3}, {"kDecimalSpinEdit28", 2.0}}, {}, {}, {}},
    {"kCheckBox12", {{"kDecimalSpinEdit1", 1.5}, {"kDecimalSpinEdit16", 2.0}}, {}, {}, {}},
    {"kCheckBox9", {{"kDecimalSpinEdit21", 5}, {"kDecimalSpinEdit8", 5}, {"kDecimalSpinEdit7", 0.5}}, {}, {}, {}},
    {"kCheckBox15", {{"kDecimalSpinEdit20", 1.5}, {"kDecimalSpinEdit2", 0.2}}, {}, {}, {}},
    {"kCheckBox1", {{"kDecimalSpinEdit27", 5.0}, {"kDecimalSpinEdit33", 0.5}, {"kDecimalSpinEdit26", 5}}, {}, {}, {}},
};

}  // namespace

TForm18::TForm18(TComponent* AOwner) : TEscapeForm(AOwner) {
  skin::RegisterSkinControls();
  TLayoutBindings B;
  B.Field("ScrollBox1", ScrollBox1)
      .Field("Panel3", Panel3)
      .Field("pnlBlock1", pnlBlock1)
      .Field("pnlBlock2", pnlBlock2)
      .Field("pnlBlock3", pnlBlock3)
      .Field("pnlBlock4", pnlBlock4)
      .Field("btnCreate", btnCreate)
      .Field("btnOpen", btnOpen)
      .Field("Button6", Button6)
      .Field("Memo1", Memo1)
      .Field("NCreate", NCreate)
      .Field("NOpen", NOpen)
      .Field("NSave", NSave)
      .Field("NSaveAs", NSaveAs)
      .Field("NCloseFile", NCloseFile)
      .Field("NExit", NExit);
  LoadLayout("TForm18", B);
  Fields.Bind(this, {&controller::FirstStageBlock()});
  Fields.Apart = {{"kCheckBox7", ctlwin::kEngineTimerSwitch}, {"kCheckBox6", ctlwin::kApogeeTimerSwitch}};
  for (auto& [N, H] : kFirstStageHints) Fields.Value(N)->SetHint(H);
  // The apogee-by-barometer switch is always on and not shown.
  Fields.Check("kCheckBox10")->SetVisible(false);
  Memo1->Lines()->Add("Отладка");
  BindRules();
  Fields.Apply(
      controller::FirstStageBlock(),
      controller::DefaultSettings(std::vector<const controller::TSettingsBlock*>{&controller::FirstStageBlock()}));
  ApplyEnablingRules();
  Fields.Modified = false;
  OnShow = [this](TObject* S) { FormShow(S); };
  OnClose = [this](TObject*, TCloseAction&) { ctlwin::RemoveFocusScrollOnClick(ScrollBox1); };
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
  OnResize = [this](TObject* S) { FormResize(S); };
  ctlwin::WheelScrollsSettings(this, ScrollBox1);
  Files.Opened = [this](const std::string& Name) {
    SetCaption("Настройки контроллера полета первой ступени (Файл: " + ctlwin::FileNameOnly(Name) + ")");
    // Opened from the start panel, the blocks are shown with the file's name.
    if (!BlocksVisible()) ShowBlocks();
  };
  Files.Write = [this](const std::string& Name) {
    controller::SaveSettingsFile(Name, controller::RecordTypeTarvo, controller::FirstStageCfgKeys(), Fields.ReadAll());
  };
  // A saved file is named under the window's shorter caption.
  Files.Written = [this](const std::string& Name) {
    SetCaption("Настройки контроллера полета (Файл: " + ctlwin::FileNameOnly(Name) + ")");
  };
}

TForm18::~TForm18() { ctlwin::RemoveFocusScrollOnClick(ScrollBox1); }

void TForm18::BindRules() {
  Fields.BindRangeRules();
  for (const char* N : {"kCheckBox5", "kCheckBox14", "CheckBox2", "kCheckBox10", "kCheckBox4"})
    Fields.Check(N)->OnClick = [this](TObject*) {
      Fields.Modified = true;
      ApplyEnablingRules();
    };
  for (const char* N : {"kCheckBox6", "kCheckBox7"})
    Fields.Check(N)->OnClick = [this](TObject*) {
      Fields.Modified = true;
      ApplyEnablingRules();
      CheckStage1Timers();
    };
  for (const ctlwin::TDefaultBox& D : kFirstStageDefaultBoxes)
    if (auto* Box = Fields.Check(D.Box))
      Box->OnClick = [this, Box, &D](TObject*) { ctlwin::ApplyDefaultBox(Fields, this, D, Box->Checked()); };
  btnCreate->OnClick = [this](TObject* S) { btnCreateClick(S); };
  btnOpen->OnClick = [this](TObject*) {
    Panel3->SetVisible(false);
    if (!Open() && !BlocksVisible()) Panel3->SetVisible(true);
  };
  Button6->OnClick = [this](TObject*) { Close(); };
  NCreate->OnClick = nullptr;  // no action
  NOpen->OnClick = [this](TObject*) { Open(); };
  NSave->OnClick = [this](TObject*) {
    if (BlocksVisible()) Save();
  };
  NSaveAs->OnClick = [this](TObject*) { SaveAs(); };
  NCloseFile->OnClick = [this](TObject*) {
    HideBlocks();
    if (Visible() && btnCreate->CanFocus()) btnCreate->SetFocus();
  };
  NExit->OnClick = nullptr;  // no action
}

void TForm18::ApplyEnablingRules() {
  auto On = [this](const char* N) { return Fields.Check(N)->Checked(); };
  bool Baro = On("kCheckBox5"), Emergency = On("kCheckBox14"), Chute = On("CheckBox2");
  ctlwin::EnableRow(this, "kDecimalSpinEdit9", Baro);
  ctlwin::EnableRow(this, "kDecimalSpinEdit10", Baro);
  ctlwin::EnableControl(this, "kCheckBox4", Baro);
  ctlwin::EnableControl(this, "kCheckBox3", Baro);
  ctlwin::EnableRow(this, "kDecimalSpinEdit11", Baro && On("kCheckBox4"));
  ctlwin::EnableRow(this, "kDecimalSpinEdit5", Emergency);
  ctlwin::EnableRow(this, "kDecimalSpinEdit3", Emergency);
  ctlwin::EnableControl(this, "kCheckBox13", Emergency);
  ctlwin::EnableControl(this, "kLabel15", Emergency);
  if (auto* Note = dynamic_cast<skin::TkLabel*>(FindComponent("kLabel15"))) {
    Note->UseSkinColor = false;
    Note->Font()->SetColor(Emergency ? clRed : clGray);
  }
  ctlwin::EnableRow(this, "kDecimalSpinEdit4", Emergency && Chute);
  ctlwin::EnableRow(this, "kDecimalSpinEdit20", Chute);
  ctlwin::EnableRow(this, "kDecimalSpinEdit2", Chute);
  ctlwin::EnableControl(this, "noteKey2", Chute);
  ctlwin::EnableControl(this, "kCheckBox15", Chute);
  bool Apogee = On("kCheckBox10");
  ctlwin::EnableRow(this, "kDecimalSpinEdit8", Apogee);
  ctlwin::EnableRow(this, "kDecimalSpinEdit7", Apogee);
  ctlwin::EnableControl(this, "kCheckBox9", Apogee);
  ctlwin::EnableRow(this, "kDecimalSpinEdit18", On("kCheckBox6"));
  ctlwin::EnableRow(this, "kDecimalSpinEdit19", On("kCheckBox7"));
}

// A marked field is repainted at once: the mark is its text, which the control otherwise paints
// only on its next change.
void TForm18::Mark(const char* Control, bool Wrong) {
  skin::TkDecimalSpinEdit* E = Fields.Value(Control);
  ctlwin::MarkText(E, Wrong);
  if (Wrong) E->Repaint();
}

// The imitation timers must leave room for what follows: apogee at least 5 s after burn-out, the
// end of descent at least 15 s after whichever of them is on. The mode line in the list says
// which of the four combinations of the two switches was checked.
void TForm18::CheckStage1Timers() {
  auto V = [this](const char* N) { return double(Fields.Value(N)->Value()); };
  bool Apogee = Fields.Check("kCheckBox6")->Checked(), Burnout = Fields.Check("kCheckBox7")->Checked();
  const double A = V("kDecimalSpinEdit18"), E = V("kDecimalSpinEdit19"), L = V("kDecimalSpinEdit22");
  auto Line = [this](const char* T) { Memo1->Lines()->Add(T); };
  if (Apogee && Burnout) {
    Line("Mode 1");
    if (A - E < 5) {
      Mark("kDecimalSpinEdit18", true);
      Line("Error 1");
    } else {
      Mark("kDecimalSpinEdit18", false);
    }
    if (L - A < 15) {
      Line("Error 2");
      Mark("kDecimalSpinEdit22", true);
    } else {
      Mark("kDecimalSpinEdit22", false);
    }
  } else if (Burnout) {
    Line("Mode 2");
    Mark("kDecimalSpinEdit22", L - E < 15);
  } else if (Apogee) {
    Line("Mode 3");
    Mark("kDecimalSpinEdit22", L - A < 15);
  } else {
    Line("Mode 4");
    Mark("kDecimalSpinEdit18", false);
    Mark("kDecimalSpinEdit22", false);
  }
}

bool TForm18::BlocksVisible() const { return pnlBlock1->Visible(); }

void TForm18::ShowBlocks() {
  Panel3->SetVisible(false);
  ctlwin::ShowPanelsInTurn({pnlBlock1, pnlBlock2, pnlBlock3, pnlBlock4}, true, true);
}

void TForm18::HideBlocks() {
  ctlwin::ShowPanelsInTurn({pnlBlock4, pnlBlock3, pnlBlock2, pnlBlock1}, false, true);
  Panel3->SetVisible(true);
}

void TForm18::btnCreateClick(TObject*) {
  Panel3->SetVisible(false);
  if (auto* Notice = ctlwin::FindWindowOfClass<TForm17>()) Prompts.ShowNotice(Notice);
  // A new file keeps the values the window holds; it has no name yet.
  SetCaption("Настройки контроллера полета первой ступени (Файл: *Новый)");
  FileName.clear();
  ShowBlocks();
}

bool TForm18::Open() { return Files.Open(); }

bool TForm18::Save() { return Files.Save(); }

void TForm18::SaveAs() { Files.SaveAs(); }

// Every showing starts on the start panel with the window unchanged; while it is shown, a click
// outside the value controls moves the focus to its settings.
void TForm18::FormShow(TObject*) {
  controller::CentreOnWorkArea(*this);
  for (TControl* P : std::vector<TControl*>{pnlBlock4, pnlBlock3, pnlBlock2, pnlBlock1}) P->SetVisible(false);
  Panel3->SetVisible(true);
  if (btnCreate->CanFocus()) btnCreate->SetFocus();
  Fields.Modified = false;
  ctlwin::InstallFocusScrollOnClick(ScrollBox1);
}

// The close question has no Cancel here: Yes saves (a save that does not go through keeps the
// window open), No gives the changes up and puts the start panel back.
void TForm18::FormCloseQuery(TObject*, bool& CanClose) {
  if (Fields.Modified) {
    int Answer = Prompts.Ask("Настройки были изменены.\rСохранить настройки в файл?", "Внимание!",
                             MB_YESNO | MB_ICONINFORMATION);
    // Changes that did not reach a file keep the window open.
    if (Answer == IDYES && !Save()) {
      CanClose = false;
      return;
    }
    if (Answer != IDYES) HideBlocks();
  }
  Fields.Modified = false;
}

// A hidden window holds nothing to lose: its close asked already, and its next showing starts anew.
bool TForm18::HoldsUnsavedSettings() const { return Visible() && Fields.Modified; }

bool TForm18::MayDropUnsavedSettings() { return CloseQuery(); }

// The start panel keeps to the middle of the window's height.
void TForm18::FormResize(TObject*) {
  if (!ScrollBox1 || !Memo1 || !Panel3) return;  // while the layout is read
  ctlwin::ResizeSettingsWindow(this, ScrollBox1, Memo1, {.Width = 848, .BoxMargin = 84, .MemoMargin = 300});
  Panel3->SetTop(Height() / 2 - Panel3->Height());
}

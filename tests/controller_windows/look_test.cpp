// The settings windows in the program's skin: their sizes and captions, and (with
// ORVALIN_SHOT_DIR set) their images for looking at.
#include <fstream>
#include <sstream>

#include "controller/printouts/printout_windows.h"
#include "controller/settings_files.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "report/preview.h"
#include "report/report.h"
#include "skin/core/skin_manager.h"
#include "window_fixture.h"

namespace {

class WindowsLookTest : public ControllerWindowTest {
protected:
  void SetUp() override {
    ControllerWindowTest::SetUp();
    Manager = std::make_unique<skin::TkSkinManager>();
    std::ifstream In(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
    std::stringstream Data;
    Data << In.rdbuf();
    Manager->InternalSkins.Add("Orvalin", Data.str());
    Manager->SetSkinDirectory("/nonexistent-skin-dir");
    Manager->SetSkinName("Orvalin");
  }
  void TearDown() override {
    ControllerWindowTest::TearDown();
    Manager.reset();
  }
  // Whether any pixel of the control's face in F's window image has the colour Rgb (0xRRGGBB).
  static bool Shows(TForm* F, TControl* C, uint32_t Rgb) {
    Pump();
    TPoint O = F->ScreenToClient(C->ClientToScreen(TPoint(0, 0)));
    for (int Y = 2; Y < C->Height() - 2; ++Y)
      for (int X = 2; X < C->Width() - 20; ++X) {
        POINT P = ImagePoint(F, O.X + X, O.Y + Y);
        if (Pixel(F, P.x, P.y) == Rgb) return true;
      }
    return false;
  }
  std::unique_ptr<skin::TkSkinManager> Manager;
};

TEST_F(WindowsLookTest, SettingsWindowsHaveTheirCaptionsAndSizes) {
  auto* Tarvo = new TForm6(Application, *Wire);
  auto* Selka = new TForm14(Application, *Wire);
  auto* Notice = new TForm17(Application);
  HookPrompts(Tarvo->Prompts);
  HookPrompts(Selka->Prompts);
  Tarvo->Show();
  Tarvo->NCreate->OnClick(Tarvo->NCreate);
  EXPECT_EQ(Tarvo->Width(), 895);
  EXPECT_EQ(Tarvo->Caption(), "Настройки контроллера \"Тарво\" (Файл: *Новый)");
  EXPECT_EQ(Tarvo->ScrollBox1->Height(), Tarvo->Height() - 66);
  Tarvo->Fields.Value("kDecimalSpinEdit24")->SetValue(-0.05);
  ctlwin::Balloons().ColourByRange(Tarvo->Fields.Value("kDecimalSpinEdit24"));
  Shot(Tarvo, "TForm6");
  Tarvo->ScrollBox1->VertScrollBar()->SetPosition(400);
  Shot(Tarvo, "TForm6_scrolled");
  // Under the skin a field keeps its own colour: light red out of its range, white in it.
  EXPECT_TRUE(Shows(Tarvo, Tarvo->Fields.Value("kDecimalSpinEdit24"), 0xFFB3B3u));
  EXPECT_FALSE(Shows(Tarvo, Tarvo->Fields.Value("kDecimalSpinEdit25"), 0xFFB3B3u));
  EXPECT_TRUE(Shows(Tarvo, Tarvo->Fields.Value("kDecimalSpinEdit25"), 0xFFFFFFu));
  Tarvo->Hide();
  Selka->Show();
  EXPECT_EQ(Selka->Caption(), "Настройки контроллера \"Селка\"");
  EXPECT_EQ(Selka->Width(), 895);
  EXPECT_EQ(Selka->ScrollBox1->Height(), Selka->Height() - 70);
  Shot(Selka, "TForm14_empty");
  Selka->NCreate->OnClick(Selka->NCreate);
  Selka->ShowSelkaConnected();
  Shot(Selka, "TForm14");
  Selka->Hide();
  Notice->Show();
  EXPECT_EQ(Notice->Caption(), "Warning");
  Shot(Notice, "TForm17");
  Notice->Hide();
  auto* First = new TForm18(Application);
  HookPrompts(First->Prompts);
  First->Show();
  EXPECT_EQ(First->Width(), 848);
  Shot(First, "TForm18_start");
  First->btnCreate->Click();
  Shot(First, "TForm18");
  // A file with its switches on and a value out of range, opened over the new one.
  const std::string Cfg = ScratchFile("look_first_stage.cfg");
  controller::SaveSettingsFile(Cfg, controller::RecordTypeTarvo, controller::FirstStageCfgKeys(),
                               {{"kCheckBox5", 1}, {"kCheckBox6", 1}, {"kCheckBox7", 1}, {"kDecimalSpinEdit26", 8}});
  NextFile = Cfg;
  First->NOpen->OnClick(First->NOpen);
  EXPECT_EQ(First->Caption(), "Настройки контроллера полета первой ступени (Файл: look_first_stage.cfg)");
  Shot(First, "TForm18_file");
  // The apogee timer too close to the burn-out timer: its text is marked red under the skin.
  First->Fields.Value("kDecimalSpinEdit18")->SetValue(5);
  First->CheckStage1Timers();
  Shot(First, "TForm18_marked");
  EXPECT_TRUE(Shows(First, First->Fields.Value("kDecimalSpinEdit18"), 0xFF0000u));
  First->Fields.Value("kDecimalSpinEdit18")->SetValue(20);
  First->CheckStage1Timers();
  EXPECT_FALSE(Shows(First, First->Fields.Value("kDecimalSpinEdit18"), 0xFF0000u));
  First->ScrollBox1->VertScrollBar()->SetPosition(500);
  Shot(First, "TForm18_file_scrolled");
  First->ScrollBox1->VertScrollBar()->SetPosition(1000);
  Shot(First, "TForm18_file_bottom");
  First->Hide();
  delete First;
  auto* Morvin = new TForm12(Application, *Wire);
  Morvin->Show();
  EXPECT_EQ(Morvin->Caption(), "Настройки контроллера полета");
  Shot(Morvin, "TForm12");
  Morvin->Hide();
  delete Morvin;
  delete Notice;
  delete Selka;
  delete Tarvo;
}

// The Selka printout as its preview shows it, filled from the Selka window's print item: the
// window shown modally prepares the page in its loop, and is looked at once the page is there.
TEST_F(WindowsLookTest, TheSelkaPrintoutPreviewShowsTheFilledPage) {
  auto* Selka = new TForm14(Application, *Wire);
  auto* Printout = new TForm15(Application);
  HookPrompts(Selka->Prompts);
  Selka->Prompts.ShowPrintout = [](TPrintoutWindow* P, const controller::TSettingsDisplay& D) { P->ShowPrintout(D); };
  Selka->Show();
  Selka->NCreate->OnClick(Selka->NCreate);
  Selka->Fields.Value("kDecimalSpinEdit21")->SetValue(850);
  Selka->Fields.Check("kCheckBox2")->SetChecked(true);
  Printout->rptReport1->EngineOptions()->NewSilentMode = simSilent;
  // Every idle pass wakes the loop again and steps the clock on, so the report's timer comes
  // due; a while after the page is there it is looked at, scrolled, looked at again, and closed.
  int Steps = 0, Ready = 0, Shots = 0;
  Application->OnIdle = [&](TObject*) {
    if (Printout->rptReport1->PreviewPages->Count() == 1) ++Ready;
    if (Ready == 10) {
      Shot(Printout, "TForm15_filled");
      ++Shots;
      Printout->rptPreview1->MouseWheelScroll(-120 * 8, false, false);
    } else if (Ready == 20) {
      Shot(Printout, "TForm15_filled_scrolled");
      ++Shots;
    }
    if (Ready >= 20 || ++Steps > 400) Printout->SetModalResult(mrCancel);
    PostMessageA(Printout->Handle(), WM_NULL, 0, 0);
    AdvanceMessageClock(50);
  };
  Selka->NPrint->OnClick(Selka->NPrint);
  Application->OnIdle = nullptr;
  EXPECT_EQ(Shots, 2) << "the page was prepared while the printout was shown";
  Selka->Hide();
  delete Printout;
  delete Selka;
}

}  // namespace

namespace {

// Every "lbl<field>" caption of a settings window ends before its field begins: a caption that
// runs under its field is cut by it.
TEST_F(WindowsLookTest, NoCaptionRunsUnderItsField) {
  std::vector<TForm*> Windows = {new TForm6(Application, *Wire), new TForm14(Application, *Wire),
                                 new TForm12(Application, *Wire), new TForm18(Application)};
  for (TForm* W : Windows) {
    W->Show();
    int Checked = 0;
    for (int I = 0; I < W->ComponentCount(); ++I) {
      auto* Label = dynamic_cast<TControl*>(W->Components(I));
      if (!Label || Label->Name().rfind("lbl", 0) != 0) continue;
      auto* Field = dynamic_cast<TControl*>(W->FindComponent(Label->Name().substr(3)));
      if (!Field || Field->Parent() != Label->Parent() || !Label->Visible()) continue;
      ++Checked;
      bool SameRows = Label->Top() < Field->Top() + Field->Height() && Field->Top() < Label->Top() + Label->Height();
      if (SameRows) {
        EXPECT_LE(Label->Left() + Label->Width(), Field->Left())
            << W->ClassName() << ": \"" << Label->Caption() << "\" runs under " << Field->Name();
      }
    }
    EXPECT_GT(Checked, 10) << W->ClassName();
    W->Hide();
  }
  for (TForm* W : Windows) delete W;
}

}  // namespace

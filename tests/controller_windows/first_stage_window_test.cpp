// The first-stage settings window: a file-only editor with its timer check and its own keys.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "controller/settings_files.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "window_fixture.h"

namespace {

using controller::TSettingsValues;

// Drives the settings window through its own controls. Both forms go into the base fixture's Forms
// list, and Window is just a shortcut to the second, so a test must not delete it.
class FirstStageWindowTest : public ControllerWindowTest {
protected:
  // The base set-up comes first because Forms and the prompt hooks build on it. The prompts are
  // hooked before Show, so a question raised while the window appears already meets the hooks.
  void SetUp() override {
    ControllerWindowTest::SetUp();
    Forms.push_back(new TForm17(nullptr));
    Window = new TForm18(nullptr);
    Forms.push_back(Window);
    HookPrompts(Window->Prompts);
    Window->Show();
  }
  skin::TkDecimalSpinEdit* Field(const char* N) { return Window->Fields.Value(N); }
  // The timer check marks by font colour. The range check in the file test below marks by
  // background, Color(), so the two marks are read separately.
  bool Marked(const char* N) { return Field(N)->Font()->Color() == clRed; }
  TForm18* Window = nullptr;
};

// Panel3 and the blocks swap places: exactly one of them shows before the click and the other
// after it.
TEST_F(FirstStageWindowTest, CreateShowsTheBlocksAfterTheNotice) {
  EXPECT_FALSE(Window->BlocksVisible());
  EXPECT_TRUE(Window->Panel3->Visible());
  Window->btnCreate->Click();
  EXPECT_EQ(Notices, 1);
  EXPECT_TRUE(Window->BlocksVisible());
  EXPECT_FALSE(Window->Panel3->Visible());
  EXPECT_EQ(Window->Caption(), "Настройки контроллера полета первой ступени (Файл: *Новый)");
  EXPECT_EQ(LinesOf(Window->Memo1->Lines()).front(), "Отладка");
}

TEST_F(FirstStageWindowTest, TheTimerCheckMarksTimersTooCloseToEachOther) {
  // A, E and L go into kDecimalSpinEdit18, 19 and 22. Lines holds the end of the message list, and
  // MarkA and MarkL say whether 18 and 22 turn red.
  struct TCase {
    bool Apogee, Burnout;
    double A, E, L;
    std::vector<std::string> Lines;
    bool MarkA, MarkL;
  };
  // The first two rows bracket a limit: with A at 10, an L of 24 gives Error 2 and a red mark,
  // while 25 gives neither. In the third row, raising A from 10 to 12 against an E of 6 clears
  // Error 1. With both switches off, even an L of 11 stays unmarked.
  const TCase Cases[] = {
      {true, true, 10, 6, 24, {"Mode 1", "Error 1", "Error 2"}, true, true},
      {true, true, 10, 6, 25, {"Mode 1", "Error 1"}, true, false},
      {true, true, 12, 6, 40, {"Mode 1"}, false, false},
      {true, false, 10, 6, 24, {"Mode 3"}, false, true},
      {false, true, 10, 6, 20, {"Mode 2"}, false, true},
      {false, false, 10, 6, 11, {"Mode 4"}, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lines.front());
    Field("kDecimalSpinEdit18")->SetValue(C.A);
    Field("kDecimalSpinEdit19")->SetValue(C.E);
    Field("kDecimalSpinEdit22")->SetValue(C.L);
    // Ticking the case's switches here makes the unticking below a real change, so the handler
    // runs with the new values.
    Window->Fields.Check("kCheckBox6")->SetChecked(C.Apogee);
    Window->Fields.Check("kCheckBox7")->SetChecked(C.Burnout);
    // A click of either switch runs the check; the marks of the case before are cleared first.
    Window->Fields.Check("kCheckBox6")->SetChecked(false);
    Window->Fields.Check("kCheckBox7")->SetChecked(false);
    Window->Memo1->Lines()->Clear();
    // With both switches on, the first tick is checked with only one of them set and leaves lines
    // of its own. That is why only the tail of the list is compared below.
    Window->Fields.Check("kCheckBox6")->SetChecked(C.Apogee);
    Window->Fields.Check("kCheckBox7")->SetChecked(C.Burnout);
    // Setting an unticked box to false is no change and runs no handler, so this case calls the
    // check directly.
    if (!C.Apogee && !C.Burnout) Window->CheckStage1Timers();
    std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
    // Stops the test here if the list is too short, since the subtraction below would step before
    // its beginning.
    ASSERT_GE(L.size(), C.Lines.size());
    EXPECT_EQ(std::vector<std::string>(L.end() - long(C.Lines.size()), L.end()), C.Lines);
    EXPECT_EQ(Marked("kDecimalSpinEdit18"), C.MarkA);
    EXPECT_EQ(Marked("kDecimalSpinEdit22"), C.MarkL);
  }
}

TEST_F(FirstStageWindowTest, TheStartDefaultsBoxResetsAndLocksItsGroup) {
  // CheckBox6, the defaults box, and kCheckBox6, a switch in its group, are different controls.
  // The switch and the 500 are set away from their defaults so that the reset shows.
  Window->Fields.Check("kCheckBox6")->SetChecked(true);
  Field("kDecimalSpinEdit22")->SetValue(500);
  Window->Fields.Check("CheckBox6")->SetChecked(true);
  EXPECT_FALSE(Window->Fields.Check("kCheckBox6")->Checked());
  EXPECT_TRUE(Window->Fields.Check("kCheckBox6")->ReadOnly());
  EXPECT_EQ(double(Field("kDecimalSpinEdit22")->Value()), 100);
  EXPECT_TRUE(Field("kDecimalSpinEdit22")->ReadOnly());
  Window->Fields.Check("CheckBox6")->SetChecked(false);
  EXPECT_FALSE(Field("kDecimalSpinEdit22")->ReadOnly());
  EXPECT_EQ(double(Field("kDecimalSpinEdit22")->Value()), 100) << "unticking keeps the defaults";
}

TEST_F(FirstStageWindowTest, AFileKeepsTheSettingsAndOtherTypesAreRefused) {
  Window->btnCreate->Click();
  Field("kDecimalSpinEdit19")->SetValue(3.0);
  Field("kDecimalSpinEdit13")->SetValue(2.5);
  Window->Fields.Check("kCheckBox5")->SetChecked(true);
  const std::string F = ScratchFile("first_stage.cfg");
  // With any earlier file gone, what is opened later can only come from this test's own save.
  std::remove(F.c_str());
  NextFile = F;
  // A value out of its range is written as it stands, and comes back red.
  Type(Field("kDecimalSpinEdit26"), "8");
  EXPECT_EQ(Field("kDecimalSpinEdit26")->Color(), ctlwin::FieldLightRed);
  // Emptied so that the check after the save covers the save alone.
  Asked.clear();
  Window->NSave->OnClick(Window->NSave);
  EXPECT_TRUE(Asked.empty()) << ::testing::PrintToString(Asked);
  // Overwrites the 8 in the window, so the 8 expected after opening must have come from the file.
  Type(Field("kDecimalSpinEdit26"), "4");
  Window->NOpen->OnClick(Window->NOpen);
  EXPECT_EQ(double(Field("kDecimalSpinEdit26")->Value()), 8);
  EXPECT_EQ(Field("kDecimalSpinEdit26")->Color(), ctlwin::FieldLightRed);
  Type(Field("kDecimalSpinEdit26"), "4");
  Window->NSave->OnClick(Window->NSave);
  EXPECT_EQ(Window->Caption(), "Настройки контроллера полета (Файл: first_stage.cfg)");
  // Reads the raw text to check the stored key and number without relying on the window's own
  // reader.
  std::ifstream In(F);
  std::stringstream Text;
  Text << In.rdbuf();
  EXPECT_NE(Text.str().find("parShSTimerEngOff=30"), std::string::npos) << Text.str();
  const TSettingsValues Saved = Window->Fields.ReadAll();
  // A second Save writes the same file without a dialog.
  const size_t Before = Dialogs.size();
  Window->NSave->OnClick(Window->NSave);
  EXPECT_EQ(Dialogs.size(), Before);
  // Moves two controls off the saved values, so the comparison after opening fails if the file is
  // not really loaded.
  Field("kDecimalSpinEdit13")->SetValue(4);
  Window->Fields.Check("kCheckBox5")->SetChecked(false);
  Window->NOpen->OnClick(Window->NOpen);
  for (auto& [Name, V] : Window->Fields.ReadAll()) EXPECT_EQ(V, Saved.at(Name)) << Name;
  EXPECT_EQ(Field("kDecimalSpinEdit26")->Color(), ctlwin::FieldWhite);
  EXPECT_EQ(Window->Caption(), "Настройки контроллера полета первой ступени (Файл: first_stage.cfg)");
  // A Morvin file (type 12) changes nothing.
  const std::string M = ScratchFile("morvin.cfg");
  {
    // The inner block closes the stream, so the text is on disk before the window opens the file.
    std::ofstream Out(M);
    Out << "[RecordType]\nRecordType=12\n";
  }
  NextFile = M;
  Window->NOpen->OnClick(Window->NOpen);
  EXPECT_EQ(Asked.back(), "Не верный файл настроек!");
  EXPECT_EQ(Window->FileName, F);
  EXPECT_EQ(Window->Caption(), "Настройки контроллера полета первой ступени (Файл: first_stage.cfg)");
}

// Closing asks about changes only after the user's own edits: an opened file is none (its
// switches' handlers run as it goes in), and a save that went through leaves none.
TEST_F(FirstStageWindowTest, ClosingAsksAboutChangesOnlyAfterTheUsersEdits) {
  const std::string Opened = ScratchFile("first_stage_opened.cfg"), Saved = ScratchFile("first_stage_saved.cfg");
  TSettingsValues Other = {{"kCheckBox4", 0}, {"kCheckBox5", 1}, {"kDecimalSpinEdit13", 3.5}};
  // Written without the window, so preparing the file cannot count as a user's edit.
  controller::SaveSettingsFile(Opened, controller::RecordTypeTarvo, controller::FirstStageCfgKeys(), Other);
  auto Create = [&] { Window->btnCreate->Click(); };
  // NextFile points at the prepared file only for the opening, then returns to Saved so that a
  // later save does not overwrite it.
  auto Open = [&] {
    NextFile = Opened;
    Window->btnOpen->Click();
    NextFile = Saved;
  };
  auto TypeValue = [&] { Type(Field("kDecimalSpinEdit13"), "3"); };
  auto TickImitation = [&] {
    Window->Fields.Check("kCheckBox5")->SetChecked(true);
    // Inverts the box instead of setting it, so this is a change whatever state the earlier steps
    // left.
    Window->Fields.Check("kCheckBox4")->SetChecked(!Window->Fields.Check("kCheckBox4")->Checked());
  };
  auto Save = [&] { Window->NSave->OnClick(Window->NSave); };
  auto SaveAs = [&] { Window->NSaveAs->OnClick(Window->NSaveAs); };
  ExpectCloseAsksOnlyAfterEdits(
      Window, {nullptr, nullptr, nullptr, Create, Open, TypeValue, TickImitation, Save, SaveAs},
      [&] {
        std::remove(Saved.c_str());
        NextFile = Saved;
        Window->Show();
        Pump();
      },
      [] {});
}

}  // namespace

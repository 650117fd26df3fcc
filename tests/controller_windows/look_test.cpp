// The settings windows in the program's skin: their sizes and captions, and (with
// ORVALIN_SHOT_DIR set) their images for looking at.
#include <fstream>
#include <sstream>

#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "skin/core/skin_manager.h"
#include "windows_fixture.h"

namespace {

class WindowsLookTest : public WindowsTest {
protected:
  void SetUp() override {
    WindowsTest::SetUp();
    Manager = std::make_unique<skin::TkSkinManager>();
    std::ifstream In(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
    std::stringstream Data;
    Data << In.rdbuf();
    Manager->InternalSkins.Add("Orvalin", Data.str());
    Manager->SetSkinDirectory("/nonexistent-skin-dir");
    Manager->SetSkinName("Orvalin");
  }
  void TearDown() override {
    WindowsTest::TearDown();
    Manager.reset();
  }
  std::unique_ptr<skin::TkSkinManager> Manager;
};

TEST_F(WindowsLookTest, SettingsWindowsHaveTheirCaptionsAndSizes) {
  auto* Tarvo = new TForm6(Application);
  auto* Selka = new TForm14(Application);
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
  First->Hide();
  delete First;
  auto* Morvin = new TForm12(Application);
  Morvin->Show();
  EXPECT_EQ(Morvin->Caption(), "Настройки контроллера полета");
  Shot(Morvin, "TForm12");
  Morvin->Hide();
  delete Morvin;
  delete Notice;
  delete Selka;
  delete Tarvo;
}

}  // namespace

namespace {

// Every "lbl<field>" caption of a settings window ends before its field begins: a caption that
// runs under its field is cut by it.
TEST_F(WindowsLookTest, NoCaptionRunsUnderItsField) {
  std::vector<TForm*> Windows = {new TForm6(Application), new TForm14(Application), new TForm12(Application),
                                 new TForm18(Application)};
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

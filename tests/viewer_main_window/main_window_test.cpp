// The main window: size rules, the "   Графики   " menu, the right panel toggle, the layout
// formulas and the idle warning.
#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "controller/link.h"
#include "platform/display/headless.h"
#include "viewer/main_window.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessDisplay(1280, 1024);
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    InitApplication();
    Application->CreateForm(Form);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    controller::ControllerConnected = false;
    LogModel = 0;
    IdleConnectionTicks = 0;
    DoneApplication();
    PumpMessagesUntilIdle();
    SetLayoutProvider(nullptr);
  }
  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  TForm1* Form = nullptr;
};

TEST_F(MainWindowTest, ShowsAtTheStandardSizeAndKeepsTheSmallestSize) {
  EXPECT_EQ(Form->Width(), 1100);
  EXPECT_EQ(Form->Height(), 700);
  EXPECT_EQ(Form->Caption(), "Орвалин");
  Form->SetBounds(Form->Left(), Form->Top(), 300, 200);
  EXPECT_EQ(Form->Width(), 800);
  EXPECT_EQ(Form->Height(), 500);
}

TEST_F(MainWindowTest, MaximiseFirstCentresTheStandardSizeSoRestoreComesBackToIt) {
  Form->SetBounds(10, 10, 900, 600);
  SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(Form->Handle()));
  SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(Form->BoundsRect(), TRect((1280 - 1100) / 2, (1024 - 700) / 2, (1280 - 1100) / 2 + 1100, (1024 - 700) / 2 + 700));
}

TEST_F(MainWindowTest, GraphMenuEnablesTheItemsOfTheLoadedModel) {
  struct Case {
    int Model;
    bool Tarvo, Selka, Morvin;
  } cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, true, false}, {3, false, false, true}};
  for (auto c : cases) {
    LogModel = c.Model;
    Form->U1->Click();  // what opening the menu runs
    EXPECT_EQ(Form->MGraphTarvo->Enabled(), c.Tarvo) << c.Model;
    EXPECT_EQ(Form->MGraphSelka->Enabled(), c.Selka) << c.Model;
    EXPECT_EQ(Form->MGraphMorvin->Enabled(), c.Morvin) << c.Model;
  }
  // the menu bar shows the captions exactly
  std::vector<std::string> titles;
  for (int i = 0; i < Form->MainMenu1->Items()->Count(); ++i) titles.push_back(Form->MainMenu1->Items()->Items(i)->Caption());
  EXPECT_EQ(titles, (std::vector<std::string>{"   Файл   ", "   Контроллер   ", "   Графики   ", "   О программе   "}));
}

TEST_F(MainWindowTest, LayoutFormulasAndTheRightPanelToggle) {
  int W = Form->Width(), H = Form->Height();
  EXPECT_EQ(Form->SpeedButton1->Height(), H - 65);
  EXPECT_EQ(Form->kScrollBox1->Width(), 318);
  EXPECT_EQ(Form->kScrollBox1->Left(), W - Form->SpeedButton1->Width() - 318 + 2);
  EXPECT_EQ(Form->PanelCgf->Height(), std::max(H - 70, 750));
  EXPECT_EQ(Form->kMemo1->Height(), Form->PanelCgf->Height() - 670);
  int chart = Form->Chart1->Width();
  EXPECT_EQ(chart, W - Form->SpeedButton1->Width() - 318 - 30);
  Form->SpeedButton1Click(Form->SpeedButton1);
  EXPECT_EQ(Form->kScrollBox1->Width(), 0);
  EXPECT_EQ(Form->Chart1->Width(), chart + 318);
  EXPECT_EQ(Form->SpeedButton1->Caption(), "<");
  EXPECT_EQ(Form->SpeedButton1->Hint(), "Показать панель");
  Form->SpeedButton1Click(Form->SpeedButton1);
  EXPECT_EQ(Form->Chart1->Width(), chart);
  EXPECT_EQ(Form->SpeedButton1->Caption(), ">");
  EXPECT_EQ(Form->SpeedButton1->Hint(), "Скрыть панель");
  // a taller window lets the configuration panel grow past its least height
  Form->SetBounds(Form->Left(), 0, 1100, 900);
  EXPECT_EQ(Form->PanelCgf->Height(), 830);
}

TEST_F(MainWindowTest, IdleWarningComesOncePerHourOfConnectedIdleness) {
  int shown = 0;
  int answer = IDOK;
  Form->WarningDialog = [&](const std::string& Text) {
    ++shown;
    EXPECT_EQ(Text, "Внимание. Контроллер включен и не используется более часа");
    return answer;
  };
  bool linkWindow = true;
  Form->LinkWindowVisible = [&] { return linkWindow; };
  controller::ControllerConnected = true;
  IdleConnectionTicks = 3599;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 3600);
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(IdleConnectionTicks, 0);
  // without a link window, or without a link, nothing counts
  linkWindow = false;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 0);
  linkWindow = true;
  controller::ControllerConnected = false;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 0);
  // an answer other than OK stops the warnings until a link window resets the counter
  controller::ControllerConnected = true;
  answer = IDCANCEL;
  IdleConnectionTicks = 3600;
  Form->TmrIdleConnectionTimer(nullptr);
  for (int i = 0; i < 10; ++i) Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(IdleConnectionTicks, 3611);
}

TEST_F(MainWindowTest, IdleWarningIsARealMessageBoxClosedWithOk) {
  Form->LinkWindowVisible = [] { return true; };
  controller::ControllerConnected = true;
  IdleConnectionTicks = 3600;
  InjectKey(VK_RETURN, true);  // waits in the queue for the message box
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 0);
  EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
}

TEST_F(MainWindowTest, ClosingTheSummaryPanelRePlacesTheLegend) {
  Form->Panel3->SetVisible(true);
  Form->PlaceSummaryPanels();
  EXPECT_EQ(Form->Panel3->Top(), Form->Panel4->Top() + Form->Panel4->Height() + 2);
  EXPECT_EQ(Form->Panel4->Left(), Form->Chart1->Width() - Form->Panel4->Width() - 12);
  Form->Panel5Click(Form->Panel5);
  EXPECT_FALSE(Form->Panel3->Visible());
  EXPECT_EQ(Form->Panel4->Top(), Form->Chart1->Top() + 2);
}

}  // namespace

// The report previews under the program's own skin manager (the one the main window's layout
// makes): the page area of a printout window and of the stand-alone preview window takes the
// skin's scroll bars, and clicks and drags on those bars scroll the page.
#include <optional>

#include "assets/embedded.h"
#include "controller/printouts/printout_windows.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/preview.h"
#include "report/preview_window.h"
#include "report/preview_workspace.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/startup.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager_component.h"
#include "skin/forms/scroll_wnd.h"
#include "provider_fixture.h"

using namespace skin;

namespace {

class PreviewBars : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view Data = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (Data.empty()) return std::nullopt;
      return std::string(Data);
    });
    InstallFormSkinningServices();
    InstallSkinProvider();
    RegisterSkinControls();
    RegisterSkinManagerComponent();
    TForm* Holder = NewForm();
    ReadComponentText(Holder, providertest::ProgramManagerLayout(), TLayoutBindings());
    auto* C = dynamic_cast<TkSkinManagerComponent*>(Holder->FindComponent("SkinManager1"));
    ASSERT_NE(C, nullptr);
    ASSERT_EQ(TkSkinManager::DefaultManager(), &C->Manager());
    ASSERT_TRUE(C->Manager().Active());
    // Timers (the report's preparation, the bars' hover and repeat) run on the test's steps
    // alone: a click is a click however slowly the machine runs the test.
    HoldMessageClock(true);
  }
  void TearDown() override {
    HoldMessageClock(false);
    Report.reset();
    for (auto it = Forms.rbegin(); it != Forms.rend(); ++it) delete *it;
    Forms.clear();
    Pump();
    SetRuntimeProviderFactory(nullptr);
    SetLayoutProvider(nullptr);
    VisualTest::TearDown();
  }
  // The area's vertical bar is the skin's, and each part of it moves the page as it should.
  static void ExpectSkinnedBarsScroll(TCustomForm* Window, TrptPreviewWorkspace* Area, const char* ShotName) {
    Pump();
    Shot(Window, ShotName);
    auto* Bars = dynamic_cast<TkcScrollWnd*>(GetWindowAdapter(Area->Handle()));
    ASSERT_NE(Bars, nullptr) << "the page area has the platform's plain scroll bars";
    ASSERT_TRUE(Bars->VertBar && Bars->VertBar->Displayed);
    ASSERT_GT(Area->VRange() - Area->VPageSize(), Area->ScrollPageStep + Area->ScrollLineStep);
    const TRect Bar = Bars->VertBarRect();
    const int X = (Bar.Left + Bar.Right) / 2;
    auto ThumbAt = [&] {
      Bars->VertBar->ReadInfo(Area->Handle());
      int Len = 0, Start = 0;
      CalcThumb(*Bars->VertBar, Bar, Len, Start);
      return std::pair<int, int>(Start, Len);
    };
    struct TStep {
      const char* What;
      int Y;  // screen row on the bar; -1: just below the thumb
      int32_t Moves;
    } Steps[] = {
        {"down arrow", Bar.Bottom - 3, Area->ScrollLineStep},
        {"page area below the thumb", -1, Area->ScrollPageStep},
        {"up arrow", Bar.Top + 3, -Area->ScrollLineStep},
    };
    for (const TStep& S : Steps) {
      const int32_t Before = Area->VPos();
      int Y = S.Y;
      if (Y < 0) {
        const auto [Start, Len] = ThumbAt();
        Y = Start + Len + 4;
      }
      Click(POINT{X, Y});
      Pump();
      EXPECT_EQ(Area->VPos() - Before, S.Moves) << S.What;
    }
    // the thumb dragged to the bar's end takes the page to its end
    const auto [Start, Len] = ThumbAt();
    const POINT From{X, Start + Len / 2};
    InjectMouseMove(From);
    InjectMouseButton(From, TInputButton::Left, true);
    InjectMouseMove(POINT{X, From.y + 40});
    InjectMouseMove(POINT{X, Bar.Bottom + 50});
    InjectMouseButton(POINT{X, Bar.Bottom + 50}, TInputButton::Left, false);
    Pump();
    EXPECT_EQ(Area->VPos(), Area->VRange() - Area->VPageSize());
  }

  std::unique_ptr<TrptReport> Report;
};

TEST_F(PreviewBars, APrintoutWindowsPreviewScrollsItsPageWithTheSkinsBars) {
  auto* W = new TForm24(nullptr);
  Forms.push_back(W);
  W->SetBounds(50, 50, 1000, 700);
  W->Show();
  ASSERT_TRUE(W->rptReport1->Prepare(true));
  W->rptReport1->ShowPrepared();
  ExpectSkinnedBarsScroll(W, W->rptPreview1->Workspace(), "preview_bars_printout");
}

TEST_F(PreviewBars, TheStandAlonePreviewWindowScrollsItsPagesWithTheSkinsBars) {
  ReportStartup();
  InstallReportWindows();
  Report = std::make_unique<TrptReport>();
  TrptReport& R = *Report;
  R.EngineOptions()->NewSilentMode = simSilent;
  R.PreviewOptions()->Modal = false;
  R.PreviewOptions()->Maximized = false;
  auto* P = new TrptReportPage(&R);
  P->SetName("Page1");
  auto* Band = new TrptMasterData(P);
  Band->SetName("Master1");
  Band->SetBounds(0, 40, 700, 900);
  Band->SetRowCount(3);
  auto* M = new TrptMemoView(Band);
  M->SetName("Row");
  M->SetBounds(0, 0, 300, 18);
  M->SetText(u"Record [Line]");
  R.ShowReport();
  R.TimerPrepare();
  auto* F = dynamic_cast<TrptPreviewForm*>(R.PreviewWindow);
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->Preview()->PageCount(), 3);
  ExpectSkinnedBarsScroll(F, F->Preview()->Workspace(), "preview_bars_window");
}

}  // namespace

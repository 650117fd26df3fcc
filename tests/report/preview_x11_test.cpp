// The stand-alone preview window on a real X server (./test.sh runs CTest under Xvfb): a report
// of three pages, zoomed, paged, searched and printed to a file. With ORVALIN_SHOT_DIR set, the
// screen is saved after each step (import from ImageMagick) for looking at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "classlib/forms.h"
#include "platform/display/x11_display.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/preview_window.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/startup.h"
#include "tests/support/command/run_command.h"

namespace {

// Owns the X connection and the report. The display must outlive the application and the windows
// that draw on it, so SetUp builds from the display upwards and TearDown undoes that in reverse.
class PreviewX11 : public ::testing::Test {
protected:
  void SetUp() override {
    const char* D = std::getenv("DISPLAY");
    // A skip leaves SetUp at once and the test body does not run, but TearDown still does; hence
    // its check for a null Display.
    if (!D || !*D) GTEST_SKIP() << "no X server: DISPLAY is not set (./test.sh starts Xvfb)";
    Display = TX11Display::Open();
    if (!Display) GTEST_SKIP() << "the X server cannot be opened";
    SetDisplayBackend(Display.get());
    InitApplication();
    ReportStartup();
    InstallReportWindows();
  }
  void TearDown() override {
    if (!Display) return;
    // The report goes first, while the application can still handle the messages its windows leave
    // behind.
    Report.reset();
    PumpMessagesUntilIdle();
    DoneApplication();
    // The backend is a plain pointer to the object Display owns, so it is unset before that object
    // is freed.
    SetDisplayBackend(nullptr);
    Display.reset();
  }
  void Settle() {
    // Handling one batch of messages can cause more, both here and on the server, so one pass may
    // not be enough.
    for (int i = 0; i < 5; ++i) {
      Application->ProcessMessages();
      PumpMessagesUntilIdle();
      Display->Flush();
    }
  }
  void Shot(const char* Name) {
    const char* Dir = std::getenv("ORVALIN_SHOT_DIR");
    if (!Dir) return;
    Settle();
    std::string Cmd = std::string("import -window root '") + Dir + "/" + Name + ".png'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  }
  std::unique_ptr<TX11Display> Display;
  std::unique_ptr<TrptReport> Report;
};

TEST_F(PreviewX11, ThreePagesZoomedPagedSearchedAndPrintedToAFile) {
  Report = std::make_unique<TrptReport>();
  TrptReport& R = *Report;
  R.EngineOptions()->NewSilentMode = simSilent;
  R.PreviewOptions()->Modal = false;
  R.PreviewOptions()->Maximized = false;
  auto* P = new TrptReportPage(&R);
  P->SetName("Page1");
  P->LeftMargin = P->RightMargin = P->TopMargin = P->BottomMargin = 10;
  auto* Band = new TrptMasterData(P);
  Band->SetName("Master1");
  // Two bands 900 high do not fit on one page, so three rows give the three pages expected below.
  Band->SetBounds(0, 40, 700, 900);
  Band->SetRowCount(3);
  auto* M = new TrptMemoView(Band);
  M->SetName("Row");
  M->SetBounds(0, 0, 300, 18);
  M->SetText(u"Record [Line]");

  R.ShowReport();
  auto* F = dynamic_cast<TrptPreviewForm*>(R.PreviewWindow);
  ASSERT_NE(F, nullptr);
  // Prepares at once instead of waiting for the show step's timer.
  R.TimerPrepare();
  Settle();
  TrptPreview* Preview = F->Preview();
  ASSERT_EQ(Preview->PageCount(), 3);
  EXPECT_TRUE(F->Visible());
  EXPECT_EQ(F->StatusBar->Panels(0)->Text(), "Page 1 of 3");
  Shot("preview_x11_opened");

  F->ZoomCB->SetItemIndex(1);  // 50%
  F->ZoomCBClick(F->ZoomCB);
  Settle();
  EXPECT_NEAR(double(Preview->Zoom()), 0.5, 1e-9);
  EXPECT_EQ(F->ZoomCB->Text(), "50%");
  Shot("preview_x11_zoom50");

  F->LastB->Click();
  Settle();
  EXPECT_EQ(Preview->PageNo(), 3);
  EXPECT_EQ(F->StatusBar->Panels(0)->Text(), "Page 3 of 3");
  EXPECT_EQ(F->PageE->Text(), "3");

  F->ZoomCB->SetItemIndex(3);  // 100%
  F->ZoomCBClick(F->ZoomCB);
  PreviewDialogHooks().RunSearchDialog = [](TrptSearchRequest& Request) {
    // The text in the report is "Record 2"; the capitals show that case is ignored when the
    // request is left as it arrives.
    Request.Text = "RECORD 2";
    // The preview stands on page 3 by now, past the hit, so the search has to begin at the top.
    Request.FromTop = true;
    return true;
  };
  F->FindB->Click();
  Settle();
  EXPECT_TRUE(PreviewSearch().Found);
  // Counted from 0, unlike PageNo: 1 is the second page.
  EXPECT_EQ(Preview->Workspace()->LastFoundPage, 1);
  Shot("preview_x11_found");

  std::string Pdf =
      (std::filesystem::temp_directory_path() / ("orvalin_preview_x11_" + std::to_string(getpid()) + ".pdf")).string();
  TrptPrintOptions* O = R.PrintOptions();
  O->Printer = PDF_FILE_PRINTER;
  O->OutputFile = Pdf;
  O->ShowDialog = false;
  F->PrintB->Click();
  Settle();
  // The final dash makes pdftotext write to standard output, which RunCommand returns.
  std::string Text = testsupport::RunCommand("pdftotext '" + Pdf + "' -");
  for (const char* Want : {"Record 1", "Record 2", "Record 3"}) EXPECT_NE(Text.find(Want), std::string::npos) << Text;
  std::filesystem::remove(Pdf);
}

}  // namespace

// The preview's commands: prepared reports saved and loaded (with the file dialogs), printing
// into a PDF file through the printer layer, page edits and page settings.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/controls/controls.h"
#include "platform/print/print.h"
#include "preview_fixture.h"
#include "tests/support/command/run_command.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory for the files it writes and a way to recognise a prepared
// page by its record text.
class PreviewCommandsTest : public PreviewTest {
protected:
  void SetUp() override {
    PreviewTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's files.
    // Tests within one process reuse the path, which TearDown empties by removing it.
    Dir = fs::temp_directory_path() / ("orvalin-preview-" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    PreviewTest::TearDown();
  }
  // Index counts from 0, while the preview's page numbers count from 1, so callers pass PageNo() -
  // 1. A page without a "Row" object gives an empty string. The cast relies on the fixture using
  // that name for a memo.
  std::string TextOfPage(int Index) {
    TrptComponent* P = Report->PreviewPages->GetPage(Index);
    for (TrptComponent* O : P->AllObjects())
      if (O->Name() == "Row") {
        std::string T = Utf16ToUtf8(static_cast<TrptMemoView*>(O)->Text());
        while (!T.empty() && (T.back() == '\n' || T.back() == '\r')) T.pop_back();
        return T;
      }
    return "";
  }
  fs::path Dir;
};

// Types a full path into the focused name box of the file dialog that opens next.
std::function<void()> g_dialogStep;
// Timer callback that polls until the active window has a file list. It runs from the message
// loop, so it can act while the command that opened the dialog has not yet returned.
void RunDialogStep(HWND, UINT, UINT_PTR Id, DWORD) {
  HWND Dlg = GetActiveWindow();
  if (!Dlg || !GetDlgItem(Dlg, IDC_FD_LIST)) return;  // not up yet
  // Stopped before the step runs, so the path is typed just once.
  KillTimer(nullptr, Id);
  if (g_dialogStep) g_dialogStep();
}
// Call this before the command that opens the dialog, because the typing happens later from a
// timer. The lambda holds its own copy of Path, since callers pass a temporary.
void AnswerFileDialog(const std::string& Path) {
  g_dialogStep = [Path] {
    for (size_t I = 0; I < Path.size();) {
      // Collects one whole UTF-8 character per key press: following bytes have the form 10xxxxxx,
      // so the two bytes C3 A9 are sent together. The key code is 'A' throughout; the third
      // argument carries the text.
      size_t N = I + 1;
      while (N < Path.size() && (static_cast<unsigned char>(Path[N]) & 0xC0) == 0x80) ++N;
      InjectKey('A', true, Path.substr(I, N - I));
      InjectKey('A', false);
      I = N;
    }
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
  };
  SetTimer(nullptr, 0, 30, RunDialogStep);
}

TEST_F(PreviewCommandsTest, PreparedReportsAreSavedAsVprAndLoadedBack) {
  MakePages(3);
  // Set before Show, because the outline entries arise during preparation: one per record, hence
  // the three tree items expected after loading.
  Band->OutlineText = "Recs.\"N\"";
  Show();
  // The chosen name's extension becomes .vpr.
  AnswerFileDialog((Dir / "report.txt").string());
  Preview->SaveToFile();
  Pump();
  EXPECT_TRUE(fs::exists(Dir / "report.vpr"));
  EXPECT_FALSE(fs::exists(Dir / "report.txt"));
  EXPECT_FALSE(Preview->Locked());
  EXPECT_FALSE(Preview->MessagePanel()->Visible());

  // Loaded into another report's preview: its first page, its outline.
  Report->SetPreview(nullptr);
  auto Other = std::make_unique<TrptReport>();
  Other->EngineOptions()->NewSilentMode = simSilent;
  Other->SetPreview(Preview);
  Preview->SetPageNo(1);
  AnswerFileDialog((Dir / "report.vpr").string());
  Preview->LoadFromFile();
  Pump();
  EXPECT_EQ(Preview->PageCount(), 3);
  EXPECT_EQ(Preview->PageNo(), 1);
  EXPECT_EQ(Main()->PageList().Count(), 3);
  EXPECT_EQ(Preview->OutlineTree()->Items()->Count(), 3);
  EXPECT_FALSE(Preview->Locked());
  // Other is destroyed when this test ends, but Preview lives until TearDown, so the two are
  // separated first.
  Other->SetPreview(nullptr);
}

TEST_F(PreviewCommandsTest, ABadPreparedReportFailsWithTheControlUnlocked) {
  MakePages(2);
  Band->OutlineText = "Recs.\"N\"";
  Show();
  // Starting from page 2 makes the later check that the number is at most 1 meaningful: a failed
  // load must not leave the old position behind.
  Preview->SetPageNo(2);
  Preview->SaveToFile((Dir / "good.vpr").string());
  std::string Text;
  {
    std::ifstream In(Dir / "good.vpr", std::ios::binary);
    Text.assign(std::istreambuf_iterator<char>(In), {});
  }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is loaded.
  std::ofstream(Dir / "cut.vpr", std::ios::binary) << Text.substr(0, Text.size() / 2);
  EXPECT_ANY_THROW(Preview->LoadFromFile((Dir / "cut.vpr").string()));
  EXPECT_FALSE(Preview->Locked());
  EXPECT_FALSE(Main()->Locked);
  EXPECT_FALSE(Preview->MessagePanel()->Visible());
  EXPECT_LE(Preview->PageNo(), 1);
  // One coordinate beyond a page's scale: the file used to open and then fail on every repaint.
  std::string Far = Text;
  // Finds the first tag starting with "<m" after the pages begin, then the space that ends its
  // name, and inserts the extra attribute there. Text itself stays intact for the next damaged
  // copy.
  Far.insert(Far.find(' ', Far.find("<m", Far.find("<previewpages>"))), " l=\"1e308\"");
  std::ofstream(Dir / "far.vpr", std::ios::binary) << Far;
  try {
    Preview->LoadFromFile((Dir / "far.vpr").string());
    ADD_FAILURE() << "a memo at 1e308 opened";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "The prepared report is damaged: Invalid property value 1e308 for l");
  }
  EXPECT_FALSE(Preview->Locked());
  // An outline entry on page 2147483647: the outline tree (page + 1) used to overflow.
  std::string Deep = Text;
  const size_t Page = Deep.find("page=\"", Deep.find("<outline>"));
  ASSERT_NE(Page, std::string::npos) << Text;
  // Page + 6 skips past page=" to search for the closing quote, and the length covers the whole
  // attribute. For page="0" the quote is at Page + 7, so 8 characters are replaced.
  Deep.replace(Page, Deep.find('"', Page + 6) + 1 - Page, "page=\"2147483647\"");
  std::ofstream(Dir / "deep.vpr", std::ios::binary) << Deep;
  try {
    Preview->LoadFromFile((Dir / "deep.vpr").string());
    ADD_FAILURE() << "an outline entry on page 2147483647 opened";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "The prepared report is damaged: Invalid property value 2147483647 for page (a page index "
                           "of a prepared report is at most 99999)");
  }
  EXPECT_FALSE(Preview->Locked());
  // A missing file loads nothing and raises nothing.
  EXPECT_NO_THROW(Preview->LoadFromFile((Dir / "missing.vpr").string()));
  EXPECT_FALSE(Preview->Locked());
}

TEST_F(PreviewCommandsTest, PrintWritesThePagesIntoAPdfFileAndUnlocks) {
  MakePages(3);
  Show();
  const std::string Pdf = (Dir / "out.pdf").string();
  TrptPrintOptions* O = Report->PrintOptions();
  // With a file as the target and the dialog switched off, Print runs to its end without needing
  // input.
  O->Printer = PDF_FILE_PRINTER;
  O->OutputFile = Pdf;
  O->ShowDialog = false;
  Preview->SetPageNo(2);
  Preview->Print();
  // All three records are printed, yet the current page must still be 2 afterwards.
  EXPECT_EQ(Report->PreviewPages->CurrentPreviewPage, 2);
  EXPECT_FALSE(Preview->Locked());
  EXPECT_FALSE(Main()->Locked);
  // Needs the pdftotext program on the machine; the final "-" sends the text to standard output,
  // where it can be captured.
  const std::string Text = testsupport::RunCommand("pdftotext '" + Pdf + "' -");
  for (const char* R : {"Record 1", "Record 2", "Record 3"}) EXPECT_NE(Text.find(R), std::string::npos) << R;
}

TEST_F(PreviewCommandsTest, PagesAreAddedAndDeleted) {
  MakePages(3);
  Show();
  struct Case {
    int PageNo;
    int Count, Expected;
    const char* Shown;  // the page shown afterwards
  } Cases[] = {
      {3, 2, 2, "Record 2"},  // the last page: the one before it
      {1, 1, 1, "Record 2"},  // the first page: the next one takes its place
      {1, 1, 1, "Record 2"},  // a report keeps its last page
  };
  // The cases share one report, so each starts from what the previous one left: 3 pages become 2,
  // then 1, then stay at 1. Their order cannot be changed freely.
  for (const Case& C : Cases) {
    Preview->SetPageNo(C.PageNo);
    Preview->DeletePage();
    EXPECT_EQ(Preview->PageCount(), C.Count) << C.PageNo;
    EXPECT_EQ(Preview->PageNo(), C.Expected) << C.PageNo;
    EXPECT_EQ(Main()->PageList().Count(), C.Count);
    EXPECT_EQ(TextOfPage(Preview->PageNo() - 1), C.Shown);
  }
  Preview->AddPage();
  EXPECT_EQ(Preview->PageCount(), 2);
  EXPECT_EQ(Main()->PageList().Count(), 2);
  // Before the add, this text was on the single page at index 0; now it is found at index 1.
  EXPECT_EQ(TextOfPage(1), "Record 2");
}

TEST_F(PreviewCommandsTest, DeletingAPageInTheMiddleShowsTheOneThatTookItsPlace) {
  MakePages(3);
  Show();
  Preview->SetPageNo(2);
  Preview->DeletePage();
  EXPECT_EQ(Preview->PageNo(), 2);
  EXPECT_EQ(TextOfPage(1), "Record 3");
}

TEST_F(PreviewCommandsTest, PageSettingsChangeTheCurrentPageOrPrepareAllAgain) {
  MakePages(3);
  Show();
  // The hook reads this by reference, so setting it to true later changes the dialog's answer
  // without installing a new hook.
  bool All = false;
  int Shown = 0;
  // Stands in for the settings dialog: it edits the page it is given, and its result says whether
  // the change is accepted. It refers to locals of this test; the fixture resets the hooks in
  // TearDown.
  PreviewDialogHooks().RunPageSettings = [&](TrptReportPage* P, TrptReport* R, bool& ApplyToAll) {
    EXPECT_EQ(R, Report.get());
    ++Shown;
    P->SetOrientation(TPrinterOrientation::poLandscape);
    ApplyToAll = All;
    return true;
  };
  auto Landscape = [&](int I) {
    TSize S = Report->PreviewPages->GetPageSize(I);
    return S.cx > S.cy;
  };
  Preview->SetPageNo(2);
  Preview->PageSetup();
  EXPECT_EQ(Shown, 1);
  EXPECT_FALSE(Landscape(0));
  EXPECT_TRUE(Landscape(1));
  EXPECT_FALSE(Landscape(2));
  // The layout must follow too, not just the prepared page: the second rectangle is now wider than
  // high.
  EXPECT_GT(Main()->PageList().Item(1).Width, Main()->PageList().Item(1).Height);
  All = true;
  Preview->PageSetup();
  EXPECT_EQ(Report->PreviewPages->Count(), 3);
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(Landscape(I)) << I;
  // Page is the template the report is prepared from, so applying to all has to reach it as well
  // as the prepared pages.
  EXPECT_EQ(Page->Orientation(), TPrinterOrientation::poLandscape);
  // Cancelled: nothing changes.
  PreviewDialogHooks().RunPageSettings = [&](TrptReportPage*, TrptReport*, bool&) {
    ++Shown;
    return false;
  };
  Preview->PageSetup();
  // Two accepted calls and the cancelled one: the hook was asked each time, even when nothing
  // changed.
  EXPECT_EQ(Shown, 3);
  EXPECT_TRUE(Landscape(Preview->PageNo() - 1));
}

TEST_F(PreviewCommandsTest, EditingAPageWithoutADesignerLeavesItAsItWas) {
  MakePages(2);
  Show();
  Preview->SetPageNo(2);
  Preview->EditPage();
  Preview->EditTemplate();
  EXPECT_EQ(Preview->PageCount(), 2);
  EXPECT_EQ(TextOfPage(1), "Record 2");
  EXPECT_FALSE(Preview->Locked());
}

}  // namespace

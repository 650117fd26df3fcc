// A small prepared report printed through the printer layer into a PDF file and read back with
// pdftotext; the pointer over a prepared page; which links leave the program.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "engine_fixture.h"
#include "platform/print/print.h"
#include "report/printer.h"
#include "report/sheet_layout.h"
#include "report/utils.h"
#include "tests/support/command/run_command.h"

namespace {

using testsupport::RunCommand;

// Per PDF sheet, the record numbers printed on it ("R1 R2").
std::vector<std::string> SheetsOf(const std::string& Pdf) {
  std::string Text = RunCommand("pdftotext '" + Pdf + "' -");
  std::vector<std::string> Sheets;
  size_t Start = 0;
  for (size_t FF; (FF = Text.find('\f', Start)) != std::string::npos; Start = FF + 1) {
    std::string Sheet = Text.substr(Start, FF - Start), Found;
    std::regex Word("Record (\\d+)|(Left|Right)");
    for (std::sregex_iterator It(Sheet.begin(), Sheet.end(), Word), End; It != End; ++It)
      Found += (Found.empty() ? "" : " ") + ((*It)[1].matched ? "R" + (*It)[1].str() : (*It)[2].str());
    Sheets.push_back(Found);
  }
  return Sheets;
}

class PageOutputTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Pdf = (std::filesystem::temp_directory_path() / ("orvalin_page_output_" + std::to_string(getpid()) + ".pdf"))
              .string();
    TrptPrintOptions* O = Report->PrintOptions();
    O->Printer = PDF_FILE_PRINTER;
    O->OutputFile = Pdf;
    O->ShowDialog = false;
  }
  void TearDown() override { std::filesystem::remove(Pdf); }

  // Count records, each filling a page of its own.
  void RecordPages(int Count) {
    Records("Recs", Count);
    auto* D = Band<TrptMasterData>("Master1", 40, 900);
    D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Recs")));
    Memo(D, "Row", "Record [Recs.\"N\"]", 0, 18, 0, 300);
  }

  std::string Pdf;
};

TEST_F(PageOutputTest, PageSelectionOrderAndCopiesReachThePdf) {
  RecordPages(3);
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 3);
  struct TCase {
    const char* Name;
    std::string PageNumbers;
    TrptPrintPages Which;
    bool Reverse;
    int Copies;
    bool Collate;
    std::vector<std::string> Sheets;
  } Cases[] = {
      {"all", "", ppAll, false, 1, true, {"R1", "R2", "R3"}},
      {"page 2", "2", ppAll, false, 1, true, {"R2"}},
      {"a range", "2-3", ppAll, false, 1, true, {"R2", "R3"}},
      {"odd", "", ppOdd, false, 1, true, {"R1", "R3"}},
      {"even", "", ppEven, false, 1, true, {"R2"}},
      {"reverse", "", ppAll, true, 1, true, {"R3", "R2", "R1"}},
      {"two collated copies", "", ppAll, false, 2, true, {"R1", "R2", "R3", "R1", "R2", "R3"}},
      // Uncollated copies are the printer's: each page is sent once.
      {"two copies by the printer", "", ppAll, false, 2, false, {"R1", "R2", "R3"}},
  };
  for (const TCase& C : Cases) {
    TrptPrintOptions* O = Report->PrintOptions();
    O->PageNumbers = C.PageNumbers;
    O->PrintPages = C.Which;
    O->Reverse = C.Reverse;
    O->Copies = C.Copies;
    O->Collate = C.Collate;
    std::filesystem::remove(Pdf);
    EXPECT_TRUE(Pages()->Print()) << C.Name;
    EXPECT_EQ(SheetsOf(Pdf), C.Sheets) << C.Name;
    EXPECT_EQ(Pages()->CurrentCopy, 0) << C.Name;
    EXPECT_EQ(O->Copies, C.Copies) << C.Name;  // the job's options are put back
  }
}

TEST_F(PageOutputTest, JoinedPagesShareASheetOnlyWhenTheyFitWhole) {
  struct TCase {
    const char* Name;
    int PaperSize;
    std::vector<std::string> Sheets;
  } Cases[] = {
      {"A5 pages, two on a turned A4 sheet", 11, {"R1 R2", "R3"}},
      {"Letter pages, one per A4 sheet", 1, {"R1", "R2", "R3"}},
  };
  RecordPages(3);
  for (const TCase& C : Cases) {
    Page->SetPaperSize(C.PaperSize);
    ASSERT_TRUE(Prepare()) << C.Name;
    Page = static_cast<TrptReportPage*>(Report->FindObject("Page1"));
    ASSERT_EQ(Pages()->Count(), 3) << C.Name;
    Report->PrintOptions()->PrintMode = pmJoin;
    Report->PrintOptions()->PrintOnSheet = 9;
    std::filesystem::remove(Pdf);
    EXPECT_TRUE(Pages()->Print()) << C.Name;
    EXPECT_EQ(SheetsOf(Pdf), C.Sheets) << C.Name;
  }
}

TEST_F(PageOutputTest, ASplitPageCoversItsSheetsFromLeftToRight) {
  Page->SetPaperSize(kCustomPaper);
  Page->SetPaperWidth(420);
  Page->SetPaperHeight(297);
  auto* Title = Band<TrptReportTitle>("Title1", 0, 40);
  Memo(Title, "LeftText", "Left", 0, 18, 0, 100);
  Memo(Title, "RightText", "Right", 0, 18, 1400, 100);  // near the page's right edge
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 1);
  Report->PrintOptions()->PrintMode = pmSplit;
  Report->PrintOptions()->PrintOnSheet = 9;
  EXPECT_TRUE(Pages()->Print());
  ReportPrinters()->SetPrinterIndex(ReportPrinters()->IndexOf(PDF_FILE_PRINTER));
  TrptCustomPrinter* P = ReportPrinters()->Printer();
  TrptSheetLayout L = SplitLayoutWithMargins(420, 297, 210, 297, double(P->LeftMargin), double(P->TopMargin),
                                             double(P->RightMargin), double(P->BottomMargin),
                                             Report->PrintOptions()->SplitOverlap);
  std::vector<std::string> Sheets = SheetsOf(Pdf);
  ASSERT_EQ(int(Sheets.size()), L.Across * L.Down);
  ASSERT_GE(Sheets.size(), 2u);
  EXPECT_EQ(Sheets.front(), "Left");
  EXPECT_EQ(Sheets.back(), "Right");
}

TEST(UrlRuleTest, OnlyWebAndMailLinksOpen) {
  const struct {
    const char* Url;
    bool Opens;
  } Cases[] = {
      {"http://example.org/a", true},  {"HTTPS://example.org", true},  {"mailto:team@example.org", true},
      {"file:///etc/passwd", false},   {"/usr/bin/xterm", false},      {"calc.exe", false},
      {"javascript:alert(1)", false},  {"http:", false},               {"https://a\nb", false},
      {"", false},                     {"ftp://example.org", false},   {"smb://host/share", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(IsOpenableUrl(C.Url), C.Opens) << C.Url;
}

TEST_F(EngineTest, PointerOverLinksGoesToPagesAndOpensOnlySafeAddresses) {
  Records("Recs", 1);
  auto* D = Band<TrptMasterData>("Master1", 40, 100);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Recs")));
  Memo(D, "Web", "web", 0, 18, 0, 100)->URL = "https://example.org";
  Memo(D, "Program", "run", 20, 18, 0, 100)->URL = "/bin/sh";
  Memo(D, "Jump", "jump", 40, 18, 0, 100)->URL = "@3";
  Memo(D, "Anchor", "anchor", 60, 18, 0, 100)->URL = "#Results";
  Memo(D, "Nowhere", "nowhere", 80, 18, 0, 100)->URL = "#No such anchor";
  ASSERT_TRUE(Prepare());
  // Two anchors of one text: the last one is the target.
  for (int Top : {100, 250}) {
    Pages()->AddAnchor("Results");
    Pages()->Document().Root()->FindItem("anchors")->Items(Pages()->LastAnchorIndex())->SetProp("top",
                                                                                               std::to_string(Top));
  }
  std::vector<std::string> Opened;
  auto Saved = UrlOpener();
  UrlOpener() = [&](const std::string& Url) { Opened.push_back(Url); };
  auto At = [&](const std::string& Name, bool Click) {
    auto* Pg = static_cast<TrptReportPage*>(Pages()->GetPage(0));
    TrptComponent* O = Pg->FindObject(Name);
    TrptPointerInfo Info;
    Info.X = int((O->AbsLeft() + 5 + Pg->LeftMargin * fr01cm) * 2) + 7;
    Info.Y = int((O->AbsTop() + 5 + Pg->TopMargin * fr01cm) * 2) + 9;
    Info.Scale = 2;
    Info.OffsetX = 7;
    Info.OffsetY = 9;
    Info.Click = Click;
    Pages()->HandlePointer(0, Info);
    return Info;
  };
  TrptPointerInfo Move = At("Web", false);
  EXPECT_EQ(Move.Status, "https://example.org");
  EXPECT_EQ(Move.Cursor, crHandPoint);
  EXPECT_TRUE(Opened.empty());
  At("Web", true);
  At("Program", true);
  EXPECT_EQ(Opened, std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(At("Jump", true).GoToPage, 3);
  TrptPointerInfo ToAnchor = At("Anchor", true);
  EXPECT_EQ(ToAnchor.GoToPage, 1);
  EXPECT_EQ(double(ToAnchor.GoToTop), 250.0);
  EXPECT_EQ(At("Nowhere", true).GoToPage, 0);
  EXPECT_EQ(Opened.size(), 1u);  // anchors and pages never reach the opener
  UrlOpener() = Saved;

  // A click handler that changes the object has the prepared page stored again.
  Report->OnClickObject = [](TrptComponent* View, int, int, bool& Modified) {
    static_cast<TrptMemoView*>(View)->SetText(u"changed");
    Modified = true;
  };
  EXPECT_TRUE(At("Jump", true).PageModified);
  EXPECT_EQ(Trimmed(static_cast<TrptMemoView*>(Pages()->GetPage(0)->FindObject("Jump"))->Text()), "changed");
}

// The script's side of printing and of clicks on prepared pages: OnReportPrint runs from Print
// (forced only when the template is not restored after each run), a view's OnPreviewClick and
// OnPreviewDblClick run from the pointer with the button, the shift state and a modified flag
// that the report's own click event sees too.
TEST_F(PageOutputTest, ScriptEventsOfPrintingAndOfClicksOnPreparedPages) {
  auto* Hot = Memo(Page, "Hot", "hot", 0, 18, 0, 100);
  Hot->OnPreviewClick = "HotClick";
  Hot->OnPreviewDblClick = "HotDblClick";
  Report->OnReportPrint = "ReportPrint";
  Report->ScriptText()->SetText(
      "procedure HotClick(View: TObject; Button, Shift: Integer; var Modified: Boolean);\r\n"
      "begin\r\n  Set('Clicks', Button * 10 + Shift);\r\n  Modified := True;\r\nend;\r\n\r\n"
      "procedure HotDblClick(View: TObject; Button, Shift: Integer; var Modified: Boolean);\r\n"
      "begin\r\n  Set('Double', Button + 1);\r\nend;\r\n\r\n"
      "procedure ReportPrint(Sender: TObject);\r\nbegin\r\n  Set('Printed', 1);\r\nend;\r\n\r\nbegin\r\nend.");
  ASSERT_TRUE(Prepare());
  bool SeenModified = false;
  Report->OnClickObject = [&](TrptComponent*, int, int, bool& Modified) { SeenModified = Modified; };
  auto Click = [&](bool Double) {
    auto* Pg = static_cast<TrptReportPage*>(Pages()->GetPage(0));
    TrptPointerInfo Info;
    Info.X = int((Pg->LeftMargin * fr01cm) + 5);
    Info.Y = int((Pg->TopMargin * fr01cm) + 5);
    Info.Click = true;
    Info.DoubleClick = Double;
    Info.Button = 1;
    Info.Shift = 4;
    Pages()->HandlePointer(0, Info);
    return Info;
  };
  EXPECT_TRUE(Click(false).PageModified);
  EXPECT_EQ(Report->Variables.Variables("Clicks").AsInteger(), 14);
  EXPECT_TRUE(SeenModified);
  EXPECT_FALSE(Click(true).PageModified);
  EXPECT_EQ(Report->Variables.Variables("Double").AsInteger(), 2);

  struct Case {
    bool DestroyForms;
    bool Runs;
  } Cases[] = {{false, true}, {true, false}};
  for (const Case& C : Cases) {
    Report->Variables.SetVariables("Printed", Variant(int32_t(0)));
    Report->EngineOptions()->DestroyForms = C.DestroyForms;
    ASSERT_TRUE(Report->Print());
    EXPECT_EQ(Report->Variables.Variables("Printed").AsInteger(), C.Runs ? 1 : 0) << C.DestroyForms;
  }
}

}  // namespace

// Each object's name, place, width and text, as the page is visited.
std::vector<std::string> Described(const std::vector<TrptComponent*>& Objects) {
  std::vector<std::string> Lines;
  for (TrptComponent* O : Objects) {
    std::string Text;
    if (auto* M = dynamic_cast<TrptCustomMemoView*>(O)) Text = Utf16ToUtf8(M->Text());
    Lines.push_back(O->Name() + " " + std::to_string(double(O->AbsLeft())) + " " + std::to_string(double(O->AbsTop())) +
                    " " + std::to_string(double(O->Width())) + " " + Text);
  }
  return Lines;
}

// Visiting a page one row at a time sees what the page rebuilt whole lists: bands sized to the
// page's columns, views aligned inside their band, and a view standing on the page itself.
TEST_F(EngineTest, VisitingAPageObjectByObjectMatchesTheWholePage) {
  for (bool ViewOnPage : {false, true}) {
    SCOPED_TRACE(ViewOnPage);
    if (ViewOnPage) SetUp();
    Page->SetColumns(2);
    Page->ColumnWidth = 80;
    Records("Recs", 5);
    auto* Header = Band<TrptPageHeader>("Header", 0, 20);
    auto* Right = Memo(Header, "Right", "Page [Page#] of [TotalPages#]", 0, 18, 0, 150);
    Right->Align = baRight;
    auto* D = Band<TrptMasterData>("Master1", 40, 20);
    D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Recs")));
    Memo(D, "Row", "Record [Recs.\"N\"]", 0, 18, 0, 100);
    Memo(D, "Fill", "x", 0, 18, 100, 30)->Align = baWidth;
    if (ViewOnPage) Memo(Page, "OnPage", "here", 300, 18, 0, 60)->Align = baCenter;
    ASSERT_TRUE(Prepare());
    auto& Pages = *static_cast<TrptPreviewPages*>(Report->PreviewPages.get());
    std::vector<std::string> Streamed;
    ASSERT_TRUE(Pages.ForEachObject(0, [&](TrptComponent* O) { Streamed.push_back(Described({O})[0]); }));
    const std::vector<std::string> Whole = Described(Pages.GetPage(0)->AllObjects());
    EXPECT_EQ(Streamed, Whole);
    EXPECT_EQ(Whole.size(), ViewOnPage ? 18u : 17u);  // header and its text, 5 rows of three, the view
  }
}

// A band of more objects than the prepared pages make at a time is visited as the whole page
// lists it, with one object of the band built at a time. When one of them aligns to its
// neighbours (in the template, or given an alignment while it prints) the band is built whole,
// so that object still stands where the whole page puts it.
TEST_F(EngineTest, ABandOfManyObjectsIsVisitedOneObjectAtATime) {
  enum TCase { NoneAligns, AlignedInTemplate, AlignedWhilePrinted };
  for (TCase Case : {NoneAligns, AlignedInTemplate, AlignedWhilePrinted}) {
    SCOPED_TRACE(int(Case));
    SetUp();
    const int Count = TrptPreviewPages::MadeSourceObjectLimit + 44;
    auto* Row = Band<TrptMasterData>("Row", 20, 40);
    Row->SetRowCount(1);
    TrptMemoView* Last = nullptr;
    for (int I = 0; I < Count; ++I)
      Last = Memo(Row, "M" + std::to_string(I), "[Line#] " + std::to_string(I), I % 2 * 20, 18, I * 2, 30);
    if (Case == AlignedInTemplate) Last->Align = baRight;
    if (Case == AlignedWhilePrinted)
      Report->OnBeforePrint = [Last](TrptComponent* C) {
        if (C == Last) Last->Align = baRight;
      };
    ASSERT_TRUE(Prepare());
    std::vector<std::string> Streamed;
    size_t MostBuiltInBand = 0;
    ASSERT_TRUE(Pages()->ForEachObject(0, [&](TrptComponent* O) {
      Streamed.push_back(Described({O})[0]);
      if (O->Parent() && O->Parent()->Name() == "Row")
        MostBuiltInBand = std::max(MostBuiltInBand, O->Parent()->Objects().size());
    }));
    TrptComponent* Page = Pages()->GetPage(0);
    EXPECT_EQ(Streamed, Described(Page->AllObjects()));
    ASSERT_EQ(Streamed.size(), size_t(Count) + 1);
    if (Case == NoneAligns) {
      EXPECT_EQ(MostBuiltInBand, 1u);
    } else {
      TrptComponent* Aligned = Page->FindObject(Last->Name());
      ASSERT_NE(Aligned, nullptr);
      EXPECT_NEAR(double(Aligned->Left() + Aligned->Width()), double(Aligned->Parent()->Width()), 0.01);
    }
  }
}

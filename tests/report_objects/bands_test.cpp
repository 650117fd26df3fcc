/*
 * Checks the page, band and subreport objects directly, without preparing a report: paper and
 * column arithmetic, links between objects, and the template text they are saved to and loaded
 * from. Lone objects are built on the stack with no owner; where several work together they are
 * created with new under a report or page that owns them, so a test deletes one itself only to see
 * what its going leaves behind. Expected sizes come from millimetres at 3.77953 units each, so 210
 * mm gives a page width of 794.
 */
#include <gtest/gtest.h>

#include "classlib/streams.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"

namespace {

class BandsTest : public ::testing::Test {
protected:
  // Runs before every test, so the registration must bear being repeated within one process.
  void SetUp() override { RegisterReportClasses(); }
};

TEST_F(BandsTest, PaperSizeOrientationAndMargins) {
  TrptReportPage P(nullptr);
  EXPECT_EQ(P.PaperWidth(), 210);
  EXPECT_EQ(P.PaperHeight(), 297);
  EXPECT_EQ(P.Width(), 794);
  EXPECT_EQ(P.Height(), 1123);
  // Four different margins, so that a mix-up of any two sides shows.
  P.LeftMargin = 10, P.RightMargin = 20, P.TopMargin = 30, P.BottomMargin = 40;
  // The margins turn with the sheet: left takes the old top (30), right the old bottom (40), top
  // the old right (20) and bottom the old left (10). Going back needs the inverse turn, since the
  // same one applied twice would leave 20 on the left instead of 10.
  P.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(P.PaperWidth(), 297);
  EXPECT_EQ(P.PaperHeight(), 210);
  EXPECT_EQ(P.LeftMargin, 30);
  EXPECT_EQ(P.RightMargin, 40);
  EXPECT_EQ(P.TopMargin, 20);
  EXPECT_EQ(P.BottomMargin, 10);
  EXPECT_EQ(P.Width(), 1123);
  P.SetOrientation(TPrinterOrientation::poPortrait);
  EXPECT_EQ(P.LeftMargin, 10);
  EXPECT_EQ(P.RightMargin, 20);
  EXPECT_EQ(P.TopMargin, 30);
  EXPECT_EQ(P.BottomMargin, 40);
  P.SetPaperWidth(100);
  EXPECT_EQ(P.PaperSize(), 256);
  P.SetPaperSize(11);  // A5
  EXPECT_EQ(P.PaperWidth(), 148);
  P.SetPaperSize(48);  // not a paper: the size stays
  EXPECT_EQ(P.PaperWidth(), 148);
}

TEST_F(BandsTest, ColumnsDivideThePrintableWidth) {
  TrptReportPage P(nullptr);
  P.LeftMargin = 10, P.RightMargin = 20;
  P.SetColumns(3);
  // 210 - 10 - 20 leaves 180 mm, so three columns are 60 each and start at 0, 60 and 120.
  EXPECT_EQ(P.ColumnWidth, 60);
  EXPECT_EQ(P.ColumnPositions()->Text(), "0\r\n60\r\n120\r\n");
  P.SetPageCount(0);
  EXPECT_EQ(P.PageCount(), 1);
  // Every column has its position text: a count of 2147483647 made a one-page report hang.
  P.SetColumns(MaxPageColumns);
  EXPECT_EQ(P.ColumnPositions()->Count(), MaxPageColumns);
  P.SetColumns(3);
  // A refused count must throw before anything changes: both the count and the list of positions
  // stay at 3.
  for (int32_t Refused : {MaxPageColumns + 1, INT32_MAX}) {
    EXPECT_THROW(P.SetColumns(Refused), EPropertyConvertError) << Refused;
    EXPECT_EQ(P.Columns(), 3) << Refused;
    EXPECT_EQ(P.ColumnPositions()->Count(), 3) << Refused;
  }
}

TEST_F(BandsTest, BandsTakeTheirWidthFromThePage) {
  TrptReport Report;
  auto* P = new TrptReportPage(&Report);
  P->LeftMargin = P->RightMargin = 10;
  auto* Title = new TrptReportTitle(P);
  auto* Data = new TrptMasterData(P);
  Data->SetLeft(5);
  P->SetColumns(2);
  P->LayoutAlignedChildren();
  // The title spans the whole printable width, 210 - 10 - 10 = 190 mm, while the data band gets
  // one of the two columns, 95 mm.
  EXPECT_NEAR(Title->Width(), 190 * 3.77953L, 1e-6);
  EXPECT_NEAR(Data->Width(), 95 * 3.77953L, 1e-6);
  auto* V = new TrptPageHeader(P);
  // A vertical band is stretched in height instead, from its own top to the bottom of the
  // printable area.
  V->Vertical = true;
  V->SetTop(100);
  P->LayoutAlignedChildren();
  EXPECT_NEAR(V->Height(), 297 * 3.77953L - 100, 1e-6);  // no top or bottom margin
}

TEST_F(BandsTest, KindIndexAndChildChains) {
  TrptReport Report;
  auto* P = new TrptReportPage(&Report);
  // Every kind in the engine's numbering; a band of no kind counts as 0.
  const std::pair<TrptBand*, int> Kinds[] = {
      {new TrptReportTitle(P), 0},   {new TrptReportSummary(P), 1}, {new TrptPageHeader(P), 2},
      {new TrptPageFooter(P), 3},    {new TrptHeader(P), 4},        {new TrptFooter(P), 5},
      {new TrptMasterData(P), 6},    {new TrptDetailData(P), 7},    {new TrptSubdetailData(P), 8},
      {new TrptDataBand4(P), 9},     {new TrptDataBand5(P), 10},    {new TrptDataBand6(P), 11},
      {new TrptGroupHeader(P), 12},  {new TrptGroupFooter(P), 13},  {new TrptChild(P), 14},
      {new TrptColumnHeader(P), 15}, {new TrptColumnFooter(P), 16}, {new TrptOverlay(P), 17},
      {new TrptNullBand(P), 0}};
  for (const auto& [Band, Index] : Kinds) {
    EXPECT_EQ(BandKindIndex(Band), Index) << Band->ClassName();
    // Index 0 is shared by the report title and the band of no kind, so only Kind() tells them
    // apart.
    EXPECT_EQ(Band->Kind() == TrptBandKind::None, dynamic_cast<TrptNullBand*>(Band) != nullptr) << Band->ClassName();
  }
  EXPECT_EQ(BandKindIndex(nullptr), 0);
  auto* A = new TrptChild(P);
  auto* B = new TrptChild(P);
  EXPECT_THROW(A->SetChild(A), Exception);
  A->SetChild(B);
  try {
    B->SetChild(A);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Circular child reference is not allowed");
  }
  // The refused link is not kept, so the chain still ends at B.
  EXPECT_EQ(B->Child(), nullptr);
  delete B;  // a freed child leaves no dangling link
  EXPECT_EQ(A->Child(), nullptr);
}

TEST_F(BandsTest, DataBandColumnsAndRows) {
  TrptMasterData D(nullptr);
  D.Columns = 3;
  D.ColumnWidth = 100;
  D.ColumnGap = 10;
  // Columns count from 1: the third starts at (3 - 1) * (100 + 10) = 220.
  D.SetCurrentColumn(3);
  EXPECT_EQ(D.Left(), 220);
  // A value other than zero, so that the reset on returning to the first column can be seen.
  D.ColumnRowBottom = 50;
  D.SetCurrentColumn(4);  // beyond the columns: the first again
  EXPECT_EQ(D.CurrentColumn(), 1);
  EXPECT_EQ(D.Left(), 0);
  EXPECT_EQ(D.ColumnRowBottom, 0);
  D.SetRowCount(5);
  EXPECT_EQ(D.VirtualDataSet()->RangeEndCount, 5);
}

TEST_F(BandsTest, SubreportAndPageKnowEachOther) {
  TrptReport Report;
  auto* P1 = new TrptReportPage(&Report);
  auto* P2 = new TrptReportPage(&Report);
  auto* S = new TrptSubreport(P1);
  S->SetPage(P2);
  EXPECT_TRUE(P2->IsSubReportPage());
  // Linking a page also clears this style bit on the subreport object.
  EXPECT_EQ(S->ObjectStyle & osCopiedToPrepared, 0);
  delete S;
  EXPECT_FALSE(P2->IsSubReportPage());
}

TEST_F(BandsTest, PageObjectsRoundTripThroughTemplates) {
  TrptReport Report;
  (new TrptDataPage(&Report))->SetName("Data");
  auto* P = new TrptReportPage(&Report);
  P->SetName("Page1");
  P->LeftMargin = P->RightMargin = P->TopMargin = P->BottomMargin = 10;
  auto* M = new TrptMemoView(P);
  M->SetName("Memo1");
  M->SetBounds(10, 20, 100, 30);
  M->SetText(u"Тарво\r\n[1+1]");
  M->AutoWidth = true;
  M->HAlign = TrptHAlign::haRight;
  M->Frame()->Typ = TrptFrameTypes{ftLeft, ftTop};
  M->Frame()->LeftLine()->Width = 3;
  auto* S = new TrptShapeView(P);
  S->SetName("Shape1");
  S->SetBounds(0, 0, 50, 20);
  S->Color = clTeal;
  S->Frame()->SetWidth(2);
  auto* Band = new TrptMasterData(P);
  Band->SetName("MasterData1");
  auto* Child = new TrptChild(P);
  Child->SetName("Child1");
  Band->SetChild(Child);
  TStringStream Out("");
  Report.SaveToStream(Out);
  std::string Text = Out.DataString();
  // PaperSize is written though never set here. The two frame sides are saved as the sum of their
  // bits, 1 + 4 = 5, and the child band as its name.
  for (const char* Attr : {"PaperSize=\"9\"", "LeftMargin=\"10\"", "AutoWidth=\"True\"", "HAlign=\"haRight\"",
                           "Frame.Typ=\"5\"", "Frame.LeftLine.Width=\"3\"", "Color=\"8421376\"", "Child=\"Child1\""})
    EXPECT_NE(Text.find(Attr), std::string::npos) << Attr << "\n" << Text;
  EXPECT_EQ(Text.find("Frame.TopLine"), std::string::npos) << Text;  // lines equal to the frame stay out
  TrptReport Other;
  TStringStream In(Text);
  Other.LoadFromStream(In);
  EXPECT_EQ(Other.Errors.Count(), 0) << Other.Errors.Text();
  auto* M2 = dynamic_cast<TrptMemoView*>(Other.FindObject("Memo1"));
  ASSERT_NE(M2, nullptr);
  // The text was set without a final line break and reads back with one, as it is kept in lines.
  EXPECT_EQ(M2->Text(), u"Тарво\r\n[1+1]\r\n");
  EXPECT_EQ(M2->Frame()->LeftLine()->Width, 3);
  EXPECT_EQ(M2->Frame()->TopLine()->Width, 1);
  EXPECT_EQ(dynamic_cast<TrptBand*>(Other.FindObject("MasterData1"))->Child(), Other.FindObject("Child1"));
  TStringStream Again("");
  Other.SaveToStream(Again);
  // Saving the loaded report must give the same text to the byte, which also covers properties not
  // checked one by one above.
  EXPECT_EQ(Again.DataString(), Text);
}

}  // namespace

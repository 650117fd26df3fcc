/*
 * Checks that dot-matrix objects, pages and bands move the geometry they are given onto a
 * character grid of 9.6 by 17 report units. Most cases call a setter and read the snapped value
 * back; the later ones follow a font style from page to memo and search the attributes written by
 * a comparison with a template object.
 */
#include "report/dmp.h"

#include <gtest/gtest.h>

#include "report/registries.h"
#include "report/report.h"

namespace {

class DotMatrixTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterReportClasses(); }
};

TEST_F(DotMatrixTest, ObjectsSnapToTheCharacterGrid) {
  TrptDMPMemoView M(nullptr);
  // Left goes to the nearest column, but with baRight to the column below: 28 / 9.6 is 2.92, so 3
  // x 9.6 = 28.8 or 2 x 9.6 = 19.2.
  struct Case {
    long double Given;
    TrptBandAlign Align;
    long double Left;
  } Lefts[] = {{20, baNone, 19.2L}, {20, baRight, 19.2L}, {28, baNone, 28.8L}, {28, baRight, 19.2L}};
  for (const Case& C : Lefts) {
    M.Align = C.Align;
    M.SetLeft(C.Given);
    EXPECT_NEAR(M.Left(), C.Left, 1e-9) << double(C.Given);
  }
  M.SetTop(30);
  EXPECT_EQ(M.Top(), 34);
  // Heights round at half a row, so a small one can collapse to 0: 8 / 17 gives no row, 9 / 17
  // gives one.
  M.SetHeight(8);
  EXPECT_EQ(M.Height(), 0);
  M.SetHeight(9);
  EXPECT_EQ(M.Height(), 17);
  EXPECT_EQ(M.Font()->Name(), "Courier New");
  EXPECT_EQ(M.GapX, 0);
  EXPECT_EQ(M.LineSpacing, 1);

  TrptDMPLineView L(nullptr);
  // Lines stand in the middle of a cell: 20 lies in column 2, giving 2.5 x 9.6 = 24, and -5 in
  // column -1, giving -0.5 x 9.6 = -4.8.
  L.SetLeft(20);
  EXPECT_NEAR(L.Left(), 24, 1e-9);
  L.SetLeft(-5);
  EXPECT_NEAR(L.Left(), -4.8L, 1e-9);
  L.SetTop(30);
  EXPECT_NEAR(L.Top(), 25.5L, 1e-9);

  TrptDMPCommand Cmd(nullptr);
  Cmd.SetLeft(14);
  EXPECT_NEAR(Cmd.Left(), 9.6L, 1e-9);
}

TEST_F(DotMatrixTest, PagesHoldWholeColumnsAndRows) {
  TrptDMPPage P(nullptr);
  P.ApplyPrinterDefaults();
  EXPECT_NEAR(P.PaperWidth(), 82 * 9.6L / 3.77953L, 1e-6);  // about 208.28 mm
  EXPECT_NEAR(P.PaperHeight(), 66 * 17 / 3.77953L, 1e-6);   // about 296.86 mm
  // The margins are one cell: 9.6 / 3.77953 = 2.54 mm across and 17 / 3.77953 = 4.498 mm down.
  EXPECT_NEAR(P.LeftMargin, 2.54, 0.001);
  EXPECT_NEAR(P.TopMargin, 4.498, 0.001);
  // 100 mm would be 39.37 columns; the page keeps 39.
  P.SetPaperWidth(100);
  EXPECT_NEAR(P.PaperWidth() * 3.77953L / 9.6L, 39, 1e-9);
}

TEST_F(DotMatrixTest, BandsOnADotMatrixPageStandOnTheGrid) {
  TrptReport Report;
  auto* P = new TrptDMPPage(&Report);
  auto* B = new TrptMasterData(P);
  B->SetBounds(20, 30, 500, 40);
  EXPECT_NEAR(B->Left(), 19.2L, 1e-9);
  EXPECT_EQ(B->Top(), 34);
  EXPECT_EQ(B->Height(), 34);
  // The same band class on an ordinary page keeps its top of 30, so the snapping depends on the
  // page.
  auto* Plain = new TrptMasterData(new TrptReportPage(&Report));
  Plain->SetTop(30);
  EXPECT_EQ(Plain->Top(), 30);
}

TEST_F(DotMatrixTest, PageFontStyleReachesObjectsThatTakeTheParentFont) {
  TrptReport Report;
  auto* P = new TrptDMPPage(&Report);
  auto* A = new TrptDMPMemoView(P);
  auto* B = new TrptDMPMemoView(P);
  // B gets a style of its own before the page does, which must keep the page's bold away from it.
  B->SetFontStyle(TrptDMPFontStyles{TrptDMPFontStyle::fsxItalic});
  P->SetFontStyle(TrptDMPFontStyles{TrptDMPFontStyle::fsxBold});
  EXPECT_TRUE(A->Font()->Style().Contains(fsBold));
  EXPECT_EQ(A->FontStyle(), TrptDMPFontStyles{TrptDMPFontStyle::fsxBold});
  EXPECT_FALSE(B->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(B->Font()->Style().Contains(fsItalic));
}

TEST_F(DotMatrixTest, DiffsCarryFontStyleAndTheEscapedCommand) {
  TrptDMPCommand T(nullptr), C(nullptr);
  C.Command = "<ESC>&x";
  EXPECT_NE(C.DiffAgainstOriginal(&T).find(" Command=\"&#60;ESC&#62;&#38;x\""), std::string::npos);
  TrptDMPMemoView MT(nullptr), MC(nullptr);
  // The style set is written as a sum of bits, here 256 + 1.
  MC.SetFontStyle(TrptDMPFontStyles{TrptDMPFontStyle::fsxBold, TrptDMPFontStyle::fsx15cpi});
  EXPECT_NE(MC.DiffAgainstOriginal(&MT).find(" FontStyle=\"257\""), std::string::npos);
  // The three objects are offered as dot-matrix objects.
  int Found = 0;
  for (int I = 0; I < ObjectRegistry()->Count(); ++I)
    if (ObjectRegistry()->Items(I)->Category == ocDotMatrixObject) ++Found;
  EXPECT_EQ(Found, 3);
}

}  // namespace

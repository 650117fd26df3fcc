/*
 * Checks how many sheets across and down a page needs, and whether the sheet is turned, when pages
 * are joined on a sheet or one page is split over several. Each test runs a table of millimetre
 * sizes through one layout function and compares the three results. The functions get plain
 * numbers, so no report or printer has to be set up.
 */
#include <gtest/gtest.h>

#include "report/sheet_layout.h"

namespace {

// Rows are filled by position, so swapping two sizes still compiles but tests another layout.
struct TCase {
  const char* Name;
  double PaperWidth, PaperHeight, SheetWidth, SheetHeight;
  int Across, Down;
  bool Turned;
};

// Turning pays off for A5: 2 x 148 = 296 fits the turned sheet's 297 mm, but not the upright 210.
TEST(SheetLayout, JoinTakesOnlyPagesThatFitWhole) {
  const TCase Cases[] = {
      {"A5 on A4: two side by side on the turned sheet", 148, 210, 210, 297, 2, 1, true},
      // 279 mm Letter pages: rounding would put two on a 297 mm sheet, and the second would fall off.
      {"Letter on A4", 215.9, 279.4, 210, 297, 1, 1, false},
      {"A6 on A4", 105, 148, 210, 297, 2, 2, false},
      {"A3 on A4: a page larger than the sheet still prints, one per sheet", 297, 420, 210, 297, 1, 1, false},
  };
  for (const TCase& C : Cases) {
    TrptSheetLayout L = JoinLayout(C.PaperWidth, C.PaperHeight, C.SheetWidth, C.SheetHeight);
    EXPECT_EQ(L.Across, C.Across) << C.Name;
    EXPECT_EQ(L.Down, C.Down) << C.Name;
    EXPECT_EQ(L.Turned, C.Turned) << C.Name;
  }
}

// A3 upright would need 2 x 2 sheets; turned, 297 mm covers the width and two sheets suffice.
TEST(SheetLayout, SplitCountsARestOf11MillimetresAsASheet) {
  const TCase Cases[] = {
      {"A3 on A4, turned", 297, 420, 210, 297, 1, 2, true},
      {"A4 on A4", 210, 297, 210, 297, 1, 1, false},
      {"a 10 mm rest goes to the overlap", 210, 307, 210, 297, 1, 1, false},
      {"3 mm over", 210, 300, 210, 297, 1, 1, false},
      {"13 mm over", 210, 310, 210, 297, 1, 2, false},
      {"A3 landscape on sheets 200 mm wide", 420, 297, 200, 297, 3, 1, false},
  };
  for (const TCase& C : Cases) {
    TrptSheetLayout L = SplitLayout(C.PaperWidth, C.PaperHeight, C.SheetWidth, C.SheetHeight);
    EXPECT_EQ(L.Across, C.Across) << C.Name;
    EXPECT_EQ(L.Down, C.Down) << C.Name;
    EXPECT_EQ(L.Turned, C.Turned) << C.Name;
  }
}

// Margins count only in a direction that needs several sheets. The long page keeps 297 - 10 - 10 -
// 3 = 274 mm a sheet, so 594 leaves 46 over and takes a third.
TEST(SheetLayout, SplitOnAPrinterGivesUpTheMarginsOfEachDirection) {
  struct TMarginCase {
    const char* Name;
    double PaperWidth, PaperHeight, Left, Top, Right, Bottom, Overlap;
    int Across, Down;
    bool Turned;
  };
  // A4 sheets throughout.
  const TMarginCase Cases[] = {
      {"A3 landscape, 5 mm margins: 200 mm a sheet across", 420, 297, 5, 5, 5, 5, 0, 3, 1, false},
      // Across, the left and right margins are lost: 170 mm a sheet, three sheets.
      {"wide side margins", 420, 297, 20, 0, 20, 0, 0, 3, 1, false},
      // Top and bottom margins take nothing across: two sheets, not an extra one.
      {"wide top and bottom margins", 420, 297, 0, 20, 0, 20, 0, 2, 1, false},
      {"a long page down loses top, bottom and overlap", 210, 594, 0, 10, 0, 10, 3, 1, 3, false},
      {"one sheet keeps everything", 210, 297, 20, 20, 20, 20, 3, 1, 1, false},
  };
  for (const TMarginCase& C : Cases) {
    TrptSheetLayout L =
        SplitLayoutWithMargins(C.PaperWidth, C.PaperHeight, 210, 297, C.Left, C.Top, C.Right, C.Bottom, C.Overlap);
    EXPECT_EQ(L.Across, C.Across) << C.Name;
    EXPECT_EQ(L.Down, C.Down) << C.Name;
    EXPECT_EQ(L.Turned, C.Turned) << C.Name;
  }
}

}  // namespace

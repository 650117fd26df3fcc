// The layout of page rectangles in centred rows and the page found at a point.
#include <gtest/gtest.h>

#include "report/preview_workspace.h"

namespace {

constexpr int A4W = 794, A4H = 1123;

TEST(PageListTest, RowsAreFilledThenCentred) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, int>> Pages;  // width, height at zoom 1
    long double Zoom;
    int Width;
    std::vector<std::pair<int, int>> LeftTop;
    TPoint Max;
  } Cases[] = {
      // Two pages fit the first row (x after it 1608): shift (1800 - 1608 + 10) div 2 + 10 = 111.
      {"three A4", {{A4W, A4H}, {A4W, A4H}, {A4W, A4H}}, 1, 1800,
       {{111, 10}, {915, 10}, {(1800 - 804 + 10) / 2 + 10, 1143}}, {1608, 1143 + A4H}},
      // A page wider than the layout stands alone at 10.
      {"too wide", {{2000, 500}, {100, 100}}, 1, 800, {{10, 10}, {(800 - 110 + 10) / 2 + 10, 520}}, {2010, 620}},
      // The zoom rounds half to even: 794 x 0.5 = 397, 1123 x 0.5 = 561.5 -> 562.
      {"half zoom", {{A4W, A4H}}, 0.5L, 1000, {{(1000 - 407 + 10) / 2 + 10, 10}}, {407, 10 + 562}},
      // Pages of different heights: the row is as high as its highest page.
      {"mixed heights", {{300, 200}, {300, 400}, {300, 100}}, 1, 700,
       {{55, 10}, {365, 10}, {210, 420}}, {620, 520}},
  };
  for (const Case& C : Cases) {
    TrptPageList L;
    for (auto [W, H] : C.Pages) L.AddPage(W, H, C.Zoom);
    L.CalcBounds(C.Width);
    ASSERT_EQ(L.Count(), int(C.LeftTop.size())) << C.Name;
    for (size_t I = 0; I < C.LeftTop.size(); ++I) {
      EXPECT_EQ(L.Item(int(I)).Left, C.LeftTop[I].first) << C.Name << " page " << I;
      EXPECT_EQ(L.Item(int(I)).Top, C.LeftTop[I].second) << C.Name << " page " << I;
    }
    EXPECT_EQ(L.GetMaxBounds().X, C.Max.X) << C.Name;
    EXPECT_EQ(L.GetMaxBounds().Y, C.Max.Y) << C.Name;
  }
}

TEST(PageListTest, FindPageAtTheTopOfTheViewAndUnderAPoint) {
  TrptPageList L;
  L.AddPage(A4W, A4H, 1);
  L.AddPage(A4W, A4H, 1);
  L.CalcBounds(900);  // one page per row: Tops 10 and 1143
  ASSERT_EQ(L.Item(1).Top, 1143);
  const int Left = L.Item(0).Left;
  struct Case {
    int Y, X, Expected;
  } Cases[] = {
      {917, 0, 0},   // a page counts from a fifth of its height (225) above its top
      {918, 0, 1},
      {0, 0, 0},
      {-300, 0, -1},  // above the first page
      {1200, Left + 5, 1},
      {1140, Left + 5, 0},  // in the gap between the pages: the last page whose top is above
      {500, Left + A4W + 3, 0},  // beside the page: no rectangle contains it
  };
  for (const Case& C : Cases) EXPECT_EQ(L.FindPage(C.Y, C.X), C.Expected) << C.Y << "," << C.X;
  TrptPageList Empty;
  EXPECT_EQ(Empty.FindPage(100, 0), -1);
  EXPECT_EQ(Empty.GetMaxBounds().X, 0);
  EXPECT_EQ(Empty.GetMaxBounds().Y, 0);
}

TEST(PageListTest, BoundsOutsideTheListAreADefaultA4PageAndRightToLeftMirrors) {
  TrptPageList L;
  L.AddPage(400, 300, 1);
  L.CalcBounds(1000);
  const TRect In = L.GetPageBounds(0, 1000, 1, false);
  EXPECT_EQ(In.Left, L.Item(0).Left);
  EXPECT_EQ(In.Right - In.Left, 400);
  const TRect Rtl = L.GetPageBounds(0, 1000, 1, true);
  EXPECT_EQ(Rtl.Left, 1000 - 400 - L.Item(0).Left);
  for (int Index : {-1, 1, 99}) {
    const TRect D = L.GetPageBounds(Index, 1000, 0.5L, false);
    EXPECT_EQ(D.Left, 302);  // [(1000 - 397) / 2] = [301.5], half to even
    EXPECT_EQ(D.Top, 5);
    EXPECT_EQ(D.Right - D.Left, 397);
    EXPECT_EQ(D.Bottom - D.Top, 562);
  }
  // Narrower than the page: it starts at 10.
  EXPECT_EQ(L.GetPageBounds(5, 300, 1, false).Left, 10);
}

}  // namespace

/*
 * Checks how a chart series keeps its parallel lists of X, Y, label and colour in step while
 * points are inserted, appended in blocks, deleted, cleared and sorted. Each test builds its own
 * series, so nothing carries over between them. Within a test the steps build on one another:
 * later indices and extremes depend on the earlier additions and removals. Event hooks are set as
 * plain function members and show which changes get announced.
 */
#include "chart/series.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SeriesPoints, AddPointXYKeepsXOrderAndCarriesYLabelsColours) {
  TChartSeries s;
  EXPECT_EQ(s.AddPointXY(0, 10, "a"), 0);
  EXPECT_EQ(s.AddPointXY(2, 12, "", 0x00FF00), 1);
  // The return value is the index where the point landed: X 1 goes between 0 and 2, so index 1
  // comes back a second time and the green point moves to 2.
  EXPECT_EQ(s.AddPointXY(1, 11, "c"), 1);
  ASSERT_EQ(s.PointCount(), 3);
  const double xs[] = {0, 1, 2}, ys[] = {10, 11, 12};
  const char* labels[] = {"a", "c", ""};
  const TColor colours[] = {AutoColor, AutoColor, 0x00FF00};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.PointX(i), xs[i]);
    EXPECT_EQ(s.PointY(i), ys[i]);
    EXPECT_EQ(s.PointLabel(i), labels[i]);
    EXPECT_EQ(s.RawPointColor(i), colours[i]);
  }
}

TEST(SeriesPoints, AppendPointYNumbersFromZero) {
  TChartSeries s;
  for (double y : {5.0, -1.0, 7.5}) s.AppendPointY(y);
  EXPECT_EQ(s.PointX(0), 0);
  EXPECT_EQ(s.PointX(2), 2);
  EXPECT_EQ(s.LargestX(), 2);
  EXPECT_EQ(s.SmallestY(), -1);
  EXPECT_EQ(s.LargestY(), 7.5);
}

TEST(SeriesPoints, FirstExplicitColourCreatesColourList) {
  TChartSeries s;
  s.SetSeriesColor(0x123456);
  for (int i = 0; i < 4; ++i) s.AppendPointY(i);
  EXPECT_FALSE(s.HasPointColors());
  s.AppendPointY(4, "", 0x0000FF);
  ASSERT_TRUE(s.HasPointColors());
  for (int i = 0; i < 4; ++i) {
    // The four earlier points get AutoColor entries once the colour list exists; PointColor turns
    // that into the series colour, while RawPointColor returns it unchanged.
    EXPECT_EQ(s.RawPointColor(i), AutoColor);
    EXPECT_EQ(s.PointColor(i), 0x123456);
  }
  EXPECT_EQ(s.PointColor(4), 0x0000FF);
  s.AddNullPoint();
  EXPECT_TRUE(s.IsNullPoint(5));
  EXPECT_FALSE(s.IsNullPoint(4));
}

TEST(SeriesPoints, DeleteOutOfBoundsRaisesAndKeepsPoints) {
  TChartSeries s;
  for (int i = 0; i < 3; ++i) s.AppendPointY(i);
  try {
    s.DeletePoint(3);
    FAIL();
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), "Series Delete: ValueIndex 3 out of bounds (0 to 2).");
  }
  EXPECT_EQ(s.PointCount(), 3);
  s.DeletePoint(0);
  EXPECT_EQ(s.PointCount(), 2);
  EXPECT_EQ(s.PointY(0), 1);
  // Without renumbering, the surviving point keeps the X it had before the deletion.
  EXPECT_EQ(s.PointX(0), 1);
}

TEST(SeriesPoints, DeletePointsRemovesRangeAndRenumbers) {
  TChartSeries s;
  for (int i = 0; i < 6; ++i) s.AppendPointY(i * 10, i == 3 ? "three" : "");
  // Start 1, count 2: Y 10 and 20 go, 30 moves to index 1 with its label, and the true argument
  // renumbers X to 0..3.
  s.DeletePoints(1, 2, true);
  ASSERT_EQ(s.PointCount(), 4);
  EXPECT_EQ(s.PointY(1), 30);
  EXPECT_EQ(s.PointLabel(1), "three");
  EXPECT_EQ(s.PointX(3), 3);
  // a range outside the points is refused whole
  EXPECT_THROW(s.DeletePoints(9, 1), ChartException);
  EXPECT_THROW(s.DeletePoints(-1, 2), ChartException);
  // Four points remain, so start 2 with count 3 would need index 4, one past the last.
  EXPECT_THROW(s.DeletePoints(2, 3), ChartException);
  EXPECT_EQ(s.PointCount(), 4);
}

TEST(SeriesPoints, OnBeforeAddCanRefuse) {
  TChartSeries s;
  s.AppendPointY(1);
  s.OnBeforeAdd = [](TChartSeries*) { return false; };
  EXPECT_EQ(s.AddPointXY(5, 5), -1);
  EXPECT_EQ(s.PointCount(), 1);
}

TEST(SeriesPoints, EventsAndUpdateBlocks) {
  TChartSeries s;
  std::vector<int32_t> added;
  int cleared = 0;
  s.OnAfterAdd = [&](TChartSeries*, int32_t i) { added.push_back(i); };
  s.OnClearValues = [&](TChartSeries*) { ++cleared; };
  s.AppendPointY(1);
  s.BeginUpdate();
  s.AppendPointY(2);
  s.EndUpdate();
  s.AppendPointY(3);
  // Index 1 is absent because that point was added between BeginUpdate and EndUpdate.
  EXPECT_EQ(added, (std::vector<int32_t>{0, 2}));
  s.ClearPoints();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(s.PointCount(), 0);
  EXPECT_EQ(s.LargestY(), 0);
}

TEST(SeriesPoints, BlockAppendMatchesSingleAppends) {
  const std::vector<double> ys = {3, -1.5, 8, 8, -4, 0.25, 2};
  TChartSeries single, block;
  for (double y : ys) single.AppendPointY(y);
  block.AppendPointY(5);
  block.ClearPoints();
  block.BeginUpdate();
  block.AppendPointsY(ys.data(), 3);
  // The second block has to continue X at 3, where the first one stopped.
  block.AppendPointsY(ys.data() + 3, int32_t(ys.size()) - 3);
  block.EndUpdate();
  ASSERT_EQ(block.PointCount(), single.PointCount());
  for (int32_t i = 0; i < block.PointCount(); ++i) {
    EXPECT_EQ(block.PointX(i), single.PointX(i));
    EXPECT_EQ(block.PointY(i), single.PointY(i));
  }
  EXPECT_EQ(block.SmallestY(), -4);
  EXPECT_EQ(block.LargestY(), 8);
  EXPECT_EQ(block.LargestX(), 6);
  // Absolute values add up: 3 + 1.5 + 8 + 8 + 4 + 0.25 + 2.
  EXPECT_EQ(block.YValues()->SumOfAbs(), 26.75);
  EXPECT_EQ(block.XValues()->SumOfAbs(), 21);
  // Outside an update block each point is announced as usual.
  int added = 0;
  block.OnAfterAdd = [&](TChartSeries*, int32_t) { ++added; };
  block.AppendPointsY(ys.data(), 2);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(block.PointY(8), -1.5);
}

TEST(SeriesPoints, SortPointsReordersEveryList) {
  TChartSeries s;
  // With no X order the points stay as added, 3, 1, 2, leaving real work for SortPoints.
  s.XValues()->Order = loNone;
  s.AddPointXY(3, 30, "c");
  s.AddPointXY(1, 10, "a");
  s.AddPointXY(2, 20, "b", 0x00FF00);
  s.YValues()->Order = loAscending;
  s.SortPoints();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.PointY(i), (i + 1) * 10);
    EXPECT_EQ(s.PointX(i), i);  // the X list is renumbered
  }
  EXPECT_EQ(s.PointLabel(0), "a");
  EXPECT_EQ(s.PointLabel(2), "c");
  EXPECT_EQ(s.RawPointColor(1), 0x00FF00);
}

}  // namespace

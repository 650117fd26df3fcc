// Drawing passes: the pass order on a recording surface, and the line drawn per screen column
// giving exactly the pixels of drawing every segment.
#include <random>

#include "tests/chart/chart_fixture.h"

namespace {

// Draws one chart twice, with TLineSeries::Decimation off and then on, so that the flag is the
// only thing that can make the two images differ. The view is flat, without a legend and on white,
// which leaves the line as the main content. The tests after this class read a recording canvas's
// log instead, to check order, clips and coordinates.
class DecimationTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    Chart->SetView3D(false);
    Chart->Legend.SetVisible(false);
    Chart->SetColor(clWhite);
  }
  void TearDown() override {
    // The flag is static, so a value left behind would reach every later test.
    TLineSeries::Decimation = true;
    ChartTest::TearDown();
  }
  // Returns the image of every segment first and the column image second, and leaves the flag on.
  std::pair<TChartImage, TChartImage> BothWays(int W, int H) {
    TLineSeries::Decimation = false;
    TChartImage every = DrawChartImage(*Chart, W, H);
    TLineSeries::Decimation = true;
    TChartImage columns = DrawChartImage(*Chart, W, H);
    return {every, columns};
  }
};

TEST_F(DecimationTest, ColumnsGiveTheSamePixelsAsEverySegment) {
  struct Case {
    int Width;
    TPenEndStyle Ends;
    bool Nulls;
    bool Clipped;  // the axis shows less than the data: lines cross the chart's edges
    bool Dense = false;  // only the dense part: X stays the index (a log's curves)
  } cases[] = {
      {1, esRound, false, false}, {2, esRound, false, false}, {3, esRound, false, false},
      {1, esSquare, false, false}, {2, esSquare, false, false}, {3, esSquare, false, false},
      {1, esRound, true, false},  {2, esRound, true, false},  {3, esSquare, true, false},
      {1, esRound, false, true},  {2, esRound, false, true},  {3, esSquare, false, true},
      {2, esFlat, true, true},    {1, esSquare, true, true},  {2, esRound, false, false, true},
      {1, esRound, true, true, true}, {3, esSquare, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.Width << " ends " << int(c.Ends) << " nulls " << c.Nulls
                                    << " clipped " << c.Clipped << " dense " << c.Dense);
    Chart->AutoRepaint = false;
    TLineSeries* s = AddSeries(clBlue);
    s->LinePen.SetWidth(c.Width);
    s->LinePen.SetEndStyle(c.Ends);
    // The fixed seed gives each case the same random walk.
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 1);
    double y = 0;
    // dense: 20,000 points on a few hundred columns, with runs of equal values and spikes
    for (int i = 0; i < 20000; ++i) {
      // y accumulates, so each jump of 40 shifts all later points too; at i = 0 the two jumps
      // cancel out.
      y += step(rng);
      if (i % 997 == 0) y += 40;
      if (i % 1500 == 0) y -= 40;
      // Rounds 50 points out of every 350, such as 150 to 199; y itself stays unrounded, so the
      // walk goes on unchanged.
      const double v = (i / 50) % 7 == 3 ? std::round(y) : y;
      // Covers single nulls, the very first point among them, and a run of three at 5000 to 5002.
      if (c.Nulls && (i % 1234 == 0 || (i >= 5000 && i < 5003)))
        s->AddNullPointXY(i, v);
      else
        s->AddPointXY(i, v);
    }
    // a sparse stretch at the end: several columns per point
    if (!c.Dense)
      for (int i = 0; i < 30; ++i) s->AddPointXY(20000 + i * 400, y + (i % 3) * 5);
    // The sparse points break the sequence: index 20001 has X 20400.
    EXPECT_EQ(s->XValues()->IsIndexSequence(), c.Dense);
    Chart->AutoRepaint = true;
    TChartAxis* b = Chart->BottomAxis();
    TChartAxis* l = Chart->LeftAxis();
    if (c.Clipped) {
      b->SetAutomatic(false);
      // Points lie beyond both ends when the sparse stretch is present, since it runs to 31600;
      // dense data ends at 19999, so only its left side is cut.
      b->FixRange(3000, 25000);
      l->SetAutomatic(false);
      l->FixRange(s->SmallestY() * 0.6, s->LargestY() * 0.6);
    } else {
      // The axes outlive each case, so an unclipped case after a clipped one must undo the fixed
      // ranges.
      b->SetAutomatic(true);
      l->SetAutomatic(true);
    }
    auto [every, columns] = BothWays(420, 260);
    int differ = 0, blue = 0;
    for (size_t k = 0; k < every.Pixels.size(); ++k) {
      differ += (every.Pixels[k] & 0xFFFFFF) != (columns.Pixels[k] & 0xFFFFFF);
      blue += (every.Pixels[k] & 0xFFFFFF) == 0x0000FF;  // pixels are 0xRRGGBB
    }
    EXPECT_EQ(differ, 0);
    // Two blank images would also show no difference.
    EXPECT_GT(blue, 1000);  // the curve is there
    delete s;
  }
}

TEST_F(ChartTest, PassDrawsAxesBehindThenSeriesInListOrderAndClipsThem) {
  Chart->SetView3D(false);
  Chart->Legend.SetVisible(false);
  TLineSeries* under = AddSeries(TColor(0x0000AA));
  TLineSeries* curve = AddSeries(TColor(0x00BB00));
  TLineSeries* over = AddSeries(TColor(0xCC0000));
  for (int i = 0; i < 10; ++i) curve->AddPointXY(i, i * i);
  under->AddPointXY(0, 0);
  under->AddPointXY(9, 81);
  over->AddPointXY(0, 81);
  over->AddPointXY(9, 0);
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  // Index of the first log entry starting with the string, or -1.
  auto find = [&](const std::string& s) {
    for (size_t i = 0; i < rec->Log.size(); ++i)
      if (rec->Log[i].rfind(s, 0) == 0) return int(i);
    return -1;
  };
  const int axis = find("pen 000000 2");  // the axis line pens come first
  const int a = find("pen 0000AA"), b = find("pen 00BB00"), c = find("pen CC0000");
  ASSERT_GE(axis, 0);
  // b and c need no check of their own: a -1 would fail the order comparisons below.
  ASSERT_GE(a, 0);
  EXPECT_LT(axis, a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // each series is drawn inside one clip of the chart rectangle less its left column
  const TRect& r = Chart->ChartRect;
  const std::string clip = "clip " + std::to_string(r.Left + 1) + " " + std::to_string(r.Top) + " " +
                           std::to_string(r.Right) + " " + std::to_string(r.Bottom);
  EXPECT_EQ(rec->Log[size_t(a - 1)], clip);
  // One clip and one unclip per series.
  EXPECT_EQ(std::count(rec->Log.begin(), rec->Log.end(), clip), 3);
  EXPECT_EQ(std::count(rec->Log.begin(), rec->Log.end(), std::string("unclip")), 3);
}

TEST_F(ChartTest, LineEntersFromTheLeftEdgeAtTheInterpolatedValue) {
  Chart->SetView3D(false);
  Chart->Legend.SetVisible(false);
  Chart->AxisVisible = false;
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, 1);
  s->AddPointXY(1, 5);
  s->AddPointXY(2, 3);
  // The left edge falls halfway between points 0 and 1, where the line's value is 1 + 0.5 * (5 -
  // 1) = 3.
  Chart->BottomAxis()->FixRange(0.5, 2);
  Chart->LeftAxis()->FixRange(0, 10);
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  TChartAxis* l = Chart->LeftAxis();
  const std::string first = "line " + std::to_string(Chart->ChartRect.Left) + " " +
                            std::to_string(l->AxisValueToPixel(3)) + " " + std::to_string(s->PointScreenX(1)) + " " +
                            std::to_string(s->PointScreenY(1));
  EXPECT_NE(std::find(rec->Log.begin(), rec->Log.end(), first), rec->Log.end());
  // Point 0 lies left of 0.5 and is not counted, though its segment is drawn; point 2 sits exactly
  // on the maximum and is.
  EXPECT_EQ(s->FirstShown, 1);
  EXPECT_EQ(s->LastShown, 2);
}

}  // namespace

// Axes of a chart in depth: the depth axis (line, ticks, series titles, grid, title, click
// band), the click bands of the other axes as projected, exponent labels at an axis' depth, the
// top and bottom axes' floor grid drawn again when the chart is seen from behind, and the
// widest mark text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/marks.h"
#include "chart_fixture.h"

namespace {

bool DepthLogHas(const TRecordingCanvas& Rec, int X0, int Y0, int X1, int Y1) {
  const std::string l =
      "line " + std::to_string(X0) + " " + std::to_string(Y0) + " " + std::to_string(X1) + " " + std::to_string(Y1);
  return std::find(Rec.Log.begin(), Rec.Log.end(), l) != Rec.Log.end();
}

class AxisDepthTest : public ChartTest {
protected:
  // Two titled series, the first standing behind the second, in the default oblique view at 45
  // degrees: a point (X, Y) at depth d lands at (X + d, Y - d).
  void TwoSeriesIn3D() {
    for (const char* title : {"Back", "Front"}) {
      TLineSeries* s = AddSeries(clRed);
      s->SetTitle(title);
      s->AddPointXY(0, 0);
      s->AddPointXY(10, 10);
    }
    Chart->SetView3D(true);
  }
};

TEST_F(AxisDepthTest, DepthAxisRunsAlongTheFloorWithTheSeriesTitles) {
  TwoSeriesIn3D();
  TChartAxis* d = Chart->DepthAxis();
  d->SetVisible(true);
  d->Title.Caption = "Depth";
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  const int z = Chart->Width3D;
  ASSERT_GT(z, 0);
  const TRect& r = Chart->ChartRect;
  ASSERT_TRUE(d->AxisVisibleNow);
  // The depth orders 0 and 1, half a step beyond each; the axis counts pixels from the front.
  EXPECT_EQ(d->IMinimum, -0.5);
  EXPECT_EQ(d->IMaximum, 1.5);
  EXPECT_EQ(d->IStartPos, 0);
  EXPECT_EQ(d->IEndPos, z);
  EXPECT_EQ(d->PosAxis, r.Right);
  EXPECT_EQ(d->IDepthPos, r.Bottom);
  // The line runs from the front to the back at the floor's right edge.
  EXPECT_TRUE(DepthLogHas(*rec, r.Right, r.Bottom, r.Right + z, r.Bottom - z));
  // One label per series, the first series at the back; labels sit half a line deeper than
  // their tick, left-aligned beside the axis.
  struct Expect {
    const char* Text;
    int Tick;
  };
  const int back = int(std::nearbyint(0.75 * z)), front = int(std::nearbyint(0.25 * z));
  EXPECT_EQ(d->Tick, (std::vector<int>{back, front}));
  const int half = rec->CharHeight / 2;
  for (const Expect& e : {Expect{"Back", back}, Expect{"Front", front}}) {
    SCOPED_TRACE(e.Text);
    const int lz = e.Tick + half;
    const std::string text = "text " + std::to_string(d->PosLabels + lz) + " " + std::to_string(r.Bottom - lz) + " " + e.Text;
    EXPECT_NE(std::find(rec->Log.begin(), rec->Log.end(), text), rec->Log.end());
    // the tick lies in the floor's plane, outward from the axis; the grid crosses the left wall
    // and the floor at the tick's depth
    const int t = e.Tick;
    EXPECT_TRUE(DepthLogHas(*rec, r.Right + 1 + t, r.Bottom - t, r.Right + 1 + d->TickLength + t, r.Bottom - t));
    EXPECT_TRUE(DepthLogHas(*rec, r.Left + t, r.Top - t, r.Left + t, r.Bottom - t));
    EXPECT_TRUE(DepthLogHas(*rec, r.Left + t, r.Bottom - t, r.Right + t, r.Bottom - t));
  }
  // The title halfway back, at the title position beside the floor.
  const std::string title = "text " + std::to_string(d->PosTitle + z / 2) + " " + std::to_string(r.Bottom - z / 2) + " Depth";
  EXPECT_NE(std::find(rec->Log.begin(), rec->Log.end(), title), rec->Log.end());
}

TEST_F(AxisDepthTest, DepthAxisTakesItsRoomFromTheRight) {
  // Labels and ticks come off the right edge: a fixed label size, or the widest series title
  // it shows ("Front", 5 characters of the recording surface's 6 pixels).
  TwoSeriesIn3D();
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  const TRect without = Chart->ChartRect;
  const int charWidth = rec->CharWidth;
  TChartAxis* d = Chart->DepthAxis();
  d->SetVisible(true);
  // A title (turned along the axis, one line high) keeps its own strip beyond the labels.
  struct Case {
    int LabelsSize;
    const char* Title;
    int Room;
  };
  for (const Case& k : {Case{30, "", 30}, Case{0, "", 5 * charWidth}, Case{0, "Depth", 5 * charWidth + 10}}) {
    SCOPED_TRACE(k.LabelsSize);
    SCOPED_TRACE(k.Title);
    d->LabelsSize = k.LabelsSize;
    d->Title.Caption = k.Title;
    Record();
    DrawChartImage(*Chart, 400, 250);
    EXPECT_EQ(Chart->ChartRect.Right, without.Right - k.Room - d->TickSize());
    EXPECT_EQ(Chart->ChartRect.Left, without.Left);
  }
}

TEST_F(AxisDepthTest, AxisClickBandsFollowTheProjection) {
  TwoSeriesIn3D();
  for (TChartSeries* s : Chart->SeriesList()) s->SetVertAxis(aBothVertAxis);
  Chart->DepthAxis()->SetVisible(true);
  Record();
  DrawChartImage(*Chart, 400, 250);
  const int z = Chart->Width3D;
  const TRect& r = Chart->ChartRect;
  TChartAxis *left = Chart->LeftAxis(), *right = Chart->RightAxis(), *depth = Chart->DepthAxis();
  ASSERT_TRUE(right->AxisVisibleNow);
  const int midY = (r.Top + r.Bottom) / 2;
  const int inLeft = (left->PosLabels + left->PosAxis) / 2, inRight = (right->PosLabels + right->PosAxis) / 2;
  const int inDepth = (depth->PosLabels + depth->PosAxis) / 2, midZ = z / 2;
  struct Case {
    const char* Name;
    TChartAxis* Axis;
    int X, Y;
    bool Hit;
  };
  const Case cases[] = {
      // the left axis stands at the front: as in 2D
      {"left at the front", left, inLeft, midY, true},
      {"left pushed back", left, inLeft + z, midY - z, false},
      // the right axis stands at the back
      {"right at the back", right, inRight + z, midY - z, true},
      {"right unprojected", right, right->PosAxis + 1, midY, false},
      // the depth axis' band lies on the floor beside it, from the front to the back
      {"depth halfway back", depth, inDepth + midZ, r.Bottom - midZ, true},
      {"depth above the floor", depth, inDepth + midZ, r.Bottom - midZ - 20, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(k.Axis->HitTest(k.X, k.Y), k.Hit);
  }
  // flat, the depth axis is not shown and never hit
  Chart->SetView3D(false);
  Record();
  DrawChartImage(*Chart, 400, 250);
  EXPECT_FALSE(depth->AxisVisibleNow);
  EXPECT_FALSE(depth->HitTest(inDepth, r.Bottom));
}

TEST_F(AxisDepthTest, ExponentLabelsAreWrittenAtTheAxisDepth) {
  // The right axis stands at the back: both parts of "1E5" are projected with it.
  TLineSeries* s = AddSeries(clRed);
  s->SetVertAxis(aRightAxis);
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 300000);
  Chart->SetView3D(true);
  TChartAxis* right = Chart->RightAxis();
  right->LabelsExponent = true;
  right->AxisValuesFormat = "0E+0";
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  const int z = Chart->Width3D;
  ASSERT_GT(z, 0);
  ASSERT_GE(right->Tick.size(), 2u);
  // The label of each tick: its mantissa at the label position, its exponent after it, raised.
  int mantissas = 0, exponents = 0;
  for (const std::string& e : rec->Log) {
    if (e.rfind("text ", 0) != 0) continue;
    int x = 0, y = 0;
    char t[32] = {};
    if (std::sscanf(e.c_str(), "text %d %d %31s", &x, &y, t) != 3) continue;
    const std::string text = t;
    if (text.size() == 1 && x == right->PosLabels + z) ++mantissas;
    if (text.rfind("+", 0) == 0 && x > right->PosLabels + z) ++exponents;
    // nothing of the labels stays at the front
    EXPECT_FALSE(text.rfind("+", 0) == 0 && x < right->PosLabels + z) << e;
  }
  EXPECT_GE(mantissas, int(right->Tick.size()) - 1);  // "0" has no exponent part
  EXPECT_GE(exponents, int(right->Tick.size()) - 1);
}

TEST_F(AxisDepthTest, SeenFromBehindTheFloorGridIsDrawnAgainOverTheSeries) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 10; ++i) s->AddPointXY(i, i);
  Chart->SetView3D(true);
  Chart->View3DOptions.SetOrthogonal(false);
  Chart->View3DOptions.SetRotation(180);
  Chart->View3DOptions.SetElevation(345);
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  ASSERT_TRUE(Chart->FacesViewer(Chart->Width3D));
  TChartAxis* bottom = Chart->BottomAxis();
  ASSERT_GE(bottom->Tick.size(), 3u);
  const TRect& r = Chart->ChartRect;
  const int p = bottom->Tick[1];
  const TPoint a = rec->Project(p, r.Bottom, 0), b = rec->Project(p, r.Bottom, Chart->Width3D);
  const std::string floorLine = "line " + std::to_string(a.X) + " " + std::to_string(a.Y) + " " + std::to_string(b.X) +
                                " " + std::to_string(b.Y);
  // the series are drawn within the chart's clip; the grid line along the floor follows them
  size_t lastPlane = 0;
  for (size_t i = 0; i < rec->Log.size(); ++i)
    if (rec->Log[i] == "unclip") lastPlane = i;
  ASSERT_GT(lastPlane, 0u);
  const auto after = std::find(rec->Log.begin() + std::ptrdiff_t(lastPlane), rec->Log.end(), floorLine);
  EXPECT_NE(after, rec->Log.end());
}

TEST_F(AxisDepthTest, WidestMarkTextCountsOnlyShownMarksOfActiveSeries) {
  TRecordingCanvas* rec = Record();
  TLineSeries* a = AddSeries(clRed);
  TLineSeries* b = AddSeries(clBlue);
  const char* texts[] = {"ab", "abcdef\rx", "abc"};
  for (int i = 0; i < 3; ++i) {
    a->AddPointXY(i, i);
    b->AddPointXY(i, i);
  }
  a->OnGetMarkText = [&](TChartSeries*, int32_t i, std::string& T) { T = texts[i]; };
  b->OnGetMarkText = [&](TChartSeries*, int32_t, std::string& T) { T = "abcdefghij"; };
  const int w = rec->CharWidth;
  b->Marks->Visible = false;
  EXPECT_EQ(Chart->WidestMarkText(), 0);  // no marks shown
  a->Marks->Visible = true;
  EXPECT_EQ(Chart->WidestMarkText(), 6 * w);  // the widest line, not the whole text
  a->Marks->MarkItem(1).Visible = false;
  EXPECT_EQ(Chart->WidestMarkText(), 3 * w);
  b->Marks->Visible = true;
  EXPECT_EQ(Chart->WidestMarkText(), 10 * w);
  b->SetActive(false);
  EXPECT_EQ(Chart->WidestMarkText(), 3 * w);
}

}  // namespace

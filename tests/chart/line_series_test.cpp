// Line series: null points, stairs, stacking, areas, shadow and outline passes, the hit test,
// margins, the legend symbol, sub-styles and copying; the series pointer's effects.
#include "chart/chart_messages.h"
#include "tests/chart/chart_fixture.h"

namespace {

// Draws small line series into a recording canvas and compares the logged drawing calls with
// positions worked out from the series' own mapping. The fixture strips the chart down to a flat
// plot with fixed axes, so nearly all that the log holds inside the clip comes from the series. A
// test adds points, draws through Lines or DrawChartImage, and only then asks for screen
// positions, because these follow the axes as the last drawing laid them out. Lines also leaves
// the full log behind for checks on polygons, pens and gradients. The last test needs no chart and
// drives a series pointer directly.
class LineSeriesTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    Chart->SetView3D(false);
    Chart->Legend.SetVisible(false);
    Chart->AxisVisible = false;
    // Fixed ranges keep the mapping independent of the points added, so a null point's value or a
    // stacked total can't rescale the axes.
    Chart->BottomAxis()->FixRange(0, 4);
    Chart->LeftAxis()->FixRange(0, 10);
  }
  // The lines the series drew, drawn segment by segment.
  std::vector<std::string> Lines(TLineSeries* S) {
    TRecordingCanvas* rec = Record();
    // Decimation is one flag shared by the whole class. It is off during the drawing so that no
    // segment is left out of the log, and put back so that other tests see the value they started
    // with.
    const bool decimation = TCustomSeries::Decimation;
    TCustomSeries::Decimation = false;
    DrawChartImage(*Chart, 400, 250);
    TCustomSeries::Decimation = decimation;
    // Kept whole for callers that look for more than lines; each call replaces the log of the call
    // before.
    Log = rec->Log;
    std::vector<std::string> r;
    // Only entries between a "clip" and the next "unclip" count, which leaves out lines drawn
    // around the plot area.
    bool inSeries = false;
    for (const std::string& e : rec->Log) {
      if (e.rfind("clip", 0) == 0) inSeries = true;
      if (e == "unclip") inSeries = false;
      if (inSeries && e.rfind("line", 0) == 0) r.push_back(e);
    }
    (void)S;
    return r;
  }
  static std::string Line(TPoint A, TPoint B) {
    return "line " + std::to_string(A.X) + " " + std::to_string(A.Y) + " " + std::to_string(B.X) + " " +
           std::to_string(B.Y);
  }
  // Reads the current mapping, so call it after the drawing whose log is being checked.
  TPoint At(TChartSeries* S, int32_t i) { return TPoint(S->PointScreenX(i), S->PointScreenY(i)); }
  std::vector<std::string> Log;
};

TEST_F(LineSeriesTest, NullPointsBreakSkipOrJoinTheLine) {
  // Point 1 is the null point. tnDontPaint loses both segments that touch it and leaves 2-3;
  // tnSkip bridges the gap with 0-2; tnIgnore draws through its stored value 8 as if it were an
  // ordinary point.
  struct Case {
    TTreatNulls Treat;
    std::vector<std::pair<int, int>> Segments;  // point index pairs; -1 the null point
  } cases[] = {
      {tnDontPaint, {{2, 3}}},
      {tnSkip, {{0, 2}, {2, 3}}},
      {tnIgnore, {{0, 1}, {1, 2}, {2, 3}}},
  };
  // Each case starts from an empty chart; the inner loop ends only because deleting a series also
  // takes it out of the chart.
  for (const Case& k : cases) {
    while (Chart->NumSeries() > 0) delete Chart->SeriesAt(0);
    TLineSeries* s = AddSeries(clRed);
    s->SetTreatNulls(k.Treat);
    s->AddPointXY(0, 1);
    s->AddNullPointXY(1, 8);
    s->AddPointXY(2, 3);
    s->AddPointXY(3, 4);
    const std::vector<std::string> lines = Lines(s);
    std::vector<std::string> expected;
    for (auto [a, b] : k.Segments) expected.push_back(Line(At(s, a), At(s, b)));
    EXPECT_EQ(lines, expected) << int(k.Treat);
  }
}

TEST_F(LineSeriesTest, StairsRunAcrossThenUpAndInvertedUpThenAcross) {
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(1, 2);
  s->AddPointXY(2, 6);
  s->SetStairs(true);
  const std::vector<std::string> stairs = Lines(s);
  // From (1,2) to (2,6) the plain stairs turn at (2,2), the inverted ones at (1,6).
  const TPoint a = At(s, 0), b = At(s, 1);
  EXPECT_EQ(stairs, (std::vector<std::string>{Line(a, TPoint(b.X, a.Y)), Line(TPoint(b.X, a.Y), b)}));
  s->SetInvertedStairs(true);
  EXPECT_EQ(Lines(s), (std::vector<std::string>{Line(a, TPoint(a.X, b.Y)), Line(TPoint(a.X, b.Y), b)}));
}

TEST_F(LineSeriesTest, StackedSeriesStandOnTheSeriesBeforeThem) {
  TLineSeries* first = AddSeries(clRed);
  TLineSeries* second = AddSeries(clBlue);
  for (int i = 0; i < 3; ++i) {
    first->AddPointXY(i, 3);
    // The last point is negative to show that it doesn't build on the 3 below it.
    second->AddPointXY(i, i == 2 ? -1 : 2);
  }
  second->SetStacked(cssStack);
  EXPECT_EQ(first->Stacked(), cssStack);  // the whole chart's line series stack alike
  // The range must reach below zero for the -1, and above the highest stacked total, 3 + 2 = 5.
  Chart->LeftAxis()->FixRange(-5, 10);
  DrawChartImage(*Chart, 400, 250);
  EXPECT_EQ(second->PointScreenY(0), second->YValueToScreen(5));
  // a negative value stacks only on negative values below it
  EXPECT_EQ(second->PointScreenY(2), second->YValueToScreen(-1));
  EXPECT_EQ(second->LargestY(), 5);
  EXPECT_EQ(second->SmallestY(), -1);
  // The baseline of a stacked point is the top of the series under it, here 3.
  EXPECT_EQ(second->BaselinePosition(0), second->YValueToScreen(3));
  // Values become shares of the total at each point: at point 0 the first series takes 3 / (3 + 2)
  // = 60 percent and the second fills up to 100.
  second->SetStacked(cssStack100);
  EXPECT_EQ(second->LargestY(), 100);
  EXPECT_EQ(second->SmallestY(), 0);
  Chart->LeftAxis()->FixRange(0, 100);
  DrawChartImage(*Chart, 400, 250);
  EXPECT_EQ(first->PointScreenY(0), first->YValueToScreen(60));
  EXPECT_EQ(second->PointScreenY(0), second->YValueToScreen(100));
  // Overlapping series don't add up, so the maximum is the series' own 2 again.
  second->SetStacked(cssOverlap);
  EXPECT_EQ(second->LargestY(), 2);
}

TEST_F(LineSeriesTest, InThreeDimensionsSegmentsArePlanesAndStairsTwoEach) {
  Chart->SetView3D(true);
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 4; ++i) s->AddPointXY(i, i % 2 ? 8 : 2);
  // Redraws through Lines for its side effect on Log, then counts the polygons inside the clip.
  // Four points make three segments, so 3 planes, or 6 when each step has two.
  const auto polygons = [&] {
    Lines(s);
    int n = 0;
    bool inSeries = false;
    for (const std::string& e : Log) {
      if (e.rfind("clip", 0) == 0) inSeries = true;
      if (e == "unclip") inSeries = false;
      n += inSeries && e.rfind("polygon", 0) == 0;
    }
    return n;
  };
  EXPECT_EQ(polygons(), 3);
  s->SetStairs(true);
  EXPECT_EQ(polygons(), 6);
}

TEST_F(LineSeriesTest, ExtremesLeaveNullPointsOutUnlessIgnored) {
  TLineSeries* s = AddSeries(clRed);
  // The null point keeps its value 100 in the list; only the treatment decides whether the
  // extremes see it.
  s->AddPointXY(0, 7);
  s->AddNullPointXY(1, 100);
  EXPECT_EQ(s->LargestY(), 7);
  s->SetTreatNulls(tnIgnore);
  EXPECT_EQ(s->LargestY(), 100);
}

TEST_F(LineSeriesTest, AreaFillsDownToTheBaseline) {
  // The area flag is set from a derived class, so the series is built and attached by hand instead
  // of through AddSeries.
  struct TArea : TLineSeries {
    explicit TArea(TComponent* Owner) : TLineSeries(Owner) { FFillsArea = true; }
  };
  auto* s = new TArea(Chart.get());
  s->SetSeriesColor(clRed);
  s->SetParentChart(Chart.get());
  s->AddPointXY(1, 2);
  s->AddPointXY(2, 6);
  Lines(s);
  const TPoint a = At(s, 0), b = At(s, 1);
  // With the axis starting at 0, the baseline is the bottom end of the axis.
  const int base = Chart->LeftAxis()->IEndPos;
  // Corner order matters in the text: baseline under a, a, b, baseline under b.
  const std::string quad = "polygon " + std::to_string(a.X) + "," + std::to_string(base) + " " + std::to_string(a.X) +
                           "," + std::to_string(a.Y) + " " + std::to_string(b.X) + "," + std::to_string(b.Y) + " " +
                           std::to_string(b.X) + "," + std::to_string(base);
  EXPECT_NE(std::find(Log.begin(), Log.end(), quad), Log.end());
  // a visible gradient fills from the highest value down to the baseline
  s->Gradient.SetVisible(true);
  Lines(s);
  const auto q = std::find(Log.begin(), Log.end(), quad);
  ASSERT_NE(q, Log.end());
  // Searching from the polygon onwards also proves that the gradient is drawn after it.
  const auto g = std::find_if(q, Log.end(), [](const std::string& e) { return e.rfind("gradient", 0) == 0; });
  ASSERT_NE(g, Log.end());
  int l = 0, t = 0, r = 0, btm = 0;
  ASSERT_EQ(std::sscanf(g->c_str(), "gradient %d %d %d %d", &l, &t, &r, &btm), 4);
  // The top is b.Y because 6 is the higher value; right and bottom are one more, as those
  // rectangle edges are exclusive.
  EXPECT_EQ(std::vector<int>({l, t, r, btm}), std::vector<int>({a.X, b.Y, b.X + 1, base + 1}));
}

TEST_F(LineSeriesTest, ShadowAndOutlinePassesDrawUnderTheLine) {
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(1, 2);
  s->AddPointXY(2, 6);
  s->LinePen.SetWidth(2);
  s->Shadow.SetColor(clGray);
  s->Shadow.SetHorizSize(3);
  s->Shadow.SetVertSize(4);
  s->Shadow.SetVisible(true);
  s->OutLine.SetColor(clYellow);
  s->OutLine.SetWidth(1);
  s->OutLine.SetVisible(true);
  const std::vector<std::string> lines = Lines(s);
  const TPoint a = At(s, 0), b = At(s, 1);
  // the shadow first: the line again on axes moved by the shadow's size (the move is rounded
  // with the mapping, so within a pixel of 3 and 4)
  ASSERT_EQ(lines.size(), 3u);
  // Outline and line share the same coordinates and differ only in their pens, which are checked
  // below.
  EXPECT_EQ(lines[1], Line(a, b));
  EXPECT_EQ(lines[2], Line(a, b));
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "line %d %d %d %d", &x0, &y0, &x1, &y1), 4);
  for (auto [got, want] : {std::pair{x0 - a.X, 3}, {y0 - a.Y, 4}, {x1 - b.X, 3}, {y1 - b.Y, 4}})
    EXPECT_LE(std::abs(got - want), 1) << lines[0];
  std::vector<std::string> pens;
  for (const std::string& e : Log)
    if (e.rfind("pen ", 0) == 0) pens.push_back(e);
  // shadow colour at the line's width, the outline 2 * 2 + 1 + 1 wide in its colour, the line
  const auto at = [&](const std::string& p) { return std::find(pens.begin(), pens.end(), p); };
  // Colours are logged with blue in the high byte, so clRed reads 0000FF and clYellow 00FFFF.
  ASSERT_NE(at("pen 808080 2"), pens.end());
  ASSERT_NE(at("pen 00FFFF 6"), pens.end());
  EXPECT_LT(at("pen 808080 2"), at("pen 00FFFF 6"));
  EXPECT_EQ(pens.back(), "pen 0000FF 2");
  // the passes change neither the series' colour, its pen nor the axes
  EXPECT_EQ(s->SeriesColor(), clRed);
  EXPECT_EQ(s->LinePen.Width(), 2);
  // The shadow pass moves the axes, so an unchanged position shows that they were put back.
  EXPECT_EQ(s->PointScreenX(0), a.X);
  int l = 0, r = 0, t = 0, btm = 0;
  s->HorizontalMarginsNeeded(l, r);
  s->VerticalMarginsNeeded(t, btm);
  EXPECT_EQ(std::vector<int>({l, r, t, btm}), std::vector<int>({1, 1, 1, 1}));
}

TEST_F(LineSeriesTest, HitTestFindsPointersPointsAndSegments) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 4; ++i) s->AddPointXY(i, i % 2 ? 8 : 2);
  DrawChartImage(*Chart, 400, 250);
  const TPoint p1 = At(s, 1), p2 = At(s, 2);
  // Points 1 and 2 have the values 8 and 2, so the middle of their segment lies at value 5.
  const TPoint mid((p1.X + p2.X) / 2, s->YValueToScreen(5));
  EXPECT_EQ(s->Clicked(p1.X, p1.Y), 1);
  EXPECT_EQ(s->Clicked(mid.X, mid.Y), 1);  // on the segment from point 1
  EXPECT_EQ(s->Clicked(mid.X, mid.Y - 20), -1);
  s->SetClickableLine(false);
  EXPECT_EQ(s->Clicked(mid.X, mid.Y), -1);
  s->Pointer.SetVisible(true);
  int clicked = -1;
  s->OnClickPointer = [&](TCustomSeries*, int32_t i, int, int) { clicked = i; };
  EXPECT_TRUE(s->HasClickHandlers());
  // Drawn again after the pointer became visible, before new positions are read.
  DrawChartImage(*Chart, 400, 250);
  const TPoint q = At(s, 2);
  // The default half size is 4: an offset of 3 in both directions hits, 4 misses. The hit also
  // calls the handler with the point's index.
  EXPECT_EQ(s->Clicked(q.X + 3, q.Y - 3), 2);
  EXPECT_EQ(clicked, 2);
  EXPECT_EQ(s->Clicked(q.X + 4, q.Y), -1);  // strictly inside the pointer's half size
}

TEST_F(LineSeriesTest, LegendSymbolWithAPointerDrawsLineAndCutPointer) {
  TLineSeries* s = AddSeries(clRed);
  s->Pointer.SetVisible(true);
  s->Pointer.SetHorizSize(10);
  TRecordingCanvas* rec = Record();
  s->DrawLegendSymbol(-1, TRect(0, 0, 24, 12));
  // the line through the middle, then the pointer cut to a third of the rectangle
  const auto line = std::find(rec->Log.begin(), rec->Log.end(), "line 0 6 24 6");
  ASSERT_NE(line, rec->Log.end());
  // A third of 24 by 12 is 8 by 4, which cuts the half width 10 to 8. Around the centre (12,6)
  // that gives 4 to 20 and 2 to 10, plus one on the exclusive edges. It must be the last entry, so
  // nothing covers the pointer.
  EXPECT_EQ(std::find(line, rec->Log.end(), "rect 4 2 21 11"), rec->Log.end() - 1);
}

TEST_F(LineSeriesTest, SubStylesAndCopying) {
  TLineSeries* s = AddSeries(clRed);
  const TChartSeries* any = s;  // through the series' own list
  EXPECT_EQ(any->ListSubStyles(),
            (std::vector<std::string>{"Normal", "Stairs", "Points", "Height", "Hollow", "Colors", "Marks",
                                      "No Border", "Outline"}));
  // The numbers index the list above. Index 0 is left out, and the styles pile up on one series,
  // so each check below finds the mark of its own style.
  for (int k = 1; k <= 8; ++k) s->ApplySubStyle(s, k);
  EXPECT_TRUE(s->Stairs());
  EXPECT_TRUE(s->Pointer.Visible());
  EXPECT_EQ(s->LineHeight(), 5);
  EXPECT_EQ(s->LineBrush(), bsClear);
  EXPECT_TRUE(s->ColorEachPoint());
  EXPECT_TRUE(s->Marks->Visible);
  EXPECT_FALSE(s->LinePen.Visible());
  EXPECT_TRUE(s->OutLine.Visible());
  s->SetTreatNulls(tnSkip);
  s->Pointer.SetStyle(psCircle);
  TLineSeries copy;
  copy.Assign(s);
  EXPECT_TRUE(copy.Stairs());
  EXPECT_EQ(copy.TreatNulls(), tnSkip);
  EXPECT_EQ(copy.LineHeight(), 5);
  EXPECT_TRUE(copy.Pointer.Visible());
  EXPECT_EQ(copy.Pointer.Style(), psCircle);
  EXPECT_TRUE(copy.DrawsLine());
  EXPECT_FALSE(copy.FillsArea());
}

TEST(SeriesPointerEffects, ShadowBlendingHiddenPenAndCopying) {
  TSeriesPointer p(nullptr);
  TRecordingCanvas c;
  p.Shadow.SetVisible(true);
  p.SetStyle(psNothing);
  p.DrawPointerAt(c, 10, 10, clRed);
  EXPECT_TRUE(c.Log.empty());  // not even a shadow
  p.SetStyle(psRectangle);
  // The log is cleared after the preparation, so that it holds only what the drawing itself adds.
  p.PreparePointer(c, clRed);
  c.Log.clear();
  p.DrawPointerAt(c, 10, 10, clRed);
  // the shadow, 3 pixels off, lies under the rectangle
  ASSERT_GE(c.Log.size(), 2u);
  // Half size 4 around (10,10) gives 6 to 14, plus one for the exclusive right and bottom edges.
  EXPECT_EQ(c.Log.back(), "rect 6 6 15 15");
  EXPECT_NE(c.Log.front(), "rect 6 6 15 15");
  TSeriesPointer q(nullptr);
  p.SetTransparency(30);
  p.SetHorizSize(7);
  p.Pen.SetVisible(false);
  q.Assign(p);
  EXPECT_EQ(q.Transparency(), 30);
  EXPECT_EQ(q.HorizSize(), 7);
  EXPECT_TRUE(q.Shadow.Visible());
  EXPECT_FALSE(q.Pen.Visible());
}

}  // namespace

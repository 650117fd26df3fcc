// Axis scale, label steps and texts, chart rectangle, legend layout, zoom, panning and the wheel,
// value-list block extremes.
#include <random>

#include "chart/chart_messages.h"
#include "tests/chart/chart_fixture.h"

namespace {

// An axis laid out by hand: pixels Start..End, working range Min..Max.
void Place(TChartAxis& A, int Start, int End, double Min, double Max) {
  A.IStartPos = Start;
  A.IEndPos = End;
  A.IAxisSize = End - Start;
  A.ICenterPos = (Start + End) / 2;
  A.IMinimum = Min;
  A.IMaximum = Max;
  // Runs last so that the conversions in the tests work from the pixels and range written above.
  A.UpdateRangeFactors();
}

// Place sets the pixels and working range directly, so the expected pixels follow from plain
// arithmetic and need no drawing.
TEST_F(ChartTest, ValueToPixelAndBackOnLinearAndLogarithmicAxes) {
  TChartAxis& v = *Chart->LeftAxis();
  Place(v, 10, 110, 0, 50);
  // A vertical axis has its maximum at the start pixel: 100 pixels for 50 units is 2 per unit, so
  // 50 lands at 110 - 50 * 2 = 10.
  EXPECT_EQ(v.AxisValueToPixel(50), 10);
  EXPECT_EQ(v.AxisValueToPixel(0), 110);
  EXPECT_DOUBLE_EQ(v.AxisPixelToValue(60), 25);
  // Unclamped, this would be about 110 - 2e12, far beyond what an int pixel can hold.
  EXPECT_EQ(v.AxisValueToPixel(1e12), -PixelLimit);  // far off: clamped
  v.Inverted = true;
  EXPECT_EQ(v.AxisValueToPixel(50), 110);
  v.Inverted = false;
  Place(v, 10, 110, 5, 5);
  // With no range there is nothing to divide by, so whatever the value, the answer is (10 + 110) /
  // 2.
  EXPECT_EQ(v.AxisValueToPixel(123), 60);  // zero range: the centre

  TChartAxis& h = *Chart->BottomAxis();
  h.SetLogarithmic(true);
  Place(h, 0, 300, 1, 1000);
  // 1 to 1000 is three decades over 300 pixels, so each decade takes 100 and the value 10 sits one
  // decade in.
  EXPECT_EQ(h.AxisValueToPixel(10), 100);
  // Compared exactly, unlike the linear case: the end pixels must return the range ends
  // themselves, without rounding from the logarithm.
  EXPECT_EQ(h.AxisPixelToValue(0), 1);
  EXPECT_EQ(h.AxisPixelToValue(300), 1000);
  EXPECT_EQ(h.AxisValueToPixel(-5), 0);  // not above 0: the minimum's end

  // depth axes count from 0, whatever the start pixel; inverting one inverts its twin
  TChartAxis& d = *Chart->DepthAxis();
  Place(d, 40, 140, 0, 10);
  // 2 of 10 units over 100 pixels is 20; counted from the start pixel 40 it would be 60.
  EXPECT_EQ(d.AxisValueToPixel(2), 20);
  // Goes through the setter, which passes the change on to the other depth axis; the left axis
  // above had its field written directly.
  d.SetInverted(true);
  EXPECT_EQ(d.AxisValueToPixel(2), 80);
  EXPECT_TRUE(Chart->DepthTopAxis()->Inverted);
}

TEST_F(ChartTest, RangeWritersFixRangeAndShiftRange) {
  TChartAxis& a = *Chart->LeftAxis();
  // The ends may come in either order; the smaller becomes the minimum.
  a.FixRange(10, 2);
  EXPECT_EQ(a.Minimum(), 2);
  EXPECT_EQ(a.Maximum(), 10);
  EXPECT_FALSE(a.Automatic() || a.AutomaticMinimum || a.AutomaticMaximum);
  a.FixRange(5, 5);
  // Equal ends are forced apart by a tiny amount, so the stored range is not empty.
  EXPECT_EQ(a.Maximum(), 5 + 1e-10);
  // a custom axis following this one takes its range
  TChartAxis* c = Chart->CustomAxes.Add();
  c->Master = &a;
  a.FixRange(0, 24);
  EXPECT_EQ(c->Minimum(), 0);
  EXPECT_EQ(c->Maximum(), 24);

  struct Case {
    // Each write is kept as a function so that it runs, and throws, inside the try block of the
    // loop below.
    std::function<void()> Write;
    std::string Message;
  } cases[] = {
      {[&] { a.SetMinimum(30); }, "Axis Minimum Value must be <= Maximum"},
      {[&] { a.SetMaximum(-1); }, "Axis Maximum Value must be >= Minimum"},
      {[&] { a.SetIncrement(-1); }, "Axis increment must be >= 0"},
      {[&] { a.SetLogarithmicBase(1); }, "Axis Logarithmic Base should be <> 1 and > 0"},
      {[&] { a.SetLogarithmicBase(0); }, "Axis Logarithmic Base should be <> 1 and > 0"},
      {[&] { a.SetLabelsSeparation(-1); }, "Labels Separation % must be greater than 0"},
  };
  for (auto& k : cases) {
    try {
      k.Write();
      ADD_FAILURE() << "no exception for " << k.Message;
    } catch (const AxisException& e) {
      EXPECT_EQ(e.Message(), k.Message);
    }
  }
  // None of the refused writes may leave a trace: the range is still the 0 to 24 set before the
  // loop.
  EXPECT_EQ(a.Minimum(), 0);
  EXPECT_EQ(a.Maximum(), 24);
  a.SetLogarithmicBase(0.5);  // accepted

  // shifting with the limit test moves only towards series data beyond the range
  TLineSeries* s = AddSeries(clRed);
  // The series spans -10 to 20 against an axis of 0 to 24, so there is data beyond the lower end
  // only. That makes the shift by 5 do nothing, while the shift by -5 moves both ends to -5 and
  // 19.
  s->AddPointXY(0, -10);
  s->AddPointXY(1, 20);
  a.ShiftRange(5, true);  // the series ends below the maximum (24)
  EXPECT_EQ(a.Maximum(), 24);
  a.ShiftRange(-5, true);  // the series starts below the minimum (0)
  EXPECT_EQ(a.Minimum(), -5);
  EXPECT_EQ(a.Maximum(), 19);
}

// The series holds -3, which has no logarithm, so the switch must throw and leave both the flag
// and the ends as they were.
TEST_F(ChartTest, AFailedLogarithmicSwitchLeavesTheRangeAlone) {
  TChartAxis& a = *Chart->LeftAxis();
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, -3);
  s->AddPointXY(1, 7);
  a.SetAutomatic(true);
  // Read before the attempt, as the automatic ends come from the series and are compared
  // afterwards.
  const double lo = a.Minimum(), hi = a.Maximum();
  EXPECT_THROW(a.SetLogarithmic(true), AxisException);
  EXPECT_FALSE(a.Logarithmic());
  EXPECT_EQ(a.Minimum(), lo);
  EXPECT_EQ(a.Maximum(), hi);
}

TEST_F(ChartTest, LabelSteps) {
  TChartAxis& a = *Chart->BottomAxis();
  Place(a, 0, 500, 0, 10);
  EXPECT_DOUBLE_EQ(a.LabelStepForCount(5), 2);  // 10/6 grows once to 2
  a.SetLabelsSeparation(0);
  // Without a required separation the raw step stands: a range of 10 over 5 + 1 parts, not rounded
  // to a nice number.
  EXPECT_NEAR(a.LabelStepForCount(5), 10.0 / 6, 1e-12);
  // A count of zero gives a tiny positive step, never zero itself.
  EXPECT_EQ(a.LabelStepForCount(0), 1e-12);
  struct Nice {
    double In, Out;
  } nice[] = {{1, 2}, {2, 5}, {5, 10}, {0.3, 0.5}, {25, 50}};
  // Steps climb through 1, 2, 5, 10 at any power of ten. A value already in the sequence moves on
  // to the next (2 to 5), one between two goes up to the nearer above it (0.3 to 0.5).
  for (auto n : nice) EXPECT_NEAR(NextNiceStep(n.In), n.Out, 1e-12) << n.In;
  // AxisLabelStep computes once more with Increment 1 and leaves Increment at 0
  a.SetLabelsSeparation(10);
  TRecordingCanvas* rec = Record();
  (void)rec;
  Place(a, 0, 100, 0, 100);
  const double step = a.AxisLabelStep();
  // 100 units on 100 pixels would put labels one pixel apart at step 1, so the step has to grow at
  // least once.
  EXPECT_GE(step, 2);
  EXPECT_EQ(a.Increment(), 0);
}

TEST_F(ChartTest, LabelTextsFormatsAndTheLabelEvent) {
  TChartAxis& a = *Chart->BottomAxis();
  struct Case {
    std::string Format;
    double Value;
    std::string Text;
  } cases[] = {{"#,##0.###", 1234.5, FormatFloat("#,##0.###", 1234.5)}, {"0", 12.4, "12"}, {"0.00", 2, FormatFloat("0.00", 2)}};
  // Two of the expected texts come from FormatFloat itself, so those cases check that the axis
  // passes its format on, not how separators look.
  for (auto& c : cases) {
    a.AxisValuesFormat = c.Format;
    EXPECT_EQ(a.FormatAxisLabel(c.Value), c.Text);
  }
  // A label made from a bare value belongs to no series point, hence the null series and the index
  // -1. The text arrives already formatted and the handler may change it in place.
  Chart->OnGetAxisLabel = [](TChartAxis*, TChartSeries* S, int32_t I, std::string& T) {
    EXPECT_EQ(S, nullptr);
    EXPECT_EQ(I, -1);
    T = "<" + T + ">";
  };
  a.AxisValuesFormat = "0";
  EXPECT_EQ(a.FormatAxisLabel(7), "<7>");
  a.LabelsMultiLine = true;
  Chart->OnGetAxisLabel = [](TChartAxis*, TChartSeries*, int32_t, std::string& T) { T = "a b"; };
  // The space came from the handler, so the split into lines happens after the event has run.
  EXPECT_EQ(a.FormatAxisLabel(7), "a\rb");
}

TEST_F(ChartTest, ChartRectangleFromMarginsFrameAndNormalising) {
  // Axes, legend and bevel are switched off so that the margins alone decide the rectangle.
  Chart->AxisVisible = false;
  Chart->Legend.SetVisible(false);
  Chart->SetBevelOuter(TBevelCut::bvNone);
  Record();
  Chart->SetMarginUnits(muPixels);
  Chart->SetMarginLeft(5);
  Chart->SetMarginTop(0);
  Chart->SetMarginRight(10);
  Chart->SetMarginBottom(10);
  Chart->SetBounds(0, 0, 794, 735);
  Chart->DrawTo(nullptr, TRect(0, 0, 794, 735));
  // Pixel margins come straight off the control: 794 - 10 = 784 and 735 - 10 = 725.
  EXPECT_EQ(Chart->ChartRect, TRect(5, 0, 784, 725));
  // a visible one-pixel border and a raised bevel move every edge in by 2 more
  Chart->Border.SetVisible(true);
  Chart->SetBevelOuter(TBevelCut::bvRaised);
  Chart->DrawTo(nullptr, TRect(0, 0, 794, 735));
  EXPECT_EQ(Chart->ChartRect, TRect(7, 2, 782, 723));
  Chart->Border.SetVisible(false);
  Chart->SetBevelOuter(TBevelCut::bvNone);
  Chart->SetMarginUnits(muPercent);
  Chart->SetMarginLeft(3);
  Chart->SetMarginTop(4);
  Chart->SetMarginRight(3);
  Chart->SetMarginBottom(4);
  Chart->SetBounds(0, 0, 400, 250);
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  // Percentages count against width and height separately: 3 % of 400 is 12, 4 % of 250 is 10,
  // giving 400 - 12 = 388 and 250 - 10 = 240.
  EXPECT_EQ(Chart->ChartRect, TRect(12, 10, 388, 240));
  // margins that leave no width keep one pixel, inside the control
  Chart->SetMarginLeft(60);
  // 60 % from each side would put the left edge at 240 and the right at 160, crossed over.
  Chart->SetMarginRight(60);
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_EQ(Chart->ChartRect.Right, Chart->ChartRect.Left + 1);
  EXPECT_LE(Chart->ChartRect.Right, 400);
}

TEST_F(ChartTest, ZoomPanUndoAndWheel) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 100; ++i) s->AddPointXY(i, i);
  Chart->BottomAxis()->FixRange(0, 10);
  Chart->LeftAxis()->FixRange(0, 100);
  Record();
  Chart->SetBounds(0, 0, 500, 300);
  Chart->DrawTo(nullptr, TRect(0, 0, 500, 300));
  int zooms = 0, undos = 0;
  Chart->OnZoom = [&](TObject*) { ++zooms; };
  Chart->OnUndoZoom = [&](TObject*) { ++undos; };
  TChartAxis* b = Chart->BottomAxis();
  TChartAxis* l = Chart->LeftAxis();
  // The third and fourth values are the bottom axis range, the fifth and sixth the left one.
  Chart->ZoomToValues(0, 1, 2, 4, 10, 20, 0, 1);
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(b->Minimum(), 2);
  EXPECT_EQ(l->Maximum(), 20);
  // Zooming again while zoomed must not overwrite the saved ranges, or the undo would stop at 2 to
  // 4 instead of 0 to 10.
  Chart->ZoomToValues(0, 1, 3, 4, 10, 15, 0, 1);
  Chart->UndoZoom();  // back to the ranges before the first zoom
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(b->Minimum(), 0);
  EXPECT_EQ(b->Maximum(), 10);
  EXPECT_EQ(l->Maximum(), 100);
  EXPECT_FALSE(Chart->Zoomed);

  // the wheel shifts every vertical axis by 3 % of its range per step
  Chart->Perform(WM_MOUSEWHEEL, WPARAM(uint32_t(-120) << 16), 0);
  EXPECT_NEAR(l->Minimum(), 3, 1e-9);
  EXPECT_NEAR(l->Maximum(), 103, 1e-9);
  // The wheel delta is the signed high word, so -120 is one notch down. The range is still 100
  // wide, so the second step adds another 3.
  Chart->Perform(WM_MOUSEWHEEL, WPARAM(uint32_t(-120) << 16), 0);
  EXPECT_NEAR(l->Minimum(), 6, 1e-9);
  EXPECT_EQ(b->Minimum(), 0);  // horizontal axes stay
  bool veto = true;
  Chart->OnAllowScroll = [&](TChartAxis*, double&, double&, bool& Allow) { Allow = !veto; };
  Chart->Perform(WM_MOUSEWHEEL, WPARAM(uint32_t(-120) << 16), 0);
  EXPECT_NEAR(l->Minimum(), 6, 1e-9);
  Chart->OnAllowScroll = nullptr;

  // panning with the right button: the data follows the mouse
  Chart->DrawTo(nullptr, TRect(0, 0, 500, 300));
  // Taken after the redraw, since the wheel has moved the left axis since the last layout.
  const TRect r = Chart->ChartRect;
  const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
  // The bottom axis spans 10 units, so this is the value one pixel of mouse travel stands for.
  const double perPixel = 10.0 / b->IAxisSize;
  Chart->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  EXPECT_TRUE(Chart->Panning.Active);
  int scrolls = 0;
  Chart->OnScroll = [&](TObject*) { ++scrolls; };
  Chart->Perform(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x + 20, y));
  EXPECT_EQ(scrolls, 1);
  // Dragging 20 pixels right brings smaller values into view: both ends drop by the same amount
  // and the width stays 10.
  EXPECT_NEAR(b->Minimum(), -20 * perPixel, 1e-9);
  EXPECT_NEAR(b->Maximum(), 10 - 20 * perPixel, 1e-9);
  Chart->Perform(WM_RBUTTONUP, 0, MAKELPARAM(x + 20, y));
  EXPECT_FALSE(Chart->Panning.Active);
}

// The zoom veto is asked with the ranges the zoom would give (an axis outside the zoom's
// direction keeps its own); a refused zoom changes no range, saves no scales, is not Zoomed
// and calls no OnZoom.
TEST_F(ChartTest, AZoomVetoIsAskedBeforeAnyRangeChanges) {
  struct Case {
    TPlotZoomDirection Direction;
    bool Allow;
    double BottomMin, BottomMax, LeftMin, LeftMax;  // the ranges asked about
  } cases[] = {
      {tzdBoth, false, 2, 4, 10, 20},      {tzdBoth, true, 2, 4, 10, 20},       {tzdHorizontal, false, 2, 4, 0, 100},
      {tzdVertical, false, 0, 10, 10, 20}, {tzdHorizontal, true, 2, 4, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Direction)) + (c.Allow ? " allowed" : " refused"));
    // An allowed case changes ranges, so each pass starts by fixing all four axes again.
    Chart->BottomAxis()->FixRange(0, 10);
    Chart->LeftAxis()->FixRange(0, 100);
    Chart->TopAxis()->FixRange(-1, 1);
    Chart->RightAxis()->FixRange(-5, 5);
    Chart->Zoom.Direction = c.Direction;
    std::vector<TChartZoomRanges> asked;
    int zooms = 0;
    Chart->OnAllowZoom = [&](TCustomChart*, const TChartZoomRanges& R, bool& Allow) {
      asked.push_back(R);
      Allow = c.Allow;
    };
    Chart->OnZoom = [&](TObject*) { ++zooms; };
    Chart->ZoomToValues(0, 1, 2, 4, 10, 20, 0, 1);
    // Exactly one question per zoom, whatever the number of axes.
    ASSERT_EQ(asked.size(), 1u);
    // For the vertical direction this is 0 to 10, the axis's own range, although 2 to 4 was passed
    // in.
    EXPECT_EQ(asked[0].BottomMin, c.BottomMin);
    EXPECT_EQ(asked[0].BottomMax, c.BottomMax);
    EXPECT_EQ(asked[0].LeftMin, c.LeftMin);
    EXPECT_EQ(asked[0].LeftMax, c.LeftMax);
    EXPECT_EQ(zooms, c.Allow ? 1 : 0);
    EXPECT_EQ(Chart->Zoomed, c.Allow);
    EXPECT_EQ(Chart->ScalesSaved(), c.Allow);
    const std::vector<std::pair<double, double>> now = {
        {Chart->BottomAxis()->Minimum(), Chart->BottomAxis()->Maximum()},
        {Chart->LeftAxis()->Minimum(), Chart->LeftAxis()->Maximum()},
        {Chart->TopAxis()->Minimum(), Chart->TopAxis()->Maximum()},
        {Chart->RightAxis()->Minimum(), Chart->RightAxis()->Maximum()}};
    const std::vector<std::pair<double, double>> before = {{0, 10}, {0, 100}, {-1, 1}, {-5, 5}};
    if (!c.Allow) EXPECT_EQ(now, before);
    if (c.Allow) EXPECT_EQ(now[0], std::make_pair(c.BottomMin, c.BottomMax));
    // Drops the scales an allowed zoom saved; the refused case that follows expects none.
    Chart->UndoZoom();
  }
  // The handlers hold references to locals of the loop body, which are gone by now, so they must
  // not be called again.
  Chart->OnAllowZoom = nullptr;
  Chart->OnZoom = nullptr;
}

TEST_F(ChartTest, RectangleZoomNeedsMoreThanMinimumPixelsAndUndoesLeftwards) {
  // the zoom rectangle is drawn on the window: the chart needs one
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 400);
  Chart->SetParent(&form);
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 100; ++i) s->AddPointXY(i, i);
  Chart->BottomAxis()->FixRange(0, 100);
  Chart->LeftAxis()->FixRange(0, 100);
  Record();
  Chart->SetBounds(0, 0, 500, 300);
  Chart->DrawTo(nullptr, TRect(0, 0, 500, 300));
  const TRect r = Chart->ChartRect;
  const int x = r.Left + 50, y = r.Top + 20;
  // Every drag starts at the same point, 50 pixels right of and 20 below the chart rectangle's
  // corner; only the offset varies.
  auto drag = [&](int dx, int dy) {
    Chart->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Chart->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
    Chart->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
  };
  drag(10, 50);  // 10 pixels wide: nothing
  EXPECT_EQ(Chart->BottomAxis()->Minimum(), 0);
  EXPECT_FALSE(Chart->Zoomed);
  drag(100, 60);
  EXPECT_TRUE(Chart->Zoomed);
  EXPECT_GT(Chart->BottomAxis()->Minimum(), 0);
  // The release point lies outside the chart rectangle, 50 pixels left of it and 40 above, and the
  // drag still counts as an undo.
  drag(-100, -60);  // up and left: undo
  EXPECT_FALSE(Chart->Zoomed);
  EXPECT_EQ(Chart->BottomAxis()->Minimum(), 0);
  EXPECT_EQ(Chart->BottomAxis()->Maximum(), 100);
  // The form is a local and dies at the end of this test, while the chart is the fixture's, so
  // they are parted first.
  Chart->SetParent(nullptr);
}

TEST(ValueListBlocks, RangeExtremesFollowAppendsAndEdits) {
  TChartSeries s;
  // The fixed seed gives the same values and ranges on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-100, 100);
  // A plain copy of the values. Each change to the series is made here too, and a direct scan of
  // it gives the expected extremes.
  std::vector<double> ref;
  auto check = [&] {
    // Built anew on each call because the number of values changes between checks.
    std::uniform_int_distribution<int> pick(0, int(ref.size()) - 1);
    for (int k = 0; k < 200; ++k) {
      int a = pick(rng), b = pick(rng);
      if (a > b) std::swap(a, b);
      double lo, hi;
      s.YValues()->RangeExtremes(a, b, lo, hi);
      // RangeExtremes includes both ends, hence the + 1 for the end iterator.
      EXPECT_EQ(lo, *std::min_element(ref.begin() + a, ref.begin() + b + 1));
      EXPECT_EQ(hi, *std::max_element(ref.begin() + a, ref.begin() + b + 1));
    }
  };
  for (int i = 0; i < 5000; ++i) {
    ref.push_back(d(rng));
    s.AppendPointY(ref.back());
  }
  check();
  for (int i = 0; i < 3000; ++i) {  // appends after the summaries were built
    // The wider spread lets new values exceed the old extremes, so a summary not updated by the
    // append would show.
    ref.push_back(d(rng) * 3);
    s.AppendPointY(ref.back());
  }
  check();
  // appends in blocks (as the log loader makes them), of sizes that end inside a summary block
  for (int n : {512, 37, 64, 1, 300}) {
    std::vector<double> block;
    for (int i = 0; i < n; ++i) block.push_back(d(rng) * 5);
    s.AppendPointsY(block.data(), n);
    ref.insert(ref.end(), block.begin(), block.end());
  }
  check();
  // Earlier values stay within 500 either way, so 1000 must be the maximum of every range that
  // includes this index.
  s.YValues()->SetValue(700, 1000);  // an edit inside a summarised block
  ref[700] = 1000;
  // Deleting near the front moves all later values down by one, the 1000 from index 700 to 699, so
  // the summaries after it have to follow.
  s.DeletePoint(100);
  ref.erase(ref.begin() + 100);
  check();
}

TEST(ChartMessages, FilledInOrder) {
  EXPECT_EQ(FormatChartMessage(chartmsg::SeriesDelete, {"5", "3"}), "Series Delete: ValueIndex 5 out of bounds (0 to 3).");
  TChartSeries s;
  // With a single point the only valid index is 0, which is the upper bound named in the message.
  s.AppendPointY(1);
  try {
    s.DeletePoint(-1);
    ADD_FAILURE();
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), "Series Delete: ValueIndex -1 out of bounds (0 to 0).");
  }
}

}  // namespace

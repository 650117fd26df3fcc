// Axis labels beyond the computed values: hand-made items, texts of the series' points,
// values asked of the chart's event, and the exponent form.
#include <algorithm>

#include "tests/chart/chart_fixture.h"

namespace {

class AxisLabelsTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    Rec = Record();
    Chart->Legend.SetVisible(false);
    Chart->SetBounds(0, 0, 400, 250);
    S = AddSeries(clRed);
    for (int i = 0; i <= 10; ++i) S->AddPointXY(i, i);
    Chart->BottomAxis()->FixRange(0, 10);
    Chart->LeftAxis()->FixRange(0, 10);
  }
  // The texts written, in order.
  std::vector<std::string> Texts() {
    Rec->Log.clear();
    Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
    std::vector<std::string> t;
    for (const std::string& l : Rec->Log)
      if (l.rfind("text ", 0) == 0) {
        const size_t a = l.find(' ', 5), b = l.find(' ', a + 1);
        t.push_back(l.substr(b + 1));
      }
    return t;
  }
  bool Has(const std::vector<std::string>& T, const std::string& S) const {
    return std::find(T.begin(), T.end(), S) != T.end();
  }
  TRecordingCanvas* Rec = nullptr;
  TLineSeries* S = nullptr;
};

TEST_F(AxisLabelsTest, HandMadeItemsAreTheOnlyLabels) {
  TChartAxis* b = Chart->BottomAxis();
  b->Items.Add(2.5, "start");
  b->Items.Add(7);      // no text: the value formatted
  b->Items.Add(50, "far");  // outside the range: not drawn
  EXPECT_FALSE(b->Items.Automatic);
  Chart->LeftAxis()->Labels = false;
  const auto t = Texts();
  EXPECT_TRUE(Has(t, "start"));
  EXPECT_TRUE(Has(t, "7"));
  EXPECT_FALSE(Has(t, "far"));
  EXPECT_FALSE(Has(t, "4"));  // no computed labels on the bottom axis
  EXPECT_EQ(b->WidestAxisLabel(), 5 * Rec->CharWidth);
  // an automatic axis records the labels it drew
  TChartAxis* l = Chart->LeftAxis();
  l->Labels = true;
  Texts();
  EXPECT_TRUE(l->Items.Automatic);
  ASSERT_GT(l->Items.Count(), 2);
  EXPECT_EQ(l->Items.List[0]->Text, "10");
}

TEST_F(AxisLabelsTest, PointLabelsBecomeTheLabelsAndKeepTheirDistance) {
  S->ClearPoints();
  for (int i = 0; i <= 10; ++i) S->AddPointXY(i, i, "p" + std::to_string(i));
  // 11 labels of 2 or 3 characters (12-18 pixels + 10 %) along a bottom axis a few hundred
  // pixels long: all fit
  auto t = Texts();
  EXPECT_EQ(Chart->BottomAxis()->ResolvedLabelStyle(), talText);
  for (int i = 0; i <= 10; ++i) EXPECT_TRUE(Has(t, "p" + std::to_string(i))) << i;
  // wide texts: every other label would touch its neighbour and is left out
  S->ClearPoints();
  for (int i = 0; i <= 10; ++i) S->AddPointXY(i, i, std::string(6, char('a' + i)));
  t = Texts();
  int shown = 0;
  for (int i = 0; i <= 10; ++i) shown += Has(t, std::string(6, char('a' + i)));
  EXPECT_GT(shown, 1);
  EXPECT_LT(shown, 11);
  // the left axis shows values: the Y list is not along it
  EXPECT_EQ(Chart->LeftAxis()->ResolvedLabelStyle(), talValue);
}

TEST_F(AxisLabelsTest, ValuesFromTheNextLabelEvent) {
  std::vector<double> asked;
  Chart->OnGetNextAxisLabel = [&](TChartAxis* A, int32_t Index, double& Value, bool& Stop) {
    if (A != Chart->BottomAxis()) return;  // the left axis keeps its own values
    Value = 1.5 + 3 * Index;
    Stop = Value > 12;  // 1.5, 4.5, 7.5, then 10.5 beyond the range ends the loop
    asked.push_back(Value);
  };
  auto t = Texts();
  EXPECT_TRUE(Has(t, "1,5") || Has(t, "1.5"));
  EXPECT_TRUE(Has(t, "7,5") || Has(t, "7.5"));
  EXPECT_FALSE(Has(t, "10,5") || Has(t, "10.5"));
  // a stop at the first call gives the computed values back
  Chart->OnGetNextAxisLabel = [](TChartAxis*, int32_t, double&, bool& Stop) { Stop = true; };
  t = Texts();
  EXPECT_TRUE(Has(t, "4"));
}

TEST_F(AxisLabelsTest, ExponentsAreRaisedAndSmaller) {
  TChartAxis* b = Chart->BottomAxis();
  b->AxisValuesFormat = "0E+0";
  b->LabelsExponent = true;
  const auto t = Texts();
  // "4E+0" is written as the mantissa "4" and the exponent "+0"
  EXPECT_TRUE(Has(t, "4"));
  EXPECT_TRUE(Has(t, "+0"));
  EXPECT_FALSE(Has(t, "4E+0"));
  b->LabelsExponent = false;
  EXPECT_TRUE(Has(Texts(), "4E+0"));
}

}  // namespace

namespace {

const double Second = 1.0 / 86400, Day = 1;

TEST(DateTimeSteps, CalendarTableLookups) {
  EXPECT_DOUBLE_EQ(DateTimeStepTable[0], 1.0 / 86400000000.0);
  EXPECT_DOUBLE_EQ(DateTimeStepTable[26], 365);
  struct Case {
    double X, Next;
    int Index;
  } cases[] = {
      {1.0 / 24, 2.0 / 24, 12},       // one hour: two hours
      {182, 365, 25},                 // half a year: a year
      {400, 365, DateTimeStepCount},  // beyond the table: a year, no entry
      {1e-13, 365, 0},  // below every entry; within a microsecond of the first
      {0.3, 12.0 / 24, DateTimeStepCount},  // between 6 hours and 12 hours
      {15, 30, 20},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NextCalendarStep(c.X), c.Next) << c.X;
    EXPECT_EQ(CalendarStepIndex(c.X), c.Index) << c.X;
  }
}

// A bottom axis laid out by hand as a date-time axis.
class DateTimeAxisTest : public ChartTest {
 protected:
  TChartAxis& Axis(double Range, int Pixels = 500) {
    TChartAxis& a = *Chart->BottomAxis();
    a.IDateTime = true;
    a.IStartPos = 0;
    a.IEndPos = Pixels;
    a.IAxisSize = Pixels;
    a.IMinimum = 0;
    a.IMaximum = Range;
    a.UpdateRangeFactors();
    return a;
  }
};

TEST_F(DateTimeAxisTest, StepsWalkTheCalendarThenDouble) {
  struct Case {
    const char* What;
    double Range;
    int Count;
    double Step;
  } cases[] = {
      // through the table to a year, then doubled: 730, 1460 days
      {"ten years, 3 labels", 3652.5, 3, 1460},
      // below a second the 1-2-5 rule works on day fractions; a millisecond is never a step
      {"one second, 10 labels", Second, 10, 2e-6},
      {"one day, 5 labels", Day, 5, 6.0 / 24},
      {"one minute, 4 labels", 60 * Second, 4, 15 * Second},
      {"no room", Day, 0, DateTimeStepTable[0]},
  };
  for (const Case& c : cases) {
    TChartAxis& a = Axis(c.Range);
    EXPECT_NEAR(a.LabelStepForCount(c.Count), c.Step, c.Step * 1e-9) << c.What;
  }
  // an increment is the smallest step
  TChartAxis& a = Axis(10);
  a.SetIncrement(7);
  EXPECT_DOUBLE_EQ(a.LabelStepForCount(100), 7);
  a.SetIncrement(0);
}

TEST_F(DateTimeAxisTest, TextsByFormatOrRange) {
  TChartAxis& a = Axis(0.5);
  EXPECT_EQ(a.FormatAxisLabel(-0.5), "");  // before the calendar's start: no text
  EXPECT_EQ(a.FormatAxisLabel(0.5), FormatDateTime(FormatSettings.ShortTimeFormat, 0.5));
  Axis(40);  // a range above one day shows dates
  EXPECT_EQ(a.FormatAxisLabel(45292), FormatDateTime(FormatSettings.ShortDateFormat, 45292));
  a.DateTimeFormat = "yyyy-mm-dd hh:nn";
  EXPECT_EQ(a.FormatAxisLabel(45292.75), "2024-01-01 18:00");
  // a date-time axis refuses the logarithmic scale (the series decides what the axis shows)
  TLineSeries* s = AddSeries(clRed);
  s->XValues()->SetDateTime(true);
  s->AddPointXY(45292, 1);
  EXPECT_TRUE(a.ShowsDateTime());
  EXPECT_FALSE(Chart->LeftAxis()->ShowsDateTime());
  try {
    a.SetLogarithmic(true);
    ADD_FAILURE() << "no exception";
  } catch (const AxisException& e) {
    EXPECT_EQ(e.Message(), "DateTime Axis cannot be Logarithmic");
  }
  EXPECT_FALSE(a.Logarithmic());
}

TEST_F(AxisLabelsTest, DateTimeLabelsFallOnCalendarUnits) {
  S->ClearPoints();
  S->XValues()->SetDateTime(true);
  const double jan1 = EncodeDate(2024, 1, 1);
  S->AddPointXY(jan1, 1);
  S->AddPointXY(EncodeDate(2024, 4, 1), 2);
  TChartAxis* b = Chart->BottomAxis();
  b->DateTimeFormat = "dd.mm.yyyy";
  struct Case {
    const char* What;
    double Min, Max, Increment;
    bool Exact;
    std::vector<std::string> Labels;
  } cases[] = {
      {"months", jan1, EncodeDate(2024, 4, 1), 30, true, {"01.04.2024", "01.03.2024", "01.02.2024", "01.01.2024"}},
      {"half months", jan1, EncodeDate(2024, 2, 1), 15, true, {"01.02.2024", "15.01.2024", "01.01.2024"}},
      // without calendar units: whole multiples of thirty days (45360 is 9 March)
      {"thirty days", jan1, EncodeDate(2024, 4, 1), 30, false, {"09.03.2024", "08.02.2024", "09.01.2024"}},
  };
  for (const Case& c : cases) {
    b->FixRange(c.Min, c.Max);
    b->SetIncrement(c.Increment);
    b->ExactDateTime = c.Exact;
    std::vector<std::string> got;
    for (const std::string& t : Texts())
      if (t.size() == 10 && t[2] == '.') got.push_back(t);
    EXPECT_EQ(got, c.Labels) << c.What;
  }
}

}  // namespace

namespace {

// One hand-made label on each standard axis; a second series puts the top and right axes in use.
class LabelPlacementTest : public AxisLabelsTest {
 protected:
  void SetUp() override {
    AxisLabelsTest::SetUp();
    TLineSeries* other = AddSeries(clBlue);
    other->SetHorizAxis(aTopAxis);
    other->SetVertAxis(aRightAxis);
    for (int i = 0; i <= 10; ++i) other->AddPointXY(i, i);
    for (TChartAxis* a : {Chart->BottomAxis(), Chart->TopAxis(), Chart->LeftAxis(), Chart->RightAxis()}) {
      a->FixRange(0, 10);
      a->Items.Add(4, "ab");
    }
  }
  struct TPlaced {
    int X = 0, Y = 0;
    UINT Align = 0;
    std::string Text;
  };
  // The texts written by one axis' labels (the lines of its one item).
  std::vector<TPlaced> LinesOf(TChartAxis* A) {
    for (TChartAxis* a : {Chart->BottomAxis(), Chart->TopAxis(), Chart->LeftAxis(), Chart->RightAxis()})
      a->Items.List[0]->Visible = a == A;
    Rec->TextAlignments.clear();
    Texts();
    std::vector<TPlaced> r;
    size_t k = 0;
    for (const std::string& l : Rec->Log) {
      if (l.rfind("text ", 0) != 0) continue;
      TPlaced p;
      char buf[64] = {};
      std::sscanf(l.c_str(), "text %d %d %63[^\n]", &p.X, &p.Y, buf);
      p.Text = buf;
      p.Align = Rec->TextAlignments[k++];
      if (p.Text == "ab" || p.Text == "cd" || p.Text == "ef") r.push_back(p);
    }
    return r;
  }
};

TEST_F(LabelPlacementTest, AlignmentAndOffsetByAngleAndSide) {
  // Font height 10 (half 5), "ab" 12 pixels wide, "Wj" 12 wide; the point is (tick, label
  // position) on horizontal axes, (label position, tick) on vertical ones.
  enum { Bottom, Top, Left, Right };
  struct Case {
    int Axis, Angle;
    bool Opposite;
    UINT Align;
    int DX, DY;
  } cases[] = {
      {Bottom, 0, false, TA_CENTER | TA_TOP, 0, 0},
      {Top, 0, false, TA_CENTER | TA_BOTTOM, 0, 0},
      {Bottom, 90, false, TA_RIGHT | TA_TOP, -5, 0},
      {Top, 90, false, TA_LEFT | TA_TOP, -5, 0},
      {Bottom, 180, false, TA_CENTER | TA_BOTTOM, 0, 0},
      {Bottom, 270, false, TA_LEFT | TA_TOP, 5, 0},
      {Top, 270, false, TA_RIGHT | TA_TOP, 5, 0},
      // slanted: the text ends at the tick; on the far side it starts above the label row
      {Bottom, 45, false, TA_LEFT | TA_TOP, -8, 8},
      {Top, 45, false, TA_LEFT | TA_TOP, 0, -12},
      {Left, 0, false, TA_RIGHT | TA_TOP, 0, -5},
      {Right, 0, false, TA_LEFT | TA_TOP, 0, -5},
      // opposite: on the far side of the label area (as wide as the widest label, 12)
      {Left, 0, true, TA_LEFT | TA_TOP, -12, -5},
      {Right, 0, true, TA_RIGHT | TA_TOP, 12, -5},
      {Left, 90, false, TA_CENTER | TA_BOTTOM, 0, 0},
      {Right, 90, false, TA_CENTER | TA_TOP, 0, 0},
      {Left, 180, false, TA_LEFT | TA_TOP, 0, 5},
      {Left, 270, false, TA_CENTER | TA_TOP, 0, 0},
      {Left, 30, false, TA_LEFT | TA_TOP, 0, 0},
  };
  TChartAxis* axes[] = {Chart->BottomAxis(), Chart->TopAxis(), Chart->LeftAxis(), Chart->RightAxis()};
  for (const Case& c : cases) {
    TChartAxis* a = axes[c.Axis];
    a->SetLabelsAngle(c.Angle);
    a->LabelsAlign = c.Opposite ? alOpposite : alDefault;
    const auto lines = LinesOf(a);
    ASSERT_EQ(lines.size(), 1u) << c.Axis << " " << c.Angle;
    const int tick = a->AxisValueToPixel(4);
    const int x = a->Horizontal ? tick : a->PosLabels, y = a->Horizontal ? a->PosLabels : tick;
    EXPECT_EQ(lines[0].Align, c.Align) << c.Axis << " " << c.Angle << " " << c.Opposite;
    EXPECT_EQ(lines[0].X - x, c.DX) << c.Axis << " " << c.Angle << " " << c.Opposite;
    EXPECT_EQ(lines[0].Y - y, c.DY) << c.Axis << " " << c.Angle << " " << c.Opposite;
    a->SetLabelsAngle(0);
    a->LabelsAlign = alDefault;
  }
}

TEST_F(LabelPlacementTest, LinesOfABlockStackCentredOnTheTick) {
  for (TChartAxis* a : {Chart->BottomAxis(), Chart->LeftAxis()}) a->Items.List[0]->Text = "ab\rcd\ref";
  // bottom axis: the first line at the label row, the others below it
  auto lines = LinesOf(Chart->BottomAxis());
  ASSERT_EQ(lines.size(), 3u);
  const int row = Chart->BottomAxis()->PosLabels;
  EXPECT_EQ(lines[0].Y, row);
  EXPECT_EQ(lines[1].Y, row + 10);
  EXPECT_EQ(lines[2].Y, row + 20);
  // left axis: the block of three is centred on the tick
  lines = LinesOf(Chart->LeftAxis());
  ASSERT_EQ(lines.size(), 3u);
  const int tick = Chart->LeftAxis()->AxisValueToPixel(4);
  EXPECT_EQ(lines[0].Text, "ab");
  EXPECT_EQ(lines[0].Y, tick - 15);
  EXPECT_EQ(lines[2].Y, tick + 5);
  // bottom axis at 90 degrees: side by side, centred across the tick
  Chart->BottomAxis()->SetLabelsAngle(90);
  lines = LinesOf(Chart->BottomAxis());
  ASSERT_EQ(lines.size(), 3u);
  const int btick = Chart->BottomAxis()->AxisValueToPixel(4);
  EXPECT_EQ(lines[0].X, btick - 5 - 20 + 10);
  EXPECT_EQ(lines[2].X, btick - 5 + 10);
}

TEST_F(AxisLabelsTest, DrawLabelEventMovesChangesOrDropsLabels) {
  TChartAxis* b = Chart->BottomAxis();
  Chart->LeftAxis()->Labels = false;
  b->OnDrawLabel = [&](TChartAxis* Sender, int& X, int& Y, int&, std::string& Text, bool& Draw) {
    EXPECT_EQ(Sender, b);
    if (Text == "4") Draw = false;
    if (Text == "6") {
      Text = "six\rVI";
      X += 3;
      Y = 1;
    }
  };
  const auto t = Texts();
  EXPECT_FALSE(Has(t, "4"));
  EXPECT_TRUE(Has(t, "2"));
  EXPECT_TRUE(Has(t, "VI"));  // the new text's lines are counted again
  const int six = b->AxisValueToPixel(6);
  EXPECT_NE(std::find(Rec->Log.begin(), Rec->Log.end(), "text " + std::to_string(six + 3) + " 11 six"), Rec->Log.end());
  EXPECT_NE(std::find(Rec->Log.begin(), Rec->Log.end(), "text " + std::to_string(six + 3) + " 21 VI"), Rec->Log.end());
}

}  // namespace

namespace {

// Logarithmic axis: labels at the powers of the base, minor marks splitting each decade evenly.
TEST_F(AxisLabelsTest, LogarithmicLabelsAndDecadeMarks) {
  Chart->SetView3D(false);
  S->ClearPoints();
  for (int i = 0; i <= 10; ++i) S->AddPointXY(i, 1 + 99.9 * i);
  TChartAxis* l = Chart->LeftAxis();
  l->FixRange(1, 1000);
  l->SetLogarithmic(true);
  const auto t = Texts();
  for (const char* v : {"1", "10", "100"}) EXPECT_TRUE(Has(t, v)) << v;
  EXPECT_FALSE(Has(t, "500"));
  auto tickAt = [&](double V, int Length) {
    const int p = l->AxisValueToPixel(V);
    const std::string line = "line " + std::to_string(l->PosAxis - 1) + " " + std::to_string(p) + " " +
                             std::to_string(l->PosAxis - 1 - Length) + " " + std::to_string(p);
    return std::find(Rec->Log.begin(), Rec->Log.end(), line) != Rec->Log.end();
  };
  EXPECT_TRUE(tickAt(10, 4));  // a major tick at a label
  // MinorTickCount 3: each decade v .. 10 v in four equal parts
  for (double v : {3.25, 5.5, 7.75, 32.5, 55.0, 325.0, 775.0}) EXPECT_TRUE(tickAt(v, 2)) << v;
  EXPECT_FALSE(tickAt(2, 2));
}

}  // namespace

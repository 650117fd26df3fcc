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

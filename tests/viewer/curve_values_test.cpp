// A log curve's points made from one value per record: the extremes of any range are those of
// its points, and the chart draws a loaded log's curves with exactly the pixels of the same
// values held point by point, at every zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "chart/chart.h"
#include "chart/line_series.h"
#include "classlib/forms.h"
#include "platform/display/headless.h"
#include "tests/chart/chart_fixture.h"
#include "tests/viewer/log_fixture.h"
#include "viewer/log_curve_values.h"

namespace {

// Records of every kind in turn, each kind in runs long enough to fill several blocks of
// states and short ones that leave blocks part-filled, with runs of records whose points all
// read the same; a run may start from a state other than the last one (a curve's altitude
// midpoint, a state the other kind moved).
void FillMixed(TLogCurveValues& V, std::mt19937& Rng) {
  std::uniform_real_distribution<float> value(-50, 50);
  float s = value(Rng);
  for (int run = 0; run < 60; ++run) {
    const int kind = run % 4, length = run % 3 == 0 ? 1 + run % 5 : 20 + (run * 37) % 90;
    for (int r = 0; r < length; ++r) {
      const float next = r % 17 < 4 ? s : s + value(Rng) / 10;  // runs of flat records
      switch (kind) {
        case 0: V.AddSingle(next); break;
        case 1: V.AddPair(s, next); break;
        case 2: V.AddLine10(s, next); break;
        default: s = V.AddSmooth10(s, double(next) + 0.001); continue;
      }
      s = next;
    }
    if (run % 5 == 4) s += 7;  // the next run starts somewhere else
  }
}

TEST(LogCurveValues, ExtremesOfAnyRangeAreThoseOfItsPoints) {
  struct TCase {
    int Factor;
    double Divisor;
    // told of a long log: the arrays take the whole room once they pass a few thousand
    // states (the records are then added twice over to get there)
    bool Reserved;
  };
  for (const TCase c : {TCase{0, 1.0, false}, TCase{0, 1000.0, false}, TCase{3, 1.0, false},
                        TCase{3, 1000.0, false}, TCase{0, 1000.0, true}, TCase{3, 1.0, true}}) {
    SCOPED_TRACE(testing::Message() << "factor " << c.Factor << " divisor " << c.Divisor << " reserved " << c.Reserved);
    std::mt19937 rng(11);
    TLogCurveValues v(c.Divisor, c.Factor);
    if (c.Reserved) v.Reserve(200000);
    FillMixed(v, rng);
    if (c.Reserved) FillMixed(v, rng);
    const int32_t n = v.Count();
    ASSERT_GT(n, 5000);
    if (c.Reserved) {
      ASSERT_GE(v.MemoryBytes(), 200000 * sizeof(float));
    }
    std::vector<double> points(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) points[size_t(i)] = v.Value(i);
    std::uniform_int_distribution<int32_t> at(0, n - 1), shortLength(0, 40);
    for (int k = 0; k < 4000; ++k) {
      int32_t a = at(rng), b = k % 10 == 0 ? at(rng) : std::min(n - 1, a + shortLength(rng));
      if (a > b) std::swap(a, b);
      double lo, hi;
      v.RangeExtremes(a, b, lo, hi);
      const auto [mn, mx] = std::minmax_element(points.begin() + a, points.begin() + b + 1);
      ASSERT_EQ(lo, *mn) << a << ".." << b;
      ASSERT_EQ(hi, *mx) << a << ".." << b;
    }
    double lo, hi;
    v.RangeExtremes(0, n - 1, lo, hi);
    EXPECT_EQ(lo, *std::min_element(points.begin(), points.end()));
    EXPECT_EQ(hi, *std::max_element(points.begin(), points.end()));
  }
}

class LoadedCurveDrawing : public ChartTest {};

// A flight's log (100 Hz records, then 10 Hz ones with smoothing) loaded into a chart's curves:
// every view draws the pixels of the same values added point by point, drawn segment by segment.
TEST_F(LoadedCurveDrawing, SlowRecordsDrawAsTheirPointsAtEveryZoom) {
  const std::string path = TestFilePath("slow.log");
  logwriter::WriteLongSlowLog(path, logwriter::TarvoId, 5000, 400);
  Chart->Legend.SetVisible(false);
  Chart->SetColor(clWhite);
  Chart->SetBounds(0, 0, 640, 300);
  TFlightLog log;
  TLogReadSettings read{PlainSettings()};
  read.Smoothing[lsAltBaro] = 2;
  read.Smoothing[lsAccAltitude] = 3;
  TLogCurves curves{};
  for (int i : {lsAltBaro, lsAccAltitude}) curves[size_t(i)] = AddSeries(clBlue);
  ASSERT_TRUE(log.LoadFile(path, read).Loaded);
  AttachCurveValues(log.CurveValues, curves);
  std::remove(path.c_str());
  TLineSeries* copy = AddSeries(clBlue);
  for (int i : {lsAltBaro, lsAccAltitude}) {
    TChartSeries* s = curves[size_t(i)];
    ASSERT_GT(s->PointCount(), 40000);
    ASSERT_NE(s->YValues()->Source(), nullptr);  // one value per record, not per point
    s->SetActive(false);
  }
  for (int i : {lsAltBaro, lsAccAltitude}) {
    TChartSeries* s = curves[size_t(i)];
    copy->ClearPoints();
    for (int32_t k = 0; k < s->PointCount(); ++k) copy->AddPointXY(k, s->PointY(k));
    const int32_t n = s->PointCount();
    // the whole flight, a tenth, a hundredth, a thousandth, and fewer points than columns,
    // each across a 100 Hz stretch, its end and the 10 Hz records
    const struct { double From, To; } views[] = {
        {0, double(n)}, {0, n / 10.0}, {3000, 3000 + n / 100.0}, {4000, 4000 + n / 1000.0},
        {n / 2.0, n / 2.0 + 700}, {380, 440}, {n - 45.0, n - 1.0},
    };
    for (const int width : {1, 2}) {
      for (const auto& view : views) {
        SCOPED_TRACE(testing::Message() << "curve " << i << " width " << width << " view " << view.From << ".."
                                        << view.To);
        static_cast<TLineSeries*>(s)->LinePen.SetWidth(width);
        copy->LinePen.SetWidth(width);
        Chart->BottomAxis()->SetAutomatic(false);
        Chart->BottomAxis()->FixRange(view.From, view.To);
        Chart->LeftAxis()->SetAutomatic(true);
        s->SetActive(true);
        copy->SetActive(false);
        TLineSeries::Decimation = true;
        const TChartImage fromRecords = DrawChartImage(*Chart, 640, 300);
        s->SetActive(false);
        copy->SetActive(true);
        TLineSeries::Decimation = false;
        const TChartImage everySegment = DrawChartImage(*Chart, 640, 300);
        TLineSeries::Decimation = true;
        int blue = 0;
        for (uint32_t p : everySegment.Pixels) blue += (p & 0xFFFFFF) == 0x0000FF;
        EXPECT_GT(blue, 50);
        EXPECT_TRUE(fromRecords == everySegment);
      }
    }
    copy->SetActive(false);
  }
}

}  // namespace

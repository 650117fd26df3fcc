/*
 * Feeds hand-made decoded records to the chart filler one at a time and checks the curve points
 * and stored samples that result. The rig keeps the filler, curves, settings, factors and store
 * together, so smoothing, jump limits and half-rate pairing carry over from record to record and
 * the order of the Add calls matters. The last test checks the smoothing factors without the rig.
 */
#include <gtest/gtest.h>

#include <vector>

#include "viewer/chart_filler.h"

namespace {

// Feeds decoded records straight into the filler, as the loader does.
struct FillerRig {
  TChartFiller Filler;
  TLogCurveSet Curves;
  TDisplaySettings Settings;
  TSmoothingFactors Factors{};
  TSampleStore Store;
  int32_t Index = 1;
  bool Events789 = false, Descending = false;

  FillerRig() { Settings.AltLimitOn = Settings.Acc100HzLimitOn = Settings.Acc10HzLimitOn = false; }

  // Builds the input anew on each call, so a test can change a flag, a limit or a factor between
  // two records. Index starts at 1 and moves on after each record, so the first record lies in
  // Store[1].
  void Add(const TDecodedRecord& r, bool ten = false) {
    const TChartFiller::TInput in{&Settings, &Factors, Events789, Descending};
    Filler.AppendSampleToSeries(ten, ten ? rmFullTen : rmFullSingle, Index, r, Store[Index], in, &Curves);
    ++Index;
  }
  // Points of a curve (0 for one no record feeds).
  int Count(int series) const { return Curves[size_t(series)] ? Curves[size_t(series)]->Count() : 0; }
  std::vector<double> Points(int series) {
    std::vector<double> out;
    for (int i = 0; i < Count(series); ++i) out.push_back(Curves[size_t(series)]->Value(i));
    return out;
  }
};

// Acceleration is in thousandths of g, so the default Z reads 1 g; altitude is in decimetres, so
// 100 means 10 m.
TDecodedRecord Rec(int32_t accX = 0, int32_t accZ = 1000, int32_t altDm = 0) {
  TDecodedRecord r;
  r.AccX = accX;
  r.AccZ = accZ;
  r.AltBaro = altDm;
  return r;
}

TEST(ChartFilling, WithoutSmoothingCurvesShowDecodedValuesInChartUnits) {
  FillerRig rig;
  TDecodedRecord r = Rec(125, 1000, 0);
  r.RateY = -7;
  r.Roll = 123;
  r.Voltage = 7400;
  r.AccHighG = 2500;
  r.DerivedAltitude = 1500;
  r.DerivedSpeed = 2500;
  rig.Add(r);
  const struct { int series; double value; } expected[] = {
      {4, 0.125}, {6, 1.0}, {8, -7}, {15, 12.3}, {18, 7.4}, {19, 7.4}, {24, 2.5}, {25, 1.5}, {26, 2.5},
      {11, 0}, {12, 0}, {20, 0}, {23, 0},
  };
  for (const auto& e : expected) {
    ASSERT_EQ(rig.Count(e.series), 1) << e.series;
    EXPECT_NEAR(rig.Points(e.series)[0], e.value, 1e-6) << e.series;
  }
  EXPECT_EQ(rig.Count(13), 0);
  EXPECT_EQ(rig.Count(14), 0);
  EXPECT_EQ(rig.Count(10), 0);  // half rate: nothing on the first record
  EXPECT_EQ(rig.Store[1][sfMode], rmFullSingle);
  EXPECT_EQ(rig.Store[1][sfPowerVoltage], 7400);
}

TEST(ChartFilling, FactorOneHalvesTheStep) {
  FillerRig rig;
  rig.Factors[4] = 1;
  // Each point covers half the way left to the new value: from 0 towards 1 it reaches 0.5, then
  // 0.75, then 0.875.
  for (int32_t x : {0, 1000, 1000, 1000}) rig.Add(Rec(x));
  EXPECT_EQ(rig.Points(4), (std::vector<double>{0, 0.5, 0.75, 0.875}));
}

TEST(ChartFilling, JumpLimitOnZReplacesTheStoredValue) {
  FillerRig rig;
  rig.Settings.Acc100HzLimitOn = true;
  rig.Settings.Acc100HzLimit = 3;
  // Each value is measured against the limited one before it, not the raw one: 9 against 1 gives
  // 4, 9 against 4 gives 7, and 9 against 7 is within 3 and passes.
  for (int32_t z : {1000, 9000, 9000, 9000}) rig.Add(Rec(0, z));
  EXPECT_EQ(rig.Points(6), (std::vector<double>{1, 4, 7, 9}));
  EXPECT_EQ(rig.Store[2][sfAccZ], 4000);
  EXPECT_EQ(rig.Store[3][sfAccZ], 7000);
  EXPECT_EQ(rig.Store[4][sfAccZ], 9000);
}

TEST(ChartFilling, AltitudeHalfRateAndTenPointInterpolation) {
  FillerRig rig;
  rig.Settings.AltLimitOn = true;
  rig.Settings.AltLimit = 20;
  rig.Factors[25] = 1;
  rig.Add(Rec(0, 1000, 0));
  rig.Add(Rec(0, 1000, 100));  // 10 m: midpoint with the starting 0, then the value
  rig.Add(Rec(0, 1000, 100));
  // The altitude gets two points on every second record, so the third record adds none yet.
  EXPECT_EQ(rig.Count(4), 3);
  EXPECT_EQ(rig.Points(10), (std::vector<double>{5, 10}));
  TDecodedRecord ten = Rec(0, 1000, 200);
  ten.DerivedAltitude = 1000;  // 1 m
  rig.Add(ten, true);
  std::vector<double> alt = rig.Points(10);
  ASSERT_EQ(alt.size(), 12u);
  // The ten points start at the old 10 m and rise by 1 m, so the last is 19 and not yet 20.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(alt[size_t(2 + i)], 10 + i, 1e-5);
  // The integrated altitude approaches the new value by halves, one filter step per point.
  std::vector<double> accAlt = rig.Points(25);
  ASSERT_EQ(accAlt.size(), 13u);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(accAlt[size_t(3 + i)], 1 - 1.0 / (2 << i), 1e-6);
  EXPECT_EQ(rig.Count(4), 13);
}

TEST(ChartFilling, AltitudeJumpLimitInMetres) {
  FillerRig rig;
  rig.Settings.AltLimitOn = true;
  rig.Settings.AltLimit = 20;
  rig.Add(Rec(0, 1000, 0));
  rig.Add(Rec(0, 1000, 1000));  // 100 m against 0: limited to 20 m
  EXPECT_EQ(rig.Store[2][sfAltBaro], 200);
  EXPECT_EQ(rig.Points(10), (std::vector<double>{10, 20}));
}

TEST(ChartFilling, IntegratedCurvesStopAfterParachuteOrDescent) {
  FillerRig rig;
  rig.Add(Rec());
  rig.Events789 = true;
  rig.Add(Rec());
  EXPECT_EQ(rig.Count(25), 1);
  EXPECT_EQ(rig.Count(26), 1);
  EXPECT_EQ(rig.Count(4), 2);
  FillerRig other;
  other.Add(Rec());
  other.Descending = true;
  // Descent ends curve 26 alone, while Events789 above ends both 25 and 26.
  other.Add(Rec());
  EXPECT_EQ(other.Count(25), 2);
  EXPECT_EQ(other.Count(26), 1);
}

TEST(SmoothingFactors, FilterOffMeansNoSmoothing) {
  TSmoothingFactors f;
  f.fill(7);
  ComputeSmoothingFactors(false, 3, "4", {{4, "8"}}, f);
  for (int32_t k : f) EXPECT_EQ(k, 0);
  ComputeSmoothingFactors(true, 3, "4", {{4, "8"}}, f);
  for (int32_t k : f) EXPECT_EQ(k, 4);
  // Now the listed factors count. The 4s left by the call above are what shows that an unlisted
  // factor is not reset.
  ComputeSmoothingFactors(true, 0, "-", {{4, "8"}, {6, "-"}}, f);
  EXPECT_EQ(f[4], 8);
  EXPECT_EQ(f[6], 0);
  EXPECT_EQ(f[5], 4);  // not listed: keeps its factor
}

}  // namespace

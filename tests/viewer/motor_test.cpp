#include <gtest/gtest.h>

#include "tests/viewer/log_fixture.h"
#include "viewer/motor_calc.h"

namespace {

// A log whose Z acceleration is given sample by sample.
void FillZ(TFlightLog& log, const std::vector<int32_t>& z, bool compensated = false) {
  log.TakeStoredRecords(int32_t(z.size()));
  log.DisplaySettings.Compensate1g = compensated;
  for (size_t k = 0; k < z.size(); ++k) log.Store[int32_t(k) + 1][sfAccZ] = z[k] - (compensated ? 1000 : 0);
}

std::vector<int32_t> Burn(int start, int length, int total) {
  std::vector<int32_t> z(size_t(total), 1000);
  for (int k = start; k < start + length; ++k) z[size_t(k)] = 5000;
  z[size_t(start + length)] = -200;
  return z;
}

TEST(MotorCalculation, BurnStartAndEnd) {
  const struct { int exceed; int start; } cases[] = {{250, 245}, {3, 3}, {6, 1}, {5, 5}, {0, 0}};
  for (const auto& c : cases) {
    TLoadedLog l;
    FillZ(l.Log, Burn(c.exceed, 100, 600));
    const TMotorResult r = ComputeMotorParameters(l.Log, 1.0, 0.1);
    ASSERT_TRUE(r.Ok) << c.exceed;
    EXPECT_EQ(r.BurnStart, c.start) << c.exceed;
    EXPECT_EQ(r.BurnEnd, c.exceed + 100) << c.exceed;
  }
}

TEST(MotorCalculation, FiguresOfAConstantBurn) {
  // 5 g for 100 samples, then -200 mg: s = 5, e = 110.
  TLoadedLog l;
  FillZ(l.Log, Burn(10, 100, 300));
  const TMotorResult r = ComputeMotorParameters(l.Log, 2.0, 0.5);
  ASSERT_TRUE(r.Ok);
  // Samples 5..110 with the mass falling by 0.5/105 per sample from 2: mean accelerations
  // 1000 (5 samples), 3000, 5000 (99 samples), 2400. Summed in closed form the thrust is
  // 1,009,600 - 27,250,000/210 = 18,476,600/21 mg*kg; the peak is the first 5000 at a mass
  // of 2 - 6/210.
  EXPECT_FLOAT_EQ(r.BurnTime, 105);
  EXPECT_FLOAT_EQ(r.TotalImpulse, 18476600.0f / 21 / 100000);              // 8.7984
  EXPECT_FLOAT_EQ(r.SpecificImpulse, 18476600.0f / 21 / 100000 / 0.5f);    // 17.5968
  EXPECT_FLOAT_EQ(r.PeakThrust, 5000.0f * (2 - 6.0f / 210) / 1000);        // 9.8571
  EXPECT_FLOAT_EQ(r.MeanThrust, 8.3819104f);  // (0.2625 + 18476.6/21) / 105
  // The compensated store gives the same figures.
  TLoadedLog c;
  FillZ(c.Log, Burn(10, 100, 300), true);
  const TMotorResult rc = ComputeMotorParameters(c.Log, 2.0, 0.5);
  EXPECT_EQ(rc.BurnStart, r.BurnStart);
  EXPECT_EQ(rc.BurnEnd, r.BurnEnd);
  EXPECT_FLOAT_EQ(rc.TotalImpulse, r.TotalImpulse);
}

TEST(MotorCalculation, RefusalsAndMissingBurnEnd) {
  TLoadedLog none;
  EXPECT_EQ(ComputeMotorParameters(none.Log, 1, 1).Message, "Внимание. График не загружен!");
  TLoadedLog l;
  FillZ(l.Log, Burn(10, 50, 100));
  TMotorResult r = ComputeMotorParameters(l.Log, 0.00001, 1);
  EXPECT_EQ(r.Message, "     Введите вес ракеты!     ");
  EXPECT_EQ(r.FocusControl, "edt1");
  r = ComputeMotorParameters(l.Log, 1, 0);
  EXPECT_EQ(r.Message, "     Введите вес топлива!     ");
  EXPECT_EQ(r.FocusControl, "kEdit1");
  // Zero is not below zero: no end inside the log, and the record after it is not read.
  std::vector<int32_t> z(100, 1000);
  for (int k = 10; k < 100; ++k) z[size_t(k)] = k < 60 ? 5000 : 0;
  FillZ(l.Log, z);
  l.Log.Store[101][sfAccZ] = -5000;
  r = ComputeMotorParameters(l.Log, 1, 1);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Message, BurnEndNotFoundText);
  // An end at the start itself would divide by a zero burn time.
  FillZ(l.Log, {-100, 2000, 2000});
  r = ComputeMotorParameters(l.Log, 1, 1);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Message, BurnEndNotFoundText);
}

TEST(MotorCalculation, UnitChoiceChangesOnlyThrusts) {
  TMotorResult r;
  r.Ok = true;
  r.BurnTime = 150;
  r.SpecificImpulse = 100.5f;
  r.TotalImpulse = 2;
  r.MeanThrust = 1.25f;
  r.PeakThrust = 3;
  const TMotorTexts kg = ShowMotorResults(r, true);
  const TMotorTexts n = ShowMotorResults(r, false);
  EXPECT_EQ(kg.BurnTime, "1,50");
  EXPECT_EQ(kg.SpecificImpulse, "100,50");
  EXPECT_EQ(kg.TotalImpulse, "19,63");
  EXPECT_EQ(kg.TotalImpulseUnit, "H*sec");
  EXPECT_EQ(kg.MeanThrust, "1,250");
  EXPECT_EQ(kg.PeakThrust, "3,000");
  EXPECT_EQ(kg.ThrustUnit, "кг");
  EXPECT_EQ(n.TotalImpulse, kg.TotalImpulse);
  EXPECT_EQ(n.MeanThrust, "12,263");
  EXPECT_EQ(n.PeakThrust, "29,430");
  EXPECT_EQ(n.ThrustUnit, "Н");
}

}  // namespace

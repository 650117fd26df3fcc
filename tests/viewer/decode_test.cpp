/*
 * Checks how raw log records turn into channel values and how vertical acceleration is integrated
 * into speed and altitude. The decoding tests build records byte by byte, high byte first, and
 * pass them to DecodeLogRecord together with settings, an integrator and an output record. The
 * integrator and the output outlive a call, so what a record yields can depend on the ones before
 * it. The integrator tests leave the decoder out and feed readings in mg directly, one call
 * standing for a hundredth of a second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/accel_integrator.h"
#include "viewer/display_settings.h"
#include "viewer/flight_log.h"

namespace {

struct FieldCase {
  int offset;
  uint8_t hi, lo;
  int32_t TDecodedRecord::*channel;
  int32_t expected;
};

TEST(RecordDecoding, FullRecordChannels) {
  // On the high-g channel raw 8 reads as zero and one count is 1e6 / 9766 = 102.4 mg, so raw 7
  // gives -102. Roll and pitch differ at the sign bit: roll 0x8000 is expected as +32768, pitch
  // 0x8001 as -32767.
  const FieldCase cases[] = {
      {6, 0x00, 0x07, &TDecodedRecord::AccX, 2},       // 7 div 4 = 1 -> 1.953125 -> 2 mg
      {6, 0xFF, 0xF9, &TDecodedRecord::AccX, -2},      // -7 div 4 = -1 toward zero
      {8, 0x08, 0x00, &TDecodedRecord::AccY, 1000},    // 512 * 1.953125
      {12, 0x03, 0x33, &TDecodedRecord::RateX, 50},    // 819 / 16.38
      {16, 0xFC, 0xCD, &TDecodedRecord::RateZ, -50},
      {18, 0x00, 0x08, &TDecodedRecord::AccHighG, 0},
      {18, 0x00, 0x07, &TDecodedRecord::AccHighG, -102},
      {0, 0x80, 0x00, &TDecodedRecord::Roll, 32768},
      {2, 0x80, 0x01, &TDecodedRecord::Pitch, -32767},
      {4, 0xFF, 0xFF, &TDecodedRecord::Yaw, -1},
      {20, 0x01, 0x02, &TDecodedRecord::AltBaro, 258},
      {22, 0x1C, 0xE8, &TDecodedRecord::Voltage, 7400},
  };
  for (const FieldCase& c : cases) {
    uint8_t rec[50] = {};
    rec[c.offset] = c.hi;
    rec[c.offset + 1] = c.lo;
    TDisplaySettings ds;
    TAccelIntegrator integ;
    TDecodedRecord out;
    // Index 1 rather than 0, because the altitude of record 0 is forced to zero and the AltBaro
    // row would fail.
    DecodeLogRecord(rkFull, rec, 1, ds, integ, out);
    EXPECT_EQ(out.*c.channel, c.expected) << "offset " << c.offset;
  }
}

TEST(RecordDecoding, AltitudeOfTheFirstPointIsZeroAndBytesCarryFlags) {
  uint8_t rec[50] = {};
  // High byte of the altitude: at any later index this would read as 256.
  rec[20] = 0x01;
  rec[24] = 3;
  rec[25] = 51;
  TDisplaySettings ds;
  TAccelIntegrator integ;
  TDecodedRecord out;
  DecodeLogRecord(rkFull, rec, 0, ds, integ, out);
  EXPECT_EQ(out.AltBaro, 0);
  EXPECT_EQ(out.GpsFlag, 3);
  EXPECT_EQ(out.EventCode, 51);
  EXPECT_EQ(out.Kind, rkFull);
}

TEST(RecordDecoding, CompensationStoresZeroWhileIntegratorGetsTheReading) {
  // Resting at 1000 mg on both sensors; the integrator sees 1000 (no launch), the store 0.
  uint8_t rec[50] = {};
  rec[10] = 0x08;  // Z 1000 mg
  rec[18] = 0x00;
  rec[19] = 18;    // high-g raw 18 -> 10 * 1e6 / 9766 = 1024 mg
  for (int sensor : {0, 1}) {
    TDisplaySettings ds;
    ds.Compensate1g = true;
    ds.AccelSensor = sensor;
    TAccelIntegrator integ;
    TDecodedRecord out;
    for (int i = 0; i < 5; ++i) DecodeLogRecord(rkFull, rec, i, ds, integ, out);
    EXPECT_EQ(out.AccZ, 0);
    EXPECT_EQ(out.AccZUncompensated, 1000);
    EXPECT_EQ(out.AccHighG, 24);
    EXPECT_FALSE(integ.Started());
  }
  // With the high-g sensor chosen, a launch on the +-16 g sensor alone is not integrated.
  rec[10] = 0x18;  // 3000 mg
  // Compensation plays no part here: the high-g bytes still say 1024 mg, and that is the reading
  // the integrator must get instead of the 3000 mg.
  TDisplaySettings ds;
  ds.AccelSensor = 1;
  TAccelIntegrator integ;
  TDecodedRecord out;
  for (int i = 0; i < 5; ++i) DecodeLogRecord(rkFull, rec, i, ds, integ, out);
  EXPECT_FALSE(integ.Started());
}

TEST(RecordDecoding, ShortRecordKeepsDerivedValuesOfTheLastFullRecord) {
  TDisplaySettings ds;
  TAccelIntegrator integ;
  TDecodedRecord out;
  uint8_t full[50] = {};
  full[10] = 0x18;  // 3000 mg
  // Makes AccX 125 mg, so the zero expected after the short record shows that the channel was
  // cleared and not merely never set.
  full[6] = 0x01;
  for (int i = 0; i < 10; ++i) DecodeLogRecord(rkFull, full, i, ds, integ, out);
  const int32_t speed = out.DerivedSpeed, altitude = out.DerivedAltitude;
  // Without a speed above zero the equality at the end would also hold for values that had been
  // reset.
  ASSERT_GT(speed, 0);
  const uint8_t shortRec[10] = {0x00, 0x64, 0x1C, 0x20, 1, 9, 0, 0, 0, 0};
  DecodeLogRecord(rkShort, shortRec, 10, ds, integ, out);
  EXPECT_EQ(out.AltBaro, 100);
  EXPECT_EQ(out.Voltage, 7200);
  EXPECT_EQ(out.GpsFlag, 1);
  EXPECT_EQ(out.EventCode, 9);
  EXPECT_EQ(out.AccX, 0);
  EXPECT_EQ(out.AccZ, 0);
  EXPECT_EQ(out.Kind, rkShort);
  EXPECT_EQ(out.DerivedSpeed, speed);
  EXPECT_EQ(out.DerivedAltitude, altitude);
}

TEST(AccelIntegrator, RestingNeverStarts) {
  TAccelIntegrator integ;
  for (int i = 0; i < 500; ++i) integ.IntegrateAcceleration(1000);
  EXPECT_FALSE(integ.Started());
  EXPECT_EQ(integ.DerivedSpeed, 0);
  EXPECT_EQ(integ.DerivedAltitude, 0);
}

TEST(AccelIntegrator, LaunchBoostAndBurnOut) {
  TAccelIntegrator integ;
  // The means quoted below fit weights 1, 2, 2, 1 over the last four readings: (1000 + 2000 + 2000
  // + 3000) / 6 = 1333.3. A step in the input therefore takes four calls to come through fully.
  integ.IntegrateAcceleration(1000);
  integ.IntegrateAcceleration(1000);
  integ.IntegrateAcceleration(1000);
  // Means 1333.3, 2000, 2666.7: the first 3000 mg call starts and already integrates.
  integ.IntegrateAcceleration(3000);
  EXPECT_TRUE(integ.Started());
  // Gravity is taken off before integrating: 333.3 mg over 0.01 s is 0.0327 m/s, which
  // DerivedSpeed holds in mm/s as 33.
  const long double v1 = (4000.0L / 3 - 1000) / 1000 * 9.80665L / 100;
  EXPECT_EQ(integ.DerivedSpeed, int32_t(::nearbyintl(v1 * 1000)));
  integ.IntegrateAcceleration(3000);  // mean 2000
  integ.IntegrateAcceleration(3000);  // mean 2666.7
  const int32_t before = integ.DerivedSpeed;
  integ.IntegrateAcceleration(3000);  // mean 3000: +0.196133 m/s per call from here on
  EXPECT_NEAR(integ.DerivedSpeed - before, 196, 1);
  for (int i = 0; i < 100; ++i) integ.IntegrateAcceleration(3000);
  // Burn-out: means 2500, 1500, 500, 0; stops on the fourth call (500 is not below 500).
  integ.IntegrateAcceleration(0);
  integ.IntegrateAcceleration(0);
  integ.IntegrateAcceleration(0);
  EXPECT_FALSE(integ.Stopped());
  const int32_t speedAtBurnOut = integ.DerivedSpeed;
  integ.IntegrateAcceleration(0);
  EXPECT_TRUE(integ.Stopped());
  EXPECT_NEAR(integ.DerivedSpeed, speedAtBurnOut - 98, 1);  // -0.0980665 m/s in the same call
  // Coasting down: clamped at 0, descending below -2 m/s.
  int calls = 0;
  // The cap turns a descent that is never detected into a failed expectation instead of an endless
  // loop.
  while (!integ.Descending && calls < 10000) {
    integ.IntegrateAcceleration(0);
    ++calls;
    EXPECT_GE(integ.DerivedSpeed, 0);
  }
  EXPECT_TRUE(integ.Descending);
  EXPECT_EQ(integ.DerivedSpeed, 0);
  integ.ResetIntegrator();
  EXPECT_EQ(integ.DerivedSpeed, 0);
  EXPECT_EQ(integ.DerivedAltitude, 0);
  EXPECT_FALSE(integ.Descending);
}

}  // namespace

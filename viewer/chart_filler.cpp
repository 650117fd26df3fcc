/*
 * Feeds one decoded record at a time into a store record and into the smoothed curves. The fields
 * are copied first, then jump limits may replace some of them in the store record, and the
 * smoothing reads the result, so store and curves agree on limited values. FilterState carries
 * each curve's last value from record to record, which makes the call order matter: records must
 * come in sequence, starting with SampleIndex 1. The states advance even when no curves are passed
 * in.
 */
#include "viewer/chart_filler.h"

#include <cmath>
#if defined(__SSE2__)
#endif

namespace {

struct TCurveDef {
  int32_t Series;
  int32_t Field;
  double StateDivisor;  // field -> state unit
  double ChartDivisor;  // state unit -> chart unit
};

// Every curve a record feeds except the altitude (10) and the two integrated curves (25, 26).
constexpr TCurveDef PlainCurves[] = {
    {4, sfAccX, 1, 1000},     {5, sfAccY, 1, 1000},     {6, sfAccZ, 1, 1000},
    {7, sfRateX, 1, 1},       {8, sfRateY, 1, 1},       {9, sfRateZ, 1, 1},
    {11, sfBaroTemperature, 10, 1}, {12, sfGyroTemperature, 10, 1},
    {15, sfRoll, 10, 1},      {16, sfPitch, 10, 1},     {17, sfYaw, 10, 1},
    {18, sfVoltage, 1, 1000}, {19, sfPowerVoltage, 1, 1000},
    {20, sfServo1, 10, 1},    {21, sfServo2, 10, 1},    {22, sfServo3, 10, 1}, {23, sfServo4, 10, 1},
    {24, sfAccHighG, 1000, 1},
};
// These three stay out of PlainCurves because they have rules of their own: the altitude has a
// toggle and a limit in metres, and the integrated curves can stop during the log.
constexpr TCurveDef AltCurve = {10, sfAltBaro, 10, 1};
constexpr TCurveDef AccAltCurve = {25, sfDerivedAltitude, 1000, 1};
constexpr TCurveDef AccSpeedCurve = {26, sfDerivedSpeed, 1000, 1};

// Field in the state unit; most divisors are 1.
inline double Scale(double v, double divisor) { return divisor == 1 ? v : v / divisor; }

// Limits a Z acceleration (mg) to a jump of L from the state; the limited value replaces the field.
inline void LimitAccel(float s, int32_t L, int32_t& Field) {
  // With a state of 1000 mg and a limit of 5000, a field of 9000 becomes 6000 and one of -9000
  // becomes -4000; a jump of exactly the limit passes unchanged.
  const double x = Field;
  if (x - s > L)
    Field = RoundEven(double(s) + L);
  else if (double(s) - x > L)
    Field = RoundEven(double(s) - L);
}

// Limits the altitude in metres; the stored replacement is in decimetres.
inline void LimitAltitude(float s, int32_t L, int32_t& Field) {
  // The field is in decimetres, the state and the limit in metres. From a state of 100 with limit
  // 20, a field of 1500 (150 m) is stored as 1200.
  const double x = Field / 10.0;
  if (x - s > L)
    Field = RoundEven((double(s) + L) * 10);
  else if (double(s) - x > L)
    Field = RoundEven((double(s) - L) * 10);
}

}  // namespace

void TChartFiller::MakeCurves(TLogCurveSet& Curves, const TSmoothingFactors& Factors) const {
  // Clearing every slot first leaves null for series that no definition here covers; Values then
  // returns null and no points are added for them.
  for (auto& values : Curves) values.reset();
  auto make = [&](const TCurveDef& c) {
    auto values = std::make_unique<TLogCurveValues>(c.ChartDivisor, Factors[size_t(c.Series)]);
    values->Reserve(FReserve);
    Curves[size_t(c.Series)] = std::move(values);
  };
  for (const TCurveDef& c : PlainCurves) make(c);
  for (const TCurveDef* c : {&AltCurve, &AccAltCurve, &AccSpeedCurve}) make(*c);
}

void WriteSampleRecord(const TDecodedRecord& Rec, int32_t Mode, TSampleRecord& St) {
  St[sfRoll] = Rec.Roll;
  St[sfPitch] = Rec.Pitch;
  St[sfYaw] = Rec.Yaw;
  St[sfAccX] = Rec.AccX;
  St[sfAccY] = Rec.AccY;
  St[sfAccZ] = Rec.AccZ;
  St[sfRateX] = Rec.RateX;
  St[sfRateY] = Rec.RateY;
  St[sfRateZ] = Rec.RateZ;
  // The gyro and barometer temperatures and the four servo fields get zero here, so their curves
  // stay at zero, and both voltage curves are fed from the one decoded voltage.
  St[sfGyroTemperature] = 0;
  St[sfAltBaro] = Rec.AltBaro;
  St[sfBaroTemperature] = 0;
  St[sfVoltage] = Rec.Voltage;
  St[sfPowerVoltage] = Rec.Voltage;
  St[sfServo1] = St[sfServo2] = St[sfServo3] = St[sfServo4] = 0;
  St[sfDerivedAltitude] = Rec.DerivedAltitude;
  St[sfDerivedSpeed] = Rec.DerivedSpeed;
  St[sfAccHighG] = Rec.AccHighG;
  St[sfEventCode] = Rec.EventCode;
  St[sfGpsFlag] = Rec.GpsFlag;
  St[sfMode] = Mode;
}

void TChartFiller::AppendSampleToSeries(bool TenPoint, int32_t Mode, int32_t SampleIndex, const TDecodedRecord& Rec,
                                        TSampleRecord& St, const TInput& In, TLogCurveSet* Curves) {
  const TDisplaySettings& ds = *In.Settings;
  const TSmoothingFactors& k = *In.Factors;
  // Seeding the states with the first record keeps the smoothed curves from creeping up from zero.
  // Temperatures and servos keep the zero start, which matches the zeros WriteSampleRecord stores.
  // The limit sizes are also taken over only here, from g to mg (5 g gives 5000), while the
  // switches and smoothing factors are read again at every record.
  if (SampleIndex == 1) {
    AltMidpointMemory = 0;
    AltitudeToggle = false;
    AltLimit = ds.AltLimit;
    Acc100Limit = RoundEven(double(ds.Acc100HzLimit) * 1000);
    Acc10Limit = RoundEven(double(ds.Acc10HzLimit) * 1000);
    FilterState.fill(0);
    FilterState[4] = float(Rec.AccX);
    FilterState[5] = float(Rec.AccY);
    FilterState[6] = float(Rec.AccZ);
    FilterState[7] = float(Rec.RateX);
    FilterState[8] = float(Rec.RateY);
    FilterState[9] = float(Rec.RateZ);
    FilterState[10] = float(Rec.AltBaro / 10.0);
    FilterState[15] = float(Rec.Roll / 10.0);
    FilterState[16] = float(Rec.Pitch / 10.0);
    FilterState[17] = float(Rec.Yaw / 10.0);
    FilterState[18] = float(Rec.Voltage);
    FilterState[19] = float(Rec.Voltage);
    FilterState[24] = float(Rec.AccHighG / 1000.0);
    FilterState[25] = float(Rec.DerivedAltitude / 1000.0);
    FilterState[26] = float(Rec.DerivedSpeed / 1000.0);
  }
  WriteSampleRecord(Rec, Mode, St);
  if (SampleIndex == 1 && Curves) MakeCurves(*Curves, k);

  // After an event 7, 8 or 9 both integrated curves stop; a reported descent stops only the speed.
  // A stopped curve gets no more points and its state stays where it was.
  const bool accAltOn = !In.Events789Seen;
  const bool accSpeedOn = !In.Events789Seen && !In.Descending;
  // The curves' own points come from the states each record leaves (TLogCurveValues).
  if (!TenPoint) {
    for (const TCurveDef& c : PlainCurves) {
      float& s = FilterState[size_t(c.Series)];
      // The limit has to come before the smoothing: it compares the raw field with the previous
      // state and rewrites the field that the next line reads.
      if (c.Series == lsAccZ && ds.Acc100HzLimitOn) LimitAccel(s, Acc100Limit, St[sfAccZ]);
      s = SmoothStep(s, Scale(St[size_t(c.Field)], c.StateDivisor), k[size_t(c.Series)]);
      if (TLogCurveValues* v = Values(Curves, c.Series)) v->AddSingle(s);
    }
    // The altitude is taken only at every second single-point record. The toggle is false at
    // record 1, so record 2 is the first one used, and each use adds a pair of points from the
    // previous value to the new one.
    if (AltitudeToggle) {
      float& s = FilterState[lsAltBaro];
      if (ds.AltLimitOn) LimitAltitude(s, AltLimit, St[sfAltBaro]);
      s = SmoothStep(s, St[sfAltBaro] / 10.0, k[lsAltBaro]);
      if (TLogCurveValues* v = Values(Curves, lsAltBaro)) v->AddPair(AltMidpointMemory, s);
      AltMidpointMemory = s;
    }
    AltitudeToggle = !AltitudeToggle;
    for (const TCurveDef* c : {&AccAltCurve, &AccSpeedCurve}) {
      if (c == &AccAltCurve ? !accAltOn : !accSpeedOn) continue;
      float& s = FilterState[size_t(c->Series)];
      s = SmoothStep(s, St[size_t(c->Field)] / c->StateDivisor, k[size_t(c->Series)]);
      if (TLogCurveValues* v = Values(Curves, c->Series)) v->AddSingle(s);
    }
  } else {
    // A slow record is smoothed once and then drawn as ten points between the state before it and
    // the state after it, so prev must be read before s is overwritten.
    const auto line = [&](const TCurveDef& c, float prev, float next) {
      if (TLogCurveValues* v = Values(Curves, c.Series)) v->AddLine10(prev, next);
    };
    for (const TCurveDef& c : PlainCurves) {
      float& s = FilterState[size_t(c.Series)];
      const float prev = s;
      if (c.Series == lsAccZ && ds.Acc10HzLimitOn) LimitAccel(s, Acc10Limit, St[sfAccZ]);
      s = SmoothStep(s, Scale(St[size_t(c.Field)], c.StateDivisor), k[size_t(c.Series)]);
      line(c, prev, s);
    }
    {
      float& s = FilterState[lsAltBaro];
      const float prev = s;
      s = SmoothStep(s, St[sfAltBaro] / 10.0, k[lsAltBaro]);
      line(AltCurve, prev, s);
    }
    // The integrated curves take a whole smoothing step at each of the ten points.
    for (const TCurveDef* c : {&AccAltCurve, &AccSpeedCurve}) {
      if (c == &AccAltCurve ? !accAltOn : !accSpeedOn) continue;
      float& s = FilterState[size_t(c->Series)];
      const double x = St[size_t(c->Field)] / c->StateDivisor;
      // With a curve present, it makes the ten steps and returns the last state; without one, the
      // loop takes the steps so that the state still moves on. With factor 1, a state of 0 and an
      // input of 8, the first steps give 4, 6 and 7.
      if (TLogCurveValues* v = Values(Curves, c->Series))
        s = v->AddSmooth10(s, x);
      else
        for (int32_t i = 0; i < 10; ++i) s = SmoothStep(s, x, k[size_t(c->Series)]);
    }
  }
}

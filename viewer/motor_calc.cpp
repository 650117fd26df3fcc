/*
 * Estimates motor performance from a log's Z acceleration by finding the burn interval and
 * integrating thrust over it while the rocket loses its fuel evenly. Missing data or input ends
 * the calculation early with a message and, for a mass, the field to focus. ShowMotorResults then
 * turns the figures into display texts and units.
 */
#include "viewer/motor_calc.h"

#include "common/text_helpers.h"
#include "viewer/flight_log.h"
#include "viewer/log_exports.h"

TMotorResult ComputeMotorParameters(const TFlightLog& Log, double RocketMass, double FuelMass) {
  TMotorResult r;
  if (Log.SampleIndex() == 0) {
    r.Message = GraphNotLoadedText;
    return r;
  }
  if (RocketMass < 0.0001) {
    r.Message = EnterRocketMassText;
    r.FocusControl = "edt1";
    return r;
  }
  if (FuelMass < 0.0001) {
    r.Message = EnterFuelMassText;
    r.FocusControl = "kEdit1";
    return r;
  }
  // Samples k = 0 .. n - 1 are store records 1 .. n: the search stays inside the log.
  const int32_t n = Log.RecordCount();
  const int32_t offset = Log.DisplaySettings.Compensate1g ? 1000 : 0;
  auto a = [&](int32_t k) { return Log.Store[k + 1][sfAccZ] + offset; };
  int32_t s = 0;
  for (int32_t k = 0; k < n; ++k)
    if (a(k) > 1100) {
      // Starts five samples before the first reading above 1100, to take in the rise: a hit at 40
      // gives 35, but a hit at 3 stays 3. With no hit the start stays 0.
      s = k > 5 ? k - 5 : k;
      break;
    }
  int32_t e = 0;
  bool found = false;
  for (int32_t k = s; k < n; ++k)
    if (a(k) < 0) {
      e = k;
      found = true;
      break;
    }
  r.BurnStart = s;
  r.BurnEnd = e;
  if (!found || e <= s) {
    r.Message = BurnEndNotFoundText;
    return r;
  }
  const long double F = FuelMass;
  long double m = RocketMass;
  // The check above ensures e > s, so this cannot divide by zero. Fuel 0.5 over 100 samples takes
  // 0.005 off the mass per sample.
  const long double dm = F / (e - s);
  long double previous = a(s), total = 0, peak = 0;
  for (int32_t k = s; k <= e; ++k) {
    // Averages neighbouring readings, as in the trapezoid rule; the first sample is paired with
    // itself.
    const long double thrust = (a(k) + previous) / 2 * m;
    total += thrust;
    if (thrust > peak) peak = thrust;
    m -= dm;
    previous = a(k);
  }
  const long double delta = e - s;
  const long double impulse = total / 1000 / 100;
  r.BurnTime = float(delta);
  r.TotalImpulse = float(impulse);
  r.SpecificImpulse = float(impulse / F);
  r.MeanThrust = float((delta / 2 * F / 100 + total / 1000) / (delta / 100) / 100);
  r.PeakThrust = float(peak / 1000);
  r.Ok = true;
  return r;
}

TMotorTexts ShowMotorResults(const TMotorResult& R, bool Kilograms) {
  TMotorTexts t;
  t.BurnTime = FormatFixedComma(2, double(R.BurnTime) / 100);
  t.SpecificImpulse = FormatFixedComma(2, R.SpecificImpulse);
  t.SpecificImpulseUnit = "sec";
  t.TotalImpulse = FormatFixedComma(2, double(R.TotalImpulse) * 9.8135);
  t.TotalImpulseUnit = "H*sec";
  const double factor = Kilograms ? 1.0 : 9.81;
  t.MeanThrust = FormatFixedComma(3, double(R.MeanThrust) * factor);
  t.PeakThrust = FormatFixedComma(3, double(R.PeakThrust) * factor);
  t.ThrustUnit = Kilograms ? "кг" : "Н";
  return t;
}

#include "viewer/accel_integrator.h"

#include <cmath>

namespace {
constexpr long double G = 9.80665L;
// One 0.01 s step of (a - 1 g) in m/s per mg, and the 0.01 s step itself, as factors: the
// extended-precision result differs from dividing step by step only in the last bits, far
// below the millimetre the outputs are rounded to.
constexpr long double SpeedStepPerMg = G / 1000 / 100;
constexpr long double TimeStep = 1.0L / 100;
// Rounds to the nearest integer, halves to even, in extended precision.
inline int32_t RoundExtended(long double v) {
#if defined(__x86_64__) || defined(__i386__)
  long long r;
  asm("fistpll %0" : "=m"(r) : "t"(v) : "st");  // the FPU's default mode rounds halves to even
  return int32_t(r);
#else
  return int32_t(::nearbyintl(v));
#endif
}
}  // namespace

void TAccelIntegrator::ResetIntegrator() { *this = TAccelIntegrator(); }

void TAccelIntegrator::IntegrateAcceleration(int32_t A) {
  if (!FHasPrev) {
    FPrev = A;
    FHasPrev = true;
  }
  FQ2 = FQ1;
  FQ1 = FQ0;
  FQ0 = (FPrev + A) / 2;
  const long double mean = (long double)(FQ0 + FQ1 + FQ2) / 3;
  if (mean > StartThreshold && !FStarted) FStarted = true;
  if (FStarted && !FStopped) {
    if (mean < StopThreshold) {
      FStopped = true;
    } else {
      FVb = FVb + (mean - 1000) * SpeedStepPerMg;
      FVf = FVb;
      FHb = FHb + FVb * TimeStep;
      FHf = FHb;
      DerivedSpeed = RoundExtended(FVb * 1000);
      DerivedAltitude = RoundExtended(FHb * 1000);
    }
  }
  if (FStopped) {
    FVf = FVf + (mean - 1000) * SpeedStepPerMg;
    FHf = FHf + FVf * TimeStep;
    DerivedSpeed = FVf < 0 ? 0 : RoundExtended(FVf * 1000);
    DerivedAltitude = FHf < 0 ? 0 : RoundExtended(FHf * 1000);
  }
  if (FVf < -2) Descending = true;
  FPrev = A;
}

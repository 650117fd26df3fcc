#include "viewer/accel_integrator.h"

#include <cmath>

namespace {
constexpr long double G = 9.80665L;
// Rounds to the nearest integer, halves to even, in extended precision.
inline int32_t RoundEven(long double v) {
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
      FVb = FVb + (mean - 1000) / 1000 * G / 100;
      FVf = FVb;
      FHb = FHb + FVb / 100;
      FHf = FHb;
      DerivedSpeed = RoundEven(FVb * 1000);
      DerivedAltitude = RoundEven(FHb * 1000);
    }
  }
  if (FStopped) {
    FVf = FVf + (mean - 1000) / 1000 * G / 100;
    FHf = FHf + FVf / 100;
    DerivedSpeed = FVf < 0 ? 0 : RoundEven(FVf * 1000);
    DerivedAltitude = FHf < 0 ? 0 : RoundEven(FHf * 1000);
  }
  if (FVf < -2) Descending = true;
  FPrev = A;
}

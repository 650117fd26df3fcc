#pragma once
// Speed and altitude of the rocket integrated from its axial acceleration: waiting for
// the launch, the boost phase that freezes at burn-out, then the coasting flight.
#include <cstdint>

class TAccelIntegrator {
public:
  static constexpr int32_t StartThreshold = 1200;  // mg, three-sample mean
  static constexpr int32_t StopThreshold = 500;    // mg

  void ResetIntegrator();
  // One full record's Z acceleration in mg (before the 1 g rule), 0.01 s after the last.
  void IntegrateAcceleration(int32_t A);

  int32_t DerivedSpeed = 0;     // mm/s
  int32_t DerivedAltitude = 0;  // mm
  bool Descending = false;      // the flight speed went below -2 m/s in this load
  bool Started() const { return FStarted; }
  bool Stopped() const { return FStopped; }

private:
  bool FHasPrev = false;
  int32_t FPrev = 0;
  int32_t FQ0 = 0, FQ1 = 0, FQ2 = 0;
  bool FStarted = false, FStopped = false;
  long double FVb = 0, FHb = 0, FVf = 0, FHf = 0;
};

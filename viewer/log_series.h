#pragma once
// The main chart's 39 series in their fixed order, as data: what each holds and which
// sample field fills it.
#include <array>
#include <cstdint>
#include <memory>

#include "viewer/log_curve_values.h"

class TChartSeries;

inline constexpr int32_t LogSeriesCount = 39;

enum TLogSeriesIndex : int32_t {
  lsStartMarker = 0, lsEndMarker = 1, lsLevelMarker1 = 2, lsLevelMarker2 = 3,
  lsAccX = 4, lsAccY = 5, lsAccZ = 6, lsRateX = 7, lsRateY = 8, lsRateZ = 9,
  lsAltBaro = 10, lsBaroTemperature = 11, lsGyroTemperature = 12, lsAltGps = 13, lsSpeedGps = 14,
  lsRoll = 15, lsPitch = 16, lsYaw = 17, lsVoltage = 18, lsPowerVoltage = 19,
  lsServo1 = 20, lsServo2 = 21, lsServo3 = 22, lsServo4 = 23,
  lsAccHighG = 24, lsAccAltitude = 25, lsAccSpeed = 26,
  lsZeroLine = 31, lsUnused = 38
};

enum TLogSeriesRole { srTimeMarker, srLevelMarker, srCurve, srEventMarker, srZeroLine, srUnused };

struct TLogSeriesInfo {
  int32_t Index;
  TLogSeriesRole Role;
  const char* Title;
  // For curves: the sample field that fills it (-1 none) and the divisor from the field to
  // the chart's unit.
  int32_t SourceField;
  double ChartDivisor;
  // Event-marker series: the marker number 1..10, else 0.
  int32_t MarkerNumber;
};

const TLogSeriesInfo& LogSeriesInfo(int32_t Index);

// The chart's series by index; entries may be empty where a caller has no series.
using TLogCurves = std::array<TChartSeries*, LogSeriesCount>;

// 39 series owned together, titled as the chart names them, for use without a window.
class TLogSeriesSet {
public:
  TLogSeriesSet();
  ~TLogSeriesSet();
  TChartSeries& operator[](int32_t i);
  TLogCurves Curves();

private:
  std::array<std::unique_ptr<TChartSeries>, LogSeriesCount> FSeries;
};

// Hands the curves' values of a load over to the series that show them (Curves' entries may be
// empty): each takes its curve's points from then on; the values are Values' no longer.
void AttachCurveValues(TLogCurveSet& Values, const TLogCurves& Curves);

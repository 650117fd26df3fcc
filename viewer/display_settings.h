#pragma once
// The display settings in force for the loaded log and the smoothing factor of each series.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TDisplaySettings {
  bool FilterOn = true;
  int32_t FilterAllIndex = 0;
  int32_t AxisViewMode = 0;  // 0 common zero, 1 whole height
  bool Compensate1g = false;
  int32_t AccelSensor = 0;   // 0 the +-16 g sensor, 1 the high-g sensor
  bool AltLimitOn = true;
  int32_t AltLimit = 20;     // metres
  bool Acc100HzLimitOn = true;
  float Acc100HzLimit = 5;   // g
  bool Acc10HzLimitOn = true;
  float Acc10HzLimit = 5;    // g
  int32_t Acc100gLimit = 5;
};

// One factor per chart series; k smooths as s := (k * s + x) / (k + 1), 0 = none.
using TSmoothingFactors = std::array<int32_t, 30>;

// Factors from a display-settings window's choices. Filtering switched off means no
// smoothing at all (factor 0). With a for-all choice above index 0 every factor takes its
// text; otherwise each listed series takes its own choice's text and the others keep theirs.
struct TSeriesSmoothingChoice {
  int32_t Series;
  std::string Text;
};
void ComputeSmoothingFactors(bool FilterOn, int32_t AllIndex, const std::string& AllText,
                             const std::vector<TSeriesSmoothingChoice>& PerSeries, TSmoothingFactors& Factors);

#pragma once
// Turns each decoded record into the sample store's record and into points of the
// chart's curves: per-curve smoothing, jump limits on the Z acceleration and the
// barometric altitude, and ten interpolated points for records of the slow phase.
#include <array>
#include <cstdint>

#include "viewer/display_settings.h"
#include "viewer/log_curve_values.h"
#include "viewer/log_series.h"
#include "viewer/sample_store.h"

static_assert(LogCurveSlots == lsAccSpeed + 1);

class TChartFiller {
public:
  // What the filler reads besides the record.
  struct TInput {
    const TDisplaySettings* Settings;
    const TSmoothingFactors* Factors;
    bool Events789Seen;  // an event 7, 8 or 9 in a single-point full record of this log
    bool Descending;     // the integrator reported a descent
  };

  // Writes Stored from Rec (with the record mode), then appends the record's points to Curves
  // (none when null). The first record of a log (SampleIndex 1) resets every filter memory and
  // makes Curves' values afresh.
  void AppendSampleToSeries(bool TenPoint, int32_t Mode, int32_t SampleIndex, const TDecodedRecord& Rec,
                            TSampleRecord& Stored, const TInput& In, TLogCurveSet* Curves);

  // About how many records the log brings: the curves made at its first record make room for
  // them at once.
  void ReserveRecords(int32_t Records) { FReserve = Records; }

  // Last smoothed value of each curve (source unit for 4, 5, 6, 18, 19, chart unit otherwise).
  std::array<float, 27> FilterState{};
  float AltMidpointMemory = 0;
  bool AltitudeToggle = false;
  int32_t AltLimit = 0;    // metres
  int32_t Acc100Limit = 0; // mg
  int32_t Acc10Limit = 0;  // mg

private:
  static TLogCurveValues* Values(TLogCurveSet* Curves, int32_t Series) {
    return Curves ? (*Curves)[size_t(Series)].get() : nullptr;
  }
  void MakeCurves(TLogCurveSet& Curves, const TSmoothingFactors& Factors) const;

  int32_t FReserve = 0;
};

// The store record of a decoded record; fields never written by these formats are left as they are.
void WriteSampleRecord(const TDecodedRecord& Rec, int32_t Mode, TSampleRecord& Stored);

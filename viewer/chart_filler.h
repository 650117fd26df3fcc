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

class TChartFiller {
public:
  // What the filler reads besides the record.
  struct TInput {
    const TDisplaySettings* Settings;
    const TSmoothingFactors* Factors;
    bool Events789Seen;  // an event 7, 8 or 9 in a single-point full record of this log
    bool Descending;     // the integrator reported a descent
  };

  // Writes Stored from Rec (with the record mode), then appends the record's points.
  // The first record of a log (SampleIndex 1) resets every filter memory.
  void AppendSampleToSeries(bool TenPoint, int32_t Mode, int32_t SampleIndex, const TDecodedRecord& Rec,
                            TSampleRecord& Stored, const TInput& In, const TLogCurves& Curves);

  // While a batch is open the curves take in their new points at its end (the loader fills
  // its curves inside update blocks, where nothing watches single points); outside a batch
  // after every record.
  // Records: about how many records the batch brings (the curves make room for them at once).
  void BeginBatch(int32_t Records) {
    FBatching = true;
    FReserve = Records;
  }
  void EndBatch(const TLogCurves& Curves);

  // Last smoothed value of each curve (source unit for 4, 5, 6, 18, 19, chart unit otherwise).
  std::array<float, 27> FilterState{};
  float AltMidpointMemory = 0;
  bool AltitudeToggle = false;
  int32_t AltLimit = 0;    // metres
  int32_t Acc100Limit = 0; // mg
  int32_t Acc10Limit = 0;  // mg

private:
  // The points of curve Series, while the series is still bound to the values this log began.
  TLogCurveValues* Values(const TLogCurves& Curves, int32_t Series) const {
    TChartSeries* s = Curves[size_t(Series)];
    TLogCurveValues* v = FValues[size_t(Series)];
    return s && v && s->YValues()->Source() == v ? v : nullptr;
  }
  void BindCurves(const TLogCurves& Curves, const TSmoothingFactors& Factors);
  void TakeInPoints(const TLogCurves& Curves);

  bool FBatching = false;
  int32_t FReserve = 0;
  std::array<TLogCurveValues*, 27> FValues{};
};

// The store record of a decoded record; fields never written by these formats are left as they are.
void WriteSampleRecord(const TDecodedRecord& Rec, int32_t Mode, TSampleRecord& Stored);

// Fuzz target: a flight log (.log) read by the loader and decoded page by page into the sample
// store, the curves and the event list.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "viewer/flight_log.h"
#include "viewer/log_series.h"

FUZZ_FIELD_MUTATOR(FuzzMutateBinaryIntegers)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  static const std::string Path = FuzzInputFile(".log");
  FuzzWriteFile(Path, Data, Size);
  TFlightLog Log;
  TLogSeriesSet Series;
  const TLogLoadResult Result = Log.LoadFile(Path);
  if (Result.Loaded) AttachCurveValues(Log.CurveValues, Series.Curves());
  // Every record comes from a page of the file: a page holds at most 25 ten-byte records.
  if (Result.Loaded && size_t(Log.RecordCount()) > (Size / 256 + 1) * 25)
    FuzzFail("more records than the file holds: " + std::to_string(Log.RecordCount()));
  return 0;
}

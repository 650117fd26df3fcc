#pragma once
// The loaded flight log: reading a .log file page by page into the sample store, the
// chart's curves, the per-point event codes and the event list.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/large_block.h"
#include "viewer/accel_integrator.h"
#include "viewer/chart_filler.h"
#include "viewer/display_settings.h"
#include "viewer/event_list.h"
#include "viewer/log_series.h"
#include "viewer/sample_store.h"

// The event code of the record behind each chart point (0 for the nine added points of a
// ten-point record, and for most records): kept as the points whose code is not 0.
class TPointEventCodes {
public:
  struct TEntry {
    int32_t Point;
    int32_t Code;
  };
  // Number of points.
  size_t size() const { return FSize; }
  // The code of Point (0 <= Point < size()).
  int32_t operator[](size_t Point) const;
  void clear() {
    FSize = 0;
    FEntries.clear();
  }
  // The next point's code; Zeros further points of code 0.
  void push_back(int32_t Code) {
    if (Code != 0) FEntries.push_back(TEntry{int32_t(FSize), Code});
    ++FSize;
  }
  void AppendZeros(size_t Zeros) { FSize += Zeros; }
  // The points whose code is not 0, in point order.
  const std::vector<TEntry>& Entries() const { return FEntries; }

private:
  size_t FSize = 0;
  std::vector<TEntry> FEntries;
};

struct TLogLoadResult {
  // The file could be read (even when it held no data); false leaves everything as it was.
  bool Loaded = false;
  // Clear messages about anything the file got wrong; loading went on where it could.
  std::vector<std::string> Problems;
  // Those of them the user is told after a load: the log was cut short or not read to its end,
  // or its model is unknown (pages of other types are skipped as the format allows).
  std::vector<std::string> Warnings;
  void Warn(const std::string& Text) {
    Problems.push_back(Text);
    Warnings.push_back(Text);
  }
  // Set when the log holds more records than the store: the message saying that the ones
  // beyond it were not loaded (also among Problems).
  std::string Truncated;
};

class TFlightLog {
public:
  // Reads the file into the store, the curves (series 0..29 are cleared first; curves may
  // hold empty entries) and the event list.
  TLogLoadResult LoadFile(const std::string& Path, const TLogCurves& Curves);

  // Runs when the header names a known model, before the first data page: the window
  // applies that model's axis slots and chart settings here and sets DisplaySettings and
  // SmoothingFactors. HeaderPage() holds the header page at that moment.
  std::function<void(TLogModel Model)> OnModelIdentified;

  // Records of the loaded log: indexes 1 .. RecordCount().
  int32_t RecordCount() const { return SampleIndex > 0 ? SampleIndex - 1 : 0; }
  const std::array<uint8_t, LogPageSize>& HeaderPage() const { return FHeaderPage; }

  TSampleStore Store;
  // Store index of the next record; 0 until the first load.
  int32_t SampleIndex = 0;
  // Time of the next chart point in hundredths, the number of points per curve so far.
  int32_t LogPointCount = 0;
  TPointEventCodes PointEventCodes;
  int32_t ZeroAccelPoint = 0;   // first single-point time with Z <= 0 mg, 0 none
  int32_t FirstSlowPoint = -1;  // time of the first ten-point record, -1 none
  bool Events789Seen = false;
  bool LogLoaded = false;
  TLogModel LogModel = lmNone;
  uint32_t Identifier = 0;
  std::string FileNamePart;
  // Lines for the connection memo ("ID = ...", the closing line).
  std::vector<std::string> ConnectionLines;

  TDisplaySettings DisplaySettings;
  TSmoothingFactors SmoothingFactors{};
  TAccelIntegrator Integrator;
  TChartFiller Filler;
  TDecodedRecord DecodedRecord;
  TEventList Events;

private:
  void ResetForLoad();
  bool DecodePage(const uint8_t* Page, const TLogCurves& Curves, TLogLoadResult& Result);

  std::array<uint8_t, LogPageSize> FHeaderPage{};
  static constexpr size_t ReadBlockPages = 4096;  // 1 MB
  // A few huge pages rather than a fault for each 4 KB page on the first load.
  std::vector<uint8_t, TLargeBlockAllocator<uint8_t>> FReadBuffer;
};

// Identifier as 8 upper-case hex digits.
std::string LogIdentifierText(uint32_t Identifier);

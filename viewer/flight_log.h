#pragma once
// The loaded flight log as a model: a .log file opened and checked, its header page read
// (TLogFile), then its records read page by page into the sample store, the curves' values,
// the per-point event codes and the event list (TFlightLog). Nothing here knows the chart:
// the window attaches the curves' values to its series after the load.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/display_settings.h"
#include "viewer/event_list.h"
#include "viewer/log_curve_values.h"
#include "viewer/sample_store.h"

class TAccelIntegrator;
class TStream;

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

// What the records are read with: the display settings and smoothing of the log's model (the
// window's settings for it), and whether the curves' values are made at all (the exports and
// the event list read the store only).
struct TLogReadSettings {
  TDisplaySettings Display;
  TSmoothingFactors Smoothing{};
  bool Curves = true;
};

// A log file opened for reading: checked (it can be read, it is no larger than the controllers'
// flash addresses, it holds log data) and its header page read, so that whoever reads it knows
// the model before a record is decoded.
class TLogFile {
public:
  TLogFile();
  ~TLogFile();
  // Opens Path; false, with a clear message in Problem, for a file that is no flight log.
  bool Open(const std::string& Path, std::string& Problem);

  const std::string& Path() const { return FPath; }
  int64_t Size() const { return FSize; }
  // Whole pages in the file, the header page among them.
  size_t Pages() const { return size_t(FSize / LogPageSize); }
  const std::array<uint8_t, LogPageSize>& HeaderPage() const { return FHeaderPage; }
  uint32_t Identifier() const;
  // The model the header names (lmNone for an identifier the program does not know).
  TLogModel Model() const;
  // The file, at the first page after the header.
  TStream& Stream() { return *FStream; }

private:
  std::string FPath;
  std::unique_ptr<TStream> FStream;
  int64_t FSize = 0;
  std::array<uint8_t, LogPageSize> FHeaderPage{};
};

class TFlightLog {
public:
  TFlightLog();
  ~TFlightLog();
  TFlightLog(const TFlightLog&) = delete;
  TFlightLog& operator=(const TFlightLog&) = delete;

  // Reads the records of File (opened, header read) into the store, the curves' values and
  // the event list with Settings. The log read before is replaced as a whole.
  TLogLoadResult Load(TLogFile& File, const TLogReadSettings& Settings);
  // Opens Path and reads it with Settings (a refused file leaves everything as it was).
  TLogLoadResult LoadFile(const std::string& Path, const TLogReadSettings& Settings = {});

  // Records of the loaded log: indexes 1 .. RecordCount().
  int32_t RecordCount() const { return FSampleIndex > 0 ? FSampleIndex - 1 : 0; }
  // Store index of the next record; 0 until the first load.
  int32_t SampleIndex() const { return FSampleIndex; }
  // Time of the next chart point in hundredths, the number of points per curve so far.
  int32_t LogPointCount() const { return FLogPointCount; }
  // For a store filled record by record without a file (the tests of what reads the store):
  // its records 1 .. Records are the log.
  void TakeStoredRecords(int32_t Records) { FSampleIndex = Records + 1; }
  const std::array<uint8_t, LogPageSize>& HeaderPage() const { return FHeaderPage; }

  TSampleStore Store;
  // The values of each chart curve (by series index) from the records of the last load; empty
  // for the curves no record feeds, and all empty when read without curves. The window takes
  // them over into its series.
  TLogCurveSet CurveValues;
  TPointEventCodes PointEventCodes;
  int32_t ZeroAccelPoint = 0;   // first single-point time with Z <= 0 mg, 0 none
  int32_t FirstSlowPoint = -1;  // time of the first ten-point record, -1 none
  bool Events789Seen = false;
  bool LogLoaded = false;
  // The model of the last log whose header named one (a log of an unknown model keeps it).
  TLogModel LogModel = lmNone;
  uint32_t Identifier = 0;
  std::string FileNamePart;
  // Lines for the connection memo ("ID = ...", the closing line).
  std::vector<std::string> ConnectionLines;

  // What the last log was read with.
  TDisplaySettings DisplaySettings;
  TSmoothingFactors SmoothingFactors{};
  TEventList Events;

private:
  // What the loader works with while it reads (the integrator, the curves' filler, the record
  // being decoded, the file's read buffer), kept from one load to the next.
  struct TLoadScratch;
  void ResetForLoad();
  // Reads the data pages from File's position on, a block at a time; false when the file
  // ended early or the store is full (said in Result).
  void DecodePages(TLogFile& File, TLogCurveSet* Curves, TLogLoadResult& Result);
  bool DecodePage(const uint8_t* Page, TLogCurveSet* Curves, TLogLoadResult& Result);

  std::array<uint8_t, LogPageSize> FHeaderPage{};
  std::unique_ptr<TLoadScratch> FScratch;
  int32_t FSampleIndex = 0;
  int32_t FLogPointCount = 0;
};

// Decodes the record at Rec. LogPointCount is the log time so far (the barometric
// altitude of the very first point is 0); full records feed the integrator with the Z of
// the sensor the settings choose before the 1 g rule is applied.
void DecodeLogRecord(TRecordKind Kind, const uint8_t* Rec, int32_t LogPointCount, const TDisplaySettings& Settings,
                     TAccelIntegrator& Integrator, TDecodedRecord& Out);

// Identifier as 8 upper-case hex digits.
std::string LogIdentifierText(uint32_t Identifier);

#include "viewer/flight_log.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#endif
#include <system_error>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstring>

#include "chart/large_block.h"
#include "classlib/streams.h"
#include "common/file_helpers.h"
#include "common/text_helpers.h"
#include "viewer/accel_integrator.h"
#include "viewer/chart_filler.h"

namespace {

// A downloaded log is written in blocks of this many bytes (the last one padded).
constexpr int64_t LogDownloadBlockSize = 50;

// Reads up to Count whole pages; returns how many pages arrived.
size_t ReadPages(TStream& File, uint8_t* Buffer, size_t Count) {
  size_t got = 0;
  const size_t want = Count * LogPageSize;
  while (got < want) {
    const int32_t n = File.Read(Buffer + got, int32_t(want - got));
    if (n <= 0) break;
    got += size_t(n);
  }
  return got / LogPageSize;
}

// A file holds flight-log data when its header names a known model or one of its data pages
// is of a kind the loader decodes. Reads no more than it needs to decide; leaves the stream
// where it found it.
bool HoldsFlightLogData(TStream& File, size_t Pages) {
  if (Pages < 2) return false;
  const int64_t start = File.Position();
  std::vector<uint8_t> page(LogPageSize);
  bool found = false;
  if (ReadPages(File, page.data(), 1) == 1) {
    const uint32_t id = uint32_t(page[6]) << 24 | uint32_t(page[7]) << 16 | uint32_t(page[8]) << 8 | page[9];
    found = id == LogIdSelka || id == LogIdTarvo || id == LogIdMorvin;
    for (size_t p = 1; !found && p < Pages && ReadPages(File, page.data(), 1) == 1; ++p)
      found = page[0] == LogPageFull || page[0] == LogPageShort;
  }
  File.SetPosition(start);
  return found;
}

// About how many records the data pages hold, from the kinds of up to 64 pages spread over the
// file (a full page holds 5, a short one 25), at most the store's capacity. Leaves the stream
// where it found it.
int32_t EstimateRecords(TStream& File, size_t Pages) {
  if (Pages < 2) return 0;
  const int64_t start = File.Position();
  const size_t samples = std::min<size_t>(64, Pages - 1);
  size_t perPage = 0, seen = 0;
  for (size_t k = 0; k < samples; ++k) {
    const size_t page = 1 + (Pages - 1) * k / samples;
    uint8_t type = 0;
    File.SetPosition(int64_t(page) * LogPageSize);
    if (File.Read(&type, 1) != 1) break;
    ++seen;
    perPage += type == LogPageFull ? LogFullRecordsPerPage : type == LogPageShort ? LogShortRecordsPerPage : 0;
  }
  File.SetPosition(start);
  if (seen == 0) return 0;
  return int32_t(std::min<int64_t>(int64_t((Pages - 1) * perPage / seen), TSampleStore::Capacity));
}

}  // namespace

int32_t TPointEventCodes::operator[](size_t Point) const {
  const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), Point,
                                   [](const TEntry& e, size_t p) { return size_t(e.Point) < p; });
  return it != FEntries.end() && size_t(it->Point) == Point ? it->Code : 0;
}

std::string LogIdentifierText(uint32_t Identifier) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", Identifier);
  return text;
}

TLogFile::TLogFile() = default;
TLogFile::~TLogFile() = default;

uint32_t TLogFile::Identifier() const {
  return uint32_t(FHeaderPage[6]) << 24 | uint32_t(FHeaderPage[7]) << 16 | uint32_t(FHeaderPage[8]) << 8 |
         FHeaderPage[9];
}

TLogModel TLogFile::Model() const {
  switch (Identifier()) {
    case LogIdSelka:
      return lmSelka;
    case LogIdTarvo:
      return lmTarvo;
    case LogIdMorvin:
      return lmMorvin;
    default:
      return lmNone;
  }
}

bool TLogFile::Open(const std::string& Path, std::string& Problem) {
  std::unique_ptr<TFileStream> file;
  int64_t fileSize = 0;
  try {
    file = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyNone);
    fileSize = file->Size();
  } catch (const Exception& e) {
    Problem = "Не удалось открыть файл лога \"" + Path + "\": " + e.Message();
    return false;
  }
  // The controllers address their flash, and so every log read from it, with 32-bit offsets: a
  // larger file is no flight log, and is refused before its pages are walked.
  if (fileSize > (int64_t(1) << 32)) {
    Problem = "Файл \"" + ExtractNamePart(Path) + "\" не является логом полета: он больше 4 ГБ.";
    return false;
  }
  // A file without any log data (a text file, an empty file) is not shown as an empty flight.
  const size_t pages = size_t(fileSize / LogPageSize);
  std::array<uint8_t, LogPageSize> header{};
  if (!HoldsFlightLogData(*file, pages) || ReadPages(*file, header.data(), 1) != 1) {
    Problem = "Файл \"" + ExtractNamePart(Path) + "\" не является логом полета: в нем нет записей контроллера.";
    return false;
  }
  FPath = Path;
  FStream = std::move(file);
  FSize = fileSize;
  FHeaderPage = header;
  return true;
}

struct TFlightLog::TLoadScratch {
  TAccelIntegrator Integrator;
  TChartFiller Filler;
  TDecodedRecord DecodedRecord;
  static constexpr size_t ReadBlockPages = 4096;  // 1 MB
  // A few huge pages rather than a fault for each 4 KB page on the first load.
  std::vector<uint8_t, TLargeBlockAllocator<uint8_t>> ReadBuffer;
};

TFlightLog::TFlightLog() : FScratch(std::make_unique<TLoadScratch>()) {}

TFlightLog::~TFlightLog() = default;

void TFlightLog::ResetForLoad() {
  Events789Seen = false;
  FLogPointCount = 0;
  ZeroAccelPoint = 0;
  PointEventCodes.clear();
  FirstSlowPoint = -1;
  FScratch->Integrator.ResetIntegrator();
  Events.Reset();
  ConnectionLines.clear();
  for (auto& values : CurveValues) values.reset();
}

TLogLoadResult TFlightLog::LoadFile(const std::string& Path, const TLogReadSettings& Settings) {
  TLogFile file;
  std::string problem;
  if (!file.Open(Path, problem)) {
    TLogLoadResult refused;
    refused.Problems.push_back(problem);
    return refused;
  }
  return Load(file, Settings);
}

TLogLoadResult TFlightLog::Load(TLogFile& File, const TLogReadSettings& Settings) {
  TLogLoadResult result;
  result.Loaded = true;
  ResetForLoad();
  DisplaySettings = Settings.Display;
  SmoothingFactors = Settings.Smoothing;
  FileNamePart = ExtractNamePart(File.Path());
  FSampleIndex = 1;

  // A download writes whole 50-byte blocks, so a log's last page may be followed by fewer
  // stray bytes than a block; any other partial page means the file was cut short.
  const int64_t stray = File.Size() % LogPageSize;
  if (stray != 0 && (stray >= LogDownloadBlockSize || File.Size() % LogDownloadBlockSize != 0))
    result.Warn(
        "Файл лога обрезан: его размер не кратен 256 байтам, неполная последняя страница "
        "не прочитана; показана прочитанная часть лога.");

  FHeaderPage = File.HeaderPage();
  Identifier = File.Identifier();
  ConnectionLines.push_back("ID = " + LogIdentifierText(Identifier));
  if (File.Model() == lmNone)
    result.Warn("Неизвестный идентификатор лога " + LogIdentifierText(Identifier) +
                ": лог прочитан с текущими настройками отображения.");
  else LogModel = File.Model();

  DecodePages(File, Settings.Curves ? &CurveValues : nullptr, result);

  Store.ReleaseFrom(FSampleIndex);
  ConnectionLines.push_back("=================================");
  LogLoaded = true;
  return result;
}

void TFlightLog::DecodePages(TLogFile& File, TLogCurveSet* Curves, TLogLoadResult& Result) {
  TStream& file = File.Stream();
  const size_t pages = File.Pages();
  // The records the log brings, about: the store is made resident for them ahead of the
  // decoder, and the curves whose values keep changing make room for them.
  const int32_t records = EstimateRecords(file, pages);
  FScratch->Filler.ReserveRecords(records);
  // Fresh memory is zeroed by the system as it is first touched: let other cores do that for
  // the store's records while this one decodes. Clearing is what the kernel spends most of an
  // open on: two helpers share it when the machine has cores to spare.
  Store.StartPrefault(records);
  std::vector<std::thread> prefault;
  if (records >= 100000) {
    const int32_t helpers = std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    for (int32_t h = 0; h < helpers; ++h) {
      try {
        prefault.emplace_back([this] {
          while (Store.PrefaultNext()) {}
        });
      } catch (const std::system_error&) {
        // Without another thread the memory simply faults in as it is written.
        break;
      }
    }
  }
  // However the walk ends, the helpers are done before the store's memory beyond the log goes
  // back.
  struct TJoin {
    std::vector<std::thread>& Threads;
    ~TJoin() {
      for (std::thread& t : Threads)
        if (t.joinable()) t.join();
    }
  } join{prefault};

  // The file is read a block of pages at a time into one reused buffer: no copy of the whole
  // file is made, and nothing is read beyond what the file holds.
  int32_t skipped = 0;
  constexpr size_t blockPages = TLoadScratch::ReadBlockPages;
  std::vector<uint8_t, TLargeBlockAllocator<uint8_t>>& buffer = FScratch->ReadBuffer;
  buffer.resize(blockPages * LogPageSize);
  size_t inBuffer = 0, used = 0;
  for (size_t p = 1; p < pages; ++p) {
    if (used == inBuffer) {
      inBuffer = ReadPages(file, buffer.data(), std::min<size_t>(blockPages, pages - p));
      used = 0;
      if (inBuffer == 0) {
        Result.Warn("Файл лога прочитан не полностью: " + std::to_string(p) + " страниц из " + std::to_string(pages) +
                    ".");
        break;
      }
    }
    const uint8_t* page = buffer.data() + used * LogPageSize;
    ++used;
    if (page[0] != LogPageFull && page[0] != LogPageShort) {
      // A page of another type holds no records: it takes no store index.
      ++skipped;
      continue;
    }
    if (!DecodePage(page, Curves, Result)) break;
  }
  if (skipped > 0) Result.Problems.push_back("Пропущено страниц неизвестного типа: " + std::to_string(skipped) + ".");
}

bool TFlightLog::DecodePage(const uint8_t* Page, TLogCurveSet* Curves, TLogLoadResult& Result) {
  const bool full = Page[0] == LogPageFull;
  const bool single = Page[1] == 1;
  const int32_t count = full ? LogFullRecordsPerPage : LogShortRecordsPerPage;
  const int32_t size = full ? LogFullRecordSize : LogShortRecordSize;
  TAccelIntegrator& integrator = FScratch->Integrator;
  TDecodedRecord& decoded = FScratch->DecodedRecord;
  TChartFiller& filler = FScratch->Filler;
  for (int32_t n = 0; n < count; ++n) {
    if (FSampleIndex > TSampleStore::Capacity) {
      Result.Truncated = "Лог длиннее, чем помещается в память программы (" +
                         std::to_string(TSampleStore::Capacity) + " записей): остальные записи не загружены.";
      Result.Warn(Result.Truncated);
      return false;
    }
    const uint8_t* rec = Page + LogRecordOffset + n * size;
    DecodeLogRecord(full ? rkFull : rkShort, rec, FLogPointCount, DisplaySettings, integrator, decoded);
    const int32_t code = decoded.EventCode;
    const TChartFiller::TInput in{&DisplaySettings, &SmoothingFactors, Events789Seen, integrator.Descending};
    if (!full && code >= 1 && code <= 30) Events.AddEventRow(FLogPointCount, code);
    const int32_t mode = full ? (single ? rmFullSingle : rmFullTen) : (single ? rmShortSingle : rmShortTen);
    filler.AppendSampleToSeries(!single, mode, FSampleIndex, decoded, Store.ForWriting(FSampleIndex), in, Curves);
    if (single) {
      FLogPointCount += 1;
      PointEventCodes.push_back(code);
      if (full) {
        if (ZeroAccelPoint == 0 && decoded.AccZUncompensated <= 0) ZeroAccelPoint = FLogPointCount;
        if (code >= 7 && code <= 9) Events789Seen = true;
      }
    } else {
      if (FirstSlowPoint == -1) FirstSlowPoint = FLogPointCount;
      FLogPointCount += 10;
      PointEventCodes.push_back(code);
      PointEventCodes.AppendZeros(9);
    }
    if (full && code >= 1 && code <= 50) Events.AddEventRow(FLogPointCount, code);
    ++FSampleIndex;
  }
  return true;
}

namespace {

// The hot path of decoding: the SignExtend16 rule (32768 stays positive) applied inline.
inline int32_t Signed16(const uint8_t* p) {
  const int32_t x = int32_t(p[0]) * 256 + p[1];
  return x > 32768 ? x - 65536 : x;
}

// raw div 4 (toward zero), times 1.953125 mg, rounded.
inline int32_t AccelMg(const uint8_t* p) { return RoundEven(double(Signed16(p) / 4) * 1.953125); }

inline int32_t RateDps(const uint8_t* p) { return RoundEven(double(Signed16(p)) / 16.38); }

inline int32_t HighGMg(const uint8_t* p) {
  const int32_t raw = SignExtend16(int32_t(p[0]) * 256 + p[1] - 8);
  return RoundEven(double(raw) * 1000000.0 / 9766.0);
}

}  // namespace

void DecodeLogRecord(TRecordKind Kind, const uint8_t* Rec, int32_t LogPointCount, const TDisplaySettings& Settings,
                     TAccelIntegrator& Integrator, TDecodedRecord& Out) {
  if (Kind == rkFull) {
    Out.Roll = Signed16(Rec + 0);
    Out.Pitch = Signed16(Rec + 2);
    Out.Yaw = Signed16(Rec + 4);
    Out.AccX = AccelMg(Rec + 6);
    Out.AccY = AccelMg(Rec + 8);
    Out.AccZ = AccelMg(Rec + 10);
    Out.RateX = RateDps(Rec + 12);
    Out.RateY = RateDps(Rec + 14);
    Out.RateZ = RateDps(Rec + 16);
    Out.AccHighG = HighGMg(Rec + 18);
    Out.AltBaro = LogPointCount == 0 ? 0 : Signed16(Rec + 20);
    Out.Voltage = Signed16(Rec + 22);
    Out.GpsFlag = Rec[24];
    Out.EventCode = Rec[25];
    Out.AccZUncompensated = Out.AccZ;
    // Both Z channels: the integrated one goes out before the 1 g rule.
    if (Settings.AccelSensor == 0) Integrator.IntegrateAcceleration(Out.AccZ);
    if (Settings.Compensate1g) Out.AccZ -= 1000;
    if (Settings.AccelSensor == 1) Integrator.IntegrateAcceleration(Out.AccHighG);
    if (Settings.Compensate1g) Out.AccHighG -= 1000;
    Out.DerivedSpeed = Integrator.DerivedSpeed;
    Out.DerivedAltitude = Integrator.DerivedAltitude;
    Out.Kind = rkFull;
  } else {
    Out.Roll = Out.Pitch = Out.Yaw = 0;
    Out.AccX = Out.AccY = Out.AccZ = Out.AccZUncompensated = 0;
    Out.RateX = Out.RateY = Out.RateZ = 0;
    Out.AccHighG = 0;
    Out.AltBaro = Signed16(Rec + 0);
    Out.Voltage = Signed16(Rec + 2);
    Out.GpsFlag = Rec[4];
    Out.EventCode = Rec[5];
    Out.Kind = rkShort;
  }
}

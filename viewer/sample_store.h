#pragma once
// Flight-log records: the file's page layout, a record in physical channels, and the sample
// store that keeps every decoded record of the loaded log.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Nearest integer, halves to even (the default rounding mode of the SSE unit), as the records'
// physical values and the display limits are rounded.
inline int32_t RoundEven(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  return int32_t(std::nearbyint(v));
#endif
}

// Model of the loaded log: 0 none, 1 Tarvo, 2 Selka, 3 Morvin.
enum TLogModel : int32_t { lmNone = 0, lmTarvo = 1, lmSelka = 2, lmMorvin = 3 };

inline constexpr int32_t LogPageSize = 256;
inline constexpr uint32_t LogIdSelka = 0xAA551111;
inline constexpr uint32_t LogIdTarvo = 0xAA551112;
inline constexpr uint32_t LogIdMorvin = 0xAA551113;
inline constexpr int32_t LogFullRecordSize = 50;
inline constexpr int32_t LogFullRecordsPerPage = 5;
inline constexpr int32_t LogShortRecordSize = 10;
inline constexpr int32_t LogShortRecordsPerPage = 25;
inline constexpr int32_t LogRecordOffset = 6;
inline constexpr uint8_t LogPageFull = 1;
inline constexpr uint8_t LogPageShort = 2;

enum TRecordKind { rkFull = 0, rkShort = 1 };

// One record in physical units.
struct TDecodedRecord {
  int32_t Roll = 0, Pitch = 0, Yaw = 0;      // 0.1 degree
  int32_t AccX = 0, AccY = 0, AccZ = 0;      // mg, Z after the 1 g rule
  int32_t RateX = 0, RateY = 0, RateZ = 0;   // degree per second
  int32_t AccHighG = 0;                      // mg, after the 1 g rule
  int32_t AltBaro = 0;                       // decimetre
  int32_t Voltage = 0;                       // mV
  int32_t GpsFlag = 0;
  int32_t EventCode = 0;
  int32_t DerivedSpeed = 0;                  // mm/s
  int32_t DerivedAltitude = 0;               // mm
  int32_t Kind = rkFull;
  // Z of the +-16 g sensor before the 1 g rule (launch detection reads it).
  int32_t AccZUncompensated = 0;
};

// Fields of a stored sample.
enum TSampleField {
  sfRoll = 0, sfPitch = 1, sfYaw = 2,
  sfAccX = 3, sfAccY = 4, sfAccZ = 5,
  sfRateX = 6, sfRateY = 7, sfRateZ = 8,
  sfGyroTemperature = 9, sfAltBaro = 10, sfBaroTemperature = 11,
  sfVoltage = 12, sfPowerVoltage = 13,
  sfServo1 = 14, sfServo2 = 15, sfServo3 = 16, sfServo4 = 17,
  sfDerivedAltitude = 18, sfDerivedSpeed = 19, sfAccHighG = 20,
  sfEventCode = 22, sfGpsFlag = 23, sfLatitude = 24, sfLongitude = 25,
  sfGpsSpeed = 27, sfGpsAltitude = 28, sfMode = 29,
  SampleFieldCount = 30
};

using TSampleRecord = std::array<int32_t, SampleFieldCount>;

// Record modes kept in field 29.
enum TRecordMode { rmFullSingle = 0, rmFullTen = 1, rmShortSingle = 2, rmShortTen = 3 };

// The decoded records of the loaded log, indexed from 1. Allocated once, on first use;
// nothing reads the records beyond the current log, whose memory the loader gives back.
class TSampleStore {
public:
  static constexpr int32_t Capacity = 1000001;

  TSampleRecord& operator[](int32_t Index) { return Records()[Index]; }
  const TSampleRecord& operator[](int32_t Index) const { return const_cast<TSampleStore*>(this)->Records()[Index]; }

  // Making the store resident ahead of the decoder. The system zeroes fresh memory as it is
  // first written, which is most of what an open costs: helper threads take that on, a chunk
  // of one huge page at a time, while the decoder writes the records before them. A chunk is
  // touched by one helper or written by the decoder, never both at once; a helper touches
  // pages by writing to them, so the process's memory map stays free for the decoder's own
  // requests for memory (a request to the system to populate a range would hold it).
  //
  // Starts a walk over the memory of records 1 .. Records (no helper may run).
  void StartPrefault(int32_t Records);
  // A helper's step: makes the next chunk nobody has taken resident; false once none is left.
  bool PrefaultNext();
  // Record Index for writing during a walk (records are written in order): waits while a
  // helper still touches its memory.
  TSampleRecord& ForWriting(int32_t Index) {
    TSampleRecord* r = Records() + Index;
    if (reinterpret_cast<const char*>(r + 1) > FWritableEnd) ReachChunks(r + 1);
    return *r;
  }
  // Hands the memory of the records from First on back to the system (they read as zeros
  // afterwards): after a long log, a shorter one keeps only what it uses.
  void ReleaseFrom(int32_t First);

private:
  static constexpr size_t ChunkBytes = size_t(2) << 20;
  static constexpr size_t ChunkCount = ((size_t(Capacity) + 1) * sizeof(TSampleRecord) + ChunkBytes - 1) / ChunkBytes;
  enum : int32_t { ChunkFree = 0, ChunkTouching = 1, ChunkTaken = 2 };

  TSampleRecord* Records();
  // Takes every chunk up to the one holding the byte before End for the decoder.
  void ReachChunks(const TSampleRecord* End);
  struct TFree { void operator()(TSampleRecord* p) const; };
  std::unique_ptr<TSampleRecord, TFree> FRecords;
  std::array<std::atomic<int32_t>, ChunkCount> FChunks{};
  std::atomic<size_t> FNextChunk{0};  // the helpers' cursor
  size_t FWalkChunks = 0;             // chunks of the walk's records
  size_t FReachedChunks = 0;          // chunks taken by the decoder
  const char* FWritableEnd = nullptr;
};

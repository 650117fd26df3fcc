#include "viewer/sample_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <new>

#include "chart/large_block.h"
#include "common/text_helpers.h"
#include "viewer/accel_integrator.h"
#include "viewer/display_settings.h"

namespace {
constexpr size_t StoreBytes = (size_t(TSampleStore::Capacity) + 1) * sizeof(TSampleRecord);
}

void TSampleStore::TFree::operator()(TSampleRecord* p) const { FreeLargeBlock(p, StoreBytes); }

void TSampleStore::Prefault(int32_t First, int32_t Count) {
  if (Count <= 0 || !FRecords) return;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  const uintptr_t page = 4096;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(FRecords.get() + First) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(FRecords.get() + First + Count);
  // Older kernels refuse the request; the records then fault in as they are written.
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void TSampleStore::ReleaseFrom(int32_t First) {
  if (!FRecords || First > Capacity) return;
  const uintptr_t page = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(FRecords.get() + std::max(First, 0)) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(FRecords.get()) + StoreBytes;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), (end - begin) & ~(page - 1), MADV_DONTNEED);
}

TSampleRecord* TSampleStore::Records() {
  if (!FRecords) {
    // Zeroed pages are only touched when a record is written, so a short log costs little.
    FRecords.reset(static_cast<TSampleRecord*>(AllocateLargeBlock(StoreBytes)));
  }
  return FRecords.get();
}

namespace {

// The hot path of decoding: the SignExtend16 rule (32768 stays positive) applied inline.
inline int32_t Signed16(const uint8_t* p) {
  const int32_t x = int32_t(p[0]) * 256 + p[1];
  return x > 32768 ? x - 65536 : x;
}

// Nearest integer, halves to even (the default rounding mode of the SSE unit).
inline int32_t RoundEven(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  return int32_t(std::nearbyint(v));
#endif
}

// raw div 4 (toward zero), times 1.953125 mg, rounded.
inline int32_t AccelMg(const uint8_t* p) { return RoundEven(double(Signed16(p) / 4) * 1.953125); }

inline int32_t RateDps(const uint8_t* p) { return RoundEven(double(Signed16(p)) / 16.38); }

inline int32_t HighGMg(const uint8_t* p) {
  const int32_t raw = SignExtend16(int32_t(p[0]) * 256 + p[1] - 8);
  return RoundEven(double(raw) * 1000000.0 / 9766.0);
}

}  // namespace

void DecodeLogRecord(TRecordKind Kind, const uint8_t* Rec, int32_t LogPointCount,
                     const TDisplaySettings& Settings, TAccelIntegrator& Integrator, TDecodedRecord& Out) {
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

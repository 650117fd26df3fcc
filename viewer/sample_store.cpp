#include "viewer/sample_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "chart/large_block.h"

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

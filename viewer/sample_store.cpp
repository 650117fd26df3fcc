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

void TSampleStore::StartPrefault(int32_t Count) {
  Records();
  const size_t bytes = (size_t(std::clamp(Count, 0, Capacity)) + 1) * sizeof(TSampleRecord);
  FWalkChunks = (bytes + ChunkBytes - 1) / ChunkBytes;
  for (std::atomic<int32_t>& c : FChunks) c.store(ChunkFree, std::memory_order_relaxed);
  // the decoder starts in the first chunk: the helpers start after it
  FChunks[0].store(ChunkTaken, std::memory_order_relaxed);
  FReachedChunks = 1;
  FWritableEnd = reinterpret_cast<const char*>(FRecords.get()) + ChunkBytes;
  FNextChunk.store(1, std::memory_order_relaxed);
}

bool TSampleStore::PrefaultNext() {
  for (;;) {
    const size_t c = FNextChunk.fetch_add(1, std::memory_order_relaxed);
    if (c >= FWalkChunks) return false;
    int32_t expected = ChunkFree;
    if (!FChunks[c].compare_exchange_strong(expected, ChunkTouching, std::memory_order_acquire)) continue;
    // One write a page: with huge pages the first one brings the whole chunk. Adding zero
    // keeps what a page holds (the last log's records, until the decoder writes them).
    char* base = reinterpret_cast<char*>(FRecords.get()) + c * ChunkBytes;
    for (size_t at = 0; at < ChunkBytes; at += 4096)
      std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(base + at)).fetch_add(0, std::memory_order_relaxed);
    FChunks[c].store(ChunkTaken, std::memory_order_release);
    FChunks[c].notify_all();
    return true;
  }
}

void TSampleStore::ReachChunks(const TSampleRecord* End) {
  const char* base = reinterpret_cast<const char*>(FRecords.get());
  const size_t last = std::min(size_t(reinterpret_cast<const char*>(End) - 1 - base) / ChunkBytes, ChunkCount - 1);
  for (; FReachedChunks <= last; ++FReachedChunks) {
    std::atomic<int32_t>& chunk = FChunks[FReachedChunks];
    int32_t state = ChunkFree;
    if (chunk.compare_exchange_strong(state, ChunkTaken, std::memory_order_acquire)) continue;
    // a helper is on it: its pages are nearly resident
    while (state == ChunkTouching) {
      chunk.wait(ChunkTouching, std::memory_order_acquire);
      state = chunk.load(std::memory_order_acquire);
    }
  }
  FWritableEnd = base + FReachedChunks * ChunkBytes;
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

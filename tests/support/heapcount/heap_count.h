#pragma once
// THeapCount: how many allocations through operator new, and how many bytes, the calling thread
// made while it was alive. A test that links the heapcount library counts what a piece of work
// allocates, so that work growing out of proportion with its input shows as a count.
#include <cstddef>
#include <cstdint>

class THeapCount {
public:
  THeapCount();
  ~THeapCount();
  THeapCount(const THeapCount&) = delete;
  THeapCount& operator=(const THeapCount&) = delete;

  uint64_t Allocations() const;
  uint64_t Bytes() const;

private:
  uint64_t FStartAllocations, FStartBytes;
};

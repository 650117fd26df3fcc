#pragma once
// Zero-filled memory for large arrays (value lists of millions of points, the sample
// store). Big blocks come straight from the system aligned to 2 MB and are offered huge
// pages, so that filling them costs a few hundred page faults instead of tens of thousands.
#include <cstddef>

void* AllocateLargeBlock(size_t Bytes);  // throws std::bad_alloc
void FreeLargeBlock(void* Block, size_t Bytes);

// An allocator for standard containers whose arrays grow large: their memory comes from
// AllocateLargeBlock (huge pages for big arrays).
template <class T>
struct TLargeBlockAllocator {
  using value_type = T;
  TLargeBlockAllocator() = default;
  template <class U>
  TLargeBlockAllocator(const TLargeBlockAllocator<U>&) {}
  T* allocate(size_t N) { return static_cast<T*>(AllocateLargeBlock(N * sizeof(T))); }
  void deallocate(T* P, size_t N) { FreeLargeBlock(P, N * sizeof(T)); }
  template <class U>
  bool operator==(const TLargeBlockAllocator<U>&) const { return true; }
};

/*
 * Hands out zero-filled memory by two routes chosen by size: below 1 MB from calloc, from there up
 * from an anonymous mapping aligned to 2 MB. The free routine picks its route again from the byte
 * count, so a block must be returned with the count it was requested with.
 */
#include "chart/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t LargeThreshold = size_t(1) << 20;

size_t MappedSize(size_t Bytes) { return (Bytes + HugePage - 1) / HugePage * HugePage; }
}  // namespace

void* AllocateLargeBlock(size_t Bytes) {
  if (Bytes < LargeThreshold) {
    void* p = std::calloc(Bytes ? Bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const size_t size = MappedSize(Bytes);
  // Maps one huge page extra so that an aligned start always fits: 3 MB rounds to 4 and maps 6.
  void* raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  // Trim the mapping to a 2 MB boundary on both sides.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t(HugePage) - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + size + HugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void FreeLargeBlock(void* Block, size_t Bytes) {
  if (!Block) return;
  if (Bytes < LargeThreshold)
    std::free(Block);
  else
    munmap(Block, MappedSize(Bytes));
}

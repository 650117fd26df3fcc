// The replacement operator new of every test that links this library: it counts, per thread,
// and allocates through malloc (which the sanitizers still watch).
#include "support/heapcount/heap_count.h"

#include <cstdlib>
#include <new>

namespace {
// Operator new in its replaced forms goes through Allocate, which adds to two per-thread totals
// that only grow, and a THeapCount reports how far they have moved since its construction. Nothing
// resets them, so counters can nest; deletes subtract nothing, so the figures are not live memory.
thread_local uint64_t GAllocations = 0, GBytes = 0;

void* Allocate(std::size_t Size, std::size_t Align = 0) {
  ++GAllocations;
  GBytes += Size;
  // Raised after counting: a zero-size new adds 1 allocation and 0 bytes, yet asks malloc for 1
  // byte, since malloc(0) may return null, which the throwing forms take for failure.
  if (Size == 0) Size = 1;
  void* P = nullptr;
  if (Align > alignof(std::max_align_t)) {
    // On failure the pointer's value is not dependable, hence the reset to null.
    if (posix_memalign(&P, Align, Size) != 0) P = nullptr;
  } else {
    P = std::malloc(Size);
  }
  return P;
}
}  // namespace

THeapCount::THeapCount() : FStartAllocations(GAllocations), FStartBytes(GBytes) {}
THeapCount::~THeapCount() = default;
// Read it on the constructing thread: another thread's total minus this start is meaningless and
// may wrap.
uint64_t THeapCount::Allocations() const { return GAllocations - FStartAllocations; }
uint64_t THeapCount::Bytes() const { return GBytes - FStartBytes; }

void* operator new(std::size_t Size) {
  if (void* P = Allocate(Size)) return P;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
  if (void* P = Allocate(Size)) return P;
  throw std::bad_alloc();
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new(std::size_t Size, std::align_val_t Align) {
  if (void* P = Allocate(Size, std::size_t(Align))) return P;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size, std::align_val_t Align) {
  if (void* P = Allocate(Size, std::size_t(Align))) return P;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
// Plain free also suits posix_memalign's blocks, so the alignment is ignored.
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }

#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace gdi {

// Zero-filled pixel memory. Large blocks come straight from the system as fresh pages, which
// are zero already: a picture that is painted over anyway is not cleared twice, and the pages
// of one that is never painted are never touched.
class ZeroedPixels {
public:
  ZeroedPixels() = default;
  ZeroedPixels(const ZeroedPixels&) = delete;
  ZeroedPixels& operator=(const ZeroedPixels&) = delete;
  ~ZeroedPixels() { Release(); }
  bool Allocate(size_t Bytes);  // false when the memory cannot be had; the old block is gone either way
  uint8_t* data() { return FData; }
  const uint8_t* data() const { return FData; }
  size_t size() const { return FSize; }
  void Swap(ZeroedPixels& Other) {
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
    std::swap(FMapped, Other.FMapped);
  }

private:
  void Release();
  uint8_t* FData = nullptr;
  size_t FSize = 0;
  bool FMapped = false;
};

// Allocator for containers of pixels: large arrays go through ZeroedPixels' fresh pages (whole
// 2 MB pages for screen-sized ones, their last one included), small ones through the heap.
void* AllocatePixelPages(size_t Bytes);  // throws std::bad_alloc
void FreePixelPages(void* Block, size_t Bytes);

template <class T>
struct PixelPageAllocator {
  using value_type = T;
  PixelPageAllocator() = default;
  template <class U>
  PixelPageAllocator(const PixelPageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocatePixelPages(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreePixelPages(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PixelPageAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const PixelPageAllocator<U>&) const { return false; }
};

}  // namespace gdi

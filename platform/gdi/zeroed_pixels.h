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

}  // namespace gdi

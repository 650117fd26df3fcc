/*
 * Computes two checksums a byte at a time from tables built at compile time. The step functions
 * carry the running value from byte to byte, and the buffer functions loop over them from an
 * all-ones start, which is also their result for no data.
 */
#include "controller/crc.h"

#include <array>

namespace controller {
namespace {
constexpr std::array<uint32_t, 256> MakeCrc32() {
  std::array<uint32_t, 256> T{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t C = i;
    for (int k = 0; k < 8; ++k) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    T[i] = C;
  }
  return T;
}
constexpr std::array<uint16_t, 256> MakeCrc16() {
  std::array<uint16_t, 256> T{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t C = i << 8;
    for (int k = 0; k < 8; ++k) C = (C & 0x8000) ? (C << 1) ^ 0x1021 : C << 1;
    T[i] = uint16_t(C);
  }
  return T;
}
constexpr auto kCrc32 = MakeCrc32();
constexpr auto kCrc16 = MakeCrc16();
}  // namespace

uint32_t Crc32Step(uint8_t Byte, uint32_t Crc) {
  // The complement is fed into the next byte's step, so it cannot be moved to the end of the loop.
  return ~(kCrc32[(Crc ^ Byte) & 0xFF] ^ (Crc >> 8));
}
uint16_t Crc16CcittStep(uint8_t Byte, uint16_t Crc) {
  return uint16_t((kCrc16[((Crc >> 8) ^ Byte) & 0xFF] ^ (uint32_t(Crc) << 8)) & 0xFFFF);
}
uint32_t Crc32Table(int Index) { return kCrc32[size_t(Index & 0xFF)]; }
uint16_t Crc16Table(int Index) { return kCrc16[size_t(Index & 0xFF)]; }

uint32_t FirmwareCrc(const uint8_t* Data, size_t Size) {
  uint32_t C = 0xFFFFFFFFu;
  for (size_t i = 0; i < Size; ++i) C = Crc32Step(Data[i], C);
  return C;
}
uint16_t BlockCrc16(const uint8_t* Data, size_t Size) {
  uint16_t C = 0xFFFF;
  for (size_t i = 0; i < Size; ++i) C = Crc16CcittStep(Data[i], C);
  return C;
}
// A bit outside 0 to 16 gives an empty mask: testing it is false, and setting or clearing it
// changes nothing.
uint32_t BitMask(int Bit) { return Bit >= 0 && Bit <= 16 ? 1u << Bit : 0; }

}  // namespace controller

#pragma once
// One record of an Intel HEX file, as the firmware tests and the fuzz seeds write firmware images.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvalin_test {

// ":LLAAAATT<data>CC" without a line end: Type, the low 16 bits of Address, the bytes of Data and
// the checksum that makes the record's bytes sum to zero (ChecksumFix added to it spoils it on
// purpose).
inline std::string HexRecord(int Type, uint32_t Address, const std::vector<uint8_t>& Data, int ChecksumFix = 0) {
  uint32_t Sum = uint32_t(Data.size()) + ((Address >> 8) & 0xFF) + (Address & 0xFF) + uint32_t(Type);
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, ":%02X%04X%02X", unsigned(Data.size()), Address & 0xFFFF, Type);
  std::string Line = Buf;
  for (uint8_t B : Data) {
    std::snprintf(Buf, sizeof Buf, "%02X", B);
    Line += Buf;
    Sum += B;
  }
  std::snprintf(Buf, sizeof Buf, "%02X", unsigned((0x100 - (Sum & 0xFF) + ChecksumFix) & 0xFF));
  return Line + Buf;
}

}  // namespace orvalin_test

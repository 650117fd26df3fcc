#pragma once
// A reply as the jobs read it, by what its bytes are.
#include <cstddef>
#include <cstdint>

#include "controller/requests.h"

namespace controller {

// A copy of the link's reply buffer with its fields named: the command echo (the reply's key),
// the byte after it, which is a status or a settings block's echo depending on the command, and
// the data after that. Feature reports carry the report ID in byte 0; input reports (the Morvin's)
// come without it, so every field of theirs sits one byte earlier.
class TReplyView {
public:
  uint8_t Bytes[LinkBufferSize] = {};
  bool InputReport = false;

  uint8_t Key() const { return At(3); }
  uint8_t Status() const { return At(4); }
  uint8_t BlockEcho() const { return At(4); }
  // Whether the reply carries the key (command echo, and the sub-command echo and packet number
  // where it gives them).
  bool Carries(TReplyKey K) const { return K.CarriedBy(Bytes, LinkBufferSize, 3 - Shift()); }
  // The data from the byte after the status: one byte, and big-endian fields of 2, 3 and 4 bytes.
  const uint8_t* Data() const { return Bytes + 5 - Shift(); }
  uint8_t Data(size_t I) const { return Data()[I]; }
  uint32_t Data16(size_t I) const { return uint32_t(Data(I)) << 8 | Data(I + 1); }
  uint32_t Data24(size_t I) const { return uint32_t(Data(I)) << 16 | Data16(I + 1); }
  uint32_t Data32(size_t I) const { return uint32_t(Data(I)) << 24 | Data24(I + 1); }

private:
  size_t Shift() const { return InputReport ? 1 : 0; }
  uint8_t At(size_t I) const { return Bytes[I - Shift()]; }
};

}  // namespace controller

/*
 * Unpacks a gzip stream in memory: the header is read byte by byte, the deflate data is rewrapped
 * with a zlib header and trailer, and one inflate loop expands it. Dest is written only after that
 * loop has reached the end of the stream and zlib has accepted the checksum. A bad header, a short
 * read in it and a negative zlib code raise the same exception type, with texts from one table.
 */
#include "report/gzip.h"

#include <zlib.h>

namespace {

const char* ZLibMessage(int Code) {
  switch (Code) {
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    default: return "unknown error";
  }
}

[[noreturn]] void DataError() { throw EZDecompressionError(ZLibMessage(Z_DATA_ERROR)); }

uint8_t ReadByte(TStream& Source) {
  uint8_t B;
  if (Source.Read(&B, 1) != 1) DataError();
  return B;
}

constexpr uint8_t kFlagName = 0x08;
// Each of these would put more bytes between the fixed header and the data, and they would be
// inflated as if they were data.
constexpr uint8_t kFlagsNotTaken = 0x02 | 0x04 | 0x10;  // header CRC, extra field, comment

}  // namespace

int CheckInflateResult(int Code) {
  if (Code < 0) throw EZDecompressionError(ZLibMessage(Code));
  return Code;
}

std::vector<uint8_t> InflateBuffer(const void* InBuffer, int32_t InSize, int32_t OutEstimate) {
  if (InSize < 0) InSize = 0;
  // 300 input bytes give a step of 512; an empty input gives 0.
  const size_t Step = (size_t(InSize) + 255) / 256 * 256;
  std::vector<uint8_t> Out(OutEstimate != 0 ? size_t(OutEstimate) : Step);
  z_stream Z{};
  Z.next_in = static_cast<Bytef*>(const_cast<void*>(InBuffer));
  Z.avail_in = uInt(InSize);
  Z.next_out = Out.data();
  Z.avail_out = uInt(Out.size());
  CheckInflateResult(inflateInit(&Z));
  try {
    while (CheckInflateResult(inflate(&Z, Z_NO_FLUSH)) != Z_STREAM_END) {
      // Without room to grow (an empty input) nothing more can come out.
      if (Step == 0) CheckInflateResult(Z_BUF_ERROR);
      // Growing may move the buffer, so the write position is worked out again from total_out.
      Out.resize(Out.size() + Step);
      Z.next_out = Out.data() + Z.total_out;
      Z.avail_out = uInt(Step);
    }
  } catch (...) {
    inflateEnd(&Z);
    throw;
  }
  CheckInflateResult(inflateEnd(&Z));
  Out.resize(Z.total_out);
  Out.shrink_to_fit();
  return Out;
}

std::string ReadGzipStream(TStream& Source, TStream& Dest) {
  uint8_t Id[4];
  for (uint8_t& B : Id) B = ReadByte(Source);
  // Without the signature the checksum field is not defined: refuse rather than guess.
  if (Id[0] != 0x1F || Id[1] != 0x8B || Id[2] != 8 || (Id[3] & kFlagsNotTaken) != 0) DataError();
  uint8_t Checksum[4];
  for (uint8_t& B : Checksum) B = ReadByte(Source);
  ReadByte(Source);  // XFL
  ReadByte(Source);  // OS
  std::string FileName;
  if (Id[3] & kFlagName)
    for (uint8_t B; (B = ReadByte(Source)) != 0;) FileName += char(B);

  // The 8 bytes left out are gzip's own trailer, so the gzip stream must end where Source ends. Of
  // 100 bytes with a 16-byte header, 76 remain.
  int64_t DataSize = Source.Size() - Source.Position() - 8;
  if (DataSize < 0) DataError();
  // Two bytes of zlib header go in front and four of Adler-32 behind, so 76 becomes 82.
  std::vector<uint8_t> Packed(size_t(DataSize) + 6);
  Packed[0] = 0x78;
  Packed[1] = 0xDA;
  Source.ReadBuffer(Packed.data() + 2, int32_t(DataSize));
  std::copy(Checksum, Checksum + 4, Packed.end() - 4);
  std::vector<uint8_t> Data = InflateBuffer(Packed.data(), int32_t(Packed.size()));
  if (!Data.empty()) Dest.WriteBuffer(Data.data(), int32_t(Data.size()));
  return FileName;
}

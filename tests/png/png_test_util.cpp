/*
 * Builds PNG files in memory for the tests and takes saved ones apart. Raw rows pass through Zlib
 * into Chunk, and PngFile puts the signature in front of the joined chunks without checking them,
 * so malformed files can be made as well. LoadBytes and SaveBytes carry such arrays to and from a
 * picture through a memory stream.
 */
#include "png/png_test_util.h"

#include <zlib.h>

#include <cstdlib>

namespace pngtest {

TBytes Chunk(const char* Type, const TBytes& Data, bool BadCrc) {
  TBytes b;
  PutBE32(b, uint32_t(Data.size()));
  b.insert(b.end(), Type, Type + 4);
  b.insert(b.end(), Data.begin(), Data.end());
  uLong c = crc32(0, reinterpret_cast<const Bytef*>(Type), 4);
  // Empty data must be skipped: crc32 returns its start value for a null pointer, which would lose
  // the CRC of the type.
  if (!Data.empty()) c = crc32(c, Data.data(), uInt(Data.size()));
  PutBE32(b, uint32_t(c) ^ (BadCrc ? 1u : 0u));
  return b;
}

TBytes Ihdr(uint32_t W, uint32_t H, uint8_t Depth, uint8_t ColourType, uint8_t Interlace, uint8_t Compression) {
  TBytes d;
  PutBE32(d, W);
  PutBE32(d, H);
  d.insert(d.end(), {Depth, ColourType, Compression, 0, Interlace});
  return Chunk("IHDR", d);
}

TBytes Zlib(const TBytes& Raw, int Level) {
  // compressBound gives the worst-case size, so compress2 has room enough; n then becomes the real
  // length.
  uLongf n = compressBound(uLong(Raw.size()));
  TBytes out(n);
  compress2(out.data(), &n, Raw.data(), uLong(Raw.size()), Level);
  out.resize(n);
  return out;
}

TBytes PngFile(const std::vector<TBytes>& Chunks) {
  TBytes f = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (auto& c : Chunks) f.insert(f.end(), c.begin(), c.end());
  return f;
}

TBytes SimpleRgbFile(uint32_t W, uint32_t H, uint32_t Seed) {
  TBytes raw;
  for (uint32_t y = 0; y < H; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < 3 * W; ++x) raw.push_back(uint8_t(x * 7 + y * 13 + Seed));
  }
  return PngFile({Ihdr(W, H, 8, 2), Chunk("IDAT", Zlib(raw)), Chunk("IEND", {})});
}

void LoadBytes(TPngImage& Image, const TBytes& Bytes) {
  TMemoryStream m;
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  // Writing left the position at the end, so loading would find nothing without this.
  m.SetPosition(0);
  Image.LoadFromStream(m);
}

TBytes SaveBytes(TPngImage& Image) {
  TMemoryStream m;
  Image.SaveToStream(m);
  return TBytes(m.Memory(), m.Memory() + m.Size());
}

std::vector<TChunkInfo> ListChunks(const TBytes& File) {
  std::vector<TChunkInfo> out;
  size_t p = 8;
  while (p + 12 <= File.size()) {
    uint32_t n = uint32_t(File[p]) << 24 | uint32_t(File[p + 1]) << 16 | uint32_t(File[p + 2]) << 8 | File[p + 3];
    // Stops quietly at a chunk that runs past the end.
    if (p + 12 + n > File.size()) break;
    out.push_back({std::string(File.begin() + long(p) + 4, File.begin() + long(p) + 8),
                   TBytes(File.begin() + long(p) + 8, File.begin() + long(p) + 8 + n)});
    p += 12 + n;
  }
  return out;
}

std::string DataDir() {
  const char* d = std::getenv("ORVALIN_DATA");
  return d ? d : ORVALIN_SOURCE_DIR "/tests/data";
}

}  // namespace pngtest

#pragma once
// Helpers shared by the PNG tests: building PNG byte streams chunk by chunk and loading them.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_image.h"

namespace pngtest {

using TBytes = std::vector<uint8_t>;

inline void PutBE32(TBytes& B, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) B.push_back(uint8_t(V >> s));
}

// One chunk in stream format with a correct CRC (unless BadCrc).
TBytes Chunk(const char* Type, const TBytes& Data, bool BadCrc = false);
TBytes Ihdr(uint32_t W, uint32_t H, uint8_t Depth, uint8_t ColourType, uint8_t Interlace = 0,
            uint8_t Compression = 0);
TBytes Zlib(const TBytes& Raw, int Level = 6);
// Signature followed by the chunks.
TBytes PngFile(const std::vector<TBytes>& Chunks);
// An 8-bit RGB image whose rows use filter 0.
TBytes SimpleRgbFile(uint32_t W, uint32_t H, uint32_t Seed = 1);

void LoadBytes(TPngImage& Image, const TBytes& Bytes);
TBytes SaveBytes(TPngImage& Image);

struct TChunkInfo {
  std::string Type;
  TBytes Data;
};
// Splits a PNG byte stream into its chunks (no checks).
std::vector<TChunkInfo> ListChunks(const TBytes& File);

std::string DataDir();

}  // namespace pngtest

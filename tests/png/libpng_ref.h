#pragma once
// Independent reference: decoding and encoding through the system libpng (tests and benchmarks only).
#include <cstdint>
#include <string>
#include <vector>

namespace pngref {

struct TDecoded {
  uint32_t Width = 0, Height = 0;
  int ColourType = 0, BitDepth = 0;
  bool HasGamma = false;
  uint32_t Gamma = 0;            // gAMA value (gamma x 100000) when HasGamma
  std::vector<uint8_t> Rgba;     // 8-bit RGBA: palette and low depths expanded, tRNS to alpha, 16 bits truncated
};

// Returns false (with Error set) when libpng refuses the data.
// Keep16 keeps 16-bit samples (two bytes each, most significant first) instead of truncating them.
bool Decode(const std::vector<uint8_t>& File, TDecoded& Out, std::string& Error, bool Keep16 = false);

struct TEncodeSpec {
  uint32_t Width = 0, Height = 0;
  int ColourType = 2, BitDepth = 8;
  bool Interlace = false;
  int Filters = -1;                        // libpng filter mask (PNG_FILTER_*), -1 for libpng's default
  int Level = -1;                          // zlib level, -1 for libpng's default
  std::vector<uint8_t> Rows;               // raw PNG rows (unfiltered, packed as in the file), top-down
  std::vector<uint8_t> Palette;            // RGB triples for colour type 3
  std::vector<uint8_t> Trns;               // raw tRNS bytes (alpha per entry, or a 16-bit key sample)
  uint32_t Gamma = 0;                      // gAMA when not 0
};

std::vector<uint8_t> Encode(const TEncodeSpec& Spec);

std::vector<uint8_t> ReadFile(const std::string& Name);

}  // namespace pngref

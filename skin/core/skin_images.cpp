/*
 * Reads BMP files into 32-bit pixels and writes 24-bit ones, working on byte strings throughout.
 * DecodeBmp checks every header value and size before it touches Out, so a refused file leaves Out
 * as it was. Files without alpha then pass through ApplySkinAlphaRule, which gives the key word
 * its place; EncodeBmp24 drops alpha, and decoding its output restores that rule.
 */
#include "skin/core/skin_images.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace skin {

namespace {
// Assembles little-endian bytes without checking bounds, so the caller must make sure that P + 4
// lies within D.
uint32_t U32(const std::string& D, size_t P) {
  const auto* p = reinterpret_cast<const uint8_t*>(D.data() + P);
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const std::string& D, size_t P) {
  const auto* p = reinterpret_cast<const uint8_t*>(D.data() + P);
  return uint16_t(p[0] | (p[1] << 8));
}
void Put32(std::string& D, uint32_t V) {
  for (int i = 0; i < 4; ++i) D += char((V >> (8 * i)) & 0xFF);
}
void Put16(std::string& D, uint16_t V) {
  D += char(V & 0xFF);
  D += char(V >> 8);
}
}  // namespace

void ApplySkinAlphaRule(TkBitmap32& Bmp) {
  for (auto& p : Bmp.Pixels()) p = (p & 0xFFFFFF) == 0xFF00FF ? KeyPixel : (p | 0xFF000000u);
}

bool DecodeBmp(const std::string& D, TkBitmap32& Out) {
  if (D.size() < 54 || D[0] != 'B' || D[1] != 'M') return false;
  const uint32_t offBits = U32(D, 10), hdr = U32(D, 14);
  // The sum is done in 64 bits because a header size near the 32-bit limit would wrap and pass.
  if (hdr < 40 || 14 + uint64_t(hdr) > D.size()) return false;
  const int32_t w = int32_t(U32(D, 18)), hRaw = int32_t(U32(D, 22));
  const uint16_t bits = U16(D, 28);
  const uint32_t comp = U32(D, 30), used = U32(D, 46);
  // INT32_MIN has no positive counterpart, so it must be refused before the height is negated.
  if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN || w > 32768) return false;
  const bool topDown = hRaw < 0;
  const int h = topDown ? -hRaw : hRaw;
  if (h > 32768 || !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32)) return false;
  if (!(comp == 0 || (comp == 3 && bits == 32))) return false;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits make 120 bits, rounded up to 16 bytes.
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  // Checking offBits first keeps the subtraction from wrapping, and dividing avoids a product of
  // stride and height.
  if (offBits > D.size() || (D.size() - offBits) / stride < size_t(h)) return false;
  uint32_t pal[256] = {};
  if (bits <= 8) {
    // A count of 0 means the full palette for the depth, such as 16 entries for 4 bits. Entries
    // the file does not supply stay 0 and end up as opaque black.
    const uint32_t n = used ? std::min<uint32_t>(used, 256) : (1u << bits);
    const size_t pp = 14 + hdr;
    if (pp + n * 4 > offBits) return false;
    for (uint32_t i = 0; i < n; ++i) pal[i] = U32(D, pp + 4 * i) & 0xFFFFFF;
  }
  Out.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    // Bottom-up files store the last row first, so with h 10 the top row, y 0, is read from stored
    // row 9.
    const auto* row = reinterpret_cast<const uint8_t*>(D.data() + offBits + stride * size_t(topDown ? y : h - 1 - y));
    uint32_t* o = Out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        case 32: o[x] = uint32_t(row[4 * x]) | (uint32_t(row[4 * x + 1]) << 8) | (uint32_t(row[4 * x + 2]) << 16) |
                        (uint32_t(row[4 * x + 3]) << 24); break;
        case 24: o[x] = uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16); break;
        case 8: o[x] = pal[row[x]]; break;
        // The left pixel of a byte sits in its high bits, here and in the 1-bit case.
        case 4: o[x] = pal[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        default: o[x] = pal[(row[x / 8] >> (7 - x % 8)) & 1]; break;
      }
    }
  }
  if (bits != 32) ApplySkinAlphaRule(Out);
  return true;
}

std::string EncodeBmp24(const TkBitmap32& B) {
  // Width 5 gives (15 + 3) / 4 * 4 = 16, so each row ends with one padding byte.
  const size_t stride = (size_t(B.Width()) * 3 + 3) / 4 * 4;
  const uint32_t size = uint32_t(54 + stride * B.Height());
  std::string d = "BM";
  Put32(d, size);
  Put32(d, 0);
  Put32(d, 54);
  Put32(d, 40);
  Put32(d, uint32_t(B.Width()));
  Put32(d, uint32_t(B.Height()));
  Put16(d, 1);
  Put16(d, 24);
  Put32(d, 0);
  Put32(d, uint32_t(stride * B.Height()));
  Put32(d, 2835);
  Put32(d, 2835);
  Put32(d, 0);
  Put32(d, 0);
  // The height above is written as a positive number, which means bottom-up, so the rows must go
  // out last to first.
  for (int y = B.Height() - 1; y >= 0; --y) {
    const uint32_t* r = B.ScanLine(y);
    size_t n = 0;
    for (int x = 0; x < B.Width(); ++x, n += 3) {
      d += char(r[x] & 0xFF);
      d += char((r[x] >> 8) & 0xFF);
      d += char((r[x] >> 16) & 0xFF);
    }
    for (; n < stride; ++n) d += '\0';
  }
  return d;
}

}  // namespace skin

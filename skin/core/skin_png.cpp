#include "skin/core/skin_png.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "png/png_chunks.h"
#include "skin/core/color_manager.h"

namespace skin {

uint32_t UpdateCrc(uint32_t Crc, const void* Data, size_t Size) {
  if (!Data) return 0;
  return ~png::PngCrcUpdate(~Crc, Data, Size);
}

namespace {

// Images above this many pixels are refused rather than allocated.
constexpr uint64_t MaxPixels = uint64_t(1) << 24;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
bool TypeIs(const char* T, const char* Code) {
  for (int i = 0; i < 4; ++i)
    if ((uint8_t(T[i]) & 0xDF) != (uint8_t(Code[i]) & 0xDF)) return false;
  return true;
}

struct TChunk {
  uint32_t Length = 0;
  char Type[4] = {};
  size_t DataPos = 0;
};

class TReader {
public:
  explicit TReader(const std::string& D) : FData(D) {}
  // Reads the next chunk header; the data must lie inside the stream (the length is never trusted).
  TChunk Next() {
    if (FPos > FData.size() || FData.size() - FPos < 8) throw EReadError("Stream read error");
    TChunk c;
    const auto* p = reinterpret_cast<const uint8_t*>(FData.data() + FPos);
    c.Length = BigEndian32(p);
    std::memcpy(c.Type, p + 4, 4);
    c.DataPos = FPos + 8;
    if (c.Length > 0x7FFFFFFFu || FData.size() - c.DataPos < uint64_t(c.Length) + 4) throw EReadError("Stream read error");
    FPos = c.DataPos + c.Length + 4;
    return c;
  }
  const uint8_t* Data(const TChunk& c) const { return reinterpret_cast<const uint8_t*>(FData.data() + c.DataPos); }
  void CheckCrc(const TChunk& c) const {
    uint32_t crc = UpdateCrc(0, c.Type, 4);
    crc = UpdateCrc(crc, Data(c), c.Length);
    if (crc != BigEndian32(Data(c) + c.Length)) throw EInvalidGraphic(PngCrcErrorText);
  }
  void Seek(size_t P) { FPos = P; }

private:
  const std::string& FData;
  size_t FPos = 8;
};

}  // namespace

void TPNGGraphic::LoadFromString(const std::string& D) {
  static const uint8_t Sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bitmap = TkBitmap32();
  GammaPresent = false;
  FileGamma = 1;
  TransparentColor = clNoTint;
  BackgroundColor = 0xFFFFFF;
  HasAlpha = false;
  // Header check.
  if (D.size() < 8 || std::memcmp(D.data(), Sig, 8) != 0) throw EInvalidGraphic(PngInvalidFormatText);
  TReader r(D);
  TChunk ih;
  try {
    ih = r.Next();
  } catch (const EReadError&) {
    throw EInvalidGraphic(PngInvalidFormatText);
  }
  if (!TypeIs(ih.Type, "IHDR") || ih.Length < 13) throw EInvalidGraphic(PngInvalidFormatText);
  const uint8_t* h = r.Data(ih);
  const uint32_t W = BigEndian32(h), H = BigEndian32(h + 4);
  if (W == 0 || H == 0) throw EInvalidGraphic(PngInvalidFormatText);
  r.CheckCrc(ih);
  BitDepth = h[8];
  ColorType = h[9];
  Interlaced = h[12] == 1;
  if (h[10] != 0) throw EInvalidGraphic(PngCompressionSchemeText);
  // Formats the reader accepts.
  const int d = BitDepth;
  bool ok = false;
  int samples = 1;
  switch (ColorType) {
    case 0: ok = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
    case 2: ok = d == 8 || d == 16; samples = 3; break;
    case 3: ok = d == 1 || d == 2 || d == 4 || d == 8; break;
    case 4: ok = d == 8 || d == 16; samples = 2; break;
    case 6: ok = d == 8 || d == 16; samples = 4; break;
  }
  if (!ok) throw EInvalidGraphic(PngColorFormatText);
  if (W > 0x7FFFFFFFu || H > 0x7FFFFFFFu || uint64_t(W) * H > MaxPixels) throw EInvalidGraphic(PngInvalidFormatText);
  HasAlpha = ColorType == 6;
  const int bpp = std::max(1, d * samples / 8);               // bytes per complete pixel (filters)
  const uint32_t maxSample = d == 16 ? 65535u : (1u << d) - 1;

  uint8_t gamma[256];
  for (int i = 0; i < 256; ++i) gamma[i] = uint8_t(i);
  uint32_t palette[256] = {};  // pixel words (alpha 255)
  std::string idat;
  bool idatDone = false;
  // Chunk loop: gather the image data, act on the ancillary chunks the reader knows.
  for (;;) {
    const TChunk c = r.Next();
    if (TypeIs(c.Type, "IEND")) break;
    if (TypeIs(c.Type, "IDAT")) {
      if (idatDone) continue;  // image data after other chunks are read and skipped
      r.CheckCrc(c);
      idat.append(reinterpret_cast<const char*>(r.Data(c)), c.Length);
      continue;
    }
    if (!idat.empty()) idatDone = true;
    if (TypeIs(c.Type, "PLTE")) {
      if (c.Length % 3 != 0) throw EInvalidGraphic(PngPaletteText);
      r.CheckCrc(c);
      if (ColorType == 3) {
        const uint8_t* p = r.Data(c);
        const uint32_t n = std::min<uint32_t>(256, c.Length / 3);
        for (uint32_t i = 0; i < n; ++i)
          palette[i] = 0xFF000000u | (uint32_t(p[3 * i]) << 16) | (uint32_t(p[3 * i + 1]) << 8) | p[3 * i + 2];
      }
    } else if (TypeIs(c.Type, "gAMA")) {
      r.CheckCrc(c);
      if (c.Length >= 4) {
        FileGamma = BigEndian32(r.Data(c)) / 100000.0;
        GammaPresent = true;
        TColorManager colours;
        colours.SetGammaPair(float(FileGamma > 0 ? FileGamma : 1.0), 2.2f);
        std::copy_n(colours.GammaTable(), 256, gamma);
      }
    } else if (TypeIs(c.Type, "bKGD") || TypeIs(c.Type, "tRNS")) {
      r.CheckCrc(c);
      const bool bg = TypeIs(c.Type, "bKGD");
      const uint8_t* p = r.Data(c);
      // Sample values outside the bit depth are cut to its range rather than overflowing the rescale.
      auto sample = [&](uint32_t off) -> uint32_t {
        if (off + 2 > c.Length) return 0;
        const uint32_t v = std::min<uint32_t>((uint32_t(p[off]) << 8) | p[off + 1], maxSample);
        if (d == 16) return MulDiv16(v, 255, 65535);
        if (d == 2) return MulDiv16(v, 15, 3);
        return v & 0xFF;
      };
      TColor col = clNoTint;
      if (ColorType == 0 || (bg && ColorType == 4)) {
        const uint32_t g = sample(0);
        col = bg ? TColor(g) : TColor(g | (g << 8) | (g << 16));
      } else if (ColorType == 2 || (bg && ColorType == 6)) {
        col = TColor(sample(0) | (sample(2) << 8) | (sample(4) << 16));
      } else if (bg && ColorType == 3 && c.Length >= 1) {
        col = TColor(p[0]);
      }
      if (col != clNoTint) (bg ? BackgroundColor : TransparentColor) = col;
    } else if (!(c.Type[0] & 0x20)) {
      throw EInvalidGraphic(PngCriticalChunkText);
    }
  }

  // The converted colour of one pixel's samples (16-bit samples are big-endian).
  auto sampleAt = [&](const uint8_t* row, uint32_t x, int s) -> uint32_t {
    if (d == 16) {
      const uint8_t* q = row + (size_t(x) * samples + s) * 2;
      return (uint32_t(q[0]) << 8) | q[1];
    }
    if (d == 8) return row[size_t(x) * samples + s];
    const size_t bit = size_t(x) * d;
    return (row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
  };
  auto to8 = [&](uint32_t v) -> uint32_t { return d == 16 ? MulDiv16(v, 255, 65535) : (d == 8 ? v : v * 255 / maxSample); };
  auto pixel = [&](const uint8_t* row, uint32_t x) -> uint32_t {
    switch (ColorType) {
      case 0:
      case 4: {
        const uint32_t g = gamma[to8(sampleAt(row, x, 0))];
        return 0xFF000000u | (g << 16) | (g << 8) | g;
      }
      case 2:
        return 0xFF000000u | (uint32_t(gamma[to8(sampleAt(row, x, 0))]) << 16) |
               (uint32_t(gamma[to8(sampleAt(row, x, 1))]) << 8) | gamma[to8(sampleAt(row, x, 2))];
      case 3: {
        const uint32_t p = palette[sampleAt(row, x, 0)];
        return 0xFF000000u | (uint32_t(gamma[(p >> 16) & 0xFF]) << 16) | (uint32_t(gamma[(p >> 8) & 0xFF]) << 8) |
               gamma[p & 0xFF];
      }
      default:
        return (to8(sampleAt(row, x, 3)) << 24) | (uint32_t(gamma[to8(sampleAt(row, x, 0))]) << 16) |
               (uint32_t(gamma[to8(sampleAt(row, x, 1))]) << 8) | gamma[to8(sampleAt(row, x, 2))];
    }
  };

  // The background fills the picture first, so rows the data never reach show it.
  Bitmap.SetSize(int(W), int(H), ColorToPixel(BackgroundColor, 255));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EGraphicCompression(Lz77ErrorText);
  z.next_in = reinterpret_cast<Bytef*>(idat.data());
  z.avail_in = uInt(idat.size());
  bool streamEnded = false, inputGone = false;
  // Fills Row with Count bytes; false when the data ran out (the row is then left as it is).
  auto readRow = [&](uint8_t* Row, size_t Count) -> bool {
    if (inputGone) return false;
    z.next_out = Row;
    z.avail_out = uInt(Count);
    while (z.avail_out > 0) {
      if (streamEnded) throw EInvalidGraphic(PngExtraDataText);
      if (z.avail_in == 0) {
        inputGone = true;
        return false;
      }
      const int rc = inflate(&z, Z_PARTIAL_FLUSH);
      if (rc == Z_STREAM_END) {
        streamEnded = true;
        if (z.avail_out > 0) throw EInvalidGraphic(PngExtraDataText);
      } else if (rc != Z_OK) {
        throw EInvalidGraphic(PngCompressionErrorText);
      }
    }
    return true;
  };
  auto unfilter = [&](uint8_t* row, const uint8_t* prior, size_t n) {
    const uint8_t type = row[0];
    uint8_t* c = row + 1;
    const uint8_t* p = prior + 1;
    for (size_t i = 0; i < n; ++i) {
      const int a = i >= size_t(bpp) ? c[i - bpp] : 0, b = p[i], cc = i >= size_t(bpp) ? p[i - bpp] : 0;
      switch (type) {
        case 1: c[i] = uint8_t(c[i] + a); break;
        case 2: c[i] = uint8_t(c[i] + b); break;
        case 3: c[i] = uint8_t(c[i] + (a + b) / 2); break;
        case 4: c[i] = uint8_t(c[i] + png::PaethPick(a, b, cc)); break;
        default: break;
      }
    }
  };
  try {
    const size_t fullRow = (size_t(W) * d + 7) / 8 * samples + 1;
    std::vector<uint8_t> cur(fullRow), prev(fullRow);
    auto pass = [&](uint32_t x0, uint32_t dx, uint32_t y0, uint32_t dy) {
      if (x0 >= W || y0 >= H) return;
      const uint32_t pw = (W - x0 + dx - 1) / dx;
      const size_t rowBytes = (size_t(pw) * d + 7) / 8 * samples;
      std::fill(prev.begin(), prev.end(), 0);
      for (uint32_t y = y0; y < H; y += dy) {
        if (!readRow(cur.data(), rowBytes + 1)) return;
        unfilter(cur.data(), prev.data(), rowBytes);
        uint32_t* out = Bitmap.ScanLine(int(y));
        for (uint32_t i = 0; i < pw; ++i) out[x0 + i * dx] = pixel(cur.data() + 1, i);
        std::swap(cur, prev);
      }
    };
    if (Interlaced) {
      for (const auto& P : png::Adam7Passes) pass(P.FirstColumn, P.ColumnStep, P.FirstRow, P.RowStep);
    } else {
      pass(0, 1, 0, 1);
    }
    // Compressed data left over after the last row, or bytes after the end of the zlib stream.
    if (!streamEnded && !inputGone && z.avail_in > 0) {
      uint8_t spare;
      z.next_out = &spare;
      z.avail_out = 1;
      const int rc = inflate(&z, Z_PARTIAL_FLUSH);
      if (rc == Z_OK && z.avail_out == 0) throw EInvalidGraphic(PngExtraDataText);
      if (rc < 0 && rc != Z_BUF_ERROR) throw EInvalidGraphic(PngCompressionErrorText);
      if (rc == Z_STREAM_END) streamEnded = true;
    }
    if (streamEnded && z.avail_in > 0) throw EInvalidGraphic(PngExtraDataText);
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
}

}  // namespace skin

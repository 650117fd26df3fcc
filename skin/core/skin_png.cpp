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

// What the header says about the samples, as the decoding steps need it.
struct TFormat {
  uint32_t W = 0, H = 0;
  int ColorType = 0;
  int Depth = 0;
  int Samples = 1;           // samples per pixel
  int Bpp = 1;               // bytes per complete pixel (filters)
  uint32_t MaxSample = 0;
};

// What the ancillary chunks give the decoding: the gamma table and the palette.
struct TColourTables {
  uint8_t Gamma[256];
  uint32_t Palette[256] = {};  // pixel words (alpha 255)
  TColourTables() {
    for (int i = 0; i < 256; ++i) Gamma[i] = uint8_t(i);
  }
};

// The signature and IHDR: the picture's size and a sample format the reader accepts.
TFormat ReadHeader(const std::string& D, TReader& r, TPNGGraphic& G) {
  static const uint8_t Sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (D.size() < 8 || std::memcmp(D.data(), Sig, 8) != 0) throw EInvalidGraphic(PngInvalidFormatText);
  TChunk ih;
  try {
    ih = r.Next();
  } catch (const EReadError&) {
    throw EInvalidGraphic(PngInvalidFormatText);
  }
  if (!TypeIs(ih.Type, "IHDR") || ih.Length < 13) throw EInvalidGraphic(PngInvalidFormatText);
  const uint8_t* h = r.Data(ih);
  TFormat F;
  F.W = BigEndian32(h);
  F.H = BigEndian32(h + 4);
  if (F.W == 0 || F.H == 0) throw EInvalidGraphic(PngInvalidFormatText);
  r.CheckCrc(ih);
  G.BitDepth = h[8];
  G.ColorType = h[9];
  G.Interlaced = h[12] == 1;
  if (h[10] != 0) throw EInvalidGraphic(PngCompressionSchemeText);
  const int d = G.BitDepth;
  bool ok = false;
  switch (G.ColorType) {
    case 0: ok = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
    case 2: ok = d == 8 || d == 16; F.Samples = 3; break;
    case 3: ok = d == 1 || d == 2 || d == 4 || d == 8; break;
    case 4: ok = d == 8 || d == 16; F.Samples = 2; break;
    case 6: ok = d == 8 || d == 16; F.Samples = 4; break;
  }
  if (!ok) throw EInvalidGraphic(PngColorFormatText);
  if (F.W > 0x7FFFFFFFu || F.H > 0x7FFFFFFFu || uint64_t(F.W) * F.H > MaxPixels)
    throw EInvalidGraphic(PngInvalidFormatText);
  G.HasAlpha = G.ColorType == 6;
  F.ColorType = G.ColorType;
  F.Depth = d;
  F.Bpp = std::max(1, d * F.Samples / 8);
  F.MaxSample = d == 16 ? 65535u : (1u << d) - 1;
  return F;
}

void ReadPalette(const TReader& r, const TChunk& c, const TFormat& F, TColourTables& T) {
  if (c.Length % 3 != 0) throw EInvalidGraphic(PngPaletteText);
  r.CheckCrc(c);
  if (F.ColorType != 3) return;
  const uint8_t* p = r.Data(c);
  const uint32_t n = std::min<uint32_t>(256, c.Length / 3);
  for (uint32_t i = 0; i < n; ++i)
    T.Palette[i] = 0xFF000000u | (uint32_t(p[3 * i]) << 16) | (uint32_t(p[3 * i + 1]) << 8) | p[3 * i + 2];
}

void ReadGamma(const TReader& r, const TChunk& c, TColourTables& T, TPNGGraphic& G) {
  r.CheckCrc(c);
  if (c.Length < 4) return;
  G.FileGamma = BigEndian32(r.Data(c)) / 100000.0;
  G.GammaPresent = true;
  TColorManager colours;
  colours.SetGammaPair(float(G.FileGamma > 0 ? G.FileGamma : 1.0), 2.2f);
  std::copy_n(colours.GammaTable(), 256, T.Gamma);
}

// bKGD (the background colour) and tRNS (the transparent colour) share their layout.
void ReadKeyColour(const TReader& r, const TChunk& c, const TFormat& F, TPNGGraphic& G) {
  r.CheckCrc(c);
  const bool bg = TypeIs(c.Type, "bKGD");
  const uint8_t* p = r.Data(c);
  const int d = F.Depth;
  // Sample values outside the bit depth are cut to its range rather than overflowing the rescale.
  auto sample = [&](uint32_t off) -> uint32_t {
    if (off + 2 > c.Length) return 0;
    const uint32_t v = std::min<uint32_t>((uint32_t(p[off]) << 8) | p[off + 1], F.MaxSample);
    if (d == 16) return MulDiv16(v, 255, 65535);
    if (d == 2) return MulDiv16(v, 15, 3);
    return v & 0xFF;
  };
  TColor col = clNoTint;
  if (F.ColorType == 0 || (bg && F.ColorType == 4)) {
    const uint32_t g = sample(0);
    col = bg ? TColor(g) : TColor(g | (g << 8) | (g << 16));
  } else if (F.ColorType == 2 || (bg && F.ColorType == 6)) {
    col = TColor(sample(0) | (sample(2) << 8) | (sample(4) << 16));
  } else if (bg && F.ColorType == 3 && c.Length >= 1) {
    col = TColor(p[0]);
  }
  if (col != clNoTint) (bg ? G.BackgroundColor : G.TransparentColor) = col;
}

// The chunks up to IEND: gathers the image data and acts on the ancillary chunks the reader knows.
std::string ReadChunks(TReader& r, const TFormat& F, TColourTables& T, TPNGGraphic& G) {
  std::string idat;
  bool idatDone = false;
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
      ReadPalette(r, c, F, T);
    } else if (TypeIs(c.Type, "gAMA")) {
      ReadGamma(r, c, T, G);
    } else if (TypeIs(c.Type, "bKGD") || TypeIs(c.Type, "tRNS")) {
      ReadKeyColour(r, c, F, G);
    } else if (!(c.Type[0] & 0x20)) {
      throw EInvalidGraphic(PngCriticalChunkText);
    }
  }
  return idat;
}

// One pixel of an unfiltered row as a pixel word, through the palette and the gamma table.
class TPixelReader {
public:
  TPixelReader(const TFormat& F, const TColourTables& T) : F(F), T(T) {}
  uint32_t operator()(const uint8_t* row, uint32_t x) const {
    const uint8_t* gamma = T.Gamma;
    switch (F.ColorType) {
      case 0:
      case 4: {
        const uint32_t g = gamma[To8(SampleAt(row, x, 0))];
        return 0xFF000000u | (g << 16) | (g << 8) | g;
      }
      case 2:
        return 0xFF000000u | (uint32_t(gamma[To8(SampleAt(row, x, 0))]) << 16) |
               (uint32_t(gamma[To8(SampleAt(row, x, 1))]) << 8) | gamma[To8(SampleAt(row, x, 2))];
      case 3: {
        const uint32_t p = T.Palette[SampleAt(row, x, 0)];
        return 0xFF000000u | (uint32_t(gamma[(p >> 16) & 0xFF]) << 16) | (uint32_t(gamma[(p >> 8) & 0xFF]) << 8) |
               gamma[p & 0xFF];
      }
      default:
        return (To8(SampleAt(row, x, 3)) << 24) | (uint32_t(gamma[To8(SampleAt(row, x, 0))]) << 16) |
               (uint32_t(gamma[To8(SampleAt(row, x, 1))]) << 8) | gamma[To8(SampleAt(row, x, 2))];
    }
  }

private:
  // Sample s of pixel x (16-bit samples are big-endian).
  uint32_t SampleAt(const uint8_t* row, uint32_t x, int s) const {
    const int d = F.Depth;
    if (d == 16) {
      const uint8_t* q = row + (size_t(x) * F.Samples + s) * 2;
      return (uint32_t(q[0]) << 8) | q[1];
    }
    if (d == 8) return row[size_t(x) * F.Samples + s];
    const size_t bit = size_t(x) * d;
    return (row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
  }
  uint32_t To8(uint32_t v) const {
    return F.Depth == 16 ? MulDiv16(v, 255, 65535) : (F.Depth == 8 ? v : v * 255 / F.MaxSample);
  }
  const TFormat& F;
  const TColourTables& T;
};

// Reverses a row's filter in place; prior is the row above (zeros for a pass's first row).
void Unfilter(uint8_t* row, const uint8_t* prior, size_t n, int bpp) {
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
}

// The zlib stream of the gathered image data, read row by row.
class TRowInflater {
public:
  explicit TRowInflater(std::string& Data) {
    if (inflateInit(&z) != Z_OK) throw EGraphicCompression(Lz77ErrorText);
    z.next_in = reinterpret_cast<Bytef*>(Data.data());
    z.avail_in = uInt(Data.size());
  }
  ~TRowInflater() { inflateEnd(&z); }
  TRowInflater(const TRowInflater&) = delete;
  TRowInflater& operator=(const TRowInflater&) = delete;

  // Fills Row with Count bytes; false when the data ran out (the row is then left as it is).
  bool ReadRow(uint8_t* Row, size_t Count) {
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
  }

  // After the last row: compressed data left over, or bytes after the end of the zlib stream.
  void CheckNothingLeft() {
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
  }

private:
  z_stream z{};
  bool streamEnded = false, inputGone = false;
};

// The rows of the image (or of one Adam7 pass) into the bitmap; rows the data never reach are
// left as they are.
void DecodeRows(const TFormat& F, const TColourTables& T, std::string& Idat, bool Interlaced, TkBitmap32& Bitmap) {
  TRowInflater rows(Idat);
  const TPixelReader pixel(F, T);
  const size_t fullRow = (size_t(F.W) * F.Depth + 7) / 8 * F.Samples + 1;
  std::vector<uint8_t> cur(fullRow), prev(fullRow);
  auto pass = [&](uint32_t x0, uint32_t dx, uint32_t y0, uint32_t dy) {
    if (x0 >= F.W || y0 >= F.H) return;
    const uint32_t pw = (F.W - x0 + dx - 1) / dx;
    const size_t rowBytes = (size_t(pw) * F.Depth + 7) / 8 * F.Samples;
    std::fill(prev.begin(), prev.end(), 0);
    for (uint32_t y = y0; y < F.H; y += dy) {
      if (!rows.ReadRow(cur.data(), rowBytes + 1)) return;
      Unfilter(cur.data(), prev.data(), rowBytes, F.Bpp);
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
  rows.CheckNothingLeft();
}

}  // namespace

void TPNGGraphic::LoadFromString(const std::string& D) {
  Bitmap = TkBitmap32();
  GammaPresent = false;
  FileGamma = 1;
  TransparentColor = clNoTint;
  BackgroundColor = 0xFFFFFF;
  HasAlpha = false;
  TReader r(D);
  const TFormat F = ReadHeader(D, r, *this);
  TColourTables T;
  std::string idat = ReadChunks(r, F, T, *this);
  // The background fills the picture first, so rows the data never reach show it.
  Bitmap.SetSize(int(F.W), int(F.H), ColorToPixel(BackgroundColor, 255));
  DecodeRows(F, T, idat, Interlaced, Bitmap);
}

}  // namespace skin

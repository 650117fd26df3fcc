#pragma once
// TPngImage: a PNG picture held in memory as its chunk list, independent of any drawing layer.
// The header chunk owns the pixels; this class loads and saves the chunk stream, keeps the gamma
// tables and the encoder settings, and offers pixel access and conversion from and to bitmaps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "png/png_chunks.h"

enum TFilter : uint8_t { rfNone = 0, rfSub = 1, rfUp = 2, rfAverage = 3, rfPaeth = 4 };

// One-byte set of row filters: kind k is bit 2^k.
struct TFilters {
  uint8_t Bits = 0;
  constexpr TFilters() = default;
  constexpr TFilters(std::initializer_list<TFilter> L) { for (auto f : L) Bits |= uint8_t(1u << f); }
  static constexpr TFilters FromBits(uint8_t B) { TFilters s; s.Bits = B & 0x1F; return s; }
  constexpr bool Contains(TFilter F) const { return (Bits >> F) & 1; }
  constexpr bool operator==(const TFilters&) const = default;
};

enum TPNGTransparencyKind { tkNone, tkKeyColour, tkAlpha };

// The description of a bitmap's pixels handed to CopyFromBitmap: the top row at Bits, row Y at
// Bits + Y * Stride (a bottom-up bitmap gives a negative stride); 1, 4 or 8 bits per pixel with a
// colour table, or 24 (blue, green, red) or 32 (blue, green, red, unused) bits.
struct TPngBitmapSource {
  uint32_t Width = 0, Height = 0;
  int BitsPerPixel = 32;
  const uint8_t* Bits = nullptr;
  ptrdiff_t Stride = 0;
  const png::TRGBQuad* Colours = nullptr;
  uint32_t ColourCount = 0;
};

class TPngImage {
public:
  TPngImage();
  virtual ~TPngImage();
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;

  // Stream and files. Saving a file writes a temporary file beside it and renames it over the target.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

  void ResetImage();
  void ResetGammaTables();
  void CopyFromPNG(const TPngImage& Source);
  // Replaces the content with the bitmap's pixels: palette images below 16 bits, RGB otherwise.
  // Transparent adds a key colour (0x00BBGGRR).
  void CopyFromBitmap(const TPngBitmapSource& Source, bool Transparent = false, uint32_t KeyColour = 0);
  // Replaces the content with 8-bit RGBA pixels (rows top-down, R, G, B, A): an RGB image when every
  // pixel is opaque, an RGB image with alpha otherwise.
  void CopyFromRGBA(uint32_t Width, uint32_t Height, const uint8_t* Pixels);
  // The picture as 8-bit RGBA, rows top-down, in the colours drawing shows.
  std::vector<uint8_t> ToRGBA() const;
  // Row Y (top-down) of that form into Out, 4 bytes a pixel: drawing takes the rows it shows one at
  // a time rather than the whole picture's copy.
  void RowToRGBA(uint32_t Y, uint8_t* Out) const;

  bool HasHeaderChunk() const;
  TChunkIHDR& RequireHeader() const;
  TChunkIHDR* Header() const;
  void RowGeometry(uint32_t& RowBytes, uint32_t& FilterStride) const;
  uint32_t Width() const;
  uint32_t Height() const;
  bool Empty() const { return ChunkList.Count() == 0; }
  TPNGTransparencyKind TransparencyKind() const;
  bool Transparent() const { return TransparencyKind() != tkNone; }
  uint32_t KeyColour() const;

  // Image rows of the header's storage (see TChunkIHDR).
  uint8_t* DibRow(uint32_t Y) const { return RequireHeader().DibRow(Y); }
  uint8_t* AlphaRow(uint32_t Y) const { return RequireHeader().AlphaRow(Y); }
  uint8_t* LowByteRow(uint32_t Y) const { return RequireHeader().LowByteRow(Y); }

  // Pixels as 0x00BBGGRR; outside the picture reads 0 and writes nothing.
  uint32_t ReadPixel(int X, int Y) const;
  void WritePixel(int X, int Y, uint32_t Colour);

  // Replaces the colour table of a palette image with Palette (red, green, blue of each entry).
  void SetPalette(const std::vector<png::TRGBQuad>& Palette) { InstallPalette(Palette, true); }
  void InstallPalette(const std::vector<png::TRGBQuad>& Palette, bool CopyToColourTable);
  void ResizeImage(int NewWidth, int NewHeight);
  void SetWidth(int W) { ResizeImage(W, int(Height())); }
  void SetHeight(int H) { ResizeImage(int(Width()), H); }

  uint32_t IdatDataLimit() const { return FIdatDataLimit; }
  void SetIdatDataLimit(uint32_t Value) { FIdatDataLimit = Value < 65535 ? 65535 : Value; }

  bool GammaIsIdentity() const;

  uint8_t GammaReverse[256];
  uint8_t GammaLookup[256];
  TFilters RowFilterSet{rfSub};
  uint8_t DeflateLevel = 7;
  uint8_t InterlaceMode = 0;
  TPNGList ChunkList;
  // Bytes the compressed text chunks read since the last reset inflated to (bounded by TextInflateLimit).
  size_t InflatedTextBytes = 0;

private:
  uint32_t FIdatDataLimit = 65535;
};

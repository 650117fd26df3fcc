#pragma once
// The chunk object model: one object per chunk of a PNG stream, the chunk classes that give the
// standard chunks their meaning, and the list that keeps them in file order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_errors.h"

class TPngImage;
class TChunkIHDR;

namespace png {

inline constexpr uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// CRC-32 register update (reflected 0xEDB88320): the caller starts with 0xFFFFFFFF and XORs the
// result with 0xFFFFFFFF.
uint32_t PngCrcUpdate(uint32_t Crc, const void* Buffer, size_t Length);
uint32_t ChunkCrc(const char* Type, const uint8_t* Data, size_t Length);

inline uint32_t SwapBytes32(uint32_t V) { return __builtin_bswap32(V); }
inline uint16_t SwapBytes16(uint16_t V) { return uint16_t((V >> 8) | (V << 8)); }
inline uint32_t GetBE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }
inline void PutBE32(uint8_t* P, uint32_t V) {
  P[0] = uint8_t(V >> 24); P[1] = uint8_t(V >> 16); P[2] = uint8_t(V >> 8); P[3] = uint8_t(V);
}

// Reads exactly Count bytes; a stream that ends first is an unexpected end of the image.
void ReadExact(TStream& Stream, void* Buffer, size_t Count);

// A zero-filled block of memory for pixel storage.
class TZeroBlock {
public:
  TZeroBlock() = default;
  explicit TZeroBlock(size_t Size);
  ~TZeroBlock() { Release(); }
  TZeroBlock(TZeroBlock&& Other) noexcept : FData(Other.FData), FSize(Other.FSize), FFrom(Other.FFrom) {
    Other.FData = nullptr;
    Other.FSize = 0;
    Other.FFrom = TFrom::Heap;
  }
  TZeroBlock& operator=(TZeroBlock&& Other) noexcept;
  TZeroBlock(const TZeroBlock&) = delete;
  TZeroBlock& operator=(const TZeroBlock&) = delete;
  uint8_t* Data() const { return FData; }
  size_t Size() const { return FSize; }
  explicit operator bool() const { return FData != nullptr; }

private:
  // Where the block came from, and so how it goes back.
  enum class TFrom : uint8_t { Heap, PixelPages, Reserved };
  void Release();
  uint8_t* FData = nullptr;
  size_t FSize = 0;
  TFrom FFrom = TFrom::Heap;
};

}  // namespace png

// Chunk types compare case-sensitively as four bytes.
struct TChunkType {
  char Chars[4] = {0, 0, 0, 0};
  TChunkType() = default;
  TChunkType(const char* S) { for (int i = 0; i < 4; ++i) Chars[i] = S[i]; }
  bool operator==(const TChunkType& O) const { return std::equal(Chars, Chars + 4, O.Chars); }
  bool IsCritical() const { return (uint8_t(Chars[0]) & 0x20) == 0; }
  std::string Text() const { return std::string(Chars, 4); }
};

namespace png {
// One colour-table entry, in the DIB's byte order.
struct TRGBQuad {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
}  // namespace png

// One chunk. The base class keeps the raw data and writes it back unchanged, which is all an
// ancillary chunk without a class of its own needs.
class TChunk {
public:
  explicit TChunk(TPngImage* Owner);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // The chunk type a class stands for ("" for the base class).
  virtual TChunkType TypeOfClass() const { return {}; }
  // A new, empty chunk of the same class owned by Owner.
  virtual std::unique_ptr<TChunk> NewInstance(TPngImage* Owner) const { return std::make_unique<TChunk>(Owner); }
  virtual void AssignChunk(const TChunk& Source);
  // Reads the data and CRC of a chunk whose length and type have been read.
  virtual bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size);
  virtual bool WriteChunk(TStream& Stream) { return EmitChunk(Stream); }

  bool EmitChunk(TStream& Stream);
  void SetDataSize(uint32_t Size) { ChunkData.resize(Size); }
  uint32_t ChunkDataSize() const { return uint32_t(ChunkData.size()); }
  TChunkIHDR& HeaderChunk() const;
  TPngImage* OwnerImage() const { return FOwner; }

  std::vector<uint8_t> ChunkData;
  TChunkType ChunkType;

protected:
  TPngImage* FOwner;
};

template <class Derived, class Base = TChunk>
class TChunkOf : public Base {
public:
  using Base::Base;
  std::unique_ptr<TChunk> NewInstance(TPngImage* Owner) const override { return std::make_unique<Derived>(Owner); }
};

class TChunkIEND : public TChunkOf<TChunkIEND> {
public:
  explicit TChunkIEND(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "IEND"; }
  TChunkType TypeOfClass() const override { return "IEND"; }
};

// The image header; it owns the pixel storage its fields describe.
//  - DIB: rows bottom-up (image row y at DibBits + RowStride * (Height - 1 - y)), RowStride a multiple
//    of 4, 1/4/8 bits per pixel with a colour table or 24 bits stored blue, green, red.
//  - AlphaPlane: one byte per pixel, top-down, for colour types 4 and 6.
//  - LowBytePlane: the second bytes of 16-bit samples, laid out like the DIB.
//  - AlphaLowPlane: the second bytes of 16-bit alpha samples, laid out like AlphaPlane.
class TChunkIHDR : public TChunkOf<TChunkIHDR> {
public:
  explicit TChunkIHDR(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "IHDR"; }
  TChunkType TypeOfClass() const override { return "IHDR"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;

  void AllocateImage();
  void ReleaseImage();
  // A grey ramp of 2^BitDepth entries (256 for 16 bits) through the owner's decoding gamma table.
  std::vector<png::TRGBQuad> GreyPalette(int BitDepthValue) const;
  void PaletteToDibColours(const std::vector<png::TRGBQuad>& Palette);

  uint8_t* DibRow(uint32_t Y) const { return DibBits.Data() + size_t(RowStride) * (Height - 1 - Y); }
  uint8_t* LowByteRow(uint32_t Y) const {
    return LowBytePlane ? LowBytePlane.Data() + size_t(RowStride) * (Height - 1 - Y) : nullptr;
  }
  uint8_t* AlphaRow(uint32_t Y) const { return AlphaPlane ? AlphaPlane.Data() + size_t(Width) * Y : nullptr; }
  uint8_t* AlphaLowRow(uint32_t Y) const { return AlphaLowPlane ? AlphaLowPlane.Data() + size_t(Width) * Y : nullptr; }

  bool UsesPalette = false;
  int BitsPerPixel = 0;            // of the DIB
  uint32_t ColourCount = 0;        // entries of ColourTable in use
  std::array<png::TRGBQuad, 256> ColourTable{};
  png::TZeroBlock DibBits, AlphaPlane, LowBytePlane, AlphaLowPlane;
  uint32_t Width = 0, Height = 0;
  uint8_t BitDepth = 0, ColourType = 0, CompressionMethod = 0, FilterMethod = 0, InterlaceMethod = 0;
  uint32_t RowStride = 0;
};

class TChunkPLTE : public TChunkOf<TChunkPLTE> {
public:
  explicit TChunkPLTE(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "PLTE"; }
  TChunkType TypeOfClass() const override { return "PLTE"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;
  // Colour-table entry Index as 0x00RRGGBB; raises EPngError past the palette.
  uint32_t PaletteEntry(uint32_t Index) const;

  uint32_t PaletteCount = 0;
};

class TChunktRNS : public TChunkOf<TChunktRNS> {
public:
  explicit TChunktRNS(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "tRNS"; AlphaValues.fill(0); }
  TChunkType TypeOfClass() const override { return "tRNS"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;
  // Colour is 0x00BBGGRR (the class library's RGB value).
  void SetKeyColour(uint32_t Colour);
  uint32_t GetKeyColour() const;

  bool SingleKey = false;
  std::array<uint8_t, 256> AlphaValues{};
};

class TChunkgAMA : public TChunkOf<TChunkgAMA> {
public:
  explicit TChunkgAMA(TPngImage* Owner);
  TChunkType TypeOfClass() const override { return "gAMA"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  uint32_t GammaValue();
  void SetGammaValue(uint32_t Value);
};

class TChunkpHYs : public TChunkOf<TChunkpHYs> {
public:
  explicit TChunkpHYs(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "pHYs"; }
  TChunkType TypeOfClass() const override { return "pHYs"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;

  uint32_t PixelsPerUnitX = 0, PixelsPerUnitY = 0;
  uint8_t UnitSpecifier = 0;
  bool Decoded = true;  // false when the data read could not be understood: it is then written back raw
};

class TChunktIME : public TChunkOf<TChunktIME> {
public:
  explicit TChunktIME(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "tIME"; }
  TChunkType TypeOfClass() const override { return "tIME"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;

  uint16_t Year = 0;
  uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  bool Decoded = true;
};

class TChunktEXt : public TChunkOf<TChunktEXt> {
public:
  explicit TChunktEXt(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "tEXt"; }
  TChunkType TypeOfClass() const override { return "tEXt"; }
  void AssignChunk(const TChunk& Source) override;
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;

  std::string Keyword, Text;
  bool Decoded = true;
};

class TChunkzTXt : public TChunkOf<TChunkzTXt, TChunktEXt> {
public:
  explicit TChunkzTXt(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "zTXt"; }
  TChunkType TypeOfClass() const override { return "zTXt"; }
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;
};

// Image data. Reading inflates every consecutive IDAT chunk straight into the header's storage;
// writing encodes that storage anew, so the object itself keeps no data.
class TChunkIDAT : public TChunkOf<TChunkIDAT> {
public:
  explicit TChunkIDAT(TPngImage* Owner) : TChunkOf(Owner) { ChunkType = "IDAT"; }
  TChunkType TypeOfClass() const override { return "IDAT"; }
  bool ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) override;
  bool WriteChunk(TStream& Stream) override;
};

// The chunks of a picture in file order. The list owns its chunks.
class TPNGList {
public:
  uint32_t Count() const { return uint32_t(FItems.size()); }
  TChunk* ChunkAt(uint32_t Index) const { return Index < FItems.size() ? FItems[Index].get() : nullptr; }
  TChunk* Append(std::unique_ptr<TChunk> Item) { FItems.push_back(std::move(Item)); return FItems.back().get(); }
  std::unique_ptr<TChunk> ExtractItem(TChunk* Item);
  void Clear() { FItems.clear(); }
  template <class T>
  T* FindChunk() const {
    for (auto& c : FItems)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

private:
  std::vector<std::unique_ptr<TChunk>> FItems;
};

namespace png {

// A new chunk of the registered class for Type (a plain TChunk for unknown types), keeping Type.
std::unique_ptr<TChunk> NewChunkForType(TPngImage* Owner, const TChunkType& Type);

// Filter stride and Adam7 geometry shared by the decoder and the encoder.
uint32_t RowBytesFor(uint32_t Pixels, uint8_t ColourType, uint8_t BitDepth);
uint32_t FilterStrideFor(uint8_t ColourType, uint8_t BitDepth);

struct TAdam7Pass {
  uint32_t FirstRow, FirstColumn, RowStep, ColumnStep;
};
inline constexpr TAdam7Pass Adam7Passes[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                             {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
inline uint32_t PassWidth(const TAdam7Pass& P, uint32_t Width) {
  return Width > P.FirstColumn ? (Width - P.FirstColumn + P.ColumnStep - 1) / P.ColumnStep : 0;
}

inline uint8_t PaethPick(int A, int B, int C) {
  int pa = std::abs(B - C), pb = std::abs(A - C), pc = std::abs(A + B - 2 * C);
  if (pa <= pb && pa <= pc) return uint8_t(A);
  if (pb <= pc) return uint8_t(B);
  return uint8_t(C);
}

// Whole-buffer zlib helpers of the compressed text chunk. Inflating stops with an error when the
// text would pass Limit bytes.
bool InflateTextBuffer(const uint8_t* Input, size_t InputSize, std::string& Output, std::string& ErrorText,
                       size_t Limit);
// The bytes the compressed texts of one picture may inflate to, all together (libpng's bound of an
// ancillary chunk).
inline constexpr size_t TextInflateLimit = 8000000;
inline constexpr const char* TextInflateLimitText = "text too long";
bool DeflateTextBuffer(const uint8_t* Input, size_t InputSize, int Level, std::string& ErrorText, std::string& Output);

}  // namespace png

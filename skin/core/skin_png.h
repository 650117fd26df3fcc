#pragma once
// The skin engine's own PNG reader: signature, chunks with CRC-32, IHDR/PLTE/gAMA/bKGD/tRNS/IDAT,
// the five row filters and Adam7, decoded into a 32-bit skin bitmap. Only colour type 6 (RGBA)
// keeps an alpha channel; the other types come out opaque, as the reader's 24/8/4/1-bit pictures.
#include <string>

#include "classlib/sysutils.h"
#include "platform/gdi/gdi.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

ORVALIN_EXCEPTION(EInvalidGraphic, Exception);
ORVALIN_EXCEPTION(EGraphicCompression, Exception);

inline constexpr const char* PngInvalidFormatText = "Cannot load image. Invalid or unexpected PNG image format.";
inline constexpr const char* PngCrcErrorText = "Cannot load image. CRC error found in PNG file.";
inline constexpr const char* PngCriticalChunkText = "Cannot load PNG image. Unexpected but critical chunk detected.";
inline constexpr const char* PngPaletteText = "Cannot load image. Palette in PNG file is invalid.";
inline constexpr const char* PngColorFormatText = "Invalid color format in PNG file.";
inline constexpr const char* PngCompressionSchemeText =
    "Cannot load image. The compression scheme is not supported for PNG files.";
inline constexpr const char* PngExtraDataText = "Cannot load image. Extra compressed data found in PNG file.";
inline constexpr const char* PngCompressionErrorText = "Cannot load image. Compression error found in PNG file.";
inline constexpr const char* Lz77ErrorText = "LZ77 decompression error.";

class TPNGGraphic {
public:
  // Decodes the PNG in Data. Raises EInvalidGraphic (texts above), EGraphicCompression, or
  // EReadError for data that ends inside a chunk.
  void LoadFromString(const std::string& Data);
  // Blends the picture over what Dc shows in Rect: at its own size (with Reflection also a
  // fading mirror image over the Rect.Height()/2 rows below Rect) or stretched, colour and alpha
  // alike (no mirror image then). Pictures without alpha are copied opaquely. An empty Rect
  // draws nothing.
  void Draw(HDC Dc, TRect Rect) const;

  TkBitmap32 Bitmap;
  int ColorType = 0, BitDepth = 0;
  bool Interlaced = false;
  bool HasAlpha = false;           // RGBA: the only type whose alpha survives
  bool GammaPresent = false;
  double FileGamma = 1;
  TColor TransparentColor = clNoTint;  // from tRNS of gray and RGB images
  TColor BackgroundColor = 0xFFFFFF;   // from bKGD; fills rows the data never reached
  bool Reflection = false;
};

// The CRC-32 as the reader computes it (start value 0).
uint32_t UpdateCrc(uint32_t Crc, const void* Data, size_t Size);

}  // namespace skin

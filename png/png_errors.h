#pragma once
// The exceptions of the PNG codec and the texts they carry.
#include <cstdint>
#include <string>

#include "classlib/sysutils.h"

#define ORVALIN_PNG_EXCEPTION(Name) ORVALIN_EXCEPTION(Name, Exception)

ORVALIN_PNG_EXCEPTION(EPngError);
ORVALIN_PNG_EXCEPTION(EPNGInvalidFileHeader);
ORVALIN_PNG_EXCEPTION(EPNGIHDRNotFirst);
ORVALIN_PNG_EXCEPTION(EPngUnexpectedEnd);
ORVALIN_PNG_EXCEPTION(EPNGUnknownCriticalChunk);
ORVALIN_PNG_EXCEPTION(EPNGNoImageData);
ORVALIN_PNG_EXCEPTION(EPngInvalidCRC);
ORVALIN_PNG_EXCEPTION(EPngInvalidIHDR);
ORVALIN_PNG_EXCEPTION(EPNGSizeExceeds);
ORVALIN_PNG_EXCEPTION(EPNGUnknownCompression);
ORVALIN_PNG_EXCEPTION(EPNGUnknownInterlace);
ORVALIN_PNG_EXCEPTION(EPNGUnknownFilter);
ORVALIN_PNG_EXCEPTION(EPNGInvalidPalette);
ORVALIN_PNG_EXCEPTION(EPNGMissingMultipleIDAT);
ORVALIN_PNG_EXCEPTION(EPNGZLIBError);
ORVALIN_PNG_EXCEPTION(EPNGHeaderNotPresent);
ORVALIN_PNG_EXCEPTION(EPNGOutMemory);
ORVALIN_PNG_EXCEPTION(EPNGInvalidNewSize);

#undef ORVALIN_PNG_EXCEPTION

namespace png {

inline constexpr const char* EPNGInvalidFileHeaderText =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.";
inline constexpr const char* EPNGIHDRNotFirstText =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)";
inline constexpr const char* EPngUnexpectedEndText =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
inline constexpr const char* EPNGUnknownCriticalChunkText =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
inline constexpr const char* EPNGNoImageDataText = "This \"Portable Network Graphics\" image contains no data.";
inline constexpr const char* EPngInvalidCRCText =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
inline constexpr const char* EPngInvalidIHDRText =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might "
    "be corrupted";
inline constexpr const char* EPNGSizeExceedsText =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.";
// A picture is drawn as 32 bits a pixel (a report's picture, the canvas of a picture, a bitmap
// made of it), whatever its own depth: a 1-bit picture of 16384 x 16384 is 32 MB as it is stored
// and 1 GB once drawn. The bound is on those bytes, so it holds for every depth.
inline constexpr uint64_t PngDrawnBytesPerPixel = 4;
inline constexpr uint64_t MaxPngDecodedBytes = uint64_t(1) << 28;
inline constexpr const char* EPNGPixelsExceedText =
    "This \"Portable Network Graphics\" image is not supported because its pixels would take more than "
    "268435456 bytes of memory (4 bytes a pixel, 8192 x 8192 pixels at most).";
// Refuses a width or height beyond 65535 and a picture beyond MaxPngDecodedBytes.
void CheckPngSize(uint64_t Width, uint64_t Height);
inline constexpr const char* EPNGUnknownCompressionText =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.";
inline constexpr const char* EPNGUnknownInterlaceText =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
inline constexpr const char* EPNGUnknownFilterText =
    "This \"Portable Network Graphics\" image uses an unknown filter which could not be decoded.";
inline constexpr const char* EPNGInvalidPaletteText =
    "The \"Portable Network Graphics\" image contains an invalid palette.";
inline constexpr const char* EPNGMissingMultipleIDATText =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
inline constexpr const char* EPNGZLIBErrorText =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
inline constexpr const char* EPngCannotAssignChunkText = "The chunks must be compatible to be assigned.";
inline constexpr const char* EPngPaletteEntryText = "There is no such palette entry.";
inline constexpr const char* EPNGHeaderNotPresentText =
    "This operation is not valid because the current image contains no valid header.";
inline constexpr const char* EPNGOutMemoryText =
    "Some operation could not be performed because the system is out of resources. Close some windows and try "
    "again.";
inline constexpr const char* EPNGInvalidNewSizeText = "The new size provided for image resizing is invalid.";

// Every raise of the codec goes through here so that the class and its text always travel together.
template <class E>
[[noreturn]] void RaisePngError(const char* Message) {
  throw E(Message);
}

// The text appended to the decompression message for a zlib result code.
std::string ZlibErrorText(int Code);

[[noreturn]] void RaiseZlibError(int Code);

}  // namespace png

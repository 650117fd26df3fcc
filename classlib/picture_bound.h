#pragma once
// A picture read from a file or a stream is drawn as 32 bits a pixel (a report's picture, a bitmap
// made of it), whatever its own depth; the readers refuse one beyond this many bytes in that form
// (8192 x 8192 pixels), so a few kilobytes of compressed data cannot become gigabytes.
#include <cstdint>

inline constexpr uint64_t MaxPictureBytes = uint64_t(1) << 28;
inline constexpr uint64_t PictureBytesPerPixel = 4;

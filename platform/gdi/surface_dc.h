#pragma once
// Device contexts over pixels the caller owns: the window layer paints each top-level window's
// 32-bit BGRA surface through one of these. DeleteDC frees the DC, never the pixels.
#include <cstdint>

#include "platform/gdi/gdi.h"

// A DC drawing straight into caller-owned 32-bit BGRA pixels, rows top-down.
HDC CreateSurfaceDC(uint32_t* Bits, int Width, int Height, int StrideBytes);
// The surface was reallocated (window resized).
void RetargetSurfaceDC(HDC Dc, uint32_t* Bits, int Width, int Height, int StrideBytes);
// Device origin of the window inside the surface; added after mapping, before clipping.
void SetSurfaceDCOrigin(HDC Dc, POINT Origin);
// System clip (visible part of the window) in surface coordinates; NULL = whole surface. The
// application's clip (SelectClipRgn ...) is in window device coordinates and intersects it.
void SetSurfaceDCVisRgn(HDC Dc, HRGN Rgn);

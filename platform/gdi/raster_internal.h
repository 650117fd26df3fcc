// What the rasteriser's files (raster_*.cpp) share beyond gdi_internal.h: exact integer division,
// segment clipping, the DC a drawing call works on, the pen's device width, and the strokes and
// shapes that lines, shapes and paths all draw with.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b, r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Clips the segment (X0,Y0)-(X1,Y1) to the square [-L, L] x [-L, L]. False when the segment
// misses it; otherwise T0 and T1 are the segment parameters (0 to 1) of the part kept.
bool ClipSegmentToSquare(double X0, double Y0, double X1, double Y1, double L, double& T0, double& T1);

// The DC of a drawing call with its clip up to date, or null (last error set) for a bad handle.
DC* Begin(HDC h);
// Whether the DC has pixels and a visible clip (a recording DC gets its pixels first).
bool CanDraw(DC* dc);
double PenWidthDevice(DC* dc, const Pen* pen);
bool IsWide(DC* dc, const Pen* pen);

// Strokes a polyline (device coordinates) with the DC's pen. With cov set, pixels are marked;
// otherwise drawn directly (only valid when the pen's pixels cannot overlap harmfully).
void StrokePolyline(DC* dc, const Painter& p, const std::vector<POINT>& pts, bool closed, Coverage* cov);
// The area a stroke may touch, for sizing a coverage mask.
void StrokeBounds(DC* dc, const std::vector<POINT>& pts, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1);
// A logical point in surface coordinates, clamped into the range the rasteriser handles.
POINT Dev(DC* dc, int64_t x, int64_t y);
void DrawPolyline(DC* dc, const std::vector<POINT>& dev, bool closed);
// The pixels a printer page kept as vectors lends for stroking (and filling) polys.
PagePixels StrokePixels(DC* dc, const std::vector<std::vector<POINT>>& polys);
// Fills and outlines a shape made of polygons (device coordinates) once per pixel.
void ShapePolygons(DC* dc, const std::vector<std::vector<POINT>>& polys, int fillMode);

}  // namespace gdi

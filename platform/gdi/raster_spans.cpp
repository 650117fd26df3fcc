// Rasterising, the common ground: spans through the clip rectangles, single pixels, brush spans
// (solid, hatched, patterned) and the coverage mask that lets a shape combine each pixel once.
//
// Pixel rules kept from the system this layer stands in for: fills cover [left, right) x [top,
// bottom); cosmetic lines leave out their last pixel; a one-pixel outline of Rectangle lies on
// left and right - 1; a shape without an outline fills one pixel less at right and bottom; and
// every pixel is combined once per primitive, so an XOR shape drawn twice restores the picture.
// The lines, wide pens, shapes, fills and paths built on these are in the other raster_*.cpp.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace gdi {


// bit 7 = leftmost pixel
const uint8_t kHatchBits[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                            // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},       // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},       // forward diagonal (\)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},       // backward diagonal (/)
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},       // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},       // diagonal cross
};

// The first clip box of the band holding row y: boxes come in bands sorted from the top.
static size_t FirstBox(const std::vector<pixman_box32_t>& boxes, int y) {
  if (boxes.size() < 8) return 0;
  return size_t(std::partition_point(boxes.begin(), boxes.end(), [y](const pixman_box32_t& b) { return b.y2 <= y; }) -
                boxes.begin());
}

void Painter::SolidSpan(int y, int x0, int x1, uint32_t rgb) const {
  if (y < Bound.y1 || y >= Bound.y2) return;
  for (size_t i = FirstBox(Boxes, y); i < Boxes.size(); ++i) {
    const auto& b = Boxes[i];
    if (b.y1 > y) break;
    if (y < b.y1 || y >= b.y2) continue;
    int a = std::max(x0, b.x1), e = std::min(x1, b.x2);
    if (a >= e) continue;
    if (S.Bpp == 24 && Rop == R2_COPYPEN) {
      StoreRun(S.Row(y), a, e, 24, rgb);
    } else if (S.Bpp == 32) {
      uint32_t* p = reinterpret_cast<uint32_t*>(S.Row(y));
      switch (Rop) {
        case R2_COPYPEN: std::fill(p + a, p + e, rgb & 0xFFFFFF); break;
        case R2_XORPEN:
          for (int x = a; x < e; ++x) p[x] = (p[x] ^ rgb) & 0xFFFFFF;
          break;
        case R2_NOP: break;
        default:
          for (int x = a; x < e; ++x) p[x] = Rop2Apply(Rop, rgb, p[x]);
      }
    } else {
      for (int x = a; x < e; ++x) S.Put(x, y, Rop2Apply(Rop, rgb, S.Get(x, y)));
    }
  }
}

void Painter::Pixel(int x, int y, uint32_t rgb) const {
  if (!Visible(x, y)) return;
  if (S.Bpp == 32) {
    uint32_t* p = reinterpret_cast<uint32_t*>(S.Row(y)) + x;
    *p = Rop2Apply(Rop, rgb, *p);
  } else {
    S.Put(x, y, Rop2Apply(Rop, rgb, S.Get(x, y)));
  }
}

void Painter::BrushSpan(int y, int x0, int x1, const Brush* b) const {
  if (!b || b->Style == BS_NULL) return;
  if (b->Style == BS_SOLID || (b->Style == BS_PATTERN && b->Pattern.empty())) {
    SolidSpan(y, x0, x1, BrushRgb(Dc, b));
    return;
  }
  if (y < Bound.y1 || y >= Bound.y2) return;
  // Patterns are aligned to the device origin plus the brush origin.
  int ox = Dc->Origin.x + Dc->S.BrushOrg.x, oy = Dc->Origin.y + Dc->S.BrushOrg.y;
  uint32_t fg = BrushRgb(Dc, b), bk = ToPixel(Dc->S.BkColor), tx = ToPixel(Dc->S.TextColor);
  bool opaque = Dc->S.BkMode == OPAQUE;
  for (size_t i = FirstBox(Boxes, y); i < Boxes.size(); ++i) {
    const auto& bx = Boxes[i];
    if (bx.y1 > y) break;
    if (y < bx.y1 || y >= bx.y2) continue;
    int a = std::max(x0, bx.x1), e = std::min(x1, bx.x2);
    for (int x = a; x < e; ++x) {
      uint32_t c;
      if (b->Style == BS_HATCHED) {
        int px = ((x - ox) % 8 + 8) % 8, py = ((y - oy) % 8 + 8) % 8;
        bool on = (kHatchBits[b->Hatch][py] >> (7 - px)) & 1;
        if (on) c = fg;
        else if (opaque) c = bk;
        else continue;
      } else {
        int px = ((x - ox) % b->PatW + b->PatW) % b->PatW, py = ((y - oy) % b->PatH + b->PatH) % b->PatH;
        uint32_t v = b->Pattern[size_t(py) * b->PatW + px];
        // Monochrome patterns: 0 bits take the text colour, 1 bits the background colour.
        c = b->PatMono ? (v ? bk : tx) : v;
      }
      if (S.Bpp == 32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(S.Row(y)) + x;
        *p = Rop2Apply(Rop, c, *p);
      } else {
        S.Put(x, y, Rop2Apply(Rop, c, S.Get(x, y)));
      }
    }
  }
}

void Coverage::Init(const pixman_box32_t& bound, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  int64_t a = std::max<int64_t>(x0, bound.x1), b = std::min<int64_t>(x1, bound.x2);
  int64_t c = std::max<int64_t>(y0, bound.y1), d = std::min<int64_t>(y1, bound.y2);
  if (a >= b || c >= d) {
    W = H = 0;
    M.clear();
    return;
  }
  X0 = int(a);
  Y0 = int(c);
  W = int(b - a);
  H = int(d - c);
  M.assign(size_t(W) * size_t(H), 0);
}

void Coverage::Compose(const Painter& p, uint32_t penRgb, uint32_t penBkRgb, const Brush* brush) const {
  for (int r = 0; r < H; ++r) {
    const uint8_t* row = &M[size_t(r) * W];
    int x = 0;
    while (x < W) {
      uint8_t v = row[x];
      int s = x;
      while (x < W && row[x] == v) ++x;
      if (v == 0) continue;
      int y = Y0 + r;
      if (v == 1) p.BrushSpan(y, X0 + s, X0 + x, brush);
      else p.SolidSpan(y, X0 + s, X0 + x, v == 2 ? penRgb : penBkRgb);
    }
  }
}

}  // namespace gdi

// Rasterising: spans, cosmetic and wide lines, shapes, fills and frames.
//
// Pixel rules kept from the system this layer stands in for: fills cover [left, right) x [top,
// bottom); cosmetic lines leave out their last pixel; a one-pixel outline of Rectangle lies on
// left and right - 1; a shape without an outline fills one pixel less at right and bottom; and
// every pixel is combined once per primitive, so an XOR shape drawn twice restores the picture.
// Lines are clipped analytically against each clip rectangle, so far-away end points cost
// nothing.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

POINT ToDevice(DC* dc, int x, int y);
bool RoundRectRow(int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch, int64_t y, int64_t& x0,
                  int64_t& x1);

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

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b, r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Calls plot(x, y, i) for the pixels i in [0, n) of the line from (x0, y0) towards (x1, y1)
// that fall inside box. The minor coordinate at step i is the exact rounding of the ideal line
// (ties toward the start point), so clipping never moves a pixel.
template <class Plot>
void StepLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const pixman_box32_t& box, Plot&& plot) {
  int64_t dx = x1 - x0, dy = y1 - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool xmajor = adx >= ady;
  int64_t n = xmajor ? adx : ady;
  if (n == 0) return;
  int64_t amaj = n, amin = xmajor ? ady : adx;
  int64_t m0 = xmajor ? x0 : y0, u0 = xmajor ? y0 : x0;
  int sm = (xmajor ? dx : dy) < 0 ? -1 : 1;
  int su = (xmajor ? dy : dx) < 0 ? -1 : 1;
  int64_t mlo = xmajor ? box.x1 : box.y1, mhi = xmajor ? box.x2 : box.y2;
  int64_t ulo = xmajor ? box.y1 : box.x1, uhi = xmajor ? box.y2 : box.x2;
  const int64_t bias = amaj - 1;  // ties round toward the start
  const int64_t two_maj = 2 * amaj, two_min = 2 * amin;
  if (x0 >= box.x1 && x0 < box.x2 && y0 >= box.y1 && y0 < box.y2 && x1 >= box.x1 && x1 < box.x2 && y1 >= box.y1 &&
      y1 < box.y2) {
    // Wholly inside: plain stepping from the start, no clipping arithmetic.
    int64_t r = bias;
    if (xmajor) {
      int64_t x = x0, y = y0;
      for (int64_t i = 0; i < n; ++i) {
        plot(int(x), int(y), i);
        x += sm;
        r += two_min;
        if (r >= two_maj) {
          r -= two_maj;
          y += su;
        }
      }
    } else {
      int64_t y = y0, x = x0;
      for (int64_t i = 0; i < n; ++i) {
        plot(int(x), int(y), i);
        y += sm;
        r += two_min;
        if (r >= two_maj) {
          r -= two_maj;
          x += su;
        }
      }
    }
    return;
  }
  int64_t ia = 0, ib = n - 1;
  if (sm > 0) {
    ia = std::max(ia, mlo - m0);
    ib = std::min(ib, mhi - 1 - m0);
  } else {
    ia = std::max(ia, m0 - mhi + 1);
    ib = std::min(ib, m0 - mlo);
  }
  if (ia > ib) return;
  int64_t qa, qb;
  if (su > 0) {
    qa = ulo - u0;
    qb = uhi - 1 - u0;
  } else {
    qa = u0 - uhi + 1;
    qb = u0 - ulo;
  }
  if (amin == 0) {
    if (qa > 0 || qb < 0) return;
  } else {
    ia = std::max(ia, CeilDiv(2 * qa * amaj - bias, 2 * amin));
    ib = std::min(ib, FloorDiv(2 * (qb + 1) * amaj - bias - 1, 2 * amin));
  }
  if (ia > ib) return;
  int64_t num = 2 * ia * amin + bias;
  int64_t q = FloorDiv(num, 2 * amaj);
  int64_t r = num - q * 2 * amaj;
  if (xmajor) {
    int64_t x = x0 + sm * ia, y = y0 + su * q;
    for (int64_t i = ia; i <= ib; ++i) {
      plot(int(x), int(y), i);
      x += sm;
      r += two_min;
      if (r >= two_maj) {
        r -= two_maj;
        y += su;
      }
    }
  } else {
    int64_t y = y0 + sm * ia, x = x0 + su * q;
    for (int64_t i = ia; i <= ib; ++i) {
      plot(int(x), int(y), i);
      y += sm;
      r += two_min;
      if (r >= two_maj) {
        r -= two_maj;
        x += su;
      }
    }
  }
}

// Clips the segment (X0,Y0)-(X1,Y1) to the square [-L, L] x [-L, L]. False when the segment
// misses it; otherwise T0 and T1 are the segment parameters (0 to 1) of the part kept.
bool ClipSegmentToSquare(double X0, double Y0, double X1, double Y1, double L, double& T0, double& T1) {
  double dx = X1 - X0, dy = Y1 - Y0;
  T0 = 0;
  T1 = 1;
  auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double r = q / p;
    if (p < 0) {
      if (r > T1) return false;
      if (r > T0) T0 = r;
    } else {
      if (r < T0) return false;
      if (r < T1) T1 = r;
    }
    return true;
  };
  return clip(-dx, X0 + L) && clip(dx, L - X0) && clip(-dy, Y0 + L) && clip(dy, L - Y0);
}

// Brings huge end points into range while keeping the line's direction (only lines beyond any
// surface are affected, where the exact rounding does not show).
bool LimitLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  const int64_t lim = int64_t(1) << 28;
  auto big = [&](int64_t v) { return v > lim || v < -lim; };
  if (!big(x0) && !big(y0) && !big(x1) && !big(y1)) return true;
  double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
  double t0, t1, dx = bx - ax, dy = by - ay;
  if (!ClipSegmentToSquare(ax, ay, bx, by, double(lim), t0, t1)) return false;
  x0 = std::llround(ax + t0 * dx);
  y0 = std::llround(ay + t0 * dy);
  x1 = std::llround(ax + t1 * dx);
  y1 = std::llround(ay + t1 * dy);
  return true;
}

}  // namespace

void CosmeticLine(const Painter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb, uint32_t bk,
                  const LineStyle& st, Coverage* cov) {
  int64_t n = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
  if (n == 0) return;
  if (!LimitLine(x0, y0, x1, y1)) {
    if (st.Step) *st.Step += int(n % 1000000);
    return;
  }
  const std::vector<uint8_t>* pat = st.Pattern;
  int base = st.Step ? *st.Step : 0;
  if (cov) {
    pixman_box32_t box{cov->X0, cov->Y0, cov->X0 + cov->W, cov->Y0 + cov->H};
    StepLine(x0, y0, x1, y1, box, [&](int x, int y, int64_t i) {
      if (!pat) {
        cov->Set(x, y, 2);
        return;
      }
      bool on = (*pat)[size_t((base + i) % int64_t(pat->size()))];
      if (on) cov->Set(x, y, 2);
      else if (st.Opaque) cov->Set(x, y, 3);
    });
  } else {
    const Surface& s = p.S;
    if (!pat && s.Bpp == 32 && p.Rop == R2_COPYPEN && p.Boxes.size() == 1) {
      const auto& b = p.Boxes[0];
      if (x0 >= b.x1 && x0 < b.x2 && y0 >= b.y1 && y0 < b.y2 && x1 >= b.x1 && x1 < b.x2 && y1 >= b.y1 &&
          y1 < b.y2) {
        // The common case: a solid line wholly inside a rectangular clip, stepped by pointer.
        int dx = int(x1 - x0), dy = int(y1 - y0);
        int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        ptrdiff_t stepX = dx < 0 ? -4 : 4, stepY = dy < 0 ? -s.Pitch : s.Pitch;
        uint8_t* q = s.Row0 + s.Pitch * y0 + x0 * 4;
        uint32_t c = rgb & 0xFFFFFF;
        ptrdiff_t major = adx >= ady ? stepX : stepY, minor = adx >= ady ? stepY : stepX;
        int amaj = adx >= ady ? adx : ady, amin = adx >= ady ? ady : adx;
        int r = amaj - 1;
        for (int i = 0; i < amaj; ++i) {
          *reinterpret_cast<uint32_t*>(q) = c;
          q += major;
          r += 2 * amin;
          if (r >= 2 * amaj) {
            r -= 2 * amaj;
            q += minor;
          }
        }
        if (st.Step) *st.Step = int((base + n) % 1000000);
        return;
      }
    }
    for (const auto& box : p.Boxes) {
      if (!pat && s.Bpp == 32 && p.Rop == R2_COPYPEN) {
        uint8_t* row0 = s.Row0;
        ptrdiff_t pitch = s.Pitch;
        uint32_t c = rgb & 0xFFFFFF;
        StepLine(x0, y0, x1, y1, box, [&](int x, int y, int64_t) {
          reinterpret_cast<uint32_t*>(row0 + pitch * y)[x] = c;
        });
      } else if (pat && s.Bpp == 32 && p.Rop == R2_COPYPEN) {
        // A styled line (the chart's dotted grid): the pattern position steps along with the
        // pixels instead of a division per pixel.
        uint8_t* row0 = s.Row0;
        const ptrdiff_t pitch = s.Pitch;
        const uint32_t on = rgb & 0xFFFFFF, off = bk & 0xFFFFFF;
        const int64_t size = int64_t(pat->size());
        const uint8_t* bits = pat->data();
        if (x0 == x1 || y0 == y1) {
          // Horizontal or vertical: the pixels i in [ia, ib] inside the box, by pointer.
          const bool across = y0 == y1;
          const int64_t step = (across ? x1 - x0 : y1 - y0) < 0 ? -1 : 1;
          const int64_t m0 = across ? x0 : y0, lo = across ? box.x1 : box.y1, hi = across ? box.x2 : box.y2;
          const int64_t fixed = across ? y0 : x0;
          if (fixed < (across ? box.y1 : box.x1) || fixed >= (across ? box.y2 : box.x2)) continue;
          int64_t ia = step > 0 ? lo - m0 : m0 - (hi - 1), ib = step > 0 ? hi - 1 - m0 : m0 - lo;
          ia = std::max<int64_t>(ia, 0);
          ib = std::min<int64_t>(ib, std::llabs(across ? x1 - x0 : y1 - y0) - 1);
          if (ia > ib) continue;
          const ptrdiff_t advance = across ? step * 4 : step * pitch;
          const int64_t first = m0 + step * ia;
          uint8_t* q = across ? row0 + pitch * fixed + 4 * first : row0 + pitch * first + 4 * fixed;
          int64_t k = (base + ia) % size;
          for (int64_t i = ia; i <= ib; ++i, q += advance) {
            if (bits[k])
              *reinterpret_cast<uint32_t*>(q) = on;
            else if (st.Opaque)
              *reinterpret_cast<uint32_t*>(q) = off;
            if (++k == size) k = 0;
          }
          continue;
        }
        int64_t last = -2, k = 0;
        StepLine(x0, y0, x1, y1, box, [&](int x, int y, int64_t i) {
          if (i == last + 1) {
            if (++k == size) k = 0;
          } else {
            k = (base + i) % size;
          }
          last = i;
          if (bits[k])
            reinterpret_cast<uint32_t*>(row0 + pitch * y)[x] = on;
          else if (st.Opaque)
            reinterpret_cast<uint32_t*>(row0 + pitch * y)[x] = off;
        });
      } else {
        StepLine(x0, y0, x1, y1, box, [&](int x, int y, int64_t i) {
          uint32_t c;
          if (pat) {
            bool on = (*pat)[size_t((base + i) % int64_t(pat->size()))];
            if (on) c = rgb;
            else if (st.Opaque) c = bk;
            else return;
          } else {
            c = rgb;
          }
          if (s.Bpp == 32) {
            uint32_t* px = reinterpret_cast<uint32_t*>(s.Row(y)) + x;
            *px = Rop2Apply(p.Rop, c, *px);
          } else {
            s.Put(x, y, Rop2Apply(p.Rop, c, s.Get(x, y)));
          }
        });
      }
    }
  }
  if (st.Step) *st.Step = int((base + n) % 1000000);
}

// Cosmetic dash patterns in pixels (on, off, ...): dash 18/6, dot 3/3, dash-dot 9/6/3/6,
// dash-dot-dot 9/3/3/3/3/3, alternate 1/1.
const std::vector<uint8_t>* CosmeticPattern(const Pen* pen) {
  static const auto make = [](std::initializer_list<int> runs) {
    std::vector<uint8_t> v;
    bool on = true;
    for (int r : runs) {
      v.insert(v.end(), size_t(r), on ? 1 : 0);
      on = !on;
    }
    return v;
  };
  static const std::vector<uint8_t> dash = make({18, 6}), dot = make({3, 3}), dashdot = make({9, 6, 3, 6}),
                                    dashdotdot = make({9, 3, 3, 3, 3, 3}), alt = make({1, 1});
  switch (pen->Kind()) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dashdot;
    case PS_DASHDOTDOT: return &dashdotdot;
    case PS_ALTERNATE: return &alt;
    default: return nullptr;
  }
}

namespace {

constexpr double kEdgeEps = 1e-7;  // a pixel centre this close to an outline counts as inside

// Floor and ceiling without a library call, for values well inside the 64-bit range.
inline int64_t FloorI(double v) {
  int64_t t = int64_t(v);
  return t - (double(t) > v ? 1 : 0);
}
inline int64_t CeilI(double v) {
  int64_t t = int64_t(v);
  return t + (double(t) < v ? 1 : 0);
}

// Where the pixels of one primitive's rows go: into a coverage mask, straight into a 32-bit
// surface (copy mode, one clip rectangle), or through the painter.
struct RowSink {
  const Painter& P;
  Coverage* Cov;
  uint32_t Rgb;
  int X1, X2;  // columns that may be touched
  bool Direct;
  RowSink(const Painter& p, Coverage* cov, uint32_t rgb) : P(p), Cov(cov), Rgb(rgb & 0xFFFFFF) {
    X1 = cov ? cov->X0 : p.Bound.x1;
    X2 = cov ? cov->X0 + cov->W : p.Bound.x2;
    Direct = !cov && p.Rop == R2_COPYPEN && p.S.Bpp == 32 && p.Boxes.size() == 1;
  }
  void operator()(int64_t y, int64_t xa, int64_t xb) const {
    if (xa < X1) xa = X1;
    if (xb > X2) xb = X2;
    if (xa >= xb) return;
    if (Direct) {
      uint32_t* row = reinterpret_cast<uint32_t*>(P.S.Row0 + P.S.Pitch * y);
      for (int64_t x = xa; x < xb; ++x) row[x] = Rgb;
    } else if (Cov) {
      Cov->Span(int(y), xa, xb, 2);
    } else {
      P.SolidSpan(int(y), int(xa), int(xb), Rgb);
    }
  }
};

// A wide segment's outline: the points within half the width of the segment (flat ends),
// extended by half the width along the segment at a square end and by a half disc at a round
// end. A pixel belongs to the stroke when its centre lies inside. Even widths sit half a pixel
// up and left so that the stroke has exactly w rows or columns.
struct WideOutline {
  double X0, Y0, X1, Y1, R, L = 0;
  double Ux = 0, Uy = 0;
  bool Round0, Round1;
  double T0, T1;  // the body's extent along the segment
  // Row y's body across the segment: centre X0 + (y - Y0) * M, half-width Half (none for a
  // horizontal segment, which is bounded in y instead).
  bool Across = false;
  double M = 0, Half = 0;
  // Row y's body along the segment: X0 + (T - (y - Y0) * Uy) / Ux for T in [T0, T1].
  bool Along = false;
  double InvUx = 0;

  WideOutline(double ax, double ay, double bx, double by, double w, UINT cap0, UINT cap1)
      : X0(ax), Y0(ay), X1(bx), Y1(by), R(w / 2) {
    if ((int(std::lround(w)) & 1) == 0) {
      X0 -= 0.5;
      Y0 -= 0.5;
      X1 -= 0.5;
      Y1 -= 0.5;
    }
    double dx = X1 - X0, dy = Y1 - Y0;
    L = std::sqrt(dx * dx + dy * dy);
    Round0 = cap0 == PS_ENDCAP_ROUND;
    Round1 = cap1 == PS_ENDCAP_ROUND;
    T0 = cap0 == PS_ENDCAP_SQUARE ? -R : 0;
    T1 = cap1 == PS_ENDCAP_SQUARE ? L + R : L;
    if (L == 0) return;
    Ux = dx / L;
    Uy = dy / L;
    if (std::fabs(Uy) >= 1e-12) {
      Across = true;
      M = dx / dy;
      Half = R / std::fabs(Uy);
    }
    if (std::fabs(Ux) >= 1e-12) {
      Along = true;
      InvUx = 1 / Ux;
    }
  }

  // The row's interval of x (continuous); false when the row misses the outline.
  bool Row(double y, double& lo, double& hi) const {
    lo = 1e300;
    hi = -1e300;
    double ry = y - Y0;
    if (L > 0) {
      double a = -1e300, b = 1e300;
      bool in = true;
      if (Across) {
        double xc = X0 + ry * M;
        a = xc - Half;
        b = xc + Half;
      } else if (std::fabs(ry) > R + kEdgeEps) {
        in = false;
      }
      if (Along) {
        double p = X0 + (T0 - ry * Uy) * InvUx, q = X0 + (T1 - ry * Uy) * InvUx;
        if (p > q) std::swap(p, q);
        a = std::max(a, p);
        b = std::min(b, q);
      } else {
        double t = ry * Uy;
        if (t < T0 - kEdgeEps || t > T1 + kEdgeEps) in = false;
      }
      if (in && a <= b) {
        lo = a;
        hi = b;
      }
    } else if (!Round0) {
      // A square dot (a zero-length segment with square ends); flat ends draw nothing.
      if (T0 == 0 || std::fabs(ry) > R + kEdgeEps) return false;
      lo = X0 - R;
      hi = X0 + R;
      return true;
    }
    if (Round0) Disc(X0, ry, lo, hi);
    if (Round1 && L > 0) Disc(X1, y - Y1, lo, hi);
    return lo <= hi;
  }
  void Disc(double cx, double d, double& lo, double& hi) const {
    double q = R * R - d * d;
    if (q < -kEdgeEps) return;
    double h = std::sqrt(std::max(0.0, q));
    lo = std::min(lo, cx - h);
    hi = std::max(hi, cx + h);
  }
  // Rows where the body across the segment is the whole row: the ends cannot reach in.
  bool MiddleRows(int64_t& y0, int64_t& y1) const {
    if (!Across || L == 0) return false;
    // Along the segment, a row's body spans (y - Y0) * L / dy +- Half * |Ux|.
    double reach = Half * std::fabs(Ux) + 1e-6;
    double lo = T0 + reach, hi = T1 - reach;
    if (lo > hi) return false;
    double k = Uy;  // (y - Y0) * L / dy = (y - Y0) / Uy
    double ya = Y0 + lo * k, yb = Y0 + hi * k;
    if (ya > yb) std::swap(ya, yb);
    y0 = CeilI(ya);
    y1 = FloorI(yb);
    // Round ends reach no further than the body's own rows in that band (their points lie
    // within half the width of an end, hence across the body's row interval).
    return y0 <= y1;
  }
};

// The middle band of a segment between integer points with an integer width, stepped in
// integers: twice the signed distance across the segment times its length is an integer there,
// 2C = (2x - 2x0 + s) * dy - (2y - 2y0 + s) * dx with s = 1 for even widths (their half-pixel
// shift), and a pixel is inside when |2C| <= w * length, that is |2C| <= isqrt(w^2 * length^2).
// Both edges of a row then step by dx / dy per row like a line of their own.
bool IntegerBand(double fx0, double fy0, double fx1, double fy1, double w, int64_t m0,
                 int64_t m1, const RowSink& sink) {
  const double lim = double(1 << 20);
  if (fx0 != std::floor(fx0) || fy0 != std::floor(fy0) || fx1 != std::floor(fx1) || fy1 != std::floor(fy1) ||
      w != std::floor(w) || w > 1024 || std::fabs(fx1 - fx0) > lim || std::fabs(fy1 - fy0) > lim)
    return false;
  int64_t x0 = int64_t(fx0), y0 = int64_t(fy0), x1 = int64_t(fx1), y1 = int64_t(fy1), iw = int64_t(w);
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  int64_t dx = x1 - x0, dy = y1 - y0;
  if (dy == 0) return false;
  const int64_t s = (iw & 1) == 0 ? 1 : 0;
  const int64_t n = iw * iw * (dx * dx + dy * dy);
  int64_t k = int64_t(std::sqrt(double(n)));
  while (k * k > n) --k;
  while ((k + 1) * (k + 1) <= n) ++k;
  const int64_t d2 = 2 * dy;
  // Left edge: x >= (-k - c(y)) / 2dy with c(y) = (s - 2x0) * dy - (2y - 2y0 + s) * dx.
  int64_t lo = -k - ((s - 2 * x0) * dy - (2 * (m0 - y0) + s) * dx);
  int64_t q = FloorDiv(lo, d2), r = lo - q * d2;
  const int64_t dq = FloorDiv(2 * dx, d2), dr = 2 * dx - dq * d2;
  const int64_t a = (2 * k) / d2, b = 2 * k - a * d2;
  for (int64_t y = m0; y <= m1; ++y) {
    sink(y, q + (r > 0 ? 1 : 0), q + a + (r + b >= d2 ? 1 : 0) + 1);
    q += dq;
    r += dr;
    if (r >= d2) {
      r -= d2;
      ++q;
    }
  }
  return true;
}

// Rows [y0, y1] of an outline into the sink; the middle band, where only the distance across
// the segment bounds a row, by a faster formula.
void FillOutline(const WideOutline& o, int64_t y0, int64_t y1, const RowSink& sink, double fx0, double fy0,
                 double fx1, double fy1, double w) {
  int64_t m0 = 0, m1 = -1;
  if (!o.MiddleRows(m0, m1)) m0 = y1 + 1, m1 = y1;
  m0 = std::max(m0, y0);
  m1 = std::min(m1, y1);
  auto general = [&](int64_t a, int64_t b) {
    for (int64_t y = a; y <= b; ++y) {
      double lo, hi;
      if (!o.Row(double(y), lo, hi)) continue;
      sink(y, CeilI(lo - kEdgeEps), FloorI(hi + kEdgeEps) + 1);
    }
  };
  if (m0 > m1) {
    general(y0, y1);
    return;
  }
  general(y0, m0 - 1);
  if (!IntegerBand(fx0, fy0, fx1, fy1, w, m0, m1, sink)) {
    const double lo0 = o.X0 - o.Half - kEdgeEps, hi0 = o.X0 + o.Half + kEdgeEps;
    for (int64_t y = m0; y <= m1; ++y) {
      double shift = (double(y) - o.Y0) * o.M;
      sink(y, CeilI(lo0 + shift), FloorI(hi0 + shift) + 1);
    }
  }
  general(m1 + 1, y1);
}

// floor((N0 + k * Step) / D) for k = 0, 1, 2, ... kept as quotient and remainder (D > 0), so
// that each step costs two additions and a comparison.
struct Stepper {
  int64_t Q = 0, R = 0, D = 1, DQ = 0, DR = 0;
  void Init(int64_t n0, int64_t step, int64_t d) {
    D = d;
    // A floating division with an exact correction: cheaper than an integer one.
    Q = FloorI(double(n0) / double(d));
    R = n0 - Q * d;
    while (R < 0) R += d, --Q;
    while (R >= d) R -= d, ++Q;
    DQ = FloorI(double(step) / double(d));
    DR = step - DQ * d;
    while (DR < 0) DR += d, --DQ;
    while (DR >= d) DR -= d, ++DQ;
  }
  // The same value on every step.
  void Fixed(int64_t q) {
    Q = q;
    R = 0;
    D = 1;
    DQ = DR = 0;
  }
  // k steps at once.
  void Advance(int64_t k) {
    Q += DQ * k;
    R += DR * k;
    int64_t f = FloorI(double(R) / double(D));
    Q += f;
    R -= f * D;
    while (R < 0) R += D, --Q;
    while (R >= D) R -= D, ++Q;
  }
  int64_t Floor() const { return Q; }
  int64_t Ceil() const { return Q + (R > 0 ? 1 : 0); }
  void Step() {
    Q += DQ;
    R += DR;
    if (R >= D) {
      R -= D;
      ++Q;
    }
  }
};

// Writes [a, e) of a 32-bit row: wide pens make short spans, written without a loop.
inline void StoreSpan(uint32_t* row, int64_t a, int64_t e, uint32_t c) {
  uint32_t* p = row + a;
  switch (e - a) {
    case 4: p[3] = c; [[fallthrough]];
    case 3: p[2] = c; [[fallthrough]];
    case 2: p[1] = c; [[fallthrough]];
    case 1: p[0] = c; [[fallthrough]];
    case 0: return;
    default:
      if (e > a) std::fill(p, row + e, c);
  }
}

// Row spans of a round end of integer width w centred on an integer point (with the half-pixel
// shift of even widths): rows j = y - yc in [Lo, Lo + size), columns x - xc in [A, B).
struct DiscTable {
  int W = -1, Lo = 0;
  std::vector<int> A, B;
};

const DiscTable& Disc(int w) {
  thread_local DiscTable t;
  if (t.W == w) return t;
  t = DiscTable();
  t.W = w;
  const int s = (w & 1) == 0 ? 1 : 0;
  // |2(x - xc) + s|^2 + |2(y - yc) + s|^2 <= w^2
  t.Lo = (-w - s + 1) / 2 - 1;
  for (int j = t.Lo; 2 * j + s <= w; ++j) {
    int v = 2 * j + s;
    int h2 = w * w - v * v;
    if (h2 < 0) {
      t.A.push_back(0);
      t.B.push_back(0);
      continue;
    }
    int h = int(std::sqrt(double(h2)));
    while (h * h > h2) --h;
    while ((h + 1) * (h + 1) <= h2) ++h;
    // -h <= 2 dx + s <= h
    t.A.push_back(int(CeilDiv(-h - s, 2)));
    t.B.push_back(int(FloorDiv(h - s, 2)) + 1);
  }
  return t;
}

}  // namespace

namespace {

// The rows of a wide segment between integer points with an integer width (2 to 64), in exact
// integers, into sink(y, lo, hi) for the pixels [lo, hi) of row y, rows in order, and
// sink.Band(y0, y1, lo, hi) for rows y0..y1 that all hold [lo, hi). With U = 2(x - x0) + s and
// V = 2(y - y0) + s (s = 1 for even widths, their half-pixel shift), a pixel centre is within
// w/2 of the segment's line when |U dy - V dx| <= K = isqrt(w^2 (dx^2 + dy^2)), lies along it
// when U dx + V dy is within [A0, A1], and inside a round end when U^2 + V^2 <= w^2: all exact,
// and each row's bounds step like lines of their own. Every span is x0 plus a function of the
// segment's shape, so the rows move with the end points.
template <class Sink>
void WideSegmentRows(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int w, UINT cap0, UINT cap1, Sink& sink) {
  if (y1 < y0 || (y1 == y0 && x1 < x0)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    std::swap(cap0, cap1);
  }
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const int64_t s = (w & 1) == 0 ? 1 : 0;
  const bool dot = dx == 0 && dy == 0;
  if (dot) {
    // A zero-length segment: a round or square dot; flat ends draw nothing.
    if (cap0 == PS_ENDCAP_FLAT) return;
    cap1 = cap0;
  }
  const bool round0 = cap0 == PS_ENDCAP_ROUND, round1 = cap1 == PS_ENDCAP_ROUND && !dot;
  const DiscTable* disc = round0 || round1 ? &Disc(w) : nullptr;
  // Rows the outline may reach, as V: w beyond the end points, w * sqrt(2) at a square end.
  const int64_t reach0 = cap0 == PS_ENDCAP_SQUARE ? (w * 14143 + 9999) / 10000 : w;
  const int64_t reach1 = cap1 == PS_ENDCAP_SQUARE ? (w * 14143 + 9999) / 10000 : w;
  const int64_t ya = y0 + CeilDiv(-reach0 - s, 2), yb = y1 + FloorDiv(reach1 - s, 2);
  // K = isqrt(w^2 (dx^2 + dy^2)), exact without a root for vertical and horizontal segments.
  int64_t k;
  if (dx == 0 || dy == 0) {
    k = w * (dx == 0 ? dy : (dx < 0 ? -dx : dx));
  } else {
    const int64_t n = int64_t(w) * w * (dx * dx + dy * dy);
    k = int64_t(std::sqrt(double(n)));
    while (k * k > n) --k;
    while ((k + 1) * (k + 1) <= n) ++k;
  }
  int64_t v = 2 * (ya - y0) + s;
  // Across the line: 2dy x within [V dx - K - c0, V dx + K - c0], c0 = (s - 2x0) dy; the first
  // column is ceil(a / d) = floor((a - 1) / d) + 1.
  Stepper bandLo, bandHi;
  const int64_t c0 = (s - 2 * x0) * dy;
  if (dx == 0 && dy > 0) {
    // A vertical band: the same columns on every row.
    bandLo.Fixed(x0 + CeilDiv(-s - w, 2) - 1);
    bandHi.Fixed(x0 + FloorDiv(w - s, 2));
  } else if (dy > 0) {
    bandLo.Init(v * dx - k - c0 - 1, 2 * dx, 2 * dy);
    bandHi.Init(v * dx + k - c0, 2 * dx, 2 * dy);
  }
  // Along the line: T = U dx + V dy within [A0, A1].
  const int64_t a0 = cap0 == PS_ENDCAP_SQUARE ? -k : 0;
  const int64_t a1 = 2 * (dx * dx + dy * dy) + (cap1 == PS_ENDCAP_SQUARE ? k : 0);
  const int64_t e0 = (s - 2 * x0) * dx;
  Stepper alongLo, alongHi;
  if (dx > 0) {
    alongLo.Init(a0 - e0 - v * dy - 1, -2 * dy, 2 * dx);
    alongHi.Init(a1 - e0 - v * dy, -2 * dy, 2 * dx);
  } else if (dx < 0) {
    alongLo.Init(e0 - a1 + v * dy - 1, 2 * dy, -2 * dx);
    alongHi.Init(e0 - a0 + v * dy, 2 * dy, -2 * dx);
  }
  // The middle rows, at least w/2 from both end points along y, hold only the band across the
  // line: the ends cannot reach into them.
  int64_t m0 = y0 + (w - s + 1) / 2, m1 = y0 + FloorDiv(2 * dy - w - s, 2);
  if (dy == 0 || m0 > m1) m0 = yb + 1, m1 = yb;
  const int64_t big = INT64_MAX / 4;
  const int64_t dLo = disc ? disc->Lo : 0, dN = disc ? int64_t(disc->A.size()) : 0;
  for (int64_t y = ya; y <= yb;) {
    if (y == m0) {
      const int64_t rows = m1 - m0 + 1;
      if (dx == 0) {
        // Vertical: the same columns on every row.
        const int64_t a = bandLo.Q + 1, e = bandHi.Q + 1;
        sink.Band(y, m1, a, e);
        y = m1 + 1;
      } else {
        for (; y <= m1; ++y) {
          sink(y, bandLo.Q + 1, bandHi.Q + 1);
          bandLo.Step();
          bandHi.Step();
        }
      }
      v += 2 * rows;
      if (dx != 0) {
        alongLo.Advance(rows);
        alongHi.Advance(rows);
      }
      continue;
    }
    int64_t lo = -big, hi = big;
    if (dot) {
      if (round0 || (v < 0 ? -v : v) > w) lo = hi;
      else lo = x0 - (w + s) / 2, hi = lo + w;  // a square dot
    } else {
      if (dy > 0) {
        lo = bandLo.Q + 1;
        hi = bandHi.Q + 1;
        bandLo.Step();
        bandHi.Step();
      } else if ((v < 0 ? -v : v) * (dx < 0 ? -dx : dx) > k) {
        lo = hi;
      }
      if (dx != 0) {
        lo = std::max(lo, alongLo.Q + 1);
        hi = std::min(hi, alongHi.Q + 1);
        alongLo.Step();
        alongHi.Step();
      } else if (v * dy < a0 || v * dy > a1) {
        lo = hi;
      }
    }
    if (round0) {
      int64_t j = y - y0 - dLo;
      if (j >= 0 && j < dN) {
        int64_t a = x0 + disc->A[size_t(j)], b = x0 + disc->B[size_t(j)];
        if (a < b) {
          if (lo >= hi) lo = a, hi = b;
          else lo = std::min(lo, a), hi = std::max(hi, b);
        }
      }
    }
    if (round1) {
      int64_t j = y - y1 - dLo;
      if (j >= 0 && j < dN) {
        int64_t a = x1 + disc->A[size_t(j)], b = x1 + disc->B[size_t(j)];
        if (a < b) {
          if (lo >= hi) lo = a, hi = b;
          else lo = std::min(lo, a), hi = std::max(hi, b);
        }
      }
    }
    if (lo < hi) sink(y, lo, hi);
    v += 2;
    ++y;
  }
}

// Short segments (a dense curve's steps between neighbouring columns, its columns, a chart's
// short lines) come again and again with the same shape: their rows are kept per pen width and
// ends, as WideSegmentRows makes them relative to the first end point, for dx in -1..1 with dy
// up to Tall rows either way, and for dx and dy both up to Wide either way. The shapes of the
// last few pens are kept.
class ShortSegments {
public:
  static constexpr int Tall = 255, Wide = 32;
  struct Run {
    int32_t Y, Rows, Lo, Hi;  // Rows rows from Y holding [Lo, Hi)
  };
  static bool Covers(int64_t dx, int64_t dy) {
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    return (ax <= 1 && ay <= Tall) || (ax <= Wide && ay <= Wide);
  }
  // The runs of the segment from (0, 0) to (dx, dy) (Covers(dx, dy)), made on first use.
  std::pair<const Run*, const Run*> Get(int w, UINT cap0, UINT cap1, int dx, int dy) {
    Pen* pen = nullptr;
    for (Pen& q : FPens)
      if (q.W == w && q.Cap0 == cap0 && q.Cap1 == cap1) pen = &q;
    if (!pen) {
      pen = &FPens[FNext];
      FNext = (FNext + 1) % FPens.size();
      *pen = Pen{};
      pen->W = w;
      pen->Cap0 = cap0;
      pen->Cap1 = cap1;
      pen->Index.assign(size_t(3 * (2 * Tall + 1) + (2 * Wide + 1) * (2 * Wide + 1)), Entry{});
    }
    const size_t slot = dx >= -1 && dx <= 1 && dy >= -Tall && dy <= Tall
                            ? size_t((dx + 1) * (2 * Tall + 1) + dy + Tall)
                            : size_t(3 * (2 * Tall + 1) + (dx + Wide) * (2 * Wide + 1) + dy + Wide);
    Entry& e = pen->Index[slot];
    if (e.Count < 0) {
      Recorder r{pen->Runs, pen->Runs.size()};
      WideSegmentRows(0, 0, dx, dy, w, cap0, cap1, r);
      e.First = uint32_t(r.Start);
      e.Count = int32_t(pen->Runs.size() - r.Start);
    }
    const Run* b = pen->Runs.data() + e.First;
    return {b, b + e.Count};
  }

private:
  struct Entry {
    uint32_t First = 0;
    int32_t Count = -1;
  };
  struct Pen {
    int W = -1;
    UINT Cap0 = 0, Cap1 = 0;
    std::vector<Run> Runs;
    std::vector<Entry> Index;
  };
  struct Recorder {
    std::vector<Run>& Runs;
    size_t Start;
    void operator()(int64_t y, int64_t lo, int64_t hi) {
      if (Runs.size() > Start) {
        Run& last = Runs.back();
        if (last.Lo == lo && last.Hi == hi && last.Y + last.Rows == y) {
          ++last.Rows;
          return;
        }
      }
      Runs.push_back(Run{int32_t(y), 1, int32_t(lo), int32_t(hi)});
    }
    void Band(int64_t ya, int64_t yb, int64_t lo, int64_t hi) {
      for (int64_t y = ya; y <= yb; ++y) (*this)(y, lo, hi);
    }
  };
  std::array<Pen, 4> FPens;
  size_t FNext = 0;
};

// Rows straight into a 32-bit surface.
struct DirectRows {
  uint8_t* Row0;
  ptrdiff_t Pitch;
  uint32_t C;
  void operator()(int64_t y, int64_t lo, int64_t hi) const {
    StoreSpan(reinterpret_cast<uint32_t*>(Row0 + Pitch * y), lo, hi, C);
  }
  void Band(int64_t ya, int64_t yb, int64_t lo, int64_t hi) const {
    uint8_t* row = Row0 + Pitch * ya;
    for (int64_t y = ya; y <= yb; ++y, row += Pitch) StoreSpan(reinterpret_cast<uint32_t*>(row), lo, hi, C);
  }
};

}  // namespace

// The common case of LineTo with a wide pen: end points and width are integers, the stroke lies
// inside the one clip rectangle and goes straight into a 32-bit surface in copy mode.
bool FastWideSegment(const Painter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int w, UINT cap0, UINT cap1,
                     uint32_t rgb) {
  if (p.Rop != R2_COPYPEN || p.S.Bpp != 32 || p.Boxes.size() != 1 || w < 2 || w > 64) return false;
  const pixman_box32_t& box = p.Boxes[0];
  const int64_t margin = w + 1;
  if (std::min(x0, x1) - margin < box.x1 || std::max(x0, x1) + margin >= box.x2 ||
      std::min(y0, y1) - margin < box.y1 || std::max(y0, y1) + margin >= box.y2)
    return false;
  DirectRows sink{p.S.Row0, p.S.Pitch, rgb & 0xFFFFFF};
  const int64_t dx = x1 - x0, dy = y1 - y0;
  if (ShortSegments::Covers(dx, dy)) {
    thread_local ShortSegments shapes;
    const auto [b, e] = shapes.Get(w, cap0, cap1, int(dx), int(dy));
    for (const ShortSegments::Run* r = b; r != e; ++r)
      sink.Band(y0 + r->Y, y0 + r->Y + r->Rows - 1, x0 + r->Lo, x0 + r->Hi);
    return true;
  }
  WideSegmentRows(x0, y0, x1, y1, w, cap0, cap1, sink);
  return true;
}

namespace {

// Clips far-away segments to a generous square so that the row loop stays short; cut ends
// lose their caps. False when nothing is left.
bool LimitWide(double& x0, double& y0, double& x1, double& y1, UINT& cap0, UINT& cap1) {
  double lim = double(int64_t(1) << 26);
  if (std::fabs(x0) <= lim && std::fabs(y0) <= lim && std::fabs(x1) <= lim && std::fabs(y1) <= lim) return true;
  double t0, t1, dx = x1 - x0, dy = y1 - y0;
  if (!ClipSegmentToSquare(x0, y0, x1, y1, double(1 << 24), t0, t1)) return false;
  double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  if (t0 > 0) cap0 = PS_ENDCAP_FLAT;
  if (t1 < 1) cap1 = PS_ENDCAP_FLAT;
  x0 = nx0;
  y0 = ny0;
  x1 = nx1;
  y1 = ny1;
  return true;
}

}  // namespace

void WideSegment(const Painter& p, double x0, double y0, double x1, double y1, double w, UINT cap0, UINT cap1,
                 uint32_t rgb, Coverage* cov) {
  auto whole = [](double v) { return std::fabs(v) < 1e6 && double(int64_t(v)) == v; };
  if (!cov && whole(w) && w <= 64 && whole(x0) && whole(y0) && whole(x1) && whole(y1) &&
      FastWideSegment(p, int64_t(x0), int64_t(y0), int64_t(x1), int64_t(y1), int(w), cap0, cap1, rgb))
    return;
  if (!LimitWide(x0, y0, x1, y1, cap0, cap1)) return;
  RowSink sink(p, cov, rgb);
  int by1 = cov ? cov->Y0 : p.Bound.y1, by2 = cov ? cov->Y0 + cov->H : p.Bound.y2;
  WideOutline o(x0, y0, x1, y1, w, cap0, cap1);
  // How far the outline reaches above and below its end points.
  double ext = (cap0 == PS_ENDCAP_ROUND && cap1 == PS_ENDCAP_ROUND) || o.L == 0
                   ? o.R
                   : o.R * (std::fabs(o.Ux) + std::fabs(o.Uy));
  ext = std::max(ext, o.R) + kEdgeEps;
  int64_t ya = std::max<int64_t>(by1, CeilI(std::min(o.Y0, o.Y1) - ext));
  int64_t yb = std::min<int64_t>(by2 - 1, FloorI(std::max(o.Y0, o.Y1) + ext));
  if (ya > yb) return;
  FillOutline(o, ya, yb, sink, x0, y0, x1, y1, w);
}

void WideSegment(const Painter& p, double x0, double y0, double x1, double y1, double w, UINT cap, uint32_t rgb,
                 Coverage* cov) {
  WideSegment(p, x0, y0, x1, y1, w, cap, cap, rgb, cov);
}

namespace {

// A convex polygon's pixels (centres inside, edges included) into the sink.
void FillConvex(const double* xs, const double* ys, int n, int64_t by1, int64_t by2, const RowSink& sink) {
  double ymin = ys[0], ymax = ys[0];
  double area = 0;
  for (int i = 0; i < n; ++i) {
    ymin = std::min(ymin, ys[i]);
    ymax = std::max(ymax, ys[i]);
    int j = (i + 1) % n;
    area += xs[i] * ys[j] - xs[j] * ys[i];
  }
  if (std::fabs(area) < 1e-9) return;
  int64_t y0 = std::max<int64_t>(by1, CeilI(ymin - kEdgeEps)), y1 = std::min<int64_t>(by2 - 1, FloorI(ymax + kEdgeEps));
  for (int64_t y = y0; y <= y1; ++y) {
    double lo = -1e300, hi = 1e300;
    bool in = true;
    for (int i = 0; i < n && in; ++i) {
      int j = (i + 1) % n;
      // Inside: the cross product of the edge with the point has the sign of the area.
      double ex = xs[j] - xs[i], ey = ys[j] - ys[i];
      double k = area > 0 ? 1 : -1;
      // k * (ex * (y - ys[i]) - ey * (x - xs[i])) >= 0
      double c = k * ex * (double(y) - ys[i]), a = -k * ey;
      double len = std::sqrt(ex * ex + ey * ey);
      double tol = kEdgeEps * len;
      if (std::fabs(a) < 1e-12) {
        if (c < -tol) in = false;
        continue;
      }
      double bound = xs[i] - (c + tol) / a;  // where a * (x - xs[i]) + c + tol = 0
      if (a > 0) lo = std::max(lo, bound);
      else hi = std::min(hi, bound);
    }
    if (!in || lo > hi) continue;
    sink(y, CeilI(lo), FloorI(hi) + 1);
  }
}

}  // namespace

void WideJoin(const Painter& p, double ax, double ay, double vx, double vy, double bx, double by, double w,
              UINT join, uint32_t rgb, Coverage* cov) {
  if (join == PS_JOIN_ROUND) {
    WideSegment(p, vx, vy, vx, vy, w, PS_ENDCAP_ROUND, rgb, cov);
    return;
  }
  double ux = vx - ax, uy = vy - ay, vx2 = bx - vx, vy2 = by - vy;
  double la = std::sqrt(ux * ux + uy * uy), lb = std::sqrt(vx2 * vx2 + vy2 * vy2);
  if (la == 0 || lb == 0) return;
  ux /= la;
  uy /= la;
  vx2 /= lb;
  vy2 /= lb;
  double turn = ux * vy2 - uy * vx2;
  if (std::fabs(turn) < 1e-12) return;  // straight on, or back along itself: the bodies meet
  double r = w / 2;
  double shift = (int(std::lround(w)) & 1) == 0 ? 0.5 : 0;
  double cx = vx - shift, cy = vy - shift;
  // The outer side of the corner is away from the turn.
  double s = turn > 0 ? -1 : 1;
  double nax = -uy * s, nay = ux * s, nbx = -vy2 * s, nby = vx2 * s;
  double xs[4], ys[4];
  xs[0] = cx;
  ys[0] = cy;
  xs[1] = cx + nax * r;
  ys[1] = cy + nay * r;
  int n = 3;
  double cosA = ux * vx2 + uy * vy2;
  if (join == PS_JOIN_MITER && cosA > -1 + 1e-12) {
    // The mitre tip, kept while the mitre is at most ten times half the width long.
    double mx = (nax + nbx) / (1 + cosA), my = (nay + nby) / (1 + cosA);
    if (std::sqrt(mx * mx + my * my) <= 10.0) {
      xs[2] = cx + mx * r;
      ys[2] = cy + my * r;
      n = 4;
    }
  }
  xs[n - 1] = cx + nbx * r;
  ys[n - 1] = cy + nby * r;
  RowSink sink(p, cov, rgb);
  int by1 = cov ? cov->Y0 : p.Bound.y1, by2 = cov ? cov->Y0 + cov->H : p.Bound.y2;
  FillConvex(xs, ys, n, by1, by2, sink);
}

}  // namespace gdi

using namespace gdi;

namespace {

DC* Begin(HDC h) {
  DC* dc = gdi::GetDC(h);
  if (!dc) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  if (dc->ClipDirty) dc->Refresh();
  return dc;
}

bool CanDraw(DC* dc) {
  if (dc->Vector) NeedPixels(dc);
  return dc->Surf.Row0 && !dc->ClipBoxes.empty();
}

double PenWidthDevice(DC* dc, const Pen* pen) {
  if (!pen->Geometric) return 1;
  double w = pen->Width * std::fabs(dc->ScaleX());
  return w < 1 ? 1 : w;
}

bool IsWide(DC* dc, const Pen* pen) { return pen->Geometric && PenWidthDevice(dc, pen) > 1.0; }

// Styles for geometric pens scale with the width: dash 3w on / w off, dot w / w, etc.
std::vector<double> GeometricDashes(const Pen* pen, double w) {
  switch (pen->Kind()) {
    case PS_DASH: return {3 * w, w};
    case PS_DOT: return {w, w};
    case PS_DASHDOT: return {3 * w, w, w, w};
    case PS_DASHDOTDOT: return {3 * w, w, w, w, w, w};
    case PS_USERSTYLE: {
      std::vector<double> v;
      for (DWORD e : pen->UserStyle) v.push_back(double(e));
      return v;
    }
    default: return {};
  }
}

// A user style for a one-pixel pen. A dash of length 0 is still a dot (its end cap), taken
// from the gap that follows, so {0, n} gives one-pixel dots with period n.
std::vector<uint8_t> UserCosmeticPattern(const Pen* pen) {
  std::vector<uint8_t> v;
  bool on = true;
  bool borrow = false;
  for (DWORD e : pen->UserStyle) {
    size_t n = size_t(std::min<DWORD>(e, 1000));
    if (on && n == 0) {
      n = 1;
      borrow = true;
    } else if (!on && borrow) {
      if (n > 0) --n;
      borrow = false;
    }
    v.insert(v.end(), n, on ? 1 : 0);
    on = !on;
  }
  if (v.empty()) v.push_back(1);
  return v;
}

// Strokes a polyline (device coordinates) with the DC's pen. With cov set, pixels are marked;
// otherwise drawn directly (only valid when the pen's pixels cannot overlap harmfully).
void StrokePolyline(DC* dc, const Painter& p, const std::vector<POINT>& pts, bool closed, Coverage* cov) {
  Pen* pen = CurrentPen(dc);
  if (pen->Kind() == PS_NULL || pts.empty()) return;
  uint32_t rgb = PenRgb(dc, pen);
  size_t n = pts.size();
  size_t segs = closed ? n : n - 1;
  if (IsWide(dc, pen)) {
    double w = PenWidthDevice(dc, pen);
    UINT cap = pen->Ext ? pen->Cap() : PS_ENDCAP_ROUND;
    UINT join = pen->Ext ? (pen->Style & PS_JOIN_MASK) : PS_JOIN_ROUND;
    std::vector<double> dashes = GeometricDashes(pen, w);
    if (dashes.empty()) {
      // The figure's own ends take the caps; where two segments meet, the join does.
      std::vector<POINT> v;
      v.reserve(n);
      for (const POINT& q : pts)
        if (v.empty() || q.x != v.back().x || q.y != v.back().y) v.push_back(q);
      if (closed && v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back();
      size_t m = v.size();
      if (m == 1) {
        WideSegment(p, v[0].x, v[0].y, v[0].x, v[0].y, w, cap, rgb, cov);
        return;
      }
      if (m == 2) closed = false;  // a figure of one segment has no corner
      size_t vs = closed ? m : m - 1;
      for (size_t i = 0; i < vs; ++i) {
        const POINT& a = v[i];
        const POINT& b = v[(i + 1) % m];
        UINT c0 = !closed && i == 0 ? cap : PS_ENDCAP_FLAT, c1 = !closed && i + 1 == vs ? cap : PS_ENDCAP_FLAT;
        WideSegment(p, a.x, a.y, b.x, b.y, w, c0, c1, rgb, cov);
      }
      for (size_t i = closed ? 0 : 1; i < (closed ? m : m - 1); ++i) {
        const POINT& a = v[(i + m - 1) % m];
        const POINT& c = v[i];
        const POINT& b = v[(i + 1) % m];
        WideJoin(p, a.x, a.y, c.x, c.y, b.x, b.y, w, join, rgb, cov);
      }
      return;
    }
    for (size_t i = 0; i < segs; ++i) {
      const POINT& a = pts[i];
      const POINT& b = pts[(i + 1) % n];
      double dx = b.x - a.x, dy = b.y - a.y, L = std::sqrt(dx * dx + dy * dy);
      if (L == 0) continue;
      double pos = 0;
      size_t k = 0;
      // Built-in styles cut plain dashes; user styles keep the pen's ends on every dash, so a
      // zero-length dash with round ends is a dot.
      const bool user = pen->Kind() == PS_USERSTYLE;
      double period = 0;
      for (double d : dashes) period += d;
      if (period <= 0) continue;
      while (pos < L) {
        double len = dashes[k % dashes.size()];
        if (!user) len = std::max(len, 1.0);
        double e = std::min(L, pos + len);
        if (k % 2 == 0)
          WideSegment(p, a.x + dx * pos / L, a.y + dy * pos / L, a.x + dx * e / L, a.y + dy * e / L, w,
                      user ? cap : (cap == PS_ENDCAP_ROUND ? PS_ENDCAP_FLAT : cap), rgb, cov);
        pos = e;
        ++k;
      }
    }
    return;
  }
  std::vector<uint8_t> user;
  LineStyle st;
  st.Pattern = CosmeticPattern(pen);
  if (pen->Kind() == PS_USERSTYLE) {
    user = UserCosmeticPattern(pen);
    st.Pattern = &user;
  }
  st.Opaque = dc->S.BkMode == OPAQUE;
  st.Step = &dc->S.StyleStep;
  uint32_t bk = ToPixel(dc->S.BkColor);
  // A solid line drawn directly may merge consecutive vertical segments of one column into a
  // single run: the pixels are the same, each written once. Dense curves have hundreds of
  // points per column.
  const bool merge = !cov && !st.Pattern && !closed;
  for (size_t i = 0; i < segs; ++i) {
    const POINT& a = pts[i];
    const POINT& b = pts[(i + 1) % n];
    if (merge && a.x == b.x && i + 1 < segs && pts[i + 2].x == a.x) {
      size_t m = i + 1;
      LONG lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      while (m + 1 < n && pts[m + 1].x == a.x) {
        ++m;
        lo = std::min(lo, pts[m].y);
        hi = std::max(hi, pts[m].y);
      }
      // Points i..m share the column. Every pixel in [lo, hi] is covered except the last
      // point when it is an extreme reached by no earlier point.
      LONG last = pts[m].y;
      bool seenEarlier = false;
      for (size_t k = i; k < m && !seenEarlier; ++k) seenEarlier = pts[k].y == last;
      if (lo == hi) {
      } else if (last == hi && !seenEarlier) {
        CosmeticLine(p, a.x, lo, a.x, hi, rgb, bk, st, nullptr);
      } else if (last == lo && !seenEarlier) {
        CosmeticLine(p, a.x, hi, a.x, lo, rgb, bk, st, nullptr);
      } else {
        CosmeticLine(p, a.x, lo, a.x, int64_t(hi) + 1, rgb, bk, st, nullptr);
      }
      i = m - 1;
      continue;
    }
    CosmeticLine(p, a.x, a.y, b.x, b.y, rgb, bk, st, cov);
  }
}

// The area a stroke may touch, for sizing a coverage mask.
void StrokeBounds(DC* dc, const std::vector<POINT>& pts, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  Pen* pen = CurrentPen(dc);
  int64_t m = IsWide(dc, pen) ? int64_t(std::ceil(PenWidthDevice(dc, pen))) + 2 : 1;
  x0 = y0 = INT64_MAX;
  x1 = y1 = INT64_MIN;
  for (const auto& q : pts) {
    x0 = std::min<int64_t>(x0, q.x);
    y0 = std::min<int64_t>(y0, q.y);
    x1 = std::max<int64_t>(x1, q.x);
    y1 = std::max<int64_t>(y1, q.y);
  }
  x0 -= m;
  y0 -= m;
  x1 += m + 1;
  y1 += m + 1;
}

// A surface coordinate clamped into the range the rasteriser handles.
LONG ClampDev(int64_t v) { return LONG(std::clamp<int64_t>(v, -0x3FFFFFFF, 0x3FFFFFFF)); }

POINT Dev(DC* dc, int64_t x, int64_t y) { return POINT{ClampDev(dc->Lx(x)), ClampDev(dc->Ly(y))}; }

void DrawPolyline(DC* dc, const std::vector<POINT>& dev, bool closed) {
  if (dc->Vector && dc->Vector->Stroke(dc, dev, closed)) return;
  if (!CanDraw(dc)) return;
  Painter p(dc);
  Pen* pen = CurrentPen(dc);
  if (pen->Kind() == PS_NULL) return;
  bool direct = Rop2Idempotent(dc->S.Rop2) && (pen->Kind() == PS_SOLID || pen->Kind() == PS_INSIDEFRAME) &&
                !(IsWide(dc, pen) && false);
  if (direct) {
    StrokePolyline(dc, p, dev, closed, nullptr);
    return;
  }
  Coverage cov;
  int64_t x0, y0, x1, y1;
  StrokeBounds(dc, dev, x0, y0, x1, y1);
  cov.Init(dc->ClipBound, x0, y0, x1, y1);
  if (cov.Empty()) {
    // Keep the style position moving even when nothing is visible.
    return;
  }
  StrokePolyline(dc, p, dev, closed, &cov);
  cov.Compose(p, PenRgb(dc, pen), ToPixel(dc->S.BkColor), nullptr);
}

}  // namespace

COLORREF SetPixel(HDC Dc, int X, int Y, COLORREF Color) {
  DC* dc = Begin(Dc);
  if (!dc) return CLR_INVALID;
  if (!CanDraw(dc)) return CLR_INVALID;
  int64_t x = dc->Lx(X), y = dc->Ly(Y);
  Painter p(dc);
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX || !p.Visible(int(x), int(y)))
    return CLR_INVALID;
  // SetPixel replaces the pixel whatever the mix mode.
  dc->Surf.Put(int(x), int(y), ToPixel(Color));
  return ToColorRef(dc->Surf.Get(int(x), int(y)));
}

BOOL SetPixelV(HDC Dc, int X, int Y, COLORREF Color) { return SetPixel(Dc, X, Y, Color) != CLR_INVALID; }

COLORREF GetPixel(HDC Dc, int X, int Y) {
  DC* dc = Begin(Dc);
  if (dc && dc->Vector) NeedPixels(dc);
  if (!dc || !dc->Surf.Row0) return CLR_INVALID;
  int64_t x = dc->Lx(X), y = dc->Ly(Y);
  Painter p(dc);
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX || !p.Visible(int(x), int(y)))
    return CLR_INVALID;
  return ToColorRef(dc->Surf.Get(int(x), int(y)));
}

BOOL MoveToEx(HDC Dc, int X, int Y, POINT* Old) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  if (Old) *Old = dc->S.Pos;
  dc->S.Pos = POINT{X, Y};
  dc->S.StyleStep = 0;
  if (dc->InPath) PathMove(dc, Dev(dc, X, Y));
  return TRUE;
}

namespace {

// Lines in device units with the DC's pen, as LineTo draws them (a single stroke covers each
// pixel once, so it goes straight to the surface); what the pen asks for is worked out once.
class LineStroker {
public:
  LineStroker(DC* dc, Pen* pen) : FDc(dc), FRgb(PenRgb(dc, pen)) {
    FWide = IsWide(dc, pen);
    FSolid = pen->Kind() == PS_SOLID || pen->Kind() == PS_INSIDEFRAME;
    if (FWide) {
      FCap = pen->Ext ? pen->Cap() : PS_ENDCAP_ROUND;
      FWidth = PenWidthDevice(dc, pen);
      FWhole = int(FWidth) == FWidth;
    } else {
      FStyle.Pattern = CosmeticPattern(pen);
      if (pen->Kind() == PS_USERSTYLE) {
        FUser = UserCosmeticPattern(pen);
        FStyle.Pattern = &FUser;
      }
      FStyle.Opaque = dc->S.BkMode == OPAQUE;
      FStyle.Step = &dc->S.StyleStep;
      FBk = ToPixel(dc->S.BkColor);
    }
  }
  void Line(const Painter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    if (!FWide) {
      CosmeticLine(p, x0, y0, x1, y1, FRgb, FBk, FStyle, nullptr);
    } else if (FSolid) {
      if (FWhole && FastWideSegment(p, x0, y0, x1, y1, int(FWidth), FCap, FCap, FRgb)) return;
      WideSegment(p, double(x0), double(y0), double(x1), double(y1), FWidth, FCap, FRgb, nullptr);
    } else {
      std::vector<POINT> pts{POINT{ClampDev(x0), ClampDev(y0)}, POINT{ClampDev(x1), ClampDev(y1)}};
      DrawPolyline(FDc, pts, false);
    }
  }

private:
  DC* FDc;
  uint32_t FRgb, FBk = 0;
  bool FWide, FSolid, FWhole = false;
  UINT FCap = PS_ENDCAP_ROUND;
  double FWidth = 1;
  LineStyle FStyle;
  std::vector<uint8_t> FUser;
};

}  // namespace

BOOL LineTo(HDC Dc, int X, int Y) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  POINT from = dc->S.Pos;
  dc->S.Pos = POINT{X, Y};
  if (dc->InPath) {
    PathLine(dc, Dev(dc, X, Y));
    return TRUE;
  }
  if (dc->Vector) {
    std::vector<POINT> pts{Dev(dc, from.x, from.y), Dev(dc, X, Y)};
    if (dc->Vector->Stroke(dc, pts, false)) return TRUE;
  }
  if (!CanDraw(dc)) return TRUE;
  Pen* pen = CurrentPen(dc);
  if (pen->Kind() == PS_NULL) return TRUE;
  Painter p(dc);
  LineStroker(dc, pen).Line(p, dc->Lx(from.x), dc->Ly(from.y), dc->Lx(X), dc->Ly(Y));
  return TRUE;
}

BOOL Polyline(HDC Dc, const POINT* Points, int Count) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  if (!Points || Count < 2) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (dc->InPath) {
    PathMove(dc, Dev(dc, Points[0].x, Points[0].y));
    for (int i = 1; i < Count; ++i) PathLine(dc, Dev(dc, Points[i].x, Points[i].y));
    return TRUE;
  }
  std::vector<POINT> dev(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) dev[size_t(i)] = Dev(dc, Points[i].x, Points[i].y);
  int saved = dc->S.StyleStep;
  dc->S.StyleStep = 0;
  DrawPolyline(dc, dev, false);
  dc->S.StyleStep = saved;
  return TRUE;
}

BOOL PolylineTo(HDC Dc, const POINT* Points, DWORD Count) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  if (!Points || Count == 0) return FALSE;
  std::vector<POINT> pts;
  pts.push_back(dc->S.Pos);
  pts.insert(pts.end(), Points, Points + Count);
  BOOL r = Polyline(Dc, pts.data(), int(pts.size()));
  dc->S.Pos = Points[Count - 1];
  return r;
}

BOOL PolyPolyline(HDC Dc, const POINT* Points, const DWORD* Counts, DWORD Polys) {
  if (!Points || !Counts) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  if (!dc->InPath && !dc->Vector && std::all_of(Counts, Counts + Polys, [](DWORD c) { return c == 2; })) {
    // Separate lines (a dense chart curve): each drawn as Polyline draws it, in one call.
    if (!CanDraw(dc)) return TRUE;
    Pen* pen = CurrentPen(dc);
    if (pen->Kind() == PS_NULL) return TRUE;
    Painter painter(dc);
    const LineStroker stroker(dc, pen);
    const int saved = dc->S.StyleStep;
    // Device units as Dev gives them; in MM_TEXT a shift worked out once.
    const bool text = dc->S.MapMode == MM_TEXT;
    const int64_t ox = dc->Lx(0), oy = dc->Ly(0);
    auto dev = [&](const POINT& q) {
      return text ? POINT{ClampDev(q.x + ox), ClampDev(q.y + oy)} : Dev(dc, q.x, q.y);
    };
    for (DWORD i = 0; i < Polys; ++i) {
      const POINT a = dev(Points[2 * i]), b = dev(Points[2 * i + 1]);
      dc->S.StyleStep = 0;
      stroker.Line(painter, a.x, a.y, b.x, b.y);
    }
    dc->S.StyleStep = saved;
    return TRUE;
  }
  const POINT* p = Points;
  for (DWORD i = 0; i < Polys; ++i) {
    if (Counts[i] < 2) {
      Fail(kInvalidParameter);
      return FALSE;
    }
    if (!Polyline(Dc, p, int(Counts[i]))) return FALSE;
    p += Counts[i];
  }
  return TRUE;
}

namespace {

// Fills and outlines a shape made of polygons (device coordinates) once per pixel.
void ShapePolygons(DC* dc, const std::vector<std::vector<POINT>>& polys, int fillMode) {
  if (dc->Vector && dc->Vector->Shape(dc, polys, fillMode)) return;
  if (!CanDraw(dc)) return;
  Painter p(dc);
  Pen* pen = CurrentPen(dc);
  Brush* brush = CurrentBrush(dc);
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const auto& poly : polys) {
    int64_t a, b, c, d;
    if (poly.empty()) continue;
    StrokeBounds(dc, poly, a, b, c, d);
    x0 = std::min(x0, a);
    y0 = std::min(y0, b);
    x1 = std::max(x1, c);
    y1 = std::max(y1, d);
  }
  if (x0 > x1) return;
  Coverage cov;
  cov.Init(dc->ClipBound, x0, y0, x1, y1);
  if (cov.Empty()) return;
  if (brush->Style != BS_NULL)
    ScanPolygon(polys, fillMode, cov.Y0, cov.Y0 + cov.H, [&](int y, int64_t a, int64_t b) { cov.Span(y, a, b, 1); });
  int saved = dc->S.StyleStep;
  for (const auto& poly : polys) {
    dc->S.StyleStep = 0;
    if (poly.size() >= 2) StrokePolyline(dc, p, poly, true, &cov);
  }
  dc->S.StyleStep = saved;
  cov.Compose(p, PenRgb(dc, pen), ToPixel(dc->S.BkColor), brush);
}

}  // namespace

BOOL PolyPolygon(HDC Dc, const POINT* Points, const INT* Counts, int Polys) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  if (!Points || !Counts || Polys <= 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  std::vector<std::vector<POINT>> polys;
  const POINT* p = Points;
  for (int i = 0; i < Polys; ++i) {
    if (Counts[i] < 2) {
      Fail(kInvalidParameter);
      return FALSE;
    }
    std::vector<POINT> poly;
    for (int k = 0; k < Counts[i]; ++k) poly.push_back(Dev(dc, p[k].x, p[k].y));
    polys.push_back(std::move(poly));
    p += Counts[i];
  }
  if (dc->InPath) {
    for (auto& poly : polys) {
      PathMove(dc, poly[0]);
      for (size_t k = 1; k < poly.size(); ++k) PathLine(dc, poly[k]);
      PathClose(dc);
    }
    return TRUE;
  }
  ShapePolygons(dc, polys, dc->S.PolyFillMode);
  return TRUE;
}

BOOL Polygon(HDC Dc, const POINT* Points, int Count) {
  INT c = Count;
  return PolyPolygon(Dc, Points, &c, 1);
}

namespace {

// Rectangle-like shapes: the box [l, r) x [t, b) in surface coordinates, corner ellipses cw x ch.
void RoundShape(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch) {
  if (dc->Vector && dc->Vector->RoundBox(dc, l, t, r, b, cw, ch)) return;
  if (!CanDraw(dc)) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Painter p(dc);
  Pen* pen = CurrentPen(dc);
  Brush* brush = CurrentBrush(dc);
  bool nullPen = pen->Kind() == PS_NULL;
  int64_t w = nullPen ? 0 : int64_t(std::lround(PenWidthDevice(dc, pen)));
  const int64_t ol = l, ot = t, orr = r, ob = b;  // the outline's centre line, for styled pens
  if (nullPen) {
    // Without an outline the shape is one pixel smaller at right and bottom.
    r -= 1;
    b -= 1;
    if (cw > 0) cw = std::max<int64_t>(cw - 1, 0);
    if (ch > 0) ch = std::max<int64_t>(ch - 1, 0);
  } else if (w > 1 && pen->Kind() != PS_INSIDEFRAME) {
    // A wide outline is centred on the box edge.
    int64_t a = w / 2;
    l -= a;
    t -= a;
    r += w - a - 1;
    b += w - a - 1;
  }
  if (l >= r || t >= b) return;
  bool styled = !nullPen && pen->Kind() != PS_SOLID && pen->Kind() != PS_INSIDEFRAME && (w <= 1 || cw <= 1 || ch <= 1);
  bool rect = cw <= 1 || ch <= 1;
  // A plain rectangle's spans are disjoint (fill between the outline's sides), so every pixel
  // is combined once without a mask.
  const bool direct = rect && !styled;
  Coverage cov;
  const pixman_box32_t& cb = dc->ClipBound;
  const int64_t cx0 = std::max<int64_t>(l, cb.x1), cx1 = std::min<int64_t>(r, cb.x2);
  int64_t y0 = std::max<int64_t>(t, cb.y1), y1 = std::min<int64_t>(b, cb.y2);
  if (direct) {
    if (cx0 >= cx1 || y0 >= y1) return;
  } else {
    cov.Init(cb, l, t, r, b);
    if (cov.Empty()) return;
    y0 = cov.Y0;
    y1 = cov.Y0 + cov.H;
  }
  const uint32_t penRgb = PenRgb(dc, pen);
  auto span = [&](int64_t y, int64_t a, int64_t e, uint8_t v) {
    if (!direct) {
      cov.Span(int(y), a, e, v);
      return;
    }
    a = std::max(a, cx0);
    e = std::min(e, cx1);
    if (a >= e) return;
    if (v == 1)
      p.BrushSpan(int(y), int(a), int(e), brush);
    else
      p.SolidSpan(int(y), int(a), int(e), penRgb);
  };
  int64_t il = l + w, it = t + w, ir = r - w, ib = b - w;
  for (int64_t y = y0; y < y1; ++y) {
    int64_t ox0, ox1, ix0 = 0, ix1 = 0;
    if (!RoundRectRow(l, t, r, b, rect ? 0 : cw, rect ? 0 : ch, y, ox0, ox1)) continue;
    bool inner = il < ir && it < ib &&
                 RoundRectRow(il, it, ir, ib, rect ? 0 : std::max<int64_t>(cw - 2 * w, 0),
                              rect ? 0 : std::max<int64_t>(ch - 2 * w, 0), y, ix0, ix1);
    if (inner) {
      if (brush->Style != BS_NULL) span(y, ix0, ix1, 1);
      if (!styled && w > 0) {
        span(y, ox0, ix0, 2);
        span(y, ix1, ox1, 2);
      }
    } else if (w > 0) {
      if (!styled) span(y, ox0, ox1, 2);
    } else if (brush->Style != BS_NULL) {
      span(y, ox0, ox1, 1);
    }
  }
  if (direct) return;
  if (styled) {
    // Styled one-pixel outline: walk the border so the pattern runs along it.
    std::vector<POINT> pts;
    if (rect) {
      pts = {{LONG(ol), LONG(ot)}, {LONG(orr - 1), LONG(ot)}, {LONG(orr - 1), LONG(ob - 1)}, {LONG(ol), LONG(ob - 1)}};
    } else {
      for (int64_t y = t; y < b; ++y) {
        int64_t a, c;
        if (RoundRectRow(l, t, r, b, cw, ch, y, a, c)) pts.push_back({LONG(c - 1), LONG(y)});
      }
      for (int64_t y = b - 1; y >= t; --y) {
        int64_t a, c;
        if (RoundRectRow(l, t, r, b, cw, ch, y, a, c)) pts.push_back({LONG(a), LONG(y)});
      }
    }
    int saved = dc->S.StyleStep;
    dc->S.StyleStep = 0;
    if (pts.size() >= 2) StrokePolyline(dc, p, pts, true, &cov);
    dc->S.StyleStep = saved;
  }
  cov.Compose(p, penRgb, ToPixel(dc->S.BkColor), brush);
}

}  // namespace

BOOL Rectangle(HDC Dc, int Left, int Top, int Right, int Bottom) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  if (dc->InPath) {
    PathRect(dc, Dev(dc, Left, Top), Dev(dc, Right, Bottom));
    return TRUE;
  }
  RoundShape(dc, dc->Lx(Left), dc->Ly(Top), dc->Lx(Right), dc->Ly(Bottom), 0, 0);
  return TRUE;
}

BOOL RoundRect(HDC Dc, int Left, int Top, int Right, int Bottom, int Width, int Height) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  RoundShape(dc, dc->Lx(Left), dc->Ly(Top), dc->Lx(Right), dc->Ly(Bottom), std::llabs(dc->Lw(Width)),
             std::llabs(dc->Lh(Height)));
  return TRUE;
}

BOOL Ellipse(HDC Dc, int Left, int Top, int Right, int Bottom) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  int64_t l = dc->Lx(Left), t = dc->Ly(Top), r = dc->Lx(Right), b = dc->Ly(Bottom);
  RoundShape(dc, l, t, r, b, std::llabs(r - l), std::llabs(b - t));
  return TRUE;
}

namespace {

enum class ArcKind { Arc, Pie, Chord };

// Arcs, pies and chords: the ellipse of the box, cut by the rays through the start and end
// points (counter-clockwise on screen unless the DC says clockwise).
void ArcShape(DC* dc, ArcKind kind, int64_t l, int64_t t, int64_t r, int64_t b, int64_t xs, int64_t ys, int64_t xe,
              int64_t ye) {
  if (!CanDraw(dc)) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (r - l < 2 || b - t < 2) return;
  Painter p(dc);
  Pen* pen = CurrentPen(dc);
  Brush* brush = kind == ArcKind::Arc ? nullptr : CurrentBrush(dc);
  bool nullPen = pen->Kind() == PS_NULL;
  int64_t w = nullPen ? 0 : int64_t(std::lround(PenWidthDevice(dc, pen)));
  double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
  double a0 = std::atan2(-(ys - cy), xs - cx), a1 = std::atan2(-(ye - cy), xe - cx);
  if (dc->S.ArcDirection == AD_CLOCKWISE) std::swap(a0, a1);
  const double two = 2 * M_PI;
  double span = std::fmod(a1 - a0 + 2 * two, two);
  if (span == 0) span = two;
  auto inAngle = [&](double x, double y) {
    double a = std::atan2(-(y - cy), x - cx);
    return std::fmod(a - a0 + 2 * two, two) <= span;
  };
  double ax = (r - l) / 2.0, by = (b - t) / 2.0;
  auto edgePoint = [&](double ang) {
    return POINT{LONG(std::lround(cx + (ax - 0.5) * std::cos(ang))), LONG(std::lround(cy - (by - 0.5) * std::sin(ang)))};
  };
  POINT ps = edgePoint(a0), pe = edgePoint(a0 + span);
  // Chord: inside when on the left of the chord line from end to start (the arc side).
  auto chordSide = [&](double x, double y) {
    double vx = ps.x - pe.x, vy = ps.y - pe.y;
    double cr = vx * (y - pe.y) - vy * (x - pe.x);
    double mid = a0 + span / 2;
    double mx = cx + ax * std::cos(mid) - pe.x, my = cy - by * std::sin(mid) - pe.y;
    double ref = vx * my - vy * mx;
    return (cr >= 0) == (ref >= 0);
  };
  Coverage cov;
  cov.Init(dc->ClipBound, l - w, t - w, r + w, b + w);
  if (cov.Empty()) return;
  int64_t il = l + std::max<int64_t>(w, 1), it = t + std::max<int64_t>(w, 1);
  int64_t ir = r - std::max<int64_t>(w, 1), ib = b - std::max<int64_t>(w, 1);
  for (int64_t y = cov.Y0; y < cov.Y0 + cov.H; ++y) {
    int64_t ox0, ox1, ix0 = 0, ix1 = 0;
    if (!RoundRectRow(l, t, r, b, r - l, b - t, y, ox0, ox1)) continue;
    bool inner = il < ir && it < ib && RoundRectRow(il, it, ir, ib, ir - il, ib - it, y, ix0, ix1);
    for (int64_t x = ox0; x < ox1; ++x) {
      bool ring = !inner || x < ix0 || x >= ix1;
      if (kind == ArcKind::Chord) {
        if (!chordSide(double(x), double(y))) continue;
      } else if (!inAngle(double(x), double(y))) {
        continue;
      }
      if (ring && w > 0) cov.Set(x, y, 2);
      else if (brush && brush->Style != BS_NULL) cov.Set(x, y, 1);
    }
  }
  if (w > 0) {
    std::vector<POINT> line;
    if (kind == ArcKind::Pie) line = {pe, POINT{LONG(std::lround(cx)), LONG(std::lround(cy))}, ps};
    else if (kind == ArcKind::Chord) line = {pe, ps};
    if (!line.empty()) {
      int saved = dc->S.StyleStep;
      StrokePolyline(dc, p, line, false, &cov);
      dc->S.StyleStep = saved;
    }
  }
  cov.Compose(p, PenRgb(dc, pen), ToPixel(dc->S.BkColor), brush);
}

BOOL ArcCommon(HDC Dc, ArcKind kind, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
               int YEnd) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  ArcShape(dc, kind, dc->Lx(Left), dc->Ly(Top), dc->Lx(Right), dc->Ly(Bottom), dc->Lx(XStart), dc->Ly(YStart),
           dc->Lx(XEnd), dc->Ly(YEnd));
  return TRUE;
}

}  // namespace

BOOL Arc(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return ArcCommon(Dc, ArcKind::Arc, Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd);
}
BOOL Pie(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return ArcCommon(Dc, ArcKind::Pie, Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd);
}
BOOL Chord(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return ArcCommon(Dc, ArcKind::Chord, Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd);
}

BOOL ArcTo(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  double cx = (Left + Right) / 2.0, cy = (Top + Bottom) / 2.0;
  double ax = std::abs(Right - Left) / 2.0, by = std::abs(Bottom - Top) / 2.0;
  double s = std::atan2(-(YStart - cy), XStart - cx), e = std::atan2(-(YEnd - cy), XEnd - cx);
  bool cw = dc->S.ArcDirection == AD_CLOCKWISE;
  double span = cw ? std::fmod(s - e + 4 * M_PI, 2 * M_PI) : std::fmod(e - s + 4 * M_PI, 2 * M_PI);
  if (span == 0) span = 2 * M_PI;
  int steps = std::max(8, int(span * std::max(ax, by) / 4));
  std::vector<POINT> pts;
  pts.push_back(dc->S.Pos);
  for (int i = 0; i <= steps; ++i) {
    double a = s + (cw ? -1 : 1) * span * i / steps;
    pts.push_back(POINT{LONG(std::lround(cx + ax * std::cos(a))), LONG(std::lround(cy - by * std::sin(a)))});
  }
  if (dc->InPath) {
    // Inside a path the arc continues the figure from the current position.
    for (size_t i = 1; i < pts.size(); ++i) PathLine(dc, Dev(dc, pts[i].x, pts[i].y));
    dc->S.Pos = pts.back();
    return TRUE;
  }
  BOOL r = Polyline(Dc, pts.data(), int(pts.size()));
  dc->S.Pos = pts.back();
  return r;
}

namespace {
void Bezier(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, POINT p3) {
  double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
               std::hypot(p3.x - p2.x, p3.y - p2.y);
  int steps = std::clamp(int(len / 3), 4, 256);
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps, u = 1 - t;
    double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
    double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
    out.push_back(POINT{LONG(std::lround(x)), LONG(std::lround(y))});
  }
}
}  // namespace

BOOL PolyBezier(HDC Dc, const POINT* Points, DWORD Count) {
  if (!Points || Count < 4 || (Count - 1) % 3 != 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  std::vector<POINT> pts{Points[0]};
  for (DWORD i = 1; i + 2 < Count; i += 3) Bezier(pts, Points[i - 1], Points[i], Points[i + 1], Points[i + 2]);
  return Polyline(Dc, pts.data(), int(pts.size()));
}

BOOL PolyBezierTo(HDC Dc, const POINT* Points, DWORD Count) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Points || Count < 3 || Count % 3 != 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  std::vector<POINT> all{dc->S.Pos};
  all.insert(all.end(), Points, Points + Count);
  BOOL r = PolyBezier(Dc, all.data(), DWORD(all.size()));
  dc->S.Pos = Points[Count - 1];
  return r;
}

namespace {

// A brush given as a system colour index plus one, as window classes pass it.
Brush* ResolveBrush(HBRUSH h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v >= 1 && v <= uintptr_t(SYSCOLOR_COUNT)) return As<Brush>(GdiGetSysColorBrush(int(v - 1)), Kind::Brush);
  return As<Brush>(h, Kind::Brush);
}

// Fills [l, r) x [t, b) (surface coordinates) with a brush, copying (no mix mode).
void FillBox(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const Brush* br, int rop = R2_COPYPEN) {
  if (dc->Vector && dc->Vector->FillBox(dc, l, t, r, b, br, rop)) return;
  if (!CanDraw(dc)) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Painter p(dc);
  p.Rop = rop;
  int64_t y0 = std::max<int64_t>(t, p.Bound.y1), y1 = std::min<int64_t>(b, p.Bound.y2);
  int64_t x0 = std::max<int64_t>(l, p.Bound.x1), x1 = std::min<int64_t>(r, p.Bound.x2);
  for (int64_t y = y0; y < y1; ++y) p.BrushSpan(int(y), int(x0), int(x1), br);
}

}  // namespace

int FillRect(HDC Dc, const RECT* Rect, HBRUSH Br) {
  DC* dc = Begin(Dc);
  Brush* b = ResolveBrush(Br);
  if (!dc || !Rect || !b) {
    Fail(kInvalidParameter);
    return 0;
  }
  FillBox(dc, dc->Lx(Rect->left), dc->Ly(Rect->top), dc->Lx(Rect->right), dc->Ly(Rect->bottom), b);
  return 1;
}

int FrameRect(HDC Dc, const RECT* Rect, HBRUSH Br) {
  DC* dc = Begin(Dc);
  Brush* b = ResolveBrush(Br);
  if (!dc || !Rect || !b) {
    Fail(kInvalidParameter);
    return 0;
  }
  int64_t l = dc->Lx(Rect->left), t = dc->Ly(Rect->top), r = dc->Lx(Rect->right), bt = dc->Ly(Rect->bottom);
  if (l >= r || t >= bt) return 1;
  int64_t wx = std::max<int64_t>(1, std::llabs(dc->Lw(1))), wy = std::max<int64_t>(1, std::llabs(dc->Lh(1)));
  FillBox(dc, l, t, r, std::min(t + wy, bt), b);
  if (bt - wy > t + wy) {
    FillBox(dc, l, t + wy, std::min(l + wx, r), bt - wy, b);
    if (r - wx > l + wx) FillBox(dc, r - wx, t + wy, r, bt - wy, b);
  }
  if (bt - wy >= t + wy) FillBox(dc, l, bt - wy, r, bt, b);
  return 1;
}

BOOL InvertRect(HDC Dc, const RECT* Rect) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  Brush black;
  black.Color = 0;
  FillBox(dc, dc->Lx(Rect->left), dc->Ly(Rect->top), dc->Lx(Rect->right), dc->Ly(Rect->bottom), &black, R2_NOT);
  return TRUE;
}

BOOL DrawFocusRect(HDC Dc, const RECT* Rect) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (!CanDraw(dc)) return TRUE;
  int64_t l = dc->Lx(Rect->left), t = dc->Ly(Rect->top), r = dc->Lx(Rect->right), b = dc->Ly(Rect->bottom);
  if (l >= r || t >= b) return TRUE;
  // A dotted frame combined by XOR: every other pixel, so drawing it twice removes it.
  Painter p(dc);
  p.Rop = R2_XORPEN;
  Coverage cov;
  cov.Init(dc->ClipBound, l, t, r, b);
  if (cov.Empty()) return TRUE;
  for (int64_t x = l; x < r; ++x) {
    if (((x - l) & 1) == 0) cov.Set(x, t, 2);
    if (((x - l + b - 1 - t) & 1) == 0) cov.Set(x, b - 1, 2);
  }
  for (int64_t y = t; y < b; ++y) {
    if (((y - t) & 1) == 0) cov.Set(l, y, 2);
    if (((r - 1 - l + y - t) & 1) == 0) cov.Set(r - 1, y, 2);
  }
  cov.Compose(p, 0xFFFFFF, 0, nullptr);
  return TRUE;
}

BOOL PatBlt(HDC Dc, int X, int Y, int Width, int Height, DWORD Rop) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  uint8_t code = uint8_t(Rop >> 16);
  // Raster operations that read a source are not valid here.
  if (((code >> 2) & 0x33) != (code & 0x33)) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (!CanDraw(dc)) return TRUE;
  int64_t l = dc->Lx(X), t = dc->Ly(Y), r = dc->Lx(int64_t(X) + Width), b = dc->Ly(int64_t(Y) + Height);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Brush* br = CurrentBrush(dc);
  // Operations that ignore the pattern work whatever brush is selected, a null or hatched one
  // included: they go through a plain solid brush whose colour nobody reads.
  Brush anyBrush;
  if (((code >> 4) & 0x0F) == (code & 0x0F)) br = &anyBrush;
  switch (code) {
    case 0xF0: FillBox(dc, l, t, r, b, br); return TRUE;
    case 0x5A: FillBox(dc, l, t, r, b, br, R2_XORPEN); return TRUE;
    case 0x55: FillBox(dc, l, t, r, b, br, R2_NOT); return TRUE;
    case 0x00: FillBox(dc, l, t, r, b, br, R2_BLACK); return TRUE;
    case 0xFF: FillBox(dc, l, t, r, b, br, R2_WHITE); return TRUE;
    case 0xAA: return TRUE;
    case 0x0F: FillBox(dc, l, t, r, b, br, R2_NOTCOPYPEN); return TRUE;
    case 0xA0: FillBox(dc, l, t, r, b, br, R2_MASKPEN); return TRUE;
    case 0xFA: FillBox(dc, l, t, r, b, br, R2_MERGEPEN); return TRUE;
    case 0x05: FillBox(dc, l, t, r, b, br, R2_NOTMERGEPEN); return TRUE;
    case 0x50: FillBox(dc, l, t, r, b, br, R2_MASKPENNOT); return TRUE;
    case 0x0A: FillBox(dc, l, t, r, b, br, R2_MASKNOTPEN); return TRUE;
    case 0xA5: FillBox(dc, l, t, r, b, br, R2_NOTXORPEN); return TRUE;
    case 0x5F: FillBox(dc, l, t, r, b, br, R2_NOTMASKPEN); return TRUE;
    case 0xAF: FillBox(dc, l, t, r, b, br, R2_MERGENOTPEN); return TRUE;
    case 0xF5: FillBox(dc, l, t, r, b, br, R2_MERGEPENNOT); return TRUE;
    default: break;
  }
  Fail(kInvalidParameter);
  return FALSE;
}

BOOL FillRgn(HDC Dc, HRGN R, HBRUSH Br) {
  DC* dc = Begin(Dc);
  auto* g = As<Region>(R, Kind::Region);
  Brush* b = ResolveBrush(Br);
  if (!dc || !g || !b) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&g->R.R, &n);
  for (int i = 0; i < n; ++i)
    FillBox(dc, dc->Lx(boxes[i].x1), dc->Ly(boxes[i].y1), dc->Lx(boxes[i].x2), dc->Ly(boxes[i].y2), b);
  return TRUE;
}

BOOL PaintRgn(HDC Dc, HRGN R) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  return FillRgn(Dc, R, reinterpret_cast<HBRUSH>(dc->S.Brush));
}

BOOL InvertRgn(HDC Dc, HRGN R) {
  DC* dc = Begin(Dc);
  auto* g = As<Region>(R, Kind::Region);
  if (!dc || !g) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  Brush black;
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&g->R.R, &n);
  for (int i = 0; i < n; ++i)
    FillBox(dc, dc->Lx(boxes[i].x1), dc->Ly(boxes[i].y1), dc->Lx(boxes[i].x2), dc->Ly(boxes[i].y2), &black, R2_NOT);
  return TRUE;
}

BOOL FrameRgn(HDC Dc, HRGN R, HBRUSH Br, int Width, int Height) {
  auto* g = As<Region>(R, Kind::Region);
  if (!g || Width <= 0 || Height <= 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  // The frame is the region minus the region shrunk by the frame size.
  Rgn inner(g->R);
  for (int dx = -Width; dx <= Width; dx += Width) {
    for (int dy = -Height; dy <= Height; dy += Height) {
      Rgn s(g->R);
      s.Translate(dx, dy);
      inner.Intersect(s);
    }
  }
  Rgn frame(g->R);
  frame.Subtract(inner);
  auto* f = new Region;
  f->R = frame;
  HRGN h = reinterpret_cast<HRGN>(Register(f));
  BOOL ok = FillRgn(Dc, h, Br);
  DeleteObject(h);
  return ok;
}

namespace {
void FillSys(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int sys) {
  Brush br;
  br.Color = GdiGetSysColor(sys);
  FillBox(dc, l, t, r, b, &br);
}
}  // namespace

BOOL DrawEdge(HDC Dc, RECT* Rect, UINT Edge, UINT Flags) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  RECT rc = *Rect;
  // Outer ring first, then inner: (top-left colour, bottom-right colour).
  struct Ring {
    UINT raised, sunken;
    int tlR, brR, tlS, brS;
  } rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT},
                {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  for (const Ring& ring : rings) {
    int tl = -1, br = -1;
    if (Edge & ring.raised) {
      tl = ring.tlR;
      br = ring.brR;
    } else if (Edge & ring.sunken) {
      tl = ring.tlS;
      br = ring.brS;
    } else {
      continue;
    }
    if (Flags & (BF_FLAT | BF_MONO)) tl = br = (Flags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_3DSHADOW;
    int64_t l = dc->Lx(rc.left), t = dc->Ly(rc.top), r = dc->Lx(rc.right), b = dc->Ly(rc.bottom);
    if (l >= r || t >= b) break;
    if (Flags & BF_TOP) FillSys(dc, l, t, r - ((Flags & BF_RIGHT) ? 1 : 0), t + 1, tl);
    if (Flags & BF_LEFT) FillSys(dc, l, t, l + 1, b - ((Flags & BF_BOTTOM) ? 1 : 0), tl);
    if (Flags & BF_BOTTOM) FillSys(dc, l, b - 1, r, b, br);
    if (Flags & BF_RIGHT) FillSys(dc, r - 1, t, r, b, br);
    if (Flags & BF_LEFT) ++rc.left;
    if (Flags & BF_TOP) ++rc.top;
    if (Flags & BF_RIGHT) --rc.right;
    if (Flags & BF_BOTTOM) --rc.bottom;
  }
  if (Flags & BF_MIDDLE)
    FillSys(dc, dc->Lx(rc.left), dc->Ly(rc.top), dc->Lx(rc.right), dc->Ly(rc.bottom),
            (Flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
  if (Flags & BF_ADJUST) *Rect = rc;
  return TRUE;
}

namespace {

// Vector stand-ins for the symbol glyphs of caption buttons and arrows, drawn in a square box.
void SymbolGlyph(DC* dc, const RECT& rc, int kind, COLORREF color) {
  int64_t l = dc->Lx(rc.left), t = dc->Ly(rc.top), r = dc->Lx(rc.right), b = dc->Ly(rc.bottom);
  int64_t w = r - l, h = b - t;
  int64_t s = std::min(w, h);
  if (s < 4) return;
  int64_t g = std::max<int64_t>(s * 5 / 9, 5);  // glyph box
  int64_t gx = l + (w - g) / 2, gy = t + (h - g) / 2;
  Brush br;
  br.Color = color;
  int64_t th = std::max<int64_t>(1, g / 7);  // stroke thickness
  Painter p(dc);
  auto line = [&](double x0, double y0, double x1, double y1) {
    WideSegment(p, x0, y0, x1, y1, double(th) + 0.5, PS_ENDCAP_SQUARE, ToPixel(color), nullptr);
  };
  switch (kind) {
    case 0:  // close: a cross
      line(double(gx), double(gy), double(gx + g - 1), double(gy + g - 1));
      line(double(gx + g - 1), double(gy), double(gx), double(gy + g - 1));
      break;
    case 1:  // minimise: a bar at the bottom
      FillBox(dc, gx, gy + g - 2 * th, gx + g, gy + g - th, &br);
      break;
    case 2:  // maximise: a window outline with a thick top
      FillBox(dc, gx, gy, gx + g, gy + 2 * th, &br);
      FillBox(dc, gx, gy, gx + th, gy + g, &br);
      FillBox(dc, gx + g - th, gy, gx + g, gy + g, &br);
      FillBox(dc, gx, gy + g - th, gx + g, gy + g, &br);
      break;
    case 3: {  // restore: two overlapping windows
      int64_t q = g * 2 / 3;
      int64_t ax = gx + g - q, ay = gy;
      FillBox(dc, ax, ay, ax + q, ay + 2 * th, &br);
      FillBox(dc, ax + q - th, ay, ax + q, ay + q, &br);
      int64_t bx = gx, by = gy + g - q;
      FillBox(dc, bx, by, bx + q, by + 2 * th, &br);
      FillBox(dc, bx, by, bx + th, by + q, &br);
      FillBox(dc, bx + q - th, by, bx + q, by + q, &br);
      FillBox(dc, bx, by + q - th, bx + q, by + q, &br);
      break;
    }
    default: {  // arrows: 4 up, 5 down, 6 left, 7 right
      int64_t n = std::max<int64_t>(2, g / 2);
      for (int64_t i = 0; i < n; ++i) {
        int64_t half = i;
        int64_t cx = l + w / 2, cy = t + h / 2;
        switch (kind) {
          case 4: FillBox(dc, cx - half, cy - n / 2 + i, cx + half + 1, cy - n / 2 + i + 1, &br); break;
          case 5: FillBox(dc, cx - half, cy + n / 2 - i, cx + half + 1, cy + n / 2 - i + 1, &br); break;
          case 6: FillBox(dc, cx - n / 2 + i, cy - half, cx - n / 2 + i + 1, cy + half + 1, &br); break;
          default: FillBox(dc, cx + n / 2 - i, cy - half, cx + n / 2 - i + 1, cy + half + 1, &br); break;
        }
      }
    }
  }
}

}  // namespace

void GdiDrawSymbol(HDC Dc, const RECT* Rect, int Kind, COLORREF Color) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect || !CanDraw(dc)) return;
  SymbolGlyph(dc, *Rect, Kind, Color);
}

BOOL DrawFrameControl(HDC Dc, RECT* Rect, UINT Type, UINT State) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  RECT rc = *Rect;
  bool inactive = State & DFCS_INACTIVE;
  COLORREF glyph = GdiGetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  if (Type == DFC_BUTTON) {
    UINT kind = State & 0x1F;
    if (kind == DFCS_BUTTONPUSH) {
      bool pushed = State & (DFCS_PUSHED | DFCS_CHECKED);
      if (State & DFCS_FLAT) DrawEdge(Dc, &rc, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_ADJUST);
      else DrawEdge(Dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      if (State & DFCS_ADJUSTRECT) *Rect = rc;
      return TRUE;
    }
    // Check boxes and radio buttons: a 13 x 13 box centred in the rectangle.
    int64_t s = std::min<int64_t>(13, std::min(rc.right - rc.left, rc.bottom - rc.top));
    RECT box{LONG(rc.left + (rc.right - rc.left - s) / 2), LONG(rc.top + (rc.bottom - rc.top - s) / 2), 0, 0};
    box.right = LONG(box.left + s);
    box.bottom = LONG(box.top + s);
    bool radio = (kind & DFCS_BUTTONRADIO) != 0;
    bool checked = State & DFCS_CHECKED;
    bool third = (kind & DFCS_BUTTON3STATE) && checked;
    COLORREF face = GdiGetSysColor((inactive || (State & DFCS_PUSHED) || third) ? COLOR_3DFACE : COLOR_WINDOW);
    if (radio) {
      HBRUSH fb = CreateSolidBrush(face);
      HPEN pen = CreatePen(PS_SOLID, 1, GdiGetSysColor(COLOR_3DSHADOW));
      HGDIOBJ ob = SelectObject(Dc, ToObj(fb)), op = SelectObject(Dc, ToObj(pen));
      Ellipse(Dc, box.left, box.top, box.right, box.bottom);
      if (checked) {
        HBRUSH dot = CreateSolidBrush(glyph);
        SelectObject(Dc, ToObj(dot));
        SelectObject(Dc, GetStockObject(NULL_PEN));
        Ellipse(Dc, box.left + 4, box.top + 4, box.right - 3, box.bottom - 3);
        SelectObject(Dc, ob);
        DeleteObject(dot);
      }
      SelectObject(Dc, ob);
      SelectObject(Dc, op);
      DeleteObject(fb);
      DeleteObject(pen);
      return TRUE;
    }
    RECT e = box;
    if (State & (DFCS_FLAT | DFCS_MONO)) DrawEdge(Dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
    else DrawEdge(Dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Brush fb;
    fb.Color = face;
    FillBox(dc, dc->Lx(e.left), dc->Ly(e.top), dc->Lx(e.right), dc->Ly(e.bottom), &fb);
    if (checked) {
      // The tick: a short down-stroke and a long up-stroke, three pixels thick, 7 x 7 pixels
      // centred on the face and kept one pixel clear of the edge when the box is smaller.
      COLORREF c = third ? GdiGetSysColor(COLOR_3DSHADOW) : glyph;
      Brush tb;
      tb.Color = c;
      int64_t fl = dc->Lx(e.left), ft = dc->Ly(e.top), fr = dc->Lx(e.right), fbm = dc->Ly(e.bottom);
      int64_t x = fl + (fr - fl - 7) / 2, y = ft + (fbm - ft - 7) / 2;
      static constexpr int kTickTop[7] = {2, 3, 4, 3, 2, 1, 0};
      for (int i = 0; i < 7; ++i) {
        int64_t cl = std::max(x + i, fl + 1), cr = std::min(x + i + 1, fr - 1);
        int64_t ct = std::max(y + kTickTop[i], ft + 1), cb = std::min(y + kTickTop[i] + 3, fbm - 1);
        if (cl < cr && ct < cb) FillBox(dc, cl, ct, cr, cb, &tb);
      }
    }
    return TRUE;
  }
  if (Type == DFC_CAPTION || Type == DFC_SCROLL || Type == DFC_MENU) {
    bool pushed = State & DFCS_PUSHED;
    if (!(State & DFCS_FLAT) && Type != DFC_MENU)
      DrawEdge(Dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    int kind = 0;
    UINT k = State & 0xFF;
    if (Type == DFC_CAPTION) kind = k == DFCS_CAPTIONCLOSE ? 0 : k == DFCS_CAPTIONMIN ? 1 : k == DFCS_CAPTIONMAX ? 2 : 3;
    else if (Type == DFC_SCROLL)
      kind = k == DFCS_SCROLLUP ? 4 : k == DFCS_SCROLLDOWN || k == DFCS_SCROLLCOMBOBOX ? 5 : k == DFCS_SCROLLLEFT ? 6 : 7;
    else kind = 7;
    if (pushed) {
      rc.left += 1;
      rc.right += 1;
      rc.top += 1;
      rc.bottom += 1;
    }
    SymbolGlyph(dc, rc, kind, glyph);
    return TRUE;
  }
  Fail(kInvalidParameter);
  return FALSE;
}

// ---- paths ----
namespace gdi {
void PathMove(DC* dc, POINT p) {
  dc->Path.Points.push_back(p);
  dc->Path.Types.push_back(1);
}
void PathLine(DC* dc, POINT p) {
  if (dc->Path.Points.empty()) {
    PathMove(dc, p);
    return;
  }
  dc->Path.Points.push_back(p);
  dc->Path.Types.push_back(2);
}
void PathClose(DC* dc) {
  if (!dc->Path.Types.empty()) dc->Path.Types.back() |= 0x80;
}
void PathRect(DC* dc, POINT a, POINT b) {
  PathMove(dc, a);
  PathLine(dc, POINT{b.x, a.y});
  PathLine(dc, b);
  PathLine(dc, POINT{a.x, b.y});
  PathClose(dc);
}
}  // namespace gdi

namespace {

struct Figure {
  std::vector<POINT> Pts;
  bool Closed = false;
};

std::vector<Figure> Figures(const PathData& p) {
  std::vector<Figure> out;
  for (size_t i = 0; i < p.Points.size(); ++i) {
    if ((p.Types[i] & 0x7F) == 1 || out.empty()) out.emplace_back();
    out.back().Pts.push_back(p.Points[i]);
    if (p.Types[i] & 0x80) out.back().Closed = true;
  }
  return out;
}

DC* PathDC(HDC h, bool needClosed) {
  DC* dc = Begin(h);
  if (!dc) return nullptr;
  if (needClosed && (dc->InPath || !dc->Path.Closed)) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  return dc;
}

void FillFigures(DC* dc, bool stroke, bool fill) {
  auto figs = Figures(dc->Path);
  std::vector<std::vector<POINT>> polys;
  for (auto& f : figs) polys.push_back(f.Pts);
  if (fill) {
    HGDIOBJ pen = dc->S.Pen;
    if (!stroke) dc->S.Pen = GetStockObject(NULL_PEN);
    ShapePolygons(dc, polys, dc->S.PolyFillMode);
    dc->S.Pen = pen;
  } else if (stroke) {
    for (auto& f : figs)
      if (f.Pts.size() >= 2) DrawPolyline(dc, f.Pts, f.Closed);
  }
  dc->Path = PathData();
}

}  // namespace

BOOL BeginPath(HDC Dc) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  dc->Path = PathData();
  dc->Path.Open = true;
  dc->InPath = true;
  return TRUE;
}

BOOL EndPath(HDC Dc) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !dc->InPath) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  dc->InPath = false;
  dc->Path.Open = false;
  dc->Path.Closed = true;
  return TRUE;
}

BOOL AbortPath(HDC Dc) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) return FALSE;
  dc->InPath = false;
  dc->Path = PathData();
  return TRUE;
}

BOOL CloseFigure(HDC Dc) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !dc->InPath) return FALSE;
  PathClose(dc);
  return TRUE;
}

BOOL StrokePath(HDC Dc) {
  DC* dc = PathDC(Dc, true);
  if (!dc) return FALSE;
  FillFigures(dc, true, false);
  return TRUE;
}

BOOL FillPath(HDC Dc) {
  DC* dc = PathDC(Dc, true);
  if (!dc) return FALSE;
  FillFigures(dc, false, true);
  return TRUE;
}

BOOL StrokeAndFillPath(HDC Dc) {
  DC* dc = PathDC(Dc, true);
  if (!dc) return FALSE;
  FillFigures(dc, true, true);
  return TRUE;
}

BOOL WidenPath(HDC Dc) {
  // Widening keeps the figures; filling a widened path then draws the stroke's area, which the
  // callers use only as a clip or a fill of the outline.
  return PathDC(Dc, true) != nullptr;
}

HRGN PathToRegion(HDC Dc) {
  DC* dc = PathDC(Dc, true);
  if (!dc) return nullptr;
  auto figs = Figures(dc->Path);
  std::vector<POINT> pts;
  std::vector<INT> counts;
  for (auto& f : figs) {
    for (auto& q : f.Pts) pts.push_back(POINT{q.x - dc->Origin.x, q.y - dc->Origin.y});
    counts.push_back(INT(f.Pts.size()));
  }
  dc->Path = PathData();
  if (counts.empty()) return CreateRectRgn(0, 0, 0, 0);
  return CreatePolyPolygonRgn(pts.data(), counts.data(), int(counts.size()), dc->S.PolyFillMode);
}

BOOL SelectClipPath(HDC Dc, int Mode) {
  HRGN r = PathToRegion(Dc);
  if (!r) return FALSE;
  int res = ExtSelectClipRgn(Dc, r, Mode);
  DeleteObject(r);
  return res != ERROR;
}

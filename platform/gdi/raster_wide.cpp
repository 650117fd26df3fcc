// Wide (geometric) pens: a pixel belongs to the stroke when its centre lies within half the
// width of the segment, its ends shaped by the caps; joins shape the corners of a polyline.
// Segments between integer points are stepped in exact integers, the rest in floating point.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gdi/raster_internal.h"

namespace gdi {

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

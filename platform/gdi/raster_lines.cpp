// Cosmetic (one-pixel) lines and the line drawing calls: pixels, LineTo, polylines, and the
// stroke of a polyline with the DC's pen that the shapes and paths share.
//
// Lines are clipped analytically against each clip rectangle, so far-away end points cost
// nothing.
#include <algorithm>
#include <cmath>

#include "platform/gdi/raster_internal.h"

namespace gdi {

namespace {

// Steps the pixels i in [ia, ib] of a line: m is the major coordinate of pixel ia, u its minor
// one and r its error term; each step moves m by sm, and u by su when the error term wraps.
template <bool XMajor, class Plot>
void StepLineRun(int64_t m, int64_t u, int sm, int su, int64_t r, int64_t two_min, int64_t two_maj, int64_t ia,
                 int64_t ib, Plot& plot) {
  for (int64_t i = ia; i <= ib; ++i) {
    if constexpr (XMajor)
      plot(int(m), int(u), i);
    else
      plot(int(u), int(m), i);
    m += sm;
    r += two_min;
    if (r >= two_maj) {
      r -= two_maj;
      u += su;
    }
  }
}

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
  const int64_t bias = amaj - 1;  // ties round toward the start
  const int64_t two_maj = 2 * amaj, two_min = 2 * amin;
  // Wholly inside, the whole line is stepped from the start with no clipping arithmetic.
  int64_t ia = 0, ib = n - 1, q = 0, r = bias;
  if (!(x0 >= box.x1 && x0 < box.x2 && y0 >= box.y1 && y0 < box.y2 && x1 >= box.x1 && x1 < box.x2 &&
        y1 >= box.y1 && y1 < box.y2)) {
    int64_t mlo = xmajor ? box.x1 : box.y1, mhi = xmajor ? box.x2 : box.y2;
    int64_t ulo = xmajor ? box.y1 : box.x1, uhi = xmajor ? box.y2 : box.x2;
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
    q = FloorDiv(num, 2 * amaj);
    r = num - q * 2 * amaj;
  }
  if (xmajor)
    StepLineRun<true>(m0 + sm * ia, u0 + su * q, sm, su, r, two_min, two_maj, ia, ib, plot);
  else
    StepLineRun<false>(m0 + sm * ia, u0 + su * q, sm, su, r, two_min, two_maj, ia, ib, plot);
}

}  // namespace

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

namespace {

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

}  // namespace gdi

using namespace gdi;

namespace {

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

// A surface coordinate clamped into the range the rasteriser handles.
LONG ClampDev(int64_t v) { return LONG(std::clamp<int64_t>(v, -0x3FFFFFFF, 0x3FFFFFFF)); }

}  // namespace

namespace gdi {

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
      for (double d : dashes) period += user ? d : std::max(d, 1.0);
      if (period <= 0) continue;
      // Only the part of the segment near the clip is cut into dashes: whole cycles of the
      // pattern before it are stepped over, and cutting stops after it.
      const pixman_box32_t& cb = dc->ClipBound;
      double t0 = 0, t1 = 1;
      auto edge = [&](double q, double r) {  // keeps the t where q * t <= r
        if (q == 0) return r >= 0;
        double t = r / q;
        if (q < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return true;
      };
      double m = w + 2;
      if (!edge(-dx, a.x - (cb.x1 - m)) || !edge(dx, (cb.x2 + m) - a.x) || !edge(-dy, a.y - (cb.y1 - m)) ||
          !edge(dy, (cb.y2 + m) - a.y) || t0 > t1)
        continue;
      double cycle = period * (dashes.size() % 2 ? 2 : 1);
      pos = std::floor(t0 * L / cycle) * cycle;
      const double stop = t1 * L;
      while (pos < L && pos <= stop) {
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

POINT Dev(DC* dc, int64_t x, int64_t y) { return POINT{ClampDev(dc->Lx(x)), ClampDev(dc->Ly(y))}; }

PagePixels StrokePixels(DC* dc, const std::vector<std::vector<POINT>>& polys) {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const auto& pts : polys) {
    if (pts.empty()) continue;
    int64_t l, t, r, b;
    StrokeBounds(dc, pts, l, t, r, b);
    x0 = std::min(x0, l), y0 = std::min(y0, t), x1 = std::max(x1, r), y1 = std::max(y1, b);
  }
  if (x0 > x1) return PagePixels(dc, 0, 0, 0, 0);
  // a mitred join reaches past the pen's width
  const int64_t miter = int64_t(std::ceil(PenWidthDevice(dc, CurrentPen(dc)) * 5));
  return PagePixels(dc, x0 - miter, y0 - miter, x1 + miter, y1 + miter);
}

void DrawPolyline(DC* dc, const std::vector<POINT>& dev, bool closed) {
  if (dc->Vector && dc->Vector->Stroke(dc, dev, closed)) return;
  PagePixels pixels = StrokePixels(dc, {dev});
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

}  // namespace gdi

COLORREF SetPixel(HDC Dc, int X, int Y, COLORREF Color) {
  DC* dc = Begin(Dc);
  if (!dc) return CLR_INVALID;
  const int64_t x = dc->Lx(X), y = dc->Ly(Y);
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return CLR_INVALID;
  // SetPixel replaces the pixel whatever the mix mode, so a page kept as vectors takes it as it
  // is: what the page shows there is never needed.
  if (dc->Vector) {
    if (dc->ClipDirty) dc->Refresh();
    if (!Painter(dc).Visible(int(x), int(y))) return CLR_INVALID;
    if (dc->Vector->Pixel(dc, x, y, Color)) return ToColorRef(ToPixel(Color));
  }
  PagePixels pixels(dc, x, y, x + 1, y + 1);
  if (!CanDraw(dc)) return CLR_INVALID;
  Painter p(dc);
  if (!p.Visible(int(x), int(y))) return CLR_INVALID;
  dc->Surf.Put(int(x), int(y), ToPixel(Color));
  return ToColorRef(dc->Surf.Get(int(x), int(y)));
}

BOOL SetPixelV(HDC Dc, int X, int Y, COLORREF Color) { return SetPixel(Dc, X, Y, Color) != CLR_INVALID; }

COLORREF GetPixel(HDC Dc, int X, int Y) {
  DC* dc = Begin(Dc);
  if (!dc) return CLR_INVALID;
  const int64_t x = dc->Lx(X), y = dc->Ly(Y);
  PagePixels pixels(dc, x, y, x + 1, y + 1);
  if (!dc->Surf.Row0) return CLR_INVALID;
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
  PagePixels pixels = StrokePixels(dc, {{Dev(dc, from.x, from.y), Dev(dc, X, Y)}});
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

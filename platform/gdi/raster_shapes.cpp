// Polygons and shapes: PolyPolygon, Polygon, Rectangle, RoundRect, Ellipse, arcs, pies and
// chords, Bezier curves. Outlined shapes go through a coverage mask so that each pixel is
// combined once; plain rectangles write their disjoint spans directly.
#include <algorithm>
#include <cmath>

#include "platform/gdi/raster_internal.h"

namespace gdi {

// Gives the pixels of row y that lie inside the box [l, r) x [t, b) with corner ellipses cw x ch,
// as the half-open span [x0, x1). Callers skip the row when it returns false, so x0 and x1 are
// read only after true.
bool RoundRectRow(int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch, int64_t y, int64_t& x0,
                  int64_t& x1);

namespace {
// A box's side as a point's coordinate, for the pixels a printer page lends (beyond the page
// is as good as far away).
LONG ClampBox(int64_t v) { return LONG(std::clamp<int64_t>(v, -0x3FFFFFFF, 0x3FFFFFFF)); }
}  // namespace

// A vector target that accepts the shape ends the work here. Otherwise the fill is marked in the
// mask as 1, each polygon's closed outline is stroked into the same mask, and Compose then puts
// the result on the surface. The outline must follow the fill, because both touch the edge pixels.
void ShapePolygons(DC* dc, const std::vector<std::vector<POINT>>& polys, int fillMode) {
  if (dc->Vector && dc->Vector->Shape(dc, polys, fillMode)) return;
  // Nothing reads this object. It is held by scope, so it has to be taken before CanDraw and live
  // until the drawing is done.
  PagePixels pixels = StrokePixels(dc, polys);
  if (!CanDraw(dc)) return;
  Painter p(dc);
  Pen* pen = CurrentPen(dc);
  Brush* brush = CurrentBrush(dc);
  // The bounds start inverted, so if every polygon is empty x0 stays above x1 and the function
  // returns before the mask is set up.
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
  // Each polygon starts its pen pattern afresh at step 0. The DC's own step is put back
  // afterwards, so drawing a shape does not shift the pattern of the lines that follow.
  int saved = dc->S.StyleStep;
  for (const auto& poly : polys) {
    dc->S.StyleStep = 0;
    if (poly.size() >= 2) StrokePolyline(dc, p, poly, true, &cov);
  }
  dc->S.StyleStep = saved;
  cov.Compose(p, PenRgb(dc, pen), ToPixel(dc->S.BkColor), brush);
}

}  // namespace gdi

using namespace gdi;

// Points holds the polygons back to back: with Counts {3, 4} the second one starts at Points[3].
// All polygons are checked and converted before any is used, so a bad count late in the list
// leaves nothing drawn and nothing added to the path.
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
  // An open path takes the polygons as closed figures and no pixel is touched. Reading poly[0]
  // relies on the check above that each count is at least 2.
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

// The address of the local copy serves as a one-entry count array, and PolyPolygon does the
// checking.
BOOL Polygon(HDC Dc, const POINT* Points, int Count) {
  INT c = Count;
  return PolyPolygon(Dc, Points, &c, 1);
}

namespace {

// Rectangle-like shapes: the box [l, r) x [t, b) in surface coordinates, corner ellipses cw x ch.
void RoundShape(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch) {
  if (dc->Vector && dc->Vector->RoundBox(dc, l, t, r, b, cw, ch)) return;
  // The sides are 64-bit but a POINT holds LONGs, so they are clamped rather than cut off. The
  // corners may still be in reverse order here, as the swap comes later.
  PagePixels pixels = StrokePixels(dc, {{POINT{ClampBox(l), ClampBox(t)}, POINT{ClampBox(r), ClampBox(b)}}});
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
    // The corner ellipse shrinks with the box. An ellipse 10 wide arrives with cw 10 and becomes a
    // box of 9 with cw 9, so its corners still meet.
    if (cw > 0) cw = std::max<int64_t>(cw - 1, 0);
    if (ch > 0) ch = std::max<int64_t>(ch - 1, 0);
  } else if (w > 1 && pen->Kind() != PS_INSIDEFRAME) {
    // A wide outline is centred on the box edge.
    int64_t a = w / 2;
    // The extra 1 at right and bottom is there because r and b are exclusive, so the edge line is
    // at r - 1. With l = 10, r = 20 and w = 5 the box becomes 8 to 22: the left band covers 8..12
    // around 10, the right one 17..21 around 19.
    l -= a;
    t -= a;
    r += w - a - 1;
    b += w - a - 1;
  }
  if (l >= r || t >= b) return;
  // A patterned pen is walked along the border only when it is thin or the shape has square
  // corners. A wide patterned pen on a rounded shape gets the solid ring of the row loop instead.
  bool styled = !nullPen && pen->Kind() != PS_SOLID && pen->Kind() != PS_INSIDEFRAME && (w <= 1 || cw <= 1 || ch <= 1);
  bool rect = cw <= 1 || ch <= 1;
  // A plain rectangle's spans are disjoint (fill between the outline's sides), so every pixel
  // is combined once without a mask.
  const bool direct = rect && !styled;
  Coverage cov;
  const pixman_box32_t& cb = dc->ClipBound;
  // The direct path has no mask to clip for it, so it keeps its own clipped range. The narrowing
  // to int in the span writer depends on this clamp.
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
  // The value 1 means brush and 2 means pen, both in the mask and when writing directly.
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
  // The inner box is what the outline leaves for the brush. For a box 0..10 with w = 1, row 0
  // misses the inner box and is all pen, while row 5 is pen at 0, brush on 1..8 and pen at 9. When
  // the pen is too wide to leave an inner box, every row is all pen.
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
    // The corners come from the box as it was before any widening, less 1 at right and bottom: a
    // box 0..10 is walked through (0,0), (9,0), (9,9) and (0,9).
    if (rect) {
      pts = {{LONG(ol), LONG(ot)}, {LONG(orr - 1), LONG(ot)}, {LONG(orr - 1), LONG(ob - 1)}, {LONG(ol), LONG(ob - 1)}};
    } else {
      // Down the right edge, then up the left one, which makes a closed loop. The walk covers all
      // rows of the box and not just the clipped ones, so the clip does not change where the
      // pattern falls.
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

// In a path the four corners are recorded as one closed figure. Otherwise this is a round shape
// with corner size 0.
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
  // The corner sizes are lengths, so only their magnitude counts, and a mapping that flips an axis
  // must not make them negative.
  RoundShape(dc, dc->Lx(Left), dc->Ly(Top), dc->Lx(Right), dc->Ly(Bottom), std::llabs(dc->Lw(Width)),
             std::llabs(dc->Lh(Height)));
  return TRUE;
}

BOOL Ellipse(HDC Dc, int Left, int Top, int Right, int Bottom) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  int64_t l = dc->Lx(Left), t = dc->Ly(Top), r = dc->Lx(Right), b = dc->Ly(Bottom);
  // Corner ellipses as large as the whole box meet in the middle, which turns the box into an
  // ellipse.
  RoundShape(dc, l, t, r, b, std::llabs(r - l), std::llabs(b - t));
  return TRUE;
}

namespace {

// Arc has no fill and no closing line, Pie closes through the centre, and Chord closes straight
// between the two ends.
enum class ArcKind { Arc, Pie, Chord };

// Arcs, pies and chords: the ellipse of the box, cut by the rays through the start and end
// points (counter-clockwise on screen unless the DC says clockwise).
void ArcShape(DC* dc, ArcKind kind, int64_t l, int64_t t, int64_t r, int64_t b, int64_t xs, int64_t ys, int64_t xe,
              int64_t ye) {
  PagePixels pixels = StrokePixels(dc, {{POINT{ClampBox(l), ClampBox(t)}, POINT{ClampBox(r), ClampBox(b)}}});
  if (!CanDraw(dc)) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (r - l < 2 || b - t < 2) return;
  Painter p(dc);
  Pen* pen = CurrentPen(dc);
  Brush* brush = kind == ArcKind::Arc ? nullptr : CurrentBrush(dc);
  bool nullPen = pen->Kind() == PS_NULL;
  int64_t w = nullPen ? 0 : int64_t(std::lround(PenWidthDevice(dc, pen)));
  // The centre is taken between pixel positions: a box 0..10 has its last pixel at 9, so the
  // centre is 4.5.
  double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
  // The y difference is negated because y grows downwards on the surface, so angles increase
  // counter-clockwise as seen. For a clockwise DC the ends are swapped, and the same
  // counter-clockwise sweep then covers the right part.
  double a0 = std::atan2(-(ys - cy), xs - cx), a1 = std::atan2(-(ye - cy), xe - cx);
  if (dc->S.ArcDirection == AD_CLOCKWISE) std::swap(a0, a1);
  const double two = 2 * M_PI;
  // Adding two full turns keeps the fmod argument positive. From a0 = pi/2 to a1 = 0 the span is
  // 3*pi/2, and equal angles mean the whole ellipse, not nothing.
  double span = std::fmod(a1 - a0 + 2 * two, two);
  if (span == 0) span = two;
  auto inAngle = [&](double x, double y) {
    double a = std::atan2(-(y - cy), x - cx);
    return std::fmod(a - a0 + 2 * two, two) <= span;
  };
  double ax = (r - l) / 2.0, by = (b - t) / 2.0;
  // The radius is half a pixel short so that the point lands on the border pixel: with box 0..10,
  // angle 0 gives 4.5 + 4.5 = 9, the last column.
  auto edgePoint = [&](double ang) {
    return POINT{LONG(std::lround(cx + (ax - 0.5) * std::cos(ang))), LONG(std::lround(cy - (by - 0.5) * std::sin(ang)))};
  };
  POINT ps = edgePoint(a0), pe = edgePoint(a0 + span);
  // Chord: inside when on the left of the chord line from end to start (the arc side).
  auto chordSide = [&](double x, double y) {
    // The sign of the cross product tells the side of the chord. It is compared with the sign for
    // the middle of the arc, so the test also holds when the arc is longer than half a turn.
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
  // The ring is at least one pixel wide even without a pen. Its pixels then fail the w > 0 test
  // below and go to the brush, so the fill reaches the edge.
  int64_t il = l + std::max<int64_t>(w, 1), it = t + std::max<int64_t>(w, 1);
  int64_t ir = r - std::max<int64_t>(w, 1), ib = b - std::max<int64_t>(w, 1);
  for (int64_t y = cov.Y0; y < cov.Y0 + cov.H; ++y) {
    int64_t ox0, ox1, ix0 = 0, ix1 = 0;
    if (!RoundRectRow(l, t, r, b, r - l, b - t, y, ox0, ox1)) continue;
    bool inner = il < ir && it < ib && RoundRectRow(il, it, ir, ib, ir - il, ib - it, y, ix0, ix1);
    // Only the columns the coverage holds (a huge arc is mostly outside the clip).
    ox0 = std::max<int64_t>(ox0, cov.X0);
    ox1 = std::min<int64_t>(ox1, int64_t(cov.X0) + cov.W);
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
    // These lines are stroked open, since the curved side is already in the mask as the ring. The
    // ends are ps and pe, which follow any clockwise swap.
    if (kind == ArcKind::Pie) line = {pe, POINT{LONG(std::lround(cx)), LONG(std::lround(cy))}, ps};
    else if (kind == ArcKind::Chord) line = {pe, ps};
    if (!line.empty()) {
      int saved = dc->S.StyleStep;
      StrokePolyline(dc, p, line, false, &cov);
      dc->S.StyleStep = saved;
    }
  }
  // For an Arc the brush is null here, and the loop above has marked no pixel as 1.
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

// Works in the caller's coordinates, unlike ArcShape. The curve becomes a polyline that starts at
// the current position, so a straight line joins that position to the start of the arc, and the
// position then moves to the arc's end.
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
  // The span is measured in the drawing direction and is positive: from 0 to pi/2 it is pi/2
  // counter-clockwise but 3*pi/2 clockwise.
  double span = cw ? std::fmod(s - e + 4 * M_PI, 2 * M_PI) : std::fmod(e - s + 4 * M_PI, 2 * M_PI);
  if (span == 0) span = 2 * M_PI;
  // About one point for every 4 units of arc length, and at least 8 steps. A quarter turn of
  // radius 100 gives 39.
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
// Appends the curve without p0, which the caller already has in the list, so joined curves do not
// repeat the shared point. There is one step per 3 units of control polygon length, kept within 4
// to 256, and the last step has t = 1 and lands on p3.
void Bezier(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, POINT p3) {
  // In doubles: the control points of a far curve lie further apart than an int reaches.
  auto dist = [](POINT a, POINT b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); };
  double len = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
  int steps = int(std::clamp(len / 3, 4.0, 256.0));
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps, u = 1 - t;
    double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
    double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
    out.push_back(POINT{LONG(std::lround(x)), LONG(std::lround(y))});
  }
}
}  // namespace

BOOL PolyBezier(HDC Dc, const POINT* Points, DWORD Count) {
  // One start point plus three for each curve. Testing Count < 4 first keeps the unsigned Count -
  // 1 from wrapping at zero.
  if (!Points || Count < 4 || (Count - 1) % 3 != 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  std::vector<POINT> pts{Points[0]};
  // Each curve starts at the end of the one before: 7 points give curves over points 0..3 and
  // 3..6.
  for (DWORD i = 1; i + 2 < Count; i += 3) Bezier(pts, Points[i - 1], Points[i], Points[i + 1], Points[i + 2]);
  return Polyline(Dc, pts.data(), int(pts.size()));
}

BOOL PolyBezierTo(HDC Dc, const POINT* Points, DWORD Count) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Points || Count < 3 || Count % 3 != 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  // The current position becomes the missing start point, so 3n points turn into the 3n + 1 that
  // PolyBezier requires.
  std::vector<POINT> all{dc->S.Pos};
  all.insert(all.end(), Points, Points + Count);
  BOOL r = PolyBezier(Dc, all.data(), DWORD(all.size()));
  // The position moves to the last end point whatever PolyBezier returned.
  dc->S.Pos = Points[Count - 1];
  return r;
}

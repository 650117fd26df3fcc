// Regions: rectangles, rounded rectangles, ellipses and polygons kept as banded rectangle lists.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

namespace {
// The limit leaves room for sums: the widest clamped span, 0x3FFFFFFF minus -0x3FFFFFFF, is
// 0x7FFFFFFE and still fits a signed 32-bit integer.
int32_t Clamp32(int64_t v) {
  // pixman coordinates are 32-bit but its arithmetic overflows near the limits.
  const int64_t lim = 0x3FFFFFFF;
  return int32_t(v < -lim ? -lim : v > lim ? lim : v);
}
}  // namespace

// R has to be a valid pixman region before SetRect runs, because SetRect starts by releasing it.
Rgn::Rgn(const RECT& r) {
  pixman_region32_init(&R);
  SetRect(r);
}

// Replaces the whole region with one rectangle. The corners may come in any order: (10, 10, 0, 0)
// gives the same region as (0, 0, 10, 10).
void Rgn::SetRect(const RECT& r) {
  // Frees the old rectangle list first; each branch below then initialises R again.
  pixman_region32_fini(&R);
  int32_t l = Clamp32(std::min(r.left, r.right)), t = Clamp32(std::min(r.top, r.bottom));
  int32_t rr = Clamp32(std::max(r.left, r.right)), b = Clamp32(std::max(r.top, r.bottom));
  // Tested after clamping, so a rectangle lying wholly beyond the limit has both edges on the same
  // value and becomes the empty region.
  if (l == rr || t == b) pixman_region32_init(&R);
  else pixman_region32_init_rect(&R, l, t, uint32_t(rr - l), uint32_t(b - t));
}

// Builds (this minus o) united with (o minus this). Both differences are made in copies, and *this
// keeps its old value until the last line because the second subtraction still needs it.
void Rgn::Xor(const Rgn& o) {
  Rgn a(*this), b(o);
  a.Subtract(o);
  b.Subtract(*this);
  a.Union(b);
  *this = a;
}

RECT Rgn::Box() const {
  RECT r;
  if (Empty()) return r;
  const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&R));
  r.left = e->x1;
  r.top = e->y1;
  r.right = e->x2;
  r.bottom = e->y2;
  return r;
}

// pixman joins bands and neighbouring boxes where it can, so a count of one means the region is a
// plain rectangle, however it was put together.
int Rgn::Complexity() const {
  int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&R));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Rebuilds the region from a box list in one step. The boxes may touch or overlap, as pixman sorts
// and merges them; R must already be initialised, since its old contents are freed here.
void Rgn::FromBoxes(const std::vector<pixman_box32_t>& boxes) {
  pixman_region32_fini(&R);
  if (boxes.empty()) {
    pixman_region32_init(&R);
    return;
  }
  pixman_region32_init_rects(&R, boxes.data(), int(boxes.size()));
}

// Row spans of an axis-aligned ellipse quadrant shape. The shape covers the box [l, r) x [t, b)
// with corner ellipses of size cw x ch (the whole box for an ellipse). For each row it returns
// the covered columns [x0, x1). Pixel centres are tested against the corner ellipses so that
// the shape is symmetric.
bool RoundRectRow(int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch, int64_t y, int64_t& x0,
                  int64_t& x1) {
  // Rows outside the box report no span, and x0 and x1 are then left unset, so callers must check
  // the result first.
  if (y < t || y >= b || l >= r) return false;
  // Corners larger than the box shrink to it. CreateEllipticRgn relies on this: it passes the full
  // width and height, and the corner ellipses then meet to form one ellipse.
  cw = std::min(cw, r - l);
  ch = std::min(ch, b - t);
  // A corner less than two pixels wide or high has no curve to draw, so the row is covered from
  // edge to edge.
  if (cw < 2 || ch < 2) {
    x0 = l;
    x1 = r;
    return true;
  }
  // Worked example: box [0, 10) x [0, 10) with 10 x 10 corners, row 0. Both centre lines are at
  // 4.5, dy is 4.5, q is 0.19 and half is about 2.18, so the columns from 2.32 to 6.68 give [3,
  // 7), three pixels clear on either side.
  double a = cw / 2.0, bb = ch / 2.0;
  // Distance of the row's centre from the nearest corner ellipse's centre line.
  double cyTop = t + bb - 0.5, cyBot = b - bb - 0.5;
  double yc = double(y);
  double dy = 0;
  if (yc < cyTop) dy = cyTop - yc;
  else if (yc > cyBot) dy = yc - cyBot;
  else {
    x0 = l;
    x1 = r;
    return true;
  }
  double q = 1.0 - (dy * dy) / (bb * bb);
  if (q < 0) return false;
  double half = a * std::sqrt(q);
  double cxL = l + a - 0.5, cxR = r - a - 0.5;
  // Pixels whose centre lies within the ellipse: x in [cxL - half, cxR + half].
  x0 = int64_t(std::ceil(cxL - half - 1e-9));
  // The floor yields the last covered column, and adding one makes the end exclusive. The 1e-9
  // keeps a centre lying exactly on the curve inside despite rounding in the square root.
  x1 = int64_t(std::floor(cxR + half + 1e-9)) + 1;
  if (x0 < l) x0 = l;
  if (x1 > r) x1 = r;
  return x0 < x1;
}

// Emits one box of height one for each covered row and leaves merging of equal rows to FromBoxes.
// The list therefore grows with the height of the shape.
void RoundRectBoxes(int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch,
                    std::vector<pixman_box32_t>& out) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  for (int64_t y = t; y < b; ++y) {
    int64_t x0, x1;
    if (RoundRectRow(l, t, r, b, cw, ch, y, x0, x1))
      out.push_back({Clamp32(x0), Clamp32(y), Clamp32(x1), Clamp32(y + 1)});
  }
}

// Scanline fill: collects the sloping edges of all polygons, then for each row sorts the crossings
// by x and calls span with half-open column ranges. Rows run from yMin up to but excluding yMax.
// All polygons share one crossing list, so overlapping ones affect each other according to
// fillMode.
void ScanPolygon(const std::vector<std::vector<POINT>>& polys, int fillMode, int64_t yMin, int64_t yMax,
                 const std::function<void(int, int64_t, int64_t)>& span) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double ylo = 1e300, yhi = -1e300;
  for (const auto& p : polys) {
    size_t n = p.size();
    // Fewer than two points make no edge. The modulo below closes each polygon from its last point
    // back to its first.
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      const POINT& a = p[i];
      const POINT& c = p[(i + 1) % n];
      // Horizontal edges add no crossing, and leaving them out keeps the divisor in the x
      // calculation above zero.
      if (a.y == c.y) continue;
      Edge e;
      // Edges are stored with the smaller y first; dir remembers which way the polygon ran, for
      // the winding count.
      if (a.y < c.y) e = {double(a.x), double(a.y), double(c.x), double(c.y), 1};
      else e = {double(c.x), double(c.y), double(a.x), double(a.y), -1};
      edges.push_back(e);
      ylo = std::min(ylo, e.y0);
      yhi = std::max(yhi, e.y1);
    }
  }
  if (edges.empty()) return;
  int64_t y0 = std::max<int64_t>(yMin, int64_t(std::ceil(ylo)));
  int64_t y1 = std::min<int64_t>(yMax, int64_t(std::ceil(yhi)));
  // Sorting by top lets next move forward once through the list. The active list holds pointers
  // into edges, so edges must not change after this point.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<std::pair<double, int>> xs;
  std::vector<const Edge*> active;
  size_t next = 0;
  for (int64_t y = y0; y < y1; ++y) {
    double yc = double(y);
    // Edges cover rows y0 <= y < y1 (top inclusive, bottom exclusive).
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
    xs.clear();
    size_t k = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      const Edge* e = active[i];
      // Finished edges are dropped by compacting the active list in place; k counts the ones kept,
      // and the resize after the loop cuts off the rest.
      if (e->y1 <= yc) continue;
      active[k++] = e;
      if (e->y0 > yc) continue;
      // Linear interpolation along the edge: from (0, 0) to (5, 10), row 4 crosses at x = 2.
      double x = e->x0 + (e->x1 - e->x0) * (yc - e->y0) / (e->y1 - e->y0);
      xs.push_back({x, e->dir});
    }
    active.resize(k);
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    double start = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      // Take a square from 0 to 10 holding one from 3 to 7, both drawn the same way round. A row
      // through both crosses at 0, 3, 7 and 10. Alternate mode pairs them into [0, 3) and [7, 10),
      // leaving a hole; in winding mode the count does not return to zero until 10, giving [0,
      // 10).
      bool wasIn = fillMode == WINDING ? wind != 0 : (i % 2) == 1;
      wind += xs[i].second;
      bool isIn = fillMode == WINDING ? wind != 0 : (i % 2) == 0;
      if (!wasIn && isIn) start = xs[i].first;
      else if (wasIn && !isIn) {
        // Pixel centres in [start, end): the right edge stays outside.
        int64_t a = int64_t(std::ceil(start - 1e-9));
        // Rounding both ends up makes neighbouring shapes share no pixel: a span from 2.3 to 5.0
        // covers columns 3 and 4, and one starting at 5.0 begins with column 5.
        int64_t b = int64_t(std::ceil(xs[i].first - 1e-9));
        if (a < b) span(int(y), a, b);
      }
    }
  }
}

}  // namespace gdi

using namespace gdi;

namespace {
HRGN NewRegion(Rgn&& r) {
  auto* g = new Region;
  g->R = r;
  return reinterpret_cast<HRGN>(Register(g));
}
// The callers below test the result for null before using the region.
Region* GetRegion(HRGN h) { return As<Region>(h, Kind::Region); }
}  // namespace

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
  RECT r{Left, Top, Right, Bottom};
  return NewRegion(Rgn(r));
}

HRGN CreateRectRgnIndirect(const RECT* Rect) {
  if (!Rect) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  return CreateRectRgn(Rect->left, Rect->top, Rect->right, Rect->bottom);
}

// Shape regions exclude the right and bottom edge of their box, as a shape filled without an
// outline does.
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int Width, int Height) {
  std::vector<pixman_box32_t> boxes;
  int64_t l = std::min(Left, Right), r = std::max(Left, Right), t = std::min(Top, Bottom), b = std::max(Top, Bottom);
  // The box is cut by one column and one row here, and its end is exclusive as well: for 0 to 11
  // the shape lies in columns 0 to 9. The sign of Width and Height does not matter.
  RoundRectBoxes(l, t, r - 1, b - 1, std::abs(Width), std::abs(Height), boxes);
  Rgn g;
  g.FromBoxes(boxes);
  return NewRegion(std::move(g));
}

HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom) {
  int64_t l = std::min(Left, Right), r = std::max(Left, Right), t = std::min(Top, Bottom), b = std::max(Top, Bottom);
  return CreateRoundRectRgn(int(l), int(t), int(r), int(b), int(r - l), int(b - t));
}

HRGN CreateEllipticRgnIndirect(const RECT* Rect) {
  if (!Rect) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  return CreateEllipticRgn(Rect->left, Rect->top, Rect->right, Rect->bottom);
}

// Points holds the polygons one after another, and Counts tells how many points belong to each.
HRGN CreatePolyPolygonRgn(const POINT* Points, const INT* Counts, int Polys, int FillMode) {
  if (!Points || !Counts || Polys <= 0 || (FillMode != ALTERNATE && FillMode != WINDING)) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  std::vector<std::vector<POINT>> polys;
  const POINT* p = Points;
  for (int i = 0; i < Polys; ++i) {
    // Checked before the copy, since a negative count would make the iterator range run backwards.
    if (Counts[i] < 0) {
      Fail(kInvalidParameter);
      return nullptr;
    }
    polys.emplace_back(p, p + Counts[i]);
    p += Counts[i];
  }
  std::vector<pixman_box32_t> boxes;
  // The row limits match Clamp32, so y needs no clamping and y + 1 cannot overflow.
  ScanPolygon(polys, FillMode, -0x3FFFFFFF, 0x3FFFFFFF, [&](int y, int64_t x0, int64_t x1) {
    boxes.push_back({Clamp32(x0), y, Clamp32(x1), y + 1});
  });
  Rgn g;
  g.FromBoxes(boxes);
  return NewRegion(std::move(g));
}

HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode) {
  if (Count < 0) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  INT c = Count;
  return CreatePolyPolygonRgn(Points, &c, 1, FillMode);
}

HRGN ExtCreateRegion(const void* Xform, DWORD Count, const RGNDATA* Data) {
  // Count must cover the header before nCount may be read from it; the second size test then makes
  // sure all the rectangles lie within the buffer.
  if (!Data || Data->rdh.iType != 1 || Count < sizeof(RGNDATAHEADER) ||
      Count < sizeof(RGNDATAHEADER) + Data->rdh.nCount * sizeof(RECT)) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  const RECT* rects = reinterpret_cast<const RECT*>(Data->Buffer);
  std::vector<pixman_box32_t> boxes;
  for (DWORD i = 0; i < Data->rdh.nCount; ++i) {
    RECT r;
    // Copied bytewise, so the buffer's alignment does not matter. Empty or reversed rectangles are
    // skipped by the test that follows.
    std::memcpy(&r, rects + i, sizeof(RECT));
    if (r.left < r.right && r.top < r.bottom) boxes.push_back({r.left, r.top, r.right, r.bottom});
  }
  // Rectangles in region data may overlap when built by hand: the region is made of all of
  // them at once (sorted into bands), not by one union per rectangle, which grows with the
  // square of their number.
  Rgn g;
  g.FromBoxes(boxes);
  return NewRegion(std::move(g));
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
  Region* d = GetRegion(Dest);
  Region* a = GetRegion(Src1);
  // RGN_COPY does not use Src2, so a null second handle is accepted in that mode.
  Region* b = Mode == RGN_COPY ? a : GetRegion(Src2);
  if (!d || !a || !b || Mode < RGN_AND || Mode > RGN_COPY) {
    Fail(kInvalidHandle);
    return ERROR;
  }
  // The result is worked out in a separate copy and stored at the end, so Dest may be the same
  // region as Src1 or Src2.
  Rgn r(a->R);
  switch (Mode) {
    case RGN_AND: r.Intersect(b->R); break;
    case RGN_OR: r.Union(b->R); break;
    case RGN_XOR: r.Xor(b->R); break;
    case RGN_DIFF: r.Subtract(b->R); break;
    default: break;
  }
  d->R = r;
  return d->R.Complexity();
}

BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom) {
  Region* g = GetRegion(Rgn);
  if (!g) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  g->R.SetRect(RECT{Left, Top, Right, Bottom});
  return TRUE;
}

int OffsetRgn(HRGN Rgn, int X, int Y) {
  Region* g = GetRegion(Rgn);
  if (!g) {
    Fail(kInvalidHandle);
    return ERROR;
  }
  g->R.Translate(X, Y);
  return g->R.Complexity();
}

int GetRgnBox(HRGN Rgn, RECT* Rect) {
  Region* g = GetRegion(Rgn);
  if (!g || !Rect) {
    Fail(kInvalidHandle);
    return ERROR;
  }
  *Rect = g->R.Box();
  return g->R.Complexity();
}

BOOL EqualRgn(HRGN A, HRGN B) {
  Region* a = GetRegion(A);
  Region* b = GetRegion(B);
  if (!a || !b) return ERROR;
  return pixman_region32_equal(&a->R.R, &b->R.R) ? TRUE : FALSE;
}

BOOL PtInRegion(HRGN Rgn, int X, int Y) {
  Region* g = GetRegion(Rgn);
  if (!g) return FALSE;
  // Right and bottom edges are outside: a region from 0 to 10 contains x = 9 but not x = 10.
  return pixman_region32_contains_point(&g->R.R, X, Y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN Rgn, const RECT* Rect) {
  Region* g = GetRegion(Rgn);
  if (!g || !Rect) return FALSE;
  // Works on a copy, so the caller's rectangle keeps its order when the corners are swapped.
  RECT r = *Rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left == r.right || r.top == r.bottom) return FALSE;
  pixman_box32_t b{r.left, r.top, r.right, r.bottom};
  // Partial overlap is enough; the rectangle need not lie wholly inside the region.
  return pixman_region32_contains_rectangle(&g->R.R, &b) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

// Meant to be called twice: with null Data it returns the byte count needed, then with a buffer of
// at least that size it fills in the header and rectangles. A smaller buffer fails before anything
// is written.
DWORD GetRegionData(HRGN Rgn, DWORD Size, RGNDATA* Data) {
  Region* g = GetRegion(Rgn);
  if (!g) {
    Fail(kInvalidHandle);
    return 0;
  }
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&g->R.R, &n);
  DWORD need = DWORD(sizeof(RGNDATAHEADER) + size_t(n) * sizeof(RECT));
  if (!Data) return need;
  if (Size < need) {
    Fail(kInvalidParameter);
    return 0;
  }
  Data->rdh = RGNDATAHEADER();
  Data->rdh.nCount = DWORD(n);
  Data->rdh.nRgnSize = DWORD(size_t(n) * sizeof(RECT));
  Data->rdh.rcBound = g->R.Box();
  for (int i = 0; i < n; ++i) {
    RECT r{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
    std::memcpy(Data->Buffer + size_t(i) * sizeof(RECT), &r, sizeof(RECT));
  }
  return need;
}

// Paths: figures recorded between BeginPath and EndPath, then stroked, filled, widened or
// turned into a region or a clip.
#include <algorithm>
#include <cmath>

#include "platform/gdi/raster_internal.h"

using namespace gdi;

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

// A path taken as the clip is made into a region only over what the DC can draw on: its
// surface, inside the meta region. A path reaching far beyond it (a far Bezier curve, a shape a
// billion pixels tall) then costs the rows of the surface, not one box for each of its own rows.
BOOL SelectClipPath(HDC Dc, int Mode) {
  DC* dc = PathDC(Dc, true);
  if (!dc) return FALSE;
  if (dc->ClipDirty) dc->Refresh();
  RECT within{0, 0, dc->Surf.Width, dc->Surf.Height};
  if (dc->S.HasMeta) {
    RECT m = dc->S.Meta.Box();
    within = RECT{std::max<LONG>(within.left, m.left + dc->Origin.x), std::max<LONG>(within.top, m.top + dc->Origin.y),
                  std::min<LONG>(within.right, m.right + dc->Origin.x),
                  std::min<LONG>(within.bottom, m.bottom + dc->Origin.y)};
  }
  std::vector<std::vector<POINT>> polys;
  for (auto& f : Figures(dc->Path)) polys.push_back(std::move(f.Pts));
  dc->Path = PathData();
  std::vector<pixman_box32_t> boxes;
  if (within.left < within.right)
    ScanPolygon(polys, dc->S.PolyFillMode, within.top, within.bottom, [&](int y, int64_t x0, int64_t x1) {
      x0 = std::max<int64_t>(x0, within.left), x1 = std::min<int64_t>(x1, within.right);
      if (x0 < x1) boxes.push_back({int32_t(x0), y, int32_t(x1), y + 1});
    });
  auto* g = new Region;
  g->R.FromBoxes(boxes);
  g->R.Translate(-dc->Origin.x, -dc->Origin.y);
  HRGN r = reinterpret_cast<HRGN>(Register(g));
  int res = ExtSelectClipRgn(Dc, r, Mode);
  DeleteObject(r);
  return res != ERROR;
}

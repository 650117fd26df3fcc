/*
 * Turns chart coordinates with depth into screen points and builds the surface's 3D drawing from
 * its 2D calls. TProjection3D is filled in two steps: Setup takes the mode and angles, then
 * SetProjection the centre, offsets, zoom and perspective. The drawing methods of TPlotCanvas
 * project their corners and pass flat lines, polygons or quads on. They do no depth sorting, so
 * callers must draw what lies behind first.
 */
#include "chart/projection3d.h"

#include <algorithm>
#include <cmath>

#include "chart/chart_pen.h"
#include "chart/plot_canvas.h"

namespace {
constexpr double kDeg = M_PI / 180.0;
}  // namespace

void TProjection3D::Setup(const TView3DOptions* Options, bool Is3D) {
  FZoom = 1;
  FOrtho = false;
  F3D = Is3D;
  if (!F3D) return;
  if (Options) {
    FOrtho = Options->Orthogonal();
    if (FOrtho) {
      double a = Options->OrthoAngle();
      // Past 90 degrees depth leans to the left and the angle is mirrored: 120 gives FOx = -1 and
      // a = 60, so FOy is about 1.73. At 45 both factors are 1.
      if (a > 90) {
        FOx = -1;
        a = 180 - a;
      } else {
        FOx = 1;
      }
      const double c = std::cos(a * kDeg);
      // Close to 90 degrees the cosine nears zero and the quotient would explode, so the slope
      // becomes 1.
      FOy = c < 0.01 ? 1 : std::sin(a * kDeg) / c;
    }
  }
  if (FOrtho) return;
  const long double el = Options ? Options->ElevationValue() : 0, rot = Options ? Options->RotationValue() : 0,
                    tilt = Options ? Options->Tilt() : 0;
  s1 = std::sin(-el * kDeg);
  c1 = std::cos(-el * kDeg);
  s2 = std::sin(-rot * kDeg);
  c2 = std::cos(-rot * kDeg);
  s3 = std::sin(tilt * kDeg);
  c3 = std::cos(tilt * kDeg);
  FTilt = tilt != 0;
  c2s3 = double(c2 * s3);
  // Held at 1e-5 or more, like e1 below, because Unproject divides by both.
  c2c3 = std::max(1e-5, double(c2 * c3));
  e1 = std::max(1e-5, double(s1 * s2 * s3 + c1 * c3));
  e2 = double(c3 * s1 * s2 - c1 * s3);
  e3 = double(c1 * s2 * s3 - c3 * s1);
  e4 = double(c1 * c3 * s2 + s1 * s3);
  FPerspective = false;
  FPerspectiveFactor = 0;
}

// Needs Setup first, since F3D decides whether the zoom is taken. XC, YC and ZC are the point the
// view turns about, halfway through the depth. XO and YO are where it lands on screen, so the
// offsets shift the picture without reshaping it.
void TProjection3D::SetProjection(const TView3DOptions* Options, int MaxDepth, const TRect& Bounds) {
  XC = (Bounds.Left + Bounds.Right) / 2;
  YC = (Bounds.Top + Bounds.Bottom) / 2;
  ZC = RoundI(MaxDepth * 0.5);
  XO = XC;
  YO = YC;
  if (!Options) return;
  XO += Options->HorizOffset();
  YO += Options->VertOffset();
  if (F3D) {
    FZoom = Options->ZoomValue() * 0.01;
    FZoomText = Options->ZoomText();
  }
  FPerspective = Options->Perspective() > 0;
  // Relative to the width, with zero counted as 1: Perspective 15 at zoom 1 and width 400 gives
  // 0.00025, so a point at depth t = 400 level with the centre is divided by 1.1.
  if (FPerspective)
    FPerspectiveFactor = Options->Perspective() * FZoom * (1.0 / 150) / std::max<double>(1, Bounds.Width());
}

// Orthogonal depth counts from Z = 0, not from ZC: with both factors and the zoom at 1, Z = 10
// moves a point 10 right and 10 up.
TPoint TProjection3D::Project(int X, int Y, int Z) const {
  if (FOrtho)
    return TPoint(RoundI((X - XC + Z * FOx) * FZoom) + XO, RoundI((Y - YC - Z * FOy) * FZoom) + YO);
  if (!F3D) return TPoint(X, Y);
  const double x = X - XC, y = Y - YC, z = Z - ZC;
  // t is the depth after the turn by rotation. A rotation of 30 gives c2 = 0.87 and s2 = -0.5, so
  // a point 100 right of the centre at middle depth gets t = 50 and, below, u = 87.
  const double t = z * double(c2) - x * double(s2);
  const double f = FPerspective ? FZoom / ((double(c1) * t + y * double(s1)) * FPerspectiveFactor + 1) : FZoom;
  const double u = x * double(c2) + z * double(s2), v = y * double(c1) - double(s1) * t;
  if (!FTilt) return TPoint(RoundI(u * f) + XO, RoundI(v * f) + YO);
  return TPoint(RoundI((double(c3) * u - double(s3) * v) * f) + XO, RoundI((double(c3) * v + double(s3) * u) * f) + YO);
}

// Takes the same steps as Project but keeps fractions until the final rounding. Change the two
// together, or shapes drawn through them won't meet.
TPoint TProjection3D::ProjectF(double X, double Y, int Z) const {
  if (FOrtho)
    return TPoint(RoundI((X - XC + Z * FOx) * FZoom) + XO, RoundI((Y - YC - Z * FOy) * FZoom) + YO);
  if (!F3D) return TPoint(RoundI(X), RoundI(Y));
  const double x = X - XC, y = Y - YC, z = Z - ZC;
  const double t = z * double(c2) - x * double(s2);
  const double f = FPerspective ? FZoom / ((double(c1) * t + y * double(s1)) * FPerspectiveFactor + 1) : FZoom;
  const double u = x * double(c2) + z * double(s2), v = y * double(c1) - double(s1) * t;
  return TPoint(RoundI((double(c3) * u - double(s3) * v) * f) + XO, RoundI((double(c3) * v + double(s3) * u) * f) + YO);
}

void TProjection3D::Unproject(int& X, int& Y, int Z) const {
  if (FZoom == 0) return;
  const double k = 1 / FZoom;
  if (FOrtho) {
    // Undoes offset, zoom, depth and centre in turn. With XO = XC = 200, zoom 2 and FOx = 1, chart
    // X 210 at Z 5 is drawn at 230, and 230 gives 15 - 5 + 200 = 210.
    X = RoundI((X - XO) * k - Z * FOx) + XC;
    Y = RoundI((Y - YO) * k + Z * FOy) + YC;
    return;
  }
  if (!F3D || e1 == 0 || c2c3 == 0) return;
  const double z = Z - ZC, x0 = X, y0 = Y;
  X = RoundI(((x0 - XO) * k - z * e3 - (y0 - YC) * c2s3) / e1) + XC;
  Y = RoundI(((y0 - YO) * k - z * e4 - (x0 - XC) * e2) / c2c3) + YC;
}

void TProjection3D::EnterFlatMode() {
  // Calls may nest. Just the outermost saves the state, as an inner one would save false and lose
  // the 3D setting.
  if (FFlatCount == 0) {
    FSaved3D = F3D;
    F3D = false;
  }
  ++FFlatCount;
}

void TProjection3D::LeaveFlatMode() {
  if (FFlatCount <= 0) return;
  if (--FFlatCount == 0) F3D = FSaved3D;
}

// The sign of the cross product at P1 gives the turn: (0,0), (10,0), (10,10), clockwise on screen,
// gives -100 and so true. Points in a line give 0 and false. Doubles keep the products from
// overflowing.
bool IsBackFacing(const TPoint& P0, const TPoint& P1, const TPoint& P2) {
  return double(P0.X - P1.X) * double(P2.Y - P1.Y) - double(P2.X - P1.X) * double(P0.Y - P1.Y) < 0;
}

// Graham's scan, done in place: choose a pivot, sort the rest by angle around it, drop the points
// that don't turn outwards. The input order is lost, and after a scan the pivot comes last.
bool ConvexHull(std::vector<TPoint>& P) {
  if (P.size() < 3) return false;
  if (P.size() == 3) return true;
  size_t pivot = 0;
  // The topmost point, rightmost among equals, surely lies on the hull. Nothing is above it, so
  // the angles span at most half a turn.
  for (size_t i = 1; i < P.size(); ++i)
    if (P[i].Y < P[pivot].Y || (P[i].Y == P[pivot].Y && P[i].X > P[pivot].X)) pivot = i;
  const TPoint pv = P[pivot];
  P[pivot] = P.back();
  P.pop_back();
  auto key = [&pv](const TPoint& p) {
    const double d = std::hypot(double(pv.X - p.X), double(pv.Y - p.Y));
    // A cosine orders the points from right (-1) to left (1) without an arctangent. Copies of the
    // pivot have no direction and get 0 instead of a division by zero.
    return d == 0 ? 0.0f : float((pv.X - p.X) / d);
  };
  std::stable_sort(P.begin(), P.end(), [&](const TPoint& a, const TPoint& b) { return key(a) < key(b); });
  size_t i = 1;
  while (i < P.size()) {
    const TPoint& prev = P[i - 1];
    const TPoint& next = i + 1 < P.size() ? P[i + 1] : pv;
    const TPoint& p = P[i];
    if (double(prev.X - p.X) * double(next.Y - p.Y) - double(next.X - p.X) * double(prev.Y - p.Y) < 0) {
      ++i;
    } else {
      P.erase(P.begin() + long(i));
      // With p gone, the point before it has a new neighbour and must be tested again.
      if (i > 1) --i;
    }
  }
  P.push_back(pv);
  return true;
}

// ---- The 3D operations of the surface ----

std::vector<TPoint> TPlotCanvas::ProjectPoints(const std::vector<TPoint>& Points, int Z) const {
  std::vector<TPoint> r;
  r.reserve(Points.size());
  for (const TPoint& p : Points) r.push_back(Project(p, Z));
  return r;
}

TRect TPlotCanvas::ProjectRect(const TRect& R, int Z) const {
  return TRect(Project(R.Left, R.Top, Z), Project(R.Right, R.Bottom, Z));
}

std::vector<TPoint> TPlotCanvas::ProjectRectCorners(const TRect& R, int Z) const {
  return {Project(R.Left, R.Top, Z), Project(R.Right, R.Top, Z), Project(R.Right, R.Bottom, Z),
          Project(R.Left, R.Bottom, Z)};
}

TRect TPlotCanvas::ProjectedBounds(const TRect& R, int Z) const {
  const auto c = ProjectRectCorners(R, Z);
  return PointsBoundsExclusive(c.data(), 4);
}

void TPlotCanvas::PenMoveTo3D(int X, int Y, int Z) {
  const TPoint p = Project(X, Y, Z);
  MoveTo(p.X, p.Y);
}

void TPlotCanvas::PenLineTo3D(int X, int Y, int Z) {
  const TPoint p = Project(X, Y, Z);
  LineTo(p.X, p.Y);
}

void TPlotCanvas::DrawHorizontalLine3D(int X0, int X1, int Y, int Z) { DrawLineAtZ(X0, Y, X1, Y, Z); }
void TPlotCanvas::DrawVerticalLine3D(int X, int Y0, int Y1, int Z) { DrawLineAtZ(X, Y0, X, Y1, Z); }

void TPlotCanvas::DrawDepthLine3D(int X, int Y, int Z0, int Z1) {
  PenMoveTo3D(X, Y, Z0);
  PenLineTo3D(X, Y, Z1);
}

void TPlotCanvas::DrawLineAtZ(int X0, int Y0, int X1, int Y1, int Z) {
  PenMoveTo3D(X0, Y0, Z);
  PenLineTo3D(X1, Y1, Z);
}

TColor TPlotCanvas::ReadPixel3D(int X, int Y, int Z) {
  const TPoint p = Project(X, Y, Z);
  return PixelColor(p.X, p.Y);
}

void TPlotCanvas::WritePixel3D(int X, int Y, int Z, TColor Colour) {
  const TPoint p = Project(X, Y, Z);
  if (CurrentPen().Width <= 1) {
    SetPixel(p.X, p.Y, Colour);
  } else {
    // A zero-length line of a wide pen is a dot in the pen's colour.
    MoveTo(p.X, p.Y);
    LineTo(p.X, p.Y);
  }
}

void TPlotCanvas::DrawPolygonAtZ(const std::vector<TPoint>& Points, int Z) { DrawPolygon(ProjectPoints(Points, Z)); }
void TPlotCanvas::DrawPolylineAtZ(const std::vector<TPoint>& Points, int Z) {
  DrawPolyline(ProjectPoints(Points, Z));
}

void TPlotCanvas::DrawPolygonPoints3D(const std::vector<TPoint3D>& Points) {
  std::vector<TPoint> p;
  p.reserve(Points.size());
  for (const TPoint3D& q : Points) p.push_back(Project(q.X, q.Y, q.Z));
  DrawPolygon(p);
}

void TPlotCanvas::DrawTriangleAtZ(const TPoint& P0, const TPoint& P1, const TPoint& P2, int Z) {
  DrawPolygon({Project(P0, Z), Project(P1, Z), Project(P2, Z)});
}

void TPlotCanvas::DrawTrianglePoints3D(const TPoint3D& P0, const TPoint3D& P1, const TPoint3D& P2, TColor C0,
                                       TColor, TColor) {
  const TPoint a = Project(P0.X, P0.Y, P0.Z), b = Project(P1.X, P1.Y, P1.Z), c = Project(P2.X, P2.Y, P2.Z);
  if (!BrushIsClear()) ApplyBrushColor(C0, false);
  DrawPolygon({a, b, c});
}

// Each quad overwrites the shared WorkPoints. The corners must follow the outline, or the sides
// would cross.
void TPlotCanvas::DrawQuadAtZ(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, int Z) {
  WorkPoints[0] = Project(P0, Z);
  WorkPoints[1] = Project(P1, Z);
  WorkPoints[2] = Project(P2, Z);
  WorkPoints[3] = Project(P3, Z);
  FillWorkQuad();
}

void TPlotCanvas::DrawRectangleAtZ(const TRect& R, int Z) {
  DrawQuadAtZ(TPoint(R.Left, R.Top), TPoint(R.Right, R.Top), TPoint(R.Right, R.Bottom), TPoint(R.Left, R.Bottom), Z);
}

void TPlotCanvas::DrawDepthPlane(const TPoint& P0, const TPoint& P1, int Z0, int Z1) {
  WorkPoints[0] = Project(P0, Z0);
  WorkPoints[1] = Project(P1, Z0);
  WorkPoints[2] = Project(P1, Z1);
  WorkPoints[3] = Project(P0, Z1);
  FillWorkQuad();
}

void TPlotCanvas::DrawHorizontalPlane(int Left, int Y, int Right, int Z0, int Z1) {
  WorkPoints[0] = Project(Left, Y, Z0);
  WorkPoints[1] = Project(Right, Y, Z0);
  WorkPoints[2] = Project(Right, Y, Z1);
  WorkPoints[3] = Project(Left, Y, Z1);
  FillWorkQuad();
}

void TPlotCanvas::DrawSidePlane(int X, int Top, int Bottom, int Z0, int Z1) {
  WorkPoints[0] = Project(X, Top, Z0);
  WorkPoints[1] = Project(X, Top, Z1);
  WorkPoints[2] = Project(X, Bottom, Z1);
  WorkPoints[3] = Project(X, Bottom, Z0);
  FillWorkQuad();
}

void TPlotCanvas::DrawQuadTwoDepths(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, int Z0,
                                    int Z1) {
  WorkPoints[0] = Projection.ProjectF(P0.X, P0.Y, Z0);
  WorkPoints[1] = Projection.ProjectF(P1.X, P1.Y, Z0);
  WorkPoints[2] = Projection.ProjectF(P2.X, P2.Y, Z1);
  WorkPoints[3] = Projection.ProjectF(P3.X, P3.Y, Z1);
  FillWorkQuad();
}

void TPlotCanvas::DrawTextAt3D(int X, int Y, int Z, const std::string& Text) {
  const TPoint p = Project(X, Y, Z);
  if (!Projection.ZoomText() || Projection.Zoom() == 1)
    DrawTextAt(p.X, p.Y, Text);
  else
    DrawScaledTextAt(p.X, p.Y, Text, Projection.Zoom());
}

void TPlotCanvas::DrawRotatedText3D(int X, int Y, int Z, const std::string& Text, double Angle) {
  const TPoint p = Project(X, Y, Z);
  DrawRotatedText(p.X, p.Y, Text, Angle);
}

// Works in axes turned along the arrow: u runs towards the tip and v across, and back returns to
// chart coordinates and projects. From (0,0) to (100,0) with a head 20 wide and 10 long, ub is 90
// and the head corners are (90,-10) and (90,10).
void TPlotCanvas::DrawArrow(bool Filled, const TPoint& From, const TPoint& To, int HeadWidth, int HeadLength, int Z,
                            double BodyPercent) {
  const double dx = To.X - From.X, dy = From.Y - To.Y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;
  const double h = std::min(HeadLength, RoundI(len));
  const double co = dx / len, si = dy / len;
  auto u = [&](const TPoint& p) { return p.X * co - p.Y * si; };
  auto v = [&](const TPoint& p) { return p.X * si + p.Y * co; };
  const double m = v(To), ub = u(To) - h;
  auto back = [&](double U, double V) {
    return Project(RoundI(U * co + V * si), RoundI(-U * si + V * co), Z);
  };
  const TPoint h1 = back(ub, m - HeadWidth * 0.5), h2 = back(ub, m + HeadWidth * 0.5);
  const TPoint tip = Project(To, Z);
  if (!Filled) {
    DrawLineAtZ(From.X, From.Y, To.X, To.Y, Z);
    // The tip and head corners are screen points already, so DrawLineAtZ would project them twice.
    DrawLine(tip.X, tip.Y, h2.X, h2.Y);
    DrawLine(tip.X, tip.Y, h1.X, h1.Y);
    return;
  }
  // Half the shaft's width: a head 20 wide at 50 percent gives 5 on each side of the axis.
  const double b = HeadWidth * BodyPercent * 0.005;
  const TPoint b1 = back(ub, m - b), b2 = back(ub, m + b), f1 = back(u(From), m - b), f2 = back(u(From), m + b);
  DrawPolygon({f2, f1, b1, h1, tip, h2, b2});
}

void TPlotCanvas::ClipToBox(const TRect& R, int Z0, int Z1) {
  if (!Projection.Is3D()) {
    ClipToRectangle(TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom - 1));
    return;
  }
  // Which of the eight corners form the box's silhouette depends on the view, so all are projected
  // and the hull picks them.
  std::vector<TPoint> p = {Project(R.Left, R.Bottom, Z0), Project(R.Left, R.Bottom, Z1), Project(R.Left, R.Top, Z1),
                           Project(R.Right, R.Top, Z1),   Project(R.Right, R.Top, Z0),   Project(R.Right, R.Bottom, Z0),
                           Project(R.Left, R.Top, Z0),    Project(R.Right, R.Bottom, Z1)};
  ConvexHull(p);
  ClipToPolygon(p, false);
}

void TPlotCanvas::DrawGraphicOnPlane(const TRect& R, const TFilterBitmap& Picture, int Plane, int Position) {
  SetPenStyle(psClear);
  if (Picture.Width <= 0 || Picture.Height <= 0) return;
  const double sy = double(R.Height()) / Picture.Height, sx = double(R.Width()) / Picture.Width;
  // Both ends of a cell use the same rounding, so neighbours share an edge without gaps: 3 pixels
  // over 100 give 0, 33, 67 and 100.
  auto edge = [](int Start, double Scale, int I) { return I == 0 ? Start : Start + RoundI(I * Scale); };
  auto corner = [&](int cx, int cy) {
    // Plane 0 fixes X, so the picture's width runs along the depth; plane 1 fixes Y, and its
    // height does.
    switch (Plane) {
      case 0: return Project(Position, cy, cx);
      case 1: return Project(cx, Position, cy);
      default: return Project(cx, cy, Position);
    }
  };
  for (int r = 0; r < Picture.Height; ++r) {
    const int y0 = edge(R.Top, sy, r), y1 = R.Top + RoundI((r + 1) * sy);
    for (int c = 0; c < Picture.Width; ++c) {
      const int x0 = edge(R.Left, sx, c), x1 = R.Left + RoundI((c + 1) * sx);
      const uint8_t* px = Picture.At(c, r);
      // The bytes come blue first, while a TColor keeps red in its lowest byte, so px[2] goes
      // there.
      ApplyBrushColor(TColor(px[2] | (px[1] << 8) | (px[0] << 16)), false);
      DrawPolygon({corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)});
    }
  }
}

// Solid bodies of the drawing surface, drawn face by face with the pen and brush in force:
// boxes, ellipses and spheres at a depth, cones and cylinders, pyramids, frustums and slices of a
// pie or donut with depth. Back-face culling picks the faces; dark sides darken the side faces.
#include <algorithm>
#include <cmath>

#include "chart/gradient.h"
#include "chart/plot_canvas.h"

namespace {
// Cross product of the edges from W[2] to W[3] and W[1]. Its sign tells which way the projected
// corners turn: (0,0), (10,0), (10,10), (0,10) run clockwise with y down and give (-10)(-10) - 0 =
// 100. Double products avoid int overflow.
double Cull(const TPoint* W) {
  return double(W[3].X - W[2].X) * double(W[1].Y - W[2].Y) - double(W[1].X - W[2].X) * double(W[3].Y - W[2].Y);
}
}  // namespace

// Loads each face into WorkPoints, tests its turn and fills it. Which sign means visible depends
// on the corner order, so order and test must change together. A clear brush hides nothing, so it
// bypasses the tests and all six faces are drawn.
void TPlotCanvas::DrawBox(int Left, int Right, int Top, int Bottom, int Z0, int Z1, bool DarkSides) {
  const bool clear = BrushIsClear();
  // Read once before any darkening, so that each shade starts from the same colour and not from
  // the last dark face.
  const TColor c = FillColour();
  auto quad = [&](TPoint a, TPoint b, TPoint cc, TPoint d) {
    WorkPoints[0] = a;
    WorkPoints[1] = b;
    WorkPoints[2] = cc;
    WorkPoints[3] = d;
  };
  auto P = [&](int x, int y, int z) { return Project(x, y, z); };
  // Front, or the back when the front faces away.
  quad(P(Left, Top, Z0), P(Right, Top, Z0), P(Right, Bottom, Z0), P(Left, Bottom, Z0));
  const bool front = clear || Cull(WorkPoints) > 0;
  if (front) FillWorkQuad();
  if (clear || !front) {
    quad(P(Left, Top, Z1), P(Right, Top, Z1), P(Right, Bottom, Z1), P(Left, Bottom, Z1));
    FillWorkQuad();
  }
  quad(P(Right, Top, Z0), P(Right, Top, Z1), P(Right, Bottom, Z1), P(Right, Bottom, Z0));
  if (clear || Cull(WorkPoints) > 0) {
    if (DarkSides) ApplyDarkColor(c, 128);
    FillWorkQuad();
  }
  quad(P(Left, Top, Z0), P(Left, Top, Z1), P(Left, Bottom, Z1), P(Left, Bottom, Z0));
  {
    const TPoint* W = WorkPoints;
    // Same corner order as the right face, but measured at W[0], which gives the opposite sign to
    // Cull for a convex quad. In a parallel projection at most one of the two sides passes.
    const double v =
        double(W[3].X - W[0].X) * double(W[1].Y - W[0].Y) - double(W[1].X - W[0].X) * double(W[3].Y - W[0].Y);
    if (clear || v > 0) {
      if (DarkSides) ApplyDarkColor(c, 128);
      FillWorkQuad();
    }
  }
  quad(P(Left, Top, Z0), P(Right, Top, Z0), P(Right, Top, Z1), P(Left, Top, Z1));
  {
    const TPoint *A = &WorkPoints[0], *B = &WorkPoints[1], *C = &WorkPoints[2];
    // Taken at corner B. With A (0,0), B (10,0) and C (14,-4) it is (-10)(-4) - 4*0 = 40: the top
    // shows when its Z1 edge lies above the Z0 edge on the screen.
    const double v = double(A->X - B->X) * double(C->Y - B->Y) - double(C->X - B->X) * double(A->Y - B->Y);
    if (clear || v > 0) {
      if (DarkSides) ApplyDarkColor(c, 64);
      FillWorkQuad();
    }
  }
  quad(P(Left, Bottom, Z0), P(Left, Bottom, Z1), P(Right, Bottom, Z1), P(Right, Bottom, Z0));
  if (clear || Cull(WorkPoints) < 0) {
    if (DarkSides) ApplyDarkColor(c, 64);
    FillWorkQuad();
  }
}

void TPlotCanvas::DrawEllipseAtZ(int X1, int Y1, int X2, int Y2, int Z) {
  if (Projection.Orthogonal()) {
    const TPoint a = Project(X1, Y1, Z), b = Project(X2, Y2, Z);
    DrawEllipse(TRect(a.X, a.Y, b.X, b.Y));
    return;
  }
  if (!Projection.Is3D()) {
    DrawEllipse(TRect(X1, Y1, X2 + 1, Y2 + 1));
    return;
  }
  const int cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2, rx = (X2 - X1) / 2, ry = (Y2 - Y1) / 2;
  std::vector<TPoint> rim(64);
  rim[0] = Project(cx, Y2, Z);
  for (int i = 1; i < 64; ++i) {
    // Dividing by 63 and not 64 makes the last of the 64 points a full turn, so the polyline
    // closes by itself.
    const double a = i * 2 * M_PI / 63;
    rim[size_t(i)] = Projection.ProjectF(cx + rx * std::sin(a), cy + ry * std::cos(a), Z);
  }
  if (!BrushIsClear()) {
    // The fill is a fan of 63 triangles round the centre. The pen is cleared meanwhile, or each
    // spoke would be outlined, and must be restored before the test below, which skips the rim for
    // a clear pen (Kind 3).
    const TPenState pen = CurrentPen();
    SetPenStyle(psClear);
    const TPoint centre = Project(cx, cy, Z);
    for (size_t i = 0; i < 63; ++i) DrawPolygon({centre, rim[i], rim[i + 1]});
    RestorePen(pen);
  }
  if (CurrentPen().Kind != 3) DrawPolyline(rim);
}

void TPlotCanvas::DrawSphere(int X, int Y, int Z, double Radius) {
  const int r = RoundI(Radius);
  DrawEllipseAtZ(X - r, Y - r, X + r, Y + r, Z);
}

// Builds a 16-sided body from two rings. TopPercent scales the top ring: 0 gives a pointed cone,
// 100 a cylinder. The base ring lies at Bottom when vertical, at Left otherwise.
void TPlotCanvas::DrawCone(bool Vertical, int Left, int Top, int Right, int Bottom, int Z0, int Z1, bool DarkSides,
                           int TopPercent) {
  const TColor c = FillColour();
  const int zc = (Z0 + Z1) / 2, zr = (Z1 - Z0) / 2;
  const double a = 2 * M_PI / 16;
  const int r = Vertical ? (Right - Left) / 2 : (Bottom - Top) / 2;
  const int mid = Vertical ? (Left + Right) / 2 : (Top + Bottom) / 2;
  const int tr = RoundI(r * TopPercent * 0.01), tzr = RoundI(zr * TopPercent * 0.01);
  // Slots 1 to 16 are used; slot 0 stays unset and must not be read.
  TPoint top[17], base[17];
  for (int k = 1; k <= 16; ++k) {
    // Steps of 22.5 degrees. Angle 0 falls on k = 4 when vertical and k = 5 otherwise, and there z
    // is zc - zr, the Z0 side.
    const double ang = (k - (Vertical ? 4 : 5)) * a;
    const double s = std::sin(ang), co = std::cos(ang);
    if (Vertical) {
      base[k] = Project(mid + RoundI(s * r), Bottom, zc - RoundI(co * zr));
      top[k] = Project(mid + RoundI(s * tr), Top, zc - RoundI(co * tzr));
    } else {
      base[k] = Project(Left, mid + RoundI(s * r), zc - RoundI(co * zr));
      top[k] = Project(Right, mid + RoundI(s * tr), zc - RoundI(co * tzr));
    }
  }
  for (int k = 2; k <= 16; ++k) {
    // The test takes two base points and one top point, because at TopPercent 0 the top points
    // fall together and would give no turn.
    if (IsBackFacing(top[k - 1], base[k - 1], base[k])) continue;
    if (DarkSides) ApplyDarkColor(c, 8 * (k - 2));
    WorkPoints[0] = top[k - 1];
    WorkPoints[1] = base[k - 1];
    WorkPoints[2] = base[k];
    WorkPoints[3] = top[k];
    FillWorkQuad();
  }
  // The last side joins slot 16 back to slot 1. It sets no shade, so it keeps the brush the loop
  // left.
  if (!IsBackFacing(top[16], base[16], base[1])) {
    WorkPoints[0] = top[16];
    WorkPoints[1] = base[16];
    WorkPoints[2] = base[1];
    WorkPoints[3] = top[1];
    FillWorkQuad();
  }
  // The cover: the top ring, or for a horizontal cone seen from its base side the base ring.
  const bool facing = !IsBackFacing(Project(0, 0, 0), Project(0, 10, 0), Project(0, 10, 10));
  const TPoint* ring = (Vertical || facing) ? top : base;
  if (DarkSides) ApplyDarkColor(c, 64);
  DrawPolygon(std::vector<TPoint>(ring + 1, ring + 17));
}

// Draws up to four triangles meeting at the apex E, then the base if it is seen. An apex on the
// other side of the base reverses their turn, so the culling results are compared with up or
// right.
void TPlotCanvas::DrawPyramid(bool Vertical, int Left, int Top, int Right, int Bottom, int Z0, int Z1,
                              bool DarkSides) {
  const TColor c = FillColour();
  const int zc = (Z0 + Z1) / 2;
  if (Vertical) {
    const TPoint A = Project(Left, Bottom, Z0), B = Project(Right, Bottom, Z0), C = Project(Left, Bottom, Z1),
                 D = Project(Right, Bottom, Z1);
    const bool up = Top < Bottom;
    if (Top != Bottom) {
      const TPoint E = Project((Left + Right) / 2, Top, zc);
      DrawPolygon({A, E, B});
      if (IsBackFacing(A, E, C) != up) DrawPolygon({A, E, C});
      if (DarkSides) ApplyDarkColor(c, 128);
      if (IsBackFacing(B, E, D) == up) DrawPolygon({B, E, D});
      if (up && IsBackFacing(E, C, D)) DrawPolygon({E, C, D});
    }
    if (IsBackFacing(A, B, C) == up) {
      if (DarkSides) ApplyDarkColor(c, 64);
      DrawHorizontalPlane(Left, Bottom, Right, Z0, Z1);
    }
    return;
  }
  const TPoint A = Project(Left, Top, Z0), B = Project(Left, Bottom, Z0), C = Project(Left, Top, Z1),
               D = Project(Left, Bottom, Z1);
  const bool right = Left < Right;
  if (Left != Right) {
    const TPoint E = Project(Right, (Top + Bottom) / 2, zc);
    DrawPolygon({A, E, B});
    if (IsBackFacing(C, E, D) != right) DrawPolygon({C, E, D});
    if (DarkSides) ApplyDarkColor(c, 64);
    if (IsBackFacing(A, E, C) != right) DrawPolygon({A, E, C});
    if (IsBackFacing(D, E, B) != right) DrawPolygon({D, E, B});
  }
  if (IsBackFacing(A, B, C) == right) {
    if (DarkSides) ApplyDarkColor(c, 128);
    DrawSidePlane(Left, Top, Bottom, Z0, Z1);
  }
}

// TruncX and TruncZ are half the size of the top, measured from the middle of R and of the depth
// range. Later faces cover earlier ones: one cap, the sides, then the other cap, base first when
// Bottom is greater than Top.
void TPlotCanvas::DrawFrustum(const TRect& R, int StartZ, int EndZ, int TruncX, int TruncZ) {
  const int cx = (R.Left + R.Right) / 2, cz = (StartZ + EndZ) / 2, tx = TruncX, tz = TruncZ;
  auto baseCap = [&] { DrawHorizontalPlane(R.Left, R.Bottom, R.Right, StartZ, EndZ); };
  auto topCap = [&] {
    if (tx != 0) DrawHorizontalPlane(cx - tx, R.Top, cx + tx, cz - tz, cz + tz);
  };
  auto depthSide = [&](int zt, int zb) {
    const bool flip = (zt < zb && zt > 0 && R.Top < R.Bottom) || (zt > zb && R.Top > R.Bottom);
    const TPoint p1 = Project(cx + tx, R.Top, zt), p2 = Project(R.Right, R.Bottom, zb),
                 p3 = Project(R.Left, R.Bottom, zb);
    if (IsBackFacing(p1, p2, p3) != flip)
      DrawQuadTwoDepths(TPoint(cx - tx, R.Top), TPoint(cx + tx, R.Top), TPoint(R.Right, R.Bottom),
                        TPoint(R.Left, R.Bottom), zt, zb);
  };
  auto xSide = [&](int xb, int xt) {
    const bool flip = (xb > xt && R.Top < R.Bottom) || (xb < xt && R.Top > R.Bottom);
    WorkPoints[0] = Project(xt, R.Top, cz - tz);
    WorkPoints[1] = Project(xt, R.Top, cz + tz);
    WorkPoints[2] = Project(xb, R.Bottom, EndZ);
    WorkPoints[3] = Project(xb, R.Bottom, StartZ);
    // Points 3 and 2 are the base edge. The top edge cannot serve here, since with TruncZ 0 points
    // 0 and 1 coincide.
    if (IsBackFacing(WorkPoints[3], WorkPoints[2], WorkPoints[1]) != flip) FillWorkQuad();
  };
  const bool baseFirst = R.Bottom > R.Top;
  if (baseFirst)
    baseCap();
  else
    topCap();
  if (tx != 0 || StartZ != EndZ) {
    depthSide(cz + tz, EndZ);
    xSide(R.Left, cx - tx);
    depthSide(cz - tz, StartZ);
    xSide(R.Right, cx + tx);
  } else {
    depthSide(cz + tz, EndZ);
  }
  if (baseFirst)
    topCap();
  else
    baseCap();
}

// F holds the outer rim at Z1 and G the one at Z0. The parts are painted in a fixed order, so that
// later ones cover earlier ones: the wall of the donut hole, the cut faces, the Z1 face, then the
// outer wall.
void TPlotCanvas::DrawPieSlice3D(int CX, int CY, int RX, int RY, int Z0, int Z1, double Start, double End,
                                 bool DarkSides, bool DrawSides, int DonutPercent, TCustomPlotGradient* Gradient) {
  // About one point per 2 degrees, at least 2 and at most 96. A quarter turn gives 45 + 2 = 47
  // points, so 46 steps. The minimum of 2 keeps n - 1 from being zero.
  const int n = std::min(RoundI(std::abs(End - Start) * 180 / M_PI / 2), 94) + 2;
  const double step = (End - Start) / (n - 1);
  // Index 1..n as in the rims' own numbering; index 0 is the centre (or the inner start point).
  std::vector<TPoint> F(size_t(n) + 1), G(size_t(n) + 1);
  for (int k = 1; k <= n; ++k) {
    const double a = Start + (k - 1) * step;
    F[size_t(k)] = Projection.ProjectF(CX + RX * std::cos(a), CY - RY * std::sin(a), Z1);
    G[size_t(k)] = Projection.ProjectF(CX + RX * std::cos(a), CY - RY * std::sin(a), Z0);
  }
  const bool donut = DonutPercent > 0;
  const double irx = DonutPercent * RX * 0.01, iry = DonutPercent * RY * 0.01;
  auto inner = [&](double a, int z) {
    return Projection.ProjectF(CX + irx * std::cos(a), CY - RoundI(iry * std::sin(a)), z);
  };
  F[0] = donut ? inner(Start, Z1) : Project(CX, CY, Z1);
  const TPoint centre0 = Project(CX, CY, Z0);
  const TColor c = FillColour();
  std::vector<TPoint> innerFace;  // the inner rim at Z1 from the end angle back to the start
  if (donut) {
    for (int k = n; k >= 1; --k) innerFace.push_back(inner(Start + (k - 1) * step, Z1));
    std::vector<TPoint> ring = innerFace;
    for (int k = 1; k <= n; ++k) ring.push_back(inner(Start + (k - 1) * step, Z0));
    if (DarkSides) ApplyDarkColor(c, 32);
    DrawPolygon(ring);
  }
  if (DrawSides) {
    if (F[size_t(n)].X < Projection.XO) {
      if (DarkSides) ApplyDarkColor(c, 32);
      WorkPoints[0] = donut ? inner(End, Z1) : F[0];
      WorkPoints[1] = F[size_t(n)];
      WorkPoints[2] = G[size_t(n)];
      WorkPoints[3] = donut ? inner(End, Z0) : centre0;
      FillWorkQuad();
    }
    if (Projection.XO < F[1].X) {
      if (DarkSides) ApplyDarkColor(c, 32);
      WorkPoints[0] = F[0];
      WorkPoints[1] = F[1];
      WorkPoints[2] = G[1];
      WorkPoints[3] = donut ? inner(Start, Z0) : centre0;
      FillWorkQuad();
    }
  }
  // Amount 0 puts the colour c back for the face after the darkened walls.
  ApplyDarkColor(c, 0);
  // F[0] is the centre for a pie. For a donut it is the inner start point, and the inner rim,
  // stored from end to start, leads back to it.
  std::vector<TPoint> face(F.begin(), F.end());
  face.insert(face.end(), innerFace.begin(), innerFace.end());
  if (Gradient)
    FillPolygonGradient(face, *Gradient);
  else
    DrawPolygon(face);
  // The outer side, where the face rim runs from left to right on the screen.
  auto run = [&](int from, int to) {
    std::vector<TPoint> p;
    for (int i = from; i <= to; ++i) p.push_back(F[size_t(i)]);
    for (int i = to; i >= from; --i) p.push_back(G[size_t(i)]);
    if (DarkSides) ApplyDarkColor(c, 32);
    if (Gradient)
      FillPolygonGradient(p, *Gradient);
    else
      DrawPolygon(p);
  };
  int k = 2;
  while (k <= n && !(F[size_t(k)].X > F[size_t(k - 1)].X)) ++k;
  if (k > n) return;
  const int from = k - 1;
  int to = -1;
  for (int j = k + 1; j <= n - 1; ++j)
    if (F[size_t(j)].X < F[size_t(j - 1)].X) {
      to = j;
      break;
    }
  if (to < 0 && F[size_t(n)].X >= F[size_t(n - 1)].X) to = n;
  if (to >= 0) run(from, to);
  // A long slice can show the wall twice: seen flat, 270 to 570 degrees goes right up to 360, left
  // up to 540, then right again. This second stretch is found by walking back from the last point.
  if (to != n && F[size_t(n)].X > F[size_t(n - 1)].X) {
    int i = n - 1;
    while (i > 1 && F[size_t(i)].X > F[size_t(i - 1)].X) --i;
    if (i > 1) run(i, n);
  }
}

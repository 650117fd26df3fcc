#pragma once
// The projection of chart points (X, Y in pixels, Z a depth in pixels, 0 at the front) onto the
// screen: flat 2D (unchanged), orthogonal (an oblique shift by the depth) or rotated 3D
// (elevation, rotation, tilt, zoom and an optional perspective). The drawing surface owns one;
// the 3D operations of the surface project through it.
#include <vector>

#include "classlib/graphics.h"

class TView3DOptions;

// A point of the 3D operations.
struct TPoint3D {
  int X = 0, Y = 0, Z = 0;
};

class TProjection3D {
public:
  // The start of a pass: the 3D switch and, in 3D, the oblique or the rotation terms.
  void Setup(const TView3DOptions* Options, bool Is3D);
  // The centre of the projection and, with options, its offsets, zoom and perspective.
  void SetProjection(const TView3DOptions* Options, int MaxDepth, const TRect& Bounds);

  TPoint Project(int X, int Y, int Z) const;
  // The floating form (real X and Y) used by rims and slices. In flat 2D it gives the point
  // rounded, so that callers never read a point it has not written.
  TPoint ProjectF(double X, double Y, int Z) const;
  // Back from the screen: X and Y change in place (perspective is not undone).
  void Unproject(int& X, int& Y, int Z) const;

  // Nesting flat mode: the 3D switch is off from the first Enter to the matching Leave.
  void EnterFlatMode();
  void LeaveFlatMode();
  int FlatCount() const { return FFlatCount; }

  bool Is3D() const { return F3D; }
  bool Orthogonal() const { return FOrtho; }
  double Zoom() const { return FZoom; }
  bool ZoomText() const { return FZoomText; }
  int XO = 0, YO = 0;
  int XC = 0, YC = 0, ZC = 0;

private:
  bool F3D = false, FSaved3D = false;
  int FFlatCount = 0;
  bool FOrtho = false;
  double FOx = 1, FOy = 1;
  long double s1 = 0, c1 = 1, s2 = 0, c2 = 1, s3 = 0, c3 = 1;
  bool FTilt = false;
  double c2s3 = 0, c2c3 = 1, e1 = 1, e2 = 0, e3 = 0, e4 = 0;
  double FZoom = 1;
  bool FZoomText = true;
  bool FPerspective = false;
  double FPerspectiveFactor = 0;
};

// Reduces the points to their convex hull in place (the pivot, the smallest Y with the largest
// X, last); false for fewer than three points, and three points stay as they are.
bool ConvexHull(std::vector<TPoint>& Points);
// The three screen points wind clockwise on the screen.
bool IsBackFacing(const TPoint& P0, const TPoint& P1, const TPoint& P2);

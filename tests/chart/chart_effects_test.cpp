// The surface's 3D projection and primitives, solids, shadows, text effects and gradient fills,
// the filter list and the resampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "chart/filter_framework.h"
#include "chart/gradient.h"
#include "chart/shadow.h"
#include "classlib/filer.h"
#include "chart_fixture.h"

namespace {

// A recording surface that also keeps the brush and the pen style, and logs polygons with
// their fill colour ("polygon RRGGBB x,y ...") and polylines.
class TEffectsCanvas : public TStateRecordingCanvas {
public:
  void DrawPolygon(const std::vector<TPoint>& P) override {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", unsigned(Brush) & 0xFFFFFF);
    std::string t = std::string("polygon ") + b;
    for (const TPoint& q : P) t += " " + std::to_string(q.X) + "," + std::to_string(q.Y);
    Log.push_back(t);
  }
  int Count(const std::string& Prefix) const {
    return int(std::count_if(Log.begin(), Log.end(), [&](const std::string& e) { return e.rfind(Prefix, 0) == 0; }));
  }
  // The number of points of the polygon entry.
  static int Points(const std::string& Entry) { return int(std::count(Entry.begin(), Entry.end(), ',')); }
};

// A buffered surface of W x H white pixels.
struct TBufferedSurface {
  HDC Dc = CreateCompatibleDC(nullptr);
  TPlotCanvas3D S;
  TBufferedSurface(int W, int H) {
    S.PrepareSurface(Dc, TRect(0, 0, W, H));
    std::fill(S.BufferPixels(), S.BufferPixels() + size_t(W) * size_t(H), 0x00FFFFFFu);
  }
  ~TBufferedSurface() { DeleteDC(Dc); }
  uint32_t At(int X, int Y) { return S.BufferPixels()[size_t(Y) * size_t(S.BufferPixelsWidth()) + size_t(X)] & 0xFFFFFF; }
};

// Oblique options at the angle.
struct Ortho : TView3DOptions {
  explicit Ortho(int Angle) : TView3DOptions(nullptr) {
    SetOrthogonal(true);
    SetOrthoAngle(Angle);
  }
};

// ---- Projection ----

TEST(Projection3D, FlatObliqueAndRotated) {
  TProjection3D p;
  Ortho o(45);
  // 2D: every point as it is, whatever the options
  p.Setup(&o, false);
  p.SetProjection(&o, 40, TRect(0, 0, 200, 100));
  EXPECT_EQ(p.Project(17, 23, 10), TPoint(17, 23));
  // oblique at 45 degrees: shifted right and up by the depth
  p.Setup(&o, true);
  p.SetProjection(&o, 40, TRect(0, 0, 200, 100));
  EXPECT_EQ(p.Project(17, 23, 10), TPoint(27, 13));
  int x = 27, y = 13;
  p.Unproject(x, y, 10);
  EXPECT_EQ(TPoint(x, y), TPoint(17, 23));
  // 90 degrees: the cosine is below 0.01, so the shift upward is 1 per depth unit; 135 leans left
  Ortho o90(90), o135(135);
  p.Setup(&o90, true);
  p.SetProjection(&o90, 0, TRect(0, 0, 100, 100));
  EXPECT_EQ(p.Project(50, 50, 10), TPoint(60, 40));
  p.Setup(&o135, true);
  p.SetProjection(&o135, 0, TRect(0, 0, 100, 100));
  EXPECT_EQ(p.Project(50, 50, 10), TPoint(40, 40));
  // rotated 3D with the default angles: the centre stays, the inverse comes back
  TView3DOptions r(nullptr);
  r.SetOrthogonal(false);
  r.SetPerspective(0);
  p.Setup(&r, true);
  p.SetProjection(&r, 100, TRect(0, 0, 200, 200));
  EXPECT_EQ(p.Project(100, 100, 50), TPoint(100, 100));
  const TPoint q = p.Project(130, 80, 50);
  EXPECT_NE(q, TPoint(130, 80));
  x = q.X, y = q.Y;
  p.Unproject(x, y, 50);
  EXPECT_NEAR(x, 130, 1);
  EXPECT_NEAR(y, 80, 1);
}

TEST(Projection3D, FlatModeNests) {
  TProjection3D p;
  TView3DOptions o(nullptr);
  o.SetOrthogonal(false);
  p.Setup(&o, true);
  p.EnterFlatMode();
  p.EnterFlatMode();
  p.LeaveFlatMode();
  EXPECT_FALSE(p.Is3D());
  p.LeaveFlatMode();
  EXPECT_TRUE(p.Is3D());
}

TEST(Projection3D, ConvexHull) {
  struct Case {
    std::vector<TPoint> In;
    bool Answer;
    std::set<std::pair<int, int>> Out;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {{{0, 0}, {10, 0}, {5, 8}}, true, {{0, 0}, {10, 0}, {5, 8}}},
      {{{0, 0}, {10, 0}}, false, {{0, 0}, {10, 0}}},
      {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {10, 3}, {4, 12}, {17, 15}}, true, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}},
  };
  for (const Case& c : cases) {
    std::vector<TPoint> p = c.In;
    EXPECT_EQ(ConvexHull(p), c.Answer);
    std::set<std::pair<int, int>> got;
    for (const TPoint& q : p) got.emplace(q.X, q.Y);
    EXPECT_EQ(got, c.Out);
    EXPECT_EQ(p.size(), c.Out.size());
  }
}

TEST(Surface3D, LinesPixelsQuadsArrowsAndClips) {
  TEffectsCanvas c;
  // a wide pen writes a dot of its own colour, a thin one the pixel
  c.Pen.Width = 2;
  c.WritePixel3D(5, 6, 0, clRed);
  c.Pen.Width = 1;
  c.WritePixel3D(5, 6, 0, clRed);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"line 5 6 5 6", "pixel 5 6"}));
  // in 2D the two-depth quad is drawn as passed
  c.Log.clear();
  c.DrawQuadTwoDepths(TPoint(1, 2), TPoint(3, 4), TPoint(5, 6), TPoint(7, 8), 10, 20);
  EXPECT_EQ(c.Log.back(), "polygon FFFFFF 1,2 3,4 5,6 7,8");
  // arrows: nothing between equal points; a head longer than the arrow is cut to it
  c.Log.clear();
  c.DrawArrow(false, TPoint(10, 10), TPoint(10, 10), 6, 4, 0);
  EXPECT_TRUE(c.Log.empty());
  c.DrawArrow(false, TPoint(0, 0), TPoint(10, 0), 6, 50, 0);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"line 0 0 10 0", "line 10 0 0 3", "line 10 0 0 -3"}));
  c.Log.clear();
  c.DrawArrow(true, TPoint(0, 0), TPoint(20, 0), 10, 5, 0);
  EXPECT_EQ(c.Log.back(), "polygon FFFFFF 0,2 0,-2 15,-2 15,-5 20,0 15,5 15,2");
  // a box clip in 2D is the inner rectangle
  c.Log.clear();
  c.ClipToBox(TRect(10, 20, 110, 120), 0, 30);
  EXPECT_EQ(c.Log.back(), "clip 11 21 110 119");
}

TEST(Surface3D, BevelsAndArcs) {
  // a bevel of width 2 leaves the caller's rectangle shrunk by 2 on every side
  TEffectsCanvas c;
  TRect r(10, 10, 50, 40);
  c.DrawBevel(r, clWhite, clGray, 2);
  EXPECT_EQ(r, TRect(12, 12, 48, 38));
  EXPECT_EQ(std::vector<std::string>(c.Log.begin(), c.Log.begin() + 5),
            (std::vector<std::string>{"pen FFFFFF 1", "line 10 39 10 10", "line 10 10 49 10", "pen 808080 1",
                                      "line 49 10 49 39"}));
  // arcs by angles: the points on the ellipse at the two angles
  struct Arcs : TEffectsCanvas {
    std::vector<int> P;
    void DrawArcByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override {
      P = {X1, Y1, X2, Y2, X3, Y3, X4, Y4};
    }
  } a;
  a.DrawArcByAngles(0, 0, 100, 50, 0, 90);
  EXPECT_EQ(a.P, (std::vector<int>{0, 0, 100, 50, 100, 25, 50, 0}));
}

TEST(Surface3D, DonutSlicesAreRingSectors) {
  // a quarter ring: its hole and the rest of the circle stay empty; without a hole the sector
  // reaches the centre
  for (double hole : {50.0, 0.0}) {
    TBufferedSurface s(100, 100);
    s.S.ApplyBrushColor(clRed, false);
    s.S.ApplyPlainPen(clRed, 1, psSolid, pmCopy);
    s.S.DrawDonutSlice(50, 50, 40, 40, 0, M_PI / 2, hole);
    EXPECT_EQ(s.At(70, 40), 0xFF0000u) << hole;    // in the ring, first quadrant
    EXPECT_EQ(s.At(30, 60), 0xFFFFFFu) << hole;    // third quadrant
    EXPECT_EQ(s.At(54, 46), hole > 0 ? 0xFFFFFFu : 0xFF0000u) << hole;  // near the centre
  }
}

TEST(Surface3D, PictureOnAPlane) {
  TEffectsCanvas c;
  TFilterBitmap b(2, 1);
  b.At(0, 0)[2] = 255, b.At(0, 0)[1] = 0, b.At(0, 0)[0] = 0;  // red
  c.DrawGraphicOnPlane(TRect(0, 0, 10, 4), b, 2, 0);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"polygon 0000FF 0,0 5,0 5,4 0,4", "polygon FFFFFF 5,0 10,0 10,4 5,4"}));
  EXPECT_EQ(c.Pen.Kind, 3);
  c.Log.clear();
  c.DrawGraphicOnPlane(TRect(0, 0, 10, 4), TFilterBitmap(), 2, 0);
  EXPECT_TRUE(c.Log.empty());
}

// ---- Solids ----

TEST(Solids, BoxFacesAndCulling) {
  TEffectsCanvas c;
  c.Clear = true;
  c.DrawBox(10, 50, 20, 60, 0, 10, false);
  EXPECT_EQ(c.Count("polygon"), 6);
  // solid in 2D: the sides collapse, only the front faces the viewer
  c.Log.clear();
  c.Clear = false;
  c.DrawBox(10, 50, 20, 60, 0, 10, true);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"polygon FFFFFF 10,20 50,20 50,60 10,60"}));
  // oblique: front, right side and top, the sides darkened
  Ortho o(45);
  c.Projection.Setup(&o, true);
  c.Projection.SetProjection(&o, 20, TRect(0, 0, 200, 200));
  c.Log.clear();
  c.Brush = TColor(0xC0C0C0);
  c.DrawBox(10, 50, 20, 60, 0, 10, true);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"polygon C0C0C0 10,20 50,20 50,60 10,60",
                                             "polygon 404040 50,20 60,10 60,50 50,60",
                                             "polygon 808080 10,20 50,20 60,10 20,10"}));
}

TEST(Solids, EllipsesConesPyramidsFrustumsAndSlices) {
  TEffectsCanvas c;
  c.DrawEllipseAtZ(10, 10, 20, 30, 0);
  EXPECT_EQ(c.Log.back(), "ellipse 10 10 21 31");
  c.Log.clear();
  c.DrawSphere(50, 50, 0, 4.6);
  EXPECT_EQ(c.Log.back(), "ellipse 45 45 56 56");
  // a vertical pyramid without height draws only its base, when that faces the viewer
  c.Log.clear();
  c.DrawPyramid(true, 10, 40, 30, 40, 0, 10, false);
  EXPECT_LE(c.Count("polygon"), 1);
  // a frustum without truncation and depth: the base cap and one depth side
  c.Log.clear();
  c.DrawFrustum(TRect(10, 10, 50, 50), 5, 5, 0, 0);
  EXPECT_LE(c.Count("polygon"), 2);
  EXPECT_EQ(c.Log.front(), "polygon FFFFFF 10,50 50,50 50,50 10,50");
  // in an oblique view leaning left the cone's facets darken step by step, the last by 112
  Ortho o(135);
  c.Projection.Setup(&o, true);
  c.Projection.SetProjection(&o, 40, TRect(0, 0, 200, 200));
  c.Log.clear();
  c.Brush = TColor(0xF0F0F0);
  c.DrawCone(true, 40, 20, 120, 140, 0, 40, true, 0);
  std::set<std::string> fills;
  for (const std::string& e : c.Log) fills.insert(e.substr(8, 6));
  EXPECT_TRUE(fills.count("808080")) << "facet 16 (112 darker) missing";
  // with top percent 0 the top ring is one point
  const std::string& cover = c.Log.back();
  EXPECT_EQ(TEffectsCanvas::Points(cover), 16);
  const std::string first = cover.substr(15, cover.find(' ', 15) - 15);
  EXPECT_EQ(std::count(cover.begin(), cover.end(), ' '), 17);
  EXPECT_NE(cover.find(first + " " + first), std::string::npos);
}

TEST(Solids, PieSliceRimPointsAndTheFlatSlice) {
  struct Case {
    double Degrees;
    int RimPoints;
  } cases[] = {{90, 47}, {180, 92}, {200, 96}, {350, 96}};
  for (const Case& k : cases) {
    TEffectsCanvas c;
    c.DrawPieSlice3D(100, 100, 50, 40, 0, 10, 0, k.Degrees * M_PI / 180, false, false, 0, nullptr);
    // the face: the centre and the rim
    EXPECT_EQ(TEffectsCanvas::Points(c.Log.front()), k.RimPoints + 1) << k.Degrees;
  }
  // in 2D the rim lies where the angles put it (no point is left unset)
  TEffectsCanvas c;
  c.DrawPieSlice3D(100, 100, 50, 40, 0, 10, 0, M_PI / 2, false, false, 0, nullptr);
  const std::string& face = c.Log.front();
  EXPECT_EQ(face.rfind("polygon FFFFFF 100,100 150,100 ", 0), 0u) << face;
  EXPECT_NE(face.find(" 100,60"), std::string::npos) << face;
}

// ---- Shadows ----

TEST(Shadows, FlatAndFadingShadows) {
  TPlotShadow sh;
  sh.SetSmooth(false);
  sh.SetOffsetSize(3);
  TEffectsCanvas c;
  c.EnterFlatMode();
  sh.DrawShadow(c, TRect(10, 10, 50, 30));
  EXPECT_EQ(std::vector<std::string>(c.Log.end() - 2, c.Log.end()),
            (std::vector<std::string>{"rect 13 30 53 34", "rect 50 13 54 34"}));
  c.LeaveFlatMode();
  c.Log.clear();
  sh.DrawShadow(c, TRect(10, 10, 50, 30));
  EXPECT_EQ(std::vector<std::string>(c.Log.end() - 2, c.Log.end()),
            (std::vector<std::string>{"polygon C0C0C0 13,30 53,30 53,33 13,33",
                                      "polygon C0C0C0 50,13 53,13 53,33 50,33"}));
  // fading (no buffer): each line one step lighter and one pixel longer
  TPlotShadow f;
  f.SetVertSize(2);
  c.Log.clear();
  f.DrawShadow(c, TRect(10, 10, 50, 30));
  EXPECT_EQ(c.Log, (std::vector<std::string>{"pen C0C0C0 1", "line 10 30 48 30", "pen E0E0E0 1", "line 10 31 49 31"}));
  // nothing without a colour or a size, and the pen stays
  for (TPlotShadow* s : {&sh, &f}) {
    TPlotShadow none;
    none.Assign(s);
    none.SetColor(clNone);
    c.Log.clear();
    c.Pen.Width = 7;
    none.DrawShadow(c, TRect(10, 10, 50, 30));
    EXPECT_TRUE(c.Log.empty());
    EXPECT_EQ(c.Pen.Width, 7);
  }
}

TEST(Shadows, SettingsAndWeights) {
  int signals = 0;
  TPlotShadow s([&](TObject*) { ++signals; });
  s.SetHorizSize(-5);
  s.SetVertSize(2);
  EXPECT_EQ(s.OffsetSize(), 5);
  s.SetOffsetSize(4);
  EXPECT_EQ(s.HorizSize(), 4);
  EXPECT_EQ(s.VertSize(), 4);
  EXPECT_EQ(signals, 4);
  TPlotShadow t;
  t.SetClip(true);
  t.Assign(&s);
  EXPECT_TRUE(t.Clip());
  EXPECT_EQ(t.HorizSize(), 4);
  std::vector<int> w;
  for (int d = -3; d <= 3; ++d) w.push_back(TPlotShadow::BlurWeight(0, d, 3));
  EXPECT_EQ(w, (std::vector<int>{16642, 45069, 81935, 100000, 81935, 45069, 16642}));
  EXPECT_EQ(TPlotShadow::BlurWeight(0, 0, 0), 100000);
  EXPECT_THROW(t.Assign(nullptr), EConvertError);
}

TEST(Shadows, BlurredRectangleChangesOnlyItsStripsAsAFullBlurWould) {
  TPlotShadow sh;
  sh.SetOffsetSize(3);
  sh.SetColor(TColor(0x404040));
  TBufferedSurface a(100, 80), full(100, 80);
  sh.DrawShadow(a.S, TRect(10, 10, 50, 30));
  sh.FullBlur = true;
  sh.DrawShadow(full.S, TRect(10, 10, 50, 30));
  int changed = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      if (a.At(x, y) == 0xFFFFFF) continue;
      ++changed;
      ASSERT_TRUE(x >= 10 && x <= 56 && y >= 10 && y <= 36) << x << "," << y;
      ASSERT_TRUE(x >= 50 || y >= 30) << x << "," << y;
      // the strips come out as the blur of the whole shape: no row is read unset
      ASSERT_EQ(a.At(x, y), full.At(x, y)) << x << "," << y;
    }
  EXPECT_GT(changed, 100);
  // the corner under the shadow's middle is dark, the far corner light
  EXPECT_LT(a.At(45, 31) & 0xFF, 0x80u);
  EXPECT_GT(a.At(56, 36) & 0xFF, 0xE0u);
}

TEST(Shadows, NegativeSizeBlursLeftOfTheObject) {
  TPlotShadow sh;
  sh.SetHorizSize(-4);
  sh.SetVertSize(0);
  sh.SetColor(TColor(0x202020));
  TBufferedSurface a(100, 60);
  sh.DrawShadow(a.S, TRect(30, 10, 60, 30));
  int minX = 100, maxX = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      if (a.At(x, y) != 0xFFFFFF) minX = std::min(minX, x), maxX = std::max(maxX, x);
  EXPECT_EQ(minX, 22);
  EXPECT_LE(maxX, 60);
}

TEST(Shadows, BlurredPolygonsAndEllipsesLandAtTheMovedShape) {
  // The darkest part of the blurred shadow lies on the shape moved by the sizes, for either
  // sign of the sizes.
  const std::vector<TPoint> square = {{40, 20}, {70, 20}, {70, 50}, {40, 50}};
  struct Case {
    int H, V;
  } cases[] = {{5, 4}, {-5, -4}};
  for (const Case& k : cases) {
    TPlotShadow sh;
    sh.SetHorizSize(k.H);
    sh.SetVertSize(k.V);
    sh.SetColor(clBlack);
    TBufferedSurface p(120, 80), e(120, 80);
    sh.DrawPolygonShadow(p.S, square);
    sh.DrawEllipseShadow(e.S, TRect(40, 20, 70, 50));
    for (TBufferedSurface* b : {&p, &e}) {
      int x0 = 120, x1 = -1, y0 = 80, y1 = -1;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
          if ((b->At(x, y) & 0xFF) < 0x10) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      ASSERT_GE(x1, 0) << k.H;
      if (b == &p && k.H > 0) {
        // drawn at its points relative to its bounds: its top-left edges stay sharp
        EXPECT_EQ(TPoint(x0, y0), TPoint(40 + k.H, 20 + k.V));
        continue;
      }
      EXPECT_NEAR((x0 + x1) / 2.0, 55 + k.H, 1.5) << k.H;
      EXPECT_NEAR((y0 + y1) / 2.0, 35 + k.V, 1.5) << k.H;
    }
  }
}

// ---- Gradients and fills ----

TEST(GradientFills, BandsRingsCornersAndDiagonals) {
  TBufferedSurface s(320, 320);
  auto& S = s.S;
  // start colour at the bottom for top-bottom, at the top for bottom-top
  S.FillGradient(TRect(0, 0, 20, 30), clWhite, clYellow, 0, 50);
  EXPECT_EQ(s.At(5, 29), 0xFFFFFFu);
  EXPECT_EQ(s.At(5, 0), 0xFFFF00u);  // yellow as B, G, R in memory
  S.FillGradient(TRect(30, 0, 50, 30), clWhite, clYellow, 1, 50);
  EXPECT_EQ(s.At(35, 0), 0xFFFFFFu);
  // a band fill one row high paints nothing; 300 rows take 256 bands
  S.FillGradient(TRect(60, 0, 80, 1), clBlack, clBlack, 0, 50);
  EXPECT_EQ(s.At(65, 0), 0xFFFFFFu);
  S.FillGradient(TRect(100, 0, 110, 300), clBlack, TColor(0xFFFFFF), 0, 50);
  std::set<uint32_t> bands;
  for (int y = 0; y < 300; ++y) bands.insert(s.At(105, y));
  EXPECT_EQ(bands.size(), 256u);
  // 10 x 10 from the centre: five rings, the outermost in the caller's end colour
  S.FillGradient(TRect(200, 0, 210, 10), clBlack, clRed, 4, 50);
  std::set<uint32_t> rings;
  for (int x = 200; x < 210; ++x) rings.insert(s.At(x, 5));
  EXPECT_EQ(rings.size(), 5u);
  EXPECT_EQ(s.At(200, 0), 0xFF0000u);
  // corners: the starting corner in the end colour
  S.FillGradient(TRect(220, 0, 240, 20), clBlack, clRed, 5, 50);
  EXPECT_EQ(s.At(220, 0), 0xFF0000u);
  S.FillGradient(TRect(250, 0, 270, 20), clBlack, clRed, 6, 50);
  EXPECT_EQ(s.At(250, 19), 0xFF0000u);
  // diagonals: lines from the starting corner, the pen put back afterwards
  const TPlotCanvas::TPenState pen = S.CurrentPen();
  S.FillGradient(TRect(280, 0, 300, 20), clBlack, TColor(0xFFFFFF), 9, 50);
  EXPECT_LT(s.At(281, 1) & 0xFF, 0x20u);
  EXPECT_GT(s.At(298, 17) & 0xFF, 0xC0u);
  EXPECT_EQ(S.CurrentPen(), pen);
  // balance 0 moves towards the end colour faster than the linear fill
  S.FillGradient(TRect(0, 100, 10, 200), clBlack, TColor(0xFFFFFF), 0, 50);
  S.FillGradient(TRect(20, 100, 30, 200), clBlack, TColor(0xFFFFFF), 0, 0);
  EXPECT_GT(s.At(25, 150) & 0xFF, s.At(5, 150) & 0xFF);
}

TEST(GradientFills, RotatedQuadAndSubGradients) {
  // angle 90 on 100 x 40 paints a 42 x 102 bitmap, which the hook turns
  static int w = 0, h = 0;
  const auto saved = GradientRotationHook;
  GradientRotationHook = [](const TCustomPlotGradient&, TFilterBitmap& B) {
    w = B.Width;
    h = B.Height;
  };
  TBufferedSurface s(200, 200);
  TPlotGradient g;
  g.SetAngle(90);
  g.DrawGradient(s.S, TRect(50, 50, 150, 90));
  EXPECT_EQ(w, 42);
  EXPECT_EQ(h, 102);
  EXPECT_EQ(g.Angle(), 90);
  GradientRotationHook = saved;
  // turned by the rotate filter: a left-right gradient at 90 degrees runs top to bottom
  TPlotGradient lr;
  lr.SetDirection(gdLeftRight);
  lr.SetStartColor(clBlack);
  lr.SetEndColor(TColor(0xFFFFFF));
  lr.SetAngle(90);
  lr.DrawGradient(s.S, TRect(0, 100, 60, 160));
  EXPECT_NE(s.At(30, 102), s.At(30, 157));
  // a quad leaves the pen hidden
  TEffectsCanvas c;
  TPoint q[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  g.SetAngle(0);
  g.DrawGradientQuad(c, q);
  EXPECT_EQ(c.Pen.Kind, 3);
  EXPECT_EQ(c.Log.front(), "clip 0 0 11 11");
  // from the centre ignores the middle colour and the balance
  c.Log.clear();
  g.SetDirection(gdFromCenter);
  g.SetMidColor(clRed);
  g.SetBalance(10);
  g.DrawGradient(c, TRect(0, 0, 10, 10));
  EXPECT_EQ(c.Log, (std::vector<std::string>{"gradient 0 0 10 10 FFFFFF 00FFFF 4 50"}));
  EXPECT_THROW(g.SetSubGradient(nullptr), EConvertError);
  EXPECT_TRUE(g.HasSubGradient());
}

// ---- Text ----

class SurfaceText : public ChartTest {};

TEST_F(SurfaceText, BoxesMeasuresAndZoom) {
  TEffectsCanvas c;
  c.CharHeight = 10;
  struct Case {
    UINT Align;
    TRect Box;
  } cases[] = {{TA_LEFT | TA_TOP, TRect(50, 20, 80, 30)},
               {TA_RIGHT | TA_TOP, TRect(20, 20, 50, 30)},
               {TA_CENTER | TA_BOTTOM, TRect(35, 10, 65, 20)}};
  for (const Case& k : cases) {
    struct Aligned : TEffectsCanvas {
      UINT A;
      UINT TextAlignment() override { return A; }
    } a;
    a.A = k.Align;
    EXPECT_EQ(a.TextBoxAt(50, 20, "abcde"), k.Box) << k.Align;
  }
  TBufferedSurface s(200, 100);
  TPlotFont f;
  f.SetSize(8);
  s.S.ApplyFont(f, 0);
  const int plain = s.S.MeasureTextWidth("Текст");
  f.Shadow()->SetHorizSize(-4);
  s.S.ApplyFont(f, 0);
  EXPECT_EQ(s.S.MeasureTextWidth("Текст"), plain + 4);
  f.Shadow()->SetVisible(false);
  EXPECT_EQ(s.S.MeasureTextWidth("Текст"), plain);
  // a font zoom of 150 turns size 8 into 12
  s.S.FontZoom = 150;
  s.S.ApplyFont(f, 0);
  LOGFONTA lf{};
  GetObjectA(GetCurrentObject(s.S.Handle(), OBJ_FONT), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -16);
}

// Columns of the buffer that hold pixels of the colour.
std::pair<int, int> Columns(TBufferedSurface& S, uint32_t Colour, int W, int H) {
  int lo = W, hi = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (S.At(x, y) == Colour) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

TEST_F(SurfaceText, ShadowOutlineAndGradientEffects) {
  TPlotFont f;
  f.SetHeight(-40);
  f.SetStyle(TFontStyles{fsBold});
  f.SetColor(clBlack);
  // a shadow of -3: the shadow at X, the text at X + 3
  {
    TBufferedSurface s(200, 80);
    f.Shadow()->SetHorizSize(-3);
    f.Shadow()->SetVertSize(0);
    f.Shadow()->SetColor(clRed);
    s.S.SetBackgroundMode(TRANSPARENT);
    s.S.ApplyFont(f, 0);
    s.S.DrawTextAt(20, 10, "I");
    const auto red = Columns(s, 0xFF0000, 200, 80), black = Columns(s, 0x000000, 200, 80);
    ASSERT_GE(black.first, 0);
    EXPECT_EQ(black.first - red.first, 3);
    // a smooth shadow is blurred on the buffer: fewer pixels keep the pure shadow colour
    auto pureRed = [](TBufferedSurface& b) {
      int n = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) n += b.At(x, y) == 0xFF0000;
      return n;
    };
    f.Shadow()->SetHorizSize(6);
    TBufferedSurface sharp(200, 80), blurred(200, 80);
    sharp.S.ApplyFont(f, 0);
    sharp.S.DrawTextAt(20, 10, "I");
    f.Shadow()->SetSmoothBlur(3);
    blurred.S.ApplyFont(f, 0);
    blurred.S.DrawTextAt(20, 10, "I");
    EXPECT_LT(pureRed(blurred), pureRed(sharp) / 2);
    EXPECT_GT(pureRed(sharp), 20);
    f.SetShadow(nullptr);
  }
  // an outline with the font colour clNone strokes only; with a colour it also fills
  for (TColor colour : {clNone, clBlack}) {
    TBufferedSurface s(200, 80);
    f.SetColor(colour);
    f.OutLine()->SetVisible(true);
    f.OutLine()->SetColor(clBlue);
    s.S.ApplyFont(f, 0);
    s.S.DrawTextAt(20, 10, "O");
    int blue = 0, black = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 200; ++x) {
        blue += s.At(x, y) == 0x0000FF;
        black += s.At(x, y) == 0x000000;
      }
    EXPECT_GT(blue, 20) << colour;
    if (colour == clNone)
      EXPECT_EQ(black, 0);
    else
      EXPECT_GT(black, 20);
  }
  // a gradient fill paints inside the characters only
  {
    TBufferedSurface s(200, 80);
    f.SetColor(clBlack);
    f.OutLine()->SetVisible(false);
    f.Gradient()->SetVisible(true);
    f.Gradient()->SetDirection(gdLeftRight);
    f.Gradient()->SetStartColor(clRed);
    f.Gradient()->SetEndColor(clRed);
    s.S.ApplyFont(f, 0);
    s.S.DrawTextAt(20, 10, "I");
    const auto red = Columns(s, 0xFF0000, 200, 80);
    ASSERT_GE(red.first, 20);
    EXPECT_LT(red.second - red.first, 20);
    int black = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 200; ++x) black += s.At(x, y) == 0;
    EXPECT_EQ(black, 0);
  }
}

TEST_F(SurfaceText, RotatedTextFoldsItsAngle) {
  TPlotFont f;
  f.SetHeight(-20);
  auto extent = [&](double angle) {
    TBufferedSurface s(200, 200);
    s.S.SetBackgroundMode(TRANSPARENT);
    s.S.ApplyFont(f, 0);
    s.S.DrawRotatedText(100, 100, "WWWW", angle);
    int x0 = 200, x1 = -1, y0 = 200, y1 = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (s.At(x, y) != 0xFFFFFF) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    return std::make_pair(x1 - x0, y1 - y0);
  };
  const auto up = extent(90), folded = extent(450), flat = extent(360);
  EXPECT_EQ(up, folded);
  EXPECT_GT(up.second, up.first);
  EXPECT_GT(flat.first, flat.second);
}

// ---- Fonts ----

TEST(ChartFonts, DefaultsEffectsAndCopies) {
  int signals = 0;
  TPlotFont f([&](TObject*) { ++signals; });
  EXPECT_EQ(f.Name(), "Arial");
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Color(), clBlack);
  EXPECT_FALSE(f.IsNameStored() || f.IsHeightStored() || f.IsColorStored() || f.IsCharsetStored());
  EXPECT_EQ(signals, 0);
  EXPECT_EQ(f.ShadowIfAny(), nullptr);
  TPlotShadow* sh = f.Shadow();
  EXPECT_TRUE(sh->Visible());
  EXPECT_EQ(sh->Color(), clSilver);
  EXPECT_EQ(sh->OffsetSize(), 0);
  EXPECT_FALSE(f.OutLine()->Visible());
  f.SetInterCharSize(0);
  EXPECT_EQ(signals, 0);
  f.SetInterCharSize(2);
  EXPECT_EQ(signals, 1);
  f.Gradient()->SetVisible(true);
  EXPECT_EQ(signals, 2);
  // an owner that makes red its default stores nothing for red
  f.SetColor(clRed);
  f.DefaultColor = clRed;
  EXPECT_FALSE(f.IsColorStored());
  // copying a font without a gradient frees the target's; the source still has none
  TPlotFont plain;
  f.Assign(&plain);
  EXPECT_EQ(f.GradientIfAny(), nullptr);
  EXPECT_EQ(plain.GradientIfAny(), nullptr);
  EXPECT_EQ(f.InterCharSize(), 0);
  TPlotFont withShadow;
  withShadow.Shadow()->SetHorizSize(3);
  f.Assign(&withShadow);
  ASSERT_NE(f.ShadowIfAny(), nullptr);
  EXPECT_EQ(f.ShadowIfAny()->HorizSize(), 3);
}

// ---- Filter framework and resampling ----

TFilterBitmap Filled(int W, int H, uint8_t V) {
  TFilterBitmap b(W, H);
  std::fill(b.Pixels.begin(), b.Pixels.end(), V);
  return b;
}

TEST(FilterFramework, ResampleVectors) {
  // its own size: every output one entry of 1024 at its own position
  TFilterBitmap n(4, 3);
  for (size_t i = 0; i < n.Pixels.size(); ++i) n.Pixels[i] = uint8_t(i * 7);
  TFilterBitmap same(4, 3);
  SmoothResample(n, same);
  EXPECT_EQ(same, n);
  // a uniform 2 x 2 of 200 enlarged to 3 x 3
  TFilterBitmap big(3, 3);
  SmoothResample(Filled(2, 2, 200), big);
  EXPECT_EQ(big.At(0, 0)[0], 200);
  EXPECT_EQ(big.At(1, 0)[0], 189);
  EXPECT_EQ(big.At(1, 1)[0], 179);
  const auto c = ResampleContributors(3, 2, 2.0);
  std::vector<int> w;
  for (const TContributor& e : c[1]) w.push_back(e.Weight);
  EXPECT_EQ(w, (std::vector<int>{-138, 623, 623, -138}));
  // windows far beyond an edge stay inside the source
  for (const auto& list : ResampleContributors(2, 10, 1.0 / 9))
    for (const TContributor& e : list) EXPECT_TRUE(e.Index >= 0 && e.Index < 10) << e.Index;
  TFilterBitmap tiny(2, 2);
  SmoothResample(Filled(30, 3, 90), tiny);
  EXPECT_NEAR(tiny.At(1, 1)[0], 90, 4);  // the weights are not normalised
  // sizes of 1 leave the destination alone
  TFilterBitmap one = Filled(1, 5, 3);
  SmoothResample(Filled(4, 4, 100), one);
  EXPECT_EQ(one, Filled(1, 5, 3));
}

TEST(FilterFramework, RegionsListsAndPictures) {
  TInvertFilter f;
  const TFilterBitmap b(40, 30);
  EXPECT_EQ(FilterRegionRect(f, b).Right, 39);
  f.Region() = TFilterRegion{10, 10, 5, 5};
  const TFilterRect r = FilterRegionRect(f, b);
  EXPECT_EQ(std::vector<int>({r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int>{10, 10, 15, 15}));
  f.Region() = TFilterRegion{0, 0, 0, 0};
  EXPECT_EQ(FilterRegionRect(f, b).Bottom, 29);
  // a region from a stored form reaching outside the bitmap is cut to it
  f.Region() = TFilterRegion{-5, -5, 100, 100};
  TFilterBitmap x = Filled(4, 4, 10);
  ApplyFilter(f, x);
  EXPECT_EQ(x, Filled(4, 4, 245));

  TPlotPicture p;
  p.SetGraphic(Filled(3, 3, 100));
  EXPECT_EQ(&p.FilteredGraphic(), &p.Graphic());
  p.Filters();
  EXPECT_EQ(&p.FilteredGraphic(), &p.Graphic());
  p.Filters().Add<TInvertFilter>()->Enabled = false;
  EXPECT_EQ(p.FilteredGraphic(), Filled(3, 3, 100));
  EXPECT_NE(&p.FilteredGraphic(), &p.Graphic());
  auto* br = static_cast<TBrightnessFilter*>(p.Filters().AddFilter("TBrightnessFilter"));
  br->Amount = 20;
  br->Percent = false;
  EXPECT_EQ(p.FilteredGraphic(), Filled(3, 3, 120));
  EXPECT_EQ(p.Graphic(), Filled(3, 3, 100));
  // a copy has filters of the same classes and settings
  TPlotPicture q;
  q.Assign(p);
  ASSERT_EQ(q.Filters().Count(), 2);
  EXPECT_EQ(FilterClassName(*q.Filters().Item(0)), "TInvertFilter");
  EXPECT_FALSE(q.Filters().Item(0)->Enabled);
  EXPECT_EQ(static_cast<TBrightnessFilter*>(q.Filters().Item(1))->Amount, 20);
  EXPECT_EQ(RegisteredFilterClasses().size(), 21u);
  EXPECT_THROW(CreateFilter("TNoSuchFilter"), ChartException);
  // resize through the resampler
  TResizeFilter rs;
  rs.Width = 6;
  rs.Height = 5;
  TFilterBitmap g = Filled(3, 3, 80);
  ApplyFilter(rs, g);
  EXPECT_EQ(g.Width, 6);
  EXPECT_EQ(g.Height, 5);
  EXPECT_EQ(g.At(0, 0)[1], 80);
}

TEST(FilterFramework, StoredFilterListsReadBack) {
  TFilterItems items;
  auto* blur = static_cast<TBlurFilter*>(items.AddFilter("TBlurFilter"));
  blur->Steps = 4;
  blur->Region() = TFilterRegion{2, 3, 0, 7};
  auto* mirror = static_cast<TMirrorFilter*>(items.AddFilter("TMirrorFilter"));
  mirror->Direction = mdLeft;
  mirror->Enabled = false;
  items.AddFilter("TRotateFilter");
  TMemoryStream m;
  {
    TWriter w(m);
    WriteFilterItems(w, items);
  }
  m.SetPosition(0);
  TFilterItems back;
  back.AddFilter("TInvertFilter");
  {
    TReader r(m);
    ReadFilterItems(r, back);
  }
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(FilterClassName(*back.Item(0)), "TBlurFilter");
  EXPECT_EQ(static_cast<TBlurFilter*>(back.Item(0))->Steps, 4);
  EXPECT_EQ(back.Item(0)->Region(), (TFilterRegion{2, 3, 0, 7}));
  EXPECT_EQ(static_cast<TMirrorFilter*>(back.Item(1))->Direction, mdLeft);
  EXPECT_FALSE(back.Item(1)->Enabled);
  EXPECT_FALSE(back.Item(2)->HasRegion());
  // an unknown class ends the reading; the filters before it stay
  TMemoryStream bad;
  {
    TWriter w(bad);
    w.WriteValue(TValueType::vaCollection);
    w.WriteListBegin();
    w.WritePropName("ItemClass");
    w.WriteString("TInvertFilter");
    w.WriteListEnd();
    w.WriteListBegin();
    w.WritePropName("ItemClass");
    w.WriteString("TNoSuchFilter");
    w.WriteListEnd();
    w.WriteListEnd();
  }
  bad.SetPosition(0);
  TReader r(bad);
  EXPECT_THROW(ReadFilterItems(r, back), ChartException);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(FilterClassName(*back.Item(0)), "TInvertFilter");
}

}  // namespace

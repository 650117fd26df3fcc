// The framed shape every chart element is drawn as (outline styles, turned outlines, bevel,
// gradient and picture fills, see-through shapes and their shadows), the stored properties of
// older layouts, the panel brush, and the small helpers of the panel unit.
#include <gtest/gtest.h>

#include <cmath>

#include "chart/plot_panel.h"
#include "chart/shape.h"
#include "chart/sort_helpers.h"
#include "tests/chart/chart_fixture.h"

namespace {

// A recording surface that also logs round rectangles, polygons, clips to ellipses and round
// rectangles, blends, and whether the brush was clear when an outline was drawn.
class TShapeCanvas : public TRecordingCanvas {
public:
  bool Clear = false;
  TColor Brush = clWhite;
  TColor Background = clWhite;
  void ApplyBrushColor(TColor C, bool Cl) override {
    Brush = C;
    Clear = Cl;
  }
  TColor BrushColor() const override { return Brush; }
  bool BrushIsClear() const override { return Clear; }
  void SetBackgroundColor(TColor C) override { Background = C; }
  void DrawRectangle(const TRect& R) override { Log.push_back("rect " + Box(R) + Fill()); }
  void DrawEllipse(const TRect& R) override { Log.push_back("ellipse " + Box(R) + Fill()); }
  void DrawRoundRectangle(const TRect& R, int W, int H) override {
    Log.push_back("roundrect " + Box(R) + " " + std::to_string(W) + " " + std::to_string(H) + Fill());
  }
  void DrawPolygon(const std::vector<TPoint>& P) override {
    std::string t = "polygon";
    for (const TPoint& q : P) t += " " + std::to_string(q.X) + "," + std::to_string(q.Y);
    Log.push_back(t + Fill());
  }
  void ClipToEllipse(const TRect& R, bool) override { Log.push_back("clipellipse " + Box(R)); }
  void ClipToRoundRectangle(const TRect& R, int S) override {
    Log.push_back("cliproundrect " + Box(R) + " " + std::to_string(S));
  }
  std::unique_ptr<TPlotBlend> StartBlending(const TRect& R, int T) override {
    Log.push_back("blend " + Box(R) + " " + std::to_string(T));
    return TPlotCanvas::StartBlending(R, T);
  }
  bool Has(const std::string& Prefix) const {
    for (const std::string& e : Log)
      if (e.rfind(Prefix, 0) == 0) return true;
    return false;
  }

private:
  std::string Fill() const { return Clear ? " clear" : ""; }
  static std::string Box(const TRect& R) {
    return std::to_string(R.Left) + " " + std::to_string(R.Top) + " " + std::to_string(R.Right) + " " +
           std::to_string(R.Bottom);
  }
};

// A buffered drawing surface of W x H white pixels.
struct TWhiteSurface {
  HDC Dc = CreateCompatibleDC(nullptr);
  TPlotCanvas3D S;
  TWhiteSurface(int W, int H) {
    S.PrepareSurface(Dc, TRect(0, 0, W, H));
    std::fill(S.BufferPixels(), S.BufferPixels() + size_t(W) * size_t(H), 0x00FFFFFFu);
  }
  ~TWhiteSurface() { DeleteDC(Dc); }
  // As 0xRRGGBB.
  uint32_t At(int X, int Y) { return S.BufferPixels()[size_t(Y) * size_t(S.BufferPixelsWidth()) + size_t(X)] & 0xFFFFFF; }
};

int Red(uint32_t P) { return int(P >> 16) & 255; }
int Green(uint32_t P) { return int(P >> 8) & 255; }
int Blue(uint32_t P) { return int(P) & 255; }

TEST(Shapes, OutlineByStyleAndAngle) {
  struct {
    TChartObjectShapeStyle Style;
    double Angle;
    std::string Outline;  // the outline entry
    bool Bevel;           // bevel lines follow
  } cases[] = {
      {fosRectangle, 0, "rect 10 10 50 30", true},
      {fosRoundRectangle, 0, "roundrect 10 10 50 30 16 16", true},
      {fosEllipse, 0, "ellipse 10 10 50 30", true},
      // turned by 90 degrees about (30, 20): a polygon of the turned corners, no rounding, no bevel
      {fosRoundRectangle, 90, "polygon 20,40 20,0 40,0 40,40", false},
  };
  for (const auto& c : cases) {
    TShapeCanvas rec;
    TPlotShape s(nullptr);
    s.ShapeStyle = c.Style;
    s.Bevel = TBevelCut::bvRaised;
    s.DrawShape(&rec, TRect(10, 10, 50, 30), 0, c.Angle);
    ASSERT_TRUE(rec.Has(c.Outline)) << c.Outline;
    EXPECT_EQ(rec.Has("line"), c.Bevel) << c.Outline;
  }
  // a transparent shape draws nothing at all
  TShapeCanvas rec;
  TPlotShape s(nullptr);
  s.Transparent = true;
  s.DrawShape(&rec, TRect(10, 10, 50, 30));
  EXPECT_TRUE(rec.Log.empty());
}

TEST(Shapes, FillsTakeTheBrushAway) {
  // a visible gradient fills the rectangle (rounded like the outline) before a clear-brushed
  // outline; an ellipse keeps its gradient inside the ellipse
  struct {
    TChartObjectShapeStyle Style;
    std::string Clip, Outline;
  } cases[] = {
      {fosRectangle, "", "rect 0 0 40 20 clear"},
      {fosRoundRectangle, "cliproundrect 0 0 40 20 16", "roundrect 0 0 40 20 16 16 clear"},
      {fosEllipse, "clipellipse 0 0 40 20", "ellipse 0 0 40 20 clear"},
  };
  for (const auto& c : cases) {
    TShapeCanvas rec;
    TPlotShape s(nullptr);
    s.ShapeStyle = c.Style;
    s.Gradient()->SetVisible(true);
    s.DrawShape(&rec, TRect(0, 0, 40, 20));
    EXPECT_TRUE(rec.Has("gradient 0 0 40 20")) << c.Outline;
    if (!c.Clip.empty()) {
      EXPECT_TRUE(rec.Has(c.Clip)) << c.Outline;
    }
    EXPECT_TRUE(rec.Has(c.Outline)) << c.Outline;
  }
  // a turned shape's gradient fills the turned polygon; without a gradient the shape's colour
  TShapeCanvas rec;
  TPlotShape s(nullptr);
  s.Color = clRed;
  s.DrawShape(&rec, TRect(0, 0, 40, 20));
  EXPECT_TRUE(rec.Has("rect 0 0 40 20"));
  EXPECT_FALSE(rec.Clear);
  EXPECT_EQ(rec.Brush, clRed);
  // writing none frees the gradient; copying a shape copies it
  TPlotShape other(nullptr);
  other.Gradient()->SetVisible(true);
  other.Gradient()->SetStartColor(clLime);
  s.Assign(&other);
  ASSERT_TRUE(s.HasGradient());
  EXPECT_EQ(s.Gradient()->StartColor(), clLime);
  s.SetGradient(nullptr);
  EXPECT_FALSE(s.HasGradient());
}

TEST(Shapes, GradientAndPictureFillsOnPixels) {
  {
    TWhiteSurface w(60, 30);
    TPlotShape s(nullptr);
    s.Pen.SetVisible(false);
    TPlotGradient* g = s.Gradient();
    g->SetVisible(true);
    g->SetDirection(gdLeftRight);
    g->SetStartColor(clRed);
    g->SetEndColor(clBlue);
    s.DrawShape(&w.S, TRect(0, 0, 60, 30));
    // left to right puts the start colour at the right edge
    EXPECT_GT(Blue(w.At(1, 15)), 200);
    EXPECT_LT(Red(w.At(1, 15)), 55);
    EXPECT_GT(Red(w.At(58, 15)), 200);
    EXPECT_LT(Blue(w.At(58, 15)), 55);
  }
  // a 2 x 2 picture stretched over the shape: one colour per quarter; an ellipse clips it
  auto bitmap = std::make_shared<TBitmap>();
  bitmap->SetSize(2, 2);
  bitmap->Canvas()->SetPixels(0, 0, clRed);
  bitmap->Canvas()->SetPixels(1, 0, clLime);
  bitmap->Canvas()->SetPixels(0, 1, clBlue);
  bitmap->Canvas()->SetPixels(1, 1, clYellow);
  for (TChartObjectShapeStyle style : {fosRectangle, fosEllipse}) {
    TWhiteSurface w(40, 40);
    TPlotShape s(nullptr);
    s.Pen.SetVisible(false);
    s.ShapeStyle = style;
    s.Picture()->Graphic = bitmap;
    s.DrawShape(&w.S, TRect(0, 0, 40, 40));
    EXPECT_EQ(w.At(10, 10), 0xFF0000u) << style;
    EXPECT_EQ(w.At(30, 10), 0x00FF00u) << style;
    EXPECT_EQ(w.At(10, 30), 0x0000FFu) << style;
    EXPECT_EQ(w.At(30, 30), 0xFFFF00u) << style;
    EXPECT_EQ(w.At(1, 1), style == fosEllipse ? 0xFFFFFFu : 0xFF0000u) << style;
  }
}

TEST(Shapes, SeeThroughShapeAndItsShadow) {
  // half transparent red over white gives pink
  TWhiteSurface w(80, 60);
  TPlotShape s(nullptr);
  s.Pen.SetVisible(false);
  s.Color = clRed;
  s.Transparency = 50;
  s.DrawShape(&w.S, TRect(10, 10, 40, 30));
  const uint32_t pink = w.At(20, 20);
  EXPECT_EQ(Red(pink), 255);
  EXPECT_NEAR(Green(pink), 128, 2);
  EXPECT_NEAR(Blue(pink), 128, 2);
  EXPECT_EQ(w.At(5, 5), 0xFFFFFFu);
  // under a see-through shape the whole moved outline is filled in the shadow colour, moved
  // further by the pen's width when the pen shows
  struct {
    bool Pen;
    std::string Fill;
  } cases[] = {{false, "rect 16 16 46 36"}, {true, "rect 18 18 48 38"}};
  for (const auto& c : cases) {
    TShapeCanvas rec;
    TPlotShape t(nullptr);
    t.Transparency = 50;
    t.Pen.SetVisible(c.Pen);
    t.Pen.SetWidth(2);
    t.Shadow.SetColor(clBlack);
    t.Shadow.SetSmooth(false);
    t.Shadow.SetOffsetSize(6);
    t.DrawShape(&rec, TRect(10, 10, 40, 30));
    ASSERT_FALSE(rec.Log.empty());
    EXPECT_EQ(rec.Log.front(), "blend 10 10 40 30 50");
    EXPECT_TRUE(rec.Has(c.Fill)) << c.Fill;
    EXPECT_TRUE(rec.Has("rect 10 10 40 30")) << c.Fill;  // the shape itself after it
  }
  // on pixels: the shadow beside the shape is solid, the shape over it half transparent
  TWhiteSurface v(80, 60);
  s.Shadow.SetColor(clBlack);
  s.Shadow.SetOffsetSize(6);
  s.DrawShape(&v.S, TRect(10, 10, 40, 30));
  EXPECT_EQ(v.At(44, 33), 0x000000u);
  EXPECT_EQ(v.At(44, 20), 0x000000u);
  EXPECT_EQ(v.At(20, 20), pink);
}

TEST(Shapes, StoredPropertiesOfOlderLayouts) {
  TPlotShape s(nullptr);
  struct {
    std::string Name, Value;
    TColor Colour;
    int Size;
  } cases[] = {{"ShadowColor", "clRed", clRed, 0}, {"ShadowColor", "255", TColor(255), 0}, {"shadowsize", "4", clSilver, 4}};
  for (const auto& c : cases) {
    TPlotShape t(nullptr);
    EXPECT_TRUE(t.ReadLegacyProperty(c.Name, c.Value)) << c.Name;
    EXPECT_EQ(t.Shadow.Color(), c.Colour) << c.Name;
    EXPECT_EQ(t.Shadow.HorizSize(), c.Size) << c.Name;
    EXPECT_EQ(t.Shadow.VertSize(), c.Size) << c.Name;
  }
  EXPECT_FALSE(s.ReadLegacyProperty("Color", "clRed"));
  EXPECT_THROW(s.ReadLegacyProperty("ShadowSize", "four"), EConvertError);
  EXPECT_EQ(s.Shadow.OffsetSize(), 0);
}

TEST_F(ChartTest, PanelBrushShowsOverItsOwnBackgroundAndTheHandCursorIsThere) {
  // a chart made on a new screen registers the hand cursor on it
  EXPECT_EQ(Screen->Cursors(crPlotHand), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_HAND))));
  auto rec = std::make_unique<TShapeCanvas>();
  TShapeCanvas* c = rec.get();
  Chart->SetCanvas3D(std::move(rec));
  struct {
    TBrushStyle Style;
    TColor Colour, Background, Result;
  } cases[] = {{bsSolid, clRed, clRed, clRed},
               {TBrushStyle::bsCross, clRed, clRed, clBlack},
               {TBrushStyle::bsCross, clBlack, clBlack, clWhite},
               {TBrushStyle::bsCross, clRed, clWhite, clRed}};
  for (const auto& k : cases) {
    TChartBrush b;
    b.SetStyle(k.Style);
    ApplyPanelBrush(Chart.get(), k.Colour, b, k.Background);
    EXPECT_EQ(c->Brush, k.Result);
    EXPECT_EQ(c->Background, k.Background);
  }
}

TEST(PanelHelpers, GeometryCalendarSortAndColours) {
  const std::vector<TPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct {
    TPoint P;
    bool Inside;
  } points[] = {{{5, 5}, true}, {{10, 5}, false}, {{5, 0}, true}, {{5, 10}, false}};
  for (const auto& p : points) EXPECT_EQ(PointInPolygon(p.P, square, 3), p.Inside) << p.P.X << "," << p.P.Y;
  EXPECT_FALSE(PointInPolygon({5, 5}, square, -1));

  EXPECT_DOUBLE_EQ(DistanceToSegment({0, 5}, {0, 0}, {10, 0}), 5);
  EXPECT_DOUBLE_EQ(DistanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5);  // beyond the start
  EXPECT_DOUBLE_EQ(DistanceToSegment({13, 4}, {10, 0}, {10, 0}), 5);  // a point segment
  EXPECT_TRUE(PointOnSegment({5, 2}, {0, 0}, {10, 0}, 1));
  EXPECT_FALSE(PointOnSegment({5, 3}, {0, 0}, {10, 0}, 1));

  // down from 20 March by half months, and from 31 January by one month
  const double march20 = double(EncodeDate(2024, 3, 20));
  double v = StepLabelValue(march20, 0, 20, false);
  EXPECT_EQ(v, double(EncodeDate(2024, 3, 15)));
  v = StepLabelValue(v, 0, 20, false);
  EXPECT_EQ(v, double(EncodeDate(2024, 3, 1)));
  v = StepLabelValue(v, 0, 20, false);
  EXPECT_EQ(v, double(EncodeDate(2024, 2, 15)));
  EXPECT_EQ(StepLabelValue(double(EncodeDate(2024, 1, 31)), 0, 21, false), double(EncodeDate(2023, 12, 1)));
  EXPECT_EQ(StepLabelValue(10, 2.5, 3, true), 12.5);
  EXPECT_EQ(TruncToDateStep(26, march20 + 0.5), double(EncodeDate(2024, 1, 1)));
  EXPECT_EQ(TruncToDateStep(20, 1.5), 1.5);  // up to 1 January 1900: unchanged

  int calls = 0;
  PlotQuickSort(3, 3, [&](int, int) { return ++calls, 0; }, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
  std::vector<int> items = {5, 1, 4, 1, 3};
  PlotQuickSort(0, 4, [&](int i, int j) { return items[size_t(i)] - items[size_t(j)]; },
                [&](int i, int j) { std::swap(items[size_t(i)], items[size_t(j)]); });
  EXPECT_EQ(items, (std::vector<int>{1, 1, 3, 4, 5}));

  EXPECT_EQ(DefaultSeriesColor(21), clGreen);
  EXPECT_EQ(ReplaceChar("a\x06" "b\x06", '\x06', ' '), "a b ");
  EXPECT_EQ(ReplaceChar("a\x06" "b", '\x06', '\0'), "ab");
}

}  // namespace

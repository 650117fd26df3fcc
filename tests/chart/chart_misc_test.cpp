// Palettes, printing geometry, pens and the surface's helpers.
#include "chart/chart_messages.h"
#include "chart/palettes.h"
#include "chart/sort_helpers.h"
#include "tests/chart/chart_fixture.h"

namespace {

TEST_F(ChartTest, PalettesGiveAutomaticSeriesTheirColours) {
  TLineSeries* own = AddSeries(clRed);
  auto* automatic = new TLineSeries(Chart.get());
  automatic->SetParentChart(Chart.get());
  automatic->SetColorEachPoint(true);
  for (int i = 0; i < 10; ++i) automatic->AddPointXY(i, i);
  TColorPalettes::ApplyPalette(Chart.get(), 4);
  EXPECT_EQ(Chart->ColorPalette.size(), 8u);
  EXPECT_EQ(Chart->PaletteColor(9), TColor(0x0000FF));  // 9 mod 8 = 1
  EXPECT_EQ(Chart->ColorPaletteIndex(), 4);
  EXPECT_EQ(own->SeriesColor(), clRed);  // its own colour stays
  EXPECT_EQ(automatic->SeriesColor(), TColor(0xFF0000));  // the first free colour of the table
  for (int index : {0, 16, -1}) {
    TColorPalettes::ApplyPalette(Chart.get(), index);
    EXPECT_TRUE(Chart->ColorPalette.empty()) << index;
    EXPECT_EQ(Chart->PaletteColor(21), DefaultSeriesColor(21)) << index;
    EXPECT_EQ(Chart->ColorPaletteIndex(), index);
  }
  EXPECT_EQ(ColorPaletteNames().Count(), 16);
  EXPECT_EQ(TColorPalettes::Table(8).size(), 25u);
  EXPECT_EQ(TColorPalettes::Table(12).back(), TColor(0x101010));
}

TEST(ChartUnit, FinishFreesTheSeriesTypesButNotTheToolTypes) {
  struct TEntry : TPlotTypeEntry {
    explicit TEntry(bool& Freed) : FFreed(Freed) {}
    ~TEntry() override { FFreed = true; }
    bool& FFreed;
  };
  // Two starts: the first finish leaves the unit, whether or not earlier tests of this
  // process started it too.
  StartChartUnit();
  StartChartUnit();
  EXPECT_EQ(ColorPaletteNames()[4], chartmsg::PaletteNames[4]);
  bool seriesFreed = false, toolFreed = false;
  TEntry tool(toolFreed);
  SeriesTypeRegistry().Add(new TEntry(seriesFreed));
  ToolTypeRegistry().Add(&tool);
  FinishChartUnit();
  EXPECT_FALSE(seriesFreed);
  for (int k = 0; k < 100 && !seriesFreed; ++k) FinishChartUnit();  // down to the last finish
  EXPECT_TRUE(seriesFreed);
  EXPECT_FALSE(toolFreed);
  // used again, the registries come back empty
  EXPECT_EQ(SeriesTypeRegistry().Count(), 0);
  EXPECT_EQ(ToolTypeRegistry().Count(), 0);
  EXPECT_EQ(ColorPaletteNames().Count(), 16);
}

TEST_F(ChartTest, PrintRectangleFromMarginsAndProportions) {
  Chart->PrintProportional = false;
  const int m[4] = {5, 10, 5, 10};
  std::copy(m, m + 4, Chart->PrintMargins);
  EXPECT_EQ(Chart->PrintRectangle(4800, 6600), TRect(240, 660, 4560, 5940));
  Chart->PrintProportional = true;
  Chart->SetBounds(0, 0, 800, 400);
  Chart->PrintRectangle(4800, 6600);
  EXPECT_EQ(Chart->PrintMargins[0], 15);
  EXPECT_EQ(Chart->PrintMargins[2], 15);
  EXPECT_EQ(Chart->PrintMargins[1], 37);
  EXPECT_EQ(Chart->PrintMargins[3], 37);
}

TEST_F(ChartTest, PrintingScalesTheChartIntoTheRectangle) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 50; ++i) s->AddPointXY(i, i % 7);
  Chart->SetBounds(0, 0, 400, 250);
  // a page twice the chart's size: the chart fills the rectangle, scaled
  TChartImage page;
  {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 800;
    bi.bmiHeader.biHeight = -500;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, ToObj(bmp));
    PatBlt(dc, 0, 0, 800, 500, WHITENESS);
    bool before = false;
    Chart->OnBeforePrint = [&](TObject*, HDC, TRect&) { before = true; };
    Chart->PrintOnCanvas(dc, TRect(0, 0, 800, 500));
    EXPECT_TRUE(before);
    EXPECT_FALSE(Chart->Printing);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    const auto* p = static_cast<const uint32_t*>(bits);
    page.Width = 800;
    page.Height = 500;
    page.Pixels.assign(p, p + 800 * 500);
    SelectObject(dc, old);
    DeleteObject(ToObj(bmp));
    DeleteDC(dc);
  }
  // red curve pixels reach into the right half of the page (the chart was scaled up)
  int right = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 600; x < 800; ++x) right += page.At(x, y) == 0xFF0000;
  EXPECT_GT(right, 50);
}

TEST(ChartPens, DefaultsAndCopies) {
  TChartHiddenPen hidden;
  EXPECT_FALSE(hidden.Visible());
  EXPECT_FALSE(hidden.IsVisibleStored());  // not stored until made visible
  hidden.Show();
  EXPECT_TRUE(hidden.IsVisibleStored());
  TDottedGrayPen grid;
  EXPECT_EQ(grid.Color(), TColor(8421504));
  EXPECT_EQ(grid.Style(), psDot);
  TChartPen a;
  a.SetWidth(3);
  a.SetEndStyle(esFlat);
  a.SetSmallDots(true);
  a.Hide();
  TChartPen b;
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.EndStyle(), esFlat);
  EXPECT_TRUE(b.SmallDots());
  EXPECT_FALSE(b.Visible());
  TChartBrush brush;
  EXPECT_EQ(brush.Color(), AutoColor);
  EXPECT_EQ(brush.BackColor(), clNone);
  TView3DOptions o(nullptr);
  o.SetOrthoAngle(135);
  const double r135 = o.OrthoRatio();
  o.SetOrthoAngle(45);
  EXPECT_NEAR(r135, 1, 1e-12);
  EXPECT_NEAR(o.OrthoRatio(), 1, 1e-12);
  o.SetOrthogonal(false);
  EXPECT_EQ(o.OrthoRatio(), 1);
}

TEST(SurfaceHelpers, GeometryAndColours) {
  EXPECT_EQ(RectMidpoint(TRect(-3, 0, 0, 0)).X, -1);
  TPoint one[1] = {TPoint(5, 7)};
  EXPECT_EQ(PointsBoundsExclusive(one, 1), TRect(5, 7, 6, 8));
  EXPECT_EQ(PointsBounds(one, -1), TRect(0, 0, 0, 0));
  EXPECT_EQ(NormalizeRect(TRect(10, 8, 2, 4)), TRect(2, 4, 10, 8));
  EXPECT_EQ(DarkenColor(TColor(0x102030), 0x20), TColor(0x000010));
  EXPECT_EQ(LightenColor(TColor(0xF0E0D0), 0x20), TColor(0xFFFFF0));
  EXPECT_TRUE(PointInRect(TRect(0, 0, 10, 10), 10, 10));
}

TEST_F(ChartTest, ClipsNestOnTheSurface) {
  // the second removal restores the first clip, not "no clip"
  TPlotCanvas3D c;
  HDC dc = CreateCompatibleDC(nullptr);
  c.SetDrawsToBuffer(true);
  c.PrepareSurface(dc, TRect(0, 0, 100, 100));
  c.ClipToRectangle(TRect(10, 10, 90, 90));
  c.ClipToRectangle(TRect(20, 20, 30, 30));
  RECT box{};
  GetClipBox(c.Handle(), &box);
  EXPECT_EQ(TRect(box), TRect(20, 20, 30, 30));
  c.RemoveClipping();
  GetClipBox(c.Handle(), &box);
  EXPECT_EQ(TRect(box), TRect(10, 10, 90, 90));
  c.RemoveClipping();
  GetClipBox(c.Handle(), &box);
  EXPECT_EQ(TRect(box), TRect(0, 0, 100, 100));
  DeleteDC(dc);
}

}  // namespace

namespace {

TEST(SeriesPointer, ShapesSizesAndMargins) {
  TSeriesPointer p(nullptr);
  TRecordingCanvas c;
  struct Case {
    TSeriesPointerStyle Style;
    int VSize;
    std::string Drawn;
  } cases[] = {
      {psRectangle, 4, "rect 6 6 15 15"},
      {psCircle, 4, "ellipse 6 6 14 14"},
      {psHexagon, 5, "polygon 10,5 14,8 14,12 10,15 6,12 6,8"},
      {psDiamond, 4, "polygon 6,10 10,6 14,10 10,14"},
      {psSmallDot, 4, "pixel 10 10"},
  };
  for (auto& k : cases) {
    c.Log.clear();
    p.SetVertSize(k.VSize);
    p.SetStyle(k.Style);
    p.PreparePointer(c, clRed);
    p.DrawPointerAt(c, 10, 10, clRed);
    EXPECT_EQ(c.Log.back(), k.Drawn) << int(k.Style);
  }
  c.Log.clear();
  p.SetStyle(psNothing);
  p.DrawPointerAt(c, 10, 10, clRed);
  EXPECT_TRUE(c.Log.empty());
  EXPECT_THROW(p.SetHorizSize(0), ChartException);
  EXPECT_EQ(p.HorizSize(), 4);
  int l = 0, r = 2;
  p.PointerHorizMargins(l, r);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(r, 5);
  p.SetInflateMargins(false);
  l = r = 0;
  p.PointerHorizMargins(l, r);
  EXPECT_EQ(l, 0);
}

}  // namespace

TEST_F(ChartTest, PointersAreDrawnAfterTheSegmentThatLeavesThem) {
  Chart->SetView3D(false);
  Chart->Legend.SetVisible(false);
  Chart->AxisVisible = false;
  TLineSeries* s = AddSeries(clRed);
  s->Pointer.SetVisible(true);
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 5);
  s->AddPointXY(2, 3);
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  std::vector<std::string> kinds;
  for (const std::string& e : rec->Log)
    if (e.rfind("line", 0) == 0 || e.rfind("rect", 0) == 0) kinds.push_back(e.substr(0, 4));
  // the back wall frame, then: segment 0-1, pointer 0, segment 1-2, pointer 1, pointer 2
  ASSERT_GE(kinds.size(), 5u);
  const std::vector<std::string> tail(kinds.end() - 5, kinds.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"line", "rect", "line", "rect", "rect"}));
  // and the axes keep room for the pointers: the first point stands 5 pixels inside
  EXPECT_EQ(s->PointScreenX(0), Chart->BottomAxis()->IStartPos + 5);
}

TEST(SeriesMarks, TextsOfPointsInMarksAndLegendLines) {
  TChartSeries s;
  s.AddPointXY(0, 25, "a");
  s.AddPointXY(1, -75);
  struct Case {
    TSeriesMarksStyle Style;
    bool MultiLine;
    int Point;
    std::string Text;
  } cases[] = {
      {smsPercent, false, 0, FormatFloat("##0.## %", 25)},
      {smsPercent, false, 1, FormatFloat("##0.## %", 75)},
      {smsLabel, false, 1, FormatFloat("#,##0.###", -75)},
      {smsLabelValue, false, 0, "a " + FormatFloat("#,##0.###", 25)},
      {smsPercentTotal, false, 0, FormatFloat("##0.## %", 25) + " of " + FormatFloat("#,##0.###", 100)},
      {smsPercentTotal, true, 0, FormatFloat("##0.## %", 25) + "\rof " + FormatFloat("#,##0.###", 100)},
      {smsPointIndex, false, 1, "1"},
      {smsPercentRelative, false, 1, FormatFloat("##0.## %", -300)},
  };
  for (auto& c : cases) {
    s.Marks->Style = c.Style;
    s.Marks->MultiLine = c.MultiLine;
    EXPECT_EQ(s.MarkText(c.Point), c.Text) << int(c.Style);
  }
  EXPECT_EQ(s.LegendItemText(0, ltsPercent), FormatFloat("##0.## %", 25));
  EXPECT_EQ(s.LegendItemText(1, ltsPercent), FormatFloat("##0.## %", -75));
  EXPECT_EQ(s.LegendItemText(0, ltsLeftValue), FormatFloat("#,##0.###", 25) + "\x06" + "a");
  // a first value of 0 gives the later points no relative text (no division by zero)
  TChartSeries z;
  z.AddPointXY(0, 0);
  z.AddPointXY(1, 5);
  z.Marks->Style = smsPercentRelative;
  EXPECT_EQ(z.MarkText(0), FormatFloat("##0.## %", 100));
  EXPECT_EQ(z.MarkText(1), "");
  // all values 0: 100 %
  z.YValues()->SetValue(1, 0);
  z.Marks->Style = smsPercent;
  EXPECT_EQ(z.MarkText(1), FormatFloat("##0.## %", 100));
  // DrawEvery below 1 counts as every point
  z.Marks->SetDrawEvery(0);
  EXPECT_EQ(z.Marks->DrawEvery(), 1);
}

TEST_F(ChartTest, MarkBoxesLayOutAndAreHit) {
  TLineSeries* s = AddSeries(clRed);
  TRecordingCanvas* rec = Record();
  rec->CharWidth = 10;
  rec->CharHeight = 13;
  TSeriesMarkPosition p;
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  s->Marks->LayoutMark("abc", 100, 200, p);  // width 30, height 13
  EXPECT_EQ(p.BoxWidth, 40);
  EXPECT_EQ(p.BoxHeight, 15);
  EXPECT_EQ(p.BoxTopLeft, TPoint(80, 186));
  for (int i = 0; i < 6; ++i) s->AddPointXY(i, 10 + i);
  s->Marks->Visible = true;
  s->Marks->SetDrawEvery(2);
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  ASSERT_GE(s->Marks->Positions.size(), 5u);
  EXPECT_FALSE(s->Marks->Positions[1]);
  const TSeriesMarkPosition& m4 = *s->Marks->Positions[4];
  EXPECT_EQ(s->Marks->MarkAtPoint(m4.BoxTopLeft.X + 1, m4.BoxTopLeft.Y + 1), 4);
  EXPECT_EQ(s->Marks->MarkAtPoint(-100, -100), -1);
}

#include "chart/series_function.h"

namespace {

// A function whose value is the index of the group's last point (all points: -1).
class TLastIndexFunction : public TPlotFunction {
public:
  using TPlotFunction::TPlotFunction;
  double FunctionValue(TChartSeries*, int32_t, int32_t Last) override { return Last; }
};

std::vector<std::pair<double, double>> XYPoints(const TChartSeries& S) {
  std::vector<std::pair<double, double>> p;
  for (int i = 0; i < S.PointCount(); ++i) p.push_back({S.PointX(i), S.PointY(i)});
  return p;
}

TEST(SeriesFunction, PeriodLoopAndItsEnds) {
  TChartSeries source, result;
  TLastIndexFunction f(&result);
  for (int i = 0; i < 7; ++i) source.AddPointXY(i * 2, i);
  f.SetPeriod(3);
  f.PeriodAlign = paFirst;
  f.RecalculateFrom(&source);
  EXPECT_EQ(XYPoints(result), (std::vector<std::pair<double, double>>{{0, 2}, {6, 5}}));  // 6 is left over
  f.PeriodAlign = paLast;
  f.RecalculateFrom(&source);
  EXPECT_EQ(XYPoints(result), (std::vector<std::pair<double, double>>{{4, 2}, {10, 5}}));
  // a period that rounds to 0 counts single points and ends
  f.SetPeriod(0.4);
  f.RecalculateFrom(&source);
  EXPECT_EQ(result.PointCount(), 7);
  // the range style: [0,10) holds two points, [10,20) none (value 0), [20,30) one
  TChartSeries xs;
  for (double x : {0.0, 1.0, 25.0}) xs.AddPointXY(x, 1);
  f.PeriodStyle = psRange;
  f.PeriodAlign = paFirst;
  f.SetPeriod(10);
  f.RecalculateFrom(&xs);
  EXPECT_EQ(XYPoints(result), (std::vector<std::pair<double, double>>{{0, 1}, {10, 0}, {20, 2}}));
  // a range step that cannot move the start any more ends the loop
  TChartSeries far;
  far.AddPointXY(1e17, 1);
  far.AddPointXY(2e17, 1);
  f.SetPeriod(1);
  f.RecalculateFrom(&far);
  EXPECT_LE(result.PointCount(), 1);
  // the whole range: a level line, or one point in the middle
  f.SetPeriod(0);
  result.SinglePointRange = false;
  TChartSeries mid;
  for (double x : {2.0, 6.0, 10.0}) mid.AddPointXY(x, 1);
  f.RecalculateFrom(&mid);
  EXPECT_EQ(XYPoints(result), (std::vector<std::pair<double, double>>{{2, -1}, {10, -1}}));
  result.SinglePointRange = true;
  f.RecalculateFrom(&mid);
  EXPECT_EQ(XYPoints(result), (std::vector<std::pair<double, double>>{{6, -1}}));
  EXPECT_THROW(f.SetPeriod(-1), ChartException);
  EXPECT_THROW(f.SetPeriod(std::nan("")), ChartException);
  EXPECT_EQ(f.Period(), 0);
}

TEST(SeriesGroups, ActiveReadsAndWrites) {
  std::vector<TSeriesGroup> groups;
  AddSeriesGroup(groups);
  TSeriesGroup& g = AddSeriesGroup(groups);
  EXPECT_EQ(g.Name, "Group2");
  EXPECT_EQ(g.Active(), gaYes);  // empty
  TChartSeries a, b;
  b.SetActive(false);
  g.Series = {&a, &b};
  EXPECT_EQ(g.Active(), gaSome);
  g.SetActive(gaYes);
  EXPECT_TRUE(b.Active());
  g.SetActive(gaNo);
  EXPECT_EQ(g.Active(), gaNo);
}

}  // namespace

#include "chart/blend.h"

namespace {

TEST(Blending, CaptureRectanglesAndMixing) {
  TPlotCanvas3D c;
  HDC dc = CreateCompatibleDC(nullptr);
  c.PrepareSurface(dc, TRect(0, 0, 40, 40));
  EXPECT_EQ(TPlotBlend(c, TRect(-5, -5, 10, 10)).Rect(), TRect(0, 0, 10, 10));
  EXPECT_EQ(TPlotBlend(c, TRect(20, 20, 20, 30)).Rect(), TRect(20, 20, 21, 30));
  EXPECT_EQ(TPlotBlend(c, TRect(30, 30, 90, 90)).Rect(), TRect(30, 30, 40, 40));
  // drawn over, then blended back: 0 keeps the new drawing, 100 the copy
  auto* px = const_cast<uint32_t*>(c.BufferBits());
  for (int t : {0, 100}) {
    std::fill(px, px + 40 * 40, 0x000000C8u);  // blue 200
    TPlotBlend b(c, TRect(0, 0, 10, 10));
    std::fill(px, px + 40 * 40, 0u);
    b.BlendBack(t);
    EXPECT_EQ(px[0] & 0xFFFFFF, t == 0 ? 0u : 0xC8u) << t;
  }
  // the per-pixel mixing: 0 under 200 at 50 % is 100; pure white turns red 254 first
  AlphaBlendAvailable = false;
  TBlendPixels s{1, 1, {0x00C8C8C8u}};
  uint32_t t[2] = {0, 0x00FFFFFFu};
  BlendBitmapOver(s, t, 1, 1, 0, 0, 50);
  EXPECT_EQ(t[0], 0x00646464u);
  TBlendPixels none{1, 1, {0x00FFFFFFu}};
  BlendBitmapOver(none, t + 1, 1, 1, 0, 0, 100);
  EXPECT_EQ(t[1], 0x00FEFFFFu);
  AlphaBlendAvailable = true;
  DeleteDC(dc);
}

}  // namespace

#include "chart/gradient.h"

namespace {

TEST(Gradients, MiddleColourRadialRingsAndSettings) {
  TRecordingCanvas c;
  int signals = 0;
  TPlotGradient g([&](TObject*) { ++signals; });
  g.SetMidColor(clNone);
  EXPECT_EQ(signals, 0);
  g.SetMidColor(clRed);
  EXPECT_EQ(signals, 1);
  g.DrawGradient(c, TRect(0, 0, 100, 101));
  EXPECT_EQ(c.Log, (std::vector<std::string>{"gradient 0 0 100 50 0000FF 00FFFF 0 50",
                                             "gradient 0 50 100 101 FFFFFF 0000FF 0 50"}));
  g.SetMidColor(clNone);
  EXPECT_EQ(signals, 2);
  // monochrome: white stays 255, yellow becomes grey 170
  c.Log.clear();
  c.IsMonochrome = true;
  g.DrawGradient(c, TRect(0, 0, 10, 10));
  EXPECT_EQ(c.Log.back(), "gradient 0 0 10 10 FFFFFF AAAAAA 0 50");
  c.IsMonochrome = false;
  // radial: 101 x 50 paints 101 rings; the innermost is the centre point
  c.Log.clear();
  g.DrawRadialGradient(c, TRect(0, 0, 101, 50));
  EXPECT_EQ(std::count_if(c.Log.begin(), c.Log.end(), [](const std::string& e) { return e.rfind("ellipse", 0) == 0; }), 101);
  c.Log.clear();
  g.DrawRadialGradient(c, TRect(0, 0, 100, 100));
  EXPECT_EQ(c.Log[c.Log.size() - 2], "ellipse 51 51 51 51");
  // one pixel wide: no rings, no division by zero
  c.Log.clear();
  g.DrawRadialGradient(c, TRect(0, 0, 1, 1));
  EXPECT_EQ(std::count_if(c.Log.begin(), c.Log.end(), [](const std::string& e) { return e.rfind("ellipse", 0) == 0; }), 0);
  signals = 0;
  TSubGradient* sub = g.SubGradient();
  EXPECT_FALSE(sub->Visible());
  EXPECT_EQ(sub->Transparency, 50);
  EXPECT_EQ(signals, 0);
  TPlotGradient copy;
  copy.Assign(&g);
  EXPECT_TRUE(copy.HasSubGradient());
  TPlotGradient plain;
  copy.Assign(&plain);
  EXPECT_FALSE(copy.HasSubGradient());
}

}  // namespace

namespace {

// A chart with a legend and titles, printed onto a page of its own shape or another.
TChartImage PrintChartPage(TCustomChart& Chart, int W, int H) {
  return CaptureImage(W, H, [&](HDC dc) {
    PatBlt(dc, 0, 0, W, H, WHITENESS);
    Chart.PrintOnCanvas(dc, TRect(0, 0, W, H));
  });
}

void FillPrintedChart(TChart& Chart) {
  Chart.SetBounds(0, 0, 600, 300);
  Chart.SetView3D(false);
  Chart.Title.SetVisible(true);
  Chart.Title.Text = {"Полет 12"};
  Chart.Legend.Alignment = laTop;
  for (int k = 0; k < 6; ++k) {
    auto* s = new TLineSeries(&Chart);
    s->SetTitle("Кривая номер " + std::to_string(k + 1));
    s->SetSeriesColor(TColor(0x200000 * k + 0x80));
    for (int i = 0; i < 20; ++i) s->AddPointXY(i, (i * (k + 1)) % 9);
    s->SetParentChart(&Chart);
  }
}

TEST_F(ChartTest, APrintedPageDoesNotDependOnWhatWasPaintedBefore) {
  // pages taller and wider than the chart's 600 x 300, where text measured on the screen
  // is the wrong size under the page's mapping
  struct TPageShape {
    int Width, Height;
  };
  for (const TPageShape page : {TPageShape{500, 800}, TPageShape{1500, 400}}) {
    TChart fresh(nullptr), painted(nullptr);
    FillPrintedChart(fresh);
    FillPrintedChart(painted);
    DrawChartImage(painted, 600, 300);  // a screen paint first: every text measured there
    const TChartImage expected = PrintChartPage(fresh, page.Width, page.Height);
    const TChartImage got = PrintChartPage(painted, page.Width, page.Height);
    int differing = 0;
    for (size_t i = 0; i < got.Pixels.size(); ++i) differing += (got.Pixels[i] & 0xFFFFFF) != (expected.Pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << page.Width << " x " << page.Height;
    // and the screen comes back as it was after the print
    TChart screen(nullptr);
    FillPrintedChart(screen);
    EXPECT_EQ(DrawChartImage(painted, 600, 300), DrawChartImage(screen, 600, 300));
  }
}

}  // namespace

namespace {

// A colour as the image's pixels hold it (0x00RRGGBB).
uint32_t ScreenRgb(TColor C) {
  const uint32_t c = ColorToRGB(C);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

TEST_F(ChartTest, TheLegendLeavesAGapBetweenAColumnsWidestTextAndTheNextSymbol) {
  // the main window's legend: on top, bold texts in their series' colours, wide symbols drawn
  // with a thick pen
  Chart->SetBounds(0, 0, 900, 300);
  Chart->Legend.Alignment = laTop;
  Chart->Legend.SetLegendStyle(lsSeries);
  Chart->Legend.Font.SetStyle(TFontStyles{fsBold});
  Chart->Legend.FontSeriesColor = true;
  Chart->Legend.Shadow.SetOffsetSize(0);
  Chart->Legend.Symbol.Width = 25;
  Chart->Legend.Symbol.WidthUnits = lcsPixels;
  Chart->Legend.Symbol.DefaultPen = false;
  Chart->Legend.Symbol.Pen.SetWidth(5);
  const std::vector<std::string> titles = {"Ускорение Z, g",  "Высота баро, м", "Температура, °С", "Крен, град",
                                           "Тангаж, град",    "Курс, град",     "Напряжение, В",   "Скорость, км/ч",
                                           "Ускорение X, g", "Ускорение Y, g"};
  std::vector<TColor> colours;
  for (size_t k = 0; k < titles.size(); ++k) {
    static const TColor distinct[] = {0x0000FF, 0x00A000, 0xFF0000, 0x008080, 0x800080,
                                      0x808000, 0x0060C0, 0xC06000, 0x404040, 0x6000C0};
    const TColor c = distinct[k];
    TLineSeries* s = AddSeries(c);
    s->SetTitle(titles[k]);
    for (int i = 0; i < 10; ++i) s->AddPointXY(i, i * (int(k) + 1));
    colours.push_back(c);
  }
  const TChartImage img = DrawChartImage(*Chart, 900, 300);
  const TRect lb = Chart->Legend.Bounds;
  ASSERT_GE(Chart->Legend.ColumnCount, 2);
  // within each row, the few columns before the next item's symbol hold no ink of the item
  // before it (the text's antialiased edge included)
  const uint32_t paper = img.At(lb.Left + 3, lb.Top + 3);
  const int cols = Chart->Legend.ColumnCount;
  for (size_t k = 0; k + 1 < titles.size(); ++k) {
    if (int(k + 1) % cols == 0) continue;  // the next item starts a new row
    int left = 1 << 20, top = 1 << 20, bottom = -1;
    for (int y = lb.Top; y < lb.Bottom; ++y)
      for (int x = lb.Left; x < lb.Right; ++x)
        if (img.At(x, y) == ScreenRgb(colours[k + 1])) {
          left = std::min(left, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, 0) << titles[k + 1];
    int ink = 0;
    for (int y = top; y <= bottom; ++y)  // the row: the next item's symbol and text
      for (int x = left - 3; x < left; ++x) ink += img.At(x, y) != paper;
    EXPECT_EQ(ink, 0) << titles[k] << " | " << titles[k + 1];
  }
}

}  // namespace

// The drawing surface's brushes (hatches, pattern bitmaps, pictures), its buffer (attach,
// release, copy, switching buffering), the settings one surface copies from another, the state
// a pass leaves behind, and the chart brush's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "chart/blend.h"
#include "chart_fixture.h"

namespace {

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// The 24-bit pixel as a colour value (0x00BBGGRR).
uint32_t ColourAt(const TFilterBitmap& B, int X, int Y) {
  const uint8_t* p = B.At(X, Y);
  return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

// A 16 x 16 white bitmap filled through the brush with Fill.
TFilterBitmap Filled(TBrush& Brush, TColor Fill, TColor Background, bool Monochrome = false) {
  return PaintOnBitmap(16, 16, Monochrome, [&](TPlotCanvas& S) {
    S.ApplyBrushColor(Brush, Fill, Background);
    S.FillRect(TRect(0, 0, 16, 16));
  });
}

std::set<uint32_t> Colours(const TFilterBitmap& B) {
  std::set<uint32_t> r;
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x) r.insert(ColourAt(B, x, y));
  return r;
}

class SurfaceTest : public ::testing::Test {
protected:
  void SetUp() override { UseHeadlessDisplay(640, 480); }
};

TEST_F(SurfaceTest, HatchedBrushDrawsItsLinesInTheFillColourOverTheBrushColour) {
  // Every hatch: the lines take the fill colour; between them the brush's own colour shows in
  // opaque mode, and nothing is painted when that colour is clNone.
  const TBrushStyle hatches[] = {TBrushStyle::bsHorizontal, TBrushStyle::bsVertical, TBrushStyle::bsFDiagonal,
                                 TBrushStyle::bsBDiagonal,  TBrushStyle::bsCross,    TBrushStyle::bsDiagCross};
  std::set<std::vector<bool>> shapes;
  for (TBrushStyle h : hatches) {
    SCOPED_TRACE(int(h));
    TChartBrush brush;
    brush.SetStyle(h);
    brush.SetColor(TColor(kBlue));
    const TFilterBitmap opaque = PaintOnBitmap(16, 16, false, [&](TPlotCanvas& S) {
      S.ApplyBrush(brush, TColor(kRed));
      S.FillRect(TRect(0, 0, 16, 16));
    });
    EXPECT_EQ(Colours(opaque), (std::set<uint32_t>{kRed, kBlue}));
    brush.SetColor(clNone);
    const TFilterBitmap clear = PaintOnBitmap(16, 16, false, [&](TPlotCanvas& S) {
      S.ApplyBrush(brush, TColor(kRed));
      S.FillRect(TRect(0, 0, 16, 16));
    });
    std::vector<bool> lines;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool line = ColourAt(opaque, x, y) == kRed;
        EXPECT_EQ(ColourAt(clear, x, y), line ? kRed : kWhite) << x << "," << y;
        // 8 x 8 patterns from the device origin
        EXPECT_EQ(line, ColourAt(opaque, x % 8, y % 8) == kRed);
        lines.push_back(line);
      }
    shapes.insert(lines);
  }
  EXPECT_EQ(shapes.size(), 6u);  // six different hatches
}

TEST_F(SurfaceTest, SolidAndClearBrushesAndTheMonochromeSurface) {
  TChartBrush brush;
  brush.SetColor(TColor(kBlue));
  EXPECT_EQ(Colours(Filled(brush, TColor(kRed), brush.Color())), std::set<uint32_t>{kRed});
  brush.SetStyle(bsClear);
  EXPECT_EQ(Colours(Filled(brush, TColor(kRed), brush.Color())), std::set<uint32_t>{kWhite});
  // A monochrome surface fills white whatever the colour (the hatch lines too).
  brush.SetStyle(TBrushStyle::bsCross);
  brush.SetColor(clBlack);
  EXPECT_EQ(Colours(Filled(brush, TColor(kRed), clBlack, true)), (std::set<uint32_t>{kWhite, 0}));
}

TEST_F(SurfaceTest, DarkColourGoesToTheSolidFillOrBehindTheHatch) {
  TChartBrush brush;
  brush.SetColor(TColor(kBlue));
  for (TBrushStyle style : {bsSolid, TBrushStyle::bsCross}) {
    SCOPED_TRACE(int(style));
    brush.SetStyle(style);
    const TFilterBitmap b = PaintOnBitmap(16, 16, false, [&](TPlotCanvas& S) {
      S.ApplyBrush(brush, TColor(kRed));
      S.ApplyDarkColor(TColor(0x808080), 0x20);
      S.FillRect(TRect(0, 0, 16, 16));
    });
    if (style == bsSolid)
      EXPECT_EQ(Colours(b), std::set<uint32_t>{0x606060});
    else
      EXPECT_EQ(Colours(b), (std::set<uint32_t>{kRed, 0x606060}));
  }
}

TEST_F(SurfaceTest, BackgroundModeFollowsTheBackgroundColour) {
  TBrush brush;
  const TFilterBitmap b = PaintOnBitmap(4, 4, false, [&](TPlotCanvas& S) {
    S.ApplyBrushColor(brush, clRed, clNone);
    EXPECT_EQ(GetBkMode(S.Handle()), TRANSPARENT);
    S.ApplyBrushColor(brush, clRed, TColor(kBlue));
    EXPECT_EQ(GetBkMode(S.Handle()), OPAQUE);
    EXPECT_EQ(S.BackgroundColor(), TColor(kBlue));
  });
  (void)b;
}

// A monochrome 8 x 8 checker board: black (0 bits) where X + Y is even.
std::unique_ptr<TBitmap> Checker() {
  auto b = std::make_unique<TBitmap>(8, 8, pf1bit);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b->Canvas()->SetPixels(x, y, (x + y) % 2 ? clWhite : clBlack);
  return b;
}

TEST_F(SurfaceTest, PicturesAndPatternBitmapsFillWithTheirPixels) {
  // A monochrome picture: 0 bits in the fill colour, 1 bits in the brush's own colour, tiled
  // from the device origin; the brush's style does not matter.
  auto checker = Checker();
  TChartBrush brush;
  brush.SetColor(TColor(kBlue));
  brush.SetStyle(bsClear);
  brush.Image()->SetBitmap(checker.get());
  const TFilterBitmap mono = Filled(brush, TColor(kRed), brush.Color());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(ColourAt(mono, x, y), (x + y) % 2 ? kBlue : kRed) << x << "," << y;

  // A colour picture keeps its colours.
  TBitmap colours(2, 2, pf24bit);
  const TColor c[4] = {TColor(0x102030), TColor(0x405060), TColor(0x708090), TColor(0xA0B0C0)};
  for (int i = 0; i < 4; ++i) colours.Canvas()->SetPixels(i % 2, i / 2, c[i]);
  brush.Image()->SetBitmap(&colours);
  const TFilterBitmap picture = Filled(brush, TColor(kRed), brush.Color());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(ColourAt(picture, x, y), uint32_t(c[(y % 2) * 2 + x % 2])) << x << "," << y;

  // A plain brush's own pattern bitmap works the same way.
  TBrush plain;
  plain.SetBitmap(checker.get());
  const TFilterBitmap pattern = Filled(plain, TColor(kRed), TColor(kBlue));
  EXPECT_EQ(pattern, mono);

  // Without the picture the brush is its style again.
  brush.SetImage(nullptr);
  EXPECT_EQ(Colours(Filled(brush, TColor(kRed), brush.Color())), std::set<uint32_t>{kWhite});
}

TEST(ChartBrushImage, MadeOnReadCopiedAndSignalled) {
  UseHeadlessDisplay(640, 480);
  int changes = 0;
  TChartBrush a([&](TObject*) { ++changes; });
  EXPECT_EQ(a.ImageIfAny(), nullptr);
  EXPECT_FALSE(a.HasImage());
  ASSERT_NE(a.Image(), nullptr);  // made empty on first read
  EXPECT_FALSE(a.HasImage());
  auto checker = Checker();
  const int before = changes;
  a.Image()->SetBitmap(checker.get());  // a change of the picture is the brush's change
  EXPECT_GT(changes, before);
  EXPECT_TRUE(a.HasImage());

  // Assign copies the picture (not shares it) and the back colour.
  a.SetBackColor(clRed);
  TChartBrush b;
  b.Assign(&a);
  ASSERT_TRUE(b.HasImage());
  EXPECT_NE(b.ImageIfAny(), a.ImageIfAny());
  EXPECT_EQ(b.ImageIfAny()->Width(), 8);
  EXPECT_EQ(b.BackColor(), clRed);
  // A source without a picture frees the copy's.
  TChartBrush none;
  b.Assign(&none);
  EXPECT_EQ(b.ImageIfAny(), nullptr);
  EXPECT_EQ(b.BackColor(), clNone);
  // Writing a picture always signals, even the same empty one.
  const int n = changes;
  a.SetImage(nullptr);
  EXPECT_EQ(changes, n + 1);
}

// A 32-bit top-down picture of W x H of the DC's bitmap.
std::vector<uint32_t> Read(HDC Dc, int W, int H) {
  std::vector<uint32_t> p(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) p[size_t(y) * size_t(W) + size_t(x)] = uint32_t(GetPixel(Dc, x, y));
  return p;
}

// A buffer pixel (0xAARRGGBB) as a colour value (0x00BBGGRR).
uint32_t Colour(uint32_t Pixel) { return ((Pixel >> 16) & 0xFF) | (Pixel & 0xFF00) | ((Pixel & 0xFF) << 16); }

// A DIB of W x H at the bit depth, bottom-up, whose pixel (x, y) is the colour x * 16 + y.
HBITMAP Numbered(int W, int H, int Bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = W;
  bi.bmiHeader.biHeight = H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = WORD(Bits);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ToObj(b));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ::SetPixel(dc, x, y, COLORREF(x * 16 + y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

TEST_F(SurfaceTest, AttachedBuffersAreDrawnOnAndCopied) {
  // A 24-bit bottom-up bitmap and a 32-bit one: both become the buffer with their pixels, read
  // top-down, and are drawn on.
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    TPlotCanvas3D s;
    s.AttachBuffer(Numbered(5, 4, bits));
    ASSERT_TRUE(s.HasBuffer());
    ASSERT_EQ(s.BufferPixelsWidth(), 5);
    ASSERT_EQ(s.BufferPixelsHeight(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Colour(s.BufferPixels()[y * 5 + x]), uint32_t(x * 16 + y)) << x << "," << y;
    s.SetPixel(1, 1, clRed);
    EXPECT_EQ(Colour(s.BufferPixels()[6]), kRed);

    // The whole buffer lands at (X, Y) of another DC.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = Numbered(8, 8, 32);
    HGDIOBJ old = SelectObject(dc, ToObj(target));
    const std::vector<uint32_t> before = Read(dc, 8, 8);
    s.CopyBufferTo(2, 3, dc);
    const std::vector<uint32_t> after = Read(dc, 8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
        const uint32_t want = !inside ? before[size_t(y * 8 + x)]
                              : x - 2 == 1 && y - 3 == 1 ? kRed
                                                         : uint32_t((x - 2) * 16 + (y - 3));
        EXPECT_EQ(after[size_t(y * 8 + x)], want) << x << "," << y;
      }
    SelectObject(dc, old);
    DeleteObject(ToObj(target));
    DeleteDC(dc);
    s.ReleaseBuffer();
    EXPECT_FALSE(s.HasBuffer());
    EXPECT_EQ(s.BufferPixels(), nullptr);
  }
}

TEST_F(SurfaceTest, BufferSurvivesSwitchingOffOnlyWhenKept) {
  HDC dc = CreateCompatibleDC(nullptr);
  TPlotCanvas3D s;
  EXPECT_FALSE(s.RepaintFromBuffer(dc, 0, 0));  // nothing drawn yet
  s.PrepareSurface(dc, TRect(0, 0, 10, 10));
  s.PresentBuffer(dc, 0, 0);
  EXPECT_TRUE(s.RepaintFromBuffer(dc, 0, 0));

  // Kept (drawing elsewhere for a moment): the buffer stays clean.
  s.KeepBuffer = true;
  s.SetDrawsToBuffer(false);
  EXPECT_TRUE(s.HasBuffer());
  EXPECT_FALSE(s.BufferOutdated);
  s.SetDrawsToBuffer(true);
  s.KeepBuffer = false;
  EXPECT_TRUE(s.RepaintFromBuffer(dc, 0, 0));

  // Switched off for good: the buffer goes and the picture is outdated.
  s.SetDrawsToBuffer(false);
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_TRUE(s.BufferOutdated);
  EXPECT_FALSE(s.RepaintFromBuffer(dc, 0, 0));
  DeleteDC(dc);
}

TEST_F(SurfaceTest, SettingsCopiedFromAnotherSurface) {
  UseHeadlessDisplay(640, 480);
  InitApplication();
  {
    TChart chart(nullptr);
    TPlotCanvas3D a, b;
    a.View3DOptions = &chart.View3DOptions;
    a.SetMonochrome(true);
    b.BufferOutdated = false;
    b.CopySettingsFrom(a);
    EXPECT_TRUE(b.IsMonochrome);
    EXPECT_EQ(b.View3DOptions, &chart.View3DOptions);
    EXPECT_TRUE(b.BufferOutdated);  // the monochrome switch changed
    b.BufferOutdated = false;
    b.CopySettingsFrom(a);
    EXPECT_FALSE(b.BufferOutdated);  // nothing changed
  }
  DoneApplication();
}

TEST_F(SurfaceTest, PassEndsWithTheDefaultDrawingState) {
  HDC dc = CreateCompatibleDC(nullptr);
  TPlotCanvas3D s;
  s.PrepareSurface(dc, TRect(0, 0, 20, 20));
  s.ApplyPlainPen(clRed, 3, psDash, pmXor);
  s.SetBackgroundMode(OPAQUE);
  s.SetBackgroundColor(clBlue);
  s.SetTextAlignment(TA_RIGHT | TA_BOTTOM);
  s.ClipToRectangle(TRect(2, 2, 5, 5));
  s.ResetDrawingState();
  HDC h = s.Handle();
  EXPECT_EQ(GetBkMode(h), TRANSPARENT);
  EXPECT_EQ(GetBkColor(h), ColorToRGB(clWhite));
  EXPECT_EQ(GetTextAlign(h), 0u);
  EXPECT_EQ(GetROP2(h), R2_COPYPEN);
  EXPECT_EQ(s.CurrentPen().Colour, 0u);
  EXPECT_EQ(s.CurrentPen().Width, 1);
  EXPECT_EQ(s.BrushColor(), clWhite);
  EXPECT_FALSE(s.BrushIsClear());
  RECT box{};
  EXPECT_EQ(GetClipBox(h, &box), SIMPLEREGION);  // no clip left: the whole buffer
  EXPECT_EQ(TRect(box), TRect(0, 0, 20, 20));
  DeleteDC(dc);
}

}  // namespace

namespace {

// The corners of a logged polygon.
std::vector<TPoint> PolygonPoints(const std::string& Entry) {
  std::vector<TPoint> p;
  size_t at = Entry.find(' ');
  while (at != std::string::npos) {
    int x = 0, y = 0;
    if (std::sscanf(Entry.c_str() + at + 1, "%d,%d", &x, &y) == 2) p.emplace_back(x, y);
    at = Entry.find(' ', at + 1);
  }
  return p;
}

TEST_F(SurfaceTest, BlendsWithoutABufferMixWhatTheSurfaceDrawsOn) {
  // Drawn straight onto a bitmap (no buffer): red, then blue at transparency 50 (the copy of
  // the red mixed back half and half); a surface drawing into a metafile does not blend.
  for (bool metafile : {false, true}) {
    SCOPED_TRACE(metafile);
    const TFilterBitmap b = PaintOnBitmap(8, 8, false, [&](TPlotCanvas& S) {
      S.IsMetafile = metafile;
      S.ApplyPlainPen(clBlack, 1, psClear);
      S.ApplyBrushColor(clRed, false);
      S.FillRect(TRect(0, 0, 8, 8));
      auto blend = S.StartBlending(TRect(2, 2, 6, 6), 50);
      S.ApplyBrushColor(clBlue, false);
      S.FillRect(TRect(0, 0, 8, 8));
      S.FinishBlending(std::move(blend));
    });
    const uint32_t mixed = ColourAt(b, 3, 3);
    if (metafile) {
      EXPECT_EQ(mixed, kBlue);
    } else {
      EXPECT_NEAR(int(mixed & 0xFF), 127, 1);           // red half
      EXPECT_NEAR(int((mixed >> 16) & 0xFF), 127, 1);   // blue half
    }
    EXPECT_EQ(ColourAt(b, 1, 1), kBlue);  // outside the blend
    EXPECT_EQ(ColourAt(b, 6, 6), kBlue);
  }
}

class Chart3DTest : public ChartTest {};

TEST_F(Chart3DTest, ObliqueViewDrawsTheSeriesAsRibbonsInDepth) {
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 10);
  s->AddPointXY(2, 5);
  Record();
  DrawChartImage(*Chart, 400, 250);
  const TRect flat = Chart->ChartRect;
  EXPECT_EQ(Chart->Width3D, 0);

  Chart->SetView3D(true);  // oblique at 45 degrees, no zoom
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  const int z = Chart->Width3D;
  ASSERT_GT(z, 0);
  EXPECT_EQ(Chart->Height3D, z);  // tan 45 = 1
  EXPECT_EQ(s->StartZ, 0);
  EXPECT_EQ(s->EndZ, z);
  // The depth's room comes off the right and the top of the chart rectangle.
  const TRect& r = Chart->ChartRect;
  EXPECT_EQ(r.Top, flat.Top + z);
  EXPECT_EQ(r.Right, flat.Right - z - (Chart->RightWall.Visible() ? Chart->RightWall.Size + 1 : 0));

  // Each segment is a plane from its end back to its start, at the front then at the depth,
  // where a point (X, Y) lands at (X + z, Y - z).
  std::vector<std::vector<TPoint>> planes;
  for (const std::string& e : rec->Log)
    if (e.rfind("polygon", 0) == 0) planes.push_back(PolygonPoints(e));
  auto at = [&](int i, int depth) { return TPoint(s->PointScreenX(i) + depth, s->PointScreenY(i) - depth); };
  const std::vector<TPoint> seg1 = {at(1, 0), at(0, 0), at(0, z), at(1, z)};
  const std::vector<TPoint> seg2 = {at(2, 0), at(1, 0), at(1, z), at(2, z)};
  const auto first = std::find(planes.begin(), planes.end(), seg1);
  ASSERT_NE(first, planes.end());
  ASSERT_NE(first + 1, planes.end());
  EXPECT_EQ(*(first + 1), seg2);
  // The back wall lies behind them, at the full depth, drawn before them.
  const std::vector<TPoint> back = {TPoint(r.Left + z, r.Top - z), TPoint(r.Right + z, r.Top - z),
                                    TPoint(r.Right + z, r.Bottom + 1 - z), TPoint(r.Left + z, r.Bottom + 1 - z)};
  const auto wall = std::find(planes.begin(), planes.end(), back);
  ASSERT_NE(wall, planes.end());
  EXPECT_LT(wall, first);
}

TEST_F(Chart3DTest, SeriesStandOneBehindTheOtherAndThePercentIsChecked) {
  TLineSeries* a = AddSeries(clRed);
  TLineSeries* b = AddSeries(clBlue);
  for (TLineSeries* s : {a, b}) {
    s->AddPointXY(0, 0);
    s->AddPointXY(1, 1);
  }
  Chart->SetView3D(true);
  Record();
  DrawChartImage(*Chart, 400, 250);
  const int d = Chart->SeriesWidth3D;
  ASSERT_GT(d, 0);
  EXPECT_EQ(Chart->Width3D, 2 * d);
  // The first series furthest back.
  EXPECT_EQ(a->StartZ, d);
  EXPECT_EQ(a->EndZ, 2 * d);
  EXPECT_EQ(b->StartZ, 0);
  EXPECT_EQ(b->EndZ, d);
  // Without depth order both take the front.
  Chart->ApplyZOrder = false;
  DrawChartImage(*Chart, 400, 250);
  EXPECT_EQ(a->StartZ, 0);
  EXPECT_EQ(Chart->Width3D, Chart->SeriesWidth3D);

  for (int bad : {0, 101}) {
    try {
      Chart->SetChart3DPercent(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "3D effect percent must be between 1 and 100");
    }
  }
  EXPECT_EQ(Chart->Chart3DPercent(), 15);
}

TEST_F(Chart3DTest, ObliqueRibbonFillsItsDepthWithTheSeriesColour) {
  // A level segment becomes a band from the line up and to the right, filled with the series'
  // colour; the flat chart has the line only.
  TLineSeries* s = AddSeries(TColor(0x0000FF));
  s->AddPointXY(0, 5);
  s->AddPointXY(10, 5);
  s->GetVertAxis()->SetMinMax(0, 10);
  const TChartImage flat = DrawChartImage(*Chart, 400, 250);
  const int fx = (s->PointScreenX(0) + s->PointScreenX(1)) / 2, fy = s->PointScreenY(0);
  Chart->SetView3D(true);
  const TChartImage deep = DrawChartImage(*Chart, 400, 250);
  const int z = Chart->Width3D;
  ASSERT_GE(z, 3);
  const int x = (s->PointScreenX(0) + s->PointScreenX(1)) / 2, y = s->PointScreenY(0);
  const uint32_t red = 0xFF0000;  // 0xRRGGBB pixels
  for (int d = 1; d < z - 1; ++d) EXPECT_EQ(deep.At(x + d, y - d), red) << d;
  EXPECT_NE(flat.At(fx + 1, fy - 1), red);
  EXPECT_NE(deep.At(x, y + 2), red);  // nothing below the line
}

TEST_F(Chart3DTest, OptionWritesRepaintOnlyWhenTheyChangeSomething) {
  TView3DOptions& o = Chart->View3DOptions;
  const std::vector<std::pair<const char*, std::function<void(int)>>> writes = {
      {"Elevation", [&](int v) { o.SetElevation(v); }},     {"Rotation", [&](int v) { o.SetRotation(v); }},
      {"Zoom", [&](int v) { o.SetZoom(v); }},               {"Tilt", [&](int v) { o.SetTilt(v); }},
      {"Perspective", [&](int v) { o.SetPerspective(v); }}, {"Orthogonal", [&](int v) { o.SetOrthogonal(v != 0); }},
      {"OrthoAngle", [&](int v) { o.SetOrthoAngle(v); }},   {"HorizOffset", [&](int v) { o.SetHorizOffset(v); }},
      {"VertOffset", [&](int v) { o.SetVertOffset(v); }},   {"FontZoom", [&](int v) { o.SetFontZoom(v); }},
      {"ZoomText", [&](int v) { o.SetZoomText(v != 0); }}};
  TPlotCanvas* c = Chart->Canvas3D();
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    write(0);
    c->BufferOutdated = false;
    write(0);  // the same value
    EXPECT_FALSE(c->BufferOutdated);
    write(1);
    EXPECT_TRUE(c->BufferOutdated);
  }
  // Assign takes all of them without repainting; only from options.
  TView3DOptions copy(nullptr);
  copy.Assign(&o);
  EXPECT_EQ(copy.Tilt(), 1);
  EXPECT_EQ(copy.Elevation(), 1);
  EXPECT_TRUE(copy.ZoomText());
  EXPECT_EQ(copy.FontZoom(), 1);
}

TEST_F(Chart3DTest, AxesStandAtTheirDepthAndTheGridLiesOnTheWalls) {
  // Oblique at 45 degrees: (X, Y) at depth d lands at (X + d, Y - d). The left axis stands at
  // the front, the right axis at the back; a grid line of the bottom axis lies on the back wall
  // and runs along the floor from the front, or, with the axes in front, on the front plane.
  TLineSeries* s = AddSeries(clRed);
  s->SetVertAxis(aBothVertAxis);
  for (int i = 0; i <= 10; ++i) s->AddPointXY(i, i);
  Chart->SetView3D(true);
  for (bool behind : {true, false}) {
    SCOPED_TRACE(behind);
    Chart->AxisBehind = behind;
    TRecordingCanvas* rec = Record();
    DrawChartImage(*Chart, 400, 250);
    const int z = Chart->Width3D;
    ASSERT_GT(z, 0);
    const TRect& r = Chart->ChartRect;
    auto has = [&](int X0, int Y0, int X1, int Y1) {
      const std::string l = "line " + std::to_string(X0) + " " + std::to_string(Y0) + " " + std::to_string(X1) +
                            " " + std::to_string(Y1);
      return std::find(rec->Log.begin(), rec->Log.end(), l) != rec->Log.end();
    };
    TChartAxis *bottom = Chart->BottomAxis(), *left = Chart->LeftAxis(), *right = Chart->RightAxis();
    ASSERT_GE(bottom->Tick.size(), 3u);
    ASSERT_GE(left->Tick.size(), 3u);
    ASSERT_TRUE(right->AxisVisibleNow);
    const int p = bottom->Tick[1];
    if (behind) {
      EXPECT_TRUE(has(p + z, r.Top + 1 - z, p + z, r.Bottom - z));
      EXPECT_TRUE(has(p, r.Bottom, p + z, r.Bottom - z));
    } else {
      EXPECT_TRUE(has(p, r.Top + 1, p, r.Bottom));
      EXPECT_FALSE(has(p, r.Bottom, p + z, r.Bottom - z));
    }
    // The left axis line reaches down past the bottom wall; its ticks start beyond the left wall.
    const int top = std::min(left->IStartPos, left->IEndPos), low = std::max(left->IStartPos, left->IEndPos);
    const int bw = Chart->WallSizeAt(bottom), lw = Chart->WallSizeAt(left);
    EXPECT_TRUE(has(left->PosAxis, top, left->PosAxis, low + bw));
    const int q = left->Tick[1], x0 = left->PosAxis - 1 - lw;
    EXPECT_TRUE(has(x0, q, x0 - left->TickLength, q));
    // The right axis line and its labels at the full depth.
    EXPECT_TRUE(has(right->PosAxis + z, top - z, right->PosAxis + z, low + Chart->WallSizeAt(bottom) - z));
    int rightTexts = 0;
    for (const std::string& e : rec->Log)
      if (e.rfind("text " + std::to_string(right->PosLabels + z) + " ", 0) == 0) ++rightTexts;
    // Its side faces the viewer, so it is drawn once more over the series, at the same place.
    EXPECT_EQ(size_t(rightTexts), 2 * right->Tick.size());
  }
}

TEST_F(Chart3DTest, MarksStandAtTheFrontOfTheirSeriesDepth) {
  // The second series stands at the front, the first one series depth behind it; the first
  // series' mark boxes move with the projection of their point at that depth, and are hit there.
  TLineSeries* back = AddSeries(clRed);
  TLineSeries* front = AddSeries(clBlue);
  for (TLineSeries* s : {back, front}) {
    s->AddPointXY(0, 1);
    s->AddPointXY(1, 5);
    s->AddPointXY(2, 3);
  }
  back->Marks->Visible = true;
  Chart->SetView3D(true);
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  const int z = back->StartZ;
  ASSERT_GE(z, 2);
  ASSERT_EQ(back->Marks->ZPosition, z);
  ASSERT_GE(back->Marks->Positions.size(), 2u);
  const TSeriesMarkPosition& p = *back->Marks->Positions[1];
  const int x = p.BoxTopLeft.X + z, y = p.BoxTopLeft.Y - z;
  const std::string box = "rect " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(x + p.BoxWidth) + " " + std::to_string(y + p.BoxHeight);
  EXPECT_NE(std::find(rec->Log.begin(), rec->Log.end(), box), rec->Log.end()) << box;
  // Hit at the drawn box's top right corner, not at the flat box's bottom left one.
  EXPECT_EQ(back->Marks->MarkAtPoint(x + p.BoxWidth, y), 1);
  EXPECT_EQ(back->Marks->MarkAtPoint(p.BoxTopLeft.X, p.BoxTopLeft.Y + p.BoxHeight), -1);
}

TEST_F(Chart3DTest, SideWallsWhoseOuterFaceShowsAreDrawnOverTheSeries) {
  // Depth up and to the right shows the left wall's inner face and the right wall's outer one;
  // depth up and to the left the other way round. A wall seen from inside lies behind the
  // series, one seen from outside is drawn after them.
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 10);
  Chart->RightWall.SetVisible(true);
  Chart->SetView3D(true);
  struct Case {
    int Angle;
    bool LeftAfter, RightAfter;
  };
  for (const Case& k : {Case{45, false, true}, Case{135, true, false}}) {
    SCOPED_TRACE(k.Angle);
    Chart->View3DOptions.SetOrthoAngle(k.Angle);
    TRecordingCanvas* rec = Record();
    DrawChartImage(*Chart, 400, 250);
    const int z = Chart->Width3D, dx = k.Angle > 90 ? -z : z;
    ASSERT_GT(z, 0);
    const TRect& r = Chart->ChartRect;
    std::vector<std::vector<TPoint>> planes;
    for (const std::string& e : rec->Log)
      if (e.rfind("polygon", 0) == 0) planes.push_back(PolygonPoints(e));
    auto wall = [&](int X) {
      const int top = r.Top, bottom = r.Bottom + 1;
      const std::vector<TPoint> p = {TPoint(X, top), TPoint(X + dx, top - z), TPoint(X + dx, bottom - z),
                                     TPoint(X, bottom)};
      return std::find(planes.begin(), planes.end(), p);
    };
    const std::vector<TPoint> ribbon = {TPoint(s->PointScreenX(1), s->PointScreenY(1)),
                                        TPoint(s->PointScreenX(0), s->PointScreenY(0)),
                                        TPoint(s->PointScreenX(0) + dx, s->PointScreenY(0) - z),
                                        TPoint(s->PointScreenX(1) + dx, s->PointScreenY(1) - z)};
    const auto series = std::find(planes.begin(), planes.end(), ribbon);
    const auto left = wall(r.Left), right = wall(r.Right);
    ASSERT_NE(series, planes.end());
    ASSERT_NE(left, planes.end());
    ASSERT_NE(right, planes.end());
    EXPECT_EQ(left > series, k.LeftAfter);
    EXPECT_EQ(right > series, k.RightAfter);
  }
}

TEST_F(Chart3DTest, SeriesAtOneDepthAreDrawnPointByPoint) {
  // Two series given the same depth are drawn together: the first segment of each, then the
  // second of each, in list order.
  TLineSeries* a = AddSeries(clRed);
  TLineSeries* b = AddSeries(clBlue);
  const double ya[] = {0, 10, 5}, yb[] = {2, 8, 4};
  for (int i = 0; i < 3; ++i) {
    a->AddPointXY(i, ya[i]);
    b->AddPointXY(i, yb[i]);
  }
  a->ZOrderSetting = b->ZOrderSetting = 0;
  Chart->SetView3D(true);
  TRecordingCanvas* rec = Record();
  DrawChartImage(*Chart, 400, 250);
  ASSERT_EQ(a->StartZ, b->StartZ);
  // Which series and segment each ribbon plane belongs to, in drawing order.
  std::vector<std::string> order;
  for (const std::string& e : rec->Log) {
    if (e.rfind("polygon", 0) != 0) continue;
    const std::vector<TPoint> p = PolygonPoints(e);
    for (TLineSeries* s : {a, b})
      for (int i = 1; i < 3; ++i)
        if (p.size() == 4 && p[0] == TPoint(s->PointScreenX(i), s->PointScreenY(i)) &&
            p[1] == TPoint(s->PointScreenX(i - 1), s->PointScreenY(i - 1)))
          order.push_back((s == a ? "a" : "b") + std::to_string(i));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

}  // namespace

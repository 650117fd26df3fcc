// Drawing-layer speed on the chart's heavy paths, on a 1920x1080 32-bit DIB section.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr int Segments = 1000000;

struct Surface {
  HDC Dc;
  HBITMAP Bmp;
  HGDIOBJ Old;
  Surface() {
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    Bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    Dc = CreateCompatibleDC(nullptr);
    Old = SelectObject(Dc, ToObj(Bmp));
    RECT r{0, 0, W, H};
    FillRect(Dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Surface() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
};

// A noisy flight curve: a climb, apogee and descent with sensor noise, one point per sample,
// a million samples across the width of the chart.
const std::vector<POINT>& FlightCurve() {
  static const std::vector<POINT> pts = [] {
    std::vector<POINT> p(Segments + 1);
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int i = 0; i <= Segments; ++i) {
      double t = double(i) / Segments;
      double alt = t < 0.3 ? std::sin(t / 0.3 * M_PI / 2) : std::exp(-(t - 0.3) * 3);
      p[size_t(i)].x = LONG(20 + t * (W - 40));
      p[size_t(i)].y = LONG(std::lround(H - 40 - alt * (H - 120) + noise(rng)));
    }
    return p;
  }();
  return pts;
}

void BM_CosmeticPolyline(benchmark::State& state) {
  Surface s;
  const auto& pts = FlightCurve();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
  SelectObject(s.Dc, ToObj(pen));
  for (auto _ : state) {
    Polyline(s.Dc, pts.data(), int(pts.size()));
    benchmark::ClobberMemory();
  }
  SelectObject(s.Dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}
BENCHMARK(BM_CosmeticPolyline)->Unit(benchmark::kMillisecond);

void BM_GeometricSegments(benchmark::State& state) {
  Surface s;
  const auto& pts = FlightCurve();
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 200), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 2, &lb, 0, nullptr);
  SelectObject(s.Dc, ToObj(pen));
  SetROP2(s.Dc, R2_COPYPEN);
  for (auto _ : state) {
    // As the chart draws a curve: every segment its own MoveTo/LineTo.
    for (size_t i = 1; i < pts.size(); ++i) {
      if (pts[i].x == pts[i - 1].x && pts[i].y == pts[i - 1].y) continue;
      MoveToEx(s.Dc, pts[i - 1].x, pts[i - 1].y, nullptr);
      LineTo(s.Dc, pts[i].x, pts[i].y);
    }
    benchmark::ClobberMemory();
  }
  SelectObject(s.Dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}
BENCHMARK(BM_GeometricSegments)->Unit(benchmark::kMillisecond);

// Short segments of one slope across the surface, each its own MoveTo/LineTo: width 1 is the
// cosmetic pen the wide ones of the same slope are measured against.
// Arguments: width, cap (0 round, 1 square), slope (0 horizontal, 1, 8, -1 vertical).
HPEN MakePen(int width, int cap) {
  if (width <= 1) return CreatePen(PS_SOLID, 1, RGB(0, 120, 0));
  LOGBRUSH lb{BS_SOLID, RGB(0, 120, 0), 0};
  DWORD ends = cap ? PS_ENDCAP_SQUARE | PS_JOIN_BEVEL : PS_ENDCAP_ROUND;
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends, DWORD(width), &lb, 0, nullptr);
}

void BM_SlopedSegments(benchmark::State& state) {
  Surface s;
  HPEN pen = MakePen(int(state.range(0)), int(state.range(1)));
  SelectObject(s.Dc, ToObj(pen));
  const int slope = int(state.range(2));
  // About 16 pixels along the major axis.
  const int dx = slope == 0 ? 16 : slope == 1 ? 16 : slope == 8 ? 2 : 0;
  const int dy = slope == 0 ? 0 : slope == 1 ? 16 : 16;
  constexpr int Count = 20000;
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) {
      int x = 10 + (i * 37) % (W - 40), y = 10 + (i * 53) % (H - 40);
      MoveToEx(s.Dc, x, y, nullptr);
      LineTo(s.Dc, x + dx, y + dy);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Count);
  SelectObject(s.Dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}
void SlopedArgs(benchmark::internal::Benchmark* b) {
  for (int slope : {0, 1, 8, -1}) {
    b->Args({1, 0, slope});
    for (int width : {2, 3})
      for (int cap : {0, 1}) b->Args({width, cap, slope});
  }
  b->ArgNames({"width", "square", "slope"});
}
BENCHMARK(BM_SlopedSegments)->Apply(SlopedArgs)->Unit(benchmark::kMicrosecond);

// The chart's zoomed-out redraw after per-column reduction: 21 curves, each column of the
// surface giving its first, lowest, highest and last sample, drawn segment by segment.
const std::vector<std::vector<POINT>>& DecimatedCurves() {
  static const std::vector<std::vector<POINT>> curves = [] {
    std::vector<std::vector<POINT>> out(21);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int c = 0; c < 21; ++c) {
      double amp = 30 + 15 * c, noiseAmp = 2 + c % 5 * 3;
      for (int x = 0; x < W; ++x) {
        // Samples of one column: a slow wave plus noise; first, min, max, last in drawing order.
        double base = H / 2.0 + amp * std::sin(x / (90.0 + c * 7)) + c * 10 - 100;
        double v[4];
        for (double& e : v) e = base + noiseAmp * noise(rng);
        double lo = std::min({v[0], v[1], v[2], v[3]}), hi = std::max({v[0], v[1], v[2], v[3]});
        for (double e : {v[0], lo, hi, v[3]}) out[size_t(c)].push_back(POINT{x, LONG(std::lround(e))});
      }
    }
    return out;
  }();
  return curves;
}

void BM_DecimatedChart(benchmark::State& state) {
  Surface s;
  HPEN pen = MakePen(int(state.range(0)), 0);
  SelectObject(s.Dc, ToObj(pen));
  const auto& curves = DecimatedCurves();
  for (auto _ : state) {
    for (const auto& pts : curves)
      for (size_t i = 1; i < pts.size(); ++i) {
        if (pts[i].x == pts[i - 1].x && pts[i].y == pts[i - 1].y) continue;
        MoveToEx(s.Dc, pts[i - 1].x, pts[i - 1].y, nullptr);
        LineTo(s.Dc, pts[i].x, pts[i].y);
      }
    benchmark::ClobberMemory();
  }
  SelectObject(s.Dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}
BENCHMARK(BM_DecimatedChart)->Arg(1)->Arg(2)->Arg(3)->ArgName("width")->Unit(benchmark::kMillisecond);

void BM_TextLabels(benchmark::State& state) {
  Surface s;
  LOGFONTA lf;
  lf.lfHeight = -11;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  SelectObject(s.Dc, ToObj(font));
  SetBkMode(s.Dc, TRANSPARENT);
  char label[32];
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      int n = std::snprintf(label, sizeof label, "%d.%02d", i % 1000, i % 100);
      TextOutA(s.Dc, (i * 37) % (W - 60), (i * 53) % (H - 20), label, n);
    }
    benchmark::ClobberMemory();
  }
  SelectObject(s.Dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}
BENCHMARK(BM_TextLabels)->Unit(benchmark::kMillisecond);

void BM_FullWindowBitBlt(benchmark::State& state) {
  Surface a, b;
  for (auto _ : state) {
    BitBlt(b.Dc, 0, 0, W, H, a.Dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullWindowBitBlt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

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

// The chart at the size of the largest log: 21 curves of 1,000,000 points each, drawn into a
// 1920x1080 surface with the main window's styling (2-pixel round-ended pens, horizontal legend,
// grid, four custom value axes). Goals: a full redraw, a pan step and a wheel step at most 16 ms,
// a view of 1 % of the flight at most 4 ms, and from opening a 1,000,000-record log to the first
// painted chart at most 300 ms with a peak resident size of at most 400 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "assets/embedded.h"
#include "bench/peak_memory.h"
#include "chart/chart.h"
#include "chart/line_series.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "bench/main_window_setup.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/main_window.h"

namespace {

constexpr int W = 1920, H = 1080, Curves = 21, Points = 1000000;

struct TSurface {
  HDC Dc = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  TSurface() {
    Dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    Bitmap = CreateDIBSection(Dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    Old = SelectObject(Dc, ToObj(Bitmap));
  }
  ~TSurface() {
    SelectObject(Dc, Old);
    DeleteObject(ToObj(Bitmap));
    DeleteDC(Dc);
  }
};

// A chart styled as the main window's, with 21 flight-like curves.
struct TBigChart {
  std::unique_ptr<TChart> Chart;
  TSurface Surface;
  TBigChart() {
    UseHeadlessDisplay(2400, 1400);
    InitApplication();
    Chart = std::make_unique<TChart>(nullptr);
    TChart* c = Chart.get();
    c->SetBounds(0, 0, W, H);
    c->SetView3D(false);
    c->SetColor(clBtnFace);
    c->SetMarginUnits(muPixels);
    c->SetMarginLeft(231);
    c->SetMarginTop(0);
    c->SetMarginRight(10);
    c->SetMarginBottom(10);
    c->Legend.Alignment = laTop;
    c->Legend.FontSeriesColor = true;
    c->Legend.Symbol.Width = 25;
    c->Legend.Symbol.WidthUnits = lcsPixels;
    c->BottomAxis()->SetAutomatic(false);
    c->BottomAxis()->AxisValuesFormat = "0";
    c->BottomAxis()->SetLabelsAngle(90);
    c->LeftAxis()->SetAutomatic(false);
    TChartAxis* axes[5] = {c->LeftAxis(), nullptr, nullptr, nullptr, nullptr};
    for (int k = 1; k < 5; ++k) {
      axes[k] = c->CustomAxes.Add();
      axes[k]->SetAutomatic(false);
      axes[k]->PositionUnits = muPixels;
      axes[k]->PositionPercent = -(10 + 50 * k);
      axes[k]->Grid.SetVisible(false);
    }
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> y(Points);
    for (int s = 0; s < Curves; ++s) {
      auto* series = new TLineSeries(c);
      series->SetTitle("Кривая " + std::to_string(s + 1));
      series->LinePen.SetWidth(2);
      series->SetSeriesColor(TColor((s * 0x3A5F17) & 0xC0C0C0));
      series->SetParentChart(c);
      double v = 0;
      for (int i = 0; i < Points; ++i) {
        v += noise(rng);
        y[size_t(i)] = 100 * std::sin(i * 1e-5 * (s + 1)) + v * 0.1;
      }
      series->BeginUpdate();
      series->AppendPointsY(y.data(), Points);
      series->EndUpdate();
      TChartAxis* a = axes[s % 5];
      if (a != c->LeftAxis()) series->SetCustomVertAxis(a);
      a->FixRange(std::min(a->Minimum(), series->SmallestY()), std::max(a->Maximum(), series->LargestY()));
    }
    c->BottomAxis()->FixRange(-Points / 50.0, Points * 1.02);
  }
  ~TBigChart() {
    Chart.reset();
    DoneApplication();
  }
  void Draw() {
    Chart->Canvas3D()->MarkDirty();
    Chart->DrawTo(Surface.Dc, TRect(0, 0, W, H));
  }
};

TBigChart& Big() {
  static TBigChart* big = new TBigChart();
  return *big;
}

void BM_FullRedraw(benchmark::State& state) {
  TBigChart& b = Big();
  b.Chart->BottomAxis()->FixRange(-Points / 50.0, Points * 1.02);
  bench::ResetPeakResident();
  for (auto _ : state) b.Draw();
  state.counters["peak_MB"] = bench::PeakResidentMb();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanStep(benchmark::State& state) {
  TBigChart& b = Big();
  TChartAxis* a = b.Chart->BottomAxis();
  a->FixRange(-Points / 50.0, Points * 1.02);
  const double step = (a->Maximum() - a->Minimum()) / 1600 * 7;  // 7 pixels
  int k = 0;
  for (auto _ : state) {
    const double d = (k++ % 20 < 10) ? step : -step;
    a->FixRange(a->Minimum() + d, a->Maximum() + d);
    b.Draw();
  }
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WheelStep(benchmark::State& state) {
  TBigChart& b = Big();
  TChartAxis* a = b.Chart->BottomAxis();
  a->FixRange(-Points / 50.0, Points * 1.02);
  const double p = Points / 2.0;
  int k = 0;
  for (auto _ : state) {
    const double f = (k++ % 2) ? 1 / 0.95 : 0.95;
    a->FixRange(p - (p - a->Minimum()) * f, p + (a->Maximum() - p) * f);
    b.Draw();
  }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomedOnePercent(benchmark::State& state) {
  TBigChart& b = Big();
  b.Chart->BottomAxis()->FixRange(Points * 0.40, Points * 0.41);
  for (auto _ : state) b.Draw();
  b.Chart->BottomAxis()->FixRange(-Points / 50.0, Points * 1.02);
}
BENCHMARK(BM_ZoomedOnePercent)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every segment drawn, for comparison with the per-column drawing.
void BM_FullRedrawEverySegment(benchmark::State& state) {
  TBigChart& b = Big();
  b.Chart->BottomAxis()->FixRange(-Points / 50.0, Points * 1.02);
  TLineSeries::Decimation = false;
  for (auto _ : state) b.Draw();
  TLineSeries::Decimation = true;
}
BENCHMARK(BM_FullRedrawEverySegment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// From choosing a 1,000,000-record log in the main window to its first painted chart. Runs in
// its own process (--benchmark_filter=OpenLog) so that the peak resident size is its own.
void BM_OpenLogToFirstPaint(benchmark::State& state) {
  const std::string path = std::string("/tmp/orvalin_chart_bench_") + std::to_string(::getpid()) + ".log";
  logwriter::WriteLongFlatLog(path, logwriter::TarvoId, 1000000);
  TForm1* form = bench::MainWindowOnHeadlessScreen(2400, 1400);
  form->Chart1->SetBounds(0, 0, W, H);
  // every curve the Tarvo display-settings window offers is switched on
  for (TSeriesDisplay& d : form->Settings.Tarvo.Series) d.Checked = true;
  TSurface surface;
  bench::ResetPeakResident();
  for (auto _ : state) {
    form->LoadLogFile(path);
    form->Chart1->SetBounds(0, 0, W, H);
    form->Chart1->DrawTo(surface.Dc, TRect(0, 0, W, H));
  }
  state.counters["peak_MB"] = bench::PeakResidentMb();
  DoneApplication();
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenLogToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

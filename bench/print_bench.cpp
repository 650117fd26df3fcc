// Printing speed and memory: one 600 dpi A4 page with a 21-curve chart, its grid and labels,
// written as a PDF file. The counter peak_MB is the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "platform/print/print.h"

namespace {

void DrawChartPage(HDC dc, int w, int h) {
  LOGFONTA lf;
  lf.lfHeight = -50;  // 6 points at 600 dpi
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(font));
  SetBkMode(dc, TRANSPARENT);
  HPEN grid = CreatePen(PS_DOT, 1, RGB(160, 160, 160));
  HGDIOBJ oldPen = SelectObject(dc, ToObj(grid));
  char label[32];
  for (int i = 0; i <= 20; ++i) {
    int y = 300 + i * (h - 600) / 20;
    MoveToEx(dc, 300, y, nullptr);
    LineTo(dc, w - 300, y);
    int n = std::snprintf(label, sizeof label, "%d м", 1000 - i * 50);
    TextOutA(dc, 60, y - 25, label, n);
  }
  LOGBRUSH lb{BS_SOLID, 0, 0};
  std::vector<POINT> pts(4 * 1920);
  for (int c = 0; c < 21; ++c) {
    lb.lbColor = RGB(c * 12, 200 - c * 9, (c * 53) % 255);
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 5, &lb, 0, nullptr);
    SelectObject(dc, ToObj(pen));
    for (size_t i = 0; i < pts.size(); ++i) {
      double x = double(i / 4) / 1920;
      pts[i].x = LONG(300 + x * (w - 600));
      pts[i].y = LONG(h / 2 + (h / 3) * std::sin(x * 6 + c * 0.3) + ((i * 7919 + c) % 41) - 20);
    }
    Polyline(dc, pts.data(), int(pts.size()));
    SelectObject(dc, ToObj(grid));
    DeleteObject(pen);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(grid);
  DeleteObject(font);
}

void BM_PrintChartPage600Dpi(benchmark::State& state) {
  std::string pdf = "/tmp/orvalin_print_bench_" + std::to_string(::getpid()) + ".pdf";
  bench::ResetPeakResident();
  for (auto _ : state) {
    TPrintSetup setup;
    setup.Dpi = 600;
    HDC dc = CreatePrinterDC(setup);
    DOCINFOA di;
    di.lpszOutput = pdf.c_str();
    StartDocA(dc, &di);
    StartPage(dc);
    DrawChartPage(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
  }
  state.counters["peak_MB"] = bench::PeakResidentMb();
  std::remove(pdf.c_str());
}
BENCHMARK(BM_PrintChartPage600Dpi)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

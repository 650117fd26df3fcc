// Printing speed and memory: one 600 dpi A4 page with a 21-curve chart, its grid and labels,
// written as a PDF file; a page holding one picture, plain or with one operation that needs the
// page's pixels; pages of text drawn in pixels. The counter peak_MB is the process's peak resident
// memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/print_pages.h"
#include "platform/print/print.h"
#include "support/metafile/metafile_writer.h"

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
  for (auto _ : state)
    bench::PrintPages600Dpi(pdf, 1, [](HDC dc, int) { DrawChartPage(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)); });
  state.counters["peak_MB"] = bench::PeakResidentMb();
  std::remove(pdf.c_str());
}
BENCHMARK(BM_PrintChartPage600Dpi)->Unit(benchmark::kMillisecond);

// A 40 x 40 picture, black on its left half, and one operation on it: 0 none (the plain page),
// 1 one SetPixelV, 2 one PATCOPY BitBlt, 3 one XOR rectangle, 4 a 4 x 4 bitmap stretched over
// the picture; 5 a picture of 4000 x 4000 with 200,000 SetPixelV far apart over it (4 MB); 6 the
// same picture with 200,000 XOR squares of 3 x 3 far apart (5 MB).
std::string Picture(int Kind) {
  using orvalin_test::Emr;
  if (Kind >= 5) {
    orvalin_test::TEmfWriter E(4000, 4000);
    E.Pen(1, PS_NULL, 0, 0).Select(1).Brush(2, BS_SOLID, 0).Select(2).Rec(Emr::Rectangle, {0, 0, 2001, 4001});
    if (Kind == 6) E.Brush(3, BS_SOLID, 0xFFFFFF).Select(3).Rec(Emr::SetRop2, {R2_XORPEN});
    for (int32_t I = 0; I < 200000; ++I) {
      const int32_t X = int32_t(int64_t(I) * 7919 % 4000), Y = int32_t(int64_t(I) * 104729 / 4000 % 4000);
      if (Kind == 6) E.Rec(Emr::Rectangle, {X, Y, X + 3, Y + 3});
      else E.Rec(Emr::SetPixelV, {X, Y, int32_t(I % 2 ? 0xFFFFFF : 0x0000FF)});
    }
    return E.Bytes();
  }
  orvalin_test::TEmfWriter E(40, 40);
  E.Pen(1, PS_NULL, 0, 0).Select(1).Brush(2, BS_SOLID, 0).Select(2).Rec(Emr::Rectangle, {0, 0, 21, 41});
  if (Kind == 4)
    E.StretchDib(0, 0, 40, 40, 4, 4, orvalin_test::MfDib24(4, 4, std::vector<uint32_t>(16, 0xC04020)), SRCCOPY);
  if (Kind == 1) E.Rec(Emr::SetPixelV, {30, 20, 0});
  if (Kind == 2) {
    std::string B(16, '\0');
    for (int32_t V : {24, 4, 12, 12, int32_t(PATCOPY), 0, 0}) orvalin_test::MfPut32(B, uint32_t(V));
    for (uint32_t V : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) orvalin_test::MfPut32(B, V);
    E.Raw(Emr::BitBlt, B);
  }
  if (Kind == 3)
    E.Brush(3, BS_SOLID, 0xFFFFFF).Select(3).Rec(Emr::SetRop2, {R2_XORPEN}).Rec(Emr::Rectangle, {10, 10, 31, 31});
  return E.Bytes();
}

// A 600 dpi A4 page with the picture over most of it. Run each argument in a process of its own
// for a peak of its own. With ORVALIN_PRINT_BENCH_KEEP naming a folder the PDF is left there
// (picture-<argument>.pdf), to compare the pages' renderings of two builds.
void BM_PrintPicturePage600Dpi(benchmark::State& state) {
  const char* keep = std::getenv("ORVALIN_PRINT_BENCH_KEEP");
  std::string pdf = keep ? std::string(keep) + "/picture-" + std::to_string(state.range(0)) + ".pdf"
                         : "/tmp/orvalin_print_bench_" + std::to_string(::getpid()) + ".pdf";
  const std::string bytes = Picture(int(state.range(0)));
  bench::ResetPeakResident();
  for (auto _ : state)
    bench::PrintPages600Dpi(pdf, 1, [&](HDC dc, int) {
      HENHMETAFILE mf =
          GdiReadMetafile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, nullptr);
      RECT frame{300, 300, 4600, 4600};
      PlayEnhMetaFile(dc, mf, &frame);
      DeleteEnhMetaFile(mf);
    });
  state.counters["peak_MB"] = bench::PeakResidentMb();
  if (!keep) std::remove(pdf.c_str());
}
BENCHMARK(BM_PrintPicturePage600Dpi)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// 30 pages of 600 dpi, each of 60 lines of text that the page cannot keep as text (the symbol
// stand-ins, drawn in pixels as every face is when no font file can be used), as a report prints
// its memos. Goal: a page costs what its text covers, not the sheet in pixels (139 MB at 600 dpi).
void BM_PrintPixelTextPages600Dpi(benchmark::State& state) {
  const std::string pdf = "/tmp/orvalin_print_bench_" + std::to_string(::getpid()) + ".pdf";
  bench::ResetPeakResident();
  for (auto _ : state) {
    LOGFONTA lf{};
    lf.lfHeight = -83;  // 10 points at 600 dpi
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Marlett");
    HFONT font = CreateFontIndirectA(&lf);
    bench::PrintPages600Dpi(pdf, 30, [&](HDC dc, int) {
      HGDIOBJ old = SelectObject(dc, ToObj(font));
      for (int line = 0; line < 60; ++line) TextOutA(dc, 300, 300 + line * 110, "r0r1r2r3r4r5r6r7r8r9", 20);
      SelectObject(dc, old);
    });
    DeleteObject(font);
  }
  state.counters["peak_MB"] = bench::PeakResidentMb();
  std::remove(pdf.c_str());
}
BENCHMARK(BM_PrintPixelTextPages600Dpi)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The Tarvo settings printout: filled from a settings record, prepared and rendered to a screen
// bitmap at the preview's 100 % (goal 30 ms); the prepared page printed at 600 dpi into a PDF file
// (goal 300 ms, peak 160 MB). The counter peak_MB is the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/peak_memory.h"
#include "classlib/graphics.h"
#include "controller/printouts/settings_printout.h"
#include "platform/print/print.h"
#include "report/report.h"
#include "report/startup.h"

namespace {

controller::TSettingsDisplay TarvoWindow() {
  controller::TSettingsValues V;
  const controller::TSettingsBlock* Blocks[] = {&controller::TarvoBlock(1), &controller::TarvoBlock(2),
                                                &controller::TarvoBlock(3)};
  for (const controller::TSettingsBlock* B : Blocks)
    for (const controller::TSettingsField& F : B->Fields) V[F.Control] = F.Default;
  return controller::TarvoSettingsDisplay(V);
}

std::unique_ptr<TrptReport> TarvoReport() {
  ReportStartup();
  auto R = std::make_unique<TrptReport>();
  controller::LoadPrintoutTemplate(*R, "TForm24");
  R->EngineOptions()->NewSilentMode = simSilent;
  R->ShowProgress = false;
  return R;
}

void BM_PrepareAndRenderTarvo(benchmark::State& state) {
  auto R = TarvoReport();
  const controller::TSettingsDisplay Window = TarvoWindow();
  TBitmap Screen(794, 1123, pf32bit);  // A4 at 96 dpi
  for (auto _ : state) {
    controller::FillTarvoSettingsReport(*R, Window);
    if (!R->Prepare(true)) state.SkipWithError("not prepared");
    R->PreviewPages->RenderPage(0, Screen.Canvas(), 1, 1, 0, 0);
  }
}
BENCHMARK(BM_PrepareAndRenderTarvo)->Unit(benchmark::kMillisecond);

void BM_PrintTarvo600Dpi(benchmark::State& state) {
  auto R = TarvoReport();
  controller::FillTarvoSettingsReport(*R, TarvoWindow());
  if (!R->Prepare(true)) state.SkipWithError("not prepared");
  const std::string Pdf = "/tmp/orvalin_report_bench_" + std::to_string(::getpid()) + ".pdf";
  TrptPrintOptions* O = R->PrintOptions();
  O->Printer = PDF_FILE_PRINTER;
  O->OutputFile = Pdf;
  O->ShowDialog = false;
  bench::ResetPeakResident();
  for (auto _ : state)
    if (!R->PreviewPages->Print()) state.SkipWithError("not printed");
  state.counters["peak_MB"] = bench::PeakResidentMb();
  std::remove(Pdf.c_str());
}
BENCHMARK(BM_PrintTarvo600Dpi)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

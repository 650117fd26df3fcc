// Loading a generated 1,000,000-record Tarvo log of full 100 Hz records: from opening the
// file to filled curves. Reports the peak resident size as a counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/peak_memory.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/flight_log.h"
#include "viewer/log_series.h"

namespace {

const std::string& LargeLogPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp ? tmp : "/tmp") + "/orvalin_log_bench_" + std::to_string(::getpid()) + ".log";
    logwriter::WriteLongFlatLog(p, logwriter::TarvoId, 1000000);
    std::atexit([] { std::remove(LargeLogPath().c_str()); });
    return p;
  }();
  return path;
}

// The first load of a run: the sample store and the curves' arrays are new and their
// memory is touched for the first time.
void BM_FirstLoad(benchmark::State& state) {
  const std::string& path = LargeLogPath();
  int32_t records = 0, points = 0;
  bench::ResetPeakResident();
  for (auto _ : state) {
    state.PauseTiming();
    auto log = std::make_unique<TFlightLog>();
    auto series = std::make_unique<TLogSeriesSet>();
    const TLogCurves curves = series->Curves();
    state.ResumeTiming();
    const TLogLoadResult r = log->LoadFile(path, curves);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize((*series)[6].LargestY());
    state.PauseTiming();
    records = log->RecordCount();
    points = (*series)[4].PointCount();
    log.reset();
    series.reset();
    state.ResumeTiming();
  }
  if (records != 1000000) state.SkipWithError("wrong record count");
  state.counters["records"] = double(records);
  state.counters["points_per_curve"] = double(points);
  state.counters["peak_rss_MB"] = bench::PeakResidentMb();
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// Loading the same file again into the same chart (a display-settings window's OK).
void BM_Reload(benchmark::State& state) {
  const std::string& path = LargeLogPath();
  auto log = std::make_unique<TFlightLog>();
  auto series = std::make_unique<TLogSeriesSet>();
  const TLogCurves curves = series->Curves();
  log->LoadFile(path, curves);
  bench::ResetPeakResident();
  for (auto _ : state) {
    const TLogLoadResult r = log->LoadFile(path, curves);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize((*series)[6].LargestY());
  }
  if (log->RecordCount() != 1000000) state.SkipWithError("wrong record count");
  state.counters["peak_rss_MB"] = bench::PeakResidentMb();
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

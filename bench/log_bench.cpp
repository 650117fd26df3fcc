// Loading a generated 1,000,000-record Tarvo log: from opening the file to filled curves.
// Argument 0 is a log of full 100 Hz records (one chart point each), 1 a log as a flight
// leaves it (270 full 100 Hz records, then 10 Hz short records of ten chart points each).
// Reports the peak resident size as a counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/peak_memory.h"
#include "chart/series.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/flight_log.h"
#include "viewer/log_series.h"

namespace {

constexpr int32_t Records = 1000000;

std::string MakeLog(bool Flight) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string p = std::string(tmp ? tmp : "/tmp") + "/orvalin_log_bench_" + std::to_string(::getpid()) +
                        (Flight ? "_flight" : "_flat") + ".log";
  if (Flight)
    logwriter::WriteLongSlowLog(p, logwriter::TarvoId, Records, 270);
  else
    logwriter::WriteLongFlatLog(p, logwriter::TarvoId, Records);
  return p;
}

const std::string& LargeLogPath(bool Flight) {
  static const std::string flat = MakeLog(false), flight = MakeLog(true);
  static const bool removed = [] {
    std::atexit([] {
      std::remove(LargeLogPath(false).c_str());
      std::remove(LargeLogPath(true).c_str());
    });
    return true;
  }();
  (void)removed;
  return Flight ? flight : flat;
}

// The first load of a run: the sample store and the curves' arrays are new and their
// memory is touched for the first time.
void BM_FirstLoad(benchmark::State& state) {
  const std::string& path = LargeLogPath(state.range(0) == 1);
  int32_t records = 0, points = 0;
  bench::ResetPeakResident();
  for (auto _ : state) {
    state.PauseTiming();
    auto log = std::make_unique<TFlightLog>();
    auto series = std::make_unique<TLogSeriesSet>();
    const TLogCurves curves = series->Curves();
    state.ResumeTiming();
    const TLogLoadResult r = log->LoadFile(path);
    AttachCurveValues(log->CurveValues, curves);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize((*series)[6].LargestY());
    state.PauseTiming();
    records = log->RecordCount();
    points = (*series)[4].PointCount();
    log.reset();
    series.reset();
    state.ResumeTiming();
  }
  if (records < Records) state.SkipWithError("wrong record count");
  state.counters["records"] = double(records);
  state.counters["points_per_curve"] = double(points);
  state.counters["peak_rss_MB"] = bench::PeakResidentMb();
}
BENCHMARK(BM_FirstLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// Loading the same file again into the same chart (a display-settings window's OK).
void BM_Reload(benchmark::State& state) {
  const std::string& path = LargeLogPath(state.range(0) == 1);
  auto log = std::make_unique<TFlightLog>();
  auto series = std::make_unique<TLogSeriesSet>();
  const TLogCurves curves = series->Curves();
  log->LoadFile(path);
  AttachCurveValues(log->CurveValues, curves);
  bench::ResetPeakResident();
  for (auto _ : state) {
    const TLogLoadResult r = log->LoadFile(path);
    AttachCurveValues(log->CurveValues, curves);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize((*series)[6].LargestY());
  }
  if (log->RecordCount() < Records) state.SkipWithError("wrong record count");
  state.counters["peak_rss_MB"] = bench::PeakResidentMb();
}
BENCHMARK(BM_Reload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

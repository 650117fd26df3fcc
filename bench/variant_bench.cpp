// The script engine runs `s := s + (i * 0.5 + 3) / 2` ten million times through Variant
// arithmetic; the whole loop must stay well under 500 ms.
#include <benchmark/benchmark.h>

#include "classlib/variant.h"

static void BM_ScriptLoopStep(benchmark::State& State) {
  const Variant Half(0.5), Three(3), Two(2);
  for (auto _ : State) {
    Variant S(0);
    for (int32_t I = 0; I < 10'000'000; ++I) {
      Variant Iv(I);
      S = S + (Iv * Half + Three) / Two;
    }
    benchmark::DoNotOptimize(S);
  }
}
BENCHMARK(BM_ScriptLoopStep)->Unit(benchmark::kMillisecond);

static void BM_StringCopy(benchmark::State& State) {
  Variant S("a string long enough to live on the heap, not in a small buffer");
  for (auto _ : State) {
    Variant C = S;
    benchmark::DoNotOptimize(C);
  }
}
BENCHMARK(BM_StringCopy);

static void BM_MixedCompare(benchmark::State& State) {
  Variant A(10), B("9");
  for (auto _ : State) benchmark::DoNotOptimize(A > B);
}
BENCHMARK(BM_MixedCompare);

BENCHMARK_MAIN();

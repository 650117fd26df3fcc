#include "classlib/numbers.h"

#include <chrono>
#include <mutex>
#include <random>

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  if (C == 0) return -1;
  int64_t p = int64_t(A) * int64_t(B);
  int64_t q = p / C, r = p % C;
  // round half away from zero: |2r| >= |C| moves one step in the sign of the exact quotient
  int64_t twiceR = r < 0 ? -2 * r : 2 * r;
  int64_t absC = C < 0 ? -int64_t(C) : int64_t(C);
  if (twiceR >= absC) q += ((p < 0) != (C < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int32_t(q);
}

namespace {
struct TGenerator {
  std::mutex Lock;
  std::mt19937 Engine{1u};
};
TGenerator& Generator() {
  static TGenerator g;
  return g;
}
}  // namespace

void Randomize() {
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  SetRandSeed(uint32_t(uint64_t(now) ^ (uint64_t(now) >> 32)));
}

void SetRandSeed(uint32_t Seed) {
  TGenerator& g = Generator();
  std::lock_guard<std::mutex> l(g.Lock);
  g.Engine.seed(Seed);
}

int32_t Random(int32_t Range) {
  if (Range <= 0) return 0;
  TGenerator& g = Generator();
  std::lock_guard<std::mutex> l(g.Lock);
  // the top bits scaled to the range: no modulo bias worth speaking of, and no loop
  return int32_t((uint64_t(g.Engine()) * uint64_t(Range)) >> 32);
}

double Random() {
  TGenerator& g = Generator();
  std::lock_guard<std::mutex> l(g.Lock);
  return double(g.Engine()) / 4294967296.0;
}

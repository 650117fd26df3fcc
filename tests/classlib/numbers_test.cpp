// MulDiv's rounding and limits, and the random generator's ranges and repeatability.
#include <gtest/gtest.h>

#include <set>

#include "classlib/numbers.h"

namespace {

TEST(Numbers, MulDivRoundsHalvesAwayFromZeroAndReportsFailure) {
  struct TCase {
    int32_t A, B, C, Expected;
  };
  const TCase cases[] = {
      {10, 3, 4, 8},       // 7.5 -> 8
      {-10, 3, 4, -8},     // -7.5 -> -8
      {10, -3, -4, 8},     // both negative
      {7, 1, 3, 2},        // 2.33 -> 2
      {5, 1, 3, 2},        // 1.67 -> 2
      {8, 96, 72, 11},     // a font of 8 points at 96 pixels per inch: 10.67 -> 11
      {2000000000, 2, 4, 1000000000},  // the product does not fit 32 bits, the result does
      {1, 1, 0, -1},       // division by zero
      {2000000000, 2, 1, -1},  // the result does not fit
  };
  for (const TCase& c : cases) EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}

TEST(Numbers, RandomStaysInRangeAndRepeatsFromASeed) {
  SetRandSeed(42);
  std::vector<int32_t> first;
  std::set<int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    int32_t v = Random(100);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 100);
    first.push_back(v);
    seen.insert(v);
  }
  EXPECT_GT(seen.size(), 90u);  // a thousand draws reach nearly every value
  SetRandSeed(42);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random(100), first[size_t(i)]);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  for (int i = 0; i < 1000; ++i) {
    double d = Random();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

}  // namespace

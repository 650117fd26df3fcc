/*
 * Checks the text helpers for times, decimal numbers, padding, sign extension and smoothing
 * factors with tables of inputs and exact results. Times are counted in hundredths of a second,
 * and text that cannot be parsed must raise EConvertError.
 */
#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include "classlib/sysutils.h"

namespace {

// 6123 is 1 * 6000 + 1 * 100 + 23, hence "01:01,23". Negative times show as zero, and minutes take
// a third digit rather than wrap at 100.
TEST(FormatTimeText, MinutesSecondsHundredths) {
  struct Case {
    int32_t T;
    const char* Expected;
  } cases[] = {
      {0, "00:00,00"}, {-5, "00:00,00"}, {6123, "01:01,23"}, {599999, "99:59,99"}, {600000, "100:00,00"},
      {99, "00:00,99"}, {5999, "00:59,99"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeText(c.T), c.Expected) << c.T;
}

// Digits are read at offsets 0-1, 3-4 and 6-7. A blank may stand for a leading zero but not follow
// a digit, so "1 :00,00" is refused.
TEST(ParseTimeText, FixedPositions) {
  struct Case {
    const char* Text;
    int32_t Expected;
  } cases[] = {
      {"01:01,23", 6123}, {"99:59,99", 599999}, {"00:00,00", 0},
      {"07-30.05", 7 * 6000 + 30 * 100 + 5},  // the separators are not looked at
      {" 1: 2, 3", 6000 + 200 + 3},            // a blank before a digit is allowed
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTimeText(c.Text), c.Expected) << c.Text;
  for (const char* bad : {"0a:00,00", "00:00,0x", "00:00", "", "1 :00,00"}) EXPECT_THROW(ParseTimeText(bad), EConvertError) << bad;
}

// Rounding happens twice, halves away from zero: first to four decimals, then to N. 1.005 lies
// just below its decimal value in binary, yet becomes 1.0050 first and so gives "1,01".
TEST(FormatFixedComma, RoundsToFourDecimalsAndWritesAComma) {
  struct Case {
    int32_t N;
    double X;
    const char* Expected;
  } cases[] = {
      {3, -0.5, "-0,500"},
      {1, 12345.67, "12345,7"},
      {2, 9.81, "9,81"},
      {1, 0.0, "0,0"},
      {2, -0.004, "0,00"},     // no negative zero
      {3, 0.00005, "0,000"},   // x * 10000 is 0.5000...02 in extended precision: rounds to 1,
      {4, 0.00005, "0,0001"},  //   i.e. 0.0001, which has no third decimal
      {4, 0.00015, "0,0001"},  // just below 1.5 in binary: rounds down
      {2, 1.005, "1,01"},      // r = 10050, written with two decimals
      {1, 0.15, "0,2"},
      {5, 1.23456789, "1,23460"},
      {1, -2.25, "-2,3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixedComma(c.N, c.X), c.Expected) << c.N << " " << c.X;
}

// N is a minimum width.
TEST(IntToZeroPadded, PadsButNeverCuts) {
  struct Case {
    uint32_t V;
    int32_t N;
    const char* Expected;
  } cases[] = {{7, 2, "07"}, {123, 2, "123"}, {0, 2, "00"}, {0, 1, "0"}, {0, 0, "0"}, {4294967295u, 12, "004294967295"}};
  for (const auto& c : cases) EXPECT_EQ(IntToZeroPadded(c.V, c.N), c.Expected) << c.V << " " << c.N;
}

// Values above 32768 have 65536 subtracted: 32769 becomes -32767. 32768 itself is left alone,
// unlike in a plain cast to 16 bits.
TEST(SignExtend16, KeepsThirtyTwoSevenSixtyEightPositive) {
  struct Case {
    int32_t X;
    int32_t Expected;
  } cases[] = {{32768, 32768}, {32769, -32767}, {65535, -1}, {200, 200}, {-5, -5}, {0, 0}, {32767, 32767}};
  for (const auto& c : cases) EXPECT_EQ(SignExtend16(c.X), c.Expected) << c.X;
}

// A single dash means 0; other text must be a number.
TEST(SmoothingFactorFromText, DashIsNoSmoothing) {
  struct Case {
    const char* Text;
    int32_t Expected;
  } cases[] = {{"-", 0}, {"2", 2}, {"16", 16}, {"128", 128}};
  for (const auto& c : cases) EXPECT_EQ(SmoothingFactorFromText(c.Text), c.Expected) << c.Text;
  EXPECT_THROW(SmoothingFactorFromText("--"), EConvertError);
  EXPECT_THROW(SmoothingFactorFromText(""), EConvertError);
}

}  // namespace

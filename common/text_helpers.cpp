/*
 * Turns numbers into display text and reads such text back, with integer arithmetic for the digits
 * wherever the value fits. The formatters build their digit groups with IntToZeroPadded. The
 * parsers share DecimalToInt, which raises EConvertError for anything but a complete 32-bit
 * integer; ParseTimeText first cuts its pairs out with CopyChars.
 */
#include "common/text_helpers.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "classlib/sysutils.h"

namespace {

// The integer conversion the time fields and smoothing choices go through: leading blanks,
// an optional sign, then decimal digits and nothing else.
int32_t DecimalToInt(std::string_view Text) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  if (i == Text.size()) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  int64_t value = 0;
  for (; i < Text.size(); ++i) {
    char c = Text[i];
    if (c < '0' || c > '9') throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
    value = value * 10 + (c - '0');
    // One more than the maximum passes here so that -2147483648 can be read; the check after the
    // sign is applied rejects +2147483648. Testing after each digit also keeps value from
    // overflowing on long input.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
      throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return int32_t(value);
}

// Characters From..From+Count-1 (1-based, counted in code points) of a UTF-8 text.
std::string_view CopyChars(std::string_view Text, size_t From, size_t Count) {
  size_t index = 1, start = Text.size(), end = Text.size();
  for (size_t pos = 0; pos <= Text.size(); ++pos) {
    // UTF-8 continuation bytes start no character. The loop also visits the position just past the
    // text, so a range may end there; for "01:23,45", From 4 and Count 2 give "23".
    if (pos < Text.size() && (static_cast<unsigned char>(Text[pos]) & 0xC0) == 0x80) continue;
    if (index == From) start = pos;
    if (index == From + Count) { end = pos; break; }
    ++index;
  }
  if (start > end) start = end;
  return Text.substr(start, end - start);
}

}  // namespace

std::string IntToZeroPadded(uint32_t V, int32_t N) {
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + V % 10));
    V /= 10;
  } while (int32_t(digits.size()) < N || V != 0);
  return digits;
}

std::string FormatTimeText(int32_t T) {
  if (T < 0) T = 0;
  int32_t minutes = T / 6000, seconds = (T / 100) % 60, hundredths = T % 100;
  return IntToZeroPadded(uint32_t(minutes), 2) + ":" + IntToZeroPadded(uint32_t(seconds), 2) + "," +
         IntToZeroPadded(uint32_t(hundredths), 2);
}

int32_t ParseTimeText(std::string_view Text) {
  // "01:23,45" gives 6000 + 2300 + 45 = 8345. The separators are not looked at; a text too short
  // for a pair leaves it empty, which DecimalToInt rejects.
  int32_t minutes = DecimalToInt(CopyChars(Text, 1, 2));
  int32_t seconds = DecimalToInt(CopyChars(Text, 4, 2));
  int32_t hundredths = DecimalToInt(CopyChars(Text, 7, 2));
  return minutes * 6000 + seconds * 100 + hundredths;
}

std::string FormatFixedComma(int32_t N, double X) {
  if (N < 1) N = 1;
  // The product is formed in extended precision, so that 0.00005 still rounds up.
  long double scaled = static_cast<long double>(X) * 10000.0L;
  // Infinity and NaN go this way too: converting them to int64_t would be undefined.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18L) {
    // Beyond the 64-bit range: write the number as it is.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", N, X);
    std::string text = buffer;
    for (char& c : text)
      if (c == '.') c = ',';
    return text;
  }
  int64_t r = static_cast<int64_t>(std::nearbyintl(scaled));
  // r / 10000 with N decimals, rounded on its decimal digits (half away from zero).
  bool negative = r < 0;
  uint64_t magnitude = negative ? uint64_t(0) - uint64_t(r) : uint64_t(r);
  // r holds only four decimals. For X = 1.25 and N = 1, r is 12500 and divisor 1000; the remainder
  // 500 rounds 12 up to 13, giving "1,3".
  int decimals = N < 4 ? N : 4;
  uint64_t divisor = 1;
  for (int i = decimals; i < 4; ++i) divisor *= 10;
  uint64_t scaledDigits = magnitude / divisor;
  if ((magnitude % divisor) * 2 >= divisor && divisor > 1) ++scaledDigits;
  uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string text = std::to_string(scaledDigits / unit) + "," +
                     IntToZeroPadded(uint32_t(scaledDigits % unit), decimals);
  text.append(size_t(N - decimals), '0');
  // -0.004 with two decimals rounds to 0 and is written "0,00", without a sign.
  if (negative && scaledDigits != 0) text.insert(text.begin(), '-');
  return text;
}

// Expects 0 to 65535: 65535 gives -1, and 32767 is unchanged.
int32_t SignExtend16(int32_t X) { return X > 32768 ? X - 65536 : X; }

int32_t SmoothingFactorFromText(std::string_view Text) {
  if (Text == "-") return 0;
  return DecimalToInt(Text);
}

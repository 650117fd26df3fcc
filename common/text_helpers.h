#pragma once
// Text and number helpers shared by the viewer and the controller windows: flight times as
// minutes, seconds and hundredths, numbers with a decimal comma, zero padding, signed 16-bit
// controller fields and the smoothing choices.
#include <cstdint>
#include <string>
#include <string_view>

// Hundredths of a second as "mm:ss,cc" (a negative time counts as 0; 100 minutes and more
// give three or more minute digits).
std::string FormatTimeText(int32_t T);
// Reads the fixed "mm:ss,cc" positions back into hundredths. A pair that is not a decimal
// number raises EConvertError.
int32_t ParseTimeText(std::string_view Text);
// X rounded to four decimals (ties to even), written with N decimals and a decimal comma,
// whatever the system's decimal separator is.
std::string FormatFixedComma(int32_t N, double X);
// V in decimal with at least N digits, filled with leading zeros.
std::string IntToZeroPadded(uint32_t V, int32_t N);
// A controller field formed as high byte * 256 + low byte, made signed. 32768 stays positive.
int32_t SignExtend16(int32_t X);
// "-" is 0 (no smoothing); any other text is a decimal integer (EConvertError otherwise).
int32_t SmoothingFactorFromText(std::string_view Text);

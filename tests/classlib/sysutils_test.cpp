// Number, date and string conversions of the SysUtils helpers, with both decimal separators.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "classlib/system.h"
#include "classlib/sysutils.h"

namespace {

// Checks the conversions between text and numbers, dates, booleans, file names and strings, mostly
// as tables of input and expected output. Dot and Comma build the two settings that number tests
// pass in directly. Functions that take no settings read the global FormatSettings, so their tests
// replace it through TSettingsScope for as long as they run. Where an error's text matters, the
// call sits in a try block that records a failure if nothing is thrown and compares the message if
// something is.
TFormatSettings Dot() {
  TFormatSettings F;
  F.DecimalSeparator = '.';
  F.ThousandSeparator = ',';
  return F;
}
// The thousands separator is a plain blank, so 1234.5678 with two decimals reads "1 234,57".
TFormatSettings Comma() {
  TFormatSettings F;
  F.DecimalSeparator = ',';
  F.ThousandSeparator = ' ';
  return F;
}

// Runs a block with FormatSettings replaced.
struct TSettingsScope {
  // The old settings are copied before they are overwritten. The destructor puts them back even
  // when a failed ASSERT or an exception leaves the test early, so later tests are not affected.
  explicit TSettingsScope(const TFormatSettings& F) : Saved(FormatSettings) { FormatSettings = F; }
  ~TSettingsScope() { FormatSettings = Saved; }
  TFormatSettings Saved;
};

// An exact half goes to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. The case
// of 1e15 + 0.5 is still an exact half in a double, and its even neighbour is 1e15.
TEST(Round, HalfToEven) {
  struct Case { double In; int64_t Out; };
  for (const Case& C : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-2.5, -2}, Case{-0.5, 0}, Case{3.5, 4},
                        Case{2.4999, 2}, Case{-3.5, -4}, Case{1e15 + 0.5, 1000000000000000}})
    EXPECT_EQ(Round(C.In), C.Out) << C.In;
  // The product rounds onto the half and the half goes to the even neighbour.
  EXPECT_EQ(Round(2.675L * 100), 268);
  EXPECT_EQ(Round(2.665L * 100), 266);
  EXPECT_EQ(Round(2.675L), 3);
  EXPECT_EQ(Round(2.5L), 2);
  // Trunc cuts toward zero, and Frac keeps the sign of its argument, so the two add up to the
  // value again.
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_THROW(Round(NAN), EInvalidOp);
  EXPECT_THROW(Round(1e30), EInvalidOp);
}

// A real that no integer holds is refused with its value named, never turned into another number.
TEST(Round, OutOfRangeNamesTheValue) {
  // The message writes the value with the global settings, so the dot in 9.22337203685478E18
  // depends on this scope.
  TSettingsScope Scope(Dot());
  const struct {
    int64_t (*Convert)(double);
    double In;
    const char* Message;
  } Cases[] = {
      {Round, 1e300, "'1E300' is outside the range of integers"},
      {Trunc, -1e300, "'-1E300' is outside the range of integers"},
      {Round, INFINITY, "'INF' is outside the range of integers"},
      {Trunc, NAN, "'NAN' is outside the range of integers"},
      {Trunc, 9223372036854775808.0, "'9.22337203685478E18' is outside the range of integers"},
  };
  for (const auto& C : Cases) {
    try {
      C.Convert(C.In);
      ADD_FAILURE() << C.In;
    } catch (const EInvalidOp& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  // The range is lopsided: 2 to the power 63, refused above, is one past INT64_MAX, but its
  // negative is exactly INT64_MIN and converts.
  EXPECT_EQ(Trunc(-9223372036854775808.0), INT64_MIN);
}

// Precision means something different for each kind of argument: the least number of digits for
// integers, with the sign not counted (-42 with .4 is "-0042"), the most characters for strings,
// the decimals for %f and %n, and the total of significant digits for %e, where .3 gives
// 1.23E+003.
TEST(Format, TableWithDotSeparator) {
  TFormatSettings F = Dot();
  int Dummy = 0;
  struct Case { const char* Fmt; std::vector<TFormatArg> Args; std::string Out; };
  // An index also moves the position for what follows: after "%0:s" a plain "%s" takes argument 1,
  // so the result is "b a b". A star takes its number from the arguments before the value itself.
  // Unlike Round, %f sends a half away from zero, so 2.5 becomes 3 and 2.25 with one decimal
  // becomes 2.3. A negative int shows as 32 bits under %u and %x.
  const std::vector<Case> Cases = {
      {"%d", {42}, "42"},
      {"[%5d]", {42}, "[   42]"},
      {"[%-5d]", {42}, "[42   ]"},
      {"%.4d", {-42}, "-0042"},
      {"%u", {-1}, "4294967295"},
      {"%x %X %.4x", {255, 255, 255}, "FF FF 00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%d", {int64_t(-9000000000)}, "-9000000000"},
      {"%s|%.2s|%5s|%-5s|", {"abc", "abc", "abc", "abc"}, "abc|ab|  abc|abc  |"},
      {"%.3s", {"Привет"}, "При"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|%-*d|", {5, 42, 4, 7}, "   42|7   |"},
      {"%.*f", {1, 2.25}, "2.3"},
      {"%f", {3.14159}, "3.14"},
      {"%.3f", {3.14159}, "3.142"},
      {"%.0f", {2.5}, "3"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-1234.5}, "-1.23E+003"},
      {"%g", {1234.5}, "1234.5"},
      {"%g", {1e20}, "1E020"},  // the general form writes no "+"
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {999.5}, "1,000"},
      {"%d%%", {50}, "50%"},
      {"%s", {'x'}, "x"},
      {"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
      {"%8.2f|", {-3.14159}, "   -3.14|"},
  };
  (void)Dummy;
  for (const Case& C : Cases) EXPECT_EQ(Format(C.Fmt, C.Args, F), C.Out) << C.Fmt;
}

TEST(Format, CommaSeparatorAndCurrency) {
  TFormatSettings F = Comma();
  EXPECT_EQ(Format("%.2f", {3.14159}, F), "3,14");
  EXPECT_EQ(Format("%n", {1234567.891}, F), "1 234 567,89");
  EXPECT_EQ(Format("%g", {0.5}, F), "0,5");
  F.CurrencyString = "$";
  // Format 0 puts the currency string right before the amount, and negative format 1 puts the
  // minus in front of both.
  F.CurrencyFormat = 0;
  F.NegCurrFormat = 1;
  F.DecimalSeparator = '.';
  F.ThousandSeparator = ',';
  EXPECT_EQ(Format("%m", {1234.5}, F), "$1,234.50");
  EXPECT_EQ(Format("%m", {-1234.5}, F), "-$1,234.50");
}

// The match between letter and argument is strict: an integer is not widened for %f, nor turned
// into text for %s. A format that ends before its letter, such as "%5", is an error too, not
// literal text.
TEST(Format, MismatchesRaiseTheConversionMessage) {
  struct Case { const char* Fmt; std::vector<TFormatArg> Args; };
  const std::vector<Case> Cases = {
      {"%d", {"abc"}}, {"%f", {42}}, {"%s", {42}}, {"%x", {1.5}}, {"%q", {1}}, {"%", {1}}, {"%5", {1}},
      {"%p", {42}},
  };
  for (const Case& C : Cases) {
    try {
      Format(C.Fmt, C.Args, Dot());
      ADD_FAILURE() << C.Fmt;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Format '" + std::string(C.Fmt) + "' invalid or incompatible with argument");
    }
  }
  // Too few arguments and an index past the last one fail like a wrong type does.
  EXPECT_THROW(Format("%d %d", {1}, Dot()), EConvertError);
  EXPECT_THROW(Format("%3:d", {1}, Dot()), EConvertError);
}

// Widths and indexes cannot make one call's text grow without bound: a width from the arguments
// counts only up to the largest one that may be written, and a format that reuses one argument
// with the largest width over and over stops once it has grown by 16 MB.
TEST(Format, WidthsAndIndexesAreBounded) {
  const size_t MB = 1 << 20;
  // The width asked for is 1048577, one more than the limit, and is cut to 1048576 rather than
  // refused. The same holds for a precision and for a width written in the format itself.
  EXPECT_EQ(Format("%*d", {int(MB) + 1, 7}, Dot()).size(), MB);
  EXPECT_EQ(Format("%.*d", {2000000000, 7}, Dot()).size(), MB);
  EXPECT_EQ(Format("%1048577d", {7}, Dot()).size(), MB);
  std::string Seventeen;
  // Each round formats argument 0 again at the full width of 1 MB, so 17 rounds would pass the 16
  // MB bound from a single small argument.
  for (int I = 0; I < 17; ++I) Seventeen += "%0:1048576d";
  try {
    Format(Seventeen, {7}, Dot());
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& E) {
    // The message quotes just the first 64 characters of the format, so a long format does not
    // make a long error.
    EXPECT_EQ(E.Message(), "Format '" + Seventeen.substr(0, 64) +
                               "...' makes a text more than 16 MB longer than its format and arguments");
  }
  // Text arguments are passed whole, however long: the bound is on what a call adds to them.
  const std::string Long(17 * MB, 'a');
  // The one character more is the bar from the format. The text itself is over 16 MB and still
  // passes.
  EXPECT_EQ(Format("%s|", {Long}, Dot()).size(), 17 * MB + 1);
}

// Fifteen significant digits hide the binary error, so 0.1 + 0.2 reads 0.3. The form changes to an
// exponent when the whole part needs more than fifteen digits, as 1E15 does and 123456789012345
// does not, and for small values between 0.0001 and 0.00001.
TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  struct Case { long double In; const char* Dot; const char* Comma; };
  const Case Cases[] = {
      {0.1, "0.1", "0,1"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {100, "100", "100"},
      {0, "0", "0"},
      {-2.5, "-2.5", "-2,5"},
      {1e15, "1E15", "1E15"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1e-5, "1E-5", "1E-5"},
      {0.0001, "0.0001", "0,0001"},
      {1.5e-10, "1.5E-10", "1,5E-10"},
      {1e100, "1E100", "1E100"},
      {0.1 + 0.2, "0.3", "0,3"},
      {12.345, "12.345", "12,345"},
      {INFINITY, "INF", "INF"},
      {-INFINITY, "-INF", "-INF"},
  };
  for (const Case& C : Cases) {
    // Both settings run on the same value, and the rows with no fraction must read the same in
    // each.
    EXPECT_EQ(FloatToStr(C.In, Dot()), C.Dot);
    EXPECT_EQ(FloatToStr(C.In, Comma()), C.Comma);
  }
  EXPECT_EQ(FloatToStr(NAN, Dot()), "NAN");
}

TEST(FloatToStrF, Formats) {
  TFormatSettings F = Dot();
  // Digits depends on the format: decimals for the fixed and number forms, but the least number of
  // exponent digits for the exponent and general forms. That is why 0.00012 with 0 ends in E-4 and
  // 123456 with 2 ends in E05.
  struct Case { long double In; TFloatFormat Fmt; int Prec, Digits; const char* Out; };
  // When the whole part has more digits than the precision allows, the result falls back to an
  // exponent: 1e20 in fixed form at 15 digits, and 123456 in general form at 4. Halves go away
  // from zero, so 0.125 gives 0.13 and -0.125 gives -0.13.
  const Case Cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234.57"},
      {1234.5678, ffNumber, 15, 2, "1,234.57"},
      {1234.5, ffExponent, 4, 2, "1.235E+03"},
      {0.00012, ffExponent, 3, 0, "1.20E-4"},
      {0.125, ffFixed, 15, 2, "0.13"},
      {-0.125, ffFixed, 15, 2, "-0.13"},
      {9.995, ffFixed, 15, 1, "10.0"},
      {1e20, ffFixed, 15, 2, "1E20"},
      {123.456, ffGeneral, 4, 0, "123.5"},
      {123456, ffGeneral, 4, 2, "1.235E05"},
      {-1234567, ffNumber, 15, 0, "-1,234,567"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FloatToStrF(C.In, C.Fmt, C.Prec, C.Digits, F), C.Out) << C.Out;
  EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 2, Comma()), "1 234,57");
}

// A 0 in the pattern forces a digit and a # shows one if it is there, so 0.5 under "#.##" has no
// leading zero. Up to three sections, split by semicolons, serve positive, negative and zero
// values. Quoted text and other characters are copied, and a percent sign is copied too, without
// multiplying by 100.
TEST(FormatFloat, Patterns) {
  struct Case { const char* Pattern; long double In; const char* Dot; const char* Comma; };
  // The section for zero is chosen after rounding, so 0.001 under two decimals prints "zero". An
  // empty negative section falls back to the first one with a minus in front. A literal between
  // digits keeps its place counted from the right, so 123 under "0-00" is 1-23, with the surplus
  // digit going out at the first placeholder.
  const Case Cases[] = {
      {"0.00", 3.14159, "3.14", "3,14"},
      {"0.00", 2.675, "2.67", "2,67"},  // 2.675 is stored just below the half
      {"#,##0.0", 1234567.89, "1,234,567.9", "1 234 567,9"},
      {"#,##0.00", 12.5, "12.50", "12,50"},
      {"0.###", 2.5, "2.5", "2,5"},
      {"0.###", 2, "2", "2"},
      {"0.###", 1.23456, "1.235", "1,235"},
      {"#.##", 0.5, ".5", ",5"},
      {"00000", 42, "00042", "00042"},
      {"0", -2.5, "-3", "-3"},
      {"0.00E+00", 1234.5, "1.23E+03", "1,23E+03"},
      {"0.0E-0", 0.00012, "1.2E-4", "1,2E-4"},
      {"\"Value: \"0.0' V'", 2, "Value: 2.0 V", "Value: 2,0 V"},
      {"0.00;(0.00);zero", -1.5, "(1.50)", "(1,50)"},
      {"0.00;(0.00);zero", 0, "zero", "zero"},
      {"0.00;(0.00);zero", 0.001, "zero", "zero"},
      {"0.00;(0.00)", 0, "0.00", "0,00"},
      {"0.00;", -1.5, "-1.50", "-1,50"},
      {"", 0.1, "0.1", "0,1"},
      {"0-00", 123, "1-23", "1-23"},
      {"##0.## %", 12.5, "12.5 %", "12,5 %"},
      {"#,##0.###", 1234.5678, "1,234.568", "1 234,568"},
      {"#,##0", -1234567, "-1,234,567", "-1 234 567"},
      {"0", 123456789012345678.0L, "123456789012345678", "123456789012345678"},
      {"0.00E+00", 987654321, "9.88E+08", "9,88E+08"},
      {"#,##0.0", 999999999999999999.0L, "999,999,999,999,999,999.0", "999 999 999 999 999 999,0"},
      {".00", 12.5, "12.50", "12,50"},
      {"0,000", 5, "0,005", "0 005"},
      {"'abc'", 5, "abc", "abc"},
      {"x", -5, "-x", "-x"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FormatFloat(C.Pattern, C.In, Dot()), C.Dot) << C.Pattern;
    EXPECT_EQ(FormatFloat(C.Pattern, C.In, Comma()), C.Comma) << C.Pattern;
  }
}

// The separator of the settings is the sole one accepted: "3,14" under the dot is refused as a
// whole, not read as 3. Leading and trailing blanks are allowed, but an unfinished exponent and a
// value too large for a double are not.
TEST(StrToFloat, SeparatorDecides) {
  struct Case { const char* In; bool DotOk; double DotValue; bool CommaOk; double CommaValue; };
  const Case Cases[] = {
      {"3.14", true, 3.14, false, 0},
      {"3,14", false, 0, true, 3.14},
      {" 2.5 ", true, 2.5, false, 0},
      {"-0.5", true, -0.5, false, 0},
      {"1e3", true, 1000, true, 1000},
      {"1E-2", true, 0.01, true, 0.01},
      {".5", true, 0.5, false, 0},
      {"+7", true, 7, true, 7},
      {"", false, 0, false, 0},
      {"abc", false, 0, false, 0},
      {"1e", false, 0, false, 0},
      {"1.2.3", false, 0, false, 0},
      {"1e999", false, 0, false, 0},
      {"-", false, 0, false, 0},
  };
  for (const Case& C : Cases) {
    // No row expects -99, so a first conversion that reports success without storing a value fails
    // the comparison.
    double V = -99;
    EXPECT_EQ(TryStrToFloat(C.In, V, Dot()), C.DotOk) << C.In;
    if (C.DotOk) { EXPECT_DOUBLE_EQ(V, C.DotValue) << C.In; }
    EXPECT_EQ(TryStrToFloat(C.In, V, Comma()), C.CommaOk) << C.In;
    if (C.CommaOk) { EXPECT_DOUBLE_EQ(V, C.CommaValue) << C.In; }
  }
  try {
    StrToFloat("1,5", Dot());
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'1,5' is not a valid floating point value");
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 4.5, Dot()), 4.5);
  // Round trip through the general form keeps the value.
  for (double D : {0.1, 123456.789, -1e-7, 6.02214076e23, 2.5e-300})
    for (const TFormatSettings& F : {Dot(), Comma()}) EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(D, F), F), D);
}

// Hex text is read as a 32-bit pattern, so $FFFFFFFF is -1, while the decimal 2147483648 is out of
// range and so is hex text of more than 32 bits. A leading blank is skipped, but a trailing one
// makes the text invalid.
TEST(StrToInt, DecimalAndHex) {
  struct Case { const char* In; bool Ok; int32_t Value; };
  const Case Cases[] = {
      {"123", true, 123},   {"-7", true, -7},   {"+5", true, 5},       {"$FF", true, 255},
      {"0x1A", true, 26},   {"-$10", true, -16}, {"$FFFFFFFF", true, -1}, {" 12", true, 12},
      {"12 ", false, 0},    {"", false, 0},      {"12a", false, 0},     {"2147483648", false, 0},
      {"-2147483648", true, INT32_MIN}, {"$", false, 0}, {"1.0", false, 0}, {"$1FFFFFFFF", false, 0},
  };
  for (const Case& C : Cases) {
    int32_t V = 0;
    EXPECT_EQ(TryStrToInt(C.In, V), C.Ok) << C.In;
    if (C.Ok) { EXPECT_EQ(V, C.Value) << C.In; }
  }
  EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
  EXPECT_EQ(StrToIntDef("zz", -3), -3);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'abc' is not a valid integer value");
  }
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum. A negative number shows every digit of its own type, eight for
  // 32 bits and sixteen for 64, so widening -1 before the call changes the text.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(size_t(0xABC), 0), "ABC");
  EXPECT_EQ(IntToStr(-12), "-12");
}

// The short form of true is -1, but reading accepts any nonzero number as true, in decimal or hex.
// Words are matched without regard to case or blanks around them.
TEST(BoolText, BothForms) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  struct Case { const char* In; bool Ok; bool Value; };
  for (const Case& C : {Case{"true", true, true}, Case{" FALSE ", true, false}, Case{"-1", true, true},
                        Case{"0", true, false}, Case{"2", true, true}, Case{"$0", true, false}, Case{"yes", false, false}}) {
    // Starting from the opposite of the expected value shows up a conversion that succeeds without
    // storing its result.
    bool V = !C.Value;
    EXPECT_EQ(TryStrToBool(C.In, V), C.Ok) << C.In;
    if (C.Ok) { EXPECT_EQ(V, C.Value) << C.In; }
  }
  try {
    StrToBool("yes");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'yes' is not a valid boolean value");
  }
}

TEST(DateTime, EncodeDecodeAndFormat) {
  // A date is a count of days from 30 December 1899, with the time of day as the fraction.
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  int Y, M, D, H, N, S, Z;
  // For a negative value the whole part counts back and the fraction still counts forward from
  // midnight: -1.5 is day -1, 29 December, at 0.5 of a day, which is noon.
  DecodeDate(-1.5, Y, M, D);
  DecodeTime(-1.5, H, N, S, Z);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N, S, Z}), (std::vector<int>{1899, 12, 29, 12, 0, 0, 0}));
  // The last millisecond of the day has to survive the trip through a fraction without slipping to
  // 998 or into the next day.
  DecodeTime(EncodeTime(23, 59, 59, 999), H, N, S, Z);
  EXPECT_EQ((std::vector<int>{H, N, S, Z}), (std::vector<int>{23, 59, 59, 999}));

  // Dot sets just the number separators, so the date patterns and separators expected below are
  // the defaults of TFormatSettings.
  TFormatSettings F = Dot();
  TDateTime T = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 45);
  struct Case { const char* Fmt; const char* Out; };
  // "mm" is the month unless it follows an hour, where it means minutes: "hh:mm" gives 07:08, but
  // "'mm' mm" gives "mm 03". A slash stands for the date separator of the settings, so "d/m/yy"
  // comes out with dots.
  const Case Cases[] = {
      {"dd.mm.yyyy", "05.03.2024"}, {"hh:nn:ss", "07:08:09"}, {"hh:mm", "07:08"}, {"yyyy", "2024"},
      {"yy", "24"},                 {"d/m/yy", "5.3.24"},     {"zzz", "045"},     {"h:n:s.z", "7:8:9.45"},
      {"\"at\" hh", "at 07"},       {"'mm' mm", "mm 03"},     {"mmm mmmm", "Mar March"},
      {"ddd dddd", "Tue Tuesday"},  {"c", "05.03.2024 07:08:09"}, {"ddddd", "05.03.2024"},
      {"hh:nn am/pm", "07:08 am"},  {"t", "07:08"},           {"tt", "07:08:09"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FormatDateTime(C.Fmt, T, F), C.Out) << C.Fmt;
  // With no fraction in the value, "c" leaves the time out.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), F), "05.03.2024");
  // The marker's letter case follows the format, and its presence switches the hour to the 12-hour
  // clock.
  EXPECT_EQ(FormatDateTime("h AMPM", EncodeTime(15, 0, 0, 0), F), "3 PM");
  // DateToStr, TimeToStr and the parsing calls below are given no settings, so the global ones
  // must match F from here on.
  TSettingsScope Scope(F);
  EXPECT_EQ(DateToStr(T), "05.03.2024");
  EXPECT_EQ(TimeToStr(T), "07:08:09");
  TDateTime Back;
  ASSERT_TRUE(TryStrToDate("05.03.2024", Back));
  EXPECT_DOUBLE_EQ(Back, EncodeDate(2024, 3, 5));
  // The parts are checked against the calendar, so 31 February is refused and does not roll over
  // into March.
  EXPECT_FALSE(TryStrToDate("31.02.2024", Back));
  EXPECT_FALSE(TryStrToDate("05.03.", Back));
  EXPECT_FALSE(TryStrToDate("05-03-2024", Back));
  ASSERT_TRUE(TryStrToDate("5.3.24", Back));  // two-digit years land near the current century
  EXPECT_DOUBLE_EQ(Back, EncodeDate(2024, 3, 5));
  ASSERT_TRUE(TryStrToTime("07:08:09", Back));
  EXPECT_DOUBLE_EQ(Back, EncodeTime(7, 8, 9, 0));
  // Days are numbered from Sunday as 1, so this Tuesday is 3.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);
}

// Only the dates of years 1 to 9999 are taken apart; a value beyond them is no date, and every
// conversion of it says so instead of making one up.
TEST(DateTime, ValuesOutsideTheCalendarAreRefused) {
  TSettingsScope Scope(Dot());
  int Y, M, D;
  // Noon of the last day is still inside: the upper limit applies to the day, not to the exact
  // value of its midnight.
  DecodeDate(EncodeDate(9999, 12, 31) + 0.5, Y, M, D);
  EXPECT_EQ((std::vector<int>{Y, M, D}), (std::vector<int>{9999, 12, 31}));
  DecodeDate(EncodeDate(1, 1, 1) - 0.5, Y, M, D);  // noon of the first day: the time is the fraction's size
  EXPECT_EQ((std::vector<int>{Y, M, D}), (std::vector<int>{1, 1, 1}));
  // The wrappers give calls with different parameters one signature, so that every conversion can
  // be tried with every bad value.
  const std::function<void(double)> Conversions[] = {
      [](double V) {
        int A, B, C;
        DecodeDate(V, A, B, C);
      },
      [](double V) {
        int A, B, C, E;
        DecodeTime(V, A, B, C, E);
      },
      [](double V) { DayOfWeek(V); },
      [](double V) { DateToStr(V); },
      [](double V) { DateTimeToStr(V); },
  };
  // The last two values are the nearest whole days outside the range, one after the final date and
  // one before the first.
  for (double V : {1e300, -1e300, double(INFINITY), double(NAN), EncodeDate(9999, 12, 31) + 1, EncodeDate(1, 1, 1) - 1})
    for (const auto& Convert : Conversions) {
      try {
        Convert(V);
        ADD_FAILURE() << V;
      } catch (const EConvertError& E) {
        // FloatToStr runs under the same global settings as the conversion, so the number in both
        // texts is written alike, including INF and NAN.
        EXPECT_EQ(E.Message(), "'" + FloatToStr(V) + "' is not a valid date and time");
      }
    }
}

TEST(Strings, CaseTrimQuotesAndReplace) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  // UpperCase and SameText change ASCII letters alone and leave Cyrillic as it is. The Ansi forms
  // cover other alphabets, but the sharp s stays because it has no single capital letter here.
  EXPECT_EQ(UpperCase("abcЖ"), "ABCЖ");
  EXPECT_EQ(AnsiUpperCase("абв ёжик Straße"), "АБВ ЁЖИК STRAßE");
  EXPECT_EQ(AnsiLowerCase("АБВ ЁЖИК ÀÉ"), "абв ёжик àé");
  EXPECT_TRUE(AnsiSameText("Привет", "пРИВЕТ"));
  EXPECT_FALSE(SameText("Привет", "пРИВЕТ"));
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_LT(AnsiCompareText("абв", "АБГ"), 0);
  EXPECT_LT(AnsiCompareText("ель", "ёж"), 0);  // Ё after Е
  EXPECT_LT(AnsiCompareText("ёж", "жук"), 0);
  // The Ansi comparison follows dictionary order, with "a" before "B" and lower case first among
  // equal letters. CompareStr goes by character codes, where "a" (97) comes after "B" (66), so the
  // two must not be mixed on one sorted list.
  EXPECT_LT(AnsiCompareStr("a", "B"), 0);
  EXPECT_LT(AnsiCompareStr("a", "A"), 0);
  EXPECT_EQ(AnsiCompareStr("Ёж", "Ёж"), 0);
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_GT(CompareStr("a", "B"), 0);
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  // Text that does not start with the quote character comes back unchanged.
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", {}), "a+b-c");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", {rfReplaceAll}), "a+b+c");
  EXPECT_EQ(StringReplace("Мир мИР", "мир", "X", {rfReplaceAll, rfIgnoreCase}), "X X");
  // An empty search text matches nothing, so the input is returned as it was.
  EXPECT_EQ(StringReplace("aaa", "", "x", {rfReplaceAll}), "aaa");
}

// Positions and lengths count code points from 1, not bytes, although each Cyrillic letter takes
// two bytes in UTF-8. The search from 4 skips the match at 3 and finds the one at 10.
TEST(Strings, CodePointIndices) {
  std::string S = "Привет, мир";
  EXPECT_EQ(Length(S), 11);
  EXPECT_EQ(Pos("мир", S), 9);
  EXPECT_EQ(Pos("x", S), 0);
  EXPECT_EQ(Pos("и", S, 4), 10);
  EXPECT_EQ(Copy(S, 1, 6), "Привет");
  // A count past the end is cut to what is there, and a start past the end gives an empty string.
  EXPECT_EQ(Copy(S, 9, 100), "мир");
  EXPECT_EQ(Copy(S, 50, 2), "");
  std::string D = S;
  Delete(D, 7, 5);
  EXPECT_EQ(D, "Привет");
  // Position 7 is one past the six letters left, so the insert appends.
  Insert("!", D, 7);
  EXPECT_EQ(D, "Привет!");
  Insert("«", D, 1);
  EXPECT_EQ(D, "«Привет!");
}

// The path keeps its trailing slash and the directory drops it, except for the root, where the
// slash is all there is. The extension starts at the last dot of the name, so the dot in "/a.b/c"
// does not count, and changing a missing extension appends the new one.
TEST(FileNames, Parts) {
  struct Case { const char* In; const char* Path; const char* Dir; const char* Name; const char* Ext; const char* Changed; };
  const Case Cases[] = {
      {"/home/u/log.bin", "/home/u/", "/home/u", "log.bin", ".bin", "/home/u/log.csv"},
      {"log", "", "", "log", "", "log.csv"},
      {"/a.b/c", "/a.b/", "/a.b", "c", "", "/a.b/c.csv"},
      {"/x", "/", "/", "x", "", "/x.csv"},
      {"arch.tar.gz", "", "", "arch.tar.gz", ".gz", "arch.tar.csv"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ExtractFilePath(C.In), C.Path) << C.In;
    EXPECT_EQ(ExtractFileDir(C.In), C.Dir) << C.In;
    EXPECT_EQ(ExtractFileName(C.In), C.Name) << C.In;
    EXPECT_EQ(ExtractFileExt(C.In), C.Ext) << C.In;
    EXPECT_EQ(ChangeFileExt(C.In, ".csv"), C.Changed) << C.In;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  // The root keeps its slash, since removing it would leave an empty path.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
}

TEST(Files, ExistRenameDeleteAndAge) {
  std::string Dir = std::string(::testing::TempDir()) + "f2_files_test/sub/deeper";
  // The directories are left in place afterwards, so a later run with the same temporary directory
  // finds them there and this call must still return true.
  ASSERT_TRUE(ForceDirectories(Dir));
  EXPECT_TRUE(DirectoryExists(Dir));
  std::string A = Dir + "/a.txt", B = Dir + "/b.txt";
  FILE* F = std::fopen(A.c_str(), "w");
  ASSERT_NE(F, nullptr);
  std::fclose(F);
  EXPECT_TRUE(FileExists(A));
  // A directory does not count as a file, even though the path exists.
  EXPECT_FALSE(FileExists(Dir));
  EXPECT_NE(FileAge(A), -1);
  TDateTime Age;
  ASSERT_TRUE(FileAge(A, Age));
  // Times are in days, so 1.0 / 24 allows an hour between the file's time and the clock.
  EXPECT_LT(std::fabs(Age - Now()), 1.0 / 24);
  EXPECT_TRUE(RenameFile(A, B));
  EXPECT_FALSE(FileExists(A));
  EXPECT_TRUE(DeleteFile(B));
  // Deleting a missing file returns false and throws nothing. FileAge reports the missing file as
  // -1.
  EXPECT_FALSE(DeleteFile(B));
  EXPECT_EQ(FileAge(B), -1);
}

TEST(Errors, AbortAndLastOSError) {
  EXPECT_THROW(Abort(), EAbort);
  try {
    RaiseLastOSError(2);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode, 2u);
    // Finding the text at position 0 checks the beginning of the message. What follows is the
    // system's own wording, so the next line asks just that there is some.
    EXPECT_EQ(E.Message().rfind("System Error.  Code: 2.\n", 0), 0u) << E.Message();
    EXPECT_GT(E.Message().size(), std::string("System Error.  Code: 2.\n").size());
  }
}

}  // namespace

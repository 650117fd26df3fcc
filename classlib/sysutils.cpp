/*
 * Converts numbers, dates and text to and from each other and wraps the file system and command
 * line. Most parsing sits in Try functions that report failure by their result; the raising and
 * defaulting forms are thin layers over them. Reals are first turned into one decimal record,
 * which the fixed, scientific, currency and pattern layouts then read. Overloads without a
 * settings argument share the global FormatSettings. String positions count characters from 1,
 * while the scanning underneath works on byte offsets into UTF-8.
 */
#include "classlib/sysutils.h"
#include "platform/core/ascii_case.h"

#include <locale.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <algorithm>

#include "classlib/system.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/locale.h"
#include "platform/core/whole_files.h"

// Only the two separators are set here: a decimal point pairs with a comma for thousands, any
// other decimal separator with a space. The remaining fields keep the defaults of the type.
TFormatSettings LocaleFormatSettings() {
  TFormatSettings S;
  S.DecimalSeparator = GetLocaleDecimalSeparator();
  S.ThousandSeparator = S.DecimalSeparator == '.' ? ',' : ' ';
  return S;
}

// Constant-initialised so that code running during static initialisation finds valid settings;
// the locale's separators are applied just after. clang 14 (the fuzzing build) cannot
// constant-initialise the strings in it and initialises it first thing instead.
#if defined(__clang__) && __clang_major__ < 15
[[clang::init_priority(101)]] TFormatSettings FormatSettings{};
#else
constinit TFormatSettings FormatSettings{};
#endif
namespace {
// The variable exists for the side effect of its initialiser. Copying just the two separators
// leaves alone whatever earlier start-up code has put into the other fields.
const bool LocaleApplied = [] {
  TFormatSettings L = LocaleFormatSettings();
  FormatSettings.DecimalSeparator = L.DecimalSeparator;
  FormatSettings.ThousandSeparator = L.ThousandSeparator;
  return true;
}();
}  // namespace

TSysLocale SysLocale{LocaleReadsRightToLeft()};

// ---------------------------------------------------------------------------------------------
// Integers

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

// The cast keeps the bit pattern, so -1 comes out as sixteen F digits and not with a minus sign.
std::string IntToHex(int64_t Value, int Digits) { return IntToHex(uint64_t(Value), Digits); }

// Takes the lowest four bits each time and puts the digit in front. The loop body runs once even
// for 0, which gives "0". Digits is only a minimum: 255 gives "00FF" for 4 and "FF" for 1.
std::string IntToHex(uint64_t Value, int Digits) {
  static const char Hex[] = "0123456789ABCDEF";
  uint64_t U = Value;
  std::string S;
  do {
    S.insert(S.begin(), Hex[U & 15]);
    U >>= 4;
  } while (U);
  if (int(S.size()) < Digits) S.insert(0, size_t(Digits) - S.size(), '0');
  return S;
}

// Scans blanks, a sign, an optional $ or 0x prefix and then digits to the very end. The magnitude
// is gathered unsigned so that overflow can be tested before each step. Value is written only on
// success.
bool TryStrToInt64(std::string_view S, int64_t& Value) {
  size_t I = 0;
  while (I < S.size() && (S[I] == ' ' || S[I] == '\t')) ++I;  // leading blanks are allowed, trailing ones not
  bool Neg = false;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) Neg = S[I++] == '-';
  bool HexForm = false;
  if (I < S.size() && S[I] == '$') { HexForm = true; ++I; }
  else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) { HexForm = true; I += 2; }
  // Empty text, a lone sign and a bare prefix end here, since a digit must follow.
  if (I >= S.size()) return false;
  uint64_t Acc = 0;
  for (; I < S.size(); ++I) {
    char C = S[I];
    int D;
    if (C >= '0' && C <= '9') D = C - '0';
    else if (HexForm && C >= 'a' && C <= 'f') D = C - 'a' + 10;
    else if (HexForm && C >= 'A' && C <= 'F') D = C - 'A' + 10;
    else return false;
    if (HexForm) {
      // Any of the top four bits would be shifted out by the next digit. Leading zeros do no harm,
      // so only the seventeenth significant digit fails.
      if (Acc >> 60) return false;
      Acc = Acc * 16 + uint64_t(D);
    } else {
      // Tests Acc * 10 + D against the unsigned maximum without computing it, so the sum cannot
      // wrap round to a small number. The narrower Int64 limits are applied after the loop.
      if (Acc > (UINT64_MAX - uint64_t(D)) / 10) return false;
      Acc = Acc * 10 + uint64_t(D);
    }
  }
  if (HexForm) {
    // Hexadecimal text is a bit pattern: $FFFFFFFFFFFFFFFF is -1.
    Value = Neg ? -int64_t(Acc) : int64_t(Acc);
    return true;
  }
  if (Neg) {
    // The negative side reaches one further: 9223372036854775808 is accepted only with a minus
    // sign. Subtracting from 0 in unsigned arithmetic forms it without signed overflow.
    if (Acc > uint64_t(INT64_MAX) + 1) return false;
    Value = int64_t(0 - Acc);
  } else {
    if (Acc > uint64_t(INT64_MAX)) return false;
    Value = int64_t(Acc);
  }
  return true;
}

bool TryStrToInt(std::string_view S, int32_t& Value) {
  int64_t V;
  if (!TryStrToInt64(S, V)) return false;
  // After a successful parse these characters can only come from the prefix, so finding one tells
  // the form.
  bool HexForm = S.find('$') != std::string_view::npos || S.find('x') != std::string_view::npos || S.find('X') != std::string_view::npos;
  if (HexForm && V >= 0 && V <= int64_t(UINT32_MAX)) V = int32_t(uint32_t(V));  // $FFFFFFFF is -1
  // Decimal 4294967295 is refused here, because only the hexadecimal form was folded to 32 bits
  // above.
  if (V < INT32_MIN || V > INT32_MAX) return false;
  Value = int32_t(V);
  return true;
}

int32_t StrToInt(std::string_view S) {
  int32_t V;
  if (!TryStrToInt(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return V;
}

int64_t StrToInt64(std::string_view S) {
  int64_t V;
  if (!TryStrToInt64(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return V;
}

// The default stands in for numbers out of range as well as for text that is no number.
int32_t StrToIntDef(std::string_view S, int32_t Default) {
  int32_t V;
  return TryStrToInt(S, V) ? V : Default;
}

int64_t StrToInt64Def(std::string_view S, int64_t Default) {
  int64_t V;
  return TryStrToInt64(S, V) ? V : Default;
}

std::string BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? "True" : "False";
  // Both results read back through TryStrToBool, which takes any nonzero number as true.
  return B ? "-1" : "0";
}

// Tries the words first and then numbers. The real parser knows decimal digits only, so the
// integer parser is still needed for forms such as $1.
bool TryStrToBool(std::string_view S, bool& Value) {
  std::string T = Trim(S);
  if (SameText(T, "True")) { Value = true; return true; }
  if (SameText(T, "False")) { Value = false; return true; }
  double D;
  if (TryStrToFloat(T, D)) { Value = D != 0; return true; }
  int64_t L;
  if (TryStrToInt64(T, L)) { Value = L != 0; return true; }
  return false;
}

bool StrToBool(std::string_view S) {
  bool B;
  if (!TryStrToBool(S, B)) throw EConvertError("'" + std::string(S) + "' is not a valid boolean value");
  return B;
}

bool StrToBoolDef(std::string_view S, bool Default) {
  bool B;
  return TryStrToBool(S, B) ? B : Default;
}

// ---------------------------------------------------------------------------------------------
// Reals

namespace {

// A decimal form of a real: Value = 0.Digits * 10^Exponent (Digits without trailing zeros).
struct TFloatRec {
  bool Negative = false;
  // Places the decimal point relative to the first digit: 123.45 has Digits "12345" and Exponent
  // 3, while 0.05 has "5" and -1.
  int Exponent = 0;
  // Empty for zero and for a value that was rounded to zero; callers test this to recognise both.
  std::string Digits;
  bool Nan = false, Inf = false;
};

// Rounds half away from zero, keeping at most Precision significant digits and at most Decimals
// digits after the decimal point.
TFloatRec FloatToDecimal(long double Value, int Precision, int Decimals) {
  // Works on decimal text: writes out 41 digits, finds how many to keep, and rounds the text at
  // that place. The layouts below depend on the record having no trailing zeros and no sign on a
  // zero.
  TFloatRec R;
  if (std::isnan(Value)) { R.Nan = true; return R; }
  if (std::isinf(Value)) { R.Inf = true; R.Negative = Value < 0; return R; }
  R.Negative = std::signbit(Value);
  // Negative zero has its sign bit set; clearing the flag keeps a minus sign off the output.
  if (Value == 0) { R.Negative = false; return R; }
  // The first 41 significant digits (correctly rounded at the last) and the decimal exponent.
  std::string All;
  int E10 = 0;
  const long double A = std::fabs(Value);
  if (A < 1e18L && A == std::floor(A)) {
    // A whole number: its digits and zeros, without the multi-precision printing (axis labels
    // format thousands of these per drawing).
    char Buf[24];
    // A whole number below 1e18 has at most 18 digits, so the buffer has room.
    const auto End = std::to_chars(Buf, Buf + sizeof Buf, static_cast<unsigned long long>(A)).ptr;
    All.assign(Buf, End);
    E10 = int(All.size()) - 1;
    // Padding to 41 digits gives the rounding step below the same length of text as the printed
    // forms.
    All.resize(41, '0');
  } else {
    char Buf[96];
    if (static_cast<long double>(static_cast<double>(A)) == A) {
      // A double (what the program's values are): the same digits from the exact conversion
      // of the library, which does without multi-precision arithmetic.
      *std::to_chars(Buf, Buf + sizeof Buf - 1, static_cast<double>(A), std::chars_format::scientific, 40).ptr = 0;
    } else {
      std::snprintf(Buf, sizeof Buf, "%.40Le", A);
    }
    // Collects the digits of the mantissa and skips the point, which snprintf takes from the
    // locale and may be a comma. From 1.2345e+02 this leaves "12345" and E10 as 2.
    const char* P = Buf;
    for (; *P && *P != 'e'; ++P)
      if (*P >= '0' && *P <= '9') All += *P;
    E10 = std::atoi(P + 1);
  }
  R.Exponent = E10 + 1;
  // Decimals count from the point, so the integer digits are added to them: 1234.5678 with two
  // decimals has Exponent 4 and keeps 6 digits, unless Precision is smaller.
  int Keep = std::min(Precision, R.Exponent + Decimals);
  // The first digit lies more than one place beyond the cut, so no carry can reach it: 0.004 with
  // one decimal has Exponent -2 and Keep -1. The result is zero.
  if (Keep < 0) { R.Negative = false; R.Exponent = 0; return R; }
  // Leaves at least one digit after the cut for the rounding test.
  if (Keep >= int(All.size())) Keep = int(All.size()) - 1;
  std::string D = All.substr(0, size_t(Keep));
  // Keep may be 0 here. 0.06 with one decimal keeps no digit, but its 6 rounds up, and the branch
  // for a carry past the front turns it into 0.1.
  if (All[size_t(Keep)] >= '5') {
    int I = Keep - 1;
    while (I >= 0 && D[size_t(I)] == '9') D[size_t(I--)] = '0';
    // The carry ran out of the first digit. 999.5 without decimals keeps "999", which becomes
    // "000" and then "1000" with Exponent 4; the extra digit is dropped to hold the length at
    // Keep.
    if (I < 0) { D.insert(D.begin(), '1'); ++R.Exponent; if (int(D.size()) > std::max(Keep, 1)) D.pop_back(); }
    else ++D[size_t(I)];
  }
  while (!D.empty() && D.back() == '0') D.pop_back();
  // The value was rounded away, so its sign goes too: -0.001 with two decimals prints without a
  // minus.
  if (D.empty()) { R.Negative = false; R.Exponent = 0; }
  R.Digits = D;
  return R;
}

// Call this only once Nan or Inf is known to be set, as any other record would come out as INF.
std::string SpecialText(const TFloatRec& R) {
  if (R.Nan) return "NAN";
  return R.Negative ? "-INF" : "INF";
}

// Integer part digits of R, with thousand separators when Sep is not 0.
std::string IntegerPart(const TFloatRec& R, char Sep) {
  // Places past the stored digits are zeros, because trailing zeros were stripped: Digits "12"
  // with Exponent 4 gives "1200".
  std::string S;
  if (R.Exponent <= 0) S = "0";
  else
    for (int I = 0; I < R.Exponent; ++I) S += I < int(R.Digits.size()) ? R.Digits[size_t(I)] : '0';
  if (Sep) {
    std::string G;
    int N = int(S.size());
    for (int I = 0; I < N; ++I) {
      // A separator goes in front of a digit when a multiple of three digits is left, so 1234567
      // breaks before the 2 and before the 5.
      if (I > 0 && (N - I) % 3 == 0) G += Sep;
      G += S[size_t(I)];
    }
    S = G;
  }
  return S;
}

// Reads from the decimal point, which lies Exponent digits into the text. For 0.05 the first index
// is -1 and yields the zero after the point, the next one yields the 5.
std::string FractionDigits(const TFloatRec& R, int Count) {
  std::string S;
  for (int I = 0; I < Count; ++I) {
    int Idx = R.Exponent + I;
    S += Idx >= 0 && Idx < int(R.Digits.size()) ? R.Digits[size_t(Idx)] : '0';
  }
  return S;
}

std::string ExponentText(int E, int MinDigits, bool PlusSign) {
  std::string S = E < 0 ? "-" : PlusSign ? "+" : "";
  std::string D = std::to_string(std::abs(E));
  if (int(D.size()) < MinDigits) D.insert(0, size_t(MinDigits) - D.size(), '0');
  return S + D;
}

// With KeepZeros the mantissa is filled up to MantissaDigits, otherwise it is as short as the
// digits allow: 1500 at four digits is 1.500E+3 in the first form and 1.5E3 in the second.
std::string ScientificText(const TFloatRec& R, int MantissaDigits, int ExpDigits, bool PlusSign, bool KeepZeros, char Dec) {
  std::string S = R.Negative ? "-" : "";
  std::string D = R.Digits.empty() ? "0" : R.Digits;
  if (KeepZeros && int(D.size()) < MantissaDigits) D.append(size_t(MantissaDigits) - D.size(), '0');
  S += D[0];
  if (D.size() > 1) { S += Dec; S += D.substr(1); }
  // The record has its point before the first digit and scientific text has it after, hence one
  // less.
  int E = R.Digits.empty() ? 0 : R.Exponent - 1;
  return S + "E" + ExponentText(E, ExpDigits, PlusSign);
}

// Number arrives without a sign; the negative layouts add the minus or the brackets themselves. A
// code outside the listed cases takes the last layout.
std::string CurrencyText(const std::string& Number, bool Negative, const TFormatSettings& F) {
  const std::string& C = F.CurrencyString;
  if (!Negative) {
    switch (F.CurrencyFormat) {
      case 0: return C + Number;
      case 1: return Number + C;
      case 2: return C + " " + Number;
      default: return Number + " " + C;
    }
  }
  switch (F.NegCurrFormat) {
    case 0: return "(" + C + Number + ")";
    case 1: return "-" + C + Number;
    case 2: return C + "-" + Number;
    case 3: return C + Number + "-";
    case 4: return "(" + Number + C + ")";
    case 5: return "-" + Number + C;
    case 6: return Number + "-" + C;
    case 7: return Number + C + "-";
    case 8: return "-" + Number + " " + C;
    case 9: return "-" + C + " " + Number;
    case 10: return Number + " " + C + "-";
    case 11: return C + " " + Number + "-";
    case 12: return C + " -" + Number;
    case 13: return Number + "- " + C;
    case 14: return "(" + C + " " + Number + ")";
    default: return "(" + Number + " " + C + ")";
  }
}

}  // namespace

std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& F) {
  // Whatever the caller asks for, between 1 and 18 significant digits are used.
  Precision = std::clamp(Precision, 1, 18);
  const char Dec = F.DecimalSeparator;
  switch (Format) {
    case TFloatFormat::ffGeneral: {
      // So many decimals are allowed that Precision alone limits the digits.
      TFloatRec R = FloatToDecimal(Value, Precision, 9999);
      if (R.Nan || R.Inf) return SpecialText(R);
      if (R.Digits.empty()) return "0";
      // Plain notation covers Exponent -3 up to Precision: 0.00012 is still written out, while
      // 0.000012 becomes 1.2E-5.
      if (R.Exponent > Precision || R.Exponent < -3)
        return ScientificText(R, 0, std::clamp(Digits, 0, 4), false, false, Dec);
      std::string S = R.Negative ? "-" : "";
      S += IntegerPart(R, 0);
      // The digits not used by the integer part form the fraction. For 0.05 this is 1 - (-1), so
      // two places are written, the first of them a zero.
      int Frac = int(R.Digits.size()) - R.Exponent;
      if (Frac > 0) { S += Dec; S += FractionDigits(R, Frac); }
      return S;
    }
    case TFloatFormat::ffExponent: {
      TFloatRec R = FloatToDecimal(Value, Precision, 9999);
      if (R.Nan || R.Inf) return SpecialText(R);
      return ScientificText(R, Precision, std::clamp(Digits, 0, 4), true, true, Dec);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      // A negative count asks for the number of decimals in the settings. This has to come before
      // the clamp, which would turn it into 0.
      if (Format == TFloatFormat::ffCurrency && Digits < 0) Digits = F.CurrencyDecimals;
      Digits = std::clamp(Digits, 0, 18);
      // A first pass at full precision, to learn how many integer digits the rounded value has.
      TFloatRec R = FloatToDecimal(Value, 18, Digits);
      if (R.Nan || R.Inf) return SpecialText(R);
      // More integer digits than Precision can hold go to the general form, which then uses
      // scientific notation. Currency is written out in full instead.
      if (R.Exponent > Precision && Format != TFloatFormat::ffCurrency)
        return FloatToStrF(Value, TFloatFormat::ffGeneral, Precision, 0, F);
      // Precision limits the significant digits; repeat the rounding with it.
      R = FloatToDecimal(Value, Format == TFloatFormat::ffCurrency ? 18 : Precision, Digits);
      std::string Number = IntegerPart(R, Format == TFloatFormat::ffFixed ? 0 : F.ThousandSeparator);
      if (Digits > 0) { Number += Dec; Number += FractionDigits(R, Digits); }
      if (Format == TFloatFormat::ffCurrency) return CurrencyText(Number, R.Negative, F);
      return (R.Negative ? "-" : "") + Number;
    }
  }
  return {};
}

std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}
// Fifteen significant digits hide the binary tail of a double, so 0.1 prints as 0.1. They are not
// always enough to read the same double back.
std::string FloatToStr(long double Value, const TFormatSettings& F) { return FloatToStrF(Value, ffGeneral, 15, 0, F); }
std::string FloatToStr(long double Value) { return FloatToStr(Value, FormatSettings); }

namespace {

// One section of a number pattern, measured in advance so that ApplySection knows how many places
// there are before it writes the first digit.
struct TPatternSection {
  // A view into the caller's pattern, which has to outlive this record.
  std::string_view Text;
  // Literals before and after the first placeholder or point. They serve the scientific form and
  // sections without placeholders; the fixed form walks Text again to keep each literal in its
  // place.
  std::string Prefix, Suffix;
  int IntZeros = 0;      // '0' placeholders left of the point counted from the first '0'
  int IntPlaces = 0;     // all placeholders left of the point
  int MinDecimals = 0;   // '0' after the point
  int MaxDecimals = 0;   // '0' and '#' after the point
  bool Thousands = false;
  bool HasPoint = false;
  bool Scientific = false;
  bool ExpPlus = false;
  char ExpChar = 'E';
  int ExpDigits = 0;
  bool HasPlaceholder = false;
};

TPatternSection ParseSection(std::string_view P) {
  TPatternSection S;
  S.Text = P;
  bool SeenPlaceholder = false, AfterPoint = false, Done = false, SeenZero = false;
  // Points at the literal being collected. It moves to the suffix at the first placeholder or
  // point and stays there.
  std::string* Lit = &S.Prefix;
  for (size_t I = 0; I < P.size(); ++I) {
    char C = P[I];
    if (C == '"' || C == '\'') {
      size_t End = P.find(C, I + 1);
      // A quote that is not closed runs to the end of the section.
      if (End == std::string_view::npos) End = P.size();
      *Lit += P.substr(I + 1, End - I - 1);
      I = End;
      continue;
    }
    if (!Done && (C == '0' || C == '#')) {
      SeenPlaceholder = true;
      S.HasPlaceholder = true;
      if (AfterPoint) {
        ++S.MaxDecimals;
        // The last 0 after the point sets the minimum, whatever # stands before it: ".0#0#" has
        // MinDecimals 3 and MaxDecimals 4.
        if (C == '0') S.MinDecimals = S.MaxDecimals;
      } else {
        ++S.IntPlaces;
        if (C == '0') SeenZero = true;
        // Once a 0 has been seen, a later # counts as a zero place too: "#0##" has four places and
        // three zeros.
        if (SeenZero) ++S.IntZeros;
      }
      Lit = &S.Suffix;
      continue;
    }
    if (!Done && C == '.' && !AfterPoint) { AfterPoint = true; S.HasPoint = true; Lit = &S.Suffix; continue; }
    // A comma before the point turns grouping on wherever it stands; one after the point is just
    // dropped.
    if (!Done && C == ',' ) { if (!AfterPoint) S.Thousands = true; continue; }
    // An E is an exponent only after a placeholder and with a sign right behind it, so the E of "0
    // EUR" stays a literal.
    if (!Done && SeenPlaceholder && (C == 'E' || C == 'e') && I + 1 < P.size() && (P[I + 1] == '+' || P[I + 1] == '-')) {
      S.Scientific = true;
      S.ExpChar = C;
      S.ExpPlus = P[I + 1] == '+';
      I += 2;
      while (I < P.size() && P[I] == '0') { ++S.ExpDigits; ++I; }
      // Steps back onto the last character used, because the loop adds one itself.
      --I;
      Done = true;
      Lit = &S.Suffix;
      continue;
    }
    if (SeenPlaceholder || AfterPoint) Lit = &S.Suffix;
    *Lit += C;
  }
  return S;
}

// Splits at semicolons outside quotes. Empty sections are kept, since the position of a section
// decides its role. There is at least one section in the result, which FormatFloat relies on when
// it takes the first.
std::vector<std::string_view> SplitSections(std::string_view P) {
  std::vector<std::string_view> R;
  size_t Start = 0;
  for (size_t I = 0; I < P.size(); ++I) {
    char C = P[I];
    if (C == '"' || C == '\'') {
      size_t End = P.find(C, I + 1);
      I = End == std::string_view::npos ? P.size() : End;
      continue;
    }
    if (C == ';') { R.push_back(P.substr(Start, I - Start)); Start = I + 1; }
  }
  R.push_back(P.substr(Start));
  return R;
}

// Writes Value by one parsed section. Sign is false for the negative and zero sections: they
// receive a value without a sign and show what their own literals say.
std::string ApplySection(const TPatternSection& S, long double Value, bool Sign, const TFormatSettings& F) {
  if (!S.HasPlaceholder) return (Sign && Value < 0 ? "-" : "") + S.Prefix + S.Suffix;
  std::string Number;
  bool Negative = false;
  if (S.Scientific) {
    int IntDigits = std::max(S.IntPlaces, 1);
    int Precision = std::min(IntDigits + S.MaxDecimals, 18);
    TFloatRec R = FloatToDecimal(Value, Precision, 9999);
    if (R.Nan || R.Inf) return SpecialText(R);
    Negative = R.Negative;
    // The mantissa has IntDigits digits before the point, and the exponent is counted from there:
    // 12345 in "00.0E+0" has Exponent 5, so it is written as 12.3E+3.
    int E = R.Digits.empty() ? 0 : R.Exponent - IntDigits;
    TFloatRec M = R;
    M.Exponent = IntDigits;
    Number = IntegerPart(M, S.Thousands ? F.ThousandSeparator : 0);
    // Zero has no digits to place, so the zeros the pattern asks for are written, at least one.
    if (R.Digits.empty()) Number = std::string(size_t(std::max(S.IntZeros, 1)), '0');
    std::string Frac = FractionDigits(M, S.MaxDecimals);
    while (int(Frac.size()) > S.MinDecimals && Frac.back() == '0') Frac.pop_back();
    if (!Frac.empty()) Number += F.DecimalSeparator + Frac;
    Number += S.ExpChar + ExponentText(E, S.ExpDigits, S.ExpPlus);
    return (Sign && Negative ? "-" : "") + S.Prefix + Number + S.Suffix;
  }
  // Fixed form: digits go to their placeholders and literals stay where the pattern has them
  // ("0-00" writes 123 as "1-23"); integer digits beyond the placeholders go before the first.
  TFloatRec R = FloatToDecimal(Value, 18, S.MaxDecimals);
  if (R.Nan || R.Inf) return SpecialText(R);
  // Left empty for values below 1, so that "#.00" writes 0.5 as ".50". Where a zero is wanted, the
  // 0 placeholder supplies it.
  std::string Int = R.Exponent > 0 ? IntegerPart(R, 0) : "";
  std::string Frac = FractionDigits(R, S.MaxDecimals);
  while (int(Frac.size()) > S.MinDecimals && Frac.back() == '0') Frac.pop_back();
  const int NInt = int(Int.size());
  std::string Out = Sign && R.Negative ? "-" : "";
  // Called right after a digit is written, with the place value of that digit; the separator
  // follows places 4, 7 and so on.
  auto Separator = [&](int Place) {
    if (S.Thousands && F.ThousandSeparator && Place > 1 && (Place - 1) % 3 == 0) Out += F.ThousandSeparator;
  };
  bool IntStarted = false, AfterPoint = false;
  int Place = S.IntPlaces;  // place value of the next integer placeholder (1 = units)
  size_t FracIndex = 0;
  // Writes the integer digits the pattern has no place for, once the literals in front are out.
  // 12345 in "0-00" has three places, so "12" comes first and the result is "123-45".
  auto StartInteger = [&](int Placeholders) {
    IntStarted = true;
    for (int Q = NInt; Q > Placeholders; --Q) {
      Out += Int[size_t(NInt - Q)];
      Separator(Q);
    }
  };
  const std::string_view P = S.Text;
  for (size_t I = 0; I < P.size(); ++I) {
    char C = P[I];
    if (C == '"' || C == '\'') {
      size_t End = P.find(C, I + 1);
      if (End == std::string_view::npos) End = P.size();
      Out += P.substr(I + 1, End - I - 1);
      I = End;
      continue;
    }
    if (C == '0' || C == '#') {
      if (AfterPoint) {
        // Optional zeros have been removed from Frac already, so the placeholders left over write
        // nothing.
        if (FracIndex < Frac.size()) Out += Frac[FracIndex];
        ++FracIndex;
        continue;
      }
      if (!IntStarted) StartInteger(S.IntPlaces);
      int Q = Place--;
      // Places to the left of the number get a zero only within IntZeros: 5 in "#00" skips the
      // first place, fills the second and gives "05".
      if (Q <= NInt) {
        Out += Int[size_t(NInt - Q)];
        Separator(Q);
      } else if (Q <= S.IntZeros) {
        Out += '0';
        Separator(Q);
      }
      continue;
    }
    if (!AfterPoint && C == '.') {
      AfterPoint = true;
      // A pattern such as ".00" has no integer placeholder, so the whole integer part goes out
      // just before the point.
      if (!IntStarted) StartInteger(0);
      // With no fraction left the separator is dropped too: "0.##" writes 5 as "5".
      if (!Frac.empty()) Out += F.DecimalSeparator;
      continue;
    }
    if (C == ',') continue;
    Out += C;
  }
  return Out;
}

}  // namespace

// Chooses among up to three sections, for positive, negative and zero values, and hands the value
// to ApplySection. An empty pattern means the general form, and NaN and infinities are answered
// before any section is looked at.
std::string FormatFloat(std::string_view Pattern, long double Value, const TFormatSettings& F) {
  if (Pattern.empty()) return FloatToStrF(Value, ffGeneral, 15, 0, F);
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  std::vector<std::string_view> Sections = SplitSections(Pattern);
  std::vector<TPatternSection> Parsed;
  for (auto Sec : Sections) Parsed.push_back(ParseSection(Sec));
  const TPatternSection& First = Parsed[0];
  // An empty second section counts as absent, and the first then writes the value with a minus:
  // "0.0;;zero" turns -5 into "-5.0".
  if (Value < 0 && Sections.size() >= 2 && !Sections[1].empty()) {
    std::string Pos = ApplySection(Parsed[1], -Value, false, F);
    // A negative value that rounds to zero takes the zero section.
    TPatternSection Probe = Parsed[1];
    if (Sections.size() >= 3 && !Sections[2].empty() && FloatToDecimal(-Value, 18, Probe.MaxDecimals).Digits.empty())
      return ApplySection(Parsed[2], 0, false, F);
    return Pos;
  }
  // A value the first section would show as zero counts as zero: "0.0;-0.0;nil" writes 0.01 as
  // "nil". Scientific sections are left out of this test, as their mantissa keeps the digits of
  // even a tiny value.
  bool RoundsToZero = Value == 0 || (!First.Scientific && FloatToDecimal(Value, 18, First.MaxDecimals).Digits.empty());
  if (RoundsToZero && Sections.size() >= 3 && !Sections[2].empty()) return ApplySection(Parsed[2], 0, false, F);
  return ApplySection(First, Value, true, F);
}

std::string FormatFloat(std::string_view Pattern, long double Value) { return FormatFloat(Pattern, Value, FormatSettings); }

// Checks the syntax itself while copying the text into C notation. The library conversion
// therefore sees only accepted forms, and words such as "inf", hexadecimal reals and thousand
// separators are refused. Value is written only on success.
bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& F) {
  size_t B = 0, E = S.size();
  while (B < E && (unsigned char)S[B] <= ' ') ++B;
  while (E > B && (unsigned char)S[E - 1] <= ' ') --E;
  if (B == E) return false;
  std::string C;
  size_t I = B;
  if (S[I] == '+' || S[I] == '-') C += S[I++];
  bool Digits = false, Point = false;
  for (; I < E; ++I) {
    char Ch = S[I];
    if (Ch >= '0' && Ch <= '9') { C += Ch; Digits = true; }
    else if (Ch == F.DecimalSeparator && !Point) { C += '.'; Point = true; }
    else break;
  }
  // One digit on either side of the separator is enough, so with a decimal point both ".5" and
  // "5." pass.
  if (!Digits) return false;
  if (I < E && (S[I] == 'e' || S[I] == 'E')) {
    C += 'e';
    ++I;
    if (I < E && (S[I] == '+' || S[I] == '-')) C += S[I++];
    bool ExpDigits = false;
    for (; I < E && S[I] >= '0' && S[I] <= '9'; ++I) { C += S[I]; ExpDigits = true; }
    // An exponent letter needs digits after it: "1e" and "1e+" are refused.
    if (!ExpDigits) return false;
  }
  if (I != E) return false;
  char* End = nullptr;
  // The copied text has a point whatever the settings say, so it must be converted in the C
  // locale; the locale of the process may expect a comma.
  locale_t CLoc = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  long double V = strtold_l(C.c_str(), &End, CLoc);
  freelocale(CLoc);
  if (!End || *End) return false;
  // An exponent too large for long double comes back as infinity and counts as a failure.
  if (std::isinf(V)) return false;
  Value = V;
  return true;
}

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& F) {
  long double V;
  if (!TryStrToFloat(S, V, F)) return false;
  // Where long double reaches further than double, a number such as 1e400 passes the parse above
  // and has to be refused here before the narrowing.
  if (std::fabs(V) > 1.7976931348623157e308L) return false;
  Value = double(V);
  return true;
}
bool TryStrToFloat(std::string_view S, double& Value) { return TryStrToFloat(S, Value, FormatSettings); }

double StrToFloat(std::string_view S, const TFormatSettings& F) {
  double V;
  if (!TryStrToFloat(S, V, F)) throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  return V;
}
double StrToFloat(std::string_view S) { return StrToFloat(S, FormatSettings); }
double StrToFloatDef(std::string_view S, double Default, const TFormatSettings& F) {
  double V;
  return TryStrToFloat(S, V, F) ? V : Default;
}
double StrToFloatDef(std::string_view S, double Default) { return StrToFloatDef(S, Default, FormatSettings); }

// ---------------------------------------------------------------------------------------------
// Format

namespace {
[[noreturn]] void FormatError(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void FormatTooLongError(std::string_view Fmt) {
  // The format is named by its beginning: a format that asks for that much is often long itself.
  std::string Shown = Copy(Fmt, 1, 64);
  if (Shown.size() < Fmt.size()) Shown += "...";
  throw EConvertError("Format '" + Shown + "' makes a text more than 16 MB longer than its format and arguments");
}
}  // namespace

// Copies the text and replaces each % item by an argument. ArgIndex moves on with every argument
// used; an explicit index, counted from 0, resets it, and later items continue from there: "%1:s
// %s" takes arguments 1 and 2.
std::string Format(std::string_view Fmt, const std::vector<TFormatArg>& Args, const TFormatSettings& F) {
  static_assert(FormatMaxGrowth == size_t(16) << 20, "the error message names the bound");
  std::string Out;
  size_t ArgIndex = 0;
  size_t I = 0;
  // The limit on the result: the format, the texts of the arguments and a fixed allowance. It
  // bounds the total, so many wide items cannot add up past it.
  size_t MaxOut = Fmt.size() + FormatMaxGrowth;
  for (const TFormatArg& A : Args) MaxOut += A.AsString().size();
  auto NextArg = [&]() -> const TFormatArg& {
    if (ArgIndex >= Args.size()) throw EConvertError("No argument for format '" + std::string(Fmt) + "'");
    return Args[ArgIndex++];
  };
  auto ReadNumber = [&](int& N) -> bool {
    if (I < Fmt.size() && Fmt[I] == '*') {
      // A * takes its number from the next argument, so width and precision arguments stand before
      // the value they apply to.
      const TFormatArg& A = NextArg();
      if (A.Kind() != TFormatArg::TKind::Int && A.Kind() != TFormatArg::TKind::Int64) FormatError(Fmt);
      // The clamp works on 64 bits, before the narrowing to int, which could otherwise turn a huge
      // number into an unrelated one.
      N = int(std::clamp<int64_t>(A.AsInt64(), INT32_MIN, FormatMaxWidth));
      ++I;
      return true;
    }
    bool Any = false;
    N = 0;
    while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9') {
      // Held at the maximum after each digit, so a long run of digits cannot keep growing the
      // number.
      N = std::min(N * 10 + (Fmt[I] - '0'), FormatMaxWidth);
      ++I;
      Any = true;
    }
    return Any;
  };
  while (I < Fmt.size()) {
    char C = Fmt[I++];
    if (C != '%') { Out += C; continue; }
    if (I < Fmt.size() && Fmt[I] == '%') { Out += '%'; ++I; continue; }
    // [index ":"] ["-"] [width] ["." precision] type
    int N = 0;
    bool Left = false;
    int Width = -1, Prec = -1;
    {
      // An index: digits (or "*") followed by ":".
      size_t J = I;
      if (J < Fmt.size() && Fmt[J] == '*') ++J;
      else while (J < Fmt.size() && Fmt[J] >= '0' && Fmt[J] <= '9') ++J;
      if (J > I && J < Fmt.size() && Fmt[J] == ':') {
        ReadNumber(N);
        ++I;
        // Only an index given by * can be negative.
        if (N < 0) FormatError(Fmt);
        ArgIndex = size_t(N);
      }
    }
    if (I < Fmt.size() && Fmt[I] == '-') { Left = true; ++I; }
    if (ReadNumber(N)) Width = N;
    if (I < Fmt.size() && Fmt[I] == '.') {
      ++I;
      // A point without digits means precision 0. This differs from having no point, which leaves
      // -1 and selects the default of the type.
      if (!ReadNumber(N)) N = 0;
      Prec = N;
    }
    if (I >= Fmt.size()) FormatError(Fmt);
    char T = Fmt[I++];
    char LT = char(std::tolower((unsigned char)T));
    const TFormatArg& A = NextArg();
    bool IsInt = A.Kind() == TFormatArg::TKind::Int || A.Kind() == TFormatArg::TKind::Int64;
    bool IsFloat = A.Kind() == TFormatArg::TKind::Extended;
    std::string S;
    switch (LT) {
      case 'd':
      case 'u': {
        if (!IsInt) FormatError(Fmt);
        int64_t V = A.AsInt64();
        bool Neg = false;
        std::string Digits;
        if (LT == 'u') {
          // A 32-bit argument is widened as unsigned, so -1 gives 4294967295 and not the 64-bit
          // value.
          uint64_t U = A.Kind() == TFormatArg::TKind::Int ? uint64_t(uint32_t(V)) : uint64_t(V);
          Digits = std::to_string(U);
        } else {
          Neg = V < 0;
          // Unsigned subtraction also gives the magnitude of the smallest Int64, which has no
          // positive signed counterpart.
          Digits = Neg ? std::to_string(0 - uint64_t(V)) : std::to_string(V);
        }
        // Precision is a least number of digits and does not count the sign: "%.3d" writes -5 as
        // "-005".
        if (Prec > 0 && int(Digits.size()) < Prec) Digits.insert(0, size_t(Prec) - Digits.size(), '0');
        S = (Neg ? "-" : "") + Digits;
        break;
      }
      case 'x': {
        if (!IsInt) FormatError(Fmt);
        int64_t V = A.AsInt64();
        // Keeps a 32-bit -1 to eight hexadecimal digits instead of sixteen.
        if (A.Kind() == TFormatArg::TKind::Int) V = int64_t(uint32_t(V));
        S = IntToHex(V, Prec > 0 ? Prec : 0);
        break;
      }
      case 'e':
        if (!IsFloat) FormatError(Fmt);
        S = FloatToStrF(A.AsExtended(), ffExponent, Prec < 0 ? 15 : Prec, 3, F);
        break;
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        if (!IsFloat) FormatError(Fmt);
        // For f, n and m the precision of the item counts decimals; for g it counts significant
        // digits.
        long double V = A.AsExtended();
        if (LT == 'f') S = FloatToStrF(V, ffFixed, 18, Prec < 0 ? 2 : Prec, F);
        else if (LT == 'g') S = FloatToStrF(V, ffGeneral, Prec < 0 ? 15 : Prec, 3, F);
        else if (LT == 'n') S = FloatToStrF(V, ffNumber, 18, Prec < 0 ? 2 : Prec, F);
        else S = FloatToStrF(V, ffCurrency, 18, Prec < 0 ? F.CurrencyDecimals : Prec, F);
        break;
      }
      case 'p':
        if (A.Kind() != TFormatArg::TKind::Pointer) FormatError(Fmt);
        S = IntToHex(A.AsInt64(), 16);
        break;
      case 's':
        if (A.Kind() != TFormatArg::TKind::String) FormatError(Fmt);
        S = A.AsString();
        // The cut is made by characters and not bytes, so it does not split a UTF-8 sequence.
        if (Prec >= 0 && Length(S) > Prec) S = Copy(S, 1, Prec);
        break;
      default:
        FormatError(Fmt);
    }
    int Len = Length(S);
    // Width is compared in characters as well. A missing width, or a negative one from a *, adds
    // no padding.
    const size_t Fill = Width > Len ? size_t(Width - Len) : 0;
    // Tested before the padding is built, so an oversized width raises without first allocating
    // its spaces.
    if (Out.size() + S.size() + Fill > MaxOut) FormatTooLongError(Fmt);
    if (Fill > 0) {
      std::string Pad(Fill, ' ');
      S = Left ? S + Pad : Pad + S;
    }
    Out += S;
  }
  return Out;
}

std::string Format(std::string_view Fmt, const std::vector<TFormatArg>& Args) { return Format(Fmt, Args, FormatSettings); }

// ---------------------------------------------------------------------------------------------
// Dates and times

namespace {
constexpr double MSecsPerDay = 86400000.0;
// The first index is the result of IsLeapYear, the second the month less one.
const int kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                 {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // The year is taken to begin in March, which puts the leap day at its end; January and February
  // belong to the year before.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = unsigned(Y - Era * 400);
  // Months count from March as 0, and the factor 153 / 5 reproduces their lengths. For 1 May the
  // month is 2 and (306 + 2) / 5 gives 61, the days of March and April.
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  // 146097 is the number of days in 400 years, and 719468 the distance from 1 March of year 0 to
  // 1970-01-01.
  return Era * 146097 + int64_t(Doe) - 719468;
}
void CivilFromDays(int64_t Z, int& Y, int& M, int& D) {
  Z += 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = unsigned(Z - Era * 146097);
  // Takes the leap days out of the day count, so that dividing by 365 gives the year within the
  // 400-year era.
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const int64_t Yr = int64_t(Yoe) + Era * 400;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  // Reverses the month formula of DaysFromCivil. Results 10 and 11 are January and February, for
  // which the year is raised by one again at the end.
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = int(Doy - (153 * Mp + 2) / 5 + 1);
  M = int(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = int(Yr + (M <= 2));
}
constexpr int64_t kUnixEpochDate = 25569;  // 1970-01-01 as a TDateTime

// Splits a TDateTime into whole days and milliseconds of the day (time is the absolute fraction).
// Only the dates EncodeDate makes, years 1 to 9999, are taken apart; any other value (NaN, an
// infinity, 1e300) is no date and raises the conversion error naming it.
void SplitDateTime(TDateTime DT, int64_t& Days, int64_t& MSec) {
  constexpr double kFirstDay = -693593;      // 0001-01-01
  constexpr double kDayAfterLast = 2958466;  // 10000-01-01
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // lower bound is one less because a value such as -693593.5 still truncates to the first day.
  if (!(DT > kFirstDay - 1 && DT < kDayAfterLast))
    throw EConvertError("'" + FloatToStr(DT) + "' is not a valid date and time");
  double W = std::trunc(DT);
  Days = int64_t(W);
  // The fraction counts forward in time even for a negative value: -1.25 is day -1 at 6:00.
  MSec = int64_t(std::llround(std::fabs(DT - W) * MSecsPerDay));
  // Rounding to milliseconds can reach a full day. It is carried into Days, away from zero for
  // negative values, so that the time stays below 24:00.
  if (MSec >= int64_t(MSecsPerDay)) {
    MSec -= int64_t(MSecsPerDay);
    Days += DT >= 0 ? 1 : -1;
  }
}
}  // namespace

bool IsLeapYear(int Year) { return (Year % 4 == 0) && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12) return false;
  // The month has been checked by now, so it can index the table.
  if (Day < 1 || Day > kDaysInMonth[IsLeapYear(Year)][Month - 1]) return false;
  Date = double(DaysFromCivil(Year, unsigned(Month), unsigned(Day)) + kUnixEpochDate);
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
  // A time is a fraction of a day, so 6:00 gives 0.25.
  Time = (double(Hour) * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime D;
  if (!TryEncodeDate(Year, Month, Day, D)) throw EConvertError("Invalid argument to date encode");
  return D;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime T;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, T)) throw EConvertError("Invalid argument to time encode");
  return T;
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
  int64_t Days, MSec;
  SplitDateTime(Date, Days, MSec);
  CivilFromDays(Days - kUnixEpochDate, Year, Month, Day);
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) {
  int64_t Days, Ms;
  SplitDateTime(Time, Days, Ms);
  Hour = int(Ms / 3600000);
  Min = int(Ms / 60000 % 60);
  Sec = int(Ms / 1000 % 60);
  MSec = int(Ms % 1000);
}

int DayOfWeek(TDateTime Date) {
  int64_t Days, Ms;
  // The result runs from 1 for Sunday to 7 for Saturday. Adding 7 keeps the remainder positive for
  // days before day 0: day -1 gives 6, a Friday.
  SplitDateTime(Date, Days, Ms);
  // 1899-12-30 was a Saturday (7).
  return int(((Days % 7) + 7 + 6) % 7) + 1;
}

TDateTime Now() {
  auto T = std::chrono::system_clock::now();
  int64_t Ms = std::chrono::duration_cast<std::chrono::milliseconds>(T.time_since_epoch()).count();
  time_t Secs = time_t(Ms / 1000);
  struct tm L;
  localtime_r(&Secs, &L);
  TDateTime D = EncodeDate(L.tm_year + 1900, L.tm_mon + 1, L.tm_mday);
  // The system may report second 60 for a leap second, which EncodeTime refuses, so it is held at
  // 59.
  return D + EncodeTime(L.tm_hour, L.tm_min, std::min(L.tm_sec, 59), int(Ms % 1000));
}
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() { return Frac(Now()); }

// Walks the pattern in runs of one letter, ignoring case, and the length of a run picks the form:
// d, dd, ddd and dddd give the bare day, two digits, the short and the long name. Characters
// without a meaning are copied.
std::string FormatDateTime(std::string_view Fmt, TDateTime DT, const TFormatSettings& F) {
  int Y, Mo, D, H, Mi, S, Ms;
  DecodeDate(DT, Y, Mo, D);
  DecodeTime(DT, H, Mi, S, Ms);
  std::string Out;
  // Decides what m stands for. A run of one or two directly after an hour means minutes, so
  // "hh:mm" differs from "dd.mm"; signs and quoted text in between leave the flag as it is.
  bool LastWasHour = false;
  // Looked up in advance because the hour is usually written before the mark that makes it a
  // 12-hour one.
  bool HasAmPm = false;
  {
    std::string U = UpperCase(Fmt);
    HasAmPm = U.find("AM/PM") != std::string::npos || U.find("A/P") != std::string::npos || U.find("AMPM") != std::string::npos;
  }
  auto Two = [](int V) { char B[16]; std::snprintf(B, sizeof B, "%02d", V); return std::string(B); };
  // Held in a std::function so that it can call itself for the patterns in the settings. Depth
  // ends this after two levels; a settings pattern that names itself would otherwise recurse
  // without end.
  std::function<void(std::string_view, int)> Emit = [&](std::string_view Fm, int Depth) {
    size_t I = 0;
    while (I < Fm.size()) {
      char C = Fm[I];
      char U = char(std::toupper((unsigned char)C));
      size_t Run = 1;
      while (I + Run < Fm.size() && std::toupper((unsigned char)Fm[I + Run]) == U) ++Run;
      switch (U) {
        case '"':
        case '\'': {
          size_t End = Fm.find(C, I + 1);
          if (End == std::string_view::npos) End = Fm.size();
          Out += Fm.substr(I + 1, End - I - 1);
          // Quoted text sets its own position and skips the common step by Run at the bottom.
          I = End + 1;
          continue;
        }
        case 'Y':
          if (Run <= 2) Out += Two(Y % 100); else { char B[16]; std::snprintf(B, sizeof B, "%04d", Y); Out += B; }
          break;
        case 'M':
          if (LastWasHour && Run <= 2) Out += Run == 1 ? std::to_string(Mi) : Two(Mi);
          else if (Run == 1) Out += std::to_string(Mo);
          else if (Run == 2) Out += Two(Mo);
          else if (Run == 3) Out += F.ShortMonthNames[Mo - 1];
          else Out += F.LongMonthNames[Mo - 1];
          break;
        case 'D': {
          // Gives 0 for Sunday, the index into the day names.
          int Dow = DayOfWeek(DT) - 1;
          if (Run == 1) Out += std::to_string(D);
          else if (Run == 2) Out += Two(D);
          else if (Run == 3) Out += F.ShortDayNames[Dow];
          else if (Run == 4) Out += F.LongDayNames[Dow];
          else if (Depth < 2) Emit(Run == 5 ? F.ShortDateFormat : F.LongDateFormat, Depth + 1);
          break;
        }
        case 'H': {
          int Hr = H;
          // Midnight and noon both show as 12 on a 12-hour clock.
          if (HasAmPm) { Hr = H % 12; if (Hr == 0) Hr = 12; }
          Out += Run == 1 ? std::to_string(Hr) : Two(Hr);
          break;
        }
        case 'N': Out += Run == 1 ? std::to_string(Mi) : Two(Mi); break;
        case 'S': Out += Run == 1 ? std::to_string(S) : Two(S); break;
        case 'Z': {
          if (Run >= 3) { char B[16]; std::snprintf(B, sizeof B, "%03d", Ms); Out += B; }
          else Out += std::to_string(Ms);
          break;
        }
        case 'T':
          if (Depth < 2) Emit(Run == 1 ? F.ShortTimeFormat : F.LongTimeFormat, Depth + 1);
          break;
        case 'C':
          if (Depth < 2) {
            Emit(F.ShortDateFormat, Depth + 1);
            // At exact midnight the date stands alone.
            if (H || Mi || S || Ms) { Out += ' '; Emit(F.LongTimeFormat, Depth + 1); }
          }
          break;
        // The case of the pattern's first letter passes to the result for am/pm and a/p, while
        // ampm takes its texts from the settings. An a that starts none of these marks is copied
        // as text.
        case 'A': {
          std::string Rest = UpperCase(Fm.substr(I, 5));
          if (Rest == "AM/PM") { Out += H < 12 ? "am" : "pm"; if (C == 'A') { Out.resize(Out.size() - 2); Out += H < 12 ? "AM" : "PM"; } I += 5; continue; }
          if (Rest.compare(0, 3, "A/P") == 0) { Out += H < 12 ? (C == 'A' ? "A" : "a") : (C == 'A' ? "P" : "p"); I += 3; continue; }
          if (Rest.compare(0, 4, "AMPM") == 0) { Out += H < 12 ? F.TimeAMString : F.TimePMString; I += 4; continue; }
          Out.append(Run, C);
          break;
        }
        case '/': Out.append(Run, F.DateSeparator); break;
        case ':': Out.append(Run, F.TimeSeparator); break;
        default: Out.append(Fm.substr(I, Run)); break;
      }
      if (U >= 'A' && U <= 'Z') LastWasHour = U == 'H';
      I += Run;
    }
  };
  Emit(Fmt.empty() ? std::string_view("c") : Fmt, 0);
  return Out;
}

std::string FormatDateTime(std::string_view Fmt, TDateTime DT) { return FormatDateTime(Fmt, DT, FormatSettings); }
std::string DateToStr(TDateTime D) { return FormatDateTime(FormatSettings.ShortDateFormat, D); }
std::string TimeToStr(TDateTime T) { return FormatDateTime(FormatSettings.LongTimeFormat, T); }
std::string DateTimeToStr(TDateTime DT) { return FormatDateTime("c", DT); }

namespace {
// Reads numbers with one separator between neighbours and blanks allowed around them. Empty text
// gives an empty list with Ok still true, so callers have to check the count as well.
std::vector<int> NumbersOf(std::string_view S, std::string_view Seps, bool& Ok) {
  std::vector<int> R;
  Ok = true;
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  while (I < S.size()) {
    if (!(S[I] >= '0' && S[I] <= '9')) { Ok = false; return R; }
    int V = 0, N = 0;
    // Nine digits always fit an int. A tenth is left over and then fails as an unknown separator.
    while (I < S.size() && S[I] >= '0' && S[I] <= '9' && N < 9) { V = V * 10 + (S[I++] - '0'); ++N; }
    R.push_back(V);
    while (I < S.size() && S[I] == ' ') ++I;
    if (I < S.size()) {
      if (Seps.find(S[I]) == std::string_view::npos) { Ok = false; return R; }
      ++I;
      while (I < S.size() && S[I] == ' ') ++I;
      // A separator must be followed by another number, so "1.2." is refused.
      if (I == S.size()) { Ok = false; return R; }
    }
  }
  return R;
}
}  // namespace

bool TryStrToDate(std::string_view S, TDateTime& Value) {
  bool Ok;
  std::string Seps(1, FormatSettings.DateSeparator);
  std::vector<int> N = NumbersOf(S, Seps, Ok);
  if (!Ok || N.size() < 2 || N.size() > 3) return false;
  // Field order from ShortDateFormat.
  std::string U = UpperCase(FormatSettings.ShortDateFormat);
  // Only the order of the letters matters. One that is missing gives npos, the largest position,
  // and so counts as last.
  size_t PD = U.find('D'), PM = U.find('M'), PY = U.find('Y');
  int D, M, Y;
  int YearNow, MNow, DNow;
  DecodeDate(Now(), YearNow, MNow, DNow);
  if (N.size() == 2) {
    if (PM < PD) { M = N[0]; D = N[1]; } else { D = N[0]; M = N[1]; }
    // Two numbers mean day and month of the current year.
    Y = YearNow;
  } else if (PY < PM && PY < PD) {
    Y = N[0]; M = N[1]; D = N[2];
  } else if (PM < PD) {
    M = N[0]; D = N[1]; Y = N[2];
  } else {
    D = N[0]; M = N[1]; Y = N[2];
  }
  // If the current year is 2020, 30 becomes 2030, while 80 first becomes 2080, which is more than
  // 50 years ahead, and so ends as 1980.
  if (N.size() == 3 && Y < 100) {
    // Two-digit years fall into the century window around the current year (50 years back).
    int Century = YearNow / 100 * 100;
    Y += Century;
    if (Y > YearNow + 50) Y -= 100;
  }
  return TryEncodeDate(Y, M, D, Value);
}

bool TryStrToTime(std::string_view S, TDateTime& Value) {
  bool Ok;
  // The point is accepted beside the time separator so that milliseconds can follow the seconds,
  // as in 12:30:15.250. The scan does not tell the two apart, so 12.30 is a time as well.
  std::string Seps = std::string(1, FormatSettings.TimeSeparator) + ".";
  std::vector<int> N = NumbersOf(S, Seps, Ok);
  if (!Ok || N.size() < 2 || N.size() > 4) return false;
  // Seconds and milliseconds may be missing and count as 0. The fourth number is a count of
  // milliseconds and not a decimal fraction.
  return TryEncodeTime(N[0], N[1], N.size() > 2 ? N[2] : 0, N.size() > 3 ? N[3] : 0, Value);
}

TDateTime StrToDate(std::string_view S) {
  TDateTime V;
  if (!TryStrToDate(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid date");
  return V;
}

TDateTime StrToTime(std::string_view S) {
  TDateTime V;
  if (!TryStrToTime(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid time");
  return V;
}

// ---------------------------------------------------------------------------------------------
// Strings

std::string Trim(std::string_view S) {
  // Every byte up to the space counts as blank, control characters included. The unsigned casts
  // keep the bytes of UTF-8 letters, 0x80 and above, from looking negative and being trimmed.
  size_t B = 0, E = S.size();
  while (B < E && (unsigned char)S[B] <= ' ') ++B;
  while (E > B && (unsigned char)S[E - 1] <= ' ') --E;
  return std::string(S.substr(B, E - B));
}
std::string TrimLeft(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && (unsigned char)S[B] <= ' ') ++B;
  return std::string(S.substr(B));
}
std::string TrimRight(std::string_view S) {
  size_t E = S.size();
  while (E > 0 && (unsigned char)S[E - 1] <= ' ') --E;
  return std::string(S.substr(0, E));
}

std::string UpperCase(std::string_view S) { return AsciiUpperCase(S); }
std::string LowerCase(std::string_view S) { return AsciiLowerCase(S); }

char32_t NextCodePoint(std::string_view S, size_t& I) {
  unsigned char C = (unsigned char)S[I];
  // N is the number of bytes that follow the first: 0 for ASCII, -1 for a byte that cannot start a
  // sequence.
  int N = C < 0x80 ? 0 : (C & 0xE0) == 0xC0 ? 1 : (C & 0xF0) == 0xE0 ? 2 : (C & 0xF8) == 0xF0 ? 3 : -1;
  if (N <= 0 || I + size_t(N) >= S.size()) {
    ++I;
    return C;
  }
  // Keeps the value bits of the first byte, five, four or three of them for N from 1 to 3. The
  // bytes D0 90 give 0x10 and then 0x410.
  char32_t V = C & (0x3F >> N);
  for (int K = 1; K <= N; ++K) {
    unsigned char B = (unsigned char)S[I + size_t(K)];
    if ((B & 0xC0) != 0x80) { ++I; return C; }
    V = (V << 6) | (B & 0x3F);
  }
  I += size_t(N) + 1;
  return V;
}

void AppendCodePoint(std::string& S, char32_t C) { AppendUtf8(S, C); }

// Maps one character to one by fixed ranges of Latin, Greek and Cyrillic, whatever the locale.
// Everything outside them comes back unchanged, as does ß, which has no single capital here.
char32_t UnicodeUpper(char32_t C) {
  if (C < 0x80) return C >= 'a' && C <= 'z' ? C - 32 : C;
  if ((C >= 0xE0 && C <= 0xFE && C != 0xF7)) return C - 0x20;
  if (C == 0xFF) return 0x178;
  if (C >= 0x100 && C <= 0x17F) {
    // Elsewhere in this block a capital is even and its small letter the next odd code; in these
    // two ranges the capital is the odd one.
    if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E)) return (C & 1) ? C : C - 1;
    if (C == 0x131 || C == 0x138 || C == 0x149 || C == 0x17F) return C;
    return (C & 1) ? C - 1 : C;
  }
  // The final sigma, 0x3C2, is left out because the code 0x20 below it is not a letter.
  if (C >= 0x3B1 && C <= 0x3C9 && C != 0x3C2) return C - 0x20;
  if (C >= 0x430 && C <= 0x44F) return C - 0x20;
  // ё and its neighbours lie 0x50 above their capitals: 0x451 becomes 0x401.
  if (C >= 0x450 && C <= 0x45F) return C - 0x50;
  // 0x482 to 0x489 are signs and combining marks without case, so the even and odd rule must not
  // touch them.
  if (C >= 0x460 && C <= 0x4FF && C != 0x482 && !(C >= 0x483 && C <= 0x489)) {
    if (C >= 0x4C1 && C <= 0x4CE) return (C & 1) ? C : C - 1;
    if (C == 0x4CF) return 0x4C0;
    return (C & 1) ? C - 1 : C;
  }
  return C;
}

// Mirrors the ranges of UnicodeUpper; a range changed in one has to be changed in the other.
char32_t UnicodeLower(char32_t C) {
  if (C < 0x80) return C >= 'A' && C <= 'Z' ? C + 32 : C;
  if ((C >= 0xC0 && C <= 0xDE && C != 0xD7)) return C + 0x20;
  if (C == 0x178) return 0xFF;
  if (C >= 0x100 && C <= 0x17F) {
    if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E)) return (C & 1) ? C + 1 : C;
    if (C == 0x130 || C == 0x131 || C == 0x138 || C == 0x149 || C == 0x17F) return C;
    return (C & 1) ? C : C + 1;
  }
  if (C >= 0x391 && C <= 0x3A9 && C != 0x3A2) return C + 0x20;
  if (C >= 0x410 && C <= 0x42F) return C + 0x20;
  if (C >= 0x400 && C <= 0x40F) return C + 0x50;
  if (C >= 0x460 && C <= 0x4FF && C != 0x482 && !(C >= 0x483 && C <= 0x489)) {
    if (C >= 0x4C1 && C <= 0x4CE) return (C & 1) ? C + 1 : C;
    if (C == 0x4C0) return 0x4CF;
    return (C & 1) ? C : C + 1;
  }
  return C;
}

namespace {
template <class Fn>
std::string MapCodePoints(std::string_view S, Fn Map) {
  std::string R;
  R.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    size_t Start = I;
    char32_t C = NextCodePoint(S, I);
    // Encoding such a byte as a character would turn it into two bytes and change the text.
    if (I - Start == 1 && (unsigned char)S[Start] >= 0x80) { R += S[Start]; continue; }  // malformed byte kept
    AppendCodePoint(R, Map(C));
  }
  return R;
}
}  // namespace

std::string AnsiUpperCase(std::string_view S) { return MapCodePoints(S, UnicodeUpper); }
std::string AnsiLowerCase(std::string_view S) { return MapCodePoints(S, UnicodeLower); }

// Orders by unsigned bytes, which for valid UTF-8 is the order of the code points. A text that is
// the beginning of another sorts before it.
int CompareStr(std::string_view A, std::string_view B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) return int((unsigned char)A[I]) - int((unsigned char)B[I]);
  return int(A.size()) - int(B.size());
}

// Folds only a to z, so letters outside ASCII still differ by case here. Folding is to upper case,
// which places the underscore after the letters.
int CompareText(std::string_view A, std::string_view B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    int X = (unsigned char)A[I], Y = (unsigned char)B[I];
    if (X >= 'a' && X <= 'z') X -= 32;
    if (Y >= 'a' && Y <= 'z') Y -= 32;
    if (X != Y) return X - Y;
  }
  return int(A.size()) - int(B.size());
}

// ASCII folding keeps the length, so different sizes settle the answer at once.
bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

namespace {
// Sort key of an upper-case letter: code point order, except that Ё sorts right after Е, as the
// Russian alphabet has it.
uint32_t CollationKey(char32_t Upper) {
  // Doubling the code points frees the odd numbers, and Ё takes the one between Е and Ж.
  if (Upper == 0x401) return (0x415u << 1) | 1;
  return uint32_t(Upper) << 1;
}
}  // namespace

// Decodes both texts side by side and stops at the first pair of letters whose keys differ. If one
// text runs out first, it sorts first.
int AnsiCompareText(std::string_view A, std::string_view B) {
  size_t I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    uint32_t X = CollationKey(UnicodeUpper(NextCodePoint(A, I)));
    uint32_t Y = CollationKey(UnicodeUpper(NextCodePoint(B, J)));
    if (X != Y) return X < Y ? -1 : 1;
  }
  if (I < A.size()) return 1;
  if (J < B.size()) return -1;
  return 0;
}

int AnsiCompareStr(std::string_view A, std::string_view B) {
  // Letters first; between texts that differ only in case, the first lower-case letter sorts first.
  int R = AnsiCompareText(A, B);
  if (R != 0) return R;
  // The texts now match letter by letter except for case, so they run out together. "ab" sorts
  // before "Ab".
  size_t I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    char32_t X = NextCodePoint(A, I), Y = NextCodePoint(B, J);
    if (X == Y) continue;
    bool XLower = UnicodeUpper(X) != X, YLower = UnicodeUpper(Y) != Y;
    if (XLower != YLower) return XLower ? -1 : 1;
    return X < Y ? -1 : 1;
  }
  return 0;
}

bool AnsiSameText(std::string_view A, std::string_view B) { return AnsiCompareText(A, B) == 0; }
bool AnsiSameStr(std::string_view A, std::string_view B) { return A == B; }

// Doubles each quote inside the text so that AnsiDequotedStr can tell it from the closing one:
// it's becomes 'it''s' with a single quote.
std::string AnsiQuotedStr(std::string_view S, char Quote) {
  std::string R(1, Quote);
  for (char C : S) {
    R += C;
    if (C == Quote) R += C;
  }
  R += Quote;
  return R;
}
std::string QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

std::string AnsiDequotedStr(std::string_view S, char Quote) {
  if (S.empty() || S[0] != Quote) return std::string(S);
  std::string R;
  size_t I = 1;
  while (I < S.size()) {
    if (S[I] == Quote) {
      // The doubled quote must be looked for first, or its first half would be taken as the
      // closing quote.
      if (I + 1 < S.size() && S[I + 1] == Quote) { R += Quote; I += 2; continue; }
      return R;  // closing quote; anything after it is dropped
    }
    R += S[I++];
  }
  return std::string(S);  // no closing quote: unchanged
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern, TReplaceFlags Flags) {
  // An empty pattern would match at the same position again and again.
  if (OldPattern.empty()) return std::string(S);
  bool All = Flags.Contains(rfReplaceAll);
  std::string Hay, Needle;
  if (Flags.Contains(rfIgnoreCase)) { Hay = AnsiUpperCase(S); Needle = AnsiUpperCase(OldPattern); }
  // Case folding may change byte lengths of a few letters; fall back to ASCII folding then.
  if (Flags.Contains(rfIgnoreCase) && (Hay.size() != S.size() || Needle.size() != OldPattern.size())) {
    Hay = UpperCase(S);
    Needle = UpperCase(OldPattern);
  }
  // The search runs over the folded copy, but the pieces are cut from S at the same offsets. This
  // works only while folding keeps the byte lengths, which is why they were compared above.
  std::string_view H = Flags.Contains(rfIgnoreCase) ? std::string_view(Hay) : S;
  std::string_view N = Flags.Contains(rfIgnoreCase) ? std::string_view(Needle) : OldPattern;
  std::string R;
  size_t Pos = 0;
  while (true) {
    size_t F = H.find(N, Pos);
    if (F == std::string_view::npos) break;
    R.append(S.substr(Pos, F - Pos));
    R.append(NewPattern);
    // Continues behind the match in the source, so the inserted text is not searched again.
    Pos = F + N.size();
    if (!All) break;
  }
  R.append(S.substr(Pos));
  return R;
}

// Accepts ASCII letters, digits and underscores only, and no digit in first place.
bool IsValidIdent(std::string_view Ident) {
  if (Ident.empty()) return false;
  auto Alpha = [](unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
  if (!Alpha((unsigned char)Ident[0])) return false;
  for (unsigned char C : Ident)
    if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
  return true;
}

std::string StringOfChar(char C, int Count) { return Count > 0 ? std::string(size_t(Count), C) : std::string(); }

// Counts characters by decoding the whole text, so the cost grows with its length. A malformed
// byte counts as one character.
int Length(std::string_view S) {
  int N = 0;
  size_t I = 0;
  while (I < S.size()) { NextCodePoint(S, I); ++N; }
  return N;
}

// Gives the byte offset after the first CodePoint characters. It stops at the end of a shorter
// text and gives 0 for a negative count, so the result can always be passed to substr.
size_t CodePointOffset(std::string_view S, int CodePoint) {
  size_t I = 0;
  for (int K = 0; K < CodePoint && I < S.size(); ++K) NextCodePoint(S, I);
  return I;
}

// Searches by bytes from the character Offset and converts the hit back to a character position,
// counted from 1 in the whole of S. The result 0 means not found.
int Pos(std::string_view SubStr, std::string_view S, int Offset) {
  if (SubStr.empty() || Offset < 1) return 0;
  size_t Start = CodePointOffset(S, Offset - 1);
  size_t F = S.find(SubStr, Start);
  if (F == std::string_view::npos) return 0;
  return Length(S.substr(0, F)) + 1;
}

std::string Copy(std::string_view S, int Index, int Count) {
  // Raising the index does not shorten Count: Copy("abcd", -1, 2) gives "ab".
  if (Index < 1) Index = 1;
  if (Count <= 0) return {};
  size_t B = CodePointOffset(S, Index - 1);
  // Count is measured on what is left after B, so a count that is too large just takes the rest.
  size_t E = B + CodePointOffset(S.substr(B), Count);
  return std::string(S.substr(B, E - B));
}

void Delete(std::string& S, int Index, int Count) {
  // Unlike Copy, an index below 1 is not raised to 1 here; nothing is deleted.
  if (Index < 1 || Count <= 0) return;
  size_t B = CodePointOffset(S, Index - 1);
  if (B >= S.size()) return;
  size_t E = B + CodePointOffset(std::string_view(S).substr(B), Count);
  S.erase(B, E - B);
}

// An index below 1 inserts at the front, and one past the end appends.
void Insert(std::string_view Source, std::string& S, int Index) {
  if (Index < 1) Index = 1;
  size_t B = CodePointOffset(S, Index - 1);
  S.insert(B, Source);
}

// ---------------------------------------------------------------------------------------------
// File names and files

std::string ExtractFilePath(std::string_view FileName) {
  size_t P = FileName.rfind('/');
  return P == std::string_view::npos ? std::string() : std::string(FileName.substr(0, P + 1));
}

std::string ExtractFileDir(std::string_view FileName) {
  size_t P = FileName.rfind('/');
  if (P == std::string_view::npos) return {};
  // The slash is dropped from the result except for the root, whose name it is.
  if (P == 0) return "/";
  return std::string(FileName.substr(0, P));
}

std::string ExtractFileName(std::string_view FileName) {
  size_t P = FileName.rfind('/');
  return std::string(P == std::string_view::npos ? FileName : FileName.substr(P + 1));
}

std::string ExtractFileExt(std::string_view FileName) {
  // Looking for the last of either character keeps a dot in a directory name from counting, so
  // "a.b/c" has no extension. In ".profile" the whole name counts as one.
  size_t P = FileName.find_last_of("./");
  if (P == std::string_view::npos || FileName[P] != '.') return {};
  return std::string(FileName.substr(P));
}

// The extension is joined as given and so must bring its own dot. An empty one removes the old
// extension.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  size_t P = FileName.find_last_of("./");
  if (P == std::string_view::npos || FileName[P] != '.') return std::string(FileName) + std::string(Extension);
  return std::string(FileName.substr(0, P)) + std::string(Extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view S) {
  std::string R(S);
  if (R.empty() || R.back() != '/') R += '/';
  return R;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
  std::string R(S);
  // A single "/" is kept, because without it the root would become an empty name.
  if (R.size() > 1 && R.back() == '/') R.pop_back();
  return R;
}

// Works on the text alone after adding the current directory: "." and ".." are folded without a
// look at the disk, so symbolic links are not followed and the file need not exist.
std::string ExpandFileName(std::string_view FileName) {
  std::error_code Ec;
  std::filesystem::path P(FileName);
  if (P.is_relative()) P = std::filesystem::current_path(Ec) / P;
  return P.lexically_normal().string();
}

// Links are followed, so a link to a regular file counts; a directory or a device does not.
bool FileExists(std::string_view FileName) {
  struct stat St;
  return stat(std::string(FileName).c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool DirectoryExists(std::string_view Directory) {
  struct stat St;
  return stat(std::string(Directory).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool ForceDirectories(std::string_view Directory) {
  if (Directory.empty()) return false;
  std::error_code Ec;
  std::filesystem::create_directories(std::string(Directory), Ec);
  // Success means that the directory is there afterwards, so one that existed before counts too.
  return DirectoryExists(Directory);
}

bool DeleteFile(std::string_view FileName) { return ::unlink(std::string(FileName).c_str()) == 0; }

bool RenameFile(std::string_view OldName, std::string_view NewName) {
  // Like the original, renaming onto an existing file fails.
  std::string N(NewName);
  // The system's rename would replace the target without a word, so its existence is tested first.
  if (access(N.c_str(), F_OK) == 0) return false;
  return ::rename(std::string(OldName).c_str(), N.c_str()) == 0;
}

std::string GetCurrentDir() {
  std::error_code Ec;
  return std::filesystem::current_path(Ec).string();
}

// Unpacks seven bits of years from 1980, four of month and five of day, then hour, minute and
// seconds halved. A FileDate of 0 has month 0 and therefore raises.
TDateTime FileDateToDateTime(int32_t FileDate) {
  uint32_t F = uint32_t(FileDate);
  int Y = int((F >> 25) & 0x7F) + 1980, Mo = int((F >> 21) & 0xF), D = int((F >> 16) & 0x1F);
  int H = int((F >> 11) & 0x1F), Mi = int((F >> 5) & 0x3F), S = int(F & 0x1F) * 2;
  TDateTime Dd = 0, T = 0;
  // Five bits of half seconds can give 60 or 62, which EncodeTime would refuse, hence the limit of
  // 59.
  if (!TryEncodeDate(Y, Mo, D, Dd) || !TryEncodeTime(H, Mi, std::min(S, 59), 0, T))
    throw EConvertError("Invalid argument to date encode");
  return Dd + T;
}

int32_t DateTimeToFileDate(TDateTime DT) {
  int Y, Mo, D, H, Mi, S, Ms;
  DecodeDate(DT, Y, Mo, D);
  // Seven bits hold 127 years after 1980, so dates outside 1980 to 2107 give 0.
  if (Y < 1980 || Y > 2107) return 0;
  DecodeTime(DT, H, Mi, S, Ms);
  // Seconds are kept in steps of two, so 15 comes back as 14. From 2044 on the top bit is set and
  // the result is negative, which callers must not take for an error.
  return int32_t((uint32_t(Y - 1980) << 25) | (uint32_t(Mo) << 21) | (uint32_t(D) << 16) | (uint32_t(H) << 11) |
                 (uint32_t(Mi) << 5) | uint32_t(S / 2));
}

namespace {
TDateTime LocalDateTimeOf(time_t T) {
  struct tm L;
  localtime_r(&T, &L);
  return EncodeDate(L.tm_year + 1900, L.tm_mon + 1, L.tm_mday) + EncodeTime(L.tm_hour, L.tm_min, std::min(L.tm_sec, 59), 0);
}
}  // namespace

bool FileAge(std::string_view FileName, TDateTime& FileDateTime) {
  struct stat St;
  if (stat(std::string(FileName).c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  FileDateTime = LocalDateTimeOf(St.st_mtime);
  return true;
}

// Failure is exactly -1; test for that value and not for a negative one, as late dates are
// negative too.
int32_t FileAge(std::string_view FileName) {
  TDateTime D;
  if (!FileAge(FileName, D)) return -1;
  return DateTimeToFileDate(D);
}

int32_t FileGetDate(int Handle) {
  struct stat St;
  if (fstat(Handle, &St) != 0) return -1;
  return DateTimeToFileDate(LocalDateTimeOf(St.st_mtime));
}

std::string AtomicTempName(const std::string& FileName) { return TempNameBeside(FileName); }

// Returns only once the new content has been committed; failures are raised, with one class for
// opening and another for writing or committing.
void WriteFileAtomically(const std::string& FileName, std::string_view Bytes) {
  TWholeFileWriter W;
  if (!W.Open(FileName))
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + FileProblemText(W.Problem()));
  // No fsync: settings files are written key by key, hundreds of times in a row; the rename
  // already keeps a crash from leaving a half file.
  if (!W.Write(Bytes.data(), Bytes.size()) || !W.Commit(false))
    throw EWriteError("Cannot write file \"" + FileName + "\". " + FileProblemText(W.Problem()));
}

void Abort() { throw EAbort("Operation aborted"); }

std::string SysErrorMessage(uint32_t ErrorCode) {
  char Buf[1024];
  DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ErrorCode, 0, Buf, sizeof Buf, nullptr);
  // N is the length of the message, and 0 when there is none for the code, which gives an empty
  // text.
  std::string S(Buf, N);
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
  return S;
}

void RaiseLastOSError(uint32_t LastError) {
  // Code 0 means that no error was recorded, so the message names no number.
  if (LastError == 0) throw EOSError("A call to an OS function failed");
  throw EOSError("System Error.  Code: " + std::to_string(LastError) + ".\n" + SysErrorMessage(LastError), LastError);
}

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

namespace {
// Holds the arguments, program name first. They are read on the first call, so code that runs
// during static initialisation can use them too. The reference lets SetCommandLineParams replace
// the list.
std::vector<std::string>& CommandLineParams() {
  static std::vector<std::string> params = [] {
    std::vector<std::string> out;
    std::string text;
    if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    // Each argument ends with a zero byte. An empty argument is therefore kept as an empty string,
    // while the last zero byte adds nothing.
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\0', at);
      out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }();
  return params;
}
}  // namespace

// The program name is not counted. The lower limit matters if the list is empty, which would give
// -1.
int ParamCount() { return std::max(0, int(CommandLineParams().size()) - 1); }

std::string ParamStr(int Index) {
  const auto& p = CommandLineParams();
  return Index >= 0 && size_t(Index) < p.size() ? p[size_t(Index)] : std::string();
}

// Replaces the whole list, so Params must start with the program name for ParamStr and ParamCount
// to keep their meaning.
void SetCommandLineParams(std::vector<std::string> Params) { CommandLineParams() = std::move(Params); }

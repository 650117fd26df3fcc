/*
 * Reads a field's "min/max" hint and derives from it the range check, the arrow button steps and
 * the texts shown to the user. Nothing is kept between calls: the functions that take a hint parse
 * it anew. CheckRange and the range texts do not look at Valid, so a caller that passes a TMinMax
 * tests it first.
 */
#include "controller/range_check.h"

#include <cmath>

#include "classlib/sysutils.h"

namespace controller {
namespace {
constexpr long double Tolerance = 0.01L;

bool ParseNumber(std::string Text, long double& V) {
  for (char& c : Text)
    if (c == ',') c = '.';
  TFormatSettings S;
  S.DecimalSeparator = '.';
  if (Text.empty() || !TryStrToFloat(Text, V, S)) return false;
  // "-0,99" becomes 0.99 and "12,347" becomes 12.35.
  V = std::fabs(std::nearbyint(V * 100) / 100);
  return true;
}
}  // namespace

TMinMax ParseHintRange(const std::string& Hint) {
  TMinMax R;
  size_t Slash = Hint.find('/');
  // Without a slash the whole hint becomes MinText and MaxText stays empty, which makes the range
  // invalid.
  R.MinText = Hint.substr(0, Slash);
  R.MaxText = Slash == std::string::npos ? "" : Hint.substr(Slash + 1);
  bool A = ParseNumber(R.MinText, R.Min);
  bool B = ParseNumber(R.MaxText, R.Max);
  R.Valid = A && B;
  return R;
}

TRangeState CheckRange(double Value, const TMinMax& Range) {
  // For 0.5 to 20, a value of 20.005 still passes and 20.02 is too large.
  if (Value - Range.Max > Tolerance) return TRangeState::TooLarge;
  if (Range.Min - Value > Tolerance) return TRangeState::TooSmall;
  return TRangeState::InRange;
}

bool IsFieldInRange(double Value, const std::string& Hint) {
  TMinMax R = ParseHintRange(Hint);
  return R.Valid && CheckRange(Value, R) == TRangeState::InRange;
}

std::string ShownBound(const std::string& Text) {
  // A hint's bounds are taken by their absolute values ("-0,01/-0,99": the deceleration is
  // typed as a positive number beside a minus sign), so the texts name them so too.
  size_t First = Text.find_first_not_of(' ');
  // Drops one minus sign and keeps the spaces before it.
  if (First != std::string::npos && Text[First] == '-') return Text.substr(0, First) + Text.substr(First + 1);
  return Text;
}

std::string RangeText(const TMinMax& Range) {
  return "Допустимый диапазон от " + ShownBound(Range.MinText) + " до " + ShownBound(Range.MaxText);
}

std::string RangeBalloonText(const TMinMax& Range) { return "Введено не допустимое значение\r" + RangeText(Range); }

std::optional<double> StepValueUp(double Value, double Increment, const std::string& Hint) {
  TMinMax R = ParseHintRange(Hint);
  if (!R.Valid) return std::nullopt;
  long double V = Value;
  // With a maximum of 20 and an increment of 0.5, 20 steps to 20.5 and then stays there. A result
  // below the minimum is raised to it.
  if (R.Max + Increment - V > Tolerance) V += Increment;
  if (V < R.Min) V = R.Min;
  return double(V);
}

std::optional<double> StepValueDown(double Value, double Increment, const std::string& Hint) {
  TMinMax R = ParseHintRange(Hint);
  if (!R.Valid) return std::nullopt;
  long double V = Value;
  // The mirror case: from a minimum of 5 it steps to 4.5 and stops. A result above the maximum
  // drops to the maximum.
  if (V - (R.Min - Increment) > Tolerance) V -= Increment;
  if (V > R.Max) V = R.Max;
  return double(V);
}

std::optional<std::string> FormatValueHint(const std::string& Hint, bool IsValueControl,
                                           const std::string* From) {
  if (Hint.empty() || !IsValueControl) return std::nullopt;
  // Tested before parsing, so a starred hint needs no range.
  if (Hint[0] == '*') {
    std::string S;
    for (char c : Hint)
      if (c != '*') S += c;
    return S;
  }
  TMinMax R = ParseHintRange(Hint);
  if (!R.Valid) return std::nullopt;
  return "Допустимое значение от " + (From ? *From : ShownBound(R.MinText)) + " до " + ShownBound(R.MaxText);
}

}  // namespace controller

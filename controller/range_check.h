#pragma once
// Permitted ranges of the settings fields, written in each value control's hint as
// "min/max" with a decimal comma ("0,5/20,0"): parsing, the in-range rule with its 0.01
// tolerance, stepping by the arrow buttons, and the texts of the hover hint and of the
// out-of-range balloon. The controls and balloons themselves belong to the windows.
#include <optional>
#include <string>

namespace controller {

struct TMinMax {
  long double Min = 0, Max = 0;
  bool Valid = false;
  std::string MinText, MaxText;  // the two halves exactly as written
};

// Splits at the first "/"; both halves must be numbers. Each is rounded to two decimals
// and made positive ("-0,01/-0,99" gives 0.01 .. 0.99). The halves are read with a decimal
// comma or point, whatever the system's separator is.
TMinMax ParseHintRange(const std::string& Hint);

enum class TRangeState { InRange, TooSmall, TooLarge };
// Beyond a bound by more than 0.01 is out of range.
TRangeState CheckRange(double Value, const TMinMax& Range);
// False for a hint without a valid range.
bool IsFieldInRange(double Value, const std::string& Hint);

// A bound's text as the balloons and hover hints name it: as written, without a minus sign
// (the check takes the bounds by their absolute values).
std::string ShownBound(const std::string& Text);
// "Допустимый диапазон от <min> до <max>", bounds as ShownBound.
std::string RangeText(const TMinMax& Range);
// The balloon text for a value out of range: "Введено не допустимое значение", CR, RangeText.
std::string RangeBalloonText(const TMinMax& Range);

// The arrow buttons. Nothing (nullopt) when the hint holds no valid range; otherwise the
// new value, which may stand one increment beyond the range (and is then shown red).
std::optional<double> StepValueUp(double Value, double Increment, const std::string& Hint);
std::optional<double> StepValueDown(double Value, double Increment, const std::string& Hint);

// The hover hint of a control: nothing for an empty hint, for controls that are not value
// controls, or for a hint without a valid range; a hint starting with "*" is shown without
// its stars. From replaces the lower bound's text where a window has a cross-field bound.
// The bounds are named as ShownBound gives them.
std::optional<std::string> FormatValueHint(const std::string& Hint, bool IsValueControl,
                                           const std::string* From = nullptr);

}  // namespace controller

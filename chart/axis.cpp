/*
 * Turns a value range and a chart rectangle into a drawn axis: it picks a label step, places
 * labels and title, and draws line, ticks and grid. The published limits (FMinimum, FMaximum) are
 * copied into working limits, from which UpdateRangeFactors derives the pixel scale that the
 * conversions use. UpdatePixelRange has to set the axis size before ComputeWorkingRange, because
 * rounding the limits measures labels against that size. LayOut then fixes the positions that
 * RenderAxis draws at. Within RenderAxis, DrawLabels fills the shared Tick list of pixels, which
 * DrawLines and DrawGrid read afterwards.
 */
#include "chart/axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/series.h"
#include "chart/shape.h"


// Gives the next larger step of the 1-2-5 series by scaling X into 1 to 10 and back. The result is
// above X even when X is already such a step: 2 gives 5, 5 gives 10, and 30 becomes 10 *
// NextNiceStep(3) = 50. X must be above zero, since multiplying by ten cannot lift zero or a
// negative value to 1. Infinity and NaN give 1, which also ends the recursion for them.
double NextNiceStep(double X) {
  if (!std::isfinite(X)) return 1;
  if (X >= 10) return 10 * NextNiceStep(X * 0.1);
  if (X < 1) return 0.1 * NextNiceStep(X * 10);
  if (X < 2) return 2;
  if (X < 5) return 5;
  return 10;
}

// Steps in days, from a microsecond to a year, in ascending order. Other methods rely on fixed
// places in it: index 2 is one second, 16 is one day, 20 is fifteen days and 26 is a year, so
// inserting an entry means adjusting DateTimeLabelStep and DrawLabels.
const double DateTimeStepTable[DateTimeStepCount] = {
    1.0 / 86400000000.0, 1.0 / 86400000.0, 1.0 / 86400, 5.0 / 86400, 10.0 / 86400, 15.0 / 86400, 30.0 / 86400,
    1.0 / 1440, 5.0 / 1440, 10.0 / 1440, 15.0 / 1440, 30.0 / 1440, 1.0 / 24, 2.0 / 24, 6.0 / 24, 12.0 / 24,
    1, 2, 3, 7, 15, 30, 60, 90, 120, 182, 365};

// Searches from the second largest entry down for the first one not above X and returns its
// successor: one hour (1/24) gives two hours, and 182 or more gives 365. An X below the first
// entry falls through to 365, so DateTimeLabelStep calls this from one second upwards.
double NextCalendarStep(double X) {
  for (int i = DateTimeStepCount - 2; i >= 0; --i)
    if (DateTimeStepTable[i] <= X) return DateTimeStepTable[i + 1];
  return DateTimeStepTable[DateTimeStepCount - 1];
}

// Matches X against the table with a tolerance of one microsecond, because day fractions such as
// 5/1440 seldom compare equal after arithmetic. DateTimeStepCount means that X is not a calendar
// step; 7 gives 19.
int CalendarStepIndex(double X) {
  for (int i = DateTimeStepCount - 1; i >= 0; --i)
    if (std::fabs(DateTimeStepTable[i] - X) < DateTimeStepTable[0]) return i;
  return DateTimeStepCount;
}

// Range is in days, so a span of exactly one day still shows times.
std::string DateTimeFormatForRange(double Range) {
  return Range > 1 ? FormatSettings.ShortDateFormat : FormatSettings.ShortTimeFormat;
}

TChartAxis::TChartAxis(TCustomAxisPanel* Chart, bool IsHorizontal, bool IsOtherSide)
    : Horizontal(IsHorizontal), OtherSide(IsOtherSide), FChart(Chart) {
  // Every pen and font handler captures this axis, so the object must stay at its address while
  // they are installed.
  auto changed = [this](TObject*) { Changed(); };
  LabelsFont.OnChange = changed;
  AxisValuesFormat = chartmsg::DefValueFormat;
  Axis.OnChange = changed;
  Grid.OnChange = changed;
  MinorGrid.OnChange = changed;
  Ticks.OnChange = changed;
  TicksInner.OnChange = changed;
  MinorTicks.OnChange = changed;
  Title.Font.OnChange = changed;
  // Vertical titles read upwards on the left side and downwards on the right.
  if (!Horizontal) Title.Angle = OtherSide ? 270 : 90;
  // The far-side axis and its grid start at 100 percent of the depth, at the back.
  if (OtherSide) FZPosition = GridZPosition = 100;
}

TChartAxis::~TChartAxis() = default;

void TChartAxis::Changed() {
  if (FChart) FChart->Invalidate();
}

// While a chart is loading, its limits arrive one after the other and may be out of order for a
// moment, so the setters skip their order checks then.
bool ChartLoading(TCustomAxisPanel* c) { return c && c->ComponentState().Contains(csLoading); }

void TChartAxis::SetMinimum(double Value) {
  if (!ChartLoading(FChart) && Value > FMaximum) throw AxisException(chartmsg::AxisMinMax);
  if (FMinimum == Value) return;
  FMinimum = Value;
  Changed();
}

void TChartAxis::SetMaximum(double Value) {
  if (!ChartLoading(FChart) && Value < FMinimum) throw AxisException(chartmsg::AxisMaxMin);
  if (FMaximum == Value) return;
  FMaximum = Value;
  Changed();
}

// The limit that moves away from the other one is set first, so that neither setter sees a crossed
// range. Going from 0..10 to 20..30, a minimum of 20 would be refused against the old maximum of
// 10, so 30 is set first. A pair given in the wrong order is ignored without an exception.
void TChartAxis::SetMinMax(double AMin, double AMax) {
  if (AMin > AMax) return;
  if (AMin > FMaximum) {
    SetMaximum(AMax);
    SetMinimum(AMin);
  } else {
    SetMinimum(AMin);
    SetMaximum(AMax);
  }
}

// Zero is allowed and means that the step is worked out from the range and the room for labels.
void TChartAxis::SetIncrement(double Value) {
  if (Value < 0) throw AxisException(chartmsg::AxisIncrementNeg);
  if (FIncrement == Value) return;
  FIncrement = Value;
  Changed();
}

// Base 1 is refused because its logarithm is zero, and the label code divides by that logarithm.
void TChartAxis::SetLogarithmicBase(double Value) {
  if (Value <= 0 || Value == 1) throw AxisException(chartmsg::AxisLogBase);
  if (FLogarithmicBase == Value) return;
  FLogarithmicBase = Value;
  Changed();
}

void TChartAxis::SetLogarithmic(bool Value) {
  if (Value == FLogarithmic) return;
  if (Value && ShowsDateTime()) throw AxisException(chartmsg::AxisLogDateTime);
  if (Value) {
    // The check works on the series' limits without writing them into the range: a refused
    // switch leaves the axis as it was.
    double lo = FMinimum, hi = FMaximum;
    if (FChart && (FAutomatic || AutomaticMinimum)) lo = FChart->SeriesBound(this, true);
    if (FChart && (FAutomatic || AutomaticMaximum)) hi = FChart->SeriesBound(this, false);
    // Zero passes this check: UpdateRangeFactors uses a logarithm of 0 for it, and DrawLogValues
    // starts its labels at 0.1.
    if (lo < 0 || hi < 0) throw AxisException(chartmsg::AxisLogNotPositive);
  }
  FLogarithmic = Value;
  Changed();
}

void TChartAxis::SetAutomatic(bool Value) {
  if (FAutomatic == Value) return;
  FAutomatic = Value;
  // During loading the two separate flags are left alone, so that values already read for them are
  // not overwritten by the common one.
  if (!ChartLoading(FChart)) AutomaticMinimum = AutomaticMaximum = Value;
  Changed();
}

// FAutomatic stands for both ends together: switching one end off clears it, and switching one on
// sets it only if the other end is on as well. SetAutomaticMaximum mirrors this.
void TChartAxis::SetAutomaticMinimum(bool Value) {
  if (AutomaticMinimum == Value) return;
  AutomaticMinimum = Value;
  if (!Value)
    FAutomatic = false;
  else if (AutomaticMaximum)
    FAutomatic = true;
  Changed();
}

void TChartAxis::SetAutomaticMaximum(bool Value) {
  if (AutomaticMaximum == Value) return;
  AutomaticMaximum = Value;
  if (!Value)
    FAutomatic = false;
  else if (AutomaticMinimum)
    FAutomatic = true;
  Changed();
}

// Writes both limits at once, without the order checks of the setters and without touching the
// automatic flags.
void TChartAxis::RestoreRange(double AMin, double AMax) {
  if (FMinimum == AMin && FMaximum == AMax) return;
  FMinimum = AMin;
  FMaximum = AMax;
  Changed();
}

void TChartAxis::SetZPosition(double Value) {
  // Zero is replaced before the comparison, so setting zero twice repaints once.
  if (Value == 0) Value = 0.01;
  if (FZPosition == Value) return;
  FZPosition = Value;
  Changed();
}

void TChartAxis::SetLabelsSeparation(int Value) {
  if (Value < 0) throw AxisException(chartmsg::AxisLabelSep);
  if (FLabelsSeparation == Value) return;
  FLabelsSeparation = Value;
  Changed();
}

void TChartAxis::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

// Depth axes count from 0 (no start pixel), the maximum first when inverted.
int TChartAxis::DepthValueToPixel(double Value) const {
  // With an empty range there is no scale, so the value goes to the middle of the axis.
  if (IRangeZero) return ICenterPos;
  const double p = Inverted ? IAxisPixelsPerUnit * (IMaximum - Value) : (Value - IMinimum) * IAxisPixelsPerUnit;
  // Clamped while still a double, since a value far outside the range could give a number that
  // does not fit an int.
  return RoundI(std::clamp<double>(p, -PixelLimit, PixelLimit));
}

void TChartAxis::SetInverted(bool Value) {
  if (Inverted == Value) return;
  Inverted = Value;
  // The two depth axes share their direction. The other one's flag is written directly, so that
  // one Changed serves both and the setters do not call each other.
  if (IsDepthAxis && FChart) {
    TChartAxis* twin = this == FChart->DepthAxis() ? FChart->DepthTopAxis() : FChart->DepthAxis();
    if (twin != this) twin->Inverted = Value;
  }
  Changed();
}

// Places a value by its logarithm. With a range of 1 to 100 on 200 pixels starting at 0, the value
// 10 lies halfway in logarithms and lands on pixel 100. Vertical axes measure up from IEndPos
// because screen pixels grow downwards.
int TChartAxis::LogValueToPixel(double Value) const {
  if (ILogRange == 0) return ICenterPos;
  double p;
  if (Horizontal) {
    // Zero and negative values have no logarithm, so they are pinned to the end where the minimum
    // stands.
    if (Value <= 0) return Inverted ? IEndPos : IStartPos;
    p = Inverted ? IStartPos + IAxisLogPixelsPerUnit * (ILogMax - std::log(Value))
                 : IStartPos + IAxisLogPixelsPerUnit * (std::log(Value) - ILogMin);
  } else {
    if (Value <= 0) return Inverted ? IStartPos : IEndPos;
    p = Inverted ? IEndPos - IAxisLogPixelsPerUnit * (ILogMax - std::log(Value))
                 : IEndPos - (std::log(Value) - ILogMin) * IAxisLogPixelsPerUnit;
  }
  p = std::clamp<double>(p, -PixelLimit, PixelLimit);
  return RoundI(p);
}

// The inverse of the value-to-pixel conversions. On a vertical axis the maximum is at the top, so
// the distance is taken off IMaximum: with 0 to 100 on 200 pixels from 0, pixel 50 gives 100 - 25
// = 75. Pixels outside the axis extrapolate, which ShrinkToMargins depends on.
double TChartAxis::AxisPixelToValue(int Pixel) const {
  if (!FLogarithmic) {
    if (IAxisSize <= 0) return 0;
    const double d = Inverted ? IEndPos - Pixel : Pixel - IStartPos;
    const double t = d * IRange / IAxisSize;
    return Horizontal ? IMinimum + t : IMaximum - t;
  }
  const bool maxAtStart = (Horizontal && Inverted) || (!Horizontal && !Inverted);
  // The two ends return the limits themselves, free of the rounding that a logarithm followed by
  // exp would add.
  if (Pixel == IStartPos) return maxAtStart ? IMaximum : IMinimum;
  if (Pixel == IEndPos) return maxAtStart ? IMinimum : IMaximum;
  if (ILogRange == 0 || IAxisSize == 0) return IMinimum;
  const double d = Inverted ? IEndPos - Pixel : Pixel - IStartPos;
  const double t = d * ILogRange / IAxisSize;
  return Horizontal ? std::exp(ILogMin + t) : std::exp(ILogMax - t);
}

// Has to run after each change of IMinimum, IMaximum or IAxisSize, because the conversions read
// these derived fields and not the limits alone. An empty range gets a scale of 0 instead of a
// division by zero. A limit at or below zero takes the logarithm 0, so on a logarithmic scale it
// counts like 1.
void TChartAxis::UpdateRangeFactors() {
  IRange = IMaximum - IMinimum;
  IRangeZero = IRange == 0;
  IAxisPixelsPerUnit = IRangeZero ? 0 : IAxisSize / IRange;
  if (FLogarithmic) {
    ILogMin = IMinimum > 0 ? std::log(IMinimum) : 0;
    ILogMax = IMaximum > 0 ? std::log(IMaximum) : 0;
    ILogRange = ILogMax - ILogMin;
    IAxisLogPixelsPerUnit = ILogRange != 0 ? IAxisSize / ILogRange : 0;
  }
}

// The first active series on this axis decides; later ones are not asked. Without such a series
// the axis shows plain numbers.
bool TChartAxis::ShowsDateTime() const {
  if (!FChart) return false;
  for (TChartSeries* s : FChart->SeriesList())
    if (s->Active() && s->UsesAxis(this)) return Horizontal ? s->XValues()->DateTime() : s->YValues()->DateTime();
  return false;
}

// Refreshes the automatic ends from the series, then starts the working range from the published
// one. The published fields are written directly, so this does not request a repaint. The factors
// must be up to date before RoundWorkingRange, since the label step is derived from IRange.
void TChartAxis::ComputeWorkingRange() {
  IDateTime = ShowsDateTime();
  if (FChart) {
    if (FAutomatic || AutomaticMaximum) FMaximum = FChart->SeriesBound(this, false);
    if (FAutomatic || AutomaticMinimum) FMinimum = FChart->SeriesBound(this, true);
  }
  IMaximum = FMaximum;
  IMinimum = FMinimum;
  UpdateRangeFactors();
  RoundWorkingRange();
}

// Moves automatic ends outwards to multiples of the label step: with a step of 20, a range of 3 to
// 97 becomes 0 to 100. Ends set by hand stay as they are. A step found for the maximum is reused
// for the minimum, so both ends fit the same series of labels.
void TChartAxis::RoundWorkingRange() {
  if (IAxisSize == 0 || IRangeZero) return;
  bool considered = false;
  double step = 0;
  if (MaximumRound && (FAutomatic || AutomaticMaximum)) {
    considered = true;
    step = AxisLabelStep();
    if (step != 0) IMaximum = step * std::ceil(IMaximum / step);
  }
  if (MinimumRound && (FAutomatic || AutomaticMinimum)) {
    considered = true;
    if (step == 0) step = AxisLabelStep();
    if (step != 0) IMinimum = step * std::floor(IMinimum / step);
  }
  if (considered) UpdateRangeFactors();
}

// StartPosition and EndPosition are percentages of the rectangle's side, so several axes can share
// it: with Left 50 and a width of 400, 0 to 50 percent gives pixels 50 to 250. A depth axis takes
// its length from the 3D depth and starts at 0.
void TChartAxis::UpdatePixelRange(const TRect& R) {
  int origin, length;
  if (IsDepthAxis) {
    origin = 0;
    length = FChart ? FChart->Width3D : 0;
  } else if (Horizontal) {
    origin = R.Left;
    length = R.Width();
  } else {
    origin = R.Top;
    length = R.Height();
  }
  IStartPos = origin + RoundI(length * 0.01 * StartPosition);
  IEndPos = origin + RoundI(length * 0.01 * EndPosition);
  IAxisSize = IEndPos - IStartPos;
  ICenterPos = (IStartPos + IEndPos) / 2;
  UpdateRangeFactors();
}

// Widens the working range so that the old range keeps clear of the margins. The axis is shortened
// for a moment, its old ends are converted to values on that shorter scale, and then the full
// length is restored. For 0 to 100 on pixels 0 to 200 with margins of 20, the scale is 100 / 160
// per pixel and the new range is -12.5 to 112.5.
void TChartAxis::ShrinkToMargins(const TRect& M, const TRect& R) {
  const int a = Horizontal ? M.Left : M.Top, b = Horizontal ? M.Right : M.Bottom;
  if (a == 0 && b == 0) return;
  const int oldStart = IStartPos, oldEnd = IEndPos;
  IStartPos += a;
  IEndPos -= b;
  IAxisSize = IEndPos - IStartPos;
  UpdateRangeFactors();
  double v0 = AxisPixelToValue(oldStart), v1 = AxisPixelToValue(oldEnd);
  UpdatePixelRange(R);
  // A vertical or an inverted axis yields the larger value first.
  if (v0 > v1) std::swap(v0, v1);
  IMinimum = v0;
  IMaximum = v1;
  UpdateRangeFactors();
}

// Sets a range by hand. The automatic flags must go off, or the next ComputeWorkingRange would
// replace the limits with those of the series. Limits in the wrong order are swapped, unlike in
// SetMinMax.
void TChartAxis::FixRange(double AMin, double AMax) {
  FAutomatic = AutomaticMinimum = AutomaticMaximum = false;
  if (AMin > AMax) std::swap(AMin, AMax);
  if (FChart) {
    FChart->Store(FMinimum, AMin);
    FChart->Store(FMaximum, AMax);
  } else {
    FMinimum = AMin;
    FMaximum = AMax;
  }
  // Keeps a minimum distance between the limits, so that the scale does not divide by zero.
  if (FMaximum - FMinimum < 1e-10) FMaximum = FMinimum + 1e-10;
  if (FChart) FChart->FollowMasterRange(this);
}

// With CheckLimits the range moves only towards data that lies beyond its edge, and not at all
// without a chart. The test looks at the edge before the move, and Delta is then applied in full:
// with data up to 105, a range of 0 to 100 and a Delta of 20 becomes 20 to 120.
void TChartAxis::ShiftRange(double Delta, bool CheckLimits) {
  if (CheckLimits) {
    if (Delta == 0) return;
    if (Delta > 0 && !(FChart && FChart->SeriesBound(this, false) > FMaximum)) return;
    if (Delta < 0 && !(FChart && FChart->SeriesBound(this, true) < FMinimum)) return;
  }
  FAutomatic = AutomaticMaximum = AutomaticMinimum = false;
  FMaximum += Delta;
  FMinimum += Delta;
  Changed();
}

// Measures the label along the axis, which decides how many labels fit. Text that runs at right
// angles to the axis takes up its line height times its number of lines; otherwise its width
// counts. LabelAreaSize measures the other direction, so its angle test is the reverse of this
// one.
int TChartAxis::AxisLabelSize(double Value) {
  const std::string text = FormatAxisLabel(Value);
  int lines = 1;
  const int w = FChart ? FChart->TextBlockWidth(text, &lines) : 0;
  const bool across = (Horizontal && (FLabelsAngle == 90 || FLabelsAngle == 270)) ||
                      (!Horizontal && (FLabelsAngle == 0 || FLabelsAngle == 180));
  if (across) return (FChart ? FChart->Canvas3D()->FontHeight() : 0) * lines;
  return w;
}

// Estimates the widest label from a few samples and turns it into a step. It formats labels, so
// the chart's label event can run here, and it reads IRange and IAxisSize, which must be current.
double TChartAxis::AxisLabelStep() {
  double low = IMinimum, high = IMaximum;
  if (RoundFirstLabel && FIncrement != 0) {
    // The ends rounded to whole increments (not the ends' whole parts times the increment,
    // which measures labels far outside the range).
    low = std::nearbyint(IMinimum / FIncrement) * FIncrement;
    high = std::trunc(IMaximum / FIncrement) * FIncrement;
  }
  double middle = (high + low) * 0.5;
  // Halves the middle until it has a fraction, so that a label with decimals is measured too: for
  // 0 to 100 it goes 50, 25, 12.5. Zero would stay whole for ever and is left out, and the guard
  // bounds very large values.
  for (int guard = 0; guard < 64 && middle != 0 && middle == std::floor(middle); ++guard) middle *= 0.5;
  int w = std::max({AxisLabelSize(low), AxisLabelSize(middle), AxisLabelSize(high)});
  if (FIncrement != 0) w = std::max({w, AxisLabelSize(high - FIncrement), AxisLabelSize(low + FIncrement)});
  double step = LabelStepForWidth(w);
  // A free step of 2 or more is worked out again from a trial increment of 1, so that it grows out
  // of whole units. The nested call sees a nonzero increment and does not come here again. The
  // catch puts the zero back, because otherwise an exception from the label code would leave the
  // axis with a fixed increment.
  if (!LabelsAlternate && FIncrement == 0 && step >= 2) {
    FIncrement = 1;
    try {
      step = AxisLabelStep();
    } catch (...) {
      FIncrement = 0;
      throw;
    }
    FIncrement = 0;
  }
  // Labels in two rows have twice the room, so the step is halved, or lowered by one power of the
  // base on a logarithmic axis.
  if (LabelsAlternate) step = FLogarithmic ? step / FLogarithmicBase : step * 0.5;
  return step;
}

// Converts a label width into the number of labels that fit, with FLabelsSeparation as extra room
// in percent: a width of 50 with 10 percent becomes 55, and 400 pixels then hold 7 labels. Without
// a width or an axis length it plans for one label.
double TChartAxis::LabelStepForWidth(int Width) {
  int count = 1;
  double w = Width;
  if (w > 0 && IAxisSize > 0) {
    if (FLabelsSeparation > 0) w += RoundI(FLabelsSeparation * 0.01 * w);
    count = RoundI(IAxisSize / w);
  }
  return LabelStepForCount(count);
}

// Raises the step until no more than Count labels fall into the range. For one day and a Count of
// 6, the steps pass two hours (12 labels) and stop at six hours (4 labels).
double TChartAxis::DateTimeLabelStep(int Count) {
  double step = std::max(DateTimeStepTable[0], FIncrement);
  if (step > 0 && Count > 0) {
    // Starting from a microsecond, a long range would need many rounds, so the start is lifted to
    // a millionth of the range.
    if (IRange / step > 1000000) step = IRange / 1000000;
    // Doubling past a year, calendar units from a second, 1-2-5 steps of day fractions below;
    // a range that is not a number ends the loop at once.
    for (int guard = 0; guard < 4000; ++guard) {
      const double n = std::nearbyint(IRange / step);
      if (!(n > Count)) break;
      if (step >= DateTimeStepTable[DateTimeStepCount - 1])
        step *= 2;
      else if (step >= DateTimeStepTable[2])
        step = NextCalendarStep(step);
      else
        step = NextNiceStep(step);
    }
  }
  return std::max(DateTimeStepTable[0], step);
}

// Picks a step that gives at most about Count labels. A fixed increment is the starting point;
// otherwise the range is divided by Count + 1, and on a logarithmic axis the result is rounded to
// a power of the base. With no room for a label it returns the smallest step of the axis kind.
double TChartAxis::LabelStepForCount(int Count) {
  if (Count < 1) return IDateTime ? DateTimeStepTable[0] : 1e-12;
  if (IDateTime) return DateTimeLabelStep(Count);
  double step;
  if (FIncrement > 0) {
    step = FIncrement;
  } else if (IRange == 0) {
    step = 1;
  } else {
    step = std::fabs(IRange) / (Count + 1);
    if (FLogarithmic) step = std::pow(FLogarithmicBase, RoundI(std::log(step) / std::log(FLogarithmicBase)));
  }
  // With a separation of zero the step is not enlarged, so labels may touch. Otherwise even a
  // fixed increment grows: 3 becomes 5, then 10, until the labels fit.
  if (FLabelsSeparation > 0) {
    // Starts above Count, so that a quotient too large for an int, which leaves n unchanged,
    // cannot end the loop early.
    int n = Count + 1;
    for (int guard = 0; guard < 4000; ++guard) {
      const double q = IRange / step;
      bool grow;
      if (std::fabs(q) < 2147483647.0) {
        n = RoundI(q);
        grow = n > Count;
      } else {
        grow = true;
      }
      if (grow) step = FLogarithmic ? step * FLogarithmicBase : NextNiceStep(step);
      if (n <= Count || step > IRange || !std::isfinite(step)) break;
    }
  }
  if (!std::isfinite(step)) return IRange;
  // The lower bound keeps loops that advance by the step from standing still.
  return std::max(1e-12, step);
}

// A date before day zero yields an empty text. The event receives no series and index -1, which
// tells its handler that the label belongs to the axis and not to a point.
std::string TChartAxis::FormatAxisLabel(double Value) {
  std::string text;
  if (IDateTime) {
    if (Value >= 0)
      text = FormatDateTime(DateTimeFormat.empty() ? DateTimeFormatForRange(IRange) : DateTimeFormat, TDateTime(Value));
  } else {
    text = FormatFloat(AxisValuesFormat, Value);
  }
  if (FChart && FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, nullptr, -1, text);
  // Done after the event, so spaces in a text it supplies also become line breaks. PlaceLabelText
  // splits at this character.
  if (LabelsMultiLine) std::replace(text.begin(), text.end(), ' ', '\r');
  return text;
}

// Resolves the automatic style from the series: one nonempty point label on a series that runs
// along this axis is enough for texts, otherwise values are shown. Without an active series the
// result is talNone, and DrawLabels then draws neither labels nor ticks.
TAxisLabelStyle TChartAxis::ResolvedLabelStyle() {
  if (LabelStyle != talAuto) return LabelStyle;
  if (!FChart) return talNone;
  // The series keep no depth values: a depth axis names the series standing at each depth.
  if (IsDepthAxis) return talText;
  bool any = false;
  for (TChartSeries* s : FChart->SeriesList()) {
    if (!s->Active() || !s->UsesAxis(this)) continue;
    any = true;
    // a series that shows its X values along this axis and has point labels
    if (s->YMandatory == Horizontal)
      for (int32_t i = 0; i < s->PointLabels.Count(); ++i)
        if (!s->PointLabel(i).empty()) return talText;
  }
  return any ? talValue : talNone;
}

int TChartAxis::WidestAxisLabel() {
  if (!FChart) return 0;
  TPlotCanvas* c = FChart->Canvas3D();
  if (!Items.Automatic) {
    int w = 0;
    for (const auto& it : Items.List) {
      c->ApplyFont(it->Font, FLabelsAngle);
      // An item without text shows its formatted value, as in DrawItems, so that the measured and
      // the drawn text agree.
      w = std::max(w, FChart->TextBlockWidth(it->Text.empty() ? FormatAxisLabel(it->Value) : it->Text));
    }
    return w;
  }
  const TAxisLabelStyle style = ResolvedLabelStyle();
  if (style == talNone) return 0;
  c->ApplyFont(LabelsFont, FLabelsAngle);
  if (style == talMark) return FChart->WidestMarkText();
  if (style == talText && IsDepthAxis) {
    // the series titles it shows, so that they keep clear of the axis title
    int w = 0;
    for (int i = 0; TChartSeries* s = FChart->LegendSeriesAt(i, true); ++i)
      w = std::max(w, FChart->TextBlockWidth(s->SeriesTitleText()));
    return w;
  }
  if (style == talText) {
    int w = 0;
    for (TChartSeries* s : FChart->SeriesList())
      for (int32_t i = 0; i < s->PointCount(); ++i) w = std::max(w, FChart->TextBlockWidth(s->PointLabel(i)));
    return w;
  }
  const double step = AxisLabelStep();
  double low = IMinimum, high = IMaximum;
  // Moves both ends to multiples of the step, because the labels are drawn there and may have
  // fewer digits than the raw limits.
  if (step != 0 && ((IDateTime && ExactDateTime) || RoundFirstLabel)) {
    low = std::trunc(low / step) * step;
    high = std::trunc(high / step) * step;
  }
  // Measured as they are shown, through the chart's label event: the values alone may be much
  // narrower than the texts the event makes of them (the viewer's times), and the label area
  // would then run under the axis title.
  int w = 0;
  if (step > 0) {
    int count = 0;
    for (double v = high; v >= low && count < 5000; v -= step, ++count)
      w = std::max(w, FChart->TextBlockWidth(FormatAxisLabel(v)));
  } else {
    w = std::max(FChart->TextBlockWidth(FormatAxisLabel(high)), FChart->TextBlockWidth(FormatAxisLabel(low)));
  }
  return w + c->MeasureTextWidth(" ");
}

// Room needed outside the axis line. Minor ticks do not add to the major ones; the longer of the
// two counts. An axis 2 wide with ticks of 4 needs 2 + 1 + 4 = 7.
int TChartAxis::TickSize() const {
  int s = (Axis.Visible() ? Axis.Width() + 1 : 0) + (Ticks.Visible() ? TickLength : 0);
  if (MinorTicks.Visible()) s = std::max(s, MinorTickLength);
  return s;
}

// Room for the labels at right angles to the axis, doubled for two alternating rows. A LabelsSize
// other than zero replaces the measurement, also when the labels are larger.
int TChartAxis::LabelAreaSize() {
  if (LabelsSize != 0) return LabelsAlternate ? 2 * LabelsSize : LabelsSize;
  TPlotCanvas* c = FChart->Canvas3D();
  c->ApplyFont(LabelsFont, FLabelsAngle);
  const bool across = (Horizontal && (FLabelsAngle == 0 || FLabelsAngle == 180)) ||
                      (!Horizontal && (FLabelsAngle == 90 || FLabelsAngle == 270));
  int s = across ? c->FontHeight() : WidestAxisLabel();
  return LabelsAlternate ? 2 * s : s;
}

int TChartAxis::EdgeOf(const TRect& R) const {
  if (Horizontal) return OtherSide ? R.Top : R.Bottom;
  return OtherSide ? R.Right : R.Left;
}

// Moves a position into the plot for a positive PositionPercent, whichever side the axis is on.
// With a height of 200, 25 percent lifts a bottom axis by 50 pixels and lowers a top axis by the
// same amount.
int TChartAxis::ShiftPosition(int Position, const TRect& R) const {
  if (PositionPercent == 0) return Position;
  int d = PositionUnits == muPixels ? RoundI(PositionPercent)
                                    : RoundI(PositionPercent * 0.01 * (Horizontal ? R.Height() : R.Width()));
  if (OtherSide) d = -d;
  return Horizontal ? Position - d : Position + d;
}

// Adds n in the direction away from the plot; a negative n goes inwards, which HitTest uses.
int TChartAxis::OutwardMove(int Position, int n) const {
  const bool topOrLeft = (Horizontal && OtherSide) || (!Horizontal && !OtherSide);
  return topOrLeft ? Position - n : Position + n;
}

void TChartAxis::ShrinkRect(TRect& R, int n) const {
  if (Horizontal) {
    if (OtherSide)
      R.Top += n;
    else
      R.Bottom -= n;
  } else {
    if (OtherSide)
      R.Right -= n;
    else
      R.Left += n;
  }
}

// Works in two directions. Without Reserve it stacks axis, ticks, labels and title outwards from R
// and leaves R alone. With Reserve it cuts the strips for title, labels and ticks off R from the
// outside inwards, and what is left is the plot. The second way does not set PosAxis, so
// RenderAxis must then be told to compute it.
void TChartAxis::LayOut(TRect& R, bool Reserve) {
  IDateTime = ShowsDateTime();
  if (!Reserve) {
    PosAxis = ShiftPosition(EdgeOf(R), R);
    PosLabels = OutwardMove(PosAxis, TickSize());
    PosTitle = OutwardMove(PosLabels, Labels ? LabelAreaSize() : 0);
    return;
  }
  TPlotCanvas* c = FChart->Canvas3D();
  // The percentage shift below refers to the rectangle before the strips were taken off, so a copy
  // is kept.
  const TRect whole = R;
  if (Title.Visible && !Title.Caption.empty()) {
    int size = TitleSize;
    if (size == 0) {
      c->ApplyFont(Title.Font, Title.Angle);
      const bool across = (Horizontal && (Title.Angle == 0 || Title.Angle == 180)) ||
                          (!Horizontal && (Title.Angle == 90 || Title.Angle == 270));
      size = across ? c->FontHeight() : c->MeasureTextWidth(Title.Caption);
    }
    // A depth axis' title is written from the outer edge inwards (turned, halfway back): its
    // strip is kept free of the labels too.
    PosTitle = IsDepthAxis ? (OtherSide ? R.Right : R.Left) : PosTitle;
    ShrinkRect(R, size);
    if (!IsDepthAxis) PosTitle = EdgeOf(R);
  } else {
    PosTitle = EdgeOf(R);
  }
  if (Labels) {
    ShrinkRect(R, LabelAreaSize());
    PosLabels = EdgeOf(R);
  } else {
    PosLabels = EdgeOf(R);
  }
  const int t = TickSize();
  if (t > 0) ShrinkRect(R, t);
  PosTitle = ShiftPosition(PosTitle, whole);
  PosLabels = ShiftPosition(PosLabels, whole);
}

bool TChartAxisTitle::HitTest(int X, int Y) const {
  if (!Visible || Caption.empty()) return false;
  if (Angle % 360 == 0) return PointInRect(Bounds, X, Y);
  // Bounds is stored in the text's own direction, so a turned title is tested against its rotated
  // corners.
  const auto c = RotatedCorners(Bounds, Angle);
  return PointInPolygon(TPoint(X, Y), std::vector<TPoint>(c.begin(), c.end()), 3);
}

// Draws one block of text at an axis position, for labels and for titles. X and Y are the point
// where the block touches or is centred on the axis; alignment, angle and line count decide how
// the block lies around it. The canvas must have left and top alignment again on each way out,
// because the other text drawing starts from that.
void TChartAxis::PlaceLabelText(int X, int Y, std::string Text, int Angle, const TFont& Font, bool Exponent,
                                TRect* Bounds) {
  TPlotCanvas* c = FChart->Canvas3D();
  // Brings negative and large angles into 0 to 359, so that -90 is handled as 270 by the cases
  // below.
  Angle = ((Angle % 360) + 360) % 360;
  c->ApplyFont(Font, Angle);
  int h = c->FontHeight();
  const int half = h / 2;
  // 1. Alignment and offset by the angle.
  UINT align = TA_LEFT | TA_TOP;
  if (Horizontal) {
    switch (Angle) {
      case 0: align = TA_CENTER | (OtherSide ? TA_BOTTOM : TA_TOP); break;
      case 90: align = (OtherSide ? TA_LEFT : TA_RIGHT) | TA_TOP; X -= half; break;
      case 180: align = TA_CENTER | (OtherSide ? TA_TOP : TA_BOTTOM); break;
      case 270: align = (OtherSide ? TA_RIGHT : TA_LEFT) | TA_TOP; X += half; break;
      case 45:
        // the slanted text ends at the tick (or, on the far side, starts above it)
        if (OtherSide) {
          Y -= c->MeasureTextWidth("Wj");
        } else {
          const int d = RoundI(FChart->TextBlockWidth(Text) * std::sin(M_PI / 4));
          X -= d;
          Y += d;
        }
        break;
      default: break;
    }
  } else {
    switch (Angle) {
      case 0:
        if (LabelsAlign == alOpposite) {
          align = (OtherSide ? TA_RIGHT : TA_LEFT) | TA_TOP;
          X += OtherSide ? FLabelArea : -FLabelArea;
        } else {
          align = (OtherSide ? TA_LEFT : TA_RIGHT) | TA_TOP;
        }
        if (!IsDepthAxis) Y -= half;
        break;
      case 90:
        align = TA_CENTER | (OtherSide ? TA_TOP : TA_BOTTOM);
        if (IsDepthAxis) Y += half;
        break;
      case 180:
        align = (OtherSide ? TA_RIGHT : TA_LEFT) | TA_TOP;
        Y += IsDepthAxis ? 2 * half : half;
        break;
      case 270:
        align = TA_CENTER | (OtherSide ? TA_BOTTOM : TA_TOP);
        if (IsDepthAxis) Y += half;
        break;
      default: break;
    }
  }
  // 2. Lines; upside-down and downward texts stack the other way.
  auto countLines = [](const std::string& T) {
    // An empty text counts as no lines, so the drawing loop does not run for it.
    return T.empty() ? 0 : int(std::count(T.begin(), T.end(), '\r')) + 1;
  };
  int lines = countLines(Text);
  // With a negative height the same additions move the lines up or to the left.
  if (Angle == 180 || Angle == 270) h = -h;
  // 3. Where the first line starts, so that the block sits centred on (or beside) the point.
  if (Horizontal) {
    if (Angle == 0)
      Y -= OtherSide ? h * lines : h;
    else if (Angle == 90 || Angle == 270)
      X -= RoundI(h * 0.5 * (lines + 1));
    else if (Angle == 180)
      Y -= OtherSide ? h : h * lines;
  } else {
    // The drawing loop advances by h before it draws, so the start lies one line ahead of the
    // first one. With h = 10 and two lines, Y goes back by 5 above and 15 here; the line tops are
    // then at Y - 10 and Y, centred on the point.
    if (Angle == 0 || Angle == 180)
      Y -= RoundI(h * 0.5 * (lines + 1));
    else if (Angle == 90)
      X -= OtherSide ? h : h * lines;
    else if (Angle == 270)
      X -= OtherSide ? h * lines : h;
  }
  // 5. The alignment, and the chance to move, change or drop the label.
  c->SetTextAlignment(align);
  c->SetBackgroundMode(TRANSPARENT);
  int z = IsDepthAxis ? FLabelZ : IZPos;
  if (OnDrawLabel) {
    bool draw = true;
    OnDrawLabel(this, X, Y, z, Text, draw);
    if (!draw) {
      c->SetTextAlignment(TA_LEFT | TA_TOP);
      return;
    }
    // The handler may have replaced the text, so its lines are counted again.
    lines = countLines(Text);
  }
  // 6. Each line (and, when asked, the screen box of the lines' cells).
  const double turn = Angle * M_PI / 180, cosA = std::cos(turn), sinA = std::sin(turn);
  const int absH = std::abs(h);
  double boxL = 0, boxT = 0, boxR = 0, boxB = 0;
  bool haveBox = false;
  int widest = 0;
  // Turns the corners of one line's cell about its reference point and widens the screen box to
  // hold them. The signs of the sine terms follow from screen Y growing downwards.
  auto addCell = [&](int RefX, int RefY, int Width) {
    // TA_CENTER contains the bit of TA_RIGHT, so it has to be compared as a whole and tested
    // first; otherwise centred text would be taken for right-aligned.
    const double x0 = (align & TA_CENTER) == TA_CENTER ? -Width / 2.0 : (align & TA_RIGHT) ? -Width : 0;
    const double y0 = (align & TA_BOTTOM) ? -absH : 0;
    const double xs[] = {x0, x0 + Width}, ys[] = {y0, y0 + absH};
    for (double dx : xs)
      for (double dy : ys) {
        const double px = RefX + dx * cosA + dy * sinA, py = RefY - dx * sinA + dy * cosA;
        if (!haveBox) {
          boxL = boxR = px;
          boxT = boxB = py;
          haveBox = true;
        }
        boxL = std::min(boxL, px), boxR = std::max(boxR, px);
        boxT = std::min(boxT, py), boxB = std::max(boxB, py);
      }
    widest = std::max(widest, std::max(1, Width));
  };
  size_t start = 0;
  for (int line = 0; line < lines; ++line) {
    const size_t end = Text.find('\r', start);
    const std::string piece = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? Text.size() : end + 1;
    if (Bounds) {
      // The cell is taken where the line is about to be drawn, because X or Y moves on only below.
      const int lx = Angle == 90 || Angle == 270 ? X + h : X, ly = Angle == 0 || Angle == 180 ? Y + h : Y;
      addCell(lx, ly, c->MeasureTextWidth(piece));
    }
    if (Angle == 0) {
      Y += h;
      if (Exponent && LabelsExponent)
        DrawExponentText(X, Y, z, align, piece, Font);
      else
        TextAt(X, Y, z, piece);
    } else {
      if (Angle == 90 || Angle == 270)
        X += h;
      else if (Angle == 180)
        Y += h;
      TextAt(X, Y, z, piece);
    }
  }
  if (Bounds && lines > 0) {
    // the block in its own direction, centred where it was drawn
    const int w = widest + c->MeasureTextWidth("W") / 2 * 2, hh = absH * lines;
    const int cx = RoundI((boxL + boxR) / 2), cy = RoundI((boxT + boxB) / 2);
    *Bounds = TRect(cx - w / 2, cy - hh / 2, cx - w / 2 + w, cy - hh / 2 + hh);
  }
  c->SetTextAlignment(TA_LEFT | TA_TOP);
}

// Splits the text at its first E and draws the rest smaller and raised: "1E3" becomes 1 with a
// small 3, and the E disappears. A text without an E is drawn unchanged. The font must already be
// applied on entry, as the mantissa is measured with it, and it is applied again at the end for
// the next line.
void TChartAxis::DrawExponentText(int X, int Y, int Z, UINT Align, const std::string& Text, const TFont& Font) {
  TPlotCanvas* c = FChart->Canvas3D();
  size_t e = std::string::npos;
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == 'E' || Text[i] == 'e') {
      e = i;
      break;
    }
  if (e == std::string::npos) {
    TextAt(X, Y, Z, Text);
    return;
  }
  const std::string mantissa = Text.substr(0, e), exponent = Text.substr(e + 1);
  const int fh = c->FontHeight() - 1;
  TFont small;
  small.Assign(const_cast<TFont*>(&Font));
  // Three quarters of the size, rounded up: 12 gives 9.
  small.SetSize(Font.Size() - Font.Size() / 4);
  const int ey = Y - fh / 2 + 2;
  // Left-aligned text puts the mantissa at X and the exponent after it. In the other cases the
  // exponent is placed first, and the mantissa moves left by its width to make room.
  if ((Align & (TA_CENTER | TA_RIGHT)) == 0) {
    const int mw = c->MeasureTextWidth(mantissa);
    TextAt(X, Y, Z, mantissa);
    c->ApplyFont(small);
    TextAt(X + mw + 1, ey, Z, exponent);
    c->ApplyFont(Font);
    return;
  }
  c->ApplyFont(small);
  const int w = c->MeasureTextWidth(exponent) + 1;
  TextAt((Align & TA_CENTER) == TA_CENTER ? X + w / 2 : X, ey, Z, exponent);
  c->ApplyFont(Font);
  TextAt(X - w, Y, Z, mantissa);
}

void TChartAxis::DrawLabelAt(double Value, int Pixel, const std::string& Text, const TFont* ItemFont) {
  // When ticks belong to drawn labels, the callers leave them out and the tick is added here, so a
  // label does not get two.
  if (TickOnLabelsOnly) Tick.push_back(Pixel);
  // the automatic list keeps the record of the labels drawn
  if (!ItemFont && Items.Automatic) {
    auto item = std::make_unique<TAxisItem>();
    item->Value = Value;
    item->Text = Text;
    Items.List.push_back(std::move(item));
  }
  const TFont& font = ItemFont ? *ItemFont : static_cast<const TFont&>(LabelsFont);
  if (IsDepthAxis) {
    // Beside the axis on the floor, at the label's own depth; seen straight on (or without
    // turn) the text moves half a line back so that it sits on its tick.
    TPlotCanvas* c = FChart->Canvas3D();
    c->ApplyFont(font, FLabelsAngle);
    FLabelZ = Pixel;
    const TView3DOptions& v = FChart->View3DOptions;
    if (v.Orthogonal() || v.Rotation() == 360) FLabelZ += c->FontHeight() / 2;
    const int x = OtherSide ? PosLabels : PosLabels - c->MeasureTextWidth("W") / 2 - 2;
    PlaceLabelText(x, IDepthPos, Text, FLabelsAngle, font, true);
    return;
  }
  int pos = PosLabels;
  // The flag selects the near row and flips after each label. DrawLabels starts it as true for
  // horizontal axes and false for vertical ones, so the first label is near on the former and far
  // on the latter.
  if (LabelsAlternate) {
    if (!FAlternateRow) pos = OutwardMove(pos, FAlternateShift);
    FAlternateRow = !FAlternateRow;
  }
  if (Horizontal)
    PlaceLabelText(Pixel, pos, Text, FLabelsAngle, font, true);
  else
    PlaceLabelText(pos, Pixel, Text, FLabelsAngle, font, true);
}

// Adding an item ends automatic labels: DrawLabels then keeps the list and draws just these items.
// Items are held by pointer, so the returned reference stays valid while more are added, until the
// list is cleared.
TAxisItem& TAxisItems::Add(double Value, const std::string& Text) {
  Automatic = false;
  List.push_back(std::make_unique<TAxisItem>());
  List.back()->Value = Value;
  List.back()->Text = Text;
  return *List.back();
}

void TChartAxis::DrawItems() {
  for (const auto& it : Items.List) {
    // the published range, not the working one
    if (it->Value < FMinimum || it->Value > FMaximum) continue;
    const int p = AxisValueToPixel(it->Value);
    if (!TickOnLabelsOnly) Tick.push_back(p);
    // A hidden item loses its text but has already left its tick, unless ticks follow the labels.
    if (!it->Visible) continue;
    const std::string text = it->Text.empty() ? FormatAxisLabel(it->Value) : it->Text;
    DrawLabelAt(it->Value, p, text, &it->Font);
  }
}

// Labels the points with their own texts or marks. The index runs over the combined visible ranges
// of the series, and for each index the first series with a nonempty text supplies both text and
// position. Labels that would run into the previous one are dropped.
void TChartAxis::DrawSeriesTexts(bool Marks) {
  std::vector<TChartSeries*> list;
  int32_t lo = -1, hi = -1;
  for (TChartSeries* s : FChart->SeriesList()) {
    if (!s->Active() || !s->UsesAxis(this)) continue;
    s->ComputeVisibleRange();
    list.push_back(s);
    if (s->FirstShown >= 0 && (lo < 0 || s->FirstShown < lo)) lo = s->FirstShown;
    hi = std::max(hi, s->LastShown);
  }
  if (list.empty() || lo < 0) return;
  TPlotCanvas* c = FChart->Canvas3D();
  // True when the text runs along the axis, so that its width and not its height decides about
  // overlaps.
  const bool along = Horizontal ? (FLabelsAngle != 90 && FLabelsAngle != 270) : (FLabelsAngle == 90 || FLabelsAngle == 270);
  bool haveLast = false;
  int last = 0, lastHalf = 0;
  for (int32_t i = lo; i <= hi; ++i) {
    std::string text;
    double value = 0;
    bool haveValue = false;
    for (TChartSeries* s : list) {
      if (i < s->FirstShown || i > s->LastShown || i >= s->PointCount()) continue;
      text = Marks ? s->MarkText(i) : s->PointLabel(i);
      if (FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, s, i, text);
      if (!text.empty()) {
        value = Horizontal ? s->PointX(i) : s->PointY(i);
        haveValue = true;
        break;
      }
    }
    // A point left out here gets no tick either.
    if (!haveValue || value < IMinimum || value > IMaximum) continue;
    const int p = AxisValueToPixel(value);
    if (!TickOnLabelsOnly) Tick.push_back(p);
    if (!Labels || text.empty()) continue;
    int lines = 1;
    const int width = FChart->TextBlockWidth(text, &lines);
    int size = along ? width : c->FontHeight() * lines;
    if (FLabelsSeparation != 0 && haveLast) {
      // The separation is added on both sides, hence twice the percentage: a width of 40 with 10
      // percent grows by 8, so half of 48 must stay clear.
      size += int(std::trunc(size * 0.02 * FLabelsSeparation));
      const int half = size / 2;
      // Points need not be in pixel order, so the previous label is checked on whichever side it
      // lies.
      const bool clear = p < last ? last - lastHalf >= p + half : p - half >= last + lastHalf;
      if (!clear) continue;
      lastHalf = half;
    } else {
      lastHalf = size / 2;
    }
    DrawLabelAt(value, p, text, nullptr);
    last = p;
    haveLast = true;
  }
}

// One label per depth order: the series furthest back at the far end.
void TChartAxis::DrawSeriesTitles() {
  if (FChart->NumActiveSeries() == 0) return;
  const int first = int(std::trunc(IMinimum)), last = int(std::trunc(IMaximum));
  for (int i = first; i <= last; ++i) {
    // Order i is turned around to count from the far end, and the half moves to the middle of its
    // slot: with a range of -0.5 to 2.5, i = 0 gives 2 and i = 2 gives 0.
    const double value = IMaximum - i - 0.5;
    const int p = AxisValueToPixel(value);
    if (!TickOnLabelsOnly) Tick.push_back(p);
    if (!Labels) continue;
    TChartSeries* s = i >= 0 ? FChart->LegendSeriesAt(i, true) : nullptr;
    std::string text = s ? s->SeriesTitleText() : std::string();
    if (FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, nullptr, i, text);
    DrawLabelAt(value, p, text, nullptr);
  }
}

// Lets the chart's event name the values one by one. stop is preset to true, so a handler has to
// clear it for each value it supplies. False is returned when it stops at the first call, and
// DrawLabels then goes on with its own labels. The tolerance keeps values that miss a limit by
// rounding.
bool TChartAxis::DrawCustomValues(const std::function<void(double)>& LabelAt) {
  double v = IMinimum;
  for (int32_t index = 0; index <= 2000; ++index) {
    bool stop = true;
    FChart->OnGetNextAxisLabel(this, index, v, stop);
    if (stop) return index > 0;
    if (v < IMinimum - 1e-7 || v > IMaximum + 1e-7) return true;
    LabelAt(v);
  }
  return true;
}

// Labels the powers of the base inside the range, from low to high. This is the reverse of the
// stepped labels in DrawLabels, and the minor ticks in DrawLines rely on the last tick being the
// highest power.
void TChartAxis::DrawLogValues(const std::function<void(double)>& LabelAt) {
  if (IMinimum == IMaximum) return;
  const double base = FLogarithmicBase;
  auto nearestPower = [base](double x) { return std::pow(base, RoundI(std::log(x) / std::log(base))); };
  // A minimum at or below zero counts as a small power of the base (or 0.1).
  double lo = IMinimum;
  if (lo < 0)
    lo = nearestPower(1e-10);
  else if (lo == 0)
    lo = 0.1;
  // The nearest power may lie below the range, which is why the loops test against lo: for 3 to
  // 500 in base 10 it is 1, and the labels are 10 and 100.
  const double v = IMinimum > 0 ? nearestPower(IMinimum) : lo;
  // the minor grid also covers the decade below the first label
  if (MinorGrid.Visible() && base > 1) Tick.push_back(AxisValueToPixel(std::pow(base, std::log(lo) / std::log(base) - 1)));
  // Multiplying by a base of 1 or less would not carry the loop past the maximum.
  if (base <= 1) return;
  int drawn = 0;
  for (double k = v; k <= IMaximum && drawn < 10000; k *= base)
    if (k >= lo) LabelAt(k), ++drawn;
  // No power lies in the range, as with 2 to 8, so smaller growing steps are used: in base 10 each
  // value is a tenth larger than the one before.
  if (drawn == 0) {
    int n = 0;
    for (double k = v; k <= IMaximum && n < 10000; k += k / base, ++n)
      if (k >= lo) LabelAt(k);
  }
  // When the nearest power is above the range, as 10 is for 4 to 8, neither loop runs. Its tick
  // still gives the minor grid a decade to divide.
  if (MinorGrid.Visible() && v > IMaximum) Tick.push_back(AxisValueToPixel(v));
}

// Chooses the source of the labels (manual items, series titles, point texts, the event, powers or
// plain steps) and fills Tick on the way. It runs on each pass even when Labels is off, because
// ticks and grid depend on it.
void TChartAxis::DrawLabels() {
  Tick.clear();
  // The automatic list is a record of the last pass and is built anew; manual items stay.
  if (Items.Automatic) Items.Clear();
  const TAxisLabelStyle style = ResolvedLabelStyle();
  if (style == talNone) return;
  TPlotCanvas* c = FChart->Canvas3D();
  // Sizes the labels' placement needs, measured once per pass.
  FLabelArea = !Horizontal && LabelsAlign == alOpposite ? LabelAreaSize() : 0;
  FAlternateShift = 0;
  if (LabelsAlternate) {
    c->ApplyFont(LabelsFont, FLabelsAngle);
    FAlternateShift = Horizontal ? c->FontHeight() : WidestAxisLabel();
  }
  c->ApplyFont(LabelsFont, FLabelsAngle);
  FAlternateRow = Horizontal;
  if (!Items.Automatic) {
    DrawItems();
    return;
  }
  const double s = AxisLabelStep();
  // A calendar step of half a month or more draws labels even when it is not a step in days.
  int index = DateTimeStepCount;
  // A fixed calendar increment is raised to the first table entry that is not below the step that
  // fits: one day with a fitting step of 30 moves from index 16 to 21.
  if (IDateTime && ExactDateTime && FIncrement != 0) {
    index = CalendarStepIndex(FIncrement);
    if (index != DateTimeStepCount)
      while (s > DateTimeStepTable[index] && index < DateTimeStepCount - 1) ++index;
  }
  if (!(s > 0 || (index >= 20 && index <= 26)) || IMaximum < IMinimum) return;
  if (style == talText && IsDepthAxis) {
    DrawSeriesTitles();
    return;
  }
  if (style == talMark || style == talText) {
    DrawSeriesTexts(style == talMark);
    return;
  }
  auto labelAt = [&](double v) {
    const int p = AxisValueToPixel(v);
    // Without LabelsOnAxis a label on either end is left out together with its tick.
    if (LabelsOnAxis || (p > std::min(IStartPos, IEndPos) && p < std::max(IStartPos, IEndPos))) {
      if (!TickOnLabelsOnly) Tick.push_back(p);
      if (Labels)
        DrawLabelAt(v, p, FormatAxisLabel(v), nullptr);
      else if (TickOnLabelsOnly)
        Tick.push_back(p);  // hidden labels keep their ticks and grid lines
    }
  };
  if (FChart->OnGetNextAxisLabel && DrawCustomValues(labelAt)) return;
  if (FLogarithmic && FIncrement == 0) {
    DrawLogValues(labelAt);
    return;
  }
  // Gives up when the step would fill the range with 10000 labels or more.
  if (!(s > 0) || std::fabs(IRange / s) >= 10000) return;
  // Month-based steps go by the calendar; the others by the step.
  const int stepIndex = IDateTime && ExactDateTime ? index : DateTimeStepCount;
  auto down = [&](double v) { return StepLabelValue(v, s, stepIndex, false); };
  // Compares values as texts with up to 15 decimals, so that differences too small to show count
  // as equal.
  const auto shortest = [](double x) { return FormatFloat("0.###############", x); };
  double v;
  if (IDateTime && ExactDateTime && index >= 16 && index <= 26)
    v = TruncToDateStep(index, IMaximum);
  else if (shortest(IMinimum) == shortest(IMaximum))
    v = IMaximum;
  else if (RoundFirstLabel)
    v = std::trunc(IMaximum / s) * s;
  else
    v = IMaximum;
  // Truncation goes towards zero and can land above a negative maximum: for -3 and a step of 5 it
  // gives 0, which one step down turns into -5.
  for (int n = 0; v > IMaximum && n < 10000; ++n) v = down(v);
  // If the range is practically empty or a step does not change the shown value, one label is
  // enough, and the loop below would repeat it.
  if (IRangeZero || std::fabs(IMaximum - IMinimum) < 1e-10 || shortest(v) == shortest(down(v))) {
    labelAt(v);
    return;
  }
  // Repeated subtraction can end slightly below the minimum, and this small allowance keeps the
  // label that belongs there.
  const double lowest = IMinimum >= 0 ? (IMinimum - 1e-12) / (1 + 1e-12) : IMinimum;
  for (int n = 0; v >= lowest && n < 10000; ++n) {
    labelAt(v);
    const double next = down(v);
    if (!(next < v)) break;  // a step that no longer moves (beyond the calendar) ends the labels
    v = next;
  }
}

void TChartAxis::DrawTitle() {
  if (!Title.Visible || Title.Caption.empty()) return;
  if (IsDepthAxis) {
    // turned into the depth, halfway back
    TPlotCanvas* c = FChart->Canvas3D();
    c->ApplyFont(Title.Font, Title.Angle);
    c->SetBackgroundMode(TRANSPARENT);
    if (FChart->View3D())
      c->DrawRotatedText3D(PosTitle, IDepthPos, FChart->Width3D / 2, Title.Caption, Title.Angle);
    else
      c->DrawRotatedText(PosTitle, IDepthPos, Title.Caption, Title.Angle);
    return;
  }
  // The box is stored in Title.Bounds for hit testing. Exponents are switched off, so an E in the
  // caption stays a letter. OnDrawLabel is called for this text as well.
  if (Horizontal)
    PlaceLabelText(ICenterPos, PosTitle, Title.Caption, Title.Angle, Title.Font, false, &Title.Bounds);
  else
    PlaceLabelText(PosTitle, ICenterPos, Title.Caption, Title.Angle, Title.Font, false, &Title.Bounds);
}

// Z matters in 3D alone; in 2D the line is drawn flat. TextAt works the same way.
void TChartAxis::LineAt(int X0, int Y0, int X1, int Y1, int Z) {
  TPlotCanvas* c = FChart->Canvas3D();
  if (FChart->View3D())
    c->DrawLineAtZ(X0, Y0, X1, Y1, Z);
  else
    c->DrawLine(X0, Y0, X1, Y1);
}

void TChartAxis::TextAt(int X, int Y, int Z, const std::string& Text) {
  TPlotCanvas* c = FChart->Canvas3D();
  if (FChart->View3D())
    c->DrawTextAt3D(X, Y, Z, Text);
  else
    c->DrawTextAt(X, Y, Text);
}

// Outward ticks start beyond the wall beside the axis (none beside the top axis); inward ones
// start at the axis line.
void TChartAxis::DrawTick(int Pixel, int Offset, int Length, bool Outward) {
  const int dir = Outward ? 1 : -1;
  if (IsDepthAxis) {
    // in the floor's plane, at the tick's depth
    const int sign = OtherSide ? 1 : -1;
    const int x0 = PosAxis + sign * dir * Offset;
    LineAt(x0, IDepthPos, x0 + sign * dir * Length, IDepthPos, Pixel);
    return;
  }
  // For a bottom axis at 300 with a wall of 5, an offset of 1 and a length of 4, the tick runs
  // from 306 to 310.
  if (Outward && !(Horizontal && OtherSide)) Offset += FChart->WallSizeAt(this);
  if (Horizontal) {
    const int sign = OtherSide ? -1 : 1;
    const int y0 = PosAxis + sign * dir * Offset;
    LineAt(Pixel, y0, Pixel, y0 + sign * dir * Length, IZPos);
  } else {
    const int sign = OtherSide ? 1 : -1;
    const int x0 = PosAxis + sign * dir * Offset;
    LineAt(x0, Pixel, x0 + sign * dir * Length, Pixel, IZPos);
  }
}

// In 2D a line across the chart rectangle. In 3D with the axes behind the series a line on the
// back wall and one along the floor (or the side wall) from the grid's depth to the back; with
// the axes in front a line on the front plane.
void TChartAxis::DrawGridLine(int Pixel) {
  // Lines on the ends of the axis are left out.
  if (Pixel <= std::min(IStartPos, IEndPos) || Pixel >= std::max(IStartPos, IEndPos)) return;
  TPlotCanvas* c = FChart->Canvas3D();
  const TRect& r = FChart->ChartRect;
  if (!FChart->View3D()) {
    if (Horizontal)
      c->DrawLine(Pixel, r.Top + 1, Pixel, r.Bottom);
    else
      c->DrawLine(r.Left + 1, Pixel, r.Right, Pixel);
    return;
  }
  const int depth = FChart->Width3D;
  if (IsDepthAxis) {
    // across the left wall and the floor at the line's depth
    c->DrawLineAtZ(r.Left, r.Top, r.Left, r.Bottom, Pixel);
    c->DrawLineAtZ(r.Left, r.Bottom, r.Right, r.Bottom, Pixel);
    return;
  }
  const int z = FChart->AxisBehind ? depth : 0;
  if (!(HideBackGrid && FChart->AxisBehind)) {
    if (Horizontal)
      c->DrawLineAtZ(Pixel, r.Top + 1, Pixel, r.Bottom, z);
    else
      c->DrawLineAtZ(r.Left + 1, Pixel, r.Right, Pixel, z);
  }
  if (!FChart->AxisBehind) return;
  // GridZPosition is the percentage of the depth where the floor line begins: 0 covers the whole
  // floor, and 100, the initial value for far-side axes, leaves no line.
  const int from = RoundI(depth * GridZPosition * 0.01);
  if (from == depth) return;
  if (Horizontal)
    c->DrawDepthLine3D(Pixel, OtherSide ? r.Top : r.Bottom, from, depth);
  else
    c->DrawDepthLine3D(OtherSide ? r.Right : r.Left, Pixel, from, depth);
}

void TChartAxis::DrawGrid() {
  if (!Grid.Visible()) return;
  TPlotCanvas* c = FChart->Canvas3D();
  c->SetBackgroundMode(TRANSPARENT);
  c->ApplyBrushColor(clWhite, true);
  c->ApplyPen(Grid, Grid.Color() == AutoColor ? TColor(0x808080) : Grid.Color());
  // At least 1, since it serves as a divisor and as a loop increment.
  const int every = std::max(1, GridDrawEvery);
  // Centred lines lie between neighbouring ticks, so there is one fewer than there are ticks.
  if (GridCentered) {
    for (size_t i = 1; i < Tick.size(); ++i)
      if (i % size_t(every) == 0) DrawGridLine(RoundI((Tick[i] + Tick[i - 1]) / 2.0));
  } else {
    for (size_t i = 0; i < Tick.size(); i += size_t(every)) DrawGridLine(Tick[i]);
  }
}

// Needs the Tick list of the same pass. Later parts are drawn over earlier ones: axis line, outer
// ticks, grid, inner ticks and then the minor marks.
void TChartAxis::DrawLines() {
  TPlotCanvas* c = FChart->Canvas3D();
  c->SetBackgroundMode(TRANSPARENT);
  c->ApplyBrushColor(clWhite, true);
  if (Axis.Visible()) {
    if (IsDepthAxis) {
      c->ApplyPen(Axis, Axis.Color());
      if (FChart->View3D()) c->DrawDepthLine3D(PosAxis, IDepthPos, IStartPos, IEndPos);
    } else if (Axis.LineMode() == lmLine) {
      c->ApplyPen(Axis, Axis.Color());
      if (!FChart->View3D()) {
        if (Horizontal)
          c->DrawLine(IStartPos, PosAxis, IEndPos, PosAxis);
        else
          c->DrawLine(PosAxis, IStartPos, PosAxis, IEndPos);
      } else if (Horizontal) {
        // on the near side the line runs under the left and right walls too
        int a = std::min(IStartPos, IEndPos), b = std::max(IStartPos, IEndPos);
        if (!OtherSide) {
          a -= FChart->WallSizeAt(FChart->LeftAxis());
          b += FChart->WallSizeAt(FChart->RightAxis());
        }
        c->DrawLineAtZ(a, PosAxis, b, PosAxis, IZPos);
      } else {
        // down past the bottom wall
        c->DrawLineAtZ(PosAxis, std::min(IStartPos, IEndPos), PosAxis,
                       std::max(IStartPos, IEndPos) + FChart->WallSizeAt(FChart->BottomAxis()), IZPos);
      }
    } else {
      // a body of the pen's width on each side of the line, in the pen's colour
      const int w = Axis.Width();
      c->ApplyPlainPen(clBlack, 1, psClear);
      c->ApplyBrushColor(Axis.Color());
      const TRect r = Horizontal ? TRect(IStartPos, PosAxis - w, IEndPos, PosAxis + w)
                                 : TRect(PosAxis - w, IStartPos, PosAxis + w, IEndPos);
      if (Axis.LineMode() == lmCylinder)
        c->DrawCylinder(!Horizontal, r.Left, r.Top, r.Right, r.Bottom, IZPos - w, IZPos + w, true);
      else
        c->DrawBox(r, IZPos - w, IZPos + w, false);
      c->ApplyBrushColor(clWhite, true);
    }
  }
  if (Ticks.Visible() && TickLength > 0) {
    c->ApplyPen(Ticks, Ticks.Color());
    for (int p : Tick) DrawTick(p, 1, TickLength, true);
  }
  DrawGrid();
  if (TicksInner.Visible() && TickInnerLength > 0) {
    c->ApplyPen(TicksInner, TicksInner.Color());
    for (int p : Tick) DrawTick(p, 1, TickInnerLength, false);
  }
  if (!Tick.empty() && (MinorTicks.Visible() || MinorGrid.Visible()) && MinorTickCount > 0) {
    // The number of equal parts between two ticks, one more than the marks that separate them.
    const int n = MinorTickCount + 1;
    auto mark = [&](int p) {
      if (p <= std::min(IStartPos, IEndPos) || p >= std::max(IStartPos, IEndPos)) return;
      if (MinorTicks.Visible()) {
        c->ApplyPen(MinorTicks, MinorTicks.Color());
        DrawTick(p, 1, MinorTickLength, true);
      }
      if (MinorGrid.Visible()) {
        c->ApplyPen(MinorGrid, MinorGrid.Color());
        DrawGridLine(p);
      }
    };
    if (FLogarithmic) {
      // Each decade v .. v * base split into equal parts: the decade below the last tick, those
      // of the first ticks and of the last one, each once.
      const double base = FLogarithmicBase;
      if (base > 1) {
        // A tick is known only as a pixel, so its value is approximate; rounding to the nearest
        // power recovers the decade it stands for.
        auto decadeOf = [&](int Pixel) {
          const double x = AxisPixelToValue(Pixel);
          return x > 0 ? std::pow(base, RoundI(std::log(x) / std::log(base))) : 0.0;
        };
        std::vector<double> starts;
        starts.push_back(decadeOf(Tick.back()) / base);
        for (size_t i = 0; i + 2 < Tick.size(); ++i) starts.push_back(decadeOf(Tick[i]));
        starts.push_back(decadeOf(Tick.back()));
        std::vector<double> done;
        for (double v : starts) {
          if (!(v > 0) || std::find(done.begin(), done.end(), v) != done.end()) continue;
          done.push_back(v);
          // Equal parts in value, not in pixels: in base 10 with 4 marks the decade from 10 has
          // parts of 18 and marks at 28, 46, 64 and 82.
          const double part = (v * base - v) / n;
          for (int j = 1; j < n; ++j) mark(AxisValueToPixel(v + j * part));
        }
      }
    } else {
      auto marks = [&](int from, int to) {
        // MinorTickCount marks between two tick pixels, counted back from the later one.
        const double interval = to - from;
        for (int j = 1; j <= MinorTickCount; ++j) mark(to - RoundI(j * interval / n));
      };
      for (size_t i = 1; i < Tick.size(); ++i) marks(Tick[i - 1], Tick[i]);
      // Labels rarely reach the ends of the axis, so the marks continue before the first and after
      // the last tick at the neighbouring distance; mark drops those outside the axis.
      if (Tick.size() >= 2) {
        const int d = Tick[1] - Tick[0];
        marks(Tick[0] - d, Tick[0]);
        marks(Tick.back(), Tick.back() + (Tick.back() - Tick[Tick.size() - 2]));
      }
    }
  }
  c->SetBackgroundMode(OPAQUE);
}

// Draws one axis. LayOut must have set PosTitle and PosLabels before; PosAxis is either computed
// here from the final chart rectangle or kept from LayOut. The depth positions come first because
// title, labels and lines use them, and DrawLabels precedes DrawLines because it collects the
// ticks.
void TChartAxis::RenderAxis(bool ComputePosition) {
  IDateTime = ShowsDateTime();
  IZPos = 0;
  if (FChart->View3D())
    IZPos = RoundI(FZPosition * 0.01 * (IsDepthAxis ? FChart->ChartHeight : FChart->Width3D));
  IDepthPos = OtherSide ? FChart->ChartRect.Bottom - IZPos : FChart->ChartRect.Top + IZPos;
  if (ComputePosition) PosAxis = ShiftPosition(EdgeOf(FChart->ChartRect), FChart->ChartRect);
  DrawTitle();
  DrawLabels();
  DrawLines();
}

// The sensitive band reaches from the labels, or from the axis line if there are none, to 3 pixels
// inside the plot, so that a thin line can still be hit. It depends on the positions of the last
// layout.
bool TChartAxis::HitTest(int X, int Y) const {
  if (!AxisVisibleNow) return false;
  const int a = Labels ? PosLabels : PosAxis;
  const int b = OutwardMove(PosAxis, -3);
  const int lo = std::min(a, b), hi = std::max(a, b);
  const int s = std::min(IStartPos, IEndPos), e = std::max(IStartPos, IEndPos);
  const TPlotCanvas* c = FChart->Canvas3D();
  if (IsDepthAxis) {
    // the band beside the axis on the floor, from the front to the back
    if (!FChart->View3D()) return false;
    // The corners go round the band in order, so that they form a polygon without crossing edges.
    const std::vector<TPoint> band = {c->Project(lo, IDepthPos, s), c->Project(hi, IDepthPos, s),
                                      c->Project(hi, IDepthPos, e), c->Project(lo, IDepthPos, e)};
    return PointInPolygon(TPoint(X, Y), band, 3);
  }
  const TRect r = Horizontal ? TRect(s, lo, e, hi) : TRect(lo, s, hi, e);
  if (!FChart->View3D()) return X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom;
  // in 3D the band as projected at the axis' side of the depth
  return PointInPolygon(TPoint(X, Y), c->ProjectRectCorners(r, OtherSide ? FChart->Width3D : 0), 3);
}

// Copies the settings of another axis field by field. The limits bypass the setters, so the order
// of the two assignments cannot raise a range exception. The owning chart and the working fields
// are not taken over; the latter are derived again at the next layout. A source of another type is
// passed to the base class.
void TChartAxis::Assign(TPersistent* Source) {
  auto* a = dynamic_cast<TChartAxis*>(Source);
  if (!a) return TPersistent::Assign(Source);
  Axis.Assign(&a->Axis);
  Items.Automatic = a->Items.Automatic;
  // Items are owned by their list, so each one is created anew and not shared between the two
  // axes.
  Items.List.clear();
  for (const auto& it : a->Items.List) {
    Items.List.push_back(std::make_unique<TAxisItem>());
    TAxisItem& n = *Items.List.back();
    n.Value = it->Value;
    n.Text = it->Text;
    n.Visible = it->Visible;
    n.Font.Assign(&it->Font);
  }
  Labels = a->Labels;
  LabelsFont.Assign(&a->LabelsFont);
  LabelsAlign = a->LabelsAlign;
  LabelsAlternate = a->LabelsAlternate;
  LabelsExponent = a->LabelsExponent;
  FLabelsAngle = a->FLabelsAngle;
  LabelsMultiLine = a->LabelsMultiLine;
  FLabelsSeparation = a->FLabelsSeparation;
  LabelsSize = a->LabelsSize;
  LabelStyle = a->LabelStyle;
  LabelsOnAxis = a->LabelsOnAxis;
  Ticks.Assign(&a->Ticks);
  TicksInner.Assign(&a->TicksInner);
  TitleSize = a->TitleSize;
  Grid.Assign(&a->Grid);
  MinorTicks.Assign(&a->MinorTicks);
  MinorGrid.Assign(&a->MinorGrid);
  TickLength = a->TickLength;
  MinorTickLength = a->MinorTickLength;
  MinorTickCount = a->MinorTickCount;
  TickInnerLength = a->TickInnerLength;
  AxisValuesFormat = a->AxisValuesFormat;
  FIncrement = a->FIncrement;
  FMaximum = a->FMaximum;
  MaximumOffset = a->MaximumOffset;
  MaximumRound = a->MaximumRound;
  FMinimum = a->FMinimum;
  MinimumOffset = a->MinimumOffset;
  MinimumRound = a->MinimumRound;
  FAutomatic = a->FAutomatic;
  AutomaticMaximum = a->AutomaticMaximum;
  AutomaticMinimum = a->AutomaticMinimum;
  Title.Caption = a->Title.Caption;
  Title.Angle = a->Title.Angle;
  Title.Visible = a->Title.Visible;
  Title.Font.Assign(&a->Title.Font);
  DateTimeFormat = a->DateTimeFormat;
  ExactDateTime = a->ExactDateTime;
  GridCentered = a->GridCentered;
  FLogarithmic = a->FLogarithmic;
  FLogarithmicBase = a->FLogarithmicBase;
  Inverted = a->Inverted;
  RoundFirstLabel = a->RoundFirstLabel;
  TickOnLabelsOnly = a->TickOnLabelsOnly;
  IsDepthAxis = a->IsDepthAxis;
  StartPosition = a->StartPosition;
  EndPosition = a->EndPosition;
  PositionPercent = a->PositionPercent;
  PositionUnits = a->PositionUnits;
  FVisible = a->FVisible;
  Horizontal = a->Horizontal;
  OtherSide = a->OtherSide;
}

#include "chart/axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/series.h"

namespace {
int RoundI(double v) { return int(std::nearbyint(v)); }
}  // namespace

double NextNiceStep(double X) {
  if (!std::isfinite(X)) return 1;
  if (X >= 10) return 10 * NextNiceStep(X * 0.1);
  if (X < 1) return 0.1 * NextNiceStep(X * 10);
  if (X < 2) return 2;
  if (X < 5) return 5;
  return 10;
}

TChartAxis::TChartAxis(TCustomAxisPanel* Chart, bool IsHorizontal, bool IsOtherSide)
    : Horizontal(IsHorizontal), OtherSide(IsOtherSide), FChart(Chart) {
  auto changed = [this](TObject*) { Changed(); };
  LabelsFont.OnChange = changed;
  AxisValuesFormat = chartmsg::DefValueFormat;
  Axis.SetWidth(2);
  Axis.OnChange = changed;
  Grid.OnChange = changed;
  MinorGrid.OnChange = changed;
  Ticks.OnChange = changed;
  TicksInner.OnChange = changed;
  MinorTicks.OnChange = changed;
  Title.Font.OnChange = changed;
  if (!Horizontal) Title.Angle = OtherSide ? 270 : 90;
}

TChartAxis::~TChartAxis() = default;

void TChartAxis::Changed() {
  if (FChart) FChart->Invalidate();
}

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

void TChartAxis::SetIncrement(double Value) {
  if (Value < 0) throw AxisException(chartmsg::AxisIncrementNeg);
  if (FIncrement == Value) return;
  FIncrement = Value;
  Changed();
}

void TChartAxis::SetLogarithmicBase(double Value) {
  if (Value <= 0 || Value == 1) throw AxisException(chartmsg::AxisLogBase);
  if (FLogarithmicBase == Value) return;
  FLogarithmicBase = Value;
  Changed();
}

void TChartAxis::SetLogarithmic(bool Value) {
  if (Value == FLogarithmic) return;
  if (Value) {
    // The check works on the series' limits without writing them into the range: a refused
    // switch leaves the axis as it was.
    double lo = FMinimum, hi = FMaximum;
    if (FChart && (FAutomatic || AutomaticMinimum)) lo = FChart->SeriesBound(this, true);
    if (FChart && (FAutomatic || AutomaticMaximum)) hi = FChart->SeriesBound(this, false);
    if (lo < 0 || hi < 0) throw AxisException(chartmsg::AxisLogNotPositive);
  }
  FLogarithmic = Value;
  Changed();
}

void TChartAxis::SetAutomatic(bool Value) {
  if (FAutomatic == Value) return;
  FAutomatic = Value;
  AutomaticMinimum = AutomaticMaximum = Value;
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

int TChartAxis::LogValueToPixel(double Value) const {
  if (ILogRange == 0) return ICenterPos;
  double p;
  if (Horizontal) {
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

double TChartAxis::AxisPixelToValue(int Pixel) const {
  if (!FLogarithmic) {
    if (IAxisSize <= 0) return 0;
    const double d = Inverted ? IEndPos - Pixel : Pixel - IStartPos;
    const double t = d * IRange / IAxisSize;
    return Horizontal ? IMinimum + t : IMaximum - t;
  }
  const bool maxAtStart = (Horizontal && Inverted) || (!Horizontal && !Inverted);
  if (Pixel == IStartPos) return maxAtStart ? IMaximum : IMinimum;
  if (Pixel == IEndPos) return maxAtStart ? IMinimum : IMaximum;
  if (ILogRange == 0 || IAxisSize == 0) return IMinimum;
  const double d = Inverted ? IEndPos - Pixel : Pixel - IStartPos;
  const double t = d * ILogRange / IAxisSize;
  return Horizontal ? std::exp(ILogMin + t) : std::exp(ILogMax - t);
}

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

void TChartAxis::ComputeWorkingRange() {
  if (FChart) {
    if (FAutomatic || AutomaticMaximum) FMaximum = FChart->SeriesBound(this, false);
    if (FAutomatic || AutomaticMinimum) FMinimum = FChart->SeriesBound(this, true);
  }
  IMaximum = FMaximum;
  IMinimum = FMinimum;
  UpdateRangeFactors();
  RoundWorkingRange();
}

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

void TChartAxis::UpdatePixelRange(const TRect& R) {
  int origin, length;
  if (IsDepthAxis) {
    origin = 0;
    length = 0;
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
  if (v0 > v1) std::swap(v0, v1);
  IMinimum = v0;
  IMaximum = v1;
  UpdateRangeFactors();
}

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
  if (FMaximum - FMinimum < 1e-10) FMaximum = FMinimum + 1e-10;
  if (FChart) FChart->FollowMasterRange(this);
}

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

int TChartAxis::AxisLabelSize(double Value) {
  const std::string text = FormatAxisLabel(Value);
  int lines = 1;
  const int w = FChart ? FChart->TextBlockWidth(text, &lines) : 0;
  const bool across = (Horizontal && (FLabelsAngle == 90 || FLabelsAngle == 270)) ||
                      (!Horizontal && (FLabelsAngle == 0 || FLabelsAngle == 180));
  if (across) return (FChart ? FChart->Canvas3D()->FontHeight() : 0) * lines;
  return w;
}

double TChartAxis::AxisLabelStep() {
  double low = IMinimum, high = IMaximum;
  if (RoundFirstLabel && FIncrement != 0) {
    // The ends rounded to whole increments (not the ends' whole parts times the increment,
    // which measures labels far outside the range).
    low = std::nearbyint(IMinimum / FIncrement) * FIncrement;
    high = std::trunc(IMaximum / FIncrement) * FIncrement;
  }
  double middle = (high + low) * 0.5;
  for (int guard = 0; guard < 64 && middle != 0 && middle == std::floor(middle); ++guard) middle *= 0.5;
  int w = std::max({AxisLabelSize(low), AxisLabelSize(middle), AxisLabelSize(high)});
  if (FIncrement != 0) w = std::max({w, AxisLabelSize(high - FIncrement), AxisLabelSize(low + FIncrement)});
  double step = LabelStepForWidth(w);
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
  if (LabelsAlternate) step = FLogarithmic ? step / FLogarithmicBase : step * 0.5;
  return step;
}

double TChartAxis::LabelStepForWidth(int Width) {
  int count = 1;
  double w = Width;
  if (w > 0 && IAxisSize > 0) {
    if (FLabelsSeparation > 0) w += RoundI(FLabelsSeparation * 0.01 * w);
    count = RoundI(IAxisSize / w);
  }
  return LabelStepForCount(count);
}

double TChartAxis::LabelStepForCount(int Count) {
  if (Count < 1) return 1e-12;
  double step;
  if (FIncrement > 0) {
    step = FIncrement;
  } else if (IRange == 0) {
    step = 1;
  } else {
    step = std::fabs(IRange) / (Count + 1);
    if (FLogarithmic) step = std::pow(FLogarithmicBase, RoundI(std::log(step) / std::log(FLogarithmicBase)));
  }
  if (FLabelsSeparation > 0) {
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
  return std::max(1e-12, step);
}

std::string TChartAxis::FormatAxisLabel(double Value) {
  std::string text = FormatFloat(AxisValuesFormat, Value);
  if (FChart && FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, nullptr, -1, text);
  if (LabelsMultiLine) std::replace(text.begin(), text.end(), ' ', '\r');
  return text;
}

TAxisLabelStyle TChartAxis::ResolvedLabelStyle() {
  if (LabelStyle != talAuto) return LabelStyle;
  if (!FChart) return talNone;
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
      w = std::max(w, FChart->TextBlockWidth(it->Text.empty() ? FormatAxisLabel(it->Value) : it->Text));
    }
    return w;
  }
  const TAxisLabelStyle style = ResolvedLabelStyle();
  if (style == talNone) return 0;
  c->ApplyFont(LabelsFont, FLabelsAngle);
  if (style == talText || style == talMark) {
    int w = 0;
    for (TChartSeries* s : FChart->SeriesList()) {
      if (style == talMark && !(s->Active() && s->UsesAxis(this))) continue;
      for (int32_t i = 0; i < s->PointCount(); ++i)
        w = std::max(w, FChart->TextBlockWidth(style == talMark ? s->MarkText(i) : s->PointLabel(i)));
    }
    return w;
  }
  const double step = AxisLabelStep();
  if (step <= 0 || IMaximum < IMinimum) return 0;
  int w = 0;
  int count = 0;
  double v = RoundFirstLabel ? std::trunc(IMinimum / step) * step : IMinimum;
  for (; v <= IMaximum && count < 5000; v += step, ++count) w = std::max(w, FChart->TextBlockWidth(FormatAxisLabel(v)));
  return w;
}

int TChartAxis::TickSize() const {
  int s = (Axis.Visible() ? Axis.Width() + 1 : 0) + (Ticks.Visible() ? TickLength : 0);
  if (MinorTicks.Visible()) s = std::max(s, MinorTickLength);
  return s;
}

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

int TChartAxis::ShiftPosition(int Position, const TRect& R) const {
  if (PositionPercent == 0) return Position;
  int d = PositionUnits == muPixels ? RoundI(PositionPercent)
                                    : RoundI(PositionPercent * 0.01 * (Horizontal ? R.Height() : R.Width()));
  if (OtherSide) d = -d;
  return Horizontal ? Position - d : Position + d;
}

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

void TChartAxis::LayOut(TRect& R, bool Reserve) {
  if (!Reserve) {
    PosAxis = ShiftPosition(EdgeOf(R), R);
    PosLabels = OutwardMove(PosAxis, TickSize());
    PosTitle = OutwardMove(PosLabels, Labels ? LabelAreaSize() : 0);
    return;
  }
  TPlotCanvas* c = FChart->Canvas3D();
  const TRect whole = R;
  if (Title.Visible && !Title.Caption.empty()) {
    int size = TitleSize;
    if (size == 0) {
      c->ApplyFont(Title.Font, Title.Angle);
      const bool across = (Horizontal && (Title.Angle == 0 || Title.Angle == 180)) ||
                          (!Horizontal && (Title.Angle == 90 || Title.Angle == 270));
      size = across ? c->FontHeight() : c->MeasureTextWidth(Title.Caption);
    }
    ShrinkRect(R, size);
    PosTitle = EdgeOf(R);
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

void TChartAxis::PlaceLabelText(int X, int Y, const std::string& Text, int Angle, const TFont& Font) {
  TPlotCanvas* c = FChart->Canvas3D();
  c->ApplyFont(Font, Angle);
  const int h = c->FontHeight(), half = h / 2;
  UINT align = TA_LEFT | TA_TOP;
  if (Horizontal) {
    switch (Angle) {
      case 0: align = TA_CENTER | (OtherSide ? TA_BOTTOM : TA_TOP); break;
      case 90: align = (OtherSide ? TA_LEFT : TA_RIGHT) | TA_TOP; X -= half; break;
      case 180: align = TA_CENTER | (OtherSide ? TA_TOP : TA_BOTTOM); break;
      case 270: align = (OtherSide ? TA_RIGHT : TA_LEFT) | TA_TOP; X += half; break;
      default: break;
    }
  } else {
    switch (Angle) {
      case 0: align = (OtherSide ? TA_LEFT : TA_RIGHT) | TA_TOP; Y -= half; break;
      case 90: align = TA_CENTER | (OtherSide ? TA_TOP : TA_BOTTOM); break;
      case 180: align = (OtherSide ? TA_RIGHT : TA_LEFT) | TA_TOP; Y += half; break;
      case 270: align = TA_CENTER | (OtherSide ? TA_BOTTOM : TA_TOP); break;
      default: break;
    }
  }
  c->SetTextAlignment(align);
  c->SetBackgroundMode(TRANSPARENT);
  // Lines separated by character 13 stack away from the axis.
  size_t start = 0;
  int line = 0;
  while (true) {
    const size_t end = Text.find('\r', start);
    const std::string piece = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int dx = 0, dy = 0;
    if (Angle == 90 || Angle == 270)
      dx = (Angle == 90 ? 1 : -1) * h * line;
    else
      dy = h * line;
    if (LabelsExponent && (Angle == 0 || Angle == 360))
      DrawExponentText(X + dx, Y + dy, align, piece, Font);
    else
      c->DrawTextAt(X + dx, Y + dy, piece);
    if (end == std::string::npos) break;
    start = end + 1;
    ++line;
  }
}

void TChartAxis::DrawExponentText(int X, int Y, UINT Align, const std::string& Text, const TFont& Font) {
  TPlotCanvas* c = FChart->Canvas3D();
  size_t e = std::string::npos;
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == 'E' || Text[i] == 'e') {
      e = i;
      break;
    }
  if (e == std::string::npos) {
    c->DrawTextAt(X, Y, Text);
    return;
  }
  const std::string mantissa = Text.substr(0, e), exponent = Text.substr(e + 1);
  const int fh = c->FontHeight() - 1;
  TFont small;
  small.Assign(const_cast<TFont*>(&Font));
  small.SetSize(Font.Size() - Font.Size() / 4);
  const int ey = Y - fh / 2 + 2;
  if ((Align & (TA_CENTER | TA_RIGHT)) == 0) {
    const int mw = c->MeasureTextWidth(mantissa);
    c->DrawTextAt(X, Y, mantissa);
    c->ApplyFont(small);
    c->DrawTextAt(X + mw + 1, ey, exponent);
    c->ApplyFont(Font);
    return;
  }
  c->ApplyFont(small);
  const int w = c->MeasureTextWidth(exponent) + 1;
  c->DrawTextAt((Align & TA_CENTER) == TA_CENTER ? X + w / 2 : X, ey, exponent);
  c->ApplyFont(Font);
  c->DrawTextAt(X - w, Y, mantissa);
}

void TChartAxis::DrawLabelAt(int Pixel, const std::string& Text) {
  if (TickOnLabelsOnly) Tick.push_back(Pixel);
  int pos = PosLabels;
  if (LabelsAlternate) {
    if (!FAlternateRow) {
      TPlotCanvas* c = FChart->Canvas3D();
      pos = OutwardMove(pos, Horizontal ? c->FontHeight() : WidestAxisLabel());
    }
    FAlternateRow = !FAlternateRow;
  }
  if (Horizontal)
    PlaceLabelText(Pixel, pos, Text, FLabelsAngle, LabelsFont);
  else
    PlaceLabelText(pos, Pixel, Text, FLabelsAngle, LabelsFont);
}

TAxisItem& TAxisItems::Add(double Value, const std::string& Text) {
  Automatic = false;
  List.push_back(std::make_unique<TAxisItem>());
  List.back()->Value = Value;
  List.back()->Text = Text;
  return *List.back();
}

void TChartAxis::DrawItems() {
  TPlotCanvas* c = FChart->Canvas3D();
  for (const auto& it : Items.List) {
    if (it->Value < FMinimum || it->Value > FMaximum) continue;
    const int p = AxisValueToPixel(it->Value);
    if (!TickOnLabelsOnly) Tick.push_back(p);
    if (!it->Visible) continue;
    if (TickOnLabelsOnly) Tick.push_back(p);
    c->ApplyFont(it->Font, FLabelsAngle);
    const std::string text = it->Text.empty() ? FormatAxisLabel(it->Value) : it->Text;
    if (Horizontal)
      PlaceLabelText(p, PosLabels, text, FLabelsAngle, it->Font);
    else
      PlaceLabelText(PosLabels, p, text, FLabelsAngle, it->Font);
  }
}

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
    if (!haveValue || value < IMinimum || value > IMaximum) continue;
    const int p = AxisValueToPixel(value);
    if (!TickOnLabelsOnly) Tick.push_back(p);
    if (!Labels || text.empty()) continue;
    int lines = 1;
    int size = along ? FChart->TextBlockWidth(text, &lines) : (FChart->TextBlockWidth(text, &lines), c->FontHeight() * lines);
    if (FLabelsSeparation != 0 && haveLast) {
      size += int(std::trunc(size * 0.02 * FLabelsSeparation));
      const int half = size / 2;
      const bool clear = p < last ? last - lastHalf >= p + half : p - half >= last + lastHalf;
      if (!clear) continue;
      lastHalf = half;
    } else {
      lastHalf = size / 2;
    }
    DrawLabelAt(p, text);
    last = p;
    haveLast = true;
  }
}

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

void TChartAxis::DrawLabels() {
  Tick.clear();
  if (Items.Automatic) Items.Clear();
  const TAxisLabelStyle style = ResolvedLabelStyle();
  if (style == talNone) return;
  TPlotCanvas* c = FChart->Canvas3D();
  c->ApplyFont(LabelsFont, FLabelsAngle);
  FAlternateRow = Horizontal;
  if (!Items.Automatic) {
    DrawItems();
    return;
  }
  const double s = AxisLabelStep();
  if (!(s > 0) || IMaximum < IMinimum) return;
  if (style == talMark || style == talText) {
    DrawSeriesTexts(style == talMark);
    return;
  }
  auto labelAt = [&](double v) {
    const int p = AxisValueToPixel(v);
    if (LabelsOnAxis || (p > std::min(IStartPos, IEndPos) && p < std::max(IStartPos, IEndPos))) {
      if (!TickOnLabelsOnly) Tick.push_back(p);
      if (Labels) {
        const std::string text = FormatAxisLabel(v);
        DrawLabelAt(p, text);
        // the automatic list records the labels of the pass
        auto item = std::make_unique<TAxisItem>();
        item->Value = v;
        item->Text = text;
        Items.List.push_back(std::move(item));
      } else if (TickOnLabelsOnly) {
        Tick.push_back(p);
      }
    }
  };
  if (FChart->OnGetNextAxisLabel && DrawCustomValues(labelAt)) return;
  if (FLogarithmic && FIncrement == 0) {
    if (IMinimum == IMaximum || FLogarithmicBase <= 1) return;
    double v = IMinimum > 0 ? std::pow(FLogarithmicBase, RoundI(std::log(IMinimum) / std::log(FLogarithmicBase))) : 0.1;
    int n = 0;
    for (double k = v; k <= IMaximum && n < 2000; k *= FLogarithmicBase, ++n)
      if (k >= IMinimum) labelAt(k);
    return;
  }
  if (std::fabs(IRange / s) >= 10000) return;
  const auto shortest = [](double x) { return FormatFloat("0.###############", x); };
  double v;
  if (shortest(IMinimum) == shortest(IMaximum))
    v = IMaximum;
  else if (RoundFirstLabel)
    v = std::trunc(IMaximum / s) * s;
  else
    v = IMaximum;
  while (v > IMaximum) v -= s;
  if (IRangeZero || std::fabs(IMaximum - IMinimum) < 1e-10 || shortest(v) == shortest(v - s)) {
    labelAt(v);
    return;
  }
  const double lowest = IMinimum >= 0 ? (IMinimum - 1e-12) / (1 + 1e-12) : IMinimum;
  for (int n = 0; v >= lowest && n < 10000; ++n, v -= s) labelAt(v);
}

void TChartAxis::DrawTitle() {
  if (!Title.Visible || Title.Caption.empty()) return;
  if (Horizontal)
    PlaceLabelText(ICenterPos, PosTitle, Title.Caption, Title.Angle, Title.Font);
  else
    PlaceLabelText(PosTitle, ICenterPos, Title.Caption, Title.Angle, Title.Font);
}

void TChartAxis::DrawTick(int Pixel, int Offset, int Length, bool Outward) {
  TPlotCanvas* c = FChart->Canvas3D();
  const int dir = Outward ? 1 : -1;
  if (Horizontal) {
    const int sign = OtherSide ? -1 : 1;
    const int y0 = PosAxis + sign * dir * Offset;
    c->DrawLine(Pixel, y0, Pixel, y0 + sign * dir * Length);
  } else {
    const int sign = OtherSide ? 1 : -1;
    const int x0 = PosAxis + sign * dir * Offset;
    c->DrawLine(x0, Pixel, x0 + sign * dir * Length, Pixel);
  }
}

void TChartAxis::DrawGridLine(int Pixel) {
  if (Pixel <= std::min(IStartPos, IEndPos) || Pixel >= std::max(IStartPos, IEndPos)) return;
  TPlotCanvas* c = FChart->Canvas3D();
  const TRect& r = FChart->ChartRect;
  if (Horizontal)
    c->DrawLine(Pixel, r.Top + 1, Pixel, r.Bottom);
  else
    c->DrawLine(r.Left + 1, Pixel, r.Right, Pixel);
}

void TChartAxis::DrawLines() {
  TPlotCanvas* c = FChart->Canvas3D();
  c->SetBackgroundMode(TRANSPARENT);
  c->ApplyBrushColor(clWhite, true);
  if (Axis.Visible()) {
    c->ApplyPen(Axis, Axis.Color());
    if (Horizontal)
      c->DrawLine(IStartPos, PosAxis, IEndPos, PosAxis);
    else
      c->DrawLine(PosAxis, IStartPos, PosAxis, IEndPos);
  }
  if (Ticks.Visible() && TickLength > 0) {
    c->ApplyPen(Ticks, Ticks.Color());
    for (int p : Tick) DrawTick(p, 1, TickLength, true);
  }
  if (Grid.Visible()) {
    c->ApplyPen(Grid, Grid.Color() == AutoColor ? TColor(0x808080) : Grid.Color());
    const int every = std::max(1, GridDrawEvery);
    if (GridCentered) {
      for (size_t i = 1; i < Tick.size(); ++i)
        if (i % size_t(every) == 0) DrawGridLine(RoundI((Tick[i] + Tick[i - 1]) / 2.0));
    } else {
      for (size_t i = 0; i < Tick.size(); i += size_t(every)) DrawGridLine(Tick[i]);
    }
  }
  if (TicksInner.Visible() && TickInnerLength > 0) {
    c->ApplyPen(TicksInner, TicksInner.Color());
    for (int p : Tick) DrawTick(p, 1, TickInnerLength, false);
  }
  if (!Tick.empty() && (MinorTicks.Visible() || MinorGrid.Visible()) && MinorTickCount > 0 && !FLogarithmic) {
    const int n = MinorTickCount + 1;
    auto marks = [&](int from, int to) {
      // MinorTickCount marks between two tick pixels, counted back from the later one.
      const double interval = to - from;
      for (int j = 1; j <= MinorTickCount; ++j) {
        const int p = to - RoundI(j * interval / n);
        if (p <= std::min(IStartPos, IEndPos) || p >= std::max(IStartPos, IEndPos)) continue;
        if (MinorTicks.Visible()) {
          c->ApplyPen(MinorTicks, MinorTicks.Color());
          DrawTick(p, 1, MinorTickLength, true);
        }
        if (MinorGrid.Visible()) {
          c->ApplyPen(MinorGrid, MinorGrid.Color());
          DrawGridLine(p);
        }
      }
    };
    for (size_t i = 1; i < Tick.size(); ++i) marks(Tick[i - 1], Tick[i]);
    if (Tick.size() >= 2) {
      const int d = Tick[1] - Tick[0];
      marks(Tick[0] - d, Tick[0]);
      marks(Tick.back(), Tick.back() + (Tick.back() - Tick[Tick.size() - 2]));
    }
  }
  c->SetBackgroundMode(OPAQUE);
}

void TChartAxis::RenderAxis(bool ComputePosition) {
  if (ComputePosition) PosAxis = ShiftPosition(EdgeOf(FChart->ChartRect), FChart->ChartRect);
  DrawTitle();
  DrawLabels();
  DrawLines();
}

bool TChartAxis::HitTest(int X, int Y) const {
  if (!AxisVisibleNow) return false;
  const int a = Labels ? PosLabels : PosAxis;
  const int b = OutwardMove(PosAxis, -3);
  const int lo = std::min(a, b), hi = std::max(a, b);
  const int s = std::min(IStartPos, IEndPos), e = std::max(IStartPos, IEndPos);
  if (Horizontal) return X >= s && X <= e && Y >= lo && Y <= hi;
  return Y >= s && Y <= e && X >= lo && X <= hi;
}

void TChartAxis::Assign(TPersistent* Source) {
  auto* a = dynamic_cast<TChartAxis*>(Source);
  if (!a) return TPersistent::Assign(Source);
  Axis.Assign(&a->Axis);
  LabelsAlternate = a->LabelsAlternate;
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

#pragma once
// A chart axis: its published range with the writers' rules, the working range and pixel
// mapping of one drawing pass, the label steps and texts, and the look and layout of its line,
// ticks, grid, labels and title.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "classlib/graphics.h"

class TCustomAxisPanel;
class TChartSeries;

enum TPlotUnits { muPercent, muPixels };
enum TAxisLabelStyle { talAuto, talNone, talValue, talMark, talText };
// alOpposite puts a vertical axis' labels on the far side of its label area.
enum TAxisLabelAlign { alDefault, alOpposite };

class TChartAxis;
// Called before each label is written: it may move the label, change its text or drop it.
using TAxisDrawLabelEvent =
    std::function<void(TChartAxis* Sender, int& X, int& Y, int& Z, std::string& Text, bool& DrawLabel)>;

// Label steps of date-time axes, in days (a date-time value counts days), from one
// microsecond to one year; index 27 stands for no entry.
inline constexpr int DateTimeStepCount = 27;
extern const double DateTimeStepTable[DateTimeStepCount];
// The table's entry after the largest one not above X (365 days for X below them all).
double NextCalendarStep(double X);
// The index of the entry X stands for (within a microsecond), or 27.
int CalendarStepIndex(double X);
// The system's short date format for a range above one day, else its short time format.
std::string DateTimeFormatForRange(double Range);

// Far-off points are kept within the coordinate range of the drawing calls.
inline constexpr int PixelLimit = 67108863;

class TChartAxis;

// An axis' value-to-pixel mapping with the axis' working state read once: what
// AxisValueToPixel gives, for code that maps many values on one axis (a curve's points).
// Valid until the axis' range or pixel range changes.
class TAxisPixelMapping {
public:
  explicit TAxisPixelMapping(const TChartAxis& Axis);
  int operator()(double Value) const;
  // Linear mappings that compare equal put every value on the same pixel.
  bool Linear() const { return FKind == kLinear; }
  bool operator==(const TAxisPixelMapping& Other) const {
    return FKind == kLinear && Other.FKind == kLinear && FMinus == Other.FMinus && FMinimum == Other.FMinimum &&
           FPerUnit == Other.FPerUnit && FBase == Other.FBase;
  }

private:
  enum { kLinear, kCentre, kLogarithmic, kDepth };
  const TChartAxis* FAxis;
  int FKind;
  bool FMinus;
  int FCentre;
  double FMinimum, FPerUnit, FBase;
};

enum TPenLineMode { lmLine, lmCylinder, lmRectangle };

// The axis line's pen: 2 pixels wide; drawn as a line, or as a cylinder or box around it.
class TChartAxisPen : public TChartPen {
public:
  TChartAxisPen() { SetWidth(2); }
  TPenLineMode LineMode() const { return FLineMode; }
  void SetLineMode(TPenLineMode Value) {
    if (FLineMode == Value) return;
    FLineMode = Value;
    Notify();
  }
  void Assign(TPersistent* Source) override {
    if (auto* p = dynamic_cast<TChartAxisPen*>(Source)) FLineMode = p->FLineMode;
    TChartPen::Assign(Source);
  }

private:
  TPenLineMode FLineMode = lmLine;
};

class TChartAxisTitle {
public:
  std::string Caption;
  int Angle = 0;
  bool Visible = true;
  TPlotFont Font;
  // Where it was last drawn: the text block (widened by half a "W" at both ends) before its
  // turn by Angle about the centre.
  TRect Bounds;
  // Shown with a caption, and the point within the block as drawn (turned by Angle).
  bool HitTest(int X, int Y) const;
};

// A label placed by hand: its value, its text (empty: the value formatted) and its look.
struct TAxisItem {
  double Value = 0;
  std::string Text;
  bool Visible = true;
  TPlotFont Font;
  TRect Bounds;  // where it was last drawn
};

// The labels of an axis: computed (Automatic, the record of the last pass) or hand-made.
class TAxisItems {
public:
  bool Automatic = true;
  std::vector<std::unique_ptr<TAxisItem>> List;
  // Adding a value makes the list hand-made.
  TAxisItem& Add(double Value, const std::string& Text = std::string());
  void Clear() { List.clear(); }
  int Count() const { return int(List.size()); }
};

class TChartAxis : public TPersistent {
public:
  TChartAxis(TCustomAxisPanel* Chart, bool Horizontal, bool OtherSide);
  ~TChartAxis() override;

  TCustomAxisPanel* ParentChart() const { return FChart; }

  // Published range (the writers validate unless the chart is loading).
  double Minimum() const { return FMinimum; }
  double Maximum() const { return FMaximum; }
  void SetMinimum(double Value);
  void SetMaximum(double Value);
  // Both ends at once, in an order the writers accept.
  void SetMinMax(double AMin, double AMax);
  double Increment() const { return FIncrement; }
  void SetIncrement(double Value);
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool Value);
  double LogarithmicBase() const { return FLogarithmicBase; }
  void SetLogarithmicBase(double Value);
  bool Automatic() const { return FAutomatic; }
  void SetAutomatic(bool Value);
  bool AutomaticMinimum = true;
  bool AutomaticMaximum = true;
  // The writers of one end: false clears Automatic, true sets it when the other end follows too.
  void SetAutomaticMinimum(bool Value);
  void SetAutomaticMaximum(bool Value);
  // Both ends stored as they are (no checks), with a repaint when they change.
  void RestoreRange(double AMin, double AMax);
  bool Inverted = false;
  // Stores Inverted; the two depth axes are inverted together.
  void SetInverted(bool Value);
  bool MinimumRound = false;
  bool MaximumRound = false;
  double MinimumOffset = 0, MaximumOffset = 0;
  double StartPosition = 0, EndPosition = 100;
  bool Horizontal;
  bool OtherSide;
  bool IsDepthAxis = false;
  // A custom axis may follow another axis' range.
  TChartAxis* Master = nullptr;

  // Labels.
  bool Labels = true;
  TPlotFont LabelsFont;
  TAxisLabelStyle LabelStyle = talAuto;
  int LabelsAngle() const { return FLabelsAngle; }
  void SetLabelsAngle(int Value) { FLabelsAngle = ((Value % 360) + 360) % 360; Changed(); }
  bool LabelsAlternate = false;
  bool LabelsOnAxis = true;
  bool LabelsMultiLine = false;
  int LabelsSeparation() const { return FLabelsSeparation; }
  void SetLabelsSeparation(int Value);
  int LabelsSize = 0;
  std::string AxisValuesFormat;
  bool RoundFirstLabel = true;
  bool TickOnLabelsOnly = true;
  // "E" exponents written as raised, smaller text.
  bool LabelsExponent = false;
  TAxisLabelAlign LabelsAlign = alDefault;
  // Date-time labels: the format (empty: by the range) and whether they fall on calendar units.
  std::string DateTimeFormat;
  bool ExactDateTime = true;
  TAxisItems Items;
  TAxisDrawLabelEvent OnDrawLabel;

  // Look.
  TChartAxisPen Axis;
  TDottedGrayPen Grid;
  int GridDrawEvery = 1;
  // Where the grid lines along the floor and side walls start, in percent of the depth.
  double GridZPosition = 0;
  bool GridCentered = false;
  TChartHiddenPen MinorGrid;
  TDarkGrayPen Ticks;
  int TickLength = 4;
  TDarkGrayPen TicksInner;
  int TickInnerLength = 0;
  TDarkGrayPen MinorTicks;
  int MinorTickLength = 2;
  int MinorTickCount = 3;
  TChartAxisTitle Title;
  int TitleSize = 0;
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  double PositionPercent = 0;
  TPlotUnits PositionUnits = muPercent;
  // Depth position in percent of the 3D depth; 0 is kept as 0.01.
  double ZPosition() const { return FZPosition; }
  void SetZPosition(double Value);

  // The pass' working state.
  double IMinimum = 0, IMaximum = 0, IRange = 0;
  bool IRangeZero = true;
  double IAxisPixelsPerUnit = 0;
  double ILogMin = 0, ILogMax = 0, ILogRange = 0, IAxisLogPixelsPerUnit = 0;
  int IStartPos = 0, IEndPos = 0, IAxisSize = 0, ICenterPos = 0;
  int PosAxis = 0, PosLabels = 0, PosTitle = 0;
  bool AxisVisibleNow = false;
  // Whether the axis shows date-time values (ShowsDateTime, refreshed by each pass).
  bool IDateTime = false;
  // The depth position of the axis in pixels (0 in 2D); a depth axis' is a height in the chart
  // rectangle.
  int IZPos = 0;
  // Where a depth axis runs on the screen: the floor's row (its own side's edge moved by IZPos).
  int IDepthPos = 0;
  // Set while an axis is drawn again over the series: no grid on the back wall then.
  bool HideBackGrid = false;
  // Draws the grid lines alone, at the ticks of the last labels (after the series, over the
  // floor and side walls).
  void DrawGrid();
  // Pixels of the labels drawn last (where ticks and grid lines go).
  std::vector<int> Tick;

  // Mapping.
  int AxisValueToPixel(double Value) const { return TAxisPixelMapping(*this)(Value); }
  TAxisPixelMapping PixelMapping() const { return TAxisPixelMapping(*this); }
  double AxisPixelToValue(int Pixel) const;

  // Scale.
  void ComputeWorkingRange();
  void UpdateRangeFactors();
  void RoundWorkingRange();
  void UpdatePixelRange(const TRect& ChartRect);
  void ShrinkToMargins(const TRect& Margins, const TRect& ChartRect);
  void FixRange(double AMin, double AMax);
  void ShiftRange(double Delta, bool CheckLimits);
  double AxisLabelStep();
  double LabelStepForWidth(int Width);
  double LabelStepForCount(int Count);
  double DateTimeLabelStep(int Count);
  // The first active series on the axis decides: its X list's (horizontal axis) or Y list's
  // DateTime flag.
  bool ShowsDateTime() const;
  int AxisLabelSize(double Value);

  // Labels.
  std::string FormatAxisLabel(double Value);
  TAxisLabelStyle ResolvedLabelStyle();
  int WidestAxisLabel();

  // Layout and drawing.
  int TickSize() const;
  int LabelAreaSize();
  void LayOut(TRect& R, bool Reserve);
  void RenderAxis(bool ComputePosition);
  bool HitTest(int X, int Y) const;

  void Assign(TPersistent* Source) override;

private:
  int LogValueToPixel(double Value) const;
  friend class TAxisPixelMapping;
  int DepthValueToPixel(double Value) const;
  void Changed();
  int ShiftPosition(int Position, const TRect& R) const;
  int OutwardMove(int Position, int n) const;
  void ShrinkRect(TRect& R, int n) const;
  int EdgeOf(const TRect& R) const;
  void DrawLabels();
  void DrawLabelAt(double Value, int Pixel, const std::string& Text, const TFont* ItemFont);
  // Writes a label or title at (X, Y): aligned by the angle and side, a block of lines centred
  // on the point, through OnDrawLabel; Exponent allows the exponent form.
  void PlaceLabelText(int X, int Y, std::string Text, int Angle, const TFont& Font, bool Exponent,
                      TRect* Bounds = nullptr);
  void DrawExponentText(int X, int Y, int Z, UINT Align, const std::string& Text, const TFont& Font);
  void DrawSeriesTitles();
  void DrawSeriesTexts(bool Marks);
  bool DrawCustomValues(const std::function<void(double)>& LabelAt);
  void DrawItems();
  void DrawLogValues(const std::function<void(double)>& LabelAt);
  void DrawTitle();
  void DrawLines();
  void DrawGridLine(int Pixel);
  void DrawTick(int Pixel, int Offset, int Length, bool Outward);
  // A line at a depth (in 2D the plain line).
  void LineAt(int X0, int Y0, int X1, int Y1, int Z);
  // Text at the axis' depth (in 2D the plain text).
  void TextAt(int X, int Y, int Z, const std::string& Text);

  TCustomAxisPanel* FChart;
  double FMinimum = 0, FMaximum = 0;
  double FIncrement = 0;
  bool FLogarithmic = false;
  double FLogarithmicBase = 10;
  bool FAutomatic = true;
  int FLabelsAngle = 0;
  int FLabelsSeparation = 10;
  bool FVisible = true;
  bool FAlternateRow = true;
  int FLabelArea = 0, FAlternateShift = 0;
  double FZPosition = 0;
  // The depth a depth axis' label is written at.
  int FLabelZ = 0;
};

// Step helpers shared by the label algorithms.
double NextNiceStep(double X);

inline TAxisPixelMapping::TAxisPixelMapping(const TChartAxis& Axis)
    : FAxis(&Axis),
      FKind(Axis.IsDepthAxis       ? kDepth
            : Axis.Logarithmic() ? kLogarithmic
            : Axis.IRangeZero    ? kCentre
                                 : kLinear),
      // Horizontal: start + a, or end - a when inverted; vertical: end - a, or start + a.
      FMinus(Axis.Horizontal == Axis.Inverted),
      FCentre(Axis.ICenterPos),
      FMinimum(Axis.IMinimum),
      FPerUnit(Axis.IAxisPixelsPerUnit),
      FBase(double(Axis.Horizontal != Axis.Inverted ? Axis.IStartPos : Axis.IEndPos)) {}

inline int TAxisPixelMapping::operator()(double Value) const {
  switch (FKind) {
    case kCentre: return FCentre;
    case kDepth: return FAxis->DepthValueToPixel(Value);
    case kLogarithmic: return FAxis->LogValueToPixel(Value);
  }
  const double a = (Value - FMinimum) * FPerUnit;
  const double p = FMinus ? FBase - a : FBase + a;
  if (p > PixelLimit) return PixelLimit;
  if (!(p >= -PixelLimit)) return -PixelLimit;  // also a value that is not a number
  // Round half to even, as nearbyint does in the default rounding mode, without the library
  // call: adding 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds (|p| is far
  // below 2^51 here).
  constexpr double Shift = 6755399441055744.0;
  return int((p + Shift) - Shift);
}

#include "chart/line_series.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "chart/axis.h"
#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/plot_canvas.h"
#include "chart/shape.h"
#include "classlib/typinfo.h"

bool TCustomSeries::Decimation = true;

namespace {

// An axis' value-to-pixel mapping with the axis' fields read once: the arithmetic of
// TChartAxis::AxisValueToPixel for a linear axis with a range, which the per-column drawing
// runs a dozen times per column. Other axes go to the axis itself.
class TPixelMapping {
public:
  explicit TPixelMapping(const TChartAxis& Axis) : FAxis(&Axis) {
    FLinear = !Axis.Logarithmic() && !Axis.IRangeZero;
    FMinimum = Axis.IMinimum;
    FPerUnit = Axis.IAxisPixelsPerUnit;
    // Horizontal: start + a, or end - a when inverted; vertical: end - a, or start + a.
    FMinus = Axis.Horizontal == Axis.Inverted;
    FBase = double(Axis.Horizontal != Axis.Inverted ? Axis.IStartPos : Axis.IEndPos);
  }
  int operator()(double Value) const {
    if (!FLinear) return FAxis->AxisValueToPixel(Value);
    const double a = (Value - FMinimum) * FPerUnit;
    const double p = FMinus ? FBase - a : FBase + a;
    if (p > PixelLimit) return PixelLimit;
    if (p < -PixelLimit) return -PixelLimit;
    // Round half to even, as nearbyint does, without the library call: adding 1.5 * 2^52
    // leaves no fraction bits, so the addition itself rounds (|p| is far below 2^51 here).
    constexpr double Shift = 6755399441055744.0;
    return int((p + Shift) - Shift);
  }

  // Two linear mappings that compare equal put every value on the same pixel.
  bool Linear() const { return FLinear; }
  bool operator==(const TPixelMapping& Other) const {
    return FLinear && Other.FLinear && FMinus == Other.FMinus && FMinimum == Other.FMinimum &&
           FPerUnit == Other.FPerUnit && FBase == Other.FBase;
  }

private:
  const TChartAxis* FAxis;
  bool FLinear, FMinus;
  double FMinimum, FPerUnit, FBase;
};

// The runs of consecutive points that share a screen column, as (last index, column), for the
// points First..Last of curves whose X is the index: the same for every such curve on one
// horizontal mapping, so a pass works them out once for all of them.
struct TColumnRuns {
  std::optional<TPixelMapping> Mapping;
  int32_t First = 0, Last = -1;
  std::vector<std::pair<int32_t, int>> Runs;
};

}  // namespace

void TCustomLineSeries::SetTreatNulls(TTreatNulls Value) {
  if (FTreatNulls == Value) return;
  FTreatNulls = Value;
  Repaint();
}

void TCustomLineSeries::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TCustomLineSeries*>(Source)) FTreatNulls = s->FTreatNulls;
  TChartSeries::Assign(Source);
}

TCustomSeries::TCustomSeries(TComponent* AOwner)
    : TCustomLineSeries(AOwner),
      LinePen([this](TObject*) { Repaint(); }),
      FillBrush([this](TObject*) { Repaint(); }),
      FillLinesPen([this](TObject*) { Repaint(); }),
      OutLine([this](TObject*) { Repaint(); }),
      Shadow([this](TObject*) { Repaint(); }),
      Gradient([this](TObject*) { Repaint(); }),
      Brush([this](TObject*) { Repaint(); }) {
  DrawToEdge = true;
}

void TCustomSeries::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TCustomSeries*>(Source)) {
    FClickableLine = s->FClickableLine;
    FillBrush.Assign(&s->FillBrush);
    FillColor = s->FillColor;
    FillLinesPen.Assign(&s->FillLinesPen);
    FColorEachLine = s->FColorEachLine;
    FDark3D = s->FDark3D;
    FFillsArea = s->FFillsArea;
    FDrawsLine = s->FDrawsLine;
    FInvertedStairs = s->FInvertedStairs;
    FLineHeight = s->FLineHeight;
    Pointer.Assign(s->Pointer);
    FStacked = s->FStacked;
    FStairs = s->FStairs;
    OutLine.Assign(&s->OutLine);
    Shadow.Assign(&s->Shadow);
    FTransparency = s->FTransparency;
    Gradient.Assign(&s->Gradient);
    LinePen.Assign(&s->LinePen);
  }
  TCustomLineSeries::Assign(Source);
}

void TCustomSeries::SetStacked(TCustomSeriesStack Value) {
  if (FStacked == Value) return;
  FStacked = Value;
  if (ParentChart())
    for (TChartSeries* s : ParentChart()->SeriesList())
      if (auto* c = dynamic_cast<TCustomSeries*>(s); c && c != this && SameKindAs(c)) c->FStacked = Value;
  Repaint();
}

bool TCustomSeries::SameKindAs(const TChartSeries* Other) const {
  // Other's class inherits from this series' class.
  return Other && typeid(*Other) == typeid(*this);
}

TColor TCustomSeries::PointColor(int32_t i) const {
  if (FPassColour != AutoColor && RawPointColor(i) == AutoColor && !ColorEachPoint()) return FPassColour;
  return TChartSeries::PointColor(i);
}

double TCustomSeries::ExtremeValue(bool Smallest) {
  TChartValueList* v = MandatoryList();
  if (!HasPointColors() || FTreatNulls == tnIgnore) {
    if (v->Count() == 0) return 0;
    return Smallest ? v->Lowest() : v->Highest();
  }
  bool any = false;
  double r = 0;
  for (int32_t i = 0; i < v->Count(); ++i) {
    if (IsNullPoint(i)) continue;
    const double x = v->Value(i);
    if (!any || (Smallest ? x < r : x > r)) r = x;
    any = true;
  }
  return r;
}

namespace {

// The extreme of a stacked series: over every point, its value on top of the stack below it.
double StackedExtreme(const TCustomSeries& S, double Start, bool Smallest) {
  double r = Start;
  const TChartValueList* v = S.MandatoryList();
  for (int32_t i = 0; i < v->Count(); ++i) {
    const double t = S.StackBase(i, false) + v->Value(i);
    r = Smallest ? std::min(r, t) : std::max(r, t);
  }
  return r;
}

}  // namespace

double TCustomSeries::LargestY() {
  if (!YMandatory) return TChartSeries::LargestY();
  if (FStacked == cssStack100) return 100;
  const double r = ExtremeValue(false);
  return FStacked == cssStack ? StackedExtreme(*this, r, false) : r;
}

double TCustomSeries::SmallestY() {
  if (!YMandatory) return TChartSeries::SmallestY();
  if (FStacked == cssStack100) return 0;
  const double r = ExtremeValue(true);
  return FStacked == cssStack ? StackedExtreme(*this, r, true) : r;
}

double TCustomSeries::LargestX() {
  if (YMandatory) return TChartSeries::LargestX();
  if (FStacked == cssStack100) return 100;
  const double r = ExtremeValue(false);
  return FStacked == cssStack ? StackedExtreme(*this, r, false) : r;
}

double TCustomSeries::SmallestX() {
  if (YMandatory) return TChartSeries::SmallestX();
  if (FStacked == cssStack100) return 0;
  const double r = ExtremeValue(true);
  return FStacked == cssStack ? StackedExtreme(*this, r, true) : r;
}

double TCustomSeries::StackBase(int32_t i, bool All) const {
  if (!ParentChart()) return 0;
  const double own = MandatoryList()->Value(i);
  double sum = 0;
  for (TChartSeries* s : ParentChart()->SeriesList()) {
    if (!All && s == this) break;
    if (!s->Active() || (s != this && !SameKindAs(s)) || i >= s->PointCount()) continue;
    const double v = s->MandatoryList()->Value(i);
    if (own >= 0 ? v > 0 : v < 0) sum += v;
  }
  return sum;
}

int TCustomSeries::StackedPosition(int32_t i, double Value) const {
  TChartAxis* a = YMandatory ? GetVertAxis() : GetHorizAxis();
  const auto toScreen = [&](double v) { return YMandatory ? YValueToScreen(v) : XValueToScreen(v); };
  if (FStacked == cssStack100) {
    const double total = StackBase(i, true);
    if (total == 0) return a->IEndPos;
    return toScreen((StackBase(i, false) + Value) * 100 / total);
  }
  return std::min(a->IEndPos, toScreen(StackBase(i, false) + Value));
}

int TCustomSeries::BaselinePosition(int32_t i) const {
  if (FStacked == cssStack || FStacked == cssStack100) return StackedPosition(i, 0);
  if (YMandatory) {
    const TChartAxis* v = GetVertAxis();
    return v->Inverted ? v->IStartPos : v->IEndPos;
  }
  const TChartAxis* h = GetHorizAxis();
  return h->Inverted ? h->IEndPos : h->IStartPos;
}

int TCustomSeries::PointScreenX(int32_t i) const {
  if (!YMandatory && (FStacked == cssStack || FStacked == cssStack100)) return StackedPosition(i, PointX(i));
  return TChartSeries::PointScreenX(i);
}

int TCustomSeries::PointScreenY(int32_t i) const {
  if (YMandatory && (FStacked == cssStack || FStacked == cssStack100)) return StackedPosition(i, PointY(i));
  return TChartSeries::PointScreenY(i);
}

int TCustomSeries::EdgeEntryY(int32_t A, int32_t B, double X) const {
  const double xa = PointX(A), xb = PointX(B);
  if (xb == xa) return PointScreenY(A);
  const double t = (X - xa) / (xb - xa);
  const double ya = PointY(A), yb = PointY(B);
  double v;
  if (GetVertAxis()->Logarithmic())
    v = (ya > 0 && yb > 0) ? std::exp(std::log(ya) + t * (std::log(yb) - std::log(ya))) : 0;
  else
    v = ya + t * (yb - ya);
  return YValueToScreen(v);
}

void TCustomSeries::SelectLinePen(TColor Colour) {
  TPlotCanvas* c = ParentChart()->Canvas3D();
  if (c->IsMonochrome) Colour = clWhite;
  c->ApplyBrushColor(Colour, true);
  c->ApplyPen(LinePen, Colour);
}

TSeriesPointerStyle TCustomSeries::PointerStyleOf(int32_t i) {
  return OnGetPointerStyle ? OnGetPointerStyle(this, i) : Pointer.Style();
}

void TCustomSeries::DrawPointer(int X, int Y, int32_t Index, TColor Colour) {
  TPlotCanvas* c = ParentChart()->Canvas3D();
  Pointer.PreparePointer(*c, Colour);
  const TSeriesPointerStyle style = PointerStyleOf(Index);
  // The event may have changed the pointer's settings.
  if (OnGetPointerStyle) Pointer.PreparePointer(*c, Colour);
  Pointer.DrawPointerShape(*c, X, Y, Pointer.HorizSize(), Pointer.VertSize(), Colour, style);
}

void TCustomSeries::DrawAreaSegment(int X, int Y) {
  TPlotCanvas* c = ParentChart()->Canvas3D();
  std::vector<TPoint> p;
  if (FStairs) {
    if (FInvertedStairs)
      p = {TPoint(FPrevX, FPrevBaseline), TPoint(FPrevX, Y), TPoint(X, Y), TPoint(X, FBaselinePos)};
    else
      p = {TPoint(FPrevX, FPrevBaseline), TPoint(FPrevX, FPrevY), TPoint(X, FPrevY), TPoint(X, FBaselinePos)};
  } else {
    p = {TPoint(FPrevX, FPrevBaseline), TPoint(FPrevX, FPrevY), TPoint(X, Y), TPoint(X, FBaselinePos)};
  }
  if (ParentChart()->View3D())
    c->DrawPolygonAtZ(p, StartZ);
  else
    c->DrawPolygon(p);
  // The gradient runs from the series' highest value down to the baseline, inside the area.
  if (Gradient.Visible() && !ParentChart()->View3D()) {
    const int top = YValueToScreen(MandatoryList()->Highest());
    c->ClipToPolygon(p);
    Gradient.DrawGradient(*c, TRect(std::min(FPrevX, X), top, std::max(FPrevX, X) + 1,
                                    std::max(FPrevBaseline, FBaselinePos) + 1));
    c->RemoveClipping();
  }
}

// The segment as a ribbon across the series' depth (stairs as a tread and a riser), extruded
// downwards by LineHeight; steep segments and risers darkened.
void TCustomSeries::DrawSegment3D(int X, int Y, TColor Colour) {
  TPlotCanvas* c = ParentChart()->Canvas3D();
  TColor colour = FColorEachLine ? Colour : SeriesColor();
  if (c->IsMonochrome) colour = clWhite;
  c->ApplyBrushColor(colour, Brush.Style() == bsClear);
  c->ApplyPen(LinePen, LinePen.Color());
  const int z0 = StartZ, z1 = EndZ;
  const auto dark = [&](int Amount) {
    if (FDark3D) c->ApplyDarkColor(colour, Amount);
  };
  if (FStairs) {
    if (FInvertedStairs) {
      dark(DarkRiser);
      c->DrawSidePlane(FPrevX, FPrevY, Y, z0, z1);
      c->ApplyBrushColor(colour, Brush.Style() == bsClear);
      c->DrawHorizontalPlane(FPrevX, Y, X, z0, z1);
    } else {
      c->DrawHorizontalPlane(FPrevX, FPrevY, X, z0, z1);
      dark(DarkRiser);
      c->DrawSidePlane(X, FPrevY, Y, z0, z1);
    }
    c->ApplyBrushColor(colour, Brush.Style() == bsClear);
    return;
  }
  std::unique_ptr<TPlotBlend> blend;
  if (FTransparency > 0)
    blend = c->StartBlending(c->ProjectedBounds(TRect(std::min(FPrevX, X), std::min(FPrevY, Y) - (z1 - z0),
                                                      std::max(FPrevX, X) + (z1 - z0) + 1,
                                                      std::max(FPrevY, Y) + FLineHeight + 1),
                                                z0),
                             FTransparency);
  if (FLineHeight > 0)
    c->DrawQuadAtZ(TPoint(FPrevX, FPrevY), TPoint(X, Y), TPoint(X, Y + FLineHeight),
                   TPoint(FPrevX, FPrevY + FLineHeight), z0);
  if (FDark3D && !c->SupportsFull3D && X != FPrevX && double(FPrevY - Y) / (X - FPrevX) > FDarkSlope)
    dark(DarkSlopeAmount);
  c->DrawDepthPlane(TPoint(X, Y), TPoint(FPrevX, FPrevY), z0, z1);
  if (blend) c->FinishBlending(std::move(blend));
  c->ApplyBrushColor(colour, Brush.Style() == bsClear);
}

void TCustomSeries::DrawSegment(int X, int Y, TColor Colour, int32_t Index, bool WithPointers) {
  const bool draw = !(X == FPrevX && Y == FPrevY) && !(Colour == clNone && FTreatNulls != tnIgnore);
  TPlotCanvas* c = ParentChart()->Canvas3D();
  if (draw && ParentChart()->View3D() && !FFillsArea && FDrawsLine) {
    DrawSegment3D(X, Y, Colour);
  } else if (draw && FFillsArea) {
    TColor fill = FillColor == AutoColor || ColorEachPoint() ? Colour : FillColor;
    if (c->IsMonochrome) fill = clWhite;
    c->ApplyBrushColor(fill, FillBrush.Style() == bsClear);
    if (FillLinesPen.Visible() && FillLinesPen.Color() != AutoColor)
      c->ApplyPen(FillLinesPen, FillLinesPen.Color());
    else
      c->ApplyPen(FillLinesPen, Colour);
    std::unique_ptr<TPlotBlend> blend;
    if (FTransparency > 0) {
      const int top = std::min({FPrevY, Y, FPrevBaseline, FBaselinePos});
      const int bottom = std::max({FPrevY, Y, FPrevBaseline, FBaselinePos});
      blend = c->StartBlending(TRect(std::min(FPrevX, X), top, std::max(FPrevX, X) + 1, bottom + 1), FTransparency);
    }
    DrawAreaSegment(X, Y);
    if (LinePen.Visible() && !ParentChart()->View3D()) {
      SelectLinePen(Colour);
      if (FStairs && !FInvertedStairs) {
        c->DrawLine(FPrevX, FPrevY, X, FPrevY);
      } else if (FStairs) {
        c->DrawLine(FPrevX, Y, X, Y);
      } else {
        c->DrawLine(FPrevX, FPrevY, X, Y);
      }
    }
    if (blend) c->FinishBlending(std::move(blend));
  } else if (draw && FDrawsLine) {
    SelectLinePen(FColorEachLine || !Pointer.Visible() ? Colour : SeriesColor());
    std::unique_ptr<TPlotBlend> blend;
    if (FTransparency > 0) {
      const int w = LinePen.Width();
      blend = c->StartBlending(TRect(std::min(FPrevX, X) - w, std::min(FPrevY, Y) - w, std::max(FPrevX, X) + w,
                                     std::max(FPrevY, Y) + w),
                               FTransparency);
    }
    if (FStairs) {
      if (FInvertedStairs) {
        c->DrawLine(FPrevX, FPrevY, FPrevX, Y);
        c->DrawLine(FPrevX, Y, X, Y);
      } else {
        c->DrawLine(FPrevX, FPrevY, X, FPrevY);
        c->DrawLine(X, FPrevY, X, Y);
      }
    } else {
      c->DrawLine(FPrevX, FPrevY, X, Y);
    }
    if (blend) c->FinishBlending(std::move(blend));
  }
  // A point's pointer is drawn after the segment that leaves it, so it lies above the line.
  if (WithPointers && Pointer.Visible()) {
    if (FPrevColor != clNone)
      DrawPointer(FPrevX, FPrevY, Index - 1, FPrevColor);
    else if (FTreatNulls != tnDontPaint)
      DrawPointer(FPrevX, FPrevY, Index - 1, Colour);
    const int32_t last = DrawsForward() ? LastShown : FirstShown;
    if (Index == last && Colour != clNone) DrawPointer(X, Y, Index, Colour);
  }
}

int TCustomSeries::MarksMarginNeeded() const {
  // The marks' arrow length (the marks keep no distance of their own beyond it).
  return Marks ? Marks->ArrowLength() : 0;
}

void TCustomSeries::HorizontalMarginsNeeded(int& Left, int& Right) {
  Left = Right = 0;
  Pointer.PointerHorizMargins(Left, Right);
  if (FDrawsLine && FStairs) {
    Left = std::max(Left, LinePen.Width());
    Right = std::max(Right, LinePen.Width());
  }
  if (OutLine.Visible()) {
    Left = std::max(Left, OutLine.Width());
    Right = std::max(Right, OutLine.Width());
  }
  if (!YMandatory && Marks && Marks->Visible) Right = std::max(Right, MarksMarginNeeded());
}

void TCustomSeries::VerticalMarginsNeeded(int& Top, int& Bottom) {
  Top = Bottom = 0;
  Pointer.PointerVertMargins(Top, Bottom);
  if (FDrawsLine && FStairs) {
    Top = std::max(Top, LinePen.Width());
    Bottom = std::max(Bottom, LinePen.Width());
  }
  if (OutLine.Visible()) {
    Top = std::max(Top, OutLine.Width());
    Bottom = std::max(Bottom, OutLine.Width());
  }
  if (YMandatory && Marks && Marks->Visible) Top = std::max(Top, MarksMarginNeeded());
  if (ParentChart() && ParentChart()->View3D() && FLineHeight > 0 && !FFillsArea)
    Bottom = std::max(Bottom, FLineHeight);
}

void TCustomSeries::DrawPoint(int32_t i) {
  const TColor c = PointColor(i);
  int x = PointScreenX(i), y = PointScreenY(i);
  const int32_t f = DrawsForward() ? FirstShown : LastShown;
  if (c == clNone && FTreatNulls == tnSkip) {
    if (i == f) {
      for (int32_t k = 0; k < PointCount(); ++k)
        if (!IsNullPoint(k)) {
          x = PointScreenX(k);
          y = PointScreenY(k);
          break;
        }
    } else {
      x = FPrevX;
      y = FPrevY;
    }
  }
  if (i > 0 && FTreatNulls == tnDontPaint && IsNullPoint(i - 1)) {
    FPrevX = x;
    FPrevY = y;
  }
  // The baseline matters only to areas.
  if (FFillsArea) FBaselinePos = BaselinePosition(i);
  if (i == f) {
    if (FDark3D) {
      // |series height / series depth|, 1 without depth
      const TCustomAxisPanel* chart = ParentChart();
      FDarkSlope = chart->SeriesWidth3D == 0 ? 1 : std::abs(double(chart->SeriesHeight3D) / chart->SeriesWidth3D);
    }
    if (i == FirstShown && i > 0) {
      if (FFillsArea) {
        FPrevX = PointScreenX(i - 1);
        FPrevY = PointScreenY(i - 1);
        FPrevBaseline = BaselinePosition(i - 1);
      } else {
        TChartAxis* h = GetHorizAxis();
        const TRect& r = ParentChart()->ChartRect;
        FPrevX = h->Inverted ? r.Right : r.Left;
        FPrevY = FStairs ? PointScreenY(i - 1) : EdgeEntryY(i - 1, i, h->AxisPixelToValue(FPrevX));
        FPrevBaseline = FBaselinePos;
      }
      if (!IsNullPoint(i - 1)) DrawSegment(x, y, c, i, false);
    }
    const int32_t last = DrawsForward() ? LastShown : FirstShown;
    if (i == last && Pointer.Visible() && c != clNone) DrawPointer(x, y, i, c);
  } else {
    DrawSegment(x, y, c, i, true);
  }
  FPrevX = x;
  FPrevY = y;
  FPrevBaseline = FBaselinePos;
  FPrevColor = c;
}

bool TCustomSeries::CanDecimate() const {
  if (!Decimation || FStairs || Pointer.Visible() || !DrawsForward() || ColorEachPoint() || !ParentChart() ||
      ParentChart()->View3D())
    return false;
  if (!FDrawsLine || FFillsArea || FTransparency > 0 || FStacked == cssStack || FStacked == cssStack100) return false;
  if (LinePen.Mode() != pmCopy || !LinePen.Visible() || LinePen.SmallDots()) return false;
  if (LinePen.Style() != psSolid && LinePen.Style() != psInsideFrame) return false;
  if (ParentChart()->Canvas3D()->IsMonochrome) return false;
  if (XValues()->Order != loAscending || !YMandatory || GetVertAxis()->Logarithmic()) return false;
  if (HasPointColors()) {
    // Only null points may differ from the series colour: every segment keeps one colour.
    if (FTreatNulls != tnDontPaint) return false;
    for (int32_t i = 0; i < PointCount(); ++i) {
      const TColor k = RawPointColor(i);
      if (k != AutoColor && k != clNone) return false;
    }
  }
  return true;
}

namespace {

// Where the runs of consecutive points that share a screen column end, on a curve whose screen X
// does not decrease along the points.
class TColumnScan {
public:
  TColumnScan(const TPixelMapping& Mx, TChartValueList* Xs, const TChartAxis& H, int32_t Last)
      : FMx(Mx), FXs(Xs), FLast(Last) {
    FLinearX = !H.Logarithmic() && H.Horizontal && !H.Inverted && H.IAxisSize > 0 && H.IRange > 0;
    FXPerPixel = FLinearX ? H.IRange / H.IAxisSize : 0;
    FXAtEnd0 = H.IMinimum + (0.5 - H.IStartPos) * FXPerPixel;
    FIndexX = Xs->IsIndexSequence();
  }
  // The screen column of point i.
  int X(int32_t i) const { return FMx(FXs->Value(i)); }
  // The last index of the run of points from a that share column xa (no null points).
  int32_t RunEnd(int32_t a, int xa) const {
    if (a >= FLast || X(a + 1) != xa) return a;
    return FLinearX ? RunEndFromEdge(a, xa) : RunEndBySearch(a, xa);
  }

private:
  // The axis mapping inverted: the X value where the next column starts, then a step or two to
  // the exact last index of this column.
  int32_t RunEndFromEdge(int32_t a, int xa) const {
    const double edge = FXAtEnd0 + xa * FXPerPixel;
    int32_t g;
    if (FIndexX) {
      // The last index below the edge: X is the index.
      const double e = std::clamp(edge, double(a), double(FLast) + 1);
      const int32_t c = int32_t(e);
      g = c - (double(c) < e ? 0 : 1);
    } else {
      g = FXs->FirstNotBelow(edge) - 1;
    }
    g = std::clamp(g, a + 1, FLast);
    while (g < FLast && X(g + 1) == xa) ++g;
    while (g > a && X(g) != xa) --g;
    return g;
  }
  // Gallop, then binary search.
  int32_t RunEndBySearch(int32_t b, int xa) const {
    int32_t step = 1, lo = b + 1, hi;
    while (true) {
      const int32_t probe = std::min<int64_t>(int64_t(b) + step * 2, FLast);
      if (probe == lo || X(probe) != xa) {
        hi = probe;
        break;
      }
      lo = probe;
      if (probe == FLast) {
        hi = FLast + 1;
        break;
      }
      step *= 2;
    }
    // X(lo) == xa; the first index after lo with another column lies in (lo, hi].
    int32_t l = lo, h = hi;
    while (h - l > 1) {
      const int32_t m = l + (h - l) / 2;
      if (X(m) == xa)
        l = m;
      else
        h = m;
    }
    return l;
  }

  const TPixelMapping& FMx;
  TChartValueList* FXs;
  int32_t FLast;
  bool FLinearX, FIndexX;
  double FXPerPixel, FXAtEnd0;  // where column x ends on the X axis, roughly: FXAtEnd0 + x * FXPerPixel
};

// The column runs of points First..Last, kept for the next curve on the same mapping.
const TColumnRuns& SharedColumnRuns(const TColumnScan& Scan, const TPixelMapping& Mx, int32_t First, int32_t Last) {
  thread_local TColumnRuns runs;
  if (!(runs.Mapping == Mx) || runs.First != First || runs.Last != Last) {
    runs.Mapping = Mx;
    runs.First = First;
    runs.Last = Last;
    runs.Runs.clear();
    for (int32_t a = First; a <= Last;) {
      const int x = Scan.X(a);
      const int32_t b = Scan.RunEnd(a, x);
      runs.Runs.emplace_back(b, x);
      a = b + 1;
    }
  }
  return runs;
}

// The lines go to the surface in batches, in the order they are made.
class TLineBatch {
public:
  explicit TLineBatch(TPlotCanvas* Canvas) : FCanvas(Canvas) { FLines.reserve(Size); }
  void Add(int x0, int y0, int x1, int y1) {
    FLines.push_back(POINT{x0, y0});
    FLines.push_back(POINT{x1, y1});
    if (FLines.size() >= Size) {
      FCanvas->DrawLines(FLines.data(), FLines.size());
      FLines.clear();
    }
  }
  void Flush() { FCanvas->DrawLines(FLines.data(), FLines.size()); }

private:
  static constexpr size_t Size = 4096;
  TPlotCanvas* FCanvas;
  std::vector<POINT> FLines;
};

// The lowest and highest Y of points a..b (a < b) as pixel rows, top first.
inline void ColumnExtent(TChartValueList* Ys, const TPixelMapping& My, int32_t a, int32_t b, int& p0, int& p1) {
  // The next columns' ends, if their runs are as long as this one.
  Ys->PrefetchAround(b + 12 * (b - a));
  double lo, hi;
  if (b - a < 32) {
    lo = hi = Ys->Value(a);
    for (int32_t k = a + 1; k <= b; ++k) {
      const double y = Ys->Value(k);
      lo = y < lo ? y : lo;
      hi = y > hi ? y : hi;
    }
  } else {
    Ys->RangeExtremes(a, b, lo, hi);
  }
  p0 = My(lo);
  p1 = My(hi);
  if (p0 > p1) std::swap(p0, p1);
}

}  // namespace

// The pixels of a line through every point, drawn with at most one vertical line per screen
// column plus the lines between columns. Inside a column the segments of a run of points cover
// every pixel between the run's lowest and highest point; a one-pixel line leaves out only its
// end pixel, so the run's last point is left out when it is an extreme that no segment leaves
// (which matters only where no line continues into the next column).
void TCustomSeries::DrawDecimated() {
  const int32_t first = FirstShown, last = LastShown;
  if (first < 0 || last < first) return;
  const bool hasNulls = HasPointColors();
  const bool cosmetic = LinePen.Width() <= 1;
  TChartValueList* ys = YValues();

  // The first point: the line entering from the chart's edge.
  DrawPoint(first);
  const TColor colour = FPassColour != AutoColor ? FPassColour : SeriesColor();
  SelectLinePen(colour);

  // The screen positions without virtual calls: the mapping of the two axes, inlined.
  const TPixelMapping mx(*GetHorizAxis()), my(*GetVertAxis());
  const TColumnScan scan(mx, XValues(), *GetHorizAxis(), last);
  const auto sy = [&my, ys](int32_t i) { return my(ys->Value(i)); };
  TLineBatch lines(ParentChart()->Canvas3D());
  const TColumnRuns* shared =
      !hasNulls && XValues()->IsIndexSequence() && mx.Linear() ? &SharedColumnRuns(scan, mx, first, last) : nullptr;
  size_t run = 0;
  int32_t a = first;
  int xa = FPrevX;
  while (a <= last) {
    const bool aNull = hasNulls && IsNullPoint(a);
    // b: the last index of the run of points sharing column xa (stopping before a null point).
    int32_t b = a;
    if (aNull) {
    } else if (hasNulls) {
      while (b < last && !IsNullPoint(b + 1) && scan.X(b + 1) == xa) ++b;
    } else {
      b = shared ? shared->Runs[run].first : scan.RunEnd(a, xa);
    }
    const int yb = aNull ? 0 : sy(b);
    if (!aNull && b > a) {
      int p0, p1;
      ColumnExtent(ys, my, a, b, p0, p1);
      if (p0 != p1) {
        bool drop = false;  // leave out the last point's pixel
        if (cosmetic && (yb == p0 || yb == p1)) {
          const bool continues = b < last && !(hasNulls && IsNullPoint(b + 1));
          if (!continues) {
            drop = true;
            for (int32_t k = a; k < b && drop; ++k)
              if (sy(k) == yb && sy(k + 1) != yb) drop = false;
          }
        }
        if (!cosmetic)
          lines.Add(xa, p0, xa, p1);
        else if (!drop)
          lines.Add(xa, p0, xa, p1 + 1);
        else if (yb == p1)
          lines.Add(xa, p0, xa, p1);
        else
          lines.Add(xa, p1, xa, p0);
      }
    }
    // The line into the next column.
    const int32_t n = b + 1;
    if (n > last) break;
    const int xn = shared ? shared->Runs[++run].second : scan.X(n), yn = sy(n);
    const bool nNull = hasNulls && IsNullPoint(n);
    if (!aNull && !nNull && (xn != xa || yn != yb)) lines.Add(xa, yb, xn, yn);
    a = n;
    xa = xn;
  }
  lines.Flush();
  FPrevX = PointScreenX(last);
  FPrevY = PointScreenY(last);
}

void TCustomSeries::DrawPass() {
  if (CanDecimate())
    DrawDecimated();
  else
    TChartSeries::DrawVisiblePoints();
}

void TCustomSeries::DrawVisiblePoints() {
  // The shadow: the series again in the shadow's colour, moved by its size, without pointers.
  if (Shadow.Visible() && (Shadow.HorizSize() != 0 || Shadow.VertSize() != 0)) {
    TChartAxis* h = GetHorizAxis();
    TChartAxis* v = GetVertAxis();
    const bool pointer = Pointer.Visible();
    const int dx = Shadow.HorizSize(), dy = Shadow.VertSize();
    FPassColour = Shadow.Color();
    Pointer.SetVisible(false);
    h->IStartPos += dx;
    h->IEndPos += dx;
    v->IStartPos += dy;
    v->IEndPos += dy;
    DrawPass();
    h->IStartPos -= dx;
    h->IEndPos -= dx;
    v->IStartPos -= dy;
    v->IEndPos -= dy;
    Pointer.SetVisible(pointer);
    FPassColour = AutoColor;
  }
  // The outline: a wider line in the outline's colour under the line.
  if (OutLine.Visible()) {
    TChartPen saved;
    saved.Assign(&LinePen);
    auto notify = std::move(LinePen.OnChange);
    LinePen.OnChange = nullptr;
    LinePen.Assign(&OutLine);
    LinePen.SetWidth(2 * saved.Width() + OutLine.Width() + 1);
    FPassColour = OutLine.Color();
    DrawPass();
    LinePen.Assign(&saved);
    LinePen.OnChange = std::move(notify);
    // The series keeps its own colour after the pass (2D and 3D alike).
    FPassColour = AutoColor;
  }
  DrawPass();
}

int32_t TCustomSeries::Clicked(int X, int Y) {
  if (!ParentChart()) return -1;
  // On a 3D chart the position is taken back to the series' front depth.
  if (ParentChart()->View3D()) ParentChart()->Canvas3D()->Unproject(X, Y, StartZ);
  ComputeVisibleRange();
  if (FirstShown < 0 || LastShown < 0) return -1;
  const TPoint p(X, Y);
  const int32_t start = FClickableLine ? std::max(0, FirstShown - 1) : FirstShown;
  int px0 = 0, py0 = 0, base0 = 0;
  for (int32_t i = start; i <= LastShown && i < PointCount(); ++i) {
    const int px = PointScreenX(i), py = PointScreenY(i);
    const int base = FFillsArea ? BaselinePosition(i) : 0;
    if (Pointer.Visible() && PointerHit(i, px, py, X, Y)) {
      if (OnClickPointer) OnClickPointer(this, i, X, Y);
      return i;
    }
    if (px == X && py == Y) return i;
    if (i > start && FClickableLine) {
      bool on;
      if (FFillsArea) {
        const std::vector<TPoint> q = {TPoint(px0, base0), TPoint(px0, py0), TPoint(px, py), TPoint(px, base)};
        on = PointInPolygon(p, q, 3);
      } else if (FStairs) {
        const TPoint corner = FInvertedStairs ? TPoint(px0, py) : TPoint(px, py0);
        on = PointOnSegment(p, TPoint(px0, py0), corner, 1) || PointOnSegment(p, corner, TPoint(px, py), 1);
      } else {
        on = PointOnSegment(p, TPoint(px0, py0), TPoint(px, py), 1);
      }
      if (on) return i - 1;
    }
    px0 = px;
    py0 = py;
    base0 = base;
  }
  return -1;
}

bool TCustomSeries::PointerHit(int32_t i, int Px, int Py, int X, int Y) {
  return PointerStyleOf(i) != psNothing && std::abs(Px - X) < Pointer.HorizSize() &&
         std::abs(Py - Y) < Pointer.VertSize();
}

void TCustomSeries::DrawLegendSymbol(int32_t ValueIndex, const TRect& R) {
  if (!ParentChart()) return;
  TPlotCanvas* c = ParentChart()->Canvas3D();
  const TColor colour = ValueIndex < 0 ? SeriesColor() : PointColor(ValueIndex);
  const int midY = (R.Top + R.Bottom) / 2;
  const auto linePen = [&] {
    c->ApplyBrushColor(colour, true);
    c->ApplyPen(ParentChart()->LegendPen ? *ParentChart()->LegendPen : LinePen, colour);
  };
  if (Pointer.Visible()) {
    if (FDrawsLine) {
      if (!ParentChart()->LegendPen) linePen();
      c->DrawLine(R.Left, midY, R.Right, midY);
    }
    Pointer.PreparePointer(*c, colour);
    bool penVisible = Pointer.Pen.Visible();
    if (TChartPen* symbolPen = ParentChart()->LegendPen) {
      // The legend symbol's own pen decides the outline.
      c->ApplyPen(*symbolPen, symbolPen->Color());
      penVisible = symbolPen->Visible();
    }
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    const int hs = std::min(Pointer.HorizSize(), penVisible ? w / 3 : w / 2 + 1);
    const int vs = std::min(Pointer.VertSize(), penVisible ? h / 3 : h / 2 + 1);
    const TSeriesPointerStyle style = OnGetPointerStyle && ValueIndex != -1 ? OnGetPointerStyle(this, ValueIndex)
                                                                            : Pointer.Style();
    Pointer.DrawPointerShape(*c, (R.Left + R.Right) / 2, midY, hs, vs, colour, style);
    return;
  }
  if (FFillsArea || !FDrawsLine) {
    TChartSeries::DrawLegendSymbol(ValueIndex, R);
    return;
  }
  linePen();
  if (ParentChart()->View3D())
    c->DrawRectangle(R);
  else
    c->DrawLine(R.Left, midY, R.Right, midY);
}

TLineSeries::TLineSeries(TComponent* AOwner) : TCustomSeries(AOwner) {
  FDrawsLine = true;
  Pointer.SetVisible(false);
  SinglePointRange = false;
}

void TLineSeries::Assign(TPersistent* Source) {
  TCustomSeries::Assign(Source);
  if (!dynamic_cast<TLineSeries*>(Source)) Pointer.SetVisible(false);
  FFillsArea = false;
  FDrawsLine = true;
}

std::vector<std::string> TLineSeries::ListSubStyles() const {
  using namespace chartmsg;
  return {StyleNormal, StyleStairs, StylePoints, StyleHeight, StyleHollow,
          StyleColors, StyleMarks,  StyleNoBorder, StyleOutline};
}

void TLineSeries::ApplySubStyle(TChartSeries* Series, int Index) {
  auto* S = dynamic_cast<TLineSeries*>(Series);
  if (!S) return;
  switch (Index) {
    case 1: S->SetStairs(true); break;
    case 2: S->Pointer.SetVisible(true); break;
    case 3: S->SetLineHeight(5); break;
    case 4: S->SetLineBrush(bsClear); break;
    case 5: S->SetColorEachPoint(true); break;
    case 6:
      if (S->Marks) S->Marks->Visible = true;
      S->Repaint();
      break;
    case 7: S->LinePen.SetVisible(false); break;
    case 8: S->OutLine.SetVisible(true); break;
    default: break;
  }
}

void RegisterLineSeriesClasses() {
  RegisterEnum<TTreatNulls>("TTreatNullsStyle", {"tnDontPaint", "tnSkip", "tnIgnore"});
  RegisterEnum<TCustomSeriesStack>("TCustomSeriesStack", {"cssNone", "cssOverlap", "cssStack", "cssStack100"});
  DefineClass<TCustomLineSeries, TChartSeries>("TCustomLineSeries").NoFactory()
      .Property("TreatNulls", &TCustomLineSeries::TreatNulls, &TCustomLineSeries::SetTreatNulls)
      .Default(tnDontPaint);
  DefineClass<TCustomSeries, TCustomLineSeries>("TCustomSeries")
      .Property("ClickableLine", &TCustomSeries::ClickableLine, &TCustomSeries::SetClickableLine).Default(true)
      .Property("ColorEachLine", &TCustomSeries::ColorEachLine, &TCustomSeries::SetColorEachLine).Default(true)
      .Property("Dark3D", &TCustomSeries::Dark3D, &TCustomSeries::SetDark3D).Default(true)
      .Property("InvertedStairs", &TCustomSeries::InvertedStairs, &TCustomSeries::SetInvertedStairs).Default(false)
      .Property("LineHeight", &TCustomSeries::LineHeight, &TCustomSeries::SetLineHeight).Default(0)
      .Property("Stacked", &TCustomSeries::Stacked, &TCustomSeries::SetStacked).Default(cssNone)
      .Property("Stairs", &TCustomSeries::Stairs, &TCustomSeries::SetStairs).Default(false)
      .Property("Transparency", &TCustomSeries::Transparency, &TCustomSeries::SetTransparency).Default(0);
  DefineClass<TLineSeries, TCustomSeries>("TLineSeries")
      .Property("LineBrush", &TCustomSeries::LineBrush, &TCustomSeries::SetLineBrush).Default(bsSolid)
      .ObjectProperty("DataSource", &TChartSeries::DataSource, &TChartSeries::SetDataSource)
      .Stored([](TLineSeries* S) { return S->DataSources().size() == 1; });
}

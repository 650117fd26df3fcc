#include "chart/line_series.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "chart/axis.h"
#include "chart/axis_panel.h"
#include "chart/plot_canvas.h"

bool TCustomSeries::Decimation = true;

namespace {

// The runs of consecutive points that share a screen column, as (last index, column), for the
// points First..Last of curves whose X is the index: the same for every such curve on one
// horizontal mapping, so a pass works them out once for all of them.
struct TColumnRuns {
  std::optional<TAxisPixelMapping> Mapping;
  int32_t First = 0, Last = -1;
  std::vector<std::pair<int32_t, int>> Runs;
};

}  // namespace

TCustomSeries::TCustomSeries(TComponent* AOwner)
    : TChartSeries(AOwner), LinePen([this](TObject*) { Repaint(); }) {}

void TCustomSeries::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TCustomSeries*>(Source); s && s != this) {
    LinePen.Assign(&s->LinePen);
    Pointer.Assign(s->Pointer);
    Stairs = s->Stairs;
    InvertedStairs = s->InvertedStairs;
    TreatNulls = s->TreatNulls;
    ColorEachLine = s->ColorEachLine;
  }
  TChartSeries::Assign(Source);
}

double TCustomSeries::ExtremeValue(bool Smallest) {
  TChartValueList* v = MandatoryList();
  if (!HasPointColors() || TreatNulls == tnIgnore) {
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

double TCustomSeries::LargestY() { return YMandatory ? ExtremeValue(false) : TChartSeries::LargestY(); }
double TCustomSeries::SmallestY() { return YMandatory ? ExtremeValue(true) : TChartSeries::SmallestY(); }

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

void TCustomSeries::DrawPointer(int X, int Y, TColor Colour) {
  TPlotCanvas* c = ParentChart()->Canvas3D();
  Pointer.PreparePointer(*c, Colour);
  Pointer.DrawPointerAt(*c, X, Y, Colour);
}

void TCustomSeries::DrawSegment(int X, int Y, TColor Colour, int32_t Index, bool WithPointers) {
  const bool line = !(X == FPrevX && Y == FPrevY) && !(Colour == clNone && TreatNulls != tnIgnore);
  if (line && ParentChart()->View3D()) {
    DrawSegment3D(X, Y, ColorEachLine ? Colour : SeriesColor());
  } else if (line) {
    SelectLinePen(ColorEachLine || !Pointer.Visible() ? Colour : SeriesColor());
    TPlotCanvas* c = ParentChart()->Canvas3D();
    if (Stairs) {
      if (InvertedStairs) {
        c->DrawLine(FPrevX, FPrevY, FPrevX, Y);
        c->DrawLine(FPrevX, Y, X, Y);
      } else {
        c->DrawLine(FPrevX, FPrevY, X, FPrevY);
        c->DrawLine(X, FPrevY, X, Y);
      }
    } else {
      c->DrawLine(FPrevX, FPrevY, X, Y);
    }
  }
  // A point's pointer is drawn after the segment that leaves it, so it lies above the line.
  if (WithPointers && Pointer.Visible()) {
    if (FPrevColor != clNone)
      DrawPointer(FPrevX, FPrevY, FPrevColor);
    else if (TreatNulls != tnDontPaint)
      DrawPointer(FPrevX, FPrevY, Colour);
    const int32_t last = DrawsForward() ? LastShown : FirstShown;
    if (Index == last && Colour != clNone) DrawPointer(X, Y, Colour);
  }
}

void TCustomSeries::DrawSegment3D(int X, int Y, TColor Colour) {
  TCustomAxisPanel* chart = ParentChart();
  TPlotCanvas* c = chart->Canvas3D();
  const TColor fill = c->IsMonochrome ? clWhite : Colour;
  c->ApplyBrushColor(fill, false);
  c->ApplyPen(LinePen, LinePen.Color());
  if (Stairs) {
    // The tread and the riser, in the order the stairs go; the riser darker.
    auto riser = [&](int At, int From, int To) {
      if (Dark3D) c->ApplyDarkColor(fill, 64);
      c->DrawSidePlane(At, std::min(From, To), std::max(From, To), StartZ, EndZ);
      c->ApplyBrushColor(fill, false);
    };
    if (InvertedStairs) {
      riser(FPrevX, FPrevY, Y);
      c->DrawHorizontalPlane(std::min(FPrevX, X), Y, std::max(FPrevX, X), StartZ, EndZ);
    } else {
      c->DrawHorizontalPlane(std::min(FPrevX, X), FPrevY, std::max(FPrevX, X), StartZ, EndZ);
      riser(X, FPrevY, Y);
    }
    return;
  }
  if (Dark3D && !c->SupportsFull3D && X != FPrevX) {
    // Steeper than the depth's own slope: the ribbon's face turns away from the light.
    const double slope =
        chart->SeriesWidth3D == 0 ? 1 : std::abs(double(chart->SeriesHeight3D) / chart->SeriesWidth3D);
    if (double(FPrevY - Y) / (X - FPrevX) > slope) c->ApplyDarkColor(fill, 64);
  }
  c->DrawDepthPlane(TPoint(X, Y), TPoint(FPrevX, FPrevY), StartZ, EndZ);
  c->ApplyBrushColor(fill, false);
}

void TCustomSeries::HorizontalMarginsNeeded(int& Left, int& Right) {
  Left = Right = 0;
  Pointer.PointerHorizMargins(Left, Right);
  if (Stairs) {
    Left = std::max(Left, LinePen.Width());
    Right = std::max(Right, LinePen.Width());
  }
}

void TCustomSeries::VerticalMarginsNeeded(int& Top, int& Bottom) {
  Top = Bottom = 0;
  Pointer.PointerVertMargins(Top, Bottom);
  if (Stairs) {
    Top = std::max(Top, LinePen.Width());
    Bottom = std::max(Bottom, LinePen.Width());
  }
}

void TCustomSeries::DrawPoint(int32_t i) {
  const TColor c = PointColor(i);
  int x = PointScreenX(i), y = PointScreenY(i);
  const int32_t f = DrawsForward() ? FirstShown : LastShown;
  if (c == clNone && TreatNulls == tnSkip) {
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
  if (i > 0 && TreatNulls == tnDontPaint && IsNullPoint(i - 1)) {
    FPrevX = x;
    FPrevY = y;
  }
  if (i == f) {
    if (i == FirstShown && i > 0) {
      TChartAxis* h = GetHorizAxis();
      const TRect& r = ParentChart()->ChartRect;
      FPrevX = h->Inverted ? r.Right : r.Left;
      FPrevY = Stairs ? PointScreenY(i - 1) : EdgeEntryY(i - 1, i, h->AxisPixelToValue(FPrevX));
      if (!IsNullPoint(i - 1)) DrawSegment(x, y, c, i, false);
    }
    const int32_t last = DrawsForward() ? LastShown : FirstShown;
    if (i == last && Pointer.Visible() && c != clNone) DrawPointer(x, y, c);
  } else {
    DrawSegment(x, y, c, i, true);
  }
  FPrevX = x;
  FPrevY = y;
  FPrevColor = c;
}

bool TCustomSeries::CanDecimate() const {
  if (!Decimation || Stairs || Pointer.Visible() || !DrawsForward() || ColorEachPoint() || !ParentChart() || ParentChart()->View3D())
    return false;
  if (LinePen.Mode() != pmCopy || !LinePen.Visible() || LinePen.SmallDots()) return false;
  if (LinePen.Style() != psSolid && LinePen.Style() != psInsideFrame) return false;
  if (ParentChart()->Canvas3D()->IsMonochrome) return false;
  if (XValues()->Order != loAscending || !YMandatory || GetVertAxis()->Logarithmic()) return false;
  if (HasPointColors()) {
    // Only null points may differ from the series colour: every segment keeps one colour.
    if (TreatNulls != tnDontPaint) return false;
    for (int32_t i = 0; i < PointCount(); ++i) {
      const TColor k = RawPointColor(i);
      if (k != AutoColor && k != clNone) return false;
    }
  }
  return true;
}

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
  TChartAxis* v = GetVertAxis();
  TPlotCanvas* canvas = ParentChart()->Canvas3D();
  TChartValueList* ys = YValues();

  // The first point: the line entering from the chart's edge.
  DrawPoint(first);
  const TColor colour = SeriesColor();
  SelectLinePen(colour);

  TChartAxis* hx = GetHorizAxis();
  // The screen positions without virtual calls: the mapping of the two axes, inlined.
  TChartValueList* xs = XValues();
  const TAxisPixelMapping mx = hx->PixelMapping(), my = v->PixelMapping();
  const auto sx = [&mx, xs](int32_t i) { return mx(xs->Value(i)); };
  const auto sy = [&my, ys](int32_t i) { return my(ys->Value(i)); };
  const bool linearX =
      !hx->Logarithmic() && hx->Horizontal && !hx->Inverted && hx->IAxisSize > 0 && hx->IRange > 0;
  // Where column x ends on the X axis, roughly (the steps after it make the index exact).
  const double xPerPixel = linearX ? hx->IRange / hx->IAxisSize : 0;
  const double xAtEnd0 = hx->IMinimum + (0.5 - hx->IStartPos) * xPerPixel;
  const bool indexX = xs->IsIndexSequence();
  // The lines go to the surface in batches, in the order they are made.
  std::vector<POINT> lines;
  lines.reserve(4096);
  const auto line = [&](int x0, int y0, int x1, int y1) {
    lines.push_back(POINT{x0, y0});
    lines.push_back(POINT{x1, y1});
    if (lines.size() >= 4096) {
      canvas->DrawLines(lines.data(), lines.size());
      lines.clear();
    }
  };
  // The last index of the run of points from a that share column xa (no null points).
  const auto runEnd = [&](int32_t a, int xa) {
    int32_t b = a;
    if (b < last && sx(b + 1) == xa && linearX) {
      // The axis mapping inverted: the X value where the next column starts, then a step or
      // two to the exact last index of this column.
      const double edge = xAtEnd0 + xa * xPerPixel;
      int32_t g;
      if (indexX) {
        // The last index below the edge: X is the index.
        const double e = std::clamp(edge, double(a), double(last) + 1);
        const int32_t c = int32_t(e);
        g = c - (double(c) < e ? 0 : 1);
      } else {
        g = xs->FirstNotBelow(edge) - 1;
      }
      g = std::clamp(g, a + 1, last);
      while (g < last && sx(g + 1) == xa) ++g;
      while (g > a && sx(g) != xa) --g;
      b = g;
    } else if (b < last && sx(b + 1) == xa) {
      // Gallop, then binary search: screen X does not decrease along the points.
      int32_t step = 1, lo = b + 1, hi;
      while (true) {
        const int32_t probe = std::min<int64_t>(int64_t(b) + step * 2, last);
        if (probe == lo || sx(probe) != xa) {
          hi = probe;
          break;
        }
        lo = probe;
        if (probe == last) {
          hi = last + 1;
          break;
        }
        step *= 2;
      }
      // sx(lo) == xa; the first index after lo with another column lies in (lo, hi].
      int32_t l = lo, h = hi;
      while (h - l > 1) {
        const int32_t m = l + (h - l) / 2;
        if (sx(m) == xa)
          l = m;
        else
          h = m;
      }
      b = l;
    }
    return b;
  };
  const TColumnRuns* shared = nullptr;
  if (!hasNulls && indexX && mx.Linear()) {
    thread_local TColumnRuns runs;
    if (!(runs.Mapping == mx) || runs.First != first || runs.Last != last) {
      runs.Mapping = mx;
      runs.First = first;
      runs.Last = last;
      runs.Runs.clear();
      for (int32_t a = first; a <= last;) {
        const int x = sx(a);
        const int32_t b = runEnd(a, x);
        runs.Runs.emplace_back(b, x);
        a = b + 1;
      }
    }
    shared = &runs;
  }
  size_t run = 0;
  int32_t a = first;
  int xa = FPrevX;
  while (a <= last) {
    const bool aNull = hasNulls && IsNullPoint(a);
    // b: the last index of the run of points sharing column xa (stopping before a null point).
    int32_t b = a;
    if (aNull) {
    } else if (hasNulls) {
      while (b < last && !IsNullPoint(b + 1) && sx(b + 1) == xa) ++b;
    } else {
      b = shared ? shared->Runs[run].first : runEnd(a, xa);
    }
    const int yb = aNull ? 0 : sy(b);
    if (!aNull && b > a) {
      // The next columns' ends, if their runs are as long as this one.
      ys->PrefetchAround(b + 12 * (b - a));
      double lo, hi;
      if (b - a < 32) {
        lo = hi = ys->Value(a);
        for (int32_t k = a + 1; k <= b; ++k) {
          const double y = ys->Value(k);
          lo = y < lo ? y : lo;
          hi = y > hi ? y : hi;
        }
      } else {
        ys->RangeExtremes(a, b, lo, hi);
      }
      int p0 = my(lo), p1 = my(hi);
      if (p0 > p1) std::swap(p0, p1);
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
          line(xa, p0, xa, p1);
        else if (!drop)
          line(xa, p0, xa, p1 + 1);
        else if (yb == p1)
          line(xa, p0, xa, p1);
        else
          line(xa, p1, xa, p0);
      }
    }
    // The line into the next column.
    const int32_t n = b + 1;
    if (n > last) break;
    const int xn = shared ? shared->Runs[++run].second : sx(n), yn = sy(n);
    const bool nNull = hasNulls && IsNullPoint(n);
    if (!aNull && !nNull && (xn != xa || yn != yb)) line(xa, yb, xn, yn);
    a = n;
    xa = xn;
  }
  canvas->DrawLines(lines.data(), lines.size());
  FPrevX = PointScreenX(last);
  FPrevY = PointScreenY(last);
}

void TCustomSeries::DrawVisiblePoints() {
  if (CanDecimate())
    DrawDecimated();
  else
    TChartSeries::DrawVisiblePoints();
}

void TCustomSeries::DrawLegendSymbol(int32_t ValueIndex, const TRect& R) {
  if (!ParentChart()) return;
  TPlotCanvas* c = ParentChart()->Canvas3D();
  const TColor colour = ValueIndex < 0 ? SeriesColor() : PointColor(ValueIndex);
  c->ApplyBrushColor(colour, true);
  c->ApplyPen(ParentChart()->LegendPen ? *ParentChart()->LegendPen : LinePen, colour);
  const int y = (R.Top + R.Bottom) / 2;
  c->DrawLine(R.Left, y, R.Right, y);
}

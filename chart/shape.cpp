#include "chart/shape.h"

#include <algorithm>
#include <cmath>

#include "chart/plot_canvas.h"
#include "chart/plot_panel.h"
#include "classlib/sysutils.h"

void TShapeShadow::DrawRect(TPlotCanvas* Canvas, const TRect& R, bool Ellipse) const {
  if (!Shows()) return;
  TRect s(R.Left + HorizSize, R.Top + VertSize, R.Right + HorizSize, R.Bottom + VertSize);
  Canvas->ApplyPlainPen(Color, 1, psClear);
  Canvas->ApplyBrushColor(Color);
  if (Ellipse)
    Canvas->DrawEllipse(s);
  else
    Canvas->FillRect(s);
}

TPlotCustomShapeBrushPen::TPlotCustomShapeBrushPen(TCustomPlotPanel* Chart) : FChart(Chart) {
  auto changed = [this](TObject*) { Repaint(); };
  Brush.OnChange = changed;
  Pen.OnChange = changed;
}

void TPlotCustomShapeBrushPen::Repaint() {
  if (FChart) FChart->Invalidate();
}

void TPlotCustomShapeBrushPen::SetVisible(bool Value) {
  if (FChart)
    FChart->Store(FVisible, Value);
  else
    FVisible = Value;
}

void TPlotCustomShapeBrushPen::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TPlotCustomShapeBrushPen*>(Source);
  if (!s) return TPersistent::Assign(Source);
  Brush.Assign(&s->Brush);
  Pen.Assign(&s->Pen);
  SetVisible(s->FVisible);
}

TPlotCustomShape::TPlotCustomShape(TCustomPlotPanel* Chart) : TPlotCustomShapeBrushPen(Chart) {
  Font.OnChange = [this](TObject*) { Repaint(); };
}

void TPlotCustomShape::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TPlotCustomShape*>(Source);
  if (s) {
    Bevel = s->Bevel;
    BevelWidth = s->BevelWidth;
    Color = s->Color;
    Font.Assign(&s->Font);
    ShapeStyle = s->ShapeStyle;
    RoundSize = s->RoundSize;
    Shadow = s->Shadow;
    TextFormat = s->TextFormat;
    Transparent = s->Transparent;
    Transparency = s->Transparency;
  }
  TPlotCustomShapeBrushPen::Assign(Source);
}

void TPlotCustomShape::DrawShape(TPlotCanvas* Canvas, const TRect& R) {
  if (Transparent) return;
  if (Shadow.Shows() && Brush.Style() != bsClear) Shadow.DrawRect(Canvas, R, ShapeStyle == fosEllipse);
  Canvas->ApplyBrushColor(Color, Brush.Style() == bsClear);
  Canvas->ApplyPen(Pen, Pen.Color());
  if (ShapeStyle == fosEllipse)
    Canvas->DrawEllipse(R);
  else
    Canvas->DrawRectangle(R);
  if (Bevel == TBevelCut::bvNone) return;
  const TColor tl = Bevel == TBevelCut::bvRaised ? clBtnHighlight : clBtnShadow;
  const TColor br = Bevel == TBevelCut::bvRaised ? clBtnShadow : clBtnHighlight;
  TRect b = R;
  for (int i = 0; i < BevelWidth; ++i) {
    Canvas->ApplyPlainPen(tl);
    Canvas->DrawLine(b.Left, b.Bottom - 1, b.Left, b.Top);
    Canvas->LineTo(b.Right - 1, b.Top);
    Canvas->ApplyPlainPen(br);
    Canvas->DrawLine(b.Right - 1, b.Top, b.Right - 1, b.Bottom - 1);
    Canvas->LineTo(b.Left - 1, b.Bottom - 1);
    b = TRect(b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1);
  }
}

void TPlotCustomShapePosition::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TPlotCustomShapePosition*>(Source)) {
    SetCustomPosition(s->FCustomPosition);
    if (s->FCustomPosition) {
      SetLeft(s->Left());
      SetTop(s->Top());
    }
  }
  TPlotCustomShape::Assign(Source);
}

void TPlotCustomShapePosition::SetCustomPosition(bool Value) {
  if (FChart)
    FChart->Store(FCustomPosition, Value);
  else
    FCustomPosition = Value;
}

void TPlotCustomShapePosition::SetLeft(int Value) {
  FCustomPosition = true;
  if (FChart)
    FChart->Store(Bounds.Left, LONG(Value));
  else
    Bounds.Left = Value;
}

void TPlotCustomShapePosition::SetTop(int Value) {
  FCustomPosition = true;
  if (FChart)
    FChart->Store(Bounds.Top, LONG(Value));
  else
    Bounds.Top = Value;
}

std::array<TPoint, 4> RotatedCorners(const TRect& R, double Angle) {
  const double cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  const double a = Angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  auto turn = [&](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    return TPoint(int(std::nearbyint(dx * c + dy * s) + cx), int(std::nearbyint(-dx * s + dy * c) + cy));
  };
  return {turn(R.Left, R.Top), turn(R.Right, R.Top), turn(R.Right, R.Bottom), turn(R.Left, R.Bottom)};
}

bool PointInPolygon(TPoint P, const std::vector<TPoint>& Points, int Last) {
  if (Last < 0 || Last >= int(Points.size())) return false;
  bool inside = false;
  int j = Last;
  for (int i = 0; i <= Last; ++i) {
    const TPoint a = Points[size_t(i)], b = Points[size_t(j)];
    if (((a.Y <= P.Y && P.Y < b.Y) || (b.Y <= P.Y && P.Y < a.Y)) &&
        P.X < double(b.X - a.X) * (P.Y - a.Y) / double(b.Y - a.Y) + a.X)
      inside = !inside;
    j = i;
  }
  return inside;
}

double DistanceToSegment(TPoint P, TPoint A, TPoint B) {
  auto dist = [&](double x, double y) { return std::hypot(P.X - x, P.Y - y); };
  if (A.X == B.X && A.Y == B.Y) return dist(A.X, A.Y);
  const double bx = B.X - A.X, by = B.Y - A.Y;
  const double t = ((P.X - A.X) * bx + (P.Y - A.Y) * by) / (bx * bx + by * by);
  if (t < 0) return dist(A.X, A.Y);
  if (t > 1) return dist(B.X, B.Y);
  return dist(A.X + t * bx, A.Y + t * by);
}

bool PointOnSegment(TPoint P, TPoint A, TPoint B, int Tolerance) {
  if ((P.X == A.X && P.Y == A.Y) || (P.X == B.X && P.Y == B.Y)) return true;
  return DistanceToSegment(P, A, B) <= Tolerance + 1;
}

std::string ReplaceChar(const std::string& Text, char Old, char New) {
  std::string r;
  r.reserve(Text.size());
  for (char ch : Text) {
    if (ch != Old)
      r += ch;
    else if (New != '\0')
      r += New;
  }
  return r;
}

std::string IntegerText(int64_t N) { return std::to_string(N); }

void DrawCheckBox(TPlotCanvas* Canvas, int Left, int Top, bool IsCheckBox, bool Ticked) {
  const TRect box(Left, Top, Left + 13, Top + 13);
  Canvas->ApplyPlainPen(clBtnShadow);
  Canvas->ApplyBrushColor(clWindow);
  if (IsCheckBox)
    Canvas->DrawRectangle(box);
  else
    Canvas->DrawEllipse(box);
  if (!Ticked) return;
  Canvas->ApplyPlainPen(clWindowText);
  if (IsCheckBox) {
    // the tick: three pixels thick, down from the left, then up to the right
    for (int d = 0; d < 3; ++d) {
      Canvas->DrawLine(Left + 3, Top + 5 + d, Left + 5, Top + 7 + d);
      Canvas->LineTo(Left + 10, Top + 2 + d);
    }
  } else {
    Canvas->ApplyBrushColor(clWindowText);
    Canvas->DrawEllipse(TRect(Left + 4, Top + 4, Left + 9, Top + 9));
  }
}

namespace {
// 1 January 1900 as a date-time value.
double CalendarStart() { return double(EncodeDate(1900, 1, 1)); }
constexpr int MonthsOfStep[] = {1, 2, 3, 4, 6};
}  // namespace

double TruncToDateStep(int Index, double Value) {
  if (Value <= CalendarStart()) return Value;
  int y = 0, m = 0, d = 0;
  DecodeDate(TDateTime(Value), y, m, d);
  if (Index == 20)
    d = d < 15 ? 1 : 15;
  else if (Index >= 21 && Index <= 25)
    d = 1;
  else if (Index == 26)
    d = 1, m = 1;
  else
    return std::floor(Value);
  return double(EncodeDate(y, m, d));
}

double StepLabelValue(double Value, double Step, int Index, bool Up) {
  if (Index < 20 || Index > 26) return Up ? Value + Step : Value - Step;
  int y = 0, m = 0, d = 0;
  DecodeDate(TDateTime(Value), y, m, d);
  if (Index == 20) {
    if (Up) {
      // upward from the 1st or the 15th to the next of the two
      if (d < 15) {
        d = 15;
      } else {
        d = 1;
        if (++m > 12) m = 1, ++y;
      }
    } else if (d >= 2 && d <= 15) {
      d = 1;
    } else if (d == 1) {
      d = 15;
      if (--m < 1) m = 12, --y;
    } else {
      d = 15;
    }
  } else if (Index == 26) {
    y += Up ? 1 : -1;
  } else {
    const int n = MonthsOfStep[Index - 21];
    d = 1;
    if (Up) {
      m += n;
      if (m > 12) m -= 12, ++y;
    } else if (n >= m) {
      m = m + 12 - n;
      --y;
    } else {
      m -= n;
    }
  }
  // a day the month has not (29 February of a year without one) falls back to the month's last
  TDateTime r;
  while (d > 28 && !TryEncodeDate(y, m, d, r)) --d;
  return double(EncodeDate(y, m, d));
}

/*
 * Paints framed chart elements and ties their settings to the chart that shows them. Changes to
 * brush, pen, font, shadow or gradient arrive through callbacks that end in Repaint, while plain
 * fields such as Color signal nothing when written. DrawShape works in a fixed order of blend,
 * shadow, fill, outline and bevel. The outline call also lays down the brush fill, so a picture or
 * gradient comes before it and clears the brush. The rotation, hit-test and date-step functions
 * keep no state and work from their arguments alone.
 */
#include "chart/shape.h"

#include <algorithm>
#include <cmath>

#include "chart/blend.h"
#include "chart/plot_canvas.h"
#include "chart/plot_panel.h"
#include "classlib/forms.h"
#include "classlib/sysutils.h"

void TShapeShadow::DrawRect(TPlotCanvas* Canvas, const TRect& R, bool Ellipse) const {
  if (!Shows()) return;
  // The rectangle keeps its size and only moves: with HorizSize 3, edges 10 and 50 become 13 and
  // 53.
  TRect s(R.Left + HorizSize, R.Top + VertSize, R.Right + HorizSize, R.Bottom + VertSize);
  Canvas->ApplyPlainPen(Color, 1, psClear);
  Canvas->ApplyBrushColor(Color);
  if (Ellipse)
    Canvas->DrawEllipse(s);
  else
    Canvas->FillRect(s);
}

// The callbacks capture this, so the object must stay at its address while brush and pen live.
// They read FChart when called, so a later SetParentChart redirects the repaints.
TPlotCustomShapeBrushPen::TPlotCustomShapeBrushPen(TCustomPlotPanel* Chart) : FChart(Chart) {
  auto changed = [this](TObject*) { Repaint(); };
  Brush.OnChange = changed;
  Pen.OnChange = changed;
}

void TPlotCustomShapeBrushPen::Repaint() {
  if (FChart) FChart->Invalidate();
}

// With a chart the write is left to the chart's Store; a shape without one takes the value
// directly.
void TPlotCustomShapeBrushPen::SetVisible(bool Value) {
  if (FChart)
    FChart->Store(FVisible, Value);
  else
    FVisible = Value;
}

// A null source or one of another class goes to the base Assign. The parent chart is not copied,
// so the target keeps repainting its own.
void TPlotCustomShapeBrushPen::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TPlotCustomShapeBrushPen*>(Source);
  if (!s) return TPersistent::Assign(Source);
  Brush.Assign(&s->Brush);
  Pen.Assign(&s->Pen);
  SetVisible(s->FVisible);
}

TPlotCustomShape::TPlotCustomShape(TCustomPlotPanel* Chart)
    : TPlotCustomShapeBrushPen(Chart), Shadow([this](TObject*) { Repaint(); }) {
  Font.OnChange = [this](TObject*) { Repaint(); };
  InstallPlotHandCursor();
}

// Defined here because the header only declares TBackImage, and the unique_ptr needs the complete
// class to delete it.
TPlotCustomShape::~TPlotCustomShape() = default;

// Reached from Gradient() and not from the constructor, so a derived class's override takes
// effect.
std::unique_ptr<TPlotGradient> TPlotCustomShape::CreateGradient() {
  return std::make_unique<TPlotGradient>([this](TObject*) { Repaint(); });
}

// The shape owns the result, and SetGradient(nullptr) or an Assign from a shape without a gradient
// leaves the pointer dangling. Reading creates the object, so code that only wants to know whether
// there is one should ask HasGradient.
TPlotGradient* TPlotCustomShape::Gradient() {
  if (!FGradient) FGradient = CreateGradient();
  return FGradient.get();
}

void TPlotCustomShape::SetGradient(TCustomPlotGradient* Value) {
  if (!Value) {
    FGradient.reset();
    Repaint();
  } else {
    Gradient()->Assign(Value);
  }
}

TBackImage* TPlotCustomShape::Picture() {
  // Made without a callback, unlike the gradient, which is why SetPicture calls Repaint itself.
  if (!FPicture) FPicture = std::make_unique<TBackImage>();
  return FPicture.get();
}

void TPlotCustomShape::SetPicture(const TBackImage* Value) {
  if (!Value)
    FPicture.reset();
  else
    *Picture() = *Value;
  Repaint();
}

// An image object without a graphic counts as no picture. DrawPicture dereferences the graphic
// unchecked, so it must only run after this returned true.
bool TPlotCustomShape::HasPicture() const { return FPicture && FPicture->HasGraphic(); }

void TPlotCustomShape::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TPlotCustomShape*>(Source);
  if (s) {
    Bevel = s->Bevel;
    BevelWidth = s->BevelWidth;
    Color = s->Color;
    Font.Assign(&s->Font);
    // The member is tested, not Gradient(), which would create a gradient in the source just by
    // looking. A source without one removes the target's too, and the picture below follows the
    // same rule.
    if (s->FGradient)
      Gradient()->Assign(s->FGradient.get());
    else
      FGradient.reset();
    ShapeStyle = s->ShapeStyle;
    if (s->FPicture)
      *Picture() = *s->FPicture;
    else
      FPicture.reset();
    RoundSize = s->RoundSize;
    Shadow.Assign(&s->Shadow);
    TextFormat = s->TextFormat;
    Transparent = s->Transparent;
    Transparency = s->Transparency;
  }
  // Runs for a source of any class: it copies brush, pen and visibility, or passes an unsuitable
  // source on. Bounds is not copied.
  TPlotCustomShapeBrushPen::Assign(Source);
}

namespace {

TRect CornersBounds(const std::array<TPoint, 4>& P) {
  // Starts from the first corner, not from zero, so a box lying wholly away from the origin is not
  // stretched to include it.
  TRect b(P[0].X, P[0].Y, P[0].X, P[0].Y);
  for (const TPoint& q : P) {
    b.Left = std::min<LONG>(b.Left, q.X);
    b.Top = std::min<LONG>(b.Top, q.Y);
    b.Right = std::max<LONG>(b.Right, q.X);
    b.Bottom = std::max<LONG>(b.Bottom, q.Y);
  }
  return b;
}
}  // namespace

void TPlotCustomShape::DrawPicture(TPlotCanvas* C, const TRect& R) {
  const bool clip = ShapeStyle != fosRectangle;
  if (ShapeStyle == fosEllipse)
    C->ClipToEllipse(R);
  else if (ShapeStyle == fosRoundRectangle)
    C->ClipToRoundRectangle(R, RoundSize);
  // A picture fills the shape stretched, as a background picture does.
  const TBitmap& b = *FPicture->Graphic;
  HDC dc = C->Handle();
  if (dc) {
    // The cast is needed only to reach the bitmap's canvas; the bitmap serves as the source of the
    // copy and is not drawn on.
    HDC src = const_cast<TBitmap&>(b).Canvas()->Handle();
    StretchBlt(dc, R.Left, R.Top, R.Width(), R.Height(), src, 0, 0, b.Width(), b.Height(), SRCCOPY);
  }
  if (clip) C->RemoveClipping();
}

// Uses the pen and brush DrawShape has just applied, so it fills as well unless the brush is
// clear. The angle is tested first: a turned shape becomes a four-cornered polygon whatever its
// style. In full 3D a round rectangle is drawn with square corners.
void TPlotCustomShape::DrawOutline(TPlotCanvas* C, const TRect& R, int Depth, double Angle) {
  if (Angle != 0) {
    const std::array<TPoint, 4> p = RotatedCorners(R, Angle);
    C->DrawPolygonAtZ({p[0], p[1], p[2], p[3]}, Depth);
  } else if (C->SupportsFull3D) {
    if (ShapeStyle == fosEllipse)
      C->DrawEllipseAtZ(R.Left, R.Top, R.Right, R.Bottom, Depth);
    else
      C->DrawRectangleAtZ(R, Depth);
  } else if (ShapeStyle == fosEllipse) {
    C->DrawEllipse(R);
  } else if (ShapeStyle == fosRoundRectangle) {
    C->DrawRoundRectangle(R, RoundSize, RoundSize);
  } else {
    C->DrawRectangle(R);
  }
}

void TPlotCustomShape::DrawShape(TPlotCanvas* Canvas, const TRect& R, int Depth, double Angle) {
  if (Transparent) return;
  TPlotCanvas* c = Canvas;
  const bool turned = Angle != 0;
  const std::array<TPoint, 4> corners = turned ? RotatedCorners(R, Angle) : std::array<TPoint, 4>{};
  // Blend and shadow need an upright rectangle, so a turned shape uses the box around its corners.
  const TRect area = turned ? CornersBounds(corners) : R;
  std::unique_ptr<TPlotBlend> blend;
  if (Transparency > 0) blend = c->StartBlending(area, Transparency);
  // Read after StartBlending, so it holds the value in force for the shape itself and can be put
  // back after the shadow.
  const int shapeBlend = c->BlendTransparency;

  // the shadow
  if (Shadow.Visible() && Shadow.OffsetSize() != 0 && Brush.Style() != bsClear) {
    const bool flat = !c->SupportsFull3D;
    if (flat) c->EnterFlatMode();
    if (ShapeStyle == fosEllipse)
      Shadow.DrawEllipseShadow(*c, area, Depth);
    else
      Shadow.DrawShadow(*c, area, ShapeStyle == fosRoundRectangle ? RoundSize : 0, Depth);
    if (flat) c->LeaveFlatMode();
    if (Transparency > 0) {
      // Under a see-through shape the shadow must not show only at its edges: the whole
      // moved outline is filled in the shadow colour.
      int h = Shadow.HorizSize(), v = Shadow.VertSize();
      // The pen widens the visible outline, so the move grows with it: size 3 with a pen of width
      // 2 moves the outline by 5.
      if (Pen.Visible() && std::max(h, v) > 0) {
        h += Pen.Width();
        v += Pen.Width();
      }
      std::unique_ptr<TPlotBlend> sb;
      if (Shadow.Transparency() > 0) sb = c->StartBlending(Moved(area, h, v), Shadow.Transparency());
      c->ApplyPlainPen(Shadow.Color(), 1, psClear);
      c->ApplyBrushColor(Shadow.Color());
      if (turned) {
        std::vector<TPoint> p;
        for (const TPoint& q : corners) p.emplace_back(q.X + h, q.Y + v);
        c->DrawPolygonAtZ(p, Depth);
      } else {
        const TRect m = Moved(R, h, v);
        if (ShapeStyle == fosEllipse)
          c->DrawEllipse(m);
        else if (ShapeStyle == fosRoundRectangle)
          c->DrawRoundRectangle(m, RoundSize, RoundSize);
        else
          c->DrawRectangle(m);
      }
      if (sb) c->FinishBlending(std::move(sb));
    }
    c->BlendTransparency = shapeBlend;  // a shadow's own blend set it meanwhile
  }

  // the fill
  bool clearBrush = Brush.Style() == bsClear;
  // A picture wins over a visible gradient, and either one clears the brush so that the outline
  // call does not paint over it.
  if (HasPicture()) {
    DrawPicture(c, R);
    clearBrush = true;
  } else if (FGradient && FGradient->Visible()) {
    if (turned) {
      c->FillPolygonGradient({corners[0], corners[1], corners[2], corners[3]}, *FGradient);
    } else if (ShapeStyle == fosEllipse) {
      // the ellipse's gradient stays inside the ellipse
      c->ClipToEllipse(R);
      FGradient->DrawGradient(*c, R, 0);
      c->RemoveClipping();
    } else {
      FGradient->DrawGradient(*c, R, ShapeStyle == fosRoundRectangle ? RoundSize : 0);
    }
    clearBrush = true;
  }
  c->ApplyBrushColor(Color, clearBrush);

  // the outline
  c->ApplyPen(Pen, Pen.Color());
  DrawOutline(c, R, Depth, Angle);

  // Comes after the outline so that it lies on top. A raised bevel is light at the top left and
  // dark at the bottom right; any other cut swaps the two.
  if (!turned && Bevel != TBevelCut::bvNone) {
    TRect b = R;
    const TColor tl = Bevel == TBevelCut::bvRaised ? clBtnHighlight : clBtnShadow;
    const TColor br = Bevel == TBevelCut::bvRaised ? clBtnShadow : clBtnHighlight;
    c->DrawBevel(b, tl, br, BevelWidth);
  }
  // Must stay last, so that fill, outline and bevel all fall inside the blend.
  if (blend) c->FinishBlending(std::move(blend));
}

// True tells the caller that the name was taken. The values go through the shadow's setters, so a
// changed colour reaches Repaint.
bool TPlotCustomShape::ReadLegacyProperty(const std::string& Name, const std::string& Value) {
  if (SameText(Name, "ShadowColor")) {
    Shadow.SetColor(StringToColor(Value));
    return true;
  }
  if (SameText(Name, "ShadowSize")) {
    Shadow.SetOffsetSize(StrToInt(Value));
    return true;
  }
  return false;
}

void ApplyPanelBrush(TCustomPlotPanel* Chart, TColor Colour, const TChartBrush& Brush, TColor Background) {
  // Only an exact match of the two colour values is replaced; nearly equal colours stay as they
  // are.
  if (Brush.Style() != bsSolid && Colour == Background) Colour = Background == clBlack ? clWhite : clBlack;
  TPlotCanvas* c = Chart->Canvas3D();
  c->SetBackgroundColor(Background);
  c->ApplyBrushColor(Colour, Brush.Style() == bsClear);
}

void TPlotCustomShapePosition::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TPlotCustomShapePosition*>(Source)) {
    SetCustomPosition(s->FCustomPosition);
    // SetLeft and SetTop switch the custom position on, so they may run only when the source has
    // one; otherwise the target keeps its own edges.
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
  // Set before Store, so whatever Store sets off already sees a self-placed shape. Only this edge
  // moves: Bounds.Right stays, and BoundsWidth changes with it.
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

void InstallPlotHandCursor() {
  // Registering the same handle again changes nothing.
  if (Screen) Screen->SetCursors(crPlotHand, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_HAND))));
}

std::array<TPoint, 4> RotatedCorners(const TRect& R, double Angle) {
  // Integer division puts the centre on a whole pixel: edges 0 and 5 give 2, not 2.5.
  const double cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  const double a = Angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  auto turn = [&](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    // With y growing downward, a positive angle turns counterclockwise on screen. For the box 0,
    // 0, 10, 4 at 90 degrees the centre is 5, 2 and the top-left corner lands on 3, 7.
    return TPoint(int(std::nearbyint(dx * c + dy * s) + cx), int(std::nearbyint(-dx * s + dy * c) + cy));
  };
  return {turn(R.Left, R.Top), turn(R.Right, R.Top), turn(R.Right, R.Bottom), turn(R.Left, R.Bottom)};
}

bool PointInPolygon(TPoint P, const std::vector<TPoint>& Points, int Last) {
  if (Last < 0 || Last >= int(Points.size())) return false;
  bool inside = false;
  // Starting from the last point makes the first edge the one that closes the polygon.
  int j = Last;
  for (int i = 0; i <= Last; ++i) {
    const TPoint a = Points[size_t(i)], b = Points[size_t(j)];
    // Each edge includes its upper end and excludes its lower one, so a ray through a shared
    // corner is not counted twice. Horizontal edges fail both tests, which also keeps the division
    // below from dividing by zero.
    if (((a.Y <= P.Y && P.Y < b.Y) || (b.Y <= P.Y && P.Y < a.Y)) &&
        P.X < double(b.X - a.X) * (P.Y - a.Y) / double(b.Y - a.Y) + a.X)
      inside = !inside;
    j = i;
  }
  return inside;
}

double DistanceToSegment(TPoint P, TPoint A, TPoint B) {
  auto dist = [&](double x, double y) { return std::hypot(P.X - x, P.Y - y); };
  // A segment of no length would make the division for t zero by zero.
  if (A.X == B.X && A.Y == B.Y) return dist(A.X, A.Y);
  const double bx = B.X - A.X, by = B.Y - A.Y;
  // The position of the nearest point along the line, 0 at A and 1 at B. For A 0, 0, B 10, 0 and P
  // 13, 4 it is 1.3, so the distance is taken to B and is 5.
  const double t = ((P.X - A.X) * bx + (P.Y - A.Y) * by) / (bx * bx + by * by);
  if (t < 0) return dist(A.X, A.Y);
  if (t > 1) return dist(B.X, B.Y);
  return dist(A.X + t * bx, A.Y + t * by);
}

bool PointOnSegment(TPoint P, TPoint A, TPoint B, int Tolerance) {
  if ((P.X == A.X && P.Y == A.Y) || (P.X == B.X && P.Y == B.Y)) return true;
  // One pixel is added, so a tolerance of 0 still accepts points up to a distance of 1.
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
      // Continues from where DrawLine ended, so no other drawing may come between the two calls.
      Canvas->LineTo(Left + 10, Top + 2 + d);
    }
  } else {
    Canvas->ApplyBrushColor(clWindowText);
    // The dot is 5 wide with 4 left on either side, which fills the 13 of the box.
    Canvas->DrawEllipse(TRect(Left + 4, Top + 4, Left + 9, Top + 9));
  }
}

namespace {
// 1 January 1900 as a date-time value.
double CalendarStart() { return double(EncodeDate(1900, 1, 1)); }
// Indexed by step index minus 21, so 23 gives 3 months and 25 gives 6; there is no five-month
// step.
constexpr int MonthsOfStep[] = {1, 2, 3, 4, 6};
}  // namespace

// Drops the time of day and goes back to the start of the step: for index 20, 17 March becomes 15
// March and 14 March becomes 1 March. Indexes 21 to 25 all go to the first of the value's own
// month, not to a multiple of the step.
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
  // Step counts only here; the calendar indexes ignore it and work on year, month and day.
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
    // The day is kept, so one year up from 29 February 2024 ends on 28 February 2025 after the
    // correction below.
    y += Up ? 1 : -1;
  } else {
    const int n = MonthsOfStep[Index - 21];
    d = 1;
    if (Up) {
      m += n;
      if (m > 12) m -= 12, ++y;
    } else if (n >= m) {
      // Covers n equal to m as well, where a plain subtraction would give month 0: three months
      // down from March is December of the year before, and from February it is November.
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

/*
 * Adds titles, walls, legend, zooming, panning, hit testing and printing to the axis panel. Layout
 * works through the shared ChartRect: titles and the depth of the view each take their room off
 * it, and walls, zooming and hit tests read what is left. Walls are drawn in two passes, those
 * behind the series first and those facing the viewer afterwards. A mouse press starts a zoom or
 * pan whose state lives in Zoom and Panning until the release; the first change saves the axis
 * scales for UndoZoom. Printing runs the same drawing on another device context and then restores
 * the window's settings.
 */
#include "chart/chart.h"
#include "chart/series_function.h"

#include <algorithm>
#include <cmath>

#include "chart/line_series.h"
#include "chart/palettes.h"
#include "classlib/filer.h"
#include "classlib/printers.h"
#include "chart/series.h"
#include "classlib/typinfo.h"

TChartTitle::TChartTitle(TCustomPlotPanel* Chart) : TPlotCustomShapePosition(Chart) {
  Transparent = true;
  Pen.SetColor(AutoColor);  // the default frame colour: the frame takes no room
  Font.SetColor(clBlue);
}

// The title's own fields are copied just from another title, but the base class is given the
// source in either case.
void TChartTitle::Assign(TPersistent* Source) {
  if (auto* t = dynamic_cast<TChartTitle*>(Source)) {
    AdjustFrame = t->AdjustFrame;
    Alignment = t->Alignment;
    Text = t->Text;
    VertMargin = t->VertMargin;
  }
  TPlotCustomShapePosition::Assign(Source);
}

TChartWall::TChartWall(TCustomPlotPanel* Chart, TColor DefaultColor)
    : TPlotCustomShape(Chart), FDefaultColor(DefaultColor) {
  Color = DefaultColor;
}

void TChartWall::Assign(TPersistent* Source) {
  if (auto* w = dynamic_cast<TChartWall*>(Source)) {
    AutoHide = w->AutoHide;
    Dark3D = w->Dark3D;
    EndPosition = w->EndPosition;
    Size = w->Size;
    StartPosition = w->StartPosition;
  }
  TPlotCustomShape::Assign(Source);
}

TCustomChart::TCustomChart(TComponent* AOwner) : TCustomAxisPanel(AOwner) {
  AutoRepaint = false;
  for (TChartTitle* t : {&Foot, &SubFoot}) {
    // Replaces the blue that the TChartTitle constructor gave these two.
    t->Font.SetColor(clRed);
    t->Font.SetStyle(TFontStyles{fsItalic});
  }
  BackWall.Transparent = true;
  BackWall.Shadow.SetVisible(false);
  BackWall.Shadow.SetColor(TColor(0x808080));
  RightWall.SetVisible(false);
  AutoRepaint = true;
}

TCustomChart::~TCustomChart() = default;

// With CheckBackground the back wall's colour counts as taken too, so a series does not vanish
// against the wall.
bool TCustomChart::IsFreeSeriesColor(TColor Colour, bool CheckBackground, const TChartSeries* Except) const {
  if (!TCustomAxisPanel::IsFreeSeriesColor(Colour, CheckBackground, Except)) return false;
  return !CheckBackground || Colour != BackWall.Color;
}

// A transparent back wall lets the panel's colour through. The zoom rectangle is mixed against
// this colour.
TColor TCustomChart::EffectiveBackColor() { return BackWall.Transparent ? Color() : BackWall.Color; }

void TCustomChart::PrepareChartRect() {
  Compute3DSizes();
  // An oblique view takes the room of its depth: at the right (the left for angles above 90)
  // and at the top.
  if (View3D() && View3DOptions.Orthogonal() && !CustomChartRect) {
    // A chart without series still counts as having axes, as in AnyAxesSeries.
    bool anyAxes = FSeries.empty();
    for (TChartSeries* s : FSeries)
      if (s->Active() && s->UsesAxes()) anyAxes = true;
    const int b = anyAxes ? BackWall.Size : 0;
    // With Width3D 20, a back wall of Size 5 and a visible right wall of Size 3, the right edge
    // moves in by 25 and then by 4. The absolute values make a negative depth take room as well.
    if (View3DOptions.OrthoAngle() <= 90) {
      ChartRect.Right -= std::abs(Width3D) + b;
      if (RightWall.Visible()) ChartRect.Right -= RightWall.Size + 1;
    } else {
      ChartRect.Left += std::abs(Width3D) + b;
      if (LeftWall.Visible()) ChartRect.Left += LeftWall.Size + 1;
    }
    ChartRect.Top += b + std::abs(Height3D);
  }
  NormaliseChartRect();
}

// Lays out and draws one title, then takes its room off ChartRect, so the next title on the same
// side stacks against it. A title with its own position uses its stored Bounds and takes no room.
void TCustomChart::DrawTitle(TChartTitle& T, bool Top) {
  if (!T.Visible() || !T.HasText()) return;
  TPlotCanvas* c = Canvas3D();
  // f is the room of the frame on each side: none for a hidden pen or the automatic colour, and
  // the bevel's width instead when there is a bevel.
  int f = T.Pen.Visible() && T.Pen.Color() != AutoColor ? T.Pen.Width() : 0;
  if (T.Bevel != TBevelCut::bvNone) f = T.BevelWidth;
  TRect r = T.Bounds;
  if (!T.CustomPosition()) {
    r = ChartRect;
    // The box grows by f on each side further down, so this keeps the frame's outer edge at the
    // top of ChartRect.
    if (Top) r.Top += f;
  }
  c->ApplyFont(T.Font);
  c->SetTextAlignment(TA_LEFT | TA_TOP);
  const int h = c->FontHeight();
  const int lines = int(T.Text.size());
  if (Top || T.CustomPosition())
    r.Bottom = r.Top + lines * h;
  else
    r.Top = r.Bottom - lines * h;
  if (!T.CustomPosition()) r = TRect(r.Left - f, r.Top - f, r.Right + f, r.Bottom + f);
  const int w = c->MeasureTextWidth("W");
  if (T.AdjustFrame) {
    int widest = 0;
    for (const std::string& l : T.Text) widest = std::max(widest, c->MeasureTextWidth(l));
    // The box is one W wider than the longest line, half of it on each side of the text. With W
    // 10, no frame and a longest line of 80 the box is 90 wide and left-aligned text starts 5 in.
    const int m = w + f + widest;
    if (T.Alignment == TAlignment::taLeftJustify) {
      r.Right = r.Left + m;
    } else if (T.Alignment == TAlignment::taRightJustify) {
      r.Left = r.Right - m;
    } else {
      // Bounds is stored and read again at the next drawing, so the box is measured from its left
      // edge first. Centring on the old width would shift the title whenever its text changes
      // length.
      if (T.CustomPosition()) r.Right = r.Left + m;
      const int cx = (r.Left + r.Right) / 2;
      r.Left = cx - m / 2;
      r.Right = cx + m / 2;
    }
  }
  T.Bounds = r;
  T.DrawShape(c, r);
  // Filling the shape can change the font colour and background mode, as ApplyBrushColor does for
  // a picture, so the text settings are applied after it.
  c->ApplyFont(T.Font);
  c->SetTextAlignment(TA_LEFT | TA_TOP);
  c->SetBackgroundMode(TRANSPARENT);
  for (int i = 0; i < lines; ++i) {
    const int lw = c->MeasureTextWidth(T.Text[size_t(i)]);
    const int y = Top ? r.Top + f + i * h : r.Bottom - h - f - i * h;
    int x;
    if (T.Alignment == TAlignment::taLeftJustify)
      x = r.Left + w / 2;
    else if (T.Alignment == TAlignment::taRightJustify)
      x = r.Right - lw - w / 2;
    else
      x = (r.Left + r.Right) / 2 - lw / 2;
    c->DrawTextAt(x, y, T.Text[size_t(i)]);
  }
  if (T.CustomPosition()) return;
  int gap = T.VertMargin + f;
  // A shadow takes room just for an opaque title.
  if (!T.Transparent && T.Shadow.Visible()) gap += T.Shadow.VertSize();
  // A chart rectangle set by the program is not shrunk by titles.
  if (!CustomChartRect) {
    if (Top)
      ChartRect.Top = r.Bottom + gap;
    else
      ChartRect.Bottom = r.Bottom - gap - lines * h;
  }
  NormaliseChartRect();
}

TChartSeries* TCustomChart::FirstActiveSeries() const {
  for (TChartSeries* s : FSeries)
    if (s->Active()) return s;
  return nullptr;
}

std::string TCustomChart::PointLegendText(TChartSeries* Series, int Index) const {
  return Series ? Legend.ValueText(Series, Index) : std::string();
}

// The handler gets the text last and can replace it; ResolvedStyle tells it what Index refers to.
std::string TCustomChart::FormattedLegendText(int Index) {
  std::string t = Legend.ItemText(Index);
  if (OnGetLegendText) OnGetLegendText(this, Legend.ResolvedStyle, Index, t);
  return t;
}

// Runs once before and once after the series. The first pass draws the parts that take room from
// the chart, the second the parts with their own position, which therefore lie over the series,
// and then the walls facing the viewer.
void TCustomChart::DrawTitlesAndLegend(bool BeforeSeries) {
  Legend.ResolveStyle();
  const bool legend = Legend.ShouldDraw();
  auto titles = [&](bool Custom) {
    TChartTitle* all[] = {&Title, &SubTitle, &Foot, &SubFoot};
    // The first two stack down from the top, the last two up from the bottom, so Title is
    // outermost above and Foot outermost below.
    for (int i = 0; i < 4; ++i)
      if (all[i]->CustomPosition() == Custom) DrawTitle(*all[i], i < 2);
  };
  if (!BeforeSeries) {
    if (legend && Legend.CustomPosition()) Legend.DrawLegend();
    titles(true);
    if (View3D() && AnyAxesSeries()) DrawFacingWalls();
    return;
  }
  const bool laidOut = legend && !Legend.CustomPosition();
  // A vertical legend comes before the titles and a horizontal one after them; the order settles
  // which gets the outer room.
  if (laidOut && Legend.IsVertical()) Legend.DrawLegend();
  titles(false);
  if (laidOut && !Legend.IsVertical()) Legend.DrawLegend();
}

// Thickness of the wall behind an axis, 0 in a flat view or when walls are off. An axis other than
// left, bottom or right is matched with the back wall.
int TCustomChart::WallSizeAt(TChartAxis* Axis) const {
  if (!View3D() || !View3DWalls) return 0;
  const TChartWall* w = Axis == LeftAxis() ? &LeftWall
                        : Axis == BottomAxis() ? &BottomWall
                        : Axis == RightAxis() ? &RightWall : &BackWall;
  return w->Visible() ? w->Size : 0;
}

void TCustomChart::DrawWalls() {
  // A flat chart has just the back wall to draw, so it stops here when that wall is hidden.
  if (!View3DWalls || (!View3D() && (!BackWall.Visible() || BackWall.AutoHide))) return;
  if (!AnyAxesSeries()) return;
  TPlotCanvas* c = Canvas3D();
  int top = ChartRect.Top;
  // StartPosition and EndPosition are percentages from the top. With a chart from 0 to 200, no
  // floor thickness and EndPosition 80, the bottom moves up by 20% of 200, to 160.
  if (BackWall.StartPosition != 0) top += int(std::nearbyint(BackWall.StartPosition * ChartHeight * 0.01));
  int bottom = ChartRect.Bottom + WallSizeAt(BottomAxis());
  if (BackWall.EndPosition != 100)
    bottom -= int(std::nearbyint((100 - BackWall.EndPosition) * (bottom - ChartRect.Top) * 0.01));
  else
    bottom += 1;
  // One more on the right, because a GDI rectangle leaves out its right edge.
  const TRect r(ChartRect.Left, top, ChartRect.Right + 1, bottom);
  if (View3D()) {
    DrawWalls3D(top, bottom);
    return;
  }
  // The shadow goes first so that the wall covers it; under a transparent wall it would show
  // through, so it is left out.
  if (BackWall.Shadow.Visible() && BackWall.Shadow.OffsetSize() != 0 && !BackWall.Transparent)
    BackWall.Shadow.DrawShadow(*c, r);
  c->ApplyPen(BackWall.Pen, BackWall.Pen.Color());
  c->ApplyBrushColor(BackWall.Color, BackWall.Transparent);
  c->DrawRectangle(r);
  if (BackImage.Inside) {
    // Keeps the picture off the wall's frame line.
    const int in = BackWall.Pen.Visible() ? 1 : 0;
    DrawBackImage(TRect(r.Left + in, r.Top + in, r.Right - in, r.Bottom - in));
  }
}

// After the series: the walls whose outer face the viewer sees, over what lies behind them,
// with their axes again (without the grid on the back wall).
void TCustomChart::DrawFacingWalls() {
  // The top and bottom are worked out as in DrawWalls, so that walls drawn in this second pass
  // line up with those of the first.
  const TRect r = ChartRect;
  int top = r.Top;
  if (BackWall.StartPosition != 0) top += int(std::nearbyint(BackWall.StartPosition * ChartHeight * 0.01));
  int bottom = r.Bottom + WallSizeAt(BottomAxis());
  if (BackWall.EndPosition != 100)
    bottom -= int(std::nearbyint((100 - BackWall.EndPosition) * (bottom - r.Top) * 0.01));
  else
    bottom += 1;
  auto axisAgain = [&](TChartAxis* A) {
    if (!AxisVisible || !A->AxisVisibleNow) return;
    // The flag is set just for this call. Left on, it would also take the back grid from the
    // axis's normal drawing.
    A->HideBackGrid = true;
    A->RenderAxis(true);
    A->HideBackGrid = false;
  };
  for (bool right : {true, false}) {
    // The opposite test to the one in DrawWalls3D, so a side wall is drawn in one pass or the
    // other, not in both.
    if (!SideFacesViewer(right)) continue;
    TChartWall& w = right ? RightWall : LeftWall;
    if (View3DWalls && w.Visible() && !w.AutoHide) DrawSideWall(right, top, bottom);
    axisAgain(right ? RightAxis() : LeftAxis());
  }
  if (FacesViewer(Width3D) && AxisVisible) {
    // seen from behind: the top and bottom axes' grid lines along the floor and the ceiling
    // again over the series
    for (TChartAxis* a : {TopAxis(), BottomAxis()}) {
      if (!a->AxisVisibleNow) continue;
      a->HideBackGrid = true;
      a->DrawGrid();
      a->HideBackGrid = false;
    }
  }
  // The back wall that DrawWalls3D left out because it is seen from behind; here it lies over the
  // series.
  if (FacesViewer(Width3D) && View3DWalls && BackWall.Visible() && !BackWall.AutoHide) {
    TPlotCanvas* c = Canvas3D();
    c->ApplyPen(BackWall.Pen, BackWall.Pen.Color());
    if (BackWall.Transparent)
      c->ApplyBrushColor(BackWall.Color, true);
    else
      c->ApplyBrush(BackWall.Brush, BackWall.Color);
    c->DrawRectangleAtZ(TRect(r.Left, top, r.Right, bottom), Width3D);
  }
}

bool TCustomChart::AnyAxesSeries() const {
  bool any = FSeries.empty();
  for (TChartSeries* s : FSeries)
    if (s->Active() && s->UsesAxes()) any = true;
  return any;
}

bool TCustomChart::SideFacesViewer(bool Right) {
  TPlotCanvas* c = Canvas3D();
  // In a flat view, or on a surface with full 3D, no side counts as facing the viewer, so
  // DrawWalls3D draws the side walls before the series.
  if (!View3D() || c->SupportsFull3D) return false;
  const int x = Right ? ChartRect.Right : ChartRect.Left;
  // Three corners of the wall are projected, front top, back top and back bottom; the way they
  // turn on the screen tells which face shows.
  const TPoint a = c->Project(x, ChartRect.Top, 0), b = c->Project(x, ChartRect.Top, Width3D),
               d = c->Project(x, ChartRect.Bottom, Width3D);
  // the left wall's inner face looks right, the right wall's left
  return IsBackFacing(a, b, d) == Right;
}

// Thickness grows outwards, so the plotting area stays free: a left wall of Size 4 at
// ChartRect.Left 50 fills 46 to 50. Size 0 gives a plane.
void TCustomChart::DrawSideWall(bool Right, int Top, int Bottom) {
  TChartWall& w = Right ? RightWall : LeftWall;
  TPlotCanvas* c = Canvas3D();
  c->ApplyPen(w.Pen, w.Pen.Color());
  if (w.Transparent)
    c->ApplyBrushColor(w.Color, true);
  else
    c->ApplyBrush(w.Brush, w.Color);
  const int z = Width3D;
  if (Right) {
    if (w.Size > 0)
      c->DrawBox(ChartRect.Right, ChartRect.Right + w.Size, Top, Bottom, 0, z, w.Dark3D);
    else
      c->DrawSidePlane(ChartRect.Right, Top, Bottom, 0, z);
  } else {
    if (w.Size > 0)
      c->DrawBox(ChartRect.Left - w.Size, ChartRect.Left, Top, Bottom, 0, z, w.Dark3D);
    else
      c->DrawSidePlane(ChartRect.Left, Top, Bottom, 0, z);
  }
}

void TCustomChart::DrawLegendRectangle(const TRect& R) {
  TLegendSymbol& s = Legend.Symbol;
  // The symbol's own drawing takes its colour from the brush now selected on the surface, so the
  // caller has to set the brush first.
  if (s.Gradient.Visible() || s.Shadow.Visible())
    s.DrawSymbolRect(Canvas3D()->BrushColor(), R);
  else
    TCustomAxisPanel::DrawLegendRectangle(R);
}

// The walls in depth: the right wall when its inner face shows, the back wall unless it is
// seen from behind (each a plane, or a box of its Size), then the left wall when its inner
// face shows and the floor. Seen from behind, the top and bottom axes are drawn here.
void TCustomChart::DrawWalls3D(int Top, int Bottom) {
  TPlotCanvas* c = Canvas3D();
  const int z = Width3D;
  auto prepare = [&](TChartWall& W) {
    c->ApplyPen(W.Pen, W.Pen.Color());
    if (W.Transparent)
      c->ApplyBrushColor(W.Color, true);
    else
      c->ApplyBrush(W.Brush, W.Color);
  };
  // A side wall facing the viewer is left for DrawFacingWalls, since the series have to be drawn
  // before it.
  if (RightWall.Visible() && !RightWall.AutoHide && !SideFacesViewer(true)) DrawSideWall(true, Top, Bottom);
  if (BackWall.Visible() && !BackWall.AutoHide && !FacesViewer(z)) {
    prepare(BackWall);
    if (BackWall.Size > 0)
      c->DrawBox(ChartRect.Left, ChartRect.Right, Top, Bottom, z, z + BackWall.Size, BackWall.Dark3D);
    else
      c->DrawRectangleAtZ(TRect(ChartRect.Left, Top, ChartRect.Right, Bottom), z);
  }
  if (LeftWall.Visible() && !LeftWall.AutoHide && !SideFacesViewer(false)) DrawSideWall(false, Top, Bottom);
  if (BottomWall.Visible()) {
    prepare(BottomWall);
    // The floor goes down from ChartRect.Bottom, into the same strip that DrawWalls adds to the
    // back wall through WallSizeAt.
    if (BottomWall.Size > 0)
      c->DrawBox(ChartRect.Left, ChartRect.Right, ChartRect.Bottom, ChartRect.Bottom + BottomWall.Size, 0, z,
                 BottomWall.Dark3D);
    else
      c->DrawHorizontalPlane(ChartRect.Left, ChartRect.Bottom, ChartRect.Right, 0, z);
  }
  if (AxisVisible && FacesViewer(0))
    for (TChartAxis* a : {TopAxis(), BottomAxis()})
      if (a->AxisVisibleNow) a->RenderAxis(true);
}

void TCustomChart::DrawZoomRectangle() {
  TPlotCanvas* c = Canvas3D();
  const COLORREF b = ColorToRGB(EffectiveBackColor());
  // The pen mode gives NOT(pen XOR screen). Mixing the inverted background into the pen beforehand
  // makes the wanted colour appear on plain background: on white 0xFFFFFF, pen 0x0000FF stays
  // 0x0000FF, and NOT(0x0000FF XOR 0xFFFFFF) is 0x0000FF again.
  const COLORREF pen = ColorToRGB(Zoom.Pen.Color()) ^ (0xFFFFFF - b);
  TChartPen p;
  // A copy, so the mode change does not reach the user's zoom pen.
  p.Assign(&Zoom.Pen);
  p.SetMode(pmNotXor);
  c->ApplyPen(p, TColor(pen));
  if (Zoom.Brush.Style() == bsClear) {
    c->ApplyBrushColor(clWhite, true);
    c->SetBackgroundMode(TRANSPARENT);
  } else {
    c->ApplyBrushColor(TColor(ColorToRGB(Zoom.Brush.Color()) ^ (0xFFFFFF - b)));
  }
  c->DrawRectangle(TRect(Zoom.X0, Zoom.Y0, Zoom.X1, Zoom.Y1));
  // Selects the plain pen again, so that later drawing does not go on in the mixing mode.
  c->ApplyPen(Zoom.Pen, Zoom.Pen.Color());
}

// The rectangle drawn straight on the window (not through the buffer): drawn twice it is gone.
void TCustomChart::XorZoomRectangle() {
  if (!HandleAllocated()) return;
  HDC dc = GetDC(Handle());
  const COLORREF b = ColorToRGB(EffectiveBackColor());
  LOGBRUSH lb{BS_SOLID, ColorToRGB(Zoom.Pen.Color()) ^ (0xFFFFFF - b), 0};
  const int w = std::max(1, Zoom.Pen.Width());
  const UINT style = Zoom.Pen.Style() == psDash ? PS_DASH : PS_SOLID;
  // A pen from CreatePen is dashed just at width 1, so wider ones are made as geometric pens.
  HPEN pen = w > 1 ? ExtCreatePen(PS_GEOMETRIC | style, DWORD(w), &lb, 0, nullptr) : CreatePen(int(style), 1, lb.lbColor);
  HGDIOBJ oldPen = SelectObject(dc, ToObj(pen));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetROP2(dc, R2_NOTXORPEN);
  SetBkMode(dc, TRANSPARENT);
  ::Rectangle(dc, Zoom.X0, Zoom.Y0, Zoom.X1, Zoom.Y1);
  // The old objects go back first: a pen still selected into a device context cannot be deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(ToObj(pen));
  ReleaseDC(Handle(), dc);
}

// Entries are stored in the order of FAxes, and UndoZoom matches them by position. The flag keeps
// later zooms and pans from overwriting these scales, so undo goes back to the state before the
// first one.
void TCustomChart::SaveScales() {
  FSavedScales.clear();
  for (TChartAxis* a : FAxes)
    FSavedScales.push_back({a->Automatic(), a->AutomaticMinimum, a->AutomaticMaximum, a->Minimum(), a->Maximum()});
  FNoScalesSaved = false;
}

// Fixes the axes to the given ranges, at once or in animated steps. Zoom.Direction decides which
// take part: a vertical zoom leaves the top and bottom axes alone, a horizontal one the left and
// right.
void TCustomChart::ZoomToValues(double TopMin, double TopMax, double BottomMin, double BottomMax, double LeftMin,
                                double LeftMax, double RightMin, double RightMax) {
  if (OnAllowZoom) {
    const bool across = Zoom.Direction != tzdVertical, down = Zoom.Direction != tzdHorizontal;
    // For a direction that is not zoomed the handler sees the limits the axis has now.
    auto end = [](bool Zoomed, double To, double Now) { return Zoomed ? To : Now; };
    const TChartZoomRanges ranges = {
        end(across, TopMin, TopAxis()->Minimum()),       end(across, TopMax, TopAxis()->Maximum()),
        end(across, BottomMin, BottomAxis()->Minimum()), end(across, BottomMax, BottomAxis()->Maximum()),
        end(down, LeftMin, LeftAxis()->Minimum()),       end(down, LeftMax, LeftAxis()->Maximum()),
        end(down, RightMin, RightAxis()->Minimum()),     end(down, RightMax, RightAxis()->Maximum())};
    bool allow = true;
    OnAllowZoom(this, ranges, allow);
    if (!allow) return;
  }
  if (FNoScalesSaved) SaveScales();
  // A step that is not final moves each limit by the fraction f of the way still left. From 0
  // towards 90 with a third each time the minimum goes 30, 50, 63.3; the final step sets the
  // target itself, which the fractions would not reach.
  auto fix = [&](bool final, double f) {
    if (Zoom.Direction != tzdHorizontal) {
      LeftAxis()->FixRange(final ? LeftMin : LeftAxis()->Minimum() + (LeftMin - LeftAxis()->Minimum()) * f,
                           final ? LeftMax : LeftAxis()->Maximum() - (LeftAxis()->Maximum() - LeftMax) * f);
      RightAxis()->FixRange(final ? RightMin : RightAxis()->Minimum() + (RightMin - RightAxis()->Minimum()) * f,
                            final ? RightMax : RightAxis()->Maximum() - (RightAxis()->Maximum() - RightMax) * f);
    }
    if (Zoom.Direction != tzdVertical) {
      TopAxis()->FixRange(final ? TopMin : TopAxis()->Minimum() + (TopMin - TopAxis()->Minimum()) * f,
                          final ? TopMax : TopAxis()->Maximum() - (TopAxis()->Maximum() - TopMax) * f);
      BottomAxis()->FixRange(final ? BottomMin : BottomAxis()->Minimum() + (BottomMin - BottomAxis()->Minimum()) * f,
                             final ? BottomMax : BottomAxis()->Maximum() - (BottomAxis()->Maximum() - BottomMax) * f);
    }
  };
  // The last of the steps is the exact one below, so AnimatedSteps 4 gives three partial steps.
  if (Zoom.Animated)
    for (int i = 1; i < Zoom.AnimatedSteps; ++i) {
      fix(false, 1.0 / 3);
      Invalidate();
      // Paints now; otherwise the repaints would merge and the steps in between would not be seen.
      if (HandleAllocated()) Update();
    }
  fix(true, 1);
  Zoomed = true;
  if (OnZoom) OnZoom(this);
}

void TCustomChart::ZoomToRectangle() {
  Zoom.Check();
  // Pixels grow downwards while values on an upright axis grow upwards, so the lower edge Y1 gives
  // the minimum.
  ZoomToValues(TopAxis()->AxisPixelToValue(Zoom.X0), TopAxis()->AxisPixelToValue(Zoom.X1),
               BottomAxis()->AxisPixelToValue(Zoom.X0), BottomAxis()->AxisPixelToValue(Zoom.X1),
               LeftAxis()->AxisPixelToValue(Zoom.Y1), LeftAxis()->AxisPixelToValue(Zoom.Y0),
               RightAxis()->AxisPixelToValue(Zoom.Y1), RightAxis()->AxisPixelToValue(Zoom.Y0));
}

// Puts the saved scales back and forgets them, so the next zoom or pan saves afresh. With nothing
// saved the axes stay as they are, but the event and the repaint still happen.
void TCustomChart::UndoZoom() {
  if (!FNoScalesSaved) {
    for (size_t i = 0; i < FAxes.size() && i < FSavedScales.size(); ++i) {
      TChartAxis* a = FAxes[i];
      if (a->IsDepthAxis) continue;
      const TSavedScale& s = FSavedScales[i];
      // The overall setting goes first, so that the separate flags for minimum and maximum and
      // then the range have the last word.
      a->SetAutomatic(s.Automatic);
      a->SetAutomaticMinimum(s.AutomaticMinimum);
      a->SetAutomaticMaximum(s.AutomaticMaximum);
      a->RestoreRange(s.Minimum, s.Maximum);
    }
    FSavedScales.clear();
    FNoScalesSaved = true;
  }
  if (OnUndoZoom) OnUndoZoom(this);
  Invalidate();
  Zoomed = false;
}

void TCustomChart::StartZoomOrPan(int X, int Y, TMouseButton Button, TShiftState Shift) {
  bool anyAxes = FSeries.empty();
  for (TChartSeries* s : FSeries)
    if (s->Active() && s->UsesAxes()) anyAxes = true;
  if (!anyAxes) return;
  bool keys = true;
  // Each key in KeyShift has to be held; further keys do not prevent the zoom.
  for (auto k : {ssShift, ssAlt, ssCtrl})
    if (Zoom.KeyShift.Contains(k) && !Shift.Contains(k)) keys = false;
  if (Zoom.Allow && Button == Zoom.MouseButton && keys) {
    // A zoom in one direction spans the whole chart in the other: a vertical one starts at
    // ChartRect.Left and gets ChartRect.Right as its far side.
    const int x0 = Zoom.Direction == tzdVertical ? ChartRect.Left : X;
    const int y0 = Zoom.Direction == tzdHorizontal ? ChartRect.Top : Y;
    Zoom.Activate(x0, y0);
    if (Zoom.Direction == tzdVertical) Zoom.X1 = ChartRect.Right;
    if (Zoom.Direction == tzdHorizontal) Zoom.Y1 = ChartRect.Bottom;
    // The first of the paired drawings; MouseMove or MouseUp draws the same rectangle again to
    // remove it.
    XorZoomRectangle();
  }
  if (AllowPanning != pmNone && Button == ScrollMouseButton) Panning.Activate(X, Y);
  if (Zoom.Active || Panning.Active) SetCursor(RestingCursor);
}

// The order of the tests is the order of precedence: a legend with its own position, series with
// their marks, axes with their titles, the laid-out legend, chart titles, and last the plain chart
// area.
TChartClickedPartInfo TCustomChart::PartAt(int X, int Y, bool OnlyClickable) {
  TChartClickedPartInfo r;
  if (Legend.Visible() && Legend.CustomPosition() && Legend.ItemAtPoint(X, Y) >= 0) {
    r.Part = cpLegend;
    return r;
  }
  // Backwards, so that of overlapping series the later one in the list is found.
  for (auto it = FSeries.rbegin(); it != FSeries.rend(); ++it) {
    TChartSeries* s = *it;
    // A series nobody listens to is passed over for a click, so the click reaches what lies
    // beneath it.
    if (!s->Active() || (OnlyClickable && !OnClickSeries && !s->HasClickHandlers())) continue;
    const int i = s->Clicked(X, Y);
    if (i >= 0) {
      r.Part = cpSeries;
      r.Series = s;
      r.PointIndex = i;
      return r;
    }
    if (s->Marks->Visible) {
      const int m = s->Marks->MarkAtPoint(X, Y);
      if (m >= 0) {
        r.Part = cpSeriesMarks;
        r.Series = s;
        r.PointIndex = m;
        return r;
      }
    }
  }
  for (TChartAxis* a : FAxes) {
    if (a->HitTest(X, Y)) {
      r.Part = cpAxis;
      r.Axis = a;
      return r;
    }
    if (a->AxisVisibleNow && a->Title.HitTest(X, Y)) {
      r.Part = cpAxisTitle;
      r.Axis = a;
      return r;
    }
  }
  if (Legend.Visible() && !Legend.CustomPosition() && Legend.ItemAtPoint(X, Y) >= 0) {
    r.Part = cpLegend;
    return r;
  }
  const std::pair<TChartTitle*, TChartClickedPart> titles[] = {
      {&Title, cpTitle}, {&SubTitle, cpSubTitle}, {&Foot, cpFoot}, {&SubFoot, cpSubFoot}};
  for (const auto& [t, part] : titles)
    if (t->HasText() && t->Clicked(X, Y)) {
      r.Part = part;
      r.Title = t;
      return r;
    }
  // Without an active series a point in the chart area belongs to no part.
  if (NumActiveSeries() > 0 && PointInRect(ChartRect, X, Y)) r.Part = cpChartRect;
  return r;
}

// The base class goes first and can end the matter by setting CancelMouse. Otherwise the part
// under the pointer gets its event, and a press that was not taken can start a zoom or a pan.
void TCustomChart::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  CancelMouse = false;
  TCustomAxisPanel::MouseDown(Button, Shift, X, Y);
  if (CancelMouse || Zoom.Active || Panning.Active) return;
  const TChartClickedPartInfo p = PartAt(X, Y, true);
  bool handled = false;
  // An event handler leaves the cancel flag set to say it took the press.
  auto call = [&](const std::function<void()>& Event) {
    // Set before the call, so a handler that does nothing with the flag takes the press; it has to
    // clear the flag to let a zoom or pan begin.
    CancelMouse = true;
    Event();
    handled = CancelMouse;
  };
  switch (p.Part) {
    case cpLegend:
      handled = Legend.ToggleCheckBox(Legend.ItemAtPoint(X, Y));
      // With a handler assigned, its answer replaces that of the check box.
      if (OnClickLegend) call([&] { OnClickLegend(this, Button, Shift, X, Y); });
      break;
    case cpAxis:
      if (OnClickAxis) call([&] { OnClickAxis(this, p.Axis, Button, Shift, X, Y); });
      if (!handled) StartZoomOrPan(X, Y, Button, Shift);
      break;
    case cpSeries:
      // The series' own event does not settle whether the press was taken; that is left to
      // OnClickSeries.
      CancelMouse = false;
      if (Shift.Contains(ssDouble) && p.Series->OnDblClick)
        p.Series->OnDblClick(p.Series, p.PointIndex, Button, Shift, X, Y);
      else if (!Shift.Contains(ssDouble) && p.Series->OnClick)
        p.Series->OnClick(p.Series, p.PointIndex, Button, Shift, X, Y);
      if (OnClickSeries) call([&] { OnClickSeries(this, p.Series, p.PointIndex, Button, Shift, X, Y); });
      if (!handled) StartZoomOrPan(X, Y, Button, Shift);
      break;
    case cpTitle:
    case cpSubTitle:
    case cpFoot:
    case cpSubFoot:
      if (OnClickTitle) call([&] { OnClickTitle(this, p.Title, Button, Shift, X, Y); });
      if (!handled) StartZoomOrPan(X, Y, Button, Shift);
      break;
    case cpChartRect:
      if (OnClickBackground) call([&] { OnClickBackground(this, Button, Shift, X, Y); });
      if (!handled) StartZoomOrPan(X, Y, Button, Shift);
      break;
    default:
      break;
  }
  // A press on another part that was not taken also counts as one on the background. The chart
  // area is excluded because its case has already called this event.
  if (!handled && p.Part != cpChartRect && OnClickBackground) OnClickBackground(this, Button, Shift, X, Y);
  CancelMouse = false;
}

// Returns false for names it does not know. BackColor can be a colour name or a number; base 0
// lets the text choose, so 255 and 0xFF give the same colour.
bool TCustomChart::ReadLegacyProperty(const std::string& Name, const std::string& Value) {
  if (Name != "BackColor") return false;
  TColor c = 0;
  if (!IdentToColor(Value, c)) {
    try {
      c = TColor(std::stol(Value, nullptr, 0));
    } catch (const std::exception&) {
      // std::stol throws for text that is not a number or is too large; both reach the caller as a
      // ChartException.
      throw ChartException("Invalid property value: BackColor = " + Value);
    }
  }
  SetBackColor(c);
  return true;
}

void TCustomChart::Assign(TPersistent* Source) {
  auto* c = dynamic_cast<TCustomChart*>(Source);
  if (c) {
    FColorPaletteIndex = c->FColorPaletteIndex;
    Foot.Assign(&c->Foot);
    Legend.Assign(&c->Legend);
    ScrollMouseButton = c->ScrollMouseButton;
    SubFoot.Assign(&c->SubFoot);
    SubTitle.Assign(&c->SubTitle);
    Title.Assign(&c->Title);
    BackWall.Assign(&c->BackWall);
    BottomWall.Assign(&c->BottomWall);
    LeftWall.Assign(&c->LeftWall);
    RightWall.Assign(&c->RightWall);
    std::copy(c->PrintMargins, c->PrintMargins + 4, PrintMargins);
    PrintResolution = c->PrintResolution;
  }
  // Called for other kinds of source too, after the chart's own parts have been copied.
  TCustomAxisPanel::Assign(Source);
}

void TCustomChart::SetBackColor(TColor Colour) {
  BackWall.Color = Colour;
  // During loading the brush style is left alone, so a style read from the stored form is not
  // replaced by a solid one.
  if (Parent() && !ComponentState().Contains(TComponentStateItem::csLoading)) BackWall.Brush.SetStyle(bsSolid);
  Invalidate();
}

void TCustomChart::DefineProperties(TFiler* Filer) {
  TCustomAxisPanel::DefineProperties(Filer);
  Filer->DefineProperty(
      "BackColor",
      [this](TReader* R) {
        // a colour name or a number
        if (R->NextValue() == TValueType::vaIdent) {
          const std::string name = R->ReadIdent();
          TColor c = 0;
          if (!IdentToColor(name, c)) throw EReadError("Invalid property value: BackColor = " + name);
          SetBackColor(c);
        } else {
          SetBackColor(TColor(R->ReadInteger()));
        }
      },
      nullptr, false);
  // four integers (left, top, right, bottom), stored only when they are not all 15
  Filer->DefineProperty(
      "PrintMargins",
      [this](TReader* R) {
        // Starts from the defaults, so a short list still gives four margins: 10, 20 becomes 10,
        // 20, 15, 15.
        int m[4] = {15, 15, 15, 15};
        R->ReadListBegin();
        for (int i = 0; !R->EndOfList(); ++i) {
          const int v = R->ReadInteger();
          // Further numbers are read as well but dropped, because the reader has to arrive at the
          // end of the list.
          if (i < 4) m[i] = v;
        }
        R->ReadListEnd();
        std::copy(m, m + 4, PrintMargins);
      },
      [this](TWriter* W) {
        W->WriteListBegin();
        for (int v : PrintMargins) W->WriteInteger(v);
        W->WriteListEnd();
      },
      std::any_of(PrintMargins, PrintMargins + 4, [](int v) { return v != 15; }));
}

// Takes the new position before the old one, the reverse of PanAxis. True means that panning is
// allowed this way and the pointer moved, even if OnAllowScroll refused the axes.
bool TCustomChart::PanAxes(bool HorizontalGroup, int New, int Old) {
  if (New == Old) return false;
  const TPanningMode mode = HorizontalGroup ? pmHorizontal : pmVertical;
  if (AllowPanning != mode && AllowPanning != pmBoth) return false;
  // Loops over a copy, so a handler that changes the axis list does not disturb the loop.
  for (TChartAxis* a : std::vector<TChartAxis*>(FAxes))
    if (!a->IsDepthAxis && a->Horizontal == HorizontalGroup) PanAxis(a, Old, New);
  return true;
}

void TCustomChart::PanAxis(TChartAxis* A, int Old, int New) {
  // The value first under the pointer stays under it. On an axis of 0 to 100 over 200 pixels, a
  // drag from pixel 50 to 70 gives 25 - 35 = -10, so the range becomes -10 to 90 and pixel 70 now
  // shows 25.
  const double d = A->AxisPixelToValue(Old) - A->AxisPixelToValue(New);
  double lo = A->Minimum() + d, hi = A->Maximum() + d;
  bool allow = true;
  if (OnAllowScroll) OnAllowScroll(A, lo, hi, allow);
  if (allow) A->FixRange(lo, hi);
}

void TCustomChart::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomAxisPanel::MouseMove(Shift, X, Y);
  if (!Zoom.Active && !Panning.Active) TrackSeriesMouse(X, Y);
  if (Zoom.Active) {
    const int x = Zoom.Direction == tzdVertical ? ChartRect.Right : X;
    const int y = Zoom.Direction == tzdHorizontal ? ChartRect.Bottom : Y;
    if (x != Zoom.X1 || y != Zoom.Y1) {
      // Drawn once with the old corner to remove it, then with the new one; the corner must not
      // change before the first call.
      XorZoomRectangle();
      Zoom.X1 = x;
      Zoom.Y1 = y;
      XorZoomRectangle();
    }
  }
  if (Panning.Active) {
    // Leaving the chart area ends the pan, even with the button still down.
    if (!PointInRect(ChartRect, X, Y)) {
      Panning.Active = false;
      return;
    }
    if (X == Panning.X0 && Y == Panning.Y0) return;
    // Saved before the first movement, so UndoZoom takes back a pan as well.
    if (FNoScalesSaved) SaveScales();
    const bool h = PanAxes(true, X, Panning.X0);
    // Both calls are made before the results are combined; written as one condition, a horizontal
    // move would skip the vertical one.
    const bool v = PanAxes(false, Y, Panning.Y0);
    // The start follows the pointer, so each move pans by the distance since the last one.
    Panning.X0 = X;
    Panning.Y0 = Y;
    if (h || v) {
      if (OnScroll) OnScroll(this);
      Invalidate();
    }
  }
}

void TCustomChart::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomAxisPanel::MouseUp(Button, Shift, X, Y);
  if (Zoom.Active && Button == Zoom.MouseButton) {
    Zoom.Active = false;
    // Removes the rectangle, so it has to use the corners as last drawn, before the release point
    // is stored.
    XorZoomRectangle();
    if (Zoom.Direction != tzdVertical) Zoom.X1 = X;
    if (Zoom.Direction != tzdHorizontal) Zoom.Y1 = Y;
    // Each zoomed direction has to be longer than MinimumPixels. A shorter drag is taken as a
    // click and changes nothing.
    const bool counts = (Zoom.Direction == tzdVertical || std::abs(Zoom.X1 - Zoom.X0) > Zoom.MinimumPixels) &&
                        (Zoom.Direction == tzdHorizontal || std::abs(Zoom.Y1 - Zoom.Y0) > Zoom.MinimumPixels);
    if (counts) {
      // A drag to the right or down zooms; the other way undoes the zoom unless UpLeftZooms is
      // set. When both directions are zoomed, the horizontal one decides.
      const bool zoom = Zoom.UpLeftZooms || (Zoom.Direction == tzdVertical ? Zoom.Y0 < Zoom.Y1 : Zoom.X0 < Zoom.X1);
      if (zoom)
        ZoomToRectangle();
      else
        UndoZoom();
      Invalidate();
    }
  }
  Panning.Active = false;
}

bool TCustomChart::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  const bool handled = TCustomAxisPanel::DoMouseWheel(Shift, WheelDelta, MousePos);
  // A step the program's own wheel event took is not also a scroll of the value axes.
  if (!handled && (AllowPanning == pmVertical || AllowPanning == pmBoth)) {
    for (TChartAxis* a : std::vector<TChartAxis*>(FAxes)) {
      if (a->Horizontal) continue;
      // One event moves an upright axis by 3% of its range, whatever the size of the delta.
      // Turning the wheel forward on 0 to 200 gives -6, so the axis shows -6 to 194.
      const double d = (a->Maximum() - a->Minimum()) * 3 * 0.01 * (WheelDelta < 0 ? 1 : -1);
      // These limits are for the handler to judge; the move itself is done by ShiftRange.
      double lo = a->Minimum() + d, hi = a->Maximum() + d;
      bool allow = true;
      if (OnAllowScroll) OnAllowScroll(a, lo, hi, allow);
      if (allow) a->ShiftRange(d, false);
    }
  }
  return handled;
}

void TCustomChart::SetColorPaletteIndex(int Value) {
  if (FColorPaletteIndex == Value) return;
  FColorPaletteIndex = Value;
  TColorPalettes::ApplyPalette(this, Value);
}

namespace {
// Works in double, so the product cannot overflow an int. A zero divisor gives -1, and halves go
// to the even neighbour in the default rounding mode: 5 * 1 / 2 gives 2.
int MulDivRound(int A, int B, int C) { return C == 0 ? -1 : int(std::nearbyint(double(A) * B / C)); }
}  // namespace

// With PrintProportional the margins are worked out anew and stored in PrintMargins, replacing
// earlier values. They are percentages of the page.
TRect TCustomChart::PrintRectangle(int PageWidth, int PageHeight, double DpiX, double DpiY) {
  if (PrintProportional) {
    const TRect p = DrawingRectangle();
    const double w = p.Width(), h = p.Height();
    const double c = DpiY != 0 ? DpiX / DpiY : 1;
    // Keeps the chart's shape at 70% of side a. For a 2100 by 2970 page, equal resolutions and a
    // chart half as high as wide, the height is 1470 * 0.5 = 735; the 2235 left over are 75% of
    // the page, 37% for each margin.
    auto margin = [&](double a, double b, double x) { return int(std::nearbyint((b - (a - a * 30 * 0.01) * x * c) * 100 / b)) / 2; };
    if (h < w) {
      PrintMargins[0] = PrintMargins[2] = 15;
      PrintMargins[1] = PrintMargins[3] = margin(PageWidth, PageHeight, h / w);
    } else {
      PrintMargins[1] = PrintMargins[3] = 15;
      PrintMargins[0] = PrintMargins[2] = margin(PageHeight, PageWidth, w / h);
    }
  }
  auto part = [](int side, int percent) { return int(std::nearbyint(side * 0.01 * percent)); };
  return TRect(part(PageWidth, PrintMargins[0]), part(PageHeight, PrintMargins[1]),
               PageWidth - part(PageWidth, PrintMargins[2]), PageHeight - part(PageHeight, PrintMargins[3]));
}

void TCustomChart::PrintOnCanvas(HDC DC, TRect R) {
  R = NormalizeRect(R);
  const TRect p = DrawingRectangle();
  // At least 1, as both sizes are divisors below.
  const int pw = p.Width(), ph = p.Height(), rw = std::max<LONG>(1, R.Width()), rh = std::max<LONG>(1, R.Height());
  // PrintResolution changes the size of the logical page. A window 400 wide stays 400 at 0 and
  // becomes 800 at -100, which makes text and lines smaller on paper.
  const int lw = pw - MulDivRound(pw, PrintResolution, 100), lh = ph - MulDivRound(ph, PrintResolution, 100);
  // From device to logical units: with rw 2000 and lw 400 a left edge of 300 becomes 60.
  TRect l(MulDivRound(R.Left, lw, rw), MulDivRound(R.Top, lh, rh), MulDivRound(R.Right, lw, rw),
          MulDivRound(R.Bottom, lh, rh));
  // This mode comes first because the window and viewport extents have an effect in it but not in
  // the fixed mapping modes.
  const int oldMode = SetMapMode(DC, MM_ANISOTROPIC);
  SetWindowOrgEx(DC, 0, 0, nullptr);
  SetWindowExtEx(DC, lw, lh, nullptr);
  SetViewportExtEx(DC, rw, rh, nullptr);
  SetViewportOrgEx(DC, 0, 0, nullptr);
  TPlotCanvas* c = Canvas3D();
  // Drawn in metafile form straight onto DC; the window's buffer survives. The page is laid out
  // on a copy of the window's layout: margins that OnBeforePrint sets for the page are the
  // window's own again once the page is drawn.
  const bool buffered = c->DrawsToBuffer(), keep = c->KeepBuffer, metafile = c->IsMetafile;
  const int margins[4] = {MarginLeft(), MarginTop(), MarginRight(), MarginBottom()};
  const TPlotUnits marginUnits = MarginUnits();
  // Used on success and on failure alike, so an exception from a handler or from drawing leaves
  // the window's settings as they were.
  auto restore = [&] {
    c->SetDrawsToBuffer(buffered);
    c->KeepBuffer = keep;
    c->IsMetafile = metafile;
    Printing = false;
    // The units go back before the numbers, which are meant in those units.
    SetMarginUnits(marginUnits);
    SetMarginLeft(margins[0]);
    SetMarginTop(margins[1]);
    SetMarginRight(margins[2]);
    SetMarginBottom(margins[3]);
    SetMapMode(DC, oldMode);
  };
  Printing = true;
  try {
    // Comes before the drawing so that margins set by the handler count for this page, and inside
    // the try so that they are undone if it throws.
    if (OnBeforePrint) OnBeforePrint(this, DC, l);
    c->KeepBuffer = true;
    c->SetDrawsToBuffer(false);
    c->IsMetafile = true;
    c->PrepareSurface(DC, l);
    c->ClipToRectangle(l);
    DrawTo(DC, l);
    c->RemoveClipping();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TCustomChart::PrintChart() {
  TPrinter* printer = Printer();
  PrintChart(PrintRectangle(printer->PageWidth(), printer->PageHeight(), GetDeviceCaps(printer->Handle(), LOGPIXELSX),
                            GetDeviceCaps(printer->Handle(), LOGPIXELSY)),
             Name());
}

void TCustomChart::PrintChart(const TRect& r, const std::string& Title) {
  TPrinter* printer = Printer();
  const bool oldAuto = AutoRepaint;
  // Keeps changes made while printing from repainting the window. The old value returns on both
  // ways out, each time followed by one repaint.
  AutoRepaint = false;
  // An empty title leaves the printer's present one in place.
  if (!Title.empty()) printer->Title = Title;
  try {
    printer->BeginDoc();
    PrintOnCanvas(printer->Canvas()->Handle(), r);
    printer->EndDoc();
  } catch (const Exception&) {
    // (a job that never started, its file not chosen, has nothing to abort)
    if (printer->Printing()) printer->Abort();
    // Asked again because Abort may already have closed the job.
    if (printer->Printing()) printer->EndDoc();
    AutoRepaint = oldAuto;
    Invalidate();
    // The caller still learns of the failure once the chart is in order again.
    throw;
  }
  AutoRepaint = oldAuto;
  Invalidate();
}

void RegisterChartClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a second call returns at once and no class is defined twice.
  done = true;
  DefineClass<TCustomPlotPanel, TCustomPanel>("TCustomPlotPanel").NoFactory();
  DefineClass<TCustomAxisPanel, TCustomPlotPanel>("TCustomAxisPanel").NoFactory();
  DefineClass<TCustomChart, TCustomAxisPanel>("TCustomChart").NoFactory();
  // The base classes above are marked NoFactory; of the four panel classes this is the one that
  // can be created by name.
  DefineClass<TChart, TCustomChart>("TChart");
  // Series in a stored form: their points travel in the binary property "Data".
  DefineClass<TCustomChartElement, TComponent>("TCustomChartElement").NoFactory()
      .Field("ShowInEditor", &TCustomChartElement::ShowInEditor).Default(true);
  DefineClass<TCustomChartSeries, TCustomChartElement>("TCustomChartSeries").NoFactory()
      .Field("ShowInLegend", &TCustomChartSeries::ShowInLegend).Default(true)
      .Property("Title", &TCustomChartSeries::Title, &TCustomChartSeries::SetTitle).Default(std::string());
  RegisterMarksClasses();
  DefineClass<TChartSeries, TCustomChartSeries>("TChartSeries")
      .Property("ColorSource", &TChartSeries::ColorSource, &TChartSeries::SetColorSource).Default(std::string())
      .ObjectProperty("Marks", [](TChartSeries* S) { return S->Marks.get(); }, nullptr)
      .Property("XLabelsSource", &TChartSeries::XLabelsSource, &TChartSeries::SetXLabelsSource).Default(std::string());
  RegisterLineSeriesClasses();
  RegisterValueListClass();
  RegisterSeriesLinkClasses();
}

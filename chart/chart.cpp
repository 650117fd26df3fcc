#include "chart/chart.h"

#include <algorithm>
#include <cmath>

#include "chart/line_series.h"
#include "chart/palettes.h"
#include "classlib/printers.h"
#include "chart/series.h"
#include "classlib/typinfo.h"

TCustomChart::TCustomChart(TComponent* AOwner) : TCustomAxisPanel(AOwner) {
  AutoRepaint = false;
  Title.Font.SetColor(clBlue);
  Foot.Font.SetColor(clRed);
  SubFoot.Font.SetColor(clRed);
  BackWall.Pen.OnChange = [this](TObject* s) { ChildChanged(s); };
  AutoRepaint = true;
}

TCustomChart::~TCustomChart() = default;

TColor TCustomChart::EffectiveBackColor() { return BackWall.Transparent ? Color() : BackWall.Color; }

void TCustomChart::PrepareChartRect() { NormaliseChartRect(); }

void TCustomChart::DrawTitle(TChartTitle& T, bool Top) {
  if (!T.Visible || T.Text.empty()) return;
  TPlotCanvas* c = Canvas3D();
  c->ApplyFont(T.Font);
  c->SetTextAlignment(TA_LEFT | TA_TOP);
  c->SetBackgroundMode(TRANSPARENT);
  const int h = c->FontHeight();
  const int lines = int(T.Text.size());
  TRect r = ChartRect;
  if (Top)
    r.Bottom = r.Top + lines * h;
  else
    r.Top = r.Bottom - lines * h;
  const int w = c->MeasureTextWidth("W");
  for (int i = 0; i < lines; ++i) {
    const int lw = c->MeasureTextWidth(T.Text[size_t(i)]);
    const int y = Top ? r.Top + i * h : r.Bottom - h - i * h;
    int x;
    if (T.Alignment == TAlignment::taLeftJustify)
      x = r.Left + w / 2;
    else if (T.Alignment == TAlignment::taRightJustify)
      x = r.Right - lw - w / 2;
    else
      x = (r.Left + r.Right) / 2 - lw / 2;
    c->DrawTextAt(x, y, T.Text[size_t(i)]);
  }
  T.Bounds = r;
  if (!CustomChartRect) {
    if (Top)
      ChartRect.Top = r.Bottom + T.VertMargin;
    else
      ChartRect.Bottom = r.Bottom - T.VertMargin - lines * h;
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

std::string TCustomChart::FormattedLegendText(int Index) {
  std::string t = Legend.ItemText(Index);
  if (OnGetLegendText) OnGetLegendText(this, Legend.ResolvedStyle, Index, t);
  return t;
}

void TCustomChart::DrawTitlesAndLegend(bool BeforeSeries) {
  Legend.ResolveStyle();
  const bool legend = Legend.ShouldDraw();
  if (!BeforeSeries) {
    if (legend && Legend.CustomPosition()) Legend.DrawLegend();
    return;
  }
  const bool laidOut = legend && !Legend.CustomPosition();
  if (laidOut && Legend.IsVertical()) Legend.DrawLegend();
  DrawTitle(Title, true);
  DrawTitle(SubTitle, true);
  DrawTitle(Foot, false);
  DrawTitle(SubFoot, false);
  if (laidOut && !Legend.IsVertical()) Legend.DrawLegend();
}

void TCustomChart::DrawWalls() {
  if (!View3DWalls || !BackWall.Visible) return;
  bool anyAxes = FSeries.empty();
  for (TChartSeries* s : FSeries)
    if (s->Active() && s->UsesAxes()) anyAxes = true;
  if (!anyAxes) return;
  TPlotCanvas* c = Canvas3D();
  c->ApplyPen(BackWall.Pen, BackWall.Pen.Color());
  c->ApplyBrushColor(BackWall.Color, BackWall.Transparent);
  c->DrawRectangle(TRect(ChartRect.Left, ChartRect.Top, ChartRect.Right + 1, ChartRect.Bottom + 1));
}

void TCustomChart::DrawZoomRectangle() {
  TPlotCanvas* c = Canvas3D();
  const COLORREF b = ColorToRGB(EffectiveBackColor());
  const COLORREF pen = ColorToRGB(Zoom.Pen.Color()) ^ (0xFFFFFF - b);
  TChartPen p;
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
  HPEN pen = w > 1 ? ExtCreatePen(PS_GEOMETRIC | style, DWORD(w), &lb, 0, nullptr) : CreatePen(int(style), 1, lb.lbColor);
  HGDIOBJ oldPen = SelectObject(dc, ToObj(pen));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetROP2(dc, R2_NOTXORPEN);
  SetBkMode(dc, TRANSPARENT);
  ::Rectangle(dc, Zoom.X0, Zoom.Y0, Zoom.X1, Zoom.Y1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(ToObj(pen));
  ReleaseDC(Handle(), dc);
}

void TCustomChart::SaveScales() {
  FSavedScales.clear();
  for (TChartAxis* a : FAxes)
    FSavedScales.push_back({a->Automatic(), a->AutomaticMinimum, a->AutomaticMaximum, a->Minimum(), a->Maximum()});
  FNoScalesSaved = false;
}

void TCustomChart::ZoomToValues(double TopMin, double TopMax, double BottomMin, double BottomMax, double LeftMin,
                                double LeftMax, double RightMin, double RightMax) {
  if (FNoScalesSaved) SaveScales();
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
  if (Zoom.Animated)
    for (int i = 1; i < Zoom.AnimatedSteps; ++i) {
      fix(false, 1.0 / 3);
      Invalidate();
      if (HandleAllocated()) Update();
    }
  fix(true, 1);
  Zoomed = true;
  if (OnZoom) OnZoom(this);
}

void TCustomChart::ZoomToRectangle() {
  Zoom.Check();
  ZoomToValues(TopAxis()->AxisPixelToValue(Zoom.X0), TopAxis()->AxisPixelToValue(Zoom.X1),
               BottomAxis()->AxisPixelToValue(Zoom.X0), BottomAxis()->AxisPixelToValue(Zoom.X1),
               LeftAxis()->AxisPixelToValue(Zoom.Y1), LeftAxis()->AxisPixelToValue(Zoom.Y0),
               RightAxis()->AxisPixelToValue(Zoom.Y1), RightAxis()->AxisPixelToValue(Zoom.Y0));
}

void TCustomChart::UndoZoom() {
  if (!FNoScalesSaved) {
    for (size_t i = 0; i < FAxes.size() && i < FSavedScales.size(); ++i) {
      TChartAxis* a = FAxes[i];
      if (a->IsDepthAxis) continue;
      const TSavedScale& s = FSavedScales[i];
      a->SetAutomatic(s.Automatic);
      a->AutomaticMinimum = s.AutomaticMinimum;
      a->AutomaticMaximum = s.AutomaticMaximum;
      a->FixRange(s.Minimum, s.Maximum);
      a->SetAutomatic(s.Automatic);
      a->AutomaticMinimum = s.AutomaticMinimum;
      a->AutomaticMaximum = s.AutomaticMaximum;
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
  for (auto k : {ssShift, ssAlt, ssCtrl})
    if (Zoom.KeyShift.Contains(k) && !Shift.Contains(k)) keys = false;
  if (Zoom.Allow && Button == Zoom.MouseButton && keys) {
    const int x0 = Zoom.Direction == tzdVertical ? ChartRect.Left : X;
    const int y0 = Zoom.Direction == tzdHorizontal ? ChartRect.Top : Y;
    Zoom.Activate(x0, y0);
    if (Zoom.Direction == tzdVertical) Zoom.X1 = ChartRect.Right;
    if (Zoom.Direction == tzdHorizontal) Zoom.Y1 = ChartRect.Bottom;
    XorZoomRectangle();
  }
  if (AllowPanning != pmNone && Button == ScrollMouseButton) Panning.Activate(X, Y);
}

TChartClickedPart TCustomChart::PartAt(int X, int Y) {
  for (TChartAxis* a : FAxes)
    if (a->HitTest(X, Y)) return cpAxis;
  if (Legend.Visible() && Legend.ItemAtPoint(X, Y) >= 0) return cpLegend;
  if (Title.Visible && !Title.Text.empty() && PointInRect(Title.Bounds, X, Y)) return cpTitle;
  if (NumActiveSeries() > 0 && PointInRect(ChartRect, X, Y)) return cpChartRect;
  return cpNone;
}

void TCustomChart::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  CancelMouse = false;
  TCustomAxisPanel::MouseDown(Button, Shift, X, Y);
  if (CancelMouse || Zoom.Active || Panning.Active) return;
  const TChartClickedPart part = PartAt(X, Y);
  bool handled = false;
  if (part == cpAxis || part == cpTitle || part == cpChartRect) {
    if (part == cpChartRect && OnClickBackground) {
      CancelMouse = true;
      OnClickBackground(this);
      handled = CancelMouse;
    }
    if (!handled) StartZoomOrPan(X, Y, Button, Shift);
  }
  CancelMouse = false;
}

bool TCustomChart::PanAxes(bool HorizontalGroup, int New, int Old) {
  if (New == Old) return false;
  const TPanningMode mode = HorizontalGroup ? pmHorizontal : pmVertical;
  if (AllowPanning != mode && AllowPanning != pmBoth) return false;
  for (TChartAxis* a : std::vector<TChartAxis*>(FAxes))
    if (!a->IsDepthAxis && a->Horizontal == HorizontalGroup) PanAxis(a, Old, New);
  return true;
}

void TCustomChart::PanAxis(TChartAxis* A, int Old, int New) {
  const double d = A->AxisPixelToValue(Old) - A->AxisPixelToValue(New);
  double lo = A->Minimum() + d, hi = A->Maximum() + d;
  bool allow = true;
  if (OnAllowScroll) OnAllowScroll(A, lo, hi, allow);
  if (allow) A->FixRange(lo, hi);
}

void TCustomChart::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomAxisPanel::MouseMove(Shift, X, Y);
  if (Zoom.Active) {
    const int x = Zoom.Direction == tzdVertical ? ChartRect.Right : X;
    const int y = Zoom.Direction == tzdHorizontal ? ChartRect.Bottom : Y;
    if (x != Zoom.X1 || y != Zoom.Y1) {
      XorZoomRectangle();
      Zoom.X1 = x;
      Zoom.Y1 = y;
      XorZoomRectangle();
    }
  }
  if (Panning.Active) {
    if (!PointInRect(ChartRect, X, Y)) {
      Panning.Active = false;
      return;
    }
    if (X == Panning.X0 && Y == Panning.Y0) return;
    if (FNoScalesSaved) SaveScales();
    const bool h = PanAxes(true, X, Panning.X0);
    const bool v = PanAxes(false, Y, Panning.Y0);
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
    XorZoomRectangle();
    if (Zoom.Direction != tzdVertical) Zoom.X1 = X;
    if (Zoom.Direction != tzdHorizontal) Zoom.Y1 = Y;
    const bool counts = (Zoom.Direction == tzdVertical || std::abs(Zoom.X1 - Zoom.X0) > Zoom.MinimumPixels) &&
                        (Zoom.Direction == tzdHorizontal || std::abs(Zoom.Y1 - Zoom.Y0) > Zoom.MinimumPixels);
    if (counts) {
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
  if (AllowPanning == pmVertical || AllowPanning == pmBoth) {
    for (TChartAxis* a : std::vector<TChartAxis*>(FAxes)) {
      if (a->Horizontal) continue;
      const double d = (a->Maximum() - a->Minimum()) * 3 * 0.01 * (WheelDelta < 0 ? 1 : -1);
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
int MulDivRound(int A, int B, int C) { return C == 0 ? -1 : int(std::nearbyint(double(A) * B / C)); }
}  // namespace

TRect TCustomChart::PrintRectangle(int PageWidth, int PageHeight, double DpiX, double DpiY) {
  if (PrintProportional) {
    const TRect p = DrawingRectangle();
    const double w = p.Width(), h = p.Height();
    const double c = DpiY != 0 ? DpiX / DpiY : 1;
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
  const int pw = p.Width(), ph = p.Height(), rw = std::max<LONG>(1, R.Width()), rh = std::max<LONG>(1, R.Height());
  const int lw = pw - MulDivRound(pw, PrintResolution, 100), lh = ph - MulDivRound(ph, PrintResolution, 100);
  TRect l(MulDivRound(R.Left, lw, rw), MulDivRound(R.Top, lh, rh), MulDivRound(R.Right, lw, rw),
          MulDivRound(R.Bottom, lh, rh));
  const int oldMode = SetMapMode(DC, MM_ANISOTROPIC);
  SetWindowOrgEx(DC, 0, 0, nullptr);
  SetWindowExtEx(DC, lw, lh, nullptr);
  SetViewportExtEx(DC, rw, rh, nullptr);
  SetViewportOrgEx(DC, 0, 0, nullptr);
  const bool buffered = Canvas3D()->DrawsToBuffer;
  Printing = true;
  try {
    if (OnBeforePrint) OnBeforePrint(this, DC, l);
    Canvas3D()->DrawsToBuffer = false;
    Canvas3D()->PrepareSurface(DC, l);
    Canvas3D()->ClipToRectangle(l);
    DrawTo(DC, l);
    Canvas3D()->RemoveClipping();
  } catch (...) {
    Canvas3D()->DrawsToBuffer = buffered;
    Printing = false;
    SetMapMode(DC, oldMode);
    throw;
  }
  Canvas3D()->DrawsToBuffer = buffered;
  Printing = false;
  SetMapMode(DC, oldMode);
}

void TCustomChart::PrintChart() {
  TPrinter* printer = Printer();
  const TRect r = PrintRectangle(printer->PageWidth(), printer->PageHeight(),
                                 GetDeviceCaps(printer->Handle(), LOGPIXELSX),
                                 GetDeviceCaps(printer->Handle(), LOGPIXELSY));
  const bool oldAuto = AutoRepaint;
  AutoRepaint = false;
  if (!Name().empty()) printer->Title = Name();
  try {
    printer->BeginDoc();
    PrintOnCanvas(printer->Canvas()->Handle(), r);
    printer->EndDoc();
  } catch (const Exception&) {
    printer->Abort();
    if (printer->Printing()) printer->EndDoc();
    AutoRepaint = oldAuto;
    Invalidate();
    throw;
  }
  AutoRepaint = oldAuto;
  Invalidate();
}

void RegisterChartClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCustomPlotPanel, TCustomPanel>("TCustomPlotPanel").NoFactory();
  DefineClass<TCustomAxisPanel, TCustomPlotPanel>("TCustomAxisPanel").NoFactory();
  DefineClass<TCustomChart, TCustomAxisPanel>("TCustomChart").NoFactory();
  DefineClass<TChart, TCustomChart>("TChart");
  // Series in a stored form: their points travel in the binary property "Data".
  DefineClass<TCustomChartElement, TComponent>("TCustomChartElement").NoFactory()
      .Field("ShowInEditor", &TCustomChartElement::ShowInEditor).Default(true);
  DefineClass<TCustomChartSeries, TCustomChartElement>("TCustomChartSeries").NoFactory()
      .Field("ShowInLegend", &TCustomChartSeries::ShowInLegend).Default(true)
      .Property("Title", &TCustomChartSeries::Title, &TCustomChartSeries::SetTitle).Default(std::string());
  DefineClass<TChartSeries, TCustomChartSeries>("TChartSeries");
  DefineClass<TCustomSeries, TChartSeries>("TCustomSeries");
  DefineClass<TLineSeries, TCustomSeries>("TLineSeries");
}

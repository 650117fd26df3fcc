/*
 * Runs the window side of a chart: settings become repaints, mouse messages become listener
 * events, paint messages become drawing passes. A changed setting goes through Invalidate, which
 * marks the surface's buffer outdated and asks for a paint. Paint then copies a buffer that still
 * holds or runs DrawTo, which sets the projection, lays out ChartRect and calls DrawChart. The
 * rounded window region is kept apart from the drawing and is rebuilt after loading, resizing or a
 * new corner size.
 */
#include "chart/plot_panel.h"

#include "classlib/filer.h"
#include "classlib/sysutils.h"

#include <algorithm>

TPlotZoom::TPlotZoom() {
  Pen.SetColor(clWhite);
  Brush.SetColor(clWhite);
  Brush.SetStyle(bsClear);
}

void TPlotZoom::Assign(TPersistent* Source) {
  auto* z = dynamic_cast<TPlotZoom*>(Source);
  if (!z) return TPersistent::Assign(Source);
  Allow = z->Allow;
  Animated = z->Animated;
  AnimatedSteps = z->AnimatedSteps;
  Brush.Assign(&z->Brush);
  Direction = z->Direction;
  KeyShift = z->KeyShift;
  MouseButton = z->MouseButton;
  Pen.Assign(&z->Pen);
}

TCustomPlotPanel::TCustomPlotPanel(TComponent* AOwner)
    : TCustomPanel(AOwner), View3DOptions(this), FCanvas(std::make_unique<TPlotCanvas3D>()) {
  Border.SetEndStyle(esFlat);
  Border.OnChange = [this](TObject* s) { ChildChanged(s); };
  SetBounds(Left(), Top(), 400, 250);
}

TCustomPlotPanel::~TCustomPlotPanel() = default;

void TCustomPlotPanel::SetCanvas3D(std::unique_ptr<TPlotCanvas> Canvas) { FCanvas = std::move(Canvas); }

void TCustomPlotPanel::Invalidate() {
  if (!AutoRepaint) return;
  // Marked before the pending test: a change that comes while a paint is already queued must still
  // outdate the buffer.
  FCanvas->MarkDirty();
  if (FInvalidatePending) return;
  FInvalidatePending = true;
  TCustomPanel::Invalidate();
}

void TCustomPlotPanel::SetBorderRound(int Value) {
  if (FBorderRound == Value) return;
  FBorderRound = Value;
  Invalidate();
  if (!ComponentState().Contains(TComponentStateItem::csLoading)) UpdateBorderRegion();
}

void TCustomPlotPanel::UpdateBorderRegion() {
  // FUpdatingRegion stops re-entry, since SetWindowRgn sends window position messages that can
  // lead back here through Resize. Without a window there is nothing to shape.
  if (!Parent() || !HandleAllocated() || FUpdatingRegion) return;
  FUpdatingRegion = true;
  try {
    // After a successful call the system owns the region, so it isn't deleted here. A null region
    // gives the window its square shape back.
    if (FBorderRound > 0)
      SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, Width(), Height(), FBorderRound, FBorderRound), TRUE);
    else
      SetWindowRgn(Handle(), nullptr, TRUE);
  } catch (...) {
    FUpdatingRegion = false;
    throw;
  }
  FUpdatingRegion = false;
}

void TCustomPlotPanel::DblClick() {
  CancelMouse = false;
  TCustomPanel::DblClick();
  if (CancelMouse) Abort();
}

void TCustomPlotPanel::Resize() {
  TCustomPanel::Resize();
  if (FBorderRound > 0) UpdateBorderRegion();
}

void TCustomPlotPanel::Loaded() {
  TCustomPanel::Loaded();
  if (FBorderRound > 0) UpdateBorderRegion();
  RestingCursor = Cursor();
}

void TCustomPlotPanel::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TCustomPlotPanel*>(Source);
  if (!p) return TCustomPanel::Assign(Source);
  // The copy shares the bitmap through its shared pointer, so later changes to the pixels are seen
  // by both panels.
  BackImage = p->BackImage;
  AllowPanning = p->AllowPanning;
  Zoom.Assign(&p->Zoom);
  Border.Assign(&p->Border);
  SetBorderRound(p->FBorderRound);
  FCanvas->SetDrawsToBuffer(p->FCanvas->DrawsToBuffer());
  PrintProportional = p->PrintProportional;
  for (int i = 0; i < 4; ++i) StoreMargin(i, p->FMargins[i]);
  SetMarginUnits(p->FMarginUnits);
  SetMonochrome(p->Monochrome());
  Shadow = p->Shadow;
  SetView3D(p->FView3D);
  View3DOptions.Assign(&p->View3DOptions);
  SetColor(p->Color());
  Invalidate();
}

void TCustomPlotPanel::DefineProperties(TFiler* Filer) {
  TCustomPanel::DefineProperties(Filer);
  Filer->DefineProperty(
      "AllowZoom", [this](TReader* R) { Zoom.Allow = R->ReadBoolean(); }, nullptr, false);
  Filer->DefineProperty(
      "AnimatedZoom", [this](TReader* R) { Zoom.Animated = R->ReadBoolean(); }, nullptr, false);
  Filer->DefineProperty(
      "AnimatedZoomSteps", [this](TReader* R) { Zoom.AnimatedSteps = R->ReadInteger(); }, nullptr, false);
}

void TCustomPlotPanel::StoreMargin(int Index, int Value) { Store(FMargins[Index], Value); }
void TCustomPlotPanel::SetMarginUnits(TPlotUnits V) { Store(FMarginUnits, V); }
void TCustomPlotPanel::SetView3D(bool V) {
  // Tested here as well as in Store, because the event must go out just when the value really
  // changes.
  if (FView3D == V) return;
  Store(FView3D, V);
  TPlotView3DEvent e;
  SendEvent(e);
}

void TCustomPlotPanel::SendEvent(TPlotEvent& Event) {
  if (ComponentState().Contains(TComponentStateItem::csDestroying)) return;
  Event.Sender = this;
  const bool mouse = dynamic_cast<TPlotMouseEvent*>(&Event) != nullptr;
  // The loop runs over a copy, so a listener may add to or remove from Listeners while being told;
  // the change counts from the next event. CancelMouse is tested after each call and cuts short
  // mouse events only.
  for (IPlotEventListener* l : std::vector<IPlotEventListener*>(Listeners)) {
    l->PlotEvent(Event);
    if (mouse && CancelMouse) break;
  }
}

namespace {
void SendMouse(TCustomPlotPanel* P, int Event, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (P->Listeners.empty()) return;
  TPlotMouseEvent e;
  e.Event = Event;
  e.Button = Button;
  e.Shift = Shift;
  e.X = X;
  e.Y = Y;
  P->SendEvent(e);
}
}  // namespace

void TCustomPlotPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Cleared before the inherited call, whose handlers may set it. MouseUp and MouseMove don't
  // clear it and work with the value they find.
  CancelMouse = false;
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  SendMouse(this, 0, Button, Shift, X, Y);
}

void TCustomPlotPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseUp(Button, Shift, X, Y);
  SendMouse(this, 1, Button, Shift, X, Y);
}

void TCustomPlotPanel::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseMove(Shift, X, Y);
  if (!ComponentState().Contains(TComponentStateItem::csDesigning)) SendMouse(this, 2, TMouseButton::mbLeft, Shift, X, Y);
}

std::vector<TRect> BackImagePlaces(TPlotBackImageMode Mode, int W, int H, const TRect& R, int Left, int Top, bool* Clip) {
  std::vector<TRect> r;
  if (Clip) *Clip = Mode != pbmStretch;
  // Also keeps the tile loops finite, as a step of zero would never reach the far edge.
  if (W <= 0 || H <= 0) return r;
  switch (Mode) {
    case pbmStretch:
      r.push_back(R);
      break;
    case pbmTile:
      // Tiles may run past the right and bottom edges: in a 250 wide R, 100 wide tiles start at 0,
      // 100 and 200, and the last ends at 300. Hence the clipping.
      for (int y = R.Top; y < R.Bottom; y += H)
        for (int x = R.Left; x < R.Right; x += W) r.push_back(TRect(x, y, x + W, y + H));
      break;
    case pbmCenter: {
      // Half the surplus on each side: in a 100 wide R, a 40 wide picture gives dx = -30 and spans
      // 30 to 70, a 160 wide one gives 30 and spans -30 to 130.
      const int dx = (W - R.Width()) / 2, dy = (H - R.Height()) / 2;
      const int x = R.Left - dx, y = R.Top - dy;
      r.push_back(TRect(x, y, x + W, y + H));
      break;
    }
    case pbmCustom:
      r.push_back(TRect(R.Left + Left, R.Top + Top, R.Left + Left + W, R.Top + Top + H));
      break;
  }
  return r;
}

void TCustomPlotPanel::DrawBackImage(const TRect& R) {
  HDC dc = FCanvas->Handle();
  if (!BackImage.HasGraphic() || !dc) return;
  TBitmap& b = *BackImage.Graphic;
  bool clip = false;
  const std::vector<TRect> places = BackImagePlaces(BackImage.Mode, b.Width(), b.Height(), R, BackImage.Left, BackImage.Top, &clip);
  if (clip) FCanvas->ClipToRectangle(R);
  HDC src = b.Canvas()->Handle();
  for (const TRect& p : places)
    StretchBlt(dc, p.Left, p.Top, p.Width(), p.Height(), src, 0, 0, b.Width(), b.Height(), SRCCOPY);
  if (clip) FCanvas->RemoveClipping();
}

void TCustomPlotPanel::SetMonochrome(bool V) {
  if (FCanvas->IsMonochrome == V) return;
  FCanvas->IsMonochrome = V;
  // Marked here too, because Invalidate returns before marking while AutoRepaint is off.
  FCanvas->MarkDirty();
  Invalidate();
}

void TCustomPlotPanel::RecalcWidthHeight() {
  ChartWidth = ChartRect.Width();
  ChartHeight = ChartRect.Height();
  ChartXCenter = (ChartRect.Left + ChartRect.Right) / 2;
  ChartYCenter = (ChartRect.Top + ChartRect.Bottom) / 2;
}

void TCustomPlotPanel::NormaliseChartRect() {
  // A custom rectangle is taken as it stands. Otherwise Left and Top move in first, since Right
  // and Bottom are tested against them: Left 50 with Right 30 gives Right 51.
  if (!CustomChartRect) {
    const TRect b = DrawingRectangle();
    ChartRect.Left = std::max(ChartRect.Left, b.Left);
    ChartRect.Top = std::max(ChartRect.Top, b.Top);
    // A rectangle that comes out with no width or height keeps one pixel (never one that runs
    // past the control).
    if (ChartRect.Right <= ChartRect.Left) ChartRect.Right = ChartRect.Left + 1;
    if (ChartRect.Bottom <= ChartRect.Top) ChartRect.Bottom = ChartRect.Top + 1;
  }
  RecalcWidthHeight();
}

TRect TCustomPlotPanel::DrawingRectangle() {
  if (!Parent()) return TRect(0, 0, Width(), Height());
  return ClientRect();
}

// The order of the steps matters: Setup resets the zoom and decides on 3D before SetProjection
// reads that, and ChartRect must be final before DrawChart uses it.
void TCustomPlotPanel::DrawTo(HDC DC, const TRect& R) {
  const TRect bounds = FCanvas->PrepareSurface(DC, R);
  // The projection of the pass (every point as it is in 2D) and the text zoom of 3D charts;
  // the axis panel sets the depth once its rectangle is laid out.
  FCanvas->View3DOptions = &View3DOptions;
  FCanvas->Projection.Setup(&View3DOptions, View3D());
  FCanvas->Projection.SetProjection(&View3DOptions, 0, bounds);
  FCanvas->FontZoom = View3DOptions.FontZoom();
  if (!CustomChartRect) {
    int frame = BorderWidth();
    if (BevelInner() != TBevelCut::bvNone) frame += BevelWidth();
    if (BevelOuter() != TBevelCut::bvNone) frame += BevelWidth();
    if (Border.Visible()) frame += Border.Width();
    // Percent margins use integer division of the full size: 3 percent of 400 is 12, 4 percent of
    // 250 is 10. The frame comes on top, so it has to count the bands DrawBorderAndBevels draws.
    auto m = [&](int i, int size) { return FMarginUnits == muPixels ? FMargins[i] : FMargins[i] * size / 100; };
    ChartRect = TRect(bounds.Left + m(0, bounds.Width()) + frame, bounds.Top + m(1, bounds.Height()) + frame,
                      bounds.Right - frame - m(2, bounds.Width()), bounds.Bottom - frame - m(3, bounds.Height()));
    if (Shadow.Visible) {
      // The side the shadow falls on gives up twice its size: HorizSize 3 moves Right in by 6, and
      // -3 moves Left in by 6.
      if (Shadow.HorizSize <= 0)
        ChartRect.Left -= 2 * Shadow.HorizSize;
      else
        ChartRect.Right -= 2 * Shadow.HorizSize;
      if (Shadow.VertSize < 1)
        ChartRect.Top -= 2 * Shadow.VertSize;
      else
        ChartRect.Bottom -= 2 * Shadow.VertSize;
    }
  }
  NormaliseChartRect();
  DrawChart(bounds);
  FCanvas->PresentBuffer(DC, R.Left, R.Top);
}

void TCustomPlotPanel::DrawToOtherCanvas(HDC DC, const TRect& R) {
  // Drawn straight onto DC; the buffer survives for the window.
  const bool buffered = FCanvas->DrawsToBuffer(), keep = FCanvas->KeepBuffer;
  // Set before buffering goes off, so that the switch spares the window's buffer; restore likewise
  // switches buffering back before it resets KeepBuffer.
  FCanvas->KeepBuffer = true;
  FCanvas->SetDrawsToBuffer(false);
  auto restore = [&] {
    FCanvas->SetDrawsToBuffer(buffered);
    FCanvas->KeepBuffer = keep;
  };
  try {
    DrawTo(DC, R);
  } catch (...) {
    restore();
    Invalidate();
    throw;
  }
  restore();
  // The pass left ChartRect and the projection laid out for R, so the window needs a pass of its
  // own.
  Invalidate();
}

HBITMAP TCustomPlotPanel::ChartPicture(const TRect& R, TColor Colour) {
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = std::max<LONG>(1, R.Width());
  bi.bmiHeader.biHeight = -std::max<LONG>(1, R.Height());
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, ToObj(bmp));
  const TRect all(0, 0, R.Width(), R.Height());
  if (Colour != clWhite) {
    HBRUSH fill = CreateSolidBrush(ColorToRGB(Colour));
    RECT rc{0, 0, LONG(R.Width()), LONG(R.Height())};
    FillRect(mem, &rc, fill);
    DeleteObject(ToObj(fill));
  }
  DrawToOtherCanvas(mem, all);
  // GDI can't delete a bitmap that is selected into a DC, so it is taken out before the caller
  // gets it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bmp;
}

void TCustomPlotPanel::Paint() {
  // Cleared before drawing, so that an Invalidate made during the pass can ask for another paint.
  FInvalidatePending = false;
  if (Printing) return;
  HDC dc = Canvas()->Handle();
  if (FCanvas->RepaintFromBuffer(dc, 0, 0)) return;
  DrawTo(dc, ClientRect());
}

void TCustomPlotPanel::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_ERASEBKGND:
      M.Result = 1;
      return;
    case WM_SIZE:
      FCanvas->MarkDirty();
      break;
    case WM_GETDLGCODE:
      TCustomPanel::WndProc(M);
      M.Result |= 0x0001;  // wants arrow keys
      return;
    case WM_MOUSELEAVE:
      Panning.Active = false;
      SetCursor(RestingCursor);
      break;
    default:
      break;
  }
  TCustomPanel::WndProc(M);
}

void TCustomPlotPanel::DrawPanelBackground(const TRect& R) {
  if (Color() != clNone && !Printing) {
    FCanvas->ApplyPlainPen(clBlack, 1, psClear);
    FCanvas->ApplyBrushColor(Color());
    if (FBorderRound > 0)
      FCanvas->DrawRoundRectangle(R, FBorderRound, FBorderRound);
    else
      FCanvas->FillRect(R);
  }
  if (!BackImage.Inside) DrawBackImage(R);
  DrawBorderAndBevels(R);
}

// R is a copy that shrinks with each band, from the border through the outer to the inner bevel.
// With a border of 2 and a BevelWidth of 1, its left edge goes from 0 to 2, 3 and 4. Printing
// leaves out the bevels.
void TCustomPlotPanel::DrawBorderAndBevels(TRect R) {
  FCanvas->ApplyBrushColor(clWhite, true);
  if (Border.Visible()) {
    FCanvas->ApplyPen(Border, Border.Color());
    if (FBorderRound >= 1)
      FCanvas->DrawRoundRectangle(TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), FBorderRound, FBorderRound);
    else
      FCanvas->DrawRectangle(R);
    const int w = std::max(1, Border.Width());
    R.Left += w;
    R.Top += w;
    R.Right -= w;
    R.Bottom -= w;
  }
  if (Printing) return;
  auto bevel = [&](TBevelCut cut) {
    if (cut == TBevelCut::bvNone) return;
    const TColor hi = clBtnHighlight, sh = clBtnShadow;
    const TColor tl = cut == TBevelCut::bvRaised ? hi : sh, br = cut == TBevelCut::bvRaised ? sh : hi;
    for (int i = 0; i < BevelWidth(); ++i) {
      FCanvas->ApplyPlainPen(tl);
      FCanvas->DrawLine(R.Left, R.Bottom - 1, R.Left, R.Top);
      FCanvas->LineTo(R.Right - 1, R.Top);
      FCanvas->ApplyPlainPen(br);
      FCanvas->DrawLine(R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1);
      // A GDI line leaves out its last pixel, so the end lies one past the corner to cover it.
      FCanvas->LineTo(R.Left - 1, R.Bottom - 1);
      R.Left++;
      R.Top++;
      R.Right--;
      R.Bottom--;
    }
  };
  bevel(BevelOuter());
  bevel(BevelInner());
}

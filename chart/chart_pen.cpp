/*
 * Implements the chart's pens and brush and the 3D view settings, which report changes so that
 * their owner can redraw. Pen setters call Notify and the brush calls Changed, while the view
 * options invalidate their panel directly. Pen and view setters do nothing when the value stays
 * the same. The pen variants differ only in the defaults their constructors set.
 */
#include "chart/chart_pen.h"

#include <cmath>

#include "chart/chart_messages.h"
#include "chart/plot_panel.h"

TChartPen::TChartPen(TNotifyEvent OnChangeHandler) { OnChange = std::move(OnChangeHandler); }

void TChartPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TChartPen*>(Source)) {
    // The fields are copied directly, not through the setters, so these four lines send no
    // notifications of their own.
    FVisible = p->FVisible;
    FSmallDots = p->FSmallDots;
    FSmallSpace = p->FSmallSpace;
    FEndStyle = p->FEndStyle;
  }
  TPen::Assign(Source);
}

void TChartPen::SetEndStyle(TPenEndStyle Value) {
  if (FEndStyle == Value) return;
  FEndStyle = Value;
  Notify();
}

void TChartPen::SetSmallDots(bool Value) {
  if (FSmallDots == Value) return;
  FSmallDots = Value;
  Notify();
}

void TChartPen::SetSmallSpace(int Value) {
  if (FSmallSpace == Value) return;
  FSmallSpace = Value;
  Notify();
}

void TChartPen::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Notify();
}

TChartHiddenPen::TChartHiddenPen(TNotifyEvent OnChangeHandler) : TChartPen(std::move(OnChangeHandler)) {
  // The default changes along with the value, so that hidden counts as this pen's normal state.
  FVisible = FDefaultVisible = false;
}

// The handler is attached last, after the defaults are set, so the owner is not called back while
// it may still be under construction itself.
TDottedGrayPen::TDottedGrayPen(TNotifyEvent OnChangeHandler) : TChartPen(nullptr) {
  SetColor(TColor(8421504));
  SetStyle(psDot);
  OnChange = std::move(OnChangeHandler);
}

TDarkGrayPen::TDarkGrayPen(TNotifyEvent OnChangeHandler) : TChartPen(nullptr) {
  SetColor(TColor(8421504));
  OnChange = std::move(OnChangeHandler);
}

TWhitePen::TWhitePen(TNotifyEvent OnChangeHandler) : TChartPen(nullptr) {
  SetColor(clWhite);
  OnChange = std::move(OnChangeHandler);
}

TChartBrush::TChartBrush(TNotifyEvent OnChangeHandler) {
  SetColor(AutoColor);
  OnChange = std::move(OnChangeHandler);
}

TChartBrush::~TChartBrush() = default;

void TChartBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TChartBrush*>(Source)) {
    // Copies the picture's content into this brush's own picture; a source without one makes this
    // brush drop its picture.
    SetImage(b->FImage.get());
    FBackColor = b->FBackColor;
  }
  TBrush::Assign(Source);
}

// Creates the picture on first use, so merely calling this allocates one; HasImage tests for a
// picture without doing so.
TPicture* TChartBrush::Image() {
  if (!FImage) {
    FImage = std::make_unique<TPicture>();
    FImage->OnChange = [this](TObject*) { Changed(); };
  }
  return FImage.get();
}

void TChartBrush::SetImage(TPicture* Value) {
  if (Value) {
    // Passing the brush its own picture skips the copy, which would otherwise assign the object to
    // itself.
    if (Value != FImage.get()) Image()->Assign(Value);
  } else {
    FImage.reset();
  }
  Changed();
}

bool TChartBrush::HasImage() const { return FImage && FImage->Graphic() && !FImage->Graphic()->Empty(); }

void TChartBrush::SetBackColor(TColor Value) {
  if (FBackColor == Value) return;
  FBackColor = Value;
  Changed();
}

void TView3DOptions::Assign(TPersistent* Source) {
  auto* o = dynamic_cast<TView3DOptions*>(Source);
  if (!o) return TPersistent::Assign(Source);
  FElevation = o->FElevation;
  FRotation = o->FRotation;
  FZoom = o->FZoom;
  FTilt = o->FTilt;
  FPerspective = o->FPerspective;
  FOrthogonal = o->FOrthogonal;
  FOrthoAngle = o->FOrthoAngle;
  FHorizOffset = o->FHorizOffset;
  FVertOffset = o->FVertOffset;
  FFontZoom = o->FFontZoom;
  FZoomText = o->FZoomText;
}

double TView3DOptions::OrthoRatio() const {
  if (!FOrthogonal) return 1;
  // Angles above 90 are mirrored: 135 becomes 45, which gives a ratio of 1.
  int a = FOrthoAngle > 90 ? 180 - FOrthoAngle : FOrthoAngle;
  return std::tan(a * M_PI / 180.0);
}

void TView3DOptions::Store(double& Field, int Value) {
  // The angles and the zoom compare as the integers they are read as.
  if (int(std::nearbyint(Field)) == Value) return;
  Field = Value;
  Repaint();
}

void TView3DOptions::Repaint() {
  if (FPanel) FPanel->Invalidate();
}

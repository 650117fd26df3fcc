#pragma once
// The chart panel: the window control every chart is. It owns the drawing surface, keeps the
// margins and the chart rectangle, paints through the surface's off-screen buffer and draws
// its background and frame; the extended panel adds the zoom and panning settings.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/plot_canvas.h"
#include "chart/axis.h"
#include "chart/shape.h"
#include "classlib/extctrls.h"

enum TPanningMode { pmNone, pmHorizontal, pmVertical, pmBoth };
enum TPlotBackImageMode { pbmStretch, pbmTile, pbmCenter, pbmCustom };

class TCustomPlotPanel;

// What a panel tells its listeners: mouse presses, releases and moves, 3D switched.
struct TPlotEvent {
  TCustomPlotPanel* Sender = nullptr;
  virtual ~TPlotEvent() = default;
};
struct TPlotMouseEvent : TPlotEvent {
  int Event = 0;  // 0 down, 1 up, 2 move
  TMouseButton Button = TMouseButton::mbLeft;
  TShiftState Shift;
  int X = 0, Y = 0;
};
struct TPlotView3DEvent : TPlotEvent {};
class IPlotEventListener {
public:
  virtual ~IPlotEventListener() = default;
  virtual void PlotEvent(TPlotEvent& Event) = 0;
};

// The picture behind a chart: the whole panel, or only the chart rectangle (Inside).
class TBackImage {
public:
  std::shared_ptr<TBitmap> Graphic;
  bool Inside = false;
  int Left = 0, Top = 0;  // offset of pbmCustom
  TPlotBackImageMode Mode = pbmStretch;
  bool HasGraphic() const { return Graphic && !Graphic->Empty(); }
};

// Where the copies of a W x H picture go in R: one stretched over R, tiles row by row from
// its corner, one centred, or one at the corner moved by (Left, Top). Clip tells that the
// copies must be clipped to R.
std::vector<TRect> BackImagePlaces(TPlotBackImageMode Mode, int W, int H, const TRect& R, int Left, int Top, bool* Clip);
enum TPlotZoomDirection { tzdHorizontal, tzdVertical, tzdBoth };

// A drag: two corners and whether it is going on.
class TZoomPanning : public TPersistent {
public:
  bool Active = false;
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  void Activate(int X, int Y) {
    X0 = X1 = X;
    Y0 = Y1 = Y;
    Active = true;
  }
  void Check() {
    if (X0 > X1) std::swap(X0, X1);
    if (Y0 > Y1) std::swap(Y0, Y1);
  }
};

class TPlotZoom : public TZoomPanning {
public:
  TPlotZoom();
  void Assign(TPersistent* Source) override;
  bool Allow = true;
  bool Animated = false;
  int AnimatedSteps = 8;
  TPlotZoomDirection Direction = tzdBoth;
  TShiftState KeyShift;
  int MinimumPixels = 16;
  TMouseButton MouseButton = TMouseButton::mbLeft;
  bool UpLeftZooms = false;
  TChartPen Pen;
  TChartBrush Brush;
};

class TCustomPlotPanel : public TCustomPanel {
public:
  explicit TCustomPlotPanel(TComponent* AOwner);
  ~TCustomPlotPanel() override;

  // Marks the buffer outdated and asks the window for a paint; repeated calls before the paint
  // cost a flag test (a series filling point by point calls this for every point).
  void Invalidate() override;
  bool AutoRepaint = true;
  bool CancelMouse = false;

  int MarginLeft() const { return FMargins[0]; }
  int MarginTop() const { return FMargins[1]; }
  int MarginRight() const { return FMargins[2]; }
  int MarginBottom() const { return FMargins[3]; }
  void SetMarginLeft(int V) { StoreMargin(0, V); }
  void SetMarginTop(int V) { StoreMargin(1, V); }
  void SetMarginRight(int V) { StoreMargin(2, V); }
  void SetMarginBottom(int V) { StoreMargin(3, V); }
  TPlotUnits MarginUnits() const { return FMarginUnits; }
  void SetMarginUnits(TPlotUnits V);
  TChartHiddenPen Border;
  // Corner radius of the panel: its window region and its frame are rounded (0: square).
  int BorderRound() const { return FBorderRound; }
  void SetBorderRound(int Value);
  // The cursor the control returns to after zoom, panning or leaving (remembered when loaded).
  TCursor RestingCursor = crDefault;
  // The drop shadow of the drawing area (the chart rectangle keeps clear of it).
  TShapeShadow Shadow;
  bool View3D() const { return FView3D; }
  void SetView3D(bool V);
  TView3DOptions View3DOptions;
  bool Monochrome() const { return Canvas3D()->IsMonochrome; }
  void SetMonochrome(bool V);
  bool PrintProportional = true;
  bool Printing = false;

  // The chart rectangle of the last pass.
  TRect ChartRect;
  int ChartWidth = 0, ChartHeight = 0, ChartXCenter = 0, ChartYCenter = 0;
  bool CustomChartRect = false;
  void RecalcWidthHeight();
  void NormaliseChartRect();

  TPlotCanvas* Canvas3D() const { return FCanvas.get(); }
  // Puts another surface in place of the drawing layer's (a recording surface in tests).
  void SetCanvas3D(std::unique_ptr<TPlotCanvas> Canvas);
  // One drawing pass onto a device context: the surface's buffer, then one blit to DC at
  // R's corner.
  void DrawTo(HDC DC, const TRect& R);
  // The chart drawn into a new 32-bit bitmap of R's size, filled with Colour first unless it is
  // white (the caller owns it).
  HBITMAP ChartPicture(const TRect& R, TColor Colour = clWhite);
  // One pass onto another device context, without the buffer; the window repaints afterwards.
  void DrawToOtherCanvas(HDC DC, const TRect& R);
  // Listeners are told of mouse events (in order; one that sets CancelMouse ends a mouse
  // event's round) and of 3D switched on or off.
  std::vector<IPlotEventListener*> Listeners;
  void SendEvent(TPlotEvent& Event);
  TBackImage BackImage;
  TRect DrawingRectangle();
  virtual void DrawChart(const TRect&) {}
  virtual TColor EffectiveBackColor() { return Color(); }

  // Store-and-repaint helpers for the chart objects' fields.
  template <class T>
  void Store(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  void ChildChanged(TObject*) { Invalidate(); }

  // Extended panel: zoom and panning.
  TPanningMode AllowPanning = pmBoth;
  TPlotZoom Zoom;
  TZoomPanning Panning;
  bool Zoomed = false;
  TNotifyEvent OnAfterDraw, OnScroll, OnUndoZoom, OnZoom;
  virtual void UndoZoom() {}

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void DrawBackImage(const TRect& R);
  void WndProc(TMessage& Message) override;
  // A double click whose handler sets CancelMouse ends silently, without the press.
  void DblClick() override;
  void Resize() override;
  void Loaded() override;
  void UpdateBorderRegion();
public:
  // From another panel: border, corners, buffering, printing and margin settings, 3D options,
  // colour, and the background picture, panning and zoom settings.
  void Assign(TPersistent* Source) override;
protected:
  // Older layouts' "AllowZoom", "AnimatedZoom" and "AnimatedZoomSteps" (read, never written).
  // "BorderStyle" is the class library panel's own published property.
  void DefineProperties(TFiler* Filer) override;
  void DrawPanelBackground(const TRect& R);
  void DrawBorderAndBevels(TRect R);
  bool FInvalidatePending = false;

private:
  void StoreMargin(int Index, int Value);
  std::unique_ptr<TPlotCanvas> FCanvas;
  int FMargins[4] = {3, 4, 3, 4};
  TPlotUnits FMarginUnits = muPercent;
  bool FView3D = true;
  int FBorderRound = 0;
  bool FUpdatingRegion = false;
};

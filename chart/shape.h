#pragma once
// The framed elements of a chart (legend, titles, walls, mark boxes) share one shape: brush,
// pen, fill colour, font, bevel, outline style and a drop shadow, drawn over a rectangle, plus
// the rectangle it was last drawn in. Also the small geometry helpers of the panel: rotated
// corners, point in polygon, distance to a segment, character replacement, the check box, and
// the calendar steps of date-time labels.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "chart/chart_pen.h"
#include "chart/gradient.h"
#include "chart/shadow.h"
#include "classlib/extctrls.h"

class TBackImage;
class TCustomPlotPanel;
class TPlotCanvas;

enum TChartObjectShapeStyle { fosRectangle, fosRoundRectangle, fosEllipse };
enum TTextFormat { ttfNormal, ttfHtml };

// The drawing area's flat drop shadow (the panel's): a copy of the outline in the shadow colour,
// moved by the sizes. Shapes cast a TPlotShadow.
class TShapeShadow {
public:
  bool Visible = true;
  TColor Color = TColor(0xC0C0C0);
  int HorizSize = 0, VertSize = 0;
  int Transparency = 0;
  void SetSize(int Value) { HorizSize = VertSize = Value; }
  // Visible with a size that moves it.
  bool Shows() const { return Visible && (HorizSize != 0 || VertSize != 0); }
  // Draws the shadow of R (flat, in the shadow colour) on the surface.
  void DrawRect(TPlotCanvas* Canvas, const TRect& R, bool Ellipse = false) const;
  bool operator==(const TShapeShadow&) const = default;
};

// Brush, pen and visibility, and the chart they repaint.
class TPlotCustomShapeBrushPen : public TPersistent {
public:
  explicit TPlotCustomShapeBrushPen(TCustomPlotPanel* Chart);
  void Assign(TPersistent* Source) override;
  TChartBrush Brush;
  TChartPen Pen;
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  TCustomPlotPanel* ParentChart() const { return FChart; }
  virtual void SetParentChart(TCustomPlotPanel* Chart) { FChart = Chart; }

protected:
  void Repaint();
  TCustomPlotPanel* FChart;
  bool FVisible = true;
};

class TPlotCustomShape : public TPlotCustomShapeBrushPen {
public:
  explicit TPlotCustomShape(TCustomPlotPanel* Chart);
  ~TPlotCustomShape() override;
  void Assign(TPersistent* Source) override;

  TBevelCut Bevel = TBevelCut::bvNone;
  int BevelWidth = 2;
  TColor Color = clWhite;
  TPlotFont Font;
  int RoundSize = 16;
  TPlotShadow Shadow;
  TChartObjectShapeStyle ShapeStyle = fosRectangle;
  TTextFormat TextFormat = ttfNormal;
  int Transparency = 0;
  bool Transparent = false;

  // The fill gradient, made (hidden) on the first read; writing none frees it, anything else
  // is copied.
  TPlotGradient* Gradient();
  void SetGradient(TCustomPlotGradient* Value);
  bool HasGradient() const { return FGradient != nullptr; }
  // The fill picture, made (empty) on the first read; writing none frees it.
  TBackImage* Picture();
  void SetPicture(const TBackImage* Value);
  bool HasPicture() const;

  // The rectangle of the last drawing.
  TRect Bounds;
  int BoundsHeight() const { return Bounds.Bottom - Bounds.Top + 1; }
  int BoundsWidth() const { return Bounds.Right - Bounds.Left + 1; }

  // Blend, shadow, fill (picture, gradient or brush) and outline over R, turned by Angle
  // degrees about its centre (nothing when Transparent); the bevel only unturned.
  void DrawShape(TPlotCanvas* Canvas, const TRect& R, int Depth = 0, double Angle = 0);
  void DrawAtBounds(TPlotCanvas* Canvas) { DrawShape(Canvas, Bounds, 0, 0); }
  // Stored properties of older layouts: "ShadowColor" (a colour name or number) and
  // "ShadowSize" go into Shadow; false for any other name.
  bool ReadLegacyProperty(const std::string& Name, const std::string& Value);

protected:
  // The class of the gradient made on first use (the legend has its own).
  virtual std::unique_ptr<TPlotGradient> CreateGradient();

private:
  void DrawOutline(TPlotCanvas* Canvas, const TRect& R, int Depth, double Angle);
  void DrawPicture(TPlotCanvas* Canvas, const TRect& R);
  std::unique_ptr<TPlotGradient> FGradient;
  std::unique_ptr<TBackImage> FPicture;
};

// The plain shape with its published settings (the legend title is one).
class TPlotShape : public TPlotCustomShape {
public:
  using TPlotCustomShape::TPlotCustomShape;
};

// A shape placed by its owner's layout, or by its own Left and Top (CustomPosition).
class TPlotCustomShapePosition : public TPlotCustomShape {
public:
  using TPlotCustomShape::TPlotCustomShape;
  void Assign(TPersistent* Source) override;
  bool CustomPosition() const { return FCustomPosition; }
  void SetCustomPosition(bool Value);
  int Left() const { return Bounds.Left; }
  int Top() const { return Bounds.Top; }
  // Writing an edge places the shape itself from then on.
  void SetLeft(int Value);
  void SetTop(int Value);

private:
  bool FCustomPosition = false;
};

// The corners of R turned by Angle degrees about its centre: top-left, top-right,
// bottom-right, bottom-left.
std::array<TPoint, 4> RotatedCorners(const TRect& R, double Angle);
// The crossing rule over Points[0..Last]; false when Last < 0.
bool PointInPolygon(TPoint P, const std::vector<TPoint>& Points, int Last);
double DistanceToSegment(TPoint P, TPoint A, TPoint B);
bool PointOnSegment(TPoint P, TPoint A, TPoint B, int Tolerance = 0);
// Every Old replaced by New; a New of character 0 deletes them.
std::string ReplaceChar(const std::string& Text, char Old, char New);
std::string IntegerText(int64_t N);
// The brush in Colour over Background; a patterned brush in the background's own colour would
// not show, so it takes black (white over black).
void ApplyPanelBrush(TCustomPlotPanel* Chart, TColor Colour, const TChartBrush& Brush, TColor Background);
// A 13 x 13 check box (or radio button) at Left, Top.
void DrawCheckBox(TPlotCanvas* Canvas, int Left, int Top, bool IsCheckBox, bool Ticked);

// The chart's hand cursor: screen cursor 2020, registered when the first chart element is made
// (again after a new screen).
constexpr TCursor crPlotHand = 2020;
void InstallPlotHandCursor();

// Calendar steps of date-time labels (index 20 half a month, 21..25 one to six months, 26 a
// year). Values up to 1 January 1900 are left alone.
double TruncToDateStep(int Index, double Value);
double StepLabelValue(double Value, double Step, int Index, bool Up);

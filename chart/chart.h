#pragma once
// The chart control: titles, back wall and legend on top of the axis panel, the click test,
// and the mouse: rectangle zoom and undo, panning with the scroll button, wheel scrolling.
// TChart is the control as the windows' layouts name it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/axis_panel.h"
#include "chart/legend.h"
#include "chart/series_function.h"

// A title above (Title, SubTitle) or below (Foot, SubFoot) the chart rectangle.
class TChartTitle : public TPlotCustomShapePosition {
public:
  explicit TChartTitle(TCustomPlotPanel* Chart);
  void Assign(TPersistent* Source) override;
  std::vector<std::string> Text;
  TAlignment Alignment = TAlignment::taCenter;
  // The frame is as wide as the text (else as the chart rectangle).
  bool AdjustFrame = true;
  int VertMargin = 5;
  bool HasText() const { return !Text.empty(); }
  bool Clicked(int X, int Y) const { return Visible() && PointInRect(Bounds, X, Y); }
};

// A wall of the chart; in 2D only the back wall shows, over the chart rectangle.
class TChartWall : public TPlotCustomShape {
public:
  TChartWall(TCustomPlotPanel* Chart, TColor DefaultColor);
  void Assign(TPersistent* Source) override;
  bool AutoHide = false;
  bool Dark3D = true;
  int EndPosition = 100;  // percent
  int Size = 0;           // pixels; 0 a flat wall
  int StartPosition = 0;  // percent
  TColor DefaultColor() const { return FDefaultColor; }

private:
  TColor FDefaultColor;
};

using TChartAllowScrollEvent = std::function<void(TChartAxis* Sender, double& AMin, double& AMax, bool& AllowScroll)>;
// The ranges a zoom is about to give the four standard axes; an axis the zoom's direction leaves
// out holds its present range.
struct TChartZoomRanges {
  double TopMin, TopMax, BottomMin, BottomMax, LeftMin, LeftMax, RightMin, RightMax;
};
class TCustomChart;
using TChartAllowZoomEvent = std::function<void(TCustomChart* Sender, const TChartZoomRanges& Ranges, bool& AllowZoom)>;
using TChartGetLegendPos = std::function<void(TObject* Sender, int Index, int& X, int& Y, int& XColor)>;
using TChartGetLegendRect = std::function<void(TObject* Sender, TRect& Rect)>;
using TChartGetLegendText = std::function<void(TObject* Sender, TLegendStyle Style, int Index, std::string& Text)>;

enum TChartClickedPart { cpNone, cpLegend, cpAxis, cpSeries, cpTitle, cpFoot, cpChartRect, cpSeriesMarks, cpSubTitle, cpSubFoot, cpAxisTitle };

// What lies under a point: the part, and the series and point, axis or title it belongs to.
struct TChartClickedPartInfo {
  TChartClickedPart Part = cpNone;
  TChartSeries* Series = nullptr;
  int PointIndex = -1;
  TChartAxis* Axis = nullptr;
  TChartTitle* Title = nullptr;
};

using TChartClickAxis = std::function<void(TCustomChart* Sender, TChartAxis* Axis, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TChartClick = std::function<void(TCustomChart* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TChartClickSeries = std::function<void(TCustomChart* Sender, TChartSeries* Series, int ValueIndex, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TChartClickTitle = std::function<void(TCustomChart* Sender, TChartTitle* Title, TMouseButton Button, TShiftState Shift, int X, int Y)>;

class TCustomChart : public TCustomAxisPanel {
public:
  explicit TCustomChart(TComponent* AOwner);
  ~TCustomChart() override;

  TChartTitle Title{this}, SubTitle{this}, Foot{this}, SubFoot{this};
  TChartWall BackWall{this, TColor(0xC0C0C0)}, BottomWall{this, clWhite}, LeftWall{this, TColor(0x80FFFF)},
      RightWall{this, TColor(0xC0C0C0)};
  // The walls' 3D drawing (the chart's View3DWalls).
  void SetWalls3D(bool Value) { Store(View3DWalls, Value); }
  // The thickness of the wall beside an axis (0 in 2D or without walls).
  int WallSizeAt(TChartAxis* Axis) const override;
  TChartLegend Legend{this};
  // The groups a series-groups legend lists.
  std::vector<TSeriesGroup> SeriesGroups;
  TChartSeries* FirstActiveSeries() const;
  // The text of point Index of Series in the legend (empty without a series).
  std::string PointLegendText(TChartSeries* Series, int Index) const;
  // Item Index of the legend as drawn: its raw text through OnGetLegendText.
  std::string FormattedLegendText(int Index);
  TMouseButton ScrollMouseButton = TMouseButton::mbRight;

  // The colour palette by number (0 the default colours); writing another number applies it.
  int ColorPaletteIndex() const { return FColorPaletteIndex; }
  void SetColorPaletteIndex(int Value);
  void StoreColorPaletteIndex(int Value) { FColorPaletteIndex = Value; }

  // Printing: the page rectangle from PrintMargins (percent of the page), or from margins that
  // keep the chart's proportions; drawing into a rectangle of a device context through an
  // anisotropic mapping; one print job on the class library's printer.
  int PrintMargins[4] = {15, 15, 15, 15};
  int PrintResolution = 0;
  std::function<void(TObject* Sender, HDC DC, TRect& R)> OnBeforePrint;
  TRect PrintRectangle(int PageWidth, int PageHeight, double DpiX = 1, double DpiY = 1);
  void PrintOnCanvas(HDC DC, TRect R);
  // One page into PrintRectangle, the document named after the chart; or into Page (printer
  // pixels), the document named Title (the printer's title stays when it is empty).
  void PrintChart();
  void PrintChart(const TRect& Page, const std::string& Title);

  TChartAllowScrollEvent OnAllowScroll;
  // Asked before a zoom changes any range; a zoom refused leaves every range, the saved scales
  // and Zoomed as they were, and no OnZoom follows.
  TChartAllowZoomEvent OnAllowZoom;
  TChartGetLegendPos OnGetLegendPos;
  TChartGetLegendRect OnGetLegendRect;
  TChartGetLegendText OnGetLegendText;
  TChartClickAxis OnClickAxis;
  TChartClick OnClickBackground, OnClickLegend;
  TChartClickSeries OnClickSeries;
  TChartClickTitle OnClickTitle;

  TColor EffectiveBackColor() override;
  bool IsFreeSeriesColor(TColor Colour, bool CheckBackground, const TChartSeries* Except) const override;
  void PrepareChartRect() override;
  void DrawTitlesAndLegend(bool BeforeSeries) override;
  void DrawWalls() override;
  void DrawZoomRectangle() override;
  // With the legend symbol's gradient or shadow visible the symbol draws the box.
  void DrawLegendRectangle(const TRect& R) override;

  // Zoom and panning.
  void ZoomToRectangle();
  void ZoomToValues(double TopMin, double TopMax, double BottomMin, double BottomMax, double LeftMin,
                    double LeftMax, double RightMin, double RightMax);
  void UndoZoom() override;
  bool ScalesSaved() const { return !FNoScalesSaved; }
  void StartZoomOrPan(int X, int Y, TMouseButton Button, TShiftState Shift);
  // The first thing under the point: a custom-placed legend, series points and marks (last
  // series first; with OnlyClickable only series with click events unless OnClickSeries is
  // set), axes and their titles, the legend, the titles, the chart rectangle (with an active
  // series).
  TChartClickedPartInfo PartAt(int X, int Y, bool OnlyClickable = false);
  // Reads a stored property of older layouts ("BackColor"); false for an unknown name.
  bool ReadLegacyProperty(const std::string& Name, const std::string& Value);
  // From another chart: palette, titles, legend, scroll button, walls, printing settings, then
  // the axis panel's copy.
  void Assign(TPersistent* Source) override;
  // Layouts may hold "BackColor" (read only, never written).
  void DefineProperties(TFiler* Filer) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
  struct TSavedScale {
    bool Automatic, AutomaticMinimum, AutomaticMaximum;
    double Minimum, Maximum;
  };
  void SaveScales();
  void DrawWalls3D(int Top, int Bottom);
  // Whether the viewer sees the outer face of the left or the right wall's plane (the wall is
  // then drawn after the series).
  bool SideFacesViewer(bool Right);
  void DrawSideWall(bool Right, int Top, int Bottom);
  bool AnyAxesSeries() const;
  void DrawFacingWalls();
  void SetBackColor(TColor Colour);
  void DrawTitle(TChartTitle& T, bool Top);
  void XorZoomRectangle();
  bool PanAxes(bool HorizontalGroup, int New, int Old);
  void PanAxis(TChartAxis* A, int Old, int New);
  std::vector<TSavedScale> FSavedScales;
  bool FNoScalesSaved = true;
  int FColorPaletteIndex = 0;
};

class TChart : public TCustomChart {
public:
  explicit TChart(TComponent* AOwner) : TCustomChart(AOwner) {}
};

// Makes the chart classes known to the layout reader (call before loading a layout with one).
void RegisterChartClasses();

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

class TChartTitle {
public:
  std::vector<std::string> Text;
  TAlignment Alignment = TAlignment::taCenter;
  bool Visible = true;
  int VertMargin = 5;
  TPlotFont Font;
  TRect Bounds;
};

class TChartWall {
public:
  bool Visible = true;
  bool Transparent = true;
  TColor Color = TColor(0xC0C0C0);
  TChartPen Pen;
};

using TChartAllowScrollEvent = std::function<void(TChartAxis* Sender, double& AMin, double& AMax, bool& AllowScroll)>;
using TChartGetLegendPos = std::function<void(TObject* Sender, int Index, int& X, int& Y, int& XColor)>;
using TChartGetLegendRect = std::function<void(TObject* Sender, TRect& Rect)>;
using TChartGetLegendText = std::function<void(TObject* Sender, TLegendStyle Style, int Index, std::string& Text)>;

enum TChartClickedPart { cpNone, cpLegend, cpAxis, cpSeries, cpTitle, cpFoot, cpChartRect, cpSeriesMarks, cpSubTitle, cpSubFoot, cpAxisTitle };

class TCustomChart : public TCustomAxisPanel {
public:
  explicit TCustomChart(TComponent* AOwner);
  ~TCustomChart() override;

  TChartTitle Title, SubTitle, Foot, SubFoot;
  TChartWall BackWall;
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
  void PrintChart();

  TChartAllowScrollEvent OnAllowScroll;
  TChartGetLegendPos OnGetLegendPos;
  TChartGetLegendRect OnGetLegendRect;
  TChartGetLegendText OnGetLegendText;
  TNotifyEvent OnClickLegend;
  TNotifyEvent OnClickBackground;

  TColor EffectiveBackColor() override;
  void PrepareChartRect() override;
  void DrawTitlesAndLegend(bool BeforeSeries) override;
  void DrawWalls() override;
  void DrawZoomRectangle() override;

  // Zoom and panning.
  void ZoomToRectangle();
  void ZoomToValues(double TopMin, double TopMax, double BottomMin, double BottomMax, double LeftMin,
                    double LeftMax, double RightMin, double RightMax);
  void UndoZoom() override;
  bool ScalesSaved() const { return !FNoScalesSaved; }
  void StartZoomOrPan(int X, int Y, TMouseButton Button, TShiftState Shift);
  TChartClickedPart PartAt(int X, int Y);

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

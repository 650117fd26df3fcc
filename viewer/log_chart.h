#pragma once
// TLogChart: the main chart of a flight log. It styles a chart, owns its 39 series (the others
// reach them by name), shows a loaded log on them, and keeps the value-axis slots, the zoom (with
// its veto) and the panning limits, the time and level marker lines, the event markers chosen in
// the marker windows and the captions drawn after the chart; its markers follow every zoom, pan
// and wheel step. It needs no window: the main window binds its panels and mouse to it, a tool or
// a test draws it off-screen.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "chart/line_series.h"
#include "viewer/axis_slots.h"
#include "viewer/flight_log.h"
#include "viewer/log_series.h"
#include "viewer/settings_file.h"

// The chart's right margin in pixels when no summary panel stands on it.
inline constexpr int LogChartMarginRight = 10;

// The four marker lines: two times and two levels on the left axis, in the order of their series.
enum TMarkerLine : int32_t { mlStart, mlEnd, mlLevel1, mlLevel2 };
// How high a time line stands: while placed it spans the left axis and half again, fixed it spans
// the axis, typed 1.5 times its ends.
enum TTimeLineShape { tlPlacing, tlExact, tlTyped };

// The event markers chosen in the marker windows: the colour of each event code (1..21) marked.
using TEventMarkerChoice = std::map<int32_t, TColor>;
// An event marker drawn: the chart point it stands at, its event code and colour.
struct TEventMarker {
  int32_t Point;
  int32_t Code;
  TColor Colour;
};

// The kinds whose group has a checked series in a model's settings (the twins' windows have no
// GPS, second voltage or servo series).
std::array<bool, AxisKindCount> GroupsShown(const TModelSettings& M, bool Twin);

class TLogChart {
public:
  // Styles Chart and gives it the series (owned by SeriesOwner). Log is the log it shows, View
  // the view options its labels and captions follow; both outlive the chart.
  TLogChart(TChart& Chart, TComponent* SeriesOwner, const TFlightLog& Log, const TViewOptions& View);
  // The chart outlives this: its events stop calling here.
  ~TLogChart();
  TLogChart(const TLogChart&) = delete;
  TLogChart& operator=(const TLogChart&) = delete;

  TChart& Chart() const { return FChart; }
  TLineSeries* Series(TLogSeriesIndex Name) const { return FSeries[size_t(Name)]; }
  TLogCurves Curves() const;
  // The value axis of a slot: 0 the left axis, k custom axis k - 1.
  TChartAxis* SlotAxis(int Slot) const;
  TAxisSlots AxisSlots;

  // Asked before the view changes by a zoom, its undoing, a pan or a wheel step (the window
  // hides its balloons), and after one changed it (the window names the event markers drawn);
  // the markers are redrawn (RedrawMarkerLines) before ViewChanged. A refused zoom asks neither.
  std::function<void()> ViewChanging, ViewChanged;

  // A model's settings on the series: each check box's visibility and colour (the twins' logs
  // never show the Morvin-only series), and the slots derived from them and applied.
  void ApplyModelSeries(const TModelSettings& M, bool Twin);
  // The pen widths of the marker lines, the event markers and the curves.
  void ApplyLineWidths(const std::array<int32_t, 3>& Widths);
  // The series' names (the legend) shown or hidden.
  void ShowSeriesNames(bool Show) { FChart.Legend.SetVisible(Show); }
  // The visible range of the left axis (the event markers span it); a repaint to come.
  std::pair<double, double> LeftAxisRange() const {
    return {FChart.LeftAxis()->Minimum(), FChart.LeftAxis()->Maximum()};
  }
  void Repaint() { FChart.Invalidate(); }
  // No log yet: the time lines off and empty, no axis, legend or walls.
  void ShowEmpty();
  // The loaded log on the series: the last log's lines and curves gone, the curves' values taken
  // over, the view fitted to the data, the slots' axes shown and the zero line drawn.
  void ShowLog(TLogCurveSet& CurveValues);
  // The custom axes placed for the slots in use; with no slot in use every axis, the time axis,
  // the legend and the walls hidden, else those of the used slots shown once the chart holds data.
  void LayoutSlotAxes();
  // The value axes fitted to their slots' curves.
  void FitSlotAxes();
  // The data range of the shown curves, and the view fitted to it.
  void UpdateDataRange();
  void FitToData();
  std::array<float, 4> DataRange{};  // time from, to; value from, to
  // Sets Axis to Min..Max in an order the axis accepts; an empty range changes nothing.
  static void SetAxisRange(TChartAxis* Axis, double Max, double Min);

  // The mouse on the chart: its last position, the right button held (the wheel zooms the value
  // axes), panning started with the right button, the axis of the slot column under a click
  // underlined with its grid shown, the wheel step (the markers follow the view it changed).
  int LastMouseX = 0, LastMouseY = 0;
  bool RightButtonHeld = false;
  void StartPanning();
  void HighlightSlotAxisAt(int X);
  void Wheel(int WheelDelta, bool Ctrl);
  void ZoomValueAxes(float Factor);
  // The rectangle zoom's veto: allowed when at least one slot in use would get a span at or above
  // its zoom limit (Ranges: the standard axes' new ranges; the custom axes follow the rectangle).
  bool ZoomAllowed(const TChartZoomRanges& Ranges) const;
  // The value of a curve under the cursor with its unit ("12,50м"); false when none is there.
  bool ReadCurvesAt(int X, int Y, std::string& Text) const;

  // The marker lines: times in hundredths (whole numbers), levels as values on the left axis;
  // the time origin of the time axis (the start marker while the origin option is on).
  float StartMarkerTime = 0, EndMarkerTime = 0;
  float LevelMarker1 = 0, LevelMarker2 = 0;
  float TimeOrigin = 0;
  TLineSeries* MarkerSeries(TMarkerLine Line) const;
  // The marker line is on the chart (shown and placed).
  bool MarkerShown(TMarkerLine Line) const;
  void DrawTimeLine(TMarkerLine Line, float T, TTimeLineShape Shape);
  void DrawLevelLine(TMarkerLine Line, float L);
  // Every marker drawn again across the present view: the placed time and level lines and the
  // event markers. The chart runs it after every zoom, pan and wheel step.
  void RedrawMarkerLines();
  // Marker lines off and removed: the two times (with the time origin), the two levels.
  void ClearTimeLines();
  void ClearLevelLines();
  // The time origin taken from the start marker, or dropped with the origin option off.
  void ApplyTimeOrigin();

  // The event markers: Choice kept and drawn, a line at each of the first ten chart points of the
  // log whose event code is chosen, in the code's colour, across the left axis's visible range.
  void ShowEventMarkers(TEventMarkerChoice Choice);
  // The markers drawn, in the order of their series (at most ten).
  const std::vector<TEventMarker>& EventMarkers() const { return FEventMarkers; }
  // The line of event marker N (0..9) in the order the markers are drawn.
  TLineSeries* EventMarkerLine(int N) const { return FEventMarkerSeries[size_t(N)]; }
  // The event-marker lines shown or hidden (the view option), whatever is chosen.
  void ShowEventMarkerLines(bool Show);

  // Where the chart goes on a page of PageWidth x PageHeight printer pixels: the window's chart
  // scaled alike across and down (so that its texts, legend rows, lines and captions sit on the
  // page as on the screen), as wide as the page within side margins of 5 %, below a top margin
  // of 10 %; a chart too tall for that is fitted to 80 % of the page's height instead.
  TRect PageRectangle(int PageWidth, int PageHeight, int DpiX, int DpiY) const;
  // The chart printed on one page of the class library's printer in PageRectangle, the document
  // named Title; exceptions of the print (a file not chosen) pass on.
  void Print(const std::string& Title);

private:
  void Build(TComponent* SeriesOwner);
  void HideAxes();
  void ShowSlotAxes();
  TSlotAxesLayout PlaceSlotAxes();
  // The range the custom axis of slot Slot (1..4) takes in a rectangle zoom: that of the
  // rectangle's edges on it while a shown curve uses it, else its own.
  std::pair<double, double> ZoomedCustomRange(int Slot) const;
  void Zoomed();
  void UndoneZoom();
  void Scrolled();
  // A wheel step's change of the view; false when it changed nothing.
  bool WheelStep(int WheelDelta, bool Ctrl);
  void DrawEventMarkers();
  void LabelTime(TChartAxis* Axis, std::string& Text);
  void DrawCaptions();
  void Changing() const;
  void Changed();
  bool TimeOriginOn() const { return FView.ZeroMarker; }

  TChart& FChart;
  const TFlightLog& FLog;
  const TViewOptions& FView;
  std::array<TLineSeries*, LogSeriesCount> FSeries{};
  // The ten series of the event markers, in the order they are used.
  std::array<TLineSeries*, 10> FEventMarkerSeries{};
  TEventMarkerChoice FEventMarkerChoice;
  std::vector<TEventMarker> FEventMarkers;
  float FPanLimitMax = 0, FPanLimitMin = 0;
  std::array<float, 2> FRememberedLeftRange{};
};

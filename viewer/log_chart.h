#pragma once
// TLogChart: the main chart of a flight log. It styles a chart, gives it the 39 series (reached by
// name), shows a loaded log on them, and keeps the value-axis slots, the zoom and the panning
// limits, the time and level marker lines and the captions drawn after the chart. It needs no
// window: the main window binds its panels and mouse to it, a tool or a test draws it off-screen.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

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
  TLineSeries* Series(int32_t Index) const { return FSeries[size_t(Index)]; }
  TLogCurves Curves() const;
  // The value axis of a slot: 0 the left axis, k custom axis k - 1.
  TChartAxis* SlotAxis(int Slot) const;
  TAxisSlots AxisSlots;

  // Asked before the view changes by a zoom, its undoing or a pan (the window hides its
  // balloons), and after a zoom, its undoing or a pan step (the event markers follow the left
  // axis); the marker lines are redrawn before ViewChanged.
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
  // underlined with its grid shown, the wheel step (true when the marker lines are to follow).
  int LastMouseX = 0, LastMouseY = 0;
  bool RightButtonHeld = false;
  void StartPanning();
  void HighlightSlotAxisAt(int X);
  bool Wheel(int WheelDelta, bool Ctrl);
  void ZoomValueAxes(float Factor);
  // The value of a curve under the cursor with its unit ("12,50м"); false when none is there.
  bool ReadCurvesAt(int X, int Y, std::string& Text) const;
  // The ranges of a rectangle zoom, the last accepted one (a refused zoom returns to them).
  std::array<float, 12> SavedZoomRanges{};
  void SaveZoomRanges();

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
  // Every placed marker line drawn again across the present view.
  void RedrawMarkerLines();
  // Marker lines off and removed: the two times (with the time origin), the two levels.
  void ClearTimeLines();
  void ClearLevelLines();
  // The time origin taken from the start marker, or dropped with the origin option off.
  void ApplyTimeOrigin();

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
  // The axes a rectangle zoom changes, in the order of SavedZoomRanges.
  std::array<TChartAxis*, 6> ZoomedAxes() const;
  void Zoomed();
  void UndoneZoom();
  void Scrolled();
  void LabelTime(TChartAxis* Axis, std::string& Text);
  void DrawCaptions();
  void Changing() const;
  void Changed();
  bool TimeOriginOn() const { return FView.ZeroMarker; }

  TChart& FChart;
  const TFlightLog& FLog;
  const TViewOptions& FView;
  std::array<TLineSeries*, LogSeriesCount> FSeries{};
  float FPanLimitMax = 0, FPanLimitMin = 0;
  std::array<float, 2> FRememberedLeftRange{};
};

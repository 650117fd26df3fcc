#pragma once
// The axis panel: the series list, the standard and custom axes, the series' bounds per axis
// and the drawing pass (background, titles and legend, axes behind, series in list order,
// titles after the series, the zoom rectangle).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/axis.h"
#include "chart/plot_panel.h"

class TChartSeries;

using TAxisOnGetLabel =
    std::function<void(TChartAxis* Sender, TChartSeries* Series, int32_t ValueIndex, std::string& LabelText)>;
using TAxisOnGetNextLabel = std::function<void(TChartAxis* Sender, int32_t LabelIndex, double& LabelValue, bool& Stop)>;
using TSeriesNotifyEvent = std::function<void(TChartSeries* Sender)>;

// The chart's custom axes, in creation order.
class TChartCustomAxes {
public:
  explicit TChartCustomAxes(TCustomAxisPanel* Chart) : FChart(Chart) {}
  TChartAxis* Add();
  int Count() const { return int(FItems.size()); }
  // Raises for an index outside the collection.
  TChartAxis* AxisAt(int i) const;
  TChartAxis* operator[](int i) const { return AxisAt(i); }
  void Clear() { FItems.clear(); }
  // The newest axis leaves the chart (series on it go back to the standard axes).
  void RemoveLast();

private:
  TCustomAxisPanel* FChart;
  std::vector<std::unique_ptr<TChartAxis>> FItems;
};

// Paging: at most MaxPointsPerPage points of the fullest series shown at once (0: all), page
// Current (from 1) of the chart's PageCount.
class TChartPage : public TPersistent {
public:
  explicit TChartPage(TCustomAxisPanel* Chart) : FChart(Chart) {}
  bool AutoScale() const { return FAutoScale; }
  void SetAutoScale(bool Value);
  int Current() const { return FCurrent; }
  // Cut to 1..PageCount; a change repaints and fires the chart's OnPageChange.
  void SetCurrent(int Value);
  int MaxPointsPerPage() const { return FMaxPointsPerPage; }
  // Below 0 raises "MaxPointsPerPage must be >= 0"; the current page stays within the pages.
  void SetMaxPointsPerPage(int Value);
  bool ScaleLastPage() const { return FScaleLastPage; }
  void SetScaleLastPage(bool Value);
  void Assign(TPersistent* Source) override;

private:
  TCustomAxisPanel* FChart;
  bool FAutoScale = false;
  int FCurrent = 1;
  int FMaxPointsPerPage = 0;
  bool FScaleLastPage = true;
};

class TCustomAxisPanel : public TCustomPlotPanel {
public:
  explicit TCustomAxisPanel(TComponent* AOwner);
  ~TCustomAxisPanel() override;

  // Series.
  int NumSeries() const { return int(FSeries.size()); }
  TChartSeries* SeriesAt(int i) const { return FSeries[size_t(i)]; }
  const std::vector<TChartSeries*>& SeriesList() const { return FSeries; }
  void AttachSeries(TChartSeries* S);
  void DetachSeries(TChartSeries* S);
  int NumActiveSeries() const;
  // The largest PointCount of the active series (0 without).
  int32_t LargestPointCount() const;
  // Among the active series on A (any series on A when none is active there): the first, and
  // the first with the most points.
  TChartSeries* FirstSeriesOnAxis(TChartAxis* A) const;
  TChartSeries* FullestSeriesOnAxis(TChartAxis* A) const;
  bool NoActiveSeriesOn(TChartAxis* A) const;
  TChartSeries* LegendSeriesAt(int i, bool OnlyActive) const;

  // Axes: bottom, top, left, right, depth, depth-top, then the custom axes.
  TChartAxis* BottomAxis() const { return FAxes[0]; }
  TChartAxis* TopAxis() const { return FAxes[1]; }
  TChartAxis* LeftAxis() const { return FAxes[2]; }
  TChartAxis* RightAxis() const { return FAxes[3]; }
  TChartAxis* DepthAxis() const { return FAxes[4]; }
  TChartAxis* DepthTopAxis() const { return FAxes[5]; }
  const std::vector<TChartAxis*>& AllAxes() const { return FAxes; }
  TChartCustomAxes CustomAxes{this};
  void AxisAdded(TChartAxis* A) { FAxes.push_back(A); }
  void AxisRemoved(TChartAxis* A);
  void FollowMasterRange(TChartAxis* A);
  bool AxisHasSeries(TChartAxis* A) const;
  bool AxisShown(TChartAxis* A) const;
  double SeriesBound(TChartAxis* A, bool Smallest) const;
  double SmallestXOn(TChartAxis* A) const { return SeriesBound(A, true); }
  double LargestXOn(TChartAxis* A) const { return SeriesBound(A, false); }
  double SmallestYOn(TChartAxis* A) const { return SeriesBound(A, true); }
  double LargestYOn(TChartAxis* A) const { return SeriesBound(A, false); }

  // Colours: the palette (none: the 20 default colours) and the colours of series without one.
  std::vector<TColor> ColorPalette;
  TColor PaletteColor(int i) const;
  virtual bool IsFreeSeriesColor(TColor Colour, bool CheckBackground, const TChartSeries* Except) const;
  TColor FreeSeriesColor(bool CheckBackground, const TChartSeries* Except) const;
  void ReassignAutoColors();

  // Set by the legend while it draws: its box colour, and the pen its symbols use (none: each
  // series' own).
  TColor LegendColor = clWhite;
  TChartPen* LegendPen = nullptr;

  // Pages.
  TChartPage Pages{this};
  TNotifyEvent OnPageChange;
  int PageCount() const;
  // The index of the first point of the current page.
  int32_t PageStart() const { return (Pages.Current() - 1) * Pages.MaxPointsPerPage(); }
  // The indexes of S's points on the current page (-1, -1 without points).
  void SeriesPageRange(TChartSeries* S, int32_t& First, int32_t& Last) const;

  // From another axis panel: the axes (custom ones made alike), pages, palette and switches,
  // then the panel's settings.
  void Assign(TPersistent* Source) override;
  // Older layouts' "MaxPointsPerPage", "Page" and "ScaleLastPage" go to Pages (never written).
  void DefineProperties(TFiler* Filer) override;

  bool AxisBehind = true;
  // The thickness of the wall beside an axis (0 without walls; the chart control has walls).
  virtual int WallSizeAt(TChartAxis*) const { return 0; }
  bool AxisVisible = true;
  bool ClipPoints = true;
  bool View3DWalls = true;

  TAxisOnGetLabel OnGetAxisLabel;
  TAxisOnGetNextLabel OnGetNextAxisLabel;
  TSeriesNotifyEvent OnAddSeries, OnRemoveSeries;
  TNotifyEvent OnBeforeDrawChart, OnBeforeDrawAxes, OnBeforeDrawSeries;

  // Depth in 3D: one series' depth in tenths of a percent of the chart width (1..100; other
  // values raise and leave it), whether series are put one behind the other, and the depths of
  // the pass (a series' and the whole chart's, in pixels; 0 in 2D).
  int Chart3DPercent() const { return FChart3DPercent; }
  void SetChart3DPercent(int Value);
  bool ApplyZOrder = true;
  int SeriesWidth3D = 0, SeriesHeight3D = 0, Width3D = 0, Height3D = 0;
  int MaxZOrder = 0;
  // Gives the active series their depth order (the first series furthest back).
  void OrderSeriesDepth();
  void Compute3DSizes();

  // The drawing pass.
  void DrawChart(const TRect& R) override;
  void LayoutAxes();
  void UpdateAllPixelRanges();
  virtual void PrepareChartRect() {
    Compute3DSizes();
    NormaliseChartRect();
  }
  virtual void DrawTitlesAndLegend(bool) {}
  virtual void DrawWalls() {}
  // A series' legend symbol box with the pen and brush in force (outlined once more over a
  // clear brush when it has the legend's own colour).
  virtual void DrawLegendRectangle(const TRect& R);
  virtual void DrawZoomRectangle() {}
  void DrawAllAxes();
  void DrawAllSeries();
  void DrawOneSeries(TChartSeries* S);
  // In 3D, the active series standing at one depth are drawn together point by point.
  void DrawSeriesGroup(TChartSeries* S);
  // Follows the mouse over the active series, the last first (their cursors and enter/leave
  // events); true when it is over a point of any of them.
  bool TrackSeriesMouse(int X, int Y);
  // Whether the chart rectangle at depth Z, as projected, winds the viewer's way (the chart
  // is seen from behind at that depth); always false in 2D.
  virtual bool FacesViewer(int Z);
  // The series' margins and the axes' pixel offsets taken from each axis' working range.
  void ApplySeriesMargins(TChartAxis* A);

  // Measures a text block: widest line (lines split at character 13) and the line count.
  int TextBlockWidth(const std::string& Text, int* Lines = nullptr);
  // The widest line of the mark texts of the active series' points whose mark is shown.
  int WidestMarkText();

protected:
  int FChart3DPercent = 15;
  std::vector<TChartSeries*> FSeries;
  std::vector<TChartAxis*> FAxes;
  std::vector<std::unique_ptr<TChartAxis>> FStandardAxes;
};

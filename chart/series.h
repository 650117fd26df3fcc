#pragma once
// The common base of every chart series: its points (value lists, labels, colours)
// and the operations that add, delete, sort and clear them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "chart/marks.h"
#include "chart/value_list.h"
#include "classlib/controls.h"
#include "classlib/persistent.h"

class TCustomAxisPanel;
class TChartAxis;
class TPlotCanvas;
class TStream;
class TPlotFunction;

enum THorizAxis { aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis };
enum TVertAxis { aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis };

// Anything that belongs to a chart: a component the chart lists and draws.
class TCustomChartElement : public TComponent {
public:
  explicit TCustomChartElement(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  bool Active() const { return FActive; }
  virtual void SetActive(bool Value);
  TCustomAxisPanel* ParentChart() const { return FParentChart; }
  // Joins the chart's series list (or leaves it with none).
  virtual void SetParentChart(TCustomAxisPanel* Value);
  bool ShowInEditor = true;

  // Asks the chart to draw again; nothing happens without a chart.
  virtual void Repaint();

protected:
  bool FActive = true;
  TCustomAxisPanel* FParentChart = nullptr;
};

class TCustomChartSeries : public TCustomChartElement {
public:
  using TCustomChartElement::TCustomChartElement;
  bool ShowInLegend = true;
  const std::string& Title() const { return FTitle; }
  virtual void SetTitle(const std::string& Value);
  // Kept from older layouts: a free text and six style flags (bits 0 to 5).
  std::string Identifier;
  uint8_t StyleFlags = 0;
  // From another series: ShowInLegend, Title, the style flags and Identifier, then Active,
  // the brush and the line pen.
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

protected:
  std::string FTitle;
};

class TChartSeries : public TCustomChartSeries {
public:
  using TSeriesOnBeforeAdd = std::function<bool(TChartSeries* Sender)>;
  using TSeriesOnAfterAdd = std::function<void(TChartSeries* Sender, int32_t ValueIndex)>;
  using TSeriesOnClear = std::function<void(TChartSeries* Sender)>;

  explicit TChartSeries(TComponent* AOwner = nullptr);
  ~TChartSeries() override;
  TChartSeries(const TChartSeries&) = delete;
  TChartSeries& operator=(const TChartSeries&) = delete;

  // Adding points; each returns the new point's index, or -1 when OnBeforeAdd refused.
  virtual int32_t AddPointXY(double X, double Y, const std::string& Label = std::string(),
                             TColor Colour = AutoColor);
  int32_t AppendPointY(double Y, const std::string& Label, TColor Colour = AutoColor);
  // AppendPointY without label or colour; the common case of filling a curve costs a
  // few stores per point.
  int32_t AppendPointY(double Y) {
    if (!OnBeforeAdd && !FPointColors && PointLabels.Count() == 0 && FAllValueLists.Count() == 2 &&
        FXValues->IsIndexSequence() && FXValues->Order != loDescending) {
      const int32_t index = FXValues->Count();
      FXValues->AppendValue(double(index));
      FYValues->AppendValue(Y);
      if (UpdateDepth == 0) PointAdded(index);
      return index;
    }
    return AddPointXY(double(PointCount()), Y);
  }
  // AppendPointY(Y[i]) for i = 0 .. Count - 1.
  void AppendPointsY(const double* Y, int32_t Count);
  virtual int32_t AddPoint(double Value, const std::string& Label = std::string(),
                           TColor Colour = AutoColor);
  virtual int32_t AddNullPoint(const std::string& Label = std::string());
  virtual int32_t AddNullPointXY(double X, double Y, const std::string& Label = std::string());

  // Reading points (no range checks: 0 <= i < PointCount).
  int32_t PointCount() const { return FXValues->Count(); }
  virtual int32_t NumPoints() const { return PointCount(); }
  virtual double PointX(int32_t i) const { return FXValues->Value(i); }
  virtual double PointY(int32_t i) const { return FYValues->Value(i); }
  double MandatoryValue(int32_t i) const { return MandatoryList()->Value(i); }
  TColor RawPointColor(int32_t i) const;
  virtual TColor PointColor(int32_t i) const;
  bool IsNullPoint(int32_t i) const { return PointColor(i) == clNone; }
  std::string PointLabel(int32_t i) const { return PointLabels.GetLabel(i); }
  bool HasPointColors() const { return FPointColors != nullptr; }

  // Removing points.
  virtual void DeletePoint(int32_t i);
  virtual void DeletePoints(int32_t Start, int32_t Quantity, bool RenumberX = false);
  virtual void ClearPoints();
  virtual void ExchangePoints(int32_t A, int32_t B);
  virtual void SortPoints();

  // Extremes for the axes (cached by the value lists).
  virtual double LargestX() { return FXValues->Highest(); }
  virtual double SmallestX() { return FXValues->Lowest(); }
  virtual double LargestY() { return FYValues->Highest(); }
  virtual double SmallestY() { return FYValues->Lowest(); }

  // Makes room for n points in every value list at once; the lists other than X take their
  // arrays now.
  void ReservePoints(int32_t n);
  // Binds the Y values of an empty series to Source, which the series owns from then on (X
  // stays the point's index); YSourceChanged takes in the points the source has added since.
  void SetYSource(std::unique_ptr<TChartValueSource> Source);
  void YSourceChanged();

  void BeginUpdate() { ++UpdateDepth; }
  void EndUpdate();

  TChartValueList* XValues() const { return FXValues; }
  TChartValueList* YValues() const { return FYValues; }
  TChartValueList* MandatoryList() const { return YMandatory ? FYValues : FXValues; }
  TChartValueList* OtherList() const { return YMandatory ? FXValues : FYValues; }
  TChartValueLists& AllValueLists() { return FAllValueLists; }
  TChartValueList* ValueListByName(const std::string& Name) const;

  TColor SeriesColor() const { return FSeriesColor == AutoColor ? AssignedColor : FSeriesColor; }
  // No colour of its own: the chart gives it one of its palette.
  bool HasAutomaticColor() const { return FSeriesColor == AutoColor; }
  virtual void SetSeriesColor(TColor Value);
  bool ColorEachPoint() const { return FColorEachPoint; }
  void SetColorEachPoint(bool Value);

  // Called by a value list when one of its values changed place.
  void ValueModified(int32_t Index);
  // Where the points come from instead of code: other series, in order. DataSource is the
  // first. A source series tells its dependants of every change, and they take its points
  // again; a destroyed source is forgotten by its dependants.
  const std::vector<TComponent*>& DataSources() const { return FDataSources; }
  TComponent* DataSource() const { return FDataSources.empty() ? nullptr : FDataSources[0]; }
  void SetDataSource(TComponent* Value);
  // Links C (after emptying the list when Replace); raises for a source the series cannot
  // take or a circular link. The result is C's index, or -1 when it was linked already.
  int32_t SetDataSourceChecked(TComponent* C, bool Replace);
  int32_t AddDataSource(TComponent* C);
  void RemoveDataSource(TComponent* C);
  void ClearDataSources();
  void UnlinkSeriesSources();
  bool CanUseAsSource(TComponent* C) const;
  const std::vector<TChartSeries*>& DependentSeries() const { return FDependents; }
  // The series' data-source settings changed: its points are taken from its sources again.
  virtual void DataSourceChanged();
  // The fields of the data source that give the points' colours and labels; a new text makes
  // the series take its points again.
  const std::string& ColorSource() const { return FColorSource; }
  void SetColorSource(const std::string& Value);
  const std::string& XLabelsSource() const { return FXLabelsSource; }
  void SetXLabelsSource(const std::string& Value);
  // The points of Source copied into this series (its own points are cleared first).
  void RefillFromSeries(TChartSeries* Source);
  // Point i of Source added to this series: X, Y and the further values (CopyPointValues), then
  // its colour and label (CopyPoint). The result is the new index.
  int32_t CopyPointValues(TChartSeries* Source, int32_t i);
  int32_t CopyPoint(TChartSeries* Source, int32_t i);
  // Point i of a source series was deleted (-1: several): the copy goes too.
  virtual void SourcePointDeleted(TChartSeries* Source, int32_t i);
  bool AcceptsAsSourceOf(const TChartSeries* S) const { return S != this; }
  // No function, or one that takes S.
  bool AcceptsSeriesSource(TChartSeries* S) const;
  // When dependants take this series' points again: on delete, modify, insert, clear.
  enum : uint8_t { rtDelete = 1, rtModify = 2, rtInsert = 4, rtClear = 8 };
  uint8_t RefreshTriggers = rtDelete | rtModify | rtInsert | rtClear;
  // The function computing the points from the data sources, or none. The series owns it:
  // attaching another frees the current one.
  TPlotFunction* PointFunction() const { return FFunction; }
  virtual void AttachFunction(TPlotFunction* F);
  // A function over the whole range adds one point in the middle (else a level line).
  bool SinglePointRange = true;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A form writes the series' named function inside the series.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // Copies settings, colours, labels and points (or the data sources) of another series.
  void Assign(TPersistent* Source) override;
  // Resolves the data-source names read from a layout.
  void Loaded() override;

  // Axes.
  THorizAxis HorizAxis() const { return FHorizAxis; }
  void SetHorizAxis(THorizAxis Value);
  TVertAxis VertAxis() const { return FVertAxis; }
  void SetVertAxis(TVertAxis Value);
  TChartAxis* CustomVertAxis() const { return FCustomVertAxis; }
  void SetCustomVertAxis(TChartAxis* Value);
  TChartAxis* CustomHorizAxis() const { return FCustomHorizAxis; }
  void SetCustomHorizAxis(TChartAxis* Value);
  TChartAxis* GetHorizAxis() const;
  TChartAxis* GetVertAxis() const;
  virtual bool UsesAxes() const { return true; }
  bool UsesAxis(const TChartAxis* Axis) const;

  // Screen positions through the series' axes (after a drawing pass laid them out).
  virtual int PointScreenX(int32_t i) const;
  virtual int PointScreenY(int32_t i) const;
  int XValueToScreen(double X) const;
  int YValueToScreen(double Y) const;
  double HorizPixelToValue(int Pixel) const;
  double VertPixelToValue(int Pixel) const;

  // Before and after the series draws its points in a pass (the chart calls them around the
  // points and marks of the series).
  ::TNotifyEvent BeforeDrawValues, AfterDrawValues;
  virtual void BeforeDrawPoints() { if (BeforeDrawValues) BeforeDrawValues(this); }
  virtual void AfterDrawPoints() { if (AfterDrawValues) AfterDrawValues(this); }

  // The mouse over the series' points: the chart shows Cursor (0: its own) while the mouse is
  // over a point and tells OnMouseEnter and OnMouseLeave.
  TCursor Cursor = 0;
  bool MouseInside = false;
  ::TNotifyEvent OnMouseEnter, OnMouseLeave;
  // The point drawn at (X, Y), or -1 (the base has no points on screen).
  virtual int32_t PointAtScreen(int, int) { return -1; }
  // True when the mouse at (X, Y) is over a point of a series that watches the mouse.
  bool TrackMouse(int X, int Y);

  // Presses on the series' points.
  std::function<void(TChartSeries* Sender, int32_t ValueIndex, TMouseButton Button, TShiftState Shift, int X, int Y)>
      OnClick, OnDblClick;
  virtual bool HasClickHandlers() const { return OnClick || OnDblClick; }
  // The shown point drawn within 3 pixels of (X, Y), or -1.
  virtual int32_t Clicked(int X, int Y);

  // Drawing: the visible index range, the points in drawing order, the legend symbol.
  virtual void ComputeVisibleRange();
  bool DrawsForward() const;
  virtual void DrawVisiblePoints();
  virtual void DrawPoint(int32_t) {}
  virtual void DrawLegendSymbol(int32_t ValueIndex, const TRect& R);
  // Horizontal and vertical pixel margins the series asks of its axes.
  virtual void HorizontalMarginsNeeded(int& Left, int& Right) { Left = Right = 0; }
  virtual void VerticalMarginsNeeded(int& Top, int& Bottom) { Top = Bottom = 0; }
  bool DrawToEdge = true;
  bool ClipToVisible = true;

  // The styles a gallery offers for the series kind ("Normal" first), and style Index of them
  // applied to S (the base has only "Normal", which changes nothing).
  virtual std::vector<std::string> ListSubStyles() const;
  virtual void ApplySubStyle(TChartSeries* S, int Index) { (void)S; (void)Index; }

  // The component name, or "Series" and the series' place in its chart counted from 1.
  std::string DefaultSeriesName() const;
  // Title with every column separator (character 6) as a blank, or the default name.
  std::string SeriesTitleText() const;

  // Sample points, to preview a series that has no data: NumValues of them (0: SampleCountSetting
  // when positive, else SampleCount); a negative number raises "FillSampleValues NumValues must
  // be > 0".
  int32_t SampleCountSetting = 0;
  virtual int32_t SampleCount() const { return 25; }
  void FillSamplePoints(int32_t NumValues);
  virtual void AddSamplePoints(int32_t NumValues, bool OnlyValues);
  // Four sample points with every second mark shown small, each point in its own colour.
  void PreparePreview(bool Enabled);

  // Depth in 3D: the series' own depth in pixels (-1: the chart's depth of one series), its
  // depth order (-1: given by the chart in list order), and where the pass puts it in depth.
  int Depth = -1;
  int ZOrderSetting = -1;
  int ZIndex = 0, StartZ = 0, MiddleZ = 0, EndZ = 0;
  int EffectiveZOrder() const { return ZOrderSetting == -1 ? ZIndex : ZOrderSetting; }
  void ComputeDepthPositions(int SeriesDepth) {
    StartZ = SeriesDepth * ZIndex;
    EndZ = StartZ + (Depth == -1 ? SeriesDepth : Depth);
    MiddleZ = (StartZ + EndZ) / 2;
  }

  // Texts of a point: in its mark, as a percentage, in a legend line.
  std::string ValueFormat;
  std::string PercentFormat;
  std::function<void(TChartSeries* Sender, int32_t ValueIndex, std::string& Text)> OnGetMarkText;
  std::string MarkText(int32_t i);
  std::string PercentText(int32_t i, bool WithTotal);
  std::string LegendItemText(int32_t i, TLegendTextStyle Style);
  std::unique_ptr<TSeriesMarks> Marks;

  TLabelsList PointLabels;
  TColor AssignedColor = AutoColor;
  bool YMandatory = true;
  int32_t UpdateDepth = 0;
  int32_t FirstShown = -1;
  int32_t LastShown = -1;

  TSeriesOnBeforeAdd OnBeforeAdd;
  TSeriesOnAfterAdd OnAfterAdd;
  TSeriesOnClear OnClearValues;

  // Stored points: a form keeps the binary property "Data" when AlwaysStoreData is set, or when
  // the points came from a stored form and NeverStoreData is not set. Points added by code are
  // filled again at run time and are not stored.
  bool NeverStoreData = false;
  bool AlwaysStoreData = false;
  bool DataFromStream = false;
  void DefineProperties(TFiler* Filer) override;
  virtual void WriteDataStream(TStream& Stream);
  // Replaces the points with the stored ones; a damaged block raises the stream read error and
  // keeps the points read before it.
  void ReadDataStream(TStream& Stream);

protected:
  enum TNotifyEvent { neDelete, neModify, neAdd, neClear, neRefresh };
  virtual void PointAdded(int32_t Index);
  virtual void NotifyDependents(TNotifyEvent Event, int32_t Index);
  virtual void EmptyPointLists();
  void EnsurePointColors();

private:
  friend class TPlotFunction;
  TPlotFunction* FFunction = nullptr;
  std::vector<TComponent*> FDataSources;
  std::vector<TChartSeries*> FDependents;
  std::vector<std::string> FPendingSourceNames;
  std::string FColorSource, FXLabelsSource;
  bool FRefilling = false;
  // Leaves every link: its sources forget it as a dependant, its dependants forget it as a source.
  void ForgetSources();
  TChartValueLists FAllValueLists;
  TChartValueList* FXValues = nullptr;
  TChartValueList* FYValues = nullptr;
  std::unique_ptr<std::vector<TColor>> FPointColors;
  TColor FSeriesColor = AutoColor;
  bool FColorEachPoint = false;
  THorizAxis FHorizAxis = aBottomAxis;
  TVertAxis FVertAxis = aLeftAxis;
  TChartAxis* FCustomVertAxis = nullptr;
  TChartAxis* FCustomHorizAxis = nullptr;
};

#pragma once
// Series computed from other series: the function base with its period loop (groups of points
// or of X range, one computed point per group), the base of components that fill one series
// (series sources), and named groups of series switched together.
#include <cstdint>
#include <string>
#include <vector>

#include "chart/series.h"

enum TFunctionPeriodStyle { psNumPoints, psRange };
enum TFunctionPeriodAlign { paFirst, paCenter, paLast };

// The function of a series: it computes the series' points from its data sources whenever the
// sources or the function's settings change. A function created with a series as its owner
// becomes that series' function (computed at the next change); AttachFunction computes at once.
class TPlotFunction : public TComponent {
public:
  explicit TPlotFunction(TComponent* AOwner = nullptr);
  ~TPlotFunction() override;

  double Period() const { return FPeriod; }
  // Raises "Function Period should be >= 0" for a negative value or one that is not a number;
  // a changed value recalculates the series.
  void SetPeriod(double Value);
  TFunctionPeriodStyle PeriodStyle = psNumPoints;
  TFunctionPeriodAlign PeriodAlign = paCenter;
  void SetPeriodStyle(TFunctionPeriodStyle Value);
  void SetPeriodAlign(TFunctionPeriodAlign Value);
  // While set, changes do not recalculate.
  bool FunctionSuspended = false;
  // The function computes without a data source.
  bool NeedsNoSource = false;

  TChartSeries* FunctionSeries() const { return FSeries; }
  // Moves the function to another series (none: the series forgets it without freeing it).
  void SetFunctionSeries(TChartSeries* Value);
  // The settings changed: the series takes its points again.
  void FunctionChanged();
  // Period, PeriodStyle and PeriodAlign of another function.
  void Assign(TPersistent* Source) override;

  // Clears the function's series and computes its points from Source (with several data
  // sources, point by point across all of them).
  virtual void RecalculateFrom(TChartSeries* Source);
  // The value of points First..Last of Source (-1, -1: all points). The base computes nothing.
  virtual double FunctionValue(TChartSeries*, int32_t, int32_t) { return 0; }
  // The value of point i across the sources. The base computes nothing.
  virtual double FunctionValueAcross(const std::vector<TComponent*>&, int32_t) { return 0; }
  // Called when the series clears its points.
  virtual void FunctionCleared() {}
  virtual bool AcceptsSource(TChartSeries*) { return true; }
  // In a form layout a function is written inside its series and takes it as its parent.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  // Every series of the chart shows its preview points.
  virtual void PreviewAllSeries(TCustomAxisPanel* Chart);

protected:
  virtual void AddPeriodPoint(TChartSeries* Source, int32_t First, int32_t Last, double Position);
  virtual void AddWholeRangePoint(TChartSeries* Source, TChartValueList* L);
  virtual void AddPointsByPeriod(TChartSeries* Source, TChartValueList* L);
  virtual void AddFunctionPoints(TChartSeries* Source, TChartValueList* L);
  void AddFunctionPoint(bool SourceVertical, double Position, double Value);

private:
  friend class TChartSeries;
  TChartSeries* FSeries = nullptr;
  double FPeriod = 0;
};

// The base of components that fill one series (a file, a device, a table): while active it
// loads its series' points; closing it empties the series. The series lists it as its data
// source.
class TPlotSeriesSource : public TComponent {
public:
  explicit TPlotSeriesSource(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  ~TPlotSeriesSource() override;

  bool SourceActive() const { return FActive; }
  // On: loads the series (unless being read from a form); off: empties it (unless the source or
  // the series is going).
  virtual void SetSourceActive(bool Value);
  TChartSeries* SourceSeries() const { return FSeries; }
  // The series this source fills; it takes this source as its data source (none: the old
  // series has no data source any more).
  void SetSourceSeries(TChartSeries* Value);

  virtual bool IsAvailableFor(TCustomAxisPanel*) { return true; }
  virtual std::string SourceDescription() { return std::string(); }
  virtual bool HasNewData() { return false; }
  // A series whose data source is of this source's class.
  virtual bool FeedsSeries(TChartSeries* S);
  virtual void CloseSource();
  virtual void LoadSource() {}
  virtual void OpenSource();
  // Loads again when active and not being read.
  void RefreshSource();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TChartSeries;
  bool FActive = false;
  TChartSeries* FSeries = nullptr;
};

enum TSeriesGroupActive { gaYes, gaNo, gaSome };

class TSeriesGroup {
public:
  std::string Name;
  std::vector<TChartSeries*> Series;
  TSeriesGroupActive Active() const;
  // gaYes shows every series of the group, gaNo hides them; gaSome changes nothing.
  void SetActive(TSeriesGroupActive Value);
};

// Makes functions and series sources known to form streaming (their published settings).
void RegisterSeriesLinkClasses();

// A new group named "Group" and its number among the groups.
TSeriesGroup& AddSeriesGroup(std::vector<TSeriesGroup>& Groups);

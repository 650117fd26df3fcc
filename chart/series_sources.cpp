// A series' links to its data sources, the properties a layout stores beside the published
// ones (Identifier, Style, DataSources, the custom axes by index) and copying one series into
// another.
#include <algorithm>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/series.h"
#include "chart/series_function.h"
#include "classlib/filer.h"

namespace {
// Removes each entry equal to X and keeps the order of the rest; a vector without X is left as it
// is.
template <class T>
void Erase(std::vector<T>& V, const T& X) {
  V.erase(std::remove(V.begin(), V.end(), X), V.end());
}
// The series S takes its points (directly or further up) from Of.
bool DependsOn(const TChartSeries* S, const TChartSeries* Of) {
  // Walks up the source links recursively and passes over sources that are not series. No list of
  // visited series is kept, so the walk relies on the links above S being free of loops.
  for (TComponent* c : S->DataSources()) {
    auto* src = dynamic_cast<TChartSeries*>(c);
    if (src == Of || (src && DependsOn(src, Of))) return true;
  }
  return false;
}
}  // namespace

// ---- the custom series' own stored properties and copying ----

void TCustomChartSeries::DefineProperties(TFiler* Filer) {
  TCustomChartElement::DefineProperties(Filer);
  Filer->DefineProperty(
      "Identifier", [this](TReader* R) { Identifier = R->ReadString(); },
      [this](TWriter* W) { W->WriteString(Identifier); }, !Identifier.empty());
  // Reading keeps the low six bits, so a stored 65 (0x41) comes back as 1. A StyleFlags of 0 is
  // not written.
  Filer->DefineProperty(
      "Style", [this](TReader* R) { StyleFlags = uint8_t(R->ReadInteger() & 0x3F); },
      [this](TWriter* W) { W->WriteInteger(StyleFlags); }, StyleFlags != 0);
}

void TCustomChartSeries::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TCustomChartSeries*>(Source);
  if (!s) return TComponent::Assign(Source);
  ShowInLegend = s->ShowInLegend;
  SetTitle(s->Title());
  StyleFlags = s->StyleFlags;
  Identifier = s->Identifier;
  SetActive(s->Active());
  Tag = s->Tag;
}

// ---- data sources ----

bool TChartSeries::AcceptsSeriesSource(TChartSeries* S) const { return !FFunction || FFunction->AcceptsSource(S); }

// Null, this series itself and components that are not series are refused; a series must also suit
// the function, if there is one.
bool TChartSeries::CanUseAsSource(TComponent* C) const {
  auto* s = dynamic_cast<TChartSeries*>(C);
  return C != this && s && AcceptsSeriesSource(s);
}

// Null goes through RemoveDataSource with the current DataSource(), which empties the whole source
// list, not one entry.
void TChartSeries::SetDataSource(TComponent* Value) {
  if (Value)
    SetDataSourceChecked(Value, true);
  else if (DataSource())
    RemoveDataSource(DataSource());
}

// Returns the new source's index, or -1 when C is null or already linked. The checks come before
// the old sources are cleared, so an exception raised by them leaves the links as they were.
int32_t TChartSeries::SetDataSourceChecked(TComponent* C, bool Replace) {
  if (!C) return -1;
  if (ParentChart()) {
    // The chart takes series it can use, and source components available for it.
    auto* src = dynamic_cast<TPlotSeriesSource*>(C);
    if (!CanUseAsSource(C) && !(src && src->IsAvailableFor(ParentChart())))
      throw ChartException(FormatChartMessage(chartmsg::NoValidDataSource, {C->Name().empty() ? C->ClassName() : C->Name()}));
  } else if (!CanUseAsSource(C)) {
    throw ChartException(chartmsg::NoParentChart);
  }
  if (std::find(FDataSources.begin(), FDataSources.end(), C) != FDataSources.end()) return -1;
  // Looks for the opposite link: if B already takes its points from A, giving B to A as a source
  // would make each refill the other, so it is refused.
  if (auto* s = dynamic_cast<TChartSeries*>(C); s && DependsOn(s, this))
    throw ChartException(chartmsg::CircularSeries);
  // During loading the sources add up instead of replacing each other. Otherwise the clearing
  // comes before AddDataSource, so the new source gets index 0.
  if (Replace && !ComponentState().Contains(TComponentStateItem::csLoading)) ClearDataSources();
  const int32_t i = AddDataSource(C);
  DataSourceChanged();
  return i;
}

// Links C without checking for duplicates, loops or suitability and without refilling; callers
// check first where needed and call DataSourceChanged afterwards. Clearing DataFromStream marks
// the points as derived, so a later ClearDataSources removes them.
int32_t TChartSeries::AddDataSource(TComponent* C) {
  if (!C) return -1;
  FDataSources.push_back(C);
  DataFromStream = false;
  if (auto* s = dynamic_cast<TChartSeries*>(C)) {
    // The back link is held once even if the source is listed twice; a second entry would make
    // NotifyDependents copy each added point twice.
    if (std::find(s->FDependents.begin(), s->FDependents.end(), this) == s->FDependents.end())
      s->FDependents.push_back(this);
  } else {
    // The list holds plain pointers, so the series asks to be told of C's destruction;
    // Notification then takes the pointer out.
    FreeNotification(C);
    if (auto* src = dynamic_cast<TPlotSeriesSource*>(C); src && src->FSeries != this) {
      // The source leaves the series it filled before and fills this one.
      const bool wasActive = src->SourceActive();
      // The source is closed while it still belongs to its previous series and opened again after
      // FSeries names this one, so it is not open during the move.
      src->CloseSource();
      TChartSeries* previous = src->FSeries;
      // Ownership moves along if the previous series owned the source; a source with another owner
      // keeps it.
      if (previous && src->Owner() == previous) InsertComponent(src);
      if (previous) {
        previous->RemoveFreeNotification(src);
        Erase(previous->FDataSources, C);
      }
      src->FSeries = this;
      FreeNotification(src);
      if (wasActive) src->OpenSource();
    }
  }
  return int32_t(FDataSources.size()) - 1;
}

// Removes just the back links held by the source series. FDataSources stays filled, and both
// callers empty it after this call, since the loop here needs it.
void TChartSeries::UnlinkSeriesSources() {
  for (TComponent* c : FDataSources)
    if (auto* s = dynamic_cast<TChartSeries*>(c)) Erase(s->FDependents, this);
}

void TChartSeries::ClearDataSources() {
  UnlinkSeriesSources();
  FDataSources.clear();
  // Points read from a stream are the series' own data and survive the loss of its sources; points
  // derived from a source go with it.
  if (!DataFromStream) ClearPoints();
}

// Does nothing while the series is being destroyed. Removing the component that DataSource()
// returns drops the whole list, while removing another one takes out that link alone; either way
// the series is then refilled from what remains.
void TChartSeries::RemoveDataSource(TComponent* C) {
  if (ComponentState().Contains(TComponentStateItem::csDestroying)) return;
  if (C && !dynamic_cast<TChartSeries*>(C)) RemoveFreeNotification(C);
  // A source component that fed this series forgets it.
  if (auto* src = dynamic_cast<TPlotSeriesSource*>(C); src && C == DataSource() && src->FSeries == this) {
    src->RemoveFreeNotification(this);
    src->FSeries = nullptr;
  }
  if (C && C == DataSource()) {
    ClearDataSources();
  } else if (auto* s = dynamic_cast<TChartSeries*>(C)) {
    Erase(s->FDependents, this);
    Erase(FDataSources, C);
  } else {
    Erase(FDataSources, C);
  }
  DataSourceChanged();
}

void TChartSeries::DataSourceChanged() {
  // What the chart does for a series whose data source changed, done by the series itself so
  // that a series without a chart follows its sources too.
  if (UpdateDepth > 0 || ComponentState().Contains(TComponentStateItem::csLoading)) {
    // While loading, the sources may not be resolved yet; Loaded calls this method again.
    Repaint();
    return;
  }
  if (auto* first = dynamic_cast<TChartSeries*>(DataSource())) {
    RefillFromSeries(first);
  } else if (auto* src = dynamic_cast<TPlotSeriesSource*>(DataSource())) {
    src->RefreshSource();
  } else if (!DataSource() && FFunction && FFunction->NeedsNoSource && !FRefilling) {
    // A function that needs no source is computed from the series itself. FRefilling keeps a
    // nested call from starting a second computation, and it must be reset on failure too, or
    // later refills would be turned away.
    FRefilling = true;
    BeginUpdate();
    try {
      ClearPoints();
      FFunction->RecalculateFrom(this);
    } catch (...) {
      --UpdateDepth;
      FRefilling = false;
      throw;
    }
    --UpdateDepth;
    FRefilling = false;
  }
  Repaint();
}

// Replaces the points with the function's result over Source, or with copies of its points if
// there is no function. A call made while a refill is running returns at once. The old points go
// first, so a Source that is not accepted leaves the series empty.
void TChartSeries::RefillFromSeries(TChartSeries* Source) {
  if (!Source || FRefilling) return;
  FRefilling = true;
  BeginUpdate();
  try {
    ClearPoints();
    if (FFunction) {
      XValues()->SetDateTime(Source->XValues()->DateTime());
      YValues()->SetDateTime(Source->YValues()->DateTime());
      FFunction->RecalculateFrom(Source);
    } else if (AcceptsAsSourceOf(Source)) {
      const int32_t n = Source->PointCount();
      ReservePoints(n);
      for (int32_t i = 0; i < n; ++i) CopyPoint(Source, i);
    }
  } catch (...) {
    EndUpdate();
    FRefilling = false;
    throw;
  }
  // FRefilling is still set during EndUpdate, so a refill of this series set off from there is
  // ignored.
  EndUpdate();
  FRefilling = false;
}

int32_t TChartSeries::CopyPointValues(TChartSeries* Source, int32_t i) {
  double x = Source->XValues()->Value(i), y = Source->YValues()->Value(i);
  // Series of different orientation exchange the two values: a horizontal source's point (5, 2)
  // becomes (2, 5) here.
  if (Source->YMandatory != YMandatory) std::swap(x, y);
  // AddValue decides the position, which need not be the end of the list; the other lists insert
  // at the index it returns, so that one index means the same point in all of them.
  const int32_t index = XValues()->AddValue(x);
  YValues()->InsertValueAt(index, y);
  // Lists the source lacks receive 0, because a skipped list would fall one entry behind the
  // others.
  for (int32_t k = 2; k < FAllValueLists.Count(); ++k) {
    const double v = k < Source->FAllValueLists.Count() ? Source->FAllValueLists.ValueListAt(k)->Value(i) : 0;
    FAllValueLists.ValueListAt(k)->InsertValueAt(index, v);
  }
  return index;
}

int32_t TChartSeries::CopyPoint(TChartSeries* Source, int32_t i) {
  const int32_t index = CopyPointValues(Source, i);
  if (FPointColors || (Source->FPointColors && size_t(i) < Source->FPointColors->size())) {
    // Every point has a colour entry once the list exists (the new one too).
    if (!FPointColors) FPointColors = std::make_unique<std::vector<TColor>>(size_t(PointCount() - 1), AutoColor);
    // The point's values are already in, so a colour list made just above starts one short of
    // PointCount(): with 5 points before and 6 now it begins with 5 AutoColor entries, and this
    // insert makes 6.
    FPointColors->insert(FPointColors->begin() + index, Source->RawPointColor(i));
  }
  // Once this series has labels, a point without one is inserted too, so that later labels stay
  // with their points.
  if (i < Source->PointLabels.Count() || PointLabels.Count() > 0) PointLabels.InsertLabel(index, Source->PointLabel(i));
  if (UpdateDepth == 0) PointAdded(index);
  return index;
}

// Expects the source to have dropped the point already: with 5 copies here and 4 points left
// there, copy i is deleted, while 5 against 3 leads to a refill.
void TChartSeries::SourcePointDeleted(TChartSeries* Source, int32_t i) {
  // The copy of point i goes with it; when several went (or the copies do not match one to
  // one), the points are taken again.
  if (i >= 0 && i < PointCount() && PointCount() == Source->PointCount() + 1)
    DeletePoint(i);
  else
    RefillFromSeries(Source);
}

void TChartSeries::NotifyDependents(TNotifyEvent Event, int32_t Index) {
  if (UpdateDepth > 0) return;
  // Runs over a copy of the list, since a dependent may link or unlink itself while it responds.
  for (TChartSeries* d : std::vector<TChartSeries*>(FDependents)) {
    switch (Event) {
      case neClear:
        if (d->RefreshTriggers & rtClear) d->ClearPoints();
        break;
      case neAdd:
        // A function series is computed again when its sources are refreshed (at the end of an
        // update block, on a modification, or when the function changes).
        if ((d->RefreshTriggers & rtInsert) && !d->FFunction) d->CopyPoint(this, Index);
        break;
      case neDelete:
        if ((d->RefreshTriggers & rtDelete) && !d->FFunction) d->SourcePointDeleted(this, Index);
        break;
      case neModify:
        if (d->RefreshTriggers & rtModify) d->RefillFromSeries(this);
        break;
      case neRefresh:
        // A refresh is passed on whatever RefreshTriggers says.
        d->RefillFromSeries(this);
        break;
    }
  }
}

// The replaced function is deleted, after both links to it are cut so that its destruction finds
// no way back to this series. Null leaves the series without a function, and it then copies its
// source's points.
void TChartSeries::AttachFunction(TPlotFunction* F) {
  if (F == FFunction) return;
  if (TPlotFunction* old = FFunction) {
    FFunction = nullptr;
    old->FSeries = nullptr;
    delete old;
  }
  FFunction = F;
  if (F) {
    // A function serves one series at a time, so the series that held F lets go of it.
    if (F->FSeries && F->FSeries != this && F->FSeries->FFunction == F) F->FSeries->FFunction = nullptr;
    F->FSeries = this;
    if (!F->Owner()) InsertComponent(F);
    DataFromStream = false;
  }
  DataSourceChanged();
}

void TChartSeries::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomChartSeries::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FFunction) FFunction = nullptr;
  // Links between series are recorded on both sides and undone through FDependents, so a removed
  // series is passed over here.
  if (!dynamic_cast<TChartSeries*>(AComponent)) Erase(FDataSources, AComponent);
}

void TChartSeries::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  TCustomChartSeries::GetChildren(Proc, Root);
  if (FFunction && !FFunction->Name().empty() && (FFunction->Owner() == Root || FFunction->Owner() == this))
    Proc(FFunction);
}

// Cuts the links in both directions without clearing points or refilling, unlike ClearDataSources.
void TChartSeries::ForgetSources() {
  UnlinkSeriesSources();
  for (TComponent* c : FDataSources)
    if (auto* src = dynamic_cast<TPlotSeriesSource*>(c); src && src->FSeries == this) src->FSeries = nullptr;
  FDataSources.clear();
  // The cast gives both arguments the same element type, which Erase needs to deduce T.
  for (TChartSeries* d : std::vector<TChartSeries*>(FDependents)) Erase(d->FDataSources, static_cast<TComponent*>(this));
  FDependents.clear();
}

// ---- the series' stored links and copying ----

void TChartSeries::SetColorSource(const std::string& Value) {
  if (Value == FColorSource) return;
  FColorSource = Value;
  DataSourceChanged();
}

void TChartSeries::SetXLabelsSource(const std::string& Value) {
  if (Value == FXLabelsSource) return;
  FXLabelsSource = Value;
  DataSourceChanged();
}

std::vector<std::string> TChartSeries::ListSubStyles() const { return {chartmsg::StyleNormal}; }

void TChartSeries::DefineProperties(TFiler* Filer) {
  TCustomChartSeries::DefineProperties(Filer);
  Filer->DefineProperty(
      "DataSources",
      [this](TReader* R) {
        // Names are just collected here, as the components they refer to may not have been read
        // yet; Loaded looks them up.
        FPendingSourceNames.clear();
        R->ReadListBegin();
        while (!R->EndOfList()) FPendingSourceNames.push_back(R->ReadString());
        R->ReadListEnd();
      },
      [this](TWriter* W) {
        W->WriteListBegin();
        for (TComponent* c : FDataSources) W->WriteString(c->Name());
        W->WriteListEnd();
      },
      FDataSources.size() > 1);
  // Gives -1 when there is no chart or the axis is not among its custom axes.
  auto axisIndex = [this](TChartAxis* A) {
    if (!ParentChart()) return -1;
    for (int i = 0; i < ParentChart()->CustomAxes.Count(); ++i)
      if (ParentChart()->CustomAxes.AxisAt(i) == A) return i;
    return -1;
  };
  auto needChart = [this]() -> TCustomAxisPanel& {
    if (!ParentChart()) throw ChartException(chartmsg::NoParentChart);
    return *ParentChart();
  };
  Filer->DefineProperty(
      "CustomHorizAxis", [this, needChart](TReader* R) { SetCustomHorizAxis(needChart().CustomAxes.AxisAt(R->ReadInteger())); },
      [this, axisIndex](TWriter* W) { W->WriteInteger(axisIndex(FCustomHorizAxis)); }, FCustomHorizAxis != nullptr);
  Filer->DefineProperty(
      "CustomVertAxis", [this, needChart](TReader* R) { SetCustomVertAxis(needChart().CustomAxes.AxisAt(R->ReadInteger())); },
      [this, axisIndex](TWriter* W) { W->WriteInteger(axisIndex(FCustomVertAxis)); }, FCustomVertAxis != nullptr);
  Filer->DefineBinaryProperty(
      "Data", [this](TStream& S) { ReadDataStream(S); }, [this](TStream& S) { WriteDataStream(S); },
      AlwaysStoreData || (DataFromStream && !NeverStoreData));
}

void TChartSeries::Loaded() {
  TCustomChartSeries::Loaded();
  if (!FPendingSourceNames.empty()) {
    ClearDataSources();
    // Names that the owner cannot find are dropped, and the others are linked in their stored
    // order.
    for (const std::string& n : FPendingSourceNames)
      if (Owner())
        if (TComponent* c = Owner()->FindComponent(n)) AddDataSource(c);
    FPendingSourceNames.clear();
  }
  // Calls made during loading just repainted, so the refill is made up for here, also when no
  // names were pending.
  DataSourceChanged();
}

void TChartSeries::Assign(TPersistent* Source) {
  TCustomChartSeries::Assign(Source);
  auto* s = dynamic_cast<TChartSeries*>(Source);
  if (!s || s == this) return;
  // the series' settings
  ClearDataSources();
  // With different orientation the lists are crossed, so that the settings of the source's value
  // list reach the value list here.
  TChartValueList* x = s->YMandatory == YMandatory ? s->XValues() : s->YValues();
  TChartValueList* y = s->YMandatory == YMandatory ? s->YValues() : s->XValues();
  XValues()->Assign(x);
  YValues()->Assign(y);
  FXLabelsSource = s->FXLabelsSource;  // the refill below follows them
  FColorSource = s->FColorSource;
  const int32_t lists = std::min(FAllValueLists.Count(), s->FAllValueLists.Count());
  for (int32_t k = 2; k < lists; ++k) FAllValueLists.ValueListAt(k)->Assign(s->FAllValueLists.ValueListAt(k));
  Marks->Assign(s->Marks.get());
  // An automatic colour is passed on as AutoColor and not as the colour it currently shows, so it
  // stays automatic.
  SetSeriesColor(s->HasAutomaticColor() ? AutoColor : s->SeriesColor());
  AssignedColor = s->AssignedColor;
  SetColorEachPoint(s->ColorEachPoint());
  ValueFormat = s->ValueFormat;
  PercentFormat = s->PercentFormat;
  SetCustomHorizAxis(s->CustomHorizAxis());
  SetHorizAxis(s->HorizAxis());
  SetCustomVertAxis(s->CustomVertAxis());
  SetVertAxis(s->VertAxis());
  RefreshTriggers = s->RefreshTriggers;
  Cursor = s->Cursor;
  // the function leaves its series for this one
  if (s->FFunction && !FFunction) {
    TPlotFunction* f = s->FFunction;
    // The source series loses its function. Both links are cut first, so AttachFunction finds no
    // other holder, and ownership moves if the source series had it.
    s->FFunction = nullptr;
    f->FSeries = nullptr;
    if (f->Owner() == s) InsertComponent(f);
    AttachFunction(f);
  }
  // Has to follow AttachFunction, which clears this flag.
  DataFromStream = s->DataFromStream;
  // A source with points of its own has them copied; one that is itself fed by sources passes on
  // the links instead, and the final DataSourceChanged fills this series from them.
  if (!s->DataSource() || s->DataFromStream) {
    RefillFromSeries(s);
  } else {
    for (TComponent* c : s->FDataSources) AddDataSource(c);
  }
  DataSourceChanged();
}

// A series' links to its data sources, the properties a layout stores beside the published
// ones (Identifier, Style, DataSources, the custom axes by index) and copying one series into
// another.
#include <algorithm>

#include "chart/axis_panel.h"
#include "chart/chart_messages.h"
#include "chart/series.h"
#include "classlib/filer.h"

namespace {
template <class T>
void Erase(std::vector<T>& V, const T& X) {
  V.erase(std::remove(V.begin(), V.end(), X), V.end());
}
// The series S takes its points (directly or further up) from Of.
bool DependsOn(const TChartSeries* S, const TChartSeries* Of) {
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

bool TChartSeries::CanUseAsSource(TComponent* C) const {
  return C != this && dynamic_cast<TChartSeries*>(C) != nullptr;
}

void TChartSeries::SetDataSource(TComponent* Value) {
  if (Value)
    SetDataSourceChecked(Value, true);
  else if (DataSource())
    RemoveDataSource(DataSource());
}

int32_t TChartSeries::SetDataSourceChecked(TComponent* C, bool Replace) {
  if (!C) return -1;
  if (ParentChart()) {
    auto* s = dynamic_cast<TChartSeries*>(C);
    if (!s || s == this)
      throw ChartException(FormatChartMessage(chartmsg::NoValidDataSource, {C->Name().empty() ? C->ClassName() : C->Name()}));
  } else if (!CanUseAsSource(C)) {
    throw ChartException(chartmsg::NoParentChart);
  }
  if (std::find(FDataSources.begin(), FDataSources.end(), C) != FDataSources.end()) return -1;
  if (auto* s = dynamic_cast<TChartSeries*>(C); s && DependsOn(s, this))
    throw ChartException(FormatChartMessage(chartmsg::NoValidDataSource, {C->Name().empty() ? C->ClassName() : C->Name()}));
  if (Replace && !ComponentState().Contains(TComponentStateItem::csLoading)) ClearDataSources();
  const int32_t i = AddDataSource(C);
  DataSourceChanged();
  return i;
}

int32_t TChartSeries::AddDataSource(TComponent* C) {
  if (!C) return -1;
  FDataSources.push_back(C);
  DataFromStream = false;
  if (auto* s = dynamic_cast<TChartSeries*>(C)) {
    if (std::find(s->FDependents.begin(), s->FDependents.end(), this) == s->FDependents.end())
      s->FDependents.push_back(this);
  }
  return int32_t(FDataSources.size()) - 1;
}

void TChartSeries::UnlinkSeriesSources() {
  for (TComponent* c : FDataSources)
    if (auto* s = dynamic_cast<TChartSeries*>(c)) Erase(s->FDependents, this);
}

void TChartSeries::ClearDataSources() {
  UnlinkSeriesSources();
  FDataSources.clear();
  if (!DataFromStream) ClearPoints();
}

void TChartSeries::RemoveDataSource(TComponent* C) {
  if (ComponentState().Contains(TComponentStateItem::csDestroying)) return;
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
  auto* first = dynamic_cast<TChartSeries*>(DataSource());
  if (first) RefillFromSeries(first);
  Repaint();
}

void TChartSeries::RefillFromSeries(TChartSeries* Source) {
  if (!Source || FRefilling) return;
  FRefilling = true;
  BeginUpdate();
  try {
    ClearPoints();
    XValues()->SetDateTime(Source->XValues()->DateTime());
    YValues()->SetDateTime(Source->YValues()->DateTime());
    const int32_t n = Source->PointCount();
    ReservePoints(n);
    for (int32_t i = 0; i < n; ++i)
      AddPointXY(Source->PointX(i), Source->PointY(i), Source->PointLabel(i), Source->RawPointColor(i));
  } catch (...) {
    EndUpdate();
    FRefilling = false;
    throw;
  }
  EndUpdate();
  FRefilling = false;
}

void TChartSeries::NotifyDependents(TNotifyEvent, int32_t) {
  // every point change reaches the series that take their points from this one
  for (TChartSeries* d : std::vector<TChartSeries*>(FDependents))
    if (UpdateDepth == 0) d->DataSourceChanged();
}

void TChartSeries::ForgetSources() {
  UnlinkSeriesSources();
  FDataSources.clear();
  for (TChartSeries* d : std::vector<TChartSeries*>(FDependents)) Erase(d->FDataSources, static_cast<TComponent*>(this));
  FDependents.clear();
}

// ---- the series' stored links and copying ----

void TChartSeries::DefineProperties(TFiler* Filer) {
  TCustomChartSeries::DefineProperties(Filer);
  Filer->DefineProperty(
      "DataSources",
      [this](TReader* R) {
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
    for (const std::string& n : FPendingSourceNames)
      if (Owner())
        if (TComponent* c = Owner()->FindComponent(n)) AddDataSource(c);
    FPendingSourceNames.clear();
  }
  DataSourceChanged();
}

void TChartSeries::Assign(TPersistent* Source) {
  TCustomChartSeries::Assign(Source);
  auto* s = dynamic_cast<TChartSeries*>(Source);
  if (!s) return;
  ClearDataSources();
  TChartValueList* x = s->YMandatory == YMandatory ? s->XValues() : s->YValues();
  TChartValueList* y = s->YMandatory == YMandatory ? s->YValues() : s->XValues();
  XValues()->Assign(x);
  YValues()->Assign(y);
  SetSeriesColor(s->HasAutomaticColor() ? AutoColor : s->SeriesColor());
  AssignedColor = s->AssignedColor;
  SetColorEachPoint(s->ColorEachPoint());
  ValueFormat = s->ValueFormat;
  PercentFormat = s->PercentFormat;
  SetCustomHorizAxis(s->CustomHorizAxis());
  SetHorizAxis(s->HorizAxis());
  SetCustomVertAxis(s->CustomVertAxis());
  SetVertAxis(s->VertAxis());
  DataFromStream = s->DataFromStream;
  if (!s->DataSource() || s->DataFromStream) {
    RefillFromSeries(s);
  } else {
    for (TComponent* c : s->FDataSources) AddDataSource(c);
  }
  DataSourceChanged();
}

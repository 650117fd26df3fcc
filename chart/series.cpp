#include "chart/series.h"

#include <strings.h>

#include <cstdio>

#include "chart/sort_helpers.h"

void TCustomChartElement::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  Repaint();
}

void TCustomChartSeries::SetTitle(const std::string& Value) {
  if (FTitle == Value) return;
  FTitle = Value;
  Repaint();
}

TChartSeries::TChartSeries() {
  FXValues = new TChartValueList(this, "X");
  FXValues->Order = loAscending;
  FYValues = new TChartValueList(this, "Y");
  FYValues->Order = loNone;
}

TChartSeries::~TChartSeries() {
  FirstShown = LastShown = -1;
  EmptyPointLists();
}

int32_t TChartSeries::AddPointXY(double X, double Y, const std::string& Label, TColor Colour) {
  FXValues->PendingValue = X;
  FYValues->PendingValue = Y;
  if (OnBeforeAdd && !OnBeforeAdd(this)) return -1;
  const int32_t index = FXValues->InsertPendingValue();
  FYValues->InsertValueAt(index, Y);
  for (int32_t k = 2; k < FAllValueLists.Count(); ++k) {
    TChartValueList* list = FAllValueLists.ValueListAt(k);
    list->InsertValueAt(index, list->PendingValue);
  }
  if (FPointColors) {
    FPointColors->insert(FPointColors->begin() + index, Colour);
  } else if (Colour != AutoColor) {
    EnsurePointColors();
    FPointColors->insert(FPointColors->begin() + index, Colour);
  }
  if (!Label.empty() || PointLabels.Count() > 0) PointLabels.InsertLabel(index, Label);
  if (UpdateDepth == 0) PointAdded(index);
  return index;
}

int32_t TChartSeries::AppendPointY(double Y, const std::string& Label, TColor Colour) {
  return AddPointXY(double(PointCount()), Y, Label, Colour);
}

void TChartSeries::AppendPointsY(const double* Y, int32_t Count) {
  if (UpdateDepth > 0 && !OnBeforeAdd && !FPointColors && PointLabels.Count() == 0 &&
      FAllValueLists.Count() == 2 && FXValues->IsIndexSequence() && FXValues->Order != loDescending) {
    // Inside an update block nothing is told per point: the lists take the values at once.
    FXValues->AppendIndexes(Count);
    FYValues->AppendValues(Y, Count);
    return;
  }
  for (int32_t i = 0; i < Count; ++i) AppendPointY(Y[i]);
}

int32_t TChartSeries::AddPoint(double Value, const std::string& Label, TColor Colour) {
  if (YMandatory) return AddPointXY(double(FXValues->Count()), Value, Label, Colour);
  return AddPointXY(Value, double(FYValues->Count()), Label, Colour);
}

int32_t TChartSeries::AddNullPoint(const std::string& Label) { return AddPoint(0, Label, clNone); }

int32_t TChartSeries::AddNullPointXY(double X, double Y, const std::string& Label) {
  return AddPointXY(X, Y, Label, clNone);
}

void TChartSeries::EnsurePointColors() {
  if (FPointColors) return;
  // Called while a point is being added: its X and Y are stored already, its colour not.
  const int32_t existing = PointCount() - 1;
  FPointColors = std::make_unique<std::vector<TColor>>(size_t(existing), AutoColor);
}

TColor TChartSeries::RawPointColor(int32_t i) const {
  if (!FPointColors || i < 0 || size_t(i) >= FPointColors->size()) return AutoColor;
  return (*FPointColors)[size_t(i)];
}

TColor TChartSeries::PointColor(int32_t i) const {
  const TColor c = RawPointColor(i);
  if (c != AutoColor) return c;
  if (FColorEachPoint) return DefaultSeriesColor(i);
  return SeriesColor();
}

void TChartSeries::PointAdded(int32_t Index) {
  if (OnAfterAdd) OnAfterAdd(this, Index);
  NotifyDependents(neAdd, Index);
  if (Active()) Repaint();
}

void TChartSeries::NotifyDependents(TNotifyEvent, int32_t) {}

void TChartSeries::ValueModified(int32_t Index) {
  if (UpdateDepth == 0) NotifyDependents(neModify, Index);
}

void TChartSeries::DeletePoint(int32_t i) {
  if (i < 0 || i >= PointCount()) {
    char text[128];
    std::snprintf(text, sizeof text, "Series Delete: ValueIndex %d out of bounds (0 to %d).", i,
                  PointCount() - 1);
    throw ChartException(text);
  }
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->DeleteValue(i);
  if (FPointColors && size_t(i) < FPointColors->size()) FPointColors->erase(FPointColors->begin() + i);
  if (i < PointLabels.Count()) PointLabels.DeleteLabel(i);
  NotifyDependents(neDelete, i);
  if (Active()) Repaint();
}

void TChartSeries::DeletePoints(int32_t Start, int32_t Quantity, bool RenumberX) {
  if (Start < 0 || Start >= PointCount() || Quantity < 1) return;
  if (Start + Quantity > PointCount()) Quantity = PointCount() - Start;
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k)
    FAllValueLists.ValueListAt(k)->DeleteRange(Start, Quantity);
  if (FPointColors) {
    const size_t end = std::min(FPointColors->size(), size_t(Start + Quantity));
    if (size_t(Start) < end) FPointColors->erase(FPointColors->begin() + Start, FPointColors->begin() + end);
    if (FPointColors->empty()) FPointColors.reset();
  }
  for (int32_t n = 0; n < Quantity && Start < PointLabels.Count(); ++n) PointLabels.DeleteLabel(Start);
  NotifyDependents(neDelete, -1);
  if (Active()) Repaint();
  if (RenumberX) FXValues->Renumber();
}

void TChartSeries::EmptyPointLists() {
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->EmptyValues();
  FPointColors.reset();
  PointLabels.Clear();
}

void TChartSeries::ClearPoints() {
  FirstShown = LastShown = -1;
  EmptyPointLists();
  if (OnClearValues) OnClearValues(this);
  NotifyDependents(neClear, 0);
  if (Active() && ParentChart()) Repaint();
}

void TChartSeries::ExchangePoints(int32_t A, int32_t B) {
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->ExchangeValues(A, B);
  if (FPointColors) {
    while (FPointColors->size() <= size_t(std::max(A, B))) FPointColors->push_back(AutoColor);
    std::swap((*FPointColors)[size_t(A)], (*FPointColors)[size_t(B)]);
  }
  if (PointLabels.Count() > 0) PointLabels.ExchangeLabels(A, B);
}

void TChartSeries::SortPoints() {
  if (MandatoryList()->Order == loNone) return;
  MandatoryList()->SortValues();
  if (OtherList()->ValueSource().empty()) OtherList()->Renumber();
  Repaint();
}

void TChartSeries::ReservePoints(int32_t n) {
  FXValues->Reserve(n);
  for (int32_t k = 1; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->ReserveArray(n);
}

void TChartSeries::EndUpdate() {
  if (UpdateDepth <= 0) return;
  if (--UpdateDepth == 0) {
    NotifyDependents(neRefresh, 0);
    Repaint();
  }
}

TChartValueList* TChartSeries::ValueListByName(const std::string& Name) const {
  for (int32_t k = 2; k < FAllValueLists.Count(); ++k) {
    TChartValueList* list = FAllValueLists.ValueListAt(k);
    if (strcasecmp(list->Name.c_str(), Name.c_str()) == 0) return list;
  }
  return MandatoryList();
}

void TChartSeries::SetSeriesColor(TColor Value) {
  if (FSeriesColor == AutoColor && Value == AssignedColor) return;
  if (FSeriesColor != Value) {
    FSeriesColor = Value;
    Repaint();
  }
  AssignedColor = FSeriesColor;
}

void TChartSeries::SetColorEachPoint(bool Value) {
  if (FColorEachPoint == Value) return;
  FColorEachPoint = Value;
  Repaint();
}

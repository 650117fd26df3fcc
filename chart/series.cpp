/*
 * Stores a chart series' points in parallel value lists, with a colour list made on demand and
 * separate labels, and turns them into visible ranges, screen positions and texts. Every add,
 * delete, exchange or sort must treat the lists alike, because one index names the same point in
 * each of them. Changes reach dependent series through NotifyDependents and the chart through
 * Repaint; inside BeginUpdate and EndUpdate, adding a point reports nothing, and the outermost
 * EndUpdate sends one refresh. Drawing and hit tests first need ComputeVisibleRange, which sets
 * FirstShown and LastShown from the horizontal axis.
 */
#include "chart/series.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/chart_messages.h"

#include "chart/axis.h"
#include "chart/axis_panel.h"
#include "chart/plot_canvas.h"
#include "chart/series_function.h"
#include "chart/series_stream.h"
#include "chart/sort_helpers.h"
#include "classlib/filer.h"
#include "classlib/numbers.h"
#include "classlib/sysutils.h"

// Detaches from the old chart before attaching to the new one. FParentChart is null while
// AttachSeries runs and is set only afterwards. An element that is not a TChartSeries joins no
// series list and only gets the pointer.
void TCustomChartElement::SetParentChart(TCustomAxisPanel* Value) {
  if (FParentChart == Value) return;
  auto* self = dynamic_cast<TChartSeries*>(this);
  if (FParentChart && self) FParentChart->DetachSeries(self);
  FParentChart = nullptr;
  if (Value && self) Value->AttachSeries(self);
  FParentChart = Value;
}

void TCustomChartElement::Repaint() {
  if (FParentChart) FParentChart->Invalidate();
}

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

// X must be created before Y: other methods take list 0 as X and list 1 as Y, and start at 2 for
// the further lists.
TChartSeries::TChartSeries(TComponent* AOwner) : TCustomChartSeries(AOwner) {
  ValueFormat = chartmsg::DefValueFormat;
  PercentFormat = chartmsg::DefPercentFormat;
  Marks = std::make_unique<TSeriesMarks>(this);
  FXValues = new TChartValueList(this, chartmsg::ValuesX);
  FXValues->Order = loAscending;
  FYValues = new TChartValueList(this, chartmsg::ValuesY);
  FYValues->Order = loNone;
}

TChartSeries::~TChartSeries() {
  Destroying();
  FirstShown = LastShown = -1;
  // Both pointers between series and function are cut before the delete, so neither object can
  // reach the other while the function is destroyed.
  if (TPlotFunction* f = FFunction) {
    FFunction = nullptr;
    f->FSeries = nullptr;
    delete f;
  }
  ForgetSources();
  SetParentChart(nullptr);
  // In a destructor this virtual call runs this class's version, even for a derived series.
  EmptyPointLists();
}

// The X list chooses the index from its pending value and order; every other list then inserts at
// that same index. A refusal by OnBeforeAdd returns before anything is stored.
int32_t TChartSeries::AddPointXY(double X, double Y, const std::string& Label, TColor Colour) {
  FXValues->PendingValue = X;
  FYValues->PendingValue = Y;
  if (OnBeforeAdd && !OnBeforeAdd(this)) return -1;
  const int32_t index = FXValues->InsertPendingValue();
  FYValues->InsertValueAt(index, Y);
  // Further lists store whatever PendingValue holds now, so a caller must set it before this call.
  for (int32_t k = 2; k < FAllValueLists.Count(); ++k) {
    TChartValueList* list = FAllValueLists.ValueListAt(k);
    list->InsertValueAt(index, list->PendingValue);
  }
  // Once colours exist, every point needs an entry, even AutoColor, or later colours would shift
  // to the wrong points. Without them, the first point with a colour of its own creates the list.
  if (FPointColors) {
    FPointColors->insert(FPointColors->begin() + index, Colour);
  } else if (Colour != AutoColor) {
    EnsurePointColors();
    FPointColors->insert(FPointColors->begin() + index, Colour);
  }
  // Once any label exists, an empty one is inserted too, so that the labels behind it stay with
  // their points.
  if (!Label.empty() || PointLabels.Count() > 0) PointLabels.InsertLabel(index, Label);
  if (UpdateDepth == 0) PointAdded(index);
  return index;
}

int32_t TChartSeries::AppendPointY(double Y, const std::string& Label, TColor Colour) {
  return AddPointXY(double(PointCount()), Y, Label, Colour);
}

// The fast path applies only when no step is needed per point: no handler to ask, no colours or
// labels to keep aligned, no further lists, and X values equal to their indexes. With 3 points
// stored and Count 2, the new X values are 3 and 4. Descending X is excluded because new values
// would not belong at the end.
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

// Value goes to the mandatory list and the other coordinate becomes the current count. With
// YMandatory and 5 points stored, AddPoint(7) adds X 5, Y 7.
int32_t TChartSeries::AddPoint(double Value, const std::string& Label, TColor Colour) {
  if (YMandatory) return AddPointXY(double(FXValues->Count()), Value, Label, Colour);
  return AddPointXY(Value, double(FYValues->Count()), Label, Colour);
}

// A null point is an ordinary point coloured clNone, which is what IsNullPoint tests; its value of
// 0 still sits in the value lists.
int32_t TChartSeries::AddNullPoint(const std::string& Label) { return AddPoint(0, Label, clNone); }

int32_t TChartSeries::AddNullPointXY(double X, double Y, const std::string& Label) {
  return AddPointXY(X, Y, Label, clNone);
}

void TChartSeries::EnsurePointColors() {
  if (FPointColors) return;
  // Called while a point is being added: its X and Y are stored already, its colour not.
  const int32_t existing = PointCount() - 1;
  // If the fourth point is the first with a colour, PointCount is already 4, so three AutoColor
  // entries are made and the caller inserts the fourth.
  FPointColors = std::make_unique<std::vector<TColor>>(size_t(existing), AutoColor);
}

TColor TChartSeries::RawPointColor(int32_t i) const {
  if (!FPointColors || i < 0 || size_t(i) >= FPointColors->size()) return AutoColor;
  return (*FPointColors)[size_t(i)];
}

// The point's own colour wins, then the colour by index when ColorEachPoint is on, then the series
// colour.
TColor TChartSeries::PointColor(int32_t i) const {
  const TColor c = RawPointColor(i);
  if (c != AutoColor) return c;
  if (FColorEachPoint) return DefaultSeriesColor(i);
  return SeriesColor();
}

// AddPointXY calls this only outside an update block, so OnAfterAdd is not raised for points added
// inside one.
void TChartSeries::PointAdded(int32_t Index) {
  if (OnAfterAdd) OnAfterAdd(this, Index);
  NotifyDependents(neAdd, Index);
  if (Active()) Repaint();
}


void TChartSeries::ValueModified(int32_t Index) {
  if (UpdateDepth == 0) NotifyDependents(neModify, Index);
}

// The index is checked before any list is touched, so a bad one raises with the points unchanged.
void TChartSeries::DeletePoint(int32_t i) {
  if (i < 0 || i >= PointCount()) {
    throw ChartException(
        FormatChartMessage(chartmsg::SeriesDelete, {std::to_string(i), std::to_string(PointCount() - 1)}));
  }
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->DeleteValue(i);
  if (FPointColors && size_t(i) < FPointColors->size()) FPointColors->erase(FPointColors->begin() + i);
  if (i < PointLabels.Count()) PointLabels.DeleteLabel(i);
  if (Marks) Marks->PointDeleted(i);
  NotifyDependents(neDelete, i);
  if (Active()) Repaint();
}

void TChartSeries::DeletePoints(int32_t Start, int32_t Quantity, bool RenumberX) {
  if (Quantity < 1) return;
  // A range outside the points is refused whole (nothing is deleted).
  if (Start < 0 || Start >= PointCount()) DeletePoint(Start);
  // Relies on DeletePoint raising for an index past the end. With 10 points, Start 8 and Quantity
  // 5, it is called with 12. The sum is 64-bit and capped at INT32_MAX, so a huge Quantity cannot
  // overflow.
  if (int64_t(Start) + Quantity > PointCount()) DeletePoint(int32_t(std::min<int64_t>(int64_t(Start) + Quantity - 1, INT32_MAX)));
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k)
    FAllValueLists.ValueListAt(k)->DeleteRange(Start, Quantity);
  if (FPointColors) {
    const size_t end = std::min(FPointColors->size(), size_t(Start + Quantity));
    if (size_t(Start) < end) FPointColors->erase(FPointColors->begin() + Start, FPointColors->begin() + end);
    if (FPointColors->empty()) FPointColors.reset();
  }
  // Deletes at Start each time, since the following labels move down by one. The list may hold
  // fewer labels than there are points, hence the second condition.
  for (int32_t n = 0; n < Quantity && Start < PointLabels.Count(); ++n) PointLabels.DeleteLabel(Start);
  if (Marks) {
    auto& p = Marks->Positions;
    if (size_t(Start) < p.size()) p.erase(p.begin() + Start, p.begin() + std::min(p.size(), size_t(Start + Quantity)));
  }
  NotifyDependents(neDelete, -1);
  if (Active()) Repaint();
  if (RenumberX) FXValues->Renumber();
}

// Empties the storage without telling anyone, which lets the destructor use it; ClearPoints adds
// the notifications.
void TChartSeries::EmptyPointLists() {
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->EmptyValues();
  if (Marks) Marks->ResetPositions();
  FPointColors.reset();
  PointLabels.Clear();
}

// The shown range is reset first and the lists are emptied before OnClearValues runs, so the
// handler and the dependants see a series without points.
void TChartSeries::ClearPoints() {
  FirstShown = LastShown = -1;
  EmptyPointLists();
  if (OnClearValues) OnClearValues(this);
  NotifyDependents(neClear, 0);
  if (FFunction) FFunction->FunctionCleared();
  if (Active() && ParentChart() && !ComponentState().Contains(csDestroying)) Repaint();
}

void TChartSeries::ExchangePoints(int32_t A, int32_t B) {
  for (int32_t k = 0; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->ExchangeValues(A, B);
  // The colour list can be shorter than the point count, so it grows with AutoColor until both
  // indexes exist: exchanging 1 and 4 in a list of 3 first makes it 5 long.
  if (FPointColors) {
    while (FPointColors->size() <= size_t(std::max(A, B))) FPointColors->push_back(AutoColor);
    std::swap((*FPointColors)[size_t(A)], (*FPointColors)[size_t(B)]);
  }
  if (PointLabels.Count() > 0) PointLabels.ExchangeLabels(A, B);
}

void TChartSeries::SortPoints() {
  if (MandatoryList()->Order == loNone) return;
  // Every exchange reports a modification; the dependants take the sorted points once, at the
  // end, instead of once per exchange.
  BeginUpdate();
  try {
    MandatoryList()->SortValues();
    // Sorting moves whole points, so the other coordinate is out of sequence afterwards; it is
    // renumbered unless it is bound to a value source.
    if (OtherList()->ValueSource().empty()) OtherList()->Renumber();
  } catch (...) {
    // Closes the block before passing the exception on; otherwise UpdateDepth would stay raised
    // and later adds would go unreported.
    EndUpdate();
    throw;
  }
  EndUpdate();
  Repaint();
}

void TChartSeries::ReservePoints(int32_t n) {
  FXValues->Reserve(n);
  for (int32_t k = 1; k < FAllValueLists.Count(); ++k) FAllValueLists.ValueListAt(k)->ReserveArray(n);
}

void TChartSeries::SetYSource(std::unique_ptr<TChartValueSource> Source) {
  FYValues->SetSource(std::move(Source));
  // PointCount reads the X list, so X must be given the same count as Y.
  FXValues->SetIndexCount(FYValues->Count());
}

// Dependants and the chart are told only if the count changed. Inside an update block nothing is
// sent, since EndUpdate does it.
void TChartSeries::YSourceChanged() {
  const int32_t before = PointCount();
  FYValues->SourceChanged();
  FXValues->SetIndexCount(FYValues->Count());
  if (UpdateDepth == 0 && PointCount() != before) {
    NotifyDependents(neRefresh, 0);
    if (Active()) Repaint();
  }
}

// Blocks nest: after two BeginUpdate calls the first EndUpdate only lowers the depth to 1, and the
// second notifies. A call without a matching BeginUpdate is ignored.
void TChartSeries::EndUpdate() {
  if (UpdateDepth <= 0) return;
  if (--UpdateDepth == 0) {
    NotifyDependents(neRefresh, 0);
    Repaint();
  }
}

// Searches only the further lists, ignoring case. Any other name, including those of X and Y,
// gives the mandatory list.
TChartValueList* TChartSeries::ValueListByName(const std::string& Name) const {
  for (int32_t k = 2; k < FAllValueLists.Count(); ++k) {
    TChartValueList* list = FAllValueLists.ValueListAt(k);
    if (strcasecmp(list->Name.c_str(), Name.c_str()) == 0) return list;
  }
  return MandatoryList();
}

void TChartSeries::SetSeriesColor(TColor Value) {
  // Choosing the colour the chart has already assigned keeps the series automatic instead of
  // fixing that colour.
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

void TChartSeries::SetHorizAxis(THorizAxis Value) {
  if (FHorizAxis == Value) return;
  FHorizAxis = Value;
  // Leaving the custom setting drops the axis pointer, so a later return to it without a new axis
  // falls back to the bottom axis in GetHorizAxis.
  if (Value != aCustomHorizAxis) FCustomHorizAxis = nullptr;
  Repaint();
}

void TChartSeries::SetVertAxis(TVertAxis Value) {
  if (FVertAxis == Value) return;
  FVertAxis = Value;
  if (Value != aCustomVertAxis) FCustomVertAxis = nullptr;
  Repaint();
}

void TChartSeries::SetCustomVertAxis(TChartAxis* Value) {
  FCustomVertAxis = Value;
  // A null axis returns the series to the left axis.
  FVertAxis = Value ? aCustomVertAxis : aLeftAxis;
  Repaint();
}

void TChartSeries::SetCustomHorizAxis(TChartAxis* Value) {
  FCustomHorizAxis = Value;
  FHorizAxis = Value ? aCustomHorizAxis : aBottomAxis;
  Repaint();
}

// Null only without a chart. The setting for both axes, and a custom setting with no axis given,
// resolve to the bottom axis.
TChartAxis* TChartSeries::GetHorizAxis() const {
  if (!ParentChart()) return nullptr;
  if (FHorizAxis == aTopAxis) return ParentChart()->TopAxis();
  if (FHorizAxis == aCustomHorizAxis && FCustomHorizAxis) return FCustomHorizAxis;
  return ParentChart()->BottomAxis();
}

TChartAxis* TChartSeries::GetVertAxis() const {
  if (!ParentChart()) return nullptr;
  if (FVertAxis == aRightAxis) return ParentChart()->RightAxis();
  if (FVertAxis == aCustomVertAxis && FCustomVertAxis) return FCustomVertAxis;
  return ParentChart()->LeftAxis();
}

// A series set to both axes counts as using every axis of that direction, although GetHorizAxis
// and GetVertAxis name just one.
bool TChartSeries::UsesAxis(const TChartAxis* Axis) const {
  if (!UsesAxes() || !Axis) return false;
  if (Axis->Horizontal) return FHorizAxis == aBothHorizAxis || Axis == GetHorizAxis();
  return FVertAxis == aBothVertAxis || Axis == GetVertAxis();
}

// Needs a parent chart, because GetHorizAxis gives null without one.
int TChartSeries::XValueToScreen(double X) const { return GetHorizAxis()->AxisValueToPixel(X); }
int TChartSeries::YValueToScreen(double Y) const { return GetVertAxis()->AxisValueToPixel(Y); }
int TChartSeries::PointScreenX(int32_t i) const { return XValueToScreen(PointX(i)); }
int TChartSeries::PointScreenY(int32_t i) const { return YValueToScreen(PointY(i)); }

double TChartSeries::HorizPixelToValue(int Pixel) const {
  TChartAxis* a = GetHorizAxis();
  return a ? a->AxisPixelToValue(Pixel) : 0;
}

double TChartSeries::VertPixelToValue(int Pixel) const {
  TChartAxis* a = GetVertAxis();
  return a ? a->AxisPixelToValue(Pixel) : 0;
}

// On an inverted axis the highest X lies at the left, so going through the indexes backwards still
// draws ascending points from left to right.
bool TChartSeries::DrawsForward() const {
  TChartAxis* a = GetHorizAxis();
  return !(a && a->Inverted);
}

// Leaves both ends at -1 when there are no points or when all of them lie before the visible
// range.
void TChartSeries::ComputeVisibleRange() {
  FirstShown = LastShown = -1;
  const int32_t n = PointCount() - 1;
  if (n < 0) return;
  TChartAxis* a = GetHorizAxis();
  // The binary search needs ascending X and an axis to measure against; in every other case, or
  // with clipping off, all points count as shown.
  if (!ClipToVisible || OtherList()->Order == loNone || !a || !ParentChart() || XValues()->Order != loAscending) {
    FirstShown = 0;
    LastShown = n;
    return;
  }
  const TRect& r = ParentChart()->ChartRect;
  // On an inverted axis the low value is at the right edge, so the two edges change places.
  const double low = a->AxisPixelToValue(a->Inverted ? r.Right : r.Left) + a->MinimumOffset;
  const double high = a->AxisPixelToValue(a->Inverted ? r.Left : r.Right) - a->MaximumOffset;
  // X is ascending: the ends of the visible range are found by binary search.
  const int32_t first = XValues()->FirstNotBelow(low);
  if (first > n) return;
  FirstShown = first;
  if (!(PointX(n) > high)) {
    LastShown = n;
    return;
  }
  // With X values 0 to 9 and a visible range of 2.5 to 6.5, first is 3 and this gives 7, the first
  // point beyond the edge. DrawToEdge keeps it, so that a line can run to the border; otherwise
  // the range ends at 6.
  int32_t last = std::max(first, XValues()->FirstNotBelow(high));
  if (last > n) last = n;
  // This can put LastShown one below FirstShown when no point lies inside the range; the loops
  // over the range then do nothing.
  if (!DrawToEdge && PointX(last) > high) --last;
  LastShown = last;
}

void TChartSeries::DrawVisiblePoints() {
  if (DrawsForward()) {
    for (int32_t i = FirstShown; i <= LastShown; ++i) DrawPoint(i);
  } else {
    for (int32_t i = LastShown; i >= FirstShown; --i) DrawPoint(i);
  }
}

void TChartSeries::DrawLegendSymbol(int32_t ValueIndex, const TRect& R) {
  if (!ParentChart()) return;
  TPlotCanvas* c = ParentChart()->Canvas3D();
  c->ApplyBrushColor(ValueIndex < 0 ? SeriesColor() : PointColor(ValueIndex));
  ParentChart()->DrawLegendRectangle(R);
}

std::string TChartSeries::PercentText(int32_t i, bool WithTotal) {
  const double total = MandatoryList()->SumOfAbs();
  // The share is taken from absolute values: for 1 and -3 the total is 4 and the second point gets
  // 75. A total of 0 gives 100 rather than a division by zero.
  const double p = total == 0 ? 100 : std::fabs(MandatoryValue(i)) * 100 / total;
  std::string text = FormatFloat(PercentFormat, p);
  if (WithTotal)
    text = FormatChartMessage(Marks->MultiLine ? chartmsg::PercentOfLines : chartmsg::PercentOf,
                              {text, FormatFloat(ValueFormat, total)});
  return text;
}

// Builds the text from the mark style, and then OnGetMarkText may replace it. A text stored in the
// point's own mark item returns early and does not pass through the handler.
std::string TChartSeries::MarkText(int32_t i) {
  // A point's own item with a text gives the text (reading creates the item, as before).
  if (i >= 0 && i < int32_t(Marks->Items.size())) {
    const TMarksItem& item = Marks->MarkItem(i);
    if (!item.Text.empty()) {
      std::string t;
      for (const std::string& line : item.Text) t += line + "\r\n";
      // Removes the line break after the last line, so "A" and "B" give "A\r\nB". The text is not
      // empty here, so there are at least two characters to remove.
      t.resize(t.size() - 2);
      return t;
    }
  }
  const std::string sep = Marks->MultiLine ? "\r" : " ";
  const std::string value = FormatFloat(ValueFormat, MandatoryValue(i));
  // A point without a label shows its value instead, so smsLabelValue then gives the value twice.
  const std::string label = PointLabel(i).empty() ? value : PointLabel(i);
  auto xText = [&] {
    TChartAxis* a = GetHorizAxis();
    return a ? a->FormatAxisLabel(OtherList()->Value(i)) : FormatFloat(ValueFormat, OtherList()->Value(i));
  };
  std::string t;
  switch (Marks->Style) {
    case smsValue: t = value; break;
    case smsPercent: t = PercentText(i, false); break;
    case smsLabel: t = label; break;
    case smsLabelPercent: t = label + sep + PercentText(i, false); break;
    case smsLabelValue: t = label + sep + value; break;
    case smsLegend: t = LegendItemText(i, ltsPlain); break;
    case smsPercentTotal: t = PercentText(i, true); break;
    case smsLabelPercentTotal: t = label + sep + PercentText(i, true); break;
    case smsXValue: t = xText(); break;
    case smsXY: t = xText() + sep + value; break;
    case smsSeriesTitle: t = SeriesTitleText(); break;
    case smsPointIndex: t = std::to_string(i); break;
    // With a first value of 50, a value of 75 gives 150.
    case smsPercentRelative: {
      // Relative to the first value; with a first value of 0 only the first point has a text.
      const double first = MandatoryValue(0);
      if (i == 0)
        t = FormatFloat(PercentFormat, 100);
      else if (first != 0)
        t = FormatFloat(PercentFormat, MandatoryValue(i) * 100 / first);
      break;
    }
  }
  if (OnGetMarkText) OnGetMarkText(this, i, t);
  return t;
}

std::string TChartSeries::LegendItemText(int32_t i, TLegendTextStyle Style) {
  std::string text = PointLabel(i);
  if (Style == ltsPlain) return text;
  const double v = MandatoryValue(i);
  // Character 6 separates the columns of a legend line. The styles that combine the label with a
  // value or percentage leave it out when the label is empty, so no blank column appears.
  const std::string c(1, char(6));
  const std::string value = FormatFloat(ValueFormat, v);
  const double sum = MandatoryList()->SumOfAbs();
  const std::string percent = FormatFloat(PercentFormat, sum == 0 ? 100 : v * 100 / sum);
  TChartAxis* a = GetHorizAxis();
  const std::string x = a ? a->FormatAxisLabel(XValues()->Value(i)) : FormatFloat(ValueFormat, XValues()->Value(i));
  switch (Style) {
    case ltsLeftValue: return value + (text.empty() ? "" : c + text);
    case ltsRightValue: return (text.empty() ? "" : text + c) + value;
    case ltsLeftPercent: return percent + (text.empty() ? "" : c + text);
    case ltsRightPercent: return (text.empty() ? "" : text + c) + percent;
    case ltsXValue: return x;
    case ltsValue: return value;
    case ltsPercent: return percent;
    case ltsXAndValue: return x + c + value;
    case ltsXAndPercent: return x + c + percent;
    default: return text;
  }
}

void TChartSeries::WriteDataStream(TStream& Stream) { WriteSeriesData(*this, Stream); }

void TChartSeries::ReadDataStream(TStream& Stream) {
  ReadSeriesData(*this, Stream);
  // Reached only when the read did not raise, so a failed read leaves the flag as it was.
  DataFromStream = true;
}

// Finds the range again instead of trusting the last drawing pass. Null points are skipped, and
// where points overlap the lowest index wins.
int32_t TChartSeries::Clicked(int X, int Y) {
  if (!ParentChart()) return -1;
  ComputeVisibleRange();
  if (FirstShown < 0) return -1;
  for (int32_t i = FirstShown; i <= LastShown && i < PointCount(); ++i) {
    if (IsNullPoint(i)) continue;
    if (std::abs(PointScreenX(i) - X) <= 3 && std::abs(PointScreenY(i) - Y) <= 3) return i;
  }
  return -1;
}

std::string TChartSeries::DefaultSeriesName() const {
  if (!Name().empty() || !ParentChart()) return Name();
  const auto& list = ParentChart()->SeriesList();
  const auto it = std::find(list.begin(), list.end(), this);
  return chartmsg::SeriesTitlePrefix + std::to_string(it - list.begin() + 1);
}

std::string TChartSeries::SeriesTitleText() const {
  if (Title().empty()) return DefaultSeriesName();
  std::string t = Title();
  std::replace(t.begin(), t.end(), char(6), ' ');
  return t;
}

// ClearPoints runs before the update block, so dependants hear of the clearing at once. The fill
// and the sort share one block and end in a single refresh.
void TChartSeries::FillSamplePoints(int32_t NumValues) {
  if (NumValues < 0) throw ChartException(chartmsg::FillSample);
  if (NumValues == 0) NumValues = SampleCountSetting > 0 ? SampleCountSetting : SampleCount();
  ClearPoints();
  SetRandSeed(uint32_t(Random(7774444)));
  BeginUpdate();
  try {
    AddSamplePoints(NumValues, false);
    SortPoints();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Sample points did not come from a stored form, so the mark left by ReadDataStream is taken
  // back.
  DataFromStream = false;
}

void TChartSeries::AddSamplePoints(int32_t NumValues, bool OnlyValues) {
  double minY = 0, maxY = 1000, minX = 0, maxX = NumValues - 1;
  TChartAxis* h = GetHorizAxis();
  TChartAxis* v = GetVertAxis();
  bool shows = false;
  if (ParentChart())
    for (TChartSeries* s : ParentChart()->SeriesList()) shows = shows || s->PointCount() > 0;
  // When the chart already shows points, the samples are spread over its present ranges so that
  // they fit in with the other series.
  if (shows && h && v) {
    // the ranges the chart shows already
    minY = ParentChart()->SeriesBound(v, true);
    maxY = ParentChart()->SeriesBound(v, false);
    // A range of no height is widened: 50 to 50 becomes 50 to 100, and 0 to 0 becomes 0 to 1000.
    if (maxY == minY) maxY = minY == 0 ? 1000 : 2 * minY;
    minX = ParentChart()->SeriesBound(h, true);
    maxX = ParentChart()->SeriesBound(h, false);
    if (maxX == minX) maxX = minX == 0 ? NumValues - 1 : 2 * minX;
  }
  // Dates start today and advance one day per point, whatever range was found above.
  if (XValues()->DateTime()) {
    minX = double(Date());
    maxX = minX + NumValues - 1;
  }
  // N points span N - 1 gaps, so a single point must avoid the division.
  const double stepX = NumValues > 1 ? (maxX - minX) / (NumValues - 1) : 0;
  const double rangeY = std::clamp(maxY - minY, -2147483647.0, 2147483647.0);
  double y = minY + Random(100) * rangeY / 100;
  double x = minX;
  for (int32_t i = 0; i < NumValues; ++i) {
    // A random walk: with a range of 1000, a draw of 20 gives 50 - 125, a step of -75. From 40
    // that leads to -35, which is turned into 35 to keep the samples from going negative.
    y = std::fabs(y + (rangeY / 4) * Random(100) / 100 - rangeY / 8);
    if (OnlyValues) {
      AddPoint(y);
    } else {
      AddPointXY(x, y);
      x += stepX;
    }
  }
}

void TChartSeries::PreparePreview(bool Enabled) {
  FillSamplePoints(4);
  Marks->Visible = false;
  Marks->Font.SetSize(7);
  Marks->Callout()->SetLength(4);
  Marks->SetDrawEvery(2);
  SetColorEachPoint(true);
  // A disabled preview is grey. An enabled one takes palette colour 0 if it is the first series of
  // its chart, otherwise colour 3.
  if (!Enabled)
    SetSeriesColor(TColor(0xC0C0C0));
  else if (ParentChart())
    SetSeriesColor(ParentChart()->PaletteColor(ParentChart()->NumSeries() > 0 && ParentChart()->SeriesAt(0) == this ? 0 : 3));
}

// MouseInside remembers the last answer, so each handler runs only when the mouse crosses onto or
// off the points, while the cursor is set on every call over a point. A series with no cursor and
// no handlers skips the hit test.
bool TChartSeries::TrackMouse(int X, int Y) {
  if (Cursor == 0 && !OnMouseEnter && !OnMouseLeave) return false;
  if (PointAtScreen(X, Y) == -1) {
    if (MouseInside) {
      MouseInside = false;
      if (OnMouseLeave) OnMouseLeave(this);
    }
    return false;
  }
  if (Cursor != 0 && ParentChart()) ParentChart()->SetCursor(Cursor);
  if (!MouseInside) {
    MouseInside = true;
    if (OnMouseEnter) OnMouseEnter(this);
  }
  return true;
}

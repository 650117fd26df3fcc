/*
 * Stores a series' columns of numbers and its point labels. A value list is in one of three
 * states: an index sequence that needs no array, a real array, or bound to a source that computes
 * the values. Changes that the current state cannot express first go through Materialize or
 * DetachSource, which turn it into an array. Extremes and the sum are cached and recomputed when
 * read after a change, while summaries of 64-value blocks speed up range queries on arrays. Each
 * edit must therefore mark both caches stale from the right place, and some edits also notify the
 * owning series.
 */
#include "chart/value_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/chart_messages.h"
#include "chart/large_block.h"
#include "classlib/filer.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "platform/user/user.h"
#include "chart/series.h"
#include "chart/sort_helpers.h"

TChartValueList::TChartValueList(TChartSeries* OwnerSeries, const std::string& Name)
    : Name(Name), FOwnerSeries(OwnerSeries) {
  StatsStale = true;
  // The owner's collection holds the list from here on and deletes it in its Clear.
  if (FOwnerSeries) FOwnerSeries->AllValueLists().Add(this);
  EmptyValues();
}

TChartValueList::~TChartValueList() { FreeArray(); }

void TChartValueList::FreeArray() {
  // The block goes back with the size it was allocated with. That is FArrayCapacity, as FCapacity
  // may differ while an index sequence runs or a spare array is kept.
  FreeLargeBlock(FValues, size_t(FArrayCapacity) * sizeof(double));
  FValues = nullptr;
  FArrayCapacity = 0;
}

// A new array of NewCapacity values holding the current ones.
void TChartValueList::ReplaceArray(int32_t NewCapacity) {
  double* fresh = static_cast<double*>(AllocateLargeBlock(size_t(NewCapacity) * sizeof(double)));
  if (FValues && FCount > 0) std::memcpy(fresh, FValues, size_t(FCount) * sizeof(double));
  FreeArray();
  FValues = fresh;
  FArrayCapacity = NewCapacity;
}

void TChartValueList::Assign(TPersistent* Source) {
  const auto* other = dynamic_cast<const TChartValueList*>(Source);
  if (!other) return;
  // Written straight to the fields, not through the setters, so no repaint or data source change
  // is triggered.
  Order = other->Order;
  FDateTime = other->FDateTime;
  FValueSource = other->FValueSource;
}

std::function<void(const std::string& Text)>& ChartErrorBoxHandler() {
  static std::function<void(const std::string&)> handler = [](const std::string& Text) {
    MessageBoxA(nullptr, Text.c_str(), "", MB_ICONERROR | MB_TASKMODAL);
  };
  return handler;
}

void ShowChartErrorBox(const std::string& Text) {
  // With an empty handler the message is dropped.
  if (ChartErrorBoxHandler()) ChartErrorBoxHandler()(Text);
}

void TChartValueList::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineProperty(
      "Multiplier",
      [](TReader* R) {
        // The number has to be read even though it is not kept, so that the reader moves on past
        // it. There is no writer, so the property is not stored again.
        if (R->ReadFloat() != 1) ShowChartErrorBox(chartmsg::MultiplierObsolete);
      },
      nullptr, false);
}

void RegisterValueListClass() {
  static bool done = false;
  if (done) return;
  done = true;
  // The names stand in the order of the enum's constants.
  RegisterEnum<TChartListOrder>("TChartListOrder", {"loNone", "loAscending", "loDescending"});
  DefineClass<TChartValueList, TPersistent>("TChartValueList")
      .Property("DateTime", &TChartValueList::DateTime, &TChartValueList::SetDateTime).Default(false)
      .Field("Name", &TChartValueList::Name)
      .Field("Order", &TChartValueList::Order)
      .Property("ValueSource", &TChartValueList::ValueSource, &TChartValueList::SetValueSource)
      .Default(std::string());
}

// PendingValue is the argument of InsertPendingValue, which finds the place from Order; the index
// returned need not be the last.
int32_t TChartValueList::AddValue(double Value) {
  PendingValue = Value;
  return InsertPendingValue();
}

void TChartValueList::EmptyValues() {
  FSource.reset();
  FCount = 0;
  FCapacity = 0;
  // A large array is kept for the next filling (a reloaded log fills the same sizes
  // again); its pages stay mapped instead of being handed back and zeroed anew.
  if (FArrayCapacity * sizeof(double) < SpareArrayBytes) FreeArray();
  FIndexSequence = true;
  FSummaryBlocks = 0;
  // The statistics of no values are known: all 0.
  FHighest = FLowest = FSumOfAbs = 0;
  StatsStale = false;
  FSumStale = false;
}

// Capacities run 1000, 2000, 4000 and so on, or straight to Needed if that is more. The sum is
// done in 64 bits, so doubling cannot overflow before it is capped. For an index sequence just the
// number rises and no memory is taken.
void TChartValueList::Grow(int32_t Needed) {
  if (FSource) DetachSource();
  if (Needed <= FCapacity) return;
  int64_t cap = FCapacity == 0 ? ValueListGrowStep : int64_t(FCapacity) * 2;
  if (cap < Needed) cap = Needed;
  if (cap > INT32_MAX) cap = INT32_MAX;
  if (!FIndexSequence && FArrayCapacity < cap) ReplaceArray(int32_t(cap));
  FCapacity = int32_t(cap);
}

// Takes exactly n, without doubling, for a caller that knows the final size.
void TChartValueList::Reserve(int32_t n) {
  if (FSource) DetachSource();
  if (n <= FCapacity) return;
  if (!FIndexSequence && FArrayCapacity < n) ReplaceArray(n);
  FCapacity = n;
}

void TChartValueList::ReserveArray(int32_t n) {
  if (FSource) DetachSource();
  // A spare array kept from a much longer filling is handed back, so that the memory follows
  // what the list holds now (a short log opened after a long one).
  if (FCount == 0 && FValues && int64_t(FArrayCapacity) > 2 * int64_t(n)) {
    FreeArray();
    // Without this, Reserve could return early on a capacity whose array is gone.
    FCapacity = 0;
  }
  Reserve(n);
  if (FIndexSequence && FCount == 0) Materialize(n);
}

// Gives the list a real array holding 0 .. Count - 1, with room for Needed values.
void TChartValueList::Materialize(int32_t Needed) {
  if (FSource) DetachSource();
  if (!FIndexSequence) {
    Grow(Needed);
    return;
  }
  int64_t cap = FCapacity;
  if (cap < Needed) cap = FCapacity == 0 ? std::max<int64_t>(ValueListGrowStep, Needed)
                                         : std::max<int64_t>(int64_t(FCapacity) * 2, Needed);
  FCapacity = int32_t(std::min<int64_t>(cap, INT32_MAX));
  // A spare array that is large enough is used as it is. Nothing has to be copied, because the
  // values follow from their indexes and are written below.
  if (!FValues || FArrayCapacity < FCapacity) {
    FreeArray();  // a spare array that is too small
    FValues = static_cast<double*>(AllocateLargeBlock(size_t(std::max(FCapacity, 1)) * sizeof(double)));
    FArrayCapacity = std::max(FCapacity, 1);
  }
  FIndexSequence = false;
  for (int32_t i = 0; i < FCount; ++i) FValues[i] = double(i);
}

int32_t TChartValueList::InsertPendingValue() {
  if (FSource) DetachSource();
  const double v = PendingValue;
  const int32_t n = FCount;
  int32_t index = n;
  if (Order == loAscending) {
    // The common case of a value not below the last one skips the search. Equal values keep their
    // order of arrival: 3 put into 1, 3, 3, 5 gets index 3. A NaN compares false throughout and
    // ends up last.
    if (n > 0 && !(v >= Value(n - 1))) {
      int32_t j = n - 1;
      while (j >= 0 && Value(j) > v) --j;
      index = j + 1;
    }
  } else if (Order == loDescending) {
    if (n > 0 && !(v <= Value(n - 1))) {
      int32_t j = n - 1;
      while (j >= 0 && Value(j) < v) --j;
      index = j + 1;
    }
  }
  if (index == n) {
    // The value equals its index, so the list stays without an array; any other value forces a
    // real one.
    if (FIndexSequence && v == double(n)) {
      if (FCapacity < n + 1) Grow(n + 1);
    } else {
      Materialize(n + 1);
      if (FCapacity < n + 1) Grow(n + 1);
      FValues[n] = v;
    }
    // Must come before the count rises, since NoteAppended recognises the first value by a count
    // of 0.
    NoteAppended(v);
    ++FCount;
    return index;
  }
  Materialize(n + 1);
  if (FCapacity < n + 1) Grow(n + 1);
  std::memmove(&FValues[index + 1], &FValues[index], size_t(n - index) * sizeof(double));
  FValues[index] = v;
  ++FCount;
  StatsStale = true;
  // Blocks in front of the insertion stay valid: at index 130 the block is 130 / 64 = 2, so blocks
  // 0 and 1 are kept.
  SummaryStaleFrom(index);
  return index;
}

void TChartValueList::AppendValues(const double* Values, int32_t Count) {
  if (FSource) DetachSource();
  int32_t i = 0;
  // Values that continue an index sequence keep it.
  while (i < Count && FIndexSequence) AppendValue(Values[i++]);
  if (i == Count) return;
  if (FCapacity < FCount + (Count - i)) Grow(FCount + (Count - i));
  std::memcpy(FValues + FCount, Values + i, size_t(Count - i) * sizeof(double));
  const int32_t oldCount = FCount;
  // With stale statistics nothing is tracked, as the next read goes through the values anyway.
  if (!StatsStale) {
    if (FCount == 0) {
      // An empty array list has no extremes yet, so its first value seeds both. It is counted here
      // and therefore left out of the count added below.
      FHighest = FLowest = Values[i++];
      ++FCount;
    }
    double lo = FLowest, hi = FHighest;
    for (int32_t k = i; k < Count; ++k) {
      const double v = Values[k];
      if (v < lo)
        lo = v;
      else if (v > hi)
        hi = v;
    }
    FLowest = lo;
    FHighest = hi;
    FSumStale = true;
  }
  FCount += Count - i;
  // Block summaries that were current stay current while the appended values are still in the
  // cache, so that the first drawing of a long list does not read all of it once more.
  if (FSummaryBlocks == (oldCount >> SummaryShift)) UpdateSummaries();
}

// Puts the value at Index whatever Order says. Index must lie in 0 .. Count and is not checked.
void TChartValueList::InsertValueAt(int32_t Index, double Value) {
  if (FSource) DetachSource();
  const int32_t n = FCount;
  if (FIndexSequence && Index == n && Value == double(n)) {
    if (FCapacity < n + 1) Grow(n + 1);
  } else {
    if (FCapacity < n + 1) Grow(n + 1);
    // FCapacity was raised beforehand, so an index sequence gets its array at the final size in
    // one allocation.
    Materialize(n + 1);
    if (FCapacity < n + 1) Grow(n + 1);
    if (Index < n) std::memmove(&FValues[Index + 1], &FValues[Index], size_t(n - Index) * sizeof(double));
    FValues[Index] = Value;
  }
  if (Index == n) {
    NoteAppended(Value);
  } else {
    StatsStale = true;
    SummaryStaleFrom(Index);
  }
  ++FCount;
}

void TChartValueList::SetValue(int32_t i, double v) {
  if (FSource) DetachSource();
  if (FIndexSequence) {
    // Writing the value that is already there keeps the index sequence and its statistics.
    if (v == double(i)) return;
    Materialize(FCount);
  }
  FValues[i] = v;
  StatsStale = true;
  SummaryStaleFrom(i);
}

void TChartValueList::DeleteValue(int32_t Index) {
  if (FSource) DetachSource();
  // Dropping the last of 0, 1, 2 leaves 0, 1, still a sequence. Dropping the middle one leaves 0,
  // 2 and needs an array.
  if (!(FIndexSequence && Index == FCount - 1)) {
    Materialize(FCount);
    std::memmove(&FValues[Index], &FValues[Index + 1], size_t(FCount - Index - 1) * sizeof(double));
  }
  --FCount;
  StatsStale = true;
  // Needed even when nothing moved: deleting index 127 of 128 values leaves block 1 incomplete.
  SummaryStaleFrom(Index);
}

void TChartValueList::DeleteRange(int32_t Start, int32_t Quantity) {
  if (Quantity <= 0) return;
  if (FSource) DetachSource();
  if (!(FIndexSequence && Start + Quantity == FCount)) {
    // Of 10 values with Start 2 and Quantity 3, the last 5 move from index 5 down to 2. The range
    // must lie within the list.
    Materialize(FCount);
    std::memmove(&FValues[Start], &FValues[Start + Quantity],
                 size_t(FCount - Start - Quantity) * sizeof(double));
  }
  FCount -= Quantity;
  StatsStale = true;
  SummaryStaleFrom(Start);
}

// The first value goes to the end and the rest move down one: 1, 2, 3 becomes 2, 3, 1. Order is
// not looked at.
void TChartValueList::RotateLeft() {
  if (FCount <= 1) return;
  Materialize(FCount);
  std::rotate(FValues, FValues + 1, FValues + FCount);
  StatsStale = true;
  SummaryStaleFrom(0);
}

void TChartValueList::RecomputeStatistics() {
  if (FCount <= 0) {
    FHighest = FLowest = FSumOfAbs = 0;
  } else if (FSource) {
    // The source knows its extremes; the sum waits until it is asked for.
    FSource->RangeExtremes(0, FCount - 1, FLowest, FHighest);
    StatsStale = false;
    FSumStale = true;
    // Returns here because the lines at the end would declare the sum current.
    return;
  } else if (FIndexSequence) {
    FLowest = 0;
    FHighest = double(FCount - 1);
    // 0 + 1 + ... + (n - 1) is n(n - 1) / 2, so 5 values give 10. Computed in double, as the
    // product can exceed 32 bits.
    FSumOfAbs = double(FCount) * double(FCount - 1) / 2;
  } else {
    FHighest = FLowest = FValues[0];
    FSumOfAbs = std::fabs(FValues[0]);
    for (int32_t i = 1; i < FCount; ++i) {
      const double v = FValues[i];
      if (v < FLowest)
        FLowest = v;
      else if (v > FHighest)
        FHighest = v;
      FSumOfAbs += std::fabs(v);
    }
  }
  StatsStale = false;
  FSumStale = false;
}

double TChartValueList::Highest() {
  if (StatsStale) RecomputeStatistics();
  return FHighest;
}

double TChartValueList::Lowest() {
  if (StatsStale) RecomputeStatistics();
  return FLowest;
}

double TChartValueList::SumOfAbs() {
  if (StatsStale) RecomputeStatistics();
  // Checked after the recomputation, which may itself leave the sum open. Value(i) makes the loop
  // work for all three kinds of storage.
  if (FSumStale) {
    FSumOfAbs = 0;
    for (int32_t i = 0; i < FCount; ++i) FSumOfAbs += std::fabs(Value(i));
    FSumStale = false;
  }
  return FSumOfAbs;
}

// Marks the caches stale and notifies the owner even when A equals B.
void TChartValueList::ExchangeValues(int32_t A, int32_t B) {
  if (A != B) {
    Materialize(FCount);
    std::swap(FValues[A], FValues[B]);
  }
  StatsStale = true;
  SummaryStaleFrom(std::min(A, B));
  if (FOwnerSeries) FOwnerSeries->ValueModified(A);
}

void TChartValueList::Renumber() {
  // The source goes without its values being copied, since they are replaced by 0 .. Count - 1.
  // The count stays as it was.
  FSource.reset();
  FIndexSequence = true;
  FreeArray();
  StatsStale = true;
  SummaryStaleFrom(0);
  if (FOwnerSeries) FOwnerSeries->ValueModified(0);
}

// Negative when A belongs before B. Descending order flips the sign, while loNone compares as
// ascending.
int32_t TChartValueList::CompareValues(int32_t A, int32_t B) const {
  const double a = Value(A), b = Value(B);
  int32_t r = a < b ? -1 : (a > b ? 1 : 0);
  return Order == loDescending ? -r : r;
}

void TChartValueList::SortValues() {
  if (Order == loNone || FCount < 2) return;
  PlotQuickSort(
      0, FCount - 1, [this](int32_t a, int32_t b) { return CompareValues(a, b); },
      [this](int32_t a, int32_t b) {
        // With an owner the swap goes through the series, which has other columns to keep in step;
        // a list on its own swaps just its own values.
        if (FOwnerSeries)
          FOwnerSeries->ExchangePoints(a, b);
        else
          ExchangeValues(a, b);
      });
}

void TChartValueList::SetDateTime(bool Value) {
  if (FDateTime == Value) return;
  FDateTime = Value;
  if (FOwnerSeries) FOwnerSeries->Repaint();
}

void TChartValueList::SetValueSource(const std::string& Value) {
  if (FValueSource == Value) return;
  FValueSource = Value;
  // An owner inside an update block is not asked.
  if (FOwnerSeries && FOwnerSeries->UpdateDepth == 0) FOwnerSeries->DataSourceChanged();
}

// A list's destructor does not take it out of FItems, so the pointers are dropped right after the
// deletion.
void TChartValueLists::Clear() {
  for (TChartValueList* list : FItems) delete list;
  FItems.clear();
}

// An index outside the list and an entry without text both give an empty string, so callers need
// not know whether labels exist.
std::string TLabelsList::GetLabel(int32_t i) const {
  if (i < 0 || i >= Count() || !FItems[size_t(i)]) return std::string();
  return *FItems[size_t(i)];
}

// An empty text costs nothing while there are no labels. Once there are, it takes an empty entry
// to keep later labels with their points. A first label at index 3 puts three empty entries in
// front of it.
void TLabelsList::InsertLabel(int32_t i, const std::string& Text) {
  std::unique_ptr<std::string> entry;
  if (!Text.empty())
    entry = std::make_unique<std::string>(Text);
  else if (FItems.empty())
    return;
  while (Count() < i) FItems.emplace_back();
  FItems.insert(FItems.begin() + i, std::move(entry));
}

// i must be an existing entry; the caller checks this against Count, since a series with points
// may have no labels.
void TLabelsList::DeleteLabel(int32_t i) { FItems.erase(FItems.begin() + i); }

void TLabelsList::ExchangeLabels(int32_t A, int32_t B) {
  while (Count() <= std::max(A, B)) FItems.emplace_back();
  // Swaps the pointers, so no text is copied and an empty entry can change places with a label.
  std::swap(FItems[size_t(A)], FItems[size_t(B)]);
}

void TLabelsList::AssignLabels(const TLabelsList& Other) {
  Clear();
  // InsertLabel skips empty labels until the first real one and then fills the gap, so a source
  // with no texts gives an empty list.
  for (int32_t i = 0; i < Other.Count(); ++i) InsertLabel(i, Other.GetLabel(i));
}

// Reads the array directly, so it must not run for an index sequence or a bound list. Only full
// blocks are summarised: 200 values give 3 blocks, and 192 to 199 stay outside. Entries of
// FSummary from FSummaryBlocks on are out of date.
void TChartValueList::UpdateSummaries() {
  const int32_t complete = FCount >> SummaryShift;
  if (FSummaryBlocks >= complete) return;
  if (FSummary.size() < size_t(complete)) FSummary.resize(std::max<size_t>(size_t(complete), FSummary.size() * 2));
  for (int32_t b = FSummaryBlocks; b < complete; ++b) {
    const double* v = FValues + (size_t(b) << SummaryShift);
    double l[4] = {v[0], v[1], v[2], v[3]}, h[4] = {v[0], v[1], v[2], v[3]};
    for (int32_t k = 4; k < (1 << SummaryShift); k += 4)
      for (int j = 0; j < 4; ++j) {
        l[j] = v[k + j] < l[j] ? v[k + j] : l[j];
        h[j] = v[k + j] > h[j] ? v[k + j] : h[j];
      }
    FSummary[size_t(b)] = {std::min(std::min(l[0], l[1]), std::min(l[2], l[3])),
                           std::max(std::max(h[0], h[1]), std::max(h[2], h[3]))};
  }
  FSummaryBlocks = complete;
}

void TChartValueList::RangeExtremes(int32_t First, int32_t Last, double& Lo, double& Hi) {
  if (FSource) {
    FSource->RangeExtremes(First, Last, Lo, Hi);
    return;
  }
  if (FIndexSequence) {
    Lo = double(First);
    Hi = double(Last);
    return;
  }
  double lo = FValues[First], hi = lo;
  auto scan = [&](int32_t a, int32_t b) {
    // Four independent chains: the comparisons of one value do not wait for the previous one.
    double l[4] = {lo, lo, lo, lo}, h[4] = {hi, hi, hi, hi};
    int32_t i = a;
    for (; i + 3 <= b; i += 4)
      for (int k = 0; k < 4; ++k) {
        const double v = FValues[i + k];
        l[k] = v < l[k] ? v : l[k];
        h[k] = v > h[k] ? v : h[k];
      }
    for (; i <= b; ++i) {
      l[0] = std::min(l[0], FValues[i]);
      h[0] = std::max(h[0], FValues[i]);
    }
    lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
  };
  constexpr int32_t B = 1 << SummaryShift;
  // Rounded up to the first block that starts inside the range. For 10 to 300, firstBlock is 73 /
  // 64 = 1 and endBlock 301 / 64 = 4, so blocks 1 to 3 come from summaries, and 10 to 63 and 256
  // to 300 are scanned.
  const int32_t firstBlock = (First + B - 1) >> SummaryShift;
  const int32_t endBlock = (Last + 1) >> SummaryShift;  // blocks before this end inside the range
  if (endBlock - firstBlock < 2) {
    scan(First, Last);
  } else {
    UpdateSummaries();
    // When the range begins on a block boundary this scan ends before it starts and changes
    // nothing; the same goes for the scan of the tail.
    scan(First, (firstBlock << SummaryShift) - 1);
    for (int32_t b = firstBlock; b < endBlock; ++b) {
      lo = std::min(lo, FSummary[size_t(b)].first);
      hi = std::max(hi, FSummary[size_t(b)].second);
    }
    scan(endBlock << SummaryShift, Last);
  }
  Lo = lo;
  Hi = hi;
}

void TChartValueList::SetIndexCount(int32_t N) {
  if (!FIndexSequence || FSource) {
    // Appends from the present count on, so a list with other values is never shortened here,
    // unlike an index sequence.
    for (int32_t i = FCount; i < N; ++i) AppendValue(double(i));
    return;
  }
  if (FCapacity < N) FCapacity = N;
  FCount = N;
  StatsStale = true;
}

void TChartValueList::SetSource(std::unique_ptr<TChartValueSource> Source) {
  EmptyValues();
  // EmptyValues may keep a large spare array. It has to go, because DetachSource sets FValues
  // without freeing what was there.
  FreeArray();
  FIndexSequence = false;
  FSource = std::move(Source);
  SourceChanged();
}

// Takes in the new count. Without a source it does nothing.
void TChartValueList::SourceChanged() {
  if (!FSource) return;
  FCount = FSource->Count();
  StatsStale = true;
}

void TChartValueList::DetachSource() {
  // Taken out first, so the list no longer counts as bound, but kept alive until its values are
  // copied. The cached extremes stay, as the values are the same.
  std::unique_ptr<TChartValueSource> source = std::move(FSource);
  const int32_t n = FCount;
  FCapacity = std::max(n, ValueListGrowStep);
  FValues = static_cast<double*>(AllocateLargeBlock(size_t(FCapacity) * sizeof(double)));
  FArrayCapacity = FCapacity;
  for (int32_t i = 0; i < n; ++i) FValues[i] = source->Value(i);
  FSummaryBlocks = 0;
}

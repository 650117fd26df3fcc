#pragma once
// One column of a series' points (TChartValueList), a series' list of columns
// (TChartValueLists) and its sparse point labels (TLabelsList).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/persistent.h"

class TChartSeries;

enum TChartListOrder { loNone, loAscending, loDescending };

// Values made on demand by another object instead of held in an array (a long curve whose
// points follow from far fewer stored numbers). A list bound to a source reads every value,
// and the extremes of any range, from it.
class TChartValueSource {
public:
  virtual ~TChartValueSource() = default;
  // Number of values the source holds now.
  virtual int32_t Count() const = 0;
  // Value i, 0 <= i < Count.
  virtual double Value(int32_t i) const = 0;
  // Smallest and largest of the values First..Last (inclusive, 0 <= First <= Last < Count).
  virtual void RangeExtremes(int32_t First, int32_t Last, double& Lo, double& Hi) const = 0;
};

// The first block of values a list allocates; later growth doubles the block so
// that appending millions of points stays linear.
inline constexpr int32_t ValueListGrowStep = 1000;
// Emptying a list keeps an array at least this large for the next filling.
inline constexpr size_t SpareArrayBytes = size_t(4) << 20;

class TChartValueList : public TPersistent {
public:
  TChartValueList(TChartSeries* OwnerSeries, const std::string& Name);
  ~TChartValueList() override;

  // From another value list: copies Order, DateTime and ValueSource (not the values);
  // from anything else nothing happens.
  void Assign(TPersistent* Source) override;

  // The legacy "Multiplier" (read only: a value other than 1 shows that it is obsolete).
  void DefineProperties(TFiler* Filer) override;

  virtual int32_t AddValue(double Value);
  virtual void EmptyValues();
  virtual void InsertValueAt(int32_t Index, double Value);
  virtual void DeleteValue(int32_t Index);
  virtual void RotateLeft();

  int32_t InsertPendingValue();
  // Appends Count, Count + 1, ... (N values): the next indexes.
  void AppendIndexes(int32_t N) {
    if (FIndexSequence && FCount + N <= FCapacity) {
      FCount += N;
      StatsStale = true;
    } else {
      for (int32_t i = 0; i < N; ++i) AppendValue(double(FCount));
    }
  }
  // Appends Count values at the end, as many AppendValue calls would.
  void AppendValues(const double* Values, int32_t Count);
  // Appends v at the end without looking at Order: the caller knows it belongs there
  // (a value equal to Count keeps an index sequence). Same result as InsertValueAt(Count, v).
  void AppendValue(double v) {
    if (!FIndexSequence && FCount < FCapacity) {
      FValues[FCount] = v;
      NoteAppended(v);
      ++FCount;
    } else if (FIndexSequence && v == double(FCount) && FCount < FCapacity) {
      // The statistics of an index sequence cost nothing to recompute.
      StatsStale = true;
      ++FCount;
    } else {
      InsertValueAt(FCount, v);
    }
  }
  void DeleteRange(int32_t Start, int32_t Quantity);

  int32_t Count() const { return FCount; }
  // Value i, 0 <= i < Count (not checked).
  double Value(int32_t i) const {
    if (FSource) [[unlikely]]
      return FSource->Value(i);
    return FIndexSequence ? double(i) : FValues[i];
  }
  double operator[](int32_t i) const { return Value(i); }
  void SetValue(int32_t i, double v);
  double FirstValue() const { return Value(0); }
  double LastValue() const { return Value(FCount - 1); }

  double Highest();
  double Lowest();
  double SumOfAbs();
  double Spread() { return Highest() - Lowest(); }

  void ExchangeValues(int32_t A, int32_t B);
  void Renumber();
  int32_t CompareValues(int32_t A, int32_t B) const;
  void SortValues();

  // Number of values the array holds before it must grow.
  int32_t Capacity() const { return FCapacity; }
  // Makes room for at least n values at once (a loader that knows its size).
  void Reserve(int32_t n);
  // The same, and an empty list takes its array now rather than at its first value.
  void ReserveArray(int32_t n);
  // The array behind the values and its size in bytes (null while there is none).
  std::pair<void*, size_t> ArrayBlock() const { return {FValues, size_t(FArrayCapacity) * sizeof(double)}; }
  // True while every value equals its index (0, 1, 2 ...): such a list keeps no array.
  bool IsIndexSequence() const { return FIndexSequence; }
  // An index sequence of N values at once (the X list of a series whose values come from a
  // source); a list holding other values appends the indexes one by one.
  void SetIndexCount(int32_t N);

  // Binds an empty list to Source (owned from now on): its values are the source's, and
  // SourceChanged takes in what the source has added since. Emptying the list lets the source
  // go; any other change copies the values into an array of the list's own first.
  void SetSource(std::unique_ptr<TChartValueSource> Source);
  TChartValueSource* Source() const { return FSource.get(); }
  void SourceChanged();

  // Smallest and largest of the values First..Last (inclusive, 0 <= First <= Last < Count).
  // Summaries of blocks of 64 values, brought up to date when read, make a long range cost a
  // few hundred reads; appending leaves the summaries of the blocks before it valid.
  void RangeExtremes(int32_t First, int32_t Last, double& Lo, double& Hi);
  // Asks the processor to fetch the block of values around index i ahead of a RangeExtremes
  // call that will read it (the reads of a column's ends skip the blocks in between, which the
  // hardware does not foresee).
  void PrefetchAround(int32_t i) const {
    if (FIndexSequence || !FValues || i < 0 || i >= FCount) return;
    const char* p = reinterpret_cast<const char*>(FValues + ((size_t(i) >> SummaryShift) << SummaryShift));
    for (int k = 0; k < int(sizeof(double)) << SummaryShift; k += 64) {
#if defined(__x86_64__)
      // GCC drops __builtin_prefetch behind the early return above; the instruction itself stays.
      asm volatile("prefetcht0 %0" : : "m"(p[k]));
#else
      __builtin_prefetch(p + k);
#endif
    }
  }
  // First index whose value is not below v on an ascending list (Count when none).
  int32_t FirstNotBelow(double v) const {
    if (FIndexSequence) return v <= 0 ? 0 : std::min<int64_t>(FCount, int64_t(std::ceil(v)));
    int32_t lo = 0, hi = FCount;
    while (lo < hi) {
      const int32_t m = lo + (hi - lo) / 2;
      if (Value(m) < v) lo = m + 1; else hi = m;
    }
    return lo;
  }

  bool DateTime() const { return FDateTime; }
  void SetDateTime(bool Value);
  const std::string& ValueSource() const { return FValueSource; }
  void SetValueSource(const std::string& Value);
  TChartListOrder Order = loAscending;
  std::string Name;
  TChartSeries* OwnerSeries() const { return FOwnerSeries; }

  double PendingValue = 0;
  bool StatsStale = true;

private:
  void RecomputeStatistics();
  // A list bound to a source takes the source's values into an array of its own.
  void DetachSource();
  void Grow(int32_t Needed);
  void Materialize(int32_t Needed);
  // Keeps the cached extremes fresh for a value appended at the end (the same result a
  // full recomputation gives); the sum of magnitudes is recomputed when it is read.
  void NoteAppended(double v) {
    if (StatsStale) return;
    FSumStale = true;
    if (FCount == 0) {
      FHighest = FLowest = v;
      return;
    }
    if (v < FLowest)
      FLowest = v;
    else if (v > FHighest)
      FHighest = v;
  }

  TChartSeries* FOwnerSeries;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FArrayCapacity = 0;
  // The array behind the values: FCapacity doubles (none while FIndexSequence is set).
  double* FValues = nullptr;
  void ReplaceArray(int32_t NewCapacity);
  void FreeArray();
  // While set, value i is i and FValues is not used: the X list of a series
  // filled by AppendPointY never needs an array.
  bool FIndexSequence = true;
  bool FDateTime = false;
  std::string FValueSource;
  double FHighest = 0, FLowest = 0, FSumOfAbs = 0;
  bool FSumStale = false;
  static constexpr int32_t SummaryShift = 6;
  void SummaryStaleFrom(int32_t Index) {
    const int32_t b = Index >> SummaryShift;
    if (b < FSummaryBlocks) FSummaryBlocks = b;
  }
  void UpdateSummaries();
  std::vector<std::pair<double, double>> FSummary;
  int32_t FSummaryBlocks = 0;
  std::unique_ptr<TChartValueSource> FSource;
};

// Shows an error message box (no caption, error icon, modal to the program's windows); tests
// replace the handler.
std::function<void(const std::string& Text)>& ChartErrorBoxHandler();
void ShowChartErrorBox(const std::string& Text);
// Makes TChartValueList and its published properties (DateTime, Name, Order, ValueSource) known
// to layouts.
void RegisterValueListClass();

// The value lists of one series in creation order: 0 X, 1 Y, then further lists.
// Owns its lists.
class TChartValueLists {
public:
  TChartValueLists() = default;
  ~TChartValueLists() { Clear(); }
  TChartValueLists(const TChartValueLists&) = delete;
  TChartValueLists& operator=(const TChartValueLists&) = delete;

  void Add(TChartValueList* List) { FItems.push_back(List); }
  int32_t Count() const { return int32_t(FItems.size()); }
  TChartValueList* ValueListAt(int32_t i) const { return FItems[size_t(i)]; }
  void Clear();

private:
  std::vector<TChartValueList*> FItems;
};

// Point labels: empty until the first point with a label, then one entry per point.
class TLabelsList {
public:
  int32_t Count() const { return int32_t(FItems.size()); }
  std::string GetLabel(int32_t i) const;
  void InsertLabel(int32_t i, const std::string& Text);
  void DeleteLabel(int32_t i);
  void ExchangeLabels(int32_t A, int32_t B);
  void AssignLabels(const TLabelsList& Other);
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<std::string>> FItems;
};

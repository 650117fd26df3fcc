/*
 * Checks a growable list of doubles that can hold its values as a mere count while they run 0, 1,
 * 2 ..., as a stored array, or through a source that computes them when read. The tests fill a
 * list, change it and compare what can be read back, since a switch between these forms must not
 * show in the results. Statistics are read before and after changes because the list caches them.
 * Further tests cover sorted insertion, growth and reuse of the array, settings read from a
 * stream, and the separate list of labels.
 */
#include "chart/value_list.h"

#include "chart/chart_messages.h"
#include "classlib/filer.h"
#include "classlib/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Reads through Count and Value alone, so it works the same whichever way the list holds its
// values.
std::vector<double> Values(const TChartValueList& list) {
  std::vector<double> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Value(i));
  return out;
}

// An index is the one returned when its value was added; later insertions may have moved that
// value. Adding 4, 0, 4, 2 in ascending order gives 0, 0, 2, 1: the second 4 goes behind the
// first, then 2 lands between 0 and the fours.
struct OrderCase {
  TChartListOrder order;
  std::vector<double> added;
  std::vector<double> stored;
  std::vector<int32_t> indexes;
};

TEST(ValueList, InsertionKeepsOrderAndReportsIndex) {
  const OrderCase cases[] = {
      {loAscending, {1, 3, 2}, {1, 2, 3}, {0, 1, 1}},
      {loAscending, {5, 5}, {5, 5}, {0, 1}},
      {loAscending, {4, 0, 4, 2}, {0, 2, 4, 4}, {0, 0, 2, 1}},
      {loDescending, {3, 1, 2}, {3, 2, 1}, {0, 1, 1}},
      {loNone, {3, 1, 2}, {3, 1, 2}, {0, 1, 2}},
  };
  for (const OrderCase& c : cases) {
    TChartValueList list(nullptr, "X");
    list.Order = c.order;
    std::vector<int32_t> indexes;
    for (double v : c.added) indexes.push_back(list.AddValue(v));
    EXPECT_EQ(Values(list), c.stored);
    EXPECT_EQ(indexes, c.indexes);
  }
}

TEST(ValueList, EqualValueGoesAfterItsEquals) {
  TChartValueList list(nullptr, "X");
  list.Order = loAscending;
  list.AddValue(1);
  list.AddValue(5);
  list.AddValue(9);
  // The new 5 lands at 2, behind the old one at 1, so equal values keep their order of arrival.
  EXPECT_EQ(list.AddValue(5), 2);
  EXPECT_EQ(Values(list), (std::vector<double>{1, 5, 5, 9}));
}

TEST(ValueList, CapacityGrowsByBlocksThenDoubles) {
  TChartValueList list(nullptr, "Y");
  list.Order = loNone;
  // Starting with 7 instead of 0 rules out an index sequence, which would keep no array to
  // measure.
  list.AddValue(7);
  EXPECT_EQ(list.Capacity(), 1000);
  for (int i = 1; i < 1000; ++i) list.AddValue(i * 0.5);
  EXPECT_EQ(list.Capacity(), 1000);
  list.AddValue(1);
  EXPECT_EQ(list.Capacity(), 2000);
  // The values must survive the move into the larger array.
  EXPECT_EQ(list.Value(0), 7);
  EXPECT_EQ(list.Value(999), 999 * 0.5);
  // 1001 + 1001 = 2002 values no longer fit in 2000, and the array doubles to 4000 instead of
  // growing by another 1000.
  for (int i = 0; i < 1001; ++i) list.AddValue(2);
  EXPECT_EQ(list.Capacity(), 4000);
}

TEST(ValueList, Statistics) {
  TChartValueList list(nullptr, "Y");
  list.Order = loNone;
  // An empty list answers 0 to every statistic here.
  EXPECT_EQ(list.Highest(), 0);
  EXPECT_EQ(list.Lowest(), 0);
  EXPECT_EQ(list.SumOfAbs(), 0);
  EXPECT_EQ(list.Spread(), 0);
  list.AddValue(-2);
  list.AddValue(3);
  EXPECT_EQ(list.Lowest(), -2);
  EXPECT_EQ(list.Highest(), 3);
  EXPECT_EQ(list.Spread(), 5);
  EXPECT_EQ(list.SumOfAbs(), 5);
  // Appending after a read keeps the cache right; a change elsewhere recomputes it.
  list.AddValue(-10);
  EXPECT_EQ(list.Lowest(), -10);
  EXPECT_EQ(list.SumOfAbs(), 15);
  // This removes the lowest value itself, so the cached -10 has to be dropped and the rest
  // searched again.
  list.DeleteValue(2);
  EXPECT_EQ(list.Lowest(), -2);
  list.InsertValueAt(0, 100);
  EXPECT_EQ(list.Highest(), 100);
  // 100 + 2 + 3, with the sign of -2 ignored.
  EXPECT_EQ(list.SumOfAbs(), 105);
}

TEST(ValueList, IndexSequenceBehavesLikeStoredValues) {
  // An X list filled 0, 1, 2 ... keeps no array; any other value must give the same results.
  TChartValueList list(nullptr, "X");
  for (int i = 0; i < 5; ++i) list.AddValue(i);
  EXPECT_TRUE(list.IsIndexSequence());
  EXPECT_EQ(list.Highest(), 4);
  EXPECT_EQ(list.SumOfAbs(), 10);
  // The order is left at its default, and 2.5 landing between 2 and 3 shows it to be ascending.
  // From here the values can no longer be told from their indexes.
  EXPECT_EQ(list.AddValue(2.5), 3);
  EXPECT_FALSE(list.IsIndexSequence());
  EXPECT_EQ(Values(list), (std::vector<double>{0, 1, 2, 2.5, 3, 4}));
  list.DeleteRange(1, 2);
  EXPECT_EQ(Values(list), (std::vector<double>{0, 2.5, 3, 4}));
  list.Renumber();
  EXPECT_EQ(Values(list), (std::vector<double>{0, 1, 2, 3}));
  // The gap must remain: a list that only lowered its count would read 0, 1, 2.
  list.DeleteValue(1);
  EXPECT_EQ(Values(list), (std::vector<double>{0, 2, 3}));
  list.EmptyValues();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Highest(), 0);
}

TEST(ValueList, RefillAfterEmptyingALargeList) {
  // Large arrays are kept for the next filling; nothing of the old values may show through.
  TChartValueList list(nullptr, "Y");
  list.Order = loNone;
  // The second value is 2, not 1, so this filling needs a real array.
  for (int i = 0; i < 700000; ++i) list.AddValue(i * 2.0);
  list.EmptyValues();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Highest(), 0);
  for (int i = 0; i < 5; ++i) list.AddValue(i);  // an index sequence again
  // The -1 ends the sequence, so 0 to 4 must now be written out over whatever the kept array still
  // holds.
  list.AddValue(-1);
  EXPECT_EQ(Values(list), (std::vector<double>{0, 1, 2, 3, 4, -1}));
  EXPECT_EQ(list.Lowest(), -1);
  EXPECT_EQ(list.Highest(), 4);
  for (int i = 0; i < 800000; ++i) list.AppendValue(0.5);
  EXPECT_EQ(list.Count(), 800006);
  EXPECT_EQ(list.Value(800005), 0.5);
  // 0 + 1 + 2 + 3 + 4 + 1 = 11 from the first six values, then 800000 halves.
  EXPECT_EQ(list.SumOfAbs(), 11 + 400000);
}

TEST(ValueList, ReservingAfterEmptyingFollowsTheNewSize) {
  // A kept array serves a filling of about its size again; one much smaller gives it back.
  struct TCase {
    int32_t Reserved;
    bool SameArray;
  } cases[] = {{1000000, true}, {600000, true}, {100000, false}, {10, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Reserved);
    TChartValueList list(nullptr, "Y");
    list.Order = loNone;
    list.ReserveArray(1000000);
    std::vector<double> block(1000000, 3.0);
    block[0] = 1;  // not an index sequence
    list.AppendValues(block.data(), int32_t(block.size()));
    // The block is an address and a size in bytes. Comparing addresses shows whether the array was
    // kept, which a count or capacity could not.
    const void* before = list.ArrayBlock().first;
    list.EmptyValues();
    list.ReserveArray(c.Reserved);
    EXPECT_EQ(list.ArrayBlock().first == before, c.SameArray);
    EXPECT_GE(list.ArrayBlock().second, size_t(c.Reserved) * sizeof(double));
    if (!c.SameArray) {
      EXPECT_LT(list.ArrayBlock().second, size_t(1000000) * sizeof(double));
    }
    const double refill[] = {7, 8};
    list.AppendValues(refill, 2);
    EXPECT_EQ(Values(list), (std::vector<double>{7, 8}));
  }
}

// Values i * 7 mod 11 - 5, made when read.
class TModuloSource : public TChartValueSource {
public:
  int32_t N = 0;
  mutable int32_t Reads = 0;
  int32_t Count() const override { return N; }
  double Value(int32_t i) const override {
    ++Reads;
    // For i = 0 to 4 this gives -5, 2, -2, 5, 1; at i = 3, 21 mod 11 is 10, less 5 is 5.
    return double(i * 7 % 11 - 5);
  }
  // Both ends are included, and First is read unconditionally, so the range must hold at least one
  // value.
  void RangeExtremes(int32_t First, int32_t Last, double& Lo, double& Hi) const override {
    Lo = Hi = Value(First);
    for (int32_t i = First + 1; i <= Last; ++i) {
      Lo = std::min(Lo, Value(i));
      Hi = std::max(Hi, Value(i));
    }
  }
};

TEST(ValueList, ValuesFromASourceUntilTheListIsChanged) {
  // Each change of a bound list keeps the source's values and then makes the change.
  struct Case {
    const char* Change;
    void (*Apply)(TChartValueList&);
    std::vector<double> Expected;
  } cases[] = {
      {"append", [](TChartValueList& l) { l.AppendValue(9); }, {-5, 2, -2, 5, 1, 9}},
      {"set", [](TChartValueList& l) { l.SetValue(1, 0); }, {-5, 0, -2, 5, 1}},
      {"delete", [](TChartValueList& l) { l.DeleteValue(0); }, {2, -2, 5, 1}},
      {"insert", [](TChartValueList& l) { l.InsertValueAt(2, 7); }, {-5, 2, 7, -2, 5, 1}},
      {"exchange", [](TChartValueList& l) { l.ExchangeValues(0, 4); }, {1, 2, -2, 5, -5}},
      {"empty", [](TChartValueList& l) { l.EmptyValues(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Change);
    TChartValueList list(nullptr, "Y");
    auto source = std::make_unique<TModuloSource>();
    // The list takes ownership of the source; the plain pointer serves to grow it and is not used
    // once the change has detached it.
    TModuloSource* src = source.get();
    src->N = 3;
    list.SetSource(std::move(source));
    EXPECT_EQ(Values(list), (std::vector<double>{-5, 2, -2}));
    src->N = 5;  // the source grows; the list sees it once told
    // The count is the one taken when the source was set; the list does not ask again until
    // SourceChanged.
    EXPECT_EQ(list.Count(), 3);
    list.SourceChanged();
    EXPECT_EQ(list.Lowest(), -5);
    EXPECT_EQ(list.Highest(), 5);
    // 5 + 2 + 2 + 5 + 1 over all five values, so the sum also takes in the two new ones.
    EXPECT_EQ(list.SumOfAbs(), 15);
    double lo, hi;
    list.RangeExtremes(1, 2, lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 2);
    EXPECT_FALSE(list.IsIndexSequence());
    c.Apply(list);
    EXPECT_EQ(list.Source(), nullptr);
    EXPECT_EQ(Values(list), c.Expected);
    // An empty vector has no smallest element to dereference.
    if (!c.Expected.empty()) {
      EXPECT_EQ(list.Lowest(), *std::min_element(c.Expected.begin(), c.Expected.end()));
      EXPECT_EQ(list.Highest(), *std::max_element(c.Expected.begin(), c.Expected.end()));
    }
  }
}

TEST(ValueList, RotateAndExchange) {
  TChartValueList list(nullptr, "Y");
  list.Order = loNone;
  for (double v : {1.0, 2.0, 3.0}) list.AddValue(v);
  list.RotateLeft();
  EXPECT_EQ(Values(list), (std::vector<double>{2, 3, 1}));
  list.ExchangeValues(0, 2);
  EXPECT_EQ(Values(list), (std::vector<double>{1, 3, 2}));
  // The arguments are indexes, here of the values 1 and 3. A descending order turns the sign
  // round, and an index compared with itself gives 0.
  EXPECT_EQ(list.CompareValues(0, 1), -1);
  list.Order = loDescending;
  EXPECT_EQ(list.CompareValues(0, 1), 1);
  EXPECT_EQ(list.CompareValues(1, 1), 0);
}

TEST(ValueList, AssignCopiesSettingsNotValues) {
  TChartValueList source(nullptr, "X"), target(nullptr, "Y");
  source.Order = loDescending;
  source.SetDateTime(true);
  source.SetValueSource("Time");
  source.AddValue(3);
  target.Order = loNone;
  // Order, date flag and value source are taken over, while the target keeps its own name and
  // stays empty.
  target.Assign(&source);
  EXPECT_EQ(target.Order, loDescending);
  EXPECT_TRUE(target.DateTime());
  EXPECT_EQ(target.ValueSource(), "Time");
  EXPECT_EQ(target.Count(), 0);
  EXPECT_EQ(target.Name, "Y");
  TPersistent other;
  target.Assign(&other);  // not a value list: nothing happens
  EXPECT_EQ(target.Order, loDescending);
}

// A stored value list: its published settings by name, and the legacy Multiplier, which is read,
// dropped, and reported as obsolete unless it is 1.
TEST(ValueList, StoredSettingsAndTheObsoleteMultiplier) {
  RegisterValueListClass();
  std::vector<std::string> boxes;
  // The handler is shared by the whole program, and the replacement refers to a local vector, so
  // the old one is put back after reading.
  auto keep = ChartErrorBoxHandler();
  ChartErrorBoxHandler() = [&](const std::string& Text) { boxes.push_back(Text); };
  TChartValueList list(nullptr, "Y");
  TMemoryStream stream;
  {
    // The inner block ends the writer's life before the stream is read back.
    TWriter w(stream);
    w.WritePropName("Order");
    w.WriteIdent("loDescending");
    w.WritePropName("ValueSource");
    w.WriteString("Speed");
    w.WritePropName("DateTime");
    w.WriteBoolean(true);
    w.WritePropName("Multiplier");
    w.WriteFloat(1);
    w.WritePropName("Multiplier");
    w.WriteFloat(2.5);
  }
  // Writing left the position at the end.
  stream.SetPosition(0);
  TReader r(stream);
  // One call reads one property, and five were written.
  for (int i = 0; i < 5; ++i) r.ReadProperty(&list);
  ChartErrorBoxHandler() = keep;
  EXPECT_EQ(list.Order, loDescending);
  EXPECT_EQ(list.ValueSource(), "Speed");
  EXPECT_TRUE(list.DateTime());
  // Only the 2.5 is reported; the Multiplier of 1 passes silently.
  EXPECT_EQ(boxes, std::vector<std::string>{chartmsg::MultiplierObsolete});
}

TEST(LabelsList, StaysEmptyUntilFirstLabelThenPads) {
  TLabelsList labels;
  // Empty labels are not stored while the list has no real one, so a chart without labels costs no
  // entries.
  labels.InsertLabel(0, "");
  labels.InsertLabel(1, "");
  EXPECT_EQ(labels.Count(), 0);
  // Indexes 0 to 3 are filled with empty labels so that "four" sits at 4, which makes the count 5.
  labels.InsertLabel(4, "four");
  EXPECT_EQ(labels.Count(), 5);
  EXPECT_EQ(labels.GetLabel(4), "four");
  EXPECT_EQ(labels.GetLabel(0), "");
  // Reading past the end gives an empty label, not an error.
  EXPECT_EQ(labels.GetLabel(17), "");
  // Once a label exists, an empty one takes a place too: it moves "four" from 4 to 5, and deleting
  // label 0 brings it back to 4.
  labels.InsertLabel(1, "");
  EXPECT_EQ(labels.Count(), 6);
  EXPECT_EQ(labels.GetLabel(5), "four");
  labels.DeleteLabel(0);
  EXPECT_EQ(labels.GetLabel(4), "four");
  TLabelsList copy;
  copy.AssignLabels(labels);
  EXPECT_EQ(copy.GetLabel(4), "four");
}

}  // namespace

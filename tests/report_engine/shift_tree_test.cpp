#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "report/shift_tree.h"

namespace {

using TPairs = std::vector<std::pair<size_t, size_t>>;

TrptShiftRect Box(long double Left, long double Top, long double Width, long double Height) {
  return {Left, Top, Left + Width, Top + Height};
}

// Small layouts whose pairs are known, each with the line above them at index 0.
TEST(ShiftTree, ObjectsHangFromTheNearestOnesAboveThem) {
  struct TCase {
    const char* Name;
    std::vector<TrptShiftRect> Objects;
    TPairs Pairs;
  };
  const TCase Cases[] = {
      {"a column: each hangs from the one right above",
       {Box(0, 0, 10, 10), Box(0, 10, 10, 10), Box(0, 20, 10, 10)},
       {{0, 1}, {1, 2}, {2, 3}}},
      {"a row: all from the line",
       {Box(0, 0, 10, 10), Box(10, 0, 10, 10), Box(20, 0, 10, 10)},
       {{0, 1}, {0, 2}, {0, 3}}},
      {"a wide one under two narrow ones hangs from both",
       {Box(0, 0, 10, 10), Box(10, 0, 10, 10), Box(0, 10, 20, 10)},
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}}},
      {"a narrow one between two wide ones parts them across their whole stretch",
       {Box(0, 0, 30, 10), Box(0, 10, 10, 10), Box(0, 20, 30, 10)},
       {{0, 1}, {1, 2}, {2, 3}}},
      {"overlapping by no more than the tolerance is touching",
       {Box(0, 0, 10, 10), Box(0, 9.99995L, 10, 10), Box(9.99995L, 10, 10, 10)},
       {{0, 1}, {0, 3}, {1, 2}}},
      {"one overlapping another vertically hangs from what stands above both",
       {Box(0, 0, 10, 10), Box(0, 5, 10, 10)},
       {{0, 1}, {0, 2}}},
      {"two lines of no height at one top: the first stands between the line and the second, the second "
       "between the first and the one below",
       {Box(0, 0, 10, 0), Box(0, 0, 10, 0), Box(0, 5, 10, 10)},
       {{0, 1}, {2, 3}}},
  };
  for (const TCase& C : Cases) {
    std::vector<TrptShiftRect> Rects = {Box(0, -2, 100, 1)};
    Rects.insert(Rects.end(), C.Objects.begin(), C.Objects.end());
    uint64_t Steps = 0;
    EXPECT_EQ(ShiftTreePairs(Rects, Steps), C.Pairs) << C.Name;
    EXPECT_EQ(ShiftTreePairsByScan(Rects, Steps), C.Pairs) << C.Name;
  }
}

// Layouts made at random on a coarse grid, so that objects share tops, edges, rows and columns,
// some have no height or width, and some edges sit within the tolerance of each other: the
// pairs found through the index are the pairs of the scan, in the same order. Every tenth layout
// is left out of the order of its tops or has a size below zero, which the index leaves to the scan.
TEST(ShiftTree, TheIndexFindsThePairsOfTheScan) {
  std::mt19937 Random(20261214);
  auto Pick = [&](std::initializer_list<long double> Values) {
    return *(Values.begin() + std::uniform_int_distribution<size_t>(0, Values.size() - 1)(Random));
  };
  for (int Round = 0; Round < 3000; ++Round) {
    const int Count = std::uniform_int_distribution<int>(1, 24)(Random);
    std::vector<TrptShiftRect> Objects;
    for (int K = 0; K < Count; ++K) {
      long double Left = Pick({0, 5, 10, 15, 20, 30}) + Pick({0, 0, 0, 0.00005L, -0.00005L, 0.001L});
      long double Top = Pick({0, 5, 10, 15, 20, 30, 40}) + Pick({0, 0, 0, 0.00005L, 0.0002L});
      Objects.push_back(
          Box(Left, Top, Pick({0, 5, 10, 10, 20, 40}), Pick({0, 5, 10, 10, 20, Round % 10 ? 0.0L : -5.0L})));
    }
    if (Round % 10)
      std::stable_sort(Objects.begin(), Objects.end(), [](const auto& A, const auto& B) { return A.Top < B.Top; });
    std::vector<TrptShiftRect> Rects = {Box(Pick({0, 10}), -2, Pick({30, 100}), 1)};
    Rects.insert(Rects.end(), Objects.begin(), Objects.end());
    uint64_t Steps = 0;
    const TPairs Expected = ShiftTreePairsByScan(Rects, Steps);
    ASSERT_EQ(ShiftTreePairs(Rects, Steps), Expected) << "round " << Round;
  }
}

// Objects stacked at the places of a grid (rows of 10 places, 20 rows, Depth objects at each
// place, listed row by row): each object of a place hangs from every object of the place above,
// Depth pairs an object; the work follows the pairs, not their square at each place.
TEST(ShiftTree, StackedObjectsCostTheirPairs) {
  auto Work = [](int Depth) {
    std::vector<TrptShiftRect> Rects = {Box(0, -2, 400, 1)};
    for (int Row = 0; Row < 20; ++Row)
      for (int K = 0; K < 10 * Depth; ++K) Rects.push_back(Box(K % 10 * 35.0L, Row * 20.0L, 34, 18));
    uint64_t Steps = 0;
    const size_t Pairs = ShiftTreePairs(Rects, Steps).size();
    EXPECT_EQ(Pairs, size_t(10 * Depth + 19 * 10 * Depth * Depth)) << Depth;
    return double(Steps) / double(Pairs);
  };
  const double Shallow = Work(4), Deep = Work(16);
  EXPECT_LT(Deep, 1.5 * Shallow) << "steps a pair: " << Shallow << ", then " << Deep;
}

// One long row of objects, each overlapping the next hundreds across (a row of memos side by
// side, pushed into one another): every one hangs from the line above and none from another, and
// the work grows with the objects, not with the pairs of them that overlap.
TEST(ShiftTree, ARowOfObjectsOverlappingAcrossCostsItsObjects) {
  auto Work = [](int Count) {
    std::vector<TrptShiftRect> Rects = {Box(0, -2, 700, 1)};
    for (int K = 0; K < Count; ++K) Rects.push_back(Box(K % 666, 10, 34, 18));
    uint64_t Steps = 0;
    const TPairs Pairs = ShiftTreePairs(Rects, Steps);
    EXPECT_EQ(Pairs.size(), size_t(Count)) << Count;
    EXPECT_TRUE(std::all_of(Pairs.begin(), Pairs.end(), [](const auto& P) { return P.first == 0; })) << Count;
    return double(Steps) / Count;
  };
  const double Short = Work(2000), Long = Work(16000);
  EXPECT_LT(Long, 1.5 * Short) << "steps an object: " << Short << ", then " << Long;
}

}  // namespace

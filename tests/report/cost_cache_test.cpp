#include "report/cost_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object that tells when it is destroyed.
struct TTracked {
  TTracked(int AId, std::vector<int>& AGone) : Id(AId), Gone(AGone) {}
  ~TTracked() { Gone.push_back(Id); }
  int Id;
  std::vector<int>& Gone;
};

struct TStep {
  std::string Op;  // insert (Key, Cost), lookup (Key), max (Cost), remove (Key)
  int Key;
  int64_t Cost;
  bool Result;               // what the call answered (a lookup: found)
  std::vector<int> Keys;     // first to tail afterwards
  int64_t Total;             // the cost held afterwards
  std::vector<int> Gone;     // objects destroyed by the step
  std::vector<int> Trimmed;  // of those, the ones trimming let go of
};

TEST(CostCacheTest, KeepsWhatWasUsedLastWithinItsCost) {
  const TStep Steps[] = {
      {"insert", 1, 2, true, {1}, 2, {}, {}},
      {"insert", 2, 2, true, {2, 1}, 4, {}, {}},
      {"lookup", 1, 0, true, {1, 2}, 4, {}, {}},
      // No room for 3: the tail (2, used longest ago) goes, not 1 that a lookup refreshed.
      {"insert", 3, 2, true, {3, 1}, 4, {2}, {2}},
      {"lookup", 9, 0, false, {3, 1}, 4, {}, {}},
      // Dearer than the whole cache: not kept, and nothing else goes for it.
      {"insert", 4, 6, false, {3, 1}, 4, {4}, {}},
      // The same key again replaces the object kept under it.
      {"insert", 1, 1, true, {1, 3}, 3, {1}, {}},
      {"insert", 5, 1, true, {5, 1, 3}, 4, {}, {}},
      // Only as much goes as the new object needs: 3 (cost 2) makes room, 1 and 5 stay.
      {"insert", 6, 3, true, {6, 5, 1}, 5, {3}, {3}},
      {"max", 0, 3, true, {6}, 3, {1, 5}, {1, 5}},
      {"remove", 6, 0, true, {}, 0, {6}, {}},
      {"remove", 6, 0, false, {}, 0, {}, {}},
  };
  std::vector<int> Gone, Trimmed;
  TrptCostCache<int, TTracked> Cache(5);
  Cache.OnTrim = [&](const int& K, TTracked& T) {
    EXPECT_EQ(K, T.Id);
    Trimmed.push_back(K);
  };
  int Made = 0;
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Op + " " + std::to_string(S.Key) + " at step " + std::to_string(Made++));
    Gone.clear();
    Trimmed.clear();
    bool Result = true;
    if (S.Op == "insert") {
      Result = Cache.Insert(S.Key, std::make_unique<TTracked>(S.Key, Gone), S.Cost);
    } else if (S.Op == "lookup") {
      TTracked* T = Cache.Object(S.Key);
      Result = T != nullptr;
      if (T) {
        EXPECT_EQ(T->Id, S.Key);
      }
    } else if (S.Op == "max") {
      Cache.SetMaxCost(S.Cost);
    } else {
      Result = Cache.Remove(S.Key);
    }
    EXPECT_EQ(Result, S.Result);
    EXPECT_EQ(Cache.Keys(), S.Keys);
    EXPECT_EQ(Cache.Count(), int(S.Keys.size()));
    EXPECT_EQ(Cache.TotalCost(), S.Total);
    EXPECT_EQ(Gone, S.Gone);
    EXPECT_EQ(Trimmed, S.Trimmed);
  }
}

TEST(CostCacheTest, TakeHandsTheObjectOutAndClearDestroysTheRest) {
  std::vector<int> Gone;
  TrptCostCache<int, TTracked> Cache(10);
  for (int K = 1; K <= 3; ++K) Cache.Insert(K, std::make_unique<TTracked>(K, Gone), 2);
  std::unique_ptr<TTracked> Two = Cache.Take(2);
  ASSERT_TRUE(Two);
  EXPECT_EQ(Two->Id, 2);
  EXPECT_EQ(Cache.TotalCost(), 4);
  EXPECT_FALSE(Cache.Take(2));
  EXPECT_TRUE(Gone.empty());
  Cache.Clear();
  EXPECT_EQ(Gone, (std::vector<int>{3, 1}));
  EXPECT_EQ(Cache.Count(), 0);
  EXPECT_EQ(Cache.TotalCost(), 0);
}

}  // namespace

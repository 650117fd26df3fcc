#pragma once
// A cache of owned objects bounded by the sum of their costs. Insert takes an object with its cost
// and puts it first; a lookup (Object) puts the object it finds first again; when an insert needs
// room, the objects at the tail (used longest ago) are let go of until the new one fits. An object
// costing more than the whole cache is not kept at all.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class T>
class TrptCostCache {
public:
  explicit TrptCostCache(int64_t MaxCost = 100) : FMaxCost(MaxCost) {}
  TrptCostCache(const TrptCostCache&) = delete;
  TrptCostCache& operator=(const TrptCostCache&) = delete;
  ~TrptCostCache() { Clear(); }

  // Told of each object trimming lets go of, just before it is destroyed (not of objects removed,
  // replaced or cleared).
  std::function<void(const Key&, T&)> OnTrim;

  int64_t MaxCost() const { return FMaxCost; }
  // A smaller bound trims at once.
  void SetMaxCost(int64_t Value) {
    FMaxCost = Value;
    Trim(FMaxCost);
  }
  int64_t TotalCost() const { return FTotalCost; }
  int Count() const { return int(FIndex.size()); }
  bool Contains(const Key& K) const { return FIndex.count(K) != 0; }

  // Kept first with its cost, replacing an object kept under K; false (the object destroyed)
  // when it costs more than the cache holds.
  bool Insert(const Key& K, std::unique_ptr<T> Object, int64_t Cost) {
    Remove(K);
    if (Cost > FMaxCost) return false;
    Trim(FMaxCost - Cost);
    FEntries.push_front(TEntry{K, std::move(Object), Cost});
    FIndex[K] = FEntries.begin();
    FTotalCost += Cost;
    return true;
  }
  // The object kept under K, put first; null when none is.
  T* Object(const Key& K) {
    auto It = FIndex.find(K);
    if (It == FIndex.end()) return nullptr;
    FEntries.splice(FEntries.begin(), FEntries, It->second);
    return FEntries.front().Object.get();
  }
  // The object kept under K, handed out of the cache; null when none is.
  std::unique_ptr<T> Take(const Key& K) {
    auto It = FIndex.find(K);
    if (It == FIndex.end()) return nullptr;
    std::unique_ptr<T> Result = std::move(It->second->Object);
    FTotalCost -= It->second->Cost;
    FEntries.erase(It->second);
    FIndex.erase(It);
    return Result;
  }
  // False when nothing was kept under K.
  bool Remove(const Key& K) {
    if (!Contains(K)) return false;
    Take(K);
    return true;
  }
  void Clear() {
    // Destroyed first to last, each out of the cache before it goes.
    while (!FEntries.empty()) Take(FEntries.front().K);
  }
  // The keys, first (used last) to tail.
  std::vector<Key> Keys() const {
    std::vector<Key> Result;
    for (const TEntry& E : FEntries) Result.push_back(E.K);
    return Result;
  }

private:
  struct TEntry {
    Key K;
    std::unique_ptr<T> Object;
    int64_t Cost;
  };
  void Trim(int64_t Bound) {
    while (FTotalCost > Bound && !FEntries.empty()) {
      TEntry& Last = FEntries.back();
      if (OnTrim) OnTrim(Last.K, *Last.Object);
      FTotalCost -= Last.Cost;
      FIndex.erase(Last.K);
      // Out of the cache before it is destroyed, so its destructor sees the cache whole.
      std::unique_ptr<T> Gone = std::move(Last.Object);
      FEntries.pop_back();
    }
  }

  std::list<TEntry> FEntries;
  std::unordered_map<Key, typename std::list<TEntry>::iterator> FIndex;
  int64_t FMaxCost;
  int64_t FTotalCost = 0;
};

#pragma once
// TList: a growable list of untyped pointers that owns nothing.
#include <algorithm>
#include <functional>
#include <vector>

#include "classlib/system.h"

// A stable merge sort whose every step is bounds-checked, so that a comparison that is not a
// strict weak order (a user's compare function) can misorder items but never leave the range.
template <class T, class Less>
void SafeStableSort(std::vector<T>& Items, Less IsLess) {
  size_t N = Items.size();
  if (N < 2) return;
  std::vector<T> Buffer(N);
  for (size_t Width = 1; Width < N; Width *= 2) {
    for (size_t Lo = 0; Lo < N; Lo += 2 * Width) {
      size_t Mid = std::min(Lo + Width, N), Hi = std::min(Lo + 2 * Width, N);
      size_t I = Lo, J = Mid, K = Lo;
      while (I < Mid && J < Hi) Buffer[K++] = IsLess(Items[J], Items[I]) ? std::move(Items[J++]) : std::move(Items[I++]);
      while (I < Mid) Buffer[K++] = std::move(Items[I++]);
      while (J < Hi) Buffer[K++] = std::move(Items[J++]);
    }
    Items.swap(Buffer);
  }
}

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };
// Negative, zero or positive like strcmp.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
public:
  ~TList() override;

  int Count() const { return int(FList.size()); }
  // Growing fills with null; shrinking drops items (notified as deleted).
  void SetCount(int NewCount);
  int Capacity() const { return int(FList.capacity()); }
  // Raises EListError "List capacity out of bounds (%d)" below Count.
  void SetCapacity(int NewCapacity);
  // Items(Index) and Put raise EListError "List index out of bounds (%d)".
  void* Items(int Index) const;
  void* operator[](int Index) const { return Items(Index); }
  void Put(int Index, void* Item);
  const std::vector<void*>& List() const { return FList; }

  int Add(void* Item);
  void Insert(int Index, void* Item);  // Index may be Count
  void Delete(int Index);
  // Removes the first occurrence; returns its former index or -1.
  int Remove(void* Item);
  // Removes the first occurrence without deleting semantics; returns Item, or null when absent.
  void* Extract(void* Item);
  int IndexOf(void* Item) const;
  void Clear();
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  // Drops every null item.
  void Pack();
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  // Stable; a comparison that is not a strict order never leads outside the list.
  void Sort(const TListSortCompare& Compare);
  void Assign(const TList& Source);

protected:
  virtual void Notify(void* Ptr, TListNotification Action) {}

private:
  void CheckIndex(int Index) const;
  std::vector<void*> FList;
};

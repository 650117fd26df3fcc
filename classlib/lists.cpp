/*
 * Keeps an ordered array of untyped pointers and tells a virtual hook when items come and go. Add,
 * Insert, Put, Delete and Extract change the vector first and call Notify afterwards, so a handler
 * already sees the new contents. Remove, Clear, Assign and a shrinking SetCount reach Notify
 * through Delete or Add. Move, Exchange, Sort and Pack send nothing.
 */
#include "classlib/lists.h"

#include <algorithm>

// A derived class's Notify can no longer be reached from here, so remaining items go unannounced.
// A class that frees items in Notify has to call Clear in its own destructor.
TList::~TList() = default;

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= int(FList.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) throw EListError("List count out of bounds (" + std::to_string(NewCount) + ")");
  while (int(FList.size()) > NewCount) Delete(int(FList.size()) - 1);
  FList.resize(size_t(NewCount), nullptr);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < int(FList.size())) throw EListError("List capacity out of bounds (" + std::to_string(NewCapacity) + ")");
  if (NewCapacity > int(FList.capacity())) FList.reserve(size_t(NewCapacity));
  else if (NewCapacity < int(FList.capacity())) {
    // reserve never shrinks a vector, so a smaller capacity needs a fresh one, reserved before it
    // is filled and then swapped in.
    std::vector<void*> Copy;
    Copy.reserve(size_t(NewCapacity));
    Copy.assign(FList.begin(), FList.end());
    FList.swap(Copy);
  }
}

void* TList::Items(int Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)];
}

void TList::Put(int Index, void* Item) {
  CheckIndex(Index);
  void* Old = FList[size_t(Index)];
  if (Old == Item) return;
  FList[size_t(Index)] = Item;
  if (Old) Notify(Old, TListNotification::lnDeleted);
  if (Item) Notify(Item, TListNotification::lnAdded);
}

int TList::Add(void* Item) {
  FList.push_back(Item);
  if (Item) Notify(Item, TListNotification::lnAdded);
  return int(FList.size()) - 1;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > int(FList.size())) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  FList.insert(FList.begin() + Index, Item);
  if (Item) Notify(Item, TListNotification::lnAdded);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  void* Item = FList[size_t(Index)];
  FList.erase(FList.begin() + Index);
  if (Item) Notify(Item, TListNotification::lnDeleted);
}

int TList::Remove(void* Item) {
  int I = IndexOf(Item);
  if (I >= 0) Delete(I);
  return I;
}

void* TList::Extract(void* Item) {
  int I = IndexOf(Item);
  if (I < 0) return nullptr;
  FList.erase(FList.begin() + I);
  Notify(Item, TListNotification::lnExtracted);
  return Item;
}

int TList::IndexOf(void* Item) const {
  auto It = std::find(FList.begin(), FList.end(), Item);
  return It == FList.end() ? -1 : int(It - FList.begin());
}

void TList::Clear() {
  SetCount(0);
  FList.shrink_to_fit();
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* Item = FList[size_t(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  // NewIndex counts positions after the removal: in A B C D, Move(0, 2) leaves B C A and then D.
  FList.insert(FList.begin() + NewIndex, Item);
}

void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

void TList::Sort(const TListSortCompare& Compare) {
  SafeStableSort(FList, [&](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Assign(const TList& Source) {
  // Clear would empty the source too if both were the same list.
  if (&Source == this) return;
  Clear();
  for (void* P : Source.FList) Add(P);
}

/*
 * Keeps an ordered list of items that enter and leave it through their own constructor, destructor
 * and SetCollection. InsertItem and RemoveItem are the two places where an item's link to its
 * collection changes, and deleting an item is enough to take it out of the list. Changes end in
 * the virtual Update, with one item or with null for the whole list. BeginUpdate and EndUpdate
 * nest through FUpdateCount, hold these calls back and replace them with a single null Update when
 * the outermost block closes.
 */
#include "classlib/collection.h"

#include <algorithm>

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& L = FCollection->FItems;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : int(It - L.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int Cur = Index();
  if (Cur < 0) return;
  auto& L = FCollection->FItems;
  // Index() found the item, so the list has at least one entry and the bounds are valid. With 5
  // items, a Value of 9 becomes 4.
  Value = std::clamp(Value, 0, int(L.size()) - 1);
  if (Value == Cur) return;
  // Value is the final position: moving b from 1 to 3 in a b c d e first leaves a c d e, then
  // gives a c d b e.
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + Value, this);
  Changed(true);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }
void TCollectionItem::SetDisplayName(const std::string& Value) { Changed(false); }
TPersistent* TCollectionItem::GetOwner() { return FCollection; }

std::string TCollectionItem::GetNamePath() {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->ItemChanged(AllItems ? nullptr : this);
}

TCollection::TCollection(TItemFactory Factory) : FFactory(std::move(Factory)) {}

TCollection::~TCollection() {
  // The derived part is already gone here, so no notification may go out. The count of 1 keeps the
  // EndUpdate inside Clear from reaching zero.
  FDestroying = true;
  FUpdateCount = 1;
  Clear();
}

TCollectionItem* TCollection::Add() {
  if (!FFactory) throw EInvalidOperation("The collection has no item class");
  size_t Before = FItems.size();
  TCollectionItem* Item = FFactory(this);
  if (FItems.size() == Before || Item->FCollection != this) {
    // A factory that did not hand the collection to the item: take it in here.
    Item->SetCollection(this);
  }
  return Item;
}

TCollectionItem* TCollection::Insert(int Index) {
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  BeginUpdate();
  TCollectionItem* Item;
  try {
    Item = Add();
    Item->SetIndex(Index);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return Item;
}

void TCollection::Delete(int Index) {
  TCollectionItem* Item = Items(Index);
  // Sent while the item is still whole. Its destructor then leads to RemoveItem, which sends
  // cnExtracting as well; Clear sends only that second notice.
  Notify(Item, TCollectionNotification::cnDeleting);
  delete Item;
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[size_t(Index)];
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* I : FItems)
    if (I->FID == ID) return I;
  return nullptr;
}

void TCollection::Exchange(int Index1, int Index2) {
  // Called only for the range check, so a bad index raises before anything is swapped.
  Items(Index1);
  Items(Index2);
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
  Changed();
}

void TCollection::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TCollection*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Clear would otherwise delete the very items about to be copied.
  if (Src == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* I : Src->FItems) Add()->Assign(I);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TCollection::GetNamePath() {
  TPersistent* Owner = GetOwner();
  if (!Owner) return ClassName();
  std::string Path = Owner->GetNamePath();
  if (Path.empty() || PropName.empty()) return ClassName();
  return Path + "." + PropName;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0 && !FDestroying) Update(nullptr);
}

void TCollection::ItemChanged(TCollectionItem* Item) {
  if (FUpdateCount == 0 && !FDestroying) Update(Item);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // IDs count up and are not handed out again after a removal, so unlike an index an ID stays the
  // same while the item remains in this collection.
  Item->FID = FNextID++;
  Notify(Item, TCollectionNotification::cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) return;
  // The item is still in the list here, so a Notify override can ask for its index; after the next
  // two steps Index() returns -1.
  if (!FDestroying) Notify(Item, TCollectionNotification::cnExtracting);
  FItems.erase(It);
  Item->FCollection = nullptr;
  Changed();
}

#include "classlib/typinfo.h"

namespace {
const TClassRegistration CollectionClasses([] {
  DefineClass<TCollectionItem, TPersistent>("TCollectionItem");
  DefineClass<TCollection, TPersistent>("TCollection");
  DefineClass<TOwnedCollection, TCollection>("TOwnedCollection");
});
}  // namespace

#pragma once
// TCollection: an owned, ordered list of items of one class (axes, filters, columns ...), with
// change notification. Items know their collection and their index.
#include <functional>
#include <string>
#include <vector>

#include "classlib/persistent.h"

class TCollection;

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
public:
  // Joins Collection (when given) at its end.
  explicit TCollectionItem(TCollection* Collection);
  // Leaves the collection.
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (or to none).
  void SetCollection(TCollection* Value);
  int Index() const;
  // Moves the item inside its collection; out-of-range values are clamped.
  virtual void SetIndex(int Value);
  int ID() const { return FID; }
  // The display name, or the class name when none was given.
  virtual std::string DisplayName() const;
  virtual void SetDisplayName(const std::string& Value);
  TPersistent* GetOwner() override;
  std::string GetNamePath() override;

protected:
  // Tells the collection that this item (or, with AllItems, every item) changed.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
public:
  using TItemFactory = std::function<TCollectionItem*(TCollection* Collection)>;
  // Factory makes one item of the collection's item class; it must pass the collection to the
  // item's constructor (TCollection::ItemsOf<T>() does).
  explicit TCollection(TItemFactory Factory);
  ~TCollection() override;
  template <class T>
  static TItemFactory ItemsOf() {
    return [](TCollection* C) -> TCollectionItem* { return new T(C); };
  }

  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  // Delete and Items raise EListError "List index out of bounds (%d)".
  void Delete(int Index);
  void Clear();
  int Count() const { return int(FItems.size()); }
  TCollectionItem* Items(int Index) const;
  TCollectionItem* operator[](int Index) const { return Items(Index); }
  TCollectionItem* FindItemID(int ID) const;
  void Exchange(int Index1, int Index2);

  // Copies the items of another collection: clears this one and adds one item per source item,
  // assigning each.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override { return nullptr; }
  std::string GetNamePath() override;
  // The published name of the collection in its owner ("Columns"), used in name paths.
  std::string PropName;

  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

protected:
  // Called after changes with the changed item, or null when the whole collection changed;
  // never during BeginUpdate/EndUpdate.
  virtual void Update(TCollectionItem* Item) {}
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void ItemChanged(TCollectionItem* Item);
  TItemFactory FFactory;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
  bool FDestroying = false;
};

// A collection that belongs to a persistent object (a control's column list).
class TOwnedCollection : public TCollection {
public:
  TOwnedCollection(TPersistent* AOwner, TItemFactory Factory) : TCollection(std::move(Factory)), FOwner(AOwner) {}
  TPersistent* GetOwner() override { return FOwner; }

private:
  TPersistent* FOwner;
};

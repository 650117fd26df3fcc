#pragma once
// TPersistent (Assign/AssignTo) and TComponent (ownership, names, state, notifications).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/system.h"

class TFiler;

class TPersistent : public TObject {
public:
  // Copies Source into this object. The default hands the work to Source->AssignTo; when neither
  // side knows the other it raises EConvertError "Cannot assign a <Source> to a <Dest>".
  virtual void Assign(TPersistent* Source);
  // The object that owns this one in the persistence tree (a sub-object's component), or null.
  virtual TPersistent* GetOwner() { return nullptr; }
  // Dotted path of this object in its owner tree ("Form1.Button1.Font").
  virtual std::string GetNamePath();
  // Declares the streamed properties that are not published (Filer->DefineProperty,
  // DefineBinaryProperty); a derived class calls the inherited one first. None by default.
  virtual void DefineProperties(TFiler* Filer) {}

protected:
  virtual void AssignTo(TPersistent* Dest);
};

enum class TOperation { opInsert, opRemove };
constexpr TOperation opInsert = TOperation::opInsert;
constexpr TOperation opRemove = TOperation::opRemove;

enum class TComponentStateItem {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
  csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;
constexpr TComponentStateItem csLoading = TComponentStateItem::csLoading;
constexpr TComponentStateItem csReading = TComponentStateItem::csReading;
constexpr TComponentStateItem csWriting = TComponentStateItem::csWriting;
constexpr TComponentStateItem csDestroying = TComponentStateItem::csDestroying;
constexpr TComponentStateItem csDesigning = TComponentStateItem::csDesigning;
constexpr TComponentStateItem csAncestor = TComponentStateItem::csAncestor;
constexpr TComponentStateItem csUpdating = TComponentStateItem::csUpdating;
constexpr TComponentStateItem csFixups = TComponentStateItem::csFixups;
constexpr TComponentStateItem csFreeNotification = TComponentStateItem::csFreeNotification;
constexpr TComponentStateItem csInline = TComponentStateItem::csInline;
constexpr TComponentStateItem csDesignInstance = TComponentStateItem::csDesignInstance;

class TComponent : public TPersistent {
public:
  // The owner, when given, takes the new component into its owned list and frees it with itself.
  explicit TComponent(TComponent* AOwner = nullptr);
  // Tells every free-notification partner (opRemove), frees the owned components (last first)
  // and leaves the owner's list.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Raises EComponentError for a name that is not an identifier ("'%s' is not a valid component
  // name") or that a sibling already has ("A component named %s already exists"). Empty is allowed.
  virtual void SetName(const std::string& NewName);

  int ComponentCount() const { return int(FComponents.size()); }
  // Raises EListError for an index out of range.
  TComponent* Components(int Index) const;
  const std::vector<TComponent*>& ComponentList() const { return FComponents; }
  int ComponentIndex() const;
  // Case-insensitive search among the owned components; null when absent or Name is empty. The
  // owned components' names are kept in an index, so a search or a new name costs the same among
  // ten thousand components as among ten.
  TComponent* FindComponent(const std::string& AName) const;

  TComponentState ComponentState() const { return FComponentState; }
  void IncludeState(TComponentStateItem Item) { FComponentState.Include(Item); }
  void ExcludeState(TComponentStateItem Item) { FComponentState.Exclude(Item); }
  // Marks this component and every owned one as being destroyed. Components freed by their owner
  // are marked before any destructor runs; a derived destructor that must know it for a
  // component freed on its own calls Destroying() first.
  void Destroying();
  // Tells the free-notification partners and the owner's components (opRemove) that this one
  // goes. The destructor does it, but by then the derived parts are gone: a component that
  // others hold and ask things of (an image list, a menu) calls it first in its own destructor,
  // so that what it is asked while they let go still stands. Runs once.
  void AnnounceRemoval();

  // Takes AComponent from its previous owner (if any) into this one; notifies opInsert.
  void InsertComponent(TComponent* AComponent);
  // Notifies opRemove and lets AComponent go without freeing it.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, last first.
  void DestroyComponents();

  // Both sides learn of the other's destruction through Notification(.., opRemove).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called once after the component's properties have been read from a form layout.
  virtual void Loaded();

  // Streaming hooks: the visual parent of a component, where it has one.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value) {}
  // Calls Proc for each child to be written with this component (none by default; forms and
  // containers override it).
  virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);

  TPersistent* GetOwner() override { return FOwner; }
  std::string GetNamePath() override { return FName; }

  // Sent to this component when AComponent is inserted into or removed from it, or when a
  // free-notification partner is destroyed; the default forgets a removed partner and passes the
  // message on to every owned component.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  intptr_t Tag = 0;

protected:
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);

private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  // The named owned components by their name in upper case (ASCII, as SameText compares); made
  // when the first named component comes, so the many components that own none (a report's
  // objects) carry a pointer instead of an empty table.
  std::unique_ptr<std::unordered_multimap<std::string, TComponent*>> FNameIndex;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  bool FAnnounced = false;
};

#include "classlib/persistent.h"

#include <algorithm>

namespace {

std::string NameKey(std::string_view Name) {
  std::string Key(Name);
  for (char& C : Key)
    if (C >= 'a' && C <= 'z') C = char(C - 32);
  return Key;
}

}  // namespace

void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignTo(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  // Reached when neither side knows the other: Source->AssignTo(Dest) has no override for Dest.
  std::string SourceName = ClassName();
  std::string DestName = Dest ? Dest->ClassName() : "nil";
  if (!Dest) std::swap(SourceName, DestName);  // Assign(nullptr) reports "a nil to a <Dest>"
  throw EConvertError("Cannot assign a " + SourceName + " to a " + DestName);
}

std::string TPersistent::GetNamePath() {
  TPersistent* Owner = GetOwner();
  std::string Own = ClassName();
  if (Owner) {
    std::string Path = Owner->GetNamePath();
    if (!Path.empty()) return Path + "." + Own;
  }
  return Own;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  AnnounceRemoval();
  DestroyComponents();
  if (FOwner) FOwner->Remove(this);
}

void TComponent::AnnounceRemoval() {
  if (FAnnounced) return;
  FAnnounced = true;
  Destroying();
  // Tell every partner; each answer may shrink the list.
  while (!FFreeNotifies.empty()) {
    TComponent* Partner = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& Back = Partner->FFreeNotifies;
    Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
    Partner->Notification(this, opRemove);
  }
  if (FOwner) FOwner->Notification(this, opRemove);
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  if (FOwner) FOwner->UnindexName(this);
  FName = NewName;
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  if (!AComponent || NewName.empty() || !FNameIndex) return;
  auto [First, Last] = FNameIndex->equal_range(NameKey(NewName));
  for (auto It = First; It != Last; ++It)
    if (It->second != AComponent) throw EComponentError("A component named " + NewName + " already exists");
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= int(FComponents.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& L = FOwner->FComponents;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : int(It - L.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty() || !FNameIndex) return nullptr;
  auto [First, Last] = FNameIndex->equal_range(NameKey(AName));
  if (First == Last) return nullptr;
  if (std::next(First) == Last) return First->second;
  // Two of one name (a derived class let them in): the first in the list, as ever.
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::IndexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  if (!FNameIndex) FNameIndex = std::make_unique<std::unordered_multimap<std::string, TComponent*>>();
  FNameIndex->emplace(NameKey(AComponent->FName), AComponent);
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (AComponent->FName.empty() || !FNameIndex) return;
  auto [First, Last] = FNameIndex->equal_range(NameKey(AComponent->FName));
  for (auto It = First; It != Last; ++It)
    if (It->second == AComponent) {
      FNameIndex->erase(It);
      return;
    }
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Owners stay a tree: freeing a component that owned its owner would free it twice.
  for (const TComponent* O = this; O; O = O->FOwner)
    if (O == AComponent) throw EComponentError("A component cannot own itself or its owner");
  if (!AComponent->FName.empty()) ValidateRename(AComponent, "", AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  IndexName(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
  // Looked for from the end: an owner frees its components last first, and a tree of them is
  // freed one parent's children at a time, last first, each near the end of the owner's list.
  auto It = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (It != FComponents.rend()) {
    FComponents.erase(std::next(It).base());
    UnindexName(AComponent);
  }
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Instance = FComponents.back();
    // One that others asked to watch is announced to the siblings before it goes.
    if (Instance->FComponentState.Contains(csFreeNotification)) Instance->AnnounceRemoval();
    Remove(Instance);
    delete Instance;
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Components of one owner already hear of each other's removal through the owner.
  if (FOwner && AComponent->FOwner == FOwner) {
    FComponentState.Include(csFreeNotification);
    return;
  }
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& Other = AComponent->FFreeNotifies;
  if (std::find(Other.begin(), Other.end(), this) == Other.end()) Other.push_back(this);
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Copy: a handler may free components of this one.
  std::vector<TComponent*> Owned = FComponents;
  for (size_t I = 0; I < Owned.size(); ++I) {
    TComponent* C = Owned[I];
    // Still owned? While no handler changed the list, C sits where it was: a form's every new
    // component notifies all the others, and searching the list for each made that cubic.
    const bool Owns = (I < FComponents.size() && FComponents[I] == C) ||
                      std::find(FComponents.begin(), FComponents.end(), C) != FComponents.end();
    if (Owns) C->Notification(AComponent, Operation);
  }
}

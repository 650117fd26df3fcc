#pragma once
// A skinned extended combo box of shell folders: the root, the folders below it (and, for the
// desktop, the computer's folders below the computer) and the chain of ancestors of the folder
// shown, each indented by its depth and with its icon. Choosing an item takes a linked shell tree
// and shell list view to that folder; they bring the combo box along when they move.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin/controls/combo_box_ex.h"
#include "skin/controls/shell_folder.h"

namespace skin {

class TkcCustomShellTreeView;
class TkcCustomShellListView;

class TkcCustomShellComboBox : public TkCustomComboBoxEx {
public:
  explicit TkcCustomShellComboBox(TComponent* AOwner);
  ~TkcCustomShellComboBox() override;

  // The root: a root name or a path; a new one (compared without regard to case) rebuilds the
  // items and takes the linked tree and list view along. One that names nothing keeps the old.
  const TkcRoot& Root() const { return FRoot; }
  void SetRoot(const TkcRoot& Value);
  TkcShellObjectTypes ObjectTypes() const { return FObjectTypes; }
  void SetObjectTypes(TkcShellObjectTypes Value) { ObjectTypesChanged(Value); }
  bool UseShellImages() const { return FUseShellImages; }
  void SetUseShellImages(bool Value);
  // May change the image of an item being added (Index: the item's place).
  std::function<void(TObject* Sender, int Index, int& ImageIndex)> OnGetImageIndex;

  // Back links, set by the linked tree and list view.
  TkcCustomShellTreeView* ShellTreeView() const { return FTree; }
  void SetShellTreeView(TkcCustomShellTreeView* Value);
  TkcCustomShellListView* ShellListView() const { return FList; }
  void SetShellListView(TkcCustomShellListView* Value);

  TkcShellFolder* RootItem() const { return FRootItem.get(); }
  bool Busy = false;
  bool IsBusy() const;
  // Rebuilds the items: the root, what follows it, the first item chosen.
  void BuildRootItem();
  // Rebuilds the items and adds the ancestors of Id missing below the deepest one shown, then
  // chooses Id's item (ids as ShellItemId gives them).
  void ShowItemIdPath(const std::string& Id);
  // Shows Id and raises OnChange, unless busy or Id is already chosen.
  void GoToItemId(const std::string& Id);
  // The last item showing Id; -1 when none does.
  int IndexOfItemId(const std::string& Id) const;
  // The folder of an item (an index past the end: the last item's); nil without items.
  TkcShellFolder* FolderOfItem(int Index) const;
  int IconIndexOf(const TkcShellFolder& Folder) const;
  void Click() override;

protected:
  virtual void FillRootItems();
  virtual void ObjectTypesChanged(TkcShellObjectTypes Value);
  void CreateWnd() override;
  void DestroyWnd() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Change() override;

private:
  void ApplyRoot();
  void FreeItems();
  // Adds the children of Parent after item Index; answers how many.
  int AddChildItems(int Index, TkcShellFolder* Parent, int Indent);
  void InsertFolderItem(int At, std::unique_ptr<TkcShellFolder> Folder, int Indent);
  void FollowChoice();

  TkcRoot FRoot = "rfDesktop";
  TkcRoot FOldRoot;
  std::unique_ptr<TkcShellFolder> FRootItem;
  // The folders of the items (each item's Data points at its own).
  std::vector<std::unique_ptr<TkcShellFolder>> FFolders;
  TkcShellObjectTypes FObjectTypes{TkcShellObjectType::otFolders};
  bool FUseShellImages = true;
  TkcCustomShellTreeView* FTree = nullptr;
  TkcCustomShellListView* FList = nullptr;
};

void RegisterShellComboBox();

// How a shell tree or shell list view (View) links its combo box, Combo being the view's own
// field: the combo box linked so far lets the view go, Value takes it through Back (the combo
// box's back link for the view's kind). True when Value is a new combo box, which the view then
// brings to its folder.
template <class TView>
bool LinkShellComboBox(TkcCustomShellComboBox*& Combo, TkcCustomShellComboBox* Value, TView* View,
                       void (TkcCustomShellComboBox::*Back)(TView*)) {
  if (Value == Combo) return false;
  if (Combo) {
    (Combo->*Back)(nullptr);
    Combo->RemoveFreeNotification(View);
  }
  Combo = Value;
  if (!Combo) return false;
  Combo->FreeNotification(View);
  (Combo->*Back)(View);
  return true;
}

}  // namespace skin

#pragma once
// The content of one shell folder in a skinned list view: folders first, then files, with their
// icons and the file-system columns in report view (name, size, type, modified). Double click or
// Enter opens a folder in place and a file with the desktop's program, Backspace goes up, F5
// reads the folder again; a right click offers the item's commands; a linked shell tree and
// shell combo box follow the folder shown. The items are drawn by the list view itself.
#include <memory>
#include <string>
#include <vector>

#include "skin/controls/list_views.h"
#include "skin/controls/shell_folder.h"
#include "skin/controls/shell_verbs.h"

namespace skin {

class TkcCustomShellTreeView;
class TkcCustomShellComboBox;
class TkcShellChangeNotifier;

class TkcCustomShellListView : public TkCustomListView, public IShellVerbSink {
public:
  explicit TkcCustomShellListView(TComponent* AOwner);
  ~TkcCustomShellListView() override;

  // The folder shown: a root name or a path; one that names nothing keeps the old folder
  // (see MakeRootShellFolder).
  const TkcRoot& Root() const { return FRoot; }
  void SetRoot(const TkcRoot& Value);
  TkcShellObjectTypes ObjectTypes() const { return FObjectTypes; }
  void SetObjectTypes(TkcShellObjectTypes Value);
  TkcShowExtension ShowExt = TkcShowExtension::seSystem;
  bool NavigateOnOpen = true;
  // A right click on a selected item shows its context menu.
  bool AutoContextMenus = true;
  bool SortItems = true;
  // The list follows changes of the folder shown.
  bool AutoRefresh() const { return FNotifier != nullptr; }
  void SetAutoRefresh(bool Value);
  TkcCustomShellTreeView* ShellTreeView() const { return FTree; }
  void SetShellTreeView(TkcCustomShellTreeView* Value);
  // A linked combo box shows the folder shown here and brings the list to the folder chosen in it.
  TkcCustomShellComboBox* ShellComboBox() const { return FCombo; }
  void SetShellComboBox(TkcCustomShellComboBox* Value);
  // Shows the item of Id (ShellItemId) unless busy or it is shown already.
  void FollowItemId(const std::string& Id);
  bool IsBusy() const { return FBusy; }

  TkcShellFolder* RootFolder() const { return FRootFolder.get(); }
  int FolderCount() const { return int(FFolders.size()); }
  // The item of a row; nil outside the list.
  TkcShellFolder* FolderAt(int Row) const;
  // Reads the folder again (rows and, in report view, columns) and brings the linked tree along.
  void Reload();
  // Opens the folder of a row in place; false for a file or a row outside the list.
  bool OpenRow(int Row);
  // Shows the parent folder; false at the file system's root or for a place that is no folder.
  bool GoUp();
  // Reads the folder again and selects the row selected before when the list still has it.
  void RefreshContent();
  TkcShellFolder* SelectedShellFolder() const;
  // Starts editing the selected row's name; the new name renames the item.
  void BeginRename();
  void BeforeShellVerb(const std::string& Verb, bool& Handled) override;
  void AfterShellVerb(const std::string& Verb, bool Succeeded) override;
  // The first row from Start whose name begins with Text (letter case aside), wrapping to the top
  // when Wrap; -1 when none does.
  int FindPrefix(const std::string& Text, int Start, bool Wrap) const;
  // The texts of the report columns after the name: size (files only), type, modified.
  static std::vector<std::string> DetailTexts(const TkcShellFolder& Folder);

protected:
  void CreateWnd() override;
  void DblClick() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  // A row's name, icon, folder (Data) and, in report view, details from the folder list.
  bool OwnerDataFetch(TListItem* Item, TItemRequest Request) override;
  // Partial and exact searches both look for a name that starts with the text (FindPrefix).
  int OwnerDataFind(TItemFind Find, const std::string& FindString, int StartIndex, bool Wrap) override;
  bool OpeningMessage(TMessage& Message) override;
  // The list view draws the items (with their icons); the skin paints the rest.
  void HookCustomDraw(bool Install) override { (void)Install; }

private:
  void EndRename(int Row, const std::string& Name);
  void Populate();
  void BuildColumns();
  void ShowFolder(std::unique_ptr<TkcShellFolder> Folder, const std::string& Text);

  TkcRoot FRoot = "rfDesktop";
  TkcShellObjectTypes FObjectTypes{TkcShellObjectType::otFolders, TkcShellObjectType::otNonFolders};
  std::unique_ptr<TkcShellFolder> FRootFolder;
  std::vector<std::unique_ptr<TkcShellFolder>> FFolders;
  void SyncLinkedControls();

  TkcCustomShellTreeView* FTree = nullptr;
  TkcCustomShellComboBox* FCombo = nullptr;
  TkcShellChangeNotifier* FNotifier = nullptr;
  bool FBusy = false;
  TkcOpenVerbDirectory FOpenDirectory;
};

void RegisterShellListView();

}  // namespace skin

#pragma once
// A skinned tree of shell folders (shell_folder.h) that fills on demand: a node's children are
// read when it is first expanded. Each node's Data is its TkcShellFolder, owned by the tree. A node's label
// can be edited to rename its folder. A right click selects the node under the mouse and offers
// its commands (shell_verbs.h); a linked shell combo box and shell list view follow the folder
// selected here.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "classlib/comctrls.h"
#include "skin/controls/list_views.h"
#include "skin/controls/shell_folder.h"
#include "skin/controls/shell_notifier.h"
#include "skin/controls/shell_verbs.h"

namespace skin {

class TkBoundLabel;
class TkcCustomShellComboBox;
class TkcCustomShellListView;

using TkcAddFolderEvent = std::function<void(TObject* Sender, TkcShellFolder* AFolder, bool& CanAdd)>;

class TkcCustomShellTreeView : public TkTreeView, public IShellVerbSink {
public:
  explicit TkcCustomShellTreeView(TComponent* AOwner);
  ~TkcCustomShellTreeView() override;
  void Loaded() override;

  // The root: a root name or a path. A new value (compared without regard to case) rebuilds the
  // tree; one that names nothing keeps the old root (see MakeRootShellFolder).
  const TkcRoot& Root() const { return FRoot; }
  void SetRoot(const TkcRoot& Value);
  TkcShellObjectTypes ObjectTypes() const { return FObjectTypes; }
  void SetObjectTypes(TkcShellObjectTypes Value);
  TkcShowExtension ShowExt = TkcShowExtension::seSystem;
  // The nodes show the shell icons (a folder open while selected) unless the tree has images
  // of its own.
  bool UseShellImages() const { return FUseShellImages; }
  void SetUseShellImages(bool Value);
  // The tree follows changes of the folders below its root (a change notifier of its own): it is
  // read again with its open folders and its selection kept.
  bool AutoRefresh() const { return FNotifier != nullptr; }
  void SetAutoRefresh(bool Value);
  // Reads the whole tree again, keeping the open folders and the selection where they still exist.
  void RefreshTree();
  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }
  // A linked combo box takes the tree's root and follows the folder selected here.
  TkcCustomShellComboBox* ShellComboBox() const { return FCombo; }
  void SetShellComboBox(TkcCustomShellComboBox* Value);
  // A linked list view takes the tree's root and shows the folder selected here (the folder of a
  // file's node); it brings the tree along when it opens another folder.
  TkcCustomShellListView* ShellListView() const { return FList; }
  void SetShellListView(TkcCustomShellListView* Value);
  // A right click shows the selected node's shell menu unless the tree has a popup menu of its
  // own that pops up by itself.
  bool AutoContextMenus = true;
  // "rename" edits the selected node's label; "open" runs in the folder that holds the item;
  // after "delete" a node whose folder is gone goes, after "paste" the node is read again.
  void BeforeShellVerb(const std::string& Verb, bool& Handled) override;
  void AfterShellVerb(const std::string& Verb, bool Succeeded) override;
  // Asked for each folder as its node is added: CanAdd set to false leaves no node for it.
  TkcAddFolderEvent OnAddFolder;

  TkcShellFolder* RootFolder() const { return FRootFolder.get(); }
  // Expands the ancestors of the folder and selects it (the nearest ancestor shown when the
  // folder itself is not in the tree).
  void GoToPath(const std::string& Path);
  // The selected folder's path; empty without a selection or for a place that is no folder.
  std::string SelectedFolderPath() const;
  TkcShellFolder* SelectedShellFolder() const;
  // The folder of the node at an absolute (depth-first) index; nil outside the tree.
  TkcShellFolder* ShellFolderAt(int Index) const;
  static TkcShellFolder* FolderOf(const TTreeNode* Node);
  // Reads the node's children again; the selection stays on the same folder when it is still there.
  void RefreshNode(TTreeNode* Node);

protected:
  void CreateWnd() override;
  bool CanExpand(TTreeNode* Node) override;
  void Delete(TTreeNode* Node) override;
  bool CanEdit(TTreeNode* Node) override;
  void Change(TTreeNode* Node) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Edit(const TVITEMA& Item) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;

private:
  void RebuildTree();
  void AddFolderNode(TTreeNode* Parent, std::unique_ptr<TkcShellFolder> Folder);
  void FillNode(TTreeNode* Node);
  void FillTop();
  TTreeNode* FindChildOnPath(TTreeNode* Parent, const std::string& Target) const;
  // The linked combo box and list view go to the folder of Node.
  void DriveLinks(TTreeNode* Node);

  TkcRoot FRoot = "rfDesktop";
  TkcShellObjectTypes FObjectTypes{TkcShellObjectType::otFolders};
  std::unique_ptr<TkcShellFolder> FRootFolder;
  std::set<const TTreeNode*> FFilled;
  std::unique_ptr<TkBoundLabel> FBoundLabel;
  TkcShellChangeNotifier* FNotifier = nullptr;
  TkcCustomShellComboBox* FCombo = nullptr;
  TkcCustomShellListView* FList = nullptr;
  // Set while the tree drives its linked controls: what they ask of it meanwhile is where it is.
  bool FLinkBusy = false;
  TkcOpenVerbDirectory FOpenDirectory;
  bool FUseShellImages = true;
};

class TkShellTreeView : public TkcCustomShellTreeView {
public:
  explicit TkShellTreeView(TComponent* AOwner) : TkcCustomShellTreeView(AOwner) {}
};

void RegisterShellControls();

}  // namespace skin

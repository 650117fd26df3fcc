/*
 * Turns the children of a root folder into the top nodes of a tree and reads deeper levels when a
 * node is opened or a path is followed. A node owns the folder object in its Data: AddFolderNode
 * hands it over and Delete frees it. FFilled remembers which nodes have been read, so entries must
 * leave it when nodes go or have to be read again. A change of selection runs through DriveLinks
 * to the linked combo box and list view, with FLinkBusy keeping them from steering the tree in
 * return. Rebuilding destroys the nodes, so RefreshTree carries the selection and the open folders
 * across as paths.
 */
#include "skin/controls/shell_tree_view.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "platform/controls/specialfolders.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/label.h"
#include "skin/controls/shell_combo_box.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_list_view.h"
#include "skin/core/bound_label.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// A folder path lies at or below an ancestor's path.
bool ShellPathWithin(const std::string& Path, const std::string& Ancestor) {
  if (Ancestor.empty()) return false;
  if (Path == Ancestor) return true;
  if (Ancestor == "/") return !Path.empty() && Path[0] == '/';
  // The character after the prefix has to be a slash: "/srv/data" (9 characters) holds
  // "/srv/data/x" but not "/srv/database", whose character at index 9 is "b".
  return Path.size() > Ancestor.size() && Path.compare(0, Ancestor.size(), Ancestor) == 0 && Path[Ancestor.size()] == '/';
}

}  // namespace

TkcCustomShellTreeView::TkcCustomShellTreeView(TComponent* AOwner) : TkTreeView(AOwner) {
  // the node a right click lands on is the one its menu is for
  RightClickSelect = true;
  FBoundLabel = NewBoundLabel(this, SkinData());
  std::string root = FRoot;
  FRootFolder = MakeRootShellFolder(std::string(), root);
  SetUseShellImages(true);
}

// Links and notifier go first, so that neither a linked control nor the notifier's callback, which
// captures this, reaches a half-destroyed tree. The nodes are cleared here because virtual calls
// made from a base destructor no longer reach this class's Delete, which frees their folders.
TkcCustomShellTreeView::~TkcCustomShellTreeView() {
  SetShellComboBox(nullptr);
  SetShellListView(nullptr);
  if (Images() == ShellImages(false)) SetImages(nullptr);
  delete FNotifier;
  FNotifier = nullptr;
  // the nodes go with the window; their folders with them, before the root they point to
  if (HandleAllocated()) Items()->Clear();
  FBoundLabel.reset();
}

// The shared list is put in only where there is none and taken out only if it is the one in use,
// so a tree's own images survive both settings.
void TkcCustomShellTreeView::SetUseShellImages(bool Value) {
  FUseShellImages = Value;
  TkGlassImageList* shared = ShellImages(false);
  if (Value && !Images()) SetImages(shared);
  else if (!Value && Images() == shared) SetImages(nullptr);
}

void TkcCustomShellTreeView::SetShellComboBox(TkcCustomShellComboBox* Value) {
  if (LinkShellComboBox(FCombo, Value, this, &TkcCustomShellComboBox::SetShellTreeView)) FCombo->SetRoot(FRoot);
}

void TkcCustomShellTreeView::SetShellListView(TkcCustomShellListView* Value) {
  if (FList && FList != Value) {
    // The list's back link is cleared only if it still points here; a list already linked to
    // another tree keeps that link.
    if (FList->ShellTreeView() == this) FList->SetShellTreeView(nullptr);
    FList->RemoveFreeNotification(this);
  }
  FList = Value;
  if (!FList) return;
  FList->FreeNotification(this);
  FList->SetShellTreeView(this);
  FList->SetRoot(FRoot);
}

void TkcCustomShellTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TkTreeView::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FCombo) FCombo = nullptr;
  if (Operation == TOperation::opRemove && AComponent == FList) FList = nullptr;
}

void TkcCustomShellTreeView::Change(TTreeNode* Node) {
  TkTreeView::Change(Node);
  DriveLinks(Node);
}

void TkcCustomShellTreeView::DriveLinks(TTreeNode* Node) {
  if (FLinkBusy || !Node || !FolderOf(Node)) return;
  // a file's node shows the folder that holds it
  TTreeNode* shown = Node;
  if (!FolderOf(shown)->IsVirtual() && !FolderOf(shown)->ActsAsFolder() && shown->Parent()) shown = shown->Parent();
  const std::string id = ShellItemId(*FolderOf(shown));
  FLinkBusy = true;
  // The destructor resets the flag even when a linked control throws; left set, it would block
  // GoToPath and later updates of the links.
  struct TLinkDone {
    bool& Busy;
    ~TLinkDone() { Busy = false; }
  } done{FLinkBusy};
  if (FCombo) FCombo->GoToItemId(id);
  if (FList) FList->FollowItemId(id);
}

void TkcCustomShellTreeView::Loaded() {
  TkTreeView::Loaded();
  if (HandleAllocated()) RebuildTree();
}

void TkcCustomShellTreeView::CreateWnd() {
  TkTreeView::CreateWnd();
  // Node addresses kept from an earlier window could match new nodes, and FillNode would then take
  // those for already read.
  FFilled.clear();
  FillTop();
}

void TkcCustomShellTreeView::SetRoot(const TkcRoot& Value) {
  if (SameText(Value, FRoot) && FRootFolder) return;
  std::string text = Value;
  // The new folder is made while the old tree still stands, and the old root is released only
  // after the nodes are cleared, since their folders point to it.
  std::unique_ptr<TkcShellFolder> folder = MakeRootShellFolder(FRoot, text);
  if (HandleAllocated()) Items()->Clear();
  FFilled.clear();
  FRootFolder = std::move(folder);
  FRoot = text;
  if (HandleAllocated()) FillTop();
  if (!FLinkBusy) {
    FLinkBusy = true;
    struct TLinkDone {
      bool& Busy;
      ~TLinkDone() { Busy = false; }
    } done{FLinkBusy};
    if (FCombo) FCombo->SetRoot(FRoot);
    if (FList) FList->SetRoot(FRoot);
  }
  if (FNotifier) FNotifier->SetRoot(FRootFolder->IsVirtual() ? UserHomeFolder() : FRootFolder->FullPath());
}

void TkcCustomShellTreeView::SetAutoRefresh(bool Value) {
  if (Value == AutoRefresh()) return;
  if (!Value) {
    delete FNotifier;
    FNotifier = nullptr;
    return;
  }
  FNotifier = new TkcShellChangeNotifier(this);
  FNotifier->SetNotifyFilters({TkcNotifyFilter::nfDirNameChange});
  FNotifier->SetRoot(FRootFolder && !FRootFolder->IsVirtual() ? FRootFolder->FullPath() : UserHomeFolder());
  // The callback comes last: the notifier watches only while one is set, so the filter and the
  // root are in place when watching begins.
  FNotifier->SetOnChange([this] { RefreshTree(); });
}

void TkcCustomShellTreeView::RefreshTree() {
  if (!HandleAllocated()) return;
  const std::string selected = SelectedFolderPath();
  std::vector<std::string> open;
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
    if (n->Expanded() && FolderOf(n) && !FolderOf(n)->IsVirtual()) open.push_back(FolderOf(n)->FullPath());
  RebuildTree();
  for (const std::string& p : open) {
    // GoToPath opens the ancestors and selects the nearest node it finds. For a folder that has
    // vanished this is a node with another path, which the comparison leaves unexpanded.
    GoToPath(p);
    if (TTreeNode* n = Selected(); n && FolderOf(n)->FullPath() == p) n->Expand(false);
  }
  if (!selected.empty()) GoToPath(selected);
  else if (Items()->Count() > 0) SetSelected(Items()->GetFirstNode());
}

void TkcCustomShellTreeView::SetObjectTypes(TkcShellObjectTypes Value) {
  if (Value == FObjectTypes) return;
  FObjectTypes = Value;
  if (HandleAllocated()) RebuildTree();
}

void TkcCustomShellTreeView::RebuildTree() {
  Items()->Clear();
  FFilled.clear();
  FillTop();
}

// Label, icons and child mark are taken from Folder before release() empties it; from then on the
// node owns the folder. OnAddFolder is asked only after that, so deleting a refused node frees its
// folder through Delete.
void TkcCustomShellTreeView::AddFolderNode(TTreeNode* Parent, std::unique_ptr<TkcShellFolder> Folder) {
  TTreeNode* n = Items()->AddChild(Parent, Folder->ItemName(ShowExt));
  n->SetImageIndex(ShellIconIndex(*Folder, false));
  n->SetSelectedIndex(ShellIconIndex(*Folder, true));
  n->SetHasChildren(Folder->HasChildFolders(FObjectTypes));
  n->Data = Folder.release();
  bool canAdd = true;
  if (OnAddFolder) OnAddFolder(this, FolderOf(n), canAdd);
  if (!canAdd) n->Delete();  // the folder goes with its node
}

void TkcCustomShellTreeView::FillTop() {
  if (!FRootFolder) return;
  Items()->BeginUpdate();
  for (auto& f : FRootFolder->Children(FObjectTypes)) AddFolderNode(nullptr, std::move(f));
  Items()->EndUpdate();
}

void TkcCustomShellTreeView::FillNode(TTreeNode* Node) {
  if (!Node || FFilled.count(Node)) return;
  // Marked before the read, so a nested call for the same node returns at once.
  FFilled.insert(Node);
  TkcShellFolder* folder = FolderOf(Node);
  if (!folder) return;
  Items()->BeginUpdate();
  Node->DeleteChildren();
  auto children = folder->Children(FObjectTypes);
  for (auto& f : children) AddFolderNode(Node, std::move(f));
  // The mark set from HasChildFolders can promise too much: when OnAddFolder refuses a folder's
  // only child, Count() is 0 and the mark goes.
  Node->SetHasChildren(Node->Count() > 0);
  Items()->EndUpdate();
}

bool TkcCustomShellTreeView::CanExpand(TTreeNode* Node) {
  if (!TCustomTreeView::CanExpand(Node)) return false;
  FillNode(Node);
  return Node->Count() > 0;
}

// A later node may get the same address, and a leftover entry in FFilled would make it look read.
// With Data cleared, FolderOf answers null for the node instead of a freed folder.
void TkcCustomShellTreeView::Delete(TTreeNode* Node) {
  TCustomTreeView::Delete(Node);
  FFilled.erase(Node);
  delete FolderOf(Node);
  Node->Data = nullptr;
}

TkcShellFolder* TkcCustomShellTreeView::FolderOf(const TTreeNode* Node) {
  return Node ? static_cast<TkcShellFolder*>(Node->Data) : nullptr;
}

TTreeNode* TkcCustomShellTreeView::FindChildOnPath(TTreeNode* Parent, const std::string& Target) const {
  // the deepest folder among the children that holds the target (the desktop lists the home
  // folder beside the file system's root)
  TTreeNode* best = nullptr;
  // With "/" and "/home/u" side by side, the target "/home/u/docs" lies within both; the lengths 1
  // and 7 make the home folder win. Equal lengths keep the first.
  size_t bestLength = 0;
  for (TTreeNode* n = Parent ? Parent->GetFirstChild() : Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
    TkcShellFolder* f = FolderOf(n);
    if (!f || f->IsVirtual()) continue;
    const std::string p = f->FullPath();
    if (ShellPathWithin(Target, p) && (!best || p.size() > bestLength)) {
      best = n;
      bestLength = p.size();
    }
  }
  return best;
}

// Goes down one level per pass, reading and opening the nodes on the way, until the path matches
// or no child holds the target. If no top node holds it, the selection stays as it was. Nothing
// happens while FLinkBusy is set, so linked controls cannot move the selection that is driving
// them.
void TkcCustomShellTreeView::GoToPath(const std::string& Path) {
  if (!HandleAllocated() || Path.empty() || FLinkBusy) return;
  const std::string target = CanonicalFolderPath(Path);
  TTreeNode* found = nullptr;
  for (TTreeNode* n = FindChildOnPath(nullptr, target); n;) {
    found = n;
    if (FolderOf(n)->FullPath() == target) break;
    FillNode(n);
    n->SetExpanded(true);
    n = FindChildOnPath(n, target);
  }
  if (found) SetSelected(found);
}

// The folder belongs to its node, so the pointer is good only until that node is deleted, as
// RefreshTree does.
TkcShellFolder* TkcCustomShellTreeView::SelectedShellFolder() const {
  return HandleAllocated() ? FolderOf(Selected()) : nullptr;
}

std::string TkcCustomShellTreeView::SelectedFolderPath() const {
  TkcShellFolder* f = SelectedShellFolder();
  return f && !f->IsVirtual() ? f->FullPath() : std::string();
}

TkcShellFolder* TkcCustomShellTreeView::ShellFolderAt(int Index) const {
  if (!HandleAllocated() || Index < 0 || Index >= Items()->Count()) return nullptr;
  return FolderOf(Items()->Item(Index));
}

void TkcCustomShellTreeView::RefreshNode(TTreeNode* Node) {
  if (!Node || !HandleAllocated()) return;
  const std::string selected = SelectedFolderPath();
  const bool expanded = Node->Expanded();
  FFilled.erase(Node);
  FillNode(Node);
  if (expanded && Node->Count() > 0) Node->SetExpanded(true);
  TkcShellFolder* f = FolderOf(Node);
  // FillNode replaced the nodes below this one, so a selection at or below it is looked up again
  // by path; one elsewhere was not disturbed.
  if (!selected.empty() && f && ShellPathWithin(selected, f->FullPath())) GoToPath(selected);
}

bool TkcCustomShellTreeView::CanEdit(TTreeNode* Node) {
  TkcShellFolder* f = FolderOf(Node);
  return f && f->CanRename() && TCustomTreeView::CanEdit(Node);
}

void TkcCustomShellTreeView::Edit(const TVITEMA& Item) {
  TTreeNode* node = Items()->NodeOf(Item.hItem);
  TkcShellFolder* f = FolderOf(node);
  if (!Item.pszText || !f) {
    TCustomTreeView::Edit(Item);
    return;
  }
  const std::string name = Item.pszText;
  if (name == f->ItemName(TkcShowExtension::seShow)) return;
  try {
    f->ChangeName(name);
  } catch (const Exception& E) {
    // the folder keeps its name and the node its text
    ShowErrorMessage(E.Message());
    return;
  }
  TCustomTreeView::Edit(Item);
  // The label is taken from the folder again because ShowExt may present the name differently from
  // what was typed.
  node->SetText(f->ItemName(ShowExt));
  // the children still name the old path: read them again when the node is next opened
  if (FFilled.count(node)) {
    const bool expanded = node->Expanded();
    FFilled.erase(node);
    FillNode(node);
    if (expanded) node->SetExpanded(true);
  }
}

void TkcCustomShellTreeView::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (!AutoContextMenus || (PopupMenu() && PopupMenu()->AutoPopup)) {
    TkTreeView::DoContextPopup(MousePos, Handled);
    return;
  }
  TTreeNode* node = HandleAllocated() ? Selected() : nullptr;
  if (node) PopupShellContextMenu(this, FolderOf(node), MousePos, node->DisplayRect(true), Handled);
}

void TkcCustomShellTreeView::BeforeShellVerb(const std::string& Verb, bool& Handled) {
  TTreeNode* node = HandleAllocated() ? Selected() : nullptr;
  if (SameText(Verb, "rename") && node) {
    // ShellInvokeVerb knows no "rename", so starting the label edit is the whole command here and
    // Handled stops it from being tried there. For "open" only the directory is prepared, and the
    // command still runs.
    node->EditText();
    Handled = true;
  } else if (SameText(Verb, "open")) {
    FOpenDirectory.Enter(FolderOf(node));
  }
}

void TkcCustomShellTreeView::AfterShellVerb(const std::string& Verb, bool Succeeded) {
  // the folder before "open" comes back also when the program could not be started
  if (SameText(Verb, "open")) FOpenDirectory.Leave();
  TTreeNode* node = HandleAllocated() ? Selected() : nullptr;
  if (!Succeeded || !node) return;
  if (SameText(Verb, "delete")) {
    TkcShellFolder* f = FolderOf(node);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is missing still counts as
    // present and keeps its node.
    if (f && !f->IsVirtual() && !std::filesystem::exists(std::filesystem::symlink_status(f->FullPath(), ec)))
      node->Delete();
  } else if (SameText(Verb, "paste")) {
    RefreshNode(node);
  }
}

void RegisterShellControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCommonControls();
    RegisterListViewControls();
    RegisterShellNotifier();
    RegisterControlFrameTypes();
    RegisterEnum<TkcShellObjectType>("TkcShellObjectType", {"otFolders", "otNonFolders", "otHidden"});
    RegisterEnum<TkcShowExtension>("TkcShowExtension", {"seSystem", "seShow", "seHide"});
    // The defaults for Root, ObjectTypes, ShowExt and AutoRefresh repeat the initial values in the
    // class, so both places have to change together.
    DefineClass<TkcCustomShellTreeView, TkTreeView>("TkcCustomShellTreeView")
        .NoFactory()
        .Property("Root", &TkcCustomShellTreeView::Root, &TkcCustomShellTreeView::SetRoot)
        .Default(std::string("rfDesktop"))
        .Property("ObjectTypes", &TkcCustomShellTreeView::ObjectTypes, &TkcCustomShellTreeView::SetObjectTypes)
        .Default(TkcShellObjectTypes{TkcShellObjectType::otFolders})
        .Field("ShowExt", &TkcCustomShellTreeView::ShowExt)
        .Default(TkcShowExtension::seSystem)
        .Property("UseShellImages", &TkcCustomShellTreeView::UseShellImages, &TkcCustomShellTreeView::SetUseShellImages)
        // the shell icons are the process's, never a layout's
        .ObjectProperty("Images", &TkcCustomShellTreeView::Images, &TkcCustomShellTreeView::SetImages)
        .Stored([](TkcCustomShellTreeView* T) { return T->Images() != ShellImages(false); })
        .Default(true)
        .Property("AutoRefresh", &TkcCustomShellTreeView::AutoRefresh, &TkcCustomShellTreeView::SetAutoRefresh)
        .Default(false)
        .Field("AutoContextMenus", &TkcCustomShellTreeView::AutoContextMenus)
        .Default(true)
        .Field("RightClickSelect", &TkcCustomShellTreeView::RightClickSelect)
        .Default(true)
        .ObjectProperty("BoundLabel", &TkcCustomShellTreeView::BoundLabel, nullptr)
        .Event("OnAddFolder", &TkcCustomShellTreeView::OnAddFolder, "TkcAddFolderEvent");
    DefineClass<TkShellTreeView, TkcCustomShellTreeView>("TkShellTreeView");
  });
}

}  // namespace skin

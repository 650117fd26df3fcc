/*
 * Fills a combo box with shell folders and keeps it in step with a linked tree and list view. The
 * root text is resolved to a folder, that folder and its children become items, and showing a
 * deeper folder adds the ancestors missing below the deepest one present. An item's Data is a raw
 * pointer to a folder owned by FFolders, so items are cleared before their folders. ApplyRoot,
 * FollowChoice, Click and GoToItemId set Busy while they work, so that a linked view reporting
 * back does not start another round.
 */
#include "skin/controls/shell_combo_box.h"

#include <mutex>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_list_view.h"
#include "skin/controls/shell_tree_view.h"

namespace skin {

namespace {

// Busy for as long as the combo box drives its links or rebuilds, also when that raises.
struct TShellComboBusy {
  // Was keeps the value found on entry, so a nested guard leaves the flag set until the outermost
  // one ends.
  explicit TShellComboBusy(bool& Flag) : Flag(Flag), Was(Flag) { Flag = true; }
  ~TShellComboBusy() { Flag = Was; }
  bool& Flag;
  bool Was;
};

}  // namespace

TkcCustomShellComboBox::TkcCustomShellComboBox(TComponent* AOwner) : TkCustomComboBoxEx(AOwner) {
  RegisterShellComboBox();
  SetStyle(TComboBoxExStyle::csExDropDownList);
}

// The links go first, then the items, then the folders their Data points at. Only the shared image
// list is detached; one set from outside stays.
TkcCustomShellComboBox::~TkcCustomShellComboBox() {
  Destroying();
  SetShellTreeView(nullptr);
  SetShellListView(nullptr);
  if (HandleAllocated()) ItemsEx()->Clear();
  FFolders.clear();
  FRootItem.reset();
  if (Images() == ShellImages(false)) SetImages(nullptr);
}

// Streaming builds nothing: the items come once the layout has been read (Loaded, or the window).
bool TkcCustomShellComboBox::IsBusy() const { return Busy || ComponentState().Contains(csLoading); }

void TkcCustomShellComboBox::Loaded() {
  TkCustomComboBoxEx::Loaded();
  if (!IsBusy()) BuildRootItem();
}

void TkcCustomShellComboBox::CreateWnd() {
  TkCustomComboBoxEx::CreateWnd();
  SetUseShellImages(FUseShellImages);
  // Loaded may have built the items before the window existed; the count check avoids a second
  // build.
  if (ItemsEx()->Count() == 0 && !IsBusy()) BuildRootItem();
}

void TkcCustomShellComboBox::DestroyWnd() {
  // When the window is only being recreated, the emptied list makes the next CreateWnd build the
  // items afresh.
  if (!ComponentState().Contains(csDestroying)) FreeItems();
  TkCustomComboBoxEx::DestroyWnd();
}

void TkcCustomShellComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TkCustomComboBoxEx::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FTree) FTree = nullptr;
  if (AComponent == FList) FList = nullptr;
}

// Sets this side of the link only; the view's own field is set by LinkShellComboBox. The free
// notification is what lets Notification clear FTree when the tree goes away first.
void TkcCustomShellComboBox::SetShellTreeView(TkcCustomShellTreeView* Value) {
  if (FTree) FTree->RemoveFreeNotification(this);
  FTree = Value;
  if (FTree) FTree->FreeNotification(this);
}

void TkcCustomShellComboBox::SetShellListView(TkcCustomShellListView* Value) {
  if (FList) FList->RemoveFreeNotification(this);
  FList = Value;
  if (FList) FList->FreeNotification(this);
}

// An image list assigned by the owner is never replaced: the shared one goes in only where there
// is none or it is already in use, and only the shared one is taken out.
void TkcCustomShellComboBox::SetUseShellImages(bool Value) {
  FUseShellImages = Value;
  TkGlassImageList* shared = ShellImages(false);
  if (Value && (!Images() || Images() == shared)) {
    // set off and on so that the window measures its items again
    SetImages(nullptr);
    SetImages(shared);
  } else if (!Value && Images() == shared) {
    SetImages(nullptr);
  }
}

int TkcCustomShellComboBox::IconIndexOf(const TkcShellFolder& Folder) const {
  return FUseShellImages ? ShellIconIndex(Folder, false) : -1;
}

void TkcCustomShellComboBox::FreeItems() {
  ItemsEx()->BeginUpdate();
  ItemsEx()->Clear();
  ItemsEx()->EndUpdate();
  FFolders.clear();
}

// FFolders grows in the order of insertion, not of the items, so an item's folder must be reached
// through its Data and not by index. Moving the unique_ptr leaves the folder at the same address,
// which keeps Data valid.
void TkcCustomShellComboBox::InsertFolderItem(int At, std::unique_ptr<TkcShellFolder> Folder, int Indent) {
  TComboExItem* item = ItemsEx()->Insert(At);
  item->Data = Folder.get();
  item->SetCaption(Folder->ItemName(TkcShowExtension::seSystem));
  int image = IconIndexOf(*Folder);
  if (OnGetImageIndex && Images()) OnGetImageIndex(this, item->Index(), image);
  item->SetImageIndex(image);
  item->SetSelectedImageIndex(image);
  item->SetIndent(Indent);
  FFolders.push_back(std::move(Folder));
}

void TkcCustomShellComboBox::BuildRootItem() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  FreeItems();
  // The call may rewrite the text: "c:" comes back as "C:\", and a root that names nothing comes
  // back as FOldRoot. FRoot takes the result, so it names what is really shown.
  std::string text = FRoot;
  FRootItem = MakeRootShellFolder(FOldRoot, text);
  FRoot = text;
  ItemsEx()->BeginUpdate();
  InsertFolderItem(0, std::make_unique<TkcShellFolder>(*FRootItem), 0);
  FillRootItems();
  ItemsEx()->EndUpdate();
  SetItemIndex(0);
  if (FUseShellImages) SetUseShellImages(true);
}

void TkcCustomShellComboBox::FillRootItems() {
  // With the desktop as root, item 0 is the desktop, its places follow at indent 1, and the
  // children of "/" go right after "/" at indent 2.
  AddChildItems(0, FolderOfItem(0), 1);
  if (!SameText(FRoot, "rfDesktop")) return;
  // the computer's folders follow the computer, one level deeper
  const int computer = IndexOfItemId("/");
  if (computer >= 0) AddChildItems(computer, FolderOfItem(computer), 2);
}

int TkcCustomShellComboBox::AddChildItems(int Index, TkcShellFolder* Parent, int Indent) {
  if (!Parent) return 0;
  auto children = Parent->Children(FObjectTypes);  // sorted as the folder compares its items
  for (size_t k = 0; k < children.size(); ++k) InsertFolderItem(Index + 1 + int(k), std::move(children[k]), Indent);
  return int(children.size());
}

// An index past the end is clamped to the last item, but a negative one gives null, so ItemIndex()
// of -1 needs no check before the call.
TkcShellFolder* TkcCustomShellComboBox::FolderOfItem(int Index) const {
  const int n = ItemsEx()->Count();
  if (n == 0 || Index < 0) return nullptr;
  return static_cast<TkcShellFolder*>(ItemsEx()->Items(std::min(Index, n - 1))->Data);
}

int TkcCustomShellComboBox::IndexOfItemId(const std::string& Id) const {
  for (int i = ItemsEx()->Count() - 1; i >= 0; --i) {
    auto* f = static_cast<TkcShellFolder*>(ItemsEx()->Items(i)->Data);
    if (f && ShellItemId(*f) == Id) return i;
  }
  return -1;
}

void TkcCustomShellComboBox::ShowItemIdPath(const std::string& Id) {
  BuildRootItem();
  const std::vector<std::string> chain = ShellItemIdAncestors(Id);
  int at = -1;
  // Searches from the deepest id upwards. For "/usr/share/doc" under the desktop, depth falls from
  // 4 to 2, where "/usr" is found at indent 2; "/usr/share" and "/usr/share/doc" are then added at
  // indents 3 and 4.
  size_t depth = chain.size();
  while (depth > 0 && (at = IndexOfItemId(chain[depth - 1])) < 0) --depth;
  // Id lies outside the root shown, so the rebuilt list stays as it is, with the root chosen.
  if (at < 0) return;
  ItemsEx()->BeginUpdate();
  int indent = std::max(0, ItemsEx()->Items(at)->Indent());
  for (size_t k = depth; k < chain.size(); ++k) {
    TkcShellFolder* parent = FolderOfItem(at);
    InsertFolderItem(++at, std::make_unique<TkcShellFolder>(parent, chain[k]), ++indent);
  }
  ItemsEx()->EndUpdate();
  if (HandleAllocated()) SetItemIndex(at);
}

void TkcCustomShellComboBox::GoToItemId(const std::string& Id) {
  if (IsBusy()) return;
  const int chosen = HandleAllocated() ? ItemIndex() : -1;
  // Without this check a view reporting the folder already chosen would cause a needless rebuild
  // and another OnChange.
  if (TkcShellFolder* f = chosen >= 0 ? FolderOfItem(chosen) : nullptr; f && ShellItemId(*f) == Id) return;
  {
    // The guard ends before OnChange, so a handler may move the combo box again.
    TShellComboBusy busy(Busy);
    ShowItemIdPath(Id);
  }
  if (OnChange) OnChange(this);
}

void TkcCustomShellComboBox::SetRoot(const TkcRoot& Value) {
  if (SameText(Value, FRoot)) return;
  // The root before the change is what BuildRootItem falls back to when the new one names nothing.
  FOldRoot = FRoot;
  FRoot = Value;
  ApplyRoot();
}

void TkcCustomShellComboBox::ApplyRoot() {
  if (ComponentState().Contains(csLoading)) return;
  TShellComboBusy busy(Busy);
  BuildRootItem();
  // The views get FRoot as BuildRootItem left it, after any fallback, and not the text first asked
  // for.
  if (FTree) FTree->SetRoot(FRoot);
  if (FList) FList->SetRoot(FRoot);
}

void TkcCustomShellComboBox::ObjectTypesChanged(TkcShellObjectTypes Value) {
  if (Value == FObjectTypes) return;
  FObjectTypes = Value;
  ApplyRoot();
}

void TkcCustomShellComboBox::FollowChoice() {
  TkcShellFolder* f = FolderOfItem(ItemIndex());
  if (!f) return;
  // The tree is moved by path, so a virtual place such as "rfDesktop" is passed to the list view
  // only.
  const std::string id = ShellItemId(*f);
  TShellComboBusy busy(Busy);
  if (FTree && !f->IsVirtual()) FTree->GoToPath(id);
  if (FList) FList->FollowItemId(id);
}

void TkcCustomShellComboBox::Change() {
  TkCustomComboBoxEx::Change();
  // While the list is dropped down, passing over items does not move the linked views.
  if (HandleAllocated() && ItemIndex() >= 0 && !IsBusy() && !DroppedState) FollowChoice();
}

// Rebuilds the list around the clicked folder, which sheds the deeper chain of an earlier choice:
// with "/usr/share/doc" shown, a click on "/usr" removes the two items below it. The guard is gone
// before the base Click, so a Change raised there can still drive the links.
void TkcCustomShellComboBox::Click() {
  if (HandleAllocated() && ItemIndex() >= 0 && !Busy) {
    if (TkcShellFolder* f = FolderOfItem(ItemIndex())) {
      const std::string id = ShellItemId(*f);  // a copy: the rebuild frees the folder
      TShellComboBusy busy(Busy);
      ShowItemIdPath(id);
    }
  }
  TkCustomComboBoxEx::Click();
}

void RegisterShellComboBox() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComboBoxExSkinControls();
    RegisterShellControls();
    // The defaults repeat the initial values of FRoot, FObjectTypes and FUseShellImages and must
    // change together with them. Images is stored only when it is not the shared list.
    DefineClass<TkcCustomShellComboBox, TkCustomComboBoxEx>("TkcCustomShellComboBox")
        // the items and the choice are the folders', never a layout's
        .ObjectProperty("ItemsEx", &TkcCustomShellComboBox::ItemsEx, nullptr)
        .Stored(false)
        .Property("ItemIndex", &TkcCustomShellComboBox::ItemIndex, &TkcCustomShellComboBox::SetItemIndex)
        .Stored(false)
        .ObjectProperty("Images", &TkcCustomShellComboBox::Images, &TkcCustomShellComboBox::SetImages)
        .Stored([](TkcCustomShellComboBox* C) { return C->Images() != ShellImages(false); })
        .Property("Root", &TkcCustomShellComboBox::Root, &TkcCustomShellComboBox::SetRoot)
        .Default(std::string("rfDesktop"))
        .Property("ObjectTypes", &TkcCustomShellComboBox::ObjectTypes, &TkcCustomShellComboBox::SetObjectTypes)
        .Default(TkcShellObjectTypes{TkcShellObjectType::otFolders})
        .Property("UseShellImages", &TkcCustomShellComboBox::UseShellImages,
                  &TkcCustomShellComboBox::SetUseShellImages)
        .Default(true);
  });
}

}  // namespace skin

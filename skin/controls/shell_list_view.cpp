/*
 * Shows the children of one folder as rows that the list control asks for one at a time.
 * FRootFolder is the folder shown and FFolders owns its children; row numbers index that vector
 * and Item->Data points into it, so the rows must go before the vector is emptied. Navigation by
 * root, row, parent or combo box goes through ShowFolder, which swaps the folder and calls Reload.
 * Reload moves the linked controls, rebuilds the report columns and refills the rows, while FBusy
 * makes nested Reload and FollowItemId calls return at once.
 */
#include "skin/controls/shell_list_view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "classlib/graphics.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "platform/controls/controls.h"
#include "skin/controls/shell_combo_box.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_notifier.h"
#include "skin/controls/shell_tree_view.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace fs = std::filesystem;

TkcCustomShellListView::TkcCustomShellListView(TComponent* AOwner) : TkCustomListView(AOwner) {
  SetHideSelection(false);
  SetOwnerData(true);
  SetSmallImages(ShellImages(false));
  SetLargeImages(ShellImages(true));
  std::string root = FRoot;
  FRootFolder = MakeRootShellFolder(std::string(), root);
}

TkcCustomShellListView::~TkcCustomShellListView() {
  SetShellComboBox(nullptr);
  // The notifier's handler calls Reload on this object, so it goes before the rows; the rows go
  // before FFolders because their Data points at its folders.
  delete FNotifier;
  FNotifier = nullptr;
  if (HandleAllocated()) Items()->Clear();
  FFolders.clear();
}

void TkcCustomShellListView::CreateWnd() {
  TkCustomListView::CreateWnd();
  Reload();
}

void TkcCustomShellListView::Notification(TComponent* AComponent, TOperation Operation) {
  TkCustomListView::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FTree) FTree = nullptr;
  if (Operation == TOperation::opRemove && AComponent == FCombo) FCombo = nullptr;
}

void TkcCustomShellListView::SetShellComboBox(TkcCustomShellComboBox* Value) {
  if (LinkShellComboBox(FCombo, Value, this, &TkcCustomShellComboBox::SetShellListView) && FRootFolder)
    FCombo->GoToItemId(ShellItemId(*FRootFolder));
}

void TkcCustomShellListView::FollowItemId(const std::string& Id) {
  // Reload moves the combo box while FBusy is set; should that lead back here, the call ends
  // rather than starting a second change of folder.
  if (FBusy || (FRootFolder && ShellItemId(*FRootFolder) == Id)) return;
  std::string text = Id;
  auto folder = MakeRootShellFolder(FRootFolder ? ShellItemId(*FRootFolder) : std::string(), text);
  ShowFolder(std::move(folder), text);
}

void TkcCustomShellListView::SyncLinkedControls() {
  if (!FRootFolder) return;
  if (FTree && !FRootFolder->IsVirtual()) FTree->GoToPath(FRootFolder->FullPath());
  if (FCombo) FCombo->GoToItemId(ShellItemId(*FRootFolder));
}

void TkcCustomShellListView::SetShellTreeView(TkcCustomShellTreeView* Value) {
  if (FTree) FTree->RemoveFreeNotification(this);
  FTree = Value;
  if (FTree) FTree->FreeNotification(this);
}

// Folder must not be null: with a notifier present it is read at once. FRootFolder is replaced
// before Reload, since Reload takes both the linked controls' target and the rows from it.
void TkcCustomShellListView::ShowFolder(std::unique_ptr<TkcShellFolder> Folder, const std::string& Text) {
  FRootFolder = std::move(Folder);
  FRoot = Text;
  if (FNotifier) FNotifier->SetRoot(FRootFolder->IsVirtual() ? std::string() : FRootFolder->FullPath());
  Reload();
}

void TkcCustomShellListView::SetRoot(const TkcRoot& Value) {
  if (SameText(Value, FRoot) && FRootFolder) return;
  std::string text = Value;
  auto folder = MakeRootShellFolder(FRoot, text);
  ShowFolder(std::move(folder), text);
}

void TkcCustomShellListView::SetObjectTypes(TkcShellObjectTypes Value) {
  if (Value == FObjectTypes) return;
  FObjectTypes = Value;
  Reload();
}

void TkcCustomShellListView::SetAutoRefresh(bool Value) {
  if (Value == AutoRefresh()) return;
  if (!Value) {
    delete FNotifier;
    FNotifier = nullptr;
    return;
  }
  // The handler is set last: the notifier starts no watcher while it has none, so the two settings
  // before it start nothing and a single watcher begins with the final values.
  FNotifier = new TkcShellChangeNotifier(this);
  FNotifier->SetWatchSubTree(false);
  FNotifier->SetRoot(FRootFolder && !FRootFolder->IsVirtual() ? FRootFolder->FullPath() : std::string());
  FNotifier->SetOnChange([this] { Reload(); });
}

TkcShellFolder* TkcCustomShellListView::FolderAt(int Row) const {
  return Row >= 0 && Row < int(FFolders.size()) ? FFolders[size_t(Row)].get() : nullptr;
}

// Returns three texts in each case, one per column after the name; a failed stat gives blanks.
// stat follows links, so a link shows the size and time of its target. A 1536-byte notes.txt gives
// "1536" and "txt"; a folder has neither size nor type.
std::vector<std::string> TkcCustomShellListView::DetailTexts(const TkcShellFolder& Folder) {
  if (Folder.IsVirtual()) return {"", "", ""};
  const std::string path = Folder.FullPath();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {"", "", ""};
  const bool dir = S_ISDIR(st.st_mode);
  std::string type = dir ? std::string() : ExtractFileExt(fs::path(path).filename().string());
  if (!type.empty() && type[0] == '.') type.erase(0, 1);
  char when[32] = "";
  std::tm local{};
  const time_t t = st.st_mtime;
  if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
  return {dir ? std::string() : std::to_string(int64_t(st.st_size)), type, when};
}

void TkcCustomShellListView::BuildColumns() {
  Columns()->Clear();
  // the width of "X" in the view's font, measured on a bitmap of our own
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(Font());
  // At least 1, so that no column gets width zero. With an X 7 pixels wide the columns are 175,
  // 70, 70 and 98 pixels.
  const int x = std::max(1, measure.Canvas()->TextWidth("X"));
  const struct {
    const char* Name;
    int Chars;
    TAlignment Align;
  } cols[] = {{"Name", 25, TAlignment::taLeftJustify}, {"Size", 10, TAlignment::taRightJustify},
              {"Type", 10, TAlignment::taLeftJustify}, {"Modified", 14, TAlignment::taLeftJustify}};
  const bool fileSystem = FRootFolder && !FRootFolder->IsVirtual();
  for (const auto& c : cols) {
    TListColumn* col = AddColumn(c.Name, x * c.Chars);
    col->SetAlignment(c.Align);
    if (!fileSystem) break;
  }
}

void TkcCustomShellListView::Populate() {
  // The control may ask for a row whenever it has some, so the count is zero while FFolders is
  // replaced and is set again only once the new folders are in their final order.
  Items()->SetCount(0);
  FFolders.clear();
  if (!FRootFolder) return;
  FFolders = FRootFolder->Children(FObjectTypes);  // folders first, then by name
  // Whole paths are compared byte by byte, so folders and files mix and capitals come first:
  // /d/Zoo before /d/apple, as Z is 90 and a is 97.
  if (!SortItems) {
    // the order the folder lists them in: by name as stored
    std::stable_sort(FFolders.begin(), FFolders.end(),
                     [](const auto& a, const auto& b) { return a->FullPath() < b->FullPath(); });
  }
  // the rows are the folder list's: each is read from it when the view shows or asks for it
  Items()->SetCount(int(FFolders.size()));
}

int TkcCustomShellListView::OwnerDataFind(TItemFind Find, const std::string& FindString, int StartIndex, bool Wrap) {
  if (Find != TItemFind::ifPartialString && Find != TItemFind::ifExactString) return -1;
  return FindPrefix(FindString, StartIndex, Wrap);
}

// Fills in everything whichever part was requested; in report view a file-system item costs a stat
// per fetch. With four columns the loop takes details 0 to 2; with the single column of a virtual
// place it takes none.
bool TkcCustomShellListView::OwnerDataFetch(TListItem* Item, TItemRequest) {
  TkcShellFolder* f = FolderAt(Item->Index());
  if (!f) return false;
  Item->SetCaption(f->ItemName(ShowExt));
  Item->SetImageIndex(ShellIconIndex(*f, false));
  Item->Data = f;
  if (ViewStyle() == TViewStyle::vsReport) {
    const std::vector<std::string> details = DetailTexts(*f);
    Item->SubItems()->BeginUpdate();
    Item->SubItems()->Clear();
    for (int c = 1; c < ColumnCount() && size_t(c - 1) < details.size(); ++c) Item->SubItems()->Add(details[size_t(c - 1)]);
    Item->SubItems()->EndUpdate();
  }
  return true;
}

void TkcCustomShellListView::Reload() {
  if (FBusy || ComponentState().Contains(csLoading)) return;
  FBusy = true;
  // A destructor clears FBusy, so it is reset even when reading the folder throws; otherwise each
  // later Reload would return at once.
  struct TReloadDone {
    bool& Busy;
    ~TReloadDone() { Busy = false; }
  } done{FBusy};
  SyncLinkedControls();
  if (ViewStyle() == TViewStyle::vsReport && HandleAllocated()) BuildColumns();
  Populate();
}

bool TkcCustomShellListView::OpenRow(int Row) {
  TkcShellFolder* f = FolderAt(Row);
  if (!f || f->IsVirtual() || !f->ActsAsFolder()) return false;
  const std::string path = f->FullPath();
  ShowFolder(std::make_unique<TkcShellFolder>(nullptr, path), path);
  return true;
}

bool TkcCustomShellListView::GoUp() {
  if (!FRootFolder || FRootFolder->IsVirtual() || FRootFolder->FullPath() == "/") return false;
  const std::string parent = fs::path(FRootFolder->FullPath()).parent_path().string();
  ShowFolder(std::make_unique<TkcShellFolder>(nullptr, parent), parent);
  return true;
}

int TkcCustomShellListView::FindPrefix(const std::string& Text, int Start, bool Wrap) const {
  const int n = int(FFolders.size());
  if (n == 0) return -1;
  const std::string want = AnsiUpperCase(Text);
  auto matches = [&](int i) { return AnsiUpperCase(FFolders[size_t(i)]->ItemName(ShowExt)).rfind(want, 0) == 0; };
  // Start may equal n: the first loop then finds nothing and only a wrapping search goes on. With
  // 5 rows and Start 3 the order is 3, 4, then 0, 1, 2. An empty Text matches the first row tried.
  Start = std::clamp(Start, 0, n);
  for (int i = Start; i < n; ++i)
    if (matches(i)) return i;
  if (Wrap)
    for (int i = 0; i < Start; ++i)
      if (matches(i)) return i;
  return -1;
}

void TkcCustomShellListView::DblClick() {
  if (NavigateOnOpen && Selected() && !OpenRow(Selected()->Index()))
    if (TkcShellFolder* f = SelectedShellFolder()) ShellRunDefault(*f);
  TkCustomListView::DblClick();
}

void TkcCustomShellListView::KeyDown(WORD& Key, TShiftState Shift) {
  // During a caption edit Backspace and Enter belong to the editor. A key dealt with is set to 0
  // before the base class sees it; Backspace keeps its value when there is no parent to go to.
  // Alt+Enter has to be tested before plain Enter, which would otherwise take it and open the
  // item.
  if (NavigateOnOpen && !IsEditing()) {
    TkcShellFolder* f = SelectedShellFolder();
    if (Key == VK_BACK) {
      if (GoUp()) Key = 0;
    } else if (Key == VK_RETURN && Shift.Contains(ssAlt)) {
      // there is no properties window for a file here: the key is taken all the same
      if (f) ShellInvokeVerb(*f, "properties");
      Key = 0;
    } else if (Key == VK_RETURN && f) {
      if (!OpenRow(Selected()->Index())) ShellRunDefault(*f);
      Key = 0;
    } else if (Key == VK_F5) {
      RefreshContent();
      Key = 0;
    }
  }
  TkCustomListView::KeyDown(Key, Shift);
}

TkcShellFolder* TkcCustomShellListView::SelectedShellFolder() const {
  return HandleAllocated() && Selected() ? FolderAt(Selected()->Index()) : nullptr;
}

void TkcCustomShellListView::RefreshContent() {
  // The selection is kept by row number, not by item: after row 2 of rows 0 to 4 is deleted, row 2
  // is the item that followed it; after row 4 is deleted, nothing is selected.
  const int row = HandleAllocated() && Selected() ? Selected()->Index() : -1;
  if (HandleAllocated()) SetSelected(nullptr);
  // With /srv/a/b and /srv/a both gone, the loop goes from /srv/a/b to /srv/a to /srv and stops
  // there; the length test ends it at / at the latest.
  if (FRootFolder && !FRootFolder->IsVirtual() && !FRootFolder->ActsAsFolder()) {
    // the folder shown is gone: its nearest existing ancestor takes its place
    std::string path = FRootFolder->FullPath();
    while (path.size() > 1 && !fs::is_directory(path)) path = fs::path(path).parent_path().string();
    FRootFolder = std::make_unique<TkcShellFolder>(nullptr, path);
    FRoot = path;
  }
  Reload();
  if (row >= 0 && row < Items()->Count()) SetSelected(Items()->Item(row));
}

void TkcCustomShellListView::BeginRename() {
  if (HandleAllocated() && Selected()) Selected()->EditCaption();
}

void TkcCustomShellListView::EndRename(int Row, const std::string& Name) {
  TkcShellFolder* f = FolderAt(Row);
  if (!f || Name.empty() || Name == f->ItemName(TkcShowExtension::seShow)) return;
  try {
    f->ChangeName(Name);
  } catch (const Exception& E) {
    // the item keeps its name and the row its text
    ShowErrorMessage(E.Message());
    return;
  }
  // Redrawing makes the control fetch the caption again from the renamed folder. FFolders is not
  // sorted again here, so the row keeps its place until the next Reload.
  SendMessageA(Handle(), LVM_REDRAWITEMS, WPARAM(Row), LPARAM(Row));
}

// Renaming: only an item that may be renamed begins; the end renames the item itself.
bool TkcCustomShellListView::OpeningMessage(TMessage& M) {
  if (M.Msg == CN_NOTIFY) {
    auto* n = reinterpret_cast<NMHDR*>(M.LParam);
    if (n && n->code == LVN_BEGINLABELEDITA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
      TkcShellFolder* f = FolderAt(di->item.iItem);
      if (!f || !f->CanRename()) {
        M.Result = TRUE;
        return true;
      }
    } else if (n && n->code == LVN_ENDLABELEDITA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
      M.Result = FALSE;  // the caption is the item's name, set when the renaming succeeds
      // pszText is null when the user cancels the edit, and then nothing is renamed.
      if (di->item.pszText) EndRename(di->item.iItem, di->item.pszText);
      return true;
    }
  }
  return TkCustomListView::OpeningMessage(M);
}

void TkcCustomShellListView::DoContextPopup(TPoint MousePos, bool& Handled) {
  TkcShellFolder* f = SelectedShellFolder();
  if (!AutoContextMenus || !f) {
    TkCustomListView::DoContextPopup(MousePos, Handled);
    return;
  }
  // LVM_GETITEMRECT reads the wanted part from left on entry and then overwrites the rectangle, so
  // LVIR_LABEL here asks for the label's bounds.
  RECT r{LVIR_LABEL, 0, 0, 0};
  SendMessageA(Handle(), LVM_GETITEMRECT, WPARAM(Selected()->Index()), LPARAM(&r));
  PopupShellContextMenu(this, f, MousePos, TRect(r.left, r.top, r.right, r.bottom), Handled);
}

void TkcCustomShellListView::BeforeShellVerb(const std::string& Verb, bool& Handled) {
  if (Verb == "rename") {
    BeginRename();
    Handled = true;
  } else if (Verb == "open") {
    TkcShellFolder* f = SelectedShellFolder();
    // a folder opens in place, as a double click opens it
    if (f && NavigateOnOpen && OpenRow(Selected()->Index())) {
      Handled = true;
      return;
    }
    // Reached only when the item was not opened in place; AfterShellVerb calls the matching Leave
    // for the same verb.
    FOpenDirectory.Enter(f);
  }
}

void TkcCustomShellListView::AfterShellVerb(const std::string& Verb, bool Succeeded) {
  if (Verb == "open") FOpenDirectory.Leave();
  if (Succeeded && (Verb == "delete" || Verb == "paste")) RefreshContent();
}

void RegisterShellListView() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterShellControls();
    // The defaults repeat the initial values in the class declaration; change them together, or a
    // layout that omits default values would load differently from how it was saved.
    DefineClass<TkcCustomShellListView, TkCustomListView>("TkcCustomShellListView")
        .Property("Root", &TkcCustomShellListView::Root, &TkcCustomShellListView::SetRoot)
        .Default(std::string("rfDesktop"))
        .Field("AutoContextMenus", &TkcCustomShellListView::AutoContextMenus)
        .Default(true)
        .Property("AutoRefresh", &TkcCustomShellListView::AutoRefresh, &TkcCustomShellListView::SetAutoRefresh)
        .Default(false)
        .Field("NavigateOnOpen", &TkcCustomShellListView::NavigateOnOpen)
        .Default(true)
        .Field("SortItems", &TkcCustomShellListView::SortItems)
        .Default(true)
        .Property("ObjectTypes", &TkcCustomShellListView::ObjectTypes, &TkcCustomShellListView::SetObjectTypes)
        .Default(TkcShellObjectTypes{TkcShellObjectType::otFolders, TkcShellObjectType::otNonFolders})
        .Field("ShowExt", &TkcCustomShellListView::ShowExt)
        .Default(TkcShowExtension::seSystem)
        // the shell icons are the process's, never a layout's
        .ObjectProperty("SmallImages", &TkcCustomShellListView::SmallImages, &TkcCustomShellListView::SetSmallImages)
        .Stored([](TkcCustomShellListView* L) { return L->SmallImages() != ShellImages(false); })
        .ObjectProperty("LargeImages", &TkcCustomShellListView::LargeImages, &TkcCustomShellListView::SetLargeImages)
        .Stored([](TkcCustomShellListView* L) { return L->LargeImages() != ShellImages(true); });
  });
}

}  // namespace skin

#include "skin/controls/shell_list_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "classlib/graphics.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "skin/controls/shell_combo_box.h"
#include "skin/controls/shell_notifier.h"
#include "skin/controls/shell_tree_view.h"

namespace skin {

namespace fs = std::filesystem;

TkcCustomShellListView::TkcCustomShellListView(TComponent* AOwner) : TkCustomListView(AOwner) {
  SetHideSelection(false);
  std::string root = FRoot;
  FRootFolder = MakeRootShellFolder(std::string(), root);
}

TkcCustomShellListView::~TkcCustomShellListView() {
  SetShellComboBox(nullptr);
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
  if (Value == FCombo) return;
  if (FCombo) {
    FCombo->SetShellListView(nullptr);
    FCombo->RemoveFreeNotification(this);
  }
  FCombo = Value;
  if (!FCombo) return;
  FCombo->FreeNotification(this);
  FCombo->SetShellListView(this);
  if (FRootFolder) FCombo->GoToItemId(ShellItemId(*FRootFolder));
}

void TkcCustomShellListView::FollowItemId(const std::string& Id) {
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
  FNotifier = new TkcShellChangeNotifier(this);
  FNotifier->SetWatchSubTree(false);
  FNotifier->SetRoot(FRootFolder && !FRootFolder->IsVirtual() ? FRootFolder->FullPath() : std::string());
  FNotifier->SetOnChange([this] { Reload(); });
}

TkcShellFolder* TkcCustomShellListView::FolderAt(int Row) const {
  return Row >= 0 && Row < int(FFolders.size()) ? FFolders[size_t(Row)].get() : nullptr;
}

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
  if (HandleAllocated()) Items()->Clear();
  FFolders.clear();
  if (!FRootFolder) return;
  FFolders = FRootFolder->Children(FObjectTypes);  // folders first, then by name
  if (!SortItems) {
    // the order the folder lists them in: by name as stored
    std::stable_sort(FFolders.begin(), FFolders.end(),
                     [](const auto& a, const auto& b) { return a->FullPath() < b->FullPath(); });
  }
  if (!HandleAllocated()) return;
  Items()->BeginUpdate();
  for (size_t i = 0; i < FFolders.size(); ++i) {
    TListItem* item = Items()->Add();
    item->SetCaption(FFolders[i]->ItemName(ShowExt));
    item->Data = FFolders[i].get();
    if (ViewStyle() == TViewStyle::vsReport)
      for (const std::string& s : DetailTexts(*FFolders[i])) item->SubItems()->Add(s);
  }
  Items()->EndUpdate();
}

void TkcCustomShellListView::Reload() {
  if (FBusy || ComponentState().Contains(csLoading)) return;
  FBusy = true;
  try {
    SyncLinkedControls();
    if (ViewStyle() == TViewStyle::vsReport && HandleAllocated()) BuildColumns();
    Populate();
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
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
  Start = std::clamp(Start, 0, n);
  for (int i = Start; i < n; ++i)
    if (matches(i)) return i;
  if (Wrap)
    for (int i = 0; i < Start; ++i)
      if (matches(i)) return i;
  return -1;
}

void TkcCustomShellListView::DblClick() {
  TkCustomListView::DblClick();
  if (NavigateOnOpen && Selected()) OpenRow(Selected()->Index());
}

void TkcCustomShellListView::KeyDown(WORD& Key, TShiftState Shift) {
  TkCustomListView::KeyDown(Key, Shift);
  if (!NavigateOnOpen || IsEditing()) return;
  if (Key == VK_RETURN && Selected() && OpenRow(Selected()->Index())) Key = 0;
  else if (Key == VK_BACK && GoUp()) Key = 0;
}

void RegisterShellListView() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterShellControls();
    DefineClass<TkcCustomShellListView, TkCustomListView>("TkcCustomShellListView")
        .Property("Root", &TkcCustomShellListView::Root, &TkcCustomShellListView::SetRoot)
        .Default(std::string("rfDesktop"))
        .Property("ObjectTypes", &TkcCustomShellListView::ObjectTypes, &TkcCustomShellListView::SetObjectTypes)
        .Default(TkcShellObjectTypes{TkcShellObjectType::otFolders, TkcShellObjectType::otNonFolders})
        .Field("ShowExt", &TkcCustomShellListView::ShowExt)
        .Default(TkcShowExtension::seSystem)
        .Field("NavigateOnOpen", &TkcCustomShellListView::NavigateOnOpen)
        .Default(true)
        .Field("SortItems", &TkcCustomShellListView::SortItems)
        .Default(true)
        .Property("AutoRefresh", &TkcCustomShellListView::AutoRefresh, &TkcCustomShellListView::SetAutoRefresh)
        .Default(false);
  });
}

}  // namespace skin

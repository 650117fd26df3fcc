// The shell list view on a small folder made for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "classlib/streaming.h"
#include "control_fixture.h"
#include "platform/user/display_backend.h"
#include "platform/controls/controls.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_list_view.h"
#include "tests/test_watchdog.h"
#include "skin/controls/shell_notifier.h"
#include "skin/controls/shell_tree_view.h"

using namespace skin;
namespace fs = std::filesystem;

namespace {

class ShellListTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    RegisterShellListView();
    SavedErrorBox = SkinServices().ShowErrorBox;
    SkinServices().ShowErrorBox = [this](const std::string& T) { Errors.push_back(T); };
    Dir = fs::path(CanonicalFolderPath((fs::temp_directory_path() / ("orvalin-list-" + std::to_string(getpid()))).string()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "Полёты" / "2024");
    fs::create_directories(Dir / "архив");
    std::ofstream(Dir / "б.log") << "12345";
    std::ofstream(Dir / "А.csv") << "1";
    std::ofstream(Dir / ".скрытый") << "1";
  }
  void TearDown() override {
    SkinControlTest::TearDown();
    SkinServices().ShowErrorBox = SavedErrorBox;
    fs::remove_all(Dir);
  }
  // A right click on a row of L with the keys that answer the menu queued before it.
  void RightClickRow(TkcCustomShellListView* L, int Row, std::initializer_list<UINT> MenuKeys) {
    L->SetSelected(L->Items()->Item(Row));
    RECT r{LVIR_LABEL, 0, 0, 0};
    SendMessageA(L->Handle(), LVM_GETITEMRECT, WPARAM(Row), LPARAM(&r));
    const POINT p = At(L, r.left + 4, (r.top + r.bottom) / 2);
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Right, true);
    InjectMouseButton(p, TInputButton::Right, false);
    for (UINT k : MenuKeys) {
      InjectKey(k, true);
      InjectKey(k, false);
    }
    orvalin_test::Watched([] { Pump(); });
  }
  // Types Name into the label editor open on L and ends it with Enter.
  static void TypeName(TkcCustomShellListView* L, const std::string& Name) {
    HWND edit = reinterpret_cast<HWND>(SendMessageA(L->Handle(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit) << "no label editor";
    SetWindowTextA(edit, Name.c_str());
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
  }
  std::function<void(const std::string&)> SavedErrorBox;
  std::vector<std::string> Errors;
  static std::vector<std::string> Rows(TkcCustomShellListView* L) {
    std::vector<std::string> out;
    for (int i = 0; i < L->Items()->Count(); ++i) out.push_back(L->Items()->Item(i)->Caption());
    return out;
  }
  fs::path Dir;
};

TEST_F(ShellListTest, ListsFoldersFirstWithDetailsAndNavigates) {
  TForm* f = NewForm();
  auto* tree = Add<TkShellTreeView>(f, 0, 0, 150, 250);
  tree->SetRoot(Dir.string());
  auto* l = Add<TkcCustomShellListView>(f, 160, 0, 230, 250);
  l->SetViewStyle(TViewStyle::vsReport);
  l->SetShellTreeView(tree);
  l->SetRoot(Dir.string());
  f->Show();
  Pump();
  EXPECT_EQ(Rows(l), (std::vector<std::string>{"архив", "Полёты", "А.csv", "б.log"}));
  Shot(f, "shell_list_view");
  ASSERT_EQ(l->ColumnCount(), 4);
  EXPECT_EQ(l->Columns(1)->Caption(), "Size");
  TListItem* log = l->Items()->Item(3);
  ASSERT_EQ(log->SubItems()->Count(), 3);
  EXPECT_EQ(log->SubItems()->Strings(0), "5");
  EXPECT_EQ(log->SubItems()->Strings(1), "log");
  EXPECT_EQ(l->Items()->Item(0)->SubItems()->Strings(0), "") << "a folder has no size";

  struct Case {
    std::string Prefix;
    int Start;
    bool Wrap;
    int Row;
  } finds[] = {{"п", 0, false, 1}, {"а", 1, false, 2}, {"а", 3, true, 0}, {"а", 3, false, -1}, {"zz", 0, true, -1}};
  for (const Case& c : finds) EXPECT_EQ(l->FindPrefix(c.Prefix, c.Start, c.Wrap), c.Row) << c.Prefix << " " << c.Start;
  // a letter typed in the view chooses the next row whose name starts with it
  l->SetFocus();
  SendMessageA(l->Handle(), WM_CHAR, 0x431 /* б */, 0);
  ASSERT_TRUE(l->Selected());
  EXPECT_EQ(l->Selected()->Index(), 3);

  // Enter on a folder opens it in place and the tree follows; Backspace goes back up; a file stays
  l->SetFocus();
  l->SetSelected(l->Items()->Item(1));
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  Pump();
  EXPECT_EQ(l->RootFolder()->FullPath(), (Dir / "Полёты").string());
  EXPECT_EQ(Rows(l), std::vector<std::string>{"2024"});
  EXPECT_EQ(tree->SelectedFolderPath(), (Dir / "Полёты").string());
  InjectKey(VK_BACK, true);
  InjectKey(VK_BACK, false);
  Pump();
  EXPECT_EQ(l->RootFolder()->FullPath(), Dir.string());
  EXPECT_FALSE(l->OpenRow(3));
  EXPECT_FALSE(l->OpenRow(99));
  EXPECT_EQ(l->RootFolder()->FullPath(), Dir.string());

  // a file made while the list follows its folder shows up
  l->SetAutoRefresh(true);
  std::ofstream(Dir / "в.log") << "x";
  // the watcher's message arrives on its own; the wait ends when it did
  EXPECT_TRUE(PumpMessagesWhile([&] { return Rows(l).size() < 5; }, 5000));
  EXPECT_EQ(Rows(l), (std::vector<std::string>{"архив", "Полёты", "А.csv", "б.log", "в.log"}));
  delete tree;
  EXPECT_EQ(l->ShellTreeView(), nullptr) << "a freed tree is forgotten";
}

TEST_F(ShellListTest, RowsShowTheirIconsAndTheContextMenuRenamesOrOpens) {
  ApplySkin();
  TForm* f = NewForm();
  auto* l = Add<TkcCustomShellListView>(f, 10, 10, 300, 250);
  l->SetViewStyle(TViewStyle::vsReport);
  l->SetRoot(Dir.string());
  f->Show();
  Pump();
  ASSERT_EQ(Rows(l), (std::vector<std::string>{"архив", "Полёты", "А.csv", "б.log"}));
  EXPECT_EQ(l->SmallImages(), ShellImages(false));
  EXPECT_EQ(l->LargeImages(), ShellImages(true));
  const int folder = int(TkcShellIcon::siFolder), file = int(TkcShellIcon::siFile);
  std::vector<int> images;
  for (int i = 0; i < 4; ++i) images.push_back(l->Items()->Item(i)->ImageIndex());
  EXPECT_EQ(images, (std::vector<int>{folder, folder, file, file}));
  Shot(f, "shell_list_icons");

  // a file's menu: open, rename; the second renames it in place
  RightClickRow(l, 3, {VK_DOWN, VK_DOWN, VK_RETURN});
  ASSERT_TRUE(l->IsEditing());
  TypeName(l, "в.log");
  EXPECT_TRUE(fs::exists(Dir / "в.log"));
  EXPECT_FALSE(fs::exists(Dir / "б.log"));
  EXPECT_EQ(l->Items()->Item(3)->Caption(), "в.log");
  // a name that is taken is refused: the file and the row keep theirs
  RightClickRow(l, 3, {VK_DOWN, VK_DOWN, VK_RETURN});
  TypeName(l, "А.csv");
  EXPECT_EQ(Errors, std::vector<std::string>{"Rename to А.csv failed"});
  EXPECT_TRUE(fs::exists(Dir / "в.log"));
  EXPECT_EQ(l->Items()->Item(3)->Caption(), "в.log");
  // a cancelled menu does nothing; a folder's "open" shows it in place
  RightClickRow(l, 1, {VK_ESCAPE});
  EXPECT_EQ(l->RootFolder()->FullPath(), Dir.string());
  RightClickRow(l, 1, {VK_DOWN, VK_RETURN});
  EXPECT_EQ(l->RootFolder()->FullPath(), (Dir / "Полёты").string());
  // without automatic menus the control's own context popup runs
  l->AutoContextMenus = false;
  int popups = 0;
  l->OnContextPopup = [&](TObject*, TPoint, bool& Handled) {
    ++popups;
    Handled = true;
  };
  RightClickRow(l, 0, {});
  EXPECT_EQ(popups, 1);
}

// Counts the rows the view reads from its folder list.
class TCountingShellList : public TkcCustomShellListView {
public:
  using TkcCustomShellListView::TkcCustomShellListView;
  bool OwnerDataFetch(TListItem* Item, TItemRequest Request) override {
    Read.insert(Item->Index());
    return TkcCustomShellListView::OwnerDataFetch(Item, Request);
  }
  std::set<int> Read;
};

TEST_F(ShellListTest, RowsAreReadFromTheFolderListOnlyWhenShown) {
  for (int i = 0; i < 300; ++i) std::ofstream(Dir / ("ф" + std::to_string(1000 + i) + ".log")) << i;
  TForm* f = NewForm();
  auto* l = Add<TCountingShellList>(f, 10, 10, 300, 200);
  l->SetViewStyle(TViewStyle::vsReport);
  l->SetRoot(Dir.string());
  f->Show();
  Pump();
  ASSERT_TRUE(l->OwnerData());
  EXPECT_EQ(l->Items()->Count(), 304);
  EXPECT_FALSE(l->Read.empty());
  EXPECT_LT(l->Read.size(), 30u) << "only the rows in sight";
  EXPECT_EQ(*l->Read.begin(), 0);
  // a row far down is read when it is asked for, with its details
  l->Read.clear();
  TListItem* last = l->Items()->Item(303);
  EXPECT_EQ(last->Caption(), "ф1299.log");
  EXPECT_EQ(last->SubItems()->Strings(0), "3");
  EXPECT_EQ(last->ImageIndex(), int(TkcShellIcon::siFile));
  EXPECT_EQ(l->Read, std::set<int>{303});
  // scrolled to the end, the rows there are read and the first ones are not read again
  l->Read.clear();
  SendMessageA(l->Handle(), LVM_ENSUREVISIBLE, 303, FALSE);
  Pump();
  EXPECT_TRUE(l->Read.count(303));
  EXPECT_FALSE(l->Read.count(0));
}

TEST_F(ShellListTest, F5ReadsTheFolderAgainAndKeepsTheSelectedRow) {
  TForm* f = NewForm();
  auto* l = Add<TkcCustomShellListView>(f, 10, 10, 300, 250);
  l->SetRoot(Dir.string());
  f->Show();
  Pump();
  l->SetFocus();
  l->SetSelected(l->Items()->Item(2));
  std::ofstream(Dir / "в.txt") << "x";
  InjectKey(VK_F5, true);
  InjectKey(VK_F5, false);
  Pump();
  EXPECT_EQ(Rows(l), (std::vector<std::string>{"архив", "Полёты", "А.csv", "б.log", "в.txt"}));
  ASSERT_TRUE(l->Selected());
  EXPECT_EQ(l->Selected()->Index(), 2);
  // the folder shown goes away: the list shows the nearest folder that is left
  l->SetRoot((Dir / "Полёты" / "2024").string());
  fs::remove_all(Dir / "Полёты");
  l->RefreshContent();
  EXPECT_EQ(l->RootFolder()->FullPath(), Dir.string());
  EXPECT_EQ(l->Selected(), nullptr) << "row 2 was not selected there";
}

TEST_F(ShellListTest, ShellListReadsAndWritesItsPropertiesInLayouts) {
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  List1 : TkcCustomShellListView { Root = \"" + Dir.string() + "\"  ObjectTypes = [otFolders]\n"
                    "    NavigateOnOpen = False  ShowExt = seHide  AutoContextMenus = False }\n"
                    "}\n",
                    TLayoutBindings());
  auto* l = dynamic_cast<TkcCustomShellListView*>(f->FindComponent("List1"));
  ASSERT_TRUE(l);
  l->SetParent(f);
  f->Show();
  Pump();
  EXPECT_FALSE(l->NavigateOnOpen);
  EXPECT_EQ(Rows(l), (std::vector<std::string>{"архив", "Полёты"}));
  const std::string text = WriteComponentText(f);
  size_t last = 0;
  // in the order of the published properties
  for (const char* want : {"AutoContextMenus = False", "NavigateOnOpen = False", "ObjectTypes = [otFolders]",
                           "ShowExt = seHide"}) {
    const size_t at = text.find(want);
    ASSERT_NE(at, std::string::npos) << want << "\n" << text;
    EXPECT_GT(at, last) << want;
    last = at;
  }
}

}  // namespace

// The shell list view on a small folder made for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "classlib/streaming.h"
#include "control_fixture.h"
#include "platform/user/display_backend.h"
#include "skin/controls/shell_list_view.h"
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
    fs::remove_all(Dir);
  }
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
  AdvanceMessageClock(TkcCustomShellChangeNotifier::PollInterval + 10);
  Pump();
  EXPECT_EQ(Rows(l), (std::vector<std::string>{"архив", "Полёты", "А.csv", "б.log", "в.log"}));
  delete tree;
  EXPECT_EQ(l->ShellTreeView(), nullptr) << "a freed tree is forgotten";
}

TEST_F(ShellListTest, ShellListReadsAndWritesItsPropertiesInLayouts) {
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  List1 : TkcCustomShellListView { Root = \"" + Dir.string() + "\"  ObjectTypes = [otFolders]\n"
                    "    NavigateOnOpen = False  ShowExt = seHide }\n"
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
  for (const char* want : {"NavigateOnOpen = False", "ShowExt = seHide", "ObjectTypes = [otFolders]"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace

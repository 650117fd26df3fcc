// Folder change notification, stepped with the message clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control_fixture.h"
#include "platform/user/display_backend.h"
#include "skin/controls/shell_notifier.h"
#include "skin/controls/shell_tree_view.h"

using namespace skin;
namespace fs = std::filesystem;

namespace {

class ShellNotifierTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    Dir = fs::path(CanonicalFolderPath((fs::temp_directory_path() / ("orvalin-notify-" + std::to_string(getpid()))).string()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "sub");
    std::ofstream(Dir / "old.log") << "x";
  }
  void TearDown() override {
    SkinControlTest::TearDown();
    fs::remove_all(Dir);
  }
  // Lets the poll timer run once.
  static void Step() {
    AdvanceMessageClock(TkcCustomShellChangeNotifier::PollInterval + 10);
    Pump();
  }
  fs::path Dir;
};

TEST_F(ShellNotifierTest, FiltersChooseWhichChangesAreTold) {
  TForm* owner = NewForm();
  struct Case {
    TkcNotifyFilters Filters;
    bool SubTree;
    std::function<void(const fs::path&)> Change;
    bool Told;
    const char* What;
  } cases[] = {
      {{TkcNotifyFilter::nfFileNameChange}, true, [](const fs::path& D) { std::ofstream(D / "new.log") << "x"; }, true, "file made"},
      {{TkcNotifyFilter::nfFileNameChange}, true, [](const fs::path& D) { fs::create_directory(D / "n1"); }, false, "folder made, files asked"},
      {{TkcNotifyFilter::nfDirNameChange}, true, [](const fs::path& D) { fs::create_directory(D / "n2"); }, true, "folder made"},
      {{TkcNotifyFilter::nfDirNameChange}, true, [](const fs::path& D) { fs::rename(D / "sub", D / "sub2"); }, true, "folder renamed"},
      {{TkcNotifyFilter::nfAttributeChange}, true, [](const fs::path& D) { chmod((D / "old.log").c_str(), 0600); }, true, "attributes"},
      {{TkcNotifyFilter::nfWriteChange}, true, [](const fs::path& D) { std::ofstream(D / "old.log", std::ios::app) << "y"; }, true, "written"},
      {{TkcNotifyFilter::nfFileNameChange}, true, [](const fs::path& D) { std::ofstream(D / "sub" / "deep.log") << "x"; }, true, "below, sub-tree"},
      {{TkcNotifyFilter::nfFileNameChange}, false, [](const fs::path& D) { std::ofstream(D / "sub" / "deep2.log") << "x"; }, false, "below, no sub-tree"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Dir);
    fs::create_directories(Dir / "sub");
    std::ofstream(Dir / "old.log") << "x";
    auto* n = new TkcShellChangeNotifier(owner);
    n->SetNotifyFilters(c.Filters);
    n->SetWatchSubTree(c.SubTree);
    n->SetRoot(Dir.string());
    int told = 0;
    n->SetOnChange([&] { ++told; });
    ASSERT_TRUE(n->Watching()) << c.What;
    Step();
    EXPECT_EQ(told, 0) << c.What;
    c.Change(Dir);
    Step();
    EXPECT_EQ(told, c.Told ? 1 : 0) << c.What;
    delete n;
  }
}

TEST_F(ShellNotifierTest, ARootThatIsNoFolderWatchesNothingUntilAFolderIsGiven) {
  TForm* owner = NewForm();
  auto* n = new TkcShellChangeNotifier(owner);
  n->SetRoot((Dir / "нет").string());
  int told = 0;
  n->SetOnChange([&] { ++told; });
  EXPECT_FALSE(n->Watching());
  n->SetRoot(Dir.string());
  EXPECT_TRUE(n->Watching());
  std::ofstream(Dir / "new.log") << "x";
  Step();
  EXPECT_EQ(told, 1);
  n->SetOnChange(nullptr);
  EXPECT_FALSE(n->Watching()) << "no handler, nothing watched";
}

TEST_F(ShellNotifierTest, AutoRefreshingTreeShowsNewFoldersAndKeepsItsSelection) {
  TForm* f = NewForm();
  auto* t = Add<TkShellTreeView>(f, 8, 8, 300, 250);
  t->SetRoot(Dir.string());
  f->Show();
  Pump();
  t->SetAutoRefresh(true);
  t->GoToPath((Dir / "sub").string());
  fs::create_directory(Dir / "sub" / "новая");
  fs::create_directory(Dir / "a");
  Step();
  std::vector<std::string> top;
  for (TTreeNode* n = t->Items()->GetFirstNode(); n; n = n->GetNextSibling()) top.push_back(n->Text());
  EXPECT_EQ(top, (std::vector<std::string>{"a", "sub"}));
  EXPECT_EQ(t->SelectedFolderPath(), (Dir / "sub").string());
  EXPECT_TRUE(t->Selected()->HasChildren());
}

}  // namespace

// Folder change notification: a watcher thread reads the kernel's queue and posts to the
// user-interface thread. The tests make real changes in a temporary folder and wait for the
// posted message with a bounded message loop.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "control_fixture.h"
#include "platform/user/display_backend.h"
#include "skin/controls/shell_notifier.h"
#include "skin/controls/shell_tree_view.h"

using namespace skin;
namespace fs = std::filesystem;

namespace {

// Only a fault makes a wait run this long.
constexpr DWORD WaitBoundMs = 5000;

// Checks the path from a change on disk to a handler call: the watcher posts ShellChangeMessage,
// which waits in the queue until the test pumps messages, and only then does the handler run. The
// tests use that gap: peeking shows that a message was posted, and the notifier can be altered or
// freed before delivery. A notifier watches once it has both an existing root folder and a
// handler, so these are set before the disk is touched. Handlers count their calls in locals
// captured by reference.
class ShellNotifierTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    // The process id keeps overlapping runs apart, and the canonical form lets the tree's selected
    // path be compared with Dir as text. Leftovers are removed first, so each test starts with
    // just old.log and sub.
    Dir = fs::path(CanonicalFolderPath((fs::temp_directory_path() / ("orvalin-notify-" + std::to_string(getpid()))).string()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "sub");
    std::ofstream(Dir / "old.log") << "x";
  }
  void TearDown() override {
    SkinControlTest::TearDown();
    fs::remove_all(Dir);
  }
  static bool NotificationQueued() {
    MSG m;
    // PM_NOREMOVE leaves the message in the queue, and the null window matches it for whichever
    // window of this thread it was posted to.
    return PeekMessageA(&m, nullptr, ShellChangeMessage, ShellChangeMessage, PM_NOREMOVE) != FALSE;
  }
  // Waits, without running it, until a watcher has posted its message (bounded).
  static bool WaitUntilQueued() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitBoundMs);
    // Peeking instead of pumping keeps the handler from running, so the caller can act between
    // post and delivery.
    while (!NotificationQueued())
      if (std::chrono::steady_clock::now() > until) return false;
      else std::this_thread::yield();
    return true;
  }
  static bool WaitTold(const int& Told, int AtLeast) {
    return PumpMessagesWhile([&] { return Told < AtLeast; }, WaitBoundMs) != FALSE;
  }
  fs::path Dir;
};

TEST(ShellNotifierFilter, EventsAreWantedByTheirKindAndTheFilters) {
  using F = TkcNotifyFilter;
  // The IN_ISDIR bit decides between the two name filters: IN_CREATE with it answers to
  // nfDirNameChange, without it to nfFileNameChange. The watched folder's own move counts as a
  // folder name change even without that bit. IN_IGNORED, which the kernel sends when a watch
  // ends, matches none of the filters given here.
  struct Case {
    uint32_t Mask;
    TkcNotifyFilters Filters;
    bool Wanted;
    const char* What;
  } cases[] = {
      {IN_CREATE, {F::nfFileNameChange}, true, "file made"},
      {IN_CREATE | IN_ISDIR, {F::nfFileNameChange}, false, "folder made, files asked"},
      {IN_CREATE | IN_ISDIR, {F::nfDirNameChange}, true, "folder made"},
      {IN_MOVED_FROM, {F::nfDirNameChange}, false, "file renamed, folders asked"},
      {IN_MOVE_SELF, {F::nfDirNameChange}, true, "watched folder moved"},
      {IN_DELETE_SELF, {F::nfFileNameChange}, false, "watched folder gone, files asked"},
      {IN_ATTRIB, {F::nfSecurityChange}, true, "attributes as security"},
      {IN_ATTRIB, {F::nfFileNameChange, F::nfDirNameChange}, false, "attributes, names asked"},
      {IN_MODIFY, {F::nfSizeChange}, true, "size"},
      {IN_CLOSE_WRITE, {F::nfWriteChange}, true, "written"},
      {IN_CLOSE_WRITE, {F::nfAttributeChange}, false, "written, attributes asked"},
      {IN_IGNORED, {F::nfFileNameChange, F::nfDirNameChange, F::nfWriteChange}, false, "watch removed"},
  };
  for (const Case& c : cases) EXPECT_EQ(NotifyEventWanted(c.Mask, c.Filters), c.Wanted) << c.What;
}

TEST_F(ShellNotifierTest, ChangesAreToldOnTheUserInterfaceThread) {
  TForm* owner = NewForm();
  struct Case {
    TkcNotifyFilters Filters;
    bool SubTree;
    std::function<void(const fs::path&)> Change;
    const char* What;
  } cases[] = {
      {{TkcNotifyFilter::nfFileNameChange}, true, [](const fs::path& D) { std::ofstream(D / "new.log") << "x"; }, "file made"},
      {{TkcNotifyFilter::nfFileNameChange}, true, [](const fs::path& D) { fs::remove(D / "old.log"); }, "file deleted"},
      {{TkcNotifyFilter::nfDirNameChange}, true, [](const fs::path& D) { fs::create_directory(D / "n2"); }, "folder made"},
      {{TkcNotifyFilter::nfDirNameChange}, true, [](const fs::path& D) { fs::rename(D / "sub", D / "sub2"); }, "folder renamed"},
      {{TkcNotifyFilter::nfAttributeChange}, true, [](const fs::path& D) { chmod((D / "old.log").c_str(), 0600); }, "attributes"},
      {{TkcNotifyFilter::nfWriteChange}, true, [](const fs::path& D) { std::ofstream(D / "old.log", std::ios::app) << "y"; }, "written"},
      {{TkcNotifyFilter::nfFileNameChange}, true, [](const fs::path& D) { std::ofstream(D / "sub" / "deep.log") << "x"; }, "below, sub-tree"},
  };
  const auto ui = std::this_thread::get_id();
  for (const Case& c : cases) {
    // Each case gets a fresh folder, since earlier ones delete old.log or rename sub, which later
    // ones need.
    fs::remove_all(Dir);
    fs::create_directories(Dir / "sub");
    std::ofstream(Dir / "old.log") << "x";
    auto* n = new TkcShellChangeNotifier(owner);
    n->SetNotifyFilters(c.Filters);
    n->SetWatchSubTree(c.SubTree);
    n->SetRoot(Dir.string());
    int told = 0;
    bool elsewhere = false;
    n->SetOnChange([&] {
      ++told;
      elsewhere |= std::this_thread::get_id() != ui;
    });
    ASSERT_TRUE(n->Watching()) << c.What;
    c.Change(Dir);
    EXPECT_TRUE(WaitTold(told, 1)) << c.What;
    EXPECT_FALSE(elsewhere) << c.What;
    // The handler refers to told and elsewhere, which end with this pass, while the form that owns
    // the notifier lives on.
    delete n;
  }
}

TEST_F(ShellNotifierTest, ManyChangesAreToldOnceAndNewFoldersBelowAreWatched) {
  auto* n = new TkcShellChangeNotifier(NewForm());
  n->SetRoot(Dir.string());
  int told = 0;
  n->SetOnChange([&] { ++told; });
  for (int i = 0; i < 50; ++i) std::ofstream(Dir / ("f" + std::to_string(i) + ".log")) << "x";
  ASSERT_TRUE(WaitUntilQueued());
  EXPECT_TRUE(WaitTold(told, 1));
  // Running what is still queued settles the count. The limit is 10 and not 1 because the watcher
  // may need several reads for the 50 files.
  PumpMessagesWhile(&NotificationQueued, WaitBoundMs);
  EXPECT_LT(told, 10) << "changes read together are told together";
  // a folder made while watching is watched in turn
  fs::create_directory(Dir / "новая");
  // The second argument is worked out once, at the call: with told at 3, this waits for 4. The
  // file below is written only after the folder itself was told.
  EXPECT_TRUE(WaitTold(told, told + 1));
  const int before = told;
  std::ofstream(Dir / "новая" / "deep.log") << "x";
  EXPECT_TRUE(WaitTold(told, before + 1));
  delete n;
}

// A message already posted when the watcher stops never reaches a handler: not after the
// notifier is freed, not after its settings changed, not after its handler went.
TEST_F(ShellNotifierTest, NothingIsToldAfterTheWatcherStopped) {
  fs::create_directories(Dir / "other");
  struct Case {
    // Stop takes the pointer by reference so that freeing can null it, and the handler so that it
    // can be given back. Restarted says whether a watcher should be running afterwards.
    std::function<void(TkcShellChangeNotifier*&, const std::function<void()>&)> Stop;
    bool Restarted;
    const char* What;
  } cases[] = {
      {[](TkcShellChangeNotifier*& N, const std::function<void()>&) { delete N; N = nullptr; }, false, "freed"},
      {[this](TkcShellChangeNotifier*& N, const std::function<void()>&) { N->SetRoot((Dir / "other").string()); }, true, "root changed"},
      {[](TkcShellChangeNotifier*& N, const std::function<void()>&) { N->SetNotifyFilters(N->NotifyFilters()); }, true, "filters given again"},
      {[](TkcShellChangeNotifier*& N, const std::function<void()>& H) {
         N->SetOnChange(nullptr);
         N->SetOnChange(H);
       }, true, "handler cleared and given again"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // A message left from the case before would satisfy WaitUntilQueued and hide that this case
    // posted none.
    ASSERT_TRUE(PumpMessagesWhile(&NotificationQueued, WaitBoundMs)) << "nothing left of the case before";
    auto* n = new TkcShellChangeNotifier(NewForm());
    n->SetWatchSubTree(false);
    n->SetRoot(Dir.string());
    int told = 0;
    const std::function<void()> handler = [&] { ++told; };
    n->SetOnChange(handler);
    // The number makes each file a new one: the second case writes s1.log here and, as i has gone
    // up by then, t2.log further down.
    std::ofstream(Dir / ("s" + std::to_string(i++) + ".log")) << "x";
    ASSERT_TRUE(WaitUntilQueued()) << c.What;
    c.Stop(n, handler);
    PumpMessagesWhile(&NotificationQueued, WaitBoundMs);
    EXPECT_EQ(told, 0) << c.What;
    if (!c.Restarted) continue;
    // the new watcher works with the settings of now
    ASSERT_TRUE(n->Watching()) << c.What;
    std::ofstream(fs::path(n->Root()) / ("t" + std::to_string(i) + ".log")) << "x";
    EXPECT_TRUE(WaitTold(told, 1)) << c.What;
    delete n;
  }
}

TEST_F(ShellNotifierTest, AHandlerMayFreeItsNotifier) {
  auto* n = new TkcShellChangeNotifier(NewForm());
  n->SetRoot(Dir.string());
  int told = 0;
  // Nulling n makes a second delete harmless, so an extra call would show only in told, as 2.
  // Writing two files gives a further message the chance to be pending when the notifier goes.
  n->SetOnChange([&] {
    ++told;
    delete n;
    n = nullptr;
  });
  std::ofstream(Dir / "a.log") << "x";
  std::ofstream(Dir / "b.log") << "x";
  EXPECT_TRUE(WaitTold(told, 1));
  PumpMessagesWhile(&NotificationQueued, WaitBoundMs);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(n, nullptr);
}

TEST_F(ShellNotifierTest, ARootThatIsNoFolderWatchesNothingUntilAFolderIsGiven) {
  TForm* owner = NewForm();
  auto* n = new TkcShellChangeNotifier(owner);
  n->SetRoot((Dir / "нет").string());
  int told = 0;
  n->SetOnChange([&] { ++told; });
  EXPECT_FALSE(n->Watching());
  // The handler given earlier is kept, so a valid root alone starts the watch.
  n->SetRoot(Dir.string());
  EXPECT_TRUE(n->Watching());
  std::ofstream(Dir / "new.log") << "x";
  EXPECT_TRUE(WaitTold(told, 1));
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
  auto top = [&] {
    std::vector<std::string> names;
    for (TTreeNode* n = t->Items()->GetFirstNode(); n; n = n->GetNextSibling()) names.push_back(n->Text());
    return names;
  };
  // At first sub is the only top node, as old.log is no folder; a makes two. It was created after
  // the folder inside sub, so that one is on disk too by the time a is listed.
  EXPECT_TRUE(PumpMessagesWhile([&] { return top().size() < 2; }, WaitBoundMs));
  EXPECT_EQ(top(), (std::vector<std::string>{"a", "sub"}));
  EXPECT_EQ(t->SelectedFolderPath(), (Dir / "sub").string());
  EXPECT_TRUE(t->Selected()->HasChildren());
}

}  // namespace

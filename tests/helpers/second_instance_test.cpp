// Starts the built program while this process holds the single-instance lock, and without it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/core/synch.h"

extern char** environ;

namespace {

struct TRun {
  pid_t Pid = -1;
  int OutputFd = -1;  // the program's standard output and error
};

TRun Start() {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  char* argv[] = {const_cast<char*>(ORVALIN_EXE), nullptr};
  TRun run;
  EXPECT_EQ(posix_spawn(&run.Pid, ORVALIN_EXE, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  run.OutputFd = pipeFds[0];
  return run;
}

// Waits up to TimeoutMs for the program to end; true with its exit status when it did.
bool WaitEnd(const TRun& Run, int TimeoutMs, int& Status) {
  for (int waited = 0; waited <= TimeoutMs; waited += 10) {
    if (waitpid(Run.Pid, &Status, WNOHANG) == Run.Pid) return true;
    usleep(10000);
  }
  return false;
}

std::string Output(const TRun& Run) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(Run.OutputFd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(Run.OutputFd);
  return text;
}

class SecondInstance : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvalin-instance-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    // A private runtime folder: neither a real ground station nor another test interferes.
    setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + Folder + "'").c_str()); }
  std::string Folder;
};

// With no window of the running program to bring forward (the lock's holder here is no program),
// the second start says only that the program runs already. It starts on the headless display:
// on the X server the tests share, another test's main window would be the one it brings forward.
TEST_F(SecondInstance, EndsAtOnceAndSaysSoWhileAnotherHoldsTheLock) {
  HANDLE holder = CreateMutexA(nullptr, FALSE, "ZqvDurUrudiz");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
  setenv("ORVALIN_DISPLAY", "headless", 1);
  TRun run = Start();
  unsetenv("ORVALIN_DISPLAY");
  int status = 0;
  bool ended = WaitEnd(run, 10000, status);
  if (!ended) kill(run.Pid, SIGKILL), waitpid(run.Pid, &status, 0);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Output(run), "orvalin: программа уже запущена\n");
  CloseHandle(holder);
}

TEST_F(SecondInstance, FirstStartTakesTheLock) {
  TRun first = Start();
  int status = 0;
  // the first start either ends (without a window to show, after taking the lock) or comes to
  // hold the lock while it runs, however long its start takes
  HANDLE seen = nullptr;
  for (int waited = 0; waited <= 30000 && !seen; waited += 10) {
    if (waitpid(first.Pid, &status, WNOHANG) == first.Pid) {
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(Output(first), "");
      return;
    }
    if (!(seen = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZqvDurUrudiz"))) usleep(10000);
  }
  // The first start keeps running: it holds the lock, so this process sees the mutex and a
  // second start ends at once.
  EXPECT_NE(seen, nullptr);
  if (seen) CloseHandle(seen);
  TRun second = Start();
  int secondStatus = 0;
  bool ended = WaitEnd(second, 10000, secondStatus);
  if (!ended) kill(second.Pid, SIGKILL), waitpid(second.Pid, &secondStatus, 0);
  EXPECT_TRUE(ended);
  EXPECT_EQ(WEXITSTATUS(secondStatus), 0);
  kill(first.Pid, SIGKILL);
  waitpid(first.Pid, &status, 0);
  Output(first);
  Output(second);
}

// A lock file that cannot be made or opened ends the start with a message naming it and why,
// before anything else: a start without the lock would not be found by the next one. With no
// display to be had, or the headless one, the message is on the terminal only.
TEST_F(SecondInstance, ALockFileThatCannotBeHadEndsTheStartNamingIt) {
  const std::string lock = Folder + "/orvalin-ZqvDurUrudiz.lock";
  struct Case {
    const char* What;
    std::function<void()> Make;
    std::string RuntimeFolder;  // empty: the test's own
    std::string Named;          // the path the message names
    std::string Reason;         // empty: any system text
    bool Headless = false;      // on the headless display (where the program would otherwise run)
  } cases[] = {
      {"a folder", [&] { ASSERT_EQ(mkdir(lock.c_str(), 0700), 0); }, "", lock, "Это папка, а не файл."},
      {"a link to itself", [&] { ASSERT_EQ(symlink("orvalin-ZqvDurUrudiz.lock", lock.c_str()), 0); }, "", lock,
       "Слишком длинная цепочка символических ссылок."},
      {"in a folder that takes no files", [] {}, "/proc", "/proc/orvalin-ZqvDurUrudiz.lock", ""},
      {"a folder, on the headless display", [&] { ASSERT_EQ(mkdir(lock.c_str(), 0700), 0); }, "", lock,
       "Это папка, а не файл.", true},
  };
  const char* display = getenv("DISPLAY");
  const std::string keptDisplay = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("ORVALIN_DISPLAY");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::system(("rm -rf '" + lock + "'").c_str());
    c.Make();
    setenv("XDG_RUNTIME_DIR", (c.RuntimeFolder.empty() ? Folder : c.RuntimeFolder).c_str(), 1);
    if (c.Headless) setenv("ORVALIN_DISPLAY", "headless", 1);
    TRun run = Start();
    unsetenv("ORVALIN_DISPLAY");
    int status = 0;
    bool ended = WaitEnd(run, 10000, status);
    if (!ended) kill(run.Pid, SIGKILL), waitpid(run.Pid, &status, 0);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    const std::string said = Output(run);
    const std::string start =
        "orvalin: Программа не запущена: не удаётся взять блокировку запуска " + c.Named + ": " + c.Reason;
    EXPECT_EQ(said.substr(0, start.size()), start) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
  setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
  if (!keptDisplay.empty()) setenv("DISPLAY", keptDisplay.c_str(), 1);
}

}  // namespace

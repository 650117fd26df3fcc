// The program and its X display: a start without a display, or on one that never answers, says so
// and ends; a server that goes away, whenever it goes (the start, a message box, a download, a
// firmware update), ends the program as a close of its main window does with every question
// answered by its default; and windows another client destroys close while the program and a
// download go on.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "classlib/threads.h"
#include "controller/firmware_image.h"
#include "controller/link.h"
#include "controller/windows/firmware_window_base.h"
#include "controller/windows/log_download_window.h"
#include "platform/core/synch.h"
#include "platform/display/x11_display.h"
#include "platform/user/display_backend.h"
#include "skin/controls/controls_registry.h"
#include "support/devsim/device_list.h"
#include "support/devsim/devsim.h"
#include "tests/controller/link_fixture.h"  // the tests' clock
#include "tests/support/hex/hex_record.h"
#include "tests/test_watchdog.h"
#include "tests/viewer_main_window/x11_peer.h"
#include "viewer/main/program_windows.h"
#include "viewer/main_window.h"

namespace fs = std::filesystem;

namespace {

// An X server of the test's own (Xvfb), so that nothing the test does reaches other tests' screen.
// A firmware file for a bootloader: the identifier and version, then a program of Size bytes.
void WriteFirmwareHex(const fs::path& Hex, uint32_t Id, int Size) {
  std::ofstream f(Hex, std::ios::binary);
  f << orvalin_test::HexRecord(4, 0, {0x08, 0x00}) << "\r\n";
  f << orvalin_test::HexRecord(0, 0x4000, {uint8_t(Id >> 24), uint8_t(Id >> 16), uint8_t(Id >> 8), uint8_t(Id), 2, 5, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0})
    << "\r\n";
  for (int at = 16; at < Size; at += 16) {
    std::vector<uint8_t> data(16);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((at + int(i)) * 7);
    f << orvalin_test::HexRecord(0, uint32_t(0x4000 + at), data) << "\r\n";
  }
  f << orvalin_test::HexRecord(1, 0, {}) << "\r\n";
}

class TOwnServer {
public:
  ~TOwnServer() { Stop(); }
  bool Start(std::string* Why) {
    int fds[2];
    if (pipe(fds) != 0) return Fail("no pipe", Why);
    Pid_ = fork();
    if (Pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes its server with it
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return Fail("Xvfb did not start (deps/test.txt installs it)", Why);
    Name = ":" + number;
    return true;
  }
  void Stop() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGTERM);
    waitpid(Pid_, nullptr, 0);
    Pid_ = -1;
  }
  std::string Name;

private:
  bool Fail(const char* What, std::string* Why) {
    *Why = What;
    return false;
  }
  pid_t Pid_ = -1;
};

// A display number no server uses (no socket, no lock file), far from those servers pick.
std::string UnusedDisplay() {
  for (int n = 700 + int(getpid() % 200);; ++n)
    if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
        access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
      return ":" + std::to_string(n);
}

// The program, started as a user starts it, with its settings, lock and output in a folder of
// its own: the program is a link in that folder, and keeps its settings beside itself.
class TProgramRun {
public:
  explicit TProgramRun(const std::string& Tag) {
    Folder = fs::path(::testing::TempDir()) / (std::to_string(getpid()) + "_" + Tag);
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    // a link costs nothing; across file systems the program is copied
    std::error_code failed;
    fs::create_hard_link(ORVALIN_BINARY_DIR "/viewer/orvalin", Folder / "orvalin", failed);
    if (failed) fs::copy_file(ORVALIN_BINARY_DIR "/viewer/orvalin", Folder / "orvalin", failed);
    if (failed) ADD_FAILURE() << "the program cannot be put into " << Folder << ": " << failed.message();
  }
  ~TProgramRun() {
    if (Pid_ > 0) {
      kill(Pid_, SIGKILL);
      waitpid(Pid_, nullptr, 0);
    }
    if (PidFd_ >= 0) close(PidFd_);
    fs::remove_all(Folder);
  }
  // Env: variables set (or, with an empty value, taken away) for the program.
  void Start(const std::map<std::string, std::string>& Env) {
    Pid_ = fork();
    if (Pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // and its program
      for (const auto& [name, value] : Env)
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      unsetenv("ORVALIN_DISPLAY");
      // the dialogs start in the working folder: the program's own here
      if (chdir(Folder.c_str()) != 0) _exit(126);
      const int out = open((Folder / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      const std::string name = (Folder / "orvalin").string();
      execl(name.c_str(), name.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    PidFd_ = int(syscall(SYS_pidfd_open, Pid_, 0));
  }
  // Waits for the program to end, at most Seconds; its wait status, or nothing when it runs on.
  std::optional<int> End(int Seconds) {
    pollfd p{PidFd_, POLLIN, 0};
    if (PidFd_ < 0 || poll(&p, 1, Seconds * 1000) != 1) return std::nullopt;
    int status = 0;
    if (waitpid(Pid_, &status, 0) != Pid_) return std::nullopt;
    Pid_ = -1;
    close(PidFd_);
    PidFd_ = -1;
    return status;
  }
  // Until Done holds or the program ends; false when the bound passed first or it ended.
  bool WhileRunning(const std::function<bool()>& Done, int Seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
      pollfd p{PidFd_, POLLIN, 0};
      if (poll(&p, 1, 50) == 1 || std::chrono::steady_clock::now() > until) return false;
    }
    return true;
  }
  std::string Output() const {
    std::ifstream in(Folder / "output.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path Folder;

private:
  pid_t Pid_ = -1;
  int PidFd_ = -1;
};

bool Holds(const std::vector<std::string>& List, const std::string& Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

bool Says(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// Whether Folder holds a log download's temporary file ("<log>.<16 hex digits>.part").
bool HoldsADownloadsPart(const fs::path& Folder) {
  std::error_code failed;
  for (const auto& f : fs::directory_iterator(Folder, failed))
    if (f.path().extension() == ".part") return true;
  return false;
}

// Whether a program keeps the single-instance lock of the runtime folder Folder.
bool LockHeld(const fs::path& Folder) {
  const char* was = getenv("XDG_RUNTIME_DIR");
  const std::string saved = was ? was : "";
  setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
  HANDLE held = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZqvDurUrudiz");
  if (held) CloseHandle(held);
  if (was) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  return held != nullptr;
}

std::string FileText(const fs::path& P) {
  std::ifstream in(P);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A display whose server takes the connection and never completes its handshake: a listening
// socket nobody accepts from, or (Garbage) one that answers with the head of a reply whose rest
// never comes. Abstract unix socket of an unused display number, which Xlib tries first.
class TMuteServer {
public:
  explicit TMuteServer(bool Garbage) {
    Fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int n = 700 + int(getpid() % 200); Fd_ >= 0 && Name.empty() && n < 2000; ++n) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::memcpy(a.sun_path + 1, path.data(), path.size());
      if (access(path.c_str(), F_OK) == 0) continue;
      if (bind(Fd_, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0)
        Name = ":" + std::to_string(n);
    }
    if (Name.empty() || listen(Fd_, 8) != 0) return;
    if (Garbage)
      Answerer_ = std::thread([this] {
        // a successful setup reply of 256 kB, of which 8 bytes come
        static const unsigned char head[8] = {1, 0, 11, 0, 0, 0, 0xff, 0xff};
        pollfd p{Fd_, POLLIN, 0};
        while (!Done_ && poll(&p, 1, 50) >= 0)
          if (p.revents & POLLIN) {
            const int c = accept4(Fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            if (write(c, head, sizeof head) != ssize_t(sizeof head)) ADD_FAILURE() << "no answer written";
            Taken_.push_back(c);
          }
      });
  }
  ~TMuteServer() {
    Done_ = true;
    if (Answerer_.joinable()) Answerer_.join();
    for (int c : Taken_) close(c);
    if (Fd_ >= 0) close(Fd_);
  }
  std::string Name;

private:
  int Fd_ = -1;
  std::atomic<bool> Done_{false};
  std::thread Answerer_;
  std::vector<int> Taken_;
};

// Without a display the program says so, naming the display, and ends with a failure, leaving
// the single-instance lock free for the next start: it never runs on unseen. A display nobody
// serves refuses every attempt: it is not said to leave its handshake unanswered.
TEST(ProgramStart, WithoutItsDisplayItSaysSoAndEndsLeavingTheLockFree) {
  const std::string unused = UnusedDisplay();
  struct Case {
    std::string Display;  // empty: DISPLAY not set
    std::string Said;
  } cases[] = {{unused, "orvalin: не удаётся открыть дисплей «" + unused + "»\n"},
               {"", "orvalin: не удаётся открыть дисплей: переменная DISPLAY не задана\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Display);
    TProgramRun run("nodisplay");
    run.Start({{"DISPLAY", c.Display}});
    const std::optional<int> status = run.End(60);
    ASSERT_TRUE(status.has_value()) << "the program runs on without a display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    EXPECT_NE(run.Output().find(c.Said), std::string::npos) << run.Output();
    EXPECT_FALSE(LockHeld(run.Folder)) << "the lock of its runtime folder is kept";
  }
}

// A server that takes the connection and never answers its handshake, or answers half a reply,
// is given the few seconds a refusing one has: the program says so, naming the display, and ends
// with a failure, leaving the lock free.
TEST(ProgramStart, ADisplayThatNeverAnswersTheHandshakeIsRefusedAloud) {
  for (bool garbage : {false, true}) {
    SCOPED_TRACE(garbage ? "half a reply" : "no reply");
    TMuteServer server(garbage);
    ASSERT_FALSE(server.Name.empty()) << "no socket for a display";
    TProgramRun run("mute");
    run.Start({{"DISPLAY", server.Name}});
    const std::optional<int> status = run.End(60);
    ASSERT_TRUE(status.has_value()) << "the program waits for ever for a display that never answers";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    EXPECT_TRUE(Says(run.Output(), "не удаётся открыть дисплей «" + server.Name + "»: сервер не отвечает"))
        << run.Output();
    EXPECT_FALSE(LockHeld(run.Folder)) << "the lock of its runtime folder is kept";
  }
}

// A start that cannot take its lock (the lock file's place is a folder) says so in a message box
// of the program's own look, as every other box of the program is: its title bar is painted as
// the main window's is, not by the plain platform drawing.
TEST(ProgramStart, ALockThatCannotBeHadIsSaidInABoxOfTheProgramsLook) {
  TOwnServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  // A row of the title bar between the title and the close button, once Painted holds for its
  // colours as shown within Seconds (a window is found as soon as it is mapped, before its first
  // paint).
  auto titleRow = [&](TProgramRun& Run, int Seconds, const std::function<bool(const std::vector<uint32_t>&)>& Painted) {
    std::vector<uint32_t> row;
    Run.WhileRunning(
        [&] {
          const std::optional<x11peer::TPlace> w = x11peer::ShownWindowTitled(server.Name, "Орвалин");
          if (w) row = x11peer::Pixels(server.Name, w->X + w->Width / 2, w->Y + 10, w->Width / 3, 1);
          return w && !row.empty() && Painted(row);
        },
        Seconds);
    return row;
  };
  uint32_t title = 0;
  {
    TProgramRun run("lookmain");
    run.Start({{"DISPLAY", server.Name}});
    const std::vector<uint32_t> row = titleRow(run, 120, [](const std::vector<uint32_t>& R) { return R.front() != 0; });
    ASSERT_FALSE(row.empty()) << "no main window\n" << run.Output();
    title = row.front();
  }
  // the main window goes with its program before the box is looked for under the same title
  for (int i = 0; i < 600 && x11peer::ShownWindowTitled(server.Name, "Орвалин"); ++i) usleep(10000);
  ASSERT_FALSE(x11peer::ShownWindowTitled(server.Name, "Орвалин")) << "the main window stays";
  TProgramRun run("lockbox");
  fs::create_directory(run.Folder / "orvalin-ZqvDurUrudiz.lock");
  run.Start({{"DISPLAY", server.Name}});
  std::vector<uint32_t> box = titleRow(run, 20, [&](const std::vector<uint32_t>& R) {
    return std::all_of(R.begin(), R.end(), [&](uint32_t P) { return P == title; });
  });
  ASSERT_FALSE(box.empty()) << "no box\n" << run.Output();
  EXPECT_EQ(box, std::vector<uint32_t>(box.size(), title)) << "the box's title bar is not the program's";
  EXPECT_TRUE(Says(run.Output(), "не удаётся взять блокировку запуска")) << run.Output();
}

// The bytes the download of the controller's log I writes: whole blocks of 50, what lies beyond
// the log in the controller's memory included.
std::vector<uint8_t> Downloaded(const devsim::TSimController& C, size_t I) {
  std::vector<uint8_t> flat;
  size_t base = 0;
  for (size_t k = 0; k < C.Logs.size(); ++k) {
    if (k < I) base += C.Logs[k].Bytes.size();
    flat.insert(flat.end(), C.Logs[k].Bytes.begin(), C.Logs[k].Bytes.end());
  }
  flat.insert(flat.end(), C.LogTail.begin(), C.LogTail.end());
  std::vector<uint8_t> r((C.Logs[I].Bytes.size() + 49) / 50 * 50, 0xFF);
  for (size_t i = 0; i < r.size() && base + i < flat.size(); ++i) r[i] = flat[base + i];
  return r;
}

std::vector<uint8_t> Bytes(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's windows as a user finds them on the screen of Run's server, and what the user
// does to them; each step waits for what it brings about while the program runs.
struct TProgramScreen {
  TProgramRun& Run;
  const std::string& Display;
  // The window titled Title, once it shows.
  std::optional<x11peer::TPlace> Shown(const std::string& Title, int Seconds = 60) {
    std::optional<x11peer::TPlace> place;
    Run.WhileRunning([&] { return (place = x11peer::ShownWindowTitled(Display, Title)).has_value(); }, Seconds);
    return place;
  }
  // A click at X, Y of Window that opens a menu (one more window shows).
  bool OpenMenu(const x11peer::TPlace& Window, int X, int Y) {
    const int before = x11peer::ShownWindowCount(Display);
    return x11peer::Click(Display, Window.X + X, Window.Y + Y) &&
           Run.WhileRunning([&] { return x11peer::ShownWindowCount(Display) > before; }, 60);
  }
  bool Click(const x11peer::TPlace& Window, int X, int Y) {
    return x11peer::Click(Display, Window.X + X, Window.Y + Y);
  }
  // A name typed into the dialog titled Title, which then closes.
  bool ChooseFile(const std::string& Title, const std::string& Name) {
    return Shown(Title) && x11peer::Type(Display, Name) && x11peer::PressKey(Display, "Return") &&
           Run.WhileRunning([&] { return !x11peer::ShownWindowTitled(Display, Title); }, 60);
  }
  // Until a pixel of the row of Width pixels from X, Y of the window is painted in a colour
  // Wanted takes.
  bool Painted(const x11peer::TPlace& Window, int X, int Y, int Width, const std::function<bool(uint32_t)>& Wanted) {
    return Run.WhileRunning(
        [&] {
          const std::vector<uint32_t> row = x11peer::Pixels(Display, Window.X + X, Window.Y + Y, Width, 1);
          return std::any_of(row.begin(), row.end(), Wanted);
        },
        60);
  }
};

// The main window of the program's 1100 x 700 layout: its menu bar's entries and the entries of
// their menus, in the window's own pixels.
constexpr int kMenuBarY = 30, kFileMenuX = 38, kControllerMenuX = 130;
constexpr int kFileOpenY = 55, kFilePrintY = 121, kMenuEntryX = 75;
constexpr int kControllerEntryX = 170, kDownloadY = 55, kSelkaY = 99, kSelkaEntryX = 340, kSelkaFirmwareY = 143;

// What a program that lost its server must have done by its end: ended with a success, said
// that the server is gone, saved what its main window's close saves, and left the lock free.
void ExpectAHeadlessClose(TProgramRun& Run, const std::string& Display, std::optional<int> Status) {
  ASSERT_TRUE(Status.has_value()) << "the program runs on without its server\n" << Run.Output();
  EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0) << *Status << "\n" << Run.Output();
  EXPECT_TRUE(Says(Run.Output(), "orvalin: соединение с X-сервером " + Display + " потеряно")) << Run.Output();
  EXPECT_TRUE(Says(FileText(Run.Folder / "settings.ini"), "frmWidth=")) << Run.Output();
  EXPECT_FALSE(LockHeld(Run.Folder)) << "the lock of its runtime folder is kept";
}

// The server goes away at each stage of a start: once the display is open and before any window
// (the simulator's line comes between the two), at the first window, halfway through the windows,
// and once the main window shows. The program asks nothing more of the connection, closes as its
// main window's close does, says that the server is gone and ends, and a next start on a new
// display shows its window.
TEST(ProgramLosingItsServer, WhileItStartsItClosesAsItsMainWindowDoes) {
  struct Stage {
    const char* Name;
    std::function<bool(TProgramRun&, const std::string&)> Reached;
  } stages[] = {
      {"the display open, no window yet",
       [](TProgramRun& R, const std::string&) { return Says(R.Output(), "ORVALIN_SIMULATOR: программа работает"); }},
      {"its first window", [](TProgramRun&, const std::string& D) { return x11peer::HasWindowOfClass(D, "Orvalin"); }},
      {"half its windows",
       [](TProgramRun&, const std::string& D) { return x11peer::WindowsOfClass(D, "Orvalin") >= 14; }},
      {"its main window shown",
       [](TProgramRun&, const std::string& D) { return Holds(x11peer::ShownTitles(D), "Орвалин"); }},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.Name);
    TOwnServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    TProgramRun run("gonestarting");
    run.Start({{"DISPLAY", server.Name}, {"ORVALIN_SIMULATOR", "selka"}});
    ASSERT_TRUE(run.WhileRunning([&] { return stage.Reached(run, server.Name); }, 120)) << run.Output();
    server.Stop();
    ExpectAHeadlessClose(run, server.Name, run.End(30));
    // the next start, on a server of its own, after the earliest stage (the others' locks are
    // seen free as it sees them)
    if (&stage != &stages[0]) continue;
    TOwnServer next;
    ASSERT_TRUE(next.Start(&why)) << why;
    run.Start({{"DISPLAY", next.Name}});
    EXPECT_TRUE(run.WhileRunning([&] { return Holds(x11peer::ShownTitles(next.Name), "Орвалин"); }, 120))
        << run.Output();
  }
}

// A modal window is up when the server goes: a message box (a file that is no log opened), the
// print dialog, the print-to-file dialog after it. It ends with its default, and the program
// closes as its main window's close does.
TEST(ProgramLosingItsServer, AMessageBoxOrDialogUpEndsWithItsDefault) {
  struct Case {
    const char* Name;
    std::function<bool(TProgramScreen&, const x11peer::TPlace&)> Bring;
    const char* Up;  // the title of the modal window up when the server goes
  } cases[] = {
      {"the message of a file that is no log",
       [](TProgramScreen& S, const x11peer::TPlace& M) {
         return S.OpenMenu(M, kFileMenuX, kMenuBarY) && S.Click(M, kMenuEntryX, kFileOpenY) &&
                S.ChooseFile("Открыть", "notalog.txt");
       },
       "Ошибка"},
      {"the print dialog",
       [](TProgramScreen& S, const x11peer::TPlace& M) {
         return S.OpenMenu(M, kFileMenuX, kMenuBarY) && S.Click(M, kMenuEntryX, kFilePrintY);
       },
       "Печать"},
      {"the print-to-file dialog",
       [](TProgramScreen& S, const x11peer::TPlace& M) {
         return S.OpenMenu(M, kFileMenuX, kMenuBarY) && S.Click(M, kMenuEntryX, kFilePrintY) && S.Shown("Печать") &&
                x11peer::PressKey(S.Display, "Return");
       },
       "Сохранить документ в файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    TProgramRun run("gonemodal");
    std::ofstream(run.Folder / "notalog.txt") << "no log\n";
    run.Start({{"DISPLAY", server.Name}, {"ORVALIN_SIMULATOR", "selka"}});
    TProgramScreen screen{run, server.Name};
    const std::optional<x11peer::TPlace> main = screen.Shown("Орвалин", 120);
    ASSERT_TRUE(main) << run.Output();
    ASSERT_TRUE(c.Bring(screen, *main)) << run.Output();
    ASSERT_TRUE(screen.Shown(c.Up)) << run.Output();
    server.Stop();
    ExpectAHeadlessClose(run, server.Name, run.End(30));
  }
}

// The server goes while a log downloads (a short third log of the simulated Selka): the close's
// question takes its default ("Нет"), the download runs on to its end, the file is the log's
// bytes, its lines go to standard error, and then the program closes.
TEST(ProgramLosingItsServer, DuringADownloadTheDownloadEndsAndTheProgramCloses) {
  TOwnServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  TProgramRun run("gonedownload");
  run.Start({{"DISPLAY", server.Name}, {"ORVALIN_SIMULATOR", "selka:log=40"}});
  TProgramScreen screen{run, server.Name};
  const std::optional<x11peer::TPlace> main = screen.Shown("Орвалин", 120);
  ASSERT_TRUE(main) << run.Output();
  ASSERT_TRUE(screen.OpenMenu(*main, kControllerMenuX, kMenuBarY));
  ASSERT_TRUE(screen.Click(*main, kControllerEntryX, kDownloadY));
  const std::optional<x11peer::TPlace> logs = screen.Shown("Загрузка записей полета");
  ASSERT_TRUE(logs) << run.Output();
  // the third row's name, dark on the list, once the listing has ended; then the row is chosen and
  // downloaded into the folder the dialog starts in (the program's own)
  ASSERT_TRUE(screen.Painted(*logs, 12, 128, 80, [](uint32_t C) { return (C & 0xFF) < 0x80; })) << run.Output();
  ASSERT_TRUE(screen.Click(*logs, 63, 128));
  ASSERT_TRUE(screen.Click(*logs, 412, 142));
  ASSERT_TRUE(screen.Shown("Выбрать директорию")) << run.Output();
  ASSERT_TRUE(x11peer::PressKey(server.Name, "Return"));
  ASSERT_TRUE(run.WhileRunning([&] { return HoldsADownloadsPart(run.Folder); }, 60)) << run.Output();
  server.Stop();
  ExpectAHeadlessClose(run, server.Name, run.End(60));
  devsim::TSimBench bench;
  const devsim::TDeviceList same = devsim::PlugDeviceList(bench, "selka:log=40", 2);
  ASSERT_EQ(same.Devices.size(), 1u);
  EXPECT_EQ(Bytes(run.Folder / "LOG00003.log"), Downloaded(*same.Devices[0]->Controller(), 2));
  EXPECT_FALSE(HoldsADownloadsPart(run.Folder));
  EXPECT_TRUE(Says(run.Output(), "orvalin: загрузка записей полета: Загрузка закончена")) << run.Output();
}

// The server goes while the log window lists the controller's files, once the third of its
// twenty-two shows: the listing loses nothing cut short, so nothing of it is said, and no
// download ran, so none is named.
TEST(ProgramLosingItsServer, DuringAListingNothingOfItIsSaid) {
  TOwnServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  TProgramRun run("gonelisting");
  std::string selka = "selka";
  for (int i = 0; i < 20; ++i) selka += ":log=40";
  run.Start({{"DISPLAY", server.Name}, {"ORVALIN_SIMULATOR", selka}});
  TProgramScreen screen{run, server.Name};
  const std::optional<x11peer::TPlace> main = screen.Shown("Орвалин", 120);
  ASSERT_TRUE(main) << run.Output();
  ASSERT_TRUE(screen.OpenMenu(*main, kControllerMenuX, kMenuBarY));
  ASSERT_TRUE(screen.Click(*main, kControllerEntryX, kDownloadY));
  const std::optional<x11peer::TPlace> logs = screen.Shown("Загрузка записей полета");
  ASSERT_TRUE(logs) << run.Output();
  ASSERT_TRUE(screen.Painted(*logs, 12, 128, 80, [](uint32_t C) { return (C & 0xFF) < 0x80; })) << run.Output();
  server.Stop();
  ExpectAHeadlessClose(run, server.Name, run.End(60));
  EXPECT_FALSE(Says(run.Output(), "загрузка")) << run.Output();
  EXPECT_FALSE(Says(run.Output(), "timeout")) << run.Output();
}

// The server goes while a firmware update writes the simulated Selka's bootloader: the update
// runs on to its end, its installation included (stopped halfway it would leave the controller
// without its program), the flash holds the image, the result goes to standard error, and then
// the program closes.
TEST(ProgramLosingItsServer, DuringAnUpdateTheUpdateEndsAndTheProgramCloses) {
  TOwnServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  TProgramRun run("goneupdate");
  // a firmware file for the Selka's bootloader: identifier and version, then the program
  std::vector<uint8_t> image(2000);
  const uint32_t id = controller::FirmwareIdUsbBootloader;
  const uint8_t head[6] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id), 2, 5};
  for (size_t i = 0; i < image.size(); ++i) image[i] = i < 6 ? head[i] : i < 16 ? 0 : uint8_t(i * 7);
  {
    std::ofstream f(run.Folder / "fw.hex", std::ios::binary);
    f << orvalin_test::HexRecord(4, 0, {0x08, 0x00}) << "\r\n";
    for (size_t at = 0; at < image.size(); at += 16)
      f << orvalin_test::HexRecord(0, uint32_t(0x4000 + at),
                                   std::vector<uint8_t>(image.begin() + long(at), image.begin() + long(at) + 16))
        << "\r\n";
    f << orvalin_test::HexRecord(1, 0, {}) << "\r\n";
  }
  const fs::path flash = run.Folder / "flash.bin";
  run.Start({{"DISPLAY", server.Name}, {"ORVALIN_SIMULATOR", "bootloader"}, {"ORVALIN_SIMULATOR_FLASH", flash}});
  TProgramScreen screen{run, server.Name};
  const std::optional<x11peer::TPlace> main = screen.Shown("Орвалин", 120);
  ASSERT_TRUE(main) << run.Output();
  ASSERT_TRUE(screen.OpenMenu(*main, kControllerMenuX, kMenuBarY));
  ASSERT_TRUE(screen.OpenMenu(*main, kControllerEntryX, kSelkaY));
  ASSERT_TRUE(screen.Click(*main, kSelkaEntryX, kSelkaFirmwareY));
  const std::optional<x11peer::TPlace> w = screen.Shown("Обновление прошивки контроллера \"Селка\"");
  ASSERT_TRUE(w) << run.Output();
  // the state panel turns orange once the bootloader is found; its menu opens the file, then updates
  auto orange = [](uint32_t C) { return (C >> 16) > 0xD0 && ((C >> 8) & 0xFF) < 0xB0 && (C & 0xFF) < 0x60; };
  ASSERT_TRUE(screen.Painted(*w, 60, 61, 1, orange)) << run.Output();
  ASSERT_TRUE(screen.Click(*w, 47, 31));
  ASSERT_TRUE(screen.ChooseFile("Открыть", "fw.hex")) << run.Output();
  ASSERT_TRUE(screen.Click(*w, 505, 31));
  // the progress bar's first pixels leave the bar's grey once the update has started
  ASSERT_TRUE(screen.Painted(*w, 20, 169, 1, [](uint32_t C) { return C != 0xE5E7EB; })) << run.Output();
  server.Stop();
  ExpectAHeadlessClose(run, server.Name, run.End(60));
  EXPECT_EQ(Bytes(flash), image);
  EXPECT_TRUE(Says(run.Output(), "orvalin: обновление прошивки: Обновление успешно закончено")) << run.Output();
}

// The whole program on a display of the test's own, with the simulated controllers.
class ProgramOnX11Test : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(Server.Start(&why)) << why;
    const char* was = getenv("DISPLAY");
    HadDisplay = was != nullptr;
    SavedDisplay = was ? was : "";
    setenv("DISPLAY", Server.Name.c_str(), 1);
    Display = TX11Display::Open();
    ASSERT_NE(Display, nullptr);
    SetDisplayBackend(Display.get());
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    Bench = std::make_unique<devsim::TSimBench>();
    InitApplication();
    skin::RegisterSkinControls();
    Application->CreateForm(Form);
    Form->SettingsFile = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_desktop_settings.ini";
    CreateProgramWindows(Form);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    if (Form) {
      DoneApplication();
      PumpMessagesUntilIdle();
    }
    Bench.reset();
    SetLayoutProvider(nullptr);
    SetDisplayBackend(nullptr);
    Display.reset();
    if (HadDisplay) setenv("DISPLAY", SavedDisplay.c_str(), 1);
    else unsetenv("DISPLAY");
    std::remove((::testing::TempDir() + "/" + std::to_string(::getpid()) + "_desktop_settings.ini").c_str());
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      Application->ProcessMessages();
      CheckSynchronize();
      PumpMessagesUntilIdle();
    }
  }
  // The program's loop, from the main window's show to its close; false when it had not ended
  // within a minute (the loop is then ended).
  static bool RunProgram() {
    static bool late;
    late = false;
    const UINT_PTR bound = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) {
      late = true;
      Application->Terminate();
    });
    Application->Run();
    KillTimer(nullptr, bound);
    // the quit its close posted ends this run only
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return !late;
  }
  TOwnServer Server;
  std::unique_ptr<TX11Display> Display;
  std::unique_ptr<devsim::TSimBench> Bench;
  TForm1* Form = nullptr;
  bool HadDisplay = false;
  std::string SavedDisplay;
};

// Another client destroys a controller window and tool windows of the main window while a log
// downloads: they close as a close from the window manager closes them, and the program and the
// download go on.
TEST_F(ProgramOnX11Test, WindowsDestroyedFromOutsideCloseWhileTheDownloadGoesOn) {
  const fs::path dir = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_desktop_downloads");
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct TClockScope {  // the link's waits cost no real time
    TTestClock Clock;
    TClockScope() { Clock.Install(TForm1::ProgramLink()); }
    ~TClockScope() { TTestClock::Uninstall(); }
  } clock;
  auto selka = Bench->PlugSelka(devsim::MakeControllerWithFlights(1, 2));
  auto* logs = dynamic_cast<TForm5*>(Form->Windows["TForm5"]);
  ASSERT_NE(logs, nullptr);
  logs->ChooseFolder = [&](std::string& Folder) {
    Folder = dir.string();
    return true;
  };
  auto serve = [] {
    CheckSynchronize(1);
    controller::RunDeferredUiCalls();
    Pump();
  };
  auto settle = [&] {
    orvalin_test::SpinUntil(
        "the log window's worker to end", [&] { return !logs->WorkerRunning(); }, serve);
    AdvanceMessageClock(50);
    Pump();
  };
  AdvanceMessageClock(1000);  // the device search finds the Selka
  Pump();
  logs->Show();
  settle();
  ASSERT_EQ(logs->ListView1->Items()->Count(), 2);
  // the Selka's settings window and tools of the main window, open beside the download
  const std::vector<std::string> destroyed = {"TForm14", "TForm19", "TForm9"};
  for (const std::string& name : destroyed) Form->Windows[name]->Show();
  Pump();
  std::vector<std::string> titles;
  for (const std::string& name : destroyed) titles.push_back(Form->Windows[name]->Caption());
  for (const std::string& title : titles) ASSERT_TRUE(Holds(x11peer::ShownTitles(Server.Name), title)) << title;

  logs->ListView1->Items()->Item(0)->SetSelected(true);
  logs->Button6->Click();
  ASSERT_TRUE(logs->WorkerRunning());
  for (const std::string& title : titles) EXPECT_EQ(x11peer::DestroyWindowsTitled(Server.Name, title), 1) << title;
  settle();

  EXPECT_TRUE(fs::exists(dir / "LOG00001.log"));
  EXPECT_GT(fs::exists(dir / "LOG00001.log") ? fs::file_size(dir / "LOG00001.log") : 0u, 0u);
  const std::vector<std::string> shown = x11peer::ShownTitles(Server.Name);
  for (size_t i = 0; i < destroyed.size(); ++i) {
    EXPECT_FALSE(Form->Windows[destroyed[i]]->Visible()) << destroyed[i];
    EXPECT_FALSE(Holds(shown, titles[i])) << titles[i];
  }
  EXPECT_TRUE(Holds(shown, Form->Caption()));
  EXPECT_TRUE(Holds(shown, logs->Caption()));
  fs::remove_all(dir);
}

// A message box is on the screen when the server goes: it answers its default button, and the
// program closes as its main window's close does, asking nothing more of the connection.
TEST_F(ProgramOnX11Test, AMessageBoxUpWhenTheServerGoesAnswersItsDefault) {
  std::thread stopper([&] {
    // once the box shows on the server (a generous bound: a loaded machine)
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Holds(x11peer::ShownTitles(Server.Name), "Вопрос") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Server.Stop();
  });
  ::testing::internal::CaptureStderr();
  const int answer = Application->MessageBox("Сохранить?", "Вопрос", MB_YESNO | MB_DEFBUTTON2);
  stopper.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_TRUE(RunProgram()) << "the program runs on without its server";
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Says(said, "соединение с X-сервером " + Server.Name + " потеряно")) << said;
  EXPECT_TRUE(Says(FileText(Form->SettingsFile), "frmWidth=")) << said;
}

// The server goes while a log downloads, and the main window's close asks whether to stop it:
// the question takes its default ("Нет"), the download runs on to its end with nobody to watch
// it, its lines go to standard error, and then the program closes as its close does.
TEST_F(ProgramOnX11Test, TheServerGoneDuringADownloadTheDownloadEndsAndTheProgramCloses) {
  const fs::path dir = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_gone_downloads");
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct TClockScope {  // the link's waits cost no real time
    TTestClock Clock;
    TClockScope() { Clock.Install(TForm1::ProgramLink()); }
    ~TClockScope() { TTestClock::Uninstall(); }
  } clock;
  // a Selka with two short logs of 40 blocks and a half
  auto ctl = devsim::MakeController(1);
  for (int n = 1; n <= 2; ++n) {
    devsim::TSimLogFile log;
    log.Number = n;
    for (int i = 0; i < 2048; ++i) log.Bytes.push_back(uint8_t(i * 7 + n));
    ctl->Logs.push_back(log);
  }
  Bench->PlugSelka(ctl);
  auto* logs = dynamic_cast<TForm5*>(Form->Windows["TForm5"]);
  ASSERT_NE(logs, nullptr);
  logs->ChooseFolder = [&](std::string& Folder) {
    Folder = dir.string();
    return true;
  };
  AdvanceMessageClock(1000);  // the device search finds the Selka
  Pump();
  logs->Show();
  orvalin_test::SpinUntil("the listing to end", [&] { return !logs->WorkerRunning(); }, [] {
    CheckSynchronize(1);
    controller::RunDeferredUiCalls();
    Pump();
  });
  AdvanceMessageClock(50);
  Pump();
  ASSERT_EQ(logs->ListView1->Items()->Count(), 2);
  logs->ListView1->Items()->Item(0)->SetSelected(true);
  logs->Button6->Click();
  ASSERT_TRUE(logs->WorkerRunning());  // and waits for this thread to show its first line
  Server.Stop();
  PostMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(RunProgram()) << "the program runs on without its server";
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(logs->WorkerRunning());
  EXPECT_EQ(Bytes(dir / "LOG00001.log"), Downloaded(*ctl, 0));
  EXPECT_FALSE(HoldsADownloadsPart(dir));
  EXPECT_TRUE(Says(said, "соединение с X-сервером " + Server.Name + " потеряно")) << said;
  EXPECT_TRUE(Says(said, "orvalin: загрузка записей полета: Загрузка закончена")) << said;
  // what keeps the program running is said when the close lets it run on, not at its end: a
  // download on a slow wire gives no line for an hour
  const size_t runsOn = said.find("orvalin: Загрузка записей полета: работа продолжается до конца, программа "
                                  "завершится после неё");
  EXPECT_NE(runsOn, std::string::npos) << said;
  EXPECT_LT(runsOn, said.find("Загрузка закончена")) << said;
  EXPECT_TRUE(Says(FileText(Form->SettingsFile), "frmWidth=")) << said;
  fs::remove_all(dir);
}

// The server goes while a firmware update writes the controller: the update runs on to its end
// (stopped halfway it would leave the controller without its program), the flash holds the whole
// image, the result goes to standard error, the controller is sent back to its main program (the
// default answer), and then the program closes.
TEST_F(ProgramOnX11Test, TheServerGoneDuringAnUpdateTheUpdateEndsAndTheProgramCloses) {
  struct TClockScope {
    TTestClock Clock;
    TClockScope() { Clock.Install(TForm1::ProgramLink()); }
    ~TClockScope() { TTestClock::Uninstall(); }
  } clock;
  auto ctl = devsim::MakeController(1);
  Bench->PlugBootloader(ctl);
  auto& link = TForm1::ProgramLink();
  for (int tick = 0; tick < 20 && link.DeviceKind.load() != controller::dkBootloader; ++tick) {
    AdvanceMessageClock(1000);  // the device search finds the bootloader
    Pump();
  }
  ASSERT_EQ(link.DeviceKind.load(), controller::dkBootloader);
  auto* w = dynamic_cast<TFirmwareWindowBase*>(Form->Windows["TForm11"]);
  ASSERT_NE(w, nullptr);
  w->Show();
  Pump();
  // a firmware file for the Selka's bootloader: identifier and version, then the program
  const fs::path hex = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_gone_firmware.hex");
  WriteFirmwareHex(hex, controller::FirmwareIdUsbBootloader, 2000);
  w->OpenFirmwareDialog = [&](std::string& Name) {
    Name = hex.string();
    return true;
  };
  w->N5Click(w);
  ASSERT_TRUE(w->Image().Loaded);
  // the window's polls start; an attempt without its check mark ends at once
  w->N7->SetChecked(false);
  w->N7Click(w->N7);
  AdvanceMessageClock(500);
  Pump();
  orvalin_test::SpinUntil("the attempt to end", [&] { return !w->FirmwareWorkerBusy; }, [] {
    CheckSynchronize(1);
    controller::RunDeferredUiCalls();
  });
  Pump();
  w->N8Click(w);
  // the job timer's tick starts the update, which waits for this thread to show its first line
  for (int tick = 0; tick < 10 && !(w->FirmwareWorkerBusy && w->FirmwareJobRunning == TFirmwareWindowBase::fjUpdate);
       ++tick) {
    AdvanceMessageClock(500);
    Pump();
  }
  ASSERT_TRUE(w->FirmwareWorkerBusy && w->FirmwareJobRunning == TFirmwareWindowBase::fjUpdate);
  // the server goes once the update writes (the memory erased, its blocks on their way); the job
  // then waits for this thread to show its next line
  auto writes = [&] {
    for (int i = 0; i < w->Memo1->Lines()->Count(); ++i)
      if (w->Memo1->Lines()->Strings(i) == "> Передача данных") return true;
    return !w->FirmwareWorkerBusy;
  };
  orvalin_test::SpinUntil("the update to write", writes, [] {
    CheckSynchronize(1);
    controller::RunDeferredUiCalls();
  });
  ASSERT_TRUE(w->FirmwareWorkerBusy);
  Server.Stop();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(RunProgram()) << "the program runs on without its server";
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(w->RunsUnfinishedJob());
  EXPECT_EQ(ctl->Installed, std::vector<uint8_t>(w->Image().Image.begin(), w->Image().Image.begin() + 2000));
  EXPECT_TRUE(Says(said, "соединение с X-сервером " + Server.Name + " потеряно")) << said;
  EXPECT_TRUE(Says(said, "orvalin: обновление прошивки: Обновление успешно закончено")) << said;
  // the window's close took the question's default, sending the controller back after the
  // update: that went before the program's end stopped the link
  EXPECT_EQ(ctl->LeftBootloader.load(), 1) << said;
  EXPECT_TRUE(Says(FileText(Form->SettingsFile), "frmWidth=")) << said;
  fs::remove(hex);
}

// The server goes while the question whether to leave the bootloader is on the screen: after an
// update of the Selka's bootloader or of the Tarvo through the modem (the update's own question), and
// after an update cut short at a packet (the question of the program's close). The question takes its
// default before the program ends: the leave reaches the controller and its line goes to standard
// error; a cut update's question keeps the controller in its bootloader, which standard error says.
struct TLeaveQuestionRow {
  const char* Name;
  int Model;  // as devsim numbers them: 1 the Selka's bootloader on USB, 4 the Tarvo through the modem
  bool Cut;   // a packet never acknowledged: the update fails, the controller's program incomplete
};
class LeaveQuestionOnX11Test : public ProgramOnX11Test, public ::testing::WithParamInterface<TLeaveQuestionRow> {};

TEST_P(LeaveQuestionOnX11Test, TheServerGoneUnderTheLeaveQuestionItsDefaultIsCarriedOut) {
  struct TClockScope {
    TTestClock Clock;
    TClockScope() { Clock.Install(TForm1::ProgramLink()); }
    ~TClockScope() { TTestClock::Uninstall(); }
  } clock;
  const TLeaveQuestionRow& R = GetParam();
  const bool Modem = R.Model == 4;
  auto ctl = devsim::MakeController(R.Model);
  if (Modem) Bench->PlugModem(ctl);
  else Bench->PlugBootloader(ctl);
  auto& link = TForm1::ProgramLink();
  const int kind = Modem ? controller::dkModem : controller::dkBootloader;
  for (int tick = 0; tick < 20 && link.DeviceKind.load() != kind; ++tick) {
    AdvanceMessageClock(1000);  // the device search finds the device
    Pump();
  }
  ASSERT_EQ(link.DeviceKind.load(), kind);
  auto* w = dynamic_cast<TFirmwareWindowBase*>(Form->Windows[Modem ? "TFormUpdFwTarvo" : "TForm11"]);
  ASSERT_NE(w, nullptr);
  w->Show();
  Pump();
  const fs::path hex = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_leave_firmware.hex");
  WriteFirmwareHex(hex, Modem ? controller::FirmwareIdModem : controller::FirmwareIdUsbBootloader, 640);
  w->OpenFirmwareDialog = [&](std::string& Name) {
    Name = hex.string();
    return true;
  };
  w->N5Click(w);
  ASSERT_TRUE(w->Image().Loaded);
  auto serve = [] {
    CheckSynchronize(1);
    controller::RunDeferredUiCalls();
  };
  // the window's polls start; an attempt without its check mark ends at once
  w->N7->SetChecked(false);
  w->N7Click(w->N7);
  AdvanceMessageClock(500);
  Pump();
  orvalin_test::SpinUntil("the attempt to end", [&] { return !w->FirmwareWorkerBusy; }, serve);
  Pump();
  if (R.Cut) ctl->Ignore = [](const uint8_t* Q) { return Q[4] == 50 && Q[5] == 3 && Q[7] == 5; };
  w->N8Click(w);
  for (int tick = 0; tick < 10 && !(w->FirmwareWorkerBusy && w->FirmwareJobRunning == TFirmwareWindowBase::fjUpdate);
       ++tick) {
    AdvanceMessageClock(500);
    Pump();
  }
  ASSERT_TRUE(w->FirmwareWorkerBusy && w->FirmwareJobRunning == TFirmwareWindowBase::fjUpdate);
  // the update ends; no window message is served meanwhile (the question's timer waits)
  orvalin_test::SpinUntil("the update to end", [&] { return !w->FirmwareWorkerBusy; }, serve);
  ctl->Ignore = nullptr;
  ASSERT_EQ(w->LbStatus->Caption(), R.Cut ? "Ошибка обновления прошивки" : "Обновление успешно закончено");
  // the server goes once the question shows on it (a generous bound: a loaded machine)
  std::thread stopper([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Holds(x11peer::ShownTitles(Server.Name), "Запрос действия") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Server.Stop();
  });
  // a cut update's question comes with the program's close; an update's own at its end
  if (R.Cut) PostMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(RunProgram()) << "the program runs on without its server";
  stopper.join();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Says(said, "соединение с X-сервером " + Server.Name + " потеряно")) << said;
  if (R.Cut) {
    EXPECT_EQ(ctl->LeftBootloader.load() + ctl->LeavesRefused.load(), 0) << said;
    EXPECT_TRUE(Says(said, "orvalin: выход из загрузчика: программа контроллера неполная, контроллер остается в "
                           "режиме загрузчика"))
        << said;
  } else {
    EXPECT_EQ(ctl->LeftBootloader.load(), 1) << said;
    EXPECT_TRUE(Says(said, "orvalin: выход из загрузчика: > Выход из загрузчика в основную программу")) << said;
  }
  EXPECT_TRUE(Says(FileText(Form->SettingsFile), "frmWidth=")) << said;
  fs::remove(hex);
}

INSTANTIATE_TEST_SUITE_P(Rows, LeaveQuestionOnX11Test,
                         ::testing::Values(TLeaveQuestionRow{"Selka", 1, false}, TLeaveQuestionRow{"Tarvo", 4, false},
                                           TLeaveQuestionRow{"SelkaCutShort", 1, true}),
                         [](const ::testing::TestParamInfo<TLeaveQuestionRow>& I) { return std::string(I.param.Name); });

}  // namespace

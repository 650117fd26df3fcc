#pragma once
// An X server of a test's own (Xvfb, optionally with the xcompmgr compositing manager), and small
// waiting helpers, for tests that read back what the X display shows.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace x11test {

// Whether a program can be found on PATH.
inline bool OnPath(const char* Program) {
  const char* path = getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start) + "/" + Program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Waits for Condition, checking it every few milliseconds, and gives up after Seconds.
inline bool WaitFor(const std::function<bool()>& Condition, int Seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// An X server of the test's own (Xvfb), optionally with a compositing manager (xcompmgr), so
// that a test can compose or change the monitors without touching the server other tests use.
// The tools come with the test dependencies; a missing one fails the test with its name.
class TPrivateServer {
 public:
  ~TPrivateServer() { Stop(); }
  // Ends the server (and the manager): its clients lose their connection.
  void Stop() {
    for (pid_t* p : {&Manager_, &Server_})
      if (*p > 0) {
        kill(*p, SIGTERM);
        waitpid(*p, nullptr, 0);
        *p = -1;
      }
  }
  // Starts the server; At names the display it is to be (":123"), empty for any free one.
  bool Start(bool Compositor, const char* Screen, std::string* Why, const std::string& At = "") {
    for (const char* tool : {"Xvfb", Compositor ? "xcompmgr" : "Xvfb"})
      if (!OnPath(tool)) {
        *Why = std::string(tool) + " is not installed (deps/test.txt installs it)";
        return false;
      }
    int fds[2];
    if (pipe(fds) != 0) return Fail("no pipe", Why);
    Server_ = fork();
    if (Server_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes its server with it
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      if (!At.empty())
        execlp("Xvfb", "Xvfb", At.c_str(), "-screen", "0", Screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      else
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", Screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (!At.empty()) {
      // a server given its display writes no number: it is ready when it takes a connection
      close(fds[0]);
      Name = At;
      const bool up = WaitFor([&] {
        ::Display* d = XOpenDisplay(At.c_str());
        if (d) XCloseDisplay(d);
        return d != nullptr;
      }, 20);
      return up || Fail("Xvfb did not start", Why);
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return Fail("Xvfb did not start", Why);
    Name = ":" + number;
    if (Compositor) {
      Manager_ = fork();
      if (Manager_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("DISPLAY", Name.c_str(), 1);
        execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
        _exit(127);
      }
      // the manager announces itself by owning _NET_WM_CM_S0
      ::Display* d = XOpenDisplay(Name.c_str());
      if (!d) return Fail("the private server cannot be opened", Why);
      Atom cm = XInternAtom(d, "_NET_WM_CM_S0", False);
      bool owned = WaitFor([&] { return XGetSelectionOwner(d, cm) != 0; });
      XCloseDisplay(d);
      if (!owned) return Fail("xcompmgr did not take _NET_WM_CM_S0", Why);
    }
    return true;
  }
  std::string Name;

  // A display number no server uses now (no socket, no lock file), from a range that servers
  // choosing their own number do not reach soon.
  static std::string FreeDisplay() {
    for (int n = 600 + int(getpid() % 300);; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) return ":" + std::to_string(n);
    }
  }

 private:
  bool Fail(const char* What, std::string* Why) {
    *Why = What;
    return false;
  }
  pid_t Server_ = -1, Manager_ = -1;
};

}  // namespace x11test

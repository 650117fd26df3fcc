// The program at rest, as a laptop at a launch field meets it: starts the ground station as a
// fresh process on the X display of DISPLAY, waits until its main window is mapped and a little
// longer for the start to settle, then watches it for SECONDS without touching it and prints
//   - wakeups a second of each thread and in all (voluntary context switches: each time a thread
//     that slept is woken), the user-interface thread's among them, those of threads that ended
//     within the watch, and how many threads were started a second;
//   - the share of one core the process used (the time its threads ran, as the scheduler counts
//     it, over the wall time), and each thread's milliseconds a second;
//   - its resident size at the start of the watch, at the end, and the largest seen (read every
//     second), so that growth shows;
// and then ends the program.
//   idle_process PROGRAM [SECONDS]     (default 60)
//   idle_process --tarvo PROGRAM [SECONDS]
// ORVALIN_SIMULATOR in the environment reaches the program (a test build then talks to simulated
// controllers). --tarvo is the connected case: with ORVALIN_SIMULATOR=tarvo, it opens the Tarvo
// settings window from the main menu and clicks "Подключиться к контроллеру" as a user does
// (XTest), waits for the pings to connect, and watches the program with the window left open.
// Run it under tools/with-xvfb.sh (with ORVALIN_XVFB_WM=openbox for a desktop with a manager) and
// HOME pointing at an empty folder.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

// A number after Key in a /proc status file ("voluntary_ctxt_switches:\t12"), -1 without it.
long long StatusField(const std::string& Path, const std::string& Key) {
  std::ifstream in(Path);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, Key.size(), Key) == 0) return std::atoll(line.c_str() + Key.size());
  return -1;
}

// What the watch reads of each thread: voluntary context switches (each time a thread that slept is
// woken) and the time it ran on a processor, in nanoseconds (the scheduler's own account, exact
// where the clock-tick figures of /proc/PID/stat only sample).
struct TThreadUse {
  long long Wakeups = 0;
  long long RunNs = 0;
};

// The use of each thread of Pid, by thread id.
std::map<int, TThreadUse> ThreadUse(pid_t Pid) {
  std::map<int, TThreadUse> out;
  const std::string dir = "/proc/" + std::to_string(Pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string task = dir + "/" + e->d_name;
      long long n = StatusField(task + "/status", "voluntary_ctxt_switches:");
      if (n < 0) continue;
      TThreadUse& u = out[std::atoi(e->d_name)];
      u.Wakeups = n;
      std::ifstream sched(task + "/schedstat");
      sched >> u.RunNs;
    }
    closedir(d);
  }
  return out;
}

long long RssKb(pid_t Pid) { return StatusField("/proc/" + std::to_string(Pid) + "/status", "VmRSS:"); }

// Waits for a top-level window of at least MinWidth x MinHeight to be mapped (the root window's
// substructure events were selected before); its id, or 0 after 60 s or when the program ends.
Window AwaitMappedWindow(Display* D, pid_t Child, int MinWidth, int MinHeight) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    while (!XPending(D)) {
      int status = 0;
      if (waitpid(Child, &status, WNOHANG) == Child || std::chrono::steady_clock::now() > giveUp) return 0;
      usleep(1000);
    }
    XEvent e;
    XNextEvent(D, &e);
    if (e.type != MapNotify || e.xmap.override_redirect) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(D, e.xmap.window, &a) && a.width >= MinWidth && a.height >= MinHeight)
      return e.xmap.window;
  }
}

// A click of the left button at (X, Y) of window W, as a user's.
void ClickAt(Display* D, Window W, int X, int Y) {
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(D, W, DefaultRootWindow(D), X, Y, &rx, &ry, &child);
  XTestFakeMotionEvent(D, -1, rx, ry, CurrentTime);
  XTestFakeButtonEvent(D, 1, True, CurrentTime);
  XTestFakeButtonEvent(D, 1, False, CurrentTime);
  XSync(D, False);
  usleep(300000);
}

void PressKey(Display* D, KeySym Key) {
  const KeyCode code = XKeysymToKeycode(D, Key);
  XTestFakeKeyEvent(D, code, True, CurrentTime);
  XTestFakeKeyEvent(D, code, False, CurrentTime);
  XSync(D, False);
  usleep(200000);
}

// The connected case: main menu "Контроллер" > "Контроллер \"Тарво\"" > "Настройки контроллера",
// then the window's "Подключиться к контроллеру" (the places are the skin's, at 1280x1024).
bool ConnectTarvo(Display* D, pid_t Child, Window Main) {
  ClickAt(D, Main, 110, 32);
  PressKey(D, XK_Down);
  PressKey(D, XK_Down);
  PressKey(D, XK_Right);
  PressKey(D, XK_Return);
  Window settings = AwaitMappedWindow(D, Child, 800, 600);
  if (!settings) return false;
  usleep(1000000);
  ClickAt(D, settings, 727, 105);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tarvo = argc >= 2 && std::strcmp(argv[1], "--tarvo") == 0;
  if (tarvo) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: idle_process [--tarvo] PROGRAM [SECONDS]\n");
    return 2;
  }
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 60;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "idle_process: no X display\n");
    return 1;
  }
  // the program's windows come and go while they are looked at: a window gone is no failure
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const pid_t child = fork();
  if (child == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return 1;
  // the main window: the first large top-level window mapped
  const Window main = AwaitMappedWindow(display, child, 200, 200);
  if (!main) {
    std::fprintf(stderr, "idle_process: the program showed no window\n");
    kill(child, SIGKILL);
    return 1;
  }
  if (tarvo) {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the device search claims the modem
    if (!ConnectTarvo(display, child, main)) {
      std::fprintf(stderr, "idle_process: the Tarvo settings window did not open\n");
      kill(child, SIGKILL);
      return 1;
    }
  }
  XCloseDisplay(display);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // first paints, device search, simulator set-up

  const auto use0 = ThreadUse(child);
  const long long rss0 = RssKb(child);
  long long rssMax = rss0;
  // Threads that end within the watch (a worker started for one exchange) leave /proc with their
  // counts: the threads are looked at every 2 ms, and each one's last counts seen are kept.
  std::map<int, TThreadUse> seen = use0;
  auto look = [&] {
    for (const auto& [tid, u] : ThreadUse(child)) {
      TThreadUse& s = seen[tid];
      s.Wakeups = std::max(s.Wakeups, u.Wakeups);
      s.RunNs = std::max(s.RunNs, u.RunNs);
    }
  };
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < seconds; ++s) {
    const auto next = t0 + std::chrono::seconds(s + 1);
    while (std::chrono::steady_clock::now() < next) {
      look();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    rssMax = std::max(rssMax, RssKb(child));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  look();
  const auto alive = ThreadUse(child);
  const long long rss1 = RssKb(child);

  long long all = 0, ended = 0, allNs = 0, endedNs = 0;
  int started = 0;
  std::printf("thread        wakeups/s  cpu_ms/s\n");
  for (const auto& [tid, u] : seen) {
    auto before = use0.find(tid);
    const bool isNew = before == use0.end();
    long long d = u.Wakeups - (isNew ? 0 : before->second.Wakeups);
    long long ns = u.RunNs - (isNew ? 0 : before->second.RunNs);
    all += d;
    allNs += ns;
    if (isNew) ++started;
    if (alive.count(tid))
      std::printf("%-6d%s %10.2f %9.3f\n", tid, tid == child ? " (ui)" : "     ", double(d) / wall, double(ns) / 1e6 / wall);
    else {
      ended += d;
      endedNs += ns;
    }
  }
  std::printf("ended threads %10.2f %9.3f\n", double(ended) / wall, double(endedNs) / 1e6 / wall);
  std::printf("all           %10.2f %9.3f\n", double(all) / wall, double(allNs) / 1e6 / wall);
  std::printf("threads_started_per_s %6.2f\n", double(started) / wall);
  std::printf("cpu_pct       %10.3f\n", 100.0 * double(allNs) / 1e9 / wall);
  std::printf("rss_start_MB  %10.2f\nrss_end_MB    %10.2f\nrss_max_MB    %10.2f\n", double(rss0) / 1024,
              double(rss1) / 1024, double(rssMax) / 1024);
  kill(child, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return 0;
    usleep(100000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return 0;
}

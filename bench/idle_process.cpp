// The program at rest, as a laptop at a launch field meets it: starts the ground station as a
// fresh process on the X display of DISPLAY, waits until its main window is mapped and a little
// longer for the start to settle, then watches it for SECONDS without touching it and prints
//   - wakeups a second of each thread and in all (voluntary context switches: each time a thread
//     that slept is woken), the user-interface thread's among them;
//   - the share of one core the process used (user + system time over the wall time);
//   - its resident size at the start of the watch, at the end, and the largest seen (read every
//     second), so that growth shows;
// and then ends the program.
//   idle_process PROGRAM [SECONDS]     (default 60)
// ORVALIN_SIMULATOR in the environment reaches the program (a test build then talks to simulated
// controllers: ORVALIN_SIMULATOR=tarvo with the Tarvo settings window open is the connected case).
// Run it under tools/with-xvfb.sh (with ORVALIN_XVFB_WM=openbox for a desktop with a manager) and
// HOME pointing at an empty folder.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// Voluntary context switches of each thread of Pid, by thread id.
std::map<int, long long> Wakeups(pid_t Pid) {
  std::map<int, long long> out;
  const std::string dir = "/proc/" + std::to_string(Pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      long long n = StatusField(dir + "/" + e->d_name + "/status", "voluntary_ctxt_switches:");
      if (n >= 0) out[std::atoi(e->d_name)] = n;
    }
    closedir(d);
  }
  return out;
}

// User + system time of the whole process, in clock ticks.
long long CpuTicks(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // fields after the name: state is the 3rd of the line; utime the 14th, stime the 15th
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

long long RssKb(pid_t Pid) { return StatusField("/proc/" + std::to_string(Pid) + "/status", "VmRSS:"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: idle_process PROGRAM [SECONDS]\n");
    return 2;
  }
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 60;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "idle_process: no X display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const pid_t child = fork();
  if (child == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return 1;
  // the main window: the first large top-level window mapped
  bool mapped = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!mapped) {
    while (!XPending(display)) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child || std::chrono::steady_clock::now() > giveUp) {
        std::fprintf(stderr, "idle_process: the program showed no window\n");
        kill(child, SIGKILL);
        return 1;
      }
      usleep(1000);
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type != MapNotify || e.xmap.override_redirect) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(display, e.xmap.window, &a) && a.width >= 200 && a.height >= 200) mapped = true;
  }
  XCloseDisplay(display);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // first paints, device search, simulator set-up

  const auto wake0 = Wakeups(child);
  const long long cpu0 = CpuTicks(child);
  const long long rss0 = RssKb(child);
  long long rssMax = rss0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_for(t0 + std::chrono::seconds(s + 1) - std::chrono::steady_clock::now());
    rssMax = std::max(rssMax, RssKb(child));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto wake1 = Wakeups(child);
  const long long cpu1 = CpuTicks(child);
  const long long rss1 = RssKb(child);

  long long all = 0;
  std::printf("thread        wakeups/s\n");
  for (const auto& [tid, n] : wake1) {
    auto before = wake0.find(tid);
    long long d = n - (before == wake0.end() ? 0 : before->second);
    all += d;
    std::printf("%-6d%s %10.2f\n", tid, tid == child ? " (ui)" : "     ", double(d) / wall);
  }
  std::printf("all           %10.2f\n", double(all) / wall);
  std::printf("cpu_pct       %10.3f\n", 100.0 * double(cpu1 - cpu0) / double(sysconf(_SC_CLK_TCK)) / wall);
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

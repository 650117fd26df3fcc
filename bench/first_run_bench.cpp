// A fresh process that does one thing a user waits for, then ends; timed from outside as a whole
// process (wall time and peak resident size), with its own phases on standard error:
//   first_run_bench write LOG RECORDS [morvin]
//                                       writes a flat Tarvo (or Morvin) log of RECORDS full records
//   first_run_bench write-flight LOG RECORDS [FAST]
//                                       writes a Tarvo log as a flight leaves it: FAST (270)
//                                       full 100 Hz records, then 10 Hz short records
//   first_run_bench open LOG [LOG ...]  opens LOG in the main window and paints its chart once
//                                       at 1920x1080 (every curve of the display settings on);
//                                       further logs are then opened in turn in the same window,
//                                       each followed by what stays resident
// "open" prints the time from the start of main to the loaded log, the first draw alone, and the
// peak resident size at the end.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "bench/peak_memory.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "bench/main_window_setup.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/main_window.h"

namespace {

constexpr int FirstRunWidth = 1920, FirstRunHeight = 1080;

double FirstRunResidentMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // in kB
  return 0;
}

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// processor time of the whole process so far (every thread, user and system), in ms: on a loaded
// machine the wall figures follow the load, this one much less
double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int OpenAndPaint(const std::string& Path, const std::vector<std::string>& More) {
  const auto t0 = std::chrono::steady_clock::now();
  TForm1* form = bench::MainWindowOnHeadlessScreen(FirstRunWidth + 400, FirstRunHeight + 200);
  for (TSeriesDisplay& d : form->Settings.Tarvo.Series) d.Checked = true;
  bool failed = false;
  form->ShowLoadError = [&](const std::string& Text) {
    failed = true;
    std::fprintf(stderr, "first_run_bench: %s\n", Text.c_str());
  };
  const double ready = MsSince(t0);
  form->LoadLogFile(Path);
  const double loaded = MsSince(t0);
  form->Chart1->SetBounds(0, 0, FirstRunWidth, FirstRunHeight);
  TBitmap bmp(FirstRunWidth, FirstRunHeight, pf32bit);
  const double cpuLoaded = CpuMs();
  rusage ru0{};
  ::getrusage(RUSAGE_SELF, &ru0);
  const auto d0 = std::chrono::steady_clock::now();
  form->Chart1->DrawTo(bmp.Canvas()->Handle(), TRect(0, 0, FirstRunWidth, FirstRunHeight));
  const double draw = MsSince(d0);
  const double cpuDraw = CpuMs() - cpuLoaded;
  rusage ru1{};
  ::getrusage(RUSAGE_SELF, &ru1);
  const double total = MsSince(t0);
  std::fprintf(stderr,
               "window %.1f ms, loaded %.1f ms, first draw %.1f ms, painted %.1f ms, peak %.0f MB; "
               "CPU: to loaded %.1f ms, first draw %.1f ms (%ld page faults)\n",
               ready, loaded, draw, total, bench::PeakResidentMb(), cpuLoaded, cpuDraw,
               ru1.ru_minflt - ru0.ru_minflt);
  // further logs opened one after another in the same window: what each leaves resident
  for (const std::string& next : More) {
    form->LoadLogFile(next);
    form->Chart1->DrawTo(bmp.Canvas()->Handle(), TRect(0, 0, FirstRunWidth, FirstRunHeight));
    std::fprintf(stderr, "then %s: resident %.0f MB\n", next.c_str(), FirstRunResidentMb());
  }
  bench::RemovePrivateSettings();
  // the process ends here as a user's would close the program: what it frees on the way out is
  // not part of the wait for the chart
  std::fflush(stderr);
  std::_Exit(failed ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "morvin") == 0)) && std::strcmp(argv[1], "write") == 0) {
    logwriter::WriteLongFlatLog(argv[2], argc == 5 ? logwriter::MorvinId : logwriter::TarvoId, std::atoi(argv[3]));
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "write-flight") == 0) {
    logwriter::WriteLongSlowLog(argv[2], logwriter::TarvoId, std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 270);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "open") == 0)
    return OpenAndPaint(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  std::fprintf(
      stderr,
      "usage: first_run_bench write LOG RECORDS [morvin] | write-flight LOG RECORDS [FAST] | open LOG [LOG ...]\n");
  return 2;
}

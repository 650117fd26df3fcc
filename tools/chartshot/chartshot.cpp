// Draws the main window's chart of a flight log off-screen and writes it as PNG:
//   chartshot LOG OUT.png [--width W] [--height H] [--every-point]
// The log goes through the main window's own loading and styling; --every-point draws every
// segment of every curve instead of one vertical line per screen column. The tool never reads or
// writes the user's settings.ini: every run styles the chart from the settings' defaults, kept in
// a file of its own that is removed afterwards. Its phases (the main window made, the log loaded,
// the draw, the copy into the PNG picture, the deflate, the file written) go to standard error,
// each with its wall time, the processor time of every thread and the page faults it took.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "classlib/streams.h"
#include "platform/display/headless.h"
#include "png/png_picture.h"
#include "skin/controls/controls_registry.h"
#include "tools/common/write_output.h"
#include "viewer/main_window.h"

namespace {

// The run's phases, one after another: wall time, processor time of the whole process (every
// thread, user and system) and page faults of each, said on one line at the end.
class TPhases {
public:
  TPhases() { FLast = Now(); }
  void Mark(const char* Name) {
    const TPoint now = Now();
    char part[160];
    std::snprintf(part, sizeof part, "%s%s %.1f ms (CPU %.1f ms, %ld page faults)", FText.empty() ? "" : "; ", Name,
                  now.WallMs - FLast.WallMs, now.CpuMs - FLast.CpuMs, now.Faults - FLast.Faults);
    FText += part;
    FLast = now;
  }
  const std::string& Text() const { return FText; }

private:
  struct TPoint {
    double WallMs, CpuMs;
    long Faults;
  };
  static TPoint Now() {
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6, ru.ru_minflt + ru.ru_majflt};
  }
  TPoint FLast;
  std::string FText;
};

}  // namespace

int main(int argc, char** argv) {
  tools::StartTool();
  TPhases phases;
  std::string log, out;
  int width = 1920, height = 1080;
  bool everyPoint = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--width" || a == "--height") && i + 1 < argc) {
      const int v = std::atoi(argv[++i]);
      if (v < 16 || v > 16384) {
        std::cerr << "chartshot: " << a << " must be between 16 and 16384\n";
        return 2;
      }
      (a == "--width" ? width : height) = v;
    } else if (a == "--every-point") {
      everyPoint = true;
    } else if (log.empty()) {
      log = a;
    } else if (out.empty()) {
      out = a;
    } else {
      log.clear();
      break;
    }
  }
  if (log.empty() || out.empty()) {
    std::cerr << "usage: chartshot LOG OUT.png [--width W] [--height H] [--every-point]\n";
    return 2;
  }
  UseHeadlessDisplay(width + 400, height + 200);
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
    if (d.empty()) return std::nullopt;
    return std::string(d);
  });
  InitApplication();
  skin::RegisterSkinControls();  // the main window's layout names skinned controls
  int rc = 0;
  std::string privateSettings, privateFolder;
  try {
    TForm1* form = nullptr;
    Application->CreateForm(form);
    phases.Mark("window");
    char folder[] = "/tmp/chartshot-XXXXXX";
    if (!::mkdtemp(folder)) throw Exception("cannot make a temporary folder");
    privateSettings = std::string(folder) + "/settings.ini";
    privateFolder = folder;
    form->SettingsFile = privateSettings;
    TLineSeries::Decimation = !everyPoint;
    std::string problem;
    bool failed = false;
    form->ShowLoadError = [&](const std::string& Text) {
      failed = true;
      problem = Text;
    };
    // no dialog can be answered here: a log cut short is said on standard error
    form->ShowLoadWarning = [](const std::string& Text) { std::cerr << "chartshot: " << Text << "\n"; };
    form->LoadLogFile(log);
    if (failed) throw Exception(problem.empty() ? "cannot read " + log : problem);
    phases.Mark("load");
    form->Chart1->SetBounds(0, 0, width, height);
    TBitmap bmp(width, height, pf32bit);
    form->Chart1->DrawTo(bmp.Canvas()->Handle(), TRect(0, 0, width, height));
    phases.Mark("draw");
    TPngPicture png;
    png.Assign(&bmp);
    phases.Mark("PNG copy");
    // A chart is flat fields crossed by thin lines: a fast deflate of each row less the row above
    // packs it in half the time of the codec's default setting (level 7 over Sub-filtered rows), a
    // 1920x1080 chart into 110 to 125 KB where the default makes 70 to 125 KB. The pixels are the
    // same either way.
    png.Image().DeflateLevel = 3;
    png.Image().RowFilterSet = TFilters{rfUp};
    TMemoryStream encoded;
    png.SaveToStream(encoded);
    phases.Mark("deflate");
    if (tools::WriteOutputFile("chartshot", out,
                               std::string_view(reinterpret_cast<const char*>(encoded.Memory()), size_t(encoded.Size()))))
      phases.Mark("write");
    else
      rc = 1;
  } catch (const std::exception& e) {
    std::cerr << "chartshot: " << e.what() << "\n";
    rc = 1;
  }
  if (!privateFolder.empty()) {
    ::unlink(privateSettings.c_str());
    ::rmdir(privateFolder.c_str());
  }
  if (rc == 0) std::cerr << phases.Text() << "\n";
  // The picture is on disk and nothing else is kept: the process ends here rather than taking
  // down the window, the log and the curves piece by piece only for the system to drop them.
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(rc);
}

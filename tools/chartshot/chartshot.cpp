// Draws the main window's chart of a flight log off-screen and writes it as PNG:
//   chartshot LOG OUT.png [--width W] [--height H] [--every-point]
// The log goes through the main window's own loading and styling; --every-point draws every
// segment of every curve instead of one vertical line per screen column. The draw time goes to
// standard error. The tool never reads or writes the user's settings.ini: every run styles the
// chart from the settings' defaults, kept in a file of its own that is removed afterwards.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "png/png_picture.h"
#include "skin/controls/controls_registry.h"
#include "viewer/main_window.h"

int main(int argc, char** argv) {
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
    form->Chart1->SetBounds(0, 0, width, height);
    TBitmap bmp(width, height, pf32bit);
    const auto t0 = std::chrono::steady_clock::now();
    form->Chart1->DrawTo(bmp.Canvas()->Handle(), TRect(0, 0, width, height));
    const auto t1 = std::chrono::steady_clock::now();
    std::cerr << "draw " << std::chrono::duration<double, std::milli>(t1 - t0).count() << " ms\n";
    TPngPicture png;
    png.Assign(&bmp);
    png.SaveToFile(out);
  } catch (const std::exception& e) {
    std::cerr << "chartshot: " << e.what() << "\n";
    rc = 1;
  }
  DoneApplication();
  if (!privateFolder.empty()) {
    ::unlink(privateSettings.c_str());
    ::rmdir(privateFolder.c_str());
  }
  return rc;
}

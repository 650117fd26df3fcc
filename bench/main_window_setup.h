#pragma once
// The main window of the program on a headless screen of the given size, its layouts read from
// the embedded assets and its skinned controls registered, as the viewer benchmarks start. It
// keeps its settings in a file of its own in a fresh temporary folder (never the user's, nor
// one beside the benchmark), removed when the benchmark ends, and says what a loaded log got
// wrong on standard error instead of in a message box that nobody could answer.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "classlib/forms.h"
#include "skin/controls/controls_registry.h"
#include "support/screen/program_screen.h"
#include "viewer/main_window.h"

namespace bench {

// The benchmark's own settings file (empty until a main window was made).
inline std::string& PrivateSettingsFile() {
  static std::string path;
  return path;
}

// Removes the private settings file and its folder (also run at a normal exit).
inline void RemovePrivateSettings() {
  std::string& path = PrivateSettingsFile();
  if (path.empty()) return;
  ::unlink(path.c_str());
  ::rmdir(path.substr(0, path.rfind('/')).c_str());
  path.clear();
}

inline TForm1* MainWindowOnHeadlessScreen(int ScreenWidth, int ScreenHeight) {
  orvalin_support::StartHeadlessApplication(ScreenWidth, ScreenHeight);
  skin::RegisterSkinControls();  // the main window's layout names skinned controls
  TForm1* form = nullptr;
  Application->CreateForm(form);
  if (PrivateSettingsFile().empty()) {
    char folder[] = "/tmp/orvalin_bench-XXXXXX";
    if (::mkdtemp(folder)) {
      PrivateSettingsFile() = std::string(folder) + "/settings.ini";
      std::atexit(RemovePrivateSettings);
    }
  }
  if (!PrivateSettingsFile().empty()) form->SettingsFile = PrivateSettingsFile();
  const auto say = [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); };
  form->ShowLoadError = say;
  form->ShowLoadWarning = say;
  return form;
}

}  // namespace bench

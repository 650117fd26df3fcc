#pragma once
// The main window of the program on a headless screen of the given size, its layouts read from
// the embedded assets and its skinned controls registered, as the viewer benchmarks start.
#include "classlib/forms.h"
#include "skin/controls/controls_registry.h"
#include "support/screen/program_screen.h"
#include "viewer/main_window.h"

namespace bench {

inline TForm1* MainWindowOnHeadlessScreen(int ScreenWidth, int ScreenHeight) {
  orvalin_support::StartHeadlessApplication(ScreenWidth, ScreenHeight);
  skin::RegisterSkinControls();  // the main window's layout names skinned controls
  TForm1* form = nullptr;
  Application->CreateForm(form);
  return form;
}

}  // namespace bench

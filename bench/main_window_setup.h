#pragma once
// The main window of the program on a headless screen of the given size, its layouts read from
// the embedded assets and its skinned controls registered, as the viewer benchmarks start.
#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "viewer/main_window.h"

namespace bench {

inline TForm1* MainWindowOnHeadlessScreen(int ScreenWidth, int ScreenHeight) {
  UseHeadlessDisplay(ScreenWidth, ScreenHeight);
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
    if (d.empty()) return std::nullopt;
    return std::string(d);
  });
  InitApplication();
  skin::RegisterSkinControls();  // the main window's layout names skinned controls
  TForm1* form = nullptr;
  Application->CreateForm(form);
  return form;
}

}  // namespace bench

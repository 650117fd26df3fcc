#pragma once
// The program's windows on a headless screen, started as the program starts them: the layouts
// from the embedded assets, the application object, the program's skin active and the skinned
// controls registered. For the tests and benchmarks that drive whole windows.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager.h"

namespace orvalin_support {

// The headless screen, the layouts read from the embedded assets and the application object.
inline void StartHeadlessApplication(int Width, int Height) {
  UseHeadlessDisplay(Width, Height);
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string_view D = FindEmbeddedAsset("forms/" + Name + ".layout");
    if (D.empty()) return std::nullopt;
    return std::string(D);
  });
  InitApplication();
}

// The program's skin active and the skinned controls registered: returns the skin manager, which
// the caller keeps as long as the windows live.
inline std::unique_ptr<skin::TkSkinManager> StartProgramSkin() {
  auto Skin = std::make_unique<skin::TkSkinManager>();
  Skin->InternalSkins.Add("orvalin", std::string(FindEmbeddedAsset("skins/orvalin.ksz")));
  Skin->SetSkinName("orvalin");
  Skin->SetActive(true);
  skin::RegisterSkinControls();
  return Skin;
}

// All of it: the headless application with the program's skin.
inline std::unique_ptr<skin::TkSkinManager> StartProgramScreen(int Width, int Height) {
  StartHeadlessApplication(Width, Height);
  return StartProgramSkin();
}

}  // namespace orvalin_support

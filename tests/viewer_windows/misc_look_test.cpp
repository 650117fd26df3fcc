// The system-settings window in the program's skin, whose caption bar and frame take their own
// room: every control still inside its parent, and (with ORVALIN_SHOT_DIR set) the window's
// image for looking at.
#include <fstream>
#include <optional>
#include <sstream>

#include "assets/embedded.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "viewer/system_settings_window.h"

namespace {

// Readies the layout provider, the skinned control classes and the active skin, in that order,
// before a test creates a window. The test then shows the window, pumps its messages and compares
// each visible control's bounds with its parent's client size.
class SystemSettingsLookTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view Data = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (Data.empty()) return std::nullopt;
      return std::string(Data);
    });
    skin::RegisterSkinControls();
    Manager = std::make_unique<skin::TkSkinManager>();
    std::ifstream In(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
    std::stringstream Data;
    Data << In.rdbuf();
    Manager->InternalSkins.Add("Orvalin", Data.str());
    // The folder is meant not to exist, so the skin name set next has the archive just added to
    // InternalSkins to go by, not a file on disk.
    Manager->SetSkinDirectory("/nonexistent-skin-dir");
    Manager->SetSkinName("Orvalin");
  }
  void TearDown() override {
    // The base teardown runs while the skin manager and the layout provider still exist; they are
    // dropped after it.
    VisualTest::TearDown();
    Manager.reset();
    SetLayoutProvider(nullptr);
  }
  std::unique_ptr<skin::TkSkinManager> Manager;
};

TEST_F(SystemSettingsLookTest, UnderTheSkinEveryControlLiesInsideItsParent) {
  auto* W = new TForm10(Application);
  Forms.push_back(W);
  W->Show();
  Pump();
  // The form's component list is flat, so no recursion is needed: each control is measured against
  // its own Parent.
  for (int I = 0; I < W->ComponentCount(); ++I) {
    auto* C = dynamic_cast<TControl*>(W->Components(I));
    if (!C || !C->Visible() || !C->Parent()) continue;
    TWinControl* P = C->Parent();
    EXPECT_LE(C->Left() + C->Width(), P->ClientWidth()) << C->Name() << " runs out of " << P->Name();
    EXPECT_LE(C->Top() + C->Height(), P->ClientHeight()) << C->Name() << " runs out of " << P->Name();
  }
  Shot(W, "TForm10");
}

}  // namespace

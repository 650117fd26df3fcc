#pragma once
// Window tests of the group box, panels, progress bar, gauge and status bar: a headless screen,
// the application, and a skin manager that can load the program's own skin.
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "classlib_visual/visual_fixture.h"
#include "skin/core/skin_manager.h"
#include "skin/core/suite_message.h"

class BoxesTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    Manager = std::make_unique<skin::TkSkinManager>();
  }
  void TearDown() override {
    VisualTest::TearDown();
    Manager.reset();
  }
  // The program's skin, packed, as the program carries it.
  void LoadProgramSkin() {
    std::ifstream in(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(data.empty());
    std::string error;
    Manager->OnShowError = [&](const std::string& T) { error = T; };
    Manager->InternalSkins.Items.clear();
    Manager->InternalSkins.Add("Orvalin", data);
    Manager->SetSkinDirectory("/nonexistent-skin-dir");
    Manager->SetSkinName("Orvalin");
    ASSERT_EQ(error, "");
    ASSERT_TRUE(Manager->Active());
  }
  // The colour the skin gives a section (0x00RRGGBB, as the window images hold it).
  uint32_t SectionColor(const std::string& Name) {
    const int i = Manager->FindSectionIndex(Name);
    return i < 0 ? 0xDEADBEEF : Rgb(COLORREF(ColorToRGB(Manager->gd()[size_t(i)].Color)));
  }
  // One pixel of a control's client area as its form's window image shows it.
  static uint32_t PixelOf(TControl* C, int X, int Y) {
    TCustomForm* F = C->GetParentForm();
    if (!F) return 0xDEADBEEF;
    RECT wr;
    GetWindowRect(F->Handle(), &wr);
    const TPoint s = C->ClientToScreen(TPoint(X, Y));
    return Pixel(F, s.X - wr.left, s.Y - wr.top);
  }
  // Sends a suite sub-command to a window control.
  static LRESULT Suite(TWinControl* C, uint16_t Sub, LPARAM L = 0) {
    return SendMessageA(C->Handle(), skin::SuiteMessage, WPARAM(Sub) << 16, L);
  }
  std::unique_ptr<skin::TkSkinManager> Manager;
};

#pragma once
// Shared set-up for the provider tests: a headless screen, the application objects, the
// program's own skin in the default manager, the dialog hook, and the provider factory.
#include <string>

#include "skin/core/skin_manager.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"
#include "skin/provider/skin_provider.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/skin/skin_test_util.h"

namespace providertest {

// The skin manager's block of the main window's layout, as a layout of its own: read into a form,
// it makes the manager with the program's settings and skin.
inline std::string ProgramManagerLayout() {
  const std::string text = skintest::ReadFile(skintest::SourceDir() + "/assets/forms/TForm1.layout");
  const size_t from = text.find("  SkinManager1 : TkSkinManager {");
  if (from == std::string::npos) return "";
  const size_t to = text.find("\n  }\n", from);
  if (to == std::string::npos) return "";
  return "Form1 : TForm {\n" + text.substr(from, to + 5 - from) + "}\n";
}

class ProviderTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    skin::InstallFormSkinningServices();
    skin::InstallSkinProvider();
    M = new skin::TkSkinManager();
    M->InternalSkins.Add("Orvalin", skintest::ReadFile(skintest::SourceDir() + "/assets/skins/orvalin.ksz"));
    M->OnShowError = [this](const std::string& T) { LoadError = T; };
    M->SetSkinDirectory("/nonexistent-skin-dir");
    M->SetSkinName("Orvalin");
    ASSERT_EQ(LoadError, "");
    ASSERT_TRUE(M->Active());
  }
  void TearDown() override {
    for (auto it = Forms.rbegin(); it != Forms.rend(); ++it) delete *it;
    Forms.clear();
    Pump();
    delete M;
    M = nullptr;
    skin::SetRuntimeProviderFactory(nullptr);
    VisualTest::TearDown();
  }
  // A shown sizeable form with a caption and the three title buttons.
  TForm* ShownForm(int W = 400, int H = 300) {
    TForm* f = NewForm(W, H);
    f->SetCaption("Проба");
    f->Show();
    Pump();
    return f;
  }
  static skin::TkSkinProvider* ProviderOf(TCustomForm* F) {
    auto* link = reinterpret_cast<skin::TkFormProviderLink*>(
        SendMessageA(F->Handle(), skin::SuiteMessage, skin::SuiteWParam(skin::scFindProvider), 0));
    return dynamic_cast<skin::TkSkinProvider*>(link);
  }
  // A point of the form's window (window coordinates) on the screen.
  static POINT ScreenOf(TCustomForm* F, int X, int Y) {
    RECT r;
    GetWindowRect(F->Handle(), &r);
    return POINT{r.left + X, r.top + Y};
  }
  static RECT WindowRect(TCustomForm* F) {
    RECT r;
    GetWindowRect(F->Handle(), &r);
    return r;
  }
  static int HitAt(TCustomForm* F, int X, int Y) {
    const POINT p = ScreenOf(F, X, Y);
    return int(SendMessageA(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(WORD(p.x), WORD(p.y))));
  }
  static POINT Center(const TRect& R) { return POINT{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  // Presses at one window point, moves to another (screen offset), releases there.
  static void Drag(TCustomForm* F, POINT From, int DX, int DY) {
    const POINT a = ScreenOf(F, From.x, From.y);
    const POINT b{a.x + DX, a.y + DY};
    InjectMouseMove(a);
    InjectMouseButton(a, TInputButton::Left, true);
    InjectMouseMove(POINT{a.x + DX / 2, a.y + DY / 2});
    InjectMouseMove(b);
    InjectMouseButton(b, TInputButton::Left, false);
    Pump();
  }
  static void ClickWindowPoint(TCustomForm* F, POINT P) {
    Click(ScreenOf(F, P.x, P.y));
    Pump();
  }

  skin::TkSkinManager* M = nullptr;
  std::string LoadError;
};

}  // namespace providertest

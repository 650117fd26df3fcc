/*
 * Sets up what the form skinning tests share: a skin manager with a small stored skin, and windows
 * whose messages can be checked. What the recording windows receive goes into the single record
 * behind Heard, which also holds the answers they give, and SetUp empties it for each test. The
 * skin loaders refill the manager they are given and return an error text, empty on success.
 */
#include "tests/skin_forms/forms_fixture.h"

#include <cstdlib>

#include "skin/core/animations.h"
#include "skin/core/skin_png.h"
#include "tests/support/ui/pixels.h"

namespace formstest {

TRecord& Heard() {
  static TRecord r;
  return r;
}

namespace {
// Records each message first, creation messages included, and then answers a few itself; the rest
// get default handling.
LRESULT RecordingProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  Heard().Messages.push_back(Msg);
  Heard().WParams.push_back(WParam);
  if (Msg == skin::SuiteMessage && skin::SuiteSubCommand(uint32_t(WParam)) == skin::scIsSkinned) return Heard().Answer7;
  if (Msg == WM_PAINT && WParam) return 0x5A5A;  // painted into a given DC
  if (Msg == WM_USER + 50 && Heard().OnLook) {
    // Works on a copy, so the function may replace or clear OnLook while it is running.
    auto look = Heard().OnLook;
    look();
    return 0;
  }
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

LRESULT SubclassProc(void* Self, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* s = static_cast<TSubclass*>(Self);
  ++s->Calls;
  return CallWindowProcA(s->Prev, Wnd, Msg, WParam, LParam);
}
}  // namespace

HWND NewRecordingWindow(HWND Parent, DWORD Style, int W, int H) {
  WNDCLASSEXA wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "FormsTestWnd";
  // Registering again fails on later calls, and the result is ignored because the class stays
  // usable.
  RegisterClassExA(&wc);  // already there after the first test
  return CreateWindowExA(0, "FormsTestWnd", "proba", Style, 10, 10, W, H, Parent, nullptr, nullptr, nullptr);
}

// Self is made once and reused. Prev is read before the swap because messages may reach
// SubclassProc straight afterwards. It holds one procedure, so an instance serves one window at a
// time.
void TSubclass::Install(HWND Wnd) {
  if (!Self) Self = CreateProcInstance(&SubclassProc, this);
  Prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWL_WNDPROC));
  SetWindowLongPtrA(Wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Self));
}

// Backs out only while it is the outermost procedure; otherwise restoring Prev would cut off
// whoever subclassed later, so it returns false and changes nothing.
bool TSubclass::Remove(HWND Wnd) {
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWL_WNDPROC)) != Self) return false;
  SetWindowLongPtrA(Wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Prev));
  return true;
}

void ShotWindow(HWND W, const char* Name) { orvalin_test::ShotWindow(W, Name); }

void FormsTest::SetUp() {
  VisualTest::SetUp();
  skin::SetAnimationSleep([](int) {});
  Heard() = TRecord();
  M = new skin::TkSkinManager();
  ASSERT_EQ(skintest::LoadStoredSkin(*M, TestSkinOptions(), {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}), "");
}

void FormsTest::TearDown() {
  delete M;
  M = nullptr;
  VisualTest::TearDown();
}

std::string LoadGlowSkin(skin::TkSkinManager* M) {
  std::string rows;
  for (int y = 0; y < 18; ++y) {
    // Each PNG row starts with a filter byte, 0 for none, followed by 18 RGBA pixels: 1 + 18 * 4 =
    // 73 bytes.
    rows += '\0';
    for (int x = 0; x < 18; ++x) {
      // Pixels 6 to 11 both ways form an opaque centre; the rim has alpha 0x80.
      const bool rim = x < 6 || y < 6 || x >= 12 || y >= 12;
      rows += std::string{'\x20', '\xE0', '\x40', rim ? '\x80' : '\xFF'};
    }
  }
  std::string opts = TestSkinOptions();
  // The searched line is 15 characters long with its line break, so the text goes in right after
  // it. TestSkinOptions must contain that line.
  opts.insert(opts.find("COLOR=12632256\n") + 15,
              "SICONCLOSE=@0000@0000@0041@0013@3@0\nBICONCLOSEGLOW=1\nBICONCLOSEGLOWMARGIN=2\n"
              "SICONCLOSEGLOW0=!GLOW.PNG!1!0!0!6!6!6!6\n");
  opts += "[DIALOGTITLE]\nCOLOR=8404992\nHOTCOLOR=8404992\n[FORM]\nCOLOR=12632256\n[FORMTITLE]\nCOLOR=8404992\n";
  return skintest::LoadStoredSkin(
      *M, opts, {{"M.BMP", skintest::MakeBmp(60, 20, 0x2040E0)}, {"GLOW.PNG", skintest::MakePng(18, 18, 8, 6, rows)}}, "Glow");
}

std::string ProgramSkinFile() { return skintest::SourceDir() + "/assets/skins/orvalin.ksz"; }

std::string UseProgramSkin(skin::TkSkinManager* M) {
  M->InternalSkins.Items.clear();
  M->InternalSkins.Add("Orvalin", skintest::ReadFile(ProgramSkinFile()));
  std::string error;
  M->OnShowError = [&](const std::string& T) { error = T; };
  // With no such directory, the skin can only come from InternalSkins.
  M->SetSkinDirectory("/nonexistent-skin-dir");
  M->SetSkinName("Orvalin");
  // The handler refers to the local error string and must be gone before returning.
  M->OnShowError = nullptr;
  return error;
}

skin::TkBitmap32 Skinshot(const std::string& Section, int State, int W, int H, const std::string& Back) {
  skintest::TTempDir d;
  const std::string out = d.Path() + "/shot.png";
  const std::string cmd = skintest::ToolsDir() + "/skinshot/skinshot " + ProgramSkinFile() + " " + Section + " " +
                          std::to_string(State) + " " + std::to_string(W) + " " + std::to_string(H) + " " + out +
                          " --back '" + Back + "'";
  // A failing tool gives an empty bitmap instead of a test failure, so callers have to check for
  // it.
  if (std::system(cmd.c_str()) != 0) return skin::TkBitmap32();
  skin::TPNGGraphic png;
  png.LoadFromString(skintest::ReadFile(out));
  return png.Bitmap;
}

}  // namespace formstest

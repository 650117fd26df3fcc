#pragma once
// Shared set-up for the form-skinning tests: a headless screen, the application objects, a small
// skin in a manager of its own, and a plain window class that records what reaches it.
#include <functional>
#include <string>
#include <vector>

#include "skin/core/skin_manager.h"
#include "skin/core/suite_message.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/skin/skin_test_util.h"

namespace formstest {

// What the recording window class heard, newest last, and what it answers to sub-command 7.
struct TRecord {
  std::vector<UINT> Messages;
  std::vector<WPARAM> WParams;
  LRESULT Answer7 = 0;
  // Called for WM_USER + 50 (tests post it to look at something inside a modal loop).
  std::function<void()> OnLook;
  void Clear() {
    Messages.clear();
    WParams.clear();
  }
  size_t Count(UINT Msg) const {
    size_t n = 0;
    for (UINT m : Messages) n += m == Msg;
    return n;
  }
};
TRecord& Heard();

// A window of the recording class ("FormsTestWnd").
HWND NewRecordingWindow(HWND Parent = nullptr, DWORD Style = WS_OVERLAPPEDWINDOW, int W = 200, int H = 120);

// A procedure to install above or below an adapter: counts its calls and passes everything on.
struct TSubclass {
  WNDPROC Prev = nullptr;
  WNDPROC Self = nullptr;
  int Calls = 0;
  void Install(HWND Wnd);
  // Puts the procedure it replaced back (only when it is still the window's procedure).
  bool Remove(HWND Wnd);
};

// With ORVALIN_SHOT_DIR set, the image of the top-level window of W goes to <dir>/<Name>.ppm.
void ShotWindow(HWND W, const char* Name);

// The small skin of these tests; a plain EDIT section unless the caller brings its own.
inline std::string TestSkinOptions(bool PlainEdit = true) {
  return std::string("[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n") +
         (PlainEdit ? "[EDIT]\nCOLOR=16777215\n" : "") +
         "[DIALOG]\nCOLOR=12632256\n[MAINMENU]\nCOLOR=12632256\n"
         "[CHECKBOX]\nCOLOR=12632256\n[BUTTON]\nCOLOR=12632256\n";
}

// The program's own skin (assets/skins/orvalin.ksz), as a file and loaded into a manager as its
// only internal skin; an empty string when it loaded, else the manager's error.
std::string ProgramSkinFile();
// The test skin with a dialog close button (SICONCLOSE, 14 x 14 frames) that glows when hot:
// BICONCLOSEGLOW 1, margin 2, and "SICONCLOSEGLOW0", an 18 x 18 halo with 6-pixel slices, opaque
// green (0x20E040) in its middle and half-transparent in its rim; plain FORM and FORMTITLE
// sections frame forms with it (a tool window takes the small close button). Empty when it loaded.
std::string LoadGlowSkin(skin::TkSkinManager* M);
std::string UseProgramSkin(skin::TkSkinManager* M);
// tools/skinshot's picture of Section as a control of W x H in State over Back ("#RRGGBB");
// an empty bitmap when skinshot failed.
skin::TkBitmap32 Skinshot(const std::string& Section, int State, int W, int H, const std::string& Back);

class FormsTest : public VisualTest {
protected:
  void SetUp() override;
  void TearDown() override;
  skin::TkSkinManager* M = nullptr;
};

}  // namespace formstest

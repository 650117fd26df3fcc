/*
 * Intercepts message boxes with a CBT hook on the UI thread, which a global test environment
 * installs before the tests and removes after them. The hook hands a box's texts to the innermost
 * live TExpectedMessageBoxes, or fails the running test if there is none. Collectors link to the
 * one they replace, so they must be destroyed in reverse order of construction.
 */
#include "report/message_boxes.h"

#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "platform/user/user.h"

namespace {
TExpectedMessageBoxes*& CurrentExpectedBoxes() {
  static TExpectedMessageBoxes* Current = nullptr;
  return Current;
}
}  // namespace

struct TMessageBoxReader {
  static std::string TextOf(HWND W) {
    char Buf[512] = {};
    if (W) GetWindowTextA(W, Buf, sizeof Buf);
    return Buf;
  }

  static LRESULT Hook(int Code, WPARAM W, LPARAM L) {
    HWND Box = reinterpret_cast<HWND>(W);
    // Other windows activate too; the text control's id tells a message box from them.
    if (Code == HCBT_ACTIVATE && GetDlgItem(Box, IDC_MSGBOX_TEXT)) {
      TSeenMessageBox Seen{TextOf(Box), TextOf(GetDlgItem(Box, IDC_MSGBOX_TEXT))};
      if (TExpectedMessageBoxes* Expected = CurrentExpectedBoxes())
        Expected->FSeen.push_back(Seen);
      else
        ADD_FAILURE() << "a message box opened: \"" << Seen.Caption << "\": " << Seen.Text;
      // Answered with its first button, as a click would.
      for (int Id : {IDOK, IDCANCEL, IDNO, IDABORT, IDYES, IDRETRY, IDIGNORE})
        if (GetDlgItem(Box, Id)) {
          // Posted, not sent: the box handles the click in its own message loop, after activation
          // has finished.
          PostMessageA(Box, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), 0);
          break;
        }
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
};

TExpectedMessageBoxes::TExpectedMessageBoxes() : FOuter(CurrentExpectedBoxes()) { CurrentExpectedBoxes() = this; }
TExpectedMessageBoxes::~TExpectedMessageBoxes() { CurrentExpectedBoxes() = FOuter; }

namespace {
class TMessageBoxGuard : public ::testing::Environment {
public:
  void SetUp() override {
    FHook = SetWindowsHookExA(WH_CBT, &TMessageBoxReader::Hook, nullptr, GetCurrentUiThreadId());
  }
  void TearDown() override {
    if (FHook) UnhookWindowsHookEx(FHook);
    FHook = nullptr;
  }

private:
  HHOOK FHook = nullptr;
};

// googletest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kMessageBoxGuard =
    ::testing::AddGlobalTestEnvironment(new TMessageBoxGuard);
}  // namespace

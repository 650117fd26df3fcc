/*
 * SetUp registers the control classes and opens Parent; tests then add controls with Child, drive
 * them with injected input and read the outcome through Notes or Text. Child and the input helpers
 * pump messages until idle before returning, so a test can assert straight after a call.
 */
#pragma once
// A parent window that logs the notifications its controls send, and input helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "tests/platform_user/window_log.h"

struct TNote {
  UINT Code;
  int Id;
};

class ControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterControlClasses();
    Parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 400);
    PumpMessagesUntilIdle();
  }
  HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    // For a child window the menu argument carries the control id, which Notes later matches.
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, Parent, MenuFromId(UINT_PTR(id)),
                             nullptr, nullptr);
    // siblings in creation order, as groups and tab order read them
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpMessagesUntilIdle();
    return c;
  }
  // WM_COMMAND notification codes the parent received, in order.
  std::vector<UINT> Notes(int id = -1) {
    std::vector<UINT> out;
    // A negative id takes every control's codes; otherwise wParam 0x00020007 matches id 7 and
    // yields code 2.
    for (auto& e : Log().Entries)
      if (e.Hwnd == Parent && e.Msg == WM_COMMAND && (id < 0 || LOWORD(e.WParam) == id)) out.push_back(HIWORD(e.WParam));
    return out;
  }
  static POINT At(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  static void Click(POINT p) {
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Left, true);
    InjectMouseButton(p, TInputButton::Left, false);
    PumpMessagesUntilIdle();
  }
  static void Key(UINT vk, const std::string& text = std::string()) {
    InjectKey(vk, true, text);
    InjectKey(vk, false);
    PumpMessagesUntilIdle();
  }
  // The modifier goes down first and up last, so vk is pressed and released while it is held.
  static void Chord(UINT mod, UINT vk) {
    InjectKey(mod, true);
    InjectKey(vk, true);
    InjectKey(vk, false);
    InjectKey(mod, false);
    PumpMessagesUntilIdle();
  }
  // Text beyond 511 bytes is cut off.
  static std::string Text(HWND h) {
    char buf[512] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }
  HWND Parent = nullptr;
};

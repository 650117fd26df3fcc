#pragma once
// Guards against tests that hang instead of failing.
//
// ModalWatchdog: a modal window (message box, dialog, modal form, popup menu) driven by keys queued
// before it opens. Timers come after input and painting, so a timer of no delay runs once the modal
// loop has taken every key queued for it: a window still open then would wait for ever. The watchdog
// closes it instead and fails the case, naming the window. A modal window driven by its own
// timers or by messages posted to it (steps that look at it from inside its loop, pump and step
// the clock) is given a grace instead (WatchedSteps): the watchdog closes what is still open once
// the grace has passed, well before CTest's timeout would end the whole suite.
//
// SpinUntil: a wait on another thread that would spin for ever when that thread deadlocks. It gives
// up after a bound far below CTest's timeout and ends the process with a message that names the wait
// (the other thread cannot be joined, so the case cannot go on).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/user/user.h"

namespace orvalin_test {

class ModalWatchdog {
public:
  // Grace 0: the window must be closed once its queued keys are taken.
  explicit ModalWatchdog(std::chrono::milliseconds Grace = std::chrono::milliseconds(0)) {
    Current() = this;
    FBefore = GetActiveWindow();
    FGrace = UINT(Grace.count());
    Arm();
  }
  ~ModalWatchdog() {
    if (FTimer) KillTimer(nullptr, FTimer);
    Current() = nullptr;
  }
  ModalWatchdog(const ModalWatchdog&) = delete;
  ModalWatchdog& operator=(const ModalWatchdog&) = delete;

  // How many stray windows it had to close.
  int Closed() const { return FClosed; }

private:
  static ModalWatchdog*& Current() {
    static ModalWatchdog* current = nullptr;
    return current;
  }
  // once the grace is over, what follows is closed at once
  void Arm() { FTimer = SetTimer(nullptr, 0, FFired ? 0 : FGrace, &ModalWatchdog::Fire); }

  static std::string Describe(HWND h) {
    char cls[64] = {}, text[128] = {};
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    return std::string(cls) + " \"" + text + "\"";
  }
  static HWND StrayWindow(HWND before) {
    HWND active = GetActiveWindow();
    if (active && active != before) return active;
    return FindWindowA("#32770", nullptr);
  }

  static void Fire(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ModalWatchdog* self = Current();
    if (!self || self->FTimer != id) return;
    self->FTimer = 0;
    self->FFired = true;
    const char* const Until = self->FGrace ? "after its grace" : "once its keys were taken";
    if (HWND menu = FindWindowA("#32768", nullptr); menu && IsWindowVisible(menu)) {
      ++self->FClosed;
      ADD_FAILURE() << "a popup menu stayed open " << Until;
      EndMenu();
      self->Arm();
      return;
    }
    HWND stray = StrayWindow(self->FBefore);
    if (!stray) return;
    ++self->FClosed;
    if (self->FClosed > 3) {
      // closing did not end the loop: better a failed run than a hung one
      std::fprintf(stderr, "a modal window cannot be closed: %s\n", Describe(stray).c_str());
      std::abort();
    }
    ADD_FAILURE() << "a modal window stayed open " << Until << ": " << Describe(stray);
    char cls[16] = {};
    GetClassNameA(stray, cls, sizeof cls);
    // a dialog box's loop ends with its window; a form's modal loop ends when it is closed
    if (std::string(cls) == "#32770") DestroyWindow(stray);
    else SendMessageA(stray, WM_CLOSE, 0, 0);
    self->Arm();  // again, for a window that refused to close or a nested one
  }

  HWND FBefore = nullptr;
  UINT FGrace = 0;
  bool FFired = false;
  UINT_PTR FTimer = 0;
  int FClosed = 0;
};

// Runs a modal call under a watchdog and returns what it returns.
template <class F>
auto Watched(F&& Call) -> decltype(Call()) {
  ModalWatchdog dog;
  return Call();
}

// Runs a modal call whose window is driven by timers or posted steps rather than queued keys: what
// is still open after the grace (on the message clock) is closed and fails the case.
template <class F>
auto WatchedSteps(F&& Call, std::chrono::milliseconds Grace = std::chrono::seconds(30)) -> decltype(Call()) {
  ModalWatchdog dog(Grace);
  return Call();
}

// Calls Step until Done holds; ends the process after Limit (a deadlock on another thread).
template <class Pred, class StepFn>
void SpinUntil(const char* What, Pred&& Done, StepFn&& Step,
               std::chrono::seconds Limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "gave up waiting (%lld s): %s\n", static_cast<long long>(Limit.count()), What);
      std::abort();
    }
    Step();
  }
}
template <class Pred>
void SpinUntil(const char* What, Pred&& Done, std::chrono::seconds Limit = std::chrono::seconds(60)) {
  SpinUntil(What, Done, [] { std::this_thread::yield(); }, Limit);
}

}  // namespace orvalin_test

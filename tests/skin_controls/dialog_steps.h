#pragma once
// Answers modal dialogs in tests: while a dialog's modal loop runs, a thread timer hands the
// active window to the next step once the predicate recognises it, one step per tick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/user.h"

namespace ctltest {

class DialogSteps {
public:
  using TStep = std::function<void(HWND Dialog)>;
  DialogSteps(std::function<bool(HWND)> Recognise, std::vector<TStep> Steps)
      : FRecognise(std::move(Recognise)), FSteps(std::move(Steps)) {
    Current() = this;
    FTimer = SetTimer(nullptr, 0, 10, Tick);
  }
  ~DialogSteps() {
    if (FTimer) KillTimer(nullptr, FTimer);
    if (Current() == this) Current() = nullptr;
  }
  DialogSteps(const DialogSteps&) = delete;
  DialogSteps& operator=(const DialogSteps&) = delete;
  bool AllRan() const { return FNext == FSteps.size(); }

private:
  static DialogSteps*& Current() {
    static DialogSteps* current = nullptr;
    return current;
  }
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogSteps* s = Current();
    if (!s) return;
    HWND w = GetActiveWindow();
    if (!w || !s->FRecognise(w)) return;
    if (s->FNext < s->FSteps.size()) {
      s->FSteps[s->FNext++](w);
      return;
    }
    // every step ran and the dialog is still there: it would wait for ever, so it is closed
    // and the case fails (a second tick first, for a close the last step only posted)
    if (++s->FIdleTicks < 2) return;
    s->FIdleTicks = 0;
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    ADD_FAILURE() << "the dialog stayed open after its last step";
    if (std::string(cls) == "#32770") DestroyWindow(w);
    else SendMessageA(w, WM_CLOSE, 0, 0);
  }
  std::function<bool(HWND)> FRecognise;
  std::vector<TStep> FSteps;
  size_t FNext = 0;
  int FIdleTicks = 0;
  UINT_PTR FTimer = 0;
};

}  // namespace ctltest

/*
 * A hidden popup window per timer receives WM_TIMER, so ticks arrive only while the thread that
 * created it dispatches messages. The window's user data points back to the object and is zeroed
 * before the window is destroyed, so a late message finds no object. The setters and Loaded all
 * end in UpdateTimer, which alone starts or stops the platform timer.
 */
#include "classlib/timers.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  RegisterVisualClasses();
  WNDCLASSA wc;
  if (!GetClassInfoA(nullptr, "TTimerWindow", &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = &TTimer::TimerWndProc;
    wc.lpszClassName = "TTimerWindow";
    RegisterClassA(&wc);
  }
  FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, "TTimerWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(FWindow, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  UpdateTimer();
}

TTimer::~TTimer() {
  FEnabled = false;
  if (FWindow && IsWindow(FWindow)) {
    SetWindowLongPtrA(FWindow, GWL_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

LRESULT TTimer::TimerWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER) {
    auto* t = reinterpret_cast<TTimer*>(GetWindowLongPtrA(h, GWL_USERDATA));
    if (t && t->FEnabled && t->FOnTimer) {
      try {
        // a copy: the handler may assign another handler (or none) while it runs
        TNotifyEvent handler = t->FOnTimer;
        handler(t);
      } catch (const std::exception& e) {
        // The timer is passed as sender; with no handler installed the exception leaves the window
        // procedure.
        if (ControlsHandleException) ControlsHandleException(t, e);
        else throw;
      }
    }
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

void TTimer::UpdateTimer() {
  if (!FWindow) return;
  KillTimer(FWindow, 1);
  // FArmed is true only if SetTimer succeeded. While csLoading is set the timer stays off, and
  // Loaded tries again.
  FArmed = FEnabled && FInterval > 0 && FOnTimer && !ComponentState().Contains(csLoading) &&
           SetTimer(FWindow, 1, FInterval, nullptr) != 0;
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  UpdateTimer();
}

void TTimer::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  UpdateTimer();
}
void TTimer::SetInterval(UINT V) {
  if (FInterval == V) return;
  FInterval = V;
  UpdateTimer();
}
void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

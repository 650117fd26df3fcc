#pragma once
// TTimer: a component that calls OnTimer every Interval milliseconds from the message loop.
#include "classlib/controls.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  UINT Interval() const { return FInterval; }
  void SetInterval(UINT V);
  TNotifyEvent OnTimer;
  void Loaded() override;

 private:
  static LRESULT TimerWndProc(HWND h, UINT m, WPARAM w, LPARAM l);
  void UpdateTimer();
  bool FEnabled = true;
  UINT FInterval = 1000;
  HWND FWindow = nullptr;
};

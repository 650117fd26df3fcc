#pragma once
// TTimer: a component that calls OnTimer every Interval milliseconds from the message loop.
// A platform timer runs only while the timer is enabled, has a non-zero interval and a handler;
// every change of the three (assigning OnTimer included, even the same handler) starts a new
// full period.
#include "classlib/controls.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  UINT Interval() const { return FInterval; }
  void SetInterval(UINT V);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);
  // Whether a platform timer is running.
  bool Armed() const { return FArmed; }
  void Loaded() override;

 private:
  static LRESULT TimerWndProc(HWND h, UINT m, WPARAM w, LPARAM l);
  void UpdateTimer();
  bool FEnabled = true;
  UINT FInterval = 1000;
  HWND FWindow = nullptr;
  TNotifyEvent FOnTimer;
  bool FArmed = false;
};

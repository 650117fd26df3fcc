#pragma once
// The window effects of a skinned form: the fade while it is dragged by its title (TkcMoveTimer)
// and the minimize and restore flight of its image toward the bottom edge of the work area
// (TkcMinTimer). The taskbar button's place cannot be read on this desktop, and no other process
// is ever touched: the image flies to the work area's bottom edge below the form's centre.
#include <cstdint>
#include <memory>

#include "skin/core/animations.h"
#include "skin/core/threaded_timer.h"

namespace skin {

class TkSkinProvider;

// The alpha taken off per 12 ms tick while moving: all at once for a time of 12 ms or less.
uint8_t MoveAlphaStep(uint8_t TargetAlpha, int Time);
// Rounds to the nearest integer, halves to even.
int RoundHalfEven(double V);

class TkcMoveTimer : public TkcThreadedTimer {
public:
  explicit TkcMoveTimer(TkSkinProvider* Owner);
  void HandleTick() override;
  uint8_t TargetAlpha = 255, ShownAlpha = 255, AlphaStep = 0;
  TkSkinProvider* Provider = nullptr;
  HWND FormWnd = nullptr;
};

class TkcMinTimer : public TkcThreadedTimer {
public:
  explicit TkcMinTimer(TkSkinProvider* Owner);
  ~TkcMinTimer() override;
  void PrepareSteps();
  void ComputeSteps();
  TRect TargetOnTaskbar();
  void HandleTick() override;

  TRect StartRect, TargetRect;
  double FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
  double StepX = 0, StepY = 0, ShrinkX = 0, ShrinkY = 0;
  int32_t StartCenterX = 0, TargetCenterX = 0, StartCenterY = 0, TargetCenterY = 0;
  uint8_t RestoreAlpha = 255, FullAlpha = 255, EndAlpha = 0, Alpha = 255;
  double AlphaStep = 0;
  std::unique_ptr<TkLayeredOverlay> Carrier;
  TkSkinProvider* Provider = nullptr;
  HWND FormWnd = nullptr;
  TkBitmap32 Snapshot, Stage;
  bool AtTaskbar = false;
  int32_t RunSteps = 1;

private:
  void ShowFrame();
  void EndMinimize();
  void EndRestore();
};

}  // namespace skin

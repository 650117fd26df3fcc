#pragma once
// The window effects of a skinned form: the minimize and restore flight of its image toward its
// taskbar button (TkcMinTimer; the fade while it is dragged by its title, TkcMoveTimer, is shared
// with the skinned dialogs in skin/forms/ex_border.h). The button's place is what the taskbar
// publishes for the window (GetTaskbarButtonRect); where no taskbar does, the image flies to the
// work area's bottom edge below the form's centre. No other process is ever touched.
#include <cstdint>
#include <memory>

#include "skin/core/animations.h"
#include "skin/core/threaded_timer.h"
#include "skin/forms/ex_border.h"

namespace skin {

class TkSkinProvider;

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

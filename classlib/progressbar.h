/*
 * Shows progress through the native progress bar while keeping range, position, step and look in
 * fields. Setters store the value first and pass it on if a window exists; a changed style bit
 * rebuilds the window, and CreateWnd replays the fields. Position reads the window back into
 * FPosition, so both agree after a native step.
 */
#pragma once
// TProgressBar: a bar that shows a position within a range, or a marquee.
#include <functional>

#include "classlib/controls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

enum class TProgressBarOrientation { pbHorizontal, pbVertical };
// pbstMarquee: no position shown, a block runs along the bar every MarqueeInterval ms.
enum class TProgressBarStyle { pbstNormal, pbstMarquee };

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  // Leaves the parent while this is still a complete TProgressBar.
  ~TProgressBar() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position();
  void SetMin(int V) { SetRange(V, FMax); }
  void SetMax(int V) { SetRange(FMin, V); }
  void SetRange(int AMin, int AMax);
  void SetPosition(int V);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool V);
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation V);
  int Step() const { return FStep; }
  void SetStep(int V);
  void StepIt();
  // Unlike StepIt this does not wrap: SetPosition clamps, so 95 plus 10 stops at 100.
  void StepBy(int Delta) { SetPosition(Position() + Delta); }
  TProgressBarStyle Style() const { return FStyle; }
  void SetStyle(TProgressBarStyle V);
  int MarqueeInterval() const { return FMarqueeInterval; }
  void SetMarqueeInterval(int V);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  bool FSmooth = false;
  TProgressBarStyle FStyle = TProgressBarStyle::pbstNormal;
  int FMarqueeInterval = 10;
  TProgressBarOrientation FOrientation = TProgressBarOrientation::pbHorizontal;
};

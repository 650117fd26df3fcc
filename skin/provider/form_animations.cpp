/*
 * Flies a shrinking, fading image of a form to its taskbar button and back. PrepareSteps measures
 * the form and fixes the step sizes; HandleTick then moves the four frame edges and the alpha one
 * step a tick, and ShowFrame puts the result on a layered carrier window. AtTaskbar picks the
 * direction, and the way back reuses the steps of the way out. EndMinimize keeps the carrier for
 * the restore, EndRestore frees it.
 */
#include "skin/provider/form_animations.h"

#include <algorithm>
#include <cmath>

#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_effects.h"
#include "skin/core/suite_helpers.h"
#include "skin/provider/skin_provider.h"

namespace skin {

// ---- minimize and restore ----

TkcMinTimer::TkcMinTimer(TkSkinProvider* Owner) : Provider(Owner) {
  InitWithOwner(*this, Owner, true);
  PrepareSteps();
}

TkcMinTimer::~TkcMinTimer() = default;

void TkcMinTimer::PrepareSteps() {
  SetInterval(15);
  TCustomForm* f = Provider ? Provider->OwnerForm : nullptr;
  if (!f || !f->HandleAllocated()) return;
  FullAlpha = Provider->FormAlpha();
  TkSkinManager* M = Provider->SkinManager();
  // One step per 15 ms tick: a Time of 300 gives 20 steps. No manager or a Time below 30 gives one
  // step, not zero, since ComputeSteps divides by RunSteps.
  RunSteps = std::max(1, (M ? int(M->AnimEffects.Minimizing.Time) : 0) / 15);
  RestoreAlpha = FullAlpha;
  if (!FormWnd) {
    FormWnd = f->Handle();
    Alpha = FullAlpha;
  }
  // A finished minimize left Alpha at 0, so the flight back starts on TargetRect with the old
  // steps. A form at full alpha is measured anew. With Alpha in between neither branch runs, and a
  // flight under way keeps its frame.
  if (Alpha == 0 && AtTaskbar) {
    FrameLeft = TargetRect.Left;
    FrameTop = TargetRect.Top;
    FrameRight = TargetRect.Right;
    FrameBottom = TargetRect.Bottom;
  } else if (Alpha >= FullAlpha) {
    RECT r;
    GetWindowRect(FormWnd, &r);
    StartRect = TRect(r.left, r.top, r.right, r.bottom);
    StartCenterX = StartRect.Left + StartRect.Width() / 2;
    StartCenterY = StartRect.Top + StartRect.Height() / 2;
    ComputeSteps();
    FrameLeft = StartRect.Left;
    FrameTop = StartRect.Top;
    FrameRight = StartRect.Right;
    FrameBottom = StartRect.Bottom;
  }
  AlphaStep = double(FullAlpha - EndAlpha) / std::max(1, RunSteps - 1);
  Stage.SetSize(StartRect.Width(), StartRect.Height());
  if (!Carrier) Carrier = std::make_unique<TkLayeredOverlay>();
}

TRect TkcMinTimer::TargetOnTaskbar() {
  // the window's button, where the taskbar tells its place; otherwise the bottom edge of the
  // work area, level with the form's centre
  RECT button;
  if (FormWnd && GetTaskbarButtonRect(FormWnd, &button))
    return TRect(button.left, button.top, button.right, button.bottom);
  const TRect work = FormWnd ? GetSnapArea(FormWnd, false) : TRect();
  return TRect(StartCenterX, work.Bottom, StartCenterX, work.Bottom);
}

void TkcMinTimer::ComputeSteps() {
  TargetRect = TargetOnTaskbar();
  TargetCenterX = TargetRect.Left + TargetRect.Width() / 2;
  TargetCenterY = TargetRect.Top + TargetRect.Height() / 2;
  StepX = double(TargetCenterX - StartCenterX) / RunSteps;
  StepY = double(TargetCenterY - StartCenterY) / RunSteps;
  ShrinkX = double(StartRect.Width() - TargetRect.Width()) / (2.0 * RunSteps);
  ShrinkY = double(StartRect.Height() - TargetRect.Height()) / (2.0 * RunSteps);
  EndAlpha = 0;
}

// The stage keeps the form's full size and is centred on the moving frame; the snapshot is
// stretched into its middle.
void TkcMinTimer::ShowFrame() {
  const double w = std::max(0.0, FrameRight - FrameLeft), h = std::max(0.0, FrameBottom - FrameTop);
  const int rw = RoundEven(w), rh = RoundEven(h);
  if (!Snapshot.Empty() && rw > 0 && rh > 0)
    StretchRect(Stage, TRect((Stage.Width() - rw) / 2, (Stage.Height() - rh) / 2, (Stage.Width() - rw) / 2 + rw,
                             (Stage.Height() - rh) / 2 + rh),
                Snapshot, TRect(0, 0, Snapshot.Width(), Snapshot.Height()));
  const int x = RoundEven(w / 2 + FrameLeft) - Stage.Width() / 2;
  const int y = RoundEven(h / 2 + FrameTop) - Stage.Height() / 2;
  Carrier->Place(TRect(x, y, x + Stage.Width(), y + Stage.Height()), nullptr);
  Carrier->Update(Stage, Alpha);
}

void TkcMinTimer::EndMinimize() {
  SetEnabled(false);
  if (Provider) {
    Provider->HotHitCode = 0;
    Provider->ProviderState &= ~uint32_t(fsMinimizeAnim);
  }
  if (FormWnd && IsWindow(FormWnd))
    SetWindowLongA(FormWnd, GWL_EXSTYLE, GetWindowLongA(FormWnd, GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
  Stage.SetSize(Stage.Width(), Stage.Height(), 0);
  Carrier->Update(Stage, 0);
  ShowWindow(Carrier->Handle(), SW_HIDE);
  AtTaskbar = true;
}

void TkcMinTimer::EndRestore() {
  SetEnabled(false);
  if (FormWnd && IsWindow(FormWnd)) {
    const bool zoomed = IsZoomed(FormWnd) != 0;
    const bool was = IsMinAnimationEnabled();
    SetMinAnimationEnabled(false);
    ShowWindow(FormWnd, zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
    SetMinAnimationEnabled(was);
    TCustomForm* f = Provider ? Provider->OwnerForm : nullptr;
    if (f && f->AlphaBlend()) SetWindowAlpha(FormWnd, true, f->AlphaBlendValue());
    else SetWindowLongA(FormWnd, GWL_EXSTYLE, GetWindowLongA(FormWnd, GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
  }
  if (Provider) Provider->ProviderState &= ~uint32_t(fsRestoreAnim);
  AtTaskbar = false;
  // Freed only after the real window is shown, so the image covers the place until then.
  Carrier.reset();
  if (FormWnd && IsWindow(FormWnd)) {
    RedrawWindow(FormWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SetFocus(FormWnd);
  }
}

void TkcMinTimer::HandleTick() {
  if (TickBusy) return;
  TickBusy = true;
  const uint32_t state = Provider ? Provider->ProviderState : 0;
  // The provider's state bits can turn a flight round midway; it goes on from the current frame
  // and alpha.
  if (!AtTaskbar && (state & fsRestoreAnim)) AtTaskbar = true;
  else if (AtTaskbar && (state & fsMinimizeAnim)) AtTaskbar = false;
  if (!Carrier) {
    SetEnabled(false);
    TickBusy = false;
    return;
  }
  if (!AtTaskbar) {
    Stage.SetSize(Stage.Width(), Stage.Height(), 0);
    FrameLeft += StepX + ShrinkX;
    FrameRight += StepX - ShrinkX;
    FrameTop += StepY + ShrinkY;
    FrameBottom += StepY - ShrinkY;
    // Clamped before the cast, as a negative value would wrap to a high alpha. From 255 in 20
    // steps AlphaStep is 13.42, and rounding takes 13 a tick: 8 is left after 19 ticks and the
    // 20th ends the flight.
    Alpha = uint8_t(std::max(RoundEven(Alpha - AlphaStep), 0));
    if (Alpha > 0) ShowFrame();
    else EndMinimize();
  } else {
    FrameLeft -= StepX + ShrinkX;
    FrameRight = FrameRight - StepX + ShrinkX;
    FrameTop -= StepY + ShrinkY;
    FrameBottom = FrameBottom - StepY + ShrinkY;
    Alpha = uint8_t(std::min(RoundEven(Alpha + AlphaStep), 255));
    if (Alpha < FullAlpha) ShowFrame();
    else EndRestore();
  }
  TickBusy = false;
}

}  // namespace skin

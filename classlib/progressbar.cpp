// TProgressBar: a bar that shows a position within a range, or a marquee.
#include "classlib/progressbar.h"

#include <algorithm>
#include <cstring>

#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  // The native class must be registered before the window is made; CreateSubClass in CreateParams
  // looks it up by name.
  RegisterCommonControls();
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_progress32");
  if (FSmooth) P.Style |= PBS_SMOOTH;
  if (FOrientation == TProgressBarOrientation::pbVertical) P.Style |= PBS_VERTICAL;
  if (FStyle == TProgressBarStyle::pbstMarquee) P.Style |= PBS_MARQUEE;
}

// Replays the fields into the new window, so a RecreateWnd keeps them. The range goes first
// because the native bar clips a position to its current range.
void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessageA(FHandle, PBM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  SendMessageA(FHandle, PBM_SETSTEP, WPARAM(FStep), 0);
  SendMessageA(FHandle, PBM_SETPOS, WPARAM(FPosition), 0);
  if (FStyle == TProgressBarStyle::pbstMarquee) SendMessageA(FHandle, PBM_SETMARQUEE, TRUE, LPARAM(FMarqueeInterval));
}

void TProgressBar::SetStyle(TProgressBarStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  // Marquee is a window style that CreateParams reads, so a live bar has to be built anew.
  if (HandleAllocated()) RecreateWnd();
}

void TProgressBar::SetMarqueeInterval(int V) {
  FMarqueeInterval = V;
  if (HandleAllocated() && FStyle == TProgressBarStyle::pbstMarquee)
    SendMessageA(FHandle, PBM_SETMARQUEE, TRUE, LPARAM(FMarqueeInterval));
}

int TProgressBar::Position() {
  if (HandleAllocated()) FPosition = int(SendMessageA(FHandle, PBM_GETPOS, 0, 0));
  return FPosition;
}

void TProgressBar::SetRange(int AMin, int AMax) {
  // Crossed bounds are swapped: SetMin(150) on 0..100 gives 100..150.
  if (AMax < AMin) std::swap(AMin, AMax);
  FMin = AMin;
  FMax = AMax;
  // Keeps FMin <= FPosition <= FMax; a position of 20 becomes 100 when the range turns into
  // 100..150.
  FPosition = std::clamp(FPosition, FMin, FMax);
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
}

void TProgressBar::SetPosition(int V) {
  FPosition = std::clamp(V, FMin, FMax);
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETPOS, WPARAM(FPosition), 0);
}

void TProgressBar::SetSmooth(bool V) {
  if (FSmooth == V) return;
  FSmooth = V;
  if (HandleAllocated()) RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  if (HandleAllocated()) RecreateWnd();
}

void TProgressBar::SetStep(int V) {
  FStep = V;
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETSTEP, WPARAM(V), 0);
}

void TProgressBar::StepIt() {
  if (HandleAllocated()) {
    SendMessageA(FHandle, PBM_STEPIT, 0, 0);
    // Called for its side effect: it copies the stepped value into FPosition, which CreateWnd
    // replays later.
    Position();
  } else {
    int p = FPosition + FStep;
    // Steps past the end wrap by the excess: on 0..100 with step 10, 95 gives 105 and then 5.
    if (p > FMax) p = FMin + (p - FMax);
    // Catches a negative step below FMin and a step longer than the whole range.
    FPosition = std::clamp(p, FMin, FMax);
  }
}

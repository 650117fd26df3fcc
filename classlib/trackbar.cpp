// TTrackBar: a thumb moved along a scale.
#include "classlib/trackbar.h"

#include <algorithm>
#include <cstring>

#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  // The native window class has to be registered before CreateParams can subclass
  // msctls_trackbar32.
  RegisterCommonControls();
  SetBounds(0, 0, 150, 45);
  FTabStop = true;
  FControlStyle = TControlStyle{csSetCaption};
}
void TTrackBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_trackbar32");
  // TBM_SETTICFREQ works only on a bar with TBS_AUTOTICKS. The direction is a creation style too,
  // which is why SetOrientation rebuilds the window.
  P.Style |= TBS_AUTOTICKS | (FOrientation == TTrackBarOrientation::trVertical ? TBS_VERT : TBS_HORZ);
}
void TTrackBar::CreateWnd() {
  TWinControl::CreateWnd();
  // The range goes in before the position because the native bar limits a position to its current
  // range. The closing TBM_SETPOS redraws once everything is set.
  SendMessageA(FHandle, TBM_SETRANGEMIN, FALSE, FMin);
  SendMessageA(FHandle, TBM_SETRANGEMAX, FALSE, FMax);
  SendMessageA(FHandle, TBM_SETTICFREQ, WPARAM(FFrequency), 0);
  SendMessageA(FHandle, TBM_SETLINESIZE, 0, FLineSize);
  SendMessageA(FHandle, TBM_SETPAGESIZE, 0, FPageSize);
  SendMessageA(FHandle, TBM_SETPOS, TRUE, FPosition);
}
void TTrackBar::SetMin(int V) {
  FMin = V;
  // Keeps FMin <= FMax, which std::clamp in SetPosition requires. With the range 0..10, SetMin(20)
  // makes the fields 20..20 and the position becomes 20.
  if (FMax < FMin) FMax = FMin;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETRANGEMIN, TRUE, V);
  SetPosition(FPosition);
}
void TTrackBar::SetMax(int V) {
  FMax = V;
  if (FMin > FMax) FMin = FMax;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETRANGEMAX, TRUE, V);
  SetPosition(FPosition);
}
void TTrackBar::SetPosition(int V) {
  V = std::clamp(V, FMin, FMax);
  // FPosition is stored before OnChange runs, so a handler reads the new value, and setting that
  // same value again from the handler raises no second event.
  bool changed = V != FPosition;
  FPosition = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETPOS, TRUE, V);
  if (changed) {
    Changed();
    if (OnChange) OnChange(this);
  }
}
void TTrackBar::SetOrientation(TTrackBarOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  // Width and height change places with the direction: the default 150 by 45 becomes 45 by 150.
  SetBounds(Left(), Top(), Height(), Width());
  if (HandleAllocated()) RecreateWnd();
}
void TTrackBar::SetLineSize(int V) {
  FLineSize = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETLINESIZE, 0, V);
}
void TTrackBar::SetPageSize(int V) {
  FPageSize = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETPAGESIZE, 0, V);
}
void TTrackBar::SetFrequency(int V) {
  FFrequency = V;
  if (HandleAllocated()) SendMessageA(FHandle, TBM_SETTICFREQ, WPARAM(V), 0);
}
void TTrackBar::WndProc(TMessage& M) {
  if (RouteMouseToNativeControl(M)) return;
  if (M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL) {
    // The native thumb has already moved, so its position is read back and SetPosition brings
    // FPosition and OnChange into line.
    SetPosition(int(SendMessageA(FHandle, TBM_GETPOS, 0, 0)));
    return;
  }
  TWinControl::WndProc(M);
}

// TCustomUpDown/TUpDown: two arrow buttons that step a position.
#include "classlib/updown.h"

#include <algorithm>
#include <cstring>

#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TCustomUpDown ----

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 17, 25);
  FControlStyle = TControlStyle{csDoubleClicks, csFixedWidth};
}

void TCustomUpDown::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_updown32");
  // The control reads these styles when its window is created, which is why SetWrap and
  // SetOrientation recreate an existing window.
  if (ArrowKeys) P.Style |= UDS_ARROWKEYS;
  if (FWrap) P.Style |= UDS_WRAP;
  if (FOrientation == TUDOrientation::udHorizontal) P.Style |= UDS_HORZ;
}

void TCustomUpDown::CreateWnd() {
  TWinControl::CreateWnd();
  // The range goes first because the control limits a new position to the range it currently
  // holds.
  SendMessageA(FHandle, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  SendMessageA(FHandle, UDM_SETPOS32, 0, LPARAM(FPosition));
}

void TCustomUpDown::SetMin(int V) {
  FMin = V;
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
}
void TCustomUpDown::SetMax(int V) {
  FMax = V;
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
}
// Reading also refreshes FPosition from the live control; without a window the stored value is
// returned.
int TCustomUpDown::Position() {
  if (HandleAllocated()) FPosition = int(SendMessageA(FHandle, UDM_GETPOS32, 0, 0));
  return FPosition;
}
void TCustomUpDown::SetPosition(int V) {
  // std::clamp needs ordered bounds, and Min may exceed Max: with Min 100 and Max 0, a V of 150
  // becomes 100.
  FPosition = std::clamp(V, std::min(FMin, FMax), std::max(FMin, FMax));
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETPOS32, 0, LPARAM(FPosition));
}
void TCustomUpDown::SetOrientation(TUDOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  // Height is passed as the width and vice versa, so 17 by 25 turns into 25 by 17.
  SetBounds(Left(), Top(), Height(), Width());
  if (HandleAllocated()) RecreateWnd();
}
void TCustomUpDown::SetWrap(bool V) {
  if (FWrap == V) return;
  FWrap = V;
  if (HandleAllocated()) RecreateWnd();
}

bool TCustomUpDown::CanChange(int NewValue, TUpDownDirection Direction) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  // Runs second with the same flag, so it can overturn what OnChanging decided.
  if (OnChangingEx) OnChangingEx(this, allow, NewValue, Direction);
  return allow;
}

void TCustomUpDown::WndProc(TMessage& M) {
  if (RouteMouseToNativeControl(M)) return;
  if (M.Msg == CN_NOTIFY) {
    auto* nm = reinterpret_cast<NMUPDOWN*>(M.LParam);
    if (nm->hdr.code == UDN_DELTAPOS) {
      // Written back into the notification, so the control itself moves by the scaled step: at 10
      // with FIncrement 5, a delta of 1 becomes 5 and handlers see 15.
      nm->iDelta *= FIncrement;
      TUpDownDirection dir = nm->iDelta > 0 ? TUpDownDirection::updUp
                             : nm->iDelta < 0 ? TUpDownDirection::updDown
                                              : TUpDownDirection::updNone;
      // A nonzero result makes the control refuse the change.
      M.Result = CanChange(nm->iPos + nm->iDelta, dir) ? 0 : 1;
      return;
    }
  }
  if (M.Msg == CN_VSCROLL || M.Msg == CN_HSCROLL) {
    if (LOWORD(M.WParam) == SB_THUMBPOSITION) {
      // Must be saved before Position() is called, since that overwrites FPosition.
      int old = FPosition;
      int now = Position();
      if (OnClick && now != old) OnClick(this, now > old ? TUDBtnType::btNext : TUDBtnType::btPrev);
    }
    return;
  }
  TWinControl::WndProc(M);
}

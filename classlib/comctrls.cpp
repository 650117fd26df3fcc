// Common controls over the native classes.
#include "classlib/comctrls.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/controls.h"

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_progress32");
  if (FSmooth) P.Style |= PBS_SMOOTH;
  if (FOrientation == TProgressBarOrientation::pbVertical) P.Style |= PBS_VERTICAL;
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessageA(FHandle, PBM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  SendMessageA(FHandle, PBM_SETSTEP, WPARAM(FStep), 0);
  SendMessageA(FHandle, PBM_SETPOS, WPARAM(FPosition), 0);
}

int TProgressBar::Position() {
  if (HandleAllocated()) FPosition = int(SendMessageA(FHandle, PBM_GETPOS, 0, 0));
  return FPosition;
}

void TProgressBar::SetRange(int AMin, int AMax) {
  if (AMax < AMin) std::swap(AMin, AMax);
  FMin = AMin;
  FMax = AMax;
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
    Position();
  } else {
    int p = FPosition + FStep;
    if (p > FMax) p = FMin + (p - FMax);
    FPosition = std::clamp(p, FMin, FMax);
  }
}

// ---- TCustomUpDown ----

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 17, 25);
  FControlStyle = TControlStyle{csDoubleClicks, csFixedWidth};
}

void TCustomUpDown::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_updown32");
  if (ArrowKeys) P.Style |= UDS_ARROWKEYS;
  if (FWrap) P.Style |= UDS_WRAP;
  if (FOrientation == TUDOrientation::udHorizontal) P.Style |= UDS_HORZ;
}

void TCustomUpDown::CreateWnd() {
  TWinControl::CreateWnd();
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
int TCustomUpDown::Position() {
  if (HandleAllocated()) FPosition = int(SendMessageA(FHandle, UDM_GETPOS32, 0, 0));
  return FPosition;
}
void TCustomUpDown::SetPosition(int V) {
  FPosition = std::clamp(V, std::min(FMin, FMax), std::max(FMin, FMax));
  if (HandleAllocated()) SendMessageA(FHandle, UDM_SETPOS32, 0, LPARAM(FPosition));
}
void TCustomUpDown::SetOrientation(TUDOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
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
  if (OnChangingEx) OnChangingEx(this, allow, NewValue, Direction);
  return allow;
}

void TCustomUpDown::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MBUTTONDBLCLK && M.Msg != WM_MOUSEWHEEL && HandleAllocated()) {
    DefaultHandler(M);
    LRESULT r = M.Result;
    TWinControl::WndProc(M);
    M.Result = r;
    return;
  }
  if (M.Msg == CN_NOTIFY) {
    auto* nm = reinterpret_cast<NMUPDOWN*>(M.LParam);
    if (nm->hdr.code == UDN_DELTAPOS) {
      nm->iDelta *= FIncrement;
      TUpDownDirection dir = nm->iDelta > 0 ? TUpDownDirection::updUp
                             : nm->iDelta < 0 ? TUpDownDirection::updDown
                                              : TUpDownDirection::updNone;
      M.Result = CanChange(nm->iPos + nm->iDelta, dir) ? 0 : 1;
      return;
    }
  }
  if (M.Msg == CN_VSCROLL || M.Msg == CN_HSCROLL) {
    if (LOWORD(M.WParam) == SB_THUMBPOSITION) {
      int old = FPosition;
      int now = Position();
      if (OnClick && now != old) OnClick(this, now > old ? TUDBtnType::btNext : TUDBtnType::btPrev);
    }
    return;
  }
  TWinControl::WndProc(M);
}

void RegisterCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
    RegisterEnum<TProgressBarOrientation>("TProgressBarOrientation", {"pbHorizontal", "pbVertical"});
    RegisterEnum<TUDOrientation>("TUDOrientation", {"udHorizontal", "udVertical"});
    DefineClass<TProgressBar, TWinControl>("TProgressBar")
        .Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100)
        .Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0)
        .Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation)
          .Default(TProgressBarOrientation::pbHorizontal)
        .Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0)
        .Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false)
        .Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
    DefineClass<TCustomUpDown, TWinControl>("TCustomUpDown")
        .NoFactory()
        .Field("ArrowKeys", &TCustomUpDown::ArrowKeys).Default(true)
        .Property("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement).Default(1)
        .Property("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax).Default(100)
        .Property("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin).Default(0)
        .Property("Orientation", &TCustomUpDown::Orientation, &TCustomUpDown::SetOrientation)
          .Default(TUDOrientation::udVertical)
        .Property("Position", &TCustomUpDown::Position, &TCustomUpDown::SetPosition).Default(0)
        .Property("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap).Default(false)
        .Event("OnChanging", &TCustomUpDown::OnChanging, "TUDChangingEvent")
        .Event("OnChangingEx", &TCustomUpDown::OnChangingEx, "TUDChangingEventEx")
        .Event("OnClick", &TCustomUpDown::OnClick, "TUDClickEvent");
    DefineClass<TUpDown, TCustomUpDown>("TUpDown");
  });
}

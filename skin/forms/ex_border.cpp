/*
 * Surrounds a window with a shadow border shown by a second, layered window, and fades the result
 * while the window is moved. ComposeBorderImage lays the owner's image into the stretched shadow,
 * and a class derived from TkcBorderWindowBase hands its current picture out through Picture.
 * TkcMoveTimer pushes that picture to the border window with a falling alpha, or falls back to
 * SetWindowAlpha on the window itself. The border form's messages are redirected to the object
 * between CreateBorderWindow and FreeBorderWindow, so the object must outlive the redirection.
 */
#include "skin/forms/ex_border.h"

#include <algorithm>
#include <cmath>

#include "skin/core/animations.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"

namespace skin {

bool SetWindowAlpha(HWND Wnd, bool Layered, uint8_t Alpha) {
  if (!Wnd) return false;
  const LONG ex = GetWindowLongA(Wnd, GWL_EXSTYLE);
  if (Layered && LayeredWindowsAvailable()) {
    const bool added = !(ex & WS_EX_LAYERED);
    // SetLayeredWindowAttributes fails on a window without WS_EX_LAYERED, so the style has to go
    // on first.
    if (added) SetWindowLongA(Wnd, GWL_EXSTYLE, ex | LONG(WS_EX_LAYERED));
    SetLayeredWindowAttributes(Wnd, 0, Alpha, LWA_ALPHA);
    return added;
  }
  SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) & ~LONG(WS_VISIBLE));
  SetWindowLongA(Wnd, GWL_EXSTYLE, ex & ~LONG(WS_EX_LAYERED));
  return false;
}

void ComposeBorderImage(TkBitmap32& Out, const TkBitmap32& Owner, const TkBitmap32& ShadowTemplate, TRect Shadow,
                        const std::vector<TRect>& Cut) {
  // A 200x100 owner with a shadow of 10 on each side gives a 220x120 picture with the owner at
  // (10, 10).
  const int W = Owner.Width() + Shadow.Left + Shadow.Right, H = Owner.Height() + Shadow.Top + Shadow.Bottom;
  Out.SetSize(std::max(0, W), std::max(0, H), 0);
  if (Out.Empty()) return;
  if (!ShadowTemplate.Empty()) {
    // the template's edge bands carry the shadow; its middle lies under the owner
    const TRect m(std::min(Shadow.Left, ShadowTemplate.Width() / 2), std::min(Shadow.Top, ShadowTemplate.Height() / 2),
                  std::min(Shadow.Right, ShadowTemplate.Width() / 2),
                  std::min(Shadow.Bottom, ShadowTemplate.Height() / 2));
    CopyNineSliceBitmap(Out, ShadowTemplate, TRect(0, 0, W, H),
                        TRect(0, 0, ShadowTemplate.Width(), ShadowTemplate.Height()), m, m, TRect(1, 1, 1, 1), 1,
                        false);
  }
  for (int y = 0; y < Owner.Height(); ++y)
    for (int x = 0; x < Owner.Width(); ++x) Out.At(Shadow.Left + x, Shadow.Top + y) = Owner.At(x, y) | 0xFF000000u;
  // the owner's cut corners show the shadow, not the owner's background
  for (const TRect& r : Cut)
    for (int y = std::max(0, int(r.Top)); y < std::min(Owner.Height(), int(r.Bottom)); ++y)
      for (int x = std::max(0, int(r.Left)); x < std::min(Owner.Width(), int(r.Right)); ++x)
        Out.At(Shadow.Left + x, Shadow.Top + y) = 0;
}

// ---- the window ----

TkcBorderWindowBase::~TkcBorderWindowBase() { FreeBorderWindow(); }

HWND TkcBorderWindowBase::Handle() const {
  return FrameForm && FrameForm->HandleAllocated() ? FrameForm->Handle() : nullptr;
}

bool TkcBorderWindowBase::CreateBorderWindow() {
  if (FrameForm) return false;
  FrameForm = new TForm(nullptr);
  FrameForm->Tag = -98;  // the dialog hook and the adapters leave it alone
  FrameForm->SetBorderStyle(TBorderStyle::bsNone);
  // Asking for Handle creates the window, which must exist before its styles and owner can be set.
  HWND h = FrameForm->Handle();
  SetWindowLongA(h, GWL_EXSTYLE, LONG(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW));
  if (HWND o = OwnerHandle()) SetWindowLongPtrA(h, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(o));
  SavedWndProc = FrameForm->WindowProc;
  FrameForm->WindowProc = [this](TMessage& M) { BorderWndProc(M); };
  return true;
}

void TkcBorderWindowBase::FreeBorderWindow() {
  if (!FrameForm) return;
  TForm* f = FrameForm;
  // The field is cleared first, so Handle answers null and a nested call returns at once while the
  // form dies. Putting the saved procedure back before the delete keeps the form's last messages
  // away from BorderWndProc, whose override is already gone when the base destructor runs this.
  FrameForm = nullptr;
  f->WindowProc = SavedWndProc;
  delete f;
}

// ---- the fade while moving ----

uint8_t MoveAlphaStep(uint8_t TargetAlpha, int Time) {
  // For a target of 155 and a time of 120 the span is 100 over 10 ticks, so the step is 10. The
  // early return also keeps a zero or negative time out of the division.
  const int span = 255 - TargetAlpha;
  if (Time <= 12) return uint8_t(span);
  return uint8_t(std::clamp(RoundEven(span / (Time / 12.0)), 0, 255));
}

TkcMoveTimer::TkcMoveTimer(void* Owner) {
  InitWithOwner(*this, Owner, true);
  SetInterval(12);
}

void TkcMoveTimer::HandleTick() {
  if (!Enabled() || !FormWnd || !IsWindow(FormWnd) || !LayeredWindowsAvailable()) return;
  TkcBorderWindowBase* border = BorderOf ? BorderOf() : nullptr;
  const TkBitmap32* picture = border && border->Handle() ? border->Picture() : nullptr;
  if (picture && !picture->Empty())
    UpdateLayeredFromBitmap(border->Handle(), picture, ShownAlpha, nullptr);
  else
    SetWindowAlpha(FormWnd, true, ShownAlpha);
  // Lowered only after showing, so the first tick still shows the starting alpha. The subtraction
  // is done in int because a uint8_t would wrap below zero.
  if (TargetAlpha < ShownAlpha) ShownAlpha = uint8_t(std::max(0, int(ShownAlpha) - int(AlphaStep)));
}

}  // namespace skin

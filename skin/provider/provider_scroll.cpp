// The skinned form's own scrolling: the scroll bars of an AutoScroll form drawn by the skin inside
// the skinned frame, the redraw pause around a scroll, and the wheel a form hands to the skinned
// scroll box under the mouse.
#include "skin/controls/scroll_box.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {
// Routing a wheel can bring the same wheel back to the form (the box hands it to the focused
// control first, which passes what it does not take up to its form).
bool WheelRouting = false;
}  // namespace

void TkSkinProvider::UpdateScrollAdapter() {
  if (skin::Destroying(this) || !OwnerForm || !OwnerForm->HandleAllocated() || !OwnerForm->AutoScroll() ||
      (ProviderState & psScrollAdapterUpdate))
    return;
  ProviderState |= psScrollAdapterUpdate;
  if (SkinActive() && FDrawNonClientArea) {
    // the platform has no flat scroll bars to switch off: the adapter takes the bars over alone
    if (FormScrollAdapter && FormScrollAdapter->Detached) FormScrollAdapter.reset();
    if (!FormScrollAdapter) {
      FormScrollAdapter.reset(
          NewAdapter<TkcScrollWnd>(OwnerForm->Handle(), SkinData.get(), SkinManager(), SkinData->SkinSection(), true));
      // the client area loses the room of the bars the adapter draws itself
      SetWindowPos(OwnerForm->Handle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    FreeScrollAdapter();
  }
  ProviderState &= ~uint32_t(psScrollAdapterUpdate);
}

void TkSkinProvider::FreeScrollAdapter() {
  if (!FormScrollAdapter) return;
  FormScrollAdapter.reset();
  if (OwnerForm && OwnerForm->HandleAllocated() && !skin::Destroying(OwnerForm))
    SetWindowPos(OwnerForm->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TkSkinProvider::ScrollBracket(TMessage& Message) {
  if (!SkinData->DependsOnParentBackground() || !OwnerForm || !OwnerForm->HandleAllocated()) return;
  HWND h = OwnerForm->Handle();
  if (SuiteSubCommand(uint32_t(Message.WParam)) == scScrollBefore) {
    SendMessageA(h, WM_SETREDRAW, 0, 0);
    return;
  }
  SendMessageA(h, WM_SETREDRAW, 1, 0);
  RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  if (MainMdiProvider() == this && OwnerForm->ClientHandle())
    RedrawWindow(OwnerForm->ClientHandle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
}

void TkSkinProvider::RouteMouseWheel(TMessage& Message) {
  if (WheelRouting || Message.Result != 0 || !OwnerForm || !OwnerForm->HandleAllocated()) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  // down from the form through the enabled window controls under the cursor to the first box
  TkScrollBox* box = nullptr;
  for (TWinControl* at = OwnerForm; at && !box;) {
    auto* next = dynamic_cast<TWinControl*>(at->ControlAtPos(at->ScreenToClient(TPoint(cursor.x, cursor.y)), false, true));
    box = dynamic_cast<TkScrollBox*>(next);
    at = next;
  }
  if (!box || !box->AutoMouseWheel()) return;
  WheelRouting = true;
  const TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
  const bool taken = box->DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam),
                                       TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
  WheelRouting = false;
  Message.Result = taken ? 1 : 0;
}

}  // namespace skin

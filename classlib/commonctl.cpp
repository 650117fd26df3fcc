// What the common-control wrappers share.
#include "classlib/commonctl.h"

#include "platform/controls/controls.h"

// Depth counts nested updates; only the step from 0 to 1 turns painting off.
void BeginRedrawLock(TWinControl* Owner, int& Depth) {
  if (Depth++ == 0 && Owner->HandleAllocated()) SendMessageA(Owner->Handle(), WM_SETREDRAW, FALSE, 0);
}
void EndRedrawLock(TWinControl* Owner, int& Depth) {
  // An unmatched call at zero does nothing.
  if (Depth > 0 && --Depth == 0 && Owner->HandleAllocated()) {
    SendMessageA(Owner->Handle(), WM_SETREDRAW, TRUE, 0);
    Owner->Invalidate();
  }
}

#pragma once
// The font text is drawn with into skin bitmaps, taken from a control's font or a window's font
// handle (the skin's default font when there is none).
#include "classlib/controls.h"
#include "skin/core/skin_text.h"

namespace skin {

TkTextFont TextFontOfControl(const TControl* Control);
TkTextFont TextFontOfHandle(HFONT Font);
// The font the window holds (WM_GETFONT).
TkTextFont TextFontOfWindow(HWND Wnd);
// Control's font when the window belongs to one, else the font the window holds.
TkTextFont TextFontOfWindow(const TControl* Control, HWND Wnd);

}  // namespace skin

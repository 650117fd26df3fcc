#pragma once
// How the mouse move/size loop of a window shows its drag.
#include "platform/user/user.h"

// The mouse move/size loop of this window shows the drag outline (ShowDragOutline) and places the
// window once, when the button is released (Escape leaves it where it was); off: the window
// follows the mouse.
void SetWindowDragOutline(HWND hwnd, BOOL outline);

#pragma once
// Sending, querying and broadcasting the suite message over real windows and class-library
// controls, the background queries a control makes of the window under it, and the small
// control and window helpers the skinned windows share.
#include <functional>

#include "classlib/forms.h"
#include "platform/user/user.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_message.h"

namespace skin {

// SendMessage(Wnd, SuiteMessage, MakeLong(Arg, Sub), LParam).
LRESULT SendSuiteCommand(HWND Wnd, uint16_t Sub, LPARAM LParam = 0, uint16_t Arg = 0);
// A window control being destroyed or without a handle answers 0 and gets no handle; other
// controls get the message by Perform.
LRESULT SendSuiteCommandToControl(TControl* Control, uint16_t Sub, LPARAM LParam = 0, uint16_t Arg = 0);
// The answer read as a Boolean (low byte non-zero).
bool QuerySuiteCommand(TControl* Control, uint16_t Sub);
// True only for an answer of exactly 1.
bool QueryWindowFlag(HWND Wnd, uint16_t Sub);
// The background colour a control reports: a skinned one by sub-command 21, others their Color;
// a nil control gives the key colour (no colour).
TColor QueryControlColor(TControl* Control);
// The same for a window handle; a foreign window answers 0 (black), no window the key colour.
TColor QueryWindowColor(HWND Wnd);

// Asked before BroadcastToChildControls descends into a foreign window child; nil by default.
extern std::function<bool(TControl*)> SectionFilter;

// Reaches every control below Control once: window-less children and children without a handle
// by Perform, skinned window children by SendMessage (they pass it on themselves), foreign window
// children by walking into them. A child being destroyed is skipped; its siblings still hear it.
void BroadcastToChildControls(TWinControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam);
// Every direct child window of Wnd (the enumeration covers all descendants, the message only the
// direct children).
void BroadcastToChildWindows(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Tells the children that the parent's deferred update is done (sub-command 6); nothing while an
// animation runs.
void BroadcastEndUpdate(TWinControl* Control);
void BroadcastEndUpdateToWindows(HWND Wnd);
// Asks the control's form to attach window adapters to it (sub-command 25).
void RequestControlAdapters(TControl* Control);

// False for nil, a window control without a handle, and a control being created, read, loaded or
// destroyed, or without a parent.
bool CanPaintControl(TControl* Control);
TCustomForm* LocateOwnerForm(TComponent* C);
// The last window reached by following GetParent from Wnd.
HWND GetTopParentWindow(HWND Wnd);
// The client area in window coordinates.
TRect GetClientAreaInWindow(HWND Wnd);

// Asks Wnd for its background (sub-command 34). Unanswered, the window paints itself into the
// record's DC when the record asked for that, else the record gets the default manager's global
// colour. True when the window answered.
bool QueryWindowBackground(TkcBackgroundInfo& Info, HWND Wnd, bool PaintIntoDc);
// The same for a control; an unanswered query gives the colour the control reports.
bool QueryParentBackground(TkcBackgroundInfo& Info, TControl* Control, bool PaintIntoDc);

}  // namespace skin

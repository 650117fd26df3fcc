#pragma once
// Sending, querying and broadcasting the suite message over real windows and class-library
// controls, the background queries a control makes of the window under it, and the small
// control and window helpers the skinned windows share.
#include <functional>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "platform/user/user.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_message.h"

namespace skin {

// The screen position the next message box opens at (-1: none): the suite's message box sets them
// while it is open, and the dialog skinning moves a dialog that gets its frame meanwhile there.
extern int MessageBoxPosX;
extern int MessageBoxPosY;

// True while the component is being freed (nothing of it may be touched any more).
inline bool Destroying(const TComponent* C) { return C && C->ComponentState().Contains(csDestroying); }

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

// The system's minimize animation (SPI_GETANIMATION / SPI_SETANIMATION, not saved, not sent).
bool IsMinAnimationEnabled();
bool SetMinAnimationEnabled(bool On);
bool ReadCursorPos(TPoint& P);
// No debugger and no 32-bit emulation are ever reported on this system.
inline bool IsDebuggerAttached() { return false; }
inline bool RunsUnderWow64() { return false; }
// Returns after at least Ms milliseconds, processing the application's messages meanwhile; the
// elapsed time is taken as an unsigned 32-bit difference, so the tick counter's wrap neither ends
// the wait early nor makes it endless.
void WaitProcessingMessages(uint32_t Ms, const std::function<uint32_t()>& Ticks = nullptr);
// The suite's error box (OK button); stderr until the dialogs layer gives the box.
void ShowErrorMessage(const std::string& Text);
bool FolderExists(const std::string& Path);
std::string GetAppFolder();

// Published properties by name; a missing property gives nil, -1 or False and is never an error.
bool SafeHasProp(TObject* Obj, const std::string& Name);
TObject* SafeGetObjectProp(TObject* Obj, const std::string& Name);
int SafeGetOrdProp(TObject* Obj, const std::string& Name);
void SafeSetOrdProp(TObject* Obj, const std::string& Name, int Value);
// Whether the set property holds the element of that exact name.
bool SetPropHasElement(TObject* Obj, const std::string& SetProp, const std::string& ElementName);
// Puts the element into the set or takes it out through the set's text form (names are found as
// substrings of that text); nothing is written when nothing changes.
void ToggleSetPropElement(TObject* Obj, const std::string& SetProp, const std::string& ElementName, bool Include);

// DrawText flags for an alignment (with DT_VCENTER and DT_EXPANDTABS).
UINT TextFlagsForAlignment(TControl* Control, TAlignment Alignment);
// The heights (alTop, alBottom) or widths (alLeft, alRight) of the visible children so aligned.
int SumAlignedControlSize(TWinControl* Parent, TAlign Align, bool CountGraphic);
TCustomFrame* LocateOwnerFrame(TComponent* C);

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

// Whether WM_SETFOCUS brought the focus to Self from another control of Self's own window (From,
// the window that lost it: Tab, a click, a move by the program), rather than the focus coming
// back with the window itself (activation, a box closing).
inline bool FocusFromOwnWindow(HWND From, HWND Self) {
  HWND top = GetAncestor(Self, GA_ROOT);
  return From && From != top && IsWindow(From) && GetAncestor(From, GA_ROOT) == top;
}

}  // namespace skin

#pragma once
// The measures of a skinned frame as pure functions: title icon size, screen snapping, the
// title-button row, the frame's hit codes, the maximized placement and the title-button fade
// steps. The provider fills the inputs from its form; the tests call them directly.
#include <cstdint>

#include "platform/user/user.h"
#include "classlib/controls.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "skin/forms/ex_border.h"
#include "skin/forms/title_fade.h"

namespace skin {

// A form's window and client rectangles as the frame painter needs them.
struct TkcFrameGeometry {
  int Width = 0, Height = 0;
  int ClientLeft = 0, ClientTop = 0, ClientWidth = 0, ClientHeight = 0;
  int Border = 0;   // the frame width of the window's style
  int Caption = 0;  // the caption height, 0 without a caption
};

// The title icon's side for a caption height: 1 up to 8, 8 up to 16, 16 above (and for odd
// negative heights below -100).
int TitleIconSizeFor(int Height);

// Puts Pos on Edge when the far side (Pos + Size) comes closer than Buffer to it.
void SnapCoordinate(int& Pos, int Edge, int Buffer, int Size);

// The area a form snaps to and is maximized in: its monitor's work area, or the whole monitor
// for a stay-on-top form.
TRect GetSnapArea(HWND Wnd, bool StayOnTop);

// What the window's system menu shows and allows, from the form's border style, icons and state.
struct TkcSysMenuInput {
  bool SystemMenu = true, Minimize = true, Maximize = true, Help = false;
  TBorderStyle Style = TBorderStyle::bsSizeable;
  TWindowState State = TWindowState::wsNormal;
  bool Iconic = false, MdiChild = false, MainForm = false;
  bool HasCloseCommand = true;  // the window's own system menu holds SC_CLOSE
};
struct TkcSystemMenuRights {
  bool MinVisible = false, MinEnabled = false;
  bool MaxVisible = false, MaxEnabled = false;
  bool RestoreVisible = false, RestoreEnabled = false;
  bool SizeVisible = false, SizeEnabled = false;
  bool MoveEnabled = false, CloseEnabled = false;
};
TkcSystemMenuRights SystemMenuRightsOf(const TkcSysMenuInput& In);

// The right-hand title buttons, placed right to left from the image's right edge.
struct TkcTitleRowInput {
  int ImageWidth = 0;
  int FrameWidth = 0;  // GetFormBorderWidth
  int BIRight = 0, BISpace = 0;
  bool Large = true;
  bool AlignTop = false;  // BIVALIGN 1 with large buttons: buttons start at the title's top
  int TitleTop = 0, TitleCenterY = 0;
  int ButtonHeight = 21;  // CloseButtonHeight
  int CloseWidth = 21, MaxWidth = 21, MinWidth = 21, HelpWidth = 21;
  bool SystemMenu = true, ShowMax = true, ShowMin = true, ShowHelp = false;
};
struct TkcTitleRow {
  TRect Close, Max, Min, Help;
  int LeftEdge = 0;  // x left of the last placed button
};
TkcTitleRow LayoutTitleRow(const TkcTitleRowInput& In);

// The frame's own hit codes for a point in window coordinates (no title buttons): sizing edges,
// caption, icon, menu line, size grip; HTCLIENT elsewhere.
struct TkcFrameHitInput {
  int Width = 0, Height = 0;
  int Border = 0;       // GetFormBorderWidth
  int Frame = 0;        // GetWindowFrameWidth
  int SysCaption = 0;   // the system caption height
  int Caption = 0;      // the provider's caption height
  int MenuHeight = 0, MenuLines = 0;
  bool Maximized = false, ThickFrame = false;
  TRect IconRect;
  bool GripShown = false;
  TPoint Grip;  // top-left of the grip image
};
int FrameHitTest(const TkcFrameHitInput& In, TPoint P);

// The maximized placement of a skinned form on a monitor area: the system frame A hangs outside
// on every side, and a taller skinned title E moves the form down and shortens it.
void MaximizedPlacement(const TRect& Area, int A, int E, POINT& MaxPosition, POINT& MaxSize);

}  // namespace skin

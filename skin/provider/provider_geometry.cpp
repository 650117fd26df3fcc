/*
 * Works out the places, hit codes and menu rights of a skinned frame. Each function stands alone
 * and keeps no state: the caller fills an input, and the result depends on that input only, except
 * in GetSnapArea, which asks the system about monitors.
 */
#include "skin/provider/provider_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "skin/core/skin_effects.h"

namespace skin {

int TitleIconSizeFor(int Height) {
  if (Height >= -100 && Height <= 8) return 1;
  if (Height >= 9 && Height <= 16) return 8;
  return 16;
}

// With Size 300, Edge 1000 and Buffer 20, a Pos of 690 ends 10 short of the edge and becomes 700.
// A gap of exactly Buffer does not snap.
void SnapCoordinate(int& Pos, int Edge, int Buffer, int Size) {
  if (std::abs(Pos + Size - Edge) < Buffer) Pos = Edge - Size;
}

TRect GetSnapArea(HWND Wnd, bool StayOnTop) {
  MONITORINFO mi;
  HMONITOR mon = MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST);
  if (mon && GetMonitorInfoA(mon, &mi)) {
    const RECT& r = StayOnTop ? mi.rcMonitor : mi.rcWork;
    return TRect(r.left, r.top, r.right, r.bottom);
  }
  // Without monitor data the primary monitor's work area is used, for stay-on-top forms as well.
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return TRect(work.left, work.top, work.right, work.bottom);
}

TkcSystemMenuRights SystemMenuRightsOf(const TkcSysMenuInput& In) {
  TkcSystemMenuRights r;
  const bool framed = In.Style == TBorderStyle::bsSingle || In.Style == TBorderStyle::bsSizeable;
  r.CloseEnabled = In.SystemMenu && In.HasCloseCommand;
  // A minimized window or an MDI child shows the item even without the maximize icon; MaxEnabled
  // still asks for that icon.
  r.MaxVisible = In.SystemMenu && (In.Iconic || In.MdiChild || (framed && In.Maximize));
  r.MinVisible = In.SystemMenu && (In.Iconic || In.MdiChild || (framed && In.Minimize));
  r.MaxEnabled = In.Maximize && (In.MdiChild || framed);
  r.MinEnabled = In.Minimize && (!In.Iconic || In.MainForm);
  // A minimized form can always be restored, a maximized one only if it has the maximize icon.
  r.RestoreEnabled = In.State == TWindowState::wsMinimized || (In.Maximize && In.State != TWindowState::wsNormal);
  r.RestoreVisible = In.SystemMenu && (In.MdiChild || framed);
  r.MoveEnabled = In.State != TWindowState::wsMaximized;
  r.SizeVisible = In.MdiChild || framed || In.Style == TBorderStyle::bsSizeToolWin;
  r.SizeEnabled = In.Style != TBorderStyle::bsSingle && !In.Iconic;
  return r;
}

TkcTitleRow LayoutTitleRow(const TkcTitleRowInput& In) {
  TkcTitleRow row;
  const int L = In.Large ? 1 : 0;
  // x is the right end of the free space and moves left with each button. Image width 400, BIRight
  // 5 and frame 4 give 391; a 21 wide Close takes 370..391, and a BISpace of 2 puts the next right
  // edge at 368. Small buttons get no space between them.
  int x = In.ImageWidth - In.BIRight - In.FrameWidth;
  auto place = [&](TRect& R, int W) {
    R.Right = x;
    R.Left = x - W;
    R.Top = (In.Large && In.AlignTop) ? In.TitleTop : In.TitleCenterY - In.ButtonHeight / 2;
    R.Bottom = R.Top + In.ButtonHeight;
    x = R.Left - In.BISpace * L;
  };
  // A hidden button gets a zero-width rectangle at x and takes no room in the row.
  auto empty = [&](TRect& R) { R = TRect(x, 0, x, 0); };
  if (In.SystemMenu) {
    place(row.Close, In.CloseWidth);
    if (In.ShowMax) place(row.Max, In.MaxWidth); else empty(row.Max);
    if (In.ShowMin) place(row.Min, In.MinWidth); else empty(row.Min);
    if (In.ShowHelp) {
      x -= 6;
      place(row.Help, In.HelpWidth);
    } else {
      empty(row.Help);
    }
  } else {
    empty(row.Close);
  }
  row.LeftEdge = x;
  return row;
}

int FrameHitTest(const TkcFrameHitInput& In, TPoint P) {
  // Sizing edges win over caption and client. The top edge is measured with Frame, the other three
  // with Border.
  if (!In.Maximized && In.ThickFrame) {
    int code = 0;
    if (P.Y < In.Frame) code = HTTOP;
    else if (P.Y > In.Height - In.Border) code = HTBOTTOM;
    if (P.X < In.Border) code = code == HTTOP ? HTTOPLEFT : code == HTBOTTOM ? HTBOTTOMLEFT : HTLEFT;
    else if (P.X > In.Width - In.Border) code = code == HTTOP ? HTTOPRIGHT : code == HTBOTTOM ? HTBOTTOMRIGHT : HTRIGHT;
    if (code) return code;
  }
  if (P.Y >= 0 && P.Y <= In.SysCaption + In.Frame) {
    if (P.Y >= In.Frame + In.SysCaption && P.Y <= In.Frame + In.Caption + In.MenuHeight && In.MenuHeight > 0)
      return HTMENU;
    if (P.X >= In.IconRect.Left && P.X < In.IconRect.Right && P.Y >= In.IconRect.Top && P.Y < In.IconRect.Bottom)
      return HTSYSMENU;
    return HTCAPTION;
  }
  // With SysCaption 20, Frame 4 and one menu line of 20, the client begins below 44, and rows 25
  // to 44 fall through to HTMENU.
  if (P.Y > In.SysCaption + In.Frame + In.MenuLines * In.MenuHeight) {
    // strictly below and right of the grip image's corner
    if (In.GripShown && P.Y > In.Grip.Y && P.X > In.Grip.X) return HTBOTTOMRIGHT;
    return HTCLIENT;
  }
  return HTMENU;
}

void MaximizedPlacement(const TRect& Area, int A, int E, POINT& MaxPosition, POINT& MaxSize) {
  // For an area of 1920 x 1040 at 0,0 with A 8 and E 10, the position is -8,2 and the size 1936 x
  // 1046. The bottom lands on 1048, still A below the area.
  MaxPosition = POINT{Area.Left - A, Area.Top + E - A};
  MaxSize = POINT{Area.Width() + 2 * A, Area.Height() + 2 * A - E};
}

}  // namespace skin

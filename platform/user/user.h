/*
 * Declares the window calls, structures and numeric values through which the program creates
 * windows and receives input. A registered class supplies the window procedure and CreateWindowExA
 * makes a window of it. Posted messages travel from the queue through GetMessageA,
 * TranslateMessage and DispatchMessageA to that procedure, while SendMessageA calls for an answer
 * at once; what the procedure does not handle goes to DefWindowProcA. Invalidated areas come back
 * as WM_PAINT, answered between BeginPaint and EndPaint. Windows, menus, icons, hooks and monitors
 * are opaque handles, and several parameters carry small integers in place of pointers.
 */
#pragma once
// The window system: classes, windows, messages, queues, timers, hooks, focus,
// painting and the non-client protocol, with the semantics of the Windows API
// the rest of the program is written against. Text is UTF-8 (our ANSI code page).
#include <functional>
#include <string>

#include "platform/core/windef.h"
#include "platform/gdi/gdi.h"

// Each handle points to its own incomplete struct, so the compiler rejects an HMENU passed where
// an HWND is wanted. Nothing here can be dereferenced.
struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
// Cursors and icons share one handle type, so the compiler does not tell them apart.
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HHOOK__;
using HHOOK = HHOOK__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// The pointer value is not an address: sysinfo.cpp stores the monitor's list index plus one in it.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

using ULONG_PTR = uintptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// The cast to SHORT keeps the sign, which matters on monitors left of or above the primary one: a
// low word of 0xFFF6 is -10, not 65526.
inline constexpr SHORT GET_X_LPARAM(LPARAM l) { return SHORT(LOWORD(DWORD_PTR(l))); }
inline constexpr SHORT GET_Y_LPARAM(LPARAM l) { return SHORT(HIWORD(DWORD_PTR(l))); }
// The wheel turn is signed and sits in the high word: 0xFF880000 gives 0xFF88, which is -120, one
// notch towards the user.
inline constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM w) { return SHORT(HIWORD(w)); }
// Wheel messages share wParam between the turn and the key flags, so the MK_ bits must be taken
// from the low word before they are tested.
inline constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }
// For a child window the menu argument of CreateWindowExA carries the control's identifier; this
// makes the cast. The result is not a menu and must not be passed to menu calls.
inline HMENU MenuFromId(UINT_PTR id) { return reinterpret_cast<HMENU>(id); }

// ---- messages ----
constexpr UINT
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
  WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
  WM_SETTINGCHANGE = 0x001A, WM_ACTIVATEAPP = 0x001C, WM_FONTCHANGE = 0x001D,
  WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021,
  WM_GETMINMAXINFO = 0x0024, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C,
  WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGING = 0x0046,
  WM_WINDOWPOSCHANGED = 0x0047, WM_COPYDATA = 0x004A, WM_NOTIFY = 0x004E,
  WM_HELP = 0x0053, WM_CONTEXTMENU = 0x007B, WM_STYLECHANGING = 0x007C, WM_STYLECHANGED = 0x007D,
  WM_GETICON = 0x007F, WM_SETICON = 0x0080, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
  WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086,
  WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4,
  WM_NCRBUTTONUP = 0x00A5, WM_NCRBUTTONDBLCLK = 0x00A6, WM_NCMBUTTONDOWN = 0x00A7,
  WM_NCMBUTTONUP = 0x00A8, WM_NCMBUTTONDBLCLK = 0x00A9,
  WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
  WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
  WM_KEYLAST = 0x0109, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENU = 0x0116,
  WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_MENUCHAR = 0x0120, WM_ENTERIDLE = 0x0121,
  WM_UNINITMENUPOPUP = 0x0125, WM_CHANGEUISTATE = 0x0127, WM_UPDATEUISTATE = 0x0128,
  WM_QUERYUISTATE = 0x0129,
  WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
  WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
  WM_CTLCOLORSTATIC = 0x0138,
  WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_MOUSELAST = 0x020A,
  WM_PARENTNOTIFY = 0x0210, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212,
  WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215, WM_MOVING = 0x0216,
  WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_MOUSEHOVER = 0x02A1,
  WM_MOUSELEAVE = 0x02A3, WM_NCMOUSELEAVE = 0x02A2, WM_CUT = 0x0300, WM_COPY = 0x0301,
  WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304, WM_PRINT = 0x0317,
  WM_PRINTCLIENT = 0x0318, WM_THEMECHANGED = 0x031A, WM_USER = 0x0400, WM_APP = 0x8000;

// ---- styles ----
constexpr DWORD
  WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
  WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000, WS_CHILDWINDOW = WS_CHILD,
  WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
  WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU,
  WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004, WS_EX_TOPMOST = 0x00000008,
  WS_EX_ACCEPTFILES = 0x00000010, WS_EX_TRANSPARENT = 0x00000020, WS_EX_MDICHILD = 0x00000040,
  WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100, WS_EX_CLIENTEDGE = 0x00000200,
  WS_EX_CONTEXTHELP = 0x00000400, WS_EX_RIGHT = 0x00001000, WS_EX_RTLREADING = 0x00002000,
  WS_EX_LEFTSCROLLBAR = 0x00004000, WS_EX_LAYOUTRTL = 0x00400000, WS_EX_CONTROLPARENT = 0x00010000, WS_EX_STATICEDGE = 0x00020000,
  WS_EX_APPWINDOW = 0x00040000, WS_EX_LAYERED = 0x00080000, WS_EX_NOACTIVATE = 0x08000000,
  CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
  CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200, CS_SAVEBITS = 0x0800,
  CS_GLOBALCLASS = 0x4000, CS_DROPSHADOW = 0x00020000;

// Negative indices name the built-in fields, since the Windows API uses offsets from 0 up for a
// window's extra bytes. Window and class indices are separate sets: -12 is GWL_ID for a window and
// GCLP_HCURSOR for a class.
constexpr int
  GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12, GWL_STYLE = -16,
  GWL_EXSTYLE = -20, GWL_USERDATA = -21,
  GWLP_WNDPROC = -4, GWLP_HINSTANCE = -6, GWLP_HWNDPARENT = -8, GWLP_ID = -12, GWLP_USERDATA = -21,
  GCL_STYLE = -26, GCLP_HBRBACKGROUND = -10, GCLP_HCURSOR = -12, GCLP_WNDPROC = -24;

// Most of these bits switch something off, so flags of 0 asks for a move, a resize, a new stacking
// place and activation together. SWP_DRAWFRAME and SWP_NOREPOSITION are second names for existing
// bits.
constexpr UINT
  SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100, SWP_NOOWNERZORDER = 0x0200,
  SWP_NOSENDCHANGING = 0x0400, SWP_DEFERERASE = 0x2000, SWP_ASYNCWINDOWPOS = 0x4000,
  SWP_DRAWFRAME = SWP_FRAMECHANGED, SWP_NOREPOSITION = SWP_NOOWNERZORDER;
// The same value as a null handle, so a null insertAfter means the top of the stacking order;
// SWP_NOZORDER is what leaves the order alone.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
// This and the next two are marker values, not windows, and must not be dereferenced or looked up
// as handles.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(intptr_t(-3));
// A target for messages meant for every top-level window, not a handle that queries can use.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(intptr_t(0xFFFF));

// The smallest int, -2147483648, so it cannot be confused with a real negative coordinate such as
// -1.
constexpr int CW_USEDEFAULT = int(0x80000000);

// Several sets share these small numbers: show commands, the WM_SHOWWINDOW reason, the WM_SIZE
// kind, the WM_ACTIVATE state and the WM_MOUSEACTIVATE answer. The value 1 occurs in each of them,
// so a constant has meaning only with its own message or call.
constexpr int
  SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
  SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10,
  SW_PARENTCLOSING = 1, SW_PARENTOPENING = 3,
  SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2,
  WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2,
  MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;

// Answers to WM_NCHITTEST. The eight resizing edges and corners are contiguous, HTLEFT 10 to
// HTBOTTOMRIGHT 17, so a range test covers them. HTTRANSPARENT and HTERROR are negative, so the
// result has to be read as signed.
constexpr int
  HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
  HTGROWBOX = 4, HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8,
  HTREDUCE = 8, HTMAXBUTTON = 9, HTZOOM = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
  HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17,
  HTBORDER = 18, HTOBJECT = 19, HTCLOSE = 20, HTHELP = 21;

// The system uses the low four bits of the WM_SYSCOMMAND wParam itself, so mask with 0xFFF0 before
// comparing: 0xF012 becomes 0xF010, SC_MOVE.
constexpr UINT
  SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
  SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060, SC_VSCROLL = 0xF070,
  SC_HSCROLL = 0xF080, SC_MOUSEMENU = 0xF090, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120,
  SC_TASKLIST = 0xF130, SC_CONTEXTHELP = 0xF180;

// Four unrelated flag sets, for RedrawWindow, WM_PRINT, GetDCEx and ScrollWindowEx. The same bit
// means different things in each: 0x0004 is RDW_ERASE, PRF_CLIENT and SW_ERASE. The SW_ names here
// are not show commands.
constexpr UINT
  RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004, RDW_VALIDATE = 0x0008,
  RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020, RDW_NOCHILDREN = 0x0040,
  RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100, RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400,
  RDW_NOFRAME = 0x0800,
  PRF_CHECKVISIBLE = 0x0001, PRF_NONCLIENT = 0x0002, PRF_CLIENT = 0x0004, PRF_ERASEBKGND = 0x0008,
  PRF_CHILDREN = 0x0010, PRF_OWNED = 0x0020,
  DCX_WINDOW = 0x0001, DCX_CACHE = 0x0002, DCX_PARENTCLIP = 0x0020, DCX_CLIPSIBLINGS = 0x0010,
  DCX_CLIPCHILDREN = 0x0008, DCX_EXCLUDERGN = 0x0040, DCX_INTERSECTRGN = 0x0080,
  DCX_LOCKWINDOWUPDATE = 0x0400, DCX_VALIDATE = 0x00200000,
  SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004;

// PM_NOREMOVE is 0 and cannot be tested as a bit; the absence of PM_REMOVE is what leaves the
// message queued.
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
// The buttons and keys held while a mouse message was generated, combined as bits: a left drag
// with Ctrl held is 1 + 8 = 9.
constexpr UINT MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10;
// The turn of one wheel notch. With the 3 lines that SPI_GETWHEELSCROLLLINES reports, a turn of
// -240 is two notches, or 6 lines down. Finer wheels may send smaller steps, which a handler has
// to add up.
constexpr int WHEEL_DELTA = 120;

// The WH_ values choose the kind of hook in SetWindowsHookExA; the HCBT_ values arrive as the code
// argument of a WH_CBT hook and say which event is about to happen.
constexpr int
  WH_CBT = 5, WH_GETMESSAGE = 3, WH_CALLWNDPROC = 4,
  HCBT_MOVESIZE = 0, HCBT_MINMAX = 1, HCBT_QS = 2, HCBT_CREATEWND = 3, HCBT_DESTROYWND = 4,
  HCBT_ACTIVATE = 5, HCBT_CLICKSKIPPED = 6, HCBT_KEYSKIPPED = 7, HCBT_SYSCOMMAND = 8,
  HCBT_SETFOCUS = 9;

// GW_ values go to GetWindow and GA_ values to GetAncestor; the numbers overlap, so mixing them
// compiles and gives another window.
constexpr UINT
  GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5,
  GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;

// TME_CANCEL is combined with the kinds of tracking to stop, for example TME_CANCEL | TME_LEAVE.
constexpr DWORD TME_HOVER = 1, TME_LEAVE = 2, TME_NONCLIENT = 0x10, TME_QUERY = 0x40000000, TME_CANCEL = 0x80000000;
// Asks for the system's hover time, which SPI_GETMOUSEHOVERTIME reports as 400 milliseconds.
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Indices for GetSystemMetrics. SM_CXFIXEDFRAME repeats SM_CXDLGFRAME and SM_CXSIZEFRAME repeats
// SM_CXFRAME, as do their vertical partners, so a switch can name just one of each pair.
constexpr int
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
  SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CXFIXEDFRAME = 7, SM_CYDLGFRAME = 8,
  SM_CYFIXEDFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12,
  SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17,
  SM_MOUSEPRESENT = 19, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23,
  SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32,
  SM_CXSIZEFRAME = 32, SM_CYFRAME = 33, SM_CYSIZEFRAME = 33, SM_CXMINTRACK = 34,
  SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CXICONSPACING = 38,
  SM_CYICONSPACING = 39, SM_MENUDROPALIGNMENT = 40, SM_CXEDGE = 45, SM_CYEDGE = 46,
  SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51, SM_CXSMSIZE = 52, SM_CYSMSIZE = 53,
  SM_CXMENUSIZE = 54, SM_CYMENUSIZE = 55, SM_CXMINIMIZED = 57, SM_CYMINIMIZED = 58,
  SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60, SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62,
  SM_CXDRAG = 68, SM_CYDRAG = 69, SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72,
  SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78,
  SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80, SM_MOUSEWHEELPRESENT = 75;


// Actions for SystemParametersInfoA. The type behind its untyped pointer depends on the action: a
// RECT for SPI_GETWORKAREA, a NONCLIENTMETRICSA for SPI_GETNONCLIENTMETRICS, and one BOOL, int or
// UINT for most others.
constexpr UINT
  SPI_GETBORDER = 0x0005, SPI_GETWORKAREA = 0x0030, SPI_GETNONCLIENTMETRICS = 0x0029,
  SPI_GETANIMATION = 0x0048, SPI_SETANIMATION = 0x0049, SPI_GETMENUANIMATION = 0x1002,
  SPI_GETCOMBOBOXANIMATION = 0x1004, SPI_GETTOOLTIPANIMATION = 0x1016, SPI_GETTOOLTIPFADE = 0x1018,
  SPI_GETDRAGFULLWINDOWS = 0x0026, SPI_GETKEYBOARDCUES = 0x100A, SPI_GETFLATMENU = 0x1022,
  SPI_GETWHEELSCROLLLINES = 0x0068, SPI_GETMOUSEHOVERTIME = 0x0066;

// ---- virtual keys ----
constexpr UINT
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
  VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75,
  VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;

// ---- scroll bars ----
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
// Horizontal and vertical names share numbers, so one handler can serve both WM_HSCROLL and
// WM_VSCROLL.
constexpr int
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
  SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
  SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
// SIF_ALL is 0x17 and leaves out SIF_DISABLENOSCROLL (0x8), which is a request to grey the bar
// instead of hiding it and not a field to transfer.
constexpr UINT
  SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
  SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// ---- menus ----
constexpr UINT
  MF_STRING = 0x0000, MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
  MF_ENABLED = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000,
  MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040,
  MF_OWNERDRAW = 0x0100, MF_HILITE = 0x0080, MF_DEFAULT = 0x1000, MF_RIGHTJUSTIFY = 0x4000,
  MFT_RADIOCHECK = 0x0200, MF_SYSMENU = 0x2000, MFT_RIGHTORDER = 0x2000,
  MN_GETHMENU = 0x01E1, MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3,
  MIIM_STATE = 0x1, MIIM_ID = 0x2, MIIM_SUBMENU = 0x4, MIIM_CHECKMARKS = 0x8, MIIM_TYPE = 0x10,
  MIIM_DATA = 0x20, MIIM_STRING = 0x40, MIIM_BITMAP = 0x80, MIIM_FTYPE = 0x100,
  TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
  TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
  TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_NONOTIFY = 0x0080,
  TPM_RETURNCMD = 0x0100, ODT_MENU = 1, ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4,
  ODS_CHECKED = 0x8, ODS_FOCUS = 0x10, ODS_DEFAULT = 0x20, ODS_HOTLIGHT = 0x40, ODS_INACTIVE = 0x80,
  ODS_NOACCEL = 0x100, ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;

// ---- message boxes ----
constexpr UINT
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100, MB_APPLMODAL = 0,
  MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_TOPMOST = 0x40000;
// The numbers start at 1, which leaves 0 free as the failure result of a message box.
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8;

// ---- cursors ----
constexpr uintptr_t
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651,
  IDI_APPLICATION = 32512;

// ---- layered windows ----
constexpr DWORD LWA_COLORKEY = 1, LWA_ALPHA = 2, ULW_COLORKEY = 1, ULW_ALPHA = 2, ULW_OPAQUE = 4;

// ---- structures ----
struct MSG {
  // Null for a message posted to a thread; such a message has no window procedure to go to, so the
  // message loop must handle it itself.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Milliseconds on a clock that wraps round, so compare two times by unsigned subtraction and not
  // by which is greater.
  DWORD time = 0;
  POINT pt;
  DWORD lPrivate = 0;  // carries the text of an injected key press to TranslateMessage
};
using LPMSG = MSG*;

struct WNDCLASSA {
  UINT style = 0;
  // Receives the messages of every window of the class, beginning during CreateWindowExA, before
  // the caller has the new handle.
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  // Extra bytes per window, as distinct from cbClsExtra, which the windows of the class share.
  // They are reached with indices from 0 up.
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  // In the Windows API this may also be a system colour index plus one cast to a brush, and null
  // leaves the erasing to the window's own WM_ERASEBKGND.
  HBRUSH hbrBackground = nullptr;
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
};
struct WNDCLASSEXA {
  // Filled in by default, so a declared variable already has the right size; clearing the struct
  // with memset would lose it.
  UINT cbSize = sizeof(WNDCLASSEXA);
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
  HICON hIconSm = nullptr;
};

struct CREATESTRUCTA {
  // The last argument of CreateWindowExA, handed through untouched; it is the usual way to give a
  // window procedure its object during WM_NCCREATE.
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  // Declared in the reverse of the order in which CreateWindowExA takes them, so a positional
  // initialiser has to list them backwards.
  int cy = 0, cx = 0, y = 0, x = 0;
  LONG style = 0;
  LPCSTR lpszName = nullptr;
  LPCSTR lpszClass = nullptr;  // a class name, or an atom in the low word
  DWORD dwExStyle = 0;
};
struct CBT_CREATEWNDA {
  // The hook gets a pointer to the creation data, so that in the Windows protocol it can change
  // position and size before the window appears.
  CREATESTRUCTA* lpcs = nullptr;
  HWND hwndInsertAfter = nullptr;
};
struct CBTACTIVATESTRUCT {
  BOOL fMouse = FALSE;
  HWND hWndActive = nullptr;
};
// Sent with WM_WINDOWPOSCHANGING, where the receiver may alter the fields to change the outcome,
// and with WM_WINDOWPOSCHANGED, where the change has already been made. Fields whose SWP_NO bit is
// set in flags carry no request.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};
struct NCCALCSIZE_PARAMS {
  // The meaning changes during WM_NCCALCSIZE with wParam TRUE. On entry the entries are the new
  // window rectangle, the old window rectangle and the old client rectangle; on return the first
  // must hold the new client rectangle.
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};
struct MINMAXINFO {
  // Filled with defaults before WM_GETMINMAXINFO is sent, so a handler changes just the limits it
  // cares about. The maximised size and the tracking limits are separate: the latter bound
  // resizing by the user.
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
struct STYLESTRUCT {
  // In WM_STYLECHANGING the receiver may edit styleNew before it takes effect; in WM_STYLECHANGED
  // both values are a report.
  DWORD styleOld = 0, styleNew = 0;
};
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  // Nonzero when the background has not been erased, in which case the painting code must fill it.
  BOOL fErase = FALSE;
  // The bounding box of the area to repaint, in client coordinates. The update region itself may
  // be smaller.
  RECT rcPaint;
  BOOL fRestore = FALSE, fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  // Says which fields below take part, in both directions: a get call without SIF_POS does not
  // deliver nPos.
  UINT fMask = 0;
  int nMin = 0, nMax = 0;
  // With a page set, the largest reachable position is nMax - nPage + 1: a range of 0 to 99 with a
  // page of 10 stops at 90.
  UINT nPage = 0;
  // nTrackPos is the live position during a thumb drag. The scroll message carries only 16 bits of
  // it, so long ranges have to read it here.
  int nPos = 0, nTrackPos = 0;
};
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  // In the Windows API a tracking request is used up when its message is delivered, so it has to
  // be made again for the next hover or leave.
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};
struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  // Belongs to the sender and is valid only while WM_COPYDATA is being handled; a receiver that
  // needs the data later must copy it.
  LPVOID lpData = nullptr;
};
// The common head of WM_NOTIFY data. Larger notification structs must begin with it, since the
// receiver reads code first and then casts to the full type.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  // rcMonitor is the whole monitor and rcWork the part left for windows. Both are in desktop
  // coordinates, so left and top can be negative.
  RECT rcMonitor, rcWork;
  DWORD dwFlags = 0;
};
// MONITORINFO followed by the monitor's device name ("\\.\DISPLAY1" ...).
struct MONITORINFOEXA : MONITORINFO {
  // Runs after the base initialiser has stored the smaller size. Without the larger value
  // GetMonitorInfoA would treat the struct as a plain MONITORINFO and leave szDevice empty.
  MONITORINFOEXA() { cbSize = sizeof(MONITORINFOEXA); }
  char szDevice[32] = {};
};
// Alternatives and not bits. They matter only when no monitor overlaps the given area;
// MonitorFromRect otherwise ignores them.
constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
using MONITORENUMPROC = BOOL (*)(HMONITOR Monitor, HDC Dc, RECT* Rect, LPARAM Data);
struct MENUITEMINFOA {
  UINT cbSize = sizeof(MENUITEMINFOA);
  // fMask chooses which of the other fields are read or written, so a field set without its MIIM_
  // bit has no effect.
  UINT fMask = 0, fType = 0, fState = 0, wID = 0;
  HMENU hSubMenu = nullptr;
  HBITMAP hbmpChecked = nullptr, hbmpUnchecked = nullptr;
  ULONG_PTR dwItemData = 0;
  LPSTR dwTypeData = nullptr;
  // When text is fetched this is the buffer size going in and the text length coming out, so it
  // must be set again before each call that reuses the struct.
  UINT cch = 0;
  HBITMAP hbmpItem = nullptr;
};
struct MEASUREITEMSTRUCT {
  // itemWidth and itemHeight are the answer: the receiver of WM_MEASUREITEM fills them in, the
  // other fields identify the item.
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemWidth = 0, itemHeight = 0;
  ULONG_PTR itemData = 0;
};
struct DRAWITEMSTRUCT {
  // itemAction holds ODA_ bits, the reason for drawing, and itemState holds ODS_ bits, how the
  // item must look. Both may combine several bits.
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemAction = 0, itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem;
  ULONG_PTR itemData = 0;
};
// The initialisers are part of the result: SystemParametersInfoA fills the fonts and a few sizes,
// and the remaining fields reach the caller with the values given here. New fields belong at the
// end, because shorter callers receive a leading part of the struct.
struct NONCLIENTMETRICSA {
  UINT cbSize = sizeof(NONCLIENTMETRICSA);
  int iBorderWidth = 1, iScrollWidth = 17, iScrollHeight = 17, iCaptionWidth = 18, iCaptionHeight = 18;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth = 12, iSmCaptionHeight = 15;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth = 18, iMenuHeight = 18;
  LOGFONTA lfMenuFont, lfStatusFont, lfMessageFont;
};

// ---- classes ----
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
// In the Windows API this fails while a window of the class still exists, so the windows must be
// destroyed first.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE inst);
BOOL GetClassInfoA(HINSTANCE inst, LPCSTR className, WNDCLASSA* out);
int GetClassNameA(HWND hwnd, LPSTR buf, int size);
// Returns 32 bits, which cannot hold a 64-bit pointer; keep to numeric fields such as GCL_STYLE.
DWORD GetClassLongA(HWND hwnd, int index);
DWORD SetClassLongA(HWND hwnd, int index, LONG value);
ATOM GetClassAtom(HWND hwnd);  // the atom of the window's class (0x8000 menus, 0x8002 dialogs)
// Packs the atom into the pointer itself, so the result can be passed as a class name but must
// never be read as a string.
inline constexpr LPCSTR MAKEINTATOM(ATOM a) { return reinterpret_cast<LPCSTR>(uintptr_t(a)); }
// True when the value fits in 16 bits and so is a number instead of text: 32512 (IDC_ARROW)
// shifted right by 16 is 0. Test this before reading any class or resource name.
inline constexpr bool IS_INTRESOURCE(LPCSTR p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

// ---- windows ----
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param);
// The same as CreateWindowExA with an extended style of 0.
inline HWND CreateWindowA(LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int w, int h, HWND parent,
                          HMENU menu, HINSTANCE inst, LPVOID param) {
  return CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a popup
HWND SetParent(HWND child, HWND newParent);
// GA_PARENT follows parents alone, whereas GetParent may also answer with an owner; GA_ROOTOWNER
// follows both up to the top.
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
// By the Windows contract the callback returns TRUE to go on and FALSE to stop.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
// The pointer-sized form, needed for GWLP_WNDPROC and GWLP_USERDATA on 64-bit builds, where the
// LONG variants would cut the value.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND dlg, int id);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// Size counts bytes including the closing zero. With UTF-8 text one character can take several
// bytes, so the count is not a number of characters.
int GetWindowTextA(HWND hwnd, LPSTR buf, int size);
int GetWindowTextLengthA(HWND hwnd);
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);
// Use this for a procedure obtained from GWLP_WNDPROC instead of calling it directly, because it
// may be a value made by CreateProcInstance.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window procedures bound to an object: a value that can stand in GWL_WNDPROC and be called
// through CallWindowProc (and by the window system), carrying its own state.
using ProcInstanceFn = LRESULT (*)(void* self, HWND, UINT, WPARAM, LPARAM);
WNDPROC CreateProcInstance(ProcInstanceFn fn, void* self);
// Put the earlier procedure back in the window first; a window still holding this value would send
// its next message to a freed instance.
void FreeProcInstance(WNDPROC proc);

// ---- geometry and state ----
BOOL GetWindowRect(HWND hwnd, RECT* r);   // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* r);   // (0,0,width,height) of the client area
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
// A null window stands for the screen. A RECT can be converted as two points with count = 2.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count);
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);
// Works from the client rectangle outwards: the caller passes the client area it wants and gets
// the window rectangle to create.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle);
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);  // the window owns rgn afterwards
int GetWindowRgn(HWND hwnd, HRGN out);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, POINT* pos, SIZE* size, HDC src, POINT* srcPos,
                         COLORREF key, const BLENDFUNCTION* blend, DWORD flags);
BOOL LayeredWindowsAvailable();

// ---- messages and queues ----
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so anything lParam points to must outlive the call;
// pointers to local variables do not.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a request to stop and does not end the loop itself: GetMessageA answers 0 when it
// retrieves WM_QUIT.
void PostQuitMessage(int exitCode);
// The result has three cases in the Windows API: 0 for WM_QUIT, -1 for an error, otherwise a
// message. A loop that tests merely for nonzero runs on after an error.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL WaitMessage();
BOOL InSendMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();
// The same name yields the same number throughout a session, so parties that agree on a name can
// talk. The number is not a constant and cannot be a case label.
UINT RegisterWindowMessageA(LPCSTR name);
DWORD GetCurrentUiThreadId();  // the id PostThreadMessage and GetWindowThreadProcessId use
// Runs the calling thread's messages while Pending answers true, for at most BoundMs of the
// message clock (waiting for the next message or timer in between). True when Pending ended
// before the bound; WM_QUIT stays queued and ends the wait. A wait at session end uses it, so
// that a condition that never clears cannot hold the session up.
BOOL PumpMessagesWhile(const std::function<bool()>& Pending, DWORD BoundMs);

// ---- timers ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// Takes the same window and id pair that set the timer. A WM_TIMER already queued may still arrive
// afterwards.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- hooks ----
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE mod, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Each hook should pass the event on with this call and return its result, or hooks installed
// earlier do not see it.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- focus, activation, capture, input state ----
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// The key state as of the message being handled, whereas GetAsyncKeyState asks for the state now.
// The result is negative while the key is down, and its lowest bit is the toggle of keys such as
// Caps Lock.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetCursorPos(POINT* p);
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The IDC_ constants are integers, so they need a cast to LPCSTR here and travel as numbers, as
// IS_INTRESOURCE recognises.
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name);
HICON LoadIconA(HINSTANCE inst, LPCSTR name);
// Works as a counter and not a switch: two hides need two shows before the cursor appears again.
int ShowCursor(BOOL show);
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
BOOL DragDetect(HWND hwnd, POINT pt);
BOOL MessageBeep(UINT type);
BOOL CreateCaret(HWND hwnd, HBITMAP bmp, int w, int h);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* p);
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);

// ---- painting ----
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Must follow every BeginPaint with the same struct, which holds the device context to give back.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Pairs with GetDC, GetWindowDC and GetDCEx. A context from BeginPaint is returned by EndPaint
// instead.
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
// A null rectangle marks the whole client area. Painting happens later through WM_PAINT, so
// several calls merge into one repaint.
BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* r);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// Sends WM_PAINT at once if an area is pending, without waiting for the queue, and does nothing
// otherwise.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* r, HRGN rgn, UINT flags);
BOOL LockWindowUpdate(HWND hwnd);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags);
BOOL DrawCaptionFrame(HWND hwnd, HDC dc);  // the default frame look, for WM_NCPAINT
// The outline of a window being dragged (screen coordinates), drawn above every window of the
// desktop; a frame that moves only its outline while the button is held shows it with each step
// and hides it when the drag ends. Showing it again moves it.
void ShowDragOutline(const RECT& Screen);
void HideDragOutline();
BOOL DrawMenuBar(HWND hwnd);

// ---- scroll bars ----
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// The two single-arrow values are bits: 1 for the left or up arrow, 2 for the right or down one,
// and 3 disables both.
constexpr UINT ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3;
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
// Flat scroll bars: the window's bars are drawn without raised edges until UninitializeFlatSB.
BOOL InitializeFlatSB(HWND hwnd);
BOOL UninitializeFlatSB(HWND hwnd);

// ---- menus ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
// In the Windows API submenus go with the menu, so a submenu that is to survive must be detached
// with RemoveMenu first.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSub, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT pos, UINT flags, UINT_PTR idOrSub, LPCSTR text);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* mii);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* mii);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* mii);
BOOL ModifyMenuA(HMENU menu, UINT pos, UINT flags, UINT_PTR idOrSub, LPCSTR text);
BOOL RemoveMenu(HMENU menu, UINT pos, UINT flags);
// Destroys the submenu of the removed item too, while RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU menu, UINT pos, UINT flags);
int GetMenuItemCount(HMENU menu);
// An item that opens a submenu has no id of its own and gives UINT(-1) by the Windows contract.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buf, int size, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* r);
// With TPM_RETURNCMD the result is the id of the chosen item, or 0 for none, so it must not be
// treated as plain true or false.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* r);
BOOL EndMenu();

// ---- system ----
int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
// Monitors come from the display (XRandR on X11); a handle stays valid while the set of monitors
// does not change.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(const RECT* r, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR mon, MONITORINFO* mi);  // MONITORINFO or MONITORINFOEXA by cbSize
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
// The screen rectangle of the taskbar button of the window's top-level window, when the desktop's
// taskbar tells where it is; FALSE otherwise (no taskbar, or one that does not say).
BOOL GetTaskbarButtonRect(HWND hwnd, RECT* r);
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// For these formats IsClipboardFormatAvailable gives one shared answer for CF_TEXT and
// CF_UNICODETEXT, while handles exist for the two picture formats alone; text goes through
// SetClipboardText and GetClipboardText.
constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_PALETTE = 9, CF_UNICODETEXT = 13;
// Picture formats (CF_BITMAP, CF_PALETTE) stay within the program. SetClipboardData needs the
// clipboard open; the clipboard owns the GDI object from then on and deletes it when it is
// emptied or the format is set again. GetClipboardData lends the object (null when absent).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The caller must not delete the result or keep it beyond the next EmptyClipboard or
// SetClipboardData, which may delete it.
HANDLE GetClipboardData(UINT format);
// Text clipboard in UTF-8 (the whole program's text model); the display backend carries it
// to the desktop.
bool SetClipboardText(const std::string& text);
bool GetClipboardText(std::string* text);

// Dialog and menu class atoms, compared as numbers by hooks.
constexpr ATOM MENU_CLASS_ATOM = 0x8000;
constexpr ATOM DIALOG_CLASS_ATOM = 0x8002;

// ---- rectangles ----
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL OffsetRect(RECT* r, int dx, int dy);
// Returns FALSE and sets dst to all zeros when nothing is shared. Null arguments also give FALSE
// but leave dst as it was.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);
// A null pointer or a rectangle with its edges crossed counts as empty too.
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
BOOL EqualRect(const RECT* a, const RECT* b);
UINT GetDoubleClickTime();

#pragma once
// The standard window classes ("BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX",
// "SCROLLBAR", "msctls_progress32", "msctls_updown32"), the dialog class "#32770" with
// templates built in code, IsDialogMessage keyboard navigation and the message box. Each class
// paints a plain look of its own; a skin replaces it by subclassing. Text is UTF-8 and every
// text position (EM_GETSEL, caret) counts bytes of it, always on a character boundary.
#include <string>
#include <vector>

#include "platform/core/systime.h"
#include "platform/user/icon.h"  // IMAGE_BITMAP, IMAGE_ICON
#include "platform/user/user.h"

// Registers every class of this library once; safe to call again. CreateWindowEx of these
// class names needs it (the class library and the dialog functions call it themselves).
void RegisterControlClasses();

// ---- notifications shared by all ----
constexpr UINT WM_CTLCOLOR_FIRST = WM_CTLCOLORMSGBOX;
constexpr UINT
  DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
  DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
  DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080,
  DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5;

// ---- BUTTON ----
constexpr DWORD
  BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
  BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
  BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20,
  BS_LEFT = 0x100, BS_RIGHT = 0x200, BS_CENTER = 0x300, BS_TOP = 0x400, BS_BOTTOM = 0x800,
  BS_VCENTER = 0xC00, BS_PUSHLIKE = 0x1000, BS_MULTILINE = 0x2000, BS_FLAT = 0x8000;
constexpr UINT
  BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
  BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5, BM_GETIMAGE = 0x00F6, BM_SETIMAGE = 0x00F7;
constexpr UINT BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8;
constexpr UINT BN_CLICKED = 0, BN_PAINT = 1, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;

// ---- STATIC ----
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BLACKRECT = 0x4, SS_GRAYRECT = 0x5,
                SS_WHITERECT = 0x6, SS_BLACKFRAME = 0x7, SS_GRAYFRAME = 0x8, SS_WHITEFRAME = 0x9, SS_SIMPLE = 0xB,
                SS_LEFTNOWORDWRAP = 0xC, SS_OWNERDRAW = 0xD, SS_BITMAP = 0xE, SS_ETCHEDHORZ = 0x10,
                SS_ETCHEDVERT = 0x11, SS_ETCHEDFRAME = 0x12, SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100,
                SS_CENTERIMAGE = 0x200, SS_SUNKEN = 0x1000, SS_EDITCONTROL = 0x2000, SS_ENDELLIPSIS = 0x4000;
constexpr UINT STM_SETICON = 0x0170, STM_GETICON = 0x0171, STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173;
constexpr UINT STN_CLICKED = 0, STN_DBLCLK = 1;

// ---- EDIT ----
constexpr DWORD
  ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
  ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
  ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr UINT
  EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
  EM_SETRECTNP = 0x00B4, EM_SCROLL = 0x00B5, EM_LINESCROLL = 0x00B6, EM_SCROLLCARET = 0x00B7,
  EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB,
  EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4, EM_LIMITTEXT = 0x00C5,
  EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_LINEFROMCHAR = 0x00C9, EM_SETPASSWORDCHAR = 0x00CC,
  EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF,
  EM_GETPASSWORDCHAR = 0x00D2, EM_SETMARGINS = 0x00D3, EM_GETLIMITTEXT = 0x00D5,
  EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;
constexpr UINT
  EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
  EN_ERRSPACE = 0x0500, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602;

// ---- LISTBOX ----
constexpr DWORD
  LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_NOREDRAW = 0x4, LBS_MULTIPLESEL = 0x8,
  LBS_OWNERDRAWFIXED = 0x10, LBS_OWNERDRAWVARIABLE = 0x20, LBS_HASSTRINGS = 0x40,
  LBS_NOINTEGRALHEIGHT = 0x100, LBS_EXTENDEDSEL = 0x800, LBS_NOSEL = 0x4000,
  LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
constexpr UINT
  LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
  LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B, LB_SELECTSTRING = 0x018C,
  LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F, LB_GETSELCOUNT = 0x0190, LB_GETSELITEMS = 0x0191,
  LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
  LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F, LB_SETITEMHEIGHT = 0x01A0,
  LB_GETITEMHEIGHT = 0x01A1, LB_FINDSTRINGEXACT = 0x01A2, LB_ITEMFROMPOINT = 0x01A9;
constexpr UINT LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
constexpr LRESULT LB_ERR = -1;

// ---- COMBOBOX ----
constexpr DWORD
  CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10,
  CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200,
  CBS_NOINTEGRALHEIGHT = 0x400, CBS_UPPERCASE = 0x2000, CBS_LOWERCASE = 0x4000;
constexpr UINT
  CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C,
  CB_SELECTSTRING = 0x014D, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150,
  CB_SETITEMDATA = 0x0151, CB_GETDROPPEDCONTROLRECT = 0x0152, CB_SETITEMHEIGHT = 0x0153,
  CB_GETITEMHEIGHT = 0x0154, CB_FINDSTRINGEXACT = 0x0158, CB_GETDROPPEDSTATE = 0x0157,
  CB_SETMINVISIBLE = 0x1701, CB_GETMINVISIBLE = 0x1702;
constexpr UINT
  CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
  CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
constexpr LRESULT CB_ERR = -1;
// The combo box's parts, for adapters that subclass them.
struct COMBOBOXINFO {
  DWORD cbSize = sizeof(COMBOBOXINFO);
  RECT rcItem, rcButton;
  DWORD stateButton = 0;
  HWND hwndCombo = nullptr, hwndItem = nullptr, hwndList = nullptr;
};
BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info);

// ---- SCROLLBAR control ----
constexpr DWORD SBS_HORZ = 0, SBS_VERT = 1;
constexpr UINT SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2, SBM_GETRANGE = 0x00E3,
               SBM_SETSCROLLINFO = 0x00E9, SBM_GETSCROLLINFO = 0x00EA;

// ---- progress bar "msctls_progress32" ----
constexpr DWORD PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4, PBS_MARQUEE = 0x8;
constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
               PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
               PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8, PBM_SETBARCOLOR = WM_USER + 9,
               PBM_SETMARQUEE = WM_USER + 10;

// ---- up-down "msctls_updown32" ----
constexpr DWORD UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
                UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102, UDM_SETPOS = WM_USER + 103,
               UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106,
               UDM_SETRANGE32 = WM_USER + 111, UDM_GETRANGE32 = WM_USER + 112, UDM_SETPOS32 = WM_USER + 113,
               UDM_GETPOS32 = WM_USER + 114;
constexpr UINT UDN_DELTAPOS = UINT(-722);
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

// ---- tab control "SysTabControl32" ----
// TCS_VERTICAL puts the tabs in a column on the left, with TCS_RIGHT on the right (then TCS_RIGHT,
// the same bit as TCS_BOTTOM, means right, not bottom); the captions of a column read upwards.
constexpr DWORD TCS_BOTTOM = 0x2, TCS_RIGHT = 0x2, TCS_VERTICAL = 0x80, TCS_MULTILINE = 0x200, TCS_OWNERDRAWFIXED = 0x2000, TCS_FOCUSNEVER = 0x8000,
                TCS_FIXEDWIDTH = 0x400, TCS_BUTTONS = 0x100, TCS_FLATBUTTONS = 0x8;
// WM_DRAWITEM CtlType of an owner-drawn (TCS_OWNERDRAWFIXED) tab.
constexpr UINT ODT_TAB = 101;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT
  TCM_GETIMAGELIST = TCM_FIRST + 2, TCM_SETIMAGELIST = TCM_FIRST + 3, TCM_GETITEMCOUNT = TCM_FIRST + 4,
  TCM_GETITEMA = TCM_FIRST + 5, TCM_SETITEMA = TCM_FIRST + 6, TCM_INSERTITEMA = TCM_FIRST + 7,
  TCM_DELETEITEM = TCM_FIRST + 8, TCM_DELETEALLITEMS = TCM_FIRST + 9, TCM_GETITEMRECT = TCM_FIRST + 10,
  TCM_GETCURSEL = TCM_FIRST + 11, TCM_SETCURSEL = TCM_FIRST + 12, TCM_HITTEST = TCM_FIRST + 13,
  TCM_ADJUSTRECT = TCM_FIRST + 40, TCM_SETITEMSIZE = TCM_FIRST + 41, TCM_SETPADDING = TCM_FIRST + 43,
  TCM_GETROWCOUNT = TCM_FIRST + 44, TCM_GETCURFOCUS = TCM_FIRST + 47, TCM_SETCURFOCUS = TCM_FIRST + 48,
  TCM_SETMINTABWIDTH = TCM_FIRST + 49;
constexpr UINT TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_PARAM = 0x8, TCIF_STATE = 0x10;
constexpr UINT TCN_SELCHANGE = UINT(-551), TCN_SELCHANGING = UINT(-552);
constexpr UINT TCHT_NOWHERE = 1, TCHT_ONITEMICON = 2, TCHT_ONITEMLABEL = 4, TCHT_ONITEM = 6;
struct TCITEMA {
  UINT mask = 0;
  DWORD dwState = 0, dwStateMask = 0;
  LPSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};
struct TCHITTESTINFO {
  POINT pt;
  UINT flags = 0;
};

// ---- list view "SysListView32" (list and report views) ----
constexpr DWORD LVS_ICON = 0x0, LVS_REPORT = 0x1, LVS_SMALLICON = 0x2, LVS_LIST = 0x3, LVS_TYPEMASK = 0x3,
                LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8, LVS_EDITLABELS = 0x200, LVS_NOCOLUMNHEADER = 0x4000,
                LVS_OWNERDATA = 0x1000;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT
  LVM_GETITEMCOUNT = LVM_FIRST + 4, LVM_GETITEMA = LVM_FIRST + 5, LVM_SETITEMA = LVM_FIRST + 6,
  LVM_INSERTITEMA = LVM_FIRST + 7, LVM_DELETEITEM = LVM_FIRST + 8, LVM_DELETEALLITEMS = LVM_FIRST + 9,
  LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_GETITEMRECT = LVM_FIRST + 14, LVM_HITTEST = LVM_FIRST + 18,
  LVM_ENSUREVISIBLE = LVM_FIRST + 19, LVM_REDRAWITEMS = LVM_FIRST + 21, LVM_INSERTCOLUMNA = LVM_FIRST + 27,
  LVM_GETCOLUMNWIDTH = LVM_FIRST + 29, LVM_SETCOLUMNWIDTH = LVM_FIRST + 30, LVM_GETTOPINDEX = LVM_FIRST + 39,
  LVM_SETITEMSTATE = LVM_FIRST + 43, LVM_GETITEMSTATE = LVM_FIRST + 44, LVM_GETITEMTEXTA = LVM_FIRST + 45,
  LVM_SETITEMTEXTA = LVM_FIRST + 46, LVM_SETITEMCOUNT = LVM_FIRST + 47, LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8;
constexpr UINT LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2;
constexpr UINT LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2;
constexpr UINT LVN_ITEMCHANGING = UINT(-100), LVN_ITEMCHANGED = UINT(-101);
constexpr UINT NM_CLICK = UINT(-2), NM_DBLCLK = UINT(-3), NM_RCLICK = UINT(-5), NM_CUSTOMDRAW = UINT(-12);
constexpr DWORD CDDS_PREPAINT = 0x1, CDDS_POSTPAINT = 0x2, CDDS_PREERASE = 0x3, CDDS_ITEM = 0x10000,
                CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT, CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT,
                CDDS_SUBITEM = 0x20000;
constexpr LRESULT CDRF_DODEFAULT = 0, CDRF_NEWFONT = 2, CDRF_SKIPDEFAULT = 4, CDRF_NOTIFYPOSTPAINT = 0x10,
                  CDRF_NOTIFYITEMDRAW = 0x20, CDRF_NOTIFYSUBITEMDRAW = 0x20, CDRF_NOTIFYPOSTERASE = 0x40;
constexpr UINT CDIS_SELECTED = 0x1, CDIS_FOCUS = 0x10;
struct LVITEMA {
  UINT mask = 0;
  int iItem = 0, iSubItem = 0;
  UINT state = 0, stateMask = 0;
  LPSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};
struct LVCOLUMNA {
  UINT mask = 0;
  int fmt = 0, cx = 0;
  LPSTR pszText = nullptr;
  int cchTextMax = 0, iSubItem = 0;
};
constexpr UINT LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4;
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1, iSubItem = 0;
  UINT uNewState = 0, uOldState = 0, uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  RECT rc;
  DWORD_PTR dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0, clrTextBk = 0;
  int iSubItem = 0;
};

// ---- status bar "msctls_statusbar32" ----
constexpr DWORD SBARS_SIZEGRIP = 0x100, CCS_TOP = 0x1, CCS_NORESIZE = 0x4, CCS_BOTTOM = 0x3;
constexpr UINT SB_SETTEXTA = WM_USER + 1, SB_GETTEXTA = WM_USER + 2, SB_GETTEXTLENGTHA = WM_USER + 3,
               SB_SETPARTS = WM_USER + 4, SB_GETPARTS = WM_USER + 6, SB_GETRECT = WM_USER + 10,
               SB_SIMPLE = WM_USER + 9, SB_ISSIMPLE = WM_USER + 14, SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SBT_OWNERDRAW = 0x1000, SBT_NOBORDERS = 0x100, SBT_POPOUT = 0x200;
constexpr UINT SB_SIMPLEID = 0xFF;

// ---- tree view "SysTreeView32" ----
struct TREEITEM__;
using HTREEITEM = TREEITEM__*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(intptr_t(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(intptr_t(-0xFFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(intptr_t(-0xFFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(intptr_t(-0xFFFD));
constexpr DWORD TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_EDITLABELS = 0x8,
                TVS_SHOWSELALWAYS = 0x20, TVS_RTLREADING = 0x40, TVS_FULLROWSELECT = 0x1000;
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT
  TVM_INSERTITEMA = TV_FIRST + 0, TVM_DELETEITEM = TV_FIRST + 1, TVM_EXPAND = TV_FIRST + 2,
  TVM_GETITEMRECT = TV_FIRST + 4, TVM_GETCOUNT = TV_FIRST + 5, TVM_GETINDENT = TV_FIRST + 6,
  TVM_SETINDENT = TV_FIRST + 7, TVM_GETIMAGELIST = TV_FIRST + 8, TVM_SETIMAGELIST = TV_FIRST + 9,
  TVM_GETNEXTITEM = TV_FIRST + 10, TVM_SELECTITEM = TV_FIRST + 11, TVM_GETITEMA = TV_FIRST + 12,
  TVM_SETITEMA = TV_FIRST + 13, TVM_HITTEST = TV_FIRST + 17, TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3;
constexpr UINT TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4,
               TVGN_FIRSTVISIBLE = 5, TVGN_NEXTVISIBLE = 6, TVGN_PREVIOUSVISIBLE = 7, TVGN_CARET = 9;
constexpr UINT TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10,
               TVIF_SELECTEDIMAGE = 0x20, TVIF_CHILDREN = 0x40;
constexpr UINT TVIS_SELECTED = 0x2, TVIS_EXPANDED = 0x20;
constexpr UINT TVN_SELCHANGINGA = UINT(-401), TVN_SELCHANGEDA = UINT(-402), TVN_ITEMEXPANDINGA = UINT(-405),
               TVN_ITEMEXPANDEDA = UINT(-406);
constexpr UINT TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2;
constexpr UINT TVHT_ONITEMLABEL = 0x4, TVHT_ONITEMBUTTON = 0x10, TVHT_ONITEMINDENT = 0x8, TVHT_NOWHERE = 0x1;
struct TVITEMA {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0, stateMask = 0;
  LPSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0, iSelectedImage = 0, cChildren = 0;
  LPARAM lParam = 0;
};
struct TVINSERTSTRUCTA {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEMA item;
};
struct NMTREEVIEWA {
  NMHDR hdr;
  UINT action = 0;
  TVITEMA itemOld, itemNew;
  POINT ptDrag;
};
struct TVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
// Label editing (TVS_EDITLABELS): TVN_BEGINLABELEDIT may refuse (non-zero); TVN_ENDLABELEDIT
// carries the typed text (pszText null when cancelled) and a non-zero answer keeps it.
// TVM_EDITLABEL answers the editor's "EDIT" window; TVM_ENDEDITLABELNOW wParam TRUE cancels.
constexpr UINT TVM_EDITLABELA = TV_FIRST + 14, TVM_GETEDITCONTROL = TV_FIRST + 15,
               TVM_GETVISIBLECOUNT = TV_FIRST + 16, TVM_ENDEDITLABELNOW = TV_FIRST + 22;
// The background and the text colour of the items (CLR_NONE: the system's window colours);
// the SET messages answer the previous colour.
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29, TVM_SETTEXTCOLOR = TV_FIRST + 30, TVM_GETBKCOLOR = TV_FIRST + 31,
               TVM_GETTEXTCOLOR = TV_FIRST + 32;
// TVN_DELETEITEM: itemOld names an item about to go (children go before their parent).
constexpr UINT TVN_DELETEITEMA = UINT(-409);
constexpr UINT TVN_GETDISPINFOA = UINT(-403), TVN_BEGINLABELEDITA = UINT(-410), TVN_ENDLABELEDITA = UINT(-411),
               TVN_KEYDOWN = UINT(-412);
constexpr UINT TVGN_LASTVISIBLE = 10;
// Selecting an item by mouse or keyboard expands it and collapses the branch left.
constexpr DWORD TVS_SINGLEEXPAND = 0x400;
constexpr UINT TVHT_ONITEMICON = 0x2, TVHT_ONITEMRIGHT = 0x20, TVHT_ABOVE = 0x100, TVHT_BELOW = 0x200,
               TVHT_TORIGHT = 0x400, TVHT_TOLEFT = 0x800, TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL;
// Values asking the parent (TVN_GETDISPINFO) whenever they are needed: TVIF_CHILDREN's
// cChildren, TVIF_IMAGE's/TVIF_SELECTEDIMAGE's image and TVIF_TEXT's pszText.
constexpr int I_CHILDRENCALLBACK = -1, I_IMAGECALLBACK = -1;
inline LPSTR const LPSTR_TEXTCALLBACKA = reinterpret_cast<LPSTR>(intptr_t(-1));
constexpr UINT TVIS_FOCUSED = 0x1, TVIS_BOLD = 0x10;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000, TVIS_OVERLAYMASK = 0x0F00;
// The overlay (1-based; 0 = none) kept in an item's TVIS_OVERLAYMASK state bits.
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }
// Sorting an item's children (TVI_ROOT or null: the top items): TVM_SORTCHILDREN by text,
// wParam TRUE also below them; TVM_SORTCHILDRENCB by a comparison of the items' lParams.
// Equal items keep their order.
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19, TVM_SORTCHILDRENCB = TV_FIRST + 21;
using PFNTVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB {
  HTREEITEM hParent = nullptr;
  PFNTVCOMPARE lpfnCompare = nullptr;
  LPARAM lParam = 0;
};
struct NMTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
};
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
// NM_CUSTOMDRAW of the tree view: dwItemSpec is the HTREEITEM, lItemlParam its lParam.
struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0, clrTextBk = 0;
  int iLevel = 0;
};

// ---- extended combo box "ComboBoxEx32" ----
// A combo box whose items carry an image, a selected image, an overlay image, an indent and a
// value. It holds an owner-drawn "COMBOBOX" (CBEM_GETCOMBOCONTROL) and, in the CBS_DROPDOWN
// style, an "EDIT" inside that combo (CBEM_GETEDITCONTROL); the combo's CBN_ codes reach the
// parent as WM_COMMAND with the ComboBoxEx's own id. CB_ messages sent to it act on the combo.
// Images come from an HIMAGELIST (CBEM_SETIMAGELIST; declared with the image lists below).
constexpr UINT
  CBEM_INSERTITEMA = WM_USER + 1, CBEM_SETIMAGELIST = WM_USER + 2, CBEM_GETIMAGELIST = WM_USER + 3,
  CBEM_GETITEMA = WM_USER + 4, CBEM_SETITEMA = WM_USER + 5, CBEM_DELETEITEM = CB_DELETESTRING,
  CBEM_GETCOMBOCONTROL = WM_USER + 6, CBEM_GETEDITCONTROL = WM_USER + 7, CBEM_SETEXSTYLE = WM_USER + 8,
  CBEM_GETEXSTYLE = WM_USER + 9, CBEM_GETEXTENDEDSTYLE = WM_USER + 9, CBEM_HASEDITCHANGED = WM_USER + 10,
  CBEM_SETEXTENDEDSTYLE = WM_USER + 14,
  CBEM_INSERTITEM = CBEM_INSERTITEMA, CBEM_GETITEM = CBEM_GETITEMA, CBEM_SETITEM = CBEM_SETITEMA;
// CBES_EX_NOEDITIMAGE: the edit part shows no image but keeps its place; CBES_EX_NOEDITIMAGEINDENT:
// neither; CBES_EX_CASESENSITIVE: Enter in the edit matches item captions with case.
constexpr DWORD CBES_EX_NOEDITIMAGE = 0x1, CBES_EX_NOEDITIMAGEINDENT = 0x2, CBES_EX_PATHWORDBREAKPROC = 0x4,
                CBES_EX_NOSIZELIMIT = 0x8, CBES_EX_CASESENSITIVE = 0x10;
constexpr UINT CBEIF_TEXT = 0x1, CBEIF_IMAGE = 0x2, CBEIF_SELECTEDIMAGE = 0x4, CBEIF_OVERLAY = 0x8,
               CBEIF_INDENT = 0x10, CBEIF_LPARAM = 0x20;
// Each indent level moves a list item this many pixels right.
constexpr int CBE_INDENT_PIXELS = 10;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;
// iItem -1 in CBEM_INSERTITEM appends; in CBEM_GETITEM/CBEM_SETITEM it is the edit part.
// iOverlay, when not negative, is the index of an image drawn over the item's image.
struct COMBOBOXEXITEMA {
  UINT mask = 0;
  INT_PTR iItem = 0;
  LPSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1, iSelectedImage = -1, iOverlay = -1, iIndent = 0;
  LPARAM lParam = 0;
};
constexpr UINT CBEN_INSERTITEM = UINT(-801), CBEN_DELETEITEM = UINT(-802), CBEN_BEGINEDITA = UINT(-804),
               CBEN_ENDEDITA = UINT(-805), CBEN_BEGINEDIT = CBEN_BEGINEDITA, CBEN_ENDEDIT = CBEN_ENDEDITA;
struct NMCOMBOBOXEXA {
  NMHDR hdr;
  COMBOBOXEXITEMA ceItem;
};
constexpr int CBEMAXSTRLEN = 260;
constexpr int CBENF_KILLFOCUS = 1, CBENF_RETURN = 2, CBENF_ESCAPE = 3, CBENF_DROPDOWN = 4;
// CBEN_ENDEDIT: a non-zero answer refuses the typed text on Enter (the edit shows the selection
// again); an accepted text selects the item with that caption when there is one.
struct NMCBEENDEDITA {
  NMHDR hdr;
  BOOL fChanged = FALSE;
  int iNewSelection = -1;
  char szText[CBEMAXSTRLEN] = {};
  int iWhy = 0;
};

// ---- track bar "msctls_trackbar32" ----
constexpr DWORD TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_HORZ = 0x0, TBS_NOTICKS = 0x10, TBS_BOTH = 0x8;
constexpr UINT TBM_GETPOS = WM_USER, TBM_GETRANGEMIN = WM_USER + 1, TBM_GETRANGEMAX = WM_USER + 2,
               TBM_SETPOS = WM_USER + 5, TBM_SETRANGE = WM_USER + 6, TBM_SETRANGEMIN = WM_USER + 7,
               TBM_SETRANGEMAX = WM_USER + 8, TBM_SETTICFREQ = WM_USER + 20, TBM_SETPAGESIZE = WM_USER + 21,
               TBM_GETPAGESIZE = WM_USER + 22, TBM_SETLINESIZE = WM_USER + 23, TBM_GETLINESIZE = WM_USER + 24,
               TBM_GETTHUMBRECT = WM_USER + 25, TBM_GETCHANNELRECT = WM_USER + 26;
constexpr UINT TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
               TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// ---- date and time picker "SysDateTimePick32" and month calendar "SysMonthCal32" ----
// Dates are SYSTEMTIME (platform/core/systime.h); weeks start on Monday and names are Russian.
// The picker edits its text field by field (arrows step and move, digits are typed into a
// field) and drops a month calendar below itself; format letters: d dd ddd dddd M MM MMM MMMM
// yy yyyy h hh H HH m mm s ss t tt, text in single quotes as it stands.
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0, DTS_UPDOWN = 0x1, DTS_SHOWNONE = 0x2, DTS_LONGDATEFORMAT = 0x4,
                DTS_TIMEFORMAT = 0x9, DTS_SHORTDATECENTURYFORMAT = 0xC, DTS_RIGHTALIGN = 0x20;
constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1, DTM_SETSYSTEMTIME = DTM_FIRST + 2, DTM_GETRANGE = DTM_FIRST + 3,
               DTM_SETRANGE = DTM_FIRST + 4, DTM_SETFORMATA = DTM_FIRST + 5, DTM_GETMONTHCAL = DTM_FIRST + 8;
constexpr LRESULT GDT_ERROR = -1, GDT_VALID = 0, GDT_NONE = 1;
constexpr DWORD GDTR_MIN = 0x1, GDTR_MAX = 0x2;
constexpr UINT DTN_CLOSEUP = UINT(-753), DTN_DROPDOWN = UINT(-754), DTN_DATETIMECHANGE = UINT(-759);
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = 0;  // GDT_VALID or GDT_NONE (the check box cleared)
  SYSTEMTIME st;
};
constexpr DWORD MCS_NOTODAYCIRCLE = 0x8, MCS_NOTODAY = 0x10;
constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1, MCM_SETCURSEL = MCM_FIRST + 2, MCM_GETMINREQRECT = MCM_FIRST + 9,
               MCM_SETTODAY = MCM_FIRST + 12, MCM_GETTODAY = MCM_FIRST + 13, MCM_GETRANGE = MCM_FIRST + 17,
               MCM_SETRANGE = MCM_FIRST + 18;
constexpr UINT MCN_SELCHANGE = UINT(-749), MCN_SELECT = UINT(-746);
struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart, stSelEnd;
};
using NMSELECT = NMSELCHANGE;

// ---- dialogs ----
constexpr DWORD DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_CENTER = 0x0800, DS_3DLOOK = 0x0004;
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr int DWLP_MSGRESULT = 0;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// A dialog template built in code: pixels, not dialog units.
struct TDialogItem {
  std::string ClassName;
  std::string Text;
  int Id = 0;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
};
struct TDialogTemplate {
  std::string Caption;
  DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD ExStyle = WS_EX_DLGMODALFRAME;
  int X = 0, Y = 0, Width = 300, Height = 200;  // client size
  std::vector<TDialogItem> Items;
  // Adds a visible item.
  void Add(const char* cls, const std::string& text, int id, DWORD style, int x, int y, int w, int h, DWORD ex = 0) {
    Items.push_back({cls, text, id, WS_VISIBLE | style, ex, x, y, w, h});
  }
};

HWND CreateDialogIndirectParamA(HINSTANCE inst, const TDialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM init);
// Modal: disables the owner, runs a message loop until EndDialog, returns its result.
INT_PTR DialogBoxIndirectParamA(HINSTANCE inst, const TDialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dlg, INT_PTR result);
BOOL IsDialogMessageA(HWND dlg, MSG* msg);
LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
LONG_PTR GetDlgResult(HWND dlg);

// ---- file dialogs ----
constexpr DWORD
  OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
  OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
  OFN_CREATEPROMPT = 0x2000, OFN_NOREADONLYRETURN = 0x8000, OFN_EXPLORER = 0x80000, OFN_ENABLESIZING = 0x800000;
// lpstrFilter: pairs of "description\0pattern[;pattern]\0", ending with an extra \0.
struct OPENFILENAMEA {
  DWORD lStructSize = sizeof(OPENFILENAMEA);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  LPCSTR lpstrFilter = nullptr;
  LPSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 1;  // 1-based
  LPSTR lpstrFile = nullptr;  // in: the initial name; out: the full path
  DWORD nMaxFile = 0;
  LPSTR lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0, nFileExtension = 0;
  LPCSTR lpstrDefExt = nullptr;
};
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
// Ids of the file dialog's parts.
constexpr int IDC_FD_FOLDER = 0x470, IDC_FD_LIST = 0x460, IDC_FD_NAME = 0x480, IDC_FD_TYPES = 0x470 + 1,
              IDC_FD_UP = 0x490;

// ---- colour dialog ----
constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4, CC_SHOWHELP = 0x8,
                CC_SOLIDCOLOR = 0x80, CC_ANYCOLOR = 0x100;
struct CHOOSECOLORA {
  DWORD lStructSize = sizeof(CHOOSECOLORA);
  HWND hwndOwner = nullptr;
  HWND hInstance = nullptr;
  COLORREF rgbResult = 0;
  COLORREF* lpCustColors = nullptr;  // 16 entries, updated when the user adds colours
  DWORD Flags = 0;
};
// A palette of basic colours, 16 custom colours and red, green and blue fields; the colour
// chosen is in rgbResult.
BOOL ChooseColorA(CHOOSECOLORA* cc);
constexpr int IDC_CC_BASIC = 0x500, IDC_CC_CUSTOM = 0x540, IDC_CC_RED = 0x2C2, IDC_CC_GREEN = 0x2C3,
              IDC_CC_BLUE = 0x2C4, IDC_CC_PREVIEW = 0x2C5, IDC_CC_ADD = 0x2C8;

// ---- message boxes ----
constexpr UINT MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00, MB_TYPEMASK = 0xF,
               MB_ICONMASK = 0xF0, MB_USERICON = 0x80, MB_HELP = 0x4000, MB_SETFOREGROUND = 0x10000;
constexpr int IDHELP = 9;
using MSGBOXCALLBACK = void (*)(void* helpInfo);
struct MSGBOXPARAMSA {
  UINT cbSize = sizeof(MSGBOXPARAMSA);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  LPCSTR lpszText = nullptr;
  LPCSTR lpszCaption = nullptr;
  DWORD dwStyle = 0;
  LPCSTR lpszIcon = nullptr;
  DWORD_PTR dwContextHelpId = 0;
  MSGBOXCALLBACK lpfnMsgBoxCallback = nullptr;
  DWORD dwLanguageId = 0;
};
int MessageBoxIndirectA(const MSGBOXPARAMSA* params);
// The same box for the usual button sets of `type` (MB_OK .. MB_RETRYCANCEL, icon, default button).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The button captions the message box uses, by id (IDOK .. IDHELP); a caller may replace them
// (an empty text restores the default). Defaults are Russian.
void SetMessageBoxButtonText(int id, const std::string& text);
std::string GetMessageBoxButtonText(int id);
// A message box with any set of buttons (the class library's message dialogs use it).
// CancelId answers Escape and the close box; 0 = only the buttons end it (a single button
// answers Escape itself).
struct TMessageBoxButton {
  int Id = IDOK;
  std::string Text;
};
struct TMessageBoxSpec {
  HWND Owner = nullptr;
  std::string Text, Caption;
  UINT Icon = 0;  // MB_ICONHAND .. MB_ICONASTERISK, 0 = none
  std::vector<TMessageBoxButton> Buttons;
  int DefaultId = 0;  // 0 = the first button
  int CancelId = 0;
  bool TopMost = false;
  MSGBOXCALLBACK Help = nullptr;  // called by a button with id IDHELP
};
int ShowMessageBox(const TMessageBoxSpec& spec);
// Ids of the message box's parts, so tests and skins can find them.
constexpr int IDC_MSGBOX_TEXT = 0xFFFF, IDC_MSGBOX_ICON = 0x14;

// ---- image lists the common controls draw from ----
// An image list belongs to its caller (the class library makes one over its own image list);
// a control keeps the handle and only measures and draws through it.
class TImageListSource {
 public:
  virtual ~TImageListSource() = default;
  virtual int ImageWidth() const = 0;
  virtual int ImageHeight() const = 0;
  virtual int ImageCount() const = 0;
  virtual void DrawImage(HDC dc, int index, int x, int y, bool enabled) const = 0;
};
using HIMAGELIST = TImageListSource*;
constexpr UINT ILD_NORMAL = 0;
inline BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list) return FALSE;
  if (cx) *cx = list->ImageWidth();
  if (cy) *cy = list->ImageHeight();
  return TRUE;
}
inline int ImageList_GetImageCount(HIMAGELIST list) { return list ? list->ImageCount() : 0; }
// Frees a list a control made for its caller (a drag image); never one the caller handed in.
inline BOOL ImageList_Destroy(HIMAGELIST list) {
  delete list;
  return list != nullptr;
}
inline BOOL ImageList_Draw(HIMAGELIST list, int i, HDC dc, int x, int y, UINT /*style*/) {
  if (!list || i < 0 || i >= list->ImageCount()) return FALSE;
  list->DrawImage(dc, i, x, y, true);
  return TRUE;
}

// ---- toolbar "ToolbarWindow32" ----
// A row of buttons, separators, check buttons, check groups and drop-down buttons. A click
// sends NM_CLICK and then WM_COMMAND(command id) to the parent; a drop-down press sends
// TBN_DROPDOWN instead. Painting goes through NM_CUSTOMDRAW (NMTBCUSTOMDRAW): CDDS_PREPAINT
// (CDRF_SKIPDEFAULT leaves the background to the caller; items still follow their own answers),
// CDDS_ITEMPREPAINT/ITEMPOSTPAINT per visible button, CDDS_POSTPAINT.
constexpr DWORD TBSTYLE_BUTTON = 0x0, TBSTYLE_SEP = 0x1, TBSTYLE_CHECK = 0x2, TBSTYLE_GROUP = 0x4,
                TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK, TBSTYLE_DROPDOWN = 0x8,
                TBSTYLE_AUTOSIZE = 0x10, TBSTYLE_NOPREFIX = 0x20, TBSTYLE_TOOLTIPS = 0x100,
                TBSTYLE_WRAPABLE = 0x200, TBSTYLE_ALTDRAG = 0x400, TBSTYLE_FLAT = 0x800, TBSTYLE_LIST = 0x1000,
                TBSTYLE_CUSTOMERASE = 0x2000, TBSTYLE_TRANSPARENT = 0x8000;
constexpr BYTE BTNS_BUTTON = 0x0, BTNS_SEP = 0x1, BTNS_CHECK = 0x2, BTNS_GROUP = 0x4, BTNS_CHECKGROUP = 0x6,
               BTNS_DROPDOWN = 0x8, BTNS_AUTOSIZE = 0x10, BTNS_NOPREFIX = 0x20, BTNS_SHOWTEXT = 0x40,
               BTNS_WHOLEDROPDOWN = 0x80;
constexpr BYTE TBSTATE_CHECKED = 0x1, TBSTATE_PRESSED = 0x2, TBSTATE_ENABLED = 0x4, TBSTATE_HIDDEN = 0x8,
               TBSTATE_INDETERMINATE = 0x10, TBSTATE_WRAP = 0x20, TBSTATE_ELLIPSES = 0x40, TBSTATE_MARKED = 0x80;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x1, TBSTYLE_EX_MIXEDBUTTONS = 0x8;
constexpr DWORD CCS_NOPARENTALIGN = 0x8, CCS_NODIVIDER = 0x40;
constexpr UINT
  TB_ENABLEBUTTON = WM_USER + 1, TB_CHECKBUTTON = WM_USER + 2, TB_PRESSBUTTON = WM_USER + 3,
  TB_HIDEBUTTON = WM_USER + 4, TB_INDETERMINATE = WM_USER + 5, TB_MARKBUTTON = WM_USER + 6,
  TB_ISBUTTONENABLED = WM_USER + 9, TB_ISBUTTONCHECKED = WM_USER + 10, TB_ISBUTTONPRESSED = WM_USER + 11,
  TB_ISBUTTONHIDDEN = WM_USER + 12, TB_ISBUTTONINDETERMINATE = WM_USER + 13,
  TB_ISBUTTONHIGHLIGHTED = WM_USER + 14, TB_SETSTATE = WM_USER + 17, TB_GETSTATE = WM_USER + 18,
  TB_ADDBUTTONSA = WM_USER + 20, TB_INSERTBUTTONA = WM_USER + 21, TB_DELETEBUTTON = WM_USER + 22,
  TB_GETBUTTON = WM_USER + 23, TB_BUTTONCOUNT = WM_USER + 24, TB_COMMANDTOINDEX = WM_USER + 25,
  TB_ADDSTRINGA = WM_USER + 28, TB_GETITEMRECT = WM_USER + 29, TB_BUTTONSTRUCTSIZE = WM_USER + 30,
  TB_SETBUTTONSIZE = WM_USER + 31, TB_SETBITMAPSIZE = WM_USER + 32, TB_AUTOSIZE = WM_USER + 33,
  TB_GETBUTTONTEXTA = WM_USER + 45, TB_SETIMAGELIST = WM_USER + 48, TB_GETIMAGELIST = WM_USER + 49,
  TB_GETRECT = WM_USER + 51, TB_SETSTYLE = WM_USER + 56, TB_GETSTYLE = WM_USER + 57,
  TB_GETBUTTONSIZE = WM_USER + 58, TB_GETBUTTONINFOA = WM_USER + 65, TB_SETBUTTONINFOA = WM_USER + 66,
  TB_HITTEST = WM_USER + 69, TB_GETHOTITEM = WM_USER + 71, TB_SETHOTITEM = WM_USER + 72,
  TB_SETEXTENDEDSTYLE = WM_USER + 84, TB_GETEXTENDEDSTYLE = WM_USER + 85;
constexpr UINT TBN_DROPDOWN = UINT(-710), TBN_HOTITEMCHANGE = UINT(-713), TBN_DELETINGBUTTON = UINT(-715);
// Answers to TBN_DROPDOWN.
constexpr LRESULT TBDDRET_DEFAULT = 0, TBDDRET_NODEFAULT = 1, TBDDRET_TREATPRESSED = 2;
constexpr UINT TBIF_IMAGE = 0x1, TBIF_TEXT = 0x2, TBIF_STATE = 0x4, TBIF_STYLE = 0x8, TBIF_LPARAM = 0x10,
               TBIF_COMMAND = 0x20, TBIF_SIZE = 0x40, TBIF_BYINDEX = 0x80000000;
constexpr UINT CDIS_DISABLED = 0x4, CDIS_CHECKED = 0x8, CDIS_HOT = 0x40, CDIS_MARKED = 0x80,
               CDIS_INDETERMINATE = 0x100;
constexpr LRESULT TBCDRF_NOEDGES = 0x10000, TBCDRF_HILITEHOTTRACK = 0x20000, TBCDRF_NOOFFSET = 0x40000,
                  TBCDRF_NOMARK = 0x80000, TBCDRF_NOETCHEDEFFECT = 0x100000;
constexpr UINT HICF_MOUSE = 0x1, HICF_LEAVING = 0x20;
struct TBBUTTON {
  int iBitmap = 0;
  int idCommand = 0;
  BYTE fsState = 0;
  BYTE fsStyle = 0;
  BYTE bReserved[6] = {};
  DWORD_PTR dwData = 0;
  INT_PTR iString = -1;  // index of a TB_ADDSTRING string, or a char* copied when the button is added
};
struct TBBUTTONINFOA {
  UINT cbSize = sizeof(TBBUTTONINFOA);
  DWORD dwMask = 0;
  int idCommand = 0;
  int iImage = 0;
  BYTE fsState = 0;
  BYTE fsStyle = 0;
  WORD cx = 0;
  DWORD_PTR lParam = 0;
  LPSTR pszText = nullptr;
  int cchText = 0;
};
struct NMTOOLBARA {
  NMHDR hdr;
  int iItem = 0;  // command id
  TBBUTTON tbButton;
  int cchText = 0;
  LPSTR pszText = nullptr;
  RECT rcButton{};
};
struct NMMOUSE {
  NMHDR hdr;
  DWORD_PTR dwItemSpec = 0;  // command id of the button clicked
  DWORD_PTR dwItemData = 0;
  POINT pt{};
  LPARAM dwHitInfo = 0;
};
struct NMTBHOTITEM {
  NMHDR hdr;
  int idOld = 0, idNew = 0;
  DWORD dwFlags = 0;
};
struct NMTBCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0, clrBtnFace = 0, clrHighlightHotTrack = 0;
  RECT rcText{};
};

// ---- header "SysHeader32" and the list view's header, icon views and label editing ----
// A row of column sections. Dragging a divider sends HDN_BEGINTRACK (non-zero refuses),
// HDN_TRACK per move, HDN_ENDTRACK, and around each width change HDN_ITEMCHANGING (non-zero
// refuses) and HDN_ITEMCHANGED; with HDS_FULLDRAG the width follows the mouse, otherwise it
// changes on release. A click on a section of an HDS_BUTTONS header sends HDN_ITEMCLICK.
constexpr DWORD HDS_HORZ = 0x0, HDS_BUTTONS = 0x2, HDS_HOTTRACK = 0x4, HDS_HIDDEN = 0x8, HDS_DRAGDROP = 0x40,
                HDS_FULLDRAG = 0x80;
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT
  HDM_GETITEMCOUNT = HDM_FIRST + 0, HDM_INSERTITEMA = HDM_FIRST + 1, HDM_DELETEITEM = HDM_FIRST + 2,
  HDM_GETITEMA = HDM_FIRST + 3, HDM_SETITEMA = HDM_FIRST + 4, HDM_LAYOUT = HDM_FIRST + 5,
  HDM_HITTEST = HDM_FIRST + 6, HDM_GETITEMRECT = HDM_FIRST + 7, HDM_SETIMAGELIST = HDM_FIRST + 8,
  HDM_GETIMAGELIST = HDM_FIRST + 9, HDM_ORDERTOINDEX = HDM_FIRST + 15, HDM_GETORDERARRAY = HDM_FIRST + 17,
  HDM_SETORDERARRAY = HDM_FIRST + 18;
constexpr UINT HDI_WIDTH = 0x1, HDI_HEIGHT = 0x1, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8,
               HDI_BITMAP = 0x10, HDI_IMAGE = 0x20, HDI_ORDER = 0x80;
constexpr int HDF_LEFT = 0x0, HDF_RIGHT = 0x1, HDF_CENTER = 0x2, HDF_JUSTIFYMASK = 0x3, HDF_SORTDOWN = 0x200,
              HDF_SORTUP = 0x400, HDF_IMAGE = 0x800, HDF_BITMAP_ON_RIGHT = 0x1000, HDF_BITMAP = 0x2000,
              HDF_STRING = 0x4000, HDF_OWNERDRAW = 0x8000;
constexpr UINT HHT_NOWHERE = 0x1, HHT_ONHEADER = 0x2, HHT_ONDIVIDER = 0x4, HHT_ONDIVOPEN = 0x8,
               HHT_ABOVE = 0x100, HHT_BELOW = 0x200, HHT_TORIGHT = 0x400, HHT_TOLEFT = 0x800;
constexpr UINT HDN_ITEMCHANGINGA = UINT(-300), HDN_ITEMCHANGEDA = UINT(-301), HDN_ITEMCLICKA = UINT(-302),
               HDN_ITEMDBLCLICKA = UINT(-303), HDN_DIVIDERDBLCLICKA = UINT(-305), HDN_BEGINTRACKA = UINT(-306),
               HDN_ENDTRACKA = UINT(-307), HDN_TRACKA = UINT(-308);
constexpr UINT HDN_ITEMCHANGING = HDN_ITEMCHANGINGA, HDN_ITEMCHANGED = HDN_ITEMCHANGEDA,
               HDN_ITEMCLICK = HDN_ITEMCLICKA, HDN_ITEMDBLCLICK = HDN_ITEMDBLCLICKA,
               HDN_DIVIDERDBLCLICK = HDN_DIVIDERDBLCLICKA, HDN_BEGINTRACK = HDN_BEGINTRACKA,
               HDN_ENDTRACK = HDN_ENDTRACKA, HDN_TRACK = HDN_TRACKA;
constexpr UINT ODT_HEADER = 100;
struct HDITEMA {
  UINT mask = 0;
  int cxy = 0;
  LPSTR pszText = nullptr;
  HBITMAP hbm = nullptr;
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
  int iImage = -1;
  int iOrder = -1;
};
struct HDLAYOUT {
  RECT* prc = nullptr;
  WINDOWPOS* pwpos = nullptr;
};
struct HDHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
  int iItem = -1;
};
struct NMHEADERA {
  NMHDR hdr;
  int iItem = -1;
  int iButton = 0;
  HDITEMA* pitem = nullptr;
};

constexpr DWORD LVS_AUTOARRANGE = 0x100, LVS_ALIGNLEFT = 0x800, LVS_NOSCROLL = 0x2000, LVS_NOSORTHEADER = 0x8000;
constexpr UINT
  LVM_GETBKCOLOR = LVM_FIRST + 0, LVM_SETBKCOLOR = LVM_FIRST + 1, LVM_GETIMAGELIST = LVM_FIRST + 2,
  LVM_SETIMAGELIST = LVM_FIRST + 3, LVM_SETITEMPOSITION = LVM_FIRST + 15, LVM_GETITEMPOSITION = LVM_FIRST + 16,
  LVM_SCROLL = LVM_FIRST + 20, LVM_ARRANGE = LVM_FIRST + 22, LVM_EDITLABELA = LVM_FIRST + 23,
  LVM_GETEDITCONTROL = LVM_FIRST + 24, LVM_GETCOLUMNA = LVM_FIRST + 25, LVM_SETCOLUMNA = LVM_FIRST + 26,
  LVM_DELETECOLUMN = LVM_FIRST + 28, LVM_GETHEADER = LVM_FIRST + 31, LVM_GETTEXTCOLOR = LVM_FIRST + 35,
  LVM_SETTEXTCOLOR = LVM_FIRST + 36, LVM_GETTEXTBKCOLOR = LVM_FIRST + 37, LVM_SETTEXTBKCOLOR = LVM_FIRST + 38,
  LVM_GETORIGIN = LVM_FIRST + 41, LVM_SETVIEW = LVM_FIRST + 142, LVM_GETVIEW = LVM_FIRST + 143;
constexpr UINT LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
// Extended list-view styles (LVM_SETEXTENDEDLISTVIEWSTYLE: wParam the bits to change, 0 for all;
// answers the old set). LVS_EX_CHECKBOXES gives every item a check box as its state image: state
// image 1 unchecked, 2 checked (drawn by the control unless a LVSIL_STATE list is set); a click on
// it or Space toggles it. LVS_EX_GRIDLINES rules the report view's rows and columns.
// LVS_EX_FULLROWSELECT: a selected report row is highlighted across every column (without it
// only the first column's label). The item under the mouse is hot (LVM_GETHOTITEM, CDIS_HOT in
// custom draw); LVS_EX_TRACKSELECT draws it in the hot-track colour and makes it the selection
// once the mouse has rested on it for the hover time. LVS_EX_FLATSB: the window's scroll bars are drawn flat.
constexpr DWORD LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_TRACKSELECT = 0x8,
                LVS_EX_FULLROWSELECT = 0x20, LVS_EX_FLATSB = 0x100;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54, LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55,
               LVM_SETHOTITEM = LVM_FIRST + 60, LVM_GETHOTITEM = LVM_FIRST + 61;
// LVM_CREATEDRAGIMAGE (wParam the item, lParam a POINT* that receives the image's upper-left
// corner in client coordinates): a one-image list holding the item's bounds as the control
// paints them (through WM_PRINTCLIENT, so a subclass's look is in it); the caller frees it with
// ImageList_Destroy. Null for an item that is not there.
constexpr UINT LVM_CREATEDRAGIMAGE = LVM_FIRST + 33;
// An item's state image index (1-based, 0 none) lives in the top bits of its state.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT Index) { return Index << 12; }
constexpr UINT STATEIMAGEMASKTOINDEX(UINT State) { return (State & LVIS_STATEIMAGEMASK) >> 12; }
// LVM_SETCOLUMNWIDTH widths that fit the column to its texts (and to its header text).
constexpr int LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr UINT LVIR_SELECTBOUNDS = 3;
constexpr UINT LVA_DEFAULT = 0, LVA_ALIGNLEFT = 1, LVA_ALIGNTOP = 2;
constexpr DWORD LV_VIEW_ICON = 0, LV_VIEW_DETAILS = 1, LV_VIEW_SMALLICON = 2, LV_VIEW_LIST = 3;
constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVCFMT_JUSTIFYMASK = 3;
constexpr UINT LVN_BEGINLABELEDITA = UINT(-105), LVN_ENDLABELEDITA = UINT(-106), LVN_COLUMNCLICK = UINT(-108);
// LVS_OWNERDATA: the window keeps only the items' states; their texts and images are asked of
// the parent (LVN_GETDISPINFOA: the item's iItem, iSubItem and mask; the parent fills pszText
// (cchTextMax bytes) or points it at its own text, and iImage) when first needed, and again
// after LVM_SETITEMCOUNT or LVM_REDRAWITEMS for the items concerned.
constexpr UINT LVN_GETDISPINFOA = UINT(-150);
// LVM_FINDITEMA (wParam: the item after which to look, -1 from the top): the first item whose
// text is (LVFI_STRING) or starts with (plus LVFI_PARTIAL) psz, letter case aside, or whose
// lParam is (LVFI_PARAM), going round to the top with LVFI_WRAP; -1 when none is. An owner-data
// view asks its parent (LVN_ODFINDITEMA, looking from iStart; the parent answers the index).
constexpr UINT LVM_FINDITEMA = LVM_FIRST + 13;
constexpr UINT LVFI_PARAM = 0x1, LVFI_STRING = 0x2, LVFI_PARTIAL = 0x8, LVFI_WRAP = 0x20;
struct LVFINDINFOA {
  UINT flags = 0;
  LPCSTR psz = nullptr;
  LPARAM lParam = 0;
  POINT pt{};
  UINT vkDirection = 0;
};
constexpr UINT LVN_ODFINDITEMA = UINT(-152);
struct NMLVFINDITEMA {
  NMHDR hdr;
  int iStart = 0;
  LVFINDINFOA lvfi;
};
// LVN_BEGINLABELEDITA: non-zero refuses. LVN_ENDLABELEDITA: item.pszText is null when the edit
// was cancelled; otherwise non-zero takes the text as the item's new label.
struct NMLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
};

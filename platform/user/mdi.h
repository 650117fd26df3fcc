#pragma once
// Multiple-document windows: the "MDICLIENT" class that hosts child windows inside a frame, its
// WM_MDI* messages, and the default procedures of the frame (DefFrameProcA) and of the children
// (DefMDIChildProcA).
#include "platform/user/user.h"

constexpr UINT WM_CHILDACTIVATE = 0x0022, WM_MDICREATE = 0x0220, WM_MDIDESTROY = 0x0221, WM_MDIACTIVATE = 0x0222,
               WM_MDIRESTORE = 0x0223, WM_MDINEXT = 0x0224, WM_MDIMAXIMIZE = 0x0225, WM_MDITILE = 0x0226,
               WM_MDICASCADE = 0x0227, WM_MDIICONARRANGE = 0x0228, WM_MDIGETACTIVE = 0x0229,
               WM_MDISETMENU = 0x0230, WM_MDIREFRESHMENU = 0x0234;
constexpr UINT MDITILE_VERTICAL = 0x0000, MDITILE_HORIZONTAL = 0x0001, MDITILE_SKIPDISABLED = 0x0002;
// client style: children keep every style their creator asked for
constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;
// the pictures of the maximised child's buttons in the frame's menu line (HBITMAP values of items)
inline HBITMAP const HBMMENU_SYSTEM = reinterpret_cast<HBITMAP>(1);
inline HBITMAP const HBMMENU_MBAR_RESTORE = reinterpret_cast<HBITMAP>(2);
inline HBITMAP const HBMMENU_MBAR_MINIMIZE = reinterpret_cast<HBITMAP>(3);
inline HBITMAP const HBMMENU_MBAR_CLOSE = reinterpret_cast<HBITMAP>(5);

// lpCreateParams of the client's CREATESTRUCT
struct CLIENTCREATESTRUCT {
  HMENU hWindowMenu = nullptr;  // the frame's "Window" popup, where the children are listed
  UINT idFirstChild = 0;        // command of the first child's entry there
};

// WM_MDICREATE's lParam; it is also the lpCreateParams the child's CREATESTRUCT carries
struct MDICREATESTRUCTA {
  LPCSTR szClass = nullptr;
  LPCSTR szTitle = nullptr;
  HANDLE hOwner = nullptr;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
  DWORD style = 0;
  LPARAM lParam = 0;
};

LRESULT DefFrameProcA(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers "MDICLIENT" (done on first use by name; true when the class exists afterwards).
bool EnsureMdiClientClass();

#pragma once
// The folder browser (SHBrowseForFolderA) and its items.
#include <cstddef>

#include "platform/controls/controls.h"

// An item of the folder browser: an opaque allocated path. ILFree or CoTaskMemFree frees it.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* p);
void ILFree(LPITEMIDLIST pidl);
// The item of an existing folder (nullptr when the path names no folder).
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
// Copies the item's path (at most MAX_PATH bytes with the terminator); FALSE for no item.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x1, BIF_STATUSTEXT = 0x4, BIF_EDITBOX = 0x10, BIF_NEWDIALOGSTYLE = 0x40,
               BIF_NONEWFOLDERBUTTON = 0x200;
// Callback messages (uMsg) and the messages the callback may send to the dialog.
constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100, BFFM_ENABLEOK = WM_USER + 101, BFFM_SETSELECTIONA = WM_USER + 102;
using BFFCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
struct BROWSEINFOA {
  HWND hwndOwner = nullptr;
  LPCITEMIDLIST pidlRoot = nullptr;  // nullptr: the home and special folders, then "/"
  LPSTR pszDisplayName = nullptr;    // out: the chosen folder's name (MAX_PATH bytes)
  LPCSTR lpszTitle = nullptr;        // the text above the tree
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;
  LPARAM lParam = 0;
  int iImage = 0;
};
// The chosen folder's item, nullptr when cancelled. BFFM_SETSELECTIONA takes a path (wParam
// TRUE) or an item (FALSE); BFFM_ENABLEOK enables OK by lParam.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* bi);
constexpr int IDC_BFF_TREE = 0x3741, IDC_BFF_TITLE = 0x3742, IDC_BFF_STATUS = 0x3743, IDC_BFF_EDIT = 0x3744,
              IDC_BFF_NEWFOLDER = 0x3746;


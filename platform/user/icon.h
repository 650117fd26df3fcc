#pragma once
// Icons and cursors made from pictures. An icon is a 32-bit image with per-pixel alpha
// (premultiplied BGRA, kept top-down) and a hot spot; it is made from a colour bitmap and a
// mask, drawn with its alpha, copied, scaled and taken apart again. The stock cursors of
// LoadCursorA stay small numbers; LoadIconA(IDI_APPLICATION) is a real picture.
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

struct ICONINFO {
  BOOL fIcon = TRUE;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;   // 1 = see-through where the colour bitmap has no alpha
  HBITMAP hbmColor = nullptr;  // null: a monochrome icon (mask above image, twice as high)
};

// WM_SETICON's wParam: which of a window's two icons.
constexpr int ICON_SMALL = 0, ICON_BIG = 1;
constexpr UINT DI_MASK = 0x0001, DI_IMAGE = 0x0002, DI_NORMAL = 0x0003, DI_COMPAT = 0x0004, DI_DEFAULTSIZE = 0x0008;
constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000, LR_COPYRETURNORG = 0x0004, LR_COPYDELETEORG = 0x0008,
               LR_DEFAULTSIZE = 0x0040, LR_COPYFROMRESOURCE = 0x4000;

// The alpha comes from a 32-bit colour bitmap when any of its pixels has a non-zero alpha,
// otherwise from the mask. Null (ERROR_INVALID_PARAMETER) without a usable mask.
HICON CreateIconIndirect(ICONINFO* Info);
// New bitmaps the caller deletes: a 32-bit colour bitmap with the alpha and a 1-bit mask.
BOOL GetIconInfo(HICON Icon, ICONINFO* Info);
// Stock icons are shared and stay.
BOOL DestroyIcon(HICON Icon);
inline BOOL DestroyCursor(HCURSOR Cursor) { return DestroyIcon(Cursor); }
// Width/Height 0 draw at the icon's own size. DI_NORMAL blends with the alpha, DI_IMAGE draws
// the colours opaquely, DI_MASK the mask (black where the icon shows, white elsewhere). With a
// flicker-free brush the icon is drawn over that brush in an off-screen step.
BOOL DrawIconEx(HDC Dc, int X, int Y, HICON Icon, int Width, int Height, UINT Step, HBRUSH FlickerFreeBrush, UINT Flags);
BOOL DrawIcon(HDC Dc, int X, int Y, HICON Icon);
// Icons and cursors: a new one (scaled when Width/Height differ from the icon's and are not 0);
// LR_COPYDELETEORG destroys the original. Bitmaps: a copy of the bitmap.
HANDLE CopyImage(HANDLE Image, UINT Type, int Width, int Height, UINT Flags);

// Not of the Windows API: an icon straight from pixels, and its pixels back.
HICON CreateIconFromPixels(int Width, int Height, const uint32_t* PremultipliedBgra, bool IsIcon, POINT HotSpot);
// False for a handle that is not an icon made here (stock cursors included).
bool GetIconPixels(HICON Icon, int* Width, int* Height, std::vector<uint32_t>* Pixels, POINT* HotSpot = nullptr,
                   bool* IsIcon = nullptr);
// The program's own icon (the picture of LoadIconA(IDI_APPLICATION), 32 pixels) drawn at any size,
// premultiplied BGRA top-down; the desktop entry's icons are drawn from it too.
std::vector<uint32_t> ApplicationIconPixels(int Size);

#pragma once
// The drawing layer: device contexts over 32-bit BGRA (and 1/4/8/24-bit) bitmaps, pens, brushes,
// fonts, regions, clipping, raster operations and text. Windows-shaped so that code written for
// that interface draws here unchanged. Handles are table indices with a generation, so a stale
// or forged handle is refused with FALSE/0 and the last error, never dereferenced.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/windef.h"

struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;

// Every handle type converts to HGDIOBJ and back, as the C interface allows.
template <class H>
inline HGDIOBJ ToObj(H h) { return reinterpret_cast<HGDIOBJ>(h); }

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr int GDI_ERROR = -1;
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(intptr_t(-1)))

// ---- records ----
struct RGBQUAD { BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0; };
struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // negative = rows top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];  // room for a full palette
};
// The header of a 32-bit DIB whose rows run top-down, the layout of every pixel buffer here.
inline BITMAPINFO TopDownInfo32(int Width, int Height) {
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = Width;
  bi.bmiHeader.biHeight = -Height;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  LPVOID bmBits = nullptr;
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3] = {0, 0, 0};
  HANDLE dshSection = nullptr;
  DWORD dsOffset = 0;
};
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct LOGPEN { UINT lopnStyle = 0; POINT lopnWidth; COLORREF lopnColor = 0; };
struct LOGBRUSH { UINT lbStyle = 0; COLORREF lbColor = 0; uintptr_t lbHatch = 0; };
struct EXTLOGPEN {
  DWORD elpPenStyle = 0;
  DWORD elpWidth = 0;
  UINT elpBrushStyle = 0;
  COLORREF elpColor = 0;
  uintptr_t elpHatch = 0;
  DWORD elpNumEntries = 0;
  DWORD elpStyleEntry[16] = {};
};

constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};  // UTF-8
};
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;

struct TEXTMETRICA {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 96;
  LONG tmDigitizedAspectY = 96;
  BYTE tmFirstChar = 32;
  BYTE tmLastChar = 255;
  BYTE tmDefaultChar = '?';
  BYTE tmBreakChar = ' ';
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};
using TEXTMETRICW = TEXTMETRICA;
using TEXTMETRIC = TEXTMETRICA;

struct PALETTEENTRY { BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0; };
struct LOGPALETTE { WORD palVersion = 0x300; WORD palNumEntries = 0; PALETTEENTRY palPalEntry[256]; };

struct RGNDATAHEADER { DWORD dwSize = 32; DWORD iType = 1; DWORD nCount = 0; DWORD nRgnSize = 0; RECT rcBound; };
struct RGNDATA { RGNDATAHEADER rdh; char Buffer[1]; };

struct TRIVERTEX { LONG x = 0; LONG y = 0; USHORT Red = 0; USHORT Green = 0; USHORT Blue = 0; USHORT Alpha = 0; };
struct GRADIENT_RECT { ULONG UpperLeft = 0; ULONG LowerRight = 0; };
struct GRADIENT_TRIANGLE { ULONG Vertex1 = 0; ULONG Vertex2 = 0; ULONG Vertex3 = 0; };
struct BLENDFUNCTION { BYTE BlendOp = 0; BYTE BlendFlags = 0; BYTE SourceConstantAlpha = 255; BYTE AlphaFormat = 0; };
constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

struct DRAWTEXTPARAMS { UINT cbSize = 20; int iTabLength = 0; int iLeftMargin = 0; int iRightMargin = 0; UINT uiLengthDrawn = 0; };

// ---- constants ----
// Stock objects
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
              DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16,
              DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19;
// Object types (GetObjectType)
constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
                OBJ_REGION = 8, OBJ_METADC = 4, OBJ_MEMDC = 10, OBJ_EXTPEN = 11, OBJ_ENHMETADC = 12,
                OBJ_ENHMETAFILE = 13;
// Pen styles
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
               PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF;
constexpr UINT PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00;
constexpr UINT PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
constexpr UINT PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000;
// Brush styles and hatches
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
               BS_DIBPATTERNPT = 6;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
// Background modes, ROP2, stretch modes, fill modes, arc direction, mapping modes
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4, STRETCH_ANDSCANS = 1,
              STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3, STRETCH_HALFTONE = 4;
constexpr int ALTERNATE = 1, WINDING = 2;
constexpr int AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
              MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Raster operations
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
                MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09,
                PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042,
                WHITENESS = 0x00FF0062, CAPTUREBLT = 0x40000000, NOMIRRORBITMAP = 0x80000000;
// Regions
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// Text alignment
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
               TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256;
// ExtTextOut options
constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80;
// Font constants
constexpr int FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
              FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, RUSSIAN_CHARSET = 204,
               OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_TT_ONLY_PRECIS = 7, CLIP_DEFAULT_PRECIS = 0,
               DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4,
               CLEARTYPE_QUALITY = 5, DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2,
               FF_DONTCARE = 0, FF_ROMAN = 16, FF_SWISS = 32, FF_MODERN = 48;
// DrawText
constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
               DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
               DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
               DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000, DT_RTLREADING = 0x20000,
               DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000, DT_HIDEPREFIX = 0x100000,
               DT_PREFIXONLY = 0x200000;
// DrawEdge
constexpr UINT BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8;
constexpr UINT EDGE_RAISED = 5, EDGE_SUNKEN = 10, EDGE_ETCHED = 6, EDGE_BUMP = 9;
constexpr UINT BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_TOPLEFT = 3, BF_BOTTOMRIGHT = 12,
               BF_RECT = 15, BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
               BF_MONO = 0x8000;
// DrawFrameControl
constexpr UINT DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
constexpr UINT DFCS_CAPTIONCLOSE = 0, DFCS_CAPTIONMIN = 1, DFCS_CAPTIONMAX = 2, DFCS_CAPTIONRESTORE = 3,
               DFCS_SCROLLUP = 0, DFCS_SCROLLDOWN = 1, DFCS_SCROLLLEFT = 2, DFCS_SCROLLRIGHT = 3,
               DFCS_SCROLLCOMBOBOX = 5, DFCS_BUTTONCHECK = 0, DFCS_BUTTONRADIO = 4, DFCS_BUTTON3STATE = 8,
               DFCS_BUTTONPUSH = 0x10, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400,
               DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000;
// GetDeviceCaps
constexpr int TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
              NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
              PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113, SHADEBLENDCAPS = 120;
// TECHNOLOGY answers
constexpr int DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5;

// ---- system colours (the palette the window layer paints with) ----
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
              COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
              COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11,
              COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
              COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19,
              COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23,
              COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
              COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30,
              COLOR_3DFACE = COLOR_BTNFACE, COLOR_3DSHADOW = COLOR_BTNSHADOW,
              COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT, COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT,
              COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int SYSCOLOR_COUNT = 31;
// The gdi layer owns the system colour table; the window layer exposes it (GetSysColor there
// may forward here).
COLORREF GdiGetSysColor(int Index);
void GdiSetSysColor(int Index, COLORREF Color);
HBRUSH GdiGetSysColorBrush(int Index);

// ---- objects ----
HGDIOBJ GetStockObject(int Which);
BOOL DeleteObject(HGDIOBJ Obj);
inline BOOL DeleteObject(HPEN h) { return DeleteObject(ToObj(h)); }
inline BOOL DeleteObject(HBRUSH h) { return DeleteObject(ToObj(h)); }
inline BOOL DeleteObject(HBITMAP h) { return DeleteObject(ToObj(h)); }
inline BOOL DeleteObject(HFONT h) { return DeleteObject(ToObj(h)); }
inline BOOL DeleteObject(HRGN h) { return DeleteObject(ToObj(h)); }
inline BOOL DeleteObject(HPALETTE h) { return DeleteObject(ToObj(h)); }
DWORD GetObjectType(HGDIOBJ Obj);
// Fills Buffer with LOGPEN/EXTLOGPEN, LOGBRUSH, LOGFONTA, BITMAP/DIBSECTION; returns bytes written,
// or the size needed when Buffer is null.
int GetObjectA(HGDIOBJ Obj, int Size, void* Buffer);
int GetObjectW(HGDIOBJ Obj, int Size, void* Buffer);
inline int GetObject(HGDIOBJ Obj, int Size, void* Buffer) { return GetObjectA(Obj, Size, Buffer); }
HGDIOBJ SelectObject(HDC Dc, HGDIOBJ Obj);
inline HPEN SelectObject(HDC Dc, HPEN h) { return reinterpret_cast<HPEN>(SelectObject(Dc, ToObj(h))); }
inline HBRUSH SelectObject(HDC Dc, HBRUSH h) { return reinterpret_cast<HBRUSH>(SelectObject(Dc, ToObj(h))); }
inline HFONT SelectObject(HDC Dc, HFONT h) { return reinterpret_cast<HFONT>(SelectObject(Dc, ToObj(h))); }
inline HBITMAP SelectObject(HDC Dc, HBITMAP h) { return reinterpret_cast<HBITMAP>(SelectObject(Dc, ToObj(h))); }
HGDIOBJ GetCurrentObject(HDC Dc, UINT Type);

HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* Pen);
HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount, const DWORD* StyleEntries);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush);
COLORREF SetDCBrushColor(HDC Dc, COLORREF Color);
COLORREF GetDCBrushColor(HDC Dc);
COLORREF SetDCPenColor(HDC Dc, COLORREF Color);
COLORREF GetDCPenColor(HDC Dc);

// ---- bitmaps ----
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits);
HBITMAP CreateCompatibleBitmap(HDC Dc, int Width, int Height);
HBITMAP CreateDIBSection(HDC Dc, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset);
HBITMAP CreateDIBitmap(HDC Dc, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits,
                       const BITMAPINFO* Info, UINT Usage);
constexpr DWORD CBM_INIT = 4;
int GetDIBits(HDC Dc, HBITMAP Bitmap, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage);
int SetDIBits(HDC Dc, HBITMAP Bitmap, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
int StretchDIBits(HDC Dc, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop);
int SetDIBitsToDevice(HDC Dc, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                      UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
UINT GetDIBColorTable(HDC Dc, UINT Start, UINT Count, RGBQUAD* Colors);
UINT SetDIBColorTable(HDC Dc, UINT Start, UINT Count, const RGBQUAD* Colors);
BOOL GetBitmapDimensionEx(HBITMAP Bitmap, SIZE* Size);
BOOL SetBitmapDimensionEx(HBITMAP Bitmap, int X, int Y, SIZE* Old);
HPALETTE CreatePalette(const LOGPALETTE* Palette);
HPALETTE SelectPalette(HDC Dc, HPALETTE Palette, BOOL ForceBackground);
UINT RealizePalette(HDC Dc);
UINT GetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, PALETTEENTRY* Entries);
// Replaces entries [Start, Start + Count) that exist; returns how many were set.
UINT SetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, const PALETTEENTRY* Entries);
BOOL ResizePalette(HPALETTE Palette, UINT Entries);
// The entry closest to Color (RGB distance), CLR_INVALID for a bad handle.
UINT GetNearestPaletteIndex(HPALETTE Palette, COLORREF Color);
// 256 colours for drawing pictures on a palette device: the 20 static colours, a 6x6x6 colour
// cube and greys between.
HPALETTE CreateHalftonePalette(HDC Dc);

// ---- device contexts ----
HDC CreateCompatibleDC(HDC Dc);
BOOL DeleteDC(HDC Dc);
int SaveDC(HDC Dc);
BOOL RestoreDC(HDC Dc, int Saved);
int GetDeviceCaps(HDC Dc, int Index);
COLORREF SetBkColor(HDC Dc, COLORREF Color);
COLORREF GetBkColor(HDC Dc);
int SetBkMode(HDC Dc, int Mode);
int GetBkMode(HDC Dc);
COLORREF SetTextColor(HDC Dc, COLORREF Color);
COLORREF GetTextColor(HDC Dc);
UINT SetTextAlign(HDC Dc, UINT Align);
UINT GetTextAlign(HDC Dc);
int SetROP2(HDC Dc, int Rop2);
int GetROP2(HDC Dc);
int SetStretchBltMode(HDC Dc, int Mode);
int GetStretchBltMode(HDC Dc);
int SetPolyFillMode(HDC Dc, int Mode);
int GetPolyFillMode(HDC Dc);
int SetArcDirection(HDC Dc, int Direction);
int GetArcDirection(HDC Dc);
int SetTextCharacterExtra(HDC Dc, int Extra);
int GetTextCharacterExtra(HDC Dc);
BOOL SetBrushOrgEx(HDC Dc, int X, int Y, POINT* Old);
BOOL GetBrushOrgEx(HDC Dc, POINT* Org);
BOOL GetCurrentPositionEx(HDC Dc, POINT* Pos);
COLORREF GetNearestColor(HDC Dc, COLORREF Color);

// Coordinate spaces
int SetMapMode(HDC Dc, int Mode);
int GetMapMode(HDC Dc);
BOOL SetWindowOrgEx(HDC Dc, int X, int Y, POINT* Old);
BOOL GetWindowOrgEx(HDC Dc, POINT* Org);
BOOL SetWindowExtEx(HDC Dc, int X, int Y, SIZE* Old);
BOOL GetWindowExtEx(HDC Dc, SIZE* Ext);
BOOL SetViewportOrgEx(HDC Dc, int X, int Y, POINT* Old);
BOOL GetViewportOrgEx(HDC Dc, POINT* Org);
BOOL SetViewportExtEx(HDC Dc, int X, int Y, SIZE* Old);
BOOL GetViewportExtEx(HDC Dc, SIZE* Ext);
BOOL OffsetWindowOrgEx(HDC Dc, int X, int Y, POINT* Old);
BOOL OffsetViewportOrgEx(HDC Dc, int X, int Y, POINT* Old);
BOOL LPtoDP(HDC Dc, POINT* Points, int Count);
BOOL DPtoLP(HDC Dc, POINT* Points, int Count);

// ---- primitives ----
COLORREF SetPixel(HDC Dc, int X, int Y, COLORREF Color);
BOOL SetPixelV(HDC Dc, int X, int Y, COLORREF Color);
COLORREF GetPixel(HDC Dc, int X, int Y);
BOOL MoveToEx(HDC Dc, int X, int Y, POINT* Old);
BOOL LineTo(HDC Dc, int X, int Y);
BOOL Polyline(HDC Dc, const POINT* Points, int Count);
BOOL PolylineTo(HDC Dc, const POINT* Points, DWORD Count);
BOOL PolyPolyline(HDC Dc, const POINT* Points, const DWORD* Counts, DWORD Polys);
BOOL Polygon(HDC Dc, const POINT* Points, int Count);
BOOL PolyPolygon(HDC Dc, const POINT* Points, const INT* Counts, int Polys);
BOOL PolyBezier(HDC Dc, const POINT* Points, DWORD Count);
BOOL PolyBezierTo(HDC Dc, const POINT* Points, DWORD Count);
BOOL Rectangle(HDC Dc, int Left, int Top, int Right, int Bottom);
BOOL RoundRect(HDC Dc, int Left, int Top, int Right, int Bottom, int Width, int Height);
BOOL Ellipse(HDC Dc, int Left, int Top, int Right, int Bottom);
BOOL Arc(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL ArcTo(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Pie(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Chord(HDC Dc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
int FillRect(HDC Dc, const RECT* Rect, HBRUSH Brush);
int FrameRect(HDC Dc, const RECT* Rect, HBRUSH Brush);
BOOL InvertRect(HDC Dc, const RECT* Rect);
BOOL DrawFocusRect(HDC Dc, const RECT* Rect);
BOOL PatBlt(HDC Dc, int X, int Y, int Width, int Height, DWORD Rop);
BOOL FillRgn(HDC Dc, HRGN Rgn, HBRUSH Brush);
BOOL FrameRgn(HDC Dc, HRGN Rgn, HBRUSH Brush, int Width, int Height);
BOOL PaintRgn(HDC Dc, HRGN Rgn);
BOOL InvertRgn(HDC Dc, HRGN Rgn);
BOOL DrawEdge(HDC Dc, RECT* Rect, UINT Edge, UINT Flags);
BOOL DrawFrameControl(HDC Dc, RECT* Rect, UINT Type, UINT State);

// Vector stand-ins for the symbol-font glyphs the program draws: 0 close, 1 minimise,
// 2 maximise, 3 restore, 4 up, 5 down (the drop-down arrow), 6 left, 7 right arrow.
void GdiDrawSymbol(HDC Dc, const RECT* Rect, int Kind, COLORREF Color);

// ---- raster operations ----
BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop);
BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, DWORD Rop);
BOOL MaskBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, HBITMAP Mask, int XMask,
             int YMask, DWORD Rop);
BOOL TransparentBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT TransparentColor);
BOOL AlphaBlend(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend);
BOOL GradientFill(HDC Dc, const TRIVERTEX* Vertices, ULONG VertexCount, const void* Mesh, ULONG MeshCount, ULONG Mode);

// ---- regions ----
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateRectRgnIndirect(const RECT* Rect);
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int Width, int Height);
HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateEllipticRgnIndirect(const RECT* Rect);
HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode);
HRGN CreatePolyPolygonRgn(const POINT* Points, const INT* Counts, int Polys, int FillMode);
HRGN ExtCreateRegion(const void* Xform, DWORD Count, const RGNDATA* Data);
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom);
int OffsetRgn(HRGN Rgn, int X, int Y);
int GetRgnBox(HRGN Rgn, RECT* Rect);
BOOL EqualRgn(HRGN A, HRGN B);
BOOL PtInRegion(HRGN Rgn, int X, int Y);
BOOL RectInRegion(HRGN Rgn, const RECT* Rect);
DWORD GetRegionData(HRGN Rgn, DWORD Size, RGNDATA* Data);

// ---- clipping ----
int SelectClipRgn(HDC Dc, HRGN Rgn);
int ExtSelectClipRgn(HDC Dc, HRGN Rgn, int Mode);
int IntersectClipRect(HDC Dc, int Left, int Top, int Right, int Bottom);
int ExcludeClipRect(HDC Dc, int Left, int Top, int Right, int Bottom);
int OffsetClipRgn(HDC Dc, int X, int Y);
int GetClipBox(HDC Dc, RECT* Rect);
// 1 and a copy of the application clip in Rgn when a clip is set, 0 when none, -1 on error.
int GetClipRgn(HDC Dc, HRGN Rgn);
// Folds the clip region into the meta region (which clips everything drawn from then on and
// is not changed by later clip calls) and clears the clip region.
int SetMetaRgn(HDC Dc);
int GetMetaRgn(HDC Dc, HRGN Rgn);
BOOL PtVisible(HDC Dc, int X, int Y);
BOOL RectVisible(HDC Dc, const RECT* Rect);

// ---- paths ----
BOOL BeginPath(HDC Dc);
BOOL EndPath(HDC Dc);
BOOL AbortPath(HDC Dc);
BOOL CloseFigure(HDC Dc);
BOOL StrokePath(HDC Dc);
BOOL FillPath(HDC Dc);
BOOL StrokeAndFillPath(HDC Dc);
BOOL WidenPath(HDC Dc);
BOOL SelectClipPath(HDC Dc, int Mode);
HRGN PathToRegion(HDC Dc);

// ---- text ----
HFONT CreateFontIndirectA(const LOGFONTA* Font);
HFONT CreateFontIndirectW(const LOGFONTW* Font);
inline HFONT CreateFontIndirect(const LOGFONTA* Font) { return CreateFontIndirectA(Font); }
HFONT CreateFontA(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, LPCSTR Face);
inline HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                        DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                        DWORD Quality, DWORD PitchAndFamily, LPCSTR Face) {
  return CreateFontA(Height, Width, Escapement, Orientation, Weight, Italic, Underline, StrikeOut, CharSet,
                     OutPrecision, ClipPrecision, Quality, PitchAndFamily, Face);
}
// Strings: the A functions take UTF-8 (Count in bytes, -1 = zero-terminated), the W ones UTF-16.
BOOL TextOutA(HDC Dc, int X, int Y, LPCSTR Text, int Count);
BOOL TextOutW(HDC Dc, int X, int Y, LPCWSTR Text, int Count);
inline BOOL TextOut(HDC Dc, int X, int Y, LPCSTR Text, int Count) { return TextOutA(Dc, X, Y, Text, Count); }
BOOL ExtTextOutA(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, LPCSTR Text, UINT Count, const INT* Dx);
BOOL ExtTextOutW(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, LPCWSTR Text, UINT Count, const INT* Dx);
inline BOOL ExtTextOut(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, LPCSTR Text, UINT Count,
                       const INT* Dx) {
  return ExtTextOutA(Dc, X, Y, Options, Rect, Text, Count, Dx);
}
BOOL GetTextExtentPoint32A(HDC Dc, LPCSTR Text, int Count, SIZE* Size);
BOOL GetTextExtentPoint32W(HDC Dc, LPCWSTR Text, int Count, SIZE* Size);
inline BOOL GetTextExtentPoint32(HDC Dc, LPCSTR Text, int Count, SIZE* Size) {
  return GetTextExtentPoint32A(Dc, Text, Count, Size);
}
// Fit: characters that fit in MaxExtent (-1 = no limit); Dx: extent up to each character.
BOOL GetTextExtentExPointA(HDC Dc, LPCSTR Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size);
BOOL GetTextExtentExPointW(HDC Dc, LPCWSTR Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size);
BOOL GetTextMetricsA(HDC Dc, TEXTMETRICA* Metrics);
BOOL GetTextMetricsW(HDC Dc, TEXTMETRICW* Metrics);
inline BOOL GetTextMetrics(HDC Dc, TEXTMETRICA* Metrics) { return GetTextMetricsA(Dc, Metrics); }
int GetTextFaceA(HDC Dc, int Count, LPSTR Face);
int DrawTextA(HDC Dc, LPCSTR Text, int Count, RECT* Rect, UINT Format);
int DrawTextW(HDC Dc, LPCWSTR Text, int Count, RECT* Rect, UINT Format);
inline int DrawText(HDC Dc, LPCSTR Text, int Count, RECT* Rect, UINT Format) {
  return DrawTextA(Dc, Text, Count, Rect, Format);
}
int DrawTextExA(HDC Dc, LPSTR Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params);
int DrawTextExW(HDC Dc, LPWSTR Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params);
// Drawing is never deferred here: pixels are in memory when a call returns. GdiFlush puts what
// was drawn on windows on the display (through the hook the window system installs).
BOOL GdiFlush();
void SetGdiFlushHook(void (*Hook)());

// ---- enhanced metafiles ----
// A metafile DC draws into a picture that keeps what was drawn (pixels at the reference
// resolution, with untouched pixels left out on playback) and records each text output with
// its string and bounds, so that the records can be enumerated.
struct RECTL { LONG left = 0, top = 0, right = 0, bottom = 0; };
struct POINTL { LONG x = 0, y = 0; };
struct SIZEL { LONG cx = 0, cy = 0; };
struct ENHMETARECORD { DWORD iType; DWORD nSize; DWORD dParm[1]; };
struct EMR { DWORD iType; DWORD nSize; };
struct ENHMETAHEADER {
  DWORD iType;  // EMR_HEADER
  DWORD nSize;
  RECTL rclBounds;  // device units
  RECTL rclFrame;   // 0.01 mm
  DWORD dSignature;  // ENHMETA_SIGNATURE
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
};
struct EMRTEXT {
  POINTL ptlReference;
  DWORD nChars;
  DWORD offString;  // from the start of the record
  DWORD fOptions;
  RECTL rcl;
  DWORD offDx;
};
struct EMREXTTEXTOUTW {
  EMR emr;
  RECTL rclBounds;
  DWORD iGraphicsMode;
  float exScale;
  float eyScale;
  EMRTEXT emrtext;
};
using EMREXTTEXTOUTA = EMREXTTEXTOUTW;
struct HANDLETABLE { HGDIOBJ objectHandle[1]; };
constexpr DWORD EMR_HEADER = 1, EMR_EOF = 14, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;
using ENHMFENUMPROC = int (*)(HDC Dc, HANDLETABLE* Table, const ENHMETARECORD* Record, int Objects, LPARAM Data);

// Frame in 0.01 mm (null: the reference device's whole screen); File must be null (memory only).
HDC CreateEnhMetaFileA(HDC Reference, LPCSTR File, const RECT* Frame, LPCSTR Description);
HENHMETAFILE CloseEnhMetaFile(HDC Dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE Mf);
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE Mf, LPCSTR File);
BOOL PlayEnhMetaFile(HDC Dc, HENHMETAFILE Mf, const RECT* Rect);
// Calls Proc for the header, each recorded text output and the end record; stops when Proc
// returns 0 (and then returns FALSE).
BOOL EnumEnhMetaFile(HDC Dc, HENHMETAFILE Mf, ENHMFENUMPROC Proc, LPVOID Data, const RECT* Rect);
UINT GetEnhMetaFileHeader(HENHMETAFILE Mf, UINT Size, ENHMETAHEADER* Header);

// Metafile files: an enhanced metafile (EMF) or a placeable Windows metafile (WMF, key
// 0x9AC6CDD7) read from the start of Data (the file may be shorter than Size; *Used gets its
// length). Every record is checked first; a malformed file gives null with the reason in *Error.
// Playing maps the picture's frame (WMF: its bounding box) onto the rectangle given to
// PlayEnhMetaFile and keeps the drawing inside it.
HENHMETAFILE GdiReadMetafile(const uint8_t* Data, size_t Size, size_t* Used, std::string* Error);
bool GdiIsWindowsMetafile(HENHMETAFILE Mf);
// Mf as a file of either format. A file read in that format is given back unchanged; anything
// else (a recording, or a file of the other format) is written as its picture at its own size,
// the untouched pixels left transparent by a mask.
std::vector<uint8_t> GdiWriteMetafile(HENHMETAFILE Mf, bool Enhanced);

// ---- layer internals the window layer and printing may ask for ----
// Direct access to the pixels of the bitmap selected into a DC (or of a surface DC):
// rows top-down at Bits + y * Stride. False for a DC without pixels.
struct GdiPixels { uint8_t* Bits = nullptr; int Width = 0; int Height = 0; int Stride = 0; int BitsPerPixel = 0; };
bool GdiGetDCPixels(HDC Dc, GdiPixels* Out);
bool GdiGetBitmapPixels(HBITMAP Bitmap, GdiPixels* Out);

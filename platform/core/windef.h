/*
 * Defines Windows base types with fixed widths, so LONG stays 32 bits even where C++ long has 64,
 * while the message parameters are pointer-sized and can carry addresses. The constexpr helpers
 * pack words or colour bytes into wider integers, and their counterparts mask each part back out.
 */
#pragma once
// Base types of the Windows-shaped platform layer. Our ANSI code page is UTF-8:
// char strings are UTF-8, wchar16 strings are UTF-16.
#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using DWORD_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;
using LONG_PTR = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using WCHAR = char16_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using HANDLE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// A cast from integer to pointer is no constant expression, hence inline const where its
// neighbours are constexpr.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr int MAX_PATH = 260;

// 100-nanosecond steps since 1601-01-01 00:00 UTC, in two halves.
struct FILETIME {
  // The 64-bit count is (high << 32) | low, with the high half widened before the shift.
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

struct POINT { LONG x = 0, y = 0; };
struct SIZE { LONG cx = 0, cy = 0; };
struct RECT { LONG left = 0, top = 0, right = 0, bottom = 0; };
using LPRECT = RECT*;
using LPPOINT = POINT*;

// The result is unsigned: a packed -5 comes back as 65531 until it is cast to SHORT.
inline constexpr WORD LOWORD(DWORD_PTR v) { return WORD(v & 0xFFFF); }
inline constexpr WORD HIWORD(DWORD_PTR v) { return WORD((v >> 16) & 0xFFFF); }
inline constexpr BYTE LOBYTE(DWORD_PTR v) { return BYTE(v & 0xFF); }
inline constexpr BYTE HIBYTE(DWORD_PTR v) { return BYTE((v >> 8) & 0xFF); }
// hi is widened before the shift, which keeps the arithmetic unsigned: MAKELONG(0x1234, 0xABCD)
// gives 0xABCD1234.
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return WPARAM(MAKELONG(lo, hi)); }
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return LPARAM(MAKELONG(lo, hi)); }
inline constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) { return LRESULT(MAKELONG(lo, hi)); }
// Red takes the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
inline constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

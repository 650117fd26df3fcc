#pragma once
// Text conversions between the program's UTF-8, UTF-16, the Windows-1251 code page in which
// the files of the older program are written, and the other single-byte Windows code pages
// (874 and 1250..1258) that fonts of other character sets name.
#include <string>
#include <string_view>

#include "platform/core/windef.h"

// Windows-1251 bytes to UTF-8. Every byte has a meaning; the one hole of the code page
// (0x98) becomes U+0098 so that the byte survives a round trip.
std::string Cp1251ToUtf8(std::string_view Text);
// UTF-8 to Windows-1251. Characters the code page lacks become '?', and *Lossy (when given)
// tells whether that happened. Malformed UTF-8 bytes count as such characters.
std::string Utf8ToCp1251(std::string_view Text, bool* Lossy = nullptr);
// Whether CodePage is one of the single-byte pages known here (874, 1250..1258).
bool IsSingleByteCodePage(UINT CodePage);
// Bytes of a single-byte page to UTF-8 and back ('?' for what the page lacks, *Lossy telling).
// Text in a page not known here passes unchanged.
std::string SingleByteToUtf8(UINT CodePage, std::string_view Text);
std::string Utf8ToSingleByte(UINT CodePage, std::string_view Text, bool* Lossy = nullptr);
// UTF-8 to UTF-16; each malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view Text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Text);
// Appends one code point to UTF-8 text.
void AppendUtf8(std::string& Out, char32_t C);

// Code page numbers. Our ANSI code page is UTF-8.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_1251 = 1251;
constexpr UINT CP_1252 = 1252;

UINT GetACP();

// The code page of a font character set. Only TCI_SRCCHARSET is supported: Source carries the
// charset number itself. The double-byte pages (932, 936, 949, 950, 1361) are named but cannot
// be converted here.
constexpr DWORD TCI_SRCCHARSET = 1;
struct FONTSIGNATURE {
  DWORD fsUsb[4] = {};
  DWORD fsCsb[2] = {};
};
struct CHARSETINFO {
  UINT ciCharset = 0;
  UINT ciACP = 0;
  FONTSIGNATURE fs;
};
BOOL TranslateCharsetInfo(DWORD* Source, CHARSETINFO* Info, DWORD Flags);

// Windows-shaped conversions over UTF-8 (CP_ACP, CP_UTF8) and the single-byte pages. Source length -1 means "up to and including the terminating
// zero". With a zero destination size they return the size needed; when the destination is
// too small they return 0 and set ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT CodePage, DWORD Flags, LPCSTR Source, int SourceLength,
                        LPWSTR Dest, int DestLength);
int WideCharToMultiByte(UINT CodePage, DWORD Flags, LPCWSTR Source, int SourceLength,
                        LPSTR Dest, int DestLength, LPCSTR DefaultChar, BOOL* UsedDefaultChar);

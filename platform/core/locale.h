#pragma once
// The user's locale, as far as the program asks for it: the decimal separator and the
// direction its script is written in.
#include "platform/core/windef.h"

constexpr DWORD LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD LOCALE_SDECIMAL = 0x000E;

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG). With no
// locale chosen (C or POSIX), or one that is not installed, it is ',': the program's users
// expect the decimal comma.
char GetLocaleDecimalSeparator();
// Serves LOCALE_SDECIMAL. Returns the characters stored with the zero, or
// the size needed when Size is 0; 0 with ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_FLAGS.
int GetLocaleInfoA(DWORD Locale, DWORD Type, LPSTR Data, int Size);

// Whether the user's language (LC_ALL, LC_MESSAGES, LANG) is written right to left: Arabic,
// Hebrew, Persian, Urdu and their neighbours. The menus and texts of a window that asks for
// right-to-left reading are mirrored only then.
bool LocaleReadsRightToLeft();

#pragma once
// Charset and code-page conversions of the report's text objects and string table. The program's
// ANSI code page is UTF-8, so "ANSI" text here is UTF-8 unless a code page is named.
#include <cstdint>
#include <string>

#include "platform/core/windef.h"

// 1 (DEFAULT_CHARSET): the ANSI code page; 77 (MAC_CHARSET): 2; 255 (OEM_CHARSET): 1; others by
// the charset table. An unknown charset raises EOSError.
UINT CharsetToCodePage(int Charset);
// 8-bit text of CodePage (0: the charset's page) to UTF-16; empty for text that converts to nothing.
std::u16string AnsiToWideByCharset(const std::string& S, int Charset, UINT CodePage);
// UTF-16 to 8-bit text of CodePage (0: the charset's page); characters the page lacks become "?".
std::string WideToAnsiByCharset(const std::u16string& W, int Charset, UINT CodePage);
// The locale of a font charset (0x0419 for RUSSIAN_CHARSET ...); the user's default locale for
// charsets without one.
uint32_t CharsetToLocale(int Charset);
constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;

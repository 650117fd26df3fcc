/*
 * Converts text between UTF-16 and the code page of a font charset, and finds the locale for a
 * charset. Both conversions take an explicit code page first and ask CharsetToCodePage when it is
 * 0, so an unknown charset can raise from either of them.
 */
#include "report/unicode_utils.h"

#include <vector>

#include "classlib/sysutils.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"

UINT CharsetToCodePage(int Charset) {
  switch (Charset) {
    case 1: return GetACP();
    case 77: return 2;
    case 255: return 1;
    default: break;
  }
  // With TCI_SRCCHARSET the "pointer" carries the charset number itself.
  CHARSETINFO Info;
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(Charset)), &Info, TCI_SRCCHARSET)) RaiseLastOSError();
  return Info.ciACP;
}

std::u16string AnsiToWideByCharset(const std::string& S, int Charset, UINT CodePage) {
  if (CodePage == 0) CodePage = CharsetToCodePage(Charset);
  // The first call, without a buffer, returns the length needed. The explicit input length keeps a
  // terminator out of the count, and empty input ends at the check below.
  int N = MultiByteToWideChar(CodePage, 0, S.data(), int(S.size()), nullptr, 0);
  if (N <= 0) return {};
  std::u16string W(size_t(N), u'\0');
  MultiByteToWideChar(CodePage, 0, S.data(), int(S.size()), reinterpret_cast<LPWSTR>(W.data()), N);
  return W;
}

std::string WideToAnsiByCharset(const std::u16string& W, int Charset, UINT CodePage) {
  if (CodePage == 0) CodePage = CharsetToCodePage(Charset);
  auto Src = reinterpret_cast<LPCWSTR>(W.data());
  int N = WideCharToMultiByte(CodePage, 0, Src, int(W.size()), nullptr, 0, nullptr, nullptr);
  if (N <= 0) return {};
  std::string S(size_t(N), '\0');
  WideCharToMultiByte(CodePage, 0, Src, int(W.size()), S.data(), N, nullptr, nullptr);
  return S;
}

uint32_t CharsetToLocale(int Charset) {
  struct TRow {
    int Charset;
    uint32_t Locale;
  };
  static constexpr TRow kTable[] = {
      {128, 0x0411}, {129, 0x0412}, {130, 0x0812}, {134, 0x0804}, {136, 0x0C04}, {161, 0x0408}, {162, 0x041F},
      {163, 0x042A}, {177, 0x040D}, {178, 0x3401}, {186, 0x0425}, {204, 0x0419}, {222, 0x041E}, {238, 0x0405},
  };
  // Charset 204 yields 0x0419; charset 0 has no row and falls through to the default.
  for (const TRow& R : kTable)
    if (R.Charset == Charset) return R.Locale;
  return LOCALE_USER_DEFAULT;
}

/*
 * Checks how charsets map to code pages and locales, and the text conversions by charset. Charsets
 * without a locale of their own give LOCALE_USER_DEFAULT.
 */
#include "report/unicode_utils.h"

#include <gtest/gtest.h>

#include "classlib/sysutils.h"
#include "platform/core/codepage.h"

namespace {

TEST(UnicodeUtilsTest, CharsetsToCodePagesAndLocales) {
  struct Case {
    int Charset;
    UINT Page;
    uint32_t Locale;
  } Cases[] = {
      {1, GetACP(), LOCALE_USER_DEFAULT}, {77, 2, LOCALE_USER_DEFAULT}, {255, 1, LOCALE_USER_DEFAULT},
      {204, 1251, 0x0419},                {0, 1252, LOCALE_USER_DEFAULT}, {238, 1250, 0x0405},
      {161, 1253, 0x0408},                {128, 932, 0x0411},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(CharsetToCodePage(C.Charset), C.Page) << C.Charset;
    EXPECT_EQ(CharsetToLocale(C.Charset), C.Locale) << C.Charset;
  }
  EXPECT_THROW(CharsetToCodePage(99), EOSError);
}

TEST(UnicodeUtilsTest, ConversionsByCharsetOrCodePage) {
  // With 0 as the last argument the charset picks the page: 204 means 1251, where these three
  // bytes are the three letters.
  EXPECT_EQ(AnsiToWideByCharset("\xCF\xF0\xE8", 204, 0), u"При");
  EXPECT_EQ(AnsiToWideByCharset("При", 1, 0), u"При");  // the ANSI page is UTF-8 here
  EXPECT_EQ(AnsiToWideByCharset("", 204, 0), u"");
  EXPECT_EQ(WideToAnsiByCharset(u"При", 204, 0), "\xCF\xF0\xE8");
  // Page 1252 lacks Cyrillic, so each such letter becomes a question mark.
  EXPECT_EQ(WideToAnsiByCharset(u"Да ok", 0, 1252), "?? ok");
}

}  // namespace

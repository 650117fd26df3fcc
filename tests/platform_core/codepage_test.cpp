/*
 * Checks text conversion between single-byte code pages, UTF-8 and UTF-16, first through the
 * string helpers and then through the Windows-style calls with their size and error rules. The
 * helpers turn what they cannot represent into '?' in a code page or U+FFFD in Unicode, and an
 * optional flag reports the loss on the way to a page. Byte round trips cover whole pages, while
 * small tables pin single characters, so a mapping that is reversible but wrong is still caught.
 * The tests share no state of their own; those that read the last error reset it first.
 */
#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace {

// Every byte of the code page goes to Unicode and back unchanged, including the unassigned
// 0x98, which keeps its byte value as U+0098 so that files survive a round trip.
TEST(Cp1251, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string byte(1, char(b));
    std::string utf8 = Cp1251ToUtf8(byte);
    // Starts as true so that the check below proves the call clears the flag on a lossless
    // conversion.
    bool lossy = true;
    EXPECT_EQ(Utf8ToCp1251(utf8, &lossy), byte) << "byte " << b;
    EXPECT_FALSE(lossy) << "byte " << b;
    // One UTF-16 unit per byte means that no byte maps beyond the BMP or expands to several
    // characters.
    EXPECT_EQ(Utf8ToUtf16(utf8).size(), 1u) << "byte " << b;
  }
}

TEST(Cp1251, KnownCharacters) {
  struct Case {
    unsigned char Byte;
    const char* Utf8;
  } cases[] = {
      {'A', "A"},          {0xC0, "А"}, {0xFF, "я"}, {0xA8, "Ё"}, {0xB8, "ё"}, {0xB9, "№"},
      {0x88, "€"},         {0x96, "–"}, {0x97, "—"}, {0xAB, "«"}, {0xBB, "»"}, {0xA0, "\u00A0"},
      {0x98, "\u0098"},    {0xA5, "Ґ"}, {0xB4, "ґ"}, {0x80, "Ђ"}, {0xDC, "Ь"}, {0xFC, "ь"},
  };
  for (const auto& c : cases) {
    // The cast to int makes a failure print the byte as a number instead of a raw character.
    EXPECT_EQ(Cp1251ToUtf8(std::string(1, char(c.Byte))), c.Utf8) << int(c.Byte);
    EXPECT_EQ(Utf8ToCp1251(c.Utf8), std::string(1, char(c.Byte))) << int(c.Byte);
  }
  EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(Cp1251, CharactersOutsideThePageBecomeQuestionMarks) {
  // "a\xFF" "b" is split in two because a hex escape would also swallow the b, which is a hex
  // digit.
  struct Case {
    const char* Utf8;
    const char* Expected;
  } cases[] = {
      {"ä", "?"},                 // Latin-1 letter missing from the page
      {"Я😀я", "\xDF?\xFF"},      // a character beyond the BMP is one '?'
      {"a\xFF" "b", "a?b"},       // a malformed byte
      {"\xE2\x82", "??"},         // a truncated sequence: one '?' per byte
      {"\xC0\xAF", "??"},         // an overlong form
      {"\xED\xA0\x80", "???"},    // an encoded surrogate
  };
  for (const auto& c : cases) {
    bool lossy = false;
    EXPECT_EQ(Utf8ToCp1251(c.Utf8, &lossy), c.Expected) << c.Utf8;
    EXPECT_TRUE(lossy) << c.Utf8;
  }
}

TEST(Utf16, SurrogatesAndMalformedInput) {
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(Utf8ToUtf16("😀"), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), "😀");
  EXPECT_EQ(Utf8ToUtf16("\xF4\x8F\xBF\xBF"), (std::u16string{0xDBFF, 0xDFFF}));  // U+10FFFF
  EXPECT_EQ(Utf8ToUtf16("\xF4\x90\x80\x80"), std::u16string(4, 0xFFFD));         // beyond U+10FFFF
  EXPECT_EQ(Utf8ToUtf16("x\x80y"), (std::u16string{'x', 0xFFFD, 'y'}));
  // Unpaired surrogates, lone or in the wrong order.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 'a'}), "\uFFFDa");
  // A low surrogate first cannot start a pair, so each unit is replaced separately.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), "\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("Орвалин 1,5 м/с²")), "Орвалин 1,5 м/с²");
}

TEST(WindowsConversions, SizeQueryAndBufferRules) {
  // A zero destination size asks for the length; -1 takes the terminating zero along.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "Яa", -1, nullptr, 0), 3);
  char16_t wide[3] = {};
  // CP_ACP must act as UTF-8 here: the four input bytes, zero included, give three units, where a
  // single-byte page would give four.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "Яa", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide, 2), u"Яa");
  SetLastError(0);
  // Two units cannot hold the three needed, so the result is 0 rather than a shortened count.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "Яa", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // With an explicit length no terminating zero is added or counted.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xDF", 1, wide, 3), 1);
  EXPECT_EQ(wide[0], u'Я');

  char narrow[8] = {};
  BOOL usedDefault = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"Яä", 2, narrow, 8, nullptr, &usedDefault), 2);
  EXPECT_EQ(std::string(narrow, 2), "\xDF?");
  EXPECT_TRUE(usedDefault);
  // Two bytes for the letter plus the terminating zero.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Я", -1, nullptr, 0, nullptr, nullptr), 3);

  SetLastError(0);
  // An unsupported page fails even for plain ASCII input.
  EXPECT_EQ(MultiByteToWideChar(866, 0, "a", 1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SingleBytePages, LettersOfEachPageAndEveryByteRoundTrips) {
  struct TCase {
    UINT Page;
    unsigned char Byte;
    const char* Utf8;
  };
  const TCase cases[] = {
      {1252, 0x80, "€"}, {1252, 0xE9, "é"}, {1252, 0x81, "\u0081"},  // a hole of the page keeps its byte
      {1250, 0x8A, "Š"}, {1251, 0xC0, "А"}, {1251, 0x98, "\u0098"}, {1253, 0xC1, "Α"},
      {1254, 0xD0, "Ğ"}, {1255, 0xE0, "א"}, {1256, 0xC7, "ا"},       {1257, 0xC0, "Ą"},
      {1258, 0xC3, "Ă"}, {874, 0xA1, "ก"},
  };
  for (const TCase& c : cases) {
    std::string byte(1, char(c.Byte));
    EXPECT_EQ(SingleByteToUtf8(c.Page, byte), c.Utf8) << c.Page << " " << int(c.Byte);
    EXPECT_EQ(Utf8ToSingleByte(c.Page, c.Utf8), byte) << c.Page;
  }
  // Holds the zero byte too, so the conversions must go by the string's length and not stop at a
  // terminator.
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  for (UINT page : {874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
    ASSERT_TRUE(IsSingleByteCodePage(page));
    bool lossy = true;
    EXPECT_EQ(Utf8ToSingleByte(page, SingleByteToUtf8(page, all), &lossy), all) << page;
    EXPECT_FALSE(lossy);
  }
  bool lossy = false;
  EXPECT_EQ(Utf8ToSingleByte(1252, "Яé", &lossy), "?\xE9");
  EXPECT_TRUE(lossy);
  char16_t wide[2] = {};
  EXPECT_EQ(MultiByteToWideChar(1253, 0, "\xC1", 1, wide, 2), 1);
  EXPECT_EQ(wide[0], u'Α');
}

TEST(SingleBytePages, CharsetsNameTheirCodePages) {
  const std::pair<UINT, UINT> known[] = {{0, 1252}, {204, 1251}, {238, 1250}, {161, 1253}, {162, 1254},
                                         {177, 1255}, {178, 1256}, {186, 1257}, {163, 1258}, {222, 874},
                                         {128, 932}};
  for (const auto& [charset, page] : known) {
    CHARSETINFO info;
    // With TCI_SRCCHARSET the pointer argument carries the charset number itself, not an address,
    // hence the cast through uintptr_t.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(charset)), &info, TCI_SRCCHARSET)) << charset;
    EXPECT_EQ(info.ciACP, page) << charset;
    EXPECT_EQ(info.ciCharset, charset);
  }
  CHARSETINFO info;
  SetLastError(0);
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(77)), &info, TCI_SRCCHARSET));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

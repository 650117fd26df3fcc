#include "platform/core/ascii_case.h"

#include <gtest/gtest.h>

namespace {

// Only A-Z and a-z change: the bytes of Cyrillic text (UTF-8) and punctuation pass untouched.
TEST(AsciiCase, MapsOnlyAsciiLetters) {
  struct Case {
    const char* In;
    const char* Lower;
    const char* Upper;
  } cases[] = {
      {"Тарво X-12 [bold]", "Тарво x-12 [bold]", "Тарво X-12 [BOLD]"},
      {"ПРИВЕТ @Z`a{", "ПРИВЕТ @z`a{", "ПРИВЕТ @Z`A{"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiLowerCase(c.In), c.Lower) << c.In;
    EXPECT_EQ(AsciiUpperCase(c.In), c.Upper) << c.In;
  }
}

TEST(AsciiCase, SameTextIgnoresTheCaseOfAsciiLettersOnly) {
  struct Case {
    const char* A;
    const char* B;
    bool Same;
  } cases[] = {
      {"Encoding", "ENCODING", true},
      {"tag", "tags", false},
      {"Полёт", "ПОЛЁТ", false},  // not ASCII: compared as bytes
      {"a[", "A{", false},        // '[' and '{' lie 32 apart but are not letters
  };
  for (const auto& c : cases) EXPECT_EQ(AsciiSameText(c.A, c.B), c.Same) << c.A << " / " << c.B;
}

}  // namespace

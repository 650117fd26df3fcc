/*
 * Runs the path, trimming, command line, file size, mapping, error text and formatting helpers on
 * literal inputs and compares the results with literal outputs. Tests that need real files share a
 * fixture that makes a new temporary folder with a four-byte file and an empty one, and deletes it
 * afterwards. The expected error texts are Russian, so these tests rely on messages built into the
 * platform layer rather than on the locale.
 */
#include "common/file_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/errors.h"

namespace {

// The path part keeps its separator, so path and name joined give the input back. Slash, backslash
// and colon all separate, and the last of them wins: "dir/sub\name" splits after the backslash.
TEST(PathParts, SplitAtTheLastSeparator) {
  struct Case {
    const char* Name;
    const char* Path;
    const char* File;
  } cases[] = {
      {"C:\\data\\flight.log", "C:\\data\\", "flight.log"},
      {"flight.log", "", "flight.log"},
      {"/home/pilot/Полёт 1.log", "/home/pilot/", "Полёт 1.log"},
      {"C:flight.log", "C:", "flight.log"},
      {"dir/sub\\name", "dir/sub\\", "name"},
      {"/folder/", "/folder/", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractPathPart(c.Name), c.Path) << c.Name;
    EXPECT_EQ(ExtractNamePart(c.Name), c.File) << c.Name;
  }
}

// Bytes up to 0x20 go, including NUL, while the bytes of "Ё" must stay: compared as signed chars
// they would be negative and pass for control characters.
TEST(TrimBlanks, RemovesControlCharactersAndSpacesAtBothEnds) {
  struct Case {
    std::string Text;
    const char* Expected;
  } cases[] = {{"  a b \r\n", "a b"}, {"\t\x01x\x1f", "x"}, {"   ", ""}, {"Ё", "Ё"}, {std::string("\0y\0", 3), "y"}};
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.Text), c.Expected);
}

TEST(CommandLineParam, ZeroIsTheExecutable) {
  std::string self = GetCommandLineParam(0);
  EXPECT_EQ(self.front(), '/');
  EXPECT_EQ(ExtractNamePart(self), "helpers_tests");
  EXPECT_EQ(GetCommandLineParam(1), "");
}

class MappedFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/orvalin-helpers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    std::ofstream(Folder + "/small.log", std::ios::binary) << "page";
    std::ofstream(Folder + "/empty.log", std::ios::binary);
  }
  void TearDown() override { std::system(("rm -rf '" + Folder + "'").c_str()); }
  std::string Folder;
};

TEST_F(MappedFiles, SizeByName) {
  EXPECT_EQ(GetFileSizeByName(Folder + "/small.log"), 4);
  EXPECT_EQ(GetFileSizeByName(Folder + "/empty.log"), 0);
  // A missing file gives 0 just as an empty one does, so the size alone cannot tell them apart.
  EXPECT_EQ(GetFileSizeByName(Folder + "/missing.log"), 0);
  // A name holding a wildcard character is that file, not the first one the pattern finds.
  std::ofstream(Folder + "/b1.log", std::ios::binary) << "12345";
  std::ofstream(Folder + "/b?.log", std::ios::binary) << "123";
  EXPECT_EQ(GetFileSizeByName(Folder + "/b?.log"), 3);
}

TEST_F(MappedFiles, SmallEmptyAndMissingFiles) {
  TFileMapping small = MapFileReadOnly(Folder + "/small.log");
  ASSERT_NE(small.View, nullptr);
  EXPECT_EQ(small.Length, 4u);
  EXPECT_EQ(small.Error, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.View), 4), "page");
  // Others may write the file while it is mapped.
  std::ofstream(Folder + "/small.log", std::ios::binary | std::ios::in) << "P";
  // Adding std::ios::in opens the file without truncating it, so one byte changes in the same file
  // and the live view shows it.
  EXPECT_EQ(small.View[0], 'P');
  ReleaseFileMapping(small);
  EXPECT_EQ(small.View, nullptr);
  EXPECT_EQ(small.File, INVALID_HANDLE_VALUE);

  // An empty file opens but cannot be mapped: no view, no mapping, a clear error.
  TFileMapping empty = MapFileReadOnly(Folder + "/empty.log");
  EXPECT_EQ(empty.View, nullptr);
  EXPECT_EQ(empty.Mapping, nullptr);
  // The file handle stays open although mapping failed, so the caller still has to release it.
  EXPECT_NE(empty.File, INVALID_HANDLE_VALUE);
  EXPECT_EQ(empty.Error, ERROR_FILE_INVALID);
  EXPECT_FALSE(SystemErrorText(empty.Error).empty());
  ReleaseFileMapping(empty.View, empty.File, empty.Mapping);

  TFileMapping missing = MapFileReadOnly(Folder + "/missing.log");
  EXPECT_EQ(missing.View, nullptr);
  EXPECT_EQ(missing.Mapping, nullptr);
  EXPECT_EQ(missing.File, INVALID_HANDLE_VALUE);
  EXPECT_EQ(missing.Error, ERROR_FILE_NOT_FOUND);
  ReleaseFileMapping(missing);  // nothing to release, and no harm done
}

TEST(SystemErrorText, IsTheSystemMessageWithoutItsLineEnd) {
  EXPECT_EQ(SystemErrorText(2), "Не удается найти указанный файл.");
  EXPECT_EQ(SystemErrorText(5), "Отказано в доступе.");
  EXPECT_EQ(SystemErrorText(0x7FFF1234), "");  // unknown code
}

TEST(FormatWithArgs, PrintfStyleWithTheLimit) {
  EXPECT_EQ(FormatWithArgs("SET FEATURE ERROR: %s (%x)", SystemErrorText(6).c_str(), 6u),
            "SET FEATURE ERROR: Неверный дескриптор. (6)");
  EXPECT_EQ(FormatWithArgs("%05d|%-3s|%X", 42, "ab", 0xBEEFu), "00042|ab |BEEF");
  std::string big(2000, 'x');
  // The limit is 1023 bytes, not characters.
  EXPECT_EQ(FormatWithArgs("%s", big.c_str()).size(), 1023u);
  // A two-byte letter straddling the limit is dropped whole rather than cut in half.
  std::string cyrillic = std::string(1022, 'x') + "Я";
  // 1022 + 2 bytes is one over the limit; cutting at 1023 would leave the first half of the
  // letter.
  EXPECT_EQ(FormatWithArgs("%s", cyrillic.c_str()), std::string(1022, 'x'));
}

}  // namespace

/*
 * Exercises the Windows-style file calls on a POSIX file system: opening, reading, mapping,
 * searching, moving and deleting, plus the module path and the current directory. The file tests
 * share a fixture that makes a fresh folder, builds paths inside it and removes it at the end.
 * Most checks pair a result with the last error, which has to be read before another call can
 * replace it. The path tests at the end need no folder but follow the same pattern.
 */
#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

// A private folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. The finished name is copied to Folder afterwards.
    char pattern[] = "/tmp/orvalin-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + Folder + "'").c_str()); }
  std::string Path(const std::string& Name) const { return Folder + "/" + Name; }
  void Write(const std::string& Name, const std::string& Content) const {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file. The content is therefore on disk before a test opens it again.
    std::ofstream(Path(Name), std::ios::binary) << Content;
  }
  std::string Folder;
};

TEST_F(FilesTest, CreateDispositionsAndTheirErrors) {
  struct Case {
    DWORD Disposition;
    bool Exists;
    bool Opens;
    DWORD Error;  // the last error after the call
    // A null pointer means that no file may exist after the call, while an empty string means that
    // the file exists with no bytes in it.
    const char* ContentAfter;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    std::string name = Path("f");
    // Every case uses the same name, so whatever the previous case left has to go before Exists
    // can decide the starting state.
    unlink(name.c_str());
    if (c.Exists) Write("f", "old");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              c.Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken at once, because the trace, the checks and CloseHandle that follow could change the
    // last error. Successful opens matter here too: CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS when they found a file.
    DWORD error = GetLastError();
    SCOPED_TRACE(testing::Message() << "disposition " << c.Disposition << " exists " << c.Exists);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.Opens);
    EXPECT_EQ(error, c.Error);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ(bool(in), c.ContentAfter != nullptr);
    if (in && c.ContentAfter) {
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.ContentAfter);
    }
  }
  SetLastError(0);
  // A missing parent folder gives a different error from a missing file: the OPEN_EXISTING case
  // above, whose folder exists, expects ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileA(Path("no/such/folder/f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder exists but cannot be opened as a file with these flags, so the error is about access
  // and not about a missing name.
  EXPECT_EQ(CreateFileA(Folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, ReadWriteSeekAndSize) {
  HANDLE file = CreateFileA(Path("data").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(done, 10u);
  // Starts at 7 to show that the call writes the high half of the size, even when that half is
  // zero.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);
  // Four bytes back from the end of ten gives position 6, so the next read finds only "6789".
  EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
  // Zero-filled, so the four bytes read below are followed by a terminator and can be compared as
  // a string.
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));  // a short read at the end succeeds
  EXPECT_EQ(done, 4u);
  EXPECT_STREQ(buffer, "6789");
  // Reading at the end of the file is a success with zero bytes; callers have to test the count,
  // not the result, to notice the end.
  EXPECT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
  // The position is 5 after the two seeks above, so moving back 6 would give -1, which is refused.
  EXPECT_EQ(SetFilePointer(file, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  CloseHandle(file);

  // A handle opened for reading only refuses writes, and the other way round.
  HANDLE reader = CreateFileA(Path("data").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  HANDLE writer = CreateFileA(Path("data").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writer);
  // Closed and foreign handles fail cleanly.
  EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An event handle is valid but of another kind, so the file calls have to check the type of the
  // object as well as its existence.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(WriteFile(event, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

TEST_F(FilesTest, ReadOnlyMappingOfSmallEmptyAndMissingFiles) {
  Write("small", "flight");
  Write("empty", "");
  HANDLE file = CreateFileA(Path("small").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Zero for both size halves means the size of the file, so this mapping is 6 bytes long. That is
  // why a view of 7 bytes fails below.
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  CloseHandle(file);  // the mapping keeps the file
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 6));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 6), "flight");
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 7), nullptr);  // beyond the mapping
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 1, 0), nullptr);  // unaligned offset
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first call ended the view, so the same address no longer belongs to one and the second
  // call must fail.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  CloseHandle(mapping);

  file = CreateFileA(Path("empty").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A size of zero takes the length of the file, and an empty file leaves nothing to map. Code
  // that maps files has to handle empty ones separately.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(file);

  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, FindFirstFileWildcards) {
  for (const char* name : {"a.log", "B.LOG", "ab.log", "abc.txt", "noext", ".hidden", "Полёт.log"}) Write(name, "12345");
  mkdir(Path("sub").c_str(), 0755);
  // Collects the matches of one pattern in a set, because the order in which a folder is listed is
  // not fixed. A search that finds nothing returns the empty set, and a search that ran to its end
  // has to leave ERROR_NO_MORE_FILES, read before FindClose.
  auto find = [&](const std::string& Pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(Path(Pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(search);
    return names;
  };
  using Names = std::set<std::string>;
  // The table fixes the matching rules: letter case is ignored, so "?.log" finds "B.LOG", and
  // "*.*" also finds names without a dot, such as "noext" and "sub", as well as the two dot
  // entries.
  struct Case {
    const char* Pattern;
    Names Expected;
  } cases[] = {
      {"*.log", {"a.log", "B.LOG", "ab.log", "Полёт.log"}},
      {"?.log", {"a.log", "B.LOG"}},
      {"?????.log", {"Полёт.log"}},  // '?' is one character, not one byte
      {"a*", {"a.log", "ab.log", "abc.txt"}},
      {"*c*", {"abc.txt"}},
      {"*.*", {".", "..", "a.log", "B.LOG", "ab.log", "abc.txt", "noext", ".hidden", "Полёт.log", "sub"}},
      {"abc.txt", {"abc.txt"}},
      {"*.csv", {}},
      {"nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(c.Pattern), c.Expected) << c.Pattern;

  WIN32_FIND_DATAA data;
  // A path without wildcards describes the entry itself, so this yields the folder "sub" and not
  // its contents.
  HANDLE search = FindFirstFileA(Path("sub").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);
  search = FindFirstFileA(Path("abc.txt").c_str(), &data);
  // Each file was written with "12345", so the low half of the size is 5 and the high half 0.
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);

  SetLastError(0);
  EXPECT_EQ(FindFirstFileA(Path("*.csv").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Here the folder part is missing, which gives a different error from the existing folder
  // without a match just above.
  EXPECT_EQ(FindFirstFileA(Path("missing/*.log").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, AttributesDeleteAndMove) {
  Write("a", "first");
  Write("b", "second");
  // INVALID_FILE_ATTRIBUTES has all bits set, so a clear directory bit also proves that the file
  // was found.
  EXPECT_EQ(GetFileAttributesA(Path("a").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA(Folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA(Path("zz").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // Without MOVEFILE_REPLACE_EXISTING an existing target is kept.
  EXPECT_FALSE(MoveFileExA(Path("a").c_str(), Path("b").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  std::ifstream in(Path("b"));
  // The target now holds the source's text, and the next check shows that the source name is gone:
  // the file was moved, not copied.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first");
  EXPECT_EQ(GetFileAttributesA(Path("a").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(MoveFileExA(Path("a").c_str(), Path("c").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(DeleteFileA(Path("b").c_str()));
  EXPECT_FALSE(DeleteFileA(Path("b").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ModulePath, IsTheExecutableWithTheBufferRules) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::strlen(path), length);
  EXPECT_EQ(path[0], '/');
  std::string self = path;
  // Ties the test to the name of its executable; if the build target is renamed, this text has to
  // change with it.
  EXPECT_NE(self.find("platform_core_tests"), std::string::npos);

  // Too small: truncated, terminated, the size returned and the error set.
  char small[8];
  // Eight bytes hold seven characters and the terminator. The return value is the buffer size and
  // not the text length, so a result equal to the size marks a cut path.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), self.substr(0, 7));
}

TEST(CurrentDirectory, SizeQueryAndChange) {
  // With no buffer the call returns the size needed including the terminator, while a successful
  // call returns the length without it. Hence the needed - 1 below and the resize that drops the
  // extra character.
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  ASSERT_GT(needed, 1u);
  std::string saved(needed, '\0');
  EXPECT_EQ(GetCurrentDirectoryA(needed, saved.data()), needed - 1);
  saved.resize(needed - 1);
  ASSERT_TRUE(SetCurrentDirectoryA("/tmp"));
  char buffer[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 4u);
  EXPECT_STREQ(buffer, "/tmp");
  EXPECT_FALSE(SetCurrentDirectoryA("/no/such/folder"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The current directory belongs to the whole process, so it is put back for the tests that run
  // later.
  EXPECT_TRUE(SetCurrentDirectoryA(saved.c_str()));
}

}  // namespace

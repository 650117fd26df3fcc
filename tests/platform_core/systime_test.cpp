/*
 * Checks conversions between file times, calendar fields, DOS dates and local time, and then the
 * names and folder for temporary files. File times count 100-nanosecond steps from the start of
 * 1601, and the helper below builds them from one 64-bit number. The calendar tests convert in
 * both directions, so an error in either one shows up. The zone test changes the process
 * environment and restores it before it ends.
 */
#include "platform/core/systime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/errors.h"
#include "platform/core/files.h"

namespace {

// Splits the count into its low and high 32 bits, as FILETIME stores them.
FILETIME Ticks(uint64_t Value) { return {DWORD(Value), DWORD(Value >> 32)}; }

TEST(SystemTime, FileTimeCalendarRoundTrips) {
  struct Case {
    uint64_t Ticks;
    SYSTEMTIME Time;  // year, month, day of week, day, hour, minute, second, ms
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                               // the epoch, a Monday
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},           // the Unix epoch, a Thursday
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},           // a Saturday
      {125962560000000000ull + 864000000000ull, {2000, 3, 3, 1, 0, 0, 0, 0}},  // after 29 February 2000
      {133485408001230000ull, {2024, 1, 1, 1, 0, 0, 0, 123}},
      {133485408000000000ull - 10000000ull, {2023, 12, 0, 31, 23, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ticks);
    FILETIME fileTime = Ticks(c.Ticks);
    SYSTEMTIME time;
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &time));
    EXPECT_EQ(time.wYear, c.Time.wYear);
    EXPECT_EQ(time.wMonth, c.Time.wMonth);
    EXPECT_EQ(time.wDay, c.Time.wDay);
    // The weekday follows from the day count: 1970 starts 134774 days after 1601, which leaves 3
    // when divided by 7, and Monday (1) plus 3 is Thursday (4).
    EXPECT_EQ(time.wDayOfWeek, c.Time.wDayOfWeek);
    EXPECT_EQ(time.wHour, c.Time.wHour);
    EXPECT_EQ(time.wMinute, c.Time.wMinute);
    EXPECT_EQ(time.wSecond, c.Time.wSecond);
    // One millisecond is 10000 ticks, so the 1230000 ticks past midnight in the 2024 case give
    // 123.
    EXPECT_EQ(time.wMilliseconds, c.Time.wMilliseconds);
    FILETIME back;
    // The way back is exact because the ticks in the table are whole milliseconds; anything finer
    // would be lost in SYSTEMTIME.
    ASSERT_TRUE(SystemTimeToFileTime(&time, &back));
    EXPECT_EQ(back.dwLowDateTime, fileTime.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, fileTime.dwHighDateTime);
  }
}

TEST(SystemTime, InvalidFieldsAreRefused) {
  // Each entry breaks one limit: the days of the month, the month, the hour, the first year 1601
  // or the milliseconds.
  SYSTEMTIME cases[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
      {1900, 2, 0, 29, 0, 0, 0, 0},  // nor is 1900
      {2024, 13, 0, 1, 0, 0, 0, 0},  {2024, 4, 0, 31, 0, 0, 0, 0}, {2024, 1, 0, 1, 24, 0, 0, 0},
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& time : cases) {
    FILETIME fileTime;
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // 2000 is a leap year because it divides by 400. The weekday 0 is wrong for that Tuesday, yet
  // the call succeeds, so the weekday is not checked.
  SYSTEMTIME leap = {2000, 2, 0, 29, 0, 0, 0, 0};
  FILETIME fileTime;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &fileTime));
}

TEST(SystemTime, DosDateAndTime) {
  SYSTEMTIME time = {2024, 5, 0, 17, 13, 45, 31, 0};
  FILETIME fileTime;
  ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
  WORD date = 0, clock = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&fileTime, &date, &clock));
  // DOS years count from 1980, so 2024 is stored as 44. The year starts at bit 9, the month at bit
  // 5 and the day at bit 0.
  EXPECT_EQ(date, WORD((44 << 9) | (5 << 5) | 17));
  EXPECT_EQ(clock, WORD((13 << 11) | (45 << 5) | 15));  // two-second steps
  // One day before the DOS range begins, so the year cannot be stored and the conversion has to
  // fail.
  SYSTEMTIME early = {1979, 12, 0, 31, 0, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&early, &fileTime));
  EXPECT_FALSE(FileTimeToDosDateTime(&fileTime, &date, &clock));
}

TEST(SystemTime, LocalTimeFollowsTheZone) {
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string savedValue = saved ? saved : "";
  setenv("TZ", "MSK-3", 1);  // three hours east of UTC, no summer time
  tzset();
  FILETIME utc = Ticks(133485408000000000ull), local;  // 2024-01-01 00:00 UTC
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  SYSTEMTIME time;
  FileTimeToSystemTime(&local, &time);
  EXPECT_EQ(time.wHour, 3);
  if (saved) setenv("TZ", savedValue.c_str(), 1);
  else unsetenv("TZ");
  // The C library picks up the restored zone only when tzset runs again.
  tzset();
}

TEST(TempFiles, NamesAndReservation) {
  char folder[] = "/tmp/orvalin-temp-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char name[MAX_PATH];
  // Only the first three characters of the prefix are used, and the number is written in
  // hexadecimal: "frPic" and 0x1A2B give "frP1A2B.TMP".
  EXPECT_EQ(GetTempFileNameA(folder, "frPic", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::string(name), std::string(folder) + "/frP1A2B.TMP");
  EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing

  char first[MAX_PATH], second[MAX_PATH];
  // Zero asks the call to choose a number and create the file, so the second call finds the first
  // name taken and picks another.
  UINT a = GetTempFileNameA(folder, "fr", 0, first);
  UINT b = GetTempFileNameA(folder, "fr", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_STRNE(first, second);
  EXPECT_NE(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);  // reserved on disk
  EXPECT_EQ(std::string(first).rfind(std::string(folder) + "/fr", 0), 0u);

  EXPECT_EQ(GetTempFileNameA("/no/such/folder", "fr", 0, first), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  std::system((std::string("rm -rf ") + folder).c_str());

  DWORD needed = GetTempPathA(0, nullptr);
  std::string path(needed, '\0');
  EXPECT_EQ(GetTempPathA(needed, path.data()), needed - 1);
  // The last index holds the terminator, so needed - 2 is the last real character. Callers can
  // append a file name directly, since the path ends in a slash.
  EXPECT_EQ(path[needed - 2], '/');
}

}  // namespace

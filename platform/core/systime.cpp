/*
 * Converts between the system clock, a count of 100-nanosecond ticks since 1601-01-01 and calendar
 * fields. The tick count is the hub: NowTicks brings the current time in, a FILETIME holds the
 * count as two 32-bit halves, and calendar fields come from splitting off whole days and running
 * them through the civil-date arithmetic. Local time is the same count shifted by the zone offset
 * before it is split. Conversions that fail set ERROR_INVALID_PARAMETER and return FALSE.
 */
#include "platform/core/systime.h"

#include <time.h>

#include <atomic>

#include "platform/core/errors.h"

namespace {

constexpr uint64_t TicksPerSecond = 10000000ull;
constexpr uint64_t TicksPerDay = 86400ull * TicksPerSecond;
// The 134774 days between 1601-01-01 and 1970-01-01 as ticks; it has to agree with
// DaysFrom1601To1970.
constexpr int64_t UnixEpochTicks = 11644473600ll * int64_t(TicksPerSecond);

std::atomic<UINT> ErrorMode{0};

uint64_t TicksOf(const FILETIME& Time) { return (uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime; }

FILETIME FileTimeOf(uint64_t Ticks) { return {DWORD(Ticks), DWORD(Ticks >> 32)}; }

// Days since 0000-03-01 based civil-date arithmetic, shifted to count from 1601-01-01.
constexpr int64_t DaysFrom1601To1970 = 134774;

// Years are counted from March, so the leap day comes last and does not shift the months before
// it. For 1601-01-01 the year becomes 1600, era 4, day of year 306, and 584388 + 306 - 719468
// gives -134774.
int64_t DaysFromCivil(int64_t Year, unsigned Month, unsigned Day) {
  Year -= Month <= 2;
  int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
  unsigned yearOfEra = unsigned(Year - era * 400);
  unsigned dayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + int64_t(dayOfEra) - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t Days, int64_t& Year, unsigned& Month, unsigned& Day) {
  Days += 719468;
  int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
  unsigned dayOfEra = unsigned(Days - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 is exact. Day 1460 is the 29
  // February that ends the fourth year: 1460 - 1 = 1459, and 1459 / 365 gives 3, where 1460 / 365
  // would give 4.
  unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  Day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  Month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  Year = int64_t(yearOfEra) + era * 400 + (Month <= 2);
}

bool IsLeap(unsigned Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

unsigned DaysInMonth(unsigned Year, unsigned Month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeap(Year) ? 29 : days[Month - 1];
}

uint64_t NowTicks() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return uint64_t(int64_t(now.tv_sec) * int64_t(TicksPerSecond) + UnixEpochTicks) + uint64_t(now.tv_nsec) / 100;
}

int64_t LocalOffsetSeconds() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* Time) {
  if (Time) *Time = FileTimeOf(NowTicks());
}

void GetSystemTime(SYSTEMTIME* Time) {
  FILETIME now = FileTimeOf(NowTicks());
  FileTimeToSystemTime(&now, Time);
}

void GetLocalTime(SYSTEMTIME* Time) {
  FILETIME now = FileTimeOf(NowTicks()), local;
  FileTimeToLocalFileTime(&now, &local);
  FileTimeToSystemTime(&local, Time);
}

BOOL FileTimeToSystemTime(const FILETIME* FileTime, SYSTEMTIME* Time) {
  // With the top bit clear the latest year is 30828, which still fits the WORD fields, and the
  // signed day count cannot overflow.
  if (!FileTime || !Time || (FileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t ticks = TicksOf(*FileTime);
  int64_t days = int64_t(ticks / TicksPerDay);
  uint64_t rest = ticks % TicksPerDay;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days - DaysFrom1601To1970, year, month, day);
  Time->wYear = WORD(year);
  Time->wMonth = WORD(month);
  Time->wDay = WORD(day);
  Time->wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
  Time->wHour = WORD(rest / (3600 * TicksPerSecond));
  Time->wMinute = WORD(rest / (60 * TicksPerSecond) % 60);
  Time->wSecond = WORD(rest / TicksPerSecond % 60);
  Time->wMilliseconds = WORD(rest / 10000 % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* Time, FILETIME* FileTime) {
  // The month is checked before DaysInMonth uses it as an array index. The upper year keeps the
  // result under the 63-bit limit that FileTimeToSystemTime accepts.
  if (!Time || !FileTime || Time->wYear < 1601 || Time->wYear > 30827 || Time->wMonth < 1 || Time->wMonth > 12 ||
      Time->wDay < 1 || Time->wDay > DaysInMonth(Time->wYear, Time->wMonth) || Time->wHour > 23 ||
      Time->wMinute > 59 || Time->wSecond > 59 || Time->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(Time->wYear, Time->wMonth, Time->wDay) + DaysFrom1601To1970;
  uint64_t ticks = uint64_t(days) * TicksPerDay +
                   (uint64_t(Time->wHour) * 3600 + uint64_t(Time->wMinute) * 60 + Time->wSecond) * TicksPerSecond +
                   uint64_t(Time->wMilliseconds) * 10000;
  *FileTime = FileTimeOf(ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* FileTime, FILETIME* LocalFileTime) {
  if (!FileTime || !LocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *LocalFileTime = FileTimeOf(uint64_t(int64_t(TicksOf(*FileTime)) + LocalOffsetSeconds() * int64_t(TicksPerSecond)));
  return TRUE;
}

// Packs year since 1980, month and day into 7, 4 and 5 bits, and hour, minute and half seconds
// into 5, 6 and 5. 2024-03-15 gives 44 * 512 + 3 * 32 + 15 = 22639; second 31 is stored as 15, so
// odd seconds are lost. On failure the outputs stay untouched.
BOOL FileTimeToDosDateTime(const FILETIME* FileTime, WORD* FatDate, WORD* FatTime) {
  SYSTEMTIME time;
  if (!FileTime || !FatDate || !FatTime || !FileTimeToSystemTime(FileTime, &time) || time.wYear < 1980 ||
      time.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *FatDate = WORD(((time.wYear - 1980) << 9) | (time.wMonth << 5) | time.wDay);
  *FatTime = WORD((time.wHour << 11) | (time.wMinute << 5) | (time.wSecond / 2));
  return TRUE;
}

BOOL IsDebuggerPresent() { return FALSE; }

UINT SetErrorMode(UINT Mode) { return ErrorMode.exchange(Mode); }

#pragma once
// Clock and calendar in the Windows shape: system and local time, FILETIME conversions and
// the DOS date and time of directory listings.
#include "platform/core/windef.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;  // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

void GetSystemTime(SYSTEMTIME* Time);
void GetLocalTime(SYSTEMTIME* Time);
void GetSystemTimeAsFileTime(FILETIME* Time);
// Fails (ERROR_INVALID_PARAMETER) for times beyond the 63-bit range.
BOOL FileTimeToSystemTime(const FILETIME* FileTime, SYSTEMTIME* Time);
// Fails (ERROR_INVALID_PARAMETER) for a field out of range; wDayOfWeek is not looked at.
BOOL SystemTimeToFileTime(const SYSTEMTIME* Time, FILETIME* FileTime);
// Moves a UTC file time by the local offset in force now (not the one at that date), as the
// system does.
BOOL FileTimeToLocalFileTime(const FILETIME* FileTime, FILETIME* LocalFileTime);
// The packed date and time of FAT directory entries; years 1980..2107 only.
BOOL FileTimeToDosDateTime(const FILETIME* FileTime, WORD* FatDate, WORD* FatTime);

// No debugger is ever reported, so that code paths meant for normal runs are taken.
BOOL IsDebuggerPresent();
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// Keeps the mode and returns the previous one; the system shows no error boxes anyway.
UINT SetErrorMode(UINT Mode);

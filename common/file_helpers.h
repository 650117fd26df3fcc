#pragma once
// File and path helpers of the program: the executable's path, splitting a file name, trimming
// blanks, a file's size by name, a read-only mapping of a whole file, the system's error text
// and printf-style formatting with the system's 1024-character limit.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/files.h"

// Index 0: the executable's full path. The program asks for nothing else; other indexes give "".
std::string GetCommandLineParam(int Index);
// The leading part up to and including the last ':', '\' or '/'; empty when there is none.
std::string ExtractPathPart(std::string_view Name);
// The part after the last ':', '\' or '/'; the whole name when there is none.
std::string ExtractNamePart(std::string_view Name);
// Without leading and trailing characters whose codes are 32 or less.
std::string TrimBlanks(std::string_view Text);
// The size recorded in the directory entry found for Name; 0 when none is found.
int64_t GetFileSizeByName(const std::string& Name);

// The largest view MapFileReadOnly makes (2^28 - 1 bytes); a larger file is seen truncated.
constexpr uint64_t MaxMappedView = 268435455;

struct TFileMapping {
  const uint8_t* View = nullptr;  // null when opening or mapping failed
  HANDLE File = INVALID_HANDLE_VALUE;
  HANDLE Mapping = nullptr;
  // The bytes the view covers: the file size, or MaxMappedView for a larger file. Readers
  // count what they read from this, never from the file size.
  uint64_t Length = 0;
  // The last error of the step that failed (ERROR_FILE_NOT_FOUND for a missing file,
  // ERROR_FILE_INVALID for an empty one), 0 on success.
  DWORD Error = 0;
};

// Opens an existing file for reading (others may read and write it meanwhile) and maps all of
// it read-only, up to MaxMappedView bytes.
TFileMapping MapFileReadOnly(const std::string& Name);
// Unmaps the view when there is one, closes the mapping when it is non-null and the file when
// it is valid.
void ReleaseFileMapping(LPCVOID View, HANDLE File, HANDLE Mapping);
// The same for a whole mapping record, which is left empty.
void ReleaseFileMapping(TFileMapping& Mapping);

// The system's message for an error code (its trailing line end removed); "" for an unknown code.
std::string SystemErrorText(DWORD Code);

// printf-style formatting. Like the system routine it stands for, the result holds at most
// 1023 bytes; a character cut at the limit is dropped whole.
std::string FormatWithArgs(const char* Format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatWithArgsV(const char* Format, va_list Arguments);

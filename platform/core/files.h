#pragma once
// Files in the shape of the Windows API: create/open, read, write, seek, size, read-only
// mapping, directory search, attributes, delete, move, the module path and the current folder.
// Paths are UTF-8 and passed to the file system as they are.
#include "platform/core/synch.h"
#include "platform/core/windef.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD FILE_MAP_READ = 0x0004;

struct OVERLAPPED;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  char cFileName[MAX_PATH] = {};
  char cAlternateFileName[14] = {};
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Share modes are accepted and not enforced (the system has no mandatory sharing).
// Flags and attributes other than FILE_ATTRIBUTE_READONLY on creation are ignored.
HANDLE CreateFileA(LPCSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES Attributes,
                   DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile);
// Only synchronous transfers: an OVERLAPPED is refused with ERROR_INVALID_PARAMETER.
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD BytesToRead, DWORD* BytesRead, OVERLAPPED* Overlapped);
BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD BytesToWrite, DWORD* BytesWritten, OVERLAPPED* Overlapped);
DWORD SetFilePointer(HANDLE File, LONG DistanceToMove, LONG* DistanceToMoveHigh, DWORD MoveMethod);
DWORD GetFileSize(HANDLE File, DWORD* FileSizeHigh);
BOOL FlushFileBuffers(HANDLE File);
BOOL SetEndOfFile(HANDLE File);

// A read-only mapping: an empty file cannot be mapped (ERROR_FILE_INVALID), as on Windows.
HANDLE CreateFileMappingA(HANDLE File, LPSECURITY_ATTRIBUTES Attributes, DWORD Protect, DWORD MaximumSizeHigh,
                          DWORD MaximumSizeLow, LPCSTR Name);
// Length 0 maps from the offset to the end of the mapping.
LPVOID MapViewOfFile(HANDLE Mapping, DWORD DesiredAccess, DWORD FileOffsetHigh, DWORD FileOffsetLow,
                     SIZE_T BytesToMap);
BOOL UnmapViewOfFile(LPCVOID BaseAddress);

// Wildcards '*' and '?' in the last part of the path, matched without regard to ASCII case;
// "*.*" matches every name. The entries "." and ".." are reported as the system does.
HANDLE FindFirstFileA(LPCSTR FileName, LPWIN32_FIND_DATAA FindData);
BOOL FindNextFileA(HANDLE FindFile, LPWIN32_FIND_DATAA FindData);
BOOL FindClose(HANDLE FindFile);

DWORD GetFileAttributesA(LPCSTR FileName);
BOOL DeleteFileA(LPCSTR FileName);
BOOL MoveFileExA(LPCSTR ExistingFileName, LPCSTR NewFileName, DWORD Flags);
BOOL CreateDirectoryA(LPCSTR PathName, LPSECURITY_ATTRIBUTES Attributes);

// The executable's own path. With a buffer too small it stores Size - 1 characters and a zero,
// returns Size and sets ERROR_INSUFFICIENT_BUFFER. Module handles other than null are refused.
DWORD GetModuleFileNameA(HANDLE Module, LPSTR FileName, DWORD Size);
// Returns the length without the zero, or the size needed (with the zero) when Size is short.
DWORD GetCurrentDirectoryA(DWORD Size, LPSTR Buffer);
BOOL SetCurrentDirectoryA(LPCSTR PathName);

// The folder for temporary files ($TMPDIR, else /tmp) with a trailing '/'. Returns the length
// without the zero, or the size needed (with the zero) when Size is short.
DWORD GetTempPathA(DWORD Size, LPSTR Buffer);
// Path + the first three characters of Prefix + Unique in hex + ".TMP" into TempFileName (at
// least MAX_PATH bytes). With Unique 0 a free number is chosen and the empty file is created
// to reserve the name; otherwise nothing is created. Returns the number used, 0 on failure.
UINT GetTempFileNameA(LPCSTR PathName, LPCSTR PrefixString, UINT Unique, LPSTR TempFileName);

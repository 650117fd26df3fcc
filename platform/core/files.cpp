/*
 * Implements Windows-shaped file, mapping, folder-search and path functions on top of POSIX calls.
 * An open file, a mapping or a search is a kernel object behind a handle; each call turns the
 * handle back into the object of the expected type and works on its descriptor or entry list.
 * Mapped views are plain addresses, so their lengths sit in a locked table shared by all threads.
 * Failures are reported through the thread's last error, and errno must be read before another
 * call can change it.
 */
#include "platform/core/files.h"
#include "platform/core/ascii_case.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/kernel_object.h"
#include "platform/core/whole_files.h"

namespace {

// View offsets must be multiples of this, as on Windows. It is also a multiple of the usual 4, 16
// and 64 KB page sizes, which mmap requires of an offset.
constexpr uint64_t AllocationGranularity = 65536;

// Owns the descriptor and closes it when the object is destroyed. The access flags are kept apart
// from the descriptor because a file opened with neither right still has a readable O_RDONLY
// descriptor; the flags are what refuses the read.
class TFileObject : public TKernelObject {
public:
  TFileObject(int Fd, bool CanRead, bool CanWrite) : Fd(Fd), CanRead(CanRead), CanWrite(CanWrite) {}
  ~TFileObject() override { close(Fd); }
  int Fd;
  bool CanRead;
  bool CanWrite;
};

// Owns its descriptor and remembers the size fixed when the mapping was created, against which
// MapViewOfFile checks each view.
class TMappingObject : public TKernelObject {
public:
  TMappingObject(int Fd, uint64_t Size) : Fd(Fd), Size(Size) {}
  ~TMappingObject() override { close(Fd); }
  int Fd;  // a duplicate: the mapping outlives the file handle, as on Windows
  uint64_t Size;
};

// One found name, without its folder, and the file information read when the search began.
struct TFindEntry {
  std::string Name;
  struct stat Info;
};

// A snapshot of a search: every match is collected at the start, so files added or removed later
// do not disturb the walk. Next is the index of the entry FindNextFileA hands out next.
class TFindObject : public TKernelObject {
public:
  std::vector<TFindEntry> Entries;
  size_t Next = 0;
};

// munmap needs a length but UnmapViewOfFile receives only an address, so the lengths are recorded
// here. Lengths must be touched only with Lock held.
struct TViews {
  std::mutex Lock;
  std::map<const void*, size_t> Lengths;  // address -> length of every mapped view
};
TViews& Views() {
  static TViews* views = new TViews;  // never destroyed, like the handle table
  return *views;
}

// ENOENT means a missing file when the folder exists, a missing path otherwise.
DWORD MissingError(const std::string& Path) {
  // A name without a slash lies in the current folder, and one whose only slash comes first lies
  // in the root. For "a/b/c.txt" the folder checked is "a/b".
  size_t slash = Path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Reads errno, so it must directly follow the failed call. Path must be the path that call was
// given, since ENOENT is resolved by looking at its folder.
void SetPathError(const std::string& Path) {
  if (errno == ENOENT) SetLastError(MissingError(Path));
  else SetLastErrorFromErrno();
}

// The Unix epoch itself, with both fields 0, gives 116444736000000000 ticks, split into the high
// half 0x019DB1DE and the low half 0xD53E8000.
FILETIME ToFileTime(const struct timespec& Time) {
  // 100-nanosecond steps since 1601-01-01.
  uint64_t ticks = (uint64_t(Time.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(Time.tv_nsec) / 100;
  return {DWORD(ticks), DWORD(ticks >> 32)};
}

DWORD AttributesOf(const std::string& Name, const struct stat& Info) {
  DWORD attributes = S_ISDIR(Info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Looks at the owner's write bit alone, not at whether the current user could really write.
  if (!(Info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  // A leading dot marks a hidden file by Unix custom; the entries "." and ".." are left out of the
  // rule.
  if (Name.size() > 1 && Name[0] == '.' && Name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

void FillFindData(const TFindEntry& Entry, LPWIN32_FIND_DATAA Data) {
  *Data = WIN32_FIND_DATAA();
  Data->dwFileAttributes = AttributesOf(Entry.Name, Entry.Info);
  // The stat structure holds no creation time, so the modification time stands in for it.
  Data->ftCreationTime = ToFileTime(Entry.Info.st_mtim);
  Data->ftLastAccessTime = ToFileTime(Entry.Info.st_atim);
  Data->ftLastWriteTime = ToFileTime(Entry.Info.st_mtim);
  uint64_t size = S_ISDIR(Entry.Info.st_mode) ? 0 : uint64_t(Entry.Info.st_size);
  // The size is split into two 32-bit halves: 0x100000005 bytes give a high half of 1 and a low
  // half of 5.
  Data->nFileSizeHigh = DWORD(size >> 32);
  Data->nFileSizeLow = DWORD(size);
  // The copy is unchecked and includes the terminating zero; it relies on FindFirstFileA having
  // dropped names of MAX_PATH bytes or more.
  std::memcpy(Data->cFileName, Entry.Name.c_str(), Entry.Name.size() + 1);
}

// Judges the length of a UTF-8 character by its first byte alone. The result is cut at the end of
// the text, so a truncated character cannot carry a position past it; Pos must be inside the text.
size_t CharLength(const std::string& Text, size_t Pos) {
  unsigned char c = static_cast<unsigned char>(Text[Pos]);
  size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(length, Text.size() - Pos);
}

// '*' matches any run of characters, '?' one character; ASCII letters match either case.
bool Matches(const std::string& Pattern, size_t P, const std::string& Name, size_t N) {
  while (P < Pattern.size()) {
    if (Pattern[P] == '*') {
      while (P < Pattern.size() && Pattern[P] == '*') ++P;
      // A trailing star takes whatever is left of the name, even nothing.
      if (P == Pattern.size()) return true;
      // Tries the rest of the pattern at each character boundary, including the very end, where a
      // step of 1 ends the loop. With "*.txt" and "a.TXT" the try at 0 fails on the dot and the
      // one at 1 succeeds.
      for (size_t n = N; n <= Name.size(); n += n < Name.size() ? CharLength(Name, n) : 1)
        if (Matches(Pattern, P, Name, n)) return true;
      return false;
    }
    if (N >= Name.size()) return false;
    if (Pattern[P] == '?') {
      // A whole character is skipped, so one '?' matches a Cyrillic letter of two bytes.
      N += CharLength(Name, N);
      ++P;
      continue;
    }
    // Literal text is compared byte by byte, so letters outside ASCII must match exactly, case
    // included.
    if (AsciiLower(Pattern[P]) != AsciiLower(Name[N])) return false;
    ++P;
    ++N;
  }
  return N == Name.size();
}

bool MatchesPattern(const std::string& Pattern, const std::string& Name) {
  // By Windows custom "*.*" means every file; the general matcher would demand a dot in the name.
  if (Pattern == "*.*" || Pattern == "*") return true;
  return Matches(Pattern, 0, Name, 0);
}

// Copies in blocks of up to 64 KB, repeating calls interrupted by a signal. An existing target is
// emptied first, so MoveFileExA gives it a temporary name, not the final one.
bool CopyFileContents(const char* From, const char* To) {
  int in = open(From, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info;
  fstat(in, &info);
  // A new file takes the source's permission bits, less those the process umask removes.
  int out = open(To, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777);
  if (out < 0) {
    close(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // write may accept fewer bytes than asked, so the rest of the block is offered again until all
    // of it is out.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  int error = errno;
  if (close(out) != 0) ok = false;
  close(in);
  errno = error;
  return ok;
}

}  // namespace

// Translates access and disposition into open flags and wraps the descriptor in a handle. The
// share mode, security attributes and template handle are ignored. Failure gives
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileA(LPCSTR FileName, DWORD DesiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD CreationDisposition,
                   DWORD FlagsAndAttributes, HANDLE) {
  if (!FileName || !*FileName) {
    SetLastError(!FileName ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool canRead = DesiredAccess & GENERIC_READ, canWrite = DesiredAccess & GENERIC_WRITE;
  int flags = O_CLOEXEC | (canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY);
  struct stat before;
  // Must come before open, which may create the file; the answer decides the last error reported
  // on success.
  bool existed = stat(FileName, &before) == 0;
  switch (CreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!canWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Without this test open would accept a folder for reading.
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // folders are not opened as files
    return INVALID_HANDLE_VALUE;
  }
  // The mode matters only when the file is created, and does not limit this descriptor: a new
  // read-only file can still be filled through the handle that created it.
  mode_t mode = (FlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(FileName, flags, mode);
  if (fd < 0) {
    if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else SetPathError(FileName);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = NewHandle(std::make_shared<TFileObject>(fd, canRead, canWrite));
  bool reportExisting = existed && (CreationDisposition == CREATE_ALWAYS || CreationDisposition == OPEN_ALWAYS);
  // This is set after success too, so callers must test the handle first. ERROR_ALREADY_EXISTS
  // here only tells that CREATE_ALWAYS or OPEN_ALWAYS met an existing file.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Keeps reading until the request is filled or the file ends, because a single read may return
// less. Overlapped operation is refused.
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD BytesToRead, DWORD* BytesRead, OVERLAPPED* Overlapped) {
  if (BytesRead) *BytesRead = 0;
  auto file = ObjectAs<TFileObject>(File);
  if (!file) return FALSE;
  if (Overlapped || (!Buffer && BytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->CanRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < BytesToRead) {
    ssize_t n = read(file->Fd, static_cast<char*>(Buffer) + total, BytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno();
      // Bytes that arrived before the error are still counted; they are in the buffer and the file
      // position has moved past them.
      if (BytesRead) *BytesRead = total;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += DWORD(n);
  }
  if (BytesRead) *BytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD BytesToWrite, DWORD* BytesWritten, OVERLAPPED* Overlapped) {
  if (BytesWritten) *BytesWritten = 0;
  auto file = ObjectAs<TFileObject>(File);
  if (!file) return FALSE;
  if (Overlapped || (!Buffer && BytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without this check the write would fail with EBADF, which is reported as an invalid handle
  // instead of denied access.
  if (!file->CanWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < BytesToWrite) {
    ssize_t n = write(file->Fd, static_cast<const char*>(Buffer) + total, BytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    // A write that accepts nothing is treated as a full disk; going round again could loop
    // forever.
    if (n <= 0) {
      if (n < 0) SetLastErrorFromErrno();
      else SetLastError(ERROR_DISK_FULL);
      if (BytesWritten) *BytesWritten = total;
      return FALSE;
    }
    total += DWORD(n);
  }
  if (BytesWritten) *BytesWritten = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE File, LONG DistanceToMove, LONG* DistanceToMoveHigh, DWORD MoveMethod) {
  auto file = ObjectAs<TFileObject>(File);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high half the two parts form one signed 64-bit distance: high -1 and low -16 join to
  // 0xFFFFFFFFFFFFFFF0, which is -16. Without it the low part is itself signed. The casts to
  // uint32_t stop a negative low part from spreading its sign over the high one.
  int64_t distance = DistanceToMoveHigh
                         ? int64_t((uint64_t(uint32_t(*DistanceToMoveHigh)) << 32) | uint32_t(DistanceToMove))
                         : int64_t(DistanceToMove);
  int whence = MoveMethod == FILE_BEGIN ? SEEK_SET : MoveMethod == FILE_CURRENT ? SEEK_CUR : MoveMethod == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The starting point is worked out first so that a target before the start of the file can be
  // reported as ERROR_NEGATIVE_SEEK; lseek itself would only say EINVAL.
  off_t base = whence == SEEK_SET ? 0 : lseek(file->Fd, 0, whence);
  if (base < 0 || int64_t(base) + distance < 0) {
    SetLastError(base < 0 ? ErrnoToError(errno) : ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(file->Fd, off_t(int64_t(base) + distance), SEEK_SET);
  if (position < 0) {
    SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  if (DistanceToMoveHigh) *DistanceToMoveHigh = LONG(uint64_t(position) >> 32);
  // A low half of 0xFFFFFFFF is then told apart from a failure by the last error.
  SetLastError(NO_ERROR);
  return DWORD(uint64_t(position));
}

DWORD GetFileSize(HANDLE File, DWORD* FileSizeHigh) {
  auto file = ObjectAs<TFileObject>(File);
  struct stat info;
  if (!file) return INVALID_FILE_SIZE;
  if (fstat(file->Fd, &info) != 0) {
    SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  if (FileSizeHigh) *FileSizeHigh = DWORD(uint64_t(info.st_size) >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, and only the cleared last
  // error tells the two apart.
  SetLastError(NO_ERROR);
  return DWORD(uint64_t(info.st_size));
}

BOOL FlushFileBuffers(HANDLE File) {
  auto file = ObjectAs<TFileObject>(File);
  if (!file) return FALSE;
  if (fsync(file->Fd) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// Cuts or extends the file to the current position, which itself does not move; the added part
// reads as zeros.
BOOL SetEndOfFile(HANDLE File) {
  auto file = ObjectAs<TFileObject>(File);
  if (!file) return FALSE;
  off_t position = lseek(file->Fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->Fd, position) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// Records a descriptor and a size; no memory is mapped until MapViewOfFile. The security
// attributes and the name are ignored. Unlike CreateFileA it returns null on failure.
HANDLE CreateFileMappingA(HANDLE File, LPSECURITY_ATTRIBUTES, DWORD Protect, DWORD MaximumSizeHigh,
                          DWORD MaximumSizeLow, LPCSTR) {
  auto file = ObjectAs<TFileObject>(File);
  if (!file) return nullptr;
  if (Protect != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only read-only mappings are served
    return nullptr;
  }
  if (!file->CanRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat info;
  if (fstat(file->Fd, &info) != 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  uint64_t fileSize = uint64_t(info.st_size);
  uint64_t size = (uint64_t(MaximumSizeHigh) << 32) | MaximumSizeLow;
  // A maximum size of 0 asks for the whole file as it is now; growth after this call is not
  // included.
  if (size == 0) size = fileSize;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
    return nullptr;
  }
  if (size > fileSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow the file
    return nullptr;
  }
  // The duplicate gets its close-on-exec flag in the same step, so a process started by another
  // thread at that moment cannot inherit it.
  int fd = fcntl(file->Fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  return NewHandle(std::make_shared<TMappingObject>(fd, size));
}

LPVOID MapViewOfFile(HANDLE Mapping, DWORD DesiredAccess, DWORD FileOffsetHigh, DWORD FileOffsetLow,
                     SIZE_T BytesToMap) {
  auto mapping = ObjectAs<TMappingObject>(Mapping);
  if (!mapping) return nullptr;
  if (DesiredAccess != FILE_MAP_READ) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t offset = (uint64_t(FileOffsetHigh) << 32) | FileOffsetLow;
  if (offset % AllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The offset is tested first so that the subtraction cannot wrap, and comparing with the
  // remainder avoids an overflowing sum. With a size of 100000 and an offset of 65536, up to 34464
  // bytes may be mapped.
  if (offset >= mapping->Size || BytesToMap > mapping->Size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = BytesToMap ? BytesToMap : size_t(mapping->Size - offset);
  // The view stays valid after the descriptor is closed, so the mapping handle may be closed while
  // views are in use.
  void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, mapping->Fd, off_t(offset));
  if (view == MAP_FAILED) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  std::lock_guard lock(Views().Lock);
  Views().Lengths[view] = length;
  return view;
}

// BaseAddress must be exactly what MapViewOfFile returned; an address inside a view is not found.
BOOL UnmapViewOfFile(LPCVOID BaseAddress) {
  size_t length;
  {
    std::lock_guard lock(Views().Lock);
    auto it = Views().Lengths.find(BaseAddress);
    if (it == Views().Lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The record goes before the memory is unmapped. The other way round, another thread could be
    // given the same address in between, and its new record would be erased here.
    Views().Lengths.erase(it);
  }
  munmap(const_cast<void*>(BaseAddress), length);
  return TRUE;
}

HANDLE FindFirstFileA(LPCSTR FileName, LPWIN32_FIND_DATAA FindData) {
  if (!FileName || !FindData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = FileName;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<TFindObject>();
  auto addEntry = [&](const std::string& Name) {
    if (Name.size() >= size_t(MAX_PATH)) return;
    TFindEntry entry{Name, {}};
    std::string full = folder + "/" + Name;
    // stat follows links, so a link shows its target's data; lstat is the fallback for a link
    // whose target is gone. A file that vanished since the listing fails both and is left out.
    if (stat(full.c_str(), &entry.Info) != 0 && lstat(full.c_str(), &entry.Info) != 0) return;
    search->Entries.push_back(std::move(entry));
  };
  // A plain name needs no listing and goes straight to the file system, so on a case-sensitive one
  // its case must match, unlike that of a wildcard pattern.
  if (pattern.find_first_of("*?") == std::string::npos) {
    addEntry(pattern);
    if (search->Entries.empty()) {
      SetLastError(MissingError(path));
      return INVALID_HANDLE_VALUE;
    }
  } else {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
      if (errno == ENOENT || errno == ENOTDIR) SetLastError(ERROR_PATH_NOT_FOUND);
      else SetLastErrorFromErrno();
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* item = readdir(dir))
      if (MatchesPattern(pattern, item->d_name)) names.push_back(item->d_name);
    closedir(dir);
    // readdir gives names in no fixed order; sorting by bytes makes the results repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) addEntry(name);
    if (search->Entries.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  FillFindData(search->Entries[0], FindData);
  // Entry 0 has just been handed out, so FindNextFileA goes on from 1.
  search->Next = 1;
  return NewHandle(search);
}

BOOL FindNextFileA(HANDLE FindFile, LPWIN32_FIND_DATAA FindData) {
  auto search = ObjectAs<TFindObject>(FindFile);
  if (!search) return FALSE;
  if (!FindData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->Next >= search->Entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  FillFindData(search->Entries[search->Next++], FindData);
  return TRUE;
}

BOOL FindClose(HANDLE FindFile) {
  // The type check keeps a file or mapping handle passed by mistake from being closed.
  if (!ObjectAs<TFindObject>(FindFile)) return FALSE;
  return CloseHandle(FindFile);
}

DWORD GetFileAttributesA(LPCSTR FileName) {
  struct stat info;
  if (!FileName || stat(FileName, &info) != 0) {
    if (!FileName) SetLastError(ERROR_INVALID_PARAMETER);
    else SetPathError(FileName);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string name = FileName;
  size_t slash = name.find_last_of('/');
  // AttributesOf judges hidden files by the bare name, so the folder part is cut off.
  return AttributesOf(slash == std::string::npos ? name : name.substr(slash + 1), info);
}

BOOL DeleteFileA(LPCSTR FileName) {
  if (!FileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // On Linux unlink refuses a folder with EISDIR, which reaches the caller as ERROR_ACCESS_DENIED.
  if (unlink(FileName) != 0) {
    SetPathError(FileName);
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR ExistingFileName, LPCSTR NewFileName, DWORD Flags) {
  if (!ExistingFileName || !NewFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat info;
  // Checking the source first lets later path errors be blamed on the new name; the file type is
  // also needed for the copy fallback.
  if (stat(ExistingFileName, &info) != 0) {
    SetPathError(ExistingFileName);
    return FALSE;
  }
  bool replace = Flags & MOVEFILE_REPLACE_EXISTING;
  int result = replace ? rename(ExistingFileName, NewFileName) : RenameNoReplace(ExistingFileName, NewFileName);
  // rename returns -1 and leaves the reason in errno, while RenameNoReplace returns the error
  // number itself. Storing it in errno lets the tests below treat both alike.
  if (result != 0 && !replace) errno = result;
  // EXDEV means the two names lie on different file systems, where a rename cannot work. The copy
  // is made only if the caller allows it and only for regular files.
  if (result != 0 && errno == EXDEV && (Flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(info.st_mode)) {
    struct stat target;
    // Spares a long copy that is bound to fail; the EEXIST test further down still covers a target
    // that appears meanwhile.
    if (!replace && stat(NewFileName, &target) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // Copy beside the target, then rename, so the target is never half written.
    std::string temporary = TempNameBeside(NewFileName);
    // The temporary file sits in the target's folder, so the second rename stays within one file
    // system.
    int placed = !CopyFileContents(ExistingFileName, temporary.c_str()) ? errno
                 : replace ? (rename(temporary.c_str(), NewFileName) ? errno : 0)
                           : RenameNoReplace(temporary, NewFileName);
    if (placed != 0) {
      errno = placed;
      if (placed == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
      else SetLastErrorFromErrno();
      unlink(temporary.c_str());
      return FALSE;
    }
    // The source goes only after the target is in place, so a failure before this point leaves it
    // untouched.
    unlink(ExistingFileName);
    return TRUE;
  }
  if (result != 0) {
    if (errno == EEXIST || errno == ENOTEMPTY) SetLastError(ERROR_ALREADY_EXISTS);
    else if (errno == EISDIR) SetLastError(ERROR_ACCESS_DENIED);
    else SetPathError(NewFileName);
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR PathName, LPSECURITY_ATTRIBUTES) {
  if (!PathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Creates one level only; a missing parent is reported as ERROR_PATH_NOT_FOUND.
  if (mkdir(PathName, 0777) != 0) {
    if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
    else SetPathError(PathName);
    return FALSE;
  }
  return TRUE;
}

// Serves only the program itself, named by a null Module, through the Linux link /proc/self/exe.
DWORD GetModuleFileNameA(HANDLE Module, LPSTR FileName, DWORD Size) {
  if (Module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char path[4096];
  // readlink adds no terminating zero, so the returned length is the only mark of where the path
  // ends.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) {
    SetLastErrorFromErrno();
    return 0;
  }
  if (!FileName || Size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A return equal to Size signals truncation: a path of 20 bytes with a Size of 20 stores 19
  // bytes and a zero and returns 20. A complete path returns less than Size.
  if (DWORD(length) >= Size) {
    std::memcpy(FileName, path, Size - 1);
    FileName[Size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return Size;
  }
  std::memcpy(FileName, path, size_t(length));
  FileName[length] = 0;
  SetLastError(NO_ERROR);
  return DWORD(length);
}

DWORD GetCurrentDirectoryA(DWORD Size, LPSTR Buffer) {
  std::vector<char> path(4096);
  // ERANGE means the buffer is too small, so it is doubled and the call repeated; other errors end
  // the attempt.
  while (!getcwd(path.data(), path.size())) {
    if (errno != ERANGE) {
      SetLastErrorFromErrno();
      return 0;
    }
    path.resize(path.size() * 2);
  }
  size_t length = std::strlen(path.data());
  // The two results count differently. For "/tmp" a Size of 4 stores nothing and returns 5, the
  // room needed with the zero; a Size of 5 stores the path and returns 4, its length.
  if (!Buffer || length + 1 > Size) return DWORD(length + 1);
  std::memcpy(Buffer, path.data(), length + 1);
  return DWORD(length);
}

BOOL SetCurrentDirectoryA(LPCSTR PathName) {
  if (!PathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (chdir(PathName) != 0) {
    SetPathError(PathName);
    return FALSE;
  }
  return TRUE;
}

// Takes TMPDIR when it is set and not empty, otherwise /tmp, and ends the path with a slash.
// Whether the folder exists is not checked. The result counts as in GetCurrentDirectoryA.
DWORD GetTempPathA(DWORD Size, LPSTR Buffer) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder && *folder ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  if (!Buffer || path.size() + 1 > Size) return DWORD(path.size() + 1);
  std::memcpy(Buffer, path.c_str(), path.size() + 1);
  return DWORD(path.size());
}

UINT GetTempFileNameA(LPCSTR PathName, LPCSTR PrefixString, UINT Unique, LPSTR TempFileName) {
  if (!PathName || !TempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base = PathName;
  if (!base.empty() && base.back() != '/') base += '/';
  if (PrefixString) base += std::string(PrefixString).substr(0, 3);
  auto nameFor = [&](UINT Number) {
    char hex[16];
    // Only the low 16 bits go into the name, so 0x12345 gives "2345.TMP".
    std::snprintf(hex, sizeof hex, "%X.TMP", Number & 0xFFFF);
    return base + hex;
  };
  auto store = [&](const std::string& Name) {
    if (Name.size() >= size_t(MAX_PATH)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    std::memcpy(TempFileName, Name.c_str(), Name.size() + 1);
    return true;
  };
  // With a number given, the name is only composed: no file is created and an existing one is not
  // noticed.
  if (Unique != 0) return store(nameFor(Unique)) ? (Unique & 0xFFFF) : 0;
  static std::atomic<UINT> next{0};
  // The process id and a shared atomic counter spread the starting points, so processes and
  // threads seldom try the same names.
  UINT start = (UINT(getpid()) * 7919u + UINT(next++)) & 0xFFFF;
  for (UINT i = 0; i < 0xFFFF; ++i) {
    // The remainder plus one visits each number from 1 to 0xFFFF once and skips 0, which means
    // failure. A start of 0xFFFF tries 1 first and ends with 0xFFFF.
    UINT number = (start + i) % 0xFFFF + 1;  // 1..0xFFFF
    std::string name = nameFor(number);
    // Tested before the file is created, so no file is left behind whose name could not be
    // returned.
    if (name.size() >= size_t(MAX_PATH)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    // O_EXCL makes the check and the creation one step, so two callers cannot get the same name.
    // The empty file stays to reserve it, and removing it is up to the caller.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      store(name);
      return number;
    }
    if (errno != EEXIST) {
      SetPathError(name);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

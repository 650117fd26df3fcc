/*
 * Wraps system calls for paths, file sizes, mappings and error texts, and adds small string
 * helpers. Failures are reported through return values: an empty string, a size of 0, or the Error
 * field of a mapping record. A mapping is used in two steps, MapFileReadOnly and then
 * ReleaseFileMapping, and the caller owns the handles in between. The formatting functions share
 * one fixed buffer size and trim a cut result to whole UTF-8 characters.
 */
#include "common/file_helpers.h"

#include <cstdio>
#include <vector>

#include "platform/core/errors.h"

namespace {

constexpr size_t FormatLimit = 1024;  // bytes, with the terminating zero

// The colon counts too, so "C:a.txt" splits into "C:" and "a.txt".
bool IsSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

size_t LastSeparator(std::string_view Name) {
  // Counting i one above the index lets the unsigned loop stop at 0 without wrapping around.
  for (size_t i = Name.size(); i > 0; --i)
    if (IsSeparator(Name[i - 1])) return i - 1;
  return std::string_view::npos;
}

// Drops a UTF-8 sequence left incomplete at the end of a cut text.
void DropCutCharacter(std::string& Text) {
  size_t i = Text.size();
  size_t continuation = 0;
  // Steps back over continuation bytes (10xxxxxx), at most three, since a UTF-8 sequence has no
  // more.
  while (i > 0 && (static_cast<unsigned char>(Text[i - 1]) & 0xC0) == 0x80 && continuation < 3) {
    --i;
    ++continuation;
  }
  if (i == 0) return;
  unsigned char lead = static_cast<unsigned char>(Text[i - 1]);
  // The number of continuation bytes the lead byte calls for. A text ending in E2 82 has one where
  // two are needed, so both bytes are removed; a complete sequence or plain ASCII stays.
  size_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead >= 0xC0 && continuation < expected) Text.resize(i - 1);
}

}  // namespace

std::string GetCommandLineParam(int Index) {
  if (Index != 0) return std::string();
  // A whole path: cutting it at 260 bytes would put settings.ini in a wrong folder.
  std::vector<char> path(4096);
  DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
  // A length equal to the buffer size means the path was cut, and no path is better than a wrong
  // one.
  if (length == 0 || length >= path.size()) return std::string();
  return std::string(path.data(), length);
}

// Together with ExtractNamePart this splits without loss: the two results joined give Name again.
std::string ExtractPathPart(std::string_view Name) {
  size_t separator = LastSeparator(Name);
  return separator == std::string_view::npos ? std::string() : std::string(Name.substr(0, separator + 1));
}

std::string ExtractNamePart(std::string_view Name) {
  size_t separator = LastSeparator(Name);
  return std::string(separator == std::string_view::npos ? Name : Name.substr(separator + 1));
}

// The bytes are compared as unsigned, otherwise those of UTF-8 letters would be negative and
// trimmed as blanks.
std::string TrimBlanks(std::string_view Text) {
  size_t first = 0, last = Text.size();
  while (first < last && static_cast<unsigned char>(Text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 32) --last;
  return std::string(Text.substr(first, last - first));
}

int64_t GetFileSizeByName(const std::string& Name) {
  // A file whose name holds '*' or '?' (possible here, not on the original system) is taken
  // as it is rather than as a pattern that could find another file first.
  if (Name.find_first_of("*?") != std::string::npos) {
    DWORD attributes = GetFileAttributesA(Name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // Access 0 is enough to query the size and asks for no right to read the contents.
      HANDLE file = CreateFileA(Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        DWORD high = 0;
        DWORD low = GetFileSize(file, &high);
        CloseHandle(file);
        return int64_t((uint64_t(high) << 32) | low);
      }
    }
  }
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(Name.c_str(), &data);
  // A missing file and an empty one both give 0, so callers cannot tell them apart by this result.
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// After a failure the record still holds whatever was opened before that step, so the caller
// passes it to ReleaseFileMapping in that case too.
TFileMapping MapFileReadOnly(const std::string& Name) {
  TFileMapping result;
  result.File = CreateFileA(Name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (result.File == INVALID_HANDLE_VALUE) {
    result.Error = GetLastError();
    return result;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(result.File, &high);
  uint64_t size = (uint64_t(high) << 32) | low;
  // Zero for both size halves makes the mapping as large as the file.
  result.Mapping = CreateFileMappingA(result.File, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!result.Mapping) {
    result.Error = GetLastError();
    return result;
  }
  // A file of 300000000 bytes is viewed only up to 268435455.
  uint64_t length = size > MaxMappedView ? MaxMappedView : size;
  result.View = static_cast<const uint8_t*>(MapViewOfFile(result.Mapping, FILE_MAP_READ, 0, 0, SIZE_T(length)));
  if (!result.View) {
    result.Error = GetLastError();
    return result;
  }
  // Set only once the view exists, so a failed mapping reports 0 readable bytes.
  result.Length = length;
  return result;
}

void ReleaseFileMapping(LPCVOID View, HANDLE File, HANDLE Mapping) {
  if (View) UnmapViewOfFile(View);
  if (Mapping) CloseHandle(Mapping);
  // Both "no file" values are skipped, because CreateFileA reports failure as INVALID_HANDLE_VALUE
  // and not as null.
  if (File != INVALID_HANDLE_VALUE && File) CloseHandle(File);
}

void ReleaseFileMapping(TFileMapping& Mapping) {
  ReleaseFileMapping(Mapping.View, Mapping.File, Mapping.Mapping);
  // Clearing the record makes a second release harmless; the old handles would otherwise be closed
  // twice.
  Mapping = TFileMapping();
}

std::string SystemErrorText(DWORD Code) {
  char buffer[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, Code, 0, buffer, sizeof buffer, nullptr);
  // On failure the length is 0, which gives the empty text.
  std::string text(buffer, length);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
  return text;
}

std::string FormatWithArgsV(const char* Format, va_list Arguments) {
  if (!Format) return std::string();
  char buffer[FormatLimit];
  int written = std::vsnprintf(buffer, sizeof buffer, Format, Arguments);
  if (written < 0) return std::string();
  // vsnprintf returns the length the full text needs, not what it stored. For 1500 the buffer
  // holds 1023 bytes and a zero, so 1023 are taken; 1023 itself still fits whole.
  std::string text(buffer, size_t(written) < sizeof buffer ? size_t(written) : sizeof buffer - 1);
  if (size_t(written) >= sizeof buffer) DropCutCharacter(text);
  return text;
}

std::string FormatWithArgs(const char* Format, ...) {
  va_list arguments;
  va_start(arguments, Format);
  // Arguments is used up by this call, so a second formatting would need a fresh va_start or a
  // va_copy.
  std::string text = FormatWithArgsV(Format, arguments);
  va_end(arguments);
  return text;
}

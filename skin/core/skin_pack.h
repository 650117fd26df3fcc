#pragma once
// Packed skins: the "KSzf" container (entry count, then name, unpacked size and one zlib stream per
// entry), its reader, a writer for the tools, and the skins stored inside the program.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/sysutils.h"

namespace skin {

// zlib failures; the message comes from the result code ("data error" ...).
class EZLibError : public Exception {
public:
  EZLibError(int32_t Code, std::string Message) : Exception(std::move(Message)), ZlibCode(Code) {}
  explicit EZLibError(int32_t Code);
  int32_t ZlibCode = 0;
};
class EZDecompressionError : public EZLibError {
public:
  using EZLibError::EZLibError;
};
// Raised for a container that is not a packed skin or whose sizes do not fit the data.
ORVALIN_EXCEPTION(ESkinPackError, Exception);

inline constexpr const char* InvalidZStreamOperationText = "Invalid ZStream operation!";
inline constexpr const char* NotPackedSkinText = "The loaded data is not a packed skin file";
const char* ZlibErrorText(int32_t Code);

struct TkcImageItem {
  std::string Name;      // as stored (case kept)
  bool IsBitmap = false; // extension ".BMP" in any case
  std::string Data;
};

// One reader and its results.
class TkcSkinConvertor {
public:
  // The number of image entries actually read (lookups never run past the list).
  int32_t ImageEntryCount = 0;
  std::vector<TkcImageItem> UnpackedImages;
  bool HasOptions = false;
  std::string Options;       // the description text, when HasOptions
  std::string PackedStream;  // the container read from

  void Clear();
  // The first image whose upper-cased name equals Name as written; nullptr when none.
  const TkcImageItem* FindImage(const std::string& Name) const;
};

// Parses C.PackedStream. Raises ESkinPackError for a wrong magic or sizes that do not fit,
// EZDecompressionError for broken zlib data and EReadError for an entry shorter than its size.
// On any error the convertor is left cleared.
void UnpackSkinStream(TkcSkinConvertor& C);
// Reads a whole file and unpacks it; false (convertor untouched) when the file does not exist.
bool ReadPackedSkinFile(const std::string& FileName, TkcSkinConvertor& C, bool FreeSource);

// Inflates one zlib stream starting at Data[Pos] into exactly Size bytes and moves Pos past it.
std::string InflateEntry(const std::string& Data, size_t& Pos, uint32_t Size);

struct TkPackEntry {
  std::string Name;
  std::string Data;
};
// Writes a container (each entry compressed with zlib at the best level).
std::string PackSkinEntries(const std::vector<TkPackEntry>& Entries);
// Lists name and unpacked size of each entry without keeping the data.
std::vector<std::pair<std::string, uint32_t>> ListPackedEntries(const std::string& Packed);

// A skin kept inside the program (the container's bytes unchanged).
struct TkStoredSkin {
  std::string Name;
  std::string PackedStream;  // streamed as the binary property "Data"
  int32_t Shadow1Color = 0, Shadow1Offset = 0, Shadow1Blur = -1, Shadow1Transparency = 0;
  int32_t BorderColor = 0xFF00FF;
  double Version = 0;
  std::string Author, Description;
};

class TkStoredSkins {
public:
  std::vector<TkStoredSkin> Items;
  int Count() const { return int(Items.size()); }
  int IndexOf(const std::string& Name) const;  // case-sensitive
  TkStoredSkin& Add(std::string Name, std::string Packed);
};

}  // namespace skin

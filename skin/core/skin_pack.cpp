#include "skin/core/skin_pack.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/whole_files.h"
#include "skin/core/suite_utils.h"

namespace skin {

const char* ZlibErrorText(int32_t Code) {
  switch (Code) {
    case 2: return "need dictionary";
    case 1: return "stream end";
    case 0: return "ok";
    case -1: return "file error";
    case -2: return "stream error";
    case -3: return "data error";
    case -4: return "insufficient memory";
    case -5: return "buffer error";
    case -6: return "incompatible version";
    default: return "data error";
  }
}

EZLibError::EZLibError(int32_t Code) : Exception(ZlibErrorText(Code)), ZlibCode(Code) {}

void TkcSkinConvertor::Clear() {
  UnpackedImages.clear();
  Options.clear();
  HasOptions = false;
  PackedStream.clear();
  ImageEntryCount = 0;
}

const TkcImageItem* TkcSkinConvertor::FindImage(const std::string& Name) const {
  const size_t n = std::min<size_t>(size_t(std::max(0, ImageEntryCount)), UnpackedImages.size());
  for (size_t i = 0; i < n; ++i)
    if (AsciiUpperCase(UnpackedImages[i].Name) == Name) return &UnpackedImages[i];
  return nullptr;
}

namespace {
// The largest unpacked entry accepted; the program's skin is far below it.
constexpr uint32_t MaxEntrySize = 256u << 20;
// What all entries together may unpack to: a fixed allowance for one large, very regular master
// bitmap, plus a ratio of the file's size far above what real skins reach (the program's own
// packs about 44:1). Without it a small file of many entries, each within its own bound, could
// unpack to gigabytes.
constexpr uint64_t MaxUnpackedAllowance = 32u << 20;
constexpr uint64_t MaxUnpackedRatio = 64;
constexpr uint32_t MaxNameLength = 4096;

int32_t ReadInt32(const std::string& D, size_t& Pos) {
  if (D.size() - Pos < 4 || Pos > D.size()) throw ESkinPackError(NotPackedSkinText);
  const auto* p = reinterpret_cast<const uint8_t*>(D.data() + Pos);
  Pos += 4;
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
void WriteInt32(std::string& D, uint32_t V) {
  for (int i = 0; i < 4; ++i) D += char((V >> (8 * i)) & 0xFF);
}
bool EndsWithBmp(const std::string& Name) {
  const auto dot = Name.rfind('.');
  return dot != std::string::npos && AsciiUpperCase(Name.substr(dot)) == ".BMP";
}
}  // namespace

std::string InflateEntry(const std::string& Data, size_t& Pos, uint32_t Size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZDecompressionError(Z_STREAM_ERROR);
  // The output grows with what the stream really holds, never with what the size field claims.
  std::string out;
  out.reserve(std::min<size_t>(Size, 1u << 20));
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data() + Pos));
  z.avail_in = uInt(Data.size() - Pos);
  int rc = Z_OK;
  while (rc == Z_OK && out.size() <= Size) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0) break;  // the input ran out
  }
  const uLong consumed = z.total_in;
  inflateEnd(&z);
  if (rc < 0 && rc != Z_BUF_ERROR) throw EZDecompressionError(rc);
  if (rc == Z_STREAM_END && out.size() == Size) {
    Pos += consumed;
    return out;
  }
  if (out.size() < Size) throw EReadError("Stream read error");
  throw EZDecompressionError(Z_DATA_ERROR);  // more data than the entry's size
}

void UnpackSkinStream(TkcSkinConvertor& C) {
  std::string packed = std::move(C.PackedStream);
  C.Clear();
  try {
    if (packed.size() < 8 || packed.compare(0, 4, "KSzf") != 0) throw ESkinPackError(NotPackedSkinText);
    size_t pos = 4;
    const int32_t n = ReadInt32(packed, pos);
    // Each entry needs at least 8 size bytes and a few bytes of zlib data.
    if (n < 0 || uint64_t(n) * 10 > packed.size() - pos + 10) throw ESkinPackError(NotPackedSkinText);
    const uint64_t unpackedLimit = MaxUnpackedAllowance + MaxUnpackedRatio * packed.size();
    uint64_t unpackedTotal = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t L = ReadInt32(packed, pos);
      if (L < 0 || uint32_t(L) > MaxNameLength || size_t(L) > packed.size() - pos) throw ESkinPackError(NotPackedSkinText);
      std::string name = packed.substr(pos, size_t(L));
      pos += size_t(L);
      const int32_t U = ReadInt32(packed, pos);
      const uint64_t remaining = packed.size() - pos;
      // deflate cannot expand data more than about 1032 times
      if (U < 0 || uint32_t(U) > MaxEntrySize || uint64_t(U) > remaining * 1100 + 64)
        throw ESkinPackError(NotPackedSkinText);
      unpackedTotal += uint64_t(U);
      if (unpackedTotal > unpackedLimit) throw ESkinPackError(NotPackedSkinText);
      std::string data = InflateEntry(packed, pos, uint32_t(U));
      if (AsciiUpperCase(name) == "OPTIONS.DAT") {
        C.Options = std::move(data);
        C.HasOptions = true;
      } else {
        const bool bmp = EndsWithBmp(name);
        C.UnpackedImages.push_back({std::move(name), bmp, std::move(data)});
      }
    }
    C.ImageEntryCount = int32_t(C.UnpackedImages.size());
    C.PackedStream = std::move(packed);
  } catch (...) {
    C.Clear();
    throw;
  }
}

bool ReadPackedSkinFile(const std::string& FileName, TkcSkinConvertor& C, bool FreeSource) {
  // A packed skin is read whole; no entry of one unpacks to more than MaxEntrySize, and no file
  // of them is larger either (the program's own is under a megabyte). A FIFO or a device is
  // refused, not waited on.
  std::string packed;
  if (ReadRegularFile(FileName, MaxEntrySize, packed)) return false;
  C.Clear();
  C.PackedStream = std::move(packed);
  UnpackSkinStream(C);
  if (FreeSource) C.PackedStream.clear();
  return true;
}

std::string PackSkinEntries(const std::vector<TkPackEntry>& Entries) {
  std::string out = "KSzf";
  WriteInt32(out, uint32_t(Entries.size()));
  for (const auto& e : Entries) {
    WriteInt32(out, uint32_t(e.Name.size()));
    out += e.Name;
    WriteInt32(out, uint32_t(e.Data.size()));
    uLongf len = compressBound(uLong(e.Data.size()));
    std::string z(len, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(e.Data.data()),
                             uLong(e.Data.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw EZLibError(rc);
    out.append(z.data(), len);
  }
  return out;
}

std::vector<std::pair<std::string, uint32_t>> ListPackedEntries(const std::string& Packed) {
  TkcSkinConvertor c;
  c.PackedStream = Packed;
  UnpackSkinStream(c);
  std::vector<std::pair<std::string, uint32_t>> r;
  // Container order: the description was taken out of the image list, so rebuild from the bytes.
  size_t pos = 4;
  const int32_t n = ReadInt32(Packed, pos);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t L = ReadInt32(Packed, pos);
    std::string name = Packed.substr(pos, size_t(L));
    pos += size_t(L);
    const int32_t U = ReadInt32(Packed, pos);
    InflateEntry(Packed, pos, uint32_t(U));
    r.emplace_back(std::move(name), uint32_t(U));
  }
  return r;
}

int TkStoredSkins::IndexOf(const std::string& Name) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Name == Name) return int(i);
  return -1;
}

TkStoredSkin& TkStoredSkins::Add(std::string Name, std::string Packed) {
  Items.push_back({});
  Items.back().Name = std::move(Name);
  Items.back().PackedStream = std::move(Packed);
  return Items.back();
}

}  // namespace skin

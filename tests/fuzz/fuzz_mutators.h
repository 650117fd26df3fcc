#pragma once
// Field mutators of the binary formats (see FUZZ_FIELD_MUTATOR in fuzz_support.h) that need zlib:
// PNG files, packed skins, and the Intel HEX firmware files.
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace fuzz_zlib {

inline std::string Deflate(const std::string& Raw) {
  uLongf Length = compressBound(uLong(Raw.size()));
  std::string Out(Length, '\0');
  compress2(reinterpret_cast<Bytef*>(Out.data()), &Length, reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()), 9);
  Out.resize(Length);
  return Out;
}

// Inflates at most about Limit bytes from Packed; Consumed tells how much of Packed the stream took.
inline std::string Inflate(const std::string& Packed, size_t Limit, size_t* Consumed = nullptr) {
  std::string Out;
  z_stream Z{};
  if (inflateInit(&Z) != Z_OK) return Out;
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.data()));
  Z.avail_in = uInt(Packed.size());
  char Window[16384];
  for (int R = Z_OK; R == Z_OK && Out.size() < Limit;) {
    Z.next_out = reinterpret_cast<Bytef*>(Window);
    Z.avail_out = sizeof Window;
    R = inflate(&Z, Z_NO_FLUSH);
    Out.append(Window, sizeof Window - Z.avail_out);
    if (Z.avail_out == sizeof Window) break;
  }
  if (Consumed) *Consumed = Z.total_in;
  inflateEnd(&Z);
  return Out;
}

// Length bytes of one letter, compressed (zlib keeps 16 MB of it in about 16 KB): a huge count in a
// small input.
inline const std::string& PackedRun(size_t Length) {
  static std::map<size_t, std::string> Made;
  auto It = Made.find(Length);
  if (It == Made.end()) It = Made.emplace(Length, Deflate(std::string(Length, 'x'))).first;
  return It->second;
}

}  // namespace fuzz_zlib

// --- PNG: boundary values in the chunk lengths and the header's fields, compressed texts that
// inflate to huge sizes, row filter types of the image data, chunks doubled, moved or left out. The
// chunk CRCs are made right afterwards, so the change reaches the reader instead of failing the
// CRC check.

namespace fuzz_png {

using fuzz_zlib::Deflate;

struct TChunkAt {
  size_t Pos;  // of the length field
  uint32_t Length;
  std::string Type;
};

inline uint32_t GetBE32(const std::string& D, size_t Pos) {
  return uint32_t(uint8_t(D[Pos])) << 24 | uint32_t(uint8_t(D[Pos + 1])) << 16 | uint32_t(uint8_t(D[Pos + 2])) << 8 |
         uint8_t(D[Pos + 3]);
}

// The chunks that lie wholly inside the file, from the signature on.
inline std::vector<TChunkAt> Chunks(const std::string& D) {
  std::vector<TChunkAt> Out;
  for (size_t P = 8; P + 12 <= D.size();) {
    const uint32_t Length = GetBE32(D, P);
    if (Length > D.size() - P - 12) break;
    Out.push_back({P, Length, D.substr(P + 4, 4)});
    P += 12 + Length;
  }
  return Out;
}

inline void FixCrcs(std::string& D) {
  for (const TChunkAt& C : Chunks(D)) {
    const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(D.data() + C.Pos + 4), uInt(C.Length + 4));
    FuzzPutInteger(D, C.Pos + 8 + C.Length, 4, Crc, true);
  }
}

inline std::string MakeChunk(const std::string& Type, const std::string& Data) {
  std::string C(4, '\0');
  FuzzPutInteger(C, 0, 4, Data.size(), true);
  C += Type + Data + std::string(4, '\0');
  return C;
}

inline bool Mutate(std::string& D, FuzzRandom& R) {
  std::vector<TChunkAt> C = Chunks(D);
  if (C.empty()) return false;
  const TChunkAt& Any = C[R.Below(C.size())];
  switch (R.Below(7)) {
    case 0:  // a chunk length
      FuzzPutInteger(D, Any.Pos, 4, FuzzBoundaryInteger(R, 4), true);
      break;
    case 1: {  // a header field: width, height, or one of the five bytes after them
      if (C[0].Type != "IHDR" || C[0].Length < 13) return false;
      const size_t Field = R.Below(7);
      if (Field < 2) FuzzPutInteger(D, C[0].Pos + 8 + 4 * Field, 4, FuzzBoundaryInteger(R, 4), true);
      else FuzzPutInteger(D, C[0].Pos + 8 + 6 + Field, 1, FuzzBoundaryInteger(R, 1), true);
      break;
    }
    case 2: {  // compressed texts that inflate to lengths around the readers' bounds, or far past them
      static const size_t Lengths[] = {0, 1, 65536, 3999999, 4000000, 7999999, 8000000, 8000001, size_t(1) << 24};
      static const size_t Counts[] = {1, 1, 2, 3};
      for (size_t I = R.Pick(Counts); I > 0; --I)
        D.insert(Any.Pos, MakeChunk("zTXt", std::string("Comment") + '\0' + '\0' + fuzz_zlib::PackedRun(R.Pick(Lengths))));
      break;
    }
    case 3: {  // the filter type of one row of the image data
      std::string Packed;
      size_t First = 0;
      for (const TChunkAt& K : C)
        if (K.Type == "IDAT") {
          if (Packed.empty()) First = K.Pos;
          Packed += D.substr(K.Pos + 8, K.Length);
        }
      if (Packed.empty()) return false;
      std::string Raw = fuzz_zlib::Inflate(Packed, size_t(1) << 24);
      if (Raw.empty()) return false;
      // Rows of a plain image start every (row bytes + 1); any byte will do for another.
      size_t Row = 1;
      if (C[0].Type == "IHDR" && C[0].Length >= 13 && D[C[0].Pos + 8 + 12] == 0) {
        static const unsigned Samples[] = {1, 0, 3, 1, 2, 0, 4};
        const uint32_t Width = GetBE32(D, C[0].Pos + 8);
        const unsigned Depth = uint8_t(D[C[0].Pos + 8 + 8]), Type = uint8_t(D[C[0].Pos + 8 + 9]);
        if (Width <= 65535 && Type < 7 && Samples[Type] && Depth <= 16)
          Row = (size_t(Width) * Samples[Type] * Depth + 7) / 8 + 1;
      }
      const size_t At = R.Below(Raw.size() / Row + 1) * Row;
      if (At < Raw.size()) Raw[At] = char(R.Below(2) ? 5 + R.Below(251) : R.Below(5));
      // One IDAT chunk in the place of the first holds the whole image data.
      std::string Rest;
      for (const TChunkAt& K : C)
        if (K.Type != "IDAT") Rest += D.substr(K.Pos, K.Length + 12);
        else if (K.Pos == First) Rest += MakeChunk("IDAT", Deflate(Raw));
      D = D.substr(0, 8) + Rest + D.substr(C.back().Pos + C.back().Length + 12);
      break;
    }
    case 4:  // a chunk twice (header, palette, transparency ...), somewhere else
      D.insert(C[R.Below(C.size())].Pos, D.substr(Any.Pos, Any.Length + 12));
      break;
    case 5:  // a chunk left out (the palette of a palette image ...)
      D.erase(Any.Pos, Any.Length + 12);
      break;
    default: {  // a palette or transparency chunk of a boundary length
      static const size_t Lengths[] = {0, 1, 2, 3, 6, 255, 256, 257, 768, 769};
      D.insert(Any.Pos, MakeChunk(R.Below(2) ? "PLTE" : "tRNS", std::string(R.Pick(Lengths), '\x7f')));
      break;
    }
  }
  FixCrcs(D);
  return true;
}

}  // namespace fuzz_png

// --- the packed skin container: "KSzf", the entry count, then per entry the name's length, the name,
// the unpacked size and a zlib stream (all numbers 32-bit little-endian). Boundary values go into the
// count, a name length or an unpacked size; or an entry whose few bytes unpack to a huge size is added.

namespace fuzz_skin_pack {

inline bool Mutate(std::string& D, FuzzRandom& R) {
  if (D.size() < 8 || D.compare(0, 4, "KSzf") != 0) return false;
  std::vector<size_t> Fields = {4};
  size_t Pos = 8;
  const uint32_t Count = uint32_t(uint8_t(D[4])) | uint32_t(uint8_t(D[5])) << 8 | uint32_t(uint8_t(D[6])) << 16 |
                         uint32_t(uint8_t(D[7])) << 24;
  for (uint32_t I = 0; I < Count && I < 64 && Pos + 4 <= D.size(); ++I) {
    Fields.push_back(Pos);
    const uint32_t L = uint32_t(uint8_t(D[Pos])) | uint32_t(uint8_t(D[Pos + 1])) << 8;
    Pos += 4 + L;
    if (Pos + 4 > D.size()) break;
    Fields.push_back(Pos);
    size_t Used = 0;
    fuzz_zlib::Inflate(D.substr(Pos + 4), size_t(1) << 18, &Used);
    Pos += 4 + Used;
  }
  if (R.Below(4) == 0) {
    static const size_t Sizes[] = {0, 1, size_t(1) << 16, size_t(1) << 22};
    const size_t Size = R.Pick(Sizes);
    std::string Entry(4, '\0');
    FuzzPutInteger(Entry, 0, 4, 5, false);
    Entry += "X.BMP" + std::string(4, '\0') + fuzz_zlib::PackedRun(Size);
    FuzzPutInteger(Entry, 9, 4, Size, false);
    D.insert(Pos < D.size() ? Pos : D.size(), Entry);
    FuzzPutInteger(D, 4, 4, Count + 1, false);
    return true;
  }
  FuzzPutInteger(D, Fields[R.Below(Fields.size())], 4, FuzzBoundaryInteger(R, 4), false);
  return true;
}

}  // namespace fuzz_skin_pack

// --- Intel HEX: one record's byte count, address, type or a data word takes a boundary value, and
// the record's checksum is made right, so the reader meets the value rather than a bad checksum.

namespace fuzz_intel_hex {

inline bool Mutate(std::string& D, FuzzRandom& R) {
  std::vector<size_t> Records;
  for (size_t P = D.find(':'); P != std::string::npos; P = D.find(':', P + 1)) Records.push_back(P);
  if (Records.empty()) return false;
  const size_t Start = Records[R.Below(Records.size())] + 1;
  size_t End = Start;
  while (End < D.size() && std::isxdigit(static_cast<unsigned char>(D[End]))) ++End;
  if (End - Start < 10) return false;
  std::string Bytes;
  for (size_t P = Start; P + 1 < End; P += 2) Bytes += char(std::stoi(D.substr(P, 2), nullptr, 16));
  // Byte count at 0, address at 1, type at 3, data from 4; the checksum is the last byte.
  const size_t Field = R.Below(4);
  if (Field == 0) FuzzPutInteger(Bytes, 0, 1, FuzzBoundaryInteger(R, 1), true);
  else if (Field == 1) FuzzPutInteger(Bytes, 1, 2, FuzzBoundaryInteger(R, 2), true);
  else if (Field == 2) FuzzPutInteger(Bytes, 3, 1, R.Below(2) ? R.Below(6) : FuzzBoundaryInteger(R, 1), true);
  else if (Bytes.size() > 5) FuzzPutInteger(Bytes, 4 + R.Below(Bytes.size() - 5), 2, FuzzBoundaryInteger(R, 2), true);
  uint8_t Sum = 0;
  for (size_t I = 0; I + 1 < Bytes.size(); ++I) Sum = uint8_t(Sum + uint8_t(Bytes[I]));
  Bytes.back() = char(uint8_t(-Sum));
  static const char Hex[] = "0123456789ABCDEF";
  std::string Text;
  for (char B : Bytes) {
    Text += Hex[uint8_t(B) >> 4];
    Text += Hex[uint8_t(B) & 15];
  }
  D.replace(Start, Text.size(), Text);
  return true;
}

}  // namespace fuzz_intel_hex

// pngconv: converts a PNG file to raw RGBA and raw RGBA back to PNG through the codec.
//   pngconv decode IN.png OUT.rgba
//   pngconv encode IN.rgba OUT.png
// Raw RGBA: width and height as 32-bit little-endian numbers, then the rows top-down, 4 bytes per pixel
// in R, G, B, A order.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_picture.h"
#include "tools/common/write_output.h"

namespace {

// Both inputs are read whole into memory through the class library's streams, which take at most
// 2 GB - 1 bytes in one piece: a larger PNG, or raw pixels of more than 536 million pixels, is
// refused before it is read.
constexpr uint64_t InputLimit = uint64_t(INT32_MAX);

std::string ReadInput(const std::string& Name) {
  std::string Bytes;
  if (TFileProblem Problem = ReadRegularFile(Name, InputLimit, Bytes))
    throw EReadError("Cannot read file \"" + Name + "\". " + FileProblemText(Problem));
  return Bytes;
}

void PutLE32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

uint32_t GetLE32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }

int Decode(const std::string& In, const std::string& Out) {
  const std::string file = ReadInput(In);
  TMemoryStream m;
  m.WriteBuffer(file.data(), int32_t(file.size()));
  m.SetPosition(0);
  TPngPicture pic;
  pic.LoadFromStream(m);
  std::vector<uint8_t> out;
  PutLE32(out, uint32_t(pic.Width()));
  PutLE32(out, uint32_t(pic.Height()));
  std::vector<uint8_t> px = pic.Image().ToRGBA();
  out.insert(out.end(), px.begin(), px.end());
  const std::string_view bytes(reinterpret_cast<const char*>(out.data()), out.size());
  return tools::WriteOutputFile("pngconv", Out, bytes) ? 0 : 1;
}

int Encode(const std::string& In, const std::string& Out) {
  const std::string input = ReadInput(In);
  const std::string_view raw = input;
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  if (raw.size() < 8) throw EReadError("\"" + In + "\" is not a raw RGBA file: it has no size");
  uint32_t w = GetLE32(bytes), h = GetLE32(bytes + 4);
  if (uint64_t(w) * h * 4 != raw.size() - 8)
    throw EReadError("\"" + In + "\" is not a raw RGBA file: " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels need " + std::to_string(uint64_t(w) * h * 4) + " bytes, the file holds " +
                     std::to_string(raw.size() - 8));
  if (w == 0 || h == 0) throw EReadError("\"" + In + "\" holds no pixels: a PNG image is at least 1 x 1");
  TPngPicture pic;
  pic.Image().CopyFromRGBA(w, h, bytes + 8);
  TMemoryStream png;
  pic.SaveToStream(png);
  return tools::WriteOutputFile("pngconv", Out,
                                std::string_view(reinterpret_cast<const char*>(png.Memory()), size_t(png.Size())))
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  tools::StartTool();
  if (argc != 4 || (std::strcmp(argv[1], "decode") != 0 && std::strcmp(argv[1], "encode") != 0)) {
    std::fprintf(stderr, "usage: pngconv decode IN.png OUT.rgba\n       pngconv encode IN.rgba OUT.png\n");
    return 2;
  }
  try {
    return std::strcmp(argv[1], "decode") == 0 ? Decode(argv[2], argv[3]) : Encode(argv[2], argv[3]);
  } catch (const Exception& e) {
    std::fprintf(stderr, "pngconv: %s\n", e.Message().c_str());
    return 1;
  }
}

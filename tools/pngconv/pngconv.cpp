// pngconv: converts a PNG file to raw RGBA and raw RGBA back to PNG through the codec.
//   pngconv decode IN.png OUT.rgba
//   pngconv encode IN.rgba OUT.png
// Raw RGBA: width and height as 32-bit little-endian numbers, then the rows top-down, 4 bytes per pixel
// in R, G, B, A order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_picture.h"
#include "tools/common/write_output.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& Name) {
  TFileStream f(Name, fmOpenRead | fmShareDenyNone);
  int64_t size = f.Size();
  if (size > int64_t(INT32_MAX)) throw EReadError("File \"" + Name + "\" is too large");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0) f.ReadBuffer(data.data(), int32_t(size));
  return data;
}

void PutLE32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

uint32_t GetLE32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }

int Decode(const std::string& In, const std::string& Out) {
  TPngPicture pic;
  pic.LoadFromFile(In);
  std::vector<uint8_t> out;
  PutLE32(out, uint32_t(pic.Width()));
  PutLE32(out, uint32_t(pic.Height()));
  std::vector<uint8_t> px = pic.Image().ToRGBA();
  out.insert(out.end(), px.begin(), px.end());
  const std::string_view bytes(reinterpret_cast<const char*>(out.data()), out.size());
  return tools::WriteOutputFile("pngconv", Out, bytes) ? 0 : 1;
}

int Encode(const std::string& In, const std::string& Out) {
  std::vector<uint8_t> raw = ReadAll(In);
  if (raw.size() < 8) throw EReadError("\"" + In + "\" is not a raw RGBA file: it has no size");
  uint32_t w = GetLE32(raw.data()), h = GetLE32(raw.data() + 4);
  if (uint64_t(w) * h * 4 != raw.size() - 8)
    throw EReadError("\"" + In + "\" is not a raw RGBA file: " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels need " + std::to_string(uint64_t(w) * h * 4) + " bytes, the file holds " +
                     std::to_string(raw.size() - 8));
  if (w == 0 || h == 0) throw EReadError("\"" + In + "\" holds no pixels: a PNG image is at least 1 x 1");
  TPngPicture pic;
  pic.Image().CopyFromRGBA(w, h, raw.data() + 8);
  pic.SaveToFile(Out);
  return 0;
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

// Draws the gauge's glint, the light that sweeps along a skinned gauge's bar: a 60 x 20 RGBA
// picture, white, most opaque in the middle of its width and in its upper rows, fading to nothing
// at both ends. Writes it as a PNG file and as the C array the gauge compiles in:
//   glintgen skin/controls     (gauge_glint.png and gauge_glint_png.inc)
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/c_array.h"
#include "tools/common/write_output.h"

namespace {

constexpr int GlintWidth = 60, GlintHeight = 20;

void PutBe32(std::string& Out, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) Out.push_back(char((V >> s) & 0xFF));
}

void Chunk(std::string& Out, const char* Type, const std::string& Data) {
  PutBe32(Out, uint32_t(Data.size()));
  std::string body(Type, 4);
  body += Data;
  Out += body;
  PutBe32(Out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Alpha of one pixel: a smooth bump across the width, stronger toward the top.
uint8_t GlintAlpha(int X, int Y) {
  const double kPi = 3.14159265358979323846;
  const double across = std::sin(kPi * (X + 0.5) / GlintWidth);
  const double down = 1.0 - 0.55 * (double(Y) / (GlintHeight - 1));
  const double a = 170.0 * across * across * down;
  return uint8_t(std::lround(a));
}

std::string MakePng() {
  std::string raw;
  for (int y = 0; y < GlintHeight; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < GlintWidth; ++x) {
      raw.append(3, char(0xFF));
      raw.push_back(char(GlintAlpha(x, y)));
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<Bytef> packed(size);
  compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  PutBe32(ihdr, GlintWidth);
  PutBe32(ihdr, GlintHeight);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glintgen OUTDIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  const std::string png = MakePng();
  const std::string inc =
      "// The gauge's glint picture (60 x 20 RGBA PNG), drawn by tools/glintgen/glintgen.cpp.\n" +
      tools::CArrayRows(png);
  if (!tools::WriteOutputFile("glintgen", dir + "/gauge_glint.png", png) ||
      !tools::WriteOutputFile("glintgen", dir + "/gauge_glint_png.inc", inc))
    return 1;
  return 0;
}

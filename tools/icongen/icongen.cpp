// Draws the program's icon for the desktop: the picture the windows carry (the platform's
// application icon), at the sizes asked for, as PNG files
//   icongen DIR SIZE...     (DIR/orvalin-SIZE.png for each size, 1 to 1024 pixels)
// The build runs it (cmake/install.cmake names the sizes) and installs the files as the hicolor
// theme's "orvalin" icon.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "platform/user/icon.h"
#include "png/png_image.h"
#include "tools/common/write_output.h"

namespace {

std::string IconPng(int Size) {
  const std::vector<uint32_t> px = ApplicationIconPixels(Size);
  std::vector<uint8_t> rgba(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    const uint32_t p = px[i], a = p >> 24;
    // the icon's pixels are premultiplied; PNG keeps straight colours
    auto un = [a](uint32_t v) { return uint8_t(a ? (v * 255 + a / 2) / a : 0); };
    rgba[i * 4 + 0] = un((p >> 16) & 0xFF);
    rgba[i * 4 + 1] = un((p >> 8) & 0xFF);
    rgba[i * 4 + 2] = un(p & 0xFF);
    rgba[i * 4 + 3] = uint8_t(a);
  }
  TPngImage png;
  png.CopyFromRGBA(uint32_t(Size), uint32_t(Size), rgba.data());
  TMemoryStream s;
  png.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icongen OUTDIR SIZE...\n");
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end || size < 1 || size > 1024) {
      std::fprintf(stderr, "icongen: \"%s\" is no icon size (1 to 1024 pixels)\n", argv[i]);
      return 1;
    }
    if (!tools::WriteOutputFile("icongen", std::string(argv[1]) + "/orvalin-" + argv[i] + ".png", IconPng(int(size))))
      return 1;
  }
  return 0;
}

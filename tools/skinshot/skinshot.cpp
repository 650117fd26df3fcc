// skinshot SKIN SECTION STATE WIDTH HEIGHT OUT.png [--back COLOR]
//   paints one section of a skin (background, corner images, border mask) as a control of that
//   section over a parent of colour COLOR (decimal TColor or #RRGGBB; the skin's window colour by
//   default) and writes the 32-bit result as PNG.
// skinshot SKIN --sheet OUT.png
//   paints every section of the skin in all its states, and the skin-wide glyphs, on one sheet.
// SKIN is a packed skin file (.ksz) or a skin folder holding Options.dat.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "png/png_image.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_utils.h"
#include "tools/skinshot/skin_sheet.h"

namespace fs = std::filesystem;
using namespace skin;

namespace {

bool LoadSkin(TkSkinManager& M, const std::string& Path) {
  fs::path p = fs::absolute(Path);
  std::string name = p.filename().string();
  if (name.empty()) {  // a folder given with a trailing separator
    p = p.parent_path();
    name = p.filename().string();
  }
  std::string error;
  M.OnShowError = [&](const std::string& Text) { error = Text; };
  M.OnShowWarning = [](const std::string&) {};
  M.SetSkinDirectory(p.parent_path().string());
  M.SetSkinName(name);
  if (!error.empty() || !M.Active() || M.gd().empty()) {
    std::fprintf(stderr, "skinshot: cannot load %s%s%s\n", Path.c_str(), error.empty() ? "" : ": ", error.c_str());
    return false;
  }
  return true;
}

bool ParseColor(const std::string& S, TColor& C) {
  if (!S.empty() && S[0] == '#' && S.size() == 7) {
    const long v = std::strtol(S.c_str() + 1, nullptr, 16);
    C = TColor(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    return true;
  }
  int32_t v;
  if (!TryStrToInt(S, v)) return false;
  C = v;
  return true;
}

bool WritePng(const TkBitmap32& B, const std::string& File) {
  std::vector<uint8_t> rgba(size_t(B.Width()) * size_t(B.Height()) * 4);
  for (size_t i = 0; i < B.Pixels().size(); ++i) {
    const uint32_t p = B.Pixels()[i];
    rgba[4 * i] = uint8_t(p >> 16);
    rgba[4 * i + 1] = uint8_t(p >> 8);
    rgba[4 * i + 2] = uint8_t(p);
    rgba[4 * i + 3] = uint8_t(p >> 24);
  }
  try {
    TPngImage img;
    img.CopyFromRGBA(uint32_t(B.Width()), uint32_t(B.Height()), rgba.data());
    img.SaveToFile(File);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skinshot: %s: %s\n", File.c_str(), e.what());
    return false;
  }
  return true;
}

int Sheet(TkSkinManager& M, const std::string& Out) { return WritePng(PaintSkinSheet(M), Out) ? 0 : 1; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  TkSkinManager M;
  if (a.size() == 3 && a[1] == "--sheet") {
    if (!LoadSkin(M, a[0])) return 1;
    return Sheet(M, a[2]);
  }
  if (a.size() == 6 || (a.size() == 8 && a[6] == "--back")) {
    if (!LoadSkin(M, a[0])) return 1;
    int32_t state, w, h;
    if (!TryStrToInt(a[2], state) || !TryStrToInt(a[3], w) || !TryStrToInt(a[4], h) || w <= 0 || h <= 0 || w > 8192 ||
        h > 8192) {
      std::fprintf(stderr, "skinshot: STATE, WIDTH and HEIGHT must be numbers (sizes 1..8192)\n");
      return 2;
    }
    TColor back = M.GlobalSectionColor();
    if (a.size() == 8 && !ParseColor(a[7], back)) {
      std::fprintf(stderr, "skinshot: bad colour %s\n", a[7].c_str());
      return 2;
    }
    const int index = M.FindSectionIndex(a[1]);
    if (index < 0) {
      std::fprintf(stderr, "skinshot: the skin has no section %s\n", a[1].c_str());
      return 1;
    }
    TkBitmap32 bmp(w, h);
    FillArgbRect(bmp, TRect(0, 0, w, h), back, 255);
    PaintSkinTile(M, bmp, index, state, TRect(0, 0, w, h));
    return WritePng(bmp, a[5]) ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: skinshot SKIN SECTION STATE WIDTH HEIGHT OUT.png [--back COLOR]\n"
               "       skinshot SKIN --sheet OUT.png\n");
  return 2;
}

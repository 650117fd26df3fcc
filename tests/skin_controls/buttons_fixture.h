#pragma once
// Shared by the button-family tests: a headless screen, small pictures made by code, and
// pixel reads of skin bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "classlib/streams.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_pack.h"
#include "skin/core/skin_png.h"
#include "png/png_image.h"
#include "skin/core/skin_bitmap.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/support/ui/ppm.h"

namespace buttonstest {

// A PNG of W x H whose pixel (x, y) is Pixel(x, y) as 0xAARRGGBB.
template <class F>
std::string MakeArgbPng(int W, int H, F Pixel) {
  std::vector<uint8_t> rgba(size_t(W) * size_t(H) * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = Pixel(x, y);
      uint8_t* d = &rgba[(size_t(y) * size_t(W) + size_t(x)) * 4];
      d[0] = uint8_t(p >> 16), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p), d[3] = uint8_t(p >> 24);
    }
  TPngImage img;
  img.CopyFromRGBA(uint32_t(W), uint32_t(H), rgba.data());
  TMemoryStream m;
  img.SaveToStream(m);
  return std::string(reinterpret_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A bottom-up BMP of W x H with Bits 24 or 32; Pixel gives 0xAARRGGBB (alpha only kept at 32 bits).
template <class F>
std::string MakeBmpFile(int W, int H, int Bits, F Pixel) {
  const int stride = ((W * Bits / 8) + 3) & ~3;
  const uint32_t size = uint32_t(54 + stride * H);
  std::string s(size, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
  };
  s[0] = 'B', s[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(W), 4), put(22, uint32_t(H), 4);
  put(26, 1, 2), put(28, uint32_t(Bits), 2), put(34, uint32_t(stride * H), 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = Pixel(x, y);
      const size_t at = 54 + size_t(H - 1 - y) * size_t(stride) + size_t(x) * size_t(Bits / 8);
      put(at, p & 0xFFFFFF, 3);
      if (Bits == 32) s[at + 3] = char(uint8_t(p >> 24));
    }
  return s;
}

// Loads a description (and images) as a stored skin into M; the error text, empty on success.
inline std::string LoadTextSkin(skin::TkSkinManager& M, const std::string& Options,
                                const std::vector<skin::TkPackEntry>& Images = {}) {
  std::vector<skin::TkPackEntry> e{{"Options.dat", Options}};
  e.insert(e.end(), Images.begin(), Images.end());
  M.InternalSkins.Items.clear();
  M.InternalSkins.Add("buttons", skin::PackSkinEntries(e));
  M.SetSkinDirectory("/nonexistent-skin-dir");
  std::string error;
  M.OnShowError = [&](const std::string& T) { error = T; };
  M.OnShowWarning = [](const std::string&) {};
  M.SetSkinName("buttons");
  return error;
}

// The program's own skin.
inline std::string LoadProgramSkin(skin::TkSkinManager& M) {
  std::ifstream in(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  M.InternalSkins.Items.clear();
  M.InternalSkins.Add("Orvalin", ss.str());
  M.SetSkinDirectory("/nonexistent-skin-dir");
  std::string error;
  M.OnShowError = [&](const std::string& T) { error = T; };
  M.OnShowWarning = [](const std::string&) {};
  M.SetSkinName("Orvalin");
  return error;
}

// The skin's own painting of Section in State at W x H over Back (0xRRGGBB), made by the skinshot
// tool from the program's skin; empty (with a failure) when the tool is missing.
inline skin::TkBitmap32 SkinShot(const std::string& Section, int State, int W, int H, uint32_t Back) {
  const std::string tool = std::string(ORVALIN_BINARY_DIR) + "/tools/skinshot/skinshot";
  // the suites run side by side and each asks for its own sizes: the file is this process's own
  const std::string out = ::testing::TempDir() + "skinshot_" + std::to_string(::getpid()) + "_" + Section +
                          std::to_string(State) + ".png";
  char back[16];
  std::snprintf(back, sizeof back, "#%06X", unsigned(Back & 0xFFFFFF));
  const std::string cmd = tool + " " + ORVALIN_SOURCE_DIR + "/assets/skins/orvalin.ksz " + Section + " " +
                          std::to_string(State) + " " + std::to_string(W) + " " + std::to_string(H) + " " + out +
                          " --back '" + back + "'";
  if (std::system(cmd.c_str()) != 0) {
    ADD_FAILURE() << "skinshot failed (is tools/skinshot built?): " << cmd;
    return {};
  }
  std::ifstream in(out, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  std::remove(out.c_str());
  skin::TPNGGraphic png;
  png.LoadFromString(ss.str());
  return png.Bitmap;
}

// Writes a skin bitmap as a PPM into $ORVALIN_SHOT_DIR for looking at.
inline void ShotBitmap(const skin::TkBitmap32& B, const std::string& Name) {
  orvalin_test::WritePpm(orvalin_test::ShotPath(Name), B.Pixels().data(), B.Width(), B.Height());
}

}  // namespace buttonstest

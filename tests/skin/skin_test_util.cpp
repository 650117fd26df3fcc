/*
 * Builds the inputs the skin tests feed to the engine: scratch folders, plain files, BMP images,
 * skins stored in memory and PNG files put together byte by byte. The PNG helpers stack: MakePng
 * joins the signature, the header from PngIhdr, the caller's finished extra chunks, an IDAT with
 * the rows packed by Zlib, and an empty IEND. Sizes, depths and chunk types go in as given, so a
 * test can also ask for a file that breaks the format.
 */
#include "skin_test_util.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <tuple>

#include "skin/core/skin_images.h"
#include "skin/core/skin_png.h"

namespace skintest {

TTempDir::TTempDir() {
  std::random_device rd;
  FPath = (std::filesystem::temp_directory_path() / ("skin_test_" + std::to_string(rd()))).string();
  std::filesystem::create_directories(FPath);
}
TTempDir::~TTempDir() {
  // The error_code overload reports a failed removal through ec instead of throwing, and an
  // exception leaving a destructor would end the test program.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

void WriteFile(const std::string& Path, const std::string& Data) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Data;
}
std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string MakeBmp(int W, int H, uint32_t Fill, const std::vector<std::tuple<int, int, uint32_t>>& Pixels) {
  skin::TkBitmap32 b(W, H, Fill);
  for (const auto& [x, y, c] : Pixels) b.At(x, y) = c;
  return skin::EncodeBmp24(b);
}

std::string LoadStoredSkin(skin::TkSkinManager& M, const std::string& Options,
                           const std::vector<skin::TkPackEntry>& Images, const std::string& Name) {
  std::vector<skin::TkPackEntry> e{{"Options.dat", Options}};
  e.insert(e.end(), Images.begin(), Images.end());
  M.InternalSkins.Items.clear();
  M.InternalSkins.Add(Name, skin::PackSkinEntries(e));
  M.SetSkinDirectory("/nonexistent-skin-dir");
  std::string error;
  M.OnShowError = [&](const std::string& T) { error = T; };
  M.OnShowWarning = [](const std::string&) {};
  // The handlers must be in place by now, since an error shown during this call is the text
  // returned.
  M.SetSkinName(Name);
  return error;
}

std::string PngChunk(const std::string& Type, const std::string& Data) {
  std::string c;
  auto be = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) c += char((v >> (8 * i)) & 0xFF);
  };
  be(uint32_t(Data.size()));
  c += Type + Data;
  // The checksum runs over the type and the data but not the length, so the first result is
  // carried into the second call.
  uint32_t crc = skin::UpdateCrc(0, Type.data(), 4);
  crc = skin::UpdateCrc(crc, Data.data(), Data.size());
  be(crc);
  return c;
}

std::string PngIhdr(uint32_t W, uint32_t H, int Depth, int ColourType, int Interlace) {
  std::string d;
  for (uint32_t v : {W, H})
    for (int i = 3; i >= 0; --i) d += char((v >> (8 * i)) & 0xFF);
  d += char(Depth);
  d += char(ColourType);
  d += '\0';
  d += '\0';
  d += char(Interlace);
  return PngChunk("IHDR", d);
}

std::string Zlib(const std::string& Raw) {
  uLongf n = compressBound(uLong(Raw.size()));
  std::string z(n, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()), 9);
  // compress2 has replaced the upper bound in n with the real length; without the cut, the unused
  // zero bytes would follow the stream.
  z.resize(n);
  return z;
}

std::string MakePng(uint32_t W, uint32_t H, int Depth, int ColourType, const std::string& Rows,
                    const std::vector<std::string>& Extra, int Interlace) {
  std::string p("\x89PNG\r\n\x1a\n", 8);
  p += PngIhdr(W, H, Depth, ColourType, Interlace);
  for (const auto& c : Extra) p += c;
  p += PngChunk("IDAT", Zlib(Rows));
  p += PngChunk("IEND", "");
  return p;
}

std::string SourceDir() { return ORVALIN_SOURCE_DIR; }
std::string ToolsDir() { return ORVALIN_TOOLS_DIR; }

}  // namespace skintest

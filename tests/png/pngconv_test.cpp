// The pngconv tool: PNG to raw RGBA and back, and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "png/libpng_ref.h"
#include "png/png_test_util.h"

using namespace pngtest;
namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch directory. The process id in the name keeps test processes that
// run side by side apart, and within one process TearDown removes the directory before the next
// SetUp makes it again.
class PngConv : public ::testing::Test {
protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("orvalin_pngconv_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }

  void Write(const std::string& Name, const TBytes& Data) const {
    std::ofstream(Path(Name), std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), long(Data.size()));
  }

  // Runs the tool; returns its exit status and what it printed on stderr.
  int Run(const std::string& Args, std::string* Err = nullptr) const {
    std::string errFile = Path("stderr.txt");
    // The command goes through the shell, so the callers put single quotes round their paths. The
    // redirect truncates stderr.txt on each run, so Err holds the output of the latest run alone.
    int rc = std::system((std::string(ORVALIN_BINARY_DIR "/tools/pngconv/pngconv ") + Args + " 2> '" + errFile + "'").c_str());
    if (Err) {
      TBytes e = pngref::ReadFile(errFile);
      Err->assign(e.begin(), e.end());
    }
    // An abnormal end gives -1, so a crash can't pass for success (0) or for an orderly refusal
    // (1).
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  fs::path FDir;
};

// Builds the tool's raw format: width and height as 32-bit little-endian numbers, then the pixels.
// A width of 5 becomes the bytes 5, 0, 0, 0. Px isn't checked against W * H * 4, which lets the
// tests build files that are too short.
TBytes RawRgba(uint32_t W, uint32_t H, const TBytes& Px) {
  TBytes b;
  for (uint32_t v : {W, H})
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  b.insert(b.end(), Px.begin(), Px.end());
  return b;
}

TEST_F(PngConv, DecodesToRawRgba) {
  // A palette image with per-entry alpha, written by libpng.
  pngref::TEncodeSpec s;
  s.Width = 5;
  s.Height = 3;
  s.ColourType = 3;
  s.BitDepth = 4;
  for (int i = 0; i < 16; ++i) s.Palette.insert(s.Palette.end(), {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
  // Four alphas for sixteen entries: by the PNG rules the entries from 4 on are opaque.
  s.Trns = {0, 128, 255, 7};
  // Five pixels of 4 bits are 20 bits, rounded up to 3 bytes a row, times 3 rows. The first row is
  // 00 13 26, that is entries 0, 0, 1, 3, 2 and an unused half byte, so all four listed alphas
  // take part.
  s.Rows.resize(3 * 3);
  for (size_t i = 0; i < s.Rows.size(); ++i) s.Rows[i] = uint8_t(i * 0x13);
  TBytes file = pngref::Encode(s);
  Write("in.png", file);
  ASSERT_EQ(Run("decode '" + Path("in.png") + "' '" + Path("out.rgba") + "'"), 0);
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error));
  EXPECT_EQ(pngref::ReadFile(Path("out.rgba")), RawRgba(5, 3, ref.Rgba));
}

TEST_F(PngConv, EncodesRawRgba) {
  std::mt19937 rng(3);
  for (bool opaque : {true, false}) {
    TBytes px(7 * 4 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 4 == 3 && opaque) ? 255 : uint8_t(rng());
    Write("in.rgba", RawRgba(7, 4, px));
    ASSERT_EQ(Run("encode '" + Path("in.rgba") + "' '" + Path("out.png") + "'"), 0);
    TBytes file = pngref::ReadFile(Path("out.png"));
    pngref::TDecoded ref;
    std::string error;
    ASSERT_TRUE(pngref::Decode(file, ref, error)) << error;
    EXPECT_EQ(ref.Rgba, px);
    // With every alpha at 255 the tool must drop the channel and write RGB (2); otherwise it must
    // keep RGBA (6).
    EXPECT_EQ(ref.ColourType, opaque ? 2 : 6);
  }
}

TEST_F(PngConv, RefusesWhatItCannotRead) {
  TBytes good = SimpleRgbFile(4, 4);
  // The closing IEND chunk takes 12 bytes, so losing 20 also cuts 8 bytes off the chunk before it.
  Write("cut.png", TBytes(good.begin(), good.end() - 20));
  std::string err;
  EXPECT_EQ(Run("decode '" + Path("cut.png") + "' '" + Path("out.rgba") + "'", &err), 1);
  EXPECT_NE(err.find("Portable Network Graphics"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Path("out.rgba")));

  // A 3 x 3 image needs 36 bytes of pixels and gets 10.
  Write("short.rgba", RawRgba(3, 3, TBytes(10, 0)));
  EXPECT_EQ(Run("encode '" + Path("short.rgba") + "' '" + Path("out.png") + "'", &err), 1);
  EXPECT_NE(err.find("not a raw RGBA file"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Path("out.png")));

  // Zero pixels agree with a width of 0, so here the size itself must be refused, not the length
  // of the data.
  Write("empty.rgba", RawRgba(0, 5, {}));
  EXPECT_EQ(Run("encode '" + Path("empty.rgba") + "' '" + Path("out.png") + "'", &err), 1);
  EXPECT_FALSE(fs::exists(Path("out.png")));

  // Files that break the format's rules: width 0, a palette image without a palette, filter type 9.
  for (const TBytes& bad : {PngFile({Ihdr(0, 1, 8, 2), Chunk("IDAT", Zlib({0})), Chunk("IEND", {})}),
                            PngFile({Ihdr(1, 1, 8, 3), Chunk("IDAT", Zlib({0, 0})), Chunk("IEND", {})}),
                            PngFile({Ihdr(1, 1, 8, 0), Chunk("IDAT", Zlib({9, 0})), Chunk("IEND", {})})}) {
    Write("bad.png", bad);
    EXPECT_EQ(Run("decode '" + Path("bad.png") + "' '" + Path("out.rgba") + "'", &err), 1);
    EXPECT_NE(err.find("Portable Network Graphics"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Path("out.rgba")));
  }

  EXPECT_EQ(Run("decode '" + Path("missing.png") + "' '" + Path("out.rgba") + "'", &err), 1);
  EXPECT_NE(Run("convert a b"), 0);
}

}  // namespace

// The skin's own PNG reader: its error texts and the holes it must not fall into.
#include <gtest/gtest.h>

#include <zlib.h>

#include "skin/core/skin_png.h"
#include "skin_test_util.h"

using namespace skin;
using skintest::MakePng;
using skintest::PngChunk;

namespace {

const std::string Sig("\x89PNG\r\n\x1a\n", 8);

std::string Decode(const std::string& Png, TPNGGraphic* Out = nullptr) {
  TPNGGraphic g;
  try {
    g.LoadFromString(Png);
  } catch (const Exception& e) {
    return e.Message();
  }
  if (Out) *Out = g;
  return "";
}

// 2 x 2 RGB rows with filter 0.
std::string Rgb2x2() { return std::string("\0\xFF\0\0\0\xFF\0", 7) + std::string("\0\0\0\xFF\x10\x20\x30", 7); }

TEST(SkinPng, ErrorTexts) {
  std::string crc = MakePng(2, 2, 8, 2, Rgb2x2());
  crc[8 + 8 + 3] ^= 1;  // inside IHDR's data
  std::string textCrc = MakePng(2, 2, 8, 2, Rgb2x2(), {PngChunk("tEXt", std::string("k\0v", 3))});
  textCrc[8 + 25 + 8] ^= 1;  // inside tEXt: not checked
  struct Case {
    const char* What;
    std::string Png;
    const char* Error;
  } cases[] = {
      {"signature", "not a png at all", PngInvalidFormatText},
      {"first chunk", Sig + PngChunk("PLTE", "abc"), PngInvalidFormatText},
      {"width 0", MakePng(0, 2, 8, 2, Rgb2x2()), PngInvalidFormatText},
      {"crc", crc, PngCrcErrorText},
      {"critical unknown", MakePng(2, 2, 8, 2, Rgb2x2(), {PngChunk("ABCD", "x")}), PngCriticalChunkText},
      {"ancillary unknown", MakePng(2, 2, 8, 2, Rgb2x2(), {PngChunk("abcD", "x")}), ""},
      {"text crc", textCrc, ""},
      {"palette 10 bytes", MakePng(1, 1, 8, 3, std::string(2, '\0'), {PngChunk("PLTE", std::string(10, 'a'))}),
       PngPaletteText},
      {"rgb depth 4", MakePng(2, 2, 4, 2, Rgb2x2()), PngColorFormatText},
      {"colour type 5", MakePng(2, 2, 8, 5, Rgb2x2()), PngColorFormatText},
      {"chunk length past the end", Sig + skintest::PngIhdr(2, 2, 8, 2) + std::string("\x7F\0\0\0IDAT", 8), "Stream read error"},
      {"huge image", MakePng(100000, 100000, 8, 2, ""), PngInvalidFormatText},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.Png), c.Error) << c.What;
}

TEST(SkinPng, RgbaKeepsAlphaAndRgbIsOpaque) {
  TPNGGraphic g;
  ASSERT_EQ(Decode(MakePng(1, 1, 8, 6, std::string("\0\x10\x20\x30\x40", 5)), &g), "");
  EXPECT_EQ(g.Bitmap.At(0, 0), 0x40102030u);
  EXPECT_TRUE(g.HasAlpha);
  ASSERT_EQ(Decode(MakePng(2, 2, 8, 2, Rgb2x2()), &g), "");
  EXPECT_EQ(g.Bitmap.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(g.Bitmap.At(1, 1), 0xFF102030u);
}

TEST(SkinPng, FiltersGammaAndDepths) {
  TPNGGraphic g;
  // Up filter on the first row works against zeros; Sub on the second row.
  const std::string rows = std::string("\x02\x05\x06\x07", 4) + std::string("\x01\x01\x01\x01", 4);
  ASSERT_EQ(Decode(MakePng(1, 2, 8, 2, rows), &g), "");
  EXPECT_EQ(g.Bitmap.At(0, 0), 0xFF050607u);
  EXPECT_EQ(g.Bitmap.At(0, 1), 0xFF010101u);
  // A file gamma of 1/2.2 keeps every sample.
  std::string gama;
  for (uint32_t v : {45455u}) for (int i = 3; i >= 0; --i) gama += char((v >> (8 * i)) & 0xFF);
  ASSERT_EQ(Decode(MakePng(2, 2, 8, 2, Rgb2x2(), {PngChunk("gAMA", gama)}), &g), "");
  EXPECT_EQ(g.Bitmap.At(1, 1), 0xFF102030u);
  // Gray 2 bits: 0, 1, 2, 3 become 0, 85, 170, 255.
  ASSERT_EQ(Decode(MakePng(4, 1, 2, 0, std::string("\0\x1B", 2)), &g), "");
  EXPECT_EQ(g.Bitmap.At(0, 0), 0xFF000000u);
  EXPECT_EQ(g.Bitmap.At(1, 0), 0xFF555555u);
  EXPECT_EQ(g.Bitmap.At(3, 0), 0xFFFFFFFFu);
  // 16-bit RGBA: 0xFF00 becomes 254.
  ASSERT_EQ(Decode(MakePng(1, 1, 16, 6, std::string("\0\xFF\0\xFF\0\xFF\0\xFF\xFF", 9)), &g), "");
  EXPECT_EQ(g.Bitmap.At(0, 0) & 0xFF, 254u);
}

TEST(SkinPng, Adam7NarrowImageFillsEveryPixel) {
  // 3 x 3 gray 8-bit interlaced: pass 2 (first column 4) and pass 3 (first row 4) hold nothing.
  std::string raw;
  auto row = [&](std::initializer_list<int> v) {
    raw += '\0';
    for (int b : v) raw += char(b);
  };
  row({1});           // pass 1: (0,0)
  row({4});           // pass 4: (2,0)
  row({5, 6});        // pass 5: (0,2), (2,2)
  row({7});           // pass 6: (1,0)
  row({8});           // pass 6: (1,2)
  row({9, 10, 11});   // pass 7: row 1
  TPNGGraphic g;
  ASSERT_EQ(Decode(MakePng(3, 3, 8, 0, raw, {}, 1), &g), "");
  const int expect[3][3] = {{1, 7, 4}, {9, 10, 11}, {5, 8, 6}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(g.Bitmap.At(x, y) & 0xFF, uint32_t(expect[y][x])) << x << "," << y;
}

TEST(SkinPng, TruncatedDataShowsTheBackgroundAndOutOfRangeSamplesAreCut) {
  // Only the first of two rows is present: the second shows the bKGD colour.
  std::string bkgd("\0\x10\0\x20\0\x30", 6);
  TPNGGraphic g;
  // Stored (uncompressed) deflate data cut after the first row: the data simply run out.
  uLongf n = 64;
  std::string z(n, '\0');
  const std::string rows = Rgb2x2();
  compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 0);
  const std::string cut = z.substr(0, 2 + 5 + 7);
  ASSERT_EQ(Decode(Sig + skintest::PngIhdr(2, 2, 8, 2) + PngChunk("bKGD", bkgd) + PngChunk("IDAT", cut) +
                       PngChunk("IEND", ""),
                   &g),
            "");
  EXPECT_EQ(g.Bitmap.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(g.Bitmap.At(0, 1), 0xFF102030u);
  // A 2-bit gray background of 0xFFFF is cut to the depth's range.
  ASSERT_EQ(Decode(MakePng(4, 1, 2, 0, std::string("\0\x1B", 2), {PngChunk("bKGD", std::string("\xFF\xFF", 2)),
                                                                 PngChunk("tRNS", std::string("\xFF\xFF", 2))}),
                   &g),
            "");
  EXPECT_EQ(g.BackgroundColor, 15);
}

TEST(SkinPng, TrailingCompressedDataIsAnError) {
  std::string rows = Rgb2x2() + "extra";
  EXPECT_EQ(Decode(MakePng(2, 2, 8, 2, rows)), PngExtraDataText);
  // Bytes after the end of the zlib stream are no better than data after the last row.
  auto withIdat = [](const std::string& Idat) {
    return Sig + skintest::PngIhdr(2, 2, 8, 2) + PngChunk("IDAT", Idat) + PngChunk("IEND", "");
  };
  const std::string z = skintest::Zlib(Rgb2x2());
  EXPECT_EQ(Decode(withIdat(z)), "");
  EXPECT_EQ(Decode(withIdat(z + "junk")), PngExtraDataText);
  EXPECT_EQ(Decode(withIdat(z + z)), PngExtraDataText);
}

}  // namespace

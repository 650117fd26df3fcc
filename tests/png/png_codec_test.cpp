// Decoding images libpng wrote, and encoding images libpng and pngcheck must accept.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "png/libpng_ref.h"
#include "png/png_test_util.h"

using namespace pngtest;

namespace {

// The image data of a PNG stream, inflated.
TBytes InflatedImageData(const TBytes& File) {
  TBytes z;
  for (auto& c : ListChunks(File))
    if (c.Type == "IDAT") z.insert(z.end(), c.Data.begin(), c.Data.end());
  TBytes out(1 << 24);
  uLongf n = uLongf(out.size());
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), uLong(z.size())), Z_OK);
  out.resize(n);
  return out;
}

bool PassesPngcheck(const TBytes& File, const std::string& Tag) {
  std::string name = (std::filesystem::temp_directory_path() / ("orvalin_pngcheck_" + std::to_string(::getpid()) + "_" + Tag + ".png")).string();
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), long(File.size()));
  int rc = std::system(("pngcheck -q '" + name + "' > /dev/null 2>&1").c_str());
  std::remove(name.c_str());
  return rc == 0;
}

struct TImageCase {
  int ColourType, BitDepth;
  bool Interlace;
  int Filter;  // PNG_FILTER_* mask for libpng
};

std::string CaseName(const ::testing::TestParamInfo<TImageCase>& I) {
  const char* f[] = {"none", "sub", "up", "avg", "paeth"};
  int k = 0;
  while (k < 4 && I.param.Filter != (PNG_FILTER_NONE << k)) ++k;
  return "ct" + std::to_string(I.param.ColourType) + "_d" + std::to_string(I.param.BitDepth) +
         (I.param.Interlace ? "_adam7_" : "_plain_") + f[k];
}

std::vector<TImageCase> AllCases() {
  const std::pair<int, std::vector<int>> depths[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
  std::vector<TImageCase> v;
  for (auto& [ct, ds] : depths)
    for (int d : ds)
      for (bool il : {false, true})
        for (int f : filters) v.push_back({ct, d, il, f});
  return v;
}

// A 13 x 9 image (odd sizes: partial bytes and every Adam7 pass) of smooth gradients plus noise, so every
// filter has work to do; palette images get a tRNS chunk of per-entry alpha, grey and RGB images a key.
pngref::TEncodeSpec MakeSpec(const TImageCase& C, uint32_t W = 13, uint32_t H = 9) {
  pngref::TEncodeSpec s;
  s.Width = W;
  s.Height = H;
  s.ColourType = C.ColourType;
  s.BitDepth = C.BitDepth;
  s.Interlace = C.Interlace;
  s.Filters = C.Filter;
  int channels = C.ColourType == 2 ? 3 : C.ColourType == 4 ? 2 : C.ColourType == 6 ? 4 : 1;
  size_t rowBytes = (size_t(W) * channels * C.BitDepth + 7) / 8;
  std::mt19937 rng(uint32_t(C.ColourType * 100 + C.BitDepth));
  s.Rows.resize(rowBytes * H);
  for (uint32_t y = 0; y < H; ++y)
    for (size_t i = 0; i < rowBytes; ++i) s.Rows[y * rowBytes + i] = uint8_t(i * 9 + y * 17 + (rng() % 7));
  if (C.ColourType == 3) {
    int n = 1 << C.BitDepth;
    for (int i = 0; i < n; ++i) s.Palette.insert(s.Palette.end(), {uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11)});
    for (int i = 0; i < n && i < 5; ++i) s.Trns.push_back(uint8_t(i * 60));
  } else if (C.ColourType == 0) {
    s.Trns = {0, uint8_t(C.BitDepth == 16 ? s.Rows[0] : 1)};
    if (C.BitDepth == 16) s.Trns = {s.Rows[0], s.Rows[1]};
  } else if (C.ColourType == 2) {
    if (C.BitDepth == 8) s.Trns = {0, s.Rows[0], 0, s.Rows[1], 0, s.Rows[2]};
    else s.Trns.assign(s.Rows.begin(), s.Rows.begin() + 6);
  }
  return s;
}

class PngLibpngImages : public ::testing::TestWithParam<TImageCase> {};

TEST_P(PngLibpngImages, DecodeLikeLibpngAndSurviveSaving) {
  const TImageCase c = GetParam();
  TBytes file = pngref::Encode(MakeSpec(c));
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error)) << error;

  TPngImage img;
  LoadBytes(img, file);
  EXPECT_EQ(img.ToRGBA(), ref.Rgba);

  // Saved again by the codec, the file is accepted by libpng (and pngcheck) with the same pixels; 16-bit
  // samples keep their low bytes.
  TBytes saved = SaveBytes(img);
  pngref::TDecoded back;
  ASSERT_TRUE(pngref::Decode(saved, back, error)) << error;
  EXPECT_EQ(back.Rgba, ref.Rgba);
  EXPECT_EQ(back.ColourType, c.ColourType);
  if (c.BitDepth == 16) {
    pngref::TDecoded full, fullBack;
    ASSERT_TRUE(pngref::Decode(file, full, error, true));
    ASSERT_TRUE(pngref::Decode(saved, fullBack, error, true));
    EXPECT_EQ(fullBack.Rgba, full.Rgba);
  }
  if (c.Filter == PNG_FILTER_NONE) {
    EXPECT_TRUE(PassesPngcheck(saved, CaseName({c, 0})));
  }
}

INSTANTIATE_TEST_SUITE_P(All, PngLibpngImages, ::testing::ValuesIn(AllCases()), CaseName);

TEST(PngDecode, InterlacedThreeByThreeEqualsItsPlainForm) {
  for (int ct : {0, 2, 6}) {
    TImageCase c{ct, 8, false, PNG_FILTER_PAETH};
    pngref::TEncodeSpec spec = MakeSpec(c, 3, 3);
    TPngImage plain, adam7;
    LoadBytes(plain, pngref::Encode(spec));
    spec.Interlace = true;
    LoadBytes(adam7, pngref::Encode(spec));
    EXPECT_EQ(adam7.ToRGBA(), plain.ToRGBA()) << "colour type " << ct;
  }
}

// Two-bit grey levels are 0, 85, 170 and 255 in plain and interlaced rows, and stay so when the image is
// written back as a 4-bit image.
TEST(PngDecode, TwoBitGreyKeepsItsLevels) {
  for (uint8_t interlace : {0, 1}) {
    TBytes raw;
    if (interlace) {
      // 4 x 1 pixels: pass 1 column 0, pass 4 column 2, pass 6 columns 1 and 3.
      raw = {0, 0x00, 0, 0x80, 0, 0x70};
    } else {
      raw = {0, 0x1B};
    }
    TPngImage img;
    LoadBytes(img, PngFile({Ihdr(4, 1, 2, 0, interlace), Chunk("IDAT", Zlib(raw)), Chunk("IEND", {})}));
    std::vector<uint8_t> rgba = img.ToRGBA();
    const uint8_t want[] = {0, 85, 170, 255};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba[4 * x], want[x]) << "pixel " << x << " interlace " << int(interlace);
    TBytes saved = SaveBytes(img);
    EXPECT_EQ(ListChunks(saved)[0].Data[8], 4) << "written as a 4-bit image";
    EXPECT_EQ(img.RequireHeader().BitDepth, 4);
    pngref::TDecoded back;
    std::string error;
    ASSERT_TRUE(pngref::Decode(saved, back, error)) << error;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back.Rgba[4 * x], want[x]);
  }
}

// The pictures stored with window layouts: 825 x 37 RGBA, gamma 45455, physical size, one IDAT chunk; the
// same image cut into IDAT chunks of one byte each decodes identically.
TEST(PngDecode, LayoutPictureAndOneByteIdatChunks) {
  const uint32_t w = 825, h = 37;
  TBytes raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(uint8_t(y % 5));
    for (uint32_t x = 0; x < w; ++x) raw.insert(raw.end(), {uint8_t(x), uint8_t(y * 7), uint8_t(x ^ y), uint8_t(x * 3)});
  }
  TBytes gamma, phys;
  PutBE32(gamma, 45455);
  PutBE32(phys, 3780);
  PutBE32(phys, 3780);
  phys.push_back(1);
  TBytes z = Zlib(raw, 9);
  std::vector<TBytes> one = {Ihdr(w, h, 8, 6), Chunk("gAMA", gamma), Chunk("pHYs", phys), Chunk("IDAT", z), Chunk("IEND", {})};
  std::vector<TBytes> split = {Ihdr(w, h, 8, 6), Chunk("gAMA", gamma), Chunk("pHYs", phys)};
  for (uint8_t b : z) split.push_back(Chunk("IDAT", {b}));
  split.push_back(Chunk("IEND", {}));

  TPngImage a, b;
  LoadBytes(a, PngFile(one));
  LoadBytes(b, PngFile(split));
  TChunkIHDR& hd = a.RequireHeader();
  EXPECT_EQ(hd.BitsPerPixel, 24);
  EXPECT_EQ(hd.RowStride, 2476u);
  EXPECT_EQ(hd.AlphaPlane.Size(), 30525u);
  EXPECT_EQ(a.ToRGBA(), b.ToRGBA());
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(PngFile(one), ref, error));
  EXPECT_EQ(a.ToRGBA(), ref.Rgba);
  // Only the chunks the reading loop keeps: the trailing one-byte IDAT chunks are consumed by the decoder.
  EXPECT_EQ(b.ChunkList.Count(), 5u);
}

// --- encoding ---

struct TBitmap32 {
  uint32_t W, H;
  std::vector<uint8_t> Px;  // blue, green, red, unused
  TPngBitmapSource Source() const { return {W, H, 32, Px.data(), ptrdiff_t(W) * 4, nullptr, 0}; }
};

TBitmap32 ChartLike(uint32_t W, uint32_t H) {
  TBitmap32 b{W, H, std::vector<uint8_t>(size_t(W) * H * 4, 255)};
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      uint8_t* p = &b.Px[(size_t(y) * W + x) * 4];
      if (x % 25 == 0 || y % 20 == 0) p[0] = p[1] = p[2] = 200;
      if (y == (x * 3 + 7) % H) { p[0] = 0; p[1] = 0; p[2] = 255; }
    }
  return b;
}

TEST(PngEncode, ScreenBitmapWithDefaults) {
  TBitmap32 bmp = ChartLike(100, 50);
  TPngImage img;
  img.CopyFromBitmap(bmp.Source());
  TBytes file = SaveBytes(img);
  auto chunks = ListChunks(file);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  EXPECT_EQ(chunks[0].Data, (TBytes{0, 0, 0, 100, 0, 0, 0, 50, 8, 2, 0, 0, 0}));
  EXPECT_EQ(chunks[1].Type, "IDAT");
  EXPECT_EQ(chunks[2].Type, "IEND");
  TBytes rows = InflatedImageData(file);
  ASSERT_EQ(rows.size(), 50u * 301);
  for (int y = 0; y < 50; ++y) EXPECT_EQ(rows[size_t(y) * 301], 1) << "row " << y;
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error));
  for (size_t i = 0; i < size_t(100) * 50; ++i) {
    ASSERT_EQ(ref.Rgba[4 * i], bmp.Px[4 * i + 2]);
    ASSERT_EQ(ref.Rgba[4 * i + 1], bmp.Px[4 * i + 1]);
    ASSERT_EQ(ref.Rgba[4 * i + 2], bmp.Px[4 * i]);
  }
  EXPECT_TRUE(PassesPngcheck(file, "screen"));
}

TEST(PngEncode, PaletteBitmapsAndKeyColours) {
  // An 8-bit bitmap: palette image with all 256 entries between header and image data.
  std::vector<uint8_t> px(16 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 5);
  std::vector<png::TRGBQuad> colours(256);
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  TPngImage img;
  img.CopyFromBitmap({16, 4, 8, px.data(), 16, colours.data(), 256}, true, uint32_t(5) | 245u << 8 | 10u << 16);
  TBytes file = SaveBytes(img);
  auto chunks = ListChunks(file);
  ASSERT_EQ(chunks.size(), 5u);
  EXPECT_EQ(chunks[0].Data[8], 8);
  EXPECT_EQ(chunks[0].Data[9], 3);
  EXPECT_EQ(chunks[1].Type, "PLTE");
  EXPECT_EQ(chunks[1].Data.size(), 768u);
  // The key colour is entry 10: entries before it opaque, entry 10 transparent.
  EXPECT_EQ(chunks[2].Type, "tRNS");
  ASSERT_EQ(chunks[2].Data.size(), 11u);
  EXPECT_EQ(chunks[2].Data[10], 0);
  EXPECT_EQ(chunks[2].Data[9], 255);
  EXPECT_TRUE(PassesPngcheck(file, "palette"));

  // An RGB bitmap with a key colour: a 6-byte tRNS chunk right after the header.
  TBitmap32 bmp = ChartLike(8, 8);
  img.CopyFromBitmap(bmp.Source(), true, uint32_t(1) | 2u << 8 | 3u << 16);
  chunks = ListChunks(SaveBytes(img));
  EXPECT_EQ(chunks[1].Type, "tRNS");
  EXPECT_EQ(chunks[1].Data, (TBytes{0, 1, 0, 2, 0, 3}));
  EXPECT_EQ(img.TransparencyKind(), tkKeyColour);
}

TEST(PngEncode, FilterChoice) {
  struct {
    TFilters Set;
    uint32_t Width;
    bool Flat;
    std::vector<uint8_t> Expected;  // filter byte of each of the 3 rows
  } cases[] = {
      // Every kind scores the same on flat rows: the lowest kind, None, wins.
      {TFilters{rfNone, rfSub, rfUp, rfAverage, rfPaeth}, 8, true, {0, 0, 0}},
      // A set of one kind writes that kind on every row, the first included.
      {TFilters{rfUp}, 8, false, {2, 2, 2}},
      {TFilters{rfPaeth}, 8, false, {4, 4, 4}},
      // Rows of 2 bytes score 0 for every kind and are written with None, although None is not allowed.
      {TFilters{rfSub, rfUp}, 2, false, {0, 0, 0}},
      // On a ramp Sub makes every byte equal; Up only helps from the second row on, and loses the tie.
      {TFilters{rfSub, rfUp}, 8, false, {1, 1, 1}},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> grey(size_t(c.Width) * 3);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < c.Width; ++x) grey[y * c.Width + x] = c.Flat ? 9 : uint8_t(x * 3);
    std::vector<png::TRGBQuad> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    TPngImage img;
    img.RowFilterSet = c.Set;
    img.CopyFromBitmap({c.Width, 3, 8, grey.data(), c.Width, ramp.data(), 256});
    TBytes rows = InflatedImageData(SaveBytes(img));
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(rows[y * (c.Width + 1)], c.Expected[y]) << "set " << int(c.Set.Bits) << " row " << y;
  }
}

TEST(PngEncode, ImageDataIsCutAtTheLimit) {
  std::mt19937 rng(5);
  TBitmap32 bmp{200, 200, std::vector<uint8_t>(200 * 200 * 4)};
  for (auto& b : bmp.Px) b = uint8_t(rng());
  for (uint32_t limit : {0u, 100000u}) {
    TPngImage img;
    img.SetIdatDataLimit(limit);
    img.CopyFromBitmap(bmp.Source());
    TBytes file = SaveBytes(img);
    std::vector<size_t> sizes;
    for (auto& c : ListChunks(file))
      if (c.Type == "IDAT") sizes.push_back(c.Data.size());
    const size_t full = limit < 65535 ? 65535 : limit;
    ASSERT_GE(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], full);
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LT(sizes.back(), full);
    EXPECT_TRUE(PassesPngcheck(file, "split"));
  }
}

TEST(PngEncode, InterlacedOnePixelWritesTheFirstPassOnly) {
  TBitmap32 bmp = ChartLike(1, 1);
  TPngImage img;
  img.CopyFromBitmap(bmp.Source());
  img.InterlaceMode = 1;
  TBytes file = SaveBytes(img);
  EXPECT_EQ(ListChunks(file)[0].Data[12], 1);
  EXPECT_EQ(InflatedImageData(file).size(), 4u);
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error));
  EXPECT_EQ(ref.Rgba, (std::vector<uint8_t>{255, 0, 0, 255}));
}

}  // namespace

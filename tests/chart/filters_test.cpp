// Bitmap filters on small bitmaps.
#include <gtest/gtest.h>

#include "chart/filters.h"

namespace {

TFilterBitmap Filled(int W, int H, uint8_t B, uint8_t G, uint8_t R) {
  TFilterBitmap b(W, H);
  for (int i = 0; i < W * H; ++i) {
    // Pixels are three bytes each in the order blue, green, red, with no gap between rows. The
    // index is widened before it is multiplied.
    b.Pixels[size_t(i) * 3] = B;
    b.Pixels[size_t(i) * 3 + 1] = G;
    b.Pixels[size_t(i) * 3 + 2] = R;
  }
  return b;
}

// A bitmap whose pixel (x, y) has blue x, green y and red 7.
TFilterBitmap Numbered(int W, int H) {
  TFilterBitmap b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Each pixel carries its own coordinates, so after a filter moves pixels the blue and green
      // values tell where each came from. The casts would wrap above 255, far beyond the sizes
      // used here.
      b.At(x, y)[0] = uint8_t(x);
      b.At(x, y)[1] = uint8_t(y);
      b.At(x, y)[2] = 7;
    }
  return b;
}

TEST(Filters, PixelRules) {
  // Filter points at the local filters below, which outlive the table. In and Out are grey levels,
  // the same for all three channels.
  struct Case {
    const char* Name;
    TPlotFilter* Filter;
    uint8_t In;
    uint8_t Out;
  };
  TBrightnessFilter bright;
  // Percent is on by default, so this adds 10 % of 255: 100 + 25.5 rounds to 126, and 240 stops at
  // 255.
  bright.Amount = 10;
  TContrastFilter contrast;
  contrast.Percent = false;
  // The distance from 128 grows by half: 64 lies 64 below and ends 96 below, at 32; 192 lies 64
  // above and ends at 224.
  contrast.Amount = 128;
  TContrastFilter contrastPct;
  contrastPct.Amount = 5;
  TGammaCorrectionFilter gamma;  // 70
  TGammaCorrectionFilter gamma100;
  gamma100.Amount = 100;
  TGammaCorrectionFilter gamma0;
  // An amount of 0 still gives finite results: 254 drops to 5 and 253 to 0, which fits a power of
  // about 1000.
  gamma0.Amount = 0;
  Case cases[] = {
      {"brightness +10 %", &bright, 100, 126}, {"brightness clamps", &bright, 240, 255},
      {"contrast 128 low", &contrast, 64, 32},  {"contrast 128 high", &contrast, 192, 224},
      {"contrast 5 %", &contrastPct, 200, 202}, {"gamma 70", &gamma, 128, 95},
      {"gamma 100", &gamma100, 77, 77},         {"gamma 0 high", &gamma0, 254, 5},
      {"gamma 0 low", &gamma0, 253, 0},
  };
  for (auto& c : cases) {
    TFilterBitmap b = Filled(2, 2, c.In, c.In, c.In);
    c.Filter->Apply(b);
    // The last pixel is read, so a filter that stopped early would fail.
    EXPECT_EQ(b.At(1, 1)[0], c.Out) << c.Name;
  }
  TFilterBitmap g = Filled(1, 1, 30, 20, 10);  // R 10, G 20, B 30
  TGrayScaleFilter gray;
  gray.Apply(g);
  // The mean of 10, 20 and 30. Red is read because green was 20 already and would not show a
  // change.
  EXPECT_EQ(g.At(0, 0)[2], 20);
  gray.Method = gmEye2;
  // The two ends of the range must stay put, so the weighting may neither darken white nor lift
  // black.
  TFilterBitmap w = Filled(1, 1, 255, 255, 255), k = Filled(1, 1, 0, 0, 0);
  gray.Apply(w);
  gray.Apply(k);
  EXPECT_EQ(w.At(0, 0)[0], 255);
  EXPECT_EQ(k.At(0, 0)[0], 0);
  TFilterBitmap n = Numbered(5, 4), twice = n;
  TInvertFilter inv;
  inv.Apply(twice);
  // Checked between the two passes, since a filter that did nothing would also give back the
  // original.
  EXPECT_NE(twice, n);
  inv.Apply(twice);
  EXPECT_EQ(twice, n);
  // brightness 0 changes nothing
  TBrightnessFilter none;
  none.Amount = 0;
  none.Apply(twice);
  EXPECT_EQ(twice, n);
}

TEST(Filters, HlsRoundTripsGreysAndPrimaries) {
  // Black, white and grey have no hue of their own; the primaries are fully saturated. The
  // tolerance of 1 allows for rounding to whole numbers on the way.
  for (auto rgb : {std::array<int, 3>{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}) {
    int h, l, s, r, g, b;
    RgbToHls(rgb[0], rgb[1], rgb[2], h, l, s);
    HlsToRgb(h, l, s, r, g, b);
    EXPECT_NEAR(r, rgb[0], 1);
    EXPECT_NEAR(g, rgb[1], 1);
    EXPECT_NEAR(b, rgb[2], 1);
  }
}

TEST(Filters, FlipReverseRotateMirror) {
  TFilterBitmap b = Numbered(3, 4);
  TFilterBitmap f = b;
  TFlipFilter().Apply(f);
  // Row y takes the source's row 3 - y, so the top row now carries green 3.
  EXPECT_EQ(f.At(0, 0)[1], 3);
  EXPECT_EQ(f.At(0, 1)[1], 2);
  TFilterBitmap five = Numbered(2, 5);
  TFlipFilter().Apply(five);
  EXPECT_EQ(five.At(0, 2)[1], 2);  // the middle row stays
  TFilterBitmap r = Numbered(3, 2);
  TRotateFilter rot;
  rot.Angle = 90;
  rot.Apply(r);
  // A quarter turn swaps the sides, 3 x 2 becoming 2 x 3; the reads below rely on that size.
  ASSERT_EQ(r.Width, 2);
  ASSERT_EQ(r.Height, 3);
  EXPECT_EQ(r.At(1, 0)[0], 0);  // the top-right pixel is the source's top-left
  EXPECT_EQ(r.At(1, 0)[1], 0);
  TFilterBitmap r450 = Numbered(3, 2);
  TRotateFilter rot450;
  rot450.Angle = 450;
  rot450.Apply(r450);
  // Apply reduces the angle by full turns and stores it back in the filter: 450 - 360 = 90.
  EXPECT_EQ(rot450.Angle, 90);
  EXPECT_EQ(r450, r);
  TFilterBitmap r180 = Numbered(3, 2);
  TRotateFilter rot180;
  rot180.Angle = 180;
  rot180.Apply(r180);
  EXPECT_EQ(r180.Width, 3);
  // A half turn puts the source's last pixel, (2, 1), first.
  EXPECT_EQ(r180.At(0, 0)[0], 2);
  EXPECT_EQ(r180.At(0, 0)[1], 1);
  TFilterBitmap m = Numbered(3, 2);
  TMirrorFilter mirror;
  mirror.Direction = mdRight;
  mirror.Apply(m);
  ASSERT_EQ(m.Width, 6);
  // The width doubles and the right half is the mirror image: column 5 shows source column 0 and
  // column 3 shows source column 2.
  EXPECT_EQ(m.At(5, 0)[0], 0);
  EXPECT_EQ(m.At(3, 1)[0], 2);
}

TEST(Filters, MosaicBlocks) {
  TFilterBitmap b = Numbered(16, 16);
  TMosaicFilter mosaic;
  mosaic.Apply(b);
  EXPECT_EQ(b.At(0, 0)[0], b.At(7, 7)[0]);
  // With the default amount the blocks are 8 pixels wide, so columns 7 and 8 fall on either side
  // of a border.
  EXPECT_NE(b.At(7, 0)[0], b.At(8, 0)[0]);
  TFilterBitmap c = Numbered(17, 17);
  mosaic.Apply(c);
  EXPECT_EQ(c.At(8, 0)[0], c.At(16, 0)[0]);  // the last block is 9 wide
  EXPECT_EQ(c.At(8, 0)[0], 12);              // mean of 8..16
}

TEST(Filters, ConvolutionsKeepTheEdgesAndSurviveAZeroSumKernel) {
  TFilterBitmap b = Filled(5, 5, 10, 10, 10);
  b.At(2, 2)[0] = 100;
  TBlurFilter blur;  // 1 1 1 / 1 1 1 / 1 1 1 over 9
  blur.Apply(b);
  // Eight neighbours of 10 and the centre of 100 make 180, and 180 / 9 = 20.
  EXPECT_EQ(b.At(2, 2)[0], 20);
  EXPECT_EQ(b.At(0, 0)[0], 10);
  TFilterBitmap z = Numbered(6, 6), before = z;
  TBlurFilter zero;
  zero.Amount = -8;  // the weights sum to 0: no division by zero
  zero.Apply(z);
  EXPECT_EQ(z.At(0, 0)[0], before.At(0, 0)[0]);
}

TEST(Filters, RectanglesOutsideTheBitmapAreCut) {
  TFilterBitmap b = Numbered(4, 4), expect = b;
  TInvertFilter inv;
  // Right and bottom are inclusive, so the part left after cutting is columns and rows 0 and 1.
  inv.FilterRect(b, TFilterRect{-10, -10, 1, 1});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.At(x, y)[0], x <= 1 && y <= 1 ? 255 - x : x);
  TMosaicFilter m;
  m.FilterRect(b, TFilterRect{2, 2, 100, 100});  // no writes outside
  TBevelFilter bevel;
  bevel.FilterRect(b, TFilterRect{-3, -3, 50, 50});
  SUCCEED();
}

TEST(Filters, CropAndZoomCoverTheWholeBitmap) {
  TZoomFilter zoom;
  // The rectangle is inclusive, hence 100 x 100. The default 10 % takes 10 pixels off each
  // dimension, 5 from either side, which leaves 90 starting at 5.
  const TCropFilter c = zoom.CropFor(TFilterRect{0, 0, 99, 99}, 0, 0);
  EXPECT_EQ(c.Left, 5);
  EXPECT_EQ(c.Top, 5);
  EXPECT_EQ(c.Width, 90);
  EXPECT_EQ(c.Height, 90);
  // a crop of the right half of a bitmap whose columns differ: the last column is refreshed too
  TFilterBitmap b = Numbered(8, 4);
  TCropFilter crop;
  crop.Left = 4;
  crop.Width = 4;
  crop.Height = 4;
  // The bitmap keeps its 8 columns and source columns 4 to 7 are stretched over them, so the first
  // shows 4 and the last 7.
  crop.Apply(b);
  EXPECT_EQ(b.At(0, 0)[0], 4);
  EXPECT_EQ(b.At(7, 0)[0], 7);
  EXPECT_EQ(b.At(7, 3)[1], 3);
  TTileFilter tile;
  tile.NumCols = 0;
  TFilterBitmap t = Numbered(8, 8);
  tile.Apply(t);
  // Apply raises a column count of 0 to 1 and leaves the corrected value in the filter.
  EXPECT_EQ(tile.NumCols, 1);
}

}  // namespace

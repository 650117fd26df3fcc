// Block transfers, alpha, gradients, regions, clipping and the window surface seam.
#include <gtest/gtest.h>

#include "platform/gdi/surface_dc.h"
#include "platform_gdi/gdi_test_support.h"

namespace {


// Each operation gets fresh canvases and a full-byte expectation built from the same Boolean
// formula. For SRCERASE, S & ~D works out per channel as F0 & C3 = C0, 0F & 3C = 0C and 55 & 55 =
// 55.
TEST(GdiBitBlt, RasterOperationsCombineSourcePatternAndDestination) {
  const COLORREF S = RGB(0xF0, 0x0F, 0x55), D = RGB(0x3C, 0xC3, 0xAA), P = RGB(0x12, 0x34, 0x56);
  struct Case { DWORD rop; COLORREF want; };
  // The complement of a COLORREF also sets its top byte, which a pixel read back does not carry,
  // so the inverted values are masked with White.
  const Case cases[] = {
      {SRCCOPY, S},          {SRCAND, S & D},        {SRCPAINT, S | D},        {SRCINVERT, S ^ D},
      {NOTSRCCOPY, ~S & White}, {DSTINVERT, ~D & White}, {PATCOPY, P},          {PATINVERT, P ^ D},
      {BLACKNESS, Black},    {WHITENESS, White},     {SRCERASE, S & ~D & White}, {MERGECOPY, S & P},
  };
  for (const auto& c : cases) {
    TestCanvas src(2, 2, S), dst(2, 2, D);
    HBRUSH br = CreateSolidBrush(P);
    SelectObject(dst.Dc(), br);
    ASSERT_TRUE(BitBlt(dst.Dc(), 0, 0, 2, 2, src.Dc(), 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(dst.At(1, 1), c.want) << std::hex << c.rop;
    // The brush must be out of the DC before it is deleted, so a stock brush takes its place.
    SelectObject(dst.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(br);
  }
}

// Operations that do not read the pattern work whatever brush is selected.
TEST(GdiPatBlt, OperationsWithoutPatternIgnoreTheBrush) {
  const COLORREF D = RGB(0x3C, 0xC3, 0xAA);
  struct Op { DWORD rop; COLORREF want; };
  const Op ops[] = {{WHITENESS, White}, {BLACKNESS, Black}, {DSTINVERT, ~D & White}};
  // The bitmap is created without initial bits. That does not matter here, as none of the three
  // operations reads the pattern.
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, nullptr);
  HBRUSH brushes[] = {reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), CreateHatchBrush(HS_CROSS, RGB(1, 2, 3)),
                      CreatePatternBrush(pat), CreateSolidBrush(RGB(9, 9, 9))};
  for (HBRUSH br : brushes)
    for (const auto& op : ops)
      for (bool viaBitBlt : {false, true}) {
        TestCanvas dst(4, 4, D);
        SelectObject(dst.Dc(), br);
        // In transparent mode a hatch paints its lines and leaves the gaps, so an operation that
        // went through the brush would change fewer than all 16 pixels.
        SetBkMode(dst.Dc(), TRANSPARENT);
        // These operations need no source either, so BitBlt has to accept a null source DC and
        // give the same result as PatBlt.
        ASSERT_TRUE(viaBitBlt ? BitBlt(dst.Dc(), 0, 0, 4, 4, nullptr, 0, 0, op.rop) : PatBlt(dst.Dc(), 0, 0, 4, 4, op.rop));
        EXPECT_EQ(dst.CountOf(op.want), 16) << std::hex << op.rop << " brush " << br << " BitBlt " << viaBitBlt;
        SelectObject(dst.Dc(), GetStockObject(WHITE_BRUSH));
      }
  for (HBRUSH br : brushes) DeleteObject(br);
  // Deleting a pattern brush does not delete the bitmap it was made from, so the bitmap is
  // released separately, after the brush.
  DeleteObject(pat);
  // A pattern operation with the null brush leaves the picture alone.
  TestCanvas dst(4, 4, D);
  SelectObject(dst.Dc(), GetStockObject(NULL_BRUSH));
  // The call still reports success: painting with a null brush is a valid request that changes no
  // pixel.
  EXPECT_TRUE(PatBlt(dst.Dc(), 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(dst.CountOf(D), 16);
}

TEST(GdiPalettes, HalftoneNearestEntriesAndPaletteIndexedDibs) {
  HPALETTE half = CreateHalftonePalette(nullptr);
  ASSERT_NE(half, nullptr);
  // With a null buffer the call copies nothing and returns the size of the palette.
  EXPECT_EQ(GetPaletteEntries(half, 0, 0, nullptr), 256u);
  PALETTEENTRY e;
  struct Case { COLORREF want; COLORREF exact; };
  for (const Case& c : {Case{RGB(250, 3, 2), RGB(255, 0, 0)}, Case{RGB(100, 100, 101), RGB(102, 102, 102)},
                        Case{RGB(1, 1, 1), RGB(0, 0, 0)}}) {
    // The lookup returns an index, not a colour, so the entry is fetched back and compared. The
    // wanted colours lie slightly off the entries: 100, 100, 101 has to land on the grey 102, 102,
    // 102.
    UINT i = GetNearestPaletteIndex(half, c.want);
    ASSERT_EQ(GetPaletteEntries(half, i, 1, &e), 1u);
    EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), c.exact) << std::hex << c.want;
  }
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
  // A 2-entry palette, changed, then used through DIB_PAL_COLORS.
  LOGPALETTE lp;
  lp.palNumEntries = 2;
  lp.palPalEntry[0] = PALETTEENTRY{0, 0, 255, 0};
  lp.palPalEntry[1] = PALETTEENTRY{0, 255, 0, 0};
  HPALETTE pal = CreatePalette(&lp);
  PALETTEENTRY red{255, 0, 0, 0};
  // Five entries are asked for from index 1 of a two-entry palette, so the count must be cut to
  // one. The source is a single entry, and a longer copy would read past it.
  EXPECT_EQ(SetPaletteEntries(pal, 1, 5, &red), 1u);  // only the entries that exist
  // This also shows that the change took effect: by squared distance the new red is 3225 away,
  // against 100125 for the blue in entry 0.
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 10, 10)), 1u);
  TestCanvas cv(2, 1);
  SelectPalette(cv.Dc(), pal, FALSE);
  // With DIB_PAL_COLORS the header is followed by 16-bit indices into the DC's palette instead of
  // RGBQUAD colours.
  struct {
    BITMAPINFOHEADER h;
    WORD idx[2];
  } bi;
  bi.h.biWidth = 2;
  bi.h.biHeight = 1;
  bi.h.biBitCount = 8;
  bi.h.biClrUsed = 2;
  bi.idx[0] = 1;  // palette entry 1 (red)
  bi.idx[1] = 0;  // palette entry 0 (blue)
  // Rows are padded to four bytes, so two pixels are followed by two filler bytes. Pixel value 0
  // goes through idx[0] to palette entry 1, red; value 1 goes through idx[1] to entry 0, blue.
  const uint8_t pixels[4] = {0, 1, 0, 0};
  // The return value is the number of scan lines copied, here the single row.
  EXPECT_EQ(StretchDIBits(cv.Dc(), 0, 0, 2, 1, 0, 0, 2, 1, pixels, reinterpret_cast<const BITMAPINFO*>(&bi),
                          DIB_PAL_COLORS, SRCCOPY), 1);
  EXPECT_EQ(cv.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(cv.At(1, 0), RGB(0, 0, 255));
  // Selecting the default palette releases pal from the DC so that it can be deleted.
  SelectPalette(cv.Dc(), reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  DeleteObject(pal);
  DeleteObject(half);
}

// A fill of a paletted DIB finds its colour's entry once; once the colour table changes, the
// same colour is looked up again in the new table.
TEST(GdiPalettes, FillsOfAPalettedDibFollowItsColourTable) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = 3;
  // A negative height makes the rows top-down, so px[0] is the top left pixel.
  bi.h.biHeight = -2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 8;
  bi.h.biClrUsed = 2;
  // Entry 0 stays zeroed and is therefore black, which leaves entry 1 as the exact match for the
  // white brush.
  bi.c[1] = RGBQUAD{255, 255, 255, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // The previous bitmap is kept so that the DIB can be taken out of the DC before both are
  // destroyed.
  HGDIOBJ old = SelectObject(dc, ToObj(dib));
  const auto* px = static_cast<const uint8_t*>(bits);
  RECT all{0, 0, 3, 2};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(px[0], 1);
  // Three 8-bit pixels are padded to a four-byte row, so 4 + 2 is the last pixel of the second
  // row.
  EXPECT_EQ(px[4 + 2], 1);
  // The two colours trade places: white is now entry 0 and black entry 1.
  const RGBQUAD swapped[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_EQ(SetDIBColorTable(dc, 0, 2, swapped), 2u);
  // A remembered index of 1 would now paint black, so the same stock brush must be matched afresh
  // and write 0.
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[4 + 2], 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(ToObj(dib));
}

// The meta region keeps clipping after the clip region is replaced, and is not reported as it.
TEST(GdiClipping, MetaRegionStaysUnderLaterClips) {
  TestCanvas cv(10, 1);
  HRGN left = CreateRectRgn(0, 0, 6, 1), right = CreateRectRgn(3, 0, 10, 1), probe = CreateRectRgn(0, 0, 1, 1);
  SelectClipRgn(cv.Dc(), left);
  // SetMetaRgn intersects the clip region into the meta region and then resets the clip region,
  // which is why the next query finds no clip while the limit still applies.
  EXPECT_EQ(SetMetaRgn(cv.Dc()), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(cv.Dc(), probe), 0);  // the clip region is now empty
  EXPECT_EQ(GetMetaRgn(cv.Dc(), probe), 1);
  SelectClipRgn(cv.Dc(), right);
  RECT all{0, 0, 10, 1};
  FillRect(cv.Dc(), &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  std::string row;
  for (int x = 0; x < 10; ++x) row += cv.At(x, 0) == Black ? '#' : '.';
  // The meta region covers columns 0 to 5 and the new clip 3 to 9, so only their overlap, columns
  // 3 to 5, is painted.
  EXPECT_EQ(row, "...###....");
  int saved = SaveDC(cv.Dc());
  // Dropping the clip region between save and restore must not take the meta region with it, so it
  // is still reported after the restore.
  SelectClipRgn(cv.Dc(), nullptr);
  RestoreDC(cv.Dc(), saved);
  EXPECT_EQ(GetMetaRgn(cv.Dc(), probe), 1);
  DeleteObject(left);
  DeleteObject(right);
  DeleteObject(probe);
}

TEST(GdiBitBlt, OverlappingCopyWithinOneBitmap) {
  TestCanvas cv(6, 1);
  // Each pixel gets its own value, 0, 40, 80 and so on up to 200, so a shifted or repeated pixel
  // can be told apart.
  for (int x = 0; x < 6; ++x) SetPixel(cv.Dc(), x, 0, RGB(x * 40, 0, 0));
  // Source and destination overlap by four pixels. A plain left-to-right copy would read pixels it
  // had just written and spread the 0 of pixel 0 over the row; the result must be 0, 40, 80, 120,
  // 160 from pixel 1 on.
  BitBlt(cv.Dc(), 1, 0, 5, 1, cv.Dc(), 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(cv.At(x, 0), RGB((x - 1) * 40, 0, 0)) << x;
}

TEST(GdiStretchBlt, NegativeExtentsMirror) {
  TestCanvas src(3, 1);
  SetPixel(src.Dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(src.Dc(), 1, 0, RGB(0, 255, 0));
  SetPixel(src.Dc(), 2, 0, RGB(0, 0, 255));
  struct Case { int x, w; COLORREF at0, at2; };
  // A width of -3 starting at x = 3 covers the same pixels 0 to 2 but runs leftwards, so the first
  // source pixel lands at the right end.
  const Case cases[] = {
      {0, 3, RGB(255, 0, 0), RGB(0, 0, 255)},  // plain copy
      {3, -3, RGB(0, 0, 255), RGB(255, 0, 0)},  // mirrored
  };
  for (const auto& c : cases) {
    TestCanvas dst(3, 1);
    SetStretchBltMode(dst.Dc(), COLORONCOLOR);
    StretchBlt(dst.Dc(), c.x, 0, c.w, 1, src.Dc(), 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), c.at0);
    // The middle pixel is its own mirror image and stays green in both cases, which catches a
    // mirror that is off by one.
    EXPECT_EQ(dst.At(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst.At(2, 0), c.at2);
  }
  // Doubling repeats every source pixel twice.
  TestCanvas wide(6, 1);
  // Destination column x shows source column x / 2: column 1 takes source 0, column 2 takes source
  // 1 and column 5 takes source 2.
  StretchBlt(wide.Dc(), 0, 0, 6, 1, src.Dc(), 0, 0, 3, 1, SRCCOPY);
  EXPECT_EQ(wide.At(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(wide.At(2, 0), RGB(0, 255, 0));
  EXPECT_EQ(wide.At(5, 0), RGB(0, 0, 255));
  // Halftone averages what it shrinks.
  TestCanvas half(1, 1);
  SetStretchBltMode(half.Dc(), HALFTONE);
  TestCanvas two(2, 1);
  SetPixel(two.Dc(), 0, 0, RGB(200, 0, 0));
  SetPixel(two.Dc(), 1, 0, RGB(100, 50, 0));
  StretchBlt(half.Dc(), 0, 0, 1, 1, two.Dc(), 0, 0, 2, 1, SRCCOPY);
  // The channels are averaged separately: (200 + 100) / 2 = 150 and (0 + 50) / 2 = 25.
  EXPECT_EQ(half.At(0, 0), RGB(150, 25, 0));
  // Halftone enlarging interpolates: the middle of 0..200 doubled lies between the two.
  TestCanvas big(4, 1);
  SetStretchBltMode(big.Dc(), HALFTONE);
  SetPixel(two.Dc(), 0, 0, RGB(0, 0, 0));
  SetPixel(two.Dc(), 1, 0, RGB(200, 0, 0));
  // Pixel centres are mapped, so destination x samples the source at (x + 0.5) / 2 - 0.5. That
  // gives -0.25, 0.25, 0.75 and 1.25; the outer two are held at the end pixels, and the inner two
  // yield 50 and 150.
  StretchBlt(big.Dc(), 0, 0, 4, 1, two.Dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(big.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(big.At(1, 0), RGB(50, 0, 0));
  EXPECT_EQ(big.At(2, 0), RGB(150, 0, 0));
  EXPECT_EQ(big.At(3, 0), RGB(200, 0, 0));
}

TEST(GdiAlphaBlend, ConstantAndPremultipliedFormulas) {
  struct Case {
    uint32_t src;  // 0xAARRGGBB
    BYTE sca;
    BYTE format;
    COLORREF dst, want;
  };
  // In the first case red is 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127; the zero alpha
  // byte of the source is ignored without AC_SRC_ALPHA. In the first premultiplied case blue is
  // 200 * 127 / 255 = 99.6, so the expected 100 depends on rounding rather than cutting off.
  const Case cases[] = {
      // (src * a + dst * (255 - a)) / 255, rounded
      {0x00FF0000, 128, 0, RGB(0, 0, 255), RGB(128, 0, 127)},
      {0x00646464, 255, 0, RGB(10, 10, 10), RGB(100, 100, 100)},
      {0x00646464, 0, 0, RGB(10, 20, 30), RGB(10, 20, 30)},
      // premultiplied: src + dst * (255 - srcAlpha) / 255
      {0x80800000, 255, AC_SRC_ALPHA, RGB(0, 0, 200), RGB(128, 0, 100)},
      {0xFF00FF00, 255, AC_SRC_ALPHA, RGB(9, 9, 9), RGB(0, 255, 0)},
      {0x00000000, 255, AC_SRC_ALPHA, RGB(9, 8, 7), RGB(9, 8, 7)},
  };
  for (const auto& c : cases) {
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biBitCount = 32;
    // The source pixel is written through the section's memory because a COLORREF has no room for
    // the alpha byte that SetPixel would need.
    void* bits = nullptr;
    HBITMAP sb = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    *static_cast<uint32_t*>(bits) = c.src;
    HDC sdc = CreateCompatibleDC(nullptr);
    SelectObject(sdc, sb);
    TestCanvas dst(1, 1, c.dst);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, c.sca, c.format};
    ASSERT_TRUE(AlphaBlend(dst.Dc(), 0, 0, 1, 1, sdc, 0, 0, 1, 1, bf));
    EXPECT_EQ(dst.At(0, 0), c.want) << std::hex << c.src << " " << int(c.sca);
    // The bitmap is still selected into sdc, so the DC goes first and the bitmap after it.
    DeleteDC(sdc);
    DeleteObject(sb);
  }
}

TEST(GdiAlphaBlend, SourceOutsideItsBitmapFails) {
  TestCanvas src(4, 4), dst(4, 4);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  // A 4 x 4 source rectangle starting at (1, 1) reaches to 5 in a bitmap that ends at 4.
  EXPECT_FALSE(AlphaBlend(dst.Dc(), 0, 0, 4, 4, src.Dc(), 1, 1, 4, 4, bf));
  // AlphaBlend does not mirror: a negative width is an error here, while StretchBlt accepts one.
  EXPECT_FALSE(AlphaBlend(dst.Dc(), 0, 0, -4, 4, src.Dc(), 0, 0, 4, 4, bf));
}

TEST(GdiMonochromeBlit, BitsTakeTextAndBackgroundColours) {
  // 1-bit source: 0 bits -> text colour, 1 bits -> background colour of the destination.
  const BYTE row[2] = {0x40, 0};  // pixel 1 set
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, row);
  HDC mdc = CreateCompatibleDC(nullptr);
  SelectObject(mdc, mono);
  TestCanvas dst(4, 1);
  SetTextColor(dst.Dc(), RGB(255, 0, 0));
  SetBkColor(dst.Dc(), RGB(0, 0, 255));
  // The highest bit of a byte is the leftmost pixel, so 0x40 sets pixel 1 and leaves pixel 0
  // clear. Pixel 0 therefore shows the text colour and pixel 1 the background colour.
  BitBlt(dst.Dc(), 0, 0, 4, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 255));
  // Colour to monochrome: pixels equal to the source's background colour become 1 (white).
  TestCanvas colour(4, 1, RGB(9, 9, 9));
  SetPixel(colour.Dc(), 2, 0, RGB(1, 2, 3));
  // In this direction the background colour of the source DC decides, not that of the monochrome
  // destination.
  SetBkColor(colour.Dc(), RGB(9, 9, 9));
  BitBlt(mdc, 0, 0, 4, 1, colour.Dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 0, 0), White);
  EXPECT_EQ(GetPixel(mdc, 2, 0), Black);
  DeleteDC(mdc);
  DeleteObject(mono);
}

TEST(GdiTransparentBlt, SkipsTheKeyColour) {
  TestCanvas src(2, 1, RGB(255, 0, 255));
  SetPixel(src.Dc(), 1, 0, RGB(1, 2, 3));
  TestCanvas dst(2, 1, RGB(7, 7, 7));
  TransparentBlt(dst.Dc(), 0, 0, 2, 1, src.Dc(), 0, 0, 2, 1, RGB(255, 0, 255));
  // Pixel 0 of the source equals the key, so the destination keeps its own grey there; pixel 1
  // differs and is copied.
  EXPECT_EQ(dst.At(0, 0), RGB(7, 7, 7));
  EXPECT_EQ(dst.At(1, 0), RGB(1, 2, 3));
}

TEST(GdiGradientFill, HorizontalRampEndsAtTheColours) {
  TestCanvas cv(11, 1);
  TRIVERTEX v[2];
  v[0].x = 0;
  v[0].y = 0;
  v[1].x = 11;
  v[1].y = 1;
  // Vertex colours have 16 bits per channel with the visible 8 bits on top, so 0xFF00 stands for
  // 255.
  v[1].Red = v[1].Green = v[1].Blue = 0xFF00;
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(cv.Dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(cv.At(0, 0), Black);
  // The ramp spans 11 pixels and rises by about 23 a pixel, so strict growth can be demanded
  // between neighbours.
  for (int x = 1; x < 11; ++x) EXPECT_GT(GetRValue(cv.At(x, 0)), GetRValue(cv.At(x - 1, 0)));
}

TEST(GdiRegions, CombineModesAndQueries) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case { int mode, kind; POINT in, out; };
  // The squares overlap in (5, 5)-(10, 10). The union is not a rectangle, and (12, 2) lies in its
  // bounding box but outside it. RGN_COPY takes only a, whose right and bottom edges are
  // exclusive, so (9, 9) is in and (10, 10) is out.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
      {RGN_DIFF, COMPLEXREGION, {2, 2}, {6, 6}},
      {RGN_COPY, SIMPLEREGION, {9, 9}, {10, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
  }
  // This rectangle shares the single pixel (9, 9) with a; the next one begins at x = 10, where a
  // has already ended.
  RECT probe{9, 9, 11, 11};
  EXPECT_TRUE(RectInRegion(a, &probe));
  RECT away{10, 0, 12, 2};
  EXPECT_FALSE(RectInRegion(a, &away));
  // Only RGN_COPY can do without a second source region.
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
  // The first call, with no buffer, returns the size needed; the second fills a buffer of that
  // size.
  DWORD size = GetRegionData(b, 0, nullptr);
  std::vector<char> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  ASSERT_EQ(GetRegionData(b, size, data), size);
  EXPECT_EQ(data->rdh.nCount, 1u);
  HRGN copy = ExtCreateRegion(nullptr, size, data);
  EXPECT_TRUE(EqualRgn(copy, b));
  for (HRGN r : {a, b, d, copy}) DeleteObject(r);
}

TEST(GdiRegions, EllipseAndPolygonShapes) {
  HRGN e = CreateEllipticRgn(0, 0, 10, 10);
  EXPECT_TRUE(PtInRegion(e, 5, 5));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, 9, 5));  // shape regions leave out the right edge
  const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  // The slanted side is the line x + y = 10, so (1, 1) is inside and (8, 8) beyond it.
  EXPECT_TRUE(PtInRegion(t, 1, 1));
  EXPECT_FALSE(PtInRegion(t, 8, 8));
  RECT box;
  // The slanted side makes the rows differ in width, so the region cannot be one rectangle.
  EXPECT_EQ(GetRgnBox(t, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  DeleteObject(e);
  DeleteObject(t);
}

TEST(GdiClipping, CombinedRegionsLimitEveryPrimitive) {
  TestCanvas cv(12, 12);
  HRGN left = CreateRectRgn(0, 0, 6, 12);
  SelectClipRgn(cv.Dc(), left);
  // The order matters: the 2 x 2 hole is cut from the left half first, then the separate 2 x 2
  // corner is added. That leaves 72 - 4 + 4 black pixels.
  ExcludeClipRect(cv.Dc(), 2, 2, 4, 4);
  HRGN extra = CreateRectRgn(10, 10, 12, 12);
  ExtSelectClipRgn(cv.Dc(), extra, RGN_OR);
  RECT all{0, 0, 12, 12};
  FillRect(cv.Dc(), &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.CountOf(Black), 6 * 12 - 4 + 4);
  EXPECT_EQ(cv.At(3, 3), White);
  EXPECT_EQ(cv.At(11, 11), Black);
  EXPECT_EQ(cv.At(7, 0), White);
  EXPECT_TRUE(PtVisible(cv.Dc(), 0, 0));
  EXPECT_FALSE(PtVisible(cv.Dc(), 3, 3));
  // GetClipRgn copies into an existing region, so got has to be created beforehand, even if empty.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(cv.Dc(), got), 1);
  SelectClipRgn(cv.Dc(), nullptr);
  EXPECT_EQ(GetClipRgn(cv.Dc(), got), 0);
  for (HRGN r : {left, extra, got}) DeleteObject(r);
}

TEST(GdiSurfaceDC, OriginVisibleRegionAndApplicationClipCombine) {
  std::vector<uint32_t> pixels(20 * 10, 0x00FFFFFF);
  HDC dc = CreateSurfaceDC(pixels.data(), 20, 10, 20 * 4);
  SetSurfaceDCOrigin(dc, POINT{5, 2});
  HRGN vis = CreateRectRgn(5, 2, 15, 8);  // surface coordinates
  SetSurfaceDCVisRgn(dc, vis);
  // With the origin at (5, 2) this clip covers surface columns 5 to 8. Together with the visible
  // rows 2 to 7 it leaves 4 x 6 = 24 pixels for the oversized fill below.
  IntersectClipRect(dc, 0, 0, 4, 100);  // window coordinates
  RECT r{-10, -10, 100, 100};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  int black = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      bool in = x >= 5 && x < 9 && y >= 2 && y < 8;
      EXPECT_EQ(pixels[size_t(y) * 20 + x] & 0xFFFFFF, in ? 0u : 0xFFFFFFu) << x << "," << y;
      black += in;
    }
  EXPECT_EQ(black, 24);
  // Retargeting follows a resized surface; DeleteDC leaves the pixels alone.
  std::vector<uint32_t> bigger(30 * 30, 0x00FFFFFF);
  RetargetSurfaceDC(dc, bigger.data(), 30, 30, 30 * 4);
  SetSurfaceDCVisRgn(dc, nullptr);
  SelectClipRgn(dc, nullptr);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  // The origin survives the retargeting: window (0, 0) is still surface (5, 2), now at index 2 *
  // 30 + 5 in the wider buffer.
  EXPECT_EQ(bigger[2 * 30 + 5] & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(vis);
}

TEST(GdiDibSections, BitDepthsAndBottomUpRows) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    BITMAPINFO bi;
    // A width of 9 puts the last pixel in a second byte at 1 bit, and in half a byte at 4 bits, so
    // rows do not end on a convenient boundary.
    bi.bmiHeader.biWidth = 9;
    bi.bmiHeader.biHeight = 3;  // bottom-up
    bi.bmiHeader.biBitCount = WORD(bpp);
    if (bpp <= 8) {
      bi.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
      bi.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
      bi.bmiHeader.biClrUsed = 2;
    }
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr) << bpp;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, b);
    RECT top{0, 0, 9, 1};
    FillRect(dc, &top, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 8, 0), White) << bpp;
    EXPECT_EQ(GetPixel(dc, 8, 2), Black) << bpp;
    // The top row is the last one in memory.
    int stride = ((9 * bpp + 31) / 32) * 4;
    const uint8_t* mem = static_cast<const uint8_t*>(bits);
    // At the paletted depths white is stored as index 1, so the byte is only required to be
    // non-zero.
    EXPECT_NE(mem[2 * stride], 0) << bpp;
    EXPECT_EQ(mem[0], 0) << bpp;
    DeleteDC(dc);
    DeleteObject(b);
  }
}

}  // namespace

namespace {

TEST(GdiDibSections, TwentyFourBitSurfacesDrawAndCopyLikeThirtyTwoBit) {
  auto draw = [](HDC dc) {
    RECT all{0, 0, 30, 20};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HPEN p = CreatePen(PS_SOLID, 3, RGB(10, 200, 30));
    HGDIOBJ o = SelectObject(dc, ToObj(p));
    MoveToEx(dc, 5, 2, nullptr);
    LineTo(dc, 5, 15);
    MoveToEx(dc, 8, 2, nullptr);
    LineTo(dc, 25, 17);
    SelectObject(dc, o);
    DeleteObject(p);
    // The copied block is read from columns 0 to 9 and written to 15 to 24, so it also replaces
    // part of the slanted line there.
    BitBlt(dc, 15, 0, 10, 8, dc, 0, 0, SRCCOPY);
  };
  HDC dcs[2];
  HBITMAP bms[2];
  const WORD depths[2] = {24, 32};
  for (int i = 0; i < 2; ++i) {
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = 30;
    bi.bmiHeader.biHeight = 20;
    bi.bmiHeader.biBitCount = depths[i];
    void* bits = nullptr;
    bms[i] = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    dcs[i] = CreateCompatibleDC(nullptr);
    SelectObject(dcs[i], bms[i]);
    draw(dcs[i]);
  }
  // The first differing pixel ends the test, which avoids up to 600 messages for one fault.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(GetPixel(dcs[0], x, y), GetPixel(dcs[1], x, y)) << x << "," << y;
  // Pixel (20, 4) comes from (5, 4) through the 15-column copy, so the upright line must appear in
  // both places.
  EXPECT_EQ(GetPixel(dcs[0], 20, 4), GetPixel(dcs[0], 5, 4));
  // 24-bit picture presented on a 32-bit surface.
  TestCanvas shown(30, 20, RGB(1, 2, 3));
  BitBlt(shown.Dc(), 0, 0, 30, 20, dcs[0], 0, 0, SRCCOPY);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(shown.At(x, y), GetPixel(dcs[0], x, y)) << x << "," << y;
  for (int i = 0; i < 2; ++i) {
    DeleteDC(dcs[i]);
    DeleteObject(bms[i]);
  }
}

}  // namespace

namespace {

TEST(GdiClipping, ManyBoxRegionsClipExactly) {
  // A checkerboard clip of many bands and boxes.
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // The 32 chosen cells touch only at their corners, so they cannot merge into larger boxes: each
  // of the eight bands holds four.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2 == 0) {
        HRGN cell = CreateRectRgn(x * 5, y * 5, x * 5 + 5, y * 5 + 5);
        CombineRgn(clip, clip, cell, RGN_OR);
        DeleteObject(cell);
      }
  TestCanvas cv(40, 40);
  SelectClipRgn(cv.Dc(), clip);
  RECT all{0, 0, 40, 40};
  FillRect(cv.Dc(), &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The region itself is the reference: a pixel is black exactly when PtInRegion finds it inside.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(cv.At(x, y) == 0, bool(PtInRegion(clip, x, y))) << x << "," << y;
  DeleteObject(clip);
}

}  // namespace

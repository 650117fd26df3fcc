// Colours, fonts, the canvas, bitmaps with their BMP files, JPEG pictures and the picture registry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/jpeg.h"

namespace {

// Checks the drawing classes by drawing, saving and reloading small pictures, then comparing
// pixels, sizes, exceptions and messages. Most tests paint through a bitmap's canvas, pass the
// result through a stream or a temporary file, and read it back into a fresh object. Streams must
// be rewound between writing and reading, because loading begins at the current position. Helpers
// build BMP and JPEG bytes by hand, so that damaged headers can be tried as well. The registered
// picture formats and the overridden printer list outlive a single object, so tests that change
// them put them back. Temporary names carry the process id, which keeps parallel runs apart.
std::string TempPath(const std::string& name) {
  return "/tmp/orvalin_graphics_" + std::to_string(::getpid()) + "_" + name;
}

// A picture with distinct colours in each quadrant and a diagonal.
void Paint(TBitmap& b) {
  // The canvas belongs to the bitmap, so this pointer is valid only as long as the bitmap is.
  TCanvas* c = b.Canvas();
  int w = b.Width(), h = b.Height();
  const TColor colours[4] = {clRed, clLime, clBlue, clWhite};
  for (int q = 0; q < 4; ++q) {
    c->Brush()->SetColor(colours[q]);
    // Multiplying before halving makes neighbouring quadrants share an edge at odd sizes. For a
    // width of 13 the left half is 0 to 6 and the right half 6 to 13, with no column left
    // unpainted.
    c->FillRect(Rect((q % 2) * w / 2, (q / 2) * h / 2, (q % 2 + 1) * w / 2, (q / 2 + 1) * h / 2));
  }
  c->Pen()->SetColor(clBlack);
  c->MoveTo(0, 0);
  // The end point lies just outside the bitmap. GDI leaves out a line's last point, so stopping at
  // (w - 1, h - 1) would leave the corner undrawn.
  c->LineTo(w, h);
}

TEST(GraphicsColors, SystemColoursAndNames) {
  // System colours are not RGB values themselves: ColorToRGB has to look them up, so the
  // expectation asks the system rather than naming a fixed colour.
  EXPECT_EQ(ColorToRGB(clBtnFace), GdiGetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clInfoBk), GdiGetSysColor(COLOR_INFOBK));
  // Red sits in the lowest byte and blue in the third, the reverse of the usual web notation.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  // The high byte FF marks a system colour and the low byte is its index: 0x18 is 24, the value of
  // COLOR_INFOBK.
  EXPECT_EQ(uint32_t(clInfoBk), 0xFF000018u);
  EXPECT_EQ(StringToColor("clRed"), clRed);
  // Names are matched without regard to case.
  EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
  EXPECT_EQ(StringToColor("$00FF00"), clLime);
  // Text without a dollar sign is decimal: 255 is 0xFF, which fills the red byte alone.
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_THROW(StringToColor("reddish"), EConvertError);
  EXPECT_EQ(ColorToString(clNavy), "clNavy");
  // A colour without a name is written as eight hex digits, padded with zeros, in the form
  // StringToColor reads.
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
}

TEST(GraphicsFont, HeightIsPrimaryAndSizeFollowsPixelsPerInch) {
  TFont f;
  f.SetSize(8);
  // Height is minus size times pixels per inch over 72. At 96 pixels per inch, 8 * 96 / 72 =
  // 10.67, which rounds to 11.
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  f.SetPixelsPerInch(120);
  EXPECT_EQ(f.Height(), -11);
  // The stored height stays at 11 pixels and the size is worked out again from it: 11 * 72 / 120 =
  // 6.6, which rounds to 7.
  EXPECT_EQ(f.Size(), 7);
  TFont g;
  // The resolution must be set before Assign, which carries over the point size and converts it: 7
  // * 192 / 72 = 18.67, giving a height of -19.
  g.SetPixelsPerInch(192);
  g.Assign(&f);  // same point size at the new resolution
  EXPECT_EQ(g.Size(), 7);
  EXPECT_EQ(g.Height(), -19);
  int changes = 0;
  // The handler is attached only now, so the earlier size and resolution changes are not counted.
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetStyle(TFontStyles{fsBold});
  f.SetName("Arial");
  f.SetName("Arial");
  // Three setters ran but two changes are counted, because setting the name it already has does
  // not notify.
  EXPECT_EQ(changes, 2);
  LOGFONTA lf;
  // GetObjectA returns the number of bytes it filled in. A wrong count would leave lf partly
  // unset, hence the ASSERT before its fields are read.
  ASSERT_EQ(GetObjectA(ToObj(f.Handle()), sizeof(lf), &lf), int(sizeof(lf)));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST(GraphicsCanvas, PenModesBrushBackgroundAndPixels) {
  TBitmap b(20, 10, pf24bit);
  TCanvas* c = b.Canvas();
  EXPECT_EQ(c->Pixels(3, 3), clWhite);  // a new bitmap is white
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clRed);
  c->Rectangle(2, 2, 10, 8);
  // White XOR red is 0xFFFFFF ^ 0x0000FF = 0xFFFF00, so the outline is visible after the first
  // pass.
  EXPECT_NE(c->Pixels(2, 2), clWhite);
  // XOR undoes itself: drawing the same shape again with the same pen and brush must restore each
  // pixel, which the loop below checks over the whole bitmap.
  c->Rectangle(2, 2, 10, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(c->Pixels(x, y), clWhite) << x << "," << y;
  // Text uses the brush as its background; a clear brush leaves the background alone.
  c->Brush()->SetColor(clBlue);
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-8);
  c->TextOut(0, 0, "W");
  // The corner pixel shows the text's background, not the glyph: a solid brush fills the cell
  // behind the letters.
  EXPECT_EQ(c->Pixels(0, 0), clBlue);
  c->Brush()->SetStyle(bsClear);
  // Starts at x = 12, clear of the blue cell left by the first letter, so that the pixel tested
  // next was still white.
  c->TextOut(12, 0, "W");
  EXPECT_EQ(c->Pixels(12, 0), clWhite);
  // Giving a clear brush a colour, even the one it had, makes it solid again.
  c->Brush()->SetColor(clBlue);
  EXPECT_EQ(c->Brush()->Style(), bsSolid);
  c->FillRect(Rect(18, 0, 20, 10));
  // The right and bottom edges of a rectangle are exclusive, so 18 to 20 covers columns 18 and 19.
  EXPECT_EQ(c->Pixels(19, 5), clBlue);
  EXPECT_GT(c->TextWidth("WW"), c->TextWidth("W"));
  EXPECT_EQ(c->TextHeight("W"), c->TextExtent("W").cy);
  EXPECT_EQ(c->ClipRect(), Rect(0, 0, 20, 10));
}

// Code that changes the canvas's pen, brush or font and then draws through the handle draws
// with them, also after the canvas has already drawn with the previous ones.
TEST(GraphicsCanvas, RawCallsOnTheHandleUseTheCanvasObjects) {
  TBitmap b(40, 30, pf24bit);
  TCanvas* c = b.Canvas();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clYellow);
  c->Rectangle(0, 0, 4, 4);  // the first pen and brush are selected now
  c->Pen()->SetColor(clBlue);
  c->Pen()->SetWidth(3);
  // The handle is fetched again after the pen changed. Handle() is the point where the canvas's
  // current objects must be in the DC, since the raw call knows nothing of the canvas.
  MoveToEx(c->Handle(), 5, 10, nullptr);
  ::LineTo(c->Handle(), 30, 10);
  // A pen 3 wide centred on y = 10 covers rows 9 to 11. Row 8 must stay white, which rules out
  // both the old one-pixel red pen and a wider one.
  for (int y = 9; y <= 11; ++y) EXPECT_EQ(c->Pixels(15, y), clBlue) << y;
  EXPECT_EQ(c->Pixels(15, 8), clWhite);
  c->Pen()->SetWidth(1);
  // This mode writes the inverse of the pen or brush colour. It is a property of the whole DC, so
  // the fill of the raw rectangle below is inverted as well.
  c->Pen()->SetMode(TPenMode::pmNotCopy);
  c->Brush()->SetColor(clLime);
  ::Rectangle(c->Handle(), 2, 16, 12, 26);
  // Blue is 0xFF0000 as a COLORREF, so its inverse is 0x00FFFF. Column 2 is the rectangle's left
  // border, now one pixel wide.
  EXPECT_EQ(c->Pixels(2, 20), TColor(ColorToRGB(clBlue) ^ 0xFFFFFF));  // the pen's mode came along
  EXPECT_EQ(c->Pixels(6, 20), TColor(ColorToRGB(clLime) ^ 0xFFFFFF));  // and applies to the fill
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-14);
  c->Font()->SetColor(clRed);
  HDC dc = c->Handle();
  SetBkMode(dc, TRANSPARENT);  // set on the handle: kept until an object changes
  // Handle() is called again without any object change in between, so it must not reset the
  // transparent mode set just above.
  TextOutA(c->Handle(), 16, 14, "W", 1);
  int reddish = 0, background = 0;  // glyph edges are smoothed towards white
  for (int y = 14; y < 30; ++y)
    for (int x = 16; x < 30; ++x) {
      COLORREF p = ColorToRGB(c->Pixels(x, y));
      // A blend of red over white keeps red at 255 while green falls from 255 towards 0. Green
      // below 160 therefore counts pixels covered by more than about a third.
      reddish += GetRValue(p) > 200 && GetGValue(p) < 160;
      // The brush is still lime, so an opaque text background would show up here as lime pixels.
      // The area starts at x = 16, to the right of the lime brush's rectangle.
      background += p == ColorToRGB(clLime);
    }
  EXPECT_GT(reddish, 10);
  EXPECT_EQ(background, 0);
  // The DC holds the canvas's own pen, not a copy.
  HGDIOBJ pen = GetCurrentObject(c->Handle(), OBJ_PEN);
  EXPECT_EQ(pen, ToObj(c->Pen()->Handle()));
}

TEST(GraphicsBitmap, ResizingAndFormatChangesKeepThePicture) {
  TBitmap b(8, 6, pf24bit);
  Paint(b);
  b.SetWidth(12);
  EXPECT_EQ(b.Canvas()->Pixels(0, 5), clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(10, 0), clWhite);  // new area is white
  // Cutting the height from 6 to 4 keeps the top rows, so the upper right quadrant must still be
  // lime.
  b.SetHeight(4);
  EXPECT_EQ(b.Canvas()->Pixels(5, 0), clLime);
  // The formats are applied one after another to the same bitmap, so each conversion starts from
  // the result of the last. Pure red and lime use full or zero channels, which survive both 5-bit
  // channels and a palette.
  for (TPixelFormat f : {pf32bit, pf15bit, pf8bit, pf24bit}) {
    b.SetPixelFormat(f);
    EXPECT_EQ(b.PixelFormat(), f);
    // The mask drops the high byte, so that just the three colour channels are compared.
    EXPECT_EQ(b.Canvas()->Pixels(1, 0) & 0xFFFFFF, clRed) << int(f);
    EXPECT_EQ(b.Canvas()->Pixels(5, 0) & 0xFFFFFF, clLime) << int(f);
  }
  // Queries work while the canvas holds the bitmap.
  b.SetPixelFormat(pf8bit);
  // The transparent colour is taken from the bottom left pixel. That pixel was blue after Paint,
  // so lime proves that the value is read from the current picture.
  b.Canvas()->SetPixels(0, b.Height() - 1, clLime);
  EXPECT_EQ(b.TransparentColor(), clLime);
  EXPECT_EQ(b.PaletteColors().size(), 256u);
  b.SetPixelFormat(pf24bit);
  // Rows are bottom-up in memory.
  auto* r0 = static_cast<uint8_t*>(b.ScanLine(0));
  auto* r1 = static_cast<uint8_t*>(b.ScanLine(1));
  // Row 0 has the highest address and each following row lies one row length lower. Code walking
  // the rows by pointer must step backwards.
  EXPECT_EQ(r1 - r0, -b.BytesPerScanLine());
  // The height is 4 by now, so valid rows are 0 to 3 and 4 is the first one refused.
  EXPECT_THROW(b.ScanLine(4), EInvalidGraphic);
}

TEST(GraphicsBitmap, WidthSetBeforeHeightIsKept) {
  // An empty bitmap sized one side at a time, as layouts and scripts do.
  TBitmap b;
  b.SetWidth(20);
  EXPECT_EQ(b.Width(), 20);
  // A width without a height gives no pixels, so the bitmap still counts as empty, yet the width
  // must be remembered for the SetHeight that follows.
  EXPECT_TRUE(b.Empty());
  b.SetHeight(10);
  EXPECT_EQ(b.Width(), 20);
  EXPECT_EQ(b.Height(), 10);
  EXPECT_FALSE(b.Empty());
  EXPECT_EQ(b.Canvas()->Pixels(19, 9), clWhite);
}

TEST(GraphicsBitmap, BmpFilesOfEveryDepthRoundTrip) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf24bit, pf32bit}) {
    // An odd width makes row padding matter: 13 pixels of 24 bits take 39 bytes and are stored in
    // 40, and 13 pixels of 1 bit take 2 bytes and are stored in 4.
    TBitmap b(13, 7, pf24bit);
    Paint(b);
    // Two colours cannot hold the painted quadrants, so this depth gets a black line on white
    // instead.
    if (f == pf1bit) {
      b.Canvas()->Brush()->SetColor(clWhite);
      b.Canvas()->FillRect(Rect(0, 0, 13, 7));
      b.Canvas()->Pen()->SetColor(clBlack);
      b.Canvas()->MoveTo(0, 3);
      b.Canvas()->LineTo(13, 3);
    }
    // The conversion comes before saving, and the comparison below is with the converted bitmap.
    // Colour lost in the conversion therefore does not count against the file round trip.
    b.SetPixelFormat(f);
    TMemoryStream ms;
    b.SaveToStream(ms);
    ms.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(ms);
    ASSERT_EQ(back.Width(), 13) << int(f);
    ASSERT_EQ(back.Height(), 7) << int(f);
    EXPECT_EQ(back.PixelFormat(), f);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x)
        ASSERT_EQ(back.Canvas()->Pixels(x, y), b.Canvas()->Pixels(x, y)) << int(f) << " at " << x << "," << y;
  }
}

// Builds a BMP file in memory from a 14-byte file header, a 40-byte info header, the extra bytes
// (palette or channel masks) and the pixel data. Nothing is checked, so callers can also produce
// impossible sizes and depths.
std::string Bmp(int w, int h, int bpp, uint32_t comp, const std::vector<uint8_t>& extra, const std::vector<uint8_t>& bits) {
  // Appends the low n bytes of v, lowest first, whatever the byte order of the machine: 54 in four
  // bytes becomes 36 00 00 00 in hex.
  auto le = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
  };
  std::string s = "BM";
  le(s, uint32_t(54 + extra.size() + bits.size()), 4);
  le(s, 0, 4);
  // The offset of the pixels from the start of the file: 54 bytes of headers plus the palette or
  // masks.
  le(s, uint32_t(54 + extra.size()), 4);
  le(s, 40, 4);
  le(s, uint32_t(w), 4);
  // A negative height marks rows stored from the top down. The cast keeps its two's complement
  // bits, so -2 is written as FE FF FF FF.
  le(s, uint32_t(h), 4);
  le(s, 1, 2);
  le(s, uint32_t(bpp), 2);
  le(s, comp, 4);
  le(s, uint32_t(bits.size()), 4);
  le(s, 0, 4);
  le(s, 0, 4);
  // A palette entry takes 4 bytes, so 8 extra bytes make 2 colours. Above 8 bits the extra bytes
  // are masks, not colours, and the count is 0.
  le(s, bpp <= 8 ? uint32_t(extra.size() / 4) : 0, 4);  // colours used
  le(s, 0, 4);
  s.append(extra.begin(), extra.end());
  s.append(bits.begin(), bits.end());
  return s;
}

TEST(GraphicsBitmap, ReadsTopDownBitfieldsAndRleFiles) {
  struct Case {
    const char* name;
    std::string file;
    COLORREF topLeft, topRight;
  };
  // 2x2 top-down 24-bit: red, green / blue, white.
  std::vector<uint8_t> td = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // 2x1 16-bit 5-6-5: pure red, pure green.
  std::vector<uint8_t> masks = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  // Little-endian pixels: 0xF800 has all five red bits set and 0x07E0 all six green bits. Two
  // pixels fill 4 bytes, so the row needs no padding.
  std::vector<uint8_t> b565 = {0x00, 0xF8, 0xE0, 0x07};
  // 4x1 RLE8 with a two-colour palette: two of index 1, two of index 0.
  std::vector<uint8_t> pal = {0, 0, 0, 0, 0, 0, 255, 0};
  // Pairs of count and index: two pixels of index 1, two of index 0, then 0 0 ends the line and 0
  // 1 ends the bitmap. Palette entries are stored blue first, so index 1 is red and index 0 black.
  std::vector<uint8_t> rle = {2, 1, 2, 0, 0, 0, 0, 1};
  const Case cases[] = {
      {"top-down", Bmp(2, -2, 24, 0, {}, td), RGB(255, 0, 0), RGB(0, 255, 0)},
      {"bitfields 565", Bmp(2, 1, 16, 3, masks, b565), RGB(255, 0, 0), RGB(0, 255, 0)},
      {"rle8", Bmp(4, 1, 8, 1, pal, rle), RGB(255, 0, 0), RGB(0, 0, 0)},
  };
  for (const auto& c : cases) {
    TMemoryStream ms;
    ms.WriteBuffer(c.file.data(), int32_t(c.file.size()));
    ms.SetPosition(0);
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromStream(ms)) << c.name;
    EXPECT_EQ(COLORREF(b.Canvas()->Pixels(0, 0)), c.topLeft) << c.name;
    // The cases differ in width, so the right edge is taken from the loaded bitmap.
    EXPECT_EQ(COLORREF(b.Canvas()->Pixels(b.Width() - 1, 0)), c.topRight) << c.name;
  }
}

TEST(GraphicsBitmap, DamagedFilesRaiseAndLeaveTheBitmapAlone) {
  TBitmap good(3, 3, pf24bit);
  Paint(good);
  TMemoryStream full;
  good.SaveToStream(full);
  std::string bytes(reinterpret_cast<const char*>(full.Memory()), size_t(full.Size()));
  // Each entry breaks a different step of reading. 40 bytes end inside the 54 bytes of headers,
  // and a side of 1 << 20 needs 3 * 2^40 bytes of pixels, far beyond what 32-bit arithmetic can
  // hold.
  const std::string bad[] = {
      bytes.substr(0, 40),                       // truncated header
      bytes.substr(0, bytes.size() - 5),         // truncated pixels
      "XX" + bytes.substr(2),                    // wrong signature
      Bmp(1 << 20, 1 << 20, 24, 0, {}, {0, 0}),  // absurd size
      Bmp(2, 2, 7, 0, {}, std::vector<uint8_t>(16, 0)),  // impossible depth
  };
  for (const auto& f : bad) {
    TBitmap b(2, 2, pf24bit);
    // A red pixel in a 2x2 bitmap marks the old content. Size and pixel are checked after the
    // throw, so a loader that changes its target before it has validated the file fails here.
    b.Canvas()->SetPixels(0, 0, clRed);
    TMemoryStream ms;
    ms.WriteBuffer(f.data(), int32_t(f.size()));
    ms.SetPosition(0);
    EXPECT_THROW(b.LoadFromStream(ms), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  }
}

TEST(GraphicsJpeg, RoundTripStaysWithinTolerance) {
  TBitmap src(32, 24, pf24bit);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) src.Canvas()->SetPixels(x, y, TColor(RGB(BYTE(x * 8), BYTE(y * 10), 128)));
  size_t sizes[2];
  int qualities[2] = {95, 20};
  for (int k = 0; k < 2; ++k) {
    TJPEGImage j;
    j.Assign(&src);
    // Quality is set after Assign but before saving, and it must still take effect: the two file
    // sizes are compared at the end.
    j.CompressionQuality = qualities[k];
    TMemoryStream ms;
    j.SaveToStream(ms);
    sizes[k] = size_t(ms.Size());
    ms.SetPosition(0);
    TJPEGImage back;
    back.LoadFromStream(ms);
    ASSERT_EQ(back.Width(), 32);
    ASSERT_EQ(back.Height(), 24);
    TBitmap out;
    out.Assign(&back);
    double err = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        COLORREF a = COLORREF(src.Canvas()->Pixels(x, y)), b = COLORREF(out.Canvas()->Pixels(x, y));
        err += std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b));
      }
    // The mean difference per channel sample, over 32 * 24 * 3 = 2304 samples. The limit is 3
    // levels at quality 95 and 12 at quality 20.
    err /= 32 * 24 * 3;
    EXPECT_LT(err, k == 0 ? 3.0 : 12.0) << qualities[k];
  }
  EXPECT_GT(sizes[0], sizes[1]);
  TMemoryStream junk;
  // The data opens with the two bytes that start a JPEG, so the refusal has to come from what
  // follows them. The length is 2 + 17 = 19 bytes.
  junk.WriteBuffer("\xFF\xD8not a jpeg at all", 19);
  junk.SetPosition(0);
  TJPEGImage j;
  EXPECT_THROW(j.LoadFromStream(junk), EInvalidGraphic);
}

std::string JpegOf(const TBitmap& B) {
  TJPEGImage j;
  // Assign takes a pointer to a non-const object, hence the cast.
  j.Assign(const_cast<TBitmap*>(&B));
  TMemoryStream ms;
  j.SaveToStream(ms);
  // JPEG data contains zero bytes, so the string is built with an explicit length.
  return std::string(reinterpret_cast<const char*>(ms.Memory()), size_t(ms.Size()));
}

// A picture's header may promise more pixels than its data can hold (a few bytes of a JPEG whose
// frame says 8192 x 8192, a few runs of RLE for as many): it is refused before the bitmap is
// made, and says why. So is one whose pixels would take more than 256 MB drawn at 32 bits each
// (16384 x 16384), whatever its data. A large picture whose data does hold it still loads.
TEST(GraphicsPicture, AHeaderPromisingMoreThanItsDataIsRefusedWithTheReason) {
  TBitmap small(8, 8, pf24bit);
  small.Canvas()->Brush()->SetColor(clRed);
  small.Canvas()->FillRect(TRect(0, 0, 8, 8));
  const std::string jpeg = JpegOf(small);
  // FF C0 marks the baseline frame header. After the two marker bytes come a 2-byte length and a
  // 1-byte precision, so the height starts at offset 5 and the width at 7.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  std::string huge = jpeg, beyond = jpeg, arith = jpeg;
  // The length 4 is needed because the text contains zero bytes, which would otherwise end it
  // early. 0x2000 is 8192, stored high byte first.
  huge.replace(sof + 5, 4, std::string("\x20\x00\x20\x00", 4));    // height, width: 8192
  beyond.replace(sof + 5, 4, std::string("\x40\x00\x40\x00", 4));  // 16384
  arith[sof + 1] = char(0xC9);                                     // the same frame, arithmetic-coded
  std::vector<uint8_t> pal(256 * 4, 0x80);
  // The reason is the part of the message that must appear. It separates refusal for missing data
  // from refusal for size: 8192 * 8192 * 4 is exactly 256 MB and so within the bound, while 16384
  // * 16384 * 4 is 1 GB.
  struct Case {
    const char* name;
    std::string file;
    std::unique_ptr<TGraphic> graphic;
    const char* reason;
  } cases[] = {
      {"jpeg", huge, std::make_unique<TJPEGImage>(), "promises 8192 x 8192 pixels"},
      {"arithmetic jpeg", arith, std::make_unique<TJPEGImage>(), "arithmetic"},
      {"rle8", Bmp(8192, 8192, 8, 1, pal, {0, 0, 0, 1}), std::make_unique<TBitmap>(), "cannot fill 8192 x 8192 pixels"},
      {"jpeg beyond the bound", beyond, std::make_unique<TJPEGImage>(), "Image is too large (16384 x 16384 pixels)"},
      {"1-bit bitmap beyond the bound", Bmp(16384, 16384, 1, 0, std::vector<uint8_t>(8, 0), {0}), std::make_unique<TBitmap>(),
       "Bitmap image is too large (16384 x 16384 pixels)"},
  };
  // The cases own their graphics through unique_ptr and cannot be copied, so the loop takes them
  // by reference.
  for (auto& c : cases) {
    TMemoryStream ms;
    ms.WriteBuffer(c.file.data(), int32_t(c.file.size()));
    ms.SetPosition(0);
    // A try block rather than EXPECT_THROW, because the message has to be examined too.
    try {
      c.graphic->LoadFromStream(ms);
      ADD_FAILURE() << c.name << " was loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << c.name << ": " << e.Message();
    }
    EXPECT_TRUE(c.graphic->Empty()) << c.name;
  }
  // A plain white picture compresses to very few bytes per pixel. It guards the other side of the
  // check: a high ratio of pixels to data alone must not cause a refusal.
  TBitmap large(1100, 1000, pf24bit);
  large.Canvas()->Brush()->SetColor(clWhite);
  large.Canvas()->FillRect(TRect(0, 0, 1100, 1000));
  const std::string plain = JpegOf(large);
  TMemoryStream ms;
  ms.WriteBuffer(plain.data(), int32_t(plain.size()));
  ms.SetPosition(0);
  TJPEGImage back;
  ASSERT_NO_THROW(back.LoadFromStream(ms)) << plain.size() << " bytes";
  EXPECT_EQ(back.Width(), 1100);
  // JPEG is lossy, so white is accepted from 250 up. The last pixel shows that the picture was
  // decoded to its end.
  EXPECT_GE(GetRValue(COLORREF(back.Bitmap()->Canvas()->Pixels(1099, 999))), 250);
}

TEST(GraphicsPicture, LoadFromFileChoosesTheClassByExtension) {
  TBitmap b(4, 4, pf24bit);
  Paint(b);
  // The upper-case extension checks that the lookup ignores case.
  std::string bmp = TempPath("a.BMP"), jpg = TempPath("a.jpg");
  b.SaveToFile(bmp);
  TJPEGImage j;
  j.Assign(&b);
  j.SaveToFile(jpg);
  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile(bmp);
  EXPECT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Width(), 4);
  p.LoadFromFile(jpg);
  EXPECT_NE(dynamic_cast<TJPEGImage*>(p.Graphic()), nullptr);
  // At least one notification per load is required. The exact number is left open.
  EXPECT_GE(changes, 2);
  EXPECT_THROW(p.LoadFromFile(TempPath("a.xyz")), EInvalidGraphic);
  EXPECT_NE(dynamic_cast<TJPEGImage*>(p.Graphic()), nullptr);  // unchanged after the failure
  // A registered format is found by its extension in any case.
  int made = 0;
  // The factory captures a local counter by reference, so the format must be unregistered before
  // this test returns.
  TPicture::RegisterFileFormat("XYZ", "Test pictures", [&] {
    ++made;
    return std::make_unique<TBitmap>();
  });
  // The renamed file still holds BMP data, which the bitmap made by the factory can read. The
  // extension alone decides that the factory is called.
  std::rename(bmp.c_str(), TempPath("a.xyz").c_str());
  p.LoadFromFile(TempPath("a.xyz"));
  EXPECT_EQ(made, 1);
  // Registered in capitals and removed in lower case: both calls must treat the extension the same
  // way.
  TPicture::UnregisterFileFormat("xyz");
  EXPECT_NE(TPicture::GraphicFilter().find("*.jpg"), std::string::npos);
  // Asking for a bitmap replaces another class with an empty bitmap.
  p.LoadFromFile(jpg);
  TBitmap* asBitmap = p.Bitmap();
  EXPECT_TRUE(asBitmap->Empty());
  std::remove(TempPath("a.xyz").c_str());
  std::remove(jpg.c_str());
}

TEST(GraphicsPicture, FailedSaveLeavesTheOldFile) {
  std::string path = TempPath("keep.jpg");
  {
    // The inner block closes the file, so that the old text is on disk before the save is tried.
    std::ofstream f(path);
    f << "old";
  }
  TJPEGImage empty;
  EXPECT_THROW(empty.SaveToFile(path), EInvalidGraphic);
  std::ifstream f(path);
  std::string s;
  f >> s;
  EXPECT_EQ(s, "old");
  // access returns 0 when a file exists, so any other result means that no temporary file was left
  // beside the target.
  EXPECT_NE(access((path + ".tmp~" + std::to_string(::getpid())).c_str(), F_OK), 0);
  std::remove(path.c_str());
}

TEST(GraphicsIcon, AssignsAsABitmapOverWhite) {
  TBitmap color(4, 4, pf24bit), mask(4, 4, pf1bit);
  color.Canvas()->Brush()->SetColor(clRed);
  color.Canvas()->FillRect(Rect(0, 0, 4, 4));
  mask.Canvas()->Brush()->SetColor(clBlack);
  // In an icon mask black means opaque and white transparent. The colour bitmap is red everywhere,
  // so a white corner at the end can only come from the mask.
  mask.Canvas()->FillRect(Rect(0, 0, 4, 4));
  mask.Canvas()->SetPixels(0, 0, clWhite);  // transparent corner
  TIcon icon;
  icon.SetFromBitmaps(&color, &mask);
  TMemoryStream ms;
  icon.SaveToStream(ms);
  ms.SetPosition(0);
  TIcon back;
  back.LoadFromStream(ms);
  TBitmap b;
  // A bitmap made from an icon shows white where the icon is transparent.
  b.Assign(&back);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clRed);
}

}  // namespace

#include "classlib/printers.h"

namespace {

TEST(GraphicsPrinter, BeginDocPrintsPagesToTheOutputFile) {
  TPrinter p;
  p.Dpi = 36;
  p.Title = "Chart";
  p.OutputFile = TempPath("printer.pdf");
  // Ending a document that was never begun is an error, as is beginning a second one while the
  // first is printing.
  EXPECT_THROW(p.EndDoc(), EPrinter);
  p.BeginDoc();
  EXPECT_TRUE(p.Printing());
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  // A4 is 210 mm wide: 210 / 25.4 * 36 = 297.6, which rounds to 298.
  EXPECT_EQ(p.PageWidth(), 298);  // A4 at 36 dpi
  p.Canvas()->Brush()->SetColor(clBlack);
  p.Canvas()->FillRect(Rect(0, 0, 50, 50));
  p.NewPage();
  EXPECT_EQ(p.PageNumber(), 2);
  // Cyrillic text takes the output through characters outside ASCII.
  p.Canvas()->TextOut(10, 10, "Высота");
  p.EndDoc();
  EXPECT_FALSE(p.Printing());
  EXPECT_EQ(p.LastOutputFile(), p.OutputFile);
  std::ifstream f(p.OutputFile, std::ios::binary);
  std::string head(5, ' ');
  f.read(head.data(), 5);
  // The first five bytes identify a PDF file, so this shows that EndDoc has written the output in
  // that format.
  EXPECT_EQ(head, "%PDF-");
  EXPECT_THROW(p.SetPrinterIndex(1000), EPrinter);
  std::remove(p.OutputFile.c_str());
}

// The page follows the chosen printer's paper and the orientation, not A4 portrait alone.
TEST(GraphicsPrinter, PaperSizesAndOrientationOfTheChosenPrinter) {
  std::vector<TPrinterInfo> none;
  // An empty list hides the printers of the machine, so that the paper sizes do not depend on
  // where the test runs. The nullptr at the end lifts the override again.
  OverrideCupsDestinations(&none);  // the PDF file printer only
  TPrinter p;
  // At 72 dpi one pixel is one point, so page sizes can be compared with the usual point sizes: A4
  // is 595 wide and Letter 612 x 792.
  p.Dpi = 72;
  ASSERT_FALSE(p.Papers().empty());
  EXPECT_EQ(p.Paper().Id, DMPAPER_A4);
  EXPECT_EQ(p.PageWidth(), 595);
  p.SetPaperSize(DMPAPER_LETTER);
  EXPECT_EQ(p.PageWidth(), 612);
  EXPECT_EQ(p.PageHeight(), 792);
  // Orientation swaps width and height without changing the chosen paper.
  p.Orientation = TPrinterOrientation::poLandscape;
  EXPECT_EQ(p.PageWidth(), 792);
  EXPECT_EQ(p.PageHeight(), 612);
  EXPECT_THROW(p.SetPaperSize(DMPAPER_USER), EPrinter);
  EXPECT_THROW(p.SetPaperName("Papyrus"), EPrinter);
  p.SetPaperName("A5");
  // The orientation is still landscape, so the width is the long side of A5: 210 mm, or 595
  // points.
  EXPECT_EQ(p.PageWidth(), 595);  // A5 across
  p.OutputFile = TempPath("landscape.pdf");
  p.BeginDoc();
  p.Canvas()->TextOut(10, 10, "A5");
  p.EndDoc();
  // The page size is read back with the external tool pdfinfo, which must be installed for this
  // check to pass.
  FILE* info = popen(("pdfinfo '" + p.OutputFile + "'").c_str(), "r");
  std::string text(4096, '\0');
  // Cuts the buffer to the bytes actually read, so a failed command gives an empty text and a
  // failed search.
  text.resize(fread(text.data(), 1, text.size(), info));
  pclose(info);
  EXPECT_NE(text.find("595 x 420"), std::string::npos) << text;
  std::remove(p.OutputFile.c_str());
  OverrideCupsDestinations(nullptr);
}

}  // namespace

namespace {

// Gathers what CollectText sees. Texts and Bounds grow together, so the same index refers to the
// same text record, while Records counts the other record types too.
struct Found {
  std::vector<std::string> Texts;
  std::vector<RECTL> Bounds;
  int Records = 0;
};

// Called back once per record by EnumEnhMetaFile, which hands over the caller's Found as Data.
int CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, LPARAM Data) {
  auto* f = reinterpret_cast<Found*>(Data);
  ++f->Records;
  if (Record->iType == EMR_EXTTEXTOUTW) {
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(Record);
    // The string's offset is in bytes from the start of the record, so it is added to a byte
    // pointer before the cast to 16-bit characters.
    const auto* chars = reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(Record) + t->emrtext.offString);
    std::string s;
    // Each character is cut to one byte, which is right for ASCII text such as the tests draw.
    for (DWORD i = 0; i < t->emrtext.nChars; ++i) s.push_back(char(chars[i]));
    f->Texts.push_back(s);
    f->Bounds.push_back(t->rclBounds);
  }
  // Zero would stop the enumeration after this record.
  return 1;
}

TEST(GraphicsMetafile, RecordsTextOutputsAndPlaysBackOnlyWhatWasDrawn) {
  TMetafile mf;
  mf.SetWidth(200);
  mf.SetHeight(100);
  {
    // The recording reaches the metafile when its canvas is destroyed. The inner block makes that
    // happen before mf is examined.
    TMetafileCanvas c(&mf, nullptr);
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-12);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(10, 20, "Apogee");
    c.TextOut(10, 60, "Landing");
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(150, 10, 160, 20));
  }
  ASSERT_FALSE(mf.Empty());
  EXPECT_EQ(mf.Width(), 200);
  Found f;
  EXPECT_TRUE(EnumEnhMetaFile(nullptr, mf.Handle(), CollectText, &f, nullptr));
  ASSERT_EQ(f.Texts.size(), 2u);
  EXPECT_EQ(f.Texts[0], "Apogee");
  EXPECT_EQ(f.Texts[1], "Landing");
  EXPECT_EQ(f.Records, 4);  // header, two texts, end
  EXPECT_EQ(f.Bounds[1].left, 10);
  EXPECT_EQ(f.Bounds[1].top, 60);
  // Playback leaves untouched pixels alone.
  TBitmap target(200, 100, pf24bit);
  target.Canvas()->Brush()->SetColor(clBlue);
  target.Canvas()->FillRect(Rect(0, 0, 200, 100));
  target.Canvas()->Draw(0, 0, &mf);
  // The first pixel lies in the recorded red rectangle, the second where nothing was drawn. A
  // playback that painted its own background would turn the second one white.
  EXPECT_EQ(target.Canvas()->Pixels(155, 15), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(100, 90), clBlue);
  TMetafile copy;
  copy.Assign(&mf);
  Found g;
  EnumEnhMetaFile(nullptr, copy.Handle(), CollectText, &g, nullptr);
  EXPECT_EQ(g.Texts, f.Texts);
}

// The same drawing through any canvas: shapes, a line and text over what was there.
void DrawSample(TCanvas& C) {
  // The pen outlines both shapes and draws the line. The brush is changed between them, so a
  // recording that loses the order of object changes gives a wrong fill.
  C.Pen()->SetColor(clNavy);
  C.Brush()->SetColor(clYellow);
  C.Rectangle(10, 10, 70, 50);
  C.Brush()->SetColor(clRed);
  C.Ellipse(80, 20, 150, 90);
  C.MoveTo(5, 95);
  C.LineTo(190, 60);
}

// A 200 x 100 picture on teal with G drawn over it at its size.
std::vector<TColor> PlayedOnTeal(const std::function<void(TCanvas&)>& Draw) {
  TBitmap B(200, 100, pf24bit);
  B.Canvas()->Brush()->SetColor(clTeal);
  B.Canvas()->FillRect(Rect(0, 0, 200, 100));
  Draw(*B.Canvas());
  std::vector<TColor> Px;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 200; ++X) Px.push_back(B.Canvas()->Pixels(X, Y));
  return Px;
}

TEST(GraphicsMetafile, SavedInEitherFormatReadsBackAndDrawsAsTheCanvasDrewDirectly) {
  // Shapes come back exactly as drawing them directly; text (smoothed against the recording's
  // own background) exactly as the recording itself plays.
  for (bool Text : {false, true}) {
    TMetafile Mf;
    Mf.SetWidth(200);
    Mf.SetHeight(100);
    {
      TMetafileCanvas C(&Mf, nullptr);
      DrawSample(C);
      if (Text) {
        C.Font()->SetName("Arial");
        C.Font()->SetHeight(-14);
        C.Brush()->SetStyle(bsClear);
        C.TextOut(20, 60, "Apogee");
      }
    }
    std::vector<TColor> Expected =
        Text ? PlayedOnTeal([&](TCanvas& C) { C.Draw(0, 0, &Mf); }) : PlayedOnTeal([](TCanvas& C) { DrawSample(C); });
    for (bool Enhanced : {true, false}) {
      SCOPED_TRACE(std::string(Enhanced ? "EMF" : "WMF") + (Text ? " with text" : ""));
      // One recording is saved in both formats. The flag picks the format on saving and must be
      // recovered from the data on loading.
      Mf.Enhanced = Enhanced;
      TMemoryStream S;
      Mf.SaveToStream(S);
      S.WriteBuffer("tail", 4);  // data after the file is not read
      S.SetPosition(0);
      TMetafile Back;
      Back.LoadFromStream(S);
      // The stream must stop right after the metafile, 4 bytes short of the end, so that data
      // stored behind a picture can still be read.
      EXPECT_EQ(S.Position(), S.Size() - 4);
      EXPECT_EQ(Back.Enhanced, Enhanced);
      EXPECT_EQ(Back.Width(), 200);
      EXPECT_EQ(Back.Height(), 100);
      EXPECT_TRUE(PlayedOnTeal([&](TCanvas& C) { C.Draw(0, 0, &Back); }) == Expected);
    }
  }
}

TEST(GraphicsMetafile, FilesOpenAndSaveThroughThePictureByTheirExtension) {
  TMetafile Mf;
  Mf.SetWidth(40);
  Mf.SetHeight(30);
  {
    TMetafileCanvas C(&Mf, nullptr);
    C.Brush()->SetColor(clRed);
    C.FillRect(Rect(5, 5, 20, 20));
  }
  TPicture P;
  P.SetGraphic(&Mf);
  for (const char* Ext : {".wmf", ".emf"}) {
    SCOPED_TRACE(Ext);
    std::string Path = TempPath(std::string("picture") + Ext);
    P.SaveToFile(Path);
    TPicture Q;
    Q.LoadFromFile(Path);
    auto* Back = dynamic_cast<TMetafile*>(Q.Graphic());
    ASSERT_NE(Back, nullptr);
    // Nothing here sets the flag on Mf, so the extension given to SaveToFile must decide which of
    // the two formats is written.
    EXPECT_EQ(Back->Enhanced, std::string(Ext) == ".emf");
    EXPECT_EQ(Q.Width(), 40);
    // The first bytes tell the format too.
    TFileStream F(Path, fmOpenRead);
    TPicture R;
    R.LoadFromStream(F);
    EXPECT_NE(dynamic_cast<TMetafile*>(R.Graphic()), nullptr);
    // F still has the file open. POSIX systems allow its name to be removed in that state.
    std::remove(Path.c_str());
  }
}

TEST(GraphicsMetafile, AMalformedFileIsRefusedWithItsReasonAndKeepsThePicture) {
  TMetafile Mf;
  Mf.SetWidth(10);
  Mf.SetHeight(10);
  { TMetafileCanvas C(&Mf, nullptr); }
  // Kept to show later that the failed load left the very same metafile in place, not an equal
  // one.
  HENHMETAFILE Before = Mf.Handle();
  TMemoryStream S;
  Mf.SaveToStream(S);
  // Cutting 8 bytes off the end leaves the header intact but stating more bytes than the stream
  // holds.
  S.SetSize(S.Size() - 8);
  S.SetPosition(0);
  try {
    Mf.LoadFromStream(S);
    ADD_FAILURE() << "a truncated metafile was read";
  } catch (const EInvalidGraphic& E) {
    EXPECT_NE(E.Message().find("Invalid metafile: the enhanced metafile is truncated"), std::string::npos)
        << E.Message();
  }
  EXPECT_EQ(Mf.Handle(), Before);
  // A failed load also puts the stream back where it stood.
  EXPECT_EQ(S.Position(), 0);
}

}  // namespace

namespace {

// Stands in for the PNG picture class: any data becomes a 2x2 red picture.
class FakePng : public TBitmap {
public:
  // Reads nothing from the stream. A 2x2 red result therefore shows that this class was used, not
  // that the data was decoded.
  void LoadFromStream(TStream& Stream) override {
    SetPixelFormat(pf24bit);
    SetSize(2, 2);
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, 2, 2));
  }
};

TEST(GraphicsIcon, PngImagesGoThroughTheRegisteredPngGraphic) {
  // An icon directory with one entry whose data starts with the PNG signature.
  std::string ico;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) ico.push_back(char(v >> (8 * i)));
  };
  le(0, 2);
  le(1, 2);
  le(1, 2);
  ico += std::string("\x02\x02\x00\x00", 4);
  le(1, 2);
  le(32, 2);
  // The image size is 48, the 8 signature bytes plus 40 zeros. Its offset is 22, the 6-byte
  // directory header plus one 16-byte entry.
  le(48, 4);
  le(22, 4);
  ico += std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
  TMemoryStream ms;
  ms.WriteBuffer(ico.data(), int32_t(ico.size()));
  ms.SetPosition(0);
  TIcon unregistered;
  // Without a class registered for png the icon cannot decode its image and must refuse the file.
  EXPECT_THROW(unregistered.LoadFromStream(ms), EInvalidGraphic);
  TPicture::RegisterFileFormat("png", "Fake PNG", [] { return std::make_unique<FakePng>(); });
  ms.SetPosition(0);
  TIcon icon;
  icon.LoadFromStream(ms);
  // Unregistered before the ASSERT, which returns from the test on failure and would otherwise
  // leave the fake class registered for later tests.
  TPicture::UnregisterFileFormat("png");
  ASSERT_EQ(icon.Width(), 2);
  TBitmap b;
  b.Assign(&icon);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
}

TEST(GraphicsPicture, LoadFromStreamKnowsTheFormatByItsFirstBytes) {
  TBitmap bmp(6, 4, pf24bit);
  Paint(bmp);
  TJPEGImage jpeg;
  jpeg.Assign(&bmp);
  struct TCase {
    const char* Name;
    TGraphic* Source;
    const std::type_info& Class;
  };
  const TCase cases[] = {{"bmp", &bmp, typeid(TBitmap)}, {"jpeg", &jpeg, typeid(TJPEGImage)}};
  for (const TCase& c : cases) {
    TMemoryStream s;
    s.WriteBuffer("xyz", 3);  // the picture starts where the stream stands
    c.Source->SaveToStream(s);
    s.SetPosition(3);
    TPicture p;
    p.LoadFromStream(s);
    ASSERT_NE(p.Graphic(), nullptr) << c.Name;
    // typeid asks for the exact class, where a dynamic_cast would also accept a derived one.
    EXPECT_EQ(typeid(*p.Graphic()), c.Class) << c.Name;
    EXPECT_EQ(p.Width(), 6) << c.Name;
    EXPECT_EQ(p.Height(), 4) << c.Name;
    TMemoryStream again;
    p.SaveToStream(again);
    // Saving a loaded bitmap again must give the same size as the first save, less the 3 bytes
    // written in front. For JPEG just some output is required.
    if (c.Class == typeid(TBitmap)) EXPECT_EQ(again.Size(), s.Size() - 3);
    else EXPECT_GT(again.Size(), 0) << c.Name;
  }
  // Little-endian words: 0, then type 1 for an icon, then the number of images.
  const uint8_t ico[] = {0, 0, 1, 0, 1, 0};
  EXPECT_EQ(TPicture::FormatOfHeader(ico, 6), "ico");
  const uint8_t notIco[] = {0, 0, 1, 0, 0, 0};  // no images: not an icon
  EXPECT_EQ(TPicture::FormatOfHeader(notIco, 6), "");

  // unknown data leaves the picture as it was
  TPicture p;
  p.SetGraphic(&bmp);
  TMemoryStream junk;
  junk.WriteBuffer("GIF89a....", 10);
  junk.SetPosition(0);
  EXPECT_THROW(p.LoadFromStream(junk), EInvalidGraphic);
  EXPECT_EQ(typeid(*p.Graphic()), typeid(TBitmap));
  TMemoryStream empty;
  TPicture none;
  // A picture without a graphic saves nothing and does not raise an error.
  none.SaveToStream(empty);
  EXPECT_EQ(empty.Size(), 0);
}

TEST(GraphicsBitmap, PaletteFollowsTheColourTable) {
  TBitmap b(2, 2, pf8bit);
  std::vector<COLORREF> colors(256, RGB(0, 0, 0));
  colors[1] = RGB(10, 20, 30);
  b.SetPaletteColors(colors);
  HPALETTE pal = b.Palette();
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY e[256];
  ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
  // Red and blue are both checked, because swapping the channels between the colour table and the
  // palette would exchange 10 and 30.
  EXPECT_EQ(e[1].peRed, 10);
  EXPECT_EQ(e[1].peBlue, 30);
  // another bitmap takes the colours of that palette
  TBitmap c(2, 2, pf8bit);
  c.SetPalette(pal);
  EXPECT_EQ(c.PaletteColors()[1], RGB(10, 20, 30));
  TBitmap d(2, 2, pf24bit);
  EXPECT_EQ(d.Palette(), nullptr);
  d.SetPalette(pal);  // no colour table: nothing happens
  EXPECT_EQ(d.PixelFormat(), pf24bit);
}

}  // namespace

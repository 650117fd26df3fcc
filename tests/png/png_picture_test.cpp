// TPngPicture: the PNG picture as a graphic of the class library.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "png/libpng_ref.h"
#include "classlib/controls.h"
#include "classlib/typinfo.h"
#include "png/png_picture.h"
#include "png/png_test_util.h"

using namespace pngtest;

namespace {

TBytes SaveOf(TPngPicture& P) {
  TMemoryStream m;
  P.SaveToStream(m);
  return TBytes(m.Memory(), m.Memory() + m.Size());
}

void LoadInto(TPngPicture& P, const TBytes& File) {
  TMemoryStream m;
  m.WriteBuffer(File.data(), int32_t(File.size()));
  m.SetPosition(0);
  P.LoadFromStream(m);
}

// A 32-bit screen bitmap with a distinct colour in every pixel.
std::unique_ptr<TBitmap> ScreenBitmap(int W, int H) {
  auto b = std::make_unique<TBitmap>(W, H, pf32bit);
  for (int y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int x = 0; x < W; ++x) {
      row[4 * x] = uint8_t(x * 2);       // blue
      row[4 * x + 1] = uint8_t(y * 5);   // green
      row[4 * x + 2] = uint8_t(x + y);   // red
    }
  }
  return b;
}

TEST(PngPicture, NewPictureIsEmpty) {
  TPngPicture p;
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.Width(), 0);
  EXPECT_EQ(p.Height(), 0);
  EXPECT_THROW((void)p.Transparent(), EPNGHeaderNotPresent);
  TBitmap target(4, 4, pf32bit);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(Rect(0, 0, 4, 4));
  p.Draw(*target.Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(target.Canvas()->Pixels(2, 2), clLime);
  EXPECT_EQ(p.ReadPixel(-1, 0), 0);
}

// The chart screenshot path: a screen bitmap assigned and saved with the defaults.
TEST(PngPicture, ScreenBitmapSavedAsPng) {
  auto bmp = ScreenBitmap(100, 50);
  TPngPicture p;
  p.Assign(bmp.get());
  std::string name = (std::filesystem::temp_directory_path() / ("orvalin_png_picture_test_" + std::to_string(::getpid()) + ".png")).string();
  p.SaveToFile(name);
  TBytes file = pngref::ReadFile(name);
  std::filesystem::remove(name);
  auto chunks = ListChunks(file);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Data, (TBytes{0, 0, 0, 100, 0, 0, 0, 50, 8, 2, 0, 0, 0}));
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error)) << error;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint8_t* px = &ref.Rgba[(size_t(y) * 100 + size_t(x)) * 4];
      ASSERT_EQ(px[0], uint8_t(x + y));
      ASSERT_EQ(px[1], uint8_t(y * 5));
      ASSERT_EQ(px[2], uint8_t(x * 2));
    }
}

// A picture of screen size keeps its pixels in 2 MB pages: taken from a bitmap, saved with a fast
// deflate over Up-filtered rows (the chart tool's setting), read back by the reference decoder and
// by the codec, copied and emptied again.
TEST(PngPicture, ScreenSizedPictureKeepsEveryPixel) {
  constexpr int W = 1024, H = 720;  // 2.2 MB of 24-bit rows
  auto bmp = ScreenBitmap(W, H);
  TPngPicture p;
  p.Assign(bmp.get());
  p.Image().DeflateLevel = 3;
  p.Image().RowFilterSet = TFilters{rfUp};
  const TBytes file = SaveOf(p);
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error)) << error;
  std::vector<uint8_t> want(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* px = &want[(size_t(y) * W + size_t(x)) * 4];
      px[0] = uint8_t(x + y), px[1] = uint8_t(y * 5), px[2] = uint8_t(x * 2), px[3] = 255;
    }
  EXPECT_TRUE(ref.Rgba == want);
  TPngPicture back, copy;
  LoadInto(back, file);
  copy.Assign(&back);
  EXPECT_TRUE(back.Image().ToRGBA() == want);
  EXPECT_TRUE(copy.Image().ToRGBA() == want);
  p.Assign(nullptr);
  copy.Assign(ScreenBitmap(3, 2).get());
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(copy.ReadPixel(2, 1), TColor(RGB(3, 5, 4)));
}

TEST(PngPicture, PaletteAndTransparentBitmaps) {
  TBitmap pal(16, 2, pf8bit);
  std::vector<COLORREF> colours(256);
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = RGB(i, 255 - i, i / 3);
  pal.SetPaletteColors(colours);
  for (int y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(pal.ScanLine(y));
    for (int x = 0; x < 16; ++x) row[x] = uint8_t(x * 16 + y);
  }
  TPngPicture p;
  p.Assign(&pal);
  auto chunks = ListChunks(SaveOf(p));
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Data[9], 3);
  EXPECT_EQ(chunks[1].Type, "PLTE");
  EXPECT_EQ(chunks[1].Data.size(), 768u);
  EXPECT_EQ(p.ReadPixel(3, 1), TColor(RGB(49, 206, 16)));

  auto rgb = ScreenBitmap(4, 4);
  rgb->SetTransparentColor(TColor(RGB(1, 2, 3)));
  rgb->SetTransparent(true);
  p.Assign(rgb.get());
  chunks = ListChunks(SaveOf(p));
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_EQ(chunks[1].Type, "tRNS");
  EXPECT_EQ(chunks[1].Data, (TBytes{0, 1, 0, 2, 0, 3}));
  EXPECT_TRUE(p.Transparent());
}

// Blending: D' = (S x A + 255 + (255 - A) x D) >> 8; alpha 0 leaves the background, 255 replaces it.
TEST(PngPicture, DrawBlendsWithAlphaAndScales) {
  // 2 x 1 RGBA: white at alpha 128, red at alpha 255; then a third column fully transparent.
  std::vector<uint8_t> px = {255, 255, 255, 128, 255, 0, 0, 255, 9, 9, 9, 0};
  TPngPicture p;
  p.Image().CopyFromRGBA(3, 1, px.data());
  TBitmap target(6, 2, pf32bit);
  target.Canvas()->Brush()->SetColor(clBlack);
  target.Canvas()->FillRect(Rect(0, 0, 6, 2));
  p.Draw(*target.Canvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), TColor(RGB(128, 128, 128)));
  EXPECT_EQ(target.Canvas()->Pixels(1, 0), TColor(RGB(255, 0, 0)));
  EXPECT_EQ(target.Canvas()->Pixels(2, 0), clBlack);
  // Twice the size: each source pixel covers 2 x 2 destination pixels.
  target.Canvas()->FillRect(Rect(0, 0, 6, 2));
  p.Draw(*target.Canvas(), Rect(0, 0, 6, 2));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(target.Canvas()->Pixels(3, y), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(target.Canvas()->Pixels(1, y), TColor(RGB(128, 128, 128)));
    EXPECT_EQ(target.Canvas()->Pixels(5, y), clBlack);
  }
  // An empty rectangle draws nothing.
  target.Canvas()->FillRect(Rect(0, 0, 6, 2));
  p.Draw(*target.Canvas(), Rect(2, 0, 2, 2));
  EXPECT_EQ(target.Canvas()->Pixels(2, 0), clBlack);
}

TEST(PngPicture, KeyColourPaletteImageLeavesTheBackground) {
  // Palette entries red, green; entry 0 is the key colour. Pixels: 0, 1.
  TBytes file = PngFile({Ihdr(2, 1, 8, 3), Chunk("PLTE", {255, 0, 0, 0, 255, 0}), Chunk("tRNS", {0}),
                         Chunk("IDAT", Zlib({0, 0, 1})), Chunk("IEND", {})});
  TPngPicture p;
  LoadInto(p, file);
  EXPECT_EQ(p.TransparencyKind(), tkKeyColour);
  EXPECT_EQ(p.KeyColour(), TColor(RGB(255, 0, 0)));
  TBitmap target(2, 1, pf32bit);
  target.Canvas()->Brush()->SetColor(clBlue);
  target.Canvas()->FillRect(Rect(0, 0, 2, 1));
  p.Draw(*target.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(1, 0), TColor(RGB(0, 255, 0)));
}

TEST(PngPicture, AssignToBitmap) {
  struct {
    TBytes File;
    TPixelFormat Format;
  } cases[] = {
      {PngFile({Ihdr(3, 1, 8, 0), Chunk("IDAT", Zlib({0, 0, 128, 255})), Chunk("IEND", {})}), pf24bit},
      {PngFile({Ihdr(3, 1, 4, 3), Chunk("PLTE", {10, 20, 30, 40, 50, 60}), Chunk("IDAT", Zlib({0, 0x01, 0x00})), Chunk("IEND", {})}), pf4bit},
      {PngFile({Ihdr(3, 1, 1, 0), Chunk("IDAT", Zlib({0, 0xA0})), Chunk("IEND", {})}), pf1bit},
  };
  for (auto& c : cases) {
    TPngPicture p;
    LoadInto(p, c.File);
    TBitmap bmp;
    bmp.Assign(&p);
    EXPECT_EQ(bmp.PixelFormat(), c.Format);
    ASSERT_EQ(bmp.Width(), 3);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.Canvas()->Pixels(x, 0), p.ReadPixel(x, 0)) << "pixel " << x;
  }
}

TEST(PngPicture, AssignNilResizeAndRegistration) {
  TPngPicture p;
  p.Image().DeflateLevel = 2;
  p.Image().RowFilterSet = TFilters{rfPaeth};
  auto bmp = ScreenBitmap(3, 3);
  p.Assign(bmp.get());
  EXPECT_THROW(p.SetWidth(0), EPNGInvalidNewSize);
  p.SetWidth(5);
  EXPECT_EQ(p.Width(), 5);
  EXPECT_EQ(p.ReadPixel(2, 2), TColor(RGB(4, 10, 4)));
  p.Assign(nullptr);
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.Image().DeflateLevel, 2);
  EXPECT_EQ(p.Image().RowFilterSet, TFilters{rfPaeth});

  // Pictures find the class by the file's extension.
  std::string name = (std::filesystem::temp_directory_path() / ("orvalin_png_picture_reg_" + std::to_string(::getpid()) + ".png")).string();
  TPngPicture q;
  q.Assign(bmp.get());
  q.SaveToFile(name);
  TPicture pic;
  pic.LoadFromFile(name);
  std::filesystem::remove(name);
  ASSERT_NE(dynamic_cast<TPngPicture*>(pic.Graphic()), nullptr);
  EXPECT_EQ(pic.Width(), 3);
  EXPECT_NE(TPicture::GraphicFilter().find("Portable Network Graphics (*.png)"), std::string::npos);
}

}  // namespace

namespace {

// A stored window layout keeps a PNG picture as a PNG picture.
TEST(PngPicture, LayoutPictureDataKeepsThePngClass) {
  RegisterVisualClasses();
  auto bmp = ScreenBitmap(3, 2);
  TPicture pic;
  TPngPicture png;
  png.Assign(bmp.get());
  pic.SetGraphic(&png);
  std::string data = GetPropValue(&pic, "Data").AsString();
  ASSERT_EQ(data.substr(0, 4), std::string("png\0", 4));
  TPicture back;
  SetPropValue(&back, "Data", Variant(data));
  ASSERT_NE(dynamic_cast<TPngPicture*>(back.Graphic()), nullptr);
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Height(), 2);
  EXPECT_THROW(SetPropValue(&back, "Data", Variant(std::string("xyz\0abc", 7))), EReadError);
}

}  // namespace

namespace {

// A 16 x 2 palette picture: colour i is RGB(i, 255 - i, i / 3), pixel (x, y) has index x * 16 + y.
void LoadPalettePicture(TPngPicture& P) {
  TBitmap pal(16, 2, pf8bit);
  std::vector<COLORREF> colours(256);
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = RGB(i, 255 - i, i / 3);
  pal.SetPaletteColors(colours);
  for (int y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(pal.ScanLine(y));
    for (int x = 0; x < 16; ++x) row[x] = uint8_t(x * 16 + y);
  }
  P.Assign(&pal);
}

PALETTEENTRY PaletteEntryOf(HPALETTE Palette, UINT Index) {
  PALETTEENTRY e{};
  GetPaletteEntries(Palette, Index, 1, &e);
  return e;
}

TEST(PngPicturePalette, HandleFollowsTheColourTable) {
  TPngPicture empty;
  EXPECT_THROW((void)empty.Palette(), EPNGHeaderNotPresent);
  EXPECT_THROW(empty.SetPalette(nullptr), EPNGHeaderNotPresent);

  TPngPicture rgb;
  rgb.Assign(ScreenBitmap(4, 4).get());
  EXPECT_EQ(rgb.Palette(), nullptr);

  TPngPicture p;
  LoadPalettePicture(p);
  HPALETTE h = p.Palette();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(p.Palette(), h);  // kept until the picture changes
  const PALETTEENTRY e = PaletteEntryOf(h, 49);
  EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), RGB(49, 206, 16));

  // New colours: every index shows its new colour, the pixels keep their indices.
  LOGPALETTE lp;
  lp.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) lp.palPalEntry[i] = {BYTE(255 - i), BYTE(i), 7, 0};
  HPALETTE mine = CreatePalette(&lp);
  p.SetPalette(mine);
  EXPECT_EQ(p.ReadPixel(3, 1), TColor(RGB(255 - 49, 49, 7)));
  const PALETTEENTRY n = PaletteEntryOf(p.Palette(), 49);
  EXPECT_EQ(RGB(n.peRed, n.peGreen, n.peBlue), RGB(255 - 49, 49, 7));
  // the caller's palette stays usable
  EXPECT_EQ(PaletteEntryOf(mine, 0).peRed, 255);
  DeleteObject(ToObj(mine));
}

// Puts P on the platform's clipboard as its picture formats.
void CopyPictureToClipboard(TPngPicture& P) {
  UINT format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  P.SaveToClipboardFormat(format, data, palette);
  ASSERT_EQ(format, CF_BITMAP);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(format, data), data);
  if (palette) SetClipboardData(CF_PALETTE, palette);
  CloseClipboard();
}

TEST(PngPictureClipboard, PicturesGoThroughTheClipboardUnchanged) {
  struct Case {
    const char* Name;
    std::function<void(TPngPicture&)> Make;
    bool HasPalette;
  };
  const Case cases[] = {
      {"rgb", [](TPngPicture& P) { P.Assign(ScreenBitmap(20, 10).get()); }, false},
      {"palette", LoadPalettePicture, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TPngPicture p;
    k.Make(p);
    CopyPictureToClipboard(p);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(IsClipboardFormatAvailable(CF_PALETTE) != FALSE, k.HasPalette);
    // Read twice: the clipboard lends its bitmap and keeps it.
    for (int round = 0; round < 2; ++round) {
      TPngPicture q;
      q.LoadFromClipboardFormat(CF_BITMAP, GetClipboardData(CF_BITMAP), HPALETTE(GetClipboardData(CF_PALETTE)));
      ASSERT_EQ(q.Width(), p.Width());
      ASSERT_EQ(q.Height(), p.Height());
      for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) ASSERT_EQ(q.ReadPixel(x, y), p.ReadPixel(x, y)) << x << "," << y;
    }
  }
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
}

TEST(PngPictureClipboard, BadClipboardDataIsRefusedAndLosesNothing) {
  TPngPicture empty;
  UINT format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  EXPECT_THROW(empty.SaveToClipboardFormat(format, data, palette), EPNGHeaderNotPresent);
  EXPECT_EQ(data, nullptr);

  TPngPicture p;
  p.Assign(ScreenBitmap(6, 3).get());
  const TBytes before = SaveOf(p);
  TBitmap other(2, 2, pf24bit);
  struct Case {
    const char* Name;
    UINT Format;
    HANDLE Data;
  };
  const Case cases[] = {
      {"text format", CF_TEXT, other.Handle()},
      {"no bitmap", CF_BITMAP, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_THROW(p.LoadFromClipboardFormat(k.Format, k.Data, nullptr), EInvalidGraphic);
    EXPECT_EQ(SaveOf(p), before);
  }
  // the clipboard takes nothing while it is closed
  EXPECT_EQ(SetClipboardData(CF_BITMAP, other.Handle()), nullptr);
}

TEST(PngPictureCanvas, DrawingOnTheCanvasDrawsIntoThePicture) {
  // RGB: the drawn rectangle in its colour, the rest as it was, also in the saved file.
  TPngPicture p;
  p.Assign(ScreenBitmap(8, 6).get());
  const TColor corner = p.ReadPixel(0, 0);
  TCanvas& c = p.ImageCanvas();
  c.Brush()->SetColor(clRed);
  c.FillRect(Rect(2, 1, 5, 4));
  EXPECT_EQ(p.ReadPixel(3, 2), clRed);
  EXPECT_EQ(p.ReadPixel(0, 0), corner);
  TPngPicture reloaded;
  LoadInto(reloaded, SaveOf(p));
  EXPECT_EQ(reloaded.ReadPixel(4, 3), clRed);
  EXPECT_EQ(reloaded.ReadPixel(5, 3), p.ReadPixel(5, 3));

  // Resized, the same canvas covers the new size.
  p.SetWidth(12);
  c.Brush()->SetColor(clBlue);
  c.FillRect(Rect(10, 0, 12, 1));
  EXPECT_EQ(p.ReadPixel(11, 0), clBlue);
  EXPECT_EQ(p.ReadPixel(3, 2), clRed);

  // Palette: the nearest colour of the palette; untouched pixels keep their exact colours.
  TPngPicture q;
  LoadPalettePicture(q);
  const TColor kept = q.ReadPixel(0, 1);
  TCanvas& qc = q.ImageCanvas();
  qc.Brush()->SetColor(TColor(RGB(100, 154, 34)));  // nearest: entry 100 = RGB(100, 155, 33)
  qc.FillRect(Rect(5, 0, 6, 1));
  EXPECT_EQ(q.ReadPixel(5, 0), TColor(RGB(100, 155, 33)));
  EXPECT_EQ(q.ReadPixel(0, 1), kept);

  // Without a header there is nothing to draw into.
  TPngPicture empty;
  TCanvas& ec = empty.ImageCanvas();
  ec.Brush()->SetColor(clRed);
  ec.FillRect(Rect(0, 0, 4, 4));
  EXPECT_TRUE(empty.Empty());
}

}  // namespace

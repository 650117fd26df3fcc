/*
 * Presents the PNG codec's picture as a class-library graphic, passing pixels between it and
 * bitmaps, the clipboard, a palette handle, an editable canvas and the screen. The codec object
 * holds the real content; the palette handle and the canvas bitmap are caches derived from it.
 * Replacing the picture or its palette ends in Changed, which drops the first cache and refills
 * the second. Drawing on the canvas travels the other way: its change event compares the bitmap
 * with the last known pixels and writes the differences back. Draw turns codec rows into RGBA and
 * blends them over the destination, and AssignTo and the clipboard export build on it.
 */
#include "png/png_picture.h"

#include "classlib/picture_bound.h"
#include "platform/user/user.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TPngPicture::TPngPicture() = default;
TPngPicture::~TPngPicture() {
  FreePalette();
  // the canvas' bitmap goes before the picture it writes into
  if (FCanvasBitmap) FCanvasBitmap->Canvas()->OnChange = nullptr;
  FCanvasBitmap.reset();
}

// Both caches are brought up to date before the base class handles the change, so code reached
// from there sees the new palette and canvas.
void TPngPicture::Changed() {
  FreePalette();
  RefillImageCanvas();
  TGraphic::Changed();
}

// Clearing the handle makes a second call harmless and tells Palette() to build a new one on the
// next request.
void TPngPicture::FreePalette() {
  if (FPalette) DeleteObject(ToObj(FPalette));
  FPalette = nullptr;
}

void TPngPicture::WritePixel(int X, int Y, TColor Colour) {
  FImage.WritePixel(X, Y, ColorToRGB(Colour));
  // The codec ignores points outside the picture by itself, but ScanLine and FCanvasPixels would
  // be indexed out of range, hence the separate test. One pixel is patched here instead of
  // refilling the whole canvas.
  if (FCanvasBitmap && X >= 0 && Y >= 0 && X < FCanvasBitmap->Width() && Y < FCanvasBitmap->Height()) {
    // the canvas shows the pixel as the picture now holds it
    const uint32_t c = FImage.ReadPixel(X, Y);
    auto* row = static_cast<uint8_t*>(FCanvasBitmap->ScanLine(Y)) + size_t(X) * 4;
    // The colour is 0x00BBGGRR while the bitmap stores blue first: 0x00FF8000 gives the bytes FF,
    // 80, 00.
    row[0] = uint8_t(c >> 16), row[1] = uint8_t(c >> 8), row[2] = uint8_t(c);
    FCanvasPixels[size_t(Y) * size_t(FCanvasBitmap->Width()) + size_t(X)] = c;
  }
}

HPALETTE TPngPicture::Palette() {
  const TChunkIHDR& h = FImage.RequireHeader();
  if (!h.UsesPalette) return nullptr;
  if (!FPalette) {
    LOGPALETTE lp;
    // The table holds at most 256 entries, and a colour count of 0 still yields one entry.
    lp.palNumEntries = WORD(std::clamp<uint32_t>(h.ColourCount, 1, 256));
    for (uint32_t i = 0; i < lp.palNumEntries; ++i) {
      const png::TRGBQuad& q = h.ColourTable[i];
      lp.palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    FPalette = CreatePalette(&lp);
  }
  return FPalette;
}

void TPngPicture::SetPalette(HPALETTE Value) {
  const TChunkIHDR& h = FImage.RequireHeader();
  if (!h.UsesPalette || !Value) return;
  PALETTEENTRY entries[256];
  const UINT n = GetPaletteEntries(Value, 0, 256, entries);
  if (n == 0) return;
  std::vector<png::TRGBQuad> colours;
  // TRGBQuad lists blue first, whereas PALETTEENTRY lists red first, so the components are named
  // one by one.
  for (UINT i = 0; i < n; ++i) colours.push_back({entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
  FImage.InstallPalette(colours, true);
  Changed();
}

void TPngPicture::SaveToClipboardFormat(UINT& Format, HANDLE& Data, HPALETTE& APalette) {
  // Raises before any object is created; without a header, AssignTo would fall through to the base
  // class instead of drawing.
  FImage.RequireHeader();
  TBitmap bmp;
  AssignTo(&bmp);
  Format = CF_BITMAP;
  HPALETTE pal = bmp.Palette();  // the bitmap's own; the clipboard gets a copy
  APalette = nullptr;
  if (pal) {
    LOGPALETTE lp;
    lp.palNumEntries = WORD(GetPaletteEntries(pal, 0, 256, lp.palPalEntry));
    if (lp.palNumEntries > 0) APalette = CreatePalette(&lp);
  }
  // Releasing the handle passes the bitmap to the caller; otherwise bmp would take it along when
  // it goes out of scope.
  Data = bmp.ReleaseHandle();
}

void TPngPicture::LoadFromClipboardFormat(UINT Format, HANDLE Data, HPALETTE) {
  if (Format != CF_BITMAP || !Data) throw EInvalidGraphic("Unsupported clipboard format");
  // The clipboard keeps its bitmap: it is lent to a bitmap object only while it is copied.
  TBitmap lent, copy;
  lent.SetHandle(static_cast<HBITMAP>(Data));
  try {
    // The copy is complete before the picture is touched, so a failure here leaves the picture
    // unchanged. The handle is released on both paths, because lent must not dispose of the
    // clipboard's bitmap.
    copy.Assign(&lent);
  } catch (...) {
    lent.ReleaseHandle();
    throw;
  }
  lent.ReleaseHandle();
  CopyFromBitmap(copy);
  Changed();
}

TCanvas& TPngPicture::ImageCanvas() {
  if (!FCanvasBitmap) {
    FCanvasBitmap = std::make_unique<TBitmap>();
    FCanvasBitmap->SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas* canvas = FCanvasBitmap->Canvas();
    // The bitmap's own handler is kept and runs first; replacing it outright would cut the bitmap
    // off from its canvas' changes.
    canvas->OnChange = [this, bitmapChanged = canvas->OnChange](TObject* Sender) {
      if (bitmapChanged) bitmapChanged(Sender);
      TakeImageCanvasPixels();
    };
    RefillImageCanvas();
  }
  return *FCanvasBitmap->Canvas();
}

void TPngPicture::RefillImageCanvas() {
  if (!FCanvasBitmap) return;
  // Resizing and filling may fire the canvas' change event. While this flag is set
  // TakeImageCanvasPixels returns at once, so half-filled rows are not written into the picture.
  FRefilling = true;
  const bool has = FImage.HasHeaderChunk();
  const int w = has ? Width() : 0, h = has ? Height() : 0;
  FCanvasBitmap->SetSize(w, h);
  FCanvasPixels.assign(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(FCanvasBitmap->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint32_t c = FImage.ReadPixel(x, y);
      row[4 * x] = uint8_t(c >> 16), row[4 * x + 1] = uint8_t(c >> 8), row[4 * x + 2] = uint8_t(c);
      row[4 * x + 3] = 0;
      FCanvasPixels[size_t(y) * size_t(w) + size_t(x)] = c;
    }
  }
  FRefilling = false;
}

void TPngPicture::TakeImageCanvasPixels() {
  if (FRefilling || !FCanvasBitmap || !FImage.HasHeaderChunk()) return;
  const int w = FCanvasBitmap->Width(), h = FCanvasBitmap->Height();
  // With differing sizes, positions in the canvas no longer correspond to positions in the
  // picture, so nothing is taken.
  if (w != Width() || h != Height()) return;
  // GDI may batch drawing calls; flushing makes them land in the bitmap's memory before it is read
  // directly.
  GdiFlush();
  bool any = false;
  for (int y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(FCanvasBitmap->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint32_t c = uint32_t(row[4 * x + 2]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x]) << 16;
      uint32_t& was = FCanvasPixels[size_t(y) * size_t(w) + size_t(x)];
      // Only altered pixels are written, so those the drawing did not touch keep exactly what the
      // picture stores.
      if (c == was) continue;
      FImage.WritePixel(x, y, c);
      // Remembers the drawn colour, not the one the picture settled on. The bitmap still shows the
      // drawn colour, so the next pass finds no difference and does not write it again.
      was = c;
      any = true;
    }
  }
  if (any) {
    FreePalette();
    // The base method is called directly because this class's Changed would refill the canvas
    // while someone is still drawing on it.
    TGraphic::Changed();
  }
}

void TPngPicture::LoadFromStream(TStream& Stream) {
  FImage.LoadFromStream(Stream);
  Changed();
}

void TPngPicture::SaveToStream(TStream& Stream) { FImage.SaveToStream(Stream); }

void TPngPicture::Assign(TPersistent* Source) {
  if (!Source) {
    FImage.ResetImage();
    Changed();
  } else if (auto* png = dynamic_cast<TPngPicture*>(Source)) {
    // Assigning a picture to itself skips the copy, which would otherwise read from the object it
    // is replacing.
    if (png != this) FImage.CopyFromPNG(png->FImage);
    Changed();
  } else if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
    CopyFromBitmap(*bmp);
    Changed();
  } else {
    TGraphic::Assign(Source);
  }
}

// Does not announce the change; both callers, Assign and LoadFromClipboardFormat, call Changed
// afterwards.
void TPngPicture::CopyFromBitmap(TBitmap& Bitmap) {
  if (Bitmap.Empty()) {
    // A bitmap without pixels gives an empty picture.
    FImage.ResetImage();
    return;
  }
  TBitmap* src = &Bitmap;
  // Owns the converted bitmap until the end of the method, since the codec reads its rows through
  // a raw pointer.
  std::unique_ptr<TBitmap> converted;
  int bpp = 0;
  switch (Bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit: bpp = 1; break;
    case TPixelFormat::pf4bit: bpp = 4; break;
    case TPixelFormat::pf8bit: bpp = 8; break;
    case TPixelFormat::pf24bit: bpp = 24; break;
    case TPixelFormat::pf15bit: case TPixelFormat::pf16bit: case TPixelFormat::pfCustom:
      // High-colour bitmaps are read as 24-bit pixels, as the platform would convert them.
      converted = std::make_unique<TBitmap>();
      converted->Assign(&Bitmap);
      converted->SetPixelFormat(TPixelFormat::pf24bit);
      src = converted.get();
      bpp = 24;
      break;
    default: bpp = 32; break;
  }
  const uint32_t w = uint32_t(src->Width()), h = uint32_t(src->Height());
  std::vector<png::TRGBQuad> colours;
  // COLORREF is 0x00BBGGRR, so 0x00FF0000 becomes an entry with blue 255 and red and green 0.
  if (bpp <= 8)
    for (COLORREF c : src->PaletteColors())
      colours.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0});
  // Transparency is taken from the caller's bitmap, not from the 24-bit conversion.
  const bool transparent = Bitmap.Transparent();
  const uint32_t key = transparent ? ColorToRGB(Bitmap.TransparentColor()) & 0xFFFFFF : 0;
  // The codec reads the rows top-down straight from the bitmap, whose rows lie bottom-up.
  const auto* top = static_cast<const uint8_t*>(src->ScanLine(0));
  // With 32 bytes a row the stride is -32, and row 2 starts 64 bytes before the top row in memory.
  const ptrdiff_t stride = -ptrdiff_t(src->BytesPerScanLine());
  FImage.CopyFromBitmap({w, h, bpp, top, stride, colours.data(), uint32_t(colours.size())}, transparent, key);
}

TPixelFormat TPngPicture::BitmapPixelFormatFor() const {
  TChunkIHDR& h = FImage.RequireHeader();
  // Alpha pictures are blended when drawn into the bitmap, so the result needs plain colours
  // without a palette, whatever the bit depth.
  if (FImage.TransparencyKind() == tkAlpha) return TPixelFormat::pf24bit;
  switch (h.BitDepth) {
    case 1: return TPixelFormat::pf1bit;
    // Bitmaps have no 2-bit format, so such pictures move up to 4 bits.
    case 2: case 4: return TPixelFormat::pf4bit;
    case 8: case 16:
      // Colour type 0 is grey and 2 is RGB; 16-bit samples are also reduced to 8 bits a channel
      // here.
      if (h.ColourType == 0 || h.ColourType == 2) return TPixelFormat::pf24bit;
      if (h.ColourType == 3) return TPixelFormat::pf8bit;
      break;
  }
  throw Exception("");
}

void TPngPicture::AssignTo(TPersistent* Dest) {
  if (auto* png = dynamic_cast<TPngPicture*>(Dest)) {
    png->Assign(this);
    return;
  }
  if (auto* bmp = dynamic_cast<TBitmap*>(Dest); bmp && FImage.HasHeaderChunk()) {
    const TPixelFormat format = BitmapPixelFormatFor();
    // Format, size and palette are set before Draw, because drawing into a palette bitmap maps
    // each colour to the entries present at that moment.
    bmp->SetPixelFormat(format);
    bmp->SetSize(Width(), Height());
    if (format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit || format == TPixelFormat::pf8bit) {
      // The bitmap gets the picture's colours, so that drawing into it loses none.
      const TChunkIHDR& h = FImage.RequireHeader();
      const uint32_t n = 1u << (format == TPixelFormat::pf1bit ? 1 : format == TPixelFormat::pf4bit ? 4 : 8);
      std::vector<COLORREF> colours;
      for (uint32_t i = 0; i < n; ++i) {
        const png::TRGBQuad& q = h.ColourTable[i];
        colours.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
      }
      bmp->SetPaletteColors(colours);
    }
    Draw(*bmp->Canvas(), Rect(0, 0, Width(), Height()));
    if (FImage.TransparencyKind() == tkKeyColour) {
      bmp->SetTransparentColor(KeyColour());
      bmp->SetTransparent(true);
    }
    return;
  }
  TGraphic::AssignTo(Dest);
}

// Every kind of picture is drawn the same way: the destination rectangle is copied into a 32-bit
// work bitmap, each pixel is blended with its source pixel (opaque pixels replace it, key-colour and
// fully transparent pixels leave it), and the result is copied back. Destination pixel (i, j) takes
// source pixel (trunc(i / FactorX), trunc(j / FactorY)) when the rectangle is not the picture's size.
void TPngPicture::Draw(TCanvas& ACanvas, const TRect& R) {
  if (FImage.Empty() || !FImage.HasHeaderChunk()) return;
  // Swapped corners are put in order, so a rectangle from (10, 10) to (0, 0) draws upright at (0,
  // 0) and is not mirrored.
  TRect r(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom));
  const int w = r.Width(), h = r.Height();
  const int iw = Width(), ih = Height();
  // Besides having nothing to show, an empty picture would cause a division by zero in the factors
  // below.
  if (w == 0 || h == 0 || iw == 0 || ih == 0) return;
  const bool scaled = w != iw || h != ih;
  const double fx = double(w) / iw, fy = double(h) / ih;

  HDC dc = ACanvas.Handle();
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = mem ? CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  // Whatever was created is freed before the error is raised, as nothing else would release it.
  if (!mem || !dib || !bits) {
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    png::RaisePngError<EPNGOutMemory>(png::EPNGOutMemoryText);
  }
  HGDIOBJ old = SelectObject(mem, ToObj(dib));
  BitBlt(mem, 0, 0, w, h, dc, r.Left, r.Top, SRCCOPY);
  auto* px = static_cast<uint8_t*>(bits);
  std::vector<int> sourceColumn(static_cast<size_t>(w));
  // Worked out once for all rows. A picture 2 pixels wide drawn 4 wide has factor 2, giving
  // columns 0, 0, 1, 1; the minimum guards against rounding past the last column.
  for (int i = 0; i < w; ++i) sourceColumn[size_t(i)] = scaled ? std::min(iw - 1, int(std::trunc(i / fx))) : i;
  // The source rows are made one at a time as the destination rows reach them, so drawing holds one
  // 32-bit copy of the drawn area and none of the whole picture.
  std::vector<uint8_t> srcRow(size_t(iw) * 4);
  // No row has number -1, so the first pass always converts one. When enlarging, consecutive
  // destination rows that share a source row reuse it.
  int madeRow = -1;
  for (int j = 0; j < h; ++j) {
    const int sy = scaled ? std::min(ih - 1, int(std::trunc(j / fy))) : j;
    if (sy != madeRow) {
      FImage.RowToRGBA(uint32_t(sy), srcRow.data());
      madeRow = sy;
    }
    const uint8_t* srow = srcRow.data();
    uint8_t* d = px + size_t(j) * size_t(w) * 4;
    for (int i = 0; i < w; ++i, d += 4) {
      const uint8_t* s = srow + size_t(sourceColumn[size_t(i)]) * 4;
      const unsigned a = s[3];
      if (a == 0) continue;
      if (a == 255) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        continue;
      }
      // Adding 255 before the shift keeps full white intact: with alpha 128 over white, 255 * 128
      // + 255 + 127 * 255 = 65280, which shifts down to 255.
      d[0] = uint8_t((s[2] * a + 255 + (255 - a) * d[0]) >> 8);
      d[1] = uint8_t((s[1] * a + 255 + (255 - a) * d[1]) >> 8);
      d[2] = uint8_t((s[0] * a + 255 + (255 - a) * d[2]) >> 8);
    }
  }
  BitBlt(dc, r.Left, r.Top, w, h, mem, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while selected into a device context, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

static_assert(png::MaxPngDecodedBytes == MaxPictureBytes && png::PngDrawnBytesPerPixel == PictureBytesPerPixel,
              "a PNG picture is bounded as the other pictures are");

void RegisterPngPicture() {
  // A static local is initialised once, so repeated calls register the format a single time.
  static const bool done = [] {
    TPicture::RegisterFileFormat("png", "Portable Network Graphics", [] { return std::make_unique<TPngPicture>(); });
    return true;
  }();
  (void)done;
}

namespace {
// Known to TPicture from the start of every program that links the picture class.
const bool PngPictureRegistered = (RegisterPngPicture(), true);
}  // namespace

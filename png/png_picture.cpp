#include "png/png_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TPngPicture::TPngPicture() = default;
TPngPicture::~TPngPicture() = default;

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
    if (png != this) FImage.CopyFromPNG(png->FImage);
    Changed();
  } else if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
    CopyFromBitmap(*bmp);
    Changed();
  } else {
    TGraphic::Assign(Source);
  }
}

void TPngPicture::CopyFromBitmap(TBitmap& Bitmap) {
  if (Bitmap.Empty()) {
    // A bitmap without pixels gives an empty picture.
    FImage.ResetImage();
    return;
  }
  TBitmap* src = &Bitmap;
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
  // Rows top-down for the codec.
  const size_t stride = size_t(src->BytesPerScanLine());
  std::vector<uint8_t> rows(stride * h);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(rows.data() + stride * y, src->ScanLine(int(y)), stride);
  std::vector<png::TRGBQuad> colours;
  if (bpp <= 8)
    for (COLORREF c : src->PaletteColors())
      colours.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0});
  const bool transparent = Bitmap.Transparent();
  const uint32_t key = transparent ? ColorToRGB(Bitmap.TransparentColor()) & 0xFFFFFF : 0;
  FImage.CopyFromBitmap({w, h, bpp, rows.data(), stride, colours.data(), uint32_t(colours.size())}, transparent, key);
}

TPixelFormat TPngPicture::BitmapPixelFormatFor() const {
  TChunkIHDR& h = FImage.RequireHeader();
  if (FImage.TransparencyKind() == tkAlpha) return TPixelFormat::pf24bit;
  switch (h.BitDepth) {
    case 1: return TPixelFormat::pf1bit;
    case 2: case 4: return TPixelFormat::pf4bit;
    case 8: case 16:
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
  TRect r(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom));
  const int w = r.Width(), h = r.Height();
  const int iw = Width(), ih = Height();
  if (w == 0 || h == 0 || iw == 0 || ih == 0) return;
  const std::vector<uint8_t> src = FImage.ToRGBA();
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
  if (!mem || !dib || !bits) {
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    png::RaisePngError<EPNGOutMemory>(png::EPNGOutMemoryText);
  }
  HGDIOBJ old = SelectObject(mem, ToObj(dib));
  BitBlt(mem, 0, 0, w, h, dc, r.Left, r.Top, SRCCOPY);
  auto* px = static_cast<uint8_t*>(bits);
  std::vector<int> sourceColumn(static_cast<size_t>(w));
  for (int i = 0; i < w; ++i) sourceColumn[size_t(i)] = scaled ? std::min(iw - 1, int(std::trunc(i / fx))) : i;
  for (int j = 0; j < h; ++j) {
    const int sy = scaled ? std::min(ih - 1, int(std::trunc(j / fy))) : j;
    const uint8_t* srow = src.data() + size_t(sy) * size_t(iw) * 4;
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
      d[0] = uint8_t((s[2] * a + 255 + (255 - a) * d[0]) >> 8);
      d[1] = uint8_t((s[1] * a + 255 + (255 - a) * d[1]) >> 8);
      d[2] = uint8_t((s[0] * a + 255 + (255 - a) * d[2]) >> 8);
    }
  }
  BitBlt(dc, r.Left, r.Top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

void RegisterPngPicture() {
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

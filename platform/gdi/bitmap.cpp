// Bitmaps and DIB sections of 1, 4, 8, 16, 24 and 32 bits, palettes and row conversion.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

// Returns the pixel as 0xRRGGBB with the top byte zero, whatever the depth. Depths up to 8 yield
// an index that is looked up in the palette; an index past its end gives black, except that 1-bit
// pixels fall back to black and white. Neither x nor y is checked here.
uint32_t Surface::Get(int x, int y) const {
  const uint8_t* r = Row(y);
  switch (Bpp) {
    case 32: return reinterpret_cast<const uint32_t*>(r)[x] & 0xFFFFFF;
    case 24: return uint32_t(r[x * 3]) | (uint32_t(r[x * 3 + 1]) << 8) | (uint32_t(r[x * 3 + 2]) << 16);
    case 16: {
      uint16_t v = uint16_t(r[x * 2] | (r[x * 2 + 1] << 8));
      // Five bits per channel are widened by repeating the top bits in the low ones, so full
      // intensity stays full: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
      uint32_t b = (v & 31) << 3, g = ((v >> 5) & 31) << 3, rr = ((v >> 10) & 31) << 3;
      b |= b >> 5;
      g |= g >> 5;
      rr |= rr >> 5;
      return b | (g << 8) | (rr << 16);
    }
    default: break;
  }
  int idx;
  // Packed pixels run from the high bits down: at 4 bits an even x is the high half of its byte,
  // at 1 bit x = 10 is bit 5 of byte 1.
  if (Bpp == 8) idx = r[x];
  else if (Bpp == 4) idx = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
  else idx = (r[x >> 3] >> (7 - (x & 7))) & 1;
  if (Palette && idx < PaletteCount) {
    const RGBQUAD& q = Palette[idx];
    return uint32_t(q.rgbBlue) | (uint32_t(q.rgbGreen) << 8) | (uint32_t(q.rgbRed) << 16);
  }
  if (Bpp == 1) return idx ? 0xFFFFFF : 0;
  return 0;
}

// Maps a colour to the palette entry with the smallest sum of squared channel differences; on a
// tie the lowest index wins. Without a palette a 1-bit surface splits by brightness and other
// depths get index 0.
int Surface::NearestIndex(uint32_t rgb) const {
  if (!Palette || PaletteCount == 0) {
    if (Bpp == 1) {
      // Green counts twice, so the sum runs from 0 to 1020 and the split lies at 510: grey 127
      // gives 508 and index 0, grey 128 gives 512 and index 1.
      int lum = int(rgb & 0xFF) + int((rgb >> 8) & 0xFF) * 2 + int((rgb >> 16) & 0xFF);
      return lum >= 2 * 255 ? 1 : 0;
    }
    return 0;
  }
  rgb &= 0xFFFFFF;
  // The last answer is kept because neighbouring pixels often share a colour, which saves a search
  // over up to 256 entries. It is keyed by the colour alone, so it holds only while the palette
  // entries stay as they were. This const method writes that cache.
  if (rgb == NearestRgb) return NearestFound;
  int best = 0;
  // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first entry is
  // taken at once.
  int bestD = 1 << 30;
  int b = int(rgb & 0xFF), g = int((rgb >> 8) & 0xFF), r = int((rgb >> 16) & 0xFF);
  for (int i = 0; i < PaletteCount; ++i) {
    int d = (Palette[i].rgbRed - r) * (Palette[i].rgbRed - r) +
            (Palette[i].rgbGreen - g) * (Palette[i].rgbGreen - g) +
            (Palette[i].rgbBlue - b) * (Palette[i].rgbBlue - b);
    if (d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  NearestRgb = rgb;
  NearestFound = best;
  return best;
}

// The inverse of Get, with loss below 24 bits: 16-bit pixels drop the low three bits of each
// channel, and indexed pixels take the nearest palette entry. At 32 bits the top byte is written
// as zero, so an alpha value stored there is lost.
void Surface::Put(int x, int y, uint32_t rgb) const {
  uint8_t* r = Row(y);
  switch (Bpp) {
    case 32: reinterpret_cast<uint32_t*>(r)[x] = rgb & 0xFFFFFF; return;
    case 24:
      r[x * 3] = uint8_t(rgb);
      r[x * 3 + 1] = uint8_t(rgb >> 8);
      r[x * 3 + 2] = uint8_t(rgb >> 16);
      return;
    case 16: {
      uint16_t v = uint16_t(((rgb & 0xFF) >> 3) | (((rgb >> 11) & 31) << 5) | (((rgb >> 19) & 31) << 10));
      r[x * 2] = uint8_t(v);
      r[x * 2 + 1] = uint8_t(v >> 8);
      return;
    }
    default: break;
  }
  int idx = NearestIndex(rgb);
  if (Bpp == 8) r[x] = uint8_t(idx);
  else if (Bpp == 4) {
    int sh = (x & 1) ? 0 : 4;
    // Pixels that share the byte must survive, so only this pixel's bits are cleared before the
    // new index is merged in.
    r[x >> 1] = uint8_t((r[x >> 1] & ~(15 << sh)) | ((idx & 15) << sh));
  } else {
    int sh = 7 - (x & 7);
    r[x >> 3] = uint8_t((r[x >> 3] & ~(1 << sh)) | ((idx & 1) << sh));
  }
}

// Gives a view on the bitmap's own memory, not a copy, and drawing through it changes the bitmap
// even though this method is const. The pixel and palette pointers are borrowed: the view must not
// outlive the bitmap, nor a reallocation of its storage or palette.
Surface Bitmap::MakeSurface() const {
  Surface s;
  s.Width = Width;
  s.Height = Height;
  s.Bpp = Bpp;
  uint8_t* base = const_cast<uint8_t*>(Storage.data());
  if (BottomUp) {
    // Row 0 of a surface is the top of the picture, which a bottom-up bitmap stores last. With a
    // stride of 8 and 3 rows, Row0 is base + 16 and the pitch -8, so drawing code needs no case
    // for the direction.
    s.Row0 = base + ptrdiff_t(Stride) * (Height - 1);
    s.Pitch = -Stride;
  } else {
    s.Row0 = base;
    s.Pitch = Stride;
  }
  s.Palette = Palette.empty() ? nullptr : Palette.data();
  s.PaletteCount = int(Palette.size());
  return s;
}

// Bytes in one row, padded to a multiple of four: 3 pixels of 24 bits take 9 bytes and occupy 12.
// The sum is done in bits, so the width has to be bounded first; at the 0x8000 pixels accepted in
// this file it stays far inside an int.
int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

namespace {

bool ValidBpp(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// The colours of a bitmap that brings no table of its own; depths above 8 get an empty one. Stored
// pixels are indexes into this order, so reordering entries would recolour pictures.
std::vector<RGBQUAD> DefaultPalette(int bpp) {
  std::vector<RGBQUAD> p;
  auto add = [&](int r, int g, int b) {
    RGBQUAD q;
    q.rgbRed = BYTE(r);
    q.rgbGreen = BYTE(g);
    q.rgbBlue = BYTE(b);
    p.push_back(q);
  };
  if (bpp == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bpp == 4) {
    const int c[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
                          {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},  {255, 255, 0},
                          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& e : c) add(e[0], e[1], e[2]);
  } else if (bpp == 8) {
    // A cube of 6 * 6 * 6 = 216 colours in steps of 51, then 40 greys from 0 to 255, which fills
    // the 256 entries exactly.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    for (int i = 0; i < 40; ++i) add(i * 255 / 39, i * 255 / 39, i * 255 / 39);
  }
  return p;
}

// The common constructor behind the creating functions: pixels start as zero bytes, and null means
// too large or out of memory. The bitmap belongs to the caller until it is registered. Width and
// height must be positive and already limited.
Bitmap* NewBitmap(int w, int h, int bpp, bool dib, bool bottomUp) {
  auto* b = new Bitmap;
  b->Width = w;
  b->Height = h;
  b->Bpp = bpp;
  b->IsDib = dib;
  b->BottomUp = bottomUp;
  b->Stride = DibStride(w, bpp);
  // A gigabyte of pixels is far beyond any picture the program makes; refuse instead of
  // letting the allocation take the machine down.
  if (uint64_t(b->Stride) * uint64_t(h) > (uint64_t(1) << 30)) {
    delete b;
    return nullptr;
  }
  if (!b->Storage.Allocate(size_t(b->Stride) * size_t(h))) {
    delete b;
    return nullptr;
  }
  if (bpp <= 8) b->Palette = DefaultPalette(bpp);
  return b;
}

// Reads a BITMAPINFO's palette into Out for bit depths up to 8.
void ReadPalette(const BITMAPINFO* Info, UINT Usage, int bpp, std::vector<RGBQUAD>& Out) {
  if (bpp > 8) return;
  int n = int(Info->bmiHeader.biClrUsed);
  // Zero stands for a full table, and a count that does not fit the depth is treated the same: at
  // 4 bits both 0 and 300 give 16 entries.
  if (n <= 0 || n > (1 << bpp)) n = 1 << bpp;
  Out.assign(Info->bmiColors, Info->bmiColors + n);
  for (auto& q : Out) q.rgbReserved = 0;
  (void)Usage;
}

}  // namespace

// Below this size the allocator's own zeroed blocks are cheaper than a mapping of their own.
constexpr size_t MappedPixelsFrom = size_t(256) << 10;

namespace {

constexpr size_t HugePage = size_t(2) << 20;

// What a mapping of Bytes takes, the same when it is made and when it is given back. Pictures of
// screen size are mapped in whole 2 MB pages: a 1920x1080 picture (7.9 MB) would otherwise end in
// almost 2 MB of small pages, hundreds of page faults at its first paint.
size_t MappedLength(size_t Bytes) {
  return Bytes >= HugePage ? (Bytes + HugePage - 1) & ~(HugePage - 1) : (Bytes + 4095) & ~size_t(4095);
}

void* MapPixelPages(size_t Bytes) {
  // Pictures of screen size are offered 2 MB pages on a 2 MB boundary: the first paint then
  // takes a handful of page faults instead of thousands.
  const bool large = Bytes >= HugePage;
  // mmap promises only small-page alignment, so 2 MB more are mapped and the ends cut off. If 10
  // MB for an 8 MB picture start 0.5 MB past a boundary, 1.5 MB go at the front and 0.5 MB at the
  // back. Exactly MappedLength bytes remain, the length that is later unmapped.
  const size_t extra = large ? HugePage : 0;
  const size_t len = MappedLength(Bytes);
  void* raw = mmap(nullptr, len + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  if (large) {
    const uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t(HugePage) - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + len + extra;
    if (end > aligned + len) munmap(reinterpret_cast<void*>(aligned + len), end - (aligned + len));
    start = aligned;
    // This is advice to the kernel; its result is ignored because the mapping works with small
    // pages as well.
    madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);
  }
  return reinterpret_cast<void*>(start);
}

}  // namespace

// Memory for pixels whose content the caller must set: small blocks come from malloc and are not
// cleared. Failure throws instead of returning null, and a request for 0 bytes takes one, since
// malloc(0) may return null.
void* AllocatePixelPages(size_t Bytes) {
  void* p = Bytes >= MappedPixelsFrom ? MapPixelPages(Bytes) : std::malloc(Bytes ? Bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Bytes must be the size given to AllocatePixelPages, because it alone decides between munmap and
// free and sets the length to unmap. Null is ignored.
void FreePixelPages(void* Block, size_t Bytes) {
  if (!Block) return;
  if (Bytes >= MappedPixelsFrom)
    munmap(Block, MappedLength(Bytes));
  else
    std::free(Block);
}

// Replaces the block with a zeroed one; earlier pixels are gone even when this fails, and the
// object is then empty. Anonymous mappings arrive zeroed from the kernel, so only the small path
// needs calloc.
bool ZeroedPixels::Allocate(size_t Bytes) {
  Release();
  if (Bytes >= MappedPixelsFrom) {
    FData = static_cast<uint8_t*>(MapPixelPages(Bytes));
    if (!FData) return false;
    FMapped = true;
  } else {
    FData = static_cast<uint8_t*>(std::calloc(Bytes ? Bytes : 1, 1));
    if (!FData) return false;
    FMapped = false;
  }
  FSize = Bytes;
  return true;
}

// FMapped records which allocator made the block, and FSize must still hold the requested size,
// from which the mapped length is computed again. Clearing the fields makes a second call
// harmless.
void ZeroedPixels::Release() {
  if (FData) {
    if (FMapped)
      munmap(FData, MappedLength(FSize));
    else
      std::free(FData);
  }
  FData = nullptr;
  FSize = 0;
  FMapped = false;
}

// Lays a surface over pixels the caller owns, in the layout Info describes; nothing is copied but
// the palette. That goes into pal, which the surface points to, so pal has to live as long as the
// surface. A positive biHeight means the bottom row comes first in memory. The header is not
// checked here.
Surface SurfaceOver(const void* Bits, const BITMAPINFO* Info, int& w, int& h, std::vector<RGBQUAD>& pal) {
  Surface s;
  const BITMAPINFOHEADER& bh = Info->bmiHeader;
  w = bh.biWidth;
  h = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
  int stride = DibStride(w, bh.biBitCount);
  s.Width = w;
  s.Height = h;
  s.Bpp = bh.biBitCount;
  uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(Bits));
  if (bh.biHeight > 0) {
    s.Row0 = base + ptrdiff_t(stride) * (h - 1);
    s.Pitch = -stride;
  } else {
    s.Row0 = base;
    s.Pitch = stride;
  }
  ReadPalette(Info, DIB_RGB_COLORS, bh.biBitCount, pal);
  s.Palette = pal.empty() ? nullptr : pal.data();
  s.PaletteCount = int(pal.size());
  return s;
}

// The bounds keep stride and size arithmetic in range, and the lower limit on biHeight lets
// callers negate it without overflow. A negative height is valid and means top-down rows, while a
// negative width is refused.
bool ValidInfo(const BITMAPINFO* Info) {
  if (!Info) return false;
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 0x8000 || h.biHeight > 0x8000 || h.biHeight < -0x8000)
    return false;
  if (!ValidBpp(h.biBitCount)) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 32 || h.biBitCount == 16)))
    return false;
  return true;
}

// Expects an Info that passed ValidInfo. The default palette set by NewBitmap is replaced by the
// one in Info, which may be shorter.
Bitmap* NewDib(const BITMAPINFO* Info, UINT Usage) {
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  Bitmap* b = NewBitmap(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount, true, h.biHeight > 0);
  if (b) ReadPalette(Info, Usage, h.biBitCount, b->Palette);
  return b;
}

}  // namespace gdi

using namespace gdi;

// Makes a top-down bitmap, rounding odd depths up to the next supported one: 0 becomes 1, 15
// becomes 16. A zero width or height yields a 1 by 1 monochrome bitmap instead of an error.
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits) {
  if (Width < 0 || Height < 0 || Planes != 1 || Width > 0x8000 || Height > 0x8000) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  int bpp = BitCount <= 1 ? 1 : BitCount <= 4 ? 4 : BitCount <= 8 ? 8 : BitCount <= 16 ? 16 : BitCount <= 24 ? 24 : 32;
  if (Width == 0 || Height == 0) {
    Width = Height = 1;
    bpp = 1;
  }
  Bitmap* b = NewBitmap(Width, Height, bpp, false, false);
  if (!b) {
    Fail(kNotEnoughMemory);
    return nullptr;
  }
  if (Bits) {
    // Caller rows are WORD-aligned.
    int src = ((Width * bpp + 15) / 16) * 2;
    const uint8_t* s = static_cast<const uint8_t*>(Bits);
    // Rows are copied one at a time because the paddings differ: 10 monochrome pixels take 2 bytes
    // in the caller's rows and 4 in the bitmap's.
    for (int y = 0; y < Height; ++y)
      std::memcpy(b->Storage.data() + size_t(y) * b->Stride, s + size_t(y) * src, size_t(std::min(src, b->Stride)));
  }
  return reinterpret_cast<HBITMAP>(Register(b));
}

// Gives 32 bits whatever the DC, unless a memory DC holds a 1-bit bitmap, which gives 1. To get
// colour for a memory DC, the caller must pass a DC that has no monochrome bitmap selected.
HBITMAP CreateCompatibleBitmap(HDC Dc, int Width, int Height) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  if (Width < 0 || Height < 0 || Width > 0x8000 || Height > 0x8000) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  int bpp = 32;
  if (dc->Type == DCKind::Memory) {
    if (auto* sel = As<Bitmap>(dc->S.Bitmap, Kind::Bitmap)) bpp = sel->Bpp == 1 ? 1 : 32;
  }
  if (Width == 0 || Height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  Bitmap* b = NewBitmap(Width, Height, bpp, false, false);
  if (!b) {
    Fail(kNotEnoughMemory);
    return nullptr;
  }
  return reinterpret_cast<HBITMAP>(Register(b));
}

HBITMAP CreateDIBSection(HDC Dc, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset) {
  // Cleared before the checks, so the caller finds null there after every failure.
  if (Bits) *Bits = nullptr;
  if (!ValidInfo(Info) || Section) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  Bitmap* b = NewDib(Info, Usage);
  if (!b) {
    Fail(kNotEnoughMemory);
    return nullptr;
  }
  // The caller gets the bitmap's own memory, not a copy; it ends with the bitmap. For a positive
  // biHeight its first row is the bottom of the picture.
  if (Bits) *Bits = b->Storage.data();
  return reinterpret_cast<HBITMAP>(Register(b));
}

// The header supplies only the size: the depth follows the DC, or is 32 without one. Initial
// pixels are converted by SetDIBits, and a negative height is turned positive for the new bitmap.
HBITMAP CreateDIBitmap(HDC Dc, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits, const BITMAPINFO* Info,
                       UINT Usage) {
  if (!Header || Header->biWidth <= 0 || Header->biHeight == 0) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  int h = Header->biHeight < 0 ? -Header->biHeight : Header->biHeight;
  HBITMAP bm = Dc ? CreateCompatibleBitmap(Dc, Header->biWidth, h) : CreateBitmap(Header->biWidth, h, 1, 32, nullptr);
  if (bm && (Init & CBM_INIT) && Bits && Info) SetDIBits(Dc, bm, 0, UINT(h), Bits, Info, Usage);
  return bm;
}

// Works in three ways. A bit count of 0 fills in the header and returns 1; a null Bits with a bit
// count set fills in size and colour table and returns the height; otherwise rows are copied out
// and their number returned.
int GetDIBits(HDC Dc, HBITMAP Bmp, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage) {
  auto* b = As<Bitmap>(Bmp, Kind::Bitmap);
  if (!b || !Info) {
    Fail(b ? kInvalidParameter : kInvalidHandle);
    return 0;
  }
  BITMAPINFOHEADER& h = Info->bmiHeader;
  if (h.biBitCount == 0 || !Bits) {
    // Query: describe the bitmap.
    if (h.biBitCount == 0) {
      h.biWidth = b->Width;
      h.biHeight = b->Height;
      h.biPlanes = 1;
      h.biBitCount = WORD(b->Bpp);
      h.biCompression = BI_RGB;
      h.biSizeImage = DWORD(b->Stride) * DWORD(b->Height);
      h.biClrUsed = 0;
      return 1;
    }
    h.biWidth = b->Width;
    if (h.biHeight == 0) h.biHeight = b->Height;
    h.biSizeImage = DWORD(DibStride(b->Width, h.biBitCount)) * DWORD(b->Height);
    if (h.biBitCount <= 8) {
      std::vector<RGBQUAD> pal = (b->Bpp == h.biBitCount && !b->Palette.empty()) ? b->Palette : DefaultPalette(h.biBitCount);
      std::copy(pal.begin(), pal.end(), Info->bmiColors);
    }
    return int(b->Height);
  }
  if (!ValidBpp(h.biBitCount) || h.biWidth != b->Width) {
    Fail(kInvalidParameter);
    return 0;
  }
  if (h.biBitCount <= 8) {
    std::vector<RGBQUAD> pal = (b->Bpp == h.biBitCount && !b->Palette.empty()) ? b->Palette : DefaultPalette(h.biBitCount);
    std::copy(pal.begin(), pal.end(), Info->bmiColors);
    h.biClrUsed = DWORD(pal.size());
  }
  int w, hh;
  std::vector<RGBQUAD> pal;
  BITMAPINFO tmp = *Info;
  int dstRows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (dstRows > b->Height) dstRows = b->Height;
  tmp.bmiHeader.biHeight = h.biHeight < 0 ? -int(Lines) : int(Lines);
  if (Lines == 0) return 0;
  Surface d = SurfaceOver(Bits, &tmp, w, hh, pal);
  Surface s = b->MakeSurface();
  int copied = 0;
  // Line indexes count from the bottom of the picture.
  for (UINT i = 0; i < Lines; ++i) {
    int fromBottom = int(Start + i);
    if (fromBottom >= b->Height) break;
    int sy = b->Height - 1 - fromBottom;
    int dy = hh - 1 - int(i);
    if (s.Bpp == d.Bpp && (s.Bpp > 8 || s.PaletteCount == d.PaletteCount)) {
      std::memcpy(d.Row(dy), s.Row(sy), size_t(DibStride(b->Width, s.Bpp)));
    } else {
      // Differing formats meet in the 24-bit colour that Get returns and Put reduces again.
      for (int x = 0; x < b->Width; ++x) d.Put(x, dy, s.Get(x, sy));
    }
    ++copied;
  }
  return copied;
}

// Writes rows into the bitmap, counted from the bottom as in GetDIBits, and converts each pixel to
// the bitmap's depth and palette. Rows above the top end the loop, so the result can be less than
// Lines.
int SetDIBits(HDC Dc, HBITMAP Bmp, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
  auto* b = As<Bitmap>(Bmp, Kind::Bitmap);
  if (!b || !Bits || !ValidInfo(Info)) {
    Fail(b ? kInvalidParameter : kInvalidHandle);
    return 0;
  }
  BITMAPINFO tmp = *Info;
  tmp.bmiHeader.biHeight = Info->bmiHeader.biHeight < 0 ? -int(Lines) : int(Lines);
  if (Lines == 0) return 0;
  int w, hh;
  std::vector<RGBQUAD> pal;
  Surface s = SurfaceOver(Bits, &tmp, w, hh, pal);
  Surface d = b->MakeSurface();
  int copied = 0;
  // Widths may differ here: extra source pixels are dropped, and bitmap pixels to the right of a
  // narrower source keep their value.
  int cw = std::min(w, b->Width);
  for (UINT i = 0; i < Lines; ++i) {
    int fromBottom = int(Start + i);
    if (fromBottom >= b->Height) break;
    int dy = b->Height - 1 - fromBottom;
    int sy = hh - 1 - int(i);
    for (int x = 0; x < cw; ++x) d.Put(x, dy, s.Get(x, sy));
    ++copied;
  }
  return copied;
}

// Copies entries of the bitmap selected in the DC, stopping at the end of its table: Start 250 and
// Count 10 on 256 entries give 6. Bitmaps above 8 bits have no table and give 0.
UINT GetDIBColorTable(HDC Dc, UINT Start, UINT Count, RGBQUAD* Colors) {
  DC* dc = gdi::GetDC(Dc);
  auto* b = dc ? As<Bitmap>(dc->S.Bitmap, Kind::Bitmap) : nullptr;
  if (!b || !Colors) return 0;
  UINT n = 0;
  for (UINT i = Start; i < b->Palette.size() && n < Count; ++i) Colors[n++] = b->Palette[i];
  return n;
}

// Overwrites existing entries and cannot lengthen the table. Pixels keep their indexes, so the
// picture changes colour without being redrawn. The DC is invalidated after the entries are in
// place.
UINT SetDIBColorTable(HDC Dc, UINT Start, UINT Count, const RGBQUAD* Colors) {
  DC* dc = gdi::GetDC(Dc);
  auto* b = dc ? As<Bitmap>(dc->S.Bitmap, Kind::Bitmap) : nullptr;
  if (!b || !Colors) return 0;
  UINT n = 0;
  for (UINT i = Start; i < b->Palette.size() && n < Count; ++i) b->Palette[i] = Colors[n++];
  dc->Invalidate();
  return n;
}

BOOL GetBitmapDimensionEx(HBITMAP Bmp, SIZE* Size) {
  auto* b = As<Bitmap>(Bmp, Kind::Bitmap);
  if (!b || !Size) return FALSE;
  *Size = b->Dimension;
  return TRUE;
}

// The dimension is a note kept for the caller; it does not touch the pixel width or height. Old
// receives the previous value before it is overwritten.
BOOL SetBitmapDimensionEx(HBITMAP Bmp, int X, int Y, SIZE* Old) {
  auto* b = As<Bitmap>(Bmp, Kind::Bitmap);
  if (!b) return FALSE;
  if (Old) *Old = b->Dimension;
  b->Dimension = SIZE{X, Y};
  return TRUE;
}

// Exposes the live pixels without copying. Bits is the top row, and Stride is negative for a
// bottom-up bitmap, so callers must step by the signed value.
bool GdiGetBitmapPixels(HBITMAP Bmp, GdiPixels* Out) {
  auto* b = As<Bitmap>(Bmp, Kind::Bitmap);
  if (!b || !Out) return false;
  Surface s = b->MakeSurface();
  Out->Bits = s.Row0;
  Out->Width = s.Width;
  Out->Height = s.Height;
  Out->Stride = int(s.Pitch);
  Out->BitsPerPixel = s.Bpp;
  return true;
}

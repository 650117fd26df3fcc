/*
 * Holds a PNG picture as an ordered list of chunks and moves it between streams, files, bitmaps,
 * RGBA buffers and single pixels. The IHDR chunk at index 0 also owns the decoded pixels, the
 * colour table and the alpha planes, so almost every method starts from Header(). Loading and the
 * copy methods first empty the list through ResetImage and then append chunks in file order, and
 * saving writes that list back in the same order. The gamma tables are shared by the pixel readers
 * and the key colour test. Without a header, queries answer zero or empty, while operations that
 * cannot go on raise through RequireHeader.
 */
#include "png/png_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace png;

TPngImage::TPngImage() { ResetGammaTables(); }

TPngImage::~TPngImage() = default;

void TPngImage::ResetGammaTables() {
  for (int i = 0; i < 256; ++i) GammaLookup[i] = GammaReverse[i] = uint8_t(i);
}

bool TPngImage::GammaIsIdentity() const {
  for (int i = 0; i < 256; ++i)
    if (GammaLookup[i] != i || GammaReverse[i] != i) return false;
  return true;
}

// Emptying the list also drops the header and the pixels it owns, so pointers from DibRow or
// AlphaRow must not be kept across this call.
void TPngImage::ResetImage() {
  ResetGammaTables();
  ChunkList.Clear();
  InflatedTextBytes = 0;
}

// --- header access ---

TChunkIHDR* TPngImage::Header() const { return dynamic_cast<TChunkIHDR*>(ChunkList.ChunkAt(0)); }

bool TPngImage::HasHeaderChunk() const { return Header() != nullptr; }

// For callers that need a header: raises instead of returning null, so the reference can be used
// without a check.
TChunkIHDR& TPngImage::RequireHeader() const {
  TChunkIHDR* h = Header();
  if (!h) RaisePngError<EPNGHeaderNotPresent>(EPNGHeaderNotPresentText);
  return *h;
}

// Both results are 0 when there is no header.
void TPngImage::RowGeometry(uint32_t& RowBytes, uint32_t& FilterStride) const {
  TChunkIHDR* h = Header();
  RowBytes = h ? RowBytesFor(h->Width, h->ColourType, h->BitDepth) : 0;
  FilterStride = h ? FilterStrideFor(h->ColourType, h->BitDepth) : 0;
}

uint32_t TPngImage::Width() const {
  TChunkIHDR* h = Header();
  return h ? h->Width : 0;
}

uint32_t TPngImage::Height() const {
  TChunkIHDR* h = Header();
  return h ? h->Height : 0;
}

// Grey and RGB images can only have a key colour. A palette image with a tRNS chunk counts as a
// key colour when SingleKey is set and as alpha otherwise. Types 4 and 6 carry their own alpha, so
// tRNS is not consulted for them.
TPNGTransparencyKind TPngImage::TransparencyKind() const {
  TChunkIHDR& h = RequireHeader();
  TChunktRNS* t = ChunkList.FindChunk<TChunktRNS>();
  switch (h.ColourType) {
    case 0: case 2: return t ? tkKeyColour : tkNone;
    case 3: return t ? (t->SingleKey ? tkKeyColour : tkAlpha) : tkNone;
    case 4: case 6: return tkAlpha;
    default: return tkNone;
  }
}

// A result of 0 can mean that there is no tRNS chunk, so TransparencyKind has to be asked to tell
// whether a key exists.
uint32_t TPngImage::KeyColour() const {
  TChunktRNS* t = ChunkList.FindChunk<TChunktRNS>();
  return t ? t->GetKeyColour() : 0;
}

// --- streams and files ---

void TPngImage::LoadFromStream(TStream& Stream) {
  // The old picture is dropped before the signature is checked, so a failed load does not bring it
  // back.
  ResetImage();
  uint8_t sig[8];
  if (Stream.Read(sig, 8) != 8 || std::memcmp(sig, PngSignature, 8) != 0)
    RaisePngError<EPNGInvalidFileHeader>(EPNGInvalidFileHeaderText);
  bool hasIdat = false;
  TChunkType type;
  uint32_t n = 0;
  do {
    ++n;
    uint8_t head[8];
    int32_t got = Stream.Read(head, 8);
    if (got != 8) RaisePngError<EPngUnexpectedEnd>(EPngUnexpectedEndText);
    // A chunk starts with a big-endian length of four bytes and a type of four bytes; the length
    // covers the body only, not the CRC after it.
    uint32_t length = GetBE32(head);
    type = TChunkType(reinterpret_cast<const char*>(head + 4));
    if (n == 1 && !(type == TChunkType("IHDR"))) RaisePngError<EPNGIHDRNotFirst>(EPNGIHDRNotFirstText);
    // One header; the palette and the transparency describe the image data, so they come before it.
    if (n > 1 && type == TChunkType("IHDR")) RaisePngError<EPngInvalidIHDR>(EPngInvalidIHDRText);
    if (hasIdat && (type == TChunkType("PLTE") || type == TChunkType("tRNS")))
      RaisePngError<EPNGInvalidPalette>(EPNGInvalidPaletteText);
    // Lengths of 2^31 and more are not valid in a PNG stream; they cannot fit what is left of it either.
    if (length > 0x7FFFFFFFu) RaisePngError<EPngUnexpectedEnd>(EPngUnexpectedEndText);
    if (type == TChunkType("cHRM") || (type == TChunkType("IDAT") && hasIdat)) {
      // Chromaticities are not used; image data after the part already decoded is not image data.
      int64_t left = Stream.Size() - Stream.Position();
      // The extra 4 is the CRC. The sum is made in 64 bits, and it is compared with what is left
      // before seeking, so a truncated chunk is reported here rather than skipped past the end.
      if (int64_t(length) + 4 > left) RaisePngError<EPngUnexpectedEnd>(EPngUnexpectedEndText);
      Stream.Seek(int64_t(length) + 4, TSeekOrigin::soCurrent);
      // A skipped chunk is not counted. It was at least the second one, so n is still above 1 on
      // the next turn and the IHDR checks keep working. The continue goes to the loop condition,
      // which holds because neither skipped type is IEND.
      --n;
      continue;
    }
    // Set before the body is read, so the check after the loop accepts the image even when
    // ReadBody ends the loading at this chunk.
    if (type == TChunkType("IDAT")) hasIdat = true;
    TChunk* chunk = ChunkList.Append(NewChunkForType(this, type));
    // An exact TChunk means that no special class exists for the type. That is accepted for
    // ancillary chunks, which stay in the list, but a critical one makes the picture undecodable.
    if (typeid(*chunk) == typeid(TChunk) && type.IsCritical())
      RaisePngError<EPNGUnknownCriticalChunk>(EPNGUnknownCriticalChunkText);
    // A false result ends the loading early without an error, provided that an IDAT was met.
    if (!chunk->ReadBody(Stream, type, length)) break;
  } while (!(type == TChunkType("IEND")));
  if (!hasIdat) RaisePngError<EPNGNoImageData>(EPNGNoImageDataText);
}

void TPngImage::SaveToStream(TStream& Stream) {
  Stream.WriteBuffer(PngSignature, 8);
  for (uint32_t i = 0; i < ChunkList.Count(); ++i) ChunkList.ChunkAt(i)->WriteChunk(Stream);
}

// The file is read completely first, so if that raises, the current picture is still there.
void TPngImage::LoadFromFile(const std::string& FileName) {
  TMemoryStream m;
  m.LoadFromFile(FileName);
  LoadFromStream(m);
}

void TPngImage::SaveToFile(const std::string& FileName) {
  TMemoryStream m;
  SaveToStream(m);
  // Written beside the target and renamed, so a failure never leaves a half-written file behind.
  m.SaveToFile(FileName);
}

// --- copying ---

void TPngImage::CopyFromPNG(const TPngImage& Source) {
  InterlaceMode = Source.InterlaceMode;
  SetIdatDataLimit(Source.IdatDataLimit());
  DeflateLevel = Source.DeflateLevel;
  RowFilterSet = Source.RowFilterSet;
  ResetImage();
  // Copying in list order keeps IHDR at index 0, where Header() looks for it. Each new chunk is
  // created with this image as its owner, then filled from its counterpart.
  for (uint32_t i = 0; i < Source.ChunkList.Count(); ++i) {
    const TChunk* s = Source.ChunkList.ChunkAt(i);
    TChunk* c = ChunkList.Append(s->NewInstance(this));
    c->AssignChunk(*s);
  }
}

void TPngImage::CopyFromBitmap(const TPngBitmapSource& Source, bool Transparent, uint32_t KeyColour) {
  const int bpp = Source.BitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
    throw EInvalidGraphic("Unsupported bitmap format");
  // Format and size are checked before ResetImage, so a refused bitmap leaves the current picture
  // unchanged.
  CheckPngSize(Source.Width, Source.Height);
  ResetImage();
  if (Source.Width == 0 || Source.Height == 0) return;  // no pixels: an empty picture
  auto header = std::make_unique<TChunkIHDR>(this);
  TChunkIHDR& h = *header;
  // The list takes over the chunk, but the object does not move, so h stays valid.
  ChunkList.Append(std::move(header));
  h.Width = Source.Width;
  h.Height = Source.Height;
  // Bitmaps of 1, 4 and 8 bits become palette images of the same depth; 24 and 32 bits both become
  // RGB with 8 bits a sample.
  h.BitDepth = uint8_t(bpp < 16 ? bpp : 8);
  h.ColourType = bpp < 16 ? 3 : 2;
  h.AllocateImage();
  for (uint32_t y = 0; y < h.Height; ++y) {
    const uint8_t* s = Source.Bits + Source.Stride * ptrdiff_t(y);
    uint8_t* d = h.DibRow(y);
    if (bpp < 16) {
      std::memcpy(d, s, RowBytesFor(h.Width, 3, h.BitDepth));
    } else {
      // Source pixels are 3 or 4 bytes wide. The first three are copied in their order and the
      // fourth byte of a 32-bit pixel is dropped.
      const int step = bpp / 8;
      for (uint32_t x = 0; x < h.Width; ++x, s += step, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
  }
  if (h.UsesPalette) {
    // The palette always gets its full size, for example 16 entries for 4 bits, so every index in
    // the pixels has an entry. Entries the source does not supply become black.
    uint32_t n = 1u << bpp;
    for (uint32_t i = 0; i < n; ++i) h.ColourTable[i] = i < Source.ColourCount && Source.Colours ? Source.Colours[i] : png::TRGBQuad{};
    for (auto& q : h.ColourTable) q.rgbReserved = 0;
    h.ColourCount = n;
    auto plte = std::make_unique<TChunkPLTE>(this);
    plte->PaletteCount = n;
    // Chunks are appended as IHDR, PLTE, tRNS, IDAT, IEND, because LoadFromStream refuses a
    // palette or transparency that follows the image data.
    ChunkList.Append(std::move(plte));
  }
  if (Transparent) {
    auto* t = static_cast<TChunktRNS*>(ChunkList.Append(std::make_unique<TChunktRNS>(this)));
    t->SetKeyColour(KeyColour);
  }
  ChunkList.Append(std::make_unique<TChunkIDAT>(this));
  ChunkList.Append(std::make_unique<TChunkIEND>(this));
}

void TPngImage::CopyFromRGBA(uint32_t W, uint32_t H, const uint8_t* Pixels) {
  CheckPngSize(W, H);
  bool opaque = true;
  // Stops at the first pixel that is not opaque; a fully opaque picture is stored as type 2,
  // without alpha.
  for (size_t i = 0, n = size_t(W) * H; i < n && opaque; ++i) opaque = Pixels[4 * i + 3] == 255;
  ResetImage();
  auto header = std::make_unique<TChunkIHDR>(this);
  TChunkIHDR& h = *header;
  ChunkList.Append(std::move(header));
  h.Width = W;
  h.Height = H;
  h.BitDepth = 8;
  h.ColourType = opaque ? 2 : 6;
  h.AllocateImage();
  for (uint32_t y = 0; y < H; ++y) {
    const uint8_t* s = Pixels + size_t(W) * 4 * y;
    uint8_t* d = h.DibRow(y);
    uint8_t* a = h.AlphaRow(y);
    for (uint32_t x = 0; x < W; ++x, s += 4, d += 3) {
      // The rows hold blue, green, red, so red and blue change places.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (a) a[x] = s[3];
    }
  }
  ChunkList.Append(std::make_unique<TChunkIDAT>(this));
  ChunkList.Append(std::make_unique<TChunkIEND>(this));
}

namespace {

// Reads the B-bit field X of a packed row, leftmost pixel in the highest bits. For B = 4 and X = 3
// the bit offset is 12, so it takes byte 1 with shift 0, the low half. B must be 1, 2, 4 or 8, so
// that no field crosses a byte.
inline unsigned FieldAt(const uint8_t* Row, uint32_t X, unsigned B) {
  if (B == 8) return Row[X];
  uint32_t bit = X * B;
  return (Row[bit >> 3] >> (8 - B - (bit & 7))) & ((1u << B) - 1);
}

}  // namespace

// Rows come top first with no padding, four bytes a pixel; without a header the result is empty.
std::vector<uint8_t> TPngImage::ToRGBA() const {
  TChunkIHDR* h = Header();
  if (!h) return {};
  std::vector<uint8_t> out(size_t(h->Width) * h->Height * 4);
  for (uint32_t y = 0; y < h->Height; ++y) RowToRGBA(y, out.data() + size_t(y) * h->Width * 4);
  return out;
}

// The caller provides room for 4 * Width bytes at o. Without a header, or for a row beyond the
// height, nothing is written there.
void TPngImage::RowToRGBA(uint32_t y, uint8_t* o) const {
  TChunkIHDR* hp = Header();
  if (!hp || y >= hp->Height) return;
  const TChunkIHDR& h = *hp;
  TChunktRNS* t = ChunkList.FindChunk<TChunktRNS>();
  const uint8_t* av = t ? t->AlphaValues.data() : nullptr;
  // The grey key is a big-endian 16-bit value in the first two bytes of the tRNS data.
  const unsigned key16 = av ? (unsigned(av[0]) << 8 | av[1]) : 0;
  const uint8_t* dib = h.DibRow(y);
  const uint8_t* lo = h.LowByteRow(y);
  const uint8_t* a = h.AlphaRow(y);
  for (uint32_t x = 0; x < h.Width; ++x, o += 4) {
    switch (h.ColourType) {
      case 0: case 3: {
        unsigned v = FieldAt(dib, x, unsigned(h.BitsPerPixel));
        const png::TRGBQuad& q = h.ColourTable[v];
        o[0] = q.rgbRed;
        o[1] = q.rgbGreen;
        o[2] = q.rgbBlue;
        if (h.ColourType == 3) {
          o[3] = av ? av[v] : 255;
        } else {
          // Brings the stored value back to the scale of the key. At 16 bits the row has the high
          // byte and lo the low one: 0x12 and 0x34 give 0x1234. Two-bit grey is kept in 4-bit
          // fields as 0, 5, 10 or 15, so dividing by 5 gives 0 to 3.
          unsigned sample = h.BitDepth == 16 ? (v << 8 | lo[x]) : h.BitDepth == 2 ? v / 5 : v;
          o[3] = av && sample == key16 ? 0 : 255;
        }
        break;
      }
      case 2: case 6: {
        const uint8_t* p = dib + 3 * size_t(x);
        o[0] = p[2];
        o[1] = p[1];
        o[2] = p[0];
        // Colour type 6 has its alpha; an RGB image with a key colour got its verdicts while decoding.
        if (a) {
          o[3] = a[x];
        } else if (av && h.ColourType == 2) {
          // Without an alpha plane the key is compared here. Its samples are 16 bits wide, so the
          // high bytes must be 0, and the low bytes go through GammaLookup because the stored
          // pixels already have their gamma applied.
          o[3] = av[0] == 0 && av[2] == 0 && av[4] == 0 && p[2] == GammaLookup[av[1]] &&
                         p[1] == GammaLookup[av[3]] && p[0] == GammaLookup[av[5]]
                     ? 0
                     : 255;
        } else {
          o[3] = 255;
        }
        break;
      }
      case 4:
        // Grey with alpha takes its gamma through the grey palette, as grey without alpha.
        o[0] = o[1] = o[2] = h.ColourTable[dib[x]].rgbRed;
        o[3] = a[x];
        break;
      default: break;
    }
  }
}

// --- pixels, palette, size ---

uint32_t TPngImage::ReadPixel(int X, int Y) const {
  // The result has red in the low byte, then green, then blue. A position outside the picture
  // gives 0, the same value as black.
  TChunkIHDR* h = Header();
  if (!h || X < 0 || Y < 0 || uint32_t(X) >= h->Width || uint32_t(Y) >= h->Height) return 0;
  const uint8_t* row = h->DibRow(uint32_t(Y));
  switch (h->ColourType) {
    case 0: case 3: {
      unsigned b = unsigned(h->BitsPerPixel);
      unsigned v = FieldAt(row, uint32_t(X), b);
      if (h->ColourType == 3) {
        TChunkPLTE* p = ChunkList.FindChunk<TChunkPLTE>();
        // A palette entry has red in bits 16 to 23, so the channels are swapped on return: with
        // identity gamma 0xFF8000 becomes 0x0080FF.
        uint32_t e = p ? p->PaletteEntry(v) : 0;
        return uint32_t(GammaLookup[(e >> 16) & 0xFF]) | uint32_t(GammaLookup[(e >> 8) & 0xFF]) << 8 |
               uint32_t(GammaLookup[e & 0xFF]) << 16;
      }
      // Spreads the grey over 0 to 255: one bit gives 0 or 255, and a 4-bit 15 gives 15 * 17 =
      // 255.
      unsigned g = b == 1 ? 255 * v : b == 4 ? v * 17 : v;
      uint8_t level = GammaLookup[g & 0xFF];
      return uint32_t(level) * 0x010101u;
    }
    case 4: return uint32_t(GammaLookup[row[X]]) * 0x010101u;
    case 2: case 6: {
      const uint8_t* p = row + 3 * size_t(X);
      return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    default: return 0;
  }
}

// Colour has the layout that ReadPixel returns. Positions outside the picture are ignored, and the
// alpha planes are not changed.
void TPngImage::WritePixel(int X, int Y, uint32_t Colour) {
  TChunkIHDR* h = Header();
  if (!h || X < 0 || Y < 0 || uint32_t(X) >= h->Width || uint32_t(Y) >= h->Height) return;
  uint8_t* row = h->DibRow(uint32_t(Y));
  int r = Colour & 0xFF, g = (Colour >> 8) & 0xFF, b = (Colour >> 16) & 0xFF;
  switch (h->ColourType) {
    case 0: case 3: {
      // The nearest colour of the colour table.
      uint32_t best = 0, bestDist = UINT32_MAX;
      // Bounded by the field width as well as the table, so the chosen index fits into the pixel.
      uint32_t n = std::min<uint32_t>(h->ColourCount, 1u << h->BitsPerPixel);
      for (uint32_t i = 0; i < n; ++i) {
        const png::TRGBQuad& q = h->ColourTable[i];
        uint32_t d = uint32_t((q.rgbRed - r) * (q.rgbRed - r) + (q.rgbGreen - g) * (q.rgbGreen - g) +
                              (q.rgbBlue - b) * (q.rgbBlue - b));
        // The strict comparison keeps the lowest index among equally near colours.
        if (d < bestDist) {
          bestDist = d;
          best = i;
        }
      }
      unsigned bits = unsigned(h->BitsPerPixel);
      if (bits == 8) {
        row[X] = uint8_t(best);
      } else {
        uint32_t bit = uint32_t(X) * bits;
        unsigned sh = 8 - bits - (bit & 7);
        // The mask covers just this pixel's bits, so its neighbours in the byte survive. With 4
        // bits and X = 3 it is 0x0F and the high half stays.
        uint8_t m = uint8_t(((1u << bits) - 1) << sh);
        row[bit >> 3] = uint8_t((row[bit >> 3] & ~m) | ((best << sh) & m));
      }
      break;
    }
    // Grey with alpha takes its level from the red channel alone.
    case 4: row[X] = uint8_t(r); break;
    case 2: case 6: {
      uint8_t* p = row + 3 * size_t(X);
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      break;
    }
    default: break;
  }
}

// Raises without a header and does nothing for an image that does not use a palette.
void TPngImage::InstallPalette(const std::vector<png::TRGBQuad>& Palette, bool CopyToColourTable) {
  TChunkIHDR& h = RequireHeader();
  if (!h.UsesPalette) return;
  if (CopyToColourTable) h.PaletteToDibColours(Palette);
}

// Crops or extends the canvas without scaling; the top left corner stays in place.
void TPngImage::ResizeImage(int NewWidth, int NewHeight) {
  if (NewWidth < 1 || NewHeight < 1) RaisePngError<EPNGInvalidNewSize>(EPNGInvalidNewSizeText);
  CheckPngSize(uint64_t(NewWidth), uint64_t(NewHeight));
  TChunkIHDR& h = RequireHeader();
  const uint32_t w = uint32_t(NewWidth), hh = uint32_t(NewHeight);
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, rounded up to 128,
  // which makes 16 bytes.
  const uint32_t stride = uint32_t(((uint64_t(h.BitsPerPixel) * w + 31) & ~uint64_t(31)) / 8);
  const uint32_t keepRows = std::min(hh, h.Height), keepBytes = std::min(stride, h.RowStride);
  const uint32_t keepCols = std::min(w, h.Width);
  // Rows are stored bottom up, so the offset of a row depends on the height. With 3 rows, row 0
  // starts at two strides; old and new blocks therefore each need their own height.
  auto rowOf = [](const TZeroBlock& B, uint32_t Stride, uint32_t Height, uint32_t Y) {
    return B.Data() + size_t(Stride) * (Height - 1 - Y);
  };
  TZeroBlock dib(size_t(stride) * hh);
  for (uint32_t y = 0; y < keepRows; ++y)
    std::memcpy(rowOf(dib, stride, hh, y), rowOf(h.DibBits, h.RowStride, h.Height, y), keepBytes);
  if (h.LowBytePlane) {
    TZeroBlock lo(size_t(stride) * hh);
    for (uint32_t y = 0; y < keepRows; ++y)
      std::memcpy(rowOf(lo, stride, hh, y), rowOf(h.LowBytePlane, h.RowStride, h.Height, y), keepBytes);
    h.LowBytePlane = std::move(lo);
  }
  // Alpha planes run top down with one byte a pixel and no padding, unlike the colour rows.
  // Filling with 255 first makes the added area opaque.
  auto resizeAlpha = [&](TZeroBlock& Plane) {
    if (!Plane) return;
    TZeroBlock p(size_t(w) * hh);
    std::memset(p.Data(), 255, p.Size());
    for (uint32_t y = 0; y < keepRows; ++y) std::memcpy(p.Data() + size_t(w) * y, Plane.Data() + size_t(h.Width) * y, keepCols);
    Plane = std::move(p);
  };
  resizeAlpha(h.AlphaPlane);
  resizeAlpha(h.AlphaLowPlane);
  // The new stride and size are stored last, because the copies above still read the old ones from
  // the header.
  h.DibBits = std::move(dib);
  h.RowStride = stride;
  h.Width = w;
  h.Height = hh;
}

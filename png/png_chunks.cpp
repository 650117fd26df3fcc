/*
 * Reads, holds and writes the chunks of a PNG image. NewChunkForType picks the class for a
 * four-letter type; its ReadBody first lets TChunk take in the raw bytes and check the CRC, then
 * decodes them into fields. WriteChunk goes the other way: it rebuilds ChunkData from the fields
 * and passes it to EmitChunk. Chunks reach each other through FOwner, above all its ChunkList,
 * whose first item must be the IHDR, and its gamma tables. The IHDR also owns the pixel planes and
 * the colour table, so it has to be read before PLTE and tRNS, and a gAMA affects only palettes
 * read after it.
 */
#include "png/png_chunks.h"

#include <sys/mman.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/gdi/zeroed_pixels.h"
#include "png/png_image.h"

namespace png {

// --- CRC, byte helpers, blocks ---

uint32_t PngCrcUpdate(uint32_t Crc, const void* Buffer, size_t Length) {
  // zlib's crc32 is the same reflected 0xEDB88320 CRC with the register inverted on entry and exit.
  uLong c = ~Crc & 0xFFFFFFFFu;
  // Crc and the result are the bare register, without the final inversion. The ~ on both sides
  // cancels zlib's own, so calls can be chained: a start of 0xFFFFFFFF becomes 0, zlib's initial
  // value, and each result can be fed into the next call.
  const Bytef* p = static_cast<const Bytef*>(Buffer);
  while (Length > 0) {
    // uInt may be narrower than size_t, so long buffers go to zlib in pieces of at most 1 GB.
    uInt n = Length > 0x40000000u ? 0x40000000u : uInt(Length);
    c = crc32(c, p, n);
    p += n;
    Length -= n;
  }
  return ~uint32_t(c);
}

// The CRC covers the type letters and the data but not the length field. Both ReadBody and
// EmitChunk use it, so what is written passes the check when read again.
uint32_t ChunkCrc(const char* Type, const uint8_t* Data, size_t Length) {
  uint32_t c = PngCrcUpdate(0xFFFFFFFFu, Type, 4);
  if (Length > 0) c = PngCrcUpdate(c, Data, Length);
  return c ^ 0xFFFFFFFFu;
}

// A stream may return fewer bytes than asked for, so reading goes on until Count is used up. A
// result of zero or below before that means the data ended early and raises an error; the part
// already read stays in Buffer.
void ReadExact(TStream& Stream, void* Buffer, size_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    int32_t want = Count > 0x40000000u ? 0x40000000 : int32_t(Count);
    int32_t got = Stream.Read(p, want);
    if (got <= 0) RaisePngError<EPngUnexpectedEnd>(EPngUnexpectedEndText);
    p += got;
    Count -= size_t(got);
  }
}

// From this size on a block is a picture of about screen size (1920x1080 at 24 bits is 6 MB).
constexpr size_t PixelPagesFrom = size_t(2) << 20;

// The source of the memory depends on size: 64 MB and up is mapped directly, 2 MB up to that comes
// from the pixel pages, the rest from the heap. FFrom records the choice because Release has to
// give the memory back the same way.
TZeroBlock::TZeroBlock(size_t Size) {
  if (Size >= (size_t(1) << 26)) {
    // Anonymous pages are zero until written and cost nothing before that, so a header announcing a huge
    // image costs nothing until its rows arrive.
    void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) RaisePngError<EPNGOutMemory>(EPNGOutMemoryText);
    FData = static_cast<uint8_t*>(p);
    FFrom = TFrom::Reserved;
  } else if (Size >= PixelPagesFrom) {
    // A picture of screen size takes whole 2 MB pages, as the drawing layer's bitmaps do: filling
    // it then costs a few page faults instead of one for every 4 KB.
    try {
      FData = static_cast<uint8_t*>(gdi::AllocatePixelPages(Size));
    } catch (const std::bad_alloc&) {
      // Turned into the PNG error so that callers meet the same exception whichever source ran
      // out.
      RaisePngError<EPNGOutMemory>(EPNGOutMemoryText);
    }
    FFrom = TFrom::PixelPages;
  } else {
    // Smaller blocks come from the heap, which keeps recently freed memory warm for the next picture.
    FData = static_cast<uint8_t*>(std::calloc(Size ? Size : 1, 1));
    if (!FData) RaisePngError<EPNGOutMemory>(EPNGOutMemoryText);
  }
  FSize = Size;
}

// Afterwards the block is empty and marked Heap, so a second Release only calls free(nullptr),
// which does nothing.
void TZeroBlock::Release() {
  switch (FFrom) {
    case TFrom::Reserved: munmap(FData, FSize); break;
    case TFrom::PixelPages: gdi::FreePixelPages(FData, FSize); break;
    case TFrom::Heap: std::free(FData); break;
  }
  FData = nullptr;
  FSize = 0;
  FFrom = TFrom::Heap;
}

// Assigning an empty block is how ReleaseImage frees a plane. Without the self test, Release would
// destroy the very data about to be taken over. Other ends up empty and marked Heap, so the memory
// has one owner and is released once.
TZeroBlock& TZeroBlock::operator=(TZeroBlock&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = Other.FData;
    FSize = Other.FSize;
    FFrom = Other.FFrom;
    Other.FData = nullptr;
    Other.FSize = 0;
    Other.FFrom = TFrom::Heap;
  }
  return *this;
}

std::string ZlibErrorText(int Code) {
  switch (Code) {
    case -6: return "incompatible version (-6)";
    case -5: return "buffer error (-5)";
    case -4: return "insufficient memory (-4)";
    case -3: return "data error (-3)";
    case -2: return "stream error (-2)";
    case -1: return "file error (-1)";
    case 0: return "(0)";
    case 1: return "stream end (1)";
    case 2: return "need dictionary (2)";
    default: return "(" + std::to_string(Code) + ")";
  }
}

void RaiseZlibError(int Code) { throw EPNGZLIBError(std::string(EPNGZLIBErrorText) + ZlibErrorText(Code)); }

// --- geometry ---

uint32_t RowBytesFor(uint32_t Pixels, uint8_t ColourType, uint8_t BitDepth) {
  // The product is formed in 64 bits so that it can't wrap before the division. Depths below 8
  // round up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2. The other types have 8 or
  // 16 bits per sample and divide evenly: 10 RGB pixels at 16 bits give 60. These are packed rows,
  // without the padding that RowStride has.
  uint64_t p = Pixels, d = BitDepth;
  switch (ColourType) {
    case 0: case 3: return uint32_t((p * d + 7) / 8);
    case 2: return uint32_t(p * d * 3 / 8);
    case 4: return uint32_t(p * d * 2 / 8);
    case 6: return uint32_t(p * d * 4 / 8);
    default: return 0;
  }
}

// Distance in bytes from a byte to its counterpart in the pixel to the left, never less than 1 for
// the valid types because pixels smaller than a byte are filtered bytewise. RGB at 16 bits gives 3
// * 16 / 8 = 6, grey with alpha at 8 bits gives 8 / 4 = 2.
uint32_t FilterStrideFor(uint8_t ColourType, uint8_t BitDepth) {
  switch (ColourType) {
    case 0: return BitDepth == 16 ? 2 : 1;
    case 3: return 1;
    case 2: return 3u * BitDepth / 8;
    case 4: return BitDepth / 4u;
    case 6: return BitDepth / 2u;
    default: return 0;
  }
}

// --- registry ---

namespace {

using TChunkFactory = std::unique_ptr<TChunk> (*)(TPngImage*);

struct TChunkClassEntry {
  TChunkType Type;
  TChunkFactory Create;
};

// Gives each chunk class a plain function of the same signature, which lets the table below store
// constructors as pointers.
template <class T>
std::unique_ptr<TChunk> Make(TPngImage* Owner) { return std::make_unique<T>(Owner); }

// Looked up in this order; the first class whose type matches is constructed.
const TChunkClassEntry ChunkClassRegistry[] = {
    {"IEND", Make<TChunkIEND>}, {"IHDR", Make<TChunkIHDR>}, {"IDAT", Make<TChunkIDAT>},
    {"PLTE", Make<TChunkPLTE>}, {"gAMA", Make<TChunkgAMA>}, {"tRNS", Make<TChunktRNS>},
    {"pHYs", Make<TChunkpHYs>}, {"tIME", Make<TChunktIME>}, {"tEXt", Make<TChunktEXt>},
    {"zTXt", Make<TChunkzTXt>},
};

}  // namespace

std::unique_ptr<TChunk> NewChunkForType(TPngImage* Owner, const TChunkType& Type) {
  std::unique_ptr<TChunk> chunk;
  for (const auto& e : ChunkClassRegistry)
    if (e.Type == Type) {
      chunk = e.Create(Owner);
      break;
    }
  // A type without a class of its own becomes a plain TChunk that holds its bytes undecoded. Its
  // type is known only here, so ChunkType is set after construction, and EmitChunk later writes
  // that type.
  if (!chunk) chunk = std::make_unique<TChunk>(Owner);
  chunk->ChunkType = Type;
  return chunk;
}

// --- text buffers ---

bool InflateTextBuffer(const uint8_t* Input, size_t InputSize, std::string& Output, std::string& ErrorText,
                       size_t Limit) {
  // On success Output holds the whole text. After a failure it may hold a part of it, or nothing
  // when the limit was hit, so it must be used only when the result is true.
  Output.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    ErrorText = z.msg ? z.msg : "inflateInit";
    return false;
  }
  z.next_in = const_cast<Bytef*>(Input);
  z.avail_in = uInt(InputSize);
  uint8_t window[4096];
  for (;;) {
    z.next_out = window;
    z.avail_out = sizeof window;
    int r = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR lands here too, as with empty input, where inflate can make no progress. So does
    // a stream that asks for a preset dictionary.
    if (r != Z_OK && r != Z_STREAM_END) {
      ErrorText = z.msg ? z.msg : ZlibErrorText(r);
      inflateEnd(&z);
      return false;
    }
    const size_t produced = sizeof window - z.avail_out;
    // Output.size() never exceeds Limit, so the subtraction can't wrap. With a Limit of 10000, two
    // full windows make 8192 and leave 1808; a third full window of 4096 is refused before it is
    // appended.
    if (produced > Limit - Output.size()) {
      ErrorText = TextInflateLimitText;
      inflateEnd(&z);
      Output.clear();
      return false;
    }
    Output.append(reinterpret_cast<char*>(window), produced);
    if (r == Z_STREAM_END) break;
    // Room left in the window means inflate had no more output waiting, so with the input used up
    // nothing can follow. If the window is exactly full, another round is needed to find out.
    if (z.avail_in == 0 && z.avail_out != 0) {  // the stream ends before the compressed text does
      ErrorText = ZlibErrorText(Z_BUF_ERROR);
      inflateEnd(&z);
      return false;
    }
  }
  inflateEnd(&z);
  return true;
}

// ErrorText comes before Output here, the reverse of InflateTextBuffer. Both are std::string&, so
// the compiler does not notice when they are swapped.
bool DeflateTextBuffer(const uint8_t* Input, size_t InputSize, int Level, std::string& ErrorText, std::string& Output) {
  Output.clear();
  z_stream z{};
  if (deflateInit(&z, Level) != Z_OK) {
    ErrorText = z.msg ? z.msg : "deflateInit";
    return false;
  }
  z.next_in = const_cast<Bytef*>(Input);
  z.avail_in = uInt(InputSize);
  uint8_t window[4096];
  for (;;) {
    z.next_out = window;
    z.avail_out = sizeof window;
    // All input is present from the start, so every call asks to finish. Until Z_STREAM_END the
    // window was too small for the rest, and the next round continues with an emptied one.
    int r = deflate(&z, Z_FINISH);
    if (r < 0 && r != Z_BUF_ERROR) {
      ErrorText = z.msg ? z.msg : ZlibErrorText(r);
      deflateEnd(&z);
      return false;
    }
    Output.append(reinterpret_cast<char*>(window), sizeof window - z.avail_out);
    if (r == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return true;
}

void CheckPngSize(uint64_t Width, uint64_t Height) {
  // Testing the sides first keeps Width * Height below 2^32, which leaves the 64-bit product in
  // the next test ample room. A side of 0 passes both tests; TChunkIHDR::ReadBody refuses it
  // separately.
  if (Width > 65535 || Height > 65535) RaisePngError<EPNGSizeExceeds>(EPNGSizeExceedsText);
  if (Width * Height * PngDrawnBytesPerPixel > MaxPngDecodedBytes) RaisePngError<EPNGSizeExceeds>(EPNGPixelsExceedText);
}

}  // namespace png

using namespace png;

// --- TPNGList ---

std::unique_ptr<TChunk> TPNGList::ExtractItem(TChunk* Item) {
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i].get() == Item) {
      // Ownership passes to the caller. The pointer is moved out first, so erase destroys only an
      // empty slot and not the chunk. Later items move down by one index. An Item that is not in
      // the list gives null and changes nothing.
      auto p = std::move(FItems[i]);
      FItems.erase(FItems.begin() + std::ptrdiff_t(i));
      return p;
    }
  return nullptr;
}

// --- TChunk ---

TChunk::TChunk(TPngImage* Owner) : FOwner(Owner) {}

// FOwner is left alone: the copy goes on belonging to its own image.
void TChunk::AssignChunk(const TChunk& Source) {
  ChunkType = Source.ChunkType;
  ChunkData = Source.ChunkData;
}

bool TChunk::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  // A length beyond what the stream still holds cannot be genuine; refuse it before allocating.
  int64_t left = Stream.Size() - Stream.Position();
  // The 4 is the CRC after the data. The sum is made in 64 bits because a Size near 2^32 would
  // wrap in 32.
  if (int64_t(Size) + 4 > left) RaisePngError<EPngUnexpectedEnd>(EPngUnexpectedEndText);
  SetDataSize(Size);
  if (Size > 0) ReadExact(Stream, ChunkData.data(), Size);
  uint8_t crc[4];
  ReadExact(Stream, crc, 4);
  // The derived classes decode only after this call has returned, so no field is ever set from
  // data whose CRC does not match.
  if (GetBE32(crc) != ChunkCrc(Type.Chars, ChunkData.data(), Size))
    RaisePngError<EPngInvalidCRC>(EPngInvalidCRCText);
  return true;
}

// Length and CRC are taken from ChunkData as it stands, so a WriteChunk must have moved its fields
// there before it calls this.
bool TChunk::EmitChunk(TStream& Stream) {
  uint8_t head[8];
  PutBE32(head, ChunkDataSize());
  std::memcpy(head + 4, ChunkType.Chars, 4);
  Stream.WriteBuffer(head, 8);
  if (!ChunkData.empty()) Stream.WriteBuffer(ChunkData.data(), int32_t(ChunkData.size()));
  uint8_t crc[4];
  PutBE32(crc, ChunkCrc(ChunkType.Chars, ChunkData.data(), ChunkData.size()));
  Stream.WriteBuffer(crc, 4);
  return true;
}

TChunkIHDR& TChunk::HeaderChunk() const {
  // dynamic_cast turns null into null, so a chunk without an owner and a list that does not start
  // with an IHDR end in the same exception.
  auto* h = dynamic_cast<TChunkIHDR*>(FOwner ? FOwner->ChunkList.ChunkAt(0) : nullptr);
  if (!h) throw EInvalidCast("Invalid class typecast");
  return *h;
}

// --- TChunkIHDR ---

namespace {

bool ValidDepthForType(uint8_t ColourType, uint8_t BitDepth) {
  switch (ColourType) {
    case 0: return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8 || BitDepth == 16;
    // A palette has at most 256 entries, which 8 bits can name, so 16 is not valid here.
    case 3: return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8;
    case 2: case 4: case 6: return BitDepth == 8 || BitDepth == 16;
    default: return false;
  }
}

}  // namespace

bool TChunkIHDR::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  // Must come before the fixed offsets 0 to 12 are read below.
  if (ChunkDataSize() != 13) RaisePngError<EPngInvalidIHDR>(EPngInvalidIHDRText);
  const uint8_t* d = ChunkData.data();
  Width = GetBE32(d);
  Height = GetBE32(d + 4);
  BitDepth = d[8];
  ColourType = d[9];
  CompressionMethod = d[10];
  FilterMethod = d[11];
  InterlaceMethod = d[12];
  // A few bytes of compressed data can stand for a picture of gigabytes; one beyond what the
  // program can draw is refused before its pixels are made.
  CheckPngSize(Width, Height);
  // An image has at least one pixel; a header without one is damaged.
  if (Width == 0 || Height == 0) RaisePngError<EPngInvalidIHDR>(EPngInvalidIHDRText);
  if (CompressionMethod != 0) RaisePngError<EPNGUnknownCompression>(EPNGUnknownCompressionText);
  if (InterlaceMethod > 1) RaisePngError<EPNGUnknownInterlace>(EPNGUnknownInterlaceText);
  if (FilterMethod != 0) RaisePngError<EPNGUnknownFilter>(EPNGUnknownFilterText);
  // Combinations the standard does not define have no storage layout and no row decoder.
  if (!ValidDepthForType(ColourType, BitDepth)) RaisePngError<EPngInvalidIHDR>(EPngInvalidIHDRText);
  FOwner->InterlaceMode = InterlaceMethod;
  // Comes last because the block sizes and the pixel format follow from the fields checked above.
  AllocateImage();
  return true;
}

bool TChunkIHDR::WriteChunk(TStream& Stream) {
  // 2-bit images are held as 4-bit pixels and written as 4-bit images; a grey key sample moves with them.
  if (BitDepth == 2) {
    BitDepth = 4;
    TChunktRNS* t = FOwner->ChunkList.FindChunk<TChunktRNS>();
    // Times 5 spreads 0..3 over 0..15, so a key of 2 becomes 10. A larger key matches no 2-bit
    // pixel and stays as it is. TChunktRNS::WriteChunk copies AlphaValues, so the header must be
    // written before it. With BitDepth now 4, a second write does not scale again.
    if (ColourType == 0 && t && t->AlphaValues[0] == 0 && t->AlphaValues[1] <= 3) t->AlphaValues[1] = uint8_t(t->AlphaValues[1] * 5);
  }
  SetDataSize(13);
  uint8_t* d = ChunkData.data();
  PutBE32(d, Width);
  PutBE32(d + 4, Height);
  d[8] = BitDepth;
  d[9] = ColourType;
  d[10] = CompressionMethod;
  d[11] = FilterMethod;
  // The owner's mode is written, not InterlaceMethod as read, so a change made on the image takes
  // effect when it is saved.
  d[12] = FOwner->InterlaceMode;
  return EmitChunk(Stream);
}

void TChunkIHDR::ReleaseImage() {
  DibBits = {};
  AlphaPlane = {};
  LowBytePlane = {};
  AlphaLowPlane = {};
}

std::vector<png::TRGBQuad> TChunkIHDR::GreyPalette(int BitDepthValue) const {
  int d = BitDepthValue == 16 ? 8 : BitDepthValue;
  uint32_t n = 1u << d;
  std::vector<png::TRGBQuad> pal(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Spreads index i evenly over 0..255, then applies the gamma table as it is at this moment.
    // With 4 bits, index 7 gives (7 * 255 + 7) / 15 = 119 before gamma.
    uint8_t g = FOwner->GammaLookup[(i * 255 + (n - 1) / 2) / (n - 1)];
    pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = g;
  }
  return pal;
}

// Entries past 256 are dropped. Entries of ColourTable from ColourCount on keep what they held.
void TChunkIHDR::PaletteToDibColours(const std::vector<png::TRGBQuad>& Palette) {
  size_t n = Palette.size() > 256 ? 256 : Palette.size();
  ColourCount = uint32_t(n);
  for (size_t i = 0; i < n; ++i) ColourTable[i] = png::TRGBQuad{Palette[i].rgbBlue, Palette[i].rgbGreen, Palette[i].rgbRed, 0};
}

// Works from Width, Height, ColourType and BitDepth alone and discards any earlier pixels and
// colours, so whoever wants to keep them has to copy them first.
void TChunkIHDR::AllocateImage() {
  ColourTable.fill(png::TRGBQuad{});
  ColourCount = 0;
  ReleaseImage();
  BitsPerPixel = 0;
  switch (ColourType) {
    case 0: case 3:
      // Pixels are held at 1, 4 or 8 bits: 2-bit samples widen to 4, and 16-bit samples take 8
      // here, with a second plane of the same layout in LowBytePlane.
      BitsPerPixel = BitDepth == 2 ? 4 : BitDepth == 16 ? 8 : BitDepth;
      break;
    case 4: BitsPerPixel = 8; break;
    case 2: case 6: BitsPerPixel = 24; break;
  }
  UsesPalette = BitsPerPixel > 0 && BitsPerPixel <= 8;
  // Rows are padded to a multiple of 32 bits: 5 pixels at 24 bits are 120 bits, rounded up to 128,
  // so 16 bytes.
  RowStride = uint32_t(((uint64_t(BitsPerPixel) * Width + 31) & ~uint64_t(31)) / 8);
  // One byte per pixel without row padding, so this plane is indexed by Width and not by
  // RowStride.
  if (ColourType == 4 || ColourType == 6) AlphaPlane = TZeroBlock(size_t(Width) * Height);
  if (BitDepth == 16) {
    LowBytePlane = TZeroBlock(size_t(RowStride) * Height);
    if (ColourType == 4 || ColourType == 6) AlphaLowPlane = TZeroBlock(size_t(Width) * Height);
  }
  if (UsesPalette) {
    uint32_t n = 1u << BitsPerPixel;
    if (ColourType == 3) {
      // Placeholder colours (black) until the palette chunk supplies the real ones.
      ColourCount = n;
    } else {
      // The ramp covers every value of the stored pixel, so 2-bit grey (held as 4-bit) gets 16 levels.
      PaletteToDibColours(GreyPalette(BitsPerPixel));
    }
  }
  DibBits = TZeroBlock(size_t(RowStride) * Height);
}

void TChunkIHDR::AssignChunk(const TChunk& Source) {
  auto* s = dynamic_cast<const TChunkIHDR*>(&Source);
  if (!s) RaisePngError<EPngError>(EPngCannotAssignChunkText);
  TChunk::AssignChunk(Source);
  Width = s->Width;
  Height = s->Height;
  BitDepth = s->BitDepth;
  ColourType = s->ColourType;
  CompressionMethod = s->CompressionMethod;
  FilterMethod = s->FilterMethod;
  InterlaceMethod = s->InterlaceMethod;
  // Builds planes that fit the copied fields. It also resets the colour table, which is why the
  // table is copied only at the end.
  AllocateImage();
  auto copy = [](TZeroBlock& To, const TZeroBlock& From) {
    if (To && From) std::memcpy(To.Data(), From.Data(), std::min(To.Size(), From.Size()));
  };
  // AllocateImage makes no alpha plane for types without alpha, and the copy below skips a missing
  // target, so the plane has to be made here first.
  if (s->AlphaPlane && !AlphaPlane) AlphaPlane = TZeroBlock(s->AlphaPlane.Size());  // key verdicts of RGB
  copy(DibBits, s->DibBits);
  copy(AlphaPlane, s->AlphaPlane);
  copy(LowBytePlane, s->LowBytePlane);
  copy(AlphaLowPlane, s->AlphaLowPlane);
  ColourTable = s->ColourTable;
  ColourCount = s->ColourCount;
}

// --- TChunkPLTE ---

bool TChunkPLTE::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  if (Size % 3 != 0 || Size / 3 > 256) RaisePngError<EPNGInvalidPalette>(EPNGInvalidPaletteText);
  // A palette belongs to colour images only, once, and a palette image's holds no more entries than
  // its pixels can name.
  const TChunkIHDR& h = HeaderChunk();
  // The comparison with this holds only when the chunk is already in the list while it is read, so
  // it must be added before ReadBody runs. A 2-bit palette image may have at most 1 << 2 = 4
  // entries, although its pixels are held in 4 bits.
  if (h.ColourType == 0 || h.ColourType == 4 || FOwner->ChunkList.FindChunk<TChunkPLTE>() != this ||
      (h.ColourType == 3 && Size / 3 > (1u << h.BitDepth)))
    RaisePngError<EPNGInvalidPalette>(EPNGInvalidPaletteText);
  PaletteCount = Size / 3;
  std::vector<png::TRGBQuad> pal(PaletteCount);
  const uint8_t* g = FOwner->GammaLookup;
  for (uint32_t i = 0; i < PaletteCount; ++i) {
    // The colours are gamma-corrected once, on reading, and stay so in the colour table;
    // WriteChunk takes them back through GammaReverse.
    pal[i].rgbRed = g[ChunkData[3 * i]];
    pal[i].rgbGreen = g[ChunkData[3 * i + 1]];
    pal[i].rgbBlue = g[ChunkData[3 * i + 2]];
  }
  FOwner->SetPalette(pal);
  return true;
}

bool TChunkPLTE::WriteChunk(TStream& Stream) {
  TChunkIHDR& h = HeaderChunk();
  // A suggested palette of a true-colour image is not the colour table: keep it as read.
  if (!h.UsesPalette) return EmitChunk(Stream);
  // A chunk without a count of its own takes over the full colour table.
  if (PaletteCount == 0) PaletteCount = h.ColourCount;
  if (PaletteCount > 256) PaletteCount = 256;
  SetDataSize(3 * PaletteCount);
  const uint8_t* r = FOwner->GammaReverse;
  for (uint32_t i = 0; i < PaletteCount; ++i) {
    ChunkData[3 * i] = r[h.ColourTable[i].rgbRed];
    ChunkData[3 * i + 1] = r[h.ColourTable[i].rgbGreen];
    ChunkData[3 * i + 2] = r[h.ColourTable[i].rgbBlue];
  }
  return EmitChunk(Stream);
}

void TChunkPLTE::AssignChunk(const TChunk& Source) {
  auto* s = dynamic_cast<const TChunkPLTE*>(&Source);
  if (!s) RaisePngError<EPngError>(EPngCannotAssignChunkText);
  TChunk::AssignChunk(Source);
  PaletteCount = s->PaletteCount;
}

// Returns red in the high byte, 0xRRGGBB, while the key colours of TChunktRNS have red in the low
// byte: pure red is 0xFF0000 here and 0x0000FF there. The colour is the gamma-corrected one.
uint32_t TChunkPLTE::PaletteEntry(uint32_t Index) const {
  if (Index >= PaletteCount || Index >= 256) RaisePngError<EPngError>(EPngPaletteEntryText);
  const png::TRGBQuad& q = HeaderChunk().ColourTable[Index];
  return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

// --- TChunktRNS ---

bool TChunktRNS::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  // Also keeps the memcpy below within the 256 alphas.
  if (Size > 256) RaisePngError<EPNGInvalidPalette>(EPNGInvalidPaletteText);
  // Transparency comes once, after the palette it completes, and fits the colour type: one grey
  // sample, one RGB sample, or no more alphas than palette entries; images with alpha have none.
  const TChunkIHDR& h = HeaderChunk();
  const TChunkPLTE* palette = FOwner->ChunkList.FindChunk<TChunkPLTE>();
  const bool fits = h.ColourType == 0   ? Size == 2
                    : h.ColourType == 2 ? Size == 6
                    : h.ColourType == 3 ? palette && Size <= palette->PaletteCount
                                        : false;
  if (!fits || FOwner->ChunkList.FindChunk<TChunktRNS>() != this)
    RaisePngError<EPNGInvalidPalette>(EPNGInvalidPaletteText);
  // Palette entries for which the chunk gives no alpha are opaque.
  AlphaValues.fill(255);
  if (Size > 0) std::memcpy(AlphaValues.data(), ChunkData.data(), Size);
  switch (HeaderChunk().ColourType) {
    case 0: case 2: SingleKey = true; break;
    case 3: {
      int notOpaque = 0;
      for (uint32_t i = 0; i < Size; ++i) notOpaque += AlphaValues[i] != 255;
      // True when exactly one entry is not opaque: alphas 255, 0, 255 give true, 0, 128 give
      // false. A lone half-transparent entry counts as well.
      SingleKey = notOpaque == 1;
      break;
    }
    default: break;
  }
  return true;
}

bool TChunktRNS::WriteChunk(TStream& Stream) {
  // AlphaValues is the valid copy; the data size only says how many of its bytes are written.
  if (ChunkDataSize() > 0 && ChunkDataSize() <= 256) std::memcpy(ChunkData.data(), AlphaValues.data(), ChunkDataSize());
  return EmitChunk(Stream);
}

// A source of another class raises no error here, unlike in IHDR, PLTE and gAMA; it passes on just
// its type and raw data.
void TChunktRNS::AssignChunk(const TChunk& Source) {
  if (auto* s = dynamic_cast<const TChunktRNS*>(&Source)) {
    AlphaValues = s->AlphaValues;
    SingleKey = s->SingleKey;
  }
  TChunk::AssignChunk(Source);
}

void TChunktRNS::SetKeyColour(uint32_t Colour) {
  AlphaValues.fill(0);
  SingleKey = true;
  // Colour has red in the low byte. A grey image uses the red part alone, as its sample value.
  uint8_t r = uint8_t(Colour), g = uint8_t(Colour >> 8), b = uint8_t(Colour >> 16);
  TChunkIHDR& h = HeaderChunk();
  switch (h.ColourType) {
    case 0:
      SetDataSize(2);
      AlphaValues[1] = r;
      break;
    case 2:
      SetDataSize(6);
      AlphaValues[1] = r;
      AlphaValues[3] = g;
      AlphaValues[5] = b;
      break;
    case 3: {
      uint32_t n = std::min<uint32_t>(h.ColourCount, 256);
      uint32_t i = 0;
      while (i < n && !(h.ColourTable[i].rgbRed == r && h.ColourTable[i].rgbGreen == g && h.ColourTable[i].rgbBlue == b))
        ++i;
      if (i == n) {  // no entry has that colour: nothing is transparent
        SetDataSize(0);
        break;
      }
      // The data ends with the transparent entry, since a reader takes later ones as opaque: a
      // match at index 2 gives the alphas 255, 255, 0 and a size of 3.
      for (uint32_t k = 0; k < i; ++k) AlphaValues[k] = 255;
      SetDataSize(i + 1);
      break;
    }
    default: break;
  }
}

uint32_t TChunktRNS::GetKeyColour() const {
  TChunkIHDR& h = HeaderChunk();
  const uint8_t* gl = FOwner->GammaLookup;
  switch (h.ColourType) {
    case 0: {
      uint32_t v = AlphaValues[1];
      // The colour table of a 2-bit grey image has 16 levels, so a key of 2 is looked up at 10.
      // The cap keeps large values within the table.
      if (h.BitDepth == 2) v = std::min<uint32_t>(v * 5, 255);
      uint8_t g = h.ColourTable[v & 0xFF].rgbRed;
      return uint32_t(g) | uint32_t(g) << 8 | uint32_t(g) << 16;
    }
    case 2:
      return uint32_t(gl[AlphaValues[1]]) | uint32_t(gl[AlphaValues[3]]) << 8 | uint32_t(gl[AlphaValues[5]]) << 16;
    case 3:
      for (uint32_t i = 0; i < ChunkDataSize() && i < 256; ++i)
        if (AlphaValues[i] == 0) {
          const png::TRGBQuad& q = h.ColourTable[i];
          return uint32_t(q.rgbRed) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbBlue) << 16;
        }
      // No entry is fully transparent. Black gives 0 too, so the result alone does not tell the
      // two apart.
      return 0;
    default: return 0;
  }
}

// --- TChunkgAMA ---

TChunkgAMA::TChunkgAMA(TPngImage* Owner) : TChunkOf(Owner) {
  ChunkType = "gAMA";
  SetGammaValue(1);
}

// Data of any other length reads as 1, which is why ReadBody tests Size as well as the value.
uint32_t TChunkgAMA::GammaValue() { return ChunkDataSize() == 4 ? GetBE32(ChunkData.data()) : 1; }

// Changes only the chunk's data; the owner's lookup tables are set in ReadBody.
void TChunkgAMA::SetGammaValue(uint32_t Value) {
  SetDataSize(4);
  PutBE32(ChunkData.data(), Value);
}

bool TChunkgAMA::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  // A value of 0, or data that is not a 4-byte value, says nothing usable: the tables stay as they are.
  uint32_t g = GammaValue();
  if (g == 0 || Size != 4) return true;
  // The file value is the gamma times 100000. 45455 gives an exponent of about 1 and nearly
  // unchanged colours; 100000 gives 1 / 2.2, which lifts 1 to 21.
  long double exponent = 1.0L / (g / 100000.0L * 2.2L);
  for (int i = 0; i < 256; ++i) {
    long double base = i / 255.0L;
    // Zero is handled apart so that log never gets 0.
    long double p = base == 0 ? 0.0L : std::exp(exponent * std::log(base));
    long double v = std::nearbyint(p * 255.0L);
    uint8_t b = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    FOwner->GammaLookup[i] = b;
    // Several inputs can share one output, and then the last one wins: at 100000 both 254 and 255
    // give 255, and the way back leads to 255. Outputs that no input reaches keep their earlier
    // entry, so writing does not restore each colour exactly.
    FOwner->GammaReverse[b] = uint8_t(i);
  }
  return true;
}

void TChunkgAMA::AssignChunk(const TChunk& Source) {
  auto* s = dynamic_cast<const TChunkgAMA*>(&Source);
  if (!s) RaisePngError<EPngError>(EPngCannotAssignChunkText);
  TChunk::AssignChunk(Source);
}

// --- TChunkpHYs ---

bool TChunkpHYs::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  // Data of another length leaves Decoded false, and WriteChunk then emits the raw bytes
  // untouched. Changes to the fields reach the file only while Decoded is true.
  Decoded = Size == 9;
  if (Decoded) {
    PixelsPerUnitX = GetBE32(ChunkData.data());
    PixelsPerUnitY = GetBE32(ChunkData.data() + 4);
    UnitSpecifier = ChunkData[8];
  }
  return true;
}

bool TChunkpHYs::WriteChunk(TStream& Stream) {
  if (Decoded) {
    SetDataSize(9);
    PutBE32(ChunkData.data(), PixelsPerUnitX);
    PutBE32(ChunkData.data() + 4, PixelsPerUnitY);
    ChunkData[8] = UnitSpecifier;
  }
  return EmitChunk(Stream);
}

void TChunkpHYs::AssignChunk(const TChunk& Source) {
  TChunk::AssignChunk(Source);
  if (auto* s = dynamic_cast<const TChunkpHYs*>(&Source)) {
    PixelsPerUnitX = s->PixelsPerUnitX;
    PixelsPerUnitY = s->PixelsPerUnitY;
    UnitSpecifier = s->UnitSpecifier;
    Decoded = s->Decoded;
  }
}

// --- TChunktIME ---

bool TChunktIME::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  Decoded = Size == 7;
  if (Decoded) {
    const uint8_t* d = ChunkData.data();
    // The year is stored high byte first: 7 and 232 give 7 * 256 + 232 = 2024.
    Year = uint16_t(d[0] * 256 + d[1]);
    Month = d[2];
    Day = d[3];
    Hour = d[4];
    Minute = d[5];
    Second = d[6];
  }
  return true;
}

bool TChunktIME::WriteChunk(TStream& Stream) {
  if (Decoded) {
    SetDataSize(7);
    uint8_t* d = ChunkData.data();
    d[0] = uint8_t(Year >> 8);
    d[1] = uint8_t(Year);
    d[2] = Month;
    d[3] = Day;
    d[4] = Hour;
    d[5] = Minute;
    d[6] = Second;
  }
  return EmitChunk(Stream);
}

void TChunktIME::AssignChunk(const TChunk& Source) {
  TChunk::AssignChunk(Source);
  if (auto* s = dynamic_cast<const TChunktIME*>(&Source)) {
    Year = s->Year;
    Month = s->Month;
    Day = s->Day;
    Hour = s->Hour;
    Minute = s->Minute;
    Second = s->Second;
    Decoded = s->Decoded;
  }
}

// --- TChunktEXt / TChunkzTXt ---

bool TChunktEXt::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunk::ReadBody(Stream, Type, Size)) return false;
  Keyword.clear();
  Text.clear();
  Decoded = Size >= 3;
  if (Decoded) {
    const char* d = reinterpret_cast<const char*>(ChunkData.data());
    const char* nul = static_cast<const char*>(std::memchr(d, 0, Size));
    // The first zero byte separates the two parts: the 8 bytes of Title, zero, Hi give the keyword
    // Title and the text Hi. Without a zero all of it is the keyword and Text stays empty.
    Keyword.assign(d, nul ? size_t(nul - d) : Size);
    if (nul) Text.assign(nul + 1, d + Size);
  }
  return true;
}

bool TChunktEXt::WriteChunk(TStream& Stream) {
  if (Decoded) {
    std::string d = Keyword;
    // The separator is written even when the data read had none, so such a chunk grows by one
    // byte.
    d.push_back('\0');
    d += Text;
    ChunkData.assign(d.begin(), d.end());
  }
  return EmitChunk(Stream);
}

void TChunktEXt::AssignChunk(const TChunk& Source) {
  TChunk::AssignChunk(Source);
  if (auto* s = dynamic_cast<const TChunktEXt*>(&Source)) {
    Keyword = s->Keyword;
    Text = s->Text;
    Decoded = s->Decoded;
  }
}

bool TChunkzTXt::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  if (!TChunktEXt::ReadBody(Stream, Type, Size)) return false;
  // The base class has taken the compressed bytes for plain text and set Decoded. Both are undone,
  // so every early return below leaves the chunk marked as unread.
  Text.clear();
  Decoded = false;
  if (Size < 4) return true;
  const uint8_t* d = ChunkData.data();
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(d, 0, Size));
  if (!nul || nul + 1 >= d + Size) return true;  // no compression method byte
  Keyword.assign(reinterpret_cast<const char*>(d), size_t(nul - d));
  // Any compression method other than 0 stays undecoded.
  if (nul[1] != 0) return true;
  // The texts of one picture inflate to a bounded size together, so a few bytes cannot ask for
  // gigabytes; a text past the bound stays compressed, as it came, like one that does not inflate.
  std::string text, error;
  if (InflateTextBuffer(nul + 2, size_t(d + Size - (nul + 2)), text, error,
                        TextInflateLimit - FOwner->InflatedTextBytes)) {
    // The limit passed above was what is left of the shared amount, so the sum stays within
    // TextInflateLimit and the next subtraction can't wrap. With 1000 bytes left, a text of 600
    // leaves 400 for those after it.
    FOwner->InflatedTextBytes += text.size();
    Text = std::move(text);
    Decoded = true;
  }
  return true;
}

bool TChunkzTXt::WriteChunk(TStream& Stream) {
  // A compressed text that could not be read is written back exactly as it came.
  if (!Decoded) return EmitChunk(Stream);
  // This changes the member itself, so after writing an empty text it reads as one space.
  if (Text.empty()) Text = " ";
  std::string packed, error;
  if (!DeflateTextBuffer(reinterpret_cast<const uint8_t*>(Text.data()), Text.size(), FOwner->DeflateLevel, error,
                         packed))
    throw EPNGZLIBError(std::string(EPNGZLIBErrorText) + error);
  // The old data is dropped only once compression has succeeded; if it fails, ChunkData is still
  // what it was.
  ChunkData.clear();
  ChunkData.insert(ChunkData.end(), Keyword.begin(), Keyword.end());
  ChunkData.push_back(0);
  // The first zero ends the keyword; this second one is the compression method that ReadBody tests
  // as nul[1].
  ChunkData.push_back(0);
  ChunkData.insert(ChunkData.end(), packed.begin(), packed.end());
  return EmitChunk(Stream);
}

// The chunk stream: malformed input, chunk order and raw chunks, ancillary chunks, the picture's own
// operations.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <random>

#include "png/libpng_ref.h"
#include "png/png_test_util.h"

using namespace pngtest;

namespace {

// Builds raw scanlines: a filter byte 0 (None) before each row, then W * BytesPerPixel samples of
// value x + y, modulo 256. Rows(2, 2, 3) gives 14 bytes: 0, 0 1 2 3 4 5, then 0, 1 2 3 4 5 6.
TBytes Rows(uint32_t W, uint32_t H, uint32_t BytesPerPixel) {
  TBytes raw;
  for (uint32_t y = 0; y < H; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < W * BytesPerPixel; ++x) raw.push_back(uint8_t(x + y));
  }
  return raw;
}

// The 14 raw bytes fit a 2 x 2 header of 8-bit RGB. Under a header that is to be refused, the size
// of this data does not matter.
TBytes Idat2x2() { return Chunk("IDAT", Zlib(Rows(2, 2, 3))); }

TBytes Be32(uint32_t V) {
  TBytes b;
  PutBE32(b, V);
  return b;
}

// The cast works on the address, so a wrong type gives null and not a throw. An exception derived
// from E passes too.
template <class E>
std::function<bool(const Exception&)> Is() {
  return [](const Exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

// Also compares the whole message, which tells apart errors that share one class. Message is
// captured by value because the returned function outlives the parameter.
template <class E>
std::function<bool(const Exception&)> IsWith(const std::string& Message) {
  return [Message](const Exception& e) { return dynamic_cast<const E*>(&e) && e.Message() == Message; };
}

// File is a function, so a case's bytes are built when the test reaches it and not when the table
// is initialised. A null MessageEnd leaves Expect as the only check.
struct TMalformed {
  const char* Name;
  std::function<TBytes()> File;
  std::function<bool(const Exception&)> Expect;
  const char* MessageEnd = nullptr;  // for zlib errors: the text after the fixed part
};

// Cuts the file inside the image data: 8 bytes of signature, 25 of IHDR (4 + 4 + 13 + 4), 8 of
// IDAT length and type, then 30 data bytes. The length field still states the full size.
TBytes TruncatedIdat() {
  TBytes f = SimpleRgbFile(40, 40);
  return TBytes(f.begin(), f.begin() + 8 + 25 + 8 + 30);
}

// Makes a zlib stream whose header announces a preset dictionary. Inflate then stops with
// Z_NEED_DICT (2) before it gives out any pixel data.
TBytes WithDictionary() {
  z_stream z{};
  deflateInit(&z, 6);
  const char dict[] = "some dictionary";
  // Has to come after deflateInit and before the first deflate call, or the dictionary is not
  // recorded in the stream header. sizeof counts the closing zero, so the dictionary is 16 bytes
  // long.
  deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dict), sizeof dict);
  // 256 bytes are ample for 14 bytes of input, so the single deflate call with Z_FINISH completes
  // the stream.
  TBytes raw = Rows(2, 2, 3), out(256);
  z.next_in = raw.data();
  z.avail_in = uInt(raw.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  // avail_out is the room left over; taking it off leaves just the bytes written.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return PngFile({Ihdr(2, 2, 8, 2), Chunk("IDAT", out), Chunk("IEND", {})});
}

// The last byte of a zlib stream belongs to its Adler-32 checksum, so the deflated data stays
// intact and only the final check fails. Chunk computes the CRC after the change, so the chunk
// itself is valid.
TBytes BadAdler() {
  TBytes z = Zlib(Rows(2, 2, 3));
  z.back() ^= 1;
  return PngFile({Ihdr(2, 2, 8, 2), Chunk("IDAT", z), Chunk("IEND", {})});
}

// Drops 3 of the 14 raw bytes before compressing. The stream is complete and its checksum right,
// but it ends with 4 of the second row's 7 bytes delivered, hence "stream end (1)" as the error.
TBytes EarlyStreamEnd() {
  TBytes rows = Rows(2, 2, 3);
  rows.resize(rows.size() - 3);
  return PngFile({Ihdr(2, 2, 8, 2), Chunk("IDAT", Zlib(rows)), Chunk("IEND", {})});
}

// Byte 0 is the top byte of the big-endian length, so 3 becomes 0x80000003. Read as a signed
// 32-bit number that would be negative.
TBytes OversizedLength() {
  TBytes f = PngFile({Ihdr(2, 2, 8, 2)});
  TBytes c = Chunk("tEXt", {'a', 0, 'b'});
  c[0] = 0x80;  // 2^31 and more
  f.insert(f.end(), c.begin(), c.end());
  return f;
}

// Changes the low byte of the length from 3 to 200, while only 3 data bytes and 4 CRC bytes
// follow.
TBytes LengthPastEnd() {
  TBytes f = PngFile({Ihdr(2, 2, 8, 2)});
  TBytes c = Chunk("tEXt", {'a', 0, 'b'});
  c[3] = 200;
  f.insert(f.end(), c.begin(), c.end());
  return f;
}

// A file can break several rules at once, and the expected type then also fixes which check comes
// first: "compression and interlace" has both values wrong and must report the compression. Cases
// without an end chunk rely on the error being raised before the data runs out.
const TMalformed MalformedCases[] = {
    {"empty", [] { return TBytes{}; }, Is<EPNGInvalidFileHeader>()},
    {"short signature", [] { return TBytes{0x89, 'P', 'N', 'G'}; }, Is<EPNGInvalidFileHeader>()},
    {"signature byte", [] { TBytes f = SimpleRgbFile(2, 2); f[7] = 0; return f; }, Is<EPNGInvalidFileHeader>()},
    {"first chunk gAMA", [] { return PngFile({Chunk("gAMA", Be32(45455)), Ihdr(2, 2, 8, 2)}); }, Is<EPNGIHDRNotFirst>()},
    {"ends after header", [] { return PngFile({Ihdr(2, 2, 8, 2)}); }, Is<EPngUnexpectedEnd>()},
    {"unknown critical", [] { return PngFile({Ihdr(2, 2, 8, 2), Chunk("AbCD", {1}), Idat2x2(), Chunk("IEND", {})}); },
     Is<EPNGUnknownCriticalChunk>()},
    {"no image data", [] { return PngFile({Ihdr(2, 2, 8, 2), Chunk("IEND", {})}); }, Is<EPNGNoImageData>()},
    {"header crc", [] { return PngFile({Chunk("IHDR", ListChunks(PngFile({Ihdr(2, 2, 8, 2)}))[0].Data, true)}); },
     Is<EPngInvalidCRC>()},
    {"palette crc", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", {1, 2, 3}, true), Chunk("IDAT", Zlib({0, 0})), Chunk("IEND", {})}); },
     Is<EPngInvalidCRC>()},
    {"image data crc", [] { return PngFile({Ihdr(2, 2, 8, 2), Chunk("IDAT", Zlib(Rows(2, 2, 3)), true), Chunk("IEND", {})}); },
     Is<EPngInvalidCRC>()},
    {"end crc", [] { return PngFile({Ihdr(2, 2, 8, 2), Idat2x2(), Chunk("IEND", {}, true)}); }, Is<EPngInvalidCRC>()},
    {"length of 2^31", OversizedLength, Is<EPngUnexpectedEnd>()},
    {"length past the end", LengthPastEnd, Is<EPngUnexpectedEnd>()},
    {"truncated image data", TruncatedIdat, Is<EPngUnexpectedEnd>()},
    {"width 65536", [] { return PngFile({Ihdr(65536, 1, 8, 2), Idat2x2(), Chunk("IEND", {})}); }, Is<EPNGSizeExceeds>()},
    {"height 65536", [] { return PngFile({Ihdr(1, 65536, 8, 2), Idat2x2(), Chunk("IEND", {})}); }, Is<EPNGSizeExceeds>()},
    {"12-byte header", [] { TBytes d = ListChunks(PngFile({Ihdr(65536, 1, 8, 2, 2, 1)}))[0].Data; d.pop_back(); return PngFile({Chunk("IHDR", d)}); },
     Is<EPngInvalidIHDR>()},
    {"compression and interlace", [] { return PngFile({Ihdr(2, 2, 8, 2, 2, 1), Idat2x2()}); }, Is<EPNGUnknownCompression>()},
    {"interlace 2", [] { return PngFile({Ihdr(2, 2, 8, 2, 2, 0), Idat2x2()}); }, Is<EPNGUnknownInterlace>()},
    {"colour type 5", [] { return PngFile({Ihdr(2, 2, 8, 5), Idat2x2()}); }, Is<EPngInvalidIHDR>()},
    {"palette of 769 bytes", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", TBytes(769, 1)), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"palette not in threes", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", TBytes(10, 1)), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"transparency of 257 bytes", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("tRNS", TBytes(257, 1)), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    // The compressed stream is cut short and the end chunk follows.
    {"end before the last row", [] { TBytes z = Zlib(Rows(2, 2, 3)); z.resize(z.size() - 6);
       // The 6 bytes cut off are the 4 checksum bytes and the last 2 bytes of deflated data, so
       // the second row cannot be completed.
       return PngFile({Ihdr(2, 2, 8, 2), Chunk("IDAT", z), Chunk("IEND", {})}); },
     Is<EPNGMissingMultipleIDAT>()},
    {"corrupt deflate data", [] { return PngFile({Ihdr(2, 2, 8, 2), Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}), Chunk("IEND", {})}); },
     Is<EPNGZLIBError>(), "data error (-3)"},
    {"compressed stream ends early", EarlyStreamEnd, Is<EPNGZLIBError>(), "stream end (1)"},
    {"preset dictionary", WithDictionary, Is<EPNGZLIBError>(), "need dictionary (2)"},
    {"bad checksum of the compressed stream", BadAdler, Is<EPNGZLIBError>(), "data error (-3)"},
    // Rules of the PNG format that a damaged file breaks, each from its smallest file.
    {"width 0", [] { return PngFile({Ihdr(0, 1, 8, 2), Idat2x2(), Chunk("IEND", {})}); }, Is<EPngInvalidIHDR>()},
    {"height 0", [] { return PngFile({Ihdr(1, 0, 8, 2), Idat2x2(), Chunk("IEND", {})}); }, Is<EPngInvalidIHDR>()},
    {"14-byte header", [] { TBytes d = ListChunks(PngFile({Ihdr(2, 2, 8, 2)}))[0].Data; d.push_back(0);
       // Chunk computes a fresh CRC over the 14 bytes, so the length is the only thing wrong with
       // this header.
       return PngFile({Chunk("IHDR", d), Idat2x2(), Chunk("IEND", {})}); },
     Is<EPngInvalidIHDR>()},
    {"filter method 1", [] { TBytes d = ListChunks(PngFile({Ihdr(2, 2, 8, 2)}))[0].Data; d[11] = 1;
       // Byte 11 of the header data is the filter method: 4 bytes of width, 4 of height, then
       // depth, colour type and compression come before it.
       return PngFile({Chunk("IHDR", d), Idat2x2(), Chunk("IEND", {})}); },
     Is<EPNGUnknownFilter>()},
    {"filter type 5", [] { return PngFile({Ihdr(1, 1, 8, 0), Chunk("IDAT", Zlib({5, 0})), Chunk("IEND", {})}); },
     Is<EPNGUnknownFilter>()},
    {"filter type 9 in an interlaced row", [] { return PngFile({Ihdr(1, 1, 8, 0, 1), Chunk("IDAT", Zlib({9, 0})), Chunk("IEND", {})}); },
     Is<EPNGUnknownFilter>()},
    {"second header", [] { return PngFile({Ihdr(2, 2, 8, 2), Ihdr(2, 2, 8, 2), Idat2x2(), Chunk("IEND", {})}); },
     Is<EPngInvalidIHDR>()},
    {"palette image without palette", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("IDAT", Zlib({0, 0})), Chunk("IEND", {})}); },
     Is<EPNGInvalidPalette>()},
    {"palette after the image data", [] { return PngFile({Ihdr(2, 2, 8, 2), Idat2x2(), Chunk("PLTE", {1, 2, 3}), Chunk("IEND", {})}); },
     Is<EPNGInvalidPalette>()},
    {"two palettes", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", {1, 2, 3}), Chunk("PLTE", {1, 2, 3}), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"palette in a grey image", [] { return PngFile({Ihdr(1, 1, 8, 0), Chunk("PLTE", {1, 2, 3}), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"palette in a grey image with alpha", [] { return PngFile({Ihdr(1, 1, 8, 4), Chunk("PLTE", {1, 2, 3}), Chunk("IDAT", Zlib({0, 0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"3 palette entries at bit depth 1", [] { return PngFile({Ihdr(1, 1, 1, 3), Chunk("PLTE", TBytes(9, 1)), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"transparency after the image data", [] { return PngFile({Ihdr(2, 2, 8, 2), Idat2x2(), Chunk("tRNS", TBytes(6, 0)), Chunk("IEND", {})}); },
     Is<EPNGInvalidPalette>()},
    {"transparency in an image with alpha", [] { return PngFile({Ihdr(1, 1, 8, 6), Chunk("tRNS", TBytes(6, 0)), Chunk("IDAT", Zlib({0, 0, 0, 0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"grey transparency of 1 byte", [] { return PngFile({Ihdr(1, 1, 8, 0), Chunk("tRNS", {0}), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"RGB transparency of 5 bytes", [] { return PngFile({Ihdr(2, 2, 8, 2), Chunk("tRNS", TBytes(5, 0)), Idat2x2()}); },
     Is<EPNGInvalidPalette>()},
    {"transparency before the palette", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("tRNS", {0}), Chunk("PLTE", {1, 2, 3}), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"more alphas than palette entries", [] { return PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", {1, 2, 3}), Chunk("tRNS", {0, 0}), Chunk("IDAT", Zlib({0, 0}))}); },
     Is<EPNGInvalidPalette>()},
    {"two transparency chunks", [] { return PngFile({Ihdr(2, 2, 8, 2), Chunk("tRNS", TBytes(6, 0)), Chunk("tRNS", TBytes(6, 0)), Idat2x2()}); },
     Is<EPNGInvalidPalette>()},
    // A picture whose pixels would take more than 256 MB drawn (4 bytes a pixel, whatever its depth)
    // is refused at its header, before its storage is made and its data inflated: a few kilobytes
    // of zeros stand for gigabytes.
    {"20000 x 20000 pixels", [] { return PngFile({Ihdr(20000, 20000, 8, 0), Chunk("IDAT", Zlib(TBytes(20001 * 50, 0), 9)), Chunk("IEND", {})}); },
     IsWith<EPNGSizeExceeds>(png::EPNGPixelsExceedText)},
    {"16384 x 16384 pixels of 1-bit grey", [] { return PngFile({Ihdr(16384, 16384, 1, 0), Chunk("IDAT", Zlib(TBytes(2049 * 64, 0), 9)), Chunk("IEND", {})}); },
     IsWith<EPNGSizeExceeds>(png::EPNGPixelsExceedText)},
    {"16384 x 8192 pixels of RGBA", [] { return PngFile({Ihdr(16384, 8192, 8, 6), Chunk("IDAT", Zlib(TBytes(100, 0))), Chunk("IEND", {})}); },
     IsWith<EPNGSizeExceeds>(png::EPNGPixelsExceedText)},
    {"8193 x 8192 pixels", [] { return PngFile({Ihdr(8193, 8192, 1, 0), Chunk("IDAT", Zlib(TBytes(100, 0))), Chunk("IEND", {})}); },
     IsWith<EPNGSizeExceeds>(png::EPNGPixelsExceedText)},
    {"65535 x 65535 pixels", [] { return PngFile({Ihdr(65535, 65535, 8, 6), Chunk("IDAT", Zlib(TBytes(100, 0))), Chunk("IEND", {})}); },
     IsWith<EPNGSizeExceeds>(png::EPNGPixelsExceedText)},
    // The largest picture read, with a few bytes of image data: refused without touching the storage.
    {"8192 x 8192 pixels, little data", [] { return PngFile({Ihdr(8192, 8192, 8, 6), Chunk("IDAT", Zlib(TBytes(100, 0))), Chunk("IEND", {})}); },
     Is<EPNGZLIBError>(), "stream end (1)"},
};

TEST(PngStream, MalformedInputRaisesTheRightError) {
  for (const auto& c : MalformedCases) {
    // A new picture for each case, so nothing left by one failed load can influence the next.
    TPngImage img;
    try {
      LoadBytes(img, c.File());
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const Exception& e) {
      // typeid on the reference names the thrown class and not the base, so a failure shows which
      // error really came.
      EXPECT_TRUE(c.Expect(e)) << c.Name << ": " << typeid(e).name() << " " << e.Message();
      if (c.MessageEnd) {
        std::string m = e.Message(), tail = c.MessageEnd;
        // rfind with position 0 tests only the start of the string: the message must begin with
        // the fixed zlib text.
        EXPECT_EQ(m.rfind(png::EPNGZLIBErrorText, 0), 0u) << m;
        // The size test must come first: with a message shorter than the tail, the unsigned
        // subtraction would wrap round.
        EXPECT_TRUE(m.size() >= tail.size() && m.compare(m.size() - tail.size(), tail.size(), tail) == 0)
            << c.Name << ": " << m;
      }
    }
  }
}

// One picture takes three failing loads, and the counts show that each load starts from an empty
// list: 0, 1, 2 and not a running sum. A wrong first chunk is not kept, while an unknown critical
// chunk is in the list by the time the error is raised.
TEST(PngStream, FailedLoadsKeepTheChunksReadSoFar) {
  TPngImage img;
  EXPECT_THROW(LoadBytes(img, PngFile({Chunk("gAMA", Be32(45455)), Ihdr(2, 2, 8, 2)})), EPNGIHDRNotFirst);
  EXPECT_EQ(img.ChunkList.Count(), 0u);
  EXPECT_THROW(LoadBytes(img, PngFile({Ihdr(2, 2, 8, 2)})), EPngUnexpectedEnd);
  ASSERT_EQ(img.ChunkList.Count(), 1u);
  EXPECT_TRUE(img.HasHeaderChunk());
  EXPECT_THROW(LoadBytes(img, PngFile({Ihdr(2, 2, 8, 2), Chunk("AbCD", {1})})), EPNGUnknownCriticalChunk);
  EXPECT_EQ(img.ChunkList.Count(), 2u);
}

TEST(PngStream, LimitsAndPaletteSizesThatAreAccepted) {
  TPngImage img;
  // 65535 pixels of 1 bit take 8192 bytes, rounded up, plus the filter byte. The width is the
  // largest accepted; 65536 is among the malformed cases.
  LoadBytes(img, PngFile({Ihdr(65535, 1, 1, 0), Chunk("IDAT", Zlib(TBytes(1 + 8192, 0))), Chunk("IEND", {})}));
  EXPECT_EQ(img.Width(), 65535u);
  TBytes pal(768);
  // The value wraps at 256, so entry 255 consists of bytes 765 to 767, which are 0xFD, 0xFE and
  // 0xFF.
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i);
  LoadBytes(img, PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", pal), Chunk("IDAT", Zlib({0, 255})), Chunk("IEND", {})}));
  TChunkPLTE* p = img.ChunkList.FindChunk<TChunkPLTE>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PaletteCount, 256u);
  // PaletteEntry has red in the high byte, the other way round from ReadPixel, which has it in the
  // low byte.
  EXPECT_EQ(p->PaletteEntry(255), 0xFDFEFFu);
  EXPECT_THROW(p->PaletteEntry(256), EPngError);
  // A palette chunk without entries loads, even though pixel 0 refers to one. Asking for entry 0
  // raises an error, as an index past the end does.
  LoadBytes(img, PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", {}), Chunk("IDAT", Zlib({0, 0})), Chunk("IEND", {})}));
  EXPECT_EQ(img.ChunkList.FindChunk<TChunkPLTE>()->PaletteCount, 0u);
  EXPECT_THROW(img.ChunkList.FindChunk<TChunkPLTE>()->PaletteEntry(0), EPngError);
  // The largest of what the rules above refuse: 2 entries at bit depth 1 with an alpha each, filter type 4,
  // the grey and RGB key samples, a suggested palette of an RGB image.
  const std::vector<TBytes> accepted = {
      PngFile({Ihdr(1, 1, 1, 3), Chunk("PLTE", TBytes(6, 1)), Chunk("tRNS", {0, 0}), Chunk("IDAT", Zlib({4, 0})), Chunk("IEND", {})}),
      PngFile({Ihdr(1, 1, 8, 0), Chunk("tRNS", {0, 7}), Chunk("IDAT", Zlib({0, 7})), Chunk("IEND", {})}),
      PngFile({Ihdr(2, 2, 8, 2), Chunk("PLTE", {1, 2, 3}), Chunk("tRNS", TBytes(6, 0)), Idat2x2(), Chunk("IEND", {})}),
  };
  // The reference decoder must accept the same files, so the codec's rules are not looser here
  // than the reference's.
  for (const TBytes& f : accepted) {
    EXPECT_NO_THROW(LoadBytes(img, f));
    pngref::TDecoded ref;
    std::string error;
    EXPECT_TRUE(pngref::Decode(f, ref, error)) << error;
  }
}

// The compressed texts of one picture inflate to TextInflateLimit bytes together: the text that reaches
// the bound is read, the next byte is not; a text past the bound stays compressed and is written back
// as it came.
TEST(PngStream, CompressedTextsInflateWithinABound) {
  // Builds the chunk data by hand: keyword "k", its closing zero, compression method 0, then the
  // stream. A run of one letter at level 9 keeps the file small however long the text is.
  auto ztxt = [](size_t Length) {
    TBytes d = {'k', 0, 0}, z = Zlib(TBytes(Length, 'x'), 9);
    d.insert(d.end(), z.begin(), z.end());
    return Chunk("zTXt", d);
  };
  // The cases count on an even limit. With an odd one, half + half + 1 would just equal the limit
  // and the second text would be read.
  const size_t half = png::TextInflateLimit / 2, limit = png::TextInflateLimit;
  struct {
    // In the last case the first text is one byte too long and the second is still read, so a
    // refused text must not use up the allowance. In the third, the first text uses all of it and
    // a single further byte is refused.
    size_t First, Second;
    bool FirstRead, SecondRead;
  } cases[] = {{half, half, true, true}, {half, half + 1, true, false}, {limit, 1, true, false}, {limit + 1, 1, false, true}};
  for (const auto& c : cases) {
    TBytes file = PngFile({Ihdr(2, 2, 8, 2), ztxt(c.First), ztxt(c.Second), Idat2x2(), Chunk("IEND", {})});
    TPngImage img;
    LoadBytes(img, file);
    // The header is chunk 0, so the two texts are chunks 1 and 2.
    auto* z1 = dynamic_cast<TChunkzTXt*>(img.ChunkList.ChunkAt(1));
    auto* z2 = dynamic_cast<TChunkzTXt*>(img.ChunkList.ChunkAt(2));
    ASSERT_TRUE(z1 && z2);
    EXPECT_EQ(z1->Text.size(), c.FirstRead ? c.First : 0u) << c.First << " + " << c.Second;
    EXPECT_EQ(z2->Text.size(), c.SecondRead ? c.Second : 0u) << c.First << " + " << c.Second;
    // Only refused texts are compared byte for byte. One that was read may be deflated differently
    // on saving and still hold the same text.
    const auto saved = ListChunks(SaveBytes(img)), original = ListChunks(file);
    if (!c.FirstRead) {
      EXPECT_EQ(saved[1].Data, original[1].Data);
    }
    if (!c.SecondRead) {
      EXPECT_EQ(saved[2].Data, original[2].Data);
    }
  }
}

TEST(PngStream, Crc) {
  // PngCrcUpdate works on the bare register: the caller passes all ones to start with and inverts
  // the result. 0xCBF43926 is the standard CRC-32 check value for "123456789".
  EXPECT_EQ(png::PngCrcUpdate(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  // The CRC covers the chunk type as well as the data, so a chunk without data still has a CRC
  // other than zero.
  EXPECT_EQ(png::ChunkCrc("IEND", nullptr, 0), 0xAE426082u);
  TPngImage empty;
  // A picture without chunks is written as the 8 signature bytes alone.
  EXPECT_EQ(SaveBytes(empty), (TBytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
}

// Chunks without a class stay raw and are written back unchanged, in their place; cHRM is dropped; two
// IDAT chunks load as one and the image data is written anew.
TEST(PngStream, ChunkOrderAndRawChunks) {
  TBytes chrm(32, 7), raw = Rows(2, 2, 3);
  TBytes z = Zlib(raw);
  // Neither half is a complete zlib stream, so the picture decodes only if inflating carries on
  // across the chunk boundary.
  TBytes half1(z.begin(), z.begin() + long(z.size() / 2)), half2(z.begin() + long(z.size() / 2), z.end());
  TBytes file = PngFile({Ihdr(2, 2, 8, 2), Chunk("cHRM", chrm), Chunk("abCD", {9, 8, 7}), Chunk("gAMA", Be32(45455)),
                         Chunk("IDAT", half1), Chunk("IDAT", half2), Chunk("zzZZ", {}), Chunk("IEND", {})});
  TPngImage img;
  LoadBytes(img, file);
  std::vector<std::string> kept;
  for (uint32_t i = 0; i < img.ChunkList.Count(); ++i) kept.push_back(img.ChunkList.ChunkAt(i)->ChunkType.Text());
  // Eight chunks go in and six remain: cHRM is gone and the second IDAT has joined the first.
  EXPECT_EQ(kept, (std::vector<std::string>{"IHDR", "abCD", "gAMA", "IDAT", "zzZZ", "IEND"}));
  auto saved = ListChunks(SaveBytes(img));
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(saved[1].Type, "abCD");
  EXPECT_EQ(saved[1].Data, (TBytes{9, 8, 7}));
  EXPECT_EQ(saved[2].Data, Be32(45455));
  // Only the type is checked, because the image data is deflated again and its bytes may differ.
  EXPECT_EQ(saved[3].Type, "IDAT");
  EXPECT_EQ(saved[4].Type, "zzZZ");
}

// Ancillary chunks: decoded fields, written from the fields; chunks whose data could not be decoded keep
// their bytes.
TEST(PngStream, AncillaryChunks) {
  TBytes phys = Be32(3780);
  // 0x00000EC4 is 3780 again, so both axes have the same density; the last byte is the unit.
  phys.insert(phys.end(), {0, 0, 0x0E, 0xC4, 1});
  TBytes badPhys = {1, 2, 3};
  // The year takes two bytes, high byte first: 0x07E8 is 2024. Month, day, hour, minute and second
  // follow, a byte each.
  TBytes time = {0x07, 0xE8, 5, 6, 7, 8, 9};
  TBytes text = {'T', 'i', 't', 'l', 'e', 0, 'R', 'o', 'c', 'k', 'e', 't'};
  TBytes shortText = {'a', 0};
  // The byte after the keyword's zero is the compression method. Here it is the unknown method 1;
  // in ztxtBroken it is 0, but the stream breaks off.
  TBytes ztxtMethod1 = {'k', 0, 1, 0x78, 0x9C, 1, 2};
  TBytes ztxtBroken = {'k', 0, 0, 0x78, 0x9C, 1, 2};
  TBytes badGamma = {0, 1};
  TBytes file = PngFile({Ihdr(2, 2, 8, 2), Chunk("gAMA", badGamma), Chunk("pHYs", phys), Chunk("pHYs", badPhys),
                         Chunk("tIME", time), Chunk("tEXt", text), Chunk("tEXt", shortText), Chunk("zTXt", ztxtMethod1),
                         Chunk("zTXt", ztxtBroken), Idat2x2(), Chunk("IEND", {})});
  TPngImage img;
  LoadBytes(img, file);
  // A gamma chunk that does not hold a 4-byte value leaves the tables alone.
  EXPECT_TRUE(img.GammaIsIdentity());
  // Two pHYs chunks are in the list and the search returns the first, which is the one with valid
  // data.
  auto* p = img.ChunkList.FindChunk<TChunkpHYs>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PixelsPerUnitX, 3780u);
  EXPECT_EQ(p->PixelsPerUnitY, 3780u);
  EXPECT_EQ(p->UnitSpecifier, 1);
  auto* t = img.ChunkList.FindChunk<TChunktIME>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Year, 2024);
  EXPECT_EQ(t->Second, 9);
  auto* tx = dynamic_cast<TChunktEXt*>(img.ChunkList.ChunkAt(5));
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(tx->Keyword, "Title");
  EXPECT_EQ(tx->Text, "Rocket");
  auto* z1 = dynamic_cast<TChunkzTXt*>(img.ChunkList.ChunkAt(7));
  ASSERT_NE(z1, nullptr);
  EXPECT_EQ(z1->Text, "");
  // A search for text chunks also finds compressed ones.
  img.ChunkList.ExtractItem(img.ChunkList.ChunkAt(6));
  // Chunk 6 was taken out before chunk 5, since removing 5 first would have moved the other one to
  // its place.
  img.ChunkList.ExtractItem(img.ChunkList.ChunkAt(5));
  EXPECT_EQ(img.ChunkList.FindChunk<TChunktEXt>(), z1);

  // Loaded afresh because two text chunks were taken out above, and the comparison below needs the
  // full list.
  LoadBytes(img, file);
  auto saved = ListChunks(SaveBytes(img));
  auto original = ListChunks(file);
  ASSERT_EQ(saved.size(), original.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].Type == "IDAT") continue;
    EXPECT_EQ(saved[i].Type, original[i].Type);
    EXPECT_EQ(saved[i].Data, original[i].Data) << "chunk " << i << " " << saved[i].Type;
  }
}

TEST(PngStream, CompressedTextRoundTrip) {
  std::string text(10000, ' ');
  // 7919 leaves 15 on division by 26, so the text steps through the alphabet by 15: a, p, e and so
  // on, with all 26 letters before it repeats.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 7919) % 26);
  TPngImage img;
  LoadBytes(img, SimpleRgbFile(2, 2));
  // The list takes ownership of the chunk, and z only points into it. The chunk now stands behind
  // IEND, at index 3.
  auto* z = static_cast<TChunkzTXt*>(img.ChunkList.Append(std::make_unique<TChunkzTXt>(&img)));
  z->Keyword = "Comment";
  z->Text = text;
  // Keep the end chunk last.
  auto end = img.ChunkList.ExtractItem(img.ChunkList.ChunkAt(2));
  // IEND was chunk 2, after IHDR and IDAT. Appending it again puts it behind the text, without
  // which a reader would stop before reaching the text.
  img.ChunkList.Append(std::move(end));
  TBytes saved = SaveBytes(img);
  TPngImage back;
  LoadBytes(back, saved);
  auto* z2 = back.ChunkList.FindChunk<TChunkzTXt>();
  ASSERT_NE(z2, nullptr);
  EXPECT_EQ(z2->Keyword, "Comment");
  EXPECT_EQ(z2->Text, text);
  pngref::TDecoded ref;
  std::string error;
  EXPECT_TRUE(pngref::Decode(saved, ref, error)) << error;
}

// In these cases a single palette entry below 255 makes a key colour, even when its alpha is 128
// and not 0. Two such entries need real alpha. Entries past the end of tRNS count as opaque.
TEST(PngStream, TransparencyKinds) {
  struct {
    TBytes Trns;
    bool SingleKey;
    TPNGTransparencyKind Kind;
  } cases[] = {
      {{255, 0, 255}, true, tkKeyColour},
      {{0, 0}, false, tkAlpha},
      {{128}, true, tkKeyColour},
      {{0, 128}, false, tkAlpha},
  };
  for (auto& c : cases) {
    TPngImage img;
    LoadBytes(img, PngFile({Ihdr(1, 1, 8, 3), Chunk("PLTE", TBytes(9, 50)), Chunk("tRNS", c.Trns), Chunk("IDAT", Zlib({0, 1})),
                            Chunk("IEND", {})}));
    EXPECT_EQ(img.ChunkList.FindChunk<TChunktRNS>()->SingleKey, c.SingleKey);
    EXPECT_EQ(img.TransparencyKind(), c.Kind);
  }
  TPngImage empty;
  // Without a header the transparency raises an error, while the width just reads 0.
  EXPECT_THROW(empty.TransparencyKind(), EPNGHeaderNotPresent);
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Width(), 0u);
}

TEST(PngPicture, SettingsCopyResizeAndPixels) {
  TPngImage img;
  img.SetIdatDataLimit(1000);
  // 65535 is the floor: a smaller limit is raised to it without an error.
  EXPECT_EQ(img.IdatDataLimit(), 65535u);
  img.SetIdatDataLimit(100000);
  EXPECT_EQ(img.IdatDataLimit(), 100000u);

  // An interlaced file is written interlaced again.
  img.DeflateLevel = 3;
  img.RowFilterSet = TFilters{rfUp};
  // One 16-bit RGBA pixel takes 8 bytes plus the filter byte. Interlaced, a 1 x 1 picture has
  // pixels in the first pass only, so there is a single row.
  LoadBytes(img, PngFile({Ihdr(1, 1, 16, 6, 1), Chunk("IDAT", Zlib({0, 1, 2, 3, 4, 5, 6, 7, 8})), Chunk("IEND", {})}));
  EXPECT_EQ(img.InterlaceMode, 1);
  // Byte 12, the last of the header data, is the interlace method.
  EXPECT_EQ(ListChunks(SaveBytes(img))[0].Data[12], 1);

  // Copies keep the settings and the pixels; a reset keeps the settings.
  TPngImage copy;
  copy.CopyFromPNG(img);
  EXPECT_EQ(copy.DeflateLevel, 3);
  EXPECT_EQ(copy.RowFilterSet, TFilters{rfUp});
  EXPECT_EQ(copy.IdatDataLimit(), 100000u);
  EXPECT_EQ(copy.ToRGBA(), img.ToRGBA());
  // Equal files need the filter set, the deflate level and the chunk limit to be copied along with
  // the pixels.
  EXPECT_EQ(SaveBytes(copy), SaveBytes(img));
  copy.ResetImage();
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(copy.DeflateLevel, 3);

  // Resizing keeps the pixels at the top left and makes new pixels opaque.
  TPngImage rgba;
  std::vector<uint8_t> px = {10, 20, 30, 40, 50, 60, 70, 80};
  rgba.CopyFromRGBA(2, 1, px.data());
  EXPECT_THROW(rgba.SetWidth(0), EPNGInvalidNewSize);
  rgba.ResizeImage(3, 2);
  std::vector<uint8_t> grown = rgba.ToRGBA();
  ASSERT_EQ(grown.size(), 24u);
  EXPECT_EQ(std::vector<uint8_t>(grown.begin(), grown.begin() + 8), px);
  // Byte 11 is the alpha of pixel (2, 0), and byte 23 that of (2, 1), the last pixel. Rows are now
  // 12 bytes long, so byte 12 is the red of pixel (0, 1): new pixels are opaque black.
  EXPECT_EQ(grown[11], 255);
  EXPECT_EQ(grown[23], 255);
  EXPECT_EQ(grown[12], 0);

  // Pixel access: outside reads 0 and writes nothing.
  EXPECT_EQ(rgba.ReadPixel(-1, 0), 0u);
  // Red is in the low byte, and the pixel's alpha of 80 is not part of the value.
  EXPECT_EQ(rgba.ReadPixel(1, 0), 50u | 60u << 8 | 70u << 16);
  rgba.WritePixel(3, 0, 0xFFFFFF);
  rgba.WritePixel(0, 1, 0x030201);
  std::vector<uint8_t> after = rgba.ToRGBA();
  EXPECT_EQ(after[12], 1);
  EXPECT_EQ(after[14], 3);
  // With the three colour bytes back at 0 the whole picture must match, which shows that
  // WritePixel left the alpha in byte 15 alone.
  after[12] = after[13] = after[14] = 0;
  EXPECT_EQ(after, grown);
}

}  // namespace

namespace {

// Damaged files, with their CRCs made right again so that the damage reaches the decoder, either load
// or raise one of the codec's errors; the sanitizer build shows any over-read.
TEST(PngStream, DamagedFilesLoadOrFailCleanly) {
  std::vector<TBytes> files;
  for (const char* name : {"basn2c16.png", "basi3p02.png", "basn6a08.png", "tbrn2c08.png", "s09i3p02.png", "ctzn0g04.png"})
    files.push_back(pngref::ReadFile(DataDir() + "/pngsuite/" + name));
  // The fixed seed gives the same damage on every run, so the iteration number in a failure
  // message is enough to find the file again.
  std::mt19937 rng(11);
  int loaded = 0;
  for (int it = 0; it < 2000; ++it) {
    TBytes f = files[rng() % files.size()];
    // One to three changes per file. Cutting at position 0 empties it, and the loop must then
    // stop, or the modulo below would divide by zero.
    for (int k = 1 + int(rng() % 3); k > 0 && !f.empty(); --k) {
      size_t pos = rng() % f.size();
      switch (rng() % 3) {
        case 0: f[pos] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: f[pos] = uint8_t(rng()); break;
        default: f.resize(pos); break;
      }
    }
    for (size_t p = 8; p + 12 <= f.size();) {
      uint32_t len = uint32_t(f[p]) << 24 | uint32_t(f[p + 1]) << 16 | uint32_t(f[p + 2]) << 8 | f[p + 3];
      // The loop condition ensures that the subtraction cannot wrap, and comparing this way avoids
      // overflow in p + 12 + len. After a length that runs past the end no later chunk can be
      // located, so the rest stays as it is.
      if (len > f.size() - p - 12) break;
      uint32_t c = png::ChunkCrc(reinterpret_cast<const char*>(&f[p + 4]), &f[p + 8], len);
      // Stores the CRC high byte first, right behind the data.
      for (int i = 0; i < 4; ++i) f[p + 8 + len + size_t(i)] = uint8_t(c >> (24 - 8 * i));
      p += 12 + len;
    }
    TPngImage img;
    try {
      LoadBytes(img, f);
      // Converting and saving also run on damaged pictures that loaded; an error raised there
      // counts as a refusal.
      img.ToRGBA();
      SaveBytes(img);
      ++loaded;
    } catch (const Exception& e) {
      std::string kind = typeid(e).name();
      ASSERT_TRUE(kind.find("EPNG") != std::string::npos || kind.find("EPng") != std::string::npos)
          << "iteration " << it << ": " << kind << " " << e.Message();
    }
  }
  // At least one file must get through, or the conversion and saving above would go untested.
  EXPECT_GT(loaded, 0);
}

}  // namespace

/*
 * Decodes and encodes PNG data in memory through libpng, giving tests a reference result.
 * Callbacks move the bytes between libpng and vectors, and a libpng error is stored in a string
 * before control jumps back to the setjmp in Decode or Encode. Decode then returns false, while
 * Encode throws; both free the libpng structs first.
 */
#include "png/libpng_ref.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pngref {

namespace {

struct TReadSource {
  const std::vector<uint8_t>* Data;
  size_t Pos;
};

void ReadFn(png_structp P, png_bytep Out, png_size_t N) {
  auto* s = static_cast<TReadSource*>(png_get_io_ptr(P));
  // libpng has no way to accept a short read, so a request past the end fails whole: at position 8
  // of 10 bytes, asking for 4 gives 12 > 10. png_error does not return.
  if (s->Pos + N > s->Data->size()) png_error(P, "read past end");
  std::memcpy(Out, s->Data->data() + s->Pos, N);
  s->Pos += N;
}

void WriteFn(png_structp P, png_bytep In, png_size_t N) {
  auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(P));
  v->insert(v->end(), In, In + N);
}

void FlushFn(png_structp) {}

void ErrorFn(png_structp P, png_const_charp Msg) {
  auto* e = static_cast<std::string*>(png_get_error_ptr(P));
  *e = Msg;
  // libpng requires that an error handler never returns. The jump runs no destructors, so the
  // callers declare their vectors and strings before setjmp.
  png_longjmp(P, 1);
}

void WarnFn(png_structp, png_const_charp) {}

}  // namespace

bool Decode(const std::vector<uint8_t>& File, TDecoded& Out, std::string& Error, bool Keep16) {
  TReadSource src{&File, 0};
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Error, ErrorFn, WarnFn);
  png_infop info = png_create_info_struct(p);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    // Out may already be partly filled at this point.
    return false;
  }
  png_set_read_fn(p, &src, ReadFn);
  // Makes a bad checksum fatal in ancillary chunks too, which libpng would otherwise only warn
  // about and skip.
  png_set_crc_action(p, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_read_info(p, info);
  // Read before the transforms are set, so colour type and bit depth describe the file, not the
  // RGBA output.
  Out.Width = png_get_image_width(p, info);
  Out.Height = png_get_image_height(p, info);
  Out.ColourType = png_get_color_type(p, info);
  Out.BitDepth = png_get_bit_depth(p, info);
  png_fixed_point g = 0;
  Out.HasGamma = png_get_gAMA_fixed(p, info, &g) != 0;
  Out.Gamma = uint32_t(g);
  png_set_expand(p);
  if (!Keep16) png_set_strip_16(p);
  png_set_gray_to_rgb(p);
  // Adds opaque alpha only where the image has none after expansion.
  png_set_add_alpha(p, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  // Four samples of two bytes, or of one. An 8-bit file stays at 4 bytes even with Keep16.
  const size_t bpp = (Keep16 && Out.BitDepth == 16) ? 8 : 4;
  Out.Rgba.assign(size_t(Out.Width) * Out.Height * bpp, 0);
  rows.resize(Out.Height);
  for (uint32_t y = 0; y < Out.Height; ++y) rows[y] = Out.Rgba.data() + size_t(y) * Out.Width * bpp;
  png_read_image(p, rows.data());
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  return true;
}

std::vector<uint8_t> Encode(const TEncodeSpec& S) {
  std::vector<uint8_t> out;
  std::string error;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, ErrorFn, WarnFn);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    throw std::runtime_error("libpng: " + error);
  }
  png_set_write_fn(p, &out, WriteFn, FlushFn);
  png_set_IHDR(p, info, S.Width, S.Height, S.BitDepth, S.ColourType,
               S.Interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (S.Filters >= 0) png_set_filter(p, PNG_FILTER_TYPE_BASE, S.Filters);
  if (S.Level >= 0) png_set_compression_level(p, S.Level);
  if (S.Gamma) png_set_gAMA_fixed(p, info, png_fixed_point(S.Gamma));
  std::vector<png_color> pal;
  if (!S.Palette.empty()) {
    // An incomplete last triple is dropped: 7 bytes give 2 colours.
    for (size_t i = 0; i + 2 < S.Palette.size(); i += 3) pal.push_back({S.Palette[i], S.Palette[i + 1], S.Palette[i + 2]});
    png_set_PLTE(p, info, pal.data(), int(pal.size()));
  }
  if (!S.Trns.empty()) {
    if (S.ColourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(p, info, S.Trns.data(), int(S.Trns.size()), nullptr);
    } else {
      png_color_16 key{};
      // Joins two bytes, high one first: 0x01, 0x02 gives 0x0102. Grey needs 2 bytes in Trns, RGB
      // needs 6.
      auto be = [&](size_t i) { return png_uint_16(S.Trns[i] << 8 | S.Trns[i + 1]); };
      if (S.ColourType == PNG_COLOR_TYPE_GRAY) key.gray = be(0);
      else { key.red = be(0); key.green = be(2); key.blue = be(4); }
      png_set_tRNS(p, info, nullptr, 0, &key);
    }
  }
  png_write_info(p, info);
  int passes = png_set_interlace_handling(p);
  size_t rowBytes = png_get_rowbytes(p, info);
  // Adam7 takes 7 passes, each given every full row; libpng picks the pixels it needs.
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < S.Height; ++y)
      png_write_row(p, const_cast<png_bytep>(S.Rows.data() + rowBytes * y));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

std::vector<uint8_t> ReadFile(const std::string& Name) {
  // Binary mode prevents newline translation from altering the data.
  std::ifstream f(Name, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + Name);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace pngref

#include "classlib/jpeg.h"
#include "classlib/picture_bound.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit; jump back to the caller with the text.
struct ErrorMgr {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr c) {
  auto* e = reinterpret_cast<ErrorMgr*>(c->err);
  (*c->err->format_message)(c, e->Message);
  longjmp(e->Jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings are not errors

// The decoder writes each row straight into the bitmap Begin makes once the size is known, so a
// picture is held once while it is decoded.
struct Decoded {
  int W = 0, H = 0, Components = 0;
  bool (*Begin)(Decoded*) = nullptr;  // makes Bitmap and Row; false when it cannot
  std::unique_ptr<TBitmap> Bitmap;
  std::vector<uint8_t> Row;  // one decoded row, RGB or grey
  std::string Error;
};

// Every block of every scan of a Huffman-coded picture takes at least one bit, so the data after
// the header bounds how many blocks a picture can really have. libjpeg fills whatever the data
// does not hold with grey, so without this bound a few bytes whose header promises 16384 x 16384
// pixels would be decoded to a full-sized grey picture. Small pictures are never refused.
constexpr uint64_t kPixelsAlwaysDecoded = uint64_t(1) << 20;

// Plain C-style decoding: no C++ objects with destructors live across setjmp.
bool DecodeJpeg(const uint8_t* data, size_t size, bool grey, Decoded* out) {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = OnError;
  err.Pub.emit_message = OnMessage;
  err.Message[0] = 0;
  if (setjmp(err.Jump)) {
    out->Error = err.Message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  const uint64_t pixels = uint64_t(cinfo.image_width) * cinfo.image_height;
  if (cinfo.image_width > 30000 || cinfo.image_height > 30000 || pixels * PictureBytesPerPixel > MaxPictureBytes) {
    std::snprintf(err.Message, sizeof err.Message, "Image is too large (%u x %u pixels)", cinfo.image_width,
                  cinfo.image_height);
    longjmp(err.Jump, 1);
  }
  // Arithmetic coding can squeeze a uniform picture of any size into a few bytes; the JPEG
  // library this class stands in for never read it either.
  if (cinfo.arith_code) {
    std::strcpy(err.Message, "arithmetic-coded pictures are not supported");
    longjmp(err.Jump, 1);
  }
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks = std::max(blocks, uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks);
  const uint64_t scanBytes = cinfo.src->bytes_in_buffer;
  if (pixels > kPixelsAlwaysDecoded && blocks > 8 * scanBytes) {
    std::snprintf(err.Message, sizeof err.Message,
                  "the header promises %u x %u pixels, more than its %llu bytes of picture data can hold",
                  cinfo.image_width, cinfo.image_height, static_cast<unsigned long long>(scanBytes));
    longjmp(err.Jump, 1);
  }
  jpeg_start_decompress(&cinfo);
  out->W = int(cinfo.output_width);
  out->H = int(cinfo.output_height);
  out->Components = cinfo.output_components;
  if (!out->Begin(out)) {
    std::strcpy(err.Message, "Out of memory while creating a bitmap");
    longjmp(err.Jump, 1);
  }
  const int w = out->W, n = out->Components;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = int(cinfo.output_scanline);
    JSAMPROW row = out->Row.data();
    jpeg_read_scanlines(&cinfo, &row, 1);
    auto* d = static_cast<uint8_t*>(out->Bitmap->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + x * n;
      const uint8_t r = p[0], g = n == 3 ? p[1] : r, b = n == 3 ? p[2] : r;
      d[3 * x] = b;
      d[3 * x + 1] = g;
      d[3 * x + 2] = r;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool MakeBitmap(Decoded* d) {
  try {
    d->Bitmap = std::make_unique<TBitmap>(d->W, d->H, pf24bit);
    d->Row.resize(size_t(d->W) * size_t(d->Components));
    return true;
  } catch (...) {  // a bitmap too large for memory: the picture is refused, not the program ended
    d->Bitmap.reset();
    return false;
  }
}

bool EncodeJpeg(const uint8_t* rgb, int w, int h, int components, int quality, bool progressive,
                unsigned char** outBuf, unsigned long* outSize, std::string* error) {
  jpeg_compress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = OnError;
  err.Pub.emit_message = OnMessage;
  if (setjmp(err.Jump)) {
    *error = err.Message;
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, outBuf, outSize);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(cinfo.next_scanline) * size_t(w) * size_t(components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return FWidth; }
int TJPEGImage::Height() const { return FHeight; }
void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
bool TJPEGImage::Empty() const { return FWidth <= 0 || FHeight <= 0; }

void TJPEGImage::LoadFromStream(TStream& Stream) {
  int64_t avail = Stream.Size() - Stream.Position();
  if (avail <= 0 || avail > (int64_t(1) << 30)) throw EInvalidGraphic("JPEG error #42");
  std::vector<uint8_t> data(static_cast<size_t>(avail));
  Stream.ReadBuffer(data.data(), int32_t(data.size()));
  Decoded d;
  d.Begin = MakeBitmap;
  if (!DecodeJpeg(data.data(), data.size(), Grayscale, &d))
    throw EInvalidGraphic("JPEG error: " + (d.Error.empty() ? std::string("invalid data") : d.Error));
  auto bmp = std::move(d.Bitmap);
  FData = std::move(data);
  FBitmap = std::move(bmp);
  FWidth = d.W;
  FHeight = d.H;
  Changed();
}

void TJPEGImage::Compress() {
  if (!FBitmap || FBitmap->Empty()) {
    FData.clear();
    return;
  }
  int w = FBitmap->Width(), h = FBitmap->Height();
  int comps = Grayscale ? 1 : 3;
  TBitmap tmp;
  tmp.Assign(FBitmap.get());
  tmp.SetPixelFormat(pf24bit);
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * size_t(comps));
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<const uint8_t*>(tmp.ScanLine(y));
    for (int x = 0; x < w; ++x) {
      uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      if (comps == 1) rgb[size_t(y) * w + x] = uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
      else {
        uint8_t* o = &rgb[(size_t(y) * w + x) * 3];
        o[0] = r;
        o[1] = g;
        o[2] = b;
      }
    }
  }
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  std::string error;
  int q = CompressionQuality < 1 ? 1 : CompressionQuality > 100 ? 100 : CompressionQuality;
  bool ok = EncodeJpeg(rgb.data(), w, h, comps, q, ProgressiveEncoding, &buf, &size, &error);
  if (ok) FData.assign(buf, buf + size);
  std::free(buf);
  if (!ok) throw EInvalidGraphic("JPEG error: " + error);
}

void TJPEGImage::JPEGNeeded() {
  if (FData.empty()) Compress();
}

void TJPEGImage::DIBNeeded() {
  if (FBitmap || FData.empty()) return;
  TMemoryStream ms;
  ms.WriteBuffer(FData.data(), int32_t(FData.size()));
  ms.SetPosition(0);
  LoadFromStream(ms);
}

TBitmap* TJPEGImage::Bitmap() {
  DIBNeeded();
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TJPEGImage::SaveToStream(TStream& Stream) {
  JPEGNeeded();
  if (FData.empty()) throw EInvalidGraphic("Cannot save an empty JPEG image");
  Stream.WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TJPEGImage::Draw(TCanvas& ACanvas, const TRect& R) {
  if (Empty()) return;
  Bitmap()->Draw(ACanvas, R);
}

void TJPEGImage::Assign(TPersistent* Source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j == this) return;
    FData = j->FData;
    FBitmap.reset();
    if (j->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(j->FBitmap.get());
    }
    FWidth = j->FWidth;
    FHeight = j->FHeight;
    CompressionQuality = j->CompressionQuality;
    Grayscale = j->Grayscale;
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    // From a bitmap: keep the pixels; the JPEG data is made when needed, at CompressionQuality.
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(b);
    FBitmap->SetPixelFormat(pf24bit);
    FData.clear();
    FWidth = b->Width();
    FHeight = b->Height();
    Changed();
    return;
  }
  if (!Source) {
    FData.clear();
    FBitmap.reset();
    FWidth = FHeight = 0;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(Empty() ? nullptr : Bitmap());
    return;
  }
  TGraphic::AssignTo(Dest);
}

#include "classlib/jpeg.h"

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

struct Decoded {
  int W = 0, H = 0, Components = 0;
  std::vector<uint8_t> Pixels;  // rows top-down, RGB or grey
  std::string Error;
};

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
  if (cinfo.image_width > 30000 || cinfo.image_height > 30000 ||
      uint64_t(cinfo.image_width) * cinfo.image_height > (uint64_t(1) << 28)) {
    std::strcpy(err.Message, "Image is too large");
    longjmp(err.Jump, 1);
  }
  jpeg_start_decompress(&cinfo);
  out->W = int(cinfo.output_width);
  out->H = int(cinfo.output_height);
  out->Components = cinfo.output_components;
  out->Pixels.resize(size_t(out->W) * size_t(out->H) * size_t(out->Components));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->Pixels.data() + size_t(cinfo.output_scanline) * size_t(out->W) * size_t(out->Components);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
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
  if (!DecodeJpeg(data.data(), data.size(), Grayscale, &d))
    throw EInvalidGraphic("JPEG error: " + (d.Error.empty() ? std::string("invalid data") : d.Error));
  auto bmp = std::make_unique<TBitmap>(d.W, d.H, pf24bit);
  for (int y = 0; y < d.H; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    const uint8_t* s = d.Pixels.data() + size_t(y) * size_t(d.W) * size_t(d.Components);
    for (int x = 0; x < d.W; ++x) {
      uint8_t r = s[x * d.Components], g = d.Components == 3 ? s[x * 3 + 1] : r, b = d.Components == 3 ? s[x * 3 + 2] : r;
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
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

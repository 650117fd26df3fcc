// Enhanced metafiles recorded in memory (a picture of what was drawn plus the text-output
// records) and the handles of metafiles read from files (metafile_file.cpp).
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

// The metafile owns its picture, so the bitmap's handle goes with it. The bitmap's selection mark
// is cleared first, so that it names no DC by the time it is deleted. A copy of a file's metafile
// has no picture and skips both steps.
Metafile::~Metafile() {
  if (auto* b = As<Bitmap>(Picture, Kind::Bitmap)) b->SelectedIn = nullptr;
  if (Picture) DeleteObject(Picture);
}

// Detaches the recording from its DC (the DC is about to go).
Metafile* TakeRecording(DC* dc) {
  Metafile* m = dc->Recording;
  // A DC that records nothing gives null, which DiscardRecording can pass straight to delete.
  if (!m) return nullptr;
  // From here the caller owns the metafile and must register or delete it.
  dc->Recording = nullptr;
  if (auto* b = As<Bitmap>(m->Picture, Kind::Bitmap)) b->SelectedIn = nullptr;
  dc->S.Bitmap = nullptr;
  // States kept by SaveDC can hold the picture's handle too; clearing just the current state would
  // let a restore bring it back.
  for (auto& s : dc->Saved) s.Bitmap = nullptr;
  return m;
}

void DiscardRecording(DC* dc) { delete TakeRecording(dc); }

void RecordText(DC* dc, const std::u16string& text, POINT ref, RECT bounds, UINT options) {
  if (!dc->Recording) return;
  size_t strBytes = text.size() * 2;
  // The string is padded to a multiple of 4 bytes, as metafile records require: 3 characters take
  // 6 bytes and occupy 8. The buffer starts out zeroed, so the padding is zero.
  size_t size = sizeof(EMREXTTEXTOUTW) + ((strBytes + 3) & ~size_t(3));
  std::vector<uint8_t> rec(size, 0);
  EMREXTTEXTOUTW r{};
  r.emr.iType = EMR_EXTTEXTOUTW;
  r.emr.nSize = DWORD(size);
  r.rclBounds = RECTL{bounds.left, bounds.top, bounds.right, bounds.bottom};
  r.iGraphicsMode = 1;
  r.exScale = r.eyScale = 0;
  r.emrtext.ptlReference = POINTL{ref.x, ref.y};
  r.emrtext.nChars = DWORD(text.size());
  // Counted from the start of the record, not of the emrtext part; the characters are copied to
  // just this place below.
  r.emrtext.offString = DWORD(sizeof(EMREXTTEXTOUTW));
  r.emrtext.fOptions = options;
  r.emrtext.rcl = r.rclBounds;
  std::memcpy(rec.data(), &r, sizeof r);
  std::memcpy(rec.data() + sizeof r, text.data(), strBytes);
  dc->Recording->Records.push_back(std::move(rec));
}

}  // namespace gdi

using namespace gdi;

HDC CreateEnhMetaFileA(HDC Reference, LPCSTR File, const RECT* Frame, LPCSTR Description) {
  if (File) {
    Fail(50);  // not supported: metafiles live in memory only
    return nullptr;
  }
  DC* ref = Reference ? gdi::GetDC(Reference) : nullptr;
  // Without a valid reference DC the picture is laid out at 96 pixels per inch.
  int dpi = ref ? ref->LogPixels : 96;
  int w = 1920, h = 1200;
  RECT frame{0, 0, 0, 0};
  if (Frame) {
    frame = *Frame;
    // The frame is in 0.01 mm, 2540 to the inch: a width of 21000 at 96 dpi gives 793.7, rounded
    // to 794 pixels. The absolute value accepts a frame with swapped sides.
    w = int(std::lround(std::abs(Frame->right - Frame->left) / 2540.0 * dpi));
    h = int(std::lround(std::abs(Frame->bottom - Frame->top) / 2540.0 * dpi));
  }
  // An empty frame still yields a picture of one pixel, and a huge one is cut to 8000 a side. A
  // frame given by the caller is stored as it came, even when the pixel size was limited.
  w = std::clamp(w, 1, 8000);
  h = std::clamp(h, 1, 8000);
  // The inverse conversion, for the default size: 1920 x 1200 pixels at 96 dpi become a frame of
  // 50800 x 31750.
  if (!Frame) frame = RECT{0, 0, LONG(std::lround(w * 2540.0 / dpi)), LONG(std::lround(h * 2540.0 / dpi))};
  BITMAPINFO bi = TopDownInfo32(w, h);
  void* bits = nullptr;
  HBITMAP pic = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!pic) return nullptr;
  // Untouched pixels keep alpha 0xFF; drawing clears the alpha byte.
  std::fill(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * size_t(h), 0xFFFFFFFFu);
  auto* m = new Metafile;
  m->Picture = pic;
  m->Width = w;
  m->Height = h;
  m->Frame = frame;
  DC* dc = nullptr;
  HDC hdc = NewDeviceDC(DCKind::Meta, &dc);
  dc->LogPixels = dpi;
  // The DC holds the recording until TakeRecording detaches it, either to close or to discard it.
  dc->Recording = m;
  dc->S.Bitmap = ToObj(pic);
  if (auto* b = As<Bitmap>(pic, Kind::Bitmap)) b->SelectedIn = hdc;
  // The surface and clip boxes have to be rebuilt for the bitmap just put into the state.
  dc->Invalidate();
  return hdc;
}

HENHMETAFILE CloseEnhMetaFile(HDC Dc) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || dc->Type != DCKind::Meta || !dc->Recording) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  // Detached before the DC is deleted, so that the metafile and its picture outlive the DC; only
  // then does it get a handle of its own.
  Metafile* m = TakeRecording(dc);
  DeleteDC(Dc);
  return reinterpret_cast<HENHMETAFILE>(Register(m));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE Mf) {
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  if (!m) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  Unregister(m->handle);
  return TRUE;
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE Mf, LPCSTR File) {
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  if (!m || File) {
    // A valid metafile with a file name fails as not supported, a bad handle as invalid.
    Fail(m ? 50 : kInvalidHandle);
    return nullptr;
  }
  // A metafile read from a file is its bytes; the copy needs no picture or text records, because
  // playing and enumerating test Data first.
  if (!m->Data.empty()) {
    auto* c = new Metafile;
    c->Width = m->Width;
    c->Height = m->Height;
    c->Frame = m->Frame;
    c->Data = m->Data;
    c->Wmf = m->Wmf;
    return reinterpret_cast<HENHMETAFILE>(Register(c));
  }
  GdiPixels src;
  if (!GdiGetBitmapPixels(m->Picture, &src)) return nullptr;
  BITMAPINFO bi = TopDownInfo32(m->Width, m->Height);
  void* bits = nullptr;
  HBITMAP pic = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!pic) return nullptr;
  // Copied row by row, since the source's stride may differ from the tightly packed rows of the
  // new bitmap. The alpha bytes come along, so pixels nothing was drawn on stay marked in the
  // copy.
  for (int y = 0; y < m->Height; ++y)
    std::memcpy(static_cast<uint8_t*>(bits) + size_t(y) * m->Width * 4, src.Bits + ptrdiff_t(y) * src.Stride,
                size_t(m->Width) * 4);
  auto* c = new Metafile;
  c->Picture = pic;
  c->Width = m->Width;
  c->Height = m->Height;
  c->Frame = m->Frame;
  c->Records = m->Records;
  return reinterpret_cast<HENHMETAFILE>(Register(c));
}

BOOL PlayEnhMetaFile(HDC Dc, HENHMETAFILE Mf, const RECT* Rect) {
  DC* dc = gdi::GetDC(Dc);
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  if (!dc || !m || !Rect) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  if (!m->Data.empty()) {
    PlayMetafileData(Dc, m->Data, *Rect);
    return TRUE;
  }
  // Both the surface and the clip boxes used below are rebuilt lazily.
  if (dc->ClipDirty) dc->Refresh();
  if (!dc->Surf.Row0) return TRUE;
  GdiPixels src;
  if (!GdiGetBitmapPixels(m->Picture, &src)) return FALSE;
  int64_t l = dc->Lx(Rect->left), t = dc->Ly(Rect->top), r = dc->Lx(Rect->right), b = dc->Ly(Rect->bottom);
  // A reversed rectangle or a flipped mapping is put in order, so the picture is never mirrored.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // An empty target would make the scaling below divide by zero.
  if (l == r || t == b) return TRUE;
  const Surface& D = dc->Surf;
  for (const auto& box : dc->ClipBoxes) {
    for (int64_t y = std::max<int64_t>(t, box.y1); y < std::min<int64_t>(b, box.y2); ++y) {
      // Takes the source row under the centre of the target row. With 100 rows shrunk to 50, the
      // first target row reads row 1 and the last row 99; the result stays below Height because 2
      // * (y - t) + 1 is less than 2 * (b - t).
      int64_t sy = (2 * (y - t) + 1) * m->Height / (2 * (b - t));
      const uint32_t* srow = reinterpret_cast<const uint32_t*>(src.Bits + ptrdiff_t(sy) * src.Stride);
      for (int64_t x = std::max<int64_t>(l, box.x1); x < std::min<int64_t>(r, box.x2); ++x) {
        int64_t sx = (2 * (x - l) + 1) * m->Width / (2 * (r - l));
        // White that was drawn is 0x00FFFFFF and gets painted; an untouched pixel is 0xFFFFFFFF
        // and leaves the target as it was.
        uint32_t v = srow[sx];
        if ((v >> 24) == 0xFF) continue;  // nothing was drawn here
        D.Put(int(x), int(y), v & 0xFFFFFF);
      }
    }
  }
  return TRUE;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE Mf, UINT Size, ENHMETAHEADER* Header) {
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  if (!m) {
    Fail(kInvalidHandle);
    return 0;
  }
  // Without a buffer the call answers the size needed; a buffer that is too small gets 0 and no
  // error code.
  if (!Header) return UINT(sizeof(ENHMETAHEADER));
  if (Size < sizeof(ENHMETAHEADER)) return 0;
  if (!m->Data.empty() && !m->Wmf) {
    // The file's own header, field by field.
    const uint8_t* d = m->Data.data();
    // Reads little-endian words byte by byte, whatever the alignment. The last field read ends at
    // byte 87, so the data must hold at least 88 bytes.
    auto u32 = [&](size_t o) {
      return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 | uint32_t(d[o + 3]) << 24;
    };
    auto i32 = [&](size_t o) { return LONG(int32_t(u32(o))); };
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = u32(4);
    h.rclBounds = RECTL{i32(8), i32(12), i32(16), i32(20)};
    h.rclFrame = RECTL{i32(24), i32(28), i32(32), i32(36)};
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = u32(44);
    h.nBytes = u32(48);
    h.nRecords = u32(52);
    h.nHandles = WORD(d[56] | d[57] << 8);
    h.nDescription = u32(60);
    h.offDescription = u32(64);
    h.nPalEntries = u32(68);
    h.szlDevice = SIZEL{i32(72), i32(76)};
    h.szlMillimeters = SIZEL{i32(80), i32(84)};
    *Header = h;
    return UINT(sizeof(ENHMETAHEADER));
  }
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = sizeof(ENHMETAHEADER);
  // Bounds include their last pixel, hence the minus one.
  h.rclBounds = RECTL{0, 0, m->Width - 1, m->Height - 1};
  h.rclFrame = RECTL{m->Frame.left, m->Frame.top, m->Frame.right, m->Frame.bottom};
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  // The header, the text records and the 20-byte end record that EnumEnhMetaFile makes up; the
  // record count below adds 2 for the same header and end record.
  size_t bytes = sizeof(ENHMETAHEADER) + sizeof(EMR) + 12;
  for (const auto& r : m->Records) bytes += r.size();
  h.nBytes = DWORD(bytes);
  h.nRecords = DWORD(m->Records.size() + 2);
  h.nHandles = 1;
  h.szlDevice = SIZEL{m->Width, m->Height};
  // From 0.01 mm to whole millimetres: 50800 becomes 508.
  h.szlMillimeters = SIZEL{(m->Frame.right - m->Frame.left) / 100, (m->Frame.bottom - m->Frame.top) / 100};
  *Header = h;
  return UINT(sizeof(ENHMETAHEADER));
}

BOOL EnumEnhMetaFile(HDC Dc, HENHMETAFILE Mf, ENHMFENUMPROC Proc, LPVOID Data, const RECT* Rect) {
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  if (!m || !Proc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  HANDLETABLE table{{nullptr}};
  if (!m->Data.empty() && !m->Wmf) {
    // A file's records as they are (checked when it was read); copied first, as below.
    std::vector<uint8_t> data = m->Data;
    for (size_t off = 0; off + 8 <= data.size();) {
      uint32_t size = uint32_t(data[off + 4]) | uint32_t(data[off + 5]) << 8 | uint32_t(data[off + 6]) << 16 |
                      uint32_t(data[off + 7]) << 24;
      // A size below 8 cannot cover the type and size words, and zero would keep the loop in
      // place; a record reaching past the data ends the walk as well.
      if (size < 8 || size > data.size() - off) break;
      std::vector<uint32_t> aligned(size / 4);
      std::memcpy(aligned.data(), data.data() + off, size);
      if (!Proc(Dc, &table, reinterpret_cast<const ENHMETARECORD*>(aligned.data()), 1, LPARAM(Data))) return FALSE;
      // The end record is still handed to the callback; anything after it is ignored.
      if (aligned[0] == EMR_EOF) break;
      off += size;
    }
    return TRUE;
  }
  // A recorded metafile stores neither header nor end record, so both are made here around its
  // text records. A placeable file comes this way too and, having no such records, yields just
  // these two.
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(Mf, sizeof h, &h);
  if (!Proc(Dc, &table, reinterpret_cast<const ENHMETARECORD*>(&h), 1, LPARAM(Data))) return FALSE;
  // Copy the records first: the callback may free the metafile.
  std::vector<std::vector<uint8_t>> records = m->Records;
  for (const auto& r : records) {
    // Held in 32-bit words so that the callback gets an aligned record.
    std::vector<uint32_t> aligned((r.size() + 3) / 4);
    std::memcpy(aligned.data(), r.data(), r.size());
    if (!Proc(Dc, &table, reinterpret_cast<const ENHMETARECORD*>(aligned.data()), 1, LPARAM(Data))) return FALSE;
  }
  // Type, size, no palette entries, their offset, and the size repeated as the last word.
  uint32_t eof[5] = {EMR_EOF, 20, 0, 16, 20};
  return Proc(Dc, &table, reinterpret_cast<const ENHMETARECORD*>(eof), 1, LPARAM(Data)) ? TRUE : FALSE;
}

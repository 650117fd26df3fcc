// Block transfers: BitBlt and StretchBlt with ternary raster operations, DIB transfers,
// TransparentBlt, AlphaBlend and GradientFill.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/raster_internal.h"

namespace gdi {
Surface SurfaceOver(const void* Bits, const BITMAPINFO* Info, int& w, int& h, std::vector<RGBQUAD>& pal);
bool ValidInfo(const BITMAPINFO* Info);
void ScanPolygon(const std::vector<std::vector<POINT>>& polys, int fillMode, int64_t yMin, int64_t yMax,
                 const std::function<void(int, int64_t, int64_t)>& span);
}  // namespace gdi

using namespace gdi;

namespace {

bool UsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
bool UsesPattern(uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

uint32_t PatternAt(DC* dc, const Brush* b, int x, int y) {
  if (!b || b->Style == BS_NULL) return 0;
  if (b->Style == BS_SOLID || b->Pattern.empty()) {
    if (b->Style != BS_HATCHED) return BrushRgb(dc, b);
  }
  int ox = dc->Origin.x + dc->S.BrushOrg.x, oy = dc->Origin.y + dc->S.BrushOrg.y;
  if (b->Style == BS_HATCHED) {
    int px = ((x - ox) % 8 + 8) % 8, py = ((y - oy) % 8 + 8) % 8;
    return ((kHatchBits[b->Hatch][py] >> (7 - px)) & 1) ? BrushRgb(dc, b) : ToPixel(dc->S.BkColor);
  }
  int px = ((x - ox) % b->PatW + b->PatW) % b->PatW, py = ((y - oy) % b->PatH + b->PatH) % b->PatH;
  uint32_t v = b->Pattern[size_t(py) * b->PatW + px];
  return b->PatMono ? (v ? ToPixel(dc->S.BkColor) : ToPixel(dc->S.TextColor)) : v;
}

struct Source {
  const Surface* S = nullptr;
  COLORREF BkColor = 0xFFFFFF;  // of the source DC: colour-to-mono conversion
};

// Reads a source pixel in the destination's terms: monochrome sources take the destination's
// text colour for 0 bits and background colour for 1 bits; colour sources going to a
// monochrome destination become white where they equal the source's background colour.
inline uint32_t ReadSource(const Source& src, const DC* dst, int x, int y) {
  const Surface& s = *src.S;
  if (s.Bpp == 1 && dst->Surf.Bpp != 1) {
    int bit = (s.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    // A monochrome DIB with its own palette maps through it.
    if (s.Palette && s.PaletteCount == 2 && !(s.Palette[0].rgbRed == 0 && s.Palette[0].rgbGreen == 0 &&
                                             s.Palette[0].rgbBlue == 0 && s.Palette[1].rgbRed == 255 &&
                                             s.Palette[1].rgbGreen == 255 && s.Palette[1].rgbBlue == 255))
      return s.Get(x, y);
    return bit ? ToPixel(dst->S.BkColor) : ToPixel(dst->S.TextColor);
  }
  uint32_t v = s.Get(x, y);
  if (dst->Surf.Bpp == 1 && s.Bpp != 1) return v == ToPixel(src.BkColor) ? 0xFFFFFF : 0;
  return v;
}

bool UsesDest(uint8_t rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

void Transfer(DC* dst, int64_t dl, int64_t dt, int64_t dw, int64_t dh, const Source& src, int64_t sl, int64_t st,
              int64_t sw, int64_t sh, uint8_t rop, int mode);

// A transfer onto a printer page kept as vectors: an operation that does not read the page is
// worked out on its own pixels and placed as an image.
bool VectorTransfer(DC* dst, int64_t dl, int64_t dt, int64_t dw, int64_t dh, const Source& src, int64_t sl,
                    int64_t st, int64_t sw, int64_t sh, uint8_t rop, int mode) {
  if (UsesDest(rop)) return false;
  int64_t x0 = std::min(dl, dl + dw), y0 = std::min(dt, dt + dh);
  int64_t w = std::llabs(dw), h = std::llabs(dh);
  // Only the part on the page that the clip lets through: the image placed is clipped by the
  // page's clip again, so nothing outside it needs working out.
  if (dst->ClipDirty) dst->Refresh();
  const pixman_box32_t& cb = dst->ClipBound;
  int64_t cx0 = std::max<int64_t>({x0, 0, cb.x1}), cy0 = std::max<int64_t>({y0, 0, cb.y1});
  int64_t cx1 = std::min<int64_t>({x0 + w, dst->PrinterWidth, cb.x2});
  int64_t cy1 = std::min<int64_t>({y0 + h, dst->PrinterHeight, cb.y2});
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  int64_t iw = cx1 - cx0, ih = cy1 - cy0;
  if (iw * ih > (int64_t(1) << 26)) return false;
  std::vector<uint32_t> px(size_t(iw * ih), 0xFFFFFF);
  DC scratch;
  scratch.Type = DCKind::Surface;
  scratch.S = dst->S;
  scratch.S.MapMode = MM_TEXT;
  scratch.S.WindowOrg = scratch.S.ViewportOrg = POINT{0, 0};
  // The scratch pixels start at the page's (cx0, cy0): neither the clip nor the meta region (a
  // played picture's rectangle) of the page, both in page coordinates, applies to them.
  scratch.S.HasClip = false;
  scratch.S.Clip = Rgn();
  scratch.S.HasMeta = false;
  scratch.S.Meta = Rgn();
  scratch.S.BrushOrg = POINT{LONG(dst->S.BrushOrg.x - cx0), LONG(dst->S.BrushOrg.y - cy0)};
  scratch.ExtBits = px.data();
  scratch.ExtWidth = int(iw);
  scratch.ExtHeight = int(ih);
  scratch.ExtStride = int(iw * 4);
  scratch.Refresh();
  Transfer(&scratch, dl - cx0, dt - cy0, dw, dh, src, sl, st, sw, sh, rop, mode);
  return dst->Vector->Image(dst, cx0, cy0, cx1, cy1, px.data(), int(iw), int(ih), false);
}

// How a transfer's destination box maps onto its source box.
struct TTransferMap {
  int64_t x0, x1, y0, y1;      // the destination box in increasing order
  int64_t adw, adh, asw, ash;  // the extents of destination and source
  bool flipX, flipY;           // mirrored on that axis
  int64_t sx0, sy0;            // the source box's top left
  bool oneToOne;               // same size, not mirrored
};

static inline TTransferMap MapTransfer(int64_t dl, int64_t dt, int64_t dw, int64_t dh, int64_t sl, int64_t st,
                                       int64_t sw, int64_t sh) {
  TTransferMap m;
  m.x0 = dw > 0 ? dl : dl + dw;
  m.x1 = dw > 0 ? dl + dw : dl;
  m.y0 = dh > 0 ? dt : dt + dh;
  m.y1 = dh > 0 ? dt + dh : dt;
  m.adw = m.x1 - m.x0;
  m.adh = m.y1 - m.y0;
  m.asw = std::llabs(sw);
  m.ash = std::llabs(sh);
  m.flipX = (dw < 0) != (sw < 0);
  m.flipY = (dh < 0) != (sh < 0);
  m.sx0 = sw > 0 ? sl : sl + sw;
  m.sy0 = sh > 0 ? st : st + sh;
  m.oneToOne = m.asw == m.adw && m.ash == m.adh && !m.flipX && !m.flipY;
  return m;
}

// A source on the same pixels as the destination: the part the transfer reads, copied into a
// 32-bit surface first, so that the transfer never reads what it has already written.
static Source SeparateSource(const Source& src, const TTransferMap& m, Surface& tmpSurf, std::vector<uint32_t>& tmp) {
  int64_t cx0 = std::max<int64_t>(m.sx0, 0), cy0 = std::max<int64_t>(m.sy0, 0);
  int64_t cx1 = std::min<int64_t>(m.sx0 + m.asw, src.S->Width), cy1 = std::min<int64_t>(m.sy0 + m.ash, src.S->Height);
  if (cx0 >= cx1 || cy0 >= cy1) return src;
  tmpSurf = *src.S;
  tmp.resize(size_t(src.S->Width) * size_t(cy1 - cy0));
  // Keep the bit depth: copy rows in the source's own format into a 32-bit copy.
  tmpSurf.Bpp = 32;
  tmpSurf.Palette = nullptr;
  tmpSurf.Pitch = ptrdiff_t(src.S->Width) * 4;
  tmpSurf.Row0 = reinterpret_cast<uint8_t*>(tmp.data()) - tmpSurf.Pitch * cy0;
  for (int64_t y = cy0; y < cy1; ++y)
    for (int64_t x = cx0; x < cx1; ++x) {
      uint32_t v = src.S->Bpp == 32 ? reinterpret_cast<const uint32_t*>(src.S->Row(int(y)))[x]
                                    : src.S->Get(int(x), int(y));
      reinterpret_cast<uint32_t*>(tmpSurf.Row(int(y)))[x] = v;
    }
  if (src.S->Bpp == 1) tmpSurf.Bpp = 32;  // monochrome reads are resolved below
  Source s2 = src;
  s2.S = &tmpSurf;
  return s2;
}

// Copies that move a row as it is, without the raster operation.
enum class TRowCopy {
  None,
  From24,  // the chart's 24-bit buffer presented on a 32-bit window
  Bytes,   // same-format 16- and 24-bit rows
  Words,   // 32-bit rows
};

// What every row of one transfer shares.
struct TTransferJob {
  DC* Dst;
  const Surface& D;
  const TTransferMap& M;
  const Source& Src;
  bool NeedSrc, FullCopy;
  Brush* Pattern;
  uint8_t Rop;
  int Mode;
};

// The source row of destination row y.
static inline int64_t SourceRow(const TTransferMap& m, int64_t y, int mode) {
  const int64_t iy = y - m.y0;
  if (m.oneToOne) return m.sy0 + iy;
  const int64_t k = m.flipY ? m.adh - 1 - iy : iy;
  if (mode == HALFTONE) return m.sy0 + k * m.ash / m.adh;
  return m.sy0 + (2 * k + 1) * m.ash / (2 * m.adh);
}

// Row y from column bx0 to bx1 of a one-to-one copy, cut to the source row.
static inline void CopyRowAsIs(const TTransferJob& j, TRowCopy kind, int64_t y, int64_t sy, int64_t bx0, int64_t bx1) {
  const Surface& S = *j.Src.S;
  int64_t sx = j.M.sx0 + (bx0 - j.M.x0);
  int64_t a = bx0, e = bx1;
  if (sx < 0) {
    a -= sx;
    sx = 0;
  }
  if (sx + (e - a) > S.Width) e = a + (S.Width - sx);
  uint8_t* drow = j.D.Row(int(y));
  switch (kind) {
    case TRowCopy::From24: {
      uint32_t* drow32 = reinterpret_cast<uint32_t*>(drow);
      const uint8_t* sp = S.Row(int(sy)) + sx * 3;
      for (int64_t x = a; x < e; ++x, sp += 3) drow32[x] = uint32_t(sp[0]) | (uint32_t(sp[1]) << 8) | (uint32_t(sp[2]) << 16);
      break;
    }
    case TRowCopy::Bytes: {
      const int bytes = j.D.Bpp / 8;
      if (a < e) std::memmove(drow + a * bytes, S.Row(int(sy)) + sx * bytes, size_t(e - a) * size_t(bytes));
      break;
    }
    case TRowCopy::Words:
      if (a < e)
        std::memmove(reinterpret_cast<uint32_t*>(drow) + a, reinterpret_cast<const uint32_t*>(S.Row(int(sy))) + sx,
                     size_t(e - a) * 4);
      break;
    case TRowCopy::None: break;
  }
}

// A source pixel that a halftone stretch weighs in.
struct THalftoneTap {
  int64_t At;
  double W;
};

// The taps of destination pixel k along one axis: shrinking averages the covered source pixels;
// enlarging interpolates between the two nearest ones. Taps outside the source are left out.
static inline int HalftoneTaps(int64_t k, int64_t from, int64_t srcN, int64_t dstN, int64_t limit, THalftoneTap* out) {
  int n = 0;
  if (srcN < dstN) {
    double u = (double(k) + 0.5) * double(srcN) / double(dstN) - 0.5;
    int64_t i0 = int64_t(std::floor(u));
    double f = u - double(i0);
    int64_t a = std::clamp<int64_t>(i0, 0, srcN - 1), b = std::clamp<int64_t>(i0 + 1, 0, srcN - 1);
    out[n++] = THalftoneTap{from + a, 1 - f};
    out[n++] = THalftoneTap{from + b, f};
  } else {
    int64_t a = from + k * srcN / dstN;
    int64_t e = from + std::max<int64_t>((k + 1) * srcN / dstN, k * srcN / dstN + 1);
    for (int64_t i = a; i < e && n < 64; ++i) out[n++] = THalftoneTap{i, 1.0};
  }
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (out[i].At >= 0 && out[i].At < limit) out[m++] = out[i];
  return m;
}

// The weighted mean of the source pixels under destination pixel (kx, ky) of a halftone stretch;
// false when none lies in the source.
static inline bool HalftonePixel(const TTransferJob& j, int64_t kx, int64_t ky, uint32_t& full) {
  const Surface& S = *j.Src.S;
  THalftoneTap tx[64], ty[64];
  int nx = HalftoneTaps(kx, j.M.sx0, j.M.asw, j.M.adw, S.Width, tx);
  int ny = HalftoneTaps(ky, j.M.sy0, j.M.ash, j.M.adh, S.Height, ty);
  if (nx == 0 || ny == 0) return false;
  double acc[4] = {0, 0, 0, 0}, wsum = 0;
  for (int jy = 0; jy < ny; ++jy)
    for (int i = 0; i < nx; ++i) {
      double w = tx[i].W * ty[jy].W;
      if (w <= 0) continue;
      uint32_t v = S.Bpp == 32 ? reinterpret_cast<const uint32_t*>(S.Row(int(ty[jy].At)))[tx[i].At]
                               : ReadSource(j.Src, j.Dst, int(tx[i].At), int(ty[jy].At));
      acc[0] += w * (v & 0xFF);
      acc[1] += w * ((v >> 8) & 0xFF);
      acc[2] += w * ((v >> 16) & 0xFF);
      acc[3] += w * (v >> 24);
      wsum += w;
    }
  if (wsum <= 0) return false;
  full = 0;
  for (int c = 0; c < 4; ++c) full |= uint32_t(std::clamp(std::lround(acc[c] / wsum), 0L, 255L)) << (8 * c);
  return true;
}

// The source under destination pixel (x, y): in the destination's terms (sv) and as stored (full,
// with alpha). False when it lies outside the source.
static inline bool ReadTransferPixel(const TTransferJob& j, int64_t x, int64_t y, int64_t sy, uint32_t& sv,
                                     uint32_t& full) {
  const TTransferMap& m = j.M;
  const Surface& S = *j.Src.S;
  const int64_t ix = x - m.x0;
  int64_t sx;
  if (m.oneToOne) {
    sx = m.sx0 + ix;
  } else {
    const int64_t k = m.flipX ? m.adw - 1 - ix : ix;
    if (j.Mode == HALFTONE) {
      const int64_t iy = y - m.y0;
      if (!HalftonePixel(j, k, m.flipY ? m.adh - 1 - iy : iy, full)) return false;
      sv = full & 0xFFFFFF;
      return true;
    }
    sx = m.sx0 + (2 * k + 1) * m.asw / (2 * m.adw);
  }
  if (sx < 0 || sx >= S.Width) return false;
  if (S.Bpp == 32) {
    full = reinterpret_cast<const uint32_t*>(S.Row(int(sy)))[sx];
    sv = full & 0xFFFFFF;
    if (j.D.Bpp == 1) sv = ReadSource(j.Src, j.Dst, int(sx), int(sy));
  } else {
    sv = ReadSource(j.Src, j.Dst, int(sx), int(sy));
    full = sv;
  }
  return true;
}

// Row y from column bx0 to bx1 pixel by pixel: source, pattern and destination through the
// raster operation.
static inline void TransferRowPixels(const TTransferJob& j, int64_t y, int64_t sy, int64_t bx0, int64_t bx1) {
  const Surface& D = j.D;
  uint32_t* drow32 = D.Bpp == 32 ? reinterpret_cast<uint32_t*>(D.Row(int(y))) : nullptr;
  for (int64_t x = bx0; x < bx1; ++x) {
    uint32_t sv = 0;
    uint32_t full = 0;
    if (j.NeedSrc && !ReadTransferPixel(j, x, y, sy, sv, full)) continue;
    if (j.FullCopy) {
      drow32[x] = full;
      continue;
    }
    uint32_t pv = j.Pattern ? PatternAt(j.Dst, j.Pattern, int(x), int(y)) : 0;
    uint32_t dv = drow32 ? drow32[x] & 0xFFFFFF : D.Get(int(x), int(y));
    uint32_t r = Rop3Apply(j.Rop, pv, sv, dv);
    if (drow32) drow32[x] = r;
    else D.Put(int(x), int(y), r);
  }
}

// The core of every transfer: destination [dl, dl+dw) x [dt, dt+dh) (negative extents mirror)
// from source [sl, sl+sw) x [st, st+sh).
void Transfer(DC* dst, int64_t dl, int64_t dt, int64_t dw, int64_t dh, const Source& src, int64_t sl, int64_t st,
              int64_t sw, int64_t sh, uint8_t rop, int mode) {
  if (dw == 0 || dh == 0) return;
  std::optional<PagePixels> pixels;
  if (dst->Vector) {
    if (VectorTransfer(dst, dl, dt, dw, dh, src, sl, st, sw, sh, rop, mode)) return;
    pixels.emplace(dst, dl, dt, dl + dw, dt + dh);
  }
  if (!dst->Surf.Row0 || dst->ClipBoxes.empty()) return;
  const Surface& D = dst->Surf;
  const TTransferMap m = MapTransfer(dl, dt, dw, dh, sl, st, sw, sh);
  const bool needSrc = UsesSource(rop) && src.S;
  Surface tmpSurf;
  std::vector<uint32_t> tmp;
  const Source s2 = needSrc && src.S->Row0 == D.Row0 && src.S->Pitch == D.Pitch ? SeparateSource(src, m, tmpSurf, tmp) : src;
  const bool fullCopy = rop == 0xCC && needSrc && s2.S->Bpp == 32 && D.Bpp == 32;
  TRowCopy rowCopy = TRowCopy::None;
  if (rop == 0xCC && needSrc && m.oneToOne) {
    if (s2.S->Bpp == 24 && D.Bpp == 32) rowCopy = TRowCopy::From24;
    else if (s2.S->Bpp == D.Bpp && (D.Bpp == 24 || D.Bpp == 16)) rowCopy = TRowCopy::Bytes;
    else if (fullCopy) rowCopy = TRowCopy::Words;
  }
  const TTransferJob job{dst, D, m, s2, needSrc, fullCopy, UsesPattern(rop) ? CurrentBrush(dst) : nullptr, rop, mode};
  for (const auto& box : dst->ClipBoxes) {
    int64_t bx0 = std::max<int64_t>(m.x0, box.x1), bx1 = std::min<int64_t>(m.x1, box.x2);
    int64_t by0 = std::max<int64_t>(m.y0, box.y1), by1 = std::min<int64_t>(m.y1, box.y2);
    for (int64_t y = by0; y < by1; ++y) {
      const int64_t sy = SourceRow(m, y, mode);
      if (needSrc && (sy < 0 || sy >= s2.S->Height)) continue;
      if (rowCopy != TRowCopy::None) CopyRowAsIs(job, rowCopy, y, sy, bx0, bx1);
      else TransferRowPixels(job, y, sy, bx0, bx1);
    }
  }
}

bool SourceRect(DC* src, int xs, int ys, int w, int h, int64_t& sl, int64_t& st, int64_t& sw, int64_t& sh) {
  sl = src->Lx(xs);
  st = src->Ly(ys);
  sw = src->Lx(int64_t(xs) + w) - sl;
  sh = src->Ly(int64_t(ys) + h) - st;
  return true;
}

}  // namespace

BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, DWORD Rop) {
  DC* dst = Begin(Dest);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(Rop >> 16);
  DC* src = nullptr;
  if (UsesSource(code)) {
    src = Begin(Src);
    if (!src) return FALSE;
    if (src->Vector) NeedPixels(src);
    if (!src->Surf.Row0) {
      Fail(kInvalidParameter);
      return FALSE;
    }
  }
  int64_t dl = dst->Lx(X), dt = dst->Ly(Y);
  int64_t dw = dst->Lx(int64_t(X) + Width) - dl, dh = dst->Ly(int64_t(Y) + Height) - dt;
  int64_t sl = 0, st = 0, sw = dw, sh = dh;
  Source s;
  if (src) {
    SourceRect(src, XSrc, YSrc, SrcWidth, SrcHeight, sl, st, sw, sh);
    if (sw == 0 || sh == 0) return TRUE;
    s.S = &src->Surf;
    s.BkColor = src->S.BkColor;
  }
  Transfer(dst, dl, dt, dw, dh, s, sl, st, sw, sh, code, dst->S.StretchMode);
  return TRUE;
}

BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop) {
  return StretchBlt(Dest, X, Y, Width, Height, Src, XSrc, YSrc, Width, Height, Rop);
}

BOOL MaskBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, HBITMAP Mask, int XMask,
             int YMask, DWORD Rop) {
  // Foreground raster operation where the mask bit is 1, background one where it is 0.
  auto* m = As<Bitmap>(Mask, Kind::Bitmap);
  if (!Mask) return BitBlt(Dest, X, Y, Width, Height, Src, XSrc, YSrc, Rop & 0xFFFFFF);
  if (!m || m->Bpp != 1) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  DC* dst = Begin(Dest);
  if (!dst) return FALSE;
  // Blends and masks read the page: the part they cover, or all of it when it is their source too.
  if (Src && gdi::GetDC(Src) == dst) NeedPixels(dst);
  PagePixels pixels(dst, dst->Lx(X), dst->Ly(Y), dst->Lx(int64_t(X) + Width), dst->Ly(int64_t(Y) + Height));
  uint8_t fore = uint8_t(Rop >> 16), back = uint8_t(Rop >> 24);
  DC* src = UsesSource(fore) || UsesSource(back) ? Begin(Src) : nullptr;
  if ((UsesSource(fore) || UsesSource(back)) && !src) return FALSE;
  Surface ms = m->MakeSurface();
  Brush* brush = CurrentBrush(dst);
  Source s;
  if (src) {
    s.S = &src->Surf;
    s.BkColor = src->S.BkColor;
  }
  Painter p(dst);
  for (int j = 0; j < Height; ++j)
    for (int i = 0; i < Width; ++i) {
      int64_t x = dst->Lx(X + i), y = dst->Ly(Y + j);
      if (!p.Visible(int(x), int(y))) continue;
      int mx = XMask + i, my = YMask + j;
      bool bit = mx >= 0 && my >= 0 && mx < ms.Width && my < ms.Height && ((ms.Row(my)[mx >> 3] >> (7 - (mx & 7))) & 1);
      uint8_t rop = bit ? fore : back;
      uint32_t sv = 0;
      if (src) {
        int64_t sx = src->Lx(XSrc + i), sy = src->Ly(YSrc + j);
        if (sx < 0 || sy < 0 || sx >= src->Surf.Width || sy >= src->Surf.Height) continue;
        sv = ReadSource(s, dst, int(sx), int(sy));
      }
      uint32_t dv = dst->Surf.Get(int(x), int(y));
      dst->Surf.Put(int(x), int(y), Rop3Apply(rop, PatternAt(dst, brush, int(x), int(y)), sv, dv));
    }
  return TRUE;
}

BOOL TransparentBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT TransparentColor) {
  DC* dst = Begin(Dest);
  DC* src = Begin(Src);
  if (!dst || !src) return FALSE;
  // Blends and masks read the page: the part they cover, or all of it when it is their source too.
  if (Src && gdi::GetDC(Src) == dst) NeedPixels(dst);
  PagePixels pixels(dst, dst->Lx(X), dst->Ly(Y), dst->Lx(int64_t(X) + Width), dst->Ly(int64_t(Y) + Height));
  if (Width < 0 || Height < 0 || SrcWidth < 0 || SrcHeight < 0 || !src->Surf.Row0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (!dst->Surf.Row0 || Width == 0 || Height == 0 || SrcWidth == 0 || SrcHeight == 0) return TRUE;
  int64_t dl = dst->Lx(X), dt = dst->Ly(Y), dw = dst->Lw(Width), dh = dst->Lh(Height);
  int64_t sl = src->Lx(XSrc), st = src->Ly(YSrc), sw = src->Lw(SrcWidth), sh = src->Lh(SrcHeight);
  uint32_t key = ToPixel(TransparentColor);
  Source s{&src->Surf, src->S.BkColor};
  const Surface& D = dst->Surf;
  for (const auto& box : dst->ClipBoxes) {
    for (int64_t y = std::max<int64_t>(dt, box.y1); y < std::min<int64_t>(dt + dh, box.y2); ++y) {
      int64_t sy = st + (2 * (y - dt) + 1) * sh / (2 * dh);
      if (sy < 0 || sy >= src->Surf.Height) continue;
      for (int64_t x = std::max<int64_t>(dl, box.x1); x < std::min<int64_t>(dl + dw, box.x2); ++x) {
        int64_t sx = sl + (2 * (x - dl) + 1) * sw / (2 * dw);
        if (sx < 0 || sx >= src->Surf.Width) continue;
        uint32_t v = ReadSource(s, dst, int(sx), int(sy));
        if (v == key) continue;
        if (D.Bpp == 32 && src->Surf.Bpp == 32)
          reinterpret_cast<uint32_t*>(D.Row(int(y)))[x] = reinterpret_cast<const uint32_t*>(src->Surf.Row(int(sy)))[sx];
        else D.Put(int(x), int(y), v);
      }
    }
  }
  return TRUE;
}

namespace {
inline uint32_t Div255(uint32_t v) { return (v + 127) / 255; }
}  // namespace

BOOL AlphaBlend(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend) {
  DC* dst = Begin(Dest);
  DC* src = Begin(Src);
  if (!dst || !src) return FALSE;
  // Blends and masks read the page: the part they cover, or all of it when it is their source too.
  if (Src && gdi::GetDC(Src) == dst) NeedPixels(dst);
  PagePixels pixels(dst, dst->Lx(X), dst->Ly(Y), dst->Lx(int64_t(X) + Width), dst->Ly(int64_t(Y) + Height));
  if (Width < 0 || Height < 0 || SrcWidth < 0 || SrcHeight < 0 || Blend.BlendOp != AC_SRC_OVER || !src->Surf.Row0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  int64_t sl = src->Lx(XSrc), st = src->Ly(YSrc), sw = src->Lw(SrcWidth), sh = src->Lh(SrcHeight);
  // The source rectangle must lie inside the source bitmap.
  if (sl < 0 || st < 0 || sl + sw > src->Surf.Width || st + sh > src->Surf.Height) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (!dst->Surf.Row0 || Width == 0 || Height == 0 || sw == 0 || sh == 0) return TRUE;
  int64_t dl = dst->Lx(X), dt = dst->Ly(Y), dw = dst->Lw(Width), dh = dst->Lh(Height);
  const uint32_t sca = Blend.SourceConstantAlpha;
  const bool perPixel = (Blend.AlphaFormat & AC_SRC_ALPHA) && src->Surf.Bpp == 32;
  const Surface& D = dst->Surf;
  for (const auto& box : dst->ClipBoxes) {
    for (int64_t y = std::max<int64_t>(dt, box.y1); y < std::min<int64_t>(dt + dh, box.y2); ++y) {
      int64_t sy = st + (2 * (y - dt) + 1) * sh / (2 * dh);
      for (int64_t x = std::max<int64_t>(dl, box.x1); x < std::min<int64_t>(dl + dw, box.x2); ++x) {
        int64_t sx = sl + (2 * (x - dl) + 1) * sw / (2 * dw);
        uint32_t s = src->Surf.Bpp == 32 ? reinterpret_cast<const uint32_t*>(src->Surf.Row(int(sy)))[sx]
                                         : src->Surf.Get(int(sx), int(sy));
        uint32_t d = D.Bpp == 32 ? reinterpret_cast<const uint32_t*>(D.Row(int(y)))[x] : D.Get(int(x), int(y));
        uint32_t out = 0;
        if (perPixel) {
          // Premultiplied source: dst = src * sca + dst * (1 - srcAlpha * sca).
          uint32_t sa = Div255((s >> 24) * sca);
          for (int c = 0; c < 32; c += 8) {
            uint32_t sc = Div255(((s >> c) & 0xFF) * sca);
            uint32_t dc = Div255(((d >> c) & 0xFF) * (255 - sa));
            out |= std::min<uint32_t>(255, sc + dc) << c;
          }
        } else {
          // Constant alpha: dst = (src * a + dst * (255 - a)) / 255, rounded.
          for (int c = 0; c < 32; c += 8) {
            uint32_t v = Div255(((s >> c) & 0xFF) * sca + ((d >> c) & 0xFF) * (255 - sca));
            out |= v << c;
          }
        }
        if (D.Bpp == 32) reinterpret_cast<uint32_t*>(D.Row(int(y)))[x] = out;
        else D.Put(int(x), int(y), out & 0xFFFFFF);
      }
    }
  }
  return TRUE;
}

BOOL GradientFill(HDC Dc, const TRIVERTEX* V, ULONG VertexCount, const void* Mesh, ULONG MeshCount, ULONG Mode) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  NeedPixels(dc);  // blends and masks read the page
  if (!V || !Mesh || Mode > GRADIENT_FILL_TRIANGLE) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (!dc->Surf.Row0) return TRUE;
  Painter p(dc);
  p.Rop = R2_COPYPEN;
  auto chan = [](USHORT v) { return uint32_t(v >> 8); };
  if (Mode != GRADIENT_FILL_TRIANGLE) {
    const auto* rects = static_cast<const GRADIENT_RECT*>(Mesh);
    for (ULONG i = 0; i < MeshCount; ++i) {
      if (rects[i].UpperLeft >= VertexCount || rects[i].LowerRight >= VertexCount) {
        Fail(kInvalidParameter);
        return FALSE;
      }
      const TRIVERTEX& a = V[rects[i].UpperLeft];
      const TRIVERTEX& b = V[rects[i].LowerRight];
      int64_t l = dc->Lx(a.x), t = dc->Ly(a.y), r = dc->Lx(b.x), bt = dc->Ly(b.y);
      const TRIVERTEX* first = &a;
      const TRIVERTEX* second = &b;
      if (l > r) {
        std::swap(l, r);
        if (Mode == GRADIENT_FILL_RECT_H) std::swap(first, second);
      }
      if (t > bt) {
        std::swap(t, bt);
        if (Mode == GRADIENT_FILL_RECT_V) std::swap(first, second);
      }
      bool horiz = Mode == GRADIENT_FILL_RECT_H;
      int64_t n = horiz ? r - l : bt - t;
      if (n <= 0 || t >= bt || l >= r) continue;
      auto colorAt = [&](int64_t k) {
        auto lerp = [&](USHORT c0, USHORT c1) {
          return chan(USHORT(int64_t(c0) + (int64_t(c1) - int64_t(c0)) * k / n));
        };
        return lerp(first->Blue, second->Blue) | (lerp(first->Green, second->Green) << 8) |
               (lerp(first->Red, second->Red) << 16);
      };
      int64_t y0 = std::max<int64_t>(t, p.Bound.y1), y1 = std::min<int64_t>(bt, p.Bound.y2);
      int64_t x0 = std::max<int64_t>(l, p.Bound.x1), x1 = std::min<int64_t>(r, p.Bound.x2);
      for (int64_t y = y0; y < y1; ++y) {
        if (horiz) {
          for (int64_t x = x0; x < x1; ++x) p.SolidSpan(int(y), int(x), int(x + 1), colorAt(x - l));
        } else {
          p.SolidSpan(int(y), int(x0), int(x1), colorAt(y - t));
        }
      }
    }
    return TRUE;
  }
  const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(Mesh);
  for (ULONG i = 0; i < MeshCount; ++i) {
    ULONG ids[3] = {tris[i].Vertex1, tris[i].Vertex2, tris[i].Vertex3};
    if (ids[0] >= VertexCount || ids[1] >= VertexCount || ids[2] >= VertexCount) {
      Fail(kInvalidParameter);
      return FALSE;
    }
    const TRIVERTEX* v[3] = {&V[ids[0]], &V[ids[1]], &V[ids[2]]};
    double px[3], py[3];
    std::vector<POINT> poly;
    for (int k = 0; k < 3; ++k) {
      px[k] = double(dc->Lx(v[k]->x));
      py[k] = double(dc->Ly(v[k]->y));
      poly.push_back(POINT{LONG(px[k]), LONG(py[k])});
    }
    double den = (py[1] - py[2]) * (px[0] - px[2]) + (px[2] - px[1]) * (py[0] - py[2]);
    if (den == 0) continue;
    ScanPolygon({poly}, ALTERNATE, p.Bound.y1, p.Bound.y2, [&](int y, int64_t x0, int64_t x1) {
      for (int64_t x = std::max<int64_t>(x0, p.Bound.x1); x < std::min<int64_t>(x1, p.Bound.x2); ++x) {
        double w0 = ((py[1] - py[2]) * (double(x) - px[2]) + (px[2] - px[1]) * (y - py[2])) / den;
        double w1 = ((py[2] - py[0]) * (double(x) - px[2]) + (px[0] - px[2]) * (y - py[2])) / den;
        double w2 = 1 - w0 - w1;
        auto mix = [&](USHORT TRIVERTEX::*f) {
          double c = w0 * (v[0]->*f) + w1 * (v[1]->*f) + w2 * (v[2]->*f);
          return uint32_t(std::clamp(c, 0.0, 65535.0)) >> 8;
        };
        p.SolidSpan(y, int(x), int(x + 1), mix(&TRIVERTEX::Blue) | (mix(&TRIVERTEX::Green) << 8) | (mix(&TRIVERTEX::Red) << 16));
      }
    });
  }
  return TRUE;
}

int StretchDIBits(HDC Dc, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop) {
  DC* dst = Begin(Dc);
  if (!dst) return 0;
  if (!Bits || !ValidInfo(Info)) {
    Fail(kInvalidParameter);
    return 0;
  }
  // With DIB_PAL_COLORS the colour table holds 16-bit indices into the DC's palette.
  BITMAPINFO resolved;
  if (Usage == DIB_PAL_COLORS && Info->bmiHeader.biBitCount <= 8) {
    resolved.bmiHeader = Info->bmiHeader;  // the caller's table may be shorter than 256 entries
    auto* pal = As<Palette>(dst->S.Palette, Kind::Palette);
    if (!pal) pal = As<Palette>(GetStockObject(DEFAULT_PALETTE), Kind::Palette);
    int n = 1 << Info->bmiHeader.biBitCount;
    if (Info->bmiHeader.biClrUsed > 0 && Info->bmiHeader.biClrUsed < DWORD(n)) n = int(Info->bmiHeader.biClrUsed);
    const auto* idx = reinterpret_cast<const WORD*>(Info->bmiColors);
    for (int i = 0; i < n; ++i) {
      PALETTEENTRY e;
      if (pal && idx[i] < pal->Entries.size()) e = pal->Entries[idx[i]];
      resolved.bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    Info = &resolved;
  }
  int w, h;
  std::vector<RGBQUAD> pal;
  Surface s = SurfaceOver(Bits, Info, w, h, pal);
  // DIB source coordinates count rows from the bottom for bottom-up bitmaps.
  int64_t st = Info->bmiHeader.biHeight > 0 ? h - (int64_t(YSrc) + SrcHeight) : YSrc;
  int64_t sh = SrcHeight;
  int64_t dl = dst->Lx(XDest), dt = dst->Ly(YDest);
  int64_t dw = dst->Lx(int64_t(XDest) + DestWidth) - dl, dh = dst->Ly(int64_t(YDest) + DestHeight) - dt;
  Source src{&s, 0xFFFFFF};
  Transfer(dst, dl, dt, dw, dh, src, XSrc, st, SrcWidth, sh, uint8_t(Rop >> 16), dst->S.StretchMode);
  return h;
}

int SetDIBitsToDevice(HDC Dc, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                      UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
  if (!Info) {
    Fail(kInvalidParameter);
    return 0;
  }
  if (StartScan != 0 || Lines < UINT(std::abs(Info->bmiHeader.biHeight))) {
    // Banded transfers are not used by the program; refuse rather than draw wrongly.
    Fail(kInvalidParameter);
    return 0;
  }
  int r = StretchDIBits(Dc, XDest, YDest, int(Width), int(Height), XSrc, YSrc, int(Width), int(Height), Bits, Info,
                        Usage, SRCCOPY);
  return r ? int(Lines) : 0;
}

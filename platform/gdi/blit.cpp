// Block transfers: BitBlt and StretchBlt with ternary raster operations, DIB transfers,
// TransparentBlt, AlphaBlend and GradientFill.
#include <algorithm>
#include <cmath>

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
  // Only the part on the page.
  int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
  int64_t cx1 = std::min<int64_t>(x0 + w, dst->PrinterWidth), cy1 = std::min<int64_t>(y0 + h, dst->PrinterHeight);
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  int64_t iw = cx1 - cx0, ih = cy1 - cy0;
  if (iw * ih > (int64_t(1) << 26)) return false;
  std::vector<uint32_t> px(size_t(iw * ih), 0xFFFFFF);
  DC scratch;
  scratch.Type = DCKind::Surface;
  scratch.S = dst->S;
  scratch.S.MapMode = MM_TEXT;
  scratch.S.WindowOrg = scratch.S.ViewportOrg = POINT{0, 0};
  scratch.S.HasClip = false;
  scratch.S.BrushOrg = POINT{LONG(dst->S.BrushOrg.x - cx0), LONG(dst->S.BrushOrg.y - cy0)};
  scratch.ExtBits = px.data();
  scratch.ExtWidth = int(iw);
  scratch.ExtHeight = int(ih);
  scratch.ExtStride = int(iw * 4);
  scratch.Refresh();
  Transfer(&scratch, dl - cx0, dt - cy0, dw, dh, src, sl, st, sw, sh, rop, mode);
  return dst->Vector->Image(dst, cx0, cy0, cx1, cy1, px.data(), int(iw), int(ih), false);
}

// The core of every transfer: destination [dl, dl+dw) x [dt, dt+dh) (negative extents mirror)
// from source [sl, sl+sw) x [st, st+sh).
void Transfer(DC* dst, int64_t dl, int64_t dt, int64_t dw, int64_t dh, const Source& src, int64_t sl, int64_t st,
              int64_t sw, int64_t sh, uint8_t rop, int mode) {
  if (dw == 0 || dh == 0) return;
  if (dst->Vector) {
    if (VectorTransfer(dst, dl, dt, dw, dh, src, sl, st, sw, sh, rop, mode)) return;
    NeedPixels(dst);
  }
  if (!dst->Surf.Row0 || dst->ClipBoxes.empty()) return;
  const Surface& D = dst->Surf;
  // Destination box in increasing order, with per-axis mirroring.
  int64_t x0 = dw > 0 ? dl : dl + dw, x1 = dw > 0 ? dl + dw : dl;
  int64_t y0 = dh > 0 ? dt : dt + dh, y1 = dh > 0 ? dt + dh : dt;
  int64_t adw = x1 - x0, adh = y1 - y0;
  int64_t asw = std::llabs(sw), ash = std::llabs(sh);
  bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  int64_t sx0 = sw > 0 ? sl : sl + sw, sy0 = sh > 0 ? st : st + sh;
  bool oneToOne = asw == adw && ash == adh && !flipX && !flipY;
  bool needSrc = UsesSource(rop) && src.S;
  Brush* brush = UsesPattern(rop) ? CurrentBrush(dst) : nullptr;
  // Copy the source first when it overlaps the destination on the same pixels.
  Surface tmpSurf;
  std::vector<uint32_t> tmp;
  Source s2 = src;
  if (needSrc && src.S->Row0 == D.Row0 && src.S->Pitch == D.Pitch) {
    int64_t cx0 = std::max<int64_t>(sx0, 0), cy0 = std::max<int64_t>(sy0, 0);
    int64_t cx1 = std::min<int64_t>(sx0 + asw, src.S->Width), cy1 = std::min<int64_t>(sy0 + ash, src.S->Height);
    if (cx0 < cx1 && cy0 < cy1) {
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
      s2.S = &tmpSurf;
    }
  }
  const bool fullCopy = rop == 0xCC && needSrc && s2.S->Bpp == 32 && D.Bpp == 32;
  // Same-format copies of 16- and 24-bit rows move bytes as they are.
  const bool rowCopy = rop == 0xCC && needSrc && oneToOne && s2.S->Bpp == D.Bpp && (D.Bpp == 24 || D.Bpp == 16);
  for (const auto& box : dst->ClipBoxes) {
    int64_t bx0 = std::max<int64_t>(x0, box.x1), bx1 = std::min<int64_t>(x1, box.x2);
    int64_t by0 = std::max<int64_t>(y0, box.y1), by1 = std::min<int64_t>(y1, box.y2);
    for (int64_t y = by0; y < by1; ++y) {
      int64_t iy = y - y0;
      int64_t sy;
      if (oneToOne) sy = sy0 + iy;
      else {
        int64_t k = flipY ? adh - 1 - iy : iy;
        sy = sy0 + (2 * k + 1) * ash / (2 * adh);
        if (mode == HALFTONE) sy = sy0 + k * ash / adh;
      }
      if (needSrc && (sy < 0 || sy >= s2.S->Height)) continue;
      uint32_t* drow32 = D.Bpp == 32 ? reinterpret_cast<uint32_t*>(D.Row(int(y))) : nullptr;
      if (rop == 0xCC && needSrc && oneToOne && s2.S->Bpp == 24 && D.Bpp == 32) {
        // The chart's 24-bit buffer presented on a 32-bit window.
        int64_t sx = sx0 + (bx0 - x0);
        int64_t a = bx0, e = bx1;
        if (sx < 0) {
          a -= sx;
          sx = 0;
        }
        if (sx + (e - a) > s2.S->Width) e = a + (s2.S->Width - sx);
        const uint8_t* sp = s2.S->Row(int(sy)) + sx * 3;
        for (int64_t x = a; x < e; ++x, sp += 3) drow32[x] = uint32_t(sp[0]) | (uint32_t(sp[1]) << 8) | (uint32_t(sp[2]) << 16);
        continue;
      }
      if (rowCopy) {
        int bytes = D.Bpp / 8;
        int64_t sx = sx0 + (bx0 - x0);
        int64_t a = bx0, e = bx1;
        if (sx < 0) {
          a -= sx;
          sx = 0;
        }
        if (sx + (e - a) > s2.S->Width) e = a + (s2.S->Width - sx);
        if (a < e)
          std::memmove(D.Row(int(y)) + a * bytes, s2.S->Row(int(sy)) + sx * bytes, size_t(e - a) * size_t(bytes));
        continue;
      }
      if (fullCopy && oneToOne) {
        int64_t sx = sx0 + (bx0 - x0);
        int64_t a = bx0, e = bx1;
        if (sx < 0) {
          a -= sx;
          sx = 0;
        }
        if (sx + (e - a) > s2.S->Width) e = a + (s2.S->Width - sx);
        if (a < e)
          std::memmove(drow32 + a, reinterpret_cast<const uint32_t*>(s2.S->Row(int(sy))) + sx, size_t(e - a) * 4);
        continue;
      }
      for (int64_t x = bx0; x < bx1; ++x) {
        int64_t ix = x - x0;
        uint32_t sv = 0;
        uint32_t full = 0;
        if (needSrc) {
          int64_t sx;
          if (oneToOne) sx = sx0 + ix;
          else {
            int64_t k = flipX ? adw - 1 - ix : ix;
            sx = sx0 + (2 * k + 1) * asw / (2 * adw);
            if (mode == HALFTONE) {
              // Shrinking averages the covered source pixels; enlarging interpolates between
              // the two nearest ones.
              struct Tap {
                int64_t At;
                double W;
              };
              auto taps = [](int64_t k, int64_t from, int64_t srcN, int64_t dstN, int64_t limit, Tap* out) {
                int n = 0;
                if (srcN < dstN) {
                  double u = (double(k) + 0.5) * double(srcN) / double(dstN) - 0.5;
                  int64_t i0 = int64_t(std::floor(u));
                  double f = u - double(i0);
                  int64_t a = std::clamp<int64_t>(i0, 0, srcN - 1), b = std::clamp<int64_t>(i0 + 1, 0, srcN - 1);
                  out[n++] = Tap{from + a, 1 - f};
                  out[n++] = Tap{from + b, f};
                } else {
                  int64_t a = from + k * srcN / dstN;
                  int64_t e = from + std::max<int64_t>((k + 1) * srcN / dstN, k * srcN / dstN + 1);
                  for (int64_t i = a; i < e && n < 64; ++i) out[n++] = Tap{i, 1.0};
                }
                // Drop taps outside the source.
                int m = 0;
                for (int i = 0; i < n; ++i)
                  if (out[i].At >= 0 && out[i].At < limit) out[m++] = out[i];
                return m;
              };
              Tap tx[64], ty[64];
              int64_t ky = flipY ? adh - 1 - iy : iy;
              int nx = taps(k, sx0, asw, adw, s2.S->Width, tx);
              int ny = taps(ky, sy0, ash, adh, s2.S->Height, ty);
              if (nx == 0 || ny == 0) continue;
              double acc[4] = {0, 0, 0, 0}, wsum = 0;
              for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                  double w = tx[i].W * ty[j].W;
                  if (w <= 0) continue;
                  uint32_t v = s2.S->Bpp == 32 ? reinterpret_cast<const uint32_t*>(s2.S->Row(int(ty[j].At)))[tx[i].At]
                                               : ReadSource(s2, dst, int(tx[i].At), int(ty[j].At));
                  acc[0] += w * (v & 0xFF);
                  acc[1] += w * ((v >> 8) & 0xFF);
                  acc[2] += w * ((v >> 16) & 0xFF);
                  acc[3] += w * (v >> 24);
                  wsum += w;
                }
              if (wsum <= 0) continue;
              full = 0;
              for (int c = 0; c < 4; ++c)
                full |= uint32_t(std::clamp(std::lround(acc[c] / wsum), 0L, 255L)) << (8 * c);
              sv = full & 0xFFFFFF;
              goto combine;
            }
          }
          if (sx < 0 || sx >= s2.S->Width) continue;
          if (s2.S->Bpp == 32) {
            full = reinterpret_cast<const uint32_t*>(s2.S->Row(int(sy)))[sx];
            sv = full & 0xFFFFFF;
            if (D.Bpp == 1) sv = ReadSource(s2, dst, int(sx), int(sy));
          } else {
            sv = ReadSource(s2, dst, int(sx), int(sy));
            full = sv;
          }
        }
      combine:
        if (fullCopy) {
          drow32[x] = full;
          continue;
        }
        uint32_t pv = brush ? PatternAt(dst, brush, int(x), int(y)) : 0;
        uint32_t dv = drow32 ? drow32[x] & 0xFFFFFF : D.Get(int(x), int(y));
        uint32_t r = Rop3Apply(rop, pv, sv, dv);
        if (drow32) drow32[x] = r;
        else D.Put(int(x), int(y), r);
      }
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
  NeedPixels(dst);  // blends and masks read the page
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
  NeedPixels(dst);  // blends and masks read the page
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
  NeedPixels(dst);  // blends and masks read the page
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

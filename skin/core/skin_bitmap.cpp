/*
 * Fills, copies and mixes 32-bit pixel bitmaps in plain memory, from single rectangles up to
 * keyed, masked and tinted composition. A typical routine first cuts its rectangles to the
 * bitmaps, often through CutHalfOpen or ClipPair, then walks the rows and mixes the three colour
 * bytes with MixChannel or an equivalent sum. Alpha is handled apart from colour, and whether it
 * is kept, raised or replaced differs between routines. Holes marked by the key pixel are resolved
 * through a TkcCacheInfo, which says whether a finished background exists and where to read it.
 * Some routines take half-open rectangles and others inclusive ones, so check the convention
 * before passing one on.
 */
#include "skin/core/skin_bitmap.h"

#include <algorithm>

namespace skin {

// Old pixels are discarded even when the size stays the same. Negative sizes become 0, which
// leaves an empty bitmap.
void TkBitmap32::SetSize(int W, int H, uint32_t Fill) {
  FWidth = std::max(0, W);
  FHeight = std::max(0, H);
  // The product is formed in size_t so that large dimensions do not overflow int.
  FPixels.assign(size_t(FWidth) * size_t(FHeight), Fill);
}

// Ready depends only on Bmp being non-null. The record just stores the pointer, so the bitmap must
// outlive every use of it.
TkcCacheInfo BuildCacheInfo(TkBitmap32* Bmp, int X, int Y) {
  TkcCacheInfo I;
  I.Bmp = Bmp;
  I.X = X;
  I.Y = Y;
  I.FillColor = clSkinKey;
  I.Ready = Bmp != nullptr;
  return I;
}

// Swaps bytes 0 and 2 and keeps green and alpha: 0x00112233 becomes 0x00332211. It is its own
// inverse, so it serves for both TColor to pixel and back.
uint32_t ExchangeRedBlue(uint32_t V) { return (V & 0xFF00FF00u) | ((V & 0xFF) << 16) | ((V >> 16) & 0xFF); }

// Outside the bitmap the answer is 0, which cannot be told apart from a stored 0.
uint32_t GetArgbPixel(const TkBitmap32& Bmp, int X, int Y) { return Bmp.Contains(X, Y) ? Bmp.At(X, Y) : 0; }
void SetArgbPixel(TkBitmap32& Bmp, int X, int Y, uint32_t Value) {
  if (Bmp.Contains(X, Y)) Bmp.At(X, Y) = Value;
}

void FillDwords(uint32_t* P, int Count, uint32_t Value) {
  if (Count > 0) std::fill(P, P + Count, Value);
}

namespace {
// Half-open R cut to the bitmap.
TRect CutHalfOpen(const TkBitmap32& B, TRect R) {
  // A rectangle wholly outside comes back with Right <= Left or Bottom <= Top; it is not
  // normalised, and the callers rely on their loops then running zero times.
  return TRect(std::max<LONG>(0, R.Left), std::max<LONG>(0, R.Top), std::min<LONG>(B.Width(), R.Right),
               std::min<LONG>(B.Height(), R.Bottom));
}
}  // namespace

// Overwrites the whole word, alpha included; nothing is blended.
void FillArgbRect(TkBitmap32& Bmp, TRect R, TColor Color, uint8_t Alpha) {
  R = CutHalfOpen(Bmp, R);
  const uint32_t V = ColorToPixel(Color, Alpha);
  for (int y = R.Top; y < R.Bottom; ++y) FillDwords(Bmp.ScanLine(y) + R.Left, R.Right - R.Left, V);
}

// The strips are laid out so that corners are not painted twice: for a 10 x 10 area with borders
// of 2, the top covers rows 0-1 at full width, the left rows 2-9, the bottom columns 2-9 and the
// right rows 2-7.
void FillArgbFrame(TkBitmap32& Bmp, TRect R, int Left, int Top, int Right, int Bottom, TColor Color) {
  FillArgbRect(Bmp, TRect(R.Left, R.Top, R.Right, R.Top + Top), Color, 255);
  FillArgbRect(Bmp, TRect(R.Left, R.Top + Top, R.Left + Left, R.Bottom), Color, 255);
  FillArgbRect(Bmp, TRect(R.Left + Left, R.Bottom - Bottom, R.Right, R.Bottom), Color, 255);
  FillArgbRect(Bmp, TRect(R.Right - Right, R.Top + Top, R.Right, R.Bottom - Bottom), Color, 255);
}

// With SkipKey the holes stay untouched; giving them a nonzero alpha would make them differ from
// KeyPixel, and later key tests would miss them.
void SetArgbRectAlpha(TkBitmap32& Bmp, TRect R, uint8_t Alpha, bool SkipKey) {
  R = CutHalfOpen(Bmp, R);  // kept inside the bitmap even when a caller is careless
  for (int y = R.Top; y < R.Bottom; ++y) {
    uint32_t* p = Bmp.ScanLine(y);
    for (int x = R.Left; x < R.Right; ++x)
      if (!(SkipKey && p[x] == KeyPixel)) p[x] = (p[x] & 0xFFFFFF) | (uint32_t(Alpha) << 24);
  }
}

// Percent is the weight of the old pixel: at 75, a channel of 200 against a colour channel of 100
// gives 0.75 * 200 + 0.25 * 100 = 175. Entries are stored already shifted into place, so Apply
// only has to OR three lookups.
TkTowardColor::TkTowardColor(uint8_t Percent, TColor Color) {
  const uint32_t C = ExchangeRedBlue(uint32_t(ColorToRGB(Color)));
  // Without the cap, 1 - f would go negative and entries could leave the byte range and spill into
  // neighbouring channels.
  const double f = std::min<int>(Percent, 100) / 100.0;
  for (int s = 0; s < 3; ++s)
    for (int v = 0; v < 256; ++v) Lut[s][v] = uint32_t(RoundEven(f * v + (1 - f) * PixelChannel(C, 8 * s))) << (8 * s);
}

void BlendRectTowardColor(TkBitmap32& Bmp, TRect R, uint8_t Percent, TColor Color) {
  // Building the table costs 768 roundings up front, after which each pixel needs no arithmetic on
  // its channels.
  const TkTowardColor mix(Percent, Color);
  // Right column and bottom row included.
  const int x0 = std::max<LONG>(0, R.Left), x1 = std::min<LONG>(R.Right, Bmp.Width() - 1);
  const int y0 = std::max<LONG>(0, R.Top), y1 = std::min<LONG>(R.Bottom, Bmp.Height() - 1);
  for (int y = y0; y <= y1; ++y) {
    uint32_t* p = Bmp.ScanLine(y);
    for (int x = x0; x <= x1; ++x) p[x] = mix.Apply(p[x]);
  }
}

// Here Percent is the weight of Color, the reverse of BlendRectTowardColor: at 25, a channel of
// 200 against 100 gives 200 - 25 * 100 / 100 = 175. The rectangle is half-open, and Alpha replaces
// the old alpha of each pixel.
void BlendRectTowardColorAlpha(TkBitmap32& Bmp, TRect R, TColor Color, uint8_t Alpha, uint8_t Percent) {
  R = CutHalfOpen(Bmp, R);
  const uint32_t C = ExchangeRedBlue(uint32_t(Color));
  for (int y = R.Top; y < R.Bottom; ++y) {
    uint32_t* p = Bmp.ScanLine(y);
    for (int x = R.Left; x < R.Right; ++x) {
      uint32_t v = uint32_t(Alpha) << 24;
      for (int s = 0; s < 24; s += 8) {
        const int c = int(PixelChannel(p[x], s)), k = int(PixelChannel(C, s));
        v |= uint32_t(RoundEven(c - Percent * (c - k) / 100.0)) << s;
      }
      p[x] = v;
    }
  }
}

// Scales each colour byte by alpha / 256, so 255 at alpha 255 becomes 254. Running it twice
// darkens translucent pixels again. Any pixel with alpha 0 ends as 0, key pixels included, so key
// tests must come before this step.
void PremultiplyRect(TkBitmap32& Bmp, TRect R) {
  R = CutHalfOpen(Bmp, R);
  for (int y = R.Top; y < R.Bottom; ++y) {
    uint32_t* p = Bmp.ScanLine(y);
    for (int x = R.Left; x < R.Right; ++x) {
      const uint32_t v = p[x];
      if (v == 0x00FFFFFFu) { p[x] = 0; continue; }
      const uint32_t a = v >> 24;
      p[x] = (a << 24) | (((PixelChannel(v, 16) * a) >> 8) << 16) | (((PixelChannel(v, 8) * a) >> 8) << 8) |
             ((PixelChannel(v, 0) * a) >> 8);
    }
  }
}

void PremultiplyBitmap(TkBitmap32& Bmp) { PremultiplyRect(Bmp, TRect(0, 0, Bmp.Width(), Bmp.Height())); }

// Only the exact word is cleared; other pixels with alpha 0, such as the key pixel, keep their
// colour.
void ClearTransparentWhite(TkBitmap32& Bmp) {
  for (auto& p : Bmp.Pixels())
    if (p == 0x00FFFFFFu) p = 0;
}

namespace {
// Pairs a destination and a source rectangle and cuts both to their bitmaps; false when nothing is left.
struct TClip {
  // One size serves both sides: source pixel (sx + i, sy + j) belongs to destination pixel (dx +
  // i, dy + j). After a successful ClipPair both areas lie inside their bitmaps.
  int dx, dy, sx, sy, w, h;
};
// C is written only when the result is true.
bool ClipPair(int dx, int dy, int sx, int sy, int w, int h, int dw, int dh, int sw, int sh, TClip& C) {
  if (w <= 0 || h <= 0) return false;
  // Cutting one side moves the other by the same amount, which keeps pixels paired. With dx = -3,
  // sx = 0, w = 10 and a destination 5 wide, sx becomes 3, w becomes 7, and the later minimum
  // leaves 5. The source cuts below can only raise dx and dy, so they do not undo these.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  w = std::min({w, dw - dx, sw - sx});
  h = std::min({h, dh - dy, sh - sy});
  if (w <= 0 || h <= 0) return false;
  C = {dx, dy, sx, sy, w, h};
  return true;
}
bool ClipRects(TRect D, TRect S, const TkBitmap32& Dst, const TkBitmap32& Src, TClip& C) {
  // Nothing is scaled: when the rectangles differ in size, the smaller width and height are used,
  // anchored at both top left corners.
  return ClipPair(D.Left, D.Top, S.Left, S.Top, std::min(D.Width(), S.Width()), std::min(D.Height(), S.Height()),
                  Dst.Width(), Dst.Height(), Src.Width(), Src.Height(), C);
}
// Background pixel behind destination (x, y); false outside the background bitmap.
bool BgPixel(const TkcCacheInfo& Bg, int x, int y, uint32_t& P) {
  // P stays unwritten on false, so callers must test the result first. Bg.X and Bg.Y give the
  // position of the destination's origin in the background: with Bg.X = 40, destination column 5
  // reads column 45.
  if (!Bg.Bmp) return false;
  const int bx = Bg.X + x, by = Bg.Y + y;
  if (!Bg.Bmp->Contains(bx, by)) return false;
  P = Bg.Bmp->At(bx, by);
  return true;
}
}  // namespace

void CopyRect(TkBitmap32& Dst, int DstX, int DstY, const TkBitmap32& Src, TRect SrcRect) {
  TClip c;
  if (!ClipPair(DstX, DstY, SrcRect.Left, SrcRect.Top, SrcRect.Width(), SrcRect.Height(), Dst.Width(),
                Dst.Height(), Src.Width(), Src.Height(), c))
    return;
  for (int y = 0; y < c.h; ++y)
    std::copy_n(Src.ScanLine(c.sy + y) + c.sx, c.w, Dst.ScanLine(c.dy + y) + c.dx);
}

// Nearest-pixel scaling without interpolation. The loops are cut to the destination, but positions
// are measured from the uncut D, so a partly visible image keeps its scale.
void StretchRect(TkBitmap32& Dst, TRect D, const TkBitmap32& Src, TRect S) {
  const int dw = D.Width(), dh = D.Height(), sw = S.Width(), sh = S.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (dw == sw && dh == sh) return CopyRect(Dst, D.Left, D.Top, Src, S);
  for (int y = std::max<LONG>(0, D.Top); y < std::min<LONG>(Dst.Height(), D.Bottom); ++y) {
    // The 64-bit product avoids overflow before the division. With 4 source rows spread over 10,
    // offset 7 reads row 7 * 4 / 10 = 2.
    const int sy = S.Top + int(int64_t(y - D.Top) * sh / dh);
    // Destination pixels whose source lies outside Src keep their old value.
    if (sy < 0 || sy >= Src.Height()) continue;
    const uint32_t* s = Src.ScanLine(sy);
    uint32_t* d = Dst.ScanLine(y);
    for (int x = std::max<LONG>(0, D.Left); x < std::min<LONG>(Dst.Width(), D.Right); ++x) {
      const int sx = S.Left + int(int64_t(x - D.Left) * sw / dw);
      if (sx >= 0 && sx < Src.Width()) d[x] = s[sx];
    }
  }
}

void AlphaBlendRect(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32* Src, const TkcCacheInfo& BgInfo,
                    bool FillKeyFromBg) {
  TClip c;
  if (!Src || !ClipRects(DstRect, SrcRect, Dst, *Src, c)) return;
  for (int y = 0; y < c.h; ++y) {
    const uint32_t* s = Src->ScanLine(c.sy + y) + c.sx;
    uint32_t* d = Dst.ScanLine(c.dy + y) + c.dx;
    for (int x = 0; x < c.w; ++x) {
      const uint32_t S = s[x];
      // Without a ready background a key pixel falls through to the blend, where its alpha of 0
      // leaves the destination as it was.
      if (BgInfo.Ready && S == KeyPixel) {
        uint32_t bg;
        // The round trip through TColor drops the background's own alpha, so a filled hole ends
        // opaque.
        if (FillKeyFromBg && BgPixel(BgInfo, c.dx + x, c.dy + y, bg))
          d[x] = ColorToPixel(PixelToColor(bg), 255);
        continue;
      }
      const uint32_t A = S >> 24, D = d[x];
      uint32_t v = 0;
      // Alpha is used as a weight out of 256, so even an opaque source does not replace fully: 200
      // at alpha 255 over 0 gives 199.
      for (int k = 0; k < 24; k += 8) v |= MixChannel(PixelChannel(D, k), PixelChannel(S, k), A) << k;
      uint32_t Ad = D >> 24;
      // Coverage accumulates and cannot pass 255: 128 over 128 gives 128 + 128 * 127 / 255 = 191.
      if (A != 0) Ad = Ad + A * (255 - Ad) / 255;
      d[x] = v | (Ad << 24);
    }
  }
}

void DrawAlphaImage(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32* Src, const TkcCacheInfo& BgInfo,
                    bool FillKeyFromBg, TColor TintColor, int Transparency, bool Reflection) {
  if (!Src) return;
  const bool tint = TintColor != clNoTint;
  const uint32_t T = ColorToPixel(tint ? TintColor : 0, 0);
  // Tinting first reduces the pixel to the mean of its channels and then scales the tint by it:
  // channels 30, 60 and 90 give 60, and a tint channel of 128 then yields 30.
  auto colour = [&](uint32_t S) -> uint32_t {
    if (!tint) return S & 0xFFFFFF;
    const int g = int(PixelChannel(S, 0) + PixelChannel(S, 8) + PixelChannel(S, 16)) / 3;
    uint32_t v = 0;
    for (int k = 0; k < 24; k += 8)
      v |= uint32_t(std::min(255, RoundEven(g * double(PixelChannel(T, k)) / 255.0))) << k;
    return v;
  };
  TClip c;
  if (ClipRects(DstRect, SrcRect, Dst, *Src, c)) {
    for (int y = 0; y < c.h; ++y) {
      const uint32_t* s = Src->ScanLine(c.sy + y) + c.sx;
      uint32_t* d = Dst.ScanLine(c.dy + y) + c.dx;
      for (int x = 0; x < c.w; ++x) {
        const uint32_t S = s[x];
        if (BgInfo.Ready && S == KeyPixel) {
          uint32_t bg;
          // Unlike in AlphaBlendRect, a filled hole keeps the destination's alpha.
          if (FillKeyFromBg && BgPixel(BgInfo, c.dx + x, c.dy + y, bg))
            d[x] = (d[x] & 0xFF000000u) | (ColorToPixel(PixelToColor(bg), 0));
          continue;
        }
        const uint32_t A = S >> 24;
        // Transparency is a percentage taken off the source alpha: 40 turns alpha 200 into 60 *
        // 200 / 100 = 120.
        const uint32_t a = Transparency == 0 ? A : uint32_t((100 - Transparency) * int(A) / 100);
        const uint32_t col = colour(S), D = d[x];
        uint32_t v = 0;
        for (int k = 0; k < 24; k += 8) v |= MixChannel(PixelChannel(D, k), PixelChannel(col, k), a) << k;
        uint32_t Ad = D >> 24;
        // Destination alpha is raised only for a plain draw, and to the larger of the two values
        // rather than their combined coverage. Tinted or faded draws leave it alone.
        if (!tint && Transparency == 0) Ad = std::max(Ad, A);
        d[x] = v | (Ad << 24);
      }
    }
  }
  // The reflection does its own bounds checks and is reached even when the main image was clipped
  // away entirely.
  if (!Reflection) return;
  const int h = Src->Height() / 2;
  if (h < 1) return;
  // At most h - 1 rows, and the last one must still lie inside Dst. As k starts at 1, row
  // DstRect.Bottom itself is not drawn.
  const int n = std::min<int>(h - 1, Dst.Height() - DstRect.Bottom - 1);
  // With h = 10 the step is 25, so level runs 255, 230, 205 down to 55 at the ninth row. Since at
  // most h - 1 rows are drawn, it cannot wrap below 0.
  const int step = 255 / h;
  uint8_t level = 255;
  for (int k = 1; k <= n; ++k, level = uint8_t(level - step)) {
    const int sy = SrcRect.Bottom - 1 - k, dy = DstRect.Bottom + k;
    if (sy < 0 || sy >= Src->Height() || dy < 0) continue;
    for (int x = 0; x < DstRect.Width(); ++x) {
      const int sx = SrcRect.Left + x, dx = DstRect.Left + x;
      if (sx < 0 || sx >= Src->Width() || dx < 0 || dx >= Dst.Width()) continue;
      const uint32_t S = Src->At(sx, sy);
      if (S == KeyPixel) continue;
      const int A = int(S >> 24);
      // The mirrored image starts at a third of its alpha and fades with level: alpha 255 at level
      // 230 gives 85 * 230 / 255 = 76.
      int r = Transparency == 0 ? (A / 3) * level / 255 : ((100 - Transparency) * A / 300) * level / 255;
      // A Transparency above 100 makes r negative, which would turn into a huge weight once
      // converted to unsigned.
      r = std::max(0, r);
      const uint32_t col = colour(S), D = Dst.At(dx, dy);
      uint32_t v = D & 0xFF000000u;
      for (int kk = 0; kk < 24; kk += 8) v |= MixChannel(PixelChannel(D, kk), PixelChannel(col, kk), uint32_t(r)) << kk;
      Dst.At(dx, dy) = v;
    }
  }
}

void CopyRectKeyed(TkBitmap32& Dst, const TkBitmap32& Src, int X, int Y, TRect S, uint32_t Key, TkcCacheInfo BgInfo,
                   bool FillKeyFromBg) {
  // Inclusive source rectangle, first cut to the source bitmap.
  S.Left = std::max<LONG>(0, S.Left);
  S.Top = std::max<LONG>(0, S.Top);
  S.Right = std::min<LONG>(Src.Width() - 1, S.Right);
  S.Bottom = std::min<LONG>(Src.Height() - 1, S.Bottom);
  TClip c;
  // The + 1 turns inclusive corners into sizes, so columns 4 to 6 are 3 wide. The cut above raised
  // S.Left without moving X: with S.Left = -3 and X = 10, source column 0 lands at 10.
  if (!ClipPair(X, Y, S.Left, S.Top, S.Right - S.Left + 1, S.Bottom - S.Top + 1, Dst.Width(), Dst.Height(),
                Src.Width(), Src.Height(), c))
    return;
  const bool fromBg = FillKeyFromBg && BgInfo.Ready && BgInfo.Bmp;
  // When the destination is itself the background, its holes already show the right pixels and are
  // left alone, while the copied pixels are made opaque.
  const bool sameAsBg = fromBg && BgInfo.Bmp == &Dst;
  for (int y = 0; y < c.h; ++y) {
    const uint32_t* s = Src.ScanLine(c.sy + y) + c.sx;
    uint32_t* d = Dst.ScanLine(c.dy + y) + c.dx;
    for (int x = 0; x < c.w; ++x) {
      const uint32_t v = s[x];
      if (v != Key) {
        d[x] = sameAsBg ? (v | 0xFF000000u) : v;
      } else if (fromBg) {
        uint32_t bg;
        if (!sameAsBg && BgPixel(BgInfo, c.dx + x, c.dy + y, bg)) d[x] = bg;
      } else if (!BgInfo.Ready) {
        // With the default FillColor this writes the key pixel, so the hole survives for a later
        // keyed pass.
        d[x] = ColorToPixel(BgInfo.FillColor, 0);
      }
    }
  }
}

void BlendImageByMaskHalf(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32& Src,
                          const TkcCacheInfo& BgInfo, bool FillKey, int MaskRectHeight) {
  TClip c;
  if (!ClipRects(DstRect, SrcRect, Dst, Src, c)) return;
  // The mask start is pulled up if its rows would run past the end of Src: for 25 rows from row 0
  // of a 40-row bitmap with MaskRectHeight 40, it is min(20, 15) = 15.
  const int maskTop = std::min(c.sy + MaskRectHeight / 2, Src.Height() - c.h);
  if (maskTop < 0) return;
  for (int y = 0; y < c.h; ++y) {
    const uint32_t* s = Src.ScanLine(c.sy + y) + c.sx;
    const uint32_t* m = Src.ScanLine(maskTop + y) + c.sx;
    uint32_t* d = Dst.ScanLine(c.dy + y) + c.dx;
    for (int x = 0; x < c.w; ++x) {
      const uint32_t S = s[x];
      // With FillKey, a hole ends opaque when a background is ready, using the existing
      // destination colour if the background does not reach that far. Otherwise it takes
      // FillColor.
      if (S == KeyPixel && FillKey) {
        if (BgInfo.Ready) {
          uint32_t bg;
          if (BgPixel(BgInfo, c.dx + x, c.dy + y, bg)) d[x] = (bg & 0xFFFFFF) | 0xFF000000u;
          else d[x] |= 0xFF000000u;
        } else {
          d[x] = ExchangeRedBlue(uint32_t(BgInfo.FillColor));
        }
        continue;
      }
      // A key pixel gets past this point only with a ready background and FillKey off; it is then
      // mixed through the mask like an ordinary pixel.
      if (S == KeyPixel && !BgInfo.Ready) continue;
      const uint32_t D = d[x], M = m[x];
      uint32_t v = BgInfo.Ready ? 0xFF000000u : (D & 0xFF000000u);
      // The mask is the weight of the destination, read separately for each channel: mask 128 with
      // image 200 over 100 gives 150.
      for (int k = 0; k < 24; k += 8) v |= MixChannel(PixelChannel(S, k), PixelChannel(D, k), PixelChannel(M, k)) << k;
      d[x] = v;
    }
  }
}

// Bitmaps of different sizes are left unmixed without any report.
void BlendBitmapRgb(TkBitmap32& Dst, const TkBitmap32& Src, uint8_t W) {
  if (Dst.Width() != Src.Width() || Dst.Height() != Src.Height()) return;
  BlendBitmapRect(Dst, Src, W, TRect(0, 0, Src.Width(), Src.Height()), TPoint(0, 0));
}

// W is the weight of the existing destination: at 64, 100 under 200 gives (6400 + 38400) >> 8 =
// 175. W = 0 copies the source colours exactly, and the destination's alpha is kept.
void BlendBitmapRect(TkBitmap32& Dst, const TkBitmap32& Src, uint8_t W, TRect SrcRect, TPoint P) {
  TClip c;
  if (!ClipPair(P.X, P.Y, SrcRect.Left, SrcRect.Top, SrcRect.Width(), SrcRect.Height(), Dst.Width(), Dst.Height(),
                Src.Width(), Src.Height(), c))
    return;
  // MixChannel(S, D, W) = (D * W + S * (256 - W)) >> 8, both products from tables.
  uint32_t dw[256], sw[256];
  // The two weights add up to 256, so a sum is at most 255 * 256 and the shifted result fits its
  // byte without a mask.
  for (uint32_t v = 0; v < 256; ++v) {
    dw[v] = v * W;
    sw[v] = v * (256 - W);
  }
  for (int y = 0; y < c.h; ++y) {
    const uint32_t* s = Src.ScanLine(c.sy + y) + c.sx;
    uint32_t* d = Dst.ScanLine(c.dy + y) + c.dx;
    for (int x = 0; x < c.w; ++x) {
      const uint32_t D = d[x], S = s[x];
      d[x] = (D & 0xFF000000u) | (((dw[(D >> 16) & 0xFF] + sw[(S >> 16) & 0xFF]) >> 8) << 16) |
             (((dw[(D >> 8) & 0xFF] + sw[(S >> 8) & 0xFF]) >> 8) << 8) | ((dw[D & 0xFF] + sw[S & 0xFF]) >> 8);
    }
  }
}

// W is the weight of A out of 256: at 64, A = 200 and B = 100 give 125. The 16-bit type allows
// 256, which reproduces A exactly. Result keeps its own alpha, which is 0 after a resize here.
void MixBitmapsByWeight(TkBitmap32& Result, const TkBitmap32& A, const TkBitmap32& B, const TkBitmap32* WeightMap,
                        uint16_t W) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return;
  if (Result.Width() != A.Width() || Result.Height() != A.Height()) Result.SetSize(A.Width(), A.Height());
  // A weight map of another size is ignored and W is used instead.
  const bool map = WeightMap && WeightMap->Width() == A.Width() && WeightMap->Height() == A.Height();
  // The __restrict pointers promise that Result shares no memory with A or B, so in-place mixing
  // must take the loop below, which reads both inputs before writing each pixel.
  if (!map && &Result != &A && &Result != &B) {
    // One weight for every pixel (a cross-fade frame): the same sum per channel as below, on plain
    // arrays the compiler can run several pixels at a time through.
    const uint32_t* __restrict a = A.Pixels().data();
    const uint32_t* __restrict b = B.Pixels().data();
    uint32_t* __restrict r = Result.Pixels().data();
    const int32_t w = int32_t(W);
    const size_t n = A.Pixels().size();
    for (size_t i = 0; i < n; ++i) {
      uint32_t v = r[i] & 0xFF000000u;
      for (int k = 0; k < 24; k += 8) {
        const int32_t d = int32_t((b[i] >> k) & 0xFF), src = int32_t((a[i] >> k) & 0xFF);
        v |= ((uint32_t((src - d) * w + d * 256) >> 8) & 0xFF) << k;
      }
      r[i] = v;
    }
    return;
  }
  for (size_t i = 0; i < A.Pixels().size(); ++i) {
    const uint32_t a = A.Pixels()[i], b = B.Pixels()[i];
    uint32_t v = Result.Pixels()[i] & 0xFF000000u;
    for (int k = 0; k < 24; k += 8) {
      const uint32_t w = map ? PixelChannel(WeightMap->Pixels()[i], k) : W;
      v |= (MixChannel(PixelChannel(b, k), PixelChannel(a, k), w) & 0xFF) << k;
    }
    Result.Pixels()[i] = v;
  }
}

// The result has width and height exchanged. In a 3 x 2 bitmap a clockwise turn moves the top left
// pixel (0, 0) to (1, 0), the top right of the new 2 x 3 bitmap.
TkBitmap32 RotateBitmap90(const TkBitmap32& B, bool Clockwise) {
  TkBitmap32 r(B.Height(), B.Width());
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      if (Clockwise) r.At(B.Height() - 1 - y, x) = B.At(x, y);
      else r.At(y, B.Width() - 1 - x) = B.At(x, y);
    }
  return r;
}

TkBitmap32 ImageWithMaskAlpha(const TkBitmap32& B, TRect R) {
  // For an odd height the last row belongs to neither image nor mask.
  const int w = R.Width(), h = R.Height() / 2;
  if (w <= 0 || h <= 0) return TkBitmap32();
  TkBitmap32 r(w, h);
  CopyRect(r, 0, 0, B, TRect(R.Left, R.Top, R.Right, R.Top + h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A mask pixel outside B counts as 0 and so gives alpha 255; a red value of 64 gives 191.
      const uint32_t m = B.Contains(R.Left + x, R.Top + y + h) ? B.At(R.Left + x, R.Top + y + h) : 0;
      r.At(x, y) = (r.At(x, y) & 0xFFFFFF) | ((255 - PixelChannel(m, 16)) << 24);
    }
  return r;
}

// Dst, Src and Mask share one coordinate system, with no offsets between them. An R larger than
// Dst cancels the whole call instead of being cut.
void BlendArgbThroughMask(TkBitmap32& Dst, const TkBitmap32& Src, const TkBitmap32& Mask, TRect R) {
  if (R.Width() > Dst.Width() || R.Height() > Dst.Height()) return;
  R = CutHalfOpen(Dst, R);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      if (!Src.Contains(x, y) || !Mask.Contains(x, y)) continue;
      const uint32_t m = PixelChannel(Mask.At(x, y), 16), S = Src.At(x, y), D = Dst.At(x, y), A = S >> 24;
      if (m == 255) continue;
      // Mask 0 is treated apart because the scaled form would lose a step: (255 * 255) >> 8 is
      // 254, not 255.
      const uint32_t a = m == 0 ? A : ((255 - m) * A) >> 8;
      uint32_t v = D & 0xFF000000u;
      for (int k = 0; k < 24; k += 8) v |= MixChannel(PixelChannel(D, k), PixelChannel(S, k), a) << k;
      Dst.At(x, y) = v;
    }
}

// The key is compared as a whole word with alpha 0, so a pixel of the key colour with any other
// alpha is copied.
void CopyBitmapKeyed(TkBitmap32& Dst, const TkBitmap32& Src, int X, int Y, TColor Key) {
  const uint32_t k = ColorToPixel(Key, 0);
  for (int y = 0; y < Src.Height(); ++y)
    for (int x = 0; x < Src.Width(); ++x)
      if (Src.At(x, y) != k && Dst.Contains(X + x, Y + y)) Dst.At(X + x, Y + y) = Src.At(x, y) | 0xFF000000u;
}

void CopyRectSkipColor(TkBitmap32& Dst, const TkBitmap32& Src, int X, int Y, TRect S, TColor Color) {
  const uint32_t k = ColorToPixel(Color, 0);
  for (int y = std::max<LONG>(0, S.Top); y <= std::min<LONG>(S.Bottom, Src.Height() - 1); ++y)
    for (int x = std::max<LONG>(0, S.Left); x <= std::min<LONG>(S.Right, Src.Width() - 1); ++x) {
      // Offsets are taken from the uncut S.Left and S.Top, so pixels keep their place: with S.Left
      // = -3 and X = 10, source column 0 lands at 13, where CopyRectKeyed would put it at 10.
      const int dx = X + x - S.Left, dy = Y + y - S.Top;
      if (Src.At(x, y) != k && Dst.Contains(dx, dy)) Dst.At(dx, dy) = Src.At(x, y);
    }
}

void BlendBitmapKeyed(TkBitmap32& Dst, int X, int Y, const TkBitmap32& Src, TRect S, double W, uint32_t Key) {
  for (int y = std::max<LONG>(0, S.Top); y <= std::min<LONG>(S.Bottom, Src.Height() - 1); ++y)
    for (int x = std::max<LONG>(0, S.Left); x <= std::min<LONG>(S.Right, Src.Width() - 1); ++x) {
      const int dx = X + x - S.Left, dy = Y + y - S.Top;
      const uint32_t P = Src.At(x, y);
      if (P == Key || !Dst.Contains(dx, dy)) continue;
      const uint32_t D = Dst.At(dx, dy);
      uint32_t v = D & 0xFF000000u;
      for (int k = 0; k < 24; k += 8) {
        const double sc = PixelChannel(P, k), dc = PixelChannel(D, k);
        // With W = 0.25, a source of 200 over 100 gives 200 - 100 * 0.25 = 175. The clamp matters
        // for W outside 0 to 1. The source alpha plays no part.
        v |= uint32_t(std::clamp(RoundEven(sc - (sc - dc) * W), 0, 255)) << k;
      }
      Dst.At(dx, dy) = v;
    }
}

// Each mask channel weighs its own colour channel. As the divisor is 256, a white mask can still
// lower a channel that is brighter than the colour by one, such as 200 toward 0 giving 199.
void ShadeTowardColorByMask(TkBitmap32& Bmp, const TkBitmap32& Mask, TColor Color) {
  if (Bmp.Width() != Mask.Width() || Bmp.Height() != Mask.Height()) return;
  const uint32_t c = ColorToPixel(Color, 0);
  for (size_t i = 0; i < Bmp.Pixels().size(); ++i) {
    const uint32_t p = Bmp.Pixels()[i], m = Mask.Pixels()[i];
    uint32_t v = p & 0xFF000000u;
    for (int k = 0; k < 24; k += 8) v |= MixChannel(PixelChannel(c, k), PixelChannel(p, k), PixelChannel(m, k)) << k;
    Bmp.Pixels()[i] = v;
  }
}

// K above 1 pushes pixels away from Color, which is why the result is clamped: at 1.5 against 100,
// 200 becomes 250 and 240 would reach 310.
void TintBitmap(TkBitmap32& Bmp, TColor Color, double K) {
  const uint32_t c = ColorToPixel(Color, 0);
  for (auto& p : Bmp.Pixels()) {
    if (p == KeyPixel) continue;
    uint32_t v = p & 0xFF000000u;
    for (int k = 0; k < 24; k += 8)
      v |= uint32_t(std::clamp(RoundEven(K * (double(PixelChannel(p, k)) - PixelChannel(c, k)) + PixelChannel(c, k)), 0,
                               255))
           << k;
    p = v;
  }
}

void PaintSoftShadeRect(TkBitmap32& Bmp, TRect R, int Level, TColor Color, int Depth, int Radius) {
  const int W = R.Width(), H = R.Height();
  if (W <= 0 || H <= 0) return;
  // The shade is worked out on a copy of R's full size, so its shape does not change when R hangs
  // over the bitmap's edge. The mask starts white, which keeps the pixels that no rectangle
  // covers.
  TkBitmap32 copy(W, H), mask(W, H, 0xFFFFFFFFu);
  CopyRect(copy, 0, 0, Bmp, R);
  // Capping at half the size stops the nested rectangles from turning inside out.
  Depth = std::min({Depth, W / 2, H / 2});
  Radius = std::min({Radius, W / 2, H / 2});
  const int Base = Level * 255 / 100;
  // For Level 50 and Depth 3, Base is 127 and Step is 128 / 4 = 32, so the passes use 255, 223,
  // 191 and 159 before the final fill with 127.
  const double Step = (255.0 - Base) / (Depth + 1);
  // A filled rounded rectangle whose corners are quarter ellipses of Corner x Corner.
  auto roundRect = [&](int l, int t, int r, int b, int Corner, uint32_t Grey) {
    const uint32_t v = 0xFF000000u | Grey << 16 | Grey << 8 | Grey;
    const double rad = Corner / 2.0;
    for (int y = std::max(t, 0); y < std::min(b, H); ++y)
      for (int x = std::max(l, 0); x < std::min(r, W); ++x) {
        // Square corners skip the ellipse test, which would divide by zero.
        if (rad > 0) {
          // Moves the pixel centre to the nearest corner centre, or leaves it in place along the
          // straight parts, where the distance is then 0. With Corner 8 at the origin, pixel (0,
          // 0) gives 2 * 0.875 squared = 1.53 and is left out, while (1, 1) gives 0.78 and is
          // filled.
          const double cx = x + 0.5 < l + rad ? l + rad : (x + 0.5 > r - rad ? r - rad : x + 0.5);
          const double cy = y + 0.5 < t + rad ? t + rad : (y + 0.5 > b - rad ? b - rad : y + 0.5);
          const double ex = (x + 0.5 - cx) / rad, ey = (y + 0.5 - cy) / rad;
          if (ex * ex + ey * ey > 1.0) continue;
        }
        mask.At(x, y) = v;
      }
  };
  uint32_t grey = 255;
  // The order must run from the outside in, since each smaller rectangle overwrites the middle of
  // the one before.
  for (int i = 0; i <= Depth; ++i) {
    roundRect(i, i, W - i, H - i, Radius, grey);
    grey = uint32_t(std::clamp(Base + RoundEven((Depth - i) * Step), 0, 255));
  }
  // Covers the same rectangle as the last pass, but with Depth as the corner size instead of
  // Radius.
  roundRect(Depth, Depth, W - Depth, H - Depth, Depth, uint32_t(Base));
  ShadeTowardColorByMask(copy, mask, Color);
  CopyRect(Bmp, R.Left, R.Top, copy, TRect(0, 0, W, H));
}

void CopyChannel(TkBitmap32& Argb, TkBitmap8& Gray, int Channel, bool ToGray) {
  // The channel range keeps the shift within the word. Gray may be wider than Argb, and its extra
  // columns are then left alone.
  if (Channel < 0 || Channel > 3 || Argb.Height() != Gray.Height || Gray.Width < Argb.Width()) return;
  const int shift = 8 * Channel;
  for (int y = 0; y < Argb.Height(); ++y) {
    uint32_t* a = Argb.ScanLine(y);
    uint8_t* g = Gray.ScanLine(y);
    for (int x = 0; x < Argb.Width(); ++x) {
      if (ToGray) g[x] = uint8_t(a[x] >> shift);
      else a[x] = (a[x] & ~(0xFFu << shift)) | (uint32_t(g[x]) << shift);
    }
  }
}

// The weights 127 and 129 add up to 256, so two equal colours come back unchanged, while B counts
// slightly more: 0 with 255 gives 128, but 255 with 0 gives 126. The top byte of the result is 0.
TColor MixColorsEvenly(TColor A, TColor B) {
  uint32_t v = 0;
  for (int k = 0; k < 24; k += 8)
    v |= ((127 * PixelChannel(uint32_t(A), k) + 129 * PixelChannel(uint32_t(B), k)) >> 8) << k;
  return TColor(v);
}

// W is the weight of A and must lie in 0 to 1, since the byte mask wraps an excess instead of
// clamping it. The top byte comes from A.
TColor BlendColors(TColor A, TColor B, double W) {
  uint32_t v = uint32_t(A) & 0xFF000000u;
  for (int k = 0; k < 24; k += 8)
    v |= uint32_t(RoundEven(W * PixelChannel(uint32_t(A), k) + (1 - W) * PixelChannel(uint32_t(B), k)) & 0xFF) << k;
  return TColor(v);
}

}  // namespace skin

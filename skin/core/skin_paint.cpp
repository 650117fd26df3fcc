/*
 * Paints skin sections into 32-bit bitmaps. A section's background is mixed from a plain colour, a
 * texture and a gradient; PaintSectionItem then puts corner glyphs and a nine-slice frame on top,
 * and PaintSectionToDc and PaintSectionByName lead into it. The Argb functions are a parallel path
 * that builds destination alpha instead of mixing in a background bitmap. A state picks one of the
 * frames lying side by side in a mask image, whose mask weights lie below the picture: 0 shows the
 * image, 255 keeps the destination. Texture fillers shrink the rectangle they are given, and the
 * caller covers what is left with plain colour.
 */
#include "skin/core/skin_paint.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "skin/core/dc_helpers.h"
#include "skin/core/resample.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {

// Left by the texture fillers in their in-out rectangle when the area is done. Callers compare
// against exactly this value before filling the rest with plain colour.
constexpr TRect NoRect(-1, -1, -1, -1);

// The result can still be null, so callers test it before use.
TkSkinManager* Resolve(TkSkinManager* M) { return M ? M : TkSkinManager::DefaultManager(); }

// Puts one piece down, honouring the mask layout (keyed copy or blend through the mask half).
struct TPiecePainter {
  // Only references are held, so a painter must not outlive the call that built it.
  TkBitmap32& Dst;
  const TkBitmap32& Src;
  const TkMaskData& Mask;
  const TkcCacheInfo& Bg;
  // Takes effect only with Mask.CornerKind above 0; Argb turns corner filling on regardless.
  bool FillCorners;
  // Height of the picture part of one frame. The mask weights start this far below the picture,
  // and the blend calls get 2 * FrameH because they expect picture and mask together.
  int FrameH;
  bool Argb;  // keep and build the destination alpha (layered windows)

  // Corners are the pieces that get the caller's Bg, because their key-coloured pixels lie outside
  // the frame's shape and have to show what is behind it.
  void Corner(int dx, int dy, int sx, int sy, int w, int h) const {
    if (w <= 0 || h <= 0) return;
    const bool fill = Argb || (FillCorners && Mask.CornerKind > 0);
    const TRect D(dx, dy, dx + w, dy + h), S(sx, sy, sx + w, sy + h);
    // CopyRectKeyed takes an inclusive source rectangle, hence the - 1 on the right and bottom; D
    // and S for the blend calls are half-open.
    if (Mask.MaskRows == 0) CopyRectKeyed(Dst, Src, dx, dy, TRect(sx, sy, sx + w - 1, sy + h - 1), KeyPixel, Bg, fill);
    else if (Argb) BlendImageByMaskArgb(D, S, Dst, Src, Bg, 2 * FrameH);
    else BlendImageByMaskHalf(D, S, Dst, Src, Bg, fill, 2 * FrameH);
  }
  // Sides and centre are handed EmptyCacheInfo or a plain copy, so the caller's background plays
  // no part in them.
  void Plain(int dx, int dy, int sx, int sy, int w, int h) const {
    if (w <= 0 || h <= 0) return;
    const TRect D(dx, dy, dx + w, dy + h), S(sx, sy, sx + w, sy + h);
    if (Mask.MaskRows == 0) CopyRect(Dst, dx, dy, Src, S);
    else if (Argb) BlendImageByMaskArgb(D, S, Dst, Src, EmptyCacheInfo, 2 * FrameH);
    else BlendImageByMaskHalf(D, S, Dst, Src, EmptyCacheInfo, false, 2 * FrameH);
  }
  // A piece stretched over a whole run; masked pieces blend through their stretched mask.
  void Stretched(TRect D, int sx, int sy, int w, int h, bool Smooth) const {
    // An empty middle is normal here: margins shrunk to fit a small target leave nothing between
    // them.
    if (D.IsEmpty() || w <= 0 || h <= 0) return;
    StretchMaskedPiece(D.Left, D.Top, D.Width(), D.Height(), sx, sy, w, h, Dst, Src, Mask.MaskRows == 0 ? 0 : FrameH,
                       Smooth, Argb);
  }
};

// Repeats a source piece of length N along [P0, P1): whole pieces, then one cut piece.
template <class F>
void Repeat(int P0, int P1, int N, F Put) {
  // With P0 = 0, P1 = 10 and N = 4 the calls are Put(0, 4), Put(4, 4) and Put(8, 2). The strict
  // test leaves a last piece that fits exactly to the final call. N of 0 would never advance, so
  // it skips the loop and gives one call for the whole length.
  int p = P0;
  if (N > 0)
    while (p + N < P1) {
      Put(p, N);
      p += N;
    }
  if (p < P1) Put(p, P1 - p);
}

}  // namespace

// Brings the picture piece and its mask piece to the destination size separately, then blends them
// pixel by pixel. MaskOffset is the distance in rows from picture to mask; 0 means there is no
// mask. A negative DstX or DstY draws nothing at all, while overhang on the right and bottom is
// cut in the blend loops.
void StretchMaskedPiece(int DstX, int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW, int SrcH, TkBitmap32& Dst,
                        const TkBitmap32& Src, int MaskOffset, bool Smooth, bool Argb) {
  // How an image pixel i goes over the destination c through the mask weight k.
  auto compose = [Argb](uint32_t i, uint32_t c, uint32_t k) -> uint32_t {
    if (!Argb) {
      uint32_t v = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) v |= (MixChannel((i >> s) & 0xFF, (c >> s) & 0xFF, k) & 0xFF) << s;
      return v;
    }
    // The two end weights are handled exactly, since the formula below divides by 256 with weights
    // that add up to 255: at k = 0 an image value of 255 would come out as 254.
    if (k == 0) return i | 0xFF000000u;
    if (k == 255) return c;
    // The destination's share is capped by its own alpha, so transparent pixels add no colour.
    // With A = 0 and k = 100 the share w is 0 and the new alpha is max(0, 155) = 155.
    const uint32_t A = c >> 24, w = std::min(k, A);
    uint32_t v = std::max(A, 255 - k) << 24;
    for (int s = 0; s < 24; s += 8) v |= (((w * ((c >> s) & 0xFF) + ((i >> s) & 0xFF) * (255 - w)) >> 8) & 0xFF) << s;
    return v;
  };
  if (DstX < 0 || DstY < 0 || DstW <= 0 || DstH <= 0 || Dst.Width() <= 1 || Dst.Height() <= 1) return;
  const TRect D(DstX, DstY, DstX + DstW, DstY + DstH);
  // Without a mask this is a plain stretch; Smooth and Argb have no influence on it.
  if (MaskOffset == 0) {
    StretchRect(Dst, D, Src, TRect(SrcX, SrcY, SrcX + SrcW, SrcY + SrcH));
    return;
  }
  // A picture piece reaching outside Src is dropped as a whole, not clipped.
  if (Src.Width() < SrcX + SrcW || Src.Height() < SrcY + SrcH || SrcX < 0 || SrcY < 0) return;
  // A single source pixel has one colour and one weight, so the area can be filled directly
  // without building stretched copies.
  if (Smooth && SrcW == 1 && SrcH == 1) {
    if (SrcY + MaskOffset >= Src.Height()) return;
    const uint32_t P = Src.At(SrcX, SrcY), m = (Src.At(SrcX, SrcY + MaskOffset) >> 16) & 0xFF;
    // Weight 0 is a solid fill. Weight 255 matches neither branch and leaves the destination as it
    // is.
    if (m == 0) {
      FillArgbRect(Dst, D, PixelToColor(P), 255);
    } else if (m != 255) {
      for (int y = std::max(0, DstY); y < std::min(Dst.Height(), DstY + DstH); ++y)
        for (int x = std::max(0, DstX); x < std::min(Dst.Width(), DstX + DstW); ++x) {
          const uint32_t c = Dst.At(x, y);
          if (Argb) {
            Dst.At(x, y) = compose(P, c, m);
            continue;
          }
          // This branch keeps the destination's alpha byte, while the general loop at the end
          // writes 255.
          uint32_t v = c & 0xFF000000u;
          for (int k = 0; k < 24; k += 8) v |= (MixChannel((P >> k) & 0xFF, (c >> k) & 0xFF, m) & 0xFF) << k;
          Dst.At(x, y) = v;
        }
    }
    return;
  }
  // The image piece and its mask piece at the destination size.
  const bool resample = DstW > 1 && DstH > 1 &&
                        ((DstW < SrcW && DstH == SrcH) || (DstW == SrcW && DstH < SrcH) || Smooth);
  // Makes one scaled piece; called once for the picture and once for the mask. Resampling needs
  // both target sizes above 1 and either Smooth or a shrink along one axis alone: 20x8 to 10x8 is
  // resampled, while 20x8 to 10x4 without Smooth goes through StretchRect.
  auto piece = [&](int Top, TkBitmap32& Out) {
    if (!resample) {
      Out.SetSize(DstW, DstH);
      StretchRect(Out, TRect(0, 0, DstW, DstH), Src, TRect(SrcX, Top, SrcX + SrcW, Top + SrcH));
      return;
    }
    // The resampler gets a source of at least 2x2. A piece one pixel wide or high has its only
    // column or row doubled below, so the added pixels carry the same values instead of blank
    // ones.
    TkBitmap32 tmp(std::max(SrcW, 2), std::max(SrcH, 2));
    CopyRect(tmp, 0, 0, Src, TRect(SrcX, Top, SrcX + SrcW, Top + SrcH));
    if (SrcW == 1)
      for (int y = 0; y < tmp.Height(); ++y) tmp.At(1, y) = tmp.At(0, y);
    if (SrcH == 1)
      for (int x = 0; x < tmp.Width(); ++x) tmp.At(x, 1) = tmp.At(x, 0);
    ResampleBitmap(tmp, Out, DstW, DstH, Argb ? ResampleFilter::Hermite : ResampleFilter::Mitchell);
  };
  TkBitmap32 img, msk;
  // Both pieces go through the same scaling, which keeps each weight lined up with its picture
  // pixel.
  piece(SrcY, img);
  piece(SrcY + MaskOffset, msk);
  // Only the right and bottom edges need a limit, because negative starts were refused at the top.
  for (int y = 0; y < DstH && DstY + y < Dst.Height(); ++y)
    for (int x = 0; x < DstW && DstX + x < Dst.Width(); ++x) {
      const uint32_t i = img.At(x, y), k = msk.At(x, y), c = Dst.At(DstX + x, DstY + y);
      // With Argb the mask's red channel is the single weight for the pixel; otherwise each colour
      // channel is mixed by its own mask channel and the result is opaque.
      if (Argb) {
        Dst.At(DstX + x, DstY + y) = compose(i, c, (k >> 16) & 0xFF);
        continue;
      }
      uint32_t v = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) v |= (MixChannel((i >> s) & 0xFF, (c >> s) & 0xFF, (k >> s) & 0xFF) & 0xFF) << s;
      Dst.At(DstX + x, DstY + y) = v;
    }
}

namespace {
// Declared ahead because the two public wrappers come before the definition, which sits in the
// reopened unnamed namespace further down.
void NineSlice(TkBitmap32& Dst, TRect R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int State,
               bool FillCorners, bool Argb);
}

// The variant for opaque targets. BgInfo must already be positioned so that its X and Y added to a
// Dst coordinate give the background coordinate.
void PaintMaskNineSlice(TkBitmap32& Dst, TRect R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int State,
                        bool FillCorners) {
  NineSlice(Dst, R, BgInfo, Mask, State, FillCorners, false);
}

// The variant for layered windows. Corner filling is always on, so key-coloured corner pixels are
// replaced from BgInfo or made transparent.
void PaintMaskNineSliceArgb(TkBitmap32& Dst, TRect R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int State) {
  NineSlice(Dst, R, BgInfo, Mask, State, true, true);
}

// Blends a picture over Dst by the red channel of its mask and updates Dst's alpha. MaskRectHeight
// covers picture and mask together, so the weights start half of it below SrcRect.Top. The common
// size of both rectangles is used; nothing is scaled.
void BlendImageByMaskArgb(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32& Src,
                          const TkcCacheInfo& BgInfo, int MaskRectHeight) {
  int dx = DstRect.Left, dy = DstRect.Top, sx = SrcRect.Left, sy = SrcRect.Top;
  int w = std::min(DstRect.Width(), SrcRect.Width()), h = std::min(DstRect.Height(), SrcRect.Height());
  // Each negative start moves the other rectangle by the same amount, so pixels stay paired. With
  // dx = -3, sx = 5 and w = 10 the result is dx = 0, sx = 8 and w = 7.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  // The same cut for a negative source start, this time pushing the destination forward.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  w = std::min({w, Dst.Width() - dx, Src.Width() - sx});
  h = std::min({h, Dst.Height() - dy, Src.Height() - sy});
  const bool bg = BgInfo.Ready && BgInfo.Bmp;
  // The height is also held to that of the background bitmap.
  if (bg) h = std::min(h, BgInfo.Bmp->Height());
  if (w <= 0 || h <= 0) return;
  // Holds the mask start back far enough for h rows of weights to fit in Src.
  const int maskTop = std::min(sy + MaskRectHeight / 2, Src.Height() - h);
  if (maskTop < 0) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t s = Src.At(sx + x, sy + y);
      uint32_t& d = Dst.At(dx + x, dy + y);
      // The comparison covers the whole 32-bit value, alpha byte included.
      if (s == KeyPixel) {
        if (bg) {
          const int bx = dx + x + BgInfo.X, by = dy + y + BgInfo.Y;
          // A position outside the background bitmap leaves the destination pixel as it was.
          if (BgInfo.Bmp->Contains(bx, by)) d = BgInfo.Bmp->At(bx, by);
        } else {
          // With no background only the alpha byte is cleared: the pixel becomes transparent and
          // its colour bits remain.
          d &= 0xFFFFFF;
        }
        continue;
      }
      const uint32_t m = (Src.At(sx + x, maskTop + y) >> 16) & 0xFF, A = d >> 24;
      uint32_t v = 0;
      // The weights add up to 255 but the shift divides by 256, so an image value of 255 at m = 0
      // is stored as 254.
      for (int k = 0; k < 24; k += 8) v |= ((((d >> k) & 0xFF) * m + ((s >> k) & 0xFF) * (255 - m)) >> 8) << k;
      // All three cases amount to max(A, 255 - m): alpha can grow but never drop. A = 100 with m =
      // 200 stays at 100, while A = 0 with m = 200 becomes 55.
      const uint32_t a = A == 0 ? 255 - m : (A == 255 ? 255 : std::max(A, 255 - m));
      d = v | (a << 24);
    }
}

namespace {
// Draws a frame as four corners, four sides and an optional centre around the mask's margins. The
// bits of PieceMode steer it: 1 stretches sides and centre instead of tiling them, 2 draws nothing
// in state 0, and 4 adds the centre. For textures the same field holds a fill mode number instead.
void NineSlice(TkBitmap32& Dst, TRect R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int State,
               bool FillCorners, bool Argb) {
  if ((State == 0 && (Mask.PieceMode & 2)) || R.Width() < 2 || R.Height() < 2 || !Mask.OwnerManager) return;
  int ML = Mask.ML, MT = Mask.MT, MR = Mask.MR, MB = Mask.MB;
  // Shrinks two opposite margins so that they fit into Size, with an odd excess taken from the
  // second. Size 10 with margins 8 and 7 has an excess of 5: the first loses 2, the second 3,
  // giving 6 and 4.
  auto shrink = [](int Size, int& A, int& B) {
    if (Size >= A + B) return;
    const int d = A + B - Size, h = d / 2;
    A -= h;
    B -= h + (d % 2);
    // Very uneven margins can go below zero: 1 and 20 in a size of 2 would leave the first at -8.
    A = std::max(0, A);
    B = std::max(0, B);
  };
  shrink(R.Width(), ML, MR);
  shrink(R.Height(), MT, MB);
  const int FrameW = MaskImageWidth(Mask), FrameH = MaskImageHeight(Mask);
  if (Mask.FrameCount <= 0) return;
  // A state past the last frame uses the last one, and a negative state the first.
  const int i = State < Mask.FrameCount ? std::max(0, State) : Mask.FrameCount - 1;
  const int fx = Mask.SourceRect.Left + i * FrameW, fy = Mask.SourceRect.Top;
  // The source middle is measured with the shrunk margins. So fx + ML + cw equals fx + FrameW -
  // MR, and the right-hand pieces still end at the frame's own edge.
  const int cw = FrameW - ML - MR, ch = FrameH - MT - MB;
  // Margins wider or higher than the frame itself leave no usable middle, and nothing is drawn.
  if (cw < 0 || ch < 0) return;
  const TkBitmap32& Src = Mask.OwnerManager->MaskBitmap(Mask);
  if (Src.Empty()) return;
  const TPiecePainter P{Dst, Src, Mask, BgInfo, FillCorners, FrameH, Argb};
  const bool stretch = Mask.PieceMode & 1;
  const int L = R.Left, T = R.Top, Rr = R.Right, B = R.Bottom;
  // 1 top-left corner
  P.Corner(L, T, fx, fy, ML, MT);
  // 2 left side
  if (stretch) P.Stretched(TRect(L, T + MT, L + ML, B - MB), fx, fy + MT, ML, ch, false);
  else Repeat(T + MT, B - MB, ch, [&](int y, int n) { P.Plain(L, y, fx, fy + MT, ML, n); });
  // 3 top side
  if (stretch) P.Stretched(TRect(L + ML, T, Rr - MR, T + MT), fx + ML, fy, cw, MT, false);
  else Repeat(L + ML, Rr - MR, cw, [&](int x, int n) { P.Plain(x, T, fx + ML, fy, n, MT); });
  // 4 bottom-left corner
  P.Corner(L, B - MB, fx, fy + FrameH - MB, ML, MB);
  // 5 bottom side
  if (stretch) P.Stretched(TRect(L + ML, B - MB, Rr - MR, B), fx + ML, fy + FrameH - MB, cw, MB, false);
  else Repeat(L + ML, Rr - MR, cw, [&](int x, int n) { P.Plain(x, B - MB, fx + ML, fy + FrameH - MB, n, MB); });
  // 6 bottom-right corner
  P.Corner(Rr - MR, B - MB, fx + ML + cw, fy + FrameH - MB, MR, MB);
  // 7 top-right corner
  P.Corner(Rr - MR, T, fx + ML + cw, fy, MR, MT);
  // 8 right side
  if (stretch) P.Stretched(TRect(Rr - MR, T + MT, Rr, B - MB), fx + ML + cw, fy + MT, MR, ch, false);
  else Repeat(T + MT, B - MB, ch, [&](int y, int n) { P.Plain(Rr - MR, y, fx + ML + cw, fy + MT, MR, n); });
  // 9 centre
  if (Mask.PieceMode & 4) {
    // The centre is the only piece stretched with Smooth on, which also opens the single-pixel
    // shortcut in StretchMaskedPiece.
    if (stretch) {
      P.Stretched(TRect(L + ML, T + MT, Rr - MR, B - MB), fx + ML, fy + MT, cw, ch, true);
    } else {
      // The outer Repeat gives each row band and its height, the inner one walks the columns, so
      // tiles are cut at both the right and the bottom edge.
      Repeat(T + MT, B - MB, ch, [&](int y, int h) {
        Repeat(L + ML, Rr - MR, cw, [&](int x, int w) { P.Plain(x, y, fx + ML, fy + MT, w, h); });
      });
    }
  }
}

}  // namespace

// D and S are inclusive: Right and Bottom name the last pixel, so Width() and Height() are one
// less than the pixel count. A 16x16 glyph arrives as (0, 0, 15, 15). Rectangles with a negative
// start are refused, so callers clip first, as DrawMaskGlyph does.
void BlendGlyphByMask(TRect D, TRect S, TkBitmap32& Dst, const TkBitmap32& Src, int Mode, const TkMaskData& Mask) {
  if (D.Left < 0 || D.Top < 0 || S.Left < 0 || S.Top < 0) return;
  if (Mask.MaskRows <= 0) {
    CopyRectSkipColor(Dst, Src, D.Left, D.Top, S, clSkinKey);
    return;
  }
  // Height of the picture part; the source rectangle holds the picture plus MaskRows mask parts of
  // equal height.
  const int mh = Mask.SourceRect.Height() / (Mask.MaskRows + 1);
  // n and m are the last row and column index, not counts, which is why the loops below run with
  // <=. The Src limit includes mh so that the mask row read alongside each picture row stays
  // inside the bitmap.
  int n = std::min({int(S.Height()), int(D.Height()), Dst.Height() - int(D.Top) - 1, Src.Height() - int(S.Top) - mh - 1});
  int m = std::min({int(S.Width()), int(D.Width()), Dst.Width() - int(D.Left) - 1});
  // Without frames the rows must also stop at the end of the picture part, or mask weights would
  // be drawn as picture.
  if (Mask.FrameCount < 1) {
    n = std::min(n, mh - int(S.Top) - 1);
    m = std::min(m, Src.Width() - int(S.Left) - 1);
  }
  m = std::min(m, Src.Width() - int(S.Left) - 1);
  // n = 0 or m = 0 still means one row or column; only negative values mean there is nothing to
  // draw.
  if (n < 0 || m < 0 || Src.Height() < n + S.Top) return;
  for (int y = 0; y <= n; ++y) {
    const uint32_t* s = Src.ScanLine(S.Top + y) + S.Left;
    const uint32_t* k = Src.ScanLine(S.Top + y + mh) + S.Left;
    uint32_t* d = Dst.ScanLine(D.Top + y) + D.Left;
    for (int x = 0; x <= m; ++x) {
      const uint32_t sp = s[x], kp = k[x], kr = (kp >> 16) & 0xFF;
      // Only the red weight decides about skipping a pixel, even though each channel is mixed by
      // its own weight below.
      if (sp == KeyPixel || kr == 255) continue;
      const uint32_t c = d[x], A = c >> 24;
      uint32_t v = 0;
      for (int sh = 0; sh < 24; sh += 8) {
        // Mode 1 uses the weights as stored. Other modes add 100, capped at 255, which makes the
        // glyph fainter: a solid pixel of weight 0 gets 100, and from 155 up the destination's
        // colour wins.
        const uint32_t w = Mode == 1 ? (kp >> sh) & 0xFF : std::min<uint32_t>(((kp >> sh) & 0xFF) + 100, 255);
        v |= (MixChannel((sp >> sh) & 0xFF, (c >> sh) & 0xFF, w) & 0xFF) << sh;
      }
      // Alpha closes part of its gap to 255 according to the glyph's opacity. A = 0 with kr = 0
      // gives 254, and A = 255 stays 255.
      d[x] = v | ((A + (((255 - A) * (255 - kr)) >> 8)) << 24);
    }
  }
}

// Draws one frame of a mask image unscaled at X, Y. A bitmap owned by the mask is preferred to the
// manager's. State is limited to the existing frames.
void DrawMaskGlyph(TkBitmap32& Dst, int X, int Y, const TkMaskData& Mask, int State, const TkcCacheInfo& BgInfo,
                   int Mode) {
  if (Mask.FrameCount <= 0) return;
  const int FrameW = MaskImageWidth(Mask), FrameH = MaskImageHeight(Mask);
  const int i = std::max(0, std::min(State, Mask.FrameCount - 1));
  const int fx = Mask.SourceRect.Left + i * FrameW, fy = Mask.SourceRect.Top;
  // A glyph partly left of or above the bitmap loses the columns and rows outside.
  const int dx = X < 0 ? -X : 0, dy = Y < 0 ? -Y : 0;
  const int w = FrameW - dx, h = FrameH - dy;
  if (w <= 0 || h <= 0) return;
  // Both rectangles are inclusive here, as BlendGlyphByMask expects.
  const TRect D(X + dx, Y + dy, X + dx + w - 1, Y + dy + h - 1), S(fx + dx, fy + dy, fx + dx + w - 1, fy + dy + h - 1);
  if (Mask.OwnBitmap) {
    // An own bitmap smaller than SourceRect draws nothing; there is no fallback to the manager's
    // bitmap.
    if (Mask.OwnBitmap->Width() >= Mask.SourceRect.Right && Mask.OwnBitmap->Height() >= Mask.SourceRect.Bottom)
      BlendGlyphByMask(D, S, Dst, *Mask.OwnBitmap, Mode, Mask);
    return;
  }
  if (!Mask.OwnerManager) return;
  const TkBitmap32& Src = Mask.OwnerManager->MaskBitmap(Mask);
  // Without mask rows the key colour alone shapes the glyph: Mode 1 copies it solid over BgInfo,
  // while other modes blend it with a factor of 0.5.
  if (Mask.MaskRows > 0) BlendGlyphByMask(D, S, Dst, Src, Mode, Mask);
  else if (Mode == 1) CopyRectKeyed(Dst, Src, D.Left, D.Top, S, KeyPixel, BgInfo, true);
  else BlendBitmapKeyed(Dst, D.Left, D.Top, Src, S, 0.5, KeyPixel);
}

// Copies a nine-slice picture whose sides may be thinner than its corners. Margins give the corner
// size, Bands the thickness of the sides, and SideModes and CenterMode choose tiling (0) or
// stretching (1); other mode values leave that part undrawn.
void CopyNineSliceBitmap(TkBitmap32& Dst, const TkBitmap32& Src, TRect D, TRect S, TRect Margins, TRect Bands,
                         TRect SideModes, int CenterMode, bool DrawCenter) {
  const int ML = Margins.Left, MT = Margins.Top, MR = Margins.Right, MB = Margins.Bottom;
  // A band is never thicker than its margin; it is cut to it here.
  const int L = std::min<int>(ML, Bands.Left), T = std::min<int>(MT, Bands.Top), R = std::min<int>(MR, Bands.Right),
            B = std::min<int>(MB, Bands.Bottom);
  auto copy = [&](int dx, int dy, int w, int h, int sx, int sy) {
    if (w > 0 && h > 0) CopyRect(Dst, dx, dy, Src, TRect(sx, sy, sx + w, sy + h));
  };
  auto stretch = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    if (dw > 0 && dh > 0 && sw > 0 && sh > 0) StretchRect(Dst, TRect(dx, dy, dx + dw, dy + dh), Src, TRect(sx, sy, sx + sw, sy + sh));
  };
  // Corners: whole when the band is as thick as the margins, L-shaped otherwise.
  copy(D.Left, D.Top, ML, T, S.Left, S.Top);
  // The second leg of the L. With margins of 8 and bands of 3, the top-left corner is an 8x3 strip
  // plus a 3x5 strip below it, and the remaining 5x5 inner square is not touched.
  if (T != MT) copy(D.Left, D.Top + T, L, MT - T, S.Left, S.Top + T);
  copy(D.Left, D.Bottom - B, ML, B, S.Left, S.Bottom - B);
  if (B != MB) copy(D.Left, D.Bottom - MB, L, MB - B, S.Left, S.Bottom - MB);
  copy(D.Right - MR, D.Top, MR, T, S.Right - MR, S.Top);
  if (T != MT) copy(D.Right - R, D.Top + T, R, MT - T, S.Right - R, S.Top + T);
  copy(D.Right - MR, D.Bottom - B, MR, B, S.Right - MR, S.Bottom - B);
  if (B != MB) copy(D.Right - R, D.Bottom - MB, R, MB - B, S.Right - R, S.Bottom - MB);
  // Size of the source middle, held at 0 when the margins use up the whole source.
  const int cw = std::max(0, int(S.Width()) - ML - MR), ch = std::max(0, int(S.Height()) - MT - MB);
  const int dcw = D.Width() - ML - MR, dch = D.Height() - MT - MB;
  // Sides: tiled (0) or stretched (1) between the margins.
  auto side = [&](int Mode, bool Vertical, int dx, int dy, int Thick, int sx, int sy) {
    if (Mode == 0) {
      // The loops advance by ch or cw and would never end with a step of 0; the checks for nonzero
      // ch and cw at the calls below prevent that.
      if (Vertical)
        for (int y = dy; y < D.Bottom - MB; y += ch) copy(dx, y, Thick, std::min<int>(ch, D.Bottom - MB - y), sx, sy);
      else
        for (int x = dx; x < D.Right - MR; x += cw) copy(x, dy, std::min<int>(cw, D.Right - MR - x), Thick, sx, sy);
    } else if (Mode == 1) {
      if (Vertical) stretch(dx, dy, Thick, dch, sx, sy, Thick, S.Height() - MT - MB);
      else stretch(dx, dy, dcw, Thick, sx, sy, S.Width() - ML - MR, Thick);
    }
  };
  if (ch != 0) side(SideModes.Left, true, D.Left, D.Top + MT, L, S.Left, S.Top + MT);
  if (cw != 0) side(SideModes.Top, false, D.Left + ML, D.Top, T, S.Left + ML, S.Top);
  if (ch != 0) side(SideModes.Right, true, D.Right - R, D.Top + MT, R, S.Right - R, S.Top + MT);
  if (cw != 0) side(SideModes.Bottom, false, D.Left + ML, D.Bottom - B, B, S.Left + ML, S.Bottom - B);
  if (!DrawCenter) return;
  // Stretching needs no check on cw and ch because the stretch helper skips empty sizes; tiling
  // does, since they are its step.
  if (CenterMode == 1) {
    stretch(D.Left + ML, D.Top + MT, dcw, dch, S.Left + ML, S.Top + MT, S.Width() - ML - MR, S.Height() - MT - MB);
  } else if (CenterMode == 0 && cw != 0 && ch != 0) {
    for (int x = D.Left + ML; x < D.Right - MR; x += cw)
      for (int y = D.Top + MT; y < D.Bottom - MB; y += ch)
        copy(x, y, std::min<int>(cw, D.Right - MR - x), std::min<int>(ch, D.Bottom - MB - y), S.Left + ML, S.Top + MT);
  }
}

// Textures R and changes it to the part still uncovered, or to NoRect when nothing is left. Modes
// 0, 1 and 10 deal with the whole area, 2 and 4 with a strip at the top, 3 and 5 at the left, 6 at
// the bottom, and the default at the right.
void FillRectWithTexture(TkBitmap32& Bmp, TRect& R, const TkBitmap32* Graphic, const TkMaskData* Mask, int Mode) {
  const TkBitmap32* img = Graphic;
  TRect S;
  if (img && !img->Empty()) {
    S = TRect(0, 0, img->Width(), img->Height());
    // A picture passed directly is always tiled over the whole area, whatever Mode says.
    Mode = 0;
  } else {
    // R is left unchanged on this exit, so the caller covers the whole area with plain colour.
    if (!Mask || !Mask->OwnerManager) return;
    img = &Mask->OwnerManager->MaskBitmap(*Mask);
    S = Mask->SourceRect;
    // An empty source rectangle stands for the whole image.
    if (S.IsEmpty()) S = TRect(0, 0, img->Width(), img->Height());
  }
  const int w = S.Width(), h = S.Height();
  if (img->Empty() || w <= 0 || h <= 0) return;
  auto tiles = [&](TRect A, bool WholeRowsOnly) {
    // With WholeRowsOnly a row needs room below it: for h = 10 and a bottom of 35, rows start at
    // 0, 10 and 20. Columns are cut at the right edge in either case.
    for (int y = A.Top; WholeRowsOnly ? y < A.Bottom - h : y < A.Bottom; y += h)
      for (int x = A.Left; x < A.Right; x += w)
        CopyRect(Bmp, x, y, *img, TRect(S.Left, S.Top, S.Left + std::min<int>(w, A.Right - x),
                                       S.Top + std::min<int>(h, A.Bottom - y)));
  };
  switch (Mode) {
    case 0: tiles(R, false); R = NoRect; break;
    case 1: StretchRect(Bmp, R, *img, S); R = NoRect; break;
    // With R from 0 to 100 and h = 30 this tiles rows 0 to 29 and hands back 30 to 100.
    case 2: tiles(TRect(R.Left, R.Top, R.Right, std::min<LONG>(R.Bottom, R.Top + h)), false); R.Top += h; break;
    case 3: tiles(TRect(R.Left, R.Top, std::min<LONG>(R.Right, R.Left + w), R.Bottom), false); R.Left += w; break;
    case 4: StretchRect(Bmp, TRect(R.Left, R.Top, R.Right, R.Top + h), *img, S); R.Top += h; break;
    case 5: StretchRect(Bmp, TRect(R.Left, R.Top, R.Left + w, R.Bottom), *img, S); R.Left += w; break;
    case 6: tiles(TRect(R.Left, std::max<LONG>(R.Top, R.Bottom - h), R.Right, R.Bottom), false); R.Bottom -= h; break;
    case 10: tiles(R, true); R = NoRect; break;
    default: tiles(TRect(std::max<LONG>(R.Left, R.Right - w), R.Top, R.Right, R.Bottom), false); R.Right -= w; break;
  }
  // A strip larger than R turns the rest inside out; that too is reported as nothing left.
  if (R != NoRect && (R.Right <= R.Left || R.Bottom <= R.Top)) R = NoRect;
}

// Blends one tile by the mask in the lower half of Mask.SourceRect and keeps Dst's alpha for
// blended pixels. S is in master bitmap coordinates and gives the picture part only.
void BlendTextureTileByMask(TRect D, TRect S, TkBitmap32& Dst, const TkcCacheInfo& BgInfo, const TkMaskData& Mask) {
  if (!Mask.OwnerManager) return;
  const TkBitmap32& Src = Mask.OwnerManager->MasterBitmap();
  int dx = D.Left, dy = D.Top, sx = S.Left, sy = S.Top;
  int w = std::min(S.Width(), D.Width()), h = std::min(S.Height(), D.Height());
  // Clips by moving both rectangles together, as in BlendImageByMaskArgb.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  const int half = Mask.SourceRect.Height() / 2;
  w = std::min({w, Dst.Width() - dx, Src.Width() - sx});
  // Rows are limited so that the weights, half further down, can still be read from Src.
  h = std::min({h, Dst.Height() - dy, Src.Height() - sy - half});
  if (w <= 0 || h <= 0) return;
  const uint32_t fill = ColorToPixel(BgInfo.FillColor, uint8_t(uint32_t(BgInfo.FillColor) >> 24));
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = Src.ScanLine(sy + y) + sx;
    const uint32_t* k = Src.ScanLine(sy + y + half) + sx;
    uint32_t* d = Dst.ScanLine(dy + y) + dx;
    for (int x = 0; x < w; ++x) {
      // Key pixels show the background, depending on BgInfo. When it is ready and has no fill
      // colour, the bitmap pixel is taken; when ready with a fill colour, that colour goes in
      // under the old alpha; when not ready, a fill colour is stored together with its alpha byte.
      // Otherwise the pixel stays.
      const uint32_t S0 = s[x];
      if (S0 != KeyPixel) {
        const uint32_t c = d[x], K = k[x];
        uint32_t v = c & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) v |= (MixChannel((S0 >> sh) & 0xFF, (c >> sh) & 0xFF, (K >> sh) & 0xFF) & 0xFF) << sh;
        d[x] = v;
      } else if (BgInfo.Ready && BgInfo.FillColor == clSkinKey) {
        const int bx = dx + x + BgInfo.X, by = dy + y + BgInfo.Y;
        if (BgInfo.Bmp && BgInfo.Bmp->Contains(bx, by)) d[x] = BgInfo.Bmp->At(bx, by);
      } else if (BgInfo.Ready) {
        d[x] = (d[x] & 0xFF000000u) | (fill & 0xFFFFFF);
      } else if (BgInfo.FillColor != clSkinKey) {
        d[x] = fill;
      }
    }
  }
}

// Only modes 0 and 10 paint here. For another mode, or an unusable mask, R comes back unchanged,
// so the caller fills the area with plain colour.
void PaintMaskedTexture(TkBitmap32& Bmp, TRect& R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int Mode) {
  if (!Mask.OwnerManager || Mask.FrameCount <= 0) return;
  const TRect S = Mask.SourceRect;
  // The height is halved because the lower half of the source holds the weights. One frame's width
  // makes a tile, and the tiles are always taken from the first frame.
  const int TW = S.Width() / Mask.FrameCount, TH = S.Height() / 2;
  if (TW <= 0 || TH <= 0) return;
  auto tile = [&](int x, int y, int w, int h) {
    BlendTextureTileByMask(TRect(x, y, x + w, y + h), TRect(S.Left, S.Top, S.Left + w, S.Top + h), Bmp, BgInfo, Mask);
  };
  if (Mode == 0) {
    for (int y = R.Top; y < R.Bottom; y += TH)
      for (int x = R.Left; x < R.Right; x += TW) tile(x, y, std::min<int>(TW, R.Right - x), std::min<int>(TH, R.Bottom - y));
  } else if (Mode == 10) {
    // Mode 10 lays whole tiles only and gives the rest to the background. yEnd and xEnd end up
    // just past the last tile: rows 0 to 35 with TH = 10 get tiles at 0, 10 and 20, so yEnd is 30.
    int yEnd = R.Top, xEnd = R.Left;
    for (int y = R.Top; y < R.Bottom - TH; y += TH, yEnd = y)
      for (int x = R.Left; x < R.Right - TW; x += TW, xEnd = std::max(xEnd, x)) tile(x, y, TW, TH);
    // The background position is the destination position plus BgInfo.X and Y, so the strips line
    // up with the background around them.
    auto fill = [&](TRect A) {
      if (A.IsEmpty()) return;
      if (BgInfo.Ready && BgInfo.Bmp) CopyRect(Bmp, A.Left, A.Top, *BgInfo.Bmp, TRect(BgInfo.X + A.Left, BgInfo.Y + A.Top, BgInfo.X + A.Right, BgInfo.Y + A.Bottom));
      else FillArgbRect(Bmp, A, BgInfo.FillColor, 255);
    };
    // The bottom and right strips overlap in the corner, which is harmless because both write the
    // same pixels there.
    fill(TRect(R.Left, yEnd, R.Right, R.Bottom));
    fill(TRect(xEnd, R.Top, R.Right, R.Bottom));
  } else {
    return;
  }
  R = NoRect;
}

namespace {

struct TLayers {
  // The plain colour: the whole look when IP and GP are 0, and otherwise what fills their sum up
  // to 100.
  TColor C = 0;
  // T is the transparency in percent, where 100 shows only the background. IP and GP are the
  // texture's and the gradient's percentages.
  int T = 0, IP = 0, GP = 0;
  // Points into the manager's section data and is not owned, so it is valid only while that data
  // stays in place.
  const TkGradArray* Grad = nullptr;
  // Only tested for being empty; an empty text makes the gradient layer fall back to the plain
  // colour C.
  std::string GradData;
  // At most one of the two indexes is set; -1 stands for none.
  int TextureMask = -1;    // a mask index
  int TexturePattern = -1; // or a pattern index
};

bool HasTexture(const TLayers& L) { return L.TextureMask >= 0 || L.TexturePattern >= 0; }

// The gradient layer (C without a description) over a painted texture in R of B: each channel
// (W x texture + (256 - W) x gradient) shr 8, then, with Mix, toward the plain colour. Band
// gradients are the same along a row and column gradients the same down a column, so one
// column or one row of the gradient stands for the whole layer, and both steps are one pass.
// A texture tiled from R's top-left: the whole image S of Img, read in the blend pass itself.
struct TTiledTexture {
  // Null when the texture has already been painted into the bitmap; the blend pass then reads the
  // bitmap's own pixels.
  const TkBitmap32* Img = nullptr;
  TRect S;
};

// R may reach beyond B. Only the part inside is written, but gradient and tile positions still
// count from R's top-left corner, so a clipped area looks the same as that part of the full one.
void BlendGradientOverTexture(TkBitmap32& B, TRect R, const TkGradArray* Grad, bool HasData, TColor C, uint8_t W,
                              const TkTowardColor* Mix, const TTiledTexture& Tex = {}) {
  const int w = R.Width(), h = R.Height();
  const TRect A(std::max<LONG>(0, R.Left), std::max<LONG>(0, R.Top), std::min<LONG>(B.Width(), R.Right),
                std::min<LONG>(B.Height(), R.Bottom));
  if (w <= 0 || h <= 0 || A.IsEmpty()) return;
  // Mode 1 of the first gradient entry varies across columns; other gradients and the plain colour
  // need just one value per row.
  const bool byColumn = HasData && Grad && !Grad->empty() && (*Grad)[0].Mode == 1;
  TkBitmap32 strip(byColumn ? w : 1, byColumn ? 1 : h);
  const TRect whole(0, 0, strip.Width(), strip.Height());
  if (HasData && Grad) GradientFillBitmap(strip, whole, *Grad);
  else FillArgbRect(strip, whole, C, 255);
  // Products for each channel value, worked out once. The weights add up to 256, so two equal
  // values stay unchanged and the sum fits. With W = 127, texture 200 and gradient 100: (25400 +
  // 12900) >> 8 = 149.
  uint32_t tw[256], gw[256];
  for (uint32_t v = 0; v < 256; ++v) {
    tw[v] = v * W;
    gw[v] = v * (256 - W);
  }
  // One loop per combination, so that the pixel loop itself has no decisions in it.
  auto pass = [&](auto ByColumn, auto Tiled, auto Mixed) {
    // Shifted by R.Left so that row[x] can be indexed with the destination's x; it is read only in
    // the by-column case.
    const uint32_t* row = strip.ScanLine(0) - R.Left;
    const int tw0 = Tiled ? Tex.S.Width() : 1;
    for (int y = A.Top; y < A.Bottom; ++y) {
      uint32_t* d = B.ScanLine(y);
      const uint32_t gc = ByColumn ? 0 : strip.At(0, y - R.Top);
      const uint32_t* t = Tiled ? Tex.Img->ScanLine(Tex.S.Top + (y - R.Top) % Tex.S.Height()) + Tex.S.Left : nullptr;
      // Where in the tile the first visible column falls when R starts left of the bitmap.
      int tx = (A.Left - R.Left) % tw0;
      // Along a band gradient's row a tiled texture repeats, and so does the result: one period
      // is worked out and copied on.
      const int end = (Tiled && !ByColumn) ? std::min<int>(A.Right, A.Left + tw0) : int(A.Right);
      for (int x = A.Left; x < end; ++x) {
        uint32_t D = d[x];
        if constexpr (Tiled) {
          // The texture pixel replaces the destination pixel altogether, so the result also takes
          // its alpha from the texture.
          D = t[tx];
          if (++tx == tw0) tx = 0;
        }
        const uint32_t G = ByColumn ? row[x] : gc;
        const uint32_t v = (D & 0xFF000000u) | (((tw[(D >> 16) & 0xFF] + gw[(G >> 16) & 0xFF]) >> 8) << 16) |
                           (((tw[(D >> 8) & 0xFF] + gw[(G >> 8) & 0xFF]) >> 8) << 8) |
                           ((tw[D & 0xFF] + gw[G & 0xFF]) >> 8);
        if constexpr (Mixed) d[x] = Mix->Apply(v);
        else d[x] = v;
      }
      // Each copy takes the period just to its left. With a tile width of 4 and columns 0 to 9,
      // columns 0 to 3 are computed, 4 to 7 copied, and 8 and 9 filled by a cut copy.
      for (int x = end; x < A.Right; x += tw0) std::copy_n(d + x - tw0, std::min<int>(tw0, A.Right - x), d + x);
    }
  };
  using T = std::true_type;
  using F = std::false_type;
  // Bit 4 is a gradient by column, 2 a tiled texture and 1 the mix toward the plain colour. The
  // true and false types passed below fix these choices when the code is compiled.
  const int k = (byColumn ? 4 : 0) | (Tex.Img ? 2 : 0) | (Mix ? 1 : 0);
  switch (k) {
    case 0: pass(F{}, F{}, F{}); break;
    case 1: pass(F{}, F{}, T{}); break;
    case 2: pass(F{}, T{}, F{}); break;
    case 3: pass(F{}, T{}, T{}); break;
    case 4: pass(T{}, F{}, F{}); break;
    case 5: pass(T{}, F{}, T{}); break;
    case 6: pass(T{}, T{}, F{}); break;
    default: pass(T{}, T{}, T{}); break;
  }
}

// The section's own look into R of B.
// Part: the twin for pieces of a larger area (no one-pass gradient with texture; a plain colour
// with nothing known under a fully transparent piece is the background's FillColor).
void PaintOwnBackground(TkSkinManager& M, const TLayers& L, const TkcCacheInfo& Bg, TkBitmap32& B, TRect R,
                        bool Part = false) {
  const TkMaskData* tex = L.TextureMask >= 0 ? &M.ma()[size_t(L.TextureMask)] : nullptr;
  // Texture and gradient that share the full 100 percent with no plain colour go through
  // GradientWithTexture in one step. The texture's weight is scaled to 255: IP = 60 gives 153.
  if (!Part && L.IP + L.GP == 100 && L.GP >= 1 && L.GP <= 99 && tex && tex->PieceMode == 0 && L.Grad && !L.Grad->empty() &&
      (*L.Grad)[0].Mode < 2) {
    GradientWithTexture(B, R, *L.Grad, M.MaskBitmap(*tex), tex->SourceRect, uint8_t(L.IP * 255 / 100));
    return;
  }
  const int sum = L.IP + L.GP;
  // A plainly tiled texture under a gradient: texture, gradient and colour mix in one pass.
  if (L.IP > 0 && L.GP > 0) {
    // Finds the image to tile, if there is one. A mask's own bitmap qualifies whatever its
    // PieceMode, because FillRectWithTexture tiles such a bitmap in any case; the manager's bitmap
    // qualifies only with PieceMode 0.
    TTiledTexture t;
    if (L.TexturePattern >= 0 && M.pa()[size_t(L.TexturePattern)].Image) {
      t.Img = M.pa()[size_t(L.TexturePattern)].Image.get();
      t.S = TRect(0, 0, t.Img->Width(), t.Img->Height());
    } else if (tex && tex->MaskRows == 0 && tex->OwnBitmap && !tex->OwnBitmap->Empty()) {
      t.Img = tex->OwnBitmap.get();
      t.S = TRect(0, 0, t.Img->Width(), t.Img->Height());
    } else if (tex && tex->MaskRows == 0 && tex->PieceMode == 0) {
      t.Img = &M.MaskBitmap(*tex);
      t.S = tex->SourceRect.IsEmpty() ? TRect(0, 0, t.Img->Width(), t.Img->Height()) : tex->SourceRect;
    }
    // The blend pass reads tile rows without range checks, so a source rectangle not fully inside
    // the image has to take the slower route below.
    if (t.Img && !t.S.IsEmpty() && t.S.Left >= 0 && t.S.Top >= 0 && t.S.Right <= t.Img->Width() &&
        t.S.Bottom <= t.Img->Height()) {
      const TkTowardColor mix(uint8_t(std::min(sum, 100)), L.C);
      BlendGradientOverTexture(B, R, L.Grad, !L.GradData.empty(), L.C, uint8_t(std::clamp(L.IP * 255 / 100, 0, 255)),
                               sum < 100 ? &mix : nullptr, t);
      return;
    }
  }
  bool painted = false;
  if (L.IP > 0) {
    // A copy, because the fillers change it and R is still needed for the gradient.
    TRect left = R;
    if (L.TexturePattern >= 0) {
      FillRectWithTexture(B, left, M.pa()[size_t(L.TexturePattern)].Image.get(), nullptr, 0);
      painted = true;
    } else if (tex) {
      if (tex->MaskRows != 0) PaintMaskedTexture(B, left, Bg, *tex, tex->PieceMode);
      else FillRectWithTexture(B, left, tex->OwnBitmap.get(), tex, tex->PieceMode);
      painted = true;
    }
    // Covers what the texture left open, or the whole area when no texture was found.
    if (!(left == NoRect)) FillArgbRect(B, left, L.C, 255);
  }
  if (L.GP > 0) {
    if (painted) {
      // The gradient blend and the plain-colour mix in one pass.
      const TkTowardColor mix(uint8_t(std::min(sum, 100)), L.C);
      // Returns straight after this, since the mix toward the plain colour is already part of the
      // pass and must not be applied twice.
      BlendGradientOverTexture(B, R, L.Grad, !L.GradData.empty(), L.C, uint8_t(std::clamp(L.IP * 255 / 100, 0, 255)),
                               sum < 100 ? &mix : nullptr);
      return;
    }
    if (L.Grad && !L.GradData.empty()) GradientFillBitmap(B, R, *L.Grad);
    else FillArgbRect(B, R, L.C, 255);
  }
  if (sum == 0) FillArgbRect(B, R, Part && !Bg.Ready && L.T == 100 ? Bg.FillColor : L.C, 255);
  else if (sum < 100) BlendRectTowardColor(B, TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), uint8_t(sum), L.C);
}

}  // namespace

// Collects the section's colour, texture and gradient into TLayers, then combines that look with
// the background by its transparency. Hot values apply to states above 0. A CustomColor other than
// clSkinKey replaces the section's look by that opaque colour.
void PaintSectionBackground(int SectionIndex, const std::string& SectionName, const TkcCacheInfo& BgInfo, int State,
                            TRect R, TPoint Offset, TkBitmap32& Bmp, TkSkinManager* Manager, int PatternIndex,
                            int HotPatternIndex, TColor CustomColor) {
  TkSkinManager* M = Resolve(Manager);
  if (!M || !M->IsSectionIndexValid(SectionIndex) || R.IsEmpty()) return;
  const TkGeneralData& g = M->gd()[size_t(SectionIndex)];
  State = std::min(State, g.States - 1);
  const bool hot = State > 0;
  TLayers L;
  if (CustomColor != clSkinKey) {
    L.C = CustomColor;
  } else {
    L.C = hot ? g.HotColor : g.Color;
    L.T = hot ? g.HotTransparency : g.Transparency;
    // At full transparency only the background shows, so no texture or gradient is looked up.
    if (L.T != 100) {
      L.IP = hot ? g.HotImagePercent : g.ImagePercent;
      L.GP = hot ? g.HotGradientPercent : g.GradientPercent;
      if (L.IP > 0) {
        // The caller's index comes first, then the section's own TextureIndex in the normal state.
        // If neither is given, the texture is searched by name through the section's ancestors.
        int idx = hot ? HotPatternIndex : (PatternIndex >= 0 ? PatternIndex : g.TextureIndex);
        const bool given = hot ? idx != -1 : idx >= 0;
        if (given) {
          // A masked texture does not serve as the base layer; the index is dropped and the
          // pattern lookup below is tried instead.
          if (!(M->IsMaskIndexValid(idx) && M->ma()[size_t(idx)].MaskRows == 0)) idx = -1;
        } else {
          idx = M->FindMaskInherited(SectionIndex, SectionName, hot ? "HOTPATTERN" : "PATTERN");
        }
        if (M->IsMaskIndexValid(idx)) L.TextureMask = idx;
        else L.TexturePattern = M->FindPatternInherited(SectionIndex, SectionName, hot ? "HOTPATTERN" : "PATTERN");
      }
      if (L.GP != 0) {
        L.Grad = hot ? &g.HotGradientArray : &g.GradientArray;
        L.GradData = hot ? g.HotGradientData : g.GradientData;
      }
    }
  }
  (void)HasTexture;
  // Skipped when the background is the target bitmap itself, whose pixels are already in place.
  // The source position is BgInfo.X and Y plus Offset and does not depend on A.Left or A.Top.
  auto copyBg = [&](TRect A) {
    if (BgInfo.Bmp && BgInfo.Bmp != &Bmp)
      CopyRect(Bmp, A.Left, A.Top, *BgInfo.Bmp,
               TRect(BgInfo.X + Offset.X, BgInfo.Y + Offset.Y, BgInfo.X + Offset.X + A.Width(),
                     BgInfo.Y + Offset.Y + A.Height()));
  };
  if ((!BgInfo.Ready && BgInfo.FillColor == clSkinKey) || L.T == 0) {
    // Nothing known under a partly transparent plain section: it shows its own colour alone
    // rather than being mixed toward the key colour.
    PaintOwnBackground(*M, L, BgInfo, Bmp, R);
  } else if (L.T >= 100) {
    if (!BgInfo.Ready || !BgInfo.Bmp) FillArgbRect(Bmp, R, BgInfo.FillColor, 255);
    else copyBg(R);
  } else if (BgInfo.Ready || L.IP + L.GP != 0) {
    // The section's look is painted off-screen first, because the background has to be in Bmp
    // before the two can be blended.
    TkBitmap32 own(R.Width(), R.Height());
    PaintOwnBackground(*M, L, BgInfo, own, TRect(0, 0, R.Width(), R.Height()));
    if (!BgInfo.Ready) FillArgbRect(Bmp, R, BgInfo.FillColor, 255);
    else copyBg(R);
    // Round(T * 2.55) with 2.55 held just below itself: exact halves (T = 50 -> 127.5) go down.
    const int w = (L.T * 255 + 49) / 100;
    BlendBitmapRect(Bmp, own, uint8_t(w), TRect(0, 0, own.Width(), own.Height()),
                    TPoint(R.Left, R.Top));
  } else {
    // With no bitmap behind it and no texture or gradient, the result is one colour, so mixing the
    // two colours replaces the pixel blend.
    FillArgbRect(Bmp, R, BlendColors(BgInfo.FillColor, L.C, L.T / 100.0), 255);
  }
  // Masked textures that only fill whole tiles go over the finished background again.
  if (State == 0) {
    int idx = PatternIndex >= 0 ? PatternIndex : g.TextureIndex;
    // The hot pattern stands in when the normal state has no texture of its own.
    if (idx == -1) idx = HotPatternIndex;
    if (M->IsMaskIndexValid(idx) && M->ma()[size_t(idx)].MaskRows > 0 && M->ma()[size_t(idx)].PieceMode == 10) {
      // A shifted copy: PaintMaskedTexture adds only X and Y to the destination position and knows
      // nothing of Offset, and the caller's BgInfo must stay as it was.
      TkcCacheInfo b = BgInfo;
      b.X += Offset.X;
      b.Y += Offset.Y;
      TRect rr = R;
      PaintMaskedTexture(Bmp, rr, b, M->ma()[size_t(idx)], 10);
    }
  }
}

// The complete picture of a section. The order matters: background first, then corner glyphs
// blended onto it, then the frame over both.
void PaintSectionItem(int SectionIndex, const std::string& SectionName, const TkcCacheInfo& BgInfo, int State,
                      TRect R, TPoint Offset, TkBitmap32& Bmp, TkSkinManager* Manager, int PatternIndex,
                      int HotPatternIndex) {
  TkSkinManager* M = Resolve(Manager);
  if (Bmp.Empty() || R.IsEmpty() || !M || !M->IsSectionIndexValid(SectionIndex)) return;
  // A rectangle reaching outside the bitmap is refused as a whole, not clipped.
  if (R.Bottom > Bmp.Height() || R.Right > Bmp.Width() || R.Left < 0 || R.Top < 0) return;
  const TkGeneralData& g = M->gd()[size_t(SectionIndex)];
  State = std::min(State, g.States - 1);
  PaintSectionBackground(SectionIndex, SectionName, BgInfo, State, R, Offset, Bmp, M, PatternIndex, HotPatternIndex,
                         clSkinKey);
  // For the glyphs the freshly painted section is the background, so their key pixels show the
  // section itself.
  const TkcCacheInfo own = BuildCacheInfo(&Bmp, 0, 0);
  const int corners[4] = {g.ImgTL, g.ImgTR, g.ImgBL, g.ImgBR};
  for (int c = 0; c < 4; ++c) {
    if (!M->IsMaskIndexValid(corners[c])) continue;
    const TkMaskData& m = M->ma()[size_t(corners[c])];
    const int w = MaskImageWidth(m), h = MaskImageHeight(m);
    // The index runs top-left, top-right, bottom-left, bottom-right: odd means right, 2 and up
    // means bottom. So c = 2 sits at R.Left and R.Bottom - h.
    const int x = (c % 2) ? R.Right - w : R.Left, y = (c / 2) ? R.Bottom - h : R.Top;
    DrawMaskGlyph(Bmp, x, y, m, State, own);
  }
  // The frame gets the outer background instead: its key-coloured corners lie outside the
  // section's shape and must show what is behind it.
  TkcCacheInfo b = BgInfo;
  b.X += Offset.X;
  b.Y += Offset.Y;
  if (M->IsMaskIndexValid(g.FrameMaskIndex)) PaintMaskNineSlice(Bmp, R, b, M->ma()[size_t(g.FrameMaskIndex)], State, true);
}

// The variant for pieces of a larger area. The caller passes the texture indexes already resolved;
// there is no search by name and no fallback to the section's TextureIndex.
void PaintSectionBackgroundPart(int SectionIndex, int PatternIndex, int HotPatternIndex, const std::string& SectionName,
                                const TkcCacheInfo& BgInfo, bool Hot, TRect R, TPoint Offset, TkBitmap32& Bmp,
                                TkSkinManager* Manager) {
  (void)SectionName;
  TkSkinManager* M = Resolve(Manager);
  if (!M || !M->IsSectionIndexValid(SectionIndex) || R.IsEmpty()) return;
  const TkGeneralData& g = M->gd()[size_t(SectionIndex)];
  TLayers L;
  L.C = Hot ? g.HotColor : g.Color;
  L.T = Hot ? g.HotTransparency : g.Transparency;
  if (L.T != 100) {
    L.IP = Hot ? g.HotImagePercent : g.ImagePercent;
    L.GP = Hot ? g.HotGradientPercent : g.GradientPercent;
    const int idx = Hot ? HotPatternIndex : PatternIndex;
    if (L.IP > 0 && M->IsMaskIndexValid(idx)) L.TextureMask = idx;
    if (L.GP != 0) {
      L.Grad = Hot ? &g.HotGradientArray : &g.GradientArray;
      L.GradData = Hot ? g.HotGradientData : g.GradientData;
    }
  }
  const bool bgBmp = BgInfo.Bmp && BgInfo.Bmp != &Bmp;
  auto copyBg = [&] {
    if (bgBmp)
      CopyRect(Bmp, R.Left, R.Top, *BgInfo.Bmp,
               TRect(BgInfo.X + Offset.X, BgInfo.Y + Offset.Y, BgInfo.X + Offset.X + R.Width(),
                     BgInfo.Y + Offset.Y + R.Height()));
  };
  // Without a ready background there is nothing to blend with, so the section's look goes straight
  // into the bitmap, whatever its transparency.
  if (!BgInfo.Ready || L.T == 0) {
    PaintOwnBackground(*M, L, BgInfo, Bmp, R, true);
  } else if (L.T >= 100) {
    copyBg();
  } else {
    TkBitmap32 own(R.Width(), R.Height());
    PaintOwnBackground(*M, L, BgInfo, own, TRect(0, 0, R.Width(), R.Height()), true);
    copyBg();
    // The weight is cut off here, not rounded as in PaintSectionBackground: T = 1 gives 2 here and
    // 3 there.
    BlendBitmapRect(Bmp, own, uint8_t(L.T * 255 / 100), TRect(0, 0, own.Width(), own.Height()), TPoint(R.Left, R.Top));
  }
}

// Paints a background piece and then a frame from a mask chosen by the caller. BgInfo is changed
// during the call and restored before it returns.
void PaintSectionWithBorder(int SectionIndex, int BorderMaskIndex, int PatternIndex, int HotPatternIndex,
                            const std::string& SectionName, TkcCacheInfo& BgInfo, int State, TRect R, TPoint Offset,
                            TkBitmap32& Bmp, TkSkinManager* Manager) {
  TkSkinManager* M = Resolve(Manager);
  if (!M || !M->IsSectionIndexValid(SectionIndex)) return;
  if (R.Bottom > Bmp.Height() || R.Right > Bmp.Width() || R.Left < 0 || R.Top < 0) return;
  State = std::max(0, std::min(State, M->gd()[size_t(SectionIndex)].States - 1));
  PaintSectionBackgroundPart(SectionIndex, PatternIndex, HotPatternIndex, SectionName, BgInfo, State != 0, R, Offset,
                             Bmp, M);
  if (!M->IsMaskIndexValid(BorderMaskIndex)) return;
  // Shifted only now, because PaintSectionBackgroundPart adds Offset itself while the nine-slice
  // painter does not.
  BgInfo.X += Offset.X;
  BgInfo.Y += Offset.Y;
  PaintMaskNineSlice(Bmp, R, BgInfo, M->ma()[size_t(BorderMaskIndex)], State, true);
  BgInfo.X -= Offset.X;
  BgInfo.Y -= Offset.Y;
}

// Paints the section off-screen at 0, 0 and copies the finished picture to R in one go. A bad
// section index, an empty R or a negative start draws nothing.
void PaintSectionToDc(int SectionIndex, const std::string& SectionName, const TkcCacheInfo& BgInfo, int State, TRect R,
                      TPoint Offset, HDC Dc, TkSkinManager* Manager) {
  TkSkinManager* M = Resolve(Manager);
  if (!Dc || !M || !M->IsSectionIndexValid(SectionIndex) || R.Left < 0 || R.Top < 0 || R.Width() <= 0 ||
      R.Height() <= 0)
    return;
  TkBitmap32 item(R.Width(), R.Height());
  PaintSectionItem(SectionIndex, SectionName, BgInfo, State, TRect(0, 0, R.Width(), R.Height()), Offset, item, M);
  const TkBitmapDc src(item);
  if (!src.Dc()) return;
  // Saving and restoring leaves the caller's device context settings as they were.
  const int saved = SaveDC(Dc);
  BitBlt(Dc, R.Left, R.Top, R.Width(), R.Height(), src.Dc(), 0, 0, SRCCOPY);
  RestoreDC(Dc, saved);
}

// Paints the section found under Name, or else under AltName, over the whole bitmap. Returns the
// index used, the invalid result of the second lookup when neither exists, or -1 without a
// manager.
int PaintSectionByName(TkBitmap32& Bmp, const std::string& Name, const std::string& AltName, int State,
                       TkSkinManager* Manager, TColor FillColor, HDC Dc, TPoint DcOrigin) {
  TkSkinManager* M = Resolve(Manager);
  if (!M) return -1;
  int i = M->FindSectionIndex(Name);
  std::string name = Name;
  if (!M->IsSectionIndexValid(i)) {
    i = M->FindSectionIndex(AltName);
    // The name must follow the index, because the inherited texture lookups search with both.
    name = AltName;
  }
  if (!M->IsSectionIndexValid(i)) return i;
  TkcCacheInfo bg;
  bg.Bmp = nullptr;
  bg.X = bg.Y = 0;
  bg.FillColor = FillColor;
  bg.Ready = false;
  // With a device context the area under the bitmap is its background.
  TkBitmap32 under;
  if (Dc) {
    const TkBitmapDc work(Bmp);
    if (work.Dc()) {
      BitBlt(work.Dc(), 0, 0, Bmp.Width(), Bmp.Height(), Dc, DcOrigin.X, DcOrigin.Y, SRCCOPY);
      work.StoreInto(Bmp);
      // A separate copy, since painting overwrites Bmp. It is declared outside this block because
      // bg points to it until PaintSectionItem has finished.
      under = Bmp;
      bg = BuildCacheInfo(&under, 0, 0);
      // BuildCacheInfo replaced the whole structure, so the fill colour has to be set again.
      bg.FillColor = FillColor;
    }
  }
  PaintSectionItem(i, name, bg, State, TRect(0, 0, Bmp.Width(), Bmp.Height()), TPoint(0, 0), Bmp, M);
  return i;
}

// Props[0] holds the normal values and Props[1] those for states above 0. An invalid section gives
// clSkinKey.
TColor SectionFontColor(const TkSkinManager& M, int SectionIndex, int State) {
  if (!M.IsSectionIndexValid(SectionIndex)) return clSkinKey;
  const auto& g = M.gd()[size_t(SectionIndex)];
  const int s = std::min(State, g.States - 1);
  return g.Props[s > 0 ? 1 : 0].FontColor[0];
}

}  // namespace skin

namespace skin {

// Paints a section's background with alpha: transparency goes into the pixels instead of being
// mixed with a background bitmap. A ColorOverride other than clSkinKey gives a plain colour
// without transparency, texture or gradient.
void PaintSectionBackgroundArgb(int SectionIndex, int BgState, TRect R, TkBitmap32& Dst, TkSkinManager* Manager,
                                TColor ColorOverride) {
  TkSkinManager* M = Manager ? Manager : TkSkinManager::DefaultManager();
  if (!M || !M->IsSectionIndexValid(SectionIndex)) return;
  const TkGenState& st = M->gd()[size_t(SectionIndex)].Props[BgState > 0 ? 1 : 0];
  const bool whole = R == TRect(0, 0, Dst.Width(), Dst.Height());
  int T = st.Transparency;
  if (T == 100) {
    // A fully transparent section clears the bitmap only when it covers all of it; in a smaller
    // area the pixels already there are kept.
    if (whole) FillArgbRect(Dst, R, 0, 0);
    return;
  }
  TColor C = st.Color;
  int GP = st.GradientPercent, IP = st.ImagePercent, tex = IP > 0 ? st.TextureIndex : -1;
  if (ColorOverride != clSkinKey) {
    C = ColorOverride;
    GP = IP = T = 0;
    tex = -1;
  }
  const bool texValid = M->IsMaskIndexValid(tex);
  if (IP + GP == 100 && GP >= 1 && GP <= 99 && texValid && M->ma()[size_t(tex)].PieceMode == 0 &&
      !st.GradientArray.empty() && st.GradientArray[0].Mode < 2) {
    const TkMaskData& m = M->ma()[size_t(tex)];
    GradientWithTexture(Dst, R, st.GradientArray, M->MaskBitmap(m), m.SourceRect, uint8_t(IP * 255 / 100));
    // The layers were painted without regard to transparency, so alpha is set afterwards: T = 40
    // gives 60 * 255 / 100 = 153.
    SetArgbRectAlpha(Dst, R, uint8_t((100 - T) * 255 / 100), false);
    return;
  }
  bool painted = false;
  if (IP > 0) {
    TRect left = R;
    if (texValid) {
      const TkMaskData& m = M->ma()[size_t(tex)];
      if (m.MaskRows != 0) PaintMaskedTexture(Dst, left, EmptyCacheInfo, m, m.PieceMode);
      else FillRectWithTexture(Dst, left, m.OwnBitmap.get(), &m, m.PieceMode);
      painted = true;
    }
    // The same value as NoRect: the texture left nothing to cover.
    if (!(left == TRect(-1, -1, -1, -1))) FillArgbRect(Dst, left, C, 255);
  }
  if (GP > 0) {
    const bool hasData = !st.GradientData.empty() && !st.GradientArray.empty();
    if (painted) {
      BlendGradientOverTexture(Dst, R, &st.GradientArray, hasData, C, uint8_t(std::clamp(IP * 255 / 100, 0, 255)),
                               nullptr);
    } else if (hasData) {
      GradientFillBitmap(Dst, R, st.GradientArray);
    } else {
      FillArgbRect(Dst, R, C, 255);
      // The area is already pure C, so the mix toward C below has nothing to add.
      return;
    }
  }
  const int sum = GP + IP;
  if (sum >= 1 && sum <= 99) {
    BlendRectTowardColor(Dst, R, uint8_t(sum), C);
  } else if (sum == 0) {
    // The top-left pixel stands for the whole area in deciding whether something was painted there
    // before.
    const uint32_t G = Dst.Contains(R.Left, R.Top) ? Dst.At(R.Left, R.Top) : 0;
    const uint8_t a = uint8_t((100 - T) * 255 / 100);
    // A clear area takes the colour with alpha a. Over earlier content an opaque section replaces
    // it, while a partly transparent one is blended in and keeps the larger alpha: T = 60 gives a
    // = 102, so an existing alpha of 200 remains.
    if (G == 0) FillArgbRect(Dst, R, C, a);
    else if (T == 0) FillArgbRect(Dst, R, C, 255);
    else BlendRectTowardColorAlpha(Dst, R, C, uint8_t(std::max<uint32_t>(G >> 24, a)), uint8_t(100 - T));
  }
}

// The alpha counterpart of PaintSectionItem: background, then frame, without corner glyphs. R must
// lie inside the bitmap.
void PaintSectionArgb(int SectionIndex, int State, TRect R, TkBitmap32& Dst, TkSkinManager* Manager) {
  TkSkinManager* M = Manager ? Manager : TkSkinManager::DefaultManager();
  if (Dst.Empty() || R.IsEmpty() || !M || !M->IsSectionIndexValid(SectionIndex)) return;
  if (R.Bottom > Dst.Height() || R.Right > Dst.Width() || R.Left < 0 || R.Top < 0) return;
  const TkGeneralData& g = M->gd()[size_t(SectionIndex)];
  State = std::max(0, std::min(State, g.States - 1));
  // The pixels as they were, for transparent border pixels to show.
  TkBitmap32 before(R.Width() + 1, R.Height() + 1);
  // Must be taken before the background is painted. The offsets -R.Left and -R.Top used below turn
  // a Dst position into one in this copy: with R.Left = 20, column 25 reads column 5.
  CopyRect(before, 0, 0, Dst, TRect(R.Left, R.Top, R.Right + 1, R.Bottom + 1));
  PaintSectionBackgroundArgb(SectionIndex, std::min(State, 1), R, Dst, M, clSkinKey);
  if (M->IsMaskIndexValid(g.FrameMaskIndex))
    PaintMaskNineSliceArgb(Dst, R, BuildCacheInfo(&before, -R.Left, -R.Top), M->ma()[size_t(g.FrameMaskIndex)], State);
  // Colours are premultiplied only once the whole bitmap has been painted. After painting a
  // smaller area they stay unmultiplied, since a second multiplication would darken them.
  if (R == TRect(0, 0, Dst.Width(), Dst.Height())) PremultiplyRect(Dst, R);
}

}  // namespace skin

#include "skin/core/skin_regions.h"

namespace skin {

namespace {
// The margin shrink of the button painter: both lose half the excess, an odd size one more right.
void ShrinkForSize(int Size, int& A, int& B) {
  // Size 9 with margins 6 and 6 has an excess of 3: each loses 1, and the odd size takes one more
  // from the second, giving 5 and 4. The parity tested is that of Size, not of the excess as in
  // NineSlice.
  if (Size >= A + B) return;
  const int s = (A + B - Size) / 2;
  A -= s;
  B -= s;
  if (Size % 2) --B;
  A = std::max(0, A);
  B = std::max(0, B);
}
}  // namespace

// The margins are in-out: pass the mask's own and get back those BlendMaskNineSlice uses for a W
// by H target.
void BlendMaskNineSliceMargins(int W, int H, int& WL, int& WT, int& WR, int& WB) {
  ShrinkForSize(W, WL, WR);
  ShrinkForSize(H, WT, WB);
}

// Draws a frame over the whole of Dst and can cut its transparent corner pixels out of Region,
// which may be null and stays the caller's. Unlike NineSlice it draws state 0 whatever bit 2 of
// PieceMode says.
void BlendMaskNineSlice(TkBitmap32& Dst, HRGN Region, bool FillCentre, int State, const TkMaskData& Mask) {
  if (Dst.Width() < 2 || Dst.Height() < 2 || !Mask.OwnerManager) return;
  const TkBitmap32& Src = Mask.OwnerManager->MaskBitmap(Mask);
  int WL = Mask.ML, WT = Mask.MT, WR = Mask.MR, WB = Mask.MB;
  const int W = Dst.Width(), H = Dst.Height();
  BlendMaskNineSliceMargins(W, H, WL, WT, WR, WB);
  int frames = Mask.FrameCount;
  TRect MR = Mask.SourceRect;
  // Without frames the image counts as a single one, and an own bitmap is used at its full size.
  if (frames < 1) {
    frames = 1;
    if (Mask.OwnBitmap) MR = TRect(0, 0, Mask.OwnBitmap->Width(), Mask.OwnBitmap->Height());
  }
  State = std::max(0, std::min(State, frames - 1));
  const int FrameW = MR.Width() / frames;
  const int FrameH = Mask.MaskRows ? MR.Height() / (Mask.MaskRows + 1) : MR.Height();
  const int MaskOffset = Mask.MaskRows ? FrameH : 0;
  // Margins larger than the frame give a middle of 0; the pieces depending on it are skipped below
  // while the corners are still drawn.
  const int cw = std::max(FrameW - WL - WR, 0), ch = std::max(FrameH - WT - WB, 0);
  const int fx = State * FrameW + MR.Left, fy = MR.Top;
  // Copies a piece (inclusive rectangles given as start and size); keyed corners skip and cut magenta.
  auto copy = [&](int dx, int dy, int sx, int sy, int w, int h, bool Keyed) {
    if (dx < 0 || dy < 0 || w <= 0 || h <= 0) return;
    const int rows = std::min({h, Dst.Height() - dy, Src.Height() - sy});
    const int cols = std::min({w, Dst.Width() - dx, Src.Width() - sx});
    for (int y = 0; y < rows; ++y) {
      int runStart = -1;
      // Runs one step past the last column: there inside is false, which closes a key run reaching
      // the right edge.
      for (int x = 0; x <= cols; ++x) {
        const bool inside = x < cols && sy + y >= 0 && sx + x >= 0;
        const uint32_t S = inside ? Src.At(sx + x, sy + y) : 0;
        // Key pixels are magenta with an alpha byte of 0; opaque magenta is drawn as a normal
        // colour.
        const bool key = inside && Keyed && (S & 0xFFFFFF) == 0xFF00FF && (S >> 24) == 0;
        if (key && runStart < 0) runStart = x;
        if (!key && runStart >= 0) {
          if (Region) {
            // A whole run is cut at once, as region calls are costly. Key pixels in columns 0 to 2
            // are closed at x = 3 and remove the rectangle from 0 to 3, whose right edge is
            // exclusive. The temporary region must be deleted each time or GDI handles would leak.
            HRGN run = CreateRectRgn(dx + runStart, dy + y, dx + x, dy + y + 1);
            CombineRgn(Region, Region, run, RGN_DIFF);
            DeleteObject(run);
          }
          runStart = -1;
        }
        if (!inside || key) continue;
        uint32_t& D = Dst.At(dx + x, dy + y);
        if (Mask.MaskRows == 1) {
          // With one mask row the weights start half the source height below the picture; pixels
          // without a weight inside Src are left alone.
          const int my = sy + y + MR.Height() / 2;
          if (my >= Src.Height()) continue;
          const uint32_t M = Src.At(sx + x, my);
          // The blend keeps the destination's alpha byte, while the unmasked branch copies the
          // source pixel with its own.
          uint32_t v = D & 0xFF000000u;
          for (int k = 0; k < 24; k += 8) v |= MixChannel((S >> k) & 0xFF, (D >> k) & 0xFF, (M >> k) & 0xFF) << k;
          D = v;
        } else {
          D = S;
        }
      }
    }
  };
  const bool stretch = Mask.PieceMode & 1;
  auto run = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool Smooth) {
    if (dw <= 0 || dh <= 0) return;
    if (stretch) {
      StretchMaskedPiece(dx, dy, dw, dh, sx, sy, sw, sh, Dst, Src, MaskOffset, Smooth);
      return;
    }
    // The step is at least 1, so a piece of zero width or height cannot keep the loops from
    // advancing. The last tile in each direction is cut to the space left.
    for (int y = dy; y < dy + dh; y += std::max(1, sh))
      for (int x = dx; x < dx + dw; x += std::max(1, sw))
        copy(x, y, sx, sy, std::min(sw, dx + dw - x), std::min(sh, dy + dh - y), false);
  };
  // Only corners are copied with key handling, so sides and centre never cut anything out of
  // Region.
  copy(0, 0, fx, fy, WL, WT, true);
  copy(0, H - WB, fx, fy + FrameH - WB, WL, WB, true);
  if (ch > 0) run(0, WT, WL, H - WT - WB, fx, fy + WT, WL, ch, false);
  if (cw > 0) run(WL, 0, W - WL - WR, WT, fx + WL, fy, cw, WT, false);
  if (cw > 0) run(WL, H - WB, W - WL - WR, WB, fx + WL, fy + FrameH - WB, cw, WB, false);
  if (ch > 0) run(W - WR, WT, WR, H - WT - WB, fx + FrameW - WR, fy + WT, WR, ch, false);
  copy(W - WR, H - WB, fx + FrameW - WR, fy + FrameH - WB, WR, WB, true);
  copy(W - WR, 0, fx + FrameW - WR, fy, WR, WT, true);
  // The centre needs both the caller's wish and bit 4 of PieceMode; it is the only piece stretched
  // with Smooth.
  if (FillCentre && (Mask.PieceMode & 4) && ch > 0 && cw > 0)
    run(WL, WT, W - WL - WR, H - WT - WB, fx + WL, fy + WT, cw, ch, true);
}

}  // namespace skin

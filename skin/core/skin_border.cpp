/*
 * Paints a control's border from a skin mask into its cache bitmap and makes see-through corner
 * pixels show what lies behind them. PaintSkinBorder readies the cache, blends the mask over the
 * parent's background and works out the client rectangle. FillControlCorners needs a cache that
 * already exists: it asks for the background, locates the current frame in the mask image and
 * hands each selected corner to the keyed or the masked filler. The background is a bitmap (Kind
 * 2) or else a plain colour, and its X and Y turn cache positions into positions in that bitmap.
 * FillFormCorner works apart from these and takes its pixels from a given source bitmap.
 */
#include "skin/core/skin_border.h"

#include <algorithm>

#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"

namespace skin {

void PaintSkinBorder(HDC Dc, TRect R, int FrameWidth, TkCommonData& SkinData, int State, TRect& ClientRect) {
  const TColor C = SkinData.EffectiveBackColor(State);
  TkcBackgroundInfo Bg;
  TControl* host = SkinData.HostControl;
  if (host && host->Parent()) QueryParentBackground(Bg, host->Parent(), false);
  TkSkinManager* M = SkinData.SkinManager();
  const int F = FrameWidth;
  if (SkinData.BorderMaskIndex < 0 || !M || !M->IsMaskIndexValid(SkinData.BorderMaskIndex)) {
    if (F != 0 && Dc) FillDcFrame(Dc, R, F, F, F, F, C);
    return;
  }
  // States is a count, so a section with 3 states turns State 5 into 2. The lower clamp has to
  // come second, because a count of 0 gives -1 here.
  if (M->IsSectionIndexValid(SkinData.SectionIndex))
    State = std::min(State, M->gd()[size_t(SkinData.SectionIndex)].States - 1);
  State = std::max(State, 0);
  // The cache must hold R.
  SkinData.PrepareCacheBitmap();
  TkBitmap32& cache = *SkinData.CacheBitmap;
  // R is in cache coordinates, so its right and bottom edges, not its width and height, decide the
  // size needed. The old pixels keep their positions when the bitmap grows.
  if (cache.Width() < R.Right || cache.Height() < R.Bottom) {
    TkBitmap32 grown(std::max<int>(cache.Width(), R.Right), std::max<int>(cache.Height(), R.Bottom));
    CopyRect(grown, 0, 0, cache, TRect(0, 0, cache.Width(), cache.Height()));
    cache = std::move(grown);
  }
  const TkMaskData& mask = M->ma()[size_t(SkinData.BorderMaskIndex)];
  const int hostLeft = host ? host->Left() : 0, hostTop = host ? host->Top() : 0;
  // A mask half only blends: the area under the border first gets the parent's background.
  if (mask.MaskRows == 1) {
    if (Bg.Kind == 2 && Bg.Bmp) {
      const int sx = hostLeft + Bg.X + R.Left, sy = hostTop + Bg.Y + R.Top;
      CopyRect(cache, R.Left, R.Top, *Bg.Bmp, TRect(sx, sy, sx + R.Width(), sy + R.Height()));
    } else {
      FillArgbFrame(cache, R, mask.ML, mask.MT, mask.MR, mask.MB, C);
    }
  }
  TkcCacheInfo I = BackgroundToPaintInfo(Bg);
  // The control's position in its parent is added so that cache coordinates lead to the right spot
  // of the parent's bitmap, matching sx and sy above.
  if (host) {
    I.X += hostLeft;
    I.Y += hostTop;
  }
  PaintMaskNineSlice(cache, R, I, mask, State, true);
  const int WL = mask.ML, WT = mask.MT, WR = mask.MR, WB = mask.MB;
  ClientRect = TRect(R.Left + WL, R.Top + WT, R.Right - WR, R.Bottom - WB);
  // The solid frame fills only what the mask border leaves of F. With F 5, WL and WR 2 and a width
  // of 100, the left band is min(5, 98) - 2 = 3 pixels; a mask border wider than F gives 0. This
  // call needs ClientRect as the mask left it, so it must run before the rectangle is set anew.
  if (F != 0) {
    const int w = R.Width(), h = R.Height();
    FillArgbFrame(cache, ClientRect, std::max(std::min(F, w - WR) - WL, 0), std::max(std::min(F, h - WB) - WT, 0),
                  std::max(std::min(F, w - WL) - WR, 0), std::max(std::min(F, h - WT) - WB, 0), C);
    // Here F alone counts, even where the mask border is wider. The max keeps the rectangle from
    // turning inside out: with R from 0 to 6 and F 4, left and right both become 4.
    ClientRect = TRect(R.Left + F, R.Top + F, std::max<LONG>(R.Right - F, R.Left + F),
                       std::max<LONG>(R.Bottom - F, R.Top + F));
    if (Dc) {
      const TkBitmapDc src(cache);
      if (src.Dc()) CopyDcFrame(Dc, R.Left, R.Top, R.Width(), R.Height(), src.Dc(), R.Left, R.Top, F);
    }
  }
}

// S includes its right and bottom edges, hence the -1 in the clamps and the <= in the loops. A
// source pixel must equal KeyPixel in all 32 bits, alpha included, to be replaced.
void FillKeyedCornerFromBg(const TkBitmap32& Src, int CacheX, int CacheY, TRect S, const TkcBackgroundInfo& Bg,
                           TkBitmap32& Cache) {
  S.Left = std::max<LONG>(S.Left, 0);
  S.Top = std::max<LONG>(S.Top, 0);
  S.Right = std::min<LONG>(S.Right, Src.Width() - 1);
  S.Bottom = std::min<LONG>(S.Bottom, Src.Height() - 1);
  const bool fromBmp = Bg.Kind == 2 && Bg.Bmp;
  // A background that is itself the key colour has nothing to show, so the corner stays as it is.
  if (!fromBmp && Bg.Color == clSkinKey) return;
  const uint32_t colour = ColorToPixel(Bg.Color, uint8_t(uint32_t(Bg.Color) >> 24));
  for (int j = 0; j <= S.Bottom - S.Top; ++j)
    for (int i = 0; i <= S.Right - S.Left; ++i) {
      if (Src.At(S.Left + i, S.Top + j) != KeyPixel) continue;
      const int cx = CacheX + i, cy = CacheY + j;
      if (!Cache.Contains(cx, cy)) continue;
      if (!fromBmp) {
        Cache.At(cx, cy) = colour;
      } else if (Bg.Bmp->Contains(cx + Bg.X, cy + Bg.Y)) {
        // Pixels taken from the parent's bitmap are stored with alpha 0, unlike in the masked
        // filler, which keeps the alpha already in the cache.
        Cache.At(cx, cy) = Bg.Bmp->At(cx + Bg.X, cy + Bg.Y) & 0x00FFFFFFu;
      }
    }
}

void FillMaskedCornerFromBg(TRect D, TRect S, const TkBitmap32& Src, const TkcBackgroundInfo& Bg, TkBitmap32& Cache) {
  int dx = D.Left, dy = D.Top, sx = S.Left, sy = S.Top;
  int w = std::min(D.Width(), S.Width()), h = std::min(D.Height(), S.Height());
  // Negative starts are cut in pairs.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  w = std::min({w, Cache.Width() - dx, Src.Width() - sx});
  h = std::min({h, Cache.Height() - dy, Src.Height() - sy});
  const bool fromBmp = Bg.Kind == 2 && Bg.Bmp;
  const uint32_t colour = ColorToPixel(Bg.Color, uint8_t(uint32_t(Bg.Color) >> 24));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (Src.At(sx + i, sy + j) != KeyPixel) continue;
      uint32_t& c = Cache.At(dx + i, dy + j);
      if (!fromBmp) {
        c = colour;
        continue;
      }
      const int bx = dx + i + Bg.X, by = dy + j + Bg.Y;
      // Only the colour is replaced; the alpha that the border painting left in the cache
      // survives.
      if (Bg.Bmp->Contains(bx, by)) c = (c & 0xFF000000u) | (Bg.Bmp->At(bx, by) & 0x00FFFFFFu);
    }
}

void FillControlCorners(TkCommonData& Data, int State, uint8_t Corners) {
  TkSkinManager* M = Data.SkinManager();
  TControl* host = Data.HostControl;
  if (!M || !M->IsMaskIndexValid(Data.BorderMaskIndex) || !Data.CacheBitmap || Data.CacheBitmap->Empty() || !host)
    return;
  // This is a copy on purpose: the frame layout may be filled in below, and the manager's own
  // record must not change.
  TkMaskData m = M->ma()[size_t(Data.BorderMaskIndex)];
  if (m.CornerKind == 0) return;
  TkcBackgroundInfo Bg;
  Bg.PaintIntoDc = false;
  Bg.Dc = nullptr;
  // The parent control's answer, else the answer of the window under the control's own window.
  if (host->Parent()) {
    QueryParentBackground(Bg, host->Parent(), false);
  } else if (auto* win = dynamic_cast<TWinControl*>(host); win && win->HandleAllocated()) {
    QueryWindowBackground(Bg, GetParent(win->Handle()), false);
  } else {
    return;
  }
  TkBitmap32& cache = *Data.CacheBitmap;
  const int W = cache.Width(), H = cache.Height();
  // A mask with its own bitmap and no frame count is taken as three frames side by side with one
  // mask row, spanning the whole bitmap.
  if (m.FrameCount == 0 && m.OwnBitmap) {
    m.FrameCount = 3;
    m.MaskRows = 1;
    m.SourceRect = TRect(0, 0, m.OwnBitmap->Width(), m.OwnBitmap->Height());
  }
  // FrameCount is a divisor below.
  if (m.FrameCount <= 0) return;
  // From here on Bg.X and Bg.Y lead from cache coordinates straight into the parent's bitmap,
  // which is what both fillers expect.
  if (Bg.Kind == 2) {
    Bg.X += host->Left();
    Bg.Y += host->Top();
  } else {
    Bg.Color = TColor(ColorToRGB(Bg.Color));
  }
  const TkBitmap32& Src = M->MaskBitmap(m);
  const int FrameW = m.SourceRect.Width() / m.FrameCount;
  // The image rows and the mask rows share the height: 40 pixels with MaskRows 1 give frames 20
  // high.
  const int FrameH = m.MaskRows > 0 ? m.SourceRect.Height() / (m.MaskRows + 1) : m.SourceRect.Height();
  // States beyond the last frame use the last one. With a 60-pixel source starting at 10 and 3
  // frames, State 5 gives i = 2 and fx = 10 + 2 * 20 = 50.
  const int i = std::max(0, std::min(State, m.FrameCount - 1));
  const int fx = m.SourceRect.Left + i * FrameW, fy = m.SourceRect.Top, cw = FrameW - m.ML - m.MR;
  const int ML = m.ML, MT = m.MT, MR = m.MR, MB = m.MB, SB = m.SourceRect.Bottom;
  // Each corner comes in two forms, and MaskRows picks one. Keyed is an inclusive rectangle with
  // its cache position in KX and KY; MS and MD are half-open source and cache rectangles. SB may
  // serve as the frame's bottom in the keyed form because without mask rows a frame is as high as
  // the source.
  auto corner = [&](uint8_t Bit, TRect Keyed, int KX, int KY, TRect MS, TRect MD) {
    if (!(Corners & Bit)) return;
    if (m.MaskRows == 0) FillKeyedCornerFromBg(Src, KX, KY, Keyed, Bg, cache);
    else FillMaskedCornerFromBg(MD, MS, Src, Bg, cache);
  };
  corner(CornerTopLeft, TRect(fx, fy, fx + ML - 1, fy + MT - 1), 0, 0, TRect(fx, fy, fx + ML, fy + MT),
         TRect(0, 0, ML, MT));
  corner(CornerBottomLeft, TRect(fx, SB - MB, fx + ML - 1, SB - 1), 0, H - MB,
         TRect(fx, fy + FrameH - MB, fx + ML, fy + FrameH), TRect(0, H - MB, ML, H));
  corner(CornerBottomRight, TRect(fx + ML + cw, SB - MB, fx + ML + cw + MR - 1, SB - 1), W - MR, H - MB,
         TRect(fx + ML + cw, fy + FrameH - MB, fx + ML + cw + MR, fy + FrameH), TRect(W - MR, H - MB, W, H));
  corner(CornerTopRight, TRect(fx + ML + cw, fy, fx + ML + cw + MR - 1, fy + MT - 1), W - MR, 0,
         TRect(fx + ML + cw, fy, fx + ML + cw + MR, fy + MT), TRect(W - MR, 0, W, MT));
}

void FillFormCorner(TkBitmap32& Dst, const TkBitmap32& Src, TRect D, TPoint P, int MaskIndex,
                    const TkSkinManager* Manager, int Corner) {
  // w and h are the last offsets, not sizes, so a width of 5 gives 4 and an empty rectangle gives
  // -1, which skips the loop.
  const int w = std::min(std::max(D.Width(), 0) - 1, Src.Width() - int(P.X) - 1);
  const int h = std::min(std::max(D.Height(), 0) - 1, Src.Height() - int(P.Y) - 1);
  auto magenta = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFF00FF; };
  const TkMaskData* m = Manager && Manager->IsMaskIndexValid(MaskIndex) ? &Manager->ma()[size_t(MaskIndex)] : nullptr;
  // A mask that was asked for but is not valid leaves Dst alone; only a negative index falls back
  // to Dst's own magenta.
  if (MaskIndex >= 0 && !m) return;
  const TkBitmap32* img = m ? &Manager->MaskBitmap(*m) : nullptr;
  int ox = 0, oy = 0;
  if (m) {
    const int FrameW = MaskImageWidth(*m), FrameH = MaskImageHeight(*m);
    ox = m->SourceRect.Left;
    oy = m->SourceRect.Top;
    // 14 and 17 are the right-hand corners and 16 and 17 the bottom ones; 13, the top left, needs
    // no shift from the start of the source rectangle.
    if (Corner == 14 || Corner == 17) ox += FrameW - m->MR;
    if (Corner == 16 || Corner == 17) oy += FrameH - m->MB;
  }
  for (int j = 0; j <= h; ++j)
    for (int i = 0; i <= w; ++i) {
      const int dx = D.Left + i, dy = D.Top + j, sx = P.X + i, sy = P.Y + j;
      if (!Dst.Contains(dx, dy) || !Src.Contains(sx, sy)) continue;
      bool hole;
      if (img) hole = img->Contains(ox + i, oy + j) && magenta(img->At(ox + i, oy + j));
      else hole = magenta(Dst.At(dx, dy));
      if (hole) Dst.At(dx, dy) = Src.At(sx, sy);
    }
}

}  // namespace skin

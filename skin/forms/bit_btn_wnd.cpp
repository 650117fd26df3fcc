/*
 * Lays out and draws the glyph of a skinned push button beside its caption. For a class-library
 * button the glyph, layout, margin and spacing come from the owner control; a native button is
 * asked for its bitmap through its window. The inherited PrepareCache calls DrawCaption and then
 * DrawGlyph, so CaptionBounds and GlyphRect must place their parts by the same sizes and the same
 * pressed offset, or caption and glyph drift apart.
 */
#include "skin/forms/bit_btn_wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/controls.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"

namespace skin {

TkBitmap32 GlyphBitmapPixels(TBitmap* Bmp) {
  if (!Bmp || Bmp->Empty()) return {};
  TkBitmap32 out(Bmp->Width(), Bmp->Height());
  if (Bmp->PixelFormat() == TPixelFormat::pf32bit) {
    // Going row by row through ScanLine keeps the copy right whichever way the source orders its
    // rows in memory.
    for (int y = 0; y < Bmp->Height(); ++y) std::memcpy(out.ScanLine(y), Bmp->ScanLine(y), size_t(Bmp->Width()) * 4);
    return out;
  }
  // GDI does not keep a meaningful alpha byte, so alpha is set to opaque, and only after StoreInto
  // has brought the blitted pixels back into the result.
  TkBitmapDc dc(out);
  if (!dc.Dc()) return out;
  BitBlt(dc.Dc(), 0, 0, Bmp->Width(), Bmp->Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
  dc.StoreInto(out);
  for (uint32_t& p : out.Pixels()) p |= 0xFF000000u;
  return out;
}

void DrawButtonGlyph(TBitmap* Glyph, int NumGlyphs, TkBitmap32& Dst, TRect R, bool Enabled, int State, bool Down) {
  if (!Glyph || Glyph->Empty() || NumGlyphs < 1) return;
  const TkBitmap32 src = GlyphBitmapPixels(Glyph);
  if (NumGlyphs == 1 && Glyph->PixelFormat() == TPixelFormat::pf32bit) {
    // Soft edges stay soft: the picture is laid over the button through its own alpha.
    DrawAlphaImage(TRect(R.Left, R.Top, R.Left + src.Width(), R.Top + src.Height()),
                   TRect(0, 0, src.Width(), src.Height()), Dst, &src, EmptyCacheInfo, false, clNoTint, 0, false);
    return;
  }
  DrawGlyphForState(src, Dst, R, NumGlyphs, Enabled, dgBlended, State, 0, Down ? 1 : 0);
}

TBitBtn* TkcBitBtnWnd::Owner() const { return dynamic_cast<TBitBtn*>(SkinData ? SkinData->HostControl : nullptr); }

TSize TkcBitBtnWnd::GlyphSize() {
  if (TBitBtn* b = Owner()) {
    TBitmap* g = b->Glyph();
    if (!g || g->Empty()) return TSize(0, 0);
    // The strip holds its frames side by side: 64 x 16 with 4 glyphs gives 16 x 16. The max keeps
    // a count of zero from dividing by zero.
    return TSize(g->Width() / std::max(1, b->NumGlyphs()), g->Height());
  }
  auto bmp = reinterpret_cast<HBITMAP>(SendMessageA(AdaptedWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
  SIZE s{};
  if (!bmp || !GetBitmapDimensionEx(bmp, &s)) return TSize(0, 0);
  return TSize(s.cx, s.cy);
}

int TkcBitBtnWnd::MaxCaptionWidth() {
  TBitBtn* b = Owner();
  if (!b) return TkcBtnWnd::MaxCaptionWidth();
  if (CachedText.empty()) return 0;
  int w = WindowExtentX - 2 * b->Margin();
  const TSize g = GlyphSize();
  const bool beside = b->Layout() == TButtonLayout::blGlyphLeft || b->Layout() == TButtonLayout::blGlyphRight;
  // Only a glyph beside the text costs width: 100 wide, margin 4, glyph 16 and spacing 4 leave 100
  // - 8 - 20 = 72.
  if (beside && g.cy != 0) w -= g.cx + b->Spacing();
  return w;
}

TRect TkcBitBtnWnd::CaptionBounds() {
  TBitBtn* b = Owner();
  if (!b) {
    TRect r = TkcBtnWnd::CaptionBounds();
    const TSize g = GlyphSize();
    if (g.cx > 0) {
      // Half the glyph's width plus one makes room on the left, 9 pixels for a 16-pixel glyph.
      const int dx = g.cx / 2 + 1;
      r = TRect(r.Left + dx, r.Top, r.Right + dx, r.Bottom);
    }
    return r;
  }
  const TSize g = GlyphSize();
  const TSize t = CaptionSize();
  TPoint glyphAt;
  TRect text;
  LayoutGlyphAndCaption(TRect(0, 0, WindowExtentX, WindowExtentY), TPoint(g.cx, g.cy), TPoint(t.cx, t.cy),
                        int(b->Layout()), 2, 0, 0, glyphAt, text, 1);
  if (ButtonState() == 2) text = TRect(text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1);
  return text;
}

TRect TkcBitBtnWnd::GlyphRect() {
  const TSize g = GlyphSize();
  const int GW = g.cx, GH = g.cy, W = WindowExtentX, H = WindowExtentY;
  TBitBtn* b = Owner();
  if (!b) {
    if (GW == 0) return TRect(0, 0, 0, 0);
    const int right = CaptionBounds().Left - 2;
    // CaptionBounds has already moved right for a pressed button, so only the top needs the offset
    // here.
    const int top = (IsPushed() ? 1 : 0) + (H - GH) / 2;
    return TRect(right - GW, top, right, top + GH);
  }
  const TSize t = CaptionSize();
  // Spacing counts only when there is both a glyph and a caption to separate.
  const int S = GW > 0 && !CachedText.empty() ? b->Spacing() : 0;
  // With W 100, glyph 16, caption 40 and spacing 4, X0 is 20; a glyph on the right lands at 64,
  // which is 20 + 40 + 4.
  const int X0 = (W - GW - t.cx - S) / 2;
  const int Y0 = (H - GH - t.cy - S) / 2;
  int x = 0, y = 0;
  switch (b->Layout()) {
    case TButtonLayout::blGlyphLeft: x = X0, y = (H - GH) / 2; break;
    case TButtonLayout::blGlyphRight: x = (W - GW + S + t.cx) / 2, y = (H - GH) / 2; break;
    case TButtonLayout::blGlyphTop: x = (W - GW) / 2 + 1, y = Y0; break;
    case TButtonLayout::blGlyphBottom: x = (W - GW) / 2 + 1, y = H - Y0 - GH; break;
  }
  if (ButtonState() == 2) ++x, ++y;
  return TRect(x, y, x + GW, y + GH);
}

void TkcBitBtnWnd::DrawGlyph() {
  TBitBtn* b = Owner();
  if (!b || !SkinData->CacheBitmap) return;
  DrawButtonGlyph(b->Glyph(), b->NumGlyphs(), *SkinData->CacheBitmap, GlyphRect(), b->Enabled(), ButtonState(),
                  IsPushed());
}

}  // namespace skin

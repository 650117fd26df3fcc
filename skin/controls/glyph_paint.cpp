/*
 * Draws a button's glyph from its own strip bitmap or, failing that, from an image list, with
 * frame, transparency and grey look chosen by the button's state. DrawButtonGlyph works out the
 * tint and hands over to DrawOwnGlyph or DrawListGlyph. A null Canvas sends the result to the
 * cache bitmap in SkinData; otherwise it goes to the canvas. Images of ordinary lists are painted
 * on a key colour that the later copy leaves out. Tool-bar glyphs take a separate route with their
 * own rules for look and place.
 */
#include "skin/controls/glyph_paint.h"

#include <algorithm>
#include <cstring>

#include "skin/controls/glass_image_list.h"
#include "skin/core/colors.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_manager.h"

namespace skin {

namespace {

// Stops at the first pixel whose top byte is not zero, so only a bitmap without alpha is read to
// its end. Other pixel formats answer false without being read.
bool GlyphHasAnyAlpha(TBitmap* Bmp) {
  if (Bmp->PixelFormat() != TPixelFormat::pf32bit) return false;
  for (int y = 0; y < Bmp->Height(); ++y) {
    const auto* row = static_cast<const uint32_t*>(Bmp->ScanLine(y));
    for (int x = 0; x < Bmp->Width(); ++x)
      if (row[x] >> 24) return true;
  }
  return false;
}

// The target of a painting: the cache bitmap itself, or a copy of the canvas area of the control's
// size that goes back to the canvas when the painting is done.
class TGlyphTarget {
public:
  TGlyphTarget(const TkButtonGlyphParams& P, TCanvas* Canvas) : FCanvas(Canvas) {
    if (!Canvas) {
      // Can stay null when there is no skin data or no cache yet, so a caller that passes no
      // canvas must test Bmp().
      FBmp = P.SkinData ? P.SkinData->CacheBitmap.get() : nullptr;
      return;
    }
    // The copy starts with what the canvas already shows, so translucent glyph pixels mix with the
    // real background.
    FWork = CaptureDcArea(Canvas->Handle(), 0, 0, P.ControlWidth, P.ControlHeight);
    FBmp = &FWork;
  }
  ~TGlyphTarget() {
    // The result reaches the canvas only here, when the target goes out of scope. With the cache
    // as target FWork stays empty and nothing is copied.
    if (FCanvas && !FWork.Empty()) BlitToDc(FCanvas->Handle(), 0, 0, FWork.Width(), FWork.Height(), FWork, 0, 0);
  }
  TkBitmap32* Bmp() const { return FBmp; }

private:
  TCanvas* FCanvas;
  TkBitmap32 FWork;
  // Points at FWork or at the cache bitmap. Copying the object would leave the copy pointing into
  // the first one.
  TkBitmap32* FBmp = nullptr;
};

void DrawOwnGlyph(const TkButtonGlyphParams& P, TCanvas* Canvas, TColor Tint) {
  TBitmap* glyph = P.Glyph;
  // A disabled or device-format glyph whose alpha bytes are all zero has no alpha: it is drawn
  // as a colour strip with a transparent key colour.
  if ((glyph->PixelFormat() == TPixelFormat::pfDevice || !P.Enabled) &&
      glyph->PixelFormat() == TPixelFormat::pf32bit && !GlyphHasAnyAlpha(glyph)) {
    // The handler is put aside so that the change of format during painting does not call it. The
    // button's own bitmap is changed, not a copy, so later paintings find it in 24 bits.
    TNotifyEvent saved = glyph->OnChange;
    glyph->OnChange = nullptr;
    glyph->SetPixelFormat(TPixelFormat::pf24bit);
    glyph->OnChange = saved;
  }
  // Taken after the possible format change, because the branch below tests the format the glyph
  // has now.
  const TkBitmap32 src = BitmapToArgb(glyph);
  const uint8_t dk = P.DisabledKind;
  if (glyph->PixelFormat() == TPixelFormat::pf32bit) {
    // A strip with too few frames shows its last one: look 2 with 3 glyphs gives frame 2, with 1
    // glyph frame 0. The outer max also turns a NumGlyphs of 0 into frame 0. With frames 16 wide,
    // frame 2 covers 32 to 48.
    const int frame = std::max(0, std::min(P.Look, P.NumGlyphs - 1));
    const int w = P.GlyphRect.Width();
    const TRect sr(frame * w, 0, frame * w + w, glyph->Height());
    if (!Canvas) {
      if (!P.SkinData || !P.SkinData->CacheBitmap) return;
      DrawAlphaImage(P.GlyphRect, sr, *P.SkinData->CacheBitmap, &src, EmptyCacheInfo, false, Tint,
                     P.Look == 0 ? P.Blend : 0, P.Reflected);
      return;
    }
    // On a canvas, transparency and grey are worked into this copy of one frame, so the drawing
    // call below gets no tint and a blend of 0.
    TkBitmap32 pic(w, glyph->Height(), 0);
    CopyRect(pic, 0, 0, src, sr);
    int t = P.Look == 0 ? P.Blend : 0;
    // A disabled glyph is at least half transparent: a Blend of 20 becomes 50, a Blend of 70
    // stays.
    if (!P.Enabled && (dk & dgBlended)) t = std::max(t, 50);
    // Only the alpha byte is scaled: alpha 200 at 50 percent becomes 200 * 50 / 100 = 100.
    // Limiting t to 100 keeps the unsigned factor from wrapping round.
    if (t > 0)
      for (uint32_t& p : pic.Pixels()) p = (p & 0xFFFFFF) | (((p >> 24) * uint32_t(100 - std::min(t, 100)) / 100) << 24);
    if ((!P.Enabled && (dk & dgGrayed)) || (P.Look == 0 && P.Grayed)) GrayscaleBitmap(pic);
    TGlyphTarget target(P, Canvas);
    const TRect dr(P.GlyphRect.Left, P.GlyphRect.Top, P.GlyphRect.Left + w, P.GlyphRect.Top + pic.Height());
    DrawAlphaImage(dr, TRect(0, 0, w, pic.Height()), *target.Bmp(), &pic, EmptyCacheInfo, false, clNoTint, 0,
                   P.Reflected);
    return;
  }
  // Strips that are not 32-bit go here whole; DrawGlyphForState is given the frame count, the look
  // and the disabled kind.
  TGlyphTarget target(P, Canvas);
  if (!target.Bmp()) return;
  DrawGlyphForState(src, *target.Bmp(), P.GlyphRect, P.NumGlyphs, P.Enabled, dk, P.Look, P.Blend, P.Down ? 1 : 0);
}

// An ordinary list's image on a magenta (or the list's background) field, the key of the copy.
TkBitmap32 PlainListImage(TCustomImageList* List, int Index, TColor Back, uint32_t& Key) {
  const TColor fill = Back == clNone ? clSkinKey : TColor(ColorToRGB(Back));
  TBitmap work(List->Width(), List->Height(), TPixelFormat::pf24bit);
  work.Canvas()->Brush()->SetColor(fill);
  work.Canvas()->FillRect(TRect(0, 0, List->Width(), List->Height()));
  List->Draw(work.Canvas(), 0, 0, Index, true);
  TkBitmap32 out = BitmapToArgb(&work);
  // The key has alpha 0. The loop gives each pixel of the field's colour exactly this value,
  // whatever alpha the conversion left, so that whole-pixel comparisons match. An image pixel of
  // that same colour counts as field too.
  Key = ColorToPixel(fill, 0);
  for (uint32_t& p : out.Pixels())
    if ((p & 0xFFFFFF) == (Key & 0xFFFFFF)) p = Key;
  return out;
}

void DrawListGlyph(const TkButtonGlyphParams& P, TCanvas* Canvas, TColor Tint) {
  const int X = P.GlyphRect.Left, Y = P.GlyphRect.Top;
  const uint8_t dk = P.DisabledKind;
  const bool skinned = P.SkinData && P.SkinData->HasActiveSkin(true);
  if (auto* glass = dynamic_cast<TkGlassImageList*>(P.Images)) {
    // The larger value wins: a disabled glyph with Blend 30 is drawn at 50. Blend counts only for
    // the normal look.
    const int v = std::max(P.Look == 0 ? P.Blend : 0, !P.Enabled && (dk & dgBlended) ? 50 : 0);
    const int state = (P.Down ? 1 : 0) + P.Look;
    if (skinned && !Canvas) {
      if (!P.SkinData->CacheBitmap) return;
      TSize size{};
      DrawImageListGlyph(glass, *P.SkinData->CacheBitmap, X, Y, P.ImageIndex, v, Tint, state, P.NumGlyphs,
                         P.Reflected, size);
    } else if (Canvas) {
      DrawImageListGlyphToDC(glass, Canvas->Handle(), X, Y, P.ImageIndex, state, P.NumGlyphs, v, Tint, P.Reflected);
    }
    return;
  }
  uint32_t key = 0;
  TkBitmap32 work = PlainListImage(P.Images, P.ImageIndex, P.Images->BkColor, key);
  const TColor keyColor = PixelToColor(key);
  if (skinned && !Canvas) {
    TkBitmap32* cache = P.SkinData->CacheBitmap.get();
    if (!cache) return;
    // Hot is asked of the skin data here, not taken from P.Look; a hot or focused button shows its
    // image in full colour and opaque.
    const bool hot = P.SkinData->IsHotOrFocused();
    if (P.Enabled) {
      if (!hot && P.Grayed) GrayscaleBitmapExceptKey(work, work.At(0, 0));
      if (hot || P.Blend < 1)
        CopyBitmapKeyed(*cache, work, X, Y, keyColor);
      else
        BlendBitmapKeyed(*cache, X, Y, work, TRect(0, 0, work.Width() - 1, work.Height() - 1), P.Blend / 100.0,
                         ColorToPixel(clSkinKey, 0));
    } else {
      if (dk & dgGrayed) GrayscaleBitmapExceptKey(work, work.At(0, 0));
      if (dk & dgBlended)
        BlendBitmapKeyed(*cache, X, Y, work, TRect(0, 0, work.Width() - 1, work.Height() - 1), 0.5,
                         ColorToPixel(clSkinKey, 0));
      else
        CopyBitmapKeyed(*cache, work, X, Y, keyColor);
    }
    return;
  }
  if (!Canvas) return;
  if (!P.Enabled && (dk & dgGrayed)) GrayscaleBitmapExceptKey(work, work.At(0, 0));
  // The keyed copy needs pixels to work on, so the canvas area is fetched, drawn over and put
  // back.
  TkBitmap32 area = CaptureDcArea(Canvas->Handle(), X, Y, work.Width(), work.Height());
  CopyBitmapKeyed(area, work, 0, 0, keyColor);
  BlitToDc(Canvas->Handle(), X, Y, area.Width(), area.Height(), area, 0, 0);
}

}  // namespace

// A missing list counts as empty, so a comparison of an index with the count fails for it as well.
int ImageListCount(const TCustomImageList* List) { return List ? List->Count() : 0; }

TColor GlyphTintColor(const TkButtonGlyphParams& P) {
  const bool grey = (P.Look == 0 && P.Grayed) || (!P.Enabled && (P.DisabledKind & dgGrayed));
  if (!grey) return clNoTint;
  if (P.SkinData && P.SkinData->HasActiveSkin(true)) {
    const TkSkinManager* m = P.SkinData->SkinManager();
    // A section index the manager does not know falls through to the button face colour below.
    if (m && m->IsSectionIndexValid(P.SkinData->SectionIndex)) return m->gd()[size_t(P.SkinData->SectionIndex)].Color;
  }
  return TColor(ColorToRGB(clBtnFace));
}

void DrawButtonGlyph(const TkButtonGlyphParams& P, TCanvas* Canvas) {
  const TColor tint = GlyphTintColor(P);
  // The button's own bitmap goes before the image list; an empty bitmap counts as none.
  if (P.Glyph && !P.Glyph->Empty()) {
    DrawOwnGlyph(P, Canvas, tint);
    return;
  }
  if (P.Images && P.ImageIndex >= 0 && P.ImageIndex < ImageListCount(P.Images)) DrawListGlyph(P, Canvas, tint);
}

void DrawButtonGlyph(TControl* Control, TCanvas* Canvas) {
  // The two classes are unrelated, so this is a cast across the object; a control that is no glyph
  // owner gives null.
  auto* owner = dynamic_cast<TkGlyphOwner*>(Control);
  if (!owner) return;
  DrawButtonGlyph(owner->GlyphParams(), Canvas);
}

int ToolButtonLook(TCustomDrawState State) {
  // Disabled gives the normal look only when it is the sole flag: disabled together with checked
  // gives 2.
  if (State.Empty() || State == TCustomDrawState{TCustomDrawStateItem::cdsDisabled}) return 0;
  if (State.Contains(TCustomDrawStateItem::cdsSelected) || State.Contains(TCustomDrawStateItem::cdsChecked)) return 2;
  return 1;
}

TRect ToolButtonGlyphRect(bool ListStyle, bool ShowCaptions, bool DropDown, int ButtonWidth, int ButtonHeight,
                          int ImageWidth, int ImageHeight, int TextHeight, int Look) {
  TRect r;
  if (ListStyle) {
    r.Left = 5;
    r.Top = (ButtonHeight - ImageHeight) / 2;
  } else {
    // For a button 40 wide and an image 16 wide this is 12 + 1 = 13, or 5 with the drop-down
    // arrow. Below, with height 40, image 16 and text 13 under it, the top is (40 - 16 - 16) / 2 =
    // 4, and 12 without captions.
    r.Left = (ButtonWidth - ImageWidth) / 2 + 1 - (DropDown ? 8 : 0);
    r.Top = (ButtonHeight - ImageHeight - (TextHeight + 3) * (ShowCaptions ? 1 : 0)) / 2;
  }
  r.Right = r.Left + ImageWidth;
  r.Bottom = r.Top + ImageHeight;
  if (Look == 2) r = TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  return r;
}

void PaintToolButtonGlyph(TToolBar* ToolBar, TToolButton* Button, TCustomDrawState State, TkBitmap32& Dest,
                          TCustomImageList* HotImages, TCustomImageList* DisabledImages) {
  if (!ToolBar || !Button || !ToolBar->Images()) return;
  const int look = ToolButtonLook(State);
  TCustomImageList* list = ToolBar->Images();
  // The hot list is used only if it is long enough to have this image; otherwise a disabled button
  // may still take the disabled list.
  if (look != 0 && HotImages && ImageListCount(HotImages) > Button->ImageIndex())
    list = HotImages;
  else if (!Button->Enabled() && DisabledImages)
    list = DisabledImages;
  int textHeight = 0;
  // Text takes up height only when it stands under the image. The one-pixel bitmap merely lends a
  // canvas to measure with.
  if (ToolBar->ShowCaptions() && !ToolBar->List()) {
    TBitmap probe(1, 1, TPixelFormat::pf24bit);
    probe.Canvas()->Font()->Assign(ToolBar->Font());
    textHeight = probe.Canvas()->TextHeight("A");
  }
  // The size comes from the bar's normal list even when another list is drawn, so the place does
  // not depend on the list chosen.
  const TRect r = ToolButtonGlyphRect(ToolBar->List(), ToolBar->ShowCaptions(), Button->Style() == tbsDropDown,
                                      Button->Width(), Button->Height(), ToolBar->Images()->Width(),
                                      ToolBar->Images()->Height(), textHeight, look);
  if (auto* glass = dynamic_cast<TkGlassImageList*>(list)) {
    TSize size{};
    DrawImageListGlyph(glass, Dest, r.Left, r.Top, Button->ImageIndex(), 0, clNoTint, 0, 1, false, size);
    return;
  }
  uint32_t key = 0;
  TkBitmap32 work = PlainListImage(list, Button->ImageIndex(), ToolBar->Images()->BkColor, key);
  CopyBitmapKeyed(Dest, work, r.Left, r.Top, PixelToColor(key));
}

const std::vector<std::string>& NoProviderWindowClasses() {
  // Must stay sorted by character code, since IsNoProviderWindowClass searches it by halves;
  // capital letters come before small ones.
  static const std::vector<std::string> names{"TApplication", "TfcPopup"};
  return names;
}

bool IsNoProviderWindowClass(const std::string& ClassName) {
  const auto& names = NoProviderWindowClasses();
  return std::binary_search(names.begin(), names.end(), ClassName);
}

}  // namespace skin

/*
 * Lays out, paints and runs a push button with a glyph, a caption, an optional drop-down menu part
 * and a fading hover and press look, and a variant that repeats its click while held. Setters and
 * mouse handlers change the state fields and mark the cache dirty; PrepareCache redraws the whole
 * face into the skin data's cache bitmap, and Paint and Redraw copy that bitmap, or the frame of a
 * running fade, to the screen. Without an active skin PaintStandard draws straight to the canvas
 * from the same geometry. The pressed, hot or normal look comes from ButtonState, so the state has
 * to change before ChangeLook or Redraw is called.
 */
#include "skin/controls/speed_button.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "skin/controls/button.h"
#include "skin/controls/glass_image_list.h"
#include "skin/controls/spin_edit.h"
#include "skin/core/animations.h"
#include "skin/core/colors.h"
#include "skin/core/common_data.h"
#include "skin/core/control_paint.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {

// With no room the caption takes none; the shared measure would give a zero width one pixel.
TSize SpeedMeasureText(TFont* Font, const std::string& Text, int Width) {
  if (Width <= 0) return TSize{0, 0};
  return MeasureDrawnText(Font, Text, Width, DT_WORDBREAK | DT_EXPANDTABS);
}

}  // namespace

// ---- geometry ----

namespace {
// The numbers both geometry functions share: M is the margin in use, S the gap between glyph and
// caption, hx and vy the free space left on each side beyond the margin, DW the width kept for the
// drop-down part. Taking them from one place keeps glyph and caption from overlapping when
// centred.
struct TSpeedMeasures {
  int M, S, hx, vy, GW, GH, tw, th, W, H, DW;
};
TSpeedMeasures SpeedMeasures(const TkSpeedLayout& L) {
  TSpeedMeasures m{};
  m.W = L.Width, m.H = L.Height, m.DW = L.DropDownWidth;
  // A negative margin means none; any other gets 3 pixels for the button's edge, so Margin 5 gives
  // M = 8.
  m.M = L.Margin < 0 ? 0 : L.Margin + 3;
  m.GW = L.Glyph.cx, m.GH = L.Glyph.cy;
  m.tw = L.Caption.cx, m.th = L.Caption.cy;
  const bool vertical = L.Layout == TButtonLayout::blGlyphTop || L.Layout == TButtonLayout::blGlyphBottom;
  const bool glyph = vertical ? m.GH > 0 : m.GW > 0;
  // The gap counts only when there is something on both sides of it; a lone glyph or a lone
  // caption is centred without it.
  m.S = L.ShowCaption && glyph && L.HasCaption ? L.Spacing : 0;
  // The margin is taken off here and added back by the callers, so centring does not depend on it.
  // With W 100, GW 16, S 4, tw 30 and no drop-down part, half the free space is 25: M 0 gives hx
  // 25, M 8 gives hx 17, and M + hx is 25 both times. M + 2 * hx is the start for right alignment:
  // 8 + 34 = 42, and 42 + 50 ends 8 short of 100. Content wider than the button makes hx negative.
  m.hx = (m.W - m.DW - m.GW - m.S - m.tw) / 2 - m.M;
  m.vy = (m.H - m.GH - m.S - m.th) / 2 - m.M;
  return m;
}
}  // namespace

// The rectangle the caption is drawn in, in client coordinates. It is worked out from the measures
// alone, so the skinned and the standard painting get the same place.
TRect SpeedCaptionBox(const TkSpeedLayout& L) {
  const TSpeedMeasures m = SpeedMeasures(L);
  const int gap = m.GW > 0 ? L.Spacing : 0;
  TRect r;
  switch (L.Layout) {
    case TButtonLayout::blGlyphLeft:
      r.Top = (m.H - m.th) / 2;
      // Measured from the top margin and not from the text height, so an odd pixel goes into the
      // box: H 22 and th 13 give 4 to 18, a box of 14.
      r.Bottom = m.H - r.Top;
      if (L.Alignment == TAlignment::taLeftJustify) {
        r.Left = m.GW + L.Margin + gap;
        r.Right = m.W - m.DW - m.M - 2 * m.hx;
      } else if (L.Alignment == TAlignment::taRightJustify) {
        r.Left = m.M + 2 * m.hx + m.GW + gap;
        r.Right = m.W - m.DW - m.M;
      } else {
        // With the numbers above (hx 25, glyph 16, gap 4) the box runs from 45 to 75, just the 30
        // pixels of the text.
        r.Left = m.M + m.hx + m.GW + gap;
        r.Right = m.W - m.DW - m.M - m.hx;
      }
      break;
    case TButtonLayout::blGlyphRight:
      r.Top = (m.H - m.th) / 2;
      r.Bottom = m.H - r.Top;
      r.Left = L.Alignment == TAlignment::taLeftJustify    ? m.M
               : L.Alignment == TAlignment::taRightJustify ? m.M + 2 * m.hx
                                                           : m.M + m.hx;
      r.Right = r.Left + m.tw;
      break;
    case TButtonLayout::blGlyphTop:
      r.Left = (m.W - m.tw - m.DW) / 2;
      r.Right = m.W - r.Left - m.DW;
      // For H 60, a glyph 16 high, a gap of 4 and text 14 high, vy is 13: the glyph takes 13 to 29
      // and the caption 33 to 47.
      r.Top = m.GH + m.M + m.vy + m.S;
      r.Bottom = m.H - m.vy - m.M;
      break;
    case TButtonLayout::blGlyphBottom:
      r.Left = (m.W - m.tw - m.DW) / 2;
      r.Right = m.W - (m.W - m.tw - m.DW) / 2 - m.DW;
      r.Top = m.M + m.vy;
      r.Bottom = m.H - m.vy - m.M - m.GH - m.S;
      break;
  }
  // The box is let out by 1 pixel on the left and 2 on the right of the measured text, so 45 to 75
  // becomes 44 to 77. TextOffset moves the caption only; the glyph follows it in just one case, a
  // left-aligned glyph on the right, which is placed from this box.
  r = TRect(r.Left + L.TextOffset - 1, r.Top, r.Right + L.TextOffset + 2, r.Bottom);
  // A pressed button moves its caption one pixel right and down; SpeedGlyphRect does the same to
  // the glyph, so the two move together.
  if (L.Pressed) r = TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  return r;
}

// The rectangle of one glyph frame, the counterpart of SpeedCaptionBox. A change to the placing in
// one of them has to be carried over to the other.
TRect SpeedGlyphRect(const TkSpeedLayout& L) {
  const TSpeedMeasures m = SpeedMeasures(L);
  int x = 0, y = 0;
  switch (L.Layout) {
    case TButtonLayout::blGlyphLeft:
      y = (m.H - m.GH) / 2;
      x = L.Alignment == TAlignment::taLeftJustify    ? m.M
          : L.Alignment == TAlignment::taRightJustify ? m.M + 2 * m.hx
                                                      : m.M + m.hx;
      break;
    case TButtonLayout::blGlyphRight:
      y = (m.H - m.GH) / 2;
      if (L.Alignment == TAlignment::taLeftJustify) {
        TkSpeedLayout c = L;
        // The caption box is asked for unpressed because the press shift is added to the glyph
        // below; otherwise a pressed glyph would move two pixels sideways instead of one.
        c.Pressed = false;
        x = SpeedCaptionBox(c).Right + L.Spacing;
      } else if (L.Alignment == TAlignment::taRightJustify) {
        x = m.W - m.DW - m.GW - m.M;
      } else {
        // Equals the caption's right end plus the gap: (100 - 16 + 4 + 30) / 2 = 59, where the
        // caption measured from 25 to 55 and the gap is 4.
        x = (m.W - m.DW - m.GW + m.S + m.tw) / 2;
      }
      break;
    case TButtonLayout::blGlyphTop:
      x = (m.W - m.DW - m.GW) / 2 + 1;
      y = m.M + m.vy;
      break;
    case TButtonLayout::blGlyphBottom:
      x = (m.W - m.DW - m.GW) / 2 + 1;
      y = m.H - m.M - m.vy - m.GH;
      break;
  }
  if (L.Pressed) ++x, ++y;
  TRect r(x, y, x + m.GW, y + m.GH);
  // A reflected glyph sits higher by a sixth of its height, 4 pixels for a glyph of 24. Its size
  // stays the same.
  if (L.Reflected) r = TRect(r.Left, r.Top - m.GH / 6, r.Right, r.Bottom - m.GH / 6);
  return r;
}

// ---- the speed button ----

TkSpeedButton* OpenDropDownButton = nullptr;
// Both flags are filled by OpenDropDown just before its menu pops up: this one from SavedShowHint,
// the next one from HintSuppressed.
bool OpenDropDownSavedHint = false;
bool OpenDropDownHintSaved = false;

// The base has made the skin data by now, so the setters and the glyph's change handler can rely
// on FSkinData without a check.
TkSpeedButton::TkSpeedButton(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::SpeedButton, true) {
  RegisterSpeedButtons();
  TControlStyle cs = ControlStyle();
  // With the mouse captured during a press, moves and the release reach the button even outside
  // its bounds; MouseMove, MouseUp and the repeat timer depend on that.
  cs.Include(csCaptureMouse);
  // The button lets its parent show through, so it must not claim to cover its whole rectangle.
  cs.Exclude(csOpaque);
  SetControlStyle(cs);
  SetBounds(Left(), Top(), 23, 22);
  FGlyph = std::make_unique<TBitmap>();
  // Drawing into the glyph bitmap from outside also makes the cache stale, not only a call of
  // SetGlyph.
  FGlyph->OnChange = [this](TObject*) {
    FSkinData->BackgroundDirty = true;
    Invalidate();
  };
  FSkinData->SetupSkinState();
}

TkSpeedButton::~TkSpeedButton() {
  // The fade timer is attached to the skin data, which the base destructor frees later, so the
  // timer has to go first.
  FAnimTimer.reset();
  if (OpenDropDownButton == this) OpenDropDownButton = nullptr;
  if (FImages) FImages->RemoveFreeNotification(this);
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
}

// Changes the style and lets the button grow or shrink by the drop-down part, so the face keeps
// its width: when DropDownWidth goes from 0 to 16, a button 23 wide becomes 39. While the control
// loads, its width is left alone.
void TkSpeedButton::SetButtonStyle(TToolButtonStyle V) {
  if (FButtonStyle == V) return;
  const int before = DropDownWidth();
  FButtonStyle = V;
  if (!ControlLoading(this)) SetBounds(Left(), Top(), Width() + DropDownWidth() - before, Height());
  FSkinData->BackgroundDirty = true;
  Invalidate();
}

// The menu is not owned. The free notification lets Notification clear the pointer when the menu
// is destroyed first.
void TkSpeedButton::SetDropdownMenu(TPopupMenu* V) {
  if (FDropdownMenu == V) return;
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = V;
  if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

// Shows the menu for a press at X and answers whether the press is used up; MouseDown then does
// nothing more with it. False means the press goes on as an ordinary one.
bool TkSpeedButton::OpenDropDown(int X) {
  if (FButtonStyle != TToolButtonStyle::tbsDropDown || !FDropdownMenu || !Enabled()) return false;
  // With an OnClick handler only the last 16 pixels open the menu: on a button 39 wide, X 22 is a
  // click and X 23 opens it. Without a handler the whole button does.
  if (X < Width() - 16 && OnClick) return false;
  StopAnimation();
  if (OpenDropDownButton) return true;  // another drop-down menu is open
  OpenDropDownButton = this;
  OpenDropDownHintSaved = HintSuppressed;
  OpenDropDownSavedHint = SavedShowHint;
  FDroppedDown = true;
  FSkinData->BackgroundDirty = true;
  const bool noClick = !OnClick;
  // Set directly, because SetDown turns true into false for a button without a group. With an
  // OnClick handler only the drop-down part and the face show the open menu, through FDroppedDown.
  if (noClick) FDown = true;
  Redraw();
  const TPoint p = ClientToScreen(TPoint(0, Height() + 1));
  FDropdownMenu->SetPopupComponent(this);
  FDropdownMenu->Popup(p.X, p.Y);
  // From here on the open state is undone, so everything that shows the menu as open must be set
  // before Popup and cleared after it.
  if (OpenDropDownButton == this) OpenDropDownButton = nullptr;
  FDroppedDown = false;
  FPressing = false;
  // The press opened the menu: its release is no click.
  FControlState.Exclude(csClicked);
  if (noClick) FDown = false;
  FSkinData->BackgroundDirty = true;
  POINT cursor{};
  GetCursorPos(&cursor);
  const TPoint tl = ClientToScreen(TPoint(0, 0));
  // The mouse may have left while the menu was up; the leave message is sent by hand so that
  // HoverFocusMessage drops the hot look.
  if (cursor.x < tl.X || cursor.y < tl.Y || cursor.x >= tl.X + Width() || cursor.y >= tl.Y + Height())
    Perform(CM_MOUSELEAVE, 0, 0);
  if (FSkinData->HasActiveSkin(true)) Redraw();
  else Repaint();
  return true;
}

// Paints the right-hand 16 pixels, the arrow and the skin under it, into the cache. It has a look
// of its own: it appears pressed while the menu is open, but not while the face alone is being
// pressed.
void TkSpeedButton::PaintDropDownPart(TkBitmap32& Cache, const TkcCacheInfo& Bg) {
  const int W = Width(), H = Height();
  const int look = FDroppedDown || FDown ? 2 : FSkinData->IsHotOrFocused() ? 1 : 0;
  const int hue = FSkinData->HUEOffset, sat = FSkinData->Saturation;
  // Both are zeroed for this one call and must be put back, since PrepareCache paints the face
  // with the same skin data right after.
  FSkinData->HUEOffset = FSkinData->Saturation = 0;
  TkBitmap32 part(16, H);
  // The part is painted at its own origin but told its place in the parent, so that the background
  // under it lines up with what lies around it.
  PaintSkinDataItem(*FSkinData, Bg, look, TRect(0, 0, 16, H), TPoint(Left() + W - 16, Top()), part, true);
  FSkinData->HUEOffset = hue, FSkinData->Saturation = sat;
  CopyRect(Cache, W - 16, 0, part, TRect(0, 0, 16, H));
  const TkGeneralData* s = FadeSection(FSkinData.get());
  // The hot colour is used only when the skin section has more than one state.
  const TColor c = s ? (look != 0 && s->States > 1 ? s->HotFontColor[0] : s->FontColor[0])
                     : TColor(ColorToRGB(Font()->Color()));
  TRect r(W - 16, 0, W, H);
  if (look == 2) r = TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  DrawTinyArrow(Cache, c, r, 8);
}

void TkSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // The image list goes through SetImages because the face has to be painted again without it; the
  // menu is not drawn on the button, so clearing its pointer is enough.
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
  if (Operation == opRemove && AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

// The bitmap is copied, so the caller keeps its own. Null empties the glyph, and an image from the
// list can then take its place (ImageGlyphUsed).
void TkSpeedButton::SetGlyph(TBitmap* V) {
  if (V)
    FGlyph->Assign(V);
  else
    FGlyph->SetSize(0, 0);
  FSkinData->BackgroundDirty = true;
  Invalidate();
}

// Setters for plain values that show on the face. An unchanged value costs no repaint; a new one
// marks the cache dirty, so the next Paint rebuilds it. Values are stored unchecked: an image
// index out of range is sorted out later by ImageGlyphUsed.
#define SPEED_SETTER(Name, Field, Type)        \
  void TkSpeedButton::Name(Type V) {           \
    if (Field == V) return;                    \
    Field = V;                                 \
    FSkinData->BackgroundDirty = true;         \
    Invalidate();                              \
  }
SPEED_SETTER(SetFlat, FFlat, bool)
SPEED_SETTER(SetLayout, FLayout, TButtonLayout)
SPEED_SETTER(SetMargin, FMargin, int)
SPEED_SETTER(SetSpacing, FSpacing, int)
SPEED_SETTER(SetAlignment, FAlignment, TAlignment)
SPEED_SETTER(SetShowCaption, FShowCaption, bool)
SPEED_SETTER(SetImageIndex, FImageIndex, int)
SPEED_SETTER(SetGrayed, FGrayed, bool)
SPEED_SETTER(SetDisabledKind, FDisabledKind, TkDisabledKind)
SPEED_SETTER(SetReflected, FReflected, bool)
#undef SPEED_SETTER

void TkSpeedButton::SetNumGlyphs(int V) {
  // Limited before the comparison, so 9 on a button that has 4 changes nothing. It can never be 0,
  // which matters because GlyphFrameSize divides by it.
  V = std::max(1, std::min(4, V));
  if (FNumGlyphs == V) return;
  FNumGlyphs = V;
  FSkinData->BackgroundDirty = true;
  Invalidate();
}

void TkSpeedButton::SetBlend(int V) {
  V = std::clamp(V, 0, 100);
  if (FBlend == V) return;
  FBlend = V;
  FSkinData->BackgroundDirty = true;
  Invalidate();
}

void TkSpeedButton::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  FSkinData->BackgroundDirty = true;
  Invalidate();
}

// Sets the lasting down state within a group. A request to come up may be refused without notice,
// so a caller that needs the result has to read it back.
void TkSpeedButton::SetDown(bool V) {
  // A button without a group cannot stay down, so the group has to be set before the down state.
  if (FGroupIndex == 0) V = false;
  if (FDown == V) return;
  if (FDown && !AllowAllUp && FGroupIndex != 0) {
    // The last button of a group stays down unless the group allows all up.
    bool other = false;
    if (Parent())
      for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* s = dynamic_cast<TkSpeedButton*>(Parent()->Controls(i));
        if (s && s != this && s->FGroupIndex == FGroupIndex && s->FDown) other = true;
      }
    if (!other) return;
  }
  // Set before the others are released, so this button already counts as the one that is down.
  FDown = V;
  if (FDown) UpdateExclusive();
  FSkinData->BackgroundDirty = true;
  Invalidate();
}

// Releases every other button of the same group on the same parent; buttons on another parent do
// not belong to it, even with an equal group number.
void TkSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* s = dynamic_cast<TkSpeedButton*>(Parent()->Controls(i));
    if (s && s != this && s->FGroupIndex == FGroupIndex && s->FDown) {
      s->FDown = false;
      s->FSkinData->BackgroundDirty = true;
      s->Invalidate();
    }
  }
}

// The look as a number: 2 pressed, 1 hot or focused, 0 normal. A press dragged off the button
// loses the pressed look, as MouseMove clears IsMouseOver, and gets it back on return.
int TkSpeedButton::ButtonState() {
  if (FDown || (FPressing && FSkinData->IsMouseOver)) return 2;
  if (FSkinData->IsHotOrFocused()) return 1;
  return 0;
}

// The button's own glyph wins over the image list, and the index has to lie within the list.
bool TkSpeedButton::ImageGlyphUsed() const {
  return FGlyph->Empty() && FImages && FImages->Count() > 0 && FImageIndex >= 0 && FImageIndex < FImages->Count();
}

// The size of one frame in a strip of frames side by side: a bitmap of 64 by 16 with four glyphs
// gives 16 by 16. Images from the list are divided the same way.
TSize TkSpeedButton::GlyphFrameSize() const {
  if (!FGlyph->Empty()) return TSize{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  if (ImageGlyphUsed()) return TSize{FImages->Width() / FNumGlyphs, FImages->Height()};
  return TSize{0, 0};
}

TSize TkSpeedButton::CaptionSize() {
  if (!FShowCaption || Caption().empty()) return TSize{0, 0};
  const TSize g = GlyphFrameSize();
  int limit = Width() - 2 * FMargin;
  // Only a glyph beside the caption takes width from it; one above or below does not. Width 100,
  // margin -1, glyph 16 and spacing 4 leave 102 - 20 = 82 for the text to wrap in. A limit of zero
  // or less measures as no caption.
  if (g.cx > 0 && (FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight))
    limit -= g.cx + FSpacing;
  return SpeedMeasureText(Font(), Caption(), limit);
}

// Gathers the control's current state for the geometry functions. It is taken anew at each call,
// so glyph and caption agree only while the state does not change between the two.
TkSpeedLayout TkSpeedButton::LayoutMeasures() {
  TkSpeedLayout L;
  L.Width = Width();
  L.Height = Height();
  L.DropDownWidth = DropDownWidth();
  L.Margin = FMargin;
  L.Spacing = FSpacing;
  L.Glyph = GlyphFrameSize();
  L.Caption = CaptionSize();
  L.ShowCaption = FShowCaption;
  L.HasCaption = !Caption().empty();
  L.Layout = FLayout;
  L.Alignment = FAlignment;
  L.TextOffset = TextOffset;
  L.Pressed = ButtonState() == 2;
  L.Reflected = FReflected;
  return L;
}

TRect TkSpeedButton::GlyphRect() { return SpeedGlyphRect(LayoutMeasures()); }
TRect TkSpeedButton::CaptionBox() { return SpeedCaptionBox(LayoutMeasures()); }

TkButtonGlyphParams TkSpeedButton::GlyphParams() {
  TkButtonGlyphParams p;
  p.Images = FImages;
  p.Glyph = FGlyph->Empty() ? nullptr : FGlyph.get();
  p.ImageIndex = FImageIndex;
  p.GlyphRect = GlyphRect();
  p.NumGlyphs = FNumGlyphs;
  p.Blend = FBlend;
  p.Down = FDown;
  p.Grayed = FGrayed;
  p.Look = ButtonState();
  // This kind concerns the glyph alone; FDisabledKind is applied by PrepareCache to the finished
  // face.
  p.DisabledKind = DisabledGlyphKind;
  p.Reflected = FReflected;
  p.Enabled = Enabled();
  p.SkinData = FSkinData.get();
  p.ControlWidth = Width();
  p.ControlHeight = Height();
  return p;
}

// No canvas is passed here, unlike in PaintStandard; the parameters bring the skin data that holds
// the cache.
void TkSpeedButton::DrawGlyph() { DrawButtonGlyph(GlyphParams(), nullptr); }

void TkSpeedButton::DrawCaption() {
  if (!FShowCaption || Caption().empty() || !FSkinData->CacheBitmap) return;
  // the alignment mirrored and read right to left as the control's reading order asks
  const UINT flags = TextFlagsForAlignment(this, TextAlignment) | DT_WORDBREAK;
  DrawControlCaption(*FSkinData->CacheBitmap, Caption(), true, CaptionBox(), flags, *FSkinData, ButtonState() != 0,
                     ColorToRGB(Font()->Color()), TextFontOf(Font()));
}

// Rebuilds the face in the cache and marks it up to date. False means the parent's background
// cannot be had yet: the cache is then not usable and the callers must not show it.
bool TkSpeedButton::PrepareCache() {
  TkcCacheInfo bg;
  if (!ParentBackgroundReady(this, bg)) {
    // Redraw does nothing while this lock is set.
    FSkinData->PaintLocked = true;
    return false;
  }
  FSkinData->PrepareCacheBitmap();
  TkBitmap32& cache = *FSkinData->CacheBitmap;
  if (cache.Empty()) return true;
  if (FButtonStyle == TToolButtonStyle::tbsDropDown) PaintDropDownPart(cache, bg);
  PaintSkinDataItem(*FSkinData, bg, FDroppedDown ? 2 : ButtonState(), TRect(0, 0, Width() - DropDownWidth(), Height()),
                    TPoint(Left(), Top()), cache, true);
  // The order counts: caption and glyph lie over the skin, the disabled effect covers them all,
  // and OnPaint comes last, so what a handler draws is not dimmed.
  DrawCaption();
  DrawGlyph();
  if (!Enabled()) ApplyDisabledKind(cache, DisabledKindBits(FDisabledKind), Color(), bg, TPoint(Left(), Top()));
  if (OnPaint) OnPaint(this, cache);
  FSkinData->BackgroundDirty = false;
  return true;
}

void TkSpeedButton::PaintStandard() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  RECT r{0, 0, Width(), Height()};
  const int state = ButtonState();
  // A flat transparent button leaves its ground untouched, so the parent shows through.
  if (!Transparent || !FFlat) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (!FFlat)
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (state == 2 ? DFCS_PUSHED : 0));
  else if (state != 0)
    DrawEdge(dc, &r, state == 2 ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  DrawButtonGlyph(GlyphParams(), c);
  if (FShowCaption && !Caption().empty()) {
    const TRect b = CaptionBox();
    const UINT flags = TextFlagsForAlignment(this, TextAlignment) | DT_WORDBREAK;
    DrawClassicCaption(dc, Font(), Caption(), RECT{b.Left, b.Top, b.Right, b.Bottom}, flags, Enabled());
  }
}

void TkSpeedButton::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  if (!FSkinData->HasActiveSkin(true)) {
    PaintStandard();
    return;
  }
  // While a fade runs its current frame is shown in place of the cache. A frame whose width no
  // longer fits, after a resize for instance, is passed over.
  if (FAnimTimer && FAnimTimer->Enabled() && FAnimTimer->WorkBitmap.Width() == Width()) {
    BlitToDc(Canvas()->Handle(), 0, 0, Width(), Height(), FAnimTimer->WorkBitmap, 0, 0);
    return;
  }
  // PartlyHidden still holds the value of the previous paint here and is renewed two lines on, so
  // a button that has just come fully into view is rebuilt once more.
  if (FDown != FLastDown || FSkinData->PartlyHidden) FSkinData->BackgroundDirty = true;
  FLastDown = FDown;
  if (Parent()) FSkinData->PartlyHidden = !ControlInsideParent(this);
  if ((FSkinData->BackgroundDirty || !FSkinData->CacheBitmap || FSkinData->CacheBitmap->Empty()) &&
      !FSkinData->UrgentRepaint && !PrepareCache())
    return;
  BlitToDc(Canvas()->Handle(), 0, 0, Width(), Height(), *FSkinData->CacheBitmap, 0, 0);
}

// Paints at once, without waiting for a paint message, and gives up silently when the button
// cannot be seen or its parent has no window. A dirty cache is rebuilt first.
void TkSpeedButton::Redraw() {
  if (ControlLoading(this) || ControlDestroying(this) || !Parent() || AnimationRunning || !Visible()) return;
  auto* parent = Parent();
  if (!parent->HandleAllocated() || !parent->Visible()) return;
  if (!FSkinData->HasActiveSkin(true)) {
    Repaint();
    return;
  }
  if (FSkinData->PaintLocked) return;
  if (FSkinData->BackgroundDirty && !PrepareCache()) return;
  FLastDown = FDown;
  const TkBitmap32* src = FAnimTimer && FAnimTimer->Enabled() ? &FAnimTimer->WorkBitmap : FSkinData->CacheBitmap.get();
  if (!src || src->Empty()) return;
  BlitToDc(Canvas()->Handle(), 0, 0, Width(), Height(), *src, 0, 0);
}

// Ends a fade. The timer is released before Redraw, which then takes the finished cache and not
// the last frame.
void TkSpeedButton::StopAnimation() {
  if (!FAnimTimer) return;
  FAnimTimer->SetEnabled(false);
  // The step starts at 1, so only a fade that went beyond its start needs the final look painted
  // over its frames.
  const bool stepped = FAnimTimer->CurrentStep > 1;
  FAnimTimer.reset();
  if (stepped) {
    FSkinData->BackgroundDirty = true;
    Redraw();
  }
}

// Moves from the look in the cache to the one the state now asks for, with a fade if the event,
// the skin and the settings allow it. Callers change the state first and clear BackgroundDirty,
// because a dirty cache cannot serve as the starting picture and rules the fade out.
void TkSpeedButton::ChangeLook(TkcAnimatEvent Event, bool Fast) {
  const TkGeneralData* s = FadeSection(FSkinData.get());
  const bool fade = AnimEventAllowed(Event, AnimatEvents) && FSkinData->HasActiveSkin(false) && !SkinLoading && s &&
                    s->FadingEnabled && !FadingBlocked && !FSkinData->BackgroundDirty &&
                    !ComponentState().Contains(csDesigning) && FSkinData->CacheBitmap;
  // Set only after the test above, so that the new look is really drawn, by PrepareCache or by
  // Redraw.
  FSkinData->BackgroundDirty = true;
  if (!fade) {
    StopAnimation();
    Redraw();
    return;
  }
  FAnimTimer.reset();
  FAnimTimer = std::make_unique<TkAnimTimer>(nullptr);
  FAnimTimer->AttachSkinData(FSkinData.get());
  // Presses and releases take half as many steps as the mouse entering or leaving.
  if (Fast) FAnimTimer->StepCount /= 2;
  // Copied before PrepareCache paints the new look over it. A fade that interrupts another
  // therefore starts from the finished look of the earlier one, not from its half-way frame.
  FAnimTimer->StartBitmap = *FSkinData->CacheBitmap;
  if (!PrepareCache()) {
    FAnimTimer.reset();
    return;
  }
  FAnimTimer->CurrentStep = 1;
  FAnimTimer->SetEnabled(true);
  FAnimTimer->Timer();
}

bool TkSpeedButton::OpeningMessage(TMessage& M) {
  if (M.Msg != SuiteMessage) return false;
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scIsSkinned:
      M.Result = 1;
      return true;
    case scFadeDone:
      if (FAnimTimer) {
        FAnimTimer->SetEnabled(false);
        FAnimTimer.reset();
        // The cache has held the final look since ChangeLook prepared it, so it is shown without
        // being rebuilt.
        FSkinData->BackgroundDirty = false;
        Redraw();
      }
      return true;
    case scPaintAnimFrame:
      if (FAnimTimer && FAnimTimer->WorkBitmap.Width() == Width() && Parent() && Parent()->HandleAllocated())
        BlitToDc(Canvas()->Handle(), 0, 0, Width(), Height(), FAnimTimer->WorkBitmap, 0, 0);
      return true;
    case scPrepareCache:
      PrepareCache();
      return true;
    case scDropDownClosed:
      FDroppedDown = false;
      FSkinData->BackgroundDirty = true;
      Redraw();
      return true;
    case scSkinLoaded:
    case scSkinUnloaded:
    case scRepaintSkin:
      // The fade holds pictures of the old skin. The message is not ended here, so the later steps
      // and the named handlers still get it.
      StopAnimation();
      return false;
    default:
      return false;
  }
}

// The mouse entering and leaving at run time: the events, the shared handler, the hot look.
bool TkSpeedButton::HoverFocusMessage(TMessage& M) {
  const bool runTime = !ComponentState().Contains(csDesigning);
  if (M.Msg == CM_MOUSEENTER && Enabled() && runTime) {
    if (OnMouseEnter) OnMouseEnter(this);
    // Answering true skips the shared and the standard step, so both are called by hand here; the
    // same goes for leaving.
    CommonControlMessage(M, FSkinData.get());
    FSkinData->IsMouseOver = true;
    // Cleared to let ChangeLook fade from the picture in the cache.
    FSkinData->BackgroundDirty = false;
    ChangeLook(aeMouseEnter, false);
    TGraphicControl::WndProc(M);
    return true;
  }
  if (M.Msg == CM_MOUSELEAVE && runTime) {
    // A button disabled while the mouse is on it gets no event, but still drops its hot look
    // below.
    if (Enabled() && OnMouseLeave) OnMouseLeave(this);
    CommonControlMessage(M, FSkinData.get());
    FSkinData->IsMouseOver = false;
    FSkinData->BackgroundDirty = false;
    ChangeLook(aeMouseLeave, false);
    TGraphicControl::WndProc(M);
    return true;
  }
  return false;
}

// These three messages change what the cache shows: the disabled effect, the caption and its font.
void TkSpeedButton::AfterStandard(TMessage& M) {
  if (M.Msg == CM_ENABLEDCHANGED || M.Msg == CM_TEXTCHANGED || M.Msg == CM_FONTCHANGED) {
    FSkinData->BackgroundDirty = true;
    Invalidate();
  }
}

void TkSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The menu comes first; a press it uses up reaches neither the class library's handler nor the
  // press state.
  if (Button == TMouseButton::mbLeft && OpenDropDown(X)) return;
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // Asked after the inherited handler, which may have disabled the button.
  if (Button != TMouseButton::mbLeft || !Enabled()) return;
  FPressing = true;
  // ButtonState shows a press only with the mouse over the button, so both flags are needed.
  FSkinData->IsMouseOver = true;
  FSkinData->BackgroundDirty = false;
  ChangeLook(aeMouseDown, true);
}

void TkSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FPressing) return;
  // With the mouse captured the position can be negative or beyond the button; at a width of 23, X
  // 22 is the last one inside.
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (inside != FSkinData->IsMouseOver) {
    FSkinData->IsMouseOver = inside;
    // Dragging off and back switches the look at once, without a fade.
    FSkinData->BackgroundDirty = true;
    Redraw();
  }
}

void TkSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const bool wasPressing = FPressing && Button == TMouseButton::mbLeft;
  // Cleared before the inherited call, so a handler run from there already finds the button
  // released.
  if (wasPressing) FPressing = false;
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!wasPressing) return;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  // A raised button goes down. One that is down comes up only with AllowAllUp; otherwise it is
  // asked to be down again, which changes nothing.
  if (inside && FGroupIndex != 0) SetDown(!FDown || !AllowAllUp ? true : false);
  FSkinData->BackgroundDirty = false;
  ChangeLook(aeMouseUp, true);
}

// ---- the auto-repeat arrow ----

TkTimerSpeedButton::TkTimerSpeedButton(TComponent* AOwner) : TkSpeedButton(AOwner) {}

// The timer's callback holds a pointer to this button, so the timer goes before anything else is
// taken apart.
TkTimerSpeedButton::~TkTimerSpeedButton() { FRepeatTimer.reset(); }

// Starts the repeat after the ordinary press: the first click comes after 400 ms, the others 100
// ms apart. Held for a second, the button clicks up to seven times (400, 500 ... 1000).
void TkTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !Enabled()) return;
  if (AutoRepeat) {
    if (!FRepeatTimer) FRepeatTimer = std::make_unique<TTimer>(nullptr);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(400);
    FRepeatTimer->SetOnTimer([this](TObject*) { TimerTick(); });
    FRepeatTimer->SetEnabled(true);
  }
}

void TkTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Stopped before the inherited release, so no repeat can fall into the handlers it runs.
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
  TkSpeedButton::MouseUp(Button, Shift, X, Y);
}

void TkTimerSpeedButton::TimerTick() {
  FRepeatTimer->SetInterval(100);
  // The timer keeps running here; only the click is left out until the button is pressed with the
  // mouse captured again.
  if (!Pressing() || !MouseCapture()) return;
  try {
    Click();
  } catch (...) {
    // A handler that fails would otherwise fail again every 100 ms; the repeat ends and the error
    // goes on to the caller.
    FRepeatTimer->SetEnabled(false);
    throw;
  }
}

// Draws the arrow into the cache bitmap when one is given, else to the device context; a caller
// passes one of the two.
void TkTimerSpeedButton::DrawArrow(TkBitmap32* Bmp, HDC Dc) {
  TColor color;
  TkBaseSpinEdit* edit = SpinButton ? SpinButton->Edit() : nullptr;
  const bool custom = edit && edit->SkinData()->CustomFont;
  const TkGeneralData* own = FadeSection(FSkinData.get());
  // Without a skin section, or when the edit keeps a font of its own, the button's font decides
  // and a disabled arrow is grey.
  if (!own || custom) {
    color = Enabled() ? TColor(ColorToRGB(Font()->Color())) : TColor(ColorToRGB(clGrayText));
  } else if (ButtonState() != 0) {
    color = own->States < 2 ? own->FontColor[0] : own->HotFontColor[0];
  } else {
    // At rest the arrow takes the text colour of the edit it belongs to, and the button's own when
    // there is none.
    const TkGeneralData* es = edit ? FadeSection(edit->SkinData()) : nullptr;
    color = es ? es->FontColor[0] : own->FontColor[0];
  }
  // The arrow sits in a box of 9 by 5 centred on the button: 23 by 22 gives x 7 and y 8, so an
  // upward arrow has its tip at (11, 9) and its base from 8 to 14 on row 12.
  const int x = (Width() - 9) / 2, y = (Height() - 5) / 2;
  POINT up[3] = {{x + 1, y + 4}, {x + 7, y + 4}, {x + 4, y + 1}};
  POINT down[3] = {{x + 1, y + 1}, {x + 7, y + 1}, {x + 4, y + 4}};
  POINT* pts = PointsUp ? up : down;
  if (Bmp) {
    // A filled triangle, rows from the point to the base.
    const int dir = PointsUp ? 1 : -1;
    // The four rows are 1, 3, 5 and 7 pixels wide and cover the same triangle as the points above.
    // Pixels outside a very small bitmap are skipped.
    const int tipY = PointsUp ? y + 1 : y + 4;
    for (int k = 0; k <= 3; ++k)
      for (int px = x + 4 - k; px <= x + 4 + k; ++px)
        if (Bmp->Contains(px, tipY + dir * k)) Bmp->At(px, tipY + dir * k) = ColorToPixel(color, 255);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  HGDIOBJ op = SelectObject(Dc, ToObj(pen)), ob = SelectObject(Dc, ToObj(brush));
  Polygon(Dc, pts, 3);
  // The old pen and brush go back first, since an object still selected into a device context must
  // not be deleted.
  SelectObject(Dc, op);
  SelectObject(Dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

bool TkTimerSpeedButton::PrepareCache() {
  if (!TkSpeedButton::PrepareCache()) return false;
  // The arrow stands in for a missing glyph bitmap; an image from the list does not keep it away.
  if (Glyph()->Empty() && FSkinData->CacheBitmap && !FSkinData->CacheBitmap->Empty()) {
    TkBitmap32& cache = *FSkinData->CacheBitmap;
    DrawArrow(&cache, nullptr);
    if (!Enabled()) {
      TkcCacheInfo bg;
      ParentBackgroundReady(this, bg);
      // The base applied the disabled effect before the arrow was there, so it is applied to the
      // cache again with the arrow in it.
      ApplyDisabledKind(cache, DisabledKindBits(DisabledKind()), Color(), bg, TPoint(Left(), Top()));
    }
  }
  return true;
}

void TkTimerSpeedButton::PaintStandard() {
  TkSpeedButton::PaintStandard();
  if (Glyph()->Empty()) DrawArrow(nullptr, Canvas()->Handle());
}

void TkTimerSpeedButton::Paint() {
  if (ControlLoading(this) || ControlDestroying(this)) return;
  TkSpeedButton::Paint();
  // Drawn on the canvas over the finished face and not into the cache, so the cached picture and
  // the fades made from it stay free of it. It follows a button that is down by one pixel.
  if (ShowFocusRect) {
    RECT r{3, 3, Width() - 3, Height() - 3};
    if (Down()) OffsetRect(&r, 1, 1);
    DrawFocusRect(Canvas()->Handle(), &r);
  }
}

// Makes the classes and their published properties known by name. Each button's constructor calls
// it, and the once flag lets the work run a single time, also with several threads.
void RegisterSpeedButtons() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    RegisterAnimatEventType();
    // Another control may have registered the type already, so it is looked up first.
    if (!EnumInfoOf<TToolButtonStyle>())
      RegisterEnum<TToolButtonStyle>("TToolButtonStyle",
                                     {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"});
    if (!EnumInfoOf<TButtonLayout>())
      RegisterEnum<TButtonLayout>("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    // The registered parent is the class library's control; the skinned template between the two
    // gets no entry here.
    DefineClass<TkSpeedButton, TGraphicControl>("TkSpeedButton")
        .Property("Alignment", &TkSpeedButton::Alignment, &TkSpeedButton::SetAlignment).Default(TAlignment::taCenter)
        .Field("TextAlignment", &TkSpeedButton::TextAlignment).Default(TAlignment::taCenter)
        .Field("TextOffset", &TkSpeedButton::TextOffset).Default(0)
        .Property("ShowCaption", &TkSpeedButton::ShowCaption, &TkSpeedButton::SetShowCaption).Default(true)
        .ObjectProperty("Images", &TkSpeedButton::Images, &TkSpeedButton::SetImages)
        .Property("ImageIndex", &TkSpeedButton::ImageIndex, &TkSpeedButton::SetImageIndex).Default(-1)
        .Property("Grayed", &TkSpeedButton::Grayed, &TkSpeedButton::SetGrayed).Default(false)
        .Property("Blend", &TkSpeedButton::Blend, &TkSpeedButton::SetBlend).Default(0)
        .Property("DisabledKind", &TkSpeedButton::DisabledKind, &TkSpeedButton::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .Property("Reflected", &TkSpeedButton::Reflected, &TkSpeedButton::SetReflected).Default(false)
        .Field("AnimatEvents", &TkSpeedButton::AnimatEvents).Default(DefaultAnimatEvents)
        .ObjectProperty("SkinData", &TkSpeedButton::SkinData, nullptr)
        .Property("GroupIndex", &TkSpeedButton::GroupIndex, &TkSpeedButton::SetGroupIndex).Default(0)
        .Property("Down", &TkSpeedButton::Down, &TkSpeedButton::SetDown).Default(false)
        .Field("AllowAllUp", &TkSpeedButton::AllowAllUp).Default(false)
        .Property("Flat", &TkSpeedButton::Flat, &TkSpeedButton::SetFlat).Default(false)
        .ObjectProperty("Glyph", &TkSpeedButton::Glyph, &TkSpeedButton::SetGlyph)
        .Property("Layout", &TkSpeedButton::Layout, &TkSpeedButton::SetLayout).Default(TButtonLayout::blGlyphLeft)
        .Property("Margin", &TkSpeedButton::Margin, &TkSpeedButton::SetMargin).Default(-1)
        .Property("NumGlyphs", &TkSpeedButton::NumGlyphs, &TkSpeedButton::SetNumGlyphs).Default(1)
        .Property("Spacing", &TkSpeedButton::Spacing, &TkSpeedButton::SetSpacing).Default(4)
        .Field("Transparent", &TkSpeedButton::Transparent).Default(true)
        .Property("ButtonStyle", &TkSpeedButton::ButtonStyle, &TkSpeedButton::SetButtonStyle)
        .Default(TToolButtonStyle::tbsButton)
        .ObjectProperty("DropdownMenu", &TkSpeedButton::DropdownMenu, &TkSpeedButton::SetDropdownMenu)
        .Event("OnMouseEnter", &TkSpeedButton::OnMouseEnter)
        .Event("OnMouseLeave", &TkSpeedButton::OnMouseLeave);
    // Comes after its parent class, whose properties it takes over without adding any.
    DefineClass<TkTimerSpeedButton, TkSpeedButton>("TkTimerSpeedButton");
  });
}

}  // namespace skin

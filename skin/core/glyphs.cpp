/*
 * Turns button and check box states into pixels of a 32-bit bitmap: picks a glyph frame, places
 * glyph and caption, and draws arrows, bevels, focus dots and check boxes. DrawGlyphForState asks
 * GlyphFrameIndex for the frame of a strip, makes a keyed copy of the glyph and copies or blends
 * it onto the destination. The check box functions share one mask lookup, whose null result
 * switches them from the skin's image to the system's box. That box's size is measured once and
 * kept; apart from it the functions hold no state between calls.
 */
#include "skin/core/glyphs.h"

#include <algorithm>

#include "skin/core/colors.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"

namespace skin {

int GlyphFrameIndex(int NumGlyphs, bool Enabled, int State, int Down, bool FourBit) {
  if (NumGlyphs <= 1 || !Enabled || State == 0) return 0;
  switch (State) {
    case 1: return FourBit ? 0 : 1;
    case 2: {
      // State 2 uses the frames from 2 on, offset by Down. A strip too short for that falls back
      // to an earlier frame: two glyphs with Down 0 give 2, which is not below 2, so frame 1 is
      // shown.
      const int e = Down + 2;
      if (e < NumGlyphs) return e;
      return FourBit ? 0 : std::min(1, NumGlyphs - 1);
    }
    case 3: return NumGlyphs >= 3 ? 3 : 0;
    default: return -1;
  }
}

void LayoutGlyphAndCaption(TRect Client, TPoint G, TPoint Tx, int Layout, int Alignment, int Margin, int Spacing,
                           TPoint& Glyph, TRect& Text, int BiDiFlags) {
  // Only the side of the glyph is exchanged; Alignment keeps its physical meaning, so 0 still
  // packs towards the left edge.
  if (BiDiFlags & 2) {
    if (Layout == 0) Layout = 1;
    else if (Layout == 1) Layout = 0;
  }
  const TPoint C(Client.Width(), Client.Height());
  const bool horizontal = Layout <= 1;
  Text = TRect(0, 0, Tx.X, Tx.Y);
  int textX = 0, textY = 0;
  if (!horizontal) {
    Glyph.X = (C.X - G.X + 1) / 2;
    textX = (C.X - Tx.X + 1) / 2;
  } else {
    Glyph.Y = (C.Y - G.Y + 1) / 2;
    textY = (C.Y - Tx.Y + 1) / 2;
  }
  // With the glyph or the caption missing there is no gap to keep; the zero also sends an
  // automatic spacing down the branches for a fixed one.
  if (G.X == 0 || Tx.X == 0) Spacing = 0;
  const int c = horizontal ? C.X : C.Y, g = horizontal ? G.X : G.Y, t = horizontal ? Tx.X : Tx.Y;
  if (Margin == -1) {
    if (Spacing < 0) {
      // The free space is shared equally by the outer margin, the gap and the far side: 100 pixels
      // with a 16-pixel glyph and a 48-pixel caption leave 36, so each gets 12.
      Margin = (c - (g + t)) / 3;
      Spacing = Margin;
    } else {
      Margin = Alignment == 2 ? (c - (g + Spacing + t) + 1) / 2 : 2;
    }
  } else if (Spacing < 0) {
    Spacing = (c - Margin - g - t) / 2;
  }
  switch (Layout) {
    case 0:
      if (Alignment == 0) {
        Glyph.X = Margin;
        textX = Margin + G.X + Spacing;
        Text.Right = std::min<LONG>(Tx.X, Client.Right - Margin - textX);
      } else if (Alignment == 1) {
        textX = C.X - Margin - Tx.X;
        Glyph.X = textX - Spacing - G.X;
      } else {
        Margin = std::max((C.X - Tx.X - Spacing - G.X) / 2, Margin);
        Glyph.X = Margin;
        textX = Margin + G.X + Spacing;
      }
      break;
    case 1:
      if (Alignment == 0) {
        Glyph.X = Margin + Tx.X + Spacing;
        textX = Margin;
      } else if (Alignment == 1) {
        Glyph.X = C.X - Margin - G.X;
        textX = Glyph.X - Spacing - Tx.X;
      } else {
        textX = (C.X - Tx.X - Spacing - G.X) / 2;
        Glyph.X = textX + Tx.X + Spacing;
      }
      break;
    case 2:
      // Height 60 with a glyph of 16, a gap of 4 and a caption of 14 gives a glyph top of (60 -
      // 34) / 2 = 13 and a caption top of 33.
      Glyph.Y = (C.Y - G.Y - Spacing - Tx.Y) / 2;
      textY = Glyph.Y + G.Y + Spacing;
      break;
    default:
      Glyph.Y = C.Y - G.Y - (C.Y - G.Y - Spacing - Tx.Y) / 2;
      textY = Glyph.Y - Spacing - Tx.Y;
      break;
  }
  // Up to here positions count from the client corner; this moves them to the coordinates Client
  // is given in.
  Glyph.X += Client.Left;
  Glyph.Y += Client.Top;
  Text = TRect(Text.Left + textX + Client.Left, Text.Top + textY + Client.Top, Text.Right + textX + Client.Left,
               Text.Bottom + textY + Client.Top);
}

void DrawTinyArrow(TkBitmap32& Bmp, TColor Color, TRect R, int Direction) {
  const uint32_t p = ColorToPixel(Color, 255);
  const int W = R.Width(), H = R.Height();
  if (Direction == 4) {
    const int x0 = R.Left + (W - 3) / 2, y0 = R.Top + (H - 6) / 2;
    for (int i = 0; i <= 3; ++i)
      for (int y = y0 + i; y <= y0 + 6 - i; ++y) SetArgbPixel(Bmp, x0 + i, y, p);
  } else if (Direction == 8) {
    const int x0 = R.Left + (W - 6) / 2 - 1, y0 = R.Top + (H - 3) / 2 - 1;
    for (int i = 0; i <= 3; ++i)
      for (int x = x0 + i; x <= x0 + 7 - i; ++x) SetArgbPixel(Bmp, x, y0 + i, p);
  }
}

namespace {
// A copy of a glyph in which the pixels of colour Key become the key word (alpha 0) and all others
// are opaque, so that keyed copies and blends find exactly the transparent colour.
TkBitmap32 KeyedGlyph(const TkBitmap32& Glyph, TColor Key) {
  TkBitmap32 c = Glyph;
  const uint32_t k = ColorToPixel(Key, 0) & 0xFFFFFF;
  for (uint32_t& p : c.Pixels()) p = (p & 0xFFFFFF) == k ? (p & 0xFFFFFF) : (p | 0xFF000000u);
  return c;
}
TColor PixelColour(const TkBitmap32& B, int X, int Y) { return B.Contains(X, Y) ? PixelToColor(B.At(X, Y)) : 0; }
}  // namespace

void DrawGlyphForState(const TkBitmap32& Glyph, TkBitmap32& Dst, TRect R, int NumGlyphs, bool Enabled,
                       uint8_t DisabledKind, int State, int Blend, int Down, bool FourBit) {
  if (Glyph.Empty() || NumGlyphs < 1) return;
  const double W = Blend / 100.0;
  const int h = Glyph.Height();
  if (NumGlyphs == 1) {
    TkBitmap32 c = Glyph;
    TColor T = PixelColour(c, 0, h - 1);
    const TRect whole(0, 0, c.Width() - 1, h - 1);
    if (Enabled) {
      if (State != 0 || Blend < 1) CopyBitmapKeyed(Dst, KeyedGlyph(c, T), R.Left, R.Top, T);
      else BlendBitmapKeyed(Dst, R.Left, R.Top, KeyedGlyph(c, clSkinKey), whole, W, KeyPixel);
      return;
    }
    if (DisabledKind & dgGrayed) {
      GrayscaleBitmap(c);
      // Greying changes the corner pixel as well, so the key is read again; the old colour might
      // no longer match the pixels meant to stay clear.
      T = PixelColour(c, 0, h - 1);
    }
    if (DisabledKind & dgBlended) BlendBitmapKeyed(Dst, R.Left, R.Top, KeyedGlyph(c, T), whole, 0.5, ColorToPixel(T, 0));
    else CopyBitmapKeyed(Dst, KeyedGlyph(c, T), R.Left, R.Top, T);
    return;
  }
  const int e = GlyphFrameIndex(NumGlyphs, Enabled, State, Down, FourBit);
  if (e < 0) return;
  // The division drops leftover columns: a width of 50 holding 3 frames gives 16 each, and frame 2
  // covers columns 32 to 47, both included.
  const int FW = Glyph.Width() / NumGlyphs;
  const TRect frame(e * FW, 0, (e + 1) * FW - 1, h - 1);
  if (!Enabled && State == 0 && Blend > 0) {
    BlendBitmapKeyed(Dst, R.Left, R.Top, KeyedGlyph(Glyph, clSkinKey), frame, W, KeyPixel);
    return;
  }
  const TColor T = Enabled ? PixelColour(Glyph, e * FW, h - 1) : PixelColour(Glyph, 0, h - 1);
  CopyRectSkipColor(Dst, KeyedGlyph(Glyph, T), R.Left, R.Top, frame, T);
}

TSize MeasureSystemCheckBox() {
  // The system draws its check boxes at one size inside any larger rectangle: draw one into a
  // generous box over a colour no check box uses and keep the extent of what it painted.
  constexpr int Room = 64;
  constexpr uint32_t Ground = 0x00FF00FFu;
  TkBitmap32 Bmp(Room, Room, Ground);
  {
    const TkBitmapDc dc(Bmp);
    if (!dc.Dc()) return TSize{13, 13};
    RECT box{0, 0, Room, Room};
    DrawFrameControl(dc.Dc(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    dc.StoreInto(Bmp);
  }
  // The bounds start inverted so that the first painted pixel sets all four; r still at -1 means
  // nothing was painted.
  int l = Room, t = Room, r = -1, b = -1;
  for (int y = 0; y < Room; ++y)
    for (int x = 0; x < Room; ++x)
      if ((GetArgbPixel(Bmp, x, y) & 0x00FFFFFFu) != Ground) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  if (r < 0) return TSize{13, 13};
  return TSize{r - l + 1, b - t + 1};
}

const TSize& SystemCheckBoxSize() {
  // The static is never measured again, so a later change in the system's look goes unnoticed
  // while the process runs.
  static const TSize Size = MeasureSystemCheckBox();
  return Size;
}

namespace {
const TkMaskData* SmallCheckMask(const TkSkinManager* M, int State) {
  if (!M || !M->Active()) return nullptr;
  const int slot = State == 1 ? 6 : (State == 2 ? 8 : 7);  // SMALLCHECKED, SMALLUNCHECKED, SMALLGRAYED
  const int i = M->ConstData.CheckMasks[size_t(slot)];
  return M->IsMaskIndexValid(i) ? &M->ma()[size_t(i)] : nullptr;
}
}  // namespace

int SmallCheckBoxWidth(const TkSkinManager* Manager) {
  const TkMaskData* m = SmallCheckMask(Manager, 1);
  return m ? MaskImageWidth(*m) + 2 : SystemCheckBoxSize().cx;
}

int SmallCheckBoxHeight(const TkSkinManager* Manager) {
  const TkMaskData* m = SmallCheckMask(Manager, 1);
  return m ? MaskImageHeight(*m) : SystemCheckBoxSize().cy;
}

void DrawSmallCheckBox(TRect R, int State, bool Enabled, TkBitmap32& Bmp, const TkcCacheInfo& BgInfo,
                       const TkSkinManager* Manager) {
  // The size comes from the checked image whatever State is. If only another state's image is
  // missing, the system's box below is drawn at the skin's size, not its own.
  const int BW = SmallCheckBoxWidth(Manager), BH = SmallCheckBoxHeight(Manager);
  if (const TkMaskData* m = SmallCheckMask(Manager, State)) {
    // Centred in R (the box's top taken from R's top as well as its left from R's left).
    DrawMaskGlyph(Bmp, R.Left + (R.Width() - BW) / 2, R.Top + (R.Height() - BH) / 2, *m, 0, BgInfo, Enabled ? 1 : 2);
    return;
  }
  const TRect R0(0, 0, R.Width(), R.Height());
  const TRect area(0, 0, BW + 2, R0.Height());
  if (BgInfo.Ready && BgInfo.Bmp) {
    const int sx = BgInfo.X + R.Left + 1, sy = BgInfo.Y + R.Top + 1;
    CopyRect(Bmp, 0, 0, *BgInfo.Bmp, TRect(sx, sy, sx + area.Width(), sy + area.Height()));
  } else {
    FillArgbRect(Bmp, area, BgInfo.FillColor, 255);
  }
  UINT flags = State == 1 ? DFCS_CHECKED : (State == 2 ? DFCS_CHECKED | DFCS_BUTTON3STATE : 0);
  if (!Enabled) flags |= DFCS_INACTIVE;
  RECT box{(R0.Width() - BW) / 2, (R0.Height() - BH) / 2, 0, 0};
  box.right = box.left + BW;
  box.bottom = box.top + BH;
  const TkBitmapDc dc(Bmp);
  if (!dc.Dc()) return;
  DrawFrameControl(dc.Dc(), &box, DFC_BUTTON, flags);
  dc.StoreInto(Bmp);
}

void DrawBevelFrame(TkBitmap32& Bmp, TRect& R, TColor TopLeftColor, TColor BottomRightColor, int& Count) {
  const uint32_t a = ColorToPixel(TColor(ColorToRGB(TopLeftColor)), 255), b = ColorToPixel(BottomRightColor, 255);
  // The edges become inclusive for the loops and are widened again at the end. For a 10 x 10
  // rectangle at 0,0 with Count 2 the right edge goes 9, 8, 7 and ends at 8, leaving 2,2 to 8,8.
  --R.Right;
  --R.Bottom;
  while (Count > 0) {
    --Count;
    // First pen: up the left side and along the top (line ends excluded, as lines are drawn).
    for (int y = R.Bottom; y > R.Top; --y) SetArgbPixel(Bmp, R.Left, y, a);
    for (int x = R.Left; x < R.Right; ++x) SetArgbPixel(Bmp, x, R.Top, a);
    // Second pen: down the right side and back along the bottom.
    for (int y = R.Top; y < R.Bottom; ++y) SetArgbPixel(Bmp, R.Right, y, b);
    // Drawn last and through the left column, so this pen owns the bottom-left corner; the
    // top-right one is its too, as the first pen stops short of it.
    for (int x = R.Right; x > R.Left - 1; --x) SetArgbPixel(Bmp, x, R.Bottom, b);
    R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  }
  ++R.Right;
  ++R.Bottom;
}

void DrawDottedFocusRect(TkBitmap32& Bmp, TRect R, TColor Color1, TColor Color2) {
  const uint32_t c1 = ColorToPixel(TColor(ColorToRGB(Color1)), 255), c2 = ColorToPixel(TColor(ColorToRGB(Color2)), 255);
  const int W = R.Width(), N = R.Height() / 3;
  --R.Right;
  --R.Bottom;
  // W was taken before the edges were pulled in. Width 10 from Left 0 puts Color2 at x 0, 3, 6 and
  // 9, with Color1 at 2, 5 and 8 between them.
  for (int i = 0; i <= W / 3; ++i) {
    const int x = R.Left + 3 * i;
    for (int y : {int(R.Top), int(R.Bottom)}) {
      SetArgbPixel(Bmp, x, y, c2);
      SetArgbPixel(Bmp, x - 1, y, c1);
    }
  }
  for (int i = 0; i <= N; ++i) {
    const int y = R.Top + 3 * i;
    for (int x : {int(R.Left), int(R.Right)}) {
      SetArgbPixel(Bmp, x, y, c2);
      SetArgbPixel(Bmp, x, y - 1, c1);
    }
  }
}

}  // namespace skin

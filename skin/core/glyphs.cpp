#include "skin/core/glyphs.h"

#include <algorithm>

namespace skin {

int GlyphFrameIndex(int NumGlyphs, bool Enabled, int State, int Down, bool FourBit) {
  if (NumGlyphs <= 1 || !Enabled || State == 0) return 0;
  switch (State) {
    case 1: return FourBit ? 0 : 1;
    case 2: {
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
  if (G.X == 0 || Tx.X == 0) Spacing = 0;
  const int c = horizontal ? C.X : C.Y, g = horizontal ? G.X : G.Y, t = horizontal ? Tx.X : Tx.Y;
  if (Margin == -1) {
    if (Spacing < 0) {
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
      Glyph.Y = (C.Y - G.Y - Spacing - Tx.Y) / 2;
      textY = Glyph.Y + G.Y + Spacing;
      break;
    default:
      Glyph.Y = C.Y - G.Y - (C.Y - G.Y - Spacing - Tx.Y) / 2;
      textY = Glyph.Y - Spacing - Tx.Y;
      break;
  }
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

}  // namespace skin

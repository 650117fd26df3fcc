#pragma once
// Small decorations of buttons, check boxes and menus: which frame of a glyph strip a state shows,
// where glyph and caption go inside a button, and tiny solid arrows.
#include "skin/core/skin_bitmap.h"

namespace skin {

// The frame of a strip of NumGlyphs images for a state (-1: nothing drawn); FourBit marks a
// 16-colour strip, which has no hot frame.
int GlyphFrameIndex(int NumGlyphs, bool Enabled, int State, int Down, bool FourBit);

// Places glyph and caption in Client. Layout: 0 glyph left, 1 right, 2 top, 3 bottom; Alignment:
// 0 left, 1 right, 2 centre; Margin -1 and Spacing < 0 are automatic; BiDiFlags bit 2 reads right
// to left (layouts 0 and 1 exchanged).
void LayoutGlyphAndCaption(TRect Client, TPoint GlyphSize, TPoint TextSize, int Layout, int Alignment, int Margin,
                           int Spacing, TPoint& LastGlyphPoint, TRect& TextBounds, int BiDiFlags);

// A solid triangle centred in R: Direction 4 points right (7, 5, 3, 1 pixels), 8 points down.
void DrawTinyArrow(TkBitmap32& Bmp, TColor Color, TRect R, int Direction);

}  // namespace skin

#pragma once
// Small decorations of buttons, check boxes and menus: which frame of a glyph strip a state shows,
// where glyph and caption go inside a button, and tiny solid arrows.
#include "skin/core/skin_manager.h"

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

// Disabled looks of a glyph.
inline constexpr uint8_t dgBlended = 1, dgGrayed = 2;
// The frame of a strip of NumGlyphs equal images for a state at R's top-left of Dst. A frame's
// bottom-left pixel colour is transparent. A single glyph in the normal state shows Blend percent
// of what lies below; disabled ones are greyed and/or mixed half and half with the destination.
void DrawGlyphForState(const TkBitmap32& Glyph, TkBitmap32& Dst, TRect R, int NumGlyphs, bool Enabled,
                       uint8_t DisabledKind, int State, int Blend, int Down, bool FourBit = false);

// The size of the system's check box, measured from how the system draws one (13 x 13 when it
// cannot draw); SystemCheckBoxSize measures once, on first use.
TSize MeasureSystemCheckBox();
const TSize& SystemCheckBoxSize();
// The size of the skin's small check box (its width plus 2), or the system check box's.
int SmallCheckBoxWidth(const TkSkinManager* Manager);
int SmallCheckBoxHeight(const TkSkinManager* Manager);
// A small check box for State (0 unchecked, 1 checked, 2 grayed) centred in R: the skin's image
// when it has one, else the system's box over the background.
void DrawSmallCheckBox(TRect R, int State, bool Enabled, TkBitmap32& Bmp, const TkcCacheInfo& BgInfo,
                       const TkSkinManager* Manager);

// Count nested one-pixel frames inward from R (top and left in the first colour, right and bottom
// in the second); R ends up shrunk by the frames drawn and Count at 0.
void DrawBevelFrame(TkBitmap32& Bmp, TRect& R, TColor TopLeftColor, TColor BottomRightColor, int& Count);
// A dotted frame along R's edges: every third pixel in Color2, the one before it in Color1.
void DrawDottedFocusRect(TkBitmap32& Bmp, TRect R, TColor Color1, TColor Color2);

}  // namespace skin

#pragma once
// Text into 32-bit skin bitmaps: glyph pixels mixed toward the text colour, alpha set to 255
// where text lands, the optional one-pixel outline of a section's contour colours.
#include <functional>
#include <string>

#include "skin/core/skin_manager.h"

namespace skin {

struct TkTextFont {
  std::string Face = "DejaVu Sans";
  int Height = -12;  // negative: character height in pixels
  bool Bold = false;
  bool Underline = false;
};

// Text, or its longest prefix that fits MaxWidth with "..." added (removed whole characters,
// never parts of a UTF-8 sequence); empty for MaxWidth 0 or when not even "..." fits after one.
std::string CutTextToWidth(const std::string& Text, int MaxWidth, const std::function<int(const std::string&)>& Width);

// The size of Text in Font ((0, 0) when it cannot be measured).
TSize FontTextSize(const TkTextFont& Font, const std::string& Text);
// The size DrawText's DT_CALCRECT gives Text in Font on the rectangle (0, 0, Width, 0) with
// Format (each side at least 0); lines wrap at Width when Format has DT_WORDBREAK.
TSize MeasureTextRect(const TkTextFont& Font, const std::string& Text, int Width, unsigned Format);

// One pass of Text in Color over R (DrawText flags in Format); with Clip only pixels inside it.
void DrawArgbTextColor(TkBitmap32& Bmp, const std::string& Text, TRect R, unsigned Format, TColor Color,
                       const TkTextFont& Font = {}, const TRect* Clip = nullptr);
// Text in a section's colours for the normal or hot state; with Outline each contour colour
// other than -1 is drawn first, shifted one pixel toward its side. Without a valid section the
// text is drawn once in FallbackColor.
void DrawArgbText(TkBitmap32& Bmp, const std::string& Text, bool Outline, TRect R, unsigned Format, int SectionIndex,
                  bool Hot, TkSkinManager* Manager, TColor FallbackColor = 0, const TkTextFont& Font = {});

// Text in a section's colours: enabled, the contour colours of state PI (0 normal, 1 hot) one
// pixel off toward their sides and then the text colour; disabled, 40 % of the normal text colour
// over the section's colour. Without a valid section the text in FallbackColor.
void DrawSectionText(TkBitmap32& Bmp, const std::string& Text, bool Enabled, TRect R, unsigned Format,
                     int SectionIndex, int PI, TkSkinManager* Manager, TColor FallbackColor = 0,
                     const TkTextFont& Font = {});

class TkCommonData;
// A control's caption in its skin's colours (clipped to R): its glow first when the section has
// one, contours and the text colour with the control's hue offset and saturation change, the
// disabled look blended toward the skin's global colour. A control without an active skin, or
// with a font of its own, gets FallbackColor, or the engraved look when disabled. FontSection,
// when given, is the section whose font colours the caption takes (a transparent control's
// caption drawn over its parent's section); otherwise the control's own.
void DrawControlCaption(TkBitmap32& Bmp, const std::string& Text, bool Enabled, TRect R, unsigned Format,
                        const TkCommonData& Data, bool Hot, TColor FallbackColor = 0, TkTextFont Font = {},
                        int FontSection = -1);

// Gaussian blur of a grey bitmap in place: rows, then columns, with the kernel of Radius.
void BlurGrayBitmap(TkBitmap8& Bmp, double Radius);
// The normalised kernel of a radius: weights for offsets -100..100 and the half-width used.
struct TGaussKernel {
  int Size = 1;
  float Weights[201] = {};
  float Weight(int Offset) const { return Weights[Offset + 100]; }
};
TGaussKernel MakeGaussKernel(double Radius);
// The glow of Text round R laid into Bmp in GlowColor: the text (and, for Flags bits 1, 2, 4, 8,
// copies one pixel left, up, right, down) drawn into the 8-bit Mask, blurred by Size, then each
// covered pixel moved toward the glow colour and made more opaque. A Mask already of the needed
// size is taken as it is (the caller keeps one per text and size). The text itself is not drawn.
void DrawTextGlow(TkBitmap32& Bmp, const std::string& Text, TRect R, unsigned Format, int Flags, int Size,
                  TColor GlowColor, TkBitmap8& Mask, const TkTextFont& Font = {});

}  // namespace skin

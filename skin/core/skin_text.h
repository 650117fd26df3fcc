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
};

// Text, or its longest prefix that fits MaxWidth with "..." added (removed whole characters,
// never parts of a UTF-8 sequence); empty for MaxWidth 0 or when not even "..." fits after one.
std::string CutTextToWidth(const std::string& Text, int MaxWidth, const std::function<int(const std::string&)>& Width);

// One pass of Text in Color over R (DrawText flags in Format).
void DrawArgbTextColor(TkBitmap32& Bmp, const std::string& Text, TRect R, unsigned Format, TColor Color,
                       const TkTextFont& Font = {});
// Text in a section's colours for the normal or hot state; with Outline each contour colour
// other than -1 is drawn first, shifted one pixel toward its side. Without a valid section the
// text is drawn once in FallbackColor.
void DrawArgbText(TkBitmap32& Bmp, const std::string& Text, bool Outline, TRect R, unsigned Format, int SectionIndex,
                  bool Hot, TkSkinManager* Manager, TColor FallbackColor = 0, const TkTextFont& Font = {});

}  // namespace skin

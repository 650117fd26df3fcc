#pragma once
// Push buttons with a glyph (the class library's bit button, or a native button showing a
// bitmap): the skinned button with the glyph laid out beside its caption.
#include "classlib/buttons.h"
#include "skin/forms/button_wnd.h"

namespace skin {

class TkcBitBtnWnd : public TkcBtnWnd {
public:
  using TkcBtnWnd::TkcBtnWnd;
  ~TkcBitBtnWnd() override { Leave(); }

  void DrawGlyph() override;
  TSize GlyphSize() override;
  TRect CaptionBounds() override;
  int MaxCaptionWidth() override;
  // Where the glyph goes (empty without a glyph).
  TRect GlyphRect();

private:
  // The class-library bit button that owns the window, or nil for a native button.
  TBitBtn* Owner() const;
};

// A class-library bitmap's pixels as a skin bitmap (32-bit pixels keep their alpha, others get
// an opaque one); empty for an empty bitmap.
TkBitmap32 GlyphBitmapPixels(TBitmap* Bmp);
// A glyph strip drawn for a button state at R's top-left of Dst: a single 32-bit image blends
// through its alpha channel, any other strip goes by state, pressed flag and enabling.
void DrawButtonGlyph(TBitmap* Glyph, int NumGlyphs, TkBitmap32& Dst, TRect R, bool Enabled, int State, bool Down);

}  // namespace skin

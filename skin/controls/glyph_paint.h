#pragma once
// The glyph drawing the skinned buttons share: a button's own strip bitmap or an image of an image
// list, for the button's look (0 normal, 1 hot or focused, 2 pressed or down, 3 default), into
// the control's cache bitmap (skinned painting) or onto any canvas (painting without a skin).
// Also the tool-bar glyph the tool-bar adapter paints, and the classes the dialog hook passes by.
#include <string>

#include "classlib/comctrls.h"
#include "classlib/graphics.h"
#include "classlib/imglist.h"
#include "classlib/toolbar.h"
#include "skin/core/common_data.h"

namespace skin {

// Disabled looks of a glyph, as bits (dgBlended and dgGrayed of skin/core/glyphs.h).
using TkDisabledGlyphKind = uint8_t;

// What a button hands the glyph painter.
struct TkButtonGlyphParams {
  TCustomImageList* Images = nullptr;
  TBitmap* Glyph = nullptr;
  int ImageIndex = -1;
  TRect GlyphRect;
  int NumGlyphs = 1;
  int Blend = 0;  // transparency percent
  bool Down = false;
  bool Grayed = false;
  int Look = 0;
  TkDisabledGlyphKind DisabledKind = 1;  // dgBlended
  bool Reflected = false;
  bool Enabled = true;
  TkCommonData* SkinData = nullptr;
  int ControlWidth = 0, ControlHeight = 0;
};

// Implemented by the push, bitmap and speed buttons.
class TkGlyphOwner {
public:
  virtual ~TkGlyphOwner() = default;
  virtual TkButtonGlyphParams GlyphParams() = 0;
};

int ImageListCount(const TCustomImageList* List);
// The tint of a glyph: the section colour (clBtnFace without a skin) for a grey look, else none.
TColor GlyphTintColor(const TkButtonGlyphParams& P);
// Draws the control's glyph; a nil Canvas means the skin data's cache bitmap. Controls that are
// no button draw nothing.
void DrawButtonGlyph(TControl* Control, TCanvas* Canvas);
void DrawButtonGlyph(const TkButtonGlyphParams& P, TCanvas* Canvas);

// The image of a tool button into Dest (the tool-bar adapter's bitmap). The class library's tool
// bar has no hot or disabled lists of its own: the adapter passes them when it has them.
void PaintToolButtonGlyph(TToolBar* ToolBar, TToolButton* Button, TCustomDrawState State, TkBitmap32& Dest,
                          TCustomImageList* HotImages = nullptr, TCustomImageList* DisabledImages = nullptr);
// Where PaintToolButtonGlyph puts the image; TextHeight is that of "A" in the bar's font.
TRect ToolButtonGlyphRect(bool ListStyle, bool ShowCaptions, bool DropDown, int ButtonWidth, int ButtonHeight,
                          int ImageWidth, int ImageHeight, int TextHeight, int Look);
int ToolButtonLook(TCustomDrawState State);

// The window classes that the dialog hook never gives a provider ("TApplication", "TfcPopup"),
// compared case-sensitively.
const std::vector<std::string>& NoProviderWindowClasses();
bool IsNoProviderWindowClass(const std::string& ClassName);

}  // namespace skin

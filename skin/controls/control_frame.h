#pragma once
// The frame every skinned control follows: it owns skin data (with a cache bitmap when it paints
// from one), answers the suite message before anything else, hands the other messages to the
// shared handler and only then to its standard control, composes its face in the cache only when
// the background changed and copies it to the screen. The pieces here are the ones every control
// shares; the order in which a message meets them is TkSkinned's (skinned.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "classlib/controls.h"
#include "classlib/sets.h"
#include "skin/core/bound_label.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_text.h"

namespace skin {

// How a disabled control looks: blended with the parent's background, turned grey, or both.
// The bits are the ones ApplyDisabledKind takes (1 blended, 2 grey).
enum class TkDisabledKindItem : uint8_t { dkBlended, dkGrayed };
using TkDisabledKind = TSet<TkDisabledKindItem>;
inline constexpr TkDisabledKind DefaultDisabledKind{TkDisabledKindItem::dkBlended};
inline uint8_t DisabledKindBits(TkDisabledKind Kind) { return uint8_t(Kind.Bits() & 3); }

// Makes the frame's published types known to reflection and layouts: the disabled kinds, the
// skin data classes and the bound label. Every control's registration calls it first.
void RegisterControlFrameTypes();

// True when LParam of a suite message names the manager the skin data follows.
bool FromOwnManager(const TkCommonData& Data, LPARAM LParam);

// The state a face is painted in: 1 hot or focused, else 0.
inline int FaceState(const TkCommonData& Data) { return Data.IsHotOrFocused() ? 1 : 0; }

// The control lies inside its parent's client rectangle, right and bottom edges included.
bool ControlInsideParent(const TControl* Control);

// The suite sub-commands every skinned control answers alike: a skin loaded by its own manager
// goes to the shared handler (true; false from another manager), and the control says it is
// skinned and which application it belongs to. Empty for the other sub-commands, which each
// control answers in its own way.
std::optional<bool> CommonSuiteAnswer(TkCommonData& Data, TMessage& Message);

// The suite sub-commands a framed control answers before anything else (skin applied, removed
// and refreshed from its own manager, "already skinned", "plain background", the background
// colour without a skin, the application object). True when processing ends here.
bool FrameSuiteCommand(TWinControl* Control, TkCommonData& Data, TMessage& Message);

// What a framed control does after its standard processing: repaints deferred by a parent's
// update, the frame after a resize, a fresh face after focus, text, font, visibility or enabled
// changes.
void FrameAfterStandard(TWinControl* Control, TkCommonData& Data, const TMessage& Message);

// Keeps a bound label beside its control: re-placed on size and position changes, shown,
// enabled and mirrored with it. Nothing while the bound label has no label.
void BoundLabelFollowUp(TkBoundLabel* Label, TControl* Control, TkDisabledKind Kind, const TMessage& Message);

// The cached paint of a framed window control into DC (0: the control's window DC, border
// included). PrepareCache rebuilds the face and answers false when the parent's background is not
// ready; ExcludeChildren clips children out of the target. With UseUrgent an urgent repaint keeps
// the old face; with PaintWhenSuspended painting goes on during a parent's update.
struct TkCachedPaint {
  std::function<bool()> PrepareCache;
  std::function<void(HDC)> ExcludeChildren;
  bool UseUrgent = true;
  bool PaintWhenSuspended = false;
  bool BeginEndPaint = true;
  // The border mask's see-through corners take the parent's background (not when no border
  // mask was painted).
  bool FillCorners = true;
};
void PaintCachedControl(TWinControl* Control, TkCommonData& Data, HDC DC, const TkCachedPaint& Steps);

// The parent's background under the control; false when the parent's is not ready yet.
bool ParentBackgroundReady(TControl* Control, TkcCacheInfo& Bg);
// Sizes the cache and paints the section into it over Bg: the whole item (background, corners,
// border mask) with WithBorder, else only the background.
void PaintFrameFace(TControl* Control, TkCommonData& Data, const TkcCacheInfo& Bg, int State, bool WithBorder);
// The disabled look over the finished face.
void ApplyFrameDisabledLook(TControl* Control, TkCommonData& Data, TkDisabledKind Kind, const TkcCacheInfo& Bg);

// A frame Width pixels wide around (0, 0, W, H) copied from the cache into DC.
void CopyCacheFrame(HDC DC, TkCommonData& Data, int W, int H, int Width);
// The whole cache (W x H from its top-left) into DC at (0, 0).
void CopyCacheToDc(HDC DC, TkCommonData& Data, int W, int H);

// Where the standard edit draws its single line inside a frame FrameWidth pixels wide (two
// pixels in, one down, the line in the middle of what is left): cached faces draw their text
// there, so that nothing moves when the standard edit takes over on focus or hover.
TRect StandardEditTextRect(int FrameWidth, int W, int H);

// Clips the children of Control out of DC, each moved by Shift.
void ExcludeChildRects(HDC DC, TWinControl* Control, int Shift);

// A caption the way a standard button draws it without a skin, transparent in Font: in the
// font's colour while enabled, else embossed (the highlight one pixel down and right, the shadow
// over it), so that a skinned button that lost its skin still looks like its standard one.
void DrawClassicCaption(HDC DC, TFont* Font, const std::string& Text, RECT R, UINT Format, bool Enabled);

// The size DrawText gives Text in Font with Flags in a rectangle Width wide (at least one pixel),
// measured on a scratch bitmap so that it needs no window; 0 x 0 for no text.
TSize MeasureDrawnText(TFont* Font, const std::string& Text, int Width, UINT Flags);

// The skin text font for a class-library font.
TkTextFont TextFontOf(const TFont* Font);
// Text with every letter replaced by the password character.
std::string MaskedText(const std::string& Text, char32_t PasswordChar);

// The control is being loaded, read or destroyed.
bool ControlLoading(const TComponent* C);
bool ControlDestroying(const TComponent* C);

}  // namespace skin

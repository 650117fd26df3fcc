#pragma once
// Small pieces the container and progress controls (group box, panels, progress bar, gauge,
// status bar) share: the control's font as a skin text font, the animation test, the state bits
// of the class library that the skinned paths read.
#include "classlib/controls.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_text.h"

namespace skin {

// The control's font as the skin's text painters take it.
TkTextFont BoxTextFont(const TFont* Font);
// True while a form show, hide or skin-change animation paints windows.
bool BoxAnimating();
bool BoxDesigning(const TComponent* C);
bool BoxLoading(const TComponent* C);
bool BoxDestroying(const TComponent* C);
// The sub-command of a suite message (high word of WParam).
inline uint16_t BoxSubCommand(const TMessage& M) { return uint16_t(uint32_t(M.WParam) >> 16); }
// A suite message about skins (1 to 3) from the control's own manager.
bool BoxFromOwnManager(const TMessage& M, const TkCommonData& Data);
// Whether both corners of the control lie inside its parent's client rectangle (a point on the
// right or bottom edge counts as inside when EdgesInside).
bool BoxInsideParent(TControl* C, bool EdgesInside);
// The skin data's section as the manager holds it, or nil.
const TkGeneralData* BoxSection(const TkCommonData& Data);

}  // namespace skin

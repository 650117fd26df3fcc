#pragma once
// Small pieces the container and progress controls (group box, panels, progress bar, gauge,
// status bar) share beyond the control frame's: the animation test, design time, the suite
// sub-command of a message, the control's section, corner tests against the parent.
#include "classlib/controls.h"
#include "skin/controls/control_frame.h"
#include "skin/core/common_data.h"

namespace skin {

// True while a form show, hide or skin-change animation paints windows.
bool BoxAnimating();
bool BoxDesigning(const TComponent* C);
// The sub-command of a suite message (high word of WParam).
inline uint16_t BoxSubCommand(const TMessage& M) { return uint16_t(uint32_t(M.WParam) >> 16); }
// Whether both corners of the control lie inside its parent's client rectangle, a point on the
// right or bottom edge counting as outside (ControlInsideParent counts it as inside).
bool BoxStrictlyInsideParent(TControl* C);
// The skin data's section as the manager holds it, or nil.
const TkGeneralData* BoxSection(const TkCommonData& Data);

}  // namespace skin

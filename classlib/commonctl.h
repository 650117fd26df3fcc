#pragma once
// What the common-control wrappers share: the custom-draw stages and item states their
// OnAdvancedCustomDraw events report, and the redraw lock of the list and tree views' item lists.
#include "classlib/controls.h"
#include "classlib/sets.h"

enum class TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum class TCustomDrawStateItem { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot };
using TCustomDrawState = TSet<TCustomDrawStateItem>;

// Item lists of the list and tree views stop the control's painting while they are updated and
// repaint it once when the outermost update ends.
void BeginRedrawLock(TWinControl* Owner, int& Depth);
void EndRedrawLock(TWinControl* Owner, int& Depth);

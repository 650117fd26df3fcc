#pragma once
// A skinned control's own item painted from its skin data: its section's background (or its
// custom colour) over the parent's background, the corner images and the border mask, then the
// control's hue offset and saturation change.
#include "skin/core/common_data.h"

namespace skin {

// The section background of the control (its texture indexes; the owner's colour when it asks
// for a custom colour).
void PaintSkinDataBackground(const TkCommonData& Data, const TkcCacheInfo& BgInfo, int State, TRect R, TPoint Offset,
                             TkBitmap32& Bmp);
// Background, corner images, border mask (not in state 0 when the mask's draw mode says so), then
// the control's hue and saturation over the whole bitmap.
void PaintSkinDataItem(const TkCommonData& Data, const TkcCacheInfo& BgInfo, int State, TRect R, TPoint Offset,
                       TkBitmap32& Bmp, bool FillCorners);
// The same over the parent's background asked for first; false, painting nothing, when the
// parent's background is not ready (or the control cannot be painted).
bool PaintSkinDataOverParent(TkCommonData& Data, int State, TRect R, TPoint Offset, TkBitmap32& Bmp, bool FillCorners);

}  // namespace skin

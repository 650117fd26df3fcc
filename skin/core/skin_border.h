#pragma once
// The frame of a container control painted from its section's border mask into its cache
// bitmap (with an inner solid frame and the client rectangle left inside), and the transparent
// corners of border images filled with what the parent shows behind them.
#include "platform/gdi/gdi.h"
#include "skin/core/common_data.h"

namespace skin {

// Border of SkinData's section for State into R of the cache bitmap, an inner solid frame
// FrameWidth thick in the control's background colour, ClientRect set to what is left inside;
// the frame is then copied to Dc (with FrameWidth 0 the caller copies the cache itself). Without
// a border mask a solid frame of FrameWidth goes straight into Dc and ClientRect is kept.
void PaintSkinBorder(HDC Dc, TRect R, int FrameWidth, TkCommonData& SkinData, int State, TRect& ClientRect);

// Corner selection bits of FillControlCorners.
inline constexpr uint8_t CornerTopLeft = 1, CornerBottomLeft = 2, CornerTopRight = 4, CornerBottomRight = 8;
inline constexpr uint8_t AllCorners = CornerTopLeft | CornerBottomLeft | CornerTopRight | CornerBottomRight;

// Puts the parent's background into the transparent corner pixels that the border mask left in
// the control's cache bitmap (the mask's corner kind must ask for it).
void FillControlCorners(TkCommonData& Data, int State, uint8_t Corners);
// One corner of a border image without a mask half: magenta pixels of the inclusive SrcRect of
// Src take the background at cache position (CacheX + i, CacheY + j).
void FillKeyedCornerFromBg(const TkBitmap32& Src, int CacheX, int CacheY, TRect SrcRect, const TkcBackgroundInfo& Bg,
                           TkBitmap32& Cache);
// One corner of a border image with a mask half (half-open rectangles).
void FillMaskedCornerFromBg(TRect DstRect, TRect SrcRect, const TkBitmap32& Src, const TkcBackgroundInfo& Bg,
                            TkBitmap32& Cache);
// Where the border image is magenta (alpha ignored) in one corner of a window's cache bitmap,
// the pixel of Src at the same offset from SrcPoint is taken. Without a mask (MaskIndex -1) the
// destination's own magenta pixels decide; Corner is a hit-test code (13, 14, 16, 17).
void FillFormCorner(TkBitmap32& Dst, const TkBitmap32& Src, TRect DstRect, TPoint SrcPoint, int MaskIndex,
                    const TkSkinManager* Manager, int Corner);

}  // namespace skin

#pragma once
// Painting a skin into 32-bit bitmaps: nine-slice masks, texture fills and whole section items
// (background colour, gradient and texture over the parent's background, corner images, border).
#include "platform/gdi/gdi.h"
#include "skin/core/skin_manager.h"

namespace skin {

// The nine pieces of frame State of Mask into R (corners kept, sides and centre repeated or
// stretched, centre only when the mask asks for it).
void PaintMaskNineSlice(TkBitmap32& Dst, TRect R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int State,
                        bool FillCorners);
// Stretches an image piece through its mask piece MaskOffset rows below it (0: no mask) onto the
// destination rectangle; shrinking pieces and smooth centres are resampled (Mitchell).
// Argb keeps and builds the destination alpha (Hermite resampling, the mask's red channel).
void StretchMaskedPiece(int DstX, int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW, int SrcH, TkBitmap32& Dst,
                        const TkBitmap32& Src, int MaskOffset, bool Smooth, bool Argb = false);
// The nine-slice twin for 32-bit targets whose alpha matters (layered windows): magenta corners
// always take the background, masked pieces build alpha.
void PaintMaskNineSliceArgb(TkBitmap32& Dst, TRect R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int State);
// An image area through its mask half, building alpha: mask 0 shows the image at alpha 255.
void BlendImageByMaskArgb(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32& Src,
                          const TkcCacheInfo& BgInfo, int MaskRectHeight);
// Draws one frame of an image region (glyph) at (X, Y); masks with a mask half blend through it,
// keyed ones show the background where magenta. Mode 1 is the normal look, any other the
// disabled one (the glyph shows faintly). Parts left of or above Dst are cut off.
void DrawMaskGlyph(TkBitmap32& Dst, int X, int Y, const TkMaskData& Mask, int State, const TkcCacheInfo& BgInfo,
                   int Mode = 1);
// The masked copy under DrawMaskGlyph (inclusive rectangles): each channel weighted by the mask
// pixel below the image (raised by 100 in the disabled look), alpha grown toward opaque; a mask
// without a mask half copies everything but magenta.
void BlendGlyphByMask(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkBitmap32& Src, int Mode,
                      const TkMaskData& Mask);

// SrcRect of Src onto DstRect of Dst as nine pieces. Margins give the corners' extent, BandWidths
// how thick the band along each edge is (corners become L-shaped where it is thinner); each side
// is tiled (SideModes field 0) or stretched (1) or left out; the centre, with DrawCenter, tiled
// (CenterMode 0) or stretched (1).
void CopyNineSliceBitmap(TkBitmap32& Dst, const TkBitmap32& Src, TRect DstRect, TRect SrcRect, TRect Margins,
                         TRect BandWidths, TRect SideModes, int CenterMode, bool DrawCenter);

// Fills R with the texture by fill mode; R comes back as the part left uncovered or (-1,-1,-1,-1).
void FillRectWithTexture(TkBitmap32& Bmp, TRect& R, const TkBitmap32* Graphic, const TkMaskData* Mask,
                         int FillMode);
// One tile of a masked texture from the master bitmap: image pixels through the mask half below
// them; magenta pixels take the background (or its fill colour) where one is known.
void BlendTextureTileByMask(TRect DstRect, TRect SrcRect, TkBitmap32& Dst, const TkcCacheInfo& BgInfo,
                            const TkMaskData& Mask);
void PaintMaskedTexture(TkBitmap32& Bmp, TRect& R, const TkcCacheInfo& BgInfo, const TkMaskData& Mask, int FillMode);

// Section painters (Manager nil: the default manager).
void PaintSectionBackground(int SectionIndex, const std::string& SectionName, const TkcCacheInfo& BgInfo, int State,
                            TRect R, TPoint Offset, TkBitmap32& Bmp, TkSkinManager* Manager, int PatternIndex = -1,
                            int HotPatternIndex = -1, TColor CustomColor = clSkinKey);
void PaintSectionItem(int SectionIndex, const std::string& SectionName, const TkcCacheInfo& BgInfo, int State,
                      TRect R, TPoint Offset, TkBitmap32& Bmp, TkSkinManager* Manager, int PatternIndex = -1,
                      int HotPatternIndex = -1);
// Finds the section by Name (AltName when Name is missing) and paints it over all of Bmp, over
// a background of FillColor, or, with a device context, over the area of Dc at DcOrigin (copied
// into Bmp first); answers the section index.
int PaintSectionByName(TkBitmap32& Bmp, const std::string& Name, const std::string& AltName, int State,
                       TkSkinManager* Manager, TColor FillColor, HDC Dc = nullptr, TPoint DcOrigin = TPoint(0, 0));
// The background of a section for one piece of a larger area (scroll-bar parts and the like): the
// normal or hot values, the texture only from the given mask index, the background mixed in with
// weight T x 255 div 100.
void PaintSectionBackgroundPart(int SectionIndex, int PatternIndex, int HotPatternIndex, const std::string& SectionName,
                                const TkcCacheInfo& BgInfo, bool Hot, TRect R, TPoint Offset, TkBitmap32& Bmp,
                                TkSkinManager* Manager);
// That background, then the given border mask (FillCorners).
void PaintSectionWithBorder(int SectionIndex, int BorderMaskIndex, int PatternIndex, int HotPatternIndex,
                            const std::string& SectionName, TkcCacheInfo& BgInfo, int State, TRect R, TPoint Offset,
                            TkBitmap32& Bmp, TkSkinManager* Manager);
// A section item painted through a temporary bitmap of R's size onto R of a device context.
void PaintSectionToDc(int SectionIndex, const std::string& SectionName, const TkcCacheInfo& BgInfo, int State, TRect R,
                      TPoint Offset, HDC Dc, TkSkinManager* Manager);

// A whole section (background layers, then the border mask) into a 32-bit bitmap with alpha;
// premultiplied when R covers the bitmap (ready for a layered window).
void PaintSectionArgb(int SectionIndex, int State, TRect R, TkBitmap32& Dst, TkSkinManager* Manager);
void PaintSectionBackgroundArgb(int SectionIndex, int BgState, TRect R, TkBitmap32& Dst, TkSkinManager* Manager,
                                TColor ColorOverride);

// A border mask nine-sliced over the whole of Dst (the button face), blending through the mask
// half; the magenta pixels of the corners are left alone and cut out of Region (when given).
void BlendMaskNineSlice(TkBitmap32& Dst, HRGN Region, bool FillCentre, int State, const TkMaskData& Mask);
// Its margin rule: both margins lose half the excess, an odd size takes one more off the right.
void BlendMaskNineSliceMargins(int W, int H, int& WL, int& WT, int& WR, int& WB);

// Text colour of a section for a state (the hot colours for states above 0 when it has them).
TColor SectionFontColor(const TkSkinManager& M, int SectionIndex, int State);

}  // namespace skin

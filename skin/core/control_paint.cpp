/*
 * Builds a control's picture in a bitmap in layers: the section background first, then corner
 * images and border mask, which blend with what lies beneath them. PaintSkinDataItem takes the
 * parent's background from its caller and ends with the colour changes, while
 * PaintSkinDataOverParent asks the parent itself and reports whether it painted. Both must pass
 * Paintable before they dereference the manager or index its section list.
 */
#include "skin/core/control_paint.h"

#include <algorithm>

#include "skin/core/colors.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// Right and Bottom are exclusive, so a bitmap 100 wide accepts R.Right = 100 and refuses 101.
bool Paintable(const TkCommonData& Data, TRect R, const TkBitmap32& Bmp) {
  const TkSkinManager* M = Data.SkinManager();
  return !Bmp.Empty() && M && M->IsSectionIndexValid(Data.SectionIndex) && R.Bottom <= Bmp.Height() &&
         R.Right <= Bmp.Width() && R.Left >= 0 && R.Top >= 0;
}

// The four corner images at R's corners, each over the bitmap itself as its background.
void PaintCorners(const TkSkinManager& M, const TkGeneralData& g, int State, TRect R, TkBitmap32& Bmp) {
  // The corners blend with the pixels already in Bmp, so the background has to be there before
  // this runs.
  const TkcCacheInfo own = BuildCacheInfo(&Bmp, 0, 0);
  const int corners[4] = {g.ImgTL, g.ImgTR, g.ImgBL, g.ImgBR};
  for (int c = 0; c < 4; ++c) {
    if (!M.IsMaskIndexValid(corners[c])) continue;
    const TkMaskData& m = M.ma()[size_t(corners[c])];
    // Bit 0 of c picks the right edge and bit 1 the bottom: with R = (0, 0, 100, 40) and an 8 x 8
    // image, c = 3 lands at (92, 32).
    const int w = MaskImageWidth(m), h = MaskImageHeight(m);
    DrawMaskGlyph(Bmp, (c % 2) ? R.Right - w : R.Left, (c / 2) ? R.Bottom - h : R.Top, m, State, own);
  }
}

// The control's border mask; false when it has none to paint in this state.
bool PaintBorder(const TkCommonData& Data, const TkSkinManager& M, const TkcCacheInfo& Bg, int State, TRect R,
                 TkBitmap32& Bmp, bool FillCorners) {
  if (!M.IsMaskIndexValid(Data.BorderMaskIndex)) return false;
  const TkMaskData& m = M.ma()[size_t(Data.BorderMaskIndex)];
  // The false result also matters to PaintSkinDataItem, which may then skip the colour changes.
  if (State == 0 && (m.PieceMode & 2)) return false;
  PaintMaskNineSlice(Bmp, R, Bg, m, State, FillCorners);
  return true;
}

}  // namespace

void PaintSkinDataBackground(const TkCommonData& Data, const TkcCacheInfo& BgInfo, int State, TRect R, TPoint Offset,
                             TkBitmap32& Bmp) {
  TkSkinManager* M = Data.SkinManager();
  if (!M || !M->IsSectionIndexValid(Data.SectionIndex)) return;
  // clSkinKey is what goes down when the control has no colour of its own.
  TColor custom = clSkinKey;
  if (Data.CustomColor && Data.HostControl) custom = TColor(ColorToRGB(Data.HostControl->Color()));
  PaintSectionBackground(Data.SectionIndex, Data.SkinSection(), BgInfo, State, R, Offset, Bmp, M, Data.TextureIndex,
                         Data.HotTextureIndex, custom);
}

void PaintSkinDataItem(const TkCommonData& Data, const TkcCacheInfo& BgInfo, int State, TRect R, TPoint Offset,
                       TkBitmap32& Bmp, bool FillCorners) {
  if (!Paintable(Data, R, Bmp)) return;
  TkSkinManager& M = *Data.SkinManager();
  const TkGeneralData& g = M.gd()[size_t(Data.SectionIndex)];
  // Keeps the state inside the section's range: with 3 states, 5 becomes 2 and -1 becomes 0.
  State = std::max(0, std::min(State, g.States - 1));
  PaintSkinDataBackground(Data, BgInfo, State, R, Offset, Bmp);
  // The background painter got Offset as an argument, but PaintBorder has none, so a copy of the
  // record is moved instead: X = 10 with Offset.X = 5 gives 15.
  TkcCacheInfo bg = BgInfo;
  bg.X += Offset.X;
  bg.Y += Offset.Y;
  PaintCorners(M, g, State, R, Bmp);
  const bool border = PaintBorder(Data, M, bg, State, R, Bmp, FillCorners);
  // A partly transparent item without a border keeps the parent's colours.
  if (!border && g.Props[size_t(std::min(State, 1))].Transparency != 0) return;
  if (Data.HUEOffset != 0) ShiftBitmapHue(Bmp, Data.HUEOffset);
  if (Data.Saturation != 0) AdjustBitmapSaturation(Bmp, Data.Saturation);
}

bool PaintSkinDataOverParent(TkCommonData& Data, int State, TRect R, TPoint Offset, TkBitmap32& Bmp, bool FillCorners) {
  if (!Paintable(Data, R, Bmp)) return false;
  TkcBackgroundInfo info;
  if (Data.HostControl) QueryParentBackground(info, Data.HostControl->Parent(), false);
  if (info.Kind == 3) return false;
  TkSkinManager& M = *Data.SkinManager();
  const TkGeneralData& g = M.gd()[size_t(Data.SectionIndex)];
  State = std::max(0, std::min(State, g.States - 1));
  TkcCacheInfo bg = BackgroundToPaintInfo(info);
  PaintSkinDataBackground(Data, bg, State, R, Offset, Bmp);
  bg.X += Offset.X;
  bg.Y += Offset.Y;
  PaintBorder(Data, M, bg, State, R, Bmp, FillCorners);
  PaintCorners(M, g, State, R, Bmp);
  return true;
}

}  // namespace skin

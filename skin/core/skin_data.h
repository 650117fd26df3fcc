#pragma once
// The tables a loaded skin becomes: skin-wide values, one record per section, the image masks cut
// from the master bitmap or from files of their own, and large textures.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "skin/core/gradients.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

class TkSkinManager;

struct TkSkinData {
  std::string SkinFolder;
  bool Active = false;
  double Version = 0;
  std::string Author, Description;
  TColor Shadow1Color = 0;
  int16_t Shadow1Offset = 0, Shadow1Blur = -1, Shadow1Transparency = 0;
  int16_t BorderWidth = 4, TitleHeight = 30, MaxTitleHeight = 30;
  int16_t FormOffset = 4, AlignOffset = 0, CenterOffset = 0, BorderMode = 0;
  TColor BorderColor = 0;
  int16_t BISpace = 0, BIVertAlign = 0, BIRight = 0, BILeft = 0, BITop = 0, BIKeepHue = 0;
  int16_t CloseGlow = 0, CloseGlowMargin = 0, MaxGlow = 0, MaxGlowMargin = 0, MinGlow = 0, MinGlowMargin = 0;
  bool AeroBlur = false;
  int32_t ExtShadow = 0;
};

using TkFontColors = std::array<TColor, 5>;  // text, then outline left, top, right, bottom (-1 none)

struct TkGenState {
  TColor Color = 0;
  TkFontColors FontColor{0, -1, -1, -1, -1};
  int32_t GradientPercent = 0;
  std::string GradientData;
  TkGradArray GradientArray;
  int32_t ImagePercent = 0;
  int32_t TextureIndex = -1;
  TColor TextGlowColor = 0;
  uint8_t TextGlowSize = 0;
  int32_t Transparency = 0;
};

// The most states a section can have: a state stands for one frame of a border mask, and states
// beyond a mask's frames paint its last frame.
inline constexpr int32_t MaxSectionStates = 16;

struct TkGeneralData {
  std::string ParentClass;
  std::string SectionName;
  int32_t States = 3;
  std::array<TkGenState, 2> Props;
  bool GiveOwnFont = false, ReservedBoolean = false, ShowFocus = false;
  int32_t Glow = 0, GlowMargin = 0;
  int32_t FrameMaskIndex = -1, ImgTL = -1, ImgTR = -1, ImgBL = -1, ImgBR = -1;
  int32_t TextureIndex = -1;
  TColor Color = 0xFFFFFF;
  int32_t Transparency = 0, GradientPercent = 0;
  std::string GradientData = " ";
  TkGradArray GradientArray;
  int32_t ImagePercent = 0;
  TkFontColors FontColor{0, -1, -1, -1, -1};
  TColor HotColor = 0xFFFFFF;
  int32_t HotTransparency = 0, HotGradientPercent = 0;
  std::string HotGradientData;
  TkGradArray HotGradientArray;
  int32_t HotImagePercent = 0;
  TkFontColors HotFontColor{0, -1, -1, -1, -1};
  bool FadingEnabled = false;
  int32_t FadingIterations = 5;
  TColor HotTextGlowColor = 0xFFFFFF, TextGlowColor = 0xFFFFFF;
  uint8_t HotTextGlowSize = 0, TextGlowSize = 0;
};

struct TkMaskData {
  std::shared_ptr<TkBitmap32> OwnBitmap;  // nil: a region of the master bitmap
  std::string SectionName, KeyName;
  TRect SourceRect;
  int16_t FrameCount = 1, MaskRows = 0, SliceWidth = 0, PieceMode = 0;
  uint8_t ImageKind = 0;  // 0 border mask, 1 texture, 2 image region
  TkSkinManager* OwnerManager = nullptr;
  int16_t ML = 0, MT = 0, MR = 0, MB = 0;
  int16_t CornerKind = 0;
};

struct TkPatternData {
  std::shared_ptr<TkBitmap32> Image;  // the decoded texture
  std::string SectionName, KeyName;   // upper-cased
};

int MaskImageWidth(const TkMaskData& M);
int MaskImageHeight(const TkMaskData& M);

}  // namespace skin

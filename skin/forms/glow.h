#pragma once
// Glow windows: a soft halo from the skin's glow mask, shown in a click-through layered window
// just above the form while the mouse is over a control or a title button. Without a compositor
// there are no layered windows and so no glow.
#include <string>
#include <vector>

#include "skin/core/skin_manager.h"

namespace skin {

// Where the glow window goes and how much of its image is cut away, for a control at
// ControlRect (screen) of which VisibleRect (its own coordinates) shows.
struct TkcGlowPlacement {
  int X = 0, Y = 0, W = 0, H = 0;
  int CutLeft = 0, CutTop = 0;
};
TkcGlowPlacement GlowPlacement(const TRect& ControlRect, const TRect& VisibleRect, int ML, int MT, int MR, int MB,
                               int Inset);

class TkcGlowEffect {
public:
  TkcGlowEffect() = default;
  ~TkcGlowEffect();
  void ShowGlow(const TRect& ControlRect, const TRect& VisibleRect, HWND Wnd);

  TkSkinManager* SkinManager = nullptr;
  int32_t GlowMaskIndex = -1;
  int32_t GlowInset = 0;
  HWND GlowWindow = nullptr;
};

// Every glow; an index identifies a glow to its owner until FreeAllGlowEffects empties the list.
const std::vector<TkcGlowEffect*>& GlowEffects();
// The new glow's index, or -1 without layered windows or without the mask "<MaskName>0".
int CreateGlowEffect(const TRect& ControlRect, const TRect& VisibleRect, const std::string& Section,
                     const std::string& MaskName, int Margin, uint8_t Alpha, HWND Wnd, TkSkinManager* Manager);
void FreeGlowEffect(int& Index);
void FreeAllGlowEffects();
// Fills the skin core's glow services.
void RegisterGlowServices();

}  // namespace skin

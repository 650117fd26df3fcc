#pragma once
// Title-button fades, shared by the skinned forms' frames and the skinned dialog frame: the steps
// of a button's fade between two looks, and the layered windows that show the new look over the
// old one while a fade runs (only where layered windows are composed; elsewhere the new look is
// painted into the frame at once).
#include <functional>
#include <map>
#include <memory>

#include "skin/core/animations.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_manager.h"

namespace skin {

// The fade of one title button between its looks (12 ms steps). Start mirrors a new or a
// retargeted fade; each call answers the alpha of the frame it shows, -1 for none.
class TkcTitleFade {
public:
  bool Running() const { return FExists; }
  int TargetState() const { return FTarget; }
  int AlphaStep() const { return FSteps > 0 ? 255 / FSteps : 0; }
  // State 1 fades in over 10 steps, 2 in one step, 0 fades out over 10 steps.
  int Start(int State, int Steps, bool FadeIn);
  // One timer tick: the alpha shown, -1 when nothing changes; Finished tells the timer to stop.
  int Tick(bool& Finished);
  void Reset() { *this = TkcTitleFade(); }
  bool TimerOn() const { return FTimer; }

private:
  int ChangeState(int State, bool FadeIn);
  bool FExists = false, FFadingIn = false, FTimer = false;
  int FStep = 0, FSteps = 0, FTarget = 0;
};

// A button's fade window: the layered window and the look it shows.
struct TkcButtonFadeWindow {
  std::unique_ptr<TkLayeredOverlay> Window;
  int FaceState = 1;
};

// The fade windows of one frame's title buttons, by hit code.
class TkcTitleFadeWindows {
public:
  // The window that shows the frame Alpha of a button's fade while its state is State, or null
  // when the look goes straight into the frame instead (no layered windows, no frame to show
  // (Alpha < 0), or the new look reached: State not 0 at full alpha); then the button's window
  // goes. A window takes the state it shows from a State other than 0.
  TkcButtonFadeWindow* FrameWindow(int Code, int State, int Alpha);
  // Shows Face, made opaque, in the window at ScreenRect just above InsertAfter with Alpha.
  static void Show(TkcButtonFadeWindow& Window, TkBitmap32& Face, const TRect& ScreenRect, HWND InsertAfter, int Alpha);
  void Drop(int Code) { FWindows.erase(Code); }
  void Clear() { FWindows.clear(); }
  // The layered window of a running fade and its alpha; null without one.
  HWND WindowOf(int Code, int* Alpha = nullptr) const;

private:
  std::map<int, TkcButtonFadeWindow> FWindows;
};

// A button's face for its fade window: the Piece of the clean title Background under it with the
// mask's image of FaceState.
TkBitmap32 TitleButtonFace(const TkBitmap32& Background, const TRect& Piece, const TkMaskData& Mask, int FaceState);

// One timer step of a button's fade: Show(alpha) for a new frame and Show(-1) when the fade ended;
// a fully hot button (State 1) whose fade only watches the mouse gets Leave() once CursorOver()
// is false. True while the fade still needs its timer.
bool StepTitleFade(TkcTitleFade& Fade, int State, const std::function<bool()>& CursorOver,
                   const std::function<void(int)>& Show, const std::function<void()>& Leave);

// The glow window round a hot close, maximize or minimize button (hit codes 20, 9, 8) of the
// window Wnd: shown while State is 1, the skin's BICON*GLOW of the button is above 0, glowing is
// allowed (a compositor) and Shown holds; the halo is the GLOBALINFO mask named after the button's
// Image ("<image>GLOW0"), pulled in by BICON*GLOWMARGIN round the button's Rect (window
// coordinates). Any other state lets GlowIndex's glow go.
void UpdateTitleButtonGlow(TkSkinManager* M, HWND Wnd, int Code, int State, const TRect& Rect, int Image, bool Shown,
                           int32_t& GlowIndex);
// Lets the glow go (GlowIndex -1 after).
void FreeTitleButtonGlow(int32_t& GlowIndex);

}  // namespace skin

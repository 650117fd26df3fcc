/*
 * Steps a title button's fade and shows each frame in a layered overlay over the button, and keeps
 * a glow for the hot button. A fade object only computes alphas: Start or ChangeState sets the
 * direction, then StepTitleFade ticks it and hands each alpha to the caller's Show callback. An
 * alpha of -1 means there is nothing to draw. The overlays are kept by button code, apart from the
 * fade state.
 */
#include "skin/forms/title_fade.h"

#include <algorithm>

#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"

namespace skin {

int TkcTitleFade::ChangeState(int State, bool FadeIn) {
  if (State == FTarget) return -1;
  FTarget = State;
  int alpha;
  // FStep is the step the next tick shows. Fading in, step 1 is returned here, so 2 is stored;
  // fading out, the stored step is one past the last shown, so it is lowered first.
  if (State != 0) {
    FStep = 1;
    FFadingIn = FadeIn;
    alpha = std::min(AlphaStep(), 255);
    FStep = 2;
  } else {
    FFadingIn = false;
    --FStep;
    alpha = std::min(AlphaStep(), 255);
  }
  FTimer = FSteps > 1;
  return alpha;
}

int TkcTitleFade::Start(int State, int Steps, bool FadeIn) {
  if (!FExists) {
    FExists = true;
    FTimer = false;
    FSteps = Steps;
    FStep = 0;
    FTarget = 0;
    FFadingIn = false;
    return ChangeState(State, true);
  }
  if (FadeIn) FTarget = State;
  FSteps = Steps;
  FFadingIn = FadeIn;
  FTimer = true;
  // State 2 skips the ramp: with FStep equal to FSteps, the next fade-in tick returns 255.
  if (State == 2) FStep = FSteps;
  return -1;
}

// With 4 steps, after Start has returned step 1, fade-in ticks give steps 2 and 3, then 255, then
// -1 with the timer still on. A fade-out from there gives steps 4 to 1, then finishes.
int TkcTitleFade::Tick(bool& Finished) {
  Finished = false;
  if (!FTimer) {
    Finished = true;
    return -1;
  }
  if (FFadingIn) {
    if (FSteps > 0 && FStep < FSteps) {
      const int a = std::max(std::min(AlphaStep() * FStep, 255), 0);
      ++FStep;
      return a;
    }
    if (FSteps != -1) {
      FSteps = -1;
      return 255;
    }
    return -1;  // complete: the caller only watches the mouse
  }
  if (FStep > 0) {
    const int a = std::min(AlphaStep() * FStep, 255);
    --FStep;
    return a;
  }
  FTarget = -1;
  FTimer = false;
  Finished = true;
  return -1;
}

TkcButtonFadeWindow* TkcTitleFadeWindows::FrameWindow(int Code, int State, int Alpha) {
  // Full alpha ends the overlay only for a nonzero state; a fade to state 0 may begin at 255 and
  // still needs its window.
  const bool reached = Alpha < 0 || (State != 0 && Alpha >= 255);
  if (!LayeredWindowsAvailable() || reached) {
    FWindows.erase(Code);
    return nullptr;
  }
  TkcButtonFadeWindow& w = FWindows[Code];
  // State 0 leaves FaceState alone, so a fade-out keeps showing the last face.
  if (State != 0) w.FaceState = State;
  return &w;
}

void TkcTitleFadeWindows::Show(TkcButtonFadeWindow& Window, TkBitmap32& Face, const TRect& ScreenRect, HWND InsertAfter,
                               int Alpha) {
  SetArgbRectAlpha(Face, TRect(0, 0, Face.Width(), Face.Height()), 255, false);
  if (!Window.Window) Window.Window = std::make_unique<TkLayeredOverlay>();
  Window.Window->Place(ScreenRect, InsertAfter);
  Window.Window->Update(Face, uint8_t(std::clamp(Alpha, 0, 255)));
}

HWND TkcTitleFadeWindows::WindowOf(int Code, int* Alpha) const {
  auto it = FWindows.find(Code);
  if (it == FWindows.end() || !it->second.Window) return nullptr;
  if (Alpha) *Alpha = it->second.Window->LastAlpha();
  return it->second.Window->Handle();
}

TkBitmap32 TitleButtonFace(const TkBitmap32& Background, const TRect& Piece, const TkMaskData& Mask, int FaceState) {
  TkBitmap32 face(std::max<int>(0, Piece.Width()), std::max<int>(0, Piece.Height()));
  CopyRect(face, 0, 0, Background, Piece);
  // A state beyond the mask's frames uses the last one: state 3 with 3 frames draws frame 2.
  DrawMaskGlyph(face, 0, 0, Mask, std::min(FaceState, Mask.FrameCount - 1), BuildCacheInfo(&face, 0, 0), 1);
  return face;
}

bool StepTitleFade(TkcTitleFade& Fade, int State, const std::function<bool()>& CursorOver,
                   const std::function<void(int)>& Show, const std::function<void()>& Leave) {
  if (!Fade.TimerOn()) return false;
  bool finished = false;
  const int alpha = Fade.Tick(finished);
  if (alpha >= 0) Show(alpha);
  if (finished) {
    Show(-1);
    return false;
  }
  if (alpha < 0 && State == 1 && !CursorOver()) {
    Leave();
    // Leave may start a fade-out, so the timer is asked again.
    return Fade.TimerOn();
  }
  return true;
}

void UpdateTitleButtonGlow(TkSkinManager* M, HWND Wnd, int Code, int State, const TRect& Rect, int Image, bool Shown,
                           int32_t& GlowIndex) {
  if (!M) return FreeTitleButtonGlow(GlowIndex);
  const TkSkinData& sd = M->SkinData();
  const int size = Code == HTCLOSE ? sd.CloseGlow : Code == HTMAXBUTTON ? sd.MaxGlow : Code == HTMINBUTTON ? sd.MinGlow : 0;
  const int margin = Code == HTCLOSE       ? sd.CloseGlowMargin
                     : Code == HTMAXBUTTON ? sd.MaxGlowMargin
                     : Code == HTMINBUTTON ? sd.MinGlowMargin
                                           : 0;
  if (State == 1 && size > 0 && Shown && M->IsMaskIndexValid(Image) && M->Effects.AllowGlowing()) {
    if (GlowIndex < 0 && SkinServices().CreateGlowEffect) {
      RECT wr{};
      GetWindowRect(Wnd, &wr);
      // Rect is relative to the window: with the window at (100, 50), a left top of (10, 4)
      // becomes (110, 54) on screen.
      const TRect r(wr.left + Rect.Left, wr.top + Rect.Top, wr.left + Rect.Right, wr.top + Rect.Bottom);
      GlowIndex = SkinServices().CreateGlowEffect(r, TRect(0, 0, r.Width(), r.Height()), "GLOBALINFO", M, Wnd, 255, margin,
                                                  M->ma()[size_t(Image)].KeyName + "GLOW");
    }
    return;
  }
  FreeTitleButtonGlow(GlowIndex);
}

void FreeTitleButtonGlow(int32_t& GlowIndex) {
  if (GlowIndex >= 0 && SkinServices().FreeGlowEffect) SkinServices().FreeGlowEffect(GlowIndex);
  GlowIndex = -1;
}

}  // namespace skin

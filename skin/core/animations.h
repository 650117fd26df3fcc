#pragma once
// Show, hide and change animations: a snapshot painted into a 32-bit bitmap is shown in an
// overlay whose constant alpha (and, for atAero, the drawn size) changes every 12 ms. The overlay
// is a seam: layered windows of the display layer where it has them; where it has none, the
// change animation falls back to cross-fading the pixels of a cover window and show and hide
// animations are not played.
#include <functional>
#include <memory>

#include "classlib/forms.h"
#include "skin/core/provider_link.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_effects.h"
#include "skin/core/threaded_timer.h"

namespace skin {

// Set while a show, hide-start or change animation runs; painters skip work meanwhile.
extern bool AnimationRunning;

// Sets AnimationRunning for a scope and clears it on every way out, early ends included.
class TkAnimationScope {
public:
  TkAnimationScope() { AnimationRunning = true; }
  ~TkAnimationScope() { AnimationRunning = false; }
  TkAnimationScope(const TkAnimationScope&) = delete;
  TkAnimationScope& operator=(const TkAnimationScope&) = delete;
};

// The window an animation draws into.
class TkAnimOverlay {
public:
  virtual ~TkAnimOverlay() = default;
  // Shows Frame with the constant alpha (a layered window update).
  virtual void Update(const TkBitmap32& Frame, uint8_t Alpha) = 0;
  // A W x H picture of the overlay's own that frames may be painted into before Update shows it
  // (no copy per frame); null when the overlay keeps none.
  virtual TkBitmap32* FrameBuffer(int /*W*/, int /*H*/) { return nullptr; }
};

// One pass of an animation: the constant alpha and, for atAero, where the snapshot is drawn.
struct TkAnimPass {
  uint8_t Alpha = 0;
  bool Zoomed = false;
  TRect Rect;
};

// The passes of a show animation (Steps = Time div 12, Steps + 1 passes; the dialog variant
// steps by Alpha / (Steps + 1)); empty when Steps is 0 (the overlay starts at full alpha).
std::vector<TkAnimPass> ShowAnimationPasses(int Time, uint8_t Alpha, TkcAnimType Mode, int W, int H, bool Dialog);
// The passes of a hide animation (fading from StartAlpha to 0; atAero shrinks toward 1/8).
std::vector<TkAnimPass> HideAnimationPasses(int Time, uint8_t StartAlpha, TkcAnimType Mode, int W, int H);
// Weights of the old image in the cover cross-fade (255, then down by 255 div Steps).
std::vector<int> CrossFadeWeights(int Time);

// The frame of one pass: the snapshot whole, or stretched into the pass's rectangle over 0.
void ComposeAnimFrame(TkBitmap32& Frame, const TkBitmap32& Snapshot, const TkAnimPass& Pass);

using TkSleep = std::function<void(int Ms)>;
// Milliseconds from some fixed point.
using TkAnimClock = std::function<double()>;
// Paints Frames frames (Paint(k)) of an animation, frame k due Period × k ms after the first: after
// a frame it sleeps only until the next one is due, so the painting overlaps the animation's time
// instead of adding to it; a frame whose successor is already due is skipped (the last is always
// painted). Time is read from the animation clock (SetAnimationSleep). Without Sleep every frame
// is painted at once.
// Start is the clock's time of frame 0 when the animation began before this call (negative: now).
void PaceAnimationFrames(size_t Frames, int Period, const TkSleep& Sleep, const std::function<void(size_t)>& Paint,
                         double Start = -1);
// Plays a show animation into Overlay, a pass every 12 ms and the full look 12 ms after the last
// (paced by PaceAnimationFrames). Nothing without a snapshot; AnimationRunning is cleared on every
// way out.
void PlayShowAnimation(TkAnimOverlay& Overlay, const TkBitmap32& Snapshot, int Time, uint8_t Alpha, TkcAnimType Mode,
                       bool Dialog, const TkSleep& Sleep);
// The change animation without layered windows: cross-fades Old into New on the cover, a frame
// every 12 ms from Start (the clock's time when the cover began to show Old, which is frame 0;
// negative: now), paced by PaceAnimationFrames.
void PlayCoverCrossFade(TkAnimOverlay& Cover, const TkBitmap32& Old, const TkBitmap32& New, int Time,
                        const TkSleep& Sleep, double Start = -1);

// Runs a hide animation on the timer: one pass per tick; the after-animation callback is called
// once, also when the timer is destroyed before the last pass.
class TkcHideTimer : public TkcThreadedTimer {
public:
  ~TkcHideTimer() override;
  // Starts fading Overlay out. Time below 12 ends at once (nothing shown).
  void Start(std::unique_ptr<TkAnimOverlay> Overlay, TkBitmap32 Snapshot, int Time, TkcAnimType Mode,
             uint8_t StartAlpha, std::function<void()> AfterAnimation, bool Terminating, const TkSleep& Sleep);
  bool Running() const { return FOverlay != nullptr; }
  // Ends a running hide at once (the after-animation callback is still called once).
  void Stop() {
    SetOnTimer(nullptr);
    Finish();
  }

private:
  void Step();
  void Finish();
  std::unique_ptr<TkAnimOverlay> FOverlay;
  TkBitmap32 FSnapshot, FFrame;
  std::vector<TkAnimPass> FPasses;
  size_t FIndex = 0;
  std::function<void()> FAfter;
};

// The pause between animation passes and the clock that paces them (Sleep and the monotonic clock
// by default; tests replace them). A sleep given without a clock gets one that moves only by the
// pauses asked for, so painting takes no time on it; no sleep at all paints every frame at once.
void SetAnimationSleep(TkSleep Sleep, TkAnimClock Clock = nullptr);
void AnimationSleep(int Ms);
double AnimationClock();
// An overlay's place in z-order over Real: just above it, or topmost with it.
HWND InsertAfterFor(HWND Real);

// A borderless layered window of the library's own (Tag -98, no activation, not in the task
// bar) that shows frames through UpdateLayeredWindow. Placed over a window just above it in
// z-order, or topmost when that window is topmost.
class TkLayeredOverlay : public TkAnimOverlay {
public:
  TkLayeredOverlay();
  ~TkLayeredOverlay() override;
  void Place(const TRect& ScreenRect, HWND Above);
  void Update(const TkBitmap32& Frame, uint8_t Alpha) override;
  HWND Handle() const;
  TForm* Form() const { return FForm; }
  // The constant alpha of the last update (what the screen shows).
  uint8_t LastAlpha() const { return FLastAlpha; }

private:
  TForm* FForm = nullptr;
  POINT FPos{0, 0};
  uint8_t FLastAlpha = 0;
};

// Frames shown in a layered window that someone else owns and places (a form's border window);
// nothing once that window is gone.
class TkWindowOverlay : public TkAnimOverlay {
public:
  explicit TkWindowOverlay(HWND Wnd) : FWnd(Wnd) {}
  void Update(const TkBitmap32& Frame, uint8_t Alpha) override;
  HWND Handle() const { return FWnd; }

private:
  HWND FWnd;
};

// Shows Bmp (straight alpha) in Wnd through UpdateLayeredWindow with constant alpha Alpha,
// making the window layered first; no bitmap shows a blank one of the window's size (with Alpha
// 0 the window turns fully transparent). Pos moves the window; null keeps its place.
bool UpdateLayeredFromBitmap(HWND Wnd, const TkBitmap32* Bmp, uint8_t Alpha, const POINT* Pos);

// Paints Control and its visible child windows into Bmp at (X, Y) through WM_PRINT (skinned
// windows are told the print DC with sub-command 38 around it). A hidden control without a
// provider shows its parent's background in its place.
void PaintControlTree(TkBitmap32& Bmp, TWinControl* Control, int X, int Y, TkFormProviderLink* Provider);
// Control's place in its parent's child order becomes the one right after Sibling.
void PlaceAfterSibling(TWinControl* Control, TWinControl* Sibling);

// The alpha Form shows with: its AlphaBlendValue when it blends, else opaque.
inline uint8_t FormShownAlpha(TCustomForm* Form) { return Form && Form->AlphaBlend() ? Form->AlphaBlendValue() : 255; }

// Shows the provider's form with a fade (and zoom for atAero) in an overlay above it.
void PlayFormShowAnimation(TkFormProviderLink* Provider, int Time, uint8_t Alpha, TkcAnimType Mode);
// Starts fading Overlay (showing Snapshot) out on the shared hide timer; the provider of Wnd hears
// of the end once. Time below 12 frees both at once.
void StartHideAnimation(std::unique_ptr<TkAnimOverlay> Overlay, TkBitmap32 Snapshot, int Time, HWND Wnd,
                        TkcAnimType Mode, uint8_t StartAlpha);
// Hides a skinned form with the FormHide settings of its manager.
void PlayFormHideAnimation(TkFormProviderLink* Provider);
TkcHideTimer& SharedHideTimer();

// The cover of a control that is about to change: a window holding the screen image under it.
void ShowControlCover(TWinControl* Control);
bool ControlCoverShown();
void FreeControlCover();
// Fades from the covered old look (or, for a form on a layered display, from nothing) to the
// control's new look; AnimationRunning is cleared on every way out.
void PlayControlChangeAnimation(TWinControl* Control, int Time, uint8_t Alpha, TkcAnimType Mode);

}  // namespace skin

/*
 * Fades a control from its old look to its new one by blending a saved copy of the old picture
 * with the control's cache bitmap on timer ticks. RepaintWithFade decides between a fade and a
 * plain repaint; StartFade saves the old look, has the control paint the new one into its cache
 * and starts the timer. The timers talk to their control through suite messages: one to prepare
 * the cache, some to show a step and one to say that the fade is done. The step counter drives
 * both the blend weight and the end of the fade.
 */
#include "skin/controls/fade.h"

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "skin/core/skin_manager.h"
#include "skin/core/suite_message.h"

namespace skin {

bool FadingBlocked = false;
bool SkinLoading = false;
int FadeTimerCount = 0;

namespace {

bool FadeAppTerminating() { return Application && Application->Terminated(); }

bool FadeOwnerGone(TControl* C) { return !C || C->ComponentState().Contains(csDestroying); }

unsigned FadeButtonEventOf(TkcAnimatEvent E) {
  switch (E) {
    case aeMouseEnter: return beMouseEnter;
    case aeMouseLeave: return beMouseLeave;
    case aeMouseDown: return beMouseDown;
    default: return beMouseUp;  // aeMouseUp and aeGlobalDef
  }
}

LRESULT FadeSuite(TControl* C, uint16_t Sub, uint16_t Arg = 0, LPARAM L = 0) {
  return C->Perform(SuiteMessage, SuiteWParam(Sub, Arg), L);
}

}  // namespace

// The result points into the manager's section table, so fetch it again for each use rather than
// keeping it across a skin change.
const TkGeneralData* FadeSection(const TkCommonData* SkinData) {
  if (!SkinData) return nullptr;
  const TkSkinManager* m = SkinData->SkinManager();
  if (!m || !m->IsSectionIndexValid(SkinData->SectionIndex)) return nullptr;
  return &m->gd()[size_t(SkinData->SectionIndex)];
}

void RegisterAnimatEventType() {
  if (!EnumInfoOf<TkcAnimatEvent>())
    RegisterEnum<TkcAnimatEvent>("TkcAnimatEvent",
                                 {"aeMouseEnter", "aeMouseLeave", "aeMouseDown", "aeMouseUp", "aeGlobalDef"});
}

bool AnimEventAllowed(TkcAnimatEvent Event, TkcAnimatEvents Events, TkSkinManager* Manager) {
  if (Events.Contains(Event)) return true;
  if (!Events.Contains(aeGlobalDef)) return false;
  if (!Manager) Manager = TkSkinManager::DefaultManager();
  return Manager && (Manager->AnimEffects.Buttons.Events & FadeButtonEventOf(Event)) != 0;
}

// With 5 steps, step 1 gives 255 - 51 = 204 and step 5 gives 0. Zero steps yields the new look
// instead of a division by zero. Step has to lie within 0..Steps, or the result wraps in 8 bits;
// CheckFinished keeps it there.
uint8_t FadeStepWeight(int Step, int Steps) {
  if (Steps <= 0) return 0;
  return uint8_t(255 - Step * 255 / Steps);
}

// ---- TkFadeTimer ----

TkFadeTimer::TkFadeTimer(TComponent* AOwner) : TTimer(AOwner) {
  ++FadeTimerCount;
  SetMode(0);
  SetOnTimer([this](TObject*) { Timer(); });
}

TkFadeTimer::~TkFadeTimer() {
  Destroying = true;
  --FadeTimerCount;
}

void TkFadeTimer::SetMode(uint8_t Mode) {
  FMode = Mode;
  if (CurrentStep < 0) CurrentStep = 1;
  // Mode 0 stops the ticking without freeing the timer.
  SetEnabled(Mode != 0);
}

void TkFadeTimer::AttachSkinData(TkCommonData* Data) {
  SkinData = Data;
  TControl* owner = Data->HostControl;
  // With no picture cached yet there is no old look to keep, so the control is asked to paint one
  // first.
  if (Data->BackgroundDirty && (!Data->CacheBitmap || Data->CacheBitmap->Empty()) && owner)
    FadeSuite(owner, scPrepareCache);
  // A copy, because the cache is about to be repainted with the new look.
  StartBitmap = Data->CacheBitmap ? *Data->CacheBitmap : TkBitmap32();
  SetInterval(10);
  const TkGeneralData* s = FadeSection(Data);
  StepCount = s ? s->FadingIterations : 5;
}

void TkFadeTimer::Timer() {
  // The control frees the timer during CheckFinished, so when that returns true no member may be
  // touched any more; the short-circuit sees to it.
  if (!SkinData || Destroying || CheckFinished() || FadingBlocked) return;
  if (FMode == 1) PaintFadeFrame();
}

bool TkFadeTimer::CheckFinished() {
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  if (owner && !FadeOwnerGone(owner) && !FadeAppTerminating()) {
    if (CurrentStep >= 0 && CurrentStep <= StepCount) return false;
    // The control stops and frees this timer.
    FadeSuite(owner, scFadeDone);
    return true;
  }
  // The owner is going away or the program is ending, so no message is sent; mode 0 makes Timer
  // skip its painting.
  FMode = 0;
  return false;
}

void TkFadeTimer::PaintFadeFrame() {
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  if (FadeOwnerGone(owner) || StepCount == 0 || FadingBlocked) return;
  // A disabled control gets its final look at once and the fade is abandoned.
  if (!owner->Enabled()) {
    SetEnabled(false);
    StepCount = 0;
    SkinData->RedrawOwner(false);
    return;
  }
  // Advances on the way out whichever return is taken, so a fade whose window has no handle still
  // comes to its end.
  struct TStepGuard {
    int& Step;
    ~TStepGuard() { ++Step; }
  } advance{CurrentStep};
  // Blending starts from the untouched old look at each step; reusing the last frame would add the
  // weights up.
  TkBitmap32 frame = StartBitmap;
  if (SkinData->CacheBitmap) BlendBitmapRgb(frame, *SkinData->CacheBitmap, FadeStepWeight(CurrentStep, StepCount));
  auto* win = dynamic_cast<TWinControl*>(owner);
  if (!win || !win->HandleAllocated()) return;
  HWND wnd = win->Handle();
  HDC dc = GetDC(wnd);
  const int saved = SaveDC(dc);
  // The owner is offered the frame first, and an answer other than 0 means that it is not copied
  // to the window here.
  if (!FadeOwnerGone(owner) && StepCount != 0 && FadeSuite(owner, scPaintFadeStep, 0, LPARAM(&frame)) == 0)
    BlitToDc(dc, 0, 0, frame.Width(), frame.Height(), frame, 0, 0);
  RestoreDC(dc, saved);
  ReleaseDC(wnd, dc);
}

// ---- TkAnimTimer ----

TkAnimTimer::TkAnimTimer(TComponent* AOwner) : TTimer(AOwner) {
  ++FadeTimerCount;
  SetEnabled(false);
  SetOnTimer([this](TObject*) { Timer(); });
}

TkAnimTimer::~TkAnimTimer() {
  Destroying = true;
  --FadeTimerCount;
}

// Unlike TkFadeTimer, this does not fill StartBitmap; the control has to supply the old look
// itself.
void TkAnimTimer::AttachSkinData(TkCommonData* Data) {
  SkinData = Data;
  SetInterval(10);
  const TkGeneralData* s = FadeSection(Data);
  StepCount = s ? s->FadingIterations : 5;
}

void TkAnimTimer::Timer() {
  if (Destroying || CheckFinished()) return;
  PaintAnimFrame();
}

bool TkAnimTimer::CheckFinished() {
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  // A dying owner counts as finished here, without the scFadeDone message.
  if (Destroying || FadeOwnerGone(owner) || FadeAppTerminating()) return true;
  if (CurrentStep >= 0 && CurrentStep <= StepCount) return false;
  FadeSuite(owner, scFadeDone);
  return true;
}

void TkAnimTimer::PaintAnimFrame() {
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  // RepaintOwner sends messages that can lead back here, so a nested call just counts its step and
  // leaves WorkBitmap alone.
  if (Busy || FadeOwnerGone(owner) || StepCount == 0 || CurrentStep < 0) {
    ++CurrentStep;
    return;
  }
  Busy = true;
  struct TBusyGuard {
    TkAnimTimer& T;
    ~TBusyGuard() {
      ++T.CurrentStep;
      T.Busy = false;
    }
  } guard{*this};
  WorkBitmap = StartBitmap;
  if (SkinData->CacheBitmap) BlendBitmapRgb(WorkBitmap, *SkinData->CacheBitmap, FadeStepWeight(CurrentStep, StepCount));
  RepaintOwner();
}

void TkAnimTimer::RepaintOwner() {
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  if (!owner) return;
  FadeSuite(owner, scSetUpdating, 0);
  FadeSuite(owner, scPaintAnimFrame);
}

// ---- the operations the controls call ----

void StopFadeTimer(TkFadeTimer*& Timer, TkCommonData*) {
  if (!Timer || Timer->Destroying) return;
  TkFadeTimer* t = Timer;
  // The caller's pointer is cleared before the delete, so code reached from the destructor finds
  // no timer to stop again.
  Timer = nullptr;
  t->SetEnabled(false);
  delete t;
}

void StartFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Fast, uint8_t Direction) {
  const TkGeneralData* s = FadeSection(SkinData);
  if (!s || !s->FadingEnabled) return;
  TControl* owner = SkinData->HostControl;
  if (!Timer) {
    Timer = new TkFadeTimer(owner);
    Timer->SetEnabled(false);
  }
  // The order matters: copy the old look, then have the control paint the new one, then start
  // ticking. A timer still running is reused, and its fade starts over from the cached picture,
  // not from the blended frame on screen.
  Timer->AttachSkinData(SkinData);
  // Half the steps, rounded down: 5 becomes 2.
  if (Fast) Timer->StepCount /= 2;
  Timer->CurrentStep = 1;
  if (owner) FadeSuite(owner, scPrepareCache);
  Timer->SetMode(Direction);
}

void RepaintWithFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Fast, bool Allowed, uint8_t Direction) {
  if (!SkinData || !SkinData->HasActiveSkin(false)) return;
  const TkGeneralData* s = FadeSection(SkinData);
  // Evaluated before BackgroundDirty is set below. A cache that is already stale does not match
  // the screen and cannot serve as the old look.
  const bool fade = Allowed && !SkinLoading && s && s->FadingEnabled && !FadingBlocked && SkinData->CacheBitmap &&
                    !SkinData->BackgroundDirty;
  SkinData->BackgroundDirty = true;
  if (fade) {
    StartFade(Timer, SkinData, Fast, Direction);
  } else {
    StopFadeTimer(Timer, SkinData);
    if (SkinData->HostControl) SkinData->HostControl->Repaint();
  }
  auto* win = dynamic_cast<TWinControl*>(SkinData->HostControl);
  SkinData->UpdateGlow(false, win && win->HandleAllocated() ? win->Handle() : nullptr);
}

}  // namespace skin

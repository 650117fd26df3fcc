#pragma once
// Cross-fades between a skinned control's old and new looks. The control's cache bitmap always
// holds the new look; a fade keeps a copy of the old one and blends the two over a few 10 ms
// ticks. TkFadeTimer paints each step straight into a window control; TkAnimTimer blends into a
// work bitmap that a window-less speed button shows itself.
#include <memory>

#include "classlib/sets.h"
#include "classlib/timers.h"
#include "skin/core/common_data.h"

namespace skin {

enum class TkcAnimatEvent { aeMouseEnter, aeMouseLeave, aeMouseDown, aeMouseUp, aeGlobalDef };
constexpr TkcAnimatEvent aeMouseEnter = TkcAnimatEvent::aeMouseEnter, aeMouseLeave = TkcAnimatEvent::aeMouseLeave,
                         aeMouseDown = TkcAnimatEvent::aeMouseDown, aeMouseUp = TkcAnimatEvent::aeMouseUp,
                         aeGlobalDef = TkcAnimatEvent::aeGlobalDef;
using TkcAnimatEvents = TSet<TkcAnimatEvent>;
inline const TkcAnimatEvents DefaultAnimatEvents{aeGlobalDef};

// While set no fade starts and no fade step paints.
extern bool FadingBlocked;
// Set while a skin loads: no fade starts.
extern bool SkinLoading;
// Living TkFadeTimer and TkAnimTimer objects. A timer whose fade cannot finish keeps it above 0,
// so whoever waits for 0 must bound the wait.
extern int FadeTimerCount;

// Makes the animation events known to reflection and layouts; whichever control registers first
// does it, the others find it done.
void RegisterAnimatEventType();

// Whether a change may fade: the event is in Events, or aeGlobalDef is and the manager's button
// effects hold the matching button event. A nil Manager means the default one.
bool AnimEventAllowed(TkcAnimatEvent Event, TkcAnimatEvents Events, TkSkinManager* Manager = nullptr);
// The blend weight of the old look at Step of Steps (0 at the last step: the new look exactly).
uint8_t FadeStepWeight(int Step, int Steps);

class TkFadeTimer : public TTimer {
public:
  explicit TkFadeTimer(TComponent* AOwner);
  ~TkFadeTimer() override;
  void SetMode(uint8_t Mode);
  uint8_t Mode() const { return FMode; }
  void AttachSkinData(TkCommonData* SkinData);
  // One tick.
  void Timer();
  bool CheckFinished();
  void PaintFadeFrame();

  TkCommonData* SkinData = nullptr;
  int StepCount = 0;
  int CurrentStep = 1;
  TkBitmap32 StartBitmap;  // the old look
  bool Destroying = false;

private:
  uint8_t FMode = 0;
};

class TkAnimTimer : public TTimer {
public:
  explicit TkAnimTimer(TComponent* AOwner);
  ~TkAnimTimer() override;
  void AttachSkinData(TkCommonData* SkinData);
  void Timer();
  bool CheckFinished();
  void PaintAnimFrame();
  // Clears the owner's updating flag and has it repaint from the work bitmap.
  void RepaintOwner();

  bool Busy = false;
  TkBitmap32 StartBitmap, WorkBitmap;
  TkCommonData* SkinData = nullptr;
  int StepCount = 0;
  int CurrentStep = 0;
  bool Destroying = false;
};

// Shows the control's new look, faded when allowed and the skin asks for it, else at once.
void RepaintWithFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Fast, bool Allowed, uint8_t Direction);
void StartFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Fast, uint8_t Direction);
void StopFadeTimer(TkFadeTimer*& Timer, TkCommonData* SkinData = nullptr);

// The section of the skin data when the skin has it, else nil.
const TkGeneralData* FadeSection(const TkCommonData* SkinData);

}  // namespace skin

/*
 * Checks the two rules behind a fading button without opening a window: whether an event may start
 * a fade, given the control's event set and the manager's settings, and how much of the old look
 * remains at each step.
 */
#include "skin/controls/fade.h"

#include "skin/core/skin_manager.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

TEST(FadeRules, WhichChangesMayFade) {
  TkSkinManager m;
  m.AnimEffects.Buttons.Events = beMouseEnter | beMouseUp;
  struct Case {
    TkcAnimatEvent Event;
    TkcAnimatEvents Events;
    bool Want;
  } cases[] = {
      {aeMouseEnter, {}, false},
      {aeMouseEnter, {aeGlobalDef}, true},    // the manager holds beMouseEnter
      {aeMouseLeave, {aeGlobalDef}, false},   // it does not hold beMouseLeave
      {aeMouseDown, {aeGlobalDef}, false},
      {aeGlobalDef, {aeGlobalDef}, true},     // the global default maps to beMouseUp
      {aeMouseLeave, {aeMouseLeave}, true},   // named events fade whatever the manager says
      {aeMouseDown, {aeMouseEnter}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnimEventAllowed(c.Event, c.Events, &m), c.Want) << int(c.Event) << " " << c.Events.Bits();
}

TEST(FadeRules, StepWeightsRunFromTheOldLookToExactlyTheNewOne) {
  struct Case {
    // Weights are the old look's share. They end at 0, so the last frame is exactly the new face,
    // and a one-step fade shows no blend.
    int Steps;
    std::vector<int> Weights;
  } cases[] = {{5, {204, 153, 102, 51, 0}}, {2, {128, 0}}, {1, {0}}};
  for (const Case& c : cases) {
    std::vector<int> got;
    // Steps count from 1, since step 0 would be the unchanged old look.
    for (int s = 1; s <= c.Steps; ++s) got.push_back(FadeStepWeight(s, c.Steps));
    EXPECT_EQ(got, c.Weights) << c.Steps;
  }
}

}  // namespace

/*
 * Read-only tests on a control's surroundings and its skin section.
 */
#include "skin/controls/box_shared.h"

#include "skin/core/animations.h"

namespace skin {

bool BoxAnimating() { return AnimationRunning; }
bool BoxDesigning(const TComponent* C) { return C && C->ComponentState().Contains(csDesigning); }

// A missing control or parent counts as inside. With a client width of 100, Left 80 and Width 20
// put the corner at x = 100, which is outside.
bool BoxStrictlyInsideParent(TControl* C) {
  if (!C || !C->Parent()) return true;
  const TRect p = C->Parent()->ClientRect();
  auto in = [&](LONG x, LONG y) { return x >= p.Left && y >= p.Top && x < p.Right && y < p.Bottom; };
  return in(C->Left(), C->Top()) && in(C->Left() + C->Width(), C->Top() + C->Height());
}

const TkGeneralData* BoxSection(const TkCommonData& Data) {
  TkSkinManager* m = Data.SkinManager();
  if (!m || !m->IsSectionIndexValid(Data.SectionIndex)) return nullptr;
  return &m->gd()[size_t(Data.SectionIndex)];
}

}  // namespace skin

#include "skin/controls/box_shared.h"

#include "skin/core/animations.h"

namespace skin {

TkTextFont BoxTextFont(const TFont* Font) {
  TkTextFont f;
  if (!Font) return f;
  f.Face = Font->Name();
  f.Height = Font->Height();
  f.Bold = Font->Style().Contains(fsBold);
  f.Underline = Font->Style().Contains(fsUnderline);
  return f;
}

bool BoxAnimating() { return AnimationRunning; }
bool BoxDesigning(const TComponent* C) { return C && C->ComponentState().Contains(csDesigning); }
bool BoxLoading(const TComponent* C) { return C && C->ComponentState().Contains(csLoading); }
bool BoxDestroying(const TComponent* C) { return C && C->ComponentState().Contains(csDestroying); }

bool BoxFromOwnManager(const TMessage& M, const TkCommonData& Data) {
  return reinterpret_cast<TkSkinManager*>(M.LParam) == Data.SkinManager();
}

bool BoxInsideParent(TControl* C, bool EdgesInside) {
  if (!C || !C->Parent()) return true;
  const TRect p = C->Parent()->ClientRect();
  auto in = [&](LONG x, LONG y) {
    return EdgesInside ? (x >= p.Left && y >= p.Top && x <= p.Right && y <= p.Bottom)
                       : (x >= p.Left && y >= p.Top && x < p.Right && y < p.Bottom);
  };
  return in(C->Left(), C->Top()) && in(C->Left() + C->Width(), C->Top() + C->Height());
}

const TkGeneralData* BoxSection(const TkCommonData& Data) {
  TkSkinManager* m = Data.SkinManager();
  if (!m || !m->IsSectionIndexValid(Data.SectionIndex)) return nullptr;
  return &m->gd()[size_t(Data.SectionIndex)];
}

}  // namespace skin

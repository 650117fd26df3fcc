#pragma once
// The base of the skinned input controls that carry a bound label and a disabled look (the edit,
// the mask edit, the memo and both combo boxes): both are published as DisabledKind and
// BoundLabel, a changed disabled look repaints the owner, and the label follows its control
// through every message.
#include <memory>

#include "skin/controls/control_frame.h"
#include "skin/controls/label.h"
#include "skin/controls/skinned.h"

namespace skin {

template <class TBase, class TData = TkCtrlSkinData>
class TkBoundInput : public TkSkinned<TBase, TData> {
public:
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind Value) {
    if (Value == FDisabledKind) return;
    FDisabledKind = Value;
    this->FSkinData->RedrawOwner(false);
  }
  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }

protected:
  TkBoundInput(TComponent* AOwner, TkControlKind Kind) : TkSkinned<TBase, TData>(AOwner, Kind, true) {}
  // The derived constructor makes the label once its skin section is set; its destructor frees
  // the label while the control is still whole.
  void MakeBoundLabel() { FBoundLabel = NewBoundLabel(this, this->FSkinData.get()); }
  void FollowUp(TMessage& M) override { BoundLabelFollowUp(FBoundLabel.get(), this, FDisabledKind, M); }

  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  std::unique_ptr<TkBoundLabel> FBoundLabel;
};

}  // namespace skin

#pragma once
// The skinned memo: its frame and scroll bars belong to a window adapter of form skinning (made
// while a skin is active); the memo itself only takes the section's colours. Without a skin it is
// the standard memo.
#include <memory>

#include "classlib/stdctrls.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkMemo : public TMemo {
public:
  explicit TkMemo(TComponent* AOwner);
  ~TkMemo() override;

  TkCtrlSkinData* SkinData() const { return FSkinData.get(); }
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind Value);
  TNotifyEvent OnVScroll, OnScrollCaret;
  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }
  // The adapter that paints the frame and scroll bars (nil without a skin or without form skinning).
  TkControlAdapter* Adapter() const { return FAdapter.get(); }

  void Loaded() override;
  // Makes or frees the adapter for the skin's state.
  void RefreshAdapter();

protected:
  void WndProc(TMessage& Message) override;

private:
  bool MemoSuiteCommand(TMessage& Message);
  void SkinnedWndProc(TMessage& Message);

  std::unique_ptr<TkCtrlSkinData> FSkinData;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  std::unique_ptr<TkControlAdapter> FAdapter;
  std::unique_ptr<TkBoundLabel> FBoundLabel;
};

void RegisterMemoControls();

}  // namespace skin

#pragma once
// The skinned memo: its frame and scroll bars belong to a window adapter of form skinning (made
// while a skin is active); the memo itself only takes the section's colours. Without a skin it is
// the standard memo.
#include <memory>

#include "classlib/stdctrls.h"
#include "skin/controls/bound_input.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkMemo : public TkBoundInput<TMemo> {
public:
  explicit TkMemo(TComponent* AOwner);
  ~TkMemo() override;

  TNotifyEvent OnVScroll, OnScrollCaret;
  // The adapter that paints the frame and scroll bars (nil without a skin or without form skinning).
  TkControlAdapter* Adapter() const { return FAdapter.get(); }

  void Loaded() override;
  // Makes or frees the adapter for the skin's state.
  void RefreshAdapter();

protected:
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedMessage(TMessage& Message) override;
  // The standard memo knows nothing of the suite message: an answer given there stands.
  bool SharedMessage(TMessage& Message) override;
  void AfterStandard(TMessage& Message) override;
  // With a skin, after the standard window: the scroll bars follow the text.
  void ChangeEvent() override;
  bool PaintFaceEvent(TkPaintInfo& E) override;

private:
  bool MemoSuiteCommand(TMessage& Message);

  std::unique_ptr<TkControlAdapter> FAdapter;
};

void RegisterMemoControls();

}  // namespace skin

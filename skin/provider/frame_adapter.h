#pragma once
// Skin for a class-library frame: the adapter takes over the frame's WindowProc, paints the
// frame's background from its section ("GROUPBOX" by default), answers the suite message on the
// frame's behalf (the frame then counts as skinned) and passes skin changes to its children.
#include <memory>

#include "classlib/forms.h"
#include "skin/core/common_data.h"
#include "skin/forms/scroll_wnd.h"

namespace skin {

class TkFrameAdapter : public TComponent {
public:
  // Raises Exception "Компонент TkFrameAdapter должен быть положен на соответствующий фрейм"
  // when AOwner is not a frame.
  explicit TkFrameAdapter(TComponent* AOwner);
  ~TkFrameAdapter() override;
  void Loaded() override;

  void FrameWndProc(TMessage& Message);
  void PaintToDC(HDC Dc);

  std::unique_ptr<TkCommonData> SkinData;
  TCustomFrame* AdaptedFrame = nullptr;
  TWndMethod SavedWndProc;
  // Skins the frame's own scroll bars while the skin is active; nil otherwise.
  std::unique_ptr<TkcScrollWnd> ScrollAdapter;

private:
  bool SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message);
  HWND FrameHandle() const;
  bool ThirdPartyRules() const;
  void OnEraseBkgnd(TMessage& Message);
  void OnMoveOrSize(TMessage& Message);
  bool OnParentNotify(TMessage& Message);
  void OnPrint(TMessage& Message);
  void OnVisibleChanged(TMessage& Message);
  void OnMouseEnter(TMessage& Message);
  void OnShowingChanged(TMessage& Message);
  void RefreshScrollAdapter();
  void PassOn(TMessage& Message) {
    if (SavedWndProc) SavedWndProc(Message);
  }
};

}  // namespace skin

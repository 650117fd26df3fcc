#pragma once
// A class-library scrolling container that is not a skinned control itself: its background from
// its section, a 2-pixel frame, the skinned scroll bars of its base and the repainting of its
// children.
#include "skin/forms/scroll_wnd.h"

namespace skin {

class TkcScrollBoxWnd : public TkcScrollWnd {
public:
  using TkcScrollWnd::TkcScrollWnd;
  void SkinWndProc(TMessage& Message) override;
  void PrepareCache();
  void PaintClient(HDC DC);
  void PaintFrame(HDC DC);

private:
  bool Skins() const;
  // SkinWndProc's handlers (true: the message ended there).
  bool SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message);
  void ChainToChildren(TMessage& Message);
  void SkinUnloaded(TMessage& Message);
  bool WMSetText(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WindowPosChange();
  bool WMNcPaint(TMessage& Message);
  void PaintNonClient(HDC DC);
  bool WMParentNotify(TMessage& Message);
  void WMPrint(TMessage& Message);
  void CMShowingChanged();
};

}  // namespace skin

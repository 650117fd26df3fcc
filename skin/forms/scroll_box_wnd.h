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
};

}  // namespace skin

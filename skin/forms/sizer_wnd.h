#pragma once
// The size grip of system dialogs: the skin's grip image over the parent's background, and the
// whole window answering as the bottom-right sizing corner.
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcSizerWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcSizerWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  // Paints the grip; a skin without a grip image leaves the window's pixels as they were.
  void PaintGrip();
};

// Registers the size-grip adapter for the children of system dialogs.
void RegisterSizerDialogAdapter();

}  // namespace skin

#pragma once
// Group boxes the skinning library does not own: the frame from the section under a caption band
// that shows the parent's background, the caption in the section's font colours.
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcGroupBoxWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcGroupBoxWnd() override { Leave(); }
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  // The caption band: from the top to below the caption (at least 6 pixels high).
  TRect CaptionBounds();
  void PrepareCache();
  void PaintSkinnedWindow(HDC DC);
};

// Registers the group-box adapter for the children of system dialogs.
void RegisterGroupBoxDialogAdapters();

}  // namespace skin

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

private:
  // The stages of the window procedure and their handlers; a stage answers true when the
  // message ends there.
  bool SuiteCommand(TMessage& Message, bool Active);
  bool SkinnedMessage(TMessage& Message);
  void DropOpaque();
  void AnswerBandHeight(TMessage& Message);
  void FocusChanged(TMessage& Message);
  void RedrawChanged();
  bool WMParentNotify(TMessage& Message);
  void WMPrint(TMessage& Message);
};

// Registers the group-box adapter for the children of system dialogs.
void RegisterGroupBoxDialogAdapters();

}  // namespace skin

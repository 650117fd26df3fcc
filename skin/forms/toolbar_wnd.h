#pragma once
// A system toolbar inside a system dialog: the native toolbar keeps its buttons and behaviour;
// the adapter composes the bar in a bitmap (its border section, buttons from "TOOLBUTTON",
// separators from "DIVIDER", images and captions) and copies it out.
#include <functional>
#include <string>

#include "skin/forms/main_wnd.h"

namespace skin {

// A toolbar caption over two lines: the longest run of whole words that fits MaxWidth goes to
// line 1 and the rest to line 2. False (the caption is drawn whole, wrapped) for a single word,
// a caption that fits on one line, or a first word wider than the button.
bool SplitToolButtonCaption(const std::string& Caption, int MaxWidth, const std::function<int(const std::string&)>& Width,
                            std::string& Line1, std::string& Line2);

// The text of a toolbar button by command, read into a buffer of the length the toolbar reports
// (empty when it has none).
std::string ReadToolButtonText(HWND ToolBar, int Command);

class TkcToolBarWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  void SkinWndProc(TMessage& Message) override;
  void PrepareCache();
  // Composes the bar and copies its client part to DC (nil: the window's own DC).
  void PaintContent(HDC DC);
  // Paints button Index into Target at R (cache coordinates).
  void DrawToolButton(int Index, const TRect& R, TkBitmap32& Target);

  TRect LastClientArea;
  int BorderWidth = 0;

protected:
  void PaintFrame();
  void PaintSkinnedWindow();
  bool ParentOrSelfUpdating();
};

// Registers the toolbar adapter for the children of system dialogs.
void RegisterToolBarDialogAdapters();

}  // namespace skin

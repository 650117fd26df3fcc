#pragma once
// Up-down controls (the arrow pair of a dialog, a page control's tab scroll arrows): the window is
// composed in a bitmap of two skinned halves with their arrow glyphs and copied out.
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcSpinWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  virtual bool IsVertical() const;
  void PrepareCache();
  // The two arrows' rectangles in a window of W x H: for an odd size they share the middle line.
  static void Halves(bool Vertical, int W, int H, int ContentOffset, TRect& First, TRect& Second);

  int ContentOffset = 0;
  bool MousePressed = false;
  int FirstState = 0, SecondState = 0;

protected:
  void PaintSkinnedWindow(TMessage& Message);
  void Redraw();
};

}  // namespace skin

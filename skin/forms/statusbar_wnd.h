#pragma once
// A listed class-library status bar: background, panel frames or dividers and panel texts are
// painted from the skin into the cache bitmap and copied out whole.
#include "classlib/comctrls.h"
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcStatusBarWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  void PrepareCache();
  // One panel (-1: the single panel of simple mode) in R of the cache.
  void PaintPanel(int Index, const TRect& R);

  TStatusBar* StatusBar = nullptr;

protected:
  void CopyCacheTo(HDC DC);
};

}  // namespace skin

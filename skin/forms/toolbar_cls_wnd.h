#pragma once
// A listed class-library toolbar: the bar paints itself through its own custom-draw events, which
// the adapter takes over (whole bar from the cache, each button from "TOOLBUTTON"), paints the
// frame around the client area, and tracks the hot button of a non-flat bar itself.
#include <functional>

#include "classlib/toolbar.h"
#include "skin/forms/main_wnd.h"

namespace skin {

// Draws a tool button's image into the button's bitmap (the skinned controls' glyph painter; set
// by whoever makes the adapter).
using TkcToolGlyphPainter =
    std::function<void(TToolBar* ToolBar, TToolButton* Button, TCustomDrawState State, TkBitmap32& Dest)>;

// The paint state of a tool button: 2 pressed (marked, indeterminate, selected or checked),
// 1 hot (any state other than none or disabled alone), else 0.
int ToolButtonPaintState(bool MarkedOrIndeterminate, TCustomDrawState State);

class TkcToolBarClsWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcToolBarClsWnd() override;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;

  void PrepareCache();
  TRect ClientRectInWindow() const;
  void DrawToolBar(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw);
  void DrawButton(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                  TTBCustomDrawFlags& Flags, bool& DefaultDraw);
  void RepaintButton(int Index);
  // The tool button under a client point that takes the hot look (-1 for none).
  int ButtonAt(POINT P) const;

  TToolBar* ToolBar = nullptr;
  TToolButton* DroppedButton = nullptr;
  int32_t HotIndex = -1;
  TkcToolGlyphPainter GlyphPainter;

protected:
  void HookEvents();
  void UnhookEvents();
  void PaintFrame(HDC DC);
  bool Designing() const;
  int ArrowPartWidth(const TToolButton* Button) const;
  bool EventsHooked = false;

private:
  // SkinWndProc's handlers (true: the message ended there).
  bool SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message);
  void AfterChain(UINT Msg, LPARAM LParam);
  void SkinUnloaded();
  void AskBgInfo(TkcBackgroundInfo* Info);
  bool WMPaint();
  void WMNcPaint();
  void WMPrint(TMessage& Message);
  void CNNotify(TMessage& Message);
  bool TracksHotButton() const;
  void WMSize();
  void WMMouseMove(LPARAM LParam);
  void CNDropDownClosed();
  void CMMouseLeave();
};

}  // namespace skin

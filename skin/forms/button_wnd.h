#pragma once
// Push buttons, check boxes and radio buttons the skinning library does not own: the adapter
// paints the whole window into its cache from the skin and copies it at once; the window keeps
// its behaviour (clicks, keys, check state), read back through BM_GETSTATE and its style.
#include "skin/core/skin_text.h"
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcBtnWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcBtnWnd() override { Leave(); }
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;

  // The caption and its focus frame, into the cache.
  virtual void DrawCaption();
  // The glyph, into the cache (a plain push button has none).
  virtual void DrawGlyph() {}
  virtual TSize GlyphSize() { return TSize(0, 0); }
  virtual void DrawCaptionText(TRect R, unsigned Flags);
  // Where the caption goes in the window.
  virtual TRect CaptionBounds();
  // The width the caption may take.
  virtual int MaxCaptionWidth();
  // The caption measured as it is drawn (wrapped at MaxCaptionWidth + 2 for a multi-line button).
  virtual TSize CaptionSize();
  // The whole button into the cache bitmap.
  virtual void PrepareCache();

  // 0 normal, 1 hot, focused or default, 2 pressed.
  int ButtonState();
  bool IsPushed() const;
  void RedrawButton();
  void PaintSkinnedWindow(HDC DC);

protected:
  TkTextFont CaptionFont() const;

private:
  // SkinWndProc's handlers (true: the message ended there).
  bool SuiteCommand(TMessage& Message);
  bool ButtonMessage(TMessage& Message);
  bool CursorOverWindow() const;
  bool MouseIn();
  void MouseOut();
  void WMMove();
  bool FocusChanged(TMessage& Message);
  bool EnableOrSetText(TMessage& Message);
  bool BMSetState(TMessage& Message);
  bool WMPaint(TMessage& Message);
  void WMMouseLeave();
  void FollowMouse(TkSkinManager* D);
};

class TkcCheckBoxWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcCheckBoxWnd() override { Leave(); }
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  void PaintSkinnedWindow(HDC DC);
  void PrepareCache();
  // 0 unchecked, 1 checked, 2 indeterminate.
  int CheckState() const;
  // The glyph frame: 2 pressed, 1 focused or hot, 0 otherwise.
  int GlyphFrame() const;
  bool IsRadio() const;
  // The glyph mask for a check state (-1 when the skin has none).
  int GlyphMask(int State) const;
  // The checked glyph's rectangle (16 x 16 at the origin when the skin has no glyph).
  TRect GlyphRect(int Mask) const;

  bool OwnerDrawn = false;

private:
  void EraseOwnerDrawn(HDC DC);
};

// Registers the button and check-box adapters for the children of system dialogs.
void RegisterButtonDialogAdapters();

}  // namespace skin

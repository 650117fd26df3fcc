#pragma once
// What the extended border windows of skinned forms (skin/provider) and skinned dialogs share:
// the layered border window's own life, the picture it shows (the owner's image inside the skin's
// shadow), the fade while the owner is dragged by its title, and a window's constant alpha.
#include <cstdint>
#include <functional>
#include <vector>

#include "classlib/forms.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/threaded_timer.h"

namespace skin {

// A window's constant alpha: with Layered (and layered windows available) WS_EX_LAYERED is added
// when missing (true only then) and the alpha set; otherwise the window is hidden without a
// redraw and loses WS_EX_LAYERED (false).
bool SetWindowAlpha(HWND Wnd, bool Layered, uint8_t Alpha);

// The image a border window shows: the shadow template stretched around the owner's image,
// which sits at (Shadow.Left, Shadow.Top); Cut lists the owner's see-through corner runs.
void ComposeBorderImage(TkBitmap32& Out, const TkBitmap32& Owner, const TkBitmap32& ShadowTemplate, TRect Shadow,
                        const std::vector<TRect>& Cut);

// The border window itself: a hidden, borderless, layered tool window that never activates,
// owned by the owner's window, whose messages go to BorderWndProc while it lives.
class TkcBorderWindowBase : public TPersistent {
public:
  ~TkcBorderWindowBase() override;
  virtual HWND OwnerHandle() const = 0;
  // The picture the window shows now; null or empty for none.
  virtual const TkBitmap32* Picture() const = 0;
  virtual void BorderWndProc(TMessage& Message) = 0;

  HWND Handle() const;
  // Makes the window when there is none; true when it was made now.
  bool CreateBorderWindow();
  void FreeBorderWindow();

  TForm* FrameForm = nullptr;  // owned
  TWndMethod SavedWndProc;
  // Where a move loop dragging the window put it (-1: not moved).
  int MoveLeft = -1, MoveTop = -1;

protected:
  void PassOn(TMessage& Message) {
    if (SavedWndProc) SavedWndProc(Message);
  }
};

// The alpha taken off per 12 ms tick while moving: all at once for a time of 12 ms or less.
uint8_t MoveAlphaStep(uint8_t TargetAlpha, int Time);

// The fade while a window is dragged by its title: each 12 ms tick shows the border window's
// picture with the shown alpha (the owner is dragged inside it), or without a border window sets
// the window's own constant alpha, and then lowers the shown alpha by the step toward the target.
class TkcMoveTimer : public TkcThreadedTimer {
public:
  explicit TkcMoveTimer(void* Owner);
  void HandleTick() override;
  uint8_t TargetAlpha = 255, ShownAlpha = 255, AlphaStep = 0;
  HWND FormWnd = nullptr;
  // The border window the owner is dragged in, asked at each tick (it may come and go).
  std::function<TkcBorderWindowBase*()> BorderOf;
};

}  // namespace skin

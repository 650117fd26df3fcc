#pragma once
// TkScrollBox: the skinned scroll box. Its frame and its client background come from its
// section ("PANEL_LOW" by default) through the cache bitmap (the client area is the cache
// shifted by the frame width), its scroll bars from the scroll-bar adapter of form skinning, and
// with AutoMouseWheel the wheel scrolls the box when the focused control does not take it.
// Without an active skin it is the class library's scroll box.
#include <functional>
#include <memory>

#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "skin/controls/skinned.h"

namespace skin {

// Finishes the freshly painted cache bitmap (canvas locked).
using TkPaintEvent = std::function<void(TkBitmap32& ControlBmp)>;

class TkScrollBox : public TkSkinned<TScrollBox> {
public:
  explicit TkScrollBox(TComponent* AOwner);
  ~TkScrollBox() override;
  void SetParent(TWinControl* AParent) override;

  TControlCanvas* Canvas() const { return FCanvas.get(); }
  bool AutoMouseWheel() const { return FAutoMouseWheel; }
  void SetAutoMouseWheel(bool V) { FAutoMouseWheel = V; }
  // The frame width: BorderWidth, plus 2 with a single border.
  int FrameWidth() const;
  // The position noted when a scroll began, then the distance scrolled.
  int TrackPos() const { return FTrackPos; }
  bool HasScrollAdapter() const { return FScrollAdapter != nullptr; }

  TkPaintEvent OnPaint;
  TNotifyEvent OnBeforeScroll, OnAfterScroll, OnMouseEnter, OnMouseLeave;

  virtual void RefreshCacheBitmap();
  virtual void PaintSkinned(HDC DC);
  // With AutoMouseWheel: the focused control first, else the box itself scrolls. Public, because
  // a skinned form hands it the wheels nothing under the mouse took.
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

protected:
  // The suite's commands and the mouse events come first; the standard box takes the rest while it
  // cannot be painted; then what a skin answers itself, the messages every skinned control shares,
  // the standard processing and what a skin follows up.
  bool OpeningMessage(TMessage& Message) override;
  bool PlainTakesSharedPath() const override { return true; }
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& M) override;
  // Every manager's skin news reaches the children; the box takes its own manager's first.
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  void PaintWindow(HDC DC) override;

private:
  // The window procedure's steps and handlers; those answering bool end the message with true.
  bool SuiteCommand(TMessage& M);
  void ParentUpdateDone(TMessage& M);
  void RedrawAll();
  void ScrollBefore(TMessage& M);
  void ScrollAfter(TMessage& M);
  bool SkinnedSuiteCommand(TMessage& M);
  bool WindowMessage(TMessage& M);
  void AskBgInfo(TMessage& M);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  void VisibleChanged(TMessage& M);
  void FocusMoved(TMessage& M);
  void ParentNotify(TMessage& M);
  void RefreshAdapter();
  void UpdateAdapterBars();
  void PaintFrame();
  TControlScrollBar* BarOf(LPARAM LParam) const;
  std::unique_ptr<TControlCanvas> FCanvas;
  std::unique_ptr<TkControlAdapter> FScrollAdapter;
  bool FAutoMouseWheel = false;
  int FTrackPos = 0;
};

void RegisterScrollBoxControls();

}  // namespace skin

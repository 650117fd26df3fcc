#pragma once
// A class-library scroll bar that is not a skinned control itself: the native bar keeps doing the
// scrolling (its mouse tracking, its WM_HSCROLL / WM_VSCROLL, the control's Position) while the
// adapter keeps it from painting (WM_SETREDRAW), follows the hot and pressed parts itself and
// paints arrows, track halves and thumb from the skin's scroll sections.
#include "classlib/stdctrls.h"
#include "skin/forms/main_wnd.h"

namespace skin {

// The pure geometry of a stand-alone bar along its axis.
struct TkcSBGeometry {
  bool Horizontal = false;
  int Width = 0, Height = 0;  // of the control
  int ArrowLen = 17;          // the system's arrow length
  int nMin = 0, nMax = 0, nPage = 0;
  int CurrentPos = 0;
  // The control's own values, for the thumb's end rules.
  int Min = 0, Max = 0, PageSize = 0, Position = 0;

  int ControlLen() const { return Horizontal ? Width : Height; }
  int Range() const;
  int ThumbLength() const;
  int SliderCentre() const;
  // The scroll position under a coordinate along the bar (from nMin, inside the range).
  int PositionFromPoint(int Along, bool Enabled = true) const;
  TRect FirstButton() const;
  TRect SecondButton() const;
  TRect FirstTrack() const;
  TRect SecondTrack() const;
  TRect Thumb() const;
};

class TkcSBWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcSBWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  // Takes range, page and position from the scroll-bar control.
  void InitScrollInfo();
  TkcSBGeometry Geometry() const;
  void SetPartState(int Part, int State);
  void MouseDown(TPoint P);
  void MouseMove(TPoint P);
  void MouseUp(TPoint P);
  void PaintSkinnedWindow(TMessage& Message);

  // Parts: 0 first button, 1 second button, 2 track before the thumb, 3 track after it, 4 thumb.
  int Bar1State = 0, Bar2State = 0, Btn1State = 0, Btn2State = 0, SliderState = 0;
  SCROLLINFO ScrollInfo{};
  int CurrentPos = 0;
  TScrollBar* ScrollBar = nullptr;
  int RedrawOffCount = 0;
  int DragOffset = 0;
  int PendingScrollCode = 0;

private:
  int IdleTrackState() const;
  bool Enabled() const;
  void Refresh();
  void SetRedrawLocked(bool Locked);
  void LockedBaseCall(TMessage& Message);
  int& StateOf(int Part);
  // The window procedure's steps and handlers; those answering bool end the message with true.
  bool SuiteCommand(TMessage& Message);
  bool BarMessage(TMessage& Message);
  bool HostDestroying() const;
  TPoint CursorPos() const;
  TPoint MessagePoint(const TMessage& Message, bool Screen) const;
  bool SkinChanged(TMessage& Message);
  bool RepaintSkin(TMessage& Message);
  void ParentUpdateDone();
  void NcHitTest(TMessage& Message);
  void DragMove(TMessage& Message);
  void ButtonDown(TMessage& Message);
  void ButtonUp(TMessage& Message);
  void DoubleClick(TMessage& Message);
  void TakeScrollInfo(TMessage& Message);
  bool Print(TMessage& Message);
  void EnabledChanged(TMessage& Message);
  void MouseEntered();
  void MouseLeft();
};

}  // namespace skin

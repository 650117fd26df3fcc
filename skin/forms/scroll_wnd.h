#pragma once
// Skinned non-client scroll bars: the adapter hides the system bars at the non-client size
// calculation, reserves their space itself, paints the bars from the skin, hit-tests and tracks
// them (arrows, page areas, thumb dragging, hover, auto-repeat) and drives the window with
// ordinary WM_HSCROLL / WM_VSCROLL messages. The window's own scroll state stays the truth.
#include <memory>

#include "skin/forms/main_wnd.h"

namespace skin {

class TkcScrollWnd;

// Scroll parts; the numbers are the scroll codes sent for them.
enum : int { spNone = -1, spLineUp = 0, spLineDown = 1, spPageUp = 2, spPageDown = 3, spThumb = 5 };

// Timers on the adapted window.
inline constexpr UINT_PTR HoverTimerId = 0xFFF2, FirstRepeatTimerId = 0xFFFD, RepeatTimerId = 0xFFFE;
inline constexpr UINT HoverInterval = 20, FirstRepeatDelay = 300, RepeatInterval = 55;
inline constexpr int DefaultMinThumbSize = 10;

class TkcScrollBar {
public:
  uint16_t BarStyleBits = 0;
  bool Displayed = false;
  SCROLLINFO BarInfo;
  int32_t ArrowSize = -1;
  int32_t BarSize = -1;
  uint16_t BarKind = 0;  // 0 horizontal, 1 vertical
  int32_t MinThumbSize = DefaultMinThumbSize;
  TkcScrollWnd* OwnerAdapter = nullptr;
  // Re-reads the window's scroll state of this bar.
  void ReadInfo(HWND Wnd);
};

// The one pressed or hot bar of the application.
struct TkcScrollTrackState {
  HWND HotWnd = nullptr;
  int HoverBar = -1;
  int HotPart = spNone, LastHotPart = spNone;
  TRect HoverRect;
  UINT_PTR HoverTimer = 0;
  int TrackedBar = -1;
  UINT ScrollMsg = 0;
  int DownPart = spNone;
  int PressedPart = spNone;
  UINT_PTR RepeatTimer = 0;
  int ThumbLen = 0;
  TRect TrackRect;
  int GrabOffset = 0;
  int LastTrackPos = -1;
};
TkcScrollTrackState& ScrollTrackState();
// The position the adapters last recorded while a thumb was dragged.
inline int LastThumbPosition() { return ScrollTrackState().LastTrackPos; }

class TkcScrollWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcScrollWnd() override;
  void SkinWndProc(TMessage& Message) override;

  void UpdateScrolls(bool Repaint);
  void PaintScrollBars(HWND Wnd, HDC DC);
  // Screen rectangles of the bars and of the corner between them.
  TRect HorzBarRect() const;
  TRect VertBarRect() const;
  TRect CornerRect() const;
  bool GetBarRect(int Kind, TRect& R) const;
  TkcScrollBar* Bar(int Kind) const { return Kind == 0 ? HorzBar.get() : Kind == 1 ? VertBar.get() : nullptr; }

  std::unique_ptr<TkcScrollBar> HorzBar, VertBar;
  bool DraggingThumb = false;
  bool VertBarLeft = false;
  int32_t FrameLeft = 0, FrameRight = 0, FrameTop = 0, FrameBottom = 0;
  bool OwnStyleChange = false;

protected:
  void AttachSelf() override;
  virtual bool ReleasesCaptureOnButtonUp() const { return true; }
  virtual bool PassesButtonUpOn() const { return true; }

  // The window procedure's steps and handlers; those answering bool end the message with true.
  bool DetachedMessage(TMessage& Message);
  bool BarSuiteCommand(TMessage& Message);
  bool BarMessage(TMessage& Message);
  bool ForThisManager(const TMessage& Message) const;
  void Destroyed(TMessage& Message);
  void HookPopupMenu();
  bool KeepsHiddenCombo() const;
  void UnskinnedMessage(TMessage& Message);
  void BarsSkinLoaded(TMessage& Message);
  void BarsRepaintSkin();
  void BarsParentUpdateDone();
  void TakeSection(TMessage& Message);
  void AskBgColor(TMessage& Message);
  void AskBgInfo(TMessage& Message);
  bool StyleChanged(TMessage& Message);
  bool NcPaint(TMessage& Message);
  bool NcOtherButton(TMessage& Message);
  void NcCalcSize(TMessage& Message);
  void NcHitTest(TMessage& Message);
  void NcMouseMove(TMessage& Message);
  bool NcButtonDown(TMessage& Message);
  void Timer(TMessage& Message);
  void MouseMove(TMessage& Message);
  void ButtonUp(TMessage& Message);
  void DragThumb(POINT Screen);
  void TrackMouse(POINT Screen);
  void PaintBar(HDC DC, int Kind, int PressedPart, bool Dragging = false);
  bool IsGripCorner() const;
  int BarThickness(int Kind) const;

  friend void AttachScrollAdapter(TkcScrollWnd* Adapter, HWND Wnd, bool Repaint);
  friend void DetachScrollAdapter(HWND Wnd, bool FreeIt, bool Repaint, TkcScrollWnd*& Adapter);
};

void AttachScrollAdapter(TkcScrollWnd* Adapter, HWND Wnd, bool Repaint);
void DetachScrollAdapter(HWND Wnd, bool FreeIt, bool Repaint, TkcScrollWnd*& Adapter);

// Metric 0: arrow-button length; any other: bar thickness. UseSkin lets the skin's arrow
// buttons decide the arrow length (painting only).
int ScrollBarMetric(const TkcScrollBar* Bar, int Metric, bool UseSkin, TkSkinManager* M = nullptr);
// Thumb length and start along the bar's axis in R.
void CalcThumb(const TkcScrollBar& Bar, const TRect& R, int& ThumbLen, int& ThumbStart);
// The part under a screen point of the bar in R, or spNone.
int HitTestBar(const TkcScrollBar& Bar, const TRect& R, int Y, int X);
// The scroll position of a thumb dragged Offset pixels into a free track of Free pixels. Both
// axes count from nMin and end at the last valid position, nMax - max(nPage, 1) + 1.
int ThumbDragPosition(const SCROLLINFO& Info, int Offset, int Free);
bool IsScrollBarEnabled(const TkcScrollBar& Bar, HWND Wnd);
// Sends a scroll request as the bars do: sub-command 51, the scroll message, sub-command 52.
void SendScrollMessage(HWND Wnd, UINT Msg, int Code, int Pos);
TkcScrollBar* GetWindowScrollBar(HWND Wnd, int Kind);
void SetMinThumbSize(HWND Wnd, int Which, int Size);

// Keeps a scroll adapter on a skinned control's window while its skin is active.
void RefreshScrollWndAdapter(TkCommonData* SkinData, TkcScrollWnd*& Adapter);

}  // namespace skin

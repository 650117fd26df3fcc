#pragma once
// A native track bar of a system dialog: the native control keeps its behaviour; the adapter
// paints background, channel, ticks and thumb from the TRACKBAR section, reading the native
// geometry through the track-bar messages.
#include <vector>

#include "skin/forms/main_wnd.h"

namespace skin {

class TkcTrackWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcTrackWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  virtual bool IsVertical() const;
  // 2 both sides, 1 top or left, 0 bottom or right.
  int TickSide() const;
  void PaintCache();
  // Where the ticks of a channel from Start of Length go, for a thumb of ThumbLen and Count
  // ticks (none for a count below 1; a single tick at the start).
  static std::vector<int> TickPositions(int Start, int Length, int ThumbLen, int Count);

  bool MousePressed = false;
  int TrackBarIndex = -1;
  int TickExtent = 4;
  double TickStep = 0;
};

// Registers the track-bar adapter for the children of system dialogs.
void RegisterTrackDialogAdapters();

}  // namespace skin

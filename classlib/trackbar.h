/*
 * Wraps the native track bar and keeps range, position and step sizes in fields, so they can be
 * set before a window exists. CreateWnd sends the fields to a new window and the setters update a
 * live one. User scrolling returns through WndProc to SetPosition, the same path that program
 * writes take.
 */
#pragma once
// TTrackBar: a thumb moved along a scale.
#include "classlib/controls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

enum class TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  ~TTrackBar() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetMin(int V);
  void SetMax(int V);
  int Position() const { return FPosition; }
  // A write moves the thumb and raises OnChange when the position changes.
  void SetPosition(int V);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation V);
  int Frequency() const { return FFrequency; }
  void SetFrequency(int V);
  int LineSize() const { return FLineSize; }
  void SetLineSize(int V);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int V);
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  // SetMin and SetMax keep FMin <= FMax, and SetPosition keeps FPosition between them.
  int FMin = 0, FMax = 10, FPosition = 0, FFrequency = 1, FLineSize = 1, FPageSize = 2;
  TTrackBarOrientation FOrientation = TTrackBarOrientation::trHorizontal;
};

/*
 * Declares a windowed control that keeps an integer position with a range, a step, an orientation
 * and a wrap flag, starting at 0 in 0 to 100, step 1, vertical. The changing events pass
 * AllowChange by reference, so a handler can write its answer back, while the click event only
 * reports a button. TUpDown adds just a constructor; state and behaviour sit in TCustomUpDown.
 */
#pragma once
// TCustomUpDown/TUpDown: two arrow buttons that step a position.
#include <functional>

#include "classlib/controls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

enum class TUDOrientation { udHorizontal, udVertical };
enum class TUDBtnType { btNext, btPrev };
enum class TUpDownDirection { updNone, updUp, updDown };
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TCustomUpDown : public TWinControl {
 public:
  explicit TCustomUpDown(TComponent* AOwner);
  // Called from the destructor body, so it runs while this class's members and the TWinControl
  // base still exist.
  ~TCustomUpDown() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetMin(int V);
  void SetMax(int V);
  int Position();
  void SetPosition(int V);
  int Increment() const { return FIncrement; }
  // Zero and negative steps are stored as 1: SetIncrement(-5) leaves 1.
  void SetIncrement(int V) { FIncrement = V > 0 ? V : 1; }
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation V);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool V);
  bool ArrowKeys = true;
  TUDChangingEvent OnChanging;
  TUDChangingEventEx OnChangingEx;
  TUDClickEvent OnClick;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  virtual bool CanChange(int NewValue, TUpDownDirection Direction);
  int FMin = 0, FMax = 100, FPosition = 0, FIncrement = 1;
  TUDOrientation FOrientation = TUDOrientation::udVertical;
  bool FWrap = false;
};

class TUpDown : public TCustomUpDown {
 public:
  explicit TUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {}
};

#pragma once
// Common controls over the native classes: TProgressBar and TUpDown.
#include <functional>

#include "classlib/controls.h"
#include "classlib/stdctrls.h"

enum class TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  ~TProgressBar() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position();
  void SetMin(int V) { SetRange(V, FMax); }
  void SetMax(int V) { SetRange(FMin, V); }
  void SetRange(int AMin, int AMax);
  void SetPosition(int V);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool V);
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation V);
  int Step() const { return FStep; }
  void SetStep(int V);
  void StepIt();
  void StepBy(int Delta) { SetPosition(Position() + Delta); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  bool FSmooth = false;
  TProgressBarOrientation FOrientation = TProgressBarOrientation::pbHorizontal;
};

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
  ~TCustomUpDown() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetMin(int V);
  void SetMax(int V);
  int Position();
  void SetPosition(int V);
  int Increment() const { return FIncrement; }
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

void RegisterCommonControls();

/*
 * Timer whose ticks come from a replaceable inner timer and pass through DispatchTick to the
 * handler. Property changes go through Rearm, which alone switches the inner timer on. The factory
 * and the terminating query are shared by all timers and read only during construction, so
 * replacing them does not affect existing timers.
 */
#include "skin/core/threaded_timer.h"

#include "classlib/timers.h"

namespace skin {

namespace {
class TClassLibTimer : public TkInnerTimer {
public:
  TClassLibTimer() : FTimer(nullptr) {
    FTimer.SetOnTimer([this](TObject*) {
      if (OnTick) OnTick();
    });
  }
  void SetInterval(uint32_t Ms) override { FTimer.SetInterval(Ms); }
  void SetEnabled(bool On) override { FTimer.SetEnabled(On); }
  bool Enabled() const override { return FTimer.Enabled(); }

private:
  TTimer FTimer;
};

// A function-local static is built on first use, so a setter may run before other static objects
// are ready.
TkInnerTimerFactory& Factory() {
  static TkInnerTimerFactory f = [] { return std::make_unique<TClassLibTimer>(); };
  return f;
}
std::function<bool()>& Terminating() {
  static std::function<bool()> q = [] { return false; };
  return q;
}
}  // namespace

void SetInnerTimerFactory(TkInnerTimerFactory F) { Factory() = std::move(F); }
void SetApplicationTerminatingQuery(std::function<bool()> Q) { Terminating() = std::move(Q); }

TkcThreadedTimer::TkcThreadedTimer() {
  // Leaving here keeps FInner null, and Rearm and DispatchTick then do nothing for the timer's
  // whole life.
  if (Terminating()()) return;
  FEnabled = true;
  FInterval = 1000;
  FInner = Factory()();
  FInner->SetInterval(FInterval);
  FInner->OnTick = [this] { DispatchTick(); };
}

TkcThreadedTimer::~TkcThreadedTimer() {
  if (FInner) FInner->SetEnabled(false);
}

void TkcThreadedTimer::InitWithOwner(TkcThreadedTimer& T, void* Owner, bool UseHandleTick) {
  // Disabling comes first, so that installing the handler below cannot start the timer.
  T.SetEnabled(false);
  T.OwnerObject = Owner;
  if (UseHandleTick) T.SetOnTimer([](TkcThreadedTimer* Self) { Self->HandleTick(); });
}

void TkcThreadedTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Rearm();
}

void TkcThreadedTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  if (FInner) {
    FInner->SetInterval(Value);
    Rearm();
  }
}

void TkcThreadedTimer::SetOnTimer(std::function<void(TkcThreadedTimer*)> Value) {
  FOnTimer = std::move(Value);
  Rearm();
}

void TkcThreadedTimer::SetThreadPriority(TThreadPriority Value) {
  if (Value == FPriority) return;
  FPriority = Value;
  Rearm();
}

void TkcThreadedTimer::Rearm() {
  if (!FInner) return;
  // Switching off before on lets a changed property restart the inner timer instead of leaving it
  // running as it was.
  FInner->SetEnabled(false);
  if (FInterval != 0 && FEnabled && FOnTimer) FInner->SetEnabled(true);
}

void TkcThreadedTimer::DispatchTick() {
  // A handler that processes messages can bring in another tick; that nested tick is dropped, not
  // queued.
  if (!FInner || !FInner->Enabled() || FInTick) return;
  // The guard is cleared on every way out: a handler that throws must not silence the timer.
  struct TGuard {
    bool& F;
    ~TGuard() { F = false; }
  } guard{FInTick};
  FInTick = true;
  if (FOnTimer) FOnTimer(this);
}

}  // namespace skin

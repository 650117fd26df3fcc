#pragma once
// The base of the skin engine's animation timers. Despite its name it runs no thread: an inner
// message timer of the user-interface thread produces the ticks. It adds one re-arming rule for
// every property, a guard against re-entrant ticks and a virtual per-tick method.
#include <cstdint>
#include <functional>
#include <memory>

namespace skin {

// The message timer underneath (the class library's TTimer in the program, a fake in tests).
class TkInnerTimer {
public:
  virtual ~TkInnerTimer() = default;
  virtual void SetInterval(uint32_t Ms) = 0;
  virtual void SetEnabled(bool On) = 0;
  virtual bool Enabled() const = 0;
  std::function<void()> OnTick;
};
using TkInnerTimerFactory = std::function<std::unique_ptr<TkInnerTimer>()>;
// The factory new timers use; the default makes class-library timers.
void SetInnerTimerFactory(TkInnerTimerFactory Factory);
// Timers created while the application terminates never tick; the default answer is false.
void SetApplicationTerminatingQuery(std::function<bool()> Query);

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TkcThreadedTimer {
public:
  TkcThreadedTimer();
  virtual ~TkcThreadedTimer();
  // The second constructor of the animation timers: disabled, ticks go to HandleTick when asked.
  static void InitWithOwner(TkcThreadedTimer& T, void* Owner, bool UseHandleTick);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  const std::function<void(TkcThreadedTimer*)>& OnTimer() const { return FOnTimer; }
  void SetOnTimer(std::function<void(TkcThreadedTimer*)> Value);
  TThreadPriority ThreadPriority() const { return FPriority; }
  void SetThreadPriority(TThreadPriority Value);

  virtual void HandleTick() {}
  bool InTick() const { return FInTick; }
  void* OwnerObject = nullptr;
  bool TickBusy = false;
  bool HasInnerTimer() const { return FInner != nullptr; }

private:
  void Rearm();
  void DispatchTick();

  bool FEnabled = false;
  uint32_t FInterval = 0;
  std::function<void(TkcThreadedTimer*)> FOnTimer;
  TThreadPriority FPriority = TThreadPriority::tpNormal;
  bool FInTick = false;
  std::unique_ptr<TkInnerTimer> FInner;
};

}  // namespace skin

#pragma once
// How the link code reaches the user-interface thread. Until the window system plugs
// its own functions in (SetUiDispatcher; the window system's device-change message and
// TThread::Queue/Synchronize go here), queued calls wait in a local queue that the
// owner of the UI thread - the tests, for now - runs with PumpUiQueue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace controller {

using TUiCall = std::function<void()>;

// Queue: run later on the UI thread, do not wait. Synchronize: run on the UI thread and
// wait for it. Empty functions restore the local defaults.
void SetUiDispatcher(std::function<void(TUiCall)> Queue, std::function<void(TUiCall)> Synchronize);

void QueueToUi(TUiCall Call);
void SynchronizeWithUi(TUiCall Call);

// How many calls QueueToUi queued have not run to their end (a test clock gives the UI thread a
// moment to serve them before it moves on).
int UiCallsWaiting();

// Runs the calls queued so far in the local queue (and those they queue); returns how
// many ran.
int PumpUiQueue();
// Waits until a call is in the local queue (true) or Limit has passed: the owner of the UI thread
// serves a call as soon as it comes instead of looking again and again.
bool WaitForUiCalls(std::chrono::microseconds Limit);

// A handler that an object's worker threads reach on the UI thread: Queue runs it there later,
// as it stands when the call runs. The calls share it, so they may run after the object that
// queued them is gone, and the owner may set it again (or to nothing) at any time.
template <class... A>
class TUiHandler {
public:
  void Set(std::function<void(A...)> Handler) {
    std::lock_guard<std::mutex> G(FShared->Lock);
    FShared->Handler = std::move(Handler);
  }
  void Queue(A... Args) const {
    QueueToUi([Shared = FShared, Args...] {
      std::function<void(A...)> H;
      {
        std::lock_guard<std::mutex> G(Shared->Lock);
        H = Shared->Handler;
      }
      if (H) H(Args...);
    });
  }

private:
  struct TShared {
    std::mutex Lock;
    std::function<void(A...)> Handler;
  };
  std::shared_ptr<TShared> FShared = std::make_shared<TShared>();
};

// Colours (0x00BBGGRR) of the status panels and log lines the link reports in.
inline constexpr uint32_t kLogGreen = 0x008000, kLogOrange = 0x0080FF, kLogFuchsia = 0xFF00FF, kLogYellow = 0x00FFFF,
                          kLogBlue = 0xFF8000;

// Calls an optional callback (an event hook or std::function) when it is set.
template <class F, class... A>
void CallIfSet(const F& Fn, A&&... Args) {
  if (Fn) Fn(std::forward<A>(Args)...);
}

}  // namespace controller

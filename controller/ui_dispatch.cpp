/*
 * Carries calls to the UI thread, through the installed functions or, without a queueing one,
 * through a local queue that PumpUiQueue drains. One mutex guards the functions and the queue, and
 * it is released before a call runs, so a call may itself queue more.
 */
#include "controller/ui_dispatch.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace controller {
namespace {
std::mutex gLock;
std::deque<TUiCall> gQueue;
std::function<void(TUiCall)> gQueueFn, gSyncFn;
std::atomic<int> gWaiting{0};  // queued calls that have not run to their end
std::condition_variable gQueued;  // a call came into the local queue
}  // namespace

void SetUiDispatcher(std::function<void(TUiCall)> Queue, std::function<void(TUiCall)> Synchronize) {
  std::lock_guard<std::mutex> G(gLock);
  gQueueFn = std::move(Queue);
  gSyncFn = std::move(Synchronize);
}

void QueueToUi(TUiCall Call) {
  // Counted before the call is handed over, since it may run and count itself down before this
  // function returns.
  ++gWaiting;
  std::unique_lock<std::mutex> G(gLock);
  if (gQueueFn) {
    auto F = gQueueFn;
    G.unlock();
    F([Call = std::move(Call)] {
      Call();
      --gWaiting;
    });
    return;
  }
  gQueue.push_back(std::move(Call));
  G.unlock();
  gQueued.notify_all();
}

bool WaitForUiCalls(std::chrono::microseconds Limit) {
  std::unique_lock<std::mutex> G(gLock);
  return gQueued.wait_for(G, Limit, [] { return !gQueue.empty(); });
}

int UiCallsWaiting() { return gWaiting.load(); }

void SynchronizeWithUi(TUiCall Call) {
  std::unique_lock<std::mutex> G(gLock);
  auto F = gSyncFn;
  G.unlock();
  // With no synchronizing function set, the call runs at once on the caller's own thread.
  if (F)
    F(std::move(Call));
  else
    Call();
}

int PumpUiQueue() {
  int N = 0;
  for (;;) {
    TUiCall C;
    {
      std::lock_guard<std::mutex> G(gLock);
      if (gQueue.empty()) return N;
      C = std::move(gQueue.front());
      gQueue.pop_front();
    }
    C();
    --gWaiting;
    ++N;
  }
}

}  // namespace controller

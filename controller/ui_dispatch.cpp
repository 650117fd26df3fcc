#include "controller/ui_dispatch.h"

#include <deque>
#include <mutex>

namespace controller {
namespace {
std::mutex gLock;
std::deque<TUiCall> gQueue;
std::function<void(TUiCall)> gQueueFn, gSyncFn;
}  // namespace

void SetUiDispatcher(std::function<void(TUiCall)> Queue, std::function<void(TUiCall)> Synchronize) {
  std::lock_guard<std::mutex> G(gLock);
  gQueueFn = std::move(Queue);
  gSyncFn = std::move(Synchronize);
}

void QueueToUi(TUiCall Call) {
  std::unique_lock<std::mutex> G(gLock);
  if (gQueueFn) {
    auto F = gQueueFn;
    G.unlock();
    F(std::move(Call));
    return;
  }
  gQueue.push_back(std::move(Call));
}

void SynchronizeWithUi(TUiCall Call) {
  std::unique_lock<std::mutex> G(gLock);
  auto F = gSyncFn;
  G.unlock();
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
    ++N;
  }
}

}  // namespace controller

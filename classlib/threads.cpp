#include "classlib/threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

DWORD MainThreadID = GetCurrentThreadId();
std::function<void()> WakeMainThread;

namespace {

struct TSyncRequest {
  TThreadMethod Method;
  bool Waiting = false;  // a Synchronize call whose worker waits for Done
  bool Done = false;
  std::exception_ptr Error;
};

// The queue of calls for the main thread and the state of thread ends, under one lock:
// WaitFor on the main thread waits for either.
std::mutex SyncLock;
std::condition_variable SyncSignal;  // a call was queued or a thread finished
std::condition_variable SyncDone;    // a synchronised call has run
std::deque<std::shared_ptr<TSyncRequest>> SyncQueue;

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID; }

void Enqueue(const std::shared_ptr<TSyncRequest>& Request) {
  {
    std::lock_guard lock(SyncLock);
    SyncQueue.push_back(Request);
  }
  SyncSignal.notify_all();
  if (WakeMainThread) WakeMainThread();
}

}  // namespace

bool CheckSynchronize(int TimeoutMs) {
  if (!OnMainThread())
    throw EThread("CheckSynchronize called from thread " + std::to_string(GetCurrentThreadId()) +
                  ", which is not the main thread");
  std::unique_lock lock(SyncLock);
  if (SyncQueue.empty() && TimeoutMs > 0)
    SyncSignal.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [] { return !SyncQueue.empty(); });
  bool ran = false;
  while (!SyncQueue.empty()) {
    auto request = SyncQueue.front();
    SyncQueue.pop_front();
    lock.unlock();
    ran = true;
    if (!request->Waiting) {
      request->Method();  // an exception leaves the rest queued for the next call
      lock.lock();
      continue;
    }
    try {
      request->Method();
    } catch (...) {
      request->Error = std::current_exception();
    }
    lock.lock();
    request->Done = true;
    SyncDone.notify_all();
  }
  return ran;
}

struct TThread::TState {
  std::thread Worker;
};

TThread::TThread(bool CreateSuspended) : FState(std::make_shared<TState>()) {}

TThread::~TThread() {
  if (FStarted && !FFinished && GetCurrentThreadId() != FThreadID) {
    Terminate();
    FreeOnTerminate = false;  // the one deleting it is here
    WaitFor();
  }
  if (FState->Worker.joinable()) {
    if (FState->Worker.get_id() == std::this_thread::get_id()) FState->Worker.detach();
    else FState->Worker.join();
  }
}

void TThread::Start() {
  if (FStarted) throw EThread("Cannot call Start on a running or finished thread");
  FStarted = true;
  try {
    FState->Worker = std::thread([this] { Run(); });
  } catch (const std::system_error& error) {
    FStarted = false;
    throw EThread(std::string("Thread creation error: ") + error.what());
  }
}

void TThread::Resume() {
  if (!FStarted) Start();
}

void TThread::Run() {
  FThreadID = GetCurrentThreadId();
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatalException) FFatalException = std::current_exception();
  }
  bool freeOnTerminate = FreeOnTerminate;
  {
    std::lock_guard lock(SyncLock);
    FFinished = true;
  }
  SyncSignal.notify_all();
  // From here on the owner may delete the object: touch nothing of it.
  if (freeOnTerminate) delete this;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

int32_t TThread::WaitFor() {
  if (FreeOnTerminate) throw EThread("Cannot call WaitFor on a thread with FreeOnTerminate set");
  if (!FStarted) throw EThread("Cannot call WaitFor on a thread that was not started");
  if (FThreadID != 0 && GetCurrentThreadId() == FThreadID) throw EThread("A thread cannot wait for itself");
  if (OnMainThread()) {
    for (;;) {
      {
        std::unique_lock lock(SyncLock);
        SyncSignal.wait(lock, [this] { return FFinished || !SyncQueue.empty(); });
        if (FFinished) break;
      }
      CheckSynchronize(0);
    }
  } else {
    std::unique_lock lock(SyncLock);
    SyncSignal.wait(lock, [this] { return bool(FFinished); });
  }
  if (FState->Worker.joinable()) FState->Worker.join();
  return FReturnValue;
}

void TThread::Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }

void TThread::Synchronize(TThread*, const TThreadMethod& Method) {
  if (OnMainThread()) {
    Method();
    return;
  }
  auto request = std::make_shared<TSyncRequest>();
  request->Method = Method;
  request->Waiting = true;
  Enqueue(request);
  {
    std::unique_lock lock(SyncLock);
    SyncDone.wait(lock, [&] { return request->Done; });
  }
  if (request->Error) std::rethrow_exception(request->Error);
}

void TThread::Queue(const TThreadMethod& Method) {
  if (OnMainThread()) {
    Method();
    return;
  }
  auto request = std::make_shared<TSyncRequest>();
  request->Method = Method;
  Enqueue(request);
}

TEvent::TEvent(bool ManualReset, bool InitialState)
    : FHandle(CreateEventA(nullptr, ManualReset, InitialState, nullptr)) {}

TEvent::~TEvent() { CloseHandle(FHandle); }

TWaitResult TEvent::WaitFor(DWORD Timeout) {
  switch (WaitForSingleObject(FHandle, Timeout)) {
    case WAIT_OBJECT_0: return TWaitResult::wrSignaled;
    case WAIT_TIMEOUT: return TWaitResult::wrTimeout;
    case WAIT_ABANDONED_0: return TWaitResult::wrAbandoned;
    default: return TWaitResult::wrError;
  }
}

void TEvent::SetEvent() { ::SetEvent(FHandle); }
void TEvent::ResetEvent() { ::ResetEvent(FHandle); }

#include "classlib/threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

DWORD MainThreadID = GetCurrentThreadId();
TWakeMainThread WakeMainThread;

TWakeMainThread& TWakeMainThread::operator=(std::function<void()> Wake) {
  std::lock_guard lock(FLock);
  FWake.swap(Wake);
  return *this;  // the function replaced is destroyed with the argument, outside the lock
}

void TWakeMainThread::operator()() const {
  std::function<void()> Wake;
  {
    std::lock_guard lock(FLock);
    Wake = FWake;
  }
  if (Wake) Wake();
}

namespace {

struct TSyncRequest {
  TThreadMethod Method;
  bool Waiting = false;  // a Synchronize call whose worker waits for Done
  bool Done = false;
  std::exception_ptr Error;
};

// The queue of calls for the main thread and the state of thread ends, under one lock:
// WaitFor on the main thread waits for either. Never destroyed: a worker may still finish
// while the program exits.
struct TSyncState {
  std::mutex Lock;
  std::condition_variable Signal;  // a call was queued or a thread finished
  std::condition_variable Done;    // a synchronised call has run
  std::deque<std::shared_ptr<TSyncRequest>> Queue;
};
TSyncState& Sync() {
  static TSyncState* state = new TSyncState;
  return *state;
}

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID; }

void Enqueue(const std::shared_ptr<TSyncRequest>& Request) {
  {
    std::lock_guard lock(Sync().Lock);
    Sync().Queue.push_back(Request);
  }
  Sync().Signal.notify_all();
  WakeMainThread();
}

}  // namespace

bool CheckSynchronize(int TimeoutMs) {
  if (!OnMainThread())
    throw EThread("CheckSynchronize called from thread " + std::to_string(GetCurrentThreadId()) +
                  ", which is not the main thread");
  std::unique_lock lock(Sync().Lock);
  if (Sync().Queue.empty() && TimeoutMs > 0)
    Sync().Signal.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [] { return !Sync().Queue.empty(); });
  bool ran = false;
  while (!Sync().Queue.empty()) {
    auto request = Sync().Queue.front();
    Sync().Queue.pop_front();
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
    Sync().Done.notify_all();
  }
  return ran;
}

void CheckSynchronizeUntil(const std::function<bool()>& Done) {
  if (!OnMainThread())
    throw EThread("CheckSynchronizeUntil called from thread " + std::to_string(GetCurrentThreadId()) +
                  ", which is not the main thread");
  for (;;) {
    {
      std::unique_lock lock(Sync().Lock);
      Sync().Signal.wait(lock, [&] { return Done() || !Sync().Queue.empty(); });
      if (Sync().Queue.empty()) return;
    }
    CheckSynchronize(0);
  }
}

void SignalMainThread() {
  // taken and let go so that a waiter is either before its look at the condition or asleep
  { std::lock_guard lock(Sync().Lock); }
  Sync().Signal.notify_all();
}

struct TThread::TState {
  std::thread Worker;
  std::mutex JoinLock;  // two waiters must not both join
  // Held by Start until Worker is stored: the thread runs nothing before, so a thread that
  // ends at once (and frees itself) never meets a half-started object.
  std::mutex StartGate;

  void Join() {
    std::lock_guard lock(JoinLock);
    if (Worker.joinable()) Worker.join();
  }
};

TThread::TThread(bool CreateSuspended) : FState(std::make_shared<TState>()) {}

TThread::~TThread() {
  if (FStarted && !FFinished && GetCurrentThreadId() != FThreadID) {
    Terminate();
    FreeOnTerminate = false;  // the one deleting it is here
    WaitFor();
  }
  if (FState->Worker.joinable() && FState->Worker.get_id() == std::this_thread::get_id()) FState->Worker.detach();
  else FState->Join();
}

void TThread::Start() {
  if (FStarted) throw EThread("Cannot call Start on a running or finished thread");
  FStarted = true;
  // The state outlives this object for the gate's sake: a FreeOnTerminate thread may delete
  // the object as soon as the gate opens.
  std::shared_ptr<TState> State = FState;
  std::unique_lock<std::mutex> Gate(State->StartGate);
  try {
    State->Worker = std::thread([this, State] {
      { std::lock_guard<std::mutex> Started(State->StartGate); }
      Run();
    });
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
    std::lock_guard lock(Sync().Lock);
    FFinished = true;
  }
  Sync().Signal.notify_all();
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
        std::unique_lock lock(Sync().Lock);
        Sync().Signal.wait(lock, [this] { return FFinished || !Sync().Queue.empty(); });
        if (FFinished) break;
      }
      CheckSynchronize(0);
    }
  } else {
    std::unique_lock lock(Sync().Lock);
    Sync().Signal.wait(lock, [this] { return bool(FFinished); });
  }
  FState->Join();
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
    std::unique_lock lock(Sync().Lock);
    Sync().Done.wait(lock, [&] { return request->Done; });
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

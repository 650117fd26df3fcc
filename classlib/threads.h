#pragma once
// Worker threads and their link to the main (user-interface) thread, plus the class
// library's critical section and events.
//
// Only the main thread touches windows. A worker hands work to it with Synchronize (wait until
// it ran) or Queue (do not wait). The main thread runs the handed-over calls in
// CheckSynchronize, which the window system's message loop calls; WakeMainThread is called
// whenever a call is handed over so that the loop wakes up.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "classlib/system.h"
#include "platform/core/synch.h"

// The thread that runs main(); set before main() starts.
extern DWORD MainThreadID;
// Called (from any thread) each time a call is queued for the main thread. The window system
// replaces it with a function that posts a null message to its loop. Empty by default.
// The application sets it as it starts and clears it as it ends, while the workers of its
// windows may still queue calls: it is read and changed under its own lock, and a call that
// started before a change runs the function it found.
class TWakeMainThread {
public:
  TWakeMainThread& operator=(std::function<void()> Wake);
  void operator()() const;  // nothing while unset

private:
  mutable std::mutex FLock;
  std::function<void()> FWake;
};
extern TWakeMainThread WakeMainThread;

// Runs the calls queued for the main thread. When none is queued it waits up to TimeoutMs for
// one. Returns true when at least one call ran. Must be called on the main thread (EThread
// otherwise). An exception raised by a Queue'd call propagates to the caller; one raised by a
// Synchronize'd call goes back to the worker that asked for it.
bool CheckSynchronize(int TimeoutMs = 0);
// Serves the calls queued for the main thread until Done() holds, sleeping while there is
// neither: no polling. Done is asked under the queue's lock; whoever makes it true calls
// SignalMainThread afterwards, so the wait never misses the change. Main thread only (EThread
// otherwise).
void CheckSynchronizeUntil(const std::function<bool()>& Done);
// Has a CheckSynchronizeUntil on the main thread look at its condition again (any thread).
void SignalMainThread();

using TThreadMethod = std::function<void()>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TThread : public TObject {
public:
  // C++ cannot run code after the most derived constructor has finished, so a thread never
  // starts by itself: whatever CreateSuspended says, call Start() (or Resume()) once the
  // object is built. CreateSuspended only sets the initial Suspended().
  explicit TThread(bool CreateSuspended = true);
  // Terminates the thread and waits for it when it still runs. By then the derived part is
  // gone, so a class whose Execute uses its own members terminates and waits in its own
  // destructor.
  ~TThread() override;

  // Starts the thread; EThread when it already started.
  void Start();
  // Starts the thread when it has not started yet; does nothing otherwise.
  void Resume();
  bool Suspended() const { return !FStarted; }

  // Asks Execute to finish; Execute looks at Terminated().
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }

  // Waits until Execute has returned and gives ReturnValue. On the main thread it keeps
  // running synchronised calls meanwhile, so a worker that synchronises cannot deadlock.
  // EThread for a thread with FreeOnTerminate or when a thread waits for itself.
  int32_t WaitFor();

  // From this thread: runs Method on the main thread and waits for it; on the main thread:
  // runs it at once. An exception of Method is raised again here.
  void Synchronize(const TThreadMethod& Method);
  // The same without a thread object (Thread may be null).
  static void Synchronize(TThread* Thread, const TThreadMethod& Method);
  // Queues Method for the main thread and returns at once (on the main thread it runs at once).
  static void Queue(const TThreadMethod& Method);

  DWORD ThreadID() const { return FThreadID; }
  // An exception that escaped Execute, kept so that the owner can inspect it.
  std::exception_ptr FatalException() const { return FFatalException; }

  // Deletes the object on the worker once Execute and OnTerminate are done.
  bool FreeOnTerminate = false;
  // Runs on the main thread (synchronised) after Execute returns.
  TNotifyEvent OnTerminate;
  int32_t ReturnValue() const { return FReturnValue; }
  void SetReturnValue(int32_t Value) { FReturnValue = Value; }

protected:
  virtual void Execute() = 0;
  virtual void DoTerminate();

private:
  void Run();

  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  bool FStarted = false;
  std::atomic<DWORD> FThreadID{0};
  int32_t FReturnValue = 0;
  std::exception_ptr FFatalException;
  struct TState;
  std::shared_ptr<TState> FState;
};

class TCriticalSection : public TObject {
public:
  TCriticalSection() = default;
  void Acquire() { FLock.lock(); }
  void Release() { FLock.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter() { return FLock.try_lock(); }

private:
  std::recursive_mutex FLock;
};

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// An event over the platform's event object, so that its Handle() can also be given to
// WaitForMultipleObjects.
class TEvent : public TObject {
public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false);
  ~TEvent() override;
  TWaitResult WaitFor(DWORD Timeout = INFINITE);
  void SetEvent();
  void ResetEvent();
  HANDLE Handle() const { return FHandle; }

private:
  HANDLE FHandle;
};

// A manual-reset event that starts not signalled.
class TSimpleEvent : public TEvent {
public:
  TSimpleEvent() : TEvent(true, false) {}
};

#pragma once
// The base of the controller windows' workers (TcfgThread, TnewThread, TTestWorker,
// TFirmwareWorker ...): a worker object carries one job of its window, as a thread object of the
// class library does, but its Execute runs on a standing thread of the workers' pool instead of
// a thread started for it. The windows start a worker for every ping and poll (three a second
// while a controller is connected); a started thread for each would cost the process a thread's
// creation and end every time. A pool thread sleeps on a condition until a job comes; the pool
// grows to as many threads as jobs run at once (one per window at most) and keeps them.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "classlib/threads.h"

namespace ctlwin {

class TWindowWorker {
public:
  // Waits until a finished worker's pool thread has let go of it.
  virtual ~TWindowWorker();
  TWindowWorker(const TWindowWorker&) = delete;
  TWindowWorker& operator=(const TWindowWorker&) = delete;

  // Hands the job to a pool thread (once).
  void Start();
  bool Suspended() const { return !FStarted; }
  bool Finished() const { return FFinished.load(); }
  // Waits until Execute has returned. On the UI thread the worker's synchronised calls are served
  // meanwhile, as the class library's thread wait does.
  void WaitFor();
  // The worker is deleted on its pool thread once Execute has returned (WaitFor may not be used).
  bool FreeOnTerminate = false;

protected:
  TWindowWorker() = default;
  virtual void Execute() = 0;
  // Runs Method on the UI thread and waits for it.
  static void Synchronize(const TThreadMethod& Method) { TThread::Synchronize(nullptr, Method); }

private:
  friend class TWorkerPool;
  void Run();
  bool FStarted = false;
  std::atomic<bool> FFinished{false};
  std::mutex FLock;
  std::condition_variable FEnded;
};

// Pool threads living now and those that sleep waiting for a job (for the tests).
int WorkerPoolThreads();
int IdleWorkerPoolThreads();

}  // namespace ctlwin

#include "controller/windows/window_worker.h"

#include <thread>
#include <vector>

namespace ctlwin {

// The standing threads: each sleeps until a worker is handed to it, runs it and sleeps again. A
// worker goes to the thread that went to sleep last, and a thread is started only when none
// sleeps, so the pool holds as many threads as jobs ever ran at once, and a window's pings, one
// after another, run on one thread. Never destroyed: a sleeping thread may outlive the windows
// when the program ends.
class TWorkerPool {
public:
  void Post(TWindowWorker* Worker) {
    TSlot* S = nullptr;
    {
      std::lock_guard<std::mutex> G(FLock);
      if (FSleeping.empty()) {
        ++FThreads;
        std::thread([this, Worker] { Loop(Worker); }).detach();
        return;
      }
      S = FSleeping.back();
      FSleeping.pop_back();
      S->Job = Worker;
    }
    S->Wake.notify_one();
  }
  int Threads() {
    std::lock_guard<std::mutex> G(FLock);
    return FThreads;
  }
  int Idle() {
    std::lock_guard<std::mutex> G(FLock);
    return int(FSleeping.size());
  }

private:
  struct TSlot {
    std::condition_variable Wake;
    TWindowWorker* Job = nullptr;
  };
  void Loop(TWindowWorker* First) {
    TSlot S;
    S.Job = First;
    for (;;) {
      S.Job->Run();
      std::unique_lock<std::mutex> G(FLock);
      S.Job = nullptr;
      FSleeping.push_back(&S);
      S.Wake.wait(G, [&S] { return S.Job != nullptr; });
    }
  }
  std::mutex FLock;
  std::vector<TSlot*> FSleeping;  // the threads waiting for a job, the latest last
  int FThreads = 0;
};

namespace {
TWorkerPool& Pool() {
  static TWorkerPool* P = new TWorkerPool;
  return *P;
}
bool OnUiThread() { return GetCurrentThreadId() == MainThreadID; }
}  // namespace

int WorkerPoolThreads() { return Pool().Threads(); }
int IdleWorkerPoolThreads() { return Pool().Idle(); }

TWindowWorker::~TWindowWorker() { std::lock_guard<std::mutex> G(FLock); }

void TWindowWorker::Start() {
  if (FStarted) throw EThread("Cannot call Start on a running or finished thread");
  FStarted = true;
  Pool().Post(this);
}

void TWindowWorker::Run() {
  try {
    Execute();
  } catch (...) {
    // a job that fails in an unforeseen way ends the worker, as it ends a thread
  }
  if (FreeOnTerminate) {
    delete this;
    return;
  }
  {
    // The owner may delete the worker once it is finished; its destructor takes the lock, so it
    // waits until this is over. Past the lock nothing of the worker is touched.
    std::lock_guard<std::mutex> G(FLock);
    FFinished = true;
    FEnded.notify_all();
  }
  SignalMainThread();  // a WaitFor on the UI thread looks again
}

void TWindowWorker::WaitFor() {
  if (FreeOnTerminate) throw EThread("Cannot call WaitFor on a thread with FreeOnTerminate set");
  if (!FStarted) throw EThread("Cannot call WaitFor on a thread that was not started");
  if (OnUiThread()) {
    CheckSynchronizeUntil([this] { return FFinished.load(); });
    return;
  }
  std::unique_lock<std::mutex> G(FLock);
  FEnded.wait(G, [this] { return FFinished.load(); });
}

}  // namespace ctlwin

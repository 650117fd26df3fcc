#include "classlib/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_watchdog.h"

namespace {

// A worker that runs a list of steps, each through Synchronize, and records on which thread
// each step ran.
class TSyncWorker : public TThread {
public:
  explicit TSyncWorker(int Steps) : FSteps(Steps) {}
  ~TSyncWorker() override {
    Terminate();
    if (!Suspended() && !Finished()) WaitFor();
  }
  std::vector<DWORD> RanOn;
  std::atomic<int> Done{0};

protected:
  void Execute() override {
    for (int i = 0; i < FSteps && !Terminated(); ++i) {
      Synchronize([this] { RanOn.push_back(GetCurrentThreadId()); });
      ++Done;
    }
    SetReturnValue(FSteps);
  }

private:
  int FSteps;
};

TEST(TThreadSync, WaitForOnTheMainThreadServesSynchronize) {
  TSyncWorker worker(5);
  worker.Start();
  EXPECT_EQ(worker.WaitFor(), 5);
  ASSERT_EQ(worker.RanOn.size(), 5u);
  for (DWORD id : worker.RanOn) EXPECT_EQ(id, MainThreadID);
}

// The main thread waiting for a worker's end serves its calls meanwhile and goes on once the
// worker signals the end; the calls queued before the end are served before the wait returns.
TEST(TThreadSync, CheckSynchronizeUntilServesCallsUntilTheSignalledEnd) {
  std::vector<DWORD> ranOn;
  std::atomic<bool> ended{false};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) TThread::Synchronize(nullptr, [&] { ranOn.push_back(GetCurrentThreadId()); });
    TThread::Queue([&] { ranOn.push_back(GetCurrentThreadId()); });
    ended = true;
    SignalMainThread();
  });
  CheckSynchronizeUntil([&] { return ended.load(); });
  worker.join();
  EXPECT_EQ(ranOn, std::vector<DWORD>(4, MainThreadID));
  EXPECT_FALSE(CheckSynchronize(0));  // nothing left behind
}

TEST(TThreadSync, CheckSynchronizeServesSynchronize) {
  std::atomic<int> wakes{0};
  WakeMainThread = [&] { ++wakes; };
  TSyncWorker worker(3);
  worker.Start();
  // A message loop: the worker can only go on when the main thread runs its calls.
  ULONGLONG deadline = GetTickCount64() + 10000;
  while (!worker.Finished() && GetTickCount64() < deadline) CheckSynchronize(50);
  WakeMainThread = nullptr;
  ASSERT_TRUE(worker.Finished());
  EXPECT_EQ(worker.Done.load(), 3);
  EXPECT_EQ(worker.RanOn, std::vector<DWORD>(3, MainThreadID));
  EXPECT_GE(wakes.load(), 3);
  EXPECT_FALSE(CheckSynchronize(0));  // nothing left
}

// The application sets the wake-up call as it starts and takes it away as it ends, while the
// workers of its windows may still hand calls over: a worker's look at the call and the main
// thread's change of it never meet half done (the thread sanitizer's run watches), and every call
// handed over is served.
TEST(TThreadSync, TheWakeUpCallMayChangeWhileWorkersHandCallsOver) {
  std::atomic<int> wakes{0}, served{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) TThread::Queue([&] { ++served; });
    });
  for (int i = 0; served.load() < 4000; ++i) {
    if (i % 2) WakeMainThread = [&] { ++wakes; };
    else WakeMainThread = nullptr;
    CheckSynchronize(1);
  }
  for (std::thread& t : workers) t.join();
  WakeMainThread = nullptr;
  EXPECT_EQ(served.load(), 4000);
  EXPECT_FALSE(CheckSynchronize(0));
}

TEST(TThreadSync, OnTheMainThreadSynchronizeAndQueueRunAtOnce) {
  int runs = 0;
  TThread::Synchronize(nullptr, [&] { ++runs; });
  TThread::Queue([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

TEST(TThreadSync, QueueFromAWorkerDoesNotWait) {
  std::atomic<bool> queued{false};
  int runs = 0;
  class TQueuer : public TThread {
  public:
    std::function<void()> Body;

  protected:
    void Execute() override { Body(); }
  } worker;
  worker.Body = [&] {
    TThread::Queue([&] { ++runs; });
    queued = true;
  };
  worker.Start();
  worker.WaitFor();  // serves the queued call too, but the worker did not wait for it
  EXPECT_TRUE(queued.load());
  CheckSynchronize(0);
  EXPECT_EQ(runs, 1);
}

TEST(TThreadSync, ExceptionOfASynchronisedCallGoesBackToTheWorker) {
  class TThrower : public TThread {
  public:
    std::string Caught;

  protected:
    void Execute() override {
      try {
        Synchronize([] { throw EConvertError("bad number"); });
      } catch (const EConvertError& e) {
        Caught = e.Message();
      }
      Synchronize([] { throw EAbort("escapes Execute"); });
    }
  } worker;
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(worker.Caught, "bad number");
  ASSERT_TRUE(worker.FatalException());
  EXPECT_THROW(std::rethrow_exception(worker.FatalException()), EAbort);
}

TEST(TThreadLifecycle, FreeOnTerminateAndOnTerminate) {
  static std::atomic<int> destroyed{0};
  class TShortLived : public TThread {
  public:
    ~TShortLived() override { ++destroyed; }

  protected:
    void Execute() override {}
  };
  destroyed = 0;
  auto* worker = new TShortLived;
  worker->FreeOnTerminate = true;
  DWORD terminatedOn = 0;
  TObject* sender = nullptr;
  worker->OnTerminate = [&](TObject* Sender) {
    terminatedOn = GetCurrentThreadId();
    sender = Sender;
  };
  worker->Start();
  ULONGLONG deadline = GetTickCount64() + 10000;
  while (destroyed == 0 && GetTickCount64() < deadline) CheckSynchronize(20);
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(terminatedOn, MainThreadID);
  EXPECT_EQ(sender, static_cast<TObject*>(worker));
}

// A thread with nothing to do may end and free itself before Start has returned; Start must
// not touch the object after the thread could have freed it (the sanitizers see it if it does).
TEST(TThreadLifecycle, ThreadsThatEndAtOnceFreeThemselvesSafely) {
  static std::atomic<int> destroyed{0};
  class TInstant : public TThread {
  public:
    ~TInstant() override { ++destroyed; }

  protected:
    void Execute() override {}
  };
  destroyed = 0;
  constexpr int Count = 300;
  for (int i = 0; i < Count; ++i) {
    auto* worker = new TInstant;
    worker->FreeOnTerminate = true;
    worker->Start();
  }
  ULONGLONG deadline = GetTickCount64() + 10000;
  while (destroyed < Count && GetTickCount64() < deadline) CheckSynchronize(5);
  EXPECT_EQ(destroyed.load(), Count);
}

TEST(TThreadLifecycle, TerminateStopsALoopAndMisuseRaises) {
  class TLooper : public TThread {
  public:
    std::atomic<int> Rounds{0};

  protected:
    void Execute() override {
      while (!Terminated()) {
        ++Rounds;
        Sleep(1);
      }
    }
  } worker;
  EXPECT_TRUE(worker.Suspended());
  EXPECT_THROW(worker.WaitFor(), EThread);  // never started: would wait forever
  worker.Start();
  EXPECT_FALSE(worker.Suspended());
  EXPECT_THROW(worker.Start(), EThread);
  orvalin_test::SpinUntil("the worker's first round", [&] { return worker.Rounds > 0; }, [] { Sleep(1); });
  worker.Terminate();
  EXPECT_EQ(worker.WaitFor(), 0);
  EXPECT_TRUE(worker.Finished());
}

TEST(TThreadSync, CheckSynchronizeOffTheMainThreadRaises) {
  class TChecker : public TThread {
  public:
    bool Raised = false;

  protected:
    void Execute() override {
      try {
        CheckSynchronize(0);
      } catch (const EThread&) {
        Raised = true;
      }
    }
  } worker;
  worker.Start();
  worker.WaitFor();
  EXPECT_TRUE(worker.Raised);
}

TEST(TEvents, SignalAndTimeout) {
  TSimpleEvent event;
  EXPECT_EQ(event.WaitFor(20), TWaitResult::wrTimeout);
  class TSetter : public TThread {
  public:
    TEvent* Target = nullptr;

  protected:
    void Execute() override {
      Sleep(20);
      Target->SetEvent();
    }
  } setter;
  setter.Target = &event;
  setter.Start();
  EXPECT_EQ(event.WaitFor(10000), TWaitResult::wrSignaled);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);  // manual reset stays set
  event.ResetEvent();
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
  setter.WaitFor();

  TEvent autoReset(false, true);
  HANDLE handles[2] = {event.Handle(), autoReset.Handle()};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(autoReset.WaitFor(0), TWaitResult::wrTimeout);
}

}  // namespace

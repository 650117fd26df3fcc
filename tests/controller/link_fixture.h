#pragma once
// A bench of simulated devices, the HID component and the link, as the main window wires
// them, with short waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controller/link.h"
#include "controller/ui_dispatch.h"
#include "support/devsim/devsim.h"
#include "tests/test_watchdog.h"

// The tests' clock, shared by the link and the simulated devices. It moves only by the link's
// sleeps, which advance it at once: waits cost no real time, every count is exact, and a thread
// the machine leaves waiting sees no time pass meanwhile. A sleep ends only once what the devices
// have due by the new time has happened: the input reports they owe have reached the link's queue
// (sent by the device's sender, read by the read thread, passed on by the UI thread) and the
// re-plugs' steps are made; so a reply due within a wait is never missed because those threads
// ran late. Reports lost on their way (their device unplugged or let go meanwhile) are written off
// once nothing has come through for a while.
class TTestClock {
public:
  uint64_t Now() const { return FNow.load(); }
  void Sleep(uint32_t Ms) {
    FNow += Ms;
    AwaitDueEvents();
  }
  // Moves the clock on without waiting for what falls due: for a test that serves the UI thread
  // itself meanwhile.
  void Advance(uint32_t Ms) { FNow += Ms; }
  // A sleep gives the UI thread a moment of real time to serve device changes and the windows'
  // messages. A test with no window whose device changes all come through QueueToUi may have the
  // moment only while such calls wait: a long job then costs a fraction of the real time (the
  // window tests need the moment at every sleep, as their messages are not counted there).
  void MomentsOnlyForQueuedCalls(bool Only) { FOnlyQueued = Only; }
  // Link: the link whose queue the input reports reach.
  void Install(const controller::TLink& Link) {
    FLink = &Link;
    FUiThread = std::this_thread::get_id();
    FLost = 0;
    FSentBase = devsim::InputReportsSent();
    FQueuedBase = Link.InputReportsQueued();
    controller::SetLinkClock([this] { return uint32_t(Now()); }, [this](uint32_t Ms) { Sleep(Ms); });
    devsim::SetSimClock([this] { return Now(); });
  }
  static void Uninstall() {
    controller::SetLinkClock(nullptr, nullptr);
    devsim::SetSimClock(nullptr);
  }

private:
  // Input reports sent and not yet queued by the link (none lost on the way).
  // (The queued count is read first: a report queued between the two reads is then counted as still
  // on its way, never as one more queued than sent.)
  int64_t InFlight() const {
    const int64_t Queued = int64_t(FLink->InputReportsQueued() - FQueuedBase);
    return int64_t(devsim::InputReportsSent() - FSentBase) - Queued - FLost.load();
  }
  void AwaitDueEvents() {
    // Only a report that was lost keeps this wait from ending by itself; it is written off after
    // this long without any report coming through.
    const auto WriteOffAfter = std::chrono::seconds(2);
    auto Since = std::chrono::steady_clock::now();
    uint64_t Queued = FLink->InputReportsQueued();
    // The thread that installed the clock serves the UI queue: while it sleeps no report can
    // reach the link's queue, and none is waited for.
    const bool UiThread = std::this_thread::get_id() == FUiThread;
    for (;;) {
      const bool Due = devsim::SimEventsDue();
      const int64_t Left = UiThread ? 0 : InFlight();
      if (!Due && Left <= 0) {
        if (Left < 0) FLost += Left;  // reports pushed by hand, not by a device's sender
        break;
      }
      if (uint64_t Q = FLink->InputReportsQueued(); Q != Queued) {
        Queued = Q;
        Since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - Since > WriteOffAfter) {
        if (!Due) FLost += Left;
        break;
      }
      std::this_thread::yield();
    }
    // Device changes reach the link through the UI thread: a moment for it to serve them (see
    // MomentsOnlyForQueuedCalls).
    if (!FOnlyQueued || controller::UiCallsWaiting() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const controller::TLink* FLink = nullptr;
  std::thread::id FUiThread;
  std::atomic<uint64_t> FNow{0};
  std::atomic<uint64_t> FSentBase{0}, FQueuedBase{0};
  std::atomic<int64_t> FLost{0};
  std::atomic<bool> FOnlyQueued{false};
};

// A user-interface thread as the program has one: queued calls run there in order, and a
// synchronised call waits until the thread has run it.
class TUiThread {
public:
  TUiThread() {
    FThread = std::thread([this] { Loop(); });
    controller::SetUiDispatcher([this](controller::TUiCall C) { Post(std::move(C)); },
                                [this](controller::TUiCall C) { Run(std::move(C)); });
  }
  ~TUiThread() {
    controller::SetUiDispatcher(nullptr, nullptr);
    Post(nullptr);
    FThread.join();
  }
  void Post(controller::TUiCall C) {
    std::lock_guard<std::mutex> G(FLock);
    FQueue.push_back(std::move(C));
    FReady.notify_one();
  }
  // Runs C on the UI thread and waits for it.
  void Run(controller::TUiCall C) {
    if (std::this_thread::get_id() == FThread.get_id()) {
      C();
      return;
    }
    std::promise<void> Done;
    Post([&] {
      C();
      Done.set_value();
    });
    Done.get_future().wait();
  }

private:
  void Loop() {
    for (;;) {
      controller::TUiCall C;
      {
        std::unique_lock<std::mutex> G(FLock);
        FReady.wait(G, [this] { return !FQueue.empty(); });
        C = std::move(FQueue.front());
        FQueue.pop_front();
      }
      if (!C) return;
      C();
    }
  }
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<controller::TUiCall> FQueue;
};

// The simulated devices and the link over them as the main window wires it, with the link's
// pauses on the tests' clock: what the link fixture and the controller windows' fixtures share.
// The fixture that holds it tears the pieces down in the order its own wiring needs.
class TSimulatedLink {
protected:
  // No controller connected yet; the devices' bench, the HID component and the link.
  void StartLink() {
    controller::SetLinkTimeScale(1.0);
    Wire = std::make_unique<controller::TLink>();
    Clock.Install(*Wire);
    Bench = std::make_unique<devsim::TSimBench>();
    Hid = std::make_unique<controller::THidDeviceController>();
    Link = std::make_unique<controller::TDeviceLink>(*Hid, *Wire);
  }
  TTestClock Clock;
  // The link object the jobs are handed (a fresh one for every test), and the main window's
  // device search, which claims the simulated devices for it.
  std::unique_ptr<controller::TLink> Wire;
  std::unique_ptr<devsim::TSimBench> Bench;
  std::unique_ptr<controller::THidDeviceController> Hid;
  std::unique_ptr<controller::TDeviceLink> Link;
};

class LinkFixture : public ::testing::Test, public TSimulatedLink {
protected:
  void SetUp() override {
    Messages.clear();
    FirmwareMessages.clear();
    StartLink();
    Link->Hooks.ConnectionMessage = [this](const std::string& S) { Messages.push_back(S); };
    Link->Hooks.SelkaFirmwareMessage = [this](const std::string& S) { FirmwareMessages.push_back(S); };
  }
  void TearDown() override {
    controller::PumpUiQueue();
    Link.reset();
    Hid.reset();
    controller::PumpUiQueue();
    Bench.reset();
    controller::SetLinkTimeScale(1.0);
    TTestClock::Uninstall();
  }
  // Lets pending device changes run, then the device-search timer.
  void Settle() {
    controller::PumpUiQueue();
    Link->tmrFindDeviceTimer();
    controller::PumpUiQueue();
  }
  // Runs a job on a worker thread, as a window's thread class does, while this thread
  // serves the UI queue (input reports, device changes) until the job ends.
  // With Timer the device-search timer ticks too, so re-plugged devices are claimed.
  // Limit: how long (real time) the job may take before the test gives up on it.
  template <class F>
  auto Worker(F Job, bool Timer = false, std::chrono::seconds Limit = std::chrono::seconds(60)) -> decltype(Job()) {
    std::atomic<bool> Done{false};
    decltype(Job()) Result{};
    std::thread T([&] {
      Result = Job();
      Done = true;
    });
    orvalin_test::SpinUntil(
        "a job on the worker thread", [&] { return Done.load(); },
        [&] {
          controller::PumpUiQueue();
          if (Timer) Link->tmrFindDeviceTimer();
          // Input reports and device changes wait here for the UI thread (the clock holds its time
          // until the reports have come through): served as soon as one is queued.
          controller::WaitForUiCalls(std::chrono::microseconds(200));
        },
        Limit);
    T.join();
    controller::PumpUiQueue();
    return Result;
  }
  std::vector<std::string> Messages, FirmwareMessages;
};

// The bytes of a file (none when it cannot be read).
inline std::vector<uint8_t> ReadAll(const std::filesystem::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

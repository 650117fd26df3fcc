#pragma once
// A bench of simulated devices, the HID component and the link, as the main window wires
// them, with short waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "controller/link.h"
#include "controller/ui_dispatch.h"
#include "support/devsim/devsim.h"
#include "tests/test_watchdog.h"

// The tests' clock, shared by the link and the simulated devices: the link's sleeps
// advance it at once, so waits cost no real time and a device busy for a second is polled
// as often as the link's pacing allows, however fast the machine is. Frozen, it moves
// only by those sleeps and every count is exact.
class TTestClock {
public:
  uint64_t Now() const {
    int64_t F = FFrozenAt.load();
    return uint64_t(F >= 0 ? F : int64_t(Real())) + FOffset.load();
  }
  void Sleep(uint32_t Ms) {
    FOffset += Ms;
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // let other threads run
  }
  void Freeze() { FFrozenAt = int64_t(Real()); }
  void Install() {
    controller::SetLinkClock([this] { return uint32_t(Now()); }, [this](uint32_t Ms) { Sleep(Ms); });
    devsim::SetSimClock([this] { return Now(); });
  }
  static void Uninstall() {
    controller::SetLinkClock(nullptr, nullptr);
    devsim::SetSimClock(nullptr);
  }

private:
  uint64_t Real() const {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart)
                        .count());
  }
  const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::atomic<uint64_t> FOffset{0};
  std::atomic<int64_t> FFrozenAt{-1};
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
    Clock.Install();
    Wire = std::make_unique<controller::TLink>();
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
  template <class F>
  auto Worker(F Job, bool Timer = false) -> decltype(Job()) {
    std::atomic<bool> Done{false};
    decltype(Job()) Result{};
    std::thread T([&] {
      Result = Job();
      Done = true;
    });
    orvalin_test::SpinUntil("a job on the worker thread", [&] { return Done.load(); }, [&] {
      controller::PumpUiQueue();
      if (Timer) Link->tmrFindDeviceTimer();
      // Input reports wait here for the UI thread: served often, so that they reach the link
      // in a few of its milliseconds however fast its clock runs.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    T.join();
    controller::PumpUiQueue();
    return Result;
  }
  std::vector<std::string> Messages, FirmwareMessages;
};

#pragma once
// A bench of simulated devices, the HID component and the link, as the main window wires
// them, with short waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "controller/link.h"
#include "controller/ui_dispatch.h"
#include "support/devsim/devsim.h"

class LinkFixture : public ::testing::Test {
protected:
  void SetUp() override {
    controller::SetLinkTimeScale(1.0);
    controller::ControllerConnected = false;
    controller::PingCounter = 0;
    Messages.clear();
    FirmwareMessages.clear();
    Bench = std::make_unique<devsim::TSimBench>();
    Hid = std::make_unique<controller::THidDeviceController>();
    Link = std::make_unique<controller::TDeviceLink>(*Hid);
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
    while (!Done) {
      controller::PumpUiQueue();
      if (Timer) Link->tmrFindDeviceTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    T.join();
    controller::PumpUiQueue();
    return Result;
  }
  std::unique_ptr<devsim::TSimBench> Bench;
  std::unique_ptr<controller::THidDeviceController> Hid;
  std::unique_ptr<controller::TDeviceLink> Link;
  std::vector<std::string> Messages, FirmwareMessages;
};

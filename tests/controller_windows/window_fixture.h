#pragma once
// The controller windows on the headless screen against simulated devices: the HID component
// and the link as the main window wires them, the window system as the link's UI dispatcher,
// and the tests' clock, so that the link's waits and the devices' delays cost no real time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "classlib/threads.h"
#include "controller/link.h"
#include "controller/windows/link_window.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager.h"
#include "controller/link_fixture.h"  // the tests' clock
#include "support/devsim/devsim.h"
#include "support/screen/program_screen.h"
#include "tests/support/ui/pixels.h"
#include "tests/test_watchdog.h"

class ControllerWindowTest : public ::testing::Test, public TSimulatedLink {
protected:
  void SetUp() override {
    Skin = orvalin_support::StartProgramScreen(1280, 1024);
    controller::InstallUiDispatcher(nullptr);  // the tests run the UI thread's queued calls in Pump
    StartLink();
    controller::WindowHost().Link = Wire.get();
    Link->Hooks.ConnectionMessage = [this](const std::string& S) { ConnectionLines.push_back(S); };
    Dir = std::filesystem::temp_directory_path() / ("orvalin_windows_" + std::to_string(getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    Pump();
    DoneApplication();  // the windows wait for their workers
    PumpMessagesUntilIdle();
    Link.reset();
    Hid.reset();
    controller::RemoveUiDispatcher();
    Bench.reset();
    Skin.reset();
    SetLayoutProvider(nullptr);
    TTestClock::Uninstall();
    std::filesystem::remove_all(Dir);
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      Application->ProcessMessages();
      CheckSynchronize();
      controller::RunDeferredUiCalls();
      PumpMessagesUntilIdle();
    }
  }
  // Lets the device changes run, then the main window's device-search timer.
  void FindDevice() {
    Pump();
    Link->tmrFindDeviceTimer();
    Pump();
  }
  // Serves the UI thread until Busy turns false (a window's worker has ended).
  template <class F>
  static void WaitWhile(F Busy) {
    orvalin_test::SpinUntil("a window's worker to end", [&] { return !Busy(); }, [] {
      CheckSynchronize(1);
      controller::RunDeferredUiCalls();
    });
    Pump();
  }
  // Steps the message clock (timers fire), one timer period at a time.
  static void Tick(uint32_t Ms) {
    AdvanceMessageClock(Ms);
    Pump();
  }
  static std::vector<uint8_t> ReadAll(const std::filesystem::path& P) {
    std::ifstream In(P, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // With ORVALIN_SHOT_DIR set, the window's image goes to <dir>/<Name>.ppm for looking at.
  static void Shot(TCustomForm* F, const char* Name) {
    if (orvalin_test::ShotPath(Name).empty()) return;
    Pump();
    orvalin_test::ShotWindow(F->Handle(), Name);
  }

  std::unique_ptr<skin::TkSkinManager> Skin;
  std::vector<std::string> ConnectionLines;
  std::filesystem::path Dir;
};

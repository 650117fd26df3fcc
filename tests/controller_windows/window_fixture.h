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

class ControllerWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    controller::SetLinkTimeScale(1.0);
    Clock.Install();
    controller::ControllerConnected = false;
    controller::PingCounter = 0;
    Skin = orvalin_support::StartProgramScreen(1280, 1024);
    Bench = std::make_unique<devsim::TSimBench>();
    controller::InstallUiDispatcher(nullptr);  // the tests run the UI thread's queued calls in Pump
    Hid = std::make_unique<controller::THidDeviceController>();
    Link = std::make_unique<controller::TDeviceLink>(*Hid);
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
    while (Busy()) {
      CheckSynchronize(1);
      controller::RunDeferredUiCalls();
    }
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
    const char* D = std::getenv("ORVALIN_SHOT_DIR");
    if (!D) return;
    Pump();
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!GetWindowSurface(GetAncestor(F->Handle(), GA_ROOT), &px, &w, &h)) return;
    FILE* Out = std::fopen((std::string(D) + "/" + Name + ".ppm").c_str(), "wb");
    if (!Out) return;
    std::fprintf(Out, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; ++i) {
      const unsigned char rgb[3] = {uint8_t(px[i] >> 16), uint8_t(px[i] >> 8), uint8_t(px[i])};
      std::fwrite(rgb, 1, 3, Out);
    }
    std::fclose(Out);
  }

  TTestClock Clock;
  std::unique_ptr<skin::TkSkinManager> Skin;
  std::unique_ptr<devsim::TSimBench> Bench;
  std::unique_ptr<controller::THidDeviceController> Hid;
  std::unique_ptr<controller::TDeviceLink> Link;
  std::vector<std::string> ConnectionLines;
  std::filesystem::path Dir;
};

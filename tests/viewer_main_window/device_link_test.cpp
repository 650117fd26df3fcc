// The main window's controller link against simulated devices: the device-search timer finds
// a device, the connection lines go to kMemo1, an unplug ends the link, a device plugged in
// again is found, and closing the window frees the device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "classlib/threads.h"
#include "controller/link.h"
#include "controller/windows/link_window.h"
#include "controller/windows/log_download_window.h"
#include "controller/windows/selka_firmware_window.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"
#include "skin/controls/controls_registry.h"
#include "support/devsim/devsim.h"
#include "tests/controller/link_fixture.h"  // the tests' clock
#include "tests/test_watchdog.h"
#include "viewer/main_window.h"

namespace {

class MainWindowLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessDisplay(1280, 1024);
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    Bench = std::make_unique<devsim::TSimBench>();
    InitApplication();
    skin::RegisterSkinControls();
    Application->CreateForm(Form);
    Form->SettingsFile = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_link_settings.ini";
    Form->Show();
    Pump();
  }
  void TearDown() override {
    DoneApplication();
    PumpMessagesUntilIdle();
    Bench.reset();
    SetLayoutProvider(nullptr);
    std::remove((::testing::TempDir() + "/" + std::to_string(::getpid()) + "_link_settings.ini").c_str());
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      Application->ProcessMessages();
      CheckSynchronize();
      PumpMessagesUntilIdle();
    }
  }
  // One tick of the device-search timer.
  static void Tick() {
    AdvanceMessageClock(1000);
    Pump();
  }
  std::vector<std::string> MemoLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Form->kMemo1->Lines()->Count(); ++i) lines.push_back(Form->kMemo1->Lines()->Strings(i));
    return lines;
  }
  std::unique_ptr<devsim::TSimBench> Bench;
  TForm1* Form = nullptr;
};

TEST_F(MainWindowLinkTest, TimerFindsTheDeviceAndAnUnplugEndsTheLinkUntilItIsBack) {
  auto modem = Bench->PlugModem();
  Pump();
  EXPECT_EQ(TForm1::ProgramLink().CurrentDevice.load(), nullptr);  // nothing is claimed before the timer runs
  Tick();
  ASSERT_NE(TForm1::ProgramLink().CurrentDevice.load(), nullptr);
  EXPECT_EQ(TForm1::ProgramLink().DeviceKind.load(), controller::dkModem);
  Bench->Unplug(modem);
  Pump();
  EXPECT_EQ(TForm1::ProgramLink().CurrentDevice.load(), nullptr);
  EXPECT_EQ(TForm1::ProgramLink().DeviceKind.load(), controller::dkNone);
  Bench->PlugModem();
  Pump();
  Tick();
  EXPECT_EQ(TForm1::ProgramLink().DeviceKind.load(), controller::dkModem);
  // no Selka test window exists in this program: the link says so with each connection
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"Подключено: Quelmar", "Form 21 not create", "Отключено:Quelmar",
                                                   "Подключено: Quelmar", "Form 21 not create"}));
}

TEST_F(MainWindowLinkTest, WorkerCallsRunOnTheUiThread) {
  // a worker's synchronised call and a call it queues both run on the window's thread
  DWORD ui = GetCurrentThreadId();
  std::vector<DWORD> ranOn;
  std::thread worker([&] {
    controller::SynchronizeWithUi([&] { ranOn.push_back(GetCurrentThreadId()); });
    controller::QueueToUi([&] { ranOn.push_back(GetCurrentThreadId()); });
  });
  orvalin_test::SpinUntil(
      "the worker's synchronised call", [&] { return !ranOn.empty(); }, [] { CheckSynchronize(5); });
  worker.join();
  Pump();
  EXPECT_EQ(ranOn, (std::vector<DWORD>{ui, ui}));
  // a call queued on the UI thread itself waits for the message loop instead of running inside its caller
  bool ran = false;
  controller::QueueToUi([&] { ran = true; });
  EXPECT_FALSE(ran);
  Pump();
  EXPECT_TRUE(ran);
}

TEST_F(MainWindowLinkTest, ClosingTheWindowFreesTheDevice) {
  Bench->PlugSelka();
  Pump();
  Tick();
  ASSERT_EQ(TForm1::ProgramLink().DeviceKind.load(), controller::dkSelka);
  Form->Close();
  Pump();
  EXPECT_EQ(TForm1::ProgramLink().CurrentDevice.load(), nullptr);
  EXPECT_EQ(Form->HID, nullptr);
  // the timer no longer searches
  Tick();
  EXPECT_EQ(TForm1::ProgramLink().CurrentDevice.load(), nullptr);
}

// The program's end with a firmware window open and its Selka in the bootloader asks, as the
// window's own close does, whether to send it back, and sends it before the device is freed.
TEST_F(MainWindowLinkTest, ClosingWithTheSelkaInItsBootloaderSendsItBackWhenTheUserSaysSo) {
  auto selka = devsim::MakeController(1);
  Bench->PlugBootloader(selka);
  Pump();
  Tick();
  ASSERT_EQ(TForm1::ProgramLink().DeviceKind.load(), controller::dkBootloader);
  auto* firmware = new TForm11(Application, TForm1::ProgramLink());
  int asked = 0;
  firmware->AskLeaveBootloader = [&] {
    ++asked;
    return true;
  };
  firmware->Show();
  Pump();
  Form->Close();
  Pump();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(selka->LeftBootloader.load(), 1);
  EXPECT_EQ(Form->HID, nullptr);
}

// The simulated controllers hold flight logs of their model: one downloaded through the log
// window opens in the viewer as that model's log, with its records and events, without a word.
TEST_F(MainWindowLinkTest, ALogDownloadedFromTheSimulatedControllerOpensInTheViewer) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_downloads");
  fs::create_directories(dir);
  struct TClockScope {  // the link's waits cost no real time
    TTestClock Clock;
    TClockScope() { Clock.Install(TForm1::ProgramLink()); }
    ~TClockScope() { TTestClock::Uninstall(); }
  } clock;
  auto selka = Bench->PlugSelka(devsim::MakeControllerWithFlights(1, 2));
  auto* logs = new TForm5(Application, TForm1::ProgramLink());
  Form->Windows["TForm5"] = logs;
  Form->BindLinkWindows();
  logs->ChooseFolder = [&](std::string& Folder) {
    Folder = dir.string();
    return true;
  };
  // Serves the UI thread until the window's worker has ended. A link that never lets it end
  // fails the case: retries without end once ten minutes of the link's time have passed (its
  // waits run that clock ahead at once; a download takes about 20 s of it), a link stuck without
  // waiting once 90 s have passed. The Selka is then unplugged, which ends any exchange, so that
  // the worker and the case end.
  auto serve = [] {
    CheckSynchronize(1);
    controller::RunDeferredUiCalls();
    Pump();
  };
  auto settle = [&] {
    const uint64_t linkDeadline = clock.Clock.Now() + 600000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    do {
      serve();
      if (logs->WorkerRunning() && (clock.Clock.Now() > linkDeadline || std::chrono::steady_clock::now() > deadline)) {
        ADD_FAILURE() << "the log window's worker did not end";
        Bench->Unplug(selka);
        orvalin_test::SpinUntil(
            "the worker to end once the Selka is gone", [&] { return !logs->WorkerRunning(); }, serve);
        return false;
      }
    } while (logs->WorkerRunning());
    AdvanceMessageClock(50);
    Pump();
    return true;
  };
  Tick();  // the device search finds the Selka
  logs->Show();
  ASSERT_TRUE(settle());
  ASSERT_EQ(logs->ListView1->Items()->Count(), 2);
  logs->ListView1->Items()->Item(0)->SetSelected(true);
  logs->Button6->Click();
  ASSERT_TRUE(settle());
  logs->Close();
  ASSERT_TRUE(fs::exists(dir / "LOG00001.log"));

  std::vector<std::string> said;
  Form->ShowLoadError = Form->ShowLoadWarning = [&](const std::string& Text) { said.push_back(Text); };
  Form->LoadLogFile((dir / "LOG00001.log").string());
  EXPECT_TRUE(said.empty()) << said.front();
  EXPECT_EQ(LogModel, 2);
  EXPECT_GT(Form->FlightLog.RecordCount(), 400);
  EXPECT_GE(Form->FlightLog.Events.Rows().size(), 5u);
  fs::remove_all(dir);
}

}  // namespace

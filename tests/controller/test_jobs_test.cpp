// The bench-test jobs against simulated controllers.
#include "controller/crc.h"
#include "controller/test_jobs.h"
#include "link_fixture.h"

using namespace controller;

namespace {
// Stands in for the window: each callback stores what it was given, so a test can check what a job
// reported. The maps keep the latest value per label or bar, while the vectors keep each call in
// order, which lets a test notice repeats.
struct TTestRecorder {
  std::map<std::string, std::string> Labels;
  std::map<int, int> Bars;
  std::vector<std::pair<int, bool>> Changes;
  std::vector<std::string> Flash, Buttons;
  std::vector<std::pair<uint32_t, std::string>> Panels;
  std::vector<int> Codes;
  // The returned callbacks hold a pointer to this recorder, so it must stay in place and outlive
  // each job that uses them.
  TTestCallbacks Callbacks() {
    TTestCallbacks C;
    C.Panel = [this](uint32_t Colour, const std::string& S) { Panels.push_back({Colour, S}); };
    C.OutputChanged = [this](int Bit, bool On) { Changes.push_back({Bit, On}); };
    C.ProgressBar = [this](int Bar, int V) { Bars[Bar] = V; };
    C.Label = [this](const std::string& L, const std::string& T) { Labels[L] = T; };
    C.FlashMessage = [this](const std::string& S) { Flash.push_back(S); };
    C.FlashButton = [this](const std::string& S) { Buttons.push_back(S); };
    C.BatteryCode = [this](int Code) { Codes.push_back(Code); };
    return C;
  }
};
}  // namespace

using TestJobsTest = LinkFixture;

TEST_F(TestJobsTest, StatusReplyDrivesButtonsBarsAndVoltages) {
  auto Ctl = devsim::MakeController(1);
  Ctl->Outputs = 0b011;  // recording and igniter 1 on, the window thinks all off
  Bench->PlugSelka(Ctl);
  Settle();
  TTestJobs J(TTestWindow::Selka);
  TTestRecorder R;
  Worker([&] {
    J.TestStatusJob(*Wire, R.Callbacks());
    return 0;
  });
  // The window's state starts at 0 and the controller reports 3, so exactly bits 0 and 1 differ
  // and each gives one change; bit 2 is off on both sides and must stay silent.
  EXPECT_EQ(R.Changes, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
  EXPECT_EQ(J.TestOutputState.load(), 3u);
  EXPECT_TRUE(J.IgnitersActive);
  EXPECT_EQ(R.Bars, (std::map<int, int>{{1, 55}, {2, 35}, {3, 0}}));
  EXPECT_EQ(R.Labels["kLabel6"], "4,012 В");
  EXPECT_EQ(R.Labels["kLabel15"], "3,900 В");
  EXPECT_EQ(R.Labels["kLabel16"], "-1,500 В");
  EXPECT_EQ(R.Labels["kLabel14"], "17 сек");
  EXPECT_EQ(Ctl->Requests.back()[6], 0);  // the poll carries the state as it was
}

TEST_F(TestJobsTest, AnswerAndMissRules) {
  auto Selka = Bench->PlugSelka();
  Settle();
  TTestJobs J(TTestWindow::Selka);
  TTestRecorder R;
  // Three answered polls are not yet enough to count as connected; the fourth below is what brings
  // the link up.
  for (int i = 0; i < 3; ++i)
    Worker([&] {
      J.SensorJob(*Wire, R.Callbacks());
      return 0;
    });
  EXPECT_FALSE(Wire->ControllerConnected);
  Worker([&] {
    J.SensorJob(*Wire, R.Callbacks());
    return 0;
  });
  EXPECT_TRUE(Wire->ControllerConnected);
  EXPECT_EQ(Wire->PingCounter, 5);
  EXPECT_EQ(R.Labels["kLabel40"], "1,000 g");
  EXPECT_EQ(R.Labels["kLabel42"], "0,98 гр/сек");
  EXPECT_EQ(R.Labels["kLabel49"], "123,4 м");
  // Once the device is gone every poll ends at once; six misses drop the link.
  Bench->Unplug(Selka);
  controller::PumpUiQueue();
  // The clock is read once for all six polls, so the 500 below limits their sum: a single poll
  // that waited out its full time would already fail it.
  uint64_t T0 = Clock.Now();
  for (int i = 0; i < 6; ++i)
    Worker([&] {
      J.TestStatusJob(*Wire, R.Callbacks());
      return 0;
    });
  // Each poll gives up after its few quick resends, paced, never waiting out 500 ms.
  EXPECT_LT(Clock.Now() - T0, 500u);
  EXPECT_FALSE(Wire->ControllerConnected);
  EXPECT_EQ(R.Panels.back(), std::make_pair(uint32_t(0xFF00FF), std::string("Контроллер не подключен к USB")));
}

// The counts show from a test's start on, never the leftovers reported before any test; a
// finished test ends with whether the flash passed.
TEST_F(TestJobsTest, FlashTestStagesCountsVerdictAndTheUnknownStage) {
  // Either count alone must make the verdict a failure. 70000 does not fit in 16 bits (it would
  // wrap to 4464), so that case also shows that the counts are carried wider than that.
  const struct {
    uint32_t Erase, Write;
    const char* Verdict;
  } cases[] = {
      {0, 0, "Флеш исправен: ошибок стирания и записи нет"},
      {3, 1, "Флеш неисправен: ошибки стирания 3 байт, ошибки записи 1 байт"},
      {70000, 0, "Флеш неисправен: ошибки стирания 70000 байт, ошибки записи 0 байт"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Verdict);
    auto Ctl = devsim::MakeController(1);
    Ctl->FlashEraseErrors = c.Erase;
    Ctl->FlashWriteErrors = c.Write;
    auto Dev = Bench->PlugSelka(Ctl);
    Settle();
    TTestJobs J(TTestWindow::Selka);
    TTestRecorder R;
    auto Poll = [&] {
      Worker([&] {
        J.FlashStatusJob(*Wire, R.Callbacks());
        return 0;
      });
    };
    // In the second case the controller already holds 3 and 1 at this point, yet the labels must
    // show dashes because no test has been started.
    Poll();
    EXPECT_EQ(R.Labels["kLabel18"], "---");
    EXPECT_EQ(R.Labels["kLabel20"], "---");
    EXPECT_EQ(R.Labels["kLabel22"], "---");
    EXPECT_TRUE(R.Flash.empty());
    // The flash bit is set before the command goes out, and the controller must then receive the
    // single argument 1.
    J.TestOutputState = BitMask(tbFlashTest);
    Worker([&] {
      J.FlashTestCommand(*Wire, R.Callbacks());
      return 0;
    });
    EXPECT_EQ(Ctl->LastCommandArgs, std::vector<uint8_t>{1});
    Poll();
    EXPECT_EQ(R.Labels["kLabel20"], std::to_string(c.Erase) + " байт");
    EXPECT_EQ(R.Labels["kLabel22"], std::to_string(c.Write) + " байт");
    // With the poll above this makes eight since the start, while exactly seven messages are
    // accepted, so a poll with nothing new to tell must add none.
    for (int i = 0; i < 7; ++i) Poll();
    EXPECT_EQ(R.Flash, (std::vector<std::string>{
                           "Очистка флеша", "Проверка корректности стирания флеша", "Запись во флеш нулевых значений",
                           "Проверка корретности записи нулевых значений", "Очистка флеша после тестирования",
                           "Тестирование флеша закончено", c.Verdict}));
    EXPECT_EQ(R.Labels["kLabel20"], std::to_string(c.Erase) + " байт");
    EXPECT_EQ(R.Bars[4], 0);
    EXPECT_FALSE(J.FlashTestActive);
    EXPECT_EQ(R.Buttons.back(), "Запустить тестирование");
    // Each case plugs in its own controller, so this one is removed before the next round.
    Bench->Unplug(Dev);
    Settle();
  }
  // Stage 9: the label stays, bit 3 is cleared, and the window is not held open.
  auto Ctl = devsim::MakeController(1);
  Bench->PlugSelka(Ctl);
  Settle();
  TTestJobs J(TTestWindow::Selka);
  TTestRecorder R;
  J.TestOutputState = BitMask(tbFlashTest);
  Ctl->FlashStage = 9;
  // A seeded text tells an untouched label from one that was overwritten or cleared.
  R.Labels["kLabel18"] = "before";
  Worker([&] {
    J.FlashStatusJob(*Wire, R.Callbacks());
    return 0;
  });
  EXPECT_EQ(R.Labels["kLabel18"], "before");
  EXPECT_FALSE(TestBitIsSet(J.TestOutputState, tbFlashTest));
  EXPECT_FALSE(J.FlashTestActive);
}

TEST_F(TestJobsTest, CommandsCarryTheirArguments) {
  auto Ctl = devsim::MakeController(1);
  Bench->PlugSelka(Ctl);
  Settle();
  TTestJobs J(TTestWindow::Selka);
  TTestRecorder R;
  // Bits 0 and 2 are on and bit 1 is off, so the on/off byte differs between neighbouring outputs:
  // recording sends 1, igniter 1 sends 0 and igniter 2 sends 1. A command that looked at the wrong
  // bit would show up.
  J.TestOutputState = 0b101;
  J.RecordingMaxSeconds = 20;
  // Burn time travels in tenths of a second: 2.5 is expected as 25 in igniter 2's request, whereas
  // the recording limit of 20 goes out unscaled.
  J.BurnTime2 = 2.5;
  struct TCase { int Pending; std::vector<uint8_t> Head; };
  const TCase Cases[] = {
      {tcRecording, {10, 2, 1, 20}},
      {tcIgniter1, {10, 3, 0, 0, 100}},
      {tcIgniter2, {10, 4, 1, 0, 25}},
      {tcCalibrate, {13, 1}},
  };
  for (const auto& C : Cases) {
    J.TestCommandPending = C.Pending;
    Worker([&] {
      J.RunWorker(*Wire, 0, false, R.Callbacks());
      return 0;
    });
    // The last request is the command itself, which holds only while a pass that sends a command
    // does not poll after it.
    const auto& Q = Ctl->Requests.back();
    // Compares from byte 4 on and only for the length of Head; bytes after that are left
    // unchecked. The request must be at least 4 + Head.size() bytes long for these iterators to be
    // valid.
    EXPECT_EQ(std::vector<uint8_t>(Q.begin() + 4, Q.begin() + 4 + std::ptrdiff_t(C.Head.size())), C.Head)
        << C.Pending;
    // The pending command is used up by one pass, so the next pass polls again instead of
    // repeating it.
    EXPECT_EQ(J.TestCommandPending, tcPoll);
  }
  EXPECT_EQ(Ctl->CalibrationRequests, 1);
  // With the log window showing, page 0 polls nothing.
  size_t Before = Ctl->Requests.size();
  // Nothing is pending here, since the loop left tcPoll behind, so any new request could only be a
  // poll.
  Worker([&] {
    J.RunWorker(*Wire, 0, true, R.Callbacks());
    return 0;
  });
  EXPECT_EQ(Ctl->Requests.size(), Before);
}

TEST_F(TestJobsTest, TarvoBatteryWarningsShowOnceUntilRearmed) {
  auto Ctl = devsim::MakeController(4);
  Ctl->BatteryCode = 4;
  Bench->PlugModem(Ctl);
  Settle();
  TTestJobs J(TTestWindow::Tarvo);
  TTestRecorder R;
  Worker([&] {
    J.TestStatusJob(*Wire, R.Callbacks());
    return 0;
  });
  // The battery code is passed on from the very first reply, before the link counts as connected.
  EXPECT_EQ(R.Codes, std::vector<int>{4});
  EXPECT_TRUE(R.Labels.empty());  // not connected yet: the status is not shown
  // Reporting the code through the job did not use up the warning: the first call still returns 4
  // and the second returns 0. Code 8 is tracked separately, and rearming makes 4 show again.
  EXPECT_EQ(J.BatteryWarning(4), 4);
  EXPECT_EQ(J.BatteryWarning(4), 0);
  EXPECT_EQ(J.BatteryWarning(8), 8);
  J.RearmBatteryWarnings();
  EXPECT_EQ(J.BatteryWarning(4), 4);
}

// A finished flash test answers every poll alike; the window stays connected through them.
TEST_F(TestJobsTest, PollsAfterAFinishedFlashTestKeepTheLink) {
  for (const bool Tarvo : {false, true}) {
    SCOPED_TRACE(Tarvo ? "Tarvo" : "Selka");
    auto Ctl = devsim::MakeController(Tarvo ? 4 : 1);
    auto Dev = Tarvo ? Bench->PlugModem(Ctl) : Bench->PlugSelka(Ctl);
    Settle();
    TTestJobs J(Tarvo ? TTestWindow::Tarvo : TTestWindow::Selka);
    TTestRecorder R;
    auto Poll = [&] {
      Worker([&] {
        J.FlashStatusJob(*Wire, R.Callbacks());
        return 0;
      });
    };
    for (int i = 0; i < 4; ++i) Poll();
    // The link has to be up first, or the final check would say nothing about keeping it.
    ASSERT_TRUE(Wire->ControllerConnected);
    J.TestOutputState = BitMask(tbFlashTest);
    Worker([&] {
      J.FlashTestCommand(*Wire, R.Callbacks());
      return 0;
    });
    // Eight polls carry the Selka test above to its end, so twenty leave about a dozen after the
    // finish, more than the six misses in a row that drop a link.
    for (int i = 0; i < 20; ++i) Poll();
    // Stops the test before size() - 2 could wrap below zero. The verdict is the last message, so
    // the finish text must stand just before it, and a repeat from a later poll would shift it.
    ASSERT_GE(R.Flash.size(), 2u);
    EXPECT_EQ(R.Flash[R.Flash.size() - 2], "Тестирование флеша закончено");
    EXPECT_TRUE(Wire->ControllerConnected);
    Bench->Unplug(Dev);
    Settle();
  }
}

#include "controller/test_jobs.h"

#include <cmath>
#include <cstring>

#include "common/text_helpers.h"
#include "controller/crc.h"
#include "controller/link.h"
#include "controller/requests.h"
#include "controller/ui_dispatch.h"

namespace controller {
namespace {



uint32_t U16(const uint8_t* R, int At) { return uint32_t(R[At]) << 8 | R[At + 1]; }
int32_t S16(const uint8_t* R, int At) { return SignExtend16(int32_t(U16(R, At))); }

// Sends once, then waits again without sending while no more than RewaitMs passed since
// the send; true with Reply filled when the reply to Cmd carried Sub. A wait that ends at
// once (a reply with another sub-command, no device) is followed by the poll interval, so
// the loop never spins.
bool PollWithRewait(TLink& Link, const TRequestFrame& R, uint8_t Cmd, uint8_t Sub, int RewaitMs, uint8_t* Reply) {
  TExchangeLock L(Link);
  std::memcpy(Link.RequestBuffer + 1, R.Bytes + 1, R.Length - 1);
  Link.SendRequest();
  uint32_t Sent = LinkTicks();
  for (;;) {
    // A reply that may be another request's late one is not this poll's.
    if (Link.WaitReply(Cmd, 500) && Link.ReplyProven()) {
      std::memcpy(Reply, Link.ReplyBuffer, LinkBufferSize);
      if (Reply[4] == Sub) return true;
    }
    if (LinkTicks() - Sent > ScaledMs(RewaitMs)) return false;
    LinkSleep(PollIntervalMs);
  }
}

}  // namespace

const char* FlashStageText(int Stage) {
  static const char* const Texts[] = {"---",
                                      "Очистка флеша",
                                      "Проверка корректности стирания флеша",
                                      "Запись во флеш нулевых значений",
                                      "Проверка корретности записи нулевых значений",
                                      "Очистка флеша после тестирования",
                                      "Тестирование флеша остановлено",
                                      "Тестирование флеша закончено"};
  return Stage >= 0 && Stage <= 7 ? Texts[Stage] : nullptr;
}

void TTestJobs::Answer(TLink& Link, const TTestCallbacks& C) {
  if (Link.PingCounter < 3) {
    ++Link.PingCounter;
  } else if (!Link.ControllerConnected) {
    Link.PingCounter = 5;
    Link.ControllerConnected = true;
    CallIfSet(C.Panel, kLogGreen, "Контроллер подключен");
    if (FWindow == TTestWindow::Tarvo) {
      RearmBatteryWarnings();
      CallIfSet(C.Connected);
    }
  }
}

void TTestJobs::Miss(TLink& Link, const TTestCallbacks& C, bool StatusPoll) {
  if (Link.PingCounter > 0) {
    --Link.PingCounter;
  } else if (Link.ControllerConnected) {
    Link.ControllerConnected = false;
    if (FWindow == TTestWindow::Tarvo)
      CallIfSet(C.Panel, kLogOrange, "Контроллер не подключен");
    else if (StatusPoll)
      CallIfSet(C.Panel, kLogFuchsia, "Контроллер не подключен к USB");
    else
      CallIfSet(C.Panel, kLogYellow, "Контроллер не подключен");
  }
}

int TTestJobs::BatteryWarning(int Code) {
  if (Code == 4 && !FWarnedLow) {
    FWarnedLow = true;
    return 4;
  }
  if (Code == 8 && !FWarnedEmpty) {
    FWarnedEmpty = true;
    return 8;
  }
  return 0;
}

void TTestJobs::RunWorker(TLink& Link, int Page, bool LogWindowShowing, const TTestCallbacks& C) {
  int Cmd = TestCommandPending.exchange(tcPoll);
  // A command the user gave waits for another window's job to end; a poll is skipped meanwhile.
  TLinkJob Job(Link, Cmd != tcPoll);
  if (!Job.Held()) return;
  switch (Cmd) {
    case tcPoll:
      if (Page == 0 && !LogWindowShowing) TestStatusJob(Link, C);
      else if (Page == 3) FlashStatusJob(Link, C);
      else if (Page == 1 || Page == 2) SensorJob(Link, C);
      break;
    case tcRecording:
      RecordCommand(Link, C);
      break;
    case tcIgniter1:
      IgniterCommand(Link, 1, C);
      break;
    case tcIgniter2:
      IgniterCommand(Link, 2, C);
      break;
    case tcFlashTest:
      FlashTestCommand(Link, C);
      break;
    case tcCalibrate:
      CalibrateCommand(Link, C);
      break;
  }
}

void TTestJobs::TestStatusJob(TLink& Link, const TTestCallbacks& C) {
  bool Tarvo = FWindow == TTestWindow::Tarvo;
  uint8_t Reply[LinkBufferSize];
  bool Good = false;
  int Counted = 0, Immediate = 0;
  uint32_t Asked = 0;  // the outputs the answered request carried
  // A wait that fails within 50 ms of the send (no device, a failed send) is repeated at
  // once, but only a few times, so that a missing device cannot keep the worker spinning.
  while (!Good && Counted < 4) {
    uint32_t Sent = LinkTicks();
    Asked = TestOutputState.load();
    Good = Link.Transact(TestStatusRequest(uint8_t(Asked)), 10, 500, Reply) && Reply[4] == 1;
    if (Good) break;
    if (LinkTicks() - Sent <= ScaledMs(50) && Immediate < MaxImmediateResends)
      ++Immediate;
    else
      ++Counted;
    LinkSleep(PollIntervalMs);
  }
  if (!Good) {
    Miss(Link, C, true);
    return;
  }
  bool Apply = !Tarvo || Link.ControllerConnected;
  int Bits = Tarvo ? 2 : 3;
  if (Apply) {
    // The outputs follow the reply, but for one the user switched while the poll was on its way
    // (the UI thread may switch one at any moment): the reply is older than the switch, whose
    // command goes next and whose result the next poll shows.
    uint32_t Before = TestOutputState.load(), State;
    do {
      State = Before;
      for (int Bit = 0; Bit < Bits; ++Bit) {
        if (TestBitIsSet(Before, Bit) != TestBitIsSet(Asked, Bit)) continue;
        if (Reply[5] & (1 << Bit)) SetTestBit(State, Bit);
        else ClearTestBit(State, Bit);
      }
    } while (!TestOutputState.compare_exchange_weak(Before, State));
    for (int Bit = 0; Bit < Bits; ++Bit)
      if (TestBitIsSet(State, Bit) != TestBitIsSet(Before, Bit))
        CallIfSet(C.OutputChanged, Bit, TestBitIsSet(State, Bit));
    IgnitersActive = (State & 7u) != 0;
    CallIfSet(C.ProgressBar, 1, TestBitIsSet(State, tbRecording) ? Reply[6] + 5 : 0);
    CallIfSet(C.ProgressBar, 2, TestBitIsSet(State, tbIgniter1) ? Reply[7] + 5 : 0);
    if (!Tarvo) CallIfSet(C.ProgressBar, 3, TestBitIsSet(State, tbIgniter2) ? Reply[8] + 5 : 0);
    CallIfSet(C.Label, "kLabel6", FormatFixedComma(3, U16(Reply, 9) / 1000.0) + " В");
    CallIfSet(C.Label, "kLabel14", std::to_string(U16(Reply, 15)) + " сек");
    if (!Tarvo) {
      CallIfSet(C.Label, "kLabel15", FormatFixedComma(3, U16(Reply, 11) / 1000.0) + " В");
      CallIfSet(C.Label, "kLabel16", FormatFixedComma(3, S16(Reply, 17) / 1000.0) + " В");
    }
  }
  if (Tarvo) CallIfSet(C.BatteryCode, int(Reply[19]));
  Answer(Link, C);
}

void TTestJobs::SensorJob(TLink& Link, const TTestCallbacks& C) {
  bool Tarvo = FWindow == TTestWindow::Tarvo;
  uint8_t Reply[LinkBufferSize];
  if (!PollWithRewait(Link, SensorValuesRequest(uint8_t(TestOutputState.load())), 12, 1, 200, Reply)) {
    Miss(Link, C, false);
    return;
  }
  if (!Tarvo || Link.ControllerConnected) {
    struct TField { int At; double Div; int Decimals; const char* Unit; const char* Label; };
    static const TField Fields[] = {
        {5, 4 / 1.953125 * 1000, 3, " g", "kLabel38"},  {7, 4 / 1.953125 * 1000, 3, " g", "kLabel39"},
        {9, 4 / 1.953125 * 1000, 3, " g", "kLabel40"},  {11, 16.38, 2, " гр/сек", "kLabel42"},
        {13, 16.38, 2, " гр/сек", "kLabel43"},          {15, 16.38, 2, " гр/сек", "kLabel44"},
        {17, 10, 1, " град", "kLabel45"},               {19, 10, 1, " град", "kLabel46"},
        {21, 10, 1, " град", "kLabel47"},               {23, 100, 3, " g", "kLabel41"},
        {25, 10, 1, " мм рс. ст.", "kLabel48"},         {27, 10, 1, " м", "kLabel49"},
        {29, 10, 1, " °С", "kLabel54"},                 {31, 1000, 3, " В", "kLabel50"},
        {33, 1000, 3, " В", "kLabel51"},                {35, 1000, 3, " В", "kLabel52"},
    };
    for (const TField& F : Fields) {
      if (Tarvo && F.At > 31) continue;  // one voltage only
      double V = F.At <= 9 ? S16(Reply, F.At) / 4.0 * 1.953125 / 1000 : S16(Reply, F.At) / F.Div;
      CallIfSet(C.Label, F.Label, FormatFixedComma(F.Decimals, V) + F.Unit);
    }
  }
  if (Tarvo) CallIfSet(C.BatteryCode, int(Reply[37]));
  Answer(Link, C);
}

void TTestJobs::FlashStatusJob(TLink& Link, const TTestCallbacks& C) {
  uint8_t Reply[LinkBufferSize];
  if (!PollWithRewait(Link, FlashTestStatusRequest(uint8_t(TestOutputState.load())), 11, 1, 200, Reply)) {
    Miss(Link, C, false);
    return;
  }
  int Stage = Reply[5];
  uint32_t State = TestOutputState.load();
  bool Running = Stage >= 1 && Stage <= 5;
  if (Running) SetTestBit(State, tbFlashTest);
  else ClearTestBit(State, tbFlashTest);
  TestOutputState = State;
  CallIfSet(C.FlashButton, Running ? "Остановить тестирование" : "Запустить тестирование");
  if (const char* Text = FlashStageText(Stage)) {
    CallIfSet(C.Label, "kLabel18", Text);
    if (Stage >= 1 && Stage != LastFlashStage) CallIfSet(C.FlashMessage, Text);
  }
  LastFlashStage = Stage;
  int Progress = Stage == 0 || Stage == 6 || Stage == 7 ? 0 : Reply[6];
  // Only a running test keeps the window from closing; an unknown stage does not.
  FlashTestActive = Running;
  CallIfSet(C.Label, "kLabel20", std::to_string(uint32_t(Reply[7]) << 16 | U16(Reply, 8)) + " байт");
  CallIfSet(C.Label, "kLabel22", std::to_string(uint32_t(Reply[10]) << 16 | U16(Reply, 11)) + " байт");
  CallIfSet(C.ProgressBar, 4, Progress);
  if (FWindow == TTestWindow::Tarvo) CallIfSet(C.BatteryCode, int(Reply[13]));
  Answer(Link, C);
}

bool TTestJobs::Command(TLink& Link, const TRequestFrame& R, uint8_t Echo) {
  uint8_t Reply[LinkBufferSize];
  return PollWithRewait(Link, R, R.Bytes[4], Echo, 200, Reply);
}

void TTestJobs::RecordCommand(TLink& Link, const TTestCallbacks&) {
  Command(Link,
          RecordingRequest(TestBitIsSet(TestOutputState, tbRecording), uint8_t(std::nearbyint(RecordingMaxSeconds))),
          2);
}

void TTestJobs::IgniterCommand(TLink& Link, int Igniter, const TTestCallbacks&) {
  int Bit = Igniter == 1 ? tbIgniter1 : tbIgniter2;
  int Burn = int(std::nearbyint((Igniter == 1 ? BurnTime1 : BurnTime2) * 10));
  Command(Link, IgniterRequest(Igniter, TestBitIsSet(TestOutputState, Bit), Burn), uint8_t(Igniter + 2));
}

void TTestJobs::FlashTestCommand(TLink& Link, const TTestCallbacks&) {
  LastFlashStage = 0;
  Command(Link, FlashTestRequest(TestBitIsSet(TestOutputState, tbFlashTest)), 2);
}

void TTestJobs::CalibrateCommand(TLink& Link, const TTestCallbacks&) {
  LastFlashStage = 0;
  Command(Link, GyroCalibrationRequest(), 2);
}

}  // namespace controller

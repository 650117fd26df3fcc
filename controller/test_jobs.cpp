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

int32_t S16(const TReplyView& R, size_t At) { return SignExtend16(int32_t(R.Data16(At))); }

// Sends once, then waits again without sending while no more than RewaitMs passed since
// the send; true with Reply filled when the reply carried the request's key (its sub-command
// echo too). A wait that ends at once (a reply with another sub-command, no device) is followed
// by the poll interval, so the loop never spins.
bool PollWithRewait(TLink& Link, const TRequestFrame& R, int RewaitMs, TReplyView& Reply) {
  TExchangeLock L(Link);
  std::memcpy(Link.RequestBuffer + 1, R.Bytes + 1, R.Length - 1);
  Link.SendRequest();
  uint32_t Sent = LinkTicks();
  const TReplyKey Key = R.Reply();
  for (;;) {
    // A reply that may be another request's late one is proven this poll's before it is used: a
    // device that answers a changed poll as it answered the one before is read until it agrees.
    if (Link.WaitReply(Key.Command, 500) && Link.ProveReply(Key.Command, 500)) {
      Reply = Link.Reply();
      if (Reply.Carries(Key)) return true;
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

std::string FlashVerdictText(uint32_t EraseErrors, uint32_t WriteErrors) {
  if (EraseErrors == 0 && WriteErrors == 0) return "Флеш исправен: ошибок стирания и записи нет";
  return "Флеш неисправен: ошибки стирания " + std::to_string(EraseErrors) + " байт, ошибки записи " +
         std::to_string(WriteErrors) + " байт";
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
  // Each window talks to its own controller only: a Selka window's job sends nothing while the
  // modem is current, and a command refused so is told on the panel.
  const bool Tarvo = FWindow == TTestWindow::Tarvo;
  TLinkJob Job(Link, Tarvo ? dkModem : dkSelka, Cmd != tcPoll ? TJobWait::Always : TJobWait::IfFree);
  if (!Job.Held()) return;
  if (!Job.Reaches()) {
    if (Cmd != tcPoll)
      CallIfSet(C.Panel, Tarvo ? kLogOrange : kLogFuchsia, Tarvo ? NotConnectedText : "Контроллер не подключен к USB");
    return;
  }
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
  TReplyView Reply;
  bool Good = false;
  int Counted = 0, Immediate = 0;
  uint32_t Asked = 0;  // the outputs the answered request carried
  // A wait that fails within 50 ms of the send (no device, a failed send) is repeated at
  // once, but only a few times, so that a missing device cannot keep the worker spinning.
  while (!Good && Counted < 4) {
    uint32_t Sent = LinkTicks();
    Asked = TestOutputState.load();
    Good = Link.Transact(TestStatusRequest(uint8_t(Asked)), 500, &Reply);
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
        if (Reply.Data(0) & (1 << Bit)) SetTestBit(State, Bit);
        else ClearTestBit(State, Bit);
      }
    } while (!TestOutputState.compare_exchange_weak(Before, State));
    for (int Bit = 0; Bit < Bits; ++Bit)
      if (TestBitIsSet(State, Bit) != TestBitIsSet(Before, Bit))
        CallIfSet(C.OutputChanged, Bit, TestBitIsSet(State, Bit));
    IgnitersActive = (State & 7u) != 0;
    CallIfSet(C.ProgressBar, 1, TestBitIsSet(State, tbRecording) ? Reply.Data(1) + 5 : 0);
    CallIfSet(C.ProgressBar, 2, TestBitIsSet(State, tbIgniter1) ? Reply.Data(2) + 5 : 0);
    if (!Tarvo) CallIfSet(C.ProgressBar, 3, TestBitIsSet(State, tbIgniter2) ? Reply.Data(3) + 5 : 0);
    CallIfSet(C.Label, "kLabel6", FormatFixedComma(3, Reply.Data16(4) / 1000.0) + " В");
    CallIfSet(C.Label, "kLabel14", std::to_string(Reply.Data16(10)) + " сек");
    if (!Tarvo) {
      CallIfSet(C.Label, "kLabel15", FormatFixedComma(3, Reply.Data16(6) / 1000.0) + " В");
      CallIfSet(C.Label, "kLabel16", FormatFixedComma(3, S16(Reply, 12) / 1000.0) + " В");
    }
  }
  if (Tarvo) CallIfSet(C.BatteryCode, int(Reply.Data(14)));
  Answer(Link, C);
}

void TTestJobs::SensorJob(TLink& Link, const TTestCallbacks& C) {
  bool Tarvo = FWindow == TTestWindow::Tarvo;
  TReplyView Reply;
  if (!PollWithRewait(Link, SensorValuesRequest(uint8_t(TestOutputState.load())), 200, Reply)) {
    Miss(Link, C, false);
    return;
  }
  if (!Tarvo || Link.ControllerConnected) {
    struct TField { int At; double Div; int Decimals; const char* Unit; const char* Label; };
    static const TField Fields[] = {
        {0, 4 / 1.953125 * 1000, 3, " g", "kLabel38"},
        {2, 4 / 1.953125 * 1000, 3, " g", "kLabel39"},
        {4, 4 / 1.953125 * 1000, 3, " g", "kLabel40"},
        {6, 16.38, 2, " гр/сек", "kLabel42"},
        {8, 16.38, 2, " гр/сек", "kLabel43"},
        {10, 16.38, 2, " гр/сек", "kLabel44"},
        {12, 10, 1, " град", "kLabel45"},
        {14, 10, 1, " град", "kLabel46"},
        {16, 10, 1, " град", "kLabel47"},
        {18, 100, 3, " g", "kLabel41"},
        {20, 10, 1, " мм рс. ст.", "kLabel48"},
        {22, 10, 1, " м", "kLabel49"},
        {24, 10, 1, " °С", "kLabel54"},
        {26, 1000, 3, " В", "kLabel50"},
        {28, 1000, 3, " В", "kLabel51"},
        {30, 1000, 3, " В", "kLabel52"},
    };
    for (const TField& F : Fields) {
      if (Tarvo && F.At > 26) continue;  // one voltage only
      double V = F.At <= 4 ? S16(Reply, F.At) / 4.0 * 1.953125 / 1000 : S16(Reply, F.At) / F.Div;
      CallIfSet(C.Label, F.Label, FormatFixedComma(F.Decimals, V) + F.Unit);
    }
  }
  if (Tarvo) CallIfSet(C.BatteryCode, int(Reply.Data(32)));
  Answer(Link, C);
}

void TTestJobs::FlashStatusJob(TLink& Link, const TTestCallbacks& C) {
  TReplyView Reply;
  if (!PollWithRewait(Link, FlashTestStatusRequest(uint8_t(TestOutputState.load())), 200, Reply)) {
    Miss(Link, C, false);
    return;
  }
  int Stage = Reply.Data(0);
  uint32_t State = TestOutputState.load();
  bool Running = Stage >= 1 && Stage <= 5;
  if (Running) SetTestBit(State, tbFlashTest);
  else ClearTestBit(State, tbFlashTest);
  TestOutputState = State;
  CallIfSet(C.FlashButton, Running ? "Остановить тестирование" : "Запустить тестирование");
  const uint32_t EraseErrors = Reply.Data24(2), WriteErrors = Reply.Data24(5);
  if (const char* Text = FlashStageText(Stage)) {
    CallIfSet(C.Label, "kLabel18", Text);
    if (Stage >= 1 && Stage != LastFlashStage) {
      CallIfSet(C.FlashMessage, Text);
      if (Stage == 7) CallIfSet(C.FlashMessage, FlashVerdictText(EraseErrors, WriteErrors));
    }
  }
  LastFlashStage = Stage;
  int Progress = Stage == 0 || Stage == 6 || Stage == 7 ? 0 : Reply.Data(1);
  // Only a running test keeps the window from closing; an unknown stage does not.
  FlashTestActive = Running;
  // Before any test (stage 0) the controller still reports counts, left over in its memory:
  // they count something only from a test's start on (running, stopped or finished).
  const bool Tested = Stage >= 1 && Stage <= 7;
  CallIfSet(C.Label, "kLabel20", Tested ? std::to_string(EraseErrors) + " байт" : std::string("---"));
  CallIfSet(C.Label, "kLabel22", Tested ? std::to_string(WriteErrors) + " байт" : std::string("---"));
  CallIfSet(C.ProgressBar, 4, Progress);
  if (FWindow == TTestWindow::Tarvo) CallIfSet(C.BatteryCode, int(Reply.Data(8)));
  Answer(Link, C);
}

bool TTestJobs::Command(TLink& Link, const TRequestFrame& R) {
  TReplyView Reply;
  return PollWithRewait(Link, R, 200, Reply);
}

void TTestJobs::RecordCommand(TLink& Link, const TTestCallbacks&) {
  Command(Link,
          RecordingRequest(TestBitIsSet(TestOutputState, tbRecording), uint8_t(std::nearbyint(RecordingMaxSeconds))));
}

void TTestJobs::IgniterCommand(TLink& Link, int Igniter, const TTestCallbacks&) {
  int Bit = Igniter == 1 ? tbIgniter1 : tbIgniter2;
  int Burn = int(std::nearbyint((Igniter == 1 ? BurnTime1 : BurnTime2) * 10));
  Command(Link, IgniterRequest(Igniter, TestBitIsSet(TestOutputState, Bit), Burn));
}

void TTestJobs::FlashTestCommand(TLink& Link, const TTestCallbacks&) {
  LastFlashStage = 0;
  Command(Link, FlashTestRequest(TestBitIsSet(TestOutputState, tbFlashTest)));
}

void TTestJobs::CalibrateCommand(TLink& Link, const TTestCallbacks&) {
  LastFlashStage = 0;
  Command(Link, GyroCalibrationRequest());
}

}  // namespace controller

// The Tarvo settings window against a simulated Tarvo behind the radio modem: the controls
// against the settings record, the link's ping rule in the running window, reading and
// writing the three blocks, files and the printout.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>

#include "controller/printouts/printout_windows.h"
#include "controller/settings_files.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "controller/windows/window_worker.h"
#include "platform/core/codepage.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "tests/support/ui/keys.h"
#include "window_fixture.h"

namespace {

using controller::BeaconConditionControl;
using controller::DecodeBlock;
using controller::DefaultSettings;
using controller::EncodeBlock;
using controller::SaveSelkaSettingsFile;
using controller::SelkaBlock;
using controller::TarvoBlock;
using controller::TSettingsBlock;
using controller::TSettingsDisplay;
using controller::TSettingsValues;

class TarvoWindowTest : public ControllerWindowTest {
protected:
  void SetUp() override {
    ControllerWindowTest::SetUp();
    Window = new TForm6(nullptr, *Wire);
    Forms.push_back(Window);
    HookPrompts(Window->Prompts);
    Window->BindLinkHooks(Link->Hooks);
  }
  void TearDown() override {
    PumpUntil([this] { return !Window->Busy; });
    ControllerWindowTest::TearDown();
  }
  // A Tarvo whose memory holds Values (the defaults where none is given).
  std::shared_ptr<devsim::TSimController> TarvoWith(const TSettingsValues& Values) {
    return ControllerWith(4, &controller::TarvoBlock, 3, Values);
  }
  // Shows the window, plugs the modem and connects as the user does.
  void Connect(std::shared_ptr<devsim::TSimController> Tarvo) {
    Window->Show();
    Modem = Bench->PlugModem(Tarvo);
    Settle();
    PumpUntil([this] { return !Window->Busy; });
    ASSERT_EQ(Window->LinkState, tlModem);
    Window->kButton1->Click();
    ASSERT_EQ(Window->LinkState, tlConnecting);
    for (int Tick = 0; Tick < 20 && !Wire->ControllerConnected; ++Tick) Tick1();
    ASSERT_TRUE(Wire->ControllerConnected);
  }
  // One tick of the window's timer and the job it starts.
  void Tick1() {
    AdvanceMessageClock(Window->Timer1->Interval());
    Pump();
    PumpUntil([this] { return !Window->Busy; });
  }
  // Runs the operation the buttons left pending.
  void RunPending() {
    for (int Tick = 0; Tick < 5 && Window->PendingOperation != 0; ++Tick) Tick1();
    Tick1();
  }
  std::vector<std::string> Lines() const { return LinesOf(Window->Memo1->Lines()); }
  TForm6* Window = nullptr;
  std::shared_ptr<devsim::TSimDevice> Modem;
};

TEST_F(TarvoWindowTest, ControlsGiveTheSettingsRecordAndTakeItBack) {
  struct TCase {
    const char* Control;
    double Value;
    const char* Shown;  // the control's text for the value
  };
  const TCase Cases[] = {
      {"kDecimalSpinEdit13", 1537.0 / 512 - 1, "2,00"},  // a read-back A512 keeps its 1/512 g
      {"kDecimalSpinEdit24", -26.0 / 512, "-0,05"},        // a negative deceleration keeps its sign
      {"kDecimalSpinEdit14", 0.33, "0,33"},
      {"kDecimalSpinEdit22", 123.4, "123,4"},
      {"kDecimalSpinEdit15", 7, "7"},
      {"kDecimalSpinEdit26", 4, "4"},
      {"kCheckBox7", 1, nullptr},
      {"CheckBox2", 0, nullptr},
      {BeaconConditionControl, 3, nullptr},
  };
  for (const TCase& C : Cases) Window->Fields.ApplyOne(C.Control, C.Value);
  TSettingsValues Record = Window->Fields.ReadAll();
  for (const TCase& C : Cases) {
    EXPECT_EQ(Record[C.Control], C.Value) << C.Control;
    if (C.Shown) {
      EXPECT_EQ(Window->Fields.Value(C.Control)->Text(), C.Shown) << C.Control;
    }
  }
  EXPECT_TRUE(dynamic_cast<skin::TkRadioButton*>(Window->FindComponent("kRadioButton3"))->Checked());
  // Every field of the three blocks goes back to the same bytes.
  for (int B = 1; B <= 3; ++B) {
    std::vector<uint8_t> A(size_t(TarvoBlock(B).Size)), Again(A.size());
    EncodeBlock(TarvoBlock(B), Record, A.data());
    TSettingsValues Decoded;
    DecodeBlock(TarvoBlock(B), A.data(), Decoded);
    Window->Fields.Apply(TarvoBlock(B), Decoded);
    EncodeBlock(TarvoBlock(B), Window->Fields.Read(TarvoBlock(B)), Again.data());
    EXPECT_EQ(A, Again) << "block " << B;
  }
}

TEST_F(TarvoWindowTest, HintsHoldTheRangesTheControllerTablesGive) {
  const std::pair<const char*, const char*> Cases[] = {
      {"kDecimalSpinEdit9", "0,5/20,0"},  // the altitude increase
      {"kDecimalSpinEdit18", "3/99"},      // the apogee imitation timer
      {"kDecimalSpinEdit13", "0,01/9,9"},  // the start acceleration
      {"kDecimalSpinEdit24", "-0,01/-0,99"},  // the deceleration, entered below a minus sign
  };
  for (auto& [Control, Hint] : Cases) EXPECT_EQ(Window->Fields.Value(Control)->Hint(), Hint) << Control;
}

TEST_F(TarvoWindowTest, NoTickedBeaconButtonSendsTheApogeeChoice) {
  for (const char* N : {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"})
    dynamic_cast<skin::TkRadioButton*>(Window->FindComponent(N))->SetChecked(false);
  EXPECT_EQ(Window->Fields.Read(TarvoBlock(3))[BeaconConditionControl], 2);
}

// Values a controller may hold that a spin edit rounding or a coding boundary could spoil.
const TSettingsValues kAwkwardTarvo = {
    {"kDecimalSpinEdit13", 1537.0 / 512 - 1},  // 1/512 g above 2 g, shown as 2,00
    {"kDecimalSpinEdit24", 27.0 / 512},        // 1/512 g above 0,05, shown as 0,05
    {"kDecimalSpinEdit14", 0.33},
    {"kDecimalSpinEdit22", 123.4},
    {"kDecimalSpinEdit15", 7},
    {"kCheckBox7", 1},
    {BeaconConditionControl, 3},
};

TEST_F(TarvoWindowTest, SevenPingsConnectAndTwoMissedOnesDisconnect) {
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  int Pings = 0;
  for (auto& R : Tarvo->Requests) Pings += R.size() > 5 && R[4] == 8;
  EXPECT_EQ(Pings, 7);
  EXPECT_EQ(MainLines, (std::vector<std::string>{"Адрес записан!", "Канал записан!"}));
  EXPECT_EQ(Window->LinkState, tlConnected);
  EXPECT_EQ(Window->lblLinkState->Caption(), "Контроллер подключен");
  EXPECT_TRUE(Window->btnReadSett->Enabled());
  Tick1();
  EXPECT_EQ(Window->Timer1->Interval(), 300u) << "a connected controller is pinged less often";
  Modem->TarvoPowered = false;
  Tick1();
  EXPECT_EQ(Window->LinkState, tlConnected) << "one missed ping is forgiven";
  Tick1();
  EXPECT_EQ(Window->LinkState, tlModem);
  EXPECT_FALSE(Window->Timer1->Enabled());
  EXPECT_FALSE(Window->btnReadSett->Enabled());
}

// On a slow radio link (every reply 300-900 ms late) "Подключиться" connects, as the other
// windows read and write on such a wire; a Tarvo that never answers is said not to answer within
// bounded time, and the window stops connecting.
TEST_F(TarvoWindowTest, ASlowRadioLinkConnectsAndASilentTarvoIsSaidNotToAnswer) {
  for (bool Off : {false, true}) {
    SCOPED_TRACE(Off ? "switched off" : "300-900 ms late");
    TearDown();
    SetUp();
    auto Tarvo = TarvoWith({});
    uint32_t Draw = 3;
    Tarvo->LateBy = [&](const uint8_t*) {
      Draw = Draw * 1103515245u + 12345u;
      return 300 + int(Draw >> 16) % 601;
    };
    Window->Show();
    Modem = Bench->PlugModem(Tarvo);
    Settle();
    PumpUntil([this] { return !Window->Busy; });
    Modem->TarvoPowered = !Off;
    Window->kButton1->Click();
    ASSERT_EQ(Window->LinkState, tlConnecting);
    const uint64_t Start = Clock.Now();
    while (Window->LinkState == tlConnecting && Clock.Now() - Start < 120000) Tick1();
    const uint64_t Took = Clock.Now() - Start;
    const auto Said = Lines();
    const auto NotAnswering = std::count(Said.begin(), Said.end(), "Контроллер не отвечает!");
    if (Off) {
      EXPECT_EQ(Window->LinkState, tlModem);
      EXPECT_EQ(Window->lblLinkState->Caption(), "Контроллер не подключен");
      EXPECT_FALSE(Window->Timer1->Enabled());
      EXPECT_EQ(NotAnswering, 1);
      EXPECT_LE(Took, uint64_t(controller::PingNoAnswerMs) + 7000);
    } else {
      EXPECT_EQ(Window->LinkState, tlConnected);
      EXPECT_LE(Took, 30000u);
      EXPECT_EQ(NotAnswering, 0);
    }
    Tarvo->LateBy = nullptr;
  }
}

// The modem pulled out and plugged back in within a second: the window starts over as after a
// lost controller (the pings stop, reading and writing wait for a new connection), and connecting
// again takes seven answers after the re-plug, as the first time.
TEST_F(TarvoWindowTest, AModemReplugWithinASecondStartsTheConnectionOver) {
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Bench->Unplug(Modem);
  Pump();
  EXPECT_EQ(Window->LinkState, tlNoModem);
  EXPECT_FALSE(Window->Timer1->Enabled());
  EXPECT_FALSE(Window->btnReadSett->Enabled());
  Modem = Bench->PlugModem(Tarvo);
  Settle();
  PumpUntil([this] { return !Window->Busy; });
  EXPECT_EQ(Window->LinkState, tlModem);
  EXPECT_EQ(Window->lblLinkState->Caption(), "Контроллер не подключен");
  EXPECT_FALSE(Wire->ControllerConnected.load());
  auto pings = [&] {
    int N = 0;
    for (auto& R : Tarvo->Requests) N += R.size() > 5 && R[4] == 8;
    return N;
  };
  const int Before = pings();
  Window->kButton1->Click();
  for (int Tick = 0; Tick < 20 && Window->LinkState != tlConnected; ++Tick) Tick1();
  EXPECT_EQ(Window->LinkState, tlConnected);
  EXPECT_EQ(pings() - Before, 7);
  EXPECT_TRUE(Window->btnReadSett->Enabled());
}

// A read or write clicked while the window's ping runs waits for the ping's end; one of the other
// kind clicked before the first has gone is refused in words.
TEST_F(TarvoWindowTest, AReadClickedDuringAPingIsTakenWhenThePingEnds) {
  auto Tarvo = TarvoWith({{"kDecimalSpinEdit14", 0.77}});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->Fields.ApplyOne("kDecimalSpinEdit14", 0.3);
  TGate Gate;
  Tarvo->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 8) Gate.Hold();
  };
  Gate.Arm();
  AdvanceMessageClock(Window->Timer1->Interval());
  PumpUntil([&] { return Gate.Reached.load(); });
  Window->Memo1->Lines()->Clear();
  Window->btnReadSett->Click();
  Window->btnWriteSett->Click();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Контроллер занят, повторите команду"}));
  Gate.Release();
  PumpUntil([this] { return !Window->Busy; });
  RunPending();
  EXPECT_EQ(Window->Fields.ReadAll()["kDecimalSpinEdit14"], 0.77) << "the read went";
  Tarvo->OnRequest = nullptr;
}

// A connected window pings three times a second for as long as it stays open: each ping is a
// worker of its own, and the workers run on a standing thread that sleeps between them instead
// of a thread started for each.
TEST_F(TarvoWindowTest, APingStartsNoThread) {
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  std::mutex Lock;
  std::set<pid_t> Senders;  // kernel thread ids, never the same for two threads alive in turn
  Tarvo->OnRequest = [&](const uint8_t*) {
    std::lock_guard<std::mutex> G(Lock);
    Senders.insert(gettid());
  };
  for (int Ping = 0; Ping < 10; ++Ping) {
    // the worker that pinged has gone back to sleep before the next tick
    PumpUntil([] { return ctlwin::IdleWorkerPoolThreads() == ctlwin::WorkerPoolThreads(); });
    Tick1();
  }
  EXPECT_EQ(Window->LinkState, tlConnected);
  std::lock_guard<std::mutex> G(Lock);
  EXPECT_EQ(Senders.size(), 1u);
}

// The read button shows the five panels one after another, 50 ms apart; the pause passes in
// steps with the pending messages run after each, so a message (a click, a worker's call)
// waits one step at most instead of the whole pause.
TEST_F(TarvoWindowTest, ThePanelsAppearInTurnWhileTheWindowKeepsAnswering) {
  constexpr UINT Probe = WM_APP + 0x2B7;
  int Taken = 0;
  std::vector<int> Steps, TakenAtStep;
  Application->OnMessage = [&](MSG& M, bool& Handled) {
    if (M.message != Probe) return;
    ++Taken;
    Handled = true;
  };
  Window->Show();
  Pump();
  ASSERT_FALSE(Window->BlocksVisible());
  skin::SetAnimationSleep([&](int Ms) {
    TakenAtStep.push_back(Taken);
    Steps.push_back(Ms);
    PostThreadMessageA(GetCurrentUiThreadId(), Probe, 0, 0);  // as if the user clicked now
  });
  Window->btnReadSett->Click();
  skin::SetAnimationSleep([](int) {});
  Application->OnMessage = nullptr;
  EXPECT_TRUE(Window->BlocksVisible());
  int Total = 0;
  for (int Ms : Steps) {
    Total += Ms;
    EXPECT_LE(Ms, 10);
  }
  EXPECT_EQ(Total, 4 * 50);
  // each step finds the message posted at the step before taken
  for (size_t I = 0; I < TakenAtStep.size(); ++I) EXPECT_EQ(TakenAtStep[I], int(I)) << I;
  Window->PendingOperation = 0;
}

// Tab and Shift+Tab through the shown settings: every control the focus reaches inside the
// settings box is brought into its view (a "7" typed into a field below it landed unseen).
TEST_F(TarvoWindowTest, TheFocusedControlIsBroughtIntoTheSettingsView) {
  Window->Show();
  Window->ShowTarvoBlocks(false);
  Pump();
  skin::TkScrollBox* Box = Window->ScrollBox1;
  Window->Fields.Value("kDecimalSpinEdit22")->SetFocus();
  Pump();
  int Scrolled = 0, Last = Box->VertScrollBar()->Position();
  for (bool Back : {false, true}) {
    for (int I = 0; I < 60; ++I) {
      if (Back) InjectKey(VK_SHIFT, true);
      orvalin_test::Key(VK_TAB);
      if (Back) InjectKey(VK_SHIFT, false);
      Pump();
      TWinControl* F = Window->ActiveControl();
      ASSERT_NE(F, nullptr);
      if (F == Box || !Box->ContainsControl(F)) continue;
      const TPoint At = Box->ScreenToClient(F->Parent()->ClientToScreen(TPoint(F->Left(), F->Top())));
      EXPECT_GE(At.Y, 0) << F->Name() << (Back ? " (Shift+Tab)" : "");
      EXPECT_LE(At.Y + F->Height(), Box->ClientHeight()) << F->Name() << (Back ? " (Shift+Tab)" : "");
      Scrolled += Box->VertScrollBar()->Position() != Last;
      Last = Box->VertScrollBar()->Position();
    }
  }
  EXPECT_GT(Scrolled, 2) << "the walk went past the view both ways";
}

TEST_F(TarvoWindowTest, ReadingAndWritingBackUnchangedKeepsTheMemoryByteForByte) {
  auto Tarvo = TarvoWith(kAwkwardTarvo);
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  const auto Before = Tarvo->Blocks;
  Window->btnReadSett->Click();
  EXPECT_TRUE(Window->BlocksVisible()) << "the read shows the panels first";
  RunPending();
  for (auto& [Name, V] : kAwkwardTarvo) EXPECT_EQ(Window->Fields.ReadAll()[Name], V) << Name;
  EXPECT_EQ(Window->Fields.Value("kDecimalSpinEdit24")->Color(), ctlwin::FieldWhite);
  EXPECT_EQ(Window->Fields.Value("kDecimalSpinEdit13")->Color(), ctlwin::FieldWhite);
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно прочитаны!");
  EXPECT_EQ(ctlwin::Balloons().LastShown().Template, "Blue3");
  Window->btnWriteSett->Click();
  RunPending();
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
  EXPECT_EQ(Tarvo->Blocks, Before);
  std::vector<std::string> L = Lines();
  // the message list keeps how each exchange ended after its balloon is gone
  EXPECT_EQ(L, (std::vector<std::string>{"ЧТЕНИЕ НАСТРОЕК!", "Блок 1 успешно прочитан!", "Настройки успешно прочитаны!",
                                         "Поток записи запущен", "Настройки успешно записаны!"}));
}

TEST_F(TarvoWindowTest, AnEditedValueChangesExactlyItsOwnBytes) {
  auto Tarvo = TarvoWith(kAwkwardTarvo);
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  auto Expected = Tarvo->Blocks;
  // The igniter burn time, typed, and the search beacon's power-saving packets, stepped.
  skin::TkDecimalSpinEdit* Igniter = Window->Fields.Value("kDecimalSpinEdit20");
  Type(Igniter, "2");
  skin::TkDecimalSpinEdit* Packets = Window->Fields.Value("kDecimalSpinEdit5");
  Packets->SetValue(3);
  Packets->OnUpClick(Packets);
  EXPECT_TRUE(Window->Fields.Modified);
  Window->btnWriteSett->Click();
  RunPending();
  Expected[2][10] = 0x00;
  Expected[2][11] = 0x14;  // 20 tenths of a second
  Expected[3][8] = 4;
  EXPECT_EQ(Tarvo->Blocks, Expected);
}

// What the user types reaches the controller as its coding's bytes: values at both ends of
// their ranges, codings with an offset (A512), a sign (D512), a scale and single bytes; a
// negative deceleration is refused.
TEST_F(TarvoWindowTest, TypedValuesReachTheControllerAsTheirCodingsBytes) {
  const TFieldBytes Cases[] = {
      {"kDecimalSpinEdit13", "9,9", 1, 0, {0x15, 0xCD}},   // start acceleration, 9.9 * 512 + 512 = 5580.8
      {"kDecimalSpinEdit13", "0,01", 1, 0, {0x02, 0x05}},  // 517.12
      {"kDecimalSpinEdit14", "2", 1, 2, {0x00, 0xC8}},     // detection time in hundredths
      {"kDecimalSpinEdit14", "0,1", 1, 2, {0x00, 0x0A}},
      {"kDecimalSpinEdit22", "999", 1, 7, {0x27, 0x06}},   // landing imitation timer in tenths
      {"kDecimalSpinEdit1", "70", 1, 21, {0x02, 0xBC}},    // tilt in tenths of a degree
      {"kDecimalSpinEdit15", "10", 1, 27, {0x0A}},         // switch-off delay, one byte
      {"kDecimalSpinEdit15", "1", 1, 27, {0x01}},
      {"kDecimalSpinEdit24", "0,99", 2, 0, {0x01, 0xFB}},  // deceleration, 506.88
      {"kDecimalSpinEdit24", "0,01", 2, 0, {0x00, 0x05}},
      {"kDecimalSpinEdit24", "-0,3", 2, 0, {}},            // would go out as FF 66
      {"kDecimalSpinEdit26", "9", 2, 19, {0x00, 0x09}},    // landing detection time in whole seconds
      {"kDecimalSpinEdit3", "360", 3, 3, {0x01, 0x68}},    // beacon active time in minutes
      {"kDecimalSpinEdit5", "1", 3, 8, {0x01}},            // power-saving packets per second
  };
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  ExpectFieldBytes(Window->Fields, *Tarvo, Cases, [&] {
    Window->btnWriteSett->Click();
    RunPending();
  });
  // The switches and the beacon's choice, clicked.
  auto Expected = Tarvo->Blocks;
  Window->Fields.Check("kCheckBox4")->SetChecked(true);
  dynamic_cast<skin::TkRadioButton*>(Window->FindComponent("kRadioButton3"))->SetChecked(true);
  Window->btnWriteSett->Click();
  RunPending();
  Expected[1][17] = 1;
  Expected[3][0] = 3;
  EXPECT_EQ(Tarvo->Blocks, Expected);
}

// A field the window shows red keeps the settings from the controller: the user is told which
// field and nothing is sent, until the value is mended.
TEST_F(TarvoWindowTest, AValueTheWindowMarksInvalidIsNotWritten) {
  struct TCase {
    const char* Control;
    const char* Typed;
    const char* Balloon;
    const char* Named;
    const char* Mended;
  };
  const TCase Cases[] = {
      {"kDecimalSpinEdit13", "12", "от 0,01 до 9,9",
       "«Ускорение» (Определение старта ракеты)\rДопустимый диапазон от 0,01 до 9,9", "2"},
      {"kDecimalSpinEdit24", "-0,3", "от 0,01 до 0,99",
       "«Ускорение торможения» (Определение окончания работы двигателя)\rДопустимый диапазон от 0,01 до 0,99",
       "0,05"},
  };
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Control);
    skin::TkDecimalSpinEdit* E = Window->Fields.Value(C.Control);
    Type(E, C.Typed);
    EXPECT_EQ(E->Color(), ctlwin::FieldLightRed);
    EXPECT_EQ(ctlwin::Balloons().LastShown().Text,
              std::string("*Введено не допустимое значение\rДопустимый диапазон ") + C.Balloon);
    const auto Blocks = Tarvo->Blocks;
    const size_t Requests = Tarvo->Requests.size();
    Window->btnWriteSett->Click();
    EXPECT_EQ(Window->PendingOperation, 0);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back(), std::string("Настройки не записаны в контроллер!\rНедопустимое значение: ") + C.Named);
    EXPECT_EQ(Window->ActiveControl(), E) << "the field named takes the focus";
    Tick1();
    size_t Writes = 0;
    for (size_t I = Requests; I < Tarvo->Requests.size(); ++I) Writes += Tarvo->Requests[I][4] == 2;
    EXPECT_EQ(Writes, 0u);
    EXPECT_EQ(Tarvo->Blocks, Blocks);
    // Mended, it goes through.
    Type(E, C.Mended);
    EXPECT_EQ(E->Color(), ctlwin::FieldWhite);
    Window->btnWriteSett->Click();
    RunPending();
    EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
  }
}

// A value read from the controller outside its range shows red as it comes and is not written
// back unnoticed.
// A value out of range under a switched-off section still travels with its block, so the write
// is refused; the refusal says how to mend it and opens the greyed field (not its section) for
// the mending, and the field is greyed again once it is left mended.
TEST_F(TarvoWindowTest, AnInvalidValueUnderASwitchedOffSectionIsOpenedForMending) {
  auto Tarvo = TarvoWith({{"kCheckBox5", 0}, {"kDecimalSpinEdit9", 30}});  // "Перепад высоты", 0,5..20
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  skin::TkDecimalSpinEdit* E = Window->Fields.Value("kDecimalSpinEdit9");
  auto* Title = dynamic_cast<TControl*>(Window->FindComponent("lblkDecimalSpinEdit9"));
  ASSERT_FALSE(E->Enabled());
  ASSERT_EQ(E->Color(), ctlwin::FieldLightRed);
  Window->btnWriteSett->Click();
  EXPECT_EQ(Window->PendingOperation, 0);
  ASSERT_FALSE(Asked.empty());
  EXPECT_EQ(Asked.back().rfind("Настройки не записаны в контроллер!\rНедопустимое значение: «Перепад высоты» "
                               "(Определение старта по барометру)\rДопустимый диапазон от 0,5 до 20",
                               0),
            0u)
      << Asked.back();
  EXPECT_NE(Asked.back().find("\rПоле выключено, но его значение тоже записывается. Поле открыто для исправления."),
            std::string::npos)
      << Asked.back();
  EXPECT_TRUE(E->Enabled());
  EXPECT_FALSE(Title->Enabled()) << "the section stays switched off";
  EXPECT_FALSE(Window->Fields.Check("kCheckBox5")->Checked());
  EXPECT_EQ(Window->ActiveControl(), E);
  Type(E, "7");
  Window->Fields.Value("kDecimalSpinEdit13")->SetFocus();
  Pump();
  EXPECT_FALSE(E->Enabled()) << "mended and left, the field is greyed again";
  auto Expected = Tarvo->Blocks;
  Window->btnWriteSett->Click();
  RunPending();
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
  EXPECT_EQ(Tarvo->Blocks[1][13], 0x00);
  EXPECT_EQ(Tarvo->Blocks[1][14], 70) << "7 m in tenths";
  EXPECT_EQ(Tarvo->Blocks[1][12], 0) << "the section stays off in the controller";
}

// Several values refused at once are listed as the window is read, top to bottom (the beacon's
// group above the launch group, whatever block carries them), and the box marks each field it
// opens from under a switched-off section; the first listed takes the keyboard.
TEST_F(TarvoWindowTest, RefusedFieldsAreListedInTheWindowsOrderNamingEverySwitchedOffOne) {
  auto Tarvo = TarvoWith({{BeaconConditionControl, 0},  // beacon off: its fields greyed
                          {"kDecimalSpinEdit13", 12},
                          {"kDecimalSpinEdit12", 9},
                          {"kDecimalSpinEdit5", 11}});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  ASSERT_FALSE(Window->Fields.Value("kDecimalSpinEdit12")->Enabled());
  Asked.clear();
  Window->btnWriteSett->Click();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0],
            "Настройки не записаны в контроллер!\rНедопустимые значения:"
            "\r«Время тестирования» (Тестирование): от 1 до 5 (выключено)"
            "\r«Количество пакетов в секунду» (Режим работы, режим энергосбережения): от 1 до 10 (выключено)"
            "\r«Ускорение» (Определение старта ракеты): от 0,01 до 9,9"
            "\rВыключенные поля тоже записываются в контроллер; они открыты для исправления.");
  EXPECT_EQ(Window->ActiveControl(), Window->Fields.Value("kDecimalSpinEdit12"));
}

// Shown again, the window starts as it did the first time: none of the last showing's messages
// under its "not connected" panel, and the keyboard on connecting (not on the close button used
// last), so that the key meant to connect connects.
TEST_F(TarvoWindowTest, AReopenedWindowStartsFreshWithTheKeyboardOnConnecting) {
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  ASSERT_NE(std::find(Lines().begin(), Lines().end(), "Настройки успешно прочитаны!"), Lines().end());
  Window->Button6->SetFocus();
  Window->Button6->Click();
  Pump();
  ASSERT_FALSE(Window->Visible());
  Window->Show();
  Pump();
  EXPECT_EQ(Window->lblLinkState->Caption(), "Контроллер не подключен");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  EXPECT_EQ(GetFocus(), Window->kButton1->Handle());
  InjectKey(VK_SPACE, true, " ");
  InjectKey(VK_SPACE, false);
  Pump();
  EXPECT_TRUE(Window->Visible());
  EXPECT_EQ(Window->LinkState, tlConnecting);
}

TEST_F(TarvoWindowTest, AValueReadOutOfRangeIsShownRedAndStopsAWrite) {
  auto Tarvo = TarvoWith({{"kDecimalSpinEdit24", -26.0 / 512}});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  EXPECT_EQ(double(Window->Fields.Value("kDecimalSpinEdit24")->Value()), -26.0 / 512);
  EXPECT_EQ(Window->Fields.Value("kDecimalSpinEdit24")->Color(), ctlwin::FieldLightRed);
  const size_t Requests = Tarvo->Requests.size();
  Window->btnWriteSett->Click();
  Tick1();
  for (size_t I = Requests; I < Tarvo->Requests.size(); ++I) EXPECT_NE(Tarvo->Requests[I][4], 2);
  EXPECT_EQ(Asked.back(),
            "Настройки не записаны в контроллер!\rНедопустимое значение: «Ускорение торможения» (Определение "
            "окончания работы двигателя)\rДопустимый диапазон от 0,01 до 0,99");
}

// The write sends the values checked at the click: a value typed before the timer's next
// worker takes the blocks (out of range, here 12 g, which went out as 1A 00) is not sent.
TEST_F(TarvoWindowTest, AValueTypedAfterTheWriteClickIsNotSentUnchecked) {
  auto Tarvo = TarvoWith({});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  skin::TkDecimalSpinEdit* E = Window->Fields.Value("kDecimalSpinEdit13");
  Type(E, "2");
  auto Expected = Tarvo->Blocks;
  Expected[1][0] = 0x06;  // 2 * 512 + 512
  Expected[1][1] = 0x00;
  Window->btnWriteSett->Click();
  Type(E, "12");
  RunPending();
  EXPECT_EQ(Tarvo->Blocks, Expected);
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
}

TEST_F(TarvoWindowTest, ReadFaultsAreRetriedOrReported) {
  struct TCase {
    const char* Name;
    std::function<void(devsim::TSimController&)> Fault;
    std::vector<std::string> Lines;
    std::string Balloon;
    bool Copied;  // block 1 reached the controls
  };
  const TCase Cases[] = {
      {"wrong block once",
       [](devsim::TSimController& C) {
         // the first read of block 1 is answered for another block (the pings go on meanwhile)
         C.OnRequest = [&C, Once = true](const uint8_t* R) mutable {
           if (R[4] == 1 && R[5] == 1 && Once) C.WrongBlockReplies = 1, Once = false;
         };
       },
       {"ЧТЕНИЕ НАСТРОЕК!", "Не верный ответ! 1", "Блок 1 успешно прочитан!", "Настройки успешно прочитаны!"},
       "*Настройки успешно прочитаны!", true},
      {"late twice", [](devsim::TSimController& C) { C.DropReplies = 2; },
       {"ЧТЕНИЕ НАСТРОЕК!", "Блок 1 успешно прочитан!", "Настройки успешно прочитаны!"}, "*Настройки успешно прочитаны!", true},
      {"silent block 1", [](devsim::TSimController& C) { C.Ignore = [](const uint8_t* R) { return R[4] == 1; }; },
       {"ЧТЕНИЕ НАСТРОЕК!", "Контроллер не отвечает! 1", "Ошибка чтения настроек!"}, "*Ошибка чтения настроек!", false},
      {"silent block 3", [](devsim::TSimController& C) {
         C.Ignore = [](const uint8_t* R) { return R[4] == 1 && R[5] == 3; };
       },
       {"ЧТЕНИЕ НАСТРОЕК!", "Блок 1 успешно прочитан!", "Устройство не отвечает! 2", "Ошибка чтения настроек!"},
       "*Ошибка чтения настроек!", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Tarvo = TarvoWith({{"kDecimalSpinEdit14", 0.77}});
    ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
    Window->Memo1->Lines()->Clear();
    Window->Fields.ApplyOne("kDecimalSpinEdit14", 0.3);
    C.Fault(*Tarvo);
    Window->btnReadSett->Click();
    RunPending();
    EXPECT_EQ(Lines(), C.Lines);
    EXPECT_EQ(ctlwin::Balloons().LastShown().Text, C.Balloon);
    EXPECT_EQ(Window->Fields.ReadAll()["kDecimalSpinEdit14"], C.Copied ? 0.77 : 0.3);
    Bench->Unplug(Modem);
    Settle();
    PumpUntil([this] { return !Window->Busy; });
    Answer = IDNO;
    Window->Close();
    Pump();
    Answer = IDYES;
  }
}

TEST_F(TarvoWindowTest, UnpluggingTheModemInTheMiddleOfAReadEndsItAndKeepsTheWindowWorking) {
  auto Tarvo = TarvoWith({{"kDecimalSpinEdit14", 0.77}});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  std::atomic<bool> Block2Asked{false};
  Tarvo->Ignore = [&](const uint8_t* R) {
    if (R[4] == 1 && R[5] == 2) Block2Asked = true;
    return R[4] == 1 && R[5] == 2;
  };
  Window->btnReadSett->Click();
  AdvanceMessageClock(Window->Timer1->Interval());
  PumpUntil([&] { return Block2Asked.load(); });
  Bench->Unplug(Modem);
  PumpUntil([this] { return !Window->Busy; });
  Settle();
  EXPECT_EQ(Window->LinkState, tlNoModem);
  EXPECT_FALSE(Window->kButton1->Enabled());
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Ошибка чтения настроек!");
  EXPECT_EQ(Window->Fields.ReadAll()["kDecimalSpinEdit14"], 0.77) << "block 1 stays";
  // The modem plugged in again is found and set up.
  MainLines.clear();
  Modem = Bench->PlugModem(Tarvo);
  Settle();
  PumpUntil([this] { return !Window->Busy; });
  EXPECT_EQ(Window->LinkState, tlModem);
}

TEST_F(TarvoWindowTest, ASavedFileOpensAgainAndAnotherModelsFileChangesNothing) {
  const std::string A = ScratchFile("tarvo_a.cfg");
  std::remove(A.c_str());
  Window->Fields.ApplyOne("kDecimalSpinEdit13", 2.5);
  Window->Fields.ApplyOne("kDecimalSpinEdit9", 5.3);
  Window->Fields.ApplyOne("kCheckBox5", 1);
  Window->Fields.ApplyOne(BeaconConditionControl, 3);
  NextFile = A;
  Window->NSave->OnClick(Window->NSave);
  EXPECT_EQ(Window->Caption(), "Настройки контроллера \"Тарво\" (Файл: tarvo_a.cfg)");
  EXPECT_FALSE(Window->Fields.Modified);
  const TSettingsValues Saved = Window->Fields.ReadAll();
  // Change everything back to the defaults, then open the file.
  Window->SetTarvoDefaults();
  EXPECT_NE(Window->Fields.ReadAll(), Saved);
  Window->btnOpen->Click();
  EXPECT_EQ(Window->Fields.ReadAll(), Saved);
  EXPECT_TRUE(Window->BlocksVisible());
  EXPECT_TRUE(Window->Fields.Value("kDecimalSpinEdit9")->Enabled()) << "the barometer box ran its handler";
  // A second Save writes the same file without asking.
  const size_t DialogsBefore = Dialogs.size();
  NextFile.clear();
  Window->NSave->OnClick(Window->NSave);
  EXPECT_EQ(Dialogs.size(), DialogsBefore);
  EXPECT_EQ(Window->FileName, A);
  // A Selka file is refused: nothing changes.
  const std::string S = ScratchFile("selka.cfg");
  SaveSelkaSettingsFile(S, DefaultSettings(std::vector<const TSettingsBlock*>{&SelkaBlock(1), &SelkaBlock(2)}));
  NextFile = S;
  Window->btnOpen->Click();
  ASSERT_FALSE(Asked.empty());
  EXPECT_EQ(Asked.back(), "Не верный файл настроек!");
  EXPECT_EQ(Window->Fields.ReadAll(), Saved);
  EXPECT_EQ(Window->FileName, A);
  EXPECT_EQ(Window->Caption(), "Настройки контроллера \"Тарво\" (Файл: tarvo_a.cfg)");
}

// Read from the Tarvo, saved, opened over the defaults and written: the Tarvo gets back what it
// held (the file keeps the timers in whole seconds; these hold whole seconds).
TEST_F(TarvoWindowTest, ASavedFileOpenedAndWrittenGivesTheControllerBackWhatItHeld) {
  auto Tarvo = TarvoWith({{"kDecimalSpinEdit13", 1537.0 / 512 - 1},
                          {"kDecimalSpinEdit24", 27.0 / 512},
                          {"kDecimalSpinEdit14", 0.33},
                          {"kDecimalSpinEdit22", 123},
                          {"kDecimalSpinEdit9", 5.3},
                          {"kDecimalSpinEdit15", 7},
                          {"kCheckBox7", 1},
                          {BeaconConditionControl, 3}});
  ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
  Window->btnReadSett->Click();
  RunPending();
  const auto Held = Tarvo->Blocks;
  const std::string F = ScratchFile("tarvo_round_trip.cfg");
  std::remove(F.c_str());
  NextFile = F;
  Window->NSaveAs->OnClick(Window->NSaveAs);
  Window->SetTarvoDefaults();
  Window->btnOpen->Click();
  Window->btnWriteSett->Click();
  RunPending();
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
  EXPECT_EQ(Tarvo->Blocks, Held);
}

// Closing asks about changes only after the user's own edits: settings read from the
// controller or opened from a file are none, and a write or a save that went through leaves none.
TEST_F(TarvoWindowTest, ClosingAsksAboutChangesOnlyAfterTheUsersEdits) {
  const std::string Opened = ScratchFile("tarvo_opened.cfg"), Saved = ScratchFile("tarvo_saved.cfg");
  controller::SaveTarvoSettingsFile(Opened, kAwkwardTarvo);
  std::shared_ptr<devsim::TSimController> Tarvo;
  auto Read = [&] {
    Window->btnReadSett->Click();
    RunPending();
  };
  auto Write = [&] {
    Window->btnWriteSett->Click();
    RunPending();
  };
  auto Type20 = [&] { Type(Window->Fields.Value("kDecimalSpinEdit20"), "2"); };
  auto TickBaro = [&] { Window->Fields.Check("kCheckBox5")->SetChecked(!Window->Fields.Check("kCheckBox5")->Checked()); };
  auto Save = [&] { Window->NSave->OnClick(Window->NSave); };
  auto SaveAs = [&] { Window->NSaveAs->OnClick(Window->NSaveAs); };
  auto Open = [&] {
    NextFile = Opened;
    Window->btnOpen->Click();
    NextFile = Saved;
  };
  auto SilentBlock3 = [&] { Tarvo->Ignore = [](const uint8_t* R) { return R[5] == 3; }; };
  ExpectCloseAsksOnlyAfterEdits(
      Window, {Read, Write, SilentBlock3, nullptr, Open, Type20, TickBaro, Save, SaveAs},
      [&] {
        std::remove(Saved.c_str());
        NextFile = Saved;
        Tarvo = TarvoWith(kAwkwardTarvo);
        ASSERT_NO_FATAL_FAILURE(Connect(Tarvo));
      },
      [&] {
        Bench->Unplug(Modem);
        Settle();
        PumpUntil([this] { return !Window->Busy; });
      });
}

TEST_F(TarvoWindowTest, AFileThatCannotBeWrittenKeepsTheWindowOpenWithItsChanges) {
  Forms.push_back(new TForm17(nullptr));
  Window->Show();
  Window->NCreate->OnClick(Window->NCreate);
  EXPECT_EQ(Notices, 1) << "the notice comes first when the panels are hidden";
  Window->Fields.Value("kDecimalSpinEdit14")->SetValue(0.5);
  ASSERT_TRUE(Window->Fields.Modified);
  NextFile = ScratchFile("no-such-folder/x.cfg");
  Answer = IDYES;
  Window->Close();
  Pump();
  EXPECT_TRUE(Window->Visible());
  EXPECT_TRUE(Window->Fields.Modified);
  EXPECT_TRUE(Window->FileName.empty());
  NextFile.clear();
  Answer = IDNO;
  Window->Close();
  Pump();
  EXPECT_FALSE(Window->Visible());
}

TEST_F(TarvoWindowTest, ThePrintoutShowsWhatTheWindowShows) {
  auto* Printout = new TForm24(nullptr);
  Forms.push_back(Printout);
  Window->Fields.ApplyOne("kDecimalSpinEdit13", 12.5);  // out of range: printed as shown
  Window->Fields.ApplyOne(BeaconConditionControl, 1);
  Window->Fields.ApplyOne("kCheckBox5", 0);
  int Shown = 0;
  Window->Prompts.ShowPrintout = [&](TPrintoutWindow* P, const TSettingsDisplay& D) {
    ++Shown;
    EXPECT_EQ(P, Printout);
    P->FillSettingsReport(D);
  };
  Window->NPrint->OnClick(Window->NPrint);
  ASSERT_EQ(Shown, 1);
  auto Text = [&](const char* Name) {
    auto* M = dynamic_cast<TrptCustomMemoView*>(Printout->rptReport1->FindObject(Name));
    if (!M) return std::string("<missing>");
    std::string T = Utf16ToUtf8(M->Text());
    while (!T.empty() && (T.back() == '\n' || T.back() == '\r')) T.pop_back();
    return T;
  };
  EXPECT_EQ(Text("parOsAcc"), Window->Fields.Value("kDecimalSpinEdit13")->Text());
  EXPECT_EQ(Text("parOsAcc"), "12,50");
  EXPECT_EQ(Text("parLndTimeFix"), Window->Fields.Value("kDecimalSpinEdit26")->Text());
  auto* Grey = dynamic_cast<TrptCustomMemoView*>(Printout->rptReport1->FindObject("parOsBarAlt"));
  ASSERT_NE(Grey, nullptr);
  EXPECT_EQ(Grey->Font()->Color(), clScrollBar) << "the barometric start is off";
}

}  // namespace

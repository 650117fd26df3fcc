// Settings blocks of the three models read and written through simulated controllers,
// the Tarvo ping rules and the modem set-up.
#include <array>
#include <chrono>
#include <cstring>
#include <functional>

#include "controller/log_download.h"
#include "controller/settings_exchange.h"
#include "link_fixture.h"

using namespace controller;

namespace {
struct TRecorder {
  std::vector<std::string> Lines;
  std::vector<std::pair<bool, std::string>> Statuses;
  std::map<int, TSettingsValues> Read;
  std::vector<std::string> OutOfRange;
  TSettingsValues ToWrite;
  TSettingsCallbacks Callbacks() {
    TSettingsCallbacks C;
    C.Message = [this](const std::string& S) { Lines.push_back(S); };
    C.Status = [this](bool Ok, const std::string& S) { Statuses.push_back({Ok, S}); };
    C.BlockRead = [this](int B, const TSettingsValues& V, const std::vector<std::string>& Bad) {
      Read[B] = V;
      OutOfRange.insert(OutOfRange.end(), Bad.begin(), Bad.end());
    };
    C.BlockValues = [this](int) { return ToWrite; };
    return C;
  }
};

// Values unlike the defaults, one per field.
TSettingsValues Sample(const TSettingsBlock& B) {
  TSettingsValues V;
  for (const auto& F : B.Fields) {
    switch (F.Coding) {
      case TFieldCoding::F: V[F.Control] = F.Default ? 0 : 1; break;
      case TFieldCoding::M: V[F.Control] = 3; break;
      case TFieldCoding::K: V[F.Control] = 2; break;
      default: V[F.Control] = F.Max; break;
    }
  }
  return V;
}
}  // namespace

using SettingsExchangeTest = LinkFixture;

TEST_F(SettingsExchangeTest, EveryBlockIsReadAndWrittenByteExact) {
  struct TModel {
    const char* Name;
    int Model;
    int Blocks;
    const TSettingsBlock& (*Layout)(int);
    bool (*Read)(TLink&, const TSettingsCallbacks&);
    bool (*Write)(TLink&, const TSettingsCallbacks&);
    std::vector<std::string> ReadLines, WriteLines;
  };
  const TModel Models[] = {
      {"tarvo", 4, 3, TarvoBlock, ReadTarvoSettings, WriteTarvoSettings,
       {"ЧТЕНИЕ НАСТРОЕК!", "Блок 1 успешно прочитан!"}, {"Поток записи запущен"}},
      {"selka", 1, 2, SelkaBlock, ReadSelkaSettings, WriteSelkaSettings,
       {"ЧТЕНИЕ НАСТРОЕК!", "Блок 1 успешно прочитан!", "Блок 2 успешно прочитан!"},
       {"Поток записи запущен", "Блок 1 успешно записан!", "Блок 2 успешно записан!"}},
      {"morvin", 2, 2, MorvinBlock, ReadKeshSettings, WriteKeshSettings,
       {"Блок 1 успешно прочитан!", "Блок 2 успешно прочитан!"},
       {"Поток записи запущен", "Блок 1 успешно записан!", "Блок 2 успешно записан!",
        "Выход с потока записи"}},
  };
  // On a clean wire, and on one whose every reply comes 0-400 ms late (the link waits for them).
  for (int JitterMs : {0, 400})
    for (const auto& M : Models) {
      SCOPED_TRACE(JitterMs);
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(M.Model);
      Ctl->JitterMs = JitterMs;
      if (M.Model == 4) Bench->PlugModem(Ctl);
      if (M.Model == 1) Bench->PlugSelka(Ctl);
      if (M.Model == 2) Bench->PlugMorvin(Ctl);
      Settle();
      TRecorder R;
      ASSERT_TRUE(Worker([&] { return M.Read(*Wire, R.Callbacks()); })) << M.Name;
      EXPECT_EQ(R.Lines, M.ReadLines) << M.Name;
      for (int b = 1; b <= M.Blocks; ++b) {
        TSettingsValues Expected;
        DecodeBlock(M.Layout(b), Ctl->Blocks[b].data(), Expected);
        EXPECT_EQ(R.Read[b], Expected) << M.Name << " block " << b;
      }
      // Write sample values; the controller's memory holds exactly their coding.
      TRecorder W;
      for (int b = 1; b <= M.Blocks; ++b) {
        auto S = Sample(M.Layout(b));
        W.ToWrite.insert(S.begin(), S.end());
      }
      Ctl->Requests.clear();
      ASSERT_TRUE(Worker([&] { return M.Write(*Wire, W.Callbacks()); })) << M.Name;
      EXPECT_EQ(W.Lines, M.WriteLines) << M.Name;
      for (int b = 1; b <= M.Blocks; ++b) {
        std::vector<uint8_t> Expected(size_t(M.Layout(b).Size));
        EncodeBlock(M.Layout(b), W.ToWrite, Expected.data());
        EXPECT_EQ(Ctl->Blocks[b], Expected) << M.Name << " block " << b;
        // Request frame: 0, 3, 42, 18, 2, block; nothing stale after the data.
        std::vector<uint8_t> Req;
        for (const auto& Q : Ctl->Requests)
          if (Q[4] == 2 && Q[5] == b) Req = Q;
        ASSERT_FALSE(Req.empty());
        EXPECT_EQ(std::vector<uint8_t>(Req.begin(), Req.begin() + 6),
                  (std::vector<uint8_t>{0, 3, 42, 18, 2, uint8_t(b)}));
        for (size_t i = 6 + Expected.size(); i < Req.size(); ++i) EXPECT_EQ(Req[i], 0) << i;
      }
      if (M.Model != 2) {
        ASSERT_EQ(W.Statuses.size(), 1u);
        EXPECT_EQ(W.Statuses[0], std::make_pair(true, std::string("Настройки успешно записаны!")));
        EXPECT_EQ(R.Statuses[0], std::make_pair(true, std::string("Настройки успешно прочитаны!")));
      }
    }
}

// Writes sample values to a Selka on a worker thread; between the two blocks, with the write
// held, this thread (the program's UI thread) runs Between. Whether the write went through.
bool WriteSelkaInterruptedBy(TLink& Link, TRecorder& W, const std::function<void()>& Between) {
  for (int b = 1; b <= 2; ++b) {
    auto S = Sample(SelkaBlock(b));
    W.ToWrite.insert(S.begin(), S.end());
  }
  std::atomic<bool> Written{false}, BeforeBlock2{false}, Resumed{false};
  bool Ok = false;
  TSettingsCallbacks C = W.Callbacks();
  C.BlockValues = [&](int Block) {
    if (Block == 2) {
      BeforeBlock2 = true;
      orvalin_test::SpinUntil("the write resumed", [&] { return Resumed.load(); },
                              [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    return W.ToWrite;
  };
  std::thread Writer([&] {
    Ok = WriteSelkaSettings(Link, C);
    Written = true;
  });
  auto Serve = [] {
    controller::PumpUiQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  orvalin_test::SpinUntil("block 1 written", [&] { return BeforeBlock2.load(); }, Serve);
  Between();
  Resumed = true;
  orvalin_test::SpinUntil("the write", [&] { return Written.load(); }, Serve);
  Writer.join();
  return Ok;
}

// One window exchanges at a time, whatever starts another: the Selka is claimed anew in the
// middle of a settings write (pulled out and plugged in again between its blocks), and the log
// window lists the files, as it does at every claim. The listing waits until the write is over,
// and the controller holds exactly the values written.
TEST_F(SettingsExchangeTest, AListingStartedByAReclaimWaitsForTheWriteToEnd) {
  auto Ctl = devsim::MakeController(1, {1, 1});
  auto Selka = Bench->PlugSelka(Ctl);
  Settle();
  TLogDownloader Logs;
  std::thread Lister;
  std::atomic<bool> Listed{false};
  Link->Hooks.LogLinkUp = [&] {
    Lister = std::thread([&] {
      Logs.ListLogFiles(*Wire, {});
      Listed = true;
    });
  };
  Ctl->Requests.clear();
  TRecorder W;
  EXPECT_TRUE(WriteSelkaInterruptedBy(*Wire, W, [&] {
    Bench->Unplug(Selka);
    Settle();
    Selka = Bench->PlugSelka(Ctl);
    Settle();
  }));
  ASSERT_TRUE(Lister.joinable()) << "the claim starts a listing";
  orvalin_test::SpinUntil("the listing", [&] { return Listed.load(); }, [] { controller::PumpUiQueue(); });
  Lister.join();
  EXPECT_EQ(W.Statuses.back(), std::make_pair(true, std::string("Настройки успешно записаны!")));
  for (int b = 1; b <= 2; ++b) {
    std::vector<uint8_t> Expected(size_t(SelkaBlock(b).Size));
    EncodeBlock(SelkaBlock(b), W.ToWrite, Expected.data());
    EXPECT_EQ(Ctl->Blocks[b], Expected) << "block " << b;
  }
  EXPECT_EQ(Logs.LogFileTable.size(), 2u);
  // the write's requests, then the listing's: none between them
  std::string Order;
  for (auto& R : Ctl->Requests)
    if (R[4] == 2 || R[4] == 7) Order += R[4] == 2 ? 'W' : 'L';
  EXPECT_EQ(Order, "WWLLL");
}

// Two links, each with its own device: a second Selka is claimed for a link of its own and read
// whole while the first link's write stands between its blocks. Nothing of one link reaches the
// other: the claim does not end the first link's wait, its job does not hold the second link, and
// each controller gets only its own requests.
TEST_F(SettingsExchangeTest, TwoLinksTalkToTwoDevicesAtOnce) {
  auto First = devsim::MakeController(1), Second = devsim::MakeController(1);
  Bench->PlugSelka(First);
  Settle();
  ASSERT_NE(Wire->CurrentDevice.load(), nullptr);
  TLink Other;
  THidDeviceController OtherHid;
  TRecorder R, W;
  EXPECT_TRUE(WriteSelkaInterruptedBy(*Wire, W, [&] {
    Bench->PlugSelka(Second);
    OtherHid.DeviceChange();
    ASSERT_EQ(OtherHid.Count(), 2);
    // the Selka the first link has not claimed
    const std::string Taken = Wire->CurrentDevice.load()->PnPInfo().DevicePath;
    const int Index = OtherHid.Device(0)->PnPInfo().DevicePath == Taken ? 1 : 0;
    THidDevice* D = OtherHid.ClaimDeviceAt(Index);
    ASSERT_NE(D, nullptr);
    Other.DeviceKind = dkSelka;
    Other.Claim(*D);
    EXPECT_TRUE(ReadSelkaSettings(Other, R.Callbacks()));
  }));
  ASSERT_FALSE(W.Statuses.empty());
  ASSERT_FALSE(R.Statuses.empty());
  EXPECT_EQ(W.Statuses.back(), std::make_pair(true, std::string("Настройки успешно записаны!")));
  EXPECT_EQ(R.Statuses.back(), std::make_pair(true, std::string("Настройки успешно прочитаны!")));
  int Writes = 0, Reads = 0;
  for (auto& Q : First->Requests) Writes += Q[4] == 2, Reads += Q[4] == 1;
  EXPECT_EQ(Writes, 2);
  EXPECT_EQ(Reads, 0);
  Writes = Reads = 0;
  for (auto& Q : Second->Requests) Writes += Q[4] == 2, Reads += Q[4] == 1;
  EXPECT_EQ(Writes, 0);
  EXPECT_EQ(Reads, 2);
}

// The Selka is pulled out in the middle of its settings write and the radio modem plugged in,
// which becomes the current device: the rest of the write is not sent to the Tarvo behind it,
// and the write ends as failed.
TEST_F(SettingsExchangeTest, AWriteNeverGoesOnToAnotherKindOfDevice) {
  SetLinkTimeScale(0.1);
  auto Selka = Bench->PlugSelka(devsim::MakeController(1));
  Settle();
  auto Tarvo = devsim::MakeController(4);
  const auto TarvoBlocks = Tarvo->Blocks;
  TRecorder W;
  EXPECT_FALSE(WriteSelkaInterruptedBy(*Wire, W, [&] {
    Bench->Unplug(Selka);
    Settle();
    Bench->PlugModem(Tarvo);
    Settle();
    ASSERT_EQ(Wire->DeviceKind.load(), dkModem);
  }));
  EXPECT_EQ(W.Statuses.back(), std::make_pair(false, std::string("Ошибка записи настроек!")));
  EXPECT_EQ(Tarvo->Blocks, TarvoBlocks);
  for (auto& R : Tarvo->Requests) EXPECT_NE(R[4], 2) << "a settings block reached the Tarvo";
}

// Reads and writes put nothing on the wire but their own requests, also to the cautious
// device that keeps its last report readable until the new reply is ready: each reply
// differs from the report shown before it by its command or block echo. A job run twice
// starts from the report its first run left.
TEST_F(SettingsExchangeTest, ReadsAndWritesSendOnlyTheirOwnRequests) {
  struct TCase {
    const char* Name;
    int Model;
    bool (*Job)(TLink&, const TSettingsCallbacks&);
    std::vector<std::array<uint8_t, 3>> Requests;  // b2, command, block of one run
  };
  const TCase Cases[] = {
      {"tarvo read", 4, ReadTarvoSettings, {{42, 1, 1}, {42, 1, 2}, {10, 1, 3}}},
      {"tarvo write", 4, WriteTarvoSettings, {{42, 2, 1}, {42, 2, 2}, {42, 2, 3}}},
      {"selka read", 1, ReadSelkaSettings, {{42, 1, 1}, {42, 1, 2}}},
      {"selka write", 1, WriteSelkaSettings, {{42, 2, 1}, {42, 2, 2}}},
  };
  for (bool Clears : {false, true})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Clears ? ", clearing device" : ", cautious device"));
      TearDown();
      SetUp();
      SetLinkTimeScale(0.1);
      auto Ctl = devsim::MakeController(C.Model);
      auto D = C.Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugSelka(Ctl);
      D->ClearsReply = Clears;
      Settle();
      Ctl->Requests.clear();
      TRecorder R;
      std::vector<const TSettingsBlock*> Blocks = {&TarvoBlock(1), &TarvoBlock(2), &TarvoBlock(3)};
      if (C.Model == 1) Blocks = {&SelkaBlock(1), &SelkaBlock(2)};
      R.ToWrite = DefaultSettings(Blocks);
      ASSERT_TRUE(C.Job(*Wire, R.Callbacks()));
      ASSERT_TRUE(C.Job(*Wire, R.Callbacks()));
      std::vector<std::array<uint8_t, 3>> Sent;
      for (const auto& Q : Ctl->Requests) Sent.push_back({Q[2], Q[4], Q[5]});
      std::vector<std::array<uint8_t, 3>> Expected = C.Requests;
      Expected.insert(Expected.end(), C.Requests.begin(), C.Requests.end());
      EXPECT_EQ(Sent, Expected);
    }
}

TEST_F(SettingsExchangeTest, WrongBlocksAndSilenceAreRetriedThenReported) {
  struct TCase {
    const char* Name;
    int Model;
    int Wrong, Drop;
    bool Ok;
    std::vector<std::string> Lines;
    std::string Status;
  };
  const TCase Cases[] = {
      {"tarvo one wrong", 4, 1, 0, true,
       {"ЧТЕНИЕ НАСТРОЕК!", "Не верный ответ! 1", "Блок 1 успешно прочитан!"},
       "Настройки успешно прочитаны!"},
      {"tarvo silent", 4, 0, 100, false,
       {"ЧТЕНИЕ НАСТРОЕК!", "Контроллер не отвечает! 1"}, "Ошибка чтения настроек!"},
      {"selka three wrong", 1, 3, 0, false,
       {"ЧТЕНИЕ НАСТРОЕК!", "Не верный ответ! 1", "Не верный ответ! 1", "Не верный ответ! 1"},
       "Ошибка чтения настроек!"},
      {"morvin three wrong", 2, 3, 0, false,
       {"Не верный ответ!", "Не верный ответ!", "Не верный ответ!", "Ошибка чтения настроек!"}, ""},
  };
  for (const auto& C : Cases) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(C.Model);
    Ctl->WrongBlockReplies = C.Wrong;
    Ctl->DropReplies = C.Drop;
    if (C.Drop) SetLinkTimeScale(0.1);
    if (C.Model == 4) Bench->PlugModem(Ctl);
    if (C.Model == 1) Bench->PlugSelka(Ctl);
    if (C.Model == 2) Bench->PlugMorvin(Ctl);
    Settle();
    TRecorder R;
    bool Ok = Worker([&] {
      return C.Model == 4   ? ReadTarvoSettings(*Wire, R.Callbacks())
             : C.Model == 1 ? ReadSelkaSettings(*Wire, R.Callbacks())
                            : ReadKeshSettings(*Wire, R.Callbacks());
    });
    EXPECT_EQ(Ok, C.Ok) << C.Name;
    EXPECT_EQ(R.Lines, C.Lines) << C.Name;
    if (!C.Status.empty()) {
      ASSERT_FALSE(R.Statuses.empty()) << C.Name;
      EXPECT_EQ(R.Statuses.back().second, C.Status) << C.Name;
    }
    if (C.Model == 2) {
      EXPECT_TRUE(R.Read.empty());
      for (const auto& Req : Ctl->Requests) EXPECT_EQ(Req[5], 1);  // block 2 never asked
    }
  }
}

TEST_F(SettingsExchangeTest, NoDeviceEndsAtOnceAndChangesNothing) {
  TRecorder R;
  uint64_t T0 = Clock.Now();
  EXPECT_FALSE(ReadKeshSettings(*Wire, R.Callbacks()));
  EXPECT_FALSE(ReadSelkaSettings(*Wire, R.Callbacks()));
  // Only the pauses between tries pass: no wait for a reply that cannot come.
  EXPECT_LE(Clock.Now() - T0, 200u);
  EXPECT_TRUE(R.Read.empty());
}

TEST_F(SettingsExchangeTest, MorvinReadReportsValuesOutsideTheirRange) {
  auto Ctl = devsim::MakeController(2);
  Ctl->Blocks[1][15] = 0xFF;
  Ctl->Blocks[1][16] = 0xCD;
  Bench->PlugMorvin(Ctl);
  Settle();
  TRecorder R;
  ASSERT_TRUE(Worker([&] { return ReadKeshSettings(*Wire, R.Callbacks()); }));
  EXPECT_NEAR(R.Read[1]["kDecimalSpinEdit11"], 1.0996, 1e-4);
  EXPECT_NE(std::find(R.OutOfRange.begin(), R.OutOfRange.end(), "kDecimalSpinEdit11"),
            R.OutOfRange.end());
}

// A value its field cannot hold (a key selector of -1, which once went out as 0xFF) is not sent:
// the write stops at its block, says which field, and the controller keeps that block as it was.
TEST_F(SettingsExchangeTest, AWriteStopsAtAValueItsFieldCannotHold) {
  auto Ctl = devsim::MakeController(2);
  Bench->PlugMorvin(Ctl);
  Settle();
  const auto Block2 = Ctl->Blocks[2];
  TRecorder R;
  R.ToWrite = {{"ComboBox1", -1}};
  EXPECT_FALSE(Worker([&] { return WriteKeshSettings(*Wire, R.Callbacks()); }));
  EXPECT_EQ(Ctl->Blocks[2], Block2);
  for (const auto& Request : Ctl->Requests) EXPECT_FALSE(Request[4] == 2 && Request[5] == 2) << "block 2 was sent";
  EXPECT_NE(std::find_if(R.Lines.begin(), R.Lines.end(),
                         [](const std::string& L) { return L.rfind("Недопустимое значение: ComboBox1", 0) == 0; }),
            R.Lines.end());
  EXPECT_EQ(R.Lines.back(), "Ошибка записи настроек!");
}

TEST_F(SettingsExchangeTest, TarvoPingHysteresis) {
  auto Modem = Bench->PlugModem();
  Settle();
  int Connects = 0, Disconnects = 0;
  TPingCallbacks P{[&] { ++Connects; }, [&] { ++Disconnects; }, nullptr};
  auto Pings = [&](int N) {
    int Answered = 0;
    for (int i = 0; i < N; ++i) Answered += PingTarvo(*Wire, P);
    return Answered;
  };
  // The seventh answered ping connects.
  EXPECT_EQ(Pings(6), 6);
  EXPECT_FALSE(Wire->ControllerConnected);
  Pings(1);
  EXPECT_TRUE(Wire->ControllerConnected);
  EXPECT_EQ(Wire->PingCounter, 6);
  // One miss keeps the link, the second drops it; two answers bring it back.
  Modem->TarvoPowered = false;
  Pings(1);
  EXPECT_TRUE(Wire->ControllerConnected);
  Pings(1);
  EXPECT_FALSE(Wire->ControllerConnected);
  EXPECT_EQ(Wire->PingCounter, 5);
  Modem->TarvoPowered = true;
  Pings(1);
  EXPECT_FALSE(Wire->ControllerConnected);
  Pings(1);
  EXPECT_TRUE(Wire->ControllerConnected);
  EXPECT_EQ(Connects, 2);
  EXPECT_EQ(Disconnects, 1);
}

TEST_F(SettingsExchangeTest, PoweredOffTarvoMustBeMadeUpPingByPing) {
  SetLinkTimeScale(0.1);
  auto Modem = Bench->PlugModem();
  Settle();
  Modem->TarvoPowered = false;
  TPingCallbacks P;
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(PingTarvo(*Wire, P));
  EXPECT_EQ(Wire->PingCounter, -30);
  Modem->TarvoPowered = true;
  for (int i = 0; i < 36; ++i) PingTarvo(*Wire, P);
  EXPECT_FALSE(Wire->ControllerConnected);
  PingTarvo(*Wire, P);
  EXPECT_TRUE(Wire->ControllerConnected);
}

// A Tarvo on a slow radio link, every reply 300-900 ms late: the pings wait for the wire's
// replies as every other wait does, so the window connects, and reads and writes byte-exact. One
// switched off is said not to answer in bounded time, once, and never connects.
TEST_F(SettingsExchangeTest, ASlowRadioLinkConnectsReadsAndWrites) {
  std::shared_ptr<devsim::TSimController> Ctl;
  uint32_t Draw = 7;
  // as the window's timer does: a ping every 100 ms until the controller is connected or said not
  // to answer
  auto Connect = [&](bool Off, int& Said) {
    TearDown();
    SetUp();
    Ctl = devsim::MakeController(4);
    Ctl->LateBy = [&](const uint8_t*) {
      Draw = Draw * 1103515245u + 12345u;
      return 300 + int(Draw >> 16) % 601;
    };
    auto Modem = Bench->PlugModem(Ctl);
    Settle();
    Modem->TarvoPowered = !Off;
    TPingCallbacks P;
    P.NotAnswering = [&] { ++Said; };
    const uint64_t Start = Clock.Now();
    while (!Wire->ControllerConnected && Said == 0 && Clock.Now() - Start < 120000) {
      Worker([&] { return PingTarvo(*Wire, P); });
      LinkSleep(100);
    }
    return Clock.Now() - Start;
  };
  int Said = 0;
  const uint64_t Silent = Connect(true, Said);
  EXPECT_EQ(Said, 1);
  EXPECT_FALSE(Wire->ControllerConnected);
  EXPECT_GE(Silent, uint64_t(PingNoAnswerMs));
  EXPECT_LE(Silent, uint64_t(PingNoAnswerMs) + 7000);  // the last ping's wait and its clearing request's
  Said = 0;
  const uint64_t Slow = Connect(false, Said);
  ASSERT_TRUE(Wire->ControllerConnected);
  EXPECT_EQ(Said, 0);
  EXPECT_LE(Slow, 30000u);
  TRecorder R;
  ASSERT_TRUE(Worker([&] { return ReadTarvoSettings(*Wire, R.Callbacks()); }));
  for (int b = 1; b <= 3; ++b) {
    TSettingsValues Expected;
    DecodeBlock(TarvoBlock(b), Ctl->Blocks[b].data(), Expected);
    EXPECT_EQ(R.Read[b], Expected) << "block " << b;
  }
  TRecorder W;
  for (int b = 1; b <= 3; ++b) {
    auto S = Sample(TarvoBlock(b));
    W.ToWrite.insert(S.begin(), S.end());
  }
  ASSERT_TRUE(Worker([&] { return WriteTarvoSettings(*Wire, W.Callbacks()); }));
  for (int b = 1; b <= 3; ++b) {
    std::vector<uint8_t> Expected(size_t(TarvoBlock(b).Size));
    EncodeBlock(TarvoBlock(b), W.ToWrite, Expected.data());
    EXPECT_EQ(Ctl->Blocks[b], Expected) << "block " << b;
  }
  Ctl->LateBy = nullptr;
}

TEST_F(SettingsExchangeTest, ModemSetUpWritesAddressThenChannel) {
  auto Modem = Bench->PlugModem();
  Settle();
  std::vector<std::string> Main;
  ConfigureModemLink(*Wire, [&](const std::string& S) { Main.push_back(S); });
  EXPECT_EQ(Main, (std::vector<std::string>{"Адрес записан!", "Канал записан!"}));
  EXPECT_EQ(Modem->AddressSetups, 1);
  EXPECT_EQ(Modem->ChannelSetups, 1);
}

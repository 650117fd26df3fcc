// Device kinds, the current device and the request/reply exchange against simulated devices.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "controller/link_backoff.h"
#include "controller/log_download.h"
#include "controller/settings_exchange.h"
#include "platform/core/codepage.h"

#include "controller/requests.h"
#include "link_fixture.h"

using namespace controller;
using devsim::TSimDevice;

namespace {
void Request(TLink& Link, uint8_t Dest, uint8_t B2, uint8_t Addr, uint8_t Cmd, uint8_t Sub) {
  Link.RequestBuffer[1] = Dest;
  Link.RequestBuffer[2] = B2;
  Link.RequestBuffer[3] = Addr;
  Link.RequestBuffer[4] = Cmd;
  Link.RequestBuffer[5] = Sub;
}
}  // namespace

using LinkTest = LinkFixture;

TEST_F(LinkTest, ClassifiesAndClaimsDevices) {
  struct TCase {
    const char* Name;
    std::vector<TSimDevice::TRole> Plugged;
    int Kind;
    std::vector<std::string> Messages;
    bool OneByOne = false;  // each plugged and searched for in turn, as the user plugs them
  };
  const TCase Cases[] = {
      {"selka", {TSimDevice::Selka}, dkSelka, {"Подключено: Fendrola"}},
      {"morvin", {TSimDevice::Morvin}, dkMorvin, {"Подключено: Morkesh"}},
      {"modem", {TSimDevice::Modem}, dkModem, {"Подключено: Quelmar"}},
      {"bootloader", {TSimDevice::Bootloader}, dkBootloader, {}},
      {"modem takes over",
       {TSimDevice::Selka, TSimDevice::Modem},
       dkModem,
       {"Подключено: Fendrola", "Подключено: Quelmar"}},
      {"first controller wins", {TSimDevice::Selka, TSimDevice::Morvin}, dkSelka, {"Подключено: Fendrola"}},
      {"modem plugged beside a claimed Selka",
       {TSimDevice::Selka, TSimDevice::Modem},
       dkModem,
       {"Подключено: Fendrola", "Подключено: Quelmar"},
       true},
      {"Selka plugged beside the modem",
       {TSimDevice::Modem, TSimDevice::Selka},
       dkModem,
       {"Подключено: Quelmar"},
       true},
      {"Morvin plugged beside a claimed Selka",
       {TSimDevice::Selka, TSimDevice::Morvin},
       dkSelka,
       {"Подключено: Fendrola"},
       true},
  };
  for (const auto& C : Cases) {
    TearDown();
    SetUp();
    Bench->PlugOther(u"USB Keyboard");
    for (auto R : C.Plugged) {
      if (R == TSimDevice::Selka) Bench->PlugSelka();
      if (R == TSimDevice::Morvin) Bench->PlugMorvin();
      if (R == TSimDevice::Modem) Bench->PlugModem();
      if (R == TSimDevice::Bootloader) Bench->PlugBootloader();
      if (C.OneByOne) Settle();
    }
    Settle();
    EXPECT_EQ(Wire->DeviceKind.load(), C.Kind) << C.Name;
    EXPECT_EQ(Messages, C.Messages) << C.Name;
    ASSERT_NE(Wire->CurrentDevice.load(), nullptr) << C.Name;
  }
}

TEST_F(LinkTest, BootloaderAloneIsAnnouncedInTheFirmwareList) {
  Bench->PlugBootloader();
  Settle();
  EXPECT_EQ(Wire->DeviceKind.load(), dkBootloader);
  EXPECT_EQ(FirmwareMessages, std::vector<std::string>{"Connect: Plaventa"});
}

TEST_F(LinkTest, OtherDevicesAreNeverClaimed) {
  Bench->PlugOther(u"Fendrola2");
  Bench->PlugOther(u"fendrola");
  Settle();
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  EXPECT_EQ(Wire->DeviceKind.load(), dkNone);
}

// The radio modem plugged beside a claimed Selka takes the link over at the device search, but
// not in the middle of a job that holds the link (a download, a settings write): the search that
// claims it waits for the job to end.
TEST_F(LinkTest, ModemPluggedDuringAJobTakesOverOnceTheJobEnds) {
  Bench->PlugSelka();
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), dkSelka);
  std::atomic<bool> Held{false}, Done{false};
  std::thread Job([&] {
    TLinkJob J(*Wire, dkSelka);
    Held = true;
    while (!Done) std::this_thread::yield();
  });
  orvalin_test::SpinUntil("the job to hold the link", [&] { return Held.load(); });
  Bench->PlugModem();
  Settle();
  Settle();
  EXPECT_EQ(Wire->DeviceKind.load(), dkSelka) << "taken over in the middle of the job";
  Done = true;
  Job.join();
  Settle();
  EXPECT_EQ(Wire->DeviceKind.load(), dkModem);
  EXPECT_EQ(Messages, (std::vector<std::string>{"Подключено: Fendrola", "Подключено: Quelmar"}));
}

TEST_F(LinkTest, UnplugEndsOnlyTheCurrentDevicesLink) {
  auto Selka = Bench->PlugSelka();
  auto Modem = Bench->PlugModem();
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), dkModem);
  THidDevice* ModemDev = Wire->CurrentDevice.load();
  // The Selka was claimed first and lost the current place to the modem: pulling it out
  // leaves the modem link alone.
  Bench->Unplug(Selka);
  Settle();
  EXPECT_EQ(Wire->DeviceKind.load(), dkModem);
  EXPECT_EQ(Wire->CurrentDevice.load(), ModemDev);
  Bench->Unplug(Modem);
  controller::PumpUiQueue();
  EXPECT_EQ(Wire->DeviceKind.load(), dkNone);
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  EXPECT_EQ(Messages.back(), "Отключено:Quelmar");
}

TEST_F(LinkTest, FeatureExchangeMatchesTheCommandAndIgnoresStaleReplies) {
  auto Modem = Bench->PlugModem();
  Settle();
  TExchangeLock L(*Wire);
  Request(*Wire, 3, 3, 18, 8, 1);
  Wire->SendRequest();
  EXPECT_TRUE(Wire->WaitReply(8, 0));  // one poll even with no time
  EXPECT_EQ(Wire->ReplyBuffer[3], 8);
  EXPECT_EQ(Wire->ReplyBuffer[4], 1);
  // The Tarvo goes quiet: the ping reply of before must not answer the next ping.
  Modem->TarvoPowered = false;
  Wire->SendRequest();
  EXPECT_FALSE(Wire->WaitReply(8, 200));
  // A reply for another command is polled over until the time runs out.
  Modem->TarvoPowered = true;
  Wire->SendRequest();
  EXPECT_FALSE(Wire->WaitReply(7, 100));
}

TEST_F(LinkTest, StaleReplyOfAnotherCommandIsNotTaken) {
  SetLinkTimeScale(0.1);
  auto Modem = Bench->PlugModem();
  Settle();
  TExchangeLock L(*Wire);
  Request(*Wire, 3, 3, 18, 8, 1);
  Wire->SendRequest();
  ASSERT_TRUE(Wire->WaitReply(8, 200));
  Modem->TarvoPowered = false;  // the ping's reply stays in the device
  Request(*Wire, 3, 42, 18, 1, 1);
  Wire->SendRequest();
  EXPECT_FALSE(Wire->WaitReply(1, 200));
  EXPECT_EQ(Wire->ReplyBuffer[3], 8);
}

TEST_F(LinkTest, DelayedFeatureReplyIsAwaited) {
  auto Modem = Bench->PlugModem();
  Settle();
  Modem->ReplyDelayMs = 10;
  TExchangeLock L(*Wire);
  Request(*Wire, 3, 42, 18, 1, 2);
  Wire->SendRequest();
  EXPECT_TRUE(Wire->WaitReply(1, 200));
  EXPECT_EQ(Wire->ReplyBuffer[4], 2);
}

TEST_F(LinkTest, InputReportReplyThatArrivesBeforeTheWaitIsKept) {
  Bench->PlugMorvin();
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), dkMorvin);
  TExchangeLock L(*Wire);
  Request(*Wire, 3, 42, 18, 1, 1);
  Wire->SendRequest();
  // The reply falls due, and the read thread's report reaches the UI thread: the reply is in
  // before the wait starts.
  Clock.Advance(10);
  int Delivered = 0;
  orvalin_test::SpinUntil(
      "the reply to reach the UI thread", [&] { return Delivered > 0; },
      [&] { Delivered += controller::PumpUiQueue(); });
  EXPECT_TRUE(Wire->WaitReply(1, 200));
  EXPECT_EQ(Wire->ReplyBuffer[2], 1);  // kind-2 replies stand one byte earlier
  EXPECT_EQ(Wire->ReplyBuffer[3], 1);
}

// A Morvin whose every report is longer than its descriptor says (500 bytes for 64) answers
// nothing the link can read: cut to the descriptor's length such a report would pass for a
// reply. The listing says that none came, in its time; and the device search stopping, as at the
// program's close, cuts the listing short within a second in the middle of its wait.
TEST_F(LinkTest, RepliesLongerThanTheDescriptorAreNoneAndTheCloseCutsTheJobShort) {
  auto Ctl = devsim::MakeController(2, {2, 1});
  Ctl->InputReportBytes = 500;
  Bench->PlugMorvin(Ctl);
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), dkMorvin);
  std::vector<std::string> Lines, Items;
  TLogCallbacks C;
  C.Message = [&](const std::string& S) { Lines.push_back(S); };
  C.AddItem = [&](const std::string& S) { Items.push_back(S); };
  TLogDownloader D;
  uint64_t Start = Clock.Now();
  EXPECT_FALSE(Worker([&] { return D.ListLogFiles(*Wire, C); }));
  EXPECT_EQ(Lines, std::vector<std::string>{"Log info timeout"});
  EXPECT_TRUE(Items.empty());
  // the listing's wait, a silent device ridden out for as long as any job does
  EXPECT_LE(Clock.Now() - Start, uint64_t(SilentDeviceMs + 5000 + 500));

  Lines.clear();
  Start = Clock.Now();
  std::atomic<bool> Done{false};
  std::thread Job([&] {
    D.ListLogFiles(*Wire, C);
    Done = true;
  });
  auto Serve = [] {
    controller::PumpUiQueue();
    controller::WaitForUiCalls(std::chrono::microseconds(200));
  };
  orvalin_test::SpinUntil("the listing to be well into its wait", [&] { return Clock.Now() - Start >= 2000; }, Serve);
  const uint64_t Cut = Clock.Now();
  Link.reset();
  orvalin_test::SpinUntil("the listing to end", [&] { return Done.load(); }, Serve);
  Job.join();
  controller::PumpUiQueue();
  EXPECT_LE(Clock.Now() - Cut, 1000u);
  EXPECT_EQ(Lines, std::vector<std::string>{"Log info timeout"});
}

TEST_F(LinkTest, WaitEndsInTimeWhenTheDeviceVanishes) {
  SetLinkTimeScale(0.1);
  auto Selka = Bench->PlugSelka();
  Settle();
  TExchangeLock L(*Wire);
  Request(*Wire, 3, 4, 18, 10, 1);
  Bench->Unplug(Selka);
  Wire->SendRequest();  // fails: the device is gone, and it is dropped at once
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  EXPECT_FALSE(Wire->WaitReply(10, 500));
  controller::PumpUiQueue();  // the failure's line and the removal come through the UI queue
  EXPECT_EQ(std::count_if(Messages.begin(), Messages.end(),
                          [](const std::string& M) { return M.rfind("SET FEATURE ERROR: ", 0) == 0; }),
            1);
  // The removal, once the device change runs, ends the link for good.
  controller::PumpUiQueue();
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  EXPECT_EQ(Wire->DeviceKind.load(), dkNone);
}

// The failed send's handler may run before the device change of the unplug reaches the UI
// thread: the vanished device must not be claimed again in between.
TEST_F(LinkTest, FailedSendOfAVanishedDeviceDoesNotClaimItAgain) {
  auto Selka = Bench->PlugSelka();
  Settle();
  // Calls queued from this thread are held back; the device's read thread queues its read
  // errors meanwhile, which run afterwards.
  struct THeld {
    std::mutex Lock;
    std::vector<controller::TUiCall> Here, Elsewhere;
  };
  auto Held = std::make_shared<THeld>();
  const auto Self = std::this_thread::get_id();
  controller::SetUiDispatcher(
      [Held, Self](controller::TUiCall C) {
        std::lock_guard<std::mutex> G(Held->Lock);
        (std::this_thread::get_id() == Self ? Held->Here : Held->Elsewhere).push_back(std::move(C));
      },
      nullptr);
  Bench->Unplug(Selka);  // its device change is held back
  {
    TExchangeLock L(*Wire);
    Request(*Wire, 3, 4, 18, 10, 1);
    Wire->SendRequest();
  }
  controller::SetUiDispatcher(nullptr, nullptr);
  std::vector<controller::TUiCall> Here, Elsewhere;
  {
    std::lock_guard<std::mutex> G(Held->Lock);
    Here.swap(Held->Here);
    Elsewhere.swap(Held->Elsewhere);
  }
  ASSERT_EQ(Here.size(), 2u);
  Here[1]();  // the failure first
  Here[0]();  // then the late device change
  for (auto& C : Elsewhere) C();
  controller::PumpUiQueue();
  Link->tmrFindDeviceTimer();
  EXPECT_EQ(std::count(Messages.begin(), Messages.end(), "Подключено: Fendrola"), 1);
  EXPECT_EQ(std::count(Messages.begin(), Messages.end(), "Отключено:Fendrola"), 1);
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  EXPECT_EQ(Wire->DeviceKind.load(), dkNone);
}

TEST_F(LinkTest, FailedSendDropsAndReclaimsAPresentDevice) {
  auto Selka = Bench->PlugSelka();
  Settle();
  THidDevice* Dev = Wire->CurrentDevice.load();
  TExchangeLock L(*Wire);
  Wire->RequestBuffer[0] = 0;
  // Make the write fail by announcing a wrong kind for the device's reports: a Morvin
  // write goes to an output report the Selka does not accept.
  Wire->DeviceKind = dkMorvin;
  Wire->SendRequest();
  controller::PumpUiQueue();
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[1].rfind("SET FEATURE ERROR: ", 0), 0u);
  EXPECT_EQ(Messages[2], "Подключено: Fendrola");  // claimed again at once by the enumeration
  EXPECT_EQ(Wire->CurrentDevice.load(), Dev);
}

TEST_F(LinkTest, NoCurrentDeviceFailsAtOnce) {
  TExchangeLock L(*Wire);
  Wire->SendRequest();
  uint64_t T0 = Clock.Now();
  EXPECT_FALSE(Wire->WaitReply(1, 5000));
  EXPECT_FALSE(Wire->PollFeatureReply());
  EXPECT_EQ(Clock.Now(), T0);  // no wait at all
}

TEST_F(LinkTest, DevicesWhoseReportsDoNotFitAreRefusedOnce) {
  // Feature replies are read up to byte 56, requests written up to byte 40, and the
  // buffers hold 68 bytes.
  struct TCase {
    TSimDevice::TRole Role;
    USHORT Length;
    bool Claimed;
  };
  const TCase Cases[] = {
      {TSimDevice::Selka, 100, false}, {TSimDevice::Selka, 69, false}, {TSimDevice::Selka, 56, false},
      {TSimDevice::Selka, 57, true},   {TSimDevice::Selka, 68, true},  {TSimDevice::Morvin, 56, false},
      {TSimDevice::Morvin, 57, true},  {TSimDevice::Modem, 40, false}, {TSimDevice::Bootloader, 56, false},
  };
  for (const TCase& C : Cases) {
    TearDown();
    SetUp();
    auto D = std::make_shared<TSimDevice>(C.Role, devsim::MakeController(1), C.Length);
    VirtualHidPlug(D);
    for (int Tick = 0; Tick < 3; ++Tick) Settle();
    std::string Name = Utf16ToUtf8(D->Product()) + " " + std::to_string(C.Length);
    EXPECT_EQ(Wire->CurrentDevice.load() != nullptr, C.Claimed) << Name;
    if (!C.Claimed) {  // said once, not at every tick of the device search
      EXPECT_EQ(Messages, std::vector<std::string>{"Устройство не поддерживается: " + Utf16ToUtf8(D->Product())})
          << Name;
    }
    VirtualHidUnplug(D);
  }
}

TEST_F(LinkTest, DeviceWithoutWriteAccessIsReportedOnceUntilTheListChanges) {
  auto Locked = std::make_shared<TSimDevice>(TSimDevice::Selka, devsim::MakeController(1));
  Locked->AllowReadWrite = false;
  VirtualHidPlug(Locked);
  for (int Tick = 0; Tick < 5; ++Tick) Settle();
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("не открывается для записи"), std::string::npos) << Messages[0];
  EXPECT_NE(Messages[0].find("70-orvalin.rules"), std::string::npos) << Messages[0];
  // Another device arrives: the list changed, so the locked one is looked at again.
  Bench->PlugOther(u"USB Keyboard");
  for (int Tick = 0; Tick < 3; ++Tick) Settle();
  EXPECT_EQ(Messages.size(), 2u);
  VirtualHidUnplug(Locked);
}

// The cautious device keeps its previous report readable until the new reply is ready,
// and for good when a request gets none. Every exchange kind must tell the two apart.
TEST_F(LinkTest, StaleReportsOfTheCautiousDeviceAreNeverTaken) {
  struct TCase {
    const char* Name;
    TSimDevice::TRole Role;
    std::vector<uint8_t> First, Second;  // request bytes 1..; the second gets no reply
    int Command;
  };
  const TCase Cases[] = {
      {"ping through the modem", TSimDevice::Modem, {3, 3, 18, 8, 1}, {3, 3, 18, 8, 1}, 8},
      {"data block", TSimDevice::Selka, {3, 14, 18, 7, 3, 0, 0, 0, 0, 0}, {3, 14, 18, 7, 3, 0, 0, 0, 0, 50}, 7},
      {"file information after the summary", TSimDevice::Selka, {3, 7, 18, 7, 1}, {3, 8, 18, 7, 2, 9}, 7},
      {"settings block", TSimDevice::Selka, {3, 42, 18, 1, 1}, {3, 42, 18, 1, 1}, 1},
      {"next settings block", TSimDevice::Selka, {3, 42, 18, 1, 1}, {3, 42, 18, 1, 2}, 1},
      {"next block written", TSimDevice::Selka, {3, 42, 18, 2, 1}, {3, 42, 18, 2, 2}, 2},
      {"status poll", TSimDevice::Selka, {3, 4, 18, 10, 1, 0}, {3, 4, 18, 10, 1, 0}, 10},
      {"firmware packet", TSimDevice::Bootloader, {3, 42, 18, 50, 3, 0, 0, 0}, {3, 42, 18, 50, 3, 0, 1, 1}, 50},
  };
  for (const TCase& C : Cases) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1, {4});
    std::shared_ptr<TSimDevice> D = C.Role == TSimDevice::Modem       ? Bench->PlugModem(Ctl)
                                    : C.Role == TSimDevice::Bootloader ? Bench->PlugBootloader(Ctl)
                                                                       : Bench->PlugSelka(Ctl);
    D->ReplyDelayMs = 30;
    Settle();
    ASSERT_NE(Wire->CurrentDevice.load(), nullptr) << C.Name;
    TExchangeLock L(*Wire);
    std::memcpy(Wire->RequestBuffer + 1, C.First.data(), C.First.size());
    Wire->SendRequest();
    ASSERT_TRUE(Wire->WaitReply(C.Command, 500)) << C.Name;
    // The next request gets no reply: what the device shows is the old report.
    std::vector<uint8_t> Second = C.Second;
    Ctl->Ignore = [Second](const uint8_t* Req) { return std::equal(Second.begin(), Second.end(), Req + 1); };
    std::memcpy(Wire->RequestBuffer + 1, C.Second.data(), C.Second.size());
    Wire->SendRequest();
    EXPECT_FALSE(Wire->WaitReply(C.Command, 500)) << C.Name;
  }
}

// A wait that outlives its device (a modem unplugged and another plugged in while a worker
// still waits for a ping) ends without a reply, and the new modem's first report, which
// answers nothing, does not make the link take it for a device that clears its report: its
// stale pings are still refused.
TEST_F(LinkTest, AWaitOutlivingItsDeviceEndsAndTeachesNothingOfTheNextOne) {
  auto Ctl = devsim::MakeController(4);
  auto First = Bench->PlugModem(Ctl);
  Settle();
  const TRequestFrame Ping = PingRequest(3);
  ASSERT_TRUE(Wire->Transact(Ping, 200));
  Ctl->DropReplies = 1;
  {
    TExchangeLock L(*Wire);
    std::memcpy(Wire->RequestBuffer + 1, Ping.Bytes + 1, Ping.Length - 1);
    Wire->SendRequest();
    Bench->Unplug(First);
    Settle();
    auto Second = Bench->PlugModem(Ctl);
    Settle();
    ASSERT_NE(Wire->CurrentDevice.load(), nullptr);
    EXPECT_FALSE(Wire->WaitReply(8, 200)) << "the reply was asked of the unplugged modem";
  }
  ASSERT_TRUE(Wire->Transact(Ping, 200));
  Ctl->DropReplies = 1;
  EXPECT_FALSE(Wire->Transact(Ping, 200)) << "the new modem's old ping reply was taken";
}

// A device that clears its report when it takes a request shows no old reply: once the link
// has seen it do so, the exchanges put nothing on the wire but their own requests, and a
// request that gets no reply still gets none. (The cautious device, which keeps its old
// report, still gets its clearing requests: see StaleReportsOfTheCautiousDeviceAreNeverTaken.)
TEST_F(LinkTest, ADeviceThatClearsItsReportGetsOnlyTheSequencesOwnRequests) {
  struct TCase {
    const char* Name;
    TSimDevice::TRole Role;
    std::vector<TRequestFrame> Sequence;
  };
  const TCase Cases[] = {
      {"Tarvo pings", TSimDevice::Modem, std::vector<TRequestFrame>(8, PingRequest(3))},
      {"Selka settings read",
       TSimDevice::Selka,
       {ReadSettingsBlockRequest(1), ReadSettingsBlockRequest(2), ReadSettingsBlockRequest(1)}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(C.Role == TSimDevice::Modem ? 4 : 1);
    auto D = C.Role == TSimDevice::Modem ? Bench->PlugModem(Ctl) : Bench->PlugSelka(Ctl);
    D->ClearsReply = true;
    D->ReplyDelayMs = 20;
    Settle();
    // the link learns how the device behaves from its first exchanges (at most one clearing
    // request goes out meanwhile); from then on only the sequence's requests
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Wire->Transact(C.Sequence[0], 200));
    EXPECT_LE(D->AddressSetups + D->ChannelSetups, 1);
    D->AddressSetups = D->ChannelSetups = 0;
    Ctl->Requests.clear();
    for (const TRequestFrame& R : C.Sequence) EXPECT_TRUE(Wire->Transact(R, 200));
    EXPECT_EQ(D->AddressSetups + D->ChannelSetups, 0);
    ASSERT_EQ(Ctl->Requests.size(), C.Sequence.size());
    for (size_t i = 0; i < C.Sequence.size(); ++i)
      EXPECT_TRUE(std::equal(Ctl->Requests[i].begin() + 1, Ctl->Requests[i].begin() + 6, C.Sequence[i].Bytes + 1)) << i;
    // the last reply is not taken for the next request's
    Ctl->DropReplies = 1;
    EXPECT_FALSE(Wire->Transact(C.Sequence.back(), 100));
  }
}

// Replies are polled on a grid of 5 ms that runs on from one exchange to the next and from
// the pauses between them, so a system that wakes the thread late does not add its lateness
// to every exchange. The clock here oversleeps each sleep by 1 ms; the device answers within
// 1 ms, so each exchange costs its one poll interval and a sequence its pauses besides.
TEST_F(LinkTest, PollsKeepTheirIntervalWhenSleepsRunLate) {
  SetLinkClock([this] { return uint32_t(Clock.Now()); }, [this](uint32_t Ms) { Clock.Sleep(Ms + 1); });
  auto Ctl = devsim::MakeController(4);
  auto Modem = Bench->PlugModem(Ctl);
  Modem->ReplyDelayMs = 1;
  Settle();
  // 20 exchanges back to back, alternating between two blocks
  uint64_t T0 = Clock.Now();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Wire->Transact(ReadSettingsBlockRequest(uint8_t(1 + i % 2)), 200)) << i;
  EXPECT_LE(Clock.Now() - T0, 20u * 5 + 1);
  // three blocks with 10 ms between them: 3 x 5 + 2 x 10
  T0 = Clock.Now();
  ASSERT_TRUE(ReadTarvoSettings(*Wire, {}));
  EXPECT_LE(Clock.Now() - T0, 35u + 1);
}

// A bench that goes while a Morvin's input reports are still on their way (an erase, whose
// replies keep coming) ends them and waits for them, even on a frozen clock, so that nothing
// of the simulation calls a test's clock once the test is over.
TEST(SimulatorTeardownTest, NothingCallsTheClockOnceTheBenchIsGone) {
  std::atomic<bool> BenchGone{false};
  std::atomic<int> LateCalls{0};
  devsim::SetSimClock([&] {
    if (BenchGone) ++LateCalls;
    return uint64_t(1000);  // frozen: a reply delay never passes
  });
  {
    devsim::TSimBench Bench;
    auto Morvin = Bench.PlugMorvin();
    uint8_t Erase[65] = {0, 3, 4, 18, 7, 4};
    ASSERT_TRUE(Morvin->OnWriteOutput(Erase, sizeof Erase));
  }
  BenchGone = true;
  // a reply thread still running would call the clock within a fraction of a millisecond
  for (int I = 0; I < 20000 && LateCalls == 0; ++I) std::this_thread::yield();
  devsim::SetSimClock(nullptr);
  EXPECT_EQ(LateCalls.load(), 0);
}

// The cautious device keeps its last report until the new reply is ready, so a reply that may
// equal it byte for byte (a ping after a ping, a poll after the same poll, an acknowledgement
// after another) is told from it only after a clearing request. Those are the only requests
// beyond a sequence's own, and each of them only reads: no modem set-up (which a modem may keep
// in flash), no restore state.
TEST_F(LinkTest, TheCautiousDeviceGetsOnlyReadingClearingRequests) {
  using F = TRequestFrame;
  auto Packet = [](uint8_t Block) {
    const uint8_t Bytes[32] = {};
    return BootPacketRequest(Block, 0, Bytes);
  };
  struct TCase {
    const char* Name;
    TSimDevice::TRole Role;
    std::vector<F> Sequence;
    std::vector<std::array<uint8_t, 3>> Extras;  // b2, command, sub-command, in order
  };
  const TCase Cases[] = {
      {"Tarvo pings", TSimDevice::Modem, std::vector<F>(4, PingRequest(3)), {{42, 1, 2}, {42, 1, 2}, {42, 1, 2}}},
      {"Selka status polls", TSimDevice::Selka, std::vector<F>(3, TestStatusRequest(0)), {{4, 8, 1}, {4, 8, 1}}},
      {"settings blocks",
       TSimDevice::Selka,
       {ReadSettingsBlockRequest(1), ReadSettingsBlockRequest(2), WriteSettingsBlockRequest(1)},
       {}},
      {"firmware update",
       TSimDevice::Bootloader,
       {BootStatusRequest(10), BootStatusRequest(42), BootEraseRequest(), Packet(0), Packet(1), Packet(2)},
       // each acknowledgement names its packet: once packet 1's has shown that it does, none can
       // pass for the one before, so none is cleared before nor confirmed by sending its packet
       // again (packet 1 is sent after a status request, packet 0's acknowledgement being shown)
       {{10, 50, 9}, {10, 50, 0}}},
      {"firmware update through the modem",
       TSimDevice::Modem,
       {BootStatusRequest(10), BootStatusRequest(42), BootEraseRequest(), Packet(0), Packet(1)},
       {{10, 50, 9}, {10, 50, 0}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(C.Role == TSimDevice::Modem ? 4 : 1);
    auto D = C.Role == TSimDevice::Modem      ? Bench->PlugModem(Ctl)
             : C.Role == TSimDevice::Bootloader ? Bench->PlugBootloader(Ctl)
                                                 : Bench->PlugSelka(Ctl);
    Settle();
    Ctl->Requests.clear();
    for (const F& R : C.Sequence) EXPECT_TRUE(Wire->Transact(R, 200));
    // what went out beyond the sequence's own requests, in order
    std::vector<std::array<uint8_t, 3>> Extras;
    size_t Next = 0;
    for (const auto& Q : Ctl->Requests) {
      if (Next < C.Sequence.size() && std::equal(Q.begin() + 1, Q.begin() + 6, C.Sequence[Next].Bytes + 1))
        ++Next;
      else
        Extras.push_back({Q[2], Q[4], Q[5]});
    }
    EXPECT_EQ(Next, C.Sequence.size());
    EXPECT_EQ(Extras, C.Extras);
    EXPECT_EQ(D->AddressSetups + D->ChannelSetups, 0);
  }
}

namespace {
// Log blocks of the first log at block index N, as the download asks them.
TRequestFrame Block(int N) { return LogDataBlockRequest(1, uint32_t(N) * 50); }
}  // namespace

// The reply rule as each transport keeps it, without a job on top: a mix of requests whose
// replies are easy to mistake for each other (neighbouring log blocks of equal content, two pings,
// the same settings block twice) on a wire that sends replies again, late or instead of the
// previous report. A reply the link takes is always its own request's answer, and every request
// gets through within a few tries.
TEST_F(LinkTest, EachTransportTakesOnlyARequestsOwnReplyOnAFaultyWire) {
  struct TFault {
    const char* Name;
    int CopyAfter = 0, JitterMs = 0, LatePingEvery = 0, RepeatEvery = 0, LateEvery = 0;
  };
  const TFault Faults[] = {
      {"no fault"},
      {"five replies sent again 2 requests later", 2},
      {"five replies sent again 3 requests later", 3},
      {"every reply 0-100 ms late", 0, 100},
      {"every second ping reply 900 ms late", 0, 0, 2},
      {"some requests answered with the previous report", 0, 0, 0, 3},
      {"some requests answered 400 ms late", 0, 0, 0, 0, 3},
  };
  // blocks 0-9 are zeros, 20-29 erased memory, 10-19 differ
  const std::vector<TRequestFrame> Mixed = {Block(0),
                                            Block(1),
                                            PingRequest(4),
                                            PingRequest(4),
                                            Block(2),
                                            Block(10),
                                            Block(11),
                                            Block(3),
                                            ReadSettingsBlockRequest(1),
                                            ReadSettingsBlockRequest(1),
                                            ReadSettingsBlockRequest(2),
                                            Block(20),
                                            Block(21),
                                            Block(22),
                                            PingRequest(4),
                                            Block(12),
                                            Block(4),
                                            Block(23),
                                            Block(24),
                                            Block(13)};
  const std::pair<const char*, int> Transports[] = {
      {"feature reports (Selka)", 1}, {"feature reports through the modem (Tarvo)", 4}, {"input reports (Morvin)", 2}};
  for (auto [Transport, Model] : Transports) {
    // the Selka is not pinged
    std::vector<TRequestFrame> Sequence = Mixed;
    if (Model == 1) std::erase_if(Sequence, [](const TRequestFrame& R) { return R.Bytes[4] == 8; });
    std::vector<std::vector<uint8_t>> Answers(Sequence.size());
    for (const TFault& F : Faults) {
      SCOPED_TRACE(std::string(Transport) + ": " + F.Name);
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Model, {8});
      auto& Bytes = Ctl->Logs[0].Bytes;
      uint32_t X = 77;
      for (auto& B : Bytes) B = uint8_t((X = X * 1103515245u + 12345u) >> 24);
      std::fill(Bytes.begin(), Bytes.begin() + 500, uint8_t(0));
      std::fill(Bytes.begin() + 1000, Bytes.begin() + 1500, uint8_t(0xFF));
      Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
      Settle();
      ASSERT_NE(Wire->CurrentDevice.load(), nullptr);
      Ctl->CopyAfter = F.CopyAfter;
      Ctl->CopyTimes = F.CopyAfter ? 5 : 0;
      Ctl->JitterMs = F.JitterMs;
      Ctl->JitterSeed = 7;
      Ctl->LatePingEvery = F.LatePingEvery;
      // which requests a fault hits: a seeded draw, so that no retry falls into step with it
      uint32_t Draw = 99;
      bool Hit = false;
      Ctl->OnRequest = [&](const uint8_t*) { Hit = (Draw = Draw * 1103515245u + 12345u) >> 16 & 1; };
      Ctl->CopyWhich = [](const uint8_t* Q) {
        return Q[4] != 7 || (Q[9] << 8 | Q[10]) == 100 || (Q[9] << 8 | Q[10]) == 550;
      };
      Ctl->RepeatPrevious = [&](const uint8_t*) { return F.RepeatEvery && Hit && Draw % F.RepeatEvery == 0; };
      Ctl->LateBy = [&](const uint8_t*) { return F.LateEvery && Hit && Draw % F.LateEvery == 0 ? 400 : 0; };
      std::string Wrong, Failed;
      // the whole sequence on one worker, as a job runs
      Worker([&] {
        for (size_t i = 0; i < Sequence.size(); ++i) {
          const TRequestFrame& R = Sequence[i];
          std::vector<uint8_t> Got;
          for (int Try = 0; Try < 12 && Got.empty(); ++Try) {
            TReplyView Reply;
            if (Wire->Transact(R, 200, &Reply)) Got.assign(Reply.Bytes, Reply.Bytes + 56);
          }
          if (Got.empty()) {
            Failed += " " + std::to_string(i);
            continue;
          }
          if (Answers[i].empty()) Answers[i] = Got;  // the fault-free run, first of each transport, gives the answers
          else if (Got != Answers[i]) Wrong += " " + std::to_string(i);
        }
        return true;
      });
      EXPECT_EQ(Wrong, "") << "requests that took another request's reply";
      EXPECT_EQ(Failed, "") << "requests that never got through";
      Ctl->OnRequest = nullptr;
      Ctl->CopyWhich = nullptr;
      Ctl->RepeatPrevious = nullptr;
      Ctl->LateBy = nullptr;
    }
  }
}

// A Morvin block whose first three sends got no reply in their waits (each comes 400 ms late) and
// whose fourth is answered: its three late replies, known by their bytes, come in the waits of the
// next blocks, whose own replies are late too. Each is booked once, as the late reply it is, and
// none is taken for another block (weighed twice, the first was booked twice and the next two
// agreed as block 6's answer).
TEST_F(LinkTest, LateRepliesOfAnAnsweredBlockAreNeverTakenForTheNextOnInputReports) {
  auto Ctl = devsim::MakeController(2, {8});
  uint32_t X = 5;
  for (auto& B : Ctl->Logs[0].Bytes) B = uint8_t((X = X * 1103515245u + 12345u) >> 24);
  Bench->PlugMorvin(Ctl);
  Settle();
  ASSERT_NE(Wire->CurrentDevice.load(), nullptr);
  std::map<int, int> Sends;
  Ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 7 && Q[5] == 3) ++Sends[(Q[9] << 8 | Q[10]) / 50];
  };
  Ctl->LateBy = [&](const uint8_t* Q) {
    if (Q[4] != 7 || Q[5] != 3) return 0;
    const int B = (Q[9] << 8 | Q[10]) / 50, N = Sends[B];
    return (B == 3 && N <= 3) || (B == 5 && N == 1) || (B == 6 && N <= 2) ? 400 : 0;
  };
  const std::string Wrong = Worker([&] {
    std::string W;
    for (int B : {3, 4, 5, 6, 7}) {
      bool Got = false;
      const std::vector<uint8_t> Want(Ctl->Logs[0].Bytes.begin() + B * 50, Ctl->Logs[0].Bytes.begin() + B * 50 + 50);
      for (int Try = 0; Try < 12; ++Try) {
        TReplyView Reply;
        if (!Wire->Transact(Block(B), 100, &Reply)) continue;
        if (!std::equal(Want.begin(), Want.end(), Reply.Data())) W += " " + std::to_string(B);
        Got = true;
        break;
      }
      if (!Got) W += " " + std::to_string(B) + " (none)";
    }
    return W;
  });
  EXPECT_EQ(Wrong, "") << "blocks that took another block's reply";
  Ctl->OnRequest = nullptr;
  Ctl->LateBy = nullptr;
}

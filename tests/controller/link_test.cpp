// Device kinds, the current device and the request/reply exchange against simulated devices.
#include <chrono>
#include <cstring>
#include <thread>

#include "link_fixture.h"

using namespace controller;
using devsim::TSimDevice;

namespace {
void Request(uint8_t Dest, uint8_t B2, uint8_t Addr, uint8_t Cmd, uint8_t Sub) {
  RequestBuffer[1] = Dest;
  RequestBuffer[2] = B2;
  RequestBuffer[3] = Addr;
  RequestBuffer[4] = Cmd;
  RequestBuffer[5] = Sub;
}
}  // namespace

using LinkTest = LinkFixture;

TEST_F(LinkTest, ClassifiesAndClaimsDevices) {
  struct TCase {
    const char* Name;
    std::vector<TSimDevice::TRole> Plugged;
    int Kind;
    std::vector<std::string> Messages;
  };
  const TCase Cases[] = {
      {"selka", {TSimDevice::Selka}, dkSelka, {"Подключено: Fendrola"}},
      {"morvin", {TSimDevice::Morvin}, dkMorvin, {"Подключено: Morkesh"}},
      {"modem", {TSimDevice::Modem}, dkModem, {"Подключено: Quelmar"}},
      {"bootloader", {TSimDevice::Bootloader}, dkBootloader, {}},
      {"modem takes over", {TSimDevice::Selka, TSimDevice::Modem}, dkModem,
       {"Подключено: Fendrola", "Подключено: Quelmar"}},
      {"first controller wins", {TSimDevice::Selka, TSimDevice::Morvin}, dkSelka,
       {"Подключено: Fendrola"}},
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
    }
    Settle();
    EXPECT_EQ(DeviceKind.load(), C.Kind) << C.Name;
    EXPECT_EQ(Messages, C.Messages) << C.Name;
    ASSERT_NE(CurrentDevice.load(), nullptr) << C.Name;
  }
}

TEST_F(LinkTest, BootloaderAloneIsAnnouncedInTheFirmwareList) {
  Bench->PlugBootloader();
  Settle();
  EXPECT_EQ(DeviceKind.load(), dkBootloader);
  EXPECT_EQ(FirmwareMessages, std::vector<std::string>{"Connect: Plaventa"});
}

TEST_F(LinkTest, OtherDevicesAreNeverClaimed) {
  Bench->PlugOther(u"Fendrola2");
  Bench->PlugOther(u"fendrola");
  Settle();
  EXPECT_EQ(CurrentDevice.load(), nullptr);
  EXPECT_EQ(DeviceKind.load(), dkNone);
}

TEST_F(LinkTest, UnplugEndsOnlyTheCurrentDevicesLink) {
  auto Selka = Bench->PlugSelka();
  auto Modem = Bench->PlugModem();
  Settle();
  ASSERT_EQ(DeviceKind.load(), dkModem);
  THidDevice* ModemDev = CurrentDevice.load();
  // The Selka was claimed first and lost the current place to the modem: pulling it out
  // leaves the modem link alone.
  Bench->Unplug(Selka);
  Settle();
  EXPECT_EQ(DeviceKind.load(), dkModem);
  EXPECT_EQ(CurrentDevice.load(), ModemDev);
  Bench->Unplug(Modem);
  controller::PumpUiQueue();
  EXPECT_EQ(DeviceKind.load(), dkNone);
  EXPECT_EQ(CurrentDevice.load(), nullptr);
  EXPECT_EQ(Messages.back(), "Отключено:Quelmar");
}

TEST_F(LinkTest, FeatureExchangeMatchesTheCommandAndIgnoresStaleReplies) {
  auto Modem = Bench->PlugModem();
  Settle();
  TExchangeLock L(ExchangeMutex());
  Request(3, 3, 18, 8, 1);
  SendRequest();
  EXPECT_TRUE(WaitReply(8, 0));  // one poll even with no time
  EXPECT_EQ(ReplyBuffer[3], 8);
  EXPECT_EQ(ReplyBuffer[4], 1);
  // The Tarvo goes quiet: the ping reply of before must not answer the next ping.
  Modem->TarvoPowered = false;
  SendRequest();
  EXPECT_FALSE(WaitReply(8, 200));
  // A reply for another command is polled over until the time runs out.
  Modem->TarvoPowered = true;
  SendRequest();
  EXPECT_FALSE(WaitReply(7, 100));
}

TEST_F(LinkTest, StaleReplyOfAnotherCommandIsNotTaken) {
  SetLinkTimeScale(0.1);
  auto Modem = Bench->PlugModem();
  Settle();
  Modem->StaleReplies = true;
  TExchangeLock L(ExchangeMutex());
  Request(3, 3, 18, 8, 1);
  SendRequest();
  ASSERT_TRUE(WaitReply(8, 200));
  Modem->TarvoPowered = false;  // the ping's reply stays in the device
  Request(3, 42, 18, 1, 1);
  SendRequest();
  EXPECT_FALSE(WaitReply(1, 200));
  EXPECT_EQ(ReplyBuffer[3], 8);
}

TEST_F(LinkTest, DelayedFeatureReplyIsAwaited) {
  auto Modem = Bench->PlugModem();
  Settle();
  Modem->ReplyDelayMs = 10;
  TExchangeLock L(ExchangeMutex());
  Request(3, 42, 18, 1, 2);
  SendRequest();
  EXPECT_TRUE(WaitReply(1, 200));
  EXPECT_EQ(ReplyBuffer[4], 2);
}

TEST_F(LinkTest, InputReportReplyThatArrivesBeforeTheWaitIsKept) {
  Bench->PlugMorvin();
  Settle();
  ASSERT_EQ(DeviceKind.load(), dkMorvin);
  TExchangeLock L(ExchangeMutex());
  Request(3, 42, 18, 1, 1);
  SendRequest();
  // Wait until the read thread's report has reached the UI thread: the reply is in before
  // the wait starts.
  int Delivered = 0;
  for (int i = 0; i < 2000 && Delivered == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Delivered = controller::PumpUiQueue();
  }
  ASSERT_GT(Delivered, 0);
  EXPECT_TRUE(WaitReply(1, 200));
  EXPECT_EQ(ReplyBuffer[2], 1);  // kind-2 replies stand one byte earlier
  EXPECT_EQ(ReplyBuffer[3], 1);
}

TEST_F(LinkTest, WaitEndsInTimeWhenTheDeviceVanishes) {
  SetLinkTimeScale(0.1);
  auto Selka = Bench->PlugSelka();
  Settle();
  TExchangeLock L(ExchangeMutex());
  Request(3, 4, 18, 10, 1);
  Bench->Unplug(Selka);
  auto T0 = std::chrono::steady_clock::now();
  SendRequest();  // fails: the device is gone
  EXPECT_FALSE(WaitReply(10, 500));
  EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::milliseconds(500));
  ASSERT_GE(Messages.size(), 2u);
  EXPECT_EQ(Messages[1].rfind("SET FEATURE ERROR: ", 0), 0u) << Messages[1];
  // The removal, once the device change runs, ends the link for good.
  controller::PumpUiQueue();
  EXPECT_EQ(CurrentDevice.load(), nullptr);
  EXPECT_EQ(DeviceKind.load(), dkNone);
}

TEST_F(LinkTest, FailedSendDropsAndReclaimsAPresentDevice) {
  auto Selka = Bench->PlugSelka();
  Settle();
  THidDevice* Dev = CurrentDevice.load();
  TExchangeLock L(ExchangeMutex());
  RequestBuffer[0] = 0;
  // Make the write fail by announcing a wrong kind for the device's reports: a Morvin
  // write goes to an output report the Selka does not accept.
  DeviceKind = dkMorvin;
  SendRequest();
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[1].rfind("SET FEATURE ERROR: ", 0), 0u);
  EXPECT_EQ(Messages[2], "Подключено: Fendrola");  // claimed again at once by the enumeration
  EXPECT_EQ(CurrentDevice.load(), Dev);
}

TEST_F(LinkTest, NoCurrentDeviceFailsAtOnce) {
  TExchangeLock L(ExchangeMutex());
  SendRequest();
  auto T0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitReply(1, 5000));
  EXPECT_FALSE(PollFeatureReply());
  EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::milliseconds(50));
}

TEST_F(LinkTest, ReportsLongerThanTheBuffersAreRefused) {
  auto Big = std::make_shared<TSimDevice>(TSimDevice::Selka, devsim::MakeController(1), 100);
  VirtualHidPlug(Big);
  Settle();
  EXPECT_EQ(CurrentDevice.load(), nullptr);
  EXPECT_EQ(Messages, std::vector<std::string>{"Устройство не поддерживается: Fendrola"});
  VirtualHidUnplug(Big);
}

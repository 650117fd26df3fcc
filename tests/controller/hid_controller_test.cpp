// The HID component: listing, arrival and removal, claiming and the read thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "controller/hid_controller.h"
#include "controller/ui_dispatch.h"
#include "support/devsim/devsim.h"

using namespace controller;

namespace {
class HidControllerTest : public ::testing::Test {
protected:
  void TearDown() override {
    PumpUiQueue();
    Hid.reset();
    PumpUiQueue();
  }
  devsim::TSimBench Bench;
  std::unique_ptr<THidDeviceController> Hid = std::make_unique<THidDeviceController>();
};

TEST_F(HidControllerTest, FirstChangeFiresOnceEvenWithoutDevices) {
  int Changes = 0;
  Hid->SetOnDeviceChange([&](void*) { ++Changes; });
  EXPECT_EQ(Changes, 0);  // nothing listed, nothing changed
  PumpUiQueue();          // the controller's own first message
  EXPECT_EQ(Changes, 1);
  Hid->HandleDeviceChangeMessage(7, 0);
  EXPECT_EQ(Changes, 1);
  Hid->HandleDeviceChangeMessage(3, -1);  // other notifications are not looked at
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Hid->Version(), "1.0.34");
  Hid->SetVersion("2.0");
  EXPECT_EQ(Hid->Version(), "1.0.34");
}

TEST_F(HidControllerTest, ArrivalRemovalAndClaimedDevicesKeepTheirPlace) {
  std::vector<std::string> Events;
  Hid->OnArrival = [&](THidDevice& D) { Events.push_back("+" + D.ProductText()); };
  Hid->OnRemoval = [&](THidDevice& D) {
    Events.push_back("-" + D.ProductText() + (D.IsPluggedIn() ? " plugged" : ""));
  };
  auto Selka = Bench.PlugSelka();
  auto Other = Bench.PlugOther(u"Mouse");
  PumpUiQueue();
  EXPECT_EQ(Events, (std::vector<std::string>{"+Fendrola", "+Mouse"}));
  ASSERT_EQ(Hid->Count(), 2);
  THidDevice* Claimed = Hid->ClaimDeviceAt(0);
  ASSERT_NE(Claimed, nullptr);
  EXPECT_EQ(Hid->ClaimDeviceAt(0), nullptr);  // already claimed
  EXPECT_EQ(Hid->ClaimDeviceAt(5), nullptr);
  Bench.Unplug(Selka);
  Bench.Unplug(Other);
  PumpUiQueue();
  EXPECT_EQ(Events.size(), 4u);
  // Last to first; the removal sees the plugged flag already cleared.
  EXPECT_EQ(Events[2], "-Mouse");
  EXPECT_EQ(Events[3], "-Fendrola");
  // The claimed device stays in the list, unplugged; the other one is gone.
  ASSERT_EQ(Hid->Count(), 1);
  EXPECT_EQ(Hid->Device(0), Claimed);
  EXPECT_FALSE(Claimed->IsPluggedIn());
  int Visited = 0;
  Hid->OnEnumerate = [&](THidDevice&, int) { ++Visited; return true; };
  EXPECT_EQ(Hid->EnumerateDevices(), 0);
  EXPECT_EQ(Visited, 0);
}

TEST_F(HidControllerTest, EnumerationStopsWhenTheHandlerSaysSo) {
  Bench.PlugOther(u"A");
  Bench.PlugOther(u"B");
  PumpUiQueue();
  EXPECT_EQ(Hid->EnumerateDevices(), 1);  // without a handler the walk stops at once
  std::vector<int> Seen;
  Hid->OnEnumerate = [&](THidDevice& D, int Idx) {
    EXPECT_TRUE(D.IsEnumerating());
    Seen.push_back(Idx);
    return true;
  };
  EXPECT_EQ(Hid->EnumerateDevices(), 2);
  EXPECT_EQ(Seen, (std::vector<int>{0, 1}));
}

TEST_F(HidControllerTest, ReadThreadDeliversReportsAndStopsCleanly) {
  std::vector<std::vector<uint8_t>> Got;
  Hid->SetOnDeviceData([&](THidDevice&, uint8_t Id, const uint8_t* Data, uint16_t Size) {
    Got.emplace_back(Data, Data + Size);
    EXPECT_EQ(Id, 0);
  });
  auto Morvin = Bench.PlugMorvin();
  auto Locked = Bench.PlugOther(u"ReadOnly");
  Locked->AllowReadWrite = false;  // refuses read/write: listed, named, never read
  PumpUiQueue();
  ASSERT_EQ(Hid->Count(), 2);
  THidDevice* D = Hid->ClaimDeviceAt(0);
  ASSERT_TRUE(D->HasReadThread());
  THidDevice* R = Hid->ClaimDeviceAt(1);
  EXPECT_EQ(R->ProductText(), "ReadOnly");
  EXPECT_FALSE(R->HasReadThread());
  std::vector<uint8_t> Report(65, 0);
  Report[3] = 42;
  Morvin->PushInputReport(Report);
  for (int i = 0; i < 5000 && Got.empty(); ++i) {  // waits for the report's arrival
    PumpUiQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].size(), 64u);
  EXPECT_EQ(Got[0][2], 42);
  D->SetDataHandler(nullptr);  // wakes the read thread by its stop event and joins it
  EXPECT_FALSE(D->HasReadThread());
}

TEST_F(HidControllerTest, ReadSleepTimeLimits) {
  Bench.PlugOther(u"X");
  PumpUiQueue();
  Hid->SetDevThreadSleepTime(5);
  EXPECT_EQ(Hid->DevThreadSleepTime(), 5);
  EXPECT_EQ(Hid->Device(0)->ReadSleepTime(), 100u);
  Hid->SetDevThreadSleepTime(200);
  EXPECT_EQ(Hid->Device(0)->ReadSleepTime(), 100u);  // it no longer follows the controller
  Hid->Device(0)->SetReadSleepTime(10001);
  EXPECT_EQ(Hid->Device(0)->ReadSleepTime(), 100u);
  Hid->Device(0)->SetReadSleepTime(10);
  EXPECT_EQ(Hid->Device(0)->ReadSleepTime(), 10u);
}

}  // namespace

// The simulator switch's list of devices against the link as the main window runs it: the device
// the program says it reaches is the one the link claims, and the devices it says it never
// reaches stay unclaimed (the program talks to one device at a time).
#include "support/devsim/device_list.h"
#include "window_fixture.h"

namespace {

class SimulatorListTest : public ControllerWindowTest {
protected:
  SimulatorListTest() : ControllerWindowTest(TWindowLook::ProgramSkin) {}
};

int KindOf(const std::string& Name) {
  if (Name == "tarvo") return controller::dkModem;
  if (Name == "selka") return controller::dkSelka;
  if (Name == "morvin") return controller::dkMorvin;
  if (Name == "bootloader") return controller::dkBootloader;
  return controller::dkNone;
}

TEST_F(SimulatorListTest, TheDeviceTheProgramSaysItReachesIsTheOneTheLinkClaims) {
  struct TCase {
    std::string List;
    const char* Reached;
    const char* Says;  // a part of what the program says, or "" for nothing
  };
  const TCase Cases[] = {
      {"tarvo", "tarvo", ""},
      {"selka", "selka", ""},
      {"tarvo,selka", "tarvo",
       "здесь с tarvo (радиомодем всегда перехватывает связь); selka остаётся подключённым, но программа к нему не "
       "обращается"},
      {"selka,tarvo", "tarvo", "selka остаётся подключённым, но программа к нему не обращается"},
      {"morvin, selka", "morvin", "здесь с morvin (первым в списке); selka остаётся"},
      {"bootloader,selka,morvin", "bootloader",
       "selka, morvin остаются подключёнными, но программа к ним не обращается"},
      {"selka,selca", "selka", "неизвестное устройство selca (известны: tarvo, selka, morvin, bootloader)"},
      {"selka,selca,tarvoo", "selka", "неизвестные устройства selca, tarvoo (известны:"},
      {"selka:late=400:copies=5:lateping=3:lateone=4", "selka", ""},
      {"morvin:late=x:slow=3", "morvin",
       "неизвестные помехи на линии (известны: late=мс, copies=N, lateping=N, "
       "lateone=N, twice=мс, previous=1, wire=N, log=блоков, next=блок): morvin: late=x, slow=3."},
      {"morvin:twice=2:previous=1:wire=4294967295:log=1460", "morvin", ""},
      // a seed of 0 is no random wire, a log must fill a page and fit in the memory
      {"morvin:previous=2:wire=0:log=5", "morvin", "morvin: previous=2, wire=0, log=5."},
      {"morvin:log=99999:twice=-1", "morvin", "morvin: log=99999, twice=-1."},
      {"morvin:wire=4294967296", "morvin", "morvin: wire=4294967296."},
      // a block the device answers with its neighbour's data starts in the memory (4 MB: the last
      // block, 83,886, starts 4 bytes before its end)
      {"selka:next=0:next=295:next=83886", "selka", ""},
      {"selka:next=83887:next=-1:next=", "selka", "selka: next=83887, next=-1, next=."},
      {"", "", ""},
      // what the program does not know is told in a line a terminal shows: bytes that are no UTF-8
      // escaped, a long value cut with its size, a long list with how many more it holds
      {"selka,sel\xFF\xC3ka", "selka", "неизвестное устройство sel\\xFF\\xC3ka (известны:"},
      {"selka,morvin:" + std::string(120000, 'z'), "selka",
       "lateone=N, twice=мс, previous=1, wire=N, log=блоков, next=блок): morvin: zzzz"},
      {"selka," + std::string(120000, 'x'), "selka", "xxxx… (всего 120000 байт) (известны:"},
      {"selka,a,b,c,d,e,f,g,h,i,j", "selka", "неизвестные устройства a, b, c, d, e, f, g, h и ещё 2 (известны:"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.List.substr(0, 80));
    devsim::TDeviceList L = devsim::PlugDeviceList(*Bench, C.List, 0);
    Settle();
    EXPECT_EQ(L.Reached, C.Reached);
    EXPECT_EQ(Wire->DeviceKind.load(), KindOf(C.Reached));
    const std::string Said = devsim::DescribeDeviceList(L);
    EXPECT_EQ(*C.Says ? Said.find(C.Says) != std::string::npos : Said.empty(), true) << Said;
    EXPECT_LT(Said.size(), 700u) << Said.substr(0, 700);
    if (C.List.find("late=400") != std::string::npos) {
      const auto Faulty = L.Devices.at(0)->Controller();
      EXPECT_EQ(Faulty->JitterMs, 400);
      EXPECT_EQ(Faulty->CopyTimes, 5);
      EXPECT_EQ(Faulty->LatePingEvery, 3);
      EXPECT_EQ(Faulty->LateOneIn, 4);
    }
    if (C.List.find("twice=2") != std::string::npos) {
      const auto Faulty = L.Devices.at(0)->Controller();
      EXPECT_EQ(Faulty->EchoMs, 2);
      EXPECT_TRUE(Faulty->PreviousBeforeEach);
      EXPECT_EQ(Faulty->Wire.Seed, 4294967295u);
      ASSERT_EQ(Faulty->Logs.size(), 1u);
      EXPECT_EQ(Faulty->Logs[0].Bytes.size(), 285u * 256) << "1,460 blocks";
    }
    if (C.List.find("next=295") != std::string::npos) {
      EXPECT_EQ(L.Devices.at(0)->Controller()->NextBlockOffsets, (std::set<uint32_t>{0, 14750, 4194300}));
    }
    if (!L.RefusedFaults.empty()) {  // nothing of a refused list taken
      const auto Faulty = L.Devices.at(0)->Controller();
      EXPECT_EQ(Faulty->EchoMs, -1);
      EXPECT_FALSE(Faulty->PreviousBeforeEach);
      EXPECT_EQ(Faulty->Wire.Seed, 0u);
      EXPECT_TRUE(Faulty->Logs.empty());
      EXPECT_TRUE(Faulty->NextBlockOffsets.empty());
    }
    for (auto& D : L.Devices) Bench->Unplug(D);
    Settle();
    ASSERT_EQ(Wire->CurrentDevice.load(), nullptr);
  }
}

}  // namespace

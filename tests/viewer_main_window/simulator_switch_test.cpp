// What the program's simulator switch (ORVALIN_SIMULATOR) says on its standard error of the
// devices it plugs: the device it reaches is always named, a lone one too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/devsim/device_list.h"
#include "viewer/main/simulated_devices.h"

namespace {

TEST(SimulatorSwitch, AlwaysNamesTheDeviceTheProgramReaches) {
  struct TCase {
    const char* List;
    std::vector<std::string> Says;  // parts of what the program says
  };
  const TCase Cases[] = {
      {"selka", {"ORVALIN_SIMULATOR: программа работает с selka.\n"}},
      {"tarvo:late=400", {"программа работает с tarvo."}},
      {"selka,selca", {"неизвестное устройство selca", "программа работает с selka."}},
      {"tarvo,selka", {"здесь с tarvo (радиомодем всегда перехватывает связь); selka остаётся подключённым"}},
      {" , ", {"в списке нет устройств, ничего не подключено"}},
      {"selca", {"неизвестное устройство selca", "вместо него ничего не подключено"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.List);
    devsim::TSimBench Bench;
    const std::string Said = SimulatorStartText(devsim::PlugDeviceList(Bench, C.List, 0));
    for (const std::string& Part : C.Says) EXPECT_NE(Said.find(Part), std::string::npos) << Said;
    // the device reached is named once, never twice
    int Named = 0;
    for (size_t At = Said.find("работает с"); At != std::string::npos; At = Said.find("работает с", At + 1)) ++Named;
    EXPECT_LE(Named, 1) << Said;
  }
}

}  // namespace

// Simulated devices for demonstrations and the program's own tests: with ORVALIN_SIMULATOR set
// (a comma-separated list of "tarvo", "selka", "morvin", "bootloader") the program talks to
// simulated controllers on the virtual HID bus instead of the real hidraw devices. Built only
// into builds that have the tests; the program users install has no such switch.
#include "viewer/main/simulated_devices.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/devsim/device_list.h"

namespace {
std::unique_ptr<devsim::TSimBench>& SimulatedBench() {
  static std::unique_ptr<devsim::TSimBench> bench;
  return bench;
}
std::vector<std::shared_ptr<devsim::TSimController>>& SimulatedControllers() {
  static std::vector<std::shared_ptr<devsim::TSimController>> controllers;
  return controllers;
}
}  // namespace

bool StartSimulatedDevices() {
  const char* list = std::getenv("ORVALIN_SIMULATOR");
  if (!list || !*list) return false;
  auto& bench = SimulatedBench();
  bench = std::make_unique<devsim::TSimBench>();  // switches the HID layer to the virtual bus
  // each controller with two flight logs of its model in its memory: the log window lists them,
  // and a downloaded one opens in the viewer
  const devsim::TDeviceList plugged = devsim::PlugDeviceList(*bench, list, 2);
  // no test reads what the devices received: the program, running for hours, keeps no log of it
  for (const auto& device : plugged.Devices)
    if (const auto controller = device->Controller()) {
      controller->KeepRequests = false;
      SimulatedControllers().push_back(controller);
    }
  std::fputs(SimulatorStartText(plugged).c_str(), stderr);
  return true;
}

// The program talks to one device at a time, as with real ones: whoever asked for several is told
// which one it reaches and which it does not; one device alone is named too, so that the user sees
// the switch took effect.
std::string SimulatorStartText(const devsim::TDeviceList& Plugged) {
  std::string said = devsim::DescribeDeviceList(Plugged);
  if (!Plugged.Reached.empty() && Plugged.Unreached.empty())
    said += "ORVALIN_SIMULATOR: программа работает с " + Plugged.Reached + ".\n";
  else if (Plugged.Plugged.empty() && Plugged.Unknown.empty())
    said += "ORVALIN_SIMULATOR: в списке нет устройств, ничего не подключено.\n";
  return said;
}

// ORVALIN_SIMULATOR_FLASH names a file that gets, at the end, the program the first simulated
// controller holds in its flash: what a firmware update installed is read from outside the
// program (no file when nothing was installed).
void StopSimulatedDevices() {
  const char* flash = std::getenv("ORVALIN_SIMULATOR_FLASH");
  auto& controllers = SimulatedControllers();
  if (flash && *flash && !controllers.empty() && !controllers.front()->Installed.empty()) {
    const std::vector<uint8_t>& installed = controllers.front()->Installed;
    std::ofstream(flash, std::ios::binary)
        .write(reinterpret_cast<const char*>(installed.data()), std::streamsize(installed.size()));
  }
  controllers.clear();
  SimulatedBench().reset();
}

// Simulated devices for demonstrations and the program's own tests: with ORVALIN_SIMULATOR set
// (a comma-separated list of "tarvo", "selka", "morvin", "bootloader") the program talks to
// simulated controllers on the virtual HID bus instead of the real hidraw devices. Built only
// into builds that have the tests; the program users install has no such switch.
#include "viewer/main/simulated_devices.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/devsim/devsim.h"

namespace {
std::unique_ptr<devsim::TSimBench>& SimulatedBench() {
  static std::unique_ptr<devsim::TSimBench> bench;
  return bench;
}
}  // namespace

bool StartSimulatedDevices() {
  const char* list = std::getenv("ORVALIN_SIMULATOR");
  if (!list || !*list) return false;
  auto& bench = SimulatedBench();
  bench = std::make_unique<devsim::TSimBench>();  // switches the HID layer to the virtual bus
  std::stringstream names(list);
  std::string name;
  while (std::getline(names, name, ',')) {
    // each controller with two flight logs of its model in its memory: the log window lists
    // them, and a downloaded one opens in the viewer
    if (name == "tarvo") bench->PlugModem(devsim::MakeControllerWithFlights(4, 2));
    else if (name == "selka") bench->PlugSelka(devsim::MakeControllerWithFlights(1, 2));
    else if (name == "morvin") bench->PlugMorvin(devsim::MakeControllerWithFlights(2, 2));
    else if (name == "bootloader") bench->PlugBootloader();
  }
  return true;
}

void StopSimulatedDevices() { SimulatedBench().reset(); }

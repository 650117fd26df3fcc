#pragma once
// The simulated-device switch of the builds that have the tests (see simulated_devices.cpp).
#include <string>

namespace devsim {
struct TDeviceList;
}

// Plugs the simulated devices named by ORVALIN_SIMULATOR into the virtual HID bus and makes
// the HID layer use it; false (and nothing changed) when the variable is not set.
bool StartSimulatedDevices();
// Unplugs them (at the end of the program).
void StopSimulatedDevices();
// What the program says on its standard error of the devices plugged: always the device it
// reaches (or that none is plugged), those it does not reach, and names it does not know.
std::string SimulatorStartText(const devsim::TDeviceList& Plugged);

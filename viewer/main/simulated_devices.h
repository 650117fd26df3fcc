#pragma once
// The simulated-device switch of the builds that have the tests (see simulated_devices.cpp).

// Plugs the simulated devices named by ORVALIN_SIMULATOR into the virtual HID bus and makes
// the HID layer use it; false (and nothing changed) when the variable is not set.
bool StartSimulatedDevices();
// Unplugs them (at the end of the program).
void StopSimulatedDevices();

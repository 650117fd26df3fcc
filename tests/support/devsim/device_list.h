#pragma once
// The simulated devices named by a comma-separated list ("tarvo", "selka", "morvin",
// "bootloader"), as the program's simulator switch plugs them, and what the program reaches of
// them: it talks to one device at a time, as it does with real ones.
#include <memory>
#include <string>
#include <vector>

#include "support/devsim/devsim.h"

namespace devsim {

struct TDeviceList {
  std::vector<std::string> Plugged;                  // the names plugged, in the list's order
  std::vector<std::string> Unknown;                  // names that are none of the four (nothing plugged for them)
  std::vector<std::string> RefusedFaults;            // "name: option" for wire faults not understood
  std::vector<std::shared_ptr<TSimDevice>> Devices;  // as plugged
  // The device the program claims: the radio modem (the Tarvo) whenever one is plugged, since it
  // always takes over; otherwise the first plugged of the others. Empty when nothing is plugged.
  std::string Reached;
  // The plugged devices the program never talks to while the reached one stays plugged in.
  std::vector<std::string> Unreached;
};

// Plugs the listed devices into Bench in the list's order, each controller holding Flights flight
// logs of its model. Blanks around a name are ignored, and so are empty names. A controller's name
// may carry wire faults after colons ("selka:late=400:copies=5:lateping=3", "morvin:twice=2",
// "morvin:previous=1", "tarvo:wire=7") and a long log after its flights ("morvin:log=1460").
TDeviceList PlugDeviceList(TSimBench& Bench, const std::string& List, int Flights);

// What the program reaches of the list, for the user who asked for it: the device it talks to,
// those it does not reach, and names it does not know. Empty when the list leaves nothing to say
// (one known device, or none). What the user wrote is shown escaped and cut: bytes that are no
// UTF-8 as \xNN, a long name or option after its first 40 characters, a long list after 8 entries.
std::string DescribeDeviceList(const TDeviceList& L);

// Bytes as a real log holds them, as the wire rule meets them: a header of zeros, runs of ten equal
// 50-byte blocks, data drawn from Seed, and the erased 0xFF flash the log ends in.
void FillLikeALog(std::vector<uint8_t>& Bytes, uint32_t Seed);

}  // namespace devsim

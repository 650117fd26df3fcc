#include "support/devsim/device_list.h"

#include <sstream>

namespace devsim {
namespace {

std::string Trimmed(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

std::string Joined(const std::vector<std::string>& Names) {
  std::string R;
  for (const std::string& N : Names) R += (R.empty() ? "" : ", ") + N;
  return R;
}

}  // namespace

TDeviceList PlugDeviceList(TSimBench& Bench, const std::string& List, int Flights) {
  TDeviceList L;
  std::stringstream Names(List);
  std::string Name;
  while (std::getline(Names, Name, ',')) {
    Name = Trimmed(Name);
    if (Name.empty()) continue;
    std::shared_ptr<TSimDevice> D;
    if (Name == "tarvo") D = Bench.PlugModem(MakeControllerWithFlights(4, Flights));
    else if (Name == "selka") D = Bench.PlugSelka(MakeControllerWithFlights(1, Flights));
    else if (Name == "morvin") D = Bench.PlugMorvin(MakeControllerWithFlights(2, Flights));
    else if (Name == "bootloader") D = Bench.PlugBootloader();
    if (!D) {
      L.Unknown.push_back(Name);
      continue;
    }
    L.Plugged.push_back(Name);
    L.Devices.push_back(D);
  }
  // A modem takes over from any device found before it (a later modem from an earlier one);
  // without one, the first device found keeps its claim.
  size_t Claimed = 0;
  for (size_t I = 0; I < L.Plugged.size(); ++I)
    if (L.Plugged[I] == "tarvo") Claimed = I;
  for (size_t I = 0; I < L.Plugged.size(); ++I) {
    if (I == Claimed) L.Reached = L.Plugged[I];
    else L.Unreached.push_back(L.Plugged[I]);
  }
  return L;
}

std::string DescribeDeviceList(const TDeviceList& L) {
  std::string Text;
  if (!L.Unknown.empty())
    Text += "ORVALIN_SIMULATOR: unknown device " + Joined(L.Unknown) +
            " (known: tarvo, selka, morvin, bootloader); nothing is plugged in for it.\n";
  if (!L.Unreached.empty())
    Text += "ORVALIN_SIMULATOR: the program talks to one device at a time, here " + L.Reached +
            (L.Reached == "tarvo" ? " (the radio modem always takes over)" : " (the first in the list)") + "; " +
            Joined(L.Unreached) + (L.Unreached.size() == 1 ? " stays plugged in but is" : " stay plugged in but are") +
            " never reached. List one device to talk to it.\n";
  return Text;
}

}  // namespace devsim

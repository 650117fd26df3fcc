#pragma once
// The stretches of the loaded flight without GPS data, as lines of the outage list.
#include <string>
#include <vector>

class TFlightLog;

std::vector<std::string> ListGpsOutages(const TFlightLog& Log);

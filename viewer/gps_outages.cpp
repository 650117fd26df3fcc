/*
 * Walks the records once and writes a line only where the GPS flag changes, so a flight that never
 * loses GPS yields an empty list.
 */
#include "viewer/gps_outages.h"

#include "common/text_helpers.h"
#include "viewer/flight_log.h"

std::vector<std::string> ListGpsOutages(const TFlightLog& Log) {
  std::vector<std::string> lines;
  bool outage = false;
  // The ordinal counts samples as hundredths whatever the record kind.
  for (int32_t t = 0; t < Log.RecordCount(); ++t) {
    const bool missing = Log.Store[t + 1][sfGpsFlag] != 0;
    if (missing == outage) continue;
    outage = missing;
    // Store record 1235 has t = 1234 and is written as "12 : 34".
    lines.push_back(std::to_string(t / 100) + " : " + IntToZeroPadded(uint32_t(t % 100), 2) +
                    (missing ? "  -  Отсутствие данных от GPS!" : "  -  Востановлена связь с GPS !"));
  }
  return lines;
}

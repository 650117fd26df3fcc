// Command-line access to the flight-log loader and its exports.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/common/write_output.h"
#include "viewer/flight_log.h"
#include "viewer/log_exports.h"

int main(int argc, char** argv) {
  tools::StartTool();
  if (argc != 3 || (std::strcmp(argv[1], "--csv") != 0 && std::strcmp(argv[1], "--kml") != 0 &&
                    std::strcmp(argv[1], "--events") != 0)) {
    std::cerr << "usage: logtool --csv|--kml|--events FILE.log\n";
    return 2;
  }
  const std::string mode = argv[1];
  auto log = std::make_unique<TFlightLog>();
  // The exports and the event list read the sample store: no curve is made.
  TLogReadSettings read;
  read.Curves = false;
  const TLogLoadResult result = log->LoadFile(argv[2], read);
  for (const std::string& problem : result.Problems) std::cerr << problem << "\n";
  if (!result.Loaded) return 1;
  if (mode == "--csv") {
    WriteCsvExport(*log, std::cout);
  } else if (mode == "--kml") {
    WriteKmlExport(*log, std::cout);
  } else {
    for (const TEventRow& row : log->Events.Rows())
      std::cout << row.Number << "\t" << row.Time << "\t" << row.Description << "\r\n";
  }
  return tools::FinishStandardOutput("logtool") ? 0 : 1;
}

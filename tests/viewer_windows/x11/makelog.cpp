// Writes the generated flight log of a model (tarvo, selka or morvin) to a file, for the
// end-to-end run of the real program.
#include <cstring>
#include <iostream>

#include "tests/support/logwriter/log_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: makelog tarvo|selka|morvin FILE.log\n";
    return 2;
  }
  const uint32_t id = std::strcmp(argv[1], "selka") == 0   ? logwriter::SelkaId
                      : std::strcmp(argv[1], "morvin") == 0 ? logwriter::MorvinId
                                                            : logwriter::TarvoId;
  logwriter::MakeFlightLog(id).SaveToFile(argv[2]);
  return 0;
}

#pragma once
// Peak resident memory of one benchmark. ResetPeakResident lowers the process's high-water mark to
// what is resident now (Linux does so when "5" is written to /proc/self/clear_refs), so memory
// that earlier benchmarks touched and gave back does not count; PeakResidentMb reads the mark.
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace bench {

inline void ResetPeakResident() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

inline double PeakResidentMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // in kB
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace bench

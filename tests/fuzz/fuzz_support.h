#pragma once
// What the fuzz targets share. Targets whose format is read from a file write each input to one
// file of the working folder (the CTest case and the long runs give each target a scratch folder).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

inline std::string FuzzInputFile(const char* Extension) {
  return "fuzz-input-" + std::to_string(::getpid()) + Extension;
}

inline void FuzzWriteFile(const std::string& Path, const uint8_t* Data, size_t Size) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
}

// Stops the run with a message, so a broken promise of the code under test is a finding like a crash.
[[noreturn]] inline void FuzzFail(const std::string& Why) {
  std::fprintf(stderr, "fuzz target: %s\n", Why.c_str());
  std::abort();
}

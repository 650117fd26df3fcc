#pragma once
// How the generators put their output on disk. Every file goes to a temporary name beside its
// target and is renamed over it only when it was written whole, so a run that fails (a missing
// folder, a full disk, a target that is a folder) leaves the old file as it was and no half of a
// new one; the generator says why on standard error and exits non-zero.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "classlib/sysutils.h"

namespace tools {

// Writes Bytes as Path. On failure prints "Tool: <why>" on standard error and returns false; the
// caller ends the program with a non-zero exit code.
[[nodiscard]] inline bool WriteOutputFile(const char* Tool, const std::string& Path, std::string_view Bytes) {
  try {
    WriteFileAtomically(Path, Bytes);
    return true;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", Tool, E.what());
    return false;
  }
}

}  // namespace tools

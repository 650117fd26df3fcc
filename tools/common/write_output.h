#pragma once
// How the tools read their input and put their output on disk. Every file goes to a temporary name beside its
// target and is renamed over it only when it was written whole, so a run that fails (a missing
// folder, a full disk, a target that is a folder) leaves the old file as it was and no half of a
// new one; the generator says why on standard error and exits non-zero.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "classlib/sysutils.h"
#include "platform/core/whole_files.h"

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

// The first thing a tool does: a file size limit (ulimit -f) makes a write fail with EFBIG,
// which the tool reports, instead of killing it by SIGXFSZ halfway through a file.
inline void StartTool() { IgnoreFileSizeSignal(); }

}  // namespace tools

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

// Reads input file Path whole, when it is a regular file of at most Limit bytes (a FIFO or a
// device such as /dev/zero is refused at once, not read). On failure prints "Tool: Path: <why>"
// on standard error and returns false.
[[nodiscard]] inline bool ReadInputFile(const char* Tool, const std::string& Path, uint64_t Limit, std::string& Bytes) {
  const TFileProblem Problem = ReadRegularFile(Path, Limit, Bytes);
  if (!Problem) return true;
  std::fprintf(stderr, "%s: %s: %s\n", Tool, Path.c_str(), FileProblemText(Problem).c_str());
  return false;
}

// The last thing a tool that prints does: everything written to standard output is flushed and
// the output closed, and an output that did not take it all (a full disk, /dev/full, a pipe
// closed early) is told on standard error. Returns false then; the tool exits with 1.
[[nodiscard]] inline bool FinishStandardOutput(const char* Tool) {
  std::cout.flush();
  bool Ok = !std::cout.fail();
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) Ok = false;
  int Error = errno;
  // A network file system may report a failed write only when the file is closed.
  if (Ok && ::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
    Ok = false;
    Error = errno;
  }
  if (!Ok)
    std::fprintf(stderr, "%s: cannot write the standard output: %s\n", Tool,
                 FileProblemText(TFileProblem::FromErrno(Error ? Error : EIO)).c_str());
  return Ok;
}

}  // namespace tools

// Runs a shell command and returns what it wrote to standard output (empty when it cannot start);
// the PDF tests read their documents back through the poppler tools this way.
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

inline std::string RunCommand(const std::string& Cmd) {
  std::string Out;
  FILE* P = popen(Cmd.c_str(), "r");
  if (!P) return Out;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
  pclose(P);
  return Out;
}

}  // namespace testsupport

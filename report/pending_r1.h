#pragma once
// Stand-ins until the report utilities and string table arrive.
#include <stdexcept>
#include <string>

#include "classlib/sysutils.h"

enum class TrptSilentMode { simMessageBoxes, simSilent, simReThrow };
constexpr TrptSilentMode simMessageBoxes = TrptSilentMode::simMessageBoxes;
constexpr TrptSilentMode simSilent = TrptSilentMode::simSilent;
constexpr TrptSilentMode simReThrow = TrptSilentMode::simReThrow;

inline std::string Lookup(const std::string& Key) {
  if (Key == "clErrors") return "The following error(s) have occured:";
  if (Key == "clExprError") return "Error in expression";
  if (Key == "clScrError") return "Error in script at %s: %s";
  if (Key == "clUnknownVar") return "Unknown variable or data field:";
  if (Key == "clDSNotExist") return "Cannot find dataset %s";
  if (Key == "xrCantFindClass") return "Cannot find class";
  return Key;
}
inline void ReportError(TrptSilentMode Mode, const std::string& Message) {
  if (Mode == simReThrow) throw Exception(Message);
}

#include <cstdlib>
#include <unistd.h>

// A new empty file "fr*.tmp" in Folder (the system's temporary folder when empty).
inline std::string MakeTempFileName(const std::string& Folder) {
  std::string Dir = Folder;
  if (Dir.empty()) {
    const char* T = std::getenv("TMPDIR");
    Dir = T && *T ? T : "/tmp";
  }
  if (Dir.back() != '/') Dir += '/';
  std::string Pattern = Dir + "frXXXXXX.tmp";
  int Fd = mkstemps(Pattern.data(), 4);
  if (Fd < 0) throw Exception("Cannot create a temporary file in " + Dir);
  close(Fd);
  return Pattern;
}

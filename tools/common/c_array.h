#pragma once
// How the generators write bytes that a program compiles in: C array initializers, as the .inc
// files under skin/controls/ hold them, all in one layout.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

// Bytes as initializer rows: "0x89, 0x50, ..., 0x0D," sixteen to a line, every line (the last
// one too) ending in a newline; no bytes give no text. For a file that is included between
// braces of the program's own.
inline std::string CArrayRows(std::string_view Bytes) {
  std::string Out;
  Out.reserve(Bytes.size() * 6);
  for (size_t I = 0; I < Bytes.size(); ++I) {
    char B[8];
    std::snprintf(B, sizeof B, "0x%02X,", unsigned(uint8_t(Bytes[I])));
    Out += B;
    Out += (I % 16 == 15 || I + 1 == Bytes.size()) ? '\n' : ' ';
  }
  return Out;
}

// A whole definition: Declaration (for example "static const unsigned char kIcon[]"), " = {",
// the rows, "};".
inline std::string CArray(std::string_view Declaration, std::string_view Bytes) {
  return std::string(Declaration) + " = {\n" + CArrayRows(Bytes) + "};\n";
}

}  // namespace tools

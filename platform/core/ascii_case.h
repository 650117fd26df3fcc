#pragma once
// ASCII case mapping for keywords, tags, names and file patterns: only A-Z and a-z change, so the
// bytes of UTF-8 sequences pass untouched whatever the C library's locale is.
#include <string>
#include <string_view>

inline constexpr char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }
inline constexpr char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

inline std::string AsciiLowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiLower(C);
  return R;
}
inline std::string AsciiUpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiUpper(C);
  return R;
}

// Equal but for the case of ASCII letters.
inline bool AsciiSameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiUpper(A[I]) != AsciiUpper(B[I])) return false;
  return true;
}

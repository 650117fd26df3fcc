#pragma once
// Whole-file reads and writes shared by the test folders.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The file's bytes, or an empty string when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

inline void WriteAll(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), std::streamsize(Bytes.size()));
}

// skinpack DIR OUT.ksz     packs a folder skin (Options.dat and its images) into a packed skin
// skinpack --list FILE.ksz lists the entries of a packed skin and their unpacked sizes
// Entries are written in name order with Options.dat first, so the same folder always gives the
// same bytes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "skin/core/skin_pack.h"
#include "tools/common/write_output.h"

namespace fs = std::filesystem;

namespace {
// Every file is read whole into memory. No entry of a packed skin unpacks to more than 256 MB,
// so neither an image packed into one nor a packed skin itself is larger (the program's own
// skin is under a megabyte); a FIFO or device is refused, not read.
constexpr uint64_t FileLimit = uint64_t(256) << 20;

std::string ReadAll(const fs::path& P) {
  std::string Bytes;
  if (TFileProblem Problem = ReadRegularFile(P.string(), FileLimit, Bytes))
    throw std::runtime_error(P.string() + ": " + FileProblemText(Problem));
  return Bytes;
}

int Pack(const fs::path& Dir, const fs::path& Out) try {
  std::error_code ec;
  if (!fs::is_regular_file(Dir / "Options.dat", ec)) {
    std::fprintf(stderr, "skinpack: %s holds no Options.dat\n", Dir.c_str());
    return 1;
  }
  std::vector<skin::TkPackEntry> entries{{"Options.dat", ReadAll(Dir / "Options.dat")}};
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Dir, ec))
    if (e.is_regular_file() && e.path().filename() != "Options.dat" && e.path().filename().string()[0] != '.')
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) entries.push_back({n, ReadAll(Dir / n)});
  const std::string packed = skin::PackSkinEntries(entries);
  return tools::WriteOutputFile("skinpack", Out.string(), packed) ? 0 : 1;
} catch (const std::exception& e) {
  std::fprintf(stderr, "skinpack: %s\n", e.what());
  return 1;
}

int List(const fs::path& File) {
  std::string packed;
  try {
    packed = ReadAll(File);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skinpack: %s\n", e.what());
    return 1;
  }
  try {
    for (const auto& [name, size] : skin::ListPackedEntries(packed)) std::printf("%10u  %s\n", size, name.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skinpack: %s: %s\n", File.c_str(), e.what());
    return 1;
  }
  return tools::FinishStandardOutput("skinpack") ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  tools::StartTool();
  if (argc == 3 && std::string(argv[1]) == "--list") return List(argv[2]);
  if (argc == 3) return Pack(argv[1], argv[2]);
  std::fprintf(stderr, "usage: skinpack DIR OUT.ksz | skinpack --list FILE.ksz\n");
  return 2;
}

#include "platform/controls/specialfolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Each "XDG_<KEY>_DIR=..." line of the user's folder list, with $HOME expanded and links resolved;
// entries that are not absolute paths are left out.
std::vector<std::pair<std::string, std::string>> ReadUserDirsFile(const std::string& home) {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  fs::path file = fs::path(cfg && *cfg ? cfg : home + "/.config") / "user-dirs.dirs";
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("XDG_", 0) != 0) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(4, eq - 4);
    if (key.size() > 4 && key.compare(key.size() - 4, 4, "_DIR") == 0) key.resize(key.size() - 4);
    std::string v = line.substr(eq + 1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    if (v.empty() || v[0] != '/') continue;
    std::error_code ec;
    fs::path c = fs::weakly_canonical(v, ec);
    out.emplace_back(key, ec ? v : c.string());
  }
  return out;
}

}  // namespace

std::string UserHomeFolder() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return "/";
  std::error_code ec;
  fs::path c = fs::weakly_canonical(h, ec);
  return ec || c.empty() ? std::string(h) : c.string();
}

std::vector<std::string> UserSpecialFolders(const std::string& home) {
  std::vector<std::string> out;
  for (auto& [key, p] : ReadUserDirsFile(home)) {
    std::error_code ec;
    if (p == home || !fs::is_directory(p, ec)) continue;
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

std::string UserSpecialFolder(const std::string& key) {
  for (auto& [k, p] : ReadUserDirsFile(UserHomeFolder())) {
    std::error_code ec;
    if (k == key && fs::is_directory(p, ec)) return p;
  }
  return std::string();
}

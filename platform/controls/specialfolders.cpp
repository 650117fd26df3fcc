/*
 * Finds the folders and volumes to offer a user as places, from the environment, the user's folder
 * list and a mount table. ReadUserDirsFile parses the list for the folder functions, and
 * MountedVolumes filters the table. UserPlaces joins both behind the home folder and drops
 * repeated paths. Nothing is cached, so each call reads its sources again, and a file that cannot
 * be opened simply adds no entries. Paths are compared as text, which is why links are resolved
 * first.
 */
#include "platform/controls/specialfolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
    // XDG_DOWNLOAD_DIR="$HOME/Downloads" gives the key DOWNLOAD and, for the home /home/u, the
    // path /home/u/Downloads.
    std::string key = line.substr(4, eq - 4);
    if (key.size() > 4 && key.compare(key.size() - 4, 4, "_DIR") == 0) key.resize(key.size() - 4);
    std::string v = line.substr(eq + 1);
    // The quotes go first, since $HOME is recognised only at the very start of the value.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    if (v.empty() || v[0] != '/') continue;
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist; on an error the path is
    // kept as written.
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
    // The list holds resolved paths, so home must be resolved too, as UserHomeFolder returns it,
    // or this comparison misses.
    if (p == home || !fs::is_directory(p, ec)) continue;
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

std::string UserSpecialFolder(const std::string& key) {
  for (auto& [k, p] : ReadUserDirsFile(UserHomeFolder())) {
    std::error_code ec;
    // An entry whose folder does not exist is passed over, so a later one with the same key can
    // still match.
    if (k == key && fs::is_directory(p, ec)) return p;
  }
  return std::string();
}

namespace {

// A mount table field: spaces, tabs, newlines and backslashes come as octal escapes ("\\040").
std::string UnescapeMountField(const std::string& f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    auto octal = [&](size_t k) { return k < f.size() && f[k] >= '0' && f[k] <= '7'; };
    // Needs a backslash and three octal digits: \040 gives 4 << 3 = 32, a space. Any other
    // backslash is copied as it is.
    if (f[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out.push_back(char(((f[i + 1] - '0') << 6) | ((f[i + 2] - '0') << 3) | (f[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(f[i]);
    }
  }
  return out;
}

// Strictly below the folder, at a path boundary: /media/usb is under /media, but /media itself and
// /media2 are not.
bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The system's own mounts, never offered as places even on a disk of their own: the system's
// folders themselves, and anything under those that hold only the system's files.
bool SystemMount(const std::string& m) {
  // Matched exactly, so a disk mounted at /home/data is still offered, whereas /var/lib/data falls
  // to the trees below.
  static const char* const kFolders[] = {"/", "/home", "/opt", "/srv", "/tmp", "/efi", "/root", "/etc", "/nix"};
  static const char* const kTrees[] = {"/boot", "/snap", "/proc", "/sys", "/dev", "/run", "/usr", "/var"};
  for (const char* f : kFolders)
    if (m == f) return true;
  for (const char* t : kTrees)
    if (m == t || Under(m, t)) return true;
  return false;
}

}  // namespace

std::vector<std::string> MountedVolumes(const std::string& mountsFile) {
  std::vector<std::string> out;
  std::ifstream in(mountsFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dev, mount;
    if (!(fields >> dev >> mount)) continue;
    // Unescaped only after the split, because a decoded space would break the field in two.
    dev = UnescapeMountField(dev);
    mount = UnescapeMountField(mount);
    if (mount.empty() || mount[0] != '/') continue;
    // Accepted whatever the device is, which lets network mounts in. It also admits /run/media,
    // which SystemMount would reject as part of /run.
    bool userArea = Under(mount, "/media") || Under(mount, "/run/media") || Under(mount, "/mnt");
    bool disk = dev.rfind("/dev/", 0) == 0 && dev.rfind("/dev/loop", 0) != 0 && !SystemMount(mount);
    if (!userArea && !disk) continue;
    if (std::find(out.begin(), out.end(), mount) == out.end()) out.push_back(mount);
  }
  return out;
}

std::vector<TPlace> UserPlaces(const std::string& mountsFile) {
  std::vector<TPlace> out;
  // The first entry for a path wins, so the order of the calls decides its name and kind. An empty
  // name becomes the last path component, or the whole path if there is none.
  auto add = [&](std::string name, const std::string& path, TPlaceKind kind) {
    for (const TPlace& p : out)
      if (p.Path == path) return;
    if (name.empty()) name = fs::path(path).filename().string();
    if (name.empty()) name = path;
    out.push_back({std::move(name), path, kind});
  };
  const std::string home = UserHomeFolder();
  // A home of "/" is left to the root entry further down, which would otherwise be dropped as a
  // repeat.
  if (home != "/") add("Домашняя папка", home, TPlaceKind::Home);
  auto dirs = ReadUserDirsFile(home);
  std::string desktop;
  for (auto& [key, p] : dirs)
    if (key == "DESKTOP") desktop = p;
  std::error_code ec;
  // without a folder list the desktop is the home folder's "Desktop", as the desktops have it
  if (desktop.empty() && fs::is_directory(home + "/Desktop", ec)) desktop = home + "/Desktop";
  if (!desktop.empty() && desktop != home && fs::is_directory(desktop, ec)) add("Рабочий стол", desktop, TPlaceKind::Desktop);
  // The desktop may come up again here; add skips it because its path is already listed.
  for (const std::string& p : UserSpecialFolders(home)) add("", p, TPlaceKind::UserFolder);
  add("Файловая система", "/", TPlaceKind::Root);
  for (const std::string& m : MountedVolumes(mountsFile))
    if (fs::is_directory(m, ec)) add("", m, TPlaceKind::Volume);
  return out;
}

#pragma once
// The user's folders as the desktop names them: the home folder and the special folders of the
// user's folder list (XDG user-dirs: desktop, documents, downloads ...). Shared by the folder
// browser, the file dialogs and the skinned shell views.
#include <string>
#include <vector>

// The home folder with links resolved and no trailing slash ("/" when HOME is unset).
std::string UserHomeFolder();
// The special folders that exist, in the order the user's folder list names them, each once and
// none equal to the home folder.
std::vector<std::string> UserSpecialFolders(const std::string& home);
// One special folder by its key ("DESKTOP", "DOCUMENTS", "DOWNLOAD", "TEMPLATES" ...); empty when
// the list does not name it or it does not exist.
std::string UserSpecialFolder(const std::string& key);

// A place offered beside the file dialogs' list and at the top of the folder browser.
enum class TPlaceKind { Home, Desktop, UserFolder, Root, Volume };
struct TPlace {
  std::string Name;  // as the user reads it ("Домашняя папка", "Рабочий стол", a folder's name)
  std::string Path;
  TPlaceKind Kind;
};
// The mounted volumes of a mount table in the /proc/self/mounts form: removable and extra disks,
// network and user mounts (under /media, /run/media, /mnt, or of a block device outside the
// system's own folders), each mount point once, in the table's order.
std::vector<std::string> MountedVolumes(const std::string& mountsFile = "/proc/self/mounts");
// The places in the order they are offered: the home folder, the desktop, the other special
// folders, "/" and the mounted volumes; each folder once.
std::vector<TPlace> UserPlaces(const std::string& mountsFile = "/proc/self/mounts");

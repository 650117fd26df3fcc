#pragma once
// The user's folders as the desktop names them: the home folder and the special folders of the
// user's folder list (XDG user-dirs: desktop, documents, downloads ...). Shared by the folder
// browser and the skinned shell views.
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

/*
 * Resolves root texts to folder items, lists an item's children from the file system and renames
 * folders. MakeRootShellFolder tries a text as a root name, then as a drive text, then as a path,
 * and falls back to the older text. Children creates items that point back to their parent without
 * owning it, so a parent must outlive them. ShellItemId and ShellItemIdAncestors turn items into
 * plain strings, by which views can compare and find folders without sharing objects.
 */
#include "skin/controls/shell_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "classlib/sysutils.h"
#include "platform/controls/specialfolders.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace fs = std::filesystem;

namespace {

// The order must match TkcRootFolder: RootFolderName indexes this table with the enum value, and
// ResolveShellRoot casts a found index back to the enum.
const char* const kRootFolderNames[] = {
    "rfDesktop", "rfMyComputer", "rfNetwork", "rfRecycleBin", "rfAppData", "rfCommonDesktopDirectory",
    "rfCommonPrograms", "rfCommonStartMenu", "rfCommonStartup", "rfControlPanel", "rfDesktopDirectory",
    "rfFavorites", "rfFonts", "rfInternet", "rfPersonal", "rfPrinters", "rfPrintHood", "rfPrograms", "rfRecent",
    "rfSendTo", "rfStartMenu", "rfStartup", "rfTemplates"};

bool ShellHiddenName(const std::string& Name) { return Name.empty() || Name[0] == '.'; }

bool ShellIsDirectory(const std::string& Path) {
  // With the error code a missing or unreachable path counts as no directory instead of raising.
  std::error_code ec;
  return fs::is_directory(Path, ec);
}

// The folder a root value stands for on this system; empty for a place that is no folder.
std::string RootFolderPath(TkcRootFolder F) {
  const std::string home = UserHomeFolder();
  // A special folder that is not set up falls back to the home folder, so these roots still open
  // somewhere.
  auto special = [&](const char* Key) {
    const std::string p = UserSpecialFolder(Key);
    return p.empty() ? home : p;
  };
  switch (F) {
    case TkcRootFolder::rfMyComputer: return "/";
    case TkcRootFolder::rfPersonal: return special("DOCUMENTS");
    case TkcRootFolder::rfDesktopDirectory: return special("DESKTOP");
    case TkcRootFolder::rfTemplates: return special("TEMPLATES");
    case TkcRootFolder::rfAppData: {
      // An empty XDG_CONFIG_HOME counts as unset. If the folder chosen does not exist, the home
      // folder is used.
      const char* cfg = std::getenv("XDG_CONFIG_HOME");
      const std::string p = cfg && *cfg ? cfg : home + "/.config";
      return ShellIsDirectory(p) ? CanonicalFolderPath(p) : home;
    }
    // The empty text makes ResolveShellRoot create a virtual item for the place.
    default: return std::string();
  }
}

// "C", "C:" and "C:\" are drive texts of files moved from Windows: the file system's root here.
bool DriveText(const std::string& T) {
  // "C", "C:", "C:\" and "C:/" match, but "C:\Temp" does not and is tried as an ordinary path. The
  // cast is needed because isalpha is undefined for negative char values.
  if (T.empty() || !std::isalpha(static_cast<unsigned char>(T[0]))) return false;
  return T.size() == 1 || (T.size() >= 2 && T[1] == ':' && (T.size() == 2 || ((T[2] == '\\' || T[2] == '/') && T.size() == 3)));
}

// Text is rewritten for drive texts only: "c:" becomes "C:\" while the item itself is "/". Root
// names are tried first, so a directory of the same name has to be given as a path, such as
// "./rfFonts". Null means that the text names nothing.
std::unique_ptr<TkcShellFolder> ResolveShellRoot(std::string& Text) {
  const int ordinal = RootFolderOrdinal(Text);
  if (ordinal >= 0) {
    const auto f = TkcRootFolder(ordinal);
    const std::string p = RootFolderPath(f);
    if (p.empty()) return std::make_unique<TkcShellFolder>(nullptr, f);
    return std::make_unique<TkcShellFolder>(nullptr, p);
  }
  if (Text.empty()) return nullptr;
  if (DriveText(Text)) {
    Text = std::string(1, char(std::toupper(static_cast<unsigned char>(Text[0])))) + ":\\";
    return std::make_unique<TkcShellFolder>(nullptr, "/");
  }
  std::string p = Text;
  // "~" and "~/Music" are expanded; "~name" is left alone and looked up literally.
  if (p[0] == '~' && (p.size() == 1 || p[1] == '/')) p = UserHomeFolder() + p.substr(1);
  if (!ShellIsDirectory(p)) return nullptr;
  return std::make_unique<TkcShellFolder>(nullptr, CanonicalFolderPath(p));
}

}  // namespace

std::string RootFolderName(TkcRootFolder Folder) { return kRootFolderNames[int(Folder)]; }

int RootFolderOrdinal(const std::string& Text) {
  for (int i = 0; i < int(std::size(kRootFolderNames)); ++i)
    if (SameText(Text, kRootFolderNames[i])) return i;
  return -1;
}

bool IsRootFolderName(const std::string& Text) { return RootFolderOrdinal(Text) >= 0; }

std::string VirtualFolderName(TkcRootFolder Folder) {
  switch (Folder) {
    case TkcRootFolder::rfDesktop: return "Рабочий стол";
    case TkcRootFolder::rfMyComputer: return "Компьютер";
    case TkcRootFolder::rfNetwork: return "Сеть";
    case TkcRootFolder::rfPersonal: return "Документы";
    // Dropping the "rf" prefix turns rfRecycleBin into "RecycleBin".
    default: return RootFolderName(Folder).substr(2);
  }
}

std::string ShellItemId(const TkcShellFolder& Folder) {
  return Folder.IsVirtual() ? RootFolderName(Folder.VirtualKind()) : Folder.FullPath();
}

std::vector<std::string> ShellItemIdAncestors(const std::string& Id) {
  if (Id.empty() || Id[0] != '/') return {Id};
  std::vector<std::string> out{"/"};
  // For "/a/b" the slash at 2 gives "/a", then npos gives the whole id, so the result is "/",
  // "/a", "/a/b". "/" alone adds nothing to the first entry. The id should be in canonical form,
  // since a trailing slash would produce an entry of its own.
  for (size_t at = Id.find('/', 1); ; at = Id.find('/', at + 1)) {
    const std::string prefix = Id.substr(0, at);
    if (prefix.size() > 1 && prefix != out.back()) out.push_back(prefix);
    if (at == std::string::npos) break;
  }
  return out;
}

std::string CanonicalFolderPath(const std::string& Path) {
  if (Path.empty()) return Path;
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so a missing
  // folder still gets a usable form. On an error the text given is used. The root keeps its single
  // slash.
  fs::path p = fs::weakly_canonical(fs::absolute(Path, ec), ec);
  std::string s = ec ? Path : p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

TkcShellFolder::TkcShellFolder(TkcShellFolder* Parent, const std::string& Path) : FParent(Parent), FPath(Path) {
  // Counting starts at the grandparent: a top item and its children have level 0, their children
  // level 1. The level is fixed here and not updated later.
  for (TkcShellFolder* p = Parent ? Parent->FParent : nullptr; p; p = p->FParent) ++FLevel;
}

TkcShellFolder::TkcShellFolder(TkcShellFolder* Parent, TkcRootFolder Virtual)
    : FParent(Parent), FVirtual(true), FKind(Virtual) {
  for (TkcShellFolder* p = Parent ? Parent->FParent : nullptr; p; p = p->FParent) ++FLevel;
}

std::string TkcShellFolder::ItemName(TkcShowExtension ShowExt) const {
  if (FVirtual) return VirtualFolderName(FKind);
  // "/" has no file name part, so it would otherwise show as an empty text.
  if (FPath == "/") return VirtualFolderName(TkcRootFolder::rfMyComputer);
  std::string name = fs::path(FPath).filename().string();
  if (ShowExt == TkcShowExtension::seHide && !ShellIsDirectory(FPath)) {
    const std::string ext = ExtractFileExt(name);
    // "notes.txt" becomes "notes", while a name that is all extension, such as ".profile", is kept
    // so that the item never shows blank.
    if (!ext.empty() && ext.size() < name.size()) name.resize(name.size() - ext.size());
  }
  return name;
}

bool TkcShellFolder::ActsAsFolder() const { return FVirtual || ShellIsDirectory(FPath); }

// Stops at the first match, which is cheaper than building the list. The filter is the one
// Children uses for real folders, and the two must change together.
bool TkcShellFolder::HasChildFolders(TkcShellObjectTypes Types) const {
  if (FVirtual) return FKind == TkcRootFolder::rfDesktop;
  std::error_code ec;
  for (fs::directory_iterator it(FPath, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (ShellHiddenName(name) && !Types.Contains(TkcShellObjectType::otHidden)) continue;
    std::error_code e2;
    const bool dir = it->is_directory(e2);
    if ((dir && Types.Contains(TkcShellObjectType::otFolders)) || (!dir && Types.Contains(TkcShellObjectType::otNonFolders)))
      return true;
  }
  return false;
}

std::vector<std::unique_ptr<TkcShellFolder>> TkcShellFolder::Children(TkcShellObjectTypes Types) {
  std::vector<std::unique_ptr<TkcShellFolder>> out;
  if (FVirtual) {
    if (FKind != TkcRootFolder::rfDesktop || !Types.Contains(TkcShellObjectType::otFolders)) return out;
    // The desktop's list keeps this fixed order and is not sorted: home, the special folders, then
    // "/". When home is itself "/", the last entry is left out to avoid a duplicate.
    const std::string home = UserHomeFolder();
    out.push_back(std::make_unique<TkcShellFolder>(this, home));
    for (const std::string& p : UserSpecialFolders(home)) out.push_back(std::make_unique<TkcShellFolder>(this, p));
    if (home != "/") out.push_back(std::make_unique<TkcShellFolder>(this, "/"));
    return out;
  }
  std::vector<std::pair<bool, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(FPath, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (ShellHiddenName(name) && !Types.Contains(TkcShellObjectType::otHidden)) continue;
    std::error_code e2;
    // An entry whose type cannot be read, such as a broken link, counts as a non-folder.
    const bool dir = it->is_directory(e2);
    if ((dir && Types.Contains(TkcShellObjectType::otFolders)) || (!dir && Types.Contains(TkcShellObjectType::otNonFolders)))
      found.emplace_back(dir, it->path().string());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // When just one of the two is a folder it goes first, so folder "b" precedes file "A.txt";
    // names decide only within the same kind.
    if (a.first != b.first) return a.first;
    return AnsiCompareText(fs::path(a.second).filename().string(), fs::path(b.second).filename().string()) < 0;
  });
  for (auto& f : found) out.push_back(std::make_unique<TkcShellFolder>(this, f.second));
  return out;
}

bool TkcShellFolder::CanRename() const {
  if (FVirtual || FPath == "/" || FPath.empty()) return false;
  // A rename changes the entry in the parent directory, so the parent's write and search
  // permissions count, not those of the folder itself.
  const std::string parent = fs::path(FPath).parent_path().string();
  return access(parent.c_str(), W_OK | X_OK) == 0;
}

void TkcShellFolder::ChangeName(const std::string& NewName) {
  const auto failed = [&] { return Exception("Rename to " + NewName + " failed"); };
  if (!CanRename() || NewName.empty() || NewName.find('/') != std::string::npos || NewName == "." || NewName == "..")
    throw failed();
  const fs::path target = fs::path(FPath).parent_path() / NewName;
  std::error_code ec;
  // Must come before the test for a taken name, which would find the folder itself.
  if (target.string() == FPath) return;
  // symlink_status does not follow links, so a dangling link also counts as taken. The test
  // matters because a POSIX rename can silently replace an existing target.
  if (fs::exists(fs::symlink_status(target, ec))) throw failed();
  fs::rename(FPath, target, ec);
  if (ec) throw failed();
  // Reached only after success, so a failed rename leaves the item unchanged. Child items created
  // earlier hold full paths of their own, which this does not touch.
  FPath = target.string();
}

std::unique_ptr<TkcShellFolder> MakeRootShellFolder(const std::string& OldText, std::string& Text) {
  if (auto f = ResolveShellRoot(Text)) return f;
  // The message is built before Text is overwritten, as it must name the text that failed. With an
  // empty OldText the second attempt gives null, so the exception is raised and no box is shown.
  const std::string message = "Error Setting Path : " + Text;
  Text = OldText;
  auto f = ResolveShellRoot(Text);
  if (!f) throw Exception(message);
  ShowErrorMessage(message);
  return f;
}

}  // namespace skin

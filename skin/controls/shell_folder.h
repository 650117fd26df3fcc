#pragma once
// The folder model the shell views share. An item is a folder of the file system named by its
// absolute path, or one of a few places of the desktop that are no folder of their own (the
// desktop, which lists the home folder, the user's special folders and the file system's root;
// the network, which lists nothing here). Root names (rfDesktop, rfMyComputer ...) or paths
// choose where a view starts.
#include <memory>
#include <string>
#include <vector>

#include "classlib/sets.h"

namespace skin {

enum class TkcRootFolder {
  rfDesktop, rfMyComputer, rfNetwork, rfRecycleBin, rfAppData, rfCommonDesktopDirectory, rfCommonPrograms,
  rfCommonStartMenu, rfCommonStartup, rfControlPanel, rfDesktopDirectory, rfFavorites, rfFonts, rfInternet,
  rfPersonal, rfPrinters, rfPrintHood, rfPrograms, rfRecent, rfSendTo, rfStartMenu, rfStartup, rfTemplates
};
// A root is the name of a TkcRootFolder value or a path.
using TkcRoot = std::string;

// The value's name ("rfMyComputer"); RootFolderOrdinal answers -1 for a text that names none
// (letter case does not matter).
std::string RootFolderName(TkcRootFolder Folder);
bool IsRootFolderName(const std::string& Text);
int RootFolderOrdinal(const std::string& Text);

enum class TkcShellObjectType { otFolders, otNonFolders, otHidden };
using TkcShellObjectTypes = TSet<TkcShellObjectType>;
enum class TkcShowExtension { seSystem, seShow, seHide };

class TkcShellFolder {
public:
  // A folder of the file system (Path absolute), under Parent (not owned; nil for a top item).
  TkcShellFolder(TkcShellFolder* Parent, const std::string& Path);
  // A place that is no folder (Virtual names its root value).
  TkcShellFolder(TkcShellFolder* Parent, TkcRootFolder Virtual);

  TkcShellFolder* ParentFolder() const { return FParent; }
  // Ancestors above the parent (0 for a top item or one whose parent is a top item).
  int Level() const { return FLevel; }
  // The path for a folder; empty for a place that is no folder.
  std::string FullPath() const { return FPath; }
  bool IsVirtual() const { return FVirtual; }
  TkcRootFolder VirtualKind() const { return FKind; }
  // The name shown for the item. seHide drops a file's extension, seShow keeps it; folders show
  // their whole name.
  std::string ItemName(TkcShowExtension ShowExt) const;
  bool ActsAsFolder() const;
  // Whether opening the item would list anything of the given types.
  bool HasChildFolders(TkcShellObjectTypes Types) const;
  // The children of the given types, sorted (folders first, then by name without regard to case);
  // an unreadable folder has none. The caller owns them.
  std::vector<std::unique_ptr<TkcShellFolder>> Children(TkcShellObjectTypes Types);
  // The item may be renamed (a folder whose parent folder can be written).
  bool CanRename() const;
  // Renames the folder in its parent folder; raises Exception("Rename to <name> failed") when the
  // name is empty, holds a slash, is taken, or the file system refuses.
  void ChangeName(const std::string& NewName);

private:
  TkcShellFolder* FParent;
  std::string FPath;
  bool FVirtual = false;
  TkcRootFolder FKind = TkcRootFolder::rfDesktop;
  int FLevel = 0;
};

// The item a root text names. A root name gives its place; a path is made absolute (a single
// letter or a text ending in a colon are Windows drive texts and resolve to the file system's
// root). A text that names nothing falls back to OldText: the message "Error Setting Path : " +
// text is shown in the suite's error box and Text takes OldText; when OldText names nothing either,
// Exception with that message is raised.
std::unique_ptr<TkcShellFolder> MakeRootShellFolder(const std::string& OldText, std::string& Text);

// The display name of a place that is no folder.
std::string VirtualFolderName(TkcRootFolder Folder);

// The identity of an item shared by the linked views: a folder's path, or the root name of a
// place that is no folder ("rfDesktop").
std::string ShellItemId(const TkcShellFolder& Folder);
// The ids from the outermost ancestor down to Id itself ("/", "/a", "/a/b" for "/a/b"); a place
// that is no folder has only itself.
std::vector<std::string> ShellItemIdAncestors(const std::string& Id);

// The canonical form paths are compared in (absolute, no trailing slash, links resolved where
// the path exists).
std::string CanonicalFolderPath(const std::string& Path);

}  // namespace skin

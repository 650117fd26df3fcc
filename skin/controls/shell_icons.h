#pragma once
// The icons of the shell views: one image list per size (16 and 32 pixels), shared by every
// view of the process, and the icon an item shows.
#include "skin/controls/glass_image_list.h"
#include "skin/controls/shell_folder.h"

namespace skin {

// The images in list order.
enum class TkcShellIcon {
  siFolder, siFolderOpen, siHome, siDesktop, siComputer, siDrive, siRemovableDrive, siNetwork, siFile
};

// The shared list of Large (32 pixels) or small (16 pixels) icons; made on first use, owned by
// the process.
TkGlassImageList* ShellImages(bool Large);
// The icon of an item: the place's own for the desktop, the computer, the network and the home
// folder; a drive's for a mounted volume (removable under /media and /run/media); a folder's
// (open when Open) or a file's otherwise.
TkcShellIcon ShellIconOf(const TkcShellFolder& Folder, bool Open);
inline int ShellIconIndex(const TkcShellFolder& Folder, bool Open) { return int(ShellIconOf(Folder, Open)); }

}  // namespace skin

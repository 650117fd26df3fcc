/*
 * Picks the picture for an item of the shell views and holds the pictures themselves. ShellIconOf
 * turns a folder object into a TkcShellIcon, whose number is the index into either list that
 * ShellImages returns, so both embedded picture tables must run in the order of that enum. The
 * lists and the set of mount points are built on first use and then kept.
 */
#include "skin/controls/shell_icons.h"

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/controls/specialfolders.h"

namespace skin {

namespace {

#include "skin/controls/shell_icons_png.inc"

std::unique_ptr<TkGlassImageList> MakeShellImageList(int Size) {
  auto list = std::make_unique<TkGlassImageList>(nullptr);
  list->SetWidth(Size);
  list->SetHeight(Size);
  list->Items()->BeginUpdate();
  const auto add = [&](const unsigned char* Data, unsigned Bytes) {
    TkImgListItem* item = list->Items()->AddItem();
    item->SetImageFormat(ifPNG);
    item->SetImgData(std::string(reinterpret_cast<const char*>(Data), Bytes));
  };
  if (Size == 32)
    for (const auto& icon : kShellIcons32) add(icon.Data, icon.Size);
  else
    for (const auto& icon : kShellIcons16) add(icon.Data, icon.Size);
  list->Items()->EndUpdate();
  list->GenerateStdList();
  return list;
}

// The mount points of the volumes other than the file system's root (read once).
const std::set<std::string>& ShellMountPoints() {
  static const std::set<std::string> points = [] {
    std::set<std::string> out;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
      std::istringstream fields(line);
      std::string device, point;
      // Only a source that starts with a slash counts: "/dev/sdb1 /media/usb vfat" adds
      // /media/usb, while "proc /proc proc" is passed over. The set folds a point mounted twice
      // into one.
      if (!(fields >> device >> point) || device.empty() || device[0] != '/' || point == "/") continue;
      out.insert(point);
    }
    return out;
  }();
  return points;
}

}  // namespace

TkGlassImageList* ShellImages(bool Large) {
  // Kept for the life of the process: views may draw with them until the very end.
  static TkGlassImageList* const small = MakeShellImageList(16).release();
  static TkGlassImageList* const large = MakeShellImageList(32).release();
  return Large ? large : small;
}

TkcShellIcon ShellIconOf(const TkcShellFolder& Folder, bool Open) {
  if (Folder.IsVirtual()) {
    switch (Folder.VirtualKind()) {
      case TkcRootFolder::rfDesktop: return TkcShellIcon::siDesktop;
      case TkcRootFolder::rfMyComputer: return TkcShellIcon::siComputer;
      case TkcRootFolder::rfNetwork: return TkcShellIcon::siNetwork;
      default: return Open ? TkcShellIcon::siFolderOpen : TkcShellIcon::siFolder;
    }
  }
  const std::string path = Folder.FullPath();
  if (path == "/") return TkcShellIcon::siComputer;
  if (!Folder.ActsAsFolder()) return TkcShellIcon::siFile;
  // The first match wins, so a home folder that is itself a mount point shows the home icon, not a
  // drive.
  if (path == UserHomeFolder()) return TkcShellIcon::siHome;
  if (ShellMountPoints().count(path)) {
    // rfind with position 0 tests the start only: /media/usb is removable, /mnt/media/usb is a
    // plain drive.
    const bool removable = path.rfind("/media/", 0) == 0 || path.rfind("/run/media/", 0) == 0;
    return removable ? TkcShellIcon::siRemovableDrive : TkcShellIcon::siDrive;
  }
  return Open ? TkcShellIcon::siFolderOpen : TkcShellIcon::siFolder;
}

}  // namespace skin

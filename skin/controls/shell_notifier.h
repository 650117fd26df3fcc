#pragma once
// Folder change notification for the shell views. The kernel's change queue (inotify) is read on
// the user-interface thread by a window timer every PollInterval milliseconds: the message loop
// waits on no descriptors of its own, a timer needs nothing new from it, the handler runs where
// the views live without a hand-off between threads, and tests step it with the message clock.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "classlib/persistent.h"
#include "classlib/sets.h"
#include "skin/controls/shell_folder.h"

class TTimer;

namespace skin {

enum class TkcNotifyFilter {
  nfFileNameChange, nfDirNameChange, nfAttributeChange, nfSizeChange, nfWriteChange, nfSecurityChange
};
using TkcNotifyFilters = TSet<TkcNotifyFilter>;

class TkcCustomShellChangeNotifier : public TComponent {
public:
  explicit TkcCustomShellChangeNotifier(TComponent* AOwner);
  ~TkcCustomShellChangeNotifier() override;

  static constexpr unsigned PollInterval = 100;
  // More folders than this are not watched below a root (a root of "/" would watch the whole disk).
  static constexpr size_t MaxWatchedFolders = 4096;

  TkcNotifyFilters NotifyFilters() const { return FFilters; }
  void SetNotifyFilters(TkcNotifyFilters Value);
  bool WatchSubTree() const { return FSubTree; }
  void SetWatchSubTree(bool Value);
  // The folder watched (a drive text of a Windows settings file means the file system's root).
  const TkcRoot& Root() const { return FRoot; }
  void SetRoot(const TkcRoot& Value);
  // Runs on the user-interface thread after changes; watching runs only while it is set.
  const std::function<void()>& OnChange() const { return FOnChange; }
  void SetOnChange(std::function<void()> Value);
  // Whether a folder is being watched now (false for a root that is no folder).
  bool Watching() const { return FFd >= 0; }
  // Reads what the kernel has queued and runs the handler once when anything matched.
  void CheckChanges();

private:
  void StartWatcher();
  void StopWatcher();
  void AddWatch(const std::string& Path, int Depth);

  TkcNotifyFilters FFilters{TkcNotifyFilter::nfFileNameChange, TkcNotifyFilter::nfDirNameChange};
  bool FSubTree = true;
  TkcRoot FRoot = "C:\\";
  std::function<void()> FOnChange;
  int FFd = -1;
  std::map<int, std::string> FWatches;
  TTimer* FTimer = nullptr;
};

class TkcShellChangeNotifier : public TkcCustomShellChangeNotifier {
public:
  explicit TkcShellChangeNotifier(TComponent* AOwner) : TkcCustomShellChangeNotifier(AOwner) {}
};

// The kernel's event mask for a set of filters.
uint32_t NotifyFiltersToInotifyMask(TkcNotifyFilters Filters);

void RegisterShellNotifier();

}  // namespace skin

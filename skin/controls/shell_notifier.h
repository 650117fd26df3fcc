#pragma once
// Folder change notification for the shell views. A watcher thread blocks on the kernel's change
// queue (inotify) and a wake descriptor; what it reads is filtered, coalesced and handed to the
// user-interface thread as one posted message to the notifier's own window, where the handler
// runs. New settings stop the watcher (joined) and start a new one; a message posted by a watcher
// that is gone is dropped, so no handler runs for a notifier that stopped or no longer exists.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/persistent.h"
#include "classlib/sets.h"
#include "platform/user/user.h"
#include "skin/controls/shell_folder.h"

namespace skin {

enum class TkcNotifyFilter {
  nfFileNameChange, nfDirNameChange, nfAttributeChange, nfSizeChange, nfWriteChange, nfSecurityChange
};
using TkcNotifyFilters = TSet<TkcNotifyFilter>;

class TkcShellChangeThread;

// What a watcher posts to its notifier's window (wParam: the watcher's generation).
inline constexpr UINT ShellChangeMessage = WM_APP + 0x151;

class TkcCustomShellChangeNotifier : public TComponent {
public:
  explicit TkcCustomShellChangeNotifier(TComponent* AOwner);
  ~TkcCustomShellChangeNotifier() override;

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
  bool Watching() const { return FThread != nullptr; }

private:
  static LRESULT NotifierWndProc(HWND h, UINT m, WPARAM w, LPARAM l);
  void StartWatcher();
  void StopWatcher();
  void Delivered(WPARAM Generation);

  TkcNotifyFilters FFilters{TkcNotifyFilter::nfFileNameChange, TkcNotifyFilter::nfDirNameChange};
  bool FSubTree = true;
  TkcRoot FRoot = "C:\\";
  std::function<void()> FOnChange;
  std::unique_ptr<TkcShellChangeThread> FThread;
  // Counts the watchers started; a message of an earlier one is stale.
  WPARAM FGeneration = 0;
  HWND FWindow = nullptr;
};

class TkcShellChangeNotifier : public TkcCustomShellChangeNotifier {
public:
  explicit TkcShellChangeNotifier(TComponent* AOwner) : TkcCustomShellChangeNotifier(AOwner) {}
};

// The kernel's event mask for a set of filters.
uint32_t NotifyFiltersToInotifyMask(TkcNotifyFilters Filters);
// Whether a kernel event (its mask) concerns what the filters ask for: name changes of files or
// of folders, attributes, writes.
bool NotifyEventWanted(uint32_t EventMask, TkcNotifyFilters Filters);

void RegisterShellNotifier();

}  // namespace skin

#include "skin/controls/shell_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "classlib/controls.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "classlib/threads.h"

namespace skin {

namespace fs = std::filesystem;

uint32_t NotifyFiltersToInotifyMask(TkcNotifyFilters Filters) {
  uint32_t mask = 0;
  if (Filters.Contains(TkcNotifyFilter::nfFileNameChange) || Filters.Contains(TkcNotifyFilter::nfDirNameChange))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  if (Filters.Contains(TkcNotifyFilter::nfAttributeChange) || Filters.Contains(TkcNotifyFilter::nfSecurityChange))
    mask |= IN_ATTRIB;
  if (Filters.Contains(TkcNotifyFilter::nfSizeChange) || Filters.Contains(TkcNotifyFilter::nfWriteChange))
    mask |= IN_MODIFY | IN_CLOSE_WRITE;
  return mask;
}

// The event concerns what the filters ask for: name changes of files or of folders.
bool NotifyEventWanted(uint32_t EventMask, TkcNotifyFilters Filters) {
  const uint32_t names = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  if (EventMask & names) {
    const bool dir = (EventMask & IN_ISDIR) != 0 || (EventMask & (IN_DELETE_SELF | IN_MOVE_SELF));
    return dir ? Filters.Contains(TkcNotifyFilter::nfDirNameChange) : Filters.Contains(TkcNotifyFilter::nfFileNameChange);
  }
  return (EventMask & NotifyFiltersToInotifyMask(Filters) & ~names) != 0;
}

namespace {

std::string NotifierFolderOf(const std::string& Root) {
  std::string text = Root;
  try {
    auto f = MakeRootShellFolder(std::string(), text);
    return f && !f->IsVirtual() ? f->FullPath() : std::string();
  } catch (const Exception&) {
    return std::string();
  }
}

const char* const ShellChangeWindowClass = "TkcShellChangeWindow";

}  // namespace

// The watcher: blocks in poll() on the change queue and the wake descriptor. Its watches are made
// on the user-interface thread before it starts (so a change made right after the settings were
// given is seen) and from then on belong to the worker alone. Its only link back is a posted
// message, at most one outstanding: the user-interface thread never waits for the worker except
// when it stops it, and the worker never waits for the user-interface thread.
class TkcShellChangeThread : public TThread {
public:
  TkcShellChangeThread(HWND Target, WPARAM Generation, TkcNotifyFilters Filters, bool SubTree)
      : TThread(true), FTarget(Target), FGeneration(Generation), FFilters(Filters), FSubTree(SubTree) {
    FQueue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }

  ~TkcShellChangeThread() override {
    Stop();
    if (FQueue >= 0) close(FQueue);
    if (FWake >= 0) close(FWake);
  }

  // Watches the folder (and, with the sub-tree, the folders below it) and starts; false when
  // nothing could be watched, and then no thread runs.
  bool Begin(const std::string& Folder) {
    if (FQueue < 0 || FWake < 0) return false;
    AddWatch(Folder);
    if (FWatches.empty()) return false;
    Start();
    return true;
  }

  // Wakes the worker and waits until it has ended. Idempotent.
  void Stop() {
    if (Suspended() || Finished()) {
      if (!Suspended()) WaitFor();
      return;
    }
    Terminate();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(FWake, &one, sizeof one);
    WaitFor();
  }

  // The user-interface thread has taken the posted message: the next change posts again.
  void Taken() { FPosted.store(false); }

protected:
  void Execute() override {
    pollfd fds[2] = {{FQueue, POLLIN, 0}, {FWake, POLLIN, 0}};
    while (!Terminated()) {
      fds[0].revents = fds[1].revents = 0;
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      if ((fds[0].revents & POLLIN) && ReadChanges() && !FPosted.exchange(true))
        PostMessageA(FTarget, ShellChangeMessage, FGeneration, 0);
    }
  }

private:
  void AddWatch(const std::string& Path) {
    if (FWatches.size() >= TkcCustomShellChangeNotifier::MaxWatchedFolders) return;
    const uint32_t mask = NotifyFiltersToInotifyMask(FFilters) | IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
    const int wd = inotify_add_watch(FQueue, Path.c_str(), mask);
    if (wd < 0) return;
    FWatches[wd] = Path;
    if (!FSubTree) return;
    std::error_code ec;
    for (fs::directory_iterator it(Path, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code e2;
      if (it->is_directory(e2) && !it->is_symlink(e2)) AddWatch(it->path().string());
      if (FWatches.size() >= TkcCustomShellChangeNotifier::MaxWatchedFolders) return;
    }
  }

  // Reads everything queued; true when any of it is wanted (a lost queue counts as a change).
  bool ReadChanges() {
    bool changed = false;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = read(FQueue, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
        off += ssize_t(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) changed = true;
        if (e->mask & IN_IGNORED) FWatches.erase(e->wd);
        if (NotifyEventWanted(e->mask, FFilters)) changed = true;
        // a folder made below a watched one is watched too
        if (FSubTree && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len) {
          auto w = FWatches.find(e->wd);
          if (w != FWatches.end()) AddWatch(w->second + "/" + e->name);
        }
      }
    }
    return changed;
  }

  const HWND FTarget;
  const WPARAM FGeneration;
  const TkcNotifyFilters FFilters;
  const bool FSubTree;
  int FQueue = -1;
  int FWake = -1;
  std::map<int, std::string> FWatches;
  std::atomic<bool> FPosted{false};
};

TkcCustomShellChangeNotifier::TkcCustomShellChangeNotifier(TComponent* AOwner) : TComponent(AOwner) {
  WNDCLASSA wc;
  if (!GetClassInfoA(nullptr, ShellChangeWindowClass, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = &TkcCustomShellChangeNotifier::NotifierWndProc;
    wc.lpszClassName = ShellChangeWindowClass;
    RegisterClassA(&wc);
  }
  FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, ShellChangeWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            nullptr, nullptr);
  SetWindowLongPtrA(FWindow, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TkcCustomShellChangeNotifier::~TkcCustomShellChangeNotifier() {
  FOnChange = nullptr;
  StopWatcher();
  if (FWindow && IsWindow(FWindow)) {
    SetWindowLongPtrA(FWindow, GWL_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

LRESULT TkcCustomShellChangeNotifier::NotifierWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == ShellChangeMessage) {
    if (auto* n = reinterpret_cast<TkcCustomShellChangeNotifier*>(GetWindowLongPtrA(h, GWL_USERDATA))) {
      try {
        n->Delivered(w);
      } catch (const std::exception& e) {
        if (ControlsHandleException) ControlsHandleException(nullptr, e);
        else throw;
      }
    }
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// The handler may free the notifier (or its owner): nothing of this object is touched after it.
void TkcCustomShellChangeNotifier::Delivered(WPARAM Generation) {
  if (!FThread || Generation != FGeneration || !FOnChange) return;
  FThread->Taken();
  const std::function<void()> handler = FOnChange;
  handler();
}

void TkcCustomShellChangeNotifier::SetNotifyFilters(TkcNotifyFilters Value) {
  FFilters = Value;
  StartWatcher();
}

void TkcCustomShellChangeNotifier::SetWatchSubTree(bool Value) {
  FSubTree = Value;
  StartWatcher();
}

void TkcCustomShellChangeNotifier::SetRoot(const TkcRoot& Value) {
  if (SameText(Value, FRoot)) return;
  FRoot = Value;
  StartWatcher();
}

// A new handler of a running watcher is simply the one the next delivery calls.
void TkcCustomShellChangeNotifier::SetOnChange(std::function<void()> Value) {
  const bool had = static_cast<bool>(FOnChange);
  FOnChange = std::move(Value);
  if (!FOnChange) StopWatcher();
  else if (!had) StartWatcher();
}

void TkcCustomShellChangeNotifier::StopWatcher() {
  // the worker ends before its state goes; what it already posted carries an old generation
  FThread.reset();
}

// New settings take effect at once: the old watcher is stopped and a new one watches with them. A
// root that is no folder leaves nothing watched until a usable root is given.
void TkcCustomShellChangeNotifier::StartWatcher() {
  StopWatcher();
  if (!FOnChange || !FWindow) return;
  const std::string folder = NotifierFolderOf(FRoot);
  if (folder.empty()) return;
  auto thread = std::make_unique<TkcShellChangeThread>(FWindow, ++FGeneration, FFilters, FSubTree);
  if (thread->Begin(folder)) FThread = std::move(thread);
}

void RegisterShellNotifier() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEnum<TkcNotifyFilter>("TkcNotifyFilter", {"nfFileNameChange", "nfDirNameChange", "nfAttributeChange",
                                                      "nfSizeChange", "nfWriteChange", "nfSecurityChange"});
    DefineClass<TkcCustomShellChangeNotifier, TComponent>("TkcCustomShellChangeNotifier")
        .NoFactory()
        .Property("NotifyFilters", &TkcCustomShellChangeNotifier::NotifyFilters,
                  &TkcCustomShellChangeNotifier::SetNotifyFilters)
        .Default(TkcNotifyFilters{TkcNotifyFilter::nfFileNameChange, TkcNotifyFilter::nfDirNameChange})
        .Property("WatchSubTree", &TkcCustomShellChangeNotifier::WatchSubTree,
                  &TkcCustomShellChangeNotifier::SetWatchSubTree)
        .Default(true)
        .Property("Root", &TkcCustomShellChangeNotifier::Root, &TkcCustomShellChangeNotifier::SetRoot)
        .Default(std::string("C:\\"));
    DefineClass<TkcShellChangeNotifier, TkcCustomShellChangeNotifier>("TkcShellChangeNotifier");
  });
}

}  // namespace skin

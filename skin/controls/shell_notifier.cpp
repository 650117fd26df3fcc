#include "skin/controls/shell_notifier.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "classlib/timers.h"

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

namespace {

// The event concerns what the filters ask for: name changes of files or of folders.
bool NotifyEventWanted(const inotify_event& E, TkcNotifyFilters Filters) {
  const uint32_t names = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  if (E.mask & names) {
    const bool dir = (E.mask & IN_ISDIR) != 0 || (E.mask & (IN_DELETE_SELF | IN_MOVE_SELF));
    return dir ? Filters.Contains(TkcNotifyFilter::nfDirNameChange) : Filters.Contains(TkcNotifyFilter::nfFileNameChange);
  }
  return (E.mask & NotifyFiltersToInotifyMask(Filters) & ~names) != 0;
}

std::string NotifierFolderOf(const std::string& Root) {
  std::string text = Root;
  try {
    auto f = MakeRootShellFolder(std::string(), text);
    return f && !f->IsVirtual() ? f->FullPath() : std::string();
  } catch (const Exception&) {
    return std::string();
  }
}

}  // namespace

TkcCustomShellChangeNotifier::TkcCustomShellChangeNotifier(TComponent* AOwner) : TComponent(AOwner) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(PollInterval);
  FTimer->SetOnTimer([this](TObject*) { CheckChanges(); });
}

TkcCustomShellChangeNotifier::~TkcCustomShellChangeNotifier() {
  FOnChange = nullptr;
  StopWatcher();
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

void TkcCustomShellChangeNotifier::SetOnChange(std::function<void()> Value) {
  const bool had = static_cast<bool>(FOnChange);
  FOnChange = std::move(Value);
  if (!FOnChange) StopWatcher();
  else if (!had) StartWatcher();
}

void TkcCustomShellChangeNotifier::StopWatcher() {
  FTimer->SetEnabled(false);
  if (FFd >= 0) close(FFd);
  FFd = -1;
  FWatches.clear();
}

// New settings take effect at once: the old watches go and new ones are made. A root that is no
// folder leaves nothing watched until a usable root is given.
void TkcCustomShellChangeNotifier::StartWatcher() {
  StopWatcher();
  if (!FOnChange) return;
  const std::string folder = NotifierFolderOf(FRoot);
  if (folder.empty()) return;
  FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd < 0) return;
  AddWatch(folder, 0);
  if (FWatches.empty()) {
    StopWatcher();
    return;
  }
  FTimer->SetEnabled(true);
}

void TkcCustomShellChangeNotifier::AddWatch(const std::string& Path, int Depth) {
  if (FWatches.size() >= MaxWatchedFolders) return;
  const uint32_t mask = NotifyFiltersToInotifyMask(FFilters) | IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
  const int wd = inotify_add_watch(FFd, Path.c_str(), mask);
  if (wd < 0) return;
  FWatches[wd] = Path;
  if (!FSubTree) return;
  std::error_code ec;
  for (fs::directory_iterator it(Path, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e2;
    if (it->is_directory(e2) && !it->is_symlink(e2)) AddWatch(it->path().string(), Depth + 1);
    if (FWatches.size() >= MaxWatchedFolders) return;
  }
}

void TkcCustomShellChangeNotifier::CheckChanges() {
  if (FFd < 0) return;
  bool changed = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t n = read(FFd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
      off += ssize_t(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) changed = true;
      if (e->mask & IN_IGNORED) FWatches.erase(e->wd);
      if (NotifyEventWanted(*e, FFilters)) changed = true;
      // a folder made below a watched one is watched too
      if (FSubTree && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len) {
        auto w = FWatches.find(e->wd);
        if (w != FWatches.end()) AddWatch(w->second + "/" + e->name, 1);
      }
    }
  }
  // the handler may free the notifier's owner: nothing of this object is touched after it
  if (changed && FOnChange) {
    const std::function<void()> handler = FOnChange;
    handler();
  }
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

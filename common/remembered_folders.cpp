/*
 * Keeps a process-wide map from dialog kind to folder, backed by a replaceable store. A question
 * is answered from the map, which takes a missing kind from the store; a new folder goes into the
 * map first and then to the store. One mutex guards the map and the installed store.
 */
#include "common/remembered_folders.h"

#include <map>
#include <mutex>

#include "classlib/sysutils.h"

namespace {

struct TFolderMemory {
  std::mutex Lock;
  TFolderStore Store;
  std::map<std::string, std::string> Known;  // a kind read from the store or chosen in this run
};

TFolderMemory& Memory() {
  static TFolderMemory memory;
  return memory;
}

}  // namespace

void SetFolderStore(TFolderStore Store) {
  TFolderMemory& m = Memory();
  std::lock_guard<std::mutex> g(m.Lock);
  m.Store = std::move(Store);
  m.Known.clear();
}

std::string RememberedFolder(const std::string& Kind, const std::string& Otherwise) {
  std::string folder;
  {
    TFolderMemory& m = Memory();
    std::lock_guard<std::mutex> g(m.Lock);
    auto it = m.Known.find(Kind);
    // An empty answer is kept too, so the store is not asked again for this kind. Read runs under
    // the lock and must not call back into these functions.
    if (it == m.Known.end()) it = m.Known.emplace(Kind, m.Store.Read ? m.Store.Read(Kind) : std::string()).first;
    folder = it->second;
  }
  return !folder.empty() && DirectoryExists(folder) ? folder : Otherwise;
}

void RememberFolder(const std::string& Kind, const std::string& Folder) {
  if (Folder.empty()) return;
  // a relative name means the working folder of now, which may change before the next dialog
  const std::string whole = ExpandFileName(Folder);
  std::function<void(const std::string&, const std::string&)> write;
  {
    TFolderMemory& m = Memory();
    std::lock_guard<std::mutex> g(m.Lock);
    std::string& known = m.Known[Kind];
    if (known == whole) return;
    known = whole;
    // Copied so that the call below runs without the lock.
    write = m.Store.Write;
  }
  if (write) write(Kind, whole);
}

void RememberFolderOfFile(const std::string& Kind, const std::string& File) {
  if (!File.empty()) RememberFolder(Kind, ExtractFileDir(ExpandFileName(File)));
}

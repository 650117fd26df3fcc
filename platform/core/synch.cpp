/*
 * Emulates the Windows calls for threads, events, mutexes, waits, queued user calls and critical
 * sections with the C++ thread library and POSIX file locks. Events, mutexes and threads are
 * kernel objects reached through handles. A change that can satisfy a wait is made under the
 * single WaitLock and announced on WaitChanged, which wakes the sleepers to test their own
 * condition again. WaitCore does the work behind the four wait functions. A named mutex is also a
 * lock on a file, which is how other processes notice it.
 */
#include "platform/core/synch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/kernel_object.h"
#include "platform/core/whole_files.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TApc {
  PAPCFUNC Function;
  ULONG_PTR Parameter;
};
class TMutexObject;

struct TSynchState {
  // One lock and one condition for the state of every waitable object: the program has a
  // handful of threads, and a single condition keeps multi-object waits simple and correct.
  std::mutex WaitLock;
  std::condition_variable WaitChanged;
  std::map<DWORD, std::deque<TApc>> ApcQueues;  // by thread id, under WaitLock
  // Guards NamedMutexes. It is released before WaitLock is taken, so the two are not nested. The
  // map holds weak references: a name lasts as long as some handle or wait keeps its mutex alive.
  std::mutex NamedMutexLock;
  std::map<std::string, std::weak_ptr<TMutexObject>> NamedMutexes;
};

// Never destroyed: threads and open handles may outlive the static objects at exit.
TSynchState& State() {
  static TSynchState* state = new TSynchState;
  return *state;
}

std::atomic<DWORD> NextThreadId{1000};
// 0 means no number has been given yet, which is why the counter starts above it; a mutex likewise
// uses owner 0 for nobody.
thread_local DWORD CurrentThreadId = 0;

// Added to GetTickCount alone; wait deadlines read the clock directly and do not shift with it.
std::atomic<DWORD> TickBias{0};

class TEventObject : public TKernelObject {
public:
  TEventObject(bool ManualReset, bool State) : FManualReset(ManualReset), FState(State) {}
  bool Waitable() const override { return true; }
  bool Signaled(DWORD) const override { return FState; }
  // An auto-reset event is cleared by the first waiter that takes it. SetEvent wakes every
  // sleeper, but the others then find the state false and sleep on.
  bool Acquire(DWORD) override {
    if (!FManualReset) FState = false;
    return false;
  }
  void Set(bool State) { FState = State; }

private:
  bool FManualReset;
  bool FState;
};

class TMutexObject : public TKernelObject {
public:
  TMutexObject(std::string Name, int LockFd) : FName(std::move(Name)), FLockFd(LockFd) {}
  // Runs when the last reference goes, so this mutex's own map entry has expired by now. If a new
  // mutex has taken the name meanwhile, the entry is live and must stay. NamedMutexLock is not
  // recursive: the last reference must not be dropped by a thread that holds it.
  ~TMutexObject() override {
    if (FLockFd >= 0) close(FLockFd);  // the lock goes with the descriptor
    if (!FName.empty()) {
      std::lock_guard lock(State().NamedMutexLock);
      auto it = State().NamedMutexes.find(FName);
      if (it != State().NamedMutexes.end() && it->second.expired()) State().NamedMutexes.erase(it);
    }
  }
  bool Waitable() const override { return true; }
  bool Signaled(DWORD ThreadId) const override { return FCount == 0 || FOwner == ThreadId; }
  // Does not check the owner: the caller must have seen Signaled return true under the same hold
  // of WaitLock. The count lets the owner take the mutex again, so two acquisitions need two
  // releases.
  bool Acquire(DWORD ThreadId) override {
    FOwner = ThreadId;
    ++FCount;
    return false;
  }
  bool Release(DWORD ThreadId) {
    if (FCount == 0 || FOwner != ThreadId) return false;
    if (--FCount == 0) FOwner = 0;
    return true;
  }

private:
  std::string FName;
  // The descriptor that carries the file lock, owned by this object; -1 for an unnamed mutex and
  // for a name that another process was found to hold.
  int FLockFd;
  DWORD FOwner = 0;
  DWORD FCount = 0;
};

// Shared by the handle and the running thread, so the result outlives whichever goes first. Apart
// from Id, the fields are read and changed under WaitLock once the thread has started.
class TThreadObject : public TKernelObject {
public:
  bool Waitable() const override { return true; }
  bool Signaled(DWORD) const override { return Finished; }
  DWORD Id = 0;
  DWORD SuspendCount = 0;
  bool Finished = false;
  DWORD ExitCode = STILL_ACTIVE;
};

// Takes and runs the calling thread's queued user calls; true when any ran.
bool RunApcs(std::unique_lock<std::mutex>& Lock) {
  auto it = State().ApcQueues.find(GetCurrentThreadId());
  if (it == State().ApcQueues.end() || it->second.empty()) return false;
  std::deque<TApc> calls;
  // The queue is taken out whole and the lock dropped before the calls run, so a call may itself
  // queue calls, set events or wait. Calls queued meanwhile stay for the next alertable wait.
  calls.swap(it->second);
  State().ApcQueues.erase(it);
  Lock.unlock();
  for (const auto& call : calls) call.Function(call.Parameter);
  Lock.lock();
  return true;
}

// The folder of the lock files of named objects; created private to the user when needed. On
// failure errno says why and Folder names the folder.
bool LockFolder(std::string& Folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    // This is a prefix, not a folder: name App gives <runtime>/orvalin-App.lock here, but
    // /tmp/orvalin-1000/App.lock in the fallback for user 1000.
    Folder = std::string(runtime) + "/orvalin-";
    return true;
  }
  std::string folder = "/tmp/orvalin-" + std::to_string(getuid());
  Folder = folder;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Refuse a folder that someone else made for us.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    // The checks can fail without any system call failing, so errno is set by hand for the caller
    // to report.
    errno = EACCES;
    return false;
  }
  Folder = folder + "/";
  return true;
}

// Separators become underscores to keep the name a single file: Global\App turns into
// Global_App.lock.
std::string LockFileName(const std::string& Folder, const std::string& Name) {
  std::string file = Name;
  for (char& c : file)
    if (c == '/' || c == '\\') c = '_';
  return Folder + file + ".lock";
}

// Opens the lock file of the named object Name, made when Create says so: its descriptor, or -1
// with errno set and Where naming the file or folder that failed.
int OpenLockFile(const std::string& Name, bool Create, std::string* Where) {
  std::string folder;
  if (!LockFolder(folder)) {
    *Where = folder;
    return -1;
  }
  *Where = LockFileName(folder, Name);
  // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and holding the
  // lock after this process has ended.
  return open(Where->c_str(), O_RDWR | O_CLOEXEC | (Create ? O_CREAT : 0), 0600);
}

// The caller must hold NamedMutexLock. Gives null also for an entry whose mutex is already being
// destroyed.
std::shared_ptr<TMutexObject> FindNamedMutex(const std::string& Name) {
  auto it = State().NamedMutexes.find(Name);
  return it == State().NamedMutexes.end() ? nullptr : it->second.lock();
}

DWORD WaitCore(DWORD Count, const HANDLE* Handles, bool WaitAll, DWORD Milliseconds, bool Alertable) {
  if (Count == 0 || Count > MAXIMUM_WAIT_OBJECTS || !Handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive for the whole wait, even if another thread closes the
  // handles.
  std::vector<std::shared_ptr<TKernelObject>> objects(Count);
  for (DWORD i = 0; i < Count; ++i) {
    objects[i] = ObjectOf(Handles[i]);
    if (!objects[i] || !objects[i]->Waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  DWORD self = GetCurrentThreadId();
  auto deadline = Clock::now() + std::chrono::milliseconds(Milliseconds);
  std::unique_lock lock(State().WaitLock);
  // State is tested before the time, so a timeout of 0 polls once and an object signaled right at
  // the deadline still counts. Queued calls come before signaled objects in an alertable wait.
  for (;;) {
    if (Alertable && RunApcs(lock)) return WAIT_IO_COMPLETION;
    if (WaitAll) {
      bool all = true;
      // Nothing is taken until every object is ready at the same moment; a wait that times out
      // therefore leaves no object half acquired.
      for (auto& object : objects) all = all && object->Signaled(self);
      if (all) {
        bool abandoned = false;
        // Acquire stands on the left of || so that it runs for each object even after one has
        // reported abandonment.
        for (auto& object : objects) abandoned = object->Acquire(self) || abandoned;
        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      }
    } else {
      // The lowest ready index wins and only that object is taken: with objects 1 and 2 signaled
      // the result is WAIT_OBJECT_0 + 1, and 2 keeps its signal.
      for (DWORD i = 0; i < Count; ++i)
        if (objects[i]->Signaled(self))
          return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
    }
    if (Milliseconds == INFINITE) {
      State().WaitChanged.wait(lock);
    } else if (Clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    } else {
      State().WaitChanged.wait_until(lock, deadline);
    }
  }
}

}  // namespace

struct TCriticalSectionLock {
  std::recursive_mutex Mutex;
};

// The 32-bit sum wraps around: a count of 0x20 with a bias of 0xFFFFFFF0 gives 0x10. Callers
// should compare times by unsigned subtraction.
DWORD GetTickCount() { return DWORD(GetTickCount64()) + TickBias.load(); }

ULONGLONG GetTickCount64() {
  return ULONGLONG(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

void SetTickCountBias(DWORD Bias) { TickBias = Bias; }

namespace {
std::atomic<void (*)()> BeforeSleep{nullptr};
}

// The hook runs on the sleeping thread with no lock held, before any Sleep or SleepEx, even one of
// 0 ms. Null turns it off.
void SetBeforeSleepHook(void (*Hook)()) { BeforeSleep = Hook; }

void Sleep(DWORD Milliseconds) { SleepEx(Milliseconds, FALSE); }

DWORD SleepEx(DWORD Milliseconds, BOOL Alertable) {
  if (auto hook = BeforeSleep.load()) hook();
  if (!Alertable) {
    // INFINITE taken as a number of milliseconds would end after about 49.7 days, hence the
    // endless loop.
    if (Milliseconds == INFINITE)
      for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    return 0;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(Milliseconds);
  std::unique_lock lock(State().WaitLock);
  for (;;) {
    // WaitChanged also wakes this thread for unrelated events, so the loop goes back to sleep
    // until a call was run or the deadline has passed.
    if (RunApcs(lock)) return WAIT_IO_COMPLETION;
    if (Milliseconds == INFINITE) State().WaitChanged.wait(lock);
    else if (Clock::now() >= deadline) return 0;
    else State().WaitChanged.wait_until(lock, deadline);
  }
}

DWORD GetCurrentThreadId() {
  if (CurrentThreadId == 0) CurrentThreadId = NextThreadId++;
  return CurrentThreadId;
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

// A pseudo handle: -2 is not a multiple of four, so it cannot match a table handle. QueueUserAPC
// recognises it by value.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(intptr_t(-2)); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE Start, LPVOID Parameter,
                    DWORD CreationFlags, DWORD* ThreadId) {
  if (!Start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<TThreadObject>();
  object->Id = NextThreadId++;
  object->SuspendCount = (CreationFlags & CREATE_SUSPENDED) ? 1 : 0;
  try {
    // The lambda's copy of object keeps it alive after the caller closes the handle. The thread
    // takes its number first, then waits here until the suspend count is 0, and runs Start without
    // the lock.
    std::thread([object, Start, Parameter] {
      CurrentThreadId = object->Id;
      {
        std::unique_lock lock(State().WaitLock);
        State().WaitChanged.wait(lock, [&] { return object->SuspendCount == 0; });
      }
      DWORD code = Start(Parameter);
      std::lock_guard lock(State().WaitLock);
      object->ExitCode = code;
      object->Finished = true;
      // Calls still queued are dropped, since the thread will make no further alertable wait.
      State().ApcQueues.erase(object->Id);
      State().WaitChanged.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (ThreadId) *ThreadId = object->Id;
  return NewHandle(object);
}

// Returns the count before the call: a thread created suspended gives 1 and starts, a second call
// gives 0 and changes nothing. DWORD(-1) reports a bad handle.
DWORD ResumeThread(HANDLE Thread) {
  auto object = ObjectAs<TThreadObject>(Thread);
  if (!object) return DWORD(-1);
  std::lock_guard lock(State().WaitLock);
  DWORD previous = object->SuspendCount;
  if (previous > 0 && --object->SuspendCount == 0) State().WaitChanged.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode) {
  auto object = ObjectAs<TThreadObject>(Thread);
  if (!object || !ExitCode) {
    // For a bad handle ObjectAs has already set the error.
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(State().WaitLock);
  *ExitCode = object->ExitCode;
  return TRUE;
}

DWORD QueueUserAPC(PAPCFUNC Function, HANDLE Thread, ULONG_PTR Parameter) {
  if (!Function) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD target;
  if (Thread == GetCurrentThread()) {
    target = GetCurrentThreadId();
  } else {
    auto object = ObjectAs<TThreadObject>(Thread);
    if (!object) return 0;
    target = object->Id;
    std::lock_guard lock(State().WaitLock);
    if (object->Finished) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  std::lock_guard lock(State().WaitLock);
  State().ApcQueues[target].push_back({Function, Parameter});
  // All threads share one condition, so the target cannot be woken alone; the rest look and sleep
  // again.
  State().WaitChanged.notify_all();
  return 1;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL ManualReset, BOOL InitialState, LPCSTR) {
  return NewHandle(std::make_shared<TEventObject>(ManualReset != FALSE, InitialState != FALSE));
}

BOOL SetEvent(HANDLE Event) {
  auto object = ObjectAs<TEventObject>(Event);
  if (!object) return FALSE;
  std::lock_guard lock(State().WaitLock);
  object->Set(true);
  State().WaitChanged.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE Event) {
  auto object = ObjectAs<TEventObject>(Event);
  if (!object) return FALSE;
  std::lock_guard lock(State().WaitLock);
  object->Set(false);
  return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL InitialOwner, LPCSTR Name) {
  std::shared_ptr<TMutexObject> object;
  bool existed = false;
  if (Name && *Name) {
    // Held from the lookup to the entry in the map, so two threads creating the same name end up
    // with one object.
    std::lock_guard named(State().NamedMutexLock);
    object = FindNamedMutex(Name);
    if (object) {
      existed = true;
    } else {
      std::string where;
      int fd = OpenLockFile(Name, true, &where);
      if (fd < 0) {
        SetLastErrorFromErrno();
        return nullptr;
      }
      // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which means the name
      // exists, instead of blocking. errno is saved because close may change it.
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK) {
          SetLastError(ErrnoToError(error));
          return nullptr;
        }
        existed = true;  // another process holds it
        fd = -1;
      }
      object = std::make_shared<TMutexObject>(Name, fd);
      State().NamedMutexes[Name] = object;
    }
  } else {
    object = std::make_shared<TMutexObject>(std::string(), -1);
  }
  // InitialOwner counts only for a newly made mutex; a caller that finds ERROR_ALREADY_EXISTS does
  // not own it and has to wait for it.
  if (InitialOwner && !existed) {
    std::lock_guard lock(State().WaitLock);
    object->Acquire(GetCurrentThreadId());
  }
  HANDLE handle = NewHandle(object);
  // Set last, as callers read it after a successful call to learn whether the name existed.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR Name) {
  if (!Name || !*Name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard named(State().NamedMutexLock);
  if (auto object = FindNamedMutex(Name)) return NewHandle(object);
  std::string where;
  int fd = OpenLockFile(Name, false, &where);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // A lock file alone proves nothing, since it stays on disk after its mutex is gone. If the lock
  // can be taken, nobody holds the name and it is reported as not found.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the lock if we just took it
  if (!held) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto object = std::make_shared<TMutexObject>(Name, -1);
  State().NamedMutexes[Name] = object;
  return NewHandle(object);
}

// Tries the same open as CreateMutexA, which may create the file, and returns an empty text on
// success or the path with the reason.
std::string NamedMutexProblem(LPCSTR Name) {
  if (!Name || !*Name) return "";
  std::string where;
  const int fd = OpenLockFile(Name, true, &where);
  if (fd >= 0) {
    close(fd);  // another descriptor: a lock this process holds stays held
    return "";
  }
  const int error = errno;
  TFileProblem problem = TFileProblem::FromErrno(error);
  if (error == EISDIR) problem = TFileProblem{TFileProblem::NotRegular, 0, TFileKind::Folder, 0};
  return where + ": " + FileProblemText(problem);
}

BOOL ReleaseMutex(HANDLE Mutex) {
  auto object = ObjectAs<TMutexObject>(Mutex);
  if (!object) return FALSE;
  std::lock_guard lock(State().WaitLock);
  if (!object->Release(GetCurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  State().WaitChanged.notify_all();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds) { return WaitCore(1, &Object, false, Milliseconds, false); }

DWORD WaitForSingleObjectEx(HANDLE Object, DWORD Milliseconds, BOOL Alertable) {
  return WaitCore(1, &Object, false, Milliseconds, Alertable != FALSE);
}

DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds) {
  return WaitCore(Count, Objects, WaitAll != FALSE, Milliseconds, false);
}

DWORD WaitForMultipleObjectsEx(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds,
                               BOOL Alertable) {
  return WaitCore(Count, Objects, WaitAll != FALSE, Milliseconds, Alertable != FALSE);
}

// Gives up the table's reference only: a running thread goes on and a wait in progress keeps its
// object. A named mutex drops its file lock once the last reference is gone.
BOOL CloseHandle(HANDLE Object) {
  if (!RemoveHandle(Object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION Section) {
  if (Section) Section->Lock = new TCriticalSectionLock;
}

// The section must be initialised. The same thread may enter repeatedly, with one
// LeaveCriticalSection for each entry, made by that thread.
void EnterCriticalSection(LPCRITICAL_SECTION Section) { Section->Lock->Mutex.lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION Section) { Section->Lock->Mutex.unlock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION Section) { return Section->Lock->Mutex.try_lock() ? TRUE : FALSE; }

// No thread may be inside. Clearing the pointer makes a second delete harmless, but the section
// must be initialised again before use.
void DeleteCriticalSection(LPCRITICAL_SECTION Section) {
  if (!Section) return;
  delete Section->Lock;
  Section->Lock = nullptr;
}

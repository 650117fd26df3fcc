#pragma once
// Threads, events, mutexes (the named one is a lock file held with flock, so it dies with the
// process), waits, critical sections, sleeping and the tick counters.
#include <string>

#include "platform/core/errors.h"
#include "platform/core/windef.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
  LPVOID lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_IO_COMPLETION = 0xC0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x4;

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

// Milliseconds since an arbitrary start, in 32 bits that wrap after 49.7 days: differences
// are taken unsigned.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Moves GetTickCount (not GetTickCount64) by Bias milliseconds, so that tests can put the
// counter just before its wrap.
void SetTickCountBias(DWORD Bias);
void Sleep(DWORD Milliseconds);
// Returns WAIT_IO_COMPLETION when Alertable and queued user calls ran, 0 otherwise.
DWORD SleepEx(DWORD Milliseconds, BOOL Alertable);
// Runs at the start of every Sleep/SleepEx, on the sleeping thread: the window system puts
// what was drawn on the display there, so that a step of an animation is seen while it waits.
void SetBeforeSleepHook(void (*Hook)());

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID Parameter);
using PAPCFUNC = void (*)(ULONG_PTR Parameter);

HANDLE CreateThread(LPSECURITY_ATTRIBUTES Attributes, size_t StackSize, LPTHREAD_START_ROUTINE Start,
                    LPVOID Parameter, DWORD CreationFlags, DWORD* ThreadId);
// Returns the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE Thread);
BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// A pseudo-handle meaning "the calling thread" (for QueueUserAPC).
HANDLE GetCurrentThread();
// Queues Function for Thread; it runs when that thread waits alertably.
DWORD QueueUserAPC(PAPCFUNC Function, HANDLE Thread, ULONG_PTR Parameter);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES Attributes, BOOL ManualReset, BOOL InitialState, LPCSTR Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);

// A named mutex is visible to other processes of the same user: the first creator holds a
// lock file; CreateMutexA of an existing one returns a handle with ERROR_ALREADY_EXISTS, and
// OpenMutexA fails with ERROR_FILE_NOT_FOUND when nobody holds it. Waiting and ownership work
// between the threads of one process.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES Attributes, BOOL InitialOwner, LPCSTR Name);
HANDLE OpenMutexA(DWORD DesiredAccess, BOOL InheritHandle, LPCSTR Name);
// Why the lock file of the named mutex Name cannot be made or opened, naming the file (or its
// folder) and the reason; empty when it can. For a caller that cannot go on without the lock.
std::string NamedMutexProblem(LPCSTR Name);
BOOL ReleaseMutex(HANDLE Mutex);

DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds);
DWORD WaitForSingleObjectEx(HANDLE Object, DWORD Milliseconds, BOOL Alertable);
DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds);
DWORD WaitForMultipleObjectsEx(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds,
                               BOOL Alertable);

// Closes any handle of the layer (file, mapping, event, mutex, thread).
BOOL CloseHandle(HANDLE Object);

struct TCriticalSectionLock;
struct CRITICAL_SECTION {
  TCriticalSectionLock* Lock = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION Section);
void EnterCriticalSection(LPCRITICAL_SECTION Section);
void LeaveCriticalSection(LPCRITICAL_SECTION Section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION Section);
void DeleteCriticalSection(LPCRITICAL_SECTION Section);

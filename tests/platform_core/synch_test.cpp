/*
 * Checks the Windows-style tick counter, events, mutexes, threads, queued calls and critical
 * sections. Most tests create an object, wait on its handle with a short or zero timeout, change
 * its state from this or another thread and wait again. Zero timeouts probe a state without
 * blocking, while the long finite ones only keep a failure from hanging the run. Threads started
 * by a test are joined or waited for before the objects they use are closed.
 */
#include "platform/core/synch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TickCount, DifferencesAcrossTheWrapStayRight) {
  // Put the 32-bit counter half a second before its wrap and wait until it has wrapped: the
  // unsigned difference still measures the time that passed.
  SetTickCountBias(DWORD(0xFFFFFFFFu - 499u) - DWORD(GetTickCount64()));
  ULONGLONG start64 = GetTickCount64();
  DWORD start = GetTickCount();
  DWORD end = start;
  // The 32-bit value falls below its start only once it has wrapped. The 64-bit counter bounds the
  // loop at ten seconds in case that never happens.
  while (end >= start && GetTickCount64() - start64 < 10000) {
    Sleep(20);
    end = GetTickCount();
  }
  ULONGLONG elapsed64 = GetTickCount64() - start64;
  // The bias affects later readings of the counter too, so it is cleared before the assertion,
  // which would leave the test early on failure.
  SetTickCountBias(0);
  ASSERT_LT(end, start) << "the counter did not wrap";
  // Unsigned subtraction works modulo 2^32: from 0xFFFFFE0C, which is 500 before the wrap, to 10
  // it gives 510.
  DWORD elapsed = end - start;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LE(elapsed, DWORD(elapsed64) + 1);
  EXPECT_LT(elapsed, 10000u);
}

TEST(Events, AutoAndManualResetWithTimeouts) {
  // The second argument selects manual reset and the third the initial state, so this event starts
  // unset and the next one starts set.
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoReset = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  ULONGLONG before = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(manual, 60), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - before, 59u);

  // An auto-reset event lets exactly one wait through.
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);

  // A manual-reset event stays set until reset.
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  // Set from another thread while waiting.
  std::thread setter([&] {
    Sleep(30);
    SetEvent(autoReset);
  });
  // The waits above used up the initial signal, so only the setter thread can end this one.
  EXPECT_EQ(WaitForSingleObject(autoReset, 5000), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(manual);
  CloseHandle(autoReset);
}

TEST(Waits, MultipleObjectsAnyAndAll) {
  HANDLE events[3];
  // Manual reset matters here: a wait that succeeds does not clear the events, so those set
  // earlier still count in the later waits.
  for (auto& e : events) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);  // lowest index wins
  // Waiting for all needs event 0 as well, which is still unset, so two set events out of three
  // end in a timeout.
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 20), WAIT_TIMEOUT);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
  for (auto& e : events) CloseHandle(e);
}

TEST(Waits, BadHandlesFailWithoutCrashing) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  struct Case {
    HANDLE Handle;
  } cases[] = {{nullptr}, {INVALID_HANDLE_VALUE}, {event /* closed */}, {reinterpret_cast<HANDLE>(0x12345)}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(c.Handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(c.Handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(c.Handle));
  }
  HANDLE none[1] = {nullptr};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(0, none, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The value it stores and the code it returns are checked separately. The load and the store are
// two steps, which is enough because a single thread changes the value.
DWORD Doubler(LPVOID Parameter) {
  auto* value = static_cast<std::atomic<int>*>(Parameter);
  value->store(value->load() * 2);
  return 42;
}

TEST(Threads, SuspendedStartExitCodeAndWait) {
  std::atomic<int> value{21};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Doubler, &value, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);  // still suspended
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(value.load(), 21);
  // Returns the suspend count from before the call: 1 means that the thread was suspended once and
  // now runs.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(value.load(), 42);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // A finished thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(Mutexes, OwnershipIsRecursiveAndPerThread) {
  // The mutex is created already owned, and the wait below enters it a second time. It therefore
  // takes two releases to free it, and a third one fails.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // the owner enters again
  std::atomic<DWORD> other{0};
  std::thread([&] { other = WaitForSingleObject(mutex, 30); }).join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  // Stores 1 for success or the error code otherwise. GetLastError has to be called on this
  // thread, since the last error is kept per thread.
  std::thread([&] { other = ReleaseMutex(mutex) ? 1 : GetLastError(); }).join();
  EXPECT_EQ(other.load(), ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  std::thread([&] { other = WaitForSingleObject(mutex, 0); }).join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  CloseHandle(mutex);
}

// The parameter carries the address of a plain int. No atomic is needed because the call runs on
// the thread that queued it, inside its own wait.
void CountCall(ULONG_PTR Parameter) { ++*reinterpret_cast<int*>(Parameter); }

TEST(Threads, QueuedUserCallsRunInAlertableWaits) {
  int calls = 0;
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  ASSERT_TRUE(QueueUserAPC(CountCall, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(&calls)));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // not alertable: the call waits
  EXPECT_EQ(calls, 0);
  // Nothing sets the event, so the wait ends only because the queued call ran, and it returns a
  // code of its own for that.
  EXPECT_EQ(WaitForSingleObjectEx(event, 1000, TRUE), WAIT_IO_COMPLETION);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(QueueUserAPC(CountCall, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(&calls)));
  EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
  EXPECT_EQ(calls, 2);
  CloseHandle(event);
}

TEST(CriticalSections, TryEnterFromAnotherThread) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));  // recursive for the owner
  std::atomic<BOOL> other{TRUE};
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other.load());
  LeaveCriticalSection(&section);
  // The owner entered twice, so the section is free for the other thread only after this second
  // leave.
  LeaveCriticalSection(&section);
  std::thread([&] {
    other = TryEnterCriticalSection(&section);
    if (other) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(other.load());
  DeleteCriticalSection(&section);
}

}  // namespace

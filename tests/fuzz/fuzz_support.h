#pragma once
// What the fuzz targets share. Targets whose format is read from a file write each input to one
// file of the working folder (the CTest case and the long runs give each target a scratch folder).
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

inline std::string FuzzInputFile(const char* Extension) {
  return "fuzz-input-" + std::to_string(::getpid()) + Extension;
}

inline void FuzzWriteFile(const std::string& Path, const uint8_t* Data, size_t Size) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
}

// Stops the run with a message, so a broken promise of the code under test is a finding like a crash.
[[noreturn]] inline void FuzzFail(const std::string& Why) {
  std::fprintf(stderr, "fuzz target: %s\n", Why.c_str());
  std::abort();
}

// --- work in proportion to the input ---
//
// An input may take the processor time and the heap its size warrants, not more: a few hundred
// bytes that run for seconds or hold a gigabyte are a finding like a crash, long before the driver's
// or libFuzzer's absolute limits are reached. A target states its allowance once at the top of
// LLVMFuzzerTestOneInput:
//
//     FuzzBudget Budget(Size);                                 // the default allowance
//     FuzzBudget Budget(Size, {.MB = 64, .MBPerKB = 1.1});   // a format that may expand its input
//
// Time is the process's processor time (all threads, user and system), so a loaded machine does not
// make an input look slow. The heap is counted through the sanitizers' allocation hooks: the bytes
// held beyond those held when the input began, checked at every allocation, so the report shows the
// allocation that went over. Without a sanitizer runtime the peak resident size is checked when the
// input ends instead.

struct FuzzLimits {
  double Seconds = 2;       // processor seconds any input may take
  double SecondsPerKB = 0.02;
  double MB = 128;          // heap any input may hold at once, beyond what was held before it
  double MBPerKB = 0.25;
};

extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                                     void (*)(const volatile void*));
__attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void*);
__attribute__((weak)) void __sanitizer_print_stack_trace();
}

namespace fuzz_budget_detail {

inline std::atomic<int64_t> Held{0};       // heap bytes held now (by the hooks' count)
inline std::atomic<int64_t> Limit{0};      // the bytes Held may reach; 0 while no input runs
inline std::atomic<bool> Reported{false};

// Async-signal-safe and allocation-free: it runs inside an allocation hook or a signal handler.
[[noreturn]] inline void Stop(const char* What, double Used, double Allowed, size_t InputSize) {
  if (Reported.exchange(true)) ::_exit(5);
  char Line[256];
  const int N = std::snprintf(Line, sizeof Line,
                              "fuzz target: an input of %zu bytes %s (%.1f, allowed %.1f)\n", InputSize, What,
                              Used, Allowed);
  if (N > 0) (void)!::write(2, Line, size_t(N) < sizeof Line ? size_t(N) : sizeof Line - 1);
  if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
  std::abort();
}

inline size_t InputSize = 0;
inline double AllowedSeconds = 0;

inline void OnMalloc(const volatile void*, size_t Bytes) {
  const int64_t Now = Held.fetch_add(int64_t(Bytes), std::memory_order_relaxed) + int64_t(Bytes);
  const int64_t Cap = Limit.load(std::memory_order_relaxed);
  if (Cap != 0 && Now > Cap) {
    Limit.store(0);
    Stop("held too much heap memory, MB", double(Now) / 1048576.0, double(Cap) / 1048576.0, InputSize);
  }
}

inline void OnFree(const volatile void* P) {
  if (P && __sanitizer_get_allocated_size)
    Held.fetch_sub(int64_t(__sanitizer_get_allocated_size(P)), std::memory_order_relaxed);
}

inline void OnProcessorTime(int) {
  Stop("ran too long, processor seconds", AllowedSeconds, AllowedSeconds, InputSize);
}

inline bool HooksInstalled() {
  static const bool Installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                                __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return Installed;
}

// kB of a "VmHWM:"-style line of /proc/self/status; -1 when it cannot be read.
inline long StatusKb(const char* Key) {
  std::ifstream In("/proc/self/status");
  std::string Line;
  const size_t KeyLength = std::strlen(Key);
  while (std::getline(In, Line))
    if (Line.compare(0, KeyLength, Key) == 0) return std::strtol(Line.c_str() + KeyLength, nullptr, 10);
  return -1;
}

}  // namespace fuzz_budget_detail

class FuzzBudget {
 public:
  explicit FuzzBudget(size_t Size, const FuzzLimits& Limits = {}) {
    namespace d = fuzz_budget_detail;
    const double KB = double(Size) / 1024.0;
    d::InputSize = Size;
    d::AllowedSeconds = Limits.Seconds + Limits.SecondsPerKB * KB;
    FAllowedBytes = int64_t((Limits.MB + Limits.MBPerKB * KB) * 1048576.0);
    if (d::HooksInstalled()) {
      d::Limit.store(d::Held.load() + FAllowedBytes);
    } else {
      // The peak resident size starts again from the present one (Linux 4.0 and later).
      std::ofstream("/proc/self/clear_refs") << "5";
      FStartKb = d::StatusKb("VmRSS:");
    }
    std::signal(SIGPROF, d::OnProcessorTime);
    itimerval Timer{};
    Timer.it_value.tv_sec = time_t(d::AllowedSeconds);
    Timer.it_value.tv_usec = suseconds_t((d::AllowedSeconds - double(Timer.it_value.tv_sec)) * 1e6);
    ::setitimer(ITIMER_PROF, &Timer, nullptr);
  }
  ~FuzzBudget() {
    namespace d = fuzz_budget_detail;
    itimerval Off{};
    ::setitimer(ITIMER_PROF, &Off, nullptr);
    d::Limit.store(0);
    if (FStartKb >= 0) {
      const long PeakKb = d::StatusKb("VmHWM:");
      if (PeakKb - FStartKb > FAllowedBytes / 1024)
        d::Stop("raised the resident size too far, MB", double(PeakKb - FStartKb) / 1024.0,
                double(FAllowedBytes) / 1048576.0, d::InputSize);
    }
  }
  FuzzBudget(const FuzzBudget&) = delete;
  FuzzBudget& operator=(const FuzzBudget&) = delete;

 private:
  int64_t FAllowedBytes = 0;
  long FStartKb = -1;
};

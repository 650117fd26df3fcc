#pragma once
// What the fuzz targets share. Targets whose format is read from a file write each input to one
// file of the working folder (the CTest case and the long runs give each target a scratch folder).
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
// make an input look slow. The allowances are stated for the machine they were measured on; a slower
// machine gets them in proportion to its speed (FuzzMachineSlowness), never less than stated. The
// heap is counted through the sanitizers' allocation hooks: the bytes held beyond those held when the
// input began, checked at every allocation, so the report shows the allocation that went over.
// Without a sanitizer runtime (the Release build) only the time is checked; the driver's limit on
// the resident size stays.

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
inline constexpr int64_t NoLimit = INT64_MAX;
inline std::atomic<int64_t> Limit{NoLimit};  // the count Held may reach while an input runs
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
  if (Now > Cap) {
    Limit.store(NoLimit);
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

}  // namespace fuzz_budget_detail

// --- the machine's own speed ---
//
// Once per process, a fixed piece of the work the targets do most (small strings, an ordered map:
// allocation, copying and comparing, compiled and instrumented as the targets are) is timed a few
// times; the fastest run against the same work's time on the machine the allowances were measured
// on tells how much slower this one is. The fastest run is the one least disturbed by what else the
// machine does. The reference figures are the fastest of several runs on an 8-core AMD EPYC machine
// (December 2026), where the allowances were set.
namespace fuzz_budget_detail {

inline uint64_t ReferenceWork() {
  std::map<std::string, uint64_t> Map;
  uint64_t Key = 1;
  for (int I = 0; I < 20000; ++I) {
    Key = Key * 6364136223846793005ull + 1442695040888963407ull;
    Map[std::to_string(Key >> 20)] += uint64_t(I);
  }
  uint64_t Sum = 0;
  for (const auto& [Name, Value] : Map) Sum += Name.size() * Value + uint8_t(Name[0]);
  return Sum;
}

inline double ThreadSeconds() {
  timespec T{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr double ReferenceSeconds = 0.038;  // the sanitizer build (-O1)
#else
inline constexpr double ReferenceSeconds = 0.0085;  // the Release build
#endif

}  // namespace fuzz_budget_detail

// How many times slower than the reference machine this one does the targets' work (1 at least);
// FUZZ_MACHINE_SLOWNESS states it instead of measuring (a long run that knows its machine).
inline double FuzzMachineSlowness() {
  namespace d = fuzz_budget_detail;
  static const double Slowness = [] {
    if (const char* S = std::getenv("FUZZ_MACHINE_SLOWNESS"); S && std::atof(S) > 0) return std::max(1.0, std::atof(S));
    double Fastest = 1e9;
    volatile uint64_t Sink = 0;
    for (int Run = 0; Run < 5; ++Run) {
      const double Start = d::ThreadSeconds();
      Sink = Sink + d::ReferenceWork();
      Fastest = std::min(Fastest, d::ThreadSeconds() - Start);
    }
    return std::max(1.0, Fastest / d::ReferenceSeconds);
  }();
  return Slowness;
}

class FuzzBudget {
 public:
  explicit FuzzBudget(size_t Size, const FuzzLimits& Limits = {}) {
    namespace d = fuzz_budget_detail;
    const double KB = double(Size) / 1024.0;
    d::InputSize = Size;
    // A long run beside other work at the lowest priority shares its cores' caches and the
    // sanitizers' system calls with them; FUZZ_BUDGET_TIME_SCALE gives its inputs more time.
    static const double TimeScale = [] {
      const char* S = std::getenv("FUZZ_BUDGET_TIME_SCALE");
      const double V = S ? std::atof(S) : 1;
      return V >= 1 ? V : 1;
    }();
    d::AllowedSeconds = (Limits.Seconds + Limits.SecondsPerKB * KB) * TimeScale * FuzzMachineSlowness();
    if (d::HooksInstalled()) d::Limit.store(d::Held.load() + int64_t((Limits.MB + Limits.MBPerKB * KB) * 1048576.0));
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
    d::Limit.store(d::NoLimit);
  }
  FuzzBudget(const FuzzBudget&) = delete;
  FuzzBudget& operator=(const FuzzBudget&) = delete;
};

// --- mutations that know a format's numbers ---
//
// Byte mutations rarely turn a count, a length or a coordinate into the value that breaks a reader:
// 0, ±1, a type's limits, ±1e308, NaN, Inf, a huge count. A target names its format's numeric fields
// through one of the mutators below; LLVMFuzzerCustomMutator then makes half of the mutations byte
// mutations (libFuzzer's, or the driver's) and half writes of such values into those fields:
//
//     FUZZ_FIELD_MUTATOR(FuzzMutateTextNumbers)     // numbers written as text (scripts, INI files ...)
//     FUZZ_FIELD_MUTATOR(FuzzMutateBinaryIntegers)  // binary integers, at any offset and width
//     FUZZ_FIELD_MUTATOR(MyFormatMutator)           // bool MyFormatMutator(std::string&, FuzzRandom&)
//
// A field mutator changes Data in place and returns false when Data has no field it knows.

extern "C" size_t LLVMFuzzerMutate(uint8_t* Data, size_t Size, size_t MaxSize);

class FuzzRandom {
 public:
  explicit FuzzRandom(uint32_t Seed) : FState(uint64_t(Seed) * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return uint32_t(FState >> 11);
  }
  size_t Below(size_t N) { return N == 0 ? 0 : size_t(Next()) % N; }
  template <class T, size_t N>
  const T& Pick(const T (&Items)[N]) {
    return Items[Below(N)];
  }

 private:
  uint64_t FState;
};

// An integer for a field of Bytes bytes (1, 2, 4 or 8): zero, ±1, the signed and unsigned limits of
// that width and of the narrower ones, or their neighbours.
inline uint64_t FuzzBoundaryInteger(FuzzRandom& R, unsigned Bytes) {
  const unsigned Bits = 8 * (Bytes == 0 || Bytes > 8 ? 8 : Bytes);
  const unsigned Width = 8u << R.Below(4);  // the limits of 8, 16, 32 or 64 bits
  const unsigned W = Width < Bits ? Width : Bits;
  const uint64_t Max = W == 64 ? ~uint64_t(0) : (uint64_t(1) << W) - 1;
  const uint64_t SignedMax = Max >> 1;
  const uint64_t Values[] = {0, 1, 2, Max, Max - 1, SignedMax, SignedMax + 1, SignedMax - 1, Max >> 4, 10, 100, 1000};
  const int64_t Delta = int64_t(R.Below(3)) - 1;
  uint64_t V = R.Pick(Values) + (R.Below(4) == 0 ? uint64_t(Delta) : 0);
  if (Bits < 64) V &= (uint64_t(1) << Bits) - 1;
  return V;
}

inline void FuzzPutInteger(std::string& Data, size_t Offset, unsigned Bytes, uint64_t Value, bool BigEndian) {
  for (unsigned I = 0; I < Bytes && Offset + I < Data.size(); ++I)
    Data[Offset + I] = char(Value >> (8 * (BigEndian ? Bytes - 1 - I : I)));
}

// Numbers as a text reader meets them: integer and real limits, overflows, NaN, Inf, exponents.
inline const char* FuzzBoundaryNumberText(FuzzRandom& R) {
  static const char* const Texts[] = {
      "0", "-0", "1", "-1", "2", "255", "256", "-129", "32767", "-32768", "65535", "65536", "2147483647",
      "-2147483648", "2147483648", "-2147483649", "4294967295", "4294967296", "9223372036854775807",
      "-9223372036854775808", "18446744073709551616", "99999999999999999999999", "1e308", "-1e308", "1.7976931348623157e308",
      "1e309", "-1e309", "4.9e-324", "1e-320", "NaN", "nan", "Inf", "-Inf", "INF", "1.5", "-0.5", "0x7FFFFFFF",
      "$FFFFFFFF", "1E+2147483647"};
  return R.Pick(Texts);
}

// Replaces one number of a text (a run of digits, with its sign, point and exponent) by a boundary
// value; a text without numbers gets one at a random place.
inline bool FuzzMutateTextNumbers(std::string& Data, FuzzRandom& R) {
  std::vector<std::pair<size_t, size_t>> Numbers;
  for (size_t I = 0; I < Data.size();) {
    if (!std::isdigit(static_cast<unsigned char>(Data[I]))) {
      ++I;
      continue;
    }
    size_t Start = I, End = I;
    if (Start > 0 && (Data[Start - 1] == '-' || Data[Start - 1] == '+')) --Start;
    while (End < Data.size() && (std::isdigit(static_cast<unsigned char>(Data[End])) || Data[End] == '.' ||
                                 ((Data[End] == 'e' || Data[End] == 'E') && End + 1 < Data.size() &&
                                  (std::isdigit(static_cast<unsigned char>(Data[End + 1])) || Data[End + 1] == '-'))))
      End += (Data[End] == 'e' || Data[End] == 'E') ? 2 : 1;
    Numbers.emplace_back(Start, End - Start);
    I = End;
  }
  const std::string Value = FuzzBoundaryNumberText(R);
  if (Numbers.empty()) {
    Data.insert(R.Below(Data.size() + 1), Value);
  } else {
    const auto& [At, Length] = Numbers[R.Below(Numbers.size())];
    Data.replace(At, Length, Value);
  }
  return true;
}

// Writes a boundary integer of 1, 2, 4 or 8 bytes, in either byte order, at a random offset: for
// binary formats whose fields are not told apart.
inline bool FuzzMutateBinaryIntegers(std::string& Data, FuzzRandom& R) {
  if (Data.empty()) return false;
  const unsigned Bytes = 1u << R.Below(4);
  FuzzPutInteger(Data, R.Below(Data.size()), Bytes, FuzzBoundaryInteger(R, Bytes), R.Below(2) == 0);
  return true;
}

template <class FieldMutator>
size_t FuzzMutateWith(uint8_t* Data, size_t Size, size_t MaxSize, unsigned Seed, FieldMutator&& Mutate) {
  FuzzRandom R(Seed);
  if (R.Below(2) == 0) return LLVMFuzzerMutate(Data, Size, MaxSize);
  std::string D(reinterpret_cast<const char*>(Data), Size);
  if (!Mutate(D, R) || D.size() > MaxSize) return LLVMFuzzerMutate(Data, Size, MaxSize);
  std::memcpy(Data, D.data(), D.size());
  return D.size();
}

#define FUZZ_FIELD_MUTATOR(Mutator)                                                                             \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize, unsigned int Seed) { \
    return FuzzMutateWith(Data, Size, MaxSize, Seed, Mutator);                                                  \
  }

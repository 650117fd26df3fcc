// Runs a fuzz target without libFuzzer: every file of a corpus folder, then a bounded number of
// mutations of them (bit flips, byte changes, inserts, cuts, splices, and the target's own mutator
// of its format's numbers when it has one) from a fixed seed, so the
// sanitizer build checks the target within CI time. Long sessions use the libFuzzer build (see
// the README of tests/fuzz).
//
// An input that crashes, waits past the time limit or drives the process's memory past the
// limit is written to "<program>-failing-input" in the working folder, so it can be replayed
// (`<program> <file>` runs a single file as well as a folder).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVALIN_FUZZ_DRIVER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIN_FUZZ_DRIVER_ASAN 1
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize,
                                                                unsigned int Seed);

namespace {

// A hang is an input that waits rather than works: the targets' own budgets bound the processor
// time an input may take, so this wall-clock limit only tells waiting from working. When it runs
// out, an input that has used the processor meanwhile (a loaded machine gave it little) is given
// the same time again; one that has used next to none is a hang. FUZZ_DRIVER_SECONDS_PER_INPUT
// sets the limit.
unsigned FuzzDriverSecondsPerInput = 60;
// Processor time that shows an input working within one limit, and the process's processor time
// when the limit was last set.
constexpr long FuzzDriverWorkingCpuMs = 100;
long FuzzDriverCpuMsAtAlarm = 0;
constexpr long FuzzDriverMaxRssMb = 2048;

const std::string* FuzzDriverCurrent = nullptr;
char FuzzDriverDumpPath[4096];
long FuzzDriverRuns = 0;

// Async-signal-safe: "<Text><number>".
void FuzzDriverWriteCount(const char* Text, long Count) {
  char Digits[24];
  int N = 0;
  do {
    Digits[sizeof Digits - 1 - N++] = char('0' + Count % 10);
    Count /= 10;
  } while (Count > 0 && N < int(sizeof Digits));
  (void)!::write(2, Text, std::strlen(Text));
  (void)!::write(2, Digits + sizeof Digits - N, size_t(N));
}

// Async-signal-safe: writes the input being run and leaves.
void FuzzDriverDumpCurrent(const char* Why) {
  if (FuzzDriverCurrent) {
    const int fd = ::open(FuzzDriverDumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      const char* p = FuzzDriverCurrent->data();
      size_t left = FuzzDriverCurrent->size();
      while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
      }
      ::close(fd);
    }
  }
  ::write(2, Why, std::strlen(Why));
  FuzzDriverWriteCount(" after ", FuzzDriverRuns);
  ::write(2, " inputs; the input is in ", 25);
  ::write(2, FuzzDriverDumpPath, std::strlen(FuzzDriverDumpPath));
  ::write(2, "\n", 1);
}

// Async-signal-safe: the process's processor time (all threads), in milliseconds.
long FuzzDriverCpuMs() {
  timespec T{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return long(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

void FuzzDriverArmAlarm() {
  FuzzDriverCpuMsAtAlarm = FuzzDriverCpuMs();
  ::alarm(FuzzDriverSecondsPerInput);
}

extern "C" void FuzzDriverOnTimeout(int) {
  if (FuzzDriverCpuMs() - FuzzDriverCpuMsAtAlarm >= FuzzDriverWorkingCpuMs) {
    FuzzDriverArmAlarm();  // still working, only slowly
    return;
  }
  FuzzDriverDumpCurrent("fuzz driver: an input waited past the time limit without working");
  ::_exit(3);
}

// A long run stopped from outside (timeout(1)) says how far it got.
extern "C" void FuzzDriverOnTerm(int) {
  FuzzDriverWriteCount("fuzz driver: stopped after ", FuzzDriverRuns);
  (void)!::write(2, " inputs\n", 8);
  ::_exit(0);
}

extern "C" void FuzzDriverOnCrash(int Signal) {
  FuzzDriverDumpCurrent("fuzz driver: an input crashed the target");
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

void FuzzDriverRun(const std::string& Input) {
  FuzzDriverCurrent = &Input;
  FuzzDriverArmAlarm();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Input.data()), Input.size());
  ::alarm(0);
  rusage Usage{};
  ::getrusage(RUSAGE_SELF, &Usage);
  if (Usage.ru_maxrss / 1024 > FuzzDriverMaxRssMb) {
    FuzzDriverDumpCurrent("fuzz driver: an input drove memory past the limit");
    ::_exit(4);
  }
  FuzzDriverCurrent = nullptr;
  ++FuzzDriverRuns;
}

std::mt19937 FuzzDriverRng(12345);
const std::vector<std::string>* FuzzDriverCorpus = nullptr;

// A few bit flips, byte changes, inserts, cuts and splices with other corpus files.
void FuzzDriverMutateBytes(std::string& d) {
  auto& rng = FuzzDriverRng;
  const auto& corpus = *FuzzDriverCorpus;
  const int edits = 1 + int(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t pos = d.empty() ? 0 : rng() % d.size();
    switch (rng() % 6) {
      case 0: if (!d.empty()) d[pos] = char(d[pos] ^ (1 << (rng() % 8))); break;
      case 1: if (!d.empty()) d[pos] = char(rng()); break;
      case 2: d.insert(d.begin() + long(pos), char(rng())); break;
      case 3: if (!d.empty()) d.erase(pos, 1 + rng() % 16); break;
      case 4: d.resize(pos); break;
      default: {
        const std::string& o = corpus[rng() % corpus.size()];
        if (!o.empty()) d.insert(pos, o.substr(rng() % o.size(), 1 + rng() % 64));
      }
    }
  }
}

}  // namespace

// The sanitizers end the process through abort, so the handler above writes the input that did it
// (the environment's options still come on top of these).
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }

// What libFuzzer offers a target's custom mutator: the byte mutations.
extern "C" size_t LLVMFuzzerMutate(uint8_t* Data, size_t Size, size_t MaxSize) {
  std::string d(reinterpret_cast<const char*>(Data), Size);
  FuzzDriverMutateBytes(d);
  if (d.size() > MaxSize) d.resize(MaxSize);
  std::memcpy(Data, d.data(), d.size());
  return d.size();
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE [MUTATIONS]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  const std::string program = std::filesystem::path(argv[0]).filename().string();
  std::snprintf(FuzzDriverDumpPath, sizeof FuzzDriverDumpPath, "%s-failing-input", program.c_str());
  if (const char* Seconds = std::getenv("FUZZ_DRIVER_SECONDS_PER_INPUT"); Seconds && std::atoi(Seconds) > 0)
    FuzzDriverSecondsPerInput = unsigned(std::atoi(Seconds));
  ::signal(SIGALRM, FuzzDriverOnTimeout);
  ::signal(SIGTERM, FuzzDriverOnTerm);
  // The sanitizers report a fault and then abort; their own handlers of the other signals stay.
  ::signal(SIGABRT, FuzzDriverOnCrash);
#ifndef ORVALIN_FUZZ_DRIVER_ASAN
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, FuzzDriverOnCrash);
#endif

  std::vector<std::string> corpus;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(argv[1])) {
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
      if (e.is_regular_file()) files.push_back(e.path());
  } else {
    files.emplace_back(argv[1]);
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& c : corpus) FuzzDriverRun(c);
  const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
  FuzzDriverCorpus = &corpus;
  // Read through a variable: the target may or may not define it (the declaration above is weak).
  size_t (*volatile customMutator)(uint8_t*, size_t, size_t, unsigned int) = LLVMFuzzerCustomMutator;
  // How much a mutation may add: 64 KB in CTest; a long run gives the repetitions of a piece
  // room for 10^5 and 10^6 copies with FUZZ_DRIVER_ROOM (bytes), as libFuzzer's -max_len does.
  const char* roomText = std::getenv("FUZZ_DRIVER_ROOM");
  const size_t room = roomText && std::strtoul(roomText, nullptr, 10) > 0 ? std::strtoul(roomText, nullptr, 10) : 65536;
  for (long i = 0; i < mutations; ++i) {
    std::string d = corpus[FuzzDriverRng() % corpus.size()];
    if (customMutator) {
      // The target's own mutator (which may call LLVMFuzzerMutate below), with room to grow.
      const size_t size = d.size();
      d.resize(size + room);
      d.resize(customMutator(reinterpret_cast<uint8_t*>(d.data()), size, d.size(), FuzzDriverRng()));
    } else {
      FuzzDriverMutateBytes(d);
    }
    FuzzDriverRun(d);
  }
  std::printf("%zu corpus files and %ld mutations ran\n", corpus.size(), mutations);
  return 0;
}

// The log download over the simulated wire, seed after seed, on the simulated clock: how many
// downloads end exact, how many end in a failure that names its block (the proven beginning kept),
// how many leave a wrong byte under the log's name (none may), and what the download costs in
// requests a block. Three wires per model: the clean wire, the random wire (every fault of
// tests/support/devsim at once, a seed each: replies lost, doubled, late, cut short, another block's
// data at any distance, given twice, copies of any earlier reply, pauses) and a device that answers
// every request twice, each report 0-80 ms late (a seed each).
//
// Hand-run in a Release build: ORVALIN_PROOF_SEEDS=N seeds (100 when unset) from ORVALIN_PROOF_FIRST
// (1), ORVALIN_PROOF_MODELS=1,4,2 (the Selka, a Tarvo through the modem, the Morvin; all when unset),
// ORVALIN_PROOF_JOBS=J processes sharing the seeds (1; the link's clock, the virtual HID bus and the
// UI queue are the process's own, so the seeds run in processes of their own, not threads),
// ORVALIN_PROOF_LOG=flight|equal|tail (the log: filled as a flight, the seed's; every block 0xFF; the
// flight with its second half 0xFF, the erased tail a short flight leaves). A table row per model and
// wire goes to the standard output.
//
// ORVALIN_PROOF_EXAMPLE=N runs instead the README's example wire (the controller list's
// "selka:late=400:copies=5:lateping=3:lateone=4", two whole flight logs) with N draws of its lateness
// from ORVALIN_PROOF_FIRST: the listing, each log's download on the simulated clock and what one read
// a block would take there by the wire's mean lateness.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "controller/log_download.h"
#include "support/devsim/device_list.h"
#include "controller/link_fixture.h"

using namespace controller;
namespace fs = std::filesystem;

namespace {

uint32_t EnvNumber(const char* Name, uint32_t Default) {
  const char* V = std::getenv(Name);
  return V && *V ? uint32_t(std::strtoul(V, nullptr, 10)) : Default;
}

std::vector<uint8_t> ReadAll(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

enum class TWire { Clean, Random, TwiceLate };
const char* WireName(TWire W) {
  return W == TWire::Clean ? "clean" : W == TWire::Random ? "random wire" : "every reply twice, 0-80 ms late";
}

struct TTally {
  int Exact = 0, Named = 0, Wrong = 0;
  uint64_t Requests = 0, Blocks = 0, Pings = 0;
  std::string WrongSeeds;
};

class LogProofBench : public LinkFixture {
protected:
  void SetUp() override {
    LinkFixture::SetUp();
    Clock.MomentsOnlyForQueuedCalls(true);
    Dir = fs::temp_directory_path() / ("orvalin-proof-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    LinkFixture::TearDown();
  }
  // One download of a 24-page log (123 blocks) from Model over Wire with Seed.
  void Run(int Model, TWire W, uint32_t Seed, TTally& T) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(Model, {24});
    auto& Bytes = Ctl->Logs[0].Bytes;
    const std::string Log = std::getenv("ORVALIN_PROOF_LOG") ? std::getenv("ORVALIN_PROOF_LOG") : "";
    devsim::FillLikeALog(Bytes, Seed);
    if (Log == "equal") std::fill(Bytes.begin(), Bytes.end(), uint8_t(0xFF));
    if (Log == "tail") std::fill(Bytes.begin() + std::ptrdiff_t(Bytes.size() / 2), Bytes.end(), uint8_t(0xFF));
    Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
    Settle();
    TLogDownloader D;
    TLogCallbacks C;
    if (!Worker([&] { return D.ListLogFiles(*Wire, C); }) || D.LogFileTable.size() != 1) {
      ++T.Named;  // (the listing runs on the clean wire: never)
      return;
    }
    if (W == TWire::Random) Ctl->Wire.Seed = Seed;
    if (W == TWire::TwiceLate) Ctl->TwiceLateMs = 80, Ctl->TwiceSeed = Seed;
    Ctl->Requests.clear();
    const bool Ok = Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), C); }, true,
                           std::chrono::seconds(900));
    std::vector<uint8_t> Want = Ctl->Logs[0].Bytes;
    const size_t Size = Want.size();
    Want.resize((Size + 49) / 50 * 50);
    std::copy(Ctl->LogTail.begin(), Ctl->LogTail.begin() + std::ptrdiff_t(Want.size() - Size),
              Want.begin() + std::ptrdiff_t(Size));
    const std::string Name = LogFileShortName(1, Model == 4);
    const fs::path Final = Dir / Name, Kept = Dir / (Name.substr(0, Name.size() - 4) + ".incomplete.log");
    bool Wrong = false;
    if (fs::exists(Final)) Wrong = ReadAll(Final) != Want;
    if (fs::exists(Kept)) {
      const auto Part = ReadAll(Kept);
      Wrong = Wrong || Part.size() > Want.size() || !std::equal(Part.begin(), Part.end(), Want.begin());
    }
    if (Wrong) {
      ++T.Wrong;
      T.WrongSeeds += " " + std::to_string(Seed);
    } else {
      Ok ? ++T.Exact : ++T.Named;
    }
    T.Requests += Ctl->Requests.size();
    for (const auto& Q : Ctl->Requests) T.Pings += Q[4] == 8 && Q[5] == 1;
    T.Blocks += Want.size() / 50;
    fs::remove(Final);
    fs::remove(Kept);
  }
  fs::path Dir;
};

// A process of the bench's own, with the seeds First + Job, First + Job + Jobs, ... below First + Seeds
// (ORVALIN_PROOF_JOB set): its tallies as lines of numbers, one a model and wire.
void PrintTally(int Model, int W, const TTally& T) {
  std::printf("tally %d %d %d %d %d %" PRIu64 " %" PRIu64 " %" PRIu64 "%s\n", Model, W, T.Exact, T.Named, T.Wrong,
              T.Requests, T.Blocks, T.Pings, T.WrongSeeds.c_str());
}

TEST_F(LogProofBench, ExactNamedWrongAndRequestsABlock) {
  if (EnvNumber("ORVALIN_PROOF_EXAMPLE", 0)) GTEST_SKIP() << "the example wire runs instead";
  const uint32_t Seeds = EnvNumber("ORVALIN_PROOF_SEEDS", 100), First = EnvNumber("ORVALIN_PROOF_FIRST", 1);
  const uint32_t Jobs = std::max<uint32_t>(1, EnvNumber("ORVALIN_PROOF_JOBS", 1));
  const char* JobText = std::getenv("ORVALIN_PROOF_JOB");
  const bool Child = JobText && *JobText;
  const uint32_t Job = Child ? EnvNumber("ORVALIN_PROOF_JOB", 0) : 0;
  std::vector<int> Models = {1, 4, 2};
  if (const char* M = std::getenv("ORVALIN_PROOF_MODELS"); M && *M) {
    Models.clear();
    std::stringstream S(M);
    for (std::string Part; std::getline(S, Part, ',');) Models.push_back(std::atoi(Part.c_str()));
  }
  const TWire Wires[] = {TWire::Clean, TWire::Random, TWire::TwiceLate};
  std::map<std::pair<int, int>, TTally> Tallies;
  if (Child || Jobs == 1) {
    for (int Model : Models)
      for (TWire W : Wires) {
        TTally& T = Tallies[{Model, int(W)}];
        const uint32_t Count = W == TWire::Clean ? 1 : Seeds;
        for (uint32_t i = Job; i < Count; i += Jobs) Run(Model, W, First + i, T);
        if (Child) PrintTally(Model, int(W), T);
      }
    if (Child) return;
  } else {
    // the same program again, once a job, each with its share of the seeds
    std::vector<FILE*> Pipes;
    for (uint32_t j = 0; j < Jobs; ++j) {
      const std::string Command = "ORVALIN_PROOF_JOB=" + std::to_string(j) + " /proc/" + std::to_string(getpid()) +
                                  "/exe --gtest_filter=LogProofBench.* 2>/dev/null";
      Pipes.push_back(popen(Command.c_str(), "r"));
    }
    for (FILE* P : Pipes) {
      char Line[4096];
      while (P && std::fgets(Line, sizeof Line, P)) {
        int Model, W, Used = 0;
        TTally Part;
        if (std::sscanf(Line, "tally %d %d %d %d %d %" SCNu64 " %" SCNu64 " %" SCNu64 "%n", &Model, &W, &Part.Exact,
                        &Part.Named, &Part.Wrong, &Part.Requests, &Part.Blocks, &Part.Pings, &Used) < 8)
          continue;
        TTally& T = Tallies[{Model, W}];
        T.Exact += Part.Exact, T.Named += Part.Named, T.Wrong += Part.Wrong;
        T.Requests += Part.Requests, T.Blocks += Part.Blocks, T.Pings += Part.Pings;
        std::string Rest = Line + Used;
        while (!Rest.empty() && (Rest.back() == '\n' || Rest.back() == '\r')) Rest.pop_back();
        T.WrongSeeds += Rest;
      }
      EXPECT_EQ(P ? pclose(P) : -1, 0) << "a job of the bench failed";
    }
  }
  std::printf("| model | wire | seeds | exact | named | wrong | requests a block | of them pings |\n"
              "|---|---|---|---|---|---|---|---|\n");
  for (int Model : Models) {
    const char* ModelName = Model == 1 ? "Selka" : Model == 4 ? "Tarvo" : "Morvin";
    for (TWire W : Wires) {
      const TTally& T = Tallies[{Model, int(W)}];
      std::printf("| %s | %s | %d | %d | %d | %d | %.2f | %.2f |%s\n", ModelName, WireName(W),
                  T.Exact + T.Named + T.Wrong, T.Exact, T.Named, T.Wrong,
                  T.Blocks ? double(T.Requests) / double(T.Blocks) : 0.0,
                  T.Blocks ? double(T.Pings) / double(T.Blocks) : 0.0,
                  T.WrongSeeds.empty() ? "" : (" wrong seeds:" + T.WrongSeeds).c_str());
      EXPECT_EQ(T.Wrong, 0) << ModelName << ", " << WireName(W);
    }
  }
}

// The README's example wire, a draw of its lateness a row: whole logs, each byte for byte.
TEST_F(LogProofBench, TheExampleWireAgainstOneReadABlock) {
  const uint32_t Draws = EnvNumber("ORVALIN_PROOF_EXAMPLE", 0), First = EnvNumber("ORVALIN_PROOF_FIRST", 1);
  if (!Draws) GTEST_SKIP() << "ORVALIN_PROOF_EXAMPLE unset";
  const char* List = "selka:late=400:copies=5:lateping=3:lateone=4";
  std::printf("| draw | listing s | log s | one read a block s | times | requests a block | of them pings |\n"
              "|---|---|---|---|---|---|---|\n");
  double SumTimes = 0;
  for (uint32_t Draw = First; Draw < First + Draws; ++Draw) {
    TearDown();
    SetUp();
    const devsim::TDeviceList Plugged = devsim::PlugDeviceList(*Bench, List, 2);
    const auto Ctl = Plugged.Devices.at(0)->Controller();
    Ctl->JitterSeed = Draw;
    Ctl->LateSeed = Draw;
    Settle();
    TLogDownloader D;
    TLogCallbacks C;
    uint64_t Start = Clock.Now();
    ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, C); }, true, std::chrono::seconds(900)));
    ASSERT_EQ(D.LogFileTable.size(), 2u);
    const double Listing = double(Clock.Now() - Start) / 1000.0;
    // one read a block: the clean wire's exchange and the wire's mean lateness
    const double MeanLateMs = Ctl->JitterMs / 2.0 + (Ctl->LateOneIn ? double(Ctl->LateOneInMs) / Ctl->LateOneIn : 0.0);
    for (size_t i = 0; i < 2; ++i) {
      std::vector<bool> Selected(2);
      Selected[i] = true;
      Ctl->Requests.clear();
      Start = Clock.Now();
      ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, Selected, Dir.string(), C); }, true,
                         std::chrono::seconds(3600)));
      const double Took = double(Clock.Now() - Start) / 1000.0;
      std::vector<uint8_t> Want = Ctl->Logs[i].Bytes;
      const size_t Blocks = (Want.size() + 49) / 50;
      const fs::path Saved = Dir / LogFileShortName(Ctl->Logs[i].Number, Ctl->Logs[i].Tlog);
      auto Got = ReadAll(Saved);
      Got.resize(Want.size());
      EXPECT_EQ(Got, Want) << "draw " << Draw << ", log " << i;
      fs::remove(Saved);
      const double OneRead = double(Blocks) * MeanLateMs / 1000.0;
      uint64_t Pings = 0;
      for (const auto& Q : Ctl->Requests) Pings += Q[4] == 8 && Q[5] == 1;
      SumTimes += Took / OneRead;
      std::printf("| %u | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f |\n", Draw, i ? 0.0 : Listing, Took, OneRead,
                  Took / OneRead, double(Ctl->Requests.size()) / double(Blocks), double(Pings) / double(Blocks));
      std::fflush(stdout);
    }
  }
  std::printf("mean: %.2f times one read a block\n", SumTimes / (2.0 * Draws));
}

}  // namespace

// The controller link against its protocol floor, with the simulated devices: a full Tarvo
// settings read and write through the radio modem, a listing of 10 logs and a 1 MB download
// from a Selka. The floor of each is what its own request sequence costs when the device
// answers within one USB frame: the sequence's pauses plus one poll interval (5 ms) an
// exchange (the first poll comes right after the request, too early for any reply; the next
// one, a poll interval later, finds it). Counters: floor_ms, and over_floor_pct, how far the
// measured time lies above the floor (goal: at most 10 %).
//
// Argument 0: the cautious device, which keeps its last report readable until the new
// reply is ready; argument 1: the device that clears its report when it takes a request.
// Both get only the sequence's own requests (counter requests); polls counts the feature
// reports read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controller/hid_controller.h"
#include "controller/link.h"
#include "controller/log_download.h"
#include "controller/settings_coding.h"
#include "controller/settings_exchange.h"
#include "controller/ui_dispatch.h"
#include "support/devsim/devsim.h"

namespace {

constexpr double LinkPollMs = 5;  // the pause between two polls of a feature report

// A simulated device plugged in and claimed by the link, as the main window claims it.
struct TLinkBench {
  devsim::TSimBench Sim;
  controller::TLink Wire;
  controller::THidDeviceController Hid;
  controller::TDeviceLink Link{Hid, Wire};
  std::shared_ptr<devsim::TSimDevice> Device;

  TLinkBench(bool Modem, std::shared_ptr<devsim::TSimController> C, bool ClearsReply) {
    // the link's own steady clock, as in the program
    controller::SetLinkTimeScale(1.0);
    controller::SetLinkClock(nullptr, nullptr);
    Device = Modem ? Sim.PlugModem(std::move(C)) : Sim.PlugSelka(std::move(C));
    Device->ClearsReply = ClearsReply;
    Device->ReplyDelayMs = 1;  // one USB frame
    controller::PumpUiQueue();
    Link.tmrFindDeviceTimer();
    controller::PumpUiQueue();
  }
  // Counts from here on: what the set-up sent is not the operation's.
  void StartCounting() {
    Device->Controller()->Requests.clear();
    Device->FeatureReads = 0;
  }
};

double MsSince(std::chrono::steady_clock::time_point T0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
}

void ReportFloor(benchmark::State& State, double FloorMs, double TotalMs, const TLinkBench& B) {
  double Mean = TotalMs / double(State.iterations());
  // requests on the wire per operation (the sequence's own and any the link adds)
  State.counters["polls"] = double(B.Device->FeatureReads.load()) / double(State.iterations());
  State.counters["requests"] = double(B.Device->Controller()->Requests.size()) / double(State.iterations());
  State.counters["floor_ms"] = FloorMs;
  State.counters["measured_ms"] = Mean;
  State.counters["over_floor_pct"] = (Mean / FloorMs - 1) * 100;
}

controller::TSettingsCallbacks QuietSettings(controller::TSettingsValues& Values, bool& Failed) {
  controller::TSettingsCallbacks C;
  C.Message = [](const std::string&) {};
  C.Status = [&Failed](bool Ok, const std::string&) { Failed = Failed || !Ok; };
  C.BlockRead = [&Values](int, const controller::TSettingsValues& V, const std::vector<std::string>&) {
    for (auto& [K, X] : V) Values[K] = X;
  };
  C.BlockValues = [&Values](int) { return Values; };
  return C;
}

// The three Tarvo blocks read or written through the modem, each run timed.
void RunTarvoSettings(benchmark::State& State, bool (*Job)(controller::TLink&, const controller::TSettingsCallbacks&),
                      double FloorMs) {
  TLinkBench B(true, devsim::MakeController(4), State.range(0) != 0);
  std::vector<const controller::TSettingsBlock*> Blocks = {&controller::TarvoBlock(1), &controller::TarvoBlock(2),
                                                            &controller::TarvoBlock(3)};
  controller::TSettingsValues Values = controller::DefaultSettings(Blocks);
  bool Failed = false;
  double Total = 0;
  B.StartCounting();
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    Job(B.Wire, QuietSettings(Values, Failed));
    Total += MsSince(T0);
  }
  if (Failed) State.SkipWithError("the exchange failed");
  ReportFloor(State, FloorMs, Total, B);
}

// Three blocks, 10 ms between them.
void BM_TarvoSettingsRead(benchmark::State& State) {
  RunTarvoSettings(State, controller::ReadTarvoSettings, 3 * LinkPollMs + 2 * 10);
}
BENCHMARK(BM_TarvoSettingsRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// Three blocks, each 100 ms after its data is taken, 50 ms between them.
void BM_TarvoSettingsWrite(benchmark::State& State) {
  RunTarvoSettings(State, controller::WriteTarvoSettings, 3 * (100 + LinkPollMs) + 2 * 50);
}
BENCHMARK(BM_TarvoSettingsWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

controller::TLogCallbacks QuietLog(bool& Failed) {
  controller::TLogCallbacks C;
  C.Message = [&Failed](const std::string& S) { Failed = Failed || S.find("Ошибка") != std::string::npos; };
  C.ShowStatus = [](bool, const std::string&) {};
  C.HideStatus = [] {};
  C.Gauge = [](int) {};
  C.Progress = [](int) {};
  C.ClearList = [] {};
  C.AddItem = [](const std::string&) {};
  C.Connected = [] {};
  C.Disconnected = [] {};
  return C;
}

// The summary, 50 ms, then each file's entry with 50 ms between two files, and 50 ms at the end.
// Downloads the listed log into Folder at every iteration (the folder emptied, untimed, after
// each), then removes the folder: the milliseconds the downloads took in all.
double TimeDownloads(benchmark::State& State, controller::TLink& Link, controller::TLogDownloader& D,
                     const char* Folder, bool& Failed) {
  double Total = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    Failed = !D.DownloadLogFiles(Link, {true}, Folder, QuietLog(Failed)) || Failed;
    Total += MsSince(T0);
    State.PauseTiming();
    for (auto& E : std::filesystem::directory_iterator(Folder)) std::filesystem::remove(E.path());
    State.ResumeTiming();
  }
  std::filesystem::remove_all(Folder);
  if (Failed) State.SkipWithError("the download failed");
  return Total;
}

void BM_LogListing10Files(benchmark::State& State) {
  constexpr int Files = 10;
  TLinkBench B(false, devsim::MakeController(1, std::vector<int>(Files, 4)), State.range(0) != 0);
  controller::TLogDownloader D;
  bool Failed = false;
  double Total = 0;
  B.StartCounting();
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    Failed = !D.ListLogFiles(B.Wire, QuietLog(Failed)) || int(D.LogFileTable.size()) != Files || Failed;
    Total += MsSince(T0);
  }
  if (Failed) State.SkipWithError("the listing failed");
  ReportFloor(State, LinkPollMs + 50 + Files * LinkPollMs + (Files - 1) * 50 + 50, Total, B);
}
BENCHMARK(BM_LogListing10Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One 1 MB log (4096 pages), 50 bytes an exchange and no pauses of its own.
void BM_LogDownload1MB(benchmark::State& State) {
  constexpr int Pages = 4096;
  TLinkBench B(false, devsim::MakeController(1, {Pages}), State.range(0) != 0);
  controller::TLogDownloader D;
  bool Failed = false;
  if (!D.ListLogFiles(B.Wire, QuietLog(Failed)) || D.LogFileTable.size() != 1) {
    State.SkipWithError("the listing failed");
    return;
  }
  char Folder[] = "/tmp/controller_link_bench-XXXXXX";
  if (!::mkdtemp(Folder)) {
    State.SkipWithError("no folder for the download");
    return;
  }
  const int Blocks = (Pages * 256 + 49) / 50;
  B.StartCounting();
  const double Total = TimeDownloads(State, B.Wire, D, Folder, Failed);
  ReportFloor(State, Blocks * LinkPollMs, Total, B);
}
BENCHMARK(BM_LogDownload1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A flight log of 1,465 blocks (286 pages) from each model over its own path, no fault: the
// Selka on USB, a Tarvo through the radio modem (both feature reports) and the Morvin (input
// reports, which come on the device's read thread and are handed on at once here). Argument:
// the model (1 Selka, 4 Tarvo, 2 Morvin). The floor is one poll interval a block for feature
// reports and the simulated device's 3 ms for input reports.
void BM_LogDownloadPerModel(benchmark::State& State) {
  constexpr int Pages = 286;
  const int Model = int(State.range(0));
  controller::SetUiDispatcher([](controller::TUiCall C) { C(); }, [](controller::TUiCall C) { C(); });
  devsim::TSimBench Sim;
  controller::TLink Wire;
  controller::THidDeviceController Hid;
  controller::TDeviceLink Link{Hid, Wire};
  controller::SetLinkTimeScale(1.0);
  controller::SetLinkClock(nullptr, nullptr);
  auto Ctl = devsim::MakeController(Model, {Pages});
  auto Device = Model == 1 ? Sim.PlugSelka(Ctl) : Model == 4 ? Sim.PlugModem(Ctl) : Sim.PlugMorvin(Ctl);
  Device->ReplyDelayMs = 1;
  controller::PumpUiQueue();
  Link.tmrFindDeviceTimer();
  controller::PumpUiQueue();
  controller::TLogDownloader D;
  bool Failed = false;
  char Folder[] = "/tmp/controller_link_bench-XXXXXX";
  if (!D.ListLogFiles(Wire, QuietLog(Failed)) || D.LogFileTable.size() != 1 || !::mkdtemp(Folder)) {
    State.SkipWithError("the listing failed");
    controller::SetUiDispatcher(nullptr, nullptr);
    return;
  }
  const int Blocks = (Pages * 256 + 49) / 50;
  Ctl->Requests.clear();
  Device->FeatureReads = 0;
  const double Total = TimeDownloads(State, Wire, D, Folder, Failed);
  double Mean = Total / double(State.iterations());
  double FloorMs = Blocks * (Model == 2 ? 3.0 : LinkPollMs);
  State.counters["requests"] = double(Ctl->Requests.size()) / double(State.iterations());
  State.counters["floor_ms"] = FloorMs;
  State.counters["measured_ms"] = Mean;
  State.counters["over_floor_pct"] = (Mean / FloorMs - 1) * 100;
  Sim.Unplug(Device);
  controller::PumpUiQueue();
  controller::SetUiDispatcher(nullptr, nullptr);
}
BENCHMARK(BM_LogDownloadPerModel)->Arg(1)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

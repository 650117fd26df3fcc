// How long the message loop is kept from its next message while the controller windows work
// through the simulated devices: the Tarvo settings window sets up the modem, connects with its
// pings, reads and writes the three blocks; the log window lists and downloads a 64 KB log
// from a Selka. The windows run on the headless screen with the program's skin, the link on its
// own steady clock, the workers reaching the windows through TThread::Synchronize as in the
// program. The loop is the program's (synchronised calls, one message, the link's queued calls);
// the user's clicks are handled as the loop would handle their messages.
//
// A probe thread posts a message to the UI thread, waits until the loop has taken it, and posts
// the next one a millisecond later: how long a probe waited is how long a user's input would
// have waited, wherever the thread was (also inside a handler that lets pending messages run).
// Counters: max_gap_ms, the longest wait of a probe while the settings are read and written or
// the log is downloaded (goal: at most 50 ms); setup_gap_ms, the same before (the window's
// first paint, the modem set-up and the pings, the listing); longest_handler_ms, the longest
// user's click handled, messages run in between included; longest_pass_ms, the longest pass
// of the loop itself during the measured part (a synchronised call of a worker, a timer, a
// paint); probes. A wait far above longest_pass_ms is the system not running the thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "classlib/forms.h"
#include "classlib/threads.h"
#include "controller/hid_controller.h"
#include "controller/link.h"
#include "controller/windows/link_window.h"
#include "controller/windows/log_download_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_manager.h"
#include "support/devsim/devsim.h"
#include "support/screen/program_screen.h"

namespace {

using LoopClock = std::chrono::steady_clock;

constexpr UINT kProbeMessage = WM_APP + 0x3A1;

// Posts probe messages to the UI thread one at a time and keeps the longest wait.
class TLoopProbe {
public:
  explicit TLoopProbe(DWORD UiThread) : FUiThread(UiThread) {
    Application->OnMessage = [this](MSG& M, bool& Handled) {
      if (M.message != kProbeMessage) return;
      Handled = true;
      double Waited = std::chrono::duration<double, std::milli>(LoopClock::now() - FPostedAt.load()).count();
      double Max = FMaxMs.load();
      while (Waited > Max && !FMaxMs.compare_exchange_weak(Max, Waited)) {
      }
      ++FProbes;
      FTaken = true;
    };
    FThread = std::thread([this] { Run(); });
  }
  ~TLoopProbe() {
    FStop = true;
    FThread.join();
    Application->OnMessage = nullptr;
  }
  // The longest wait so far, and from now on a new count.
  double TakeMax() { return FMaxMs.exchange(0); }
  int Probes() const { return FProbes; }

private:
  void Run() {
    while (!FStop) {
      FTaken = false;
      FPostedAt = LoopClock::now();
      PostThreadMessageA(FUiThread, kProbeMessage, 0, 0);
      while (!FTaken && !FStop) std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  DWORD FUiThread;
  std::atomic<bool> FStop{false}, FTaken{false};
  std::atomic<LoopClock::time_point> FPostedAt{};
  std::atomic<double> FMaxMs{0};
  std::atomic<int> FProbes{0};
  std::thread FThread;
};

// The program's windows and link on a headless screen, with the simulated devices.
struct TWindowsOnScreen {
  std::unique_ptr<skin::TkSkinManager> Skin;
  std::unique_ptr<devsim::TSimBench> Sim;
  controller::TLink Wire;
  std::unique_ptr<controller::THidDeviceController> Hid;
  std::unique_ptr<controller::TDeviceLink> Link;
  double LongestHandlerMs = 0, LongestPassMs = 0, SetupGapMs = 0;
  std::unique_ptr<TLoopProbe> Probe;

  TWindowsOnScreen() {
    controller::SetLinkTimeScale(1.0);
    controller::SetLinkClock(nullptr, nullptr);
    Skin = orvalin_support::StartProgramScreen(1280, 1024);
    Sim = std::make_unique<devsim::TSimBench>();
    controller::InstallUiDispatcher(nullptr);  // the loop below runs the queued calls
    controller::WindowHost().ConnectionLine = [](const std::string&) {};
    Hid = std::make_unique<controller::THidDeviceController>();
    Link = std::make_unique<controller::TDeviceLink>(*Hid, Wire);
    Probe = std::make_unique<TLoopProbe>(GetCurrentUiThreadId());
  }
  ~TWindowsOnScreen() {
    Probe.reset();
    DoneApplication();  // the windows wait for their workers
    PumpMessagesUntilIdle();
    Link.reset();
    Hid.reset();
    controller::RemoveUiDispatcher();
    controller::WindowHost() = {};
    Sim.reset();
    Skin.reset();
    SetLayoutProvider(nullptr);
  }
  // One pass of the program's message loop, timed when it handled something.
  void Pass() {
    auto T0 = LoopClock::now();
    bool Worked = CheckSynchronize();
    MSG M;
    Worked = Application->ProcessMessage(M) || Worked;
    Worked = controller::RunDeferredUiCalls() > 0 || Worked;
    if (!Worked) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return;
    }
    LongestPassMs = std::max(LongestPassMs, std::chrono::duration<double, std::milli>(LoopClock::now() - T0).count());
  }
  // What the loop runs for a message of the user's (a click): timed as a pass.
  template <class F>
  void UserMessage(F Handler) {
    auto T0 = LoopClock::now();
    Handler();
    LongestHandlerMs = std::max(LongestHandlerMs, std::chrono::duration<double, std::milli>(LoopClock::now() - T0).count());
  }
  // Runs the loop until Done holds; false when that takes longer than Seconds.
  template <class F>
  bool LoopUntil(F Done, int Seconds = 60) {
    auto Until = LoopClock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
      if (LoopClock::now() > Until) return false;
      Pass();
    }
    return true;
  }
  // The main window's device search, as its timer runs it.
  void FindDevice() {
    LoopUntil([] { return true; });
    for (int i = 0; i < 20; ++i) Pass();
    Link->tmrFindDeviceTimer();
  }
  // What the loop did so far was the set-up.
  void SetupDone() {
    SetupGapMs = Probe->TakeMax();
    LongestPassMs = 0;
  }
  void Report(benchmark::State& State, double Ms) {
    State.SetIterationTime(Ms / 1000);
    State.counters["max_gap_ms"] = Probe->TakeMax();
    State.counters["setup_gap_ms"] = SetupGapMs;
    State.counters["longest_handler_ms"] = LongestHandlerMs;
    State.counters["longest_pass_ms"] = LongestPassMs;
    State.counters["probes"] = Probe->Probes();
  }
};

int RequestsOf(const devsim::TSimController& C, uint8_t Command) {
  int N = 0;
  for (const auto& R : C.Requests) N += R.size() > 5 && R[1] == 3 && R[4] == Command;
  return N;
}

// The Tarvo settings window: the modem plugged in and set up, the connect button, seven
// pings, then a read and a write of the three blocks.
void BM_LoopGapTarvoSettings(benchmark::State& State) {
  for (auto _ : State) {
    TWindowsOnScreen S;
    auto* W = new TForm6(Application, S.Wire);
    W->BindLinkHooks(S.Link->Hooks);
    S.UserMessage([W] { W->Show(); });
    auto Tarvo = devsim::MakeController(4);
    auto T0 = LoopClock::now();
    S.Sim->PlugModem(Tarvo)->ReplyDelayMs = 1;
    S.FindDevice();
    bool Ok = S.LoopUntil([W] { return W->LinkState == tlModem && !W->Busy; });
    S.UserMessage([W] { W->kButton1->Click(); });
    Ok = Ok && S.LoopUntil([&S] { return S.Wire.ControllerConnected.load(); });
    S.SetupDone();
    S.UserMessage([W] { W->btnReadSett->Click(); });
    Ok = Ok && S.LoopUntil([&] { return RequestsOf(*Tarvo, 1) >= 3 && W->PendingOperation == 0 && !W->Busy; });
    S.UserMessage([W] { W->btnWriteSett->Click(); });
    Ok = Ok && S.LoopUntil([&] { return RequestsOf(*Tarvo, 2) >= 3 && W->PendingOperation == 0 && !W->Busy; });
    double Ms = std::chrono::duration<double, std::milli>(LoopClock::now() - T0).count();
    if (!Ok) State.SkipWithError("the window did not get through its read and write");
    S.Report(State, Ms);
  }
}
BENCHMARK(BM_LoopGapTarvoSettings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The log window: a Selka's one log of 64 KB listed at the window's show and downloaded.
void BM_LoopGapLogDownload(benchmark::State& State) {
  char Folder[] = "/tmp/controller_loop_bench-XXXXXX";
  if (!::mkdtemp(Folder)) {
    State.SkipWithError("no folder for the download");
    return;
  }
  for (auto _ : State) {
    TWindowsOnScreen S;
    auto* F = new TForm5(Application, S.Wire);
    F->BindLinkHooks(S.Link->Hooks);
    F->ChooseFolder = [&Folder](std::string& Into) {
      Into = Folder;
      return true;
    };
    auto Selka = S.Sim->PlugSelka(devsim::MakeController(1, {256}));
    Selka->ReplyDelayMs = 1;
    auto T0 = LoopClock::now();
    S.FindDevice();
    S.UserMessage([F] { F->Show(); });
    bool Ok = S.LoopUntil([F] { return F->ListView1->Items()->Count() == 1 && !F->WorkerRunning(); });
    S.SetupDone();
    if (Ok) {
      S.UserMessage([F] { F->ListView1->Items()->Item(0)->SetSelected(true); });
      S.UserMessage([F] { F->Button6->Click(); });
    }
    const auto File = std::filesystem::path(Folder) / "LOG00001.log";
    Ok = Ok && S.LoopUntil([&] { return !F->WorkerRunning() && std::filesystem::exists(File); });
    double Ms = std::chrono::duration<double, std::milli>(LoopClock::now() - T0).count();
    if (!Ok) State.SkipWithError("the window did not list and download the log");
    S.Report(State, Ms);
  }
  std::filesystem::remove_all(Folder);
}
BENCHMARK(BM_LoopGapLogDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

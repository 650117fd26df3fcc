#pragma once
// The bench tests of a controller: log recording and igniter outputs, battery and igniter
// voltages, live sensor values, the flash-memory test and the gyroscope calibration. One
// object per test window (Selka on USB, Tarvo through the modem); each job is one worker
// run and reports through the callbacks (run on the UI thread by the window's thread class).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace controller {

class TLink;

struct TRequestFrame;

enum class TTestWindow { Selka, Tarvo };

// Output-state bits.
enum : int { tbRecording = 0, tbIgniter1 = 1, tbIgniter2 = 2, tbFlashTest = 3 };
// Pending commands.
enum : int { tcPoll = 0, tcRecording = 1, tcIgniter1 = 2, tcIgniter2 = 3, tcFlashTest = 4, tcCalibrate = 5 };

struct TTestCallbacks {
  std::function<void(uint32_t Colour, const std::string&)> Panel;  // panDevState
  // A state bit the controller reports differently: the button caption follows.
  std::function<void(int Bit, bool On)> OutputChanged;
  std::function<void(int Bar, int Value)> ProgressBar;  // kProgressBar1..4
  // Label name (kLabel6, kLabel14 ...) and its text.
  std::function<void(const std::string& Label, const std::string& Text)> Label;
  std::function<void(const std::string&)> FlashMessage;  // kMemo1
  std::function<void(const std::string&)> FlashButton;   // kButton2's caption
  std::function<void(int Code)> BatteryCode;             // Tarvo: battery code of a reply
  std::function<void()> Connected;                        // Tarvo: battery warnings re-armed
};

class TTestJobs {
public:
  explicit TTestJobs(TTestWindow Window) : FWindow(Window) {}

  // The worker body: takes the pending command; a poll picks its job by the page shown
  // (0 status unless the log window shows, 1 and 2 sensors, 3 flash).
  void RunWorker(TLink& Link, int Page, bool LogWindowShowing, const TTestCallbacks& C);

  void TestStatusJob(TLink& Link, const TTestCallbacks& C);
  void SensorJob(TLink& Link, const TTestCallbacks& C);
  void FlashStatusJob(TLink& Link, const TTestCallbacks& C);
  void RecordCommand(TLink& Link, const TTestCallbacks& C);
  void IgniterCommand(TLink& Link, int Igniter, const TTestCallbacks& C);
  void FlashTestCommand(TLink& Link, const TTestCallbacks& C);
  void CalibrateCommand(TLink& Link, const TTestCallbacks& C);

  // Battery warnings: 4 low, 8 empty; each is shown once until re-armed. Returns the code
  // to warn about now, or 0.
  int BatteryWarning(int Code);
  void RearmBatteryWarnings() { FWarnedLow = FWarnedEmpty = false; }

  std::atomic<uint32_t> TestOutputState{0};
  std::atomic<int> TestCommandPending{tcPoll};
  // Written by the worker, read by the window (its close and page guards).
  std::atomic<bool> IgnitersActive{false};
  std::atomic<bool> FlashTestActive{false};
  std::atomic<int> LastFlashStage{0};
  // The values of the window's fields the commands send.
  double RecordingMaxSeconds = 20, BurnTime1 = 10, BurnTime2 = 10;

  // How often a status poll that failed at once is sent again without counting.
  static constexpr int MaxImmediateResends = 5;

private:
  void Answer(TLink& Link, const TTestCallbacks& C);
  void Miss(TLink& Link, const TTestCallbacks& C, bool StatusPoll);
  bool Command(TLink& Link, const TRequestFrame& R);
  TTestWindow FWindow;
  bool FWarnedLow = false, FWarnedEmpty = false;
};

// The stage texts of the flash test (0..7).
const char* FlashStageText(int Stage);
// The line that ends a finished flash test: whether the flash passed, by its error counts.
std::string FlashVerdictText(uint32_t EraseErrors, uint32_t WriteErrors);

}  // namespace controller

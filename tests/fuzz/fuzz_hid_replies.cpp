// Fuzz target: replies of a device. A simulated Selka answers the exchanges as a sound device
// would, and the input is laid over every feature report the host reads (XORed onto it, 65 bytes
// a report, until the input runs out), so the exchanges meet every kind of damaged, stale or
// foreign reply. The first byte picks the exchange: the settings read, or the log listing and
// download.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controller/link.h"
#include "controller/log_download.h"
#include "controller/settings_exchange.h"
#include "controller/ui_dispatch.h"
#include "fuzz/fuzz_support.h"
#include "platform/hid/virtual_hid.h"
#include "support/devsim/devsim.h"

namespace {

// The link's waits and the device's reply delays on one clock that moves only when the link
// sleeps, so a run costs no real time and is the same every time.
std::atomic<uint64_t> FuzzHidClock{0};

class TFuzzedSelka : public devsim::TSimDevice {
public:
  TFuzzedSelka(std::shared_ptr<devsim::TSimController> C, const uint8_t* Data, size_t Size)
      : TSimDevice(Selka, std::move(C)), FData(Data), FSize(Size) {}
  bool OnGetFeature(uint8_t* Buffer, size_t Length) override {
    if (!TSimDevice::OnGetFeature(Buffer, Length)) return false;
    std::lock_guard<std::mutex> G(FOverlayLock);
    for (size_t I = 0; I < Length && FPos < FSize; ++I) Buffer[I] ^= FData[FPos++];
    return true;
  }

private:
  std::mutex FOverlayLock;
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Runs Job on a worker thread, as a window's thread class does, while this thread serves the
// UI queue and the device-search timer until the job ends.
template <class F>
bool FuzzHidWorker(controller::TDeviceLink& Link, F Job) {
  std::atomic<bool> Done{false};
  bool Result = false;
  std::thread T([&] {
    Result = Job();
    Done = true;
  });
  while (!Done) {
    controller::PumpUiQueue();
    Link.tmrFindDeviceTimer();
    std::this_thread::yield();
  }
  T.join();
  controller::PumpUiQueue();
  return Result;
}

}  // namespace

FUZZ_FIELD_MUTATOR(FuzzMutateBinaryIntegers)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  static const bool Installed = [] {
    HidUseVirtualBackend(true);
    controller::SetLinkClock([] { return uint32_t(FuzzHidClock.load()); },
                             [](uint32_t Ms) {
                               FuzzHidClock += Ms;
                               std::this_thread::yield();
                             });
    devsim::SetSimClock([] { return FuzzHidClock.load(); });
    return true;
  }();
  (void)Installed;
  if (Size == 0) return 0;
  {
    controller::TLink Wire;
    controller::THidDeviceController Hid;
    controller::TDeviceLink Link(Hid, Wire);
    auto Ctl = devsim::MakeController(1, {1, 2});
    auto Device = std::make_shared<TFuzzedSelka>(Ctl, Data + 1, Size - 1);
    VirtualHidPlug(Device);
    controller::PumpUiQueue();
    Link.tmrFindDeviceTimer();
    controller::PumpUiQueue();
    if (Data[0] % 2 == 0) {
      controller::TSettingsCallbacks C;
      C.Message = [](const std::string&) {};
      C.Status = [](bool, const std::string&) {};
      C.BlockRead = [](int, const controller::TSettingsValues&, const std::vector<std::string>&) {};
      FuzzHidWorker(Link, [&] { return controller::ReadSelkaSettings(Wire, C); });
    } else {
      controller::TLogCallbacks C;
      C.Message = [](const std::string&) {};
      C.ShowStatus = [](bool, const std::string&) {};
      C.HideStatus = [] {};
      C.Gauge = [](int) {};
      C.Progress = [](int) {};
      C.ClearList = [] {};
      C.AddItem = [](const std::string&) {};
      controller::TLogDownloader D;
      if (FuzzHidWorker(Link, [&] { return D.ListLogFiles(Wire, C); })) {
        if (D.LogFileTable.size() > size_t(controller::MaxLogFiles)) FuzzFail("more log files listed than kept");
        // A listing may believably announce megabytes, which take as long to fetch as they would
        // from a device; the download is run on listings of the simulated controller's size.
        int64_t Listed = 0;
        for (const controller::TLogFileEntry& E : D.LogFileTable) Listed += E.SizeBytes;
        if (Listed <= 64 * 1024) {
          std::filesystem::create_directories("logs");
          FuzzHidWorker(Link, [&] {
            return D.DownloadLogFiles(Wire, std::vector<bool>(D.LogFileTable.size(), true), "logs", C);
          });
          std::filesystem::remove_all("logs");
        }
      }
    }
    VirtualHidReset();
    controller::PumpUiQueue();
  }
  controller::PumpUiQueue();
  return 0;
}

#include "controller/link.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "common/file_helpers.h"
#include "controller/ui_dispatch.h"

namespace controller {

uint8_t RequestBuffer[LinkBufferSize];
uint8_t ReplyBuffer[LinkBufferSize];
std::atomic<THidDevice*> CurrentDevice{nullptr};
std::atomic<int32_t> DeviceKind{dkNone};
std::atomic<bool> ControllerConnected{false};
std::atomic<int32_t> PingCounter{0};

namespace {
std::atomic<double> gScale{1.0};
std::mutex gFailLock;
std::function<void(const std::string&)> gSendFailure;

// Kind-2 replies arrive as input reports; they wait here until WaitReply takes them,
// so a reply that comes before the wait starts is not lost.
std::mutex gInLock;
std::condition_variable gInReady;
std::deque<std::vector<uint8_t>> gInQueue;
constexpr size_t MaxQueuedReplies = 32;

const auto gEpoch = std::chrono::steady_clock::now();

// Report lengths above the buffers' size are refused rather than overrunning them.
bool LengthFits(uint32_t Length) { return Length > 0 && Length <= LinkBufferSize; }
}  // namespace

std::recursive_mutex& ExchangeMutex() {
  static std::recursive_mutex M;
  return M;
}

void SetLinkTimeScale(double Scale) { gScale = Scale > 0 ? Scale : 1.0; }
double LinkTimeScale() { return gScale; }
uint32_t LinkTicks() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - gEpoch)
                      .count());
}
uint32_t ScaledMs(int Ms) {
  if (Ms <= 0) return 0;
  double V = Ms * gScale.load();
  return V < 1 ? 1 : uint32_t(V + 0.5);
}
void LinkSleep(int Ms) {
  uint32_t S = ScaledMs(Ms);
  if (S) std::this_thread::sleep_for(std::chrono::milliseconds(S));
}

void SetSendFailureHandler(std::function<void(const std::string&)> Handler) {
  std::lock_guard<std::mutex> G(gFailLock);
  gSendFailure = std::move(Handler);
}

void SendRequest() {
  THidDevice* D = CurrentDevice.load();
  if (!D) return;
  RequestBuffer[0] = 0;
  HIDP_CAPS Caps = D->ReadCapabilities();
  int Kind = DeviceKind.load();
  bool Ok = true;
  if (Kind == dkSelka || Kind == dkBootloader || Kind == dkModem) {
    Ok = LengthFits(Caps.FeatureReportByteLength)
             ? D->SetFeatureReport(RequestBuffer, Caps.FeatureReportByteLength)
             : (SetLastError(ERROR_INVALID_PARAMETER), false);
  } else if (Kind == dkMorvin) {
    {
      std::lock_guard<std::mutex> G(gInLock);
      gInQueue.clear();  // only replies to this request count
    }
    uint32_t Written = 0;
    Ok = LengthFits(Caps.OutputReportByteLength)
             ? D->WriteOutputReport(RequestBuffer, Caps.OutputReportByteLength, &Written)
             : (SetLastError(ERROR_INVALID_PARAMETER), false);
  } else {
    return;
  }
  if (Ok) return;
  uint32_t Code = GetLastError();
  std::string Text = FormatWithArgs("SET FEATURE ERROR: %s (%x)", SystemErrorText(Code).c_str(), Code);
  SynchronizeWithUi([Text] {
    std::function<void(const std::string&)> H;
    {
      std::lock_guard<std::mutex> G(gFailLock);
      H = gSendFailure;
    }
    CurrentDevice = nullptr;
    if (H) H(Text);
  });
}

bool PollFeatureReply() {
  THidDevice* D = CurrentDevice.load();
  if (!D) return false;
  uint32_t Length = D->ReadCapabilities().FeatureReportByteLength;
  if (!LengthFits(Length)) return false;
  uint8_t Buffer[LinkBufferSize] = {};
  if (!D->GetFeatureReport(Buffer, Length)) return false;
  std::memcpy(ReplyBuffer, Buffer, Length);
  return true;
}

bool WaitReply(int Command, int TimeoutMs) {
  int Kind = DeviceKind.load();
  uint32_t Timeout = ScaledMs(TimeoutMs);
  uint32_t Start = LinkTicks();
  if (Kind == dkSelka || Kind == dkBootloader || Kind == dkModem) {
    for (;;) {
      if (PollFeatureReply() && ReplyBuffer[3] == uint8_t(Command)) return true;
      if (LinkTicks() - Start > Timeout) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (Kind == dkMorvin) {
    std::unique_lock<std::mutex> G(gInLock);
    for (;;) {
      while (!gInQueue.empty()) {
        std::vector<uint8_t> R = std::move(gInQueue.front());
        gInQueue.pop_front();
        std::memset(ReplyBuffer, 0, LinkBufferSize);
        std::memcpy(ReplyBuffer, R.data(), std::min<size_t>(R.size(), LinkBufferSize));
        if (ReplyBuffer[2] == uint8_t(Command)) return true;
      }
      uint32_t Elapsed = LinkTicks() - Start;
      if (Elapsed > Timeout) return false;
      gInReady.wait_for(G, std::chrono::milliseconds(Timeout - Elapsed + 1));
    }
  }
  return false;
}

bool Transact(const uint8_t* Request, size_t Length, int Command, int TimeoutMs, uint8_t* Reply) {
  TExchangeLock L(ExchangeMutex());
  if (Length > LinkBufferSize) Length = LinkBufferSize;
  if (Length > 1) std::memcpy(RequestBuffer + 1, Request + 1, Length - 1);
  SendRequest();
  bool Ok = WaitReply(Command, TimeoutMs);
  if (Reply) std::memcpy(Reply, ReplyBuffer, LinkBufferSize);
  return Ok;
}

void OnModemData(THidDevice&, uint8_t, const uint8_t* Data, uint16_t Size) {
  std::lock_guard<std::mutex> G(gInLock);
  if (gInQueue.size() >= MaxQueuedReplies) gInQueue.pop_front();
  gInQueue.emplace_back(Data, Data + Size);
  gInReady.notify_all();
}

// ------------------------------------------------------------ device kinds

TDeviceLink::TDeviceLink(THidDeviceController& Hid) : FHid(Hid) {
  FHid.OnEnumerate = [this](THidDevice& D, int Idx) { return HIDEnumerate(D, Idx); };
  FHid.SetOnDeviceUnplug([this](THidDevice& D) { HIDDeviceUnplug(D); });
  SetSendFailureHandler([this](const std::string& Line) {
    if (Hooks.ConnectionMessage) Hooks.ConnectionMessage(Line);
    FHid.EnumerateDevices();
  });
}

TDeviceLink::~TDeviceLink() {
  SetSendFailureHandler(nullptr);
  FHid.OnEnumerate = nullptr;
  FHid.SetOnDeviceUnplug(nullptr);
  if (THidDevice* D = CurrentDevice.load()) D->SetDataHandler(nullptr);
  CurrentDevice = nullptr;
  DeviceKind = dkNone;
}

std::string TDeviceLink::ReadProductString(THidDevice& HidDev) { return HidDev.ProductText(); }

template <class F, class... A>
static void Call(const F& Fn, A&&... Args) {
  if (Fn) Fn(std::forward<A>(Args)...);
}

static constexpr uint32_t clGreen = 0x008000, clOrange = 0x0080FF, clFuchsia = 0xFF00FF,
                          clYellow = 0x00FFFF;

void TDeviceLink::Claim(THidDevice& D, int Idx) {
  CurrentDevice = &D;
  FHid.ClaimDeviceAt(Idx);
  D.SetInputBufferCount(128);
  D.SetReadBufferCount(128);
  D.SetDataHandler(OnModemData);
}

bool TDeviceLink::HIDEnumerate(THidDevice& HidDev, int Idx) {
  std::string P = ReadProductString(HidDev);
  bool Known = P == ProductSelka || P == ProductMorvin || P == ProductModem || P == ProductBootloader;
  // Reports longer than the link buffers cannot be exchanged safely: such a device is
  // never claimed.
  if (Known) {
    HIDP_CAPS C = HidDev.ReadCapabilities();
    if (C.FeatureReportByteLength > LinkBufferSize || C.OutputReportByteLength > LinkBufferSize ||
        C.InputReportByteLength > LinkBufferSize) {
      Call(Hooks.ConnectionMessage, "Устройство не поддерживается: " + P);
      return true;
    }
  }
  bool NoCurrent = CurrentDevice.load() == nullptr;
  bool ClaimIt = (NoCurrent && (P == ProductSelka || P == ProductMorvin)) || P == ProductModem;
  if (ClaimIt && CurrentDevice.load() == &HidDev) ClaimIt = false;  // already ours
  if (ClaimIt) {
    if (P == ProductSelka) {
      DeviceKind = dkSelka;
      Call(Hooks.SelkaConnected);
    } else if (P == ProductModem) {
      DeviceKind = dkModem;
      Call(Hooks.ModemArrived);
      Call(Hooks.TarvoFirmwareLinkUp);
    } else {
      DeviceKind = dkMorvin;
    }
    Call(Hooks.ConnectionMessage, "Подключено: " + P);
    int Kind = DeviceKind.load();
    if (Kind != dkModem) Call(Hooks.LogPanel, clGreen, "Контроллер подключен");
    Call(Hooks.LogLinkUp);
    Call(Hooks.SelkaTestLinkUp);
    Call(Hooks.TarvoTestLinkUp);
    if (Hooks.SelkaTestWindowExists && !Hooks.SelkaTestWindowExists())
      Call(Hooks.ConnectionMessage, "Form 21 not create");
    if (Kind != dkModem) {
      Call(Hooks.SelkaTestPanel, clGreen, "Контроллер подключен");
      Call(Hooks.SelkaTestThirdChannel, false);
    }
    Claim(HidDev, Idx);
  }
  if (P == ProductSelka || P == ProductBootloader) {
    Call(Hooks.SelkaFirmwarePanel, clOrange, "Контроллер не в режиме загрузчика");
  } else {
    Call(Hooks.SelkaFirmwarePanel, clFuchsia, "Контроллер не подключен к USB");
    Call(Hooks.SelkaFirmwareVersionLabel, "---");
  }
  if (CurrentDevice.load() == nullptr && P == ProductBootloader) {
    Call(Hooks.SelkaFirmwareMessage, "Connect: " + P);
    DeviceKind = dkBootloader;
    Claim(HidDev, Idx);
  }
  return true;
}

void TDeviceLink::HIDDeviceUnplug(THidDevice& HidDev) {
  std::string P = ReadProductString(HidDev);
  THidDevice* Cur = CurrentDevice.load();
  if (P == ProductSelka || P == ProductMorvin || P == ProductModem) {
    // Only the current device's going ends the link: an unclaimed Selka pulled out while
    // the modem is current leaves the modem link alone.
    if (Cur != &HidDev) return;
    DeviceKind = dkNone;
    Call(Hooks.ModemGone);
    Call(Hooks.ConnectionMessage, "Отключено:" + P);
    Call(Hooks.LogPanel, clYellow, "Контроллер не подключен");
    Call(Hooks.SelkaTestPanel, clFuchsia, "Контроллер не подключен к USB");
    if (P == ProductSelka) {
      Call(Hooks.SelkaFirmwarePanel, clFuchsia, "Контроллер не подключен к USB");
      Call(Hooks.SelkaFirmwareVersionLabel, "---");
    }
    Call(Hooks.LogLinkDown);
    Call(Hooks.SelkaTestLinkDown);
    Call(Hooks.TarvoTestLinkDown);
    Call(Hooks.TarvoFirmwareLinkDown);
    Call(Hooks.MorvinLinkDown);
    Call(Hooks.SelkaDisconnected);
    Cur->SetDataHandler(nullptr);
    CurrentDevice = nullptr;
  } else if (P == ProductBootloader) {
    if (Cur != &HidDev) return;
    DeviceKind = dkNone;
    Cur->SetDataHandler(nullptr);
    CurrentDevice = nullptr;
  }
}

void TDeviceLink::tmrFindDeviceTimer() {
  if (CurrentDevice.load() == nullptr) FHid.EnumerateDevices();
}

}  // namespace controller

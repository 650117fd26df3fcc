/*
 * Keeps a list of the HID devices present and reads input reports from the claimed ones. A change
 * notice is queued to the UI thread, where a fresh listing is compared with the kept one by
 * instance number, and arrivals, removals and the final change event are reported from there.
 * Claiming a device lets its read thread start, and that thread sends reports and errors back
 * through the same queue. Handles are opened on demand under a per-device lock, because workers
 * and the UI thread share them.
 */
#include "controller/hid_controller.h"

#include <chrono>
#include <condition_variable>

#include "controller/ui_dispatch.h"
#include "platform/core/codepage.h"

namespace controller {

// ---------------------------------------------------------------- THidDevice

THidDevice::THidDevice(std::unique_ptr<THidPnPInfo> PnPInfo, THidDeviceController* Controller)
    : FController(Controller), FPnPInfo(std::move(PnPInfo)) {
  if (FController) {
    FDataHandler = FController->FOnDeviceData;
    OnUnplug = FController->FOnDeviceUnplug;
    FReadSleepTime = 100;
  }
  // The read/write attempt comes first because its result is the access flag; the fallback handle
  // is enough to read attributes, but StartReadThread refuses to run without the flag.
  FGeneral = HidOpenDevice(FPnPInfo->DevicePath, true);
  FHasReadWriteAccess = FGeneral != nullptr;
  if (!FGeneral) FGeneral = HidOpenDevice(FPnPInfo->DevicePath, false);
  if (!FGeneral) throw EControllerError("device cannot be opened");
  FAttributes.Size = 12;
  if (!HidD_GetAttributes(FGeneral, &FAttributes)) {
    CloseGeneralHandle();
    throw EControllerError("device cannot be identified");
  }
  // The handle served identification only. A listed device is not held open; later calls reopen it
  // through OpenGeneralHandle.
  CloseGeneralHandle();
}

THidDevice::~THidDevice() {
  FDataHandler = nullptr;
  // The thread uses the read handle and this object's members, so it has to be joined before the
  // handles close and the members go.
  StopReadThread();
  OnUnplug = nullptr;
  CloseGeneralHandle();
  CloseReadHandle();
  *FAlive = false;
}

bool THidDevice::IsAccessible() const { return FPlugged && (FClaimed || FEnumerating); }

bool THidDevice::OpenGeneralHandle() {
  std::lock_guard<std::mutex> G(FHandleLock);
  // A device neither claimed nor being enumerated gets no new handle, yet one that is already open
  // still counts while the device is plugged in.
  if (!IsAccessible()) return FGeneral != nullptr && FPlugged;
  if (!FGeneral) {
    FGeneral = HidOpenDevice(FPnPInfo->DevicePath, true);
    FHasReadWriteAccess = FGeneral != nullptr;
    if (!FGeneral) FGeneral = HidOpenDevice(FPnPInfo->DevicePath, false);
    if (FGeneral && FInputBufferCount) {
      HidD_SetNumInputBuffers(FGeneral, FInputBufferCount);
      ULONG N = 0;
      if (HidD_GetNumInputBuffers(FGeneral, &N)) FInputBufferCount = N;
    }
  }
  return FGeneral != nullptr;
}

bool THidDevice::OpenReadHandle() {
  if (!IsAccessible()) return false;
  std::lock_guard<std::mutex> G(FHandleLock);
  if (!FRead) {
    FRead = HidOpenDevice(FPnPInfo->DevicePath, true);
    if (FRead && FReadBufferCount) {
      HidD_SetNumInputBuffers(FRead, FReadBufferCount);
      ULONG N = 0;
      if (HidD_GetNumInputBuffers(FRead, &N)) FReadBufferCount = N;
    }
  }
  return FRead != nullptr;
}

void THidDevice::CloseGeneralHandle() {
  std::lock_guard<std::mutex> G(FHandleLock);
  HidCloseDevice(FGeneral);
  FGeneral = nullptr;
  FInputBufferCount = 0;
}

void THidDevice::CloseReadHandle() {
  std::lock_guard<std::mutex> G(FHandleLock);
  HidCloseDevice(FRead);
  FRead = nullptr;
  FReadBufferCount = 0;
}

void THidDevice::SetInputBufferCount(uint32_t N) {
  // OpenGeneralHandle takes FHandleLock itself and the mutex is not recursive, so it runs before
  // the lock here. Another thread may close the handle in between, hence the second check.
  if (N == FInputBufferCount || !OpenGeneralHandle()) return;
  std::lock_guard<std::mutex> G(FHandleLock);
  if (!FGeneral) return;
  HidD_SetNumInputBuffers(FGeneral, N);
  ULONG Back = 0;
  // The count is read back, so the field holds what the device reports and not merely what was
  // asked for.
  if (HidD_GetNumInputBuffers(FGeneral, &Back)) FInputBufferCount = Back;
}

void THidDevice::SetReadBufferCount(uint32_t N) {
  if (N == FReadBufferCount || !OpenReadHandle()) return;
  std::lock_guard<std::mutex> G(FHandleLock);
  if (!FRead) return;
  HidD_SetNumInputBuffers(FRead, N);
  ULONG Back = 0;
  if (HidD_GetNumInputBuffers(FRead, &Back)) FReadBufferCount = Back;
}

void THidDevice::SetReadSleepTime(uint32_t Ms) {
  // Values outside 10 to 10000 ms are ignored and the earlier time stays: 5 changes nothing, 10 is
  // accepted.
  if (Ms >= 10 && Ms <= 10000) FReadSleepTime = Ms;
}

HIDP_CAPS THidDevice::ReadCapabilities() {
  // Cached after the first success, so later calls need no handle. A failure returns zeroed
  // capabilities and the next call tries again.
  if (!FCapsRead && OpenGeneralHandle()) {
    std::lock_guard<std::mutex> G(FHandleLock);
    if (FGeneral && HidP_GetCaps(FGeneral, &FCaps)) FCapsRead = true;
  }
  return FCapsRead ? FCaps : HIDP_CAPS{};
}

std::string THidDevice::ProductText() {
  if (FProduct.empty() && OpenGeneralHandle()) {
    char16_t Buffer[254] = {};
    bool Ok;
    {
      // The inner scope releases the lock before CloseGeneralHandle below takes it again; holding
      // it there would deadlock.
      std::lock_guard<std::mutex> G(FHandleLock);
      Ok = FGeneral && HidD_GetProductString(FGeneral, Buffer, sizeof Buffer);
    }
    if (Ok) FProduct = Utf16ToUtf8(std::u16string(Buffer));
    // Asking an unclaimed device for its name must not leave it open; a claimed one keeps its
    // handle for the reports that follow.
    if (!FClaimed) CloseGeneralHandle();
  }
  return FProduct;
}

bool THidDevice::GetFeatureReport(uint8_t* Buffer, uint32_t Length, uint32_t* Returned) {
  if (!OpenGeneralHandle()) return false;
  std::lock_guard<std::mutex> G(FHandleLock);
  if (!FGeneral) return SetLastError(ERROR_DEVICE_NOT_CONNECTED), false;
  const int N = HidGetFeatureReport(FGeneral, Buffer, Length);
  // A negative result means failure and is stored as 0, so the caller never sees it wrapped into a
  // huge unsigned length.
  if (Returned) *Returned = N < 0 ? 0 : uint32_t(N);
  return N >= 0;
}

bool THidDevice::SetFeatureReport(uint8_t* Buffer, uint32_t Length) {
  if (!OpenGeneralHandle()) return false;
  std::lock_guard<std::mutex> G(FHandleLock);
  if (!FGeneral) return SetLastError(ERROR_DEVICE_NOT_CONNECTED), false;
  return HidD_SetFeature(FGeneral, Buffer, Length);
}

bool THidDevice::WriteOutputReport(const uint8_t* Buffer, uint32_t Length, uint32_t* Written) {
  // Cleared first, so every early return leaves a count of 0.
  if (Written) *Written = 0;
  if (!OpenGeneralHandle()) return false;
  std::lock_guard<std::mutex> G(FHandleLock);
  if (!FGeneral) return SetLastError(ERROR_DEVICE_NOT_CONNECTED), false;
  DWORD W = 0;
  BOOL Ok = HidWriteOutputReport(FGeneral, Buffer, Length, &W);
  if (Written) *Written = W;
  return Ok;
}

void THidDevice::SetDataHandler(THidDataEvent Handler) {
  // With an empty handler the thread is stopped first and StartReadThread then returns at once.
  // With a new handler a running thread is kept and its next delivered report goes to the new one.
  if (!Handler) StopReadThread();
  FDataHandler = std::move(Handler);
  StartReadThread();
}

void THidDevice::StartReadThread() {
  // Can be called repeatedly: a joinable thread means one was already started. Handler, plug state
  // and claim must all be in place, whichever comes last.
  if (!FDataHandler || !FPlugged || !FClaimed || FReadThread.joinable()) return;
  if (!OpenGeneralHandle() || !FHasReadWriteAccess) return;
  if (!OpenReadHandle()) return;
  // Still true from an earlier stop; unless cleared before the thread starts, the loop would end
  // at once.
  FStopRead = false;
  FReadThread = std::thread([this] { ReadLoop(); });
}

void THidDevice::StopReadThread() {
  if (!FReadThread.joinable()) return;
  // Set before the cancel, so that the read it ends is taken as a stop and not reported as a
  // device error.
  FStopRead = true;
  {
    std::lock_guard<std::mutex> G(FHandleLock);
    HidCancelRead(FRead);
  }
  // Joined outside the lock, since ReadLoop takes FHandleLock too and could otherwise never
  // finish.
  FReadThread.join();
}

// Reads input reports until stopped. Reports reach the data handler on the UI thread
// through the queue (never a blocking call, so stopping the thread from the UI thread
// cannot deadlock); a device freed meanwhile is detected by its alive token. After a
// read error the loop waits the read sleep time before it tries again. A read waits until a
// report comes, the device goes or StopReadThread cancels it: a wait that merely timed out
// would only wait again, so none is set, and the thread sleeps while the device is silent
// (the radio modem answers in feature reports and never sends one).
// The read asks one byte more than the descriptor's length: a report longer than the descriptor
// says reaches the handler longer (and is no reply, see TInputTransport), never cut to a length
// that passes for one.
void THidDevice::ReadLoop() {
  uint16_t Length = ReadCapabilities().InputReportByteLength;
  // With the length unknown 65 is assumed, which makes the buffer 66 bytes.
  if (Length == 0) Length = 65;
  std::vector<uint8_t> Buffer(size_t(Length) + 1);
  std::mutex WaitLock;
  std::condition_variable Never;
  while (!FStopRead) {
    std::fill(Buffer.begin(), Buffer.end(), 0);
    HIDHANDLE H;
    {
      // Only the handle is copied under the lock. Holding it through an endless read would block
      // every feature and output report, and StopReadThread could not reach its cancel.
      std::lock_guard<std::mutex> G(FHandleLock);
      H = FRead;
    }
    int N = H ? HidReadInputReport(H, Buffer.data(), DWORD(Buffer.size()), INFINITE) : -1;
    if (FStopRead) break;
    if (N < 0) {
      // Taken here because the last error belongs to the thread; the queued call runs on another
      // one.
      uint32_t Error = H ? GetLastError() : ERROR_INVALID_HANDLE;
      std::weak_ptr<bool> Alive = FAlive;
      QueueToUi([this, Alive, Error] {
        if (auto A = Alive.lock(); A && *A && OnDataError) OnDataError(*this, Error);
      });
      // Back off instead of spinning on a device that keeps failing.
      std::unique_lock<std::mutex> L(WaitLock);
      // Sliced into 10 ms waits so that a stop is noticed soon: a sleep time of 100 gives at most
      // ten slices. Nothing notifies the condition variable.
      for (uint32_t Waited = 0; Waited < FReadSleepTime && !FStopRead; Waited += 10)
        Never.wait_for(L, std::chrono::milliseconds(10));
      continue;
    }
    if (N > 0) {
      std::vector<uint8_t> Report(Buffer.begin(), Buffer.begin() + N);
      std::weak_ptr<bool> Alive = FAlive;
      QueueToUi([this, Alive, Report = std::move(Report)] {
        auto A = Alive.lock();
        // The first byte is the report ID and is passed separately, so a 65-byte report arrives
        // with Size 64. N > 0 guarantees that the byte exists.
        if (A && *A && FDataHandler)
          FDataHandler(*this, Report[0], Report.data() + 1, uint16_t(Report.size() - 1));
      });
    }
  }
}

void THidDevice::MarkUnplugged() {
  // Joins the read thread, so this must not be called from that thread.
  StopReadThread();
  CloseGeneralHandle();
  CloseReadHandle();
  FPlugged = false;
  if (OnUnplug) {
    // Called through a copy, so the handler may replace or clear OnUnplug while it runs.
    auto H = OnUnplug;
    H(*this);
  }
  OnUnplug = nullptr;
}

// ---------------------------------------------------------------- controller

THidDeviceController::THidDeviceController() {
  std::weak_ptr<bool> Alive = FAlive;
  // The listener only queues, so the device list is changed on the UI thread whichever thread the
  // notice comes from.
  HidSetChangeListener([this, Alive] {
    QueueToUi([this, Alive] {
      if (auto A = Alive.lock(); A && *A) HandleDeviceChangeMessage(7, 0);
    });
  });
  QueueToUi([this, Alive] {
    if (auto A = Alive.lock(); A && *A) HandleDeviceChangeMessage(7, -1);
  });
}

THidDeviceController::~THidDeviceController() {
  *FAlive = false;
  HidSetChangeListener(nullptr);
  FOnDeviceChange = nullptr;
  FOnDeviceUnplug = nullptr;
  OnEnumerate = nullptr;
  for (auto& D : FList) {
    D->FController = nullptr;
    // Each device has its own copy of the unplug handler, so holders of claimed devices are still
    // told before the list destroys the objects.
    if (D->FClaimed && D->FPlugged) D->MarkUnplugged();
  }
  FList.clear();
}

void THidDeviceController::SetDevThreadSleepTime(int Ms) {
  // Only devices still on the old default follow. With a default of 100 and one device set to 250,
  // a new default of 50 moves the others and leaves that one at 250.
  for (auto& D : FList)
    if (int(D->FReadSleepTime) == FDevThreadSleepTime) D->SetReadSleepTime(uint32_t(Ms));
  FDevThreadSleepTime = Ms;
}

void THidDeviceController::SetOnDeviceChange(TNotifyEvent Handler) {
  // Tested before the move, after which Handler's content is unspecified.
  bool Run = bool(Handler);
  FOnDeviceChange = std::move(Handler);
  if (Run) DeviceChange();
}

void THidDeviceController::SetOnDeviceData(THidDataEvent Handler) {
  FOnDeviceData = std::move(Handler);
  // A claimed device keeps the handler it has, which its holder may have set.
  for (auto& D : FList)
    if (!D->FClaimed) D->FDataHandler = FOnDeviceData;
}

void THidDeviceController::SetOnDeviceDataError(THidDataErrorEvent Handler) {
  FOnDeviceDataError = std::move(Handler);
  for (auto& D : FList) D->OnDataError = FOnDeviceDataError;
}

void THidDeviceController::SetOnDeviceUnplug(THidPlugEvent Handler) {
  FOnDeviceUnplug = std::move(Handler);
  for (auto& D : FList) D->OnUnplug = FOnDeviceUnplug;
}

std::vector<std::unique_ptr<THidDevice>> THidDeviceController::FillDeviceList() {
  std::vector<std::unique_ptr<THidDevice>> R;
  for (const THidInterfaceInfo& I : HidListInterfaces()) {
    auto P = std::make_unique<THidPnPInfo>();
    P->InstanceNumber = I.InstanceNumber;
    P->DevicePath = I.DevicePath;
    try {
      auto D = std::make_unique<THidDevice>(std::move(P), this);
      D->OnDataError = FOnDeviceDataError;
      R.push_back(std::move(D));
    } catch (const EControllerError&) {
      // an interface that cannot be opened or identified is left out
    }
  }
  return R;
}

void THidDeviceController::DeviceChange() {
  // The first queued run passes -1 and so counts as a change even when no device is found;
  // listeners then get their initial event.
  bool Changed = FLastLParam == -1;
  FLastLParam = 0;
  auto Fresh = FillDeviceList();
  // Walks backwards so that erasing entry i does not shift the entries still to be visited.
  for (size_t i = FList.size(); i-- > 0;) {
    THidDevice* Old = FList[i].get();
    bool Survived = false;
    if (Old->FPlugged)
      for (auto& F : Fresh)
        if (F->FPnPInfo->InstanceNumber == Old->FPnPInfo->InstanceNumber) {
          Survived = true;
          break;
        }
    if (Survived || !Old->FPlugged) continue;
    Old->MarkUnplugged();
    Old->FEnumerating = true;
    if (OnRemoval) OnRemoval(*Old);
    Old->FEnumerating = false;
    // A claimed device stays in the list, unplugged, because its holder has a raw pointer to it.
    if (!Old->FClaimed) FList.erase(FList.begin() + std::ptrdiff_t(i));
    Changed = true;
  }
  for (auto& F : Fresh) {
    bool Known = false;
    for (auto& Old : FList)
      if (Old->FPlugged && Old->FPnPInfo->InstanceNumber == F->FPnPInfo->InstanceNumber) {
        Known = true;
        break;
      }
    if (Known) {
      F->FController = nullptr;
      F.reset();
      continue;
    }
    FList.push_back(std::move(F));
    THidDevice& D = *FList.back();
    // Makes the device accessible during OnArrival, so the handler can open it, for instance for
    // its product text, without claiming it. The reference survives list growth because the list
    // holds pointers.
    D.FEnumerating = true;
    if (OnArrival) OnArrival(D);
    D.FEnumerating = false;
    Changed = true;
  }
  if (Changed && FOnDeviceChange) FOnDeviceChange(this);
}

void THidDeviceController::HandleDeviceChangeMessage(uintptr_t WParam, intptr_t LParam) {
  // A message that comes in while a change is being handled, for example from inside a handler, is
  // dropped and not nested.
  if (WParam != 7 || FChangeInProgress) return;
  FLastLParam = LParam;
  FChangeInProgress = true;
  DeviceChange();
  FChangeInProgress = false;
}

int THidDeviceController::EnumerateDevices() {
  int Visited = 0;
  for (size_t i = 0; i < FList.size(); ++i) {
    THidDevice& D = *FList[i];
    if (!D.FPlugged) continue;
    ++Visited;
    D.FEnumerating = true;
    // The index is the list position that ClaimDeviceAt expects, with unplugged entries counted:
    // if entry 0 of three is unplugged, the handler sees 1 and 2 and the result is 2. Without a
    // handler the walk ends after the first device.
    bool Go = OnEnumerate ? OnEnumerate(D, int(i)) : false;
    D.FEnumerating = false;
    // Handles opened by the handler are closed again unless it claimed the device.
    if (!D.FClaimed) {
      D.CloseGeneralHandle();
      D.CloseReadHandle();
    }
    if (!Go) break;
  }
  return Visited;
}

THidDevice* THidDeviceController::ClaimDeviceAt(int Index) {
  if (Index < 0 || size_t(Index) >= FList.size()) return nullptr;
  THidDevice& D = *FList[size_t(Index)];
  if (D.FClaimed) return nullptr;
  // Set before StartReadThread, which checks it. The list still owns the device; without a data
  // handler no thread starts until SetDataHandler supplies one.
  D.FClaimed = true;
  D.StartReadThread();
  return &D;
}

}  // namespace controller

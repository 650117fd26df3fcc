#pragma once
// The program's view of the HID devices: the controller component that lists device
// interfaces and notices arrivals and removals, the device objects, and each claimed
// device's read thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classlib/sysutils.h"
#include "platform/hid/hid.h"

namespace controller {

ORVALIN_EXCEPTION(EControllerError, Exception);

class THidDevice;
class THidDeviceController;

using THidPlugEvent = std::function<void(THidDevice& HidDev)>;
using THidEnumerateEvent = std::function<bool(THidDevice& HidDev, int Idx)>;
using THidDataEvent =
    std::function<void(THidDevice& HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size)>;
using THidDataErrorEvent = std::function<void(THidDevice& HidDev, uint32_t Error)>;
using TNotifyEvent = std::function<void(void* Sender)>;

// Identity of a device interface: the instance number by which DeviceChange recognises a
// device, and the path it is opened by.
struct THidPnPInfo {
  uint32_t InstanceNumber = 0;
  std::string DevicePath;
};

class THidDevice {
public:
  // Opens the device (read/write, else for identification only) and reads its
  // attributes; raises EControllerError "device cannot be opened" / "device cannot be
  // identified".
  THidDevice(std::unique_ptr<THidPnPInfo> PnPInfo, THidDeviceController* Controller);
  ~THidDevice();
  THidDevice(const THidDevice&) = delete;
  THidDevice& operator=(const THidDevice&) = delete;

  const THidPnPInfo& PnPInfo() const { return *FPnPInfo; }
  bool IsPluggedIn() const { return FPlugged; }
  bool IsCheckedOut() const { return FClaimed; }
  bool IsEnumerating() const { return FEnumerating; }
  bool HasReadWriteAccess() const { return FHasReadWriteAccess; }
  const HIDD_ATTRIBUTES& Attributes() const { return FAttributes; }
  THidDeviceController* Controller() const { return FController; }

  bool IsAccessible() const;
  bool OpenGeneralHandle();
  bool OpenReadHandle();
  void CloseGeneralHandle();
  void CloseReadHandle();
  void SetInputBufferCount(uint32_t N);
  void SetReadBufferCount(uint32_t N);
  uint32_t InputBufferCount() const { return FInputBufferCount; }
  void SetReadSleepTime(uint32_t Ms);
  uint32_t ReadSleepTime() const { return FReadSleepTime; }

  // The device's input, output and feature report byte lengths (zero when unknown).
  HIDP_CAPS ReadCapabilities();
  // The cached product string (UTF-8), read once while the device can be opened.
  std::string ProductText();

  // Feature and output reports on the caller's thread; false on any failure (the last
  // error tells why). Safe against a concurrent unplug.
  // Returned: how many bytes the device gave (report ID included), fewer for a report cut short.
  bool GetFeatureReport(uint8_t* Buffer, uint32_t Length, uint32_t* Returned = nullptr);
  bool SetFeatureReport(uint8_t* Buffer, uint32_t Length);
  bool WriteOutputReport(const uint8_t* Buffer, uint32_t Length, uint32_t* Written);

  void SetDataHandler(THidDataEvent Handler);
  const THidDataEvent& DataHandler() const { return FDataHandler; }
  THidPlugEvent OnUnplug;
  THidDataErrorEvent OnDataError;

  void StartReadThread();
  void StopReadThread();
  bool HasReadThread() const { return FReadThread.joinable(); }
  void MarkUnplugged();

private:
  friend class THidDeviceController;
  void ReadLoop();

  THidDeviceController* FController;
  std::unique_ptr<THidPnPInfo> FPnPInfo;
  // Read by workers (through IsAccessible) while the UI thread changes them.
  std::atomic<bool> FPlugged{true}, FClaimed{false}, FEnumerating{false};
  bool FHasReadWriteAccess = false;
  std::mutex FHandleLock;  // the general handle is used by workers and the UI thread
  HIDHANDLE FGeneral = nullptr;
  HIDHANDLE FRead = nullptr;
  uint32_t FInputBufferCount = 0, FReadBufferCount = 0;
  HIDD_ATTRIBUTES FAttributes;
  HIDP_CAPS FCaps;
  bool FCapsRead = false;
  std::string FProduct;
  uint32_t FReadSleepTime = 100;
  THidDataEvent FDataHandler;
  std::thread FReadThread;
  std::atomic<bool> FStopRead{false};
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class THidDeviceController {
public:
  // Lists nothing yet: the first DeviceChange runs from the UI queue, as if the hidden
  // window had received its first device-change message (lParam -1).
  THidDeviceController();
  ~THidDeviceController();

  int DevThreadSleepTime() const { return FDevThreadSleepTime; }
  void SetDevThreadSleepTime(int Ms);
  std::string Version() const { return "1.0.34"; }
  void SetVersion(const std::string&) {}

  THidPlugEvent OnArrival;
  THidEnumerateEvent OnEnumerate;
  THidPlugEvent OnRemoval;
  void SetOnDeviceChange(TNotifyEvent Handler);
  void SetOnDeviceData(THidDataEvent Handler);
  void SetOnDeviceDataError(THidDataErrorEvent Handler);
  void SetOnDeviceUnplug(THidPlugEvent Handler);
  const THidDataEvent& OnDeviceData() const { return FOnDeviceData; }
  const THidPlugEvent& OnDeviceUnplug() const { return FOnDeviceUnplug; }

  // Re-lists the interfaces: vanished devices are marked unplugged (their unplug handler
  // and OnRemoval fire), new ones appended (OnArrival); OnDeviceChange ends a change.
  void DeviceChange();
  // The window-message entry: wParam 7 (device nodes changed) runs DeviceChange unless
  // one is in progress. The window system's WM_DEVICECHANGE for the hidden window lands here.
  void HandleDeviceChangeMessage(uintptr_t WParam, intptr_t LParam);
  int EnumerateDevices();
  THidDevice* ClaimDeviceAt(int Index);

  int Count() const { return int(FList.size()); }
  THidDevice* Device(int Index) const { return FList.at(size_t(Index)).get(); }

private:
  friend class THidDevice;
  std::vector<std::unique_ptr<THidDevice>> FillDeviceList();

  std::vector<std::unique_ptr<THidDevice>> FList;
  int FDevThreadSleepTime = 100;
  TNotifyEvent FOnDeviceChange;
  THidDataEvent FOnDeviceData;
  THidDataErrorEvent FOnDeviceDataError;
  THidPlugEvent FOnDeviceUnplug;
  bool FChangeInProgress = false;
  intptr_t FLastLParam = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace controller

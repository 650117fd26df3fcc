#pragma once
// Simulated HID devices for tests: a device registers here and is then listed, opened,
// read and written through the ordinary functions of hid.h once the virtual backend is
// active (HidUseVirtualBackend(true)).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid.h"

class TVirtualHidDevice : public std::enable_shared_from_this<TVirtualHidDevice> {
public:
  TVirtualHidDevice(std::u16string Product, USHORT VendorID, USHORT ProductID,
                    USHORT InputLength, USHORT OutputLength, USHORT FeatureLength);
  virtual ~TVirtualHidDevice();

  const std::u16string& Product() const { return FProduct; }
  HIDD_ATTRIBUTES Attributes() const;
  HIDP_CAPS Caps() const;
  DWORD InstanceNumber() const { return FInstance; }
  std::string DevicePath() const;
  bool Plugged() const;
  // A device that refuses read/write access opens only for identification.
  bool AllowReadWrite = true;

  // Device side of the reports; Buffer[0] is the report ID. Return false to fail the call.
  virtual bool OnGetFeature(uint8_t* Buffer, size_t Length) { return false; }
  // The same, telling how many bytes the device gave (report ID included; -1: failed). A device
  // may give fewer than its report's length, as the kernel hands them on.
  virtual int OnGetFeatureReport(uint8_t* Buffer, size_t Length) {
    return OnGetFeature(Buffer, Length) ? int(Length) : -1;
  }
  virtual bool OnSetFeature(const uint8_t* Buffer, size_t Length) { return false; }
  virtual bool OnWriteOutput(const uint8_t* Buffer, size_t Length) { return false; }

  // Queues an input report (report ID first) for every handle open on the device for reading;
  // false when there is none (the report is lost).
  bool PushInputReport(std::vector<uint8_t> Report);

private:
  friend HIDHANDLE HidOpenDevice(const std::string&, bool);
  friend void HidCloseDevice(HIDHANDLE);
  friend void VirtualHidReset();
  friend void VirtualHidPlug(const std::shared_ptr<TVirtualHidDevice>&);
  friend void VirtualHidUnplug(const std::shared_ptr<TVirtualHidDevice>&);
  std::u16string FProduct;
  USHORT FVendor, FProductId, FInput, FOutput, FFeature;
  DWORD FInstance = 0;
  mutable std::mutex FLock;
  std::atomic<bool> FPlugged{false};
  std::vector<THidHandle*> FHandles;
};

// Plugs a device in (it gets a fresh instance number) and tells the change listener.
void VirtualHidPlug(const std::shared_ptr<TVirtualHidDevice>& Device);
// Unplugs a device: every call on its open handles fails from now on; the change listener
// is told.
void VirtualHidUnplug(const std::shared_ptr<TVirtualHidDevice>& Device);
// Unplugs every device (between tests).
void VirtualHidReset();

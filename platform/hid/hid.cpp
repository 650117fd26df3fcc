/*
 * Routes HID calls either to the hidraw functions or to simulated devices held in memory. The
 * global switch picks the backend for listing and opening; after that, a handle with Virtual set
 * is served here and the others go to hidraw. Reports pushed into a simulated device are copied
 * into the queues of its open read/write handles, where a waiting read picks them up. Plugging and
 * unplugging change the registry and then call the change listener. Locks nest in one order:
 * registry, then device, then handle. The last part turns a report descriptor into report lengths.
 */
#include "platform/hid/hid.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/hid/hid_internal.h"

namespace {
std::atomic<bool> gVirtual{false};
std::mutex gListenerLock;
std::function<void()> gListener;

// Registry of plugged virtual devices, in plug order.
std::mutex gRegistryLock;
// Shared ownership keeps a plugged device alive here even if the test code drops its own pointer.
std::vector<std::shared_ptr<TVirtualHidDevice>> gDevices;
// Guarded by gRegistryLock and not reset, so a device plugged again gets a new number and with it
// a new path.
DWORD gNextInstance = 1;

std::shared_ptr<TVirtualHidDevice> FindVirtual(const std::string& Path) {
  std::lock_guard<std::mutex> G(gRegistryLock);
  for (auto& D : gDevices)
    if (D->DevicePath() == Path) return D;
  return nullptr;
}

// A handle outlives the unplugging of its device, so calls that need the device present check here
// first. Handle->Virtual must be set.
bool VirtualUsable(HIDHANDLE H) {
  if (!H->Virtual->Plugged()) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
  }
  return true;
}
bool NeedsAccess(HIDHANDLE H) {
  if (!H->ReadWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}
}  // namespace

// The listener is copied under the lock and called after it is released, so it may itself call
// HidSetChangeListener without locking gListenerLock twice.
void HidNotifyChange() {
  std::function<void()> L;
  {
    std::lock_guard<std::mutex> G(gListenerLock);
    L = gListener;
  }
  if (L) L();
}

void HidSetChangeListener(std::function<void()> Listener) {
  bool Start, Stop;
  {
    std::lock_guard<std::mutex> G(gListenerLock);
    // The monitor starts or stops only on a change between no listener and some listener;
    // replacing one function with another leaves it running.
    Start = !gListener && Listener;
    Stop = gListener && !Listener;
    gListener = std::move(Listener);
  }
  if (gVirtual) return;
  if (Start) hidraw::StartMonitor();
  // Must run without gListenerLock: StopMonitor joins the monitor thread, which may be in
  // HidNotifyChange waiting for that same lock.
  if (Stop) hidraw::StopMonitor();
}

// Handles already open keep their backend, because calls on them test Handle->Virtual and not this
// flag.
void HidUseVirtualBackend(bool Virtual) { gVirtual = Virtual; }
bool HidVirtualBackendActive() { return gVirtual; }

std::vector<THidInterfaceInfo> HidListInterfaces() {
  if (!gVirtual) return hidraw::List();
  std::vector<THidInterfaceInfo> R;
  std::lock_guard<std::mutex> G(gRegistryLock);
  for (auto& D : gDevices) R.push_back({D->InstanceNumber(), D->DevicePath()});
  return R;
}

HIDHANDLE HidOpenDevice(const std::string& DevicePath, bool ReadWrite) {
  if (!gVirtual) return hidraw::Open(DevicePath, ReadWrite);
  auto D = FindVirtual(DevicePath);
  if (!D || !D->Plugged()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (ReadWrite && !D->AllowReadWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto* H = new THidHandle;
  H->Virtual = D;
  H->ReadWrite = ReadWrite;
  // The device keeps raw handle pointers while the handle keeps a shared pointer to the device, so
  // the device cannot go away before its handles are closed.
  std::lock_guard<std::mutex> G(D->FLock);
  D->FHandles.push_back(H);
  return H;
}

bool HidHasReadWriteAccess(HIDHANDLE Handle) { return Handle && Handle->ReadWrite; }

void HidCloseDevice(HIDHANDLE Handle) {
  if (!Handle) return;
  if (Handle->Virtual) {
    {
      // Taking the handle off the list under FLock keeps PushInputReport and unplugging from
      // reaching it once it is deleted.
      std::lock_guard<std::mutex> G(Handle->Virtual->FLock);
      auto& V = Handle->Virtual->FHandles;
      V.erase(std::remove(V.begin(), V.end(), Handle), V.end());
    }
    // Deleted outside the block above because this may drop the last reference to the device, and
    // FLock must be unlocked before it is destroyed with it. No other thread may still be using
    // the handle.
    delete Handle;
    return;
  }
  hidraw::Close(Handle);
}

BOOL HidD_GetAttributes(HIDHANDLE Handle, HIDD_ATTRIBUTES* Attributes) {
  if (!Handle || !Attributes) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  HIDD_ATTRIBUTES A = Handle->Virtual ? Handle->Virtual->Attributes() : Handle->Attributes;
  if (Handle->Virtual && !VirtualUsable(Handle)) return FALSE;
  // The caller's Size is kept; the other fields are overwritten.
  A.Size = Attributes->Size;
  *Attributes = A;
  return TRUE;
}

BOOL HidD_GetProductString(HIDHANDLE Handle, void* Buffer, ULONG BufferLength) {
  if (!Handle || !Buffer) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (Handle->Virtual && !VirtualUsable(Handle)) return FALSE;
  const std::u16string& P = Handle->Virtual ? Handle->Virtual->Product() : Handle->Product;
  size_t MaxChars = BufferLength / 2;
  if (MaxChars == 0) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  // One character is reserved for the terminating zero. A 7-byte buffer gives MaxChars 3, so "Pad"
  // is stored as "Pa" and a zero.
  size_t N = std::min(P.size(), MaxChars - 1);
  std::memcpy(Buffer, P.data(), N * 2);
  std::memset(static_cast<char16_t*>(Buffer) + N, 0, 2);
  return TRUE;
}

// There is no plugged check, so a simulated device's lengths can still be read after it is
// unplugged.
BOOL HidP_GetCaps(HIDHANDLE Handle, HIDP_CAPS* Caps) {
  if (!Handle || !Caps) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  *Caps = Handle->Virtual ? Handle->Virtual->Caps() : Handle->Caps;
  return TRUE;
}

int HidGetFeatureReport(HIDHANDLE Handle, void* ReportBuffer, ULONG Length) {
  if (!Handle || !ReportBuffer) return SetLastError(ERROR_INVALID_HANDLE), -1;
  auto* B = static_cast<uint8_t*>(ReportBuffer);
  if (!Handle->Virtual) return hidraw::GetFeature(Handle, B, Length);
  if (!VirtualUsable(Handle) || !NeedsAccess(Handle)) return -1;
  // A longer buffer is accepted here, while HidD_SetFeature and HidWriteOutputReport want the
  // exact length.
  if (Length < Handle->Virtual->Caps().FeatureReportByteLength) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  const int N = Handle->Virtual->OnGetFeatureReport(B, Length);
  if (N < 0) return SetLastError(ERROR_INVALID_FUNCTION), -1;
  return N;
}

BOOL HidD_GetFeature(HIDHANDLE Handle, void* ReportBuffer, ULONG Length) {
  // A reply shorter than the report still counts as success; callers that care use
  // HidGetFeatureReport for the count.
  return HidGetFeatureReport(Handle, ReportBuffer, Length) >= 0;
}

BOOL HidD_SetFeature(HIDHANDLE Handle, void* ReportBuffer, ULONG Length) {
  if (!Handle || !ReportBuffer) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  auto* B = static_cast<const uint8_t*>(ReportBuffer);
  if (!Handle->Virtual) return hidraw::SetFeature(Handle, B, Length);
  if (!VirtualUsable(Handle) || !NeedsAccess(Handle)) return FALSE;
  if (Length != Handle->Virtual->Caps().FeatureReportByteLength)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!Handle->Virtual->OnSetFeature(B, Length)) return SetLastError(ERROR_INVALID_FUNCTION), FALSE;
  return TRUE;
}

BOOL HidD_SetNumInputBuffers(HIDHANDLE Handle, ULONG NumberBuffers) {
  if (!Handle) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (NumberBuffers < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Handle->NumInputBuffers = NumberBuffers;
  return TRUE;
}

BOOL HidD_GetNumInputBuffers(HIDHANDLE Handle, ULONG* NumberBuffers) {
  if (!Handle || !NumberBuffers) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  *NumberBuffers = Handle->NumInputBuffers;
  return TRUE;
}

BOOL HidWriteOutputReport(HIDHANDLE Handle, const void* Buffer, DWORD Length, DWORD* Written) {
  if (Written) *Written = 0;
  if (!Handle || !Buffer) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  auto* B = static_cast<const uint8_t*>(Buffer);
  if (!Handle->Virtual) return hidraw::WriteOutput(Handle, B, Length, Written);
  if (!VirtualUsable(Handle) || !NeedsAccess(Handle)) return FALSE;
  if (Length != Handle->Virtual->Caps().OutputReportByteLength)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!Handle->Virtual->OnWriteOutput(B, Length)) return SetLastError(ERROR_INVALID_FUNCTION), FALSE;
  if (Written) *Written = Length;
  return TRUE;
}

int HidReadInputReport(HIDHANDLE Handle, void* Buffer, DWORD Length, DWORD TimeoutMs) {
  if (!Handle || !Buffer) return SetLastError(ERROR_INVALID_HANDLE), -1;
  auto* B = static_cast<uint8_t*>(Buffer);
  if (!Handle->Virtual) return hidraw::ReadInput(Handle, B, Length, TimeoutMs);
  std::unique_lock<std::mutex> G(Handle->Lock);
  // Plugged() is an atomic load and takes no device lock. Taking FLock here, with the handle's
  // lock held, would reverse the order PushInputReport uses and could deadlock.
  auto Stop = [&] {
    return !Handle->Pending.empty() || Handle->Cancelled || !Handle->Virtual->Plugged();
  };
  Handle->Ready.wait_for(G, std::chrono::milliseconds(TimeoutMs), Stop);
  // Cancelling wins over queued reports, which stay for the next read. The flag is cleared here,
  // so one cancel ends one read, even a read that starts after the cancel.
  if (Handle->Cancelled) {
    Handle->Cancelled = false;
    return 0;
  }
  // Checked before the plugged state, so reports that arrived before an unplug are still
  // delivered. A report longer than Length is cut and its rest is lost.
  if (!Handle->Pending.empty()) {
    std::vector<uint8_t> R = std::move(Handle->Pending.front());
    Handle->Pending.pop_front();
    size_t N = std::min<size_t>(R.size(), Length);
    std::memcpy(B, R.data(), N);
    return int(N);
  }
  if (!Handle->Virtual->Plugged()) return SetLastError(ERROR_DEVICE_NOT_CONNECTED), -1;
  return 0;
}

void HidCancelRead(HIDHANDLE Handle) {
  if (!Handle) return;
  if (!Handle->Virtual) return hidraw::CancelRead(Handle);
  std::lock_guard<std::mutex> G(Handle->Lock);
  Handle->Cancelled = true;
  Handle->Ready.notify_all();
}

// ---- virtual devices ----

TVirtualHidDevice::TVirtualHidDevice(std::u16string Product, USHORT VendorID, USHORT ProductID,
                                     USHORT InputLength, USHORT OutputLength,
                                     USHORT FeatureLength)
    : FProduct(std::move(Product)), FVendor(VendorID), FProductId(ProductID),
      FInput(InputLength), FOutput(OutputLength), FFeature(FeatureLength) {}

TVirtualHidDevice::~TVirtualHidDevice() = default;

HIDD_ATTRIBUTES TVirtualHidDevice::Attributes() const {
  HIDD_ATTRIBUTES A;
  A.Size = sizeof(A);
  A.VendorID = FVendor;
  A.ProductID = FProductId;
  A.VersionNumber = 0x0100;
  return A;
}

HIDP_CAPS TVirtualHidDevice::Caps() const {
  HIDP_CAPS C;
  C.UsagePage = 0xFF00;
  C.Usage = 1;
  C.InputReportByteLength = FInput;
  C.OutputReportByteLength = FOutput;
  C.FeatureReportByteLength = FFeature;
  return C;
}

std::string TVirtualHidDevice::DevicePath() const {
  return "virtual-hid:" + std::to_string(FInstance);
}

bool TVirtualHidDevice::Plugged() const { return FPlugged.load(); }

// Gives each read/write handle its own copy, and returns true if at least one handle took it.
bool TVirtualHidDevice::PushInputReport(std::vector<uint8_t> Report) {
  std::lock_guard<std::mutex> G(FLock);
  if (!FPlugged) return false;
  bool Taken = false;
  for (THidHandle* H : FHandles) {
    if (!H->ReadWrite) continue;
    std::lock_guard<std::mutex> HG(H->Lock);
    // With the default of 32 buffers, the 33rd unread report pushes out the oldest.
    if (H->Pending.size() >= H->NumInputBuffers) H->Pending.pop_front();  // ring buffer
    H->Pending.push_back(Report);
    H->Ready.notify_all();
    Taken = true;
  }
  return Taken;
}

void VirtualHidPlug(const std::shared_ptr<TVirtualHidDevice>& Device) {
  {
    std::lock_guard<std::mutex> R(gRegistryLock);
    std::lock_guard<std::mutex> G(Device->FLock);
    // Plugging a device twice changes nothing and does not call the listener.
    if (Device->FPlugged) return;
    Device->FPlugged = true;
    Device->FInstance = gNextInstance++;
    gDevices.push_back(Device);
  }
  // Called after both locks are released, since a listener may well call HidListInterfaces, which
  // takes gRegistryLock.
  HidNotifyChange();
}

void VirtualHidUnplug(const std::shared_ptr<TVirtualHidDevice>& Device) {
  {
    std::lock_guard<std::mutex> R(gRegistryLock);
    std::lock_guard<std::mutex> G(Device->FLock);
    if (!Device->FPlugged) return;
    Device->FPlugged = false;
    gDevices.erase(std::remove(gDevices.begin(), gDevices.end(), Device), gDevices.end());
    for (THidHandle* H : Device->FHandles) {
      // Holding the handle's lock means a reader is either asleep or has yet to test Plugged(), so
      // it cannot miss this wake-up and sleep out its time-out.
      std::lock_guard<std::mutex> HG(H->Lock);
      H->Ready.notify_all();
    }
  }
  HidNotifyChange();
}

void VirtualHidReset() {
  std::vector<std::shared_ptr<TVirtualHidDevice>> All;
  {
    std::lock_guard<std::mutex> R(gRegistryLock);
    // Works on a copy because VirtualHidUnplug takes gRegistryLock itself and erases from
    // gDevices.
    All = gDevices;
  }
  for (auto& D : All) VirtualHidUnplug(D);
}

// ---- report descriptor ----

bool HidParseReportDescriptor(const uint8_t* D, size_t Size, HIDP_CAPS& Caps,
                              bool& UsesReportIds) {
  // Lengths are filled in only after the whole descriptor is read, so a false return leaves them
  // 0.
  Caps = HIDP_CAPS{};
  UsesReportIds = false;
  struct TGlobals { uint32_t ReportSize = 0, ReportCount = 0, ReportId = 0, UsagePage = 0; };
  TGlobals G;
  std::vector<TGlobals> Stack;
  std::map<std::pair<int, uint32_t>, uint32_t> Bits;  // (kind, report id) -> bits
  bool FirstUsage = true;
  size_t i = 0;
  while (i < Size) {
    uint8_t Prefix = D[i];
    if (Prefix == 0xFE) {  // long item: skip
      if (i + 2 >= Size) return false;
      // Skips the prefix, size and tag bytes, then the data whose length is in the second byte.
      i += 3 + D[i + 1];
      continue;
    }
    // The prefix holds size in bits 0-1, type in bits 2-3 and tag in bits 4-7. For example 0x75
    // 0x08 has one data byte, type 1 and tag 7, and so sets ReportSize to 8.
    size_t Len = Prefix & 3;
    if (Len == 3) Len = 4;
    if (i + 1 + Len > Size) return false;
    uint32_t Data = 0;
    for (size_t k = 0; k < Len; ++k) Data |= uint32_t(D[i + 1 + k]) << (8 * k);
    int Type = (Prefix >> 2) & 3, Tag = Prefix >> 4;
    if (Type == 0) {  // main
      int Kind = Tag == 8 ? 0 : Tag == 9 ? 1 : Tag == 11 ? 2 : -1;
      // Fields of the same kind and report ID add up: a size of 8 with a count of 64 adds 512
      // bits.
      if (Kind >= 0 && G.ReportSize * G.ReportCount > 0)
        Bits[{Kind, G.ReportId}] += G.ReportSize * G.ReportCount;
    } else if (Type == 1) {  // global
      switch (Tag) {
        case 0: G.UsagePage = Data; if (FirstUsage) Caps.UsagePage = USHORT(Data); break;
        case 7: G.ReportSize = Data; break;
        case 8: G.ReportId = Data; UsesReportIds = true; break;
        case 9: G.ReportCount = Data; break;
        case 10: Stack.push_back(G); break;
        // A pop restores all the globals saved by the matching push; one without a push makes the
        // descriptor invalid.
        case 11: if (Stack.empty()) return false; G = Stack.back(); Stack.pop_back(); break;
      }
    } else if (Type == 2 && Tag == 0 && FirstUsage) {  // the first usage names the device
      Caps.Usage = USHORT(Data);
      FirstUsage = false;
    }
    i += 1 + Len;
  }
  for (auto& [Key, N] : Bits) {
    // Bits are rounded up to whole bytes: 512 bits give 64 + 1 = 65, and 12 bits give 2 + 1 = 3.
    USHORT Bytes = USHORT((N + 7) / 8 + 1);  // the report ID byte is always counted
    USHORT* Slot = Key.first == 0 ? &Caps.InputReportByteLength
                   : Key.first == 1 ? &Caps.OutputReportByteLength
                                    : &Caps.FeatureReportByteLength;
    *Slot = std::max(*Slot, Bytes);
  }
  return true;
}

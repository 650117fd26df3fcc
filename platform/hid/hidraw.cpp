// The Linux backend: interfaces from libudev's hidraw subsystem, reports through the
// hidraw character devices, arrival and removal from the udev monitor.
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/codepage.h"
#include "platform/hid/hid_internal.h"

namespace hidraw {
namespace {

// FNV-1a of the hid device's sysfs path: the kernel gives a re-plugged device a new
// path (its sequence number grows), so the number changes exactly when the device does.
DWORD InstanceOf(const char* SysPath) {
  uint32_t H = 2166136261u;
  for (const char* p = SysPath; *p; ++p) H = (H ^ uint8_t(*p)) * 16777619u;
  return H;
}

struct TUdevInfo {
  std::string SysPath;  // of the hidraw node
  HIDD_ATTRIBUTES Attributes;
  std::u16string Product;
  HIDP_CAPS Caps;
  bool UsesReportIds = false;
  bool Ok = false;
};

std::string ReadFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Everything that identifies a device comes from sysfs, so that a node we may not
// open for writing can still be named and classified.
TUdevInfo Describe(udev* U, const std::string& DevNode) {
  TUdevInfo I;
  udev_enumerate* E = udev_enumerate_new(U);
  udev_enumerate_add_match_subsystem(E, "hidraw");
  udev_enumerate_scan_devices(E);
  udev_list_entry* Entry;
  udev_list_entry_foreach(Entry, udev_enumerate_get_list_entry(E)) {
    udev_device* Dev = udev_device_new_from_syspath(U, udev_list_entry_get_name(Entry));
    if (!Dev) continue;
    const char* Node = udev_device_get_devnode(Dev);
    if (Node && DevNode == Node) {
      I.SysPath = udev_device_get_syspath(Dev);
      udev_device* Hid = udev_device_get_parent_with_subsystem_devtype(Dev, "hid", nullptr);
      if (Hid) {
        unsigned Bus = 0, Vendor = 0, Product = 0;
        const char* Id = udev_device_get_property_value(Hid, "HID_ID");
        if (Id && sscanf(Id, "%x:%x:%x", &Bus, &Vendor, &Product) == 3) {
          I.Attributes.VendorID = USHORT(Vendor);
          I.Attributes.ProductID = USHORT(Product);
        }
        std::string Desc = ReadFile(std::string(udev_device_get_syspath(Hid)) + "/report_descriptor");
        HidParseReportDescriptor(reinterpret_cast<const uint8_t*>(Desc.data()), Desc.size(),
                                 I.Caps, I.UsesReportIds);
        const char* Name = udev_device_get_property_value(Hid, "HID_NAME");
        udev_device* Usb = udev_device_get_parent_with_subsystem_devtype(Dev, "usb", "usb_device");
        const char* UsbProduct = Usb ? udev_device_get_sysattr_value(Usb, "product") : nullptr;
        if (Usb) {
          const char* Bcd = udev_device_get_sysattr_value(Usb, "bcdDevice");
          if (Bcd) I.Attributes.VersionNumber = USHORT(strtoul(Bcd, nullptr, 16));
        }
        // The USB product string alone; HID_NAME joins manufacturer and product.
        I.Product = Utf8ToUtf16(UsbProduct ? UsbProduct : Name ? Name : "");
        I.Ok = true;
      }
    }
    udev_device_unref(Dev);
    if (I.Ok) break;
  }
  udev_enumerate_unref(E);
  return I;
}

std::mutex gMonitorLock;
std::thread gMonitor;
int gMonitorWake = -1;

}  // namespace

std::vector<THidInterfaceInfo> List() {
  std::vector<THidInterfaceInfo> R;
  udev* U = udev_new();
  if (!U) return R;
  udev_enumerate* E = udev_enumerate_new(U);
  udev_enumerate_add_match_subsystem(E, "hidraw");
  udev_enumerate_scan_devices(E);
  udev_list_entry* Entry;
  udev_list_entry_foreach(Entry, udev_enumerate_get_list_entry(E)) {
    udev_device* Dev = udev_device_new_from_syspath(U, udev_list_entry_get_name(Entry));
    if (!Dev) continue;
    const char* Node = udev_device_get_devnode(Dev);
    udev_device* Hid = udev_device_get_parent_with_subsystem_devtype(Dev, "hid", nullptr);
    if (Node && Hid) R.push_back({InstanceOf(udev_device_get_syspath(Hid)), Node});
    udev_device_unref(Dev);
  }
  udev_enumerate_unref(E);
  udev_unref(U);
  std::sort(R.begin(), R.end(),
            [](const auto& A, const auto& B) { return A.DevicePath < B.DevicePath; });
  return R;
}

HIDHANDLE Open(const std::string& Path, bool ReadWrite) {
  udev* U = udev_new();
  if (!U) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  TUdevInfo I = Describe(U, Path);
  udev_unref(U);
  if (!I.Ok) return SetLastError(ERROR_FILE_NOT_FOUND), nullptr;
  int Fd = -1;
  if (ReadWrite) {
    Fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return SetLastErrorFromErrno(), nullptr;
  }
  // Without read/write access the handle only identifies and names the device, which
  // sysfs answers without opening the node.
  auto* H = new THidHandle;
  H->ReadWrite = ReadWrite;
  H->Fd = Fd;
  H->WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  H->Caps = I.Caps;
  H->UsesReportIds = I.UsesReportIds;
  H->Attributes = I.Attributes;
  H->Product = I.Product;
  return H;
}

void Close(HIDHANDLE H) {
  if (H->Fd >= 0) ::close(H->Fd);
  if (H->WakeFd >= 0) ::close(H->WakeFd);
  delete H;
}

static bool Usable(HIDHANDLE H) {
  if (H->Fd < 0) return SetLastError(ERROR_ACCESS_DENIED), false;
  return true;
}

int GetFeature(HIDHANDLE H, uint8_t* Buffer, ULONG Length) {
  if (!Usable(H)) return -1;
  // Like the Windows call, the caller's buffer is filled to its length with byte 0 the report
  // ID; the bytes the device did not give are 0, and the count it gave is returned (a reply cut
  // short must not pass for a whole one).
  std::vector<uint8_t> B(Length, 0);
  B[0] = Buffer[0];
  int N = ioctl(H->Fd, HIDIOCGFEATURE(Length), B.data());
  if (N < 0) return SetLastErrorFromErrno(), -1;
  std::memcpy(Buffer, B.data(), Length);
  return std::min(N, int(Length));
}

BOOL SetFeature(HIDHANDLE H, const uint8_t* Buffer, ULONG Length) {
  if (!Usable(H)) return FALSE;
  std::vector<uint8_t> B(Buffer, Buffer + Length);
  if (ioctl(H->Fd, HIDIOCSFEATURE(Length), B.data()) < 0) return SetLastErrorFromErrno(), FALSE;
  return TRUE;
}

BOOL WriteOutput(HIDHANDLE H, const uint8_t* Buffer, DWORD Length, DWORD* Written) {
  if (!Usable(H)) return FALSE;
  ssize_t N;
  do {
    N = ::write(H->Fd, Buffer, Length);
    if (N < 0 && errno == EAGAIN) {
      pollfd P{H->Fd, POLLOUT, 0};
      ::poll(&P, 1, 1000);
    }
  } while (N < 0 && (errno == EINTR || errno == EAGAIN));
  if (N < 0) return SetLastErrorFromErrno(), FALSE;
  if (Written) *Written = DWORD(N);
  return TRUE;
}

int ReadInput(HIDHANDLE H, uint8_t* Buffer, DWORD Length, DWORD TimeoutMs) {
  if (!Usable(H)) return -1;
  pollfd P[2] = {{H->Fd, POLLIN, 0}, {H->WakeFd, POLLIN, 0}};
  int R = ::poll(P, 2, int(std::min<DWORD>(TimeoutMs, 0x7FFFFFFF)));
  if (R < 0) return errno == EINTR ? 0 : (SetLastErrorFromErrno(), -1);
  if (P[1].revents & POLLIN) {
    uint64_t V;
    (void)!::read(H->WakeFd, &V, sizeof V);
    return 0;
  }
  if (P[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return SetLastError(ERROR_DEVICE_NOT_CONNECTED), -1;
  if (!(P[0].revents & POLLIN)) return 0;
  // Without report IDs hidraw hands over the data alone; put the 0 ID in front.
  size_t Skip = H->UsesReportIds ? 0 : 1;
  if (Length <= Skip) return SetLastError(ERROR_INSUFFICIENT_BUFFER), -1;
  ssize_t N = ::read(H->Fd, Buffer + Skip, Length - Skip);
  if (N < 0) {
    if (errno == EAGAIN || errno == EINTR) return 0;
    return SetLastErrorFromErrno(), -1;
  }
  if (Skip) Buffer[0] = 0;
  return int(N + Skip);
}

void CancelRead(HIDHANDLE H) {
  uint64_t One = 1;
  if (H->WakeFd >= 0) (void)!::write(H->WakeFd, &One, sizeof One);
}

void StartMonitor() {
  std::lock_guard<std::mutex> G(gMonitorLock);
  if (gMonitor.joinable()) return;
  gMonitorWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int Wake = gMonitorWake;
  gMonitor = std::thread([Wake] {
    udev* U = udev_new();
    udev_monitor* M = U ? udev_monitor_new_from_netlink(U, "udev") : nullptr;
    if (M) {
      udev_monitor_filter_add_match_subsystem_devtype(M, "hidraw", nullptr);
      udev_monitor_enable_receiving(M);
    }
    int Fd = M ? udev_monitor_get_fd(M) : -1;
    for (;;) {
      pollfd P[2] = {{Wake, POLLIN, 0}, {Fd, POLLIN, 0}};
      int R = ::poll(P, Fd >= 0 ? 2 : 1, -1);
      if (R < 0 && errno == EINTR) continue;
      if (R < 0 || (P[0].revents & POLLIN)) break;
      if (P[1].revents & POLLIN) {
        udev_device* D = udev_monitor_receive_device(M);
        if (D) {
          udev_device_unref(D);
          HidNotifyChange();
        }
      }
    }
    if (M) udev_monitor_unref(M);
    if (U) udev_unref(U);
  });
}

void StopMonitor() {
  std::thread T;
  {
    std::lock_guard<std::mutex> G(gMonitorLock);
    if (!gMonitor.joinable()) return;
    uint64_t One = 1;
    (void)!::write(gMonitorWake, &One, sizeof One);
    T = std::move(gMonitor);
  }
  T.join();
  std::lock_guard<std::mutex> G(gMonitorLock);
  ::close(gMonitorWake);
  gMonitorWake = -1;
}

}  // namespace hidraw

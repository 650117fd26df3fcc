#pragma once
// The HID functions the controller's device layer calls, in the shape of the Windows HID
// and device-listing services, answered on Linux by hidraw and libudev, or by the virtual
// backend in which test code registers simulated devices (virtual_hid.h).
//
// Report buffers follow the Windows convention: byte 0 is the report ID (0 when the
// device uses none) and the report byte lengths count that byte.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/windef.h"

// One HID device interface present in the system.
struct THidInterfaceInfo {
  DWORD InstanceNumber = 0;  // stable while the device stays plugged; new after a re-plug
  std::string DevicePath;    // what HidOpenDevice opens
};

struct HIDD_ATTRIBUTES {
  ULONG Size = 0;
  USHORT VendorID = 0;
  USHORT ProductID = 0;
  USHORT VersionNumber = 0;
};

// The report byte lengths of a device (report ID byte included).
struct HIDP_CAPS {
  USHORT Usage = 0;
  USHORT UsagePage = 0;
  USHORT InputReportByteLength = 0;
  USHORT OutputReportByteLength = 0;
  USHORT FeatureReportByteLength = 0;
};

// An open device. Opaque; closed with HidCloseDevice.
struct THidHandle;
using HIDHANDLE = THidHandle*;

// Lists the HID interfaces present now, in a stable order.
std::vector<THidInterfaceInfo> HidListInterfaces();

// Opens a device. With ReadWrite false the handle only identifies and names the device.
// Returns nullptr with the last error set when the device cannot be opened at all.
HIDHANDLE HidOpenDevice(const std::string& DevicePath, bool ReadWrite);
// True when the handle was opened for reading and writing.
bool HidHasReadWriteAccess(HIDHANDLE Handle);
void HidCloseDevice(HIDHANDLE Handle);

BOOL HidD_GetAttributes(HIDHANDLE Handle, HIDD_ATTRIBUTES* Attributes);
// The product string as UTF-16 with a terminating zero, cut to BufferLength bytes.
BOOL HidD_GetProductString(HIDHANDLE Handle, void* Buffer, ULONG BufferLength);
BOOL HidP_GetCaps(HIDHANDLE Handle, HIDP_CAPS* Caps);
// Reads a feature report; the buffer is filled to its length (bytes the device did not give are 0).
BOOL HidD_GetFeature(HIDHANDLE Handle, void* ReportBuffer, ULONG ReportBufferLength);
// The same, returning how many bytes the device gave (report ID byte included), which may be
// fewer than the report's length; -1 on an error (last error set).
int HidGetFeatureReport(HIDHANDLE Handle, void* ReportBuffer, ULONG ReportBufferLength);
BOOL HidD_SetFeature(HIDHANDLE Handle, void* ReportBuffer, ULONG ReportBufferLength);
BOOL HidD_SetNumInputBuffers(HIDHANDLE Handle, ULONG NumberBuffers);
BOOL HidD_GetNumInputBuffers(HIDHANDLE Handle, ULONG* NumberBuffers);

// Writes one output report synchronously.
BOOL HidWriteOutputReport(HIDHANDLE Handle, const void* Buffer, DWORD Length, DWORD* Written);
// Waits up to TimeoutMs for one input report. Returns its length (report ID byte first),
// 0 on time-out or when HidCancelRead woke it, -1 on an error (last error set).
int HidReadInputReport(HIDHANDLE Handle, void* Buffer, DWORD Length, DWORD TimeoutMs);
// Wakes a HidReadInputReport that waits on this handle (from any thread).
void HidCancelRead(HIDHANDLE Handle);

// Called (on a background thread, or on the caller's thread for the virtual backend)
// whenever HID interfaces arrive or leave. One listener; an empty function stops it.
void HidSetChangeListener(std::function<void()> Listener);

// Chooses the backend: the virtual one for tests, hidraw otherwise (the default).
void HidUseVirtualBackend(bool Virtual);
bool HidVirtualBackendActive();

// Parses a HID report descriptor into the report byte lengths (the longest report of each
// kind, report ID byte included). UsesReportIds tells whether any report ID item occurs.
bool HidParseReportDescriptor(const uint8_t* Descriptor, size_t Size, HIDP_CAPS& Caps,
                              bool& UsesReportIds);

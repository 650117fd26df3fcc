#pragma once
// Shared between the two backends; not for users of the folder.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/hid/hid.h"
#include "platform/hid/virtual_hid.h"

struct THidHandle {
  bool ReadWrite = false;
  ULONG NumInputBuffers = 32;

  // Virtual backend.
  std::shared_ptr<TVirtualHidDevice> Virtual;
  std::mutex Lock;
  std::condition_variable Ready;
  std::deque<std::vector<uint8_t>> Pending;
  bool Cancelled = false;

  // hidraw backend.
  int Fd = -1;
  int WakeFd = -1;
  HIDP_CAPS Caps;
  bool UsesReportIds = false;
  HIDD_ATTRIBUTES Attributes;
  std::u16string Product;
};

namespace hidraw {
std::vector<THidInterfaceInfo> List();
HIDHANDLE Open(const std::string& Path, bool ReadWrite);
void Close(HIDHANDLE Handle);
// The count of bytes the device gave (report ID included), -1 on an error.
int GetFeature(HIDHANDLE Handle, uint8_t* Buffer, ULONG Length);
BOOL SetFeature(HIDHANDLE Handle, const uint8_t* Buffer, ULONG Length);
BOOL WriteOutput(HIDHANDLE Handle, const uint8_t* Buffer, DWORD Length, DWORD* Written);
int ReadInput(HIDHANDLE Handle, uint8_t* Buffer, DWORD Length, DWORD TimeoutMs);
void CancelRead(HIDHANDLE Handle);
void StartMonitor();
void StopMonitor();
}  // namespace hidraw

// Called by both backends when interfaces change.
void HidNotifyChange();

#include "platform/core/kernel_object.h"

#include <mutex>
#include <vector>

#include "platform/core/errors.h"

namespace {

// Handles are (slot + 1) * 4, like the kernel's multiples of four; slot 0 is never null.
std::mutex TableLock;
std::vector<std::shared_ptr<TKernelObject>> Table;
std::vector<size_t> FreeSlots;

bool SlotOf(HANDLE Handle, size_t& Slot) {
  uintptr_t value = reinterpret_cast<uintptr_t>(Handle);
  if (value == 0 || value % 4 != 0) return false;
  Slot = value / 4 - 1;
  return Slot < Table.size() && Table[Slot] != nullptr;
}

}  // namespace

HANDLE NewHandle(std::shared_ptr<TKernelObject> Object) {
  std::lock_guard lock(TableLock);
  size_t slot;
  if (!FreeSlots.empty()) {
    slot = FreeSlots.back();
    FreeSlots.pop_back();
    Table[slot] = std::move(Object);
  } else {
    slot = Table.size();
    Table.push_back(std::move(Object));
  }
  return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

std::shared_ptr<TKernelObject> ObjectOf(HANDLE Handle) {
  std::lock_guard lock(TableLock);
  size_t slot;
  if (!SlotOf(Handle, slot)) return nullptr;
  return Table[slot];
}

bool RemoveHandle(HANDLE Handle) {
  std::shared_ptr<TKernelObject> released;  // destroyed after the table lock is left
  std::lock_guard lock(TableLock);
  size_t slot;
  if (!SlotOf(Handle, slot)) return false;
  released = std::move(Table[slot]);
  FreeSlots.push_back(slot);
  return true;
}

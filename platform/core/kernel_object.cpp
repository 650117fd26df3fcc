#include "platform/core/kernel_object.h"

#include <mutex>
#include <vector>

#include "platform/core/errors.h"

namespace {

// Handles are (slot + 1) * 4, like the kernel's multiples of four; slot 0 is never null.
// The table is never destroyed: objects still open at exit would otherwise be destroyed after
// the state their destructors touch.
struct THandleTable {
  std::mutex Lock;
  std::vector<std::shared_ptr<TKernelObject>> Slots;
  std::vector<size_t> FreeSlots;
};
THandleTable& Handles() {
  static THandleTable* table = new THandleTable;
  return *table;
}

bool SlotOf(HANDLE Handle, size_t& Slot) {
  uintptr_t value = reinterpret_cast<uintptr_t>(Handle);
  if (value == 0 || value % 4 != 0) return false;
  Slot = value / 4 - 1;
  return Slot < Handles().Slots.size() && Handles().Slots[Slot] != nullptr;
}

}  // namespace

HANDLE NewHandle(std::shared_ptr<TKernelObject> Object) {
  THandleTable& table = Handles();
  std::lock_guard lock(table.Lock);
  size_t slot;
  if (!table.FreeSlots.empty()) {
    slot = table.FreeSlots.back();
    table.FreeSlots.pop_back();
    table.Slots[slot] = std::move(Object);
  } else {
    slot = table.Slots.size();
    table.Slots.push_back(std::move(Object));
  }
  return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

std::shared_ptr<TKernelObject> ObjectOf(HANDLE Handle) {
  std::lock_guard lock(Handles().Lock);
  size_t slot;
  if (!SlotOf(Handle, slot)) return nullptr;
  return Handles().Slots[slot];
}

bool RemoveHandle(HANDLE Handle) {
  std::shared_ptr<TKernelObject> released;  // destroyed after the table lock is left
  std::lock_guard lock(Handles().Lock);
  size_t slot;
  if (!SlotOf(Handle, slot)) return false;
  released = std::move(Handles().Slots[slot]);
  Handles().FreeSlots.push_back(slot);
  return true;
}

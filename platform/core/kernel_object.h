#pragma once
// The handle table shared by every kernel object of the layer (files, mappings, events,
// mutexes, threads, find searches). A handle is a small number in pointer form; a handle that
// was never issued or is already closed resolves to null and the caller fails with
// ERROR_INVALID_HANDLE.
#include <memory>

#include "platform/core/errors.h"
#include "platform/core/windef.h"

class TKernelObject {
public:
  virtual ~TKernelObject() = default;
  // Waitable objects answer these two with the global wait lock held.
  virtual bool Waitable() const { return false; }
  // True when a wait by thread ThreadId would be satisfied now.
  virtual bool Signaled(DWORD ThreadId) const { return false; }
  // Takes the signal (auto-reset event, mutex ownership); returns true when the object was an
  // abandoned mutex.
  virtual bool Acquire(DWORD ThreadId) { return false; }
};

// Enters an object into the table and returns its handle.
HANDLE NewHandle(std::shared_ptr<TKernelObject> Object);
// The object behind a handle, or null.
std::shared_ptr<TKernelObject> ObjectOf(HANDLE Handle);
// The object behind a handle when it is of type T; otherwise null with ERROR_INVALID_HANDLE set.
template <class T>
std::shared_ptr<T> ObjectAs(HANDLE Handle);
// Removes a handle from the table; false when it was not a live handle.
bool RemoveHandle(HANDLE Handle);

template <class T>
std::shared_ptr<T> ObjectAs(HANDLE Handle) {
  auto object = std::dynamic_pointer_cast<T>(ObjectOf(Handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

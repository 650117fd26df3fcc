// Entry point of the ground station.
#include "platform/core/synch.h"

namespace {

// The name by which a running ground station makes itself known to a second start.
constexpr const char* InstanceMutexName = "ZqvDurUrudiz";

}  // namespace

int main(int, char**) {
  // One ground station at a time: a second start ends at once, silently.
  if (HANDLE running = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, InstanceMutexName)) {
    CloseHandle(running);
    return 0;
  }
  // The mutex lives until the process ends. Two starts at the same moment can both miss it
  // above; the later one learns it here and ends as well.
  HANDLE instance = CreateMutexA(nullptr, FALSE, InstanceMutexName);
  if (instance && GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  return 0;
}

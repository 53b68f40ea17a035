// The process questions of the leftovers' names, answered by Windows.
#include <windows.h>

#include "common/leftovers.h"

namespace tarvo::common {

long CurrentProcessId() {
  return static_cast<long>(::GetCurrentProcessId());
}

bool ProcessAlive(long pid) {
  if (pid <= 0) {
    return false;
  }
  HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // Someone else's process of that number runs; any other failure means
    // there is none.
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  // A process that has ended stays openable while anyone holds a handle.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

}  // namespace tarvo::common

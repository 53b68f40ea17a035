// The process questions of the leftovers' names, answered by the kernel.
#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "common/leftovers.h"

namespace tarvo::common {

long CurrentProcessId() {
  return static_cast<long>(::getpid());
}

bool ProcessAlive(long pid) {
  if (pid <= 0) {
    return false;
  }
  // Signal 0 only asks whether it could be sent: EPERM means someone else's
  // process of that number runs.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace tarvo::common

#pragma once

// SIGINT and SIGTERM kept away from the calling thread and the threads it
// starts while an InterruptsBlocked lives; on Windows there are no such
// signals and it does nothing. The platform's header says more.
#if defined(_WIN32)
#include "common/win32/interrupts_blocked.h"
#else
#include "common/posix/interrupts_blocked.h"
#endif

#pragma once

// The lock file operations under the names the POSIX backend has always
// had; config/link/lock_file.h says what they do.

#include "config/link/lock_file.h"

namespace tarvo::link::posix {

using link::LockAttempt;
using link::OwnPid;
using link::ProgramName;
using link::ReleaseLockFile;
using link::TryLockFile;

}  // namespace tarvo::link::posix

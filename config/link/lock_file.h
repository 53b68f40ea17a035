#pragma once

// The lock files every program on the PC honours, one per connection:
//
//   Linux    the UUCP lock files serial programs honour (minicom, picocom,
//            ModemManager): LCK..<device> holding the PID of the process
//            that uses the device, ten digits right-aligned and a newline;
//   Windows  the same file in a folder every user may write to
//            (%ProgramData%\tarvo-tools\locks), since COM ports know no
//            such convention of their own.
//
// A file whose PID no longer runs is stale and may be taken over.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvo::link {

struct LockAttempt {
  enum class State {
    kTaken,           // the file now holds our PID
    kHeldByOther,     // a running process holds it: `holder_pid`
    kFolderUnusable,  // the folder is missing or we may not create files in it: `error`
  };
  State state = State::kFolderUnusable;
  int holder_pid = 0;
  int error = 0;
};

// One try at `file`: creates it exclusively with our PID, readable by all;
// a stale one (its PID gone, or no PID in it) is removed first.
LockAttempt TryLockFile(const std::filesystem::path& file);

// Removes `file` when it still holds our PID.
void ReleaseLockFile(const std::filesystem::path& file);

// The short name of a running program ("tarvoctl"), empty when unknown.
std::string ProgramName(int pid);

int OwnPid();

// The PID a lock file's bytes name in text (blanks, then digits), 0 when
// they name none.
int PidInLockText(std::string_view bytes);

// The folder all programs of this system share for lock files when nothing
// else is asked for; made where it is missing and may be made.
std::filesystem::path SystemLockFolder();

}  // namespace tarvo::link

#include "config/link/lock_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <windows.h>

namespace tarvo::link {

namespace {

namespace fs = std::filesystem;

// The errno value a Windows error stands for, so the lock folder's notice
// reads as on Linux.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// The PID written in a lock file, 0 when there is none. The file is shared
// for deleting, so a holder may release it while we read.
int ReadPid(const fs::path& file) {
  HANDLE handle =
      ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return 0;
  }
  char buffer[32] = {};
  DWORD count = 0;
  const BOOL read = ::ReadFile(handle, buffer, sizeof buffer - 1, &count, nullptr);
  ::CloseHandle(handle);
  if (read == FALSE || count == 0) {
    return 0;
  }
  return PidInLockText(std::string_view(buffer, count));
}

bool Running(int pid) {
  if (pid <= 0) {
    return false;
  }
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // Another user's process that we may not look at still runs.
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  DWORD code = 0;
  const bool running = ::GetExitCodeProcess(process, &code) != FALSE && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

// Whether `file` is no longer there at all.
bool Gone(const fs::path& file) {
  if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Whether `file` was last written within the last few seconds.
bool Young(const fs::path& file) {
  std::error_code error;
  const auto written = fs::last_write_time(file, error);
  return !error && fs::file_time_type::clock::now() - written < std::chrono::seconds(5);
}

// Whether `file` is still there although a create was refused: a file
// deleted while another handle had it open keeps its name, refusing every
// open, until that handle closes. A folder we may not write to has no such
// file.
bool DeletePending(const fs::path& file) {
  if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_DELETE_PENDING;
}

}  // namespace

int OwnPid() {
  return static_cast<int>(::GetCurrentProcessId());
}

LockAttempt TryLockFile(const fs::path& file) {
  LockAttempt attempt;
  // Two rounds: a stale file found in the first is removed for the second.
  for (int round = 0; round < 2; ++round) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      char text[16] = {};
      const int length = std::snprintf(text, sizeof text, "%10d\n", OwnPid());
      DWORD written = 0;
      const bool whole = ::WriteFile(handle, text, static_cast<DWORD>(length), &written, nullptr) != FALSE &&
                         written == static_cast<DWORD>(length);
      const DWORD error = ::GetLastError();
      ::CloseHandle(handle);
      if (!whole) {
        ::DeleteFileW(file.c_str());
        attempt.error = ErrnoOf(error);
        attempt.state = LockAttempt::State::kFolderUnusable;
        return attempt;
      }
      attempt.state = LockAttempt::State::kTaken;
      return attempt;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && DeletePending(file)) {
      // A holder's release while someone read the file: the name stays
      // until that reader lets go, a moment later. Busy, not a folder
      // that cannot be used.
      attempt.state = LockAttempt::State::kHeldByOther;
      return attempt;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      attempt.error = ErrnoOf(error);
      attempt.state = LockAttempt::State::kFolderUnusable;
      return attempt;
    }
    const int holder = ReadPid(file);
    if (holder == OwnPid() || Running(holder)) {
      attempt.state = LockAttempt::State::kHeldByOther;
      attempt.holder_pid = holder;
      return attempt;
    }
    if (holder == 0 && Gone(file)) {
      // Released since the create was refused. Its holder may already be
      // making it again, so it is created again, never deleted.
      continue;
    }
    if (holder == 0 && Young(file)) {
      // Being written this very moment.
      attempt.state = LockAttempt::State::kHeldByOther;
      return attempt;
    }
    // Stale: its process is gone.
    if (::DeleteFileW(file.c_str()) == FALSE && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      attempt.state = LockAttempt::State::kHeldByOther;
      attempt.holder_pid = holder;
      return attempt;
    }
  }
  attempt.state = LockAttempt::State::kHeldByOther;
  return attempt;
}

void ReleaseLockFile(const fs::path& file) {
  if (ReadPid(file) == OwnPid()) {
    ::DeleteFileW(file.c_str());
  }
}

std::string ProgramName(int pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    return {};
  }
  wchar_t image[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool named = ::QueryFullProcessImageNameW(process, 0, image, &size) != FALSE;
  ::CloseHandle(process);
  if (!named) {
    return {};
  }
  // "C:\...\tarvoctl.exe" → "tarvoctl", as /proc/PID/comm names it on Linux.
  return fs::path(std::wstring(image, size)).stem().string();
}

fs::path SystemLockFolder() {
  const char* data = std::getenv("ProgramData");
  const fs::path base = data != nullptr && *data != '\0' ? fs::path(data) : fs::path("C:\\ProgramData");
  const fs::path folder = base / "tarvo-tools" / "locks";
  std::error_code ignored;
  fs::create_directories(folder, ignored);  // when it fails, the lock says so itself
  return folder;
}

}  // namespace tarvo::link

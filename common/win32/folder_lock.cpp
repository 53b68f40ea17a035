// The folder lock as LockFileEx on a hidden file ".folder-lock" in the
// folder: Windows locks bytes of files, not folders. Locks belong to the
// open handle, so two threads of one process exclude each other, and the
// system lets them go when the holder ends, however it ends. The file
// itself stays for the next holder; no reader of the folder takes a name
// that starts with a dot for one of its own.
#include "common/folder_lock.h"

#include <thread>

#include <io.h>
#include <windows.h>

#include "common/win32/windows_text.h"

namespace tarvo::common {
namespace {

// Between two tries for a held lock; holders keep it for milliseconds.
constexpr std::chrono::milliseconds kRetryPause{5};

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  const std::filesystem::path file = folder / ".folder-lock";
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    failure_ = folder.string() + ": " + win32::ErrorText(win32::ErrnoOf(::GetLastError()));
    return;
  }
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    OVERLAPPED start{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= give_up) {
      ::CloseHandle(handle);
      failure_ =
          folder.string() + ": " +
          (error == ERROR_LOCK_VIOLATION ? std::string("gesperrt") : win32::ErrorText(win32::ErrnoOf(error)));
      return;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  // Kept as a C runtime descriptor, which the class holds on both systems.
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (fd_ < 0) {
    ::CloseHandle(handle);
    failure_ = folder.string() + ": " + win32::ErrorText(EMFILE);
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) {
    ::_close(fd_);  // closes the handle, which lets the lock go
  }
}

}  // namespace tarvo::common

// The folder lock as flock(2) on the folder itself: released by the kernel
// when the holder ends, however it ends, and taken per open file, so two
// threads of one process exclude each other as well. Locking the folder
// rather than a file in it leaves the folder's listing as it was.
#include "common/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvo::common {
namespace {

// Between two tries for a held lock; holders keep it for milliseconds.
constexpr std::chrono::milliseconds kRetryPause{5};

std::string ErrorText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);  // the GNU variant: answers the text
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    failure_ = folder.string() + ": " + ErrorText(errno);
    return;
  }
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) {
      ::close(fd);
      failure_ = folder.string() + ": " + (error == EWOULDBLOCK ? std::string("gesperrt") : ErrorText(error));
      return;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing lets the lock go
  }
}

}  // namespace tarvo::common

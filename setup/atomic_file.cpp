#include "setup/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::setup {

int ReplaceFileContents(const std::string& requested_path, std::span<const uint8_t> bytes) {
  static std::atomic<unsigned> serial{0};
  // A link is followed, so that the file it names is replaced and the link stays.
  std::string path = requested_path;
  if (char* real = ::realpath(requested_path.c_str(), nullptr); real != nullptr) {
    path = real;
    std::free(real);
  }
  const std::string temporary =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return -1;
  }
  // The new file keeps the permissions of the one it replaces.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    ::fchmod(fd, existing.st_mode & 07777);
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
    return 0;
  }
  ::unlink(temporary.c_str());
  return -1;
}

}  // namespace tarvo::setup

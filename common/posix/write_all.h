#pragma once

// Every byte of `bytes` into the open descriptor `fd`: a write cut short or
// interrupted by a signal goes on where it stopped. Answers false at the
// first failure, errno telling why; what was written before stays written.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

#include <unistd.h>

namespace tarvo::common {

inline bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace tarvo::common

#include "comlink/port_access.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>

#include "comlink/port_names.h"
#include "comlink/serial_port.h"

namespace tarvo::comlink {

namespace {

// Large groups list many members; the buffer grows up to this.
constexpr std::size_t kLargestGroupEntry = std::size_t{1} << 20;

std::string GroupName(gid_t gid) {
  const long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024U);
  group entry{};
  group* found = nullptr;
  int error = 0;
  while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < kLargestGroupEntry) {
    buffer.resize(buffer.size() * 2);
  }
  return error == 0 && found != nullptr ? std::string(found->gr_name) : std::string();
}

}  // namespace

std::optional<std::string> PortAccessDeniedGroup(int port_number) {
  const std::string path = PortDevicePath(port_number);
  if (path.empty()) {
    return std::nullopt;
  }
  // The effective ids decide what open() may do, so they are the ones asked.
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ||
      (errno != EACCES && errno != EPERM)) {
    return std::nullopt;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // A folder on the way refused the look: denied all the same, group unknown.
    return std::string();
  }
  return GroupName(status.st_gid);
}

bool PortHeldElsewhere(int port_number) {
  const std::string path = PortDevicePath(port_number);
  if (path.empty() || IsPortOpenInThisProcess(port_number)) {
    return false;
  }
  // Asked the way the open asks: an exclusive holder refuses a second open
  // with EBUSY (not for root, whom TIOCEXCL lets through), and any holder
  // that took the device's lock keeps ours from succeeding. Non-blocking, so
  // a modem line that is down does not hold the question up; the lock we may
  // get goes with the descriptor.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return errno == EBUSY;
  }
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

}  // namespace tarvo::comlink

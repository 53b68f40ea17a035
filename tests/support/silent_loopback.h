#pragma once

// A ping that waits for its whole timeout, as one of a switched-off encoder
// does, without sending anything beyond this machine: the calling thread
// moves into a network namespace of its own whose loopback is up but
// answers no echo request. Threads it starts meanwhile are in there too; the
// destructor takes the calling thread back. Needs CAP_SYS_ADMIN, as root in
// CI has; without it Entered() is false and Why() says why.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sched.h>

namespace tarvo::test_support {

class SilentLoopback {
 public:
  SilentLoopback() {
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) {
      why_ = std::string("no handle on this thread's network namespace: ") + std::strerror(errno);
      return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
      why_ = std::string("no network namespace of our own: ") + std::strerror(errno);
      ::close(home_);
      home_ = -1;
      return;
    }
    entered_ = true;
    if (!LoopbackUp()) {
      return;
    }
    // The kernel's echo answers are a setting of the namespace, the one just
    // made here and no other.
    std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
    std::string ignored;
    std::ifstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") >> ignored;
    if (ignored != "1") {
      why_ = "the namespace's loopback still answers echo requests";
    }
  }
  ~SilentLoopback() {
    if (entered_) {
      EXPECT_EQ(::setns(home_, CLONE_NEWNET), 0) << std::strerror(errno);
    }
    if (home_ >= 0) {
      ::close(home_);
    }
  }
  SilentLoopback(const SilentLoopback&) = delete;
  SilentLoopback& operator=(const SilentLoopback&) = delete;

  // In the namespace, with a silent loopback.
  bool Entered() const { return entered_ && why_.empty(); }
  const std::string& Why() const { return why_; }

 private:
  // A new namespace's loopback is down: a ping would fail at once.
  bool LoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      why_ = std::string("no socket in the namespace: ") + std::strerror(errno);
      return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
      request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
      up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!up) {
      why_ = std::string("loopback not up in the namespace: ") + std::strerror(errno);
    }
    ::close(fd);
    return up;
  }

  int home_ = -1;
  bool entered_ = false;
  std::string why_;
};

}  // namespace tarvo::test_support

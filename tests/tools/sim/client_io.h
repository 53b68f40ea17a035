// The test's end of a connection to the simulator: a loopback socket on BSD
// sockets or Winsock, and on Linux any descriptor (the pseudo-terminal's
// too), read and written alike.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvo::sim {

#ifdef _WIN32
// A SOCKET, which fits; -1 for none, as on Linux.
using Handle = std::intptr_t;

inline void CloseEnd(Handle handle) {
  ::closesocket(static_cast<SOCKET>(handle));
}

// Winsock counts its starts: the test's own stays until the process ends,
// so that its sockets do not depend on the simulator's.
inline bool ClientSocketsStarted() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
#else
using Handle = int;

inline void CloseEnd(Handle handle) {
  ::close(handle);
}
#endif

// A descriptor or socket closed at scope end.
class Fd {
 public:
  explicit Fd(Handle fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) {
      CloseEnd(fd_);
    }
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Handle get() const { return fd_; }

 private:
  Handle fd_;
};

// A connection to `port` of 127.0.0.1; -1 when none could be made.
inline Handle ConnectLoopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#ifdef _WIN32
  EXPECT_TRUE(ClientSocketsStarted());
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) {
    return -1;
  }
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::closesocket(socket);
    return -1;
  }
  return static_cast<Handle>(socket);
#else
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
#endif
}

// What one call took of `count` bytes; 0 or less on a failure.
inline long WriteSome(Handle fd, const uint8_t* bytes, size_t count) {
#ifdef _WIN32
  return ::send(static_cast<SOCKET>(fd), reinterpret_cast<const char*>(bytes), static_cast<int>(count), 0);
#else
  return ::write(fd, bytes, count);
#endif
}

// What one call read into `buffer`; 0 at the end of the stream, less on a
// failure.
inline long ReadSome(Handle fd, std::array<uint8_t, 4096>& buffer) {
#ifdef _WIN32
  return ::recv(static_cast<SOCKET>(fd), reinterpret_cast<char*>(buffer.data()),
                static_cast<int>(buffer.size()), 0);
#else
  return ::read(fd, buffer.data(), buffer.size());
#endif
}

// Whether something can be read (or the end seen) within `ms`.
inline bool Readable(Handle fd, int ms) {
#ifdef _WIN32
  WSAPOLLFD p{static_cast<SOCKET>(fd), POLLIN, 0};
  return ::WSAPoll(&p, 1, ms) > 0;
#else
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
#endif
}

inline void SendAll(Handle fd, const test_support::Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const long n = WriteSome(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

struct Received {
  test_support::Bytes bytes;
  int reads = 0;
  bool closed = false;
};

// Reads until `frames` complete frames have come, the peer closes, or the
// deadline passes.
inline Received ReadFrames(Handle fd, size_t frames,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  using Clock = std::chrono::steady_clock;
  Received got;
  const auto deadline = Clock::now() + limit;
  while (test_support::SplitFrames(got.bytes).size() < frames && Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (!Readable(fd, static_cast<int>(std::max<long long>(left, 0)))) {
      break;
    }
    std::array<uint8_t, 4096> buffer{};
    const long n = ReadSome(fd, buffer);
    if (n <= 0) {
      got.closed = true;
      break;
    }
    ++got.reads;
    got.bytes.insert(got.bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  return got;
}

}  // namespace tarvo::sim
